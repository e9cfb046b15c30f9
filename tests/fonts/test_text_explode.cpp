// Text explosion: decoding of control sequences and escapes, big-font double bytes, measuring, justification
// and placement of the strokes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/buffers.h"
#include "engine/summary.h"
#include "geometry/view.h"
#include "tests/fonts/font_fixture.h"

namespace {

// A font holding shapes 1 to 400 (each one unit to the right) but not 138; the cell is 1.
std::vector<test_shape> every_code()
{
    std::vector<test_shape> shapes;
    for (int n = 1; n <= 400; n++)
        if (n != 138)
            shapes.push_back({n, "S", {0x10, 0}});
    return shapes;
}

class TextExplodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shape_interp_reset();
        for (int i = 0; i < MAX_FONTS; i++)
            clear_font_entry(i);
        font_list_count = 0;
        std::memset(text_style_table, 0, sizeof text_style_table);
        text_style_count = 1;
        text_drawing_version = 7;
        start_capture();
    }
    void TearDown() override { shape_interp_reset(); }

    // The shape numbers that the string decodes into.
    std::vector<int> codes(const char *text, int has_big = 0, int big = 1, int main = 0)
    {
        std::vector<int> out;
        set_decode_text(text);
        int font, shape;
        while (decode_text_char(&font, &shape, big, main, has_big))
            out.push_back(FontsList[font].shape_index[shape].number);
        return out;
    }
};

