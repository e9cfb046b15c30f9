// Tests of the Surfer Blanking and XYZ text outputs: record headers whose counts agree with the vertex lines
// (also for clipped runs and text labels), the XYZ header line, the three layouts of column values with and
// without header, decimals, CR LF line ends, chaining of touching runs, the quoting of texts, segment
// clipping at the region, and points the projection cannot take.
#include "engine/text_outputs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/attrib_layout.h"
#include "engine/attrib_values.h"
#include "engine/handlers_pending.h"
#include "engine/projection.h"
#include "spine_fixture.h"

namespace {

class TextOutputTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        attrib_layout_reset();
        attrib_values_reset();
        text_outputs_reset();
        projection_reset();
        output_column_count = 0;
        pending_newline = 0;
        text_lines_written = 0;
        output_settings.DecimalPlaces = 2;
        build_number_formats(2);
        area_settings.WholeArea = 1;
        attribute_settings.EntAttribs = 0;
        std::snprintf(current_attribute_values.layer_name, sizeof current_attribute_values.layer_name, "walls");
        path = scratch_file("out.txt");
    }
    void TearDown() override {
        if (text_output_file) std::fclose(text_output_file);
        text_output_file = nullptr;
        projection_reset();
        SpineTest::TearDown();
    }
    // Opens the output as the format with the shape type, lays out the columns (standard mask) and writes
    // the header line.
    void open(int format, int shape_type, int mask = 0) {
        output_settings.SaveFileType = format;
        output_settings.ShapeType = shape_type;
        derive_output_values();
        attribute_settings.EntAttribs = mask;
        text_output_file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(text_output_file, nullptr);
        output_column_count = format == SAVE_BLANKING ? 0 : add_attribute_fields(nullptr, 0, 0);
        reset_text_entity_state();
        write_csv_header();
    }
    // A run of points as the line writers hand it over: one record header, then the vertices.
    void run(const std::vector<point3d> &points) {
        reset_text_entity_state();
        write_bln_header(static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            write_text_vertex(i > 0, points[i].x, points[i].y, points[i].z);
    }
    // Closes the file as the run driver does and reads it back: its lines, each of which must end in CR LF.
    std::vector<std::string> close_and_read() {
        flush_text_record();
        close_text_output();
        std::string text;
        EXPECT_TRUE(read_text_file(path, text));
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "last line without CR LF: " << text.substr(start);
                lines.push_back(text.substr(start));
                break;
            }
            std::string line = text.substr(start, end - start);
            EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line feed in " << line;
            lines.push_back(line);
            start = end + 2;
        }
        return lines;
    }
    std::string path;
};

using lines_t = std::vector<std::string>;

// --- Surfer Blanking --------------------------------------------------------------------------------------

