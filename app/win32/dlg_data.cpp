// Win32 front end: the ATTRIB data dialogs of the polyline, polygon, multipatch and point outputs. Each
// shows the drawing's ATTRIB tags in a check-box list view made in place of a placeholder, sorted by a click
// on a column header; what is checked becomes each tag's selected flag on OK. The rules live in
// app/data_rules.h.
#include "app/win32/dlg_data.h"

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/data_rules.h"
#include "app/help.h"
#include "app/strings.h"
#include "app/win32/frontend.h"
#include "core/settings.h"
#include "engine/attrib_tags.h"
#include "resources/tables_resource.h"

namespace {

enum data_kind : int { DATA_POLYLINE, DATA_POLYGON, DATA_MULTIPATCH, DATA_POINTS };

// What the open dialog keeps for Cancel and for sorting; the dialogs are modal, so one set suffices.
struct data_dialog_state {
    int kind;                    // data_kind
    int value_class;             // the output class whose settings the dialog edits
    int from_attribs;            // AttribsFromAttribs on opening
    int source;                  // AttribsSource on opening
    int criteria;                // PointAttribsCriteria on opening
    int point_insert;            // the Point class's Insert switch on opening
    std::vector<int> selected;   // each tag's selected flag on opening
    int sort_column;             // the column sorted last, -1 none
    int ascending[3];            // the direction of each column's next sort
};
data_dialog_state data_state;

int class_of(int kind)
{
    return kind == DATA_POLYLINE ? CLASS_POLYLINE : kind == DATA_POLYGON ? CLASS_POLYGON
                                  : kind == DATA_MULTIPATCH        ? CLASS_MULTIPATCH
                                                                   : CLASS_POINT;
}

HWND data_list(HWND dialog) { return GetDlgItem(dialog, IDC_DATA_LIST); }

void data_status(HWND dialog, const char *text) { SetDlgItemTextA(dialog, IDC_TABLE_STATUS, text); }

void add_column(HWND list, int column, const char *title, int width)
{
    LVCOLUMNA c = {};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.pszText = const_cast<char *>(title);
    c.cx = width;
    c.iSubItem = column;
    SendMessageA(list, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&c));
}

void set_cell(HWND list, int row, int column, const std::string &text)
{
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = const_cast<char *>(text.c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

void create_list(HWND dialog)
{
    HWND place = GetDlgItem(dialog, IDC_DATA_LIST_PLACE);
    RECT r;
    GetWindowRect(place, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_DATA_LIST)),
                                main_window_state.instance, nullptr);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    SetWindowPos(list, place, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    int width = r.right - r.left - GetSystemMetrics(SM_CXVSCROLL) - 4;
    add_column(list, 0, "Field Name", width * 45 / 100);
    add_column(list, 1, "Count", width * 15 / 100);
    add_column(list, 2, "Parent Block Name", width * 40 / 100);
}

void fill_list(HWND dialog)
{
    HWND list = data_list(dialog);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < attrib_tag_count; i++) {
        const attrib_tag_def &t = attrib_tags[i];
        std::string name = attrib_tag_columns[i].field.name[0] ? attrib_tag_columns[i].field.name : t.tag;
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<char *>(name.c_str());
        item.lParam = i;
        int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        set_cell(list, row, 1, std::to_string(t.count));
        set_cell(list, row, 2, data_tag_parent(t));
        ListView_SetCheckState(list, row, attrib_tag_columns[i].selected ? TRUE : FALSE);
    }
    ShowWindow(GetDlgItem(dialog, IDC_DATA_NOTE),
               data_any_parent_not_unique(attrib_tags, attrib_tag_count < 0 ? 0 : attrib_tag_count) ? SW_SHOW : SW_HIDE);
}

void enable_controls(HWND dialog)
{
    int on = IsDlgButtonChecked(dialog, IDC_DATA_FROM_ATTRIBS) == BST_CHECKED;
    for (int id : {IDC_DATA_LIST, IDC_DATA_NOTE, IDC_DATA_SELECT_ALL, IDC_DATA_CLEAR_ALL, IDC_DATA_SOURCE_NEAR,
                   IDC_DATA_SOURCE_BLOCK, IDC_DATA_EXPLAIN, IDC_DATA_CRITERIA_GROUP, IDC_DATA_CRITERIA_ALL,
                   IDC_DATA_CRITERIA_ONE, IDC_DATA_CRITERIA_NONE}) {
        HWND item = GetDlgItem(dialog, id);
        if (item != nullptr)
            EnableWindow(item, on);
    }
}

// The rank of each record in the chosen order; LVM_SORTITEMS compares the ranks.
std::vector<int> sort_rank;

int CALLBACK compare_ranks(LPARAM a, LPARAM b, LPARAM)
{
    return sort_rank[a] - sort_rank[b];
}

