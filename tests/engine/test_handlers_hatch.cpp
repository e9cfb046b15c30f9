// Tests of the hatch handlers: boundary paths of every kind converted to polygons with holes (ring counts,
// areas, orientation by depth), MPOLYGON markers, the point and line outputs of a hatch, and the real
// drawings read back against GDAL's reading of the same HATCH entities.
#include "engine/handlers_hatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/handlers_pending.h"
#include "geometry/hatch_paths.h"
#include "spine_fixture.h"
#include "support/ogr.h"

namespace {

constexpr double PI = 3.14159265358979323846;

class HandlersHatchTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        output_settings.TransInMemory = 0;
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Hatch[c] = 1;
    }
    void TearDown() override {
        free_path_store();
        islands_check_active = 0;
        SpineTest::TearDown();
    }
    void again() {
        TearDown();
        SetUp();
    }
};

// Twice the signed area of a part (positive counter-clockwise).
double signed_area(const std::vector<shp_vertex> &v) {
    double s = 0.0;
    for (size_t k = 0; k + 1 < v.size(); ++k) s += v[k].x * v[k + 1].y - v[k + 1].x * v[k].y;
    return s / 2.0;
}

// HATCH header groups; the caller adds the paths and ends it with hatch_end.
dxf_builder &hatch_begin(dxf_builder &b, int paths, double elevation = 0.0, const std::string &layer = "0") {
    return b.entity("HATCH", layer).point(10, 0, 0, elevation).g(2, "SOLID").g(70, 1).g(71, 0).g(91, paths);
}
void hatch_end(dxf_builder &b) { b.g(75, 0).g(76, 1).g(98, 0); }

// A polyline path through the points (no bulges).
void polyline_path(dxf_builder &b, const std::vector<std::pair<double, double>> &pts, int flags = 2) {
    b.g(92, flags).g(72, 0).g(73, 1).g(93, static_cast<int>(pts.size()));
    for (auto &p : pts) b.point2(10, p.first, p.second);
    b.g(97, 0);
}

// An edge path of line edges given as (x1, y1, x2, y2).
void line_path(dxf_builder &b, const std::vector<std::vector<double>> &lines) {
    b.g(92, 1).g(93, static_cast<int>(lines.size()));
    for (auto &l : lines) b.g(72, 1).point2(10, l[0], l[1]).point2(11, l[2], l[3]);
    b.g(97, 0);
}

struct boundary_case {
    const char *name;
    void (*build)(dxf_builder &b);
    double area;      // expected |area| of the single ring
    double tolerance; // of the area
    int points;       // expected ring points (closing point counted); 0: not checked
};

