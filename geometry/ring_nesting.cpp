// Ring nesting and polygons with holes (see the header). Rings are sorted by size, largest first, so every
// ring comes after each ring that could enclose it; parents are found from the smallest ring upwards, depths
// from the largest downwards; each outermost ring then gathers its family breadth first into one shape.
#include "geometry/ring_nesting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "core/utils.h"
#include "geometry/cleanup.h"
#include "geometry/entity_values.h"
#include "geometry/geom_trace.h"
#include "geometry/vector.h"

ring_output_hooks_rec ring_output_hooks = {};

namespace {

// Part types of the family being gathered, for a multipatch output (even depth outer, odd depth inner).
std::vector<int> gathered_part_types;

// Work lists of the nesting, kept from set to set (refilled, never freed): a drawing of many small hatches
// nests a set for each, and allocating them anew every time cost more than the nesting itself.
std::vector<ring_sort_entry> nesting_sort;  // the sort entries of the set being nested
std::vector<char> nesting_family_mark;      // find_enclosing_ring: positions under the candidate parent
std::vector<char> nesting_family_expanded;  // mark_family_below: positions whose children are marked

bool same_layer_and_colour(const polygon_part &a, const polygon_part &b) {
    return std::memcmp(a.layer_handle.bytes, b.layer_handle.bytes, sizeof a.layer_handle.bytes) == 0 &&
           a.colour == b.colour;
}

// Every field but the names is set (fill_ring_record adds them); the record is 560 bytes and a hatch fills
// one per ring: clearing it all cost more than the rest of the record.
void fill_ring_record_unnamed(polygon_part *record, int first, int count) {
    for (double &e : record->extents) e = 0.0;
    record->depth = -1;
    record->parent = -1;
    record->first = first;
    record->count = count;
    std::memcpy(record->layer_handle.bytes, current_attribute_values.layer_handle.bytes, sizeof record->layer_handle.bytes);
    record->colour = current_attribute_values.colour;
}

// Every field is set; the name bytes after their terminators are left as they are.
void fill_ring_record(polygon_part *record, int first, int count) {
    fill_ring_record_unnamed(record, first, count);
    copy_bounded(record->layer_name, current_attribute_values.layer_name, sizeof record->layer_name - 1);
    copy_bounded(record->linetype_name, current_attribute_values.linetype_name, sizeof record->linetype_name - 1);
}

// Cuts name to at most room characters where it holds no terminator before, as a copy through a ring
// record's field of room characters and back would leave it.
void cut_name_as_ring_record(char *name, size_t room) {
    if (!std::memchr(name, '\0', room + 1)) name[room] = '\0';
}

// Parents, found from the smallest ring upwards.
void find_ring_parents(int n, polygon_part *pool, const ring_sort_entry *sort, const double *x, const double *y) {
    for (int i = n - 1; i >= 0; --i) {
        int j = find_enclosing_ring(i, n, pool, sort, x, y);
        pool[sort[i].ring].parent = j < 0 ? -1 : sort[j].ring;
    }
}

void set_ring_depths(int n, polygon_part *pool, const ring_sort_entry *sort) {
    for (int i = 0; i < n; ++i) {
        polygon_part &r = pool[sort[i].ring];
        r.depth = r.parent < 0 ? 0 : pool[r.parent].depth + 1;
    }
}

// Without Z values in the output the z array is left in drawing order. Each ring is turned on its own
// points alone, so the order the rings are taken in does not matter: by sort position, for the leftmost
// point its extents found.
void orient_rings_by_depth(int n, polygon_part *pool, const ring_sort_entry *sort, double *x, double *y, double *z) {
    const int z_flag = output_shape_type == SHPT_POLYGON ? 0 : 1;
    for (int i = 0; i < n; ++i) {
        const polygon_part &r = pool[sort[i].ring];
        const int wanted = r.depth % 2 == 0 ? RING_CLOCKWISE : RING_COUNTER_CLOCKWISE;
        if (sort[i].leftmost >= 0)
            orient_ring_at(wanted, r.first, r.count, sort[i].leftmost, z_flag, x, y, z);
        else
            orient_ring(wanted, r.first, r.count, z_flag, x, y, z);
    }
}

// Marks every position after j whose ring hangs, at any depth, under the ring at j.
void mark_family_below(int j, int n, const polygon_part *pool, const ring_sort_entry *sort, std::vector<char> &mark) {
    std::fill(mark.begin(), mark.end(), 0);
    std::vector<char> &expanded = nesting_family_expanded;
    expanded.assign(static_cast<size_t>(n), 0);
    const int root = sort[j].ring;
    for (int k = j + 1; k < n; ++k)
        if (pool[sort[k].ring].parent == root) mark[k] = 1;
    for (;;) {
        int k = -1;
        for (int q = j + 1; q < n && k < 0; ++q)
            if (mark[q] && !expanded[q]) k = q;
        if (k < 0) break;
        expanded[k] = 1;
        for (int q = j + 1; q < n; ++q)
            if (!expanded[q] && pool[sort[q].ring].parent == sort[k].ring) mark[q] = 1;
    }
}

} // namespace

