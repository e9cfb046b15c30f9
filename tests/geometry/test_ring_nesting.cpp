// Tests of the ring nesting: the point-in-ring test (inside, outside, on an edge, at a vertex), the nesting
// of ring sets into parents and depths (same layer and colour only, identical and crossing rings apart),
// orientation by depth with and without z, and the gathering of a family into parts.
#include "geometry/ring_nesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "core/buffers.h"
#include "core/settings.h"
#include "engine/walk.h"
#include "geometry/cleanup.h"

namespace {

struct square {
    double x0, y0, size;
    int layer;  // first byte of the layer handle
    int colour;
    bool clockwise;
};

// Rings of squares in one point store, as the hatch entry builds them.
struct ring_set {
    std::vector<double> x, y, z;
    std::vector<polygon_part> pool;
    void add(const square &s) {
        polygon_part r;
        std::memset(&r, 0, sizeof r);
        r.first = static_cast<int>(x.size());
        r.count = 5;
        r.layer_handle.bytes[0] = static_cast<unsigned char>(s.layer);
        r.colour = s.colour;
        const double cx[5] = {0, 1, 1, 0, 0}, cy[5] = {0, 0, 1, 1, 0};
        for (int k = 0; k < 5; ++k) {
            int q = s.clockwise ? 4 - k : k;
            x.push_back(s.x0 + cx[q] * s.size);
            y.push_back(s.y0 + cy[q] * s.size);
            z.push_back(static_cast<double>(k));
        }
        pool.push_back(r);
    }
    // A ring of the given points (closed by the caller), on layer 1, colour 7.
    void add_points(const std::vector<std::pair<double, double>> &points) {
        polygon_part r;
        std::memset(&r, 0, sizeof r);
        r.first = static_cast<int>(x.size());
        r.count = static_cast<int>(points.size());
        r.layer_handle.bytes[0] = 1;
        r.colour = 7;
        for (const auto &p : points) x.push_back(p.first), y.push_back(p.second), z.push_back(x.size());
        pool.push_back(r);
    }
    // The nesting steps; the sort entries are returned.
    std::vector<ring_sort_entry> nest() {
        int n = static_cast<int>(pool.size());
        std::vector<ring_sort_entry> sort(n);
        init_ring_records(n, pool.data(), sort.data());
        ring_extents(n, pool.data(), sort.data(), x.data(), y.data());
        sort_rings(n, sort.data());
        nest_rings(n, pool.data(), sort.data(), x.data(), y.data(), z.data());
        return sort;
    }
};

class RingNestingTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_reset();
        buffers_reset();
        walk_reset();
        output_shape_type = SHPT_POLYGONZ;
    }
    void TearDown() override { buffers_reset(); }
};

TEST_F(RingNestingTest, PointInRingClassifiesInsideOutsideAndBoundary) {
    // Ring R: the square (0,0)-(10,10), counter-clockwise, points 0..4. Test points follow as tiny
    // triangles (p, p + (0.1, 0), p + (0, 0.1)) so that each has a previous and a next point.
    struct pir_case {
        const char *name;
        double px, py;
        double ex, ey; // the direction of p's next point
        int expected;
    } cases[] = {
        {"inside", 5, 5, 0.1, 0, 1},
        {"outside right", 15, 5, 0.1, 0, 0},
        {"outside below", 5, -1, 0.1, 0, 0},
        {"on the left edge running along it", 0, 5, 0, 1, -1},
        {"at a corner running along an edge", 10, 0, -1, 0, -1},
        {"at the top corner: the half-open rule counts it outside", 10, 10, -1, 0, 0},
    };
    for (const pir_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x = {0, 10, 10, 0, 0}, y = {0, 0, 10, 10, 0};
        x.insert(x.end(), {c.px, c.px + c.ex, c.px - c.ey * 0.5, c.px});
        y.insert(y.end(), {c.py, c.py + c.ey, c.py + c.ex * 0.5, c.py});
        EXPECT_EQ(point_in_ring(5, 7, 6, 0, 5, x.data(), y.data()), c.expected);
    }
}

struct nest_case {
    const char *name;
    std::vector<square> squares;
    std::vector<int> depth;  // expected depth per ring (input order)
    std::vector<int> parent; // expected parent per ring (input order)
};

