// Drawing toolkit lifecycle and drawing open: starts and stops the toolkit with its record buffers, answers
// its fatal errors (retry a failed read, or end the program with exit code 1, 2 or 3), maps version texts to
// a version index, tells DXF from DWG by the extension, and opens the current drawing for queries or for
// translation (through the temporary converted copy).
#ifndef PLANDOR_ENGINE_DRAWING_H
#define PLANDOR_ENGINE_DRAWING_H

#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "dwgkit/dwgkit.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

// Open modes of the drawing.
enum drawing_open_mode_value : int {
    DRAWING_NOT_OPEN = 0,
    DRAWING_OPEN_QUERY = 1,       // opened for the main window's queries and dialogs
    DRAWING_OPEN_TRANSLATION = 2, // opened for a translation (also serves queries)
};

// Input types of a drawing path.
enum input_type_value : int {
    INPUT_NONE = 0,
    INPUT_DXF = 1,
    INPUT_DWG = 2,
};

// Results.
constexpr int DRAWING_NO_MEMORY = -15;      // the record buffers cannot be allocated
constexpr int DRAWING_NOT_DXF_OR_DWG = -18; // the input is neither DXF nor DWG

// Exit codes of the fatal toolkit errors.
constexpr int EXIT_READ_ERROR = 1;     // "File read error: Retry?" answered No
constexpr int EXIT_DISK_FULL = 2;      // "File error: Disk may be full."
constexpr int EXIT_CRITICAL_ERROR = 3; // "Critical error ..."

constexpr char TOOLKIT_INIT_FILE_NAME[] = "adinit26.dat"; // the toolkit's initialisation file

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (drawing_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

// The toolkit has been initialised and not yet terminated (toolkit_start / toolkit_stop).
extern int16_t toolkit_running;

// Record buffers: allocated by toolkit_start, freed by toolkit_stop, reused for every record the toolkit
// fills. Null while the toolkit is stopped.
extern dwgkit_header_vars *header_vars_buffer;   // dwgkit_get_header
extern adenhd *entity_header_buffer;             // dwgkit_next_entity, dwgkit_get_entity_by_handle
extern dwgkit_entity_body *entity_body_buffer;   // the same calls
extern dwgkit_table_record *table_record_buffer; // the table readers (layer, linetype, block, style, appid)
extern dwgkit_xdata_item *xdata_item_buffer;     // dwgkit_blob_read_xdata_item

// The open drawing, null when none is open; its open mode (drawing_open_mode_value).
extern dwgkit_drawing *dwghandle;
extern int drawing_open_mode;
// The current input path (the user's drawing, or the text pass's copy): set by the front end and the run
// driver; drawing_open opens it. Its input type (input_type_value), set by drawing_open.
extern char drawing_input_path[PATH_SIZE];
extern int drawing_input_type;
// The toolkit's initialisation file: program folder + "adinit26.dat" (set at start-up, else by the first
// toolkit_start from data_folder_path).
extern char toolkit_init_file_path[PATH_SIZE];
// Version index (0..9) of the drawing opened last (dwg_version_index of its version text).
extern int drawing_version_index;
// 1 after a run left the query open of its drawing to the next drawing_open (drawing_reopen_for_queries with
// defer); cleared by every open and by toolkit_stop.
extern int drawing_reopen_pending;

// Called before the program ends on a fatal toolkit error, so that the run driver can close and delete the
// outputs it had open; the temporary drawings are deleted after it. Null: nothing to clean.
extern void (*fatal_exit_cleanup_hook)();
// Receives the error code of a failed open (-18, -22) for the run's last error. Null: not recorded.
extern void (*drawing_error_hook)(int code);

// Replaceable for tests: the toolkit's initialisation and the buffers' allocator (default dwgkit_init and
// a zeroing allocator; the buffers are released with std::free).
extern bool (*toolkit_init_entry)(const char *init_path, short *error_code);
extern void *(*toolkit_buffer_allocator)(std::size_t size);

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Stops the toolkit and puts every variable of this module back to its start. Tests call it first.
void drawing_reset();

// Starts the toolkit when it is not running. 0 (running), -15 (no buffers), -(code + 1000) when its
// initialisation failed with code (messages shown, nothing left allocated).
int toolkit_start();
// Terminates the toolkit and frees the record buffers; nothing when it is not running.
void toolkit_stop();
// Allocates the five record buffers. 1, or 0 after freeing whatever it had allocated.
int alloc_toolkit_buffers();
// Frees the five record buffers (null ones ignored).
void free_toolkit_buffers();

// The toolkit's fatal-error callback: 0 lets the toolkit try again (kind 1 answered Yes, unknown kinds);
// kinds 1 (answered No), 3, 2, 5 and 6 end the program with exit code 1, 2 or 3 instead of returning.
int toolkit_error_callback(short kind);
// The toolkit's progress callback: nothing to do.
void load_progress_callback(short percent);
// Ends the program after a fatal error: the cleanup hook, the temporary drawings deleted, then the exit.
void drawing_fatal_exit(int exit_code);

// Version index of a version text: "AC1002" 0 ... "AC1021" 9, anything else 4.
int dwg_version_index(const char *version_text);
// 1 (".DXF"), 2 (".DWG") or 0; an extension other than those shows the extension message.
int input_type_from_extension(const char *path);

// Opens drawing_input_path for queries (mode 1) or translation (mode 2) unless it is open in a fitting mode.
// 0; -18 for an input that is neither DXF nor DWG; the result of the open otherwise.
int drawing_open(int mode);
// Closes the open drawing and clears dwghandle and the open mode (and the translated drawing's path).
void close_drawing();
// After a run: closes the drawing and opens the current input again for queries (the result of drawing_open).
// With defer (nothing can query the drawing before the next drawing_open: a batch run), the drawing is only
// closed and drawing_reopen_pending set; the next drawing_open opens it, and 0 is returned.
int drawing_reopen_for_queries(int defer);

// Shows an error of the drawing access in the error box (no box in a batch run whose window is hidden, or
// with a log level above 2: the text goes to the standard output then).
void drawing_error_box(const char *text);
// Compares two names ignoring the case of a to z, as the drawing's tables do; 0 when equal.
int drawing_name_compare(const char *a, const char *b);

#endif