void new_hatch_ring(int first, int count, int *pool_count, polygon_part *record) {
    fill_ring_record(record, first, count);
    ++*pool_count;
}

void new_entity_ring(int first, int count, int *pool_count, polygon_part *record) {
    fill_ring_record_unnamed(record, first, count);
    ++*pool_count;
}

int new_island_ring(int first, int count) {
    if (!grow_island_rings()) return 0;
    fill_ring_record(&island_rings.items[island_rings.count], first, count);
    ++island_rings.count;
    return 1;
}

void init_ring_records(int n, polygon_part *pool, ring_sort_entry *sort) {
    for (int i = 0; i < n; ++i) {
        pool[i].depth = -1;
        pool[i].parent = -1;
        sort[i] = ring_sort_entry{0.0, 0.0, 0, 0, -1};
    }
}

void ring_extents(int n, polygon_part *pool, ring_sort_entry *sort, const double *x, const double *y) {
    for (int i = 0; i < n; ++i) {
        double low_x = RING_EXTENT_START, low_y = RING_EXTENT_START;
        double high_x = -RING_EXTENT_START, high_y = -RING_EXTENT_START;
        // The orientation takes the first point of the smallest x below its own start of 1e100; below this
        // scan's start the two find the same point, so it is kept for the orientation.
        int leftmost = -1;
        const int first = pool[i].first, end = pool[i].first + pool[i].count;
        // The bounds are scanned in locals, which the compiler keeps in registers.
        for (int k = first; k < end; ++k) {
            const double px = x[k], py = y[k];
            if (px < low_x) low_x = px, leftmost = k - first;
            if (py < low_y) low_y = py;
            if (px > high_x) high_x = px;
            if (py > high_y) high_y = py;
        }
        const double e[4] = {low_x, low_y, high_x, high_y};
        std::memcpy(pool[i].extents, e, sizeof e);
        sort[i].width = std::fabs(e[2] - e[0]);
        sort[i].height = std::fabs(e[3] - e[1]);
        sort[i].ring = i;
        sort[i].leftmost = pool[i].count >= 2 ? leftmost : -1;
    }
}

void sort_rings(int n, ring_sort_entry *sort) {
    auto larger = [](const ring_sort_entry &a, const ring_sort_entry &b) {
        if (a.width != b.width) return a.width > b.width;
        return a.height > b.height;
    };
    // Most hatches have one ring or two: two are put in order as the sort's insertion step would put them
    // (the second goes first only when it is strictly larger), without the call.
    if (n < 2) return;
    if (n == 2) {
        if (larger(sort[1], sort[0])) std::swap(sort[0], sort[1]);
        return;
    }
    std::sort(sort, sort + n, larger);
}

void nest_rings(int n, polygon_part *pool, ring_sort_entry *sort, double *x, double *y, double *z) {
    find_ring_parents(n, pool, sort, x, y);
    set_ring_depths(n, pool, sort);
    orient_rings_by_depth(n, pool, sort, x, y, z);
}

