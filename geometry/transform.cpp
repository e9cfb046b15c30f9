// Run transforms and the object coordinate system (the DXF arbitrary axis algorithm). Every transform works
// in place on parallel x, y, z arrays with a count, the form of the vertex buffer.
//
// Order of the run transform: the entity's own OCS to world, the enclosing inserts, the coordinate offset,
// the UCS. The offset is a shift of world coordinates: added in the entity's own plane it would come out
// mirrored for an extrusion of (0, 0, -1) and scaled and turned inside an insert, while the insertion point
// of the same insert is not shifted at all; as a world shift every entity moves by the same vector.
#include "geometry/transform.h"

#include <climits>
#include <cmath>

#include "core/buffers.h"
#include "core/settings.h"
#include "geometry/geom_trace.h"
#include "geometry/vector.h"
#include "geometry/view.h"

point3d current_extrusion = {0.0, 0.0, 1.0};
int extrusion_flag = 0;
int block_nesting_depth = 0;
ucs_transform_rec ucs_transform = {{0.0, 0.0, 0.0}, 0, 1.0, 0.0};

// The switch between the two axis choices of the arbitrary axis algorithm.
static constexpr double ARBITRARY_AXIS_LIMIT = 1.0 / 64.0;
// The slack of the quadrant checks of ocs_transform_angles.
static constexpr double ANGLE_CHECK_TOL = 0.005;

// transform_reset: default extrusion, model space, no UCS shift or rotation. Cannot fail.
void transform_reset()
{
    current_extrusion = {0.0, 0.0, 1.0};
    extrusion_flag = 0;
    block_nesting_depth = 0;
    ucs_transform = {{0.0, 0.0, 0.0}, 0, 1.0, 0.0};
}

// ucs_transform_set: origin, and the plan angle of the UCS x axis (rotation when above 1e-10 in size).
// A UCS tilted out of plan keeps only its plan rotation; an x axis along world z counts as +90 degrees.
void ucs_transform_set(const point3d *origin, double xaxis_x, double xaxis_y)
{
    ucs_transform.origin = *origin;
    double theta = vector_angle(0.0, 0.0, xaxis_x, xaxis_y);
    if (std::fabs(theta) > GEO_EQUAL_TOL) {
        ucs_transform.rotated = 1;
        ucs_transform.cos_theta = std::cos(theta);
        ucs_transform.sin_theta = std::sin(theta);
    } else {
        ucs_transform.rotated = 0;
        ucs_transform.cos_theta = 1.0;
        ucs_transform.sin_theta = 0.0;
    }
}

// transform_vertex_run: OCS, inserts, offset, UCS, in this order (see the file comment).
void transform_vertex_run(int count, double *x, double *y, double *z)
{
    apply_extrusion_to_run(count, x, y, z);
    apply_insert_to_run(count, x, y, z);
    apply_coordinate_offset(count, x, y);
    transform_point_arrays(count, x, y, z);
}

// transform_one_point: the steps of transform_vertex_run on one point, with the same arithmetic: the
// handlers add their points one at a time, and four passes over a run of one cost more than the point.
// The coordinates stay apart (not a point3d) so that the usual steps keep them in registers.
static void transform_one_point(double *x, double *y, double *z)
{
    if (extrusion_flag) {
        point3d p = {*x, *y, *z};
        ocs_point_to_wcs(&current_extrusion, &p);
        *x = p.x, *y = p.y, *z = p.z;
    }
    if (block_nesting_depth > 0)
        view_transform_xyz(x, y, z);
    if (geometry_settings.CoordsOffset) {
        *x += geometry_settings.xCoordOffset;
        *y += geometry_settings.yCoordOffset;
    }
    if (geometry_settings.UCS) {
        point3d p = {*x, *y, *z};
        shift_rotate_point(&p);
        *x = p.x, *y = p.y, *z = p.z;
    }
}

// apply_coordinate_offset: adds the two offsets when CoordsOffset is on.
void apply_coordinate_offset(int count, double *x, double *y)
{
    if (!geometry_settings.CoordsOffset)
        return;
    for (int i = 0; i < count; ++i) {
        x[i] += geometry_settings.xCoordOffset;
        y[i] += geometry_settings.yCoordOffset;
    }
}

// apply_extrusion_to_run: OCS to world for every point while the extrusion is in force.
void apply_extrusion_to_run(int count, double *x, double *y, double *z)
{
    if (!extrusion_flag)
        return;
    for (int i = 0; i < count; ++i) {
        point3d p = {x[i], y[i], z[i]};
        ocs_point_to_wcs(&current_extrusion, &p);
        x[i] = p.x;
        y[i] = p.y;
        z[i] = p.z;
    }
}

