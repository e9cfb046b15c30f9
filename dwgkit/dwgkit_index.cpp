// dwgkit index: opens a drawing, recognises its format by content, and reads the file once from start to end:
// header variables, classes and tables in full; blocks and entities only as far as the index needs them (file
// offset, kind, handle, space, layer and linetype names in use). Then it repairs what the file lacks
// (handles, standard records, SEQEND and ENDBLK entities) so that every list has the structure the engine
// relies on.
#include "dwgkit/dwgkit_internal.h"
#include "dwgkit/dwgkit_parallel.h"
#include "dwgkit/dwg_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

constexpr std::size_t INDEX_WINDOW = 256 << 10;   // bytes of the window of the index pass
constexpr std::size_t MAX_ENTITIES = 0x7FFFFFF0;  // entities one drawing may hold
constexpr double DEG = 0.017453292519943295;      // radians per degree

// ---------------------------------------------------------------------------------------------------------
// Header variables: one row per variable the record keeps
// ---------------------------------------------------------------------------------------------------------

enum var_kind { V_TEXT, V_SHORT, V_REAL, V_POINT, V_HANDLE };

struct header_var_def {
    const char* name;        // "$ACADVER"
    var_kind kind;           // how the value is stored
    std::size_t offset;      // field in dwgkit_header_vars
    std::size_t size;        // bytes of a text field
};

const header_var_def header_vars[] = {
    {"$ACADVER", V_TEXT, offsetof(dwgkit_header_vars, acadver), sizeof(dwgkit_header_vars::acadver)},
    {"$DWGCODEPAGE", V_TEXT, offsetof(dwgkit_header_vars, dwgcodepage), sizeof(dwgkit_header_vars::dwgcodepage)},
    {"$ACADMAINTVER", V_SHORT, offsetof(dwgkit_header_vars, maintver), sizeof(dwgkit_header_vars::maintver)},
    {"$ANGDIR", V_SHORT, offsetof(dwgkit_header_vars, angdir), sizeof(dwgkit_header_vars::angdir)},
    {"$AUNITS", V_SHORT, offsetof(dwgkit_header_vars, aunits), sizeof(dwgkit_header_vars::aunits)},
    {"$AUPREC", V_SHORT, offsetof(dwgkit_header_vars, auprec), sizeof(dwgkit_header_vars::auprec)},
    {"$LUNITS", V_SHORT, offsetof(dwgkit_header_vars, lunits), sizeof(dwgkit_header_vars::lunits)},
    {"$LUPREC", V_SHORT, offsetof(dwgkit_header_vars, luprec), sizeof(dwgkit_header_vars::luprec)},
    {"$INSUNITS", V_SHORT, offsetof(dwgkit_header_vars, insunits), sizeof(dwgkit_header_vars::insunits)},
    {"$MEASUREMENT", V_SHORT, offsetof(dwgkit_header_vars, measurement), sizeof(dwgkit_header_vars::measurement)},
    {"$PDMODE", V_SHORT, offsetof(dwgkit_header_vars, pdmode), sizeof(dwgkit_header_vars::pdmode)},
    {"$TILEMODE", V_SHORT, offsetof(dwgkit_header_vars, tilemode), sizeof(dwgkit_header_vars::tilemode)},
    {"$ATTMODE", V_SHORT, offsetof(dwgkit_header_vars, attmode), sizeof(dwgkit_header_vars::attmode)},
    {"$CECOLOR", V_SHORT, offsetof(dwgkit_header_vars, cecolor), sizeof(dwgkit_header_vars::cecolor)},
    {"$ANGBASE", V_REAL, offsetof(dwgkit_header_vars, angbase), sizeof(dwgkit_header_vars::angbase)},
    {"$PDSIZE", V_REAL, offsetof(dwgkit_header_vars, pdsize), sizeof(dwgkit_header_vars::pdsize)},
    {"$TEXTSIZE", V_REAL, offsetof(dwgkit_header_vars, textsize), sizeof(dwgkit_header_vars::textsize)},
    {"$LTSCALE", V_REAL, offsetof(dwgkit_header_vars, ltscale), sizeof(dwgkit_header_vars::ltscale)},
    {"$ELEVATION", V_REAL, offsetof(dwgkit_header_vars, elevation), sizeof(dwgkit_header_vars::elevation)},
    {"$THICKNESS", V_REAL, offsetof(dwgkit_header_vars, thickness), sizeof(dwgkit_header_vars::thickness)},
    {"$DIMSCALE", V_REAL, offsetof(dwgkit_header_vars, dimscale), sizeof(dwgkit_header_vars::dimscale)},
    {"$INSBASE", V_POINT, offsetof(dwgkit_header_vars, insbase), sizeof(dwgkit_header_vars::insbase)},
    {"$EXTMIN", V_POINT, offsetof(dwgkit_header_vars, extmin), sizeof(dwgkit_header_vars::extmin)},
    {"$EXTMAX", V_POINT, offsetof(dwgkit_header_vars, extmax), sizeof(dwgkit_header_vars::extmax)},
    {"$LIMMIN", V_POINT, offsetof(dwgkit_header_vars, limmin), sizeof(dwgkit_header_vars::limmin)},
    {"$LIMMAX", V_POINT, offsetof(dwgkit_header_vars, limmax), sizeof(dwgkit_header_vars::limmax)},
    {"$UCSORG", V_POINT, offsetof(dwgkit_header_vars, ucsorg), sizeof(dwgkit_header_vars::ucsorg)},
    {"$UCSXDIR", V_POINT, offsetof(dwgkit_header_vars, ucsxdir), sizeof(dwgkit_header_vars::ucsxdir)},
    {"$UCSYDIR", V_POINT, offsetof(dwgkit_header_vars, ucsydir), sizeof(dwgkit_header_vars::ucsydir)},
    {"$HANDSEED", V_HANDLE, offsetof(dwgkit_header_vars, handseed), sizeof(dwgkit_header_vars::handseed)},
    {"$CLAYER", V_TEXT, offsetof(dwgkit_header_vars, clayer), sizeof(dwgkit_header_vars::clayer)},
    {"$CELTYPE", V_TEXT, offsetof(dwgkit_header_vars, celtype), sizeof(dwgkit_header_vars::celtype)},
    {"$TEXTSTYLE", V_TEXT, offsetof(dwgkit_header_vars, textstyle), sizeof(dwgkit_header_vars::textstyle)},
    {"$MENU", V_TEXT, offsetof(dwgkit_header_vars, menu), sizeof(dwgkit_header_vars::menu)},
};

void default_header(dwgkit_header_vars* h)
{
    std::memset(h, 0, sizeof *h);
    std::strcpy(h->acadver, "AC1009");
    std::strcpy(h->dwgcodepage, "ANSI_1252");
    h->lunits = 2;
    h->luprec = 4;
    h->tilemode = 1;
    h->attmode = 1;
    h->cecolor = 256;
    h->textsize = 0.2;
    h->ltscale = 1.0;
    h->dimscale = 1.0;
    h->ucsxdir = {1, 0, 0};
    h->ucsydir = {0, 1, 0};
    std::strcpy(h->clayer, "0");
    std::strcpy(h->celtype, "BYLAYER");
    std::strcpy(h->textstyle, "STANDARD");
}

// ---------------------------------------------------------------------------------------------------------
// The index pass state
// ---------------------------------------------------------------------------------------------------------

