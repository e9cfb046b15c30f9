// Tests of block inserts: inserts as points, blocks expanded through scale, rotation, extrusion and base
// point, nesting applied innermost first, properties inherited from the insert (layer "0", BYBLOCK), the walk
// going on after an insert's ATTRIBs, broken blocks (missing, self-inserting, nested too deep), and the
// expanded geometry compared with GDAL's reading of the same drawing.
#include "engine/handlers_insert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/block_cache.h"
#include "engine/handlers_pending.h"
#include "spine_fixture.h"
#include "support/ogr.h"

#include <fstream>
#include <iterator>
#include <map>

namespace {

class HandlersInsertTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        insert_state_reset();
        block_cache_enabled = 1;
        output_settings.TransInMemory = 0;
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) {
            class_entity_switches.Line[c] = 1;
            class_entity_switches.Insert[c] = 1;
            class_entity_switches.Point[c] = 1;
            class_entity_switches.Attrib[c] = 1;
            class_entity_switches.Text[c] = 1;
        }
    }
    void again() {
        reset_all();
        SetUp();
    }
    // Every vertex of every record as "x,y" rounded to 1e-6, sorted.
    static std::vector<std::string> vertex_set(const shapefile_contents &c) {
        std::vector<std::string> out;
        for (const shp_record &r : c.records)
            for (const shp_part &p : r.parts)
                for (const shp_vertex &v : p.vertices) out.push_back(xy_text(v.x, v.y));
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string xy_text(double x, double y) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "%.6f,%.6f", std::fabs(x) < 5e-7 ? 0.0 : x, std::fabs(y) < 5e-7 ? 0.0 : y);
        return buf;
    }
};

// One block placed by one INSERT of the given scale, rotation and extrusion: the block's line lands where
// the insert puts it, its base point taken off first.
TEST_F(HandlersInsertTest, InsertTransformPlacesTheBlock) {
    struct {
        const char *name;
        double base_x, base_y;    // block base point
        double sx, sy, rotation;  // insert scale and rotation (degrees)
        double nz;                // insert extrusion z
        double x0, y0, x1, y1;    // expected line
    } cases[] = {
        {"plain", 0, 0, 1, 1, 0, 1, 10, 20, 11, 21},
        {"base point", 5, -2, 1, 1, 0, 1, 5, 22, 6, 23},
        {"scaled", 0, 0, 2, 3, 0, 1, 10, 20, 12, 23},
        {"rotated", 0, 0, 1, 1, 90, 1, 10, 20, 9, 21},
        {"scaled and rotated", 0, 0, 2, 1, 180, 1, 10, 20, 8, 19},
        {"mirrored by its extrusion", 0, 0, 1, 1, 0, -1, -10, 20, -11, 21},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        dxf_builder b;
        b.begin_block("B", k.base_x, k.base_y, 0).line(0, 0, 0, 1, 1, 0).end_block();
        b.entity("INSERT").g(2, "B").point(10, 10, 20, 0).g(41, k.sx).g(42, k.sy).g(43, 1.0).g(50, k.rotation)
            .point(210, 0, 0, k.nz);
        ASSERT_EQ(convert(b, 3), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 1u);
        const std::vector<shp_vertex> &v = c.records[0].parts.at(0).vertices;
        ASSERT_EQ(v.size(), 2u);
        EXPECT_NEAR(v[0].x, k.x0, 1e-9);
        EXPECT_NEAR(v[0].y, k.y0, 1e-9);
        EXPECT_NEAR(v[1].x, k.x1, 1e-9);
        EXPECT_NEAR(v[1].y, k.y1, 1e-9);
        EXPECT_EQ(value(c, 0, "ENTITY"), "INSERT");
        again();
    }
}

// A block nested three deep: every point passes the three insert transforms, innermost first.
TEST_F(HandlersInsertTest, NestedInsertsApplyInnermostFirst) {
    dxf_builder b;
    b.begin_block("C", 0, 0, 0).line(0, 0, 0, 1, 0, 0).end_block();
    b.begin_block("B", 0, 0, 0);
    b.entity("INSERT").g(2, "C").point(10, 0, 1, 0).g(41, 2.0).g(42, 2.0).g(43, 2.0);
    b.end_block();
    b.begin_block("A", 0, 0, 0);
    b.entity("INSERT").g(2, "B").point(10, 1, 0, 0).g(50, 90.0);
    b.end_block();
    b.insert("A", 100, 0, 0);
    ASSERT_EQ(convert(b, 3), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 1u);
    const std::vector<shp_vertex> &v = c.records[0].parts.at(0).vertices;
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0].x, 100, 1e-9);
    EXPECT_NEAR(v[0].y, 0, 1e-9);
    EXPECT_NEAR(v[1].x, 100, 1e-9);
    EXPECT_NEAR(v[1].y, 2, 1e-9);
}

// Entities on layer "0" and with colour BYBLOCK take the insert's layer and colour; an insert whose own
// colour is BYBLOCK in model space passes 7; entities with their own layer and colour keep them.
TEST_F(HandlersInsertTest, BlockEntitiesInheritFromTheInsert) {
    struct {
        const char *name;
        const char *entity_layer;
        int entity_colour;
        int insert_colour;
        const char *layer;
        int colour;
    } cases[] = {
        {"layer 0 and BYBLOCK", "0", 0, 3, "WALLS", 3},
        {"BYBLOCK of a BYBLOCK insert", "0", 0, 0, "WALLS", 7},
        {"BYLAYER on layer 0", "0", 256, 3, "WALLS", 1},
        {"own layer and colour", "ROAD", 5, 3, "ROAD", 5},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        dxf_builder b;
        b.add_layer("WALLS", 1);
        b.add_layer("ROAD", 2);
        b.begin_block("B", 0, 0, 0);
        b.entity("LINE", k.entity_layer).g(62, k.entity_colour).point(10, 0, 0, 0).point(11, 1, 0, 0);
        b.end_block();
        b.entity("INSERT", "WALLS").g(62, k.insert_colour).g(2, "B").point(10, 0, 0, 0);
        ASSERT_EQ(convert(b, 3), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 1u);
        EXPECT_EQ(value(c, 0, "LAYER"), k.layer);
        EXPECT_EQ(value(c, 0, "COLOR"), std::to_string(k.colour));
        again();
    }
}

