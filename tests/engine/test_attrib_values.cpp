// Tests of the attribute value writers: the colour table, records of several entity kinds with every
// standard column read back with shapelib (and by ogrinfo), LINEWEIGHT units, the ID numbering, text and
// block-insert columns, values that do not fit their column, and the XYZ value texts.
#include "engine/attrib_values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/attrib_layout.h"
#include "engine/handlers_pending.h"
#include "engine/text_outputs.h"
#include "support/ogr.h"
#include "spine_fixture.h"

namespace {

// --- The colour table -------------------------------------------------------------------------------------

struct colour_case {
    // The colour number handed to aci_colour. It may be negative or above 255, as in the last row
    // of the cases.
    int colour;
    int red, green, blue;
};
// Each row is a number and the colour expected for it. In the last row -1 gives the red of 1, so
// the sign is dropped before the lookup, while -300 is still black because 300 lies beyond the
// last entry, 255.
const colour_case colour_cases[] = {
    {0, 232, 232, 232},  {1, 255, 0, 0},     {5, 0, 0, 255},      {7, 0, 0, 0},       {8, 70, 70, 70},
    {9, 150, 150, 150},  {10, 255, 0, 0},    {11, 255, 163, 163}, {18, 128, 0, 0},    {19, 128, 74, 74},
    {21, 255, 188, 163}, {30, 255, 163, 0},  {50, 255, 255, 0},   {90, 0, 255, 0},    {130, 0, 255, 255},
    {170, 0, 0, 255},    {178, 0, 0, 128},   {179, 74, 74, 128},  {210, 255, 0, 255}, {249, 117, 74, 85},
    {250, 128, 128, 128}, {251, 150, 150, 150}, {252, 192, 192, 192}, {253, 208, 208, 208},
    {254, 232, 232, 232}, {255, 250, 250, 250},
    // Outside the table: a negated colour (layer off) keeps its colour, anything else is black.
    {-1, 255, 0, 0}, {256, 0, 0, 0}, {-300, 0, 0, 0},
};

TEST(AciColourTable, ColoursByNumber) {
    for (const colour_case &c : colour_cases) {
        aci_rgb rgb = aci_colour(c.colour);
        EXPECT_EQ(rgb.red, c.red) << c.colour;
        EXPECT_EQ(rgb.green, c.green) << c.colour;
        EXPECT_EQ(rgb.blue, c.blue) << c.colour;
    }
    // The cases above sample the table; this loop reads every entry directly and checks that each
    // channel fits the range 0 to 255.
    for (int n = 0; n < ACI_COLOUR_COUNT; ++n) {
        const aci_rgb &e = aci_colour_table[n];
        EXPECT_TRUE(e.red >= 0 && e.red <= 255 && e.green >= 0 && e.green <= 255 && e.blue >= 0 && e.blue <= 255) << n;
    }
}

// --- Records of a Shapefile -------------------------------------------------------------------------------

class AttribValuesTest : public SpineTest {
protected:
    // The state reset here is global and outlives a single test. EntAttribs starts at 0, so a test
    // has no standard columns until open() sets its mask. Nothing is created on disk yet: base is
    // just the path from which open() and read_back() form the file names.
    void SetUp() override {
        SpineTest::SetUp();
        attrib_layout_reset();
        attrib_values_reset();
        text_outputs_reset();
        attribute_settings.EntAttribs = 0;
        base = scratch_file("values");
    }
    // Files are closed before the fixture's own teardown. After a read_back() they are closed
    // already, and close_files() then finds null handles and does nothing. Freeing the kept lines
    // also brings their count back to zero for the next test.
    void TearDown() override {
        close_files();
        free_kept_lines();
        SpineTest::TearDown();
    }
    // A point Shapefile set with the columns of the masks, as the run driver opens it.
    void open(int shape_type, int mask, int format = SAVE_SHAPEFILE) {
        // The format and shape type must be set before derive_output_values(), because the
        // output_shape_type used to create the file follows from them. The mask bits used one by
        // one in these tests are 0 ID, 1 LAYER, 2 COLOR, 4 THICKNESS, 7 ELEVATION and 8
        // LINEWEIGHT.
        output_settings.SaveFileType = format;
        output_settings.ShapeType = shape_type;
        derive_output_values();
        attribute_settings.EntAttribs = mask;
        // Only a Shapefile gets real files. For the other formats record_table stays null, and the
        // writers leave their results in xyz_row_values instead.
        if (format == SAVE_SHAPEFILE) {
            shape_file_handle = shp_stream_create((base + ".shp").c_str(), output_shape_type, nullptr);
            record_table = DBFCreate((base + ".dbf").c_str());
            ASSERT_NE(shape_file_handle, nullptr);
            ASSERT_NE(record_table, nullptr);
        }
        output_column_count = add_attribute_fields(record_table, 0, 0);
        ASSERT_GE(output_column_count, 0);
        // Gives the row one empty slot per column and clears the has-value flags, so a flag seen
        // later comes from a write made after this call.
        xyz_row_clear(output_column_count);
    }
    // A point record at (x, y) with the standard values; its record number.
    int point_record(double x, double y) {
        // The shape is written first because its record number is also the row number for the
        // attributes; this keeps the .shp and .dbf in step. The SHPObject belongs to this function
        // and has to be destroyed after the write.
        SHPObject *object = SHPCreateSimpleObject(output_shape_type, 1, &x, &y, nullptr);
        int record = shp_stream_write_object(shape_file_handle, object);
        SHPDestroyObject(object);
        EXPECT_EQ(write_standard_fields(record_table, record), 1);
        return record;
    }
    // The handles are set to null after closing because both read_back() and TearDown() call this,
    // and a second close of the same handle would be an error.
    void close_files() {
        if (record_table) DBFClose(record_table);
        if (shape_file_handle) shp_stream_close(shape_file_handle);
        record_table = nullptr;
        shape_file_handle = nullptr;
    }
    shapefile_contents read_back() {
        // Closing comes first: shapelib holds the current record and the final header in memory
        // until the table is closed. No record can be written after read_back() unless open() is
        // called again.
        close_files();
        shapefile_contents contents;
        std::string error;
        EXPECT_TRUE(read_shapefile(base, contents, error)) << error;
        // GDAL serves as a second, independent reader when it is installed. Its warnings do not
        // change the exit code, so the output is searched for them as well.
        if (ogr_available()) {
            std::string output;
            EXPECT_EQ(run_ogrinfo({"-ro", "-al", "-q", base + ".shp"}, output), 0) << output;
            EXPECT_EQ(output.find("Warning"), std::string::npos) << output;
            EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
        }
        return contents;
    }
    // The value of column name in record r.
    static std::string value(const shapefile_contents &c, int r, const char *name) {
        int f = c.field_index(name);
        EXPECT_GE(f, 0) << name;
        return f >= 0 && r < static_cast<int>(c.values.size()) ? c.values[r][f] : std::string("<none>");
    }
    // Fills the global values that write_standard_fields() reads. Names longer than their buffer
    // are cut by snprintf. xcoord and ycoord are not touched, so a test that checks LONGITUDE and
    // LATITUDE sets them itself. The values stay in force for later records until the next call.
    static void set_values(const char *layer, const char *linetype, const char *entity, const char *handle,
                           int colour, int lineweight, double thickness, double elevation, double length,
                           double width) {
        attribute_values_rec &v = current_attribute_values;
        std::snprintf(v.layer_name, sizeof v.layer_name, "%s", layer);
        std::snprintf(v.linetype_name, sizeof v.linetype_name, "%s", linetype);
        std::snprintf(v.entity_name, sizeof v.entity_name, "%s", entity);
        std::snprintf(v.handle_text, sizeof v.handle_text, "%s", handle);
        v.colour = colour;
        v.lineweight = lineweight;
        v.thickness = thickness;
        v.elevation = elevation;
        v.length = length;
        v.linewidth = width;
    }
    std::string base;
};

// One record's input and its expected texts. x and y serve twice, as the point's geometry and as
// the LONGITUDE and LATITUDE values. The order of expected must match the array numeric in the
// test, which looks columns up by name, so it need not be the order in the table.
struct record_case {
    const char *entity;
    const char *layer, *linetype, *handle;
    int colour, lineweight;
    double thickness, elevation, length, width, x, y;
    // Expected: ID, COLOR, RGB0-2, THICKNESS, ELEVATION, LINEWEIGHT, LINEWIDTH, LENGTH, LONGITUDE, LATITUDE
    const char *expected[12];
};
// In the first row the lineweight -3 comes back as 25, the default weight, while 50, 0 and 211
// pass unchanged. Colour 21 splits into 255, 188, 163 as in the colour table. ELEVATION has no
// decimals here, so 12.0 reads "12". IDs run from 1 although record numbers start at 0.
const record_case record_cases[] = {
    {"POINT", "0", "CONTINUOUS", "1F", 7, -3, 0.0, 12.0, 0.0, 0.0, 10.5, 20.25,
     {"1", "7", "0", "0", "0", "0.000", "12", "25", "0.000", "0.000000", "10.500000", "20.250000"}},
    {"LINE", "WALLS", "DASHED", "A0", 1, 50, 1.5, 0.0, 3.0, 0.0, 1, 2,
     {"2", "1", "255", "0", "0", "1.500", "0", "50", "0.000", "3.000000", "1.000000", "2.000000"}},
    {"LWPOLYLINE", "ROADS", "CONTINUOUS", "FFFF", 21, 0, 0.0, -4.0, 12.5, 0.25, -1, -2,
     {"3", "21", "255", "188", "163", "0.000", "-4", "0", "0.250", "12.500000", "-1.000000", "-2.000000"}},
    {"CIRCLE", "0", "BYLAYER", "2B", 0, 211, 0.0, 0.0, 6.283185, 0.0, 0, 0,
     {"4", "0", "232", "232", "232", "0.000", "0", "211", "0.000", "6.283185", "0.000000", "0.000000"}},
};

TEST_F(AttribValuesTest, RecordsOfEntityKindsWithEveryStandardColumn) {
    // 0x3fff sets fourteen bits, yet sixteen columns are checked below, so a bit can stand for
    // more than one column.
    open(1, 0x3fff);
    for (const record_case &c : record_cases) {
        set_values(c.layer, c.linetype, c.entity, c.handle, c.colour, c.lineweight, c.thickness, c.elevation,
                   c.length, c.width);
        current_attribute_values.xcoord = c.x;
        current_attribute_values.ycoord = c.y;
        point_record(c.x, c.y);
    }
    shapefile_contents out = read_back();
    ASSERT_EQ(out.values.size(), std::size(record_cases));
    const char *numeric[12] = {"ID",        "COLOR",      "RGB0",      "RGB1",   "RGB2",      "THICKNESS",
                               "ELEVATION", "LINEWEIGHT", "LINEWIDTH", "LENGTH", "LONGITUDE", "LATITUDE"};
    for (size_t r = 0; r < std::size(record_cases); ++r) {
        const record_case &c = record_cases[r];
        SCOPED_TRACE(c.entity);
        EXPECT_EQ(value(out, r, "LAYER"), c.layer);
        EXPECT_EQ(value(out, r, "LINETYPE"), c.linetype);
        EXPECT_EQ(value(out, r, "HANDLE"), c.handle);
        EXPECT_EQ(value(out, r, "ENTITY"), c.entity);
        for (int k = 0; k < 12; ++k) EXPECT_EQ(value(out, r, numeric[k]), c.expected[k]) << numeric[k];
    }
}

// The ID is the record number plus the count of kept lines plus 1. Record 3 with ten lines kept
// gives 3 + 10 + 1 = 14; once the lines are freed, record 4 gives 4 + 0 + 1 = 5.
TEST_F(AttribValuesTest, IdCountsTheLinesHeldInMemory) {
    open(1, 1);
    for (int i = 0; i < 3; ++i) point_record(i, i);
    kept_lines.kept = 10;
    point_record(9, 9);  // record number 3
    free_kept_lines();
    point_record(9, 9);  // record number 4
    shapefile_contents out = read_back();
    ASSERT_EQ(out.values.size(), 5u);
    EXPECT_EQ(value(out, 2, "ID"), "3");
    EXPECT_EQ(value(out, 3, "ID"), "14");
    EXPECT_EQ(value(out, 4, "ID"), "5");
}

// Lineweights are held in hundredths of a millimetre, and -3 counts as 25. Format 0 writes them as
// they are, 1 in millimetres (50 gives 0.5) and 2 in inches (100 is 1 mm, so 1 / 25.4). The
// unknown format 5 gives 0.
TEST_F(AttribValuesTest, LineweightUnits) {
    struct { int format, lineweight; double expected; } cases[] = {
        {0, -3, 25}, {0, 211, 211}, {1, -3, 0.25}, {1, 50, 0.5}, {2, -3, 0.25 / 25.4}, {2, 100, 1 / 25.4}, {5, 100, 0.0},
    };
    // Sixteen decimals let the text be compared within 1e-15; with three, 0.25 / 25.4 would be
    // rounded to 0.010.
    output_settings.DecimalPlaces = 16;
    build_number_formats(16);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        attribute_settings.LineweightFormat = c.format;
        open(3, 1 << 8, SAVE_XYZ);
        current_attribute_values.lineweight = c.lineweight;
        // LINEWEIGHT is the sole column of the mask, so its value lands in slot 0 of the row. No
        // table is needed for XYZ output, hence the null handle.
        ASSERT_EQ(write_lineweight_field(nullptr, 0), 1);
        ASSERT_TRUE(xyz_row_has_value[0]);
        EXPECT_NEAR(std::strtod(xyz_row_values[0].c_str(), nullptr), c.expected, 1e-15);
        if (c.format == 0) {
            EXPECT_EQ(xyz_row_values[0].find('.'), std::string::npos); // an integer
        }
    }
}

