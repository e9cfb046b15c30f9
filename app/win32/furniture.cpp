// Win32 front end: the main window's furniture. The placement table (app/window_layout.cpp) walked over the
// template's and the open-file dialog's controls, the three bitmap buttons with their tool tips, the five
// owner-drawn output-class icons painted with the 256-colour palette of AutoCAD colours, the Wingdings
// status labels and the keyboard-focus nudge.
#include "app/win32/frontend.h"

#include <commctrl.h>

#include <cstring>
#include <string>

#include "app/dialog_units.h"
#include "app/window_layout.h"
#include "app/strings.h"
#include "core/settings.h"
#include "engine/attrib_values.h"
#include "resources/resource.h"

namespace {

HPALETTE aci_palette = nullptr;   // the 256 AutoCAD colours; start-up to shutdown
HFONT status_font = nullptr;      // Wingdings bold: the tick of a written output
HFONT icon_text_font = nullptr;   // "System" bold: the "Abc" of the text icon
HBITMAP button_bitmaps[3] = {};   // Minimize, Help, About
int wingdings_present = 0;        // the status font really is Wingdings (Wine may have none)

const int status_labels[] = {IDC_GLYPH_POINT, IDC_GLYPH_LINE, IDC_GLYPH_POLYGON, IDC_GLYPH_MULTIPATCH,
                             IDC_GLYPH_TEXT};

HWND step_target(HWND dialog, HWND frame, const layout_step &step)
{
    return step.on_frame ? frame : dialog;
}

COLORREF palette_colour(int index)
{
    return PALETTEINDEX(static_cast<WORD>(index));
}

// Selects and realises the palette (on), or puts back the one that was there.
HPALETTE select_aci_palette(HDC dc, int on, HPALETTE previous)
{
    if (aci_palette == nullptr)
        return nullptr;
    if (!on)
        return SelectPalette(dc, previous, FALSE);
    HPALETTE old = SelectPalette(dc, aci_palette, FALSE);
    RealizePalette(dc);
    return old;
}

void draw_point_icon(HDC dc, int w, int h)
{
    icon_point a, b;
    point_icon_box(w, h, &a, &b);
    HBRUSH brush = CreateSolidBrush(palette_colour(5));
    HPEN pen = CreatePen(PS_SOLID, 1, palette_colour(5));
    HGDIOBJ old_brush = SelectObject(dc, brush), old_pen = SelectObject(dc, pen);
    Ellipse(dc, a.x, a.y, b.x, b.y);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void draw_line_icon(HDC dc)
{
    int u1, u5, u11, u17, v5, dummy;
    dlg_units_to_pixels(1, 0, &u1, &dummy);
    dlg_units_to_pixels(5, 5, &u5, &v5);
    dlg_units_to_pixels(11, 0, &u11, &dummy);
    dlg_units_to_pixels(17, 0, &u17, &dummy);
    icon_point p[4];
    line_icon_points(u1, u5, u11, u17, v5, p);
    POINT points[4];
    for (int i = 0; i < 4; ++i)
        points[i] = {p[i].x, p[i].y};
    HPEN pen = CreatePen(PS_SOLID, 2, palette_colour(98));
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, points, 4);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void draw_polygon_icon(HDC dc, int w, int h)
{
    HBRUSH brush = CreateSolidBrush(palette_colour(43));
    HGDIOBJ old_brush = SelectObject(dc, brush), old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, 0, 0, w, h);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(brush);
}

void draw_multipatch_icon(HDC dc, int w, int h)
{
    icon_point facets[3][4];
    multipatch_icon_facets(w, h, facets);
    const int colours[3] = {40, 34, 40};
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    for (int f = 0; f < 3; ++f) {
        POINT points[4];
        for (int i = 0; i < 4; ++i)
            points[i] = {facets[f][i].x, facets[f][i].y};
        HBRUSH brush = CreateSolidBrush(palette_colour(colours[f]));
        HGDIOBJ old_brush = SelectObject(dc, brush);
        Polygon(dc, points, 4);
        SelectObject(dc, old_brush);
        DeleteObject(brush);
    }
    SelectObject(dc, old_pen);
}

void draw_text_icon(HDC dc, int w, int h)
{
    HBRUSH brush = CreateSolidBrush(palette_colour(7));
    RECT r = {0, 0, w, h};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    HGDIOBJ old_font = SelectObject(dc, icon_text_font != nullptr ? icon_text_font : GetStockObject(SYSTEM_FONT));
    SIZE extent;
    GetTextExtentPoint32A(dc, "Abc", 3, &extent);
    // Where "System" is a wider face than the icon was drawn for, a smaller one keeps "Abc" inside its
    // frame with a few pixels to spare (the frame is drawn over the text).
    const int room = w - 6;
    HFONT smaller = nullptr;
    if (extent.cx > room && extent.cx > 0) {
        TEXTMETRICA metrics;
        GetTextMetricsA(dc, &metrics);
        smaller = CreateFontA(metrics.tmHeight * room / extent.cx, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET,
                              OUT_TT_PRECIS, 0, 0, 0, "System");
        if (smaller != nullptr) {
            SelectObject(dc, smaller);
            GetTextExtentPoint32A(dc, "Abc", 3, &extent);
        }
        // A raster "System" that does not scale: the dialog font.
        if (extent.cx > room) {
            SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            GetTextExtentPoint32A(dc, "Abc", 3, &extent);
        }
    }
    icon_point origin;
    text_icon_origin(w, h, extent.cx, extent.cy, &origin);
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, origin.x, origin.y, "Abc", 3);
    SelectObject(dc, old_font);
    if (smaller != nullptr)
        DeleteObject(smaller);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, 0, 0, w, h);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
}

} // namespace

