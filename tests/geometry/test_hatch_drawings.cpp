// Tests of hatch boundaries through the whole batch program (plandor /SHP=pol), read back with shapelib and
// GDAL: boundaries that cross or overlap themselves give their even-odd area, elliptic and spline edges
// follow the curves they describe, a closed SPLINE without knots keeps its shape, and every hatch of the
// real drawings becomes valid polygons whose area agrees with GDAL's reading of the same hatch.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/plandor_runner.h"
#include "support/dxf_builder.h"
#include "support/ogr.h"
#include "support/scratch.h"
#include "support/shp_readback.h"

namespace {

using ring = std::vector<std::pair<double, double>>;

double ring_area(const ring &r) {
    double s = 0;
    for (size_t k = 0; k + 1 < r.size(); ++k) s += r[k].first * r[k + 1].second - r[k + 1].first * r[k].second;
    return s / 2;
}

bool ring_contains(const ring &r, double x, double y) {
    bool in = false;
    for (size_t k = 0; k + 1 < r.size(); ++k) {
        const auto &a = r[k], &b = r[k + 1];
        if ((a.second > y) != (b.second > y) && x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
            in = !in;
    }
    return in;
}

// The even-odd area of simple, non-crossing rings: each ring's area, less where it lies inside an odd
// number of the others (a hole). Independent of which ring the writer called outer.
double even_odd_area(const std::vector<ring> &rings) {
    double total = 0;
    for (size_t i = 0; i < rings.size(); ++i) {
        if (rings[i].empty()) continue;
        int depth = 0;
        for (size_t j = 0; j < rings.size(); ++j)
            if (j != i && ring_contains(rings[j], rings[i][0].first, rings[i][0].second)) ++depth;
        total += std::fabs(ring_area(rings[i])) * (depth % 2 ? -1 : 1);
    }
    return total;
}

// Empty when no two edges of the rings cross each other properly (rings may touch at points); else where.
std::string crossing_in(const std::vector<ring> &rings) {
    struct seg {
        std::pair<double, double> a, b;
    };
    std::vector<seg> s;
    for (const ring &r : rings)
        for (size_t k = 0; k + 1 < r.size(); ++k) s.push_back({r[k], r[k + 1]});
    auto cross = [](std::pair<double, double> o, std::pair<double, double> a, std::pair<double, double> b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    for (size_t i = 0; i < s.size(); ++i)
        for (size_t j = i + 1; j < s.size(); ++j) {
            const double scale = std::fabs(s[i].a.first) + std::fabs(s[i].a.second) + 1;
            const double tol = 1e-12 * scale * scale;
            const double d1 = cross(s[i].a, s[i].b, s[j].a), d2 = cross(s[i].a, s[i].b, s[j].b);
            const double d3 = cross(s[j].a, s[j].b, s[i].a), d4 = cross(s[j].a, s[j].b, s[i].b);
            if (((d1 > tol && d2 < -tol) || (d1 < -tol && d2 > tol)) && ((d3 > tol && d4 < -tol) || (d3 < -tol && d4 > tol)))
                return "segments " + std::to_string(i) + " and " + std::to_string(j) + " cross";
        }
    return "";
}

// The rings of a WKT POLYGON or MULTIPOLYGON (x, y; z dropped).
std::vector<ring> wkt_rings(const std::string &wkt) {
    std::vector<ring> rings;
    size_t at = 0;
    while ((at = wkt.find('(', at)) != std::string::npos) {
        size_t open = at;
        while (open < wkt.size() && wkt[open] == '(') ++open;
        size_t close = wkt.find(')', open);
        if (close == std::string::npos) break;
        const bool z = wkt.find(" Z ") != std::string::npos || wkt.find(" Z(") != std::string::npos;
        std::vector<double> xy = wkt_xy((z ? "LINESTRING Z (" : "LINESTRING (") + wkt.substr(open, close - open) + ")");
        ring r;
        for (size_t k = 0; k + 1 < xy.size(); k += 2) r.push_back({xy[k], xy[k + 1]});
        if (!r.empty()) rings.push_back(r);
        at = close + 1;
    }
    return rings;
}

// What GDAL reads for the drawing's entities that match where (empty: all): handle -> geometry rings. Where
// GDAL gives up part-way through a drawing, the features it read before are kept (its error messages,
// which share the captured output, are cut off the lines).
std::map<std::string, std::vector<ring>> gdal_geometries(const std::string &dxf, const std::string &where) {
    std::map<std::string, std::vector<ring>> out;
    std::string text;
    run_ogr2ogr({"-f", "CSV", "/vsistdout/", dxf, "-sql",
                 "SELECT EntityHandle FROM entities" + (where.empty() ? "" : " WHERE " + where), "-lco",
                 "GEOMETRY=AS_WKT"},
                text);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t error = line.find("ERROR ");
        if (error != std::string::npos) line.erase(error);
        std::vector<std::string> f = csv_fields(line);
        if (f.size() < 2 || (f[0].find("POLYGON") == std::string::npos && f[0].find("LINESTRING") == std::string::npos))
            continue;
        std::vector<ring> r = wkt_rings(f[0]);
        out[f[1]].insert(out[f[1]].end(), r.begin(), r.end());
    }
    return out;
}

// One written polygon: its HANDLE and ENTITY values and rings.
struct our_polygon {
    std::string handle, entity;
    std::vector<ring> rings;
};

class HatchDrawingsTest : public ScratchTest {
protected:
    // Converts the drawing in the scratch folder with the batch program: polygons of the given entity kinds,
    // with the ID, HANDLE and ENTITY columns, arcs cut into `segments` steps per half turn. False (with a
    // failure) when the program failed.
    bool convert(const std::string &dxf, const std::string &shp, int segments, const std::string &kinds = "") {
        write_text_file(scratch_file("pdrbatch.ini"), "[plndr]\nSegments=" + std::to_string(segments) + "\n");
        std::vector<std::string> args{"/SHP=pol", "/AE=97"};
        if (!kinds.empty()) args.push_back("/E=" + kinds);
        args.push_back(dxf);
        args.push_back(shp);
        run_result r = run_plandor(scratch(), args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return r.status == 0;
    }
    // The polygons of a written shapefile (none when it was not written).
    std::vector<our_polygon> polygons(const std::string &shp) {
        std::vector<our_polygon> out;
        if (!path_exists(shp)) return out;
        shapefile_contents c;
        std::string error;
        EXPECT_TRUE(read_shapefile(shp, c, error)) << error;
        const int h = c.field_index("HANDLE"), e = c.field_index("ENTITY");
        for (size_t k = 0; k < c.records.size(); ++k) {
            our_polygon p;
            if (h >= 0) p.handle = c.values[k][h];
            if (e >= 0) p.entity = c.values[k][e];
            for (const shp_part &part : c.records[k].parts) {
                ring r;
                for (const shp_vertex &v : part.vertices) r.push_back({v.x, v.y});
                p.rings.push_back(r);
            }
            out.push_back(p);
        }
        return out;
    }
    // GDAL reads the output without a warning or an error.
    void expect_gdal_reads_cleanly(const std::string &shp) {
        if (!ogr_available() || !path_exists(shp)) return;
        std::string text;
        EXPECT_EQ(run_ogrinfo({"-ro", "-q", "-al", shp}, text), 0) << text;
        EXPECT_EQ(text.find("Warning"), std::string::npos) << text.substr(0, 400);
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << text.substr(0, 400);
    }
};

dxf_builder &hatch_begin(dxf_builder &b, int paths) {
    return b.entity("HATCH").point(10, 0, 0, 0).g(2, "SOLID").g(70, 1).g(71, 0).g(91, paths);
}
void hatch_end(dxf_builder &b) { b.g(75, 0).g(76, 1).g(98, 0); }
void polyline_path(dxf_builder &b, const ring &pts) {
    b.g(92, 2).g(72, 0).g(73, 1).g(93, static_cast<int>(pts.size()));
    for (auto &p : pts) b.point2(10, p.first, p.second);
    b.g(97, 0);
}

// The pentagram of circumradius R in star order, and its five tips' exact area (the outline's ten
// triangles centre, tip, inner corner less the inner pentagon; inner corners at R cos 72 / cos 36).
ring pentagram(double R) {
    ring r;
    for (int k = 0; k < 5; ++k) {
        double a = M_PI / 2 + k * 4 * M_PI / 5;
        r.push_back({R * std::cos(a), R * std::sin(a)});
    }
    return r;
}
double pentagram_tips(double R) {
    const double r = R * std::cos(2 * M_PI / 5) / std::cos(M_PI / 5);
    return 5 * R * r * std::sin(M_PI / 5) - 2.5 * r * r * std::sin(2 * M_PI / 5);
}

TEST_F(HatchDrawingsTest, SelfCrossingBoundariesGiveTheirEvenOddArea) {
    struct boundary_case {
        const char *name;
        ring path;
        int records;     // polygons written
        int rings;       // rings over all of them
        double area;     // even-odd area over all of them
    } cases[] = {
        {"pentagram", pentagram(10), 5, 5, pentagram_tips(10)},
        {"square traced twice", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 0, 0},
        {"island on a zero-width slit",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {3, 5}, {3, 7}, {7, 7}, {7, 3}, {3, 3}, {3, 5}, {0, 5}}, 1, 2, 84},
        {"figure 8", {{0, 0}, {4, 0}, {4, 4}, {8, 4}, {8, 8}, {4, 8}, {4, 4}, {0, 4}}, 2, 2, 32},
    };
    for (const boundary_case &c : cases) {
        SCOPED_TRACE(c.name);
        dxf_builder b;
        hatch_begin(b, 1);
        polyline_path(b, c.path);
        hatch_end(b);
        const std::string shp = scratch_file(std::string("out_") + std::to_string(&c - cases) + ".shp");
        ASSERT_TRUE(write_text_file(scratch_file("in.dxf"), b.ascii()));
        ASSERT_TRUE(convert("in.dxf", shp, 30));
        std::vector<our_polygon> out = polygons(shp);
        EXPECT_EQ(static_cast<int>(out.size()), c.records);
        int rings = 0;
        double area = 0;
        for (const our_polygon &p : out) {
            rings += static_cast<int>(p.rings.size());
            area += even_odd_area(p.rings);
            EXPECT_EQ(crossing_in(p.rings), "");
            // The writer's own orientation says the same: outer rings clockwise, holes counter-clockwise.
            double signed_total = 0;
            for (const ring &r : p.rings) signed_total -= ring_area(r);
            EXPECT_NEAR(signed_total, even_odd_area(p.rings), 1e-9);
        }
        EXPECT_EQ(rings, c.rings);
        EXPECT_NEAR(area, c.area, 1e-9);
        expect_gdal_reads_cleanly(shp);
    }
}

TEST_F(HatchDrawingsTest, EllipticEdgesEndAtTheAnglesTheyGive) {
    // A sector of the ellipse of semi-axes 4 and 2 between the true angles 0 and 60 degrees, closed by two
    // lines through the centre. The point at angle 60 lies at the parameter t with tan t = tan 60 / 0.5,
    // and the sector's area is a b t / 2.
    const double t = std::atan2(std::sin(M_PI / 3), 0.5 * std::cos(M_PI / 3));
    const double ex = 4 * std::cos(t), ey = 2 * std::sin(t);
    dxf_builder b;
    hatch_begin(b, 1);
    b.g(92, 1).g(93, 3);
    b.g(72, 1).point2(10, 0, 0).point2(11, 4, 0);
    b.g(72, 3).point2(10, 0, 0).point2(11, 4, 0).g(40, 0.5).g(50, 0.0).g(51, 60.0).g(73, 1);
    b.g(72, 1).point2(10, ex, ey).point2(11, 0, 0);
    b.g(97, 0);
    hatch_end(b);
    ASSERT_TRUE(write_text_file(scratch_file("in.dxf"), b.ascii()));
    ASSERT_TRUE(convert("in.dxf", "out.shp", 900));
    std::vector<our_polygon> out = polygons(scratch_file("out.shp"));
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].rings.size(), 1u);
    EXPECT_NEAR(even_odd_area(out[0].rings), 4 * t, 4 * t * 1e-5);
    expect_gdal_reads_cleanly(scratch_file("out.shp"));
}

