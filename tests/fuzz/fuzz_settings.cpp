// Fuzz target of the settings reader: any bytes as the program settings file load, and afterwards every
// value the catalogue bounds is inside its range (clamped rows in lo..hi, replaced rows in lo..hi or the
// replacement, the shape type one the program knows), every text fits and ends inside its buffer, the
// tolerances read as text are usable numbers, and the number formats are terminated.
//
// Input: one flag byte (bit 0: batch mode, which reads "pdrbatch.ini"), then the file's text. The program
// folder is a temporary folder of this process, named to the reader through PLANDOR_HOME.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/attrib_tables.h"
#include "core/ini_engine.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/settings_catalogue.h"

namespace {

std::string home;

[[noreturn]] void fail(const setting_def *row)
{
    std::fprintf(stderr, "setting out of its range: [%s] %s\n", row ? row->section : "-", row ? row->key : "-");
    std::abort();
}

// The shape types the program knows: the ESRI types and the text codes 2, 4, 6, 7.
bool known_shape_type(int value)
{
    static const int known[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 15, 18, 21, 23, 25, 28, 31};
    for (int k : known)
        if (k == value)
            return true;
    return false;
}

void check_row(const setting_def *row)
{
    if (row->read_phase == READ_NEVER)
        return;
    switch (row->type) {
    case SETTING_INT: {
        if (row->int_value == nullptr)
            return;
        int v = *row->int_value;
        if (row->rule == RULE_CLAMP && (v < row->lo || v > row->hi))
            fail(row);
        if (row->rule == RULE_OUTSIDE_GIVES && (v < row->lo || v > row->hi) && v != row->replacement)
            fail(row);
        if (row->rule == RULE_SHAPE_TYPE && !known_shape_type(v))
            fail(row);
        break;
    }
    case SETTING_TEXT:
        if (row->text_value != nullptr && std::memchr(row->text_value, '\0', size_t(row->size)) == nullptr)
            fail(row);
        break;
    case SETTING_TEXT_DOUBLE:
        if (row->double_value != nullptr && !(std::isfinite(*row->double_value) && *row->double_value >= 0))
            fail(row);
        break;
    case SETTING_DOUBLE:
        break;
    }
}

bool write_file(const std::string &path, const uint8_t *data, size_t size)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (home.empty()) {
        home = (std::filesystem::temp_directory_path() / ("plandor_fuzz_settings_" + std::to_string(getpid())))
                   .string();
        std::error_code ec;
        std::filesystem::create_directories(home, ec);
        setenv("PLANDOR_HOME", home.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        });
    }
    uint8_t flags = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }

    ini_reset();
    profile_reset();
    attrib_tables_reset();
    settings_reset();
    settings_batch_mode = flags & 1;
    std::string path = home + (settings_batch_mode ? "/pdrbatch.ini" : "/plandor.ini");
    if (!write_file(path, data, size))
        return 0;

    settings_load();
    read_last_translation();

    for (int i = 0; i < settings_catalogue_count; ++i)
        check_row(&settings_catalogue[i]);
    if (output_settings.DecimalPlaces < 0 || output_settings.DecimalPlaces > MAX_DECIMAL_PLACES)
        fail(nullptr);
    for (const char *format : number_formats)
        if (std::memchr(format, '\0', NUMBER_FORMAT_SIZE) == nullptr)
            fail(nullptr);
    for (int i = 1; i <= SUFFIX_COUNT; ++i)
        if (std::memchr(output_name_suffixes[i], '\0', SUFFIX_SIZE) == nullptr)
            fail(nullptr);
    if (output_settings.SaveFileType == SAVE_XYZ && text_settings.ExplodeTextMethod != 0)
        fail(nullptr);

    // Nothing of this input may reach the next one.
    ini_reset();
    profile_reset();
    settings_reset();
    settings_batch_mode = 0;
    std::remove(path.c_str());
    return 0;
}
