// Tests of the drawing summary queries: header values, text styles (count limit, default height, big font
// from XDATA, TrueType names read from a font file built here), registered applications with the ones that
// carry XDATA, the report file, the style lookup, and loading a drawing for the main window.
#include "engine/summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/profile.h"
#include "core/settings.h"
#include "support/dxf_builder.h"
#include "engine/drawing.h"
#include "engine/temp_drawing.h"
#include "engine/walk.h"
#include "geometry/transform.h"
#include "support/scratch.h"

namespace {

void quiet_beep(int)
{
}
void quiet_error_box(const char *)
{
}

int drawing_resets;  // reset_drawing_state calls
int run_resets;      // reset_run_state calls
int info_reads;      // read_xdata_info_block calls

void count_drawing_reset(int)
{
    drawing_resets++;
}
void count_run_reset()
{
    run_resets++;
}
void count_info_read()
{
    info_reads++;
}

// A big-endian TrueType file with one 'name' table holding the given name records.
struct name_record {
    unsigned platform;
    unsigned language;
    unsigned name_id;
    std::string text;
    unsigned claimed_length; // 0: the text's length
};

void put16(std::string &out, unsigned v)
{
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}
void put32(std::string &out, unsigned long v)
{
    put16(out, static_cast<unsigned>(v >> 16));
    put16(out, static_cast<unsigned>(v & 0xFFFF));
}

std::string truetype_file(const std::vector<name_record> &records)
{
    std::string storage;
    std::string table;
    put16(table, 0);
    put16(table, static_cast<unsigned>(records.size()));
    put16(table, static_cast<unsigned>(6 + 12 * records.size()));
    for (const name_record &r : records) {
        put16(table, r.platform);
        put16(table, 0);
        put16(table, r.language);
        put16(table, r.name_id);
        put16(table, r.claimed_length != 0 ? r.claimed_length : static_cast<unsigned>(r.text.size()));
        put16(table, static_cast<unsigned>(storage.size()));
        storage += r.text;
    }
    table += storage;
    std::string file;
    put32(file, 0x00010000); // version
    put16(file, 2);          // two tables: a dummy one and 'name'
    put16(file, 0);
    put16(file, 0);
    put16(file, 0);
    unsigned long offset = 12 + 2 * 16;
    file += "cmap";
    put32(file, 0);
    put32(file, offset);
    put32(file, 4);
    file += "name";
    put32(file, 0);
    put32(file, offset + 4);
    put32(file, static_cast<unsigned long>(table.size()));
    file += std::string(4, '\0');
    file += table;
    return file;
}

class SummaryTest : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        settings_reset();
        profile_reset();
        drawing_reset();
        temp_drawing_reset();
        summary_reset();
        transform_reset();
        platform_frontend frontend{};
        frontend.beep = quiet_beep;
        frontend.error_box = quiet_error_box;
        platform_set_frontend(&frontend);
        std::snprintf(data_folder_path, PATH_SIZE, "%s/", scratch().path().c_str());
        std::snprintf(temp_folder_path, PATH_SIZE, "%s/", scratch().path().c_str());
        drawing_resets = run_resets = info_reads = 0;
        summary_hooks.reset_drawing_state = count_drawing_reset;
        summary_hooks.reset_run_state = count_run_reset;
        summary_hooks.read_xdata_info_block = count_info_read;
    }
    void TearDown() override
    {
        summary_reset();
        drawing_reset();
        delete_converted_drawings();
        temp_drawing_reset();
        transform_reset();
        profile_reset();
        platform_set_frontend(nullptr);
        ScratchTest::TearDown();
    }
    void use_drawing(const dxf_builder &b, const std::string &name = "site.dxf")
    {
        std::string path = scratch().write(name, b.ascii());
        ASSERT_FALSE(path.empty());
        std::snprintf(drawing_input_path, PATH_SIZE, "%s", path.c_str());
    }
    static const text_style_entry *find_style(const char *name)
    {
        for (int i = 0; i < text_style_count; i++)
            if (std::string(text_style_table[i].style_name) == name)
                return &text_style_table[i];
        return nullptr;
    }
};

// ---------------------------------------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------------------------------------

