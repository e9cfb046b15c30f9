// Tests of the hatch edge chaining: edges in file order, reversed, shuffled, with ends that meet only within
// the tolerance or not at all, z differences with and without the 3D setting, the rebuild into one ring,
// the ring walk, and the normalisation of rings that cross or overlap themselves into their even-odd area.
#include "geometry/hatch_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/settings.h"
#include "engine/walk.h"

namespace {

struct xyz {
    double x, y, z;
};

class HatchChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        free_path_store();
        settings_reset();
        walk_reset();
    }
    void TearDown() override { free_path_store(); }

    // Path 0 made of the given edges.
    static void make_path(const std::vector<std::vector<xyz>> &edges) {
        grow_path_store(1);
        clear_path(0);
        BPath &p = path_store_items[0];
        for (const auto &pts : edges) {
            path_edge e = make_path_edge(p.nedges, static_cast<int>(pts.size()));
            for (size_t k = 0; k < pts.size(); ++k) e.p[k] = path_point{pts[k].x, pts[k].y, pts[k].z};
            p.edge.push_back(e);
            p.nedges = static_cast<int>(p.edge.size());
        }
    }
    static std::vector<xyz> ring(int i = 0) {
        int n = count_path_ring_points(i);
        std::vector<double> x(n + 1), y(n + 1), z(n + 1);
        int m = copy_path_ring(i, x.data(), y.data(), z.data());
        EXPECT_EQ(m, n);
        std::vector<xyz> out;
        for (int k = 0; k < m; ++k) out.push_back({x[k], y[k], z[k]});
        return out;
    }
    static double area(const std::vector<xyz> &r) {
        double s = 0;
        for (size_t k = 0; k + 1 < r.size(); ++k) s += r[k].x * r[k + 1].y - r[k + 1].x * r[k].y;
        return s / 2;
    }
};

std::vector<xyz> seg(double x1, double y1, double x2, double y2, double z1 = 0, double z2 = 0) {
    return {{x1, y1, z1}, {x2, y2, z2}};
}

struct chain_case {
    const char *name;
    std::vector<std::vector<xyz>> edges;
    int points;  // ring points, closing point counted
    double area; // |area| of the ring
};

TEST_F(HatchChainTest, EdgeOrdersAndDirectionsCloseIntoOneRing) {
    const double g = 5e-7, G = 2e-6;
    const chain_case cases[] = {
        {"file order", {seg(0, 0, 10, 0), seg(10, 0, 10, 10), seg(10, 10, 0, 10), seg(0, 10, 0, 0)}, 5, 100},
        {"second and fourth reversed",
         {seg(0, 0, 10, 0), seg(10, 10, 10, 0), seg(10, 10, 0, 10), seg(0, 0, 0, 10)}, 5, 100},
        {"shuffled", {seg(10, 10, 0, 10), seg(0, 0, 10, 0), seg(0, 0, 0, 10), seg(10, 0, 10, 10)}, 5, 100},
        {"ends within the tolerance",
         {seg(0, 0, 10, 0), seg(10 + g, 0, 10, 10), seg(10, 10 - g, 0, 10), seg(0, 10, 0, g)}, 5, 100},
        {"ends beyond the tolerance linked to the nearest",
         {seg(0, 0, 10, 0), seg(10 + G, 0, 10, 10), seg(10, 10 + G, 0, 10), seg(0, 10, 0, G)}, 8, 100},
        {"one side missing", {seg(0, 0, 10, 0), seg(10, 0, 10, 10), seg(10, 10, 0, 10)}, 5, 100},
        {"triangle with a far-off stray edge",
         {seg(0, 0, 4, 0), seg(4, 0, 0, 3), seg(0, 3, 0, 0), seg(100, 100, 101, 100)}, 4, 6},
    };
    for (const chain_case &c : cases) {
        SCOPED_TRACE(c.name);
        make_path(c.edges);
        chain_path_edges(0);
        rebuild_path_as_ring(0);
        ASSERT_EQ(path_store_items[0].nedges, 1);
        std::vector<xyz> r = ring();
        EXPECT_EQ(static_cast<int>(r.size()), c.points);
        EXPECT_EQ(r.front().x, r.back().x);
        EXPECT_EQ(r.front().y, r.back().y);
        EXPECT_NEAR(std::fabs(area(r)), c.area, 1e-4);
    }
}