// After an INSERT with ATTRIBs and a SEQEND the walk goes on with the entity after the SEQEND, in line
// output (expanded) and in point output (one point at the insertion point, never the block's geometry);
// the ATTRIBs are not written on their own.
TEST_F(HandlersInsertTest, WalkGoesOnAfterTheAttribs) {
    struct {
        const char *name;
        int shape_type;
        std::vector<std::string> vertices;
    } cases[] = {
        {"line output", 3, {"10.000000,20.000000", "11.000000,20.000000", "50.000000,50.000000",
                            "60.000000,60.000000"}},
        {"point output", 1, {"10.000000,20.000000", "50.000000,50.000000"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        dxf_builder b;
        b.begin_block("TREE", 0, 0, 0).line(0, 0, 0, 1, 0, 0).end_block();
        b.insert("TREE", 10, 20, 0, {{"KIND", "oak"}, {"AGE", "40"}});
        unsigned long insert_handle = b.last_handle();
        if (k.shape_type == 1)
            b.point_entity(50, 50, 0);
        else
            b.line(50, 50, 0, 60, 60, 0);
        ASSERT_EQ(convert(b, k.shape_type), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 2u);
        EXPECT_EQ(vertex_set(c), k.vertices);
        char hex[32];
        std::snprintf(hex, sizeof hex, "%lX", insert_handle);
        EXPECT_EQ(value(c, 0, "HANDLE"), hex);
        EXPECT_EQ(value(c, 0, "ENTITY"), "INSERT");
        again();
    }
}

// A circle of a block is a ring where the insert puts it, in polygon output (written at once) as in line
// output (collected and written at the end of the insert).
TEST_F(HandlersInsertTest, CirclesOfBlocksInPolygonAndLineOutput) {
    for (int shape_type : {5, 3}) {
        SCOPED_TRACE(shape_type);
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Arc[c] = 1;
        dxf_builder b;
        b.begin_block("WELL", 0, 0, 0).circle(1, 0, 0, 1.0).end_block();
        b.entity("INSERT").g(2, "WELL").point(10, 10, 10, 0).g(41, 2.0).g(42, 2.0).g(43, 2.0);
        b.insert("WELL", -20, 0, 0);
        ASSERT_EQ(convert(b, shape_type), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 2u);
        const double centres[2][3] = {{12, 10, 2}, {-19, 0, 1}};
        for (size_t r = 0; r < 2; ++r) {
            SCOPED_TRACE(r);
            for (const shp_vertex &v : c.records[r].parts.at(0).vertices)
                EXPECT_NEAR(std::hypot(v.x - centres[r][0], v.y - centres[r][1]), centres[r][2], 1e-9);
            const std::vector<shp_vertex> &ring = c.records[r].parts[0].vertices;
            EXPECT_DOUBLE_EQ(ring.front().x, ring.back().x);
            EXPECT_DOUBLE_EQ(ring.front().y, ring.back().y);
        }
        again();
    }
}

// Points collected inside a block for a point shape type (text output takes the points of blocks) are
// written from the block's own store, where the insert put them.
TEST_F(HandlersInsertTest, PointsOfBlocksInTextOutput) {
    text_settings.ExplodeTextMethod = 0;
    dxf_builder b;
    b.begin_block("MARKS", 0, 0, 0).point_entity(1, 0, 0).point_entity(2, 0, 0).end_block();
    b.entity("INSERT").g(2, "MARKS").point(10, 10, 10, 0).g(50, 90.0);
    use_drawing(b);
    output_settings.ShapeType = 2;
    derive_output_values();
    std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("out.shp").c_str());
    // The text pass's copy of the drawing is the font module's work: the walk reads the drawing itself.
    engine_install_hooks();
    ASSERT_EQ(run_outputs(nullptr), 0);
    EXPECT_EQ(vertex_set(read_back()), (std::vector<std::string>{"10.000000,11.000000", "10.000000,12.000000"}));
}

// Point output taking ATTRIB values: by the criterion an insert without ATTRIBs gives no point (0 and 1) or
// its plain point (other values); the walk goes on after each insert's ATTRIBs either way.
TEST_F(HandlersInsertTest, PointOutputTakingAttribValues) {
    struct {
        int criterion;
        std::vector<std::string> points;
    } cases[] = {
        {0, {"10.000000,20.000000", "50.000000,50.000000"}},
        {1, {"10.000000,20.000000", "50.000000,50.000000"}},
        {2, {"10.000000,20.000000", "30.000000,40.000000", "50.000000,50.000000"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.criterion);
        attribute_settings.AttribsFromAttribs[CLASS_POINT] = 1;
        attribute_settings.PointAttribsCriteria = k.criterion;
        dxf_builder b;
        b.begin_block("TREE", 0, 0, 0).line(0, 0, 0, 1, 0, 0).end_block();
        b.insert("TREE", 10, 20, 0, {{"KIND", "oak"}, {"AGE", "40"}});
        b.insert("TREE", 30, 40, 0);
        b.point_entity(50, 50, 0);
        ASSERT_EQ(convert(b, 1), 0);
        EXPECT_EQ(vertex_set(read_back()), k.points);
        again();
    }
}

// Broken blocks never stop the walk: an INSERT of a block the drawing lacks gives nothing, a block that
// inserts itself is drawn once, and a chain of blocks nested deeper than the limit is cut at the limit.
TEST_F(HandlersInsertTest, BrokenBlocksAreLeftOut) {
    struct {
        const char *name;
        int depth;          // blocks in the chain (0: the missing block, -1: the block inserting itself)
        size_t lines;       // block lines written
    } cases[] = {
        {"missing block", 0, 0},
        {"block inserting itself", -1, 1},
        {"chain of 70 blocks", 70, 64},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        dxf_builder b;
        if (k.depth == -1) {
            b.begin_block("L0", 0, 0, 0).line(0, 0, 0, 1, 0, 0);
            b.entity("INSERT").g(2, "L0").point(10, 0, 1, 0);
            b.end_block();
        }
        for (int i = k.depth - 1; i >= 0; --i) {
            // Block Li holds one line and an insert of block Li+1 one unit higher.
            b.begin_block("L" + std::to_string(i), 0, 0, 0).line(0, 0, 0, 1, 0, 0);
            if (i + 1 < k.depth) b.entity("INSERT").g(2, "L" + std::to_string(i + 1)).point(10, 0, 1, 0);
            b.end_block();
        }
        b.insert(k.depth == 0 ? "NOSUCHBLOCK" : "L0", 0, 0, 0);
        b.line(50, 50, 0, 60, 60, 0);
        ASSERT_EQ(convert(b, 3), 0);
        shapefile_contents c = read_back();
        size_t block_parts = 0;
        bool model_line = false;
        for (const shp_record &r : c.records) {
            if (r.parts.size() == 1 && r.parts[0].vertices.at(0).x == 50) {
                model_line = true;
                continue;
            }
            block_parts += r.parts.size();
        }
        EXPECT_TRUE(model_line);
        EXPECT_EQ(block_parts, k.lines);
        EXPECT_EQ(nesting_depth, 0);
        again();
    }
}

// The expanded geometry of nested, scaled, rotated and extruded inserts and of an MINSERT array agrees with
// GDAL's, which explodes blocks too.
TEST_F(HandlersInsertTest, ExpandedGeometryAgreesWithOgr2ogr) {
    if (!ogr_available()) GTEST_SKIP() << "GDAL is not installed";
    dxf_builder b;
    b.begin_block("LEAF", 2, 1, 0).line(2, 1, 0, 3, 1, 0).line(2, 1, 0, 2, 4, 0).end_block();
    b.begin_block("BRANCH", 0, 0, 0);
    b.entity("INSERT").g(2, "LEAF").point(10, 5, 0, 0).g(41, 2.0).g(42, 0.5).g(43, 1.0).g(50, 30.0);
    b.line(0, 0, 0, 5, 0, 0);
    b.end_block();
    b.entity("INSERT").g(2, "BRANCH").point(10, 100, 200, 0).g(50, 45.0);
    b.entity("INSERT").g(2, "BRANCH").point(10, -50, 10, 0).g(41, 3.0).g(42, 3.0).g(43, 3.0).g(50, -120.0);
    b.entity("INSERT").g(2, "LEAF").point(10, 7, 8, 0).g(50, 10.0).point(210, 0, 0, -1);
    // An MINSERT: three columns and two rows, turned with the insert.
    b.entity("INSERT").g(2, "BRANCH").point(10, 300, 0, 0).g(50, 30.0).g(70, 3).g(71, 2).g(44, 20.0).g(45, 30.0);
    std::string path = use_drawing(b);
    output_settings.ShapeType = 3;
    derive_output_values();
    std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("ours.shp").c_str());
    ASSERT_EQ(run_conversion(nullptr), 0);
    std::vector<std::string> ours = vertex_set(read_back("ours.shp"));

    std::string theirs_path = scratch_file("gdal.shp"), log;
    ASSERT_EQ(run_ogr2ogr({"-f", "ESRI Shapefile", theirs_path, path, "entities", "-explodecollections", "-nlt",
                           "LINESTRING"},
                          log),
              0)
        << log;
    shapefile_contents theirs;
    std::string error;
    ASSERT_TRUE(read_shapefile(theirs_path, theirs, error)) << error;
    EXPECT_EQ(ours, vertex_set(theirs));
    EXPECT_EQ(ours.size(), 52u);
}


// The NAME, ROTATION and SCALE columns: each insert's records carry its own block, rotation and X scale,
// with ATTRIBs or without, in line and point output; a record written after the inserts gets the default
// values, not the last insert's.
TEST_F(HandlersInsertTest, InsertColumnsBelongToTheirInsert) {
    for (int shape_type : {3, 1}) {
        SCOPED_TRACE(shape_type);
        dxf_builder b;
        b.begin_block("TREE", 0, 0, 0).line(0, 0, 0, 1, 0, 0).end_block();
        b.begin_block("LAMP", 0, 0, 0).line(0, 0, 0, 0, 1, 0).end_block();
        b.insert("TREE", 10, 20, 0, {{"KIND", "oak"}});
        b.entity("INSERT").g(2, "LAMP").point(10, 30, 40, 0).g(41, 2.0).g(42, 2.0).g(43, 2.0).g(50, 90.0);
        if (shape_type == 1)
            b.point_entity(50, 50, 0);
        else
            b.line(50, 50, 0, 60, 60, 0);
        use_drawing(b);
        output_settings.ShapeType = shape_type;
        derive_output_values();
        geometry_settings.Degrees = 1;
        engine_install_hooks();
        ASSERT_EQ(drawing_open(DRAWING_OPEN_TRANSLATION), 0);
        std::string base = scratch_file("cols");
        shp_stream *shp = shp_stream_create(base.c_str(), shape_type == 1 ? SHPT_POINT : SHPT_ARC, nullptr);
        DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
        ASSERT_TRUE(shp && dbf);
        for (attrib_field_def &f : standard_attrib_table) f.enabled = 0;
        const struct {
            int row;
            const char *name;
            DBFFieldType type;
            int width, decimals;
        } columns[] = {{INS_NAME, "NAME", FTString, 31, 0},
                       {INS_ROTATION, "ROTATION", FTDouble, 12, 3},
                       {INS_SCALE, "SCALE", FTDouble, 12, 3}};
        for (const auto &c : columns) {
            insert_attrib_table[c.row].enabled = 1;
            insert_attrib_table[c.row].dbf_index = DBFAddField(dbf, c.name, c.type, c.width, c.decimals);
        }
        insert_columns_present = 1;
        shape_file_handle = shp;
        record_table = dbf;
        walk_model_space(0);
        shape_file_handle = nullptr;
        record_table = nullptr;
        insert_columns_present = 0;
        shp_stream_close(shp);
        DBFClose(dbf);
        shapefile_contents c;
        std::string error;
        ASSERT_TRUE(read_shapefile(base, c, error)) << error;
        ASSERT_EQ(c.records.size(), 3u);
        const char *expected[3][3] = {{"TREE", "0", "1"}, {"LAMP", "90", "2"}, {"", "0", "1"}};
        for (size_t r = 0; r < 3; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(value(c, r, "NAME"), expected[r][0]);
            EXPECT_DOUBLE_EQ(std::atof(value(c, r, "ROTATION").c_str()), std::atof(expected[r][1]));
            EXPECT_DOUBLE_EQ(std::atof(value(c, r, "SCALE").c_str()), std::atof(expected[r][2]));
        }
        again();
    }
}

// Fields of one CSV line (quoted fields may hold commas and doubled quotes).
std::vector<std::string> csv_split(const std::string &line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char ch = line[i];
        if (quoted) {
            if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += line[++i];
            else if (ch == '"') quoted = false;
            else out.back() += ch;
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            out.emplace_back();
        } else if (ch != '\r') {
            out.back() += ch;
        }
    }
    return out;
}

