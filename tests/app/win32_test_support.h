// What the front end's winelib test programs share: the pass and fail count with its closing line, readers of
// a dialog's controls, the dialog of a caption, screenshots, the start-up of the front end, and the driver that
// runs a step (or a sequence of steps) on every tick of a thread timer inside a modal loop. Each test program
// includes it once.
#ifndef PLANDOR_TESTS_APP_WIN32_TEST_SUPPORT_H
#define PLANDOR_TESTS_APP_WIN32_TEST_SUPPORT_H

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/win32/frontend.h"
#include "core/settings.h"

inline int passed = 0; // checks that held
inline int failed = 0; // checks that failed, each printed as "FAIL: ..."

inline void check(bool ok, const std::string &what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAIL: %s\n", what.c_str());
    }
    std::fflush(stdout);
}

inline std::string item_text(HWND dialog, int id)
{
    char text[512] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

inline bool item_enabled(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr && IsWindowEnabled(item);
}

inline bool item_visible(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr && (GetWindowLongA(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The visible dialog of this thread with that caption, null when none is shown.
inline HWND find_dialog(const char *caption)
{
    HWND window = FindWindowA("#32770", caption);
    return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

// A screenshot of the screen into $PLANDOR_SHOTS/<name>.png when that folder is given (ImageMagick's import).
inline void screenshot(const char *name)
{
    const char *folder = std::getenv("PLANDOR_SHOTS");
    if (folder == nullptr || folder[0] == '\0')
        return;
    std::string command_line = std::string("import -window root '") + folder + "/" + name + ".png' 2>/dev/null";
    if (std::system(command_line.c_str()) != 0)
        std::printf("note: no screenshot %s\n", name);
}

// Opens a dialog template of the program with its procedure, owned by the hidden window; its result.
inline INT_PTR open_dialog(int template_id, DLGPROC procedure)
{
    return DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(template_id), main_window_state.hidden,
                           procedure, 0);
}

// ---------------------------------------------------------------------------------------------------------
// The driver: a step called on every tick of a thread timer until it returns true; a step that waits too long
// fails and cancels the window it watches.
// ---------------------------------------------------------------------------------------------------------

inline std::function<bool()> step; // the step of the dialog being driven, empty when none
inline int ticks = 0;              // ticks the step has waited
inline HWND watched = nullptr;     // the window cancelled when the step waits too long
constexpr int TICK_LIMIT = 100;

inline VOID CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (!step)
        return;
    if (++ticks > TICK_LIMIT) {
        check(false, "a dialog did not answer in time");
        step = nullptr;
        if (watched != nullptr)
            PostMessageA(watched, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    std::function<bool()> current = step;
    if (current())
        step = nullptr;
}

inline void drive(std::function<bool()> s)
{
    ticks = 0;
    watched = nullptr;
    step = std::move(s);
}

// Steps run one after the other inside the modal loops, each from the tick after the one before it ended;
// a step returns false to be called again on the next tick. Each step has the whole tick limit.
inline void drive_steps(std::vector<std::function<bool()>> s)
{
    auto sequence = std::make_shared<std::vector<std::function<bool()>>>(std::move(s));
    auto at = std::make_shared<size_t>(0);
    drive(std::function<bool()>([sequence, at]() {
        if (*at < sequence->size() && (*sequence)[*at]()) {
            ++*at;
            ticks = 0;
        }
        return *at >= sequence->size();
    }));
}

// A step that waits for the dialog of that caption and keeps it in *dialog.
inline std::function<bool()> wait_for(const char *caption, HWND *dialog)
{
    return [caption, dialog]() {
        *dialog = find_dialog(caption);
        if (*dialog != nullptr)
            watched = *dialog;
        return *dialog != nullptr;
    };
}

// A step that waits for a message box of that caption and closes it, keeping its text.
inline std::function<bool()> close_box(const char *caption, std::string *text)
{
    return [caption, text]() {
        HWND box = find_dialog(caption);
        if (box == nullptr)
            return false;
        *text = item_text(box, 0xFFFF);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
    };
}

// ---------------------------------------------------------------------------------------------------------
// Start and end of a test program
// ---------------------------------------------------------------------------------------------------------

// The front end as the program starts it: the hidden window, the callbacks, the paths and the settings.
// False (with the closing line printed) when the hidden window cannot be made.
inline bool start_test_frontend(HINSTANCE instance)
{
    main_window_state = {};
    main_window_state.instance = instance;
    if (!create_hidden_window(instance)) {
        std::printf("0 passed, 1 failed\n");
        return false;
    }
    install_frontend();
    init_paths();
    app_startup_init();
    settings_load();
    return true;
}

// Destroys the hidden window, prints the closing line "N passed, N failed"; the exit code, 0 when none failed.
inline int finish_test_frontend()
{
    destroy_hidden_window();
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

#endif