int find_enclosing_ring(int i, int n, const polygon_part *pool, const ring_sort_entry *sort, const double *x,
                        const double *y) {
    const polygon_part &ri = pool[sort[i].ring];
    // Sized only: mark_family_below clears every mark before any is read.
    std::vector<char> &mark = nesting_family_mark;
    mark.resize(static_cast<size_t>(n));
    for (int j = i - 1; j >= 0; --j) {
        const polygon_part &rj = pool[sort[j].ring];
        if (!same_layer_and_colour(ri, rj)) continue;
        if (!ring_inside_ring(ri, rj, x, y)) continue;
        mark_family_below(j, n, pool, sort, mark);
        bool crosses = false;
        for (int k = j + 1; k < n && !crosses; ++k)
            if (mark[k] && k != i && rings_cross(ri, pool[sort[k].ring], x, y)) crosses = true;
        if (!crosses) return j;
    }
    return -1;
}

int ring_as_rectangle(int first, int count, const double *x, const double *y, ring_rectangle *rect) {
    if (count != 5) return 0;
    const double *rx = x + first, *ry = y + first;
    for (int k = 0; k < 5; ++k)
        if (!(std::fabs(rx[k]) <= RING_RECTANGLE_MAX_COORD && std::fabs(ry[k]) <= RING_RECTANGLE_MAX_COORD)) return 0;
    if (rx[4] != rx[0] || ry[4] != ry[0]) return 0;
    // Edges 0 and 2 upright and 1 and 3 flat, or the other way round: the upright edges alone are crossed.
    int up = -1;
    if (rx[0] == rx[1] && ry[1] == ry[2] && rx[2] == rx[3] && ry[3] == ry[4] && ry[0] != ry[1]) up = 0;
    else if (ry[0] == ry[1] && rx[1] == rx[2] && ry[2] == ry[3] && rx[3] == rx[4] && ry[1] != ry[2]) up = 1;
    if (up < 0) return 0;
    rect->xa = rx[up];
    rect->xb = rx[up + 2];
    rect->ylow = std::min(ry[up], ry[up + 1]);
    rect->yhigh = std::max(ry[up], ry[up + 1]);
    return 1;
}

int point_in_rectangle(const ring_rectangle &rect, double px, double py) {
    if (!(std::fabs(px) <= RING_RECTANGLE_MAX_COORD && std::fabs(py) <= RING_RECTANGLE_MAX_COORD)) return -2;
    // An upright edge's crossing is its own x exactly (no overflow below the coordinate bound), so only a
    // point that close to one goes to the boundary rules of point_in_ring.
    if (std::fabs(rect.xa - px) < RING_BOUNDARY_TOL || std::fabs(rect.xb - px) < RING_BOUNDARY_TOL) return -2;
    if (!(rect.ylow <= py && py < rect.yhigh)) return 0;
    return ((px < rect.xa ? 1 : 0) + (px < rect.xb ? 1 : 0)) % 2;
}

// point_in_ring for point k of ring a against ring b, by its rectangle where b is one (rect not null).
static int point_of_ring_in_ring(int k, const polygon_part &a, const polygon_part &b, const ring_rectangle *rect,
                                 const double *x, const double *y) {
    if (rect) {
        const int r = point_in_rectangle(*rect, x[k], y[k]);
        if (r != -2) return r;
    }
    const int last = a.first + a.count - 2;
    return point_in_ring(k, k == a.first ? last : k - 1, k + 1, b.first, b.count, x, y);
}

int ring_inside_ring(const polygon_part &a, const polygon_part &b, const double *x, const double *y) {
    if (a.extents[0] < b.extents[0] || a.extents[1] < b.extents[1] || a.extents[2] > b.extents[2] ||
        a.extents[3] > b.extents[3])
        return 0;
    ring_rectangle box;
    const ring_rectangle *rect = ring_as_rectangle(b.first, b.count, x, y, &box) ? &box : nullptr;
    const int last = a.first + a.count - 2;
    for (int k = a.first; k <= last; ++k)
        if (point_of_ring_in_ring(k, a, b, rect, x, y) != 1) return 0;
    return 1;
}