TEST_F(AttribValuesTest, NumberTooWideForItsColumnIsLeftEmptyNotCut) {
    open(1, (1 << 4) | (1 << 2));  // THICKNESS: width 6, 3 decimals
    set_values("0", "CONTINUOUS", "POINT", "1", 3, 0, 1234567.5, 0, 0, 0);
    point_record(0, 0);
    set_values("0", "CONTINUOUS", "POINT", "2", 3, 0, 12.5, 0, 0, 0);
    point_record(0, 0);
    shapefile_contents out = read_back();
    int f = out.field_index("THICKNESS");
    ASSERT_GE(f, 0);
    // A numeric field left blank is what shapelib reports as null, which tells it apart from a
    // written 0.
    EXPECT_TRUE(out.nulls[0][f]);
    EXPECT_EQ(value(out, 1, "THICKNESS"), "12.500");
    EXPECT_EQ(value(out, 0, "COLOR"), "3");
    EXPECT_EQ(values_not_fitting, 1);
    EXPECT_NE(recorded().messages.find("does not fit column THICKNESS"), std::string::npos);
}

// The number takes its short text, "42" or "2.5", without padded decimals. Each row gets its own
// arc first, so that shapes and table rows stay equal in number.
TEST_F(AttribValuesTest, NumberIntoACharacterColumnIsWrittenAsItsText) {
    open(3, 1 << 1);  // LAYER: a character column
    double x[2] = {0, 1}, y[2] = {0, 1};
    SHPObject *object = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
    int record = shp_stream_write_object(shape_file_handle, object);
    SHPDestroyObject(object);
    EXPECT_EQ(write_int_field(record_table, record, 0, 42), 1);
    object = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
    record = shp_stream_write_object(shape_file_handle, object);
    SHPDestroyObject(object);
    EXPECT_EQ(write_double_field(record_table, record, 0, 2.5), 1);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.values.size(), 2u);
    EXPECT_EQ(value(out, 0, "LAYER"), "42");
    EXPECT_EQ(value(out, 1, "LAYER"), "2.5");
}

