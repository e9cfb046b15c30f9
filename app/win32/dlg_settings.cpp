// Win32 front end: the Settings dialog and the XYZ settings dialog it opens. The lists change their settings
// at once; the Settings dialog's OK writes its keys into the program settings file and Cancel puts back what
// it found; the mappings, checks and keys are app/settings_rules.cpp.
#include "app/win32/frontend.h"

#include <cstdio>

#include "app/help.h"
#include "app/settings_rules.h"
#include "app/strings.h"
#include "core/settings.h"
#include "engine/projection.h"
#include "resources/resource.h"
#include "resources/settings_resource.h"

namespace {

settings_snapshot_rec settings_kept; // the Settings dialog's values at its opening
int projection_default_kept = 0;     // ProjDefault at its opening
xyz_snapshot_rec xyz_kept;           // the XYZ dialog's values at its opening

void check_box(HWND dialog, int id, int on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

int checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void enable(HWND dialog, int id, int on)
{
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

void show(HWND dialog, int id)
{
    ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
}

int list_position(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

void select_position(HWND dialog, int id, int position)
{
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

void fill_list(HWND dialog, int id, const char *const *names, int count, int position)
{
    SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        combo_add_string(dialog, id, names[i]);
    select_position(dialog, id, position >= 0 && position < count ? position : -1);
}

// ---------------------------------------------------------------------------------------------------------
// Settings dialog
// ---------------------------------------------------------------------------------------------------------

void update_format_controls(HWND dialog)
{
    int format = output_settings.SaveFileType;
    enable(dialog, IDC_SET_XYZ, settings_xyz_button_enabled(format));
    int subtype = settings_subtype_enabled(format);
    enable(dialog, IDC_SET_SUBTYPE, subtype);
    enable(dialog, IDC_SET_SUBTYPE_LABEL, subtype);
    if (subtype)
        fill_list(dialog, IDC_SET_SUBTYPE, blanking_format_names, BLANKING_ENTRIES,
                  blanking_list_position(output_settings.BlankingFormat));
    else
        SendDlgItemMessageA(dialog, IDC_SET_SUBTYPE, CB_RESETCONTENT, 0, 0);
}

void update_offset_controls(HWND dialog)
{
    int on = geometry_settings.CoordsOffset;
    static const int ids[] = {IDC_SET_OFFSET_X, IDC_SET_OFFSET_Y, IDC_SET_OFFSET_X_LABEL, IDC_SET_OFFSET_Y_LABEL};
    for (int id : ids)
        enable(dialog, id, on);
}

// The projection block of the drawing, asked once per drawing while UTM is chosen; reset_unit is the list
// change's rule (metres when the drawing has no block).
void suggest_zone(HWND dialog, int reset_unit)
{
    if (!settings_zone_suggestion_due(projection_settings.Projection))
        return;
    int kind = 0, meridian = 0, southern = 0, unit = UNIT_METRES;
    int found = read_projection_info_block(&kind, &meridian, &southern, &unit);
    settings_apply_zone_suggestion(found, meridian, southern, unit, reset_unit);
    select_position(dialog, IDC_SET_UNIT, projection_settings.Unit);
}

void init_projection_controls(HWND dialog)
{
    projection_settings_rec &p = projection_settings;
    static const int ids[] = {IDC_SET_PROJECTION, IDC_SET_PROJECTION_GROUP, IDC_SET_UNIT, IDC_SET_UNIT_LABEL,
                              IDC_SET_ZONE, IDC_SET_ZONE_LABEL, IDC_SET_PROJ_DEFAULT};
    for (int id : ids)
        show(dialog, id);
    fill_list(dialog, IDC_SET_PROJECTION, projection_names, PROJECTION_ENTRIES, projection_list_position(p.Projection));
    fill_unit_combo(dialog, p.Unit);
    enable(dialog, IDC_SET_UNIT, settings_unit_enabled(p.Projection));
    enable(dialog, IDC_SET_UNIT_LABEL, settings_unit_enabled(p.Projection));
    enable(dialog, IDC_SET_ZONE, settings_zone_enabled(p.Projection));
    enable(dialog, IDC_SET_ZONE_LABEL, settings_zone_enabled(p.Projection));
    suggest_zone(dialog, 0);
    settings_prepare_zone();
    fill_utm_zone_combo(dialog, p.UTMZone);
    check_box(dialog, IDC_SET_PROJ_DEFAULT, p.ProjDefault);
}

// Without projections their group is not shown: the buttons move up into its place and the dialog shrinks.
void close_projection_gap(HWND dialog)
{
    RECT gap = {0, 0, 0, 80}; // from the group's top to the buttons' top, in dialog units
    MapDialogRect(dialog, &gap);
    int dy = gap.bottom;
    for (int id : {IDOK, IDCANCEL, IDC_DLG_HELP}) {
        HWND item = GetDlgItem(dialog, id);
        RECT r;
        GetWindowRect(item, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
        SetWindowPos(item, nullptr, r.left, r.top - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    RECT w;
    GetWindowRect(dialog, &w);
    SetWindowPos(dialog, nullptr, 0, 0, w.right - w.left, w.bottom - w.top - dy, SWP_NOMOVE | SWP_NOZORDER);
}

void settings_init(HWND dialog)
{
    settings_rules_install();
    settings_snapshot_take(&settings_kept);
    projection_default_kept = projection_settings.ProjDefault;
    const geometry_settings_rec &g = geometry_settings;
    fill_list(dialog, IDC_SET_FORMAT, output_format_names, OUTPUT_FORMAT_ENTRIES, output_settings.SaveFileType);
    update_format_controls(dialog);
    CheckRadioButton(dialog, IDC_SET_DEGREES, IDC_SET_RADIANS, g.Degrees == 1 ? IDC_SET_DEGREES : IDC_SET_RADIANS);
    check_box(dialog, IDC_SET_ANGLE_X_AXIS, g.BaseDir == 0);
    check_box(dialog, IDC_SET_ANGLE_BASE, g.BaseDir != 0);
    check_box(dialog, IDC_SET_UCS, g.UCS);
    check_box(dialog, IDC_SET_CLOSE_POLYS, g.CloseUnclosedPolys);
    check_box(dialog, IDC_SET_MAP_FONTS, text_settings.MapUnfoundFontstoDefault);
    check_box(dialog, IDC_SET_OFFSET, g.CoordsOffset);
    char text[64];
    std::snprintf(text, sizeof text, "%lf", g.xCoordOffset);
    SetDlgItemTextA(dialog, IDC_SET_OFFSET_X, text);
    std::snprintf(text, sizeof text, "%lf", g.yCoordOffset);
    SetDlgItemTextA(dialog, IDC_SET_OFFSET_Y, text);
    update_offset_controls(dialog);
    if (projection_settings.SupportProjections)
        init_projection_controls(dialog);
    else
        close_projection_gap(dialog);
    ShowWindow(GetDlgItem(dialog, IDC_SET_SUGGEST), SW_HIDE);
}

// While the dialog is open Projection holds the list position; OK turns it into the value.
void on_projection_change(HWND dialog)
{
    int position = list_position(dialog, IDC_SET_PROJECTION);
    if (position < 0)
        return;
    projection_settings.Projection = position;
    enable(dialog, IDC_SET_UNIT, settings_unit_enabled(position));
    enable(dialog, IDC_SET_UNIT_LABEL, settings_unit_enabled(position));
    enable(dialog, IDC_SET_ZONE, settings_zone_enabled(position));
    enable(dialog, IDC_SET_ZONE_LABEL, settings_zone_enabled(position));
    suggest_zone(dialog, 1);
    select_position(dialog, IDC_SET_ZONE, projection_settings.UTMZone);
}

void read_offset(HWND dialog, int id, double *value)
{
    char text[256] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    settings_parse_offset(text, value);
}

void settings_ok(HWND dialog)
{
    projection_settings_rec &p = projection_settings;
    if (p.SupportProjections) {
        int position = list_position(dialog, IDC_SET_PROJECTION);
        if (position >= 0)
            p.Projection = projection_of_position(position);
        position = list_position(dialog, IDC_SET_UNIT);
        if (position >= 0)
            p.Unit = position;
        position = list_position(dialog, IDC_SET_ZONE);
        if (settings_zone_enabled(p.Projection) && position >= 0)
            p.UTMZone = position;
    }
    if (geometry_settings.CoordsOffset) {
        read_offset(dialog, IDC_SET_OFFSET_X, &geometry_settings.xCoordOffset);
        read_offset(dialog, IDC_SET_OFFSET_Y, &geometry_settings.yCoordOffset);
    }
    settings_write_ok_keys(projection_default_kept);
    settings_force_text_method();
    EndDialog(dialog, 1);
}

INT_PTR settings_command(HWND dialog, int id, int code)
{
    geometry_settings_rec &g = geometry_settings;
    switch (id) {
    case IDC_SET_FORMAT: {
        int position = list_position(dialog, id);
        if (code == CBN_SELCHANGE && position >= 0 && position != output_settings.SaveFileType) {
            output_settings.SaveFileType = position;
            update_format_controls(dialog);
        }
        return TRUE;
    }
    case IDC_SET_SUBTYPE: {
        int format = blanking_format_of_position(list_position(dialog, id));
        if (code == CBN_SELCHANGE && output_settings.SaveFileType == SAVE_BLANKING && format >= 0)
            output_settings.BlankingFormat = format;
        return TRUE;
    }
    case IDC_SET_PROJECTION:
        if (code == CBN_SELCHANGE)
            on_projection_change(dialog);
        return TRUE;
    case IDC_SET_DEGREES: g.Degrees = 1; return TRUE;
    case IDC_SET_RADIANS: g.Degrees = 0; return TRUE;
    case IDC_SET_ANGLE_X_AXIS: g.BaseDir = 0; return TRUE;
    case IDC_SET_ANGLE_BASE: g.BaseDir = 1; return TRUE;
    case IDC_SET_UCS: g.UCS = checked(dialog, id); return TRUE;
    case IDC_SET_CLOSE_POLYS: g.CloseUnclosedPolys = checked(dialog, id); return TRUE;
    case IDC_SET_MAP_FONTS: text_settings.MapUnfoundFontstoDefault = checked(dialog, id); return TRUE;
    case IDC_SET_OFFSET:
        g.CoordsOffset = checked(dialog, id);
        update_offset_controls(dialog);
        return TRUE;
    case IDC_SET_PROJ_DEFAULT: projection_settings.ProjDefault = checked(dialog, id); return TRUE;
    case IDC_SET_XYZ:
        open_sub_dialog(dialog, IDD_XYZ_SETTINGS, XYZSettingsDlg, help_context_id);
        return TRUE;
    case IDC_DLG_HELP: show_help_topic(help_context_id); return TRUE;
    case IDOK: settings_ok(dialog); return TRUE;
    case IDCANCEL:
        settings_snapshot_restore(settings_kept);
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// XYZ settings dialog
// ---------------------------------------------------------------------------------------------------------

int is_example_line(int id)
{
    return (id >= IDC_XYZ_LINE0 && id < IDC_XYZ_LINE0 + XYZ_EXAMPLE_LINES) ||
           (id >= IDC_XYZ_ATTRIB_LINE0 && id < IDC_XYZ_ATTRIB_LINE0 + XYZ_EXAMPLE_LINES);
}

void show_text(HWND dialog, int id, int string)
{
    SetDlgItemTextA(dialog, id, string ? load_string(string) : "");
}

void draw_xyz_examples(HWND dialog)
{
    const output_settings_rec &o = output_settings;
    xyz_example_rec e;
    xyz_example_lines(o.DataFormat, o.XYZFileHeader, o.EntHdrFormat, &e);
    show_text(dialog, IDC_XYZ_DESCRIPTION, e.description);
    show_text(dialog, IDC_XYZ_EXPLANATION, e.attrib_explanation);
    for (int i = 0; i < XYZ_EXAMPLE_LINES; ++i) {
        show_text(dialog, IDC_XYZ_LINE0 + i, e.lines[i]);
        show_text(dialog, IDC_XYZ_ATTRIB_LINE0 + i, e.attrib_lines[i]);
    }
}

void xyz_init(HWND dialog)
{
    const output_settings_rec &o = output_settings;
    xyz_snapshot_take(&xyz_kept);
    fill_list(dialog, IDC_XYZ_DATA_FORMAT, xyz_data_format_names, XYZ_DATA_FORMAT_ENTRIES, o.DataFormat);
    check_box(dialog, IDC_XYZ_CHAIN, o.ChainLines);
    char text[32];
    std::snprintf(text, sizeof text, "%d", o.DecimalPlaces);
    SetDlgItemTextA(dialog, IDC_XYZ_DECIMALS, text);
    fill_list(dialog, IDC_XYZ_EXTENSION, xyz_extension_names, XYZ_EXTENSION_ENTRIES, o.xyzExtension);
    fill_list(dialog, IDC_XYZ_ATTRIB_LINE, xyz_attribute_names, XYZ_ATTRIBUTE_ENTRIES,
              xyz_attribute_list_position(o.EntHdrFormat));
    check_box(dialog, IDC_XYZ_HEADER, o.XYZFileHeader);
    draw_xyz_examples(dialog);
}

// OK: the decimal places must be 0 to 16, else the dialog stays with the message in its status line.
void xyz_ok(HWND dialog)
{
    char text[1025] = "";
    GetDlgItemTextA(dialog, IDC_XYZ_DECIMALS, text, sizeof text);
    int decimals = 0;
    if (!xyz_parse_decimal_places(text, &decimals)) {
        set_status_beep(dialog, load_string(STR_DECIMAL_PLACES_RANGE));
        return;
    }
    output_settings.DecimalPlaces = decimals;
    build_number_formats(decimals);
    int extension = list_position(dialog, IDC_XYZ_EXTENSION);
    if (extension >= 0)
        output_settings.xyzExtension = extension;
    EndDialog(dialog, 1);
}

INT_PTR xyz_command(HWND dialog, int id, int code)
{
    output_settings_rec &o = output_settings;
    switch (id) {
    case IDC_XYZ_DATA_FORMAT: {
        int position = list_position(dialog, id);
        if (code == CBN_SELCHANGE && position >= 0) {
            o.DataFormat = position;
            draw_xyz_examples(dialog);
        }
        return TRUE;
    }
    case IDC_XYZ_ATTRIB_LINE: {
        int position = list_position(dialog, id);
        if (code == CBN_SELCHANGE && position >= 0) {
            o.EntHdrFormat = xyz_attribute_format_of_position(position);
            draw_xyz_examples(dialog);
        }
        return TRUE;
    }
    case IDC_XYZ_HEADER:
        o.XYZFileHeader = checked(dialog, id);
        draw_xyz_examples(dialog);
        return TRUE;
    case IDC_XYZ_CHAIN: o.ChainLines = checked(dialog, id); return TRUE;
    // Enter gives the default button's id; Esc and the close box give IDCANCEL, which must cancel too.
    case IDOK:
    case IDC_XYZ_OK: xyz_ok(dialog); return TRUE;
    case IDCANCEL:
    case IDC_XYZ_CANCEL:
        xyz_snapshot_restore(xyz_kept);
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The unit and zone lists
// ---------------------------------------------------------------------------------------------------------

void fill_unit_combo(HWND dialog, int unit_row)
{
    SendDlgItemMessageA(dialog, IDC_SET_UNIT, CB_RESETCONTENT, 0, 0);
    for (int row = 0; row < UNIT_COUNT; ++row)
        combo_add_string(dialog, IDC_SET_UNIT, unit_table[row].long_name);
    if (unit_row >= 0 && unit_row < UNIT_COUNT)
        select_position(dialog, IDC_SET_UNIT, unit_row);
}

void fill_utm_zone_combo(HWND dialog, int zone_entry)
{
    SendDlgItemMessageA(dialog, IDC_SET_ZONE, CB_RESETCONTENT, 0, 0);
    for (int entry = 0; entry < UTM_ZONE_ENTRIES; ++entry) {
        char name[4];
        utm_zone_name(entry, name);
        combo_add_string(dialog, IDC_SET_ZONE, name);
    }
    if (zone_entry >= 0 && zone_entry < UTM_ZONE_ENTRIES)
        select_position(dialog, IDC_SET_ZONE, zone_entry);
}

// ---------------------------------------------------------------------------------------------------------
// Dialog procedures
// ---------------------------------------------------------------------------------------------------------

INT_PTR CALLBACK SettingsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: settings_init(dialog); return TRUE;
    case WM_COMMAND: return settings_command(dialog, LOWORD(wparam), HIWORD(wparam));
    case WM_HELP: show_help_topic(help_context_id); return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK XYZSettingsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: xyz_init(dialog); return TRUE;
    case WM_COMMAND: return xyz_command(dialog, LOWORD(wparam), HIWORD(wparam));
    case WM_CTLCOLORSTATIC: {
        // The example lines stand on white, like the lines of a file shown in an editor.
        int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
        if (!is_example_line(id))
            return FALSE;
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetBkColor(dc, RGB(255, 255, 255));
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    }
    case WM_HELP: show_help_topic(help_context_id); return TRUE;
    }
    return FALSE;
}
