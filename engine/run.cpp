// Conversion run driver and output sets, the resets between runs and drawings, and the pre-passes that feed
// the walk's polygon skips.
#include "engine/run.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/buffers.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/user_tables.h"
#include "core/utils.h"
#include "engine/block_cache.h"
#include "engine/drawing.h"
#include "engine/expansion_bounds.h"
#include "engine/handlers_insert.h"
#include "engine/handlers_pending.h"
#include "engine/handlers_polyline.h"
#include "engine/layers.h"
#include "engine/memory_lines.h"
#include "engine/output_set.h"
#include "engine/summary.h"
#include "engine/temp_drawing.h"
#include "engine/text_lines.h"
#include "engine/user_columns.h"
#include "engine/walk.h"
#include "engine/writers.h"
#include "geometry/cleanup.h"
#include "geometry/view.h"

run_hooks_rec run_hooks = {};
font_hooks_rec font_hooks = {};
int clipping_method_in_force = 1;
int exploded_text_pass = 0;
int saved_shape_type = 0;
int per_layer_in_force = 0;
per_layer_outputs_rec per_layer_outputs = {};
int records_written = 0;
long output_count = 0;
int last_run_error = 0;
int acis_restart_done = 0;
int batch_source_files = 0;
int batch_output_files = 0;
int batch_warnings = 0;
int batch_errors = 0;
dwgkit_handle continuous_linetypes[MAX_CONTINUOUS_LINETYPES];
int continuous_linetype_count = 0;
char text_pass_temp_path[PATH_SIZE] = "";
char selected_drawing_path[PATH_SIZE] = "";
char output_file_path[PATH_SIZE] = "";
char last_output_path[PATH_SIZE] = "";
int run_is_batch = 0;

// Boundary objects of associative hatches, by handle value: the walk asks once per entity.
static std::unordered_set<std::uint64_t> hatch_boundaries;
// Layer output names given out in the current per-layer run (upper case), so two layers never share one.
static std::unordered_set<std::string> layer_names_used;
// Some output set of the current run wrote something (the per-set count is reset after each set).
static int run_wrote_output = 0;
// The layer whose output set runs (per layer), for the report lines.
static char report_layer_name[DWGKIT_NAME_SIZE] = "";
// The input path remembered by count_source_files, and every source file it counted (upper case).
static char counted_input_path[PATH_SIZE] = "";
static std::vector<std::string> counted_sources;
static std::string upper_text(const std::string &text);

// 1 when two paths are equal without regard to letter case.
static int names_equal_paths(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return 0;
    return *a == *b;
}

// ---------------------------------------------------------------------------------------------------------
// Hooks and resets
// ---------------------------------------------------------------------------------------------------------

static void record_drawing_error(int code) { last_run_error = code; }
// Before a fatal exit: the half-written outputs are closed and removed.
static void cleanup_before_exit() {
    close_output_files();
    close_text_output();
    if (output_file_path[0]) delete_partial_output(output_file_path);
}

void engine_install_hooks() {
    ring_output_install();
    summary_hooks.reset_drawing_state = reset_drawing_state;
    summary_hooks.reset_run_state = reset_run_state;
    drawing_error_hook = record_drawing_error;
    fatal_exit_cleanup_hook = cleanup_before_exit;
    install_user_table_hook();
}

static void free_per_layer_outputs() {
    std::free(per_layer_outputs.paths);
    std::free(per_layer_outputs.written);
    per_layer_outputs = per_layer_outputs_rec{};
}

void run_reset() {
    free_per_layer_outputs();
    run_hooks = run_hooks_rec{};
    clipping_method_in_force = 1;
    exploded_text_pass = 0;
    saved_shape_type = 0;
    per_layer_in_force = 0;
    records_written = 0;
    output_count = 0;
    last_run_error = 0;
    acis_restart_done = 0;
    batch_source_files = batch_output_files = batch_warnings = batch_errors = 0;
    std::memset(continuous_linetypes, 0, sizeof continuous_linetypes);
    continuous_linetype_count = 0;
    text_pass_temp_path[0] = selected_drawing_path[0] = output_file_path[0] = last_output_path[0] = '\0';
    run_is_batch = 0;
    hatch_boundaries.clear();
    layer_names_used.clear();
    report_layer_name[0] = counted_input_path[0] = '\0';
    counted_sources.clear();
    free_kept_lines();
    if (text_output_file) std::fclose(text_output_file);
    text_output_file = nullptr;
    writers_reset();
}

void reset_coordinate_buffers() {
    free_vertex_buffer();
    free_block_point_store();
    free_island_point_store();
    free_hatch_point_store();
    point_store *stores[4] = {&vertex_buffer, &block_point_store, &island_point_store, &hatch_point_store};
    vertex_buffer.request = 1024;
    grow_vertex_buffer();
    block_point_store.request = 1024;
    grow_block_point_store();
    island_point_store.request = 1024;
    grow_island_point_store();
    hatch_point_store.request = 1024;
    grow_hatch_point_store();
    (void)stores;
}