TEST_F(SummaryTest, HeaderValuesReachTheUcsTransformAndTheAngleSettings)
{
    const struct {
        const char *name;
        point3d origin;
        point3d xdir;
        int rotated;
        double cos_theta, sin_theta;
        int angdir;
    } cases[] = {
        {"plain", {0, 0, 0}, {1, 0, 0}, 0, 1.0, 0.0, 0},
        {"shifted and turned a quarter", {100, 200, 5}, {0, 1, 0}, 1, 0.0, 1.0, 1},
        {"turned 30 degrees", {-3, 4, 0}, {std::cos(M_PI / 6), std::sin(M_PI / 6), 0}, 1, std::cos(M_PI / 6),
         std::sin(M_PI / 6), 0},
    };
    for (const auto &c : cases) {
        drawing_reset();
        dxf_builder b("AC1015");
        b.header_point("$UCSORG", c.origin.x, c.origin.y, c.origin.z);
        b.header_point("$UCSXDIR", c.xdir.x, c.xdir.y, c.xdir.z);
        b.header_var("$ANGDIR", 70, c.angdir);
        b.header_point("$EXTMIN", -10, -20, -1);
        b.header_point("$EXTMAX", 30, 40, 2);
        b.line(-10, -20, -1, 30, 40, 2);
        use_drawing(b);
        ASSERT_EQ(read_drawing_header(0), 0) << c.name;
        EXPECT_DOUBLE_EQ(ucs_transform.origin.x, c.origin.x) << c.name;
        EXPECT_DOUBLE_EQ(ucs_transform.origin.y, c.origin.y) << c.name;
        EXPECT_DOUBLE_EQ(ucs_transform.origin.z, c.origin.z) << c.name;
        EXPECT_EQ(ucs_transform.rotated, c.rotated) << c.name;
        EXPECT_NEAR(ucs_transform.cos_theta, c.cos_theta, 1e-12) << c.name;
        EXPECT_NEAR(ucs_transform.sin_theta, c.sin_theta, 1e-12) << c.name;
        EXPECT_EQ(drawing_angdir, c.angdir) << c.name;
        EXPECT_DOUBLE_EQ(drawing_extmin.x, -10) << c.name;
        EXPECT_DOUBLE_EQ(drawing_extmin.y, -20) << c.name;
        EXPECT_DOUBLE_EQ(drawing_extmax.x, 30) << c.name;
        EXPECT_DOUBLE_EQ(drawing_extmax.z, 2) << c.name;
    }
}

