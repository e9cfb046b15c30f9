// Curve tessellation: circular arcs, elliptic arcs and splines turned into vertices. Arcs and ellipses go
// into the program-wide arc_point_table with a density of `Segments` steps per half turn; splines are
// sampled from their control points, knots and weights, or interpolated through their fit points.
#ifndef PLANDOR_GEOMETRY_CURVES_H
#define PLANDOR_GEOMETRY_CURVES_H

#include <vector>

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

constexpr int ARC_TABLE_SIZE = 3602;   // twice 1800 steps plus two
constexpr int MAX_SPLINE_DEGREE = 25;  // a larger degree is corrupt data
constexpr double CLOSED_SWEEP_TOL = 0.005; // a sweep this close to a full turn counts as closed

// A B-spline ready to sample: degree, control points, knot vector (control count + degree + 1 values,
// non-decreasing) and optional weights (empty: not rational).
struct spline_curve {
    int degree;                      // 1..MAX_SPLINE_DEGREE
    std::vector<point3d> control;    // control points, drawing units
    std::vector<double> knots;       // knot vector, parameter units
    std::vector<double> weights;     // one positive weight per control point, or empty
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

// Receives every tessellated arc and ellipse (x and y; z is left to the caller).
extern point3d arc_point_table[ARC_TABLE_SIZE];

// Clears arc_point_table.
void curves_reset();

// ---------------------------------------------------------------------------------------------------------
// Arcs and ellipses (angles in radians; the tessellations return the closed flag and set *count)
// ---------------------------------------------------------------------------------------------------------

// The arc about centre from start_angle to end_angle (clockwise when the flag is set), via build_arc_points.
int tessellate_arc(point3d centre, double radius, double start_angle, double end_angle, point3d *table,
                   int *count, int clockwise);
// The points of the arc about centre from start to end (clockwise when the flag is set); the radius is the
// distance from the centre to start. Coincident ends give a full circle in either direction. Non-finite
// input gives *count 0 and a trace line.
int build_arc_points(point3d centre, point3d start, point3d end, point3d *table, int *count, int clockwise);
// The point at angle on the circle about centre.
void arc_point_at_angle(point3d centre, double radius, double angle, point3d *p);
// The counter-clockwise sweep from start to end about centre, in (0, 2pi]; 2pi for coincident ends.
void arc_sweep_angle(point3d centre, point3d start, point3d end, double *sweep);
// Start and end point in the ellipse's own axes, the semi-axes and the rotation of a major axis vector.
int ellipse_axes(const double *major, double start_param, double end_param, double ratio, double *start,
                 double *end, double *a, double *b, double *rotation);
// The elliptic arc from start to end (relative to the centre in the ellipse's own axes) with semi-axes a
// and b, turned by rotation about the centre. Non-finite input gives *count 0 and a trace line.
int tessellate_ellipse(point3d centre, point3d start, point3d end, double a, double b, double rotation,
                       point3d *table, int *count);
// The counter-clockwise parametric sweep from start to end on the ellipse, in [0, 2pi]; 2pi for coincident
// ends.
void ellipse_sweep_angle(point3d start, point3d end, double a, double b, double *sweep);
// The parametric angle of a point of the ellipse, in [-pi, pi]; 0 for a zero or non-finite axis.
double ellipse_param_angle(double a, double b, point3d p);

// ---------------------------------------------------------------------------------------------------------
// Splines on the clamped uniform integer knot vector (no knots or weights of their own)
// ---------------------------------------------------------------------------------------------------------

// The sample count for c control points: 15c below 10, 12c below 20, 10c below 50, else 8c.
int spline_sample_count(int control_count);
// sample_count samples of the clamped uniform B-spline of the given degree; the first and last samples are
// the end control points. A degree below 1 is taken as 1, one of count or more as count - 1. Returns 0;
// -1 (samples untouched) when there is no control point, no sample or a non-finite control point.
int bspline_sample(const point3d *control, int control_count, point3d *samples, int sample_count, int degree);
// The work of bspline_sample with the last control index n and the order k = degree + 1 (both valid).
void bspline_sample_points(int n, int k, const point3d *control, point3d *samples, int sample_count);
// The clamped uniform knots (n + k + 1 integers): 0 for j < k, j - k + 1 up to n, n - k + 2 beyond.
void bspline_knots(int *knots, int n, int k);
// One point at parameter u of the B-spline on the integer knots.
void bspline_point(const int *knots, int n, int k, double u, const point3d *control, point3d *p);
// The Cox-de Boor basis function N(i, k) at u on the integer knots (half-open spans); 0 for k below 1.
double bspline_basis(int i, int k, const int *knots, double u);

// ---------------------------------------------------------------------------------------------------------
// Splines with their own knots and weights, and splines through fit points
// ---------------------------------------------------------------------------------------------------------

// Builds the curve of a SPLINE's control points, knots and weights (weights may be null: not rational).
// A knot vector of the wrong length, decreasing, non-finite or with an empty domain is replaced by the
// clamped uniform one; unusable weights are dropped; the degree is limited as in bspline_sample. 1, or 0
// when there is no control point or one is not finite.
int spline_from_control(int degree, const point3d *control, int control_count, const double *knots,
                        int knot_count, const double *weights, spline_curve *curve);
// Builds the cubic through the fit points with the given end tangents (a zero tangent is estimated from
// the first or last three fit points; when neither is given and the last fit point repeats the first, both
// ends take one tangent from the joint's neighbours, so the curve closes smoothly), on chord-length knots:
// the curve passes through every fit point.
// Consecutive repeated fit points are dropped first. 1, or 0 for fewer than two distinct fit points or a
// singular system.
int spline_from_fit(int degree, const point3d *fit, int fit_count, point3d start_tangent, point3d end_tangent,
                    spline_curve *curve);
// sample_count samples of the curve, evenly spaced in its parameter over its whole domain, the first and
// last at the domain's ends (de Boor's algorithm, rational when weighted). 1, or 0 for an empty curve.
int spline_sample(const spline_curve *curve, point3d *samples, int sample_count);
// One point of the curve at parameter u (kept within the domain).
void spline_point(const spline_curve *curve, double u, point3d *p);

// The control points of the cubic through the fit points (see spline_from_fit) into control (room for
// fit_count + 2). Returns the control point count, or 0 on failure (control untouched). The curve passes
// through the fit points only when sampled on its own knots: use spline_from_fit for sampling.
int fit_spline(int degree, const point3d *fit, point3d *control, int fit_count, point3d start_tangent,
               point3d end_tangent);
// Solves the interior control points control[2..c-3] so that the curve on knots passes through
// fit[1..m-2] (banded elimination). 1, or 0 for a singular system or no memory (control untouched).
int solve_fit_control_points(int fit_count, const point3d *fit, point3d *control, const double *knots,
                             int degree);
// The knot span of u (n when u equals knots[n + 1]; else bisection between degree and n + 1).
int find_knot_span(int n, int degree, double u, const double *knots);
// The degree + 1 non-zero basis values at u in span s into values.
void basis_functions(int s, int degree, double u, const double *knots, double *values);

// Three-component vector helpers.
void vec3_sub(point3d *result, const point3d *a, const point3d *b);
void vec3_add(point3d *result, const point3d *a, const point3d *b);
void vec3_scale(point3d *result, const point3d *a, double factor);
double vec3_length(const point3d *a);

#endif
