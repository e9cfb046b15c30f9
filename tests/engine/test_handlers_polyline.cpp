// Tests of the heavy and bulge polyline handlers: arcs of bulged segments (direction, sagitta, threshold,
// closing arc), the closing rules in polygon, line, point and multipatch output for LWPOLYLINE and both
// heavy 2D and 3D POLYLINEs, duplicate vertices, elevation and extrusion, the records' columns, curve-fit
// and spline-fit vertices, polygon meshes, and the real drawings read back against GDAL's reading.
#include "engine/handlers_polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "polyline_fixture.h"
#include "support/ogr.h"

namespace {

// One VERTEX of a heavy POLYLINE written by a test.
struct heavy_vertex {
    double x, y, z;
    double bulge;
    int flags;
};

class HandlersPolylineTest : public PolylineFixture {
protected:
    // A heavy POLYLINE with its VERTEX entities and SEQEND.
    static void heavy(dxf_builder &b, int flags, const std::vector<heavy_vertex> &vertices, double elevation = 0,
                      int m = 0, int n = 0, double nz = 1, const std::string &layer = "0") {
        b.entity("POLYLINE", layer).g(66, 1).point(10, 0, 0, elevation).g(70, flags);
        if (m) b.g(71, m);
        if (n) b.g(72, n);
        if (nz != 1) b.point(210, 0, 0, nz);
        for (const heavy_vertex &v : vertices) {
            b.entity("VERTEX", layer).point(10, v.x, v.y, v.z);
            if (v.bulge != 0) b.g(42, v.bulge);
            if (v.flags) b.g(70, v.flags);
        }
        b.entity("SEQEND", layer);
    }
    // The points of one part.
    static std::vector<shp_vertex> points(const shapefile_contents &c, size_t record = 0, size_t part = 0) {
        if (record >= c.records.size() || part >= c.records[record].parts.size()) return {};
        return c.records[record].parts[part].vertices;
    }
    // The largest distance of a point from the x axis, signed by its side.
    static double extreme_y(const std::vector<shp_vertex> &v) {
        double best = 0;
        for (const shp_vertex &p : v)
            if (std::fabs(p.y) > std::fabs(best)) best = p.y;
        return best;
    }
    bool output_written() { return path_exists(scratch_file("out.shp")) && !read_back().records.empty(); }
};

// ---------------------------------------------------------------------------------------------------------
// Bulges
// ---------------------------------------------------------------------------------------------------------

// A bulged segment from (0, 0) to (2, 0) is an arc whose sagitta is bulge x half the chord, on the right of
// the direction of travel for a positive bulge (counter-clockwise) and on the left for a negative one; every
// inner point lies on the arc's circle. The same for an LWPOLYLINE and a heavy 2D POLYLINE.
TEST_F(HandlersPolylineTest, BulgeArcDirectionAndSagitta) {
    struct {
        const char *name;
        double bulge;
    } cases[] = {{"semicircle ccw", 1.0}, {"semicircle cw", -1.0}, {"shallow ccw", 0.25}, {"deep cw", -2.0}};
    for (int form = 0; form < 2; ++form)
        for (const auto &k : cases) {
            SCOPED_TRACE(std::string(k.name) + (form ? " heavy" : " light"));
            dxf_builder b;
            if (form)
                b.polyline2d({{0, 0, k.bulge}, {2, 0, 0}}, false);
            else
                b.lwpolyline({{0, 0, k.bulge}, {2, 0, 0}}, false);
            ASSERT_EQ(convert(b, 3), 0);
            std::vector<shp_vertex> v = points(read_back());
            ASSERT_GT(v.size(), 6u);
            EXPECT_DOUBLE_EQ(v.front().x, 0);
            EXPECT_DOUBLE_EQ(v.back().x, 2);
            EXPECT_NEAR(extreme_y(v), -k.bulge, 0.01);  // sagitta = bulge x chord / 2, below for ccw
            double angle = 4 * std::atan(k.bulge);
            double radius = 1.0 / std::sin(std::fabs(angle) / 2);
            double cy = (k.bulge > 0 ? 1 : -1) * (radius - std::fabs(k.bulge));  // the centre, at (1, cy)
            for (const shp_vertex &p : v) EXPECT_NEAR(std::hypot(p.x - 1, p.y - cy), radius, 1e-9);
            again();
        }
}

// A bulge of exactly 0.01 is a straight segment; 0.0101 is an arc.
TEST_F(HandlersPolylineTest, BulgeThreshold) {
    struct {
        double bulge;
        bool arc;
    } cases[] = {{0.01, false}, {-0.01, false}, {0.0101, true}, {-0.0101, true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.bulge);
        dxf_builder b;
        b.lwpolyline({{0, 0, k.bulge}, {100, 0, 0}}, false);
        ASSERT_EQ(convert(b, 3), 0);
        EXPECT_EQ(points(read_back()).size() > 2, k.arc);
        again();
    }
}

// A closed square whose four vertices all have bulge 1 is a ring of four semicircles: the closing segment
// is an arc too. The ring's area is the square's plus four half discs.
TEST_F(HandlersPolylineTest, ClosedSquareOfSemicircles) {
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form ? "heavy" : "light");
        std::vector<dxf_vertex> square = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        dxf_builder b;
        if (form)
            b.polyline2d(square, true);
        else
            b.lwpolyline(square, true);
        ASSERT_EQ(convert(b, 5), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 1u);
        std::vector<shp_vertex> v = points(c);
        ASSERT_GT(v.size(), 20u);
        EXPECT_EQ(v.front().x, v.back().x);
        EXPECT_EQ(v.front().y, v.back().y);
        const double mids[4][2] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
        double area = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            double d = 1e9;
            for (const auto &m : mids) d = std::fmin(d, std::fabs(std::hypot(v[i].x - m[0], v[i].y - m[1]) - 0.5));
            EXPECT_LT(d, 1e-9) << i;
            if (i + 1 < v.size()) area += v[i].x * v[i + 1].y - v[i + 1].x * v[i].y;
        }
        EXPECT_NEAR(std::fabs(area) / 2, 1 + M_PI / 2, 0.01);
        again();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Closing rules