void sort_by(HWND dialog, int column)
{
    if (column < 0 || column > 2 || attrib_tag_count <= 0)
        return;
    std::vector<int> order = data_tag_order(attrib_tags, attrib_tag_count, column, data_state.ascending[column]);
    data_state.ascending[column] = !data_state.ascending[column];
    sort_rank.assign(attrib_tag_count, 0);
    for (size_t k = 0; k < order.size(); k++)
        sort_rank[order[k]] = static_cast<int>(k);
    SendMessageA(data_list(dialog), LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(compare_ranks));
}

void set_all(HWND dialog, int on)
{
    HWND list = data_list(dialog);
    int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; row++)
        ListView_SetCheckState(list, row, on ? TRUE : FALSE);
}

void init(HWND dialog, int kind)
{
    data_state = {};
    data_state.kind = kind;
    data_state.value_class = class_of(kind);
    data_state.from_attribs = attribute_settings.AttribsFromAttribs[data_state.value_class];
    data_state.source = attribute_settings.AttribsSource[data_state.value_class];
    data_state.criteria = attribute_settings.PointAttribsCriteria;
    data_state.point_insert = class_entity_switches.Insert[CLASS_POINT];
    data_state.sort_column = -1;
    data_state.ascending[0] = data_state.ascending[1] = data_state.ascending[2] = 1;
    if (attrib_tag_count < 0)
        collect_attrib_tags();
    for (int i = 0; i < attrib_tag_count; i++)
        data_state.selected.push_back(attrib_tag_columns[i].selected);
    CheckDlgButton(dialog, IDC_DATA_FROM_ATTRIBS, data_state.from_attribs ? BST_CHECKED : BST_UNCHECKED);
    if (kind == DATA_POLYLINE)
        CheckRadioButton(dialog, IDC_DATA_SOURCE_NEAR, IDC_DATA_SOURCE_BLOCK,
                         data_state.source == 2 ? IDC_DATA_SOURCE_BLOCK : IDC_DATA_SOURCE_NEAR);
    if (kind == DATA_POINTS)
        CheckRadioButton(dialog, IDC_DATA_CRITERIA_ALL, IDC_DATA_CRITERIA_NONE,
                         IDC_DATA_CRITERIA_ALL + (data_state.criteria >= 0 && data_state.criteria <= 2 ? data_state.criteria : 0));
    create_list(dialog);
    fill_list(dialog);
    enable_controls(dialog);
}

// Points need their block inserts translated before ATTRIB values can be taken from them.
void points_switched_on(HWND dialog)
{
    if (class_entity_switches.Insert[CLASS_POINT])
        return;
    int answer = MessageBoxA(main_window_state.hidden, resource_string(STR_INSERTS_NEEDED).c_str(),
                             resource_string(STR_INSERTS_FIRST).c_str(), MB_YESNO | MB_ICONEXCLAMATION);
    if (answer == IDYES) {
        class_entity_switches.Insert[CLASS_POINT] = 1;
        data_status(dialog, resource_string(STR_INSERTS_ENABLED).c_str());
    } else {
        CheckDlgButton(dialog, IDC_DATA_FROM_ATTRIBS, BST_UNCHECKED);
        data_status(dialog, resource_string(STR_INSERTS_NOT_ENABLED).c_str());
    }
}

int ok(HWND dialog)
{
    int on = IsDlgButtonChecked(dialog, IDC_DATA_FROM_ATTRIBS) == BST_CHECKED;
    HWND list = data_list(dialog);
    int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    int checked = 0;
    for (int row = 0; row < rows; row++)
        checked += ListView_GetCheckState(list, row) ? 1 : 0;
    if (on && checked == 0) {
        data_status(dialog, resource_string(STR_ONE_ATTRIB_FIELD).c_str());
        return 0;
    }
    for (int row = 0; row < rows; row++) {
        LVITEMA item = {};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        select_attrib_tag(static_cast<int>(item.lParam), ListView_GetCheckState(list, row) ? 1 : 0);
    }
    attribute_settings.AttribsFromAttribs[data_state.value_class] = on;
    if (data_state.kind == DATA_POLYLINE)
        attribute_settings.AttribsSource[data_state.value_class] =
            IsDlgButtonChecked(dialog, IDC_DATA_SOURCE_BLOCK) == BST_CHECKED ? 2 : 1;
    if (data_state.kind == DATA_POINTS)
        for (int c = 0; c <= 2; c++)
            if (IsDlgButtonChecked(dialog, IDC_DATA_CRITERIA_ALL + c) == BST_CHECKED)
                attribute_settings.PointAttribsCriteria = c;
    return 1;
}

void cancel()
{
    attribute_settings.AttribsFromAttribs[data_state.value_class] = data_state.from_attribs;
    attribute_settings.AttribsSource[data_state.value_class] = data_state.source;
    attribute_settings.PointAttribsCriteria = data_state.criteria;
    class_entity_switches.Insert[CLASS_POINT] = data_state.point_insert;
    for (size_t i = 0; i < data_state.selected.size(); i++)
        select_attrib_tag(static_cast<int>(i), data_state.selected[i]);
}

