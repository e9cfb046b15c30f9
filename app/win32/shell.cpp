// Win32 front end: the program's shell. Start-up in its order (registered message, single instance, class
// "Plandor", the hidden tool window whose creation installs the three thread hooks, the fixed-font device
// context, the command line split as the batch parser splits it, the cursors), the program run, and the
// shutdown that drains the queue and takes everything down again. Also the callbacks that replace the
// core's terminal ones, the status line, window positions, the escape block and the owner-drawn buttons.
#include "app/win32/frontend.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/batch_args.h"
#include "app/batch_run.h"
#include "app/dialog_units.h"
#include "app/engine_binding.h"
#include "app/startup.h"
#include "app/strings.h"
#include "app/win32/host_path.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/run.h"
#include "engine/summary.h"
#include "fonts/font_styles.h"
#include "resources/resource.h"

main_window_state_rec main_window_state;
int escape_block = 1;

namespace {

const char kWindowClass[] = "Plandor";     // class and title of the hidden window
const char kInstanceMutex[] = "plandor";   // held while the program runs: one instance at a time
const char kProgramMessage[] = "pdtrans";  // the program's registered window message
const char kOwnerButtonClass[] = "OwnerButtonClass";

UINT program_message = 0;          // number of the registered message "pdtrans"
WNDPROC system_button_proc = nullptr; // the system "button" procedure behind OwnerButtonClass

// ---------------------------------------------------------------------------------------------------------
// Hooks
// ---------------------------------------------------------------------------------------------------------

// Swallows Esc while the escape block is set, so that Esc closes sub-dialogs but never the main window.
LRESULT CALLBACK keyboard_hook_proc(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HC_ACTION && wparam == VK_ESCAPE && escape_block)
        return 1;
    return CallNextHookEx(main_window_state.keyboard_hook, code, wparam, lparam);
}

LRESULT CALLBACK mouse_hook_proc(int code, WPARAM wparam, LPARAM lparam)
{
    return CallNextHookEx(main_window_state.mouse_hook, code, wparam, lparam);
}

// Relays the mouse messages of the three bitmap buttons to their tool tips (the buttons are children of a
// dialog, which would otherwise keep the tips from seeing the mouse).
LRESULT CALLBACK message_hook_proc(int code, WPARAM wparam, LPARAM lparam)
{
    if (code >= 0) {
        const MSG *msg = reinterpret_cast<const MSG *>(lparam);
        UINT m = msg->message;
        if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN ||
            m == WM_RBUTTONUP) {
            for (const tooltip_relay &relay : main_window_state.relays) {
                if (relay.control != nullptr && relay.control == msg->hwnd && relay.tooltip != nullptr) {
                    MSG copy = *msg;
                    SendMessageA(relay.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&copy));
                }
            }
        }
    }
    return CallNextHookEx(main_window_state.message_hook, code, wparam, lparam);
}

