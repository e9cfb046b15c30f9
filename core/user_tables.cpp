// User-defined attribute tables: reader and writer of a table section of "userdefs.udf", the table list,
// and the three sets of field value definitions.
#include "core/user_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/profile.h"
#include "core/utils.h"

char user_tables_path[PATH_SIZE];
char user_table_name[USER_TABLE_NAME_SIZE];
int user_table_pos = -1;
int user_table_prompt;
int user_field_count;
int user_selected_count;
int user_table_loaded;
int user_run_copy_taken;
attrib_field_def user_field_table[USER_TABLE_FIELDS];
userfield_defn user_field_defns[USER_TABLE_FIELDS];
userfield_defn saved_user_field_defns[USER_TABLE_FIELDS];
userfield_defn batch_user_field_defns[USER_TABLE_FIELDS];

namespace {

constexpr char TABLES_SECTION[] = "UserDefinedTables";
constexpr char MAIN_SECTION[] = "plndr";

// Keeps the caller's profile file and section and selects them again when it goes out of scope, so the
// store can be read in the middle of reading another settings file.
struct profile_selection_keeper {
    char file[PROFILE_PATH_SIZE];
    char section[PROFILE_SECTION_SIZE];
    profile_selection_keeper() {
        copy_bounded(file, profile_file_path, PROFILE_PATH_SIZE - 1);
        copy_bounded(section, profile_section_name, PROFILE_SECTION_SIZE - 1);
    }
    ~profile_selection_keeper() {
        profile_set_file(file);
        profile_set_section(section);
    }
};

// A key made of a letter group and the field index ("S3", "PN0") or also an entry index ("P2V7").
std::string field_key(const char *letters, int i) { return letters + std::to_string(i); }
std::string entry_key(int i, char kind, int j) { return "P" + std::to_string(i) + kind + std::to_string(j); }

void clear_sublist(sublist_defn &s) {
    s.parent = -1;
    s.count = 0;
    s.parent_values.clear();
    s.sz_sublistname.clear();
    s.defaults.clear();
}

void clear_set(userfield_defn *set) {
    for (int i = 0; i < USER_TABLE_FIELDS; i++) {
        userfield_defn &d = set[i];
        d.has_default = 0;
        d.default_int = 0;
        d.default_double = 0.0;
        d.default_text[0] = '\0';
        d.value_source = USER_SOURCE_DEFAULT;
        d.list_name[0] = '\0';
        clear_sublist(d.sublist);
    }
}

// Whole-record copy; the vectors give the destination texts of its own.
void copy_set(const userfield_defn *from, userfield_defn *to) {
    clear_set(to);
    for (int i = 0; i < USER_TABLE_FIELDS; i++)
        to[i] = from[i];
}

// Selects the store and a section; 0 when no store is configured.
int select_store(const char *section) {
    if (!user_tables_path[0])
        return 0;
    profile_set_file(user_tables_path);
    profile_set_section(section);
    return 1;
}

// Step 3.2: the type letter; anything but a single "I" or "N" is a character field.
int read_field_type(int i) {
    char text[8];
    int n = profile_get_string(field_key("T", i).c_str(), "", text, sizeof text);
    if (n != 1)
        return FIELD_CHARACTER;
    if (text[0] == 'I')
        return FIELD_INTEGER;
    if (text[0] == 'N')
        return FIELD_DOUBLE;
    return FIELD_CHARACTER;
}

// Step 3.3: width, and for floating point the decimals after a comma.
void read_field_width(int i, attrib_field_def &f) {
    std::string key = field_key("W", i);
    if (f.type == FIELD_DOUBLE) {
        char text[64];
        profile_get_string(key.c_str(), "15,6", text, sizeof text);
        f.width = 15;
        std::sscanf(text, "%d,%d", &f.width, &f.decimals);
    } else {
        f.width = profile_get_int(key.c_str(), f.type == FIELD_INTEGER ? 11 : 32);
    }
}

// Step 3.5: the default value in the field's type; counts only when it converts.
void read_field_default(int i, const attrib_field_def &f, userfield_defn &d) {
    char text[USER_VALUE_SIZE];
    d.has_default = 0;
    d.default_int = 0;
    d.default_double = 0.0;
    d.default_text[0] = '\0';
    profile_get_string(field_key("D", i).c_str(), "", text, sizeof text);
    if (!text[0])
        return;
    if (f.type == FIELD_INTEGER) {
        d.has_default = std::sscanf(text, "%d", &d.default_int) == 1;
    } else if (f.type == FIELD_DOUBLE) {
        d.has_default = std::sscanf(text, "%lf", &d.default_double) == 1;
    } else {
        int width = f.width < 0 ? 0 : f.width;
        if (width < USER_VALUE_SIZE)
            text[width] = '\0';
        copy_bounded(d.default_text, text, USER_VALUE_SIZE - 1);
        d.has_default = 1;
    }
}

// Step 3.6: the parent field and the entries of the dependent list.
void read_field_sublist(int i, userfield_defn &d) {
    sublist_defn &s = d.sublist;
    clear_sublist(s);
    int parent = profile_get_int(field_key("P", i).c_str(), -1);
    if (parent < 0)
        return;
    int count = profile_get_int(field_key("PN", i).c_str(), 0);
    if (count <= 0)
        return;
    if (count > USER_SUBLIST_LIMIT)
        count = USER_SUBLIST_LIMIT; // a corrupt count must not make us read (or allocate) without end
    s.parent = parent;
    s.count = count;
    s.parent_values.resize(count);
    s.sz_sublistname.resize(count);
    s.defaults.resize(count);
    for (int j = 0; j < count; j++) {
        profile_get_string(entry_key(i, 'V', j).c_str(), "", s.parent_values[j].text, USER_VALUE_SIZE);
        profile_get_string(entry_key(i, 'L', j).c_str(), "", s.sz_sublistname[j].text, USER_VALUE_SIZE);
        profile_get_string(entry_key(i, 'D', j).c_str(), "", s.defaults[j].text, USER_VALUE_SIZE);
    }
}

// One field of the current section (step 3 of load_user_table).
void read_field(int i) {
    attrib_field_def &f = user_field_table[i];
    userfield_defn &d = user_field_defns[i];
    std::memset(&f, 0, sizeof f);
    char name[FIELD_KEY_SIZE];
    profile_get_indexed_string(i, "", name, FIELD_KEY_SIZE);
    copy_bounded(f.name, name, FIELD_KEY_SIZE - 1);
    copy_bounded(f.key, name, FIELD_KEY_SIZE - 1);
    copy_bounded(f.full_name, name, FIELD_FULL_NAME_SIZE - 1);
    f.enabled = profile_get_int(field_key("S", i).c_str(), 0) ? 1 : 0;
    f.type = read_field_type(i);
    f.decimals = 6;
    read_field_width(i, f);
    d.value_source = profile_get_int(field_key("V", i).c_str(), 0);
    if (d.value_source < USER_SOURCE_DEFAULT || d.value_source > USER_SOURCE_DEPENDENT)
        d.value_source = USER_SOURCE_DEFAULT;
    read_field_default(i, f, d);
    read_field_sublist(i, d);
    char list[USER_VALUE_SIZE];
    profile_get_string(field_key("L", i).c_str(), "", list, sizeof list);
    d.list_name[0] = '\0';
    if (d.value_source == USER_SOURCE_LIST || d.value_source == USER_SOURCE_FIXED_LIST) {
        // The store is left selected on the list's section; the caller's section is selected again.
        char section[PROFILE_SECTION_SIZE];
        copy_bounded(section, profile_section_name, PROFILE_SECTION_SIZE - 1);
        if (list[0] && user_value_list_valid(list))
            copy_bounded(d.list_name, list, USER_VALUE_SIZE - 1);
        else
            d.value_source = USER_SOURCE_DEFAULT;
        profile_set_section(section);
    }
}

// The default as written under D<k>: "%d", trimmed "%lf", or the text.
void default_text_of(const attrib_field_def &f, const userfield_defn &d, char *text, int size) {
    text[0] = '\0';
    if (!d.has_default)
        return;
    if (f.type == FIELD_INTEGER) {
        std::snprintf(text, size, "%d", d.default_int);
    } else if (f.type == FIELD_DOUBLE) {
        std::snprintf(text, size, "%lf", d.default_double);
        format_double_trimmed(text, size, f.decimals < 0 ? 0 : f.decimals, 1, 0);
    } else {
        copy_bounded(text, d.default_text, size - 1);
    }
}

// Writes field i of the working set under number k; 1 when every key was stored.
int write_field(int i, int k, const int *written_number) {
    const attrib_field_def &f = user_field_table[i];
    const userfield_defn &d = user_field_defns[i];
    int ok = profile_put_indexed_string(k, f.name);
    ok &= profile_put_int(field_key("S", k).c_str(), f.enabled ? 1 : 0);
    ok &= profile_put_string(field_key("T", k).c_str(),
                             f.type == FIELD_INTEGER ? "I" : f.type == FIELD_DOUBLE ? "N" : "C");
    char text[USER_VALUE_SIZE + 32];
    if (f.type == FIELD_DOUBLE)
        std::snprintf(text, sizeof text, "%d,%d", f.width, f.decimals);
    else
        std::snprintf(text, sizeof text, "%d", f.width);
    ok &= profile_put_string(field_key("W", k).c_str(), text);
    default_text_of(f, d, text, sizeof text);
    profile_put_string(field_key("D", k).c_str(), text); // empty: no default, the key goes
    ok &= profile_put_int(field_key("V", k).c_str(), d.value_source);
    const sublist_defn &s = d.sublist;
    if (s.parent >= 0 && s.parent < USER_TABLE_FIELDS && written_number[s.parent] >= 0) {
        ok &= profile_put_int(field_key("P", k).c_str(), written_number[s.parent]);
        ok &= profile_put_int(field_key("PN", k).c_str(), s.count);
        for (int j = 0; j < s.count && j < static_cast<int>(s.defaults.size()); j++) {
            // An empty text deletes its key, which reads back as the same empty text.
            profile_put_string(entry_key(k, 'V', j).c_str(), s.parent_values[j].text);
            profile_put_string(entry_key(k, 'L', j).c_str(), s.sz_sublistname[j].text);
            profile_put_string(entry_key(k, 'D', j).c_str(), s.defaults[j].text);
        }
    }
    int listed = d.value_source == USER_SOURCE_LIST || d.value_source == USER_SOURCE_FIXED_LIST;
    profile_put_string(field_key("L", k).c_str(), listed ? d.list_name : "");
    return ok;
}

// 1 when the current section holds a key that the table reader takes.
int table_keys_present() {
    static const char *const letters[] = {"", "S", "T", "W", "V", "D", "P", "PN", "L"};
    char probe[4];
    for (const char *key : {"pos", "prompt"}) {
        profile_get_string(key, "\x01", probe, sizeof probe);
        if (std::strcmp(probe, "\x01") != 0)
            return 1;
    }
    for (int i = 0; i < USER_TABLE_FIELDS; i++)
        for (const char *l : letters) {
            profile_get_string(field_key(l, i).c_str(), "\x01", probe, sizeof probe);
            if (std::strcmp(probe, "\x01") != 0)
                return 1;
        }
    return 0;
}

// Deletes the table's section, and the later sections of the same name that a hand-edited store may hold:
// each deletion uncovers the next one, whose keys would otherwise mix with the table written after it.
void delete_table_sections(const char *name) {
    for (int round = 0; round < 256; round++) {
        profile_delete_section(name);
        profile_set_section(name);
        if (!table_keys_present())
            return;
    }
}

// The position of name among the numbered names of the table list; -1 when not listed.
int table_list_index(const char *name) {
    int n = profile_get_int("num", 0);
    std::string wanted = name;
    for (int i = 0; i < n; i++) {
        char listed[USER_TABLE_NAME_SIZE];
        profile_get_indexed_string(i, "", listed, sizeof listed);
        if (strcasecmp(listed, name) == 0)
            return i;
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The three sets
// ---------------------------------------------------------------------------------------------------------

void user_tables_reset() {
    user_table_name[0] = '\0';
    user_table_pos = -1;
    user_table_prompt = 0;
    user_field_count = 0;
    user_selected_count = 0;
    user_table_loaded = 0;
    user_run_copy_taken = 0;
    std::memset(user_field_table, 0, sizeof user_field_table);
    clear_set(user_field_defns);
    clear_set(saved_user_field_defns);
    clear_set(batch_user_field_defns);
}

void init_user_tables() { clear_set(user_field_defns); }
void init_saved_user_tables() { clear_set(saved_user_field_defns); }
void init_batch_user_tables() { clear_set(batch_user_field_defns); }
void free_user_tables() { clear_set(user_field_defns); }
void free_saved_user_tables() { clear_set(saved_user_field_defns); }
void free_batch_user_tables() {
    clear_set(batch_user_field_defns);
    user_run_copy_taken = 0;
}
void backup_user_tables() { copy_set(user_field_defns, saved_user_field_defns); }
void restore_user_tables() { copy_set(saved_user_field_defns, user_field_defns); }
void copy_user_tables_to_batch() {
    copy_set(user_field_defns, batch_user_field_defns);
    user_run_copy_taken = 1;
}

void end_user_table_run() {
    free_batch_user_tables();
    free_user_tables();
    user_table_loaded = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Reading a table
// ---------------------------------------------------------------------------------------------------------

// Selects the section; counts names up to the first empty one and the selected among them.
int count_user_fields(const char *section_name) {
    user_field_count = 0;
    user_selected_count = 0;
    if (!select_store(section_name))
        return 0;
    for (int i = 0; i < USER_TABLE_FIELDS; i++) {
        char name[FIELD_KEY_SIZE];
        profile_get_indexed_string(i, "", name, FIELD_KEY_SIZE);
        if (!name[0])
            break;
        user_field_count++;
        if (profile_get_int(field_key("S", i).c_str(), 0) != 0)
            user_selected_count++;
    }
    return user_selected_count;
}

// Leaves the list's section selected.
int user_value_list_valid(const char *list_name) {
    if (!list_name || !list_name[0] || !select_store(list_name))
        return 0;
    char type[32];
    profile_get_string("type", "", type, sizeof type);
    return strcasecmp(type, "valueslist") == 0 && profile_get_int("num", 0) >= 1;
}

void load_user_table() {
    if (user_table_loaded)
        return;
    profile_selection_keeper keep;
    // Step 1: the current table and its counts.
    free_user_tables();
    std::memset(user_field_table, 0, sizeof user_field_table);
    user_table_name[0] = '\0';
    if (select_store(TABLES_SECTION))
        profile_get_string("Table", "", user_table_name, USER_TABLE_NAME_SIZE);
    count_user_fields(user_table_name);
    if (!user_table_name[0] || !select_store(user_table_name)) {
        user_field_count = 0;
        user_selected_count = 0;
    } else {
        // Steps 2 and 3: table options and all eight fields.
        user_table_pos = profile_get_int("pos", user_table_pos);
        user_table_prompt = profile_get_int("prompt", user_table_prompt);
        for (int i = 0; i < USER_TABLE_FIELDS; i++)
            read_field(i);
        // Step 4.
        validate_user_value_lists();
    }
    profile_set_section(MAIN_SECTION);
    user_table_loaded = 1;
}

void validate_user_value_lists() {
    profile_selection_keeper keep;
    for (int i = 0; i < USER_TABLE_FIELDS; i++) {
        userfield_defn &d = user_field_defns[i];
        int valid = 1;
        if (d.value_source == USER_SOURCE_LIST || d.value_source == USER_SOURCE_FIXED_LIST) {
            valid = user_value_list_valid(d.list_name);
        } else if (d.value_source == USER_SOURCE_DEPENDENT) {
            int p = d.sublist.parent;
            valid = p >= 0 && p < USER_TABLE_FIELDS && p != i &&
                    user_value_list_valid(user_field_defns[p].list_name);
        }
        if (!valid) {
            d.value_source = USER_SOURCE_DEFAULT;
            d.list_name[0] = '\0';
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Writing a table
// ---------------------------------------------------------------------------------------------------------

int save_user_table() {
    if (!user_tables_path[0] || !user_table_name[0])
        return 0;
    profile_selection_keeper keep;
    // Step 1: list the table.
    if (!add_user_table())
        return 0;
    // Step 2: a fresh section.
    select_store(user_table_name);
    delete_table_sections(user_table_name);
    int ok = profile_put_int("pos", user_table_pos);
    ok &= profile_put_int("prompt", user_table_prompt);
    // Step 3: the named fields, numbered without gaps; parents refer to the written numbers.
    int written_number[USER_TABLE_FIELDS];
    int k = 0;
    for (int i = 0; i < USER_TABLE_FIELDS; i++) {
        if (user_field_table[i].name[0]) {
            written_number[i] = k++;
        } else {
            written_number[i] = -1;
            user_field_table[i].enabled = 0;
        }
    }
    for (int i = 0; i < USER_TABLE_FIELDS; i++)
        if (written_number[i] >= 0)
            ok &= write_field(i, written_number[i], written_number);
    ok &= profile_flush(user_tables_path);
    return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// The table list
// ---------------------------------------------------------------------------------------------------------

int user_table_exists(const char *name) {
    profile_selection_keeper keep;
    if (!name || !name[0] || !select_store(TABLES_SECTION))
        return 0;
    return table_list_index(name) >= 0;
}

int add_user_table() {
    if (!user_table_name[0])
        return 0;
    int listed = user_table_exists(user_table_name);
    profile_selection_keeper keep;
    if (!select_store(TABLES_SECTION))
        return 0;
    int ok = profile_put_int("ver", 1);
    ok &= profile_put_string("Table", user_table_name);
    if (!listed) {
        int n = profile_get_int("num", 0);
        if (n < 0)
            n = 0;
        ok &= profile_put_indexed_string(n, user_table_name);
        ok &= profile_put_int("num", n + 1);
    }
    return ok;
}

int user_tables_remove(const char *name) {
    profile_selection_keeper keep;
    if (!name || !name[0] || !select_store(TABLES_SECTION))
        return 0;
    int index = table_list_index(name);
    if (index < 0)
        return 0;
    int n = profile_get_int("num", 0);
    char table[USER_TABLE_NAME_SIZE];
    copy_bounded(table, name, USER_TABLE_NAME_SIZE - 1); // name may be user_table_name itself
    delete_table_sections(table);
    int ok = 1;
    profile_set_section(TABLES_SECTION);
    for (int i = index; i + 1 < n; i++) {
        char next[USER_TABLE_NAME_SIZE];
        profile_get_indexed_string(i + 1, "", next, sizeof next);
        ok &= profile_put_indexed_string(i, next);
    }
    profile_put_indexed_string(n - 1, "");
    ok &= profile_put_int("num", n - 1);
    char current[USER_TABLE_NAME_SIZE];
    profile_get_string("Table", "", current, sizeof current);
    if (strcasecmp(current, table) == 0 || !current[0]) {
        char first[USER_TABLE_NAME_SIZE];
        profile_get_indexed_string(0, "", first, sizeof first);
        ok &= profile_put_string("Table", first[0] ? first : nullptr) || !first[0];
        copy_bounded(user_table_name, first, USER_TABLE_NAME_SIZE - 1);
        user_table_loaded = 0;
    }
    ok &= profile_flush(user_tables_path);
    return ok ? 1 : 0;
}

int user_tables_rename(const char *old_name, const char *new_name) {
    if (!old_name || !new_name || !new_name[0] || std::strlen(new_name) >= USER_TABLE_NAME_SIZE)
        return 0;
    if (!user_table_exists(old_name))
        return 0;
    int same = strcasecmp(old_name, new_name) == 0;
    if (!same && user_table_exists(new_name))
        return 0;
    profile_selection_keeper keep;
    char old_copy[USER_TABLE_NAME_SIZE];
    char current[USER_TABLE_NAME_SIZE];
    copy_bounded(old_copy, old_name, USER_TABLE_NAME_SIZE - 1);
    select_store(TABLES_SECTION);
    profile_get_string("Table", "", current, sizeof current);
    int was_current = strcasecmp(current, old_copy) == 0;
    // Read the old section through the table reader, then write it back under the new name.
    select_store(TABLES_SECTION);
    profile_put_string("Table", old_copy);
    user_table_loaded = 0;
    load_user_table();
    select_store(TABLES_SECTION);
    int index = table_list_index(old_copy);
    int ok = profile_put_indexed_string(index, new_name);
    copy_bounded(user_table_name, new_name, USER_TABLE_NAME_SIZE - 1);
    if (!same)
        delete_table_sections(old_copy);
    ok &= save_user_table(); // writes `Table` = the new name
    if (!was_current) {
        select_store(TABLES_SECTION);
        ok &= profile_put_string("Table", current[0] ? current : nullptr) || !current[0];
        copy_bounded(user_table_name, current, USER_TABLE_NAME_SIZE - 1);
        user_table_loaded = 0;
    }
    ok &= profile_flush(user_tables_path);
    return ok ? 1 : 0;
}
