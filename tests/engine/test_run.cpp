// Tests of the conversion run driver: whole conversions of small drawings read back through shapelib, the
// report and the removal of empty or failed outputs, per-layer output sets and their names, the stop on two
// columns of one name, the in-memory line mode, the ACIS restart and the polygon pre-passes.
#include "engine/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "spine_fixture.h"

namespace {

using RunTest = SpineTest;

// Three LINEs on layer "0": a line output writes three records, reports them and the time.
TEST_F(RunTest, SingleSetWritesRecordsReportAndLastTranslation) {
    dxf_builder b;
    b.line(0, 0, 0, 10, 0, 0).line(0, 0, 0, 0, 10, 0).line(1, 1, 0, 4, 5, 0);
    ASSERT_EQ(convert(b, 3), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 3u);
    EXPECT_EQ(c.shape_type, SHPT_ARC);
    EXPECT_DOUBLE_EQ(c.records[2].parts[0].vertices[1].x, 4.0);
    EXPECT_DOUBLE_EQ(c.records[2].parts[0].vertices[1].y, 5.0);
    EXPECT_DOUBLE_EQ(std::stod(value(c, 2, "LENGTH")), 5.0);
    EXPECT_EQ(value(c, 0, "ENTITY"), "LINE");
    EXPECT_NE(recorded().messages.find("Total Shapes/Records created for this shapefile = 3"), std::string::npos);
    EXPECT_NE(recorded().messages.find("Conversion time:"), std::string::npos);
    EXPECT_EQ(batch_output_files, 1);
    profile_flush_all();
    std::string ini;
    ASSERT_TRUE(read_text_file(ini_file_path, ini));
    EXPECT_NE(ini.find("[LastTrans]"), std::string::npos);
    EXPECT_FALSE(path_exists(scratch_file("out_tmp.dbf")));   // temporary tables of the line mode are gone
    EXPECT_FALSE(path_exists(scratch_file("out_tmp0.dbf")));
    EXPECT_FALSE(path_exists(scratch_file("out_tmp.lin")));   // nor the kept lines' spill file
}

// Nothing inside the filters: the error box, no files, one warning, result 0, no time line.
TEST_F(RunTest, NoEntitiesLeavesNoFilesAndCountsAWarning) {
    dxf_builder b;
    b.add_layer("OFF", -3);
    b.line(0, 0, 0, 1, 1, 0, "OFF");
    ASSERT_EQ(convert(b, 3), 0);
    ASSERT_EQ(recorded().error_boxes.size(), 1u);
    EXPECT_EQ(recorded().error_boxes[0], "No entities found within filter settings.");
    EXPECT_NE(recorded().messages.find("not created"), std::string::npos);
    EXPECT_EQ(recorded().messages.find("Conversion time"), std::string::npos);
    for (const char *f : {"out.shp", "out.shx", "out.dbf"}) EXPECT_FALSE(path_exists(scratch_file(f))) << f;
    EXPECT_EQ(batch_warnings, 1);
}

// A user column "Layer" beside LAYER: the set stops with -1 before any entity, and leaves no files.
TEST_F(RunTest, TwoColumnsOfOneNameStopTheSetAndLeaveNoFiles) {
    dxf_builder b;
    b.line(0, 0, 0, 1, 1, 0);
    std::snprintf(standard_attrib_table[STD_ENTITY].name, FIELD_KEY_SIZE, "layer");
    EXPECT_EQ(convert(b, 3), -1);
    ASSERT_EQ(recorded().message_boxes.size(), 1u);
    EXPECT_NE(recorded().message_boxes[0].find("2 fields both have the name"), std::string::npos);
    for (const char *f : {"out.shp", "out.shx", "out.dbf", "out_tmp.dbf", "out_tmp0.dbf"})
        EXPECT_FALSE(path_exists(scratch_file(f))) << f;
    EXPECT_EQ(shape_file_handle, nullptr);
    EXPECT_EQ(record_table, nullptr);
}

// An output folder that does not exist: the DBFCreate message, no "no entities" report, -1.
TEST_F(RunTest, OutputThatCannotBeCreatedIsReportedOnce) {
    dxf_builder b;
    b.line(0, 0, 0, 1, 1, 0);
    EXPECT_EQ(convert(b, 3, "missing/out.shp"), -1);
    ASSERT_EQ(recorded().error_boxes.size(), 1u);
    EXPECT_NE(recorded().error_boxes[0].find("DBFCreate"), std::string::npos);
    EXPECT_EQ(record_table, nullptr);
    EXPECT_EQ(second_temp_table, nullptr);
}

// The in-memory line mode and the direct mode give the same records; walk shapes (points of a POINT in a
// line output are not lines) and kept lines are numbered uniquely.
TEST_F(RunTest, MemoryLinesAreWrittenAfterTheWalkWithUniqueIds) {
    dxf_builder b;
    b.line(0, 0, 0, 1, 0, 0).line(0, 0, 0, 0, 2, 0).line(0, 0, 0, 3, 0, 0);
    output_settings.TransInMemory = 1;
    ASSERT_EQ(convert(b, 13), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 3u);
    ASSERT_EQ(c.values.size(), 3u);
    for (size_t r = 0; r < 3; ++r) EXPECT_EQ(value(c, r, "ID"), std::to_string(r + 1));
    EXPECT_DOUBLE_EQ(std::stod(value(c, 1, "LENGTH")), 2.0);
    EXPECT_EQ(c.shape_type, SHPT_ARCZ);
}

// One output per layer: blanks and characters no file name may hold become "_", a name already given out
// gets a number, and nothing is written outside the output folder.
TEST_F(RunTest, PerLayerOutputsHaveSafeDistinctNames) {
    dxf_builder b;
    b.add_layer("Main Roads", 1);
    b.add_layer("Main_Roads", 2);
    b.add_layer("../ev:il", 3);
    b.line(0, 0, 0, 1, 0, 0, "Main Roads").line(0, 0, 0, 2, 0, 0, "Main_Roads").line(0, 0, 0, 3, 0, 0, "../ev:il");
    per_layer_in_force = 1;
    ASSERT_EQ(convert(b, 3, "roads.shp"), 0);
    EXPECT_EQ(read_back("roads_Main_Roads.shp").records.size(), 1u);
    EXPECT_EQ(read_back("roads_Main_Roads_2.shp").records.size(), 1u);
    EXPECT_TRUE(path_exists(scratch_file("roads_.._ev_il.shp")));
    EXPECT_FALSE(path_exists(scratch().path() + "/../ev:il.shp"));
    EXPECT_EQ(per_layer_outputs.count, 4);  // layer "0" too, skipped
    const std::string &m = recorded().messages;
    EXPECT_NE(m.find("Layer Main Roads  -->  "), std::string::npos);
    size_t first = m.find("End translation.");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(m.find("End translation.", first + 1), std::string::npos);
    EXPECT_EQ(dwghandle != nullptr, true);  // open again for the main window's queries
}

// A layer without entities is skipped with its own line, the others are written.
TEST_F(RunTest, PerLayerSkipsEmptyLayer) {
    dxf_builder b;
    b.add_layer("A", 1);
    b.add_layer("EMPTY", 2);
    b.line(0, 0, 0, 1, 0, 0, "A");
    per_layer_in_force = 1;
    ASSERT_EQ(convert(b, 3, "x.shp"), 0);
    EXPECT_NE(recorded().messages.find("Layer EMPTY  -->  skipped (no entities)"), std::string::npos);
    EXPECT_FALSE(path_exists(scratch_file("x_EMPTY.shp")));
    EXPECT_EQ(read_back("x_A.shp").records.size(), 1u);
}

// A REGION among LINEs with ExplodeAcis on: the set starts over once and writes the LINEs.
TEST_F(RunTest, AcisEntityRestartsTheSetOnlyOnce) {
    dxf_builder b;
    b.line(0, 0, 0, 1, 0, 0);
    b.entity("REGION").g(70, 1);
    b.line(0, 0, 0, 2, 0, 0);
    geometry_settings.ExplodeAcis = 1;
    ASSERT_EQ(convert(b, 3), 0);
    EXPECT_EQ(read_back().records.size(), 2u);
}

// The option word of the text pass from the switches.
TEST_F(RunTest, TextPassOptionWord) {
    struct {
        int text, dim, attrib, invis, insert, expected;
    } cases[] = {
        {1, 0, 0, 0, 0, 0x521 + 0x18000},
        {0, 1, 0, 0, 1, 0x101 + 0x40 + 0x18010},
        {1, 1, 1, 1, 1, 0x521 + 0x40 + 0x800 + 0x1000 + 0x18010},
        {0, 0, 1, 0, 0, 0x101 + 0x800 + 0x18000},
    };
    output_class = CLASS_TEXT;
    for (const auto &k : cases) {
        class_entity_switches.Text[CLASS_TEXT] = k.text;
        class_entity_switches.Dim[CLASS_TEXT] = k.dim;
        class_entity_switches.Attrib[CLASS_TEXT] = k.attrib;
        text_settings.TransAttribInvis = k.invis;
        class_entity_switches.Insert[CLASS_TEXT] = k.insert;
        EXPECT_EQ(text_pass_options(), k.expected) << k.text << k.dim << k.attrib << k.invis << k.insert;
    }
}

// Polygon output skips, with dashed boundaries ignored, the circle on a dashed linetype, whether hatch
// boundaries are ignored too or not: the two switches are independent.
TEST_F(RunTest, PolygonOutputSkipsDashedBoundaries) {
    for (int hatch_switch : {0, 1}) {
        SCOPED_TRACE(hatch_switch);
        reset_all();
        SetUp();
        dxf_builder b;
        b.add_ltype("DASHED", {0.5, -0.25});
        b.circle(0, 0, 0, 1);
        b.entity("CIRCLE").g(6, "DASHED").point(10, 5, 5, 0).g(40, 1.0);
        polygon_settings.IgnoreHatchBoundaries = hatch_switch;
        polygon_settings.IgnoreDashedBoundaries = 1;
        class_entity_switches.Arc[CLASS_POLYGON] = 1;
        ASSERT_EQ(convert(b, 5), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 1u);
        EXPECT_NEAR(c.records[0].min_bound[0], -1.0, 1e-9);
    }
}

}  // namespace

