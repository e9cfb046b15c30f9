// Lines kept in memory for the text-to-line mode: keeping them during the walk, appending them to the
// shapefile after it, and merging the two temporary tables into the output's table.
#include "engine/memory_lines.h"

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

void free_kept_lines() {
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
    static char buffer[1 << 20];
    std::setvbuf(kept_lines.spill, buffer, _IOFBF, sizeof buffer);
    copy_bounded(kept_lines.spill_path, path, PATH_SIZE - 1);
    return 1;
}

// One kept line in the spill file: its type, its point count, then the X, Y and (3D) Z arrays.
static bool spill_line(int type, int n) {
    int head[2] = {type, n};
    bool ok = std::fwrite(head, sizeof head, 1, kept_lines.spill) == 1 &&
              std::fwrite(vertex_buffer.x, sizeof(double), n, kept_lines.spill) == static_cast<size_t>(n) &&
              std::fwrite(vertex_buffer.y, sizeof(double), n, kept_lines.spill) == static_cast<size_t>(n);
    if (ok && output_settings.flg3D)
        ok = std::fwrite(vertex_buffer.z, sizeof(double), n, kept_lines.spill) == static_cast<size_t>(n);
    return ok;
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

int write_memory_lines() {
    if (kept_lines.count() == 0) return 0;
    std::FILE *spill = kept_lines.spill;
    if (!spill || std::fflush(spill) != 0 || std::fseek(spill, 0, SEEK_SET) != 0) return WRITE_FAILED;
    std::vector<double> x, y, z;
    bool three_d = output_settings.flg3D != 0;
    for (int j = 0; j < kept_lines.count(); ++j) {
        int head[2];
        bool ok = std::fread(head, sizeof head, 1, spill) == 1 && head[1] >= 0;
        int n = ok ? head[1] : 0;
        if (ok) {
            x.resize(n);
            y.resize(n);
            z.assign(n, 0.0);
            ok = std::fread(x.data(), sizeof(double), n, spill) == static_cast<size_t>(n) &&
                 std::fread(y.data(), sizeof(double), n, spill) == static_cast<size_t>(n) &&
                 (!three_d || std::fread(z.data(), sizeof(double), n, spill) == static_cast<size_t>(n));
        }
        int index = -1;
        if (ok) {
            // A line with a point the projection cannot take keeps its row as a null shape.
            int type = project_run(x.data(), y.data(), n) > 0 ? SHPT_NULL : head[0];
            SHPObject *object = SHPCreateSimpleObject(type, type == SHPT_NULL ? 0 : n, x.data(), y.data(),
                                                      head[0] == SHPT_ARCZ && three_d ? z.data() : nullptr);
            index = object && shape_file_handle ? SHPWriteObject(shape_file_handle, -1, object) : -1;
            if (object) SHPDestroyObject(object);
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
