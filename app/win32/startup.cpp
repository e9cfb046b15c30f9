// Win32 front end: the entry point of plandor.exe, its hidden tool window "Plandor" and shutdown.
// The hidden window is never shown; it owns the program's message boxes, and its WM_DESTROY ends the
// process with exit code 0 after every run.
#include <windows.h>

#include <cstdlib>

#include "resources/resource.h"

namespace {

const char kWindowClass[] = "Plandor";  // class and title of the hidden window
const char kInstanceMutex[] = "plandor"; // held while the program runs: one instance at a time
const char kProgramMessage[] = "pdtrans"; // the program's registered window message

HINSTANCE app_instance = nullptr;  // the program's instance, set by WinMain
HWND hidden_window = nullptr;      // the hidden tool window, from start-up to shutdown
UINT program_message = 0;          // number of the registered message "pdtrans"

// Window procedure of the hidden window: its destruction ends the message loop and the process.
LRESULT CALLBACK main_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        std::exit(0);  // the normal exit of the run time: static destructors and stdio flush run
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

// Registers the window class "Plandor". Returns 1, or 0 when the system refuses it.
int register_main_class(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = main_wndproc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "PLNDR");
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kWindowClass;
    return RegisterClassA(&wc) != 0 ? 1 : 0;
}

// Creates the hidden 1 by 1 tool window. Returns its handle, or null.
HWND create_hidden_window(HINSTANCE instance)
{
    return CreateWindowExA(WS_EX_TOOLWINDOW, kWindowClass, kWindowClass, WS_OVERLAPPEDWINDOW, 100, 100, 1, 1,
                           nullptr, nullptr, instance, nullptr);
}

// Shutdown: posts a quit message, dispatches every message queued up to it, then destroys the hidden
// window, whose WM_DESTROY ends the process. Does not return while the window exists.
void shutdown_program()
{
    PostQuitMessage(0);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DestroyWindow(hidden_window);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    app_instance = instance;
    program_message = RegisterWindowMessageA(kProgramMessage);
    // A second instance returns at once, silently. The handle is released by the system at exit.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kInstanceMutex);
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;
    if (!register_main_class(app_instance))
        return 0;
    hidden_window = create_hidden_window(app_instance);
    if (hidden_window == nullptr)
        return 0;
    shutdown_program();
    return 0;
}
