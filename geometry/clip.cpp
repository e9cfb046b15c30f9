// Region clipping of vertex runs. The segment cuts use the parametric (Liang-Barsky) clip of the segment
// against the four sides: the crossing is a + t (b - a) with the side's own coordinate set exactly and the
// other one kept within the rectangle, and z follows the same parameter.
#include "geometry/clip.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "geometry/geom_trace.h"
#include "geometry/vector.h"

point3d *clip_points = nullptr;

// The part-end array of clip_polyline_to_window and its capacity in entries.
static int *clip_part_ends = nullptr;
static int clip_part_capacity = 0;

// The sides of the rectangle, in the order of the parametric clip.
enum clip_side : int { SIDE_NONE = -1, SIDE_LEFT = 0, SIDE_RIGHT = 1, SIDE_BOTTOM = 2, SIDE_TOP = 3 };

// clip_reset: frees both work buffers. Cannot fail.
void clip_reset()
{
    std::free(clip_points);
    clip_points = nullptr;
    clip_free_parts();
}

// point_in_rect: bounds included.
int point_in_rect(double x, double y, double z, double minx, double miny, double maxx, double maxy)
{
    (void)z;
    return x >= minx && x <= maxx && y >= miny && y <= maxy ? 1 : 0;
}

// area_clip_rectangle: the region of area_settings.
clip_rectangle area_clip_rectangle()
{
    return {area_settings.minx, area_settings.miny, area_settings.maxx, area_settings.maxy};
}

// point_in_area: inside the region, or everywhere when WholeArea is set.
int point_in_area(double x, double y, double z)
{
    if (area_settings.WholeArea)
        return 1;
    return point_in_rect(x, y, z, area_settings.minx, area_settings.miny, area_settings.maxx, area_settings.maxy);
}

// crossing_on: the point at parameter t of a + t (b - a); a coordinate that is constant along the segment
// is taken as it stands.
static void crossing_on(double x1, double y1, double x2, double y2, double t, double *rx, double *ry)
{
    *rx = x1 == x2 ? x1 : x1 + t * (x2 - x1);
    *ry = y1 == y2 ? y1 : y1 + t * (y2 - y1);
}

// segment_intersection: the bounding-box and cross-product test of Franklin Antonio (Graphics Gems III,
// "Faster line segment intersection"), exact comparisons, end points included. The crossing is taken along
// segment 1 at the parameter d / f the test has computed.
int segment_intersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                         double *rx, double *ry)
{
    double ax = x2 - x1;
    double bx = x3 - x4;
    double ay = y2 - y1;
    double by = y3 - y4;
    // Step 1: the extents.
    double lo = ax < 0.0 ? x2 : x1;
    double hi = ax < 0.0 ? x1 : x2;
    if (bx > 0.0) {
        if (hi < x4 || x3 < lo)
            return DONT_INTERSECT;
    } else if (hi < x3 || x4 < lo) {
        return DONT_INTERSECT;
    }
    lo = ay < 0.0 ? y2 : y1;
    hi = ay < 0.0 ? y1 : y2;
    if (by > 0.0) {
        if (hi < y4 || y3 < lo)
            return DONT_INTERSECT;
    } else if (hi < y3 || y4 < lo) {
        return DONT_INTERSECT;
    }
    // Steps 2 to 4: the parameters along both segments.
    double cx = x1 - x3;
    double cy = y1 - y3;
    double d = by * cx - bx * cy;
    double f = ay * bx - ax * by;
    if (f > 0.0) {
        if (d < 0.0 || d > f)
            return DONT_INTERSECT;
    } else if (d > 0.0 || d < f) {
        return DONT_INTERSECT;
    }
    double e = ax * cy - ay * cx;
    if (f > 0.0) {
        if (e < 0.0 || e > f)
            return DONT_INTERSECT;
    } else if (e > 0.0 || e < f) {
        return DONT_INTERSECT;
    }
    // Step 5: the point.
    if (f == 0.0)
        return COLLINEAR;
    crossing_on(x1, y1, x2, y2, d / f, rx, ry);
    if (x3 == x4)
        *rx = x3;
    if (y3 == y4)
        *ry = y3;
    return DO_INTERSECT;
}

// intersection_point: the crossing of the two lines from the cross products; 0 for parallel lines.
int intersection_point(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                       double *rx, double *ry)
{
    double dx1 = x2 - x1;
    double dy1 = y2 - y1;
    double dx2 = x4 - x3;
    double dy2 = y4 - y3;
    double denom = dx1 * dy2 - dy1 * dx2;
    if (denom == 0.0 || !std::isfinite(denom))
        return 0;
    double t = ((x3 - x1) * dy2 - (y3 - y1) * dx2) / denom;
    crossing_on(x1, y1, x2, y2, t, rx, ry);
    if (dx2 == 0.0)
        *rx = x3;
    if (dy2 == 0.0)
        *ry = y3;
    return 1;
}