// The hidden window: its creation installs the hooks, its destruction ends the message loop.
LRESULT CALLBACK main_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE: {
        DWORD thread = GetCurrentThreadId();
        main_window_state.keyboard_hook = SetWindowsHookExA(WH_KEYBOARD, keyboard_hook_proc, nullptr, thread);
        main_window_state.mouse_hook = SetWindowsHookExA(WH_MOUSE, mouse_hook_proc, nullptr, thread);
        main_window_state.message_hook = SetWindowsHookExA(WH_GETMESSAGE, message_hook_proc, nullptr, thread);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(main_window_state.exit_code);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Callbacks of the core
// ---------------------------------------------------------------------------------------------------------

HWND owner_or_hidden(void *owner)
{
    return owner != nullptr ? static_cast<HWND>(owner) : main_window_state.hidden;
}

// A batch with its window hidden runs unattended: no box may wait for a user. Its text goes to the standard
// output (as the native program prints it) and the caller's default answer is taken.
int unattended_batch()
{
    return settings_batch_mode && working_batch_flags.HideBatch;
}

void print_unattended(const char *caption, const char *text)
{
    std::fprintf(stdout, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
    std::fflush(stdout);
}

int win_message_box(void *owner, const char *text, const char *caption, int type, int default_answer)
{
    if (unattended_batch()) {
        print_unattended(caption, text);
        return default_answer;
    }
    UINT style = static_cast<UINT>(type) | MB_SETFOREGROUND;
    // The documented default answer becomes the default button where it is the second one.
    int buttons = type & 0x0F;
    if ((buttons == MB_YESNO || buttons == MB_YESNOCANCEL) && default_answer == IDNO)
        style |= MB_DEFBUTTON2;
    if ((buttons == MB_OKCANCEL || buttons == MB_RETRYCANCEL) && default_answer == IDCANCEL)
        style |= MB_DEFBUTTON2;
    return MessageBoxA(owner_or_hidden(owner), text != nullptr ? text : "", caption != nullptr ? caption : "",
                       style);
}

void win_error_box(const char *text)
{
    if (unattended_batch()) {
        print_unattended(resource_string(STR_ERROR).c_str(), text);
        return;
    }
    MessageBoxA(nullptr, text != nullptr ? text : "", resource_string(STR_ERROR).c_str(),
                MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND | MB_TASKMODAL);
}

void win_beep(int sound)
{
    MessageBeep(static_cast<UINT>(sound));
}

int win_ask_yes_no(void *owner, const char *text, const char *caption, int default_yes)
{
    if (unattended_batch()) {
        print_unattended(caption, text);
        return default_yes ? 1 : 0;
    }
    UINT style = MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND | (default_yes ? 0 : MB_DEFBUTTON2);
    return MessageBoxA(owner_or_hidden(owner), text != nullptr ? text : "", caption != nullptr ? caption : "",
                       style) == IDYES
               ? 1
               : 0;
}

// The message output: the message box of the window that owns it, else (a hidden batch) the standard output
// with plain line feeds, as the native program writes it.
void win_append_message(const char *text)
{
    if (text == nullptr)
        return;
    HWND window = main_window_state.message_window;
    if (window != nullptr && GetDlgItem(window, IDC_MESSAGES) != nullptr) {
        append_to_edit(window, IDC_MESSAGES, text);
        return;
    }
    for (const char *p = text; *p; ++p)
        if (*p != '\r')
            std::fputc(*p, stdout);
    std::fflush(stdout);
}

void win_clear_messages()
{
    HWND window = main_window_state.message_window;
    if (window != nullptr)
        SetDlgItemTextA(window, IDC_MESSAGES, "");
}

// A long step made progress: the windows are repainted so that the batch window shows its text.
void win_status_tick(const char *)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageA(&msg);
}

void win_busy_cursor(int on)
{
    set_busy_cursor(on);
}

int win_load_string(int id, char *buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = '\0';
    return LoadStringA(main_window_state.instance, static_cast<UINT>(id), buffer, size);
}

// The program folder of a winelib build: the folder of plandor.exe (Wine's loader is the process's file).
void set_program_file()
{
    char module[MAX_PATH] = "";
    if (GetModuleFileNameA(nullptr, module, MAX_PATH) == 0)
        return;
#if defined(__WINE__)
    std::string host = to_host_path(module);
    if (host.empty())
        return;
    // plandor.exe.so is the program's code; the log and the settings take their names from plandor.exe.
    if (host.size() > 3 && host.compare(host.size() - 3, 3, ".so") == 0)
        host.erase(host.size() - 3);
    platform_set_program_path(host.c_str());
#endif
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------------------------------------

std::string to_host_path(const char *windows_path)
{
    std::string host;
    host_path_from_windows(windows_path, host);
    return host;
}

std::string to_windows_path(const char *host_path)
{
    std::string windows;
    windows_path_from_host(host_path, windows);
    return windows;
}

std::string resource_string(int id)
{
    char buffer[STRING_NL_BUFFER_SIZE];
    if (LoadStringA(main_window_state.instance, static_cast<UINT>(id), buffer, sizeof buffer) > 0)
        return buffer;
    return string_table_text(id);
}

void set_status(HWND dialog, const char *text)
{
    if (batch_settings.batch_mode && working_batch_flags.HideBatch)
        return;
    SetDlgItemTextA(dialog, IDC_STATUS, text != nullptr ? text : "");
}

void set_status_beep(HWND dialog, const char *text)
{
    if (batch_settings.batch_mode && working_batch_flags.HideBatch)
        return;
    SetDlgItemTextA(dialog, IDC_STATUS, text != nullptr ? text : "");
    MessageBeep(MB_OK);
}

namespace {

pixel_rect desktop_rect()
{
    RECT work;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        GetWindowRect(GetDesktopWindow(), &work);
    return {work.left, work.top, work.right, work.bottom};
}

} // namespace

void restore_window_position(HWND window, int slot)
{
    if (window == nullptr || slot < 0 || slot >= WINDOW_SLOT_COUNT)
        return;
    RECT r;
    GetWindowRect(window, &r);
    const window_position &p = window_position_slots[slot];
    if (position_restorable(p.x, p.y, {r.left, r.top, r.right, r.bottom}, desktop_rect()))
        SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void save_window_position(HWND window, int slot)
{
    if (window == nullptr || slot < 0 || slot >= WINDOW_SLOT_COUNT || IsIconic(window))
        return;
    RECT r;
    GetWindowRect(window, &r);
    if (position_savable({r.left, r.top, r.right, r.bottom}, desktop_rect()))
        window_position_slots[slot] = {r.left, r.top};
}

void set_escape_block(int on)
{
    escape_block = on ? 1 : 0;
}

void set_busy_cursor(int on)
{
    SetCursor(on ? main_window_state.wait_cursor : main_window_state.arrow_cursor);
}

void init_list_view_classes()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
}

LRESULT CALLBACK OwnerButtonWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The output-class icons are pictures, not buttons: clicks are swallowed.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        return 0;
    return CallWindowProcA(system_button_proc, window, message, wparam, lparam);
}

int register_owner_button_class(HINSTANCE instance)
{
    WNDCLASSA wc;
    if (!GetClassInfoA(nullptr, "button", &wc))
        return 0;
    system_button_proc = wc.lpfnWndProc;
    wc.lpfnWndProc = OwnerButtonWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = kOwnerButtonClass;
    return RegisterClassA(&wc) != 0 ? 1 : 0;
}

void unregister_owner_button_class(HINSTANCE instance)
{
    UnregisterClassA(kOwnerButtonClass, instance);
}

void set_message_window(HWND dialog)
{
    main_window_state.message_window = dialog;
    if (dialog != nullptr)
        SendDlgItemMessageA(dialog, IDC_MESSAGES, EM_SETLIMITTEXT, 0, 0);
}

void pump_messages_check_abort(HWND window)
{
    set_busy_cursor(main_window_state.busy);
    MSG msg;
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    set_busy_cursor(main_window_state.busy);
}

// ---------------------------------------------------------------------------------------------------------
// Start-up and shutdown
// ---------------------------------------------------------------------------------------------------------

int create_hidden_window(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = main_wndproc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "PLNDR");
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kWindowClass;
    if (RegisterClassA(&wc) == 0)
        return 0;
    main_window_state.hidden = CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, kWindowClass, WS_OVERLAPPEDWINDOW,
                                               100, 100, 1, 1, nullptr, nullptr, instance, nullptr);
    if (main_window_state.hidden == nullptr)
        return 0;
    main_window_state.fixed_dc = GetDC(main_window_state.hidden);
    if (main_window_state.fixed_dc != nullptr)
        main_window_state.fixed_dc_old_font =
            SelectObject(main_window_state.fixed_dc, GetStockObject(SYSTEM_FIXED_FONT));
    main_window_state.wait_cursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
    main_window_state.arrow_cursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    return 1;
}