void create_aci_palette()
{
    if (aci_palette != nullptr)
        return;
    std::string buffer(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY), '\0');
    LOGPALETTE *palette = reinterpret_cast<LOGPALETTE *>(&buffer[0]);
    palette->palVersion = 0x300;
    palette->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        const aci_rgb &c = aci_colour_table[i];
        palette->palPalEntry[i] = {static_cast<BYTE>(c.red), static_cast<BYTE>(c.green), static_cast<BYTE>(c.blue), 0};
    }
    // Colour 7 is black in the tables a drawing's colours are written with, and white on the screen: the
    // text icon's face.
    palette->palPalEntry[7] = {255, 255, 255, 0};
    aci_palette = CreatePalette(palette);
}

void delete_furniture()
{
    for (HBITMAP &b : button_bitmaps) {
        if (b != nullptr)
            DeleteObject(b);
        b = nullptr;
    }
    if (status_font != nullptr)
        DeleteObject(status_font);
    if (icon_text_font != nullptr)
        DeleteObject(icon_text_font);
    if (aci_palette != nullptr)
        DeleteObject(aci_palette);
    status_font = icon_text_font = nullptr;
    aci_palette = nullptr;
}

void create_bitmap_buttons(HWND dialog)
{
    static const struct {
        int id;
        const char *text;
    } buttons[3] = {{IDB_MINIMIZE, "Min"}, {IDB_HELP, "Hlp"}, {IDB_ABOUT, "Abt"}};
    for (int i = 0; i < 3; ++i) {
        HWND button = CreateWindowExA(0, "BUTTON", buttons[i].text, 0x50030080, 1, 1, 1, 1, dialog,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(buttons[i].id)),
                                      main_window_state.instance, nullptr);
        if (button_bitmaps[i] == nullptr)
            button_bitmaps[i] = static_cast<HBITMAP>(LoadImageA(main_window_state.instance,
                                                                MAKEINTRESOURCEA(buttons[i].id), IMAGE_BITMAP, 0, 0,
                                                                LR_SHARED | LR_LOADMAP3DCOLORS));
        SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(button_bitmaps[i]));
    }
}

HWND add_tooltip(HWND control, const char *text)
{
    if (control == nullptr)
        return nullptr;
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                               main_window_state.instance, nullptr);
    if (tip == nullptr)
        return nullptr;
    TOOLINFOA tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = control;
    tool.uId = 0;
    GetClientRect(control, &tool.rect);
    tool.hinst = main_window_state.instance;
    tool.lpszText = const_cast<char *>(text);
    if (!SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool))) {
        DestroyWindow(tip);
        return nullptr;
    }
    SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
    return tip;
}

void layout_main_window(HWND dialog, HWND frame)
{
    SendMessageA(frame, CDM_SETCONTROLTEXT, IDCANCEL, reinterpret_cast<LPARAM>("x"));
    int w_units, h_units;
    client_size_dlg_units(frame, &w_units, &h_units);
    RECT r;
    GetWindowRect(frame, &r);
    int enlarged = window_settings.ResizeMainWindow > 0.1 && window_settings.ResizeMainWindow < 5.0
                       ? resize_main_window(window_settings.ResizeMainWindow, frame)
                       : 0;
    if (enlarged)
        client_size_dlg_units(frame, &w_units, &h_units);
    compute_layout_origin(enlarged, w_units, h_units, window_settings.xShiftTopControls);
    for (const layout_step &step : main_layout_table) {
        HWND target = step_target(dialog, frame, step);
        switch (step.action) {
        case LAYOUT_SIZE: size_item(target, step.id, step.x, step.y); break;
        case LAYOUT_GROW: resize_item_by(target, step.id, step.x, step.y); break;
        case LAYOUT_SHIFT: move_item_by(target, step.id, step.x, step.y); break;
        default: {
            int x, y;
            layout_place_of(step, &x, &y);
            move_item_to(target, step.id, x, y);
            break;
        }
        }
    }
    // The tool tips of the three bitmap buttons, and their relay pairs.
    static const struct {
        int id, text;
    } tips[3] = {{IDB_MINIMIZE, STR_TIP_MINIMIZE}, {IDB_ABOUT, STR_TIP_ABOUT}, {IDB_HELP, STR_TIP_HELP}};
    static std::string tip_texts[3];
    for (int i = 0; i < 3; ++i) {
        tip_texts[i] = resource_string(tips[i].text);
        HWND control = GetDlgItem(dialog, tips[i].id);
        main_window_state.relays[i] = {control, add_tooltip(control, tip_texts[i].c_str())};
    }
    InvalidateRect(frame, nullptr, TRUE);
}

