// Tests of the shape record writers: the region's clip modes at the edge (through whole conversions), the
// elevation treatment, Z and M shape types, kept rings for the island check, and the write failure that
// ends a set with an error instead of "no entities".
#include "engine/writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "spine_fixture.h"
#include "support/ogr.h"

namespace {

class WritersTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        output_settings.TransInMemory = 0;
        area_settings.WholeArea = 0;
        area_settings.minx = 0;
        area_settings.miny = 0;
        area_settings.maxx = 10;
        area_settings.maxy = 10;
    }
};

// Region cases by clip mode: records and parts written.
TEST_F(WritersTest, ClipModesAtTheRegionEdge) {
    struct {
        const char *name;
        int mode;
        int shape_type;
        std::vector<std::vector<double>> lines;  // x1, y1, x2, y2, ... of one LWPOLYLINE-like run of LINEs
        size_t records;
        size_t parts;           // parts of the first record
        double first_x;         // first vertex of the first record
    } cases[] = {
        {"inside, mode 1", 1, 3, {{1, 1, 9, 9}}, 1, 1, 1},
        {"on the edge counts as inside, mode 3", 3, 3, {{0, 0, 10, 10}}, 1, 1, 0},
        {"half out, mode 1 clips", 1, 3, {{5, 5, 15, 5}}, 1, 1, 5},
        {"half out, mode 2 whole", 2, 3, {{5, 5, 15, 5}}, 1, 1, 5},
        {"half out, mode 3 dropped", 3, 3, {{5, 5, 15, 5}}, 0, 0, 0},
        {"through without a vertex inside, mode 1", 1, 3, {{-5, 5, 15, 5}}, 1, 1, 0},
        {"through without a vertex inside, mode 2", 2, 3, {{-5, 5, 15, 5}}, 1, 1, -5},
        {"outside", 1, 3, {{20, 20, 30, 30}}, 0, 0, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        area_settings.ClippingMethodLines = k.mode;
        dxf_builder b;
        for (const auto &l : k.lines) b.line(l[0], l[1], 0, l[2], l[3], 0);
        ASSERT_EQ(convert(b, k.shape_type), 0);
        if (k.records == 0) {
            EXPECT_FALSE(path_exists(scratch_file("out.shp")));
        } else {
            shapefile_contents c = read_back();
            ASSERT_EQ(c.records.size(), k.records);
            ASSERT_EQ(c.records[0].parts.size(), k.parts);
            EXPECT_DOUBLE_EQ(c.records[0].parts[0].vertices[0].x, k.first_x);
        }
        reset_all();
        SetUp();
    }
}

// A run that leaves the region and comes back (a degree-1 SPLINE through its control points) is one record
// of two parts in clip mode 1, with LENGTH the length inside; mode 2 writes it whole, mode 3 drops it.
TEST_F(WritersTest, LeaveAndReturnGivesTwoParts) {
    struct {
        int mode;
        size_t records, parts;
        double length;
    } cases[] = {{1, 1, 2, 16.0}, {2, 1, 1, 0}, {3, 0, 0, 0}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.mode);
        area_settings.ClippingMethodLines = k.mode;
        dxf_builder b;
        b.entity("SPLINE").g(70, 0).g(71, 1).g(72, 0).g(73, 4).g(74, 0);
        b.point(10, 2, 5, 0).point(10, 15, 5, 0).point(10, 15, 8, 0).point(10, 2, 8, 0);
        ASSERT_EQ(convert(b, 3), 0);
        if (k.records == 0) {
            EXPECT_FALSE(path_exists(scratch_file("out.shp")));
        } else {
            shapefile_contents c = read_back();
            ASSERT_EQ(c.records.size(), 1u);
            ASSERT_EQ(c.records[0].parts.size(), k.parts);
            EXPECT_NEAR(c.records[0].max_bound[0], k.mode == 1 ? 10.0 : 15.0, 1e-9);
            if (k.mode == 1) {
                EXPECT_NEAR(std::stod(value(c, 0, "LENGTH")), k.length, 1e-9);
            }
        }
        reset_all();
        SetUp();
    }
}

