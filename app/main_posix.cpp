// plandor: the native batch converter. With arguments it runs the batch (command line or command file);
// without them it prints its usage and ends with status 2. The exit status is 0 only when every command
// of the batch succeeded.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/batch_args.h"
#include "app/batch_run.h"
#include "app/engine_binding.h"
#include "app/startup.h"
#include "app/strings.h"
#include "core/drawing_settings.h"
#include "core/platform.h"
#include "core/utils.h"
#include "engine/attrib_layout.h"
#include "engine/attrib_tags.h"
#include "engine/run.h"
#include "engine/summary.h"
#include "engine/temp_drawing.h"
#include "engine/xdata_fields.h"

namespace {

constexpr int EXIT_USAGE = 2;

// The error box on a terminal: one "Error: " in front, without the blank lines a message box pads with.
void print_error_box(const char *text)
{
    while (*text == '\n' || *text == '\r')
        ++text;
    if (std::strncmp(text, "Error", 5) != 0)
        std::fputs("Error: ", stderr);
    std::fputs(text, stderr);
    size_t n = std::strlen(text);
    if (n == 0 || text[n - 1] != '\n')
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

// A long step's status line, printed when it changes. A step is the text before its ':' ("Translating
// entities: 40%"); its lines appear only once it has run for a second, so small drawings stay quiet.
void print_status(const char *status_text)
{
    static std::string last;
    static std::string step;
    static long last_percent = -1;
    static int64_t step_started = 0;
    if (status_text == nullptr || status_text[0] == '\0' || last == status_text)
        return;
    std::string text = status_text;
    std::string prefix = text.substr(0, text.find(':'));
    size_t colon = text.find(':');
    long percent = colon == std::string::npos ? -1 : std::strtol(text.c_str() + colon + 1, nullptr, 10);
    int64_t now = millisecond_clock();
    // A new step, or the same step started again (its count went back), starts the clock anew.
    if (prefix != step || percent < last_percent) {
        step = prefix;
        step_started = now;
    }
    last = text;
    last_percent = percent;
    if (now - step_started < 1000)
        return;
    std::printf("  %s\n", status_text);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs(string_table_text(STR_USAGE), stderr);
        return EXIT_USAGE;
    }

    platform_frontend frontend = {};
    frontend.load_string = string_table_load;
    frontend.error_box = print_error_box;
    frontend.status_tick = print_status;
    platform_set_frontend(&frontend);
    bind_batch_engine();
    batch_no_window = 1;
    // Ctrl+C or a kill ends the run without leaving its copies of the drawing and its fonts behind.
    platform_on_interrupt(temp_drawing_interrupt_cleanup);

    std::vector<std::string> arguments;
    for (int i = 1; i < argc && static_cast<int>(arguments.size()) < MAX_ARGUMENTS; ++i)
        if (argv[i][0] != '\0')
            arguments.emplace_back(argv[i]);
    program_run(arguments);
    std::fflush(stdout);
    return program_exit_status();
}
