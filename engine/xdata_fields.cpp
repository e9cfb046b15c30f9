// XDATA columns: field discovery over model space in the five layouts, the column definitions, the field
// selection, the writers of an entity's XDATA values, and the _INFO_XDATA block.
//
// Decisions beyond the plain description:
// - Discovery and writing classify the items of an entity alike (one reader of the configured
//   application's items, one classifier of value items), so that in the numbered and URL layouts a value
//   is always written to the field discovery gave it, and in the named-pairs layout only items in value
//   position set a field's type (a number in name position would otherwise turn a real column into an
//   integer one and cut its values).
// - A value goes only into a column the layout added for this output: a field that is selected but got no
//   column (list full) never writes into the index of another column.
// - A record takes the XDATA of the entity its HANDLE column names when that is not the current entity: a
//   heavy POLYLINE is written when its SEQEND (or a VERTEX) is current, an INSERT's point after its ATTRIBs
//   were read, and an expanded block's entities as the INSERT's records (their fields were found in model
//   space, so the INSERT's XDATA is what they show). That entity is looked up by its handle.
// - Naming a field beyond the end of the table (the URL layout's three fields) adds the fields up to it.
#include "engine/xdata_fields.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/attrib_tables.h"
#include "core/drawing_settings.h"
#include "core/output.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/attrib_values.h"
#include "engine/drawing.h"
#include "engine/handlers_polyline.h"
#include "engine/run.h"
#include "engine/summary.h"
#include "engine/walk.h"

xdata_field_def xdata_fields[MAX_XDATA_FIELDS];
found_column_rec xdata_field_columns[MAX_XDATA_FIELDS];
int xdata_field_count = -1;
std::string xdata_info_names[MAX_XDATA_FIELDS];
int xdata_info_count = 0;
dwgkit_handle xdata_app_handle;

// The application, layout and drawing the table was built for.
static std::string built_app_name;
static int built_layout = 0;
static std::string built_drawing;
// The model-space list opened by open_entity_list.
static dwgkit_entity_list *scan_list = nullptr;
// The hook the drawing reset had before ours, called after ours.
static void (*previous_forget_hook)() = nullptr;