void create_shape_type_icons(HWND dialog)
{
    for (const icon_place &icon : shape_type_icon_places)
        CreateWindowExA(0, "OwnerButtonClass", "", 0x5000000B, 0, 0, 1, 1, dialog,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(icon.id)), main_window_state.instance, nullptr);
}

void layout_shape_type_icons(HWND dialog)
{
    for (const icon_place &icon : shape_type_icon_places) {
        int x, y, w, h;
        dlg_units_to_pixels(icon.x, icon.y, &x, &y);
        dlg_units_to_pixels(icon.w, icon.h, &w, &h);
        HWND button = GetDlgItem(dialog, icon.id);
        SetWindowPos(button, nullptr, x, y, w + icon.extra_w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(button, SW_SHOW);
    }
    if (icon_text_font == nullptr) {
        int height, dummy;
        dlg_units_to_pixels(10, 0, &height, &dummy);
        icon_text_font = CreateFontA(height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, 0, 0, 0,
                                     "System");
    }
    SendDlgItemMessageA(dialog, IDC_ICON_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(icon_text_font), FALSE);
}

void draw_shape_type_icon(const DRAWITEMSTRUCT *item)
{
    HDC dc = item->hDC;
    int w = item->rcItem.right - item->rcItem.left;
    int h = item->rcItem.bottom - item->rcItem.top;
    HPALETTE previous = select_aci_palette(dc, 1, nullptr);
    switch (item->CtlID) {
    case IDC_ICON_POINT: draw_point_icon(dc, w, h); break;
    case IDC_ICON_LINE: draw_line_icon(dc); break;
    case IDC_ICON_POLYGON: draw_polygon_icon(dc, w, h); break;
    case IDC_ICON_MULTIPATCH: draw_multipatch_icon(dc, w, h); break;
    case IDC_ICON_TEXT: draw_text_icon(dc, w, h); break;
    }
    if (previous != nullptr)
        select_aci_palette(dc, 0, previous);
}

void set_status_glyph_font(HWND dialog)
{
    if (status_font == nullptr) {
        int height, dummy;
        dlg_units_to_pixels(8, 0, &height, &dummy);
        status_font = CreateFontA(height, 0, 0, 0, FW_BOLD, 0, 0, 0, SYMBOL_CHARSET, OUT_TT_PRECIS, 0, 0, 0,
                                  "Wingdings");
        HDC dc = GetDC(dialog);
        HGDIOBJ old = SelectObject(dc, status_font);
        char face[LF_FACESIZE] = "";
        GetTextFaceA(dc, LF_FACESIZE, face);
        SelectObject(dc, old);
        ReleaseDC(dialog, dc);
        wingdings_present = lstrcmpiA(face, "Wingdings") == 0;
    }
    for (int id : status_labels)
        SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(status_font), FALSE);
}

int is_status_label(int id)
{
    for (int label : status_labels)
        if (label == id)
            return 1;
    return 0;
}

void draw_status_label(const DRAWITEMSTRUCT *item)
{
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    char text[4] = "";
    GetWindowTextA(item->hwndItem, text, sizeof text);
    if (static_cast<unsigned char>(text[0]) != 0xFC)
        return;
    // The tick: the Wingdings character where the font exists, else the same mark drawn.
    if (wingdings_present) {
        HGDIOBJ old = SelectObject(dc, status_font);
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, text, 1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        return;
    }
    int w = r.right - r.left, h = r.bottom - r.top;
    POINT tick[3] = {{r.left + w / 8, r.top + h / 2}, {r.left + w * 3 / 8, r.top + h * 7 / 8},
                     {r.left + w * 7 / 8, r.top + h / 8}};
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, tick, 3);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void set_status_glyphs(HWND dialog)
{
    for (int id : status_labels)
        SetDlgItemTextA(dialog, id, "");
}

void set_status_tick(HWND dialog, int id)
{
    const char tick[2] = {static_cast<char>(0xFC), '\0'};
    SetDlgItemTextA(dialog, id, tick);
    InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
}

void nudge_focus_keys()
{
    // Alt+I then Tab: the focus goes back to the drawing browser after a sub-dialog.
    INPUT keys[6] = {};
    const WORD codes[6] = {VK_MENU, 'I', 'I', VK_MENU, VK_TAB, VK_TAB};
    const DWORD ups[6] = {0, 0, KEYEVENTF_KEYUP, KEYEVENTF_KEYUP, 0, KEYEVENTF_KEYUP};
    for (int i = 0; i < 6; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = codes[i];
        keys[i].ki.dwFlags = ups[i];
    }
    SendInput(6, keys, sizeof(INPUT));
}
