// Hatch edge chaining and ring normalisation (see the header). Chaining tries, in order, the file order of
// the edges, joins of file-order neighbours, joins of adjacent open edges, joins of any two free ends, and
// finally links the longest open chain to the nearest free end until it closes.
#include "geometry/hatch_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/settings.h"
#include "geometry/entity_values.h"
#include "geometry/geom_trace.h"
#include "geometry/polygon_clip.h"
#include "geometry/vector.h"

namespace {

BPath &path_at(int i) { return path_store_items[static_cast<size_t>(i)]; }
const path_point &first_point(const path_edge &e) { return e.p.front(); }
const path_point &last_point(const path_edge &e) { return e.p.back(); }
bool ends_chain(const BPath &p, int e) { return p.edge[e].end == e; }
bool starts_chain(const BPath &p, int e) { return p.edge[e].sta == e; }
bool is_free(const BPath &p, int e) { return p.edge[e].next == -1 || p.edge[e].prev == -1; }

// Links a to b and runs the closing test on a: 2 closed, 1 still open.
int link_edges(int i, int a, int b) {
    BPath &p = path_at(i);
    p.edge[a].next = b;
    p.edge[b].prev = a;
    return close_chain(i, a) ? 2 : 1;
}

// First edge of the open chain holding e, found along prev (at most nedges steps); -1 on a cycle.
static int chain_first(const BPath &p, int e) {
    int k = e;
    for (int s = 0; s <= p.nedges; ++s) {
        if (p.edge[k].prev == -1) return k;
        k = p.edge[k].prev;
    }
    return -1;
}

// Points of the chain starting at edge s: sum of (npoints - 1) plus 1.
int chain_point_count(const BPath &p, int s) {
    int total = 1;
    int k = s;
    for (int steps = 0; k >= 0 && steps < p.nedges; ++steps) {
        total += p.edge[k].npoints - 1;
        k = p.edge[k].next;
    }
    return total;
}

// Sets sta and end of every edge of the chain from s to its last edge; returns the last edge.
int mark_chain(BPath &p, int s) {
    int last = s;
    for (int k = s, steps = 0; k >= 0 && steps < p.nedges; ++steps) {
        last = k;
        k = p.edge[k].next;
    }
    for (int k = s, steps = 0; k >= 0 && steps < p.nedges; ++steps) {
        p.edge[k].sta = s;
        p.edge[k].end = last;
        k = p.edge[k].next;
    }
    return last;
}

// File-order step: 2 when the chain closed.
int chain_in_file_order(int i) {
    BPath &p = path_at(i);
    for (int e = 0; e < p.nedges; ++e) {
        int j = (e + 1) % p.nedges;
        if (p.edge[e].next != -1 || p.edge[j].prev != -1) continue;
        if (!path_points_meet(last_point(p.edge[e]), first_point(p.edge[j]))) continue;
        if (link_edges(i, e, j) == 2) return 2;
    }
    return 0;
}

// One of the four end cases of try_join_edges on a and b (1-based case number): 0, 1 or 2.
int join_case(int i, int a, int b, int which) {
    BPath &p = path_at(i);
    const path_edge &ea = p.edge[a], &eb = p.edge[b];
    switch (which) {
    case 1:
        if (!ends_chain(p, a) || !starts_chain(p, b)) return 0;
        if (!path_points_meet(last_point(ea), first_point(eb))) return 0;
        break;
    case 2:
        if (!ends_chain(p, a) || !ends_chain(p, b)) return 0;
        if (!path_points_meet(last_point(ea), last_point(eb))) return 0;
        reverse_chain(i, b);
        break;
    case 3:
        if (!starts_chain(p, a) || !ends_chain(p, b)) return 0;
        if (!path_points_meet(first_point(ea), last_point(eb))) return 0;
        reverse_chain(i, a);
        reverse_chain(i, b);
        break;
    default:
        if (!starts_chain(p, a) || !starts_chain(p, b)) return 0;
        if (!path_points_meet(first_point(ea), first_point(eb))) return 0;
        reverse_chain(i, a);
        break;
    }
    return link_edges(i, a, b);
}

// Neighbour-pair step: passes over file-order neighbours until a pass joins nothing. 2 when closed.
int chain_neighbour_pairs(int i) {
    BPath &p = path_at(i);
    int total = 0;
    for (int joined = 1; joined;) {
        joined = 0;
        for (int a = 0; a < p.nedges; ++a) {
            int b = (a + 1) % p.nedges;
            if (a == b || p.edge[a].next != -1 || p.edge[b].prev != -1) continue;
            if (p.edge[a].sta == p.edge[b].sta) continue;
            int r = join_case(i, a, b, 1);
            if (!r && p.edge[b].next == -1) r = join_case(i, a, b, 2);
            if (!r && p.edge[a].prev == -1 && p.edge[b].next == -1) r = join_case(i, a, b, 3);
            if (!r && p.edge[a].prev == -1) r = join_case(i, a, b, 4);
            if (r == 2) return 2;
            if (r) ++joined, ++total;
        }
        if (total >= p.nedges) return 2;
    }
    return 0;
}

// Adjacent-open-edges step. 2 when closed.
int chain_adjacent_open_edges(int i) {
    BPath &p = path_at(i);
    for (int joined = 1; joined;) {
        joined = 0;
        for (int a = 0; a < p.nedges; ++a) {
            int b = (a + 1) % p.nedges;
            if (p.edge[a].next != -1 || !ends_chain(p, a) || !starts_chain(p, b)) continue;
            if (p.edge[b].end == p.edge[a].end) {
                if (link_edges(i, a, b) == 2) return 2;
                ++joined;
                continue;
            }
            int r = try_join_edges(i, a, b);
            if (r == 2) return 2;
            if (r) ++joined;
        }
    }
    return 0;
}

// All-pairs step. 2 when closed.
int chain_all_pairs(int i) {
    BPath &p = path_at(i);
    for (int joined = 1; joined;) {
        joined = 0;
        for (int a = 0; a < p.nedges; ++a) {
            if (!is_free(p, a) || p.edge[a].sta == CHAIN_CLOSED) continue;
            for (int b = 0; b < p.nedges; ++b) {
                if (b == a || !is_free(p, b) || p.edge[b].sta == CHAIN_CLOSED) continue;
                int r = try_join_edges(i, a, b);
                if (r == 2) return 2;
                if (r) ++joined;
            }
        }
    }
    return 0;
}

// Links the chain s..t to the nearest free end of another chain, or closes it when its own ends are nearer
// (or no other chain is left). 1 when it closed; else the new first and last edge are stored.
int link_nearest_end(int i, int *s, int *t) {
    BPath &p = path_at(i);
    const path_point a = first_point(p.edge[*s]), b = last_point(p.edge[*t]);
    double best = 1e30;
    int found = 0, our_start = 0, their_end = 0, other = -1;
    for (int k = 0; k < p.nedges; ++k) {
        if (!is_free(p, k) || p.edge[k].sta == CHAIN_CLOSED || p.edge[k].sta == *s) continue;
        const path_point c = first_point(p.edge[p.edge[k].sta]), d = last_point(p.edge[p.edge[k].end]);
        const double dist[4] = {distance_2d(a.x, a.y, c.x, c.y), distance_2d(a.x, a.y, d.x, d.y),
                                distance_2d(b.x, b.y, c.x, c.y), distance_2d(b.x, b.y, d.x, d.y)};
        for (int q = 0; q < 4; ++q) {
            if (dist[q] < best) {
                best = dist[q];
                found = 1;
                our_start = q < 2;
                their_end = q % 2;
                other = k;
            }
        }
    }
    if (found && distance_2d(a.x, a.y, b.x, b.y) >= best) {
        if (our_start) reverse_chain(i, *s);
        if (their_end) reverse_chain(i, other);
        int ours_first = our_start ? *t : *s;
        int ours_last = our_start ? *s : *t;
        int theirs_first = p.edge[other].sta;
        p.edge[ours_last].next = theirs_first;
        p.edge[theirs_first].prev = ours_last;
        *s = ours_first;
        *t = mark_chain(p, ours_first);
        return 0;
    }
    for (int k = *s, steps = 0; k >= 0 && steps < p.nedges; ++steps) {
        p.edge[k].sta = p.edge[k].end = CHAIN_CLOSED;
        k = p.edge[k].next;
    }
    p.edge[*t].next = *s;
    p.edge[*s].prev = *t;
    return 1;
}

// Nearest-end step on the longest open chain.
void chain_nearest_ends(int i) {
    BPath &p = path_at(i);
    int best_first = -1, best_points = -1;
    for (int k = 0; k < p.nedges; ++k) {
        if (!is_free(p, k) || p.edge[k].sta == CHAIN_CLOSED) continue;
        int first = p.edge[k].sta;
        int n = chain_point_count(p, first);
        if (n > best_points) best_points = n, best_first = first;
    }
    if (best_first < 0) return;
    int s = best_first, t = p.edge[best_first].end;
    for (int guard = 0; guard <= p.nedges && !link_nearest_end(i, &s, &t); ++guard) {
    }
}

// A clip polygon of one contour holding n points (no hole, active), as the clipper's caller builds it. 1, or
// 0 when memory ran out (then nothing is held).
int make_clip_contour(clip_polygon *p, int n) {
    p->num_contours = p->num_active_contours = 0;
    p->contour = static_cast<clip_contour *>(std::calloc(1, sizeof(clip_contour)));
    if (!p->contour) return 0;
    p->contour[0].vertex = static_cast<clip_point *>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(clip_point)));
    if (!p->contour[0].vertex) {
        std::free(p->contour);
        p->contour = nullptr;
        return 0;
    }
    p->num_contours = p->num_active_contours = 1;
    p->contour[0].num_vertices = n;
    p->contour[0].idx_parent = -1;
    p->contour[0].istatus = CLIP_STATUS_ACTIVE;
    return 1;
}

} // namespace

