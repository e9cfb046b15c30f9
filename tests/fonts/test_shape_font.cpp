// Shape-font file reader: headers, shapes files, big fonts, unifonts, truncated files, metrics.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fonts/font_fixture.h"

namespace {

class ShapeFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shape_interp_reset();
        for (int i = 0; i < MAX_FONTS; i++)
            clear_font_entry(i);
        font_list_count = 0;
    }
};

const bytes line_code = {0xA0, 0}; // one vector of length 10 towards 0 degrees

TEST_F(ShapeFontTest, HeaderTextGivesTheKind)
{
    struct {
        const char *header;
        int ishxtype;
    } cases[] = {
        {"AutoCAD-86 shapes 1.0", SHX_SHAPES_10},
        {"autocad-86 SHAPES 1.0", SHX_SHAPES_10},
        {"AutoCAD-86 shapes 1.1", SHX_OTHER},
        {"12345678901234567890123456789012", SHX_OTHER}, // 32 characters are accepted
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        bytes file = shapes_file({{65, "A", line_code}}, 10, c.header);
        EXPECT_EQ(read_font_bytes(0, file), 0);
        EXPECT_EQ(FontsList[0].ishxtype, c.ishxtype);
        EXPECT_EQ(FontsList[0].load_state, 1);
        EXPECT_EQ(find_shape_for_char(0, 65), 1);
    }
}

TEST_F(ShapeFontTest, HeaderOf33CharactersFails)
{
    trace_capture t = begin_trace();
    bytes file = shapes_file({{65, "A", line_code}}, 10, "123456789012345678901234567890123");
    EXPECT_NE(read_font_bytes(0, file), 0);
    std::string trace = end_trace(t);
    EXPECT_NE(trace.find("Error 33: Not an AutoCAD .SHX file, or corrupt data."), std::string::npos);
    EXPECT_NE(trace.find("Error 0: Not an AutoCAD .SHP/.SHX file, or corrupt data."), std::string::npos);
    EXPECT_EQ(FontsList[0].nshapes, 0);
    EXPECT_EQ(FontsList[0].load_state, -1);
}

TEST_F(ShapeFontTest, ShapesFileWithFontInformationIsMeasuredInCharacterHeights)
{
    // 'A': pen up, 5 right, pen down, 10 up (0x A4), 0; linefeed: pen up, 8 (0, -16).
    bytes file = shapes_file({{10, "LF", {2, 8, 0, static_cast<unsigned char>(-16), 0}},
                              {65, "A", {2, 0x50, 1, 0xA4, 0x50, 0}}},
                             10);
    ASSERT_EQ(read_font_bytes(0, file), 0);
    font_list_entry &f = FontsList[0];
    EXPECT_EQ(f.flgFontInfo, 1);
    EXPECT_DOUBLE_EQ(f.charheight, 10.0);
    EXPECT_EQ(f.nshapes, 3);
    EXPECT_STREQ(&f.shape_names[2 * SHAPE_NAME_SIZE], "A");
    EXPECT_EQ(measure_font_shapes(0), 0);
    int a = find_shape_for_char(0, 65);
    ASSERT_EQ(a, 2);
    EXPECT_NEAR(f.adv_x[a], 1.0, 1e-12);
    EXPECT_NEAR(f.min_x[a], 0.5, 1e-12);
    EXPECT_NEAR(f.max_x[a], 1.0, 1e-12);
    EXPECT_NEAR(f.min_y[a], 0.0, 1e-12);
    EXPECT_NEAR(f.max_y[a], 1.0, 1e-12);
    EXPECT_NEAR(f.linefeed, -1.6, 1e-12);
    // The line feed only moves: its extents stay at their start.
    int lf = find_shape_for_char(0, 10);
    EXPECT_DOUBLE_EQ(f.min_x[lf], 9.9);
    EXPECT_DOUBLE_EQ(f.max_x[lf], -9.9);
}

TEST_F(ShapeFontTest, ShapesFileWithoutFontInformationHasCellOne)
{
    bytes file = shapes_file({{5, "FIVE", {0x14, 0}}, {65, "A", line_code}}, 0);
    ASSERT_EQ(read_font_bytes(0, file), 0);
    EXPECT_EQ(FontsList[0].flgFontInfo, 0);
    EXPECT_DOUBLE_EQ(FontsList[0].charheight, 1.0);
    measure_font_shapes(0);
    EXPECT_NEAR(FontsList[0].max_y[0], 1.0, 1e-12); // entry 0 is an ordinary shape
    EXPECT_DOUBLE_EQ(FontsList[0].linefeed, 0.0);    // no shape 10
}

TEST_F(ShapeFontTest, LongNameKeeps31CharactersAndTheCodeAfterIt)
{
    std::string name(40, 'N');
    bytes file = shapes_file({{65, name, line_code}}, 10);
    ASSERT_EQ(read_font_bytes(0, file), 0);
    font_list_entry &f = FontsList[0];
    EXPECT_EQ(std::string(&f.shape_names[SHAPE_NAME_SIZE]), std::string(31, 'N'));
    EXPECT_EQ(f.shape_index[1].length, line_code.size());
    EXPECT_EQ(f.shape_defs[1], line_code);
}

