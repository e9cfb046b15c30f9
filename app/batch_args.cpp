// Batch command lines: tokenizer, command files, expansion into commands, command checks and switches.
#include "app/batch_args.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/batch_run.h"
#include "app/layer_patterns.h"
#include "app/strings.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/drawing.h"
#include "engine/layers.h"

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

// The shape type words in table order; kept[] is indexed by SaveFileType (Surfer Blanking as XYZ).
const shape_type_word shape_type_words[SHAPE_WORD_COUNT] = {
    {"PT", 1, {1, 1, 1}},      {"LIN", 3, {1, 1, 1}},    {"POL", 5, {1, 1, 1}},    {"MPT", 8, {0, 0, 0}},
    {"PTZ", 11, {1, 1, 1}},    {"LINZ", 13, {1, 1, 1}},  {"POLZ", 15, {1, 1, 1}},  {"MPTZ", 18, {0, 0, 0}},
    {"PTM", 21, {0, 0, 0}},    {"LINM", 23, {0, 0, 0}},  {"POLM", 25, {0, 0, 0}},  {"MPTM", 28, {0, 0, 0}},
    {"MUL", 31, {1, 0, 0}},    {"TEXT", 2, {1, 1, 1}},   {"TEXTX", 4, {1, 1, 1}},  {"TEXTZ", 6, {0, 1, 1}},
    {"TEXTZX", 7, {0, 1, 1}},
};

batch_settings_rec batch_settings;
name_list_rec attrib_name_list;
name_list_rec xdata_name_list;
batch_engine_hooks_rec batch_engine_hooks;
char batch_input_path[PATH_SIZE];
char batch_output_path[PATH_SIZE];
char batch_xdata_appid[APPID_SIZE];
int batch_xdata_format = 1;
char batch_log_path[PATH_SIZE];

namespace {

constexpr int WORD_LIN = 2;     // default types of a line without /SHP=
constexpr int WORD_LINZ = 6;
constexpr int WORD_TEXT = 14;
constexpr int WORD_TEXTX = 15;

std::string upper(const std::string &text)
{
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

int is_switch(const std::string &argument)
{
    return batch_is_switch(argument);
}

int same_nocase(const char *a, const char *b)
{
    return upper(a) == upper(b);
}

// A decimal integer at the start of text (leading blanks allowed); 1 when one was read.
int read_int(const std::string &text, int *value)
{
    const char *start = text.c_str();
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || v < -2147483647L || v > 2147483647L)
        return 0;
    *value = static_cast<int>(v);
    return 1;
}

// The text after the first '=' of a switch, or null when it has none.
const char *switch_value(const std::string &argument)
{
    size_t eq = argument.find('=');
    return eq == std::string::npos ? nullptr : argument.c_str() + eq + 1;
}

std::string format_string(int id, const char *value)
{
    char text[2048];
    std::snprintf(text, sizeof text, string_table_text(id), value != nullptr ? value : "");
    return text;
}

// The check's message box: captioned "Plandor", exclamation icon; the log gets the text as well, so that
// a batch log says which command was refused.
// Why platform_is_regular_file refused a file, in words.
static std::string refusal_text(int reason)
{
    return reason == EINVAL ? "not a regular file" : platform_errno_text(reason);
}

void validation_box(const std::string &text)
{
    log_printf("%s\n", text.c_str());
    platform_message_box(nullptr, text.c_str(), load_string_b(STR_PROGRAM_NAME),
                         PLATFORM_MB_OK | PLATFORM_MB_ICONEXCLAMATION, PLATFORM_IDOK);
}

// The word number (1..17) of a /SHP= word, 0 when it is none.
int shape_word_number(const char *word)
{
    for (int i = 0; i < SHAPE_WORD_COUNT; ++i)
        if (same_nocase(word, shape_type_words[i].word))
            return i + 1;
    return 0;
}

} // namespace

int batch_is_switch(const std::string &argument)
{
    if (argument.empty() || (argument[0] != '/' && argument[0] != '-'))
        return 0;
    if (argument[0] == '-' || PLATFORM_IS_WINDOWS)
        return 1;
    // Where '/' also begins absolute paths: a path has a second '/' before any '=' (a switch's value may
    // hold paths: /L_FILE=/data/layers.txt), or names something that exists.
    size_t eq = argument.find('=');
    if (argument.find('/', 1) < eq)
        return 0;
    return platform_path_kind_of(argument.c_str()) == PLATFORM_PATH_NONE ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Reset
// ---------------------------------------------------------------------------------------------------------

void batch_args_reset()
{
    batch_settings.commands.clear();
    batch_settings.next_index = 0;
    batch_settings.batch_mode = 0;
    batch_settings.command_file = 0;
    batch_settings.entity_mask = 0;
    batch_settings.clip_method_set = 0;
    batch_settings.over_long_lines = 0;
    attrib_name_list.count = 0;
    xdata_name_list.count = 0;
    batch_input_path[0] = batch_output_path[0] = '\0';
    batch_xdata_appid[0] = '\0';
    batch_xdata_format = 1;
    free_layer_patterns();
}

// ---------------------------------------------------------------------------------------------------------
// Tokenizer
// ---------------------------------------------------------------------------------------------------------

int split_command_line(const char *text, std::vector<std::string> &arguments)
{
    enum { NORMAL, QUOTED, CONTINUED } state = NORMAL;
    arguments.clear();
    std::string token;
    auto emit = [&]() {
        if (!token.empty() && arguments.size() < static_cast<size_t>(MAX_ARGUMENTS))
            arguments.push_back(token);
        token.clear();
    };
    auto append = [&](char c) {
        if (token.size() < static_cast<size_t>(MAX_TOKEN_LENGTH))
            token.push_back(c);
    };
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (arguments.size() >= static_cast<size_t>(MAX_ARGUMENTS))
            break;
        char c = *p;
        switch (state) {
        case NORMAL:
            if (c == ' ' || c == '\t' || c == '\n') {
                emit();
            } else if (c == '"') {
                // A quote inside a switch does not split it; after '=' or ',' the quoted text continues
                // the token.
                if (token.empty() || token[0] != '/')
                    emit();
                char before = p > text ? p[-1] : '\0';
                state = before == ',' || before == '=' ? CONTINUED : QUOTED;
            } else {
                append(c);
            }
            break;
        case QUOTED:
            if (c == '"') {
                emit();
                state = NORMAL;
            } else {
                append(c);
            }
            break;
        case CONTINUED:
            if (c == '"')
                state = NORMAL;
            else
                append(c);
            break;
        }
    }
    emit();
    return static_cast<int>(arguments.size());
}