int path_points_meet(const path_point &a, const path_point &b) {
    // Hatch edges lie in the hatch's plane: their z (0 for spline edges, ELEVATION for the others) never
    // decides whether two ends meet, whatever the 3D setting.
    return points_equal_3d_tol(a.x, a.y, a.z, b.x, b.y, b.z, 1);
}

int close_chain(int i, int e) {
    BPath &p = path_at(i);
    if (p.nedges == 1) {
        if (p.edge[0].npoints <= 2) return 0;
        p.edge[0].sta = p.edge[0].end = CHAIN_CLOSED;
        p.edge[0].next = p.edge[0].prev = 0;
        return 1;
    }
    int first = chain_first(p, e);
    if (first < 0) {
        for (int k = e, steps = 0; steps < p.nedges; ++steps) {
            p.edge[k].sta = p.edge[k].end = CHAIN_CLOSED;
            k = p.edge[k].next;
            if (k == e || k < 0) break;
        }
        return 1;
    }
    mark_chain(p, first);
    return 0;
}

void reverse_chain(int i, int e) {
    BPath &p = path_at(i);
    int first = p.edge[e].sta;
    if (first == CHAIN_CLOSED || first < 0) return;
    std::vector<int> order;
    for (int k = first; k >= 0 && static_cast<int>(order.size()) < p.nedges; k = p.edge[k].next) order.push_back(k);
    for (int k : order) {
        path_edge &g = p.edge[k];
        std::reverse(g.p.begin(), g.p.end());
        std::swap(g.sta, g.end);
        std::swap(g.next, g.prev);
    }
}

