// Text, number and clock helpers: trims, bounded copy, dialog filter lists, "\U+XXXX" escapes, trimmed number
// formatting (independent of the locale), the steady millisecond clock, the asctime text, gcd and lcm.
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/platform.h"
#include "core/utils.h"

void trim_trailing_chars(char *text, const char *set)
{
    if (text == nullptr || set == nullptr)
        return;
    size_t n = std::strlen(text);
    while (n > 0 && std::strchr(set, text[n - 1]) != nullptr)
        --n;
    text[n] = '\0';
}

void trim_trailing_blanks(char *text)
{
    trim_trailing_chars(text, " ");
}

void trim_leading_chars(char *text, const char *set)
{
    if (text == nullptr || set == nullptr)
        return;
    size_t skip = 0;
    while (text[skip] != '\0' && std::strchr(set, text[skip]) != nullptr)
        ++skip;
    if (skip > 0)
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void trim_chars(char *text, const char *set)
{
    trim_trailing_chars(text, set);
    trim_leading_chars(text, set);
}

int is_blank(const char *text)
{
    if (text == nullptr)
        return 1;
    for (; *text != '\0'; ++text)
        if (*text != ' ')
            return 0;
    return 1;
}

void copy_bounded(char *destination, const char *source, int n)
{
    if (destination == nullptr)
        return;
    if (n < 0)
        n = 0;
    size_t length = 0;
    if (source != nullptr)
        while (length < static_cast<size_t>(n) && source[length] != '\0')
            ++length;
    // memmove: a caller may cut a text in place.
    if (length > 0)
        std::memmove(destination, source, length);
    destination[length] = '\0';
}

void filter_string_from_text(char *buffer, const char *text)
{
    copy_bounded(buffer, text, FILTER_STRING_SIZE - 2);
    size_t n = std::strlen(buffer);
    for (size_t i = 0; i < n; ++i)
        if (buffer[i] == '|')
            buffer[i] = '\0';
    // The list ends with an empty entry whether or not the text ended with "|".
    buffer[n] = '\0';
    buffer[n + 1] = '\0';
}

void load_filter_string(char *buffer, int string_id)
{
    char text[FILTER_STRING_SIZE];
    if (string_id != 0)
        platform_load_string(string_id, text, FILTER_STRING_SIZE - 1);
    else
        copy_bounded(text, buffer, FILTER_STRING_SIZE - 2);
    filter_string_from_text(buffer, text);
}

int is_hex_digit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ? 1 : 0;
}

int hex_digit_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

int parse_unicode_escape(const char *text)
{
    if (text == nullptr || std::strlen(text) < 7)
        return 0;
    if (text[0] != '\\' || (text[1] != 'U' && text[1] != 'u') || text[2] != '+')
        return 0;
    int value = 0;
    for (int i = 3; i < 7; ++i) {
        if (!is_hex_digit(static_cast<unsigned char>(text[i])))
            return 0;
        value = value * 16 + hex_digit_value(static_cast<unsigned char>(text[i]));
    }
    return value;
}

int format_double_trimmed(char *text, int size, int n, int trim, int keep_zero)
{
    if (text == nullptr || size <= 0)
        return 0;
    const char *start = text;
    while (*start == ' ' || *start == '\t')
        ++start;
    if (*start == '+')
        ++start;
    double value = 0.0;
    const char *end = start + std::strlen(start);
    std::from_chars_result parsed = std::from_chars(start, end, value);
    if (parsed.ec != std::errc())
        return 0;
    if (n < 0)
        n = 0;
    if (n > 340)
        n = 340;
    // Fixed notation of the largest double has 309 digits before the point.
    char buffer[720];
    std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer - 1, value,
                                                 std::chars_format::fixed, n);
    if (written.ec != std::errc())
        return 0;
    std::string result(buffer, written.ptr);
    if (trim && result.find('.') != std::string::npos) {
        while (result.back() == '0')
            result.pop_back();
        if (result.back() == '.') {
            if (keep_zero)
                result.push_back('0');
            else
                result.pop_back();
        }
    }
    if (result.size() >= static_cast<size_t>(size))
        return 0;
    std::memcpy(text, result.c_str(), result.size() + 1);
    return 1;
}

int64_t millisecond_clock()
{
    return platform_steady_milliseconds();
}

void date_time_text(char *buffer)
{
    if (buffer != nullptr && !platform_local_time_text(buffer, DATE_TIME_TEXT_SIZE))
        buffer[0] = '\0';
}

void swap_int(int *a, int *b)
{
    int t = *a;
    *a = *b;
    *b = t;
}

namespace {

int64_t gcd64(int64_t a, int64_t b)
{
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    if (a < b) {
        int64_t t = a;
        a = b;
        b = t;
    }
    while (b != 0) {
        int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

} // namespace

int gcd_int(int a, int b)
{
    int64_t g = gcd64(a, b);
    return g > INT_MAX ? 0 : static_cast<int>(g);
}

int lcm_int(int a, int b)
{
    if (a == 0 || b == 0)
        return 0;
    int64_t x = a < 0 ? -static_cast<int64_t>(a) : a;
    int64_t y = b < 0 ? -static_cast<int64_t>(b) : b;
    int64_t l = x / gcd64(x, y) * y;
    return l > INT_MAX ? 0 : static_cast<int>(l);
}

int banner_year()
{
    return 2010;
}
