// Tests of the XDATA columns: the fields each layout finds in a drawing's XDATA, their column types, and
// the values lines and heavy polylines write into them, read back from the Shapefile's table; the names an
// _INFO_XDATA block gives the fields.
#include "engine/xdata_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/drawing_settings.h"
#include "core/utils.h"
#include "spine_fixture.h"

namespace {

// One XDATA item of a test drawing: group code and value as the DXF file spells it.
using xdata_items = std::vector<std::pair<int, std::string>>;

class XdataFieldsTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        xdata_fields_reset();
        drawing_settings_reset();
        xdata_fields_install();
        output_settings.TransInMemory = 0;
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Line[c] = class_entity_switches.Polyline[c] = 1;
    }
    void TearDown() override {
        xdata_fields_reset();
        SpineTest::TearDown();
    }
    static void add_items(dxf_builder &b, const std::string &app, const xdata_items &items) {
        b.xdata(app);
        for (const auto &item : items) b.g(item.first, item.second);
    }
    // Builds the fields of "SURVEY" in the layout, selects those named (all when empty) and converts the
    // drawing into a line Shapefile; the run's result.
    int convert_with_fields(const dxf_builder &b, int layout, const std::vector<std::string> &selected = {}) {
        use_drawing(b);
        output_settings.ShapeType = 3;
        derive_output_values();
        xdata_settings.Xdata = 1;
        xdata_settings.xdataformat = layout;
        copy_bounded(xdata_settings.Appid, "SURVEY", XDATA_APPID_SIZE - 1);
        int n = build_xdata_fields("SURVEY", layout);
        for (int i = 0; i < n; ++i) {
            bool on = selected.empty();
            for (const std::string &s : selected) on = on || s == xdata_field_name(i);
            select_xdata_field(i, on ? 1 : 0);
        }
        std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("out.shp").c_str());
        return run_conversion(nullptr);
    }
};

