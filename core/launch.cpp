// Launchers: the configured viewer or editor started on a document with an argument vector (never a shell
// string), the desktop's opener for everything else, a file copy, and the registry reads that keep a
// Shapefile away from a shell that would hand it to AutoCAD as a shape font source.
#include "core/launch.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/platform.h"
#include "core/utils.h"

// ---------------------------------------------------------------------------------------------------------
// Argument vectors
// ---------------------------------------------------------------------------------------------------------

std::string quote_windows_argument(const std::string &argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < argument.size() && argument[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            // Backslashes before the closing quote are doubled so that they stay backslashes.
            quoted.append(backslashes * 2, '\\');
            break;
        }
        if (argument[i] == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
            quoted.push_back('"');
        } else {
            quoted.append(backslashes, '\\');
            quoted.push_back(argument[i]);
        }
    }
    quoted.push_back('"');
    return quoted;
}

std::string build_windows_command_line(const std::vector<std::string> &argv)
{
    std::string line;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i > 0)
            line.push_back(' ');
        line += quote_windows_argument(argv[i]);
    }
    return line;
}

void split_argument_text(const char *text, std::vector<std::string> &argv)
{
    if (text == nullptr)
        return;
    const char *p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            return;
        std::string argument;
        bool in_quotes = false;
        while (*p != '\0' && (in_quotes || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                size_t backslashes = 0;
                while (*p == '\\') {
                    ++backslashes;
                    ++p;
                }
                if (*p == '"') {
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        argument.push_back('"');
                        ++p;
                    }
                } else {
                    argument.append(backslashes, '\\');
                }
            } else if (*p == '"') {
                if (in_quotes && p[1] == '"') {
                    // "" inside quotes is a literal quote (the C run time's rule since 2008).
                    argument.push_back('"');
                    p += 2;
                } else {
                    in_quotes = !in_quotes;
                    ++p;
                }
            } else {
                argument.push_back(*p++);
            }
        }
        argv.push_back(argument);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Launchers
// ---------------------------------------------------------------------------------------------------------

