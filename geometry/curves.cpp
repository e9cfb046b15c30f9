// Curve tessellation: arcs and ellipses into arc_point_table, splines by de Boor's algorithm.
//
// Splines. A SPLINE entity is drawn from its own knot vector and, when rational, its weights: that is the
// curve AutoCAD shows (non-uniform chord-length knots are the rule, and weights carry exact circles and
// ellipses). Only a knot vector that cannot be used falls back to the clamped uniform knots. A spline that
// has only fit points is the cubic through them on chord-length knots with the given (or estimated) end
// tangents, and it is sampled on the very knots it was solved on, so that it passes through every fit
// point. The solve is a banded elimination, linear in the number of fit points.
#include "geometry/curves.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "core/settings.h"
#include "geometry/geom_trace.h"
#include "geometry/vector.h"

point3d arc_point_table[ARC_TABLE_SIZE];

// curves_reset: arc_point_table cleared. Cannot fail.
void curves_reset()
{
    std::memset(arc_point_table, 0, sizeof arc_point_table);
}

// segments_per_half_turn: `Segments` as the table capacity allows it (3..1799, else 30).
static int segments_per_half_turn()
{
    int n = geometry_settings.Segments;
    return n < 3 || n >= 1800 ? 30 : n;
}

// finite_xy: x and y of the point are finite.
static int finite_xy(const point3d &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// ---------------------------------------------------------------------------------------------------------
// Arcs
// ---------------------------------------------------------------------------------------------------------

// arc_point_at_angle: the point at angle on the circle.
void arc_point_at_angle(point3d centre, double radius, double angle, point3d *p)
{
    p->x = centre.x + radius * std::cos(angle);
    p->y = centre.y + radius * std::sin(angle);
}

// arc_sweep_angle: counter-clockwise sweep in (0, 2pi]; coincident ends (or a sweep below 1e-10) are a
// full turn.
void arc_sweep_angle(point3d centre, point3d start, point3d end, double *sweep)
{
    if (start.x == end.x && start.y == end.y) {
        *sweep = GEO_TWO_PI;
        return;
    }
    double a1 = vector_angle(centre.x, centre.y, start.x, start.y);
    double a2 = vector_angle(centre.x, centre.y, end.x, end.y);
    normalize_angle_2pi(&a1);
    normalize_angle_2pi(&a2);
    double d = a2 - a1;
    normalize_angle_2pi(&d);
    if (d < 0.0)
        d += GEO_TWO_PI;
    *sweep = std::fabs(d) < GEO_EQUAL_TOL ? GEO_TWO_PI : d;
}

// build_arc_points: the arc walked counter-clockwise from its first point in equal steps, ends copied
// exactly, written in the asked direction. A clockwise arc with coincident ends is a full clockwise circle.
int build_arc_points(point3d centre, point3d start, point3d end, point3d *table, int *count, int clockwise)
{
    if (!finite_xy(centre) || !finite_xy(start) || !finite_xy(end)) {
        geometry_trace("build_arc_points: non-finite arc skipped\n");
        *count = 0;
        return 0;
    }
    // Steps 1 and 2: the sweep and the closed flag.
    double s;
    arc_sweep_angle(centre, start, end, &s);
    int closed;
    if (!clockwise) {
        closed = std::fabs(s - GEO_TWO_PI) < CLOSED_SWEEP_TOL ? 1 : 0;
    } else if (s == GEO_TWO_PI) {
        closed = 1; // coincident ends: the whole circle, clockwise
    } else {
        closed = std::fabs(s) < CLOSED_SWEEP_TOL ? 1 : 0;
        s = GEO_TWO_PI - s;
    }
    // Steps 3 and 4: at least six steps.
    int n = static_cast<int>(s / (GEO_PI / segments_per_half_turn()));
    if (n <= 6)
        n = 6;
    double step = s / n;
    // Step 5: the walk starts at the first point of the counter-clockwise direction.
    const point3d &first = clockwise ? end : start;
    const point3d &last = clockwise ? start : end;
    double a = vector_angle(centre.x, centre.y, first.x, first.y);
    normalize_angle_2pi(&a);
    if (a <= 0.0)
        a += GEO_TWO_PI;
    double r = distance_2d(centre.x, centre.y, start.x, start.y);
    // Steps 6 and 7: the points, reversed for a clockwise arc.
    for (int i = 0; i <= n; ++i) {
        point3d p;
        if (i == 0) {
            p = first;
        } else if (i == n) {
            p = last;
        } else {
            a += step;
            p.x = centre.x + r * std::cos(a);
            p.y = centre.y + r * std::sin(a);
        }
        point3d &dst = table[clockwise ? n - i : i];
        dst.x = p.x;
        dst.y = p.y;
    }
    *count = n + 1;
    return closed;
}

// tessellate_arc: end points from the angles, then build_arc_points.
int tessellate_arc(point3d centre, double radius, double start_angle, double end_angle, point3d *table,
                   int *count, int clockwise)
{
    point3d start = centre;
    point3d end = centre;
    arc_point_at_angle(centre, radius, start_angle, &start);
    arc_point_at_angle(centre, radius, end_angle, &end);
    return build_arc_points(centre, start, end, table, count, clockwise);
}

// ---------------------------------------------------------------------------------------------------------
// Ellipses
// ---------------------------------------------------------------------------------------------------------

// ellipse_param_angle: acos(x / a), negative below the major axis; x / a is kept within [-1, 1] against
// rounding, and a zero or non-finite axis gives 0.
double ellipse_param_angle(double a, double b, point3d p)
{
    (void)b;
    double c = p.x / a;
    if (!std::isfinite(c))
        return 0.0;
    if (c > 1.0)
        c = 1.0;
    else if (c < -1.0)
        c = -1.0;
    double t = std::acos(c);
    return p.y < 0.0 ? -t : t;
}

// ellipse_sweep_angle: the counter-clockwise parametric sweep; 2pi for coincident ends.
void ellipse_sweep_angle(point3d start, point3d end, double a, double b, double *sweep)
{
    if (start.x == end.x && start.y == end.y) {
        *sweep = GEO_TWO_PI;
        return;
    }
    double t1 = ellipse_param_angle(a, b, start);
    double t2 = ellipse_param_angle(a, b, end);
    normalize_angle_2pi(&t1);
    normalize_angle_2pi(&t2);
    double d = t2 - t1;
    normalize_angle_2pi(&d);
    if (d < 0.0)
        d += GEO_TWO_PI;
    *sweep = d;
}

// The arc's ends in the ellipse's own axes from the major axis, the end parameters and the axis ratio.
int ellipse_axes(const double *major, double start_param, double end_param, double ratio, double *start,
                 double *end, double *a, double *b, double *rotation) {
    *a = distance_2d(0.0, 0.0, major[0], major[1]);
    *b = ratio * *a;
    start[0] = std::cos(start_param) * *a;
    start[1] = std::sin(start_param) * *b;
    end[0] = std::cos(end_param) * *a;
    end[1] = std::sin(end_param) * *b;
    *rotation = vector_angle(0.0, 0.0, major[0], major[1]);
    return 0;
}

// tessellate_ellipse: equal steps of the parametric angle, turned and moved to the centre.
int tessellate_ellipse(point3d centre, point3d start, point3d end, double a, double b, double rotation,
                       point3d *table, int *count)
{
    if (!finite_xy(centre) || !finite_xy(start) || !finite_xy(end) || !std::isfinite(a) || !std::isfinite(b) ||
        !std::isfinite(rotation)) {
        geometry_trace("tessellate_ellipse: non-finite ellipse skipped\n");
        *count = 0;
        return 0;
    }
    // Steps 1 to 3: the sweep; an almost empty one is the whole ellipse.
    double s;
    ellipse_sweep_angle(start, end, a, b, &s);
    if (s < CLOSED_SWEEP_TOL)
        s = GEO_TWO_PI;
    int closed = std::fabs(s - GEO_TWO_PI) < CLOSED_SWEEP_TOL ? 1 : 0;
    // Steps 4 to 6: the local points.
    int n = static_cast<int>(s / (GEO_PI / segments_per_half_turn()));
    if (n <= 1)
        n = 1;
    double step = s / n;
    double t = ellipse_param_angle(a, b, start);
    for (int i = 0; i <= n; ++i) {
        double x;
        double y;
        if (i == 0) {
            x = start.x;
            y = start.y;
        } else if (i == n) {
            x = end.x;
            y = end.y;
        } else {
            t += step;
            x = a * std::cos(t);
            y = b * std::sin(t);
        }
        // Step 7: turned about the centre.
        rotate_point(&x, &y, rotation);
        table[i].x = centre.x + x;
        table[i].y = centre.y + y;
    }
    *count = n + 1;
    return closed;
}

// ---------------------------------------------------------------------------------------------------------
// Vector helpers
// ---------------------------------------------------------------------------------------------------------

void vec3_sub(point3d *result, const point3d *a, const point3d *b)
{
    *result = {a->x - b->x, a->y - b->y, a->z - b->z};
}

void vec3_add(point3d *result, const point3d *a, const point3d *b)
{
    *result = {a->x + b->x, a->y + b->y, a->z + b->z};
}

void vec3_scale(point3d *result, const point3d *a, double factor)
{
    *result = {a->x * factor, a->y * factor, a->z * factor};
}

double vec3_length(const point3d *a)
{
    return std::sqrt(a->x * a->x + a->y * a->y + a->z * a->z);
}

// ---------------------------------------------------------------------------------------------------------
// de Boor evaluation on a double knot vector
// ---------------------------------------------------------------------------------------------------------

// span_of: the span k in [degree, n] with knots[k] <= u < knots[k+1] (a non-empty span; the last non-empty
// one at the end of the domain).
static int span_of(int n, int degree, double u, const double *knots)
{
    int lo = degree;
    int hi = n + 1;
    if (u >= knots[n + 1]) {
        lo = n;
    } else if (u <= knots[degree]) {
        lo = degree;
    } else {
        while (hi - lo > 1) {
            int mid = (lo + hi) / 2;
            if (u < knots[mid])
                hi = mid;
            else
                lo = mid;
        }
    }
    while (lo > degree && knots[lo] == knots[lo + 1])
        --lo;
    return lo;
}

// de_boor: the point at u of the B-spline (rational when weights is not null); u within the domain.
static void de_boor(int degree, const point3d *control, int n, const double *knots, const double *weights,
                    double u, point3d *p)
{
    double d[MAX_SPLINE_DEGREE + 1][4];
    int k = span_of(n, degree, u, knots);
    for (int j = 0; j <= degree; ++j) {
        const point3d &c = control[j + k - degree];
        double w = weights ? weights[j + k - degree] : 1.0;
        d[j][0] = c.x * w;
        d[j][1] = c.y * w;
        d[j][2] = c.z * w;
        d[j][3] = w;
    }
    for (int r = 1; r <= degree; ++r) {
        for (int j = degree; j >= r; --j) {
            double lo = knots[j + k - degree];
            double den = knots[j + 1 + k - r] - lo;
            double alpha = den > 0.0 ? (u - lo) / den : 0.0;
            for (int c = 0; c < 4; ++c)
                d[j][c] = (1.0 - alpha) * d[j - 1][c] + alpha * d[j][c];
        }
    }
    double w = d[degree][3];
    if (weights && w != 0.0) {
        *p = {d[degree][0] / w, d[degree][1] / w, d[degree][2] / w};
    } else {
        *p = {d[degree][0], d[degree][1], d[degree][2]};
    }
}

// points_finite: every coordinate of the points finite.
static int points_finite(const point3d *p, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y) || !std::isfinite(p[i].z))
            return 0;
    return 1;
}

