// Attribute value writers and the AutoCAD colour table.
#include "engine/attrib_values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/attrib_tables.h"
#include "core/output.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/attrib_layout.h"
#include "engine/dbf_record.h"
#include "engine/memory_lines.h"
#include "engine/output_set.h"
#include "engine/summary.h"
#include "engine/text_outputs.h"
#include "engine/walk.h"

// ---------------------------------------------------------------------------------------------------------
// The colour table, built by its rule at compile time
// ---------------------------------------------------------------------------------------------------------

namespace {

struct aci_table_holder {
    aci_rgb entries[ACI_COLOUR_COUNT];
};

// The values of the five levels at the steps 0 to 4 of each channel.
constexpr int32_t full_ramp[5][5] = {{0, 103, 163, 212, 255}, {0, 92, 146, 190, 229}, {0, 82, 128, 168, 202},
                                     {0, 65, 103, 135, 163}, {0, 46, 74, 97, 117}};
constexpr int32_t pale_ramp[5][5] = {{163, 188, 212, 234, 255}, {146, 169, 190, 210, 229},
                                     {128, 149, 168, 186, 202}, {103, 120, 135, 149, 163},
                                     {74, 85, 97, 106, 117}};
constexpr aci_rgb named_colours[10] = {{232, 232, 232}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0},   {0, 255, 255},
                                       {0, 0, 255},     {255, 0, 255}, {0, 0, 0},   {70, 70, 70}, {150, 150, 150}};
constexpr int32_t greys[6] = {128, 150, 192, 208, 232, 250};

constexpr aci_table_holder build_aci_table() {
    aci_table_holder t{};
    for (int n = 0; n < 10; ++n) t.entries[n] = named_colours[n];
    for (int n = 10; n < 250; ++n) {
        int hue = (n - 10) / 10, level = ((n - 10) % 10) / 2, pale = (n - 10) % 2;
        int i = hue % 4, sector = hue / 4;
        // Steps of red, green and blue in the six sectors of four hues round the colour wheel.
        int steps[6][3] = {{4, i, 0}, {4 - i, 4, 0}, {0, 4, i}, {0, 4 - i, 4}, {i, 0, 4}, {4, 0, 4 - i}};
        const int32_t(&ramp)[5][5] = pale ? pale_ramp : full_ramp;
        t.entries[n] = aci_rgb{ramp[level][steps[sector][0]], ramp[level][steps[sector][1]],
                               ramp[level][steps[sector][2]]};
    }
    for (int n = 250; n < 256; ++n) t.entries[n] = aci_rgb{greys[n - 250], greys[n - 250], greys[n - 250]};
    // The darkest level of the pure reds and blues is 128 where the rule gives 117.
    t.entries[18].red = 128;
    t.entries[19].red = 128;
    t.entries[178].blue = 128;
    t.entries[179].blue = 128;
    return t;
}

constexpr aci_table_holder aci_holder = build_aci_table();

}  // namespace

const aci_rgb (&aci_colour_table)[ACI_COLOUR_COUNT] = aci_holder.entries;

aci_rgb aci_colour(int colour) {
    if (colour < 0) colour = -colour;  // a layer that is off keeps its colour negated
    if (colour > 255) colour = 7;
    return aci_colour_table[colour];
}

// ---------------------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------------------

int xyz_entity_counter = 0;
int xyz_new_entity_mark = 0;
std::vector<std::string> xyz_row_values;
std::vector<char> xyz_row_has_value;
long values_not_fitting = 0;

void attrib_values_reset() {
    xyz_entity_counter = 0;
    xyz_new_entity_mark = 0;
    xyz_row_values.clear();
    xyz_row_has_value.clear();
    values_not_fitting = 0;
}

void xyz_row_clear(int column_count) {
    if (column_count < 0) column_count = 0;
    size_t n = static_cast<size_t>(column_count);
    if (xyz_row_values.size() == n && xyz_row_has_value.size() == n) {
        // Every entity clears the row: when it has its size already, only the values set since are emptied.
        for (size_t i = 0; i < n; ++i) {
            xyz_row_has_value[i] = 0;
            if (!xyz_row_values[i].empty()) xyz_row_values[i].clear();
        }
        return;
    }
    xyz_row_values.assign(n, std::string());
    xyz_row_has_value.assign(n, 0);
}

int take_xyz_entity_number() {
    if (xyz_new_entity_mark) {
        ++xyz_entity_counter;
        xyz_new_entity_mark = 0;
    }
    return xyz_entity_counter;
}

