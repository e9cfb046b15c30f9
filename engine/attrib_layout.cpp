// Attribute column layout, the run flags of the layout, the entity selection check and the mask decoders.
#include "engine/attrib_layout.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/attrib_tags.h"
#include "engine/drawing.h"
#include "engine/output_set.h"
#include "engine/run.h"

int user_columns_allowed = 0;
int insert_columns_present = 0;
int attrib_columns_present = 0;
int texts_collected = 0;
int insert_pass_active = 0;
int islands_check_active = 0;
int output_column_count = 0;
layout_hooks_rec layout_hooks;
user_table_rec user_table_columns;
attrib_field_def *text_field_table = nullptr;
found_column_rec *layout_tags = nullptr;
int layout_tag_count = 0;
found_column_rec *layout_xdata = nullptr;
int layout_xdata_count = 0;
int AttribsFromText = 0;

// The storage of text_field_table while texts are collected.
static std::vector<attrib_field_def> text_field_rows;

void attrib_layout_reset() {
    layout_hooks = layout_hooks_rec{};
    std::memset(&user_table_columns, 0, sizeof user_table_columns);
    free_text_fields();
    layout_tags = nullptr;
    layout_tag_count = 0;
    layout_xdata = nullptr;
    layout_xdata_count = 0;
    AttribsFromText = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Entity selection and the islands check
// ---------------------------------------------------------------------------------------------------------

int check_entity_types_selected() {
    const class_entity_switches_rec &s = class_entity_switches;
    int c = output_class;
    if (c < 0 || c >= OUTPUT_CLASS_COUNT) c = CLASS_POINT;
    // The kinds in the order they are tried; Insert counts only for point outputs.
    const int *kinds[] = {s.Point, s.Line, s.Arc, s.CircleCenter, s.Hatch, s.Polyline, s.Polyfacemesh,
                          s.Text,  s.Dim,  s.Attrib, s.Insert, s.Face3d, s.Solid, s.Trace};
    for (const int *kind : kinds) {
        if (kind == s.Insert && output_kind != KIND_POINTS) continue;
        if (kind[c]) return 0;
    }
    platform_message_box(nullptr,
                         "No Entity types have been selected for translation.\n\nGo to the 'Entities' dialog and "
                         "select 1 or more entity types for translation.",
                         "Message:  No Entities selected for translation.",
                         PLATFORM_MB_OK | PLATFORM_MB_ICONEXCLAMATION, PLATFORM_IDOK);
    return 1;
}

int islands_check_applies() {
    const class_entity_switches_rec &s = class_entity_switches;
    int c = output_class;
    if (c < 0 || c >= OUTPUT_CLASS_COUNT) return 0;
    if (output_shape_type != 5 || !polygon_settings.IslandsCheck) return 0;
    if (!s.Arc[c] && !s.Polyline[c]) return 0;
    return !s.Trace[c] && !s.Solid[c] && !s.Polyfacemesh[c] && !s.Face3d[c];
}

int check_entity_selection() {
    if (check_entity_types_selected()) return 1;
    islands_check_active = islands_check_applies();
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Mask decoders
// ---------------------------------------------------------------------------------------------------------

// The mask bit of each standard row, in row order (RGB1 and RGB2 come with RGB0's bit 10).
static const int standard_row_bits[STANDARD_ATTRIB_COUNT] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 10, 10, 8, 9, 11, 12, 13};
// The mask bit of each text row; -1: the row has none and is never added.
static const int text_row_bits[TEXT_ATTRIB_COUNT] = {0, 1, 2, 3, 4, 5, 6, -1, -1, -1};

void decode_standard_attrib_mask(int mask) {
    for (int row = 0; row < STANDARD_ATTRIB_COUNT; ++row)
        standard_attrib_table[row].enabled = (mask >> standard_row_bits[row]) & 1;
}

void decode_text_attrib_mask(int mask) {
    for (int row = 0; row < TEXT_ATTRIB_COUNT; ++row)
        text_attrib_table[row].enabled = text_row_bits[row] >= 0 ? (mask >> text_row_bits[row]) & 1 : 0;
}

void decode_block_insert_attrib_mask(int mask) {
    for (int row = 0; row < INSERT_ATTRIB_COUNT; ++row) insert_attrib_table[row].enabled = (mask >> row) & 1;
}

// ---------------------------------------------------------------------------------------------------------
// Run flags
// ---------------------------------------------------------------------------------------------------------

void init_text_fields() {
    // The drawing's own choice (the attributes-from-text dialog) or the settings' (program, drawing, batch).
    texts_collected = (AttribsFromText || attribute_settings.AttribsFromText) && output_shape_type == 3 &&
                      !exploded_text_pass;
    free_text_fields();
    if (!texts_collected) return;
    text_field_rows.assign(TEXT_FIELD_COUNT, attrib_field_def{});
    for (int i = 0; i < TEXT_FIELD_COUNT; ++i) {
        attrib_field_def &row = text_field_rows[i];
        std::snprintf(row.key, sizeof row.key, "TF_%d", i);
        std::snprintf(row.name, sizeof row.name, "TF_%d", i);
        std::snprintf(row.full_name, sizeof row.full_name, "TF_%d", i);
        row.type = FIELD_CHARACTER;
        row.width = 40;
    }
    text_field_table = text_field_rows.data();
}

void free_text_fields() {
    text_field_rows.clear();
    text_field_rows.shrink_to_fit();
    text_field_table = nullptr;
}

// The tags of the drawing, collected through the hook (0 without it).
static int collect_tags() {
    layout_tags = nullptr;
    layout_tag_count = layout_hooks.collect_attrib_tags ? layout_hooks.collect_attrib_tags(&layout_tags) : 0;
    if (layout_tag_count < 0 || !layout_tags) layout_tag_count = 0;
    return layout_tag_count;
}

int wants_insert_pass() {
    int c = output_class;
    if (output_kind != KIND_LINES || c < 0 || c >= OUTPUT_CLASS_COUNT) return 0;
    if (!attribute_settings.AttribsFromAttribs[c] || attribute_settings.AttribsSource[c] != 1) return 0;
    int count = collect_tags();
    for (int i = 0; i < count; ++i)
        if (layout_tags[i].selected) return 1;
    return 0;
}

// The current user table through the hook (empty without it).
static void load_user_table() {
    std::memset(&user_table_columns, 0, sizeof user_table_columns);
    if (layout_hooks.load_user_table) layout_hooks.load_user_table(&user_table_columns);
    if (user_table_columns.count < 0) user_table_columns.count = 0;
    if (user_table_columns.count > USER_FIELD_LIMIT) user_table_columns.count = USER_FIELD_LIMIT;
}

int has_any_attribute_field() {
    if (output_settings.SaveFileType != SAVE_SHAPEFILE) return 1;
    int mask = attribute_settings.EntAttribs;
    if (output_kind != KIND_POINTS) mask &= ~((1 << 12) | (1 << 13));
    if (mask != 0) return 1;
    int c = output_class;
    if (c >= 0 && c < OUTPUT_CLASS_COUNT && class_entity_switches.Insert[c] && attribute_settings.EntAttribsInsert > 0)
        return 1;
    if (layout_hooks.known_attrib_tag_count && layout_hooks.known_attrib_tag_count() > 0) return 1;
    if (layout_hooks.xdata_columns_on && layout_hooks.xdata_columns_on() && layout_hooks.selected_xdata_field_count &&
        layout_hooks.selected_xdata_field_count() > 0)
        return 1;
    if (attribute_settings.UseUserDefinedAttribs) {
        load_user_table();
        if (user_table_columns.count > 0) return 1;
    }
    return 0;
}

const char *user_input_path() {
    if (layout_hooks.input_path) return layout_hooks.input_path();
    return selected_drawing_path[0] ? selected_drawing_path : drawing_input_path;
}

// ---------------------------------------------------------------------------------------------------------
// The column list
// ---------------------------------------------------------------------------------------------------------

namespace {

// The columns being laid out for one table.
struct layout_cursor {
    DBFHandle table;
    int next;  // the index the next column takes
    bool full() const { return next >= MAX_OUTPUT_COLUMNS; }
    // Adds a column; 1 with field->dbf_index set, 0 when the list is full or the column was refused.
    int add(attrib_field_def *field, const char *name, const char *header_name) {
        if (full()) return 0;
        int index = add_dbf_field(table, next, name, header_name, field->type, field->width, field->decimals);
        if (index < 0) return 0;
        field->dbf_index = index;
        next = index + 1;
        return 1;
    }
};

// User-table columns when the table's position setting is position (0 first, -1 last).
void add_user_columns(layout_cursor &cursor, int position) {
    if (!user_columns_allowed || !attribute_settings.UseUserDefinedAttribs) return;
    if (user_table_columns.selected <= 0 || user_table_columns.pos != position) return;
    for (int i = 0; i < user_table_columns.count && !cursor.full(); ++i) {
        attrib_field_def &f = user_table_columns.columns[i].field;
        if (!f.enabled) continue;
        if (!cursor.add(&f, f.name, f.name)) f.dbf_index = -1;
    }
}

// The standard rows that are enabled, with the LINEWEIGHT type of LineweightFormat. A row that gets no
// column loses its enabled flag, so that no writer addresses a column of another output.
void add_standard_columns(layout_cursor &cursor) {
    attrib_field_def &lw = standard_attrib_table[STD_LINEWEIGHT];
    if (attribute_settings.LineweightFormat != 0) {
        lw.type = FIELD_DOUBLE, lw.width = 6, lw.decimals = 3;
    } else {
        lw.type = FIELD_INTEGER, lw.width = 4, lw.decimals = 0;
    }
    for (int row = 0; row < STANDARD_ATTRIB_COUNT; ++row) {
        attrib_field_def &f = standard_attrib_table[row];
        if (!f.enabled || row == STD_RGB1 || row == STD_RGB2) continue;
        bool skip = (row == STD_ID && output_settings.SaveFileType == SAVE_XYZ && output_settings.DataFormat == 2) ||
                    ((row == STD_XCOORD || row == STD_YCOORD) && output_kind != KIND_POINTS);
        if (skip || !cursor.add(&f, f.name, f.full_name)) {
            f.enabled = 0;
            continue;
        }
        if (row != STD_RGB0) continue;
        // The three colour channels go together.
        attrib_field_def &g = standard_attrib_table[STD_RGB1], &b = standard_attrib_table[STD_RGB2];
        if (!cursor.add(&g, g.name, g.full_name) || !cursor.add(&b, b.name, b.full_name)) f.enabled = 0;
    }
    standard_attrib_table[STD_RGB1].enabled = standard_attrib_table[STD_RGB2].enabled = standard_attrib_table[STD_RGB0].enabled;
}

void add_text_columns(layout_cursor &cursor) {
    if (output_settings.SaveFileType == SAVE_SHAPEFILE && attribute_settings.StdAttribsText == 0 &&
        attribute_settings.ExtAttribsText == 0)
        attribute_settings.ExtAttribsText = 1;
    decode_text_attrib_mask(attribute_settings.ExtAttribsText);
    for (int row = 0; row < TEXT_ATTRIB_COUNT; ++row) {
        attrib_field_def &f = text_attrib_table[row];
        if (f.enabled && !cursor.add(&f, f.name, f.full_name)) f.enabled = 0;
    }
}

// Selected tags not yet added; with the tag's DBF name as header name when dbf_header is set.
void add_tag_columns(layout_cursor &cursor, bool dbf_header) {
    for (int i = 0; i < layout_tag_count && !cursor.full(); ++i) {
        found_column_rec &tag = layout_tags[i];
        if (!tag.selected || tag.added) continue;
        if (!cursor.add(&tag.field, tag.field.name, dbf_header ? tag.field.name : tag.field.full_name)) continue;
        tag.added = 1;
        attrib_columns_present = 1;
    }
}

void add_insert_columns(layout_cursor &cursor) {
    decode_block_insert_attrib_mask(attribute_settings.EntAttribsInsert);
    for (int row = 0; row < INSERT_ATTRIB_COUNT; ++row) {
        attrib_field_def &f = insert_attrib_table[row];
        if (!f.enabled) continue;
        if (cursor.add(&f, f.name, f.full_name))
            insert_columns_present = 1;
        else
            f.enabled = 0;
    }
}

void add_xdata_columns(layout_cursor &cursor) {
    for (int i = 0; i < layout_xdata_count && !cursor.full(); ++i) {
        found_column_rec &x = layout_xdata[i];
        if (!x.selected) continue;
        x.added = cursor.add(&x.field, x.field.name, x.field.full_name);
    }
}

// A table has at most MAX_OUTPUT_COLUMNS columns: the selected tags and XDATA fields that found no
// place are named, so that no column goes missing without a word.
void warn_columns_left_out(bool full, bool tags_wanted) {
    std::vector<std::string> names;
    for (int i = 0; full && i < layout_tag_count; ++i)
        if (layout_tags[i].selected && !layout_tags[i].added) names.push_back(layout_tags[i].field.full_name);
    for (int i = 0; full && i < layout_xdata_count; ++i)
        if (layout_xdata[i].selected && !layout_xdata[i].added) names.push_back(layout_xdata[i].field.full_name);
    if (tags_wanted) names.insert(names.end(), attrib_tags_over_limit.begin(), attrib_tags_over_limit.end());
    if (names.empty()) return;
    ++batch_warnings;
    message_printf("\nWarning: a table holds at most %d columns; %d ATTRIB tag or XDATA column(s) get none and "
                   "are left out:\n",
                   MAX_OUTPUT_COLUMNS, static_cast<int>(names.size()));
    // In lines the message output takes whole.
    std::string line;
    for (size_t i = 0; i < names.size(); ++i) {
        line += names[i];
        if (i + 1 < names.size()) line += ", ";
        if (line.size() > 300 || i + 1 == names.size()) {
            message_printf("  %s\n", line.c_str());
            line.clear();
        }
    }
}

}  // namespace

int add_attribute_fields(DBFHandle table, int text_fields, int all_tags) {
    bool text_mode = output_kind == KIND_TEXT_LABELS || exploded_text_pass;
    int c = output_class >= 0 && output_class < OUTPUT_CLASS_COUNT ? output_class : static_cast<int>(CLASS_POINT);
    // Steps 1 to 4: the user table, the marks and flags, the standard mask.
    load_user_table();
    for (int i = 0; i < layout_tag_count; ++i) layout_tags[i].added = 0;
    insert_columns_present = 0;
    attrib_columns_present = 0;
    int mask;
    if (text_mode) {
        mask = attribute_settings.StdAttribsText;
    } else {
        if (output_settings.SaveFileType == SAVE_SHAPEFILE && !has_any_attribute_field())
            attribute_settings.EntAttribs = 1;
        mask = attribute_settings.EntAttribs;
    }
    if (output_settings.SaveFileType == SAVE_XYZ) mask &= ~((1 << 12) | (1 << 13));
    decode_standard_attrib_mask(mask);
    user_columns_allowed = !text_mode;
    layout_cursor cursor{table, 0};
    // Steps 5 to 7: user columns first, the standard and the text columns.
    add_user_columns(cursor, 0);
    add_standard_columns(cursor);
    if (text_mode)
        add_text_columns(cursor);
    else
        decode_text_attrib_mask(0);  // no text value may go to a column index of an earlier output
    // Steps 8 and 9: the drawing's tags and XDATA fields.
    if (attribute_settings.AttribsFromAttribs[c] && !all_tags) collect_tags();
    layout_xdata = nullptr;
    layout_xdata_count = 0;
    if (layout_hooks.xdata_columns_on && layout_hooks.xdata_columns_on() && layout_hooks.build_xdata_fields) {
        layout_xdata_count = layout_hooks.build_xdata_fields(&layout_xdata);
        if (layout_xdata_count < 0 || !layout_xdata) layout_xdata_count = 0;
    }
    // Step 10: block-insert and tag columns.
    bool insert_kind = output_kind == KIND_POINTS || output_kind == KIND_LINES || output_kind == KIND_POLYGONS ||
                       output_kind == KIND_MULTIPATCH;
    if (insert_kind && class_entity_switches.Insert[c] && !all_tags) {
        add_insert_columns(cursor);
        if (attribute_settings.AttribsFromAttribs[c] && layout_tag_count > 0) add_tag_columns(cursor, false);
    }
    // Steps 11 to 14: text fields, all tags, XDATA, user columns last.
    if (text_fields && text_field_table)
        for (int i = 0; i < TEXT_FIELD_COUNT; ++i)
            cursor.add(&text_field_table[i], text_field_table[i].name, text_field_table[i].full_name);
    if (all_tags) add_tag_columns(cursor, true);
    add_xdata_columns(cursor);
    add_user_columns(cursor, -1);
    // The second table of the in-memory mode repeats the first's layout: one warning per set.
    if (!table || table != second_temp_table)
        warn_columns_left_out(cursor.full(), attribute_settings.AttribsFromAttribs[c] || all_tags);
    // Step 15.
    if (output_settings.SaveFileType == SAVE_SHAPEFILE && check_duplicate_dbf_fields(table) < 0) return -1;
    return cursor.next;
}
