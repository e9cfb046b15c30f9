// Tests of the hatch path reader on drawings written by the test: path counts, skipped text box paths, the
// closing point of polyline paths, bulge arcs, the elevation and block base point, the stop at a bad edge
// type, and the rings read straight into the polygon store against those of the path store.
#include "geometry/hatch_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/buffers.h"
#include "core/settings.h"
#include "dwgkit/dwgkit_test_util.h"
#include "engine/walk.h"
#include "geometry/ring_nesting.h"

namespace {

class HatchPathsTest : public DwgkitTest {
protected:
    current_entity entity;
    void SetUp() override {
        DwgkitTest::SetUp();
        free_path_store();
        settings_reset();
        walk_reset();
        buffers_reset();
    }
    void TearDown() override {
        free_path_store();
        buffers_reset();
        DwgkitTest::TearDown();
    }
    // Reads the paths of the drawing's first entity (a HATCH); the number kept.
    int read(const dxf_builder &b, int normalise = 0) {
        drawing_ptr d = open_ascii(b);
        EXPECT_TRUE(d);
        if (!d) return -1;
        entity = first_model_entity(d.get());
        current_entity_header = &entity.header;
        current_entity_body = &entity.body;
        int n = read_hatch_paths(normalise);
        current_entity_header = nullptr;
        current_entity_body = nullptr;
        return n;
    }
    static std::vector<path_point> ring(int i) {
        int n = count_path_ring_points(i);
        std::vector<double> x(n + 1), y(n + 1), z(n + 1);
        int m = copy_path_ring(i, x.data(), y.data(), z.data());
        std::vector<path_point> out;
        for (int k = 0; k < m; ++k) out.push_back({x[k], y[k], z[k]});
        return out;
    }
};

dxf_builder &hatch(dxf_builder &b, int paths, double elevation = 0) {
    return b.entity("HATCH").point(10, 0, 0, elevation).g(2, "SOLID").g(70, 1).g(71, 0).g(91, paths);
}

TEST_F(HatchPathsTest, PolylinePathsCloseOnceAndKeepTheirElevation) {
    struct pl_case {
        const char *name;
        std::vector<std::pair<double, double>> points;
        int ring_points;
    } cases[] = {
        {"open list gets its closing point", {{0, 0}, {4, 0}, {4, 4}}, 4},
        {"last equal to first gets none", {{0, 0}, {4, 0}, {4, 4}, {0, 0}}, 4},
    };
    for (const pl_case &c : cases) {
        SCOPED_TRACE(c.name);
        dxf_builder b;
        hatch(b, 1, 3.25).g(92, 2).g(72, 0).g(73, 1).g(93, static_cast<int>(c.points.size()));
        for (auto &p : c.points) b.point2(10, p.first, p.second);
        b.g(97, 0).g(75, 0).g(76, 1).g(98, 0);
        ASSERT_EQ(read(b), 1);
        std::vector<path_point> r = ring(0);
        ASSERT_EQ(static_cast<int>(r.size()), c.ring_points);
        EXPECT_EQ(r.front().x, r.back().x);
        for (const path_point &p : r) EXPECT_EQ(p.z, 3.25);
        EXPECT_EQ(current_attribute_values.elevation, 3.25);
        EXPECT_EQ(current_attribute_values.length, 0.0);
    }
}

TEST_F(HatchPathsTest, BulgesAboveTheThresholdBecomeArcsOnTheRightSide) {
    struct bulge_case {
        const char *name;
        double bulge;
        bool arc;     // inner arc points expected
        double min_y; // lowest y of the ring
    } cases[] = {
        {"0.01 is straight", 0.01, false, 0.0},
        {"0.011 is an arc", 0.011, true, -0.011 * 5.0},
        {"a half circle to the right of the direction", 1.0, true, -5.0},
        {"a negative bulge bows the other way", -1.0, true, 0.0},
    };
    for (const bulge_case &c : cases) {
        SCOPED_TRACE(c.name);
        dxf_builder b;
        hatch(b, 1).g(92, 2).g(72, 1).g(73, 1).g(93, 3);
        b.point2(10, 0, 0).g(42, c.bulge).point2(10, 10, 0).g(42, 0.0).point2(10, 5, 8).g(42, 0.0);
        b.g(97, 0).g(75, 0).g(76, 1).g(98, 0);
        ASSERT_EQ(read(b), 1);
        std::vector<path_point> r = ring(0);
        EXPECT_EQ(r.size() > 4, c.arc);
        double min_y = 1e30;
        for (const path_point &p : r) min_y = std::min(min_y, p.y);
        EXPECT_NEAR(min_y, c.min_y, 0.01);
    }
}

TEST_F(HatchPathsTest, TextBoxPathsAreReadAndSkipped) {
    dxf_builder b;
    hatch(b, 3);
    b.g(92, 2 | 8).g(72, 0).g(73, 1).g(93, 3).point2(10, 0, 0).point2(10, 1, 0).point2(10, 1, 1).g(97, 0);
    b.g(92, 1 | 0x100).g(93, 1).g(72, 2).point2(10, 0, 0).g(40, 1.0).g(50, 0.0).g(51, 360.0).g(73, 1).g(97, 0);
    b.g(92, 2).g(72, 0).g(73, 1).g(93, 4).point2(10, 7, 7).point2(10, 9, 7).point2(10, 9, 9).point2(10, 7, 9);
    b.g(97, 0).g(75, 0).g(76, 1).g(98, 0);
    ASSERT_EQ(read(b), 1);
    EXPECT_EQ(ring(0).front().x, 7.0);
    EXPECT_EQ(count_path_ring_points(0), 5);
}

TEST_F(HatchPathsTest, BadEdgeTypeDropsItsPathAndEverythingAfter) {
    dxf_builder b;
    hatch(b, 3);
    b.g(92, 2).g(72, 0).g(73, 1).g(93, 3).point2(10, 0, 0).point2(10, 4, 0).point2(10, 4, 4).g(97, 0);
    b.g(92, 1).g(93, 2).g(72, 9).point2(10, 0, 0).g(72, 1).point2(10, 0, 0).point2(11, 1, 1).g(97, 0);
    b.g(92, 2).g(72, 0).g(73, 1).g(93, 3).point2(10, 0, 0).point2(10, 5, 0).point2(10, 5, 5).g(97, 0);
    b.g(75, 0).g(76, 1).g(98, 0);
    ASSERT_EQ(read(b), 1);
    EXPECT_EQ(ring(0)[1].x, 4.0);
}

TEST_F(HatchPathsTest, BlockBasePointIsTakenOff) {
    block_base_point = point3d{100, 200, 1};
    dxf_builder b;
    hatch(b, 1, 4).g(92, 2).g(72, 0).g(73, 1).g(93, 3).point2(10, 100, 200).point2(10, 104, 200).point2(10, 104, 204);
    b.g(97, 0).g(75, 0).g(76, 1).g(98, 0);
    ASSERT_EQ(read(b), 1);
    std::vector<path_point> r = ring(0);
    EXPECT_EQ(r[0].x, 0.0);
    EXPECT_EQ(r[1].x, 4.0);
    EXPECT_EQ(r[2].y, 4.0);
    EXPECT_EQ(r[0].z, 3.0);
}

TEST_F(HatchPathsTest, TinyPathsAreDroppedAndSlotsReused) {
    dxf_builder b;
    hatch(b, 2);
    b.g(92, 2).g(72, 0).g(73, 1).g(93, 2).point2(10, 0, 0).point2(10, 4, 0).g(97, 0);
    b.g(92, 1).g(93, 3);
    b.g(72, 1).point2(10, 0, 0).point2(11, 6, 0).g(72, 1).point2(10, 6, 0).point2(11, 6, 6);
    b.g(72, 1).point2(10, 6, 6).point2(11, 0, 0).g(97, 0);
    b.g(75, 0).g(76, 1).g(98, 0);
    ASSERT_EQ(read(b), 1);
    EXPECT_EQ(count_path_ring_points(0), 4);
    EXPECT_EQ(path_store_items[0].nedges, 1);
}

TEST_F(HatchPathsTest, AnEdgePathHoldingSeveralLoopsGivesEachItsRing) {
    // One edge path whose line edges form a square of 10, a triangle and a square of 2 (as drawings store
    // islands), edges shuffled: three rings of their own areas, with and without normalisation.
    const double edges[][4] = {{0, 0, 10, 0}, {20, 0, 22, 0}, {10, 0, 10, 10}, {30, 0, 34, 0}, {10, 10, 0, 10},
                               {22, 0, 22, 2}, {0, 10, 0, 0},  {34, 0, 30, 3}, {22, 2, 20, 2}, {30, 3, 30, 0},
                               {20, 2, 20, 0}};
    for (int normalise = 0; normalise <= 1; ++normalise) {
        SCOPED_TRACE(normalise);
        dxf_builder b;
        hatch(b, 1).g(92, 1).g(93, 11);
        for (auto &e : edges) b.g(72, 1).point2(10, e[0], e[1]).point2(11, e[2], e[3]);
        b.g(97, 0).g(75, 0).g(76, 1).g(98, 0);
        ASSERT_EQ(read(b, normalise), 3);
        std::vector<double> areas;
        for (int i = 0; i < 3; ++i) {
            std::vector<path_point> r = ring(i);
            EXPECT_EQ(r.front().x, r.back().x);
            double s = 0;
            for (size_t k = 0; k + 1 < r.size(); ++k) s += r[k].x * r[k + 1].y - r[k + 1].x * r[k].y;
            areas.push_back(std::fabs(s / 2));
        }
        std::sort(areas.begin(), areas.end());
        EXPECT_NEAR(areas[0], 4, 1e-12);
        EXPECT_NEAR(areas[1], 6, 1e-12);
        EXPECT_NEAR(areas[2], 100, 1e-12);
    }
}

TEST_F(HatchPathsTest, RandomEdgesAlwaysGiveClosedRingsOrNone) {
    // Edges of every type with random values (zero radii, reversed arcs, tiny splines) in random order.
    std::mt19937 rng(31337);
    std::uniform_real_distribution<double> coord(-20.0, 20.0), angle(-400.0, 400.0);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        dxf_builder b;
        const int paths = 1 + static_cast<int>(rng() % 3);
        hatch(b, paths);
        for (int p = 0; p < paths; ++p) {
            const int edges = static_cast<int>(rng() % 6);
            b.g(92, 1).g(93, edges);
            for (int e = 0; e < edges; ++e) {
                switch (rng() % 4) {
                case 0: b.g(72, 1).point2(10, coord(rng), coord(rng)).point2(11, coord(rng), coord(rng)); break;
                case 1:
                    b.g(72, 2).point2(10, coord(rng), coord(rng)).g(40, std::fabs(coord(rng)) * (rng() % 5 ? 1 : 0));
                    b.g(50, angle(rng)).g(51, angle(rng)).g(73, static_cast<int>(rng() % 2));
                    break;
                case 2:
                    b.g(72, 3).point2(10, coord(rng), coord(rng)).point2(11, coord(rng), coord(rng));
                    b.g(40, std::fabs(coord(rng)) / 20).g(50, angle(rng) / 57.3).g(51, angle(rng) / 57.3);
                    b.g(73, static_cast<int>(rng() % 2));
                    break;
                default: {
                    const int controls = 1 + static_cast<int>(rng() % 6);
                    b.g(72, 4).g(94, static_cast<int>(rng() % 5)).g(73, 0).g(74, 0).g(95, 0).g(96, controls);
                    for (int c = 0; c < controls; ++c) b.point2(10, coord(rng), coord(rng));
                    break;
                }
                }
            }
            b.g(97, 0);
        }
        b.g(75, 0).g(76, 1).g(98, 0);
        const int kept = read(b, static_cast<int>(trial % 2));
        ASSERT_GE(kept, 0);
        for (int i = 0; i < kept; ++i) {
            std::vector<path_point> r = ring(i);
            ASSERT_GE(static_cast<int>(r.size()), PATH_MIN_RING_POINTS);
            ASSERT_EQ(r.front().x, r.back().x);
            ASSERT_EQ(r.front().y, r.back().y);
        }
    }
}

