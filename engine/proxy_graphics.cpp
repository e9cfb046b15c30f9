// Proxy graphics read into runs of points and written as the current entity's geometry.
#include "engine/proxy_graphics.h"

#include <cmath>
#include <vector>

#include "core/buffers.h"
#include "core/output.h"
#include "core/settings.h"
#include "engine/handlers_line.h"
#include "engine/walk.h"
#include "engine/writers.h"
#include "geometry/curves.h"
#include "geometry/transform.h"

namespace {

constexpr int PROXY_POINT_LIMIT = 1 << 22;  // points of one primitive: more is a damaged count

// One run of world points read from the stream.
struct proxy_run {
    std::vector<point3d> points;
    bool closed;  // a polygon or a full circle: a ring
};

// The circle or arc about centre (world) of radius in the plane of normal, from start_angle through sweep
// (radians, in the plane's own axes), as a run.
bool circle_run(point3d centre, double radius, point3d normal, double start_angle, double sweep, proxy_run &run) {
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(start_angle) || !std::isfinite(sweep)) return false;
    point3d c = centre;
    wcs_point_to_ocs(&normal, &c);
    int n = 0;
    bool full = std::fabs(sweep) >= 2 * M_PI - 1e-12;
    double end_angle = full ? start_angle + 2 * M_PI : start_angle + sweep;
    tessellate_arc(c, radius, sweep < 0 ? end_angle : start_angle, sweep < 0 ? start_angle : end_angle,
                   arc_point_table, &n, 0);
    if (n <= 1) return false;
    run.points.clear();
    for (int i = 0; i < n; ++i) {
        point3d p{arc_point_table[i].x, arc_point_table[i].y, c.z};
        ocs_point_to_wcs(&normal, &p);
        run.points.push_back(p);
    }
    run.closed = full;
    if (full) run.points.back() = run.points.front();
    return true;
}

// The angle of a world direction in the plane of normal.
double plane_angle(point3d normal, point3d centre, point3d towards) {
    point3d a = centre, b = towards;
    wcs_point_to_ocs(&normal, &a);
    wcs_point_to_ocs(&normal, &b);
    return std::atan2(b.y - a.y, b.x - a.x);
}

bool read_point(dwgkit_blob *blob, point3d &p) {
    double xyz[3];
    if (!dwgkit_proxy_read_point3d(blob, xyz)) return false;
    p = point3d{xyz[0], xyz[1], xyz[2]};
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool read_double(dwgkit_blob *blob, double &value) { return dwgkit_blob_read_double(blob, &value) != 0; }

// One primitive into runs; false when its data is damaged (too short, a count out of range).
bool read_primitive(dwgkit_blob *blob, const dwgkit_proxy_primitive &primitive, std::vector<proxy_run> &runs) {
    switch (primitive.type) {
    case PROXY_POLYLINE:
    case PROXY_POLYGON: {
        int n = primitive.count;
        // Each point takes 24 bytes of the primitive after its 12-byte head.
        if (n < 0 || n > PROXY_POINT_LIMIT || static_cast<long long>(n) * 24 + 12 > primitive.size) return false;
        proxy_run run;
        run.closed = primitive.type == PROXY_POLYGON;
        for (int i = 0; i < n; ++i) {
            point3d p;
            if (!read_point(blob, p)) return false;
            run.points.push_back(p);
        }
        if (run.closed && n >= 3) run.points.push_back(run.points.front());
        if (run.points.size() >= 2) runs.push_back(std::move(run));
        return true;
    }
    case PROXY_CIRCLE: {
        point3d centre, normal;
        double radius;
        if (!read_point(blob, centre) || !read_double(blob, radius) || !read_point(blob, normal)) return false;
        proxy_run run;
        if (circle_run(centre, radius, normal, 0.0, 2 * M_PI, run)) runs.push_back(std::move(run));
        return true;
    }
    case PROXY_ARC: {
        point3d centre, normal, start;
        double radius, sweep;
        int arc_type;
        if (!read_point(blob, centre) || !read_double(blob, radius) || !read_point(blob, normal) ||
            !read_point(blob, start) || !read_double(blob, sweep) || !dwgkit_proxy_read_long(blob, &arc_type))
            return false;
        point3d towards{centre.x + start.x, centre.y + start.y, centre.z + start.z};
        proxy_run run;
        if (circle_run(centre, radius, normal, plane_angle(normal, centre, towards), sweep, run))
            runs.push_back(std::move(run));
        return true;
    }
    default:
        // Read over by the next primitive.
        return true;
    }
}

// Writes one run as the current entity's geometry.
void emit_run(const proxy_run &run) {
    int n = static_cast<int>(run.points.size());
    if (output_kind == KIND_POLYGONS && !run.closed) return;
    vertex_buffer.request = n + 2;
    if (!grow_vertex_buffer()) return;
    for (int i = 0; i < n; ++i) {
        vertex_buffer.x[i] = run.points[static_cast<size_t>(i)].x - block_base_point.x;
        vertex_buffer.y[i] = run.points[static_cast<size_t>(i)].y - block_base_point.y;
        vertex_buffer.z[i] = run.points[static_cast<size_t>(i)].z - block_base_point.z;
    }
    vertex_buffer.count = n;
    extrusion_flag = 0;  // world points: no object-to-world step
    transform_vertex_run(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
    current_attribute_values.elevation = vertex_buffer.z[0];
    if (output_kind == KIND_POLYGONS)
        emit_polygon(n, 0);
    else
        emit_vertex_run(n);
}

}  // namespace

int read_proxy_graphics(dwgkit_blobref graphics) {
    if (!graphics) return 0;
    dwgkit_blob *blob = dwgkit_blob_open(graphics);
    if (!blob) return 0;
    std::vector<proxy_run> runs;
    bool damaged = false;
    if (dwgkit_proxy_begin(blob)) {
        dwgkit_proxy_primitive primitive;
        while (dwgkit_proxy_next_primitive(blob, &primitive)) {
            if (!read_primitive(blob, primitive, runs)) {
                damaged = true;
                break;
            }
        }
    }
    dwgkit_blob_close(blob);
    format_entity_handle();
    if (damaged) {
        trace_printf("Proxy graphics of entity %s damaged: no geometry written\n",
                     current_attribute_values.handle_text);
        return 0;
    }
    for (const proxy_run &run : runs) emit_run(run);
    return 0;
}

int class_entity_hook(dwgkit_drawing *, int, int) { return 0; }