// The x, y pairs of a WKT text.
std::vector<double> wkt_pairs(const std::string &wkt) {
    std::vector<double> out;
    size_t open = wkt.find('(');
    if (open == std::string::npos) return out;
    bool z = wkt.find(" Z ") != std::string::npos || wkt.find(" Z(") != std::string::npos;
    std::string body = wkt.substr(open);
    for (char &ch : body)
        if (ch == '(' || ch == ')' || ch == ',') ch = ' ';
    std::istringstream in(body);
    double a, b, c;
    while (in >> a >> b) {
        out.push_back(a);
        out.push_back(b);
        if (z) in >> c;
    }
    return out;
}

// The example drawing and the real drawings in DXF form, when present.
std::vector<std::string> drawings_with_inserts() {
    std::vector<std::string> out{std::string(PLANDOR_SOURCE_DIR) + "/examples/sample.dxf"};
    std::string folder = std::string(PLANDOR_SOURCE_DIR) + "/../shared/testdata/acadsharp/";
    for (const char *name : {"sample_AC1015_ascii.dxf", "sample_AC1018_ascii.dxf", "sample_AC1015_binary.dxf"})
        out.push_back(folder + name);
    return out;
}

// GDAL's features of a drawing as CSV rows with the WKT, SubClasses, EntityHandle and PaperSpace columns
// first; inline: blocks exploded into their entities. False when GDAL cannot read the drawing.
bool gdal_rows(const std::string &path, bool inline_blocks, const std::string &csv,
               std::vector<std::vector<std::string>> &rows) {
    std::string log;
    std::remove(csv.c_str());
    std::vector<std::string> args{"--config", "DXF_INLINE_BLOCKS", inline_blocks ? "TRUE" : "FALSE",
                                  "--config", "DXF_MERGE_BLOCK_GEOMETRIES", "FALSE", "-f", "CSV", csv, path,
                                  "entities", "-lco", "GEOMETRY=AS_WKT", "-explodecollections"};
    if (run_ogr2ogr(args, log) != 0) return false;
    std::ifstream table(csv);
    std::string line;
    std::getline(table, line);
    std::vector<std::string> header = csv_split(line);
    int wanted[4];
    const char *names[4] = {"WKT", "SubClasses", "EntityHandle", "PaperSpace"};
    for (int k = 0; k < 4; ++k) {
        wanted[k] = static_cast<int>(std::find(header.begin(), header.end(), names[k]) - header.begin());
        if (wanted[k] >= static_cast<int>(header.size())) return false;
    }
    rows.clear();
    while (std::getline(table, line)) {
        std::vector<std::string> f = csv_split(line);
        if (f.size() < header.size()) continue;
        rows.push_back({f[wanted[0]], f[wanted[1]], f[wanted[2]], f[wanted[3]]});
    }
    return true;
}

