// Tests of the text handlers: TEXT, ATTRIB, RTEXT and ARCALIGNEDTEXT as points at their insertion points
// (blank and invisible texts, mirrored texts, texts inside blocks), the text boxes collected for the
// text-to-line matching, and the text points compared with GDAL's reading of the same drawing.
#include "engine/handlers_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "engine/handlers_insert.h"
#include "spine_fixture.h"
#include "support/ogr.h"

namespace {

class HandlersTextTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        insert_state_reset();
        output_settings.TransInMemory = 0;
        text_settings.ExplodeTextMethod = 0;  // texts as points
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) {
            class_entity_switches.Text[c] = 1;
            class_entity_switches.Attrib[c] = 1;
        }
    }
    void again() {
        reset_all();
        SetUp();
    }
    // Converts the drawing as text points (shape type 2) into out. The text pass's own copy of the drawing
    // is the font module's work: the walk reads the drawing itself.
    int convert_texts(const dxf_builder &b, const std::string &out = "out.shp") {
        use_drawing(b);
        output_settings.ShapeType = 2;
        derive_output_values();
        std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file(out).c_str());
        engine_install_hooks();
        return run_outputs(nullptr);
    }
    // An INSERT of block B followed by one ATTRIB with the flags.
    static void attrib_after_insert(dxf_builder &b, double x, double y, const char *value, int flags) {
        b.begin_block("B", 0, 0, 0).end_block();
        b.entity("INSERT").g(66, 1).g(2, "B").point(10, 0, 0, 0);
        b.entity("ATTRIB").point(10, x, y, 0).g(40, 1.0).g(1, value).g(2, "TAG").g(70, flags);
        b.entity("SEQEND");
    }
};

// Each text kind gives one point at its insertion point, blank texts and invisible ATTRIBs none unless
// their setting asks for them, and a text mirrored by its extrusion lies where it is drawn.
TEST_F(HandlersTextTest, TextsBecomePoints) {
    enum kind { TEXT, BLANK_TEXT, ATTRIB, INVISIBLE_ATTRIB, MIRRORED_TEXT, RTEXT, ARCALIGNEDTEXT };
    struct {
        const char *name;
        kind what;
        int blank_setting;      // OutputBlankText
        int invisible_setting;  // TransAttribInvis
        size_t records;
        double x, y;
    } cases[] = {
        {"text", TEXT, 0, 0, 1, 3, 4},
        {"blank text", BLANK_TEXT, 0, 0, 0, 0, 0},
        {"blank text asked for", BLANK_TEXT, 1, 0, 1, 3, 4},
        {"attrib", ATTRIB, 0, 0, 1, 3, 4},
        {"invisible attrib", INVISIBLE_ATTRIB, 0, 0, 0, 0, 0},
        {"invisible attrib asked for", INVISIBLE_ATTRIB, 0, 1, 1, 3, 4},
        {"mirrored text", MIRRORED_TEXT, 0, 0, 1, -3, 4},
        {"rtext", RTEXT, 0, 0, 1, 3, 4},
        {"arc-aligned text", ARCALIGNEDTEXT, 0, 0, 1, 3, 4},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        text_settings.OutputBlankText = k.blank_setting;
        text_settings.TransAttribInvis = k.invisible_setting;
        dxf_builder b;
        switch (k.what) {
        case TEXT: b.text(3, 4, 0, 2.5, "Main Street"); break;
        case BLANK_TEXT: b.text(3, 4, 0, 2.5, "   "); break;
        case ATTRIB: attrib_after_insert(b, 3, 4, "oak", 0); break;
        case INVISIBLE_ATTRIB: attrib_after_insert(b, 3, 4, "oak", 1); break;
        case MIRRORED_TEXT: b.text(3, 4, 0, 2.5, "Main Street").point(210, 0, 0, -1); break;
        case RTEXT: b.entity("RTEXT").point(10, 3, 4, 0).g(40, 2.0).g(50, 0.0).g(7, "STANDARD").g(1, "$DATE"); break;
        case ARCALIGNEDTEXT:
            b.entity("ARCALIGNEDTEXT").g(1, "ARC").g(2, "Arial").point(10, 3, 4, 0).g(40, 10.0).g(42, 1.5)
                .g(50, 0.0).g(51, 1.0);
            break;
        }
        // Inserts are not taken in this output: the ATTRIBs after one reach their own handler.
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Insert[c] = 0;
        ASSERT_EQ(convert_texts(b), 0);
        if (k.records == 0) {
            // Nothing was written: the run leaves no output behind.
            std::FILE *f = std::fopen(scratch_file("out.shp").c_str(), "rb");
            EXPECT_EQ(f, nullptr);
            if (f) std::fclose(f);
        } else {
            shapefile_contents c = read_back();
            ASSERT_EQ(c.records.size(), k.records);
            ASSERT_EQ(c.records[0].parts.at(0).vertices.size(), 1u);
            EXPECT_NEAR(c.records[0].parts[0].vertices[0].x, k.x, 1e-9);
            EXPECT_NEAR(c.records[0].parts[0].vertices[0].y, k.y, 1e-9);
        }
        again();
    }
}