void square_in_order(dxf_builder &b) {
    hatch_begin(b, 1);
    line_path(b, {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}});
    hatch_end(b);
}
void square_shuffled_reversed(dxf_builder &b) {
    hatch_begin(b, 1);
    line_path(b, {{10, 10, 0, 10}, {10, 0, 0, 0}, {0, 10, 0, 0}, {10, 10, 10, 0}});
    hatch_end(b);
}
void square_missing_side(dxf_builder &b) {
    hatch_begin(b, 1);
    line_path(b, {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}});
    hatch_end(b);
}
void full_circle(dxf_builder &b) {
    hatch_begin(b, 1);
    b.g(92, 1).g(93, 1).g(72, 2).point2(10, 5, 5).g(40, 2.0).g(50, 0.0).g(51, 360.0).g(73, 1).g(97, 0);
    hatch_end(b);
}
// A half disc: a clockwise arc from (10,0) over the bottom back to (-10,0), closed by a line.
void clockwise_half_disc(dxf_builder &b) {
    hatch_begin(b, 1);
    b.g(92, 1).g(93, 2);
    b.g(72, 1).point2(10, -10, 0).point2(11, 10, 0);
    b.g(72, 2).point2(10, 0, 0).g(40, 10.0).g(50, 0.0).g(51, 180.0).g(73, 0);
    b.g(97, 0);
    hatch_end(b);
}
void full_ellipse(dxf_builder &b) {
    hatch_begin(b, 1);
    b.g(92, 1).g(93, 1).g(72, 3).point2(10, 0, 0).point2(11, 4, 0).g(40, 0.5).g(50, 0.0).g(51, 360.0).g(73, 1);
    b.g(97, 0);
    hatch_end(b);
}
// A square with its two right corners rounded off by bulges of 1 (half circles) on a polyline path.
void bulged_polyline(dxf_builder &b) {
    hatch_begin(b, 1);
    b.g(92, 2).g(72, 1).g(73, 1).g(93, 4);
    b.point2(10, 0, 0).g(42, 0.0).point2(10, 10, 0).g(42, 1.0).point2(10, 10, 10).g(42, 0.0);
    b.point2(10, 0, 10).g(42, 0.0);
    b.g(97, 0);
    hatch_end(b);
}
void bulge_at_threshold(dxf_builder &b) {
    hatch_begin(b, 1);
    b.g(92, 2).g(72, 1).g(73, 1).g(93, 3);
    b.point2(10, 0, 0).g(42, 0.01).point2(10, 10, 0).g(42, 0.0).point2(10, 10, 10).g(42, 0.0);
    b.g(97, 0);
    hatch_end(b);
}
void text_box_then_square(dxf_builder &b) {
    hatch_begin(b, 2);
    polyline_path(b, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2 | 8);
    polyline_path(b, {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    hatch_end(b);
}
// A spline edge of 12 control points on a closed control polygon (first and last equal), on its own
// unclamped knots: the curve does not come back to its start, so the ring gets its closing point.
void spline_loop(dxf_builder &b) {
    hatch_begin(b, 1);
    b.g(92, 1).g(93, 1).g(72, 4).g(94, 3).g(73, 0).g(74, 0).g(95, 16).g(96, 12);
    for (int k = 0; k < 16; ++k) b.g(40, static_cast<double>(k));
    for (int k = 0; k < 12; ++k) {
        double a = 2.0 * PI * k / 11.0;
        b.point2(10, 10.0 * std::cos(a), 10.0 * std::sin(a));
    }
    b.g(97, 0);
    hatch_end(b);
}

TEST_F(HandlersHatchTest, BoundaryKindsGiveOneClosedClockwiseRing) {
    const boundary_case cases[] = {
        {"square in ring order", square_in_order, 100.0, 1e-9, 5},
        {"square shuffled and reversed", square_shuffled_reversed, 100.0, 1e-9, 5},
        {"square missing its left side keeps every corner", square_missing_side, 100.0, 1e-9, 5},
        {"full circle", full_circle, PI * 4.0, 0.05, 0},
        {"clockwise half disc", clockwise_half_disc, PI * 50.0, 0.5, 0},
        {"full ellipse", full_ellipse, PI * 4.0 * 2.0, 0.1, 0},
        {"polyline with a half-circle bulge", bulged_polyline, 100.0 + PI * 12.5, 0.2, 0},
        {"bulge of exactly 0.01 is straight", bulge_at_threshold, 50.0, 1e-9, 4},
        {"text box path is skipped", text_box_then_square, 16.0, 1e-9, 5},
        {"spline of 12 control points", spline_loop, 0.0, 0.0, 145},
    };
    for (const boundary_case &c : cases) {
        SCOPED_TRACE(c.name);
        dxf_builder b;
        c.build(b);
        ASSERT_EQ(convert(b, SHPT_POLYGON), 0);
        shapefile_contents out = read_back();
        ASSERT_EQ(out.records.size(), 1u);
        ASSERT_EQ(out.records[0].parts.size(), 1u);
        const std::vector<shp_vertex> &v = out.records[0].parts[0].vertices;
        EXPECT_EQ(v.front().x, v.back().x);
        EXPECT_EQ(v.front().y, v.back().y);
        double area = signed_area(v);
        EXPECT_LT(area, 0.0) << "outer rings are clockwise";
        if (c.tolerance > 0) {
            EXPECT_NEAR(-area, c.area, c.tolerance);
        }
        if (c.points) {
            EXPECT_EQ(static_cast<int>(v.size()), c.points);
        }
        EXPECT_EQ(value(out, 0, "ENTITY"), "HATCH");
        again();
    }
}

TEST_F(HandlersHatchTest, NestedPathsBecomeOnePolygonWithHolesByDepth) {
    dxf_builder b;
    hatch_begin(b, 3, 2.5);
    polyline_path(b, {{4, 4}, {6, 4}, {6, 6}, {4, 6}});       // innermost, given first
    polyline_path(b, {{0, 0}, {0, 20}, {20, 20}, {20, 0}});   // outer, given clockwise
    polyline_path(b, {{2, 2}, {18, 2}, {18, 18}, {2, 18}});   // middle
    hatch_end(b);
    output_settings.flg3D = 1;
    ASSERT_EQ(convert(b, SHPT_POLYGONZ), 0);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.records.size(), 1u);
    const shp_record &r = out.records[0];
    ASSERT_EQ(r.parts.size(), 3u);
    const double expected[3] = {-400.0, 256.0, -4.0};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(signed_area(r.parts[k].vertices), expected[k], 1e-9) << "part " << k;
    for (const shp_part &p : r.parts)
        for (const shp_vertex &v : p.vertices) EXPECT_EQ(v.z, 2.5);
}

TEST_F(HandlersHatchTest, SelfCrossingRingIsSplitIntoSimpleRings) {
    dxf_builder b;
    hatch_begin(b, 1);
    polyline_path(b, {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}});
    hatch_end(b);
    ASSERT_EQ(convert(b, SHPT_POLYGON), 0);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.records.size(), 2u);
    for (const shp_record &r : out.records) {
        ASSERT_EQ(r.parts.size(), 1u);
        EXPECT_EQ(r.parts[0].vertices.size(), 4u);
        EXPECT_NEAR(signed_area(r.parts[0].vertices), -25.0, 1e-9);
    }
}

