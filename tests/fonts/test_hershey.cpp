// Hershey fonts converted into shapes files: a glyph written by the test, and the Debian Roman Simplex font
// when it is installed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fonts/hershey.h"
#include "tests/fonts/font_fixture.h"

namespace {

class HersheyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shape_interp_reset();
        clear_font_entry(0);
        font_list_count = 0;
    }
};

TEST_F(HersheyTest, GlyphStartsAtItsLeftBoundAndAdvancesToItsRight)
{
    // A stem from (0, -12) to (0, 9) between the bounds -5 and 5, then a second stroke after a pen lift.
    std::string jhf = "   73  3MWRFR[\n   74  6MWRFR[ RNFVF\n";
    bytes file = hershey_to_shape_file(jhf, 73);
    ASSERT_EQ(read_font_bytes(0, file), 0);
    measure_font_shapes(0);
    const font_list_entry &f = FontsList[0];
    EXPECT_DOUBLE_EQ(f.charheight, HERSHEY_ABOVE);
    struct {
        int code;
        double adv, min_x, max_x, min_y, max_y;
    } cases[] = {{73, 10.0 / 21, 5.0 / 21, 5.0 / 21, 0.0, 1.0}, {74, 10.0 / 21, 1.0 / 21, 9.0 / 21, 0.0, 1.0}};
    for (const auto &c : cases) {
        int k = find_shape_for_char(0, c.code);
        ASSERT_GE(k, 0) << c.code;
        EXPECT_NEAR(f.adv_x[k], c.adv, 1e-12) << c.code;
        EXPECT_NEAR(f.min_x[k], c.min_x, 1e-12) << c.code;
        EXPECT_NEAR(f.max_x[k], c.max_x, 1e-12) << c.code;
        EXPECT_NEAR(f.min_y[k], c.min_y, 1e-12) << c.code;
        EXPECT_NEAR(f.max_y[k], c.max_y, 1e-12) << c.code;
    }
    EXPECT_LT(f.linefeed, -1.0);
    EXPECT_TRUE(hershey_to_shape_file("no glyphs", 32).empty());
}

TEST_F(HersheyTest, RomanSimplexCapitalsFillTheCell)
{
    std::ifstream in("/usr/share/hershey-fonts/rowmans.jhf", std::ios::binary);
    if (!in)
        GTEST_SKIP() << "hershey-fonts-data is not installed";
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_EQ(read_font_bytes(0, hershey_to_shape_file(text.str(), 32)), 0);
    measure_font_shapes(0);
    for (int code : {'A', 'H', 'T', 'Z'}) {
        int k = find_shape_for_char(0, code);
        ASSERT_GE(k, 0);
        EXPECT_NEAR(FontsList[0].min_y[k], 0.0, 1e-9) << char(code);
        EXPECT_NEAR(FontsList[0].max_y[k], 1.0, 1e-9) << char(code);
        EXPECT_GT(FontsList[0].adv_x[k], FontsList[0].max_x[k]) << char(code);
    }
}

} // namespace
