// Drawing toolkit lifecycle and drawing open. See drawing.h.
//
// Design notes:
// - "A drawing is open" is dwghandle being set, never the open mode alone, so a failed open can never make a
//   later call believe a drawing is there; the mode is recorded only for a drawing that opened.
// - A fatal toolkit error ends the program from inside a toolkit call. Before the exit the run driver's hook
//   closes or deletes its half-written outputs and the temporary drawings are deleted, so that nothing that
//   looks like a finished output is left behind. In a batch run without a window nobody can answer a
//   question, so the retry question is answered No there and the texts go to the standard output.
// - After a run the drawing is opened again for the main window's queries. A batch run has nobody to query
//   it before the next command resets the drawing state, so there the query open (a second copy and index
//   of the whole drawing) is left to the next drawing_open, which every query goes through.
#include "engine/drawing.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/block_cache.h"
#include "engine/kit_file.h"
#include "engine/temp_drawing.h"

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

int16_t toolkit_running;                 // toolkit_start sets, toolkit_stop clears
dwgkit_header_vars *header_vars_buffer;  // record buffers, owned while the toolkit runs
adenhd *entity_header_buffer;
dwgkit_entity_body *entity_body_buffer;
dwgkit_table_record *table_record_buffer;
dwgkit_xdata_item *xdata_item_buffer;
dwgkit_drawing *dwghandle;               // open drawing (temp_drawing opens, close_drawing closes)
int drawing_open_mode;                   // drawing_open_mode_value of dwghandle
char drawing_input_path[PATH_SIZE];      // the drawing drawing_open opens
int drawing_input_type;                  // input_type_value of drawing_input_path
char toolkit_init_file_path[PATH_SIZE];  // program folder + "adinit26.dat"
int drawing_version_index;               // version index of the drawing opened last
int drawing_reopen_pending;              // the query open after a run is left to the next drawing_open
void (*fatal_exit_cleanup_hook)();       // installed by the run driver
void (*drawing_error_hook)(int code);    // installed by the run driver

namespace {

// The default allocator of the record buffers: zeroed memory.
void *zeroed_allocation(std::size_t size)
{
    return std::calloc(1, size);
}

// Whether nobody can answer a message box: a batch run with its window hidden.
int batch_without_window()
{
    return message_batch_mode && working_batch_flags.HideBatch;
}

// A fatal error's box ("Error", exclamation, OK), or its text on the standard output without a window.
void show_fatal_text(const char *text)
{
    log_printf("%s\n", text);
    if (batch_without_window())
        error_box(text, 0);
    else
        platform_message_box(nullptr, text, "Error", PLATFORM_MB_OK | PLATFORM_MB_ICONEXCLAMATION, PLATFORM_IDOK);
}

constexpr int MESSAGE_BOX_DEFAULT_BUTTON2 = 0x100; // the second button (No) is the default

} // namespace

bool (*toolkit_init_entry)(const char *init_path, short *error_code) = dwgkit_init;
void *(*toolkit_buffer_allocator)(std::size_t size) = zeroed_allocation;

// ---------------------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------------------

// Back to the start: toolkit stopped, nothing open, no paths.
void drawing_reset()
{
    close_drawing();
    toolkit_stop();
    free_toolkit_buffers();
    drawing_open_mode = DRAWING_NOT_OPEN;
    drawing_input_path[0] = '\0';
    drawing_input_type = INPUT_NONE;
    drawing_version_index = 0;
    drawing_reopen_pending = 0;
    toolkit_init_file_path[0] = '\0';
    fatal_exit_cleanup_hook = nullptr;
    drawing_error_hook = nullptr;
    toolkit_init_entry = dwgkit_init;
    toolkit_buffer_allocator = zeroed_allocation;
}

// ---------------------------------------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------------------------------------

// Allocates the five buffers in the order header, entity header, entity body, table record, XDATA item.
int alloc_toolkit_buffers()
{
    header_vars_buffer = static_cast<dwgkit_header_vars *>(toolkit_buffer_allocator(DWGKIT_HEADER_VARS_SIZE));
    if (header_vars_buffer != nullptr)
        entity_header_buffer = static_cast<adenhd *>(toolkit_buffer_allocator(DWGKIT_ENTITY_HEADER_SIZE));
    if (entity_header_buffer != nullptr)
        entity_body_buffer = static_cast<dwgkit_entity_body *>(toolkit_buffer_allocator(DWGKIT_ENTITY_BODY_SIZE));
    if (entity_body_buffer != nullptr)
        table_record_buffer =
            static_cast<dwgkit_table_record *>(toolkit_buffer_allocator(DWGKIT_TABLE_RECORD_SIZE));
    if (table_record_buffer != nullptr)
        xdata_item_buffer = static_cast<dwgkit_xdata_item *>(toolkit_buffer_allocator(DWGKIT_XDATA_ITEM_SIZE));
    if (xdata_item_buffer != nullptr)
        return 1;
    free_toolkit_buffers();
    return 0;
}

