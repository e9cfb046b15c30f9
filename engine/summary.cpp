// Drawing summary queries. See summary.h.
//
// Design notes:
// - The text-style table is cleared before it is refilled, so a drawing without styles never shows the
//   previous drawing's first style through the lookup's index-0 fallback.
// - A TrueType file is outside input: every read is checked against the file, and the name taken is the first
//   full-name record of the Macintosh platform (language 0 preferred), cut to the summary field.
// - The report numbers the applications from 1 and lists every one of them.
#include "engine/summary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/launch.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/drawing.h"
#include "engine/walk.h"
#include "geometry/transform.h"

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

int registered_app_total;
xdata_app_record *full_app_list;      // collect_registered_apps allocates, free_app_tables frees
int full_app_count;
xdata_app_record *working_app_list;   // same size as full_app_list
int working_app_count;
xdata_app_record other_product_app;
int other_product_app_found;
char default_xdata_app_name[APP_NAME_SIZE] = "ADE";
double drawing_angbase;
int drawing_angdir;
point3d drawing_extmin;
point3d drawing_extmax;
char loaded_drawing_path[PATH_SIZE];
int64_t loaded_drawing_size;
text_style_entry text_style_table[MAX_TEXT_STYLES];
int text_style_count;
char truetype_fonts_folder[PATH_SIZE];
summary_hooks_rec summary_hooks;

namespace {

// The system's fonts folder where there is one (Windows), else "".
void default_fonts_folder(char *result)
{
    result[0] = '\0';
    if (!PLATFORM_IS_WINDOWS)
        return;
    const char *windows = std::getenv("WINDIR");
    if (windows == nullptr || *windows == '\0')
        windows = std::getenv("SystemRoot");
    if (windows == nullptr || *windows == '\0')
        return;
    char folder[PATH_SIZE];
    copy_bounded(folder, windows, PATH_SIZE - 1);
    path_add_backslash(folder);
    if (path_join(folder, "fonts", result))
        path_add_backslash(result);
}

} // namespace

// Back to the start.
void summary_reset()
{
    free_app_tables();
    registered_app_total = 0;
    other_product_app = xdata_app_record{};
    other_product_app_found = 0;
    copy_bounded(default_xdata_app_name, "ADE", APP_NAME_SIZE - 1);
    drawing_angbase = 0.0;
    drawing_angdir = 0;
    drawing_extmin = point3d{0, 0, 0};
    drawing_extmax = point3d{0, 0, 0};
    loaded_drawing_path[0] = '\0';
    loaded_drawing_size = 0;
    std::memset(text_style_table, 0, sizeof text_style_table);
    text_style_count = 0;
    default_fonts_folder(truetype_fonts_folder);
    summary_hooks = summary_hooks_rec{};
}

// ---------------------------------------------------------------------------------------------------------
// Loading for display and the header
// ---------------------------------------------------------------------------------------------------------

// Loads the selected drawing's summary.
int load_drawing_for_display(void *window)
{
    int interactive = !settings_batch_mode;
    // 1. The wait cursor.
    if (interactive)
        platform_busy_cursor(1);
    // 2. A different drawing resets the drawing state; every load resets the run state.
    if (interactive) {
        if (drawing_name_compare(drawing_input_path, loaded_drawing_path) != 0 && summary_hooks.reset_drawing_state)
            summary_hooks.reset_drawing_state(0);
        if (summary_hooks.reset_run_state)
            summary_hooks.reset_run_state();
    }
    // 3. Remember the drawing and its size.
    loaded_drawing_size = file_size(drawing_input_path);
    copy_bounded(loaded_drawing_path, drawing_input_path, PATH_SIZE - 1);
    // 4. The header, styles and applications.
    int result = 0;
    if (interactive) {
        result = read_drawing_header(0);
        if (result == 0)
            collect_styles_and_apps();
    }
    // 5. Done.
    if (interactive)
        platform_busy_cursor(0);
    return result;
}

// Reads the header variables.
int read_drawing_header(int unused)
{
    // 1. Open for queries.
    int result = drawing_open(DRAWING_OPEN_QUERY);
    if (result != 0)
        return result < 0 ? result : -result;
    // 2. The header record.
    dwgkit_get_header(dwghandle, header_vars_buffer);
    const dwgkit_header_vars &header = *header_vars_buffer;
    // 3. The UCS.
    point3d origin{header.ucsorg.x, header.ucsorg.y, header.ucsorg.z};
    ucs_transform_set(&origin, header.ucsxdir.x, header.ucsxdir.y);
    // 4. Angle base and direction.
    drawing_angbase = header.angbase;
    drawing_angdir = header.angdir;
    // 5. Extents.
    copy_drawing_extents(&header);
    return 0;
}

