// Platform module: every operating-system call of the portable core (program folder, temporary folder, file
// system, processes, the desktop's opener, dynamic libraries, the registry) and the table of front-end
// callbacks (message boxes, the error box, beeps, questions, busy state, fatal exit) that the front end
// installs. Implemented twice: platform_posix.cpp and platform_win32.cpp. Nothing else includes OS headers.
#ifndef PLANDOR_CORE_PLATFORM_H
#define PLANDOR_CORE_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

// A winelib front end defines _WIN32 but links the host (POSIX) core: it counts as POSIX here.
#if defined(_WIN32) && !defined(PLANDOR_WINELIB)
constexpr char PLATFORM_SEPARATOR = '\\';   // the native folder separator
constexpr int PLATFORM_IS_WINDOWS = 1;
#else
constexpr char PLATFORM_SEPARATOR = '/';
constexpr int PLATFORM_IS_WINDOWS = 0;
#endif

// Message box types, icons and answers; the numbers are those of the Windows message box so that the Win32
// front end passes them through unchanged.
enum platform_box_flags : int {
    PLATFORM_MB_OK = 0x00,
    PLATFORM_MB_OKCANCEL = 0x01,
    PLATFORM_MB_ABORTRETRYIGNORE = 0x02,
    PLATFORM_MB_YESNOCANCEL = 0x03,
    PLATFORM_MB_YESNO = 0x04,
    PLATFORM_MB_RETRYCANCEL = 0x05,
    PLATFORM_MB_ICONERROR = 0x10,       // hand / stop
    PLATFORM_MB_ICONQUESTION = 0x20,
    PLATFORM_MB_ICONEXCLAMATION = 0x30,
    PLATFORM_MB_ICONINFORMATION = 0x40,
};
enum platform_box_answer : int {
    PLATFORM_IDOK = 1,
    PLATFORM_IDCANCEL = 2,
    PLATFORM_IDABORT = 3,
    PLATFORM_IDRETRY = 4,
    PLATFORM_IDIGNORE = 5,
    PLATFORM_IDYES = 6,
    PLATFORM_IDNO = 7,
};

// Registry roots (the predefined Windows keys).
enum platform_registry_root : int {
    PLATFORM_HKEY_CLASSES_ROOT = 0,
    PLATFORM_HKEY_CURRENT_USER = 1,
    PLATFORM_HKEY_LOCAL_MACHINE = 2,
};

// Result codes of platform_open_document: the shell's codes (above 32 is success).
enum platform_shell_code : int {
    PLATFORM_SHELL_OUT_OF_MEMORY = 8,
    PLATFORM_SHELL_FILE_NOT_FOUND = 2,
    PLATFORM_SHELL_PATH_NOT_FOUND = 3,
    PLATFORM_SHELL_ACCESS_DENIED = 5,
    PLATFORM_SHELL_SHARING_VIOLATION = 26,
    PLATFORM_SHELL_ASSOC_INCOMPLETE = 27,
    PLATFORM_SHELL_NO_ASSOCIATION = 31,
    PLATFORM_SHELL_OK = 33,
};

// What a path names.
enum platform_path_kind : int {
    PLATFORM_PATH_NONE = 0,      // nothing, or its attributes cannot be read
    PLATFORM_PATH_FILE = 1,      // anything that is not a folder (regular file, device, ...)
    PLATFORM_PATH_FOLDER = 2,
};

// ---------------------------------------------------------------------------------------------------------
// Front-end callbacks. Any member may be null: the terminal default is used then. The defaults never wait
// for input; they print and return the default answer the caller gives.
// ---------------------------------------------------------------------------------------------------------

struct platform_frontend {
    // Shows a message box (type: buttons | icon); returns the answer. default_answer is what a front end
    // without a user (and the terminal default) returns.
    int (*message_box)(void *owner, const char *text, const char *caption, int type, int default_answer);
    // Shows the error box: title "Error", exclamation icon, OK button, owned by no window.
    void (*error_box)(const char *text);
    // Plays the system sound of a message-box icon (PLATFORM_MB_ICONEXCLAMATION, ...).
    void (*beep)(int sound);
    // Asks a yes/no question; returns 1 for yes, 0 for no.
    int (*ask_yes_no)(void *owner, const char *text, const char *caption, int default_yes);
    // Appends a text (CR LF line ends) to the message box of the message window.
    void (*append_message)(const char *text);
    // Empties the message box of the message window.
    void (*clear_messages)();
    // A long step made progress: keep the user interface alive (status line, busy cursor on).
    void (*status_tick)(const char *status_text);
    // Turns the busy cursor on (1) or off (0).
    void (*busy_cursor)(int on);
    // Loads string resource id into buffer (at most size - 1 characters); returns its length, 0 when absent.
    int (*load_string)(int id, char *buffer, int size);
    // Ends the program after a fatal error with the exit code; the default flushes and exits.
    void (*fatal_exit)(int exit_code);
};

