// The rules behind the user-defined table dialogs, the value prompt and the XDATA and ATTRIB data lists:
// default-value checks, field-type limits, table names, dependent lists, prompt values and row sorting.
#ifndef PLANDOR_APP_TABLE_RULES_H
#define PLANDOR_APP_TABLE_RULES_H

#include <string>
#include <vector>

#include "core/user_tables.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int WORK_SUBLIST_LIMIT = 256; // entries of the value-entry dialog's work sub-list

// Result of a default or prompt value check; the dialogs turn it into their message.
enum table_value_check : int {
    VALUE_OK = 0,
    VALUE_NOT_INTEGER = 1,  // "... is not an integer. ..."
    VALUE_NOT_NUMERIC = 2,  // "... is not numeric. ..."
    VALUE_TOO_LONG = 3,     // "Error: Value length (%d) exceeds length of field (%d)"
};

// Result of the "Save Table As.." name check.
enum table_name_check : int {
    TABLE_NAME_OK = 0,
    TABLE_NAME_BLANK = 1,   // "Table name cannot be blank"
    TABLE_NAME_EXISTS = 2,  // "Table '%s' already exists"
};

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// What the "User Defined Attributes" dialog keeps on opening so that Cancel can put everything back.
struct user_table_snapshot {
    char table_name[USER_TABLE_NAME_SIZE];               // the table open when the dialog opened
    int user_defined_attributes;                         // the UserDefinedAttributes setting
    attrib_field_def fields[USER_TABLE_FIELDS];          // column records
    userfield_defn defns[USER_TABLE_FIELDS];             // value records, sub-list texts included
    int field_count;                                     // user_field_count
    int selected_count;                                  // user_selected_count
    int prompt;                                          // user_table_prompt
    int pos;                                             // user_table_pos
};

// The work sub-list of the value-entry dialog: one entry per value of the parent's list.
struct work_sublist {
    int parent;                         // index of the parent field, -1 none
    int count;                          // entries in use, at most WORK_SUBLIST_LIMIT
    std::vector<std::string> parent_values; // the parent's value of each entry
    std::vector<std::string> sublists;  // the value list chosen for that value, "" undefined
    std::vector<std::string> defaults;  // the default chosen from that list
};

// One row of a tag or XDATA list view, for sorting.
struct data_row {
    std::string name;   // DBF or field name
    int count;          // ATTRIBs with the tag (0 for XDATA rows)
    int index;          // index of the record the row shows
};

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Checks a default or entered value for a field of that type. An empty text passes. Integers: decimal
// digits only (no sign) whose value fits an int; floating point: digits with at most one '.', at least one
// digit. Character texts always pass.
int table_check_value(int type, const char *text);
// Stores text as the default of d for field f, after the same check: has-default follows a non-empty
// text, the three values are cleared and the matching one set. Returns the check's result; on a failure
// d is left as it was.
int table_store_default(const attrib_field_def &f, userfield_defn &d, const char *text);
// Checks a prompt value: the type check, then for character fields the length against the width.
int table_check_prompt_value(const attrib_field_def &f, const char *text);
// Stores a prompt value in the run copy's record: an empty value keeps the default. 1, or 0 when the
// value fails its check (the record is then unchanged).
int table_store_prompt_value(const attrib_field_def &f, userfield_defn &d, const char *text);

// Widths offered for a field type: 1-255 character, 1-20 integer, 4-20 floating point.
void field_spec_width_range(int type, int *lowest, int *highest);
// Changes a field's type as the type list does: integer limits the width to 20, floating point too and
// raises a width below 4 to 16.
void field_spec_set_type(attrib_field_def &f, int type);
// Decimals taken from the decimals list: the position, at most width - 2, at least 0.
int field_spec_decimals(int position, int width);

// Checks a new table name of "Save Table As..": blank, or already listed in the store.
int table_check_new_name(const char *name);

// Takes the snapshot of the current table and settings value.
void table_snapshot_take(user_table_snapshot &s, int user_defined_attributes);
// Puts the snapshot back on Cancel. The setting value always comes back (into *user_defined_attributes);
// when the snapshot's table is still listed it becomes the current table again (its `Table` key written
// back) with the snapshot's records; when it was deleted meanwhile the current table is left marked not
// loaded, so it is read again. 1 when the snapshot's table was restored.
int table_snapshot_restore(const user_table_snapshot &s, int *user_defined_attributes);

// A field's default as text: "%d" for integers, the field's decimals for floating point, the text.
std::string table_format_default(const attrib_field_def &f, const userfield_defn &d);
// Reads the values "0" to `num`-1 of a value list section of the store; empty values are skipped and
// their key numbers put in empty_keys. 0 when the store is not configured.
int value_list_read(const char *section, std::vector<std::string> &values, std::vector<int> &empty_keys);

// Position among values of the first one equal to the field's default: integers compared as integers,
// floating point as doubles, character texts without regard to case. -1 when none is equal.
int value_list_match(int type, const char *default_text, const std::vector<std::string> &values);
// Entry of a sub-list that a parent value selects: the first whose parent value equals it (without regard
// to case) and that has a sub-list, else entry 0; -1 when the sub-list is empty.
int dependent_entry_for(const sublist_defn &s, const char *parent_value);

// Work sub-list from a field's sub-list (at most WORK_SUBLIST_LIMIT entries).
void work_sublist_from(work_sublist &w, const sublist_defn &s);
// Makes the entries follow the parent's values: another parent or value count clears every entry; then
// each entry j whose parent value is empty or differs gets value j with no sub-list or default. Values
// beyond WORK_SUBLIST_LIMIT are dropped.
void work_sublist_load_parent(work_sublist &w, int parent, const std::vector<std::string> &values);
// 1 while some entry has no sub-list ("undefined" is then offered).
int work_sublist_undefined(const work_sublist &w);
// Copies the work sub-list into a field's sub-list.
void work_sublist_store(const work_sublist &w, sublist_defn &s);

// Row order of the prompt: rows[k] is the k-th enabled field below count; returns the rows used.
int prompt_rows(const attrib_field_def *fields, int count, int *rows);

// Sort comparisons of the list views, negative when a comes first; ties keep the record order. Tag list:
// column 0 by name without regard to case, others by count (larger first) then name. XDATA list: by name.
int tag_row_compare(const data_row &a, const data_row &b, int column, int ascending);
int xdata_row_compare(const data_row &a, const data_row &b, int ascending);
// The "Parent Block Name" text: the name, "*" appended when the tag has more than one parent block.
std::string tag_parent_text(const char *block, int block_count);

// The parallel tolerance of "Attributes from Text": 1 and *degrees for a number from 0 to 30.
int parse_parallel_tolerance(const char *text, double *degrees);

#endif