// EXTMIN and EXTMAX.
void copy_drawing_extents(const dwgkit_header_vars *header)
{
    drawing_extmin = point3d{header->extmin.x, header->extmin.y, header->extmin.z};
    drawing_extmax = point3d{header->extmax.x, header->extmax.y, header->extmax.z};
}

// Styles, then applications, then the two application choices that depend on them.
void collect_styles_and_apps()
{
    // 1. Styles.
    if (text_settings.ExplodeTextMethod && summary_hooks.rebuild_text_styles)
        text_style_count = summary_hooks.rebuild_text_styles();
    else
        collect_text_styles();
    // 2. Applications.
    collect_registered_apps(0);
    // 3. The conversion library's marker application, for the walk.
    marker_app_index = find_registered_app(MARKER_APP_NAME);
    // 4. The default XDATA application is one that occurs.
    if (working_app_count >= 1 && find_xdata_app(default_xdata_app_name) < 0)
        copy_bounded(default_xdata_app_name, working_app_list[0].name, APP_NAME_SIZE - 1);
}

// ---------------------------------------------------------------------------------------------------------
// Text styles
// ---------------------------------------------------------------------------------------------------------

namespace {

// Appends text to a summary field, cut to its 31 characters.
void append_summary(char *field, const char *text)
{
    std::size_t used = std::strlen(field);
    if (used < STYLE_SUMMARY_SIZE - 1)
        copy_bounded(field + used, text, static_cast<int>(STYLE_SUMMARY_SIZE - 1 - used));
}

// The style's XDATA: a 1000 text is the big font; a 1071 value appends its bold, italic and pitch codes.
void read_style_xdata(dwgkit_blobref xdata, text_style_entry *entry)
{
    dwgkit_blob *blob = dwgkit_blob_open(xdata);
    if (blob == nullptr)
        return;
    dwgkit_xdata_item &item = *xdata_item_buffer;
    while (dwgkit_blob_read_xdata_item(blob, &item)) {
        if (item.code == 1000) {
            copy_bounded(entry->summary_bigfont, item.text, STYLE_SUMMARY_SIZE - 1);
        } else if (item.code == 1071) {
            unsigned int v = static_cast<unsigned int>(item.value.long_value);
            char codes[48];
            std::snprintf(codes, sizeof codes, "|b%1d|i%1d|p%d|", static_cast<int>(v >> 25),
                          static_cast<int>((v >> 24) & 1u), static_cast<int>(v & 0xFFFFFFu));
            append_summary(entry->summary_bigfont, codes);
        }
    }
    dwgkit_blob_close(blob);
}

} // namespace

// The STYLE table into text_style_table.
int collect_text_styles()
{
    // 1. Empty table; at most 128 records.
    std::memset(text_style_table, 0, sizeof text_style_table);
    text_style_count = 0;
    if (dwghandle == nullptr)
        return 0;
    long n = dwgkit_style_count(dwghandle);
    if (n > MAX_TEXT_STYLES)
        n = MAX_TEXT_STYLES;
    if (n <= 0)
        return 0;
    // 2. Each record read fills the next entry.
    dwgkit_style_rec &record = table_record_buffer->style;
    dwgkit_style_rewind(dwghandle);
    int filled = 0;
    for (long i = 0; i < n; i++) {
        if (!dwgkit_style_next(dwghandle, &record))
            continue;
        text_style_entry &entry = text_style_table[filled];
        entry = text_style_entry{};
        copy_bounded(entry.style_name, record.name, STYLE_NAME_SIZE - 1);
        copy_bounded(entry.font_file, record.font_file, PATH_SIZE - 1);
        copy_bounded(entry.bigfont_file, record.bigfont_file, PATH_SIZE - 1);
        char file_name[PATH_SIZE] = "";
        path_file_name(record.font_file, file_name);
        copy_bounded(entry.summary_font, file_name, STYLE_SUMMARY_SIZE - 1);
        entry.style_flag4 = (record.flags & 4) ? 1 : 0;
        entry.has_bigfont = record.bigfont_file[0] != '\0' ? 128 : 0;
        entry.style_height = record.fixed_height < 1e-10 ? 0.2 : record.fixed_height;
        entry.style_width_factor = record.width_factor;
        entry.style_oblique = record.oblique;
        entry.style_handle = record.handle;
        // 3. The big font from the XDATA.
        if (record.xdblob != nullptr)
            read_style_xdata(record.xdblob, &entry);
        // 4. A TrueType font's full name.
        resolve_truetype_font(&entry);
        filled++;
    }
    // 5. The count.
    text_style_count = filled;
    return 0;
}