void reset_run_state() {
    dispatched_flag = 0;
    view_transform_reset();
    output_count = 0;
    reset_text_output_state();
    block_base_point = point3d{0, 0, 0};
    nesting_depth = 0;
    polyline_answer_pending = 0;
    polyline_answer = 0;
    records_written = 0;
    eliminated_points_count = 0;
    free_hatch_line_rings();
    free_island_rings();
    reset_coordinate_buffers();
    free_value_lists(value_list_count);
    free_match_lists(match_list_count);
    free_text_boxes();
    free_text_fields();
    free_kept_lines();
    free_text_lines();
    insert_pass_ran = 0;
    writers_error = 0;
    expansion_bounds_reset();
    polyline_reset();
    insert_state_reset();
}

// The input whose open copy the next reset keeps (keep_drawing_for_next_command); "" when none.
static char kept_drawing_source[PATH_SIZE] = "";

int keep_drawing_for_next_command(const char *next_input) {
    kept_drawing_source[0] = '\0';
    if (!dwghandle || !next_input || !query_copy_serves_translation(next_input)) return 0;
    copy_bounded(kept_drawing_source, next_input, PATH_SIZE - 1);
    return 1;
}

// 1 while the next command reads this command's drawing (keep_drawing_after_run).
static int drawing_wanted_after_run = 0;

void keep_drawing_after_run(int on) { drawing_wanted_after_run = on ? 1 : 0; }

// Whether the last set of a run leaves the drawing open: the next command wants it, and the copy is the
// drawing as it is. Otherwise it is closed before the output files, so that its index is freed before
// shapelib builds the index file in memory.
static bool drawing_stays_open_after_run() {
    return drawing_wanted_after_run && dwghandle && query_copy_serves_translation(drawing_input_path);
}

// Whether the reset under way keeps the open drawing: asked for, and still a copy of the drawing as it is.
// The request is used up either way.
static bool drawing_kept_over_reset() {
    bool keep = kept_drawing_source[0] && dwghandle && query_copy_serves_translation(kept_drawing_source);
    kept_drawing_source[0] = '\0';
    return keep;
}

// The state that belongs to the open drawing and is made again by the next run; the copy and its index stay.
static void forget_kept_drawing_runs() {
    block_cache_reset();
    drawing_open_mode = DRAWING_OPEN_QUERY;
    drawing_reopen_pending = 0;
}

void free_run_state() {
    bool keep = drawing_kept_over_reset();
    free_duplicate_filter();
    free_vertex_buffer();
    free_block_point_store();
    free_island_point_store();
    free_hatch_point_store();
    free_memory_polylines();
    free_kept_lines();
    free_text_lines();
    if (keep) {
        forget_kept_drawing_runs();
    } else {
        close_drawing();
        toolkit_stop();
    }
    free_hatch_line_rings();
    free_hatch_rings();
    free_island_rings();
    free_per_layer_outputs();
    free_value_lists(value_list_count);
    free_match_lists(match_list_count);
    free_layer_tables();
    // Both copies (translation and query) go, not only the one opened last.
    if (!keep) {
        delete_converted_drawings();
        if (!diagnostic_settings.trace) temp_drawing_path[0] = '\0';
    }
    if (font_hooks.free_font_list) font_hooks.free_font_list();
    free_app_tables();
}

void reset_drawing_state(int force_per_layer) {
    bool keep = kept_drawing_source[0] != '\0';
    free_run_state();
    keep = keep && dwghandle;
    int kept_version_index = drawing_version_index;
    for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) attribute_settings.AttribsFromAttribs[c] = 0;
    block_base_point = point3d{0, 0, 0};
    forget_drawing_attribute_state();
    if (run_hooks.forget_drawing_selections) run_hooks.forget_drawing_selections();
    texts_collected = 0;
    insert_pass_active = 0;
    drawing_version_index = keep ? kept_version_index : 0;
    enable_all_pens();
    per_layer_outputs.count = 0;
    per_layer_in_force = force_per_layer ? 1 : output_settings.OneShapefilePerLayer;
    attribute_settings.working_ElevationTreatment = attribute_settings.ElevationTreatment;
    attribute_settings.UseUserDefinedAttribs = attribute_settings.UserDefinedAttributes;
    free_layer_tables();
    hatch_boundaries.clear();
    free_handle_list();
    if (!keep) close_drawing();
}

// ---------------------------------------------------------------------------------------------------------
// Pre-passes
// ---------------------------------------------------------------------------------------------------------

std::int64_t hatch_boundary_count() { return static_cast<std::int64_t>(hatch_boundaries.size()); }

// Reads past count values of size bytes; false when the stream ends first.
static bool skip_bytes(dwgkit_blob *blob, long bytes) {
    double d;
    unsigned char b;
    for (; bytes >= 8; bytes -= 8)
        if (!dwgkit_blob_read_double(blob, &d)) return false;
    for (; bytes > 0; --bytes)
        if (!dwgkit_blob_read_byte(blob, &b)) return false;
    return true;
}