struct index_pass {
    dwgkit_drawing* d;
    kit_reader reader;
    // Entity structure: the open POLYLINE or INSERT whose sub-entities may follow.
    long parent;             // index of the entity, -1 none
    int parent_type;         // DWGKIT_POLYLINE or DWGKIT_INSERT
    bool parent_attribs;     // the INSERT's 66 was set or an ATTRIB followed
    int parent_flags;        // its KIT_ENT_PAPER bit
    long block;              // block record of the block being indexed, -1 outside
    kit_name_cache kinds;    // entity kinds by their names
};

bool read(index_pass* p)
{
    for (;;) {
        if (!kit_next_pair(&p->reader)) return false;
        if (p->reader.pair.code != 999) return true; // comments are passed over
    }
}

bool pair_is(index_pass* p, int code, const char* text) { return kit_pair_is(&p->reader.pair, code, text); }

void note_handle(dwgkit_drawing* d, std::uint64_t h)
{
    if (h > d->max_handle) d->max_handle = h;
}

std::uint64_t pair_handle(index_pass* p)
{
    std::uint64_t h = 0;
    const kit_pair* pair = &p->reader.pair;
    if (!kit_parse_hex(pair->text, pair->length, &h)) return 0;
    note_handle(p->d, h);
    return h;
}

void pair_text(index_pass* p, char* field, int size)
{
    const kit_pair* pair = &p->reader.pair;
    kit_copy_text(field, size, pair->text, pair->length, p->d->text_mode);
}

// A group error of a section: the file ended before ENDSEC.
int section_truncated(index_pass* p, const char* section)
{
    if (p->reader.error) return 0;
    return kit_fail(DWGKIT_ERR_TRUNCATED, "file ends inside the %s section", section);
}

