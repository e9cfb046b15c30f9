// Temporary converted drawings: the toolkit never reads the user's drawing itself. Every open first turns it
// into a copy in a folder private to this process (inside the temporary folder), converted by the optional
// version-conversion library or copied unchanged, and the toolkit opens that copy. Also the drawing's version,
// sniffed from the file ($ACADVER of a DXF, the first six bytes of a DWG), and the small DXF group reader
// that sniffing uses.
#ifndef PLANDOR_ENGINE_TEMP_DRAWING_H
#define PLANDOR_ENGINE_TEMP_DRAWING_H

#include <cstdint>
#include <cstdio>

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int TRANSLATION_OPTION_WORD = 296417;  // "/X=" word of a translation copy (hexadecimal 485E1)
constexpr int DEFAULT_TARGET_VERSION = 2000;     // target version when BackConvert is not 9..2003
constexpr int CONVERTER_VERSION_SIZE = 100;      // the library's version text buffer
constexpr int DXF_LINE_SIZE = 257;               // a DXF line: at most 256 characters and the NUL
constexpr int CONVERT_COPY_FAILED = -22;         // convert_to_temp: neither converted nor copied

// Copy names inside the private temporary folder.
extern const char translation_copy_dwg[]; // "~tmppd2000text.dwg"
extern const char translation_copy_dxf[]; // "~tmppd2000text.dxf"
extern const char query_copy_dwg[];       // "~tmppd2000textA.dwg"
extern const char query_copy_dxf[];       // "~tmppd2000textA.dxf"
// File name of the version-conversion library in the program folder ("libshiftlib.so"; "shiftlib.dll").
extern const char converter_library_name[];

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// Entry points of the version-conversion library.
using exec_shiftkit_fn = int (*)(const char *command, int reserved); // converts one drawing; negative: failure
using vers_shiftkit_fn = void (*)(char *text);                       // fills a 100-byte version text

// The library while one conversion runs; all null between conversions.
struct converter_binding {
    void *module;                   // the loaded library
    exec_shiftkit_fn exec_shiftkit; // its conversion entry
    vers_shiftkit_fn vers_shiftkit; // its version entry
};

