// File and folder helpers: existence tests, folder creation, sizes, the writability probe, the output folder
// check, the temporary folder choice, the temporary font folder wipe and the reporting opens.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/platform.h"
#include "core/profile.h"
#include "core/utils.h"

namespace {

// The string template with its first "%s" replaced by value and "%%" by "%"; any other '%' stays as it is,
// so a template can never make the formatting read values that are not there.
std::string fill_message(const char *message_template, const char *value)
{
    std::string text;
    bool filled = false;
    for (const char *p = message_template; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's' && !filled) {
            text += value;
            filled = true;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            text.push_back('%');
            ++p;
        } else {
            text.push_back(*p);
        }
    }
    return text;
}

std::string string_text(int id)
{
    char buffer[1024];
    platform_load_string(id, buffer, sizeof buffer);
    return buffer;
}

} // namespace

int file_exists(const char *path)
{
    return path != nullptr && path[0] != '\0' && platform_file_can_open(path) ? 1 : 0;
}

int file_present(const char *path)
{
    return file_exists(path);
}

int is_directory(const char *path)
{
    return path != nullptr && platform_path_kind_of(path) == PLATFORM_PATH_FOLDER ? 1 : 0;
}

int make_folder(const char *path)
{
    if (path == nullptr || path[0] == '\0')
        return 0;
    return platform_make_folder(path) < 0 ? -1 : 0;
}

int64_t file_size(const char *path)
{
    int64_t length = path != nullptr ? platform_file_length(path) : -1;
    return length < 0 ? 0 : length;
}

int folder_is_writable(const char *path)
{
    char folder[PATH_SIZE];
    char probe[PATH_SIZE];
    path_folder(path != nullptr ? path : "", folder);
    // A probe of our own, created exclusively: an existing file of that folder is never opened, emptied or
    // deleted, and a planted link is never followed.
    if (platform_create_probe_file(folder[0] != '\0' ? folder : ".", probe, PATH_SIZE)) {
        platform_remove_file(probe);
        return 1;
    }
    std::string text = fill_message(string_text(STRING_FOLDER_NOT_WRITABLE).c_str(), path != nullptr ? path : "");
    error_display(text.c_str(), 1);
    return 0;
}

int check_output_folder(const char *output_path)
{
    if (output_path == nullptr)
        return 0;
    if (std::isalpha(static_cast<unsigned char>(output_path[0])) && output_path[1] == ':') {
        char root[4] = {static_cast<char>(std::toupper(static_cast<unsigned char>(output_path[0]))), ':', '\\', '\0'};
        if (platform_is_cdrom_root(root)) {
            std::string text = fill_message(string_text(STRING_CDROM_OUTPUT).c_str(), output_path);
            error_display(text.c_str(), 0);
            return 0;
        }
    }
    char folder[PATH_SIZE];
    path_folder(output_path, folder);
    return folder_is_writable(folder[0] != '\0' ? folder : ".");
}

int temp_folder(const char *fallback_folder, char *result)
{
    char folder[PATH_SIZE];
    char probe[PATH_SIZE];

    // 1. The configured folder, when it is set and writable (the probe reports it when it is not).
    profile_get_string("TmpDir", "", folder, PATH_SIZE);
    trim_chars(folder, " \t");
    if (folder[0] != '\0') {
        path_add_backslash(folder);
        if (folder_is_writable(folder)) {
            copy_bounded(result, folder, PATH_SIZE - 1);
            return 1;
        }
    }
    // 2. The system's temporary folder; the current folder is never changed.
    if (platform_system_temp_folder(folder, PATH_SIZE) && platform_create_probe_file(folder, probe, PATH_SIZE)) {
        platform_remove_file(probe);
        copy_bounded(result, folder, PATH_SIZE - 1);
        return 1;
    }
    // 3. The caller's fallback folder.
    if (fallback_folder != nullptr && fallback_folder[0] != '\0') {
        copy_bounded(folder, fallback_folder, PATH_SIZE - 1);
        path_add_backslash(folder);
        copy_bounded(result, folder, PATH_SIZE - 1);
        return 1;
    }
    result[0] = '\0';
    return 0;
}

namespace {

// 1 when the folder text names a root: "/", "X:", "X:\", "\\server\share\" and the like.
bool is_root_folder(const std::string &folder)
{
    if (folder.empty())
        return true;
    size_t n = folder.size();
    if (n == 2 && folder[1] == ':')
        return true;
    if (n >= 2 && folder[1] == ':') {
        bool only_separators = true;
        for (size_t i = 2; i < n; ++i)
            only_separators = only_separators && path_is_separator(folder[i]);
        if (only_separators)
            return true;
    }
    bool only_separators = true;
    for (char c : folder)
        only_separators = only_separators && path_is_separator(c);
    if (only_separators)
        return true;
    if (n >= 2 && path_is_separator(folder[0]) && path_is_separator(folder[1])) {
        // UNC: \\server\share is a root; anything deeper is not.
        int elements = 0;
        bool in_element = false;
        for (size_t i = 2; i < n; ++i) {
            if (path_is_separator(folder[i])) {
                in_element = false;
            } else if (!in_element) {
                in_element = true;
                ++elements;
            }
        }
        return elements <= 2;
    }
    return false;
}

bool equal_nocase(const std::string &a, const char *b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

int delete_folder_files(const char *folder)
{
    if (folder == nullptr)
        return 0;
    std::string text = folder;
    if (is_root_folder(text))
        return 0;
    while (!text.empty() && path_is_separator(text.back()))
        text.pop_back();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (path_is_separator(text[i]) || (i == 1 && text[i] == ':'))
            start = i + 1;
    // Only the program's own temporary font folder is ever emptied, and never through a link.
    if (!equal_nocase(text.substr(start), TEMP_FONT_FOLDER_NAME) || platform_is_link(text.c_str()) ||
        !is_directory(text.c_str()))
        return 0;

    std::vector<std::string> names;
    std::vector<int> is_folder;
    if (!platform_list_folder(text.c_str(), names, &is_folder))
        return 0;
    char path[PATH_SIZE];
    for (size_t i = 0; i < names.size(); ++i)
        if (!is_folder[i] && path_join(text.c_str(), names[i].c_str(), path))
            platform_remove_file(path);
    platform_remove_folder(text.c_str());
    return 1;
}

std::FILE *fopen_or_report(const char *path, const char *mode, int message_id, std::FILE *old_file, int show)
{
    if (old_file != nullptr)
        std::fclose(old_file);
    std::FILE *file = platform_fopen(path, mode);
    if (file != nullptr)
        return file;
    int error_number = platform_last_errno();
    if (path == nullptr || path[0] == '\0')
        error_number = ENOENT;
    std::string text = fill_message(string_text(message_id).c_str(), path != nullptr ? path : "");
    text += platform_errno_text(error_number);
    text += "\n";
    error_display(text.c_str(), show);
    return nullptr;
}

int fopen_checked(std::FILE **slot, const char *path, const char *mode, int message_id, int failure_value,
                  int level)
{
    if (slot == nullptr)
        return failure_value;
    *slot = fopen_or_report(path, mode, message_id, *slot, level >= 2 ? 1 : 0);
    return *slot != nullptr ? 0 : failure_value;
}