// A polygon around the whole region has no vertex inside and is still written in modes 1 and 2.
TEST_F(WritersTest, EnclosingPolygonIsKept) {
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        area_settings.ClippingMethodPolygon = mode;
        class_entity_switches.Arc[CLASS_POLYGON] = 1;
        dxf_builder b;
        b.circle(5, 5, 0, 50);
        ASSERT_EQ(convert(b, 5), 0);
        EXPECT_EQ(path_exists(scratch_file("out.shp")), mode != 3);
        reset_all();
        SetUp();
    }
}

// ELEVATION by the elevation treatment on a 3DLINE-like LINE from z 2 to z 8.
TEST_F(WritersTest, ElevationTreatment) {
    struct {
        int treatment;
        double expected;
    } cases[] = {{1, 8}, {2, 2}, {4, 5}, {0, 0}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.treatment);
        attribute_settings.working_ElevationTreatment = k.treatment;
        dxf_builder b;
        b.line(0, 0, 2, 1, 1, 8);
        ASSERT_EQ(convert(b, 13), 0);
        EXPECT_DOUBLE_EQ(std::stod(value(read_back(), 0, "ELEVATION")), k.expected);
        reset_all();
        SetUp();
        area_settings.WholeArea = 1;
    }
}

// Z and M shape types of points, multipoints and lines: lines store Z only with 3D on, points their
// vertex's Z, M types none.
TEST_F(WritersTest, ZAndMShapeTypes) {
    struct {
        int shape_type;
        int three_d;
        double z;
    } cases[] = {{11, 1, 7}, {11, 0, 7}, {21, 1, 0}, {13, 1, 7}, {13, 0, 0}, {23, 1, 0}, {8, 1, 0}, {18, 1, 7}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.shape_type * 10 + k.three_d);
        area_settings.WholeArea = 1;
        output_settings.flg3D = k.three_d;
        dxf_builder b;
        b.line(1, 2, 7, 3, 4, 7);
        class_entity_switches.Line[CLASS_MULTIPOINT] = 1;
        ASSERT_EQ(convert(b, k.shape_type), 0);
        shapefile_contents c = read_back();
        EXPECT_EQ(c.shape_type, k.shape_type);
        ASSERT_GE(c.records.size(), 1u);
        EXPECT_DOUBLE_EQ(c.records[0].parts[0].vertices[0].z, k.z);
        EXPECT_DOUBLE_EQ(c.records[0].parts[0].vertices[0].x, 1.0);
        reset_all();
        SetUp();
    }
}

// A failed shape write ends the set with an error, and is never reported as "no entities".
TEST_F(WritersTest, FailedWriteIsAnError) {
    area_settings.WholeArea = 1;
    output_settings.SaveFileType = SAVE_SHAPEFILE;
    output_settings.ShapeType = 3;
    derive_output_values();
    vertex_buffer.request = 4;
    ASSERT_EQ(grow_vertex_buffer(), 1);
    vertex_buffer.x[0] = 0, vertex_buffer.y[0] = 0, vertex_buffer.z[0] = 0;
    vertex_buffer.x[1] = 1, vertex_buffer.y[1] = 1, vertex_buffer.z[1] = 0;
    vertex_buffer.count = 2;
    // No geometry file is open: the write cannot happen.
    EXPECT_EQ(emit_polyline(2), 0);
    EXPECT_EQ(writers_error, WRITE_FAILED);
    EXPECT_EQ(records_written, 0);
    EXPECT_NE(recorded().messages.find("could not write"), std::string::npos);
}

}  // namespace

