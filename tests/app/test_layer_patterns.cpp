// Layer patterns and number ranges: parsing and formatting of range lists, pattern kinds and DOS-style
// matching, layer list files, and the translate flags a pattern list gives a layer table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/layer_patterns.h"
#include "core/output.h"
#include "core/settings.h"
#include "support/scratch.h"

namespace {

std::vector<int> selected(const int *flags, int n, int first)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        if (flags[i])
            out.push_back(i + first);
    return out;
}

TEST(NumberRanges, ParsesListsAndRefusesBadOnes)
{
    const struct {
        const char *text;
        int ok;
        std::vector<int> pens;
    } cases[] = {
        {"1,3,5-9", 1, {1, 3, 5, 6, 7, 8, 9}},
        {" 1 , 3 , 5 - 9 ", 1, {1, 3, 5, 6, 7, 8, 9}},
        {"9-5", 1, {9}},
        {"255", 1, {255}},
        {"1-255", 1, {}},  // checked by count below
        {"", 0, {}},
        {"1,", 0, {}},
        {"0", 0, {}},
        {"256", 0, {}},
        {"1,300", 0, {}},
        {"99999999999999999999", 0, {}},
        {"a", 0, {}},
    };
    for (const auto &c : cases) {
        int flags[PEN_COUNT];
        int ok = parse_number_ranges(c.text, flags, PEN_COUNT, 1);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!c.ok)
            continue;
        if (std::strcmp(c.text, "1-255") == 0)
            EXPECT_EQ(selected(flags, PEN_COUNT, 1).size(), 255u);
        else
            EXPECT_EQ(selected(flags, PEN_COUNT, 1), c.pens) << c.text;
    }
}

TEST(NumberRanges, FormatsRunsOfOneTwoAndMore)
{
    const struct {
        std::vector<int> pens;
        const char *text;
    } cases[] = {
        {{1, 2, 4}, "1,2,4"},
        {{5, 6, 7, 8, 9, 255}, "5-9,255"},
        {{}, ""},
        {{254, 255}, "254,255"},
    };
    for (const auto &c : cases) {
        int flags[PEN_COUNT] = {0};
        for (int p : c.pens)
            flags[p - 1] = 1;
        char text[1024];
        format_number_ranges(text, sizeof text, flags, PEN_COUNT, 1);
        EXPECT_STREQ(text, c.text);
    }
    int all[PEN_COUNT];
    for (int &f : all)
        f = 1;
    char text[1024];
    format_number_ranges(text, sizeof text, all, PEN_COUNT, 1);
    EXPECT_STREQ(text, "1-255");
}

TEST(LayerPatterns, KindsTrimmingAndDuplicates)
{
    free_layer_patterns();
    EXPECT_EQ(add_layer_pattern("  \"Main*\"  "), 1);
    EXPECT_EQ(add_layer_pattern("main*"), 0);  // already listed, case ignored
    EXPECT_EQ(add_layer_pattern("   "), 0);
    EXPECT_EQ(add_layer_pattern("Ma?nA"), 1);
    EXPECT_EQ(add_layer_pattern("M?in*"), 1);
    EXPECT_EQ(add_layer_pattern("Water"), 1);
    ASSERT_EQ(layer_pattern_list.size(), 4u);
    EXPECT_EQ(layer_pattern_list[0].text, "Main*");
    EXPECT_EQ(layer_pattern_list[0].kind, 5);
    EXPECT_EQ(layer_pattern_list[1].kind, -1);
    EXPECT_EQ(layer_pattern_list[2].kind, -5);
    EXPECT_EQ(layer_pattern_list[3].kind, 0);
    free_layer_patterns();
}

TEST(LayerPatterns, MatchesLikeDosWildcards)
{
    const struct {
        const char *pattern;
        const char *layer;
        int match;
    } cases[] = {
        {"Water", "WATER", 1},   {"Water", "Waters", 0},    {"*", "anything", 1},
        {"*", "", 1},            {"Main*", "Main Roads", 1}, {"Main*", "MainA", 1},
        {"Main*", "Mai", 0},     {"Main*", "Roads", 0},      {"Ma?nA", "MainA", 1},
        {"Ma?nA", "MaxnA", 1},   {"Ma?nA", "MainAB", 0},     {"Ma??", "Ma", 1},
        {"Ma?n", "Ma", 0},       {"M?in*", "Main Roads", 1}, {"M?in*", "Moin", 1},
        {"M?in*", "Mo", 0},      {"M?in*", "Roads", 0},      {"Ro*ds", "Ro*ds", 1},
        {"Ro*ds", "Roads", 0},
    };
    for (const auto &c : cases) {
        free_layer_patterns();
        ASSERT_EQ(add_layer_pattern(c.pattern), 1);
        EXPECT_EQ(layer_pattern_matches(layer_pattern_list[0], c.layer), c.match)
            << c.pattern << " vs " << c.layer;
    }
    free_layer_patterns();
}