// The rings of the drawing's first entity (a HATCH) both ways: through the path store (read_hatch_paths(1)
// and the ring walk of every kept path of enough points) and read straight into the polygon store
// (read_hatch_rings), which must give them value for value, bit for bit, in the same order.
class HatchRingsTest : public HatchPathsTest {
protected:
    using rings = std::vector<std::vector<path_point>>;
    rings through_paths, straight;

    void read_both(const dxf_builder &b) {
        through_paths.clear();
        straight.clear();
        drawing_ptr d = open_ascii(b);
        ASSERT_TRUE(d);
        entity = first_model_entity(d.get());
        current_entity_header = &entity.header;
        current_entity_body = &entity.body;
        const int kept = read_hatch_paths(1);
        for (int i = 0; i < kept; ++i) {
            std::vector<path_point> r = ring(i);
            if (static_cast<int>(r.size()) >= PATH_MIN_RING_POINTS) through_paths.push_back(r);
        }
        const double elevation = current_attribute_values.elevation;
        const short error = dwgkit_last_error();
        current_attribute_values.elevation = -1.0;
        // Read again, which clears the error of the first way's reads: a stream that ends early is reported
        // both ways.
        entity = first_model_entity(d.get());
        ASSERT_EQ(dwgkit_last_error(), 0);
        const int n = read_hatch_rings();
        EXPECT_EQ(dwgkit_last_error(), error);
        EXPECT_EQ(current_attribute_values.elevation, elevation);
        EXPECT_EQ(n, hatch_rings.count);
        EXPECT_EQ(path_store_count, 0);
        int at = 0;
        for (int k = 0; k < n; ++k) {
            const polygon_part &r = hatch_rings.items[k];
            // One after the other from the store's start: the store's count is where the last one ends.
            EXPECT_EQ(r.first, at);
            at = r.first + r.count;
            std::vector<path_point> points;
            for (int v = r.first; v < r.first + r.count; ++v)
                points.push_back({hatch_point_store.x[v], hatch_point_store.y[v], hatch_point_store.z[v]});
            straight.push_back(points);
        }
        EXPECT_EQ(hatch_point_store.count, at);
        current_entity_header = nullptr;
        current_entity_body = nullptr;
    }
    // Every ring of both ways the same, bit for bit (a -0.0 is not a 0.0).
    void expect_same_rings() {
        ASSERT_EQ(straight.size(), through_paths.size());
        for (size_t k = 0; k < straight.size(); ++k) {
            SCOPED_TRACE("ring " + std::to_string(k));
            ASSERT_EQ(straight[k].size(), through_paths[k].size());
            for (size_t v = 0; v < straight[k].size(); ++v)
                EXPECT_EQ(std::memcmp(&straight[k][v], &through_paths[k][v], sizeof(path_point)), 0)
                    << "point " << v << ": " << straight[k][v].x << " " << straight[k][v].y << " "
                    << straight[k][v].z << " against " << through_paths[k][v].x << " " << through_paths[k][v].y
                    << " " << through_paths[k][v].z;
        }
    }
};

