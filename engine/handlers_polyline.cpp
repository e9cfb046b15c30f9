// Heavy polylines (POLYLINE header, VERTEX entities, SEQEND) and bulge polylines (LWPOLYLINE, plain 2D
// POLYLINE).
//
// A heavy POLYLINE is one figure over several entities. The header classifies it and prepares the state; a
// plain 2D polyline is then read at once, vertices and SEQEND, and written with its arcs. Every other kind
// stays open: each VERTEX adds to the run, the mesh grid or the polyface store, and the SEQEND writes the
// figure. The records of a heavy polyline carry the POLYLINE's properties and handle, which the header keeps
// for the moment the figure is written.
#include "engine/handlers_polyline.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <shapefil.h>

#include "core/buffers.h"
#include "core/output.h"
#include "core/settings.h"
#include "engine/handlers_line.h"
#include "engine/handlers_polyface.h"
#include "engine/writers.h"
#include "geometry/curves.h"
#include "geometry/transform.h"
#include "geometry/vector.h"

polyline_header_state_rec polyline_header_state;
point3d *mesh_grid = nullptr;
bulge_table_rec bulge_table = {nullptr, 0, 0, BULGE_FIRST_STEP};

// The entity list the vertices of a plain 2D polyline are read from (the list its POLYLINE belongs to).
static dwgkit_entity_list *vertex_list = nullptr;
// A growth of the bulge table failed after the first: the polyline is read to its end and not written.
static int bulge_table_overflow = 0;
// A mesh had more VERTEX entities than M x N (traced once per mesh).
static int mesh_overflow_traced = 0;