// apply_insert_to_run: every point through the current view matrix inside a block.
void apply_insert_to_run(int count, double *x, double *y, double *z)
{
    if (block_nesting_depth <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        point3d p = {x[i], y[i], z[i]};
        view_transform_point(&p);
        x[i] = p.x;
        y[i] = p.y;
        z[i] = p.z;
    }
}

// apply_insert_to_point: one point through the current view matrix inside a block.
void apply_insert_to_point(point3d *p)
{
    if (block_nesting_depth > 0)
        view_transform_point(p);
}

// transform_point_arrays: the UCS shift and rotation of every point when UCS is on.
void transform_point_arrays(int count, double *x, double *y, double *z)
{
    if (!geometry_settings.UCS)
        return;
    for (int i = 0; i < count; ++i) {
        point3d p = {x[i], y[i], z[i]};
        shift_rotate_point(&p);
        x[i] = p.x;
        y[i] = p.y;
        z[i] = p.z;
    }
}

// shift_rotate_point: world to UCS when UCS is on: origin subtracted, then the plan rotation taken out.
void shift_rotate_point(point3d *p)
{
    if (!geometry_settings.UCS)
        return;
    p->x -= ucs_transform.origin.x;
    p->y -= ucs_transform.origin.y;
    p->z -= ucs_transform.origin.z;
    if (ucs_transform.rotated) {
        double c = ucs_transform.cos_theta;
        double s = ucs_transform.sin_theta;
        double x = p->x;
        double y = p->y;
        p->x = x * c + y * s;
        p->y = y * c - x * s;
    }
}

// run_length_3d: sum of the space distances of consecutive points.
double run_length_3d(int count, const double *x, const double *y, const double *z)
{
    double sum = 0.0;
    for (int i = 1; i < count; ++i) {
        point3d a = {x[i - 1], y[i - 1], z[i - 1]};
        point3d b = {x[i], y[i], z[i]};
        sum += distance_3d(&a, &b);
    }
    return sum;
}

// cross: a x b.
static point3d cross(const point3d &a, const point3d &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// usable_extrusion: the extrusion as the axis algorithm uses it. A zero or non-finite vector (a corrupt
// drawing) is the default (0, 0, 1), with a trace line; a vector whose length differs from 1 by more than
// rounding is brought to unit length, so that z is not scaled. A unit vector is used exactly as given.
static point3d usable_extrusion(const point3d &n)
{
    double sq = n.x * n.x + n.y * n.y + n.z * n.z;
    if (!std::isfinite(sq) || !(sq > 1e-200)) {
        geometry_trace("extrusion (%g, %g, %g) unusable, (0, 0, 1) taken\n", n.x, n.y, n.z);
        return {0.0, 0.0, 1.0};
    }
    if (std::fabs(sq - 1.0) <= 1e-12)
        return n;
    double len = std::sqrt(sq);
    return {n.x / len, n.y / len, n.z / len};
}

// scale_to_unit: v multiplied by the reciprocal of its length (unchanged when of zero length).
static point3d scale_to_unit(const point3d &v)
{
    double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(len > 0.0))
        return v;
    double inv = 1.0 / len;
    return {v.x * inv, v.y * inv, v.z * inv};
}

// ocs_axes: the OCS x and y axes of the (usable) extrusion n.
static void ocs_axes(const point3d &n, point3d *ax, point3d *ay)
{
    static const point3d world_y = {0.0, 1.0, 0.0};
    static const point3d world_z = {0.0, 0.0, 1.0};
    if (std::fabs(n.x) < ARBITRARY_AXIS_LIMIT && std::fabs(n.y) < ARBITRARY_AXIS_LIMIT)
        *ax = scale_to_unit(cross(world_y, n));
    else
        *ax = scale_to_unit(cross(world_z, n));
    *ay = scale_to_unit(cross(n, *ax));
}

// ocs_point_to_wcs: world point = Ax * x + Ay * y + N * z.
void ocs_point_to_wcs(const point3d *n, point3d *p)
{
    point3d nn = usable_extrusion(*n);
    point3d ax;
    point3d ay;
    ocs_axes(nn, &ax, &ay);
    double x = p->x;
    double y = p->y;
    double z = p->z;
    p->x = ax.x * x + ay.x * y + nn.x * z;
    p->y = ax.y * x + ay.y * y + nn.y * z;
    p->z = ax.z * x + ay.z * y + nn.z * z;
}

void wcs_point_to_ocs(const point3d *n, point3d *p)
{
    point3d nn = usable_extrusion(*n);
    point3d ax;
    point3d ay;
    ocs_axes(nn, &ax, &ay);
    point3d w = *p;
    p->x = ax.x * w.x + ax.y * w.y + ax.z * w.z;
    p->y = ay.x * w.x + ay.y * w.y + ay.z * w.z;
    p->z = nn.x * w.x + nn.y * w.y + nn.z * w.z;
}