// Skips groups up to the next 0 group, which is pushed back.
bool skip_to_next_0(index_pass* p)
{
    while (read(p)) {
        if (p->reader.pair.code == 0) {
            kit_push_back(&p->reader);
            return true;
        }
        if (p->reader.pair.code == 5 || p->reader.pair.code == 105) pair_handle(p);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// HEADER, CLASSES
// ---------------------------------------------------------------------------------------------------------

int read_header_section(index_pass* p)
{
    dwgkit_drawing* d = p->d;
    const header_var_def* current = nullptr;
    while (read(p)) {
        const kit_pair* pair = &p->reader.pair;
        if (pair->code == 0) {
            if (pair_is(p, 0, "ENDSEC")) return 1;
            return kit_fail(DWGKIT_ERR_BAD_STRUCTURE, "unexpected 0 group in HEADER at offset %llu",
                            static_cast<unsigned long long>(pair->offset));
        }
        if (pair->code == 9) {
            current = nullptr;
            char name[64];
            kit_copy_text(name, sizeof name, pair->text, pair->length, KIT_TEXT_RAW);
            for (const header_var_def& def : header_vars)
                if (kit_equal_nocase(def.name, name)) current = &def;
            continue;
        }
        if (!current) continue;
        unsigned char* field = reinterpret_cast<unsigned char*>(&d->header) + current->offset;
        switch (current->kind) {
        case V_TEXT:
            kit_copy_text(reinterpret_cast<char*>(field), int(current->size), pair->text, pair->length,
                          KIT_TEXT_RAW);
            break;
        case V_SHORT: {
            short v = short(kit_pair_int(pair));
            std::memcpy(field, &v, sizeof v);
            break;
        }
        case V_REAL: {
            double v = kit_pair_real(pair);
            std::memcpy(field, &v, sizeof v);
            break;
        }
        case V_POINT: {
            int axis = pair->code / 10 - 1; // 10, 20, 30
            if (pair->code % 10 == 0 && axis >= 0 && axis < 3) {
                double v = kit_pair_real(pair);
                std::memcpy(field + std::size_t(axis) * sizeof(double), &v, sizeof v);
            }
            break;
        }
        case V_HANDLE: {
            std::uint64_t h = 0;
            if (kit_parse_hex(pair->text, pair->length, &h)) {
                dwgkit_handle_from_u64(h, reinterpret_cast<dwgkit_handle*>(field));
                note_handle(d, h);
            }
            break;
        }
        }
    }
    return section_truncated(p, "HEADER");
}

int read_classes_section(index_pass* p)
{
    while (read(p)) {
        const kit_pair* pair = &p->reader.pair;
        if (pair_is(p, 0, "ENDSEC")) return 1;
        if (pair->code == 1) {
            // The record name of a class: give it its number now, in the order of the section.
            if (!kit_type_of_name(p->d, pair->text, pair->length) && kit_state.last_error) return 0;
        }
    }
    return section_truncated(p, "CLASSES");
}

// Any other section: only its handles matter.
int skip_section(index_pass* p, const char* name)
{
    while (read(p)) {
        if (pair_is(p, 0, "ENDSEC")) return 1;
        if (pair_is(p, 0, "EOF")) {
            // A section left open by its writer: nothing of it is kept, the rest of the drawing is.
            kit_notice(0, "the %s section has no ENDSEC before the end of the file: skipped", name);
            kit_push_back(&p->reader);
            return 1;
        }
        if (p->reader.pair.code == 5 || p->reader.pair.code == 105) pair_handle(p);
    }
    if (p->reader.error) return 0;
    kit_notice(0, "the file ends inside the %s section: skipped", name);
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// TABLES
// ---------------------------------------------------------------------------------------------------------

enum table_kind { T_OTHER, T_LAYER, T_LTYPE, T_STYLE, T_APPID, T_BLOCK_RECORD, T_DIMSTYLE };

table_kind table_of(index_pass* p)
{
    static const struct {
        const char* name;
        table_kind kind;
    } names[] = {{"LAYER", T_LAYER},   {"LTYPE", T_LTYPE},          {"STYLE", T_STYLE},
                 {"APPID", T_APPID},   {"BLOCK_RECORD", T_BLOCK_RECORD}, {"DIMSTYLE", T_DIMSTYLE}};
    for (const auto& n : names)
        if (pair_is(p, 0, n.name)) return n.kind;
    return T_OTHER;
}

// Reads one table record whose 0 group has just been read, up to the next 0 group.
int read_table_record(index_pass* p, table_kind kind)
{
    dwgkit_drawing* d = p->d;
    dwgkit_table_common common;
    std::memset(&common, 0, sizeof common);
    dwgkit_layer_rec layer;
    std::memset(&layer, 0, sizeof layer);
    layer.colour = 7;
    layer.plot = 1;
    layer.lineweight = DWGKIT_LW_DEFAULT;
    std::strcpy(layer.ltype_name, "CONTINUOUS");
    dwgkit_ltype_rec ltype;
    std::memset(&ltype, 0, sizeof ltype);
    dwgkit_style_rec style;
    std::memset(&style, 0, sizeof style);
    style.width_factor = 1.0;
    dwgkit_appid_rec appid;
    std::memset(&appid, 0, sizeof appid);
    bool in_group = false;   // inside a 102 "{...}" group
    int dashes = 0;
    dwgkit_blob_desc xdata = {nullptr, 0, 0};
    while (read(p)) {
        kit_pair* pair = &p->reader.pair;
        int code = pair->code;
        if (code == 0) {
            kit_push_back(&p->reader);
            break;
        }
        if (code == 102) {
            in_group = pair->length > 0 && pair->text[0] == '{';
            continue;
        }
        if (in_group) continue;
        if (code == 1001) {
            // XDATA of a text style is kept; the XDATA of other records is passed over.
            if (kind == T_STYLE) {
                std::size_t start = d->table_data.size;
                if (!kit_read_xdata(d, &p->reader, &d->table_data)) return 0;
                xdata = {&d->table_data, start, d->table_data.size - start};
            } else {
                while (read(p) && p->reader.pair.code >= 1000) {
                }
                if (!p->reader.error) kit_push_back(&p->reader);
            }
            continue;
        }
        if ((code == 5 && kind != T_DIMSTYLE) || (code == 105 && kind == T_DIMSTYLE)) {
            kit_handle_set(&common.handle, pair_handle(p));
            continue;
        }
        if (code == 5 || code == 105) {
            pair_handle(p);
            continue;
        }
        if (code == 2) {
            pair_text(p, common.name, DWGKIT_NAME_SIZE);
            continue;
        }
        if (code == 70) {
            common.flags = short(kit_pair_int(pair));
            continue;
        }
        switch (kind) {
        case T_LAYER:
            if (code == 62) layer.colour = short(kit_pair_int(pair));
            else if (code == 6) pair_text(p, layer.ltype_name, DWGKIT_NAME_SIZE);
            else if (code == 290) layer.plot = short(kit_pair_int(pair) != 0);
            else if (code == 370) {
                long long w = kit_pair_int(pair);
                layer.lineweight = w == -1 ? DWGKIT_LW_BYLAYER : w == -2 ? DWGKIT_LW_BYBLOCK : short(w);
            }
            break;
        case T_LTYPE:
            if (code == 3) pair_text(p, ltype.description, DWGKIT_NAME_SIZE);
            else if (code == 73) ltype.dash_count = short(kit_pair_int(pair));
            else if (code == 40) ltype.pattern_length = kit_pair_real(pair);
            else if (code == 49 && dashes < DWGKIT_MAX_DASHES) ltype.dashes[dashes++] = kit_pair_real(pair);
            break;
        case T_STYLE:
            if (code == 3) pair_text(p, style.font_file, DWGKIT_NAME_SIZE);
            else if (code == 4) pair_text(p, style.bigfont_file, DWGKIT_NAME_SIZE);
            else if (code == 40) style.fixed_height = kit_pair_real(pair);
            else if (code == 41) style.width_factor = kit_pair_real(pair);
            else if (code == 50) style.oblique = kit_pair_real(pair) * DEG;
            else if (code == 42) style.last_height = kit_pair_real(pair);
            else if (code == 71) style.generation_flags = short(kit_pair_int(pair));
            break;
        default:
            break;
        }
    }
    if (p->reader.error) return 0;
    if (ltype.dash_count < 0) ltype.dash_count = 0;
    // The common fields lead every record.
    auto set_common = [&common](auto& record) {
        record.deleted = common.deleted;
        record.flags = common.flags;
        record.handle = common.handle;
        std::memcpy(record.name, common.name, DWGKIT_NAME_SIZE);
    };
    int added = 0;
    switch (kind) {
    case T_LAYER:
        // A second record of a name (a broken table) is kept, but the first stays the one found by name.
        set_common(layer);
        added = kit_add_layer(d, &layer);
        break;
    case T_LTYPE:
        set_common(ltype);
        added = kit_add_ltype(d, &ltype);
        break;
    case T_STYLE:
        set_common(style);
        added = kit_add_style(d, &style);
        if (added >= 0) d->style_xdata[std::size_t(added)] = xdata;
        break;
    case T_APPID:
        set_common(appid);
        added = kit_add_appid(d, &appid);
        break;
    case T_BLOCK_RECORD: {
        if (kit_block_index(d, common.name) >= 0) return 1;
        dwgkit_block_rec block;
        std::memset(&block, 0, sizeof block);
        set_common(block);
        block.flags = 0;
        added = kit_add_block(d, &block);
        break;
    }
    case T_DIMSTYLE:
        added = kit_add_dimstyle(d, &common);
        break;
    default:
        return 1;
    }
    if (added < 0) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for a table record");
    return 1;
}

int read_tables_section(index_pass* p)
{
    while (read(p)) {
        kit_pair* pair = &p->reader.pair;
        if (pair->code != 0) {
            if (pair->code == 5 || pair->code == 105) pair_handle(p);
            continue;
        }
        if (pair_is(p, 0, "ENDSEC")) return 1;
        if (pair_is(p, 0, "TABLE") || pair_is(p, 0, "ENDTAB")) continue;
        table_kind record = table_of(p);
        if (record == T_OTHER) {
            if (!skip_to_next_0(p)) break;
            continue;
        }
        if (!read_table_record(p, record)) return 0;
    }
    return section_truncated(p, "TABLES");
}

// ---------------------------------------------------------------------------------------------------------
// BLOCKS and ENTITIES
// ---------------------------------------------------------------------------------------------------------

bool add_entity(index_pass* p, std::uint64_t offset, int type, int flags, std::uint64_t handle)
{
    dwgkit_drawing* d = p->d;
    if (d->entities.size >= MAX_ENTITIES || offset > KIT_OFFSET_MASK)
        return kit_fail(DWGKIT_ERR_LIMIT, "too many entities or file too big");
    if (!d->entities.push(kit_make_entity(offset, type, flags)) || !d->handles.push(handle))
        return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for the entity index");
    if (flags & (KIT_ENT_NONZERO_71 | KIT_ENT_SYNTHETIC)) d->flagged_71++;
    return true;
}

// Closes the open POLYLINE or INSERT: a SEQEND the file lacks is made from the parent's groups.
bool close_parent(index_pass* p)
{
    if (p->parent < 0) return true;
    bool need_seqend = p->parent_type == DWGKIT_POLYLINE || p->parent_attribs;
    long parent = p->parent;
    p->parent = -1;
    if (!need_seqend) return true;
    dwgkit_drawing* d = p->d;
    d->repaired++;
    return add_entity(p, kit_entity_offset(d->entities[std::size_t(parent)]), DWGKIT_SEQEND,
                      KIT_ENT_SYNTHETIC | p->parent_flags, 0);
}

// Looks up a layer name of an entity; a name the table lacks gets a record of its own.
bool use_layer(index_pass* p, const kit_pair* pair)
{
    unsigned slot;
    if (kit_cache_find(&p->d->layer_cache, pair->text, pair->length, &slot) >= 0) return true;
    char name[DWGKIT_NAME_SIZE];
    kit_copy_text(name, sizeof name, pair->text, pair->length, p->d->text_mode);
    int index = kit_layer_index(p->d, name);
    if (index >= 0) {
        kit_cache_keep(&p->d->layer_cache, slot, pair->text, pair->length, index);
        return true;
    }
    dwgkit_layer_rec rec;
    std::memset(&rec, 0, sizeof rec);
    std::strcpy(rec.name, name);
    rec.colour = 7;
    rec.plot = 1;
    rec.implicit = 1;
    rec.lineweight = DWGKIT_LW_DEFAULT;
    std::strcpy(rec.ltype_name, "CONTINUOUS");
    if (kit_add_layer(p->d, &rec) < 0) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for a layer");
    return true;
}

bool use_ltype_name(dwgkit_drawing* d, const char* name)
{
    if (kit_ltype_index(d, name) >= 0) return true;
    dwgkit_ltype_rec rec;
    std::memset(&rec, 0, sizeof rec);
    kit_copy_text(rec.name, DWGKIT_NAME_SIZE, name, int(std::strlen(name)), KIT_TEXT_RAW);
    rec.implicit = 1;
    if (kit_add_ltype(d, &rec) < 0) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for a linetype");
    return true;
}

bool use_ltype(index_pass* p, const kit_pair* pair)
{
    unsigned slot;
    if (kit_cache_find(&p->d->ltype_cache, pair->text, pair->length, &slot) >= 0) return true;
    char name[DWGKIT_NAME_SIZE];
    kit_copy_text(name, sizeof name, pair->text, pair->length, p->d->text_mode);
    if (!use_ltype_name(p->d, name)) return false;
    kit_cache_keep(&p->d->ltype_cache, slot, pair->text, pair->length, kit_ltype_index(p->d, name));
    return true;
}

bool use_appid_name(dwgkit_drawing* d, const char* name)
{
    if (kit_appid_index(d, name) >= 0) return true;
    dwgkit_appid_rec rec;
    std::memset(&rec, 0, sizeof rec);
    kit_copy_text(rec.name, DWGKIT_NAME_SIZE, name, int(std::strlen(name)), KIT_TEXT_RAW);
    rec.implicit = 1;
    if (kit_add_appid(d, &rec) < 0) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for an application");
    return true;
}

// The block record of a BLOCK entity by its name; a name without a record gets one.
long block_record_for(index_pass* p, const char* name)
{
    int index = kit_block_index(p->d, name);
    if (index >= 0) {
        if (p->d->spans[std::size_t(index)].first < 0) return index;
        // A second BLOCK of the same name: it gets a record of its own, found by handle only.
    }
    dwgkit_block_rec rec;
    std::memset(&rec, 0, sizeof rec);
    std::strcpy(rec.name, name);
    index = kit_add_block(p->d, &rec);
    if (index < 0) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for a block"), -1;
    return index;
}

// The groups of one entity the index needs; the entity's 0 group has been read.
struct entity_scan {
    std::uint64_t handle;
    int paper;
    int attribs_follow;
    int nonzero_71;                // some 71 group has a 16-bit value not 0
    char name[DWGKIT_NAME_SIZE];   // BLOCK: its name
    short flags;                   // BLOCK: 70
    dwgkit_point base;             // BLOCK: 10
    char xref[DWGKIT_NAME_SIZE];   // BLOCK: 1
};

// The parallel scan's worker (dwgkit_parallel.cpp, scan_groups) reads the ENTITIES section's groups the same
// way: keep the two in step.
bool scan_entity(index_pass* p, short type, entity_scan* s)
{
    std::memset(s, 0, sizeof *s);
    bool in_group = false;
    bool xdata = false;
    while (read(p)) {
        kit_pair* pair = &p->reader.pair;
        int code = pair->code;
        if (code == 0) {
            kit_push_back(&p->reader);
            return true;
        }
        // Wherever it lies (an application's 102 group too), as the walk for a group looks at it.
        if (code == 71 && short(kit_pair_int(pair)) != 0) s->nonzero_71 = 1;
        if (code >= 1000) {
            if (code == 1001) {
                xdata = true;
                char name[DWGKIT_NAME_SIZE];
                kit_copy_text(name, sizeof name, pair->text, pair->length, p->d->text_mode);
                if (!use_appid_name(p->d, name)) return false;
            }
            continue;
        }
        if (xdata) continue;
        if (code == 102) {
            in_group = pair->length > 0 && pair->text[0] == '{';
            continue;
        }
        if (in_group) continue;
        switch (code) {
        case 5: s->handle = pair_handle(p); break;
        case 8: if (!use_layer(p, pair)) return false; break;
        case 6: if (!use_ltype(p, pair)) return false; break;
        case 67: s->paper = kit_pair_int(pair) == 1; break;
        case 66: s->attribs_follow = kit_pair_int(pair) != 0; break;
        default:
            if (type == DWGKIT_BLOCK) {
                if (code == 2) pair_text(p, s->name, DWGKIT_NAME_SIZE);
                else if (code == 3 && !s->name[0]) pair_text(p, s->name, DWGKIT_NAME_SIZE);
                else if (code == 70) s->flags = short(kit_pair_int(pair));
                else if (code == 10) s->base.x = kit_pair_real(pair);
                else if (code == 20) s->base.y = kit_pair_real(pair);
                else if (code == 30) s->base.z = kit_pair_real(pair);
                else if (code == 1) pair_text(p, s->xref, DWGKIT_NAME_SIZE);
            }
            break;
        }
    }
    return !p->reader.error; // the end of the file: the caller reports the missing ENDSEC
}

// Ends the block being indexed: a missing ENDBLK is made from its BLOCK's groups.
bool end_block(index_pass* p, bool synthesise)
{
    if (p->block < 0) return true;
    dwgkit_drawing* d = p->d;
    kit_block_span& span = d->spans[std::size_t(p->block)];
    if (synthesise) {
        d->repaired++;
        if (!add_entity(p, kit_entity_offset(d->entities[std::size_t(span.first)]), DWGKIT_ENDBLK,
                        KIT_ENT_SYNTHETIC, 0))
            return false;
    }
    span.last = long(d->entities.size) - 1;
    p->block = -1;
    return true;
}

// Puts one scanned entity into the index: a sub-entity of the open POLYLINE or INSERT, a block's BLOCK or
// ENDBLK, or an entity of its own. false on an error.
bool place_entity(index_pass* p, std::uint64_t offset, short type, const entity_scan& s, bool in_blocks)
{
    dwgkit_drawing* d = p->d;
    const int seen_71 = s.nonzero_71 ? KIT_ENT_NONZERO_71 : 0; // on every kind: a walk for the group may be of any
    // Sub-entities of the open POLYLINE or INSERT.
    if (p->parent >= 0) {
        bool belongs = (p->parent_type == DWGKIT_POLYLINE && type == DWGKIT_VERTEX) ||
                       (p->parent_type == DWGKIT_INSERT && type == DWGKIT_ATTRIB);
        if (belongs) {
            if (type == DWGKIT_ATTRIB && !p->parent_attribs) {
                p->parent_attribs = true;
                kit_entity e = d->entities[std::size_t(p->parent)];
                if (!d->entities.set(std::size_t(p->parent), kit_make_entity(kit_entity_offset(e), kit_entity_type(e),
                                                                             kit_entity_flags(e) | KIT_ENT_ATTRIBS)))
                    return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for the entity index");
            }
            return add_entity(p, offset, type,
                              p->parent_flags | (in_blocks && p->block < 0 ? KIT_ENT_CUT_OFF : 0) | seen_71, s.handle);
        }
        if (type == DWGKIT_SEQEND && (p->parent_type == DWGKIT_POLYLINE || p->parent_attribs)) {
            int flags = p->parent_flags | (in_blocks && p->block < 0 ? KIT_ENT_CUT_OFF : 0) | seen_71;
            p->parent = -1;
            return add_entity(p, offset, type, flags, s.handle);
        }
        if (!close_parent(p)) return false;
    }
    if (in_blocks && type == DWGKIT_BLOCK) {
        if (p->block >= 0 && !end_block(p, true)) return false;
        long block = block_record_for(p, s.name);
        if (block < 0) return false;
        dwgkit_block_rec& rec = d->blocks.records[std::size_t(block)];
        rec.flags = s.flags;
        rec.base = s.base;
        std::memcpy(rec.xref_path, s.xref, DWGKIT_NAME_SIZE);
        d->spans[std::size_t(block)].first = long(d->entities.size);
        p->block = block;
        return add_entity(p, offset, type, seen_71, s.handle);
    }
    if (in_blocks && type == DWGKIT_ENDBLK) {
        if (p->block < 0) {
            d->repaired++; // an ENDBLK without its BLOCK
            return add_entity(p, offset, type, KIT_ENT_CUT_OFF | seen_71, s.handle);
        }
        return add_entity(p, offset, type, seen_71, s.handle) && end_block(p, false);
    }
    int flags = s.paper ? KIT_ENT_PAPER : 0;
    if (in_blocks && p->block < 0) flags |= KIT_ENT_CUT_OFF;
    flags |= seen_71;
    if (type == DWGKIT_INSERT && s.attribs_follow) flags |= KIT_ENT_ATTRIBS;
    if (!add_entity(p, offset, type, flags, s.handle)) return false;
    if (type == DWGKIT_POLYLINE || type == DWGKIT_INSERT) {
        p->parent = long(d->entities.size) - 1;
        p->parent_type = type;
        p->parent_attribs = type == DWGKIT_INSERT && s.attribs_follow;
        p->parent_flags = flags & (KIT_ENT_PAPER | KIT_ENT_CUT_OFF);
    }
    return true;
}

// The kind of an entity by its 0 group's text, with the last ones remembered (most entities follow one of
// their own kind). 0 on an error.
short kind_of(index_pass* p, const char* text, int length)
{
    unsigned slot;
    short type = short(kit_cache_find(&p->kinds, text, length, &slot));
    if (type < 0) {
        type = kit_type_of_name(p->d, text, length);
        if (!type) return 0;
        kit_cache_keep(&p->kinds, slot, text, length, type);
    }
    return type;
}

// Indexes the entities of the BLOCKS (in_blocks) or ENTITIES section up to its ENDSEC (1), or up to the first
// 0 group at or after offset stop_at, which is left for the next read (2). 0 on an error.
int index_entities_until(index_pass* p, bool in_blocks, std::uint64_t stop_at)
{
    dwgkit_drawing* d = p->d;
    while (read(p)) {
        kit_pair* pair = &p->reader.pair;
        if (pair->code != 0) {
            // Groups between entities belong to nothing: pass them over.
            continue;
        }
        std::uint64_t offset = pair->offset;
        bool unterminated = pair_is(p, 0, "EOF") || pair_is(p, 0, "SECTION");
        if (unterminated) {
            // The end of the file or the next section where ENDSEC belongs: the section ends here.
            kit_notice(0, "the %s section has no ENDSEC (offset %llu)", in_blocks ? "BLOCKS" : "ENTITIES",
                       static_cast<unsigned long long>(offset));
            kit_push_back(&p->reader);
        }
        if (unterminated || pair_is(p, 0, "ENDSEC")) {
            if (!close_parent(p)) return 0;
            if (in_blocks && !end_block(p, true)) return 0;
            if (!in_blocks) d->entities_end = long(d->entities.size);
            return 1;
        }
        if (offset >= stop_at) {
            kit_push_back(&p->reader);
            return 2;
        }
        short type = kind_of(p, pair->text, pair->length);
        if (!type) return 0;
        entity_scan s;
        if (!scan_entity(p, type, &s)) return 0;
        if (!place_entity(p, offset, type, s, in_blocks)) return 0;
    }
    if (p->reader.error) return 0;
    return section_truncated(p, in_blocks ? "BLOCKS" : "ENTITIES");
}

// ---------------------------------------------------------------------------------------------------------
// The ENTITIES section of a large ASCII drawing: scanned in parallel, merged here in file order
// ---------------------------------------------------------------------------------------------------------

struct parallel_merge {
    index_pass* p;
    std::uint64_t next;                // offset of the next entity to index (the previous chunk's stop)
    bool finished;                     // a sequential stretch read the section's ENDSEC
    std::vector<int> resolved;         // the current chunk's names done
};

// Indexes sequentially from m->next up to the first entity at or after target. 0 error, 1 go on, 2 the
// section ended.
int catch_up(parallel_merge* m, std::uint64_t target)
{
    index_pass* p = m->p;
    if (!kit_reader_seek(&p->reader, m->next)) return 0;
    int r = index_entities_until(p, false, target);
    if (r == 0) return 0;
    if (r == 1) {
        m->finished = true;
        return 2;
    }
    m->next = p->reader.pair.offset; // the 0 group left for the next read
    return 1;
}

// The side effects of the sequential scan for one name of a chunk (the kind's type for a kind). Names are
// resolved at their first use in the chunk, in the order the entities use them: a table record a name makes
// is made at the same point as in the sequential scan, and later uses of the name change nothing.
int resolve_name(index_pass* p, const kit_scan_name& name)
{
    dwgkit_drawing* d = p->d;
    if (name.code == 0) return kind_of(p, name.text, name.length);
    kit_pair pair;
    std::memset(&pair, 0, sizeof pair);
    pair.code = name.code;
    pair.text = name.text;
    pair.length = name.length;
    if (name.code == 8) return use_layer(p, &pair);
    if (name.code == 6) return use_ltype(p, &pair);
    char text[DWGKIT_NAME_SIZE];
    kit_copy_text(text, sizeof text, name.text, name.length, d->text_mode);
    return use_appid_name(d, text);
}

int merge_chunk(void* context, const kit_scan_chunk* chunk)
{
    parallel_merge* m = static_cast<parallel_merge*>(context);
    if (m->finished) return 2;
    bool started = chunk->end != KIT_SCAN_NO_START;
    if (!started || chunk->start != m->next) {
        // The chunk does not go on from the previous one: the stretch up to its first entity (or its end)
        // is read sequentially, and the chunk is used if that stretch ends where the chunk begins.
        std::uint64_t target = started && chunk->start > m->next ? chunk->start : chunk->boundary;
        kit_parallel_last.read_again++;
        if (target > m->next) {
            int r = catch_up(m, target);
            if (r != 1) return r;
        }
        if (!started || chunk->start != m->next) return 1;
    }
    kit_parallel_last.merged++;
    index_pass* p = m->p;
    std::vector<int>& resolved = m->resolved; // per name: 0 not yet, else the kind's type or 1
    resolved.assign(chunk->names.size(), 0);
    for (const kit_scan_entity& e : chunk->entities) {
        int& type = resolved[e.kind];
        if (!type && !(type = resolve_name(p, chunk->names[e.kind]))) return 0;
        for (std::uint32_t i = 0; i < e.use_count; ++i) {
            std::uint32_t id = chunk->uses[e.first_use + i];
            if (!resolved[id] && !(resolved[id] = resolve_name(p, chunk->names[id]))) return 0;
        }
        note_handle(p->d, e.top_handle);
        entity_scan s; // outside BLOCKS only these are read
        s.handle = e.handle;
        s.paper = e.paper;
        s.attribs_follow = e.attribs_follow;
        s.nonzero_71 = e.nonzero_71;
        if (!place_entity(p, e.offset, short(type), s, false)) return 0;
    }
    m->next = chunk->stop;
    return chunk->end == KIT_SCAN_ENDSEC ? 2 : 1;
}

// Indexes the entities of the BLOCKS (in_blocks) or ENTITIES section up to its ENDSEC.
int index_entities(index_pass* p, bool in_blocks)
{
    dwgkit_drawing* d = p->d;
    if (in_blocks) return index_entities_until(p, true, ~std::uint64_t(0));
    if (d->entities_read && long(d->entities.size) != d->entities_end) {
        // Block definitions lie between this section and the first one: model space is one run of the
        // index, so these entities cannot join it.
        kit_notice(1, "a second ENTITIES section after block definitions (offset %llu) is not read",
                   static_cast<unsigned long long>(p->reader.pair.offset));
        return skip_section(p, "ENTITIES");
    }
    // A further ENTITIES section right after the first (as some writers split model space) goes on with it.
    if (!d->entities_read) d->entities_begin = long(d->entities.size);
    d->entities_read = true;
    kit_reader* reader = &p->reader;
    if (!reader->binary && !reader->pushed && !reader->error) {
        parallel_merge m = {p, kit_source_tell(&reader->source), false, {}};
        int r = kit_scan_entities_parallel(&d->stream, m.next, reader->lines, merge_chunk, &m);
        if (r == 0) return 0;
        if (r == 1) {
            if (m.finished) return 1;
            // The rest (the section's ENDSEC, or what no chunk could take) is read sequentially.
            if (!kit_reader_seek(reader, m.next)) return 0;
        }
    }
    return index_entities_until(p, false, ~std::uint64_t(0));
}

// ---------------------------------------------------------------------------------------------------------
// The whole file
// ---------------------------------------------------------------------------------------------------------

int index_file(index_pass* p)
{
    dwgkit_drawing* d = p->d;
    d->flags_71 = true;
    while (read(p)) {
        if (pair_is(p, 0, "EOF")) return 1;
        if (pair_is(p, 0, "ENDSEC")) continue; // a stray end, as some writers put one inside HEADER
        if (p->reader.pair.code == 9) {
            // Header variables after such a stray end: the HEADER section goes on.
            kit_push_back(&p->reader);
            if (!read_header_section(p)) return 0;
            continue;
        }
        if (!pair_is(p, 0, "SECTION")) {
            // Tolerated between sections: groups that belong to nothing.
            if (p->reader.pair.code == 0)
                return kit_fail(DWGKIT_ERR_BAD_STRUCTURE, "0 group \"%.*s\" outside a section at offset %llu",
                                p->reader.pair.length > 40 ? 40 : p->reader.pair.length, p->reader.pair.text,
                                static_cast<unsigned long long>(p->reader.pair.offset));
            continue;
        }
        if (!read(p)) return section_truncated(p, "unnamed");
        if (p->reader.pair.code != 2) {
            // "0 SECTION" with no name (a stray one before "0 EOF"): nothing to read in it.
            kit_notice(0, "a SECTION without a name at offset %llu: skipped",
                       static_cast<unsigned long long>(p->reader.pair.offset));
            kit_push_back(&p->reader);
            continue;
        }
        char name[32];
        kit_copy_text(name, sizeof name, p->reader.pair.text, p->reader.pair.length, KIT_TEXT_RAW);
        int ok;
        if (kit_equal_nocase(name, "HEADER")) {
            ok = read_header_section(p);
            d->utf8 = std::strcmp(d->header.acadver, "AC1021") >= 0;
            d->text_mode = !d->utf8 ? KIT_TEXT_RAW
                         : (kit_equal_nocase(d->header.dwgcodepage, "ANSI_1252") || !d->header.dwgcodepage[0])
                             ? KIT_TEXT_1252 : KIT_TEXT_ESCAPE;
        } else if (kit_equal_nocase(name, "CLASSES")) {
            ok = read_classes_section(p);
        } else if (kit_equal_nocase(name, "TABLES")) {
            ok = read_tables_section(p);
        } else if (kit_equal_nocase(name, "BLOCKS")) {
            ok = index_entities(p, true);
        } else if (kit_equal_nocase(name, "ENTITIES")) {
            ok = index_entities(p, false);
        } else {
            ok = skip_section(p, name);
        }
        if (!ok) return 0;
    }
    if (p->reader.error) return 0;
    return 1; // a file that ends after a section without "0 EOF" is accepted
}

// ---------------------------------------------------------------------------------------------------------
// Repairs after the pass
// ---------------------------------------------------------------------------------------------------------

std::uint64_t new_handle(dwgkit_drawing* d)
{
    d->repaired++;
    return ++d->max_handle;
}

template <typename R>
void give_handles(dwgkit_drawing* d, kit_table<R>& table)
{
    for (std::size_t i = 0; i < table.records.size; ++i)
        if (dwgkit_handle_is_null(&table.records[i].handle)) kit_handle_set(&table.records[i].handle, new_handle(d));
}

// Calls visit(name, handle bytes) for each 1001 item of an XDATA stream written by kit_read_xdata.
template <typename F>
bool each_application(kit_bytes& bytes, const dwgkit_blob_desc& desc, F visit)
{
    std::size_t at = desc.offset, end = desc.offset + desc.length;
    auto text_length = [&](std::size_t where) {
        std::int32_t n;
        std::memcpy(&n, bytes.data + where, 4);
        return std::size_t(n < 0 ? 0 : n);
    };
    while (at + 2 <= end) {
        std::int16_t code;
        std::memcpy(&code, bytes.data + at, 2);
        at += 2;
        if (code == 1001) {
            if (at + 12 > end) return false;
            std::size_t n = text_length(at + 8);
            if (at + 12 + n > end) return false;
            char name[DWGKIT_NAME_SIZE];
            kit_copy_text(name, sizeof name, reinterpret_cast<const char*>(bytes.data + at + 12), int(n), KIT_TEXT_RAW);
            if (!visit(name, bytes.data + at)) return false;
            at += 12 + n;
        } else if (code == 1005) {
            at += 8;
        } else if ((code >= 1000 && code <= 1009)) {
            if (at + 4 > end) return false;
            at += 4 + text_length(at);
        } else if (code >= 1010 && code <= 1059) {
            std::int16_t count;
            if (at + 2 > end) return false;
            std::memcpy(&count, bytes.data + at, 2);
            at += 2 + 8 * std::size_t(count < 0 ? 0 : count);
        } else if (code >= 1060 && code <= 1070) {
            at += 2;
        } else {
            at += 4;
        }
    }
    return true;
}

bool ensure_records(dwgkit_drawing* d)
{
    // Applications named in the XDATA of table records (read before the APPID table) have records too.
    for (std::size_t i = 0; i < d->style_xdata.size; ++i)
        if (d->style_xdata[i].store &&
            !each_application(d->table_data, d->style_xdata[i],
                              [d](const char* name, unsigned char*) { return use_appid_name(d, name); }))
            return false;
    const char* ltypes[] = {"BYBLOCK", "BYLAYER", "CONTINUOUS"};
    for (const char* name : ltypes)
        if (!use_ltype_name(d, name)) return false;
    if (kit_layer_index(d, "0") < 0) {
        dwgkit_layer_rec rec;
        std::memset(&rec, 0, sizeof rec);
        std::strcpy(rec.name, "0");
        rec.colour = 7;
        rec.plot = 1;
        rec.implicit = 1;
        rec.lineweight = DWGKIT_LW_DEFAULT;
        std::strcpy(rec.ltype_name, "CONTINUOUS");
        if (kit_add_layer(d, &rec) < 0) return kit_fail(DWGKIT_ERR_NO_MEMORY, nullptr);
    }
    if (kit_style_index(d, "STANDARD") < 0) {
        dwgkit_style_rec rec;
        std::memset(&rec, 0, sizeof rec);
        std::strcpy(rec.name, "STANDARD");
        std::strcpy(rec.font_file, "txt");
        rec.width_factor = 1.0;
        rec.last_height = 0.2;
        if (kit_add_style(d, &rec) < 0) return kit_fail(DWGKIT_ERR_NO_MEMORY, nullptr);
    }
    const char* spaces[] = {"*Model_Space", "*Paper_Space"};
    for (const char* name : spaces) {
        if (kit_block_index(d, name) >= 0) continue;
        dwgkit_block_rec rec;
        std::memset(&rec, 0, sizeof rec);
        std::strcpy(rec.name, name);
        if (kit_add_block(d, &rec) < 0) return kit_fail(DWGKIT_ERR_NO_MEMORY, nullptr);
    }
    return true;
}

bool repair_handles(dwgkit_drawing* d)
{
    give_handles(d, d->ltypes);
    give_handles(d, d->layers);
    give_handles(d, d->styles);
    give_handles(d, d->appids);
    give_handles(d, d->blocks);
    give_handles(d, d->dimstyles);
    std::size_t n = d->entities.size;
    kit_handle_store& handles = d->handles;
    // Most writers hand out handles in file order, once each: the index needs no sorted copy then, and the
    // handles are searched where they are. That saves 4 bytes per entity.
    bool in_order = true;
    for (std::size_t i = 0; i < n && in_order; ++i)
        in_order = handles[i] != 0 && (i == 0 || handles[i - 1] < handles[i]);
    if (in_order) {
        d->by_handle.release();
        return true;
    }
    if (!d->by_handle.resize(n)) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for the handle index");
    std::uint32_t* order = d->by_handle.data;
    for (std::size_t i = 0; i < n; ++i) order[i] = std::uint32_t(i);
    auto by_value = [&handles](std::uint32_t a, std::uint32_t b) {
        return handles[a] < handles[b] || (handles[a] == handles[b] && a < b);
    };
    auto sort_by_value = [&]() {
        // The file order is often a few rising runs (a writer that numbered the blocks' records after their
        // entities): those are merged, run into run, which reads the handles in order instead of sorting them.
        std::vector<std::size_t> runs{0};
        for (std::size_t i = 1; i < n && runs.size() <= 64; ++i)
            if (by_value(order[i], order[i - 1])) runs.push_back(i);
        if (runs.size() == 1) return;
        if (runs.size() > 64) {
            std::sort(order, order + n, by_value);
            return;
        }
        runs.push_back(n);
        while (runs.size() > 2) {
            std::vector<std::size_t> merged{0};
            for (std::size_t r = 0; r + 2 < runs.size(); r += 2) {
                std::inplace_merge(order + runs[r], order + runs[r + 1], order + runs[r + 2], by_value);
                merged.push_back(runs[r + 2]);
            }
            if (runs.size() % 2 == 0) merged.push_back(n); // an odd run out waits for the next round
            runs.swap(merged);
        }
    };
    sort_by_value();
    // Missing handles (0) and every later copy of a handle get new ones, in file order.
    kit_buf<std::uint32_t> marked;
    for (std::size_t k = 0; k < n; ++k) {
        bool missing = handles[order[k]] == 0;
        bool copy = k > 0 && handles[order[k]] == handles[order[k - 1]] && !missing;
        if ((missing || copy) && !marked.push(order[k]))
            return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for the handle index");
    }
    if (marked.size) {
        std::sort(marked.data, marked.data + marked.size);
        for (std::size_t k = 0; k < marked.size; ++k)
            if (!handles.set(marked.data[k], new_handle(d)))
                return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for the handle index");
        for (std::size_t i = 0; i < n; ++i) order[i] = std::uint32_t(i);
        sort_by_value();
    }
    return true;
}

void resolve_references(dwgkit_drawing* d)
{
    auto handle_of_ltype = [d](const char* name, dwgkit_handle* out) {
        int index = kit_ltype_index(d, name);
        if (index >= 0) *out = d->ltypes.records[std::size_t(index)].handle;
    };
    handle_of_ltype("BYLAYER", &d->bylayer);
    handle_of_ltype("BYBLOCK", &d->byblock);
    handle_of_ltype("CONTINUOUS", &d->continuous);
    for (std::size_t i = 0; i < d->layers.records.size; ++i) {
        dwgkit_layer_rec& layer = d->layers.records[i];
        int index = kit_ltype_index(d, layer.ltype_name);
        layer.ltype_handle = index >= 0 ? d->ltypes.records[std::size_t(index)].handle : d->continuous;
        if (index < 0) std::strcpy(layer.ltype_name, "CONTINUOUS");
    }
    d->layer0 = d->layers.records[std::size_t(kit_layer_index(d, "0"))].handle;
    d->standard_style = d->styles.records[std::size_t(kit_style_index(d, "STANDARD"))].handle;
    // The 1001 items of table records' XDATA get their applications' handles, which exist now.
    for (std::size_t i = 0; i < d->style_xdata.size; ++i)
        if (d->style_xdata[i].store)
            each_application(d->table_data, d->style_xdata[i], [d](const char* name, unsigned char* handle) {
                int index = kit_appid_index(d, name);
                if (index >= 0) std::memcpy(handle, d->appids.records[std::size_t(index)].handle.bytes, 8);
                return true;
            });
    // Text styles point at their XDATA now that the table no longer grows.
    for (std::size_t i = 0; i < d->styles.records.size; ++i)
        d->styles.records[i].xdblob = d->style_xdata[i].store ? &d->style_xdata[i] : nullptr;
    d->model_block = kit_block_index(d, "*Model_Space");
    d->paper_block = kit_block_index(d, "*Paper_Space");
    for (std::size_t i = 0; i < d->blocks.records.size; ++i) {
        dwgkit_block_rec& block = d->blocks.records[i];
        const kit_block_span& span = d->spans[i];
        block.space = long(i) == d->model_block ? 1 : long(i) == d->paper_block ? 2 : 0;
        block.entity_count = span.first >= 0 ? span.last - span.first + 1 : 0;
    }
}

void fill_header(dwgkit_drawing* d)
{
    dwgkit_header_vars& h = d->header;
    static const struct {
        const char* version;
        int number;
    } versions[] = {{"AC1012", 13}, {"AC1014", 14}, {"AC1015", 2000}, {"AC1018", 2004}, {"AC1021", 2007},
                    {"AC1024", 2010}, {"AC1027", 2013}, {"AC1032", 2018}};
    h.version_number = 12;
    for (const auto& v : versions)
        if (std::strcmp(h.acadver, v.version) >= 0) h.version_number = v.number;
    h.is_binary = d->binary;
    h.is_utf8 = d->utf8;
    h.entity_count = long(d->entities.size);
    h.repaired_handles = d->repaired;
    kit_handle_set(&h.handseed, d->max_handle + 1);
    if (d->utf8) {
        // The texts handed out are in the drawing's code page now.
        char text[DWGKIT_NAME_SIZE];
        char* fields[] = {h.clayer, h.celtype, h.textstyle, h.menu};
        for (char* field : fields) {
            kit_copy_text(text, sizeof text, field, int(std::strlen(field)), d->text_mode);
            std::strcpy(field, text);
        }
    }
}

// Content sniffing: binary DXF sentinel, DWG magic, or ASCII DXF (a group code line first).
enum file_format { F_UNKNOWN, F_ASCII, F_BINARY, F_DWG };

file_format sniff(const unsigned char* head, std::size_t n, std::uint64_t* data_start, bool* one_byte)
{
    static const char sentinel[] = "AutoCAD Binary DXF\r\n\x1a";
    if (n >= 22 && std::memcmp(head, sentinel, 21) == 0 && head[21] == 0) {
        *data_start = 22;
        *one_byte = n > 23 && head[23] != 0; // "0 SECTION" as one code byte then 'S', or two code bytes
        return F_BINARY;
    }
    if (n >= 6 && head[0] == 'A' && head[1] == 'C' &&
        (head[2] >= '0' && head[2] <= '9') && ((head[3] >= '0' && head[3] <= '9') || head[3] == '.'))
        return F_DWG;
    std::size_t i = 0;
    if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) i = 3; // UTF-8 byte order mark
    *data_start = i;
    while (i < n && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    std::size_t digits = 0;
    if (i < n && head[i] == '-') ++i;
    while (i < n && head[i] >= '0' && head[i] <= '9') ++i, ++digits;
    while (i < n && (head[i] == ' ' || head[i] == '\t')) ++i;
    if (digits > 0 && i < n && (head[i] == '\r' || head[i] == '\n')) return F_ASCII;
    return F_UNKNOWN;
}

kit_line_style line_style(const unsigned char* head, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (head[i] == '\n') return (i + 1 < n && head[i + 1] == '\r') ? KIT_LINES_LFCR : KIT_LINES_LF;
        if (head[i] == '\r') return (i + 1 < n && head[i + 1] == '\n') ? KIT_LINES_LF : KIT_LINES_CR;
    }
    return KIT_LINES_LF;
}

void destroy(dwgkit_drawing* d)
{
    if (!d) return;
    for (std::size_t i = 0; i < d->list_count; ++i) kit_free_list(d->lists[i]);
    kit_release(d->lists);
    kit_free_tables(d);
    if (d->stream.handle) kit_state.file_ops.close(d->stream.handle);
    d->~dwgkit_drawing();
    kit_release(d);
}

} // namespace

long kit_find_entity(const dwgkit_drawing* d, std::uint64_t handle)
{
    const kit_handle_store& handles = d->handles;
    const std::uint32_t* order = d->by_handle.data;
    if (!order && handles.kind == kit_handle_store::CODED) return handles.find_rising(handle);
    // Without the sorted copy the file order is the handles' order (repair_handles).
    std::size_t n = order ? d->by_handle.size : handles.size();
    auto at = [&](std::size_t k) { return order ? std::size_t(order[k]) : k; };
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (handles[at(mid)] < handle) lo = mid + 1;
        else hi = mid;
    }
    if (lo < n && handles[at(lo)] == handle) return long(at(lo));
    return -1;
}

