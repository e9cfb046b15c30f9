// Block inserts and block expansion.
//
// Decisions beyond the plain walk:
// - A block that is being expanded is not expanded again inside itself (a block that inserts itself, which
//   a broken or hostile drawing can hold, would otherwise repeat to the nesting limit in every branch), and
//   nothing deeper than the nesting limit is expanded.
// - The NAME, ROTATION, SCALE and ATTRIB values of an insert go to the records of that insert only; records
//   written outside inserts get the default insert values.
// - Every top-level insert becomes the saved insert, with or without ATTRIBs, so that its records carry its
//   own block name.
// - Runs collected inside a block for point and multipoint shape types are written from the block store.
// - The shapes made of a block carry the ENTITY name and the HANDLE of the top-level INSERT.
#include "engine/handlers_insert.h"

#include <cstdint>
#include <cstring>

#include <shapefil.h>

#include "core/attrib_tables.h"
#include "core/buffers.h"
#include "core/output.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/attrib_values.h"
#include "engine/attrib_tags.h"
#include "engine/block_cache.h"
#include "engine/expansion_bounds.h"
#include "engine/handlers_line.h"
#include "engine/handlers_pending.h"
#include "engine/handlers_text.h"
#include "engine/output_set.h"
#include "engine/run.h"
#include "engine/text_outputs.h"
#include "engine/walk.h"
#include "engine/writers.h"
#include "geometry/cleanup.h"
#include "geometry/transform.h"
#include "geometry/vector.h"
#include "geometry/view.h"

dwgkit_handle insert_handle_stack[MAX_BLOCK_NESTING];
dwgkit_insert_fields saved_insert;
int saved_insert_valid = 0;
std::vector<harvested_attrib> insert_attrib_values;
int insert_in_progress = 0;
int insert_start_records = 0;
int insert_kept_line_index = -1;

// Records being written now belong to the saved insert (its columns apply to them).
static int insert_values_active = 0;
// ENTITY value of the top-level insert being expanded: the shapes made of its block carry it.
static char insert_entity_name[ENTITY_NAME_SIZE] = "INSERT";

static const double RADIANS_PER_DEGREE = 0.017453292519943295;
// Part records kept allocated from one insert to the next: the first growth of a block's expansion.
static const int BLOCK_PARTS_KEPT = 100;

void insert_state_reset() {
    std::memset(insert_handle_stack, 0, sizeof insert_handle_stack);
    std::memset(&saved_insert, 0, sizeof saved_insert);
    saved_insert_valid = 0;
    insert_attrib_values.clear();
    insert_in_progress = 0;
    insert_start_records = 0;
    insert_kept_line_index = -1;
    insert_values_active = 0;
    std::strcpy(insert_entity_name, "INSERT");
}

// The fields an INSERT and a DIMENSION share (both bodies begin with them).
static const dwgkit_insert_fields &current_insert_fields() { return current_entity_body->insert.f; }

static bool is_point_shape(int t) { return t == SHPT_POINT || t == SHPT_POINTZ || t == SHPT_POINTM; }
static bool is_multipoint_shape(int t) {
    return t == SHPT_MULTIPOINT || t == SHPT_MULTIPOINTZ || t == SHPT_MULTIPOINTM;
}
static bool is_grouped_shape(int t) {
    return t == SHPT_ARC || t == SHPT_ARCZ || t == SHPT_ARCM || t == SHPT_POLYGON || t == SHPT_POLYGONZ ||
           t == SHPT_POLYGONM || t == SHPT_MULTIPATCH;
}

// ---------------------------------------------------------------------------------------------------------
// Reading over the ATTRIBs of an insert
// ---------------------------------------------------------------------------------------------------------

// Reads the entities after the current INSERT through its SEQEND; with keep, the ATTRIB values go into
// insert_attrib_values. An entity that is neither ATTRIB nor SEQEND ends the read and is left for the walk.
// The number of ATTRIBs read.
static int read_insert_attribs(int keep) {
    dwgkit_entity_list *list = entlist;
    adenhd *header = current_entity_header;
    dwgkit_entity_body *body = current_entity_body;
    if (!list || !header || !body) return 0;
    dwgkit_handle last = header->handle;
    int count = 0;
    while (dwgkit_next_entity(list, header, body)) {
        if (header->enttype == DWGKIT_SEQEND) return count;
        if (header->enttype != DWGKIT_ATTRIB) {
            // Not the insert's: the cursor goes back behind the last entity taken.
            dwgkit_get_entity_by_handle(list, &last, header, body);
            return count;
        }
        last = header->handle;
        if (keep) insert_attrib_values.push_back(harvested_attrib{body->attrib.tag, body->attrib.props.text});
        ++count;
    }
    return count;
}


