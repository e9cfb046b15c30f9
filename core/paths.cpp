// Path helpers: drive, folder, file name and extension of Windows and native paths. Both '\' and '/' are
// separators, whatever the platform (drawings and settings written on Windows carry backslashes); new
// separators are the native one. Every result is bounded by PATH_SIZE; a path that would no longer fit
// after a change is emptied rather than cut, so that it cannot name some other existing file.
#include <cctype>
#include <cstring>
#include <string>

#include "core/platform.h"
#include "core/utils.h"

namespace {

// Copies text to result (PATH_SIZE) when it fits; "" and 0 otherwise.
int store_path(const std::string &text, char *result)
{
    if (text.size() >= static_cast<size_t>(PATH_SIZE)) {
        result[0] = '\0';
        return 0;
    }
    std::memcpy(result, text.c_str(), text.size() + 1);
    return 1;
}

// Index where the last path element begins: after the last separator, or after the drive's colon.
size_t element_start(const char *path)
{
    size_t start = 0;
    size_t n = std::strlen(path);
    if (n >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        start = 2;
    for (size_t i = start; i < n; ++i)
        if (path_is_separator(path[i]))
            start = i + 1;
    return start;
}

// Index of the extension's dot in the last element; npos when there is none.
size_t extension_dot(const char *path)
{
    size_t start = element_start(path);
    const char *dot = std::strrchr(path + start, '.');
    return dot == nullptr ? std::string::npos : static_cast<size_t>(dot - path);
}

// The extension text without its leading dot.
const char *without_dot(const char *extension)
{
    return extension[0] == '.' ? extension + 1 : extension;
}

bool equal_nocase(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

} // namespace

int path_is_separator(char c)
{
    return c == '\\' || c == '/';
}

void path_extension(const char *path, char *result)
{
    size_t dot = extension_dot(path);
    store_path(dot == std::string::npos ? std::string() : std::string(path + dot), result);
}

int path_has_extension(const char *path, const char *extension)
{
    size_t dot = extension_dot(path);
    const char *own = dot == std::string::npos ? "" : path + dot + 1;
    return equal_nocase(own, without_dot(extension != nullptr ? extension : "")) ? 1 : 0;
}

void path_file_name(const char *path, char *result)
{
    store_path(path + element_start(path), result);
}

void path_base_name(const char *path, char *result)
{
    size_t start = element_start(path);
    size_t dot = extension_dot(path);
    std::string name = dot == std::string::npos ? std::string(path + start) : std::string(path + start, dot - start);
    store_path(name, result);
}

void path_folder(const char *path, char *result)
{
    std::string text = path;
    if (!text.empty() && is_directory(path)) {
        if (!path_is_separator(text.back()))
            text.push_back(PLATFORM_SEPARATOR);
        store_path(text, result);
        return;
    }
    store_path(text.substr(0, element_start(path)), result);
}

void path_add_backslash(char *path)
{
    size_t n = std::strlen(path);
    // An empty folder stands for the current one; a separator would turn it into the root.
    if (n == 0 || path_is_separator(path[n - 1]) || n + 1 >= static_cast<size_t>(PATH_SIZE))
        return;
    path[n] = PLATFORM_SEPARATOR;
    path[n + 1] = '\0';
}

void path_change_extension(char *path, const char *extension)
{
    const char *ext = without_dot(extension != nullptr ? extension : "");
    size_t n = std::strlen(path);
    size_t start = element_start(path);
    size_t dot = std::string::npos;
    // A three-letter extension is replaced whole, else the text after the last dot of the last element.
    if (n >= 4 && path[n - 4] == '.' && n - 4 >= start)
        dot = n - 4;
    else
        dot = extension_dot(path);
    std::string text = dot == std::string::npos ? std::string(path) : std::string(path, dot);
    if (ext[0] != '\0') {
        text.push_back('.');
        text += ext;
    }
    store_path(text, path);
}

void path_replace_file_name(char *path, const char *file_name)
{
    size_t keep = 0;
    for (size_t i = 0; path[i] != '\0'; ++i)
        if (path_is_separator(path[i]))
            keep = i + 1;
    std::string text = std::string(path, keep) + file_name;
    store_path(text, path);
}

int path_is_absolute(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return 0;
    if (path[1] == ':')
        return 1;
    if (path_is_separator(path[0]) && path_is_separator(path[1]))
        return 1;
    return !PLATFORM_IS_WINDOWS && path[0] == '/' ? 1 : 0;
}

int path_join(const char *folder, const char *name, char *result)
{
    std::string text = folder != nullptr ? folder : "";
    if (!text.empty() && !path_is_separator(text.back()))
        text.push_back(PLATFORM_SEPARATOR);
    text += name != nullptr ? name : "";
    return store_path(text, result);
}

namespace {

// 1 when path exists as a file; on a case-sensitive file system a file whose name differs only in letter
// case counts too, and path takes its stored spelling.
int settle_existing_file(char *path)
{
    if (file_exists(path))
        return 1;
    char folder[PATH_SIZE];
    char name[PATH_SIZE];
    char found[PATH_SIZE];
    size_t start = element_start(path);
    store_path(std::string(path, start), folder);
    path_file_name(path, name);
    if (name[0] == '\0' || !platform_find_file_nocase(folder, name, found, PATH_SIZE) || !file_exists(found))
        return 0;
    return store_path(found, path);
}

} // namespace

int find_file_default_ext(char *path, const char *folder)
{
    path_change_extension(path, "def");
    if (path[0] == '\0')
        return 0;
    if (settle_existing_file(path))
        return 1;
    char name[PATH_SIZE];
    path_file_name(path, name);
    if (!path_join(folder != nullptr ? folder : "", name, path))
        return 0;
    return settle_existing_file(path);
}

void module_folder(char *result, int mode)
{
    if (mode == 2) {
        std::string text = result;
        store_path(text.substr(0, element_start(text.c_str())), result);
        return;
    }
    char folder[PATH_SIZE];
    if (!platform_program_folder(folder, PATH_SIZE))
        folder[0] = '\0';
    store_path(folder, result);
}

int shipped_file_path(const char *name, char *result)
{
    char folder[PATH_SIZE];
    module_folder(folder, 0);
    if (!path_join(folder, name, result))
        result[0] = '\0';
    if (result[0] != '\0' && file_exists(result))
        return 1;
    // A data folder of its own (PLANDOR_HOME) need not hold the program's files: they stay beside it.
    char program[PATH_SIZE], beside[PATH_SIZE];
    if (!platform_program_path(program, PATH_SIZE))
        return 0;
    path_folder(program, folder);
    if (!path_join(folder, name, beside) || !file_exists(beside))
        return 0;
    copy_bounded(result, beside, PATH_SIZE - 1);
    return 1;
}

void dialog_folder_path(void *dialog, char *result)
{
    char folder[PATH_SIZE];
    if (platform_dialog_folder(dialog, folder, PATH_SIZE) && folder[0] != '\0')
        store_path(folder, result);
}
