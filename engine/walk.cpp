// Model-space walk, entity-kind filter and dispatch, and the routines every handler shares.
#include "engine/walk.h"

#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/buffers.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/drawing.h"
#include "engine/handlers_line.h"
#include "engine/handlers_pending.h"
#include "engine/handlers_text.h"
#include "engine/layers.h"
#include "engine/run.h"
#include "engine/summary.h"
#include "engine/handlers_insert.h"
#include "engine/proxy_graphics.h"
#include "engine/text_lines.h"
#include "engine/writers.h"
#include "geometry/transform.h"
#include "geometry/vector.h"
#include "geometry/view.h"

dwgkit_drawing *current_drawing = nullptr;
const dwgkit_layer_rec *current_layer = nullptr;
dwgkit_handle model_space_handle;
dwgkit_entity_list *entlist = nullptr;
int &nesting_depth = block_nesting_depth;
point3d base_point_stack[MAX_BLOCK_NESTING];
dwgkit_handle block_layer_stack[MAX_BLOCK_NESTING];
int block_colour_stack[MAX_BLOCK_NESTING];
dwgkit_handle block_ltype_stack[MAX_BLOCK_NESTING];
int block_lineweight_stack[MAX_BLOCK_NESTING];
dwgkit_handle block_handle_stack[MAX_BLOCK_NESTING + 1];
int polyline_answer_pending = 0;
int polyline_answer = 0;
int dispatched_flag = 0;
int insert_pass_ran = 0;
int marker_app_index = -1;
dwgkit_handle mpolygon_source_handle;
unsigned walk_generation = 1;
resolved_entity_memo *entity_memo = nullptr;

const char *const entity_type_names[ENTITY_TYPE_NAME_COUNT] = {
    "",          "LINE",      "POINT",  "CIRCLE",   "SHAPE",    "ELLIPSE", "SPLINE",  "TEXT",    "ARC",
    "TRACE",     "REGION",    "SOLID",  "BLOCK",    "ENDBLK",   "INSERT",  "ATTDEF",  "ATTRIB",  "SEQEND",
    "",          "POLYLINE",  "VERTEX", "3DLINE",   "3DFACE",   "DIMENSION", "VIEWPORT", "SOLID3D", "RAY",
    "XLINE",     "MTEXT",     "LEADER", "TOLERANCE", "MLINE",   "",        "",        "",        "BODY",
};

// A layer of the walk, as its entities ask for it: the record, and what would otherwise be worked out
// again for every entity on it.
struct walk_layer {
    dwgkit_layer_rec record; // as the drawing's layer table gives it
    int name_length;         // characters of record.name before its NUL
    bool is_zero;            // the name is "0": inside a block the insert's layer stands for it
    int translated[2];       // the layer filter's answer for the name outside (0) and inside (1) a block;
                             // -1 until asked (the filter stays as it is for the whole walk)
};

// Layers and linetypes looked up by handle during a walk, kept by handle value: a drawing has few of them
// and every entity asks for both. The walk_layer records stay in place (a map's nodes do not move).
static std::unordered_map<std::uint64_t, walk_layer> known_layers;
// A linetype's name as the walk copies it (in a buffer of the full name size, see set_known_text_if_changed).
struct walk_ltype {
    char name[DWGKIT_NAME_SIZE]; // NUL-terminated
    std::size_t length;          // characters before the NUL
};
static std::unordered_map<std::uint64_t, walk_ltype> known_ltypes;

// The layers found last, one slot per handle hash: the entities of a block placed a million times lie on
// a few layers that take turns, and a map lookup for each of them would cost more than the rest of its
// properties.
struct layer_slot {
    std::uint64_t key;  // the handle's eight bytes as one number
    walk_layer *layer;  // null: the slot is empty
};
constexpr int LAYER_SLOT_BITS = 6;
static layer_slot layer_slots[1 << LAYER_SLOT_BITS];

// The stand-in of a layer the drawing does not have: "0", colour 7, the default lineweight, CONTINUOUS.
// Made at the first entity that needs it in a walk (the linetype handles are the open drawing's).
static walk_layer missing_layer;
static bool missing_layer_made = false;

static dwgkit_handle last_ltype_handle;
static const walk_ltype *last_ltype_name = nullptr;

// Forgets the layer lookups of the walk.
static void forget_layers() {
    known_layers.clear();
    std::memset(layer_slots, 0, sizeof layer_slots);
    missing_layer_made = false;
}

// A new walk number: the memos of the walk before no longer hold.
static void next_walk_generation() {
    if (++walk_generation == 0) walk_generation = 1;
}

// Puts the module back to its start.
void walk_reset() {
    current_entity_header = nullptr;
    current_entity_body = nullptr;
    current_drawing = nullptr;
    std::memset(&current_attribute_values, 0, sizeof current_attribute_values);
    std::strcpy(current_attribute_values.linetype_name, "CONTINUOUS");
    current_attribute_values.lineweight = DWGKIT_LW_DEFAULT;
    current_layer = nullptr;
    std::memset(&model_space_handle, 0, sizeof model_space_handle);
    entlist = nullptr;
    nesting_depth = 0;
    std::memset(base_point_stack, 0, sizeof base_point_stack);
    std::memset(block_layer_stack, 0, sizeof block_layer_stack);
    std::memset(block_colour_stack, 0, sizeof block_colour_stack);
    std::memset(block_ltype_stack, 0, sizeof block_ltype_stack);
    std::memset(block_lineweight_stack, 0, sizeof block_lineweight_stack);
    std::memset(block_handle_stack, 0, sizeof block_handle_stack);
    polyline_answer_pending = 0;
    polyline_answer = 0;
    dispatched_flag = 0;
    insert_pass_ran = 0;
    marker_app_index = -1;
    std::memset(&mpolygon_source_handle, 0, sizeof mpolygon_source_handle);
    forget_layers();
    known_ltypes.clear();
    last_ltype_name = nullptr;
    next_walk_generation();
    entity_memo = nullptr;
}

// A walk_layer for the record (the name's length and the filter's answers not asked yet).
static walk_layer new_walk_layer(const dwgkit_layer_rec &record) {
    walk_layer layer;
    layer.record = record;
    // A name without its NUL (a broken record) is longer than any field: it takes the bounded copy.
    const void *end = std::memchr(record.name, '\0', sizeof record.name);
    layer.name_length = end ? static_cast<int>(static_cast<const char *>(end) - record.name)
                            : static_cast<int>(sizeof record.name);
    layer.is_zero = std::strcmp(record.name, "0") == 0;
    layer.translated[0] = layer.translated[1] = -1;
    return layer;
}

