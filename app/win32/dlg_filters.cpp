// Win32 front end: the Filters dialog and its region, layers and pens dialogs. They change the live
// settings the next run reads; the checks and orders are app/filter_dialogs.cpp.
#include "app/win32/frontend.h"

#include <commctrl.h>

#include <cstdio>
#include <vector>

#include "app/filter_dialogs.h"
#include "app/help.h"
#include "app/layer_patterns.h"
#include "core/settings.h"
#include "engine/layers.h"
#include "engine/run.h"
#include "engine/summary.h"
#include "resources/resource.h"

namespace {

constexpr int HELP_CONTEXT_LAYERS = 311;
constexpr int HELP_CONTEXT_PENS = 312;
constexpr int HELP_CONTEXT_REGION = 313;

void check(HWND dialog, int id, int on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void enable(HWND dialog, int id, int on)
{
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

void show(HWND dialog, int id, int on)
{
    ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOWNORMAL : SW_HIDE);
}

int checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void set_double(HWND dialog, int id, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%lf", value);
    SetDlgItemTextA(dialog, id, text);
}

// ---------------------------------------------------------------------------------------------------------
// Region
// ---------------------------------------------------------------------------------------------------------

area_settings_rec area_kept;  // the region at the dialog's opening, for Cancel
int area_kept_mode;           // the clip mode in force at the opening

const int area_edits[4] = {IDC_AREA_MAXX, IDC_AREA_MAXY, IDC_AREA_MINX, IDC_AREA_MINY};
const int area_labels[4] = {IDC_AREA_MAXX_LABEL, IDC_AREA_MAXY_LABEL, IDC_AREA_MINX_LABEL, IDC_AREA_MINY_LABEL};
const int mode_buttons[3] = {IDC_AREA_CLIP, IDC_AREA_INCLUDE, IDC_AREA_EXCLUDE};

void area_update(HWND dialog)
{
    const area_settings_rec &a = area_settings;
    check(dialog, IDC_AREA_WHOLE, a.WholeArea);
    check(dialog, IDC_AREA_BOUNDARY, a.DrawBoundary);
    show(dialog, IDC_AREA_BOUNDARY, output_kind == KIND_LINES);
    enable(dialog, IDC_AREA_BOUNDARY, !a.WholeArea);
    for (int m = 1; m <= 3; ++m) {
        check(dialog, mode_buttons[m - 1], clipping_method_in_force == m);
        show(dialog, mode_buttons[m - 1], area_clip_mode_shown(output_kind, m));
        enable(dialog, mode_buttons[m - 1], !a.WholeArea);
    }
    for (int i = 0; i < 4; ++i) {
        enable(dialog, area_edits[i], !a.WholeArea);
        enable(dialog, area_labels[i], !a.WholeArea);
    }
    enable(dialog, IDC_AREA_EXTENTS, !a.WholeArea);
}

void area_init(HWND dialog)
{
    area_kept = area_settings;
    area_kept_mode = clipping_method_in_force;
    clipping_method_in_force =
        output_kind == KIND_LINES ? area_settings.ClippingMethodLines : area_settings.ClippingMethodPolygon;
    const double values[4] = {area_settings.maxx, area_settings.maxy, area_settings.minx, area_settings.miny};
    for (int i = 0; i < 4; ++i)
        set_double(dialog, area_edits[i], values[i]);
    for (int m = 2; m <= 3; ++m)
        if (const char *caption = area_clip_caption(output_kind, m))
            SetDlgItemTextA(dialog, mode_buttons[m - 1], caption);
    area_update(dialog);
}

// Extents: printed, then widened where the printing rounded them inside the drawing.
void area_extents(HWND dialog)
{
    const double extents[4] = {drawing_extmax.x, drawing_extmax.y, drawing_extmin.x, drawing_extmin.y};
    for (int i = 0; i < 4; ++i) {
        set_double(dialog, area_edits[i], extents[i]);
        char text[64];
        GetDlgItemTextA(dialog, area_edits[i], text, sizeof text);
        set_double(dialog, area_edits[i], area_extents_widen(text, extents[i], i < 2));
    }
}

int area_ok(HWND dialog)
{
    area_settings_rec &a = area_settings;
    if (!a.WholeArea) {
        char texts[4][32];
        const char *const pointers[4] = {texts[0], texts[1], texts[2], texts[3]};
        for (int i = 0; i < 4; ++i)
            GetDlgItemTextA(dialog, area_edits[i], texts[i], sizeof texts[i]);
        double v[4];
        int result = area_dlg_check(pointers, v);
        if (result != AREA_OK) {
            set_status_beep(dialog, area_check_message(result));
            return 0;
        }
        a.maxx = v[0];
        a.maxy = v[1];
        a.minx = v[2];
        a.miny = v[3];
    }
    if (output_kind == KIND_LINES)
        a.ClippingMethodLines = clipping_method_in_force;
    else
        a.ClippingMethodPolygon = clipping_method_in_force;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Layers
// ---------------------------------------------------------------------------------------------------------

struct layers_kept_rec {
    int loaded;          // layer_table_loaded
    int hide_frozen;     // HideFrozenLayersInFilter
    int per_layer;       // per_layer_in_force
};
layers_kept_rec layers_kept;
int layer_sort_column;

HWND layer_list(HWND dialog)
{
    return GetDlgItem(dialog, IDC_LAYERS_LIST);
}

int CALLBACK compare_layers(LPARAM a, LPARAM b, LPARAM column)
{
    if (a < 0 || b < 0 || a >= layer_count || b >= layer_count)
        return 0;
    if (layer_row_before(layer_table[a], layer_table[b], static_cast<int>(column)))
        return -1;
    return layer_row_before(layer_table[b], layer_table[a], static_cast<int>(column)) ? 1 : 0;
}

// The record index of a row (its item data).
int row_record(HWND list, int row)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return static_cast<int>(item.lParam);
}

void set_row_check(HWND list, int row, int on)
{
    ListView_SetCheckState(list, row, on ? TRUE : FALSE);
}

void create_layer_list(HWND dialog)
{
    init_list_view_classes();
    int x, y, w, h;
    dlg_item_rect(dialog, IDC_LAYERS_LIST_PLACE, &x, &y, &w, &h);
    HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                                x, y, w, h, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_LAYERS_LIST)),
                                main_window_state.instance, nullptr);
    SendMessageA(list, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = w / 2;
    column.pszText = const_cast<char *>("Layer Name");
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    column.cx = w * 35 / 100;
    column.pszText = const_cast<char *>("Status in CAD file");
    SendMessageA(list, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
    for (int i = 0; i < layer_count; ++i) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = layer_table[i].name;
        item.lParam = i;
        int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.iSubItem = 1;
        item.pszText = const_cast<char *>(layer_visible(layer_table[i]) ? "on" : "off (or frozen)");
        SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        set_row_check(list, row, layer_table[i].translate);
    }
}