int try_join_edges(int i, int a, int b) {
    BPath &p = path_at(i);
    if (a == b || p.edge[a].sta == p.edge[b].sta) return 0;
    if (p.edge[a].sta == CHAIN_CLOSED || p.edge[b].sta == CHAIN_CLOSED) return 0;
    for (int which = 1; which <= 4; ++which) {
        int r = join_case(i, a, b, which);
        if (r) return r;
    }
    return 0;
}

void chain_path_edges(int i) {
    BPath &p = path_at(i);
    if (p.nedges < 2) {
        if (p.nedges == 1) close_chain(i, 0);
        return;
    }
    if (chain_in_file_order(i) == 2) return;
    if (chain_neighbour_pairs(i) == 2) return;
    if (chain_adjacent_open_edges(i) == 2) return;
    if (chain_all_pairs(i) == 2) return;
    chain_nearest_ends(i);
}

void rebuild_path_as_ring(int i) {
    BPath &p = path_at(i);
    if (p.nedges < 3) return;
    int start = -1;
    for (int k = 0; k < p.nedges && start < 0; ++k)
        if (p.edge[k].end == CHAIN_CLOSED) start = k;
    if (start < 0) return;
    std::vector<path_point> ring;
    const double z = current_attribute_values.elevation;
    int k = start;
    for (int steps = 0; steps < p.nedges; ++steps) {
        const path_edge &g = p.edge[k];
        int next = g.next;
        // The last point of an edge stands for the first of the next one; where the two do not meet (a gap
        // bridged by the nearest-end step) it is a corner of the ring and stays.
        bool keep_last = next >= 0 && !path_points_meet(last_point(g), first_point(p.edge[next]));
        for (int q = 0; q + 1 < g.npoints || (keep_last && q < g.npoints); ++q) ring.push_back({g.p[q].x, g.p[q].y, z});
        k = next;
        if (k == start || k < 0) break;
    }
    if (ring.empty()) return;
    ring.push_back(ring.front());
    if (ring.size() < 3) return;
    clear_path(i);
    path_edge one = make_path_edge(0, 0);
    one.p.swap(ring);
    one.npoints = static_cast<int>(one.p.size());
    one.sta = one.end = CHAIN_CLOSED;
    one.next = one.prev = 0;
    p.edge.push_back(std::move(one));
    p.nedges = 1;
}

