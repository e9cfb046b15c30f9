// Tests of the hatch edge chaining: edges in file order, reversed, shuffled, with ends that meet only within
// the tolerance or not at all, z differences with and without the 3D setting, the rebuild into one ring,
// the ring walk, and the normalisation of rings that cross or overlap themselves into their even-odd area.
#include "geometry/hatch_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/settings.h"
#include "engine/walk.h"
#include "geometry/curves.h"
#include "geometry/polygon_clip.h"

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

namespace {

std::vector<double> xs(const std::vector<xyz> &r) {
    std::vector<double> v;
    for (const xyz &q : r) v.push_back(q.x);
    return v;
}
std::vector<double> ys(const std::vector<xyz> &r) {
    std::vector<double> v;
    for (const xyz &q : r) v.push_back(q.y);
    return v;
}

// Even-odd membership of (px, py) in the rings taken together.
bool inside_even_odd(const std::vector<std::vector<xyz>> &rings, double px, double py) {
    bool in = false;
    for (const auto &r : rings)
        for (size_t k = 0; k + 1 < r.size(); ++k) {
            const xyz &a = r[k], &b = r[k + 1];
            if ((a.y > py) != (b.y > py) && px < a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
        }
    return in;
}

// Distance from (px, py) to the nearest edge of the rings.
double edge_distance(const std::vector<std::vector<xyz>> &rings, double px, double py) {
    double best = 1e300;
    for (const auto &r : rings)
        for (size_t k = 0; k + 1 < r.size(); ++k) {
            const double dx = r[k + 1].x - r[k].x, dy = r[k + 1].y - r[k].y, len = dx * dx + dy * dy;
            double t = len > 0 ? ((px - r[k].x) * dx + (py - r[k].y) * dy) / len : 0;
            t = std::fmin(1.0, std::fmax(0.0, t));
            best = std::fmin(best, std::hypot(px - r[k].x - t * dx, py - r[k].y - t * dy));
        }
    return best;
}

// A clip polygon of one active contour of n points.
bool make_clip_contour(clip_polygon *p, int n) {
    p->contour = static_cast<clip_contour *>(std::calloc(1, sizeof(clip_contour)));
    if (!p->contour) return false;
    p->contour[0].vertex = static_cast<clip_point *>(std::calloc(static_cast<size_t>(n) + 1, sizeof(clip_point)));
    p->num_contours = p->num_active_contours = 1;
    p->contour[0].num_vertices = n;
    p->contour[0].idx_parent = -1;
    p->contour[0].istatus = CLIP_STATUS_ACTIVE;
    return p->contour[0].vertex != nullptr;
}

// The rings of the ring's even-odd area as the clipper gives them, closed.
std::vector<std::vector<xyz>> clipper_rings(const std::vector<xyz> &ring) {
    clip_polygon subject{0, 0, nullptr}, big{0, 0, nullptr}, result{0, 0, nullptr};
    EXPECT_TRUE(make_clip_contour(&subject, static_cast<int>(ring.size())));
    EXPECT_TRUE(make_clip_contour(&big, 4));
    for (size_t k = 0; k < ring.size(); ++k) subject.contour[0].vertex[k] = clip_point{ring[k].x, ring[k].y};
    const double far = NORMALISE_CLIP_EXTENT;
    const clip_point corners[4] = {{-far, -far}, {-far, far}, {far, far}, {far, -far}};
    for (int k = 0; k < 4; ++k) big.contour[0].vertex[k] = corners[k];
    EXPECT_EQ(polygon_clip(CLIP_INTERSECTION, &subject, &big, &result), CLIP_OK);
    std::vector<std::vector<xyz>> out;
    for (int c = 0; c < result.num_contours; ++c) {
        std::vector<xyz> r;
        for (int v = 0; v <= result.contour[c].num_vertices; ++v) {
            const clip_point &q = result.contour[c].vertex[v % result.contour[c].num_vertices];
            r.push_back({q.x, q.y, 0});
        }
        out.push_back(r);
    }
    free_clip_polygon(&subject);
    free_clip_polygon(&big);
    free_clip_polygon(&result);
    return out;
}

TEST_F(HatchChainTest, SimpleRingTestTellsSimpleRingsFromTheOthers) {
    const struct {
        const char *name;
        std::vector<xyz> ring;
        int simple;
    } cases[] = {
        {"square", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}, 1},
        {"triangle", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0, 0, 0}}, 1},
        {"L shape", {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}, {0, 0, 0}}, 1},
        {"square with a point on a side", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}, 1},
        {"bow tie", {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 0}}, 0},
        {"figure 8", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {8, 4, 0}, {8, 8, 0}, {4, 8, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}, 0},
        {"corner on a far side", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 0, 0}, {0, 4, 0}, {0, 0, 0}}, 0},
        {"spike", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {4, 6, 0}, {4, 5, 0}, {0, 4, 0}, {0, 0, 0}}, 0},
        {"flat ring", {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {0, 0, 0}}, 0},
        {"traced twice",
         {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, 0},
        {"pentagram", pentagram(10), 0},
        {"overlapping sides", {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}, {2, 0, 0}, {1, 0, 0}, {1, -1, 0}, {0, -1, 0}, {0, 0, 0}}, 0},
        {"not closed", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, 0},
        {"not a number", {{0, 0, 0}, {4, 0, 0}, {NAN, 4, 0}, {0, 4, 0}, {0, 0, 0}}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> x = xs(c.ring), y = ys(c.ring);
        EXPECT_EQ(path_ring_is_simple(static_cast<int>(x.size()), x.data(), y.data()), c.simple);
    }
}

