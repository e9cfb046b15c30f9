// Win32 front end: the user-defined table dialogs ("Save Table As..", "Field Specification") and the value
// prompt before a run ("Enter User Attributes Values"). The rules they apply live in app/user_table_rules.h.
#ifndef PLANDOR_APP_WIN32_DLG_TABLES_H
#define PLANDOR_APP_WIN32_DLG_TABLES_H

#include <windows.h>

#include <string>
#include <vector>

#include "core/user_tables.h"

// The field whose "..." button was pressed last; the field and value dialogs work on it.
extern int user_table_current_row;

INT_PTR CALLBACK SaveTableAsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK UserAttribFieldSpecDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK PromptUserAttribsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// "Values Field Entry": the value source, list, default and sub-lists of the current row's field; 1 OK, 0 Cancel.
INT_PTR CALLBACK ValuesEntryFieldSpecDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The "User Defined Attributes" dialog, opened by the attributes dialog's user-table button.
INT_PTR CALLBACK UserDefinedAttribsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Opens it over owner with the help context of the calling dialog kept for its Help button; 1.
INT_PTR open_user_tables_dialog(HWND owner);

// One "Error in definition of [section] ..." box per empty numbered item of the store.
void report_empty_items(HWND dialog, const char *section, const std::vector<int> &empty_keys);
// The selected text of a list control, or the text typed into an editable one.
std::string combo_text(HWND control);

// Asks the values of the current table's selected fields into the run copy: 1 OK, 0 Cancel.
int prompt_user_attribs(HWND owner);
// 1 when a run must ask the values first: user columns on, the table asks, and some field is selected.
int user_table_wants_prompt();

// Fills a list control with a field's value list and selects its default (fixed lists fall back to the
// first value, editable ones show a character default as typed text).
void fill_value_list(HWND dialog, int field, HWND control, const userfield_defn *records);
// Fills a dependent field's list from the sub-list its parent's value selects (the parent's default when
// parent_value is empty).
void fill_dependent_list(HWND dialog, int field, HWND control, userfield_defn *records, const char *parent_value);

#endif
