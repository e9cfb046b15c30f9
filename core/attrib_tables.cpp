// Attribute column records: the four tables of built-in columns with their start values, and the readers
// that apply the program settings file's column names, types, widths and decimals to them.
//
// The tables are program-wide and adjusted once at start-up. Values read from the settings file are outside
// input: widths are kept in 1..254 and decimals to what the width can hold, so a hand-edited file can never
// give shapelib a field it formats into a truncated value.
#include "core/attrib_tables.h"

#include <cctype>
#include <cstring>

#include "core/profile.h"

// ---------------------------------------------------------------------------------------------------------
// Start values
// ---------------------------------------------------------------------------------------------------------

namespace {

// One row of a start table: key, DBF name and header name ("" means equal to the key).
struct field_start {
    uint8_t enabled;
    const char *key;
    const char *name;
    int type;
    int width;
    int decimals;
};

const field_start standard_start[STANDARD_ATTRIB_COUNT] = {
    {0, "ID", "", FIELD_INTEGER, 10, 0},
    {0, "LAYER", "", FIELD_CHARACTER, 32, 0},
    {0, "COLOR", "", FIELD_INTEGER, 4, 0},
    {0, "LINETYPE", "", FIELD_CHARACTER, 32, 0},
    {0, "THICKNESS", "", FIELD_DOUBLE, 6, 3},
    {0, "HANDLE", "", FIELD_CHARACTER, 16, 0},
    {0, "ENTITY", "", FIELD_CHARACTER, 32, 0},
    {0, "ELEVATION", "", FIELD_DOUBLE, 16, 0},
    {0, "RGB0", "", FIELD_INTEGER, 4, 0},
    {0, "RGB1", "", FIELD_INTEGER, 4, 0},
    {0, "RGB2", "", FIELD_INTEGER, 4, 0},
    {0, "LINEWEIGHT", "", FIELD_DOUBLE, 6, 3},
    {0, "LINEWIDTH", "", FIELD_DOUBLE, 6, 3},
    {0, "LENGTH", "", FIELD_DOUBLE, 20, 6},
    {0, "XCOORD", "LONGITUDE", FIELD_DOUBLE, 20, 6},
    {0, "YCOORD", "LATITUDE", FIELD_DOUBLE, 20, 6},
};

const field_start text_start[TEXT_ATTRIB_COUNT] = {
    {1, "TEXTSTRING", "", FIELD_CHARACTER, 254, 0},
    {1, "HEIGHT", "", FIELD_DOUBLE, 8, 3},
    {0, "STYLE", "", FIELD_CHARACTER, 32, 0},
    {1, "ANGLE", "", FIELD_DOUBLE, 8, 3},  // -360.000 to 360.000 degrees
    {0, "JUST", "", FIELD_CHARACTER, 24, 0},
    {0, "VJUST", "", FIELD_INTEGER, 2, 0},
    {0, "FONT", "", FIELD_CHARACTER, 32, 0},
    {0, "WIDTHSCALE", "", FIELD_DOUBLE, 6, 3},
    {0, "SPACE", "", FIELD_DOUBLE, 6, 3},
    {0, "", "", FIELD_INTEGER, 2, 0}, // unnamed row: its empty key is never found in a section
};

const field_start insert_start[INSERT_ATTRIB_COUNT] = {
    {1, "NAME", "", FIELD_CHARACTER, 32, 0},
    {1, "ROTATION", "", FIELD_DOUBLE, 8, 3},
    {1, "SCALE", "", FIELD_DOUBLE, 8, 3},
};

const field_start fill_start[FILL_ATTRIB_COUNT] = {
    {1, "MP_FILLPEN", "FILL_COLOR", FIELD_INTEGER, 4, 0},
    {1, "MP_RGB0", "FILL_RGB0", FIELD_INTEGER, 4, 0},
    {1, "MP_RGB1", "FILL_RGB1", FIELD_INTEGER, 4, 0},
    {1, "MP_RGB2", "FILL_RGB2", FIELD_INTEGER, 4, 0},
};

// A settings key that renames one column: the key in the name section and the row it renames.
struct rename_key {
    const char *key;
    int row;
};

const rename_key standard_rename_keys[] = {
    {"ID", STD_ID},           {"LAYER", STD_LAYER},         {"COLOR", STD_COLOR},
    {"LINETYPE", STD_LINETYPE}, {"THICKNESS", STD_THICKNESS}, {"HANDLE", STD_HANDLE},
    {"ENTITY", STD_ENTITY},   {"ELEVATION", STD_ELEVATION}, {"LENGTH", STD_LENGTH},
    {"LINEWEIGHT", STD_LINEWEIGHT}, {"LINEWIDTH", STD_LINEWIDTH},
    {"RED", STD_RGB0},        {"GREEN", STD_RGB1},          {"BLUE", STD_RGB2},
    {"XCOORD", STD_XCOORD},   {"YCOORD", STD_YCOORD},
};

const rename_key text_rename_keys[] = {
    {"TEXT", TXT_TEXTSTRING}, {"HEIGHT", TXT_HEIGHT}, {"STYLE", TXT_STYLE}, {"FONT", TXT_FONT},
    {"ANGLE", TXT_ANGLE},     {"JUST", TXT_JUST},     {"VJUST", TXT_VJUST},
};

const rename_key insert_rename_keys[] = {
    {"NAME", INS_NAME}, {"SCALE", INS_SCALE}, {"ROTATION", INS_ROTATION},
};

// The tables in the order the type, width and decimals sections are read.
struct table_ref {
    attrib_field_def *rows;
    int count;
};

const table_ref value_section_order[] = {
    {fill_attrib_table, FILL_ATTRIB_COUNT},
    {insert_attrib_table, INSERT_ATTRIB_COUNT},
    {standard_attrib_table, STANDARD_ATTRIB_COUNT},
    {text_attrib_table, TEXT_ATTRIB_COUNT},
};

// The only columns whose sizes are written back to the settings file.
const int coordinate_size_rows[] = {STD_ELEVATION, STD_LENGTH, STD_XCOORD, STD_YCOORD};

// Copies at most size - 1 characters of source and terminates.
void copy_text(char *destination, const char *source, size_t size) {
    size_t n = std::strlen(source);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(destination, source, n);
    destination[n] = '\0';
}

// Fills count rows of a table from its start rows.
void fill_table(attrib_field_def *rows, const field_start *start, int count) {
    for (int i = 0; i < count; i++) {
        attrib_field_def &row = rows[i];
        std::memset(&row, 0, sizeof row);
        row.enabled = start[i].enabled;
        copy_text(row.key, start[i].key, sizeof row.key);
        const char *name = start[i].name[0] ? start[i].name : start[i].key;
        copy_text(row.name, name, sizeof row.name);
        copy_text(row.full_name, name, sizeof row.full_name);
        row.type = start[i].type;
        row.width = start[i].width;
        row.decimals = start[i].decimals;
        row.dbf_index = 0;
    }
}

// Reads one name section: each key's non-empty value (at most 10 characters) becomes its row's DBF name.
void read_field_names(const char *section, attrib_field_def *rows, const rename_key *keys, int key_count) {
    profile_set_section(section);
    for (int i = 0; i < key_count; i++) {
        attrib_field_def &row = rows[keys[i].row];
        char value[FIELD_KEY_SIZE];
        profile_get_string(keys[i].key, row.name, value, sizeof value);
        if (value[0])
            copy_text(row.name, value, sizeof row.name);
    }
    profile_set_section("plndr");
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The tables
// ---------------------------------------------------------------------------------------------------------

attrib_field_def standard_attrib_table[STANDARD_ATTRIB_COUNT];
attrib_field_def text_attrib_table[TEXT_ATTRIB_COUNT];
attrib_field_def insert_attrib_table[INSERT_ATTRIB_COUNT];
attrib_field_def fill_attrib_table[FILL_ATTRIB_COUNT];

// The tables start filled, before any other module's start-up code may look at them.
namespace {
struct tables_at_start {
    tables_at_start() { attrib_tables_reset(); }
} tables_at_start_instance;
} // namespace

// Puts the four tables back to their start values. Cannot fail.
void attrib_tables_reset() {
    fill_table(standard_attrib_table, standard_start, STANDARD_ATTRIB_COUNT);
    fill_table(text_attrib_table, text_start, TEXT_ATTRIB_COUNT);
    fill_table(insert_attrib_table, insert_start, INSERT_ATTRIB_COUNT);
    fill_table(fill_attrib_table, fill_start, FILL_ATTRIB_COUNT);
}

// ---------------------------------------------------------------------------------------------------------
// Type letters and the decimals rule
// ---------------------------------------------------------------------------------------------------------

// The letter that stands for a type when its key is missing. Integer columns give N, as the settings file has
// always read them: such a column becomes floating point with 0 decimals, the same DBF field on disk.
char field_type_letter(int type) {
    switch (type) {
    case FIELD_INTEGER:
    case FIELD_DOUBLE:
        return 'N';
    case FIELD_LOGICAL:
        return 'B';
    default:
        return 'S';
    }
}

// The type of a letter in any case; unknown letters give a character column.
int field_type_from_letter(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'I':
        return FIELD_INTEGER;
    case 'N':
        return FIELD_DOUBLE;
    case 'B':
        return FIELD_LOGICAL;
    default:
        return FIELD_CHARACTER;
    }
}

// Keeps decimals in 0..16 and two characters below the width (sign and point), 0 for widths up to 2.
void clamp_field_decimals(attrib_field_def *field) {
    int limit = field->width - 2;
    if (limit > FIELD_MAX_DECIMALS)
        limit = FIELD_MAX_DECIMALS;
    if (limit < 0)
        limit = 0;
    if (field->decimals > limit)
        field->decimals = limit;
    if (field->decimals < 0)
        field->decimals = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------------------------------------

void read_standard_field_names() {
    read_field_names("StandardAttribs", standard_attrib_table, standard_rename_keys,
                     int(sizeof standard_rename_keys / sizeof standard_rename_keys[0]));
}

void read_text_field_names() {
    read_field_names("TextAttribs", text_attrib_table, text_rename_keys,
                     int(sizeof text_rename_keys / sizeof text_rename_keys[0]));
}

void read_insert_field_names() {
    read_field_names("BlockInsertAttribs", insert_attrib_table, insert_rename_keys,
                     int(sizeof insert_rename_keys / sizeof insert_rename_keys[0]));
}

// [FieldType]: the first letter of each row's value decides its type; a missing key stands for the row's
// default letter.
void read_field_types() {
    profile_set_section("FieldType");
    for (const table_ref &table : value_section_order) {
        for (int i = 0; i < table.count; i++) {
            attrib_field_def &row = table.rows[i];
            const char default_letter[2] = {field_type_letter(row.type), '\0'};
            char value[FIELD_KEY_SIZE];
            profile_get_string(row.key, default_letter, value, sizeof value);
            if (value[0])
                row.type = field_type_from_letter(value[0]);
        }
    }
    profile_set_section("plndr");
}

// [FieldWidth]: widths kept in 1..254, numeric columns at least 4 wide.
void read_field_widths() {
    profile_set_section("FieldWidth");
    for (const table_ref &table : value_section_order) {
        for (int i = 0; i < table.count; i++) {
            attrib_field_def &row = table.rows[i];
            int width = profile_get_int(row.key, row.width);
            if (width < 1)
                width = 1;
            if (width > FIELD_MAX_WIDTH)
                width = FIELD_MAX_WIDTH;
            if ((row.type == FIELD_INTEGER || row.type == FIELD_DOUBLE) && width < 4)
                width = 4;
            row.width = width;
        }
    }
    profile_set_section("plndr");
}

// [FieldDecPlaces]: decimals kept to what the width can hold, so every value fits its DBF field.
void read_field_decimals() {
    profile_set_section("FieldDecPlaces");
    for (const table_ref &table : value_section_order) {
        for (int i = 0; i < table.count; i++) {
            attrib_field_def &row = table.rows[i];
            row.decimals = profile_get_int(row.key, row.decimals);
            clamp_field_decimals(&row);
        }
    }
    profile_set_section("plndr");
}

// Writes the widths and decimals of ELEVATION, LENGTH, XCOORD and YCOORD into the current profile file.
void write_coordinate_field_sizes() {
    profile_set_section("FieldWidth");
    for (int row : coordinate_size_rows)
        profile_put_int(standard_attrib_table[row].key, standard_attrib_table[row].width);
    profile_set_section("FieldDecPlaces");
    for (int row : coordinate_size_rows)
        profile_put_int(standard_attrib_table[row].key, standard_attrib_table[row].decimals);
    profile_set_section("plndr");
}