// Each layout turns the XDATA of the configured application into columns: the column's DBF type and the
// value of the first line (which carries the XDATA, behind another application's) and of the second one
// (no XDATA: empty values).
TEST_F(XdataFieldsTest, LayoutsGiveColumnsAndValues) {
    struct column {
        const char *name;
        char type;          // 'C' character, 'N' number
        int decimals;
        const char *value;  // the first line's value as shapelib reads it
    };
    struct {
        const char *name;
        int layout;
        xdata_items items;
        std::vector<column> columns;
    } cases[] = {
        {"name=value texts",
         1,
         {{1000, "AREA=6.997663"}, {1000, "OPERATOR=Halvard Ltd"}, {1040, "3.5"}, {1000, "EMPTY"}},
         {{"AREA", 'C', 0, "6.997663"}, {"OPERATOR", 'C', 0, "Halvard Ltd"}}},
        {"name, value pairs",
         2,
         {{1000, "AREA"}, {1040, "6.997663"}, {1000, "OPERATOR"}, {1000, "Halvard Ltd"}, {1000, "COUNT"},
          {1070, "12"}, {1000, "BAD=1"}, {1000, "SKIPPED"}, {1000, "CODE"}, {1071, "70000"}},
         {{"AREA", 'N', 6, "6.997663"}, {"OPERATOR", 'C', 0, "Halvard Ltd"}, {"COUNT", 'N', 0, "12"},
          {"CODE", 'N', 0, "70000"}}},
        {"first value only", 3, {{1040, "2.25"}, {1000, "second"}}, {{"FIELD 1", 'N', 6, "2.250000"}}},
        {"numbered values",
         4,
         {{1000, "oak"}, {1040, "2.5"}, {1002, "{"}, {1070, "7"}, {1002, "}"}},
         {{"FIELD 1", 'C', 0, "oak"}, {"FIELD 2", 'N', 6, "2.500000"}, {"FIELD 3", 'N', 0, "7"}}},
        {"URL texts",
         5,
         {{1000, "http://example.org/a"}, {1040, "1.0"}, {1000, "Plan A"}},
         {{"URL", 'C', 0, "http://example.org/a"}, {"URL_DESC", 'C', 0, "Plan A"}}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        dxf_builder b;
        b.line(0, 0, 0, 10, 0, 0);
        add_items(b, "OTHER", {{1000, "AREA=1"}, {1000, "first"}, {1040, "9.0"}});
        add_items(b, "SURVEY", k.items);
        b.line(0, 5, 0, 10, 5, 0);
        ASSERT_EQ(convert_with_fields(b, k.layout), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 2u);
        for (const column &col : k.columns) {
            SCOPED_TRACE(col.name);
            int f = c.field_index(col.name);
            ASSERT_GE(f, 0);
            EXPECT_EQ(c.fields[f].type, col.type);
            EXPECT_EQ(c.fields[f].decimals, col.decimals);
            EXPECT_EQ(c.values[0][f], col.value);
            EXPECT_EQ(c.values[1][f], "");
        }
        EXPECT_LT(c.field_index("SKIPPED"), 0);
        EXPECT_LT(c.field_index("BAD"), 0);
        TearDown();
        SetUp();
    }
}

// A field that is not selected gets no column and its values go nowhere; the selected ones keep theirs,
// also when the lines are kept in memory for the text matching and written after the walk.
TEST_F(XdataFieldsTest, UnselectedFieldGetsNoColumn) {
    for (int in_memory = 0; in_memory <= 1; ++in_memory) {
        SCOPED_TRACE(in_memory);
        output_settings.TransInMemory = in_memory;
        dxf_builder b;
        b.line(0, 0, 0, 10, 0, 0);
        add_items(b, "SURVEY", {{1000, "AREA=12"}, {1000, "NOTE=x"}, {1000, "OWNER=City"}});
        ASSERT_EQ(convert_with_fields(b, 1, {"AREA", "OWNER"}), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 1u);
        EXPECT_LT(c.field_index("NOTE"), 0);
        EXPECT_EQ(value(c, 0, "AREA"), "12");
        EXPECT_EQ(value(c, 0, "OWNER"), "City");
        TearDown();
        SetUp();
    }
}

// Records written while another entity is current take the XDATA of the entity they stand for: a heavy
// POLYLINE is written at its SEQEND, and the lines of an expanded block are the INSERT's records (with its
// HANDLE); the LINE after them keeps its own.
TEST_F(XdataFieldsTest, FigureRecordsTakeTheirOwnersXdata) {
    dxf_builder b;
    b.begin_block("B1", 0, 0, 0).line(0, 0, 0, 1, 0, 0);
    add_items(b, "SURVEY", {{1000, "PIPE=in block"}});
    b.end_block();
    b.entity("POLYLINE").g(66, 1).point(10, 0, 0, 0).g(70, 8);
    add_items(b, "SURVEY", {{1000, "PIPE=P-17"}});
    b.entity("VERTEX").point(10, 0, 0, 1).g(70, 32);
    b.entity("VERTEX").point(10, 5, 0, 2).g(70, 32);
    b.entity("VERTEX").point(10, 9, 3, 2).g(70, 32);
    b.entity("SEQEND");
    b.insert("B1", 20, 20, 0);
    add_items(b, "SURVEY", {{1000, "PIPE=insert"}});
    b.line(0, 0, 0, 10, 0, 0);
    add_items(b, "SURVEY", {{1000, "PIPE=L-2"}});
    ASSERT_EQ(convert_with_fields(b, 1), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 3u);
    const char *expected[] = {"P-17", "insert", "L-2"};
    for (size_t r = 0; r < 3; ++r) EXPECT_EQ(value(c, r, "PIPE"), expected[r]) << r;
}

// Discovery: column widths follow the longest value; an application that is not registered gives no
// fields and the last error -82.
TEST_F(XdataFieldsTest, DiscoveryWidthsAndMissingApplication) {
    dxf_builder b;
    b.line(0, 0, 0, 1, 0, 0);
    add_items(b, "SURVEY", {{1000, "NAME=abc"}, {1000, "LONG=twelve chars"}});
    b.line(0, 0, 0, 1, 0, 0);
    add_items(b, "SURVEY", {{1000, "NAME=abcdefghij"}});
    use_drawing(b);
    xdata_settings.xdataformat = 1;
    ASSERT_EQ(build_xdata_fields("survey", 1), 2);
    struct {
        const char *name;
        int count, width;
    } cases[] = {{"NAME", 2, 10}, {"LONG", 1, 12}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        int i = find_or_add_xdata_field(k.name);
        ASSERT_LT(i, 2);
        EXPECT_EQ(xdata_fields[i].count, k.count);
        EXPECT_EQ(xdata_fields[i].width, k.width);
        EXPECT_EQ(xdata_field_columns[i].field.type, FIELD_CHARACTER);
        EXPECT_EQ(xdata_field_columns[i].field.width, k.width + 4);
    }
    last_run_error = 0;
    EXPECT_EQ(build_xdata_fields("NOAPP", 1), 0);
    EXPECT_EQ(last_run_error, XDATA_APP_NOT_REGISTERED);
}

// The _INFO_XDATA block of a drawing that registers "ferrant5" names the fields; announced names without
// an ATTRIB are "Field <n>" counted from 0, while the default names beyond the announced count from 1.
// Its application and layout become the XDATA choice while XDATA is off.
TEST_F(XdataFieldsTest, InfoBlockNamesTheFields) {
    dxf_builder b;
    b.add_appid("ferrant5");
    b.begin_block("_INFO_XDATA", 0, 0, 0).point_entity(0, 0, 0).end_block();
    b.insert("_INFO_XDATA", 0, 0, 0,
             {{"APPNAME", "SURVEY"}, {"FORMAT", "4"}, {"NUM_FIELDS", "3"}, {"N1", "DEPTH"}, {"N2", "OWNER"}});
    b.line(0, 0, 0, 1, 0, 0);
    add_items(b, "SURVEY", {{1040, "1.5"}, {1000, "City"}, {1070, "4"}, {1070, "5"}});
    use_drawing(b);
    xdata_settings.Xdata = 0;
    ASSERT_EQ(collect_registered_apps(0), 0);
    EXPECT_STREQ(xdata_settings.Appid, "SURVEY");
    EXPECT_EQ(xdata_settings.xdataformat, 4);
    EXPECT_EQ(xdata_info_count, 3);
    const char *expected[] = {"DEPTH", "OWNER", "Field 2", "Field 4"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(default_field_name(i), expected[i]) << i;
    ASSERT_EQ(build_xdata_fields("SURVEY", 4), 4);
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(xdata_field_name(i), expected[i]) << i;
    EXPECT_STREQ(xdata_field_columns[0].field.name, "DEPTH");
    EXPECT_EQ(xdata_field_columns[0].field.type, FIELD_DOUBLE);
    EXPECT_EQ(xdata_field_columns[3].field.type, FIELD_INTEGER);
}

}  // namespace