TEST_F(HandlersHatchTest, MpolygonMarkerNamesTheEntity) {
    dxf_builder b;
    hatch_begin(b, 1);
    polyline_path(b, {{0, 0}, {3, 0}, {3, 3}, {0, 3}});
    hatch_end(b);
    b.xdata("SHIFTLIB").g(1000, "EX MPOLY");
    ASSERT_EQ(convert(b, SHPT_POLYGON), 0);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.records.size(), 1u);
    EXPECT_EQ(value(out, 0, "ENTITY"), "MPOLYGON");
}

TEST_F(HandlersHatchTest, LineOutputWritesEveryRingAsOnePartOfOneLine) {
    dxf_builder b;
    hatch_begin(b, 2);
    polyline_path(b, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    line_path(b, {{2, 2, 4, 2}, {4, 2, 4, 4}, {4, 4, 2, 4}, {2, 4, 2, 2}});
    hatch_end(b);
    ASSERT_EQ(convert(b, SHPT_ARC), 0);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.records.size(), 1u);
    ASSERT_EQ(out.records[0].parts.size(), 2u);
    EXPECT_EQ(out.records[0].parts[0].vertices.size(), 5u);
    EXPECT_EQ(out.records[0].parts[1].vertices.size(), 5u);
}

TEST_F(HandlersHatchTest, PointOutputWritesEachRingPointClosingPointIncluded) {
    dxf_builder b;
    hatch_begin(b, 1);
    polyline_path(b, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    hatch_end(b);
    ASSERT_EQ(convert(b, SHPT_POINT), 0);
    shapefile_contents out = read_back();
    EXPECT_EQ(out.records.size(), 5u);
}

// Sum of the polygon areas GDAL reads from the drawing's HATCH entities, or -1 when it cannot say.
// The drawing's entities are picked by where (an OGR SQL condition).
double gdal_hatch_area(const std::string &path, int *count,
                       const std::string &where = "SubClasses LIKE '%Hatch%'") {
    std::string text;
    if (run_ogrinfo({"-ro", "-q", path, "-sql", "SELECT OGR_GEOM_AREA AS A FROM entities WHERE " + where}, text) != 0)
        return -1.0;
    std::istringstream in(text);
    std::string line;
    double total = 0.0;
    *count = 0;
    while (std::getline(in, line)) {
        size_t at = line.find("A (Real) = ");
        if (at == std::string::npos) continue;
        total += std::stod(line.substr(at + 11));
        ++*count;
    }
    return total;
}

TEST_F(HandlersHatchTest, RealDrawingHatchAreasAgreeWithGdal) {
    if (!ogr_available()) GTEST_SKIP() << "ogrinfo is not installed";
    const std::string data = std::string(PLANDOR_SOURCE_DIR) + "/../shared/testdata/acadsharp/";
    // The drawing we convert, and the DXF GDAL reads for it.
    const std::pair<std::string, std::string> drawings[] = {
        {data + "sample_AC1015_ascii.dxf", data + "sample_AC1015_ascii.dxf"},
        {data + "sample_AC1015_binary.dxf", data + "sample_AC1015_binary.dxf"},
        {data + "sample_AC1018_ascii.dxf", data + "sample_AC1018_ascii.dxf"},
        {std::string(PLANDOR_SOURCE_DIR) + "/examples/sample.dxf", std::string(PLANDOR_SOURCE_DIR) + "/examples/sample.dxf"},
    };
    int compared = 0;
    for (const auto &d : drawings) {
        SCOPED_TRACE(d.first);
        std::ifstream in(d.first, std::ios::binary), twin(d.second, std::ios::binary);
        if (!in || !twin) continue;
        const bool dwg = d.first.size() > 4 && d.first.compare(d.first.size() - 4, 4, ".dwg") == 0;
        std::string copy = scratch_file(dwg ? "sample.dwg" : "sample.dxf");
        std::string twin_copy = scratch_file("twin.dxf");
        {
            std::ofstream a(copy, std::ios::binary), b(twin_copy, std::ios::binary);
            a << in.rdbuf();
            b << twin.rdbuf();
        }
        int gdal_count = 0;
        double gdal_area = gdal_hatch_area(twin_copy, &gdal_count);
        if (gdal_area < 0 || gdal_count == 0) continue;
        std::snprintf(drawing_input_path, PATH_SIZE, "%s", copy.c_str());
        std::snprintf(selected_drawing_path, PATH_SIZE, "%s", copy.c_str());
        output_settings.ShapeType = SHPT_POLYGON;
        derive_output_values();
        std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("out.shp").c_str());
        ASSERT_EQ(run_conversion(nullptr), 0);
        shapefile_contents out = read_back();
        double ours = 0.0;
        int hatch_records = 0;
        for (size_t k = 0; k < out.records.size(); ++k) {
            std::string entity = value(out, k, "ENTITY");
            if (entity != "HATCH" && entity != "MPOLYGON") continue;
            ++hatch_records;
            for (const shp_part &p : out.records[k].parts) ours -= signed_area(p.vertices);
        }
        EXPECT_NEAR(ours, gdal_area, std::fabs(gdal_area) * 1e-9);
        EXPECT_EQ(hatch_records, gdal_count);
        ++compared;
        again();
    }
    if (compared == 0) GTEST_SKIP() << "no real drawing with hatches is present";
}

} // namespace