// ---------------------------------------------------------------------------------------------------------
// Program arguments and command files
// ---------------------------------------------------------------------------------------------------------

int names_command_file(const std::string &first_argument)
{
    if (!first_argument.empty() && first_argument[0] == '@')
        return 1;
    size_t n = first_argument.size();
    return n > 4 && same_nocase(first_argument.c_str() + n - 3, "pdr") ? 1 : 0;
}

int parse_program_arguments(const std::vector<std::string> &arguments)
{
    if (arguments.empty())
        return 0;
    if (!names_command_file(arguments[0])) {
        expand_command_line(arguments, 0);
        start_batch_log();
        batch_settings.next_index = 0;
        return 0;
    }

    std::string name = arguments[0][0] == '@' ? arguments[0].substr(1) : arguments[0];
    std::FILE *file = open_command_file(name);
    if (file == nullptr) {
        std::string reason = refusal_text(platform_last_errno());
        std::string text = "\n" + format_string(STR_COMMAND_FILE_OPEN, name.c_str()) + "\n" + reason + "\n";
        error_display(text.c_str(), 1);
        return 1;
    }
    batch_settings.command_file = 1;
    read_command_file(file);
    std::fclose(file);
    start_batch_log();
    message_printf("\n\nBatch file: %s\n", arguments[0].c_str());
    batch_settings.next_index = 0;
    return 0;
}

int read_joined_line(std::FILE *file, char *line, int *physical_lines)
{
    int n = 0;          // characters stored
    int any = 0;        // something was read (not at end of file)
    int too_long = 0;   // the logical line exceeds 1023 characters
    int last = 0;       // the last character of the physical line, before its line end
    for (;;) {
        int c = std::fgetc(file);
        if (c == EOF)
            break;
        any = 1;
        if (c == '\r') {
            // CR LF and a lone CR (files of old Mac editors) end a line as a line feed does; taken as
            // text, a lone CR would run two commands as one under a wrong output name.
            int next = std::fgetc(file);
            if (next != '\n' && next != EOF)
                std::ungetc(next, file);
            c = '\n';
        }
        if (c == '\n') {
            if (physical_lines != nullptr)
                ++*physical_lines;
            if (last == '\\') {
                if (!too_long && n > 0)
                    line[n - 1] = ' ';
                last = 0;
                continue;
            }
            break;
        }
        last = c;
        if (c == ' ' && n == 0 && !too_long)
            continue;
        if (n < COMMAND_LINE_SIZE - 1)
            line[n++] = static_cast<char>(c);
        else
            too_long = 1;
    }
    line[n] = '\0';
    if (!any)
        return -1;
    return too_long ? -2 : n;
}

std::FILE *open_command_file(const std::string &name)
{
    // A FIFO would block the program and a device would never end: only a regular file is read.
    int reason = 0;
    if (!platform_is_regular_file(name.c_str(), &reason)) {
        errno = reason;
        return nullptr;
    }
    std::FILE *file = platform_fopen(name.c_str(), "r");
    if (file == nullptr)
        return nullptr;
    // Editors on Windows may begin a UTF-8 file with a byte order mark; it is not part of the first switch.
    unsigned char mark[3] = {0, 0, 0};
    size_t n = std::fread(mark, 1, 3, file);
    if (!(n == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF))
        std::rewind(file);
    return file;
}

int next_command_line(std::FILE *file, char *line, int *physical_lines, int *line_number)
{
    for (;;) {
        *line_number = *physical_lines + 1;
        int n = read_joined_line(file, line, physical_lines);
        if (n == -2) {
            // Never run what is left of a line that did not fit: report it and go on with the next.
            char text[256];
            std::snprintf(text, sizeof text, string_table_text(STR_COMMAND_LINE_TOO_LONG), *line_number);
            error_display(text, 1);
            ++batch_settings.over_long_lines;
            continue;
        }
        if (n <= 0)
            return -1;
        if (line[0] != ';')
            return n;
    }
}

