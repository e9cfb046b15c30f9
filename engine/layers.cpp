// Layer table and layer filter. See layers.h.
//
// Design notes:
// - layer_is_translated gives the same answer whether or not the name is the cached one: the cache only
//   saves the lookup. (Answering a cached name by its translate flag alone would make the first entity of a
//   run on one layer and the following ones disagree whenever the flags differ from on-and-not-frozen.)
// - The layer selection of the drawing's settings file is read through the profile layer with the settings
//   file that was current put back afterwards.
#include "engine/layers.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/drawing_settings.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/drawing.h"
#include "engine/run.h"
#include "geometry/transform.h"

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

layer_rec *layer_table;          // read_layer_table fills, free_layer_tables frees
layer_rec *saved_layer_table;    // the run driver and the layers dialog keep flag copies here
int layer_count;
int xref_layer_count;
int visible_layer_count;
int layer_table_loaded;
dwgkit_handle layer0_handle;
int TransAllLayers = LAYERS_VISIBLE;
char layer_cache_name[LAYER_NAME_SIZE];
int layer_cache_index;
dwgkit_handle bylayer_ltype_handle;
dwgkit_handle byblock_ltype_handle;
dwgkit_handle continuous_ltype_handle;
int layer_filter_per_layer;

namespace {

// Clears the last-name cache.
void clear_layer_cache()
{
    layer_cache_name[0] = '\0';
    layer_cache_index = -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The per-drawing settings file's view of the drawing state (it sits in the folder below)
// ---------------------------------------------------------------------------------------------------------

namespace {
const char *settings_drawing_path() { return drawing_input_path; }
int settings_text_pass() { return exploded_text_pass; }
int settings_trans_all_layers() { return TransAllLayers; }
void settings_set_trans_all_layers(int value) { TransAllLayers = value; }
int settings_layer_count() { return layer_table ? layer_count : 0; }
const char *settings_layer_name(int i) { return layer_table[i].name; }
int settings_layer_translated(int i) { return layer_table[i].translate; }
void settings_set_layer_translated(int i, int on) { layer_table[i].translate = static_cast<unsigned char>(on); }
int read_text_pass_settings() { return load_translation_settings(nullptr); }
} // namespace

void drawing_settings_engine_install()
{
    drawing_settings_hooks_rec &h = drawing_settings_hooks;
    h.drawing_path = settings_drawing_path;
    h.text_pass = settings_text_pass;
    h.trans_all_layers = settings_trans_all_layers;
    h.set_trans_all_layers = settings_set_trans_all_layers;
    h.layer_count = settings_layer_count;
    h.layer_name = settings_layer_name;
    h.layer_translated = settings_layer_translated;
    h.set_layer_translated = settings_set_layer_translated;
    run_hooks.save_translation_settings = save_translation_settings;
    run_hooks.read_text_pass_settings = read_text_pass_settings;
}

// Back to the start.
void layers_reset()
{
    free_layer_tables();
    xref_layer_count = 0;
    visible_layer_count = 0;
    layer0_handle = dwgkit_handle{};
    TransAllLayers = LAYERS_VISIBLE;
    clear_layer_cache();
    bylayer_ltype_handle = dwgkit_handle{};
    byblock_ltype_handle = dwgkit_handle{};
    continuous_ltype_handle = dwgkit_handle{};
    layer_filter_per_layer = 0;
}

// ---------------------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------------------

// Both arrays for n records.
int alloc_layer_tables(int n)
{
    free_layer_tables();
    std::size_t records = n > 0 ? static_cast<std::size_t>(n) : 1;
    layer_table = static_cast<layer_rec *>(std::calloc(records, sizeof(layer_rec)));
    saved_layer_table = static_cast<layer_rec *>(std::calloc(records, sizeof(layer_rec)));
    if (layer_table != nullptr && saved_layer_table != nullptr)
        return 1;
    free_layer_tables();
    return 0;
}

// Frees both arrays.
namespace {

// Layer index by name, a to z folded as the drawing's tables compare names: an entity's layer is found
// without a scan of the table (with one output per layer a scan per entity made the run cost the cube of
// the layer count).
std::unordered_map<std::string, int> layer_index_by_name;

std::string layer_key(const char *name)
{
    std::string key = name;
    for (char &c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

} // namespace

void free_layer_tables()
{
    layer_index_by_name.clear();
    std::free(layer_table);
    std::free(saved_layer_table);
    layer_table = nullptr;
    saved_layer_table = nullptr;
    layer_count = 0;
    layer_table_loaded = 0;
    clear_layer_cache();
}

// Reads the layer table of the open drawing.
int read_layer_table(int force)
{
    // 1. Once per drawing unless forced.
    if (!force && layer_table_loaded)
        return 0;

    // 2. The drawing, open for queries.
    free_layer_tables();
    int result = drawing_open(DRAWING_OPEN_QUERY);
    if (result != 0)
        return result < 0 ? result : -result;

    // 3. Room for every record.
    long total = dwgkit_layer_count(dwghandle);
    if (total < 0)
        total = 0;
    if (!alloc_layer_tables(static_cast<int>(total)))
        return DRAWING_NO_MEMORY;
    xref_layer_count = 0;
    layer0_handle = dwgkit_handle{};

    // 4. Every record that is neither deleted nor an external reference's.
    dwgkit_layer_rec &record = table_record_buffer->layer;
    dwgkit_layer_rewind(dwghandle);
    for (int position = 0; position < total && dwgkit_layer_next(dwghandle, &record); position++) {
        if (record.deleted)
            continue;
        if (std::strchr(record.name, '|') != nullptr) {
            xref_layer_count++;
            continue;
        }
        layer_rec &layer = layer_table[layer_count++];
        copy_bounded(layer.name, record.name, LAYER_NAME_SIZE - 1);
        if (std::strcmp(record.name, "0") == 0)
            layer0_handle = record.handle;
        int colour = record.colour;
        layer.on = colour >= 0 ? 1 : 0;
        layer.colour = (colour < 0 ? -colour : colour) % 256;
        layer.frozen = (record.flags & 1) ? 1 : 0;
        layer.translate = 0;
        layer.index = position;
    }

    // The first of two records whose names differ only in case keeps the name, as the scan found it.
    layer_index_by_name.reserve(static_cast<size_t>(layer_count));
    for (int i = 0; i < layer_count; i++)
        layer_index_by_name.emplace(layer_key(layer_table[i].name), i);

    // 5. The visible layers.
    visible_layer_count = 0;
    for (int i = 0; i < layer_count; i++)
        if (layer_table[i].on && !layer_table[i].frozen)
            visible_layer_count++;

    // 6. Loaded.
    layer_table_loaded = 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// The filter
// ---------------------------------------------------------------------------------------------------------

namespace {

// The layer selection of the drawing's settings file, when it has one.
void read_drawing_layer_selection()
{
    char settings_path[PATH_SIZE];
    copy_bounded(settings_path, drawing_input_path, PATH_SIZE - 1);
    if (settings_path[0] == '\0' || !find_file_default_ext(settings_path, path_settings.DefsDir))
        return;
    char previous_file[PROFILE_PATH_SIZE];
    char previous_section[PROFILE_SECTION_SIZE];
    copy_bounded(previous_file, profile_file_path, PROFILE_PATH_SIZE - 1);
    copy_bounded(previous_section, profile_section_name, PROFILE_SECTION_SIZE - 1);
    profile_set_file(settings_path);
    if (read_class_layer_selection(output_class) == -1)
        read_class_layer_selection(DEFAULT_CLASS_INDEX);
    profile_set_file(previous_file);
    profile_set_section(previous_section);
}

} // namespace

// Builds the translate flags of a newly loaded table.
void build_layer_filter()
{
    if (layer_table_loaded)
        return;
    // 1. 2. A fresh cache and the table.
    clear_layer_cache();
    if (read_layer_table(0) != 0)
        return;
    // 3. The default: the visible layers.
    for (int i = 0; i < layer_count; i++)
        layer_table[i].translate = (layer_table[i].on && !layer_table[i].frozen) ? 1 : 0;
    TransAllLayers = LAYERS_VISIBLE;
    // 4. The drawing's own selection.
    read_drawing_layer_selection();
    // 5. Every layer selected: no filter at all.
    int all = 1;
    for (int i = 0; i < layer_count; i++)
        if (!layer_table[i].translate)
            all = 0;
    if (all)
        TransAllLayers = LAYERS_ALL;
}

// Whether entities on the layer are translated.
int layer_is_translated(const char *layer_name)
{
    // 1. No filter.
    if (TransAllLayers == LAYERS_ALL && !layer_filter_per_layer)
        return 1;
    // 2. Layer "0" inside a block takes the insert's layer.
    if (block_nesting_depth >= 1 && std::strcmp(layer_name, "0") == 0)
        return 1;
    // 3. The record, through the one-name cache; an unknown layer is translated.
    if (layer_cache_name[0] == '\0' || drawing_name_compare(layer_name, layer_cache_name) != 0) {
        clear_layer_cache();
        int found = -1;
        if (!layer_index_by_name.empty()) {
            auto hit = layer_index_by_name.find(layer_key(layer_name));
            if (hit != layer_index_by_name.end() && hit->second < layer_count)
                found = hit->second;
        } else {
            // A table filled without read_layer_table (tests): the scan.
            for (int i = 0; i < layer_count && found < 0; i++)
                if (drawing_name_compare(layer_name, layer_table[i].name) == 0)
                    found = i;
        }
        if (found >= 0) {
            copy_bounded(layer_cache_name, layer_name, LAYER_NAME_SIZE - 1);
            layer_cache_index = found;
        }
        if (layer_cache_index < 0)
            return 1;
    }
    // 4. The answer, by one rule for cached and looked-up names alike.
    const layer_rec &layer = layer_table[layer_cache_index];
    if (TransAllLayers == LAYERS_VISIBLE && !layer_filter_per_layer)
        return (layer.on && !layer.frozen) ? 1 : 0;
    return layer.translate ? 1 : 0;
}

// The pen filter.
int pen_is_selected(int colour)
{
    if (colour >= 1 && colour <= PEN_COUNT)
        return filter_settings.pen_flags[colour];
    return filter_settings.TransAllPens ? 1 : 0;
}

// The three special linetypes.
void lookup_linetype_handles()
{
    bylayer_ltype_handle = dwgkit_handle{};
    byblock_ltype_handle = dwgkit_handle{};
    continuous_ltype_handle = dwgkit_handle{};
    if (dwghandle == nullptr)
        return;
    if (!dwgkit_ltype_find_by_name(dwghandle, "BYLAYER", &bylayer_ltype_handle))
        bylayer_ltype_handle = dwgkit_handle{};
    if (!dwgkit_ltype_find_by_name(dwghandle, "BYBLOCK", &byblock_ltype_handle))
        byblock_ltype_handle = dwgkit_handle{};
    if (!dwgkit_ltype_find_by_name(dwghandle, "CONTINUOUS", &continuous_ltype_handle))
        continuous_ltype_handle = dwgkit_handle{};
}