namespace {

// A square of 10 with a square hole of 4, as one hatch.
void square_with_hole(dxf_builder &b) {
    hatch_begin(b, 2);
    polyline_path(b, {{3, 3}, {7, 3}, {7, 7}, {3, 7}});
    polyline_path(b, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    hatch_end(b);
}

TEST_F(HandlersHatchTest, MultipatchMarksOuterAndInnerRings) {
    dxf_builder b;
    square_with_hole(b);
    ASSERT_EQ(convert(b, SHPT_MULTIPATCH), 0);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.records.size(), 1u);
    ASSERT_EQ(out.records[0].parts.size(), 2u);
    EXPECT_EQ(out.records[0].parts[0].part_type, SHPP_OUTERRING);
    EXPECT_EQ(out.records[0].parts[1].part_type, SHPP_INNERRING);
    EXPECT_NEAR(signed_area(out.records[0].parts[0].vertices), -100.0, 1e-9);
    EXPECT_NEAR(signed_area(out.records[0].parts[1].vertices), 16.0, 1e-9);
}

TEST_F(HandlersHatchTest, HatchInABlockIsPlacedByTheInsert) {
    for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Insert[c] = 1;
    dxf_builder b;
    b.begin_block("H", 0, 0, 0);
    square_with_hole(b);
    b.end_block();
    b.insert("H", 100, 50, 0);
    ASSERT_EQ(convert(b, SHPT_POLYGON), 0);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.records.size(), 1u);
    ASSERT_EQ(out.records[0].parts.size(), 2u);
    EXPECT_EQ(out.records[0].min_bound[0], 100.0);
    EXPECT_EQ(out.records[0].min_bound[1], 50.0);
    EXPECT_NEAR(signed_area(out.records[0].parts[1].vertices), 16.0, 1e-9);
}

