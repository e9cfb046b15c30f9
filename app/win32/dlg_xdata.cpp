// Win32 front end: the XDATA dialog ("Extended Entity Data (XData)"), opened from the attributes dialog's
// "From XDATA" button. It chooses the application and layout whose XDATA become columns, shows the fields
// they give in a check-box list view (sorted by a click on its header, names edited in place for the
// layouts that name their fields), and on OK takes each row's check as its field's selection. Cancel puts
// the switch, application, layout and every field record back. The rules live in app/xdata_rules.h.
#include "app/win32/dlg_data.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/data_rules.h"
#include "app/help.h"
#include "app/strings.h"
#include "app/win32/frontend.h"
#include "app/xdata_rules.h"
#include "core/drawing_settings.h"
#include "core/utils.h"
#include "engine/summary.h"
#include "engine/xdata_fields.h"
#include "resources/tables_resource.h"

namespace {

// What the open dialog keeps; the dialog is modal, so one set suffices.
struct xdata_dialog_state {
    xdata_dialog_snapshot snapshot; // the choices and records of the opening, for Cancel
    int opening_layout;             // the layout when the dialog opened
    int pe_url_registered;          // the drawing registers the URL application
    int url_only;                   // the layout list holds only the URL layout
    int editing;                    // a field name is being edited in place
    int ascending;                  // the direction of the next sort
};
xdata_dialog_state xdata_state;

HWND field_list(HWND dialog) { return GetDlgItem(dialog, IDC_DATA_LIST); }

void xdata_status(HWND dialog, const char *text) { SetDlgItemTextA(dialog, IDC_TABLE_STATUS, text); }

void create_field_list(HWND dialog)
{
    HWND place = GetDlgItem(dialog, IDC_DATA_LIST_PLACE);
    RECT r;
    GetWindowRect(place, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                    LVS_EDITLABELS,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_DATA_LIST)),
                                main_window_state.instance, nullptr);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    SetWindowPos(list, place, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    LVCOLUMNA c = {};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.pszText = const_cast<char *>("Field Name (Tag)");
    c.cx = (r.right - r.left) * 85 / 100;
    c.iSubItem = 0;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&c));
}

// The record index a row shows.
int row_record(HWND list, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return static_cast<int>(item.lParam);
}

// Builds the table of the application and layout and shows it: the rows, their checks and the count.
void fill_fields(HWND dialog)
{
    HWND list = field_list(dialog);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    int n = build_xdata_fields(xdata_settings.Appid, xdata_settings.xdataformat);
    if (n < 0)
        n = 0;
    for (int i = 0; i < n; i++) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<char *>(xdata_fields[i].name.c_str());
        item.lParam = i;
        int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        ListView_SetCheckState(list, row, xdata_fields[i].selected ? TRUE : FALSE);
    }
    char text[STRING_BUFFER_SIZE];
    std::snprintf(text, sizeof text, string_table_text(STR_XDATA_FIELD_COUNT), n);
    SetDlgItemTextA(dialog, IDC_XDATA_FIELD_COUNT, text);
    xdata_state.ascending = 1;
}

void show_example(HWND dialog)
{
    std::string example = xdata_example_text(xdata_settings.xdataformat, xdata_settings.Appid);
    // A static control breaks lines at "\r\n".
    std::string shown;
    for (char ch : example) {
        if (ch == '\n')
            shown += '\r';
        shown += ch;
    }
    SetDlgItemTextA(dialog, IDC_XDATA_EXAMPLE, shown.c_str());
    ShowWindow(GetDlgItem(dialog, IDC_XDATA_HINT), xdata_names_editable(xdata_settings.xdataformat) ? SW_SHOW : SW_HIDE);
}

void fill_layouts(HWND dialog)
{
    int layout = xdata_settings.xdataformat;
    std::vector<std::string> entries = xdata_layout_entries(&layout, xdata_state.pe_url_registered);
    xdata_settings.xdataformat = layout;
    xdata_state.url_only = entries.size() == 1;
    HWND combo = GetDlgItem(dialog, IDC_XDATA_LAYOUTS);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string &e : entries)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
    SendMessageA(combo, CB_SETCURSEL, xdata_entry_of_layout(layout, xdata_state.url_only), 0);
    show_example(dialog);
}