// ---------------------------------------------------------------------------------------------------------

// The closing rules by output: a closed run repeats its first point; an open run whose ends lie within
// CloseTol is closed by snapping its last point (with CloseUnclosedPolys on); polygon and multipatch output
// take closed runs of four points or more only; line output takes every run with its own point count.
TEST_F(HandlersPolylineTest, ClosingRulesOfBulgePolylines) {
    struct {
        const char *name;
        std::vector<dxf_vertex> vertices;
        bool closed;
        int close_unclosed;
        int shape_type;
        int points;  // points of the one record, 0: no record
    } cases[] = {
        {"closed triangle polygon", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, true, 1, 5, 4},
        {"two vertices closed polygon", {{0, 0, 0}, {4, 0, 0}}, true, 1, 5, 0},
        {"nearly closed polygon", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0.00005, -0.00005, 0}}, false, 1, 5, 4},
        {"nearly closed, rule off", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0.00005, -0.00005, 0}}, false, 0, 5, 0},
        {"open polygon", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, false, 1, 5, 0},
        {"open line", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, false, 1, 3, 3},
        {"closed line", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, true, 1, 3, 4},
        {"open multipatch", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, false, 1, 31, 0},
        {"closed multipatch", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, true, 1, 31, 4},
    };
    class_entity_switches.Polyline[CLASS_MULTIPATCH] = 1;
    for (int form = 0; form < 2; ++form)
        for (const auto &k : cases) {
            SCOPED_TRACE(std::string(k.name) + (form ? " heavy" : " light"));
            geometry_settings.CloseUnclosedPolys = k.close_unclosed;
            dxf_builder b;
            if (form)
                b.polyline2d(k.vertices, k.closed);
            else
                b.lwpolyline(k.vertices, k.closed);
            b.line(100, 100, 0, 101, 101, 0);  // the output exists in every case
            class_entity_switches.Line[CLASS_POLYGON] = 0;
            class_entity_switches.Line[CLASS_POLYLINE] = 0;
            class_entity_switches.Line[CLASS_MULTIPATCH] = 0;
            ASSERT_EQ(convert(b, k.shape_type), 0);
            if (k.points == 0) {
                EXPECT_FALSE(output_written());
            } else {
                shapefile_contents c = read_back();
                ASSERT_EQ(c.records.size(), 1u);
                std::vector<shp_vertex> v = points(c);
                ASSERT_EQ(v.size(), static_cast<size_t>(k.points));
                if (k.closed || k.shape_type != 3) {
                    EXPECT_EQ(v.front().x, v.back().x);
                    EXPECT_EQ(v.front().y, v.back().y);
                }
            }
            again();
        }
}