void read_command_file(std::FILE *file)
{
    char line[COMMAND_LINE_SIZE];
    int physical = 0;
    int line_number = 0;
    while (next_command_line(file, line, &physical, &line_number) > 0) {
        std::vector<std::string> arguments;
        if (split_command_line(line, arguments) == 0)
            return;
        expand_command_line(arguments, line_number);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Expansion
// ---------------------------------------------------------------------------------------------------------

int apply_global_switch(const std::string &argument)
{
    if (!is_switch(argument))
        return 0;
    std::string name = upper(argument.substr(1));
    if (name.compare(0, 3, "LOG") == 0) {
        const char *value = switch_value(argument);
        int level = 0;
        if (value != nullptr && read_int(value, &level))
            log_level = level;
        return 1;
    }
    if (name == "N") {
        working_batch_flags.ShowNextButton = 1;
        working_batch_flags.HideBatch = 0;
        return 1;
    }
    if (name == "X") {
        working_batch_flags.ExitBatch = 1;
        return 1;
    }
    if (name == "H") {
        working_batch_flags.HideBatch = 1;
        working_batch_flags.ShowNextButton = 0;
        return 1;
    }
    return 0;
}

std::string make_typed_output_name(const std::string &name, int word_number)
{
    std::string base = name;
    size_t element = base.find_last_of("\\/:");
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && (element == std::string::npos || dot > element))
        base.erase(dot);
    if (word_number >= 1 && word_number <= SHAPE_WORD_COUNT)
        base += output_name_suffixes[word_number];
    static const char *const xyz_extensions[] = {".xyz", ".csv", ".txt"};
    switch (output_settings.SaveFileType) {
    case SAVE_SHAPEFILE:
        return base + ".shp";
    case SAVE_BLANKING:
        return base + ".bln";
    default: {
        int e = output_settings.xyzExtension;
        return base + xyz_extensions[e >= 0 && e <= 2 ? e : 0];
    }
    }
}

void find_input_output_args(const std::vector<std::string> &arguments, int *input, int *output)
{
    *input = *output = -1;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (is_switch(arguments[i]) || arguments[i][0] == ';')
            continue;
        if (*input < 0) {
            *input = static_cast<int>(i);
        } else {
            *output = static_cast<int>(i);
            return;
        }
    }
}

void add_command(const std::vector<std::string> &arguments, int word_number, int type_count, int line_number)
{
    batch_command command;
    command.SaveFileType = output_settings.SaveFileType;
    command.DataFormat = output_settings.DataFormat;
    command.XYZFileHeader = output_settings.XYZFileHeader;
    command.line_number = line_number;
    command.argv.push_back(std::string("/SHP=") + shape_type_words[word_number - 1].word);

    int input = -1;
    int outputs = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (command.argv.size() >= static_cast<size_t>(MAX_ARGUMENTS))
            break;
        if (apply_global_switch(argument))
            continue;
        if (argument[0] == ';')
            continue;
        if (is_switch(argument)) {
            if (upper(argument.substr(1, 4)) != "SHP=")
                command.argv.push_back(argument);
            continue;
        }
        if (input < 0) {
            input = static_cast<int>(i);
            command.argv.push_back(argument);
            continue;
        }
        ++outputs;
        command.argv.push_back(type_count < 2 ? argument : make_typed_output_name(argument, word_number));
    }
    // Without an input there is nothing to name the output after; the check then refuses the command.
    if (outputs == 0 && input >= 0 && command.argv.size() < static_cast<size_t>(MAX_ARGUMENTS))
        command.argv.push_back(make_typed_output_name(arguments[static_cast<size_t>(input)], word_number));
    batch_settings.commands.push_back(command);
}

namespace {

// Pre-scan of /SHP= and /XYZ=: the type flags (index 1..17) and the line's output format.
void prescan_switches(const std::vector<std::string> &arguments, int *flags)
{
    static const struct {
        const char *word;
        int words[4];
    } groups[] = {
        {"ALL", {1, 2, 3, 0}},
        {"ALLT", {1, 2, 3, 14}},
        {"ALL3D", {5, 6, 7, 0}},
        {"ALL3DT", {5, 6, 7, 14}},
    };
    static const struct {
        const char *word;
        int data_format;
        int header;
    } xyz_formats[] = {
        {"RAW", 0, 0}, {"MOVEDRAW", 1, 0}, {"IDXYZ", 2, 0}, {"RAWH", 0, 1}, {"MOVEDRAWH", 1, 1}, {"IDXYZH", 2, 1},
    };
    for (const std::string &argument : arguments) {
        if (!is_switch(argument))
            continue;
        std::string name = upper(argument.substr(1));
        if (name.compare(0, 4, "SHP=") == 0) {
            std::string value = name.substr(4);
            for (const auto &group : groups)
                if (value == group.word)
                    for (int w : group.words)
                        if (w > 0)
                            flags[w] = 1;
            int w = shape_word_number(value.c_str());
            if (w > 0)
                flags[w] = 1;
        } else if (name.compare(0, 4, "XYZ=") == 0) {
            output_settings.SaveFileType = SAVE_XYZ;
            std::string value = name.substr(4);
            for (const auto &format : xyz_formats) {
                if (value == format.word) {
                    output_settings.DataFormat = format.data_format;
                    output_settings.XYZFileHeader = format.header;
                }
            }
        }
    }
}

} // namespace