// Installs the front end's callbacks (copied; null members keep the terminal defaults). Null restores all
// defaults.
void platform_set_frontend(const platform_frontend *frontend);
// The callbacks in force (never null members: defaults filled in).
const platform_frontend &platform_frontend_in_force();

int platform_message_box(void *owner, const char *text, const char *caption, int type, int default_answer);
void platform_error_box(const char *text);
void platform_beep(int sound);
int platform_ask_yes_no(void *owner, const char *text, const char *caption, int default_yes);
void platform_append_message(const char *text);
void platform_clear_messages();
void platform_status_tick(const char *status_text);
void platform_busy_cursor(int on);
int platform_load_string(int id, char *buffer, int size);
void platform_fatal_exit(int exit_code);

// The core's own texts by string id (10 "Plandor", 177, 200, 203 ...): what the default load_string gives.
const char *platform_builtin_string(int id);

// ---------------------------------------------------------------------------------------------------------
// Program and folders
// ---------------------------------------------------------------------------------------------------------

// Full path of the program file. 1 on success, 0 (result "") when it cannot be found.
int platform_program_path(char *result, int size);
// Folder of the program with a trailing separator: the environment variable PLANDOR_HOME when set and not
// empty, else the program file's folder. 1 on success, 0 (result "") on failure.
int platform_program_folder(char *result, int size);
// The file of the shared library (or program) whose code holds address: a library finds its own folder with
// it. 1 on success, 0 (result "") when it cannot be found.
int platform_module_path(const void *address, char *result, int size);
// Makes platform_program_path answer path from now on (a library's file instead of its host program's), so
// that the settings, fonts and log are looked for beside the library. Null or "" restores the program file.
void platform_set_program_path(const char *path);
// The system's temporary folder with a trailing separator (TMPDIR, else /tmp; GetTempPath on Windows); never
// changes the current folder. 1 on success.
int platform_system_temp_folder(char *result, int size);
// The current folder with a trailing separator. 1 on success.
int platform_current_folder(char *result, int size);

// ---------------------------------------------------------------------------------------------------------
// Files and folders
// ---------------------------------------------------------------------------------------------------------

// What the path names (platform_path_kind); symbolic links are followed.
int platform_path_kind_of(const char *path);
// 1 when the path itself is a symbolic link (or a Windows reparse point); 0 otherwise.
int platform_is_link(const char *path);
// 1 when the existing file (not a folder) can be opened for reading, or exists but is locked; 0 otherwise.
int platform_file_can_open(const char *path);
// Length of the file in bytes; -1 when it cannot be read.
int64_t platform_file_length(const char *path);
// Whether an output may be written at path without harming what is there: 0 when nothing exists there or
// the existing file can be opened for writing (it is not truncated); otherwise an errno value (EISDIR for
// a folder, EACCES, EPERM, EROFS..., ENXIO for a FIFO that nobody reads).
int platform_output_can_replace(const char *path);
// 1 when the path names a regular file (links followed); otherwise 0 with errno-style reason in *reason
// (ENOENT when nothing is there, EINVAL for a device, FIFO or socket, EISDIR for a folder).
int platform_is_regular_file(const char *path, int *reason);
// Creates one folder level. 1 created, 0 it already exists, -1 failure.
int platform_make_folder(const char *path);
// Deletes a file (not a folder). 1 on success, 0 on failure.
int platform_remove_file(const char *path);
// Removes an empty folder. 1 on success, 0 on failure.
int platform_remove_folder(const char *path);
// Names (not paths) of every entry of the folder except "." and ".."; is_folder gets 1 for subfolders.
// 1 on success, 0 when the folder cannot be read.
int platform_list_folder(const char *folder, std::vector<std::string> &names, std::vector<int> *is_folder);
// Creates a new, uniquely named empty file in the folder (exclusively, never through an existing name or
// link), writes its path to result and returns 1; 0 when no file can be created there.
int platform_create_probe_file(const char *folder, char *result, int size);
// Looks in folder for a file or folder whose name equals name without regard to letter case; an exact match
// wins. Writes folder + the stored name to result and returns 1, or 0 when none.
int platform_find_file_nocase(const char *folder, const char *name, char *result, int size);
// Copies a file, replacing the destination. 0 on success, else a system error number (never 0).
int platform_copy_file(const char *source, const char *destination);
// A copy made in steps, for a reader that starts on the copy before it is whole. platform_copy_begin opens
// the source and creates destination (which must not exist; never through a link): 0 and the job with the
// source's length, else a system error number. platform_copy_step copies up to max_bytes more and returns the
// bytes copied, 0 at the source's end, or minus a system error number; what it copied is visible to readers
// of the destination when it returns. platform_copy_end closes both files: 0, or a system error number.
struct platform_copy_job;
int platform_copy_begin(const char *source, const char *destination, platform_copy_job **job, int64_t *length);
int64_t platform_copy_step(platform_copy_job *job, int64_t max_bytes);
int platform_copy_end(platform_copy_job *job);
// A file opened for reads at given offsets, which several threads may make at once, alongside reads of the
// same file through other streams (its own position is never moved). Null when it cannot be opened.
// platform_read_at reads up to size bytes at offset and returns the bytes read (fewer only at the file's end),
// or -1 on an error.
struct platform_positional_file;
platform_positional_file *platform_open_positional(const char *path);
int64_t platform_read_at(platform_positional_file *file, int64_t offset, void *destination, std::size_t size);
void platform_close_positional(platform_positional_file *file);
// Gives an existing file a second name (a hard link; link_path must not exist). 0 on success, else a system
// error number; the caller copies where the file system has no links.
int platform_link_file(const char *existing, const char *link_path);
// 1 when the root ("D:\") is a CD-ROM drive; always 0 where drives do not exist.
int platform_is_cdrom_root(const char *root);
// The system's text for an error number that this module reported (platform_start_program,
// platform_copy_file): errno values on POSIX, GetLastError numbers on Windows.
std::string platform_error_text(int error_number);
// The C library's text for an errno value (the reason a platform_fopen failed).
std::string platform_errno_text(int errno_value);
// The last error number of the C library (errno).
int platform_last_errno();
// Opens a file with fopen semantics; on POSIX "b" is ignored; returns null on failure (errno kept).
std::FILE *platform_fopen(const char *path, const char *mode);