namespace {

// GDAL reads every kind of Shapefile the writers make, with the shape type asked for and without a
// warning or error.
TEST_F(WritersTest, GdalReadsEveryShapeTypeWithoutAWarning) {
    if (!ogr_available()) GTEST_SKIP() << "GDAL is not installed";
    const struct {
        int shape_type;
        const char *geometry;  // ogrinfo's "Geometry:" line
    } cases[] = {
        {1, "Point"},          {3, "Line String"},     {5, "Polygon"},        {8, "Multi Point"},
        {11, "3D Point"},      {13, "3D Line String"}, {15, "3D Polygon"},    {18, "3D Multi Point"},
        {21, "Point"},         {23, "Line String"},    {25, "Polygon"},       {28, "Multi Point"},
        {31, "Unknown (any)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape_type);
        reset_all();
        SetUp();
        area_settings.WholeArea = 1;
        for (int k = 0; k < OUTPUT_CLASS_COUNT; ++k) {
            class_entity_switches.Line[k] = 1;
            class_entity_switches.Polyline[k] = 1;
            class_entity_switches.Face3d[k] = 1;
            class_entity_switches.Point[k] = 1;
        }
        dxf_builder b;
        b.line(0, 0, 1, 4, 0, 2);
        b.lwpolyline({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}}, true);
        b.point_entity(1, 1, 5);
        b.entity("3DFACE").point(10, 0, 0, 0).point(11, 1, 0, 0).point(12, 1, 1, 1).point(13, 0, 1, 1);
        std::string name = "kind" + std::to_string(c.shape_type) + ".shp";
        ASSERT_EQ(convert(b, c.shape_type, name), 0);
        std::string output;
        ASSERT_EQ(run_ogrinfo({"-ro", "-al", "-so", scratch_file(name)}, output), 0) << output;
        EXPECT_EQ(output.find("Warning 1:"), std::string::npos) << output;
        EXPECT_EQ(output.find("ERROR 1:"), std::string::npos) << output;
        EXPECT_NE(output.find(std::string("Geometry: ") + c.geometry), std::string::npos) << output;
        EXPECT_EQ(output.find("Feature Count: 0"), std::string::npos) << output;
    }
}

// The writers' kept shape object is the object shapelib's SHPCreateObject makes from the same values, field
// for field, and a file written from it holds the same bytes: every shape type, records without parts,
// with parts, with part types, without Z and without vertices.
TEST_F(WritersTest, KeptShapeObjectIsShapelibsObject) {
    const int types[] = {SHPT_POINT,   SHPT_ARC,     SHPT_POLYGON,  SHPT_MULTIPOINT, SHPT_POINTZ,
                         SHPT_ARCZ,    SHPT_POLYGONZ, SHPT_MULTIPOINTZ, SHPT_POINTM,  SHPT_ARCM,
                         SHPT_POLYGONM, SHPT_MULTIPOINTM, SHPT_MULTIPATCH};
    const double x[9] = {0, 4, 4, 0, 0, 1, 2, 2, 1}, y[9] = {0, 0, 3, 3, 0, 1, 1, 2, 1};
    const double z[9] = {1, 2, 3, 4, 1, -5, 6, 7.5, -5};
    const int starts[2] = {0, 5}, part_types[2] = {SHPP_OUTERRING, SHPP_INNERRING};
    struct shape_case {
        const char *name;
        int id, parts;
        const int *starts, *types;
        int n;
        bool with_z;
    } shapes[] = {
        {"one vertex", -1, 0, nullptr, nullptr, 1, true},
        {"one run", -1, 0, nullptr, nullptr, 5, true},
        {"two parts", 7, 2, starts, nullptr, 9, true},
        {"two typed parts", 3, 2, starts, part_types, 9, true},
        {"no Z", -1, 0, nullptr, nullptr, 5, false},
        {"no vertex", -1, 0, nullptr, nullptr, 0, true},
    };
    auto bytes = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (int type : types) {
        std::string ours = scratch_file("ours_" + std::to_string(type)),
                    theirs = scratch_file("theirs_" + std::to_string(type));
        SHPHandle a = SHPCreate(ours.c_str(), type), b = SHPCreate(theirs.c_str(), type);
        ASSERT_TRUE(a && b);
        for (const shape_case &c : shapes) {
            SCOPED_TRACE(std::string(c.name) + " as type " + std::to_string(type));
            const double *zs = c.with_z ? z : nullptr;
            SHPObject *made = SHPCreateObject(type, c.id, c.parts, c.starts, c.types, c.n, x, y, zs, nullptr);
            SHPObject *kept = shape_object(type, c.id, c.parts, c.starts, c.types, c.n, x, y, zs);
            ASSERT_TRUE(made && kept);
            EXPECT_EQ(kept->nSHPType, made->nSHPType);
            EXPECT_EQ(kept->nShapeId, made->nShapeId);
            EXPECT_EQ(kept->bMeasureIsUsed, made->bMeasureIsUsed);
            ASSERT_EQ(kept->nParts, made->nParts);
            for (int p = 0; p < made->nParts; ++p) {
                EXPECT_EQ(kept->panPartStart[p], made->panPartStart[p]);
                if (type == SHPT_MULTIPATCH) {
                    EXPECT_EQ(kept->panPartType[p], made->panPartType[p]);
                }
            }
            ASSERT_EQ(kept->nVertices, made->nVertices);
            for (int v = 0; v < made->nVertices; ++v) {
                EXPECT_EQ(kept->padfX[v], made->padfX[v]);
                EXPECT_EQ(kept->padfY[v], made->padfY[v]);
                EXPECT_EQ(kept->padfZ[v], made->padfZ[v]);
                EXPECT_EQ(kept->padfM[v], made->padfM[v]);
            }
            const double kept_bounds[8] = {kept->dfXMin, kept->dfYMin, kept->dfZMin, kept->dfMMin,
                                           kept->dfXMax, kept->dfYMax, kept->dfZMax, kept->dfMMax};
            const double made_bounds[8] = {made->dfXMin, made->dfYMin, made->dfZMin, made->dfMMin,
                                           made->dfXMax, made->dfYMax, made->dfZMax, made->dfMMax};
            for (int k = 0; k < 8; ++k) EXPECT_EQ(kept_bounds[k], made_bounds[k]) << k;
            // Points take one vertex; a file of another kind takes records of its own type only.
            bool point = type == SHPT_POINT || type == SHPT_POINTZ || type == SHPT_POINTM;
            if (!point || c.n == 1) {
                EXPECT_GE(SHPWriteObject(a, -1, kept), 0);
                EXPECT_GE(SHPWriteObject(b, -1, made), 0);
            }
            SHPDestroyObject(made);
        }
        SHPClose(a);
        SHPClose(b);
        for (const char *extension : {".shp", ".shx"}) {
            std::string mine = bytes(ours + extension), shapelibs = bytes(theirs + extension);
            EXPECT_GT(mine.size(), 100u);
            EXPECT_TRUE(mine == shapelibs) << "type " << type << extension;
        }
    }
}

// The polygon records' extents are taken without shapelib when Z and M are all zero: bound for bound and
// bit for bit they must be shapelib's, ties of 0.0 and -0.0 and values that are not finite included.
TEST_F(WritersTest, PlanarExtentsAreShapelibsBitForBit) {
    const double specials[] = {0.0, -0.0, 1.0, -1.0, 1e300, -1e300, INFINITY, -INFINITY, NAN, 5e-324};
    std::mt19937 rng(99);
    for (int trial = 0; trial < 2000; ++trial) {
        const int n = trial == 0 ? 0 : 1 + static_cast<int>(rng() % 9);
        std::vector<double> x(n), y(n), zeros(n, 0.0);
        for (int k = 0; k < n; ++k) {
            x[k] = rng() % 2 ? specials[rng() % 10] : static_cast<double>(rng() % 5) - 2.0;
            y[k] = rng() % 2 ? specials[rng() % 10] : static_cast<double>(rng() % 5) - 2.0;
        }
        SHPObject theirs{}, ours{};
        theirs.nSHPType = ours.nSHPType = SHPT_POLYGON;
        theirs.nVertices = ours.nVertices = n;
        theirs.padfX = ours.padfX = x.data();
        theirs.padfY = ours.padfY = y.data();
        theirs.padfZ = ours.padfZ = zeros.data();
        theirs.padfM = ours.padfM = zeros.data();
        SHPComputeExtents(&theirs);
        compute_planar_extents(&ours);
        const double a[8] = {ours.dfXMin, ours.dfYMin, ours.dfZMin, ours.dfMMin,
                             ours.dfXMax, ours.dfYMax, ours.dfZMax, ours.dfMMax};
        const double b[8] = {theirs.dfXMin, theirs.dfYMin, theirs.dfZMin, theirs.dfMMin,
                             theirs.dfXMax, theirs.dfYMax, theirs.dfZMax, theirs.dfMMax};
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "trial " << trial;
    }
}

// Polygon records of many sizes one after the other, in plain and Z output: each holds its own parts and
// points alone (nothing of a larger record before it), every ring closed exactly (kept as it is when its
// last point is its first, that point made the first where it nearly meets it, the first added to an open
// one), parts of no points left out, and its bounds those of its points.
TEST_F(WritersTest, PolygonRecordsOfManySizesHoldTheirOwnClosedRings) {
    struct ring {
        std::vector<double> x, y, z;
    };
    for (int three_d = 0; three_d <= 1; ++three_d) {
        SCOPED_TRACE(three_d);
        area_settings.WholeArea = 1;
        output_settings.flg3D = three_d;
        output_settings.ShapeType = three_d ? SHPT_POLYGONZ : SHPT_POLYGON;
        derive_output_values();
        ASSERT_EQ(open_output_files(scratch_file("rings.shp").c_str()), 0);
        std::mt19937 rng(606 + three_d);
        std::uniform_real_distribution<double> coord(-100.0, 100.0);
        std::vector<std::vector<ring>> expected;
        for (int record = 0; record < 80; ++record) {
            // Large records now and then, so that the smaller ones after them find larger buffers.
            const int parts = 1 + static_cast<int>(rng() % (record % 9 == 0 ? 12 : 3));
            std::vector<double> x, y, z;
            std::vector<int> starts;
            std::vector<ring> kept;
            for (int p = 0; p < parts; ++p) {
                starts.push_back(static_cast<int>(x.size()));
                const unsigned kind = rng() % 5;
                if (kind == 4 && p > 0) continue; // a part of no points
                const int corners = 3 + static_cast<int>(rng() % (record % 9 == 0 ? 60 : 6));
                ring r;
                for (int k = 0; k < corners; ++k) {
                    r.x.push_back(coord(rng));
                    r.y.push_back(coord(rng));
                    r.z.push_back(coord(rng));
                }
                ring given = r;
                if (kind < 2) { // closed by its first point
                    given.x.push_back(r.x[0]), given.y.push_back(r.y[0]), given.z.push_back(r.z[0]);
                } else if (kind == 2) { // nearly closed
                    given.x.push_back(r.x[0] + 1e-12), given.y.push_back(r.y[0]), given.z.push_back(r.z[0]);
                }
                x.insert(x.end(), given.x.begin(), given.x.end());
                y.insert(y.end(), given.y.begin(), given.y.end());
                z.insert(z.end(), given.z.begin(), given.z.end());
                if (kind < 2) {
                    kept.push_back(given);
                } else if (kind == 2) {
                    given.x.back() = r.x[0];
                    kept.push_back(given);
                } else {
                    r.x.push_back(r.x[0]), r.y.push_back(r.y[0]), r.z.push_back(r.z[0]);
                    kept.push_back(r);
                }
            }
            ASSERT_EQ(emit_multipart_polygon(parts, starts.data(), static_cast<int>(x.size()), x.data(), y.data(),
                                             z.data(), 0),
                      1);
            expected.push_back(kept);
        }
        close_output_files();
        // The shapes alone (the table has no columns here), through shapelib's reader.
        SHPHandle h = SHPOpen(scratch_file("rings.shp").c_str(), "rb");
        ASSERT_NE(h, nullptr);
        int records = 0, type = 0;
        SHPGetInfo(h, &records, &type, nullptr, nullptr);
        ASSERT_EQ(records, static_cast<int>(expected.size()));
        for (int r = 0; r < records; ++r) {
            SCOPED_TRACE("record " + std::to_string(r));
            SHPObject *got = SHPReadObject(h, r);
            ASSERT_NE(got, nullptr);
            const std::vector<ring> &want = expected[static_cast<size_t>(r)];
            EXPECT_EQ(got->nSHPType, type);
            ASSERT_EQ(got->nParts, static_cast<int>(want.size()));
            double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
            int at = 0;
            for (int p = 0; p < got->nParts; ++p) {
                const ring &w = want[static_cast<size_t>(p)];
                EXPECT_EQ(got->panPartStart[p], at) << "part " << p;
                for (size_t v = 0; v < w.x.size() && at < got->nVertices; ++v, ++at) {
                    EXPECT_EQ(got->padfX[at], w.x[v]);
                    EXPECT_EQ(got->padfY[at], w.y[v]);
                    EXPECT_EQ(got->padfZ[at], three_d ? w.z[v] : 0.0);
                    const double q[3] = {w.x[v], w.y[v], w.z[v]};
                    for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], q[k]), high[k] = std::max(high[k], q[k]);
                }
            }
            EXPECT_EQ(got->nVertices, at);
            EXPECT_EQ(got->dfXMin, low[0]);
            EXPECT_EQ(got->dfYMin, low[1]);
            EXPECT_EQ(got->dfXMax, high[0]);
            EXPECT_EQ(got->dfYMax, high[1]);
            if (three_d) {
                EXPECT_EQ(got->dfZMin, low[2]);
                EXPECT_EQ(got->dfZMax, high[2]);
            }
            SHPDestroyObject(got);
        }
        SHPClose(h);
        reset_all();
        SetUp();
    }
}

