// Polyface meshes and multipatch triangle runs.
//
// A polyface mesh arrives as polyface vertices and face records between its POLYLINE and its SEQEND; the
// SEQEND writes it. For MultiPatch output, runs of triangles that turn about one vertex become a triangle
// fan and runs that advance along a band a triangle strip; every other face is an outer ring (polyface) or
// a ring (polygon mesh cell).
#include "engine/handlers_polyface.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <shapefil.h>

#include "core/buffers.h"
#include "core/output.h"
#include "core/settings.h"
#include "engine/handlers_polyline.h"
#include "engine/walk.h"
#include "engine/writers.h"
#include "geometry/transform.h"
#include "geometry/vector.h"

// Face records that name a vertex the mesh does not have, traced once per figure.
static int bad_face_traced = 0;

// ---------------------------------------------------------------------------------------------------------
// Collecting
// ---------------------------------------------------------------------------------------------------------

void store_polyface_vertex() {
    const dwgkit_point &p = current_entity_body->vertex.location;
    if (output_kind == KIND_POINTS) add_drawing_point(p.x, p.y, p.z);
    if (!grow_mesh_vertices()) return;
    mesh_vertex.items[mesh_vertex.count++] =
        point3d{p.x - block_base_point.x, p.y - block_base_point.y, p.z - block_base_point.z};
}

void store_polyface_face() {
    const dwgkit_vertex &vx = current_entity_body->vertex;
    if (!grow_polyface_faces()) return;
    polyface_face &face = polyface_faces.items[polyface_faces.count++];
    std::memset(&face, 0, sizeof face);
    int count = vx.index_count;
    if (count < 0) count = 0;
    if (count > FACE_MAX_INDICES) count = FACE_MAX_INDICES;
    face.index_count = static_cast<short>(count);
    for (int j = 0; j < FACE_MAX_INDICES; ++j) face.indices[j] = -1;
    for (int j = 0; j < count; ++j) {
        int i = vx.index[j];
        if (i > 0) {
            face.visible_edges |= static_cast<unsigned short>(1u << j);
            face.indices[j] = i - 1;
        } else {
            face.indices[j] = -i - 1;
        }
    }
}

void free_polyface_figure() {
    free_mesh_vertices();
    free_polyface_faces();
    bad_face_traced = 0;
}

int polyface_face_usable(int f) {
    const polyface_face &face = polyface_faces.items[f];
    bool ok = face.index_count >= 1 && face.index_count <= FACE_MAX_INDICES;
    for (int j = 0; ok && j < face.index_count; ++j)
        ok = face.indices[j] >= 0 && face.indices[j] < mesh_vertex.count;
    if (!ok && !bad_face_traced) {
        trace_printf("Polyface face %d names a vertex the mesh does not have: face left out\n", f + 1);
        bad_face_traced = 1;
    }
    return ok ? 1 : 0;
}

// Vertex j of face f through the run transform into vertex_buffer. 1, or 0 when memory ran out.
static int add_face_vertex(int f, int j) {
    const point3d &p = mesh_vertex.items[polyface_faces.items[f].indices[j]];
    return add_transformed_point(p.x, p.y, p.z);
}