point3d world_point_in_current_ocs(point3d p)
{
    if (extrusion_flag && (p.x != 0.0 || p.y != 0.0 || p.z != 0.0))
        wcs_point_to_ocs(&current_extrusion, &p);
    return p;
}

// clean_component: magnitudes below 1e-20 become 0, values within 1e-20 of 1 become 1.
static double clean_component(double c)
{
    if (std::fabs(c) < 1e-20)
        return 0.0;
    if (std::fabs(c - 1.0) < 1e-20)
        return 1.0;
    return c;
}

// guarded_unit: v normalised and cleaned; a vector of no length becomes (1, 1, 1).
static point3d guarded_unit(const point3d &v)
{
    double sq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(sq > 0.0))
        return {1.0, 1.0, 1.0};
    double len = std::sqrt(sq);
    return {clean_component(v.x / len), clean_component(v.y / len), clean_component(v.z / len)};
}

// arbitrary_axis: the unit OCS x axis of n (a zero extrusion counts as the default).
void arbitrary_axis(point3d n, point3d *ax)
{
    point3d nn = usable_extrusion(n);
    static const point3d world_y = {0.0, 1.0, 0.0};
    static const point3d world_z = {0.0, 0.0, 1.0};
    if (std::fabs(nn.x) < ARBITRARY_AXIS_LIMIT && std::fabs(nn.y) < ARBITRARY_AXIS_LIMIT)
        *ax = guarded_unit(cross(world_y, nn));
    else
        *ax = guarded_unit(cross(world_z, nn));
}

// rotate_about_axis: p turned about the axis through o along the unit vector u by minus the angle a;
// tiny results become 0 and results within 1e-20 of 1 become 1.
void rotate_about_axis(point3d u, double a, point3d o, point3d p, double *rx, double *ry, double *rz)
{
    double c = std::cos(-a);
    double s = std::sin(-a);
    double t = 1.0 - c;
    double px = p.x - o.x;
    double py = p.y - o.y;
    double pz = p.z - o.z;
    double x = (u.x * u.x * t + c) * px + (u.x * u.y * t - u.z * s) * py + (u.x * u.z * t + u.y * s) * pz;
    double y = (u.x * u.y * t + u.z * s) * px + (u.y * u.y * t + c) * py + (u.y * u.z * t - u.x * s) * pz;
    double z = (u.x * u.z * t - u.y * s) * px + (u.y * u.z * t + u.x * s) * py + (u.z * u.z * t + c) * pz;
    *rx = clean_component(x + o.x);
    *ry = clean_component(y + o.y);
    *rz = clean_component(z + o.z);
}

// turn: v rotated by +a about the axis u through the origin (rotate_about_axis turns by minus its angle).
static point3d turn(const point3d &u, double a, const point3d &v)
{
    static const point3d origin = {0.0, 0.0, 0.0};
    point3d r;
    rotate_about_axis(u, -a, origin, v, &r.x, &r.y, &r.z);
    return r;
}

// unit_angle: the angle between two unit vectors, acos of the dot product clamped to [0, pi].
static double unit_angle(const point3d &a, const point3d &b)
{
    double d = a.x * b.x + a.y * b.y + a.z * b.z;
    if (d <= -1.0)
        return GEO_PI;
    if (d >= 1.0)
        return 0.0;
    return std::acos(d);
}

// near_vector: every coordinate within ANGLE_CHECK_TOL (inclusive).
static int near_vector(const point3d &a, const point3d &b)
{
    return std::fabs(a.x - b.x) <= ANGLE_CHECK_TOL && std::fabs(a.y - b.y) <= ANGLE_CHECK_TOL &&
           std::fabs(a.z - b.z) <= ANGLE_CHECK_TOL;
}

// signed_angle: the angle about axis from ref to v (both in the plane across the axis), in [0, 2pi).
// Its size is the angle between the two unit vectors; its sense comes from the side of ref on which v
// lies (the sign of (ref x v) . axis), not from a turn back within 0.005: that test cannot tell the sense
// of an angle below about 0.0025 radians and would mirror such small turns.
static double signed_angle(const point3d &axis, const point3d &ref, const point3d &v)
{
    point3d r = guarded_unit(ref);
    point3d w = guarded_unit(v);
    point3d c = cross(r, w);
    double sine = c.x * axis.x + c.y * axis.y + c.z * axis.z;
    double cosine = r.x * w.x + r.y * w.y + r.z * w.z;
    double alpha = std::atan2(sine, cosine);
    if (alpha < 0.0)
        alpha += GEO_TWO_PI;
    if (alpha >= GEO_TWO_PI)
        alpha = 0.0;
    return alpha;
}