using xy_list = std::vector<std::pair<double, double>>;

// A polyline path through the points; bulges (one per point) when given; flags 2 unless told.
void polyline_path(dxf_builder &b, const xy_list &points, const std::vector<double> &bulges = {}, int flags = 2) {
    b.g(92, flags).g(72, bulges.empty() ? 0 : 1).g(73, 1).g(93, static_cast<int>(points.size()));
    for (size_t k = 0; k < points.size(); ++k) {
        b.point2(10, points[k].first, points[k].second);
        if (!bulges.empty()) b.g(42, bulges[k]);
    }
    b.g(97, 0);
}

// An edge path of line edges (x1, y1, x2, y2), flags 1 unless told.
void line_edges(dxf_builder &b, const std::vector<std::vector<double>> &lines, int flags = 1) {
    b.g(92, flags).g(93, static_cast<int>(lines.size()));
    for (auto &l : lines) b.g(72, 1).point2(10, l[0], l[1]).point2(11, l[2], l[3]);
    b.g(97, 0);
}

void hatch_end(dxf_builder &b) { b.g(75, 0).g(76, 1).g(98, 0); }

TEST_F(HatchRingsTest, RingsReadStraightAreThoseOfThePathStore) {
    const struct {
        const char *name;
        void (*build)(dxf_builder &b);
        size_t rings; // rings expected
    } cases[] = {
        {"square", [](dxf_builder &b) { polyline_path(hatch(b, 1), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}); }, 1},
        {"square closed by its first point again",
         [](dxf_builder &b) { polyline_path(hatch(b, 1), {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}); }, 1},
        {"square with a hole", [](dxf_builder &b) {
             hatch(b, 2);
             polyline_path(b, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
             polyline_path(b, {{2, 2}, {4, 2}, {4, 4}, {2, 4}});
         }, 2},
        {"triangle", [](dxf_builder &b) { polyline_path(hatch(b, 1), {{0, 0}, {4, 0}, {0, 3}}); }, 1},
        {"no vertex", [](dxf_builder &b) { polyline_path(hatch(b, 1), {}); }, 0},
        {"one vertex", [](dxf_builder &b) { polyline_path(hatch(b, 1), {{1, 1}}); }, 0},
        {"two vertices", [](dxf_builder &b) { polyline_path(hatch(b, 1), {{1, 1}, {2, 2}}); }, 0},
        {"three vertices, the last the first", [](dxf_builder &b) { polyline_path(hatch(b, 1), {{1, 1}, {2, 2}, {1, 1}}); }, 0},
        {"signed zeros at the closing point",
         [](dxf_builder &b) { polyline_path(hatch(b, 1), {{0.0, 0.0}, {4, 0}, {4, 4}, {-0.0, 4}, {-0.0, -0.0}}); }, 1},
        {"bow tie, split by the clipper",
         [](dxf_builder &b) { polyline_path(hatch(b, 1), {{0, 0}, {10, 10}, {10, 0}, {0, 10}}); }, 2},
        {"figure 8 touching itself",
         [](dxf_builder &b) { polyline_path(hatch(b, 1), {{0, 0}, {4, 0}, {4, 4}, {8, 4}, {8, 8}, {4, 8}, {4, 4}, {0, 4}}); }, 2},
        {"rectangle traced twice",
         [](dxf_builder &b) { polyline_path(hatch(b, 1), {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}}); }, 0},
        {"flat rectangle", [](dxf_builder &b) { polyline_path(hatch(b, 1), {{0, 0}, {4, 0}, {4, 0}, {0, 0}}); }, 0},
        {"rectangle beyond the clipper's range",
         [](dxf_builder &b) { polyline_path(hatch(b, 1), {{0, 0}, {1e200, 0}, {1e200, 1e200}, {0, 1e200}}); }, 0},
        {"bulges", [](dxf_builder &b) {
             polyline_path(hatch(b, 1), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0.0, 1.0, 0.0, -0.5});
         }, 1},
        {"bulges at the threshold", [](dxf_builder &b) {
             polyline_path(hatch(b, 1), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0.01, 0.0, 0.0, 0.0});
         }, 1},
        {"line edges", [](dxf_builder &b) {
             line_edges(hatch(b, 1), {{0, 0, 10, 0}, {10, 10, 0, 10}, {10, 0, 10, 10}, {0, 10, 0, 0}});
         }, 1},
        {"arc and line edges", [](dxf_builder &b) {
             hatch(b, 1).g(92, 1).g(93, 2).g(72, 1).point2(10, -10, 0).point2(11, 10, 0);
             b.g(72, 2).point2(10, 0, 0).g(40, 10.0).g(50, 0.0).g(51, 180.0).g(73, 0).g(97, 0);
         }, 1},
        {"full ellipse", [](dxf_builder &b) {
             hatch(b, 1).g(92, 1).g(93, 1).g(72, 3).point2(10, 0, 0).point2(11, 4, 0).g(40, 0.5).g(50, 0.0);
             b.g(51, 360.0).g(73, 1).g(97, 0);
         }, 1},
        {"spline", [](dxf_builder &b) {
             hatch(b, 1).g(92, 1).g(93, 1).g(72, 4).g(94, 3).g(73, 0).g(74, 0).g(95, 0).g(96, 6);
             const double c[][2] = {{0, 0}, {10, 0}, {12, 8}, {5, 12}, {-2, 8}, {0, 0}};
             for (auto &p : c) b.point2(10, p[0], p[1]);
             b.g(97, 0);
         }, 1},
        {"an open edge path", [](dxf_builder &b) { line_edges(hatch(b, 1), {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}}); }, 1},
        {"several loops in one edge path", [](dxf_builder &b) {
             line_edges(hatch(b, 1), {{0, 0, 10, 0}, {20, 0, 22, 0}, {10, 0, 10, 10}, {22, 0, 22, 2}, {10, 10, 0, 10},
                                      {22, 2, 20, 2}, {0, 10, 0, 0}, {20, 2, 20, 0}});
         }, 2},
        {"text box and kept-off paths between", [](dxf_builder &b) {
             hatch(b, 5);
             polyline_path(b, {{0, 0}, {1, 0}, {1, 1}}, {}, 2 | 8);
             polyline_path(b, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
             polyline_path(b, {{0, 0}, {1, 0}, {1, 1}}, {0.5, 0.0, 0.0}, 2 | 0x100);
             line_edges(b, {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 0}}, 1 | 8);
             polyline_path(b, {{2, 2}, {4, 2}, {4, 4}, {2, 4}});
         }, 2},
        {"more paths told than given", [](dxf_builder &b) {
             hatch(b, 3);
             polyline_path(b, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
             polyline_path(b, {{2, 2}, {4, 2}, {4, 4}, {2, 4}});
         }, 2},
        {"every kind in one hatch", [](dxf_builder &b) {
             hatch(b, 5, -2.5);
             polyline_path(b, {{0, 0}, {30, 0}, {30, 30}, {0, 30}});
             line_edges(b, {{2, 2, 8, 2}, {8, 2, 8, 8}, {8, 8, 2, 8}, {2, 8, 2, 2}});
             polyline_path(b, {{12, 12}, {18, 18}, {18, 12}, {12, 18}});
             polyline_path(b, {{20, 20}, {25, 20}, {25, 25}, {20, 25}}, {0.3, 0.0, -0.2, 0.0});
             polyline_path(b, {{3, 20}, {6, 20}, {6, 23}, {3, 23}});
         }, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dxf_builder b;
        c.build(b);
        hatch_end(b);
        read_both(b);
        EXPECT_EQ(straight.size(), c.rings);
        expect_same_rings();
    }
}