// A heavy 2D polyline with two consecutive identical vertices keeps one, with the later one's bulge; a
// POLYLINE followed at once by its SEQEND gives nothing and takes no entity after it.
TEST_F(HandlersPolylineTest, HeavyDuplicatesAndEmptyPolyline) {
    dxf_builder b;
    heavy(b, 0, {{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {2, 0, 0, 1, 0}, {4, 0, 0, 0, 0}});
    heavy(b, 0, {});
    b.line(10, 10, 0, 11, 11, 0);
    ASSERT_EQ(convert(b, 3), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 2u);
    std::vector<shp_vertex> v = points(c);
    int at_two = 0;
    for (const shp_vertex &p : v) at_two += p.x == 2 && p.y == 0;
    EXPECT_EQ(at_two, 1);
    EXPECT_NEAR(extreme_y(v), -1, 0.01);
    EXPECT_EQ(value(c, 1, "ENTITY"), "LINE");
}

// The records of a heavy polyline describe the POLYLINE: its handle, its ENTITY name and its layer; the
// walk goes on after its SEQEND. Both the 2D kind (read at once) and the 3D kind (written at its SEQEND).
TEST_F(HandlersPolylineTest, HeavyRecordsDescribeThePolyline) {
    for (int flags : {0, 8}) {
        SCOPED_TRACE(flags);
        dxf_builder b;
        b.add_layer("ROADS", 3);
        heavy(b, flags, {{0, 0, 0, 0, 0}, {5, 0, 0, 0, flags ? 32 : 0}, {5, 5, 0, 0, flags ? 32 : 0}}, 0, 0, 0, 1,
              "ROADS");
        unsigned long seqend = b.last_handle();
        b.line(10, 10, 0, 11, 11, 0);
        ASSERT_EQ(convert(b, 3), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 2u);
        char polyline_handle[32];
        std::snprintf(polyline_handle, sizeof polyline_handle, "%lX", seqend - 3 - 1);
        EXPECT_EQ(value(c, 0, "HANDLE"), polyline_handle);
        EXPECT_EQ(value(c, 0, "ENTITY"), "POLYLINE");
        EXPECT_EQ(value(c, 0, "LAYER"), "ROADS");
        EXPECT_EQ(value(c, 1, "ENTITY"), "LINE");
        again();
    }
}

// 2D polylines lie at their elevation in the plane of their extrusion: (0, 0, -1) mirrors X, and Z is the
// elevation (as the OCS Z, so -Z in world coordinates when mirrored). The heavy form keeps its POLYLINE's
// extrusion although its SEQEND is current when it is written.
TEST_F(HandlersPolylineTest, ElevationAndExtrusion) {
    struct {
        const char *name;
        double nz;
        double x, z;
    } cases[] = {{"plain", 1, 3, 5}, {"mirrored", -1, -3, -5}};
    for (int form = 0; form < 2; ++form)
        for (const auto &k : cases) {
            SCOPED_TRACE(std::string(k.name) + (form ? " heavy" : " light"));
            output_settings.flg3D = 1;
            dxf_builder b;
            if (form) {
                heavy(b, 0, {{3, 1, 0, 0, 0}, {3, 4, 0, 0, 0}}, 5, 0, 0, k.nz);
            } else {
                b.lwpolyline({{3, 1, 0}, {3, 4, 0}}, false).g(38, 5.0);
                if (k.nz != 1) b.point(210, 0, 0, k.nz);
            }
            ASSERT_EQ(convert(b, 13), 0);
            std::vector<shp_vertex> v = points(read_back());
            ASSERT_EQ(v.size(), 2u);
            EXPECT_NEAR(v[0].x, k.x, 1e-12);
            EXPECT_NEAR(v[0].y, 1, 1e-12);
            EXPECT_NEAR(v[0].z, k.z, 1e-12);
            EXPECT_NEAR(v[1].y, 4, 1e-12);
            again();
        }
}

// Inside a block the polylines are read from the block's own entity list, less the block's base point and
// placed by the insert; a SEQEND that belongs to no POLYLINE (an INSERT's, or a stray one) writes nothing.
TEST_F(HandlersPolylineTest, PolylinesInBlocksAndStraySeqends) {
    for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Insert[c] = 1;
    dxf_builder b;
    b.begin_block("PLOT", 1, 1, 0);
    b.polyline2d({{1, 1, 0}, {3, 1, 1}, {3, 3, 0}}, false);
    heavy(b, 8, {{1, 1, 0, 0, 32}, {1, 5, 0, 0, 32}});
    b.lwpolyline({{2, 2, 0}, {4, 2, 0}}, false);
    b.end_block();
    b.insert("PLOT", 10, 0, 0);
    b.entity("SEQEND");
    heavy(b, 8, {{0, 0, 0, 0, 32}, {0, 1, 0, 0, 32}});
    b.entity("SEQEND");
    ASSERT_EQ(convert(b, 3), 0);
    shapefile_contents c = read_back();
    std::vector<std::vector<shp_vertex>> runs;
    for (const shp_record &r : c.records)
        for (const shp_part &p : r.parts) runs.push_back(p.vertices);
    ASSERT_EQ(runs.size(), 4u);
    size_t found = 0;
    for (const std::vector<shp_vertex> &v : runs) {
        if (v.size() > 3 && v.front().x == 10 && v.front().y == 0) {  // the bulged 2D polyline, shifted
            EXPECT_EQ(v.back().x, 12);
            EXPECT_EQ(v.back().y, 2);
            double high = 0;
            for (const shp_vertex &p : v) high = std::fmax(high, p.x);
            EXPECT_NEAR(high, 13, 0.01);  // the arc right of its chord from (12, 0) to (12, 2)
            ++found;
        } else if (v.size() == 2 && v[0].x == 10 && v[1].y == 4) {  // the 3D polyline
            ++found;
        } else if (v.size() == 2 && v[0].x == 11 && v[0].y == 1 && v[1].x == 13) {  // the LWPOLYLINE
            ++found;
        } else if (v.size() == 2 && v[0].x == 0 && v[1].y == 1) {  // the model-space one, written once
            ++found;
        }
    }
    EXPECT_EQ(found, 4u);
}

// Memory for the vertex table of a 2D polyline cannot be had: its vertices then reach the walk, and the
// polyline is written straight from vertex to vertex; a LINE after it is not lost.
TEST_F(HandlersPolylineTest, VertexTableWithoutMemory) {
    static void *(*const real)(void *, size_t) = buffers_realloc_hook;
    buffers_realloc_hook = [](void *p, size_t bytes) -> void * {
        return p == nullptr && bytes == BULGE_FIRST_STEP * sizeof(bulge_vertex) ? nullptr : real(p, bytes);
    };
    dxf_builder b;
    b.polyline2d({{0, 0, 1}, {2, 0, 0}, {2, 2, 0}}, false);
    b.line(10, 10, 0, 11, 11, 0);
    int result = convert(b, 3);
    buffers_realloc_hook = real;
    ASSERT_EQ(result, 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 2u);
    EXPECT_EQ(c.records[0].vertex_count(), 3u);
    EXPECT_EQ(value(c, 0, "ENTITY"), "POLYLINE");
    EXPECT_EQ(value(c, 1, "ENTITY"), "LINE");
}

// ---------------------------------------------------------------------------------------------------------
// 3D polylines, curve-fit and spline-fit polylines
// ---------------------------------------------------------------------------------------------------------

// A closed 3D polyline of four vertices is a polygon of five points; open it gives nothing in polygon output
// unless its last vertex lies within CloseTol of its first. In point output its four vertices are points,
// and a fifth (the first again) only with OutputClosingVertex on. Open, it is not a multipatch.
TEST_F(HandlersPolylineTest, ThreeDimensionalClosingRules) {
    const std::vector<heavy_vertex> square = {
        {0, 0, 1, 0, 32}, {4, 0, 2, 0, 32}, {4, 4, 3, 0, 32}, {0, 4, 4, 0, 32}};
    std::vector<heavy_vertex> nearly = square;
    nearly.push_back({0.00001, 0.00001, 1.00001, 0, 32});
    struct {
        const char *name;
        std::vector<heavy_vertex> vertices;
        int flags;
        int shape_type;
        int closing_vertex;
        std::vector<int> counts;  // points per record
    } cases[] = {
        {"closed polygon", square, 9, 15, 0, {5}},
        {"open polygon", square, 8, 15, 0, {}},
        {"nearly closed polygon", nearly, 8, 15, 0, {5}},
        {"closed points", square, 9, 11, 0, {1, 1, 1, 1}},
        {"closed points with closing vertex", square, 9, 11, 1, {1, 1, 1, 1, 1}},
        {"closed line", square, 9, 13, 0, {5}},
        {"open multipatch", square, 8, 31, 0, {}},
        {"closed multipatch", square, 9, 31, 0, {5}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        output_settings.OutputClosingVertex = k.closing_vertex;
        output_settings.flg3D = 1;
        class_entity_switches.Polyline[CLASS_MULTIPATCH] = 1;
        dxf_builder b;
        heavy(b, k.flags, k.vertices);
        ASSERT_EQ(convert(b, k.shape_type), 0);
        if (k.counts.empty()) {
            EXPECT_FALSE(output_written());
        } else {
            shapefile_contents c = read_back();
            ASSERT_EQ(c.records.size(), k.counts.size());
            for (size_t r = 0; r < k.counts.size(); ++r) EXPECT_EQ(c.records[r].vertex_count(), size_t(k.counts[r]));
            if (k.shape_type != 11) {
                std::vector<shp_vertex> v = points(c);
                EXPECT_EQ(v.front().z, v.back().z);
                double zsum = 0;
                for (size_t i = 0; i + 1 < v.size(); ++i) zsum += v[i].z;
                EXPECT_NEAR(zsum, 10, 1e-4);  // every vertex keeps its own Z
            }
        }
        again();
    }
}

// Fitted polylines give their fitted vertices as they are: a spline-fit polyline leaves out its frame
// control points; a curve-fit polyline keeps every vertex, its own (tangent flag) and the added ones, all of
// which lie on the curve.
TEST_F(HandlersPolylineTest, FittedPolylineVertices) {
    struct {
        const char *name;
        int flags;
        std::vector<heavy_vertex> vertices;
        std::vector<double> xs;
    } cases[] = {
        {"spline-fit", 4, {{0, 0, 0, 0, 16}, {1, 0, 0, 0, 8}, {5, 9, 0, 0, 16}, {2, 1, 0, 0, 8}, {3, 0, 0, 0, 8}},
         {1, 2, 3}},
        {"curve-fit", 2, {{0, 0, 0, 0, 2}, {1, 1, 0, 0, 1}, {2, 0, 0, 0, 2}, {3, -1, 0, 0, 1}, {4, 0, 0, 0, 2}},
         {0, 1, 2, 3, 4}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        dxf_builder b;
        heavy(b, k.flags, k.vertices);
        ASSERT_EQ(convert(b, 3), 0);
        std::vector<shp_vertex> v = points(read_back());
        ASSERT_EQ(v.size(), k.xs.size());
        for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].x, k.xs[i]);
        again();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Polygon meshes
// ---------------------------------------------------------------------------------------------------------

// A 3 by 4 mesh gives 6 cells; closed in N 8; closed in M and N 12: as polygons of five points each, or as
// the parts of one line. Each cell runs (r, c), (r+1, c), (r+1, c+1), (r, c+1), (r, c).
TEST_F(HandlersPolylineTest, MeshCells) {
    std::vector<heavy_vertex> grid;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) grid.push_back({double(c), double(r * 10), double(r + c), 0, 64});
    struct {
        const char *name;
        int flags;
        int shape_type;
        size_t records;
        size_t parts;
    } cases[] = {
        {"polygons", 16, 5, 6, 1}, {"polygons closed in N", 48, 5, 8, 1}, {"polygons closed in M and N", 49, 5, 12, 1},
        {"line parts", 16, 3, 1, 6}, {"line parts closed in N", 48, 3, 1, 8},
        {"line parts closed in M and N", 49, 3, 1, 12}, {"points", 16, 1, 0, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        dxf_builder b;
        heavy(b, k.flags, grid, 0, 3, 4);
        ASSERT_EQ(convert(b, k.shape_type), 0);
        if (k.records == 0) {
            EXPECT_FALSE(output_written());
            again();
            continue;
        }
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), k.records);
        ASSERT_EQ(c.records[0].parts.size(), k.parts);
        std::vector<shp_vertex> first = points(c);
        ASSERT_EQ(first.size(), 5u);
        // The first cell: (0, 0), (10 along M), (1, 10), (1, 0); polygons are written clockwise.
        std::set<std::pair<double, double>> corners;
        for (size_t i = 0; i < 4; ++i) corners.insert({first[i].x, first[i].y});
        EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{0, 0}, {0, 10}, {1, 0}, {1, 10}}));
        if (k.shape_type == 3) {
            EXPECT_EQ(first[1].x, 0);
            EXPECT_EQ(first[1].y, 10);
        }
        again();
    }
}

