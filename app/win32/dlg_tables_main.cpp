// Win32 front end: "User Defined Attributes", the editor of the current user-defined table: its rows, the
// table list, saving, copying and deleting tables. Cancel puts back the table that was open, even after
// the list switched to another one. The rules live in app/user_table_rules.h and core/user_tables.h.
#include "app/win32/dlg_tables.h"

#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/help.h"
#include "app/data_rules.h"
#include "app/user_table_rules.h"
#include "app/win32/frontend.h"
#include "core/settings.h"
#include "core/utils.h"
#include "resources/tables_resource.h"

namespace {

const char TABLES_SECTION[] = "UserDefinedTables"; // the section of the table list

// Filled once per opening, in init_dialog; switch_table and save_table do not retake it, which is
// what lets Cancel go back past a switch.
user_table_snapshot uda_snapshot; // the table as it was on opening, for Cancel

int uda_on() { return attribute_settings.UserDefinedAttributes != 0; }

void uda_status(HWND dialog, const char *text) { SetDlgItemTextA(dialog, IDC_TABLE_STATUS, text); }

// A row's control ids are a base id plus the row number (row 3's check box is IDC_UDA_SELECT0 +
// 3), so each id range must stay consecutive for USER_TABLE_FIELDS rows.
int row_checked(HWND dialog, int row) { return IsDlgButtonChecked(dialog, IDC_UDA_SELECT0 + row) == BST_CHECKED; }

// The control that holds row i's value, by its field's value source.
int row_value_id(int row)
{
    int source = user_field_defns[row].value_source;
    if (source == USER_SOURCE_LIST)
        return IDC_ROW_LIST0 + row;
    // Fixed and dependent lists share one control, so its content must be refilled when a row
    // changes between the two.
    if (source == USER_SOURCE_FIXED_LIST || source == USER_SOURCE_DEPENDENT)
        return IDC_ROW_FIXED0 + row;
    return IDC_ROW_EDIT0 + row;
}

// Reads whichever control row_value_id picks for the row's current source. Edit text is cut to
// USER_VALUE_SIZE - 1 characters.
std::string row_value(HWND dialog, int row)
{
    int id = row_value_id(row);
    if (id == IDC_ROW_EDIT0 + row) {
        char text[USER_VALUE_SIZE] = "";
        GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }
    return combo_text(GetDlgItem(dialog, id));
}

void enable_row(HWND dialog, int row)
{
    // The check box itself is not in the list below, so a row that was switched off can be checked
    // again.
    int on = uda_on() && row_checked(dialog, row);
    for (int id : {IDC_UDA_NAME0, IDC_UDA_FIELD_SPEC0, IDC_ROW_EDIT0, IDC_ROW_LIST0, IDC_ROW_FIXED0, IDC_UDA_VALUE_SPEC0})
        EnableWindow(GetDlgItem(dialog, id + row), on);
}

// The empty items found here are dropped without a message, because fill_tables is the one that
// reports them.
int listed_table_count()
{
    std::vector<int> empty_keys;
    return static_cast<int>(user_table_names(&empty_keys).size());
}

void enable_all(HWND dialog)
{
    // The IDC_UDA_OUTPUT check box is left out of everything below; it has to stay usable to turn
    // the user columns back on.
    int on = uda_on();
    for (int row = 0; row < USER_TABLE_FIELDS; row++) {
        EnableWindow(GetDlgItem(dialog, IDC_UDA_SELECT0 + row), on);
        enable_row(dialog, row);
    }
    for (int id : {IDC_UDA_TABLES, IDC_TABLE_NAME_LABEL, IDC_UDA_POS, IDC_UDA_POS_LABEL, IDC_PROMPT_NAME_HEADING,
                   IDC_PROMPT_VALUE_HEADING, IDC_UDA_SAVE_AS, IDC_UDA_PROMPT})
        EnableWindow(GetDlgItem(dialog, id), on);
    // With fewer than two listed tables Delete stays off, so the last one cannot be removed from
    // this dialog.
    EnableWindow(GetDlgItem(dialog, IDC_UDA_DELETE), on && listed_table_count() >= 2);
}

void fill_tables(HWND dialog)
{
    std::vector<int> empty_keys;
    std::vector<std::string> names = user_table_names(&empty_keys);
    report_empty_items(dialog, TABLES_SECTION, empty_keys);
    HWND list = GetDlgItem(dialog, IDC_UDA_TABLES);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    int selected = 0;
    // The index j doubles as the position in the control, which holds only while the list keeps
    // the order of adding. If the current table is not listed, the first entry is shown but
    // user_table_name stays as it is.
    for (size_t j = 0; j < names.size(); j++) {
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[j].c_str()));
        if (strcasecmp(names[j].c_str(), user_table_name) == 0)
            selected = static_cast<int>(j);
    }
    SendMessageA(list, CB_SETCURSEL, names.empty() ? -1 : selected, 0);
}