TEST_F(ShapeFontTest, TruncatedFilesKeepTheShapesBeforeTheCut)
{
    bytes whole = shapes_file({{65, "AAAA", line_code}, {66, "BBBB", line_code}, {67, "CCCC", line_code}}, 10);
    // Cut inside the name of B: B and C have no code, the read still ends.
    bytes in_name(whole.begin(), whole.end() - 7 - 5);
    EXPECT_EQ(read_font_bytes(0, in_name), 0);
    EXPECT_EQ(FontsList[0].load_state, 1);
    EXPECT_EQ(FontsList[0].shape_read[1], 1);
    EXPECT_EQ(FontsList[0].shape_read[2], 0);
    EXPECT_EQ(FontsList[0].shape_read[3], 0);
    // Cut inside the code of C.
    bytes in_code(whole.begin(), whole.end() - 1);
    trace_capture t = begin_trace();
    EXPECT_EQ(read_font_bytes(1, in_code), -2);
    EXPECT_NE(end_trace(t).find("g e t_shape_buf_shx ERROR iret != idefbytes :"), std::string::npos);
    EXPECT_EQ(FontsList[1].load_state, -1);
    EXPECT_EQ(FontsList[1].shape_read[2], 1);
    EXPECT_EQ(FontsList[1].shape_read[3], 0);
    // Measuring never runs missing code.
    EXPECT_EQ(measure_font_shapes(0), 0);
    EXPECT_DOUBLE_EQ(FontsList[0].adv_x[3], 0.0);
}

TEST_F(ShapeFontTest, FontInformationMustEndWithZero)
{
    bytes file = shapes_file({{65, "A", line_code}}, 10);
    // The information's closing byte lies right after "TEST\0" and three bytes.
    size_t info = std::string(reinterpret_cast<const char *>(file.data()), file.size()).find("TEST");
    file[info + 5 + 3] = 7;
    EXPECT_NE(read_font_bytes(0, file), 0);
    EXPECT_EQ(FontsList[0].nshapes, 0);
}

TEST_F(ShapeFontTest, BigFontRangesIndexAndExtendedInformation)
{
    struct {
        const char *name;
        bytes info_tail;
        int extended;
    } cases[] = {
        {"plain", {8, 2, 0, 0}, 0},
        {"extended", {8, 0, 0, 8, 0}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bytes file = big_font_file({{0x8140, "K1", line_code}, {0, "DROPPED", line_code}, {0x8141, "K2", line_code}},
                                   {{0x81, 0x9F}, {0xE0, 0xEF}}, c.info_tail);
        ASSERT_EQ(read_font_bytes(0, file), 0);
        font_list_entry &f = FontsList[0];
        EXPECT_EQ(f.ishxtype, SHX_BIGFONT);
        EXPECT_EQ(f.flgExtBigfont, c.extended);
        EXPECT_EQ(f.nshapes, 3); // the later entry numbered 0 is dropped
        EXPECT_DOUBLE_EQ(f.charheight, 8.0);
        EXPECT_EQ(bigfont_range_table[0].count, 2);
        EXPECT_EQ(bigfont_range_table[0].end_codes[1], 0xEF);
        EXPECT_EQ(find_shape_for_char(0, 0x8141), 2);
        EXPECT_EQ(f.shape_defs[2], line_code);
    }
}

TEST_F(ShapeFontTest, UnifontReadsItsEntriesAndLowCountBits)
{
    bytes file = unifont_file({{65, "A", line_code}, {0x4E00, "ONE", {0x14, 0}}, {66, "B", line_code},
                               {67, "C", {0x24, 0}}},
                              10, 0x00010005); // count bytes 05 00 01 00
    ASSERT_EQ(read_font_bytes(0, file), 0);
    font_list_entry &f = FontsList[0];
    EXPECT_EQ(f.ishxtype, SHX_UNIFONT);
    EXPECT_EQ(f.nshapes, 5);
    EXPECT_DOUBLE_EQ(f.charheight, 10.0);
    EXPECT_EQ(f.shape_defs[find_shape_for_char(0, 0x4E00)], (bytes{0x14, 0}));
    EXPECT_EQ(f.shape_defs[find_shape_for_char(0, 67)], (bytes{0x24, 0}));
    EXPECT_STREQ(&f.shape_names[4 * SHAPE_NAME_SIZE], "C");
}

TEST_F(ShapeFontTest, ZeroCellHeightIsReadAsOne)
{
    bytes file = shapes_file({{65, "A", line_code}}, 10);
    size_t info = std::string(reinterpret_cast<const char *>(file.data()), file.size()).find("TEST");
    file[info + 5] = 0; // above 0
    ASSERT_EQ(read_font_bytes(0, file), 0);
    EXPECT_DOUBLE_EQ(FontsList[0].inv_charheight, 1.0);
}

TEST_F(ShapeFontTest, LoadFontReportsAMissingFile)
{
    clear_font_entry(0);
    std::strcpy(FontsList[0].font_path, "no/such/folder/none.shx");
    EXPECT_EQ(load_font(0), -1);
}

TEST_F(ShapeFontTest, AnyPrefixOfAFontIsReadSafely)
{
    bytes file = big_font_file({{0x8140, "K1", {7, 0x41, 0xA0, 0}}, {0x41, "A", {0x8C, 0}}}, {{0x81, 0x9F}},
                               {8, 2, 0, 0});
    for (size_t n = 0; n <= file.size(); n++) {
        read_font_bytes(0, bytes(file.begin(), file.begin() + static_cast<long>(n)));
        measure_font_shapes(0);
        EXPECT_LE(FontsList[0].nshapes, 3);
    }
}

} // namespace
