// The Win32 front end's test program (winelib, under Xvfb and Wine): built from the front end's own files
// (all but its entry point), it opens the real templates with their real procedures and drives them from a
// thread timer that runs inside each modal loop. It checks the measured dialog units, the about box's text
// and size, the missing-font dialog's text and answers, the batch window's buttons, the escape
// block around a sub-dialog (Settings), and the main window's template: the controls' states after
// start-up and their places from the layout table. The last line is "N passed, N failed"; the exit code is 0
// only when nothing failed.
#include <windows.h>

#include <commdlg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/batch_args.h"
#include "app/batch_run.h"
#include "app/dialog_units.h"
#include "app/help.h"
#include "app/startup.h"
#include "app/strings.h"
#include "app/win32/frontend.h"
#include "app/window_layout.h"
#include "core/settings.h"
#include "resources/resource.h"
#include "tests/app/win32_test_support.h"

namespace {

// ---------------------------------------------------------------------------------------------------------
// Cases
// ---------------------------------------------------------------------------------------------------------

void test_dialog_units()
{
    // Measured at start-up with the hidden dialog 700: plausible for an 8-point dialog font.
    check(dialog_base_units.measured_x >= 4 && dialog_base_units.measured_x <= 20,
          "horizontal base unit " + std::to_string(dialog_base_units.measured_x));
    check(dialog_base_units.measured_y >= 8 && dialog_base_units.measured_y <= 40,
          "vertical base unit " + std::to_string(dialog_base_units.measured_y));
    check(dialog_base_units.mover_y == dialog_base_units.measured_y, "the movers use the measured units");
}

// The control wrappers on real controls: a combo box appends in order and answers the old count; a number
// is read from an edit only when it converts.
void test_control_wrappers()
{
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                                  main_window_state.instance, nullptr);
    CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, 0, 0, 100, 100, parent,
                    reinterpret_cast<HMENU>(5), main_window_state.instance, nullptr);
    CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 100, 20, parent, reinterpret_cast<HMENU>(6),
                    main_window_state.instance, nullptr);
    check(combo_add_string(parent, 5, "zeta") == 0, "the first combo entry goes to 0");
    combo_add_string(parent, 5, "beta");
    combo_add_string(parent, 5, "alpha");
    check(combo_add_string(parent, 5, "gamma") == 3, "a combo box with 3 entries appends at 3");
    char text[32] = "";
    SendDlgItemMessageA(parent, 5, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    check(std::strcmp(text, "zeta") == 0, "entries stay in the order given, even in a sorted combo box");
    double value = 7.0;
    SetDlgItemTextA(parent, 6, "12.5");
    check(dlg_get_double(parent, 6, &value) == 1 && value == 12.5, "a number is read from an edit");
    SetDlgItemTextA(parent, 6, "twelve");
    check(dlg_get_double(parent, 6, &value) == 0 && value == 12.5, "a text that is no number leaves the value");
    DestroyWindow(parent);
}

// A saved position that would put a window partly off the desktop is not used; one inside it is.
void test_window_positions()
{
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 50, 60, 300, 200, nullptr, nullptr,
                                  main_window_state.instance, nullptr);
    RECT desktop;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &desktop, 0);
    window_position_slots[0] = {desktop.right - 100, 10};
    restore_window_position(window, 0);
    RECT r;
    GetWindowRect(window, &r);
    check(r.left == 50 && r.top == 60, "a position half off the desktop is not used");
    window_position_slots[0] = {120, 130};
    restore_window_position(window, 0);
    GetWindowRect(window, &r);
    check(r.left == 120 && r.top == 130 && r.right - r.left == 300, "a position on the desktop is used, size kept");
    window_position_slots[0] = {-1, -1};
    SetWindowPos(window, nullptr, 15, 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    save_window_position(window, 0);
    check(window_position_slots[0].x == 15 && window_position_slots[0].y == 25, "a window on the desktop saves its place");
    SetWindowPos(window, nullptr, -40, 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    save_window_position(window, 0);
    check(window_position_slots[0].x == 15, "a window partly off the desktop leaves the slot");
    DestroyWindow(window);
    window_position_slots[0] = {-1, -1};
}

void test_about_box()
{
    std::string line;
    RECT client = {};
    drive([&]() {
        HWND about = find_dialog("About Plandor");
        if (about == nullptr)
            return false;
        watched = about;
        line = item_text(about, IDC_VERSION_LINE);
        GetClientRect(about, &client);
        PostMessageA(about, WM_COMMAND, IDOK, 0);
        return true;
    });
    INT_PTR r = DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(IDD_ABOUT), main_window_state.hidden,
                                about_dlg_proc, 0);
    check(r == 1, "OK ends the about box with 1");
    check(line == "Plandor Version 5.0  A.08", "about box line: '" + line + "'");
    // The template is the measuring dialog too: 336 x 224 units.
    int w, h;
    dlg_units_to_pixels(336, 224, &w, &h);
    check(std::abs(client.right - w) <= 2 && std::abs(client.bottom - h) <= 2,
          "about box client " + std::to_string(client.right) + "x" + std::to_string(client.bottom) +
              " is 336 x 224 units (" + std::to_string(w) + "x" + std::to_string(h) + ")");
}

