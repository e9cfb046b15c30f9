// ATTRIB tags and values: tag collection over model space, the tags' column names and types, the tag
// selection, and the writers of an insert's ATTRIB values.
//
// Decisions beyond the plain description:
// - Once the table holds its 255 tags, the collection still reads the drawing to the end, so that the
//   longest value (the column width) of a tag already found is not taken from part of the drawing only.
// - The two counters of the renaming run on through both passes of one collection, so the second pass
//   never hands out again a name the first pass gave.
// - A tag column is written only when the layout added it for this output: a tag that is selected but got
//   no column (list full, a class without tag columns) never writes into the index of another column.
// - A column width stays within the widest DBF column.
// - The ATTRIBs after an INSERT are always read (the walk never meets them on their own) and their values
//   kept; whether they are written depends on the tag columns.
// - Reading an insert's ATTRIBs stops at the first entity that is neither an ATTRIB nor the SEQEND, which
//   is handed back to the walk rather than read over.
#include "engine/attrib_tags.h"

#include <algorithm>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/attrib_tables.h"
#include "core/drawing_settings.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/attrib_values.h"
#include "engine/drawing.h"
#include "engine/handlers_insert.h"
#include "engine/output_set.h"
#include "engine/run.h"
#include "engine/walk.h"

attrib_tag_def attrib_tags[MAX_ATTRIB_TAGS];
found_column_rec attrib_tag_columns[MAX_ATTRIB_TAGS];
int attrib_tag_count = -1;
std::vector<std::string> attrib_tags_over_limit;

// The drawing whose tags the table holds (drawing_input_path when they were collected).
static std::string collected_drawing;
// The block of the last INSERT with ATTRIBs met by the collection (null before the first).
static dwgkit_handle current_owner_block;
// The counters of make_attrib_field_names_unique: the next DBF and header-name suffix of this collection.
static int dbf_name_counter = 0;
static int header_name_counter = 0;
// The hook the drawing reset had before ours, called after ours.
static void (*previous_forget_hook)() = nullptr;

void attrib_tags_reset() {
    free_attrib_tags();
    attrib_tag_count = -1;
    collected_drawing.clear();
    std::memset(&current_owner_block, 0, sizeof current_owner_block);
    dbf_name_counter = header_name_counter = 0;
}

void free_attrib_tags() {
    for (int i = 0; i < MAX_ATTRIB_TAGS; ++i) {
        attrib_tags[i] = attrib_tag_def{};
        attrib_tag_columns[i] = found_column_rec{};
    }
}

