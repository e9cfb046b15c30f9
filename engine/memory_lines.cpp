// Lines kept in memory for the text-to-line mode: keeping them during the walk, appending them to the
// shapefile after it, and merging the two temporary tables into the output's table.
#include "engine/memory_lines.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/attrib_tables.h"
#include "core/buffers.h"
#include "core/platform.h"
#include "core/utils.h"
#include "core/output.h"
#include "core/settings.h"
#include "engine/handlers_pending.h"
#include "engine/output_set.h"
#include "engine/run.h"
#include "engine/writers.h"

kept_lines_rec kept_lines = {nullptr, "", {}};

// Kept lines waiting in memory for the spill file: one fwrite per block, not three or four per line.
static std::vector<char> spill_pending;
constexpr size_t SPILL_BLOCK = 1 << 20;

void free_kept_lines() {
    spill_pending.clear();
    spill_pending.shrink_to_fit();
    if (kept_lines.spill) std::fclose(kept_lines.spill);
    if (kept_lines.spill_path[0]) platform_remove_file(kept_lines.spill_path);
    kept_lines.spill = nullptr;
    kept_lines.spill_path[0] = '\0';
    kept_lines.starts.clear();
    kept_lines.starts.shrink_to_fit();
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
        message_printf("\nError: could not create %s.\n", path);
        return 0;
    }
    spill_pending.clear();
    spill_pending.reserve(SPILL_BLOCK);
    copy_bounded(kept_lines.spill_path, path, PATH_SIZE - 1);
    return 1;
}

// Writes the pending block to the spill file. false when the file could not take it.
static bool flush_spill() {
    bool ok = spill_pending.empty() ||
              std::fwrite(spill_pending.data(), 1, spill_pending.size(), kept_lines.spill) == spill_pending.size();
    spill_pending.clear();
    return ok;
}

// Appends bytes to the pending block.
static void spill_append(const void *bytes, size_t size) {
    const char *p = static_cast<const char *>(bytes);
    spill_pending.insert(spill_pending.end(), p, p + size);
}

// One kept line in the spill file: its type, its point count, then the X, Y and (3D) Z arrays. The line
// goes into the pending block, which reaches the file when it is full. false when the file refused a block.
static bool spill_line(int type, int n) {
    size_t size = sizeof(int) * 2 + sizeof(double) * static_cast<size_t>(n) * (output_settings.flg3D ? 3 : 2);
    if (spill_pending.size() + size > SPILL_BLOCK && !flush_spill()) return false;
    int head[2] = {type, n};
    spill_append(head, sizeof head);
    spill_append(vertex_buffer.x, sizeof(double) * n);
    spill_append(vertex_buffer.y, sizeof(double) * n);
    if (output_settings.flg3D) spill_append(vertex_buffer.z, sizeof(double) * n);
    return true;
}

