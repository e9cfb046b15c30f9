// Win32 front end: the about box (dialog 700) and the viewers of the manual: HTML Help through its control
// (loaded on first use), WinHelp, the shell for a PDF, and the failure box. Which viewer is asked, and when,
// is app/help.cpp.
#include "app/win32/frontend.h"

#include <cstdio>
#include <string>

#include "app/help.h"
#include "app/strings.h"
#include "core/launch.h"
#include "core/output.h"
#include "core/settings.h"
#include "resources/resource.h"

namespace {

constexpr UINT HH_DISPLAY_TOPIC_COMMAND = 0x0000;
constexpr UINT HH_HELP_CONTEXT_COMMAND = 0x000F;

using html_help_function = HWND(WINAPI *)(HWND, LPCSTR, UINT, DWORD_PTR);
html_help_function html_help = nullptr;  // HtmlHelpA of hhctrl.ocx, once loaded
int html_help_loaded = 0;                 // the control was looked for

html_help_function html_help_entry()
{
    if (!html_help_loaded) {
        html_help_loaded = 1;
        HMODULE control = LoadLibraryA("hhctrl.ocx");
        if (control != nullptr)
            html_help = reinterpret_cast<html_help_function>(GetProcAddress(control, "HtmlHelpA"));
    }
    return html_help;
}

int html_display(const char *path)
{
    html_help_function entry = html_help_entry();
    if (entry == nullptr)
        return 0;
    std::string windows = to_windows_path(path);
    return entry(main_window_state.hidden, windows.c_str(), HH_DISPLAY_TOPIC_COMMAND, 0) != nullptr ? 1 : 0;
}

int html_context(const char *path, int context)
{
    html_help_function entry = html_help_entry();
    if (entry == nullptr)
        return 0;
    std::string windows = to_windows_path(path);
    return entry(main_window_state.hidden, windows.c_str(), HH_HELP_CONTEXT_COMMAND,
                 static_cast<DWORD_PTR>(context)) != nullptr
               ? 1
               : 0;
}

int winhelp_finder(const char *path)
{
    std::string windows = to_windows_path(path);
    return WinHelpA(main_window_state.hidden, windows.c_str(), HELP_FINDER, 0) ? 1 : 0;
}

int shell_open(const char *path)
{
    return shell_open_document(main_window_state.hidden, path, "") > 32 ? 1 : 0;
}

void report_failure()
{
    std::string text = "\n" + resource_string(STR_MANUAL_OPEN_FAILED);
    MessageBoxA(main_window_state.hidden, text.c_str(), resource_string(STR_MANUAL_CAPTION).c_str(),
                MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

void install_help_backend()
{
    help_backend_in_force = {html_display, html_context, winhelp_finder, shell_open, report_failure};
}

INT_PTR CALLBACK about_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        char line[256];
        std::snprintf(line, sizeof line, "%s %s %s  %s", resource_string(STR_PROGRAM_NAME).c_str(),
                      resource_string(STR_VERSION).c_str(), szVersion, szRevision);
        SetDlgItemTextA(dialog, IDC_VERSION_LINE, line);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL:
            EndDialog(dialog, 1);
            return TRUE;
        case IDHELP:
            show_help_topic(help_context_id);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