void expand_command_line(const std::vector<std::string> &arguments, int line_number)
{
    // 1. Flags cleared; Shapefile output unless the line asks for XYZ.
    int flags[SHAPE_WORD_COUNT + 1] = {0};
    output_settings.SaveFileType = SAVE_SHAPEFILE;

    // 2. and 3. The pre-scan; types not kept for the format are dropped.
    prescan_switches(arguments, flags);
    int format = output_settings.SaveFileType;
    int count = 0;
    for (int w = 1; w <= SHAPE_WORD_COUNT; ++w) {
        if (flags[w] && !shape_type_words[w - 1].kept[format])
            flags[w] = 0;
        count += flags[w];
    }

    // 4. and 5. The input; the default types when the line chose none.
    int input = -1;
    int output = -1;
    find_input_output_args(arguments, &input, &output);
    if (count == 0) {
        if (input < 0) {
            for (const std::string &argument : arguments)
                apply_global_switch(argument);
            return;
        }
        int first = format == SAVE_SHAPEFILE ? WORD_LIN : WORD_LINZ;
        int second = format == SAVE_SHAPEFILE ? WORD_TEXTX : WORD_TEXT;
        flags[first] = flags[second] = 1;
        count = 2;
    }

    // 6. One command per kept type, in table order.
    for (int w = 1; w <= SHAPE_WORD_COUNT; ++w)
        if (flags[w])
            add_command(arguments, w, count, line_number);
}

// ---------------------------------------------------------------------------------------------------------
// Checking and preparing a command
// ---------------------------------------------------------------------------------------------------------

int validate_command(const batch_command &command)
{
    const std::vector<std::string> &argv = command.argv;
    // 1. Nothing to do.
    if (argv.empty() || argv[0][0] == ';')
        return BATCH_SKIP;

    // 2. A command file named among the switches; the scan ends at the input.
    size_t input = argv.size();
    for (size_t i = 0; i < argv.size(); ++i) {
        if (argv[i][0] == '@' && !batch_settings.command_file) {
            validation_box("\n" + std::string(string_table_text(STR_SWITCHES_AND_FILE)));
            return BATCH_SWITCHES_AND_FILE;
        }
        if (!is_switch(argv[i])) {
            input = i;
            break;
        }
    }

    // 3. Switches only.
    if (input == argv.size()) {
        validation_box("\n" + std::string(string_table_text(STR_COMMAND_LINE_FORMAT)));
        return BATCH_FORMAT_ERROR;
    }

    // One input and at most one output: a further name (a folder given without the extension that would
    // make it one, a second output) would otherwise be dropped without a word.
    std::vector<size_t> names;
    for (size_t i = input + 1; i < argv.size(); ++i)
        if (!is_switch(argv[i]))
            names.push_back(i);
    if (names.size() > 1) {
        validation_box("\nError: " + argv[names[1]] +
                       " is neither the output nor an output folder (a folder, given last, has a name with an "
                       "extension such as out.d); the command is not run.\n");
        return BATCH_FORMAT_ERROR;
    }

    // Names that do not fit a path are refused here rather than cut short later.
    for (size_t i = input; i < argv.size(); ++i) {
        if (argv[i].size() >= static_cast<size_t>(PATH_SIZE)) {
            validation_box(format_string(STR_PATH_TOO_LONG, argv[i].c_str()));
            return BATCH_PATH_TOO_LONG;
        }
    }

    // 4. The input must exist, as a regular file: a FIFO would block the run and a device never end.
    const std::string &name = argv[input];
    int reason = 0;
    if (!platform_is_regular_file(name.c_str(), &reason) && reason != ENOENT && reason != ENOTDIR) {
        validation_box("\nError: " + name + " cannot be read (" + refusal_text(reason) + "); it is not read.\n");
        return BATCH_FILE_MISSING;
    }
    if (!file_exists(name.c_str())) {
        validation_box(format_string(STR_FILE_MISSING, name.c_str()) + string_table_text(STR_QUOTE_HINT));
        return BATCH_FILE_MISSING;
    }

    // 5. Only DXF and DWG can be read (a DXB would pass here and fail inside the run).
    if (!path_has_extension(name.c_str(), "dxf") && !path_has_extension(name.c_str(), "dwg")) {
        error_display(("\n" + std::string(string_table_text(STR_BAD_EXTENSION_SHORT))).c_str(), 1);
        validation_box(format_string(STR_BAD_EXTENSION, name.c_str()) + string_table_text(STR_QUOTE_HINT));
        return BATCH_BAD_EXTENSION;
    }

    // 6. The current input and output paths.
    copy_bounded(batch_input_path, name.c_str(), PATH_SIZE - 1);
    batch_output_path[0] = '\0';
    if (names.size() == 1)
        copy_bounded(batch_output_path, argv[names[0]].c_str(), PATH_SIZE - 1);
    return 0;
}

// The command's input name (its first argument that is no switch), null when it has none.
static const std::string *command_input(const batch_command &command)
{
    for (const std::string &argument : command.argv)
        if (!argument.empty() && !is_switch(argument))
            return &argument;
    return nullptr;
}