TEST_F(SummaryTest, AnUnreadableDrawingGivesTheOpensNegativeResult)
{
    std::snprintf(drawing_input_path, PATH_SIZE, "%s", scratch_file("missing.dxf").c_str());
    EXPECT_EQ(read_drawing_header(0), -22);
    EXPECT_EQ(collect_registered_apps(0), -22);
    EXPECT_EQ(full_app_count, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Text styles
// ---------------------------------------------------------------------------------------------------------

TEST_F(SummaryTest, StylesAreCappedAt128)
{
    dxf_builder b("AC1015");
    for (int i = 0; i < 199; i++)
        b.add_style("S" + std::to_string(i), "romans.shx", "", 1.0 + i);
    use_drawing(b);
    ASSERT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
    ASSERT_EQ(dwgkit_style_count(dwghandle), 200);
    EXPECT_EQ(collect_text_styles(), 0);
    EXPECT_EQ(text_style_count, 128);
    EXPECT_STREQ(text_style_table[127].style_name, "S126") << "STANDARD comes first";
}

TEST_F(SummaryTest, StyleEntriesTakeTheirFieldsFromTheStyleTable)
{
    dxf_builder b("AC1015");
    b.add_style("ZERO", "C:\\fonts\\romans.shx", "", 0.0);
    b.add_style("FIXED", "/usr/share/fonts/simplex.shx", "bigfont.shx", 2.5);
    b.add_style("XDATA", "arial.ttf", "", 0.0);
    b.record_group(1001, "ACAD").record_group(1000, "Arial").record_group(1071, std::to_string((1 << 25) | 34));
    b.add_style("BOLDITALIC", "times.ttf", "", 0.0);
    b.record_group(1001, "ACAD").record_group(1000, "Times New Roman").record_group(1071,
                                                                                  std::to_string((3 << 24) | 18));
    use_drawing(b);
    ASSERT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
    collect_text_styles();
    const struct {
        const char *name;
        const char *font;
        const char *bigfont;
        double height;
    } cases[] = {
        {"ZERO", "romans.shx", "", 0.2},
        {"FIXED", "simplex.shx", "", 2.5},
        {"XDATA", "arial.ttf", "Arial|b1|i0|p34|", 0.2},
        {"BOLDITALIC", "times.ttf", "Times New Roman|b1|i1|p18|", 0.2},
    };
    for (const auto &c : cases) {
        const text_style_entry *entry = find_style(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_STREQ(entry->summary_font, c.font) << c.name;
        EXPECT_STREQ(entry->summary_bigfont, c.bigfont) << c.name;
        EXPECT_DOUBLE_EQ(entry->style_height, c.height) << c.name;
        EXPECT_FALSE(dwgkit_handle_is_null(&entry->style_handle)) << c.name;
    }
}

TEST_F(SummaryTest, TrueTypeNamesAreReadBoundedAndOnce)
{
    std::string long_name(80, 'N');
    const struct {
        const char *name;
        std::vector<name_record> records;
        const char *expected;
    } cases[] = {
        {"one full name", {{3, 0x409, 4, "Windows name", 0}, {1, 0, 4, "Arial Bold", 0}}, "Arial Bold"},
        {"language 0 preferred, never appended", {{1, 5, 4, "Arial Fett", 0}, {1, 0, 4, "Arial Bold", 0}},
         "Arial Bold"},
        {"only another language", {{1, 5, 4, "Arial Fett", 0}}, "Arial Fett"},
        {"not the family name", {{1, 0, 1, "Arial", 0}, {1, 0, 4, "Arial Black", 0}}, "Arial Black"},
        {"long name cut to the field", {{1, 0, 4, long_name, 0}}, "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
        {"length beyond the file", {{1, 0, 4, long_name, 60000}}, "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
        {"name outside the file", {{1, 0, 4, "Short", 60000}}, ""},
        {"no full name", {{1, 0, 1, "Arial", 0}}, ""},
    };
    for (const auto &c : cases) {
        std::string path = scratch().write("font.ttf", truetype_file(c.records));
        char name[STYLE_SUMMARY_SIZE] = "unchanged";
        read_truetype_name(path.c_str(), name);
        EXPECT_STREQ(name, c.expected) << c.name;
    }
    // A truncated file holds no name; a missing one leaves the name alone.
    std::string whole = truetype_file({{1, 0, 4, "Arial", 0}});
    for (size_t cut : {size_t(0), size_t(5), size_t(20), whole.size() - 3}) {
        std::string path = scratch().write("cut.ttf", whole.substr(0, cut));
        char name[STYLE_SUMMARY_SIZE] = "unchanged";
        read_truetype_name(path.c_str(), name);
        EXPECT_STREQ(name, "") << cut;
    }
    char name[STYLE_SUMMARY_SIZE] = "unchanged";
    read_truetype_name(scratch_file("none.ttf").c_str(), name);
    EXPECT_STREQ(name, "unchanged");
}

TEST_F(SummaryTest, AStyleWithATrueTypeFontGetsTheFontsFullName)
{
    scratch().write("fonts/arial.ttf", truetype_file({{1, 0, 4, "Arial Regular", 0}}));
    std::snprintf(truetype_fonts_folder, PATH_SIZE, "%s/fonts/", scratch().path().c_str());
    dxf_builder b("AC1015");
    b.add_style("TT", "arial.ttf");
    b.add_style("TTX", "arial.ttf");
    b.record_group(1001, "ACAD").record_group(1000, "Arial");
    b.add_style("MISSING", "gone.ttf");
    use_drawing(b);
    ASSERT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
    collect_text_styles();
    EXPECT_STREQ(find_style("TT")->summary_bigfont, "Arial Regular");
    EXPECT_STREQ(find_style("TTX")->summary_bigfont, "Arial") << "the XDATA's big font stays";
    EXPECT_STREQ(find_style("MISSING")->summary_bigfont, "");
}

// A handle the table does not hold is a miss: -1 and the STANDARD style, whatever the first entry is.
TEST_F(SummaryTest, StyleLookupByHandleMissIsStandardOfThisDrawing)
{
    dxf_builder first("AC1015");
    first.add_style("FIRSTONLY", "romans.shx");
    unsigned long handle = first.last_handle();
    use_drawing(first, "first.dxf");
    ASSERT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
    collect_text_styles();
    dwgkit_handle wanted{};
    dwgkit_handle_from_u64(handle, &wanted);
    char style[STYLE_NAME_SIZE], font[STYLE_SUMMARY_SIZE], bigfont[STYLE_SUMMARY_SIZE];
    int index = lookup_style_by_handle(&wanted, style, font, bigfont);
    EXPECT_GT(index, 0);
    EXPECT_STREQ(style, "FIRSTONLY");
    EXPECT_STREQ(font, "romans.shx");
    dwgkit_handle unknown{};
    dwgkit_handle_from_u64(0xABCDEF, &unknown);
    EXPECT_EQ(lookup_style_by_handle(&unknown, style, font, bigfont), -1);
    EXPECT_STREQ(style, "STANDARD");
    EXPECT_STREQ(font, "txt");
    EXPECT_EQ(lookup_style_by_handle(nullptr, style, font, bigfont), -1);
    EXPECT_STREQ(style, "STANDARD");

    // A drawing with a different first style: nothing of the first drawing is left to be found.
    close_drawing();
    std::string raw = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n"
                      "  0\nENDSEC\n  0\nEOF\n";
    std::string path = scratch().write("second.dxf", raw);
    std::snprintf(drawing_input_path, PATH_SIZE, "%s", path.c_str());
    ASSERT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
    collect_text_styles();
    EXPECT_EQ(lookup_style_by_handle(&wanted, style, font, bigfont), -1);
    EXPECT_STREQ(style, "STANDARD");
    for (int i = 0; i < MAX_TEXT_STYLES; i++)
        EXPECT_STRNE(text_style_table[i].style_name, "FIRSTONLY") << i;
}

// ---------------------------------------------------------------------------------------------------------
// Registered applications
// ---------------------------------------------------------------------------------------------------------

// APPIDs "ferrant5", "SHIFTLIB", "ADE" and "XYZ"; only "XYZ" (and "SHIFTLIB" on a block entity) carry XDATA.
dxf_builder application_drawing()
{
    dxf_builder b("AC1015");
    b.add_appid("ferrant5");
    b.add_appid("SHIFTLIB");
    b.add_appid("ADE");
    b.add_appid("XYZ");
    b.begin_block("PART", 0, 0, 0);
    b.line(0, 0, 0, 1, 0, 0);
    b.xdata("SHIFTLIB").g(1000, "EX ATTRIB");
    b.end_block();
    b.line(0, 0, 0, 2, 2, 0);
    b.xdata("XYZ").g(1000, "value");
    b.line(0, 0, 0, 3, 3, 0);
    return b;
}

TEST_F(SummaryTest, ApplicationListsKeepTheOtherProductApartAndFindThoseThatCarryXdata)
{
    use_drawing(application_drawing());
    ASSERT_EQ(read_drawing_header(0), 0);
    collect_styles_and_apps();
    EXPECT_EQ(registered_app_total, 5);
    std::vector<std::string> full;
    for (int i = 0; i < full_app_count; i++)
        full.push_back(full_app_list[i].name);
    EXPECT_EQ(full, (std::vector<std::string>{"ACAD", "SHIFTLIB", "ADE", "XYZ"}));
    EXPECT_EQ(other_product_app_found, 1);
    EXPECT_STREQ(other_product_app.name, "ferrant5");
    EXPECT_EQ(info_reads, 1) << "finding the other product's application reads its block";
    ASSERT_EQ(working_app_count, 1) << "only model-space XDATA counts";
    EXPECT_STREQ(working_app_list[0].name, "XYZ");
    EXPECT_EQ(working_app_list[0].present, 1);
    EXPECT_EQ(marker_app_index, 1) << "the walk finds the conversion library's marks under SHIFTLIB";
    EXPECT_STREQ(default_xdata_app_name, "XYZ") << "the default moves to an application that occurs";
    EXPECT_EQ(find_registered_app("shiftlib"), 1);
    EXPECT_EQ(find_registered_app("ferrant5"), -1);
    EXPECT_EQ(find_registered_app(""), -1);
    EXPECT_EQ(find_xdata_app("xyz"), 0);
    EXPECT_EQ(find_xdata_app("ADE"), -1);
}

TEST_F(SummaryTest, TheDefaultApplicationStaysWhenItOccurs)
{
    dxf_builder b("AC1015");
    b.add_appid("ADE");
    b.add_appid("XYZ");
    b.line(0, 0, 0, 1, 1, 0);
    b.xdata("XYZ").g(1000, "a");
    b.line(0, 0, 0, 2, 1, 0);
    b.xdata("ADE").g(1000, "b");
    use_drawing(b);
    ASSERT_EQ(read_drawing_header(0), 0);
    collect_styles_and_apps();
    EXPECT_EQ(working_app_count, 2);
    EXPECT_STREQ(default_xdata_app_name, "ADE");
    EXPECT_EQ(other_product_app_found, 0);
    EXPECT_EQ(info_reads, 0);
    EXPECT_EQ(marker_app_index, -1);
}

TEST_F(SummaryTest, TheReportListsEveryApplicationNumberedFromOne)
{
    use_drawing(application_drawing());
    ASSERT_EQ(collect_registered_apps(0), 0);
    std::string report = scratch_file("report.txt");
    write_registered_apps_list(full_app_count, report.c_str());
    std::string text;
    ASSERT_TRUE(read_text_file(report, text));
    EXPECT_EQ(text, "Total Number of Registered Applications =   4\r\n"
                    "---------------------------------------------\r\n"
                    "  1        ACAD\r\n"
                    "  2        SHIFTLIB\r\n"
                    "  3        ADE\r\n"
                    "  4        XYZ\r\n");
    write_registered_apps_list(9, report.c_str());
    ASSERT_TRUE(read_text_file(report, text));
    EXPECT_EQ(text.find("  5 "), std::string::npos) << "never past the list";
    write_registered_apps_list(2, scratch_file("no/such/folder/report.txt").c_str()); // nothing, no crash
}

// ---------------------------------------------------------------------------------------------------------
// Loading for display
// ---------------------------------------------------------------------------------------------------------

TEST_F(SummaryTest, LoadingForDisplayResetsOnANewDrawingAndReadsItsSummary)
{
    dxf_builder b("AC1015");
    b.add_style("ONE", "romans.shx");
    b.line(0, 0, 0, 1, 1, 0);
    use_drawing(b);
    std::string first = drawing_input_path;
    EXPECT_EQ(load_drawing_for_display(nullptr), 0);
    EXPECT_EQ(drawing_resets, 1);
    EXPECT_EQ(run_resets, 1);
    EXPECT_STREQ(loaded_drawing_path, first.c_str());
    EXPECT_EQ(loaded_drawing_size, static_cast<int64_t>(b.ascii().size()));
    EXPECT_NE(find_style("ONE"), nullptr);
    // The same drawing again: only the run state is reset.
    EXPECT_EQ(load_drawing_for_display(nullptr), 0);
    EXPECT_EQ(drawing_resets, 1);
    EXPECT_EQ(run_resets, 2);
    // Batch: remembered, not read.
    summary_reset();
    settings_batch_mode = 1;
    EXPECT_EQ(load_drawing_for_display(nullptr), 0);
    EXPECT_EQ(text_style_count, 0);
    EXPECT_STREQ(loaded_drawing_path, first.c_str());
    settings_batch_mode = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Real drawings
// ---------------------------------------------------------------------------------------------------------

TEST_F(SummaryTest, RealDrawingsGiveTheirVersionExtentsAndStyles)
{
    std::string folder;
    if (!testdata_folder("acadsharp", folder))
        GTEST_SKIP() << "no test drawings";
    const struct {
        const char *file;
        int version_index;
    } cases[] = {
        {"sample_AC1009_ascii.dxf", 4},
        {"sample_AC1015_ascii.dxf", 7},
        {"sample_AC1018_ascii.dxf", 8},
        {"sample_AC1015_binary.dxf", 7},
        {"sample_AC1009_binary.dxf", 4},
    };
    for (const auto &c : cases) {
        drawing_reset();
        summary_reset();
        std::string copy = scratch().copy_in(folder + "/" + c.file);
        ASSERT_FALSE(copy.empty()) << c.file;
        std::snprintf(drawing_input_path, PATH_SIZE, "%s", copy.c_str());
        ASSERT_EQ(read_drawing_header(0), 0) << c.file;
        EXPECT_EQ(drawing_version_index, c.version_index) << c.file;
        collect_styles_and_apps();
        EXPECT_GE(text_style_count, 1) << c.file;
        EXPECT_GE(full_app_count, 1) << c.file;
        EXPECT_LE(drawing_extmin.x, drawing_extmax.x) << c.file;
        EXPECT_LE(drawing_extmin.y, drawing_extmax.y) << c.file;
        // The extents are the header's, as an independent reader of the text file finds them.
        if (std::string(c.file).find("ascii") == std::string::npos)
            continue;
        FILE *file = std::fopen(copy.c_str(), "r");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(dxf_find_section("HEADER", 0, file), 1);
        double extmin_x = 1e300, extmax_y = 1e300;
        while (dxf_read_group(file, 0) && dxf_last_group.code != 0) {
            if (dxf_last_group.code != 9)
                continue;
            std::string variable = dxf_last_group.value;
            if ((variable == "$EXTMIN" || variable == "$EXTMAX") && dxf_read_group(file, 0)) {
                double x = dxf_last_group.double_value;
                dxf_read_group(file, 0);
                if (variable == "$EXTMIN")
                    extmin_x = x;
                else
                    extmax_y = dxf_last_group.double_value;
            }
        }
        std::fclose(file);
        EXPECT_DOUBLE_EQ(drawing_extmin.x, extmin_x) << c.file;
        EXPECT_DOUBLE_EQ(drawing_extmax.y, extmax_y) << c.file;
    }
}

} // namespace