// Passes over one boundary path of the published HATCH path record; false when the stream is exhausted or
// a count cannot be true for what the stream still holds.
static bool skip_hatch_path(dwgkit_blob *paths) {
    int type = 0;
    if (!dwgkit_blob_read_long(paths, &type)) return false;
    if (type & 2) {
        short has_bulge = 0, closed = 0;
        int count = 0;
        if (!dwgkit_blob_read_short(paths, &has_bulge) || !dwgkit_blob_read_short(paths, &closed) ||
            !dwgkit_blob_read_long(paths, &count))
            return false;
        long each = has_bulge ? 24 : 16;
        if (count < 0 || count * each > dwgkit_blob_remaining(paths)) return false;
        return skip_bytes(paths, count * each);
    }
    int edges = 0;
    if (!dwgkit_blob_read_long(paths, &edges) || edges < 0 || edges > dwgkit_blob_remaining(paths)) return false;
    for (int e = 0; e < edges; ++e) {
        unsigned char kind = 0;
        if (!dwgkit_blob_read_byte(paths, &kind)) return false;
        switch (kind) {
        case 1: if (!skip_bytes(paths, 32)) return false; break;
        case 2: if (!skip_bytes(paths, 40 + 2)) return false; break;
        case 3: if (!skip_bytes(paths, 56 + 2)) return false; break;
        case 4: {
            int degree = 0, knots = 0, controls = 0;
            short rational = 0, periodic = 0;
            if (!dwgkit_blob_read_long(paths, &degree) || !dwgkit_blob_read_short(paths, &rational) ||
                !dwgkit_blob_read_short(paths, &periodic) || !dwgkit_blob_read_long(paths, &knots) ||
                !dwgkit_blob_read_long(paths, &controls))
                return false;
            long bytes = 8L * knots + (rational ? 24L : 16L) * controls;
            if (knots < 0 || controls < 0 || bytes > dwgkit_blob_remaining(paths)) return false;
            if (!skip_bytes(paths, bytes)) return false;
            break;
        }
        default: return false;
        }
    }
    return true;
}

void read_hatch_boundary_handles() {
    const dwgkit_hatch &hatch = entity_body_buffer->hatch;
    if (!hatch.associative) return;
    dwgkit_blob *paths = dwgkit_blob_open(hatch.paths);
    dwgkit_blob *objects = dwgkit_blob_open(hatch.objects);
    if (paths) {
        for (int p = 0; p < hatch.path_count; ++p) {
            if (!skip_hatch_path(paths)) break;
            int sources = 0;
            if (!dwgkit_blob_read_long(paths, &sources)) break;
            for (int k = 0; objects && k < sources; ++k) {
                dwgkit_handle handle;
                if (!dwgkit_blob_read_handle(objects, &handle)) break;
                hatch_boundaries.insert(dwgkit_handle_to_u64(&handle));
            }
        }
    }
    dwgkit_blob_close(paths);
    dwgkit_blob_close(objects);
}

void collect_hatch_boundaries() {
    bool wanted = (output_kind == KIND_POLYGONS && polygon_settings.IgnoreHatchBoundaries) ||
                  (output_kind == KIND_MULTIPATCH && polygon_settings.IgnoreHatchBoundariesMP);
    if (!wanted || !dwghandle || !entity_header_buffer) return;
    hatch_boundaries.clear();
    short hatch_type = dwgkit_type_hatch(dwghandle);
    long blocks = dwgkit_block_count(dwghandle);
    dwgkit_block_rec block;
    dwgkit_block_rewind(dwghandle);
    for (long b = 0; b < blocks && dwgkit_block_next(dwghandle, &block); ++b) {
        if (block.deleted) continue;
        dwgkit_entity_list *list = dwgkit_open_block_entities(dwghandle, &block.handle);
        if (!list) continue;
        // Only associative hatches (DXF 71 not 0) have boundary objects: the others are never read.
        dwgkit_rewind_entities(list);
        while (dwgkit_next_entity_with_group(list, hatch_type, 71, entity_header_buffer, entity_body_buffer))
            read_hatch_boundary_handles();
    }
}

int is_hatch_boundary(const dwgkit_handle *handle) {
    return hatch_boundaries.count(dwgkit_handle_to_u64(handle)) ? 1 : 0;
}

void collect_continuous_linetypes() {
    continuous_linetype_count = 0;
    if (!dwghandle) return;
    long count = dwgkit_ltype_count(dwghandle);
    dwgkit_ltype_rec record;
    dwgkit_ltype_rewind(dwghandle);
    for (long i = 0; i < count && dwgkit_ltype_next(dwghandle, &record); ++i) {
        if (record.deleted || record.dash_count != 0) continue;
        if (continuous_linetype_count >= MAX_CONTINUOUS_LINETYPES) {
            trace_printf("More than %d continuous linetypes: %s counts as dashed\n", MAX_CONTINUOUS_LINETYPES,
                         record.name);
            continue;
        }
        continuous_linetypes[continuous_linetype_count++] = record.handle;
    }
}

