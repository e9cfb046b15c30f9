// The rules behind the user-defined table dialogs, the value prompt and the XDATA and ATTRIB data lists.
#include "app/table_rules.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/profile.h"
#include "core/utils.h"

namespace {

// The profile's file and section as they were; put back when the reader is done.
struct selection_keeper {
    char file[PROFILE_PATH_SIZE];
    char section[PROFILE_SECTION_SIZE];
    selection_keeper() {
        copy_bounded(file, profile_file_path, PROFILE_PATH_SIZE - 1);
        copy_bounded(section, profile_section_name, PROFILE_SECTION_SIZE - 1);
    }
    ~selection_keeper() {
        profile_set_file(file);
        profile_set_section(section);
    }
};

int name_compare(const std::string &a, const std::string &b) {
    int c = strcasecmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int index_compare(const data_row &a, const data_row &b) {
    return a.index < b.index ? -1 : a.index > b.index ? 1 : 0;
}

// Digits only, and the value fits an int: a 20-digit default would otherwise wrap when read with "%d".
int check_integer(const char *text) {
    long long value = 0;
    for (const char *p = text; *p; p++) {
        if (*p < '0' || *p > '9')
            return VALUE_NOT_INTEGER;
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            return VALUE_NOT_INTEGER;
    }
    return VALUE_OK;
}

// Digits with at most one '.': "1.2.3" or a lone "." are not numbers even though each character is allowed.
int check_double(const char *text) {
    int dots = 0;
    int digits = 0;
    for (const char *p = text; *p; p++) {
        if (*p == '.')
            dots++;
        else if (*p >= '0' && *p <= '9')
            digits++;
        else
            return VALUE_NOT_NUMERIC;
    }
    if (dots > 1 || digits == 0)
        return VALUE_NOT_NUMERIC;
    return std::isfinite(std::strtod(text, nullptr)) ? VALUE_OK : VALUE_NOT_NUMERIC;
}

void clear_entries(work_sublist &w) {
    w.count = 0;
    w.parent_values.clear();
    w.sublists.clear();
    w.defaults.clear();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Default and prompt values
// ---------------------------------------------------------------------------------------------------------

int table_check_value(int type, const char *text) {
    if (!text || !text[0])
        return VALUE_OK;
    if (type == FIELD_INTEGER)
        return check_integer(text);
    if (type == FIELD_DOUBLE)
        return check_double(text);
    return VALUE_OK;
}

int table_store_default(const attrib_field_def &f, userfield_defn &d, const char *text) {
    if (!text)
        text = "";
    int check = table_check_value(f.type, text);
    if (check != VALUE_OK)
        return check;
    d.has_default = text[0] != '\0';
    d.default_int = 0;
    d.default_double = 0.0;
    d.default_text[0] = '\0';
    if (!d.has_default)
        return VALUE_OK;
    if (f.type == FIELD_INTEGER)
        d.default_int = std::atoi(text);
    else if (f.type == FIELD_DOUBLE)
        d.default_double = std::strtod(text, nullptr);
    else
        copy_bounded(d.default_text, text, USER_VALUE_SIZE - 1);
    return VALUE_OK;
}

int table_check_prompt_value(const attrib_field_def &f, const char *text) {
    if (!text)
        text = "";
    int check = table_check_value(f.type, text);
    if (check != VALUE_OK)
        return check;
    if (f.type == FIELD_CHARACTER && static_cast<int>(std::strlen(text)) > f.width)
        return VALUE_TOO_LONG;
    return VALUE_OK;
}

int table_store_prompt_value(const attrib_field_def &f, userfield_defn &d, const char *text) {
    if (table_check_prompt_value(f, text) != VALUE_OK)
        return 0;
    if (!text || !text[0])
        return 1;
    return table_store_default(f, d, text) == VALUE_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Field specification
// ---------------------------------------------------------------------------------------------------------

void field_spec_width_range(int type, int *lowest, int *highest) {
    *lowest = type == FIELD_DOUBLE ? 4 : 1;
    *highest = type == FIELD_CHARACTER ? 255 : 20;
}

void field_spec_set_type(attrib_field_def &f, int type) {
    if (type == FIELD_INTEGER) {
        f.type = FIELD_INTEGER;
        if (f.width > 20)
            f.width = 20;
    } else if (type == FIELD_DOUBLE) {
        f.type = FIELD_DOUBLE;
        if (f.width > 20)
            f.width = 20;
        if (f.width < 4)
            f.width = 16;
    } else {
        f.type = FIELD_CHARACTER;
    }
}

int field_spec_decimals(int position, int width) {
    int decimals = position;
    if (decimals > width - 2)
        decimals = width - 2;
    return decimals < 0 ? 0 : decimals;
}

// ---------------------------------------------------------------------------------------------------------
// Table names and the dialog snapshot
// ---------------------------------------------------------------------------------------------------------

int table_check_new_name(const char *name) {
    if (!name || !name[0])
        return TABLE_NAME_BLANK;
    return user_table_exists(name) ? TABLE_NAME_EXISTS : TABLE_NAME_OK;
}

void table_snapshot_take(user_table_snapshot &s, int user_defined_attributes) {
    copy_bounded(s.table_name, user_table_name, USER_TABLE_NAME_SIZE - 1);
    s.user_defined_attributes = user_defined_attributes;
    for (int i = 0; i < USER_TABLE_FIELDS; i++) {
        s.fields[i] = user_field_table[i];
        s.defns[i] = user_field_defns[i];
    }
    s.field_count = user_field_count;
    s.selected_count = user_selected_count;
    s.prompt = user_table_prompt;
    s.pos = user_table_pos;
}

// A table switch inside the dialog already wrote `Table` and loaded the other table; putting back only
// the records would leave the first table's fields under the second one's name, and the next save would
// write them into the wrong section. So the name and `Table` come back with them.
int table_snapshot_restore(const user_table_snapshot &s, int *user_defined_attributes) {
    *user_defined_attributes = s.user_defined_attributes;
    if (!s.table_name[0] || !user_table_exists(s.table_name)) {
        user_table_loaded = 0;
        return 0;
    }
    copy_bounded(user_table_name, s.table_name, USER_TABLE_NAME_SIZE - 1);
    add_user_table();
    for (int i = 0; i < USER_TABLE_FIELDS; i++) {
        user_field_table[i] = s.fields[i];
        user_field_defns[i] = s.defns[i];
    }
    user_field_count = s.field_count;
    user_selected_count = s.selected_count;
    user_table_prompt = s.prompt;
    user_table_pos = s.pos;
    user_table_loaded = 1;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Value lists and dependent lists
// ---------------------------------------------------------------------------------------------------------

std::string table_format_default(const attrib_field_def &f, const userfield_defn &d) {
    if (!d.has_default)
        return "";
    char text[USER_VALUE_SIZE + 32];
    if (f.type == FIELD_INTEGER) {
        std::snprintf(text, sizeof text, "%d", d.default_int);
    } else if (f.type == FIELD_DOUBLE) {
        int decimals = f.decimals < 0 ? 0 : f.decimals > 16 ? 16 : f.decimals;
        std::snprintf(text, sizeof text, "%.*f", decimals, d.default_double);
    } else {
        copy_bounded(text, d.default_text, USER_VALUE_SIZE - 1);
    }
    return text;
}

int value_list_read(const char *section, std::vector<std::string> &values, std::vector<int> &empty_keys) {
    values.clear();
    empty_keys.clear();
    if (!user_tables_path[0] || !section || !section[0])
        return 0;
    selection_keeper keep;
    profile_set_file(user_tables_path);
    profile_set_section(section);
    int n = profile_get_int("num", 0);
    for (int j = 0; j < n; j++) {
        char value[USER_VALUE_SIZE];
        profile_get_indexed_string(j, "", value, sizeof value);
        if (value[0])
            values.push_back(value);
        else
            empty_keys.push_back(j);
    }
    return 1;
}

int value_list_match(int type, const char *default_text, const std::vector<std::string> &values) {
    if (!default_text)
        return -1;
    for (size_t j = 0; j < values.size(); j++) {
        const char *v = values[j].c_str();
        if (type == FIELD_INTEGER) {
            if (default_text[0] && v[0] && std::atoi(v) == std::atoi(default_text))
                return static_cast<int>(j);
        } else if (type == FIELD_DOUBLE) {
            if (default_text[0] && v[0] && std::strtod(v, nullptr) == std::strtod(default_text, nullptr))
                return static_cast<int>(j);
        } else if (strcasecmp(v, default_text) == 0) {
            return static_cast<int>(j);
        }
    }
    return -1;
}

int dependent_entry_for(const sublist_defn &s, const char *parent_value) {
    int count = s.count;
    if (count > static_cast<int>(s.parent_values.size()))
        count = static_cast<int>(s.parent_values.size());
    if (count > static_cast<int>(s.sz_sublistname.size()))
        count = static_cast<int>(s.sz_sublistname.size());
    if (count <= 0)
        return -1;
    for (int j = 0; j < count; j++)
        if (strcasecmp(s.parent_values[j].text, parent_value ? parent_value : "") == 0)
            return s.sz_sublistname[j].text[0] ? j : 0;
    return 0;
}

void work_sublist_from(work_sublist &w, const sublist_defn &s) {
    clear_entries(w);
    w.parent = s.parent;
    int count = s.count;
    if (count > WORK_SUBLIST_LIMIT)
        count = WORK_SUBLIST_LIMIT;
    for (int j = 0; j < count; j++) {
        auto text_of = [j](const std::vector<user_text> &v) {
            return j < static_cast<int>(v.size()) ? std::string(v[j].text) : std::string();
        };
        w.parent_values.push_back(text_of(s.parent_values));
        w.sublists.push_back(text_of(s.sz_sublistname));
        w.defaults.push_back(text_of(s.defaults));
    }
    w.count = count;
}

// The arrays hold WORK_SUBLIST_LIMIT entries: a parent list with more values contributes only its first
// ones rather than writing past the end.
void work_sublist_load_parent(work_sublist &w, int parent, const std::vector<std::string> &values) {
    int count = static_cast<int>(values.size());
    if (count > WORK_SUBLIST_LIMIT)
        count = WORK_SUBLIST_LIMIT;
    if (parent != w.parent || count != w.count)
        clear_entries(w);
    w.parent = parent;
    w.parent_values.resize(count);
    w.sublists.resize(count);
    w.defaults.resize(count);
    w.count = count;
    for (int j = 0; j < count; j++) {
        if (w.parent_values[j].empty() || w.parent_values[j] != values[j]) {
            w.parent_values[j] = values[j];
            w.sublists[j].clear();
            w.defaults[j].clear();
        }
    }
}

int work_sublist_undefined(const work_sublist &w) {
    for (int j = 0; j < w.count; j++)
        if (w.sublists[j].empty())
            return 1;
    return 0;
}

void work_sublist_store(const work_sublist &w, sublist_defn &s) {
    s.parent = w.parent;
    s.count = w.count;
    s.parent_values.assign(w.count, user_text{});
    s.sz_sublistname.assign(w.count, user_text{});
    s.defaults.assign(w.count, user_text{});
    for (int j = 0; j < w.count; j++) {
        copy_bounded(s.parent_values[j].text, w.parent_values[j].c_str(), USER_VALUE_SIZE - 1);
        copy_bounded(s.sz_sublistname[j].text, w.sublists[j].c_str(), USER_VALUE_SIZE - 1);
        copy_bounded(s.defaults[j].text, w.defaults[j].c_str(), USER_VALUE_SIZE - 1);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Prompt rows and list sorting
// ---------------------------------------------------------------------------------------------------------

int prompt_rows(const attrib_field_def *fields, int count, int *rows) {
    int used = 0;
    if (count > USER_TABLE_FIELDS)
        count = USER_TABLE_FIELDS;
    for (int i = 0; i < count; i++)
        if (fields[i].enabled)
            rows[used++] = i;
    return used;
}

int tag_row_compare(const data_row &a, const data_row &b, int column, int ascending) {
    int c;
    if (column == 0) {
        c = name_compare(a.name, b.name);
    } else {
        c = a.count > b.count ? -1 : a.count < b.count ? 1 : name_compare(a.name, b.name);
    }
    if (!ascending)
        c = -c;
    return c ? c : index_compare(a, b);
}

int xdata_row_compare(const data_row &a, const data_row &b, int ascending) {
    int c = name_compare(a.name, b.name);
    if (!ascending)
        c = -c;
    return c ? c : index_compare(a, b);
}

std::string tag_parent_text(const char *block, int block_count) {
    std::string text = block ? block : "";
    if (block_count > 1)
        text += '*';
    return text;
}

int parse_parallel_tolerance(const char *text, double *degrees) {
    if (!text)
        return 0;
    while (*text == ' ')
        text++;
    if (!*text)
        return 0;
    char *end = nullptr;
    errno = 0;
    double value = std::strtod(text, &end);
    while (*end == ' ')
        end++;
    if (errno || *end || !std::isfinite(value) || value < 0.0 || value > 30.0)
        return 0;
    *degrees = value;
    return 1;
}