// The parts of an insert go into one record per colour (parts of the same colour that do not follow each
// other in the block among them), without their parts of equal points and their repeated points, in
// plain and Z output and in an output of LINEs of polylines: every vertex of these records is the one the
// program wrote before the insert's points were handed to the writers without a copy.
TEST_F(WritersTest, InsertPartsAreGroupedAndCleaned) {
    auto drawing = [] {
        dxf_builder b;
        b.begin_block("LINES", 1, 0, 0);  // replayed from its parsed form
        b.entity("LINE").g(62, 1).point(10, 0, 0, 0).point(11, 1, 0, 0);
        b.entity("LINE").g(62, 2).point(10, 0, 1, 1).point(11, 1, 1, 2);
        b.entity("LINE").g(62, 1).point(10, 2, 2, 0).point(11, 2, 2, 0);  // one point twice
        b.entity("LINE").g(62, 1).point(10, 3, 3, 0).point(11, 4, 4, 1);
        b.entity("LINE").g(62, 2).point(10, 5, 5, 3).point(11, 5, 5, 4);   // equal but for z
        b.entity("LINE").g(62, 3).point(10, 6, 6, 0).point(11, 6, 6, 0);   // a colour with nothing left
        b.end_block();
        b.begin_block("PLINES", 0, 0, 0);  // read from the drawing every time
        b.entity("LWPOLYLINE").g(62, 1).g(90, 4).g(70, 0)  // a point repeated
            .g(10, 0.0).g(20, 0.0).g(10, 1.0).g(20, 0.0).g(10, 1.0).g(20, 0.0).g(10, 2.0).g(20, 1.0);
        b.entity("LINE").g(62, 2).point(10, 0, 1, 0).point(11, 1, 1, 0);
        b.entity("LWPOLYLINE").g(62, 1).g(90, 3).g(70, 1)  // closed, all its points equal
            .g(10, 3.0).g(20, 3.0).g(10, 3.0).g(20, 3.0).g(10, 3.0).g(20, 3.0);
        b.entity("LWPOLYLINE").g(62, 1).g(90, 3).g(70, 0)
            .g(10, 4.0).g(20, 4.0).g(10, 5.0).g(20, 4.0).g(10, 5.0).g(20, 5.0);
        b.end_block();
        b.entity("INSERT").g(2, "LINES").point(10, 10, 20, 0).g(41, 2.0).g(42, 2.0).g(43, 2.0).g(50, 30.0);
        b.entity("INSERT").g(2, "LINES").point(10, -5, 0, 5);
        b.entity("INSERT").g(2, "PLINES").point(10, 100, 0, 0).g(50, 90.0);
        return b;
    };
    struct {
        int shape_type;
        int three_d;
        std::vector<std::string> records;  // per record: "COLOR:" and each part's vertices as x,y,z
    } cases[] = {
        {3, 0, {
             "1: | 8.26794919,19,0 10,20,0 | 10.4641016,27.1961524,0 11.1961524,29.9282032,0",
             "2: | 7.26794919,20.7320508,0 9,21.7320508,0 | 11.9282032,32.660254,0 11.9282032,32.660254,0",
             "1: | -6,0,0 -5,0,0 | -3,3,0 -2,4,0",
             "2: | -6,1,0 -5,1,0 | -1,5,0 -1,5,0",
             "1: | 100,0,0 100,1,0 99,2,0 | 96,4,0 96,5,0 95,5,0",
             "2: | 99,6.123234e-17,0 99,1,0",
         }},
        {13, 1, {
             "1: | 8.26794919,19,0 10,20,0 | 10.4641016,27.1961524,0 11.1961524,29.9282032,2",
             "2: | 7.26794919,20.7320508,2 9,21.7320508,4 | 11.9282032,32.660254,6 11.9282032,32.660254,8",
             "1: | -6,0,5 -5,0,5 | -3,3,5 -2,4,6",
             "2: | -6,1,6 -5,1,7 | -1,5,8 -1,5,9",
             "1: | 100,0,0 100,1,0 99,2,0 | 96,4,0 96,5,0 95,5,0",
             "2: | 99,6.123234e-17,0 99,1,0",
         }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.shape_type);
        reset_all();
        SetUp();
        area_settings.WholeArea = 1;
        output_settings.flg3D = k.three_d;
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Polyline[c] = 1;
        ASSERT_EQ(convert(drawing(), k.shape_type), 0);
        shapefile_contents c = read_back();
        std::vector<std::string> records;
        std::string listing;
        for (size_t r = 0; r < c.records.size(); ++r) {
            std::string text = value(c, r, "COLOR") + ":";
            for (const shp_part &part : c.records[r].parts) {
                text += " |";
                for (const shp_vertex &v : part.vertices) {
                    char xyz[96];
                    std::snprintf(xyz, sizeof xyz, " %.9g,%.9g,%.9g", v.x, v.y, v.z);
                    text += xyz;
                }
            }
            records.push_back(text);
            listing += "\"" + text + "\",\n";
        }
        EXPECT_EQ(records, k.records) << listing;
    }
}