TEST_F(HatchChainTest, EndsDifferingOnlyInZMeetWhateverThe3DSetting) {
    // Spline edges carry z 0, the others ELEVATION: z must never keep two ends apart.
    for (int three_d = 0; three_d <= 1; ++three_d) {
        SCOPED_TRACE(three_d);
        output_settings.flg3D = three_d;
        // Edge 2 is stored reversed, so only the end cases can join it; its ends carry another z.
        make_path({seg(0, 0, 10, 0), seg(10, 10, 10, 0, 1, 1), seg(10, 10, 0, 10), seg(0, 10, 0, 0)});
        ASSERT_EQ(try_join_edges(0, 0, 1), 1);
        make_path({seg(0, 0, 10, 0, 5, 5), seg(10, 10, 10, 0), seg(10, 10, 0, 10), seg(0, 10, 0, 0, 0, 5)});
        chain_path_edges(0);
        rebuild_path_as_ring(0);
        ASSERT_EQ(path_store_items[0].nedges, 1);
        EXPECT_EQ(ring().size(), 5u);
    }
}

TEST_F(HatchChainTest, RingWalkFollowsTheClosedChainOnce) {
    // Two edges where the nearest-end step closes edge 1 on its own: the ring is edge 1's, walked once,
    // and counting agrees with copying.
    std::vector<xyz> loop;
    for (int k = 0; k <= 12; ++k) {
        double a = 2 * M_PI * k / 12;
        loop.push_back({5 * std::cos(a), 5 * std::sin(a), 0});
    }
    loop.back() = loop.front();
    make_path({seg(100, 100, 101, 100), loop});
    chain_path_edges(0);
    rebuild_path_as_ring(0);
    const int n = count_path_ring_points(0);
    std::vector<xyz> r = ring();
    EXPECT_EQ(static_cast<int>(r.size()), n);
    EXPECT_EQ(n, 13);
    EXPECT_NEAR(std::fabs(area(r)), 0.5 * 12 * 25 * std::sin(2 * M_PI / 12), 1e-9);
    for (const xyz &q : r) EXPECT_LT(std::fabs(q.x), 6);
    // A one-edge ring closed on itself (next = itself) is walked once, not twice.
    make_path({loop});
    close_chain(0, 0);
    EXPECT_EQ(count_path_ring_points(0), 13);
    EXPECT_EQ(ring().size(), 13u);
}

TEST_F(HatchChainTest, TwoHalfCirclesCloseButKeepTheirEdges) {
    std::vector<xyz> upper, lower;
    for (int k = 0; k <= 8; ++k) {
        double a = M_PI * k / 8;
        upper.push_back({std::cos(a), std::sin(a), 0});
        lower.push_back({std::cos(a), -std::sin(a), 0});
    }
    make_path({upper, lower});
    chain_path_edges(0);
    rebuild_path_as_ring(0);
    EXPECT_EQ(path_store_items[0].nedges, 2);
    EXPECT_EQ(path_store_items[0].edge[0].sta, CHAIN_CLOSED);
    EXPECT_EQ(path_store_items[0].edge[1].sta, CHAIN_CLOSED);
    EXPECT_EQ(count_path_ring_points(0), 17);
}

TEST_F(HatchChainTest, RandomEdgeOrderAndDirectionAlwaysGiveTheSameRing) {
    // A 12-gon cut into edges, shuffled and reversed at random: the ring's area never changes.
    std::mt19937 rng(20261219);
    std::vector<std::vector<xyz>> base;
    for (int k = 0; k < 12; ++k) {
        double a = 2 * M_PI * k / 12, b = 2 * M_PI * (k + 1) / 12;
        base.push_back(seg(5 * std::cos(a), 5 * std::sin(a), 5 * std::cos(b), 5 * std::sin(b)));
    }
    const double expected = 0.5 * 12 * 25 * std::sin(2 * M_PI / 12);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<std::vector<xyz>> edges = base;
        std::shuffle(edges.begin(), edges.end(), rng);
        for (auto &e : edges)
            if (rng() % 2) std::swap(e[0], e[1]);
        make_path(edges);
        chain_path_edges(0);
        rebuild_path_as_ring(0);
        ASSERT_EQ(path_store_items[0].nedges, 1) << "trial " << trial;
        std::vector<xyz> r = ring();
        ASSERT_EQ(r.size(), 13u) << "trial " << trial;
        ASSERT_NEAR(std::fabs(area(r)), expected, 1e-9) << "trial " << trial;
    }
}