// --- Text and block-insert columns ------------------------------------------------------------------------

TEST_F(AttribValuesTest, TextColumnsOfALabel) {
    // The text masks must be set before open(), which creates the columns from them. The seven
    // bits of 0x7f match the seven columns checked below, and the mask 0 given to open() adds no
    // standard ones.
    attribute_settings.StdAttribsText = 0;
    attribute_settings.ExtAttribsText = 0x7f;
    // Angles are passed in radians; with this switch on, pi / 2 is written as 90.000.
    geometry_settings.Degrees = 1;
    open(2, 0);
    // Codes 1 and 2 give centre and right. The codes 4 and -1, which have no justification name of
    // their own, fall back to left.
    struct { const char *text; int just; const char *expected_just; } cases[] = {
        {"north", 0, "TEXTCOMPOSER_JUST_LEFT"}, {"centre", 1, "TEXTCOMPOSER_JUST_CENTER"},
        {"east", 2, "TEXTCOMPOSER_JUST_RIGHT"}, {"middle", 4, "TEXTCOMPOSER_JUST_LEFT"},
        {"odd", -1, "TEXTCOMPOSER_JUST_LEFT"},
    };
    // Forty characters, longer than the STYLE column, of which 31 are expected back.
    std::string style(40, 's');
    for (const auto &c : cases) {
        double x = 0, y = 0;
        SHPObject *object = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        int record = shp_stream_write_object(shape_file_handle, object);
        SHPDestroyObject(object);
        EXPECT_EQ(write_text_fields(c.text, 2.5, style.c_str(), "romans.shx", 1.5707963267948966, c.just, record), 1);
    }
    dwgkit_text_props props{};
    props.height = 1.25;
    props.vjust = 3;
    std::string long_text(300, 'x');
    // Index 253 is the last character a 254-wide column holds. The y there would be missing if the
    // cut came one character too early.
    long_text[253] = 'y';
    // The text to write is the first argument; this different text in props would show up in the
    // result if the writer took it from there.
    std::snprintf(props.text, sizeof props.text, "%s", "unused");
    double x = 0, y = 0;
    SHPObject *object = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
    int record = shp_stream_write_object(shape_file_handle, object);
    SHPDestroyObject(object);
    EXPECT_EQ(write_text_entity_fields(long_text.c_str(), &props, record), 1);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.values.size(), 6u);
    for (size_t r = 0; r < 5; ++r) {
        SCOPED_TRACE(cases[r].text);
        EXPECT_EQ(value(out, r, "TEXTSTRING"), cases[r].text);
        EXPECT_EQ(value(out, r, "HEIGHT"), "2.500");
        EXPECT_EQ(value(out, r, "STYLE"), std::string(31, 's'));
        EXPECT_EQ(value(out, r, "ANGLE"), "90.000");
        EXPECT_EQ(value(out, r, "FONT"), "romans.shx");
        EXPECT_EQ(value(out, r, "JUST"), cases[r].expected_just);
    }
    // A long text keeps its beginning, as much as the column holds.
    EXPECT_EQ(value(out, 5, "TEXTSTRING"), long_text.substr(0, 254));
    EXPECT_EQ(value(out, 5, "HEIGHT"), "1.250");
    EXPECT_EQ(value(out, 5, "VJUST"), "3");
}