void fill_row_value(HWND dialog, int row)
{
    const userfield_defn &d = user_field_defns[row];
    // All three are hidden first, since the row may have shown another kind of control before its
    // source changed.
    for (int id : {IDC_ROW_EDIT0, IDC_ROW_LIST0, IDC_ROW_FIXED0})
        ShowWindow(GetDlgItem(dialog, id + row), SW_HIDE);
    int id = row_value_id(row);
    ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
    // A dependent row gets its control shown but not filled; the callers do that with
    // fill_dependent_list.
    if (d.value_source == USER_SOURCE_LIST || d.value_source == USER_SOURCE_FIXED_LIST)
        fill_value_list(dialog, row, GetDlgItem(dialog, id), user_field_defns);
    else if (d.value_source == USER_SOURCE_DEFAULT)
        SetDlgItemTextA(dialog, id, format_default(d, user_field_table[row].type, user_field_table[row].decimals).c_str());
}

void fill_rows(HWND dialog)
{
    CheckDlgButton(dialog, IDC_UDA_OUTPUT, uda_on() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_UDA_PROMPT, user_table_prompt ? BST_CHECKED : BST_UNCHECKED);
    // Position 0 is "Before", any other value is "After"; this matches the order in which
    // init_dialog adds the two strings.
    SendDlgItemMessageA(dialog, IDC_UDA_POS, CB_SETCURSEL, user_table_pos == 0 ? 0 : 1, 0);
    for (int row = 0; row < USER_TABLE_FIELDS; row++) {
        int in_use = row < user_field_count;
        CheckDlgButton(dialog, IDC_UDA_SELECT0 + row,
                       in_use && user_field_table[row].enabled ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemTextA(dialog, IDC_UDA_NAME0 + row, in_use ? user_field_table[row].name : "");
        if (!in_use) {
            // Resetting the source of an unused row makes fill_row_value show the plain edit
            // rather than a list left over from the table shown before.
            user_field_defns[row].value_source = USER_SOURCE_DEFAULT;
            SetDlgItemTextA(dialog, IDC_ROW_EDIT0 + row, "");
        }
        fill_row_value(dialog, row);
    }
    // The empty parent value makes each parent's default pick the sub-list.
    for (int row = 0; row < user_field_count && row < USER_TABLE_FIELDS; row++)
        if (user_field_defns[row].value_source == USER_SOURCE_DEPENDENT)
            fill_dependent_list(dialog, row, GetDlgItem(dialog, IDC_ROW_FIXED0 + row), user_field_defns, "");
    // Must come after the check boxes are set, because enable_row reads them back from the dialog.
    enable_all(dialog);
}

void take_row(HWND dialog, int row)
{
    attrib_field_def &f = user_field_table[row];
    char name[FIELD_KEY_SIZE] = "";
    // The 11 counts the terminator, so at most 10 characters are taken, the same limit init_dialog
    // puts on the edit. Name, key and full name all come from this one text.
    GetDlgItemTextA(dialog, IDC_UDA_NAME0 + row, name, 11);
    copy_bounded(f.name, name, FIELD_KEY_SIZE - 1);
    copy_bounded(f.key, name, FIELD_KEY_SIZE - 1);
    copy_bounded(f.full_name, name, FIELD_FULL_NAME_SIZE - 1);
    f.enabled = row_checked(dialog, row) ? 1 : 0;
}

// Every row is checked before any is stored, so a refused default leaves the records as they were.
int apply_rows(HWND dialog)
{
    // The switch, the position, and the rows' names and check marks are written even if a default
    // is refused further down; only the defaults wait for the second loop.
    user_table_set_switch(IsDlgButtonChecked(dialog, IDC_UDA_OUTPUT) == BST_CHECKED);
    user_table_pos = SendDlgItemMessageA(dialog, IDC_UDA_POS, CB_GETCURSEL, 0, 0) == 0 ? 0 : -1;
    for (int row = 0; row < USER_TABLE_FIELDS; row++) {
        take_row(dialog, row);
        std::string text = row_value(dialog, row);
        if (!check_default_value(row, text.c_str()))
            return 0;
    }
    for (int row = 0; row < USER_TABLE_FIELDS; row++) {
        take_row(dialog, row);
        // A dependent row's default belongs to one entry of its sub-list and was already stored
        // there by row_list_changed.
        if (user_field_defns[row].value_source != USER_SOURCE_DEPENDENT)
            store_default_value(row, row_value(dialog, row).c_str());
    }
    user_field_count = 0;
    user_selected_count = 0;
    // Counting stops at the first empty name: with names in rows 0, 1 and 3, the count is 2 and
    // row 3 is not included. Since enabled is 1 or 0, adding it up gives the number of selected
    // fields.
    while (user_field_count < USER_TABLE_FIELDS && user_field_table[user_field_count].name[0])
        user_selected_count += user_field_table[user_field_count++].enabled;
    return 1;
}

void save_table(HWND dialog, int ask_name)
{
    if (!apply_rows(dialog)) {
        uda_status(dialog, "Error in data. Table not saved");
        MessageBeep(MB_OK);
        return;
    }
    // The rows are already applied at this point, so leaving the name dialog without OK skips the
    // saving but keeps the applied values in the working records.
    if (ask_name && DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(IDD_SAVE_TABLE_AS), dialog,
                                    SaveTableAsDlg, 0) != 1)
        return;
    add_user_table();
    save_user_table();
    user_table_loaded = 0;
    fill_tables(dialog);
    // Runs after the save because a new name can bring the list to two tables, which enables
    // Delete.
    enable_all(dialog);
    char text[USER_TABLE_NAME_SIZE + PATH_SIZE + 64];
    std::snprintf(text, sizeof text, "Table '%s' save to definition file '%s'", user_table_name, user_tables_path);
    uda_status(dialog, text);
    MessageBeep(MB_OK);
}