int point_in_ring(int p, int previous, int next, int first, int count, const double *x, const double *y) {
    const point3d pp{x[p], y[p], 0.0}, pprev{x[previous], y[previous], 0.0}, pnext{x[next], y[next], 0.0};
    int crossings = 0;
    for (int k = first; k <= first + count - 2; ++k) {
        const double ky = y[k], k1y = y[k + 1];
        if (!((ky <= pp.y && pp.y < k1y) || (k1y <= pp.y && pp.y < ky))) continue;
        const double xc = x[k] + (x[k + 1] - x[k]) * (pp.y - ky) / (k1y - ky);
        if (std::fabs(xc - pp.x) < RING_BOUNDARY_TOL) {
            const int kp = k == first ? first + count - 2 : k - 1;
            const point3d vk{x[k], y[k], 0.0}, vk1{x[k + 1], y[k + 1], 0.0}, vprev{x[kp], y[kp], 0.0};
            const int kinds[4] = {segment_intersection_kind(&pp, &pprev, &vk, &vprev),
                                  segment_intersection_kind(&pp, &pnext, &vk, &vprev),
                                  segment_intersection_kind(&pp, &pnext, &vk, &vk1),
                                  segment_intersection_kind(&pp, &pprev, &vk, &vk1)};
            bool shared = false;
            for (int kind : kinds) {
                if (kind == SEGMENTS_OVERLAP) return -1;
                if (kind == SEGMENTS_SHARE_END) shared = true;
            }
            if (shared) {
                ++crossings;
                continue;
            }
        }
        if (pp.x < xc) ++crossings;
    }
    return crossings % 2;
}

int rings_cross(const polygon_part &a, const polygon_part &b, const double *x, const double *y) {
    if (!extents_overlap(a, b)) return 0;
    bool inside = false, outside = false;
    ring_rectangle box;
    const ring_rectangle *rect = ring_as_rectangle(b.first, b.count, x, y, &box) ? &box : nullptr;
    const int last = a.first + a.count - 2;
    for (int k = a.first; k <= last; ++k) {
        int r = point_of_ring_in_ring(k, a, b, rect, x, y);
        if (r < 0) return 1;
        if (r == 1) inside = true;
        else outside = true;
        if (inside && outside) return 1;
    }
    return 0;
}

// A's left edge within B's x range and its bottom or top edge within B's y range, or the same the other way
// round; bounds included. Two extents that overlap only as a cross count as apart.
bool extents_overlap(const polygon_part &a, const polygon_part &b) {
    auto one_way = [](const polygon_part &p, const polygon_part &q) {
        const bool left_in = q.extents[0] <= p.extents[0] && p.extents[0] <= q.extents[2];
        const bool bottom_in = q.extents[1] <= p.extents[1] && p.extents[1] <= q.extents[3];
        const bool top_in = q.extents[1] <= p.extents[3] && p.extents[3] <= q.extents[3];
        return left_in && (bottom_in || top_in);
    };
    return one_way(a, b) || one_way(b, a);
}

int append_ring_part(const polygon_part &r, const double *x, const double *y, const double *z) {
    if (!grow_part_starts(part_starts.count + 1)) return 0;
    part_point_arrays.request = part_point_arrays.count + r.count;
    if (!grow_part_arrays()) return 0;
    part_starts.items[part_starts.count++] = part_point_arrays.count;
    for (int k = 0; k < r.count; ++k) {
        part_point_arrays.x[part_point_arrays.count + k] = x[r.first + k];
        part_point_arrays.y[part_point_arrays.count + k] = y[r.first + k];
        part_point_arrays.z[part_point_arrays.count + k] = z[r.first + k];
    }
    part_point_arrays.count += r.count;
    gathered_part_types.push_back(r.depth % 2 == 0 ? SHPP_OUTERRING : SHPP_INNERRING);
    return 1;
}

