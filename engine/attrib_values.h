// Attribute value writers: the three typed writers through which every column value passes (into the DBF
// table's record, into the current XYZ line's value row, nowhere for Surfer Blanking), the writers
// of the standard, user-table, text and block-insert columns, the AutoCAD colour table of the RGB columns,
// and the entity number of XYZ output.
#ifndef PLANDOR_ENGINE_ATTRIB_VALUES_H
#define PLANDOR_ENGINE_ATTRIB_VALUES_H

#include <cstdint>
#include <string>
#include <vector>

#include <shapefil.h>

#include "dwgkit/dwgkit.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

constexpr int ACI_COLOUR_COUNT = 256;   // colour numbers 0 to 255
constexpr int TEXTSTRING_LIMIT = 255;   // characters of a TEXTSTRING value
constexpr int STYLE_VALUE_LIMIT = 31;   // characters of a STYLE or NAME value

// Red, green and blue of one AutoCAD colour number, 0 to 255 each.
struct aci_rgb {
    int32_t red;
    int32_t green;
    int32_t blue;
};

// Colour number to red, green, blue: entry 0 232,232,232; 1 to 9 the named colours (7 black); 10 to 249 the
// 24 hues in five levels, full and pale; 250 to 255 the greys.
extern const aci_rgb (&aci_colour_table)[ACI_COLOUR_COUNT];

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (attrib_values_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern int xyz_entity_counter;   // entity number of XYZ output: raised once per dispatched entity, first 1
extern int xyz_new_entity_mark;  // set by the dispatcher for each entity; cleared when the number is taken
// The column values of the current XYZ line, by column index; a column without a value has none.
extern std::vector<std::string> xyz_row_values;
extern std::vector<char> xyz_row_has_value;
extern long values_not_fitting;  // numbers of this set left empty because they did not fit their column

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

void attrib_values_reset();

// The colour of a number; numbers outside 0..255 take the colour of their absolute value, else of 7.
aci_rgb aci_colour(int colour);

// Typed writers into row record, column. Shapefile: the value goes straight into the table's record
// (engine/dbf_record.h) with the bytes shapelib's writers would put there; a text is cut to its column's
// width, a number that does not fit its column is left empty (never a cut-off number) and counted. XYZ: the
// value goes into the current line's value row. 1, or 0 when the table could not store the value or has no
// such row or column.
int write_int_field(DBFHandle table, int record, int column, int value);
// Cuts value to at most limit bytes, before a "\\U+XXXX" or "\\M+nXXXX" escape the cut would break.
void cut_outside_escape(std::string &value, size_t limit);
int write_string_field(DBFHandle table, int record, int column, const char *text);
int write_double_field(DBFHandle table, int record, int column, double value);
// Empties the XYZ value row for column_count columns.
void xyz_row_clear(int column_count);
// The number of the current entity in XYZ output: raised when the new-entity mark is set (mark cleared).
int take_xyz_entity_number();

// Column writers (each writes only when its column is enabled); 1, or 0 when a value could not be stored.
int write_id_field(DBFHandle table, int record);
int write_layer_field(DBFHandle table, int record);
int write_color_fields(DBFHandle table, int record);
int write_linetype_field(DBFHandle table, int record);
int write_thickness_field(DBFHandle table, int record);
int write_handle_field(DBFHandle table, int record);
int write_entity_field(DBFHandle table, int record);
int write_elevation_field(DBFHandle table, int record);
int write_lineweight_field(DBFHandle table, int record);
int write_linewidth_field(DBFHandle table, int record);
int write_length_field(DBFHandle table, int record);
int write_ycoord_field(DBFHandle table, int record);
int write_xcoord_field(DBFHandle table, int record);
int write_textstring_field(int record, const char *text);
int write_height_field(int record, double height);
int write_style_field(int record, const char *style_name);
int write_angle_field(int record, double rotation);
int write_font_field(int record, const char *font_name);
int write_just_field(int record, int justification);
int write_vjust_field(int record, int vertical_justification);
int write_name_field(int record, const char *block_name);
int write_rotation_field(int record, double rotation);
int write_scale_field(int record, double scale);

// Group writers. Nothing for Surfer Blanking. The standard and user-table writers address table; the text
// and insert writers always address the record table of the output set.
int write_standard_fields(DBFHandle table, int record);
// The selected user-table columns when the table's position setting equals position (0 first, -1 last).
int write_user_table_fields(DBFHandle table, int record, int position);
// TEXTSTRING, HEIGHT, STYLE, ANGLE, FONT, JUST and VJUST of a TEXT or ATTRIB (style looked up by handle).
int write_text_entity_fields(const char *text, const dwgkit_text_props *props, int record);
int write_text_fields(const char *text, double height, const char *style_name, const char *font_name,
                      double rotation, int justification, int record);
int write_insert_fields(const char *block_name, double rotation, double scale, int record);
// Empty NAME, rotation 0 and scale 1 when block-insert columns exist (a point outside any insert).
int write_default_insert_fields(int record);

#endif