void xdata_fields_reset() {
    for (int i = 0; i < MAX_XDATA_FIELDS; ++i) {
        xdata_fields[i] = xdata_field_def{};
        xdata_field_columns[i] = found_column_rec{};
        xdata_info_names[i].clear();
    }
    xdata_field_count = -1;
    xdata_info_count = 0;
    std::memset(&xdata_app_handle, 0, sizeof xdata_app_handle);
    built_app_name.clear();
    built_layout = 0;
    built_drawing.clear();
    scan_list = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------------------------------------

static std::string upper_cut(const std::string &text, size_t limit) {
    std::string s = text.substr(0, limit);
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

static int equal_nocase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return 0;
    return *a == *b;
}

static int current_layout() { return xdata_settings.xdataformat; }

// 1 when the _INFO_XDATA names apply to field i.
static int info_name_applies(int i) {
    return other_product_app_found && i >= 0 && i < xdata_info_count && i < MAX_XDATA_FIELDS &&
           !xdata_info_names[i].empty();
}

std::string default_field_name(int i) {
    if (info_name_applies(i)) return xdata_info_names[i];
    char name[32];
    std::snprintf(name, sizeof name, "Field %d", i + 1);
    return name;
}

std::string default_url_field_name(int i) {
    static const char *const url_names[] = {"URL", "URL_DESC", "URL_REL"};
    if (info_name_applies(i)) return xdata_info_names[i];
    if (i >= 0 && i < 3) return url_names[i];
    return default_field_name(i);
}

// The column names of field i from its name.
static void set_column_names(int i) {
    attrib_field_def &f = xdata_field_columns[i].field;
    std::string upper = upper_cut(xdata_fields[i].name, XDATA_FIELD_NAME_LIMIT);
    copy_bounded(f.key, upper.c_str(), FIELD_KEY_SIZE - 1);
    copy_bounded(f.name, upper.c_str(), FIELD_KEY_SIZE - 1);
    copy_bounded(f.full_name, upper.c_str(), XDATA_HEADER_NAME_LIMIT);
}

// A cleared field i named name.
static void create_field(int i, const char *name) {
    xdata_fields[i] = xdata_field_def{};
    xdata_fields[i].name.assign(name ? name : "", 0, XDATA_FIELD_NAME_LIMIT);
    xdata_fields[i].width = XDATA_START_WIDTH;
    xdata_field_columns[i] = found_column_rec{};
    set_column_names(i);
    xdata_info_names[i] = xdata_fields[i].name;
}

// ---------------------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------------------

int find_or_add_xdata_field(const char *name) {
    if (!name) return -1;
    if (xdata_field_count < 0) xdata_field_count = 0;
    for (int i = 0; i < xdata_field_count; ++i)
        if (equal_nocase(xdata_fields[i].name.c_str(), name)) return i;
    if (xdata_field_count >= MAX_XDATA_FIELDS) return -1;
    create_field(xdata_field_count, name);
    return xdata_field_count++;
}

int find_selected_xdata_field(const char *name) {
    if (!name) return -1;
    for (int i = 0; i < xdata_field_count; ++i)
        if (xdata_fields[i].selected && equal_nocase(xdata_fields[i].name.c_str(), name)) return i;
    return -1;
}

const char *xdata_field_name(int index) {
    if (index < 0 || index >= xdata_field_count) return nullptr;
    return xdata_fields[index].name.c_str();
}

int xdata_field_selected(int index) {
    if (index < 0 || index >= xdata_field_count) return 0;
    return xdata_fields[index].selected;
}

void select_xdata_field(int index, int on) {
    if (index < 0 || index >= xdata_field_count) return;
    xdata_fields[index].selected = on ? 1 : 0;
    xdata_field_columns[index].selected = xdata_fields[index].selected;
}

void set_xdata_field_name(int index, const char *name) {
    if (index < 0 || index >= MAX_XDATA_FIELDS || !name) return;
    if (xdata_field_count < 0) xdata_field_count = 0;
    while (xdata_field_count <= index) {
        create_field(xdata_field_count, default_field_name(xdata_field_count).c_str());
        ++xdata_field_count;
    }
    xdata_fields[index].name.assign(name, 0, XDATA_FIELD_NAME_LIMIT);
    set_column_names(index);
}

int selected_xdata_field_count() {
    int n = 0;
    for (int i = 0; i < xdata_field_count; ++i) n += xdata_fields[i].selected ? 1 : 0;
    return n;
}

// Notes one value of kind with its text for field i.
static void note_value(int i, int kind, const char *text) {
    if (i < 0 || i >= xdata_field_count) return;
    xdata_field_def &f = xdata_fields[i];
    ++f.count;
    f.value_type = kind;
    int length = static_cast<int>(std::strlen(text ? text : ""));
    if (length > f.width) f.width = length;
    if (f.width > XDATA_FIELD_WIDTH_LIMIT) f.width = XDATA_FIELD_WIDTH_LIMIT;
}

void set_xdata_column_types() {
    for (int i = 0; i < xdata_field_count; ++i) {
        attrib_field_def &c = xdata_field_columns[i].field;
        const xdata_field_def &f = xdata_fields[i];
        c.enabled = 1;
        c.dbf_index = 0;
        c.decimals = 0;
        switch (f.value_type) {
        case XDATA_VALUE_INTEGER:
            c.type = FIELD_INTEGER;
            c.width = f.width + 4;
            break;
        case XDATA_VALUE_REAL:
            c.type = FIELD_DOUBLE;
            c.width = (f.width > 6 ? f.width : 6) + 4;
            c.decimals = 6;
            break;
        default:
            c.type = FIELD_CHARACTER;
            c.width = f.width + 4;
            break;
        }
        if (c.width > FIELD_MAX_WIDTH) c.width = FIELD_MAX_WIDTH;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Reading an entity's XDATA
// ---------------------------------------------------------------------------------------------------------

// One item of the configured application, its value in the forms the writers take.
struct xdata_value_item {
    int code;         // group code
    int kind;         // xdata_value_kind; -1 for an item that is not a value (1004 raw bytes are text)
    std::string text; // the text, or the number formatted
    int int_value;
    double double_value;
};

static int is_text_code(int code) { return code == 1000 || (code >= 1003 && code <= 1009); }
static int is_real_code(int code) { return code >= 1010 && code <= 1059; }
static int is_int_code(int code) { return code >= 1060 && code <= 1071; }

// The items of the configured application in the XDATA ref (1002 groups read over).
static std::vector<xdata_value_item> read_app_items(dwgkit_blobref ref) {
    std::vector<xdata_value_item> items;
    dwgkit_blob *blob = dwgkit_blob_open(ref);
    if (!blob) return items;
    std::unique_ptr<dwgkit_xdata_item> item(new dwgkit_xdata_item());
    int inside = 0;
    while (dwgkit_blob_read_xdata_item(blob, item.get())) {
        int code = item->code;
        if (code == 1001) {
            inside = dwgkit_handle_equal(&item->value.handle, &xdata_app_handle);
            continue;
        }
        if (!inside || code == 1002) continue;
        xdata_value_item v{code, -1, "", 0, 0.0};
        char number[64];
        if (is_text_code(code)) {
            v.kind = XDATA_VALUE_TEXT;
            size_t n = item->text_length > 0 ? static_cast<size_t>(item->text_length) : 0;
            v.text.assign(item->text, strnlen(item->text, n < sizeof item->text ? n : sizeof item->text - 1));
        } else if (is_real_code(code)) {
            v.kind = XDATA_VALUE_REAL;
            v.double_value = item->value.reals[0];
            std::snprintf(number, sizeof number, "%lf", v.double_value);
            v.text = number;
        } else if (is_int_code(code)) {
            v.kind = XDATA_VALUE_INTEGER;
            v.int_value = code == 1071 ? item->value.long_value : item->value.short_value;
            std::snprintf(number, sizeof number, "%d", v.int_value);
            v.text = number;
        }
        items.push_back(v);
    }
    dwgkit_blob_close(blob);
    return items;
}

// ---------------------------------------------------------------------------------------------------------
// Discovery
// ---------------------------------------------------------------------------------------------------------

// Layout 1: name=value texts.
static void discover_named_texts(const std::vector<xdata_value_item> &items) {
    for (const xdata_value_item &v : items) {
        if (v.code != 1000) continue;
        size_t eq = v.text.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        int i = find_or_add_xdata_field(v.text.substr(0, eq).c_str());
        note_value(i, XDATA_VALUE_TEXT, v.text.c_str() + eq + 1);
    }
}

// Layout 2: name, value pairs.
static void discover_pairs(const std::vector<xdata_value_item> &items) {
    int current = -1;
    bool name_position = true;
    for (size_t k = 0; k < items.size(); ++k) {
        const xdata_value_item &v = items[k];
        if (name_position) {
            current = -1;
            if (v.code == 1000) {
                if (v.text.find('=') == std::string::npos) {
                    current = find_or_add_xdata_field(v.text.c_str());
                    note_value(current, XDATA_VALUE_TEXT, "");
                } else {
                    ++k;  // the item after a dropped name is read over
                    continue;
                }
            }
        } else if (current >= 0 && v.kind >= 0 && v.code != 1004) {
            note_value(current, v.kind, v.text.c_str());
        }
        name_position = !name_position;
    }
}

// The value items of the numbered layouts: texts (no raw bytes), reals and integers.
static int is_value_item(const xdata_value_item &v) { return v.kind >= 0 && v.code != 1004; }

// Layout 3: the first value of the entity, field 0.
static void discover_first_value(const std::vector<xdata_value_item> &items) {
    for (const xdata_value_item &v : items) {
        if (!is_value_item(v)) continue;
        std::string name = xdata_field_count > 0 ? xdata_fields[0].name : default_field_name(0);
        note_value(find_or_add_xdata_field(name.c_str()), v.kind, v.text.c_str());
        return;
    }
}

// Layout 4: the k-th value, field k.
static void discover_numbered(const std::vector<xdata_value_item> &items) {
    int k = 0;
    for (const xdata_value_item &v : items) {
        if (!is_value_item(v)) continue;
        if (k >= MAX_XDATA_FIELDS) return;
        std::string name = k < xdata_field_count ? xdata_fields[k].name : default_field_name(k);
        note_value(find_or_add_xdata_field(name.c_str()), v.kind, v.text.c_str());
        ++k;
    }
}

// Layout 5: the k-th text, URL field k (the fields were named before the scan).
static void discover_urls(const std::vector<xdata_value_item> &items) {
    int k = 0;
    for (const xdata_value_item &v : items) {
        if (v.kind != XDATA_VALUE_TEXT || v.code == 1004) continue;
        if (k < xdata_field_count) note_value(k, XDATA_VALUE_TEXT, v.text.c_str());
        ++k;
    }
}

static void discover_entity(dwgkit_blobref ref, int layout) {
    std::vector<xdata_value_item> items = read_app_items(ref);
    switch (layout) {
    case XDATA_LAYOUT_NAMED: discover_named_texts(items); break;
    case XDATA_LAYOUT_NAMED_ALT: discover_pairs(items); break;
    case XDATA_LAYOUT_SINGLE: discover_first_value(items); break;
    case XDATA_LAYOUT_NUMBERED: discover_numbered(items); break;
    case XDATA_LAYOUT_URL: discover_urls(items); break;
    default: break;
    }
}

int find_xdata_app_handle(const char *app_name) {
    int i = find_registered_app(app_name);
    if (i < 0 || !full_app_list) return 0;
    xdata_app_handle = full_app_list[i].handle;
    return 1;
}

int open_entity_list() {
    scan_list = nullptr;
    dwgkit_handle model;
    if (!dwghandle || !dwgkit_get_space_block_handle(dwghandle, 1, &model) ||
        !(scan_list = dwgkit_open_block_entities(dwghandle, &model))) {
        last_run_error = XDATA_NO_MODEL_SPACE;
        return 0;
    }
    return 1;
}

// The entity buffers of the scans, apart from the walk's.
struct scan_buffers {
    union {
        adenhd header;
        unsigned char raw[DWGKIT_ENTITY_HEADER_SIZE];
    } h;
    dwgkit_entity_body body;
};

// Puts the walk's list back on its current entity after a scan read through it.
static void restore_walk_cursor(dwgkit_entity_list *list) {
    if (list == entlist && current_entity_header && current_entity_body && dwghandle == current_drawing) {
        std::unique_ptr<scan_buffers> b(new scan_buffers());
        dwgkit_get_entity_by_handle(list, &current_entity_header->handle, &b->h.header, &b->body);
    }
}

void scan_xdata_fields_for_appid(const char *app_name, int layout) {
    if (!find_xdata_app_handle(app_name)) {
        last_run_error = XDATA_APP_NOT_REGISTERED;
        return;
    }
    if (layout == XDATA_LAYOUT_URL) read_url_field_names();
    if (!open_entity_list()) return;
    std::unique_ptr<scan_buffers> b(new scan_buffers());
    dwgkit_rewind_entities(scan_list);
    while (dwgkit_next_entity(scan_list, &b->h.header, &b->body))
        if (b->h.header.xdblob) discover_entity(b->h.header.xdblob, layout);
    restore_walk_cursor(scan_list);
    set_xdata_column_types();
}

void scan_xdata_fields(const char *app_name, int layout) {
    for (int i = 0; i < MAX_XDATA_FIELDS; ++i) {
        xdata_fields[i] = xdata_field_def{};
        xdata_field_columns[i] = found_column_rec{};
    }
    xdata_field_count = 0;
    // Settings read before any drawing is selected build nothing (and open nothing).
    if (!drawing_input_path[0]) return;
    if (collect_registered_apps(0) != 0 || full_app_count < 1) {
        last_run_error = XDATA_NO_APPS;
        return;
    }
    if (!app_name || !app_name[0]) {
        for (int i = 0; i < full_app_count; ++i) {
            std::string name = full_app_list[i].name;
            scan_xdata_fields_for_appid(name.c_str(), layout);
            xdata_field_count = 0;
        }
        return;
    }
    scan_xdata_fields_for_appid(app_name, layout);
}

int build_xdata_fields(const char *app_name, int layout) {
    const char *name = app_name ? app_name : "";
    // Step 1: the table of this drawing, application and layout is kept.
    if (xdata_field_count >= 0 && layout > 0 && layout == built_layout && !built_app_name.empty() &&
        equal_nocase(built_app_name.c_str(), name) && built_drawing == drawing_input_path)
        return xdata_field_count;
    // Step 2.
    scan_xdata_fields(name, layout);
    if (xdata_field_count > MAX_XDATA_FIELDS) xdata_field_count = MAX_XDATA_FIELDS;
    if (xdata_field_count > 0) find_xdata_app_handle(name);
    // Step 3: remembered, and the selection of the current class read (in the layout asked for).
    built_layout = layout;
    built_app_name = name;
    built_drawing = drawing_input_path;
    int kept_layout = xdata_settings.xdataformat;
    xdata_settings.xdataformat = layout;
    read_xdata_field_selection();
    xdata_settings.xdataformat = kept_layout;
    // Step 4.
    if (layout == XDATA_LAYOUT_SINGLE || layout == XDATA_LAYOUT_NUMBERED || layout == XDATA_LAYOUT_URL)
        for (int i = 0; i < xdata_field_count; ++i)
            if (!xdata_fields[i].name.empty()) set_column_names(i);
    set_xdata_column_types();
    return xdata_field_count;
}

int build_xdata_fields_for(const char *app_name, int layout) { return build_xdata_fields(app_name, layout); }

// ---------------------------------------------------------------------------------------------------------
// Writing values
// ---------------------------------------------------------------------------------------------------------

int write_xdata_field(DBFHandle table, int record, const char *name, int field_index, int kind,
                      const char *text, int int_value, double double_value) {
    if (output_settings.SaveFileType == SAVE_BLANKING) return 1;
    int layout = current_layout();
    int i;
    if (layout == XDATA_LAYOUT_NAMED || layout == XDATA_LAYOUT_NAMED_ALT) {
        std::string upper = upper_cut(name ? name : "", XDATA_FIELD_NAME_LIMIT);
        i = find_selected_xdata_field(upper.c_str());
    } else {
        i = field_index >= 0 && field_index < xdata_field_count && xdata_fields[field_index].selected ? field_index
                                                                                                       : -1;
    }
    if (i < 0 || !xdata_field_columns[i].added) return 1;
    const attrib_field_def &c = xdata_field_columns[i].field;
    const char *t = text ? text : "";
    switch (c.type) {
    case FIELD_INTEGER: {
        if (kind == XDATA_VALUE_INTEGER) return write_int_field(table, record, c.dbf_index, int_value);
        int n = 0;
        if (t[0] && std::sscanf(t, "%d", &n) == 1) return write_int_field(table, record, c.dbf_index, n);
        return write_string_field(table, record, c.dbf_index, "");
    }
    case FIELD_DOUBLE: {
        if (kind == XDATA_VALUE_REAL) return write_double_field(table, record, c.dbf_index, double_value);
        double d = 0.0;
        if (t[0] && std::sscanf(t, "%lf", &d) == 1) return write_double_field(table, record, c.dbf_index, d);
        return write_string_field(table, record, c.dbf_index, "");
    }
    default: return write_string_field(table, record, c.dbf_index, t);
    }
}

static int write_item(DBFHandle table, int record, const char *name, int index, const xdata_value_item &v) {
    return write_xdata_field(table, record, name, index, v.kind, v.text.c_str(), v.int_value, v.double_value);
}

static int write_named_texts(DBFHandle table, int record, const std::vector<xdata_value_item> &items) {
    int ok = 1;
    for (const xdata_value_item &v : items) {
        if (v.code != 1000) continue;
        size_t eq = v.text.find('=');
        std::string name = v.text.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : v.text.substr(eq + 1);
        ok = write_xdata_field(table, record, name.c_str(), -1, XDATA_VALUE_TEXT, value.c_str(), 0, 0.0) && ok;
    }
    return ok;
}

static int write_pairs(DBFHandle table, int record, const std::vector<xdata_value_item> &items) {
    int ok = 1;
    std::string name;
    bool have_name = false, name_position = true;
    for (size_t k = 0; k < items.size(); ++k) {
        const xdata_value_item &v = items[k];
        if (name_position) {
            have_name = false;
            if (v.code == 1000) {
                if (v.text.find('=') != std::string::npos) {
                    ++k;
                    continue;
                }
                name = v.text;
                have_name = true;
            }
        } else if (have_name && v.kind >= 0 && v.code != 1004) {
            ok = write_item(table, record, name.c_str(), -1, v) && ok;
        }
        name_position = !name_position;
    }
    return ok;
}

static int write_numbered(DBFHandle table, int record, const std::vector<xdata_value_item> &items, int single) {
    int ok = 1, k = 0;
    for (const xdata_value_item &v : items) {
        if (!is_value_item(v)) continue;
        ok = write_item(table, record, nullptr, k, v) && ok;
        if (single) break;
        ++k;
    }
    return ok;
}

static int write_urls(DBFHandle table, int record, const std::vector<xdata_value_item> &items) {
    int ok = 1, k = 0;
    for (const xdata_value_item &v : items) {
        if (v.kind != XDATA_VALUE_TEXT || v.code == 1004) continue;
        ok = write_item(table, record, nullptr, k++, v) && ok;
    }
    return ok;
}

// The handle of the entity whose record is being written when that is not the current entity (the HANDLE
// column names it): a heavy POLYLINE written at its SEQEND or a VERTEX, an INSERT written after its
// ATTRIBs, the entities of an expanded block written as the INSERT's records. 0 when it is the current
// entity.
static int figure_owner_handle(dwgkit_handle *owner) {
    dwgkit_handle named;
    if (current_attribute_values.handle_text[0] &&
        dwgkit_handle_from_hex(current_attribute_values.handle_text, &named) &&
        !dwgkit_handle_equal(&named, &current_entity_header->handle)) {
        *owner = named;
        return 1;
    }
    short type = current_entity_header->enttype;
    if ((type == DWGKIT_SEQEND || type == DWGKIT_VERTEX) && !dwgkit_handle_is_null(&polyline_header_state.handle)) {
        *owner = polyline_header_state.handle;
        return 1;
    }
    return 0;
}

// The owner's XDATA from the list of one block; the list's cursor is put back on the current entity when
// it belongs to that list. 1 when the owner is in the list.
static int read_owner_in_list(dwgkit_drawing *drawing, const dwgkit_handle &block, const dwgkit_handle &owner,
                              std::vector<xdata_value_item> &items) {
    dwgkit_entity_list *list = dwgkit_open_block_entities(drawing, &block);
    if (!list) return 0;
    std::unique_ptr<scan_buffers> b(new scan_buffers());
    int found = dwgkit_get_entity_by_handle(list, &owner, &b->h.header, &b->body);
    if (found && b->h.header.xdblob) items = read_app_items(b->h.header.xdblob);
    if (dwgkit_handle_equal(&block, &current_entity_header->owner_handle))
        dwgkit_get_entity_by_handle(list, &current_entity_header->handle, &b->h.header, &b->body);
    return found;
}

// The owner's XDATA: from the current entity's list, else from model space (where the walk goes back to
// the INSERT by its handle after an expansion).
static std::vector<xdata_value_item> read_owner_items(const dwgkit_handle &owner) {
    std::vector<xdata_value_item> items;
    dwgkit_drawing *drawing = current_drawing ? current_drawing : dwghandle;
    if (!drawing) return items;
    if (read_owner_in_list(drawing, current_entity_header->owner_handle, owner, items)) return items;
    dwgkit_handle model;
    if (dwgkit_get_space_block_handle(drawing, 1, &model) &&
        !dwgkit_handle_equal(&model, &current_entity_header->owner_handle))
        read_owner_in_list(drawing, model, owner, items);
    return items;
}

int write_xdata_fields(DBFHandle table, int record) {
    if (!xdata_settings.Xdata || xdata_field_count <= 0 || !current_entity_header) return 1;
    std::vector<xdata_value_item> items;
    dwgkit_handle owner;
    if (figure_owner_handle(&owner)) {
        items = read_owner_items(owner);
    } else {
        if (!current_entity_header->xdblob) {
            trace_printf("|! adenhd->xdblob==AD_VMNULL\n");
            return 1;
        }
        items = read_app_items(current_entity_header->xdblob);
    }
    switch (current_layout()) {
    case XDATA_LAYOUT_NAMED: return write_named_texts(table, record, items);
    case XDATA_LAYOUT_NAMED_ALT: return write_pairs(table, record, items);
    case XDATA_LAYOUT_SINGLE: return write_numbered(table, record, items, 1);
    case XDATA_LAYOUT_NUMBERED: return write_numbered(table, record, items, 0);
    case XDATA_LAYOUT_URL: return write_urls(table, record, items);
    default: return 1;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The _INFO_XDATA block
// ---------------------------------------------------------------------------------------------------------

void read_xdata_info_block() {
    if (!dwghandle) return;
    std::unique_ptr<dwgkit_block_rec> block(new dwgkit_block_rec());
    if (!dwgkit_block_find_by_name(dwghandle, INFO_XDATA_BLOCK_NAME, block.get())) {
        trace_printf("NOT FOUND: _INFO_XDATA\n");
        return;
    }
    dwgkit_handle model;
    if (!dwgkit_get_space_block_handle(dwghandle, 1, &model)) return;
    dwgkit_entity_list *list = dwgkit_open_block_entities(dwghandle, &model);
    if (!list) return;
    std::unique_ptr<scan_buffers> b(new scan_buffers());
    dwgkit_rewind_entities(list);
    bool found = false;
    while (!found && dwgkit_next_entity(list, &b->h.header, &b->body))
        found = b->h.header.enttype == DWGKIT_INSERT && dwgkit_handle_equal(&b->body.insert.f.block_handle, &block->handle);
    if (!found) {
        restore_walk_cursor(list);
        return;
    }
    // Step 1: the header ATTRIBs.
    bool more = dwgkit_next_entity(list, &b->h.header, &b->body) && b->h.header.enttype == DWGKIT_ATTRIB;
    while (more) {
        const dwgkit_attrib &a = b->body.attrib;
        bool last_header = false;
        if (equal_nocase(a.tag, "APPNAME")) {
            if (!xdata_settings.Xdata) copy_bounded(xdata_settings.Appid, a.props.text, XDATA_APPID_SIZE - 1);
        } else if (equal_nocase(a.tag, "FORMAT")) {
            int n;
            if (!xdata_settings.Xdata && std::sscanf(a.props.text, "%d", &n) == 1) xdata_settings.xdataformat = n;
        } else if (equal_nocase(a.tag, "NUM_FIELDS")) {
            int n = 0;
            if (std::sscanf(a.props.text, "%d", &n) != 1 || n < 0) n = 0;
            xdata_info_count = n > MAX_XDATA_FIELDS ? MAX_XDATA_FIELDS : n;
            last_header = true;
        }
        more = dwgkit_next_entity(list, &b->h.header, &b->body) && b->h.header.enttype == DWGKIT_ATTRIB;
        if (last_header) break;
    }
    // Step 2: the names, then "Field %d" for those the block does not give.
    for (int i = 0; i < xdata_info_count; ++i) {
        if (more) {
            xdata_info_names[i].assign(b->body.attrib.props.text, 0, XDATA_FIELD_NAME_LIMIT);
            more = dwgkit_next_entity(list, &b->h.header, &b->body) && b->h.header.enttype == DWGKIT_ATTRIB;
        } else {
            char name[32];
            std::snprintf(name, sizeof name, "Field %d", i);
            xdata_info_names[i] = name;
        }
    }
    restore_walk_cursor(list);
}

// ---------------------------------------------------------------------------------------------------------
// Hooks
// ---------------------------------------------------------------------------------------------------------

static int layout_xdata_on() { return xdata_settings.Xdata ? 1 : 0; }
static int layout_build_fields(found_column_rec **fields) {
    int n = build_xdata_fields(xdata_settings.Appid, xdata_settings.xdataformat);
    for (int i = 0; i < n; ++i) xdata_field_columns[i].selected = xdata_fields[i].selected;
    *fields = xdata_field_columns;
    return n;
}
static int settings_field_count() { return xdata_field_count > 0 ? xdata_field_count : 0; }
static const char *info_field_name(int i) { return info_name_applies(i) ? xdata_info_names[i].c_str() : nullptr; }
static void forget_on_drawing_reset() {
    for (int i = 0; i < MAX_XDATA_FIELDS; ++i) {
        xdata_fields[i] = xdata_field_def{};
        xdata_field_columns[i] = found_column_rec{};
        xdata_info_names[i].clear();
    }
    xdata_field_count = -1;
    xdata_info_count = 0;
    built_app_name.clear();
    built_drawing.clear();
    if (previous_forget_hook) previous_forget_hook();
}

void xdata_fields_install() {
    layout_hooks.xdata_columns_on = layout_xdata_on;
    layout_hooks.build_xdata_fields = layout_build_fields;
    layout_hooks.selected_xdata_field_count = selected_xdata_field_count;
    drawing_settings_hooks.build_xdata_fields = build_xdata_fields;
    drawing_settings_hooks.xdata_field_count = settings_field_count;
    drawing_settings_hooks.xdata_field_name = xdata_field_name;
    drawing_settings_hooks.set_xdata_field_name = set_xdata_field_name;
    drawing_settings_hooks.xdata_field_selected = xdata_field_selected;
    drawing_settings_hooks.select_xdata_field = select_xdata_field;
    drawing_settings_hooks.info_xdata_field_name = info_field_name;
    summary_hooks.read_xdata_info_block = read_xdata_info_block;
    if (run_hooks.forget_drawing_selections != forget_on_drawing_reset) {
        previous_forget_hook = run_hooks.forget_drawing_selections;
        run_hooks.forget_drawing_selections = forget_on_drawing_reset;
    }
}
