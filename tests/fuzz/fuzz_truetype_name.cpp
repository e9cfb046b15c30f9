// Fuzz target of the TrueType name reader: any bytes as a font file give a name that fits its 31-character
// field, is terminated inside it, leaves the bytes after the field alone, and is text the file holds (a
// piece of one of its name records), or "" when the file holds none.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/summary.h"

namespace {

std::string font_path;

// The input as the font file, in the temporary folder (one file per process).
bool write_input(const uint8_t *data, size_t size)
{
    std::FILE *file = std::fopen(font_path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (font_path.empty())
        font_path = (std::filesystem::temp_directory_path() /
                     ("plandor_fuzz_truetype_" + std::to_string(getpid()) + ".ttf")).string();
    if (!write_input(data, size))
        return 0;

    // The field, then guard bytes the reader must not touch.
    constexpr size_t guard = 32;
    char field[STYLE_SUMMARY_SIZE + guard];
    std::memset(field, 'G', sizeof field);
    field[0] = '\0';
    read_truetype_name(font_path.c_str(), field);

    const void *end = std::memchr(field, '\0', STYLE_SUMMARY_SIZE);
    if (end == nullptr)
        std::abort();
    for (size_t i = STYLE_SUMMARY_SIZE; i < sizeof field; ++i)
        if (field[i] != 'G')
            std::abort();
    size_t length = static_cast<const char *>(end) - field;
    if (length > 0) {
        std::string input(reinterpret_cast<const char *>(data), size);
        if (input.find(std::string(field, length)) == std::string::npos)
            std::abort();
    }

    // A file that cannot be opened leaves the field as it was.
    std::remove(font_path.c_str());
    std::memcpy(field, "kept", 5);
    read_truetype_name(font_path.c_str(), field);
    if (std::strcmp(field, "kept") != 0)
        std::abort();
    return 0;
}