void forget_attrib_tags() {
    free_attrib_tags();
    attrib_tag_count = -1;
    collected_drawing.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Hooks
// ---------------------------------------------------------------------------------------------------------

static int layout_collect_tags(found_column_rec **tags) {
    int n = collect_attrib_tags();
    *tags = attrib_tag_columns;
    return n;
}
static int known_tag_count() { return attrib_tag_count > 0 ? attrib_tag_count : 0; }
static int settings_tag_count(int collect) { return collect ? collect_attrib_tags() : known_tag_count(); }
// Other modules chain the same hook; installing them again in another order could close the chain into a
// ring, which the guard cuts.
static void forget_on_drawing_reset() {
    static bool running = false;
    if (running) return;
    running = true;
    forget_attrib_tags();
    if (previous_forget_hook) previous_forget_hook();
    running = false;
}

void attrib_tags_install() {
    layout_hooks.collect_attrib_tags = layout_collect_tags;
    layout_hooks.known_attrib_tag_count = known_tag_count;
    drawing_settings_hooks.attrib_tag_count = settings_tag_count;
    drawing_settings_hooks.attrib_tag_name = attrib_tag_name;
    drawing_settings_hooks.attrib_tag_selected = attrib_tag_selected;
    drawing_settings_hooks.select_attrib_tag = select_attrib_tag;
    if (run_hooks.forget_drawing_selections != forget_on_drawing_reset) {
        previous_forget_hook = run_hooks.forget_drawing_selections;
        run_hooks.forget_drawing_selections = forget_on_drawing_reset;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------------------

// text upper-cased and cut to limit characters.
static std::string upper_cut(const char *text, int limit) {
    std::string s(text ? text : "");
    if (static_cast<int>(s.size()) > limit) s.resize(static_cast<size_t>(limit));
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

static int equal_nocase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return 0;
    return *a == *b;
}

const char *attrib_tag_name(int index) {
    if (index < 0 || index >= attrib_tag_count) return nullptr;
    return attrib_tags[index].tag.c_str();
}

int attrib_tag_selected(int index) {
    if (index < 0 || index >= attrib_tag_count) return 0;
    return attrib_tag_columns[index].selected;
}

void select_attrib_tag(int index, int on) {
    if (index < 0 || index >= attrib_tag_count) return;
    attrib_tag_columns[index].selected = on ? 1 : 0;
}

int find_selected_attrib_tag(const char *tag) {
    if (!tag) return -1;
    for (int i = 0; i < attrib_tag_count; ++i)
        if (attrib_tag_columns[i].selected && equal_nocase(attrib_tags[i].tag.c_str(), tag)) return i;
    return -1;
}

int find_attrib_tag_of_entity() {
    if (!current_entity_header || !current_entity_body || current_entity_header->enttype != DWGKIT_ATTRIB)
        return -1;
    return find_selected_attrib_tag(current_entity_body->attrib.tag);
}

int count_selected_attrib_tags() {
    int n = collect_attrib_tags(), selected = 0;
    for (int i = 0; i < n; ++i) selected += attrib_tag_columns[i].selected ? 1 : 0;
    return selected;
}

// ---------------------------------------------------------------------------------------------------------
// Collection
// ---------------------------------------------------------------------------------------------------------

// The current ATTRIB (tag, value) into the table under the current owner block.
static void add_attrib_tag(dwgkit_drawing *drawing, const char *tag_text, const char *value) {
    std::string tag = upper_cut(tag_text, ATTRIB_TEXT_LIMIT);
    int i = 0;
    while (i < attrib_tag_count && attrib_tags[i].tag != tag) ++i;
    if (i == attrib_tag_count) {
        if (attrib_tag_count >= MAX_ATTRIB_TAGS) {
            // Named in the warning of the column layout (a few hundred at most: the rest are only counted).
            if (attrib_tags_over_limit.size() < 1000 &&
                std::find(attrib_tags_over_limit.begin(), attrib_tags_over_limit.end(), tag) == attrib_tags_over_limit.end())
                attrib_tags_over_limit.push_back(tag);
            return;
        }
        attrib_tag_def &t = attrib_tags[i];
        t = attrib_tag_def{};
        t.tag = tag;
        attrib_field_def &f = attrib_tag_columns[i].field;
        f = attrib_field_def{};
        copy_bounded(f.key, tag.c_str(), FIELD_KEY_SIZE - 1);
        copy_bounded(f.name, tag.c_str(), FIELD_KEY_SIZE - 1);
        copy_bounded(f.full_name, tag.c_str(), ATTRIB_HEADER_NAME_LIMIT);
        ++attrib_tag_count;
    }
    attrib_tag_def &t = attrib_tags[i];
    size_t k = 0;
    while (k < t.owners.size() && !dwgkit_handle_equal(&t.owners[k].block_handle, &current_owner_block)) ++k;
    if (k == t.owners.size()) {
        attrib_tag_owner owner{};
        owner.block_handle = current_owner_block;
        dwgkit_block_rec block;
        if (dwgkit_block_find_by_handle(drawing, &current_owner_block, &block))
            owner.block_name.assign(block.name, strnlen(block.name, ATTRIB_TEXT_LIMIT));
        t.owners.push_back(owner);
        t.block_count = static_cast<int>(t.owners.size());
    }
    ++t.owners[k].count;
    ++t.count;
    int length = static_cast<int>(std::strlen(value ? value : ""));
    if (length > t.longest_value) t.longest_value = length;
}

// The entity buffers of the collection, apart from the walk's.
struct collection_buffers {
    union {
        adenhd header;
        unsigned char raw[DWGKIT_ENTITY_HEADER_SIZE];
    } h;
    dwgkit_entity_body body;
};

// Reads the model-space list of the open drawing into the table. When the walk is on that list, its
// cursor and current entity are put back afterwards.
static void read_model_space_tags(dwgkit_drawing *drawing, dwgkit_entity_list *list) {
    std::unique_ptr<collection_buffers> b(new collection_buffers());
    std::memset(&current_owner_block, 0, sizeof current_owner_block);
    dwgkit_rewind_entities(list);
    while (dwgkit_next_entity(list, &b->h.header, &b->body)) {
        short type = b->h.header.enttype;
        if (type == DWGKIT_INSERT && b->body.insert.f.attribs_follow)
            current_owner_block = b->body.insert.f.block_handle;
        else if (type == DWGKIT_ATTRIB)
            add_attrib_tag(drawing, b->body.attrib.tag, b->body.attrib.props.text);
    }
    if (list == entlist && current_entity_header && current_entity_body && drawing == current_drawing)
        dwgkit_get_entity_by_handle(list, &current_entity_header->handle, current_entity_header, current_entity_body);
}

int collect_attrib_tags() {
    if (attrib_tag_count >= 0 && collected_drawing == drawing_input_path) return attrib_tag_count;
    // Step 1.
    free_attrib_tags();
    attrib_tag_count = 0;
    attrib_tags_over_limit.clear();
    collected_drawing = drawing_input_path;
    dbf_name_counter = header_name_counter = 0;
    if (drawing_open(DRAWING_OPEN_QUERY) != 0 || !dwghandle) return 0;
    dwgkit_handle model;
    if (!dwgkit_get_space_block_handle(dwghandle, 1, &model)) {
        close_drawing();
        return 0;
    }
    dwgkit_entity_list *list = dwgkit_open_block_entities(dwghandle, &model);
    if (!list) return 0;
    // Step 2.
    read_model_space_tags(dwghandle, list);
    // Steps 3 and 4.
    if (make_attrib_field_names_unique() >= 0) make_attrib_field_names_unique();
    set_attrib_tag_field_types();
    // Step 5: the selection of the current class (or of the default class) from the settings.
    read_attrib_tag_selection();
    return attrib_tag_count;
}

int make_attrib_field_names_unique() {
    int last = -1;
    for (int i = 0; i < attrib_tag_count; ++i) {
        for (int j = i + 1; j < attrib_tag_count; ++j) {
            attrib_field_def &a = attrib_tag_columns[i].field, &b = attrib_tag_columns[j].field;
            if (std::strcmp(a.name, b.name) != 0) continue;
            char name[FIELD_KEY_SIZE + 8];
            std::snprintf(name, sizeof name, "%.8s%02d", b.name, dbf_name_counter);
            copy_bounded(b.name, name, FIELD_KEY_SIZE - 1);
            last = dbf_name_counter;
            dbf_name_counter = dbf_name_counter >= 99 ? 1 : dbf_name_counter + 1;
        }
    }
    for (int i = 0; i < attrib_tag_count; ++i) {
        for (int j = i + 1; j < attrib_tag_count; ++j) {
            attrib_field_def &a = attrib_tag_columns[i].field, &b = attrib_tag_columns[j].field;
            if (std::strcmp(a.full_name, b.full_name) != 0) continue;
            char name[FIELD_FULL_NAME_SIZE + 8];
            std::snprintf(name, sizeof name, "%.29s%02d", b.full_name, header_name_counter);
            copy_bounded(b.full_name, name, ATTRIB_HEADER_NAME_LIMIT);
            header_name_counter = header_name_counter >= 99 ? 1 : header_name_counter + 1;
        }
    }
    return last;
}

void set_attrib_tag_field_types() {
    for (int i = 0; i < attrib_tag_count; ++i) {
        attrib_field_def &f = attrib_tag_columns[i].field;
        int longest = attrib_tags[i].longest_value;
        f.enabled = 1;
        f.dbf_index = 0;
        f.type = FIELD_CHARACTER;
        f.width = longest + 4 > FIELD_MAX_WIDTH ? FIELD_MAX_WIDTH : longest + 4;
        f.decimals = 0;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------------------------

// Reads the entity after the current one of the walk's list into the walk's buffers. 1 for an ATTRIB, 2
// for the SEQEND (read), 0 at the end of the list or for another entity, which is handed back (the list's
// cursor behind the entity before it, that entity current again).
static int next_insert_attrib() {
    dwgkit_entity_list *list = entlist;
    adenhd *header = current_entity_header;
    dwgkit_entity_body *body = current_entity_body;
    if (!list || !header || !body) return 0;
    dwgkit_handle last = header->handle;
    if (!dwgkit_next_entity(list, header, body)) return 0;
    if (header->enttype == DWGKIT_ATTRIB) return 1;
    if (header->enttype == DWGKIT_SEQEND) return 2;
    dwgkit_get_entity_by_handle(list, &last, header, body);
    return 0;
}

int harvest_insert_attribs() {
    insert_attrib_values.clear();
    if (!current_entity_body || !current_entity_body->insert.f.attribs_follow) return 0;
    int r;
    while ((r = next_insert_attrib()) == 1) {
        if (static_cast<int>(insert_attrib_values.size()) >= MAX_INSERT_ATTRIBS) continue;
        const dwgkit_attrib &a = current_entity_body->attrib;
        harvested_attrib value{a.tag, a.props.text};
        if (value.tag.size() > static_cast<size_t>(ATTRIB_TEXT_LIMIT)) value.tag.resize(ATTRIB_TEXT_LIMIT);
        if (value.value.size() > static_cast<size_t>(ATTRIB_TEXT_LIMIT)) value.value.resize(ATTRIB_TEXT_LIMIT);
        insert_attrib_values.push_back(value);
    }
    return static_cast<int>(insert_attrib_values.size());
}

int insert_carries_selected_tags() {
    for (int i = 0; i < attrib_tag_count; ++i) {
        if (!attrib_tag_columns[i].selected) continue;
        bool found = false;
        for (const harvested_attrib &v : insert_attrib_values)
            if (equal_nocase(v.tag.c_str(), attrib_tags[i].tag.c_str())) found = true;
        if (!found) return 0;
    }
    return 1;
}

int write_attrib_field(const char *tag, const char *value, int record) {
    int i = find_selected_attrib_tag(tag);
    if (i < 0 || !attrib_tag_columns[i].added) return 1;
    const attrib_field_def &f = attrib_tag_columns[i].field;
    const char *text = value ? value : "";
    switch (f.type) {
    case FIELD_INTEGER: {
        int n = 0;
        if (text[0] && std::sscanf(text, "%d", &n) == 1) return write_int_field(record_table, record, f.dbf_index, n);
        return write_string_field(record_table, record, f.dbf_index, "");
    }
    case FIELD_DOUBLE: {
        double d = 0.0;
        if (text[0] && std::sscanf(text, "%lf", &d) == 1)
            return write_double_field(record_table, record, f.dbf_index, d);
        return write_string_field(record_table, record, f.dbf_index, "");
    }
    default: return write_string_field(record_table, record, f.dbf_index, text);
    }
}

int write_harvested_attrib_fields(int record) {
    if (!attrib_columns_present) return 1;
    int ok = 1;
    for (const harvested_attrib &v : insert_attrib_values)
        ok = write_attrib_field(v.tag.c_str(), v.value.c_str(), record) && ok;
    return ok;
}

int write_saved_attrib_fields(int n, int last) {
    if (!current_entity_body) return 0;
    const dwgkit_insert_fields f = current_entity_body->insert.f;
    int first = last - n + 1 < 0 ? 0 : last - n + 1;
    if (insert_columns_present && n >= 1) {
        char name[DWGKIT_NAME_SIZE] = "";
        dwgkit_drawing *drawing = current_drawing ? current_drawing : dwghandle;
        dwgkit_block_rec block;
        if (drawing && dwgkit_block_find_by_handle(drawing, &f.block_handle, &block))
            copy_bounded(name, block.name, DWGKIT_NAME_SIZE - 1);
        for (int r = first; r <= last; ++r) write_insert_fields(name, f.rotation, f.scale.x, r);
    }
    if (!attrib_columns_present || !f.attribs_follow) return 0;
    int r;
    while ((r = next_insert_attrib()) == 1) {
        const dwgkit_attrib &a = current_entity_body->attrib;
        for (int k = first; k <= last && n >= 1; ++k) write_attrib_field(a.tag, a.props.text, k);
    }
    return r == 2 ? 1 : 0;
}
