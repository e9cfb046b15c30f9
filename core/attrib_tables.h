// Attribute column records: one attrib_field_def per column the program can write (DBF column or XYZ value
// column), the four fixed tables of built-in columns, and the readers of their settings sections.
#ifndef PLANDOR_CORE_ATTRIB_TABLES_H
#define PLANDOR_CORE_ATTRIB_TABLES_H

#include <cstdint>

constexpr int FIELD_KEY_SIZE = 11;        // key and DBF name: at most 10 characters
constexpr int FIELD_FULL_NAME_SIZE = 33;  // header name: at most 32 characters
constexpr int FIELD_MAX_WIDTH = 254;      // widest column
constexpr int FIELD_MAX_DECIMALS = 16;    // most decimals of a floating-point column

constexpr int STANDARD_ATTRIB_COUNT = 16;
constexpr int TEXT_ATTRIB_COUNT = 10;
constexpr int INSERT_ATTRIB_COUNT = 3;
constexpr int FILL_ATTRIB_COUNT = 4;

// Column types.
enum field_type_value : int {
    FIELD_CHARACTER = 0,
    FIELD_INTEGER = 1,
    FIELD_DOUBLE = 2,
    FIELD_LOGICAL = 3,
};

// Row indices of standard_attrib_table.
enum standard_attrib_row : int {
    STD_ID, STD_LAYER, STD_COLOR, STD_LINETYPE, STD_THICKNESS, STD_HANDLE, STD_ENTITY, STD_ELEVATION,
    STD_RGB0, STD_RGB1, STD_RGB2, STD_LINEWEIGHT, STD_LINEWIDTH, STD_LENGTH, STD_XCOORD, STD_YCOORD,
};
// Row indices of text_attrib_table.
enum text_attrib_row : int {
    TXT_TEXTSTRING, TXT_HEIGHT, TXT_STYLE, TXT_ANGLE, TXT_JUST, TXT_VJUST, TXT_FONT, TXT_WIDTHSCALE,
    TXT_SPACE, TXT_UNNAMED,
};
// Row indices of insert_attrib_table and fill_attrib_table.
enum insert_attrib_row : int { INS_NAME, INS_ROTATION, INS_SCALE };
enum fill_attrib_row : int { FILL_PEN, FILL_RGB0, FILL_RGB1, FILL_RGB2 };

// One attribute column.
struct attrib_field_def {
    uint8_t enabled;                    // 1: the column is written
    char key[FIELD_KEY_SIZE];           // key in [FieldType], [FieldWidth], [FieldDecPlaces]
    char name[FIELD_KEY_SIZE];          // DBF column name
    char full_name[FIELD_FULL_NAME_SIZE]; // header name (XYZ header and column labels)
    int32_t type;                       // field_type_value
    int32_t width;                      // field width, characters
    int32_t decimals;                   // decimals of a floating-point column
    int32_t dbf_index;                  // index in the output once added; 0 at start
};

// The built-in columns; adjusted once at start-up from the program settings file.
extern attrib_field_def standard_attrib_table[STANDARD_ATTRIB_COUNT];
extern attrib_field_def text_attrib_table[TEXT_ATTRIB_COUNT];
extern attrib_field_def insert_attrib_table[INSERT_ATTRIB_COUNT];
extern attrib_field_def fill_attrib_table[FILL_ATTRIB_COUNT];

// Puts the four tables back to their start values.
void attrib_tables_reset();

// Readers of the current profile file; each selects its section and selects "plndr" again at the end.
void read_standard_field_names();   // [StandardAttribs]
void read_text_field_names();       // [TextAttribs]
void read_insert_field_names();     // [BlockInsertAttribs]
void read_field_types();            // [FieldType] of every row
void read_field_widths();           // [FieldWidth] of every row, kept in 1..254 (numeric at least 4)
void read_field_decimals();         // [FieldDecPlaces] of every row, kept to what the width can hold
// Writes [FieldWidth] and [FieldDecPlaces] of ELEVATION, LENGTH, XCOORD and YCOORD.
void write_coordinate_field_sizes();

// Brings a column's decimals into 0..16 and below its width (width - 2 for a width above 2, else 0).
void clamp_field_decimals(attrib_field_def *field);
// The type letter written for a type: S character, N integer and floating point, B logical.
char field_type_letter(int type);
// The type of a type letter (any case): S 0, I 1, N 2, B 3, any other 0.
int field_type_from_letter(char letter);

#endif