int has_continuous_linetype(const adenhd *header) {
    dwgkit_handle ltype = header->ltype_handle;
    if (dwgkit_handle_equal(&ltype, &bylayer_ltype_handle)) {
        dwgkit_layer_rec layer;
        if (dwghandle && dwgkit_layer_find_by_handle(dwghandle, &header->layer_handle, &layer)) ltype = layer.ltype_handle;
    }
    return is_continuous_linetype(&ltype);
}

int is_continuous_linetype(const dwgkit_handle *ltype) {
    for (int i = 0; i < continuous_linetype_count; ++i)
        if (dwgkit_handle_equal(&continuous_linetypes[i], ltype)) return 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Files of a set
// ---------------------------------------------------------------------------------------------------------

// Only a file this set opened goes: one it could not open (read-only, a folder, another program's) is
// still the user's. A link or a device written through stays in place as well.
static void remove_set_file(const char *path) {
    if (!output_was_opened(path) || platform_is_link(path)) return;
    if (platform_is_regular_file(path, nullptr)) platform_remove_file(path);
}

void delete_partial_output(const char *path) {
    if (!path || !path[0]) return;
    remove_set_file(path);
    if (output_settings.SaveFileType != SAVE_SHAPEFILE) return;
    char companion[PATH_SIZE];
    const char *extensions[2] = {"shx", "dbf"};
    for (const char *extension : extensions) {
        copy_bounded(companion, path, PATH_SIZE - 1);
        path_change_extension(companion, extension);
        remove_set_file(companion);
    }
}

int close_text_output() {
    if (!text_output_file) return 0;
    flush_text_record();
    if (pending_newline) std::fputs("\r\n", text_output_file);
    pending_newline = 0;
    errno = 0;
    bool failed = std::ferror(text_output_file) != 0;
    if (failed) note_output_write_failure(output_file_path, errno);
    if (std::fclose(text_output_file) != 0) note_output_write_failure(output_file_path, errno);
    text_output_file = nullptr;
    return report_output_write_failure();
}

void close_command_file() {}

void trim_message_box() {
    if (message_counter > MESSAGE_BOX_LINE_LIMIT) {
        platform_clear_messages();
        message_counter = 0;
    }
}

void count_source_files() {
    if (!message_batch_mode && !run_is_batch) return;
    // The user's drawing, not the input of the moment: a text pass reads its own copy, which is no
    // further source file.
    // A drawing that a later command converts again is the same source file.
    const char *source = selected_drawing_path[0] ? selected_drawing_path : drawing_input_path;
    if (counted_input_path[0] && names_equal_paths(counted_input_path, source)) return;
    copy_bounded(counted_input_path, source, PATH_SIZE - 1);
    std::string key = upper_text(source);
    if (std::find(counted_sources.begin(), counted_sources.end(), key) != counted_sources.end()) return;
    counted_sources.push_back(key);
    ++batch_source_files;
}

// ---------------------------------------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------------------------------------

void show_output_tick(void *window) {
    int label = TICK_TEXT;
    if (!exploded_text_pass) {
        switch (output_kind) {
        case KIND_POINTS: label = TICK_POINTS; break;
        case KIND_LINES: label = TICK_LINES; break;
        case KIND_POLYGONS: label = TICK_POLYGONS; break;
        case KIND_MULTIPATCH: label = TICK_MULTIPATCH; break;
        default: label = TICK_TEXT; break;
        }
    }
    if (run_hooks.set_status_tick) run_hooks.set_status_tick(window, label);
}

// The "nothing written" report of a set, and the removal of its empty files.
static void report_nothing_written() {
    if (per_layer_in_force) {
        message_printf("\nLayer %s  -->  skipped (no entities)", report_layer_name);
    } else {
        error_display("No entities found within filter settings.", 1);
        if (output_settings.SaveFileType == SAVE_SHAPEFILE && message_batch_mode)
            message_printf("\nNo shapefile created.\n");
        else
            message_printf("\nShapefile %s not created\n", output_file_path);
    }
    delete_partial_output(output_file_path);
}

void report_output_result(void *window) {
    if (!per_layer_in_force) message_printf("End translation.\n");
    if (output_settings.SaveFileType != SAVE_SHAPEFILE) {
        output_count = text_lines_written;
        if (output_count == 0) {
            report_nothing_written();
            return;
        }
        if (per_layer_in_force) {
            message_printf("\nLayer %s  -->  %s", report_layer_name, output_file_path);
        } else {
            message_printf("Total Points output for this file = %ld\n", output_count);
            message_printf("Successful conversion.\n");
        }
        run_wrote_output = 1;
        show_output_tick(window);
        return;
    }
    if (records_written == 0) {
        output_count = 0;
        report_nothing_written();
        return;
    }
    output_count = records_written;
    run_wrote_output = 1;
    if (per_layer_in_force) {
        message_printf("\nLayer %s  -->  %s", report_layer_name, output_file_path);
    } else {
        message_printf("Total Shapes/Records created for this shapefile = %d\n", records_written);
        if (eliminated_points_count > 0) message_printf("Identical Points eliminated = %ld\n", eliminated_points_count);
        message_printf("Successful conversion.\n");
    }
    show_output_tick(window);
}

void save_last_translation() {
    copy_bounded(path_settings.LastFile, selected_drawing_path[0] ? selected_drawing_path : drawing_input_path,
                 PATH_SIZE - 1);
    int shape_type = output_settings.ShapeType;
    if (exploded_text_pass) output_settings.ShapeType = saved_shape_type;
    write_last_translation();
    output_settings.ShapeType = shape_type;
    if (!exploded_text_pass && !per_layer_in_force && run_hooks.save_translation_settings)
        run_hooks.save_translation_settings();
}

// ---------------------------------------------------------------------------------------------------------
// Output sets
// ---------------------------------------------------------------------------------------------------------

// With the whole drawing translated, the region values are the drawing's extents, which the projection's
// suitability check reads: the main window copies them in when it opens a drawing, a batch run here. Extents
// the header does not give (minimum above maximum, or all zero) leave the region as it is, and unchecked.
static void region_from_drawing_extents() {
    projection_region_unknown = 0;
    if (!area_settings.WholeArea) return;
    const point3d &lo = drawing_extmin, &hi = drawing_extmax;
    bool finite = std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y);
    bool known = finite && lo.x <= hi.x && lo.y <= hi.y && !(lo.x == 0 && lo.y == 0 && hi.x == 0 && hi.y == 0);
    if (!known) {
        projection_region_unknown = 1;
        return;
    }
    area_settings.minx = lo.x, area_settings.miny = lo.y;
    area_settings.maxx = hi.x, area_settings.maxy = hi.y;
}

