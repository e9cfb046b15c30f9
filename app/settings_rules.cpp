// Rules of the Settings and XYZ settings dialogs (see settings_rules.h): kept apart from the dialog
// procedures so that the mappings, checks and the keys written are tested natively.
#include "app/settings_rules.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/profile.h"
#include "core/settings.h"
#include "engine/projection.h"
#include "engine/run.h"

const char *const output_format_names[OUTPUT_FORMAT_ENTRIES] = {"ESRI Shapefile (SHP)", "Surfer Blanking (BLN)",
                                                                "XYZ"};
const char *const blanking_format_names[BLANKING_ENTRIES] = {"Blank Inside (1)", "Blank Outside (0)"};
const char *const projection_names[PROJECTION_ENTRIES] = {
    "No Projection", "Simple X,Y scaling - Inverse (values in plandor.ini)", "UTM WGS84/NAD83 to Lat/Long",
    "NZ Map Grid to Lat/Long"};
const char *const xyz_data_format_names[XYZ_DATA_FORMAT_ENTRIES] = {"Raw", "Move to (0), Draw to (1)"};
const char *const xyz_attribute_names[XYZ_ATTRIBUTE_ENTRIES] = {"Separate line", "Same line as XYZ values"};
const char *const xyz_extension_names[XYZ_EXTENSION_ENTRIES] = {".xyz", ".csv", ".txt"};

int settings_zone_suggested = 0;

namespace {

void (*previous_forget_hook)() = nullptr; // the drawing reset's hook before ours

// A new drawing gets its own suggestion. Other modules chain the same hook; the guard cuts a ring.
void forget_zone_suggestion()
{
    static bool running = false;
    if (running)
        return;
    running = true;
    settings_zone_suggested = 0;
    if (previous_forget_hook)
        previous_forget_hook();
    running = false;
}

int magnitude(int value)
{
    return value < 0 ? -value : value;
}

} // namespace

void settings_rules_reset()
{
    settings_zone_suggested = 0;
}

void settings_rules_install()
{
    if (run_hooks.forget_drawing_selections == forget_zone_suggestion)
        return;
    previous_forget_hook = run_hooks.forget_drawing_selections;
    run_hooks.forget_drawing_selections = forget_zone_suggestion;
}

// ---------------------------------------------------------------------------------------------------------
// Lists and enable rules
// ---------------------------------------------------------------------------------------------------------

int blanking_list_position(int blanking_format)
{
    return blanking_format == 1 ? 0 : 1;
}

int blanking_format_of_position(int position)
{
    return position == 0 ? 1 : position == 1 ? 0 : -1;
}

int projection_list_position(int projection)
{
    return projection <= 0 && projection > -PROJECTION_ENTRIES ? -projection : -1;
}

int projection_of_position(int position)
{
    return position > 0 && position < PROJECTION_ENTRIES ? -position : 0;
}

int xyz_attribute_list_position(int ent_hdr_format)
{
    return ent_hdr_format > 0 ? 1 : 0;
}

int xyz_attribute_format_of_position(int position)
{
    return position == 1 ? 2 : 0;
}

int settings_unit_enabled(int projection)
{
    return magnitude(projection) >= 2;
}

int settings_zone_enabled(int projection)
{
    return magnitude(projection) == 2;
}

int settings_xyz_button_enabled(int save_file_type)
{
    return save_file_type == SAVE_XYZ;
}

int settings_subtype_enabled(int save_file_type)
{
    return save_file_type == SAVE_BLANKING;
}

// ---------------------------------------------------------------------------------------------------------
// Cancel
// ---------------------------------------------------------------------------------------------------------

// Unit and BlankingFormat are kept too: the zone suggestion and the sub-type list change them while the
// dialog is open, and Cancel is to leave every setting as the dialog found it.
void settings_snapshot_take(settings_snapshot_rec *s)
{
    const geometry_settings_rec &g = geometry_settings;
    const projection_settings_rec &p = projection_settings;
    *s = {g.Degrees, g.BaseDir, g.UCS, g.CoordsOffset, g.CloseUnclosedPolys, text_settings.MapUnfoundFontstoDefault,
          output_settings.SaveFileType, p.Projection, p.UTMZone, p.ProjDefault, p.Unit,
          output_settings.BlankingFormat};
}

void settings_snapshot_restore(const settings_snapshot_rec &s)
{
    geometry_settings_rec &g = geometry_settings;
    projection_settings_rec &p = projection_settings;
    g.Degrees = s.Degrees;
    g.BaseDir = s.BaseDir;
    g.UCS = s.UCS;
    g.CoordsOffset = s.CoordsOffset;
    g.CloseUnclosedPolys = s.CloseUnclosedPolys;
    text_settings.MapUnfoundFontstoDefault = s.MapUnfoundFontstoDefault;
    output_settings.SaveFileType = s.SaveFileType;
    p.Projection = s.Projection;
    p.UTMZone = s.UTMZone;
    p.ProjDefault = s.ProjDefault;
    p.Unit = s.Unit;
    output_settings.BlankingFormat = s.BlankingFormat;
}

void xyz_snapshot_take(xyz_snapshot_rec *s)
{
    const output_settings_rec &o = output_settings;
    *s = {o.DataFormat, o.xyzExtension, o.ChainLines, o.EntHdrFormat, o.XYZFileHeader};
}

void xyz_snapshot_restore(const xyz_snapshot_rec &s)
{
    output_settings_rec &o = output_settings;
    o.DataFormat = s.DataFormat;
    o.xyzExtension = s.xyzExtension;
    o.ChainLines = s.ChainLines;
    o.EntHdrFormat = s.EntHdrFormat;
    o.XYZFileHeader = s.XYZFileHeader;
}

