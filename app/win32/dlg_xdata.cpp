// Win32 front end: the XDATA dialog ("Extended Entity Data (XData)"), opened from the attributes dialog's
// "From XDATA" button. Until its list view is in, it shows the placeholder note and changes nothing.
#include "app/win32/dlg_data.h"
#include "app/win32/frontend.h"

INT_PTR CALLBACK XDataDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    return placeholder_dlg_proc(dialog, message, wparam, lparam);
}