namespace {

// Sort positions of the family being gathered, in the order of its parts (the outermost ring first); its
// room is kept from family to family.
std::vector<int> family_positions;

// Empties the part stores for a family of a set of n rings (they keep their room). 0 when memory ran out.
int start_ring_family(int n) {
    part_point_arrays.count = 0;
    part_point_arrays.request = 0;
    part_starts.count = 0;
    if (!grow_part_starts(std::max(n, RING_PART_ROOM))) return 0;
    gathered_part_types.clear();
    return 1;
}

// The family of the ring at sort position i into family_positions, breadth first: each ring's children
// by sort position after it, every ring of the family marked as gathered.
void collect_ring_family(int i, int n, const polygon_part *pool, ring_sort_entry *sort) {
    family_positions.clear();
    family_positions.push_back(i);
    int current = sort[i].ring;
    for (;;) {
        for (int q = i + 1; q < n; ++q) {
            if (sort[q].status != 0 || pool[sort[q].ring].parent != current) continue;
            sort[q].status = -1;
            family_positions.push_back(q);
        }
        int next = -1;
        for (int q = i + 1; q < n && next < 0; ++q)
            if (sort[q].status == -1) next = q;
        if (next < 0) return;
        sort[next].status = 1;
        current = sort[next].ring;
    }
}

// The collected family's rings copied as the parts of part_point_arrays. Where memory runs out, the rings
// not copied yet are left to be written on their own, as they would be had the gathering stopped there.
void copy_family_parts(const polygon_part *pool, ring_sort_entry *sort, const double *x, const double *y,
                       const double *z) {
    for (size_t f = 0; f < family_positions.size(); ++f) {
        if (append_ring_part(pool[sort[family_positions[f]].ring], x, y, z)) continue;
        for (size_t g = f + 1; g < family_positions.size(); ++g) sort[family_positions[g]].status = 0;
        return;
    }
}

// The first point of the collected family when its rings lie one after the other in the pool's points in
// the order of its parts (a hatch's outer path read before its islands), or -1. Such a family is handed to
// the writer where it lies: its parts need no copy of their own.
int family_run_first(const polygon_part *pool, const ring_sort_entry *sort) {
    const int first = pool[sort[family_positions[0]].ring].first;
    int at = first;
    for (int q : family_positions) {
        const polygon_part &r = pool[sort[q].ring];
        if (r.first != at) return -1;
        at += r.count;
    }
    return first;
}

// The part starts and types of the collected family lying from point first on, counted from there; the
// family's points.
int place_family_parts(const polygon_part *pool, const ring_sort_entry *sort, int first) {
    int at = 0;
    for (int q : family_positions) {
        const polygon_part &r = pool[sort[q].ring];
        part_starts.items[part_starts.count++] = r.first - first;
        gathered_part_types.push_back(r.depth % 2 == 0 ? SHPP_OUTERRING : SHPP_INNERRING);
        at += r.count;
    }
    return at;
}

// emit_nested_polygons; with named 0 the records hold no names, every ring being of the current entity,
// whose names are then cut as the records' fields would cut them.
void emit_ring_families(int n, polygon_part *pool, ring_sort_entry *sort, double *x, double *y, double *z,
                        int named) {
    if (!named) {
        cut_name_as_ring_record(current_attribute_values.layer_name, sizeof pool->layer_name - 1);
        cut_name_as_ring_record(current_attribute_values.linetype_name, sizeof pool->linetype_name - 1);
    }
    const bool polygons = output_kind != KIND_MULTIPATCH;
    for (int i = 0; i < n; ++i) {
        if (sort[i].status != 0) continue;
        sort[i].status = 1;
        double *px = part_point_arrays.x, *py = part_point_arrays.y, *pz = part_point_arrays.z;
        int total = 0;
        if (start_ring_family(n)) {
            collect_ring_family(i, n, pool, sort);
            const int first = polygons && z ? family_run_first(pool, sort) : -1;
            if (first >= 0) {
                total = place_family_parts(pool, sort, first);
                px = x + first, py = y + first, pz = z + first;
            } else {
                copy_family_parts(pool, sort, x, y, z);
                px = part_point_arrays.x, py = part_point_arrays.y, pz = part_point_arrays.z;
                total = part_point_arrays.count;
            }
        }
        const polygon_part &lead = pool[sort[i].ring];
        if (named) {
            copy_bounded(current_attribute_values.layer_name, lead.layer_name,
                         sizeof current_attribute_values.layer_name - 1);
            copy_bounded(current_attribute_values.linetype_name, lead.linetype_name,
                         sizeof current_attribute_values.linetype_name - 1);
        }
        current_attribute_values.colour = lead.colour;
        if (part_starts.count > 0 && static_cast<int>(gathered_part_types.size()) == part_starts.count) {
            if (!polygons) {
                if (ring_output_hooks.emit_multipatch)
                    ring_output_hooks.emit_multipatch(part_starts.count, part_starts.items, total, px, py, pz, 0,
                                                      gathered_part_types.data());
            } else if (ring_output_hooks.emit_multipart_polygon) {
                ring_output_hooks.emit_multipart_polygon(part_starts.count, part_starts.items, total, px, py, pz, 0);
            }
        }
        part_point_arrays.count = 0;
        part_starts.count = 0;
    }
    gathered_part_types.clear();
}

// assemble_polygons; named as emit_ring_families takes it.
int assemble_ring_set(int n, polygon_part *pool, double *x, double *y, double *z, int named) {
    if (!pool) {
        geometry_trace("BAD ERROR!!?? : polygon_part==NULL :\n");
        return 0;
    }
    if (n <= 0) return 0;
    std::vector<ring_sort_entry> &sort = nesting_sort;
    sort.resize(static_cast<size_t>(n));
    init_ring_records(n, pool, sort.data());
    ring_extents(n, pool, sort.data(), x, y);
    sort_rings(n, sort.data());
    nest_rings(n, pool, sort.data(), x, y, z);
    emit_ring_families(n, pool, sort.data(), x, y, z, named);
    return 0;
}

} // namespace

