// Hatch edge chaining and ring normalisation (see the header). Chaining tries, in order, the file order of
// the edges, joins of file-order neighbours, joins of adjacent open edges, joins of any two free ends, and
// finally links the longest open chain to the nearest free end until it closes.
#include "geometry/hatch_chain.h"

#include <algorithm>
#include <cmath>

#include "core/settings.h"
#include "engine/walk.h"
#include "geometry/geom_trace.h"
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

// Splits one loop at a crossing of two non-adjacent segments; 1 when split (a and b filled). The segments
// are swept in order of their left end, so a ring without crossings costs about n log n, not n squared.
int split_loop(const std::vector<path_point> &v, std::vector<path_point> &a, std::vector<path_point> &b) {
    const int k = static_cast<int>(v.size());
    std::vector<int> order(static_cast<size_t>(k));
    for (int s = 0; s < k; ++s) order[static_cast<size_t>(s)] = s;
    auto min_x = [&](int s) { return std::min(v[s].x, v[(s + 1) % k].x); };
    auto max_x = [&](int s) { return std::max(v[s].x, v[(s + 1) % k].x); };
    std::sort(order.begin(), order.end(), [&](int l, int r) { return min_x(l) < min_x(r); });
    for (int oi = 0; oi < k; ++oi) {
        const int s1 = order[static_cast<size_t>(oi)];
        const double right = max_x(s1);
        const double miny = std::min(v[s1].y, v[(s1 + 1) % k].y), maxy = std::max(v[s1].y, v[(s1 + 1) % k].y);
        for (int oj = oi + 1; oj < k && min_x(order[static_cast<size_t>(oj)]) <= right; ++oj) {
            int s = s1, u = order[static_cast<size_t>(oj)];
            if (u < s) std::swap(s, u);
            if (u - s < 2 || (s == 0 && u == k - 1)) continue;
            const path_point &r1 = v[u], &r2 = v[(u + 1) % k];
            if (std::max(r1.y, r2.y) < miny || std::min(r1.y, r2.y) > maxy) continue;
            point3d p1{v[s].x, v[s].y, 0.0}, p2{v[(s + 1) % k].x, v[(s + 1) % k].y, 0.0};
            point3d q1{r1.x, r1.y, 0.0}, q2{r2.x, r2.y, 0.0};
            if (segment_intersection_kind(&p1, &p2, &q1, &q2) != SEGMENTS_CROSS) continue;
            double dx = p2.x - p1.x, dy = p2.y - p1.y, ex = q2.x - q1.x, ey = q2.y - q1.y;
            double den = dx * ey - dy * ex;
            if (den == 0.0) continue;
            double f = ((q1.x - p1.x) * ey - (q1.y - p1.y) * ex) / den;
            path_point x{p1.x + f * dx, p1.y + f * dy, v[s].z};
            a.assign(1, x);
            a.insert(a.end(), v.begin() + s + 1, v.begin() + u + 1);
            b.assign(v.begin(), v.begin() + s + 1);
            b.push_back(x);
            b.insert(b.end(), v.begin() + u + 1, v.end());
            return 1;
        }
    }
    return 0;
}

// Removes repeated consecutive points (the wrap-around included).
void drop_repeats(std::vector<path_point> &v) {
    std::vector<path_point> out;
    for (const path_point &q : v) {
        if (!out.empty() && out.back().x == q.x && out.back().y == q.y) continue;
        out.push_back(q);
    }
    while (out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y) out.pop_back();
    v.swap(out);
}

// Twice the signed area of a loop.
double loop_area2(const std::vector<path_point> &v) {
    double s = 0.0;
    for (size_t k = 0; k < v.size(); ++k) {
        const path_point &a = v[k], &b = v[(k + 1) % v.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return s;
}

} // namespace

int path_points_meet(const path_point &a, const path_point &b) {
    return points_equal_3d_tol(a.x, a.y, a.z, b.x, b.y, b.z, output_settings.flg3D ? 1 : 0);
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
    p.edge.push_back(one);
    p.nedges = 1;
}

int normalise_path_ring(int *count) {
    const int i = *count;
    const int m = count_path_ring_points(i);
    std::vector<double> x(static_cast<size_t>(m) + 1), y(x.size()), z(x.size());
    int n = copy_path_ring(i, x.data(), y.data(), z.data());
    std::vector<path_point> ring;
    for (int k = 0; k + 1 < n; ++k) ring.push_back({x[k], y[k], z[k]});
    drop_repeats(ring);
    std::vector<std::vector<path_point>> todo(1, ring), done;
    int splits = 0;
    while (!todo.empty()) {
        std::vector<path_point> loop;
        loop.swap(todo.back());
        todo.pop_back();
        drop_repeats(loop);
        if (loop.size() < 3) continue;
        std::vector<path_point> a, b;
        if (splits < NORMALISE_MAX_SPLITS && split_loop(loop, a, b)) {
            ++splits;
            todo.push_back(b);
            todo.push_back(a);
            continue;
        }
        if (loop_area2(loop) != 0.0) done.push_back(loop);
    }
    if (done.empty()) {
        geometry_trace("result.num_contours < 1 :\n");
        clear_path(i);
        return 0;
    }
    const int produced = static_cast<int>(done.size());
    if (!grow_path_store(i + produced)) return 0;
    const double elevation = current_attribute_values.elevation;
    for (int c = 0; c < produced; ++c) {
        clear_path(i + c);
        path_edge one = make_path_edge(0, 0);
        one.p = done[static_cast<size_t>(c)];
        one.p.push_back(one.p.front());
        for (path_point &q : one.p) q.z = elevation;
        one.npoints = static_cast<int>(one.p.size());
        one.sta = one.end = CHAIN_CLOSED;
        one.next = one.prev = 0;
        BPath &dst = path_at(i + c);
        dst.edge.push_back(one);
        dst.nedges = 1;
    }
    *count = i + produced;
    return produced;
}
