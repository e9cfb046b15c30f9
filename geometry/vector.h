// Vector, angle and point primitives of the geometry kernel: distances, vector angles, angle
// normalisations, rotations, the arc of a bulged segment, point-to-segment projection and tolerance tests.
#ifndef PLANDOR_GEOMETRY_VECTOR_H
#define PLANDOR_GEOMETRY_VECTOR_H

#include <cmath>

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr double GEO_PI = 3.141592653589793;          // pi
constexpr double GEO_TWO_PI = 6.283185307179586;      // 2 pi
constexpr double GEO_HALF_PI = 1.570796326794897;     // the quarter turn of vector_angle and bulge_to_arc
constexpr double GEO_DEGREES = 57.29577951308232;     // degrees per radian
constexpr double GEO_RADIANS = 0.017453292519943295;  // radians per degree
constexpr double GEO_EQUAL_TOL = 1e-10;               // equal points and coordinates
constexpr double GEO_AXIS_TOL = 1e-6;                 // axis-parallel vectors, loose point equality

// Codes of segment_intersection_kind.
enum segment_meeting_kind : int {
    SEGMENTS_CROSS_OUTSIDE = 0,   // the lines cross outside at least one segment
    SEGMENTS_CROSS = 1,           // the segments cross (an end on the other's interior counts)
    SEGMENTS_PARALLEL = 2,        // parallel, on different lines
    SEGMENTS_COLLINEAR_APART = 3, // collinear, apart
    SEGMENTS_COLLINEAR_TOUCH = 4, // collinear, touching end to end
    SEGMENTS_OVERLAP = 5,         // collinear, overlapping
    SEGMENTS_SHARE_END = 6,       // the segments meet at a shared end point
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

// The last vertex handed to the Surfer Blanking and XYZ text writer (set by that writer); the reference of
// point_equals_reference and the start of the segments the area clipping cuts.
extern point3d previous_text_vertex;

// Puts previous_text_vertex back to (0, 0, 0).
void vector_reset();

// ---------------------------------------------------------------------------------------------------------
// Distances and angles
// ---------------------------------------------------------------------------------------------------------

// Plane distance; exactly 0.0 when the squared distance is below 1e-50 (strict). Here, not in vector.cpp:
// the run lengths take one for every segment of every record.
inline double distance_2d(double x1, double y1, double x2, double y2)
{
    double dx = x2 - x1;
    double dy = y2 - y1;
    double sq = dx * dx + dy * dy;
    if (sq < 1e-50)
        return 0.0;
    return std::sqrt(sq);
}
// Space distance of two points.
double distance_3d(const point3d *a, const point3d *b);
// Radians of the vector from point 1 to point 2, in [-pi/2, 3pi/2); axis-near vectors (1e-6) snap to the axis.
double vector_angle(double x1, double y1, double x2, double y2);
// Degrees of the vector (dx, dy) (arguments dy first), in [-90, 270).
double vector_angle_degrees(double dy, double dx);
// Brings *angle into [-2pi, 2pi] in place; a non-finite angle becomes 0.
void normalize_angle_2pi(double *angle);
// Brings *angle into [-pi, pi] in place; a non-finite angle becomes 0.
void normalize_angle_pi(double *angle);
// Brings *angle into [0, 2pi) in place; a non-finite angle becomes 0.
void normalize_angle_0_2pi(double *angle);
// (x, y) rotated counter-clockwise about the origin by angle, into *rx, *ry.
void rotate_xy(double x, double y, double angle, double *rx, double *ry);
// The same rotation of (*x, *y), in place.
void rotate_point(double *x, double *y, double angle);
// Exchanges *a and *b.
void swap_double(double *a, double *b);
// 1 when the two angles, each in [-pi, pi], differ by at most tol going the short way round, else 0.
int angle_within_tolerance(double a, double b, double tol);

// ---------------------------------------------------------------------------------------------------------
// Arcs, projections and tests
// ---------------------------------------------------------------------------------------------------------

// The arc of the segment from p1 to p2 with the given bulge: centre (x, y only), start and end angles in
// degrees (counter-clockwise from start to end), radius. Returns 1; returns 0 when there is no arc (zero
// bulge or the points closer than 1e-10), with the centre at p1, radius 0 and both angles 0.
int bulge_to_arc(point3d p1, point3d p2, double bulge, point3d *centre, double *start_deg, double *end_deg,
                 double *radius);
// Perpendicular distance of (px, py) from the line of the segment; foot point, along code (0 before, 1 on,
// 2 beyond), side code (0 left, 1 on, 2 right) and distance along. A zero-length segment gives the point
// distance, foot at the segment, along and side code 1 and distance along 0.
double project_point_on_segment(double x1, double y1, double x2, double y2, double px, double py,
                                double *foot_x, double *foot_y, int *along, int *side, double *dist_along);
// 1 when the points are equal within 1e-10 (strict) in x, y and, unless ignore_z, z.
int points_equal_3d(double x1, double y1, double z1, double x2, double y2, double z2, int ignore_z);
// points_equal_3d on two point records.
int points_equal_3d_ref(const point3d *a, const point3d *b, int ignore_z);
// points_equal_3d with 1e-6.
int points_equal_3d_tol(double x1, double y1, double z1, double x2, double y2, double z2, int ignore_z);
// 1 when the point equals previous_text_vertex within ChainTol (strict) in x, y and z.
int point_equals_reference(double x, double y, double z);
// 1 when the three points are collinear: twice the triangle's area below 1e-20 or within its rounding error.
int points_collinear(double x1, double y1, double x2, double y2, double x3, double y3);
// How segment p1-p2 meets segment q1-q2 (segment_meeting_kind), exact comparisons.
int segment_intersection_kind(const point3d *p1, const point3d *p2, const point3d *q1, const point3d *q2);

#endif