// In real drawings the insert points (point output) and the lines of the expanded blocks with the
// drawing's own lines (line output) agree with GDAL's reading. GDAL draws a DIMENSION's picture as lines
// carrying the dimension's handle, so a handle of several model-space features is not compared.
TEST_F(HandlersInsertTest, RealDrawingsAgreeWithOgr2ogr) {
    if (!ogr_available()) GTEST_SKIP() << "GDAL is not installed";
    int compared = 0;
    for (const std::string &source : drawings_with_inserts()) {
        std::ifstream in(source, std::ios::binary);
        if (!in) continue;
        SCOPED_TRACE(source);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int shape_type : {1, 3}) {
            SCOPED_TRACE(shape_type);
            std::string path = scratch().write("drawing.dxf", bytes);
            std::vector<std::vector<std::string>> model, rows;
            if (!gdal_rows(path, false, scratch_file("model.csv"), model)) break;  // GDAL cannot read it
            std::map<std::string, int> handle_uses;
            for (const auto &f : model) ++handle_uses[f[2]];
            if (shape_type == 1)
                rows = model;
            else
                ASSERT_TRUE(gdal_rows(path, true, scratch_file("exploded.csv"), rows));
            std::vector<std::string> theirs;
            for (const auto &f : rows) {
                if (f[3] == "1") continue;
                if (f[1].find(shape_type == 1 ? "AcDbBlockReference" : "AcDbLine") == std::string::npos) continue;
                if (handle_uses[f[2]] > 1) continue;
                std::vector<double> xy = wkt_pairs(f[0]);
                for (size_t i = 0; i + 1 < xy.size(); i += 2) theirs.push_back(xy_text(xy[i], xy[i + 1]));
            }
            std::sort(theirs.begin(), theirs.end());

            std::memset(&class_entity_switches, 0, sizeof class_entity_switches);
            for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) {
                class_entity_switches.Insert[c] = 1;
                class_entity_switches.Line[c] = shape_type == 3;
            }
            std::snprintf(drawing_input_path, PATH_SIZE, "%s", path.c_str());
            std::snprintf(selected_drawing_path, PATH_SIZE, "%s", path.c_str());
            output_settings.ShapeType = shape_type;
            derive_output_values();
            std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("ours.shp").c_str());
            ASSERT_EQ(run_conversion(nullptr), 0);
            std::vector<std::string> ours = vertex_set(read_back("ours.shp"));
            EXPECT_FALSE(ours.empty());
            EXPECT_EQ(ours, theirs);
            ++compared;
            again();
        }
    }
    if (!compared) GTEST_SKIP() << "no drawing to compare";
}

}  // namespace