// ocs_transform_angles: the angles about X, Y and Z (degrees) of an insert with extrusion *n and rotation.
void ocs_transform_angles(const point3d *n, double rotation_deg, double *angle_x, double *angle_y,
                          double *angle_z, double *zeta_out, double *alpha_out)
{
    static const point3d axis_x = {1.0, 0.0, 0.0};
    static const point3d axis_y = {0.0, 1.0, 0.0};
    static const point3d axis_z = {0.0, 0.0, 1.0};
    point3d nn = usable_extrusion(*n);

    // Step 1: the tilt of the extrusion (about X) and the heading of the OCS x axis (about Z).
    point3d ax;
    arbitrary_axis(nn, &ax);
    double alpha = unit_angle(nn, axis_z);
    double zeta = unit_angle(ax, axis_x);
    if (!near_vector(turn(axis_z, zeta, turn(axis_x, alpha, axis_z)), nn))
        zeta = GEO_TWO_PI - zeta;

    // Step 2: the insert's x direction v and y direction w in world coordinates, taken straight from the
    // object coordinate system. (Turning the rotated x axis by alpha about X and zeta about Z gives the same
    // vectors only while the OCS x axis lies in the world plan, that is while |N.x| or |N.y| reaches 1/64;
    // for an extrusion tilted less than that from the Z axis it would turn the block by up to a degree.)
    double r = rotation_deg * GEO_RADIANS;
    point3d v = {std::cos(r), std::sin(r), 0.0};
    point3d w = {-std::sin(r), std::cos(r), 0.0};
    ocs_point_to_wcs(&nn, &v);
    ocs_point_to_wcs(&nn, &w);
    v = {clean_component(v.x), clean_component(v.y), clean_component(v.z)};
    w = {clean_component(w.x), clean_component(w.y), clean_component(w.z)};

    // Step 3: the angle about Z.
    double gamma;
    if (std::fabs(w.x) >= ARBITRARY_AXIS_LIMIT || std::fabs(w.y) >= ARBITRARY_AXIS_LIMIT)
        gamma = signed_angle(axis_z, axis_y, {w.x, w.y, 0.0});
    else
        gamma = signed_angle(axis_z, axis_x, {v.x, v.y, 0.0});

    // Step 4: take the Z turn out.
    nn = turn(axis_z, -gamma, nn);
    v = turn(axis_z, -gamma, v);
    w = turn(axis_z, -gamma, w);

    // Steps 5 and 6: the angle about X.
    double a;
    if (std::fabs(nn.y) < ARBITRARY_AXIS_LIMIT && std::fabs(nn.z) < ARBITRARY_AXIS_LIMIT)
        a = signed_angle(axis_x, axis_y, {0.0, w.y, w.z});
    else
        a = signed_angle(axis_x, axis_z, {0.0, nn.y, nn.z});
    if (turn(axis_x, -a, w).y < 0.0)
        a -= GEO_PI;

    // Step 7: the angle about Y.
    nn = turn(axis_x, -a, nn);
    double b = signed_angle(axis_y, axis_z, {nn.x, 0.0, nn.z});

    // Step 8: degrees.
    if (angle_x)
        *angle_x = a * GEO_DEGREES;
    if (angle_y)
        *angle_y = b * GEO_DEGREES;
    if (angle_z)
        *angle_z = gamma * GEO_DEGREES;
    if (zeta_out)
        *zeta_out = zeta;
    if (alpha_out)
        *alpha_out = alpha;
}

// ---------------------------------------------------------------------------------------------------------
// Point adders: one point through the run transform into the vertex buffer
// ---------------------------------------------------------------------------------------------------------

int add_drawing_point(double x, double y, double z) {
    return add_transformed_point(x - block_base_point.x, y - block_base_point.y, z - block_base_point.z);
}

// Stores the transformed point at vertex_base + count. The adder grows the buffer itself when it is full,
// so a caller that asked for too little room (or a point count from the drawing that was wrong) costs a
// growth, never a write past the arrays.
int add_transformed_point(double x, double y, double z) {
    long long index = static_cast<long long>(vertex_base) + vertex_buffer.count;
    if (index < 0 || index >= INT_MAX)
        return 0;
    if (index >= vertex_buffer.capacity) {
        if (vertex_buffer.request <= index)
            vertex_buffer.request = static_cast<int>(index + 1);
        if (!grow_vertex_buffer())
            return 0;
    }
    transform_one_point(&x, &y, &z);
    vertex_buffer.x[index] = x;
    vertex_buffer.y[index] = y;
    vertex_buffer.z[index] = z;
    vertex_buffer.count++;
    return 1;
}