// The face's vertices and its first vertex again. 1, or 0 when memory ran out.
static int add_face_ring(int f) {
    int n = polyface_faces.items[f].index_count;
    for (int j = 0; j < n; ++j)
        if (!add_face_vertex(f, j)) return 0;
    return add_face_vertex(f, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Polygons and lines
// ---------------------------------------------------------------------------------------------------------

void write_polyface_polygons() {
    bool elevation_set = false;
    for (int f = 0; f < polyface_faces.count && !writers_error; ++f) {
        if (!polyface_face_usable(f)) continue;
        if (!elevation_set) {
            current_attribute_values.elevation = mesh_vertex.items[polyface_faces.items[f].indices[0]].z;
            elevation_set = true;
        }
        vertex_buffer.count = 0;
        if (!add_face_ring(f)) return;
        emit_polygon(vertex_buffer.count, 1);
    }
}

// The visible edges of face f as parts: a visible edge after an invisible one (or the first edge) starts a
// part with its start vertex; every visible edge adds its end vertex. 1, or 0 when memory ran out.
static int add_visible_edges(int f, int *parts) {
    const polyface_face &face = polyface_faces.items[f];
    int n = face.index_count;
    bool previous_visible = false;
    for (int j = 0; j < n; ++j) {
        bool visible = (face.visible_edges >> j) & 1u;
        if (visible) {
            if (!previous_visible) {
                part_starts.items[(*parts)++] = vertex_buffer.count;
                if (!add_face_vertex(f, j)) return 0;
            }
            if (!add_face_vertex(f, (j + 1) % n)) return 0;
        }
        previous_visible = visible;
    }
    return 1;
}

void write_polyface_lines() {
    int faces = polyface_faces.count;
    if (faces <= 0) return;
    bool edges = polygon_settings.invis_3dface_edges == 0;
    if (!alloc_part_starts(edges ? 2 * faces : faces)) return;
    vertex_buffer.count = 0;
    int parts = 0;
    bool ok = true;
    for (int f = 0; ok && f < faces; ++f) {
        if (!polyface_face_usable(f)) continue;
        if (edges) {
            ok = add_visible_edges(f, &parts) != 0;
        } else {
            part_starts.items[parts++] = vertex_buffer.count;
            ok = add_face_ring(f) != 0;
        }
    }
    if (ok && parts > 0)
        emit_multipart_line(parts, part_starts.items, vertex_buffer.count, vertex_buffer.x, vertex_buffer.y,
                            vertex_buffer.z, 1);
    free_part_starts();
}

// ---------------------------------------------------------------------------------------------------------
// MultiPatch parts
// ---------------------------------------------------------------------------------------------------------

// The parts of the figure being written: starts in part_starts, types in index_list.
struct multipatch_parts {
    int count;                  // parts recorded
    int capacity;               // room in both lists
    bool one_per_shape;         // OnePartPerShape: each part written at once as a record of its own
    bool ok;                    // no growth failed
};

static bool begin_parts(multipatch_parts &mp, int capacity) {
    mp.count = 0;
    mp.capacity = capacity;
    mp.one_per_shape = output_settings.OnePartPerShape != 0;
    mp.ok = capacity > 0 && alloc_part_starts(capacity) && alloc_index_list(capacity);
    vertex_buffer.count = 0;
    return mp.ok;
}

// Opens a part of the type at the end of vertex_buffer.
static void open_part(multipatch_parts &mp, int type) {
    if (mp.one_per_shape) vertex_buffer.count = 0;
    part_starts.items[mp.count] = vertex_buffer.count;
    index_list.items[mp.count] = type;
    ++mp.count;
    part_starts.count = index_list.count = mp.count;
}

// Closes the part just filled: written at once in one-part-per-shape mode.
static void close_part(multipatch_parts &mp) {
    if (!mp.one_per_shape || writers_error) return;
    write_multipatch_part_record(vertex_buffer.count, &index_list.items[mp.count - 1]);
}

static void add_point(multipatch_parts &mp, const point3d &p) {
    if (mp.ok && !add_transformed_point(p.x, p.y, p.z)) mp.ok = false;
}

// Writes the parts together (unless each went at once) and frees the lists.
static void end_parts(multipatch_parts &mp) {
    if (mp.ok && !mp.one_per_shape && mp.count > 0 && !writers_error) {
        multipatch_part_types = index_list.items;
        emit_multipatch(mp.count, part_starts.items, vertex_buffer.count, vertex_buffer.x, vertex_buffer.y,
                        vertex_buffer.z, 1);
        multipatch_part_types = nullptr;
    }
    free_part_starts();
    free_index_list();
}

// ---------------------------------------------------------------------------------------------------------
// Polyface fans and strips
// ---------------------------------------------------------------------------------------------------------

// The three indices of a triangle face.
struct triangle {
    int v[3];
};

static bool holds(const triangle &t, int vertex) { return t.v[0] == vertex || t.v[1] == vertex || t.v[2] == vertex; }

// The vertex of t other than a and b, when t holds both; a triangle without a third distinct vertex gives
// b. -1 when t does not hold both.
static int third_vertex(const triangle &t, int a, int b) {
    if (!holds(t, a) || !holds(t, b)) return -1;
    for (int k = 0; k < 3; ++k)
        if (t.v[k] != a && t.v[k] != b) return t.v[k];
    return b;
}

// Faces f to f + n - 1 are usable triangles: their indices into tri.
static bool triangles_at(int f, int n, triangle *tri) {
    for (int k = 0; k < n; ++k) {
        if (polyface_faces.items[f + k].index_count != 3 || !polyface_face_usable(f + k)) return false;
        for (int j = 0; j < 3; ++j) tri[k].v[j] = polyface_faces.items[f + k].indices[j];
    }
    return true;
}

// The first vertex of t0 that each of the others holds (count others); -1 when none.
static int first_common_vertex(const triangle &t0, const triangle *others, int count) {
    for (int k = 0; k < 3; ++k) {
        bool all = true;
        for (int o = 0; o < count && all; ++o) all = holds(others[o], t0.v[k]);
        if (all) return t0.v[k];
    }
    return -1;
}

// Shared (the later vertex of t0 besides the centre that t1 holds) and other (t0's remaining vertex).
static bool shared_and_other(const triangle &t0, const triangle &t1, int centre, int *shared, int *other) {
    *shared = -1;
    for (int k = 0; k < 3; ++k)
        if (t0.v[k] != centre && holds(t1, t0.v[k])) *shared = t0.v[k];
    if (*shared < 0) return false;
    *other = third_vertex(t0, centre, *shared);
    return *other >= 0;
}

// Fan of faces f to f + 3 about one vertex: the six vertex indices into points. False when it is none.
static bool polyface_fan(int f, int points[6]) {
    if (f >= polyface_faces.count - 4) return false;
    triangle t[4];
    if (!triangles_at(f, 4, t)) return false;
    int centre = first_common_vertex(t[0], t + 1, 3);
    if (centre < 0) return false;
    int shared, other;
    if (!shared_and_other(t[0], t[1], centre, &shared, &other)) return false;
    int new1 = third_vertex(t[1], centre, shared);
    int new2 = new1 < 0 ? -1 : third_vertex(t[2], centre, new1);
    int new3 = new2 < 0 ? -1 : third_vertex(t[3], centre, new2);
    if (new1 < 0 || new2 < 0 || new3 < 0) return false;
    const int run[6] = {centre, other, shared, new1, new2, new3};
    std::memcpy(points, run, sizeof run);
    return true;
}

// Strip of faces f to f + 2: the five vertex indices into points. False when it is none.
static bool polyface_strip(int f, int points[5]) {
    if (f >= polyface_faces.count - 4) return false;
    triangle t[3];
    if (!triangles_at(f, 3, t)) return false;
    int centre = first_common_vertex(t[0], t + 1, 2);
    if (centre < 0) return false;
    int shared, other;
    if (!shared_and_other(t[0], t[1], centre, &shared, &other)) return false;
    int new1 = third_vertex(t[1], centre, shared);
    int new2 = new1 < 0 ? -1 : third_vertex(t[2], centre, new1);
    if (new1 < 0 || new2 < 0) return false;
    const int run[5] = {other, shared, centre, new1, new2};
    std::memcpy(points, run, sizeof run);
    return true;
}

// One part of the vertex indices.
static void add_index_part(multipatch_parts &mp, int type, const int *indices, int n) {
    open_part(mp, type);
    for (int k = 0; k < n; ++k) add_point(mp, mesh_vertex.items[indices[k]]);
    close_part(mp);
}

void write_polyface_multipatch() {
    int faces = polyface_faces.count;
    multipatch_parts mp;
    if (!begin_parts(mp, faces)) {
        end_parts(mp);
        return;
    }
    bool runs = polygon_settings.OutputFanStrip != 0;
    for (int f = 0; f < faces && mp.ok && !writers_error;) {
        int run[6];
        if (runs && polyface_fan(f, run)) {
            add_index_part(mp, SHPP_TRIFAN, run, 6);
            f += 4;
        } else if (runs && polyface_strip(f, run)) {
            add_index_part(mp, SHPP_TRISTRIP, run, 5);
            f += 3;
        } else {
            if (polyface_face_usable(f)) {
                const polyface_face &face = polyface_faces.items[f];
                int ring[FACE_MAX_INDICES + 1];
                for (int j = 0; j < face.index_count; ++j) ring[j] = face.indices[j];
                ring[face.index_count] = face.indices[0];
                add_index_part(mp, SHPP_OUTERRING, ring, face.index_count + 1);
            }
            f += 1;
        }
    }
    end_parts(mp);
}

// ---------------------------------------------------------------------------------------------------------
// Polygon mesh as MultiPatch
// ---------------------------------------------------------------------------------------------------------

static bool same_corner(const point3d &a, const point3d &b) { return points_equal_3d_ref(&a, &b, 0) != 0; }

// Position (0 to 2) of p among the triangle's corners, -1 when absent.
static int corner_position(const mesh_patch &t, const point3d &p) {
    for (int k = 0; k < t.corner_count; ++k)
        if (same_corner(t.corners[k], p)) return k;
    return -1;
}

// Corners of a that b holds.
static int shared_corners(const mesh_patch &a, const mesh_patch &b) {
    int n = 0;
    for (int k = 0; k < a.corner_count; ++k) n += corner_position(b, a.corners[k]) >= 0;
    return n;
}

// The patch of cell (r, c): its distinct corners in the order (r, c), (r, c+1), (r+1, c+1), (r+1, c).
static mesh_patch cell_patch(int r, int c) {
    mesh_patch p;
    std::memset(&p, 0, sizeof p);
    const point3d corners[4] = {mesh_grid_point(r, c), mesh_grid_point(r, c + 1), mesh_grid_point(r + 1, c + 1),
                                mesh_grid_point(r + 1, c)};
    p.corners[p.corner_count++] = corners[0];
    for (int k = 1; k < 4; ++k)
        if (!same_corner(corners[k], p.corners[p.corner_count - 1])) p.corners[p.corner_count++] = corners[k];
    if (p.corner_count > 1 && same_corner(p.corners[p.corner_count - 1], p.corners[0])) --p.corner_count;
    p.strip_start = p.fan_centre = p.second = p.new_corner = -1;
    return p;
}

// The position in t of its corner that is neither at position a nor b (-1 when none).
static int remaining_position(const mesh_patch &t, int a, int b) {
    for (int k = 0; k < 3; ++k)
        if (k != a && k != b) return k;
    return -1;
}

// Consecutive triangles at q: count of them, each sharing exactly two corners with the next up to the last
// pair the test needs (pairs of them).
static bool triangle_run(const std::vector<mesh_patch> &patches, int q, int count, int pairs) {
    for (int k = 0; k < count; ++k)
        if (patches[q + k].corner_count != 3) return false;
    for (int k = 0; k < pairs; ++k)
        if (shared_corners(patches[q + k], patches[q + k + 1]) != 2) return false;
    return true;
}

// The first corner of P0 that P1 and P2 hold, as a position of P0 (-1 when none).
static int mesh_centre(const mesh_patch &p0, const mesh_patch &p1, const mesh_patch &p2) {
    for (int k = 0; k < 3; ++k)
        if (corner_position(p1, p0.corners[k]) >= 0 && corner_position(p2, p0.corners[k]) >= 0) return k;
    return -1;
}

// P continues the fan from the triangle before it: it holds the centre and that triangle's new corner; its
// third corner is its new one. Records the positions in p.
static bool fan_continues(mesh_patch &p, const point3d &centre, const point3d &previous_new) {
    int c = corner_position(p, centre), s = corner_position(p, previous_new);
    if (c < 0 || s < 0 || c == s) return false;
    p.fan_centre = c;
    p.second = s;
    p.new_corner = remaining_position(p, c, s);
    return p.new_corner >= 0;
}

// Fan of patches q to q + 3: its six points. False when it is none.
static bool mesh_fan(std::vector<mesh_patch> &patches, int q, point3d points[6]) {
    int kept = static_cast<int>(patches.size());
    if (q >= kept - 3 || !triangle_run(patches, q, 4, 2)) return false;
    mesh_patch &p0 = patches[q], &p1 = patches[q + 1];
    int c0 = mesh_centre(p0, p1, patches[q + 2]);
    if (c0 < 0) return false;
    int s0 = -1;
    for (int k = 0; k < 3; ++k)
        if (k != c0 && corner_position(p1, p0.corners[k]) >= 0) s0 = k;
    if (s0 < 0) return false;
    p0.fan_centre = c0;
    p0.second = s0;
    p0.strip_start = remaining_position(p0, c0, s0);
    const point3d centre = p0.corners[c0];
    if (!fan_continues(p1, centre, p0.corners[s0])) return false;
    if (!fan_continues(patches[q + 2], centre, p1.corners[p1.new_corner])) return false;
    if (!fan_continues(patches[q + 3], centre, patches[q + 2].corners[patches[q + 2].new_corner])) return false;
    points[0] = centre;
    points[1] = p0.corners[p0.strip_start];
    points[2] = p0.corners[s0];
    points[3] = p1.corners[p1.new_corner];
    points[4] = patches[q + 2].corners[patches[q + 2].new_corner];
    points[5] = patches[q + 3].corners[patches[q + 3].new_corner];
    return true;
}

// Strip of patches q to q + 2: its five points. False when it is none.
static bool mesh_strip(std::vector<mesh_patch> &patches, int q, point3d points[5]) {
    int kept = static_cast<int>(patches.size());
    if (q >= kept - 2 || !triangle_run(patches, q, 3, 2)) return false;
    mesh_patch &p0 = patches[q], &p1 = patches[q + 1], &p2 = patches[q + 2];
    int c0 = mesh_centre(p0, p1, p2);
    if (c0 < 0) return false;
    int o0 = -1;
    for (int k = 0; k < 3; ++k)
        if (k != c0 && corner_position(p1, p0.corners[k]) < 0) o0 = k;
    if (o0 < 0) return false;
    int s0 = remaining_position(p0, c0, o0);
    p0.strip_start = o0;
    p0.fan_centre = c0;
    p0.second = s0;
    const point3d centre = p0.corners[c0], shared = p0.corners[s0];
    int c1 = corner_position(p1, centre), s1 = corner_position(p1, shared);
    if (c1 < 0 || s1 < 0 || c1 == s1) return false;
    p1.fan_centre = c1;
    p1.second = s1;
    p1.new_corner = remaining_position(p1, c1, s1);
    // P2's new corner: neither the centre nor a corner P1 holds.
    int n2 = -1;
    for (int k = 0; k < 3; ++k)
        if (!same_corner(p2.corners[k], centre) && corner_position(p1, p2.corners[k]) < 0) n2 = k;
    if (p1.new_corner < 0 || n2 < 0) return false;
    p2.new_corner = n2;
    points[0] = p0.corners[o0];
    points[1] = shared;
    points[2] = centre;
    points[3] = p1.corners[p1.new_corner];
    points[4] = p2.corners[n2];
    return true;
}

static void add_corner_part(multipatch_parts &mp, int type, const point3d *points, int n) {
    open_part(mp, type);
    for (int k = 0; k < n; ++k) add_point(mp, points[k]);
    close_part(mp);
}

void write_mesh_multipatch(int rows) {
    const polyline_header_state_rec &st = polyline_header_state;
    if (!mesh_grid || rows < 2 || st.grid_n < 2) return;
    std::vector<mesh_patch> patches;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < st.grid_n; ++c) {
            mesh_patch p = cell_patch(r, c);
            if (p.corner_count >= 3) patches.push_back(p);
        }
    int kept = static_cast<int>(patches.size());
    multipatch_parts mp;
    if (!begin_parts(mp, kept)) {
        end_parts(mp);
        return;
    }
    bool runs = polygon_settings.OutputFanStrip != 0;
    for (int q = 0; q < kept && mp.ok && !writers_error;) {
        point3d run[6];
        if (runs && mesh_fan(patches, q, run)) {
            add_corner_part(mp, SHPP_TRIFAN, run, 6);
            q += 4;
        } else if (runs && mesh_strip(patches, q, run)) {
            add_corner_part(mp, SHPP_TRISTRIP, run, 5);
            q += 3;
        } else {
            const mesh_patch &p = patches[q];
            point3d ring[5];
            for (int k = 0; k < p.corner_count; ++k) ring[k] = p.corners[k];
            ring[p.corner_count] = p.corners[0];
            add_corner_part(mp, runs ? SHPP_OUTERRING : SHPP_RING, ring, p.corner_count + 1);
            q += 1;
        }
    }
    end_parts(mp);
}