void gather_ring_family(int i, int n, const polygon_part *pool, ring_sort_entry *sort, const double *x,
                        const double *y, const double *z) {
    // Both stores keep their room from family to family (emit_nested_polygons empties them).
    if (!start_ring_family(n)) return;
    collect_ring_family(i, n, pool, sort);
    copy_family_parts(pool, sort, x, y, z);
}

void emit_nested_polygons(int n, polygon_part *pool, ring_sort_entry *sort, double *x, double *y, double *z) {
    emit_ring_families(n, pool, sort, x, y, z, 1);
}

int assemble_polygons(int n, polygon_part *pool, double *x, double *y, double *z) {
    return assemble_ring_set(n, pool, x, y, z, 1);
}

int assemble_entity_polygons(int n, polygon_part *pool, double *x, double *y, double *z) {
    return assemble_ring_set(n, pool, x, y, z, 0);
}

void find_ring_part_starts() {
    const int p = part_starts.count;
    for (int j = 0; j < p; ++j) part_starts.items[j] = hatch_line_rings.items[hatch_line_rings.count - p + j].first;
}

void emit_hatch_contours(int n) {
    switch (output_shape_type) {
    case SHPT_POINT:
    case SHPT_POINTZ:
        for (int k = 0; k < n; ++k)
            if (ring_output_hooks.run_outside_area && ring_output_hooks.emit_point &&
                !ring_output_hooks.run_outside_area(1, &vertex_buffer.x[k], &vertex_buffer.y[k]))
                ring_output_hooks.emit_point(k, 0);
        break;
    case SHPT_ARC:
    case SHPT_ARCZ:
        if (ring_output_hooks.emit_multipart_line)
            ring_output_hooks.emit_multipart_line(part_starts.count, part_starts.items, n, vertex_buffer.x,
                                                  vertex_buffer.y, vertex_buffer.z, 1);
        break;
    default:
        break;
    }
}

int append_run_as_part(int n, const point3d *points) {
    if (!grow_part_starts(part_starts.count + 1)) return 0;
    vertex_buffer.request = vertex_buffer.count + n;
    if (!grow_vertex_buffer()) return 0;
    part_starts.items[part_starts.count] = vertex_buffer.count;
    for (int k = 0; k < n; ++k) {
        vertex_buffer.x[vertex_buffer.count + k] = points[k].x;
        vertex_buffer.y[vertex_buffer.count + k] = points[k].y;
        vertex_buffer.z[vertex_buffer.count + k] = points[k].z;
    }
    vertex_buffer.count += n;
    ++part_starts.count;
    return 1;
}
