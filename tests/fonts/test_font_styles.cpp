// Font list and font mapping: shared entries, "glyphset.ini" mappings and search folders, TrueType fonts,
// the default font, loading with companions; the standard-font archive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <zip.h>

#include "core/profile.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/summary.h"
#include "fonts/font_archive.h"
#include "fonts/font_styles.h"
#include "tests/fonts/font_fixture.h"
#include "tests/support/scratch.h"

namespace {

std::string as_text(const bytes &b) { return std::string(b.begin(), b.end()); }

class FontStylesTest : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        setenv("PLANDOR_HOME", scratch().path().c_str(), 1);
        // The standard fonts unpack into "~pdz" of the temporary folder, which other test programs running at
        // the same time share when it is the system's: this fixture gets a temporary folder of its own.
        const char *tmpdir = std::getenv("TMPDIR");
        saved_tmpdir = tmpdir ? tmpdir : "";
        had_tmpdir = tmpdir != nullptr;
        setenv("TMPDIR", scratch().path().c_str(), 1);
        profile_reset();
        init_font_tables();
        shape_interp_reset();
        text_settings.MapUnfoundFontstoDefault = 0;
        font_file = as_text(shapes_file({{65, "A", {0x14, 0}}}, 1));
    }
    void TearDown() override
    {
        profile_reset();
        init_font_tables();
        unsetenv("PLANDOR_HOME");
        if (had_tmpdir)
            setenv("TMPDIR", saved_tmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        ScratchTest::TearDown();
    }
    std::string saved_tmpdir; // TMPDIR before the test
    bool had_tmpdir = false;  // whether TMPDIR was set
    // A style whose fonts join the list the way the style table adds them.
    void add_style(const char *font, const char *bigfont = "")
    {
        text_style_entry &e = text_style_table[text_style_count++];
        e = text_style_entry{};
        if (bigfont[0]) {
            e.big_font = add_font_to_list(bigfont, FONT_STATUS_BIG);
            e.has_bigfont = 128;
        }
        e.main_font = add_font_to_list(font, bigfont[0] ? 8 : 0);
    }
    std::string font_file;
};

TEST_F(FontStylesTest, StylesShareFontEntries)
{
    add_style("C:\\fonts\\romans.shx", "big.shx");
    add_style("ROMANS.SHX");
    add_style("txt");
    EXPECT_EQ(font_list_count, 3);
    EXPECT_EQ(text_style_table[0].main_font, text_style_table[1].main_font);
    EXPECT_STREQ(FontsList[1].font_name, "romans.shx");
    EXPECT_EQ(FontsList[1].status, 4); // main font of a big-font style, also a plain main font
    EXPECT_EQ(FontsList[0].status, FONT_STATUS_BIG);
    EXPECT_EQ(FontsList[0].flgBigfont, 1);
}

TEST_F(FontStylesTest, FontsResolveThroughMappingSearchFoldersAndDefault)
{
    scratch().write("lib/romans.shx", font_file);
    scratch().write("simplex.shx", font_file);
    scratch().write("glyphset.ini", "[SearchPaths]\n0=" + scratch().file("lib") +
                                        "\n[MapFonts]\ntxt.shx=" + scratch().file("simplex.shx") + "\n");
    reset_font_state();
    read_font_settings();
    read_font_mapping_settings();
    struct {
        const char *font;
        int replace_ttf, user_mapping, map_unfound;
        const char *expected; // file name of font_path, "" when unusable
    } cases[] = {
        {"romans", 0, 0, 0, "romans.shx"},
        {"txt.shx", 0, 0, 0, "simplex.shx"},
        {"arial.ttf", 0, 0, 0, ""},
        {"arial.ttf", 1, 0, 0, "simplex.shx"}, // TTFFixedMapping
        {"missing.shx", 0, 0, 1, "simplex.shx"},
        {"missing.shx", 0, 0, 0, "simplex.shx"}, // no front end: skipped to the default font
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font);
        free_font_list();
        text_style_count = 0;
        font_settings.ReplaceTTFFonts = c.replace_ttf;
        font_settings.TTFUserDefinedMapping = c.user_mapping;
        copy_bounded(font_settings.TTFFixedMapping, scratch().file("simplex.shx").c_str(), PATH_SIZE - 1);
        text_settings.MapUnfoundFontstoDefault = c.map_unfound;
        add_style(c.font);
        int result = map_style_fonts(nullptr);
        char name[PATH_SIZE] = "";
        if (FontsList[0].status != FONT_STATUS_UNUSABLE)
            path_file_name(FontsList[0].font_path, name);
        EXPECT_STREQ(name, c.expected);
        EXPECT_EQ(result, c.expected[0] ? 0 : -1);
    }
}