int prepare_command()
{
    if (batch_settings.next_index >= static_cast<int>(batch_settings.commands.size()))
        return BATCH_SKIP;
    const batch_command &command = batch_settings.commands[static_cast<size_t>(batch_settings.next_index)];
    ++batch_settings.next_index;

    // The command's own output format; what an earlier command chose for /E= and the clip method is not
    // carried over.
    output_settings.SaveFileType = command.SaveFileType;
    output_settings.DataFormat = command.DataFormat;
    output_settings.XYZFileHeader = command.XYZFileHeader;
    batch_settings.entity_mask = 0;
    batch_settings.clip_method_set = 0;

    int result = validate_command(command);
    if (result != 0)
        return result;
    // A command on the drawing the last one read (the types of one /SHP=all line) takes over its copy.
    if (batch_engine_hooks.keep_drawing_for_next_command != nullptr)
        batch_engine_hooks.keep_drawing_for_next_command(batch_input_path);
    if (batch_engine_hooks.reset_drawing_state != nullptr)
        batch_engine_hooks.reset_drawing_state(0);
    if (batch_engine_hooks.keep_drawing_after_run != nullptr) {
        size_t next = static_cast<size_t>(batch_settings.next_index);
        const std::string *input = command_input(command);
        const std::string *next_input =
            next < batch_settings.commands.size() ? command_input(batch_settings.commands[next]) : nullptr;
        batch_engine_hooks.keep_drawing_after_run(input && next_input && *input == *next_input);
    }
    if (batch_engine_hooks.reset_run_state != nullptr)
        batch_engine_hooks.reset_run_state();
    copy_bounded(drawing_input_path, batch_input_path, PATH_SIZE - 1);
    if (batch_engine_hooks.set_run_paths != nullptr)
        batch_engine_hooks.set_run_paths(batch_input_path, batch_output_path);
    return apply_switches(command);
}

// ---------------------------------------------------------------------------------------------------------
// Switches of a command
// ---------------------------------------------------------------------------------------------------------