namespace {

// Inside a block a dashed entity is left out of polygons where the block is placed, on the linetype it has
// there: its own DASHED one, while a BYBLOCK circle takes the continuous linetype of its insert and stays. A
// DASHED insert is itself a dashed entity and goes whole, as in model space. Two inserts of a block of three
// circles (continuous, DASHED, BYBLOCK): the first insert continuous, the second DASHED.
TEST_F(RunTest, DashedBoundariesOfBlocksAreSkippedOnTheLinetypeOfTheirPlacing) {
    const struct {
        int ignore;
        std::vector<double> centres;  // X of every ring written
    } cases[] = {{1, {100, 120}}, {0, {100, 110, 120, 200, 210, 220}}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.ignore);
        reset_all();
        SetUp();
        dxf_builder b;
        b.add_ltype("DASHED", {0.5, -0.25});
        b.begin_block("PLOT", 0, 0, 0);
        b.circle(0, 0, 0, 1);
        b.entity("CIRCLE").g(6, "DASHED").point(10, 10, 0, 0).g(40, 1.0);
        b.entity("CIRCLE").g(6, "BYBLOCK").point(10, 20, 0, 0).g(40, 1.0);
        b.end_block();
        b.insert("PLOT", 100, 0, 0);
        b.entity("INSERT").g(2, "PLOT").g(6, "DASHED").point(10, 200, 0, 0);
        polygon_settings.IgnoreDashedBoundaries = k.ignore;
        class_entity_switches.Arc[CLASS_POLYGON] = 1;
        class_entity_switches.Insert[CLASS_POLYGON] = 1;
        ASSERT_EQ(convert(b, 5), 0);
        shapefile_contents c = read_back();
        std::vector<double> centres;
        for (const shp_record &r : c.records)
            for (const shp_part &p : r.parts) {
                double min_x = p.vertices[0].x, max_x = p.vertices[0].x;
                for (const shp_vertex &v : p.vertices) min_x = std::min(min_x, v.x), max_x = std::max(max_x, v.x);
                centres.push_back(std::round((min_x + max_x) / 2));
            }
        std::sort(centres.begin(), centres.end());
        EXPECT_EQ(centres, k.centres);
    }
}