// clip_parameters: the parametric clip of a -> b against the rectangle: 1 with the entry and exit
// parameters (0 <= t_in <= t_out <= 1) and the sides they lie on, or 0 when the segment misses it.
static int clip_parameters(const point3d &a, const point3d &b, const clip_rectangle &r, double *t_in,
                           double *t_out, int *side_in, int *side_out)
{
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return 0;
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.minx, r.maxx - a.x, a.y - r.miny, r.maxy - a.y};
    double t0 = 0.0;
    double t1 = 1.0;
    *side_in = SIDE_NONE;
    *side_out = SIDE_NONE;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return 0;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1)
                return 0;
            if (t > t0) {
                t0 = t;
                *side_in = i;
            }
        } else {
            if (t < t0)
                return 0;
            if (t < t1) {
                t1 = t;
                *side_out = i;
            }
        }
    }
    *t_in = t0;
    *t_out = t1;
    return 1;
}

// clamp_to: v kept within [lo, hi].
static double clamp_to(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// point_on_side: the point at parameter t of a -> b on the given side: the side's coordinate exact, the
// other coordinate kept within the rectangle against rounding, z interpolated. SIDE_NONE gives a or b
// themselves at t = 0 or 1.
static point3d point_on_side(const point3d &a, const point3d &b, double t, int side, const clip_rectangle &r)
{
    if (side == SIDE_NONE)
        return t <= 0.0 ? a : b;
    point3d p;
    crossing_on(a.x, a.y, b.x, b.y, t, &p.x, &p.y);
    p.z = a.z == b.z ? a.z : a.z + t * (b.z - a.z);
    switch (side) {
    case SIDE_LEFT: p.x = r.minx; break;
    case SIDE_RIGHT: p.x = r.maxx; break;
    case SIDE_BOTTOM: p.y = r.miny; break;
    default: p.y = r.maxy; break;
    }
    p.x = clamp_to(p.x, r.minx, r.maxx);
    p.y = clamp_to(p.y, r.miny, r.maxy);
    return p;
}

// clip_segment_to_rect: the exit point of inside -> outside.
int clip_segment_to_rect(point3d inside, point3d outside, clip_rectangle rect, point3d *result)
{
    double t0;
    double t1;
    int side_in;
    int side_out;
    if (!clip_parameters(inside, outside, rect, &t0, &t1, &side_in, &side_out) || side_out == SIDE_NONE) {
        geometry_trace("SHOULD NOT HAPPEN:iresult == DONT_INTERSECT :\n");
        *result = inside;
        return 0;
    }
    *result = point_on_side(inside, outside, t1, side_out, rect);
    return 1;
}

// clip_segment_both_ends: entry and exit of first -> second, in the segment's direction.
int clip_segment_both_ends(point3d first, point3d second, clip_rectangle rect, point3d *r1, point3d *r2)
{
    double t0;
    double t1;
    int side_in;
    int side_out;
    if (!clip_parameters(first, second, rect, &t0, &t1, &side_in, &side_out))
        return 0;
    *r1 = point_on_side(first, second, t0, side_in, rect);
    if (t0 == t1)
        return 1;
    *r2 = point_on_side(first, second, t1, side_out, rect);
    return 2;
}

// clip_segment_one_end_to_area: the boundary point between the current point and previous_text_vertex;
// the result takes the z of the segment at the crossing.
int clip_segment_one_end_to_area(int current_inside, point3d current, point3d *result)
{
    if (current_inside)
        return clip_segment_to_rect(current, previous_text_vertex, area_clip_rectangle(), result);
    return clip_segment_to_rect(previous_text_vertex, current, area_clip_rectangle(), result);
}

// clip_segment_both_ends_to_area: the crossings from previous_text_vertex to the current point.
int clip_segment_both_ends_to_area(point3d current, point3d *r1, point3d *r2)
{
    return clip_segment_both_ends(previous_text_vertex, current, area_clip_rectangle(), r1, r2);
}

// run_meets_rect: a point inside, or a segment the parametric clip does not reject.
int run_meets_rect(int count, const double *x, const double *y, clip_rectangle rect)
{
    for (int i = 0; i < count; ++i)
        if (point_in_rect(x[i], y[i], 0.0, rect.minx, rect.miny, rect.maxx, rect.maxy))
            return 1;
    for (int i = 1; i < count; ++i) {
        point3d a = {x[i - 1], y[i - 1], 0.0};
        point3d b = {x[i], y[i], 0.0};
        double t0;
        double t1;
        int side_in;
        int side_out;
        if (clip_parameters(a, b, rect, &t0, &t1, &side_in, &side_out))
            return 1;
    }
    return 0;
}

// clip_alloc_points: a fresh clip_points of count points.
int clip_alloc_points(int count)
{
    std::free(clip_points);
    clip_points = nullptr;
    size_t n = count > 0 ? static_cast<size_t>(count) : 1;
    clip_points = static_cast<point3d *>(std::malloc(n * sizeof(point3d)));
    if (!clip_points) {
        geometry_trace("Mem alloc eRROR ptmp\n");
        return 0;
    }
    return 1;
}

// clip_grow_parts: room for entry index, 20 entries beyond the parts closed so far when it grows.
int clip_grow_parts(int index)
{
    if (index < clip_part_capacity)
        return 1;
    int capacity = index + 20;
    int *grown = static_cast<int *>(std::realloc(clip_part_ends, static_cast<size_t>(capacity) * sizeof(int)));
    if (!grown) {
        geometry_trace("Mem alloc eRROR part ends\n");
        return 0;
    }
    clip_part_ends = grown;
    clip_part_capacity = capacity;
    return 1;
}

// clip_free_parts: frees the part-end array; capacity 0.
void clip_free_parts()
{
    std::free(clip_part_ends);
    clip_part_ends = nullptr;
    clip_part_capacity = 0;
}

// The piece being built by clip_polyline_to_window.
struct clip_piece_state {
    int total;                  // points in clip_points
    int length;                 // points of the current piece
    int closed;                 // pieces closed
};

// close_piece: ends the current piece at the points written so far; a piece of one point (a run that
// only touches the boundary) is dropped. 0 when the part array cannot grow.
static int close_piece(clip_piece_state *st)
{
    if (st->length < 2) {
        st->total -= st->length;
        st->length = 0;
        return 1;
    }
    if (!clip_grow_parts(st->closed + 1))
        return 0;
    clip_part_ends[st->closed + 1] = clip_part_ends[st->closed] + st->length;
    st->closed += 1;
    st->length = 0;
    return 1;
}

// append_point: one point to the current piece.
static void append_point(clip_piece_state *st, const point3d &p)
{
    clip_points[st->total++] = p;
    st->length += 1;
}

// same_point: exactly equal in x, y and z.
static int same_point(const point3d &a, const point3d &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// clip_walk_run: steps 2 to 4 of the run clipping: the pieces into clip_points and the part-end array.
static int clip_walk_run(const clip_rectangle &r, const std::vector<point3d> &pts, clip_piece_state *st)
{
    int n = static_cast<int>(pts.size());
    auto in = [&r](const point3d &p) { return point_in_rect(p.x, p.y, p.z, r.minx, r.miny, r.maxx, r.maxy); };
    if (in(pts[0]))
        append_point(st, pts[0]);
    for (int i = 1; i < n; ++i) {
        const point3d &prev = pts[i - 1];
        const point3d &cur = pts[i];
        int prev_in = in(prev);
        int cur_in = in(cur);
        point3d a;
        point3d b;
        if (prev_in && cur_in) {
            append_point(st, cur);
        } else if (!prev_in && !cur_in) {
            if (clip_segment_both_ends(prev, cur, r, &a, &b) == 2) {
                append_point(st, a);
                append_point(st, b);
                if (!close_piece(st))
                    return 0;
            }
        } else if (cur_in) {
            // A new piece begins at the boundary (unless the run enters at the inside point itself).
            if (clip_segment_to_rect(cur, prev, r, &a) && !same_point(a, cur))
                append_point(st, a);
            append_point(st, cur);
        } else {
            // The piece ends where the run leaves (unless it leaves from the inside point itself).
            if (clip_segment_to_rect(prev, cur, r, &a) && !same_point(a, prev))
                append_point(st, a);
            if (!close_piece(st))
                return 0;
        }
    }
    return close_piece(st); // a lone point left over is no piece
}

// clip_polyline_to_window: the run replaced by its pieces inside the rectangle (see the header).
int clip_polyline_to_window(clip_rectangle rect, std::vector<point3d> &points, std::vector<int> &part_ends,
                            int *part_count)
{
    int n = static_cast<int>(points.size());
    part_ends.clear();
    *part_count = 0;
    if (n == 0)
        return 1;
    // Step 1: the work buffers.
    if (!clip_alloc_points(2 * n) || !clip_grow_parts(3)) {
        clip_reset();
        part_ends.assign(1, n);
        *part_count = 1;
        return 0;
    }
    clip_part_ends[0] = 0;
    clip_piece_state st = {0, 0, 0};
    // Steps 2 to 4: the walk.
    if (!clip_walk_run(rect, points, &st)) {
        clip_reset();
        part_ends.assign(1, n);
        *part_count = 1;
        return 0;
    }
    // Step 5: the pieces handed back.
    points.assign(clip_points, clip_points + st.total);
    part_ends.assign(clip_part_ends + 1, clip_part_ends + 1 + st.closed);
    *part_count = st.closed;
    clip_reset();
    return 1;
}
