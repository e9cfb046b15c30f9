// Win32 front end: the settings dialogs that the main window opens (entities, attributes, filters,
// settings) until a later version fills them in. Each shows its caption and a note, changes nothing, and
// opens its page of the manual from its Help button. Also the common opener of the main window's modal
// sub-dialogs.
#include "app/win32/frontend.h"

#include "app/help.h"
#include "app/strings.h"
#include "resources/resource.h"

INT_PTR CALLBACK placeholder_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dialog, IDC_PLACEHOLDER_NOTE, resource_string(STR_PLACEHOLDER).c_str());
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL:
            EndDialog(dialog, LOWORD(wparam));
            return TRUE;
        case IDC_HELP_BUTTON:
            show_help_topic(help_context_id);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

INT_PTR open_sub_dialog(HWND owner, int template_id, DLGPROC procedure, int help_context)
{
    help_context_id = help_context;
    // Esc closes the sub-dialog: the block is lifted while it is open, and afterwards put back as it was, so
    // a dialog that opens another (Filters) still closes on Esc once the inner one has closed.
    int previous = escape_block;
    set_escape_block(0);
    INT_PTR result = DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(template_id), owner, procedure, 0);
    set_escape_block(previous);
    nudge_focus_keys();
    return result;
}