// ---------------------------------------------------------------------------------------------------------
// OK
// ---------------------------------------------------------------------------------------------------------

int settings_write_ok_keys(int projection_default_before)
{
    if (!ini_file_path[0])
        return 0;
    const projection_settings_rec &p = projection_settings;
    const geometry_settings_rec &g = geometry_settings;
    int ok = 1;
    profile_set_file(ini_file_path);
    if (p.SupportProjections) {
        profile_set_section("Projection");
        ok &= profile_put_int("Unit", p.Unit);
        ok &= profile_put_int("UTMZone", p.UTMZone);
    }
    profile_set_section("plndr");
    ok &= profile_put_int("CloseUnclosedPolys", g.CloseUnclosedPolys);
    ok &= profile_put_int("MapUnfoundFontstoDefault", text_settings.MapUnfoundFontstoDefault);
    ok &= profile_put_int("Degrees", g.Degrees);
    ok &= profile_put_int("BaseDir", g.BaseDir);
    ok &= profile_put_int("UCS", g.UCS);
    ok &= profile_put_int("CoordsOffset", g.CoordsOffset);
    if (g.CoordsOffset) {
        ok &= profile_put_double("xCoordOffset", g.xCoordOffset);
        ok &= profile_put_double("yCoordOffset", g.yCoordOffset);
    }
    if (p.SupportProjections) {
        profile_set_section("Projection");
        ok &= profile_put_int("ProjDefault", p.ProjDefault);
        if (p.ProjDefault) {
            ok &= profile_put_int("Projection", p.Projection);
            ok &= profile_put_int("Unit", p.Unit);
            ok &= profile_put_int("UTMZone", p.UTMZone);
        } else if (projection_default_before) {
            // The exit writer keeps a projection only as a default; a start before any translation would
            // otherwise read back the default the user has just given up.
            ok &= profile_put_int("Projection", 0);
        }
    }
    profile_set_section("plndr");
    return profile_flush(ini_file_path) && ok;
}

int settings_parse_offset(const char *text, double *value)
{
    if (!text)
        return 0;
    const char *first = text;
    while (*first == ' ' || *first == '\t')
        ++first;
    const char *last = first + std::strlen(first);
    while (last > first && (last[-1] == ' ' || last[-1] == '\t'))
        --last;
    if (first < last && *first == '+')
        ++first; // from_chars takes no plus sign; a user may well type one
    double v = 0;
    std::from_chars_result r = std::from_chars(first, last, v);
    // An offset of "nan" or "inf" would turn every output coordinate into it.
    if (r.ec != std::errc() || r.ptr != last || first == last || !std::isfinite(v))
        return 0;
    *value = v;
    return 1;
}

void settings_force_text_method()
{
    if (output_settings.SaveFileType != SAVE_SHAPEFILE)
        text_settings.ExplodeTextMethod = 0;
}

// ---------------------------------------------------------------------------------------------------------
// XYZ dialog
// ---------------------------------------------------------------------------------------------------------

// Digits are added one at a time and refused past the range, so a long number never wraps into it.
int xyz_parse_decimal_places(const char *text, int *decimals)
{
    if (!text)
        return 0;
    const char *c = text;
    while (*c == ' ' || *c == '\t')
        ++c;
    if (!std::isdigit(static_cast<unsigned char>(*c)))
        return 0;
    int value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
        value = value * 10 + (*c - '0');
        if (value > MAX_DECIMAL_PLACES)
            return 0;
    }
    while (*c == ' ' || *c == '\t')
        ++c;
    if (*c != '\0')
        return 0;
    *decimals = value;
    return 1;
}

void xyz_example_lines(int data_format, int file_header, int ent_hdr_format, xyz_example_rec *e)
{
    int d = data_format == 1 ? 1 : 0;
    *e = {};
    e->description = STR_XYZ_DESCRIPTION + d;
    int line = 0;
    if (file_header)
        e->lines[line++] = STR_XYZ_HEADER + d;
    for (int i = 0; i < 5; ++i)
        e->lines[line++] = STR_XYZ_LINES + 5 * d + i;
    int b = ent_hdr_format > 0 ? STR_XYZ_SAME_LINE : STR_XYZ_SEPARATE_LINE;
    e->attrib_explanation = b;
    line = 0;
    if (file_header)
        e->attrib_lines[line++] = STR_XYZ_ATTRIB_HEADER + d;
    for (int i = 0; i < 4; ++i)
        e->attrib_lines[line++] = b + 1 + 4 * d + i;
}

// ---------------------------------------------------------------------------------------------------------
// Zone suggestion
// ---------------------------------------------------------------------------------------------------------

int settings_zone_suggestion_due(int projection)
{
    if (magnitude(projection) != 2 || settings_zone_suggested)
        return 0;
    settings_zone_suggested = 1;
    return 1;
}

void settings_apply_zone_suggestion(int found, int central_meridian, int southern, int unit_row, int reset_unit)
{
    projection_settings_rec &p = projection_settings;
    if (found) {
        p.UTMZone = utm_zone_index(central_meridian, southern);
        if (unit_row >= 0 && unit_row < UNIT_COUNT)
            p.Unit = unit_row;
    } else if (reset_unit) {
        p.Unit = UNIT_METRES;
    }
}

void utm_zone_name(int entry, char name[4])
{
    name[0] = '\0';
    if (entry < 0 || entry >= UTM_ZONE_ENTRIES)
        return;
    std::snprintf(name, 4, "%02d%c", entry % 60 + 1, entry < 60 ? 'N' : 'S');
}

void settings_prepare_zone()
{
    if (projection_settings.UTMZone < 0)
        projection_settings.UTMZone = 0;
}