// The layer of a handle. Null when the drawing has no such layer.
static walk_layer *find_layer(dwgkit_drawing *drawing, const dwgkit_handle *handle) {
    std::uint64_t key;
    std::memcpy(&key, handle->bytes, sizeof key);
    layer_slot &slot = layer_slots[(key * 0x9E3779B97F4A7C15ull) >> (64 - LAYER_SLOT_BITS)];
    if (slot.layer && slot.key == key) return slot.layer;
    std::uint64_t value = dwgkit_handle_to_u64(handle);
    auto found = known_layers.find(value);
    if (found == known_layers.end()) {
        dwgkit_layer_rec record;
        if (!dwgkit_layer_find_by_handle(drawing, handle, &record)) return nullptr;
        found = known_layers.emplace(value, new_walk_layer(record)).first;
    }
    slot.key = key;
    slot.layer = &found->second;
    return slot.layer;
}

// The stand-in of a missing layer, made for this walk.
static walk_layer *missing_walk_layer() {
    if (!missing_layer_made) {
        dwgkit_layer_rec record;
        std::memset(&record, 0, sizeof record);
        std::strcpy(record.name, "0");
        record.colour = 7;
        record.lineweight = DWGKIT_LW_DEFAULT;
        record.ltype_handle = continuous_ltype_handle;
        missing_layer = new_walk_layer(record);
        missing_layer_made = true;
    }
    return &missing_layer;
}

// The layer filter's answer for the layer where the entity is (inside a block or not), asked once per walk.
static int walk_layer_translated(walk_layer *layer) {
    int inside = block_nesting_depth >= 1 ? 1 : 0;
    if (layer->translated[inside] < 0) layer->translated[inside] = layer_is_translated(layer->record.name);
    return layer->translated[inside];
}

// The linetype name of a handle; "CONTINUOUS" when not found.
static const walk_ltype &find_ltype_name(dwgkit_drawing *drawing, const dwgkit_handle *handle) {
    if (last_ltype_name && std::memcmp(last_ltype_handle.bytes, handle->bytes, sizeof handle->bytes) == 0)
        return *last_ltype_name;
    std::uint64_t key = dwgkit_handle_to_u64(handle);
    auto found = known_ltypes.find(key);
    if (found == known_ltypes.end()) {
        dwgkit_ltype_rec record;
        walk_ltype ltype{};
        copy_bounded(ltype.name, dwgkit_ltype_find_by_handle(drawing, handle, &record) ? record.name : "CONTINUOUS",
                     DWGKIT_NAME_SIZE - 1);
        ltype.length = std::strlen(ltype.name);
        found = known_ltypes.emplace(key, ltype).first;
    }
    last_ltype_handle = *handle;
    last_ltype_name = &found->second;
    return found->second;
}

// Forgets the lookups (the drawing or the filters may have changed).
static void forget_lookups() {
    next_walk_generation();
    forget_layers();
    known_ltypes.clear();
    last_ltype_name = nullptr;
    current_layer = nullptr;
}

// Copies a text into a field only when it differs: consecutive entities mostly share their names.
static void set_text_if_changed(char *field, const char *text, int size) {
    if (std::strncmp(field, text, size) != 0) copy_bounded(field, text, size - 1);
}

// Bytes that a short name is compared and copied in, as one block: the field and the text both hold at
// least this many.
constexpr std::size_t NAME_BLOCK = 16;

// set_text_if_changed for a long text of known length: the same field afterwards, without the scans.
static void set_long_text_if_changed(char *field, const char *text, std::size_t length, int size) {
    if (length >= static_cast<std::size_t>(size)) {
        set_text_if_changed(field, text, size);
        return;
    }
    if (std::memcmp(field, text, length + 1) != 0) std::memcpy(field, text, length + 1);
}

// set_text_if_changed for a text of known length in a buffer of at least NAME_BLOCK bytes, into a field of
// size bytes (at least NAME_BLOCK): the same field afterwards, without the scans. A short text is compared
// and copied with the bytes after its NUL up to NAME_BLOCK, which costs less than a call of either; what
// follows the NUL in the field means nothing, and once copied it compares equal the next time.
static inline void set_known_text_if_changed(char *field, const char *text, std::size_t length, int size) {
    if (length >= NAME_BLOCK) {
        set_long_text_if_changed(field, text, length, size);
        return;
    }
    if (std::memcmp(field, text, NAME_BLOCK) != 0) std::memcpy(field, text, NAME_BLOCK);
}

// ---------------------------------------------------------------------------------------------------------
// The walk
// ---------------------------------------------------------------------------------------------------------

// The polygon and multipatch skips of step 4: hatch boundaries and dashed linetypes.
static int skipped_as_boundary(const adenhd *header) {
    int hatch_switch = 0, dashed_switch = 0;
    if (output_kind == KIND_POLYGONS) {
        hatch_switch = polygon_settings.IgnoreHatchBoundaries;
        dashed_switch = polygon_settings.IgnoreDashedBoundaries;
    } else if (output_kind == KIND_MULTIPATCH) {
        hatch_switch = polygon_settings.IgnoreHatchBoundariesMP;
        dashed_switch = polygon_settings.IgnoreDashedBoundariesMP;
    } else {
        return 0;
    }
    // Two independent switches: a dashed entity is skipped whether or not it also bounds a hatch.
    if (hatch_switch && is_hatch_boundary(&header->handle)) return 1;
    if (dashed_switch && !has_continuous_linetype(header)) return 1;
    return 0;
}

// The hatch boundary skip alone, for the entities of blocks: 1 when the entity bounds an associative hatch
// and the output leaves such objects out.
static int skipped_as_hatch_boundary(const adenhd *header) {
    int hatch_switch = output_kind == KIND_POLYGONS     ? polygon_settings.IgnoreHatchBoundaries
                       : output_kind == KIND_MULTIPATCH ? polygon_settings.IgnoreHatchBoundariesMP
                                                        : 0;
    return hatch_switch && is_hatch_boundary(&header->handle) ? 1 : 0;
}

// The dashed-linetype skip for the entities of blocks, on the linetype the entity has where the block is
// placed (a BYBLOCK entity takes the insert's), so it needs the entity's resolved properties.
static int skipped_as_dashed_in_block() {
    int dashed_switch = output_kind == KIND_POLYGONS     ? polygon_settings.IgnoreDashedBoundaries
                        : output_kind == KIND_MULTIPATCH ? polygon_settings.IgnoreDashedBoundariesMP
                                                         : 0;
    return dashed_switch && !is_continuous_linetype(&current_attribute_values.linetype_handle) ? 1 : 0;
}

