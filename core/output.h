// Trace, log and message output: the trace file "trace" in the program folder, the log file, the message
// box of the message window (through the front end's append callback) and the error box. Both files are
// written with CR LF line ends and flushed after every write.
#ifndef PLANDOR_CORE_OUTPUT_H
#define PLANDOR_CORE_OUTPUT_H

#include <cstdio>

#if defined(__GNUC__) || defined(__clang__)
#define PLANDOR_PRINTF_FORMAT(format_index, first_value) __attribute__((format(printf, format_index, first_value)))
#else
#define PLANDOR_PRINTF_FORMAT(format_index, first_value)
#endif

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int MESSAGE_BUFFER_SIZE = 512;        // a message in its CR LF form: at most 511 characters
constexpr int MESSAGE_COUNTER_LIMIT = 501;      // the run driver clears the message box at this count
constexpr char TRACE_FILE_NAME[] = "trace";     // in the program folder, no extension

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (defined in output.cpp; output_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern std::FILE *trace_file;        // open trace file or null; open_trace_file / close_trace_file
extern std::FILE *log_file;          // open log file or null; log_file_open / log_file_close
extern int message_counter;          // messages appended since the message box was last cleared
extern int message_log_switch;       // while set, appended messages stay out of the log (banner lines)
extern int log_level;                // the /LOG= level of batch mode; 1 at start
extern int message_batch_mode;       // set by the batch runner while a batch runs: log level 0 silences the
                                     // log, and error_display hides boxes (hidden window or level above 2)
extern char message_buffer[MESSAGE_BUFFER_SIZE]; // the last message in its CR LF form

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Opens "trace" in the program folder (emptying it) and writes the version line, when the setting `trace`
// is on; otherwise nothing is created. 1 when the file is open, 0 otherwise (failure is silent).
int open_trace_file();
// Opens the trace file at path (emptying it) and writes the version line; 1 on success, 0 silent failure.
int open_trace_file_at(const char *path);
// Closes the trace file (nothing when none is open).
void close_trace_file();

// Writes the formatted text to the trace file when `trace` is on and the file is open; flushes.
void trace_printf(const char *format, ...) PLANDOR_PRINTF_FORMAT(1, 2);
// Writes the formatted text to the log file when `Log` is not 0 and the file is open; flushes.
void log_printf(const char *format, ...) PLANDOR_PRINTF_FORMAT(1, 2);

// The log file's path into result (PATH_SIZE bytes): the program folder (PLANDOR_HOME overrides) and the
// program file's name with the extension "log". 1 on success, 0 (result "") when it cannot be made.
int log_file_default_path(char *result);
// Opens (recreating) the log file at path; closes a log file already open. 1 on success, 0 silent failure.
int log_file_open(const char *path);
// Closes the log file (nothing when none is open).
void log_file_close();

// Formats the text (at most 511 characters; longer text is cut) and hands it to message_append.
void message_printf(const char *format, ...) PLANDOR_PRINTF_FORMAT(1, 2);
// Appends the text to the message box (line feeds become CR LF; cut to 511 characters without splitting a
// CR LF pair) and, unless the message log switch is set or a batch runs with log level 0, to the log.
void message_append(const char *text);
// Empties the message buffer and the message box; the counter is left to the caller.
void message_clear();

// Beeps with the exclamation sound; with show set, shows the error box (title "Error"); otherwise writes
// the text to the standard output.
void error_box(const char *text, int show);

// The program's error display: error_box, except that while a batch runs with its window hidden or with a
// log level above 2 the box is never shown (show is forced off).
void error_display(const char *text, int show);

// Writes text to an open file with each line feed as CR LF (a CR LF already there stays one pair) and
// flushes. 1 on success, 0 on a write error.
int output_write_crlf(std::FILE *file, const char *text);

// Closes both files and puts the module's state back to its start.
void output_reset();

#endif
