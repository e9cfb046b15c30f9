// Win32 front end: "Values Field Entry", opened by a value "..." button of "User Defined Attributes". It
// sets how the field of that row gets its value: a single edit with a default, a value list (open or
// fixed) with a default from it, or a dependent list whose sub-list follows another field's value. The
// dialog edits the working set as the user works; Cancel puts back the backup taken when it opened. The
// rules live in app/user_table_rules.h.
#include "app/win32/dlg_tables.h"

#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/help.h"
#include "app/user_table_rules.h"
#include "app/win32/frontend.h"
#include "core/settings.h"
#include "core/utils.h"
#include "resources/tables_resource.h"

namespace {

const char UNDEFINED_ITEM[] = "undefined";
const char VALUE_LISTS_SECTION[] = "ValueLists";

// What the open dialog works on; the dialog is modal, so one set suffices.
struct values_entry_state {
    int field;                 // the field of the row whose "..." was pressed
    sublist_defn work;         // the work sub-list, at most WORK_SUBLIST_SIZE entries
    std::vector<int> parents;  // the fields of the parent list, in its order
    int undefined_at;          // position of "undefined" in the sub-list control, -1 absent
};
values_entry_state ve;

userfield_defn &ve_defn() { return user_field_defns[ve.field]; }
const attrib_field_def &ve_field() { return user_field_table[ve.field]; }

void ve_status(HWND dialog, const char *text) { SetDlgItemTextA(dialog, IDC_TABLE_STATUS, text); }

HWND item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

int selection(HWND dialog, int id)
{
    LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    return at == CB_ERR ? -1 : static_cast<int>(at);
}

void fill(HWND dialog, int id, const std::vector<std::string> &values)
{
    SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
    for (const std::string &v : values)
        SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(v.c_str()));
}

// Selects the entry equal to text without regard to case; -1 (none) when there is none.
int select_text(HWND dialog, int id, const char *text)
{
    LRESULT at = SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, at, 0);
    return at == CB_ERR ? -1 : static_cast<int>(at);
}

// Shows the controls of one entry type and hides the others.
void show_for_type(HWND dialog, int type)
{
    int edit = type == USER_SOURCE_DEFAULT;
    int list = type == USER_SOURCE_LIST || type == USER_SOURCE_FIXED_LIST;
    int dependent = type == USER_SOURCE_DEPENDENT;
    for (int id : {IDC_VE_EDIT, IDC_VE_EDIT_LABEL})
        ShowWindow(item(dialog, id), edit ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_VE_LIST, IDC_VE_LIST_LABEL, IDC_VE_DEFAULT_LIST, IDC_VE_DEFAULT_LABEL})
        ShowWindow(item(dialog, id), list ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_VE_PARENT, IDC_VE_PARENT_LABEL, IDC_VE_PARENT_VALUE, IDC_VE_PARENT_VALUE_LABEL, IDC_VE_ARROW,
                   IDC_VE_SUBLIST, IDC_VE_SUBLIST_LABEL, IDC_VE_SUB_DEFAULT, IDC_VE_SUB_DEFAULT_LABEL})
        ShowWindow(item(dialog, id), dependent ? SW_SHOW : SW_HIDE);
}

// ---------------------------------------------------------------------------------------------------------
// Dependent lists
// ---------------------------------------------------------------------------------------------------------

// The sub-list names offered: every value list but the parent's own, and "undefined" while an entry lacks one.
void fill_sublists(HWND dialog, int parent)
{
    std::vector<int> empty_keys;
    std::vector<std::string> names = value_list_names(&empty_keys);
    std::vector<std::string> offered;
    for (const std::string &n : names)
        if (strcasecmp(n.c_str(), user_field_defns[parent].list_name) != 0)
            offered.push_back(n);
    ve.undefined_at = -1;
    if (work_sublist_undefined(ve.work)) {
        ve.undefined_at = static_cast<int>(offered.size());
        offered.push_back(UNDEFINED_ITEM);
    }
    fill(dialog, IDC_VE_SUBLIST, offered);
}