TEST_F(RingNestingTest, ParentsAndDepthsFollowContainmentLayerAndColour) {
    const nest_case cases[] = {
        {"square in square", {{0, 0, 10, 1, 7, true}, {2, 2, 6, 1, 7, true}}, {0, 1}, {-1, 0}},
        {"three nested, given inside out",
         {{4, 4, 2, 1, 7, false}, {0, 0, 10, 1, 7, false}, {2, 2, 6, 1, 7, true}}, {2, 0, 1}, {2, -1, 1}},
        {"other layer", {{0, 0, 10, 1, 7, true}, {2, 2, 6, 2, 7, true}}, {0, 0}, {-1, -1}},
        {"other colour", {{0, 0, 10, 1, 7, true}, {2, 2, 6, 1, 3, true}}, {0, 0}, {-1, -1}},
        {"identical squares", {{0, 0, 10, 1, 7, true}, {0, 0, 10, 1, 7, true}}, {0, 0}, {-1, -1}},
        {"crossing squares", {{0, 0, 10, 1, 7, true}, {5, 5, 8, 1, 7, true}}, {0, 0}, {-1, -1}},
        {"two islands in one square",
         {{1, 1, 2, 1, 7, true}, {0, 0, 10, 1, 7, true}, {5, 5, 4, 1, 7, true}}, {1, 0, 1}, {1, -1, 1}},
        // Smaller rings find their parents first: the larger of two crossing holes, crossing the smaller one
        // already under the big square, becomes a shape of its own.
        {"crossing a sibling hole",
         {{0, 0, 20, 1, 7, true}, {2, 2, 8, 1, 7, true}, {1, 1, 4, 1, 7, true}}, {0, 0, 1}, {-1, -1, 0}},
    };
    for (const nest_case &c : cases) {
        SCOPED_TRACE(c.name);
        ring_set set;
        for (const square &s : c.squares) set.add(s);
        set.nest();
        for (size_t r = 0; r < c.squares.size(); ++r) {
            EXPECT_EQ(set.pool[r].depth, c.depth[r]) << "ring " << r;
            EXPECT_EQ(set.pool[r].parent, c.parent[r]) << "ring " << r;
            int wanted = c.depth[r] % 2 == 0 ? RING_CLOCKWISE : RING_COUNTER_CLOCKWISE;
            EXPECT_EQ(ring_orientation(set.pool[r].first, 5, set.x.data(), set.y.data()), wanted) << "ring " << r;
        }
    }
}

TEST_F(RingNestingTest, ReversalTakesZAlongOnlyWhenTheOutputHasZ) {
    for (int type : {SHPT_POLYGON, SHPT_POLYGONZ}) {
        SCOPED_TRACE(type);
        output_shape_type = type;
        ring_set set;
        set.add({0, 0, 10, 1, 7, false}); // counter-clockwise outer ring: reversed
        set.nest();
        std::vector<double> z(set.z.begin(), set.z.end());
        const std::vector<double> expected =
            type == SHPT_POLYGON ? std::vector<double>{0, 1, 2, 3, 4} : std::vector<double>{4, 3, 2, 1, 0};
        EXPECT_EQ(z, expected);
    }
}

TEST_F(RingNestingTest, FamilyPartsRunOuterFirstThenChildrenBySize) {
    ring_set set;
    set.add({1, 1, 2, 1, 7, true});   // small island
    set.add({0, 0, 20, 1, 7, true});  // outer
    set.add({5, 5, 10, 1, 7, true});  // large island
    set.add({7, 7, 2.5, 1, 7, true}); // island in the large island
    std::vector<ring_sort_entry> sort = set.nest();
    sort[0].status = 1;
    gather_ring_family(0, 4, set.pool.data(), sort.data(), set.x.data(), set.y.data(), set.z.data());
    ASSERT_EQ(part_starts.count, 4);
    ASSERT_EQ(part_point_arrays.count, 20);
    // Parts: outer, the large island, the small island, then the island of the large one.
    const double first_x[4] = {0, 5, 1, 7};
    for (int k = 0; k < 4; ++k) {
        double minx = 1e30;
        for (int q = part_starts.items[k]; q < part_starts.items[k] + 5; ++q) minx = std::min(minx, part_point_arrays.x[q]);
        EXPECT_EQ(minx, first_x[k]) << "part " << k;
    }
    for (const ring_sort_entry &e : sort) EXPECT_EQ(e.status, 1);
}