// ---------------------------------------------------------------------------------------------------------
// Typed writers
// ---------------------------------------------------------------------------------------------------------

// Stores the text of one XYZ value under its column index (the row grows when needed).
static void store_xyz_value(int column, const std::string &text) {
    if (column < 0 || column >= MAX_OUTPUT_COLUMNS) return;
    if (static_cast<int>(xyz_row_values.size()) <= column) {
        xyz_row_values.resize(column + 1);
        xyz_row_has_value.resize(column + 1, 0);
    }
    xyz_row_values[column] = text;
    xyz_row_has_value[column] = 1;
}


// A number left empty: counted, the first of the set reported.
static int leave_number_empty(DBFHandle table, int record, int column, double value) {
    char name[XBASE_FLDNAME_LEN_READ + 1] = "";
    DBFGetFieldInfo(table, column, name, nullptr, nullptr);
    if (values_not_fitting++ == 0)
        message_printf("Warning: the value %.10g does not fit column %s; such values are left empty.\n", value, name);
    trace_printf("Value %.10g does not fit column %s of record %d\n", value, name, record);
    return dbf_put_null(table, record, column);
}

// value with decimals digits after the point from the integer nearest to value * 10^decimals, when that
// product is far enough from a half for its one rounding not to change the nearest integer (the correctly
// rounded digits, as printf gives them, without its digit generation; the HEIGHT and ANGLE of every text
// pass here). The length, or -1 when the value needs the general way or more than size bytes.
static int scaled_fixed_text(double value, int decimals, char *text, int size) {
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals < 0 || decimals > 9) return -1;
    double scaled = std::fabs(value) * powers[decimals];
    if (!(scaled < 1e15)) return -1;
    unsigned long long whole = static_cast<unsigned long long>(scaled);
    double fraction = scaled - static_cast<double>(whole);
    // The product is within half a unit in the last place of the exact one, and a unit is at most
    // scaled * 2^-52.
    if (std::fabs(fraction - 0.5) <= scaled * 0x1p-52) return -1;
    unsigned long long n = whole + (fraction > 0.5 ? 1 : 0);
    // The digits from the last one, the point among them, at the end of a buffer (at most 16 digits, the
    // point and the sign), then moved to text in one copy.
    char digits[40];
    char *const end = digits + sizeof digits;
    char *first = end;
    for (int k = 0; k < decimals; ++k, n /= 10) *--first = static_cast<char>('0' + n % 10);
    if (decimals > 0) *--first = '.';
    do {
        *--first = static_cast<char>('0' + n % 10);  // at least one digit before the point
        n /= 10;
    } while (n);
    if (std::signbit(value)) *--first = '-';
    const int length = static_cast<int>(end - first);
    if (length > size) return -1;
    std::memcpy(text, first, static_cast<size_t>(length));
    return length;
}