// The sub-list's values with the entry's default selected (else the first); the default follows the choice.
void fill_sub_defaults(HWND dialog, int entry)
{
    int chosen = selection(dialog, IDC_VE_SUBLIST);
    int defined = chosen >= 0 && chosen != ve.undefined_at && entry >= 0 && entry < ve.work.count;
    EnableWindow(item(dialog, IDC_VE_SUB_DEFAULT), defined);
    EnableWindow(item(dialog, IDC_VE_SUB_DEFAULT_LABEL), defined);
    SendDlgItemMessageA(dialog, IDC_VE_SUB_DEFAULT, CB_RESETCONTENT, 0, 0);
    if (!defined)
        return;
    std::vector<int> empty_keys;
    std::vector<std::string> values = read_value_list(ve.work.sz_sublistname[entry].text, &empty_keys);
    report_empty_items(dialog, ve.work.sz_sublistname[entry].text, empty_keys);
    fill(dialog, IDC_VE_SUB_DEFAULT, values);
    if (select_text(dialog, IDC_VE_SUB_DEFAULT, ve.work.defaults[entry].text) < 0 && !values.empty())
        SendDlgItemMessageA(dialog, IDC_VE_SUB_DEFAULT, CB_SETCURSEL, 0, 0);
    int at = selection(dialog, IDC_VE_SUB_DEFAULT);
    copy_bounded(ve.work.defaults[entry].text, at >= 0 ? values[at].c_str() : "", USER_VALUE_SIZE - 1);
}

