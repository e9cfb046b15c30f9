// Output file set of a Shapefile output: creation and closing of the .shp/.shx/.dbf through shapelib, the
// temporary tables of the in-memory line mode, the column list and the duplicate-name check.
#include "engine/output_set.h"

#include <cstdio>
#include <cstring>
#include <cctype>

#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"

SHPHandle shape_file_handle = nullptr;
DBFHandle record_table = nullptr;
DBFHandle final_table = nullptr;
DBFHandle second_temp_table = nullptr;
char temp_table_path[PATH_SIZE] = "";
char temp_table0_path[PATH_SIZE] = "";
attrib_field_def output_field_table[MAX_OUTPUT_COLUMNS];

// Puts the module back to its start; open handles are closed (not deleted) so a test never leaks them.
void output_set_reset() {
    dbf_close_handle(&record_table);
    shp_close_handle(&shape_file_handle);
    dbf_close_handle(&final_table);
    dbf_close_handle(&second_temp_table);
    temp_table_path[0] = '\0';
    temp_table0_path[0] = '\0';
    std::memset(output_field_table, 0, sizeof output_field_table);
}

// In-memory line mode: TransInMemory with a Shapefile line output.
int memory_mode_in_force() {
    return output_settings.TransInMemory && output_settings.SaveFileType == SAVE_SHAPEFILE &&
           output_kind == KIND_LINES;
}

// The output path with its extension replaced by suffix ("_tmp.dbf"): the real extension is removed, so a
// name without a three-letter extension is never cut into. 0 when the result does not fit.
static int temp_table_name(const char *output_path, const char *suffix, char *result) {
    char base[PATH_SIZE];
    copy_bounded(base, output_path, PATH_SIZE - 1);
    path_change_extension(base, "");
    if (std::strlen(base) + std::strlen(suffix) >= PATH_SIZE) {
        result[0] = '\0';
        return 0;
    }
    std::snprintf(result, PATH_SIZE, "%s%s", base, suffix);
    return 1;
}

// Creates the set. Each handle is stored the moment it exists, so a later failure leaves nothing that
// close_output_files cannot close and delete.
int open_output_files(const char *output_path) {
    temp_table_path[0] = '\0';
    temp_table0_path[0] = '\0';
    int memory = memory_mode_in_force();
    if (memory) {
        char path[PATH_SIZE];
        if (!temp_table_name(output_path, "_tmp.dbf", path)) {
            trace_printf("Output path too long: %s\n", output_path);
            return -1;
        }
        record_table = create_dbf_or_report(path);
        if (!record_table) return -1;
        copy_bounded(temp_table_path, path, PATH_SIZE - 1);
        if (!temp_table_name(output_path, "_tmp0.dbf", path)) return -1;
        second_temp_table = create_dbf_or_report(path);
        if (!second_temp_table) return -1;
        copy_bounded(temp_table0_path, path, PATH_SIZE - 1);
    }
    char table_path[PATH_SIZE];
    copy_bounded(table_path, output_path, PATH_SIZE - 1);
    path_change_extension(table_path, "dbf");
    DBFHandle table = create_dbf_or_report(table_path);
    if (!table) return -1;
    if (memory)
        final_table = table;
    else
        record_table = table;
    shape_file_handle = create_shp_or_report(output_path, output_shape_type);
    if (!shape_file_handle) return -1;
    return 0;
}

// Closes in the fixed order and removes the temporary tables (kept for a look when tracing).
void close_output_files() {
    dbf_close_handle(&record_table);
    shp_close_handle(&shape_file_handle);
    dbf_close_handle(&final_table);
    dbf_close_handle(&second_temp_table);
    char *paths[2] = {temp_table_path, temp_table0_path};
    for (char *path : paths) {
        if (!path[0]) continue;
        if (!diagnostic_settings.trace) platform_remove_file(path);
        path[0] = '\0';
    }
}

// DBFCreate with the "open in another application" message on failure.
DBFHandle create_dbf_or_report(const char *path) {
    DBFHandle table = DBFCreate(path);
    if (!table) {
        char text[2 * PATH_SIZE + 100];
        std::snprintf(text, sizeof text, "DBFCreate (%s) failed.\nIs the file %s open in another application?\n",
                      path, path);
        trace_printf("%s", text);
        error_display(text, 1);
    }
    return table;
}

// SHPCreate with a trace line on failure.
SHPHandle create_shp_or_report(const char *path, int shape_type) {
    SHPHandle shape_file = SHPCreate(path, shape_type);
    if (!shape_file) trace_printf("Create shapefile (%s) failed.\n", path);
    return shape_file;
}

// Records the column and adds it to the table; an index beyond the 255 rows is refused like a column that
// shapelib refuses.
int add_dbf_field(DBFHandle table, int index, const char *name, const char *header_name, int type, int width,
                  int decimals) {
    if (index < 0 || index >= MAX_OUTPUT_COLUMNS) {
        trace_printf("ERROR could not add DBF Field %s\n", name);
        return -1;
    }
    attrib_field_def &row = output_field_table[index];
    std::memset(&row, 0, sizeof row);
    row.enabled = 1;
    copy_bounded(row.name, name, FIELD_KEY_SIZE - 1);
    copy_bounded(row.full_name, header_name ? header_name : name, FIELD_FULL_NAME_SIZE - 1);
    row.type = type;
    row.width = width < 1 ? 40 : width;
    row.decimals = type == FIELD_DOUBLE ? decimals : 0;
    row.dbf_index = index;
    if (output_settings.SaveFileType == SAVE_XYZ) return index;
    int result = -1;
    if (table) result = DBFAddField(table, row.name, static_cast<DBFFieldType>(type), row.width, row.decimals);
    if (result < 0) {
        trace_printf("ERROR could not add DBF Field %s\n", row.name);
        return -1;
    }
    return result;
}

// 1 when the two names are equal without regard to letter case.
static int names_equal_nocase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return 0;
    return *a == *b;
}

// Compares every pair of column names without regard to case.
int check_duplicate_dbf_fields(DBFHandle table) {
    if (!table) return 0;
    int count = DBFGetFieldCount(table);
    for (int i = 0; i + 1 < count; ++i) {
        char a[XBASE_FLDNAME_LEN_READ + 1] = "";
        DBFGetFieldInfo(table, i, a, nullptr, nullptr);
        for (int j = i + 1; j < count; ++j) {
            char b[XBASE_FLDNAME_LEN_READ + 1] = "";
            DBFGetFieldInfo(table, j, b, nullptr, nullptr);
            if (names_equal_nocase(a, b)) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "Error: 2 fields both have the name:  '%s'.\nGo back and give one of the fields a "
                              "new name.",
                              b);
                platform_message_box(nullptr, text, "Error", PLATFORM_MB_OK | PLATFORM_MB_ICONEXCLAMATION,
                                     PLATFORM_IDOK);
                return -1;
            }
        }
    }
    return 0;
}

void dbf_close_handle(DBFHandle *table) {
    if (*table) DBFClose(*table);
    *table = nullptr;
}

void shp_close_handle(SHPHandle *shape_file) {
    if (*shape_file) SHPClose(*shape_file);
    *shape_file = nullptr;
}
