// The handlers and services of later work: no-op handlers, the standard columns of a Shapefile, plain
// coordinate lines for the text outputs, no projection, no text pass.
#include "engine/handlers_pending.h"

#include <cstring>
#include <string>

#include "core/attrib_tables.h"
#include "core/output.h"
#include "core/settings.h"
#include "engine/memory_lines.h"
#include "engine/output_set.h"
#include "engine/run.h"
#include "engine/walk.h"

// ---------------------------------------------------------------------------------------------------------
// Handlers of later kinds
// ---------------------------------------------------------------------------------------------------------

int explode_text_outlines() { return 0; }
int attach_attrib_to_polygon() { return 0; }
int after_entity_hook() { return 0; }
void run_memory_postpass() {}

// ---------------------------------------------------------------------------------------------------------
// Column layout: the standard columns
// ---------------------------------------------------------------------------------------------------------

int user_columns_allowed = 0;
int insert_columns_present = 0;
int attrib_columns_present = 0;
int texts_collected = 0;
int insert_pass_active = 0;
int islands_check_active = 0;
int output_column_count = 0;

void init_text_fields() { texts_collected = 0; }
int wants_insert_pass() { return 0; }
void free_text_fields() {}

// The mask bit of each row of the standard table (RGB1 and RGB2 come with RGB0's bit).
static const int standard_row_bits[STANDARD_ATTRIB_COUNT] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 10, 10, 8, 9, 11, 12, 13};

int add_attribute_fields(DBFHandle table, int text_fields, int all_tags) {
    bool text_mode = output_kind == KIND_TEXT_LABELS || exploded_text_pass;
    int mask;
    if (text_mode) {
        mask = attribute_settings.StdAttribsText;
    } else {
        int counted = attribute_settings.EntAttribs;
        if (output_kind != KIND_POINTS) counted &= ~((1 << 12) | (1 << 13));
        if (output_settings.SaveFileType == SAVE_SHAPEFILE && counted == 0) attribute_settings.EntAttribs = 1;
        mask = attribute_settings.EntAttribs;
    }
    if (output_settings.SaveFileType == SAVE_XYZ) mask &= ~((1 << 12) | (1 << 13));
    user_columns_allowed = !text_mode;
    insert_columns_present = 0;
    attrib_columns_present = 0;
    attrib_field_def &lw = standard_attrib_table[STD_LINEWEIGHT];
    if (attribute_settings.LineweightFormat != 0) {
        lw.type = FIELD_DOUBLE, lw.width = 6, lw.decimals = 3;
    } else {
        lw.type = FIELD_INTEGER, lw.width = 4, lw.decimals = 0;
    }
    int index = 0;
    for (int row = 0; row < STANDARD_ATTRIB_COUNT; ++row) {
        attrib_field_def &field = standard_attrib_table[row];
        field.enabled = (mask >> standard_row_bits[row]) & 1;
        if (row == STD_ID && output_settings.SaveFileType == SAVE_XYZ && output_settings.DataFormat == 2)
            field.enabled = 0;
        if ((row == STD_XCOORD || row == STD_YCOORD) && output_kind != KIND_POINTS) field.enabled = 0;
        if (!field.enabled) continue;
        if (index >= MAX_OUTPUT_COLUMNS) {
            field.enabled = 0;
            continue;
        }
        int added = add_dbf_field(table, index, field.name, field.full_name, field.type, field.width, field.decimals);
        if (added < 0) {
            field.enabled = 0;
            continue;
        }
        field.dbf_index = added;
        index = added + 1;
    }
    if (output_settings.SaveFileType == SAVE_SHAPEFILE && check_duplicate_dbf_fields(table) < 0) return -1;
    return index;
}

// ---------------------------------------------------------------------------------------------------------
// Value writers
// ---------------------------------------------------------------------------------------------------------

// A number that does not fit its column is stored as shapelib marks it; only a text that cannot be stored
// after being cut to its column counts as a failed write.
// Integers are formatted here, right-aligned in their column as shapelib would write them: shapelib's own
// formatting goes through snprintf for every value, the largest cost of writing a table.
int write_int_field(DBFHandle table, int record, int column, int value) {
    if (!table || output_settings.SaveFileType != SAVE_SHAPEFILE) return 1;
    int width = 0, decimals = 0;
    DBFGetFieldInfo(table, column, nullptr, &width, &decimals);
    if (DBFGetNativeFieldType(table, column) != 'N' || decimals != 0 || width <= 0 || width > 32) {
        if (!DBFWriteIntegerAttribute(table, record, column, value))
            trace_printf("Value %d does not fit column %d\n", value, column);
        return 1;
    }
    char digits[16];
    int n = 0;
    unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits[n++] = '-';
    if (n > width) {
        if (!DBFWriteIntegerAttribute(table, record, column, value))
            trace_printf("Value %d does not fit column %d\n", value, column);
        return 1;
    }
    char text[33];
    std::memset(text, ' ', width - n);
    for (int i = 0; i < n; ++i) text[width - n + i] = digits[n - 1 - i];
    text[width] = '\0';
    return DBFWriteAttributeDirectly(table, record, column, text) ? 1 : 0;
}