namespace {

std::string file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// A block replayed from its parsed form gives the very files that reading it from the drawing for every
// INSERT gives: blocks of every replayed kind, blocks that cannot be replayed (a polyline, XDATA, a nested
// insert), inserts with ATTRIBs, on other layers, scaled, rotated and mirrored, in every output class.
TEST_F(HandlersInsertTest, ReplayedBlocksWriteTheSameFilesAsBlocksReadEveryTime) {
    auto drawing = [] {
        dxf_builder b;
        b.add_layer("ROADS", 3);
        b.add_layer("WELLS", 5);
        b.begin_block("SIMPLE", 1, 2, 0);
        b.line(0, 0, 0, 4, 1, 0, "ROADS").arc(1, 1, 0, 2, 10, 200).circle(3, 3, 0, 0.5, "WELLS");
        b.point_entity(2, 2, 1.5).text(0, 5, 0, 1.25, "LABEL", "ROADS");
        b.entity("SOLID").point(10, 0, 0, 0).point(11, 2, 0, 0).point(12, 0, 2, 0).point(13, 2, 2, 0);
        b.entity("3DFACE", "WELLS").point(10, 0, 0, 1).point(11, 3, 0, 1).point(12, 3, 3, 2).point(13, 0, 3, 2);
        b.entity("ELLIPSE").point(10, 5, 5, 0).point(11, 2, 0, 0).g(40, 0.5).g(41, 0.0).g(42, 6.283185307179586);
        b.entity("LINE").g(62, 0).point(10, -1, -1, 0).point(11, -2, -3, 0); // BYBLOCK colour
        b.end_block();
        b.begin_block("WITH_PLINE", 0, 0, 0);
        b.line(0, 0, 0, 1, 0, 0).lwpolyline({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, true).end_block();
        b.begin_block("WITH_XDATA", 0, 0, 0);
        b.line(0, 0, 0, 0, 1, 0).xdata("SURVEY").g(1000, "post").end_block();
        b.begin_block("NESTED", 0, 0, 0);
        b.line(0, 0, 0, 2, 2, 0).insert("SIMPLE", 5, 5, 0).end_block();
        const char *names[] = {"SIMPLE", "WITH_PLINE", "WITH_XDATA", "NESTED"};
        for (int i = 0; i < 24; ++i) {
            const char *layer = i % 3 == 0 ? "0" : (i % 3 == 1 ? "ROADS" : "WELLS");
            if (i % 5 == 4) {
                b.insert(names[i % 4], 10.0 * i, -3.0 * i, 0, {{"TAG", "V" + std::to_string(i)}}, layer);
                continue;
            }
            b.entity("INSERT", layer).g(2, names[i % 4]).point(10, 10.0 * i, 7.0 * i, 0.5 * i);
            b.g(41, 1.0 + 0.25 * (i % 4)).g(42, i % 6 == 1 ? -1.0 : 1.5).g(43, 1.0).g(50, 15.0 * i);
            if (i % 7 == 3) b.g(62, 1 + i);
        }
        return b;
    };
    for (int shape_type : {1, 3, 5, 11, 13, 15}) {
        SCOPED_TRACE(shape_type);
        std::string files[2];
        for (int cached = 0; cached < 2; ++cached) {
            for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) {
                class_entity_switches.Arc[c] = 1;
                class_entity_switches.Solid[c] = 1;
                class_entity_switches.Face3d[c] = 1;
                class_entity_switches.Polyline[c] = 1;
            }
            block_cache_enabled = cached;
            std::string out = cached ? "cached.shp" : "read.shp";
            ASSERT_EQ(convert(drawing(), shape_type, out), 0);
            for (const char *ext : {".shp", ".shx", ".dbf"})
                files[cached] += file_bytes(scratch_file(out.substr(0, out.size() - 4) + ext)) + "|";
            again();
        }
        block_cache_enabled = 1;
        EXPECT_GT(files[0].size(), 3u);
        EXPECT_TRUE(files[0] == files[1]) << "the replayed blocks changed the output";
    }
}

// Every record of a set has the set's shape type, whatever entity kinds reach it and whether they sit in
// model space or in a block: a SOLID, a 3DFACE, an ARC, a circle and open and closed polylines, alone and
// placed by an INSERT, through each shape type. A record of another type would stop the run in shapelib.
TEST_F(HandlersInsertTest, EveryRecordHasTheShapeTypeOfItsSet) {
    const int shape_types[] = {1, 3, 5, 8, 11, 13, 15, 18, 21, 23, 25, 28, 31};
    struct kind_case {
        const char *name;
        void (*add)(dxf_builder &);
    };
    const kind_case kinds[] = {
        {"solid", [](dxf_builder &b) {
             b.entity("SOLID").point(10, 0, 0, 0).point(11, 2, 0, 0).point(12, 0, 2, 0).point(13, 2, 2, 0);
         }},
        {"3dface", [](dxf_builder &b) {
             b.entity("3DFACE").point(10, 0, 0, 1).point(11, 2, 0, 1).point(12, 2, 2, 1).point(13, 0, 2, 1);
         }},
        {"arc", [](dxf_builder &b) { b.arc(0, 0, 0, 2.0, 0, 90); }},
        {"circle", [](dxf_builder &b) { b.circle(0, 0, 0, 2.0); }},
        {"open polyline", [](dxf_builder &b) { b.lwpolyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, false); }},
        {"closed polyline", [](dxf_builder &b) { b.lwpolyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, true); }},
    };
    for (int run = 0; run < 4; ++run)
        for (const kind_case &k : kinds)
            for (int shape_type : shape_types) {
                // Runs 1 and 3 place the entity by inserts; runs 2 and 3 keep lines in memory.
                bool in_block = run & 1, in_memory = run & 2;
                SCOPED_TRACE(std::string(k.name) + (in_block ? " in a block" : "") +
                             (in_memory ? " in memory" : "") + " as type " + std::to_string(shape_type));
                again();
                output_settings.TransInMemory = in_memory ? 1 : 0;
                for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) {
                    class_entity_switches.Solid[c] = 1;
                    class_entity_switches.Face3d[c] = 1;
                    class_entity_switches.Arc[c] = 1;
                    class_entity_switches.Polyline[c] = 1;
                }
                dxf_builder b;
                if (in_block) {
                    b.begin_block("PART", 0, 0, 0);
                    k.add(b);
                    b.end_block();
                    b.insert("PART", 10, 10, 0);
                    b.insert("PART", 20, 10, 0);
                } else {
                    k.add(b);
                }
                ASSERT_EQ(convert(b, shape_type), 0);
                // A set that takes nothing of the drawing (an open arc as polygons) writes no file.
                if (!std::ifstream(scratch_file("out.shp"))) continue;
                shapefile_contents c = read_back();
                EXPECT_EQ(c.shape_type, shape_type);
                for (const shp_record &r : c.records)
                    EXPECT_TRUE(r.shape_type == shape_type || r.shape_type == 0) << r.shape_type;
                if (ogr_available()) {
                    std::string info;
                    EXPECT_EQ(run_ogrinfo({"-al", "-so", scratch_file("out.shp")}, info), 0) << info;
                    EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
                }
            }
}

