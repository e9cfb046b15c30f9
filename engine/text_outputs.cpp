// Surfer Blanking and XYZ text outputs.
#include "engine/text_outputs.h"

#include <cerrno>
#include <cstring>

#include "core/output.h"
#include "core/settings.h"
#include "engine/attrib_layout.h"
#include "engine/attrib_values.h"
#include "engine/handlers_text.h"
#include "engine/output_set.h"
#include "engine/projection.h"
#include "engine/run.h"
#include "engine/walk.h"
#include "engine/writers.h"
#include "geometry/clip.h"
#include "geometry/vector.h"

std::FILE *text_output_file = nullptr;
int pending_newline = 0;
long text_lines_written = 0;
int chain_run = 1;
int run_start_pending = 0;
std::string bln_record_lines;
int bln_record_count = 0;
int bln_record_open = 0;

// The line end of both formats, written as bytes so that every build writes the same files.
static const char LINE_END[] = "\r\n";

void text_outputs_reset() {
    chain_run = 1;
    run_start_pending = 0;
    bln_record_lines.clear();
    bln_record_count = 0;
    bln_record_open = 0;
}

void reset_text_entity_state() {
    chain_run = 1;
    run_start_pending = 0;
    xyz_row_clear(output_column_count);
}

void reset_text_output_state() {
    pending_newline = 0;
    text_lines_written = 0;
    text_outputs_reset();
    xyz_row_clear(output_column_count);
}

static bool is_xyz() { return output_settings.SaveFileType == SAVE_XYZ; }
static bool is_bln() { return output_settings.SaveFileType == SAVE_BLANKING; }

