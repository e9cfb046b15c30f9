// Fuzz target of layer list files and the DOS-style layer patterns: any bytes as a layer list file give
// exactly the patterns a plain model of the reader expects (lines ended by LF, CR LF or a lone CR and cut to
// 1023 characters, blanks and double quotes trimmed, empty and repeated names skipped without regard to
// case), and every pattern matches the layer names a plain model of the pattern rules matches ('?' stands
// for one character, or for none at the end; a final '*' for any rest; case ignored). The translate flags
// set from the list are checked against the same model in both modes.
//
// Input: "<list file>\0<layer name>\0<layer name>...". The first byte of the list file also chooses the
// mode (bit 0).
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/layer_patterns.h"
#include "engine/layers.h"

namespace {

std::string file_path;

char fold(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

bool same_nocase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// The pattern rules: '?' matches one character, or none once the name has ended; a final '*' any rest.
bool model_matches(const std::string &pattern, const std::string &name)
{
    std::string p = pattern;
    std::string n = name;
    if (!p.empty() && p.back() == '*') {
        p.pop_back();
        if (n.size() > p.size())
            n.resize(p.size());
    }
    if (n.size() > p.size())
        return false;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '?')
            continue;
        if (i >= n.size() || fold(p[i]) != fold(n[i]))
            return false;
    }
    return true;
}

// The patterns the reader must keep from the file's bytes.
std::vector<std::string> model_patterns(const std::string &file)
{
    std::vector<std::string> patterns;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = file.size();
        std::string line = file.substr(start, end - start);
        start = end + (end + 1 < file.size() && file[end] == '\r' && file[end + 1] == '\n' ? 2 : 1);
        if (line.size() > size_t(PATTERN_LINE_SIZE - 1))
            line.resize(PATTERN_LINE_SIZE - 1);
        line = line.substr(0, line.find('\0'));
        size_t b = line.find_first_not_of(" \"");
        if (b == std::string::npos)
            continue;
        line = line.substr(b, line.find_last_not_of(" \"") - b + 1);
        bool repeated = false;
        for (const std::string &p : patterns)
            repeated = repeated || same_nocase(p, line);
        if (!repeated)
            patterns.push_back(line);
    }
    return patterns;
}

int model_kind(const std::string &text)
{
    bool query = text.find('?') != std::string::npos;
    if (text.back() == '*')
        return query ? -int(text.size()) : int(text.size());
    return query ? -1 : 0;
}

bool write_file(const std::string &text)
{
    std::FILE *file = std::fopen(file_path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (file_path.empty())
        file_path = (std::filesystem::temp_directory_path() /
                     ("plandor_fuzz_layers_" + std::to_string(getpid()) + ".lst")).string();
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t split = input.find('\0');
    std::string file = input.substr(0, split);
    std::vector<std::string> names;
    while (split != std::string::npos) {
        size_t next = input.find('\0', split + 1);
        std::string name = input.substr(split + 1, next == std::string::npos ? std::string::npos : next - split - 1);
        if (name.size() >= size_t(LAYER_NAME_SIZE))
            name.resize(LAYER_NAME_SIZE - 1);
        names.push_back(name);
        split = next;
    }
    if (!write_file(file))
        return 0;

    free_layer_patterns();
    if (read_layer_pattern_file(file_path.c_str()) != 1)
        std::abort();
    std::vector<std::string> expected = model_patterns(file);
    if (layer_pattern_list.size() != expected.size())
        std::abort();
    for (size_t i = 0; i < expected.size(); ++i)
        if (layer_pattern_list[i].text != expected[i] || layer_pattern_list[i].kind != model_kind(expected[i]))
            std::abort();

    // Every pattern against every layer name, and the patterns themselves as names.
    std::vector<std::string> probes = names;
    for (const std::string &p : expected)
        probes.push_back(p.size() < size_t(LAYER_NAME_SIZE) ? p : p.substr(0, LAYER_NAME_SIZE - 1));
    for (const layer_pattern_rec &pattern : layer_pattern_list)
        for (const std::string &name : probes)
            if ((layer_pattern_matches(pattern, name.c_str()) != 0) != model_matches(pattern.text, name))
                std::abort();

    // The translate flags from the list.
    int mode = !file.empty() && (file[0] & 1) ? PATTERNS_ALL_BUT_THESE : PATTERNS_ONLY_THESE;
    std::vector<layer_rec> layers(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::memcpy(layers[i].name, names[i].c_str(), names[i].size() + 1);
        layers[i].translate = (i & 1) != 0;
    }
    apply_layer_patterns(layers.data(), int(layers.size()), mode);
    for (size_t i = 0; i < names.size(); ++i) {
        bool matched = false;
        for (const std::string &p : expected)
            matched = matched || model_matches(p, names[i].c_str());
        int want = matched ? (mode == PATTERNS_ONLY_THESE) : (mode == PATTERNS_ONLY_THESE ? 0 : int(i & 1));
        if (layers[i].translate != want)
            std::abort();
    }

    free_layer_patterns();
    std::remove(file_path.c_str());
    return 0;
}