// A text inside an inserted block is one point where the insert puts it, written as its own record;
// the ATTRIBs of an insert in text output are not written as texts, and the text after them is.
TEST_F(HandlersTextTest, TextsOfBlocksFollowTheInsert) {
    for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Insert[c] = 1;
    dxf_builder b;
    b.begin_block("SIGN", 1, 0, 0).text(2, 0, 0, 1.0, "north").text(1, 3, 0, 1.0, "south").end_block();
    b.entity("INSERT").g(66, 1).g(2, "SIGN").point(10, 10, 10, 0).g(50, 90.0);
    b.entity("ATTRIB").point(10, 7, 7, 0).g(40, 1.0).g(1, "oak").g(2, "TAG").g(70, 0);
    b.entity("SEQEND");
    b.text(40, 50, 0, 1.0, "after");
    ASSERT_EQ(convert_texts(b), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 3u);
    const double expected[3][2] = {{10, 11}, {7, 10}, {40, 50}};
    for (size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(c.records[r].parts.at(0).vertices.size(), 1u);
        EXPECT_NEAR(c.records[r].parts[0].vertices[0].x, expected[r][0], 1e-9);
        EXPECT_NEAR(c.records[r].parts[0].vertices[0].y, expected[r][1], 1e-9);
    }
}

// The text columns of a text go to its own record: a text outside the region writes no record and leaves
// the record before it alone; an RTEXT whose style is not found is of the STANDARD style.
TEST_F(HandlersTextTest, TextColumnsGoToTheTextsOwnRecord) {
    dxf_builder b;
    b.add_style("ROADS", "romans.shx");
    b.text(3, 4, 0, 2.5, "Main Street").g(7, "ROADS");
    b.text(500, 500, 0, 1.0, "far away");
    b.entity("RTEXT").point(10, 5, 5, 0).g(40, 2.0).g(50, 0.0).g(7, "NOSUCH").g(1, "$DATE");
    use_drawing(b);
    output_settings.ShapeType = 2;
    derive_output_values();
    area_settings.WholeArea = 0;
    area_settings.minx = -100, area_settings.miny = -100, area_settings.maxx = 100, area_settings.maxy = 100;
    engine_install_hooks();
    ASSERT_EQ(drawing_open(DRAWING_OPEN_TRANSLATION), 0);
    collect_text_styles();
    // An output set of the three text columns only.
    std::string base = scratch_file("cols");
    shp_stream *shp = shp_stream_create(base.c_str(), SHPT_POINT, nullptr);
    DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
    ASSERT_TRUE(shp && dbf);
    for (attrib_field_def &f : standard_attrib_table) f.enabled = 0;
    for (attrib_field_def &f : text_attrib_table) f.enabled = 0;
    const struct {
        int row;
        const char *name;
        DBFFieldType type;
        int width, decimals;
    } columns[] = {{TXT_TEXTSTRING, "TEXTSTRING", FTString, 60, 0},
                   {TXT_HEIGHT, "HEIGHT", FTDouble, 12, 3},
                   {TXT_STYLE, "STYLE", FTString, 31, 0}};
    for (const auto &c : columns) {
        text_attrib_table[c.row].enabled = 1;
        text_attrib_table[c.row].dbf_index = DBFAddField(dbf, c.name, c.type, c.width, c.decimals);
    }
    shape_file_handle = shp;
    record_table = dbf;
    walk_model_space(0);
    shape_file_handle = nullptr;
    record_table = nullptr;
    shp_stream_close(shp);
    DBFClose(dbf);
    shapefile_contents c;
    std::string error;
    ASSERT_TRUE(read_shapefile(base, c, error)) << error;
    ASSERT_EQ(c.records.size(), 2u);
    EXPECT_EQ(value(c, 0, "TEXTSTRING"), "Main Street");
    EXPECT_DOUBLE_EQ(std::atof(value(c, 0, "HEIGHT").c_str()), 2.5);
    EXPECT_EQ(value(c, 0, "STYLE"), "ROADS");
    EXPECT_EQ(value(c, 1, "TEXTSTRING"), "$DATE");
    EXPECT_DOUBLE_EQ(std::atof(value(c, 1, "HEIGHT").c_str()), 2.0);
    EXPECT_EQ(value(c, 1, "STYLE"), "STANDARD");
}