void destroy_hidden_window()
{
    HINSTANCE instance = main_window_state.instance;
    // The queue is drained up to the quit message, then the hooks and the device context go.
    PostQuitMessage(0);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (main_window_state.keyboard_hook != nullptr)
        UnhookWindowsHookEx(main_window_state.keyboard_hook);
    if (main_window_state.mouse_hook != nullptr)
        UnhookWindowsHookEx(main_window_state.mouse_hook);
    if (main_window_state.message_hook != nullptr)
        UnhookWindowsHookEx(main_window_state.message_hook);
    main_window_state.keyboard_hook = main_window_state.mouse_hook = main_window_state.message_hook = nullptr;
    if (main_window_state.fixed_dc != nullptr) {
        SelectObject(main_window_state.fixed_dc, main_window_state.fixed_dc_old_font);
        ReleaseDC(main_window_state.hidden, main_window_state.fixed_dc);
        main_window_state.fixed_dc = nullptr;
    }
    if (main_window_state.hidden != nullptr)
        DestroyWindow(main_window_state.hidden);
    main_window_state.hidden = nullptr;
    UnregisterClassA(kWindowClass, instance);
}

namespace {

// The one-time set-up of the front end, run by app_startup_init after the core's (which resets the font
// search hook): the owner-drawn button class, the missing-font dialog, the dialog units.
void frontend_startup()
{
    register_owner_button_class(main_window_state.instance);
    font_locate_hook = win32_locate_font;
    open_units_dialog();
}

// A batch command's drawing, loaded for display: the batch window shows its input and output paths first.
int batch_load_for_display(void *window)
{
    HWND dialog = main_window_state.message_window;
    if (dialog != nullptr) {
        SetDlgItemTextA(dialog, IDC_INPUT_NAME, to_windows_path(batch_input_path).c_str());
        SetDlgItemTextA(dialog, IDC_OUTPUT_NAME, to_windows_path(batch_output_path).c_str());
    }
    return load_drawing_for_display(window);
}

void run_interactive()
{
    // The main window is no batch: its runs save the per-drawing choices and ask their questions.
    run_is_batch = 0;
    create_aci_palette();
    main_window_run();
}

} // namespace

