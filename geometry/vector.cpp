// Vector, angle and point primitives. Pure computations on doubles, except point_equals_reference, which
// reads previous_text_vertex and the ChainTol setting. The tolerances and the strictness of every
// comparison are part of the behaviour: hatch chaining, ring nesting and line chaining rely on them.
#include "geometry/vector.h"

#include <cfloat>
#include <cmath>

#include "core/settings.h"
#include "geometry/geom_trace.h"

point3d previous_text_vertex = {0.0, 0.0, 0.0};

// Angles beyond this size are first reduced with fmod, so that the stepping loops below stay short and
// end; every angle a drawing normally carries is far below it and is stepped exactly as before.
static constexpr double ANGLE_REDUCE_LIMIT = 1.0e4;

// vector_reset: previous_text_vertex back to the origin. Cannot fail.
void vector_reset()
{
    previous_text_vertex = {0.0, 0.0, 0.0};
}

// distance_3d: space distance, no guard.
double distance_3d(const point3d *a, const point3d *b)
{
    double dx = b->x - a->x;
    double dy = b->y - a->y;
    double dz = b->z - a->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// vector_angle: the axis tests first (absolute 1e-6, strict), then atan of the slope, plus pi to the left.
double vector_angle(double x1, double y1, double x2, double y2)
{
    double dx = x2 - x1;
    double dy = y2 - y1;
    if (std::fabs(dx) < GEO_AXIS_TOL)
        return dy < 0.0 ? -GEO_HALF_PI : GEO_HALF_PI;
    if (std::fabs(dy) < GEO_AXIS_TOL)
        return dx < 0.0 ? GEO_PI : 0.0;
    double a = std::atan(dy / dx);
    if (dx < 0.0)
        a += GEO_PI;
    return a;
}

// vector_angle_degrees: atan of the slope in degrees when |dx| >= 1e-10, else +-90.
double vector_angle_degrees(double dy, double dx)
{
    if (std::fabs(dx) >= GEO_EQUAL_TOL) {
        double a = std::atan(dy / dx) * GEO_DEGREES;
        if (dx < 0.0)
            a += 180.0;
        return a;
    }
    return dy < 0.0 ? -90.0 : 90.0;
}

// angle_is_usable: 0 (after a trace line) for a non-finite angle, which the normalisations set to 0.
static int angle_is_usable(double *angle)
{
    if (std::isfinite(*angle))
        return 1;
    geometry_trace("non-finite angle set to 0\n");
    *angle = 0.0;
    return 0;
}

// normalize_angle_2pi: steps by 2pi into [-2pi, 2pi]; exactly +-2pi stay.
void normalize_angle_2pi(double *angle)
{
    if (!angle_is_usable(angle))
        return;
    if (std::fabs(*angle) > ANGLE_REDUCE_LIMIT)
        *angle = std::fmod(*angle, GEO_TWO_PI);
    for (;;) {
        if (*angle > GEO_TWO_PI)
            *angle -= GEO_TWO_PI;
        else if (*angle < -GEO_TWO_PI)
            *angle += GEO_TWO_PI;
        else
            break;
    }
}

// normalize_angle_pi: four stepping passes towards [-pi, pi] (exactly +-pi stay); an angle still outside
// after them is reduced with fmod, so that the result always lies in the range.
void normalize_angle_pi(double *angle)
{
    if (!angle_is_usable(angle))
        return;
    for (int pass = 0; pass < 4; ++pass) {
        if (std::fabs(*angle) <= GEO_PI)
            return;
        if (*angle > GEO_PI)
            *angle -= GEO_TWO_PI;
        if (*angle < -GEO_PI)
            *angle += GEO_TWO_PI;
    }
    if (std::fabs(*angle) <= GEO_PI)
        return;
    *angle = std::fmod(*angle, GEO_TWO_PI);
    if (*angle > GEO_PI)
        *angle -= GEO_TWO_PI;
    else if (*angle < -GEO_PI)
        *angle += GEO_TWO_PI;
}

// normalize_angle_0_2pi: subtracts 2pi while >= 2pi, then adds 2pi while < 0.
void normalize_angle_0_2pi(double *angle)
{
    if (!angle_is_usable(angle))
        return;
    if (std::fabs(*angle) > ANGLE_REDUCE_LIMIT)
        *angle = std::fmod(*angle, GEO_TWO_PI);
    while (*angle >= GEO_TWO_PI)
        *angle -= GEO_TWO_PI;
    while (*angle < 0.0)
        *angle += GEO_TWO_PI;
    if (*angle >= GEO_TWO_PI) // -tiny + 2pi rounds to 2pi
        *angle = 0.0;
}

// rotate_xy: counter-clockwise rotation about the origin.
void rotate_xy(double x, double y, double angle, double *rx, double *ry)
{
    double c = std::cos(angle);
    double s = std::sin(angle);
    *rx = x * c - y * s;
    *ry = y * c + x * s;
}

// rotate_point: rotate_xy in place; reads both coordinates before writing.
void rotate_point(double *x, double *y, double angle)
{
    double ox = *x;
    double oy = *y;
    rotate_xy(ox, oy, angle, x, y);
}

// swap_double: exchanges two doubles.
void swap_double(double *a, double *b)
{
    double t = *a;
    *a = *b;
    *b = t;
}

// angle_within_tolerance: both angles into [-pi, pi], their difference taken the short way round (so 179
// and -179 degrees are 2 degrees apart); equality with the tolerance counts as within.
int angle_within_tolerance(double a, double b, double tol)
{
    normalize_angle_pi(&a);
    normalize_angle_pi(&b);
    double d = b - a;
    if (d > GEO_PI)
        d -= GEO_TWO_PI;
    else if (d < -GEO_PI)
        d += GEO_TWO_PI;
    return std::fabs(d) <= tol ? 1 : 0;
}

// bulge_to_arc: the arc of a bulged segment (see the header). A zero, non-finite bulge or a chord below
// 1e-10 has no arc: result 0 with centre p1, radius 0 and angles 0, and a trace line.
int bulge_to_arc(point3d p1, point3d p2, double bulge, point3d *centre, double *start_deg, double *end_deg,
                 double *radius)
{
    // Step 1: a negative bulge is the same arc with the ends exchanged.
    point3d a = p1;
    point3d b = p2;
    if (bulge < 0.0) {
        a = p2;
        b = p1;
        bulge = -bulge;
    }
    // Step 2: chord, half chord and sagitta ratio.
    double c = distance_2d(a.x, a.y, b.x, b.y);
    if (!(bulge > 0.0) || !std::isfinite(bulge) || !(c >= GEO_EQUAL_TOL)) {
        geometry_trace("bulge_to_arc: no arc (bulge %g, chord %g)\n", bulge, c);
        centre->x = p1.x;
        centre->y = p1.y;
        *start_deg = 0.0;
        *end_deg = 0.0;
        *radius = 0.0;
        return 0;
    }
    double h = c / 2.0;
    double s = h * bulge;
    // Steps 3 and 4: the angle between chord and radius, and the radius.
    double phi = 2.0 * std::atan(h / s) - GEO_HALF_PI;
    double r = h / std::cos(phi);
    // Steps 5 and 6: the centre, turned from B.
    double beta = phi - vector_angle(b.x, b.y, a.x, a.y);
    normalize_angle_2pi(&beta);
    double ox;
    double oy;
    rotate_xy(r, 0.0, -beta, &ox, &oy);
    centre->x = b.x + ox;
    centre->y = b.y + oy;
    // Step 7: the end angles, in degrees.
    *start_deg = vector_angle_degrees(a.y - centre->y, a.x - centre->x);
    *end_deg = vector_angle_degrees(b.y - centre->y, b.x - centre->x);
    *radius = r;
    return 1;
}

// project_point_on_segment: foot point, codes and distances (see the header).
double project_point_on_segment(double x1, double y1, double x2, double y2, double px, double py,
                                double *foot_x, double *foot_y, int *along, int *side, double *dist_along)
{
    double len = distance_2d(x1, y1, x2, y2);
    if (len == 0.0) {
        *foot_x = x1;
        *foot_y = y1;
        *along = 1;
        *side = 1;
        *dist_along = 0.0;
        return distance_2d(x1, y1, px, py);
    }
    double len2 = len * len;
    double dx = x2 - x1;
    double dy = y2 - y1;
    double t = ((px - x1) * dx + (py - y1) * dy) / len2;
    double s = ((y1 - py) * dx - (x1 - px) * dy) / len2;
    *foot_x = x1 + t * dx;
    *foot_y = y1 + t * dy;
    *dist_along = std::fabs(t * len);
    *along = t < 0.0 ? 0 : (t > 1.0 ? 2 : 1);
    *side = s < -GEO_EQUAL_TOL ? 0 : (s > GEO_EQUAL_TOL ? 2 : 1);
    return std::fabs(s * len);
}

// points_equal_within: x, then y, then z (unless ignored), each strictly below tol.
static int points_equal_within(double x1, double y1, double z1, double x2, double y2, double z2,
                               int ignore_z, double tol)
{
    if (!(std::fabs(x1 - x2) < tol))
        return 0;
    if (!(std::fabs(y1 - y2) < tol))
        return 0;
    if (!ignore_z && !(std::fabs(z1 - z2) < tol))
        return 0;
    return 1;
}

// points_equal_3d: equal within 1e-10 (strict).
int points_equal_3d(double x1, double y1, double z1, double x2, double y2, double z2, int ignore_z)
{
    return points_equal_within(x1, y1, z1, x2, y2, z2, ignore_z, GEO_EQUAL_TOL);
}

// points_equal_3d_ref: points_equal_3d on records.
int points_equal_3d_ref(const point3d *a, const point3d *b, int ignore_z)
{
    return points_equal_within(a->x, a->y, a->z, b->x, b->y, b->z, ignore_z, GEO_EQUAL_TOL);
}

// points_equal_3d_tol: equal within 1e-6 (strict).
int points_equal_3d_tol(double x1, double y1, double z1, double x2, double y2, double z2, int ignore_z)
{
    return points_equal_within(x1, y1, z1, x2, y2, z2, ignore_z, GEO_AXIS_TOL);
}

// point_equals_reference: equal to previous_text_vertex within ChainTol (strict), z always compared.
int point_equals_reference(double x, double y, double z)
{
    const point3d &r = previous_text_vertex;
    return points_equal_within(x, y, z, r.x, r.y, r.z, 0, geometry_settings.ChainTol);
}

// points_collinear: twice the signed area below 1e-20 (absolute, strict), or, for coordinates of any size,
// an area computed about the first point that is not larger than its own rounding error bound (the
// orientation test's forward error bound), so that exactly collinear points on large coordinates such as
// UTM test collinear too.
int points_collinear(double x1, double y1, double x2, double y2, double x3, double y3)
{
    double v = (x1 * y2 - y1 * x2) + (x3 * y1 - y3 * x1) + (y3 * x2 - x3 * y2);
    if (std::fabs(v) < 1e-20)
        return 1;
    double ax = x2 - x1;
    double ay = y2 - y1;
    double bx = x3 - x1;
    double by = y3 - y1;
    double left = ax * by;
    double right = ay * bx;
    double w = left - right;
    // The rounding of the two products and their difference (3 eps), and of the coordinate differences
    // (half an ulp each, one eps on each product).
    double bound = 4.0 * DBL_EPSILON * (std::fabs(left) + std::fabs(right));
    return std::fabs(w) <= bound ? 1 : 0;
}

// same_xy: exact equality in x and y.
static int same_xy(const point3d *a, const point3d *b)
{
    return a->x == b->x && a->y == b->y;
}

// segment_intersection_kind: the meeting code of two segments, exact comparisons.
int segment_intersection_kind(const point3d *p1, const point3d *p2, const point3d *q1, const point3d *q2)
{
    double d = (p2->x - p1->x) * (q2->y - q1->y) - (p2->y - p1->y) * (q2->x - q1->x);
    double na = (q1->x - p1->x) * (q2->y - q1->y) - (q1->y - p1->y) * (q2->x - q1->x);
    double nb = (q1->x - p1->x) * (p2->y - p1->y) - (q1->y - p1->y) * (p2->x - p1->x);
    if (d != 0.0) {
        double ua = na / d;
        double ub = nb / d;
        if (ua < 0.0 || ua > 1.0 || ub < 0.0 || ub > 1.0)
            return SEGMENTS_CROSS_OUTSIDE;
        if (same_xy(p1, q1) || same_xy(p1, q2) || same_xy(p2, q1) || same_xy(p2, q2))
            return SEGMENTS_SHARE_END;
        return SEGMENTS_CROSS;
    }
    if (na != 0.0 && nb != 0.0)
        return SEGMENTS_PARALLEL;
    // Collinear: compare the ranges on one axis (y for a vertical P).
    int use_y = p1->x == p2->x;
    double pa = use_y ? p1->y : p1->x;
    double pb = use_y ? p2->y : p2->x;
    double qa = use_y ? q1->y : q1->x;
    double qb = use_y ? q2->y : q2->x;
    double pmin = pa < pb ? pa : pb;
    double pmax = pa < pb ? pb : pa;
    double qmin = qa < qb ? qa : qb;
    double qmax = qa < qb ? qb : qa;
    if (qmax < pmin || pmax < qmin)
        return SEGMENTS_COLLINEAR_APART;
    if (qmax == pmin || qmin == pmax)
        return SEGMENTS_COLLINEAR_TOUCH;
    return SEGMENTS_OVERLAP;
}