// A full circle of radius 5 about (1, 2) as the rational quadratic B-spline of 9 control points (the
// square's corners, weighted 1/sqrt 2, and side midpoints), on its own knots.
void rational_circle(dxf_builder &b) {
    const double w = std::sqrt(0.5), c[9][2] = {{6, 2}, {6, 7}, {1, 7}, {-4, 7}, {-4, 2}, {-4, -3}, {1, -3}, {6, -3}, {6, 2}};
    const double knots[] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    b.g(72, 4).g(94, 2).g(73, 1).g(74, 0).g(95, 12).g(96, 9);
    for (double k : knots) b.g(40, k);
    for (int k = 0; k < 9; ++k) b.point2(10, c[k][0], c[k][1]).g(42, k % 2 ? w : 1.0);
}

TEST_F(HatchDrawingsTest, SplineEdgesFollowTheirKnotsAndWeights) {
    dxf_builder b;
    hatch_begin(b, 1);
    b.g(92, 1).g(93, 1);
    rational_circle(b);
    b.g(97, 0);
    hatch_end(b);
    ASSERT_TRUE(write_text_file(scratch_file("in.dxf"), b.ascii()));
    ASSERT_TRUE(convert("in.dxf", "out.shp", 30));
    std::vector<our_polygon> out = polygons(scratch_file("out.shp"));
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].rings.size(), 1u);
    // Every point lies on the circle, and the area is the circle's less what its chords cut off.
    for (const auto &p : out[0].rings[0]) EXPECT_NEAR(std::hypot(p.first - 1, p.second - 2), 5.0, 1e-9);
    EXPECT_NEAR(even_odd_area(out[0].rings), M_PI * 25, M_PI * 25 * 1e-3);
    expect_gdal_reads_cleanly(scratch_file("out.shp"));
    if (!ogr_available()) return;
    std::map<std::string, std::vector<ring>> gdal = gdal_geometries(scratch_file("in.dxf"), "");
    ASSERT_EQ(gdal.size(), 1u);
    EXPECT_NEAR(even_odd_area(out[0].rings), even_odd_area(gdal.begin()->second), M_PI * 25 * 1e-3);
}