// usable_degree: the degree as the control count allows it: below 1 is 1, count or more is count - 1.
static int usable_degree(int degree, int control_count)
{
    if (degree < 1)
        degree = 1;
    if (degree > MAX_SPLINE_DEGREE)
        degree = MAX_SPLINE_DEGREE;
    if (degree >= control_count)
        degree = control_count - 1;
    return degree;
}

// ---------------------------------------------------------------------------------------------------------
// Splines on the clamped uniform integer knots
// ---------------------------------------------------------------------------------------------------------

// spline_sample_count: samples for c control points.
int spline_sample_count(int control_count)
{
    int c = control_count;
    if (c < 10)
        return 15 * c;
    if (c < 20)
        return 12 * c;
    if (c < 50)
        return 10 * c;
    return 8 * c;
}

// bspline_knots: the clamped uniform integer knots.
void bspline_knots(int *knots, int n, int k)
{
    for (int j = 0; j <= n + k; ++j) {
        if (j < k)
            knots[j] = 0;
        else if (j <= n)
            knots[j] = j - k + 1;
        else
            knots[j] = n - k + 2;
    }
}

// bspline_basis: N(i, k) by the Cox-de Boor recursion, computed bottom up (the same values as the
// recursive form, without its exponential cost); 0 for an order below 1.
double bspline_basis(int i, int k, const int *knots, double u)
{
    if (k < 1 || k > MAX_SPLINE_DEGREE + 1)
        return 0.0;
    double nb[MAX_SPLINE_DEGREE + 2];
    for (int j = 0; j < k; ++j)
        nb[j] = knots[i + j] <= u && u < knots[i + j + 1] ? 1.0 : 0.0;
    for (int order = 2; order <= k; ++order) {
        for (int j = 0; j + order <= k; ++j) {
            int a = i + j;
            double d1 = knots[a + order - 1] - knots[a];
            double d2 = knots[a + order] - knots[a + 1];
            double left = d1 != 0.0 ? (u - knots[a]) / d1 * nb[j] : 0.0;
            double right = d2 != 0.0 ? (knots[a + order] - u) / d2 * nb[j + 1] : 0.0;
            nb[j] = left + right;
        }
    }
    return nb[0];
}

