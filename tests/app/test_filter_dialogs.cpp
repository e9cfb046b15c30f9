// Filters dialogs: the region's number checks and the widened extents, the clip modes by output kind, the
// layer list's sort and the TransAllLayers choice, and the pens text that keeps the selection it fails on.
#include "app/filter_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/settings.h"

namespace {

TEST(FilterDialogs, RegionChecks)
{
    const struct {
        const char *name;
        const char *texts[4]; // maxx, maxy, minx, miny
        int result;
    } cases[] = {
        {"good", {"10", "20", "0", "-5.5"}, AREA_OK},
        {"blanks around", {" 10 ", "20", "0", "1"}, AREA_OK},
        {"letters", {"ten", "20", "0", "1"}, AREA_NOT_A_NUMBER},
        {"number then letters", {"10", "20abc", "0", "1"}, AREA_NOT_A_NUMBER},
        {"empty", {"10", "20", "", "1"}, AREA_NOT_A_NUMBER},
        {"not finite", {"inf", "20", "0", "1"}, AREA_NOT_A_NUMBER},
        {"minx equal to maxx", {"10", "20", "10", "1"}, AREA_X_ORDER},
        {"miny above maxy", {"10", "20", "0", "21"}, AREA_Y_ORDER},
    };
    for (const auto &c : cases) {
        double v[4] = {-1, -1, -1, -1};
        EXPECT_EQ(area_dlg_check(c.texts, v), c.result) << c.name;
        if (c.result != AREA_OK) {
            EXPECT_EQ(v[0], -1) << c.name << ": nothing is taken from a refused region";
        }
    }
    double v[4];
    const char *const good[4] = {"10", "20", "0", "-5.5"};
    ASSERT_EQ(area_dlg_check(good, v), AREA_OK);
    EXPECT_EQ(v[3], -5.5);
    EXPECT_STREQ(area_check_message(AREA_X_ORDER), "Maximum X value must be greater than minimum X value");
}

TEST(FilterDialogs, ExtentsPrintedInsideTheDrawingAreWidened)
{
    // Extents that "%lf" rounds inward must still cover the drawing once read back.
    const double extmin = 1.0000004, extmax = 2.9999996;
    char min_text[64], max_text[64];
    std::snprintf(min_text, sizeof min_text, "%lf", extmin);
    std::snprintf(max_text, sizeof max_text, "%lf", extmax);
    double wmin = area_extents_widen(min_text, extmin, 0);
    double wmax = area_extents_widen(max_text, extmax, 1);
    EXPECT_LE(wmin, extmin);
    EXPECT_GE(wmax, extmax);
    char back[64];
    std::snprintf(back, sizeof back, "%lf", wmin);
    EXPECT_LE(std::strtod(back, nullptr), extmin);
    std::snprintf(back, sizeof back, "%lf", wmax);
    EXPECT_GE(std::strtod(back, nullptr), extmax);
    // A value printed exactly stays as it is.
    EXPECT_EQ(area_extents_widen("5.000000", 5.0, 0), 5.0);
    EXPECT_EQ(area_extents_widen("5.000000", 5.0, 1), 5.0);
}

TEST(FilterDialogs, ClipModesByOutputKind)
{
    EXPECT_TRUE(area_clip_mode_shown(KIND_LINES, 1));
    EXPECT_FALSE(area_clip_mode_shown(KIND_POLYGONS, 1));
    EXPECT_TRUE(area_clip_mode_shown(KIND_POLYGONS, 2));
    EXPECT_TRUE(area_clip_mode_shown(KIND_MULTIPATCH, 3));
    EXPECT_FALSE(area_clip_mode_shown(KIND_POINTS, 2));
    EXPECT_FALSE(area_clip_mode_shown(KIND_TEXT_LABELS, 3));
    EXPECT_STREQ(area_clip_caption(KIND_POLYGONS, 2), "Include complete polygon if any portion is inside region");
    EXPECT_STREQ(area_clip_caption(KIND_MULTIPATCH, 3),
                 "Exclude complete multipatch part if any portion is outside region");
    EXPECT_EQ(area_clip_caption(KIND_LINES, 2), nullptr);
}

layer_rec layer(const char *name, int on, int frozen, int index)
{
    layer_rec l{};
    std::snprintf(l.name, sizeof l.name, "%s", name);
    l.on = static_cast<unsigned char>(on);
    l.frozen = static_cast<unsigned char>(frozen);
    l.index = index;
    return l;
}

TEST(FilterDialogs, LayerListSortsStablyByNameOrStatus)
{
    std::vector<layer_rec> rows = {layer("roads", 0, 0, 0), layer("Buildings", 1, 0, 1), layer("ROADS", 1, 0, 2),
                                   layer("water", 1, 1, 3), layer("Alpha", 1, 0, 4)};
    auto by = [](int column) {
        return [column](const layer_rec &a, const layer_rec &b) { return layer_row_before(a, b, column) != 0; };
    };
    std::vector<layer_rec> s = rows;
    std::sort(s.begin(), s.end(), by(0));
    const int by_name[] = {4, 1, 0, 2, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s[i].index, by_name[i]) << i;
    s = rows;
    std::sort(s.begin(), s.end(), by(1));
    const int by_status[] = {1, 2, 4, 0, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s[i].index, by_status[i]) << i;
}

TEST(FilterDialogs, TransAllLayersFromTheCheckBoxes)
{
    const layer_rec layers[] = {layer("a", 1, 0, 0), layer("b", 0, 0, 1), layer("c", 1, 1, 2)};
    const struct {
        int checked[3];
        int value;
    } cases[] = {{{1, 1, 1}, 0}, {{1, 0, 0}, 1}, {{0, 1, 0}, 2}, {{1, 0, 1}, 2}, {{0, 0, 0}, LAYERS_NONE_CHECKED}};
    for (const auto &c : cases)
        EXPECT_EQ(layers_trans_all_value(layers, c.checked, 3), c.value)
            << c.checked[0] << c.checked[1] << c.checked[2];
}

TEST(FilterDialogs, PensTextRefusedKeepsTheSelection)
{
    int flags[PEN_COUNT + 1] = {};
    ASSERT_EQ(pens_dlg_apply(" 1 , 3 - 5 ", flags), 1);
    EXPECT_EQ(flags[1] + flags[2] + flags[3] + flags[4] + flags[5] + flags[6], 4);
    EXPECT_EQ(flags[2], 0);
    for (const char *bad : {"1-300", "", "1,", "0", "99999999999", "4294967297"}) {
        EXPECT_EQ(pens_dlg_apply(bad, flags), 0) << bad;
        EXPECT_EQ(flags[3], 1) << bad;
        EXPECT_EQ(flags[1], 1) << bad;
    }
}

} // namespace
