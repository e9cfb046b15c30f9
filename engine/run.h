// Conversion run driver and output sets: `run_conversion` performs a whole conversion of the selected drawing
// with the settings in place (the text pass of text outputs, one output set or one per layer, the report, the
// removal of empty or failed outputs); the resets that separate runs and drawings; the pre-passes that feed
// the walk's polygon skips (hatch boundary objects, continuous linetypes).
#ifndef PLANDOR_ENGINE_RUN_H
#define PLANDOR_ENGINE_RUN_H

#include <cstdint>

#include "core/types.h"
#include "dwgkit/dwgkit.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

// Mode bits of run_output_set.
enum output_set_mode_bits : int {
    SET_FIRST = 1,   // open and prepare the drawing
    SET_LAST = 2,    // close the drawing, save the last translation, report a failure
};

constexpr int RUN_TEXT_OUTPUT_FAILED = -6;   // the Surfer Blanking or XYZ file cannot be opened
constexpr int RUN_NAME_TOO_LONG = -8;        // a per-layer output name does not fit a path
constexpr int RUN_NO_LAYER = -9;             // a per-layer run without any translated layer
constexpr int MAX_CONTINUOUS_LINETYPES = 100;
constexpr int MESSAGE_BOX_LINE_LIMIT = 500;  // the message box is cleared past this many lines

// Status labels of the output ticks (main window and batch window).
enum output_tick_label : int {
    TICK_TEXT = 415,
    TICK_POINTS = 629,
    TICK_LINES = 633,
    TICK_POLYGONS = 634,
    TICK_MULTIPATCH = 635,
};

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// The outputs of the last per-layer run, for the main window's View button.
struct per_layer_outputs_rec {
    char (*paths)[PATH_SIZE];  // one output path per translated layer
    int *written;              // 1 when that output got records
    int count;                 // entries in use
    int count_copy;            // copy of the count for the View button
    int valid;                 // the list belongs to the last run
};

// Calls out of the engine into the front end and the settings modules that are not linked into every
// program; each may be null (skipped).
struct run_hooks_rec {
    void (*set_status_tick)(void *window, int label_id);   // the tick glyph on a status label
    void (*propose_output_name)(void *window);             // the main window's output name after a run
    void (*update_view_button)(void *window);              // the View button's caption
    void (*save_translation_settings)();                   // the drawing's own settings file
    int (*read_text_pass_settings)();                      // "PDR_TEXT.DEF": 1 when found and read
    void (*forget_drawing_selections)();                   // attribute sources, tags, user table of a drawing
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide run state (run_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern run_hooks_rec run_hooks;

// The font engine's part of a run (the text pass's fonts and the explosion of a text into strokes), installed
// by it (fonts_install) so that the engine does not call the folder above it. Null members are skipped; a
// null prepare_fonts_for_drawing fails the text pass with -1. run_reset leaves them installed.
struct font_hooks_rec {
    void (*free_font_list)();
    void (*check_text_styles)();
    void (*set_text_drawing_version)();
    int (*map_style_fonts)(void *window);   // -1 when the user cancelled the font mapping
    void (*load_fonts)();
    int (*prepare_fonts_for_drawing)(const char *input_path, char *temp_path, int options);
    int (*explode_text)(char *font_name);   // the current text's strokes into vertex_buffer
};
extern font_hooks_rec font_hooks;
extern int clipping_method_in_force;  // region clip mode of the writers for this run (1, 2 or 3)
extern int exploded_text_pass;        // 1 while the text pass's copy is translated with texts exploded
extern int saved_shape_type;          // ShapeType before the text pass
extern int per_layer_in_force;        // one output set per translated layer
extern per_layer_outputs_rec per_layer_outputs;
extern int records_written;           // shape records written to the current shapefile (next shape id)
extern long output_count;             // what the end-of-set report counts; above 0: the set wrote something
extern int last_run_error;            // the last negative code of a run
extern int acis_restart_done;         // the current set already started over once for an ACIS entity
// Batch counters (the batch runner reads them; errors is counted there).
extern int batch_source_files;
extern int batch_output_files;
extern int batch_warnings;
extern int batch_errors;
extern dwgkit_handle continuous_linetypes[MAX_CONTINUOUS_LINETYPES];
extern int continuous_linetype_count;
extern char text_pass_temp_path[PATH_SIZE];  // the text pass's temporary drawing, "" when none ran
extern char selected_drawing_path[PATH_SIZE]; // the drawing the user selected (the run's input)
extern char output_file_path[PATH_SIZE];     // the output path of the current set
extern char last_output_path[PATH_SIZE];     // the last per-layer output, for the main window
extern int run_is_batch;                     // the run comes from the batch runner

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Puts every variable of the module back to its start (buffers freed). Tests call it first.
void run_reset();
// Installs the engine's hooks into the drawing, summary and toolkit modules (idempotent).
void engine_install_hooks();

// The whole conversion; 0, or a negative code.
int run_conversion(void *window);
// One output set, or one per translated layer; the first failing set's result.
int run_outputs(void *window);
// One output set with the mode bits (SET_FIRST, SET_LAST).
int run_output_set(void *window, int mode);
// One layer's set: its output name, the set, and whether it wrote anything.
int run_layer_output(int layer_index, void *window, int mode, int *written);
// base's folder + base name + "_" + the layer name made safe for a file name + base's extension; a name
// already used in this run gets "_2", "_3"... 1, or 0 when the result does not fit a path.
int make_layer_output_name(int layer_index, const char *base_path, char *out_path);
// setup_projection, then the walk: the first non-zero result.
int translate_drawing();
// The text pass of text-label outputs: the drawing converted into a temporary DXF. 0, or the failure code.
int pre_convert_for_text();
// The option word of the text pass from the entity switches.
int text_pass_options();
void remove_temp_drawings();
void report_output_result(void *window);
void show_output_tick(void *window);
// Deletes the output and, for a Shapefile, its .shx and .dbf: each only when this set opened it (never a
// file the set could not open), and never a link or device written through.
void delete_partial_output(const char *path);
void save_last_translation();
void count_source_files();
void close_command_file();
// Writes the pending line end and closes the text output. 0, or WRITE_FAILED after the message when a
// write or the close failed.
int close_text_output();
void trim_message_box();

// Asks the next reset to keep the open drawing's copy and index when the copy is next_input as it is (no
// converter library, the file unchanged since it was copied), so the commands of one command line read the
// drawing once. 1 when it will be kept; the next reset uses the request up.
int keep_drawing_for_next_command(const char *next_input);
// on: the command after this one reads the same drawing, so the run leaves the drawing's copy open when it
// is the drawing as it is (set before each batch command; 0 by default).
void keep_drawing_after_run(int on);
void reset_drawing_state(int force_per_layer);
void reset_run_state();
void reset_coordinate_buffers();
void free_run_state();

// Pre-passes and the tests the walk applies.
void collect_hatch_boundaries();
void read_hatch_boundary_handles();
int is_hatch_boundary(const dwgkit_handle *handle);
void collect_continuous_linetypes();
int has_continuous_linetype(const adenhd *header);
// 1 when the (already resolved) linetype handle is one of the drawing's continuous linetypes.
int is_continuous_linetype(const dwgkit_handle *ltype);

// The handles collected by collect_hatch_boundaries.
int64_t hatch_boundary_count();

#endif
