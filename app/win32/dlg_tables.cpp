// Win32 front end: "Save Table As..", "Field Specification" and the value prompt before a run. The
// procedures read their controls, call the rules of app/user_table_rules.h and write the results back.
#include "app/win32/dlg_tables.h"

#include <strings.h>

#include <cctype>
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

// Index into user_field_table of the field that UserAttribFieldSpecDlg edits. Set it before the
// dialog opens and leave it alone until it closes: the procedure reads it again on every message,
// so a change in between would send OK or Cancel to another field.
int user_table_current_row = 0;

namespace {

const char CAPTION[] = "Plandor";

// The limit counts characters without the terminator, so the buffer is one larger and longer text
// is cut. The zero fill makes the result an empty string if the control cannot be read.
std::string item_text(HWND dialog, int id, int limit = USER_VALUE_SIZE - 1)
{
    std::vector<char> text(limit + 1, '\0');
    GetDlgItemTextA(dialog, id, text.data(), limit + 1);
    return text.data();
}

void table_status(HWND dialog, const char *text)
{
    SetDlgItemTextA(dialog, IDC_TABLE_STATUS, text);
}

// The definitions file's name in upper case, as the definition errors show it.
std::string store_name_upper()
{
    const char *name = user_tables_path;
    // The name moves past each separator, so it ends at the last component: "data\sets/user.def"
    // gives "USER.DEF". A path without separators is used whole.
    for (const char *p = user_tables_path; *p; p++)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    std::string upper = name;
    // toupper is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char first.
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

}  // namespace

// Shows one modal box per key, so the caller's list is filled after the user has dismissed them
// all. With no keys it shows nothing. The text is cut, not overrun, if section and file name are
// very long.
void report_empty_items(HWND dialog, const char *section, const std::vector<int> &empty_keys)
{
    for (int key : empty_keys) {
        char text[USER_VALUE_SIZE + PATH_SIZE + 128];
        std::snprintf(text, sizeof text,
                      "Error in definition of [%s] section of file %s. (Around item '%d=')\n\nExit and correct.",
                      section, store_name_upper().c_str(), key);
        MessageBoxA(dialog, text, CAPTION, MB_OK | MB_ICONEXCLAMATION);
    }
}

namespace {

// Entries go in by vector order, and callers use vector positions as combo positions. The control
// must therefore not sort its entries, or the wrong one would be selected.
void fill_combo(HWND control, const std::vector<std::string> &values)
{
    SendMessageA(control, CB_RESETCONTENT, 0, 0);
    for (const std::string &v : values)
        SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(v.c_str()));
}

}  // namespace