// A layer whose output cannot be created ends the per-layer run with its error: the run is not reported as
// a success by the layers after it, and the drawing is closed and opened again for queries.
TEST_F(RunTest, PerLayerFailureIsTheRunsResult) {
    dxf_builder b;
    b.add_layer("A", 1);
    b.add_layer("B", 2);
    b.add_layer("C", 3);
    b.line(0, 0, 0, 1, 0, 0, "A").line(0, 0, 0, 2, 0, 0, "B").line(0, 0, 0, 3, 0, 0, "C");
    platform_make_folder(scratch_file("x_B.dbf").c_str());  // the table's name is taken by a folder
    per_layer_in_force = 1;
    EXPECT_EQ(convert(b, 3, "x.shp"), -1);
    EXPECT_EQ(read_back("x_A.shp").records.size(), 1u);
    EXPECT_FALSE(path_exists(scratch_file("x_C.shp")));
    EXPECT_FALSE(path_exists(scratch_file("x_B.shp")));
    EXPECT_EQ(last_run_error, -1);
    EXPECT_EQ(drawing_open_mode, DRAWING_OPEN_QUERY);
}

}  // namespace

namespace {

// Polygon output with IgnoreHatchBoundaries leaves out the boundary object of an associative hatch (here a
// CIRCLE) and keeps the hatch; without the switch both are written.
TEST_F(RunTest, PolygonOutputSkipsHatchBoundaryObjects) {
    for (int ignore : {1, 0}) {
        SCOPED_TRACE(ignore);
        dxf_builder b;
        b.circle(5, 5, 0, 5);
        unsigned long boundary = b.last_handle();
        b.entity("HATCH").point(10, 0, 0, 0).g(2, "SOLID").g(70, 1).g(71, 1).g(91, 1);
        b.g(92, 2).g(72, 0).g(73, 1).g(93, 4);
        b.point2(10, 0, 0).point2(10, 10, 0).point2(10, 10, 10).point2(10, 0, 10);
        b.g(97, 1).handle_group(330, boundary);
        b.g(75, 0).g(76, 1).g(98, 0);
        polygon_settings.IgnoreHatchBoundaries = ignore;
        class_entity_switches.Arc[CLASS_POLYGON] = 1;
        class_entity_switches.Hatch[CLASS_POLYGON] = 1;
        ASSERT_EQ(convert(b, 5), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), ignore ? 1u : 2u);
        EXPECT_EQ(value(c, c.records.size() - 1, "ENTITY"), "HATCH");
        EXPECT_EQ(hatch_boundary_count(), ignore ? 1 : 0);
        reset_all();
        SetUp();
    }
}

}  // namespace