// bspline_point: de Boor on the integer knots (the sum of basis times control points).
void bspline_point(const int *knots, int n, int k, double u, const point3d *control, point3d *p)
{
    std::unique_ptr<double[]> dk(new (std::nothrow) double[static_cast<size_t>(n + k + 1)]);
    if (!dk) {
        *p = control[0];
        return;
    }
    for (int j = 0; j <= n + k; ++j)
        dk[j] = knots[j];
    double lo = dk[k - 1];
    double hi = dk[n + 1];
    if (u < lo)
        u = lo;
    if (u > hi)
        u = hi;
    de_boor(k - 1, control, n, dk.get(), nullptr, u, p);
}

// bspline_sample_points: samples at u = 0, step, 2 step... (added up), the last one the last control point.
void bspline_sample_points(int n, int k, const point3d *control, point3d *samples, int sample_count)
{
    std::unique_ptr<double[]> dk(new (std::nothrow) double[static_cast<size_t>(n + k + 1)]);
    if (!dk) {
        geometry_trace("bspline_sample: no memory for %d knots\n", n + k + 1);
        for (int i = 0; i < sample_count; ++i)
            samples[i] = control[(static_cast<long long>(i) * n) / (sample_count > 1 ? sample_count - 1 : 1)];
        return;
    }
    for (int j = 0; j <= n + k; ++j)
        dk[j] = j < k ? 0.0 : (j <= n ? j - k + 1 : n - k + 2);
    double end = n - k + 2;
    double step = sample_count > 1 ? end / (sample_count - 1) : 0.0;
    double u = 0.0;
    for (int i = 0; i < sample_count - 1; ++i) {
        de_boor(k - 1, control, n, dk.get(), nullptr, u < end ? u : end, &samples[i]);
        u += step;
    }
    samples[sample_count - 1] = control[n];
}