// A pentagram of circumradius R through its points in star order, and the exact even-odd area of its five
// tips: the star's outline (ten triangles centre, tip, inner corner) less the inner pentagon, with the
// inner corners at R cos 72 / cos 36.
std::vector<xyz> pentagram(double R) {
    std::vector<xyz> r;
    for (int k = 0; k <= 5; ++k) {
        double a = M_PI / 2 + k * 4 * M_PI / 5;
        r.push_back({R * std::cos(a), R * std::sin(a), 0});
    }
    r.back() = r.front();
    return r;
}
double pentagram_tips_area(double R) {
    const double r = R * std::cos(2 * M_PI / 5) / std::cos(M_PI / 5);
    return 5 * R * r * std::sin(M_PI / 5) - 2.5 * r * r * std::sin(2 * M_PI / 5);
}

TEST_F(HatchChainTest, NormalisationGivesTheEvenOddArea) {
    const double tips = pentagram_tips_area(10);
    ASSERT_NEAR(tips, 77.5677, 1e-4);
    struct norm_case {
        const char *name;
        std::vector<xyz> ring;
        int rings;
        double area; // total |area| of the resulting rings
        int points;  // points of every ring, closing point counted (0: not checked)
    } cases[] = {
        {"bow tie", {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 0}}, 2, 50, 4},
        {"simple square", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}, 1, 16, 5},
        {"flat ring", {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {0, 0, 0}}, 0, 0, 0},
        {"pentagram", pentagram(10), 5, tips, 4},
        {"square traced twice",
         {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, 0, 0, 0},
        // An island joined to the outer ring by a zero-width slit: the slit cancels, the island is a ring
        // of its own (ring nesting makes it the hole), so the area is 100 + 16 of two rings.
        {"island on a slit",
         {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 5, 0}, {3, 5, 0}, {3, 7, 0}, {7, 7, 0}, {7, 3, 0},
          {3, 3, 0}, {3, 5, 0}, {0, 5, 0}, {0, 0, 0}}, 2, 116, 6},
        {"figure 8", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {8, 4, 0}, {8, 8, 0}, {4, 8, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}, 2, 32, 5},
    };
    for (const norm_case &c : cases) {
        SCOPED_TRACE(c.name);
        make_path({c.ring});
        close_chain(0, 0);
        int count = 0;
        EXPECT_EQ(normalise_path_ring(&count), c.rings);
        EXPECT_EQ(count, c.rings);
        if (c.rings == 0) {
            EXPECT_EQ(path_store_items[0].nedges, 0);
        }
        double total = 0;
        for (int i = 0; i < count; ++i) {
            std::vector<xyz> r = ring(i);
            EXPECT_EQ(r.front().x, r.back().x);
            EXPECT_EQ(r.front().y, r.back().y);
            if (c.points) {
                EXPECT_EQ(static_cast<int>(r.size()), c.points) << "ring " << i;
            }
            total += std::fabs(area(r));
            if (std::string(c.name) == "bow tie") {
                bool centre = false;
                for (const xyz &q : r) centre |= (q.x == 5 && q.y == 5);
                EXPECT_TRUE(centre);
            }
        }
        EXPECT_NEAR(total, c.area, 1e-9);
    }
}

TEST_F(HatchChainTest, SimpleRingsSurviveNormalisationUnchanged) {
    // Star-shaped rings (random radii around the origin) never cross themselves: one ring, same area.
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> radius(1.0, 10.0);
    for (int trial = 0; trial < 50; ++trial) {
        int n = 3 + static_cast<int>(rng() % 200);
        if (trial == 0) n = 20000; // a big ring, as a finely tessellated boundary gives
        std::vector<xyz> r;
        for (int k = 0; k < n; ++k) {
            double a = 2 * M_PI * k / n, d = trial == 0 ? 5.0 : radius(rng);
            r.push_back({d * std::cos(a), d * std::sin(a), 0});
        }
        r.push_back(r.front());
        const double expected = std::fabs(area(r));
        make_path({r});
        close_chain(0, 0);
        int count = 0;
        ASSERT_EQ(normalise_path_ring(&count), 1) << "trial " << trial;
        std::vector<xyz> out = ring(0);
        ASSERT_EQ(out.size(), r.size()) << "trial " << trial;
        ASSERT_NEAR(std::fabs(area(out)), expected, 1e-9 * expected) << "trial " << trial;
    }
}

} // namespace