void delete_user_table(HWND dialog)
{
    char text[USER_TABLE_NAME_SIZE + 32];
    std::snprintf(text, sizeof text, "Delete table '%s' ?", user_table_name);
    if (MessageBoxA(dialog, text, "Confirm", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return;
    delete_current_user_table();
    fill_tables(dialog);
    fill_rows(dialog);
}

void switch_table(HWND dialog)
{
    std::string name = combo_text(GetDlgItem(dialog, IDC_UDA_TABLES));
    // One choice can send both CBN_SELCHANGE and CBN_CLOSEUP; the second finds the name already
    // current and stops here, so the rows are not loaded twice.
    if (name.empty() || strcasecmp(name.c_str(), user_table_name) == 0)
        return;
    // The name has to be set before the calls below, which take no arguments and work on the
    // shared state. Text typed into the rows is not taken first, and fill_rows overwrites it.
    copy_bounded(user_table_name, name.c_str(), USER_TABLE_NAME_SIZE - 1);
    add_user_table();
    user_table_loaded = 0;
    load_user_table();
    fill_rows(dialog);
}

// A row list's new text: a dependent field's default in its sub-list entry, any other field's default, and
// the lists that depend on it follow.
void row_list_changed(HWND dialog, int row, int id)
{
    std::string text = combo_text(GetDlgItem(dialog, id));
    userfield_defn &d = user_field_defns[row];
    if (d.value_source == USER_SOURCE_DEPENDENT) {
        int parent = d.sublist.parent;
        if (parent < 0 || parent >= USER_TABLE_FIELDS)
            return;
        // The parent's value is read from its stored default, not from its control. The two agree
        // after a list choice because the parent's own change stores its default further down.
        std::string parent_value = format_default(user_field_defns[parent], user_field_table[parent].type,
                                                  user_field_table[parent].decimals);
        // With parent values "red" and "blue" and a parent default of "blue", the new text goes to
        // defaults[1] and the entry for "red" keeps its own.
        for (int j = 0; j < d.sublist.count && j < static_cast<int>(d.sublist.defaults.size()); j++)
            if (strcasecmp(d.sublist.parent_values[j].text, parent_value.c_str()) == 0)
                copy_bounded(d.sublist.defaults[j].text, text.c_str(), USER_VALUE_SIZE - 1);
        return;
    }
    // Text that does not suit the field's type is not stored and the dependent lists stay
    // unchanged; apply_rows checks the row again on OK or save.
    if (default_value_problem(user_field_table[row].type, text.c_str()) != VALUE_OK ||
        !store_default_value(row, text.c_str()))
        return;
    for (int other = 0; other < USER_TABLE_FIELDS; other++)
        if (other != row && row_checked(dialog, other) && user_field_defns[other].value_source == USER_SOURCE_DEPENDENT &&
            user_field_defns[other].sublist.parent == row)
            fill_dependent_list(dialog, other, GetDlgItem(dialog, IDC_ROW_FIXED0 + other), user_field_defns,
                                text.c_str());
}

// The value "..." of a row: the row's name and selection are taken first (the value-entry dialog shows
// the name and offers the other selected fields as parents), then the row and the lists that depend on
// it show what the dialog left.
void open_values_entry(HWND dialog, int row)
{
    take_row(dialog, row);
    // Makes a freshly named row count at once: naming row 4 while the count is 2 raises it to 5.
    // apply_rows later counts again from the top.
    if (row >= user_field_count && user_field_table[row].name[0])
        user_field_count = row + 1;
    // Must be set before the dialog opens, since its init reads the field to work on from here.
    user_table_current_row = row;
    // The result is not needed: Cancel has already restored the records, so the refill below is
    // right for either answer.
    DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(IDD_VALUES_ENTRY), dialog, ValuesEntryFieldSpecDlg, 0);
    for (int other = 0; other < USER_TABLE_FIELDS; other++) {
        const userfield_defn &d = user_field_defns[other];
        if (other == row || (d.value_source == USER_SOURCE_DEPENDENT && d.sublist.parent == row)) {
            fill_row_value(dialog, other);
            if (d.value_source == USER_SOURCE_DEPENDENT)
                fill_dependent_list(dialog, other, GetDlgItem(dialog, IDC_ROW_FIXED0 + other), user_field_defns, "");
        }
        enable_row(dialog, other);
    }
}

void init_dialog(HWND dialog)
{
    load_user_table();
    // Taken after loading, so that it holds the table's values, and before anything in the dialog
    // can change them.
    user_table_snapshot_take(&uda_snapshot);
    for (int row = 0; row < USER_TABLE_FIELDS; row++)
        SendDlgItemMessageA(dialog, IDC_UDA_NAME0 + row, EM_LIMITTEXT, 10, 0);
    for (const char *p : {"Before", "After"})
        SendDlgItemMessageA(dialog, IDC_UDA_POS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
    fill_tables(dialog);
    fill_rows(dialog);
}

int command(HWND dialog, int id, int code)
{
    // Clears the message of the previous action; the save commands write theirs afterwards. OK and
    // Cancel are left out, so their handling leaves the line alone.
    if (id != IDOK && id != IDCANCEL)
        uda_status(dialog, "");
    if (id >= IDC_UDA_SELECT0 && id < IDC_UDA_SELECT0 + USER_TABLE_FIELDS) {
        // Recorded at once rather than on OK, so the records already show the row's selection when
        // another dialog opens.
        user_field_table[id - IDC_UDA_SELECT0].enabled = row_checked(dialog, id - IDC_UDA_SELECT0);
        enable_row(dialog, id - IDC_UDA_SELECT0);
        return 1;
    }
    if (id >= IDC_UDA_VALUE_SPEC0 && id < IDC_UDA_VALUE_SPEC0 + USER_TABLE_FIELDS) {
        open_values_entry(dialog, id - IDC_UDA_VALUE_SPEC0);
        return 1;
    }
    if (id >= IDC_UDA_FIELD_SPEC0 && id < IDC_UDA_FIELD_SPEC0 + USER_TABLE_FIELDS) {
        user_table_current_row = id - IDC_UDA_FIELD_SPEC0;
        DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(IDD_FIELD_SPEC), dialog, UserAttribFieldSpecDlg, 0);
        return 1;
    }
    // Folds the two list id ranges into one row number, -1 for other controls: IDC_ROW_FIXED0 + 2
    // gives row 2.
    int list_row = id >= IDC_ROW_LIST0 && id < IDC_ROW_LIST0 + USER_TABLE_FIELDS    ? id - IDC_ROW_LIST0
                   : id >= IDC_ROW_FIXED0 && id < IDC_ROW_FIXED0 + USER_TABLE_FIELDS ? id - IDC_ROW_FIXED0
                                                                                      : -1;
    if (list_row >= 0) {
        // Typing in an editable list is not handled here; apply_rows reads that text through
        // row_value.
        if (code == CBN_SELCHANGE || code == CBN_CLOSEUP)
            row_list_changed(dialog, list_row, id);
        return 1;
    }
    switch (id) {
    case IDC_UDA_OUTPUT:
        attribute_settings.UserDefinedAttributes = !attribute_settings.UserDefinedAttributes;
        // Redraws all rows from the records, with the check box following the setting just
        // flipped.
        fill_rows(dialog);
        return 1;
    case IDC_UDA_TABLES:
        if (code == CBN_SELCHANGE || code == CBN_CLOSEUP)
            switch_table(dialog);
        return 1;
    case IDC_UDA_PROMPT:
        // This flag changes immediately and apply_rows does not read the check box, so the two
        // stay in step only through fill_rows setting the box.
        user_table_prompt = !user_table_prompt;
        return 1;
    case IDC_UDA_SAVE:
        save_table(dialog, 0);
        return 1;
    case IDC_UDA_SAVE_AS:
        save_table(dialog, 1);
        return 1;
    case IDC_UDA_DELETE:
        delete_user_table(dialog);
        return 1;
    case IDC_TABLE_HELP:
        show_help_topic(help_context_id);
        return 1;
    case IDOK:
        // A refused default leaves the dialog open with nothing saved.
        if (apply_rows(dialog)) {
            save_user_table();
            EndDialog(dialog, 1);
        }
        return 1;
    case IDCANCEL:
        user_table_snapshot_cancel(uda_snapshot);
        // Ends with 1 just as OK does, so the caller cannot tell the two apart by the result.
        EndDialog(dialog, 1);
        return 1;
    }
    return 0;
}

}  // namespace

INT_PTR CALLBACK UserDefinedAttribsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        init_dialog(dialog);
        return TRUE;
    case WM_COMMAND:
        return command(dialog, LOWORD(wparam), HIWORD(wparam)) ? TRUE : FALSE;
    }
    return FALSE;
}

// Leaves help_context_id untouched, so the Help button shows the topic set by the calling dialog.
INT_PTR open_user_tables_dialog(HWND owner)
{
    return DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(IDD_USER_DEFINED_ATTRIBS), owner,
                           UserDefinedAttribsDlg, 0);
}