TEST_F(HatchDrawingsTest, ClosedSplineWithoutKnotsKeepsItsShape) {
    // Seven control points of a closed cubic, without knots and with the clamped uniform knots of those
    // seven points: the same curve, from the first control point to the last and closed by a segment.
    // GDAL reads the one with knots (it refuses the other) as points of the curve: each lies on our ring
    // (within the chords' sagitta; samples spaced differently make the areas differ by about 0.15 %).
    const double c[7][2] = {{0, 0}, {10, -2}, {14, 6}, {9, 13}, {2, 14}, {-4, 8}, {-3, 2}};
    const std::vector<double> uniform{0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
    double areas[2] = {0, 0};
    ring ours;
    for (int with_knots = 0; with_knots <= 1; ++with_knots) {
        SCOPED_TRACE(with_knots ? "with knots" : "without knots");
        dxf_builder b;
        b.entity("SPLINE").g(70, 1).g(71, 3).g(72, with_knots ? 11 : 0).g(73, 7).g(74, 0);
        if (with_knots)
            for (double k : uniform) b.g(40, k);
        for (auto &p : c) b.point(10, p[0], p[1], 0);
        const std::string dxf = with_knots ? "knots.dxf" : "in.dxf", shp = with_knots ? "knots.shp" : "out.shp";
        ASSERT_TRUE(write_text_file(scratch_file(dxf), b.ascii()));
        ASSERT_TRUE(convert(dxf, shp, 30));
        std::vector<our_polygon> out = polygons(scratch_file(shp));
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].rings.size(), 1u);
        bool first = false, last = false;
        for (const auto &p : out[0].rings[0]) {
            first |= p.first == 0 && p.second == 0;
            last |= p.first == -3 && p.second == 2;
        }
        EXPECT_TRUE(first && last);
        areas[with_knots] = even_odd_area(out[0].rings);
        ours = out[0].rings[0];
        expect_gdal_reads_cleanly(scratch_file(shp));
    }
    EXPECT_NEAR(areas[0], areas[1], areas[1] * 1e-12);
    if (!ogr_available()) return;
    std::map<std::string, std::vector<ring>> gdal = gdal_geometries(scratch_file("knots.dxf"), "");
    ASSERT_EQ(gdal.size(), 1u);
    double farthest = 0;
    for (const auto &q : gdal.begin()->second.at(0)) {
        double nearest = 1e300;
        for (size_t k = 0; k + 1 < ours.size(); ++k) {
            const double dx = ours[k + 1].first - ours[k].first, dy = ours[k + 1].second - ours[k].second;
            double t = ((q.first - ours[k].first) * dx + (q.second - ours[k].second) * dy) / (dx * dx + dy * dy);
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            nearest = std::fmin(nearest, std::hypot(q.first - ours[k].first - t * dx, q.second - ours[k].second - t * dy));
        }
        farthest = std::fmax(farthest, nearest);
    }
    EXPECT_LT(farthest, 0.01);
}

