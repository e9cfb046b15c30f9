// The rules of the main window without its window (see browser_rules.h).
#include "app/browser_rules.h"

#include <cctype>
#include <cstring>
#include <string>

#include "app/batch_args.h"
#include "app/startup.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/run.h"
#include "engine/summary.h"

namespace {

// Shape types by list position 0..17; the suffixes of [shpout_default_naming] use the same positions.
const int combo_shape_types[18] = {0, 1, 3, 5, 8, 11, 13, 15, 18, 21, 23, 25, 28, 31, 2, 4, 6, 7};

const char *const xyz_extensions[3] = {".xyz", ".csv", ".txt"};

int same_text_nocase(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return 0;
    return *a == *b ? 1 : 0;
}

// The extension of path without its dot, or "" when its last element has none.
std::string extension_of(const char *path)
{
    const char *element = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            element = p + 1;
    const char *dot = std::strrchr(element, '.');
    return dot != nullptr ? std::string(dot + 1) : std::string();
}

} // namespace

int shape_type_to_combo_index(int shape_type)
{
    for (int i = 0; i < 18; ++i)
        if (combo_shape_types[i] == shape_type)
            return i;
    return 1;
}

int shape_type_2d(int shape_type)
{
    switch (shape_type) {
    case 11: case 21: return 1;
    case 13: case 23: return 3;
    case 15: case 25: case 31: return 5;
    case 18: case 28: return 8;
    case 6: case 7: return 4;
    default: return shape_type;
    }
}

int shape_type_for_kind(int kind, int flg3d, int save_file_type, int explode_text)
{
    switch (kind) {
    case KIND_TEXT_LABELS:
        if (flg3d && (save_file_type == SAVE_BLANKING || save_file_type == SAVE_XYZ))
            return explode_text ? 7 : 6;
        return explode_text ? 4 : 2;
    case KIND_MULTIPATCH:
        return 31;
    case KIND_POINTS: return flg3d ? 11 : 1;
    case KIND_LINES: return flg3d ? 13 : 3;
    case KIND_POLYGONS: return flg3d ? 15 : 5;
    case 4: return flg3d ? 18 : 8;
    default: return output_settings.ShapeType;
    }
}

void derive_shape_type()
{
    output_settings.ShapeType = shape_type_for_kind(output_kind, output_settings.flg3D, output_settings.SaveFileType,
                                                    text_settings.ExplodeTextMethod);
    derive_output_values();
}

const char *output_format_extension(int save_file_type)
{
    if (save_file_type == SAVE_SHAPEFILE)
        return ".shp";
    if (save_file_type == SAVE_BLANKING)
        return ".bln";
    int e = output_settings.xyzExtension;
    return xyz_extensions[e >= 0 && e <= 2 ? e : 0];
}

int make_output_name(const char *input, char *result)
{
    result[0] = '\0';
    std::string name = input != nullptr ? input : "";
    if (output_folder_override.on) {
        char file[PATH_SIZE];
        path_file_name(name.c_str(), file);
        char joined[PATH_SIZE];
        if (!path_join(output_folder_override.folder, file, joined))
            return 0;
        name = joined;
    }
    name = make_typed_output_name(name, shape_type_to_combo_index(output_settings.ShapeType));
    if (name.size() >= static_cast<size_t>(PATH_SIZE))
        return 0;
    copy_bounded(result, name.c_str(), PATH_SIZE - 1);
    return 1;
}

void fit_output_class_to_format()
{
    int &type = output_settings.ShapeType;
    int format = output_settings.SaveFileType;
    if (output_kind == KIND_MULTIPATCH && format == SAVE_XYZ) {
        output_kind = KIND_POINTS;
        type = 1;
    } else if (output_kind == KIND_TEXT_LABELS && format == SAVE_SHAPEFILE) {
        if (type == 6)
            type = 2;
        else if (type == 7)
            type = 4;
    } else if (output_kind == KIND_TEXT_LABELS && format == SAVE_XYZ && output_settings.flg3D) {
        if (type == 2)
            type = 6;
        else if (type == 4)
            type = 7;
    }
    derive_output_values();
}

