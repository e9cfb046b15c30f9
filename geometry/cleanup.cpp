// Vertex clean-up and ring orientation.
#include "geometry/cleanup.h"

#include <cmath>
#include <new>

#include "core/buffers.h"
#include "core/settings.h"
#include "geometry/geom_trace.h"
#include "geometry/vector.h"

recent_points_ring recent_points = {nullptr, 0, 0, 0};
long eliminated_points_count = 0;
int elimination_paused = 0;

// cleanup_reset: ring freed, counters and pause cleared. Cannot fail.
void cleanup_reset()
{
    free_duplicate_filter();
    eliminated_points_count = 0;
    elimination_paused = 0;
}

// reset_duplicate_filter: nothing kept, nothing counted.
void reset_duplicate_filter()
{
    recent_points.start = 0;
    recent_points.fill = 0;
    eliminated_points_count = 0;
}

// alloc_duplicate_filter: an empty ring of n points.
int alloc_duplicate_filter(int n)
{
    free_duplicate_filter();
    if (n <= 0)
        return 1;
    // A failed allocation must not end the program: the filter then stays off.
    recent_points.points.reset(new (std::nothrow) point3d[static_cast<size_t>(n)]);
    if (!recent_points.points) {
        geometry_trace("duplicate filter: no memory for %d points\n", n);
        return 0;
    }
    recent_points.size = n;
    return 1;
}

// free_duplicate_filter: the ring released, nothing kept.
void free_duplicate_filter()
{
    recent_points.points.reset();
    recent_points.size = 0;
    recent_points.start = 0;
    recent_points.fill = 0;
}

// filter_duplicate_xyz: exact search of the kept points, then the point kept (oldest overwritten when full).
// The ring follows nPointsInForce: whenever its size differs, it is made again (empty) for the new count.
int filter_duplicate_xyz(double x, double y, double z)
{
    // Step 1: off, paused or nothing to compare.
    int n = geometry_settings.nPointsInForce;
    if (!geometry_settings.ElimPoints || elimination_paused || n <= 0)
        return 0;
    // Step 2: the ring for N points.
    if (recent_points.size != n && !alloc_duplicate_filter(n))
        return 0;
    recent_points_ring &r = recent_points;
    // Step 3: the kept points, from the start up, then the wrapped part.
    int end = r.start + r.fill;
    int first_end = end < n ? end : n;
    for (int pass = 0; pass < 2; ++pass) {
        int lo = pass == 0 ? r.start : 0;
        int hi = pass == 0 ? first_end : end - n;
        for (int i = lo; i < hi; ++i) {
            const point3d &k = r.points[i];
            if (k.x == x && k.y == y && k.z == z) {
                // Step 4: a repeat.
                ++eliminated_points_count;
                return 1;
            }
        }
    }
    // Step 5: kept.
    if (r.fill < n) {
        r.fill += 1;
        r.points[(r.start + r.fill - 1) % n] = {x, y, z};
    } else {
        r.points[r.start] = {x, y, z};
        r.start = r.start + 1 == n ? 0 : r.start + 1;
    }
    return 0;
}

// filter_duplicate_point: the filter on a point of vertex_buffer; an index outside the buffer is kept.
int filter_duplicate_point(int index)
{
    if (index < 0 || index >= vertex_buffer.capacity || !vertex_buffer.x)
        return 0;
    return filter_duplicate_xyz(vertex_buffer.x[index], vertex_buffer.y[index], vertex_buffer.z[index]);
}

// same_vertex: exactly equal in x and y, and in z when given.
static int same_vertex(int a, int b, const double *x, const double *y, const double *z)
{
    return x[a] == x[b] && y[a] == y[b] && (!z || z[a] == z[b]);
}

// is_degenerate_path: every vertex equal to its successor.
int is_degenerate_path(int count, const double *x, const double *y, const double *z)
{
    for (int i = 0; i + 1 < count; ++i)
        if (!same_vertex(i, i + 1, x, y, z))
            return 0;
    return 1;
}