// Writes the pending line end, if any.
static void end_pending_line() {
    if (pending_newline && text_output_file) std::fputs(LINE_END, text_output_file);
    pending_newline = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Surfer Blanking records
// ---------------------------------------------------------------------------------------------------------

// A header's count must equal the vertex lines that follow it, or Surfer misreads every later record. The
// vertices of a record are therefore kept until it is complete: clipping, chaining and points that cannot
// be projected may change how many there are. A record without any vertex line is left out.
void flush_text_record() {
    if (!bln_record_open) return;
    bln_record_open = 0;
    if (bln_record_count > 0 && text_output_file) {
        end_pending_line();
        std::fprintf(text_output_file, "%d,%d%s", bln_record_count, output_settings.BlankingFormat, LINE_END);
        std::fputs(bln_record_lines.c_str(), text_output_file);
        pending_newline = 1;  // the last vertex line's end: the next line or the close writes it
    }
    bln_record_lines.clear();
    bln_record_count = 0;
}

void write_bln_header(int) {
    if (!is_bln()) return;
    flush_text_record();
    bln_record_open = 1;
}

// ---------------------------------------------------------------------------------------------------------
// Vertex lines
// ---------------------------------------------------------------------------------------------------------

void write_xyz_prefix(std::FILE *file, double x, double y, double z, int draw) {
    char coordinates[200];
    if (output_settings.flg3D)
        std::snprintf(coordinates, sizeof coordinates, number_formats[2], x, y, z);
    else
        std::snprintf(coordinates, sizeof coordinates, number_formats[1], x, y);
    ++text_lines_written;
    if (is_bln()) {
        if (bln_record_count > 0) bln_record_lines += LINE_END;
        bln_record_lines += coordinates;
        ++bln_record_count;
        return;
    }
    if (!file) return;
    end_pending_line();
    if (output_settings.DataFormat == 1) std::fprintf(file, "%d,", draw ? 1 : 0);
    if (output_settings.DataFormat == 2) std::fprintf(file, "%d,", take_xyz_entity_number());
    std::fputs(coordinates, file);
    pending_newline = 1;
}

void write_field_separator(int column) {
    if (!is_xyz() || !text_output_file) return;
    switch (output_settings.EntHdrFormat) {
    case 0:
        if (column == 0) {
            end_pending_line();
            std::fputs("*", text_output_file);
        } else {
            std::fputs(",", text_output_file);
        }
        break;
    case 1:
        end_pending_line();
        std::fprintf(text_output_file, "*%s=", output_field_table[column].full_name);
        break;
    default: std::fputs(",", text_output_file); break;
    }
}

// The values follow the header's column order, and a column without a value stays empty, so that each
// value stands under its own header name.
void write_record_values() {
    if (!is_xyz() || !text_output_file || output_settings.EntHdrFormat > 2) return;
    int columns = output_column_count;
    if (columns <= 0) return;
    if (static_cast<int>(xyz_row_values.size()) < columns) {
        xyz_row_values.resize(columns);
        xyz_row_has_value.resize(columns, 0);
    }
    write_user_table_fields(record_table, 0, 0);
    write_standard_fields(record_table, 0);
    write_user_table_fields(record_table, 0, -1);
    write_marked_text_columns();
    for (int column = 0; column < columns; ++column) {
        if (output_settings.EntHdrFormat == 1 && !xyz_row_has_value[column]) continue;
        write_field_separator(column);
        std::fputs(xyz_row_values[column].c_str(), text_output_file);
        if (output_settings.EntHdrFormat == 1) pending_newline = 1;
    }
    if (output_settings.EntHdrFormat != 2) pending_newline = 1;
}

// Projects a point to write; 0 when the projection cannot take it (the point is then left out).
static int projected(point3d p, double *x, double *y) { return project_point(p.x, p.y, x, y); }

// One line of a projected point with its flag, and for layout 2 the values after it.
static void write_one_line(double x, double y, double z, int draw) {
    write_xyz_prefix(text_output_file, x, y, output_settings.flg3D ? z : 0.0, draw);
    if (is_xyz() && output_settings.EntHdrFormat == 2) write_record_values();
}

int clip_text_segment(point3d p, int *draw, point3d out[2], int *second_draw) {
    point3d q = previous_text_vertex;
    int p_in = point_in_area(p.x, p.y, p.z);
    int q_in = point_in_area(q.x, q.y, q.z);
    *second_draw = 1;
    if (!p_in && *draw == 0) return 0;
    // The first vertex of a run has no segment before it: the previous vertex belongs to another run.
    if (*draw == 0 || (p_in && q_in)) {
        out[0] = p;
        return 1;
    }
    if (clipping_method_in_force == 1) {
        if (!p_in) return 0;
        out[0] = p;
        if (!q_in) *draw = 0;
        return 1;
    }
    point3d r1{}, r2{};
    if (!p_in && !q_in) {
        int n = clip_segment_both_ends_to_area(p, &r1, &r2);
        if (n <= 0) return 0;
        *draw = 0;
        out[0] = r1;
        if (n == 2) out[1] = r2;
        return n;
    }
    if (p_in) {
        clip_segment_one_end_to_area(1, p, &r1);
        *draw = 0;
        out[0] = r1;
        out[1] = p;
        return 2;
    }
    clip_segment_one_end_to_area(0, p, &r1);
    out[0] = r1;
    return 1;
}

int write_text_vertex_line(int draw, point3d p) {
    if (run_start_pending) draw = 0;
    // Chaining: a run that starts where the previous one ended continues its line. Only once a vertex was
    // written to this output: before that the reference is no vertex at all, and a first line starting at
    // the origin would lose its first point.
    if (output_settings.ChainLines && chain_run && is_xyz() && draw == 0 && text_lines_written > 0 &&
        point_equals_reference(p.x, p.y, p.z)) {
        run_start_pending = 0;
        return 0;
    }
    if (draw == 0) previous_text_vertex = p;
    point3d points[2] = {p, p};
    int count = 1, second_draw = 1;
    bool clip = !area_settings.WholeArea && output_kind != KIND_POINTS && output_kind != KIND_TEXT_LABELS;
    if (clip) count = clip_text_segment(p, &draw, points, &second_draw);
    if (count == 0) {
        previous_text_vertex = p;
        return 1;
    }
    // The first point: its projected position is the XCOORD and YCOORD of the values written with it.
    double x = 0, y = 0;
    int written = 0;
    if (projected(points[0], &x, &y)) {
        current_attribute_values.xcoord = x;
        current_attribute_values.ycoord = y;
        if (draw == 0 && is_xyz() && output_settings.EntHdrFormat <= 1) write_record_values();
        write_one_line(x, y, points[0].z, draw);
        written = 1;
    }
    if (count == 2 && projected(points[1], &x, &y)) {
        write_one_line(x, y, points[1].z, written ? second_draw : 0);
        ++written;
    }
    // A run whose first point was left out starts again at its next point written.
    run_start_pending = written == 0 && (draw == 0 || run_start_pending);
    previous_text_vertex = p;
    return 1;
}

int write_text_vertex(int draw, double x, double y, double z) {
    if (!text_output_file || writers_error) return 0;
    double written_z = output_settings.flg3D ? z : 0.0;
    if (!vertex_is_finite(x, y, written_z)) {
        // "nan" in an XYZ file would break every program that reads it.
        drop_nonfinite_points(&x, &y, &written_z, 1);
        return 0;
    }
    // A full disk ends the set at once, not after the walk wrote the rest of the drawing into nothing.
    if (std::ferror(text_output_file)) {
        note_output_write_failure(output_file_path, errno);
        writers_error = WRITE_FAILED;
        report_output_write_failure();
        return 0;
    }
    if (is_bln() && (!bln_record_open || output_kind == KIND_TEXT_LABELS)) {
        // Each text label is a record of its own, as a point of a point output is.
        flush_text_record();
        bln_record_open = 1;
    }
    return write_text_vertex_line(draw, point3d{x, y, output_settings.flg3D ? z : 0.0});
}

// ---------------------------------------------------------------------------------------------------------
// Header line and quoting
// ---------------------------------------------------------------------------------------------------------

void write_csv_header() {
    if (!is_xyz() || !output_settings.XYZFileHeader || !text_output_file) return;
    if (output_settings.DataFormat == 1) std::fputs("_DRAW,", text_output_file);
    if (output_settings.DataFormat == 2) std::fputs("_ID,", text_output_file);
    std::fputs(output_settings.flg3D ? "_X,_Y,_Z" : "_X,_Y", text_output_file);
    for (int column = 0; column < output_column_count && column < MAX_OUTPUT_COLUMNS; ++column)
        std::fprintf(text_output_file, ",%s", output_field_table[column].full_name);
    pending_newline = 1;
}

std::string quote_csv_text(const char *text, int mode) {
    std::string value(text ? text : "");
    if (mode == 1) return value;
    if (mode == 2 && value.find_first_of(",\"") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}