TEST_F(TextOutputTest, BlankingRecordOfAPolyline) {
    output_settings.BlankingFormat = 1;
    open(SAVE_BLANKING, 3);
    run({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(close_and_read(), (lines_t{"3,1", "0.00,0.00", "1.00,0.00", "1.00,1.00"}));
    EXPECT_EQ(text_lines_written, 3);
}

TEST_F(TextOutputTest, BlankingRecordsOfOpenAndClosedRunsWithZ) {
    output_settings.flg3D = 1;
    output_settings.DecimalPlaces = 1;
    build_number_formats(1);
    open(SAVE_BLANKING, 13);
    run({{0, 0, 5}, {2, 0, 5}});
    run({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 1}});
    EXPECT_EQ(close_and_read(), (lines_t{"2,0", "0.0,0.0,5.0", "2.0,0.0,5.0", "4,0", "0.0,0.0,1.0", "1.0,0.0,1.0",
                                         "1.0,1.0,1.0", "0.0,0.0,1.0"}));
}

// A run of which part lies outside the region (the writers drop such runs before they get here when the
// method excludes them): each header counts exactly the vertex lines that follow it.
TEST_F(TextOutputTest, BlankingHeaderCountsAgreeWithClippedRuns) {
    struct {
        int method;
        lines_t expected;
    } cases[] = {
        {1, {"2,0", "1.00,1.00", "2.00,1.00"}},
        {2, {"3,0", "1.00,1.00", "2.00,1.00", "4.00,1.00"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        area_settings.WholeArea = 0;
        area_settings.minx = 0, area_settings.miny = 0, area_settings.maxx = 4, area_settings.maxy = 4;
        clipping_method_in_force = c.method;
        open(SAVE_BLANKING, 3);
        // Inside, inside, outside: the segment to the last point leaves the region at x = 4.
        run({{1, 1, 0}, {2, 1, 0}, {9, 1, 0}});
        EXPECT_EQ(close_and_read(), c.expected);
    }
}

TEST_F(TextOutputTest, BlankingLineThroughTheRegionStartsANewRunAtTheCrossings) {
    area_settings.WholeArea = 0;
    area_settings.minx = 0, area_settings.miny = 0, area_settings.maxx = 4, area_settings.maxy = 4;
    clipping_method_in_force = 2;
    open(SAVE_BLANKING, 3);
    run({{-2, 1, 0}, {6, 1, 0}});
    EXPECT_EQ(close_and_read(), (lines_t{"2,0", "0.00,1.00", "4.00,1.00"}));
}

TEST_F(TextOutputTest, RunStartingInsideIsNotJoinedToThePreviousRunOutside) {
    area_settings.WholeArea = 0;
    area_settings.minx = 0, area_settings.miny = 0, area_settings.maxx = 4, area_settings.maxy = 4;
    clipping_method_in_force = 2;
    open(SAVE_BLANKING, 3);
    run({{3, 3, 0}, {9, 3, 0}});  // ends outside
    run({{1, 1, 0}, {2, 1, 0}});  // no segment leads from (9, 3) to its first point
    EXPECT_EQ(close_and_read(), (lines_t{"2,0", "3.00,3.00", "4.00,3.00", "2,0", "1.00,1.00", "2.00,1.00"}));
}

TEST_F(TextOutputTest, BlankingTextLabelsGetAHeaderEach) {
    open(SAVE_BLANKING, 2);
    ASSERT_EQ(output_kind, KIND_TEXT_LABELS);
    reset_text_entity_state();
    write_text_vertex(0, 1, 2, 0);
    reset_text_entity_state();
    write_text_vertex(0, 3, 4, 0);
    EXPECT_EQ(close_and_read(), (lines_t{"1,0", "1.00,2.00", "1,0", "3.00,4.00"}));
}

TEST_F(TextOutputTest, BlankingPointsAsTheWritersHeadThem) {
    open(SAVE_BLANKING, 1);
    for (int i = 0; i < 2; ++i) {
        write_bln_header(1);
        write_text_vertex(0, i, i, 0);
    }
    EXPECT_EQ(close_and_read(), (lines_t{"1,0", "0.00,0.00", "1,0", "1.00,1.00"}));
}

TEST_F(TextOutputTest, BlankingOutputWritesNoAttributeValues) {
    open(SAVE_BLANKING, 3, (1 << 1) | (1 << 2));
    EXPECT_EQ(output_column_count, 0);
    run({{0, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(close_and_read(), (lines_t{"2,0", "0.00,0.00", "1.00,1.00"}));
}

// --- XYZ ----------------------------------------------------------------------------------------------------

struct xyz_case {
    const char *name;
    int data_format, header, layout, three_d;
    lines_t expected;  // two runs: (0,0)-(1,2) and (5,5)-(6,6), on layer walls with colour 3
};
const xyz_case xyz_cases[] = {
    {"DrawFlagValuesOnEveryLine", 1, 1, 2, 0,
     {"_DRAW,_X,_Y,LAYER,COLOR", "0,0.00,0.00,walls,3", "1,1.00,2.00,walls,3", "0,5.00,5.00,walls,3",
      "1,6.00,6.00,walls,3"}},
    {"DrawFlagValuesLine", 1, 1, 0, 0,
     {"_DRAW,_X,_Y,LAYER,COLOR", "*walls,3", "0,0.00,0.00", "1,1.00,2.00", "*walls,3", "0,5.00,5.00", "1,6.00,6.00"}},
    {"DrawFlagLabelledValues", 1, 1, 1, 0,
     {"_DRAW,_X,_Y,LAYER,COLOR", "*LAYER=walls", "*COLOR=3", "0,0.00,0.00", "1,1.00,2.00", "*LAYER=walls",
      "*COLOR=3", "0,5.00,5.00", "1,6.00,6.00"}},
    {"RawNoHeaderNoValues", 0, 0, 3, 0, {"0.00,0.00", "1.00,2.00", "5.00,5.00", "6.00,6.00"}},
    {"RawWithZ", 0, 1, 2, 1,
     {"_X,_Y,_Z,LAYER,COLOR", "0.00,0.00,7.00,walls,3", "1.00,2.00,7.00,walls,3", "5.00,5.00,7.00,walls,3",
      "6.00,6.00,7.00,walls,3"}},
    {"EntityNumbers", 2, 1, 2, 0,
     {"_ID,_X,_Y,LAYER,COLOR", "1,0.00,0.00,walls,3", "1,1.00,2.00,walls,3", "2,5.00,5.00,walls,3",
      "2,6.00,6.00,walls,3"}},
    {"EntityNumbersNoHeader", 2, 0, 0, 0,
     {"*walls,3", "1,0.00,0.00", "1,1.00,2.00", "*walls,3", "2,5.00,5.00", "2,6.00,6.00"}},
};

TEST_F(TextOutputTest, XyzLayoutsWithAndWithoutHeader) {
    for (const xyz_case &c : xyz_cases) {
        SCOPED_TRACE(c.name);
        attrib_values_reset();
        output_settings.DataFormat = c.data_format;
        output_settings.XYZFileHeader = c.header;
        output_settings.EntHdrFormat = c.layout;
        output_settings.flg3D = c.three_d;
        current_attribute_values.colour = 3;
        open(SAVE_XYZ, 3, (1 << 1) | (1 << 2));
        xyz_new_entity_mark = 1;
        run({{0, 0, 7}, {1, 2, 7}});
        xyz_new_entity_mark = 1;
        run({{5, 5, 7}, {6, 6, 7}});
        EXPECT_EQ(close_and_read(), c.expected);
    }
}

TEST_F(TextOutputTest, XyzIdColumnCountsEntitiesAndIsLeftOutForEntityNumbers) {
    output_settings.DataFormat = 1;
    output_settings.EntHdrFormat = 2;
    open(SAVE_XYZ, 1, 1 | (1 << 1));
    for (int i = 0; i < 3; ++i) {
        xyz_new_entity_mark = 1;
        reset_text_entity_state();
        write_text_vertex(0, i, 0, 0);
    }
    EXPECT_EQ(close_and_read(), (lines_t{"_DRAW,_X,_Y,ID,LAYER", "0,0.00,0.00,1,walls", "0,1.00,0.00,2,walls",
                                         "0,2.00,0.00,3,walls"}));
    output_settings.DataFormat = 2;
    open(SAVE_XYZ, 1, 1 | (1 << 1));
    EXPECT_EQ(close_and_read(), (lines_t{"_ID,_X,_Y,LAYER"}));
}

TEST_F(TextOutputTest, XyzValuesStandUnderTheirHeaderNames) {
    // COLOR, LINETYPE, RGB0-2 and a point's coordinates: the values follow the header's column order.
    output_settings.EntHdrFormat = 2;
    current_attribute_values.colour = 1;
    std::snprintf(current_attribute_values.linetype_name, sizeof current_attribute_values.linetype_name, "DASHED");
    open(SAVE_XYZ, 1, (1 << 2) | (1 << 3) | (1 << 10));
    reset_text_entity_state();
    write_text_vertex(0, 1, 2, 0);
    EXPECT_EQ(close_and_read(), (lines_t{"_X,_Y,COLOR,LINETYPE,RGB0,RGB1,RGB2", "1.00,2.00,1,DASHED,255,0,0"}));
}

TEST_F(TextOutputTest, XyzTextColumnsWithoutValueStayEmptyAndTextsAreQuoted) {
    output_settings.EntHdrFormat = 0;
    attribute_settings.StdAttribsText = 1 << 1;
    attribute_settings.ExtAttribsText = 1 | (1 << 1) | (1 << 4);
    open(SAVE_XYZ, 2);
    ASSERT_EQ(output_column_count, 4);  // LAYER, TEXTSTRING, HEIGHT, JUST
    reset_text_entity_state();
    write_textstring_field(0, "a,\"b");
    write_height_field(0, 2.5);
    write_text_vertex(0, 1, 1, 0);
    reset_text_entity_state();  // a point without text values
    write_text_vertex(0, 2, 2, 0);
    EXPECT_EQ(close_and_read(), (lines_t{"_X,_Y,LAYER,TEXTSTRING,HEIGHT,JUST", "*walls,\"a,\"\"b\",2.50,", "1.00,1.00",
                                         "*walls,,,", "2.00,2.00"}));
}

TEST_F(TextOutputTest, EmptyXyzOutputEndsItsHeaderLine) {
    open(SAVE_XYZ, 3, 1 << 1);
    EXPECT_EQ(close_and_read(), (lines_t{"_X,_Y,LAYER"}));
}

TEST_F(TextOutputTest, ChainedRunContinuesThePreviousLine) {
    output_settings.DataFormat = 1;
    output_settings.XYZFileHeader = 0;
    output_settings.ChainLines = 1;
    geometry_settings.ChainTol = 0.0001;
    open(SAVE_XYZ, 3);
    run({{0, 0, 0}, {1, 0, 0}});
    run({{1.00005, 0, 0}, {2, 0, 0}});  // starts within the tolerance of the last vertex
    run({{2.001, 0, 0}, {3, 0, 0}});    // does not
    EXPECT_EQ(close_and_read(),
              (lines_t{"0,0.00,0.00", "1,1.00,0.00", "1,2.00,0.00", "0,2.00,0.00", "1,3.00,0.00"}));
    EXPECT_EQ(text_lines_written, 5);
}

TEST_F(TextOutputTest, ChainingNeverJoinsAnInsertWrittenAsAPoint) {
    output_settings.DataFormat = 1;
    output_settings.XYZFileHeader = 0;
    output_settings.ChainLines = 1;
    open(SAVE_XYZ, 3);
    run({{0, 0, 0}, {1, 0, 0}});
    reset_text_entity_state();
    chain_run = 0;
    write_bln_header(1);
    write_text_vertex(0, 1, 0, 0);
    EXPECT_EQ(close_and_read(), (lines_t{"0,0.00,0.00", "1,1.00,0.00", "0,1.00,0.00"}));
}

TEST(TextQuoting, QuotingModes) {
    struct { const char *text; int mode; const char *expected; } cases[] = {
        {"a,\"b", 2, "\"a,\"\"b\""}, {"a,\"b", 1, "a,\"b"}, {"plain", 2, "plain"},
        {"plain", 0, "\"plain\""},   {"", 0, "\"\""},       {"x\"", 3, "\"x\"\"\""},
    };
    for (const auto &c : cases) EXPECT_EQ(quote_csv_text(c.text, c.mode), c.expected) << c.text << " " << c.mode;
}

TEST_F(TextOutputTest, LongTextIsCutBeforeQuotingWithoutOverflow) {
    output_settings.EntHdrFormat = 2;
    output_settings.XYZDoubleQuotes = 0;
    attribute_settings.StdAttribsText = 0;
    attribute_settings.ExtAttribsText = 1;
    open(SAVE_XYZ, 2);
    reset_text_entity_state();
    std::string text(300, '"');
    write_textstring_field(0, text.c_str());
    write_text_vertex(0, 0, 0, 0);
    lines_t lines = close_and_read();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "0.00,0.00,\"" + std::string(510, '"') + "\"");
}

TEST_F(TextOutputTest, PointsInsideTheRegionAndPointsThatCannotBeProjected) {
    output_settings.XYZFileHeader = 0;
    area_settings.WholeArea = 0;
    area_settings.minx = 140, area_settings.miny = -45, area_settings.maxx = 150, area_settings.maxy = -40;
    projection_settings.Projection = 2;
    projection_settings.UTMZone = 114;
    ASSERT_EQ(setup_projection(0), 0);
    output_settings.DecimalPlaces = 3;
    build_number_formats(3);
    open(SAVE_XYZ, 1);
    write_text_vertex(0, 147, -42, 0);
    write_text_vertex(0, 147, -95, 0);  // beyond the pole: left out
    lines_t lines = close_and_read();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 11), "500000.000,");
    EXPECT_EQ(projection_failed_points, 1);
}

TEST_F(TextOutputTest, RunWhoseFirstPointCannotBeProjectedStartsAtItsNextPoint) {
    output_settings.DataFormat = 1;
    output_settings.XYZFileHeader = 0;
    projection_settings.Projection = 2;
    projection_settings.UTMZone = 114;
    area_settings.minx = 140, area_settings.miny = -45, area_settings.maxx = 150, area_settings.maxy = -40;
    ASSERT_EQ(setup_projection(0), 0);
    output_settings.DecimalPlaces = 0;
    build_number_formats(0);
    open(SAVE_XYZ, 3);
    run({{147, -95, 0}, {147, -42, 0}, {147, -43, 0}});
    lines_t lines = close_and_read();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 9), "0,500000,");
    EXPECT_EQ(lines[1].substr(0, 9), "1,500000,");
}

}  // namespace