// Frees the five buffers.
void free_toolkit_buffers()
{
    std::free(header_vars_buffer);
    std::free(entity_header_buffer);
    std::free(entity_body_buffer);
    std::free(table_record_buffer);
    std::free(xdata_item_buffer);
    header_vars_buffer = nullptr;
    entity_header_buffer = nullptr;
    entity_body_buffer = nullptr;
    table_record_buffer = nullptr;
    xdata_item_buffer = nullptr;
}

// Starts the toolkit.
int toolkit_start()
{
    // 1. Already running.
    if (toolkit_running)
        return 0;

    // 2. The record buffers.
    if (!alloc_toolkit_buffers()) {
        drawing_error_box("\nError: Unable to Allocate Memory");
        return DRAWING_NO_MEMORY;
    }

    // 3. The callbacks and the program's file and memory operations.
    dwgkit_set_error_callback(toolkit_error_callback);
    kit_install_toolkit_hooks();

    // 4. Initialise (with the program folder's file unless start-up named one).
    if (toolkit_init_file_path[0] == '\0' && data_folder_path[0] != '\0')
        path_join(data_folder_path, TOOLKIT_INIT_FILE_NAME, toolkit_init_file_path);
    short code = 0;
    if (!toolkit_init_entry(toolkit_init_file_path, &code)) {
        drawing_error_box("\nUnable to initialise DXF/DWG translation module.\n"
                           "Try re-installing the software, otherwise contact Orvtek Technical Support.");
        message_printf("\n");
        message_printf("\nError number %d", code);
        trace_printf("initerror==%s\n", dwgkit_error_text(code));
        free_toolkit_buffers();
        return -(code + 1000);
    }

    // 5. Options, readers, progress.
    dwgkit_set_load_option_a();
    dwgkit_register_dwg_readers();
    dwgkit_register_dxf_readers();
    dwgkit_set_load_option_b(1);
    dwgkit_set_progress_callback(load_progress_callback);
    toolkit_running = 1;
    return 0;
}