// ---------------------------------------------------------------------------------------------------------
// Columns
// ---------------------------------------------------------------------------------------------------------

int save_insert() {
    saved_insert = current_insert_fields();
    saved_insert_valid = 1;
    insert_kept_line_index = -1;
    return 0;
}

int write_insert_and_attrib_fields(int record) {
    if (output_settings.SaveFileType != SAVE_SHAPEFILE) return 1;
    // The insert's ATTRIB values go to its own records only, and not while the insert pass attaches them.
    int attribs_ok = insert_values_active && !insert_pass_ran ? write_harvested_attrib_fields(record) : 1;
    if (!insert_columns_present) return attribs_ok;
    char name[DWGKIT_NAME_SIZE] = "";
    double rotation = 0.0, scale = 1.0;
    if (insert_values_active && saved_insert_valid) {
        dwgkit_block_rec block;
        if (current_drawing && dwgkit_block_find_by_handle(current_drawing, &saved_insert.block_handle, &block))
            copy_bounded(name, block.name, DWGKIT_NAME_SIZE - 1);
        rotation = saved_insert.rotation;
        scale = saved_insert.scale.x;
    }
    return write_insert_fields(name, rotation, scale, record) && attribs_ok;
}

// ---------------------------------------------------------------------------------------------------------
// Block parts
// ---------------------------------------------------------------------------------------------------------

// An insert's parts no longer fit in memory: the set ends with an error, not with a shape short of parts.
static int expansion_out_of_memory() {
    if (!writers_error) {
        writers_error = BUFFER_NO_MEMORY;
        message_printf("\nError: not enough memory for the parts of an insert (%d points); the conversion stops.\n",
                       block_point_store.count);
    }
    return 0;
}

int collect_block_part(int n) {
    if (n <= 0) return 1;
    if (writers_error) return 0;
    // The estimate made before the insert is a lower bound; the parts themselves are counted too.
    if (is_grouped_shape(output_shape_type) && !check_record_room(static_cast<std::int64_t>(block_point_store.count) + n))
        return 0;
    if (block_parts.count >= block_parts.capacity) {
        int want = block_parts.capacity < 50 ? 100 : block_parts.capacity * 2;
        if (!grow_block_parts(want)) return expansion_out_of_memory();
    }
    block_point_store.request = block_point_store.count + n;
    if (block_point_store.request > block_point_store.capacity && !grow_block_point_store())
        return expansion_out_of_memory();
    block_part_record &r = block_parts.items[block_parts.count];
    std::memset(&r, 0, sizeof r);
    r.first = block_point_store.count;
    const attrib_field_def *t = standard_attrib_table;
    const attribute_values_rec &v = current_attribute_values;
    if (t[STD_LAYER].enabled) std::memcpy(r.layer_handle.bytes, v.layer_handle.bytes, 8);
    if (t[STD_COLOR].enabled || t[STD_RGB0].enabled) r.colour = v.colour;
    if (t[STD_LINETYPE].enabled) std::memcpy(r.linetype_handle.bytes, v.linetype_handle.bytes, 8);
    if (t[STD_THICKNESS].enabled) r.thickness = v.thickness;
    if (t[STD_LINEWIDTH].enabled) r.linewidth = v.linewidth;
    if (t[STD_ELEVATION].enabled) r.elevation = v.elevation;
    if (t[STD_LENGTH].enabled) r.length = v.length;
    if (output_kind == KIND_POINTS) {
        if (t[STD_XCOORD].enabled) r.xcoord = v.xcoord;
        if (t[STD_YCOORD].enabled) r.ycoord = v.ycoord;
    }
    // The record writer turns the lineweight into the column's unit itself: the part keeps hundredths of a
    // millimetre.
    if (t[STD_LINEWEIGHT].enabled) r.lineweight = v.lineweight == DWGKIT_LW_DEFAULT ? 25 : v.lineweight;
    ++block_parts.count;
    int at = block_point_store.count;
    if (n <= 2) {
        // A line's two points (or a point's one), as most parts of blocks are: three calls of memcpy would
        // cost more than the six values.
        for (int i = 0; i < n; ++i) {
            block_point_store.x[at + i] = vertex_buffer.x[i];
            block_point_store.y[at + i] = vertex_buffer.y[i];
            block_point_store.z[at + i] = vertex_buffer.z[i];
        }
    } else {
        std::memcpy(block_point_store.x + at, vertex_buffer.x, sizeof(double) * n);
        std::memcpy(block_point_store.y + at, vertex_buffer.y, sizeof(double) * n);
        std::memcpy(block_point_store.z + at, vertex_buffer.z, sizeof(double) * n);
    }
    block_point_store.count += n;
    return 1;
}