// The full name of a TrueType font named by the style.
void resolve_truetype_font(text_style_entry *entry)
{
    if (entry->summary_bigfont[0] != '\0' || !path_has_extension(entry->summary_font, ".ttf"))
        return;
    if (truetype_fonts_folder[0] == '\0')
        return;
    char path[PATH_SIZE];
    if (!path_join(truetype_fonts_folder, entry->summary_font, path))
        return;
    read_truetype_name(path, entry->summary_bigfont);
}

namespace {

// Big-endian fields of a TrueType file.
unsigned read_u16(const unsigned char *p)
{
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}
unsigned long read_u32(const unsigned char *p)
{
    return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
           (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

// Reads size bytes at offset; false when the file does not hold them.
bool read_at(std::FILE *file, long file_length, unsigned long offset, unsigned char *buffer, std::size_t size)
{
    if (offset > static_cast<unsigned long>(file_length) ||
        size > static_cast<std::size_t>(file_length) - offset)
        return false;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(buffer, 1, size, file) == size;
}

// The full name (name id 4) of the Macintosh platform (1) from the 'name' table at table_offset.
bool read_name_table(std::FILE *file, long file_length, unsigned long table_offset, std::string &result)
{
    unsigned char header[6];
    if (!read_at(file, file_length, table_offset, header, sizeof header))
        return false;
    unsigned record_count = read_u16(header + 2);
    unsigned long storage = table_offset + read_u16(header + 4);
    bool found = false;
    for (unsigned i = 0; i < record_count; i++) {
        unsigned char record[12];
        if (!read_at(file, file_length, table_offset + 6 + 12ul * i, record, sizeof record))
            break;
        unsigned platform = read_u16(record), language = read_u16(record + 4), name_id = read_u16(record + 6);
        if (platform != 1 || name_id != 4 || (found && language != 0))
            continue;
        // The name, cut to the field; a name the file does not hold is passed over.
        unsigned long offset = storage + read_u16(record + 10);
        unsigned long length = std::min<unsigned long>(read_u16(record + 8), STYLE_SUMMARY_SIZE - 1);
        unsigned char text[STYLE_SUMMARY_SIZE];
        if (!read_at(file, file_length, offset, text, length))
            continue;
        result.assign(reinterpret_cast<const char *>(text), length);
        if (language == 0)
            return true;
        found = true;
    }
    return found;
}

} // namespace

// The full name of a TrueType font file.
void read_truetype_name(const char *path, char *name)
{
    // 1. The file.
    std::FILE *file = platform_fopen(path, "rb");
    if (file == nullptr)
        return;
    std::fseek(file, 0, SEEK_END);
    long file_length = std::ftell(file);
    std::string result;
    // 2. The offset table.
    unsigned char offset_table[12];
    if (file_length > 0 && read_at(file, file_length, 0, offset_table, sizeof offset_table)) {
        unsigned tables = read_u16(offset_table + 4);
        if (tables > TRUETYPE_MAX_TABLES)
            tables = TRUETYPE_MAX_TABLES;
        // 3. The directory, up to the 'name' table.
        for (unsigned i = 0; i < tables; i++) {
            unsigned char entry[16];
            if (!read_at(file, file_length, 12 + 16ul * i, entry, sizeof entry))
                break;
            if (std::memcmp(entry, "name", 4) == 0) {
                read_name_table(file, file_length, read_u32(entry + 8), result);
                break;
            }
        }
    }
    // 4. The name, cut to the field ("" when the file holds none).
    std::fclose(file);
    copy_bounded(name, result.c_str(), STYLE_SUMMARY_SIZE - 1);
}

// ---------------------------------------------------------------------------------------------------------
// Registered applications
// ---------------------------------------------------------------------------------------------------------

// Reads the application table and finds the applications that carry XDATA.
int collect_registered_apps(int unused)
{
    // 1. Open for queries.
    int result = drawing_open(DRAWING_OPEN_QUERY);
    if (result != 0)
        return result < 0 ? result : -result;
    // 2. The total; counts cleared.
    registered_app_total = static_cast<int>(dwgkit_appid_count(dwghandle));
    full_app_count = 0;
    working_app_count = 0;
    other_product_app_found = 0;
    if (registered_app_total < 1)
        return 0;
    // 3. The two lists.
    free_app_tables();
    full_app_list = static_cast<xdata_app_record *>(std::calloc(registered_app_total, sizeof(xdata_app_record)));
    working_app_list =
        static_cast<xdata_app_record *>(std::calloc(registered_app_total, sizeof(xdata_app_record)));
    if (full_app_list == nullptr || working_app_list == nullptr) {
        free_app_tables();
        return DRAWING_NO_MEMORY;
    }
    dwgkit_appid_rec &record = table_record_buffer->appid;
    dwgkit_appid_rewind(dwghandle);
    for (int i = 0; i < registered_app_total && dwgkit_appid_next(dwghandle, &record); i++) {
        if (record.deleted)
            continue;
        xdata_app_record *target = &full_app_list[full_app_count];
        if (drawing_name_compare(record.name, OTHER_PRODUCT_APP_NAME) == 0) {
            target = &other_product_app;
            other_product_app_found = 1;
        } else {
            full_app_count++;
        }
        target->handle = record.handle;
        copy_bounded(target->name, record.name, APP_NAME_SIZE - 1);
        target->present = 0;
    }
    // 4. The applications that occur in model-space XDATA.
    census_xdata_apps(full_app_count);
    working_app_count = compact_xdata_apps(full_app_count);
    // 5. The other product's information block.
    if (other_product_app_found && summary_hooks.read_xdata_info_block)
        summary_hooks.read_xdata_info_block();
    return 0;
}

// Writes the report and opens it.
void show_registered_apps(void *window)
{
    char path[PATH_SIZE] = "";
    path_folder(profile_file_path, path);
    char list_path[PATH_SIZE];
    if (!path_join(path, APPS_LIST_FILE_NAME, list_path))
        return;
    write_registered_apps_list(full_app_count, list_path);
    launch_program_with_document(window, path_settings.Editor, list_path, "");
}

// The report lines.
void write_registered_apps_list(int n, const char *path)
{
    std::FILE *file = platform_fopen(path, "wb");
    if (file == nullptr)
        return;
    char line[APP_NAME_SIZE + 64];
    std::snprintf(line, sizeof line, "Total Number of Registered Applications = %3d\n", n);
    output_write_crlf(file, line);
    output_write_crlf(file, "---------------------------------------------\n");
    for (int i = 1; i <= n && i <= full_app_count; i++) {
        std::snprintf(line, sizeof line, "%3d        %s\n", i, full_app_list[i - 1].name);
        output_write_crlf(file, line);
    }
    std::fclose(file);
}

// The style of a handle.
// 1 when the style name is STANDARD in any case.
static int is_standard_style_name(const char *name)
{
    const char *word = "STANDARD";
    for (; *word; ++word, ++name)
        if (std::toupper(static_cast<unsigned char>(*name)) != *word) return 0;
    return *name == '\0';
}

int lookup_style_by_handle(const dwgkit_handle *handle, char *style_name, char *summary_font,
                           char *summary_bigfont)
{
    int count = text_style_count < MAX_TEXT_STYLES ? text_style_count : MAX_TEXT_STYLES;
    int index = -1;
    if (handle != nullptr && !dwgkit_handle_is_null(handle))
        for (int i = 0; i < count && index < 0; i++)
            if (dwgkit_handle_equal(&text_style_table[i].style_handle, handle)) index = i;
    if (index >= 0) {
        const text_style_entry &entry = text_style_table[index];
        copy_bounded(style_name, entry.style_name, STYLE_NAME_SIZE - 1);
        copy_bounded(summary_font, entry.summary_font, STYLE_SUMMARY_SIZE - 1);
        copy_bounded(summary_bigfont, entry.summary_bigfont, STYLE_SUMMARY_SIZE - 1);
        return index;
    }
    // A style the table does not hold is drawn in STANDARD: its name, and its fonts when the table has it
    // (another entry's fonts would describe a style the text does not use).
    copy_bounded(style_name, "STANDARD", STYLE_NAME_SIZE - 1);
    summary_font[0] = summary_bigfont[0] = '\0';
    for (int i = 0; i < count; i++)
        if (is_standard_style_name(text_style_table[i].style_name)) {
            copy_bounded(summary_font, text_style_table[i].summary_font, STYLE_SUMMARY_SIZE - 1);
            copy_bounded(summary_bigfont, text_style_table[i].summary_bigfont, STYLE_SUMMARY_SIZE - 1);
            break;
        }
    return -1;
}

// Frees the application lists.
void free_app_tables()
{
    std::free(full_app_list);
    std::free(working_app_list);
    full_app_list = nullptr;
    working_app_list = nullptr;
    full_app_count = 0;
    working_app_count = 0;
}

namespace {

// Index of the named application in a list, -1 when absent or the name is empty.
int find_app(const xdata_app_record *list, int count, const char *name)
{
    if (list == nullptr || name == nullptr || name[0] == '\0')
        return -1;
    for (int i = 0; i < count; i++)
        if (drawing_name_compare(list[i].name, name) == 0)
            return i;
    return -1;
}

} // namespace

int find_xdata_app(const char *name)
{
    return find_app(working_app_list, working_app_count, name);
}

int find_registered_app(const char *name)
{
    return find_app(full_app_list, full_app_count, name);
}