// Reads past the VERTEX entities of a POLYLINE that is not translated, through its SEQEND; the polyline's
// remembered kind answer goes with it, so that no later stray SEQEND can take it.
void skip_polyline_entities(dwgkit_entity_list *list, adenhd *header, dwgkit_entity_body *body) {
    while (dwgkit_next_entity(list, header, body))
        if (header->enttype == DWGKIT_SEQEND) break;
    polyline_answer_pending = 0;
    polyline_answer = 0;
}

// Progress of the walk for the status line: a tick at every PROGRESS_STEP percent of model space's entities,
// so that a long run on a big drawing shows it is moving (the batch run prints each tick once).
static const int PROGRESS_STEP = 10;

struct walk_progress {
    long total = 0;      // entities of model space (0: unknown, no ticks)
    long walked = 0;     // entities read so far
    long next_tick = 0;  // walked count of the next tick
    int percent = 0;     // percentage of that tick
};

static void start_progress(walk_progress &p, dwgkit_drawing *drawing) {
    dwgkit_block_rec block;
    p = walk_progress{};
    if (dwgkit_block_find_by_handle(drawing, &model_space_handle, &block) && block.entity_count > 0)
        p.total = block.entity_count;
    p.percent = PROGRESS_STEP;
    p.next_tick = p.total * PROGRESS_STEP / 100;
}

static void advance_progress(walk_progress &p) {
    if (p.total <= 0 || ++p.walked < p.next_tick || p.percent > 100) return;
    while (p.percent <= 100 && p.walked >= p.next_tick) {
        char text[64];
        std::snprintf(text, sizeof text, "Translating entities: %d%%", p.percent);
        platform_status_tick(text);
        p.percent += PROGRESS_STEP;
        p.next_tick = p.total * p.percent / 100;
    }
}

// The last tick: the entities that handlers read themselves (vertices, ATTRIBs) are not counted above.
static void finish_progress(walk_progress &p) {
    if (p.total <= 0 || p.percent > 100) return;
    platform_status_tick("Translating entities: 100%");
    p.percent = 100 + PROGRESS_STEP;
}

// Set while the ATTRIBs that follow an INSERT refused by the layer, pen or visibility tests are read: they
// belong to the refused insert and go with it. Cleared by the first entity that is not an ATTRIB.
static int refused_insert_attribs = 0;

