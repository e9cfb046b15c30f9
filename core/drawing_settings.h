// Per-drawing settings files: where a drawing's own settings file is, the choices of its last translation
// that it keeps (translation_settings: shape type, region, pens, layers, entity kinds, attribute columns,
// ATTRIB tags, XDATA fields), and the readers of its layer, tag and XDATA selections. The XDATA defaults of
// the program settings file are read and written here too.
#ifndef PLANDOR_CORE_DRAWING_SETTINGS_H
#define PLANDOR_CORE_DRAWING_SETTINGS_H

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int XDATA_APPID_SIZE = 256;        // an application name: 255 characters and the NUL
constexpr int XDATA_NAME_SIZE = 31;          // a tag or field name read from a settings file: 30 characters
constexpr int STRING_MISSING_APP_FILE = 209; // "Missing application file"
constexpr int STRING_COULD_NOT_OPEN = 210;   // "Could not open %s.\nTry re-installing the software."
constexpr char TEXT_PASS_SETTINGS_FILE[] = "PDR_TEXT.DEF";
constexpr int OLDER_XDATA_FORM_BELOW = 50001; // files below this version keep XDATA in the older form
constexpr int XDATA_FORMAT_RAISED_BELOW = 30025; // ... and below this one the layout is counted from 0

// XDATA layouts (xdataformat).
enum xdata_layout_value : int {
    XDATA_LAYOUT_NAMED = 1,     // named fields
    XDATA_LAYOUT_NAMED_ALT = 2, // named fields, second form
    XDATA_LAYOUT_SINGLE = 3,    // one field
    XDATA_LAYOUT_NUMBERED = 4,  // numbered fields with their own names
    XDATA_LAYOUT_URL = 5,       // the three URL fields
};

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// The XDATA choices of the translation.
struct xdata_settings_rec {
    int Xdata;                          // XDATA columns are written
    int xdataformat;                    // xdata_layout_value
    int num;                            // number of selected XDATA fields
    char Appid[XDATA_APPID_SIZE];       // the current application
    char AppidDefault[XDATA_APPID_SIZE]; // the default application
};

// Calls into the modules that keep the drawing's ATTRIB tags and XDATA fields and into the front end;
// null members are skipped (and give 0 or null).
struct drawing_settings_hooks_rec {
    // The number of ATTRIB tags of the drawing; with collect, they are collected first when they were not.
    int (*attrib_tag_count)(int collect);
    const char *(*attrib_tag_name)(int index);
    int (*attrib_tag_selected)(int index);
    void (*select_attrib_tag)(int index, int on);
    // Builds the XDATA fields of the application and layout; their number.
    int (*build_xdata_fields)(const char *appid, int layout);
    int (*xdata_field_count)();
    const char *(*xdata_field_name)(int index);
    void (*set_xdata_field_name)(int index, const char *name);
    int (*xdata_field_selected)(int index);
    void (*select_xdata_field)(int index, int on);
    // The name the drawing's _INFO_XDATA block gives field index; null or "" when it gives none.
    const char *(*info_xdata_field_name)(int index);
    // Updates the main window after a load: shape-type buttons, the 3D box, the proposed output name.
    void (*update_main_window)(void *window);
    // Ends the program (the ordered shutdown of the front end) in the given mode with exit code 1.
    void (*shutdown)(int mode);
    // The engine's drawing state the file belongs to and stores (drawing_settings_engine_install): the
    // drawing, whether the exploded-text pass runs, TransAllLayers and the layer table (0 layers when it is
    // not loaded). Null members read as no drawing, no text pass, LAYERS_VISIBLE and no layers.
    const char *(*drawing_path)();
    int (*text_pass)();
    int (*trans_all_layers)();
    void (*set_trans_all_layers)(int value);
    int (*layer_count)();
    const char *(*layer_name)(int index);
    int (*layer_translated)(int index);
    void (*set_layer_translated)(int index, int on);
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (drawing_settings_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern drawing_settings_hooks_rec drawing_settings_hooks;
extern char settings_file_path[PATH_SIZE];    // the settings file found by the last locate_settings_file
extern xdata_settings_rec xdata_settings;     // the XDATA choices (per-drawing file or program defaults)

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Puts the module's state back (hooks kept). Tests call it first.
void drawing_settings_reset();
// Installs this module into the program settings (XDATA defaults) and the run driver (end-of-run write,
// the text pass's settings file).
void drawing_settings_install();

// The key under which a layer's flag is stored: the name itself when it reads back as that key, else "`"
// and the name's bytes in hex (a backquote cannot begin an AutoCAD layer name, so no plain name collides).
void layer_setting_key(const char *layer_name, char *key, int size);
// The version number of the current profile file from `ver` and `rev` of [Plndr] ("5.0", "A.08": 50008);
// -1 when either is missing or too short. The current section is kept.
int settings_file_version();

// Sets settings_file_path: the drawing's ".def" beside it, else in DefsDir; in the exploded-text pass
// "PDR_TEXT.DEF" in the data folder (the program ends with a message when it is missing). 1 when the file
// exists, 0 when not (also when there is no drawing).
int locate_settings_file();
// Writes the drawing's settings file (nothing in the exploded-text pass).
void save_translation_settings();
// Reads the drawing's settings file when it exists and updates the main window (window may be null);
// returns whether it existed.
int load_translation_settings(void *window);
// Reads [<Class>TransLayers] of the current profile file into TransAllLayers and the layer flags; -1 when a
// class 0..6 section has no TransAllLayers (the caller reads class 7 then), else 0.
int read_class_layer_selection(int class_index);
// Marks the ATTRIB tags selected in the settings file of the output class.
void read_attrib_tag_selection();
// Selects the XDATA fields of the output class by the settings file.
void read_xdata_field_selection();
// Names the three URL fields from the current profile file (per-drawing file, its default class, the program
// settings file in turn).
void read_url_field_names();
// Reads the XDATA switch, application and layout from the current profile file, then builds the fields.
void read_xdata_settings(int per_drawing_file);
// Writes the XDATA defaults of the program settings file (the current profile file).
void write_program_xdata_settings();

#endif
