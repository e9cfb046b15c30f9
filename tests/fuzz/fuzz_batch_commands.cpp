// Fuzz target of the batch command line and of batch command files. An input whose first byte is 1 is a
// command line: its bytes after that one, cut at line feeds and NULs, are the program's arguments, which
// go through the output-folder rule and the expansion into commands. Any other input is a command file:
// its bytes are tokenized, read line by line and expanded. Either way each command is then checked and its
// switches applied, without a crash. Checked afterwards: tokens keep their limits (at most 1024, each
// non-empty and at most 511 characters); the lines handed out are terminated, shorter than 1024
// characters, never comments and in file order (a line ends at LF, CR LF or a lone CR); every expanded
// command begins with its "/SHP=" word, keeps the argument limit and comes from a line of the file, in file
// order; a command that names more than an input and an output is refused.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/batch_args.h"
#include "app/startup.h"
#include "app/layer_patterns.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"

namespace {

constexpr uint8_t COMMAND_LINE_MARK = 1; // the first byte of a command-line input
std::string file_path;

int quiet_message_box(void *, const char *, const char *, int, int default_answer) { return default_answer; }
void quiet_error_box(const char *) {}
void quiet_text(const char *) {}

void check_tokens(const std::vector<std::string> &tokens, int count)
{
    if (count != int(tokens.size()) || count > MAX_ARGUMENTS)
        std::abort();
    for (const std::string &token : tokens)
        if (token.empty() || token.size() > size_t(MAX_TOKEN_LENGTH))
            std::abort();
}

bool write_input(const uint8_t *data, size_t size)
{
    std::FILE *file = std::fopen(file_path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

// The commands of the batch keep their form; each is prepared as the batch run does it.
void check_and_prepare_commands(size_t physical_total)
{
    int last_line = 0;
    for (const batch_command &command : batch_settings.commands) {
        if (command.argv.empty() || command.argv.size() > size_t(MAX_ARGUMENTS) + 1)
            std::abort();
        if (command.argv[0].compare(0, 5, "/SHP=") != 0)
            std::abort();
        if (command.line_number < last_line || size_t(command.line_number) > physical_total)
            std::abort();
        if (command.SaveFileType < SAVE_SHAPEFILE || command.SaveFileType > SAVE_XYZ)
            std::abort();
        last_line = command.line_number;
    }
    while (batch_settings.next_index < int(batch_settings.commands.size())) {
        const batch_command &command = batch_settings.commands[size_t(batch_settings.next_index)];
        // Names after the input: more than one output is never a command that runs.
        size_t names = 0;
        bool input_seen = false;
        for (const std::string &a : command.argv) {
            if (batch_is_switch(a))
                continue;
            if (input_seen)
                ++names;
            input_seen = true;
        }
        int result = prepare_command();
        if (names > 1 && result == 0)
            std::abort();
    }
}

// The command line: the arguments, the output folder taken off the end, the expansion, the commands.
void fuzz_command_line(const uint8_t *data, size_t size)
{
    std::vector<std::string> arguments;
    std::string current;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n' || data[i] == '\0') {
            if (!current.empty() && arguments.size() < size_t(MAX_ARGUMENTS))
                arguments.push_back(current);
            current.clear();
        } else if (current.size() < size_t(MAX_TOKEN_LENGTH)) {
            current += char(data[i]);
        }
    }
    if (arguments.empty() || arguments[0][0] == '@' || names_command_file(arguments[0]))
        return;  // a command file named on the command line is the other half of the target
    take_output_folder_argument(arguments);
    expand_command_line(arguments, 0);
    check_and_prepare_commands(1);
}

void reset_all()
{
    batch_args_reset();
    free_layer_patterns();
    settings_reset();
    output_reset();  // the /LOG= level
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (file_path.empty()) {
        file_path = (std::filesystem::temp_directory_path() /
                     ("plandor_fuzz_batch_" + std::to_string(getpid()) + ".pdr")).string();
        platform_frontend quiet = {};
        quiet.message_box = quiet_message_box;
        quiet.error_box = quiet_error_box;
        quiet.append_message = quiet_text;
        platform_set_frontend(&quiet);
    }
    reset_all();
    if (size > 0 && data[0] == COMMAND_LINE_MARK) {
        fuzz_command_line(data + 1, size - 1);
        reset_all();
        return 0;
    }

    // The tokenizer on the whole input as one text.
    std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> tokens;
    check_tokens(tokens, split_command_line(text.c_str(), tokens));

    if (!write_input(data, size))
        return 0;
    size_t physical_total = 1;
    for (size_t i = 0; i < size; ++i)
        physical_total += data[i] == '\n' || (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n'));

    // The lines of the file as next_command_line hands them out.
    std::FILE *file = open_command_file(file_path);
    if (file == nullptr)
        std::abort();
    char line[COMMAND_LINE_SIZE + 16];
    std::memset(line, 'G', sizeof line);
    int physical = 0, line_number = 0, previous = 0, n;
    while ((n = next_command_line(file, line, &physical, &line_number)) > 0) {
        if (n >= COMMAND_LINE_SIZE || line[n] != '\0' || line[0] == ';')
            std::abort();
        if (line_number <= previous || size_t(line_number) > physical_total)
            std::abort();
        previous = line_number;
        check_tokens(tokens, split_command_line(line, tokens));
    }
    for (size_t i = COMMAND_LINE_SIZE; i < sizeof line; ++i)
        if (line[i] != 'G')
            std::abort();
    std::fclose(file);

    // The whole file expanded, then every command prepared as the batch run does.
    file = open_command_file(file_path);
    if (file == nullptr)
        std::abort();
    batch_settings.command_file = 1;
    read_command_file(file);
    std::fclose(file);
    for (const batch_command &command : batch_settings.commands)
        if (command.line_number < 1)
            std::abort();
    check_and_prepare_commands(physical_total);

    reset_all();
    std::remove(file_path.c_str());
    return 0;
}