int keep_memory_line(int n) {
    if (writers_error) return 0;
    if (!kept_lines.spill && !open_spill()) {
        writers_error = WRITE_FAILED;
        return 0;
    }
    int row = kept_lines.count();
    if (!spill_line(polyline_shape_type(), n)) {
        writers_error = WRITE_FAILED;
        message_printf("\nError: could not write %s.\n", kept_lines.spill_path);
        return 0;
    }
    kept_lines.starts.push_back(n);
    int ok = write_user_table_fields(second_temp_table, row, 0);
    ok = write_standard_fields(second_temp_table, row) && ok;
    ok = write_xdata_fields(second_temp_table, row) && ok;
    ok = write_user_table_fields(second_temp_table, row, -1) && ok;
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
    int part_start = 0;
    int part_type = SHPP_RING;
    std::vector<double> zeros;  // the Z or M of a line without them

    // The object of a line of n > 0 points of a polyline type; z null for none.
    SHPObject *fill(int type, int n, double *x, double *y, double *z) {
        if (static_cast<int>(zeros.size()) < n) zeros.assign(n, 0.0);
        std::memset(&object, 0, sizeof object);
        object.nSHPType = type;
        object.nShapeId = -1;
        object.nParts = 1;
        object.panPartStart = &part_start;
        object.panPartType = &part_type;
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
static int write_kept_line(reused_line_object &reused, int type, int n, double *x, double *y, double *z) {
    if (!shape_file_handle) return -1;
    bool polyline = type == SHPT_ARC || type == SHPT_ARCZ || type == SHPT_ARCM;
    if (polyline && n > 0) return SHPWriteObject(shape_file_handle, -1, reused.fill(type, n, x, y, z));
    SHPObject *object = SHPCreateSimpleObject(type, type == SHPT_NULL ? 0 : n, x, y, z);
    int index = object ? SHPWriteObject(shape_file_handle, -1, object) : -1;
    if (object) SHPDestroyObject(object);
    return index;
}

int write_memory_lines() {
    if (kept_lines.count() == 0) return 0;
    std::FILE *spill = kept_lines.spill;
    if (!spill || !flush_spill() || std::fflush(spill) != 0 || std::fseek(spill, 0, SEEK_SET) != 0)
        return WRITE_FAILED;
    spill_reader reader(spill);
    reused_line_object reused;
    std::vector<double> x, y, z;
    bool three_d = output_settings.flg3D != 0;
    for (int j = 0; j < kept_lines.count(); ++j) {
        int head[2];
        bool ok = reader.take(head, sizeof head) && head[1] >= 0;
        int n = ok ? head[1] : 0;
        if (ok) {
            x.resize(n);
            y.resize(n);
            z.assign(n, 0.0);
            size_t bytes = sizeof(double) * static_cast<size_t>(n);
            ok = reader.take(x.data(), bytes) && reader.take(y.data(), bytes) &&
                 (!three_d || reader.take(z.data(), bytes));
        }
        int index = -1;
        if (ok) {
            // A line with a point the projection cannot take keeps its row as a null shape.
            int type = project_run(x.data(), y.data(), n) > 0 ? SHPT_NULL : head[0];
            index = write_kept_line(reused, type, n, x.data(), y.data(),
                                    head[0] == SHPT_ARCZ && three_d ? z.data() : nullptr);
        }
        if (index < 0) {
            trace_printf("Error: could not write kept line %d.\n", j);
            message_printf("\nError: could not write a line to %s.\n", output_file_path);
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

// Copies row from of source into row to of final_table, column by column name; the ID column numbers the
// final rows one after another, so walk shapes and kept lines never share a number.
static int copy_row(DBFHandle source, int from, int to, const std::vector<int> &map, int id_column) {
    int ok = 1;
    int count = DBFGetFieldCount(final_table);
    for (int f = 0; f < count; ++f) {
        if (f == id_column) {
            ok = write_int_field(final_table, to, f, to + 1) && ok;
            continue;
        }
        int s = map[f];
        if (s < 0 || from >= DBFGetRecordCount(source)) {
            DBFWriteNULLAttribute(final_table, to, f);
            continue;
        }
        switch (DBFGetFieldInfo(final_table, f, nullptr, nullptr, nullptr)) {
        case FTString: {
            const char *text = DBFReadStringAttribute(source, from, s);
            std::string value = text && text[0] ? text : " ";
            ok = DBFWriteStringAttribute(final_table, to, f, value.c_str()) && ok;
            break;
        }
        case FTInteger:
            ok = write_int_field(final_table, to, f, DBFReadIntegerAttribute(source, from, s)) && ok;
            break;
        case FTDouble:
            DBFWriteDoubleAttribute(final_table, to, f, DBFReadDoubleAttribute(source, from, s));
            break;
        default:
            DBFWriteNULLAttribute(final_table, to, f);
            break;
        }
    }
    return ok;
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

int merge_attribute_tables() {
    if (!final_table || !record_table || !second_temp_table) return 0;
    int columns = add_attribute_fields(final_table, texts_collected, insert_pass_active);
    if (columns < 0) return -1;
    int id_column = standard_attrib_table[STD_ID].enabled
                        ? column_by_name(final_table, standard_attrib_table[STD_ID].name)
                        : -1;
    int walk_rows = records_written;
    std::vector<int> walk_map = map_columns(record_table);
    std::vector<int> kept_map = map_columns(second_temp_table);
    int ok = 1;
    for (int r = 0; r < walk_rows; ++r) ok = copy_row(record_table, r, r, walk_map, id_column) && ok;
    int lines = kept_lines.count();
    for (int j = 0; j < lines; ++j) ok = copy_row(second_temp_table, j, walk_rows + j, kept_map, id_column) && ok;
    records_written += lines;
    if (!ok) {
        message_printf("\nError: could not write the attribute table of %s.\n", output_file_path);
        return WRITE_FAILED;
    }
    return 0;
}