// Random rings, star-shaped (simple) and of random corners (mostly not): a ring the test calls simple is
// the clipper's area exactly, and normalisation gives the clipper's area set with every ring closed.
TEST_F(HatchChainTest, NormalisedRingsHaveTheClippersEvenOddArea) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int simple_seen = 0, other_seen = 0;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const int n = 3 + static_cast<int>(rng() % 60);
        std::vector<xyz> r;
        for (int k = 0; k < n; ++k) {
            if (trial % 3 == 0) {
                r.push_back({std::floor(unit(rng) * 8), std::floor(unit(rng) * 8), 0});  // grid: touches
            } else if (trial % 3 == 1) {
                double a = 2 * M_PI * k / n, d = 1 + 9 * unit(rng);
                r.push_back({d * std::cos(a), d * std::sin(a), 0});
            } else {
                r.push_back({10 * unit(rng), 10 * unit(rng), 0});
            }
        }
        r.push_back(r.front());
        std::vector<double> x = xs(r), y = ys(r);
        const int simple = path_ring_is_simple(static_cast<int>(x.size()), x.data(), y.data());
        (simple ? simple_seen : other_seen)++;
        const std::vector<std::vector<xyz>> expected = clipper_rings(r);
        make_path({r});
        close_chain(0, 0);
        int count = 0;
        normalise_path_ring(&count);
        std::vector<std::vector<xyz>> got;
        for (int i = 0; i < count; ++i) {
            got.push_back(ring(i));
            ASSERT_GE(got.back().size(), 4u);
            EXPECT_EQ(got.back().front().x, got.back().back().x);
            EXPECT_EQ(got.back().front().y, got.back().back().y);
        }
        if (simple) {
            ASSERT_EQ(count, 1);
            EXPECT_EQ(xs(got[0]), x);  // handed on as it came, vertex for vertex
            EXPECT_EQ(ys(got[0]), y);
        }
        for (int s = 0; s < 200; ++s) {
            const double px = -11 + 22 * unit(rng), py = -11 + 22 * unit(rng);
            if (edge_distance({r}, px, py) < 1e-6) continue;
            const bool want = inside_even_odd(expected, px, py);
            EXPECT_EQ(inside_even_odd(got, px, py), want) << px << "," << py;
            if (simple) {
                EXPECT_EQ(inside_even_odd({r}, px, py), want) << px << "," << py;
            }
        }
    }
    EXPECT_GT(simple_seen, 50);
    EXPECT_GT(other_seen, 50);
}