// Stops the toolkit.
void toolkit_stop()
{
    if (!toolkit_running)
        return;
    close_drawing();
    dwgkit_terminate();
    free_toolkit_buffers();
    toolkit_running = 0;
    drawing_reopen_pending = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------------------------------------

// Answers a fatal toolkit error.
int toolkit_error_callback(short kind)
{
    char text[MESSAGE_BUFFER_SIZE];
    switch (kind) {
    case 1: {
        int answer = PLATFORM_IDNO;
        if (!batch_without_window())
            answer = platform_message_box(nullptr, "File read error: Retry?", "Error",
                                          PLATFORM_MB_YESNO | PLATFORM_MB_ICONEXCLAMATION |
                                              MESSAGE_BOX_DEFAULT_BUTTON2,
                                          PLATFORM_IDNO);
        if (answer == PLATFORM_IDYES)
            return 0;
        log_printf("File read error\n");
        drawing_fatal_exit(EXIT_READ_ERROR);
        return 0;
    }
    case 3:
        show_fatal_text("File error: Disk may be full.");
        drawing_fatal_exit(EXIT_DISK_FULL);
        return 0;
    case 2:
    case 5:
    case 6: {
        short code = dwgkit_last_error();
        std::snprintf(text, sizeof text, "\nCritical error %d, AD error %d (%s), terminating", kind, code,
                      dwgkit_error_text(code));
        show_fatal_text(text);
        drawing_fatal_exit(EXIT_CRITICAL_ERROR);
        return 0;
    }
    default:
        return 0;
    }
}

// Progress while a drawing is read: nothing to show.
void load_progress_callback(short percent)
{
}

// Cleans up what the run had open, then ends the program.
void drawing_fatal_exit(int exit_code)
{
    if (fatal_exit_cleanup_hook != nullptr)
        fatal_exit_cleanup_hook();
    remove_temp_drawing_folder();
    platform_fatal_exit(exit_code);
}

// ---------------------------------------------------------------------------------------------------------
// Versions and input types
// ---------------------------------------------------------------------------------------------------------

namespace {

// Version texts in index order.
const char *const version_texts[] = {"AC1002", "AC1003", "AC1004", "AC1006", "AC1009",
                                     "AC1012", "AC1014", "AC1015", "AC1018", "AC1021"};
constexpr int DEFAULT_VERSION_INDEX = 4; // AC1009, also for every text not in the table

} // namespace

// Index of the version text.
int dwg_version_index(const char *version_text)
{
    if (version_text == nullptr)
        return DEFAULT_VERSION_INDEX;
    for (int i = 0; i < static_cast<int>(sizeof version_texts / sizeof version_texts[0]); i++)
        if (std::strcmp(version_text, version_texts[i]) == 0)
            return i;
    return DEFAULT_VERSION_INDEX;
}

// Input type by extension.
int input_type_from_extension(const char *path)
{
    char extension[PATH_SIZE] = "";
    path_extension(path, extension);
    if (drawing_name_compare(extension, ".DXF") == 0)
        return INPUT_DXF;
    if (drawing_name_compare(extension, ".DWG") == 0)
        return INPUT_DWG;
    if (extension[0] != '\0') {
        drawing_error_box("\nError: Input file name must have .DXF, .DXB or .DWG extension.");
        message_printf("\nSelect file to translate\n");
    }
    return INPUT_NONE;
}

// ---------------------------------------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------------------------------------

// The error box by the program's rule.
void drawing_error_box(const char *text)
{
    // The error box rule of the batch, and the batch log gets the text.
    error_display(text, 1);
}

// Case-insensitive name comparison.
int drawing_name_compare(const char *a, const char *b)
{
    for (;; a++, b++) {
        int x = std::toupper(static_cast<unsigned char>(*a));
        int y = std::toupper(static_cast<unsigned char>(*b));
        if (x != y || x == 0)
            return x - y;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Open and close
// ---------------------------------------------------------------------------------------------------------

// Opens the current input in the asked mode, unless it is already open in a fitting one.
int drawing_open(int mode)
{
    // 1. DXF or DWG only.
    drawing_input_type = input_type_from_extension(drawing_input_path);
    if (drawing_input_type == INPUT_NONE) {
        if (drawing_error_hook != nullptr)
            drawing_error_hook(DRAWING_NOT_DXF_OR_DWG);
        return DRAWING_NOT_DXF_OR_DWG;
    }

    // 2. A drawing open for translation serves queries too; one open for queries serves queries.
    if (dwghandle != nullptr && (mode == DRAWING_OPEN_QUERY || drawing_open_mode == DRAWING_OPEN_TRANSLATION))
        return 0;
    // A query copy that is the drawing unchanged is what the translation route would make: it is kept, so
    // that a run that read the layer table first copies and indexes its drawing once.
    if (dwghandle != nullptr && mode == DRAWING_OPEN_TRANSLATION && query_copy_serves_translation(drawing_input_path)) {
        promote_query_copy(drawing_input_path);
        drawing_open_mode = DRAWING_OPEN_TRANSLATION;
        drawing_reopen_pending = 0;
        return 0;
    }

    // 3. Reopen by the route the mode asks for.
    drawing_reopen_pending = 0;
    close_drawing();
    int result = mode == DRAWING_OPEN_TRANSLATION ? open_drawing_for_translation(drawing_input_path)
                                                  : open_drawing_for_query(drawing_input_path);

    // 4. The mode belongs to a drawing that opened.
    drawing_open_mode = (result == 0 && dwghandle != nullptr)
                            ? (mode == DRAWING_OPEN_TRANSLATION ? DRAWING_OPEN_TRANSLATION : DRAWING_OPEN_QUERY)
                            : DRAWING_NOT_OPEN;
    return result;
}

// Closes the open drawing.
void close_drawing()
{
    if (dwghandle == nullptr)
        return;
    dwgkit_close_drawing(dwghandle);
    dwghandle = nullptr;
    block_cache_reset(); // its blocks belonged to the drawing
    drawing_open_mode = DRAWING_NOT_OPEN;
    translated_drawing_path[0] = '\0';
}

// Leaves the current input open for queries after a run, now or at the next drawing_open.
int drawing_reopen_for_queries(int defer)
{
    // A copy that is the drawing as it is (no converter library, the file unchanged) is what the query open
    // would make again: it stays open for the queries and the next command's run.
    if (dwghandle != nullptr && query_copy_serves_translation(drawing_input_path)) {
        drawing_open_mode = DRAWING_OPEN_QUERY;
        drawing_reopen_pending = 0;
        return 0;
    }
    close_drawing();
    if (defer) {
        drawing_reopen_pending = 1;
        return 0;
    }
    return drawing_open(DRAWING_OPEN_QUERY);
}
