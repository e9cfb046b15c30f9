// Tests of the line-like entity handlers: each kind converted from a small drawing and read back, in line,
// polygon, point and multipatch outputs, with object coordinate systems, invisible 3DFACE edges, spline
// sampling and the kinds that produce nothing.
#include "engine/handlers_line.h"

#include <gtest/gtest.h>

#include <cmath>

#include "spine_fixture.h"
#include "support/ogr.h"

namespace {

class HandlersLineTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        output_settings.TransInMemory = 0;
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Arc[c] = 1;
    }
    // Centre of the record's bounds.
    static void centre(const shp_record &r, double *x, double *y) {
        *x = (r.min_bound[0] + r.max_bound[0]) / 2;
        *y = (r.min_bound[1] + r.max_bound[1]) / 2;
    }
    // Vertices of one part as "x,y;x,y;...".
    static std::string part_text(const shp_part &p) {
        std::string s;
        char buf[64];
        for (const shp_vertex &v : p.vertices) {
            std::snprintf(buf, sizeof buf, "%g,%g;", v.x, v.y);
            s += buf;
        }
        return s;
    }
};

// A CIRCLE is a closed ring in polygon output, a polyline in line output; mirrored by its extrusion
// (0, 0, -1) its centre's X changes sign.
TEST_F(HandlersLineTest, CircleRingsAndExtrusion) {
    struct {
        const char *name;
        int shape_type;
        double nz;
        double cx;
    } cases[] = {
        {"polygon", 5, 1, 5},
        {"line", 3, 1, 5},
        {"mirrored polygon", 5, -1, -5},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        dxf_builder b;
        b.entity("CIRCLE").point(10, 5, 5, 0).g(40, 2.0).point(210, 0, 0, k.nz);
        ASSERT_EQ(convert(b, k.shape_type), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 1u);
        const shp_part &ring = c.records[0].parts[0];
        ASSERT_GT(ring.vertices.size(), 30u);
        EXPECT_DOUBLE_EQ(ring.vertices.front().x, ring.vertices.back().x);
        EXPECT_DOUBLE_EQ(ring.vertices.front().y, ring.vertices.back().y);
        double x, y;
        centre(c.records[0], &x, &y);
        EXPECT_NEAR(x, k.cx, 1e-9);
        EXPECT_NEAR(y, 5, 1e-9);
        for (const shp_vertex &v : ring.vertices) EXPECT_NEAR(std::hypot(v.x - k.cx, v.y - 5), 2.0, 1e-9);
        reset_all();
        SetUp();
    }
}

// With Arc and CircleCenter on in point output, a circle gives its outline points, then its centre, and the
// centre of a mirrored circle lies in the circle's plane.
TEST_F(HandlersLineTest, CircleCentreFollowsTheOutline) {
    class_entity_switches.CircleCenter[CLASS_POINT] = 1;
    dxf_builder b;
    b.entity("CIRCLE").point(10, 5, 5, 0).g(40, 1.0).point(210, 0, 0, -1);
    ASSERT_EQ(convert(b, 1), 0);
    shapefile_contents c = read_back();
    ASSERT_GT(c.records.size(), 2u);
    const shp_vertex &last = c.records.back().parts[0].vertices[0];
    EXPECT_NEAR(last.x, -5.0, 1e-12);
    EXPECT_NEAR(last.y, 5.0, 1e-12);
    EXPECT_NEAR(std::hypot(c.records[0].parts[0].vertices[0].x + 5, c.records[0].parts[0].vertices[0].y - 5), 1.0,
                1e-9);
}