// A text cut to its column is cut before a character escape the cut would break, never inside it; an
// escape that ends at the column's edge stays whole.
TEST_F(AttribValuesTest, CutNeverBreaksACharacterEscape) {
    attribute_settings.StdAttribsText = 0;
    attribute_settings.ExtAttribsText = 0x7f;
    open(2, 0);
    // The columns hold 254 and 31 characters. In the first case the escape spans positions 251 to
    // 257, so the cut moves back to 250; in the second 247 + 7 = 254 and it stays. The third
    // covers the \M+ form and a lower-case one. In the last, ZZZZ is not hexadecimal and \X is no
    // escape, so both are cut plainly at the width.
    const struct {
        std::string text, style, expected_text, expected_style;
    } cases[] = {
        {std::string(250, 'x') + "\\U+00E9", std::string(28, 's') + "\\U+03A9x", std::string(250, 'x'),
         std::string(28, 's')},
        {std::string(247, 'x') + "\\U+00E9abc", std::string(24, 's') + "\\U+03A9x", std::string(247, 'x') + "\\U+00E9",
         std::string(24, 's') + "\\U+03A9"},
        {std::string(250, 'x') + "\\M+1A2B3", std::string(30, 's') + "\\u+03a9", std::string(250, 'x'),
         std::string(30, 's')},
        {std::string(250, 'x') + "\\U+ZZZZ", std::string(29, 's') + "\\X+0000", std::string(250, 'x') + "\\U+Z",
         std::string(29, 's') + "\\X"},
    };
    for (const auto &c : cases) {
        double x = 0, y = 0;
        SHPObject *object = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        int record = shp_stream_write_object(shape_file_handle, object);
        SHPDestroyObject(object);
        EXPECT_EQ(write_text_fields(c.text.c_str(), 1.0, c.style.c_str(), "romans.shx", 0.0, 0, record), 1);
    }
    shapefile_contents out = read_back();
    ASSERT_EQ(out.values.size(), sizeof cases / sizeof cases[0]);
    for (size_t r = 0; r < out.values.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(value(out, r, "TEXTSTRING"), cases[r].expected_text);
        EXPECT_EQ(value(out, r, "STYLE"), cases[r].expected_style);
    }
}