int collect_block_line(int n) { return collect_block_part(n); }
int collect_block_multipatch(int n) { return collect_block_part(n); }

// The column values of a part back into current_attribute_values.
static void restore_part_values(const block_part_record &part) {
    attribute_values_rec &v = current_attribute_values;
    v.colour = part.colour;
    v.lineweight = static_cast<int>(part.lineweight);
    v.linewidth = part.linewidth;
    v.elevation = part.elevation;
    v.thickness = part.thickness;
    v.length = part.length;
    dwgkit_handle handle;
    std::memcpy(handle.bytes, part.layer_handle.bytes, 8);
    dwgkit_layer_rec layer;
    if (current_drawing && dwgkit_layer_find_by_handle(current_drawing, &handle, &layer))
        copy_bounded(v.layer_name, layer.name, DWGKIT_NAME_SIZE - 1);
    std::memcpy(handle.bytes, part.linetype_handle.bytes, 8);
    dwgkit_ltype_rec ltype;
    if (current_drawing && dwgkit_ltype_find_by_handle(current_drawing, &handle, &ltype))
        copy_bounded(v.linetype_name, ltype.name, DWGKIT_NAME_SIZE - 1);
}

// Points first to first + count of the block store into vertex_buffer from 0. 1, or 0 when memory ran out.
static int take_block_points(int first, int count) {
    vertex_buffer.request = count;
    if (!grow_vertex_buffer()) return 0;
    std::memcpy(vertex_buffer.x, block_point_store.x + first, sizeof(double) * count);
    std::memcpy(vertex_buffer.y, block_point_store.y + first, sizeof(double) * count);
    std::memcpy(vertex_buffer.z, block_point_store.z + first, sizeof(double) * count);
    vertex_buffer.count = count;
    return 1;
}

// Empties the block stores after an insert. The part records of an ordinary block stay allocated for the
// next insert (a drawing of a million inserts would allocate and free them a million times); those grown
// for a big one go.
static void empty_block_stores() {
    block_point_store.count = 0;
    if (block_parts.capacity > BLOCK_PARTS_KEPT)
        free_block_parts();
    else
        block_parts.count = 0;
}

int flush_block_geometry() {
    int t = output_shape_type, n = block_point_store.count, shapes = 0;
    set_entity_type_name(insert_entity_name);
    if (is_grouped_shape(t)) {
        shapes = write_insert_geometry(block_parts.count, block_parts.items, n, block_point_store.x,
                                       block_point_store.y, block_point_store.z, 1);
    } else if (is_point_shape(t) || is_multipoint_shape(t)) {
        int saved_base = vertex_base;
        vertex_base = 0;
        for (int p = 0; p < block_parts.count && !writers_error; ++p) {
            int first = block_parts.items[p].first;
            int end = p + 1 < block_parts.count ? block_parts.items[p + 1].first : n;
            if (first < 0 || end > n || end <= first) continue;
            restore_part_values(block_parts.items[p]);
            int before = records_written;
            if (is_point_shape(t)) {
                for (int i = first; i < end && !writers_error; ++i) {
                    if (!take_block_points(i, 1)) break;
                    current_attribute_values.elevation = vertex_buffer.z[0];
                    emit_point(0, 1);
                }
            } else if (take_block_points(first, end - first)) {
                emit_vertex_run(end - first);
            }
            shapes += records_written - before;
        }
        vertex_base = saved_base;
        vertex_buffer.count = 0;
    }
    empty_block_stores();
    return shapes;
}

// ---------------------------------------------------------------------------------------------------------
// The walk of a block
// ---------------------------------------------------------------------------------------------------------

// The records the entities of a block are read into, one pair per nesting level (the level of the insert
// that places the block): the insert keeps its own records while its block is walked, so they need not be
// saved and put back for every insert.
namespace {
struct level_records {
    union {
        adenhd header;
        unsigned char raw[DWGKIT_ENTITY_HEADER_SIZE];
    } h;
    dwgkit_entity_body body;
};
level_records level_buffers[MAX_BLOCK_NESTING];
} // namespace