// A long simple ring takes the quick way and comes back vertex for vertex; a long spiral, whose edges
// overlap far along x, is left to the clipper and still normalised.
TEST_F(HatchChainTest, LongRingsAreTestedInASweep) {
    std::vector<xyz> circle;
    const int n = 200000;
    for (int k = 0; k < n; ++k) circle.push_back({5 * std::cos(2 * M_PI * k / n), 5 * std::sin(2 * M_PI * k / n), 0});
    circle.push_back(circle.front());
    std::vector<double> x = xs(circle), y = ys(circle);
    EXPECT_EQ(path_ring_is_simple(static_cast<int>(x.size()), x.data(), y.data()), 1);
    std::vector<xyz> spiral;
    for (int k = 0; k < 4000; ++k) {
        double a = k * 0.05, d = 1 + k * 0.01;
        spiral.push_back({d * std::cos(a), d * std::sin(a), 0});
    }
    spiral.push_back({0, -100, 0});
    spiral.push_back(spiral.front());
    make_path({spiral});
    close_chain(0, 0);
    int count = 0;
    EXPECT_GE(normalise_path_ring(&count), 1);
}

} // namespace

namespace {

// The ring of the points, closed by its first point again.
std::vector<xyz> closed_ring(std::vector<xyz> r) {
    r.push_back(r.front());
    return r;
}

// The ring of the points of arc_point_table (count of them), closed.
std::vector<xyz> table_ring(int count) {
    std::vector<xyz> r;
    for (int k = 0; k < count; ++k) r.push_back({arc_point_table[k].x, arc_point_table[k].y, 0});
    if (r.front().x != r.back().x || r.front().y != r.back().y) r.push_back(r.front());
    return r;
}

// A half disc of radius 10: the arc's points from angle 0 to pi, closed by the diameter.
std::vector<xyz> half_disc() {
    int n = 0;
    tessellate_arc(point3d{0, 0, 0}, 10.0, 0.0, M_PI, arc_point_table, &n, 0);
    return table_ring(n);
}

// A full ellipse of semi-axes 4 and 1 turned by 30 degrees.
std::vector<xyz> full_ellipse() {
    int n = 0;
    tessellate_ellipse(point3d{1, 2, 0}, point3d{4, 0, 0}, point3d{4, 0, 0}, 4.0, 1.0, M_PI / 6, arc_point_table, &n);
    return table_ring(n);
}

// The ring scaled by s and moved by (dx, dy).
std::vector<xyz> moved(std::vector<xyz> r, double s, double dx, double dy) {
    for (xyz &q : r) q = {q.x * s + dx, q.y * s + dy, 0};
    return r;
}

// The simple ring test both ways, pair by pair and by its sort and sweep, on the ring: the answers must
// agree; the pairwise one is returned.
int simple_both_ways(const std::vector<xyz> &r) {
    std::vector<double> x = xs(r), y = ys(r);
    const int n = static_cast<int>(x.size());
    const int pairwise = path_ring_is_simple(n, x.data(), y.data(), 1);
    EXPECT_EQ(path_ring_is_simple(n, x.data(), y.data(), 0), pairwise) << "the sweep disagrees";
    EXPECT_EQ(path_ring_is_simple(n, x.data(), y.data()), pairwise) << "the chosen way disagrees";
    return pairwise;
}

TEST_F(HatchChainTest, PairwiseAndSweptSimpleRingTestsGiveTheSameAnswer) {
    const std::vector<xyz> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    const struct {
        const char *name;
        std::vector<xyz> ring;
        int simple;
    } cases[] = {
        {"square", closed_ring(square), 1},
        {"square clockwise", closed_ring({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}}), 1},
        {"square with a hole joined by a slit",
         closed_ring({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 5, 0}, {3, 5, 0}, {3, 7, 0}, {7, 7, 0},
                      {7, 3, 0}, {3, 3, 0}, {3, 5, 0}, {0, 5, 0}}),
         0},
        {"two squares touching at a corner",
         closed_ring({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {8, 4, 0}, {8, 8, 0}, {4, 8, 0}, {4, 4, 0}, {0, 4, 0}}), 0},
        {"corner touching a far side", closed_ring({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 0, 0}, {0, 4, 0}}), 0},
        // The touching edges' boxes share no more than the side's line: both bounds count.
        {"corner on a vertical side", closed_ring({{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 0}, {0, 3, 0}, {2, 2, 0}}), 0},
        {"corner on a horizontal side", closed_ring({{0, 0, 0}, {0, 2, 0}, {4, 2, 0}, {4, 0, 0}, {3, 0, 0}, {2, 2, 0}}), 0},
        {"bow tie", closed_ring({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}), 0},
        {"duplicate vertex", closed_ring({{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}), 0},
        {"collinear run", closed_ring({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}}), 1},
        {"collinear run turning back", closed_ring({{0, 0, 0}, {3, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}}), 0},
        {"flat ring", closed_ring({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}}), 0},
        {"pentagram", pentagram(10), 0},
        {"half disc of arc points", half_disc(), 1},
        {"full ellipse", full_ellipse(), 1},
        {"ellipse traced twice", [] {
             std::vector<xyz> e = full_ellipse(), twice = e;
             twice.insert(twice.end(), e.begin() + 1, e.end());
             return twice;
         }(),
         0},
        {"tiny square", moved(closed_ring(square), 1e-9, 0, 0), 1},
        {"tiny bow tie", moved(closed_ring({{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}), 1e-12, 0, 0), 0},
        {"square far from the origin", moved(closed_ring(square), 1.0, 1e7, -1e7), 1},
        // Its area is lost in the rounding of the corners' products: left to the clipper, both ways.
        {"small square very far from the origin", moved(closed_ring(square), 1.0, 1e12, -1e12), 0},
        {"huge square", moved(closed_ring(square), 1e140, 0, 0), 1},
        {"square beyond the clipper's range", moved(closed_ring(square), 1e150, 0, 0), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simple_both_ways(c.ring), c.simple);
    }
}