int walk_model_space(int insert_pass) {
    dwgkit_drawing *drawing = dwghandle;
    current_drawing = drawing;
    forget_lookups();
    if (!drawing || !dwgkit_get_space_block_handle(drawing, 1, &model_space_handle)) {
        last_run_error = WALK_NO_MODEL_SPACE;
        return 0;
    }
    polyline_answer_pending = 0;
    polyline_answer = 0;
    refused_insert_attribs = 0;
    block_handle_stack[0] = model_space_handle;
    entlist = dwgkit_open_block_entities(drawing, &model_space_handle);
    if (!entlist) {
        last_run_error = WALK_NO_MODEL_SPACE;
        return 0;
    }
    dwgkit_rewind_entities(entlist);
    adenhd *header = entity_header_buffer;
    dwgkit_entity_body *body = entity_body_buffer;
    if (!header || !body) return 0;
    walk_progress progress;
    if (!insert_pass) start_progress(progress, drawing);
    while (dwgkit_next_entity(entlist, header, body)) {
        advance_progress(progress);
        if (skipped_as_boundary(header)) {
            if (header->enttype == DWGKIT_POLYLINE) skip_polyline_entities(entlist, header, body);
            continue;
        }
        if (insert_pass) {
            dispatch_prepass_entity(drawing, entlist, header, body);
        } else if (dispatch_model_entity(drawing, entlist, header, body) == WALK_ACIS_FOUND) {
            return WALK_ACIS_FOUND;
        }
        if (header->xdblob) after_entity_hook();
        if (writers_error) return 0;  // a record could not be written: the set ends with the error
    }
    finish_progress(progress);
    if (insert_pass) return 0;  // the second walk writes nothing: the region's outline is written once
    build_island_polygons();
    if (!area_settings.WholeArea && area_settings.DrawBoundary && output_kind == KIND_LINES &&
        output_class != CLASS_TEXT)
        emit_region_boundary();
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Dispatch tables
// ---------------------------------------------------------------------------------------------------------

typedef int (*entity_handler)();

// TEXT: exploded, collected, or written as a text.
static int dispatch_text_model() {
    // Texts collected for the lines they label are collected whatever the text explosion (an output of
    // lines explodes none).
    if (texts_collected) return collect_text_box();
    if (text_settings.ExplodeTextMethod) return explode_text_outlines();
    return process_text();
}
static int dispatch_text_block() { return texts_collected ? collect_text_box() : process_text(); }
static int dispatch_attdef_model() {
    return text_settings.ExplodeTextMethod ? skip_attdef_exploded() : process_attdef();
}
// ATTRIB as a text, unless point output takes ATTRIB values as columns.
static int dispatch_attrib_model() {
    if (text_settings.ExplodeTextMethod) return skip_attrib_exploded();
    if (output_kind == KIND_POINTS && attribute_settings.AttribsFromAttribs[CLASS_POINT] &&
        (attribute_settings.PointAttribsCriteria == 0 || attribute_settings.PointAttribsCriteria == 1))
        return 0;
    return process_attrib_as_text();
}
// POLYLINE: the header; a plain 2D polyline is read and written at once.
static int dispatch_polyline() {
    if (process_polyline_header() == 1) {
        if (read_polyline_vertices() != 2) emit_bulge_polyline(current_entity_body, 1);
    }
    return 0;
}
static int dispatch_leader_model() {
    return text_settings.ExplodeTextMethod ? skip_leader_exploded() : process_leader();
}
static int dispatch_tolerance_model() {
    return text_settings.ExplodeTextMethod ? skip_tolerance_exploded() : process_tolerance();
}
static int dispatch_class_current() { return dispatch_class_entity(current_drawing); }

// One row per type code: the model-space handler, the block handler, and whether the per-entity reset
// precedes each.
struct dispatch_row {
    entity_handler model;       // null: nothing
    entity_handler block;       // null: nothing
    bool model_reset;           // reset_entity_state before the model-space handler
    bool block_reset;           // reset_entity_state before the block handler
};

static const dispatch_row dispatch_table[ENTITY_TYPE_NAME_COUNT] = {
    {dispatch_class_current, dispatch_class_current, true, true},  // 0: not a kind; class dispatch
    {process_line, process_line, true, true},                       // 1 LINE
    {process_point, process_point, true, true},                     // 2 POINT
    {process_circle, process_circle, true, true},                   // 3 CIRCLE
    {process_shape, process_shape, true, true},                     // 4 SHAPE
    {process_ellipse, process_ellipse, true, true},                 // 5 ELLIPSE
    {process_spline, process_spline, true, true},                   // 6 SPLINE
    {dispatch_text_model, dispatch_text_block, true, true},         // 7 TEXT
    {process_arc, process_arc, true, true},                         // 8 ARC
    {process_trace, process_trace, true, true},                     // 9 TRACE
    {nullptr, nullptr, true, true},                                 // 10 REGION
    {process_solid, process_solid, true, true},                     // 11 SOLID
    {set_block_base_point, nullptr, true, true},                    // 12 BLOCK (blocks: the base point stack)
    {clear_block_base_point, nullptr, false, false},                // 13 ENDBLK
    {process_insert, process_insert, true, false},                  // 14 INSERT
    {dispatch_attdef_model, nullptr, true, true},                   // 15 ATTDEF
    {dispatch_attrib_model, nullptr, true, true},                   // 16 ATTRIB
    {process_seqend, process_seqend, false, false},                 // 17 SEQEND
    {dispatch_class_current, dispatch_class_current, true, true},   // 18 class entity
    {dispatch_polyline, dispatch_polyline, true, true},             // 19 POLYLINE
    {process_vertex, process_vertex, false, false},                 // 20 VERTEX
    {process_3dline, process_3dline, true, true},                   // 21 3DLINE
    {process_3dface, process_3dface, true, true},                   // 22 3DFACE
    {process_dimension, process_dimension, true, true},             // 23 DIMENSION
    {process_viewport, process_viewport, true, true},               // 24 VIEWPORT
    {nullptr, nullptr, true, true},                                 // 25 SOLID3D
    {process_ray, process_ray, true, true},                         // 26 RAY
    {process_xline, process_xline, true, true},                     // 27 XLINE
    {nullptr, nullptr, true, true},                                 // 28 MTEXT
    {dispatch_leader_model, process_leader, true, true},            // 29 LEADER
    {dispatch_tolerance_model, process_tolerance, true, true},      // 30 TOLERANCE
    {process_mline, process_mline, true, true},                     // 31 MLINE
    {dispatch_class_current, dispatch_class_current, true, true},   // 32 class entity
    {dispatch_class_current, dispatch_class_current, true, true},   // 33 class entity
    {dispatch_class_current, dispatch_class_current, true, true},   // 34 class entity
    {nullptr, nullptr, true, true},                                 // 35 BODY
};

// Calls the handler of the current entity's type code from the model (0) or block (1) column.
static void call_handler(int type_code, int in_block) {
    if (type_code < 0 || type_code >= ENTITY_TYPE_NAME_COUNT || type_code == 0) {
        reset_entity_state();
        dispatch_class_entity(current_drawing);
        return;
    }
    const dispatch_row &row = dispatch_table[type_code];
    entity_handler handler = in_block ? row.block : row.model;
    if (!handler) return;
    if (in_block ? row.block_reset : row.model_reset) reset_entity_state();
    handler();
}

// Makes the given records the current entity.
static void make_current(dwgkit_drawing *drawing, adenhd *header, dwgkit_entity_body *body) {
    current_drawing = drawing;
    current_entity_header = header;
    current_entity_body = body;
}

// Whether the current entity is an ATTRIB of a refused INSERT; any other entity ends such a run.
static bool attrib_of_refused_insert(int type_code) {
    if (type_code == DWGKIT_ATTRIB) return refused_insert_attribs != 0;
    refused_insert_attribs = 0;
    return false;
}

// Notes an INSERT refused by the layer, pen or visibility tests whose ATTRIBs follow.
static void note_refused_insert(int type_code, const dwgkit_entity_body *body) {
    if (type_code == DWGKIT_INSERT && body->insert.f.attribs_follow) refused_insert_attribs = 1;
}

int dispatch_model_entity(dwgkit_drawing *drawing, dwgkit_entity_list *list, adenhd *header,
                          dwgkit_entity_body *body) {
    make_current(drawing, header, body);
    int type_code = header->enttype;
    if (attrib_of_refused_insert(type_code)) return 0;
    int answer = exploded_text_pass ? accept_entity_text_mode(drawing, type_code)
                                    : accept_entity_kind(drawing, type_code);
    if (answer == 0) {
        // An insert on a layer that is not translated hides its attributes, whether inserts are translated
        // or not.
        if (type_code == DWGKIT_INSERT && !resolve_entity_properties(drawing)) note_refused_insert(type_code, body);
        return 0;
    }
    if (answer == WALK_ACIS_FOUND) {
        if (geometry_settings.ExplodeAcis && !acis_restart_done) return WALK_ACIS_FOUND;
        return 0;  // no handler for the kind: nothing is written
    }
    // The VERTEX entities and the SEQEND of a POLYLINE in progress belong to it, whatever their own layer,
    // colour or visibility: the polyline's values are put back when it is written.
    if (!prepare_entity(drawing, list, header, body) && type_code != DWGKIT_VERTEX && type_code != DWGKIT_SEQEND) {
        note_refused_insert(type_code, body);
        return 0;
    }
    entity_type_name();
    dispatched_flag = 1;
    call_handler(type_code, 0);
    return 0;
}

int dispatch_block_entity(dwgkit_drawing *drawing, dwgkit_entity_list *list, adenhd *header,
                          dwgkit_entity_body *body) {
    make_current(drawing, header, body);
    int type_code = header->enttype;
    if (type_code == DWGKIT_BLOCK) {
        if (nesting_depth >= MAX_BLOCK_NESTING) {
            trace_printf("Blocks nested deeper than %d levels: block left out\n", MAX_BLOCK_NESTING);
            return 0;
        }
        base_point_stack[nesting_depth] = nesting_depth == 0 ? point3d{0, 0, 0} : block_base_point;
        block_base_point = point3d{body->block.base.x, body->block.base.y, body->block.base.z};
        if (nesting_depth == 0) {
            block_parts.count = 0;
            grow_block_parts(100);
        }
        ++nesting_depth;
        return 0;
    }
    if (type_code == DWGKIT_ENDBLK) {
        if (nesting_depth > 0) --nesting_depth;
        block_base_point = nesting_depth == 0 ? point3d{0, 0, 0} : base_point_stack[nesting_depth];
        view_transform_restore();
        return 0;
    }
    if (!is_entity_kind_enabled(drawing, type_code)) return 0;
    // The boundary object of a hatch in the block goes with every placing of it, as in model space.
    if (skipped_as_hatch_boundary(header)) {
        if (type_code == DWGKIT_POLYLINE) skip_polyline_entities(list, header, body);
        return 0;
    }
    // The VERTEX entities and the SEQEND of a POLYLINE in progress belong to it, whatever their own layer,
    // colour or visibility: the polyline's values are put back when it is written.
    if (!prepare_entity(drawing, list, header, body) && type_code != DWGKIT_VERTEX && type_code != DWGKIT_SEQEND)
        return 0;
    if (type_code != DWGKIT_VERTEX && type_code != DWGKIT_SEQEND && skipped_as_dashed_in_block()) {
        if (type_code == DWGKIT_POLYLINE) skip_polyline_entities(list, header, body);
        return 0;
    }
    entity_type_name();
    dispatched_flag = 1;
    call_handler(type_code, 1);
    return 0;
}

int is_prepass_entity(int type_code) {
    return insert_pass_ran && (type_code == DWGKIT_INSERT || type_code == DWGKIT_ATTRIB);
}

int dispatch_prepass_entity(dwgkit_drawing *drawing, dwgkit_entity_list *list, adenhd *header,
                            dwgkit_entity_body *body) {
    make_current(drawing, header, body);
    if (attrib_of_refused_insert(header->enttype)) return 0;
    if (!is_prepass_entity(header->enttype)) return 0;
    // Every INSERT forgets the line of the one before, refused or not: its ATTRIBs never go there.
    if (header->enttype == DWGKIT_INSERT) insert_kept_line_index = -1;
    if (!resolve_entity_properties(drawing)) {
        note_refused_insert(header->enttype, body);
        return 0;
    }
    if (header->enttype == DWGKIT_INSERT) {
        save_insert();
        note_insert_point();
    } else {
        attach_attrib_to_polygon();
    }
    return 0;
}

int dispatch_class_entity(dwgkit_drawing *drawing) {
    int type_code = current_entity_header->enttype;
    if (type_code == dwgkit_type_ole2frame(drawing)) return 0;
    if (type_code == dwgkit_type_lwpolyline(drawing)) {
        set_entity_type_name("LWPOLYLINE");
        return emit_bulge_polyline(current_entity_body, 0);
    }
    if (type_code == dwgkit_type_hatch(drawing)) {
        std::memset(&mpolygon_source_handle, 0, sizeof mpolygon_source_handle);
        if (find_xdata_marker(MARKER_EX_MPOLY) == MARKER_EX_MPOLY) {
            set_entity_type_name("MPOLYGON");
            format_source_handle(&mpolygon_source_handle);
        } else {
            set_entity_type_name("HATCH");
            format_entity_handle();
        }
        if (output_kind == KIND_POLYGONS || output_kind == KIND_MULTIPATCH) return process_hatch_to_polygon();
        return process_hatch_to_lines();
    }
    if (type_code == dwgkit_type_image(drawing)) return 0;
    if (type_code == dwgkit_type_arcalignedtext(drawing)) {
        set_entity_type_name("TEXT");
        return process_arcalignedtext();
    }
    if (type_code == dwgkit_type_wipeout(drawing)) return 0;
    if (type_code == dwgkit_type_rtext(drawing)) return process_rtext();
    // A class this program does not know: what its proxy graphics draw, when asked for.
    if (!geometry_settings.ProxyGraphics) return 0;
    return read_proxy_graphics(current_entity_header->proxyblob);
}

// ---------------------------------------------------------------------------------------------------------
// Kind tests
// ---------------------------------------------------------------------------------------------------------

// The current class's switch of a kind row.
static int row_on(const int (&row)[OUTPUT_CLASS_COUNT]) {
    int c = output_class;
    return c >= 0 && c < OUTPUT_CLASS_COUNT && row[c] != 0;
}

// The Dim alternative: the Dim switch on and the entity marked "EX DIM".
static int dim_alternative() {
    return row_on(class_entity_switches.Dim) && find_xdata_marker(MARKER_EX_DIM) == MARKER_EX_DIM;
}

// POLYLINE: the mesh kinds take the Polyfacemesh row in line, polygon and multipatch output.
static int polyline_row_answer(int dim_allowed) {
    const adenhd *header = current_entity_header;
    short flags = header && header->enttype == DWGKIT_POLYLINE ? current_entity_body->polyline.flags : 0;
    int mesh = (flags & 64) || (flags & 16);
    if (mesh && (output_kind == KIND_LINES || output_kind == KIND_POLYGONS || output_kind == KIND_MULTIPATCH))
        return row_on(class_entity_switches.Polyfacemesh);
    return row_on(class_entity_switches.Polyline) || (dim_allowed && dim_alternative());
}

// The class-entity rows, shared by the model-space and the block test.
static int class_kind_answer(dwgkit_drawing *drawing, int type_code, int dim_allowed) {
    if (type_code == dwgkit_type_lwpolyline(drawing))
        return row_on(class_entity_switches.Polyline) || (dim_allowed && dim_alternative());
    if (type_code == dwgkit_type_hatch(drawing)) return row_on(class_entity_switches.Hatch);
    if (type_code == dwgkit_type_arcalignedtext(drawing) || type_code == dwgkit_type_rtext(drawing))
        return row_on(class_entity_switches.Text);
    // Other class entities, when asked for, draw their proxy graphics: lines, polygons, circles and arcs.
    // Off by default: a drawing then translates as other readers read it, custom entities left out.
    if (geometry_settings.ProxyGraphics && type_code >= DWGKIT_FIRST_CLASS_TYPE && type_code != dwgkit_type_image(drawing) &&
        type_code != dwgkit_type_wipeout(drawing) && type_code != dwgkit_type_ole2frame(drawing) &&
        current_entity_header && current_entity_header->proxyblob)
        return row_on(class_entity_switches.Polyline) || row_on(class_entity_switches.Line) ||
               row_on(class_entity_switches.Arc);
    return 0;
}

int accept_entity_kind(dwgkit_drawing *drawing, int type_code) {
    const class_entity_switches_rec &s = class_entity_switches;
    if (row_on(s.Insert) && row_on(s.EntsInBlocksOnly) && type_code != DWGKIT_INSERT) {
        trace_printf("why?? return 0 :\n");
        return 0;
    }
    switch (type_code) {
    case DWGKIT_LINE: return row_on(s.Line) || dim_alternative();
    case DWGKIT_POINT: return row_on(s.Point);
    case DWGKIT_CIRCLE: return row_on(s.Arc) || row_on(s.CircleCenter) || dim_alternative();
    case DWGKIT_ELLIPSE: return row_on(s.Arc);
    case DWGKIT_SPLINE: return row_on(s.Polyline) || dim_alternative();
    case DWGKIT_TEXT:
    case DWGKIT_MTEXT: return row_on(s.Text) || texts_collected;
    case DWGKIT_ARC: return row_on(s.Arc) || dim_alternative();
    case DWGKIT_TRACE: return row_on(s.Trace) || dim_alternative();
    case DWGKIT_SOLID: return row_on(s.Solid) || dim_alternative();
    case DWGKIT_3DFACE: return row_on(s.Face3d) || dim_alternative();
    case DWGKIT_INSERT: return row_on(s.Insert);
    case DWGKIT_ATTRIB: return row_on(s.Attrib) || texts_collected;
    case DWGKIT_POLYLINE:
        polyline_answer = polyline_row_answer(1);
        polyline_answer_pending = 1;
        return polyline_answer;
    case DWGKIT_VERTEX: return polyline_answer;
    case DWGKIT_SEQEND: {
        int answer = polyline_answer_pending ? polyline_answer : 0;
        polyline_answer_pending = 0;
        polyline_answer = 0;
        return answer;
    }
    case DWGKIT_REGION:
    case DWGKIT_SOLID3D:
    case DWGKIT_BODY: return WALK_ACIS_FOUND;
    case DWGKIT_SHAPE: case DWGKIT_BLOCK: case DWGKIT_ENDBLK: case DWGKIT_ATTDEF: case DWGKIT_3DLINE:
    case DWGKIT_DIMENSION: case DWGKIT_VIEWPORT: case DWGKIT_RAY: case DWGKIT_XLINE: case DWGKIT_LEADER:
    case DWGKIT_TOLERANCE: case DWGKIT_MLINE: return 0;
    default: return class_kind_answer(drawing, type_code, 1);
    }
}

int is_entity_kind_enabled(dwgkit_drawing *drawing, int type_code) {
    const class_entity_switches_rec &s = class_entity_switches;
    switch (type_code) {
    case DWGKIT_LINE: return row_on(s.Line);
    case DWGKIT_POINT: return row_on(s.Point);
    case DWGKIT_CIRCLE: return row_on(s.Arc) || row_on(s.CircleCenter);
    case DWGKIT_ELLIPSE: return row_on(s.Arc);
    case DWGKIT_SPLINE: return row_on(s.Polyline);
    case DWGKIT_TEXT:
    case DWGKIT_MTEXT: return row_on(s.Text) || texts_collected;
    case DWGKIT_ARC: return row_on(s.Arc);
    case DWGKIT_TRACE: return row_on(s.Trace);
    case DWGKIT_SOLID: return row_on(s.Solid);
    case DWGKIT_3DFACE: return row_on(s.Face3d);
    case DWGKIT_BLOCK:
    case DWGKIT_ENDBLK:
    case DWGKIT_INSERT: return row_on(s.Insert);
    case DWGKIT_POLYLINE:
        polyline_answer = polyline_row_answer(0);
        polyline_answer_pending = 1;
        return polyline_answer;
    case DWGKIT_VERTEX: return polyline_answer;
    case DWGKIT_SEQEND: {
        int answer = polyline_answer_pending ? polyline_answer : 0;
        polyline_answer_pending = 0;
        polyline_answer = 0;
        return answer;
    }
    case DWGKIT_ATTRIB: case DWGKIT_REGION: case DWGKIT_SOLID3D: case DWGKIT_BODY:
    case DWGKIT_SHAPE: case DWGKIT_ATTDEF: case DWGKIT_3DLINE: case DWGKIT_DIMENSION: case DWGKIT_VIEWPORT:
    case DWGKIT_RAY: case DWGKIT_XLINE: case DWGKIT_LEADER: case DWGKIT_TOLERANCE: case DWGKIT_MLINE: return 0;
    default: return class_kind_answer(drawing, type_code, 0);
    }
}

int accept_entity_text_mode(dwgkit_drawing *drawing, int type_code) {
    const class_entity_switches_rec &s = class_entity_switches;
    if (type_code == DWGKIT_TEXT)
        return row_on(s.Text) || dim_alternative() ||
               (row_on(s.Attrib) && find_xdata_marker(MARKER_EX_ATTRIB) == MARKER_EX_ATTRIB);
    if (type_code == DWGKIT_ATTRIB) return row_on(s.Attrib);
    if (type_code >= DWGKIT_FIRST_CLASS_TYPE && type_code == dwgkit_type_arcalignedtext(drawing))
        return row_on(s.Text);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------------------------------------

int prepare_entity(dwgkit_drawing *drawing, dwgkit_entity_list *list, adenhd *header, dwgkit_entity_body *body) {
    make_current(drawing, header, body);
    if (resolve_entity_properties(drawing)) return 1;
    if (header->enttype == DWGKIT_POLYLINE) skip_polyline_entities(list, header, body);
    return 0;
}

int entity_has_thickness() {
    switch (current_entity_header->enttype) {
    case DWGKIT_LINE: case DWGKIT_POINT: case DWGKIT_CIRCLE: case DWGKIT_SHAPE: case DWGKIT_TEXT: case DWGKIT_ARC:
    case DWGKIT_TRACE: case DWGKIT_SOLID: case DWGKIT_ATTDEF: case DWGKIT_ATTRIB: case DWGKIT_POLYLINE: return 1;
    default: return current_entity_header->enttype == dwgkit_type_lwpolyline(current_drawing);
    }
}

// The values of a memo into the current values, as resolve_entity_properties would set them.
static int apply_entity_memo(const resolved_entity_memo &memo) {
    current_layer = memo.layer;
    if (!memo.answer) return 0;
    attribute_values_rec &v = current_attribute_values;
    set_known_text_if_changed(v.linetype_name, memo.ltype_name, memo.ltype_name_length, DWGKIT_NAME_SIZE);
    v.thickness = memo.thickness;
    set_known_text_if_changed(v.layer_name, memo.layer->name, memo.layer_name_length, DWGKIT_NAME_SIZE);
    v.colour = memo.colour;
    v.lineweight = memo.lineweight;
    v.layer_handle = current_entity_header->layer_handle;
    v.linetype_handle = memo.ltype;
    return 1;
}

int resolve_entity_properties(dwgkit_drawing *drawing) {
    resolved_entity_memo *memo = entity_memo;
    entity_memo = nullptr;
    const adenhd *header = current_entity_header;
    if (header->flags & DWGKIT_FLAG_INVISIBLE) return 0;
    if (memo && memo->walk == walk_generation) return apply_entity_memo(*memo);
    int in_block = nesting_depth > 0;
    int level = nesting_depth - 1;
    if (level >= MAX_BLOCK_NESTING) level = MAX_BLOCK_NESTING - 1;
    // Layer: an entity of a block on layer "0" takes the enclosing insert's layer.
    walk_layer *found = find_layer(drawing, &header->layer_handle);
    if (!found) found = missing_walk_layer();
    // Whether every value is the entity's own (the memo may keep them): nothing taken from the insert.
    bool own_values = in_block && !found->is_zero && header->colour != 0 &&
                      header->lineweight != DWGKIT_LW_BYBLOCK &&
                      !dwgkit_handle_equal(&header->ltype_handle, &byblock_ltype_handle);
    if (!own_values) memo = nullptr;
    dwgkit_handle layer_handle = header->layer_handle;
    if (in_block && found->is_zero) {
        walk_layer *outer = find_layer(drawing, &block_layer_stack[level]);
        if (outer) {
            found = outer;
            layer_handle = block_layer_stack[level];
        }
    }
    // The record itself, not a copy: the lookups keep each layer's record in place for the whole walk.
    current_layer = &found->record;
    const dwgkit_layer_rec &layer = found->record;
    if (memo) {
        memo->walk = walk_generation;
        memo->answer = 0;
        memo->layer = &found->record;
        memo->layer_name_length = static_cast<std::size_t>(found->name_length);
    }
    if (!walk_layer_translated(found)) return 0;
    // Colour.
    int colour = header->colour;
    if (in_block && colour == 0) colour = block_colour_stack[level];
    if (colour == 256) colour = layer.colour;
    if (colour < 0) colour = -colour;
    if (colour == 0) colour = 7;
    if (!pen_is_selected(colour)) return 0;
    // Lineweight.
    int lineweight = header->lineweight;
    if (in_block && lineweight == DWGKIT_LW_BYBLOCK) lineweight = block_lineweight_stack[level];
    if (lineweight == DWGKIT_LW_BYLAYER) lineweight = layer.lineweight;
    if (lineweight == DWGKIT_LW_BYBLOCK) lineweight = DWGKIT_LW_DEFAULT;
    // Linetype.
    dwgkit_handle ltype = header->ltype_handle;
    if (in_block && dwgkit_handle_equal(&ltype, &byblock_ltype_handle)) ltype = block_ltype_stack[level];
    if (dwgkit_handle_equal(&ltype, &bylayer_ltype_handle))
        ltype = layer.ltype_handle;
    else if (dwgkit_handle_equal(&ltype, &byblock_ltype_handle))
        ltype = continuous_ltype_handle;
    attribute_values_rec &v = current_attribute_values;
    const walk_ltype &ltype_name = find_ltype_name(drawing, &ltype);
    set_known_text_if_changed(v.linetype_name, ltype_name.name, ltype_name.length, DWGKIT_NAME_SIZE);
    v.thickness = entity_has_thickness() ? header->thickness : 0.0;
    set_known_text_if_changed(v.layer_name, layer.name, static_cast<std::size_t>(found->name_length),
                              DWGKIT_NAME_SIZE);
    v.colour = colour;
    v.lineweight = lineweight;
    v.layer_handle = layer_handle;
    v.linetype_handle = ltype;
    if (memo) {
        memo->answer = 1;
        memo->colour = colour;
        memo->lineweight = lineweight;
        memo->ltype = ltype;
        memo->ltype_name = ltype_name.name;
        memo->ltype_name_length = ltype_name.length;
        memo->thickness = v.thickness;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Shared routines of the handlers
// ---------------------------------------------------------------------------------------------------------

void reset_entity_state() {
    if (nesting_depth == 0 && !islands_check_active) {
        island_point_store.count = 0;
        island_rings.count = 0;
        hatch_line_rings.count = 0;
    }
    current_attribute_values.linewidth = 0.0;
    vertex_buffer.count = 0;
    vertex_base = 0;
    part_starts.count = 0;
    xyz_new_entity_mark = 1;
    text_entity_mark = 0;
    reset_text_entity_state();
    extrusion_flag = 0;
}

void entity_type_name() {
    // The names in blocks of NAME_BLOCK bytes with their lengths, made once: every entity of a walk sets its
    // name (each is shorter than a block).
    struct padded_name {
        char text[NAME_BLOCK];
        std::size_t length;
    };
    static const std::vector<padded_name> names = [] {
        std::vector<padded_name> n(ENTITY_TYPE_NAME_COUNT, padded_name{});
        for (int i = 0; i < ENTITY_TYPE_NAME_COUNT; ++i) {
            copy_bounded(n[i].text, entity_type_names[i], NAME_BLOCK - 1);
            n[i].length = std::strlen(n[i].text);
        }
        return n;
    }();
    static_assert(ENTITY_NAME_SIZE >= static_cast<int>(NAME_BLOCK), "the ENTITY field holds a name block");
    int code = current_entity_header->enttype;
    if (code > 0 && code < ENTITY_TYPE_NAME_COUNT && entity_type_names[code][0])
        set_known_text_if_changed(current_attribute_values.entity_name, names[code].text, names[code].length,
                                  ENTITY_NAME_SIZE);
}

void set_entity_type_name(const char *name) {
    set_text_if_changed(current_attribute_values.entity_name, name, ENTITY_NAME_SIZE);
}

namespace {

// The two upper-case hexadecimal digits of every byte value, built by their rule at compile time.
struct hex_pair_table {
    char digits[512];
};

constexpr hex_pair_table build_hex_pairs() {
    hex_pair_table t{};
    const char hex[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
        t.digits[2 * b] = hex[b >> 4];
        t.digits[2 * b + 1] = hex[b & 15];
    }
    return t;
}

constexpr hex_pair_table hex_pairs = build_hex_pairs();

}  // namespace

// The handle as upper-case hexadecimal without leading zeros ("0" for the null handle), the text of
// dwgkit_handle_to_hex, without its printf: every entity of a walk formats one, a byte (two digits) a step
// from the end, the count of digits from the highest bit set.
static void handle_to_hex(const dwgkit_handle *handle, char *text) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | handle->bytes[i];
    const int n = value ? (67 - __builtin_clzll(value)) / 4 : 1;
    text[n] = '\0';
    char *end = text + n;
    for (; end - text >= 2; value >>= 8) {
        end -= 2;
        std::memcpy(end, hex_pairs.digits + 2 * (value & 0xFF), 2);
    }
    if (end > text) *--end = hex_pairs.digits[2 * (value & 15) + 1];
}

void format_source_handle(const dwgkit_handle *handle) {
    if (output_settings.SaveFileType == SAVE_BLANKING) return;
    if (nesting_depth > 0 && !(output_settings.SaveFileType == SAVE_XYZ && output_kind == KIND_POLYGONS)) return;
    handle_to_hex(handle, current_attribute_values.handle_text);
}

void format_entity_handle() { format_source_handle(&current_entity_header->handle); }

double angle_to_output_units(double angle) {
    if (geometry_settings.BaseDir) {
        angle -= drawing_angbase;
        if (drawing_angdir == 1) angle = -angle;
    }
    normalize_angle_0_2pi(&angle);
    if (geometry_settings.Degrees) angle *= GEO_DEGREES;
    return angle;
}

// 1 when the first n characters of text equal word without regard to case (n 0: the whole text).
static int text_equals_nocase(const char *text, const char *word, int n) {
    int i = 0;
    for (; word[i] && (n == 0 || i < n); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(word[i])))
            return 0;
    return n ? i == n : text[i] == '\0';
}

int find_xdata_marker(int mask) {
    if (output_kind == KIND_TEXT_LABELS && !exploded_text_pass) return 0;
    if (marker_app_index < 0 || marker_app_index >= full_app_count || !full_app_list) return 0;
    if (!current_entity_header || !current_entity_header->xdblob) return 0;
    dwgkit_blob *blob = dwgkit_blob_open(current_entity_header->xdblob);
    if (!blob) return 0;
    const dwgkit_handle &marker = full_app_list[marker_app_index].handle;
    dwgkit_xdata_item item;
    int inside = 0, result = 0;
    while (dwgkit_blob_read_xdata_item(blob, &item)) {
        if (item.code == 1001) {
            inside = dwgkit_handle_equal(&item.value.handle, &marker);
            continue;
        }
        if (!inside || item.code == 1002) continue;
        if (result == MARKER_EX_MPOLY) {
            if (item.code == 1005) {
                mpolygon_source_handle = item.value.handle;
                break;
            }
            continue;
        }
        if (item.code != 1000) continue;
        if (text_equals_nocase(item.text, "EX DIM", 6)) {
            if (mask & MARKER_EX_DIM) result = MARKER_EX_DIM;
            break;
        }
        if (text_equals_nocase(item.text, "EX ATTRIB", 0)) {
            if (mask & MARKER_EX_ATTRIB) result = MARKER_EX_ATTRIB;
            break;
        }
        if (text_equals_nocase(item.text, "EX MPOLY", 0) && (mask & MARKER_EX_MPOLY)) result = MARKER_EX_MPOLY;
    }
    dwgkit_blob_close(blob);
    return result;
}

int census_xdata_apps(int n) {
    if (!dwghandle || !full_app_list) return 0;
    if (n > full_app_count) n = full_app_count;
    for (int i = 0; i < n; ++i) full_app_list[i].present = 0;
    dwgkit_handle space;
    if (!dwgkit_get_space_block_handle(dwghandle, 1, &space)) return 0;
    dwgkit_entity_list *list = dwgkit_open_block_entities(dwghandle, &space);
    if (!list || !entity_header_buffer || !entity_body_buffer) return 0;
    dwgkit_rewind_entities(list);
    dwgkit_xdata_item item;
    while (dwgkit_next_entity(list, entity_header_buffer, entity_body_buffer)) {
        if (!entity_header_buffer->xdblob) continue;
        dwgkit_blob *blob = dwgkit_blob_open(entity_header_buffer->xdblob);
        while (blob && dwgkit_blob_read_xdata_item(blob, &item)) {
            if (item.code != 1001) continue;
            for (int i = 0; i < n; ++i)
                if (dwgkit_handle_equal(&full_app_list[i].handle, &item.value.handle)) {
                    full_app_list[i].present = 1;
                    break;
                }
        }
        dwgkit_blob_close(blob);
    }
    int marked = 0;
    for (int i = 0; i < n; ++i) marked += full_app_list[i].present;
    return marked;
}

int compact_xdata_apps(int n) {
    if (!full_app_list || !working_app_list) return 0;
    if (n > full_app_count) n = full_app_count;
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (full_app_list[i].present) working_app_list[k++] = full_app_list[i];
    return k;
}

void emit_region_boundary() {
    vertex_buffer.count = 0;
    vertex_buffer.request = 5;
    if (!grow_vertex_buffer()) return;
    const double xs[5] = {area_settings.minx, area_settings.minx, area_settings.maxx, area_settings.maxx,
                          area_settings.minx};
    const double ys[5] = {area_settings.miny, area_settings.maxy, area_settings.maxy, area_settings.miny,
                          area_settings.miny};
    for (int i = 0; i < 5; ++i) {
        vertex_buffer.x[i] = xs[i];
        vertex_buffer.y[i] = ys[i];
        vertex_buffer.z[i] = 0.0;
    }
    vertex_buffer.count = 5;
    attribute_values_rec &v = current_attribute_values;
    v.elevation = 0.0;
    v.length = 0.0;
    std::strcpy(v.layer_name, "REGION_BOUNDARY");
    v.handle_text[0] = '\0';
    v.colour = 7;
    std::strcpy(v.linetype_name, "CONTINUOUS");
    v.thickness = 0.0;
    v.linewidth = 0.0;
    v.lineweight = DWGKIT_LW_DEFAULT;
    set_entity_type_name("POLYLINE");
    v.xdata_field_count = 0;
    emit_vertex_run(5);
}

void build_island_polygons() {
    if (!islands_check_active) return;
    nest_and_emit_island_rings();
}
