// Trace, log and message output, and the table of front-end callbacks with its terminal defaults (the
// defaults print and return the caller's default answer; they never wait for input).
#include "core/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

std::FILE *trace_file = nullptr;           // open trace file; open_trace_file, close_trace_file
std::FILE *log_file = nullptr;             // open log file; log_file_open, log_file_close
int message_counter = 0;                   // messages since the box was last emptied; the run driver resets it
int message_log_switch = 0;                // set by the main window around its banner lines
int log_level = 1;                         // the batch switch /LOG=
int message_batch_mode = 0;                // set by the batch runner while a batch runs
char message_buffer[MESSAGE_BUFFER_SIZE];  // the last message in its CR LF form

// ---------------------------------------------------------------------------------------------------------
// Front-end callbacks: terminal defaults
// ---------------------------------------------------------------------------------------------------------

namespace {

// Writes text to the stream without the CR of CR LF pairs (a terminal wants plain line feeds).
void print_plain(std::FILE *stream, const char *text)
{
    for (const char *p = text; p != nullptr && *p != '\0'; ++p)
        if (!(p[0] == '\r' && p[1] == '\n'))
            std::fputc(*p, stream);
}

int terminal_message_box(void *owner, const char *text, const char *caption, int type, int default_answer)
{
    std::fprintf(stderr, "%s: ", caption != nullptr && caption[0] != '\0' ? caption : "Plandor");
    print_plain(stderr, text);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    return default_answer;
}

void terminal_error_box(const char *text)
{
    std::fputs("Error: ", stderr);
    print_plain(stderr, text);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void terminal_beep(int sound)
{
}

int terminal_ask_yes_no(void *owner, const char *text, const char *caption, int default_yes)
{
    terminal_message_box(owner, text, caption, PLATFORM_MB_YESNO, 0);
    std::fprintf(stderr, "(answered %s)\n", default_yes ? "yes" : "no");
    return default_yes ? 1 : 0;
}

void terminal_append_message(const char *text)
{
    print_plain(stdout, text);
    std::fflush(stdout);
}

void terminal_clear_messages()
{
}

void terminal_status_tick(const char *status_text)
{
}

void terminal_busy_cursor(int on)
{
}

int terminal_load_string(int id, char *buffer, int size)
{
    const char *text = platform_builtin_string(id);
    if (buffer == nullptr || size <= 0)
        return 0;
    copy_bounded(buffer, text, size - 1);
    return static_cast<int>(std::strlen(buffer));
}

void terminal_fatal_exit(int exit_code)
{
    std::fflush(nullptr);
    std::exit(exit_code);
}

const platform_frontend terminal_frontend = {
    terminal_message_box, terminal_error_box,      terminal_beep,        terminal_ask_yes_no,
    terminal_append_message, terminal_clear_messages, terminal_status_tick, terminal_busy_cursor,
    terminal_load_string, terminal_fatal_exit,
};

platform_frontend frontend_in_force = terminal_frontend;

// The core's own string table entries.
struct builtin_string {
    int id;
    const char *text;
};
const builtin_string builtin_strings[] = {
    {STRING_PROGRAM_NAME, "Plandor"},
    {STRING_FOLDER_NOT_WRITABLE, "Error: Unable to write to directory %s"},
    {STRING_CDROM_OUTPUT, "Error: Cannot write to file on CD Rom drive (%s)"},
    {STRING_NO_VIEWER,
     "No Shapefile viewer application found.\n\nSet entry in PLANDOR.INI\n\n[plndr]\n"
     "VIEWER={shapefile_viewer_path.exe}\n\nor install a program that opens Shapefiles (.shp) "
     "and associate it with the extension .shp."},
};

} // namespace

const char *platform_builtin_string(int id)
{
    for (const builtin_string &s : builtin_strings)
        if (s.id == id)
            return s.text;
    return "";
}

void platform_set_frontend(const platform_frontend *frontend)
{
    frontend_in_force = terminal_frontend;
    if (frontend == nullptr)
        return;
    // Every member the front end leaves null keeps its terminal default.
    platform_frontend &f = frontend_in_force;
    if (frontend->message_box) f.message_box = frontend->message_box;
    if (frontend->error_box) f.error_box = frontend->error_box;
    if (frontend->beep) f.beep = frontend->beep;
    if (frontend->ask_yes_no) f.ask_yes_no = frontend->ask_yes_no;
    if (frontend->append_message) f.append_message = frontend->append_message;
    if (frontend->clear_messages) f.clear_messages = frontend->clear_messages;
    if (frontend->status_tick) f.status_tick = frontend->status_tick;
    if (frontend->busy_cursor) f.busy_cursor = frontend->busy_cursor;
    if (frontend->load_string) f.load_string = frontend->load_string;
    if (frontend->fatal_exit) f.fatal_exit = frontend->fatal_exit;
}

const platform_frontend &platform_frontend_in_force()
{
    return frontend_in_force;
}

int platform_message_box(void *owner, const char *text, const char *caption, int type, int default_answer)
{
    return frontend_in_force.message_box(owner, text != nullptr ? text : "", caption != nullptr ? caption : "",
                                         type, default_answer);
}

void platform_error_box(const char *text)
{
    frontend_in_force.error_box(text != nullptr ? text : "");
}

void platform_beep(int sound)
{
    frontend_in_force.beep(sound);
}

int platform_ask_yes_no(void *owner, const char *text, const char *caption, int default_yes)
{
    return frontend_in_force.ask_yes_no(owner, text != nullptr ? text : "", caption != nullptr ? caption : "",
                                        default_yes) ? 1 : 0;
}

void platform_append_message(const char *text)
{
    frontend_in_force.append_message(text != nullptr ? text : "");
}

void platform_clear_messages()
{
    frontend_in_force.clear_messages();
}

void platform_status_tick(const char *status_text)
{
    frontend_in_force.status_tick(status_text != nullptr ? status_text : "");
}

void platform_busy_cursor(int on)
{
    frontend_in_force.busy_cursor(on);
}

int platform_load_string(int id, char *buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = '\0';
    int n = frontend_in_force.load_string(id, buffer, size);
    buffer[size - 1] = '\0';
    return n;
}

void platform_fatal_exit(int exit_code)
{
    // Both files are flushed after every write already; this covers a front end that exits at once.
    if (trace_file != nullptr)
        std::fflush(trace_file);
    if (log_file != nullptr)
        std::fflush(log_file);
    frontend_in_force.fatal_exit(exit_code);
}

// ---------------------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------------------

int output_write_crlf(std::FILE *file, const char *text)
{
    if (file == nullptr || text == nullptr)
        return 0;
    std::string out;
    out.reserve(std::strlen(text) + 16);
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '\n' && (p == text || p[-1] != '\r'))
            out.push_back('\r');
        out.push_back(*p);
    }
    size_t written = std::fwrite(out.data(), 1, out.size(), file);
    int flushed = std::fflush(file);
    return written == out.size() && flushed == 0 ? 1 : 0;
}