// A mesh with fewer vertices than M x N writes only the rows it filled; extra vertices are left out.
TEST_F(HandlersPolylineTest, MeshWithWrongVertexCount) {
    struct {
        const char *name;
        int vertices;
        size_t records;
    } cases[] = {{"one row and a half", 6, 0}, {"two rows", 8, 3}, {"extra vertices", 15, 6}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<heavy_vertex> grid;
        for (int i = 0; i < k.vertices; ++i) grid.push_back({double(i % 4), double(i / 4), 0, 0, 64});
        dxf_builder b;
        heavy(b, 16, grid, 0, 3, 4);
        b.line(100, 100, 0, 101, 101, 0);
        class_entity_switches.Line[CLASS_POLYGON] = 0;
        ASSERT_EQ(convert(b, 5), 0);
        if (k.records == 0) {
            EXPECT_FALSE(output_written());
        } else {
            shapefile_contents c = read_back();
            ASSERT_EQ(c.records.size(), k.records);
            for (const shp_record &r : c.records)
                for (const shp_vertex &p : r.parts[0].vertices) EXPECT_LE(p.y, 2);
        }
        again();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Real drawings
// ---------------------------------------------------------------------------------------------------------


double length_xy(const std::vector<double> &xy) {
    double total = 0;
    for (size_t i = 2; i + 1 < xy.size(); i += 2) total += std::hypot(xy[i] - xy[i - 2], xy[i + 1] - xy[i - 1]);
    return total;
}

// Handles of the POLYLINE and LWPOLYLINE entities of an ASCII drawing that have a bulge above 1 (an arc of
// more than half a turn).
std::set<std::string> polylines_with_major_arcs(const std::string &dxf_text) {
    std::set<std::string> handles;
    std::istringstream in(dxf_text);
    std::string code, value, kind, owner;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        int c = std::atoi(code.c_str());
        if (c == 0) {
            kind = value;
            if (kind != "VERTEX") owner.clear();
        } else if (c == 5 && (kind == "POLYLINE" || kind == "LWPOLYLINE")) {
            owner = value;
        } else if (c == 42 && !owner.empty() && std::fabs(std::atof(value.c_str())) > 1) {
            handles.insert(owner);
        }
    }
    return handles;
}

// Every POLYLINE and LWPOLYLINE of model space agrees with GDAL's reading of the same drawing: straight
// ones vertex for vertex, bulged ones (tessellated at another density) in their ends and their length.
// GDAL (3.6) draws an arc of a bulge above 1 as the complementary minor arc (its issue 1839): such polylines
// are compared in their ends only. Polyface meshes (GDAL: surfaces) are compared by the polyface tests.
TEST_F(HandlersPolylineTest, RealDrawingsAgreeWithOgr2ogr) {
    std::string folder;
    if (!testdata_folder("acadsharp", folder)) GTEST_SKIP() << "no test drawings";
    if (!ogr_available()) GTEST_SKIP() << "GDAL is not installed";
    size_t compared = 0;
    for (const char *name : {"sample_AC1009_ascii.dxf", "sample_AC1015_ascii.dxf", "sample_AC1018_ascii.dxf"}) {
        SCOPED_TRACE(name);
        std::string copy = scratch().copy_in(folder + "/" + name);
        ASSERT_FALSE(copy.empty());
        std::string drawing_text;
        ASSERT_TRUE(read_text_file(copy, drawing_text));
        std::set<std::string> major_arcs = polylines_with_major_arcs(drawing_text);
        std::snprintf(drawing_input_path, PATH_SIZE, "%s", copy.c_str());
        std::snprintf(selected_drawing_path, PATH_SIZE, "%s", copy.c_str());
        if (drawing_open(DRAWING_OPEN_QUERY) == 0) {
            build_layer_filter();
            for (int i = 0; i < layer_count; ++i) layer_table[i].translate = 1;
            TransAllLayers = LAYERS_SELECTED;
        }
        geometry_settings.CloseUnclosedPolys = 0;
        output_settings.ShapeType = 3;
        derive_output_values();
        std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("ours.shp").c_str());
        ASSERT_EQ(run_conversion(nullptr), 0);
        shapefile_contents ours = read_back("ours.shp");
        int handle_col = ours.field_index("HANDLE"), entity_col = ours.field_index("ENTITY");
        ASSERT_GE(handle_col, 0);
        std::map<std::string, std::vector<double>> our_lines;
        for (size_t r = 0; r < ours.records.size(); ++r) {
            const std::string &entity = ours.values[r][entity_col];
            if (entity != "POLYLINE" && entity != "LWPOLYLINE") continue;
            std::vector<double> xy;
            for (const shp_vertex &v : ours.records[r].parts[0].vertices) xy.insert(xy.end(), {v.x, v.y});
            our_lines[ours.values[r][handle_col]] = xy;
        }
        std::string csv = scratch_file("ogr.csv"), log;
        if (run_ogr2ogr({"--config", "DXF_INLINE_BLOCKS", "FALSE", "-f", "CSV", csv, copy, "entities", "-lco",
                         "GEOMETRY=AS_WKT"},
                        log) != 0) {
            again();
            continue;
        }
        std::string text;
        ASSERT_TRUE(read_text_file(csv, text));
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);
        std::vector<std::string> header = csv_fields(line);
        auto col = [&](const char *n) {
            for (size_t i = 0; i < header.size(); ++i)
                if (header[i] == n) return static_cast<int>(i);
            return -1;
        };
        int wkt = col("WKT"), handle = col("EntityHandle"), paper = col("PaperSpace");
        ASSERT_GE(wkt, 0);
        double extent = std::fabs(drawing_extmax.x - drawing_extmin.x) + std::fabs(drawing_extmax.y - drawing_extmin.y);
        double tolerance = 1e-6 * std::max(extent, 1.0);
        size_t matched = 0, surfaces = 0;
        while (std::getline(in, line)) {
            std::vector<std::string> f = csv_fields(line);
            if (f.size() < header.size() || (paper >= 0 && f[paper] == "1")) continue;
            auto found = our_lines.find(f[handle]);
            if (found == our_lines.end()) continue;
            if (f[wkt].find("LINESTRING") == std::string::npos) {
                ++surfaces;
                continue;
            }
            ++matched;
            std::vector<double> xy = wkt_xy(f[wkt]);
            const std::vector<double> &mine = found->second;
            ASSERT_GE(xy.size(), 2u) << f[handle];
            if (xy.size() == mine.size()) {
                for (size_t i = 0; i < xy.size(); ++i) EXPECT_NEAR(mine[i], xy[i], tolerance) << f[handle];
                continue;
            }
            EXPECT_NEAR(mine[0], xy[0], tolerance) << f[handle];
            EXPECT_NEAR(mine[1], xy[1], tolerance) << f[handle];
            EXPECT_NEAR(mine[mine.size() - 2], xy[xy.size() - 2], tolerance) << f[handle];
            EXPECT_NEAR(mine.back(), xy.back(), tolerance) << f[handle];
            if (major_arcs.count(f[handle]) == 0) {
                EXPECT_NEAR(length_xy(mine), length_xy(xy), 2e-3 * length_xy(xy) + tolerance) << f[handle];
            }
        }
        EXPECT_EQ(matched + surfaces, our_lines.size());
        compared += matched;
        again();
    }
    EXPECT_GT(compared, 0u);
}

}  // namespace
