// Win32 front end: the attribute dialogs ("Attributes", "Text Attributes", "Entity Specific Attributes",
// "Field Specification" of a standard column, "Lineweight Settings"). The rules they apply live in
// app/attribute_rules.h.
#ifndef PLANDOR_APP_WIN32_DLG_ATTRIBUTES_H
#define PLANDOR_APP_WIN32_DLG_ATTRIBUTES_H

#include <windows.h>

// The standard column row (STD_ELEVATION, STD_LENGTH, STD_XCOORD, STD_YCOORD) whose width and decimals
// FieldSpecDlg edits; set by the "..." button that opens it.
extern int field_spec_row;

INT_PTR CALLBACK AttributesDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK AttributesTextDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK EntSpecificAttribsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FieldSpecDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK LineWeightDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

#endif