int translate_drawing() {
    region_from_drawing_extents();
    int result = setup_projection();
    if (result != 0) return result;
    return walk_model_space(0);
}

// Numbers of the drawing too large for a double were read as infinite (and their vertices left out): the
// user hears of it once, not of a silent 0.
static void report_out_of_range_numbers() {
    long count = dwgkit_out_of_range_numbers();
    if (count > 0) {
        dwgkit_reset_out_of_range_numbers();
        ++batch_warnings;
        message_printf("\nWarning: %ld number(s) of the drawing are out of range; they were read as infinite.\n",
                       count);
    }
    long unreadable = dwgkit_unreadable_numbers();
    if (unreadable > 0) {
        dwgkit_reset_unreadable_numbers();
        ++batch_warnings;
        message_printf("\nWarning: %ld number(s) of the drawing are not numbers; they were read as 0.\n", unreadable);
    }
}

// The end of a set that failed after its outputs were opened: everything closed, nothing half-written left.
static int fail_output_set(int mode, int result) {
    free_projection();
    close_output_files();
    close_text_output();
    delete_partial_output(output_file_path);
    if (mode & SET_LAST) close_drawing();
    platform_busy_cursor(0);
    if (result < 0) last_run_error = result;
    return result;
}

// Opens the text output, or the Shapefile set. 0, or the set's failure code.
static int open_set_outputs() {
    if (output_settings.SaveFileType == SAVE_SHAPEFILE) return open_output_files(output_file_path) == 0 ? 0 : -1;
    output_files_begin();
    if (!output_path_writable(output_file_path)) return RUN_TEXT_OUTPUT_FAILED;
    text_output_file = platform_fopen(output_file_path, "w+b");
    if (!text_output_file) {
        std::string reason = platform_errno_text(platform_last_errno());
        message_printf("Error: Could not open output file %s\n", output_file_path);
        message_printf("(%s)\n", reason.c_str());
        return RUN_TEXT_OUTPUT_FAILED;
    }
    note_output_opened(output_file_path);
    return 0;
}