namespace {

// Formats into a string of any length.
std::string format_text(const char *format, std::va_list values)
{
    std::va_list copy;
    va_copy(copy, values);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, values);
    text.resize(static_cast<size_t>(n));
    return text;
}

// Opens path for writing in binary mode (the line ends are ours), emptying it.
std::FILE *open_for_writing(const char *path)
{
    return platform_fopen(path, "wb");
}

} // namespace

int open_trace_file_at(const char *path)
{
    close_trace_file();
    trace_file = open_for_writing(path);
    if (trace_file == nullptr)
        return 0;
    char line[128];
    std::snprintf(line, sizeof line, "szVersion==%s,szRevision==%s\n", szVersion, szRevision);
    output_write_crlf(trace_file, line);
    return 1;
}

int open_trace_file()
{
    if (!diagnostic_settings.trace)
        return 0;
    char folder[PATH_SIZE];
    char path[PATH_SIZE];
    module_folder(folder, 1);
    if (folder[0] == '\0' || !path_join(folder, TRACE_FILE_NAME, path))
        return 0;
    return open_trace_file_at(path);
}

void close_trace_file()
{
    if (trace_file != nullptr)
        std::fclose(trace_file);
    trace_file = nullptr;
}

void trace_printf(const char *format, ...)
{
    if (!diagnostic_settings.trace || trace_file == nullptr || format == nullptr)
        return;
    std::va_list values;
    va_start(values, format);
    std::string text = format_text(format, values);
    va_end(values);
    output_write_crlf(trace_file, text.c_str());
}