// bspline_sample: the clamped uniform B-spline; see the header for the limits.
int bspline_sample(const point3d *control, int control_count, point3d *samples, int sample_count, int degree)
{
    if (control_count < 1 || sample_count < 1 || !control || !samples)
        return -1;
    if (!points_finite(control, control_count)) {
        geometry_trace("bspline_sample: non-finite control point\n");
        return -1;
    }
    if (control_count == 1) {
        for (int i = 0; i < sample_count; ++i)
            samples[i] = control[0];
        return 0;
    }
    int p = usable_degree(degree, control_count);
    if (p != degree)
        geometry_trace("bspline_sample: degree %d taken as %d for %d control points\n", degree, p, control_count);
    bspline_sample_points(control_count - 1, p + 1, control, samples, sample_count);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Splines with their own knots and weights
// ---------------------------------------------------------------------------------------------------------

// knots_usable: the right count, finite, non-decreasing, with a non-empty domain.
static int knots_usable(const double *knots, int knot_count, int control_count, int degree)
{
    if (!knots || knot_count != control_count + degree + 1)
        return 0;
    for (int j = 0; j < knot_count; ++j) {
        if (!std::isfinite(knots[j]))
            return 0;
        if (j > 0 && knots[j] < knots[j - 1])
            return 0;
    }
    return knots[degree] < knots[control_count] ? 1 : 0;
}

// weights_usable: every weight finite and positive.
static int weights_usable(const double *weights, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(weights[i]) || !(weights[i] > 0.0))
            return 0;
    return 1;
}

