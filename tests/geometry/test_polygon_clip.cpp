// Tests of the polygon clipper: random polygons (self-crossing, with horizontal and collinear edges) under
// every operation against the even-odd rule sampled on a grid, the simplicity of every output contour,
// worked cases by area, holes, cancelling coincident edges, empty and non-overlapping inputs, reused
// inputs and results, refused coordinates and failed allocations.
#include "geometry/polygon_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using ring = std::vector<clip_point>;

// A polygon of the given rings as a caller builds it (arrays from malloc: free_clip_polygon releases them).
clip_polygon make_polygon(const std::vector<ring> &rings, int active = -2) {
    clip_polygon p{static_cast<int>(rings.size()), active == -2 ? static_cast<int>(rings.size()) : active, nullptr};
    if (rings.empty()) return p;
    p.contour = static_cast<clip_contour *>(std::calloc(rings.size(), sizeof(clip_contour)));
    for (size_t c = 0; c < rings.size(); ++c) {
        clip_contour &k = p.contour[c];
        k.num_vertices = static_cast<int>(rings[c].size());
        k.idx_parent = -1;
        k.istatus = CLIP_STATUS_ACTIVE;
        k.vertex = static_cast<clip_point *>(std::malloc((rings[c].size() + 1) * sizeof(clip_point)));
        for (size_t v = 0; v < rings[c].size(); ++v) k.vertex[v] = rings[c][v];
    }
    return p;
}