int split_loose_edges(int i, BPath *rest) {
    BPath &p = path_at(i);
    int closed = 0;
    for (const path_edge &g : p.edge) closed += g.end == CHAIN_CLOSED;
    if (closed == 0 || closed == p.nedges) return 0;
    if (!rest) {
        geometry_trace("hatch path: %d of %d edges outside the closed ring dropped\n", p.nedges - closed, p.nedges);
        return 0;
    }
    rest->edge.clear();
    for (const path_edge &g : p.edge) {
        if (g.end == CHAIN_CLOSED) continue;
        path_edge e = make_path_edge(static_cast<int>(rest->edge.size()), 0);
        e.p = g.p;
        e.npoints = g.npoints;
        rest->edge.push_back(std::move(e));
    }
    rest->nedges = static_cast<int>(rest->edge.size());
    return rest->nedges;
}

// ---------------------------------------------------------------------------------------------------------
// The simple ring test
// ---------------------------------------------------------------------------------------------------------

namespace {

// Which side of the line a to b the point c lies: 1 left, -1 right, 0 on it or too near to tell. The bound
// is far above the rounding of the products, so a 0 is never a wrong side: the callers take 0 as a touch.
int side_of(double ax, double ay, double bx, double by, double cx, double cy) {
    const double l = (bx - ax) * (cy - ay), r = (by - ay) * (cx - ax);
    const double bound = 1e-12 * (std::fabs(l) + std::fabs(r));
    const double det = l - r;
    return det > bound ? 1 : det < -bound ? -1 : 0;
}

// 1 unless segments a (a0 to a1) and b (b0 to b1) are surely apart: crossing, touching and too near to
// tell all give 1. The boxes of the two are known to overlap.
int segments_meet(const double *x, const double *y, int a0, int a1, int b0, int b1) {
    const int s1 = side_of(x[a0], y[a0], x[a1], y[a1], x[b0], y[b0]);
    const int s2 = side_of(x[a0], y[a0], x[a1], y[a1], x[b1], y[b1]);
    if (s1 * s2 > 0) return 0;
    const int s3 = side_of(x[b0], y[b0], x[b1], y[b1], x[a0], y[a0]);
    const int s4 = side_of(x[b0], y[b0], x[b1], y[b1], x[a1], y[a1]);
    return s3 * s4 > 0 ? 0 : 1;
}

// Pair tests the sweep may make per edge before it leaves the ring to the clipper: a ring whose edges
// overlap that much along x (a spiral, a comb turned sideways) is rare, and the budget keeps the test
// linear after its sorts.
constexpr int SIMPLE_RING_TESTS_PER_EDGE = 16;

// Rings of up to this many corners are tested pair by pair, without the sorts and the sweep: for a few
// corners that is quicker, and it makes the very tests the sweep would make. The budget of the sweep cannot
// run out on such a ring (it allows more tests than the ring has pairs), so both ways give the same answer.
constexpr int SIMPLE_RING_DIRECT_MAX = 32;
static_assert(SIMPLE_RING_DIRECT_MAX * (SIMPLE_RING_DIRECT_MAX - 1) / 2 <=
                  SIMPLE_RING_TESTS_PER_EDGE * SIMPLE_RING_DIRECT_MAX + 64,
              "the sweep's budget must cover every pair of a ring tested pair by pair");

// The sort orders and the sweep's active edges, kept from ring to ring (cleared, never freed): a drawing of
// many hatches would otherwise allocate them for each ring.
std::vector<int> simple_ring_order;
std::vector<int> simple_ring_active;

// 1 when every value of vertices 0 to u - 1 is one the clipper takes.
int ring_values_usable(int u, const double *x, const double *y) {
    for (int k = 0; k < u; ++k)
        if (!std::isfinite(x[k]) || !std::isfinite(y[k]) || std::fabs(x[k]) > CLIP_MAX_COORD ||
            std::fabs(y[k]) > CLIP_MAX_COORD)
            return 0;
    return 1;
}

// ring_vertices_distinct for a ring of a few corners: every pair compared.
int ring_vertices_distinct_pairwise(int u, const double *x, const double *y) {
    if (!ring_values_usable(u, x, y)) return 0;
    for (int k = 1; k < u; ++k)
        for (int j = 0; j < k; ++j)
            if (x[j] == x[k] && y[j] == y[k]) return 0;
    return 1;
}

// 1 when vertices 0 to u - 1 hold no point twice and every value is one the clipper takes.
int ring_vertices_distinct(int u, const double *x, const double *y) {
    if (!ring_values_usable(u, x, y)) return 0;
    std::vector<int> &order = simple_ring_order;
    order.resize(static_cast<size_t>(u));
    for (int k = 0; k < u; ++k) order[static_cast<size_t>(k)] = k;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return x[a] < x[b] || (x[a] == x[b] && y[a] < y[b]); });
    for (int k = 1; k < u; ++k) {
        const int a = order[static_cast<size_t>(k - 1)], b = order[static_cast<size_t>(k)];
        if (x[a] == x[b] && y[a] == y[b]) return 0;
    }
    return 1;
}