// GDAL reads the same drawing's hatch as a polygon of the same area.
TEST_F(HandlersHatchTest, PolygonWithHoleAgreesWithGdal) {
    if (!ogr_available()) GTEST_SKIP() << "ogrinfo is not installed";
    dxf_builder b;
    square_with_hole(b);
    std::string path = use_drawing(b);
    int count = 0;
    // The test's drawing has no subclass markers; its only entity is the hatch.
    double gdal_area = gdal_hatch_area(path, &count, "OGR_GEOMETRY LIKE '%POLYGON%'");
    ASSERT_EQ(count, 1);
    ASSERT_EQ(convert(b, SHPT_POLYGON), 0);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.records.size(), 1u);
    double ours = 0.0;
    for (const shp_part &p : out.records[0].parts) ours -= signed_area(p.vertices);
    EXPECT_NEAR(ours, gdal_area, 1e-9);
    EXPECT_NEAR(ours, 84.0, 1e-9);
}

} // namespace

namespace {

// Under the island check, closed polylines of the whole walk are nested at its end.
TEST_F(HandlersHatchTest, IslandCheckNestsClosedPolylinesOfTheWalk) {
    polygon_settings.IslandsCheck = 1;
    for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) {
        class_entity_switches.Polyline[c] = 1;
        class_entity_switches.Trace[c] = 0;
        class_entity_switches.Solid[c] = 0;
        class_entity_switches.Polyfacemesh[c] = 0;
        class_entity_switches.Face3d[c] = 0;
    }
    islands_check_active = 1; // what the column layout derives from the settings above
    dxf_builder b;
    b.lwpolyline({{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}}, true);
    b.lwpolyline({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, true);
    b.lwpolyline({{20, 0, 0}, {25, 0, 0}, {25, 5, 0}, {20, 5, 0}}, true);
    ASSERT_EQ(convert(b, SHPT_POLYGON), 0);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.records.size(), 2u);
    // Largest ring first: the square with its hole, then the lone square.
    ASSERT_EQ(out.records[0].parts.size(), 2u);
    EXPECT_NEAR(signed_area(out.records[0].parts[0].vertices), -100.0, 1e-9);
    EXPECT_NEAR(signed_area(out.records[0].parts[1].vertices), 4.0, 1e-9);
    ASSERT_EQ(out.records[1].parts.size(), 1u);
    EXPECT_NEAR(signed_area(out.records[1].parts[0].vertices), -25.0, 1e-9);
}

} // namespace

namespace {

// A hatch drawn with the extrusion (0, 0, -1) lies mirrored in x; its ring stays clockwise in the output.
TEST_F(HandlersHatchTest, ExtrudedHatchIsPlacedInWorldCoordinates) {
    dxf_builder b;
    b.entity("HATCH").point(10, 0, 0, 0).point(210, 0, 0, -1).g(2, "SOLID").g(70, 1).g(71, 0).g(91, 1);
    b.g(92, 1).g(93, 1).g(72, 3).point2(10, 5, 0).point2(11, 2, 0).g(40, 0.5).g(50, 0.0).g(51, 360.0).g(73, 1);
    b.g(97, 0);
    hatch_end(b);
    ASSERT_EQ(convert(b, SHPT_POLYGON), 0);
    shapefile_contents out = read_back();
    ASSERT_EQ(out.records.size(), 1u);
    EXPECT_NEAR(out.records[0].min_bound[0], -7.0, 1e-9);
    EXPECT_NEAR(out.records[0].max_bound[0], -3.0, 1e-9);
    EXPECT_NEAR(out.records[0].min_bound[1], -1.0, 1e-3);
    EXPECT_NEAR(out.records[0].max_bound[1], 1.0, 1e-3);
    EXPECT_LT(signed_area(out.records[0].parts[0].vertices), 0.0);
}

} // namespace