TEST_F(FontStylesTest, SearchFoldersAreAddedUnderTheFirstFreeKeyOnce)
{
    scratch().write("glyphset.ini", "[SearchPaths]\n0=/a/\n2=/c/\n");
    read_font_settings();
    EXPECT_EQ(font_search_path_count, 2);
    add_font_search_path("/b");
    add_font_search_path("/B/");
    add_font_search_path("/a");
    profile_set_file(scratch().file("glyphset.ini").c_str());
    profile_set_section("SearchPaths");
    char value[PATH_SIZE];
    profile_get_string("1", "", value, PATH_SIZE);
    EXPECT_STREQ(value, "/b/");
    profile_get_string("3", "", value, PATH_SIZE);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(font_search_path_count, 3);
    remove_font_search_path("/a/");
    profile_get_string("0", "", value, PATH_SIZE);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(font_search_path_count, 2);
}

TEST_F(FontStylesTest, LoadFontsReadsEveryUsableFontAndItsCompanion)
{
    scratch().write("main.shx", font_file);
    scratch().write("big.shx", as_text(big_font_file({{0x8140, "K", {7, 65, 0}}}, {{0x81, 0x9F}}, {1, 2, 0, 0})));
    // Found in the folder of the user's drawing.
    copy_bounded(font_input_drawing, scratch().file("drawing.dxf").c_str(), PATH_SIZE - 1);
    add_style("C:\\other\\main.shx", "big.shx");
    ASSERT_EQ(map_style_fonts(nullptr), 0);
    EXPECT_EQ(std::string(FontsList[1].font_path), scratch().file("main.shx"));
    EXPECT_EQ(FontsList[0].companion, 1);
    load_fonts();
    EXPECT_EQ(font_engine_phase, 3);
    EXPECT_EQ(FontsList[0].load_state, 1);
    EXPECT_EQ(FontsList[1].load_state, 1);
    // The big-font shape draws the companion's 'A': one unit up.
    int k = find_shape_for_char(0, 0x8140);
    ASSERT_GE(k, 0);
    EXPECT_NEAR(FontsList[0].max_y[k], 1.0, 1e-12);
    free_font_list();
    EXPECT_EQ(font_list_count, 0);
    EXPECT_EQ(FontsList[0].nshapes, 0);
}

int locate_calls = 0;
int locate_answer = 0;
int counting_locate(void *, char *, int silent) { return silent ? -1 : (locate_calls++, locate_answer); }

TEST_F(FontStylesTest, MissingFontsAskTheUserUntilSkipAllOrCancel)
{
    scratch().write("simplex.shx", font_file);
    reset_font_state();
    struct {
        int answer;   // what the user answers for each missing font
        int calls;    // questions asked for three missing fonts
        int result;   // map_style_fonts
    } cases[] = {{1, 3, 0}, {2, 1, 0}, {-1, 1, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        free_font_list();
        text_style_count = 0;
        add_style("one.shx");
        add_style("two.shx");
        add_style("three.shx");
        font_locate_hook = counting_locate;
        locate_calls = 0;
        locate_answer = c.answer;
        EXPECT_EQ(map_style_fonts(nullptr), c.result);
        EXPECT_EQ(locate_calls, c.calls);
        if (c.result == 0) {
            EXPECT_STREQ(FontsList[2].font_path, szDefaultFont);
        }
    }
}

// Writes a ZIP archive of the named members ("" content for a folder ending in '/').
void write_zip(const std::string &path, const std::vector<std::pair<std::string, std::string>> &members)
{
    int error = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto &m : members) {
        if (!m.first.empty() && m.first.back() == '/') {
            zip_dir_add(z, m.first.c_str(), 0);
            continue;
        }
        char *copy = static_cast<char *>(std::malloc(m.second.size() + 1));
        std::memcpy(copy, m.second.data(), m.second.size());
        zip_source_t *s = zip_source_buffer(z, copy, m.second.size(), 1);
        zip_file_add(z, m.first.c_str(), s, ZIP_FL_OVERWRITE);
    }
    ASSERT_EQ(zip_close(z), 0);
}

TEST_F(FontStylesTest, StandardFontsAreUnpackedByTheirNamesOnly)
{
    std::string archive = scratch().file("stdfonts.gfz");
    write_zip(archive, {{"fonts/", ""}, {"fonts/romans.shx", font_file}, {"../outside.shx", font_file}});
    ASSERT_EQ(unpack_standard_fonts(archive.c_str()), 0);
    EXPECT_EQ(archive_member_count, 2);
    EXPECT_TRUE(file_exists((std::string(temp_font_folder) + "romans.shx").c_str()));
    EXPECT_TRUE(file_exists((std::string(temp_font_folder) + "outside.shx").c_str()));
    EXPECT_FALSE(path_exists(scratch().path() + "/../outside.shx"));
    EXPECT_TRUE(search_path_listed(temp_font_folder));
    // Again: the folder is refilled and listed once.
    ASSERT_EQ(unpack_standard_fonts(archive.c_str()), 0);
    EXPECT_EQ(font_search_path_count, 1);
    remove_temp_font_folder();
    EXPECT_FALSE(search_path_listed(temp_font_folder));
    EXPECT_FALSE(file_exists((std::string(temp_font_folder) + "romans.shx").c_str()));
}

TEST_F(FontStylesTest, DamagedArchiveIsReported)
{
    std::string archive = scratch().write("stdfonts.gfz", "not a zip");
    EXPECT_EQ(unpack_standard_fonts(archive.c_str()), -1);
    remove_temp_font_folder();
}

} // namespace