// 1 when no corner of the ring turns straight back on its own edge (a spike), which the pair sweep skips.
int ring_has_no_spike(int u, const double *x, const double *y) {
    for (int q = 0; q < u; ++q) {
        const int p = q == 0 ? u - 1 : q - 1, r = q + 1 == u ? 0 : q + 1;
        if (side_of(x[p], y[p], x[q], y[q], x[r], y[r]) != 0) continue;
        const double dot = (x[q] - x[p]) * (x[r] - x[q]) + (y[q] - y[p]) * (y[r] - y[q]);
        if (!(dot > 0)) return 0;
    }
    return 1;
}

// 1 when no two edges that do not follow each other meet: the edges sorted by their left end, each tested
// against the earlier ones still reaching it along x. 0 also when the budget of tests runs out.
int ring_edges_apart(int u, const double *x, const double *y) {
    std::vector<int> &order = simple_ring_order;
    order.resize(static_cast<size_t>(u));
    for (int k = 0; k < u; ++k) order[static_cast<size_t>(k)] = k;
    auto left = [&](int e) { return std::fmin(x[e], x[e + 1 == u ? 0 : e + 1]); };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return left(a) < left(b); });
    std::vector<int> &active = simple_ring_active;
    active.clear();
    long budget = static_cast<long>(SIMPLE_RING_TESTS_PER_EDGE) * u + 64;
    for (int e : order) {
        const int e1 = e + 1 == u ? 0 : e + 1;
        const double xmin = std::fmin(x[e], x[e1]);
        const double ymin = std::fmin(y[e], y[e1]), ymax = std::fmax(y[e], y[e1]);
        size_t kept = 0;
        for (size_t k = 0; k < active.size(); ++k) {
            const int a = active[k], a1 = a + 1 == u ? 0 : a + 1;
            if (std::fmax(x[a], x[a1]) < xmin) continue;  // ends before this edge starts: gone for good
            active[kept++] = a;
            if (--budget < 0) return 0;
            if (a1 == e || e1 == a) continue;  // neighbours share their corner alone (spikes are tested apart)
            if (std::fmax(y[a], y[a1]) < ymin || std::fmin(y[a], y[a1]) > ymax) continue;
            if (segments_meet(x, y, a, a1, e, e1)) return 0;
        }
        active.resize(kept);
        active.push_back(e);
    }
    return 1;
}

