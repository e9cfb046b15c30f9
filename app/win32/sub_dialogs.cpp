// Win32 front end: the common opener of the main window's modal sub-dialogs (entities, attributes, filters,
// settings and the dialogs they open in turn).
#include "app/win32/frontend.h"

#include "app/help.h"
#include "app/strings.h"
#include "resources/resource.h"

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
