// Rules of the attribute dialogs: the one check of DBF column names that every attribute dialog applies,
// the rows, masks, counts and Cancel copies of the attributes dialogs, the column width and lineweight
// choices, the decimal places of the XYZ settings, and the ATTRIB tag list (its sort orders and the parent
// block each tag is shown with).
#ifndef PLANDOR_APP_ATTRIBUTE_RULES_H
#define PLANDOR_APP_ATTRIBUTE_RULES_H

#include <string>
#include <vector>

#include "core/attrib_tables.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

// The rows of the attributes dialog, one per bit 0..13 of EntAttribs.
constexpr int ATTRIBUTES_ROW_COUNT = 14;
enum attributes_bit : int {
    ABIT_ID, ABIT_LAYER, ABIT_COLOR, ABIT_LINETYPE, ABIT_THICKNESS, ABIT_HANDLE, ABIT_ENTITY, ABIT_ELEVATION,
    ABIT_LINEWEIGHT, ABIT_LINEWIDTH, ABIT_RGB, ABIT_LENGTH, ABIT_XCOORD, ABIT_YCOORD,
};
// The text columns of the text attributes dialog: bits of ExtAttribsText (bit 5, the vertical
// justification, has no box).
constexpr int TEXT_BOX_COUNT = 6;
constexpr int DBF_NAME_LIMIT = 10;       // characters of a DBF column name
constexpr int FIELD_SPEC_WIDEST = 20;    // widths offered for a floating-point standard column: 4..20
constexpr int FIELD_SPEC_NARROWEST = 4;
constexpr int LINEWEIGHT_FORMAT_COUNT = 3; // Enumerated, Mm, Inches

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// One row of an ATTRIB tag list.
struct attrib_tag_row {
    std::string name;     // the tag
    int count;            // ATTRIBs seen with it
    std::string parent;   // the parent block shown ("*" appended when there are several)
    int index;            // position in the collected list: the tie-breaker that keeps sorts stable
};

// One block that holds a tag, with the ATTRIBs of that tag it holds.
struct attrib_tag_parent {
    std::string block;
    int count;
};

// What the "More Attributes" group shows beside one of its buttons.
struct more_attributes_button {
    int enabled;        // the button can be pressed
    std::string count;  // "( n )", or "" when no count is shown
};

// What the group's counts are made from.
struct more_attributes_input {
    int output_kind;       // output_kind_value
    int output_class;      // output_class_index
    int insert_on;         // the Insert switch of the output's class
    int insert_mask;       // EntAttribsInsert
    int tag_count;         // ATTRIB tags of the drawing
    int from_attribs;      // AttribsFromAttribs of the class
    int selected_tags;     // tags selected as columns
    int app_count;         // applications whose XDATA occurs in the drawing's entities
    int xdata_on;          // Xdata
    int selected_xdata;    // XDATA fields selected as columns
    int user_on;           // UserDefinedAttributes
    int user_fields;       // fields of the current user table
};

// The five buttons' states: entity specific, from ATTRIBS, from XDATA, from text, user defined.
struct more_attributes_state {
    more_attributes_button entity, attribs, xdata, text, user;
    int xdata_off;         // Xdata must be switched off: no application occurs in the drawing
    int total;             // the counts added up
};

// What the attributes dialog changes and puts back on Cancel: the masks, the lineweight format and the
// names, widths and decimals of the standard and block-insert columns (the "..." dialogs change them too).
struct attributes_snapshot {
    int EntAttribs;
    int EntAttribsInsert;
    int LineweightFormat;
    attrib_field_def standard[STANDARD_ATTRIB_COUNT];
    attrib_field_def insert[INSERT_ATTRIB_COUNT];
};

// The same for the text attributes dialog.
struct attributes_text_snapshot {
    int StdAttribsText;
    int ExtAttribsText;
    int TextOutputType;
    attrib_field_def standard[STANDARD_ATTRIB_COUNT];
    attrib_field_def text[TEXT_ATTRIB_COUNT];
};

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// The standard column row whose name the edit of mask bit shows (RGB: RGB0, the first of its three); -1
// outside 0..13.
int attributes_bit_row(int bit);
// 1 when the row of mask bit is offered: ENTITY only for XYZ output, LENGTH only for lines (kind 2),
// XCOORD and YCOORD only for points (kind 1) that are not XYZ.
int attributes_row_shown(int bit, int output_kind, int save_file_type);
// 1 for the rows with a "..." button: ELEVATION, LINEWEIGHT, LENGTH, XCOORD, YCOORD.
int attributes_row_has_spec(int bit);
// The mask of the checked rows: checked[i] for bit i, ATTRIBUTES_ROW_COUNT of them.
int attributes_mask_from_boxes(const int *checked);
// EntAttribs on opening: a Shapefile whose mask is 0 and whose other sources add up to 0 gets ID.
int attributes_open_mask(int ent_attribs, int save_file_type, int more_total);
// EntAttribs after OK: the checked mask when it is not 0, block-insert columns are on or the output is
// XYZ; else 0.
int attributes_ok_mask(int mask, int insert_mask, int save_file_type);
// The status-line text of a name problem of dbf_field_name_problem ("" for 0); 195 names the limit 10.
std::string attributes_name_message(int problem);
// The text attributes dialog's name check, in its own words: 194 blank, 353 longer than 10 characters, 354
// a leading digit, 355 any character other than a letter, a digit or '_'; 0 when good.
int text_field_name_problem(const char *name);
// ExtAttribsText on opening and after a click: a Shapefile with both masks 0 gets TEXT (bit 0).
int attributes_text_keep_text(int std_mask, int ext_mask, int save_file_type);
// 1 when the text attributes dialog's OK may close: some column is checked, or the output is XYZ.
int attributes_text_ok_allowed(int std_mask, int ext_mask, int save_file_type);
// The "More Attributes" group for these inputs.
more_attributes_state more_attributes_counts(const more_attributes_input &in);
// The width of the width list's position (4 + position, kept in 4..20), and the list position of a width.
int field_spec_width_at(int position);
int field_spec_width_position(int width);
// The lineweight format's name in the list and its example line; null outside 0..2.
const char *lineweight_format_name(int format);
const char *lineweight_format_example(int format);
// LineweightFormat kept in 0..2 (anything else reads as Enumerated).
int lineweight_format_valid(int format);
// The Cancel copies: taken from the live settings and the column tables, and put back.
void attributes_snapshot_take(attributes_snapshot *s);
void attributes_snapshot_restore(const attributes_snapshot &s);
void attributes_text_snapshot_take(attributes_text_snapshot *s);
void attributes_text_snapshot_restore(const attributes_text_snapshot &s);

// The string id of what is wrong with a DBF column name: 194 blank, 195 longer than 10 characters, 354 it
// begins with a digit, 355 it holds a character other than a letter, a digit or '_'; 0 when it is good.
int dbf_field_name_problem(const char *name);
// Reads the XYZ decimal places: the whole text a number 0..16. 1, or 0 (string 121's case).
int xyz_decimals_parse(const char *text, int *decimals);
// The tag list's order for a clicked column: 0 name without regard to case, 1 count descending then name,
// 2 parent block then name; the collected order breaks ties. 1 when a goes before b.
int attrib_tag_before(const attrib_tag_row &a, const attrib_tag_row &b, int column);
// The parent shown for a tag: the block with the most ATTRIBs of it (the first of equal counts), with "*"
// appended when more than one block holds it; "" when none does.
std::string attrib_tag_parent_text(const std::vector<attrib_tag_parent> &parents);

#endif