TEST_F(HatchRingsTest, TheBlockBasePointAndElevationAreTakenAlike) {
    block_base_point = point3d{100.25, -200.5, 1.5};
    dxf_builder b;
    hatch(b, 2, 4.75);
    polyline_path(b, {{100, -200}, {110, -200}, {110, -190}, {100, -190}});
    line_edges(b, {{102, -198, 104, -198}, {104, -198, 104, -196}, {104, -196, 102, -196}, {102, -196, 102, -198}});
    hatch_end(b);
    read_both(b);
    ASSERT_EQ(straight.size(), 2u);
    EXPECT_EQ(straight[0][0].x, -0.25);
    EXPECT_EQ(straight[0][0].z, 3.25);
    expect_same_rings();
}

// Random hatches of polyline paths (on a coarse grid, so that corners repeat, sides overlap and rings touch
// themselves, or of random corners; open or closed by their first point again; with bulges or without)
// mixed with edge paths and text box paths.
TEST_F(HatchRingsTest, RandomHatchesGiveTheSameRingsBothWays) {
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> coord(-50.0, 50.0), bulge(-1.5, 1.5);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        dxf_builder b;
        const int paths = 1 + static_cast<int>(rng() % 4);
        hatch(b, paths, trial % 5 == 0 ? coord(rng) : 0.0);
        for (int p = 0; p < paths; ++p) {
            const unsigned kind = rng() % 8;
            if (kind == 7) {
                std::vector<std::vector<double>> lines;
                const int n = 1 + static_cast<int>(rng() % 5);
                for (int k = 0; k < n; ++k) {
                    const double x = std::floor(coord(rng) / 10), y = std::floor(coord(rng) / 10);
                    lines.push_back({x, y, x + static_cast<double>(rng() % 3), y + static_cast<double>(rng() % 3)});
                }
                line_edges(b, lines, rng() % 6 == 0 ? 1 | 8 : 1);
                continue;
            }
            xy_list points;
            const int n = static_cast<int>(rng() % 9);
            for (int k = 0; k < n; ++k)
                points.push_back(kind < 4 ? std::make_pair(std::floor(coord(rng) / 20), std::floor(coord(rng) / 20))
                                          : std::make_pair(coord(rng), coord(rng)));
            if (n > 0 && rng() % 2) points.push_back(points.front());
            std::vector<double> bulges;
            if (kind == 6)
                for (size_t k = 0; k < points.size(); ++k) bulges.push_back(rng() % 2 ? bulge(rng) : 0.0);
            polyline_path(b, points, bulges, rng() % 8 == 0 ? 2 | 8 : 2);
        }
        hatch_end(b);
        read_both(b);
        expect_same_rings();
    }
}

} // namespace
