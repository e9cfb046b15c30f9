// Rules of the user-defined table dialogs and the value prompt (see user_table_rules.h).
#include "app/user_table_rules.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "app/strings.h"
#include "core/platform.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/utils.h"

namespace {

constexpr char TABLES_SECTION[] = "UserDefinedTables";

// Keeps the caller's profile file and section and selects them again on the way out, so that reading the
// store never changes which settings file the caller writes next.
struct profile_keeper {
    char file[PROFILE_PATH_SIZE];
    char section[PROFILE_SECTION_SIZE];
    profile_keeper()
    {
        copy_bounded(file, profile_file_path, PROFILE_PATH_SIZE - 1);
        copy_bounded(section, profile_section_name, PROFILE_SECTION_SIZE - 1);
    }
    ~profile_keeper()
    {
        profile_set_file(file);
        profile_set_section(section);
    }
};

int same_text_no_case(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return 0;
    return *a == *b;
}

int select_store(const char *section)
{
    if (!user_tables_path[0])
        return 0;
    profile_set_file(user_tables_path);
    profile_set_section(section);
    return 1;
}

// The items "0=" to "<num - 1>=" of a section of the store, at most limit of them, each cut to size - 1
// characters; the numbers of the empty ones go to empty_keys when it is given.
std::vector<std::string> read_numbered_items(const char *section, int limit, std::size_t size,
                                             std::vector<int> *empty_keys)
{
    profile_keeper keep;
    std::vector<std::string> items;
    if (!select_store(section))
        return items;
    int n = profile_get_int("num", 0);
    std::vector<char> item(size);
    for (int i = 0; i < n && i < limit; ++i) {
        profile_get_indexed_string(i, "", item.data(), static_cast<int>(item.size()));
        if (item[0])
            items.push_back(item.data());
        else if (empty_keys)
            empty_keys->push_back(i);
    }
    return items;
}

// A whole unsigned decimal number that fits an int.
int parse_unsigned_int(const char *text, int *value)
{
    long long n = 0;
    if (!*text)
        return 0;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        n = n * 10 + (*p - '0');
        if (n > INT_MAX)
            return 0;
    }
    *value = static_cast<int>(n);
    return 1;
}

// Digits with at most one '.' and at least one digit. The program runs in the C locale, so strtod reads
// the '.' the check allowed.
int parse_unsigned_real(const char *text, double *value)
{
    int digits = 0;
    int points = 0;
    for (const char *p = text; *p; ++p) {
        if (*p == '.') {
            if (++points > 1)
                return 0;
        } else if (*p >= '0' && *p <= '9') {
            ++digits;
        } else {
            return 0;
        }
    }
    if (!digits)
        return 0;
    double d = std::strtod(text, nullptr);
    if (!(d <= 1e300))
        return 0;
    *value = d;
    return 1;
}

std::string formatted(const char *format, const char *a, const char *b)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

void clear_sublist(sublist_defn *s)
{
    s->parent = -1;
    s->count = 0;
    s->parent_values.clear();
    s->sz_sublistname.clear();
    s->defaults.clear();
}