namespace {

// A hatch inside a block leaves out its boundary object where the block is placed, as it does in model
// space: each insert of the block writes its hatch alone with the switch, hatch and circle without it.
TEST_F(RunTest, HatchBoundaryObjectsOfBlocksAreSkippedWhereTheBlockIsPlaced) {
    const struct {
        int ignore;
        size_t records;  // of two inserts
        size_t hatches;
    } cases[] = {{1, 2, 2}, {0, 4, 2}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.ignore);
        reset_all();
        SetUp();
        dxf_builder b;
        b.begin_block("PLOT", 0, 0, 0);
        b.circle(5, 5, 0, 5);
        unsigned long boundary = b.last_handle();
        b.entity("HATCH").point(10, 0, 0, 0).g(2, "SOLID").g(70, 1).g(71, 1).g(91, 1);
        b.g(92, 2).g(72, 0).g(73, 1).g(93, 4);
        b.point2(10, 0, 0).point2(10, 10, 0).point2(10, 10, 10).point2(10, 0, 10);
        b.g(97, 1).handle_group(330, boundary);
        b.g(75, 0).g(76, 1).g(98, 0);
        b.end_block();
        b.insert("PLOT", 100, 0, 0);
        b.insert("PLOT", 200, 0, 0);
        polygon_settings.IgnoreHatchBoundaries = k.ignore;
        class_entity_switches.Arc[CLASS_POLYGON] = 1;
        class_entity_switches.Hatch[CLASS_POLYGON] = 1;
        class_entity_switches.Insert[CLASS_POLYGON] = 1;
        ASSERT_EQ(convert(b, 5), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), k.records);
        size_t hatches = 0;
        for (size_t r = 0; r < c.records.size(); ++r) {
            // Every record is a placed copy: the block's own place (around the origin) is never written.
            EXPECT_GE(c.records[r].min_bound[0], 99.0);
            hatches += value(c, r, "ENTITY") == "HATCH";
        }
        EXPECT_EQ(hatches, k.hatches);
    }
}

}  // namespace