int process_block_entities(const dwgkit_handle *block_handle) {
    dwgkit_drawing *drawing = current_drawing;
    int level = nesting_depth < 0 ? 0 : nesting_depth >= MAX_BLOCK_NESTING ? MAX_BLOCK_NESTING - 1 : nesting_depth;
    adenhd *header = &level_buffers[level].h.header;
    dwgkit_entity_body *body = &level_buffers[level].body;
    dwgkit_entity_list *list = drawing ? dwgkit_open_block_entities(drawing, block_handle) : nullptr;
    if (!list) {
        trace_printf("Error:: AD_VMNULL == block entlist\n");
        return 0;
    }
    dwgkit_entity_list *outer = entlist;
    entlist = list;
    int kept = block_cache_find(drawing, block_handle);
    if (kept > 0) {
        // Replayed from its parsed form: every entity of it is of a kind whose record is all it needs.
        for (int i = 0; i < kept && !writers_error; ++i) {
            block_cache_entity(i, header, body);
            entity_memo = block_cache_memo(i);
            dispatch_block_entity(drawing, list, header, body);
            entity_memo = nullptr;
        }
    } else {
        block_cache_begin(drawing, block_handle);
        dwgkit_rewind_entities(list);
        while (dwgkit_next_entity(list, header, body)) {
            block_cache_add(header, body);
            dispatch_block_entity(drawing, list, header, body);
            if (header->xdblob) after_entity_hook();
            skip_entity_blobs(header, body);
            if (writers_error) break;
        }
        block_cache_end(!writers_error && dwgkit_last_error() == 0);
    }
    entlist = outer;
    if (nesting_depth == 0 && !writers_error) return flush_block_geometry();
    return 0;
}

// 1 when the block is already being expanded by an enclosing insert (or is the list being walked).
static int block_in_chain(const dwgkit_handle *block, int depth) {
    for (int i = 0; i <= depth && i <= MAX_BLOCK_NESTING; ++i)
        if (dwgkit_handle_equal(&block_handle_stack[i], block)) return 1;
    return 0;
}

// Reads past the ATTRIBs of the current INSERT when it has them.
static void skip_insert_attribs() {
    if (current_insert_fields().attribs_follow) read_insert_attribs(0);
}

// The array of an MINSERT: 1 by 1 for a plain INSERT or a DIMENSION.
struct insert_array {
    int columns;           // DXF 70
    int rows;              // DXF 71
    double column_spacing; // DXF 44, drawing units along the insert's turned x axis
    double row_spacing;    // DXF 45, along its turned y axis
};

static insert_array current_insert_array() {
    insert_array a{1, 1, 0.0, 0.0};
    if (current_entity_header->enttype != DWGKIT_INSERT) return a;
    const dwgkit_insert &ins = current_entity_body->insert;
    a.columns = ins.column_count > 1 ? ins.column_count : 1;
    a.rows = ins.row_count > 1 ? ins.row_count : 1;
    a.column_spacing = ins.column_spacing;
    a.row_spacing = ins.row_spacing;
    return a;
}

// Walks the block once per cell of the array, each time through the insert's transform (scales, the
// rotations of its extrusion and rotation, the translation to the cell) composed with the enclosing ones.
// Every walk leaves the depth d, the base point and the transform as it found them, even one cut short (no
// entity list, a write error). The number of shapes the walks wrote.
static int walk_insert_cells(const dwgkit_insert_fields &f, const insert_array &a, int d) {
    // The block's entities load their own extrusions: the insert's is kept for every cell.
    const int extruded = extrusion_flag;
    const point3d normal = current_extrusion;
    double angle_x = 0.0, angle_y = 0.0, angle_z = f.rotation;
    if (extruded) {
        double dx = 0.0, dy = 0.0, dz = 0.0;
        ocs_transform_angles(&normal, f.rotation * GEO_DEGREES, &dx, &dy, &dz, nullptr, nullptr);
        angle_x = dx * RADIANS_PER_DEGREE;
        angle_y = dy * RADIANS_PER_DEGREE;
        angle_z = dz * RADIANS_PER_DEGREE;
    }
    int shapes = 0;
    for (int row = 0; row < a.rows && !writers_error; ++row) {
        for (int column = 0; column < a.columns && !writers_error; ++column) {
            double ox = column * a.column_spacing, oy = row * a.row_spacing;
            rotate_point(&ox, &oy, f.rotation);
            point3d at{f.insertion.x + ox, f.insertion.y + oy, f.insertion.z};
            if (extruded) ocs_point_to_wcs(&normal, &at);
            int saved_levels = view_matrices.saved;
            if (!view_transform_set(f.scale.x, f.scale.y, f.scale.z, at.x - block_base_point.x,
                                    at.y - block_base_point.y, at.z - block_base_point.z, angle_z, angle_x,
                                    angle_y, 1))
                return shapes;
            point3d base_before = block_base_point;
            shapes += process_block_entities(&f.block_handle);
            nesting_depth = d;
            block_base_point = base_before;
            while (view_matrices.saved > saved_levels) view_transform_restore();
            if (d == 0 && block_parts.count + block_point_store.count > 0) empty_block_stores();
        }
    }
    return shapes;
}

