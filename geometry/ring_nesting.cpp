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

// Every field is set; the name bytes after their terminators are left as they are (the record is 560 bytes
// and a hatch fills one per ring: clearing it all cost more than the rest of the record).
void fill_ring_record(polygon_part *record, int first, int count) {
    for (double &e : record->extents) e = 0.0;
    record->depth = -1;
    record->parent = -1;
    record->first = first;
    record->count = count;
    std::memcpy(record->layer_handle.bytes, current_attribute_values.layer_handle.bytes, sizeof record->layer_handle.bytes);
    copy_bounded(record->layer_name, current_attribute_values.layer_name, sizeof record->layer_name - 1);
    copy_bounded(record->linetype_name, current_attribute_values.linetype_name, sizeof record->linetype_name - 1);
    record->colour = current_attribute_values.colour;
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
        double e[4] = {RING_EXTENT_START, RING_EXTENT_START, -RING_EXTENT_START, -RING_EXTENT_START};
        // The orientation takes the first point of the smallest x below its own start of 1e100; below this
        // scan's start the two find the same point, so it is kept for the orientation.
        int leftmost = -1;
        for (int k = pool[i].first; k < pool[i].first + pool[i].count; ++k) {
            if (x[k] < e[0]) e[0] = x[k], leftmost = k - pool[i].first;
            if (y[k] < e[1]) e[1] = y[k];
            if (x[k] > e[2]) e[2] = x[k];
            if (y[k] > e[3]) e[3] = y[k];
        }
        std::memcpy(pool[i].extents, e, sizeof e);
        sort[i].width = std::fabs(e[2] - e[0]);
        sort[i].height = std::fabs(e[3] - e[1]);
        sort[i].ring = i;
        sort[i].leftmost = pool[i].count >= 2 ? leftmost : -1;
    }
}

void sort_rings(int n, ring_sort_entry *sort) {
    std::sort(sort, sort + n, [](const ring_sort_entry &a, const ring_sort_entry &b) {
        if (a.width != b.width) return a.width > b.width;
        return a.height > b.height;
    });
}

void nest_rings(int n, polygon_part *pool, ring_sort_entry *sort, double *x, double *y, double *z) {
    find_ring_parents(n, pool, sort, x, y);
    set_ring_depths(n, pool, sort);
    orient_rings_by_depth(n, pool, sort, x, y, z);
}

int find_enclosing_ring(int i, int n, const polygon_part *pool, const ring_sort_entry *sort, const double *x,
                        const double *y) {
    const polygon_part &ri = pool[sort[i].ring];
    std::vector<char> &mark = nesting_family_mark;
    mark.assign(static_cast<size_t>(n), 0);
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

int ring_inside_ring(const polygon_part &a, const polygon_part &b, const double *x, const double *y) {
    if (a.extents[0] < b.extents[0] || a.extents[1] < b.extents[1] || a.extents[2] > b.extents[2] ||
        a.extents[3] > b.extents[3])
        return 0;
    const int last = a.first + a.count - 2;
    for (int k = a.first; k <= last; ++k) {
        int previous = k == a.first ? last : k - 1;
        if (point_in_ring(k, previous, k + 1, b.first, b.count, x, y) != 1) return 0;
    }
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
    const int last = a.first + a.count - 2;
    for (int k = a.first; k <= last; ++k) {
        int previous = k == a.first ? last : k - 1;
        int r = point_in_ring(k, previous, k + 1, b.first, b.count, x, y);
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

void gather_ring_family(int i, int n, const polygon_part *pool, ring_sort_entry *sort, const double *x,
                        const double *y, const double *z) {
    (void)y;
    // Both stores keep their room from family to family (emit_nested_polygons empties them).
    part_point_arrays.count = 0;
    part_point_arrays.request = 0;
    part_starts.count = 0;
    if (!grow_part_starts(std::max(n, RING_PART_ROOM))) return;
    gathered_part_types.clear();
    if (!append_ring_part(pool[sort[i].ring], x, y, z)) return;
    int current = sort[i].ring;
    for (;;) {
        for (int q = i + 1; q < n; ++q) {
            if (sort[q].status != 0 || pool[sort[q].ring].parent != current) continue;
            sort[q].status = -1;
            if (!append_ring_part(pool[sort[q].ring], x, y, z)) return;
        }
        int next = -1;
        for (int q = i + 1; q < n && next < 0; ++q)
            if (sort[q].status == -1) next = q;
        if (next < 0) return;
        sort[next].status = 1;
        current = sort[next].ring;
    }
}

void emit_nested_polygons(int n, polygon_part *pool, ring_sort_entry *sort, double *x, double *y, double *z) {
    for (int i = 0; i < n; ++i) {
        if (sort[i].status != 0) continue;
        sort[i].status = 1;
        gather_ring_family(i, n, pool, sort, x, y, z);
        const polygon_part &lead = pool[sort[i].ring];
        copy_bounded(current_attribute_values.layer_name, lead.layer_name, sizeof current_attribute_values.layer_name - 1);
        copy_bounded(current_attribute_values.linetype_name, lead.linetype_name,
                     sizeof current_attribute_values.linetype_name - 1);
        current_attribute_values.colour = lead.colour;
        if (part_starts.count > 0 && static_cast<int>(gathered_part_types.size()) == part_starts.count) {
            if (output_kind == KIND_MULTIPATCH) {
                if (ring_output_hooks.emit_multipatch)
                    ring_output_hooks.emit_multipatch(part_starts.count, part_starts.items, part_point_arrays.count,
                                                      part_point_arrays.x, part_point_arrays.y, part_point_arrays.z, 0,
                                                      gathered_part_types.data());
            } else if (ring_output_hooks.emit_multipart_polygon) {
                ring_output_hooks.emit_multipart_polygon(part_starts.count, part_starts.items, part_point_arrays.count,
                                                         part_point_arrays.x, part_point_arrays.y, part_point_arrays.z, 0);
            }
        }
        part_point_arrays.count = 0;
        part_starts.count = 0;
    }
    gathered_part_types.clear();
}

int assemble_polygons(int n, polygon_part *pool, double *x, double *y, double *z) {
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
    emit_nested_polygons(n, pool, sort.data(), x, y, z);
    return 0;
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