// Random rings of up to the pairwise limit of corners, of every kind the two ways could tell apart
// differently: on a coarse grid (repeated corners, touching and overlapping sides, collinear runs),
// star-shaped, of random corners, at tiny and huge scales.
TEST_F(HatchChainTest, RandomSmallRingsGetTheSameAnswerBothWays) {
    std::mt19937 rng(1812);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double scales[] = {1.0, 1e-10, 1e9};
    int simple_seen = 0, other_seen = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        SCOPED_TRACE(trial);
        // Grid rings are kept short, or nearly all of them would fail on a repeated corner alone.
        const int kind = trial / 3 % 3;
        const int n = 3 + static_cast<int>(rng() % (kind == 0 ? 6 : 30));
        const double s = scales[trial % 3];
        std::vector<xyz> r;
        for (int k = 0; k < n; ++k) {
            switch (kind) {
            case 0: r.push_back({s * std::floor(unit(rng) * 4), s * std::floor(unit(rng) * 4), 0}); break;
            case 1: {
                const double a = 2 * M_PI * k / n, d = 1 + 9 * unit(rng);
                r.push_back({s * d * std::cos(a), s * d * std::sin(a), 0});
                break;
            }
            default: r.push_back({s * 10 * unit(rng), s * 10 * unit(rng), 0}); break;
            }
        }
        (simple_both_ways(closed_ring(r)) ? simple_seen : other_seen)++;
    }
    EXPECT_GT(simple_seen, 500);
    EXPECT_GT(other_seen, 500);
}

