// Attribute column layout: which columns an output set gets and in which order (user-table, standard,
// text, block-insert, ATTRIB-tag, text-field and XDATA columns), each registered with the output's column
// list and given its column index; the run flags of the layout; the check that refuses a translation
// without any entity kind; the islands-check switch; the decoders of the attribute masks.
#ifndef PLANDOR_ENGINE_ATTRIB_LAYOUT_H
#define PLANDOR_ENGINE_ATTRIB_LAYOUT_H

#include <shapefil.h>

#include "core/attrib_tables.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

constexpr int USER_FIELD_LIMIT = 8;       // fields of a user-defined table
constexpr int USER_TEXT_SIZE = 256;       // a user-table text value: 255 characters and the NUL
constexpr int TEXT_FIELD_COUNT = 6;       // the "TF_%d" columns of the text-to-line matching
constexpr int STRING_NO_ENTITY_CAPTION = 185;
constexpr int STRING_NO_ENTITY_TEXT = 186;

// One field of the current user-defined table with the value entered for this translation.
struct user_column_rec {
    attrib_field_def field;          // enabled: selected by the user; name, type, width, decimals, index
    int int_value;                   // value of an integer column
    double double_value;             // value of a floating-point column
    char text_value[USER_TEXT_SIZE]; // value of any other column
};

// The current user-defined table as the layout and the writers see it.
struct user_table_rec {
    user_column_rec columns[USER_FIELD_LIMIT];
    int count;     // fields in use
    int selected;  // fields selected by the user
    int pos;       // 0 before the standard columns, -1 after the XDATA columns, other: nowhere
};

// One column found in the drawing (an ATTRIB tag or an XDATA field) as the layout adds it.
struct found_column_rec {
    int selected;                // the user chose it
    int added;                   // its column was added to the current list
    attrib_field_def field;      // DBF name, full name as header name, type, width, decimals, index
};

// Calls into the modules that find ATTRIB tags, XDATA fields and the user tables; null ones give nothing.
struct layout_hooks_rec {
    // Fills the table with the current user table of the drawing (read first from the store).
    void (*load_user_table)(user_table_rec *table);
    // Collects the drawing's ATTRIB tags (before the walk only); their number, the records in *tags.
    int (*collect_attrib_tags)(found_column_rec **tags);
    // The number of tags already known for the drawing (no walk).
    int (*known_attrib_tag_count)();
    // 1 when XDATA columns are switched on for the drawing.
    int (*xdata_columns_on)();
    // Builds the XDATA field list of the configured application and layout; its length (negative: none).
    int (*build_xdata_fields)(found_column_rec **fields);
    // The number of selected XDATA fields.
    int (*selected_xdata_field_count)();
    // The path of the user's drawing while the engine reads its temporary copy.
    const char *(*input_path)();
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (attrib_layout_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern int user_columns_allowed;     // user-table columns may be written in this output set
extern int insert_columns_present;   // a block-insert column was added
extern int attrib_columns_present;   // an ATTRIB-tag column was added
extern int texts_collected;          // TEXT entities are collected for the text-to-line matching
extern int insert_pass_active;       // the ATTRIB insert pass runs after the walk
extern int islands_check_active;     // closed rings are kept for the island check
extern int output_column_count;      // columns of the output set (the layout's result)
extern layout_hooks_rec layout_hooks;
extern user_table_rec user_table_columns;  // the user table of this output set, loaded by the layout
// The six "TF_%d" columns, created by init_text_fields when texts are collected; null otherwise.
extern attrib_field_def *text_field_table;
extern found_column_rec *layout_tags;      // the ATTRIB tags of the last layout, layout_tag_count of them
extern int layout_tag_count;
extern found_column_rec *layout_xdata;     // the XDATA fields of the last layout
extern int layout_xdata_count;
// The drawing's text labels are attached to lines (chosen per drawing; the drawing reset clears it).
extern int AttribsFromText;

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

void attrib_layout_reset();

// 1 when the translation must not start (no entity kind on; the message was shown), else 0; sets
// islands_check_active.
int check_entity_selection();
// 0 when an entity kind of the current output class is on, else the message and 1.
int check_entity_types_selected();
// 1 when the islands-into-holes step can run for this output.
int islands_check_applies();

// Lays out the columns of table; the column count, or -1 for two columns of one name in a Shapefile table.
int add_attribute_fields(DBFHandle table, int text_fields, int all_tags);
// Sets texts_collected and creates text_field_table when it is set.
void init_text_fields();
// 1 when the output would get at least one attribute column.
int has_any_attribute_field();
// 1 when the ATTRIB insert pass is wanted for this output.
int wants_insert_pass();
void free_text_fields();
// The enabled flags of the rows from the masks.
void decode_standard_attrib_mask(int mask);
void decode_text_attrib_mask(int mask);
void decode_block_insert_attrib_mask(int mask);
// The user's drawing while its temporary converted copy is read ("" when none is known).
const char *user_input_path();

#endif