// remove_repeated_vertices: one compaction pass; a vertex stays when it differs from its predecessor
// (which, among equal neighbours, is the first one kept).
int remove_repeated_vertices(int count, double *x, double *y, double *z)
{
    if (count < 2)
        return 0;
    int kept = 1;
    for (int i = 1; i < count; ++i) {
        if (same_vertex(i, kept - 1, x, y, z))
            continue;
        x[kept] = x[i];
        y[kept] = y[i];
        if (z)
            z[kept] = z[i];
        ++kept;
    }
    return count - kept;
}

// near_xy: x and y within 1e-10 (strict).
static int near_xy(int a, int b, const double *x, const double *y)
{
    return std::fabs(x[a] - x[b]) < GEO_EQUAL_TOL && std::fabs(y[a] - y[b]) < GEO_EQUAL_TOL;
}

// ring_leftmost: step 1 of ring_orientation, the leftmost vertex (the first on ties) as an offset from first.
static int ring_leftmost(int first, int count, const double *x)
{
    int m = 0;
    double least = 1e100;
    for (int i = 0; i < count; ++i) {
        if (x[first + i] < least) {
            least = x[first + i];
            m = i;
        }
    }
    return m;
}

// ring_orientation: the turn at the leftmost vertex, from the sines of its two edges.
int ring_orientation(int first, int count, const double *x, const double *y)
{
    if (count < 2)
        return RING_COUNTER_CLOCKWISE;
    return ring_orientation_at(first, count, ring_leftmost(first, count, x), x, y);
}

// ring_orientation_at: steps 2 to 4 of ring_orientation from the leftmost vertex m.
int ring_orientation_at(int first, int count, int m, const double *x, const double *y)
{
    if (count < 2)
        return RING_COUNTER_CLOCKWISE;
    // Steps 2 and 3: the nearest distinct neighbours, each at most count - 2 steps away.
    int p = m == 0 ? count - 1 : m - 1;
    for (int steps = 0; steps < count - 2 && near_xy(first + p, first + m, x, y); ++steps)
        p = p == 0 ? count - 1 : p - 1;
    int q = m == count - 1 ? 0 : m + 1;
    for (int steps = 0; steps < count - 2 && near_xy(first + q, first + m, x, y); ++steps)
        q = q == count - 1 ? 0 : q + 1;
    // Step 4: clockwise when the edge back rises less steeply than the edge on.
    double ax = x[first + p] - x[first + m];
    double ay = y[first + p] - y[first + m];
    double bx = x[first + q] - x[first + m];
    double by = y[first + q] - y[first + m];
    double la = std::sqrt(ax * ax + ay * ay);
    double lb = std::sqrt(bx * bx + by * by);
    if (!(la > 0.0) || !(lb > 0.0))
        return RING_COUNTER_CLOCKWISE;
    return ay / la <= by / lb ? RING_CLOCKWISE : RING_COUNTER_CLOCKWISE;
}

// orient_ring: reversal in place when the orientation is not the wanted one.
void orient_ring(int wanted, int first, int count, int z_flag, double *x, double *y, double *z)
{
    if (count < 2)
        return;
    orient_ring_at(wanted, first, count, ring_leftmost(first, count, x), z_flag, x, y, z);
}

// orient_ring_at: orient_ring with the leftmost vertex m already known.
void orient_ring_at(int wanted, int first, int count, int m, int z_flag, double *x, double *y, double *z)
{
    if (count < 2)
        return;
    if (ring_orientation_at(first, count, m, x, y) == wanted)
        return;
    for (int j = 0; j < count / 2; ++j) {
        int a = first + j;
        int b = first + count - 1 - j;
        swap_double(&x[a], &x[b]);
        swap_double(&y[a], &y[b]);
        if (z_flag && z)
            swap_double(&z[a], &z[b]);
    }
}

// vertices_coincide: within 1e-10 (strict) in x, y and z.
int vertices_coincide(int a, int b, const double *x, const double *y, const double *z)
{
    if (!(std::fabs(x[a] - x[b]) < GEO_EQUAL_TOL) || !(std::fabs(y[a] - y[b]) < GEO_EQUAL_TOL))
        return 0;
    return !z || std::fabs(z[a] - z[b]) < GEO_EQUAL_TOL ? 1 : 0;
}