// ring_edges_apart for a ring of a few corners: every pair of edges whose boxes overlap (bounds included,
// as the sweep keeps them) and that do not follow each other, tested once. The values are finite (tested
// first), so plain comparisons give the bounds fmin and fmax would.
int ring_edges_apart_pairwise(int u, const double *x, const double *y) {
    auto low = [](double a, double b) { return b < a ? b : a; };
    auto high = [](double a, double b) { return b > a ? b : a; };
    for (int e = 1; e < u; ++e) {
        const int e1 = e + 1 == u ? 0 : e + 1;
        const double xmin = low(x[e], x[e1]), xmax = high(x[e], x[e1]);
        const double ymin = low(y[e], y[e1]), ymax = high(y[e], y[e1]);
        for (int a = 0; a < e; ++a) {
            const int a1 = a + 1;
            if (a1 == e || e1 == a) continue;
            if (high(x[a], x[a1]) < xmin || low(x[a], x[a1]) > xmax) continue;
            if (high(y[a], y[a1]) < ymin || low(y[a], y[a1]) > ymax) continue;
            if (segments_meet(x, y, a, a1, e, e1)) return 0;
        }
    }
    return 1;
}

// Twice the signed area of the ring of u corners as path_ring_is_simple sums it (its zero decides).
double ring_twice_area(int u, const double *x, const double *y) {
    double twice_area = 0.0;
    for (int k = 0; k < u; ++k) twice_area += x[k] * y[k + 1] - x[k + 1] * y[k];
    return twice_area;
}

// path_ring_is_simple for a closed ring of four corners whose sides run along the axes, the sides of one
// direction of non-zero length and so those of the other (the most common hatch boundary): 1 or 0 as the
// whole test answers, or -1 when the ring is not of that shape. Its corners are distinct and its opposite
// sides have boxes apart, so only the values, the area and the corners' turns are left to test; each turn
// is the product of the two side lengths (the other product has a zero factor), non-zero unless it
// underflows, and then the corner counts as a spike.
int rectangle_is_simple(const double *x, const double *y) {
    double width, height;
    if (x[0] == x[1] && y[1] == y[2] && x[2] == x[3] && y[3] == y[0]) {
        width = x[2] - x[1];
        height = y[1] - y[0];
    } else if (y[0] == y[1] && x[1] == x[2] && y[2] == y[3] && x[3] == x[0]) {
        width = x[1] - x[0];
        height = y[2] - y[1];
    } else {
        return -1;
    }
    if (!(width != 0.0 && height != 0.0)) return -1;
    // Within the clipper's range (not a number fails the test as well).
    for (int k = 0; k < 4; ++k)
        if (!(std::fabs(x[k]) <= CLIP_MAX_COORD && std::fabs(y[k]) <= CLIP_MAX_COORD)) return 0;
    if (!(std::fabs(ring_twice_area(4, x, y)) > 0.0)) return 0;
    return width * height != 0.0 ? 1 : 0;
}

} // namespace

int path_ring_is_simple(int n, const double *x, const double *y) {
    if (n == 5 && x[4] == x[0] && y[4] == y[0]) {
        const int answer = rectangle_is_simple(x, y);
        if (answer >= 0) return answer;
    }
    return path_ring_is_simple(n, x, y, n - 1 <= SIMPLE_RING_DIRECT_MAX ? 1 : 0);
}

int path_ring_is_simple(int n, const double *x, const double *y, int pairwise) {
    if (n < PATH_MIN_RING_POINTS || x[n - 1] != x[0] || y[n - 1] != y[0]) return 0;
    const int u = n - 1;
    if (!(pairwise ? ring_vertices_distinct_pairwise(u, x, y) : ring_vertices_distinct(u, x, y))) return 0;
    if (!(std::fabs(ring_twice_area(u, x, y)) > 0.0)) return 0;
    if (!ring_has_no_spike(u, x, y)) return 0;
    return (pairwise ? ring_edges_apart_pairwise(u, x, y) : ring_edges_apart(u, x, y)) ? 1 : 0;
}

// 1 when path i is one edge holding the n points bit for bit at the elevation, as a closed polyline path
// usually does: it is then only marked as the closed ring instead of being copied back onto itself. (Bit
// for bit: a closing point of -0.0 where the first has 0.0 is equal, yet not the same output.)
static int path_holds_ring(int i, int n, const double *x, const double *y, double elevation) {
    const BPath &p = path_at(i);
    if (p.nedges != 1 || p.edge[0].npoints != n) return 0;
    const path_edge &g = p.edge[0];
    for (int v = 0; v < n; ++v) {
        const path_point &q = g.p[static_cast<size_t>(v)];
        if (std::memcmp(&q.x, &x[v], sizeof q.x) != 0 || std::memcmp(&q.y, &y[v], sizeof q.y) != 0 ||
            std::memcmp(&q.z, &elevation, sizeof q.z) != 0)
            return 0;
    }
    return 1;
}

