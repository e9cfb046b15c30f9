// Run transforms: brings the vertex runs that entity handlers produce into output coordinates (coordinate
// offset, the object coordinate system of the entity's extrusion, the enclosing block inserts, the UCS), the
// DXF arbitrary axis algorithm, run lengths, and the rotation angles of an extruded, rotated insert.
#ifndef PLANDOR_GEOMETRY_TRANSFORM_H
#define PLANDOR_GEOMETRY_TRANSFORM_H

#include "core/types.h"
#include "geometry/vector.h"

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// The drawing's user coordinate system, reduced to a shift and a rotation in plan.
struct ucs_transform_rec {
    point3d origin;             // UCS origin in world coordinates, drawing units
    int rotated;                // 1 when the UCS x axis is turned from world x by more than 1e-10 rad
    double cos_theta;           // cosine of the angle of the UCS x axis (1 when not rotated)
    double sin_theta;           // sine of that angle (0 when not rotated)
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (read by the run transform; set by the entity handlers, the insert expansion and the
// drawing header query; transform_reset puts all of it back)
// ---------------------------------------------------------------------------------------------------------

// Extrusion direction of the entity being processed; set with its flag by the entity handlers.
extern point3d current_extrusion;
// Non-zero while current_extrusion is in force (the entity has a non-default extrusion).
extern int extrusion_flag;
// Block insert nesting depth: 0 in model space, above 0 while a block's entities are expanded.
extern int block_nesting_depth;
// The drawing's UCS (filled from the drawing header with ucs_transform_set).
extern ucs_transform_rec ucs_transform;

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Puts the extrusion state, the nesting depth and the UCS back to their start (default extrusion, model
// space, no UCS shift or rotation).
void transform_reset();
// Fills ucs_transform from the drawing's UCS origin and UCS x axis direction.
void ucs_transform_set(const point3d *origin, double xaxis_x, double xaxis_y);

// The whole run transform, in place: OCS to world (when the extrusion is in force), the insert transform
// (inside a block), the coordinate offset (a world shift), then the UCS shift and rotation (when on).
void transform_vertex_run(int count, double *x, double *y, double *z);
// Subtracts block_base_point from (x, y, z) and adds the result with add_transformed_point. 1 or 0.
int add_drawing_point(double x, double y, double z);
// Passes (x, y, z) through the run transform as a one-point run and stores it in vertex_buffer at
// vertex_base + count, then adds 1 to count. A full buffer is grown first. 1, or 0 when memory ran out
// (the point is not stored).
int add_transformed_point(double x, double y, double z);
// Adds xCoordOffset and yCoordOffset to every x and y when CoordsOffset is on; z untouched.
void apply_coordinate_offset(int count, double *x, double *y);
// Every point from the OCS of current_extrusion to world coordinates, when extrusion_flag is set.
void apply_extrusion_to_run(int count, double *x, double *y, double *z);
// Every point through the current view matrix, when block_nesting_depth is above 0.
void apply_insert_to_run(int count, double *x, double *y, double *z);
// One point through the current view matrix, when block_nesting_depth is above 0.
void apply_insert_to_point(point3d *p);
// Every point through shift_rotate_point, when UCS is on.
void transform_point_arrays(int count, double *x, double *y, double *z);
// When UCS is on: the UCS origin subtracted, then the UCS rotation taken out.
void shift_rotate_point(point3d *p);

// Sum of the plane distances of consecutive points (0 for fewer than two points). Here, not in
// transform.cpp: the writers take one for every part of every record, most of them of two points.
inline double run_length_2d(int count, const double *x, const double *y)
{
    double sum = 0.0;
    for (int i = 1; i < count; ++i)
        sum += distance_2d(x[i - 1], y[i - 1], x[i], y[i]);
    return sum;
}
// Sum of the space distances of consecutive points (0 for fewer than two points).
double run_length_3d(int count, const double *x, const double *y, const double *z);

// Converts *p in place from the OCS of the extrusion *n to world coordinates (arbitrary axis algorithm).
// A zero or non-finite extrusion counts as the default (0, 0, 1); a non-unit one is normalised first.
void ocs_point_to_wcs(const point3d *n, point3d *p);
// Converts *p in place from world coordinates to the OCS of the extrusion *n (the inverse of ocs_point_to_wcs).
void wcs_point_to_ocs(const point3d *n, point3d *p);
// A world point in the OCS of current_extrusion when extrusion_flag is set, else the point itself.
point3d world_point_in_current_ocs(point3d p);
// The unit x axis of the OCS of extrusion n, into *ax.
void arbitrary_axis(point3d n, point3d *ax);
// The rotation angles (degrees) about X, Y and Z that, given to view_transform_set as its angles about X, Y
// and Z, turn an insert's x and y axes (rotated by rotation_deg in its own plane) and its normal to where the
// object coordinate system of extrusion *n puts them; zeta and alpha receive the intermediate tilt angles
// about Z and X (radians). Null result addresses are skipped.
void ocs_transform_angles(const point3d *n, double rotation_deg, double *angle_x, double *angle_y,
                          double *angle_z, double *zeta, double *alpha);
// Rotates p about the axis through o with unit direction u by minus the angle a; results into rx, ry, rz.
void rotate_about_axis(point3d u, double a, point3d o, point3d p, double *rx, double *ry, double *rz);

#endif