// After the first open() TEXTSTRING has column index 0, the same index LAYER has in the second.
// The text writer must therefore return 1 without writing in line output, or "label" would replace
// "walls".
TEST_F(AttribValuesTest, TextValuesNeverReachTheColumnsOfALaterLineOutput) {
    attribute_settings.StdAttribsText = 0;
    attribute_settings.ExtAttribsText = 1;
    open(2, 0);
    ASSERT_EQ(text_attrib_table[TXT_TEXTSTRING].dbf_index, 0);
    // open() overwrites both handles and creates files of the same names, so the first pair has to
    // be closed before it.
    close_files();
    open(3, 1 << 1);  // the line output's column 0 is LAYER
    set_values("walls", "CONTINUOUS", "LINE", "1", 1, 0, 0, 0, 0, 0);
    double x[2] = {0, 1}, y[2] = {0, 1};
    SHPObject *object = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
    int record = shp_stream_write_object(shape_file_handle, object);
    SHPDestroyObject(object);
    EXPECT_EQ(write_standard_fields(record_table, record), 1);
    EXPECT_EQ(write_text_fields("label", 1, "STANDARD", "txt", 0, 0, record), 1);
    shapefile_contents out = read_back();
    EXPECT_EQ(value(out, 0, "LAYER"), "walls");
}