void test_font_dialog()
{
    struct {
        int button;
        int answer;
    } cases[] = {{IDC_SKIP, 1}, {IDC_SKIP_ALL, 2}, {IDCANCEL, -1}};
    for (const auto &c : cases) {
        std::string text, detail;
        bool browse_shown = false;
        drive([&]() {
            HWND dialog = find_dialog("Shape/Font file not found");
            if (dialog == nullptr)
                return false;
            watched = dialog;
            if (c.button == IDC_SKIP)
                screenshot("font_dialog");
            text = item_text(dialog, IDC_STATUS);
            detail = item_text(dialog, IDC_FONT_DETAIL);
            browse_shown = item_visible(dialog, IDC_BROWSE) && item_visible(dialog, IDC_FONT_ICON);
            PostMessageA(dialog, WM_COMMAND, c.button, 0);
            return true;
        });
        char font_path[PATH_SIZE] = "C:\\fonts\\romans.shx";
        int answer = win32_locate_font(main_window_state.hidden, font_path, 0);
        check(answer == c.answer, "font dialog button " + std::to_string(c.button) + " answers " +
                                      std::to_string(answer));
        check(text == "Unable to locate Shape/Font file  romans.shx", "font dialog text: '" + text + "'");
        check(detail.empty() && browse_shown, "font dialog detail empty, Browse and icon shown");
        check(std::strcmp(font_path, "C:\\fonts\\romans.shx") == 0, "a skipped font keeps its path");
    }
    // In a batch nobody is asked: the dialog never opens.
    batch_settings.batch_mode = 1;
    drive([&]() {
        if (find_dialog("Shape/Font file not found") != nullptr) {
            check(false, "the font dialog opened in a batch");
            PostMessageA(find_dialog("Shape/Font file not found"), WM_COMMAND, IDCANCEL, 0);
        }
        return false;
    });
    char font_path[PATH_SIZE] = "romans.shx";
    check(win32_locate_font(main_window_state.hidden, font_path, 0) == 1, "a batch skips a missing font");
    check(win32_locate_font(main_window_state.hidden, font_path, 1) == -1, "a batch takes the default font");
    step = nullptr;
    batch_settings.batch_mode = 0;
}