// The box of a collected text: width, centre and baseline end by its justification, in the text's
// rotation; no record is written.
TEST_F(HandlersTextTest, CollectedTextBoxes) {
    struct {
        const char *name;
        const char *text;
        int hjust;
        double rotation;
        double ax, ay;      // alignment point
        double width, cx, cy, ex, ey;
    } cases[] = {
        {"centred", "ROAD", 1, 0.0, 5, 0, 10, 5, 1, 10, 0},
        {"left", "ROAD", 0, 0.0, 0, 0, 5.36, 2.68, 1, 5.36, 0},
        {"right", "ROAD", 2, 0.0, 6, 0, 6, 3, 1, 6, 0},
        {"centred, turned a right angle", "ROAD", 1, M_PI / 2, 0, 5, 10, -1, 5, 0, 10},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        text_boxes.count = 0;
        adenhd header;
        std::memset(&header, 0, sizeof header);
        header.enttype = DWGKIT_TEXT;
        dwgkit_entity_body body;
        std::memset(&body, 0, sizeof body);
        body.text.props.height = 2.0;
        body.text.props.rotation = k.rotation;
        body.text.props.hjust = static_cast<signed char>(k.hjust);
        body.text.props.alignment = dwgkit_point{k.ax, k.ay, 0};
        std::strcpy(body.text.props.text, k.text);
        current_entity_header = &header;
        current_entity_body = &body;
        EXPECT_EQ(collect_text_box(), 0);
        ASSERT_EQ(text_boxes.count, 1);
        const text_box_record &r = text_boxes.items[0];
        EXPECT_STREQ(r.text, k.text);
        EXPECT_NEAR(r.width, k.width, 1e-12);
        EXPECT_NEAR(r.centre_x, k.cx, 1e-12);
        EXPECT_NEAR(r.centre_y, k.cy, 1e-12);
        EXPECT_NEAR(r.end_x, k.ex, 1e-12);
        EXPECT_NEAR(r.end_y, k.ey, 1e-12);
        EXPECT_EQ(r.justification, k.hjust);
        EXPECT_STREQ(current_style_name, "STANDARD");
    }
    EXPECT_EQ(records_written, 0);
}