// Steps 2 to 9 of a set: the drawing, the outputs, the columns, the pre-passes. 0, or the failure code (the
// outputs then closed and removed).
static int prepare_output_set(void *window, int mode) {
    if ((mode & SET_FIRST) || !dwghandle) {
        // A middle or last set of a per-layer run finds the drawing open; should an earlier failure have
        // closed it, it is opened again instead of walking nothing.
        int opened = drawing_open(DRAWING_OPEN_TRANSLATION);
        if (opened != 0) {
            platform_busy_cursor(0);
            last_run_error = opened < 0 ? opened : -opened;
            return last_run_error;
        }
        path_folder(drawing_input_path, path_settings.InDir);
        trim_message_box();
        build_layer_filter();
        lookup_linetype_handles();
        mode |= SET_FIRST;
    }
    layer_filter_per_layer = per_layer_in_force;
    init_text_fields();
    insert_pass_active = wants_insert_pass();
    int result = open_set_outputs();
    if (result != 0) return fail_output_set(mode, result);
    if (output_settings.SaveFileType != SAVE_BLANKING) {
        int columns = add_attribute_fields(record_table, 0, 0);
        if (columns >= 0 && output_settings.SaveFileType == SAVE_SHAPEFILE && memory_mode_in_force())
            columns = add_attribute_fields(second_temp_table, 0, 0);
        if (columns == -1) return fail_output_set(mode, -1);
        output_column_count = columns;
    }
    if (mode & SET_FIRST) {
        drawing_open(DRAWING_OPEN_TRANSLATION);
        read_drawing_header(0);
        collect_styles_and_apps();
        collect_hatch_boundaries();
        collect_continuous_linetypes();
    }
    write_csv_header();
    if (output_kind == KIND_POINTS && attribute_settings.AttribsFromAttribs[CLASS_POINT] &&
        attribute_settings.PointAttribsCriteria != 2)
        new_value_lists(1, 256);
    if ((mode & SET_FIRST) && text_settings.ExplodeTextMethod && exploded_text_pass) {
        if (font_hooks.check_text_styles) font_hooks.check_text_styles();
        if (font_hooks.set_text_drawing_version) font_hooks.set_text_drawing_version();
        if (font_hooks.map_style_fonts && font_hooks.map_style_fonts(window) == -1) {
            trace_printf("User canceled\n");
            return fail_output_set(mode, -1);
        }
        if (font_hooks.load_fonts) font_hooks.load_fonts();
    }
    return 0;
}

