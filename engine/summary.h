// Drawing summary queries: what the program reads about a drawing as a whole when it is selected and at the
// start of every translation: header values (UCS, angle base and direction, extents, version), the text
// styles with their fonts, and the registered applications with the ones that carry XDATA; the report file
// "full_apps_list.txt"; the lookup of a text style by its handle.
#ifndef PLANDOR_ENGINE_SUMMARY_H
#define PLANDOR_ENGINE_SUMMARY_H

#include <cstdint>

#include "core/types.h"
#include "dwgkit/dwgkit.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int APP_NAME_SIZE = 256;          // an application name: 255 characters and the NUL
constexpr int STYLE_NAME_SIZE = 256;        // a text style name: 255 characters and the NUL
constexpr int STYLE_SUMMARY_SIZE = 32;      // summary_font, summary_bigfont: 31 characters and the NUL
constexpr int TRUETYPE_MAX_TABLES = 40;     // table directory entries read from a TrueType file
constexpr char APPS_LIST_FILE_NAME[] = "full_apps_list.txt";
constexpr char OTHER_PRODUCT_APP_NAME[] = "ferrant5"; // kept apart from the application lists
constexpr char MARKER_APP_NAME[] = "SHIFTLIB";        // marks the entities the conversion library exploded

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// One registered application of the drawing.
struct xdata_app_record {
    dwgkit_handle handle;       // the application's handle (the value of the 1001 items that name it)
    char name[APP_NAME_SIZE];   // application name
    int present;                // 1 when it occurs in the XDATA of a model-space entity
};

// One text style of the open drawing (the font engine uses the same table for exploded text).
struct text_style_entry {
    char style_name[STYLE_NAME_SIZE];       // the style's name
    char font_file[PATH_SIZE];              // primary font file as the drawing gives it
    char bigfont_file[PATH_SIZE];           // big-font file, "" when none
    char summary_font[STYLE_SUMMARY_SIZE];  // file name of the font file, without folder
    char summary_bigfont[STYLE_SUMMARY_SIZE]; // big font from the style's XDATA, or a TrueType font's name
    int style_flag4;                        // bit value 4 of the style's flags
    int has_bigfont;                        // 128 when the style has a big font, else 0
    int main_font;                          // index of its font in the font list
    int big_font;                           // index of its big font in the font list
    double style_height;                    // fixed height; 0.2 when the style has none
    double style_width_factor;              // width factor
    double style_oblique;                   // oblique angle, radians
    dwgkit_handle style_handle;             // the STYLE record's handle
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (summary_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

// Registered applications.
extern int registered_app_total;            // records in the drawing's application table
extern xdata_app_record *full_app_list;     // every application not deleted and not "ferrant5", table order
extern int full_app_count;
extern xdata_app_record *working_app_list;  // the records of full_app_list that occur in model-space XDATA
extern int working_app_count;
extern xdata_app_record other_product_app;  // "ferrant5" when found
extern int other_product_app_found;
// The default XDATA application name ("ADE" until a drawing sets it).
extern char default_xdata_app_name[APP_NAME_SIZE];

// Header values kept for the transforms and the angle output.
extern double drawing_angbase;              // ANGBASE, radians
extern int drawing_angdir;                  // ANGDIR: 0 counter-clockwise, 1 clockwise
extern point3d drawing_extmin;              // EXTMIN
extern point3d drawing_extmax;              // EXTMAX
// The drawing loaded last for display, and its size in bytes.
extern char loaded_drawing_path[PATH_SIZE];
extern int64_t loaded_drawing_size;

// Text styles of the open drawing: at most 128 entries; the count is -1 when the font engine found none.
extern text_style_entry text_style_table[MAX_TEXT_STYLES];
extern int text_style_count;
// Folder of the TrueType fonts a style may name, with a trailing separator ("" : not looked up). Windows:
// the system's fonts folder.
extern char truetype_fonts_folder[PATH_SIZE];

// Calls into the modules that share the drawing state, installed by them; null ones are skipped.
struct summary_hooks_rec {
    void (*reset_drawing_state)(int force_per_layer); // a different drawing is selected
    void (*reset_run_state)();                       // before every load for display
    int (*rebuild_text_styles)();                     // the font engine's style table (exploded text)
    void (*read_xdata_info_block)();                  // the _INFO_XDATA block ("ferrant5" found)
};
extern summary_hooks_rec summary_hooks;

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Frees the lists and puts every variable back to its start. Tests call it first.
void summary_reset();

// Loads the drawing in drawing_input_path for the main window (batch: only remembered). 0 or the header's
// negative result.
int load_drawing_for_display(void *window);
// Reads the header values of the drawing (opening it for queries). 0 or the open's negative result.
int read_drawing_header(int unused);
// EXTMIN and EXTMAX from the header record.
void copy_drawing_extents(const dwgkit_header_vars *header);
// The text styles and the registered applications.
void collect_styles_and_apps();
// Fills text_style_table from the drawing's STYLE table (at most 128). Returns 0.
int collect_text_styles();
// Puts the full name of a TrueType font into the entry's summary_bigfont when it has none.
void resolve_truetype_font(text_style_entry *entry);
// The full name of the TrueType font at path into name (31 characters; "" when the file holds none);
// name unchanged when the file cannot be opened.
void read_truetype_name(const char *path, char *name);
// Collects the registered applications and the ones that carry XDATA. 0 or the open's negative result.
int collect_registered_apps(int unused);
// Writes "full_apps_list.txt" beside the current settings file and opens it in the editor.
void show_registered_apps(void *window);
// Writes the report of the first n applications of full_app_list to path (nothing when it cannot be made).
void write_registered_apps_list(int n, const char *path);
// The index of the style with that handle and its name, font and big font; -1 when the handle is null or
// names no style of the table, with the name "STANDARD" and the fonts of the STANDARD entry ("" without one).
int lookup_style_by_handle(const dwgkit_handle *handle, char *style_name, char *summary_font,
                           char *summary_bigfont);
// Frees both application lists.
void free_app_tables();
// Index of an application in working_app_list / full_app_list by name (case ignored); -1 when absent/empty.
int find_xdata_app(const char *name);
int find_registered_app(const char *name);

#endif