void set_text(user_text *to, const char *text)
{
    copy_bounded(to->text, text, USER_VALUE_SIZE - 1);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Default values
// ---------------------------------------------------------------------------------------------------------

// default_value_problem: a sign is refused on purpose, as it always was; numbers are read whole, so
// "1.2.3" or a 20-digit integer can no longer pass and then be stored as something else.
int default_value_problem(int type, const char *text)
{
    if (text == nullptr || !text[0])
        return VALUE_OK;
    int i;
    double d;
    if (type == FIELD_INTEGER)
        return parse_unsigned_int(text, &i) ? VALUE_OK : VALUE_NOT_INTEGER;
    if (type == FIELD_DOUBLE)
        return parse_unsigned_real(text, &d) ? VALUE_OK : VALUE_NOT_NUMERIC;
    return VALUE_OK;
}

std::string default_value_message(int problem, const char *text, const char *field_name)
{
    if (problem == VALUE_NOT_INTEGER)
        return formatted("Default value '%s' for field '%s' is not an integer.\n\nEnter an integer as the default "
                         "value, or change the type of the fileld to 'Character'",
                         text, field_name);
    if (problem == VALUE_NOT_NUMERIC)
        return formatted("Default value '%s' for field '%s' is not numeric.\n\nEnter a real number as the default "
                         "value, or change the type of the fileld to 'Character'",
                         text, field_name);
    return "";
}

int check_default_value(int field, const char *text)
{
    if (field < 0 || field >= USER_TABLE_FIELDS)
        return 0;
    const attrib_field_def &f = user_field_table[field];
    int problem = default_value_problem(f.type, text);
    if (problem == VALUE_OK)
        return 1;
    platform_message_box(nullptr, default_value_message(problem, text, f.name).c_str(), load_string(STR_PROGRAM_NAME),
                         PLATFORM_MB_OK | PLATFORM_MB_ICONEXCLAMATION, 1);
    return 0;
}

// store_default_value: the check comes first, so a refused text leaves the old default whole.
int store_default_value(int field, const char *text)
{
    if (!check_default_value(field, text))
        return 0;
    const attrib_field_def &f = user_field_table[field];
    userfield_defn &d = user_field_defns[field];
    d.has_default = text[0] != '\0';
    d.default_int = 0;
    d.default_double = 0.0;
    d.default_text[0] = '\0';
    if (!d.has_default)
        return 1;
    if (f.type == FIELD_INTEGER)
        parse_unsigned_int(text, &d.default_int);
    else if (f.type == FIELD_DOUBLE)
        parse_unsigned_real(text, &d.default_double);
    else
        copy_bounded(d.default_text, text, USER_VALUE_SIZE - 1);
    return 1;
}

std::string format_default(const userfield_defn &record, int type, int decimals)
{
    char text[USER_VALUE_SIZE + 32];
    if (type == FIELD_INTEGER) {
        std::snprintf(text, sizeof text, "%d", record.default_int);
    } else if (type == FIELD_DOUBLE) {
        char format[16];
        std::snprintf(format, sizeof format, "%%.%dlf", decimals < 0 ? 0 : (decimals > 16 ? 16 : decimals));
        std::snprintf(text, sizeof text, format, record.default_double);
    } else {
        return record.default_text;
    }
    return text;
}

// ---------------------------------------------------------------------------------------------------------
// Field type, width and decimals
// ---------------------------------------------------------------------------------------------------------

void field_spec_width_range(int type, int *lowest, int *highest)
{
    *lowest = type == FIELD_DOUBLE ? 4 : 1;
    *highest = type == FIELD_CHARACTER ? 255 : 20;
}

void field_spec_change_type(attrib_field_def *field, int type)
{
    field->type = type;
    if (type == FIELD_CHARACTER)
        return;
    if (field->width > 20)
        field->width = 20;
    if (type == FIELD_DOUBLE && field->width < 4)
        field->width = 16;
}

int field_spec_decimals(int chosen, int width)
{
    int d = chosen;
    if (d > width - 2)
        d = width - 2;
    return d < 0 ? 0 : d;
}

// ---------------------------------------------------------------------------------------------------------
// Snapshot and table list
// ---------------------------------------------------------------------------------------------------------

// user_table_set_switch: the working flag is otherwise copied only when a new drawing is taken up, so
// switching user columns on for the drawing on screen changed nothing until another one was selected.
void user_table_set_switch(int on)
{
    attribute_settings.UserDefinedAttributes = on ? 1 : 0;
    attribute_settings.UseUserDefinedAttribs = attribute_settings.UserDefinedAttributes;
}

void user_table_snapshot_take(user_table_snapshot *s)
{
    copy_bounded(s->table_name, user_table_name, USER_TABLE_NAME_SIZE - 1);
    s->user_defined_attributes = attribute_settings.UserDefinedAttributes;
    s->use_user_defined_attribs = attribute_settings.UseUserDefinedAttribs;
    for (int i = 0; i < USER_TABLE_FIELDS; ++i) {
        s->fields[i] = user_field_table[i];
        s->defns[i] = user_field_defns[i];
    }
    s->field_count = user_field_count;
    s->selected_count = user_selected_count;
    s->prompt = user_table_prompt;
    s->pos = user_table_pos;
}

// user_table_snapshot_cancel: a table switch inside the dialog already made another table current in the
// store; the records alone coming back would leave the first table's fields under the second's name, and
// the next save would write them into the wrong section. So the name and `Table` come back with them.
void user_table_snapshot_cancel(const user_table_snapshot &s)
{
    attribute_settings.UserDefinedAttributes = s.user_defined_attributes;
    attribute_settings.UseUserDefinedAttribs = s.use_user_defined_attribs;
    if (!s.table_name[0] || !user_table_exists(s.table_name)) {
        user_table_loaded = 0; // the opened table is gone: the next load reads whatever is current
        return;
    }
    if (!same_text_no_case(user_table_name, s.table_name)) {
        copy_bounded(user_table_name, s.table_name, USER_TABLE_NAME_SIZE - 1);
        add_user_table();
    }
    for (int i = 0; i < USER_TABLE_FIELDS; ++i) {
        user_field_table[i] = s.fields[i];
        user_field_defns[i] = s.defns[i];
    }
    user_field_count = s.field_count;
    user_selected_count = s.selected_count;
    user_table_prompt = s.prompt;
    user_table_pos = s.pos;
    user_table_loaded = 1;
}

void current_user_table()
{
    profile_keeper keep;
    user_table_name[0] = '\0';
    if (select_store(TABLES_SECTION))
        profile_get_string("Table", "", user_table_name, USER_TABLE_NAME_SIZE);
}

std::vector<std::string> user_table_names(std::vector<int> *empty_keys)
{
    return read_numbered_items(TABLES_SECTION, 10000, USER_TABLE_NAME_SIZE, empty_keys);
}

// delete_current_user_table: one table always remains, as the dialog's Delete button promises.
int delete_current_user_table()
{
    if (user_table_names(nullptr).size() < 2)
        return 0;
    int ok = user_tables_remove(user_table_name);
    current_user_table();
    user_table_loaded = 0;
    load_user_table();
    return ok;
}

int save_table_as_problem(const char *name)
{
    if (name == nullptr || !name[0])
        return 1;
    return user_table_exists(name) ? 2 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Value lists and dependent lists
// ---------------------------------------------------------------------------------------------------------

std::vector<std::string> read_value_list(const char *list_name, std::vector<int> *empty_keys)
{
    profile_keeper keep; // the validity check reads the store too
    if (!user_value_list_valid(list_name))
        return {};
    return read_numbered_items(list_name, 100000, USER_VALUE_SIZE, empty_keys);
}

int value_list_default_index(const std::vector<std::string> &values, int type, const char *default_text)
{
    if (default_text == nullptr)
        return -1;
    for (size_t i = 0; i < values.size(); ++i) {
        const char *v = values[i].c_str();
        if (type == FIELD_INTEGER) {
            if (std::atoi(v) == std::atoi(default_text))
                return static_cast<int>(i);
        } else if (type == FIELD_DOUBLE) {
            if (std::strtod(v, nullptr) == std::strtod(default_text, nullptr))
                return static_cast<int>(i);
        } else if (same_text_no_case(v, default_text)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int dependent_list_entry(const sublist_defn &s, const char *parent_value)
{
    int n = s.count;
    if (n > static_cast<int>(s.parent_values.size()) || n > static_cast<int>(s.sz_sublistname.size()))
        n = static_cast<int>(s.parent_values.size() < s.sz_sublistname.size() ? s.parent_values.size()
                                                                               : s.sz_sublistname.size());
    if (n <= 0)
        return -1;
    for (int j = 0; j < n; ++j)
        if (same_text_no_case(s.parent_values[j].text, parent_value ? parent_value : "") &&
            s.sz_sublistname[j].text[0])
            return j;
    return 0;
}

std::vector<int> dependent_parent_candidates(int field)
{
    std::vector<int> fields;
    for (int i = 0; i < user_field_count && i < USER_TABLE_FIELDS; ++i) {
        if (i == field || !user_field_table[i].enabled)
            continue;
        int source = user_field_defns[i].value_source;
        if (source == USER_SOURCE_LIST || source == USER_SOURCE_FIXED_LIST)
            fields.push_back(i);
    }
    return fields;
}

void work_sublist_load(sublist_defn *work, const sublist_defn &from)
{
    clear_sublist(work);
    work->parent = from.parent;
    int n = from.count;
    int have = static_cast<int>(std::min(from.parent_values.size(),
                                         std::min(from.sz_sublistname.size(), from.defaults.size())));
    if (n > have)
        n = have;
    if (n > WORK_SUBLIST_SIZE)
        n = WORK_SUBLIST_SIZE;
    if (n < 0)
        n = 0;
    work->count = n;
    work->parent_values.assign(from.parent_values.begin(), from.parent_values.begin() + n);
    work->sz_sublistname.assign(from.sz_sublistname.begin(), from.sz_sublistname.begin() + n);
    work->defaults.assign(from.defaults.begin(), from.defaults.begin() + n);
}

// work_sublist_reconcile: the count is capped at the work list's size, so a long parent list can no longer
// write past it; its later values get no entry.
void work_sublist_reconcile(sublist_defn *work, int parent, const std::vector<std::string> &values)
{
    int n = static_cast<int>(values.size());
    if (n > WORK_SUBLIST_SIZE)
        n = WORK_SUBLIST_SIZE;
    if (work->parent != parent || work->count != n) {
        clear_sublist(work);
        work->parent = parent;
    }
    work->count = n;
    work->parent_values.resize(n);
    work->sz_sublistname.resize(n);
    work->defaults.resize(n);
    for (int j = 0; j < n; ++j) {
        user_text &v = work->parent_values[j];
        if (!v.text[0] || std::strcmp(v.text, values[j].c_str()) != 0) {
            set_text(&v, values[j].c_str());
            work->sz_sublistname[j].text[0] = '\0';
            work->defaults[j].text[0] = '\0';
        }
    }
}

int work_sublist_undefined(const sublist_defn &work)
{
    for (int j = 0; j < work.count && j < static_cast<int>(work.sz_sublistname.size()); ++j)
        if (!work.sz_sublistname[j].text[0])
            return 1;
    return 0;
}

void work_sublist_choose(sublist_defn *work, int entry, const char *sublist_name)
{
    if (entry < 0 || entry >= work->count || entry >= static_cast<int>(work->sz_sublistname.size()) ||
        entry >= static_cast<int>(work->defaults.size()))
        return;
    const char *name = sublist_name ? sublist_name : "";
    if (!name[0] || std::strcmp(work->sz_sublistname[entry].text, name) != 0) {
        set_text(&work->sz_sublistname[entry], name);
        work->defaults[entry].text[0] = '\0';
    }
}

void work_sublist_store(int field, const sublist_defn &work)
{
    if (field < 0 || field >= USER_TABLE_FIELDS)
        return;
    userfield_defn &d = user_field_defns[field];
    int n = work.count;
    int have = static_cast<int>(std::min(work.parent_values.size(), std::min(work.sz_sublistname.size(),
                                                                              work.defaults.size())));
    if (n > have)
        n = have;
    clear_sublist(&d.sublist);
    d.sublist.parent = work.parent;
    d.sublist.count = n < 0 ? 0 : n;
    d.sublist.parent_values.assign(work.parent_values.begin(), work.parent_values.begin() + d.sublist.count);
    d.sublist.sz_sublistname.assign(work.sz_sublistname.begin(), work.sz_sublistname.begin() + d.sublist.count);
    d.sublist.defaults.assign(work.defaults.begin(), work.defaults.begin() + d.sublist.count);
    d.value_source = USER_SOURCE_DEPENDENT;
}

std::vector<std::string> value_list_names(std::vector<int> *empty_keys)
{
    return read_numbered_items("ValueLists", 100000, USER_VALUE_SIZE, empty_keys);
}

std::vector<std::string> value_entry_types(int field)
{
    std::vector<std::string> types = {"Single Edit", "Values List:  Allow additional user entry",
                                      "Values List:  Fixed"};
    if (!dependent_parent_candidates(field).empty())
        types.push_back("Values List:  Dependant");
    return types;
}

// ---------------------------------------------------------------------------------------------------------
// Value prompt
// ---------------------------------------------------------------------------------------------------------

// prompt_value_problem: numbers get the defaults' checks, so "abc" in an integer row is refused instead of
// being stored as 0.
int prompt_value_problem(const attrib_field_def &field, const char *text)
{
    if (text == nullptr)
        return VALUE_OK;
    if (field.type == FIELD_CHARACTER)
        return static_cast<int>(std::strlen(text)) > field.width ? VALUE_TOO_LONG : VALUE_OK;
    return default_value_problem(field.type, text);
}

int prompt_store_value(int field, const char *text)
{
    if (field < 0 || field >= USER_TABLE_FIELDS)
        return 0;
    const attrib_field_def &f = user_field_table[field];
    if (prompt_value_problem(f, text) != VALUE_OK)
        return 0;
    if (!text[0])
        return 1;
    userfield_defn &d = batch_user_field_defns[field];
    d.has_default = 1;
    if (f.type == FIELD_INTEGER)
        parse_unsigned_int(text, &d.default_int);
    else if (f.type == FIELD_DOUBLE)
        parse_unsigned_real(text, &d.default_double);
    else
        copy_bounded(d.default_text, text, USER_VALUE_SIZE - 1);
    return 1;
}