void enable_controls(HWND dialog)
{
    int on = xdata_settings.Xdata != 0;
    for (int id : {IDC_XDATA_APP_LABEL, IDC_XDATA_APPS, IDC_XDATA_LAYOUT_LABEL, IDC_XDATA_LAYOUTS,
                   IDC_XDATA_REGISTERED_LABEL, IDC_XDATA_REGISTERED, IDC_XDATA_WITH_DATA_LABEL, IDC_XDATA_WITH_DATA,
                   IDC_XDATA_EXAMPLE_LABEL, IDC_XDATA_EXAMPLE, IDC_XDATA_FIELD_COUNT, IDC_XDATA_HINT, IDC_DATA_LIST})
        EnableWindow(GetDlgItem(dialog, id), on);
    EnableWindow(GetDlgItem(dialog, IDC_XDATA_LIST_APPS), on && full_app_count >= 1);
}

void init(HWND dialog)
{
    xdata_state = {};
    xdata_snapshot_take(&xdata_state.snapshot);
    xdata_state.opening_layout = xdata_settings.xdataformat;
    xdata_state.ascending = 1;
    if (full_app_list == nullptr)
        collect_registered_apps(0);
    xdata_state.pe_url_registered = find_registered_app(PE_URL_APP_NAME) >= 0;
    CheckDlgButton(dialog, IDC_XDATA_ON, xdata_settings.Xdata ? BST_CHECKED : BST_UNCHECKED);
    HWND apps = GetDlgItem(dialog, IDC_XDATA_APPS);
    for (int i = 0; i < working_app_count; i++)
        SendMessageA(apps, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(working_app_list[i].name));
    LRESULT at = SendMessageA(apps, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(xdata_settings.Appid));
    SendMessageA(apps, CB_SETCURSEL, at, 0);
    if (xdata_is_pe_url(xdata_settings.Appid))
        xdata_settings.xdataformat = XDATA_LAYOUT_URL;
    SetDlgItemInt(dialog, IDC_XDATA_REGISTERED, static_cast<UINT>(full_app_count), FALSE);
    SetDlgItemInt(dialog, IDC_XDATA_WITH_DATA, static_cast<UINT>(working_app_count), FALSE);
    create_field_list(dialog);
    fill_layouts(dialog);
    fill_fields(dialog);
    enable_controls(dialog);
}

std::string combo_selection(HWND dialog, int id)
{
    HWND combo = GetDlgItem(dialog, id);
    LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR || SendMessageA(combo, CB_GETLBTEXTLEN, at, 0) >= XDATA_APPID_SIZE)
        return "";
    char text[XDATA_APPID_SIZE] = "";
    SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    return text;
}

void application_chosen(HWND dialog)
{
    std::string app = combo_selection(dialog, IDC_XDATA_APPS);
    if (app.empty() || app == xdata_settings.Appid)
        return;
    int leaving_url = xdata_is_pe_url(xdata_settings.Appid);
    copy_bounded(xdata_settings.Appid, app.c_str(), XDATA_APPID_SIZE - 1);
    int layout = xdata_layout_for_app(app.c_str(), xdata_settings.xdataformat);
    if (leaving_url && layout == XDATA_LAYOUT_URL)
        layout = XDATA_LAYOUT_NAMED;
    xdata_settings.xdataformat = layout;
    if (layout == XDATA_LAYOUT_URL && xdata_state.opening_layout != XDATA_LAYOUT_URL)
        read_url_field_names();
    fill_layouts(dialog);
    fill_fields(dialog);
}

void layout_chosen(HWND dialog)
{
    LRESULT at = SendDlgItemMessageA(dialog, IDC_XDATA_LAYOUTS, CB_GETCURSEL, 0, 0);
    int layout = xdata_layout_of_entry(at == CB_ERR ? -1 : static_cast<int>(at), xdata_state.url_only);
    if (layout < 0 || layout == xdata_settings.xdataformat)
        return;
    xdata_settings.xdataformat = layout;
    show_example(dialog);
    fill_fields(dialog);
}

// The rank of each record in the chosen order; LVM_SORTITEMS compares the ranks.
std::vector<int> sort_rank;

int CALLBACK compare_ranks(LPARAM a, LPARAM b, LPARAM)
{
    return sort_rank[a] - sort_rank[b];
}