// The selected text of a list, or what is typed into an editable one.
std::string combo_text(HWND control)
{
    // CB_ERR means that no entry is selected, which is also the state of an editable list after
    // free typing, so the window text is taken instead.
    LRESULT selected = SendMessageA(control, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) {
        char text[USER_VALUE_SIZE] = "";
        GetWindowTextA(control, text, sizeof text);
        return text;
    }
    // CB_GETLBTEXT takes no buffer size, so the length is asked first. An entry that would not fit
    // with its terminator comes back as an empty string.
    LRESULT length = SendMessageA(control, CB_GETLBTEXTLEN, selected, 0);
    if (length == CB_ERR || length >= USER_VALUE_SIZE)
        return "";
    char text[USER_VALUE_SIZE] = "";
    SendMessageA(control, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
    return text;
}

// ---------------------------------------------------------------------------------------------------------
// Value lists and dependent lists
// ---------------------------------------------------------------------------------------------------------

void fill_value_list(HWND dialog, int field, HWND control, const userfield_defn *records)
{
    const attrib_field_def &f = user_field_table[field];
    const userfield_defn &d = records[field];
    std::vector<int> empty_keys;
    std::vector<std::string> values = read_value_list(d.list_name, &empty_keys);
    report_empty_items(dialog, d.list_name, empty_keys);
    fill_combo(control, values);
    // The default is chosen in three steps: select it if the list has it; otherwise take the first
    // entry for a fixed list, a non-character field or a blank default; otherwise write it as free
    // text. With entries "A" and "B" and a character default "C", an editable list shows "C" and a
    // fixed list shows "A".
    std::string shown = format_default(d, f.type, f.decimals);
    int at = value_list_default_index(values, f.type, shown.c_str());
    if (at >= 0) {
        SendMessageA(control, CB_SETCURSEL, at, 0);
    } else if (d.value_source == USER_SOURCE_FIXED_LIST || f.type != FIELD_CHARACTER || shown.empty()) {
        // Position -1 clears the selection, the one possible choice when the list has no entries.
        SendMessageA(control, CB_SETCURSEL, values.empty() ? -1 : 0, 0);
    } else {
        SetWindowTextA(control, shown.c_str());
    }
}

// Picks the sublist that belongs to the parent's value and loads it into the control. It also
// writes the sublist's name into the field's record, so records is changed by the call; if no
// sublist matches, the name stays as it was and the control is emptied.
void fill_dependent_list(HWND dialog, int field, HWND control, userfield_defn *records, const char *parent_value)
{
    userfield_defn &d = records[field];
    std::string parent_text = parent_value ? parent_value : "";
    int parent = d.sublist.parent;
    // A null or blank parent value falls back on the parent field's own default. The range test
    // comes first because parent is used as an index into both tables.
    if (parent_text.empty() && parent >= 0 && parent < USER_TABLE_FIELDS)
        parent_text = format_default(records[parent], user_field_table[parent].type, user_field_table[parent].decimals);
    int entry = dependent_list_entry(d.sublist, parent_text.c_str());
    std::vector<std::string> values;
    std::vector<int> empty_keys;
    std::string chosen_default;
    if (entry >= 0) {
        // The name has to be copied before the read below, which looks the list up by d.list_name.
        copy_bounded(d.list_name, d.sublist.sz_sublistname[entry].text, USER_VALUE_SIZE - 1);
        chosen_default = d.sublist.defaults[entry].text;
        values = read_value_list(d.list_name, &empty_keys);
        report_empty_items(dialog, d.list_name, empty_keys);
    }
    fill_combo(control, values);
    // Compared as character text whatever the field's type. Without a match, or without a sublist,
    // the first entry is selected, or nothing if the list is empty.
    int at = value_list_default_index(values, FIELD_CHARACTER, chosen_default.c_str());
    SendMessageA(control, CB_SETCURSEL, at >= 0 ? at : values.empty() ? -1 : 0, 0);
}

// ---------------------------------------------------------------------------------------------------------
// "Save Table As.."
// ---------------------------------------------------------------------------------------------------------

INT_PTR CALLBACK SaveTableAsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // Stops typing at the longest name that fits user_table_name with its terminator, so the
        // read on OK cuts nothing the user typed.
        SendDlgItemMessageA(dialog, IDC_TABLE_NEW_NAME, EM_LIMITTEXT, USER_TABLE_NAME_SIZE - 1, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK: {
            std::string name = item_text(dialog, IDC_TABLE_NEW_NAME, USER_TABLE_NAME_SIZE - 1);
            // 1 is a blank name and 2 a name already taken. Both return without EndDialog, so the
            // dialog stays open for another try.
            int check = save_table_as_problem(name.c_str());
            if (check == 1) {
                MessageBoxA(dialog, "Table name cannot be blank", "Error", MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
            if (check == 2) {
                char text[USER_TABLE_NAME_SIZE + 64];
                std::snprintf(text, sizeof text, "Table '%s' already exists", name.c_str());
                MessageBoxA(dialog, text, "Error", MB_OK | MB_ICONEXCLAMATION);
                return TRUE;
            }
            // The name is stored here and nothing is written to a table. Result 1 tells the caller
            // that user_table_name holds the new name; Cancel gives 0 and leaves it unchanged.
            copy_bounded(user_table_name, name.c_str(), USER_TABLE_NAME_SIZE - 1);
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_TABLE_HELP:
            show_help_topic(help_context_id);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// "Field Specification"
// ---------------------------------------------------------------------------------------------------------

namespace {

attrib_field_def spec_saved; // the field as it was on opening, for Cancel

// Lists every width the type allows, in rising order from lowest, so a width's position is width -
// lowest. It has to run again whenever the type changes, since the range and the use of decimals
// depend on it.
void spec_fill_widths(HWND dialog, const attrib_field_def &f)
{
    HWND list = GetDlgItem(dialog, IDC_SPEC_WIDTH);
    int lowest, highest;
    field_spec_width_range(f.type, &lowest, &highest);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (int w = lowest; w <= highest; w++)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(w).c_str()));
    // Limits the selection, not f.width itself, which stays as it is until OK. For a range of 1 to
    // 20, a width of 25 selects position 19, shown as 20.
    int width = f.width < lowest ? lowest : f.width > highest ? highest : f.width;
    SendMessageA(list, CB_SETCURSEL, width - lowest, 0);
    int floating = f.type == FIELD_DOUBLE;
    EnableWindow(GetDlgItem(dialog, IDC_SPEC_DECIMALS), floating);
    EnableWindow(GetDlgItem(dialog, IDC_SPEC_DECIMALS_LABEL), floating);
}

void spec_init(HWND dialog, const attrib_field_def &f)
{
    // The copy must be taken before any control can change the field, because type changes go
    // straight into the table.
    spec_saved = f;
    SetDlgItemTextA(dialog, IDC_SPEC_FIELD_NAME, f.name);
    HWND types = GetDlgItem(dialog, IDC_SPEC_TYPE);
    // The position in this list is used as the field's type code, here and when the selection
    // changes, so the order must match the FIELD_ constants.
    for (const char *t : {"Character", "Integer", "Numeric"})
        SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessageA(types, CB_SETCURSEL, f.type >= FIELD_CHARACTER && f.type <= FIELD_DOUBLE ? f.type : 0, 0);
    ShowWindow(GetDlgItem(dialog, IDC_SPEC_NUMERIC), SW_HIDE);
    ShowWindow(types, SW_SHOW);
    HWND decimals = GetDlgItem(dialog, IDC_SPEC_DECIMALS);
    // The numbers start at 0 without gaps, so position and number of decimals are the same;
    // spec_ok relies on this and reads the position alone. A stored value outside 0 to 16 shows as
    // 0.
    for (int d = 0; d <= 16; d++)
        SendMessageA(decimals, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(d).c_str()));
    SendMessageA(decimals, CB_SETCURSEL, f.decimals >= 0 && f.decimals <= 16 ? f.decimals : 0, 0);
    spec_fill_widths(dialog, f);
}

// Stores width and decimals; the type is already in the field by now. Width goes first because
// field_spec_decimals is given the new width.
void spec_ok(HWND dialog, attrib_field_def &f)
{
    char text[16] = "";
    HWND widths = GetDlgItem(dialog, IDC_SPEC_WIDTH);
    LRESULT at = SendMessageA(widths, CB_GETCURSEL, 0, 0);
    // The length test leaves room for the terminator, as the copy itself is unbounded. With no
    // selection the old width is kept.
    if (at != CB_ERR && SendMessageA(widths, CB_GETLBTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof text)) {
        SendMessageA(widths, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
        f.width = std::atoi(text);
    }
    LRESULT position = SendDlgItemMessageA(dialog, IDC_SPEC_DECIMALS, CB_GETCURSEL, 0, 0);
    f.decimals = field_spec_decimals(position == CB_ERR ? 0 : static_cast<int>(position), f.width);
}

}  // namespace

INT_PTR CALLBACK UserAttribFieldSpecDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    int row = user_table_current_row >= 0 && user_table_current_row < USER_TABLE_FIELDS ? user_table_current_row : 0;
    // A reference to the live table entry, not a copy: edits take effect at once, and Cancel has
    // to undo them from spec_saved.
    attrib_field_def &f = user_field_table[row];
    switch (message) {
    case WM_INITDIALOG:
        spec_init(dialog, f);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_SPEC_TYPE:
            if (HIWORD(wparam) == CBN_SELCHANGE || HIWORD(wparam) == CBN_CLOSEUP) {
                LRESULT type = SendDlgItemMessageA(dialog, IDC_SPEC_TYPE, CB_GETCURSEL, 0, 0);
                // One choice can raise both notifications. Comparing with the stored type lets the
                // first do the work and the second pass without resetting the width list.
                if (type != CB_ERR && type != f.type) {
                    field_spec_change_type(&f, static_cast<int>(type));
                    spec_fill_widths(dialog, f);
                }
            }
            return TRUE;
        case IDOK:
            spec_ok(dialog, f);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            // Puts back the three members this dialog can change. The name is shown but not edited
            // here.
            f.type = spec_saved.type;
            f.width = spec_saved.width;
            f.decimals = spec_saved.decimals;
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_TABLE_HELP:
            show_help_topic(help_context_id);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// "Enter User Attributes Values"
// ---------------------------------------------------------------------------------------------------------

namespace {

// Filled by prompt_init and read by the other prompt functions. Entries from prompt_row_count on
// are not valid for the current dialog.
int prompt_row_field[USER_TABLE_FIELDS]; // field shown in each row
int prompt_row_count = 0;

// The control that holds a row's value, by its field's value source.
int prompt_value_id(int row)
{
    // A row has an edit box, an editable list and a fixed list, each at its base id plus the row.
    // Showing, reading and focusing go through this choice, so they agree on the control in use.
    int source = batch_user_field_defns[prompt_row_field[row]].value_source;
    if (source == USER_SOURCE_LIST)
        return IDC_ROW_LIST0 + row;
    if (source == USER_SOURCE_FIXED_LIST || source == USER_SOURCE_DEPENDENT)
        return IDC_ROW_FIXED0 + row;
    return IDC_ROW_EDIT0 + row;
}

std::string prompt_row_value(HWND dialog, int row)
{
    int id = prompt_value_id(row);
    if (id == IDC_ROW_EDIT0 + row)
        return item_text(dialog, id);
    return combo_text(GetDlgItem(dialog, id));
}

// Refills every row whose field depends on field parent from the value now shown for it.
void prompt_refill_dependants(HWND dialog, int parent, const std::string &value)
{
    // Looks at the rows on show; a dependent field without a row is left alone. Each refill also
    // selects an entry anew, so an earlier choice in the dependent list is dropped.
    for (int r = 0; r < prompt_row_count; r++) {
        int field = prompt_row_field[r];
        userfield_defn &d = batch_user_field_defns[field];
        if (d.value_source == USER_SOURCE_DEPENDENT && d.sublist.parent == parent)
            fill_dependent_list(dialog, field, GetDlgItem(dialog, IDC_ROW_FIXED0 + r), batch_user_field_defns,
                                value.c_str());
    }
}

// The row of an editable or fixed list control, or -1.
int prompt_list_row(int id)
{
    // Needs the ids of each group to be consecutive in the resource: IDC_ROW_FIXED0 + 3 gives row
    // 3. Edit boxes, buttons and labels give -1.
    if (id >= IDC_ROW_LIST0 && id < IDC_ROW_LIST0 + USER_TABLE_FIELDS)
        return id - IDC_ROW_LIST0;
    if (id >= IDC_ROW_FIXED0 && id < IDC_ROW_FIXED0 + USER_TABLE_FIELDS)
        return id - IDC_ROW_FIXED0;
    return -1;
}

// A field that is not prompted for gives -1. For a parent, prompt_init then passes a blank value
// and fill_dependent_list uses the parent's default.
int prompt_row_of_field(int field)
{
    for (int r = 0; r < prompt_row_count; r++)
        if (prompt_row_field[r] == field)
            return r;
    return -1;
}

void prompt_init(HWND dialog)
{
    // Everything is hidden first, then each used row shows its label and the one control that fits
    // its source.
    for (int r = 0; r < USER_TABLE_FIELDS; r++)
        for (int id : {IDC_ROW_LABEL0, IDC_ROW_EDIT0, IDC_ROW_LIST0, IDC_ROW_FIXED0})
            ShowWindow(GetDlgItem(dialog, id + r), SW_HIDE);
    prompt_row_count = prompt_rows(user_field_table, user_field_count, prompt_row_field);
    for (int r = 0; r < prompt_row_count; r++) {
        int field = prompt_row_field[r];
        const userfield_defn &d = batch_user_field_defns[field];
        SetDlgItemTextA(dialog, IDC_ROW_LABEL0 + r, user_field_table[field].name);
        ShowWindow(GetDlgItem(dialog, IDC_ROW_LABEL0 + r), SW_SHOW);
        int id = prompt_value_id(r);
        ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
        // Dependent rows are left for the second pass. Any source not named here or there starts
        // as a blank edit box.
        if (d.value_source == USER_SOURCE_LIST || d.value_source == USER_SOURCE_FIXED_LIST)
            fill_value_list(dialog, field, GetDlgItem(dialog, id), batch_user_field_defns);
        else if (d.value_source == USER_SOURCE_DEFAULT)
            SetDlgItemTextA(dialog, id, format_default(d, user_field_table[field].type, user_field_table[field].decimals).c_str());
    }
    // A second pass, because a parent may stand in a later row than its dependant, and its control
    // must be filled before its value can be read.
    for (int r = 0; r < prompt_row_count; r++) {
        int field = prompt_row_field[r];
        const userfield_defn &d = batch_user_field_defns[field];
        if (d.value_source != USER_SOURCE_DEPENDENT)
            continue;
        int parent_row = prompt_row_of_field(d.sublist.parent);
        std::string parent_value = parent_row >= 0 ? prompt_row_value(dialog, parent_row) : std::string();
        fill_dependent_list(dialog, field, GetDlgItem(dialog, IDC_ROW_FIXED0 + r), batch_user_field_defns,
                            parent_value.c_str());
    }
}

// Every row is checked before anything is stored: a value that does not fit its field keeps the dialog open.
int prompt_ok(HWND dialog)
{
    // Stops at the first bad row, names the problem in the status line and moves the focus there.
    // If rows 0 and 1 are fine and row 2 holds "abc" for an integer field, none of the three is
    // stored.
    for (int r = 0; r < prompt_row_count; r++) {
        const attrib_field_def &f = user_field_table[prompt_row_field[r]];
        std::string value = prompt_row_value(dialog, r);
        int check = prompt_value_problem(f, value.c_str());
        if (check == VALUE_OK)
            continue;
        char text[USER_VALUE_SIZE + 160];
        if (check == VALUE_TOO_LONG)
            std::snprintf(text, sizeof text, "Error: Value length (%d) exceeds length of field (%d)",
                          static_cast<int>(value.size()), f.width);
        else if (check == VALUE_NOT_INTEGER)
            std::snprintf(text, sizeof text, "Error: Value '%s' for field '%s' is not an integer", value.c_str(),
                          f.name);
        else
            std::snprintf(text, sizeof text, "Error: Value '%s' for field '%s' is not numeric", value.c_str(), f.name);
        table_status(dialog, text);
        MessageBeep(MB_OK);
        SetFocus(GetDlgItem(dialog, prompt_value_id(r)));
        return 0;
    }
    // Reached when all rows have passed. The values are read from the controls again, which have
    // not changed since the check.
    for (int r = 0; r < prompt_row_count; r++) {
        int field = prompt_row_field[r];
        std::string value = prompt_row_value(dialog, r);
        prompt_store_value(field, value.c_str());
    }
    return 1;
}

}  // namespace

INT_PTR CALLBACK PromptUserAttribsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        prompt_init(dialog);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        int code = HIWORD(wparam);
        int row = prompt_list_row(id);
        if (row >= 0) {
            // The row test keeps unused rows from reading a leftover entry of prompt_row_field.
            if ((code == CBN_SELCHANGE || code == CBN_CLOSEUP) && row < prompt_row_count) {
                // Clears the message of an earlier failed OK, which may no longer apply.
                table_status(dialog, "");
                // The value itself is checked and stored on OK; here only the dependent lists follow it.
                prompt_refill_dependants(dialog, prompt_row_field[row], combo_text(GetDlgItem(dialog, id)));
            }
            return TRUE;
        }
        switch (id) {
        case IDOK:
            // Result 1 is given after the values have been stored; a failed check leaves the
            // dialog open.
            if (prompt_ok(dialog))
                EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_TABLE_HELP:
            show_help_topic(help_context_id);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// True when user attributes are switched on, prompting is on and at least one field is selected.
int user_table_wants_prompt()
{
    return attribute_settings.UserDefinedAttributes && user_table_prompt && user_selected_count > 0;
}

int prompt_user_attribs(HWND owner)
{
    // DialogBoxParamA gives 0 or -1 if the dialog cannot be opened, so comparing with 1 makes that
    // count as a cancel. On a true result the entered values are already stored.
    return DialogBoxParamA(main_window_state.instance, MAKEINTRESOURCEA(IDD_PROMPT_USER_ATTRIBS), owner,
                           PromptUserAttribsDlg, 0) == 1;
}
