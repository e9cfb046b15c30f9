// Bounds of block expansion. See expansion_bounds.h.
//
// Design notes:
// - The estimate is a lower bound: only entities that give at least that many vertices whatever the
//   settings count (a line 2, a light polyline its vertices, a face 3...); texts, hatches and the like count
//   nothing. So a refused insert could never have been written, and a drawing that fits is never refused.
// - Estimates are kept per block for the set: a block inserted a million times is read once.
#include "engine/expansion_bounds.h"

#include <shapefil.h>

#include <memory>
#include <unordered_map>

#include "core/output.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/walk.h"
#include "engine/writers.h"

namespace {

std::unordered_map<std::uint64_t, double> block_estimates; // block handle -> vertex lower bound
double run_vertex_total = 0;                              // the set's top-level inserts, summed

constexpr double IN_PROGRESS = -1.0; // a block whose estimate is being made (a block inside itself)

// Bytes one vertex takes in a record of the output's shape type: X and Y, then Z and M where stored.
double bytes_per_vertex() {
    switch (output_shape_type) {
    case SHPT_POINTZ: case SHPT_ARCZ: case SHPT_POLYGONZ: case SHPT_MULTIPOINTZ: case SHPT_MULTIPATCH: return 32;
    case SHPT_POINTM: case SHPT_ARCM: case SHPT_POLYGONM: case SHPT_MULTIPOINTM: return 24;
    default: return 16;
    }
}

double estimate(dwgkit_drawing *drawing, const dwgkit_handle *block_handle, int depth);

// The lower bound of one entity of a block.
double entity_estimate(dwgkit_drawing *drawing, const adenhd &header, const dwgkit_entity_body &body, int depth) {
    short type = header.enttype;
    if (type == DWGKIT_INSERT) {
        const dwgkit_insert &insert = body.insert;
        double cells = static_cast<double>(insert.column_count > 1 ? insert.column_count : 1) *
                       static_cast<double>(insert.row_count > 1 ? insert.row_count : 1);
        return cells * estimate(drawing, &insert.f.block_handle, depth + 1);
    }
    if (type == DWGKIT_DIMENSION) return estimate(drawing, &body.insert.f.block_handle, depth + 1);
    switch (type) {
    case DWGKIT_LINE: case DWGKIT_3DLINE: case DWGKIT_ARC: case DWGKIT_CIRCLE: case DWGKIT_ELLIPSE: return 2;
    case DWGKIT_POINT: case DWGKIT_VERTEX: return 1;
    case DWGKIT_3DFACE: case DWGKIT_SOLID: case DWGKIT_TRACE: return 3;
    default: break;
    }
    if (type == dwgkit_type_lwpolyline(drawing)) return body.lwpolyline.vertex_count > 0 ? body.lwpolyline.vertex_count : 0;
    return 0;
}

double estimate(dwgkit_drawing *drawing, const dwgkit_handle *block_handle, int depth) {
    if (depth > MAX_BLOCK_NESTING) return 0;
    std::uint64_t key = dwgkit_handle_to_u64(block_handle);
    auto known = block_estimates.find(key);
    if (known != block_estimates.end()) return known->second == IN_PROGRESS ? 0 : known->second;
    block_estimates[key] = IN_PROGRESS;
    double total = 0;
    dwgkit_entity_list *list = dwgkit_open_block_entities(drawing, block_handle);
    if (list) {
        // Buffers of its own: the walk's current entity stays as it is.
        std::unique_ptr<adenhd> header(new adenhd());
        std::unique_ptr<dwgkit_entity_body> body(new dwgkit_entity_body());
        dwgkit_rewind_entities(list);
        while (dwgkit_next_entity(list, header.get(), body.get())) {
            if (header->enttype == DWGKIT_ENDBLK) break;
            total += entity_estimate(drawing, *header, *body, depth);
        }
    }
    block_estimates[key] = total;
    return total;
}

// The message and the error of an insert that cannot be written.
void refuse(const char *what, double vertices, const char *limit) {
    writers_error = EXPANSION_TOO_LARGE;
    trace_printf("Error: %s expands to at least %.0f vertices\n", what, vertices);
    message_printf("\nError: %s expands to at least %.0f vertices, more than %s can hold; the conversion "
                   "stops.\n",
                   what, vertices, limit);
}

}  // namespace

void expansion_bounds_reset() {
    block_estimates.clear();
    run_vertex_total = 0;
}

double block_vertex_estimate(dwgkit_drawing *drawing, const dwgkit_handle *block_handle) {
    if (!drawing || !block_handle) return 0;
    return estimate(drawing, block_handle, 1);
}

int check_insert_expansion(dwgkit_drawing *drawing, const dwgkit_handle *block_handle, double cells, int grouped) {
    double vertices = cells * block_vertex_estimate(drawing, block_handle);
    double bytes = vertices * bytes_per_vertex();
    if (grouped && bytes > SHAPEFILE_RECORD_LIMIT) {
        refuse("an insert", vertices, "one Shapefile record (2 GB)");
        return 0;
    }
    run_vertex_total += vertices;
    if (output_settings.SaveFileType == SAVE_SHAPEFILE && run_vertex_total * bytes_per_vertex() > SHAPEFILE_FILE_LIMIT) {
        refuse("the drawing's inserts", run_vertex_total, "one Shapefile (4 GB)");
        return 0;
    }
    return 1;
}

int check_record_room(std::int64_t points) {
    if (static_cast<double>(points) * bytes_per_vertex() <= SHAPEFILE_RECORD_LIMIT) return 1;
    if (!writers_error) refuse("an insert", static_cast<double>(points), "one Shapefile record (2 GB)");
    return 0;
}