// The second record first gets real insert values and then the defaults, which shows that the
// defaults overwrite what is there: an empty name, rotation 0 and scale 1. The angle pi / 6 reads
// 30.000 or 0.524 depending on the Degrees setting, which this test leaves alone.
TEST_F(AttribValuesTest, PointOutsideAnyInsertGetsEmptyInsertValues) {
    attribute_settings.EntAttribsInsert = 7;
    class_entity_switches.Insert[CLASS_POINT] = 1;
    open(1, 1);
    ASSERT_EQ(insert_columns_present, 1);
    int first = point_record(1, 1);
    EXPECT_EQ(write_insert_fields("DOOR", 0.5235987755982988, 2.0, first), 1);
    int second = point_record(2, 2);
    EXPECT_EQ(write_insert_fields("WINDOW", 1.0, 3.0, second), 1);
    EXPECT_EQ(write_default_insert_fields(second), 1);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.values.size(), 2u);
    EXPECT_EQ(value(out, 0, "NAME"), "DOOR");
    EXPECT_EQ(value(out, 0, "ROTATION"), geometry_settings.Degrees ? "30.000" : "0.524");
    EXPECT_EQ(value(out, 0, "SCALE"), "2.000");
    EXPECT_EQ(value(out, 1, "NAME"), "");
    EXPECT_EQ(value(out, 1, "ROTATION"), "0.000");
    EXPECT_EQ(value(out, 1, "SCALE"), "1.000");
}

// Without insert columns both writers report success and write nothing, so callers need not check
// for the columns themselves. The single field left is ID.
TEST_F(AttribValuesTest, NoInsertColumnsNoInsertValues) {
    open(1, 1);
    ASSERT_EQ(insert_columns_present, 0);
    int record = point_record(1, 1);
    EXPECT_EQ(write_default_insert_fields(record), 1);
    EXPECT_EQ(write_insert_fields("DOOR", 0, 1, record), 1);
    shapefile_contents out = read_back();
    EXPECT_EQ(out.fields.size(), 1u);
}

// --- User-table values ------------------------------------------------------------------------------------