int log_file_default_path(char *result)
{
    char folder[PATH_SIZE];
    char program[PATH_SIZE];
    char name[PATH_SIZE];
    result[0] = '\0';
    module_folder(folder, 1);
    if (folder[0] == '\0' || !platform_program_path(program, PATH_SIZE))
        return 0;
    path_file_name(program, name);
    path_change_extension(name, "log");
    return name[0] != '\0' && path_join(folder, name, result) ? 1 : 0;
}

int log_file_open(const char *path)
{
    log_file_close();
    log_file = open_for_writing(path);
    return log_file != nullptr ? 1 : 0;
}

void log_file_close()
{
    if (log_file != nullptr)
        std::fclose(log_file);
    log_file = nullptr;
}

void log_printf(const char *format, ...)
{
    if (diagnostic_settings.Log == 0 || log_file == nullptr || format == nullptr)
        return;
    std::va_list values;
    va_start(values, format);
    std::string text = format_text(format, values);
    va_end(values);
    output_write_crlf(log_file, text.c_str());
}

// ---------------------------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------------------------

void message_printf(const char *format, ...)
{
    if (format == nullptr)
        return;
    char text[MESSAGE_BUFFER_SIZE];
    std::va_list values;
    va_start(values, format);
    int n = std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    if (n < 0)
        return;
    message_append(text);
}

void message_append(const char *text)
{
    if (text == nullptr)
        return;
    // 1. The CR LF form into the 512-byte buffer; a text that does not fit is cut before the first line
    //    feed that would not fit with its CR (never half a pair), and a CR LF already there stays one pair.
    size_t out = 0;
    const size_t limit = MESSAGE_BUFFER_SIZE - 1;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '\n' && (p == text || p[-1] != '\r')) {
            if (out + 2 > limit)
                break;
            message_buffer[out++] = '\r';
            message_buffer[out++] = '\n';
        } else if (*p == '\r' && p[1] == '\n') {
            if (out + 2 > limit)
                break;
            message_buffer[out++] = '\r';
            message_buffer[out++] = '\n';
            ++p;
        } else {
            if (out + 1 > limit)
                break;
            message_buffer[out++] = *p;
        }
    }
    message_buffer[out] = '\0';

    // 2. Append it to the message box.
    platform_append_message(message_buffer);

    // 3. To the log, unless suppressed; the log gets the text as it was written (its own CR LF rule).
    if (!message_log_switch && !(message_batch_mode && log_level == 0))
        log_printf("%s", text);

    // 4. Count it.
    ++message_counter;
}

void message_clear()
{
    message_buffer[0] = '\0';
    platform_clear_messages();
}

void error_box(const char *text, int show)
{
    if (text == nullptr)
        text = "";
    platform_beep(PLATFORM_MB_ICONEXCLAMATION);
    if (show) {
        platform_error_box(text);
    } else {
        std::fputs(text, stdout);
        size_t n = std::strlen(text);
        if (n == 0 || text[n - 1] != '\n')
            std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

void error_display(const char *text, int show)
{
    if (message_batch_mode && (working_batch_flags.HideBatch || log_level > 2))
        show = 0;
    // A batch's log is where its failures are looked up afterwards: the error goes there as well.
    if (message_batch_mode && text != nullptr && text[0] != '\0') {
        const char *start = text;
        while (*start == '\n' || *start == '\r')
            ++start;
        size_t n = std::strlen(start);
        log_printf("%s%s", start, n > 0 && start[n - 1] == '\n' ? "" : "\n");
    }
    error_box(text, show);
}

void output_reset()
{
    close_trace_file();
    log_file_close();
    message_counter = 0;
    message_log_switch = 0;
    log_level = 1;
    message_batch_mode = 0;
    message_buffer[0] = '\0';
}