int write_double_field(DBFHandle table, int record, int column, double value) {
    if (!table || output_settings.SaveFileType != SAVE_SHAPEFILE) return 1;
    if (!DBFWriteDoubleAttribute(table, record, column, value))
        trace_printf("Value %g does not fit column %d\n", value, column);
    return 1;
}

int write_string_field(DBFHandle table, int record, int column, const char *text) {
    if (!table || output_settings.SaveFileType != SAVE_SHAPEFILE) return 1;
    int width = 0;
    DBFGetFieldInfo(table, column, nullptr, &width, nullptr);
    std::string value(text ? text : "");
    if (width > 0 && static_cast<int>(value.size()) > width) value.resize(width);
    return DBFWriteStringAttribute(table, record, column, value.c_str()) ? 1 : 0;
}

// Red, green and blue of an AutoCAD colour number.
static void aci_colour(int n, int rgb[3]) {
    static const int low[10][3] = {{232, 232, 232}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255},
                                   {0, 0, 255},     {255, 0, 255}, {0, 0, 0},   {70, 70, 70}, {150, 150, 150}};
    static const int greys[6] = {128, 150, 192, 208, 232, 250};
    static const int full[5][5] = {{0, 103, 163, 212, 255}, {0, 92, 146, 190, 229}, {0, 82, 128, 168, 202},
                                   {0, 65, 103, 135, 163},  {0, 46, 74, 97, 117}};
    static const int pale[5][5] = {{163, 188, 212, 234, 255}, {146, 169, 190, 210, 229}, {128, 149, 168, 186, 202},
                                   {103, 120, 135, 149, 163}, {74, 85, 97, 106, 117}};
    if (n < 0 || n > 255) n = 7;
    if (n < 10) {
        for (int c = 0; c < 3; ++c) rgb[c] = low[n][c];
        return;
    }
    if (n >= 250) {
        rgb[0] = rgb[1] = rgb[2] = greys[n - 250];
        return;
    }
    int hue = (n - 10) / 10, level = ((n - 10) % 10) / 2, shade = (n - 10) % 2;
    // Hue k of 24 steps round the colour wheel: each channel's step 0..4.
    double h = hue * 15.0;
    auto channel = [&](double centre) {
        double d = h - centre;
        while (d > 180) d -= 360;
        while (d < -180) d += 360;
        if (d < 0) d = -d;
        int step = d <= 60 ? 4 : d >= 120 ? 0 : static_cast<int>(4 - (d - 60) / 15);
        return shade ? pale[level][step] : full[level][step];
    };
    rgb[0] = channel(0);
    rgb[1] = channel(120);
    rgb[2] = channel(240);
    if (n == 18 || n == 178) rgb[n == 18 ? 0 : 2] = 128;
    if (n == 19 || n == 179) rgb[n == 19 ? 0 : 2] = 128;
}