void polyline_reset() {
    free_mesh_grid();
    reset_bulge_table();
    std::memset(&polyline_header_state, 0, sizeof polyline_header_state);
    vertex_list = nullptr;
    bulge_table_overflow = 0;
    mesh_overflow_traced = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Shared steps
// ---------------------------------------------------------------------------------------------------------

// The block base point in the object coordinates of the extrusion in force: subtracting it there equals
// subtracting the base point in world coordinates after the object-to-world step.
static point3d base_point_in_ocs() { return world_point_in_current_ocs(block_base_point); }

static bool kind_is(int kind) { return output_kind == kind; }

static bool is_line_shape_type() { return output_shape_type == SHPT_ARC || output_shape_type == SHPT_ARCZ; }

// Stores an untransformed point at vertex_buffer index *count and advances it. 1, or 0 when memory ran out.
static int append_raw_point(int *count, double x, double y, double z) {
    if (*count >= vertex_buffer.capacity) {
        vertex_buffer.request = *count + 1;
        if (!grow_vertex_buffer()) return 0;
    }
    vertex_buffer.x[*count] = x;
    vertex_buffer.y[*count] = y;
    vertex_buffer.z[*count] = z;
    ++*count;
    vertex_buffer.count = *count;
    return 1;
}

// The first and last of the count points of vertex_buffer differ by less than CloseTol in X, Y and Z.
static bool ends_within_close_tolerance(int count) {
    if (count < 2) return false;
    double tol = geometry_settings.CloseTol;
    int l = count - 1;
    return std::fabs(vertex_buffer.x[0] - vertex_buffer.x[l]) < tol &&
           std::fabs(vertex_buffer.y[0] - vertex_buffer.y[l]) < tol &&
           std::fabs(vertex_buffer.z[0] - vertex_buffer.z[l]) < tol;
}

// The last point becomes an exact copy of the first.
static void snap_last_to_first(int count) {
    vertex_buffer.x[count - 1] = vertex_buffer.x[0];
    vertex_buffer.y[count - 1] = vertex_buffer.y[0];
    vertex_buffer.z[count - 1] = vertex_buffer.z[0];
}

void restore_polyline_values() {
    current_attribute_values = polyline_header_state.header_values;
    format_source_handle(&polyline_header_state.handle);
}

// ---------------------------------------------------------------------------------------------------------
// Mesh grid
// ---------------------------------------------------------------------------------------------------------

int alloc_mesh_grid() {
    free_mesh_grid();
    const polyline_header_state_rec &st = polyline_header_state;
    if (st.grid_m <= 0 || st.grid_n <= 0) return 0;
    // calloc checks the product of its two arguments itself; the grid of two 16-bit counts fits a size_t.
    size_t points = static_cast<size_t>(st.grid_m) * static_cast<size_t>(st.grid_n);
    mesh_grid = static_cast<point3d *>(std::calloc(points, sizeof(point3d)));
    if (!mesh_grid) {
        trace_printf("Mesh of %d x %d vertices: no memory for its grid\n", st.grid_m, st.grid_n);
        return 0;
    }
    return 1;
}

void free_mesh_grid() {
    std::free(mesh_grid);
    mesh_grid = nullptr;
}

point3d &mesh_grid_point(int r, int c) {
    return mesh_grid[static_cast<size_t>(r) * static_cast<size_t>(polyline_header_state.grid_n) + c];
}

// ---------------------------------------------------------------------------------------------------------
// POLYLINE header
// ---------------------------------------------------------------------------------------------------------

int process_polyline_header() {
    const dwgkit_polyline &p = current_entity_body->polyline;
    polyline_header_state_rec &st = polyline_header_state;
    attribute_values_rec &v = current_attribute_values;
    // A figure left open (its SEQEND never came) is replaced.
    free_mesh_grid();
    free_polyface_figure();
    st.active = 1;
    st.flags = p.flags;
    st.closed = (p.flags & PLINE_CLOSED) ? 1 : 0;
    v.elevation = 0.0;
    v.length = 0.0;
    bool two_d = (p.flags & (PLINE_3D | PLINE_MESH | PLINE_POLYFACE)) == 0;
    if (two_d) load_entity_extrusion();
    v.linewidth = (p.default_start_width + p.default_end_width) / 2.0;
    st.start_width = p.default_start_width;
    st.end_width = p.default_end_width;
    st.row = st.column = 0;
    st.mesh_m = st.mesh_n = 0;
    st.grid_m = st.grid_n = 0;
    mesh_overflow_traced = 0;
    if (p.flags & PLINE_MESH) {
        st.mesh_m = p.mesh_m;
        st.mesh_n = p.mesh_n;
        st.grid_m = (p.flags & PLINE_CLOSED) ? st.mesh_m + 1 : st.mesh_m;
        st.grid_n = (p.flags & PLINE_CLOSED_N) ? st.mesh_n + 1 : st.mesh_n;
        if (st.mesh_m > 0 && st.mesh_n > 0) alloc_mesh_grid();
    }
    // The vertices of the 2D kinds lie in the plane of the header's elevation (object coordinates).
    st.elevation = two_d ? p.elevation - base_point_in_ocs().z : p.elevation;
    v.elevation = st.elevation;
    st.handle = current_entity_header->handle;
    st.header_values = v;
    return (p.flags & PLINE_NOT_PLAIN) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// VERTEX
// ---------------------------------------------------------------------------------------------------------

// A mesh vertex into the grid at the row and column counters; vertices beyond M x N are left out.
static void store_mesh_vertex(const dwgkit_vertex &vx) {
    polyline_header_state_rec &st = polyline_header_state;
    if (kind_is(KIND_POINTS)) add_drawing_point(vx.location.x, vx.location.y, vx.location.z);
    if (!mesh_grid || st.row >= st.mesh_m) {
        if (mesh_grid && !mesh_overflow_traced) trace_printf("Mesh with more than %d x %d vertices\n", st.mesh_m, st.mesh_n);
        mesh_overflow_traced = 1;
        return;
    }
    mesh_grid_point(st.row, st.column) = point3d{vx.location.x - block_base_point.x, vx.location.y - block_base_point.y,
                                                 vx.location.z - block_base_point.z};
    if (++st.column >= st.mesh_n) {
        st.column = 0;
        ++st.row;
    }
}

int process_vertex() {
    polyline_header_state_rec &st = polyline_header_state;
    if (!st.active) return 0;
    vertex_buffer.request = vertex_buffer.count + 2;
    grow_vertex_buffer();
    const dwgkit_vertex &vx = current_entity_body->vertex;
    int vf = vx.flags;
    if (st.flags & PLINE_POLYFACE) {
        if (vf & VERTEX_MESH)
            store_polyface_vertex();
        else if (vf & VERTEX_POLYFACE)
            store_polyface_face();
        return 0;
    }
    if (st.flags & PLINE_MESH) {
        store_mesh_vertex(vx);
        return 0;
    }
    // Spline frame control points pull the curve but are not on it. The vertices of a curve-fit polyline,
    // its own (with their tangents) and the ones the fitting added, all lie on the curve: all are kept.
    if ((st.flags & PLINE_SPLINE_FIT) && (vf & VERTEX_SPLINE_FRAME)) return 0;
    if (st.flags & PLINE_3D) {
        add_drawing_point(vx.location.x, vx.location.y, vx.location.z);
    } else {
        point3d b = base_point_in_ocs();
        add_transformed_point(vx.location.x - b.x, vx.location.y - b.y, st.elevation);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// SEQEND
// ---------------------------------------------------------------------------------------------------------

// Rows of the grid that hold a whole row of vertices (the closing row included).
static int mesh_rows_used() {
    const polyline_header_state_rec &st = polyline_header_state;
    return st.row < st.grid_m ? st.row : st.grid_m;
}

// The closing steps of both branches. For a polyline: 1 when the run counts as closed.
static int apply_closing_steps(bool line_branch) {
    polyline_header_state_rec &st = polyline_header_state;
    bool mesh = (st.flags & PLINE_MESH) != 0;
    bool polyface = (st.flags & PLINE_POLYFACE) != 0;
    if (mesh && (st.flags & PLINE_CLOSED_N) && mesh_grid && st.grid_n > st.mesh_n) {
        for (int r = 0; r < mesh_rows_used(); ++r) mesh_grid_point(r, st.mesh_n) = mesh_grid_point(r, 0);
    }
    int count = vertex_buffer.count;
    if (st.closed) {
        if (mesh) {
            if (mesh_grid && st.row > 0 && st.row < st.grid_m) {
                for (int c = 0; c < st.grid_n; ++c) mesh_grid_point(st.row, c) = mesh_grid_point(0, c);
                ++st.row;
                st.column = 0;
            }
            return 0;
        }
        if (polyface) {
            trace_printf("SHOULD NOT HAPPEN\n");
            return 0;
        }
        bool copy = !(line_branch && kind_is(KIND_POINTS) && !output_settings.OutputClosingVertex);
        if (copy && count > 0)
            append_raw_point(&count, vertex_buffer.x[0], vertex_buffer.y[0], vertex_buffer.z[0]);
        return 1;
    }
    if (geometry_settings.CloseUnclosedPolys && !mesh && !polyface && ends_within_close_tolerance(count)) {
        snap_last_to_first(count);
        return 1;
    }
    return 0;
}

// Appends the five points of grid cell (r, c) through the run transform. 1, or 0 when memory ran out.
static int add_cell_ring(int r, int c) {
    const int rr[5] = {r, r + 1, r + 1, r, r};
    const int cc[5] = {c, c, c + 1, c + 1, c};
    for (int k = 0; k < 5; ++k) {
        const point3d &p = mesh_grid_point(rr[k], cc[k]);
        if (!add_transformed_point(p.x, p.y, p.z)) return 0;
    }
    return 1;
}

int close_polyline_as_polygon() {
    const polyline_header_state_rec &st = polyline_header_state;
    int closed = apply_closing_steps(false);
    if (st.flags & PLINE_POLYFACE) {
        write_polyface_polygons();
        return 0;
    }
    if (st.flags & PLINE_MESH) {
        int rows = mesh_rows_used();
        if (!mesh_grid || rows < 2 || st.grid_n < 2) return 0;
        current_attribute_values.elevation = mesh_grid_point(0, 0).z;
        for (int r = 0; r + 1 < rows && !writers_error; ++r)
            for (int c = 0; c + 1 < st.grid_n && !writers_error; ++c) {
                vertex_buffer.count = 0;
                if (!add_cell_ring(r, c)) return 0;
                emit_polygon(5, 1);
            }
        return 0;
    }
    if (!closed || vertex_buffer.count <= 0) return 0;
    current_attribute_values.elevation = vertex_buffer.z[0];
    emit_polygon(vertex_buffer.count, 0);
    return 0;
}

// A mesh as one multi-part line, one closed part per grid cell.
static void write_mesh_lines(int rows) {
    const polyline_header_state_rec &st = polyline_header_state;
    if (!mesh_grid || rows < 2 || st.grid_n < 2) return;
    int parts = (rows - 1) * (st.grid_n - 1);
    if (!alloc_part_starts(parts)) return;
    vertex_buffer.count = 0;
    int k = 0;
    bool ok = true;
    for (int r = 0; ok && r + 1 < rows; ++r)
        for (int c = 0; ok && c + 1 < st.grid_n; ++c) {
            part_starts.items[k++] = vertex_buffer.count;
            ok = add_cell_ring(r, c) != 0;
        }
    if (ok) emit_multipart_line(k, part_starts.items, vertex_buffer.count, vertex_buffer.x, vertex_buffer.y,
                                vertex_buffer.z, 1);
    free_part_starts();
}

int close_polyline_as_lines() {
    const polyline_header_state_rec &st = polyline_header_state;
    int closed = apply_closing_steps(true);
    if (st.flags & PLINE_POLYFACE) {
        if (is_line_shape_type())
            write_polyface_lines();
        else if (output_shape_type == SHPT_MULTIPATCH)
            write_polyface_multipatch();
        return 0;
    }
    if (st.flags & PLINE_MESH) {
        if (is_line_shape_type())
            write_mesh_lines(mesh_rows_used());
        else if (output_shape_type == SHPT_MULTIPATCH)
            write_mesh_multipatch(mesh_rows_used());
        return 0;
    }
    if (!closed && kind_is(KIND_MULTIPATCH)) return 0;
    emit_vertex_run(vertex_buffer.count);
    return 0;
}

int process_seqend() {
    polyline_header_state_rec &st = polyline_header_state;
    if (!st.active) return 0;  // not a POLYLINE's SEQEND (an INSERT's, or a stray one)
    st.active = 0;
    restore_polyline_values();
    if (kind_is(KIND_POLYGONS))
        close_polyline_as_polygon();
    else
        close_polyline_as_lines();
    free_mesh_grid();
    free_polyface_figure();
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Bulge table
// ---------------------------------------------------------------------------------------------------------

// The table's memory goes through the work buffers' allocation hook, so a test can make it fail.
void reset_bulge_table() {
    std::free(bulge_table.items);
    bulge_table.items = nullptr;
    bulge_table.count = 0;
    bulge_table.capacity = 0;
    bulge_table.step = BULGE_FIRST_STEP;
}

int grow_bulge_table() {
    bulge_table_rec &t = bulge_table;
    if (!t.items) {
        int capacity = t.step > t.count ? t.step : t.count;
        size_t bytes = static_cast<size_t>(capacity) * sizeof(bulge_vertex);
        t.items = static_cast<bulge_vertex *>(buffers_realloc_hook(nullptr, bytes));
        if (!t.items) return 0;
        std::memset(t.items, 0, bytes);
        t.capacity = capacity;
        return 1;
    }
    if (t.count < t.capacity) return 1;
    if (t.step < BULGE_MAX_STEP) t.step *= 2;
    if (t.capacity > (1 << 30) / static_cast<int>(sizeof(bulge_vertex))) {
        bulge_table_overflow = 1;
        return 1;
    }
    int capacity = t.capacity + t.step;
    void *grown = buffers_realloc_hook(t.items, static_cast<size_t>(capacity) * sizeof(bulge_vertex));
    if (!grown) {
        bulge_table_overflow = 1;
        return 1;
    }
    t.items = static_cast<bulge_vertex *>(grown);
    std::memset(t.items + t.capacity, 0, static_cast<size_t>(capacity - t.capacity) * sizeof(bulge_vertex));
    t.capacity = capacity;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Reading a plain 2D polyline
// ---------------------------------------------------------------------------------------------------------

int read_bulge_vertex(bulge_vertex *record) {
    std::memset(record, 0, sizeof *record);
    const dwgkit_vertex &vx = current_entity_body->vertex;
    point3d b = base_point_in_ocs();
    record->x = vx.location.x - b.x;
    record->y = vx.location.y - b.y;
    record->z = vx.location.z - b.z;
    record->start_width = vx.start_width;
    record->end_width = vx.end_width;
    record->bulge = std::fabs(vx.bulge) > BULGE_THRESHOLD ? vx.bulge : 0.0;
    polyline_header_state.start_width = vx.start_width;
    polyline_header_state.end_width = vx.end_width;
    if (!dwgkit_next_entity(vertex_list, current_entity_header, current_entity_body)) {
        // The list ended without the SEQEND: nothing is left to read.
        trace_printf("err -3324\n");
        return 1;
    }
    return current_entity_header->enttype == DWGKIT_SEQEND ? 1 : 0;
}

int read_polyline_vertices() {
    bulge_table.count = 0;
    reset_bulge_table();
    bulge_table_overflow = 0;
    vertex_list = nullptr;
    if (!grow_bulge_table()) {
        trace_printf("Polyline vertices: no memory for the vertex table\n");
        return READ_VERTICES_NO_MEMORY;
    }
    // The list the POLYLINE belongs to is the one being walked (the toolkit keeps one list per block, with
    // its cursor).
    vertex_list = dwgkit_open_block_entities(current_drawing, &current_entity_header->owner_handle);
    if (!vertex_list) {
        reset_bulge_table();
        return READ_VERTICES_NO_MEMORY;
    }
    polyline_header_state.active = 0;  // the SEQEND is read here, not dispatched
    polyline_answer_pending = 0;
    polyline_answer = 0;
    if (!dwgkit_next_entity(vertex_list, current_entity_header, current_entity_body)) {
        trace_printf("err 21630\n");
        return 0;
    }
    bulge_table_rec &t = bulge_table;
    // A POLYLINE followed at once by its SEQEND has no vertex: the SEQEND is not read as one.
    int done = current_entity_header->enttype != DWGKIT_VERTEX;
    while (!done) {
        bulge_vertex record;
        done = read_bulge_vertex(&record);
        if (!done && current_entity_header->enttype != DWGKIT_VERTEX) done = 1;
        if (bulge_table_overflow) continue;
        if (t.count > 0) {
            bulge_vertex &previous = t.items[t.count - 1];
            point3d a{previous.x, previous.y, previous.z}, p{record.x, record.y, record.z};
            if (points_equal_3d_ref(&a, &p, 0)) {
                previous.bulge = record.bulge;
                continue;
            }
        }
        t.items[t.count++] = record;
        grow_bulge_table();
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Expansion
// ---------------------------------------------------------------------------------------------------------

void bulge_segment_points(double bulge, const point3d *first, const point3d *second, int *count) {
    double p1[2] = {first->x, first->y}, p2[2] = {second->x, second->y};
    double centre[2], radius = 0.0;
    // Two equal points have no arc between them: nothing to add.
    if (!dwgkit_bulge_arc(p1, p2, 4.0 * std::atan(bulge), centre, &radius) || !(radius > 0.0)) return;
    double z = current_attribute_values.elevation;
    int n = 0;
    build_arc_points(point3d{centre[0], centre[1], z}, *first, *second, arc_point_table, &n, bulge > 0.0 ? 0 : 1);
    for (int i = 1; i + 1 < n; ++i)
        if (!append_raw_point(count, arc_point_table[i].x, arc_point_table[i].y, z)) return;
}

// The one expansion rule of both forms, on n vertices.
static int expand_vertices(const bulge_vertex *vertices, int n, int closed, int *count) {
    double z = current_attribute_values.elevation;
    int first_index = *count;
    for (int i = 0; i < n; ++i) {
        point3d p{vertices[i].x, vertices[i].y, z};
        if (i > 0 && std::fabs(vertices[i - 1].bulge) > BULGE_THRESHOLD) {
            point3d last{vertex_buffer.x[*count - 1], vertex_buffer.y[*count - 1], z};
            bulge_segment_points(vertices[i - 1].bulge, &last, &p, count);
        }
        if (!append_raw_point(count, p.x, p.y, p.z)) return 0;
    }
    if (n == 0) return 0;
    point3d first{vertices[0].x, vertices[0].y, z};
    if (closed) {
        if (std::fabs(vertices[n - 1].bulge) > BULGE_THRESHOLD) {
            point3d last{vertex_buffer.x[*count - 1], vertex_buffer.y[*count - 1], z};
            bulge_segment_points(vertices[n - 1].bulge, &last, &first, count);
        }
        append_raw_point(count, first.x, first.y, first.z);
        return 1;
    }
    int run = *count - first_index;
    if (geometry_settings.CloseUnclosedPolys && first_index == 0 && ends_within_close_tolerance(run)) {
        snap_last_to_first(run);
        return 1;
    }
    return 0;
}

int expand_bulge_vertices(int *count) {
    current_attribute_values.length = 0.0;
    int closed = 0;
    if (!bulge_table_overflow && bulge_table.items)
        closed = expand_vertices(bulge_table.items, bulge_table.count, polyline_header_state.closed, count);
    reset_bulge_table();
    return closed;
}

int read_lwpolyline_vertices(const dwgkit_lwpolyline *body, int *count) {
    attribute_values_rec &v = current_attribute_values;
    v.length = 0.0;
    point3d b = base_point_in_ocs();
    v.elevation = body->elevation - b.z;
    bool bulges = (body->flags & DWGKIT_LWPLINE_HAS_BULGES) != 0;
    bool widths = (body->flags & DWGKIT_LWPLINE_HAS_WIDTHS) != 0;
    long per_vertex = 8L * (2 + (bulges ? 1 : 0) + (widths ? 2 : 0));
    dwgkit_blob *blob = dwgkit_blob_open(body->data);
    if (!blob || body->vertex_count <= 0) {
        dwgkit_blob_close(blob);
        return 0;
    }
    // The count comes from the file: never more vertices than the stream holds.
    long n = body->vertex_count;
    long room = dwgkit_blob_remaining(blob) / per_vertex;
    if (n > room) {
        trace_printf("LWPOLYLINE: %ld vertices announced, %ld in its data\n", n, room);
        n = room;
    }
    std::vector<bulge_vertex> vertices(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        double xy[2], value;
        bulge_vertex &r = vertices[static_cast<size_t>(i)];
        if (!dwgkit_blob_read_point2d(blob, xy)) break;
        r.x = xy[0] - b.x;
        r.y = xy[1] - b.y;
        r.z = v.elevation;
        if (bulges && dwgkit_blob_read_double(blob, &value)) r.bulge = value;
        if (widths && dwgkit_blob_read_double(blob, &value)) r.start_width = value;
        if (widths && dwgkit_blob_read_double(blob, &value)) r.end_width = value;
    }
    dwgkit_blob_close(blob);
    return expand_vertices(vertices.data(), static_cast<int>(n), (body->flags & DWGKIT_LWPLINE_CLOSED) ? 1 : 0, count);
}

// ---------------------------------------------------------------------------------------------------------
// Writing a bulge polyline
// ---------------------------------------------------------------------------------------------------------

int emit_bulge_polyline(const dwgkit_entity_body *body, int heavy) {
    attribute_values_rec &v = current_attribute_values;
    if (heavy) {
        // The current entity is the SEQEND now: the POLYLINE's extrusion, loaded by its header, stays in
        // force, and the record describes the POLYLINE.
        restore_polyline_values();
    } else {
        load_entity_extrusion();
    }
    int announced = heavy ? bulge_table.count : (body ? body->lwpolyline.vertex_count : 0);
    if (announced < 0) announced = 0;
    vertex_buffer.count = 0;
    vertex_buffer.request = announced + 1;
    grow_vertex_buffer();
    v.linewidth = 0.0;
    if (heavy)
        v.linewidth = (polyline_header_state.start_width + polyline_header_state.end_width) / 2.0;
    else if (body->lwpolyline.flags & DWGKIT_LWPLINE_CONSTANT_WIDTH)
        v.linewidth = body->lwpolyline.constant_width;
    int count = 0;
    if (heavy && bulge_table_overflow) {
        trace_printf("Polyline of more vertices than memory holds: left out\n");
        reset_bulge_table();
        return 0;
    }
    int closed = heavy ? expand_bulge_vertices(&count) : read_lwpolyline_vertices(&body->lwpolyline, &count);
    vertex_buffer.count = count;
    if (!heavy) format_entity_handle();
    if (kind_is(KIND_POLYGONS)) {
        if (!closed || count < 4) return 0;
        transform_vertex_run(count, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
        v.elevation = vertex_buffer.z[0];
        v.length = 0.0;
        emit_polygon(count, 0);
        return 0;
    }
    if (kind_is(KIND_MULTIPATCH) && (!closed || count < 4)) return 0;
    if (count <= 0) return 0;
    transform_vertex_run(count, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
    emit_vertex_run(count);
    return 0;
}
