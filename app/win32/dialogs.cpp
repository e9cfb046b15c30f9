// Win32 front end: thin wrappers over the dialog-item calls, the dialog-unit measurement with the hidden
// dialog 700, the control movers in dialog units and the two height rules of ResizeMainWindow. The
// arithmetic is app/dialog_units.cpp.
#include "app/win32/frontend.h"

#include <cstdio>
#include <string>

#include "app/dialog_units.h"
#include "app/filter_dialogs.h"
#include "core/output.h"
#include "resources/resource.h"

void dlg_clear_item(HWND dialog, int id)
{
    SetDlgItemTextA(dialog, id, "");
}

void dlg_enable_item(HWND dialog, int id)
{
    EnableWindow(GetDlgItem(dialog, id), TRUE);
}

void dlg_disable_item(HWND dialog, int id)
{
    EnableWindow(GetDlgItem(dialog, id), FALSE);
}

void dlg_show_item(HWND dialog, int id)
{
    ShowWindow(GetDlgItem(dialog, id), SW_SHOWNORMAL);
}

void dlg_hide_item(HWND dialog, int id)
{
    ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

int dlg_get_double(HWND dialog, int id, double *value)
{
    char text[256];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    // The whole text must be the number: "%lf" would read "12abc" as 12.
    return area_parse_value(text, value);
}

int combo_add_string(HWND dialog, int id, const char *text)
{
    LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    if (count < 0)
        count = 0;
    return static_cast<int>(
        SendDlgItemMessageA(dialog, id, CB_INSERTSTRING, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(text)));
}

void dlg_item_rect(HWND dialog, int id, int *left, int *top, int *width, int *height)
{
    // The position inside the client area, from the window rectangles alone.
    RECT item, window, client;
    GetWindowRect(GetDlgItem(dialog, id), &item);
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    int border = ((window.right - window.left) - client.right) / 2;
    int top_border = (window.bottom - window.top) - client.bottom - border;
    *left = item.left - window.left - border;
    *top = item.top - window.top - top_border;
    *width = item.right - item.left;
    *height = item.bottom - item.top;
}

INT_PTR CALLBACK GetUnitsDlg(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    ShowWindow(dialog, SW_HIDE);
    RECT client;
    GetClientRect(dialog, &client);
    measure_dialog_units(client.right, client.bottom, 336, 224);
    EndDialog(dialog, 1);
    return TRUE;
}

void open_units_dialog()
{
    DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(IDD_ABOUT), main_window_state.hidden, GetUnitsDlg,
                    0);
}

void client_size_dlg_units(HWND window, int *w, int *h)
{
    RECT r;
    GetWindowRect(window, &r);
    int frame_x = GetSystemMetrics(SM_CXDLGFRAME);
    int frame_y = GetSystemMetrics(SM_CYDLGFRAME);
    int caption = GetSystemMetrics(SM_CYCAPTION);
    int pw = (r.right - r.left) - 2 * frame_x;
    int ph = (r.bottom - r.top) - frame_x - (frame_y + caption);
    pixels_to_dlg_units(pw, ph, w, h);
}

namespace {

// The control's rectangle inside its parent's client area.
RECT item_client_rect(HWND dialog, int id)
{
    RECT r = {};
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr)
        return r;
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

void place_item(HWND dialog, int id, int x, int y, int w, int h)
{
    HWND item = GetDlgItem(dialog, id);
    if (item != nullptr)
        SetWindowPos(item, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

} // namespace

void move_item_by(HWND dialog, int id, int dx, int dy)
{
    RECT r = item_client_rect(dialog, id);
    int px, py;
    dlg_units_to_pixels_alt(dx, dy, &px, &py);
    place_item(dialog, id, r.left + px, r.top + py, r.right - r.left, r.bottom - r.top);
}

void move_item_to(HWND dialog, int id, int x, int y)
{
    RECT r = item_client_rect(dialog, id);
    int px, py;
    dlg_units_to_pixels_alt(x, y, &px, &py);
    place_item(dialog, id, px, py, r.right - r.left, r.bottom - r.top);
}

void resize_item_by(HWND dialog, int id, int dw, int dh)
{
    RECT r = item_client_rect(dialog, id);
    int pw, ph;
    dlg_units_to_pixels_alt(dw, dh, &pw, &ph);
    place_item(dialog, id, r.left, r.top, r.right - r.left + pw, r.bottom - r.top + ph);
}

void size_item(HWND dialog, int id, int w, int h)
{
    RECT r = item_client_rect(dialog, id);
    int pw, ph;
    dlg_units_to_pixels_alt(w, h, &pw, &ph);
    place_item(dialog, id, r.left, r.top, pw, ph);
}

void invalidate_item(HWND dialog, int id)
{
    // Client coordinates, so that the whole control is repainted (not an area offset by the frame).
    RECT r = item_client_rect(dialog, id);
    InvalidateRect(dialog, &r, FALSE);
}

int resize_main_window(double factor, HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    int height;
    if (!resize_height_by_factor(factor, r.bottom - r.top, &height))
        return 0;
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    trace_printf("WARNING: main window resized by factor\n");
    return 1;
}

void fit_message_box(double factor, HWND dialog, int id)
{
    HWND box = GetDlgItem(dialog, id);
    HWND parent = GetParent(dialog);
    if (box == nullptr || parent == nullptr)
        return;
    // 1. The box spans the window's width.
    RECT m, p;
    GetWindowRect(box, &m);
    GetWindowRect(parent, &p);
    int frame = GetSystemMetrics(SM_CYDLGFRAME);
    int caption = GetSystemMetrics(SM_CYCAPTION);
    RECT mc = m;
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&mc), 2);
    SetWindowPos(box, nullptr, mc.left, mc.top, (p.right - p.left) - 16, m.bottom - m.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // 2. to 4. The gap rule heightens the window to end a few pixels below the box.
    GetWindowRect(box, &m);
    int height = window_height_for_gap(factor, m.bottom, p.top, p.bottom);
    if (height < 0)
        return;
    SetWindowPos(parent, nullptr, 0, 0, p.right - p.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(dialog, nullptr, 0, 0, p.right - p.left, height - caption - 2 * frame,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void append_to_edit(HWND dialog, int id, const char *text)
{
    // The core hands CR LF texts; a bare line feed still becomes a line break.
    std::string crlf;
    for (const char *p = text; *p; ++p) {
        if (*p == '\n' && (p == text || p[-1] != '\r'))
            crlf.push_back('\r');
        crlf.push_back(*p);
    }
    HWND edit = GetDlgItem(dialog, id);
    int length = GetWindowTextLengthA(edit);
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(crlf.c_str()));
}