void install_frontend()
{
    platform_frontend frontend = {};
    frontend.message_box = win_message_box;
    frontend.error_box = win_error_box;
    frontend.beep = win_beep;
    frontend.ask_yes_no = win_ask_yes_no;
    frontend.append_message = win_append_message;
    frontend.clear_messages = win_clear_messages;
    frontend.status_tick = win_status_tick;
    frontend.busy_cursor = win_busy_cursor;
    frontend.load_string = win_load_string;
    platform_set_frontend(&frontend);
    bind_batch_engine();
    batch_engine_hooks.load_drawing_for_display = batch_load_for_display;
    startup_hooks.frontend_startup = frontend_startup;
    startup_hooks.run_main_window = run_interactive;
    batch_window_runner = show_batch_window;
    install_help_backend();
}

int win32_program_main(HINSTANCE instance, const char *command_line)
{
    main_window_state = {};
    main_window_state.instance = instance;
    // 1. and 2. The registered message; the program file, from which the folders follow.
    program_message = RegisterWindowMessageA(kProgramMessage);
    set_program_file();
    // 3. One instance at a time: a second returns at once, silently, touching no file. The handle is
    //    released by the system at exit.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kInstanceMutex);
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;
    // 4. to 6. The class, the hidden window (and the hooks), the fixed-font device context, the cursors.
    if (!create_hidden_window(instance))
        return 0;
    // 7. The command line, split as the batch parser splits a command-file line.
    std::vector<std::string> arguments;
    split_command_line(command_line != nullptr ? command_line : "", arguments);
    // 8. and 9. The program run.
    install_frontend();
    program_run(arguments);
    main_window_state.exit_code = arguments.empty() ? 0 : program_exit_status();
    // 10. Shutdown.
    unregister_owner_button_class(instance);
    delete_furniture();
    destroy_hidden_window();
    return main_window_state.exit_code;
}