namespace {

// --- Whole conversions ------------------------------------------------------------------------------------

class TextConversionTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        attrib_layout_reset();
        attrib_values_reset();
        text_outputs_reset();
        projection_reset();
        output_settings.DecimalPlaces = 2;
        build_number_formats(2);
    }
    void TearDown() override {
        projection_reset();
        SpineTest::TearDown();
    }
    // The lines of a text output in the scratch folder; each must end in CR LF.
    std::vector<std::string> lines_of(const std::string &name) {
        std::string text;
        EXPECT_TRUE(read_text_file(scratch_file(name), text));
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "last line without CR LF";
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    static dxf_builder two_lines() {
        dxf_builder b;
        b.add_layer("walls", 3);
        b.line(0, 0, 0, 4, 0, 0, "walls");
        b.line(4, 0, 0, 4, 3, 0, "walls");
        return b;
    }
};

TEST_F(TextConversionTest, XyzConversionWithDrawFlagsAndLayerValues) {
    output_settings.SaveFileType = SAVE_XYZ;
    output_settings.DataFormat = 1;
    output_settings.EntHdrFormat = 2;
    attribute_settings.EntAttribs = 1 | (1 << 1);
    ASSERT_EQ(convert(two_lines(), 3, "out.xyz"), 0);
    EXPECT_EQ(lines_of("out.xyz"), (lines_t{"_DRAW,_X,_Y,ID,LAYER", "0,0.00,0.00,1,walls", "1,4.00,0.00,1,walls",
                                           "0,4.00,0.00,2,walls", "1,4.00,3.00,2,walls"}));
}

