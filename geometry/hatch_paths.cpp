// Hatch boundary paths (see the header): the reader of the hatch path stream, the edge tessellation and the
// ring walk of a chained path.
#include "geometry/hatch_paths.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/buffers.h"
#include "geometry/curves.h"
#include "geometry/entity_values.h"
#include "geometry/geom_trace.h"
#include "geometry/hatch_chain.h"
#include "geometry/ring_nesting.h"

std::vector<BPath> path_store_items;
int path_store_count = 0;

namespace {

// Point lists of released edges, handed to the next new edges: every hatch of a drawing reads, chains and
// normalises its paths into edges, and without them each edge would allocate its points anew (a run of
// many small hatches spent a tenth of its walk in the allocator). Filled by clear_path, taken by
// make_path_edge, released by free_path_store.
std::vector<std::vector<path_point>> spare_point_lists;

// Lists kept at most: more than a hatch of many edges gives back would only hold memory.
constexpr size_t SPARE_POINT_LISTS_MAX = 256;

// Smallest bytes an edge of the stream takes (a type byte and a line's two points); bounds the edge count a
// corrupt stream may claim before any memory is reserved for it.
constexpr long MIN_EDGE_BYTES = 1 + 4 * 8;

BPath &path_at(int i) { return path_store_items[static_cast<size_t>(i)]; }

path_point base_reduced(double x, double y, double z) {
    return path_point{x - block_base_point.x, y - block_base_point.y, z};
}

// Appends an edge made of the first n points of arc_point_table to path i (nothing for n < 1).
void push_table_edge(BPath *p, int n, double z) {
    if (!p || n < 1) return;
    path_edge e = make_path_edge(p->nedges, n);
    for (int k = 0; k < n; ++k) e.p[static_cast<size_t>(k)] = path_point{arc_point_table[k].x, arc_point_table[k].y, z};
    p->edge.push_back(std::move(e));
    p->nedges = static_cast<int>(p->edge.size());
}

int read_line_edge(dwgkit_blob *r, BPath *p, double z) {
    double a[2], b[2];
    if (!dwgkit_blob_read_point2d(r, a) || !dwgkit_blob_read_point2d(r, b)) return 0;
    if (!p) return 1;
    path_edge e = make_path_edge(p->nedges, 2);
    e.p[0] = base_reduced(a[0], a[1], z);
    e.p[1] = base_reduced(b[0], b[1], z);
    p->edge.push_back(std::move(e));
    p->nedges = static_cast<int>(p->edge.size());
    return 1;
}

// A clockwise arc edge stores its angles measured clockwise: negated they are the usual angles.
int read_arc_edge(dwgkit_blob *r, BPath *p, double z) {
    double c[2], radius, start, end;
    short ccw;
    if (!dwgkit_blob_read_point2d(r, c) || !dwgkit_blob_read_double(r, &radius) ||
        !dwgkit_blob_read_double(r, &start) || !dwgkit_blob_read_double(r, &end) ||
        !dwgkit_blob_read_short(r, &ccw))
        return 0;
    if (!p) return 1;
    int clockwise = 0;
    if (ccw == 0) start = -start, end = -end, clockwise = 1;
    path_point centre = base_reduced(c[0], c[1], z);
    int n = 0;
    tessellate_arc(point3d{centre.x, centre.y, 0.0}, radius, start, end, arc_point_table, &n, clockwise);
    push_table_edge(p, n, z);
    return 1;
}

// The whole ring is taken from object to world coordinates after it is read, so the centre stays in the
// hatch's own coordinates here.
int read_ellipse_edge(dwgkit_blob *r, BPath *p, double z) {
    double c[2], major[2], ratio, start, end;
    short ccw;
    if (!dwgkit_blob_read_point2d(r, c) || !dwgkit_blob_read_point2d(r, major) ||
        !dwgkit_blob_read_double(r, &ratio) || !dwgkit_blob_read_double(r, &start) ||
        !dwgkit_blob_read_double(r, &end) || !dwgkit_blob_read_short(r, &ccw))
        return 0;
    if (!p) return 1;
    if (ccw == 0) {
        double s = -end;
        end = -start;
        start = s;
    }
    double st[2], en[2], a, b, rotation;
    ellipse_axes(major, start, end, ratio, st, en, &a, &b, &rotation);
    path_point centre = base_reduced(c[0], c[1], z);
    int n = 0;
    tessellate_ellipse(point3d{centre.x, centre.y, 0.0}, point3d{st[0], st[1], 0.0}, point3d{en[0], en[1], 0.0}, a, b,
                       rotation, arc_point_table, &n);
    push_table_edge(p, n, z);
    return 1;
}

// The spline follows its own knots and weights, as a SPLINE entity does; knots that do not fit its control
// points (or none) give the clamped uniform knots.
int read_spline_edge(dwgkit_blob *r, BPath *p, double z) {
    int degree, knots, controls;
    short rational, periodic;
    if (!dwgkit_blob_read_long(r, &degree) || !dwgkit_blob_read_short(r, &rational) ||
        !dwgkit_blob_read_short(r, &periodic) || !dwgkit_blob_read_long(r, &knots) ||
        !dwgkit_blob_read_long(r, &controls))
        return 0;
    const long per_control = 16 + (rational ? 8 : 0);
    if (knots < 0 || controls < 0 || knots > dwgkit_blob_remaining(r) / 8 ||
        controls > dwgkit_blob_remaining(r) / per_control)
        return 0;
    std::vector<double> knot(static_cast<size_t>(knots)), weight;
    for (int k = 0; k < knots; ++k)
        if (!dwgkit_blob_read_double(r, &knot[static_cast<size_t>(k)])) return 0;
    std::vector<point3d> control(static_cast<size_t>(controls));
    for (int k = 0; k < controls; ++k) {
        double xy[2], w = 1.0;
        if (!dwgkit_blob_read_point2d(r, xy)) return 0;
        if (rational && !dwgkit_blob_read_double(r, &w)) return 0;
        if (rational) weight.push_back(w);
        path_point q = base_reduced(xy[0], xy[1], z);
        control[static_cast<size_t>(k)] = point3d{q.x, q.y, 0.0};
    }
    if (!p || controls < 1) return 1;
    std::vector<point3d> samples;
    if (controls == 1) {
        samples.push_back(control[0]);
    } else {
        spline_curve curve;
        if (!spline_from_control(degree, control.data(), controls, knot.empty() ? nullptr : knot.data(), knots,
                                 weight.empty() ? nullptr : weight.data(), &curve))
            return 1; // a non-finite control point: the edge gives no points, the path is still readable
        samples.resize(static_cast<size_t>(spline_sample_count(controls)));
        if (!spline_sample(&curve, samples.data(), static_cast<int>(samples.size()))) return 1;
    }
    const int s = static_cast<int>(samples.size());
    path_edge e = make_path_edge(p->nedges, s);
    for (int k = 0; k < s; ++k) e.p[static_cast<size_t>(k)] = path_point{samples[k].x, samples[k].y, z};
    p->edge.push_back(std::move(e));
    p->nedges = static_cast<int>(p->edge.size());
    return 1;
}

// The inner points of the bulge arc from a to b, appended to points.
void append_bulge_arc(std::vector<path_point> &points, const path_point &a, const path_point &b, double bulge,
                      double z) {
    double p1[2] = {a.x, a.y}, p2[2] = {b.x, b.y}, centre[2], radius;
    if (!dwgkit_bulge_arc(p1, p2, 4.0 * std::atan(bulge), centre, &radius)) return;
    int n = 0;
    build_arc_points(point3d{centre[0], centre[1], 0.0}, point3d{a.x, a.y, 0.0}, point3d{b.x, b.y, 0.0},
                     arc_point_table, &n, bulge < 0.0 ? 1 : 0);
    for (int k = 1; k + 1 < n; ++k) points.push_back(path_point{arc_point_table[k].x, arc_point_table[k].y, z});
}

// Whether the walk of a ring keeps the last point of edge g: only where the next edge does not start there.
bool keeps_last_point(const BPath &p, const path_edge &g) {
    if (g.next < 0 || g.npoints < 1) return false;
    const path_edge &n = p.edge[static_cast<size_t>(g.next)];
    return n.npoints > 0 && !path_points_meet(g.p.back(), n.p.front());
}

// Points edge g gives to the walk of its ring.
int edge_points_taken(const BPath &p, const path_edge &g) {
    int take = g.npoints - 1 + (keeps_last_point(p, g) ? 1 : 0);
    return take < 0 ? 0 : take;
}

// The edge a ring walk starts from: the first edge of the closed chain, which need not hold edge 0 (the
// nearest-end step may close a chain of other edges); edge 0 for a path that was never chained (a polyline
// path); -1 for an empty path.
int ring_start_edge(const BPath &p) {
    if (p.nedges < 1) return -1;
    for (int k = 0; k < p.nedges; ++k)
        if (p.edge[static_cast<size_t>(k)].end == CHAIN_CLOSED) return k;
    return 0;
}

// Keeps the ring of the path at path_store_count (normalised when asked), or empties the slot when it has
// fewer than PATH_MIN_RING_POINTS points.
void keep_path_ring(int normalise) {
    const int i = path_store_count;
    // The normalisation counts the ring itself and empties a short one just so.
    if (normalise) normalise_path_ring(&path_store_count);
    else if (count_path_ring_points(i) < PATH_MIN_RING_POINTS) clear_path(i);
    else ++path_store_count;
}

} // namespace