// The closed ring of an axis-parallel rectangle from x0 to x1 and y0 to y1, from corner `start` (0 to 3)
// of its four, counter-clockwise or not.
std::vector<xyz> rectangle(double x0, double y0, double x1, double y1, int start, bool counter_clockwise) {
    std::vector<xyz> corners = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    if (!counter_clockwise) std::swap(corners[1], corners[3]);
    std::vector<xyz> r;
    for (int k = 0; k < 4; ++k) r.push_back(corners[static_cast<size_t>((start + k) % 4)]);
    return closed_ring(r);
}

// Rectangles are answered without the pair tests: the answer must be the whole test's, also where the
// area or a corner's turn is lost to rounding or underflow, at the clipper's range, with signed zeros and
// with values that are not numbers.
TEST_F(HatchChainTest, RectanglesGetTheWholeTestsAnswer) {
    const struct {
        const char *name;
        std::vector<xyz> ring;
        int simple;
    } cases[] = {
        {"from a vertical side", rectangle(0, 0, 4, 3, 1, true), 1},
        {"from a horizontal side", rectangle(0, 0, 4, 3, 0, true), 1},
        {"clockwise", rectangle(0, 0, 4, 3, 2, false), 1},
        {"signed zeros", rectangle(-0.0, -0.0, 4, 3, 0, true), 1},
        {"no width", rectangle(2, 0, 2, 3, 0, true), 0},
        {"no height", rectangle(0, 1, 4, 1, 1, false), 0},
        {"far from the origin", rectangle(1e7, -1e7, 1e7 + 4, -1e7 + 3, 0, true), 1},
        {"small, very far from the origin", rectangle(1e12, -1e12, 1e12 + 4, -1e12 + 4, 0, true), 0},
        {"sides whose product underflows", rectangle(3e-162, 3e-162, 4e-162, 4e-162, 0, true), 0},
        {"tiny", rectangle(1e-150, 1e-150, 3e-150, 2e-150, 3, true), 1},
        {"huge", rectangle(-1e140, -1e140, 1e140, 1e140, 0, false), 1},
        {"at the clipper's range", rectangle(-1e150, -1e150, 1e150, 1e150, 0, true), 1},
        {"beyond the clipper's range", rectangle(0, 0, 2e150, 1, 0, true), 0},
        {"a corner infinite", rectangle(0, 0, INFINITY, 1, 0, true), 0},
        {"a corner not a number", rectangle(0, 0, NAN, 1, 0, true), 0},
        {"a corner moved by an ulp", [] {
             std::vector<xyz> r = rectangle(0, 0, 4, 3, 0, true);
             r[2].x = std::nextafter(4.0, 5.0);
             return r;
         }(), 1},
        {"a corner moved onto a side", [] {
             std::vector<xyz> r = rectangle(0, 0, 4, 3, 0, true);
             r[2] = {0, 0.5, 0};
             return r;
         }(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simple_both_ways(c.ring), c.simple);
    }
}

TEST_F(HatchChainTest, RandomRectanglesGetTheWholeTestsAnswer) {
    std::mt19937 rng(2718);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int simple_seen = 0, other_seen = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        SCOPED_TRACE(trial);
        // Sizes from where the corners' turns underflow to beyond the clipper's range, some of them far from
        // the origin for their size, some of no width or height.
        const double size = std::pow(10.0, -170.0 + 322.0 * unit(rng));
        const double offset = trial % 4 == 0 ? size * std::pow(10.0, 20.0 * unit(rng)) : 0.0;
        const double x0 = trial % 23 == 0 ? -0.0 : offset + size * (unit(rng) - 0.5);
        const double y0 = trial % 29 == 0 ? -0.0 : -offset + size * (unit(rng) - 0.5);
        const double x1 = trial % 17 == 0 ? x0 : x0 + size * unit(rng);
        const double y1 = trial % 19 == 0 ? y0 : y0 + size * unit(rng);
        std::vector<xyz> r = rectangle(x0, y0, x1, y1, static_cast<int>(rng() % 4), rng() % 2 == 0);
        (simple_both_ways(r) ? simple_seen : other_seen)++;
    }
    EXPECT_GT(simple_seen, 1000);
    EXPECT_GT(other_seen, 300);
}

} // namespace