int three_d_enabled(int kind, int save_file_type)
{
    if (kind == KIND_MULTIPATCH)
        return 0;
    if (kind == KIND_TEXT_LABELS && save_file_type == SAVE_SHAPEFILE)
        return 0;
    return 1;
}

int multipatch_enabled(int save_file_type)
{
    return save_file_type != SAVE_XYZ ? 1 : 0;
}

int save_dialog_choice(char *path, int filter_index)
{
    std::string ext = extension_of(path);
    if (ext.empty()) {
        if (filter_index >= 1 && filter_index <= 3)
            output_settings.SaveFileType = filter_index - 1;
        const char *add = output_format_extension(output_settings.SaveFileType);
        if (std::strlen(path) + std::strlen(add) >= static_cast<size_t>(PATH_SIZE))
            return -1;
        std::strcat(path, add);
        return 1;
    }
    if (same_text_nocase(ext.c_str(), "shp"))
        output_settings.SaveFileType = SAVE_SHAPEFILE;
    else if (same_text_nocase(ext.c_str(), "bln"))
        output_settings.SaveFileType = SAVE_BLANKING;
    else if (same_text_nocase(ext.c_str(), "xyz") || same_text_nocase(ext.c_str(), "csv") ||
             same_text_nocase(ext.c_str(), "txt"))
        output_settings.SaveFileType = SAVE_XYZ;
    return 0;
}

const char *save_filter_extension(int filter_index)
{
    switch (filter_index) {
    case 1: return "shp";
    case 2: return "bln";
    case 3: return output_format_extension(SAVE_XYZ) + 1;
    default: return nullptr;
    }
}

void replace_extension(char *name, int size, const char *ext)
{
    if (name == nullptr || ext == nullptr || size <= 0)
        return;
    std::string text = name;
    size_t element = text.find_last_of("\\/:");
    size_t dot = text.rfind('.');
    if (dot != std::string::npos && (element == std::string::npos || dot > element))
        text.erase(dot);
    if (text.empty())
        return;
    text += ".";
    text += ext;
    if (text.size() >= static_cast<size_t>(size))
        return;
    std::strcpy(name, text.c_str());
}

void fit_shape_type_to_3d()
{
    int &type = output_settings.ShapeType;
    int z_type = (type >= 11 && type <= 30) || type == 6 || type == 7;
    if (!output_settings.flg3D && z_type)
        type = shape_type_2d(type);
    else if (!((type >= 11 && type <= 30) || type == 6 || type == 7))
        output_settings.flg3D = 0;
    derive_output_values();
}

void reread_last_shape_type()
{
    profile_set_file(ini_file_path);
    profile_set_section("LastTrans");
    output_settings.ShapeType = profile_get_int("LastShapeType", output_settings.ShapeType);
    profile_set_section("plndr");
    fit_shape_type_to_3d();
}

void apply_last_translation(const char *selected_path)
{
    read_last_translation();
    fit_shape_type_to_3d();
    clipping_method_in_force =
        output_kind == KIND_LINES ? area_settings.ClippingMethodLines : area_settings.ClippingMethodPolygon;
    char last[PATH_SIZE], selected[PATH_SIZE];
    path_file_name(path_settings.LastFile, last);
    path_file_name(selected_path != nullptr ? selected_path : "", selected);
    int same = last[0] != '\0' && same_text_nocase(last, selected);
    if (!same)
        area_settings.WholeArea = 1;
    if (!same || area_settings.WholeArea) {
        area_settings.minx = drawing_extmin.x;
        area_settings.miny = drawing_extmin.y;
        area_settings.maxx = drawing_extmax.x;
        area_settings.maxy = drawing_extmax.y;
    }
}

int selection_repeats(char *last, const char *path)
{
    if (path != nullptr && path[0] != '\0' && last[0] != '\0' && same_text_nocase(last, path)) {
        last[0] = '\0';
        return 1;
    }
    copy_bounded(last, path != nullptr ? path : "", PATH_SIZE - 1);
    return 0;
}