// Text points of plain, rotated, mirrored and inserted texts agree with GDAL's reading of the drawing.
TEST_F(HandlersTextTest, TextPointsAgreeWithOgrinfo) {
    if (!ogr_available()) GTEST_SKIP() << "GDAL is not installed";
    for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Insert[c] = 1;
    dxf_builder b;
    b.begin_block("SIGN", 1, 1, 0).text(2, 3, 0, 1.0, "in block").end_block();
    b.text(3, 4, 0, 2.5, "plain");
    b.text(-7, 2, 0, 2.5, "turned").g(50, 30.0);
    b.text(5, 6, 1, 2.5, "mirrored").point(210, 0, 0, -1);
    b.entity("INSERT").g(2, "SIGN").point(10, 100, 50, 0).g(41, 2.0).g(42, 2.0).g(43, 2.0).g(50, 45.0);
    ASSERT_EQ(convert_texts(b, "ours.shp"), 0);
    std::string path = drawing_input_path;
    shapefile_contents ours = read_back("ours.shp");
    std::map<std::string, std::string> ours_by_point, theirs_by_point;
    auto key = [](double x, double y) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6f %.6f", std::fabs(x) < 5e-7 ? 0.0 : x, std::fabs(y) < 5e-7 ? 0.0 : y);
        return std::string(buf);
    };
    for (const shp_record &r : ours.records) ours_by_point[key(r.parts.at(0).vertices.at(0).x, r.parts[0].vertices[0].y)];

    std::string theirs_path = scratch_file("gdal.shp"), log;
    ASSERT_EQ(run_ogr2ogr({"-f", "ESRI Shapefile", theirs_path, path, "entities", "-explodecollections", "-nlt",
                           "POINT"},
                          log),
              0)
        << log;
    shapefile_contents theirs;
    std::string error;
    ASSERT_TRUE(read_shapefile(theirs_path, theirs, error)) << error;
    for (const shp_record &r : theirs.records) theirs_by_point[key(r.parts.at(0).vertices.at(0).x, r.parts[0].vertices[0].y)];
    EXPECT_EQ(ours_by_point.size(), 4u);
    for (const auto &p : theirs_by_point) EXPECT_TRUE(ours_by_point.count(p.first)) << p.first;
    for (const auto &p : ours_by_point) EXPECT_TRUE(theirs_by_point.count(p.first)) << p.first;
}

}  // namespace

namespace {

// The JUST column of a text point names the horizontal alignment; kinds without one are left-aligned.
TEST_F(HandlersTextTest, JustColumnNamesTheAlignment) {
    attribute_settings.ExtAttribsText = 1 | (1 << 4);  // TEXTSTRING, JUST
    dxf_builder b;
    b.text(0, 0, 0, 1.0, "left");
    b.text(0, 5, 0, 1.0, "centre").g(72, 1).point(11, 2, 5, 0);
    b.text(0, 10, 0, 1.0, "right").g(72, 2).point(11, 4, 10, 0);
    b.entity("RTEXT").point(10, 3, 4, 0).g(40, 2.0).g(50, 0.0).g(7, "STANDARD").g(1, "rtext");
    ASSERT_EQ(convert_texts(b), 0);
    shapefile_contents c = read_back();
    const struct {
        const char *text, *just;
    } expected[] = {{"left", "TEXTCOMPOSER_JUST_LEFT"},
                    {"centre", "TEXTCOMPOSER_JUST_CENTER"},
                    {"right", "TEXTCOMPOSER_JUST_RIGHT"},
                    {"rtext", "TEXTCOMPOSER_JUST_LEFT"}};
    ASSERT_EQ(c.records.size(), 4u);
    for (size_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(expected[r].text);
        EXPECT_EQ(value(c, r, "TEXTSTRING"), expected[r].text);
        EXPECT_EQ(value(c, r, "JUST"), expected[r].just);
    }
}

}  // namespace

namespace {

// The ANGLE column holds every angle a text can have, in degrees: none is left empty for not fitting.
TEST_F(HandlersTextTest, AngleColumnHoldsEveryAngle) {
    attribute_settings.ExtAttribsText = 1 | (1 << 3);  // TEXTSTRING, ANGLE
    geometry_settings.Degrees = 1;
    const double angles[] = {0.0, 45.5, 99.999, 100.0, 181.25, 270.0, 359.5};
    dxf_builder b;
    for (double a : angles) b.text(a, 0, 0, 1.0, "t").g(50, a);
    ASSERT_EQ(convert_texts(b), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), sizeof angles / sizeof angles[0]);
    for (size_t r = 0; r < c.records.size(); ++r) {
        std::string text = value(c, r, "ANGLE");
        ASSERT_FALSE(text.empty()) << angles[r];
        EXPECT_NEAR(std::atof(text.c_str()), angles[r], 5e-4) << angles[r];
    }
    EXPECT_EQ(recorded().messages.find("fit"), std::string::npos) << recorded().messages;
}

}  // namespace