// A partial ARC is a polyline in line output and nothing in polygon and multipatch output; a full one is a
// ring everywhere.
TEST_F(HandlersLineTest, ArcOpenOrClosedByOutput) {
    struct {
        const char *name;
        int shape_type;
        double end_deg;
        size_t records;
    } cases[] = {
        {"partial line", 3, 90, 1}, {"partial polygon", 5, 90, 0}, {"partial multipatch", 31, 90, 0},
        {"full polygon", 5, 360, 1}, {"full multipatch", 31, 360, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        dxf_builder b;
        b.arc(0, 0, 0, 3, 0, k.end_deg);
        b.line(100, 100, 0, 101, 101, 0);  // keeps the output from being empty in every case
        class_entity_switches.Line[CLASS_POLYGON] = 0;
        ASSERT_EQ(convert(b, k.shape_type), 0);
        if (k.records == 0) {
            EXPECT_FALSE(path_exists(scratch_file("out.shp")) && read_back().records.size() > 0);
        } else {
            shapefile_contents c = read_back();
            ASSERT_GE(c.records.size(), 1u);
            const shp_vertex &first = c.records[0].parts[0].vertices.front();
            EXPECT_NEAR(std::hypot(first.x, first.y), 3.0, 1e-9);
        }
        reset_all();
        SetUp();
    }
}

// SOLID corners run 1, 2, 4, 3; equal third and fourth corners make a triangle; point output has no
// closing point.
TEST_F(HandlersLineTest, SolidCornerOrderAndTriangle) {
    struct {
        const char *name;
        int shape_type;
        double c4x, c4y;
        const char *expected;
    } cases[] = {
        {"quad line", 3, 1, 1, "0,0;1,0;1,1;0,1;0,0;"},
        {"triangle line", 3, 0, 1, "0,0;1,0;0,1;0,0;"},
        {"triangle polygon", 5, 0, 1, "0,0;0,1;1,0;0,0;"},  // clockwise as an outer ring
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        dxf_builder b;
        b.entity("SOLID").point(10, 0, 0, 0).point(11, 1, 0, 0).point(12, 0, 1, 0).point(13, k.c4x, k.c4y, 0);
        ASSERT_EQ(convert(b, k.shape_type), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 1u);
        EXPECT_EQ(part_text(c.records[0].parts[0]), k.expected);
        reset_all();
        SetUp();
    }
    dxf_builder b;
    b.entity("SOLID").point(10, 0, 0, 0).point(11, 1, 0, 0).point(12, 0, 1, 0).point(13, 0, 1, 0);
    class_entity_switches.Solid[CLASS_POINT] = 1;
    ASSERT_EQ(convert(b, 1), 0);
    EXPECT_EQ(read_back().records.size(), 3u);
}

// Invisible 3DFACE edges with invis_3dface_edges 0 split the face into parts; in polygon output the face is
// always whole.
TEST_F(HandlersLineTest, Face3dInvisibleEdges) {
    struct {
        const char *name;
        int flags;
        bool triangle;
        int shape_type;
        std::vector<std::string> parts;
    } cases[] = {
        {"all visible", 0, false, 3, {"0,0;1,0;1,1;0,1;0,0;"}},
        {"edge 2 to 3", 2, false, 3, {"0,0;1,0;", "1,1;0,1;0,0;"}},
        {"first edge", 1, false, 3, {"1,0;1,1;0,1;0,0;"}},
        {"all invisible", 15, false, 3, {}},
        {"triangle ignores bit 8", 8, true, 3, {"0,0;1,0;1,1;0,0;"}},
        {"polygon whole", 15, false, 5, {"0,0;0,1;1,1;1,0;0,0;"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        polygon_settings.invis_3dface_edges = 0;
        dxf_builder b;
        b.entity("3DFACE").point(10, 0, 0, 0).point(11, 1, 0, 0).point(12, 1, 1, 0);
        if (k.triangle)
            b.point(13, 1, 1, 0);
        else
            b.point(13, 0, 1, 0);
        b.g(70, k.flags);
        ASSERT_EQ(convert(b, k.shape_type), 0);
        if (k.parts.empty()) {
            EXPECT_FALSE(path_exists(scratch_file("out.shp")));
        } else {
            shapefile_contents c = read_back();
            ASSERT_EQ(c.records.size(), 1u);
            ASSERT_EQ(c.records[0].parts.size(), k.parts.size());
            for (size_t p = 0; p < k.parts.size(); ++p) EXPECT_EQ(part_text(c.records[0].parts[p]), k.parts[p]);
        }
        reset_all();
        SetUp();
    }
}

// A full ELLIPSE is a polygon, a half one nothing in polygon output and a polyline in line output; a
// mirrored ellipse stays where its world-coordinate centre says, at its own elevation.
TEST_F(HandlersLineTest, EllipseClosedHalfAndMirrored) {
    struct {
        const char *name;
        int shape_type;
        double end_param;
        double nz;
        size_t records;
    } cases[] = {
        {"full polygon", 15, 2 * M_PI, 1, 1},
        {"half polygon", 15, M_PI, 1, 0},
        {"half line", 13, M_PI, 1, 1},
        {"mirrored full", 15, 2 * M_PI, -1, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        output_settings.flg3D = 1;
        dxf_builder b;
        b.entity("ELLIPSE").point(10, 5, 5, 2).point(11, 4, 0, 0).g(40, 0.5).g(41, 0.0).g(42, k.end_param);
        b.point(210, 0, 0, k.nz);
        b.line(50, 50, 0, 51, 51, 0);
        class_entity_switches.Line[CLASS_POLYGON] = 0;
        ASSERT_EQ(convert(b, k.shape_type), 0);
        if (k.records == 0) {
            EXPECT_FALSE(path_exists(scratch_file("out.shp")));
        } else {
            shapefile_contents c = read_back();
            ASSERT_EQ(c.records.size(), k.shape_type == 13 ? 2u : 1u);
            const shp_record &r = c.records[0];
            EXPECT_NEAR(r.min_bound[0], 1.0, 1e-9);
            EXPECT_NEAR(r.max_bound[0], 9.0, 1e-9);
            EXPECT_NEAR(r.max_bound[1], 7.0, 1e-9);
            EXPECT_NEAR(r.min_bound[2], 2.0, 1e-12);
            EXPECT_NEAR(r.max_bound[2], 2.0, 1e-12);
        }
        reset_all();
        SetUp();
    }
}

// Every polygon ring is closed exactly, its last point equal to its first: full ellipses with their major
// axes along x and turned (their tessellation ends a rounding away from the start), and GDAL reads the
// output with no complaint about an open ring.
TEST_F(HandlersLineTest, EllipseRingsClosedExactly) {
    const struct {
        double cx, cy, mx, my, ratio, start;
    } cases[] = {{0, 0, 4, 0, 0.5, 0},       {0, 0, 3, 2, 0.3, 0},      {0, 0, 0, -7.5, 0.9, 1.0},
                 {0, 0, 1e-3, 1e-3, 0.5, 0}, {1234567.25, 7654321.5, 4, 0, 0.5, 0}};
    dxf_builder b;
    for (const auto &k : cases)
        b.entity("ELLIPSE").point(10, k.cx, k.cy, 0).point(11, k.mx, k.my, 0).g(40, k.ratio)
            .g(41, k.start).g(42, k.start + 2 * M_PI);
    ASSERT_EQ(convert(b, 5), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), sizeof cases / sizeof cases[0]);
    for (const shp_record &r : c.records) {
        ASSERT_EQ(r.parts.size(), 1u);
        const auto &v = r.parts[0].vertices;
        ASSERT_GE(v.size(), 4u);
        EXPECT_EQ(v.front().x, v.back().x);
        EXPECT_EQ(v.front().y, v.back().y);
    }
    if (!ogr_available()) return;
    std::string log;
    ASSERT_EQ(run_ogrinfo({"-ro", "-al", "-q", scratch_file("out.shp")}, log), 0) << log;
    EXPECT_EQ(log.find("Non closed ring"), std::string::npos) << log;
}

// Spline sampling: a closed spline of 4 control points gives 75 samples and its closing point (the curve
// runs on the knots of its own 4 points, from the first to the last), an open one of 60 gives 480.
TEST_F(HandlersLineTest, SplineSampleCounts) {
    struct {
        const char *name;
        int controls;
        bool closed;
        size_t vertices;
    } cases[] = {
        {"closed 4", 4, true, 76},
        {"open 60", 60, false, 480},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        dxf_builder b;
        b.entity("SPLINE").g(70, k.closed ? 1 : 0).g(71, 3).g(72, 0).g(73, k.controls).g(74, 0);
        for (int i = 0; i < k.controls; ++i) {
            double a = 2 * M_PI * i / k.controls;
            if (k.closed)
                b.point(10, 10 * std::cos(a), 10 * std::sin(a), 0);
            else
                b.point(10, i, (i % 2) * 2.0, 0);
        }
        ASSERT_EQ(convert(b, 3), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 1u);
        const shp_part &p = c.records[0].parts[0];
        EXPECT_EQ(p.vertices.size(), k.vertices);
        if (k.closed) {
            EXPECT_EQ(p.vertices.front().x, p.vertices.back().x);
            EXPECT_EQ(p.vertices.front().y, p.vertices.back().y);
        } else {
            EXPECT_NEAR(p.vertices.back().x, k.controls - 1, 1e-9);
        }
        reset_all();
        SetUp();
    }
}

// POINT is written only when its switch is on; the kinds without geometry write nothing.
TEST_F(HandlersLineTest, PointSwitchAndKindsWithoutOutput) {
    dxf_builder b;
    b.point_entity(3, 4, 5);
    b.entity("XLINE").point(10, 0, 0, 0).point(11, 1, 0, 0);
    b.entity("RAY").point(10, 0, 0, 0).point(11, 1, 0, 0);
    output_settings.flg3D = 1;
    ASSERT_EQ(convert(b, 11), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_EQ(c.records[0].parts[0].vertices[0].z, 5.0);
    reset_all();
    SetUp();
    class_entity_switches.Point[CLASS_POINT] = 0;
    dxf_builder none;
    none.point_entity(3, 4, 5);
    ASSERT_EQ(convert(none, 1), 0);
    EXPECT_FALSE(path_exists(scratch_file("out.shp")));
}

TEST(RunIsCollinear, Cases) {
    struct {
        std::vector<double> x, y;
        bool expected;
    } cases[] = {
        {{0}, {0}, false},
        {{0, 1}, {0, 5}, true},
        {{0, 1, 2, 3}, {0, 1, 2, 3}, true},
        {{0, 1, 2, 0}, {0, 0, 1, 0}, false},
    };
    for (const auto &k : cases)
        EXPECT_EQ(run_is_collinear(k.x.data(), k.y.data(), static_cast<int>(k.x.size())), k.expected);
}

}  // namespace