INT_PTR data_proc(int kind, HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        init(dialog, kind);
        return TRUE;
    case WM_NOTIFY: {
        const NMHDR *header = reinterpret_cast<const NMHDR *>(lparam);
        if (header->idFrom != IDC_DATA_LIST)
            return FALSE;
        if (header->code == LVN_COLUMNCLICK) {
            data_status(dialog, "");
            sort_by(dialog, reinterpret_cast<const NMLISTVIEW *>(lparam)->iSubItem);
        } else if (header->code == LVN_KEYDOWN) {
            data_status(dialog, "");
        }
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_DATA_FROM_ATTRIBS:
            data_status(dialog, "");
            if (kind == DATA_POINTS && IsDlgButtonChecked(dialog, IDC_DATA_FROM_ATTRIBS) == BST_CHECKED)
                points_switched_on(dialog);
            enable_controls(dialog);
            return TRUE;
        case IDC_DATA_SELECT_ALL:
        case IDC_DATA_CLEAR_ALL:
            set_all(dialog, LOWORD(wparam) == IDC_DATA_SELECT_ALL);
            return TRUE;
        case IDOK:
            if (ok(dialog))
                EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            cancel();
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_TABLE_HELP:
            show_help_topic(help_context_id);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

}  // namespace

int text_must_be_parallel = 0;
double text_parallel_tolerance = 4.0;

namespace {

struct text_dialog_state {
    int from_text;     // AttribsFromText on opening
    int parallel;      // text_must_be_parallel on opening
    double tolerance;  // text_parallel_tolerance on opening
};
text_dialog_state text_state;

void text_enable(HWND dialog)
{
    int on = IsDlgButtonChecked(dialog, IDC_TEXT_PARALLEL) == BST_CHECKED;
    EnableWindow(GetDlgItem(dialog, IDC_TEXT_TOLERANCE), on);
    EnableWindow(GetDlgItem(dialog, IDC_TEXT_TOLERANCE_LABEL), on);
}

}  // namespace

INT_PTR CALLBACK AttribsFromTextDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        text_state = {attribute_settings.AttribsFromText, text_must_be_parallel, text_parallel_tolerance};
        CheckDlgButton(dialog, IDC_TEXT_FROM_TEXT, attribute_settings.AttribsFromText ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_TEXT_PARALLEL, text_must_be_parallel ? BST_CHECKED : BST_UNCHECKED);
        char text[64];
        std::snprintf(text, sizeof text, "%.04lf", text_parallel_tolerance);
        SetDlgItemTextA(dialog, IDC_TEXT_TOLERANCE, text);
        text_enable(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_TEXT_FROM_TEXT:
            attribute_settings.AttribsFromText = IsDlgButtonChecked(dialog, IDC_TEXT_FROM_TEXT) == BST_CHECKED;
            return TRUE;
        case IDC_TEXT_PARALLEL:
            text_must_be_parallel = IsDlgButtonChecked(dialog, IDC_TEXT_PARALLEL) == BST_CHECKED;
            text_enable(dialog);
            return TRUE;
        case IDOK: {
            char text[64] = "";
            GetDlgItemTextA(dialog, IDC_TEXT_TOLERANCE, text, sizeof text);
            double degrees = 0.0;
            if (!parse_parallel_tolerance(text, &degrees)) {
                data_status(dialog, resource_string(STR_PARALLEL_TOLERANCE).c_str());
                return TRUE;
            }
            text_parallel_tolerance = degrees;
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            attribute_settings.AttribsFromText = text_state.from_text;
            text_must_be_parallel = text_state.parallel;
            text_parallel_tolerance = text_state.tolerance;
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_TABLE_HELP:
            show_help_topic(help_context_id);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK AttribDataPolylineDlg(HWND d, UINT m, WPARAM w, LPARAM l) { return data_proc(DATA_POLYLINE, d, m, w, l); }
INT_PTR CALLBACK AttribDataPolygonDlg(HWND d, UINT m, WPARAM w, LPARAM l) { return data_proc(DATA_POLYGON, d, m, w, l); }
INT_PTR CALLBACK AttribDataMultipatchDlg(HWND d, UINT m, WPARAM w, LPARAM l) { return data_proc(DATA_MULTIPATCH, d, m, w, l); }
INT_PTR CALLBACK AttribDataPointsDlg(HWND d, UINT m, WPARAM w, LPARAM l) { return data_proc(DATA_POINTS, d, m, w, l); }

INT_PTR open_attrib_data_dialog(HWND owner, int output_class_index)
{
    int template_id = IDD_ATTRIB_DATA_POINTS;
    DLGPROC procedure = AttribDataPointsDlg;
    if (output_class_index == CLASS_POLYLINE) {
        template_id = IDD_ATTRIB_DATA_POLYLINE;
        procedure = AttribDataPolylineDlg;
    } else if (output_class_index == CLASS_POLYGON) {
        template_id = IDD_ATTRIB_DATA_POLYGON;
        procedure = AttribDataPolygonDlg;
    } else if (output_class_index == CLASS_MULTIPATCH) {
        template_id = IDD_ATTRIB_DATA_MULTIPATCH;
        procedure = AttribDataMultipatchDlg;
    }
    return DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(template_id), owner, procedure, 0);
}
