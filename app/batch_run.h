// Batch run: executes the expanded commands one by one (prepare, load, output name, output folder check,
// conversion), counts warnings, errors and failed commands, writes the end-of-run summary and the log's
// "End:" line, and holds the batch-aware warning box and the leveled log output. The batch window itself
// belongs to the Win32 front end; without it the commands run in order and the text goes to stdout.
#ifndef PLANDOR_APP_BATCH_RUN_H
#define PLANDOR_APP_BATCH_RUN_H

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int RUN_OUTPUT_FOLDER_REFUSED = 1; // run_command: the output folder cannot be written
constexpr int RUN_NO_CONVERSION = -99;       // run_command: no conversion engine installed

// Names of the shape types by position 1..17 (0 "Null"), as the log shows them.
extern const char *const shape_type_names[18];

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (batch_run_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern int batch_no_window;        // the front end has no batch window: run every command at once
extern int batch_window_running;   // the batch window's timer started the commands (mutes warning boxes)
extern int batch_result;           // the last command's result
extern int batch_first_failure;    // the first failing command's result (0: none failed)
extern int batch_failed_commands;  // commands refused or failed
extern int batch_completed_commands; // commands whose conversion returned 0
extern int batch_error_count;      // errors of the summary: the failed commands
extern int batch_end_written;      // the end of the run (summary, "End:") has been written
// The front end's batch window: shown modally, it runs the commands and calls batch_end_of_run after the
// last one. Null (the native program): the commands run without a window.
extern void (*batch_window_runner)();

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Puts the counters and flags back to their start. Tests call it first.
void batch_run_reset();

// Runs the batch without a window; the batch result: a failure's negated positive code or negative code,
// else the warning count.
int run_batch();
// Runs commands from the next index (all of them, or one with the Next button). The last result.
int run_commands(void *window);
// Translates the command just prepared. 0, the conversion's negative code, a negative load code, or 1
// when the output folder is refused.
int run_command(void *window);
// The end of the run: the summary when a drawing was translated, the failed-commands line, "End:" in the log.
void batch_end_of_run();
// "Warnings = ...  Errors = ..." and the translated counts to the message output.
void show_batch_summary();
// 0 when every command of the batch ran and succeeded; 1 otherwise (also when there was no command).
int batch_exit_status();

// The batch-aware warning box: echoed at log level 3; no box in a batch run whose window runs the commands
// at log level 3 or more, nor without a batch window; the warning count rises in every case.
void warning_box(void *owner, const char *text, const char *caption, int beep);
// In batch mode with a log level above 0: below level only the log, else the message output.
void log_at_level(int level, const char *text);

#endif
