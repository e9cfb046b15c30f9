// Launching programs, shell and registry: starting the configured viewer or editor on a document, opening a
// document with the desktop's associated program (never a Shapefile that Windows would give to AutoCAD as a
// shape font), copying a file, and the registry reads behind that. Programs start with an argument vector;
// the Windows command line is built from it by the quoting rules of CommandLineToArgvW.
#ifndef PLANDOR_CORE_LAUNCH_H
#define PLANDOR_CORE_LAUNCH_H

#include <string>
#include <vector>

// An open registry key: root and subkey, as reg_key_exists found it.
struct reg_key_ref {
    int root;              // platform_registry_root
    char subkey[260];      // path below the root
};

// ---------------------------------------------------------------------------------------------------------
// Argument vectors
// ---------------------------------------------------------------------------------------------------------

// One argument quoted so that the Windows argv rules give it back unchanged (quotes only when it is empty or
// holds a blank, tab or quote; backslashes doubled only before a quote).
std::string quote_windows_argument(const std::string &argument);
// The Windows command line of an argument vector: each argument quoted, separated by one blank.
std::string build_windows_command_line(const std::vector<std::string> &argv);
// Splits an argument text by the Windows argv rules (blanks and tabs separate, "..." groups, 2n backslashes
// before a quote give n and a quote mark, \" a literal quote); appends the arguments to argv.
void split_argument_text(const char *text, std::vector<std::string> &argv);

// ---------------------------------------------------------------------------------------------------------
// Launchers
// ---------------------------------------------------------------------------------------------------------

// Starts the program on the document, or opens the document with the shell when the program path is empty.
// A document without folder is looked for in the program folder. Returns the result of the launcher used.
int launch_program_with_document(void *owner, const char *program, const char *document, const char *arguments);
// Starts program with the document and the arguments (split by the argv rules) as a new process; nonzero
// when it started.
int run_command_line(void *owner, const char *program, const char *document, const char *arguments);
// Starts program with the file as its one argument; a failure is traced and reported in a message box.
// Nonzero when it started.
int run_program_on_file(void *owner, const char *file, const char *program);
// Opens the document with the shell's default verb; returns the shell's result code (above 32 success),
// 0 when refused (empty path, AutoCAD shape file). Failures are reported in a message box.
int shell_open_document(void *owner, const char *document, const char *arguments);
// The message text for a failed shell result (31: string 203; others a general text with the reason for
// 2, 3, 5, 8, 26, 27); "" for success codes.
std::string shell_failure_text(int result, int document_exists);
// 1 when the extension is ".shp" and HKEY_CLASSES_ROOT\.shp defaults to "AutoCADShapeSource", or ".shx" and
// HKEY_CLASSES_ROOT\.shx defaults to "AutoCADCompiledShape" (letter case ignored).
int is_autocad_shape_file(const char *path);
// Copies one file, replacing the destination; 0 on success, else an error number.
int copy_file_shell(const char *source, const char *destination);

// ---------------------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------------------

// 1 when root\subkey exists (can be opened for querying values).
int reg_key_exists(int root, const char *subkey);
// The default value of HKEY_CLASSES_ROOT\subkey into result (256 bytes): its length, "" (0) when it cannot
// be read, -1 when the key does not exist.
int reg_read_default(const char *subkey, char *result);
// Reads the key's default value into result (256 bytes) and its type; traces the outcome. 1 on success, 0 on
// failure (result "").
int reg_query_default_value(const reg_key_ref *key, int *value_type, char *result);

#endif
