// Rules of the user-defined table dialogs and the value prompt: default-value checks and stores, the field
// type dialog's width and decimals rules, the dialog snapshot that Cancel restores, the table list
// helpers, value lists and dependent lists read from the store, the value-entry dialog's work sub-list and
// the checks of prompted values. No window code: the dialog procedures call these.
#ifndef PLANDOR_APP_USER_TABLE_RULES_H
#define PLANDOR_APP_USER_TABLE_RULES_H

#include <string>
#include <vector>

#include "core/attrib_tables.h"
#include "core/user_tables.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

constexpr int WORK_SUBLIST_SIZE = 256;  // entries of the value-entry dialog's work sub-list

// Why a default or prompted value is refused (0: accepted).
enum value_problem : int {
    VALUE_OK = 0,
    VALUE_NOT_INTEGER = 1,   // not a whole unsigned number that fits an int
    VALUE_NOT_NUMERIC = 2,   // not a number of digits with at most one '.'
    VALUE_TOO_LONG = 3,      // a character value longer than its field
};

// What the User Defined Attributes dialog puts back on Cancel.
struct user_table_snapshot {
    char table_name[USER_TABLE_NAME_SIZE];            // the table open at the dialog's start
    int user_defined_attributes;                      // UserDefinedAttributes
    int use_user_defined_attribs;                     // UseUserDefinedAttribs, the drawing's working flag
    attrib_field_def fields[USER_TABLE_FIELDS];       // the column records
    userfield_defn defns[USER_TABLE_FIELDS];          // the value records (own sub-list texts)
    int field_count;                                  // user_field_count
    int selected_count;                               // user_selected_count
    int prompt;                                       // user_table_prompt
    int pos;                                          // user_table_pos
};

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Default values. The problem of text for a field of type (field_type_value); "" is always accepted. Integers
// are unsigned digit strings up to INT_MAX; floating-point values are digits with at most one '.' and at least
// one digit.
int default_value_problem(int type, const char *text);
// The message of a refused default ("...is not an integer..." or "...is not numeric...") with the text and
// the field's name; "" when there is none.
std::string default_value_message(int problem, const char *text, const char *field_name);
// Checks the text of working-set field i; a refusal shows its message box (caption "Plandor", owned by the
// hidden window). 1 accepted, 0 refused.
int check_default_value(int field, const char *text);
// Stores text as field i's default: has-default when not empty, the three values cleared, then the text
// (character) or its number. 1, or 0 when the check refused it (the field is then left unchanged).
int store_default_value(int field, const char *text);
// The default of a value record as the dialogs show it: "%d", "%.<decimals>lf", or the text; "" without one.
std::string format_default(const userfield_defn &record, int type, int decimals);

// Field type dialog. The width list of a type: 1..255 character, 1..20 integer, 4..20 floating point.
void field_spec_width_range(int type, int *lowest, int *highest);
// A type change: integer caps the width at 20; floating point caps it at 20 and makes a width below 4 16.
void field_spec_change_type(attrib_field_def *field, int type);
// The decimals kept for a chosen decimals entry: at most width - 2, at least 0.
int field_spec_decimals(int chosen, int width);

// The dialog's switch of user columns: UserDefinedAttributes and the working flag the conversion reads,
// so the next conversion of the drawing already taken up follows the dialog.
void user_table_set_switch(int on);
// The dialog snapshot: taken at opening; Cancel puts UserDefinedAttributes and its working flag back and,
// while the table still exists, its name (also as `Table` in the store), records, counts, prompt and
// position.
void user_table_snapshot_take(user_table_snapshot *snapshot);
void user_table_snapshot_cancel(const user_table_snapshot &snapshot);

// Reads `Table` of [UserDefinedTables] into user_table_name ("" when missing).
void current_user_table();
// The numbered table names of [UserDefinedTables] in order; the numbers of empty keys go to empty_keys.
std::vector<std::string> user_table_names(std::vector<int> *empty_keys);
// Deletes the current table and makes the first remaining one current and loaded. 1, or 0 when it was not
// listed, is the only table, or the store could not be written.
int delete_current_user_table();
// The Save Table As.. check: 0 accepted, 1 blank, 2 already listed.
int save_table_as_problem(const char *name);

// Value lists. The values "0".."num"-1 of a valid list in order (empty values left out, their key numbers
// in empty_keys); nothing when the list is not valid.
std::vector<std::string> read_value_list(const char *list_name, std::vector<int> *empty_keys);
// The position of the value equal to the default among values (integers and doubles by number, texts
// without regard to case); -1 when none is.
int value_list_default_index(const std::vector<std::string> &values, int type, const char *default_text);
// The sub-list entry a parent value selects: the first whose parent value equals it (case ignored) and that
// names a sub-list, else entry 0; -1 when the sub-list has no entries.
int dependent_list_entry(const sublist_defn &sublist, const char *parent_value);
// The other selected fields of the working set with an own value list (sources 1 and 2), in field order:
// the parents a dependent list of field may take.
std::vector<int> dependent_parent_candidates(int field);

// The work sub-list of the value-entry dialog, at most WORK_SUBLIST_SIZE entries.
// Fills work from a field's sub-list (the entries past the size are left out).
void work_sublist_load(sublist_defn *work, const sublist_defn &from);
// Makes the entries follow the parent's values: a new parent or value count clears every entry; then one
// entry per value (at most WORK_SUBLIST_SIZE), an entry whose parent value differs getting the value with
// an empty sub-list and default.
void work_sublist_reconcile(sublist_defn *work, int parent, const std::vector<std::string> &parent_values);
// 1 while some entry has no sub-list (the "undefined" item is shown and OK refused).
int work_sublist_undefined(const sublist_defn &work);
// The sub-list chosen for entry j: none (the "undefined" item) clears its sub-list and default; another
// sub-list than the entry's replaces it and clears the default; the same one keeps both.
void work_sublist_choose(sublist_defn *work, int entry, const char *sublist_name);
// The value-entry dialog's OK for a dependent list: field i takes the work sub-list and value source 3.
void work_sublist_store(int field, const sublist_defn &work);

// The value-entry dialog. The names of [ValueLists] in order (empty names left out, their key numbers in
// empty_keys).
std::vector<std::string> value_list_names(std::vector<int> *empty_keys);
// The entry types offered for field i: "Single Edit", the two value lists, and "Values List:  Dependant"
// only while another selected field has a value list of its own.
std::vector<std::string> value_entry_types(int field);

// The value prompt. The problem of a value typed or chosen for field (length of character values, the
// number checks of the defaults for the others).
int prompt_value_problem(const attrib_field_def &field, const char *text);
// Stores a non-empty value into field i's run copy; "" leaves its default. 1, or 0 when refused.
int prompt_store_value(int field, const char *text);

#endif
