// Start-up and shutdown of the program without its windows: the program's folders, the one-time set-up, the
// per-translation defaults, the trailing output-folder argument, the choice of batch mode, the program run
// and the ordered shutdown.
#ifndef PLANDOR_APP_STARTUP_H
#define PLANDOR_APP_STARTUP_H

#include <string>
#include <vector>

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Records and program-wide state
// ---------------------------------------------------------------------------------------------------------

// The output folder given as the last argument; outputs are made inside it.
struct output_folder_override_rec {
    int on;                   // a folder was given
    char folder[PATH_SIZE];   // the folder as given
};
extern output_folder_override_rec output_folder_override;

// The program folder (trailing separator) and the user definitions file "userdefs.udf" in the data folder.
extern char program_folder_path[PATH_SIZE];
extern char user_definitions_path[PATH_SIZE];

// The program's arguments as split at start-up and their count remembered for shutdown.
extern int program_argc;
// The command file named by the arguments could not be opened (the program ends at once).
extern int command_file_failed;

// Calls into the engine at start-up and shutdown, installed by the program; null members are skipped.
struct startup_hooks_rec {
    void (*reset_translation_state)(); // the engine's part of the per-translation defaults
    void (*free_run_buffers)();        // every buffer of a run freed and the drawing closed
    void (*remove_temporary_files)();  // temporary drawings and the temporary font folder
    void (*frontend_startup)();        // the front end's part of the one-time set-up (dialog units, its hooks)
    void (*run_main_window)();         // the interactive program: returns when the main window is closed
};
extern startup_hooks_rec startup_hooks;

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Puts this module's state back to its start. Tests call it first.
void startup_reset();

// The program folder, the data folder (the same) and the user definitions path.
void init_paths();
// The program folder and the data folder (the same) with a trailing separator into result (PATH_SIZE).
void get_exe_folder(char *result);
void get_data_folder(char *result);
// The one-time set-up before the settings are read.
void app_startup_init();
// Empties the input and output, clears batch mode, derives the working batch flags, frees the name lists
// and the layer patterns.
void reset_translation_defaults();
// The trailing output-folder rule: with more than two arguments, none of the last two a switch, a last
// argument whose extension is not empty and none of .shp .bln .xyz .csv .txt is removed and becomes the
// output folder. 1 when taken.
int take_output_folder_argument(std::vector<std::string> &arguments);
// The program body with the arguments (batch mode when there are any); the batch result, or 0.
int program_run(std::vector<std::string> &arguments);
// Frees everything in the order of the mode: 0 normal end, 1 after an unopenable command file, 2 ends the
// process with exit code 1.
void program_shutdown(int mode);
// The exit status of the native program: 0 only when every batch command succeeded.
int program_exit_status();
// The error box, never shown while a batch runs with its window hidden (the text goes to stdout then).
void show_error(const char *text, int show);

#endif