namespace {

constexpr int SWITCH_EMPTY_REGION = -1; // a switch handler's answer: /RG= read, but its region holds nothing

// What the switches of one command asked for, applied after the loop.
struct switch_requests {
    int entity_mask = -1;     // /E=
    int attrib_mask = -1;     // /AE=
    int layer_request = 0;    // 1 include (/L=, /L_FILE=), 2 exclude (/LP=, /LP_FILE=); the last wins
    int all_layers = 0;       // /LA
    int attrib_mode = 0;      // /AA 3, /AN= 2, /AD= 1
    int xdata_mode = 0;       // /AXA 3, /AXN= 2, /AXD= 1
};

// Adds the comma-separated names of a /L= or /LP= value to the pattern list.
void add_pattern_names(const char *value)
{
    std::string entry;
    for (const char *p = value;; ++p) {
        if (*p == ',' || *p == '\0') {
            add_layer_pattern(entry.c_str());
            entry.clear();
            if (*p == '\0')
                break;
        } else if (!(entry.empty() && *p == ' ')) {
            entry.push_back(*p);
        }
    }
}

// A layer list file name: blanks and quotes cut, relative names taken from the settings file's folder.
// 1 when the file was read.
int read_switch_pattern_file(const char *value)
{
    char name[PATH_SIZE];
    copy_bounded(name, value, PATH_SIZE - 1);
    trim_chars(name, " \"");
    if (name[0] == '\0')
        return 0;
    char path[PATH_SIZE];
    if (path_is_absolute(name)) {
        copy_bounded(path, name, PATH_SIZE - 1);
    } else {
        char folder[PATH_SIZE];
        path_folder(ini_file_path, folder);
        if (!path_join(folder, name, path))
            return 0;
    }
    int reason = 0;
    if (!platform_is_regular_file(path, &reason)) {
        // The layer choice the user asked for cannot be made: every layer would be converted without a word.
        std::string text = "The layer list file " + std::string(path) + " cannot be read (" +
                           refusal_text(reason) + "); the switch is ignored.";
        warning_box(nullptr, text.c_str(), load_string_b(STR_PROGRAM_NAME), 0);
        return 0;
    }
    return read_layer_pattern_file(path);
}

int on_shape_type(const char *value, switch_requests &)
{
    parse_shape_type_switch(value);
    return 1;
}

int on_entity_mask(const char *value, switch_requests &r)
{
    return read_int(value, &r.entity_mask);
}

int on_attrib_mask(const char *value, switch_requests &r)
{
    return read_int(value, &r.attrib_mask);
}

int on_insert_columns(const char *value, switch_requests &)
{
    return read_int(value, &attribute_settings.EntAttribsInsert);
}

int on_text_columns(const char *value, switch_requests &)
{
    return read_int(value, &attribute_settings.ExtAttribsText);
}

int on_all_tags(const char *, switch_requests &r)
{
    r.attrib_mode = SELECT_ALL;
    return 1;
}

int on_tags_too(const char *value, switch_requests &r)
{
    parse_name_list(value, attrib_name_list);
    r.attrib_mode = SELECT_LISTED_TOO;
    return 1;
}

int on_only_tags(const char *value, switch_requests &r)
{
    parse_name_list(value, attrib_name_list);
    r.attrib_mode = SELECT_ONLY_LISTED;
    return 1;
}

int on_nothing(const char *, switch_requests &)
{
    return 1;
}

int on_all_xdata(const char *, switch_requests &r)
{
    r.xdata_mode = SELECT_ALL;
    return 1;
}

int on_xdata_too(const char *value, switch_requests &r)
{
    parse_name_list(value, xdata_name_list);
    r.xdata_mode = SELECT_LISTED_TOO;
    return 1;
}

int on_only_xdata(const char *value, switch_requests &r)
{
    parse_name_list(value, xdata_name_list);
    r.xdata_mode = SELECT_ONLY_LISTED;
    return 1;
}

// The XDATA layouts are 1 to 5.
int on_xdata_format(const char *value, switch_requests &)
{
    int n = 0;
    if (!read_int(value, &n) || n < 1 || n > 5)
        return 0;
    batch_xdata_format = n;
    return 1;
}

int on_xdata_app(const char *value, switch_requests &)
{
    copy_bounded(batch_xdata_appid, value, APPID_SIZE - 1);
    return 1;
}

int on_layers(const char *value, switch_requests &r)
{
    add_pattern_names(value);
    r.layer_request = 1;
    return 1;
}

int on_not_layers(const char *value, switch_requests &r)
{
    add_pattern_names(value);
    r.layer_request = 2;
    return 1;
}

// A layer list file that does not exist leaves the switch without effect.
int on_layer_file(const char *value, switch_requests &r)
{
    if (read_switch_pattern_file(value))
        r.layer_request = 1;
    return 1;
}

int on_not_layer_file(const char *value, switch_requests &r)
{
    if (read_switch_pattern_file(value))
        r.layer_request = 2;
    return 1;
}

int on_all_layers(const char *, switch_requests &r)
{
    r.all_layers = 1;
    return 1;
}

int on_per_layer(const char *, switch_requests &)
{
    if (batch_engine_hooks.set_per_layer != nullptr)
        batch_engine_hooks.set_per_layer(1);
    return 1;
}

// Pens: "-1..." all pens; otherwise a range list, parsed into a copy so that a refused list leaves the
// pens exactly as they were (the refusal has its own warning).
int on_pens(const char *value, switch_requests &)
{
    if (std::strncmp(value, "-1", 2) == 0) {
        filter_settings.TransAllPens = 1;
        enable_all_pens();
        return 1;
    }
    int flags[PEN_COUNT];
    if (!parse_number_ranges(value, flags, PEN_COUNT, 1)) {
        char text[1200];
        std::snprintf(text, sizeof text, string_table_text(STR_PEN_OUT_OF_RANGE), value);
        warning_box(nullptr, text, load_string_c(STR_WARNING), 1);
        return 1;
    }
    for (int pen = 1; pen <= PEN_COUNT; ++pen)
        filter_settings.pen_flags[pen] = flags[pen - 1];
    filter_settings.TransAllPens = 0;
    copy_bounded(filter_settings.Pens, value, PENS_SIZE - 1);
    return 1;
}

// Only four numbers change the region.
int on_region(const char *value, switch_requests &)
{
    double x0, y0, x1, y1;
    char rest;
    if (std::sscanf(value, "%lf,%lf,%lf,%lf%c", &x0, &y0, &x1, &y1, &rest) != 4)
        return 0;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return 0;
    // Corners the wrong way round would clip every entity away and still report a good run.
    if (!(x0 < x1 && y0 < y1))
        return SWITCH_EMPTY_REGION;
    area_settings.minx = x0;
    area_settings.miny = y0;
    area_settings.maxx = x1;
    area_settings.maxy = y1;
    area_settings.WholeArea = 0;
    return 1;
}

int on_region_flags(const char *value, switch_requests &)
{
    int n = 0;
    if (!read_int(value, &n))
        return 0;
    area_settings.DrawBoundary = n & 1;
    int method = (n & 2) ? 1 : (n & 4) ? 2 : (n & 8) ? 3 : 0;
    if (method != 0)
        batch_settings.clip_method_set = method;
    return 1;
}

int on_hide(const char *, switch_requests &)
{
    return apply_global_switch("/H");
}

int on_next(const char *, switch_requests &)
{
    return apply_global_switch("/N");
}

int on_exit(const char *, switch_requests &)
{
    return apply_global_switch("/X");
}

// The switches of a command: the letters after the prefix character, either exactly (exact 1) or as the
// beginning of the switch, with its value after the first '='. Longer names come before their prefixes.
struct switch_entry {
    const char *name;
    int exact;
    int (*apply)(const char *value, switch_requests &r); // 0: the value cannot be read
};
// /XYZ= was applied by the pre-scan of the line (it chooses the command's format); here its word is only
// checked, so that a mistyped one is reported.
int on_xyz_format(const char *value, switch_requests &)
{
    static const char *const words[] = {"RAW", "MOVEDRAW", "IDXYZ", "RAWH", "MOVEDRAWH", "IDXYZH"};
    for (const char *word : words)
        if (same_nocase(value, word))
            return 1;
    return 0;
}

const switch_entry switch_table[] = {
    {"XYZ=", 0, on_xyz_format},
    {"SHP=", 0, on_shape_type},      {"E=", 0, on_entity_mask},        {"AEB=", 0, on_insert_columns},
    {"AET=", 0, on_text_columns},    {"AE=", 0, on_attrib_mask},       {"AA", 1, on_all_tags},
    {"AD=", 0, on_tags_too},         {"AN=", 0, on_only_tags},         {"AB=", 0, on_nothing},
    {"AXA", 1, on_all_xdata},        {"AXD=", 0, on_xdata_too},        {"AXN=", 0, on_only_xdata},
    {"AXF=", 0, on_xdata_format},    {"AXI", 0, on_xdata_app},         {"L_FILE=", 0, on_layer_file},
    {"LP_FILE=", 0, on_not_layer_file}, {"LP=", 0, on_not_layers},     {"L=", 0, on_layers},
    {"LA", 1, on_all_layers},        {"LS", 1, on_per_layer},          {"LOG", 0, on_nothing},
    {"P=", 0, on_pens},              {"RG_FLAGS=", 0, on_region_flags}, {"RG=", 0, on_region},
    {"X", 1, on_exit},               {"H", 0, on_hide},                {"N", 0, on_next},
};

// Switches that take a value do nothing without one.
int switch_needs_value(const switch_entry &entry)
{
    return std::strchr(entry.name, '=') != nullptr || std::strcmp(entry.name, "AXI") == 0;
}

// A switch that changes nothing: said on stderr and in the log, so that a typing error does not pass unseen.
void report_ignored_switch(const std::string &argument, const char *why)
{
    std::fprintf(stderr, "Warning: switch '%s' %s; it is ignored.\n", argument.c_str(), why);
    log_printf("Switch '%s' %s; it is ignored.\n", argument.c_str(), why);
}

void apply_one_switch(const std::string &argument, switch_requests &r)
{
    std::string name = upper(argument.substr(1));
    for (const switch_entry &entry : switch_table) {
        size_t n = std::strlen(entry.name);
        bool hit = entry.exact ? name == entry.name : name.compare(0, n, entry.name) == 0;
        if (!hit)
            continue;
        const char *value = switch_value(argument);
        if (switch_needs_value(entry) && value == nullptr) {
            report_ignored_switch(argument, "has no value");
            return;
        }
        int applied = entry.apply(value != nullptr ? value : "", r);
        if (applied == 0)
            report_ignored_switch(argument, "has a value that cannot be read");
        else if (applied == SWITCH_EMPTY_REGION)
            report_ignored_switch(argument, "gives an empty region (x0 must be below x1 and y0 below y1)");
        return;
    }
    report_ignored_switch(argument, "is not known");
}

// The layer filter of the command from its requests, or from the settings' layer list file.
void apply_layer_requests(const switch_requests &r)
{
    build_layer_filter();
    int request = layer_pattern_list.empty() ? 0 : r.layer_request;
    if (r.all_layers) {
        TransAllLayers = LAYERS_ALL;
    } else if (request != 0) {
        apply_layer_filter(request == 1 ? PATTERNS_ONLY_THESE : PATTERNS_ALL_BUT_THESE);
        TransAllLayers = LAYERS_SELECTED;
    } else if (filter_settings.UseLayersList == 1 || filter_settings.UseLayersList == 2) {
        free_layer_patterns();
        read_switch_pattern_file(filter_settings.LayersList);
        if (!layer_pattern_list.empty()) {
            apply_layer_filter(filter_settings.UseLayersList == 1 ? PATTERNS_ONLY_THESE : PATTERNS_ALL_BUT_THESE);
            TransAllLayers = LAYERS_SELECTED;
        }
    }
}

} // namespace

