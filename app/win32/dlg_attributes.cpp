// Win32 front end: the attribute dialogs. "Attributes" and "Text Attributes" change the column masks and the
// DBF names in place and put everything back on Cancel; "Entity Specific Attributes", "Field Specification"
// and "Lineweight Settings" are opened from "Attributes". The rules are app/attribute_rules.cpp.
#include "app/win32/dlg_attributes.h"

#include <cstdio>
#include <string>

#include "app/attribute_rules.h"
#include "app/help.h"
#include "app/strings.h"
#include "app/user_table_rules.h"
#include "app/win32/dlg_data.h"
#include "app/win32/dlg_tables.h"
#include "app/win32/frontend.h"
#include "core/drawing_settings.h"
#include "core/settings.h"
#include "core/user_tables.h"
#include "core/utils.h"
#include "engine/attrib_layout.h"
#include "engine/attrib_tags.h"
#include "engine/drawing.h"
#include "engine/summary.h"
#include "engine/xdata_fields.h"
#include "resources/attributes_resource.h"
#include "resources/resource.h"
#include "resources/tables_resource.h"

int field_spec_row = STD_ELEVATION;

namespace {

constexpr int HELP_CONTEXT_XDATA = 865;        // the XDATA dialog's page of the manual
constexpr int HELP_CONTEXT_USER_TABLES = 866;  // the user-defined tables dialog's page
constexpr int STR_TEXT_OUTPUT_TYPE = 160;      // 160 + TextOutputType: what the text output does
constexpr int NAME_TEXT_SIZE = 64;             // room for a typed name; longer ones are refused anyway

// One row of the attribute dialogs: its mask bit, check box, name edit(s) and "..." button.
struct attr_row {
    int bit;      // bit of the mask the dialog edits
    int box;      // check box
    int edit;     // name edit (RGB: the first of three)
    int spec;     // "..." button, 0 when none
    int row;      // row of the column table whose name the edit shows
};

const attr_row standard_rows[ATTRIBUTES_ROW_COUNT] = {
    {ABIT_ID, IDC_ATTR_ID, IDC_ATTR_ID_NAME, 0, STD_ID},
    {ABIT_LAYER, IDC_ATTR_LAYER, IDC_ATTR_LAYER_NAME, 0, STD_LAYER},
    {ABIT_COLOR, IDC_ATTR_COLOR, IDC_ATTR_COLOR_NAME, 0, STD_COLOR},
    {ABIT_LINETYPE, IDC_ATTR_LINETYPE, IDC_ATTR_LINETYPE_NAME, 0, STD_LINETYPE},
    {ABIT_THICKNESS, IDC_ATTR_THICKNESS, IDC_ATTR_THICKNESS_NAME, 0, STD_THICKNESS},
    {ABIT_HANDLE, IDC_ATTR_HANDLE, IDC_ATTR_HANDLE_NAME, 0, STD_HANDLE},
    {ABIT_ENTITY, IDC_ATTR_ENTITY, IDC_ATTR_ENTITY_NAME, 0, STD_ENTITY},
    {ABIT_ELEVATION, IDC_ATTR_ELEVATION, IDC_ATTR_ELEVATION_NAME, IDC_ATTR_ELEVATION_SPEC, STD_ELEVATION},
    {ABIT_LINEWEIGHT, IDC_ATTR_LINEWEIGHT, IDC_ATTR_LINEWEIGHT_NAME, IDC_ATTR_LINEWEIGHT_SPEC, STD_LINEWEIGHT},
    {ABIT_LINEWIDTH, IDC_ATTR_LINEWIDTH, IDC_ATTR_LINEWIDTH_NAME, 0, STD_LINEWIDTH},
    {ABIT_RGB, IDC_ATTR_RGB, IDC_ATTR_RGB0_NAME, 0, STD_RGB0},
    {ABIT_LENGTH, IDC_ATTR_LENGTH, IDC_ATTR_LENGTH_NAME, IDC_ATTR_LENGTH_SPEC, STD_LENGTH},
    {ABIT_XCOORD, IDC_ATTR_XCOORD, IDC_ATTR_XCOORD_NAME, IDC_ATTR_XCOORD_SPEC, STD_XCOORD},
    {ABIT_YCOORD, IDC_ATTR_YCOORD, IDC_ATTR_YCOORD_NAME, IDC_ATTR_YCOORD_SPEC, STD_YCOORD},
};

// The standard rows of the text dialog (LINETYPE is in the template but hidden; ENTITY does not count).
const attr_row text_standard_rows[] = {
    standard_rows[ABIT_ID],     standard_rows[ABIT_LAYER],  standard_rows[ABIT_COLOR], standard_rows[ABIT_RGB],
    standard_rows[ABIT_ENTITY], standard_rows[ABIT_HANDLE], standard_rows[ABIT_LINETYPE]};

const attr_row text_rows[TEXT_BOX_COUNT] = {
    {0, IDC_ATTR_TEXT, IDC_ATTR_TEXT_NAME, 0, TXT_TEXTSTRING},
    {1, IDC_ATTR_TEXT_HEIGHT, IDC_ATTR_TEXT_HEIGHT_NAME, 0, TXT_HEIGHT},
    {2, IDC_ATTR_TEXT_STYLE, IDC_ATTR_TEXT_STYLE_NAME, 0, TXT_STYLE},
    {3, IDC_ATTR_TEXT_ANGLE, IDC_ATTR_TEXT_ANGLE_NAME, 0, TXT_ANGLE},
    {4, IDC_ATTR_TEXT_JUST, IDC_ATTR_TEXT_JUST_NAME, 0, TXT_JUST},
    {6, IDC_ATTR_TEXT_FONT, IDC_ATTR_TEXT_FONT_NAME, 0, TXT_FONT},
};

const attr_row insert_rows[INSERT_ATTRIB_COUNT] = {
    {0, IDC_INS_NAME, IDC_INS_NAME_EDIT, 0, INS_NAME},
    {1, IDC_INS_ROTATION, IDC_INS_ROTATION_EDIT, 0, INS_ROTATION},
    {2, IDC_INS_SCALE, IDC_INS_SCALE_EDIT, 0, INS_SCALE},
};

// What each open dialog keeps for Cancel; the dialogs are modal and each kind opens once at a time.
attributes_snapshot attributes_kept;
attributes_text_snapshot text_kept;
int insert_mask_kept;
attrib_field_def spec_kept;
int lineweight_kept;

int checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void enable(HWND dialog, int id, int on)
{
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

std::string edit_text(HWND dialog, int id)
{
    char text[NAME_TEXT_SIZE] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// The edits of a row: one, or RGB's three.
int row_edit_count(const attr_row &r, const attrib_field_def *table)
{
    return table == standard_attrib_table && r.row == STD_RGB0 ? 3 : 1;
}

// Shows a row's name(s) while its bit is on (enabled), else empty and disabled; the "..." button follows.
void show_row(HWND dialog, const attr_row &r, const attrib_field_def *table, int on, int edit_allowed = 1)
{
    for (int k = 0; k < row_edit_count(r, table); ++k) {
        SetDlgItemTextA(dialog, r.edit + k, on ? table[r.row + k].name : "");
        enable(dialog, r.edit + k, on && edit_allowed);
    }
    if (r.spec)
        enable(dialog, r.spec, on);
}

// Checks the name(s) of a checked row with problem_of; on a problem the edit gets the focus and the string
// id is returned, else 0.
int check_row_names(HWND dialog, const attr_row &r, const attrib_field_def *table, int (*problem_of)(const char *))
{
    for (int k = 0; k < row_edit_count(r, table); ++k) {
        int problem = problem_of(edit_text(dialog, r.edit + k).c_str());
        if (problem != 0) {
            SetFocus(GetDlgItem(dialog, r.edit + k));
            SendDlgItemMessageA(dialog, r.edit + k, EM_SETSEL, 0, -1);
            return problem;
        }
    }
    return 0;
}

void store_row_names(HWND dialog, const attr_row &r, attrib_field_def *table)
{
    for (int k = 0; k < row_edit_count(r, table); ++k)
        copy_bounded(table[r.row + k].name, edit_text(dialog, r.edit + k).c_str(), FIELD_KEY_SIZE - 1);
}

int name_problem(const char *name)
{
    return dbf_field_name_problem(name);
}

// The status-line form of a name check: 1 when the name is good, else the message with a beep and 0.
int row_names_ok(HWND dialog, const attr_row &r, const attrib_field_def *table)
{
    int problem = check_row_names(dialog, r, table, name_problem);
    if (problem == 0)
        return 1;
    set_status_beep(dialog, attributes_name_message(problem).c_str());
    return 0;
}

INT_PTR show_help_command(HWND dialog, int id)
{
    (void)dialog;
    if (id != IDC_ATTR_HELP)
        return FALSE;
    show_help_topic(help_context_id);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// "Attributes"
// ---------------------------------------------------------------------------------------------------------

void move_item_pixels(HWND dialog, int id, int dy)
{
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr || dy == 0)
        return;
    RECT r;
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    SetWindowPos(item, nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void resize_window_by(HWND window, int dh)
{
    RECT r;
    GetWindowRect(window, &r);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + dh,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int item_top(HWND dialog, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    return r.top;
}

// Hides the rows this output does not offer and closes the gaps, so the shown rows stand one under another.
void layout_rows(HWND dialog)
{
    int step = item_top(dialog, standard_rows[1].box) - item_top(dialog, standard_rows[0].box);
    int hidden = 0;
    for (const attr_row &r : standard_rows) {
        int shown = attributes_row_shown(r.bit, output_kind, output_settings.SaveFileType);
        int ids[5] = {r.box, r.edit, r.spec, r.row == STD_RGB0 ? r.edit + 1 : 0, r.row == STD_RGB0 ? r.edit + 2 : 0};
        for (int id : ids) {
            if (id == 0)
                continue;
            if (!shown)
                ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
            else
                move_item_pixels(dialog, id, -hidden * step);
        }
        hidden += !shown;
    }
    // The frame, the buttons under it, the status line and the dialog itself close up by the same height.
    int dy = hidden * step;
    if (dy == 0)
        return;
    resize_window_by(GetDlgItem(dialog, IDC_ATTR_STANDARD_GROUP), -dy);
    for (int id : {IDOK, IDCANCEL, IDC_ATTR_HELP, IDC_ATTR_STATUS})
        move_item_pixels(dialog, id, -dy);
    resize_window_by(dialog, -dy);
}

// The class whose ATTRIB settings the output uses.
int attribs_class()
{
    switch (output_kind) {
    case KIND_LINES: return CLASS_POLYLINE;
    case KIND_POLYGONS: return CLASS_POLYGON;
    case KIND_MULTIPATCH: return CLASS_MULTIPATCH;
    }
    return output_class == CLASS_MULTIPOINT ? CLASS_MULTIPOINT : CLASS_POINT;
}

int selected_tag_count()
{
    int n = 0;
    for (int i = 0; i < attrib_tag_count; ++i)
        n += attrib_tag_selected(i) != 0;
    return n;
}

// The "More Attributes" counts and buttons; their total.
int show_more_counts(HWND dialog)
{
    more_attributes_input in = {};
    in.output_kind = output_kind;
    in.output_class = output_class;
    int c = output_class >= 0 && output_class < OUTPUT_CLASS_COUNT ? static_cast<int>(output_class) : 0;
    in.insert_on = class_entity_switches.Insert[c];
    in.insert_mask = attribute_settings.EntAttribsInsert;
    in.tag_count = attrib_tag_count > 0 ? attrib_tag_count : 0;
    in.from_attribs = attribute_settings.AttribsFromAttribs[attribs_class()];
    in.selected_tags = selected_tag_count();
    in.app_count = working_app_count;
    in.xdata_on = xdata_settings.Xdata;
    in.selected_xdata = selected_xdata_field_count();
    in.user_on = attribute_settings.UserDefinedAttributes;
    if (in.user_on) {
        load_user_table();
        in.user_fields = user_field_count;
    }
    more_attributes_state s = more_attributes_counts(in);
    if (s.xdata_off)
        xdata_settings.Xdata = 0;
    const struct {
        int button, count;
        const more_attributes_button *state;
    } buttons[] = {{IDC_ATTR_ENT_SPECIFIC, IDC_ATTR_ENT_SPECIFIC_COUNT, &s.entity},
                   {IDC_ATTR_FROM_ATTRIBS, IDC_ATTR_FROM_ATTRIBS_COUNT, &s.attribs},
                   {IDC_ATTR_FROM_XDATA, IDC_ATTR_FROM_XDATA_COUNT, &s.xdata},
                   {IDC_ATTR_FROM_TEXT, IDC_ATTR_FROM_TEXT_COUNT, &s.text},
                   {IDC_ATTR_USER_DEFINED, IDC_ATTR_USER_DEFINED_COUNT, &s.user}};
    for (const auto &b : buttons) {
        enable(dialog, b.button, b.state->enabled);
        SetDlgItemTextA(dialog, b.count, b.state->count.c_str());
    }
    ShowWindow(GetDlgItem(dialog, IDC_ATTR_FROM_ATTRIBS_COUNT), output_class == CLASS_MULTIPOINT ? SW_HIDE : SW_SHOW);
    return s.total;
}

void attributes_init(HWND dialog)
{
    attributes_snapshot_take(&attributes_kept);
    layout_rows(dialog);
    collect_attrib_tags();
    // A conversion frees the application lists with the rest of its state while the drawing stays selected;
    // without them the XDATA button would stay off until the drawing was chosen again.
    if (full_app_list == nullptr && drawing_input_path[0] != '\0')
        collect_registered_apps(0);
    if (selected_tag_count() == 0)
        attribute_settings.AttribsFromAttribs[attribs_class()] = 0;
    int total = show_more_counts(dialog);
    attribute_settings.EntAttribs = attributes_open_mask(attribute_settings.EntAttribs, output_settings.SaveFileType, total);
    for (const attr_row &r : standard_rows) {
        int on = (attribute_settings.EntAttribs >> r.bit) & 1;
        CheckDlgButton(dialog, r.box, on ? BST_CHECKED : BST_UNCHECKED);
        show_row(dialog, r, standard_attrib_table, on);
    }
}

// A click on a row's box; 1 when id is one.
int attributes_toggle(HWND dialog, int id)
{
    for (const attr_row &r : standard_rows) {
        if (r.box != id)
            continue;
        int on = checked(dialog, id);
        if (on)
            attribute_settings.EntAttribs |= 1 << r.bit;
        else
            attribute_settings.EntAttribs &= ~(1 << r.bit);
        show_row(dialog, r, standard_attrib_table, on);
        return 1;
    }
    return 0;
}

// A "..." button: the typed name first (it must pass the check), then the column's own dialog.
int attributes_spec(HWND dialog, int id)
{
    for (const attr_row &r : standard_rows) {
        if (r.spec != id || r.spec == 0)
            continue;
        if (!row_names_ok(dialog, r, standard_attrib_table))
            return 1;
        set_status(dialog, "");
        store_row_names(dialog, r, standard_attrib_table);
        if (r.bit == ABIT_LINEWEIGHT) {
            open_sub_dialog(dialog, IDD_LINEWEIGHT, LineWeightDlg, help_context_id);
        } else {
            field_spec_row = r.row;
            open_sub_dialog(dialog, IDD_FIELD_SPEC, FieldSpecDlg, help_context_id);
        }
        return 1;
    }
    return 0;
}

void attributes_more(HWND dialog, int id)
{
    int context = help_context_id;
    switch (id) {
    case IDC_ATTR_ENT_SPECIFIC: open_sub_dialog(dialog, IDD_ENT_SPECIFIC_ATTRIBS, EntSpecificAttribsDlg, context); break;
    case IDC_ATTR_FROM_ATTRIBS: open_attrib_data_dialog(dialog, attribs_class()); break;
    case IDC_ATTR_FROM_XDATA: open_sub_dialog(dialog, IDD_XDATA, XDataDlg, HELP_CONTEXT_XDATA); break;
    case IDC_ATTR_FROM_TEXT: open_sub_dialog(dialog, IDD_ATTRIBS_FROM_TEXT, AttribsFromTextDlg, context); break;
    case IDC_ATTR_USER_DEFINED:
        help_context_id = HELP_CONTEXT_USER_TABLES;
        open_user_tables_dialog(dialog);
        break;
    }
    help_context_id = context;
    show_more_counts(dialog);
}

// OK: the names of the shown checked rows, the mask, and at least one column in the output.
int attributes_ok(HWND dialog)
{
    int boxes[ATTRIBUTES_ROW_COUNT];
    for (const attr_row &r : standard_rows) {
        boxes[r.bit] = checked(dialog, r.box);
        if (boxes[r.bit] && attributes_row_shown(r.bit, output_kind, output_settings.SaveFileType) &&
            !row_names_ok(dialog, r, standard_attrib_table))
            return 0;
    }
    int mask = attributes_ok_mask(attributes_mask_from_boxes(boxes), attribute_settings.EntAttribsInsert,
                                  output_settings.SaveFileType);
    attribute_settings.EntAttribs = mask;
    if (mask != 0)
        for (const attr_row &r : standard_rows)
            if (boxes[r.bit] && attributes_row_shown(r.bit, output_kind, output_settings.SaveFileType))
                store_row_names(dialog, r, standard_attrib_table);
    if (!has_any_attribute_field()) {
        MessageBoxA(dialog, load_string(STR_ONE_ATTRIBUTE), load_string_b(STR_ERROR), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// "Text Attributes"
// ---------------------------------------------------------------------------------------------------------

void text_show_rows(HWND dialog)
{
    for (const attr_row &r : text_standard_rows) {
        int on = (attribute_settings.StdAttribsText >> r.bit) & 1;
        CheckDlgButton(dialog, r.box, on ? BST_CHECKED : BST_UNCHECKED);
        show_row(dialog, r, standard_attrib_table, on, r.bit != ABIT_ENTITY);
    }
    for (const attr_row &r : text_rows) {
        int on = (attribute_settings.ExtAttribsText >> r.bit) & 1;
        CheckDlgButton(dialog, r.box, on ? BST_CHECKED : BST_UNCHECKED);
        show_row(dialog, r, text_attrib_table, on);
    }
}

void text_init(HWND dialog)
{
    attribute_settings_rec &a = attribute_settings;
    a.ExtAttribsText = attributes_text_keep_text(a.StdAttribsText, a.ExtAttribsText, output_settings.SaveFileType);
    attributes_text_snapshot_take(&text_kept);
    enable(dialog, IDC_ATTR_ENTITY, 0);
    enable(dialog, IDC_ATTR_HANDLE, 0);
    text_show_rows(dialog);
    int type = a.TextOutputType >= 0 && a.TextOutputType <= 3 ? a.TextOutputType : 0;
    SetDlgItemTextA(dialog, IDC_ATTR_TEXT_DESCRIPTION, load_string(STR_TEXT_OUTPUT_TYPE + type));
}

int text_toggle(HWND dialog, int id)
{
    attribute_settings_rec &a = attribute_settings;
    for (const attr_row &r : text_standard_rows) {
        if (r.box != id)
            continue;
        a.StdAttribsText ^= 1 << r.bit;
        a.ExtAttribsText = attributes_text_keep_text(a.StdAttribsText, a.ExtAttribsText, output_settings.SaveFileType);
        text_show_rows(dialog);
        return 1;
    }
    for (const attr_row &r : text_rows) {
        if (r.box != id)
            continue;
        a.ExtAttribsText ^= 1 << r.bit;
        a.ExtAttribsText = attributes_text_keep_text(a.StdAttribsText, a.ExtAttribsText, output_settings.SaveFileType);
        text_show_rows(dialog);
        return 1;
    }
    return 0;
}

// The text dialog's name check of one checked row: a box under "Plandor" on a problem; 1 when good.
int text_names_ok(HWND dialog, const attr_row &r, const attrib_field_def *table)
{
    int problem = check_row_names(dialog, r, table, text_field_name_problem);
    if (problem == 0)
        return 1;
    HWND edit = GetFocus();
    MessageBoxA(dialog, problem == 194 ? attributes_name_message(problem).c_str() : load_string(problem),
                load_string_b(STR_PROGRAM_NAME), MB_OK | MB_ICONEXCLAMATION);
    SetFocus(edit);
    return 0;
}

int text_ok(HWND dialog)
{
    int ext = 0, std_mask = 0;
    for (const attr_row &r : text_rows) {
        if (!checked(dialog, r.box))
            continue;
        if (!text_names_ok(dialog, r, text_attrib_table))
            return 0;
        store_row_names(dialog, r, text_attrib_table);
        ext |= 1 << r.bit;
    }
    for (const attr_row &r : text_standard_rows) {
        if (!checked(dialog, r.box) || r.bit == ABIT_ENTITY)
            continue;
        if (!text_names_ok(dialog, r, standard_attrib_table))
            return 0;
        store_row_names(dialog, r, standard_attrib_table);
        std_mask |= 1 << r.bit;
    }
    if (!attributes_text_ok_allowed(std_mask, ext, output_settings.SaveFileType)) {
        MessageBoxA(dialog, load_string(STR_ONE_COMPONENT), load_string_b(STR_ATTRIBUTE_SELECTION_ERROR),
                    MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    attribute_settings.StdAttribsText = std_mask;
    attribute_settings.ExtAttribsText = ext;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// "Entity Specific Attributes"
// ---------------------------------------------------------------------------------------------------------

void insert_show_rows(HWND dialog)
{
    for (const attr_row &r : insert_rows) {
        int on = (attribute_settings.EntAttribsInsert >> r.bit) & 1;
        CheckDlgButton(dialog, r.box, on ? BST_CHECKED : BST_UNCHECKED);
        show_row(dialog, r, insert_attrib_table, on);
    }
}

int insert_ok(HWND dialog)
{
    for (const attr_row &r : insert_rows)
        if (checked(dialog, r.box) && !row_names_ok(dialog, r, insert_attrib_table))
            return 0;
    int mask = 0;
    for (const attr_row &r : insert_rows) {
        if (!checked(dialog, r.box))
            continue;
        store_row_names(dialog, r, insert_attrib_table);
        mask |= 1 << r.bit;
    }
    attribute_settings.EntAttribsInsert = mask;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// "Field Specification" and "Lineweight Settings"
// ---------------------------------------------------------------------------------------------------------

attrib_field_def &spec_field()
{
    int row = field_spec_row >= 0 && field_spec_row < STANDARD_ATTRIB_COUNT ? field_spec_row : STD_ELEVATION;
    return standard_attrib_table[row];
}

void spec_init(HWND dialog)
{
    attrib_field_def &f = spec_field();
    spec_kept = f;
    SetDlgItemTextA(dialog, IDC_SPEC_FIELD_NAME, f.name);
    ShowWindow(GetDlgItem(dialog, IDC_SPEC_TYPE), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_SPEC_NUMERIC), SW_SHOW);
    for (int w = FIELD_SPEC_NARROWEST; w <= FIELD_SPEC_WIDEST; ++w)
        combo_add_string(dialog, IDC_SPEC_WIDTH, std::to_string(w).c_str());
    SendDlgItemMessageA(dialog, IDC_SPEC_WIDTH, CB_SETCURSEL, field_spec_width_position(f.width), 0);
    for (int d = 0; d <= FIELD_MAX_DECIMALS; ++d)
        combo_add_string(dialog, IDC_SPEC_DECIMALS, std::to_string(d).c_str());
    int decimals = f.decimals < 0 ? 0 : f.decimals > FIELD_MAX_DECIMALS ? FIELD_MAX_DECIMALS : f.decimals;
    SendDlgItemMessageA(dialog, IDC_SPEC_DECIMALS, CB_SETCURSEL, decimals, 0);
}

void spec_ok(HWND dialog)
{
    attrib_field_def &f = spec_field();
    LRESULT width = SendDlgItemMessageA(dialog, IDC_SPEC_WIDTH, CB_GETCURSEL, 0, 0);
    LRESULT decimals = SendDlgItemMessageA(dialog, IDC_SPEC_DECIMALS, CB_GETCURSEL, 0, 0);
    f.width = field_spec_width_at(width == CB_ERR ? field_spec_width_position(f.width) : static_cast<int>(width));
    f.decimals = field_spec_decimals(decimals == CB_ERR ? f.decimals : static_cast<int>(decimals), f.width);
}

void lineweight_init(HWND dialog)
{
    lineweight_kept = attribute_settings.LineweightFormat;
    for (int i = 0; i < LINEWEIGHT_FORMAT_COUNT; ++i) {
        combo_add_string(dialog, IDC_LW_FORMAT, lineweight_format_name(i));
        SetDlgItemTextA(dialog, IDC_LW_EXAMPLE0 + i, lineweight_format_example(i));
    }
    SendDlgItemMessageA(dialog, IDC_LW_FORMAT, CB_SETCURSEL, lineweight_format_valid(lineweight_kept), 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The procedures
// ---------------------------------------------------------------------------------------------------------

INT_PTR CALLBACK AttributesDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        attributes_init(dialog);
        return TRUE;
    }
    if (message == WM_HELP) {
        show_help_topic(help_context_id);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wparam);
    switch (id) {
    case IDOK:
        if (attributes_ok(dialog))
            EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL:
        attributes_snapshot_restore(attributes_kept);
        EndDialog(dialog, 1);
        return TRUE;
    case IDC_ATTR_ENT_SPECIFIC:
    case IDC_ATTR_FROM_ATTRIBS:
    case IDC_ATTR_FROM_XDATA:
    case IDC_ATTR_FROM_TEXT:
    case IDC_ATTR_USER_DEFINED:
        attributes_more(dialog, id);
        return TRUE;
    }
    if (attributes_toggle(dialog, id) || attributes_spec(dialog, id))
        return TRUE;
    return show_help_command(dialog, id);
}

INT_PTR CALLBACK AttributesTextDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        text_init(dialog);
        return TRUE;
    case WM_HELP:
        show_help_topic(help_context_id);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // The description stands on white, as a note rather than a control.
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) == IDC_ATTR_TEXT_DESCRIPTION) {
            SetBkColor(reinterpret_cast<HDC>(wparam), RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        }
        return FALSE;
    case WM_COMMAND:
        break;
    default:
        return FALSE;
    }
    int id = LOWORD(wparam);
    switch (id) {
    case IDOK:
        if (text_ok(dialog))
            EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL:
        attributes_text_snapshot_restore(text_kept);
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (text_toggle(dialog, id))
        return TRUE;
    return show_help_command(dialog, id);
}

INT_PTR CALLBACK EntSpecificAttribsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        insert_mask_kept = attribute_settings.EntAttribsInsert;
        insert_show_rows(dialog);
        return TRUE;
    }
    if (message == WM_HELP) {
        show_help_topic(help_context_id);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wparam);
    switch (id) {
    case IDOK:
        if (insert_ok(dialog))
            EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL:
        attribute_settings.EntAttribsInsert = insert_mask_kept;
        EndDialog(dialog, 1);
        return TRUE;
    }
    for (const attr_row &r : insert_rows) {
        if (r.box != id)
            continue;
        attribute_settings.EntAttribsInsert ^= 1 << r.bit;
        insert_show_rows(dialog);
        return TRUE;
    }
    return show_help_command(dialog, id);
}

INT_PTR CALLBACK FieldSpecDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        spec_init(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wparam)) {
    case IDOK:
        spec_ok(dialog);
        EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL: {
        attrib_field_def &f = spec_field();
        f.width = spec_kept.width;
        f.decimals = spec_kept.decimals;
        EndDialog(dialog, 1);
        return TRUE;
    }
    }
    return FALSE;
}

INT_PTR CALLBACK LineWeightDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        lineweight_init(dialog);
        return TRUE;
    }
    if (message == WM_HELP) {
        show_help_topic(help_context_id);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wparam);
    switch (id) {
    case IDOK: {
        LRESULT at = SendDlgItemMessageA(dialog, IDC_LW_FORMAT, CB_GETCURSEL, 0, 0);
        attribute_settings.LineweightFormat = lineweight_format_valid(at == CB_ERR ? lineweight_kept : static_cast<int>(at));
        EndDialog(dialog, 1);
        return TRUE;
    }
    case IDCANCEL:
        attribute_settings.LineweightFormat = lineweight_kept;
        EndDialog(dialog, 1);
        return TRUE;
    }
    return show_help_command(dialog, id);
}
