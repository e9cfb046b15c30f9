// Text styles, font list and font mapping: ties every text style of the drawing to loadable shape-font
// files for the exploded-text pass (a stored mapping, the file's own name, the drawing's folder and the
// search folders, a default font), with the font settings file "glyphset.ini" in the program folder.
#ifndef PLANDOR_FONTS_FONT_STYLES_H
#define PLANDOR_FONTS_FONT_STYLES_H

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr char FONT_SETTINGS_FILE[] = "glyphset.ini";
constexpr char DEFAULT_FONT_FILE[] = "simplex.shx";
constexpr char STANDARD_FONT_ARCHIVE[] = "stdfonts.gfz";
constexpr int MAX_FONT_SEARCH_PATHS = 100;
constexpr int FONT_STATUS_UNUSABLE = -1;
constexpr int FONT_STATUS_BIG = 128;

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

struct font_settings_rec {
    int ReplaceTTFFonts;            // [Glyphex] accept .ttf and .pfb fonts for mapping
    int TTFUserDefinedMapping;      // [Glyphex] 1: a TrueType font without a mapping keeps its name
    char TTFFixedMapping[PATH_SIZE]; // [Glyphex] the replacement of TrueType and Type 1 fonts
    int PreExtractText;             // [Plndr] the conversion library extracts texts for the text pass
};
extern font_settings_rec font_settings;
extern char font_search_paths[MAX_FONT_SEARCH_PATHS][PATH_SIZE]; // font folders, each ending in a separator
extern int font_search_path_count;
extern char szDefaultFont[PATH_SIZE];        // the default font's path
extern char font_input_drawing[PATH_SIZE];   // the user's drawing of the text pass
extern char font_pass_temp_drawing[PATH_SIZE]; // the text pass's temporary drawing

// Asks the user for a missing font (owner, font path in/out, silent): 0 picked, 1 skip, 2 skip all,
// -1 cancel the translation. Null (no front end): every missing font is skipped.
extern int (*font_locate_hook)(void *owner, char *font_path, int silent);

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Clears every font slot, range record and style entry (start-up; tests call it first).
void init_font_tables();
// Installs the font engine's part of a run into the engine's font hooks (idempotent).
void fonts_install();
// Before a text pass: settings, standard fonts, the drawing converted into temp_path (in: its name; out:
// the path made). 1 when done; -1 when the drawing is missing or no copy could be made.
int prepare_fonts_for_drawing(const char *input_path, char *temp_path, int options);
void reset_font_state();
void read_font_settings();
void read_font_mapping_settings();
// free_font_list, then build_text_style_table; the style count.
int rebuild_text_styles();
// The open drawing's STYLE table into text_style_table and its fonts into FontsList; -1 when none.
int build_text_style_table();
// The FontsList index of the font file (0 when the list is full).
int add_font_to_list(const char *font_file, int kind);
// Traces when the drawing has no text style.
void check_text_styles();
// Resolves every font: 0 when one is usable, -1 when none is or the user cancelled.
int map_style_fonts(void *owner);
// Loads every usable font, then the companions, then measures them.
void load_fonts();
// Frees every font and empties the list.
void free_font_list();
int locate_font_file(void *owner, char *font_path, int silent);
void offer_font_mapping(void *owner, int index);
// The [MapFonts] replacement, TTFFixedMapping for TrueType fonts, or the name itself, into out.
void lookup_font_mapping(const char *font_name, char *out, int truetype);
// The first of the drawing's folder and the search folders that holds name: its path into out. 1 or 0.
int find_font_in_search_paths(const char *name, char *out);
int search_path_listed(const char *folder);
void add_font_search_path(const char *folder);
// Lists the folder among this run's search folders, or takes it out, without writing glyphset.ini.
void list_run_font_search_path(const char *folder);
void unlist_run_font_search_path(const char *folder);
void remove_font_search_path(const char *folder);

#endif
