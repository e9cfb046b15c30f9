// Layer name patterns and number range lists of the filters.
#include "app/layer_patterns.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"

std::vector<layer_pattern_rec> layer_pattern_list;

namespace {

// The upper-case texts of layer_pattern_list, for the duplicate test and the exact names' lookup: a list of
// tens of thousands of names would otherwise cost a scan of the list per name read and per layer tested.
std::unordered_set<std::string> pattern_texts;
size_t pattern_texts_of = 0; // entries of layer_pattern_list that pattern_texts holds

std::string upper_key(const std::string &text)
{
    std::string key = text;
    for (char &c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// Brings pattern_texts up to the list (which tests and callers may also fill or empty directly).
void sync_pattern_texts()
{
    if (pattern_texts_of > layer_pattern_list.size()) {
        pattern_texts.clear();
        pattern_texts_of = 0;
    }
    for (; pattern_texts_of < layer_pattern_list.size(); ++pattern_texts_of)
        pattern_texts.insert(upper_key(layer_pattern_list[pattern_texts_of].text));
}

int same_char(char a, char b)
{
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

int same_text(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (!same_char(*a, *b))
            return 0;
    return *a == *b;
}

// The '?' rule over the first plen characters of pattern: the name (its first nlen characters) is at most
// that long, each of its characters equals the pattern's or stands under a '?', and every pattern character
// beyond the name is a '?'.
int wildcard_prefix_matches(const char *pattern, size_t plen, const char *name, size_t nlen)
{
    if (nlen > plen)
        return 0;
    for (size_t i = 0; i < plen; ++i) {
        if (i < nlen) {
            if (pattern[i] != '?' && !same_char(pattern[i], name[i]))
                return 0;
        } else if (pattern[i] != '?') {
            return 0;
        }
    }
    return 1;
}

// The kind of a trimmed, non-empty pattern text.
int pattern_kind(const std::string &text)
{
    bool has_query = text.find('?') != std::string::npos;
    bool star_end = !text.empty() && text.back() == '*';
    int n = static_cast<int>(text.size());
    if (star_end)
        return has_query ? -n : n;
    return has_query ? -1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Number ranges
// ---------------------------------------------------------------------------------------------------------

void strip_spaces(char *text)
{
    if (text == nullptr)
        return;
    char *out = text;
    for (const char *p = text; *p != '\0'; ++p)
        if (*p != ' ')
            *out++ = *p;
    *out = '\0';
}

int parse_number_ranges(const char *text, int *flags, int n, int first)
{
    // 1. Blanks removed, flags cleared.
    std::string s;
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p)
        if (*p != ' ')
            s.push_back(*p);
    for (int i = 0; i < n; ++i)
        flags[i] = 0;

    // 2. The walk; the terminating zero is the last separator.
    long number = -1;        // current number, -1 while no digit was read
    long range_start = -1;   // start of an open range, -1 when none
    for (size_t i = 0; i <= s.size(); ++i) {
        char c = i < s.size() ? s[i] : '\0';
        if (c >= '0' && c <= '9') {
            number = (number < 0 ? 0 : number) * 10 + (c - '0');
            if (number > 1000000L)
                number = 1000000L; // far out of range; keeps the product bounded
            continue;
        }
        if (number < first || number > first + n - 1)
            return 0;
        if (range_start >= 0) {
            for (long k = range_start + 1; k <= number; ++k)
                flags[k - first] = 1;
            range_start = -1;
        } else {
            flags[number - first] = 1;
            if (c == '-')
                range_start = number;
        }
        number = -1;
    }
    return 1;
}

void format_number_ranges(char *out, int size, const int *flags, int n, int first)
{
    if (out == nullptr || size <= 0)
        return;
    std::string text;
    int i = 0;
    while (i < n) {
        if (!flags[i]) {
            ++i;
            continue;
        }
        int start = i;
        while (i < n && flags[i])
            ++i;
        int end = i - 1;
        char run[48];
        if (end == start)
            std::snprintf(run, sizeof run, "%d", start + first);
        else if (end == start + 1)
            std::snprintf(run, sizeof run, "%d,%d", start + first, end + first);
        else
            std::snprintf(run, sizeof run, "%d-%d", start + first, end + first);
        if (!text.empty())
            text.push_back(',');
        text += run;
    }
    std::snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
}

// ---------------------------------------------------------------------------------------------------------
// Pattern list
// ---------------------------------------------------------------------------------------------------------

int add_layer_pattern(const char *text)
{
    if (text == nullptr)
        return 0;
    std::string s(text);
    const char *trim = " \"";
    size_t b = s.find_first_not_of(trim);
    if (b == std::string::npos)
        return 0;
    size_t e = s.find_last_not_of(trim);
    s = s.substr(b, e - b + 1);
    sync_pattern_texts();
    if (!pattern_texts.insert(upper_key(s)).second)
        return 0;
    layer_pattern_list.push_back(layer_pattern_rec{pattern_kind(s), s});
    pattern_texts_of = layer_pattern_list.size();
    return 1;
}

void free_layer_patterns()
{
    layer_pattern_list.clear();
    layer_pattern_list.shrink_to_fit();
    pattern_texts.clear();
    pattern_texts_of = 0;
}

int read_pattern_line(std::FILE *file, char *line)
{
    int n = 0;
    int c = std::fgetc(file);
    if (c == EOF)
        return -1;
    for (; c != EOF && c != '\n' && c != '\r'; c = std::fgetc(file))
        if (n < PATTERN_LINE_SIZE - 1)
            line[n++] = static_cast<char>(c);
    // CR LF (Windows) and a lone CR (old Mac editors) end a line as LF does.
    if (c == '\r') {
        int next = std::fgetc(file);
        if (next != '\n' && next != EOF)
            std::ungetc(next, file);
    }
    line[n] = '\0';
    return n;
}

int read_layer_pattern_file(const char *path)
{
    std::FILE *file = path != nullptr ? platform_fopen(path, "r") : nullptr;
    if (file == nullptr)
        return 0;
    char line[PATTERN_LINE_SIZE];
    size_t first_new = layer_pattern_list.size();
    int n;
    while ((n = read_pattern_line(file, line)) >= 0)
        if (n > 0)
            add_layer_pattern(line);
    std::fclose(file);

    if (filter_settings.LayersListLog) {
        if (filter_settings.UseLayersList == 2)
            log_printf("Preclude these layers from translation:\n---------------------------------------\n");
        else if (filter_settings.UseLayersList == 1)
            log_printf("Only translate these layers:\n----------------------------\n");
        for (size_t i = first_new; i < layer_pattern_list.size(); ++i)
            log_printf("%s\n", layer_pattern_list[i].text.c_str());
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Matching
// ---------------------------------------------------------------------------------------------------------

int layer_pattern_matches(const layer_pattern_rec &pattern, const char *layer_name)
{
    const char *p = pattern.text.c_str();
    size_t plen = pattern.text.size();
    size_t nlen = std::strlen(layer_name);
    if (pattern.kind == 0)
        return same_text(p, layer_name);
    if (pattern.kind == -1)
        return wildcard_prefix_matches(p, plen, layer_name, nlen);
    // A trailing '*': the first k-1 characters decide.
    size_t k1 = plen - 1;
    if (pattern.kind < 0)
        return wildcard_prefix_matches(p, k1, layer_name, nlen < k1 ? nlen : k1);
    if (nlen < k1)
        return 0;
    for (size_t i = 0; i < k1; ++i)
        if (!same_char(p[i], layer_name[i]))
            return 0;
    return 1;
}

void apply_layer_patterns(layer_rec *layers, int count, int mode)
{
    // Exact names are looked up; only the wildcard patterns are tried one by one.
    sync_pattern_texts();
    std::vector<const layer_pattern_rec *> wildcards;
    bool exact_names = false;
    for (const layer_pattern_rec &pattern : layer_pattern_list) {
        if (pattern.kind == 0)
            exact_names = true;
        else
            wildcards.push_back(&pattern);
    }
    for (int i = 0; i < count; ++i) {
        int matched = exact_names && pattern_texts.count(upper_key(layers[i].name)) ? 1 : 0;
        for (size_t k = 0; !matched && k < wildcards.size(); ++k)
            matched = layer_pattern_matches(*wildcards[k], layers[i].name);
        if (matched)
            layers[i].translate = mode == PATTERNS_ONLY_THESE ? 1 : 0;
        else if (mode == PATTERNS_ONLY_THESE)
            layers[i].translate = 0;
    }
    log_printf("Layers Filter:\n");
    log_printf("--------------\n");
    log_printf("Number of Layers in Drawing = %d\n", count);
    for (int i = 0; i < count; ++i)
        log_printf(layers[i].translate ? "YES,   translate Layer %s\n" : "DO NOT translate Layer %s\n",
                   layers[i].name);
    log_printf("--------------\n");
}
