// The program's manual: where it is (the setting HelpPath of [Help], else plandor.chm in the program folder)
// and the order in which it is tried (the shell for a PDF; HTML Help; WinHelp; the failure message), with
// the two sticky flags that remember what worked. The viewers are reached through a table of callbacks that
// the Win32 front end fills (app/win32/about_help.cpp) and tests replace.
#ifndef PLANDOR_APP_HELP_H
#define PLANDOR_APP_HELP_H

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

constexpr char HELP_FILE_NAME[] = "plandor.chm";

// Help contexts of the windows and dialogs (help_context_id); each opens its own page of the manual.
enum help_context_value : int {
    HELP_CONTEXT_MANUAL = 0,          // the whole manual
    HELP_CONTEXT_3D = 197,
    HELP_CONTEXT_FILTERS = 214,
    HELP_CONTEXT_SETTINGS = 270,
    HELP_CONTEXT_ENTITIES_POINTS = 1111,
    HELP_CONTEXT_ENTITIES_LINES = 1112,
    HELP_CONTEXT_ENTITIES_POLYGONS = 1113,
    HELP_CONTEXT_ENTITIES_MULTIPATCH = 1114,
    HELP_CONTEXT_ENTITIES_TEXT = 1115,
    HELP_CONTEXT_ATTRIBUTES_POINTS = 1215,
    HELP_CONTEXT_ATTRIBUTES_TEXT = 1220,
    HELP_CONTEXT_ATTRIBUTES_LINES = 1221,
    HELP_CONTEXT_ATTRIBUTES_POLYGONS = 1222,
    HELP_CONTEXT_ATTRIBUTES_MULTIPATCH = 1223,
};

// The viewers. Each returns 1 when it showed the file, 0 when it failed.
struct help_backend {
    int (*html_display)(const char *path);              // HTML Help: the whole file (HH_DISPLAY_TOPIC)
    int (*html_context)(const char *path, int context); // HTML Help: a context topic (HH_HELP_CONTEXT)
    int (*winhelp_finder)(const char *path);            // WinHelp with its contents finder (HELP_FINDER)
    int (*shell_open)(const char *path);                // the program the shell associates with the file
    void (*report_failure)();                           // strings 351 / 352 in a box
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (help_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern int help_context_id;       // the context of the dialog on top; 0 the whole manual
extern int html_help_failed;      // showing the whole manual through HTML Help failed: not tried again
extern int html_help_worked;      // an HTML Help call succeeded: WinHelp is never used
extern help_backend help_backend_in_force; // null members count as failing viewers

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Puts the flags and the context back and installs no viewer. Tests call it first.
void help_reset();
// The manual's path into result (PATH_SIZE): HelpPath when longer than 4 characters (a folder gets
// plandor.chm) and the file exists, else the program folder's plandor.chm.
void help_file_path(char *result);
// The same rule with the setting's value given (tests; help_file_path reads it from the settings file).
void help_file_path_from(const char *help_path, const char *program_folder, char *result);
// Shows the whole manual.
void show_help();
// Shows the topic of context, or the whole manual for 0. No message when a topic fails.
void show_help_topic(int context);
// The page of the manual that a context opens (its file name inside the compiled manual); "index.html" for
// a context without a page of its own.
const char *help_topic_page(int context);

#endif
