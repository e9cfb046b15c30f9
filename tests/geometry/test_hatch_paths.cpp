// Tests of the hatch path reader on drawings written by the test: path counts, skipped text box paths, the
// closing point of polyline paths, bulge arcs, the elevation and block base point, and the stop at a bad
// edge type.
#include "geometry/hatch_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/buffers.h"
#include "core/settings.h"
#include "dwgkit/dwgkit_test_util.h"
#include "engine/walk.h"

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

} // namespace