TEST_F(TextConversionTest, XyzConversionChainsTouchingLines) {
    output_settings.SaveFileType = SAVE_XYZ;
    output_settings.DataFormat = 1;
    output_settings.EntHdrFormat = 3;
    output_settings.ChainLines = 1;
    attribute_settings.EntAttribs = 0;
    ASSERT_EQ(convert(two_lines(), 3, "out.xyz"), 0);
    EXPECT_EQ(lines_of("out.xyz"), (lines_t{"_DRAW,_X,_Y", "0,0.00,0.00", "1,4.00,0.00", "1,4.00,3.00"}));
}

TEST_F(TextConversionTest, BlankingConversionOfLinesPartlyInTheRegion) {
    output_settings.SaveFileType = SAVE_BLANKING;
    output_settings.BlankingFormat = 1;
    area_settings.WholeArea = 0;
    area_settings.minx = -1, area_settings.miny = -1, area_settings.maxx = 2, area_settings.maxy = 2;
    ASSERT_EQ(convert(two_lines(), 3, "out.bln"), 0);
    std::vector<std::string> lines = lines_of("out.bln");
    // Whatever the clipping, every header counts the vertex lines after it.
    size_t i = 0;
    ASSERT_FALSE(lines.empty());
    while (i < lines.size()) {
        int count = 0, format = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%d,%d", &count, &format), 2) << lines[i];
        EXPECT_EQ(format, 1);
        ASSERT_LE(i + 1 + count, lines.size());
        i += 1 + count;
    }
    EXPECT_EQ(lines, (lines_t{"2,1", "0.00,0.00", "2.00,0.00"}));
}