namespace {

// Hatches of different ring counts and sizes, for a drawing of them one after the other: the rings, the
// nesting and the records are built in buffers kept from hatch to hatch, so no hatch may see anything of
// the one before.
void hatch_with_two_holes(dxf_builder &b) {
    hatch_begin(b, 3);
    polyline_path(b, {{0, 0}, {30, 0}, {30, 20}, {0, 20}});
    polyline_path(b, {{2, 2}, {8, 2}, {8, 8}, {2, 8}});
    polyline_path(b, {{20, 10}, {26, 10}, {26, 16}, {20, 16}});
    hatch_end(b);
}
void hatch_triangle(dxf_builder &b) {
    hatch_begin(b, 1);
    polyline_path(b, {{100, 100}, {104, 100}, {100, 103}});
    hatch_end(b);
}
void hatch_bow_tie(dxf_builder &b) {
    hatch_begin(b, 1);
    polyline_path(b, {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}});
    hatch_end(b);
}
void hatch_long_ring_with_hole(dxf_builder &b) {
    // An outer ring of 60 corners, beyond the rings the simple ring test takes pair by pair.
    std::vector<std::pair<double, double>> outer;
    for (int k = 0; k < 60; ++k) outer.push_back({50 * std::cos(-2 * PI * k / 60), 50 * std::sin(-2 * PI * k / 60)});
    hatch_begin(b, 2);
    polyline_path(b, outer);
    polyline_path(b, {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}});
    hatch_end(b);
}
void hatch_with_repeated_corner(dxf_builder &b) {
    hatch_begin(b, 1);
    polyline_path(b, {{0, 0}, {6, 0}, {6, 0}, {6, 6}, {0, 6}});
    hatch_end(b);
}
void hatch_half_disc(dxf_builder &b) { clockwise_half_disc(b); }
void hatch_tiny_square(dxf_builder &b) {
    hatch_begin(b, 1);
    polyline_path(b, {{1e-7, 1e-7}, {2e-7, 1e-7}, {2e-7, 2e-7}, {1e-7, 2e-7}});
    hatch_end(b);
}

TEST_F(HandlersHatchTest, EachHatchOfADrawingGivesTheRecordsItGivesAlone) {
    const struct {
        const char *name;
        void (*build)(dxf_builder &b);
        std::vector<size_t> parts; // parts of each of its records
    } hatches[] = {
        {"outer ring with two holes", hatch_with_two_holes, {3}},
        {"triangle", hatch_triangle, {1}},
        {"bow tie", hatch_bow_tie, {1, 1}},
        {"long ring with a hole", hatch_long_ring_with_hole, {2}},
        {"repeated corner", hatch_with_repeated_corner, {1}},
        {"half disc", hatch_half_disc, {1}},
        {"tiny square", hatch_tiny_square, {1}},
        {"outer ring with two holes again", hatch_with_two_holes, {3}},
    };
    std::vector<shp_record> alone;
    for (const auto &h : hatches) {
        SCOPED_TRACE(h.name);
        dxf_builder b;
        h.build(b);
        ASSERT_EQ(convert(b, SHPT_POLYGON), 0);
        shapefile_contents out = read_back();
        ASSERT_EQ(out.records.size(), h.parts.size());
        for (size_t r = 0; r < out.records.size(); ++r) EXPECT_EQ(out.records[r].parts.size(), h.parts[r]);
        alone.insert(alone.end(), out.records.begin(), out.records.end());
        again();
    }
    // The same hatches twice over, in one drawing.
    dxf_builder b;
    for (int round = 0; round < 2; ++round)
        for (const auto &h : hatches) h.build(b);
    ASSERT_EQ(convert(b, SHPT_POLYGON), 0);
    shapefile_contents together = read_back();
    ASSERT_EQ(together.records.size(), 2 * alone.size());
    for (size_t r = 0; r < together.records.size(); ++r) {
        SCOPED_TRACE("record " + std::to_string(r));
        const shp_record &got = together.records[r], &want = alone[r % alone.size()];
        ASSERT_EQ(got.parts.size(), want.parts.size());
        for (size_t p = 0; p < got.parts.size(); ++p) {
            ASSERT_EQ(got.parts[p].vertices.size(), want.parts[p].vertices.size()) << "part " << p;
            for (size_t v = 0; v < got.parts[p].vertices.size(); ++v) {
                EXPECT_EQ(got.parts[p].vertices[v].x, want.parts[p].vertices[v].x) << "part " << p << " vertex " << v;
                EXPECT_EQ(got.parts[p].vertices[v].y, want.parts[p].vertices[v].y) << "part " << p << " vertex " << v;
            }
        }
    }
}

} // namespace