// spline_from_control: the curve of a SPLINE's own data, repaired where it cannot be used.
int spline_from_control(int degree, const point3d *control, int control_count, const double *knots,
                        int knot_count, const double *weights, spline_curve *curve)
{
    curve->control.clear();
    curve->knots.clear();
    curve->weights.clear();
    if (control_count < 1 || !control)
        return 0;
    if (!points_finite(control, control_count)) {
        geometry_trace("spline: non-finite control point\n");
        return 0;
    }
    curve->control.assign(control, control + control_count);
    if (control_count == 1) {
        curve->degree = 1;
        curve->control.push_back(control[0]);
        curve->knots = {0.0, 0.0, 1.0, 1.0};
        return 1;
    }
    int p = usable_degree(degree, control_count);
    curve->degree = p;
    if (p == degree && knots_usable(knots, knot_count, control_count, p)) {
        curve->knots.assign(knots, knots + knot_count);
    } else {
        geometry_trace("spline: %d knots for %d control points of degree %d unusable, uniform knots taken\n",
                       knot_count, control_count, degree);
        int n = control_count - 1;
        int k = p + 1;
        for (int j = 0; j <= n + k; ++j)
            curve->knots.push_back(j < k ? 0.0 : (j <= n ? j - k + 1 : n - k + 2));
    }
    if (weights) {
        if (weights_usable(weights, control_count))
            curve->weights.assign(weights, weights + control_count);
        else
            geometry_trace("spline: unusable weights dropped\n");
    }
    return 1;
}

// spline_point: de Boor at u, kept within the domain.
void spline_point(const spline_curve *curve, double u, point3d *p)
{
    int n = static_cast<int>(curve->control.size()) - 1;
    int deg = curve->degree;
    double lo = curve->knots[deg];
    double hi = curve->knots[n + 1];
    if (!(u >= lo))
        u = lo;
    if (u > hi)
        u = hi;
    de_boor(deg, curve->control.data(), n, curve->knots.data(),
            curve->weights.empty() ? nullptr : curve->weights.data(), u, p);
}

