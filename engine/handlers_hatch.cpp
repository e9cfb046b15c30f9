// Hatch and MPOLYGON handlers (see the header).
#include "engine/handlers_hatch.h"

#include "core/buffers.h"
#include "engine/handlers_line.h"
#include "engine/handlers_pending.h"
#include "engine/walk.h"
#include "geometry/geom_trace.h"
#include "geometry/hatch_paths.h"
#include "geometry/ring_nesting.h"
#include "geometry/transform.h"

int process_hatch_to_polygon() {
    geometry_trace("process_hatch_to_polygon\n");
    load_entity_extrusion();
    if (read_hatch_rings() > 0) {
        // Every point is placed on its own, so the rings are placed in one run.
        transform_vertex_run(hatch_point_store.count, hatch_point_store.x, hatch_point_store.y, hatch_point_store.z);
        assemble_entity_polygons(hatch_rings.count, hatch_rings.items, hatch_point_store.x, hatch_point_store.y,
                                 hatch_point_store.z);
    }
    // The ring records keep their room for the next hatch; the run's end frees them.
    hatch_rings.count = 0;
    return 0;
}

int process_hatch_to_lines() {
    load_entity_extrusion();
    const int paths = read_hatch_paths(0);
    vertex_buffer.count = 0;
    int parts = 0;
    for (int i = 0; i < paths; ++i) {
        const int n = count_path_ring_points(i);
        if (n < 1) continue;
        if (nesting_depth == 0) {
            vertex_buffer.request = vertex_buffer.count + n + 2;
            if (!grow_hatch_line_rings() || !grow_vertex_buffer()) break;
            const int first = vertex_buffer.count;
            new_hatch_ring(first, n, &hatch_line_rings.count, &hatch_line_rings.items[hatch_line_rings.count]);
            ++parts;
            copy_path_ring(i, vertex_buffer.x + first, vertex_buffer.y + first, vertex_buffer.z + first);
            transform_vertex_run(n, vertex_buffer.x + first, vertex_buffer.y + first, vertex_buffer.z + first);
            vertex_buffer.count += n;
        } else {
            vertex_buffer.count = 0;
            vertex_buffer.request = n + 2;
            if (!grow_vertex_buffer()) break;
            copy_path_ring(i, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
            transform_vertex_run(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
            collect_block_part(n);
        }
    }
    if (nesting_depth == 0 && parts > 0 && alloc_part_starts(parts)) {
        part_starts.count = parts;
        find_ring_part_starts();
        emit_hatch_contours(vertex_buffer.count);
        free_part_starts();
    }
    free_hatch_line_rings();
    return 0;
}

void nest_and_emit_island_rings() {
    if (island_rings.count <= 0) return;
    assemble_polygons(island_rings.count, island_rings.items, island_point_store.x, island_point_store.y,
                      island_point_store.z);
}