// The opener of the main window's sub-dialogs lifts the escape block while one is open and puts it back.
void test_sub_dialog_escape_block()
{
    int block_inside = -1;
    drive([&]() {
        HWND dialog = find_dialog("Settings");
        if (dialog == nullptr)
            return false;
        watched = dialog;
        block_inside = escape_block;
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    set_escape_block(1);
    INT_PTR r = open_sub_dialog(main_window_state.hidden, IDD_SETTINGS, SettingsDlg, 270);
    check(r == 1, "Settings: Cancel closes it");
    check(block_inside == 0, "Settings: Esc is let through while it is open");
    check(escape_block == 1, "Settings: the escape block is back afterwards");
}

void test_batch_window()
{
    // A command line without a command file: Next hidden; Exit enabled once the (empty) run has ended.
    batch_settings.command_file = 0;
    batch_settings.next_index = 0;
    working_batch_flags.ExitBatch = 0;
    bool next_hidden = false, exit_enabled = false, summary_seen = false;
    drive([&]() {
        HWND dialog = find_dialog("Plandor");
        if (dialog == nullptr)
            return false;
        watched = dialog;
        if (!item_enabled(dialog, IDOK))
            return false;
        next_hidden = !item_visible(dialog, IDC_NEXT);
        exit_enabled = true;
        summary_seen = item_text(dialog, IDC_MESSAGES).find("Rev A.08") != std::string::npos;
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    show_batch_window();
    check(next_hidden, "batch window: Next is hidden without a command file");
    check(exit_enabled, "batch window: Exit is enabled at the end");
    check(summary_seen, "batch window: the banner is in its message box");
    check(window_position_slots[1].x >= 0, "batch window: Exit saved its position in slot 1");
}

// The main window's template inside the real open-file dialog.
void test_main_window()
{
    bool checked = false;
    drive([&]() {
        HWND dialog = main_window_state.dialog;
        if (dialog == nullptr || !IsWindowVisible(main_window_state.frame) || GetDlgItem(dialog, IDC_ICON_TEXT) == nullptr)
            return false;
        watched = main_window_state.frame;
        check(item_text(dialog, IDC_SAVE) == "Save Noname.shp", "Save reads '" + item_text(dialog, IDC_SAVE) + "'");
        check(!item_enabled(dialog, IDC_SAVE) && !item_enabled(dialog, IDC_SAVE_AS) && !item_enabled(dialog, IDC_VIEW),
              "Save, ... and View start disabled");
        check(!item_enabled(dialog, IDC_ENTITIES) && item_enabled(dialog, IDC_SETTINGS),
              "Entities waits for a drawing, Settings does not");
        check(!item_visible(dialog, IDC_AUTO) && !item_visible(dialog, IDC_VIEW_DBF), "Auto and View DBF are hidden");
        check(item_text(dialog, IDC_MESSAGES).find("Select file to translate") != std::string::npos,
              "the message box asks for a drawing");
        HWND ok = GetDlgItem(main_window_state.frame, IDOK);
        check(ok == nullptr || !IsWindowVisible(ok), "the open-file dialog's OK button is hidden");
        // The layout table's places, read back in dialog units.
        const int ids[] = {IDC_SAVE, IDC_MESSAGES, IDC_ENTITIES, IDC_POINT, IDB_HELP};
        for (int id : ids) {
            const layout_step *place = layout_place_step(0, id);
            int x, y;
            layout_place_of(*place, &x, &y);
            int px, py;
            dlg_units_to_pixels_alt(x, y, &px, &py);
            RECT r;
            GetWindowRect(GetDlgItem(dialog, id), &r);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
            check(std::abs(r.left - px) <= 1 && std::abs(r.top - py) <= 1,
                  "control " + std::to_string(id) + " at " + std::to_string(r.left) + "," + std::to_string(r.top) +
                      ", the table says " + std::to_string(px) + "," + std::to_string(py));
        }
        check(GetDlgItem(dialog, IDB_ABOUT) != nullptr && main_window_state.relays[1].tooltip != nullptr,
              "the About button has its tool tip");
        // Enter (the dialog's OK) never closes the main window.
        PostMessageA(main_window_state.frame, WM_COMMAND, IDOK, 0);
        checked = true;
        drive([&]() {
            if (!IsWindow(main_window_state.frame))
                return true;
            check(IsWindowVisible(main_window_state.frame), "OK left the main window open");
            PostMessageA(main_window_state.frame, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        return false;
    });
    main_window_run();
    check(checked, "the main window opened and was checked");
}

// Help: the compiled guide in the program folder is asked for at the dialog's topic, and HTML Help opens
// its window (Wine's viewer shows the contents tree; its pages need a browser engine that may be absent).
help_backend real_backend;
std::string asked_path;
int asked_context = -1;

int recording_context(const char *path, int context)
{
    asked_path = path;
    asked_context = context;
    return real_backend.html_context(path, context);
}

void test_help()
{
    real_backend = help_backend_in_force;
    help_backend_in_force.html_context = recording_context;
    html_help_failed = html_help_worked = 0;
    show_help_topic(1113);
    std::string expected = std::string(getenv("PLANDOR_HOME")) + "/plandor.chm";
    check(asked_path == expected, "help asked for '" + asked_path + "', not " + expected);
    check(asked_context == 1113, "help asked for topic " + std::to_string(asked_context));
    HWND viewer = nullptr;
    for (int i = 0; i < 50 && viewer == nullptr; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        viewer = FindWindowA("HH Parent", nullptr);
        if (viewer == nullptr)
            Sleep(100);
    }
    check(viewer != nullptr, "the HTML Help window opened");
    if (viewer != nullptr)
        SendMessageA(viewer, WM_CLOSE, 0, 0);
    help_backend_in_force = real_backend;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (!start_test_frontend(instance))
        return 1;
    create_aci_palette();
    UINT_PTR timer = SetTimer(nullptr, 0, 100, tick);

    test_dialog_units();
    test_control_wrappers();
    test_window_positions();
    test_about_box();
    test_font_dialog();
    test_sub_dialog_escape_block();
    test_batch_window();
    test_main_window();
    test_help();

    KillTimer(nullptr, timer);
    delete_furniture();
    return finish_test_frontend();
}
