// Tests of the exploded-text handler: a TEXT converted in the text pass becomes its glyph strokes, placed by
// the text's insertion point, height, rotation and elevation and by the run's coordinate offset, as one
// multi-part line with the text columns; blank texts give nothing unless asked for.
#include "engine/handlers_explode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fonts/font_styles.h"
#include "spine_fixture.h"
#include "tests/fonts/font_fixture.h"

namespace {

// The default font of the pass: "A" draws up one cell and right one cell, then lifts the pen and goes back
// down to the baseline, so each letter is one stroke of three points.
bytes default_font()
{
    return shapes_file({{65, "A", {0x14, 0x10, 0x02, 0x1C, 0}}}, 1);
}

class HandlersExplodeTest : public SpineTest {
protected:
    void SetUp() override
    {
        SpineTest::SetUp();
        init_font_tables();
        fonts_install();
        // The program folder (where the default font is looked for) is the scratch folder.
        const char *home = std::getenv("PLANDOR_HOME");
        saved_home_ = home ? home : "";
        had_home_ = home != nullptr;
        setenv("PLANDOR_HOME", (scratch().path() + "/").c_str(), 1);
        bytes font = default_font();
        scratch().write("simplex.shx", std::string(font.begin(), font.end()));
        text_settings.ExplodeTextMethod = 1;
        attribute_settings.StdAttribsText = TEST_COLUMNS;
        text_settings.MapUnfoundFontstoDefault = 1;
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c)
            class_entity_switches.Text[c] = 1;
    }
    void TearDown() override
    {
        if (had_home_)
            setenv("PLANDOR_HOME", saved_home_.c_str(), 1);
        else
            unsetenv("PLANDOR_HOME");
        init_font_tables();
        SpineTest::TearDown();
    }
    std::string saved_home_;
    bool had_home_ = false;
};

struct expected_point {
    double x, y;
};

// Each text gives one record whose first stroke lies where the text's placement puts the glyph.
TEST_F(HandlersExplodeTest, StrokesFollowTheTextAndTheRunTransform)
{
    const struct {
        const char *name;
        double x, y, z, height, rotation_deg;
        int offset;                 // CoordsOffset with (1000, 500)
        expected_point first[3];    // the first stroke
        double elevation;
    } cases[] = {
        {"level text", 10, 20, 0, 2, 0, 0, {{10, 20}, {10, 22}, {12, 22}}, 0},
        {"turned text", 10, 20, 0, 2, 90, 0, {{10, 20}, {8, 20}, {8, 22}}, 0},
        {"raised text", 10, 20, 5, 2, 0, 0, {{10, 20}, {10, 22}, {12, 22}}, 5},
        {"offset coordinates", 10, 20, 0, 2, 0, 1, {{1010, 520}, {1010, 522}, {1012, 522}}, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        geometry_settings.CoordsOffset = k.offset;
        geometry_settings.xCoordOffset = k.offset ? 1000.0 : 0.0;
        geometry_settings.yCoordOffset = k.offset ? 500.0 : 0.0;
        dxf_builder b;
        // A style font found nowhere (not even in the current folder): the pass draws with the default font.
        b.add_style("NOTES", "notes_font_nowhere.shx");
        b.text(k.x, k.y, k.z, k.height, "AA").g(50, k.rotation_deg).g(7, "NOTES");
        ASSERT_EQ(convert(b, 4, std::string(k.name) + ".shp"), 0) << recorded().messages;
        shapefile_contents c = read_back(std::string(k.name) + ".shp");
        ASSERT_EQ(c.records.size(), 1u);
        const shp_record &r = c.records[0];
        ASSERT_GE(c.field_index("ELEVATION"), 0);
        ASSERT_EQ(r.parts.size(), 2u);  // one stroke per letter
        ASSERT_EQ(r.parts[0].vertices.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(r.parts[0].vertices[i].x, k.first[i].x, 1e-9) << i;
            EXPECT_NEAR(r.parts[0].vertices[i].y, k.first[i].y, 1e-9) << i;
        }
        EXPECT_EQ(value(c, 0, "TEXTSTRING"), "AA");
        EXPECT_EQ(value(c, 0, "FONT"), "simplex.shx");
        EXPECT_NEAR(std::atof(value(c, 0, "ELEVATION").c_str()), k.elevation, 1e-9);
        EXPECT_NEAR(std::atof(value(c, 0, "ANGLE").c_str()), k.rotation_deg, 1e-6);
        delete_converted_drawings();
    }
}

// A text of blanks gives no record, asked for or not: it has no strokes to write; a text with blanks beside
// its letters is written with the letters' strokes.
TEST_F(HandlersExplodeTest, BlankTextsGiveNothingUnlessAskedFor)
{
    const struct {
        const char *name;
        const char *text;
        int blank_setting;
        size_t records;
    } cases[] = {
        {"blanks", "   ", 0, 0},
        {"blanks asked for", "   ", 1, 0},
        {"letters", " A ", 0, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        text_settings.OutputBlankText = k.blank_setting;
        dxf_builder b;
        b.add_style("NOTES", "notes_font_nowhere.shx");
        b.text(0, 0, 0, 1, k.text).g(7, "NOTES").line(0, 0, 0, 5, 5, 0);
        std::string out = std::string(k.name) + ".shp";
        ASSERT_EQ(convert(b, 4, out), 0);
        shapefile_contents c;
        std::string error;
        bool written = read_shapefile(scratch_file(out), c, error);
        EXPECT_EQ(written ? c.records.size() : 0u, k.records) << error;
        delete_converted_drawings();
    }
}

} // namespace