TEST_F(RingNestingTest, RandomDisjointSquaresInsideOneSquareAllBecomeItsHoles) {
    std::mt19937 rng(4711);
    for (int trial = 0; trial < 50; ++trial) {
        ring_set set;
        int n = 1 + static_cast<int>(rng() % 8);
        // Squares on a 4 x 4 grid of cells of 10, each in its own cell, inside the square (0,0)-(40,40).
        std::vector<int> cells(16);
        for (int k = 0; k < 16; ++k) cells[k] = k;
        std::shuffle(cells.begin(), cells.end(), rng);
        for (int k = 0; k < n; ++k) {
            double size = 1 + rng() % 8;
            set.add({(cells[k] % 4) * 10 + 0.5, (cells[k] / 4) * 10 + 0.5, size, 1, 7, rng() % 2 == 0});
        }
        set.add({0, 0, 40, 1, 7, rng() % 2 == 0});
        set.nest();
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(set.pool[k].parent, n) << "trial " << trial;
            ASSERT_EQ(ring_orientation(set.pool[k].first, 5, set.x.data(), set.y.data()), RING_COUNTER_CLOCKWISE);
        }
        ASSERT_EQ(set.pool[n].depth, 0);
    }
}

TEST_F(RingNestingTest, RunsAppendedAsPartsKeepTheirStartsAndPoints) {
    const point3d first[2] = {{0, 0, 1}, {1, 1, 2}};
    const point3d second[3] = {{5, 5, 0}, {6, 5, 0}, {6, 6, 3}};
    ASSERT_EQ(append_run_as_part(2, first), 1);
    ASSERT_EQ(append_run_as_part(3, second), 1);
    ASSERT_EQ(part_starts.count, 2);
    EXPECT_EQ(part_starts.items[0], 0);
    EXPECT_EQ(part_starts.items[1], 2);
    ASSERT_EQ(vertex_buffer.count, 5);
    EXPECT_EQ(vertex_buffer.x[3], 6.0);
    EXPECT_EQ(vertex_buffer.z[4], 3.0);
}

TEST_F(RingNestingTest, MissingPoolWritesNothing) {
    double x = 0, y = 0, z = 0;
    EXPECT_EQ(assemble_polygons(3, nullptr, &x, &y, &z), 0);
    EXPECT_EQ(part_starts.count, 0);
}

// The nesting turns each ring from the leftmost point its extents scan found: the result must be the
// orientation's own, point for point, wherever that point lies and whatever the coordinates.
TEST_F(RingNestingTest, RingsAreTurnedAsTheOrientationOfTheirOwnTurnsThem) {
    using ring = std::vector<std::pair<double, double>>;
    const struct {
        const char *name;
        ring points;
    } cases[] = {
        {"square, counter-clockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {"square, clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {"leftmost points tied down the left side", {{0, 2}, {0, 1}, {0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 2}}},
        // Its lobes turn opposite ways and both reach the left side: only the first leftmost point tells.
        {"bow tie whose lobes both reach the left", {{4, 4}, {0, 4}, {4, 0}, {0, 0}, {4, 4}}},
        {"leftmost point last but the closing one", {{5, 0}, {6, 4}, {2, 5}, {-1, 2}, {5, 0}}},
        {"neighbour of the leftmost point nearly on it", {{0, 0}, {0, 1e-12}, {4, 2}, {3, 5}, {0, 0}}},
        {"far out, beyond the extents scan's start", {{2e30, 0}, {3e30, 0}, {3e30, 1e30}, {2e30, 1e30}, {2e30, 0}}},
        {"a coordinate that is not a number", {{0, 0}, {NAN, 1}, {4, 4}, {0, 3}, {0, 0}}},
        {"two points", {{0, 0}, {1, 1}}},
    };
    for (int type : {SHPT_POLYGON, SHPT_POLYGONZ}) {
        output_shape_type = type;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (type == SHPT_POLYGON ? ", 2D" : ", 3D"));
            // The ring alone (outer: clockwise), then the ring as a hole in a square around it.
            for (int as_hole = 0; as_hole < 2; ++as_hole) {
                ring_set set;
                if (as_hole) set.add({-10, -10, 20, 1, 7, true});
                set.add_points(c.points);
                const std::vector<double> x0 = set.x, y0 = set.y, z0 = set.z;
                set.nest();
                const polygon_part &r = set.pool.back();
                std::vector<double> x = x0, y = y0, z = z0;
                const int wanted = r.depth % 2 == 0 ? RING_CLOCKWISE : RING_COUNTER_CLOCKWISE;
                orient_ring(wanted, r.first, r.count, type == SHPT_POLYGON ? 0 : 1, x.data(), y.data(), z.data());
                EXPECT_EQ(std::memcmp(x.data(), set.x.data(), x.size() * sizeof(double)), 0) << "hole " << as_hole;
                EXPECT_EQ(std::memcmp(y.data(), set.y.data(), y.size() * sizeof(double)), 0) << "hole " << as_hole;
                EXPECT_EQ(z, set.z) << "hole " << as_hole;
            }
        }
    }
}

} // namespace