// The selected parent value's entry shows its sub-list, or "undefined" when it has none (or names a list
// that no longer exists).
void show_entry_sublist(HWND dialog)
{
    int entry = selection(dialog, IDC_VE_PARENT_VALUE);
    if (entry < 0 || entry >= ve.work.count) {
        SendDlgItemMessageA(dialog, IDC_VE_SUBLIST, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        fill_sub_defaults(dialog, -1);
        return;
    }
    const char *name = ve.work.sz_sublistname[entry].text;
    if (!name[0] || select_text(dialog, IDC_VE_SUBLIST, name) < 0) {
        // A sub-list that is no longer among the value lists counts as none, so OK asks for another.
        if (name[0]) {
            std::fprintf(stderr, "CB_ERR:sublist_defn.sz_sublistname[%d]==%s  NOT FOUND in COMBO\n", entry, name);
            work_sublist_choose(&ve.work, entry, "");
        }
        if (ve.undefined_at < 0)
            ve.undefined_at = static_cast<int>(SendDlgItemMessageA(dialog, IDC_VE_SUBLIST, CB_ADDSTRING, 0,
                                                                   reinterpret_cast<LPARAM>(UNDEFINED_ITEM)));
        SendDlgItemMessageA(dialog, IDC_VE_SUBLIST, CB_SETCURSEL, ve.undefined_at, 0);
    }
    fill_sub_defaults(dialog, entry);
}

// The parent's values become the work sub-list's entries and the parent value list; the parent's default
// is selected.
void load_parent(HWND dialog, int parent)
{
    const userfield_defn &p = user_field_defns[parent];
    std::vector<int> empty_keys;
    std::vector<std::string> values = read_value_list(p.list_name, &empty_keys);
    report_empty_items(dialog, p.list_name, empty_keys);
    work_sublist_reconcile(&ve.work, parent, values);
    values.resize(ve.work.count);
    fill(dialog, IDC_VE_PARENT_VALUE, values);
    std::string parent_default = format_default(p, user_field_table[parent].type, user_field_table[parent].decimals);
    int at = value_list_default_index(values, user_field_table[parent].type, parent_default.c_str());
    SendDlgItemMessageA(dialog, IDC_VE_PARENT_VALUE, CB_SETCURSEL, at >= 0 ? at : values.empty() ? -1 : 0, 0);
    fill_sublists(dialog, parent);
    show_entry_sublist(dialog);
}

void dependent_setup(HWND dialog)
{
    ve.parents = dependent_parent_candidates(ve.field);
    std::vector<std::string> names;
    int chosen = 0;
    for (size_t k = 0; k < ve.parents.size(); k++) {
        names.push_back(user_field_table[ve.parents[k]].name);
        if (ve.parents[k] == ve.work.parent)
            chosen = static_cast<int>(k);
    }
    fill(dialog, IDC_VE_PARENT, names);
    if (ve.parents.empty())
        return;
    SendDlgItemMessageA(dialog, IDC_VE_PARENT, CB_SETCURSEL, chosen, 0);
    load_parent(dialog, ve.parents[chosen]);
}

void sublist_chosen(HWND dialog)
{
    int entry = selection(dialog, IDC_VE_PARENT_VALUE);
    int chosen = selection(dialog, IDC_VE_SUBLIST);
    if (entry < 0 || entry >= ve.work.count || chosen < 0)
        return;
    std::string name;
    if (chosen != ve.undefined_at) {
        char text[USER_VALUE_SIZE] = "";
        if (SendDlgItemMessageA(dialog, IDC_VE_SUBLIST, CB_GETLBTEXTLEN, chosen, 0) < USER_VALUE_SIZE)
            SendDlgItemMessageA(dialog, IDC_VE_SUBLIST, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(text));
        name = text;
    }
    work_sublist_choose(&ve.work, entry, name.c_str());
    // Once every parent value has a sub-list, "undefined" is no choice any more.
    if (ve.undefined_at >= 0 && !work_sublist_undefined(ve.work)) {
        SendDlgItemMessageA(dialog, IDC_VE_SUBLIST, CB_DELETESTRING, ve.undefined_at, 0);
        ve.undefined_at = -1;
        select_text(dialog, IDC_VE_SUBLIST, name.c_str());
    }
    fill_sub_defaults(dialog, entry);
}

void sub_default_chosen(HWND dialog)
{
    int entry = selection(dialog, IDC_VE_PARENT_VALUE);
    if (entry < 0 || entry >= ve.work.count)
        return;
    std::string text = combo_text(item(dialog, IDC_VE_SUB_DEFAULT));
    copy_bounded(ve.work.defaults[entry].text, text.c_str(), USER_VALUE_SIZE - 1);
}

// ---------------------------------------------------------------------------------------------------------
// Opening, the entry type, OK and Cancel
// ---------------------------------------------------------------------------------------------------------

void list_chosen(HWND dialog)
{
    std::string name = combo_text(item(dialog, IDC_VE_LIST));
    copy_bounded(ve_defn().list_name, name.c_str(), USER_VALUE_SIZE - 1);
    fill_value_list(dialog, ve.field, item(dialog, IDC_VE_DEFAULT_LIST), user_field_defns);
}

void show_type_values(HWND dialog, int type)
{
    show_for_type(dialog, type);
    if (type == USER_SOURCE_DEFAULT)
        SetDlgItemTextA(dialog, IDC_VE_EDIT, format_default(ve_defn(), ve_field().type, ve_field().decimals).c_str());
    else if (type == USER_SOURCE_DEPENDENT)
        dependent_setup(dialog);
    else
        fill_value_list(dialog, ve.field, item(dialog, IDC_VE_DEFAULT_LIST), user_field_defns);
}

void init(HWND dialog)
{
    ve.field = user_table_current_row >= 0 && user_table_current_row < USER_TABLE_FIELDS ? user_table_current_row : 0;
    ve.undefined_at = -1;
    work_sublist_load(&ve.work, ve_defn().sublist);
    SetDlgItemTextA(dialog, IDC_VE_NAME, ve_field().name);
    backup_user_tables();
    SendDlgItemMessageA(dialog, IDC_VE_EDIT, EM_LIMITTEXT, USER_VALUE_SIZE - 1, 0);
    std::vector<std::string> types = value_entry_types(ve.field);
    fill(dialog, IDC_VE_TYPE, types);
    int source = ve_defn().value_source;
    SendDlgItemMessageA(dialog, IDC_VE_TYPE, CB_SETCURSEL, source >= 0 && source < static_cast<int>(types.size()) ? source : 0, 0);
    std::vector<int> empty_keys;
    fill(dialog, IDC_VE_LIST, value_list_names(&empty_keys));
    report_empty_items(dialog, VALUE_LISTS_SECTION, empty_keys);
    select_text(dialog, IDC_VE_LIST, ve_defn().list_name);
    show_type_values(dialog, source >= 0 && source < static_cast<int>(types.size()) ? source : 0);
}

void type_chosen(HWND dialog)
{
    int type = selection(dialog, IDC_VE_TYPE);
    if (type < 0 || type == ve_defn().value_source)
        return;
    ve_status(dialog, "");
    int previous = ve_defn().value_source;
    ve_defn().value_source = type;
    if (type == USER_SOURCE_LIST || type == USER_SOURCE_FIXED_LIST) {
        std::string name = combo_text(item(dialog, IDC_VE_LIST));
        copy_bounded(ve_defn().list_name, name.c_str(), USER_VALUE_SIZE - 1);
    }
    // A single edit shows the default the field had with its list.
    if (type == USER_SOURCE_DEFAULT && previous != USER_SOURCE_DEFAULT)
        SetDlgItemTextA(dialog, IDC_VE_EDIT, format_default(ve_defn(), ve_field().type, ve_field().decimals).c_str());
    show_type_values(dialog, type);
}

void end(HWND dialog, int result)
{
    free_saved_user_tables();
    ve.work = sublist_defn{};
    ve.parents.clear();
    EndDialog(dialog, result);
}

// OK by the value source; 0 keeps the dialog open with the reason shown.
int ok(HWND dialog)
{
    int source = ve_defn().value_source;
    if (source == USER_SOURCE_DEFAULT) {
        char text[USER_VALUE_SIZE] = "";
        GetDlgItemTextA(dialog, IDC_VE_EDIT, text, sizeof text);
        // A refused default keeps the dialog open, as the table dialog's OK does, instead of storing a
        // partial value.
        return store_default_value(ve.field, text);
    }
    if (source == USER_SOURCE_LIST || source == USER_SOURCE_FIXED_LIST) {
        std::string name = combo_text(item(dialog, IDC_VE_LIST));
        if (!user_value_list_valid(name.c_str())) {
            char text[USER_VALUE_SIZE + 96];
            std::snprintf(text, sizeof text, "Error: List '%s' does not exist or is empty or is not correctly defined",
                          name.c_str());
            ve_status(dialog, text);
            MessageBeep(MB_OK);
            return 0;
        }
        copy_bounded(ve_defn().list_name, name.c_str(), USER_VALUE_SIZE - 1);
        std::string chosen = combo_text(item(dialog, IDC_VE_DEFAULT_LIST));
        return store_default_value(ve.field, chosen.c_str());
    }
    if (ve.parents.empty() || work_sublist_undefined(ve.work) || ve.work.count == 0) {
        ve_status(dialog, "Error: One or more Sub-lists are undefined. (Each Parent value must be associated to a "
                          "Sub-list.)");
        MessageBeep(MB_OK);
        return 0;
    }
    work_sublist_store(ve.field, ve.work);
    return 1;
}

} // namespace