// value with decimals digits after the point, as printf's "%.*f" writes it (std::to_chars gives the same
// correctly rounded digits, several times faster). The length, or -1 when it needs more than size bytes.
static int fixed_text(double value, int decimals, char *text, int size) {
    int length = scaled_fixed_text(value, decimals, text, size);
    if (length > 0) return length;
    std::to_chars_result r = std::to_chars(text, text + size, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return -1;
    return static_cast<int>(r.ptr - text);
}

// 1 when value, written as shapelib writes it, fits the column; a number that does not is never stored
// cut off (it would read back as another number) but left empty.
static int number_fits_column(DBFHandle table, int column, double value) {
    int width = 0, decimals = 0;
    if (DBFGetFieldInfo(table, column, nullptr, &width, &decimals) == FTInvalid) return 1;
    if (!std::isfinite(value)) return 0;
    char text[400];
    int length = fixed_text(value, decimals, text, sizeof text);
    return length > 0 && length <= width;
}

// A finite double into a numeric column as shapelib writes it ("%<width>.<decimals>f": the digits
// right-aligned in the column), formatted once instead of once for the fit test and again by shapelib. -1
// when the column or the value is not of that kind (the caller takes the general path).
static int write_fixed_digits(DBFHandle table, int record, int column, double value, const dbf_column &c) {
    if ((c.type != FTInteger && c.type != FTDouble && c.type != FTDate) || c.width < 1 || c.width > 64 ||
        c.decimals < 0 || c.decimals > 32 || !std::isfinite(value))
        return -1;
    char digits[400];
    int n = fixed_text(value, c.decimals, digits, sizeof digits);
    if (n <= 0 || n > c.width) return leave_number_empty(table, record, column, value);
    return dbf_put_right_aligned(table, record, column, digits, n);
}

// 1 when a column of the type holds characters (or logicals): shapelib would read a number handed to it
// there as the address of a text.
static int is_text_type(DBFFieldType type) { return type == FTString || type == FTLogical; }


// A number written into a character column as its text.
static int write_number_as_text(DBFHandle table, int record, int column, const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return write_string_field(table, record, column, text);
}

int write_int_field(DBFHandle table, int record, int column, int value) {
    switch (output_settings.SaveFileType) {
    case SAVE_SHAPEFILE: {
        if (!table) return 1;
        // A number column without decimals (the ID and colour columns, written for every record) takes the
        // digits at once, without shapelib's floating-point formatting; any other kind goes the general way.
        int written = dbf_put_integer(table, record, column, value);
        if (written >= 0) return written;
        if (written == -2) return leave_number_empty(table, record, column, value);
        dbf_column c;
        if (!dbf_column_of(table, column, &c)) return 0;
        if (is_text_type(c.type)) return write_number_as_text(table, record, column, "%.0f", value);
        if (!number_fits_column(table, column, value)) return leave_number_empty(table, record, column, value);
        return DBFWriteIntegerAttribute(table, record, column, value) ? 1 : 0;
    }
    case SAVE_XYZ: {
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        store_xyz_value(column, text);
        return 1;
    }
    default: return 1;
    }
}

int write_double_field(DBFHandle table, int record, int column, double value) {
    switch (output_settings.SaveFileType) {
    case SAVE_SHAPEFILE:
    {
        if (!table) return 1;
        dbf_column c;
        if (!dbf_column_of(table, column, &c)) return 0;
        if (is_text_type(c.type)) return write_number_as_text(table, record, column, "%.10g", value);
        int written = write_fixed_digits(table, record, column, value, c);
        if (written >= 0) return written;
        if (!number_fits_column(table, column, value)) return leave_number_empty(table, record, column, value);
        return DBFWriteDoubleAttribute(table, record, column, value) ? 1 : 0;
    }
    case SAVE_XYZ: {
        char text[400];
        std::snprintf(text, sizeof text, number_formats[0], value);
        store_xyz_value(column, text);
        return 1;
    }
    default: return 1;
    }
}

// The length of the character escape ("\\U+XXXX", "\\M+nXXXX") that begins at text[i] of the size bytes of
// text, 0 when none does.
static size_t escape_length_at(const char *text, size_t size, size_t i) {
    if (text[i] != '\\' || i + 2 >= size || text[i + 2] != '+') return 0;
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    size_t length = kind == 'U' ? 7 : kind == 'M' ? 8 : 0;
    if (length == 0 || i + length > size) return 0;
    for (size_t k = i + 3; k < i + length; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(text[k]))) return 0;
    return length;
}

// The length the size bytes of text keep when cut to at most limit bytes, before a character escape that
// the cut would break: a broken escape is no character at all in the output.
static size_t cut_length_outside_escape(const char *text, size_t size, size_t limit) {
    if (size <= limit) return size;
    size_t from = limit >= 7 ? limit - 7 : 0;
    for (size_t i = from; i < limit; ++i) {
        size_t length = escape_length_at(text, size, i);
        if (length > 0 && i + length > limit) return i;
    }
    return limit;
}

void cut_outside_escape(std::string &value, size_t limit) {
    value.resize(cut_length_outside_escape(value.data(), value.size(), limit));
}

// The first size bytes of text into a Shapefile column, cut to its width (outside an escape). A character
// column takes the bytes straight into the record; any other kind goes through shapelib's string write.
static int write_text_bytes(DBFHandle table, int record, int column, const char *text, size_t size) {
    if (!table) return 1;
    dbf_column c;
    if (!dbf_column_of(table, column, &c)) return 0;
    if (c.type == FTString && c.width > 0)
        return dbf_put_text(table, record, column, text,
                            cut_length_outside_escape(text, size, static_cast<size_t>(c.width)));
    std::string value(text, size);
    if (c.width > 0) cut_outside_escape(value, static_cast<size_t>(c.width));
    return DBFWriteStringAttribute(table, record, column, value.c_str()) ? 1 : 0;
}

