// Lines kept in memory for the text-to-line mode: keeping them during the walk, appending them to the
// shapefile after it, and merging the two temporary tables into the output's table.
#include "engine/memory_lines.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/attrib_tables.h"
#include "core/buffers.h"
#include "core/platform.h"
#include "core/utils.h"
#include "core/output.h"
#include "core/settings.h"
#include "engine/handlers_pending.h"
#include "engine/output_set.h"
#include "engine/run.h"
#include "engine/text_lines.h"
#include "engine/writers.h"

kept_lines_rec kept_lines = {nullptr, "", 0, nullptr, false};

// Kept lines waiting in memory for the spill file: one fwrite per block, not three or four per line.
constexpr size_t SPILL_BLOCK = 1 << 20;
static std::vector<char> spill_block;  // SPILL_BLOCK bytes while a spill file is open
static size_t spill_used = 0;          // bytes of spill_block waiting for the file

void free_kept_lines() {
    spill_block.clear();
    spill_block.shrink_to_fit();
    spill_used = 0;
    if (kept_lines.spill) std::fclose(kept_lines.spill);
    if (kept_lines.spill_path[0]) platform_remove_file(kept_lines.spill_path);
    kept_lines.spill = nullptr;
    kept_lines.spill_path[0] = '\0';
    kept_lines.kept = 0;
    kept_lines.checked_table = nullptr;
}

// Opens the spill file "<output base>_tmp.lin". 1, or 0 after a message.
static int open_spill() {
    char path[PATH_SIZE];
    copy_bounded(path, output_file_path, PATH_SIZE - 1);
    path_change_extension(path, "");
    if (std::strlen(path) + 9 >= static_cast<size_t>(PATH_SIZE)) return 0;
    std::strcat(path, "_tmp.lin");
    kept_lines.spill = platform_fopen(path, "wb+");
    if (!kept_lines.spill) {
        message_printf("\nError: could not create %s: %s.\n", path, platform_errno_text(errno).c_str());
        return 0;
    }
    spill_block.resize(SPILL_BLOCK);
    spill_used = 0;
    copy_bounded(kept_lines.spill_path, path, PATH_SIZE - 1);
    return 1;
}

// Writes the waiting bytes to the spill file. false when the file could not take them.
static bool flush_spill() {
    errno = 0;
    bool ok = spill_used == 0 || std::fwrite(spill_block.data(), 1, spill_used, kept_lines.spill) == spill_used;
    if (!ok) note_output_write_failure(kept_lines.spill_path, errno);
    spill_used = 0;
    return ok;
}

// Appends bytes to the spill: into the block when they fit, else (a line longer than a block, after the
// block is flushed) straight to the file. false when the file refused them.
static bool spill_append(const void *bytes, size_t size) {
    if (spill_used + size > spill_block.size()) {
        if (!flush_spill()) return false;
        if (size > spill_block.size()) {
            errno = 0;
            if (std::fwrite(bytes, 1, size, kept_lines.spill) == size) return true;
            note_output_write_failure(kept_lines.spill_path, errno);
            return false;
        }
    }
    std::memcpy(spill_block.data() + spill_used, bytes, size);
    spill_used += size;
    return true;
}

// One kept line in the spill file: its type, its point count and its part count, the parts' first indices
// when it has more than one (a line split at the region), then the X, Y and (3D) Z arrays. false when the
// file refused them.
static bool spill_line(int type, int parts, const int *starts, int n, const double *x, const double *y,
                       const double *z) {
    int head[3] = {type, n, parts};
    size_t bytes = sizeof(double) * static_cast<size_t>(n);
    bool ok = spill_append(head, sizeof head);
    if (ok && parts > 1) ok = spill_append(starts, sizeof(int) * static_cast<size_t>(parts));
    ok = ok && spill_append(x, bytes) && spill_append(y, bytes);
    if (ok && output_settings.flg3D) ok = spill_append(z, bytes);
    return ok;
}

static int column_by_name(DBFHandle source, const char *name);

