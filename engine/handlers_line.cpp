// Line-like entity handlers: each turns the current entity into one vertex run and hands it to a writer.
#include "engine/handlers_line.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/buffers.h"
#include "core/settings.h"
#include "engine/walk.h"
#include "engine/writers.h"
#include "geometry/cleanup.h"
#include "geometry/curves.h"
#include "geometry/transform.h"
#include "geometry/vector.h"

// The spline of the current SPLINE entity, made by read_spline_data.
static spline_curve current_spline;
static int current_spline_closed = 0;

// ---------------------------------------------------------------------------------------------------------
// Shared steps
// ---------------------------------------------------------------------------------------------------------

void load_entity_extrusion() {
    const adenhd *header = current_entity_header;
    extrusion_flag = (header->flags & DWGKIT_FLAG_EXTRUSION) ? 1 : 0;
    if (extrusion_flag) current_extrusion = point3d{header->extrusion.x, header->extrusion.y, header->extrusion.z};
}

// The block base point in the object coordinates of the extrusion in force: subtracting it there equals
// subtracting the base point in world coordinates after the object-to-world step.
static point3d base_point_in_ocs() { return world_point_in_current_ocs(block_base_point); }

// Room for k more points of the current run. 1, or 0 when memory ran out.
static int reserve_points(int k) {
    vertex_buffer.request = vertex_base + vertex_buffer.count + k;
    return grow_vertex_buffer();
}

// An object-coordinate point less the base point, through the run transform.
static void add_ocs_point(const dwgkit_point &p) {
    point3d b = base_point_in_ocs();
    add_transformed_point(p.x - b.x, p.y - b.y, p.z - b.z);
}

