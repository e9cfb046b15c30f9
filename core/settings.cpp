// Program settings: the settings variables with their start values, settings_load and settings_save in
// their step order, the class sections, the output naming, the window positions and the derived values.
// Every key, default and read rule comes from the catalogue (settings_catalogue.cpp); this file holds only
// the order of the steps and the rules that join several keys.
//
// Values read from the settings file are outside input: the catalogue keeps every number that later
// becomes an index, a size or a printf precision in its range, and the joint rules below (forced switches,
// the text-explosion switch of XYZ output) are applied after every read of a class section, whichever file
// it comes from.
#include "core/settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/attrib_tables.h"
#include "core/profile.h"
#include "core/settings_catalogue.h"
#include "core/utils.h"

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

const char *const output_class_names[OUTPUT_CLASS_COUNT] = {"Point",      "Polyline", "Polygon", "Multipoint",
                                                            "Multipatch", "Text",     "XYZ"};
const char szVersion[] = "5.0";
const char szRevision[] = "A.08";

char data_folder_path[PATH_SIZE];
char ini_file_path[PATH_SIZE];
char temp_folder_path[PATH_SIZE];
int settings_batch_mode;
int settings_translation_ran;
char settings_selected_drawing[PATH_SIZE];

path_settings_rec path_settings;
window_settings_rec window_settings;
window_position window_position_slots[WINDOW_SLOT_COUNT];
batch_working_flags_rec working_batch_flags;
output_settings_rec output_settings;
int output_shape_type;
int output_kind;
int16_t output_class;
char number_formats[3][NUMBER_FORMAT_SIZE];
char output_name_suffixes[SUFFIX_COUNT + 1][SUFFIX_SIZE];
geometry_settings_rec geometry_settings;
polygon_settings_rec polygon_settings;
attribute_settings_rec attribute_settings;
text_settings_rec text_settings;
class_entity_switches_rec class_entity_switches;
projection_settings_rec projection_settings;
filter_settings_rec filter_settings;
area_settings_rec area_settings;
diagnostic_settings_rec diagnostic_settings;

void (*settings_read_xdata_hook)(int per_drawing_file);
void (*settings_write_xdata_hook)();