namespace {

// The same for multipatch output and for a hatch two blocks deep: the boundary object stays out of every
// placed copy while its switch is on, and is written with it while the switch is off.
TEST_F(RunTest, HatchBoundaryObjectsOfNestedBlocksAndMultipatchesAreSkipped) {
    const struct {
        const char *name;
        int shape_type;
        bool nested;   // the hatch's block is placed by another block
        int ignore;
        size_t records; // of two inserts
    } cases[] = {
        {"polygons, nested, skipped", 5, true, 1, 2},   {"polygons, nested, kept", 5, true, 0, 4},
        {"multipatch, skipped", 31, false, 1, 2},       {"multipatch, kept", 31, false, 0, 4},
        {"multipatch, nested, skipped", 31, true, 1, 2},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        reset_all();
        SetUp();
        dxf_builder b;
        b.begin_block("PLOT", 0, 0, 0);
        b.circle(5, 5, 0, 5);
        unsigned long boundary = b.last_handle();
        b.entity("HATCH").point(10, 0, 0, 0).g(2, "SOLID").g(70, 1).g(71, 1).g(91, 1);
        b.g(92, 2).g(72, 0).g(73, 1).g(93, 4);
        b.point2(10, 0, 0).point2(10, 10, 0).point2(10, 10, 10).point2(10, 0, 10);
        b.g(97, 1).handle_group(330, boundary);
        b.g(75, 0).g(76, 1).g(98, 0);
        b.end_block();
        const char *placed = "PLOT";
        if (k.nested) {
            b.begin_block("ESTATE", 0, 0, 0);
            b.insert("PLOT", 0, 0, 0);
            b.end_block();
            placed = "ESTATE";
        }
        b.insert(placed, 100, 0, 0);
        b.insert(placed, 200, 0, 0);
        polygon_settings.IgnoreHatchBoundaries = k.ignore;
        polygon_settings.IgnoreHatchBoundariesMP = k.ignore;
        for (int c : {CLASS_POLYGON, CLASS_MULTIPATCH}) {
            class_entity_switches.Arc[c] = 1;
            class_entity_switches.Hatch[c] = 1;
            class_entity_switches.Insert[c] = 1;
        }
        ASSERT_EQ(convert(b, k.shape_type), 0);
        shapefile_contents c = read_back();
        EXPECT_EQ(c.records.size(), k.records);
        for (size_t r = 0; r < c.records.size(); ++r) EXPECT_GE(c.records[r].min_bound[0], 99.0);
    }
}

// The pre-pass collects the boundary objects of associative hatches only, wherever the hatch lies (model
// space, a block), and only those: the handles a non-associative hatch names, and the other entities, are
// passed over without being read.
TEST_F(RunTest, HatchPrePassCollectsTheBoundariesOfAssociativeHatchesOnly) {
    auto hatch = [](dxf_builder &b, const char *associative, const std::vector<unsigned long> &sources) {
        b.entity("HATCH").point(10, 0, 0, 0).g(2, "SOLID").g(70, 1);
        if (associative) b.g(71, associative);
        b.g(91, 1).g(92, 2).g(72, 0).g(73, 1).g(93, 4);
        b.point2(10, 0, 0).point2(10, 10, 0).point2(10, 10, 10).point2(10, 0, 10);
        b.g(97, static_cast<int>(sources.size()));
        for (unsigned long h : sources) b.handle_group(330, h);
        b.g(75, 0).g(76, 1).g(98, 0);
    };
    dxf_builder b;
    b.begin_block("SYMBOL", 0, 0, 0);
    b.circle(1, 1, 0, 1);
    unsigned long in_block = b.last_handle();
    hatch(b, "1", {in_block});
    b.end_block();
    std::vector<unsigned long> circles;
    for (int i = 0; i < 6; ++i) {
        b.circle(20.0 * i, 0, 0, 2);
        circles.push_back(b.last_handle());
    }
    hatch(b, "1", {circles[0], circles[1]});  // associative: both collected
    hatch(b, "0", {circles[2]});              // not associative: its object stays
    hatch(b, nullptr, {circles[3]});          // no 71 group: not associative
    hatch(b, "  2", {circles[4]});            // any value but 0 is associative
    b.line(0, 0, 0, 1, 1, 0);
    b.insert("SYMBOL", 100, 100, 0);
    polygon_settings.IgnoreHatchBoundaries = 1;
    class_entity_switches.Arc[CLASS_POLYGON] = 1;
    class_entity_switches.Hatch[CLASS_POLYGON] = 1;
    class_entity_switches.Insert[CLASS_POLYGON] = 1;
    ASSERT_EQ(convert(b, 5), 0);
    EXPECT_EQ(hatch_boundary_count(), 4);
    const struct { unsigned long handle; int collected; } expected[] = {
        {in_block, 1}, {circles[0], 1}, {circles[1], 1}, {circles[2], 0},
        {circles[3], 0}, {circles[4], 1}, {circles[5], 0},
    };
    for (const auto &e : expected) {
        dwgkit_handle h{};
        for (int k = 0; k < 8; ++k) h.bytes[7 - k] = static_cast<unsigned char>(e.handle >> (8 * k));
        EXPECT_EQ(is_hatch_boundary(&h), e.collected) << std::hex << e.handle;
    }
}

}  // namespace