// A text output whose every byte is refused (a full disk) fails the conversion with the system's reason; the
// name, a link here, is left as it was.
TEST_F(TextConversionTest, TextOutputsThatRefuseEveryByteFailTheConversion) {
    for (int format : {SAVE_BLANKING, SAVE_XYZ}) {
        SCOPED_TRACE(format);
        reset_all();
        SetUp();
        output_settings.SaveFileType = format;
        std::string name = format == SAVE_BLANKING ? "full.bln" : "full.xyz";
        ASSERT_EQ(symlink("/dev/full", scratch_file(name).c_str()), 0);
        EXPECT_NE(convert(two_lines(), 3, name), 0);
        EXPECT_NE(recorded().messages.find("No space left on device"), std::string::npos) << recorded().messages;
        EXPECT_EQ(recorded().messages.find("Successful conversion"), std::string::npos) << recorded().messages;
        EXPECT_TRUE(platform_is_link(scratch_file(name).c_str()));
    }
}

TEST_F(TextConversionTest, ProjectedConversionWithoutZoneWritesNothing) {
    output_settings.SaveFileType = SAVE_XYZ;
    projection_settings.Projection = 2;
    projection_settings.UTMZone = -1;
    dxf_builder b;
    b.line(147, -42, 0, 147.1, -42, 0);
    EXPECT_NE(convert(b, 3, "out.xyz"), 0);
    EXPECT_FALSE(path_exists(scratch_file("out.xyz")));
    ASSERT_FALSE(recorded().error_boxes.empty());
    EXPECT_NE(recorded().error_boxes[0].find("No UTM zone is selected"), std::string::npos);
}

}  // namespace