int apply_switches(const batch_command &command)
{
    free_layer_patterns();
    switch_requests r;
    for (const std::string &argument : command.argv) {
        if (argument[0] == '@' && !batch_settings.command_file) {
            validation_box("\n" + std::string(string_table_text(STR_SWITCHES_AND_FILE)));
            return -1;
        }
        if (argument[0] == ';')
            continue;
        if (!is_switch(argument))
            break;
        apply_one_switch(argument, r);
    }

    // 1. Entity kinds and standard columns.
    if (r.entity_mask >= 1) {
        batch_settings.entity_mask = r.entity_mask;
        set_entity_type_mask(r.entity_mask);
    }
    if (r.attrib_mask >= 0)
        set_standard_attrib_mask(r.attrib_mask);

    // 2. and 3. Input type and the layer filter.
    drawing_input_type = input_type_from_extension(batch_input_path);
    apply_layer_requests(r);

    // 4. ATTRIB tags.
    if (r.attrib_mode != 0) {
        if (output_class >= 0 && output_class < OUTPUT_CLASS_COUNT)
            attribute_settings.AttribsFromAttribs[output_class] = 1;
        select_attrib_tags(r.attrib_mode);
    }

    // 5. XDATA fields of the application.
    if (r.xdata_mode != 0 && batch_xdata_appid[0] != '\0') {
        if (batch_engine_hooks.set_xdata_switch != nullptr)
            batch_engine_hooks.set_xdata_switch(1);
        select_xdata_fields(r.xdata_mode);
    }
    return 0;
}

void apply_layer_filter(int mode)
{
    apply_layer_patterns(layer_table, layer_count, mode);
}

void parse_shape_type_switch(const char *value)
{
    output_class = 0;
    output_settings.flg3D = 0;
    int w = shape_word_number(value);
    int type = 1;
    if (w == 0) {
        trace_printf("Invalid Shape type switch %s\n", value);
    } else {
        const char *word = shape_type_words[w - 1].word;
        size_t n = std::strlen(word);
        type = shape_type_words[w - 1].shape_type;
        char last = word[n - 1];
        if (last == 'Z' || last == 'M' || std::strcmp(word, "TEXTZX") == 0)
            output_settings.flg3D = 1;
        if (std::strcmp(word, "TEXTX") == 0 || std::strcmp(word, "TEXTZX") == 0)
            text_settings.ExplodeTextMethod = 1;
    }
    output_settings.ShapeType = type;
    derive_output_values();
}