namespace {

// The settings hold their start values before any other module's start-up code can look at them. The
// catalogue is constant data, so it is complete before this runs.
struct settings_at_start {
    settings_at_start() { settings_reset(); }
} settings_at_start_instance;

const char MAIN_SECTION[] = "plndr";

// Copies at most size - 1 characters and terminates.
void copy_text(char *destination, const char *source, int size) {
    copy_bounded(destination, source, size - 1);
}

bool same_text_nocase(const char *a, const char *b) {
    for (; *a && *b; a++, b++)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Reads every catalogue row of a read phase, each in its own section, and selects [plndr] again.
void read_phase(setting_read_phase phase) {
    const char *section = nullptr;
    for (int i = 0; i < settings_catalogue_count; i++) {
        const setting_def *row = &settings_catalogue[i];
        if (row->read_phase != phase)
            continue;
        if (!section || std::strcmp(section, row->section) != 0) {
            section = row->section;
            profile_set_section(section);
        }
        setting_read(row);
    }
    profile_set_section(MAIN_SECTION);
}

// Selects a row's section (when it is not the last one selected) and writes the row.
void write_row(const setting_def *row, const char **section) {
    if (!*section || std::strcmp(*section, row->section) != 0) {
        *section = row->section;
        profile_set_section(*section);
    }
    setting_write(row);
}

// Writes the exit rows whose write_order lies in first..last, in that order. The projection choice is kept
// only when it is to be the default; the two start folders are written only when set.
void write_exit_rows(int first, int last) {
    const char *section = nullptr;
    for (int order = first; order <= last; order++) {
        for (int i = 0; i < settings_catalogue_count; i++) {
            const setting_def *row = &settings_catalogue[i];
            if (row->write_when != WRITE_AT_EXIT || row->write_order != order)
                continue;
            if (row->int_value == &projection_settings.Projection) {
                if (!section || std::strcmp(section, row->section) != 0)
                    profile_set_section(section = row->section);
                profile_put_int(row->key, projection_settings.ProjDefault ? projection_settings.Projection : 0);
                continue;
            }
            if ((row->text_value == path_settings.InDir || row->text_value == path_settings.OutDir) &&
                row->text_value[0] == '\0')
                continue;
            write_row(row, &section);
        }
    }
    profile_set_section(MAIN_SECTION);
}

// The definitions folder a DefsDir names: relative names are taken in the data folder, whatever the current
// folder is.
void resolve_in_data_folder(const char *name, char *result) {
    if (name[0] && !path_is_absolute(name) && data_folder_path[0]) {
        if (!path_join(data_folder_path, name, result))
            result[0] = '\0';
    } else {
        copy_text(result, name, PATH_SIZE);
    }
}

// Reading step: DefsDir. When it names no existing folder it becomes data folder + "DEFS", which is created
// and written at once.
void choose_definitions_folder() {
    char default_folder[PATH_SIZE] = "";
    if (!path_join(data_folder_path, "DEFS", default_folder))
        default_folder[0] = '\0';
    path_add_backslash(default_folder);
    const setting_def *row = settings_find(MAIN_SECTION, "DefsDir");
    profile_get_string(row->key, default_folder, path_settings.DefsDir, PATH_SIZE);

    char resolved[PATH_SIZE];
    resolve_in_data_folder(path_settings.DefsDir, resolved);
    if (resolved[0] && is_directory(resolved)) {
        copy_text(path_settings.DefsDir, resolved, PATH_SIZE);
        path_add_backslash(path_settings.DefsDir);
        return;
    }
    copy_text(path_settings.DefsDir, default_folder, PATH_SIZE);
    make_folder(path_settings.DefsDir);
    profile_put_string(row->key, path_settings.DefsDir);
}

// Reading step: the layer list of [Filters] is kept only while its file exists; a relative path is taken
// in the folder of the settings file.
void read_layer_list_settings() {
    profile_set_section("Filters");
    setting_read(settings_find("Filters", "UseLayersList"));
    if (filter_settings.UseLayersList != 0) {
        setting_read(settings_find("Filters", "LayersList"));
        char path[PATH_SIZE];
        if (filter_settings.LayersList[0] && !path_is_absolute(filter_settings.LayersList)) {
            char folder[PATH_SIZE];
            path_folder(ini_file_path, folder);
            if (!path_join(folder, filter_settings.LayersList, path))
                path[0] = '\0';
            copy_text(filter_settings.LayersList, path, PATH_SIZE);
        }
        if (!filter_settings.LayersList[0] || !file_exists(filter_settings.LayersList))
            filter_settings.UseLayersList = 0;
    }
    setting_read(settings_find("Filters", "Log"));
    profile_set_section(MAIN_SECTION);
}

// The reciprocal rule of the simple scaling: the file holds the factors from output to drawing units.
void apply_projection_rule() {
    projection_settings_rec &p = projection_settings;
    if (p.Projection == -1 && p.XFactorSimple > 1e-10 && p.YFactorSimple > 1e-10) {
        p.XFactorSimple = 1.0 / p.XFactorSimple;
        p.YFactorSimple = 1.0 / p.YFactorSimple;
    }
}

// Characters that a suffix appended to a file name must not hold: a suffix names no other folder.
bool is_file_name_text(const char *text) {
    for (const char *c = text; *c; c++)
        if (static_cast<unsigned char>(*c) < 32 || std::strchr("\\/:*?\"<>|", *c))
            return false;
    return true;
}

// Derived from the Point class options: how many recent points the duplicate filter compares.
void derive_points_in_force() {
    geometry_settings_rec &g = geometry_settings;
    g.nPointsInForce = g.ElimPoints ? (g.ElimPointsLong ? g.nPointsCheckLong : g.nPointsCheck) : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Start values
// ---------------------------------------------------------------------------------------------------------

// Every variable back to its start value. Cannot fail.
void settings_reset() {
    for (int i = 0; i < settings_catalogue_count; i++)
        if (!settings_catalogue[i].default_is_current)
            setting_set_default(&settings_catalogue[i]);
    for (const class_switch_def &sw : class_switch_catalogue)
        for (int c = 0; c < OUTPUT_CLASS_COUNT; c++)
            (*sw.values)[c] = sw.defaults[c];
    for (int i = 0; i < class_option_count; i++)
        *class_option_catalogue[i].value = class_option_catalogue[i].default_value;
    for (int c = 0; c < OUTPUT_CLASS_COUNT; c++) {
        attribute_settings.AttribsFromAttribs[c] = 0;
        attribute_settings.AttribsSource[c] = c == CLASS_POINT ? 1 : 2;
    }
    attribute_settings.AttribsFromText = 0;
    output_name_suffixes[0][0] = '\0';
    for (int i = 0; i < SUFFIX_COUNT; i++)
        copy_text(output_name_suffixes[i + 1], suffix_catalogue[i].default_suffix, SUFFIX_SIZE);
    for (window_position &slot : window_position_slots)
        slot = window_position{-1, -1};
    data_folder_path[0] = ini_file_path[0] = temp_folder_path[0] = settings_selected_drawing[0] = '\0';
    settings_batch_mode = 0;
    settings_translation_ran = 0;
    filter_settings.pen_flags[0] = 0;
    enable_all_pens();
    derive_points_in_force();
    settings_refresh_working_values();
    derive_batch_flags();
    derive_output_values();
    build_number_formats(output_settings.DecimalPlaces);
}

// ---------------------------------------------------------------------------------------------------------
// settings_load
// ---------------------------------------------------------------------------------------------------------

int settings_load() {
    // Step 1: the settings file in the data folder.
    module_folder(data_folder_path, 0);
    if (!path_join(data_folder_path, settings_batch_mode ? "pdrbatch.ini" : "plandor.ini", ini_file_path))
        ini_file_path[0] = '\0';
    profile_set_file(ini_file_path);

    // Step 2: column names, types, widths and decimals; window positions.
    read_standard_field_names();
    read_text_field_names();
    read_insert_field_names();
    read_field_types();
    read_field_widths();
    read_field_decimals();
    read_window_positions();

    // Steps 3 to 5: the temporary and definitions folders.
    profile_set_section(MAIN_SECTION);
    setting_read(settings_find(MAIN_SECTION, "TmpDir"));
    temp_folder(data_folder_path, temp_folder_path);
    profile_set_section(MAIN_SECTION);
    choose_definitions_folder();

    // Step 6: BackConvert .. PointAttribsCriteria, with the values that follow at once.
    read_phase(READ_PLNDR_FIRST);
    derive_batch_flags();
    attribute_settings.UseUserDefinedAttribs = attribute_settings.UserDefinedAttributes;

    // Steps 7 and 8: output naming and projection.
    load_output_naming();
    if (projection_settings.SupportProjections == 1) {
        read_phase(READ_PROJECTION);
        apply_projection_rule();
    }

    // Step 9: xyzExtension .. ShapeType and what follows from them.
    read_phase(READ_PLNDR_OUTPUT);
    build_number_formats(output_settings.DecimalPlaces);
    derive_output_values();

    // Step 10: the XDATA defaults.
    if (settings_read_xdata_hook) {
        settings_read_xdata_hook(0);
        profile_set_file(ini_file_path);
        profile_set_section(MAIN_SECTION);
    }

    // Steps 11 and 12: diagnostics, pens, the XYZ layout keys; the class and attribute sections.
    read_phase(READ_PLNDR_FILTERS);
    read_class_switches();
    read_attrib_sources();

    // Step 13: the keys after the class sections, the working values, Editor again, SaveFileType.
    read_phase(READ_PLNDR_LAST);
    output_settings.working_OneShapefilePerLayer = output_settings.OneShapefilePerLayer;
    attribute_settings.working_ElevationTreatment = attribute_settings.ElevationTreatment;
    setting_read(settings_find(MAIN_SECTION, "Editor"));

    // Steps 14 and 15: the layer list; XYZ output never explodes texts.
    read_layer_list_settings();
    profile_set_section(MAIN_SECTION);
    if (output_settings.SaveFileType == SAVE_XYZ)
        text_settings.ExplodeTextMethod = 0;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// settings_save
// ---------------------------------------------------------------------------------------------------------

int settings_save() {
    if (!ini_file_path[0])
        return 1; // settings_load never chose a file: nothing to write to
    // Step 1: the main window's position, always.
    profile_set_file(ini_file_path);
    write_window_position(0);

    // Step 2: the rest only after a translation.
    if (!settings_translation_ran) {
        profile_flush(ini_file_path);
        return 1;
    }

    // Steps 3 to 5: [plndr] keys, with InDir from the drawing selected last.
    profile_set_file(ini_file_path);
    profile_set_section(MAIN_SECTION);
    if (settings_selected_drawing[0]) {
        char folder[PATH_SIZE];
        path_folder(settings_selected_drawing, folder);
        if (folder[0])
            copy_text(path_settings.InDir, folder, PATH_SIZE);
    }
    write_exit_rows(1, 29);

    // Steps 6 to 8: class sections, XDATA defaults, the coordinate column sizes.
    for (int c = 0; c < OUTPUT_CLASS_COUNT; c++)
        write_class_section(c);
    if (settings_write_xdata_hook) {
        profile_set_section(MAIN_SECTION);
        settings_write_xdata_hook();
        profile_set_file(ini_file_path);
    }
    write_coordinate_field_sizes();

    // Steps 9 and 10: projection, then the remaining [plndr] keys.
    if (projection_settings.SupportProjections == 1)
        write_exit_rows(30, 39);
    write_exit_rows(40, 99);

    // Step 11.
    profile_set_section(MAIN_SECTION);
    profile_flush(ini_file_path);
    return 1;
}

int settings_write_key(const char *section, const char *key) {
    const setting_def *row = settings_find(section, key);
    if (!row || !ini_file_path[0])
        return 0;
    profile_set_file(ini_file_path);
    profile_set_section(row->section);
    setting_write(row);
    profile_set_section(MAIN_SECTION);
    return profile_flush(ini_file_path);
}

// ---------------------------------------------------------------------------------------------------------
// Class sections
// ---------------------------------------------------------------------------------------------------------

void force_impossible_switches() {
    for (const class_switch_def &sw : class_switch_catalogue)
        for (int c = 0; c < OUTPUT_CLASS_COUNT; c++)
            if (sw.forced_off & (1u << c))
                (*sw.values)[c] = 0;
}

void read_class_switches() {
    for (int c = 0; c < OUTPUT_CLASS_COUNT; c++)
        read_class_section(c, 0);
    force_impossible_switches();
}

// Each key defaults to its current value, the four Ignore keys of a per-drawing file to 0.
void read_class_section(int class_index, int per_drawing_file) {
    if (class_index < 0 || class_index >= OUTPUT_CLASS_COUNT)
        return;
    profile_set_section(output_class_names[class_index]);
    for (const class_switch_def &sw : class_switch_catalogue) {
        int &value = (*sw.values)[class_index];
        value = profile_get_int(sw.key, value);
    }
    for (int i = 0; i < class_option_count; i++) {
        const class_option_def &option = class_option_catalogue[i];
        if (option.class_index != class_index)
            continue;
        int fallback = (per_drawing_file && option.ignore_key) ? 0 : *option.value;
        *option.value = profile_get_int(option.key, fallback);
    }

    // Rules that join keys: applied after every read, so no file can switch on what a class cannot use.
    force_impossible_switches();
    if (class_index == CLASS_POINT)
        derive_points_in_force();
    if (class_index == CLASS_TEXT && output_settings.SaveFileType == SAVE_XYZ)
        text_settings.ExplodeTextMethod = 0;
    profile_set_section(MAIN_SECTION);
}

void write_class_section(int class_index) {
    if (class_index < 0 || class_index >= OUTPUT_CLASS_COUNT)
        return;
    profile_set_section(output_class_names[class_index]);
    for (const class_switch_def &sw : class_switch_catalogue)
        profile_put_int(sw.key, (*sw.values)[class_index]);
    if (!settings_batch_mode) {
        for (int i = 0; i < class_option_count; i++)
            if (class_option_catalogue[i].class_index == class_index)
                profile_put_int(class_option_catalogue[i].key, *class_option_catalogue[i].value);
    }
    profile_set_section(MAIN_SECTION);
}

void read_attrib_sources() {
    for (int c = 0; c < OUTPUT_CLASS_COUNT; c++)
        read_class_attrib_source(c);
}

void read_class_attrib_source(int class_index) {
    if (class_index < 0 || class_index >= OUTPUT_CLASS_COUNT)
        return;
    char section[64];
    std::snprintf(section, sizeof section, "%sAttribFields", output_class_names[class_index]);
    profile_set_section(section);
    int &from = attribute_settings.AttribsFromAttribs[class_index];
    int &source = attribute_settings.AttribsSource[class_index];
    from = profile_get_int("AttribsFromAttribs", from);
    source = profile_get_int("AttribsSource", source);
    if (class_index == CLASS_POLYLINE)
        attribute_settings.AttribsFromText = profile_get_int("AttribsFromText", attribute_settings.AttribsFromText);
    profile_set_section(MAIN_SECTION);
}

// ---------------------------------------------------------------------------------------------------------
// Output naming, window positions, the last translation
// ---------------------------------------------------------------------------------------------------------

// "null" in any case means no suffix; a value that could not be part of a file name keeps the suffix.
void load_output_naming() {
    profile_set_section("shpout_default_naming");
    for (int i = 0; i < SUFFIX_COUNT; i++) {
        char *suffix = output_name_suffixes[i + 1];
        char value[64];
        profile_get_string(suffix_catalogue[i].key, suffix, value, sizeof value);
        if (same_text_nocase(value, "null"))
            suffix[0] = '\0';
        else if (is_file_name_text(value))
            copy_text(suffix, value, SUFFIX_SIZE);
    }
    profile_set_section(MAIN_SECTION);
}

void read_window_positions() {
    profile_set_section("Windows");
    for (int slot = 0; slot < WINDOW_SLOT_COUNT; slot++) {
        char value[64];
        profile_get_indexed_string(slot, "-1,-1", value, sizeof value);
        int x = -1, y = -1;
        if (std::sscanf(value, "%d,%d", &x, &y) != 2)
            x = y = -1;
        window_position_slots[slot] = window_position{x, y};
    }
    profile_set_section(MAIN_SECTION);
}

void write_window_position(int slot) {
    if (slot < 0 || slot >= WINDOW_SLOT_COUNT)
        return;
    profile_set_file(ini_file_path);
    profile_set_section("Windows");
    char value[32];
    std::snprintf(value, sizeof value, "%d,%d", window_position_slots[slot].x, window_position_slots[slot].y);
    profile_put_indexed_string(slot, value);
    profile_set_section(MAIN_SECTION);
}

void read_last_translation() {
    profile_set_file(ini_file_path);
    read_phase(READ_LAST_TRANS);
    derive_output_values();
}

// The region is written as 0 while the whole drawing is translated.
void write_last_translation() {
    profile_set_file(ini_file_path);
    profile_set_section("LastTrans");
    for (int i = 0; i < settings_catalogue_count; i++) {
        const setting_def *row = &settings_catalogue[i];
        if (row->read_phase != READ_LAST_TRANS)
            continue;
        if (row->type == SETTING_DOUBLE && area_settings.WholeArea)
            profile_put_double(row->key, 0.0);
        else
            setting_write(row);
    }
    profile_set_section(MAIN_SECTION);
    setting_write(settings_find(MAIN_SECTION, "3D"));
}

void settings_refresh_working_values() {
    output_settings.working_OneShapefilePerLayer = output_settings.OneShapefilePerLayer;
    attribute_settings.working_ElevationTreatment = attribute_settings.ElevationTreatment;
    attribute_settings.UseUserDefinedAttribs = attribute_settings.UserDefinedAttributes;
}

// ---------------------------------------------------------------------------------------------------------
// Derived values
// ---------------------------------------------------------------------------------------------------------

void shape_type_to_class() {
    switch (output_settings.ShapeType) {
    case 1: case 8: case 11: case 18: case 21: case 28:
        output_kind = KIND_POINTS;
        output_class = CLASS_POINT;
        break;
    case 3: case 13: case 23:
        output_kind = KIND_LINES;
        output_class = CLASS_POLYLINE;
        break;
    case 5: case 15: case 25:
        output_kind = KIND_POLYGONS;
        output_class = CLASS_POLYGON;
        break;
    case 31:
        output_kind = KIND_MULTIPATCH;
        output_class = CLASS_MULTIPATCH;
        break;
    case 2: case 4: case 6: case 7:
        output_kind = KIND_TEXT_LABELS;
        output_class = CLASS_TEXT;
        break;
    default:
        break;
    }
}

int effective_shape_type() {
    switch (output_settings.ShapeType) {
    case 2: return 1;
    case 4: return 3;
    case 6: return 11;
    case 7: return 13;
    default: return output_settings.ShapeType;
    }
}

void derive_output_values() {
    output_shape_type = effective_shape_type();
    shape_type_to_class();
}

// The precision is kept in 0..16 whoever passes it, so the formats are always valid and their lines short.
void build_number_formats(int decimals) {
    int n = decimals < 0 ? 0 : decimals > MAX_DECIMAL_PLACES ? MAX_DECIMAL_PLACES : decimals;
    std::snprintf(number_formats[0], NUMBER_FORMAT_SIZE, "%c.%dlf", '%', n);
    std::snprintf(number_formats[1], NUMBER_FORMAT_SIZE, "%c.%dlf,%c.%dlf", '%', n, '%', n);
    std::snprintf(number_formats[2], NUMBER_FORMAT_SIZE, "%c.%dlf,%c.%dlf,%c.%dlf", '%', n, '%', n, '%', n);
}

void derive_batch_flags() {
    if (window_settings.HideBatch) {
        working_batch_flags = batch_working_flags_rec{1, 0, 1};
    } else {
        working_batch_flags = batch_working_flags_rec{0, window_settings.ShowNextButton, window_settings.ExitBatch};
    }
}

void enable_all_pens() {
    for (int colour = 1; colour <= PEN_COUNT; colour++)
        filter_settings.pen_flags[colour] = 1;
}

int map_unfound_fonts_setting() {
    return text_settings.MapUnfoundFontstoDefault;
}

const char *shape_type_suffix(int shape_type) {
    for (int i = 0; i < SUFFIX_COUNT; i++)
        if (suffix_catalogue[i].shape_type == shape_type)
            return output_name_suffixes[i + 1];
    return "";
}