// Path i made one closed edge of the n points (the last the first again), at the entity's elevation.
static void keep_ring_as_it_is(int i, int n, const double *x, const double *y) {
    const double elevation = current_attribute_values.elevation;
    if (path_holds_ring(i, n, x, y, elevation)) {
        path_edge &g = path_at(i).edge[0];
        g.sta = g.end = CHAIN_CLOSED;
        g.next = g.prev = 0;
        return;
    }
    clear_path(i);
    path_edge one = make_path_edge(0, n);
    for (int v = 0; v < n; ++v) one.p[static_cast<size_t>(v)] = path_point{x[v], y[v], elevation};
    one.sta = one.end = CHAIN_CLOSED;
    one.next = one.prev = 0;
    BPath &dst = path_at(i);
    dst.edge.push_back(std::move(one));
    dst.nedges = 1;
}

int normalise_path_ring(int *count) {
    const int i = *count;
    const int m = count_path_ring_points(i);
    if (m < PATH_MIN_RING_POINTS) {
        clear_path(i);
        return 0;
    }
    // The ring's points, in buffers kept from ring to ring: a drawing of many hatches would otherwise
    // allocate them for every ring it has.
    static std::vector<double> x, y, z;
    x.resize(static_cast<size_t>(m) + 1);
    y.resize(x.size());
    z.resize(x.size());
    const int n = copy_path_ring(i, x.data(), y.data(), z.data());
    // A simple ring is its own even-odd area: the clipper would only hand it back.
    if (path_ring_is_simple(n, x.data(), y.data())) {
        keep_ring_as_it_is(i, n, x.data(), y.data());
        *count = i + 1;
        return 1;
    }
    return split_ring_into_paths(count, n, x.data(), y.data());
}

int split_ring_into_paths(int *count, int n, const double *x, const double *y) {
    const int i = *count;
    clip_polygon subject{0, 0, nullptr}, big{0, 0, nullptr}, result{0, 0, nullptr};
    if (!make_clip_contour(&subject, n) || !make_clip_contour(&big, 4)) {
        geometry_trace("hatch ring of %d points not normalised: out of memory\n", n);
        free_clip_polygon(&subject);
        clear_path(i);
        return 0;
    }
    subject.contour[0].num_vertices = n;
    for (int k = 0; k < n; ++k) subject.contour[0].vertex[k] = clip_point{x[k], y[k]};
    const double far = NORMALISE_CLIP_EXTENT;
    const clip_point corners[4] = {{-far, -far}, {-far, far}, {far, far}, {far, -far}};
    for (int k = 0; k < 4; ++k) big.contour[0].vertex[k] = corners[k];
    const int code = polygon_clip(CLIP_INTERSECTION, &subject, &big, &result);
    free_clip_polygon(&subject);
    free_clip_polygon(&big);
    if (code != CLIP_OK) {
        geometry_trace("hatch ring of %d points not normalised: clipper code %d\n", n, code);
        clear_path(i);
        return 0;
    }
    if (result.num_contours < 1) {
        geometry_trace("result.num_contours < 1 :\n");
        free_clip_polygon(&result);
        clear_path(i);
        return 0;
    }
    const int produced = result.num_contours;
    grow_path_store(i + produced);
    const double elevation = current_attribute_values.elevation;
    for (int c = 0; c < produced; ++c) {
        const clip_contour &k = result.contour[c];
        clear_path(i + c);
        // A contour without vertices stays an empty path, which gives no ring (and no division by zero).
        if (k.num_vertices < 1) continue;
        path_edge one = make_path_edge(0, k.num_vertices + 1);
        for (int v = 0; v <= k.num_vertices; ++v) {
            const clip_point &q = k.vertex[v % k.num_vertices];
            one.p[static_cast<size_t>(v)] = path_point{q.x, q.y, elevation};
        }
        one.sta = one.end = CHAIN_CLOSED;
        one.next = one.prev = 0;
        BPath &dst = path_at(i + c);
        dst.edge.push_back(std::move(one));
        dst.nedges = 1;
    }
    free_clip_polygon(&result);
    *count = i + produced;
    return produced;
}
