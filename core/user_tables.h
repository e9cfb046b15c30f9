// User-defined attribute tables: the store "userdefs.udf" (the list of tables, the value lists and one
// section per table) and the in-memory form of the current table: its column records, the value definitions
// of its fields, and the working set, dialog backup and run copy of those definitions.
#ifndef PLANDOR_CORE_USER_TABLES_H
#define PLANDOR_CORE_USER_TABLES_H

#include <vector>

#include "core/attrib_tables.h"
#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int USER_TABLE_FIELDS = 8;        // fields of a table, keys "0" to "7"
constexpr int USER_VALUE_SIZE = 256;        // a default, list name or sub-list text: 255 characters and NUL
constexpr int USER_TABLE_NAME_SIZE = 256;   // user_table_name: 255 characters and NUL
constexpr int USER_SUBLIST_LIMIT = 1024;    // most sub-list entries read for one field (PN above is cut)

// Value sources of a field.
enum user_value_source : int {
    USER_SOURCE_DEFAULT = 0,    // the default value
    USER_SOURCE_LIST = 1,       // the value list named by L<i>, offered editable
    USER_SOURCE_FIXED_LIST = 2, // the value list named by L<i>, offered fixed
    USER_SOURCE_DEPENDENT = 3,  // the sub-list chosen by the parent field's value
};

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// One text of a sub-list entry.
struct user_text {
    char text[USER_VALUE_SIZE];
};

// The dependent list of a field: per entry, the parent's value, the value list it selects and a default.
// Each set owns its arrays; a copy between sets copies the texts.
struct sublist_defn {
    int parent;                             // index of the parent field, -1 none
    int count;                              // entries in the three arrays
    std::vector<user_text> parent_values;   // P<i>V<j>: the parent's value of entry j
    std::vector<user_text> sz_sublistname;  // P<i>L<j>: the value list of entry j
    std::vector<user_text> defaults;        // P<i>D<j>: the default of entry j
};

// The value definition of one field.
struct userfield_defn {
    int has_default;                    // a default value was given (and converted)
    int default_int;                    // the default of an integer field
    double default_double;              // the default of a floating-point field
    char default_text[USER_VALUE_SIZE]; // the default of a character field, cut to its width
    int value_source;                   // user_value_source
    sublist_defn sublist;               // the dependent list (value source 3)
    char list_name[USER_VALUE_SIZE];    // the value list (value sources 1 and 2)
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (user_tables_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

// Path of "userdefs.udf"; set at start-up. Empty: every read gives nothing and every write fails.
extern char user_tables_path[PATH_SIZE];
extern char user_table_name[USER_TABLE_NAME_SIZE]; // the current table (its section name)
extern int user_table_pos;          // `pos`: where the table's columns stand (-1 after the XDATA columns)
extern int user_table_prompt;       // `prompt`: the values are asked before each translation
extern int user_field_count;        // field names before the first empty one
extern int user_selected_count;     // of those, the fields whose S<i> is set
extern int user_table_loaded;       // load_user_table has read the current table; cleared to read it again
extern int user_run_copy_taken;     // the run copy holds this translation's values (copy_user_tables_to_batch)
extern attrib_field_def user_field_table[USER_TABLE_FIELDS];  // the column record of each field
extern userfield_defn user_field_defns[USER_TABLE_FIELDS];        // working set (from the file)
extern userfield_defn saved_user_field_defns[USER_TABLE_FIELDS];  // dialog backup
extern userfield_defn batch_user_field_defns[USER_TABLE_FIELDS];  // run copy, edited by the value prompt

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Clears all three sets, the counts and the loaded mark (the path stays). Tests call it first.
void user_tables_reset();

// Clear the sub-lists of every record of the working set, the dialog backup, the run copy.
void init_user_tables();
void init_saved_user_tables();
void init_batch_user_tables();
// Free the sub-lists of every record of that set and clear its records.
void free_user_tables();
void free_saved_user_tables();
void free_batch_user_tables();
// Working set -> dialog backup; dialog backup -> working set; working set -> run copy. Each copy owns its
// own sub-list texts.
void backup_user_tables();
void restore_user_tables();
void copy_user_tables_to_batch();
// The end of a translation: the run copy and the working set freed, the table to be read again next time.
void end_user_table_run();

// Counts the field names of a table section ("0".. up to the first empty one, at most 8) into
// user_field_count and the selected ones into user_selected_count; returns the selected count.
int count_user_fields(const char *section_name);
// 1 when the store holds a valid value list of that name (`type` "valueslist", `num` at least 1).
int user_value_list_valid(const char *list_name);
// Reads the current table into the working set and the column records, unless it is marked loaded. A
// missing file or section gives no fields.
void load_user_table();
// Sources 1 and 2 need a valid own list, source 3 a parent whose field names a valid list; other fields get
// source 0 and an empty list name.
void validate_user_value_lists();
// Writes the current table from the working set (adding it to the table list first). 1, or 0 when the
// store could not be written.
int save_user_table();

// Table list of [UserDefinedTables].
// 1 when one of the numbered names equals name without regard to case.
int user_table_exists(const char *name);
// Makes user_table_name current (`ver` 1, `Table`), listing it under the next number when it is new. 1 or 0.
int add_user_table();
// Removes a table: its section, and its name from the list (later names move down by one); when it was the
// current table, the first remaining one becomes current. 1, or 0 when it is not listed or not written.
int user_tables_remove(const char *name);
// Renames a table: its section is copied under the new name and the old one deleted, its list entry and
// `Table` follow. 0 when the old name is not listed, the new one is empty or already listed (another table).
int user_tables_rename(const char *old_name, const char *new_name);

#endif