user_table_rec values_table;
// Stands in for the loader of the user table: it copies the whole record into the caller's table.
// The source is a global because the function receives nothing but the destination.
void give_values_table(user_table_rec *table) { *table = values_table; }

TEST_F(AttribValuesTest, UserTableValuesByType) {
    std::memset(&values_table, 0, sizeof values_table);
    const struct { const char *name; int type; } fields[] = {{"OWNER", FIELD_CHARACTER}, {"LOTS", FIELD_INTEGER},
                                                             {"AREA", FIELD_DOUBLE}};
    for (const auto &f : fields) {
        user_column_rec &c = values_table.columns[values_table.count++];
        c.field.enabled = 1;
        std::snprintf(c.field.name, sizeof c.field.name, "%s", f.name);
        c.field.type = f.type;
        c.field.width = 12;
        // Only the double column has decimals, so 345.678 comes back rounded as 345.68.
        c.field.decimals = f.type == FIELD_DOUBLE ? 2 : 0;
    }
    values_table.selected = 3;
    std::snprintf(values_table.columns[0].text_value, USER_TEXT_SIZE, "%s", "Smith, J.");
    values_table.columns[1].int_value = 12;
    values_table.columns[2].double_value = 345.678;
    // The hook and the switch must be in place before open(), since the user columns are laid out
    // there. They come ahead of the standard ones: OWNER is field 0 and LAYER makes the fourth.
    layout_hooks.load_user_table = give_values_table;
    attribute_settings.UseUserDefinedAttribs = 1;
    open(3, 1 << 1);
    double x[2] = {0, 1}, y[2] = {0, 1};
    SHPObject *object = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
    int record = shp_stream_write_object(shape_file_handle, object);
    SHPDestroyObject(object);
    EXPECT_EQ(write_user_table_fields(record_table, record, 0), 1);
    EXPECT_EQ(write_standard_fields(record_table, record), 1);
    // A call with -1 also succeeds and leaves the values written before it unchanged.
    EXPECT_EQ(write_user_table_fields(record_table, record, -1), 1);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.fields.size(), 4u);
    EXPECT_EQ(out.fields[0].name, "OWNER");
    EXPECT_EQ(value(out, 0, "OWNER"), "Smith, J.");
    EXPECT_EQ(value(out, 0, "LOTS"), "12");
    EXPECT_EQ(value(out, 0, "AREA"), "345.68");
}

// --- XYZ value texts --------------------------------------------------------------------------------------

TEST_F(AttribValuesTest, XyzValueTexts) {
    output_settings.DecimalPlaces = 3;
    build_number_formats(3);
    // The slots follow the order of the mask bits: LAYER, COLOR, ELEVATION. Here the elevation
    // takes the three decimals of DecimalPlaces.
    open(3, (1 << 1) | (1 << 2) | (1 << 7), SAVE_XYZ);
    set_values("a,b", "CONTINUOUS", "LINE", "1", 5, 0, 0, 2.5, 0, 0);
    EXPECT_EQ(write_standard_fields(nullptr, 0), 1);
    ASSERT_EQ(xyz_row_values.size(), 3u);
    EXPECT_EQ(xyz_row_values[0], "\"a,b\"");  // a comma in a value would split the line
    EXPECT_EQ(xyz_row_values[1], "5");
    EXPECT_EQ(xyz_row_values[2], "2.500");
    // Blanking output carries no attribute values: the writer still returns 1 but fills no slot.
    // The row is cleared first because the XYZ write above has set its flags.
    output_settings.SaveFileType = SAVE_BLANKING;
    xyz_row_clear(3);
    EXPECT_EQ(write_standard_fields(nullptr, 0), 1);
    EXPECT_FALSE(xyz_row_has_value[0] || xyz_row_has_value[1] || xyz_row_has_value[2]);
}

}  // namespace