int grow_path_store(int count) {
    if (count < 0) return 0;
    if (static_cast<int>(path_store_items.size()) < count) path_store_items.resize(static_cast<size_t>(count), BPath{0, {}});
    return 1;
}

void free_path_store() {
    std::vector<BPath>().swap(path_store_items);
    std::vector<std::vector<path_point>>().swap(spare_point_lists);
    path_store_count = 0;
}

void clear_path(int i) {
    BPath &p = path_at(i);
    // The list keeps its room, and the edges' point lists go to the spares: the next hatch fills the same
    // paths again.
    for (path_edge &g : p.edge)
        if (spare_point_lists.size() < SPARE_POINT_LISTS_MAX && g.p.capacity() > 0)
            spare_point_lists.push_back(std::move(g.p));
    p.edge.clear();
    p.nedges = 0;
}

path_edge make_path_edge(int index, int n) {
    path_edge e;
    if (!spare_point_lists.empty()) {
        e.p.swap(spare_point_lists.back());
        spare_point_lists.pop_back();
    }
    e.p.assign(static_cast<size_t>(n < 0 ? 0 : n), path_point{0.0, 0.0, 0.0});
    e.npoints = n < 0 ? 0 : n;
    e.next = e.prev = -1;
    e.sta = e.end = index;
    return e;
}