void layers_init(HWND dialog)
{
    layers_kept = {layer_table_loaded, filter_settings.HideFrozenLayersInFilter, per_layer_in_force};
    dlg_hide_item(dialog, IDC_LAYERS_HIDE_FROZEN);
    check(dialog, IDC_LAYERS_PER_LAYER, per_layer_in_force);
    build_layer_filter();
    create_layer_list(dialog);
    if (xref_layer_count > 0) {
        char text[128];
        std::snprintf(text, sizeof text, "( Number of Xref dependant Layers excluded from Layers list = %d )",
                      xref_layer_count);
        SetDlgItemTextA(dialog, IDC_LAYERS_XREF_NOTE, text);
    }
}

// Select All (0), Clear All (1), Match Status (2).
void layers_set_all(HWND dialog, int how)
{
    HWND list = layer_list(dialog);
    int rows = ListView_GetItemCount(list);
    for (int row = 0; row < rows; ++row) {
        int r = row_record(list, row);
        int on = how == 0 ? 1 : how == 1 ? 0 : (r >= 0 && r < layer_count && layer_visible(layer_table[r]));
        set_row_check(list, row, on);
    }
}

int layers_ok(HWND dialog)
{
    HWND list = layer_list(dialog);
    std::vector<int> on(static_cast<size_t>(layer_count), 0);
    int rows = ListView_GetItemCount(list);
    for (int row = 0; row < rows; ++row) {
        int r = row_record(list, row);
        if (r >= 0 && r < layer_count)
            on[static_cast<size_t>(r)] = ListView_GetCheckState(list, row) ? 1 : 0;
    }
    int value = layers_trans_all_value(layer_table, on.data(), layer_count);
    if (value == LAYERS_NONE_CHECKED) {
        set_status_beep(dialog, "At least 1 Layer must be selected");
        return 0;
    }
    for (int i = 0; i < layer_count; ++i)
        layer_table[i].translate = static_cast<unsigned char>(on[static_cast<size_t>(i)]);
    TransAllLayers = value;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Pens
// ---------------------------------------------------------------------------------------------------------

int pens_kept_all;  // TransAllPens at the opening (the flags change only on a valid OK)

void pens_init(HWND dialog)
{
    pens_kept_all = filter_settings.TransAllPens;
    char text[PENS_SIZE];
    format_number_ranges(text, sizeof text, filter_settings.pen_flags + 1, PEN_COUNT, 1);
    SetDlgItemTextA(dialog, IDC_PENS_EDIT, text);
    check(dialog, IDC_PENS_ALL, filter_settings.TransAllPens);
    enable(dialog, IDC_PENS_EDIT, !filter_settings.TransAllPens);
    enable(dialog, IDC_PENS_LABEL, !filter_settings.TransAllPens);
}

int pens_ok(HWND dialog)
{
    char text[PENS_SIZE];
    GetDlgItemTextA(dialog, IDC_PENS_EDIT, text, sizeof text);
    if (!pens_dlg_apply(text, filter_settings.pen_flags)) {
        set_status_beep(dialog, "Pens string contained out of range pen values.  (should be 1-255)");
        return 0;
    }
    format_number_ranges(filter_settings.Pens, PENS_SIZE, filter_settings.pen_flags + 1, PEN_COUNT, 1);
    return 1;
}

// Opens a sub-dialog of the Filters dialog with its help context, both put back afterwards.
void open_filter_dialog(HWND owner, int templ, DLGPROC procedure, int context)
{
    int previous = help_context_id;
    open_sub_dialog(owner, templ, procedure, context);
    help_context_id = previous;
}

} // namespace

