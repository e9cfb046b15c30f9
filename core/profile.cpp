// INI profile layer: typed single-key reads and writes on the current file and section, passed to the INI
// engine. Numbers are read and written independently of the C locale, so a settings file reads the same
// under every locale.
#include "core/profile.h"

#include "core/ini_engine.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

char profile_file_path[PROFILE_PATH_SIZE];       // set by profile_set_file
char profile_section_name[PROFILE_SECTION_SIZE]; // set by profile_set_section

// Copies text into a buffer of size bytes, cut to size - 1 characters on purpose. Returns the characters copied.
static int profile_copy_bounded(char *dest, int size, const char *text, size_t length) {
    if (size <= 0)
        return 0;
    size_t n = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
    std::memmove(dest, text, n); // text may overlap dest (the caller's buffer as its own default)
    dest[n] = '\0';
    return static_cast<int>(n);
}

// The decimal text of an index, as indexed keys are spelled ("0", "1", ... ).
static std::string profile_index_key(int index) {
    char text[16];
    auto result = std::to_chars(text, text + sizeof text, index);
    return std::string(text, result.ptr);
}

// A path too long for the buffer selects no file rather than a cut one, which would name another file.
void profile_set_file(const char *path) {
    if (!path || std::strlen(path) >= static_cast<size_t>(PROFILE_PATH_SIZE))
        path = "";
    profile_copy_bounded(profile_file_path, PROFILE_PATH_SIZE, path, std::strlen(path));
    // Taking up another file writes the previous one's pending changes.
    if (profile_file_path[0])
        ini_select(profile_file_path);
}

void profile_set_section(const char *section_name) {
    if (!section_name)
        section_name = "";
    profile_copy_bounded(profile_section_name, PROFILE_SECTION_SIZE, section_name, std::strlen(section_name));
}

int profile_flush(const char *path) {
    return ini_flush(path);
}

int profile_flush_all() {
    return ini_flush_all();
}

// The value of key in the current section as the engine reads it (quotes removed); false when missing.
static bool profile_read_value(const char *key, std::string &value) {
    if (!key || !profile_file_path[0])
        return false;
    return ini_read(profile_file_path, profile_section_name, key, value);
}

// Reads as the system read does: the value when present and not empty, else the default with its trailing
// blanks removed. Then, as the layer always did, an empty result takes the untouched default. The default
// is copied first (a string of its full length) because it may be the result buffer itself.
int profile_get_string(const char *key, const char *default_text, char *result, int size) {
    if (!result || size <= 0)
        return 0;
    std::string fallback = default_text ? default_text : "";
    std::string value;
    int copied;
    bool found = profile_read_value(key, value);
    if (found && !value.empty()) {
        copied = profile_copy_bounded(result, size, value.data(), value.size());
    } else if (found) {
        result[0] = '\0';
        copied = 0; // an empty value
    } else {
        size_t length = fallback.size();
        while (length > 0 && (fallback[length - 1] == ' ' || fallback[length - 1] == '\t'))
            length--;
        copied = profile_copy_bounded(result, size, fallback.data(), length);
    }
    if (result[0] == '\0')
        profile_copy_bounded(result, size, fallback.data(), fallback.size());
    return copied;
}

int profile_get_indexed_string(int index, const char *default_text, char *result, int size) {
    return profile_get_string(profile_index_key(index).c_str(), default_text, result, size);
}

// The system's integer read: leading white space, an optional sign, decimal digits up to the first other
// character; no digits give 0. Values beyond the int range are clamped.
static int profile_parse_int(const std::string &text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            magnitude = static_cast<long long>(INT_MAX) + 1; // stays clamped for the remaining digits
    }
    long long number = negative ? -magnitude : magnitude;
    if (number > INT_MAX)
        number = INT_MAX;
    return static_cast<int>(number);
}

int profile_get_int(const char *key, int default_value) {
    std::string value;
    if (!profile_read_value(key, value) || value.empty())
        return default_value;
    return profile_parse_int(value);
}

int profile_get_indexed_int(int index, int default_value) {
    return profile_get_int(profile_index_key(index).c_str(), default_value);
}

// The whole value as a double ("%lf" rules without the locale: leading blanks, optional sign, decimal or
// exponent form, the number ends at the first other character). False when no number begins the text or
// it is not finite.
static bool profile_parse_double(const std::string &text, double &number) {
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        p++;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (p == end || *p == '+' || *p == '-')
        return false;
    double value = 0;
    auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value))
        return false;
    number = negative ? -value : value;
    return true;
}

double profile_get_double(const char *key, double default_value) {
    std::string value;
    double number;
    if (!profile_read_value(key, value) || value.empty() || !profile_parse_double(value, number))
        return default_value;
    return number;
}

double profile_get_indexed_double(int index, double default_value) {
    return profile_get_double(profile_index_key(index).c_str(), default_value);
}

int profile_put_string(const char *key, const char *value) {
    if (!key || !profile_file_path[0])
        return 0;
    if (!value || !value[0])
        return ini_write(profile_file_path, profile_section_name, key, nullptr);
    return ini_write(profile_file_path, profile_section_name, key, value);
}

int profile_put_indexed_string(int index, const char *value) {
    return profile_put_string(profile_index_key(index).c_str(), value);
}

int profile_put_int(const char *key, int value) {
    return profile_put_string(key, profile_index_key(value).c_str());
}

int profile_put_indexed_int(int index, int value) {
    return profile_put_int(profile_index_key(index).c_str(), value);
}

// The shortest text that reads back as this very double (a tolerance of 1e-7 must survive a restart), in
// decimal or exponent form, whichever is shorter; both are what the reader above (and "%lf") takes.
int profile_put_double(const char *key, double value) {
    char text[400];
    auto result = std::to_chars(text, text + sizeof text - 1, value);
    if (result.ec != std::errc())
        return 0;
    *result.ptr = '\0';
    return profile_put_string(key, text);
}

int profile_delete_section(const char *section_name) {
    if (!section_name || !profile_file_path[0])
        return 0;
    return ini_write(profile_file_path, section_name, nullptr, nullptr);
}

void profile_reset() {
    ini_reset();
    profile_file_path[0] = '\0';
    profile_section_name[0] = '\0';
}