// Makes the INSERT the current entity again, in the list of depth d that met it, with the cursor after it.
// 1, or 0 (traced) when the list no longer has it.
// With saved (the insert as it was read, when it holds no data stream that a later read of its list would
// replace), its records are put back from there and only the cursor moves: the same records a second read
// gives, without the parse. With saved_header alone the records are still those read (nothing was read
// into them since) and only the cursor moves.
static int return_to_insert(dwgkit_drawing *drawing, adenhd *header, dwgkit_entity_body *body,
                            const dwgkit_handle &insert_handle, int d, const adenhd *saved_header,
                            const dwgkit_entity_body *saved_body) {
    dwgkit_entity_list *list = dwgkit_open_block_entities(drawing, &block_handle_stack[d]);
    current_drawing = drawing;
    current_entity_header = header;
    current_entity_body = body;
    bool back = false;
    if (list && saved_header) {
        back = dwgkit_seek_past_entity(list, &insert_handle) == 1;
        if (back && saved_body) {
            *header = *saved_header;
            std::memcpy(body, saved_body, sizeof *saved_body);
        }
    } else if (list) {
        back = dwgkit_get_entity_by_handle(list, &insert_handle, header, body) == 1;
    }
    if (!back) {
        trace_printf("Error: the insert could not be found again in its entity list\n");
        return 0;
    }
    entlist = list;
    return 1;
}