dwgkit_drawing* dwgkit_open_drawing(const char* path, int mode, int repair)
{
    (void)mode;
    (void)repair;
    kit_clear_error();
    if (!kit_state.initialised) return kit_fail(DWGKIT_ERR_NOT_INITIALISED, nullptr), nullptr;
    if (!kit_state.have_file_ops || !kit_state.have_memory_ops)
        return kit_fail(DWGKIT_ERR_NO_FILE_OPS, nullptr), nullptr;
    if (!path) return kit_fail(DWGKIT_ERR_OPEN, "no path"), nullptr;
    void* handle = kit_state.file_ops.open(path);
    if (!handle) return kit_fail(DWGKIT_ERR_OPEN, "cannot open \"%s\"", path), nullptr;

    void* memory = kit_alloc(sizeof(dwgkit_drawing));
    if (!memory) {
        kit_state.file_ops.close(handle);
        return kit_fail(DWGKIT_ERR_NO_MEMORY, nullptr), nullptr;
    }
    std::memset(memory, 0, sizeof(dwgkit_drawing));
    dwgkit_drawing* d = new (memory) dwgkit_drawing();
    d->stream.handle = handle;
    d->stream.position = 0;
    d->model_block = d->paper_block = -1;
    default_header(&d->header);

    // Recognise the format from the first bytes.
    unsigned char head[256];
    std::size_t n = kit_state.file_ops.read(head, 1, sizeof head, handle);
    if (n > sizeof head) n = sizeof head;
    d->stream.position = n;
    bool one_byte = false;
    file_format format = sniff(head, n, &d->data_start, &one_byte);
    if (format == F_DWG) {
        // A DWG is decoded into a binary DXF image in memory, which the DXF reader below reads.
        if (!kit_state.dwg_readers) {
            destroy(d);
            return kit_fail(DWGKIT_ERR_NO_READER, "DWG reader not registered"), nullptr;
        }
        if (!kit_dwg_translate(handle, path, &d->dwg_image)) {
            destroy(d);
            return nullptr;
        }
        kit_state.file_ops.close(handle);
        d->stream.handle = nullptr;
        d->stream.memory = d->dwg_image.data;
        d->stream.memory_size = d->dwg_image.size;
        d->stream.position = 0;
        n = d->dwg_image.size < sizeof head ? d->dwg_image.size : sizeof head;
        std::memcpy(head, d->dwg_image.data, n);
        format = sniff(head, n, &d->data_start, &one_byte);
    }
    if (format == F_UNKNOWN) {
        destroy(d);
        return kit_fail(DWGKIT_ERR_NOT_DRAWING, "\"%s\" is neither DXF nor DWG", path), nullptr;
    }
    if (!kit_state.dxf_readers && !d->stream.memory) {
        destroy(d);
        return kit_fail(DWGKIT_ERR_NO_READER, "DXF reader not registered"), nullptr;
    }
    d->binary = format == F_BINARY;
    d->one_byte_codes = one_byte;
    d->lines = line_style(head, n);

    // The index pass.
    index_pass* p = static_cast<index_pass*>(kit_alloc(sizeof(index_pass)));
    if (!p) {
        destroy(d);
        return kit_fail(DWGKIT_ERR_NO_MEMORY, nullptr), nullptr;
    }
    std::memset(p, 0, sizeof *p);
    p->d = d;
    p->parent = -1;
    p->block = -1;
    p->reader.binary = d->binary;
    p->reader.one_byte_codes = d->one_byte_codes;
    p->reader.lines = d->lines;
    if (kit_state.progress_callback) kit_state.progress_callback(0);
    bool ok = kit_source_init(&p->reader.source, &d->stream, INDEX_WINDOW) &&
              kit_reader_seek(&p->reader, d->data_start) && index_file(p);
    kit_source_free(&p->reader.source);
    kit_release(p);
    ok = ok && ensure_records(d) && repair_handles(d);
    if (ok) {
        resolve_references(d);
        fill_header(d);
        d->list_count = d->blocks.records.size;
        d->lists = static_cast<dwgkit_entity_list**>(kit_alloc(sizeof(dwgkit_entity_list*) * (d->list_count + 1)));
        if (!d->lists) ok = kit_fail(DWGKIT_ERR_NO_MEMORY, nullptr);
        else std::memset(d->lists, 0, sizeof(dwgkit_entity_list*) * (d->list_count + 1));
    }
    if (!ok) {
        if (kit_state.last_error == DWGKIT_OK) kit_fail(DWGKIT_ERR_TRUNCATED, nullptr);
        if (!d->lists) d->list_count = 0;
        destroy(d);
        return nullptr;
    }
    if (kit_state.progress_callback) kit_state.progress_callback(100);
    kit_clear_error();
    return d;
}

void dwgkit_close_drawing(dwgkit_drawing* drawing) { destroy(drawing); }

int dwgkit_get_header(dwgkit_drawing* drawing, dwgkit_header_vars* header)
{
    if (!drawing || !header) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    *header = drawing->header;
    return 1;
}