// Even-odd membership of (x, y) in the polygon's active contours.
bool inside(const clip_polygon &p, double x, double y) {
    bool in = false;
    for (int c = 0; c < p.num_contours; ++c) {
        const clip_contour &k = p.contour[c];
        for (int i = 0, j = k.num_vertices - 1; i < k.num_vertices; j = i++) {
            const clip_point &a = k.vertex[i], &b = k.vertex[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
    }
    return in;
}

double contour_area(const clip_contour &k) {
    double s = 0;
    for (int i = 0, j = k.num_vertices - 1; i < k.num_vertices; j = i++)
        s += k.vertex[j].x * k.vertex[i].y - k.vertex[i].x * k.vertex[j].y;
    return s / 2;
}

// The even-odd area of a result: holes and outer contours do not overlap, so |area| adds with the sign of
// the hole flag.
double result_area(const clip_polygon &p) {
    double s = 0;
    for (int c = 0; c < p.num_contours; ++c) {
        double a = std::fabs(contour_area(p.contour[c]));
        s += p.contour[c].flg_is_hole ? -a : a;
    }
    return s;
}

double cross(const clip_point &o, const clip_point &a, const clip_point &b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Empty when every edge pair of the contour at most touches; else a description of the first proper
// crossing of two edge interiors.
std::string crossing_of(const clip_contour &k) {
    const int n = k.num_vertices;
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            const clip_point &a = k.vertex[i], &b = k.vertex[(i + 1) % n];
            const clip_point &c = k.vertex[j], &d = k.vertex[(j + 1) % n];
            const double scale = std::fabs(a.x) + std::fabs(a.y) + std::fabs(b.x) + std::fabs(b.y) + 1;
            const double tol = 1e-9 * scale * scale;
            double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
            if (((d1 > tol && d2 < -tol) || (d1 < -tol && d2 > tol)) && ((d3 > tol && d4 < -tol) || (d3 < -tol && d4 > tol)))
                return "edges " + std::to_string(i) + " and " + std::to_string(j) + " cross";
        }
    return "";
}

// The index of a vertex that the contour passes a second time, or -1.
int repeated_vertex(const clip_contour &k) {
    for (int i = 0; i < k.num_vertices; ++i)
        for (int j = i + 1; j < k.num_vertices; ++j)
            if (k.vertex[i].x == k.vertex[j].x && k.vertex[i].y == k.vertex[j].y) return j;
    return -1;
}

double segment_distance(double x, double y, const clip_point &a, const clip_point &b) {
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(x - a.x - t * dx, y - a.y - t * dy);
}

bool near_an_edge(const std::vector<ring> &rings, double x, double y, double tol) {
    for (const ring &r : rings)
        for (size_t i = 0; i < r.size(); ++i)
            if (segment_distance(x, y, r[i], r[(i + 1) % r.size()]) < tol) return true;
    return false;
}

bool apply(int op, bool s, bool c) {
    switch (op) {
    case CLIP_DIFFERENCE: return s && !c;
    case CLIP_INTERSECTION: return s && c;
    case CLIP_XOR: return s != c;
    default: return s || c;
    }
}

const char *op_name(int op) {
    static const char *names[] = {"difference", "intersection", "exclusive-or", "union"};
    return names[op];
}

class PolygonClipTest : public ::testing::Test {
protected:
    void SetUp() override { clip_polygon_reset(); }
    void TearDown() override { clip_polygon_reset(); }
};

// Random rings of 3 to 8 vertices: on a coarse integer grid (so horizontal, collinear and coincident edges
// and crossings through vertices are common), or anywhere in the square.
ring random_ring(std::mt19937 &rng, bool grid) {
    std::uniform_int_distribution<int> count(3, 8), cell(0, 8);
    std::uniform_real_distribution<double> coord(0.0, 8.0);
    ring r;
    const int n = count(rng);
    for (int v = 0; v < n; ++v)
        r.push_back(grid ? clip_point{double(cell(rng)), double(cell(rng))} : clip_point{coord(rng), coord(rng)});
    return r;
}

std::vector<ring> shifted(std::vector<ring> rings, clip_point by) {
    for (ring &r : rings)
        for (clip_point &p : r) p = clip_point{p.x + by.x, p.y + by.y};
    return rings;
}

// Checks result = subject op clip at grid points off every input edge, and that each contour is simple;
// with the whole case moved by `by` (drawing coordinates, where rounding is coarse).
void check_against_even_odd(int op, const std::vector<ring> &s0, const std::vector<ring> &c0, const std::string &what,
                            clip_point by = {0, 0}) {
    const std::vector<ring> s = shifted(s0, by), c = shifted(c0, by);
    clip_polygon ps = make_polygon(s), pc = make_polygon(c), r{};
    ASSERT_EQ(polygon_clip(op, &ps, &pc, &r), CLIP_OK) << what;
    std::vector<ring> all = s;
    all.insert(all.end(), c.begin(), c.end());
    int wrong = 0;
    std::string first_wrong;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j) {
            const double x = by.x + (-0.5 + i * 0.2251), y = by.y + (-0.5 + j * 0.2249);
            if (near_an_edge(all, x, y, 1e-7)) continue;
            if (inside(r, x, y) != apply(op, inside(ps, x, y), inside(pc, x, y))) {
                if (!wrong++) first_wrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    EXPECT_EQ(wrong, 0) << what << " " << op_name(op) << ": first wrong point " << first_wrong;
    for (int k = 0; k < r.num_contours; ++k) {
        EXPECT_GE(r.contour[k].num_vertices, 3) << what;
        EXPECT_EQ(crossing_of(r.contour[k]), "") << what << " " << op_name(op) << " contour " << k;
        EXPECT_EQ(repeated_vertex(r.contour[k]), -1) << what << " " << op_name(op) << " contour " << k;
        for (int v = 0; v < r.contour[k].num_vertices; ++v)
            ASSERT_TRUE(std::isfinite(r.contour[k].vertex[v].x) && std::isfinite(r.contour[k].vertex[v].y)) << what;
    }
    free_clip_polygon(&ps);
    free_clip_polygon(&pc);
    free_clip_polygon(&r);
}

TEST_F(PolygonClipTest, RandomPolygonsFollowTheEvenOddRuleForEveryOperation) {
    for (unsigned seed : {1u, 2u, 3u, 17u, 1234u}) {
        std::mt19937 rng(seed);
        for (int trial = 0; trial < 60; ++trial) {
            const bool grid = trial % 2 == 0;
            std::vector<ring> s{random_ring(rng, grid)}, c{random_ring(rng, grid)};
            if (trial % 3 == 0) s.push_back(random_ring(rng, grid));
            if (trial % 5 == 0) c.push_back(random_ring(rng, grid));
            const std::string what = "seed " + std::to_string(seed) + " trial " + std::to_string(trial);
            for (int op = CLIP_DIFFERENCE; op <= CLIP_UNION; ++op) {
                check_against_even_odd(op, s, c, what);
                if (trial % 4 == 1) check_against_even_odd(op, s, c, what + " at UTM coordinates", clip_point{512345.0, 5678901.0});
            }
            if (HasFailure()) return;
        }
    }
}

TEST_F(PolygonClipTest, NearlyCoincidentEdgesStillGiveTheEvenOddArea) {
    // Edges a rounding error apart, at drawing-size coordinates: the result may keep or drop the sliver
    // between them, but everywhere else it must be right and its contours simple.
    for (double eps : {0.0, 1e-15, 1e-12, 1e-9}) {
        for (double base : {0.0, 1e3, 1e6}) {
            std::vector<ring> s{{{base, base}, {base + 4, base}, {base + 4, base + 4}, {base, base + 4}}};
            std::vector<ring> c{{{base + 2 + eps, base - 1}, {base + 6, base - 1}, {base + 6, base + 5},
                                 {base + 2 - eps, base + 5}}};
            std::vector<ring> local_s{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}};
            for (int op = CLIP_DIFFERENCE; op <= CLIP_UNION; ++op) {
                clip_polygon ps = make_polygon(s), pc = make_polygon(c), r{};
                ASSERT_EQ(polygon_clip(op, &ps, &pc, &r), CLIP_OK);
                const double expected[] = {8, 8, 8 + 16, 16 + 16};
                EXPECT_NEAR(result_area(r), expected[op], 1e-3) << op_name(op) << " eps " << eps << " base " << base;
                for (int k = 0; k < r.num_contours; ++k) EXPECT_EQ(crossing_of(r.contour[k]), "");
                free_clip_polygon(&ps);
                free_clip_polygon(&pc);
                free_clip_polygon(&r);
            }
        }
    }
}

TEST_F(PolygonClipTest, TwoOverlappingSquaresByArea) {
    const std::vector<ring> s{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, c{{{1, 1}, {3, 1}, {3, 3}, {1, 3}}};
    const double expected[] = {3, 1, 6, 7};
    const int contours[] = {1, 1, 2, 1};
    for (int op = CLIP_DIFFERENCE; op <= CLIP_UNION; ++op) {
        clip_polygon ps = make_polygon(s), pc = make_polygon(c), r{};
        ASSERT_EQ(polygon_clip(op, &ps, &pc, &r), CLIP_OK);
        EXPECT_EQ(r.num_contours, contours[op]) << op_name(op);
        EXPECT_EQ(r.num_active_contours, -1);
        EXPECT_DOUBLE_EQ(result_area(r), expected[op]) << op_name(op);
        free_clip_polygon(&ps);
        free_clip_polygon(&pc);
        free_clip_polygon(&r);
    }
}

TEST_F(PolygonClipTest, WorkedCasesAgainstTheBigSquare) {
    const ring big{{-1e30, -1e30}, {-1e30, 1e30}, {1e30, 1e30}, {1e30, -1e30}};
    struct worked_case {
        const char *name;
        std::vector<ring> subject;
        int contours;    // expected contour count
        int holes;       // of which holes
        double area;     // even-odd area
        int vertices;    // vertices of every contour (0: not checked)
    } cases[] = {
        {"square", {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, 1, 0, 100, 4},
        {"bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, 2, 0, 50, 3},
        {"square with hole", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}}, 2, 1, 96, 4},
        {"square traced twice", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 0, 0, 0, 0},
        {"zero area", {{{0, 0}, {5, 5}, {10, 10}, {5, 5}}}, 0, 0, 0, 0},
        {"flat", {{{0, 0}, {5, 0}, {10, 0}}}, 0, 0, 0, 0},
        {"repeated points", {{{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}}}, 1, 0, 100, 4},
        {"collinear", {{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}}}, 1, 0, 100, 0},
        {"tiny", {{{0, 0}, {1e-150, 0}, {1e-150, 1e-150}, {0, 1e-150}}}, 1, 0, 1e-300, 4},
        {"huge", {{{-1e29, -1e29}, {1e29, -1e29}, {1e29, 1e29}, {-1e29, 1e29}}}, 1, 0, 4e58, 4},
    };
    for (const worked_case &c : cases) {
        SCOPED_TRACE(c.name);
        clip_polygon ps = make_polygon(c.subject), pc = make_polygon({big}), r{};
        ASSERT_EQ(polygon_clip(CLIP_INTERSECTION, &ps, &pc, &r), CLIP_OK);
        EXPECT_EQ(r.num_contours, c.contours);
        int holes = 0;
        for (int k = 0; k < r.num_contours; ++k) {
            holes += r.contour[k].flg_is_hole;
            if (c.vertices) {
                EXPECT_EQ(r.contour[k].num_vertices, c.vertices);
            }
            EXPECT_EQ(crossing_of(r.contour[k]), "");
        }
        EXPECT_EQ(holes, c.holes);
        EXPECT_NEAR(result_area(r), c.area, 1e-12 * (c.area + 1e-300));
        if (std::string(c.name) == "bow tie")
            for (int k = 0; k < r.num_contours; ++k) {
                bool centre = false;
                for (int v = 0; v < r.contour[k].num_vertices; ++v)
                    centre |= r.contour[k].vertex[v].x == 5 && r.contour[k].vertex[v].y == 5;
                EXPECT_TRUE(centre) << "contour " << k;
            }
        free_clip_polygon(&ps);
        free_clip_polygon(&pc);
        free_clip_polygon(&r);
    }
}

TEST_F(PolygonClipTest, CoincidentEdgesOfTwoPolygonsJoinOrCancel) {
    // Two squares sharing the edge x = 2: the union is one rectangle, the exclusive-or too, the
    // intersection is empty; and one square given as both polygons: difference and exclusive-or empty.
    const std::vector<ring> a{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, b{{{2, 0}, {4, 0}, {4, 2}, {2, 2}}};
    struct pair_case {
        const std::vector<ring> *s, *c;
        int op;
        double area;
        int contours;
    } cases[] = {
        {&a, &b, CLIP_UNION, 8, 1}, {&a, &b, CLIP_XOR, 8, 1}, {&a, &b, CLIP_INTERSECTION, 0, 0},
        {&a, &b, CLIP_DIFFERENCE, 4, 1}, {&a, &a, CLIP_DIFFERENCE, 0, 0}, {&a, &a, CLIP_XOR, 0, 0},
        {&a, &a, CLIP_UNION, 4, 1}, {&a, &a, CLIP_INTERSECTION, 4, 1},
    };
    for (const pair_case &c : cases) {
        clip_polygon ps = make_polygon(*c.s), pc = make_polygon(*c.c), r{};
        ASSERT_EQ(polygon_clip(c.op, &ps, &pc, &r), CLIP_OK);
        EXPECT_NEAR(result_area(r), c.area, 1e-12) << op_name(c.op) << (c.s == c.c ? " same" : " neighbours");
        EXPECT_EQ(r.num_contours, c.contours) << op_name(c.op) << (c.s == c.c ? " same" : " neighbours");
        free_clip_polygon(&ps);
        free_clip_polygon(&pc);
        free_clip_polygon(&r);
    }
}

TEST_F(PolygonClipTest, EmptyAndNonOverlappingInputs) {
    const std::vector<ring> sq{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, far{{{5, 5}, {6, 5}, {6, 6}, {5, 6}}};
    struct empty_case {
        const char *name;
        std::vector<ring> s, c;
        int s_active, c_active; // -2: the ring count
        int op;
        double area;
    } cases[] = {
        {"empty clip, intersection", sq, {}, -2, -2, CLIP_INTERSECTION, 0},
        {"empty subject, difference", {}, sq, -2, -2, CLIP_DIFFERENCE, 0},
        {"empty subject, union", {}, sq, -2, -2, CLIP_UNION, 4},
        {"empty subject, exclusive-or", {}, sq, -2, -2, CLIP_XOR, 4},
        {"empty clip, difference", sq, {}, -2, -2, CLIP_DIFFERENCE, 4},
        {"both empty, union", {}, {}, -2, -2, CLIP_UNION, 0},
        {"active count 0", sq, sq, 0, -2, CLIP_UNION, 4},
        {"active count 0 both", sq, sq, 0, 0, CLIP_UNION, 0},
        {"active count -1 counts", sq, far, -1, -1, CLIP_UNION, 5},
        {"far apart, intersection", sq, far, -2, -2, CLIP_INTERSECTION, 0},
        {"far apart, difference", sq, far, -2, -2, CLIP_DIFFERENCE, 4},
        {"far apart, union", sq, far, -2, -2, CLIP_UNION, 5},
    };
    for (const empty_case &c : cases) {
        SCOPED_TRACE(c.name);
        clip_polygon ps = make_polygon(c.s, c.s_active), pc = make_polygon(c.c, c.c_active), r{};
        ASSERT_EQ(polygon_clip(c.op, &ps, &pc, &r), CLIP_OK);
        EXPECT_NEAR(result_area(r), c.area, 1e-12);
        if (c.area == 0) {
            EXPECT_EQ(r.num_contours, 0);
            EXPECT_EQ(r.contour, nullptr);
        }
        free_clip_polygon(&ps);
        free_clip_polygon(&pc);
        free_clip_polygon(&r);
    }
}

TEST_F(PolygonClipTest, ResultsAndInputsCanBeUsedAgain) {
    const std::vector<ring> a{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, b{{{1, 1}, {3, 1}, {3, 3}, {1, 3}}},
        far{{{5, 5}, {6, 5}, {6, 6}, {5, 6}}}, near{{{1, 0}, {6, 0}, {6, 1}, {1, 1}}};
    // A result (active count -1) fed back: (a union b) minus b is a's L-shaped 3.
    clip_polygon pa = make_polygon(a), pb = make_polygon(b), u{};
    ASSERT_EQ(polygon_clip(CLIP_UNION, &pa, &pb, &u), CLIP_OK);
    ASSERT_EQ(u.num_active_contours, -1);
    clip_polygon d{};
    ASSERT_EQ(polygon_clip(CLIP_DIFFERENCE, &u, &pb, &d), CLIP_OK);
    EXPECT_DOUBLE_EQ(result_area(d), 3);
    // The result may be one of the inputs: it is replaced.
    ASSERT_EQ(polygon_clip(CLIP_INTERSECTION, &d, &pa, &d), CLIP_OK);
    EXPECT_DOUBLE_EQ(result_area(d), 3);
    // An input refused against one partner (no overlap) takes part against the next one.
    clip_polygon pf = make_polygon(far), pn = make_polygon(near), r{};
    ASSERT_EQ(polygon_clip(CLIP_INTERSECTION, &pa, &pf, &r), CLIP_OK);
    EXPECT_EQ(r.num_contours, 0);
    EXPECT_TRUE(pa.contour[0].istatus & CLIP_STATUS_NON_CONTRIBUTING);
    free_clip_polygon(&r);
    ASSERT_EQ(polygon_clip(CLIP_INTERSECTION, &pa, &pn, &r), CLIP_OK);
    EXPECT_DOUBLE_EQ(result_area(r), 1);
    for (clip_polygon *p : {&pa, &pb, &u, &d, &pf, &pn, &r}) free_clip_polygon(p);
}

TEST_F(PolygonClipTest, UnusableInputIsRefusedWithAnEmptyResult) {
    const double bad[] = {NAN, INFINITY, -INFINITY, 1e200};
    for (double v : bad) {
        clip_polygon ps = make_polygon({{{0, 0}, {v, 0}, {2, 2}}}), pc = make_polygon({{{0, 0}, {1, 0}, {1, 1}}}), r{};
        EXPECT_EQ(polygon_clip(CLIP_UNION, &ps, &pc, &r), CLIP_BAD_INPUT) << v;
        EXPECT_EQ(r.num_contours, 0);
        EXPECT_EQ(r.contour, nullptr);
        free_clip_polygon(&ps);
        free_clip_polygon(&pc);
    }
    clip_polygon ps = make_polygon({{{0, 0}, {1, 0}, {1, 1}}}), r{};
    EXPECT_EQ(polygon_clip(7, &ps, &ps, &r), CLIP_BAD_INPUT);
    free_clip_polygon(&ps);
}

int allocations_left = 0;

void *failing_realloc(void *p, size_t bytes) {
    if (allocations_left-- <= 0) return nullptr;
    return std::realloc(p, bytes);
}

TEST_F(PolygonClipTest, EveryFailedAllocationGivesTheMemoryCodeAndLeaksNothing) {
    // A ring large enough to need several arena blocks, against a square: fail the first, second, ...
    // allocation until the call succeeds. The sanitizer build finds any leak or bad release.
    ring star;
    for (int k = 0; k < 4000; ++k) {
        double a = 2 * M_PI * k / 4000, d = k % 2 ? 10 : 4;
        star.push_back({d * std::cos(a), d * std::sin(a)});
    }
    double expected = 0;
    for (int failures = 0;; ++failures) {
        clip_polygon ps = make_polygon({star}), pc = make_polygon({{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}}), r{};
        allocations_left = failures;
        clip_realloc_hook = failing_realloc;
        const int code = polygon_clip(CLIP_INTERSECTION, &ps, &pc, &r);
        clip_polygon_reset();
        if (code == CLIP_OK) {
            expected = result_area(r);
            EXPECT_GT(failures, 3);
            free_clip_polygon(&ps);
            free_clip_polygon(&pc);
            free_clip_polygon(&r);
            break;
        }
        EXPECT_EQ(code, CLIP_NO_MEMORY);
        EXPECT_EQ(r.num_contours, 0);
        EXPECT_EQ(r.contour, nullptr);
        free_clip_polygon(&ps);
        free_clip_polygon(&pc);
        ASSERT_LT(failures, 1000);
    }
    EXPECT_GT(expected, 50);
}

} // namespace