// The last group read by dxf_read_group.
struct dxf_group_state {
    int code;                       // group code; 0 for an empty or non-numeric code line
    char value[DXF_LINE_SIZE];      // the value line (without its line end)
    double double_value;            // codes 10-59, 100-147, 180-239, 1010-1059
    int int_value;                  // codes 60-79, 148-179, 240-289, 370-389, 400-409, 1060-1070; 80-99 too
    long long_value;                // codes 80-99 and 1071 and above
    unsigned long long handle_value; // codes 5, 105, 1005 (hexadecimal)
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (temp_drawing_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

// Path of the last converted copy that was opened; deleted when the drawing state is freed (unless tracing).
extern char temp_drawing_path[PATH_SIZE];
// The user's drawing whose translation copy is open; cleared when that drawing is closed.
extern char translated_drawing_path[PATH_SIZE];
// The library binding, valid during one conversion only.
extern converter_binding shiftlib_binding;
// The DXF group reader's last group, and its last line.
extern dxf_group_state dxf_last_group;
extern char dxf_line[DXF_LINE_SIZE];

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Puts the module's state back to its start (forgets the private folder without deleting it). Tests call it.
void temp_drawing_reset();

// Converts or copies the input into the translation copy and opens it with the toolkit (starting it first).
// 0; the negative result of toolkit_start; -22 when no copy could be made or the toolkit cannot open it.
int open_drawing_for_translation(const char *input_path);
// The same for the query copy, without option text.
int open_drawing_for_query(const char *input_path);
// 1 when the open query copy is input_path copied unchanged (no conversion library), and the file and the
// library's absence are as they were then: the translation copy would be the same bytes, so the open drawing
// can serve the translation instead of being copied and indexed once more. 0 otherwise.
int query_copy_serves_translation(const char *input_path);
// After convert_to_temp copied source (open as the plain query copy) into copy without converting it:
// records copy as the open copy's twin, so that a translation of copy takes the open copy over. 1 when
// recorded; 0 (nothing recorded) when the open copy is not source as it is, or copy was converted.
int note_plain_copy_alias(const char *source, const char *copy);
// Records the open query copy as the translation copy of input_path (after query_copy_serves_translation).
void promote_query_copy(const char *input_path);

// Converts or copies source into the copy named copy_name (target receives its path) with the option text and
// the target version (BackConvert rule: 9..2003, else 2000). Returns the source's version index (0..9), or -22
// when no copy could be made.
int convert_drawing_version(const char *source, char *target, const char *copy_name, const char *options,
                            int version);
// Makes target = private temporary folder + copy_name, then converts source into it with the library, or
// copies it. 1 converted, 0 copied, -22 neither (message shown; no older copy is left at target).
int convert_to_temp(const char *source, char *target, const char *copy_name, const char *options, int version);
// Binds the library, converts source into target and frees it. 0 on success, the library's negative result,
// -2 when it cannot be bound, -3 when a path cannot be passed on the command line.
int run_converter(const char *source, const char *target, const char *options, int version);
// Builds the library's command line: " \"source\" \"target\" /version options". 1, or 0 when a path holds a
// double quote (which would end its quoting) and so cannot be passed safely.
int build_converter_command(const char *source, const char *target, int version, const char *options,
                            char *command, int size);

// Loads the library from the program folder and finds both entry points. 0, or -1 (nothing stays loaded).
int load_dll_shift();
// 1 when a file is where load_dll_shift looks for the library.
int converter_library_present();
// Frees the library and clears the binding; nothing when none is bound.
void unload_converter_library();
// Traces the bound library's version text. Returns 0.
int log_converter_version();

// The folder private to this process for the copies, made on first use inside the temporary folder, with a
// trailing separator. 1 and result filled, 0 when it cannot be made.
int temp_drawing_folder(char *result, int size);
// Deletes both copies (translation and query) and, when empty, the private folder. Kept while tracing is on.
void delete_converted_drawings();
// Deletes the private folder with every file in it (also run at the normal exit). Kept while tracing is on.
void remove_temp_drawing_folder();
// Waits for the copy an open made on a thread of its own while the toolkit read it: 0, or the system error
// number that stopped it. 0 at once when no such copy is being made.
int finish_background_copy();
// The copy's steps (bytes per step); for tests, a copy that fails with fail_error once fail_after bytes are
// written (fail_after below 0: never).
struct background_copy_settings {
    int64_t step;
    int64_t fail_after;
    int fail_error;
};
extern background_copy_settings background_copy_tuning;
// Removes the private folder with everything in it, from inside a signal handler (no allocation): the
// program hands it to platform_on_interrupt at start-up so that SIGINT and SIGTERM take the copies along.
void temp_drawing_interrupt_cleanup();

// Version index of a DXF drawing (ASCII or binary) from its $ACADVER (4 without one, or when unreadable).
int dxf_file_version(const char *path);
// Version index of a DWG drawing from its first six bytes (4 when it cannot be read).
int dwg_file_version(const char *path);

// 1 when the drawing's first section (from the current position) is the named one, after its name group.
int dxf_first_section_is(const char *name, FILE *file);
// Finds the section of that name (rewinding first unless keep_position). 1 found (after its name group), 0.
int dxf_find_section(const char *name, int keep_position, FILE *file);
// Reads one group (comments skipped) into dxf_last_group. 1, or 0 at the end of the file.
int dxf_read_group(FILE *file, int upper);
// Reads one line into dxf_line (at most 256 characters; the rest of a longer line dropped; a line ends at LF,
// CR LF, LF CR or CR); with upper, leading blanks are skipped and a to z upper-cased. Returns dxf_line, or
// null at the end.
const char *dxf_read_line(int upper, FILE *file);

#endif