int read_path_edges(dwgkit_blob *reader, int i, int skip) { return read_path_edges(reader, i, skip, nullptr); }

int read_path_edges(dwgkit_blob *reader, int i, int skip, BPath *rest) {
    int m = 0;
    if (!dwgkit_blob_read_long(reader, &m) || m < 0 || m > dwgkit_blob_remaining(reader) / MIN_EDGE_BYTES + 1) return 0;
    BPath *p = skip ? nullptr : &path_at(i);
    const double z = current_attribute_values.elevation;
    for (int e = 0; e < m; ++e) {
        unsigned char type = 0;
        if (!dwgkit_blob_read_byte(reader, &type)) return 0;
        int ok = 0;
        switch (type) {
        case EDGE_LINE: ok = read_line_edge(reader, p, z); break;
        case EDGE_ARC: ok = read_arc_edge(reader, p, z); break;
        case EDGE_ELLIPSE: ok = read_ellipse_edge(reader, p, z); break;
        case EDGE_SPLINE: ok = read_spline_edge(reader, p, z); break;
        default: geometry_trace("BAD edge type\n"); return 0;
        }
        if (!ok) return 0;
    }
    if (!skip) {
        if (rest) rest->nedges = 0;
        chain_path_edges(i);
        split_loose_edges(i, rest);
        rebuild_path_as_ring(i);
    }
    return 1;
}