int write_standard_fields(DBFHandle table, int record) {
    if (output_settings.SaveFileType != SAVE_SHAPEFILE || !table) return 1;
    const attribute_values_rec &v = current_attribute_values;
    const attrib_field_def *t = standard_attrib_table;
    int ok = 1;
    if (t[STD_ID].enabled) ok &= write_int_field(table, record, t[STD_ID].dbf_index, record + kept_lines.count() + 1);
    if (t[STD_LAYER].enabled) ok &= write_string_field(table, record, t[STD_LAYER].dbf_index, v.layer_name);
    if (t[STD_COLOR].enabled) ok &= write_int_field(table, record, t[STD_COLOR].dbf_index, v.colour);
    if (t[STD_RGB0].enabled) {
        int rgb[3];
        aci_colour(v.colour, rgb);
        ok &= write_int_field(table, record, t[STD_RGB0].dbf_index, rgb[0]);
        ok &= write_int_field(table, record, t[STD_RGB1].dbf_index, rgb[1]);
        ok &= write_int_field(table, record, t[STD_RGB2].dbf_index, rgb[2]);
    }
    if (t[STD_LINETYPE].enabled) ok &= write_string_field(table, record, t[STD_LINETYPE].dbf_index, v.linetype_name);
    if (t[STD_THICKNESS].enabled) ok &= write_double_field(table, record, t[STD_THICKNESS].dbf_index, v.thickness);
    if (t[STD_HANDLE].enabled) ok &= write_string_field(table, record, t[STD_HANDLE].dbf_index, v.handle_text);
    if (t[STD_ENTITY].enabled) ok &= write_string_field(table, record, t[STD_ENTITY].dbf_index, v.entity_name);
    if (t[STD_ELEVATION].enabled) ok &= write_double_field(table, record, t[STD_ELEVATION].dbf_index, v.elevation);
    if (t[STD_LINEWEIGHT].enabled) {
        int weight = v.lineweight == DWGKIT_LW_DEFAULT ? 25 : v.lineweight;
        int column = t[STD_LINEWEIGHT].dbf_index;
        switch (attribute_settings.LineweightFormat) {
        case 0: ok &= write_int_field(table, record, column, weight); break;
        case 1: ok &= write_double_field(table, record, column, weight / 100.0); break;
        case 2: ok &= write_double_field(table, record, column, weight / 100.0 / 25.4); break;
        default: ok &= write_double_field(table, record, column, 0.0); break;
        }
    }
    if (t[STD_LINEWIDTH].enabled) ok &= write_double_field(table, record, t[STD_LINEWIDTH].dbf_index, v.linewidth);
    if (t[STD_LENGTH].enabled) ok &= write_double_field(table, record, t[STD_LENGTH].dbf_index, v.length);
    if (output_kind == KIND_POINTS && t[STD_YCOORD].enabled)
        ok &= write_double_field(table, record, t[STD_YCOORD].dbf_index, v.ycoord);
    if (output_kind == KIND_POINTS && t[STD_XCOORD].enabled)
        ok &= write_double_field(table, record, t[STD_XCOORD].dbf_index, v.xcoord);
    return ok;
}

int write_xdata_fields(DBFHandle, int) { return 1; }
int write_user_table_fields(DBFHandle, int, int) { return 1; }
int write_default_insert_fields(int) { return 1; }

// ---------------------------------------------------------------------------------------------------------
// Text outputs: coordinate lines only
// ---------------------------------------------------------------------------------------------------------

std::FILE *text_output_file = nullptr;
int pending_newline = 0;
long text_lines_written = 0;
int chain_first_vertex = 1;

// Lines end in CR LF, as the text files of the Windows program do.
static void end_pending_line() {
    if (pending_newline && text_output_file) std::fputs("\r\n", text_output_file);
    pending_newline = 0;
}

void write_bln_header(int count) {
    if (output_settings.SaveFileType != SAVE_BLANKING || !text_output_file) return;
    end_pending_line();
    std::fprintf(text_output_file, "%d,%d\r\n", count, output_settings.BlankingFormat);
}

int write_text_vertex(int draw, double x, double y, double z) {
    if (!text_output_file) return 0;
    project_point(&x, &y);
    current_attribute_values.xcoord = x;
    current_attribute_values.ycoord = y;
    end_pending_line();
    if (output_settings.SaveFileType == SAVE_XYZ && output_settings.DataFormat == 1)
        std::fprintf(text_output_file, "%d,", draw ? 1 : 0);
    if (output_settings.flg3D)
        std::fprintf(text_output_file, number_formats[2], x, y, z);
    else
        std::fprintf(text_output_file, number_formats[1], x, y);
    pending_newline = 1;
    ++text_lines_written;
    return 1;
}

void write_csv_header() {
    if (output_settings.SaveFileType != SAVE_XYZ || !output_settings.XYZFileHeader || !text_output_file) return;
    if (output_settings.DataFormat == 1) std::fputs("_DRAW,", text_output_file);
    if (output_settings.DataFormat == 2) std::fputs("_ID,", text_output_file);
    std::fputs(output_settings.flg3D ? "_X,_Y,_Z" : "_X,_Y", text_output_file);
    pending_newline = 1;
}

void reset_text_entity_state() { chain_first_vertex = 1; }

void reset_text_output_state() {
    pending_newline = 0;
    text_lines_written = 0;
    chain_first_vertex = 1;
}

// ---------------------------------------------------------------------------------------------------------
// Projection, text pass, fonts
// ---------------------------------------------------------------------------------------------------------

int setup_projection() { return 0; }
void project_point(double *, double *) {}
void project_run(int, double *, double *) {}
void free_projection() {}

void forget_drawing_attribute_state() {}
