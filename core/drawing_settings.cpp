// Per-drawing settings files: locating a drawing's settings file, writing the choices of a translation into
// it, reading them back when the drawing is selected, and the readers of the layer, ATTRIB tag and XDATA
// selections that the engine consults during a run.
#include "core/drawing_settings.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/attrib_tables.h"
#include "core/platform.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/utils.h"

drawing_settings_hooks_rec drawing_settings_hooks;

namespace {

// The engine's drawing state through the hooks it installs.
const char *drawing_path() { return drawing_settings_hooks.drawing_path ? drawing_settings_hooks.drawing_path() : ""; }
int text_pass() { return drawing_settings_hooks.text_pass ? drawing_settings_hooks.text_pass() : 0; }
int trans_all_layers() {
    return drawing_settings_hooks.trans_all_layers ? drawing_settings_hooks.trans_all_layers() : LAYERS_VISIBLE;
}
void set_trans_all_layers(int value) {
    if (drawing_settings_hooks.set_trans_all_layers) drawing_settings_hooks.set_trans_all_layers(value);
}
int layers_loaded() { return drawing_settings_hooks.layer_count ? drawing_settings_hooks.layer_count() : 0; }
const char *layer_name(int i) {
    const char *n = drawing_settings_hooks.layer_name ? drawing_settings_hooks.layer_name(i) : nullptr;
    return n ? n : "";
}
int layer_translated(int i) { return drawing_settings_hooks.layer_translated ? drawing_settings_hooks.layer_translated(i) : 0; }
void set_layer_translated(int i, int on) {
    if (drawing_settings_hooks.set_layer_translated) drawing_settings_hooks.set_layer_translated(i, on);
}

// A layer's key: a layer name of up to 255 characters, each byte as two hex digits at worst, and the mark.
constexpr int LAYER_KEY_SIZE = 2 * 256 + 2;

} // namespace
char settings_file_path[PATH_SIZE];
xdata_settings_rec xdata_settings;