TEST_F(TextExplodeTest, ControlSequencesAndEscapesDecode)
{
    struct {
        const char *name;
        int unifont;
        int version;
        const char *text;
        std::vector<int> expected;
    } cases[] = {
        {"degree in a unifont, then digits", 1, 7, "%%d45", {176, 52, 53}},
        {"degree in a shapes file", 0, 7, "%%D", {127}},
        {"three digits", 0, 7, "%%065", {65}},
        {"two digits, then a letter", 0, 7, "%%65x", {65, 120}},
        {"one digit at the end", 0, 7, "%%6", {6}},
        {"percent sign", 0, 7, "%%%", {37}},
        {"plus-minus and diameter", 1, 7, "%%p%%C", {177}}, // the unifont holds no 8709
        {"underline toggles are skipped", 0, 7, "%%uA%%O", {65}},
        {"no sequence", 0, 7, "%%z", {37, 37, 122}},
        {"Unicode escape in an old drawing", 0, 4, "\\U+00B0", {92, 85, 43, 48, 48, 66, 48}},
        {"Unicode escape from AC1012", 0, 5, "\\U+00B0", {176}},
        {"multibyte escape", 0, 5, "\\M+10041", {65}},
        {"caret and space", 0, 7, "^ ", {94}},
        {"caret and a letter", 0, 7, "^a^C", {2}}, // code 0 has no shape
        {"caron letter by its Unicode value", 0, 7, "\x8a", {352}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        bytes file = c.unifont ? unifont_file(every_code(), 1) : shapes_file(every_code(), 1);
        ASSERT_EQ(read_font_bytes(0, file), 0);
        text_drawing_version = c.version;
        EXPECT_EQ(codes(c.text), c.expected);
    }
}

TEST_F(TextExplodeTest, BigFontDoubleBytesAndNoPercentSequences)
{
    ASSERT_EQ(read_font_bytes(0, shapes_file(every_code(), 1)), 0);
    ASSERT_EQ(read_font_bytes(1, big_font_file({{0x82A0, "K", {0x10, 0}}}, {{0x81, 0x9F}}, {1, 2, 0, 0})), 0);
    std::vector<int> got = codes("\x82\xa0" "A%%d45", 1, 1, 0);
    EXPECT_EQ(got, (std::vector<int>{0x82A0, 65, 37, 37, 100, 52, 53}));
    set_decode_text("\x82\xa0");
    int font, shape;
    ASSERT_EQ(decode_text_char(&font, &shape, 1, 0, 1), 1);
    EXPECT_EQ(font, 1);
    // A lead byte at the end of the string takes no byte beyond it.
    EXPECT_EQ(codes("\x82", 1, 1, 0), (std::vector<int>{130}));
}

TEST_F(TextExplodeTest, MeasureEndsAtTheLastInkAndCountsLines)
{
    // Cell 2: 'B' advances 1 with ink to 1; a space advances 0.5 without ink; 10 is a line feed of -1.5.
    ASSERT_EQ(read_font_bytes(0, shapes_file({{10, "LF", {2, 8, 0, static_cast<unsigned char>(-3), 0}},
                                              {32, "SP", {2, 0x10, 0}},
                                              {66, "B", {0x20, 0}}},
                                             2)),
              0);
    measure_font_shapes(0);
    struct {
        const char *text;
        double width, height;
    } cases[] = {{"B", 1.0, 1.0}, {"BB", 2.0, 1.0}, {"B ", 1.5, 1.0}, {"BBB\nB", 3.0, -0.5}, {"", 0.0, 1.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        set_decode_text(c.text);
        double w, h;
        measure_text(0, 0, 0, &w, &h);
        EXPECT_NEAR(w, c.width, 1e-12);
        EXPECT_NEAR(h, c.height, 1e-12);
    }
}

TEST_F(TextExplodeTest, JustificationPicksOffsetAndReferencePoint)
{
    point3d p1{1, 2, 3}, p2{10, 20, 3};
    struct {
        int h, v;
        double ox, oy;
        bool at_p1;
    } cases[] = {{0, 0, 0, 0, true},     {0, 2, 0, -1, false},  {1, 0, -2, 0, false}, {2, 3, -4, -2, false},
                 {3, 0, 0, 0, true},     {4, 0, -2, -1, false}, {5, 1, 0, 0, true},   {6, 0, 0, 0, false}};
    for (const auto &c : cases) {
        text_placement place{};
        justify_text(c.h, c.v, 4.0, 2.0, p1, p2, &place);
        EXPECT_DOUBLE_EQ(place.ox, c.ox) << c.h << "/" << c.v;
        EXPECT_DOUBLE_EQ(place.oy, c.oy) << c.h << "/" << c.v;
        EXPECT_DOUBLE_EQ(place.R.x, c.at_p1 ? 1.0 : 10.0) << c.h << "/" << c.v;
    }
}

TEST_F(TextExplodeTest, ExplodedTextIsPlacedScaledAndMirrored)
{
    ASSERT_EQ(read_font_bytes(0, shapes_file({{65, "A", {0x14, 0x10, 0}}}, 1)), 0);
    std::strcpy(FontsList[0].font_path, "fonts/romans.shx");
    measure_font_shapes(0);
    text_style_table[0].main_font = 0;
    struct {
        const char *name;
        int hjust, flags;
        double first_x; // drawing x of the first stroke point
        double last_x;
    } cases[] = {
        {"left at the insertion point", 0, 0, 100.0, 104.0},
        {"centred on the alignment point", 1, 0, 196.0, 200.0}, // W = 1: starts at -1/2, height 2 x width 4
        {"backwards", 0, 2, 100.0, 96.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stroke_capture().parts.clear();
        dwgkit_text text{};
        text.insertion = dwgkit_point{100, 50, 0};
        text.props.alignment = dwgkit_point{198, 50, 0};
        text.props.height = 2.0;
        text.props.width_factor = 2.0;
        text.props.hjust = static_cast<signed char>(c.hjust);
        text.props.generation_flags = static_cast<short>(c.flags);
        std::strcpy(text.props.text, "A");
        char font[PATH_SIZE];
        EXPECT_EQ(explode_text_entity(nullptr, nullptr, &text, font), 0);
        EXPECT_STREQ(font, "romans.shx");
        ASSERT_EQ(stroke_capture().parts.size(), 1u);
        point3d first = stroke_capture().parts[0].front(), last = stroke_capture().parts[0].back();
        view_transform_point(&first);
        view_transform_point(&last);
        EXPECT_NEAR(first.x, c.first_x, 1e-9);
        EXPECT_NEAR(last.x, c.last_x, 1e-9);
        EXPECT_NEAR(last.y, 52.0, 1e-9);
    }
}

TEST_F(TextExplodeTest, UnusableFontDrawsNothing)
{
    ASSERT_EQ(read_font_bytes(0, shapes_file({{65, "A", {0x14, 0}}}, 1)), 0);
    FontsList[0].status = -1;
    dwgkit_text text{};
    text.props.height = 1.0;
    std::strcpy(text.props.text, "A");
    char font[PATH_SIZE] = "x";
    EXPECT_EQ(explode_text_entity(nullptr, nullptr, &text, font), 0);
    EXPECT_TRUE(stroke_capture().parts.empty());
    EXPECT_STREQ(font, "");
}

TEST_F(TextExplodeTest, StylesAreFoundByHandleThenName)
{
    text_style_count = 3;
    std::strcpy(text_style_table[1].style_name, "Notes");
    text_style_table[2].style_handle.bytes[7] = 0x2A;
    dwgkit_handle h{};
    h.bytes[7] = 0x2A;
    EXPECT_EQ(find_text_style("Notes", &h), 2);
    h.bytes[7] = 0x2B;
    EXPECT_EQ(find_text_style("NOTES", &h), 1);
    EXPECT_EQ(find_text_style("other", &h), 0);
}

} // namespace