// Whether the kept lines' table takes values: not when the ID column is all it has, which the merge numbers
// itself without reading the table (on large drawings writing those numbers is a good part of the walk).
// Looked at once per set.
static bool kept_values_needed() {
    if (!second_temp_table) return false;
    if (kept_lines.checked_table != second_temp_table) {
        int count = DBFGetFieldCount(second_temp_table);
        kept_lines.values_needed = count != 1 || !standard_attrib_table[STD_ID].enabled
                                       ? count > 0
                                       : column_by_name(second_temp_table, standard_attrib_table[STD_ID].name) != 0;
        kept_lines.checked_table = second_temp_table;
    }
    return kept_lines.values_needed;
}

int keep_memory_line(int n) {
    int start = 0;
    return keep_memory_line_parts(1, &start, n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
}

int keep_memory_line_parts(int parts, const int *starts, int n, const double *x, const double *y, const double *z) {
    if (writers_error) return 0;
    if (!kept_lines.spill && !open_spill()) {
        writers_error = WRITE_FAILED;
        return 0;
    }
    int row = kept_lines.count();
    // Vertices that are not finite are left out, and a part left shorter than a line with them; a line
    // left without any part keeps its row with an empty shape.
    std::vector<double> fx, fy, fz;
    std::vector<int> fstarts;
    bool all_finite = true;
    for (int i = 0; i < n && all_finite; ++i) all_finite = vertex_is_finite(x[i], y[i], z ? z[i] : 0.0) != 0;
    if (!all_finite) {
        for (int p = 0; p < parts; ++p) {
            int first = starts[p], end = p + 1 < parts ? starts[p + 1] : n;
            size_t at = fx.size();
            for (int i = first; i < end && i < n; ++i) {
                fx.push_back(x[i]);
                fy.push_back(y[i]);
                fz.push_back(z ? z[i] : 0.0);
            }
            int kept = drop_nonfinite_points(fx.data() + at, fy.data() + at, fz.data() + at,
                                             static_cast<int>(fx.size() - at));
            if (kept < 2) kept = 0;
            fx.resize(at + kept);
            fy.resize(at + kept);
            fz.resize(at + kept);
            if (kept > 0) fstarts.push_back(static_cast<int>(at));
        }
        n = static_cast<int>(fx.size());
        if (fstarts.empty()) fstarts.push_back(0);
        parts = static_cast<int>(fstarts.size());
        starts = fstarts.data();
        x = fx.data();
        y = fy.data();
        z = z ? fz.data() : nullptr;
    }
    if (!spill_line(polyline_shape_type(), parts, starts, n, x, y, z)) {
        writers_error = WRITE_FAILED;
        if (!report_output_write_failure()) message_printf("\nError: could not write %s.\n", kept_lines.spill_path);
        return 0;
    }
    kept_lines.kept++;
    if (!kept_values_needed()) return 1;
    int ok = write_user_table_fields(second_temp_table, row, 0);
    ok = write_standard_fields(second_temp_table, row) && ok;
    ok = write_xdata_fields(second_temp_table, row) && ok;
    ok = write_user_table_fields(second_temp_table, row, -1) && ok;
    ok = keep_table_row(second_temp_table, row) && ok;
    if (!ok && !writers_error) {
        writers_error = WRITE_FAILED;
        message_printf("\nError: could not write the attribute values of a line to %s.\n", output_file_path);
    }
    return ok;
}

namespace {

// The spill file read back in blocks: one fread per block, the lines taken from memory.
struct spill_reader {
    std::FILE *file;
    std::vector<char> block;
    size_t position = 0;  // next byte of block to take
    size_t length = 0;    // bytes of block read from the file

    explicit spill_reader(std::FILE *f) : file(f), block(SPILL_BLOCK) {}

    // Copies the next size bytes to out. false when the file ends first.
    bool take(void *out, size_t size) {
        char *p = static_cast<char *>(out);
        while (size > 0) {
            if (position == length) {
                position = 0;
                length = std::fread(block.data(), 1, block.size(), file);
                if (length == 0) return false;
            }
            size_t n = std::min(size, length - position);
            std::memcpy(p, block.data() + position, n);
            p += n;
            position += n;
            size -= n;
        }
        return true;
    }
};

// One shape object reused for every kept line: filled as SHPCreateSimpleObject fills a new one (one part of
// ring type starting at point 0, zero Z and M where the line has none, the extents of SHPComputeExtents),
// without its six allocations and frees per line. The coordinate arrays are the caller's.
struct reused_line_object {
    SHPObject object;
    std::vector<int> part_types;
    std::vector<double> zeros;  // the Z or M of a line without them

    // The object of a line of n > 0 points in parts (starts[0] 0) of a polyline type; z null for none.
    SHPObject *fill(int type, int parts, int *starts, int n, double *x, double *y, double *z) {
        if (static_cast<int>(zeros.size()) < n) zeros.assign(n, 0.0);
        if (static_cast<int>(part_types.size()) < parts) part_types.assign(parts, SHPP_RING);
        std::memset(&object, 0, sizeof object);
        object.nSHPType = type;
        object.nShapeId = -1;
        object.nParts = parts;
        object.panPartStart = starts;
        object.panPartType = part_types.data();
        object.nVertices = n;
        object.padfX = x;
        object.padfY = y;
        // SHPCreateObject keeps Z only for the types that have it and never keeps an M it was not given.
        object.padfZ = z && type != SHPT_ARC && type != SHPT_ARCM ? z : zeros.data();
        object.padfM = zeros.data();
        object.bMeasureIsUsed = 0;
        SHPComputeExtents(&object);
        return &object;
    }
};

}  // namespace

// Writes one kept line: the reused object for a line of a polyline type, else (a null shape, no points) a
// shape object of its own. The shape's index, or -1.
static int write_kept_line(reused_line_object &reused, int type, int parts, int *starts, int n, double *x,
                           double *y, double *z) {
    if (!shape_file_handle) return -1;
    bool polyline = type == SHPT_ARC || type == SHPT_ARCZ || type == SHPT_ARCM;
    if (polyline && n > 0)
        return shp_stream_write_object(shape_file_handle, reused.fill(type, parts, starts, n, x, y, z));
    SHPObject *object = SHPCreateSimpleObject(type, type == SHPT_NULL ? 0 : n, x, y, z);
    int index = object ? shp_stream_write_object(shape_file_handle, object) : -1;
    if (object) SHPDestroyObject(object);
    return index;
}

bool read_kept_lines(kept_line_visitor visit, void *context) {
    if (kept_lines.count() == 0) return true;
    std::FILE *spill = kept_lines.spill;
    if (!spill || !flush_spill() || std::fflush(spill) != 0 || std::fseek(spill, 0, SEEK_SET) != 0) return false;
    spill_reader reader(spill);
    std::vector<double> x, y, z;
    std::vector<int> starts;
    bool three_d = output_settings.flg3D != 0;
    for (int j = 0; j < kept_lines.count(); ++j) {
        int head[3];
        if (!reader.take(head, sizeof head) || head[1] < 0 || head[2] < 1 || head[2] > head[1] + 1) return false;
        int n = head[1];
        starts.assign(1, 0);
        if (head[2] > 1) {
            starts.resize(head[2]);
            if (!reader.take(starts.data(), sizeof(int) * starts.size())) return false;
        }
        x.resize(n), y.resize(n), z.resize(three_d ? n : 0);
        size_t bytes = sizeof(double) * static_cast<size_t>(n);
        if (!reader.take(x.data(), bytes) || !reader.take(y.data(), bytes) || (three_d && !reader.take(z.data(), bytes)))
            return false;
        if (!visit(context, j, static_cast<int>(starts.size()), starts.data(), n, x.data(), y.data())) return false;
    }
    return true;
}

int write_memory_lines() {
    if (kept_lines.count() == 0) return 0;
    std::FILE *spill = kept_lines.spill;
    if (!spill || !flush_spill() || std::fflush(spill) != 0 || std::fseek(spill, 0, SEEK_SET) != 0) {
        // The spill's last block reaches the disk here: a full disk shows now, with its reason.
        note_output_write_failure(kept_lines.spill_path, errno);
        if (!report_output_write_failure()) message_printf("\nError: could not write %s.\n", kept_lines.spill_path);
        return WRITE_FAILED;
    }
    spill_reader reader(spill);
    reused_line_object reused;
    std::vector<double> x, y, z;
    std::vector<int> starts;
    bool three_d = output_settings.flg3D != 0;
    for (int j = 0; j < kept_lines.count(); ++j) {
        int head[3];
        bool ok = reader.take(head, sizeof head) && head[1] >= 0 && head[2] >= 1 && head[2] <= head[1] + 1;
        int n = ok ? head[1] : 0;
        if (ok) {
            starts.assign(1, 0);
            if (head[2] > 1) {
                starts.resize(head[2]);
                ok = reader.take(starts.data(), sizeof(int) * starts.size());
            }
        }
        if (ok) {
            x.resize(n);
            y.resize(n);
            if (three_d) z.resize(n);  // Z is read (and handed on) only in 3D
            size_t bytes = sizeof(double) * static_cast<size_t>(n);
            ok = reader.take(x.data(), bytes) && reader.take(y.data(), bytes) &&
                 (!three_d || reader.take(z.data(), bytes));
        }
        int index = -1;
        if (ok) {
            // A line with a point the projection cannot take keeps its row as a null shape.
            int type = project_run(x.data(), y.data(), n) > 0 ? SHPT_NULL : head[0];
            index = write_kept_line(reused, type, static_cast<int>(starts.size()), starts.data(), n, x.data(), y.data(),
                                    head[0] == SHPT_ARCZ && three_d ? z.data() : nullptr);
        }
        if (index < 0) {
            trace_printf("Error: could not write kept line %d.\n", j);
            message_printf("\nError: could not write a line to %s.\n", output_file_path);
            report_output_write_failure();
            return WRITE_FAILED;
        }
    }
    return 0;
}

// The column of source whose name equals name (any case), or -1.
static int column_by_name(DBFHandle source, const char *name) {
    int count = DBFGetFieldCount(source);
    for (int i = 0; i < count; ++i) {
        char other[XBASE_FLDNAME_LEN_READ + 1] = "";
        DBFGetFieldInfo(source, i, other, nullptr, nullptr);
        const char *a = name, *b = other;
        while (*a && *b && std::toupper(static_cast<unsigned char>(*a)) == std::toupper(static_cast<unsigned char>(*b)))
            ++a, ++b;
        if (*a == '\0' && *b == '\0') return i;
    }
    return -1;
}

// One column of a table as the merge copies it: looked up once per table, not once per value.
struct merge_column {
    DBFFieldType type;  // as DBFGetFieldInfo gives it
    char native;        // the column's letter in the file
    int width;
    int decimals;
};

// A temporary table merged into final_table.
struct merge_source {
    DBFHandle table;
    int rows;                  // its records
    std::vector<int> map;      // per final column: the source column of its name, or -1
    bool whole_records;        // its columns are final_table's, one for one (see same_layout)
};

static std::vector<merge_column> table_columns(DBFHandle table) {
    std::vector<merge_column> columns(DBFGetFieldCount(table));
    for (int f = 0; f < static_cast<int>(columns.size()); ++f) {
        merge_column &c = columns[f];
        c.width = c.decimals = 0;
        c.type = DBFGetFieldInfo(table, f, nullptr, &c.width, &c.decimals);
        c.native = DBFGetNativeFieldType(table, f);
    }
    return columns;
}

// 1 when the source's columns are the final table's in the same order, of the same letters, widths and
// decimals, each a text or a number: a source record then has the final record's layout byte for byte.
static bool same_layout(const std::vector<merge_column> &final_columns, const std::vector<merge_column> &source_columns,
                        const std::vector<int> &map) {
    if (final_columns.size() != source_columns.size()) return false;
    for (size_t f = 0; f < final_columns.size(); ++f) {
        const merge_column &a = final_columns[f], &b = source_columns[f];
        if (map[f] != static_cast<int>(f) || a.native != b.native || a.width != b.width || a.decimals != b.decimals ||
            a.type != b.type)
            return false;
        if (a.type != FTString && a.type != FTInteger && a.type != FTDouble) return false;
        if (a.type != FTString && a.width > 100) return false;  // shapelib bounds the text of a wide number
    }
    return true;
}

// 1 when the field holds a number exactly as shapelib writes it into a column of the width and decimals
// (right-aligned; no leading zero, no "-0"; exactly the decimals), of at most 9 digits without decimals or
// 15 with them: reading it back and writing it again gives these very bytes.
static bool number_as_written(const char *field, int width, int decimals) {
    int i = 0;
    while (i < width && field[i] == ' ') ++i;
    bool negative = i < width && field[i] == '-';
    if (negative) ++i;
    int first = i;
    while (i < width && field[i] >= '0' && field[i] <= '9') ++i;
    int whole = i - first;
    if (whole == 0 || (whole > 1 && field[first] == '0')) return false;
    int fraction = 0;
    if (decimals > 0) {
        if (i >= width || field[i] != '.') return false;
        int start = ++i;
        while (i < width && field[i] >= '0' && field[i] <= '9') ++i;
        fraction = i - start;
        if (fraction != decimals) return false;
    }
    if (i != width) return false;
    if (negative) {
        bool nonzero = false;
        for (int k = first; k < width; ++k) nonzero = nonzero || (field[k] >= '1' && field[k] <= '9');
        if (!nonzero) return false;
    }
    return whole + fraction <= (decimals > 0 ? 15 : 9);
}

// 1 when the per-column copy would give a text field these very bytes: no NUL, no leading space unless it
// is all spaces (the copy trims both ends and pads again).
static bool text_as_written(const char *field, int width) {
    if (std::memchr(field, '\0', width)) return false;
    if (field[0] != ' ') return true;
    for (int i = 0; i < width; ++i)
        if (field[i] != ' ') return false;
    return true;
}

// 1 when every field of the raw record, the ID column aside, is what the per-column copy would write.
static bool record_copies_unchanged(const char *record, const std::vector<merge_column> &columns, int id_column) {
    if (record[0] != ' ') return false;  // a deleted record
    int offset = 1;
    for (int f = 0; f < static_cast<int>(columns.size()); ++f) {
        const merge_column &c = columns[f];
        const char *field = record + offset;
        offset += c.width;
        if (f == id_column) continue;
        bool same = c.type == FTString ? text_as_written(field, c.width) : number_as_written(field, c.width, c.decimals);
        if (!same) return false;
    }
    return true;
}

// Copies row from of the source into row `to` of final_table, column by column name; the ID column numbers
// the final rows one after another, so walk shapes and kept lines never share a number.
// A text column's value as it was written: shapelib's string reader would also drop its leading blanks.
static std::string raw_text(DBFHandle table, int record, int column) {
    const char *row = static_cast<const char *>(DBFReadTuple(table, record));
    int width = 0;
    DBFGetFieldInfo(table, column, nullptr, &width, nullptr);
    if (!row || width <= 0) return std::string();
    std::string text(row + table->panFieldOffset[column], static_cast<size_t>(width));
    size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

static int copy_row_by_column(const merge_source &source, const std::vector<merge_column> &columns, int from, int to,
                              int id_column) {
    int ok = 1;
    for (int f = 0; f < static_cast<int>(columns.size()); ++f) {
        if (f == id_column) {
            ok = write_int_field(final_table, to, f, to + 1) && ok;
            continue;
        }
        int s = source.map[f];
        if (s < 0 || from >= source.rows) {
            DBFWriteNULLAttribute(final_table, to, f);
            continue;
        }
        switch (columns[f].type) {
        case FTString: {
            std::string text = raw_text(source.table, from, s);
            ok = DBFWriteStringAttribute(final_table, to, f, text.empty() ? " " : text.c_str()) && ok;
            break;
        }
        case FTInteger:
        case FTDouble:
            // A value left empty (it did not fit its column) stays empty: read as a number it would be 0.
            if (DBFIsAttributeNULL(source.table, from, s)) {
                ok = DBFWriteNULLAttribute(final_table, to, f) && ok;
                break;
            }
            if (columns[f].type == FTInteger)
                ok = write_int_field(final_table, to, f, DBFReadIntegerAttribute(source.table, from, s)) && ok;
            else
                DBFWriteDoubleAttribute(final_table, to, f, DBFReadDoubleAttribute(source.table, from, s));
            break;
        default:
            DBFWriteNULLAttribute(final_table, to, f);
            break;
        }
    }
    return ok;
}

// One row of the merge. When the layouts agree and the record's values are as the per-column copy would
// write them, the record is copied whole and only its ID renumbered: with many columns the per-value reads
// and writes are most of the merge. Otherwise (another layout, an empty number, a text that the copy trims)
// the per-column copy.
static int copy_row(const merge_source &source, const std::vector<merge_column> &columns, int from, int to,
                    int id_column) {
    if (source.whole_records && from < source.rows) {
        const char *record = static_cast<const char *>(DBFReadTuple(source.table, from));
        if (record && record_copies_unchanged(record, columns, id_column)) {
            int ok = DBFWriteTuple(final_table, to, const_cast<char *>(record));
            if (id_column >= 0) ok = write_int_field(final_table, to, id_column, to + 1) && ok;
            return ok;
        }
    }
    return copy_row_by_column(source, columns, from, to, id_column);
}

// The column map from final_table's columns to source's.
static std::vector<int> map_columns(DBFHandle source) {
    int count = DBFGetFieldCount(final_table);
    std::vector<int> map(count, -1);
    for (int f = 0; f < count; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = "";
        DBFGetFieldInfo(final_table, f, name, nullptr, nullptr);
        map[f] = column_by_name(source, name);
    }
    return map;
}

// The merge's view of a temporary table. A table of the ID column alone is never read: its rows are only
// numbered.
static merge_source merge_source_of(DBFHandle table, const std::vector<merge_column> &final_columns, int id_column) {
    merge_source source{table, DBFGetRecordCount(table), map_columns(table), false};
    bool values = final_columns.size() > 1 || (final_columns.size() == 1 && id_column != 0);
    source.whole_records = values && table->nRecordLength == final_table->nRecordLength &&
                           same_layout(final_columns, table_columns(table), source.map);
    return source;
}

int merge_attribute_tables() {
    if (!final_table || !record_table || !second_temp_table) return 0;
    int columns = add_attribute_fields(final_table, texts_collected, insert_pass_active);
    if (columns < 0) return -1;
    int id_column = standard_attrib_table[STD_ID].enabled
                        ? column_by_name(final_table, standard_attrib_table[STD_ID].name)
                        : -1;
    int walk_rows = records_written;
    std::vector<merge_column> final_columns = table_columns(final_table);
    merge_source walk = merge_source_of(record_table, final_columns, id_column);
    merge_source kept = merge_source_of(second_temp_table, final_columns, id_column);
    int ok = 1;
    for (int r = 0; r < walk_rows; ++r) ok = copy_row(walk, final_columns, r, r, id_column) && ok;
    int lines = kept_lines.count();
    for (int j = 0; j < lines; ++j) {
        ok = copy_row(kept, final_columns, j, walk_rows + j, id_column) && ok;
        ok = write_kept_line_labels(final_table, j, walk_rows + j) && ok;
    }
    records_written += lines;
    if (!ok) {
        message_printf("\nError: could not write the attribute table of %s.\n", output_file_path);
        report_output_write_failure();
        return WRITE_FAILED;
    }
    return 0;
}