namespace {

// The bytes of record 0 of a one-column table, after one write by write.
template <typename Write>
std::string record_after(const std::string &path, DBFFieldType type, int width, int decimals, Write write) {
    // DBFCreate replaces a file left by the previous case, so the same two paths can be used again
    // and again.
    DBFHandle table = DBFCreate(path.c_str());
    EXPECT_NE(table, nullptr);
    if (!table) return "";
    // The result 0 is the index of the new field, and the callers' writes rely on it by addressing
    // column 0.
    EXPECT_EQ(DBFAddField(table, "V", type, width, decimals), 0);
    write(table);
    // The file is complete only after the close, so it is read afterwards. The whole file is
    // returned, header included, so the comparison covers the column definition as well as the
    // value.
    DBFClose(table);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// The value writers put into a column the very bytes shapelib's own writers put there (their direct writes
// skip its second formatting): numbers of every width, rounding, sign and size that fits, and texts short,
// exact and too long, in numeric, character and logical columns. (A number too wide for its column is left
// empty instead, as its own test shows.)
TEST_F(AttribValuesTest, ValueWritersWriteTheBytesShapelibWrites) {
    // open() is not used here, so the format has to be set by hand for the writers to write to the
    // table.
    output_settings.SaveFileType = SAVE_SHAPEFILE;
    // Several numbers fill their column exactly: 12.500 in 6, 1e11 in 12, and 6.02214076e23 in 33
    // (24 digits, the point and 8 decimals). Others lie at or near a rounding tie, such as 0.0005
    // and 2.0005 with three decimals, or bring a fraction to an integer column.
    const struct {
        DBFFieldType type;
        int width, decimals;
        double number;
    } numbers[] = {
        {FTDouble, 18, 6, 0.0},          {FTDouble, 18, 6, -0.0},        {FTDouble, 18, 6, 1234.5678905},
        {FTDouble, 18, 6, -98765.4321},  {FTDouble, 10, 3, 0.0005},      {FTDouble, 10, 3, 2.0005},
        {FTDouble, 10, 3, -2.0015},      {FTDouble, 12, 0, 1e11},        {FTDouble, 6, 3, 12.5},
        {FTDouble, 6, 3, 99.9995},       {FTDouble, 19, 11, 1.0 / 3.0},  {FTInteger, 9, 0, 42.5},
        {FTInteger, 9, 0, -43.5},        {FTDouble, 33, 8, 6.02214076e23}, {FTDouble, 24, 15, 1e-300},
        {FTDouble, 20, 2, 123456789012345.675},
    };
    int number = 0;
    for (const auto &c : numbers) {
        SCOPED_TRACE(++number);
        std::string ours = record_after(scratch_file("ours.dbf"), c.type, c.width, c.decimals, [&](DBFHandle t) {
            EXPECT_EQ(write_double_field(t, 0, 0, c.number), 1);
        });
        std::string theirs = record_after(scratch_file("theirs.dbf"), c.type, c.width, c.decimals,
                                          [&](DBFHandle t) { DBFWriteDoubleAttribute(t, 0, 0, c.number); });
        EXPECT_EQ(ours, theirs);
    }
    // Widths count bytes, not letters: the text of three letters with two accents takes five bytes
    // of its eight. None of these texts holds a character escape, so the writer's cut and a plain
    // cut at the width agree.
    const struct {
        DBFFieldType type;
        int width;
        const char *text;
    } texts[] = {
        {FTString, 10, "ROADS"}, {FTString, 5, "ROADS"}, {FTString, 5, "TOO LONG"}, {FTString, 254, ""},
        {FTString, 8, "\xc3\xa9t\xc3\xa9"}, {FTLogical, 1, "T"}, {FTLogical, 1, "x"},
    };
    for (const auto &c : texts) {
        SCOPED_TRACE(c.text);
        std::string ours = record_after(scratch_file("ours.dbf"), c.type, c.width, 0, [&](DBFHandle t) {
            EXPECT_EQ(write_string_field(t, 0, 0, c.text), 1);
        });
        std::string cut(c.text);
        // The text is cut to the width before shapelib gets it, so "TOO LONG" becomes "TOO L" and
        // shapelib receives a value that fits.
        if (static_cast<int>(cut.size()) > c.width) cut.resize(c.width);
        std::string theirs = record_after(scratch_file("theirs.dbf"), c.type, c.width, 0,
                                          [&](DBFHandle t) { DBFWriteStringAttribute(t, 0, 0, cut.c_str()); });
        EXPECT_EQ(ours, theirs);
    }
}