class LayerPatternFiles : public ScratchTest {};

TEST_F(LayerPatternFiles, ReadsCrLfLinesAndLogsThemWhenAsked)
{
    settings_reset();
    output_reset();
    free_layer_patterns();
    std::string list = scratch().write("layers.txt", "Roads\r\n\r\n  \"Main*\"  \r\nWater\r\nroads\r\n");
    std::string log = scratch_file("test.log");
    ASSERT_EQ(log_file_open(log.c_str()), 1);
    diagnostic_settings.Log = 1;
    filter_settings.LayersListLog = 1;
    filter_settings.UseLayersList = 1;
    EXPECT_EQ(read_layer_pattern_file(list.c_str()), 1);
    log_file_close();
    ASSERT_EQ(layer_pattern_list.size(), 3u);
    EXPECT_EQ(layer_pattern_list[0].text, "Roads");
    EXPECT_EQ(layer_pattern_list[1].text, "Main*");
    EXPECT_EQ(layer_pattern_list[2].text, "Water");
    std::string text;
    ASSERT_TRUE(read_text_file(log, text));
    EXPECT_EQ(text, "Only translate these layers:\r\n----------------------------\r\nRoads\r\nMain*\r\nWater\r\n");

    EXPECT_EQ(read_layer_pattern_file(scratch_file("missing.txt").c_str()), 0);
    free_layer_patterns();
    settings_reset();
    output_reset();
}

TEST_F(LayerPatternFiles, SetsTranslateFlagsInBothModesAndLogsTheTable)
{
    settings_reset();
    output_reset();
    const char *names[] = {"0", "Roads", "Main Roads", "MainA", "Water"};
    std::vector<layer_rec> layers(5);
    auto fill = [&](int translate) {
        for (size_t i = 0; i < layers.size(); ++i) {
            std::memset(&layers[i], 0, sizeof layers[i]);
            std::strcpy(layers[i].name, names[i]);
            layers[i].translate = static_cast<unsigned char>(translate);
        }
    };
    auto flags = [&]() {
        std::string out;
        for (const layer_rec &l : layers)
            out.push_back(l.translate ? '1' : '0');
        return out;
    };
    const struct {
        std::vector<const char *> patterns;
        int mode;
        int start;
        const char *expected;
    } cases[] = {
        {{"Main*"}, PATTERNS_ONLY_THESE, 1, "00110"},
        {{"Water"}, PATTERNS_ALL_BUT_THESE, 1, "11110"},
        {{"Water"}, PATTERNS_ALL_BUT_THESE, 0, "00000"},  // all-but keeps the flags of other layers
        {{"Ma?nA", "roads"}, PATTERNS_ONLY_THESE, 1, "01010"},
        {{"*"}, PATTERNS_ALL_BUT_THESE, 1, "00000"},
    };
    for (const auto &c : cases) {
        free_layer_patterns();
        for (const char *p : c.patterns)
            add_layer_pattern(p);
        fill(c.start);
        apply_layer_patterns(layers.data(), static_cast<int>(layers.size()), c.mode);
        EXPECT_EQ(flags(), c.expected) << c.patterns[0];
    }

    std::string log = scratch_file("filter.log");
    ASSERT_EQ(log_file_open(log.c_str()), 1);
    diagnostic_settings.Log = 1;
    free_layer_patterns();
    add_layer_pattern("Main*");
    fill(1);
    apply_layer_patterns(layers.data(), static_cast<int>(layers.size()), PATTERNS_ONLY_THESE);
    log_file_close();
    std::string text;
    ASSERT_TRUE(read_text_file(log, text));
    EXPECT_EQ(text, "Layers Filter:\r\n--------------\r\nNumber of Layers in Drawing = 5\r\n"
                    "DO NOT translate Layer 0\r\nDO NOT translate Layer Roads\r\n"
                    "YES,   translate Layer Main Roads\r\nYES,   translate Layer MainA\r\n"
                    "DO NOT translate Layer Water\r\n--------------\r\n");
    free_layer_patterns();
    settings_reset();
    output_reset();
}

} // namespace