namespace {

// The head of a polyline path: whether its vertices carry bulges, and their number (checked against the
// bytes left). 1, or 0 when the stream ended early or the number cannot be right.
int read_polyline_head(dwgkit_blob *reader, short *has_bulges, int *n) {
    short closed = 0;
    return dwgkit_blob_read_short(reader, has_bulges) && dwgkit_blob_read_short(reader, &closed) &&
           dwgkit_blob_read_long(reader, n) && *n >= 0 && *n <= dwgkit_blob_remaining(reader) / 16;
}

// The n vertices of a polyline path after its head into path i as one closed edge (see read_polyline_path).
int read_polyline_vertices(dwgkit_blob *reader, int i, double elevation, int skip, short has_bulges, int n) {
    // The points go straight into the path's edge, whose list comes from the spares.
    path_edge e = make_path_edge(0, 0);
    std::vector<path_point> &points = e.p;
    path_point first{0, 0, 0}, previous{0, 0, 0};
    double previous_bulge = 0.0;
    for (int k = 0; k < n; ++k) {
        double xy[2], bulge = 0.0;
        if (!dwgkit_blob_read_point2d(reader, xy)) return 0;
        if (has_bulges && !dwgkit_blob_read_double(reader, &bulge)) return 0;
        if (skip) continue;
        path_point q = base_reduced(xy[0], xy[1], elevation);
        if (k > 0 && std::fabs(previous_bulge) > PATH_BULGE_MIN) append_bulge_arc(points, previous, q, previous_bulge, elevation);
        points.push_back(q);
        if (k == 0) first = q;
        previous = q;
        previous_bulge = bulge;
    }
    if (skip) return 1;
    if (n > 0 && std::fabs(previous_bulge) > PATH_BULGE_MIN) append_bulge_arc(points, previous, first, previous_bulge, elevation);
    if (n > 0 && !(points.back().x == first.x && points.back().y == first.y && points.back().z == first.z))
        points.push_back(first);
    BPath &p = path_at(i);
    e.npoints = static_cast<int>(e.p.size());
    p.edge.push_back(std::move(e));
    p.nedges = 1;
    return 1;
}

} // namespace

int read_polyline_path(dwgkit_blob *reader, int i, double elevation, int skip) {
    short has_bulges = 0;
    int n = 0;
    if (!read_polyline_head(reader, &has_bulges, &n)) return 0;
    return read_polyline_vertices(reader, i, elevation, skip, has_bulges, n);
}

int count_path_ring_points(int i) {
    const BPath &p = path_at(i);
    const int start = ring_start_edge(p);
    if (start < 0) return 0;
    int total = 0, k = start;
    for (int steps = 0; steps < p.nedges && k >= 0; ++steps) {
        const path_edge &g = p.edge[static_cast<size_t>(k)];
        total += edge_points_taken(p, g);
        k = g.next;
        if (k == start) break;
    }
    return total > 0 ? total + 1 : 0;
}