namespace {

bool equal_nocase(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Notepad, the default editor, exists only on Windows; elsewhere the desktop's opener stands in for it.
bool is_missing_notepad(const char *program)
{
    if (PLATFORM_IS_WINDOWS)
        return false;
    char name[PATH_SIZE];
    path_file_name(program, name);
    return equal_nocase(name, "notepad.exe") || equal_nocase(name, "notepad");
}

bool has_folder_part(const char *path)
{
    for (const char *p = path; *p != '\0'; ++p)
        if (path_is_separator(*p) || *p == ':')
            return true;
    return false;
}

const char *reason_text(int result, int document_exists)
{
    switch (result) {
    case PLATFORM_SHELL_FILE_NOT_FOUND:
        return document_exists ? "The program associated with the file was not found" : "File not found";
    case PLATFORM_SHELL_PATH_NOT_FOUND:
        return "Path not found";
    case PLATFORM_SHELL_ACCESS_DENIED:
        return "Access denied";
    case PLATFORM_SHELL_OUT_OF_MEMORY:
        return "Not enough memory";
    case PLATFORM_SHELL_SHARING_VIOLATION:
        return "Sharing violation";
    case PLATFORM_SHELL_ASSOC_INCOMPLETE:
        return "The file association is incomplete";
    default:
        return nullptr;
    }
}

std::string program_title()
{
    char title[256];
    platform_load_string(STRING_PROGRAM_NAME, title, sizeof title);
    return title;
}

} // namespace

int launch_program_with_document(void *owner, const char *program, const char *document, const char *arguments)
{
    char path[PATH_SIZE] = "";
    // 1. A bare document name is one of the program's own files.
    if (document != nullptr && document[0] != '\0') {
        if (!has_folder_part(document)) {
            char folder[PATH_SIZE];
            module_folder(folder, 1);
            path_join(folder, document, path);
        } else {
            copy_bounded(path, document, PATH_SIZE - 1);
        }
    }
    // 2. The configured program, or the shell.
    if (program != nullptr && program[0] != '\0' && !is_missing_notepad(program))
        return run_command_line(owner, program, path, arguments);
    return shell_open_document(owner, path, arguments);
}

int run_command_line(void *owner, const char *program, const char *document, const char *arguments)
{
    if (program == nullptr || program[0] == '\0')
        return 0;
    std::vector<std::string> argv = {program};
    if (document != nullptr && document[0] != '\0')
        argv.emplace_back(document);
    split_argument_text(arguments, argv);
    int error_number = 0;
    return platform_start_program(argv, nullptr, nullptr, &error_number);
}

int run_program_on_file(void *owner, const char *file, const char *program)
{
    if (program != nullptr && is_missing_notepad(program))
        return shell_open_document(owner, file, "") > 32 ? 1 : 0;
    std::vector<std::string> argv = {program != nullptr ? program : ""};
    if (file != nullptr && file[0] != '\0')
        argv.emplace_back(file);
    int error_number = 0;
    if (platform_start_program(argv, nullptr, nullptr, &error_number))
        return 1;
    trace_printf("createprocess error==%lu\n", static_cast<unsigned long>(error_number));
    std::string text = "The program \"" + argv[0] + "\" cannot be started.\n\n(" +
                       platform_error_text(error_number) + ".)";
    platform_message_box(owner, text.c_str(), program_title().c_str(), PLATFORM_MB_OK | PLATFORM_MB_ICONINFORMATION,
                         PLATFORM_IDOK);
    return 0;
}

std::string shell_failure_text(int result, int document_exists)
{
    if (result > 32)
        return std::string();
    if (result == PLATFORM_SHELL_NO_ASSOCIATION) {
        char text[1024];
        platform_load_string(STRING_NO_VIEWER, text, sizeof text);
        return text;
    }
    std::string text = "The file could not be opened with its associated program.";
    const char *reason = reason_text(result, document_exists);
    if (reason != nullptr)
        text += std::string("\n\n( ") + reason + ". )";
    return text;
}

int shell_open_document(void *owner, const char *document, const char *arguments)
{
    // 1. Refusals.
    if (document == nullptr || document[0] == '\0' || is_autocad_shape_file(document))
        return 0;
    // 2. The shell, in the document's folder.
    char folder[PATH_SIZE];
    path_folder(document, folder);
    int result = platform_open_document(owner, document, arguments != nullptr ? arguments : "",
                                        folder[0] != '\0' ? folder : nullptr);
    // 3. "File not found" for a file that is there means its program is missing: a failure like any other.
    int exists = file_exists(document);
    if (result == PLATFORM_SHELL_ACCESS_DENIED && exists)
        trace_printf("ACESS DENIED but file_exists\n");
    // 4. Failures are reported.
    if (result <= 32) {
        std::string text = shell_failure_text(result, exists);
        platform_message_box(owner, text.c_str(), program_title().c_str(),
                             PLATFORM_MB_OK | PLATFORM_MB_ICONINFORMATION, PLATFORM_IDOK);
    }
    return result;
}

int is_autocad_shape_file(const char *path)
{
    if (path == nullptr)
        return 0;
    struct shape_association {
        const char *extension;   // with its dot
        const char *value;       // default value of HKEY_CLASSES_ROOT\<extension> that means AutoCAD
    };
    static const shape_association associations[] = {
        {".shp", "AutoCADShapeSource"},
        {".shx", "AutoCADCompiledShape"},
    };
    for (const shape_association &a : associations) {
        if (!path_has_extension(path, a.extension))
            continue;
        char value[256];
        return reg_read_default(a.extension, value) > 0 && equal_nocase(value, a.value) ? 1 : 0;
    }
    return 0;
}

int copy_file_shell(const char *source, const char *destination)
{
    if (source == nullptr || destination == nullptr || source[0] == '\0' || destination[0] == '\0')
        return 2;
    return platform_copy_file(source, destination);
}

// ---------------------------------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------------------------------

int reg_key_exists(int root, const char *subkey)
{
    char value[256];
    int type = 0;
    return subkey != nullptr && platform_registry_read_default(root, subkey, &type, value, sizeof value) != -1 ? 1
                                                                                                          : 0;
}

int reg_read_default(const char *subkey, char *result)
{
    result[0] = '\0';
    if (!reg_key_exists(PLATFORM_HKEY_CLASSES_ROOT, subkey))
        return -1;
    reg_key_ref key;
    key.root = PLATFORM_HKEY_CLASSES_ROOT;
    copy_bounded(key.subkey, subkey, sizeof key.subkey - 1);
    int type = 0;
    reg_query_default_value(&key, &type, result);
    return static_cast<int>(std::strlen(result));
}

int reg_query_default_value(const reg_key_ref *key, int *value_type, char *result)
{
    int type = 0;
    int rc = key != nullptr ? platform_registry_read_default(key->root, key->subkey, &type, result, 256) : -1;
    if (value_type != nullptr)
        *value_type = type;
    if (rc != 1) {
        result[0] = '\0';
        trace_printf("FAILED : reg_query_default_value\n");
        return 0;
    }
    result[255] = '\0';
    trace_printf("default value == %s\n", result);
    return 1;
}