int expand_block_insert() {
    int d = nesting_depth;
    dwgkit_drawing *drawing = current_drawing;
    adenhd *header = current_entity_header;
    dwgkit_entity_body *body = current_entity_body;
    const dwgkit_insert_fields f = current_insert_fields();
    const dwgkit_handle insert_handle = header->handle;
    // The records as read, to be put back after the walk of the block (INSERT and DIMENSION bodies hold no
    // data stream; the header's XDATA or proxy stream would be replaced by the reads of the ATTRIBs).
    const bool keep_records = header->xdblob == nullptr && header->proxyblob == nullptr;
    // The block is walked in records of its own level (process_block_entities): the insert's stay as read
    // unless its ATTRIBs are harvested into them first (at the top level).
    const bool untouched = keep_records && !(d == 0 && f.attribs_follow);
    const adenhd saved_header = *header;
    dwgkit_entity_body saved_body;
    if (keep_records && !untouched) std::memcpy(&saved_body, body, sizeof saved_body);
    if (d >= MAX_BLOCK_NESTING) {
        trace_printf("Blocks nested deeper than %d levels: insert left out\n", MAX_BLOCK_NESTING);
        skip_insert_attribs();
        return 0;
    }
    if (block_in_chain(&f.block_handle, d)) {
        trace_printf("A block inserted into itself is left out\n");
        skip_insert_attribs();
        return 0;
    }
    const insert_array cells = current_insert_array();
    if (d == 0 && !check_insert_expansion(drawing, &f.block_handle, static_cast<double>(cells.columns) * cells.rows,
                                          is_grouped_shape(output_shape_type))) {
        skip_insert_attribs();
        return 0;
    }
    insert_handle_stack[d] = insert_handle;
    block_handle_stack[d + 1] = f.block_handle;
    if (d == 0) {
        copy_bounded(insert_entity_name, current_attribute_values.entity_name, ENTITY_NAME_SIZE - 1);
        save_insert();
        harvest_insert_attribs();
        insert_values_active = 1;
    }
    int shapes = walk_insert_cells(f, cells, d);
    if (!return_to_insert(drawing, header, body, insert_handle, d, keep_records ? &saved_header : nullptr,
                          untouched ? nullptr : &saved_body)) {
        if (d == 0) insert_values_active = 0;
        return 0;
    }
    if (output_kind != KIND_POLYGONS) {
        insert_polygon_count = 1;
    } else if (shapes == 0) {
        shapes = records_written - insert_start_records;
        insert_start_records = records_written;
    }
    int consumed = write_saved_attrib_fields(shapes, records_written - 1);
    if (d == 0) {
        insert_in_progress = 0;
        insert_values_active = 0;
    }
    if (!consumed) skip_insert_attribs();
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Inserts as points
// ---------------------------------------------------------------------------------------------------------

// Writes vertex_buffer's point 0 as the insert's record unless the region test refuses it. 1 when written.
static int write_insert_point() {
    current_attribute_values.elevation = vertex_buffer.z[0];
    current_attribute_values.length = 0.0;
    chain_run = 0;  // an insert's point never continues the line before it
    if (run_outside_area(1, vertex_buffer.x, vertex_buffer.y)) return 0;
    int before = records_written;
    insert_values_active = 1;
    emit_point(0, 1);
    insert_values_active = 0;
    return records_written > before || output_settings.SaveFileType != SAVE_SHAPEFILE;
}

int insert_as_point() {
    const dwgkit_insert_fields &f = current_insert_fields();
    save_insert();
    insert_attrib_values.clear();
    vertex_buffer.count = 0;
    vertex_buffer.request = vertex_base + 1;
    if (!grow_vertex_buffer() || !add_transformed_point(f.insertion.x, f.insertion.y, f.insertion.z)) return 0;
    insert_polygon_count = 1;
    int written = write_insert_point();
    int consumed = written ? write_saved_attrib_fields(written, records_written - 1) : 0;
    insert_in_progress = 0;
    if (!consumed) skip_insert_attribs();
    return 0;
}

int insert_attribs_match() {
    if (insert_attrib_values.empty()) return 0;
    int criterion = attribute_settings.PointAttribsCriteria;
    if (criterion == 1) return 1;
    if (criterion != 0) return 0;
    // Every selected tag must be among the harvested ones.
    return static_cast<int>(insert_attrib_values.size()) >= count_selected_attrib_tags() &&
                   insert_carries_selected_tags()
               ? 1
               : 0;
}

int insert_point_with_attribs() {
    if (!current_insert_fields().attribs_follow) return 0;
    save_insert();
    harvest_insert_attribs();
    if (!insert_attribs_match()) return 0;
    vertex_buffer.count = 0;
    vertex_buffer.request = vertex_base + 1;
    if (!grow_vertex_buffer() ||
        !add_drawing_point(saved_insert.insertion.x, saved_insert.insertion.y, saved_insert.insertion.z))
        return 0;
    if (!is_point_shape(output_shape_type)) return 0;
    if (write_insert_point()) insert_in_progress = 0;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// The handler
// ---------------------------------------------------------------------------------------------------------

int process_insert_entity(int dimension) {
    if (!insert_in_progress) {
        insert_start_records = records_written;
        insert_in_progress = 1;
    }
    load_entity_extrusion();
    // The properties the block's entities inherit (BYBLOCK, layer "0"): the insert's own, as resolved.
    int d = nesting_depth;
    if (d >= 0 && d < MAX_BLOCK_NESTING) {
        const attribute_values_rec &v = current_attribute_values;
        block_layer_stack[d] = v.layer_handle;
        block_colour_stack[d] = v.colour;
        block_ltype_stack[d] = v.linetype_handle;
        block_lineweight_stack[d] = v.lineweight;
    }
    format_entity_handle();
    int paused = elimination_paused;
    elimination_paused = 1;
    if (output_kind == KIND_POINTS) {
        int criterion = attribute_settings.PointAttribsCriteria;
        if (!dimension && attribute_settings.AttribsFromAttribs[CLASS_POINT] && (criterion == 0 || criterion == 1))
            insert_point_with_attribs();
        else
            insert_as_point();
    } else {
        expand_block_insert();
    }
    elimination_paused = paused;
    return 0;
}

int process_insert() { return process_insert_entity(0); }
int process_dimension() { return process_insert_entity(1); }

int set_block_base_point() {
    const dwgkit_point &b = current_entity_body->block.base;
    block_base_point = point3d{b.x, b.y, b.z};
    return 0;
}

int clear_block_base_point() {
    block_base_point = point3d{0.0, 0.0, 0.0};
    return 0;
}