int copy_path_ring(int i, double *x, double *y, double *z) {
    const BPath &p = path_at(i);
    const int start = ring_start_edge(p);
    if (start < 0) return 0;
    const double elevation = current_attribute_values.elevation;
    int n = 0, k = start;
    for (int steps = 0; steps < p.nedges && k >= 0; ++steps) {
        const path_edge &g = p.edge[static_cast<size_t>(k)];
        int take = edge_points_taken(p, g);
        for (int q = 0; q < take; ++q, ++n) {
            x[n] = g.p[static_cast<size_t>(q)].x;
            y[n] = g.p[static_cast<size_t>(q)].y;
            z[n] = elevation;
        }
        k = g.next;
        if (k == start) break;
    }
    if (n == 0) return 0;
    x[n] = x[0];
    y[n] = y[0];
    z[n] = z[0];
    return n + 1;
}

namespace {

// One path of the stream (flags read) into the path store from slot path_store_count, normalised when
// asked; a path to skip is read and forgotten. 1, or 0 when the stream position is lost: the path is
// dropped and nothing after it can be read.
int read_one_path(dwgkit_blob *reader, int flags, int normalise) {
    const int skip = (flags & (PATH_FLAG_TEXTBOX | PATH_FLAG_NOT_KEPT)) ? 1 : 0;
    const int i = path_store_count;
    if (!skip) {
        grow_path_store(i + 1);
        clear_path(i);
    }
    BPath rest{0, {}};
    int ok = (flags & PATH_FLAG_POLYLINE) ? read_polyline_path(reader, i, current_attribute_values.elevation, skip)
                                          : read_path_edges(reader, i, skip, &rest);
    if (!ok) {
        if (!skip) clear_path(i);
        return 0;
    }
    if (skip) return 1;
    keep_path_ring(normalise);
    // A path whose edges hold further loops (as some drawings store islands) gives each its own ring; every
    // round takes the closed chain's edges away, so the rounds end.
    while (rest.nedges > 0) {
        const int j = path_store_count;
        grow_path_store(j + 1);
        clear_path(j);
        path_store_items[static_cast<size_t>(j)].edge.swap(rest.edge);
        path_store_items[static_cast<size_t>(j)].nedges = rest.nedges;
        rest.nedges = 0;
        chain_path_edges(j);
        split_loose_edges(j, &rest);
        rebuild_path_as_ring(j);
        keep_path_ring(normalise);
    }
    return 1;
}

// Sets the hatch's ELEVATION (less the block base z) and LENGTH 0, with an empty path store.
void set_hatch_values() {
    current_attribute_values.elevation = current_entity_body->hatch.elevation - block_base_point.z;
    current_attribute_values.length = 0.0;
    path_store_count = 0;
}

// set_hatch_values, and a reader on the hatch's path stream (null when it has none).
dwgkit_blob *open_hatch_paths() {
    set_hatch_values();
    return dwgkit_blob_open(current_entity_body->hatch.paths);
}

} // namespace

int read_hatch_paths(int normalise) {
    dwgkit_blob *reader = open_hatch_paths();
    if (!reader) return 0;
    const int paths = current_entity_body->hatch.path_count;
    for (int k = 0; k < paths; ++k) {
        int flags = 0, objects = 0;
        if (!dwgkit_blob_read_long(reader, &flags) || !read_one_path(reader, flags, normalise) ||
            !dwgkit_blob_read_long(reader, &objects))
            break;
    }
    dwgkit_blob_close(reader);
    return path_store_count;
}

// ---------------------------------------------------------------------------------------------------------
// The rings of a hatch's polygons
// ---------------------------------------------------------------------------------------------------------