namespace {

// A drawing whose block entities take their layer, colour, linetype and lineweight from their inserts in
// every way a drawing can ask for it: layer "0" and BYBLOCK entities beside entities with their own
// values and entities on their own layer with one BYBLOCK value, entities on an off and on a frozen layer, one block placed by inserts on different layers (and
// again after the others), and a block that places it at a second level, once BYBLOCK itself and once
// with values of its own.
dxf_builder inherited_properties_drawing() {
    dxf_builder b;
    b.add_ltype("DASHED", {0.5, -0.25});
    b.add_ltype("DOTTED", {0.0, -0.2});
    b.add_layer("ROADS", 3, "DASHED");
    b.add_layer("WELLS", 5);
    b.add_layer("OFF", -6);
    b.add_layer("FROZEN", 2, "CONTINUOUS", 1);
    b.begin_block("INNER", 0, 0, 0);
    b.entity("LINE").g(62, 0).g(6, "BYBLOCK").g(370, -2).point(10, 0, 0, 0).point(11, 1, 0, 0);
    b.entity("LINE").g(62, 256).g(6, "BYLAYER").point(10, 0, 1, 0).point(11, 1, 1, 0);
    b.entity("LINE", "ROADS").g(62, 256).g(6, "BYLAYER").point(10, 0, 2, 0).point(11, 1, 2, 0);
    b.entity("LINE", "WELLS").g(62, 1).g(6, "DOTTED").g(370, 50).point(10, 0, 3, 0).point(11, 1, 3, 0);
    b.line(0, 4, 0, 1, 4, 0, "OFF").line(0, 5, 0, 1, 5, 0, "FROZEN");
    // On layers of their own, but each with one value BYBLOCK.
    b.entity("LINE", "WELLS").g(62, 0).point(10, 0, 6, 0).point(11, 1, 6, 0);
    b.entity("LINE", "WELLS").g(62, 1).g(370, -2).point(10, 0, 7, 0).point(11, 1, 7, 0);
    b.entity("LINE", "ROADS").g(6, "BYBLOCK").point(10, 0, 8, 0).point(11, 1, 8, 0);
    b.end_block();
    b.begin_block("OUTER", 0, 0, 0);
    b.entity("LINE").g(62, 0).g(6, "BYBLOCK").g(370, -2).point(10, 0, 0, 0).point(11, 0, 1, 0);
    b.entity("INSERT").g(62, 0).g(6, "BYBLOCK").g(370, -2).g(2, "INNER").point(10, 10, 0, 0);
    b.entity("INSERT", "WELLS").g(62, 4).g(6, "DASHED").g(370, 30).g(2, "INNER").point(10, 20, 0, 0);
    b.entity("INSERT", "OFF").g(2, "INNER").point(10, 30, 0, 0);
    b.end_block();
    b.entity("INSERT", "ROADS").g(2, "INNER").point(10, 100, 0, 0);
    b.entity("INSERT", "WELLS").g(62, 2).g(6, "DOTTED").g(370, 40).g(2, "INNER").point(10, 200, 0, 0);
    b.entity("INSERT", "ROADS").g(62, 6).g(6, "DASHED").g(2, "OUTER").point(10, 300, 0, 0);
    b.entity("INSERT").g(62, 0).g(6, "BYBLOCK").g(2, "OUTER").point(10, 400, 0, 0);
    b.entity("INSERT", "OFF").g(2, "INNER").point(10, 500, 0, 0);
    b.entity("INSERT", "FROZEN").g(2, "INNER").point(10, 600, 0, 0);
    b.entity("INSERT", "ROADS").g(2, "INNER").point(10, 700, 0, 0);
    b.entity("LINE").g(62, 0).g(6, "BYBLOCK").point(10, 800, 0, 0).point(11, 801, 0, 0);
    return b;
}

// Each record as "LAYER COLOR LINETYPE LINEWEIGHT" and the first vertex of each of its parts.
std::vector<std::string> property_rows(const shapefile_contents &c) {
    std::vector<std::string> rows;
    auto column = [&c](size_t r, const char *name) {
        int f = c.field_index(name);
        return f < 0 ? std::string("-") : c.values[r][f];
    };
    for (size_t r = 0; r < c.records.size(); ++r) {
        std::string row = column(r, "LAYER") + " " + column(r, "COLOR") + " " + column(r, "LINETYPE") + " " +
                          column(r, "LINEWEIGHT") + " @";
        for (const shp_part &part : c.records[r].parts) {
            char where[64] = " none";
            if (!part.vertices.empty())
                std::snprintf(where, sizeof where, " %g,%g", part.vertices[0].x, part.vertices[0].y);
            row += where;
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// The values a block entity takes from its insert are those of the insert that places it this time: the
// same block replayed for inserts on other layers, with other colours and linetypes, at a second level, and
// through the layer filter (off and frozen layers, a selection), the pen filter and one output per layer
// (a filter that changes from walk to walk while the parsed blocks stay), give these records, the ones the
// program wrote before the block entities' layers and filter answers were kept between entities.
TEST_F(HandlersInsertTest, BlockEntitiesTakeTheValuesOfTheInsertPlacingThem) {
    struct {
        const char *name;
        const char *layers;  // the translated layers, "|" after each; null: the drawing's own filter
        bool some_pens;      // only pens 1, 3 and 6 translated
        bool per_layer;      // one output per layer
        std::vector<std::string> rows;
    } cases[] = {
        {"visible layers", nullptr, false, false, {
             "ROADS 3 DASHED 25 @ 100,0 100,1 100,2 100,8",
             "WELLS 1 DOTTED 50 @ 100,3",
             "WELLS 3 CONTINUOUS 25 @ 100,6",
             "WELLS 1 CONTINUOUS 25 @ 100,7",
             "WELLS 2 DOTTED 40 @ 200,0",
             "WELLS 5 CONTINUOUS 25 @ 200,1",
             "ROADS 3 DASHED 25 @ 200,2",
             "WELLS 1 DOTTED 50 @ 200,3",
             "WELLS 2 CONTINUOUS 25 @ 200,6",
             "WELLS 1 CONTINUOUS 40 @ 200,7",
             "ROADS 3 DOTTED 25 @ 200,8",
             "ROADS 6 DASHED 25 @ 300,0 310,0",
             "ROADS 3 DASHED 25 @ 310,1 310,2 310,8 320,2 320,8",
             "WELLS 1 DOTTED 50 @ 310,3 320,3",
             "WELLS 6 CONTINUOUS 25 @ 310,6",
             "WELLS 1 CONTINUOUS 25 @ 310,7",
             "WELLS 4 DASHED 30 @ 320,0",
             "WELLS 5 CONTINUOUS 25 @ 320,1",
             "WELLS 4 CONTINUOUS 25 @ 320,6",
             "WELLS 1 CONTINUOUS 30 @ 320,7",
             "0 7 CONTINUOUS 25 @ 400,0 410,0 410,1",
             "ROADS 3 DASHED 25 @ 410,2 420,2 420,8",
             "WELLS 1 DOTTED 50 @ 410,3 420,3",
             "WELLS 7 CONTINUOUS 25 @ 410,6",
             "WELLS 1 CONTINUOUS 25 @ 410,7",
             "ROADS 3 CONTINUOUS 25 @ 410,8",
             "WELLS 4 DASHED 30 @ 420,0",
             "WELLS 5 CONTINUOUS 25 @ 420,1",
             "WELLS 4 CONTINUOUS 25 @ 420,6",
             "WELLS 1 CONTINUOUS 30 @ 420,7",
             "ROADS 3 DASHED 25 @ 700,0 700,1 700,2 700,8",
             "WELLS 1 DOTTED 50 @ 700,3",
             "WELLS 3 CONTINUOUS 25 @ 700,6",
             "WELLS 1 CONTINUOUS 25 @ 700,7",
             "0 7 CONTINUOUS 25 @ 800,0",
         }},
        {"every layer", "0|ROADS|WELLS|OFF|FROZEN|", false, false, {
             "ROADS 3 DASHED 25 @ 100,0 100,1 100,2 100,8",
             "WELLS 1 DOTTED 50 @ 100,3",
             "OFF 6 CONTINUOUS 25 @ 100,4",
             "FROZEN 2 CONTINUOUS 25 @ 100,5",
             "WELLS 3 CONTINUOUS 25 @ 100,6",
             "WELLS 1 CONTINUOUS 25 @ 100,7",
             "WELLS 2 DOTTED 40 @ 200,0",
             "WELLS 5 CONTINUOUS 25 @ 200,1",
             "ROADS 3 DASHED 25 @ 200,2",
             "WELLS 1 DOTTED 50 @ 200,3",
             "OFF 6 CONTINUOUS 25 @ 200,4",
             "FROZEN 2 CONTINUOUS 25 @ 200,5",
             "WELLS 2 CONTINUOUS 25 @ 200,6",
             "WELLS 1 CONTINUOUS 40 @ 200,7",
             "ROADS 3 DOTTED 25 @ 200,8",
             "ROADS 6 DASHED 25 @ 300,0 310,0",
             "ROADS 3 DASHED 25 @ 310,1 310,2 310,8 320,2 320,8 330,2",
             "WELLS 1 DOTTED 50 @ 310,3 320,3 330,3",
             "OFF 6 CONTINUOUS 25 @ 310,4 320,4 330,0 330,1 330,4",
             "FROZEN 2 CONTINUOUS 25 @ 310,5 320,5 330,5",
             "WELLS 6 CONTINUOUS 25 @ 310,6 330,6",
             "WELLS 1 CONTINUOUS 25 @ 310,7 330,7",
             "WELLS 4 DASHED 30 @ 320,0",
             "WELLS 5 CONTINUOUS 25 @ 320,1",
             "WELLS 4 CONTINUOUS 25 @ 320,6",
             "WELLS 1 CONTINUOUS 30 @ 320,7",
             "ROADS 3 CONTINUOUS 25 @ 330,8",
             "0 7 CONTINUOUS 25 @ 400,0 410,0 410,1",
             "ROADS 3 DASHED 25 @ 410,2 420,2 420,8 430,2",
             "WELLS 1 DOTTED 50 @ 410,3 420,3 430,3",
             "OFF 6 CONTINUOUS 25 @ 410,4 420,4 430,0 430,1 430,4",
             "FROZEN 2 CONTINUOUS 25 @ 410,5 420,5 430,5",
             "WELLS 7 CONTINUOUS 25 @ 410,6",
             "WELLS 1 CONTINUOUS 25 @ 410,7 430,7",
             "ROADS 3 CONTINUOUS 25 @ 410,8 430,8",
             "WELLS 4 DASHED 30 @ 420,0",
             "WELLS 5 CONTINUOUS 25 @ 420,1",
             "WELLS 4 CONTINUOUS 25 @ 420,6",
             "WELLS 1 CONTINUOUS 30 @ 420,7",
             "WELLS 6 CONTINUOUS 25 @ 430,6",
             "OFF 6 CONTINUOUS 25 @ 500,0 500,1 500,4",
             "ROADS 3 DASHED 25 @ 500,2",
             "WELLS 1 DOTTED 50 @ 500,3",
             "FROZEN 2 CONTINUOUS 25 @ 500,5",
             "WELLS 6 CONTINUOUS 25 @ 500,6",
             "WELLS 1 CONTINUOUS 25 @ 500,7",
             "ROADS 3 CONTINUOUS 25 @ 500,8",
             "FROZEN 2 CONTINUOUS 25 @ 600,0 600,1 600,5",
             "ROADS 3 DASHED 25 @ 600,2",
             "WELLS 1 DOTTED 50 @ 600,3",
             "OFF 6 CONTINUOUS 25 @ 600,4",
             "WELLS 2 CONTINUOUS 25 @ 600,6",
             "WELLS 1 CONTINUOUS 25 @ 600,7",
             "ROADS 3 CONTINUOUS 25 @ 600,8",
             "ROADS 3 DASHED 25 @ 700,0 700,1 700,2 700,8",
             "WELLS 1 DOTTED 50 @ 700,3",
             "OFF 6 CONTINUOUS 25 @ 700,4",
             "FROZEN 2 CONTINUOUS 25 @ 700,5",
             "WELLS 3 CONTINUOUS 25 @ 700,6",
             "WELLS 1 CONTINUOUS 25 @ 700,7",
             "0 7 CONTINUOUS 25 @ 800,0",
         }},
        {"selected layers", "WELLS|OFF|", false, false, {
             "WELLS 2 DOTTED 40 @ 200,0",
             "WELLS 5 CONTINUOUS 25 @ 200,1",
             "WELLS 1 DOTTED 50 @ 200,3",
             "OFF 6 CONTINUOUS 25 @ 200,4",
             "WELLS 2 CONTINUOUS 25 @ 200,6",
             "WELLS 1 CONTINUOUS 40 @ 200,7",
             "OFF 6 CONTINUOUS 25 @ 500,0 500,1 500,4",
             "WELLS 1 DOTTED 50 @ 500,3",
             "WELLS 6 CONTINUOUS 25 @ 500,6",
             "WELLS 1 CONTINUOUS 25 @ 500,7",
         }},
        {"some pens", nullptr, true, false, {
             "ROADS 3 DASHED 25 @ 100,0 100,1 100,2 100,8",
             "WELLS 1 DOTTED 50 @ 100,3",
             "WELLS 3 CONTINUOUS 25 @ 100,6",
             "WELLS 1 CONTINUOUS 25 @ 100,7",
             "ROADS 6 DASHED 25 @ 300,0 310,0",
             "ROADS 3 DASHED 25 @ 310,1 310,2 310,8",
             "WELLS 1 DOTTED 50 @ 310,3",
             "WELLS 6 CONTINUOUS 25 @ 310,6",
             "WELLS 1 CONTINUOUS 25 @ 310,7",
             "ROADS 3 DASHED 25 @ 700,0 700,1 700,2 700,8",
             "WELLS 1 DOTTED 50 @ 700,3",
             "WELLS 3 CONTINUOUS 25 @ 700,6",
             "WELLS 1 CONTINUOUS 25 @ 700,7",
         }},
        {"one output per layer", nullptr, false, true, {
             "file out_0.shp",
             "0 7 CONTINUOUS 25 @ 400,0 410,0 410,1",
             "0 7 CONTINUOUS 25 @ 800,0",
             "file out_ROADS.shp",
             "ROADS 3 DASHED 25 @ 100,0 100,1 100,2 100,8",
             "ROADS 6 DASHED 25 @ 300,0 310,0",
             "ROADS 3 DASHED 25 @ 310,1 310,2 310,8",
             "ROADS 3 DASHED 25 @ 700,0 700,1 700,2 700,8",
             "file out_WELLS.shp",
             "WELLS 2 DOTTED 40 @ 200,0",
             "WELLS 5 CONTINUOUS 25 @ 200,1",
             "WELLS 1 DOTTED 50 @ 200,3",
             "WELLS 2 CONTINUOUS 25 @ 200,6",
             "WELLS 1 CONTINUOUS 40 @ 200,7",
         }},
    };
    for (int cached = 0; cached < 2; ++cached) {
        for (const auto &k : cases) {
            SCOPED_TRACE(std::string(k.name) + (cached ? ", blocks replayed" : ", blocks read every time"));
            again();
            block_cache_enabled = cached;
            attribute_settings.EntAttribs = TEST_COLUMNS | (1 << STD_LINETYPE) | (1 << 8);  // 8: LINEWEIGHT
            dxf_builder b = inherited_properties_drawing();
            if (k.layers) {
                use_drawing(b);
                ASSERT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
                build_layer_filter();
                std::string wanted = k.layers;
                for (int i = 0; i < layer_count; ++i) {
                    std::string name = std::string(layer_table[i].name) + "|";
                    layer_table[i].translate = wanted.find(name) != std::string::npos;
                }
                TransAllLayers = LAYERS_SELECTED;
            }
            if (k.some_pens) {
                filter_settings.TransAllPens = 0;
                for (int pen = 1; pen <= PEN_COUNT; ++pen)
                    filter_settings.pen_flags[pen] = pen == 1 || pen == 3 || pen == 6;
            }
            per_layer_in_force = k.per_layer ? 1 : 0;
            ASSERT_EQ(convert(b, 3), 0);
            std::vector<std::string> rows;
            if (k.per_layer) {
                for (int i = 0; i < per_layer_outputs.count; ++i) {
                    if (!per_layer_outputs.written[i]) continue;
                    shapefile_contents c;
                    std::string error;
                    ASSERT_TRUE(read_shapefile(per_layer_outputs.paths[i], c, error)) << error;
                    std::string path = per_layer_outputs.paths[i];
                    rows.push_back("file " + path.substr(path.find_last_of('/') + 1));
                    std::vector<std::string> more = property_rows(c);
                    rows.insert(rows.end(), more.begin(), more.end());
                }
            } else {
                rows = property_rows(read_back());
            }
            std::string listing;
            for (const std::string &row : rows) listing += "\"" + row + "\",\n";
            EXPECT_EQ(rows, k.rows) << listing;
        }
    }
    block_cache_enabled = 1;
}

// The walk goes on after each insert with the records of the insert itself, however it gets back to them:
// an insert without ATTRIBs (its records untouched by the walk of its block), one with ATTRIBs (read over
// its records and put back), one with XDATA (read again), an MINSERT of two cells, and inserts inside a
// block with ATTRIBs and with XDATA of their own, each followed by a line: these records, the ones the
// program wrote before the blocks were walked in records of their own.
TEST_F(HandlersInsertTest, TheWalkGoesOnAfterEveryKindOfInsert) {
    dxf_builder b;
    b.add_layer("ROADS", 3);
    b.begin_block("LEAF", 0, 0, 0).line(0, 0, 0, 1, 0, 0).end_block();
    b.begin_block("BRANCH", 0, 0, 0);
    b.insert("LEAF", 0, 1, 0, {{"KIND", "inner"}}, "ROADS");
    b.entity("INSERT").g(2, "LEAF").point(10, 0, 2, 0).xdata("SURVEY").g(1000, "inner");
    b.line(0, 3, 0, 1, 3, 0);
    b.end_block();
    b.insert("LEAF", 10, 0, 0);
    b.line(10, 10, 0, 11, 10, 0);
    b.insert("LEAF", 20, 0, 0, {{"KIND", "oak"}, {"AGE", "40"}}, "ROADS");
    b.line(20, 10, 0, 21, 10, 0);
    b.entity("INSERT").g(2, "LEAF").point(10, 30, 0, 0).xdata("SURVEY").g(1000, "post");
    b.line(30, 10, 0, 31, 10, 0);
    b.entity("INSERT").g(2, "LEAF").point(10, 40, 0, 0).g(70, 2).g(71, 1).g(44, 5.0);
    b.line(40, 10, 0, 41, 10, 0);
    b.insert("BRANCH", 50, 0, 0);
    b.line(50, 10, 0, 51, 10, 0);
    b.insert("BRANCH", 60, 0, 0, {{"KIND", "elm"}});
    b.line(60, 10, 0, 61, 10, 0);
    const std::vector<std::string> expected = {
        "INSERT 10C 0 @ 10,0",
        "LINE 10D 0 @ 10,10",
        "INSERT 10E ROADS @ 20,0",
        "LINE 112 0 @ 20,10",
        "INSERT 113 0 @ 30,0",
        "LINE 114 0 @ 30,10",
        "INSERT 115 0 @ 40,0",
        "INSERT 115 0 @ 45,0",
        "LINE 116 0 @ 40,10",
        "INSERT 117 ROADS @ 50,1",
        "INSERT 117 0 @ 50,2 50,3",
        "LINE 118 0 @ 50,10",
        "INSERT 119 ROADS @ 60,1",
        "INSERT 119 0 @ 60,2 60,3",
        "LINE 11C 0 @ 60,10",
    };
    for (int cached = 0; cached < 2; ++cached) {
        SCOPED_TRACE(cached ? "blocks replayed" : "blocks read every time");
        again();
        block_cache_enabled = cached;
        attribute_settings.EntAttribs = TEST_COLUMNS;
        ASSERT_EQ(convert(b, 3), 0);
        shapefile_contents c = read_back();
        std::vector<std::string> rows;
        std::string listing;
        for (size_t r = 0; r < c.records.size(); ++r) {
            std::string row =
                value(c, r, "ENTITY") + " " + value(c, r, "HANDLE") + " " + value(c, r, "LAYER") + " @";
            for (const shp_part &part : c.records[r].parts) {
                char where[64];
                std::snprintf(where, sizeof where, " %g,%g", part.vertices[0].x, part.vertices[0].y);
                row += where;
            }
            rows.push_back(row);
            listing += "\"" + row + "\",\n";
        }
        EXPECT_EQ(rows, expected) << listing;
    }
}