namespace {

// A text whose style the table does not hold is of the STANDARD style, with STANDARD's font: not the first
// style of the table (here a table whose first entry is not STANDARD).
TEST_F(HandlersTextTest, UnknownStyleIsStandard) {
    attribute_settings.ExtAttribsText = 1 | (1 << 2) | (1 << 6);  // TEXTSTRING, STYLE, FONT
    dxf_builder b;
    b.add_style("ROADS", "romans.shx");
    b.text(0, 0, 0, 1.0, "roads").g(7, "ROADS");
    b.text(0, 5, 0, 1.0, "unknown").g(7, "NOSUCH");
    b.text(0, 9, 0, 1.0, "first").g(7, "FIRST");
    std::string dxf = b.ascii();
    const std::string standard_name = "\n  2\nSTANDARD\n";
    size_t standard = dxf.find(standard_name);
    ASSERT_NE(standard, std::string::npos);
    dxf.replace(standard, standard_name.size(), "\n  2\nFIRST\n");
    std::string path = scratch().write("site.dxf", dxf);
    std::snprintf(drawing_input_path, PATH_SIZE, "%s", path.c_str());
    std::snprintf(selected_drawing_path, PATH_SIZE, "%s", path.c_str());
    output_settings.ShapeType = 2;
    derive_output_values();
    std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("out.shp").c_str());
    engine_install_hooks();
    ASSERT_EQ(run_outputs(nullptr), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 3u);
    EXPECT_EQ(value(c, 0, "STYLE"), "ROADS");
    EXPECT_EQ(value(c, 0, "FONT"), "romans.shx");
    EXPECT_EQ(value(c, 1, "STYLE"), "STANDARD");
    EXPECT_EQ(value(c, 2, "STYLE"), "FIRST");
}

}  // namespace

namespace {

// The ATTRIBs of an INSERT that the layer filter refuses go with it, even on a translated layer, whether
// inserts are translated or not; those of the INSERT after it, and a TEXT after the refused insert's SEQEND,
// are written.
TEST_F(HandlersTextTest, AttribsOfARefusedInsertGoWithIt) {
    for (int inserts : {0, 1}) {
        SCOPED_TRACE(inserts);
        again();
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Insert[c] = inserts;
        dxf_builder b;
        b.add_layer("HIDDEN", -1);
        b.begin_block("B", 0, 0, 0).end_block();
        b.entity("INSERT", "HIDDEN").g(66, 1).g(2, "B").point(10, 0, 0, 0);
        b.entity("ATTRIB").point(10, 1, 1, 0).g(40, 1.0).g(1, "refused").g(2, "TAG").g(70, 0);
        b.entity("ATTRIB").point(10, 2, 2, 0).g(40, 1.0).g(1, "refused too").g(2, "TAG2").g(70, 0);
        b.entity("SEQEND", "HIDDEN");
        b.text(3, 3, 0, 1.0, "text after");
        if (!inserts) {
            b.entity("INSERT").g(66, 1).g(2, "B").point(10, 1.5, 1.5, 0);
            b.entity("ATTRIB").point(10, 2.5, 2.5, 0).g(40, 1.0).g(1, "kept").g(2, "TAG").g(70, 0);
            b.entity("SEQEND");
        }
        ASSERT_EQ(convert_texts(b), 0);
        shapefile_contents c = read_back();
        std::vector<std::string> texts;
        for (size_t r = 0; r < c.records.size(); ++r) texts.push_back(value(c, r, "TEXTSTRING"));
        std::vector<std::string> expected{"text after"};
        if (!inserts) expected.push_back("kept");
        EXPECT_EQ(texts, expected);
    }
}

}  // namespace