int run_output_set(void *window, int mode) {
    acis_restart_done = 0;
    for (;;) {
        count_source_files();
        reset_duplicate_filter();
        platform_busy_cursor(1);
        writers_error = 0;
        int result = prepare_output_set(window, mode);
        if (result != 0) return result;
        result = translate_drawing();
        // A failed write or a refused insert: its message says why.
        int reason_given = writers_error != 0;
        if (writers_error) result = writers_error;
        if (result == WALK_ACIS_FOUND) {
            // Once only: the set starts over with ACIS entities left out, so a drawing whose ACIS entities
            // nothing can explode still converts.
            free_projection();
            close_output_files();
            close_text_output();
            reset_run_state();
            if (!acis_restart_done) {
                acis_restart_done = 1;
                trace_printf("ACIS entities found: the output set starts over without them\n");
                continue;
            }
            result = 0;
        }
        if (result == 0 && output_settings.SaveFileType == SAVE_SHAPEFILE && memory_mode_in_force()) {
            run_memory_postpass();
            result = write_memory_lines();
            if (result == 0) result = merge_attribute_tables();
        }
        report_nonfinite_vertices();
        report_out_of_range_numbers();
        if (result != 0) {
            fail_output_set(mode, result);
            if (result == WRITE_FAILED || reason_given) {
                // The reason was given where the write failed; "cancellation" would hide it.
                report_output_write_failure();
                message_printf("File not translated.\n");
            } else if (mode & SET_LAST) {
                message_printf("\nUser cancellation, or no entities.\nFile not translated.\n");
                ++batch_warnings;
            }
            return result;
        }
        // The drawing first: on large drawings its index is freed before shapelib builds the index file
        // in memory as it closes the shapefile.
        if ((mode & SET_LAST) && !drawing_stays_open_after_run()) close_drawing();
        free_projection();
        int closed = close_output_files();
        if (close_text_output() != 0 || closed != 0) {
            // The outputs are cut: they go, and the set fails with the reason already given.
            fail_output_set(mode, WRITE_FAILED);
            message_printf("File not translated.\n");
            return WRITE_FAILED;
        }
        platform_busy_cursor(0);
        report_output_result(window);
        bool empty = output_settings.SaveFileType == SAVE_SHAPEFILE ? records_written == 0 : output_count == 0;
        if (empty)
            ++batch_warnings;
        else
            ++batch_output_files;
        if (mode & SET_LAST) save_last_translation();
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------------------
// One output set per layer
// ---------------------------------------------------------------------------------------------------------

// A layer name as part of a file name: blanks and every character that a file name cannot hold (folder
// separators, drive colons, wildcards, quotes, control characters) become "_", so a name from the drawing
// can never lead out of the output folder.
static std::string safe_layer_file_part(const char *layer_name) {
    std::string part;
    for (const char *c = layer_name; *c; ++c) {
        unsigned char u = static_cast<unsigned char>(*c);
        bool bad = u < 32 || std::strchr(" \\/:*?\"<>|", *c) != nullptr;
        part += bad ? '_' : *c;
    }
    return part;
}

static std::string upper_text(const std::string &text) {
    std::string u = text;
    for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

int make_layer_output_name(int layer_index, const char *base_path, char *out_path) {
    out_path[0] = '\0';
    if (!layer_table || layer_index < 0 || layer_index >= layer_count) return 0;
    char folder[PATH_SIZE], base[PATH_SIZE], extension[PATH_SIZE];
    path_folder(base_path, folder);
    path_base_name(base_path, base);
    path_extension(base_path, extension);
    std::string stem = std::string(base) + "_" + safe_layer_file_part(layer_table[layer_index].name);
    // Two layers whose names differ only in unsafe characters or letter case get numbered names.
    std::string name = stem;
    for (int k = 2; layer_names_used.count(upper_text(name)) != 0; ++k)
        name = stem + "_" + std::to_string(k);
    std::string full = std::string(folder) + name + extension;
    if (full.size() >= static_cast<size_t>(PATH_SIZE)) {
        message_printf("\nLayer %s: the output name is too long for a path\n", layer_table[layer_index].name);
        return 0;
    }
    layer_names_used.insert(upper_text(name));
    std::memcpy(out_path, full.c_str(), full.size() + 1);
    return 1;
}

int run_layer_output(int layer_index, void *window, int mode, int *written) {
    *written = 0;
    char base[PATH_SIZE];
    copy_bounded(base, output_file_path, PATH_SIZE - 1);
    char path[PATH_SIZE];
    if (!make_layer_output_name(layer_index, base, path)) {
        if (mode & SET_LAST) close_drawing();
        ++batch_warnings;
        return RUN_NAME_TOO_LONG;
    }
    copy_bounded(report_layer_name, layer_table[layer_index].name, DWGKIT_NAME_SIZE - 1);
    copy_bounded(output_file_path, path, PATH_SIZE - 1);
    int result = run_output_set(window, mode);
    *written = output_count > 0;
    copy_bounded(last_output_path, path, PATH_SIZE - 1);
    copy_bounded(output_file_path, base, PATH_SIZE - 1);
    return result;
}

int run_outputs(void *window) {
    if (!per_layer_in_force) {
        int result = run_output_set(window, SET_FIRST | SET_LAST);
        reset_run_state();
        return result;
    }
    // 1. The drawing and its layer filter.
    int opened = drawing_open(DRAWING_OPEN_TRANSLATION);
    if (opened != 0) {
        last_run_error = opened < 0 ? opened : -opened;
        return last_run_error;
    }
    build_layer_filter();
    lookup_linetype_handles();
    // 2. Every layer's flag saved and cleared.
    int translated = 0;
    for (int i = 0; i < layer_count; ++i) {
        saved_layer_table[i].translate = layer_table[i].translate;
        if (layer_table[i].translate) ++translated;
        layer_table[i].translate = 0;
    }
    if (translated == 0) {
        error_display("No layers selected for translation.", 1);
        ++batch_warnings;
        close_drawing();
        return 0;
    }
    // 3. The list of outputs.
    free_per_layer_outputs();
    per_layer_outputs.paths = static_cast<char(*)[PATH_SIZE]>(std::calloc(translated, PATH_SIZE));
    per_layer_outputs.written = static_cast<int *>(std::calloc(translated, sizeof(int)));
    if (!per_layer_outputs.paths || !per_layer_outputs.written) {
        free_per_layer_outputs();
        close_drawing();
        return BUFFER_NO_MEMORY;
    }
    char base[PATH_SIZE];
    copy_bounded(base, output_file_path, PATH_SIZE - 1);
    layer_names_used.clear();
    // 4. One set per translated layer; the first failure is the run's result, and a cancel ends the run.
    int result = 0, first_failure = 0, k = 0;
    for (int i = 0; i < layer_count; ++i) {
        if (!saved_layer_table[i].translate) continue;
        int mode = (k == 0 ? SET_FIRST : 0) | (k == translated - 1 ? SET_LAST : 0);
        layer_table[i].translate = 1;
        layer_cache_name[0] = '\0';
        int written = 0;
        result = run_layer_output(i, window, mode, &written);
        reset_run_state();
        layer_table[i].translate = 0;
        layer_cache_name[0] = '\0';
        copy_bounded(per_layer_outputs.paths[k], last_output_path, PATH_SIZE - 1);
        per_layer_outputs.written[k] = written;
        per_layer_outputs.count = ++k;
        if (result < 0 && first_failure == 0) first_failure = result;
        if (result == -1) break;
    }
    if (dwghandle && k < translated) close_drawing();
    // 5. The flags back, the report, the main window's names.
    for (int i = 0; i < layer_count; ++i) layer_table[i].translate = saved_layer_table[i].translate;
    layer_cache_name[0] = '\0';
    message_printf("\n");
    message_printf("End translation.\n");
    copy_bounded(output_file_path, base, PATH_SIZE - 1);
    if (run_hooks.propose_output_name) run_hooks.propose_output_name(window);
    per_layer_outputs.count_copy = per_layer_outputs.count;
    per_layer_outputs.valid = 1;
    if (run_hooks.update_view_button) run_hooks.update_view_button(window);
    return first_failure ? first_failure : result;
}

// ---------------------------------------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------------------------------------

int text_pass_options() {
    const class_entity_switches_rec &s = class_entity_switches;
    int c = output_class;
    if (c < 0 || c >= OUTPUT_CLASS_COUNT) c = CLASS_TEXT;
    int word = s.Text[c] ? 0x521 : 0x101;
    if (s.Dim[c]) word += 0x40;
    if (s.Attrib[c]) {
        word += 0x800;
        if (text_settings.TransAttribInvis) word += 0x1000;
    }
    word += s.Insert[c] ? 0x18010 : 0x18000;
    return word;
}

int pre_convert_for_text() {
    if (run_hooks.save_translation_settings) run_hooks.save_translation_settings();
    char folder[PATH_SIZE];
    path_folder(drawing_input_path, folder);
    char temp[PATH_SIZE];
    if (!path_join(folder, "~tmpx.dxf", temp)) temp[0] = '\0';
    int result = temp[0] && font_hooks.prepare_fonts_for_drawing
                     ? font_hooks.prepare_fonts_for_drawing(drawing_input_path, temp, text_pass_options())
                     : -1;
    if (result >= 0) {
        copy_bounded(text_pass_temp_path, temp, PATH_SIZE - 1);
        copy_bounded(drawing_input_path, temp, PATH_SIZE - 1);
        saved_shape_type = output_settings.ShapeType;
        if (text_settings.ExplodeTextMethod) {
            exploded_text_pass = 1;
            output_kind = KIND_LINES;
            if (run_hooks.read_text_pass_settings) run_hooks.read_text_pass_settings();
            output_class = CLASS_TEXT;
        }
        return 0;
    }
    int code = result - 83;
    last_run_error = code;
    if (result == -2)
        message_printf("Translation cancelled. Missing default font simplex.shx\n"
                       "Error: no font to draw the texts with: simplex.shx is neither in the data folder nor "
                       "beside the program, and no standard-font archive (stdfonts.gfz) holds it.\n");
    else
        message_printf("Translation cancelled by user. Could not locate font.");
    platform_beep(PLATFORM_MB_OK);
    reset_drawing_state(0);
    reset_run_state();
    return code;
}

void remove_temp_drawings() {
    if (text_pass_temp_path[0] && selected_drawing_path[0]) {
        char a[PATH_SIZE], b[PATH_SIZE];
        path_file_name(selected_drawing_path, a);
        path_file_name(drawing_input_path, b);
        // The current input is the text pass's copy: never the user's drawing.
        if (!names_equal_paths(a, b) && !names_equal_paths(drawing_input_path, selected_drawing_path) &&
            !diagnostic_settings.trace)
            platform_remove_file(drawing_input_path);
        copy_bounded(drawing_input_path, selected_drawing_path, PATH_SIZE - 1);
    }
    if (text_pass_temp_path[0]) {
        if (!diagnostic_settings.trace && !names_equal_paths(text_pass_temp_path, selected_drawing_path))
            platform_remove_file(text_pass_temp_path);
        text_pass_temp_path[0] = '\0';
    }
}

int run_conversion(void *window) {
    engine_install_hooks();
    run_wrote_output = 0;
    std::int64_t start = millisecond_clock();
    clipping_method_in_force =
        output_kind == KIND_LINES ? area_settings.ClippingMethodLines : area_settings.ClippingMethodPolygon;
    bool full_reset = output_kind == KIND_TEXT_LABELS && drawing_version_index >= 5;
    // A query copy that is the drawing unchanged stays open for the translation (drawing_open takes it over,
    // also for the text pass's twin of the drawing), so the run does not copy and index the drawing again.
    if (!(dwghandle && drawing_open_mode == DRAWING_OPEN_QUERY && query_copy_serves_translation(drawing_input_path)))
        close_drawing();
    if (!selected_drawing_path[0]) copy_bounded(selected_drawing_path, drawing_input_path, PATH_SIZE - 1);
    if (output_kind == KIND_TEXT_LABELS) {
        int result = pre_convert_for_text();
        if (result < 0) return result;
    }
    if (per_layer_in_force && run_hooks.save_translation_settings) run_hooks.save_translation_settings();
    int result = run_outputs(window);
    if (exploded_text_pass) {
        exploded_text_pass = 0;
        output_settings.ShapeType = saved_shape_type;
        derive_output_values();
    }
    remove_temp_drawings();
    // The next translation reads the table again and takes its values afresh.
    end_user_table_run();
    // Open for the main window again; a batch run has no window to query it before its next command.
    drawing_reopen_for_queries(run_is_batch || message_batch_mode || settings_batch_mode);
    if (full_reset) {
        reset_drawing_state(per_layer_in_force);
        reset_run_state();
    }
    if (run_wrote_output)
        message_printf("Conversion time: %0.1lf seconds\n", static_cast<double>(millisecond_clock() - start) / 1000.0);
    if (result < 0) last_run_error = result;
    return result;
}