namespace {

constexpr char MAIN_SECTION[] = "plndr";
constexpr char FILE_MAIN_SECTION[] = "Plndr";
constexpr int SECTION_SIZE = 96;
constexpr int SHUTDOWN_MODE_FATAL = 2;

// Keeps the caller's profile file and section and selects them again when it goes out of scope.
struct profile_selection_keeper {
    char file[PROFILE_PATH_SIZE];
    char section[PROFILE_SECTION_SIZE];
    profile_selection_keeper() {
        copy_bounded(file, profile_file_path, PROFILE_PATH_SIZE - 1);
        copy_bounded(section, profile_section_name, PROFILE_SECTION_SIZE - 1);
    }
    ~profile_selection_keeper() {
        profile_set_file(file);
        profile_set_section(section);
    }
};

// The section of a class (0..6 with the class name first, 7 the default class without prefix).
std::string class_section(int class_index, const char *suffix) {
    std::string name = class_index >= 0 && class_index < OUTPUT_CLASS_COUNT ? output_class_names[class_index] : "";
    return name + suffix;
}

void select_class_section(int class_index, const char *suffix) {
    profile_set_section(class_section(class_index, suffix).c_str());
}

// The output class as an index that names a section (anything out of range is the default class).
int current_class() {
    return output_class >= 0 && output_class < OUTPUT_CLASS_COUNT ? output_class : DEFAULT_CLASS_INDEX;
}

// A key with a value is present in the current section (the default marker cannot stand in a file).
bool key_present(const char *key) {
    char probe[4];
    profile_get_string(key, "\x01", probe, sizeof probe);
    return std::strcmp(probe, "\x01") != 0;
}

// ----- hooks, with their null defaults --------------------------------------------------------------------

int tag_count(int collect) {
    return drawing_settings_hooks.attrib_tag_count ? drawing_settings_hooks.attrib_tag_count(collect) : 0;
}
const char *tag_name(int i) {
    const char *n = drawing_settings_hooks.attrib_tag_name ? drawing_settings_hooks.attrib_tag_name(i) : nullptr;
    return n ? n : "";
}
int field_count() { return drawing_settings_hooks.xdata_field_count ? drawing_settings_hooks.xdata_field_count() : 0; }
const char *field_name(int i) {
    const char *n = drawing_settings_hooks.xdata_field_name ? drawing_settings_hooks.xdata_field_name(i) : nullptr;
    return n ? n : "";
}
int field_selected(int i) {
    return drawing_settings_hooks.xdata_field_selected ? drawing_settings_hooks.xdata_field_selected(i) : 0;
}
void select_field(int i, int on) {
    if (drawing_settings_hooks.select_xdata_field)
        drawing_settings_hooks.select_xdata_field(i, on);
}
void name_field(int i, const char *name) {
    if (drawing_settings_hooks.set_xdata_field_name)
        drawing_settings_hooks.set_xdata_field_name(i, name);
}
const char *info_name(int i) {
    const char *n =
        drawing_settings_hooks.info_xdata_field_name ? drawing_settings_hooks.info_xdata_field_name(i) : nullptr;
    return n ? n : "";
}
void build_fields() {
    if (drawing_settings_hooks.build_xdata_fields)
        drawing_settings_hooks.build_xdata_fields(xdata_settings.Appid, xdata_settings.xdataformat);
}

// The section of a layout that holds its `Appid`.
const char *layout_section_suffix(int layout) {
    switch (layout) {
    case XDATA_LAYOUT_NAMED:
    case XDATA_LAYOUT_NAMED_ALT: return "XdataFieldsTypes12";
    case XDATA_LAYOUT_SINGLE: return "XdataFieldsType3";
    case XDATA_LAYOUT_NUMBERED: return "XdataFieldsType4";
    case XDATA_LAYOUT_URL: return "XdataFieldsTypeURL";
    default: return nullptr;
    }
}

const char *const url_keys[3] = {"URL", "URL_DESC", "URL_REL"};

// ----- writing --------------------------------------------------------------------------------------------

// Step 3: TransAllLayers and, for 2, one flag per layer under its key.
void write_layer_selection(int class_index) {
    select_class_section(class_index, "TransLayers");
    profile_put_int("TransAllLayers", trans_all_layers());
    if (trans_all_layers() == LAYERS_SELECTED) {
        for (int i = 0, n = layers_loaded(); i < n; i++) {
            char key[LAYER_KEY_SIZE];
            layer_setting_key(layer_name(i), key, sizeof key);
            profile_put_int(key, layer_translated(i) ? 1 : 0);
        }
    }
}

// Step 6: the ATTRIB source and the selected tags, with the output class's values.
void write_attrib_fields(int class_index, int value_class, int selected_tags) {
    select_class_section(class_index, "AttribFields");
    profile_put_int("AttribsFromAttribs", attribute_settings.AttribsFromAttribs[value_class]);
    profile_put_int("AttribsSource", attribute_settings.AttribsSource[value_class]);
    if (value_class == CLASS_POLYLINE)
        profile_put_int("AttribsFromText", attribute_settings.AttribsFromText);
    profile_put_int("num", selected_tags);
    int n = tag_count(0);
    int k = 0;
    for (int i = 0; i < n; i++)
        if (drawing_settings_hooks.attrib_tag_selected && drawing_settings_hooks.attrib_tag_selected(i))
            profile_put_indexed_string(k++, tag_name(i));
    if (value_class == CLASS_POINT)
        profile_put_int("PointAttribsCriteria", attribute_settings.PointAttribsCriteria);
}

// Step 7: one section of column names.
void write_column_names(const char *section, const attrib_field_def *table, int count) {
    profile_set_section(section);
    for (int i = 0; i < count; i++)
        if (table[i].key[0])
            profile_put_string(table[i].key, table[i].name);
}

// The selection flags of a layout-4 or layout-5 section: "0" = -1 when none is selected.
void write_selection_flags(int count) {
    int any = 0;
    for (int i = 0; i < count; i++)
        any |= field_selected(i) ? 1 : 0;
    if (!any && count > 0) {
        profile_put_indexed_int(0, -1);
        return;
    }
    for (int i = 0; i < count; i++)
        profile_put_indexed_int(i, field_selected(i) ? 1 : 0);
}

// The XDATA field selection of one class.
void write_xdata_selection(int class_index) {
    int n = field_count();
    int selected = 0;
    for (int i = 0; i < n; i++)
        selected += field_selected(i) ? 1 : 0;
    select_class_section(class_index, "XdataFields");
    profile_put_int("num", selected);
    profile_put_int("xdataformat", xdata_settings.xdataformat);
    std::string section;
    switch (xdata_settings.xdataformat) {
    case XDATA_LAYOUT_NAMED:
    case XDATA_LAYOUT_NAMED_ALT: {
        section = class_section(class_index, "XdataFieldsTypes12");
        profile_delete_section(section.c_str());
        profile_set_section(section.c_str());
        profile_put_string("Appid", xdata_settings.Appid);
        int k = 0;
        for (int i = 0; i < n; i++)
            if (field_selected(i))
                profile_put_indexed_string(k++, field_name(i));
        break;
    }
    case XDATA_LAYOUT_SINGLE:
        section = class_section(class_index, "XdataFieldsType3");
        profile_delete_section(section.c_str());
        profile_set_section(section.c_str());
        profile_put_string("Appid", xdata_settings.Appid);
        profile_put_string("fieldname", n > 0 ? field_name(0) : "");
        break;
    case XDATA_LAYOUT_NUMBERED:
        section = class_section(class_index, "XdataFieldsType4");
        profile_delete_section(section.c_str());
        profile_set_section(section.c_str());
        profile_put_string("Appid", xdata_settings.Appid);
        write_selection_flags(n);
        section = class_section(class_index, "XdataType4FieldNames");
        profile_delete_section(section.c_str());
        profile_set_section(section.c_str());
        for (int i = 0; i < n; i++)
            profile_put_indexed_string(i, field_name(i));
        break;
    case XDATA_LAYOUT_URL:
        section = class_section(class_index, "XdataTypeURLFieldNames");
        profile_delete_section(section.c_str());
        profile_set_section(section.c_str());
        for (int i = 0; i < 3; i++)
            profile_put_string(url_keys[i], i < n ? field_name(i) : "");
        section = class_section(class_index, "XdataFieldsTypeURL");
        profile_delete_section(section.c_str());
        profile_set_section(section.c_str());
        profile_put_string("Appid", xdata_settings.Appid);
        write_selection_flags(n < 3 ? n : 3);
        break;
    default:
        break;
    }
}

// ----- reading --------------------------------------------------------------------------------------------

// Step 4 of the load: the shape type agrees with the 3D switch and the output format.
void settle_shape_type() {
    int &type = output_settings.ShapeType;
    int &z = output_settings.flg3D;
    bool carries_z_or_m = (type >= 11 && type <= 30) || type == 6 || type == 7;
    if (!z && carries_z_or_m) {
        switch (type) {
        case 11: case 21: type = 1; break;
        case 13: case 23: type = 3; break;
        case 15: case 25: type = 5; break;
        case 18: case 28: type = 8; break;
        case 6: type = 2; break;
        case 7: type = 4; break;
        default: break; // 31 (MultiPatch) keeps its type
        }
    } else if (z && !carries_z_or_m) {
        z = 0;
    }
    if (output_settings.SaveFileType == SAVE_SHAPEFILE) {
        if (type == 6)
            type = 2;
        else if (type == 7)
            type = 4;
    }
}

// Step 8 of the load: the text-as-points type follows the explode switch.
void settle_text_type() {
    int &type = output_settings.ShapeType;
    if (type != 2 || output_settings.SaveFileType == SAVE_BLANKING)
        return;
    if (output_settings.SaveFileType == SAVE_XYZ && output_settings.flg3D)
        type = text_settings.ExplodeTextMethod ? 7 : 6;
    else if (text_settings.ExplodeTextMethod)
        type = 4;
}

// The flags of a layout-4 or layout-5 section into the first count fields: "0" = -1 or no 1 selects all.
void read_selection_flags(int count) {
    int any = 0;
    if (profile_get_indexed_int(0, 0) != -1)
        for (int i = 0; i < count; i++)
            any |= profile_get_indexed_int(i, 0) == 1;
    for (int i = 0; i < count; i++)
        select_field(i, any ? profile_get_indexed_int(i, 0) == 1 : 1);
}

// Selects the fields whose names (compared without regard to case) are among the first num names.
void select_fields_by_name(int num) {
    int n = field_count();
    for (int j = 0; j < num; j++) {
        char name[XDATA_NAME_SIZE];
        profile_get_indexed_string(j, "", name, sizeof name);
        if (!name[0])
            continue;
        for (int i = 0; i < n; i++)
            if (strcasecmp(field_name(i), name) == 0)
                select_field(i, 1);
    }
}

// The file the tag and field selections come from: the program settings file in batch mode outside the
// text pass or when the drawing has no settings file, else the drawing's.
void select_selection_file() {
    int exists = locate_settings_file();
    if ((settings_batch_mode && !text_pass()) || !exists)
        profile_set_file(ini_file_path);
    else
        profile_set_file(settings_file_path);
}

// Step 3 of read_xdata_settings: the class values of the output class or of the default class.
void read_drawing_xdata_values() {
    int c = current_class();
    select_class_section(c, "XdataFields");
    if (!key_present("Xdata")) {
        c = DEFAULT_CLASS_INDEX;
        select_class_section(c, "XdataFields");
    }
    xdata_settings.Xdata = profile_get_int("Xdata", xdata_settings.Xdata);
    xdata_settings.xdataformat = profile_get_int("xdataformat", xdata_settings.xdataformat);
    xdata_settings.num = profile_get_int("num", xdata_settings.num);
    if (xdata_settings.xdataformat == XDATA_LAYOUT_URL)
        xdata_settings.num = 3;
    copy_bounded(xdata_settings.Appid, xdata_settings.AppidDefault, XDATA_APPID_SIZE - 1);
    const char *suffix = layout_section_suffix(xdata_settings.xdataformat);
    if (suffix) {
        select_class_section(c, suffix);
        profile_get_string("Appid", xdata_settings.Appid, xdata_settings.Appid, XDATA_APPID_SIZE);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// State, hooks, keys, version
// ---------------------------------------------------------------------------------------------------------

void drawing_settings_reset() {
    settings_file_path[0] = '\0';
    xdata_settings = xdata_settings_rec{};
    xdata_settings.xdataformat = XDATA_LAYOUT_NAMED;
    copy_bounded(xdata_settings.Appid, "ADE", XDATA_APPID_SIZE - 1);
    copy_bounded(xdata_settings.AppidDefault, "ADE", XDATA_APPID_SIZE - 1);
}

namespace {
void write_program_xdata_hook() { write_program_xdata_settings(); }
} // namespace

void drawing_settings_install() {
    settings_read_xdata_hook = read_xdata_settings;
    settings_write_xdata_hook = write_program_xdata_hook;
}

// A name is its own key when the INI layer stores it and reads it back as that key: not empty, no
// surrounding white space (trimmed on read), not beginning with "[" or ";" (a section or comment line), no
// "=" or line break; and it must not stand for the section's own TransAllLayers key nor look like an
// encoded name.
void layer_setting_key(const char *layer_name, char *key, int size) {
    if (!key || size <= 0)
        return;
    const char *name = layer_name ? layer_name : "";
    size_t n = std::strlen(name);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    bool plain = n > 0 && !blank(name[0]) && !blank(name[n - 1]) && name[0] != '[' && name[0] != ';' &&
                 name[0] != '`' && !std::strpbrk(name, "=\r\n") && strcasecmp(name, "TransAllLayers") != 0;
    if (plain && static_cast<int>(n) < size) {
        std::memcpy(key, name, n + 1);
        return;
    }
    static const char hex[] = "0123456789ABCDEF";
    int k = 0;
    key[k++] = '`';
    for (size_t i = 0; i < n && k + 2 < size; i++) {
        unsigned char b = static_cast<unsigned char>(name[i]);
        key[k++] = hex[b >> 4];
        key[k++] = hex[b & 15];
    }
    key[k < size ? k : size - 1] = '\0';
}

int settings_file_version() {
    char section[PROFILE_SECTION_SIZE];
    copy_bounded(section, profile_section_name, PROFILE_SECTION_SIZE - 1);
    profile_set_section(FILE_MAIN_SECTION);
    char ver[32], rev[32];
    profile_get_string("ver", "", ver, sizeof ver);
    profile_get_string("rev", "", rev, sizeof rev);
    profile_set_section(section);
    if (std::strlen(ver) < 3 || std::strlen(rev) < 2)
        return -1;
    int number = 0;
    std::sscanf(rev + 2, "%d", &number);
    return (ver[0] - '0') * 10000 + (ver[2] - '0') * 1000 + (rev[0] - 'A') * 100 + number;
}

// ---------------------------------------------------------------------------------------------------------
// Locating the file
// ---------------------------------------------------------------------------------------------------------

int locate_settings_file() {
    if (text_pass()) {
        if (path_join(data_folder_path, TEXT_PASS_SETTINGS_FILE, settings_file_path) &&
            file_exists(settings_file_path))
            return 1;
        // A data folder of its own: the program's copy beside it.
        char shipped[PATH_SIZE];
        if (shipped_file_path(TEXT_PASS_SETTINGS_FILE, shipped)) {
            copy_bounded(settings_file_path, shipped, PATH_SIZE - 1);
            return 1;
        }
        char format[512], text[PATH_SIZE + 512], caption[128];
        platform_load_string(STRING_COULD_NOT_OPEN, format, sizeof format);
        if (!format[0])
            copy_bounded(format, "Could not open %s.\nTry re-installing the software.", sizeof format - 1);
        platform_load_string(STRING_MISSING_APP_FILE, caption, sizeof caption);
        if (!caption[0])
            copy_bounded(caption, "Missing application file", sizeof caption - 1);
        std::string missing = settings_file_path[0] ? settings_file_path : TEXT_PASS_SETTINGS_FILE;
        std::snprintf(text, sizeof text, format, missing.c_str());
        platform_message_box(nullptr, text, caption, PLATFORM_MB_OK | PLATFORM_MB_ICONEXCLAMATION, 1);
        if (drawing_settings_hooks.shutdown)
            drawing_settings_hooks.shutdown(SHUTDOWN_MODE_FATAL);
        else
            platform_fatal_exit(1);
        return 0;
    }
    copy_bounded(settings_file_path, drawing_path(), PATH_SIZE - 1);
    if (!settings_file_path[0])
        return 0;
    return find_file_default_ext(settings_file_path, path_settings.DefsDir);
}

// ---------------------------------------------------------------------------------------------------------
// Writing the file
// ---------------------------------------------------------------------------------------------------------

void save_translation_settings() {
    if (text_pass())
        return;
    profile_selection_keeper keep;
    // Step 1.
    locate_settings_file();
    if (!settings_file_path[0])
        return;
    int c = current_class();
    profile_set_file(settings_file_path);
    profile_set_section(FILE_MAIN_SECTION);
    // Step 2.
    profile_put_string("ver", szVersion);
    profile_put_string("rev", szRevision);
    profile_put_int("WholeArea", area_settings.WholeArea);
    profile_put_int("ClippingMethodLines", area_settings.ClippingMethodLines);
    profile_put_int("ClippingMethodPolygon", area_settings.ClippingMethodPolygon);
    profile_put_int("UseUserDefinedAttribs", attribute_settings.UseUserDefinedAttribs);
    profile_put_int("LastShapeType", output_settings.ShapeType);
    profile_put_int("3D", output_settings.flg3D);
    profile_put_int("OneShapefilePerLayer", output_settings.working_OneShapefilePerLayer);
    profile_put_int("ElevationTreatment", attribute_settings.working_ElevationTreatment);
    // Step 3.
    if (c != DEFAULT_CLASS_INDEX)
        write_layer_selection(c);
    write_layer_selection(DEFAULT_CLASS_INDEX);
    // Step 4.
    profile_set_section(FILE_MAIN_SECTION);
    profile_put_int("TransAllPens", filter_settings.TransAllPens);
    profile_put_string("Pens", filter_settings.Pens);
    bool whole = area_settings.WholeArea != 0;
    profile_put_double("minx", whole ? 0.0 : area_settings.minx);
    profile_put_double("miny", whole ? 0.0 : area_settings.miny);
    profile_put_double("maxx", whole ? 0.0 : area_settings.maxx);
    profile_put_double("maxy", whole ? 0.0 : area_settings.maxy);
    // Step 5.
    write_class_section(c);
    // Step 6.
    int n = tag_count(1);
    int selected = 0;
    for (int i = 0; i < n; i++)
        if (drawing_settings_hooks.attrib_tag_selected && drawing_settings_hooks.attrib_tag_selected(i))
            selected++;
    if (c != DEFAULT_CLASS_INDEX)
        write_attrib_fields(c, c, selected);
    if (c != DEFAULT_CLASS_INDEX)
        write_attrib_fields(DEFAULT_CLASS_INDEX, c, selected);
    // Step 7.
    write_column_names("StandardAttribs", standard_attrib_table, STANDARD_ATTRIB_COUNT);
    write_column_names("TextAttribs", text_attrib_table, TEXT_ATTRIB_COUNT);
    write_column_names("BlockInsertAttribs", insert_attrib_table, INSERT_ATTRIB_COUNT);
    // Step 8.
    select_class_section(c, "XdataFields");
    profile_put_int("Xdata", xdata_settings.Xdata);
    profile_set_section("XdataFields");
    profile_put_int("Xdata", xdata_settings.Xdata);
    if (xdata_settings.Xdata) {
        if (c != DEFAULT_CLASS_INDEX)
            write_xdata_selection(c);
        write_xdata_selection(DEFAULT_CLASS_INDEX);
    }
    // Step 9.
    profile_set_section(MAIN_SECTION);
    profile_flush(settings_file_path);
}

void write_program_xdata_settings() {
    char section[PROFILE_SECTION_SIZE];
    copy_bounded(section, profile_section_name, PROFILE_SECTION_SIZE - 1);
    profile_set_section("XData");
    profile_put_int("xdata", xdata_settings.Xdata);
    if (xdata_settings.Xdata) {
        profile_put_string("Appid", xdata_settings.Appid);
        profile_put_int("xdataformat", xdata_settings.xdataformat);
        profile_set_section("AppidFormat");
        if (xdata_settings.Appid[0])
            profile_put_int(xdata_settings.Appid, xdata_settings.xdataformat);
        write_xdata_selection(DEFAULT_CLASS_INDEX);
    }
    profile_set_section(section);
}

// ---------------------------------------------------------------------------------------------------------
// Reading the file
// ---------------------------------------------------------------------------------------------------------

int load_translation_settings(void *window) {
    profile_selection_keeper keep;
    // Step 1.
    if (!locate_settings_file())
        return 0;
    profile_set_file(settings_file_path);
    profile_set_section(FILE_MAIN_SECTION);
    // Step 2: the region of the file, unless the last translation took the whole area.
    if (area_settings.WholeArea == 0) {
        area_settings.minx = profile_get_double("minx", area_settings.minx);
        area_settings.miny = profile_get_double("miny", area_settings.miny);
        area_settings.maxx = profile_get_double("maxx", area_settings.maxx);
        area_settings.maxy = profile_get_double("maxy", area_settings.maxy);
    }
    // Steps 3 to 5.
    output_settings.ShapeType = profile_get_int("LastShapeType", output_settings.ShapeType);
    attribute_settings.UseUserDefinedAttribs = profile_get_int("UseUserDefinedAttribs", 0);
    settle_shape_type();
    derive_output_values();
    // Step 6.
    output_settings.working_OneShapefilePerLayer =
        profile_get_int("OneShapefilePerLayer", output_settings.working_OneShapefilePerLayer);
    attribute_settings.working_ElevationTreatment =
        profile_get_int("ElevationTreatment", attribute_settings.working_ElevationTreatment);
    profile_get_string("Pens", filter_settings.Pens, filter_settings.Pens, PENS_SIZE);
    // "PDR_TEXT.DEF" leaves the pens to the run: without the key the pen choice in force (a batch /P= among
    // them) stays, as the Pens list above does.
    filter_settings.TransAllPens =
        profile_get_int("TransAllPens", text_pass() ? filter_settings.TransAllPens : 1);
    // Steps 7 and 8.
    read_class_section(output_class, 1);
    settle_text_type();
    // Step 9.
    if (read_class_layer_selection(current_class()) == -1)
        read_class_layer_selection(DEFAULT_CLASS_INDEX);
    // Step 10.
    read_class_attrib_source(output_class);
    read_standard_field_names();
    read_text_field_names();
    read_insert_field_names();
    // Step 11.
    read_xdata_settings(1);
    // Steps 12 and 13.
    if (!text_pass() && drawing_settings_hooks.update_main_window)
        drawing_settings_hooks.update_main_window(window);
    if (output_settings.SaveFileType == SAVE_XYZ)
        text_settings.ExplodeTextMethod = 0;
    return 1;
}

int read_class_layer_selection(int class_index) {
    select_class_section(class_index, "TransLayers");
    if (class_index >= 0 && class_index < OUTPUT_CLASS_COUNT && profile_get_int("TransAllLayers", -1) == -1) {
        profile_set_section(MAIN_SECTION);
        return -1;
    }
    set_trans_all_layers(profile_get_int("TransAllLayers", trans_all_layers()));
    const int n = layers_loaded();
    if (trans_all_layers() == LAYERS_SELECTED) {
        for (int i = 0; i < n; i++) {
            char key[LAYER_KEY_SIZE];
            layer_setting_key(layer_name(i), key, sizeof key);
            set_layer_translated(i, profile_get_int(key, layer_translated(i)) ? 1 : 0);
        }
    } else if (trans_all_layers() == LAYERS_ALL) {
        for (int i = 0; i < n; i++)
            set_layer_translated(i, 1);
    }
    profile_set_section(MAIN_SECTION);
    return 0;
}

void read_xdata_settings(int per_drawing_file) {
    // Step 1.
    int version = settings_file_version();
    if (version >= 0 && version < OLDER_XDATA_FORM_BELOW) {
        // Step 2: the older form.
        profile_set_section("XdataFields");
        xdata_settings.Xdata = profile_get_int("Xdata", xdata_settings.Xdata);
        if (xdata_settings.Xdata) {
            profile_set_section("XData");
            profile_get_string("AppidDefault", "ACAD", xdata_settings.AppidDefault, XDATA_APPID_SIZE);
            copy_bounded(xdata_settings.Appid, xdata_settings.AppidDefault, XDATA_APPID_SIZE - 1);
            profile_get_string("Appid", xdata_settings.Appid, xdata_settings.Appid, XDATA_APPID_SIZE);
            xdata_settings.xdataformat = profile_get_int("XdataFormat", xdata_settings.xdataformat);
            if (version < XDATA_FORMAT_RAISED_BELOW)
                xdata_settings.xdataformat++;
            build_fields();
        }
    } else if (per_drawing_file) {
        // Step 3.
        read_drawing_xdata_values();
        build_fields();
    } else {
        // Step 4.
        profile_set_section("Xdata");
        xdata_settings.Xdata = profile_get_int("xdata", xdata_settings.Xdata);
        profile_get_string("Appid", "ADE", xdata_settings.Appid, XDATA_APPID_SIZE);
        xdata_settings.xdataformat = profile_get_int("xdataformat", 1);
        const char *suffix = layout_section_suffix(xdata_settings.xdataformat);
        if (suffix)
            profile_set_section(suffix);
        build_fields();
    }
    profile_set_section(MAIN_SECTION);
}

void read_attrib_tag_selection() {
    profile_selection_keeper keep;
    select_selection_file();
    int c = current_class();
    select_class_section(c, "AttribFields");
    if (!key_present("num"))
        select_class_section(DEFAULT_CLASS_INDEX, "AttribFields");
    int num = profile_get_int("num", 0);
    int n = tag_count(0);
    for (int j = 0; j < num; j++) {
        char name[XDATA_NAME_SIZE];
        profile_get_indexed_string(j, "", name, sizeof name);
        if (!name[0])
            continue;
        for (int i = 0; i < n; i++)
            if (strcasecmp(tag_name(i), name) == 0 && drawing_settings_hooks.select_attrib_tag)
                drawing_settings_hooks.select_attrib_tag(i, 1);
    }
    if (c == CLASS_POINT) {
        select_class_section(c, "AttribFields");
        attribute_settings.PointAttribsCriteria =
            profile_get_int("PointAttribsCriteria", attribute_settings.PointAttribsCriteria);
    }
}

void read_xdata_field_selection() {
    profile_selection_keeper keep;
    select_selection_file();
    int c = current_class();
    select_class_section(c, "XdataFields");
    if (!key_present("num"))
        c = DEFAULT_CLASS_INDEX;
    select_class_section(c, "XdataFields");
    int num = profile_get_int("num", 0);
    int n = field_count();
    switch (xdata_settings.xdataformat) {
    case XDATA_LAYOUT_NAMED:
    case XDATA_LAYOUT_NAMED_ALT:
        select_class_section(c, "XdataFieldsTypes12");
        select_fields_by_name(num);
        break;
    case XDATA_LAYOUT_SINGLE: {
        select_class_section(c, "XdataFieldsType3");
        char name[XDATA_NAME_SIZE];
        const char *fallback = info_name(0)[0] ? info_name(0) : "Field 1";
        profile_get_string("fieldname", fallback, name, sizeof name);
        name_field(0, name);
        select_field(0, 1);
        break;
    }
    case XDATA_LAYOUT_NUMBERED:
        select_class_section(c, "XdataFieldsType4");
        read_selection_flags(n);
        select_class_section(c, "XdataType4FieldNames");
        for (int i = 0; i < n; i++) {
            if (!field_selected(i))
                continue;
            char fallback[XDATA_NAME_SIZE], name[XDATA_NAME_SIZE];
            if (info_name(i)[0])
                copy_bounded(fallback, info_name(i), XDATA_NAME_SIZE - 1);
            else
                std::snprintf(fallback, sizeof fallback, "Field %d", i + 1);
            profile_get_indexed_string(i, fallback, name, sizeof name);
            name_field(i, name);
        }
        break;
    case XDATA_LAYOUT_URL:
        read_url_field_names();
        select_class_section(c, "XdataFieldsTypeURL");
        read_selection_flags(n < 3 ? n : 3);
        break;
    default:
        break;
    }
}

void read_url_field_names() {
    profile_selection_keeper keep;
    std::string section = class_section(current_class(), "XdataTypeURLFieldNames");
    profile_set_section(section.c_str());
    bool per_drawing = settings_file_path[0] && strcasecmp(profile_file_path, settings_file_path) == 0;
    if (per_drawing && !key_present("URL")) {
        profile_set_section("XdataTypeURLFieldNames");
        if (!key_present("URL")) {
            profile_set_file(ini_file_path);
            profile_set_section(section.c_str());
        }
    }
    for (int i = 0; i < 3; i++) {
        char name[XDATA_NAME_SIZE];
        const char *fallback = info_name(i)[0] ? info_name(i) : url_keys[i];
        profile_get_string(url_keys[i], fallback, name, sizeof name);
        name_field(i, name);
    }
}