INT_PTR CALLBACK ValuesEntryFieldSpecDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        init(dialog);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        int code = HIWORD(wparam);
        int changed = code == CBN_SELCHANGE || code == CBN_CLOSEUP;
        switch (id) {
        case IDC_VE_TYPE:
            if (changed)
                type_chosen(dialog);
            return TRUE;
        case IDC_VE_LIST:
            if (changed)
                list_chosen(dialog);
            return TRUE;
        case IDC_VE_PARENT:
            if (changed) {
                int k = selection(dialog, IDC_VE_PARENT);
                if (k >= 0 && k < static_cast<int>(ve.parents.size()) && ve.parents[k] != ve.work.parent)
                    load_parent(dialog, ve.parents[k]);
            }
            return TRUE;
        case IDC_VE_PARENT_VALUE:
            if (changed)
                show_entry_sublist(dialog);
            return TRUE;
        case IDC_VE_SUBLIST:
            if (changed)
                sublist_chosen(dialog);
            return TRUE;
        case IDC_VE_SUB_DEFAULT:
            if (changed)
                sub_default_chosen(dialog);
            return TRUE;
        case IDOK:
            if (ok(dialog))
                end(dialog, 1);
            return TRUE;
        case IDCANCEL:
            restore_user_tables();
            end(dialog, 0);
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