// The n points of arc_point_table with the Z z into vertex_buffer from 0, through the run transform.
static void take_arc_points(int n, double z) {
    for (int i = 0; i < n; ++i) {
        vertex_buffer.x[i] = arc_point_table[i].x;
        vertex_buffer.y[i] = arc_point_table[i].y;
        vertex_buffer.z[i] = z;
    }
    vertex_buffer.count = n;
    transform_vertex_run(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
}

static bool kind_is(int kind) { return output_kind == kind; }

static int switch_on(const int (&row)[OUTPUT_CLASS_COUNT]) {
    return output_class >= 0 && output_class < OUTPUT_CLASS_COUNT && row[output_class] != 0;
}

// ---------------------------------------------------------------------------------------------------------
// LINE, 3DLINE, POINT
// ---------------------------------------------------------------------------------------------------------

int process_line() {
    const dwgkit_line &line = current_entity_body->line;
    if (!reserve_points(2)) return 0;
    add_drawing_point(line.start.x, line.start.y, line.start.z);
    add_drawing_point(line.end.x, line.end.y, line.end.z);
    format_entity_handle();
    emit_vertex_run(vertex_buffer.count);
    return 0;
}

int process_3dline() { return process_line(); }

int process_point() {
    if (!switch_on(class_entity_switches.Point)) return -1;
    const dwgkit_point &p = current_entity_body->point.location;
    if (!reserve_points(1)) return 0;
    add_drawing_point(p.x, p.y, p.z);
    format_entity_handle();
    emit_vertex_run(vertex_buffer.count);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// CIRCLE, ARC
// ---------------------------------------------------------------------------------------------------------

int process_circle() {
    const dwgkit_circle &circle = current_entity_body->circle;
    load_entity_extrusion();
    point3d b = base_point_in_ocs();
    double cx = circle.centre.x - b.x, cy = circle.centre.y - b.y, cz = circle.centre.z - b.z;
    attribute_values_rec &v = current_attribute_values;
    v.elevation = cz;
    v.length = 0.0;
    point3d centre{cx, cy, cz}, start{cx + circle.radius, cy, cz};
    int n = 0;
    build_arc_points(centre, start, start, arc_point_table, &n, 0);
    format_entity_handle();
    if (kind_is(KIND_POLYGONS)) {
        if (n > 0 && reserve_points(n + 2)) {
            take_arc_points(n, cz);
            emit_polygon(n, 0);
        }
        return 0;
    }
    if (switch_on(class_entity_switches.Arc) && n > 0 && reserve_points(n + 2)) {
        take_arc_points(n, cz);
        emit_vertex_run(n);
    }
    if (switch_on(class_entity_switches.CircleCenter)) {
        reset_entity_state();
        load_entity_extrusion();  // the reset clears the extrusion; the centre lies in the circle's plane
        if (!reserve_points(1)) return 0;
        v.elevation = cz;
        v.length = 0.0;
        vertex_buffer.x[0] = cx;
        vertex_buffer.y[0] = cy;
        vertex_buffer.z[0] = cz;
        vertex_buffer.count = 1;
        transform_vertex_run(1, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
        emit_vertex_run(1);
    }
    return 0;
}

int process_arc() {
    const dwgkit_arc &arc = current_entity_body->arc;
    load_entity_extrusion();
    point3d b = base_point_in_ocs();
    double cx = arc.centre.x - b.x, cy = arc.centre.y - b.y, cz = arc.centre.z - b.z;
    attribute_values_rec &v = current_attribute_values;
    v.elevation = cz;
    v.length = 0.0;
    int n = 0;
    int closed = tessellate_arc(point3d{cx, cy, cz}, arc.radius, arc.start_angle, arc.end_angle, arc_point_table,
                                &n, 0);
    format_entity_handle();
    if (n <= 0) return 0;
    if (kind_is(KIND_POLYGONS)) {
        if (!closed || !reserve_points(n + 2)) return 0;
        take_arc_points(n, cz);
        v.elevation = vertex_buffer.z[0];
        emit_polygon(n, 0);
        return 0;
    }
    if (kind_is(KIND_MULTIPATCH) && !closed) return 0;
    if (!reserve_points(n + 2)) return 0;
    take_arc_points(n, cz);
    emit_vertex_run(n);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// TRACE, SOLID, 3DFACE
// ---------------------------------------------------------------------------------------------------------

// Corner 4 differs from corner 3 (compared byte for byte, as the drawing stores them).
static bool four_corners(const dwgkit_corners &c) {
    return std::memcmp(&c.corner[3], &c.corner[2], sizeof(dwgkit_point)) != 0;
}

// TRACE and SOLID: the ring runs 1, 2, 4, 3.
static int process_quad() {
    const dwgkit_corners &c = current_entity_body->corners;
    load_entity_extrusion();
    current_attribute_values.length = 0.0;
    if (!reserve_points(5)) return 0;
    add_ocs_point(c.corner[0]);
    add_ocs_point(c.corner[1]);
    if (four_corners(c)) add_ocs_point(c.corner[3]);
    add_ocs_point(c.corner[2]);
    format_entity_handle();
    if (kind_is(KIND_POLYGONS)) {
        add_ocs_point(c.corner[0]);
        current_attribute_values.elevation = vertex_buffer.z[0];
        emit_polygon(vertex_buffer.count, 1);
        return 0;
    }
    if (!kind_is(KIND_POINTS)) add_ocs_point(c.corner[0]);
    emit_vertex_run(vertex_buffer.count);
    return 0;
}

int process_trace() { return process_quad(); }
int process_solid() { return process_quad(); }

// A 3DFACE in line output with some edges invisible: one part per run of visible edges.
static void emit_face_edges(int corners, int invisible) {
    double fx[4], fy[4], fz[4];
    for (int k = 0; k < corners; ++k) {
        fx[k] = vertex_buffer.x[k];
        fy[k] = vertex_buffer.y[k];
        fz[k] = vertex_buffer.z[k];
    }
    int starts[4];
    int parts = 0, n = 0;
    bool previous_visible = false;
    for (int k = 0; k < corners; ++k) {
        bool visible = (invisible & (1 << k)) == 0;
        if (visible) {
            if (!previous_visible) {
                starts[parts++] = n;
                vertex_buffer.x[n] = fx[k];
                vertex_buffer.y[n] = fy[k];
                vertex_buffer.z[n] = fz[k];
                ++n;
            }
            int e = (k + 1) % corners;
            vertex_buffer.x[n] = fx[e];
            vertex_buffer.y[n] = fy[e];
            vertex_buffer.z[n] = fz[e];
            ++n;
        }
        previous_visible = visible;
    }
    vertex_buffer.count = n;
    if (parts > 0) emit_multipart_line(parts, starts, n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z, 1);
}

int process_3dface() {
    const dwgkit_corners &c = current_entity_body->corners;
    int corners = four_corners(c) ? 4 : 3;
    current_attribute_values.length = 0.0;
    if (!reserve_points(8)) return 0;
    for (int k = 0; k < corners; ++k) add_drawing_point(c.corner[k].x, c.corner[k].y, c.corner[k].z);
    format_entity_handle();
    if (kind_is(KIND_POLYGONS)) {
        double low = c.corner[0].z;
        for (int k = 1; k < corners; ++k) low = std::fmin(low, c.corner[k].z);
        current_attribute_values.elevation = low - block_base_point.z;
        add_drawing_point(c.corner[0].x, c.corner[0].y, c.corner[0].z);
        emit_polygon(vertex_buffer.count, 1);
        return 0;
    }
    if (!kind_is(KIND_POINTS)) add_drawing_point(c.corner[0].x, c.corner[0].y, c.corner[0].z);
    int t = output_shape_type;
    if (t == 1 || t == 11 || t == 21 || t == 8 || t == 18 || t == 28) {
        emit_vertex_run(vertex_buffer.count);
    } else if (t == 3 || t == 13 || t == 23) {
        int invisible = c.invisible_edges & (corners == 4 ? 15 : 7);
        if (polygon_settings.invis_3dface_edges == 1 || invisible == 0)
            emit_vertex_run(vertex_buffer.count);
        else if (invisible != (corners == 4 ? 15 : 7))
            emit_face_edges(corners, invisible);
    } else if (t == 31) {
        emit_vertex_run(corners + 1);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// ELLIPSE
// ---------------------------------------------------------------------------------------------------------

// The centre and major axis of an ELLIPSE are world coordinates: the curve is drawn in the plane of the
// major axis and the extrusion, with the minor axis ratio x (extrusion x major), and never passes through an
// object-to-world step.
int process_ellipse() {
    const dwgkit_ellipse &e = current_entity_body->ellipse;
    const adenhd *header = current_entity_header;
    current_attribute_values.length = 0.0;
    point3d c{e.centre.x - block_base_point.x, e.centre.y - block_base_point.y, e.centre.z - block_base_point.z};
    point3d m{e.major_axis.x, e.major_axis.y, e.major_axis.z};
    point3d nrm{0.0, 0.0, 1.0};
    if (header->flags & DWGKIT_FLAG_EXTRUSION) nrm = point3d{header->extrusion.x, header->extrusion.y, header->extrusion.z};
    double nlen = vec3_length(&nrm);
    if (!(nlen > 0.0) || !std::isfinite(nlen)) nrm = point3d{0.0, 0.0, 1.0}, nlen = 1.0;
    nrm = point3d{nrm.x / nlen, nrm.y / nlen, nrm.z / nlen};
    double a = vec3_length(&m);
    if (!(a > 0.0) || !std::isfinite(a)) return 0;
    point3d u{m.x / a, m.y / a, m.z / a};
    point3d w{nrm.y * u.z - nrm.z * u.y, nrm.z * u.x - nrm.x * u.z, nrm.x * u.y - nrm.y * u.x};
    double b = e.axis_ratio * a;
    point3d start{std::cos(e.start_param) * a, std::sin(e.start_param) * b, 0.0};
    point3d end{std::cos(e.end_param) * a, std::sin(e.end_param) * b, 0.0};
    int n = 0;
    int closed = tessellate_ellipse(point3d{0.0, 0.0, 0.0}, start, end, a, b, 0.0, arc_point_table, &n);
    format_entity_handle();
    if (n <= 0) return 0;
    if (kind_is(KIND_POLYGONS) && !closed) return 0;
    if (kind_is(KIND_MULTIPATCH) && !closed) return 0;
    if (!reserve_points(n + 2)) return 0;
    for (int i = 0; i < n; ++i) {
        double pu = arc_point_table[i].x, pv = arc_point_table[i].y;
        vertex_buffer.x[i] = c.x + pu * u.x + pv * w.x;
        vertex_buffer.y[i] = c.y + pu * u.y + pv * w.y;
        vertex_buffer.z[i] = c.z + pu * u.z + pv * w.z;
    }
    vertex_buffer.count = n;
    extrusion_flag = 0;
    transform_vertex_run(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
    if (kind_is(KIND_POLYGONS)) {
        current_attribute_values.elevation = c.z;
        emit_polygon(n, 0);
        return 0;
    }
    emit_vertex_run(n);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// SPLINE
// ---------------------------------------------------------------------------------------------------------

// Reads count doubles (or points) from the stream; false when it ends first.
static bool read_doubles(dwgkit_blob *blob, std::vector<double> &values, long count) {
    for (long i = 0; i < count; ++i) {
        double d;
        if (!dwgkit_blob_read_double(blob, &d)) return false;
        values.push_back(d);
    }
    return true;
}

int read_spline_data() {
    const dwgkit_spline &s = current_entity_body->spline;
    current_attribute_values.length = 0.0;
    current_spline = spline_curve();
    current_spline_closed = (s.flags & 1) ? 1 : 0;
    bool rational = (s.flags & 4) != 0;
    dwgkit_blob *blob = dwgkit_blob_open(s.data);
    if (!blob) return 0;
    // Counts come from the file: each must fit in what the stream still holds.
    long remaining = dwgkit_blob_remaining(blob);
    long need = 8L * s.knot_count + (rational ? 32L : 24L) * s.control_count + 24L * s.fit_count;
    if (s.knot_count < 0 || s.control_count < 0 || s.fit_count < 0 || need > remaining) {
        dwgkit_blob_close(blob);
        return 0;
    }
    std::vector<double> knots, weights;
    std::vector<point3d> control, fit;
    bool ok = read_doubles(blob, knots, s.knot_count);
    for (int i = 0; ok && i < s.control_count; ++i) {
        double p[3];
        ok = dwgkit_blob_read_point3d(blob, p) != 0;
        control.push_back(point3d{p[0] - block_base_point.x, p[1] - block_base_point.y, p[2] - block_base_point.z});
        if (ok && rational) ok = read_doubles(blob, weights, 1);
    }
    for (int i = 0; ok && i < s.fit_count; ++i) {
        double p[3];
        ok = dwgkit_blob_read_point3d(blob, p) != 0;
        fit.push_back(point3d{p[0] - block_base_point.x, p[1] - block_base_point.y, p[2] - block_base_point.z});
    }
    dwgkit_blob_close(blob);
    if (!ok) return 0;
    int made = 0;
    if (!control.empty()) {
        // The spline's own knots and weights give the drawn curve; without usable knots it runs on the
        // clamped uniform knots of its own control points (a repeated first point would pull the curve
        // outwards), and a closed one is closed by its closing segment.
        bool knots_fit = static_cast<long>(knots.size()) == static_cast<long>(control.size()) + s.degree + 1;
        made = spline_from_control(s.degree, control.data(), static_cast<int>(control.size()),
                                   knots_fit ? knots.data() : nullptr, knots_fit ? static_cast<int>(knots.size()) : 0,
                                   rational && weights.size() == control.size() ? weights.data() : nullptr,
                                   &current_spline);
    } else if (fit.size() >= 2) {
        if (current_spline_closed) fit.push_back(fit.front());
        point3d t0{s.start_tangent.x, s.start_tangent.y, s.start_tangent.z};
        point3d t1{s.end_tangent.x, s.end_tangent.y, s.end_tangent.z};
        made = spline_from_fit(s.degree, fit.data(), static_cast<int>(fit.size()), t0, t1, &current_spline);
    }
    if (!made || current_spline.control.size() < 2) {
        current_spline = spline_curve();
        return 0;
    }
    current_attribute_values.elevation = current_spline.control.front().z;
    return static_cast<int>(current_spline.control.size());
}

int process_spline() {
    int count = read_spline_data();
    if (count < 2) return 0;
    const dwgkit_spline &s = current_entity_body->spline;
    int c = static_cast<int>(s.control_count > 0 ? s.control_count : s.fit_count) + current_spline_closed;
    if (c < 2) c = count;
    int samples_n = spline_sample_count(c);
    std::vector<point3d> samples(samples_n + 1);
    if (!spline_sample(&current_spline, samples.data(), samples_n)) return 0;
    current_spline = spline_curve();
    int n = samples_n;
    bool coincide = std::fabs(samples[0].x - samples[n - 1].x) < GEO_EQUAL_TOL &&
                    std::fabs(samples[0].y - samples[n - 1].y) < GEO_EQUAL_TOL &&
                    std::fabs(samples[0].z - samples[n - 1].z) < GEO_EQUAL_TOL;
    if (kind_is(KIND_POLYGONS)) {
        if (!current_spline_closed) return 0;
        if (!coincide) samples[n++] = samples[0];
    } else if (current_spline_closed && !kind_is(KIND_POINTS)) {
        if (coincide)
            samples[n - 1] = samples[0];
        else
            samples[n++] = samples[0];
    }
    if (!reserve_points(n + 2)) return 0;
    for (int i = 0; i < n; ++i) {
        vertex_buffer.x[i] = samples[i].x;
        vertex_buffer.y[i] = samples[i].y;
        vertex_buffer.z[i] = samples[i].z;
    }
    vertex_buffer.count = n;
    extrusion_flag = 0;
    transform_vertex_run(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
    format_entity_handle();
    if (kind_is(KIND_POLYGONS)) {
        emit_polygon(n, 0);
        return 0;
    }
    if (kind_is(KIND_MULTIPATCH) && !current_spline_closed) return 0;
    emit_vertex_run(n);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Kinds that produce nothing
// ---------------------------------------------------------------------------------------------------------

int process_shape() { return 0; }
int process_viewport() { return 0; }
int process_ray() { return 0; }
int process_xline() { return 0; }
int process_leader() { return 0; }
int process_tolerance() { return 0; }
int process_mline() { return 0; }

bool run_is_collinear(const double *x, const double *y, int n) {
    if (n < 2) return false;
    if (n == 2) return true;
    for (int i = 0; i + 2 < n; ++i)
        if (!points_collinear(x[i], y[i], x[i + 1], y[i + 1], x[i + 2], y[i + 2])) return false;
    return true;
}