int write_string_field(DBFHandle table, int record, int column, const char *text) {
    switch (output_settings.SaveFileType) {
    case SAVE_SHAPEFILE: {
        const char *whole = text ? text : "";
        return write_text_bytes(table, record, column, whole, std::strlen(whole));
    }
    case SAVE_XYZ: {
        std::string value(text ? text : "");
        // A text with a comma or a double quote would split the line's values: quoted unless the user
        // asked for no quotes at all.
        store_xyz_value(column, output_settings.XYZDoubleQuotes == 1 ? value : quote_csv_text(value.c_str(), 2));
        return 1;
    }
    default: return 1;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Standard columns
// ---------------------------------------------------------------------------------------------------------

static const attrib_field_def &std_row(int row) { return standard_attrib_table[row]; }

int write_id_field(DBFHandle table, int record) {
    if (!std_row(STD_ID).enabled) return 1;
    if (output_settings.SaveFileType == SAVE_XYZ) {
        if (output_settings.DataFormat == 2) return 1;
        return write_int_field(table, record, std_row(STD_ID).dbf_index, take_xyz_entity_number());
    }
    return write_int_field(table, record, std_row(STD_ID).dbf_index, record + kept_lines.count() + 1);
}

int write_layer_field(DBFHandle table, int record) {
    if (!std_row(STD_LAYER).enabled) return 1;
    return write_string_field(table, record, std_row(STD_LAYER).dbf_index, current_attribute_values.layer_name);
}

int write_color_fields(DBFHandle table, int record) {
    int ok = 1;
    int colour = current_attribute_values.colour;
    if (std_row(STD_COLOR).enabled) ok = write_int_field(table, record, std_row(STD_COLOR).dbf_index, colour);
    if (std_row(STD_RGB0).enabled) {
        aci_rgb rgb = aci_colour(colour);
        ok = write_int_field(table, record, std_row(STD_RGB0).dbf_index, rgb.red) && ok;
        ok = write_int_field(table, record, std_row(STD_RGB1).dbf_index, rgb.green) && ok;
        ok = write_int_field(table, record, std_row(STD_RGB2).dbf_index, rgb.blue) && ok;
    }
    return ok;
}

int write_linetype_field(DBFHandle table, int record) {
    if (!std_row(STD_LINETYPE).enabled) return 1;
    return write_string_field(table, record, std_row(STD_LINETYPE).dbf_index,
                                   current_attribute_values.linetype_name);
}

int write_thickness_field(DBFHandle table, int record) {
    if (!std_row(STD_THICKNESS).enabled) return 1;
    return write_double_field(table, record, std_row(STD_THICKNESS).dbf_index, current_attribute_values.thickness);
}

int write_handle_field(DBFHandle table, int record) {
    if (!std_row(STD_HANDLE).enabled) return 1;
    return write_string_field(table, record, std_row(STD_HANDLE).dbf_index, current_attribute_values.handle_text);
}

int write_entity_field(DBFHandle table, int record) {
    if (!std_row(STD_ENTITY).enabled) return 1;
    return write_string_field(table, record, std_row(STD_ENTITY).dbf_index, current_attribute_values.entity_name);
}

int write_elevation_field(DBFHandle table, int record) {
    if (!std_row(STD_ELEVATION).enabled) return 1;
    return write_double_field(table, record, std_row(STD_ELEVATION).dbf_index, current_attribute_values.elevation);
}

// The default lineweight (-3) counts as 0.25 mm; the unit follows LineweightFormat.
int write_lineweight_field(DBFHandle table, int record) {
    if (!std_row(STD_LINEWEIGHT).enabled) return 1;
    if (current_attribute_values.lineweight == DWGKIT_LW_DEFAULT) current_attribute_values.lineweight = 25;
    int weight = current_attribute_values.lineweight;
    int column = std_row(STD_LINEWEIGHT).dbf_index;
    switch (attribute_settings.LineweightFormat) {
    case 0: return write_int_field(table, record, column, weight);
    case 1: return write_double_field(table, record, column, weight / 100.0);
    case 2: return write_double_field(table, record, column, weight / 100.0 / 25.4);
    default: return write_double_field(table, record, column, 0.0);
    }
}

int write_linewidth_field(DBFHandle table, int record) {
    if (!std_row(STD_LINEWIDTH).enabled) return 1;
    return write_double_field(table, record, std_row(STD_LINEWIDTH).dbf_index, current_attribute_values.linewidth);
}

int write_length_field(DBFHandle table, int record) {
    if (!std_row(STD_LENGTH).enabled) return 1;
    return write_double_field(table, record, std_row(STD_LENGTH).dbf_index, current_attribute_values.length);
}

int write_ycoord_field(DBFHandle table, int record) {
    if (!std_row(STD_YCOORD).enabled || output_kind != KIND_POINTS) return 1;
    return write_double_field(table, record, std_row(STD_YCOORD).dbf_index, current_attribute_values.ycoord);
}

int write_xcoord_field(DBFHandle table, int record) {
    if (!std_row(STD_XCOORD).enabled || output_kind != KIND_POINTS) return 1;
    return write_double_field(table, record, std_row(STD_XCOORD).dbf_index, current_attribute_values.xcoord);
}

int write_standard_fields(DBFHandle table, int record) {
    if (output_settings.SaveFileType == SAVE_BLANKING) return 1;
    // Each writer is called only for a column that is on: a record of the default table has the ID column
    // alone, and every record of a drawing passes here.
    int ok = 1;
    if (std_row(STD_ID).enabled) ok = write_id_field(table, record) && ok;
    if (std_row(STD_LAYER).enabled) ok = write_layer_field(table, record) && ok;
    if (std_row(STD_COLOR).enabled || std_row(STD_RGB0).enabled) ok = write_color_fields(table, record) && ok;
    if (std_row(STD_LINETYPE).enabled) ok = write_linetype_field(table, record) && ok;
    if (std_row(STD_THICKNESS).enabled) ok = write_thickness_field(table, record) && ok;
    if (std_row(STD_HANDLE).enabled) ok = write_handle_field(table, record) && ok;
    if (std_row(STD_ENTITY).enabled) ok = write_entity_field(table, record) && ok;
    if (std_row(STD_ELEVATION).enabled) ok = write_elevation_field(table, record) && ok;
    if (std_row(STD_LINEWEIGHT).enabled) ok = write_lineweight_field(table, record) && ok;
    if (std_row(STD_LINEWIDTH).enabled) ok = write_linewidth_field(table, record) && ok;
    if (std_row(STD_LENGTH).enabled) ok = write_length_field(table, record) && ok;
    if (std_row(STD_YCOORD).enabled) ok = write_ycoord_field(table, record) && ok;
    if (std_row(STD_XCOORD).enabled) ok = write_xcoord_field(table, record) && ok;
    return ok;
}

// ---------------------------------------------------------------------------------------------------------
// User-table columns
// ---------------------------------------------------------------------------------------------------------

int write_user_table_fields(DBFHandle table, int record, int position) {
    if (output_settings.SaveFileType == SAVE_BLANKING) return 1;
    if (!user_columns_allowed || !attribute_settings.UseUserDefinedAttribs) return 1;
    if (user_table_columns.pos != position) return 1;
    int ok = 1;
    for (int i = 0; i < user_table_columns.count && i < USER_FIELD_LIMIT; ++i) {
        const user_column_rec &c = user_table_columns.columns[i];
        if (!c.field.enabled || c.field.dbf_index < 0) continue;
        switch (c.field.type) {
        case FIELD_INTEGER: ok = write_int_field(table, record, c.field.dbf_index, c.int_value) && ok; break;
        case FIELD_DOUBLE: ok = write_double_field(table, record, c.field.dbf_index, c.double_value) && ok; break;
        default: ok = write_string_field(table, record, c.field.dbf_index, c.text_value) && ok; break;
        }
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Text columns (always into the record table)
// ---------------------------------------------------------------------------------------------------------

static const attrib_field_def &text_row(int row) { return text_attrib_table[row]; }

// The length of text's first limit bytes (cut outside an escape); text may be null.
static size_t cut_text_length(const char *text, int limit) {
    if (!text) return 0;
    return cut_length_outside_escape(text, std::strlen(text), static_cast<size_t>(limit));
}

// The first limit bytes of text into a column of the record table.
static int write_cut_text(int record, int column, const char *text, int limit) {
    if (output_settings.SaveFileType != SAVE_SHAPEFILE) {
        std::string value(text ? text : "", cut_text_length(text, limit));
        return write_string_field(record_table, record, column, value.c_str());
    }
    return write_text_bytes(record_table, record, column, text ? text : "", cut_text_length(text, limit));
}

int write_textstring_field(int record, const char *text) {
    if (!text_row(TXT_TEXTSTRING).enabled) return 1;
    int column = text_row(TXT_TEXTSTRING).dbf_index;
    if (output_settings.SaveFileType == SAVE_XYZ) {
        std::string value(text ? text : "", cut_text_length(text, TEXTSTRING_LIMIT));
        store_xyz_value(column, quote_csv_text(value.c_str(), output_settings.XYZDoubleQuotes));
        return 1;
    }
    return write_cut_text(record, column, text, TEXTSTRING_LIMIT);
}

int write_height_field(int record, double height) {
    if (!text_row(TXT_HEIGHT).enabled) return 1;
    return write_double_field(record_table, record, text_row(TXT_HEIGHT).dbf_index, height);
}

int write_style_field(int record, const char *style_name) {
    if (!text_row(TXT_STYLE).enabled) return 1;
    return write_cut_text(record, text_row(TXT_STYLE).dbf_index, style_name, STYLE_VALUE_LIMIT);
}

int write_angle_field(int record, double rotation) {
    if (!text_row(TXT_ANGLE).enabled) return 1;
    return write_double_field(record_table, record, text_row(TXT_ANGLE).dbf_index, angle_to_output_units(rotation));
}

int write_font_field(int record, const char *font_name) {
    if (!text_row(TXT_FONT).enabled) return 1;
    return write_string_field(record_table, record, text_row(TXT_FONT).dbf_index, font_name);
}

int write_just_field(int record, int justification) {
    if (!text_row(TXT_JUST).enabled) return 1;
    static const char *const names[3] = {"TEXTCOMPOSER_JUST_LEFT", "TEXTCOMPOSER_JUST_CENTER",
                                         "TEXTCOMPOSER_JUST_RIGHT"};
    const char *name = justification >= 0 && justification <= 2 ? names[justification] : names[0];
    return write_string_field(record_table, record, text_row(TXT_JUST).dbf_index, name);
}

// VJUST: the vertical alignment code of the text (0 baseline, 1 bottom, 2 middle, 3 top).
int write_vjust_field(int record, int vertical_justification) {
    if (!text_row(TXT_VJUST).enabled) return 1;
    return write_int_field(record_table, record, text_row(TXT_VJUST).dbf_index, vertical_justification);
}

int write_text_fields(const char *text, double height, const char *style_name, const char *font_name,
                      double rotation, int justification, int record) {
    if (output_settings.SaveFileType == SAVE_BLANKING) return 1;
    int ok = write_textstring_field(record, text);
    ok = write_height_field(record, height) && ok;
    ok = write_style_field(record, style_name) && ok;
    ok = write_angle_field(record, rotation) && ok;
    ok = write_font_field(record, font_name) && ok;
    ok = write_just_field(record, justification) && ok;
    return ok;
}

int write_text_entity_fields(const char *text, const dwgkit_text_props *props, int record) {
    if (!props) return 1;
    // Only the names are set, not the whole arrays: every text of a drawing passes here.
    char style_name[STYLE_NAME_SIZE], font[STYLE_SUMMARY_SIZE], bigfont[STYLE_SUMMARY_SIZE];
    style_name[0] = font[0] = bigfont[0] = '\0';
    lookup_style_by_handle(&props->style_handle, style_name, font, bigfont);
    int ok = write_text_fields(text, props->height, style_name, font, props->rotation, props->hjust, record);
    if (output_settings.SaveFileType != SAVE_BLANKING) ok = write_vjust_field(record, props->vjust) && ok;
    return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Block-insert columns (always into the record table)
// ---------------------------------------------------------------------------------------------------------

int write_name_field(int record, const char *block_name) {
    if (!insert_attrib_table[INS_NAME].enabled) return 1;
    return write_cut_text(record, insert_attrib_table[INS_NAME].dbf_index, block_name, STYLE_VALUE_LIMIT);
}

int write_rotation_field(int record, double rotation) {
    if (!insert_attrib_table[INS_ROTATION].enabled) return 1;
    return write_double_field(record_table, record, insert_attrib_table[INS_ROTATION].dbf_index,
                                   angle_to_output_units(rotation));
}

int write_scale_field(int record, double scale) {
    if (!insert_attrib_table[INS_SCALE].enabled) return 1;
    return write_double_field(record_table, record, insert_attrib_table[INS_SCALE].dbf_index, scale);
}

int write_insert_fields(const char *block_name, double rotation, double scale, int record) {
    if (output_settings.SaveFileType == SAVE_BLANKING || !insert_columns_present) return 1;
    int ok = write_name_field(record, block_name);
    ok = write_rotation_field(record, rotation) && ok;
    ok = write_scale_field(record, scale) && ok;
    return ok;
}

int write_default_insert_fields(int record) {
    if (!insert_columns_present) return 1;
    return write_insert_fields("", 0.0, 1.0, record);
}
