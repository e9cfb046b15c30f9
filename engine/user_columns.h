// The current user-defined table as the column layout and the value writers see it: its selected fields
// become columns, each written with the value entered for this translation (by default the field's default).
#ifndef PLANDOR_ENGINE_USER_COLUMNS_H
#define PLANDOR_ENGINE_USER_COLUMNS_H

#include "engine/attrib_layout.h"

// Fills table from the store's current table: the field records, the position and, per field, the value of
// this translation from the run copy (taken from the working set first when nobody took it for a prompt).
void load_user_table_columns(user_table_rec *table);
// Installs load_user_table_columns as layout_hooks.load_user_table.
void install_user_table_hook();

#endif