void set_entity_type_mask(int mask)
{
    if (mask < 1 || output_class < 0 || output_class >= OUTPUT_CLASS_COUNT)
        return;
    class_entity_switches_rec &s = class_entity_switches;
    const int c = output_class;
    auto bit = [mask](int b) { return (mask >> b) & 1; };
    struct kind_bit {
        int *switches;
        int bit;
    };
    const kind_bit geometry[] = {
        {s.Point, 0}, {s.Line, 1},   {s.Arc, 2},      {s.Hatch, 3},        {s.Face3d, 4},
        {s.Solid, 5}, {s.Trace, 6},  {s.Polyline, 7}, {s.Polyfacemesh, 8}, {s.CircleCenter, 12},
    };
    int text_labels = output_kind == KIND_TEXT_LABELS;
    for (const kind_bit &k : geometry)
        k.switches[c] = text_labels ? 0 : bit(k.bit);
    s.Text[c] = text_labels ? bit(10) : 0;
    s.Attrib[c] = text_labels ? bit(11) : 0;
    s.Insert[c] = bit(9);
    s.EntsInBlocksOnly[c] = bit(15);
}

void set_standard_attrib_mask(int mask)
{
    if (output_kind == KIND_TEXT_LABELS)
        attribute_settings.StdAttribsText = mask;
    else
        attribute_settings.EntAttribs = mask;
}

void parse_name_list(const char *value, name_list_rec &list)
{
    list.count = 0;
    const char *p = value != nullptr ? value : "";
    while (*p != '\0' && list.count < NAME_LIST_CAPACITY) {
        while (*p == ' ' || *p == ',')
            ++p;
        if (*p == '\0')
            break;
        const char *start = p;
        while (*p != '\0' && *p != ',')
            ++p;
        std::string name(start, static_cast<size_t>(p - start));
        if (name.size() > static_cast<size_t>(NAME_LIST_LENGTH))
            name.resize(static_cast<size_t>(NAME_LIST_LENGTH));
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        for (char &c : name)
            if (c == ' ')
                c = '_';
        copy_bounded(list.names[list.count], name.c_str(), NAME_LIST_LENGTH);
        ++list.count;
    }
}

namespace {

// The selection rule shared by ATTRIB tags and XDATA fields over count entries.
void select_names(int mode, int count, const char *(*name_of)(int), void (*select)(int, int),
                  const name_list_rec &list)
{
    if (select == nullptr || count <= 0)
        return;
    if (mode == SELECT_ALL) {
        for (int i = 0; i < count; ++i)
            select(i, 1);
        return;
    }
    if (mode == SELECT_ONLY_LISTED)
        for (int i = 0; i < count; ++i)
            select(i, 0);
    if (name_of == nullptr)
        return;
    for (int k = 0; k < list.count; ++k) {
        for (int i = 0; i < count; ++i) {
            const char *name = name_of(i);
            if (name != nullptr && same_nocase(name, list.names[k])) {
                select(i, 1);
                break;
            }
        }
    }
}

} // namespace

void select_attrib_tags(int mode)
{
    const batch_engine_hooks_rec &h = batch_engine_hooks;
    int count = h.collect_attrib_tags != nullptr ? h.collect_attrib_tags() : 0;
    select_names(mode, count, h.attrib_tag_name, h.select_attrib_tag, attrib_name_list);
}

void select_xdata_fields(int mode)
{
    const batch_engine_hooks_rec &h = batch_engine_hooks;
    int count = h.build_xdata_fields != nullptr ? h.build_xdata_fields(batch_xdata_appid, batch_xdata_format) : 0;
    select_names(mode, count < 0 ? 0 : count, h.xdata_field_name, h.select_xdata_field, xdata_name_list);
}

// ---------------------------------------------------------------------------------------------------------
// Batch log
// ---------------------------------------------------------------------------------------------------------

void batch_log_path_init()
{
    // The program's name with "log", in the program folder (which PLANDOR_HOME may move).
    char program[PATH_SIZE];
    char folder[PATH_SIZE];
    char name[PATH_SIZE];
    batch_log_path[0] = '\0';
    if (!platform_program_path(program, PATH_SIZE))
        return;
    module_folder(folder, 0);
    path_base_name(program, name);
    if (std::strlen(name) + 4 >= static_cast<size_t>(PATH_SIZE))
        return;
    std::strcat(name, ".log");
    if (!path_join(folder, name, batch_log_path))
        batch_log_path[0] = '\0';
}

void open_log_file()
{
    if (diagnostic_settings.Log == 0 || log_file != nullptr)
        return;
    if (batch_log_path[0] == '\0')
        batch_log_path_init();
    if (batch_log_path[0] == '\0' || !log_file_open(batch_log_path)) {
        std::fprintf(stderr, "Warning: the log file %s cannot be written.\n", batch_log_path);
        return;
    }
    char when[DATE_TIME_TEXT_SIZE];
    date_time_text(when);
    trim_trailing_chars(when, "\n");
    log_printf("Start: %s\n", when);
    if (working_batch_flags.HideBatch || batch_no_window) {
        char line[512];
        std::snprintf(line, sizeof line, string_table_text(STR_BANNER), string_table_text(STR_PROGRAM_NAME),
                      szVersion, szRevision);
        log_printf("%s\n", line);
        std::snprintf(line, sizeof line, string_table_text(STR_BANNER_COPYRIGHT), banner_year());
        log_printf("%s\n", line);
    }
}

void start_batch_log()
{
    batch_settings.batch_mode = 1;
    message_batch_mode = 1;  // from here on /LOG=0 keeps messages out of the log
    diagnostic_settings.Log = 2;
    open_log_file();
}