// A text label of an XYZ output carries its own text columns after the standard ones.
TEST_F(TextConversionTest, XyzTextLabelsCarryTheirTextColumns) {
    struct {
        const char *name;
        const char *text;
        int quotes;  // XYZDoubleQuotes
        const char *line;
    } cases[] = {
        {"plain text", "Well 7", 2, "3.00,4.00,notes,Well 7,2.50"},
        {"text with a comma", "a,b", 2, "3.00,4.00,notes,\"a,b\",2.50"},
        {"always quoted", "Well 7", 0, "3.00,4.00,notes,\"Well 7\",2.50"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset_all();
        SetUp();
        output_settings.SaveFileType = SAVE_XYZ;
        output_settings.DataFormat = 0;
        output_settings.EntHdrFormat = 2;
        output_settings.XYZDoubleQuotes = c.quotes;
        output_settings.TransInMemory = 0;
        text_settings.ExplodeTextMethod = 0;
        for (int k = 0; k < OUTPUT_CLASS_COUNT; ++k) class_entity_switches.Text[k] = 1;
        attribute_settings.StdAttribsText = 1 << 1;                   // LAYER
        attribute_settings.ExtAttribsText = 1 | (1 << 1);             // TEXTSTRING, HEIGHT
        dxf_builder b;
        b.add_layer("notes", 1);
        b.text(3, 4, 0, 2.5, c.text, "notes");
        use_drawing(b);
        output_settings.ShapeType = 2;
        derive_output_values();
        std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("labels.xyz").c_str());
        engine_install_hooks();
        ASSERT_EQ(run_outputs(nullptr), 0);
        std::vector<std::string> lines = lines_of("labels.xyz");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.line);
    }
}