// spline_sample: evenly spaced parameters over the domain, the ends exact.
int spline_sample(const spline_curve *curve, point3d *samples, int sample_count)
{
    int c = static_cast<int>(curve->control.size());
    if (c < 2 || sample_count < 1 || curve->degree < 1 || curve->degree >= c ||
        static_cast<int>(curve->knots.size()) != c + curve->degree + 1)
        return 0;
    double lo = curve->knots[curve->degree];
    double hi = curve->knots[c];
    for (int i = 0; i < sample_count; ++i) {
        double u = sample_count > 1 ? lo + (hi - lo) * i / (sample_count - 1) : lo;
        if (i == sample_count - 1)
            u = hi;
        spline_point(curve, u, &samples[i]);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Splines through fit points
// ---------------------------------------------------------------------------------------------------------

// find_knot_span: n when u equals knots[n + 1], else the bisection between degree and n + 1.
int find_knot_span(int n, int degree, double u, const double *knots)
{
    if (u == knots[n + 1])
        return n;
    int low = degree;
    int high = n + 1;
    while (low + 1 < high) {
        int mid = (low + high) / 2;
        if (u < knots[mid])
            high = mid;
        else
            low = mid;
    }
    return low;
}

// basis_functions: the non-zero basis values (Piegl and Tiller's algorithm A2.2).
void basis_functions(int s, int degree, double u, const double *knots, double *values)
{
    double left[MAX_SPLINE_DEGREE + 1];
    double right[MAX_SPLINE_DEGREE + 1];
    values[0] = 1.0;
    for (int j = 1; j <= degree; ++j) {
        left[j] = u - knots[s + 1 - j];
        right[j] = knots[s + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            double den = right[r + 1] + left[j - r];
            double temp = den != 0.0 ? values[r] / den : 0.0;
            values[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        values[j] = saved;
    }
}

// The degree of every fit-point spline: AutoCAD interpolates its fit points with cubics.
static constexpr int FIT_DEGREE = 3;

// solve_fit_control_points: the interior control points by banded elimination without row exchanges.
int solve_fit_control_points(int fit_count, const point3d *fit, point3d *control, const double *knots,
                             int degree)
{
    int m = fit_count;
    int c = m + 2;
    int q = m - 2;
    if (q <= 0)
        return 1;
    if (degree < 1 || degree > MAX_SPLINE_DEGREE)
        return 0;
    // Step 1: a band of half-width degree + 1 about the diagonal, and the right-hand sides.
    int half = degree + 1;
    int width = 2 * half + 1;
    std::unique_ptr<double[]> band(new (std::nothrow) double[static_cast<size_t>(q) * width]());
    std::unique_ptr<point3d[]> rhs(new (std::nothrow) point3d[static_cast<size_t>(q)]);
    if (!band || !rhs) {
        geometry_trace("fit spline: no memory for %d fit points\n", m);
        return 0;
    }
    auto at = [&](int row, int col) -> double & { return band[static_cast<size_t>(row) * width + (col - row + half)]; };
    // Step 2: one row per interior fit point, at its knot.
    double nb[MAX_SPLINE_DEGREE + 1];
    for (int i = 0; i < q; ++i) {
        double u = knots[i + degree + 1];
        int s = find_knot_span(c - 1, degree, u, knots);
        basis_functions(s, degree, u, knots, nb);
        point3d r = fit[i + 1];
        for (int j = 0; j <= degree; ++j) {
            int col = s - degree + j;
            if (col >= 2 && col <= c - 3) {
                int k = col - 2;
                if (k - i < -half || k - i > half)
                    return 0;
                at(i, k) = nb[j];
            } else if (col >= 0 && col < c) {
                r.x -= nb[j] * control[col].x;
                r.y -= nb[j] * control[col].y;
                r.z -= nb[j] * control[col].z;
            }
        }
        rhs[i] = r;
    }
    // Step 3: forward elimination within the band; a zero pivot means a singular system.
    for (int p = 0; p < q; ++p) {
        double piv = at(p, p);
        if (piv == 0.0 || !std::isfinite(piv)) {
            geometry_trace("fit spline: singular system at row %d\n", p);
            return 0;
        }
        int last = p + half < q - 1 ? p + half : q - 1;
        for (int r = p + 1; r <= last; ++r) {
            double f = -at(r, p) / piv;
            if (f == 0.0)
                continue;
            at(r, p) = 0.0;
            for (int j = p + 1; j <= last; ++j)
                at(r, j) += f * at(p, j);
            rhs[r].x += f * rhs[p].x;
            rhs[r].y += f * rhs[p].y;
            rhs[r].z += f * rhs[p].z;
        }
    }
    // Step 4: back substitution.
    for (int i = q - 1; i >= 0; --i) {
        point3d v = rhs[i];
        int last = i + half < q - 1 ? i + half : q - 1;
        for (int j = i + 1; j <= last; ++j) {
            double a = at(i, j);
            v.x -= a * control[2 + j].x;
            v.y -= a * control[2 + j].y;
            v.z -= a * control[2 + j].z;
        }
        double inv = 1.0 / at(i, i);
        control[2 + i] = {v.x * inv, v.y * inv, v.z * inv};
    }
    return 1;
}

// distinct_fit_points: the fit points without consecutive repeats (exactly equal in x, y and z).
static std::vector<point3d> distinct_fit_points(const point3d *fit, int fit_count)
{
    std::vector<point3d> q;
    q.reserve(static_cast<size_t>(fit_count));
    for (int i = 0; i < fit_count; ++i) {
        const point3d &p = fit[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        if (!q.empty() && q.back().x == p.x && q.back().y == p.y && q.back().z == p.z)
            continue;
        q.push_back(p);
    }
    return q;
}

// unit_or_zero: v brought to unit length (a unit vector is kept as it is); a zero or non-finite one is 0.
static point3d unit_or_zero(const point3d &v)
{
    double sq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!std::isfinite(sq) || !(sq > 1e-200))
        return {0.0, 0.0, 0.0};
    if (std::fabs(sq - 1.0) <= 1e-12)
        return v;
    double len = std::sqrt(sq);
    return {v.x / len, v.y / len, v.z / len};
}

// end_tangent: the unit tangent at a (towards b, c) of the parabola through a, b, c on chord lengths
// (Bessel's end condition); the chord direction for two points. at_end: the tangent at c of a, b, c.
static point3d end_tangent(const point3d *a, const point3d *b, const point3d *c, int at_end)
{
    point3d d01;
    vec3_sub(&d01, b, a);
    double l1 = vec3_length(&d01);
    if (!c)
        return unit_or_zero(d01);
    point3d d12;
    vec3_sub(&d12, c, b);
    double l2 = vec3_length(&d12);
    point3d s01 = {d01.x / l1, d01.y / l1, d01.z / l1};
    point3d s12 = {d12.x / l2, d12.y / l2, d12.z / l2};
    point3d s012 = {(s12.x - s01.x) / (l1 + l2), (s12.y - s01.y) / (l1 + l2), (s12.z - s01.z) / (l1 + l2)};
    double f = at_end ? l1 + 2.0 * l2 : -l1;
    return unit_or_zero({s01.x + f * s012.x, s01.y + f * s012.y, s01.z + f * s012.z});
}

// middle_tangent: the unit tangent at b of the parabola through a, b, c on chord lengths.
static point3d middle_tangent(const point3d *a, const point3d *b, const point3d *c)
{
    point3d d01;
    point3d d12;
    vec3_sub(&d01, b, a);
    vec3_sub(&d12, c, b);
    double l1 = vec3_length(&d01);
    double l2 = vec3_length(&d12);
    if (!(l1 > 0.0) || !(l2 > 0.0))
        return unit_or_zero(d12);
    point3d s01 = {d01.x / l1, d01.y / l1, d01.z / l1};
    point3d s12 = {d12.x / l2, d12.y / l2, d12.z / l2};
    // P'(l1) = s01 + l1 (s12 - s01) / (l1 + l2)
    double f = l1 / (l1 + l2);
    return unit_or_zero({s01.x + f * (s12.x - s01.x), s01.y + f * (s12.y - s01.y), s01.z + f * (s12.z - s01.z)});
}

// fit_knots_and_ends: the chord-length knots (four equal knots at each end) and the four end control
// points of the cubic through q with unit end tangents t0 and t1.
static void fit_knots_and_ends(const std::vector<point3d> &q, point3d t0, point3d t1, std::vector<double> *knots,
                               point3d *control)
{
    int m = static_cast<int>(q.size());
    int c = m + 2;
    int count = c + FIT_DEGREE + 1;
    knots->assign(static_cast<size_t>(count), 0.0);
    double total = 0.0;
    for (int i = 1; i < m; ++i) {
        point3d d;
        vec3_sub(&d, &q[i], &q[i - 1]);
        total += vec3_length(&d);
        if (i < m - 1)
            (*knots)[i + FIT_DEGREE] = total;
    }
    for (int j = count - FIT_DEGREE - 1; j < count; ++j)
        (*knots)[j] = total;
    point3d d0;
    point3d d1;
    vec3_sub(&d0, &q[1], &q[0]);
    vec3_sub(&d1, &q[m - 1], &q[m - 2]);
    double l0 = vec3_length(&d0) / 3.0;
    double l1 = vec3_length(&d1) / 3.0;
    for (int i = 0; i < c; ++i)
        control[i] = {0.0, 0.0, 0.0};
    control[0] = q[0];
    control[1] = {q[0].x + l0 * t0.x, q[0].y + l0 * t0.y, q[0].z + l0 * t0.z};
    control[c - 2] = {q[m - 1].x - l1 * t1.x, q[m - 1].y - l1 * t1.y, q[m - 1].z - l1 * t1.z};
    control[c - 1] = q[m - 1];
}

// solve_fit: the whole interpolation into curve (control points and knots). 1, or 0 on failure.
static int solve_fit(int degree, const point3d *fit, int fit_count, point3d start_tangent, point3d end_tangent_in,
                     spline_curve *curve)
{
    if (!fit || fit_count < 2)
        return 0;
    std::vector<point3d> q = distinct_fit_points(fit, fit_count);
    int m = static_cast<int>(q.size());
    if (m < 2) {
        geometry_trace("fit spline: fewer than two distinct fit points\n");
        return 0;
    }
    if (degree != FIT_DEGREE)
        geometry_trace("fit spline: degree %d interpolated as a cubic\n", degree);
    point3d t0 = unit_or_zero(start_tangent);
    point3d t1 = unit_or_zero(end_tangent_in);
    int t0_given = t0.x != 0.0 || t0.y != 0.0 || t0.z != 0.0;
    int t1_given = t1.x != 0.0 || t1.y != 0.0 || t1.z != 0.0;
    const point3d &first = q[0];
    const point3d &last = q[static_cast<size_t>(m - 1)];
    if (!t0_given && !t1_given && m >= 4 && first.x == last.x && first.y == last.y && first.z == last.z) {
        // A closed run of fit points: one tangent at the joint, from its neighbours on both sides, so that
        // the curve closes smoothly.
        point3d t = middle_tangent(&q[static_cast<size_t>(m - 2)], &q[0], &q[1]);
        t0 = t;
        t1 = t;
    }
    if (t0.x == 0.0 && t0.y == 0.0 && t0.z == 0.0)
        t0 = end_tangent(&q[0], &q[1], m > 2 ? &q[2] : nullptr, 0);
    if (t1.x == 0.0 && t1.y == 0.0 && t1.z == 0.0)
        t1 = m > 2 ? end_tangent(&q[m - 3], &q[m - 2], &q[m - 1], 1) : end_tangent(&q[0], &q[1], nullptr, 1);
    curve->degree = FIT_DEGREE;
    curve->weights.clear();
    curve->control.assign(static_cast<size_t>(m + 2), point3d{0.0, 0.0, 0.0});
    fit_knots_and_ends(q, t0, t1, &curve->knots, curve->control.data());
    if (!solve_fit_control_points(m, q.data(), curve->control.data(), curve->knots.data(), FIT_DEGREE)) {
        curve->control.clear();
        curve->knots.clear();
        return 0;
    }
    return 1;
}

// spline_from_fit: the interpolating cubic, ready to sample on its own knots.
int spline_from_fit(int degree, const point3d *fit, int fit_count, point3d start_tangent, point3d end_tangent,
                    spline_curve *curve)
{
    return solve_fit(degree, fit, fit_count, start_tangent, end_tangent, curve);
}

// fit_spline: the control points of the interpolating cubic; 0 on failure (control untouched).
int fit_spline(int degree, const point3d *fit, point3d *control, int fit_count, point3d start_tangent,
               point3d end_tangent)
{
    spline_curve curve;
    if (!solve_fit(degree, fit, fit_count, start_tangent, end_tangent, &curve))
        return 0;
    int c = static_cast<int>(curve.control.size());
    for (int i = 0; i < c; ++i)
        control[i] = curve.control[i];
    return c;
}
