// The current user-defined table handed to the column layout: field records from the store, values from the
// run copy of the field definitions.
#include "engine/user_columns.h"

#include <cstring>

#include "core/user_tables.h"
#include "core/utils.h"

// The value a field takes for this translation: the run copy's default, or for a dependent field the
// default of the sub-list entry its parent's value selects (when that entry gives one).
static void column_value(int i, const userfield_defn *values, user_column_rec &c) {
    const userfield_defn &d = values[i];
    c.int_value = d.default_int;
    c.double_value = d.default_double;
    copy_bounded(c.text_value, d.default_text, USER_TEXT_SIZE - 1);
    if (d.value_source != USER_SOURCE_DEPENDENT) return;
    int p = d.sublist.parent;
    if (p < 0 || p >= USER_TABLE_FIELDS || p == i) return;
    const char *parent_value = values[p].default_text;
    int entries = d.sublist.count;
    for (int j = 0; j < entries && j < static_cast<int>(d.sublist.parent_values.size()) &&
                    j < static_cast<int>(d.sublist.defaults.size());
         ++j) {
        if (std::strcmp(d.sublist.parent_values[j].text, parent_value) != 0) continue;
        if (d.sublist.defaults[j].text[0]) copy_bounded(c.text_value, d.sublist.defaults[j].text, USER_TEXT_SIZE - 1);
        return;
    }
}

void load_user_table_columns(user_table_rec *table) {
    std::memset(table, 0, sizeof *table);
    load_user_table();
    if (!user_run_copy_taken) copy_user_tables_to_batch();
    int count = user_field_count < USER_FIELD_LIMIT ? user_field_count : USER_FIELD_LIMIT;
    if (count > USER_TABLE_FIELDS) count = USER_TABLE_FIELDS;
    table->count = count < 0 ? 0 : count;
    table->pos = user_table_pos;
    for (int i = 0; i < table->count; ++i) {
        user_column_rec &c = table->columns[i];
        c.field = user_field_table[i];
        c.field.dbf_index = -1;
        if (c.field.enabled) ++table->selected;
        column_value(i, batch_user_field_defns, c);
    }
}

void install_user_table_hook() { layout_hooks.load_user_table = load_user_table_columns; }