namespace {

// Adds the ring of n points at first in hatch_point_store (its last point) as the next ring record when it
// has enough points; a shorter one is traced and left for the next ring to overwrite. 1, or 0 when memory
// ran out.
int add_hatch_ring(int first, int n) {
    geometry_trace("nverts==%d\n", n);
    if (n < PATH_MIN_RING_POINTS) {
        geometry_trace("phtp:nverts < 4\n");
        return 1;
    }
    if (!grow_hatch_rings()) return 0;
    new_entity_ring(first, n, &hatch_rings.count, &hatch_rings.items[hatch_rings.count]);
    hatch_point_store.count = first + n;
    return 1;
}

// Room in hatch_point_store for n more points after its count. 1, or 0 when memory ran out (or the count
// would not fit an int).
int make_ring_room(long long n) {
    const long long request = static_cast<long long>(hatch_point_store.count) + n;
    if (request > INT_MAX / 2) return 0;
    hatch_point_store.request = static_cast<int>(request);
    return grow_hatch_point_store();
}

// Points the ring walk of path i can give at most: every point of its edges and the closing one.
int path_ring_room(int i) {
    long long room = 1;
    for (const path_edge &g : path_at(i).edge) room += g.npoints;
    return room > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(room);
}

// The rings of the kept paths 0 to path_store_count - 1 appended to hatch_point_store as rings of their
// own; the store of paths is then empty again. 1, or 0 when memory ran out (the rings before are kept).
int move_path_rings() {
    const int paths = path_store_count;
    path_store_count = 0;
    for (int i = 0; i < paths; ++i) {
        // Room for every point of the path's edges (the walk takes no more) spares counting it first.
        const int first = hatch_point_store.count;
        if (!make_ring_room(path_ring_room(i) + 1)) return 0;
        if (!add_hatch_ring(first, copy_path_ring(i, hatch_point_store.x + first, hatch_point_store.y + first,
                                                  hatch_point_store.z + first)))
            return 0;
    }
    return 1;
}

// The ring of a polyline path of n vertices without bulges (their x, y at bytes, as the stream holds them)
// straight into x, y, z: the vertices less the block base point at the elevation, then the first again, the
// last left out where it equals the first (as read_polyline_path closes the path and copy_path_ring walks
// it, value for value). The ring's points, 0 for a path of no vertex or one. Room for n + 1 points.
int plain_polyline_ring(const unsigned char *bytes, int n, double elevation, double *x, double *y, double *z) {
    const double base_x = block_base_point.x, base_y = block_base_point.y;
    for (int k = 0; k < n; ++k) {
        double xy[2];
        std::memcpy(xy, bytes + 16L * k, sizeof xy);
        x[k] = xy[0] - base_x;
        y[k] = xy[1] - base_y;
        z[k] = elevation;
    }
    if (n < 1) return 0;
    // The path's closing test compares z too: an elevation that is not a number never equals itself.
    const bool closed = x[n - 1] == x[0] && y[n - 1] == y[0] && elevation == elevation;
    const int m = closed ? n - 1 : n;
    if (m < 1) return 0;
    x[m] = x[0];
    y[m] = y[0];
    z[m] = z[0];
    return m + 1;
}

// A plain polyline path's ring (its n vertices at bytes) into the store after its rings, as
// normalise_path_ring takes a ring: too short dropped unseen, simple kept where it lies, the others clipped
// into their even-odd rings. 1, or 0 when memory ran out.
int keep_plain_polyline_ring(const unsigned char *bytes, int n) {
    const int first = hatch_point_store.count;
    if (!make_ring_room(static_cast<long long>(n) + 2)) return 0;
    double *x = hatch_point_store.x + first, *y = hatch_point_store.y + first, *z = hatch_point_store.z + first;
    const int m = plain_polyline_ring(bytes, n, current_attribute_values.elevation, x, y, z);
    if (m < PATH_MIN_RING_POINTS) return 1;
    if (path_ring_is_simple(m, x, y)) return add_hatch_ring(first, m);
    grow_path_store(1);
    split_ring_into_paths(&path_store_count, m, x, y);
    return move_path_rings();
}

// A polyline path (flags read) as rings of hatch_point_store; a path without bulges is read straight into
// the store and tested there, the others go through the path store. 1, or 0 when the stream position is
// lost or memory ran out: nothing after it is read.
int read_polyline_rings(dwgkit_blob *reader, int flags) {
    short has_bulges = 0;
    int n = 0;
    if (!read_polyline_head(reader, &has_bulges, &n)) return 0;
    const int skip = (flags & (PATH_FLAG_TEXTBOX | PATH_FLAG_NOT_KEPT)) ? 1 : 0;
    if (skip || has_bulges) {
        if (!skip) {
            grow_path_store(1);
            clear_path(0);
        }
        if (!read_polyline_vertices(reader, 0, current_attribute_values.elevation, skip, has_bulges, n)) {
            if (!skip) clear_path(0);
            return 0;
        }
        if (skip) return 1;
        keep_path_ring(1);
        return move_path_rings();
    }
    const unsigned char *bytes = dwgkit_blob_view(reader, 16L * n);
    return bytes ? keep_plain_polyline_ring(bytes, n) : 0;
}

// The bytes of a path stream not read yet (a view of the whole stream).
struct path_bytes {
    const unsigned char *at;  // the next path
    const unsigned char *end; // the stream's end
};

// The path at the view's start when it is a kept polyline path without bulges that lies whole in the view
// (its head, vertices and count of source objects), read as the reader would read it: its ring into the
// store, the view passed over it. 1, 0 when memory ran out, -1 for any other path (the view unchanged: a
// reader takes it from there, and reports a stream that ends early as it does).
int read_plain_polyline_path(path_bytes *view) {
    const unsigned char *p = view->at;
    const long left = static_cast<long>(view->end - p);
    // The head: flags (long), bulges and closed (shorts), the vertex count (long).
    constexpr long HEAD = 12;
    if (left < HEAD) return -1;
    std::int32_t flags = 0, n = 0;
    std::int16_t has_bulges = 0;
    std::memcpy(&flags, p, 4);
    std::memcpy(&has_bulges, p + 4, 2);
    std::memcpy(&n, p + 8, 4);
    if (!(flags & PATH_FLAG_POLYLINE) || (flags & (PATH_FLAG_TEXTBOX | PATH_FLAG_NOT_KEPT)) || has_bulges) return -1;
    if (n < 0 || n > (left - HEAD) / 16 || HEAD + 16L * n + 4 > left) return -1;
    if (!keep_plain_polyline_ring(p + HEAD, n)) return 0;
    view->at = p + HEAD + 16L * n + 4;
    return 1;
}

// The paths from path k on through a reader, from where the view stands. Stops where the stream position
// is lost or memory ran out.
void read_remaining_paths(int k, const unsigned char *stream, const path_bytes &view) {
    const dwgkit_hatch &h = current_entity_body->hatch;
    dwgkit_blob *reader = dwgkit_blob_open(h.paths);
    if (!reader) return;
    const long taken = static_cast<long>(view.at - stream);
    if (taken == 0 || dwgkit_blob_view(reader, taken)) {
        for (; k < h.path_count; ++k) {
            int flags = 0, objects = 0;
            if (!dwgkit_blob_read_long(reader, &flags)) break;
            const int ok = (flags & PATH_FLAG_POLYLINE) ? read_polyline_rings(reader, flags)
                                                        : read_one_path(reader, flags, 1) && move_path_rings();
            if (!ok || !dwgkit_blob_read_long(reader, &objects)) break;
        }
    }
    dwgkit_blob_close(reader);
}

} // namespace

int read_hatch_rings() {
    hatch_point_store.count = 0;
    hatch_rings.count = 0;
    const dwgkit_hatch &h = current_entity_body->hatch;
    set_hatch_values();
    // The common paths (kept polyline paths without bulges) are read from the stream's bytes where they
    // lie, without a reader and its calls; the first other path and all after it go to a reader.
    long length = 0;
    const unsigned char *stream = dwgkit_blob_view_all(h.paths, &length);
    if (!stream) return 0;
    path_bytes view{stream, stream + length};
    int k = 0, plain = 1;
    for (; k < h.path_count && plain > 0; ++k) {
        plain = read_plain_polyline_path(&view);
        if (plain < 0) read_remaining_paths(k, stream, view);
    }
    path_store_count = 0;
    return hatch_rings.count;
}