INT_PTR CALLBACK AreaDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        area_init(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wparam);
    switch (id) {
    case IDC_AREA_WHOLE:
        area_settings.WholeArea = !area_settings.WholeArea;
        area_update(dialog);
        return TRUE;
    case IDC_AREA_CLIP: clipping_method_in_force = 1; return TRUE;
    case IDC_AREA_INCLUDE: clipping_method_in_force = 2; return TRUE;
    case IDC_AREA_EXCLUDE: clipping_method_in_force = 3; return TRUE;
    case IDC_AREA_BOUNDARY: area_settings.DrawBoundary = checked(dialog, id); return TRUE;
    case IDC_AREA_EXTENTS: area_extents(dialog); return TRUE;
    case IDC_DLG_HELP: show_help_topic(help_context_id); return TRUE;
    case IDOK:
        if (area_ok(dialog))
            EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL: {
        int boundary = area_settings.DrawBoundary; // a change of Draw boundary stays
        area_settings = area_kept;
        area_settings.DrawBoundary = boundary;
        clipping_method_in_force = area_kept_mode;
        EndDialog(dialog, 0);
        return TRUE;
    }
    }
    return FALSE;
}

INT_PTR CALLBACK LayersDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: layers_init(dialog); return TRUE;
    case WM_NOTIFY: {
        const NMHDR *header = reinterpret_cast<const NMHDR *>(lparam);
        if (header->idFrom != IDC_LAYERS_LIST)
            return FALSE;
        if (header->code == LVN_COLUMNCLICK) {
            layer_sort_column = reinterpret_cast<const NMLISTVIEW *>(lparam)->iSubItem;
            SendMessageA(header->hwndFrom, LVM_SORTITEMS, static_cast<WPARAM>(layer_sort_column),
                         reinterpret_cast<LPARAM>(compare_layers));
            set_status(dialog, "");
        } else if (header->code == LVN_KEYDOWN) {
            set_status(dialog, "");
        }
        return FALSE;
    }
    case WM_COMMAND: break;
    default: return FALSE;
    }
    int id = LOWORD(wparam);
    switch (id) {
    case IDC_LAYERS_SELECT_ALL: layers_set_all(dialog, 0); return TRUE;
    case IDC_LAYERS_CLEAR_ALL: layers_set_all(dialog, 1); return TRUE;
    case IDC_LAYERS_MATCH: layers_set_all(dialog, 2); return TRUE;
    case IDC_LAYERS_PER_LAYER: per_layer_in_force = checked(dialog, id); return TRUE;
    case IDC_LAYERS_HIDE_FROZEN: filter_settings.HideFrozenLayersInFilter = checked(dialog, id); return TRUE;
    case IDC_DLG_HELP: show_help_topic(help_context_id); return TRUE;
    case IDOK:
        if (layers_ok(dialog))
            EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL:
        layer_table_loaded = layers_kept.loaded;
        filter_settings.HideFrozenLayersInFilter = layers_kept.hide_frozen;
        per_layer_in_force = layers_kept.per_layer;
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK PensDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        pens_init(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wparam);
    switch (id) {
    case IDC_PENS_ALL:
        filter_settings.TransAllPens = checked(dialog, id);
        enable(dialog, IDC_PENS_EDIT, !filter_settings.TransAllPens);
        enable(dialog, IDC_PENS_LABEL, !filter_settings.TransAllPens);
        return TRUE;
    case IDC_DLG_HELP: show_help_topic(help_context_id); return TRUE;
    case IDOK:
        if (pens_ok(dialog))
            EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL:
        filter_settings.TransAllPens = pens_kept_all;
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK FiltersDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wparam)) {
    case IDC_FILTER_REGION: open_filter_dialog(dialog, IDD_AREA, AreaDlg, HELP_CONTEXT_REGION); return TRUE;
    case IDC_FILTER_LAYERS: open_filter_dialog(dialog, IDD_LAYERS, LayersDlg, HELP_CONTEXT_LAYERS); return TRUE;
    case IDC_FILTER_PENS: open_filter_dialog(dialog, IDD_PENS, PensDlg, HELP_CONTEXT_PENS); return TRUE;
    case IDC_DLG_HELP: show_help_topic(help_context_id); return TRUE;
    case IDOK:
    case IDCANCEL: EndDialog(dialog, 1); return TRUE;
    }
    return FALSE;
}