void sort_fields(HWND dialog)
{
    int n = xdata_field_count;
    if (n <= 0)
        return;
    std::vector<data_row> rows;
    for (int i = 0; i < n; i++)
        rows.push_back({xdata_fields[i].name, 0, i});
    int ascending = xdata_state.ascending;
    std::stable_sort(rows.begin(), rows.end(), [ascending](const data_row &a, const data_row &b) {
        return xdata_row_compare(a, b, ascending) < 0;
    });
    xdata_state.ascending = !xdata_state.ascending;
    sort_rank.assign(n, 0);
    for (int k = 0; k < n; k++)
        sort_rank[rows[k].index] = k;
    SendMessageA(field_list(dialog), LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(compare_ranks));
}

// The end of an in-place edit: TRUE keeps the typed name, FALSE puts the old one back.
BOOL label_edited(HWND dialog, const NMLVDISPINFOA *info)
{
    xdata_state.editing = 0;
    if (info->item.pszText == nullptr)
        return FALSE;
    int index = row_record(field_list(dialog), info->item.iItem);
    int problem = xdata_rename_problem(index, info->item.pszText, xdata_field_count);
    if (problem != XDATA_RENAME_OK) {
        xdata_status(dialog, xdata_rename_message(problem, info->item.pszText).c_str());
        MessageBeep(MB_OK);
        return FALSE;
    }
    set_xdata_field_name(index, info->item.pszText);
    return TRUE;
}

int ok(HWND dialog)
{
    HWND list = field_list(dialog);
    int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    int checked = 0;
    for (int row = 0; row < rows; row++)
        checked += ListView_GetCheckState(list, row) ? 1 : 0;
    if (xdata_settings.Xdata && checked == 0) {
        xdata_status(dialog, string_table_text(STR_ONE_ATTRIB_FIELD));
        return 0;
    }
    for (int row = 0; row < rows; row++)
        select_xdata_field(row_record(list, row), ListView_GetCheckState(list, row) ? 1 : 0);
    xdata_settings.num = selected_xdata_field_count();
    return 1;
}

INT_PTR notify(HWND dialog, const NMHDR *header)
{
    if (header->idFrom != IDC_DATA_LIST)
        return FALSE;
    switch (header->code) {
    case LVN_COLUMNCLICK:
        xdata_status(dialog, "");
        sort_fields(dialog);
        return TRUE;
    case LVN_KEYDOWN:
        xdata_status(dialog, "");
        return TRUE;
    case LVN_BEGINLABELEDITA: {
        // Only the layouts that name their own fields may be renamed; TRUE refuses the edit.
        BOOL refuse = !xdata_names_editable(xdata_settings.xdataformat) || !xdata_settings.Xdata;
        xdata_state.editing = !refuse;
        if (!refuse)
            SendMessageA(reinterpret_cast<HWND>(SendMessageA(field_list(dialog), LVM_GETEDITCONTROL, 0, 0)),
                         EM_LIMITTEXT, XDATA_FIELD_NAME_LIMIT, 0);
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, refuse);
        return TRUE;
    }
    case LVN_ENDLABELEDITA:
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT,
                          label_edited(dialog, reinterpret_cast<const NMLVDISPINFOA *>(header)));
        return TRUE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK XDataDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        init(dialog);
        return TRUE;
    case WM_NOTIFY:
        return notify(dialog, reinterpret_cast<const NMHDR *>(lparam));
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_XDATA_ON:
            xdata_status(dialog, "");
            xdata_settings.Xdata = IsDlgButtonChecked(dialog, IDC_XDATA_ON) == BST_CHECKED;
            enable_controls(dialog);
            return TRUE;
        case IDC_XDATA_APPS:
            if (HIWORD(wparam) == CBN_SELCHANGE)
                application_chosen(dialog);
            return TRUE;
        case IDC_XDATA_LAYOUTS:
            if (HIWORD(wparam) == CBN_SELCHANGE)
                layout_chosen(dialog);
            return TRUE;
        case IDC_XDATA_LIST_APPS:
            show_registered_apps(dialog);
            return TRUE;
        case IDOK:
            if (!xdata_state.editing && ok(dialog))
                EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            if (xdata_state.editing)
                return TRUE;
            xdata_snapshot_restore(xdata_state.snapshot);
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