TEST_F(HatchDrawingsTest, EveryHatchOfTheRealDrawingsAgreesWithGdal) {
    // Every hatch GDAL reads (those of model space; hatches of blocks never inserted it does not show) must
    // come out as valid polygons of the same handle whose even-odd area is GDAL's within 0.1 %. Arcs are cut
    // into 4-degree steps as GDAL cuts them, so that only the geometry, not the step size, is compared.
    if (!ogr_available()) GTEST_SKIP() << "ogrinfo is not installed";
    std::vector<std::string> drawings;
    {
        std::string list;
        run_capture({"find", "/usr/share/librecad", "-name", "*.dxf"}, list);
        std::istringstream in(list);
        std::string path, text;
        while (std::getline(in, path))
            if (read_text_file(path, text) && text.find("\nHATCH") != std::string::npos) drawings.push_back(path);
    }
    if (drawings.empty()) GTEST_SKIP() << "librecad-data is not installed";
    int compared = 0;
    for (const std::string &path : drawings) {
        SCOPED_TRACE(path);
        const std::string dxf = scratch().copy_in(path, "in.dxf");
        std::map<std::string, std::vector<ring>> gdal = gdal_geometries(dxf, "SubClasses LIKE '%Hatch%'");
        if (gdal.empty()) continue;
        std::remove(scratch_file("out.shp").c_str());
        ASSERT_TRUE(convert("in.dxf", "out.shp", 45, "8"));
        std::map<std::string, double> ours;
        for (const our_polygon &p : polygons(scratch_file("out.shp"))) {
            EXPECT_EQ(p.entity, "HATCH");
            EXPECT_EQ(crossing_in(p.rings), "") << "handle " << p.handle;
            for (const ring &r : p.rings) {
                EXPECT_GE(r.size(), 4u) << "handle " << p.handle;
                EXPECT_TRUE(r.front() == r.back()) << "handle " << p.handle;
            }
            ours[p.handle] += even_odd_area(p.rings);
        }
        for (const auto &g : gdal) {
            const double theirs = even_odd_area(g.second);
            ASSERT_TRUE(ours.count(g.first)) << "hatch " << g.first << " was not written";
            EXPECT_NEAR(ours[g.first], theirs, std::fabs(theirs) * 1e-3) << "hatch " << g.first;
            ++compared;
        }
        expect_gdal_reads_cleanly(scratch_file("out.shp"));
        if (HasFailure()) return;
    }
    EXPECT_GT(compared, 0);
}

} // namespace