// The test of a record's vertices for values that are not finite reads their bits: each kind of NaN and
// infinity, in X or in Y, at the first, a middle or the last vertex of a ring, is left out of the record
// (counted once); the finite values nearest to them (the largest, the smallest subnormal, zeros of both
// signs) are kept as they are.
TEST_F(WritersTest, VerticesThatAreNotFiniteAreLeftOutOfTheRecord) {
    area_settings.WholeArea = 1;
    const char *not_finite[] = {"nan", "-nan", "inf", "-inf", "1e999", "-1e999"};
    const char *finite[] = {"1e300", "4.9e-324", "-4.9e-324", "-0", "0"};
    // A square with a fifth vertex on its lower edge, open (the polygon writer closes it).
    const double xs[5] = {0, 2, 4, 4, 0}, ys[5] = {0, 0, 0, 4, 4};
    struct case_row {
        const char *value;
        int vertex, axis;  // the vertex (0 to 4) and the coordinate (0 X, 1 Y) the value replaces
        bool dropped;
    };
    std::vector<case_row> rows;
    for (const char *v : not_finite)
        for (int vertex : {0, 2, 4})
            for (int axis : {0, 1}) rows.push_back({v, vertex, axis, true});
    for (const char *v : finite)
        for (int axis : {0, 1}) rows.push_back({v, 2, axis, false});
    for (const case_row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.value << " as " << (row.axis ? "Y" : "X") << " of vertex "
                                        << row.vertex);
        area_settings.WholeArea = 1;
        dxf_builder b;
        b.entity("LWPOLYLINE").g(90, 5).g(70, 1);
        for (int k = 0; k < 5; ++k) {
            char x[32], y[32];
            std::snprintf(x, sizeof x, "%g", xs[k]);
            std::snprintf(y, sizeof y, "%g", ys[k]);
            b.g(10, k == row.vertex && row.axis == 0 ? row.value : x);
            b.g(20, k == row.vertex && row.axis == 1 ? row.value : y);
        }
        ASSERT_EQ(convert(b, SHPT_POLYGON), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 1u);
        size_t vertices = 0;
        for (const auto &part : c.records[0].parts) {
            vertices += part.vertices.size();
            for (const auto &v : part.vertices) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        }
        // The ring is closed: five vertices and the first again, one fewer when one is left out (the first
        // one's repeat goes with it).
        EXPECT_EQ(vertices, row.dropped ? (row.vertex == 0 ? 4u : 5u) : 6u);
        EXPECT_EQ(recorded().messages.find("not a finite number") != std::string::npos, row.dropped)
            << recorded().messages;
        reset_all();
        SetUp();
    }
}

}  // namespace