// ---------------------------------------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------------------------------------

// Milliseconds of a steady (monotonic) clock; only differences mean anything.
int64_t platform_steady_milliseconds();
// The local time in the C library's asctime form ("Sun Sep 16 01:03:52 1973\n"). 1 on success.
int platform_local_time_text(char *result, int size);

// ---------------------------------------------------------------------------------------------------------
// Processes, the desktop's opener, dynamic libraries
// ---------------------------------------------------------------------------------------------------------

// A started program.
struct platform_process {
    int64_t id;      // process id; 0 when nothing runs
    void *handle;    // process handle on Windows; null on POSIX
};

// Starts argv[0] (looked up in PATH when it holds no separator) with the arguments argv[1..], in
// working_folder when given (else the current folder), with no inherited handles beyond the standard
// ones. Never goes through a shell. 1 started (process filled), 0 failure with *error_number set.
int platform_start_program(const std::vector<std::string> &argv, const char *working_folder,
                           platform_process *process, int *error_number);
// Waits for a started program to end; its exit code in *exit_code (-1 when it died from a signal).
// 1 on success, 0 on failure. Releases the process record.
int platform_wait_program(platform_process *process, int *exit_code);
// Releases a started program without waiting for it (it goes on running).
void platform_release_program(platform_process *process);

// This process's id.
int64_t platform_process_id();
// 1 while a process with the id exists (also one of another user), 0 when none does.
int platform_process_exists(int64_t id);
// 1 when path is a folder itself (not a link), owned by this user and closed to every other user.
int platform_folder_is_private(const char *path);
// Removes the files of folder, the files of its subfolders, the subfolders and the folder; links are
// removed, never followed. Safe inside a signal handler (no allocation, system calls only). 1 when the
// folder is gone.
int platform_remove_folder_tree(const char *folder);
// Calls handler once when the process is interrupted or asked to end (SIGINT, SIGTERM; a console's
// Ctrl+C or close on Windows); the process then ends as the signal would have ended it. The handler must
// be safe inside a signal handler.
void platform_on_interrupt(void (*handler)());

// Opens a document with the program the desktop associates with it (ShellExecute's default verb on
// Windows, xdg-open elsewhere), with the argument text as parameters and working_folder as its folder.
// Returns a platform_shell_code: above 32 on success.
int platform_open_document(void *owner, const char *document, const char *arguments, const char *working_folder);

// Replaces the desktop's opener program (POSIX: "xdg-open") by another, started as `program document`;
// null or "" restores the default. Tests use it to see what would be opened.
void platform_set_document_opener(const char *program);

// Loads a dynamic library; null on failure.
void *platform_load_library(const char *path);
// Finds a symbol of a loaded library; null when absent.
void *platform_find_symbol(void *library, const char *name);
// Unloads a library loaded by platform_load_library (null is ignored).
void platform_free_library(void *library);

// The current folder of an open-file dialog (Windows: CDM_GETFOLDERPATH). 1 and result filled when the
// dialog answers with a non-empty folder; 0 otherwise (always 0 without dialogs).
int platform_dialog_folder(void *dialog, char *result, int size);

// ---------------------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------------------

// Reads the default value of root\subkey. Returns -1 when the key does not exist, 0 when the key exists but
// its default value cannot be read (result ""), 1 when read (result filled, terminated, *value_type set).
using platform_registry_reader = int (*)(int root, const char *subkey, int *value_type, char *result, int size);

// Installs a registry reader (tests); null restores the system's (on POSIX: every key absent).
void platform_set_registry_reader(platform_registry_reader reader);
// Reads through the reader in force (see platform_registry_reader).
int platform_registry_read_default(int root, const char *subkey, int *value_type, char *result, int size);

#endif
