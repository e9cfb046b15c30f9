// Win32 front end: a font the text pass cannot find. Dialog 1250 offers Skip, Skip All, Browse and Cancel
// Translation; Browse opens the file dialog, checks a picked file of another name ("Are you sure?"), and
// offers its folder for the font search paths. The font search itself (and the mapping offer that follows a
// picked file) is fonts/font_styles.cpp, which calls win32_locate_font through its hook.
#include "app/win32/frontend.h"

#include <commdlg.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "app/batch_args.h"
#include "app/strings.h"
#include "core/output.h"
#include "core/settings.h"
#include "core/utils.h"
#include "fonts/font_styles.h"
#include "resources/resource.h"

namespace {

// The answers of dialog 1250.
constexpr INT_PTR ANSWER_SKIP = 1;
constexpr INT_PTR ANSWER_SKIP_ALL = 2;
constexpr INT_PTR ANSWER_BROWSE = 3;
constexpr INT_PTR ANSWER_CANCEL = -1;

int same_name_nocase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return 0;
    return 1;
}

std::string name_of(const char *path)
{
    char name[PATH_SIZE];
    path_file_name(path, name);
    // A drawing's font names may carry Windows folders whatever the system.
    std::string text = name;
    size_t cut = text.find_last_of("\\/:");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

std::string format_with(int id, const char *a, const char *b = nullptr)
{
    char text[3 * PATH_SIZE];
    std::snprintf(text, sizeof text, resource_string(id).c_str(), a, b);
    return text;
}

} // namespace

INT_PTR CALLBACK InqPathDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const char *font = reinterpret_cast<const char *>(lparam);
        SetDlgItemTextA(dialog, IDC_STATUS, format_with(STR_FONT_NOT_FOUND, font != nullptr ? font : "").c_str());
        dlg_clear_item(dialog, IDC_FONT_DETAIL);
        MessageBeep(MB_OK);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_SKIP: EndDialog(dialog, ANSWER_SKIP); return TRUE;
        case IDC_SKIP_ALL: EndDialog(dialog, ANSWER_SKIP_ALL); return TRUE;
        case IDC_BROWSE: EndDialog(dialog, ANSWER_BROWSE); return TRUE;
        case IDCANCEL: EndDialog(dialog, ANSWER_CANCEL); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

int browse_font_file(HWND owner, char *font_path)
{
    std::string requested = name_of(font_path);
    std::string filter = resource_string(STR_FONT_FILTER);
    for (char &c : filter)
        if (c == '|')
            c = '\0';
    filter.push_back('\0');
    std::string title = format_with(STR_FONT_LOCATE_TITLE, requested.c_str());
    char file[PATH_SIZE];
    copy_bounded(file, requested.c_str(), PATH_SIZE - 1);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = PATH_SIZE;
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&ofn)) {
        trace_printf("CommDlgExtendedError==%u\n", static_cast<unsigned>(CommDlgExtendedError()));
        return 0;
    }
    std::string picked = name_of(file);
    if (!same_name_nocase(picked, requested)) {
        std::string question = format_with(STR_FONT_SURE, file, requested.c_str());
        if (MessageBoxA(owner, question.c_str(), resource_string(STR_FONT_SURE_CAPTION).c_str(),
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
    }
    std::string host = to_host_path(file);
    if (host.empty() || host.size() >= static_cast<size_t>(PATH_SIZE))
        return 0;
    copy_bounded(font_path, host.c_str(), PATH_SIZE - 1);
    char folder[PATH_SIZE];
    path_folder(host.c_str(), folder);
    if (!search_path_listed(folder)) {
        std::string shown = to_windows_path(folder);
        std::string question = format_with(STR_FONT_ADD_PATH, shown.c_str());
        if (MessageBoxA(owner, question.c_str(), resource_string(STR_FONT_ADD_PATH_CAPTION).c_str(),
                        MB_YESNO | MB_ICONQUESTION) == IDYES)
            add_font_search_path(folder);
    }
    return 1;
}

int win32_locate_font(void *owner, char *font_path, int silent)
{
    // A batch run has nobody to ask, and MapUnfoundFontstoDefault says not to ask: the default font (the
    // caller's answer to a cancelled search) is taken, in every pass of the font search.
    if (batch_settings.batch_mode)
        return silent ? -1 : ANSWER_SKIP;
    if (silent) {
        if (text_settings.MapUnfoundFontstoDefault)
            return -1;
        return browse_font_file(nullptr, font_path) ? 0 : -1;
    }
    HWND window = static_cast<HWND>(owner);
    std::string font = name_of(font_path);
    for (;;) {
        INT_PTR answer = DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(IDD_FONT_MISSING), window,
                                         InqPathDlg, reinterpret_cast<LPARAM>(font.c_str()));
        if (answer == ANSWER_SKIP || answer == ANSWER_SKIP_ALL)
            return static_cast<int>(answer);
        if (answer != ANSWER_BROWSE)
            return -1;
        if (browse_font_file(window, font_path))
            return 0;
    }
}
