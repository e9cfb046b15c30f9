// dwgkit DWG before R13 (AC2.10, AC1003 R2.6, AC1004 R9, AC1006 R10, AC1009 R11/R12). These files are
// byte-aligned: a fixed file header (section addresses, table descriptors, header variables at fixed
// offsets), the entity section, the tables as arrays of fixed-size entries, the block section and the
// extras section, where AutoCAD moves an edited entity and leaves a JUMP to it. Entities refer to table
// entries by index. The drawing is written as the groups of an R12 binary DXF, so the DXF reader gives the
// same records for the DWG as for its DXF twin.
//
// Layout: the byte cursor; the file header and header variables; the tables; the entity walk and one
// writer per entity kind; the image.
#include "dwgkit/dwg_pre13.h"

#include "dwgkit/dwg_container_check.h"
#include "dwgkit/dwg_dxfout.h"
#include "dwgkit/dwg_reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

// The releases read here, by the number of their magic (AC2.10 counted as 210).
enum : int { V_R2_10 = 210, V_R2_6 = 1003, V_R9 = 1004, V_R10 = 1006, V_R11 = 1009 };

struct release_magic {
    const char* magic;
    int version;
};
const release_magic readable[] = {
    {"AC2.10", V_R2_10}, {"AC1003", V_R2_6}, {"AC1004", V_R9}, {"AC1006", V_R10}, {"AC1009", V_R11},
};

const release_magic* release_of(const unsigned char* head, std::size_t size)
{
    for (const release_magic& r : readable)
        if (size >= 6 && std::memcmp(head, r.magic, 6) == 0) return &r;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Byte cursor: little-endian reads bounded by end; a read past end sets bad and gives zeros
// ---------------------------------------------------------------------------------------------------------

struct cursor {
    const unsigned char* d;
    std::size_t at, end;
    bool bad;
};

bool take(cursor& c, std::size_t n)
{
    if (c.bad || n > c.end - c.at || c.at > c.end) {
        c.bad = true;
        return false;
    }
    return true;
}

unsigned rc(cursor& c)
{
    if (!take(c, 1)) return 0;
    return c.d[c.at++];
}

unsigned rs(cursor& c)
{
    if (!take(c, 2)) return 0;
    unsigned v = c.d[c.at] | c.d[c.at + 1] << 8;
    c.at += 2;
    return v;
}

std::uint32_t rl(cursor& c)
{
    if (!take(c, 4)) return 0;
    const unsigned char* p = c.d + c.at;
    c.at += 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

double rd(cursor& c)
{
    if (!take(c, 8)) return 0.0;
    double v;
    std::memcpy(&v, c.d + c.at, 8);
    c.at += 8;
    // A NaN or infinity would poison every computation downstream: it reads as damage.
    if (!std::isfinite(v)) {
        c.bad = true;
        return 0.0;
    }
    return v;
}

void rd_n(cursor& c, double* v, int n)
{
    for (int i = 0; i < n; ++i) v[i] = rd(c);
}

// A text of a fixed field of n bytes, up to its first NUL.
std::string text_fixed(cursor& c, std::size_t n)
{
    if (!take(c, n)) return std::string();
    const char* p = reinterpret_cast<const char*>(c.d + c.at);
    c.at += n;
    const void* nul = std::memchr(p, 0, n);
    return std::string(p, nul ? std::size_t(static_cast<const char*>(nul) - p) : n);
}

// n bytes as they stand, NULs and all.
std::string bytes_raw(cursor& c, std::size_t n)
{
    if (!take(c, n)) return std::string();
    std::string out(reinterpret_cast<const char*>(c.d + c.at), n);
    c.at += n;
    return out;
}

// A text stored as its length (a short) and its bytes.
std::string text_counted(cursor& c)
{
    std::size_t n = rs(c);
    return text_fixed(c, n);
}

// ---------------------------------------------------------------------------------------------------------
// The decoder's state for one file
// ---------------------------------------------------------------------------------------------------------

enum table_id : int { TB_BLOCK, TB_LAYER, TB_STYLE, TB_LTYPE, TB_VIEW, TB_UCS, TB_VPORT, TB_APPID, TB_DIMSTYLE, TB_VX,
                      TB_COUNT };
const char* const table_names[TB_COUNT] = {"BLOCK", "LAYER", "STYLE", "LTYPE", "VIEW",
                                           "UCS",   "VPORT", "APPID", "DIMSTYLE", "VX"};
// Where the file header keeps each table's descriptor (entry size, count, flags, address); the later
// tables came with R10 and R11, in gaps of the header variables.
const std::size_t table_at[TB_COUNT] = {0x2C, 0x36, 0x40, 0x4A, 0x54, 0x3EF, 0x500, 0x512, 0x522, 0x69F};

struct table_desc {
    bool present;
    unsigned entry_size;
    unsigned count;
    std::uint32_t address;
};

struct ltype_entry {
    std::string name, description;
    int flags, alignment, dash_count;
    double length, dashes[12];
};

struct style_entry {
    std::string name, font, bigfont;
    int flags, generation;
    double height, width, oblique, last_height;
};

struct layer_entry {
    std::string name;
    int flags, colour;
    unsigned ltype;
};

struct header_values {
    double insbase[3], extmin[3], extmax[3], limmin[2], limmax[2];
    double ltscale, textsize, dimscale, elevation, thickness, angbase, pdsize;
    int lunits, luprec, aunits, auprec, attmode, pdmode, angdir, cecolor, codepage;
    unsigned clayer, textstyle, celtype;
    bool has_celtype, has_angbase, has_pdmode, has_handseed;
    std::string menu;
    std::uint64_t handseed;
};

struct pre13 {
    const unsigned char* data;
    std::size_t size;
    int version;
    const char* magic;
    const char* path;
    std::size_t ent_start, ent_end, blk_start, blk_end, extras_start, extras_end, header_end;
    table_desc tables[TB_COUNT];
    std::vector<layer_entry> layers;
    std::vector<ltype_entry> ltypes;
    std::vector<style_entry> styles;
    std::vector<std::string> blocks, appids;
    std::vector<int> block_flags;
    std::vector<std::size_t> block_at;   // where each block's BLOCK entity lies in the file (0: not known)
    header_values hv;
    dxf_out out;
    kit_bytes scratch;                 // one entity's groups, before they join the image
};

void note_skip(pre13& d, std::size_t at, const char* why)
{
    kit_dwg_last.skipped++;
    if (!kit_dwg_last.first_problem[0])
        std::snprintf(kit_dwg_last.first_problem, sizeof kit_dwg_last.first_problem, "entity at 0x%zX: %s", at, why);
    (void)d;
}

// ---------------------------------------------------------------------------------------------------------
// File header and header variables
// ---------------------------------------------------------------------------------------------------------

std::uint32_t le32_at(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The section addresses and table descriptors; false with the error recorded when they lie outside the file.
bool read_file_header(pre13& d)
{
    if (d.size < 0x5E + 8) {
        kit_fail(DWGKIT_ERR_BAD_STRUCTURE, "\"%s\": damaged DWG: file header cut short (%zu bytes)", d.path, d.size);
        return false;
    }
    const unsigned char* p = d.data;
    d.ent_start = le32_at(p + 0x14);
    d.ent_end = le32_at(p + 0x18);
    d.blk_start = le32_at(p + 0x1C);
    // The block section's size carries a flag in its top bits; so does the extras section's.
    d.blk_end = d.blk_start + (le32_at(p + 0x20) & 0x3FFFFFFF);
    d.extras_start = le32_at(p + 0x24);
    d.extras_end = d.extras_start + (le32_at(p + 0x28) & 0x3FFFFFFF);
    struct span { const char* name; std::size_t start, end; bool optional; } spans[] = {
        {"entity", d.ent_start, d.ent_end, false},
        {"block", d.blk_start, d.blk_end, true},
        {"extras", d.extras_start, d.extras_end, true}};
    for (const span& s : spans) {
        // Every section lies after the file header; only the block and extras sections may be absent.
        bool absent = s.optional && s.start == 0 && s.end == 0;
        if (!absent && (s.start > s.end || s.end > d.size || s.start < 0x5E)) {
            kit_fail(DWGKIT_ERR_BAD_STRUCTURE,
                     "\"%s\": damaged DWG: the %s section [0x%zX, 0x%zX) lies outside the file (%zu bytes)", d.path,
                     s.name, s.start, s.end, d.size);
            return false;
        }
    }
    // The header variables end where the first section begins (in R11 a 16-byte sentinel precedes it).
    d.header_end = d.ent_start >= 0x5E ? d.ent_start : d.size;
    if (d.version >= V_R11 && d.header_end >= 0x5E + 16) d.header_end -= 16;
    for (int t = 0; t < TB_COUNT; ++t) {
        table_desc& tb = d.tables[t];
        tb.present = table_at[t] + 10 <= d.header_end;
        if (!tb.present) continue;
        const unsigned char* q = p + table_at[t];
        tb.entry_size = q[0] | q[1] << 8;
        tb.count = q[2] | q[3] << 8;
        tb.address = le32_at(q + 6);
        if (tb.count == 0) continue;
        std::uint64_t end = std::uint64_t(tb.address) + std::uint64_t(tb.count) * tb.entry_size;
        if (tb.entry_size < 33 || tb.address < 0x5E || end > d.size) {
            kit_fail(DWGKIT_ERR_BAD_STRUCTURE,
                     "\"%s\": damaged DWG: the %s table at 0x%X (%u entries of %u bytes) lies outside the file (%zu "
                     "bytes)",
                     d.path, table_names[t], unsigned(tb.address), tb.count, tb.entry_size, d.size);
            return false;
        }
    }
    return true;
}

// One header variable at its fixed offset: read only when the file's header reaches that far (the older
// releases stop earlier).
struct header_reader {
    const pre13& d;
    bool has(std::size_t at, std::size_t n) const { return at + n <= d.header_end; }
    double dbl(std::size_t at, double fallback) const
    {
        if (!has(at, 8)) return fallback;
        double v;
        std::memcpy(&v, d.data + at, 8);
        return std::isfinite(v) ? v : fallback;
    }
    int i16(std::size_t at, int fallback) const
    {
        if (!has(at, 2)) return fallback;
        return std::int16_t(d.data[at] | d.data[at + 1] << 8);
    }
    void pt(std::size_t at, double* v, int n) const
    {
        for (int i = 0; i < n; ++i) v[i] = dbl(at + 8 * i, 0.0);
    }
};

void read_header_vars(pre13& d)
{
    header_values& v = d.hv;
    header_reader h{d};
    h.pt(0x5E, v.insbase, 3);
    h.pt(0x78, v.extmin, 3);
    h.pt(0x90, v.extmax, 3);
    h.pt(0xA8, v.limmin, 2);
    h.pt(0xB8, v.limmax, 2);
    v.ltscale = h.dbl(0x132, 1.0);
    v.textsize = h.dbl(0x13A, 0.2);
    v.clayer = unsigned(h.i16(0x14A, 0));
    v.lunits = h.i16(0x164, 2);
    v.luprec = h.i16(0x166, 4);
    v.aunits = h.i16(0x18A, 0);
    v.auprec = h.i16(0x18C, 0);
    v.textstyle = unsigned(h.i16(0x18E, 0));
    v.attmode = h.i16(0x192, 1);
    if (h.has(0x194, 15)) v.menu = std::string(reinterpret_cast<const char*>(d.data + 0x194), 15).c_str();
    v.dimscale = h.dbl(0x1A3, 1.0);
    v.elevation = h.dbl(0x229, 0.0);
    v.thickness = h.dbl(0x231, 0.0);
    v.cecolor = h.i16(0x31B, 256);
    v.has_celtype = h.has(0x31D, 2);
    v.celtype = unsigned(h.i16(0x31D, 0)) & 0xFFFF;
    v.has_angbase = h.has(0x353, 8);
    v.angbase = h.dbl(0x353, 0.0);
    v.angdir = h.i16(0x35B, 0);
    v.has_pdmode = h.has(0x35D, 2);
    v.pdmode = h.i16(0x35D, 0);
    v.pdsize = h.dbl(0x35F, 0.0);
    v.codepage = h.i16(0x3F9, 0);
    // The handle seed is big-endian, after the handling switch.
    v.has_handseed = false;
    v.handseed = 0;
    if (d.version >= V_R11 && h.has(0x4EE, 8) && h.i16(0x4EC, 0) != 0) {
        v.has_handseed = true;
        for (int i = 0; i < 8; ++i) v.handseed = v.handseed << 8 | d.data[0x4EE + i];
    }
}

// ---------------------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------------------

cursor entry_cursor(const pre13& d, int t, unsigned i)
{
    const table_desc& tb = d.tables[t];
    std::size_t at = tb.address + std::size_t(i) * tb.entry_size;
    // R11 ends each entry with a CRC.
    std::size_t end = at + tb.entry_size - (d.version >= V_R11 ? 2 : 0);
    return cursor{d.data, at, end, false};
}

unsigned entry_count(const pre13& d, int t) { return d.tables[t].present ? d.tables[t].count : 0; }

// A linetype or layer index: a byte before R11, a short from R11.
unsigned read_index(pre13& d, cursor& c) { return d.version >= V_R11 ? rs(c) : rc(c); }

void read_tables(pre13& d)
{
    for (unsigned i = 0; i < entry_count(d, TB_LTYPE); ++i) {
        cursor c = entry_cursor(d, TB_LTYPE, i);
        ltype_entry e{};
        e.flags = int(rc(c));
        e.name = text_fixed(c, 32);
        e.description = text_fixed(c, 48);
        e.alignment = int(rc(c));
        e.dash_count = int(rc(c));
        if (e.dash_count > 12) e.dash_count = 12;
        e.length = rd(c);
        rd_n(c, e.dashes, 12);
        d.ltypes.push_back(e);
    }
    for (unsigned i = 0; i < entry_count(d, TB_LAYER); ++i) {
        cursor c = entry_cursor(d, TB_LAYER, i);
        layer_entry e{};
        e.flags = int(rc(c));
        e.name = text_fixed(c, 32);
        e.colour = std::int16_t(rs(c));
        e.ltype = rs(c);
        d.layers.push_back(e);
    }
    for (unsigned i = 0; i < entry_count(d, TB_STYLE); ++i) {
        cursor c = entry_cursor(d, TB_STYLE, i);
        style_entry e{};
        e.flags = int(rc(c));
        e.name = text_fixed(c, 32);
        e.height = rd(c);
        e.width = rd(c);
        e.oblique = rd(c);
        e.generation = int(rc(c));
        e.last_height = rd(c);
        e.font = text_fixed(c, 64);
        if (c.end - c.at >= 64) e.bigfont = text_fixed(c, 64);
        d.styles.push_back(e);
    }
    for (unsigned i = 0; i < entry_count(d, TB_BLOCK); ++i) {
        cursor c = entry_cursor(d, TB_BLOCK, i);
        d.block_flags.push_back(int(rc(c)));
        std::string name = text_fixed(c, 32);
        // An anonymous block keeps only its kind ("*D", "*U", "*X"); its DXF name adds its table index.
        if (name.size() == 2 && name[0] == '*') name += std::to_string(i);
        d.blocks.push_back(name);
        // Before R11 the entry then gives the BLOCK entity's offset in the block section.
        std::uint32_t offset = d.version < V_R11 && c.end - c.at >= 4 ? rl(c) : 0;
        d.block_at.push_back((offset & 0x40000000u) ? d.blk_start + (offset & 0x3FFFFFFF) : 0);
    }
    for (unsigned i = 0; i < entry_count(d, TB_APPID); ++i) {
        cursor c = entry_cursor(d, TB_APPID, i);
        rc(c);
        d.appids.push_back(text_fixed(c, 32));
    }
}

const std::string& ltype_name(const pre13& d, unsigned index)
{
    static const std::string bylayer = "BYLAYER", byblock = "BYBLOCK";
    if (index < d.ltypes.size()) return d.ltypes[index].name;
    // The top values of the index stand for the two logical linetypes.
    if (index == 0xFF || index == 0x7FFF || index == 0xFFFF) return byblock;
    return bylayer;
}

const std::string& layer_name(const pre13& d, unsigned index)
{
    static const std::string zero = "0";
    return index < d.layers.size() ? d.layers[index].name : zero;
}

// Table entry flags: the low bits are those of DXF group 70.
int entry_flags(int flags) { return flags & 0x7F; }

void write_table_head(pre13& d, const char* name, std::size_t count)
{
    put_str(d.out, 0, "TABLE");
    put_str(d.out, 2, name);
    put_i16(d.out, 70, int(count));
}

void write_tables(pre13& d)
{
    dxf_out& o = d.out;
    put_str(o, 0, "SECTION");
    put_str(o, 2, "TABLES");
    write_table_head(d, "LTYPE", d.ltypes.size());
    for (const ltype_entry& e : d.ltypes) {
        put_str(o, 0, "LTYPE");
        put_str(o, 2, e.name);
        put_i16(o, 70, entry_flags(e.flags));
        put_str(o, 3, e.description);
        put_i16(o, 72, e.alignment);
        put_i16(o, 73, e.dash_count);
        put_dbl(o, 40, e.length);
        for (int k = 0; k < e.dash_count; ++k) put_dbl(o, 49, e.dashes[k]);
    }
    put_str(o, 0, "ENDTAB");
    write_table_head(d, "LAYER", d.layers.size());
    for (const layer_entry& e : d.layers) {
        put_str(o, 0, "LAYER");
        put_str(o, 2, e.name);
        put_i16(o, 70, entry_flags(e.flags));
        put_i16(o, 62, e.colour);
        put_str(o, 6, e.ltype < d.ltypes.size() ? d.ltypes[e.ltype].name : std::string("CONTINUOUS"));
    }
    put_str(o, 0, "ENDTAB");
    write_table_head(d, "STYLE", d.styles.size());
    for (const style_entry& e : d.styles) {
        put_str(o, 0, "STYLE");
        put_str(o, 2, e.name);
        put_i16(o, 70, entry_flags(e.flags));
        put_dbl(o, 40, e.height);
        put_dbl(o, 41, e.width);
        put_dbl(o, 50, e.oblique * 180.0 / PI);
        put_i16(o, 71, e.generation);
        put_dbl(o, 42, e.last_height);
        put_str(o, 3, e.font);
        put_str(o, 4, e.bigfont);
    }
    put_str(o, 0, "ENDTAB");
    if (!d.appids.empty()) {
        write_table_head(d, "APPID", d.appids.size());
        for (const std::string& name : d.appids) {
            put_str(o, 0, "APPID");
            put_str(o, 2, name);
            put_i16(o, 70, 0);
        }
        put_str(o, 0, "ENDTAB");
    }
    put_str(o, 0, "ENDSEC");
}

// ---------------------------------------------------------------------------------------------------------
// Entities
// ---------------------------------------------------------------------------------------------------------

enum : int {
    E_LINE = 1, E_POINT = 2, E_CIRCLE = 3, E_SHAPE = 4, E_REPEAT = 5, E_ENDREP = 6, E_TEXT = 7, E_ARC = 8,
    E_TRACE = 9, E_LOAD = 10, E_SOLID = 11, E_BLOCK = 12, E_ENDBLK = 13, E_INSERT = 14, E_ATTDEF = 15,
    E_ATTRIB = 16, E_SEQEND = 17, E_JUMP = 18, E_POLYLINE = 19, E_VERTEX = 20, E_3DLINE = 21, E_3DFACE = 22,
    E_DIMENSION = 23, E_VIEWPORT = 24,
};

// Bits of an entity's flag byte.
enum : unsigned {
    F_COLOUR = 0x01, F_LTYPE = 0x02, F_ELEVATION = 0x04, F_THICKNESS = 0x08, F_EXTRA = 0x10, F_HANDLE = 0x20,
};
// Bits of the extra byte (R11).
enum : unsigned { X_XDATA = 0x02, X_VIEWPORT = 0x04 };

// The data every entity starts with.
struct entity_common {
    int type;
    unsigned flag, opts, extra;
    std::size_t at;                    // the entity's first byte
    unsigned layer, ltype;
    int colour;                        // 256 (BYLAYER) unless the entity has its own
    double elevation, thickness;
    std::string handle;                // hex digits, empty when the file keeps no handles
    std::string xdata;                 // the raw extended data (R11)
};

// LINE, POINT, 3DFACE and 3DLINE of R10 and later carry z in their points unless the elevation flag says
// their points are flat.
bool points_3d(const pre13& d, const entity_common& e)
{
    return d.version >= V_R10 && !(e.flag & F_ELEVATION);
}

bool read_common(pre13& d, cursor& c, entity_common& e)
{
    e.layer = rs(c);
    e.opts = rs(c);
    e.extra = 0;
    e.colour = 256;
    e.ltype = 0xFFFE;
    e.elevation = e.thickness = 0.0;
    if (d.version >= V_R11 && (e.flag & F_EXTRA)) e.extra = rc(c);
    if (e.extra & X_XDATA) {
        // Raw bytes: the items hold NULs.
        std::size_t n = rs(c);
        e.xdata = bytes_raw(c, n);
    }
    if (e.flag & F_COLOUR) e.colour = int(rc(c));
    if (e.flag & F_LTYPE) e.ltype = read_index(d, c);
    bool z_in_points = (e.type == E_LINE || e.type == E_POINT || e.type == E_3DFACE || e.type == E_3DLINE) &&
                       d.version >= V_R10;
    if ((e.flag & F_ELEVATION) && !z_in_points) e.elevation = rd(c);
    if (e.flag & F_THICKNESS) e.thickness = rd(c);
    if (e.flag & F_HANDLE) {
        unsigned n = rc(c);
        if (n > 8 || !take(c, n)) return false;
        char text[20] = "";
        std::uint64_t h = 0;
        for (unsigned i = 0; i < n; ++i) h = h << 8 | c.d[c.at + i];
        c.at += n;
        std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(h));
        e.handle = text;
    }
    if (e.extra & X_VIEWPORT) rs(c);
    return !c.bad;
}

void put_entity_start(pre13& d, const char* kind, const entity_common& e)
{
    dxf_out& o = d.out;
    put_str(o, 0, kind);
    if (!e.handle.empty()) put_str(o, 5, e.handle);
    put_str(o, 8, layer_name(d, e.layer));
    if (e.flag & F_LTYPE) put_str(o, 6, ltype_name(d, e.ltype));
    if (e.colour != 256) put_i16(o, 62, e.colour);
    if (e.thickness != 0.0) put_dbl(o, 39, e.thickness);
}

// A point of two coordinates at the entity's elevation.
void read_flat(cursor& c, const entity_common& e, double* p)
{
    p[0] = rd(c);
    p[1] = rd(c);
    p[2] = e.elevation;
}

void read_point(const pre13& d, cursor& c, const entity_common& e, double* p)
{
    if (points_3d(d, e))
        rd_n(c, p, 3);
    else
        read_flat(c, e, p);
}

void put_extrusion_if(pre13& d, cursor& c, bool present)
{
    if (!present) return;
    double x[3];
    rd_n(c, x, 3);
    if (x[0] != 0.0 || x[1] != 0.0 || x[2] != 1.0) put_pt(d.out, 210, x);
}

double degrees(double radians) { return radians * 180.0 / PI; }

bool w_line(pre13& d, cursor& c, entity_common& e)
{
    double a[3], b[3];
    if (e.type == E_3DLINE && d.version < V_R10) {
        // Each end keeps its z only when it has one.
        read_flat(c, e, a);
        read_flat(c, e, b);
        if (e.opts & 1) a[2] = rd(c);
        if (e.opts & 2) b[2] = rd(c);
    } else {
        read_point(d, c, e, a);
        read_point(d, c, e, b);
    }
    if (c.bad) return false;
    put_entity_start(d, e.type == E_3DLINE ? "3DLINE" : "LINE", e);
    put_pt(d.out, 10, a);
    put_pt(d.out, 11, b);
    put_extrusion_if(d, c, e.type == E_LINE && (e.opts & 1));
    return !c.bad;
}

bool w_point(pre13& d, cursor& c, entity_common& e)
{
    double p[3];
    read_point(d, c, e, p);
    if (c.bad) return false;
    put_entity_start(d, "POINT", e);
    put_pt(d.out, 10, p);
    put_extrusion_if(d, c, e.opts & 1);
    if (e.opts & 2) put_dbl(d.out, 50, degrees(rd(c)));
    return !c.bad;
}

bool w_circle_arc(pre13& d, cursor& c, entity_common& e)
{
    double p[3];
    read_flat(c, e, p);
    double r = rd(c), a0 = 0, a1 = 0;
    if (e.type == E_ARC) {
        a0 = rd(c);
        a1 = rd(c);
    }
    if (c.bad) return false;
    put_entity_start(d, e.type == E_ARC ? "ARC" : "CIRCLE", e);
    put_pt(d.out, 10, p);
    put_dbl(d.out, 40, r);
    if (e.type == E_ARC) {
        put_dbl(d.out, 50, degrees(a0));
        put_dbl(d.out, 51, degrees(a1));
    }
    put_extrusion_if(d, c, e.opts & 1);
    return !c.bad;
}

bool w_corners(pre13& d, cursor& c, entity_common& e)
{
    double p[4][3];
    for (int i = 0; i < 4; ++i) {
        if (e.type == E_3DFACE)
            read_point(d, c, e, p[i]);
        else
            read_flat(c, e, p[i]);
    }
    // Before R10 a 3D face keeps the z of a corner only where it has one.
    if (e.type == E_3DFACE && d.version < V_R10)
        for (int i = 0; i < 4; ++i)
            if (e.opts & (1u << i)) p[i][2] = rd(c);
    if (c.bad) return false;
    static const char* const kinds[] = {"TRACE", "SOLID", "3DFACE"};
    put_entity_start(d, kinds[e.type == E_TRACE ? 0 : e.type == E_SOLID ? 1 : 2], e);
    for (int i = 0; i < 4; ++i) put_pt(d.out, 10 + i, p[i]);
    if (e.type != E_3DFACE) put_extrusion_if(d, c, e.opts & 1);
    return !c.bad;
}

// The optional fields of TEXT, ATTDEF and ATTRIB, in the order the file keeps them; the ATT kinds have one
// more leading option, so their bits sit one higher.
struct text_options {
    double rotation = 0, width = 1, oblique = 0, align[3] = {0, 0, 0};
    int style = 0, generation = 0, hjust = 0, vjust = 0;
    bool has_style = false, has_align = false;
};

void read_text_options(pre13& d, cursor& c, const entity_common& e, int shift, text_options& t)
{
    unsigned o = e.opts >> shift;
    if (o & 1) t.rotation = rd(c);
    if (o & 2) t.width = rd(c);
    if (o & 4) t.oblique = rd(c);
    if (o & 8) {
        t.style = int(read_index(d, c));
        t.has_style = true;
    }
    if (o & 16) t.generation = int(rc(c));
    if (o & 32) t.hjust = int(rc(c));
    if (o & 64) {
        read_flat(c, e, t.align);
        t.has_align = true;
    }
    if (o & 128) {
        double x[3];
        rd_n(c, x, 3);
    }
    if (o & 256) t.vjust = int(rc(c));
}

void put_text_options(pre13& d, const text_options& t, int vjust_code)
{
    dxf_out& o = d.out;
    if (t.rotation != 0.0) put_dbl(o, 50, degrees(t.rotation));
    if (t.width != 1.0) put_dbl(o, 41, t.width);
    if (t.oblique != 0.0) put_dbl(o, 51, degrees(t.oblique));
    if (t.has_style && t.style >= 0 && std::size_t(t.style) < d.styles.size()) put_str(o, 7, d.styles[t.style].name);
    if (t.generation) put_i16(o, 71, t.generation);
    if (t.hjust) put_i16(o, 72, t.hjust);
    if (t.has_align) put_pt(o, 11, t.align);
    if (t.vjust) put_i16(o, vjust_code, t.vjust);
}

bool w_text(pre13& d, cursor& c, entity_common& e)
{
    double p[3];
    read_flat(c, e, p);
    double height = rd(c);
    std::string value = text_counted(c);
    text_options t;
    read_text_options(d, c, e, 0, t);
    if (c.bad) return false;
    put_entity_start(d, "TEXT", e);
    put_pt(d.out, 10, p);
    put_dbl(d.out, 40, height);
    put_str(d.out, 1, value);
    put_text_options(d, t, 73);
    return true;
}

bool w_attrib(pre13& d, cursor& c, entity_common& e)
{
    double p[3];
    read_flat(c, e, p);
    double height = rd(c);
    std::string value = text_counted(c);
    std::string prompt = e.type == E_ATTDEF ? text_counted(c) : std::string();
    std::string tag = text_counted(c);
    int flags = int(rc(c));
    int field_length = (e.opts & 1) ? int(rs(c)) : 0;
    text_options t;
    read_text_options(d, c, e, 1, t);
    if (c.bad) return false;
    put_entity_start(d, e.type == E_ATTDEF ? "ATTDEF" : "ATTRIB", e);
    put_pt(d.out, 10, p);
    put_dbl(d.out, 40, height);
    put_str(d.out, 1, value);
    if (e.type == E_ATTDEF) put_str(d.out, 3, prompt);
    put_str(d.out, 2, tag);
    put_i16(d.out, 70, flags);
    if (field_length) put_i16(d.out, 73, field_length);
    put_text_options(d, t, 74);
    return true;
}

bool w_shape(pre13& d, cursor& c, entity_common& e)
{
    double p[3];
    read_flat(c, e, p);
    double height = rd(c);
    int number = int(d.version >= V_R11 ? rs(c) : rc(c));
    double rotation = (e.opts & 1) ? rd(c) : 0.0;
    if (e.opts & 2) read_index(d, c);
    double width = (e.opts & 4) ? rd(c) : 1.0;
    double oblique = (e.opts & 8) ? rd(c) : 0.0;
    if (c.bad) return false;
    put_entity_start(d, "SHAPE", e);
    put_pt(d.out, 10, p);
    put_dbl(d.out, 40, height);
    // The shape's name lives in its shape file, which the drawing does not hold: its number stands in.
    put_str(d.out, 2, std::to_string(number));
    if (rotation != 0.0) put_dbl(d.out, 50, degrees(rotation));
    if (width != 1.0) put_dbl(d.out, 41, width);
    if (oblique != 0.0) put_dbl(d.out, 51, degrees(oblique));
    return true;
}

// An INSERT's attributes follow it when its flag byte's top bit is set; so do a POLYLINE's vertices.
constexpr unsigned F_FOLLOWS = 0x80;

bool w_insert(pre13& d, cursor& c, entity_common& e)
{
    unsigned block = rs(c);
    double p[3];
    read_flat(c, e, p);
    double sx = (e.opts & 1) ? rd(c) : 1.0;
    double sy = (e.opts & 2) ? rd(c) : 1.0;
    double rot = (e.opts & 4) ? rd(c) : 0.0;
    double sz = (e.opts & 8) ? rd(c) : 1.0;
    int cols = (e.opts & 16) ? int(rs(c)) : 1;
    int rows = (e.opts & 32) ? int(rs(c)) : 1;
    double cs = (e.opts & 64) ? rd(c) : 0.0;
    double rsp = (e.opts & 128) ? rd(c) : 0.0;
    if (c.bad) return false;
    if (block >= d.blocks.size()) return false;
    put_entity_start(d, "INSERT", e);
    if (e.flag & F_FOLLOWS) put_i16(d.out, 66, 1);
    put_str(d.out, 2, d.blocks[block]);
    put_pt(d.out, 10, p);
    if (sx != 1.0) put_dbl(d.out, 41, sx);
    if (sy != 1.0) put_dbl(d.out, 42, sy);
    if (sz != 1.0) put_dbl(d.out, 43, sz);
    if (rot != 0.0) put_dbl(d.out, 50, degrees(rot));
    if (cols != 1) put_i16(d.out, 70, cols);
    if (rows != 1) put_i16(d.out, 71, rows);
    if (cs != 0.0) put_dbl(d.out, 44, cs);
    if (rsp != 0.0) put_dbl(d.out, 45, rsp);
    put_extrusion_if(d, c, e.opts & 256);
    return !c.bad;
}

bool w_polyline(pre13& d, cursor& c, entity_common& e)
{
    int flags = (e.opts & 1) ? int(rc(c)) : 0;
    double w0 = (e.opts & 2) ? rd(c) : 0.0;
    double w1 = (e.opts & 4) ? rd(c) : 0.0;
    double x[3] = {0, 0, 1};
    if (e.opts & 8) rd_n(c, x, 3);
    int m = (e.opts & 16) ? int(rs(c)) : 0;
    int n = (e.opts & 32) ? int(rs(c)) : 0;
    int md = (e.opts & 64) ? int(rs(c)) : 0;
    int nd = (e.opts & 128) ? int(rs(c)) : 0;
    int curve = (e.opts & 256) ? int(rs(c)) : 0;
    if (c.bad) return false;
    dxf_out& o = d.out;
    put_entity_start(d, "POLYLINE", e);
    put_i16(o, 66, 1);
    double elev[3] = {0.0, 0.0, e.elevation};
    put_pt(o, 10, elev);
    if (flags) put_i16(o, 70, flags);
    if (w0 != 0.0) put_dbl(o, 40, w0);
    if (w1 != 0.0) put_dbl(o, 41, w1);
    if (m) put_i16(o, 71, m);
    if (n) put_i16(o, 72, n);
    if (md) put_i16(o, 73, md);
    if (nd) put_i16(o, 74, nd);
    if (curve) put_i16(o, 75, curve);
    if (x[0] != 0.0 || x[1] != 0.0 || x[2] != 1.0) put_pt(o, 210, x);
    return true;
}

bool w_vertex(pre13& d, cursor& c, entity_common& e)
{
    double p[3] = {0, 0, e.elevation};
    // A face record of a polyface mesh keeps no location.
    if (!(e.opts & 0x4000)) read_flat(c, e, p);
    double w0 = (e.opts & 1) ? rd(c) : 0.0;
    double w1 = (e.opts & 2) ? rd(c) : 0.0;
    double bulge = (e.opts & 4) ? rd(c) : 0.0;
    int flags = (e.opts & 8) ? int(rc(c)) : 0;
    double tangent = (e.opts & 16) ? rd(c) : 0.0;
    int index[4] = {0, 0, 0, 0};
    if (e.opts & 32) index[0] = std::int16_t(rs(c));
    if (e.opts & 64) index[1] = std::int16_t(rs(c));
    if (e.opts & 128) index[2] = std::int16_t(rs(c));
    if (e.opts & 512) index[3] = std::int16_t(rs(c));
    if (c.bad) return false;
    dxf_out& o = d.out;
    put_entity_start(d, "VERTEX", e);
    put_pt(o, 10, p);
    if (w0 != 0.0) put_dbl(o, 40, w0);
    if (w1 != 0.0) put_dbl(o, 41, w1);
    if (bulge != 0.0) put_dbl(o, 42, bulge);
    if (flags) put_i16(o, 70, flags);
    if (e.opts & 16) put_dbl(o, 50, degrees(tangent));
    for (int i = 0; i < 4; ++i)
        if (index[i]) put_i16(o, 71 + i, index[i]);
    return true;
}

bool w_seqend(pre13& d, cursor& c, entity_common& e)
{
    (void)c;
    put_entity_start(d, "SEQEND", e);
    return true;
}

// REPEAT and ENDREP (R2.10 and older) bracket entities that AutoCAD repeats in a grid.
bool w_repeat(pre13& d, cursor& c, entity_common& e)
{
    if (e.type == E_REPEAT) {
        put_entity_start(d, "REPEAT", e);
        return true;
    }
    int cols = int(rs(c)), rows = int(rs(c));
    double cs = rd(c), rsp = rd(c);
    if (c.bad) return false;
    put_entity_start(d, "ENDREP", e);
    put_i16(d.out, 70, cols);
    put_i16(d.out, 71, rows);
    put_dbl(d.out, 40, cs);
    put_dbl(d.out, 41, rsp);
    return true;
}

bool w_dimension(pre13& d, cursor& c, entity_common& e)
{
    unsigned block = rs(c);
    bool z = d.version >= V_R10;
    auto point = [&](double* p, bool has_z) {
        if (has_z)
            rd_n(c, p, 3);
        else
            read_flat(c, e, p);
    };
    double def[3], mid[3], ins[3] = {0, 0, 0}, p13[3] = {0, 0, 0}, p14[3] = {0, 0, 0}, p15[3] = {0, 0, 0},
                                 p16[3] = {0, 0, 0};
    point(def, z);
    point(mid, false);
    unsigned o = e.opts;
    if (o & 1) point(ins, false);
    int flags = (o & 2) ? int(rc(c)) : 0;
    std::string text = (o & 4) ? text_counted(c) : std::string();
    // The DXF reader reads a text of spaces as empty; so does this one, so that a DWG and its DXF agree.
    if (text.find_first_not_of(' ') == std::string::npos) text.clear();
    if (o & 8) point(p13, z);
    if (o & 16) point(p14, z);
    if (o & 32) point(p15, z);
    if (o & 64) point(p16, false);
    double leader = (o & 128) ? rd(c) : 0.0;
    double angle = (o & 256) ? rd(c) : 0.0;
    double oblique = (o & 512) ? rd(c) : 0.0;
    double text_rot = (o & 1024) ? rd(c) : 0.0;
    if (c.bad) return false;
    dxf_out& out = d.out;
    put_entity_start(d, "DIMENSION", e);
    if (block < d.blocks.size()) put_str(out, 2, d.blocks[block]);
    put_pt(out, 10, def);
    put_pt(out, 11, mid);
    if (o & 1) put_pt(out, 12, ins);
    put_i16(out, 70, flags);
    put_str(out, 1, text);
    if (o & 8) put_pt(out, 13, p13);
    if (o & 16) put_pt(out, 14, p14);
    if (o & 32) put_pt(out, 15, p15);
    if (o & 64) put_pt(out, 16, p16);
    if (o & 128) put_dbl(out, 40, leader);
    if (o & 256) put_dbl(out, 50, degrees(angle));
    if (o & 512) put_dbl(out, 52, degrees(oblique));
    if (o & 1024) put_dbl(out, 53, degrees(text_rot));
    return true;
}

bool w_viewport(pre13& d, cursor& c, entity_common& e)
{
    double p[3];
    rd_n(c, p, 3);
    double width = rd(c), height = rd(c);
    int id = int(rs(c));
    if (c.bad) return false;
    put_entity_start(d, "VIEWPORT", e);
    put_pt(d.out, 10, p);
    put_dbl(d.out, 40, width);
    put_dbl(d.out, 41, height);
    put_i16(d.out, 69, id);
    return true;
}

typedef bool (*entity_writer)(pre13& d, cursor& c, entity_common& e);

struct entity_kind {
    int type;
    entity_writer write;
};
const entity_kind kinds[] = {
    {E_LINE, w_line},       {E_POINT, w_point},     {E_CIRCLE, w_circle_arc}, {E_SHAPE, w_shape},
    {E_TEXT, w_text},       {E_ARC, w_circle_arc},  {E_TRACE, w_corners},     {E_SOLID, w_corners},
    {E_INSERT, w_insert},   {E_ATTDEF, w_attrib},   {E_ATTRIB, w_attrib},     {E_SEQEND, w_seqend},
    {E_POLYLINE, w_polyline}, {E_VERTEX, w_vertex}, {E_3DLINE, w_line},       {E_3DFACE, w_corners},
    {E_DIMENSION, w_dimension}, {E_VIEWPORT, w_viewport}, {E_REPEAT, w_repeat}, {E_ENDREP, w_repeat},
};

entity_writer writer_of(int type)
{
    for (const entity_kind& k : kinds)
        if (k.type == type) return k.write;
    return nullptr;
}

// XDATA of R11: groups of a byte code and a value, written as the 1000-range groups of DXF.
void put_xdata(pre13& d, const std::string& raw)
{
    cursor c{reinterpret_cast<const unsigned char*>(raw.data()), 0, raw.size(), false};
    dxf_out& o = d.out;
    while (c.at < c.end && !c.bad) {
        int code = int(rc(c)) + 1000;
        switch (code) {
        case 1000: {
            // A string: its length (a byte), its bytes.
            std::size_t n = rc(c);
            put_str(o, code, text_fixed(c, n));
            break;
        }
        case 1001: {
            unsigned index = rs(c);
            if (index < d.appids.size()) put_str(o, 1001, d.appids[index]);
            break;
        }
        case 1002: put_str(o, code, rc(c) ? "}" : "{"); break;
        case 1003: {
            unsigned index = rs(c);
            put_str(o, code, layer_name(d, index));
            break;
        }
        case 1004: {
            std::size_t n = rc(c);
            put_chunks(o, code, bytes_raw(c, n));
            break;
        }
        case 1005: {
            std::size_t n = rc(c);
            std::string h;
            if (take(c, n)) {
                char digits[3];
                for (std::size_t i = 0; i < n; ++i) {
                    std::snprintf(digits, sizeof digits, "%02X", c.d[c.at + i]);
                    h += digits;
                }
                c.at += n;
            }
            put_str(o, code, h);
            break;
        }
        case 1010: case 1011: case 1012: case 1013: {
            double p[3];
            rd_n(c, p, 3);
            put_pt(o, code, p);
            break;
        }
        case 1040: case 1041: case 1042: put_dbl(o, code, rd(c)); break;
        case 1070: put_i16(o, code, std::int16_t(rs(c))); break;
        case 1071: put_i32(o, code, long(std::int32_t(rl(c)))); break;
        default: return; // an unknown code: the rest cannot be parsed
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The entity walk: from start to end of a section, following JUMPs into the extras section and back
// ---------------------------------------------------------------------------------------------------------

// The file offset a JUMP's address names: the top bits select the block or extras section.
bool jump_target(const pre13& d, std::uint32_t address, std::size_t* at)
{
    std::size_t offset = address & 0x3FFFFFFF;
    std::size_t base = 0, end = d.size;
    if (address & 0x80000000u) {
        base = d.extras_start;
        end = d.extras_end;
    } else if (address & 0x40000000u) {
        base = d.blk_start;
        end = d.blk_end;
    }
    if (offset > end - base) return false;
    *at = base + offset;
    return true;
}

struct block_state {
    bool in_block;                     // between a BLOCK and its ENDBLK
    std::size_t next;                  // the index of the next block of the table
};

// Reads one entity at *at, writes its groups and moves *at past it (or to a JUMP's target). False when
// the walk cannot go on (the entity's size is broken).
bool read_entity(pre13& d, std::size_t* at, std::size_t section_end, std::set<std::size_t>& jumps,
                 block_state* blocks)
{
    std::size_t start = *at;
    std::size_t limit = (start >= d.extras_start && start < d.extras_end) ? d.extras_end : section_end;
    if (limit - start < 4 || limit > d.size) {
        note_skip(d, start, "cut short");
        return false;
    }
    unsigned type = d.data[start], flag = d.data[start + 1];
    std::size_t length = d.data[start + 2] | d.data[start + 3] << 8;
    if (length < 4 || length > limit - start) {
        note_skip(d, start, "its size runs beyond its section");
        return false;
    }
    *at = start + length;
    entity_common e;
    e.type = int(type & 0x7F);
    e.flag = flag;
    e.at = start;
    std::size_t data_end = start + length;
    if (d.version >= V_R11) {
        // R11 closes every entity with a CRC of its bytes.
        if (length < 6) {
            note_skip(d, start, "too short for its CRC");
            return true;
        }
        data_end -= 2;
        unsigned stored = d.data[data_end] | d.data[data_end + 1] << 8;
        if (kit_dwg_check_crcs && dwg_crc16(0xC0C1, d.data + start, data_end - start) != stored) {
            note_skip(d, start, "CRC mismatch");
            return true;
        }
    }
    cursor c{d.data, start + 4, data_end, false};
    if (e.type == E_JUMP) {
        std::uint32_t address = rl(c);
        std::size_t target;
        if (c.bad || !jump_target(d, address, &target) || !jumps.insert(target).second) {
            note_skip(d, start, "a JUMP to a bad or already visited place");
            return false;
        }
        *at = target;
        return true;
    }
    // Erased entities stay in the file with the top bit of their type set.
    if (type & 0x80) return true;
    if (e.type == E_BLOCK || e.type == E_ENDBLK) {
        if (!blocks) {
            note_skip(d, start, "a block marker outside the block section");
            return true;
        }
        if (!read_common(d, c, e)) {
            note_skip(d, start, "unreadable");
            return true;
        }
        if (e.type == E_BLOCK) {
            double base[3];
            read_flat(c, e, base);
            std::string name;
            if (e.opts & 2) text_counted(c);
            if (e.opts & 4) name = text_counted(c);
            if (blocks->in_block) put_str(d.out, 0, "ENDBLK");
            // The block whose table entry names this place, else the next in table order.
            std::size_t i = blocks->next;
            for (std::size_t k = 0; k < d.block_at.size(); ++k)
                if (d.block_at[k] == start) i = k;
            blocks->next = i + 1;
            if (name.empty()) name = i < d.blocks.size() ? d.blocks[i] : "*U" + std::to_string(i);
            int flags = i < d.block_flags.size() ? entry_flags(d.block_flags[i]) : 0;
            put_entity_start(d, "BLOCK", e);
            put_str(d.out, 2, name);
            put_i16(d.out, 70, flags);
            put_pt(d.out, 10, base);
            blocks->in_block = true;
        } else if (blocks->in_block) {
            put_entity_start(d, "ENDBLK", e);
            blocks->in_block = false;
        }
        kit_dwg_last.objects++;
        return true;
    }
    entity_writer w = writer_of(e.type);
    if (!w) {
        // LOAD names a shape file to load: a command, not geometry.
        note_skip(d, start, "a kind not read");
        return true;
    }
    if (blocks && !blocks->in_block) {
        note_skip(d, start, "outside any block");
        return true;
    }
    if (!read_common(d, c, e)) {
        note_skip(d, start, "unreadable common data");
        return true;
    }
    // The entity is written into a scratch image first, so that a damaged one leaves nothing behind.
    kit_bytes& scratch = d.scratch;
    scratch.size = 0;
    kit_bytes* saved = d.out.b;
    d.out.b = &scratch;
    bool ok = w(d, c, e);
    if (ok && !e.xdata.empty()) put_xdata(d, e.xdata);
    d.out.b = saved;
    if (!ok) {
        note_skip(d, start, "unreadable data");
        return true;
    }
    put_raw(d.out, scratch.data, scratch.size);
    kit_dwg_last.objects++;
    return true;
}

void walk_section(pre13& d, std::size_t start, std::size_t end, block_state* blocks)
{
    std::set<std::size_t> jumps;
    std::size_t at = start;
    // Each step moves on by at least four bytes or follows a JUMP to a place not visited before: the walk
    // ends.
    while (at != end && !d.out.failed) {
        bool in_extras = at >= d.extras_start && at < d.extras_end;
        if (!in_extras && (at < start || at > end)) {
            note_skip(d, at, "the walk left its section");
            break;
        }
        if (!read_entity(d, &at, end, jumps, blocks)) break;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The image
// ---------------------------------------------------------------------------------------------------------

void write_header(pre13& d)
{
    const header_values& v = d.hv;
    dxf_header_vars h;
    h.acadver = d.magic;
    if (v.codepage > 0) {
        char name[24];
        std::snprintf(name, sizeof name, "ANSI_%d", v.codepage);
        // R11 numbers its code pages; the common ones are named as AutoCAD's DXF names them.
        static const struct { int number; const char* name; } pages[] = {
            {29, "ANSI_1250"}, {30, "ANSI_1252"}, {31, "ANSI_1251"}, {32, "ANSI_1253"}, {33, "ANSI_1254"},
            {34, "ANSI_1255"}, {35, "ANSI_1256"}, {36, "ANSI_1257"}, {37, "ANSI_874"},  {38, "ANSI_932"},
            {39, "ANSI_936"},  {40, "ANSI_949"},  {41, "ANSI_950"},  {42, "ANSI_1361"}, {2, "DOS437"},
            {3, "DOS850"},     {4, "DOS852"},     {5, "DOS855"},     {6, "DOS857"},     {7, "DOS860"},
            {8, "DOS861"},     {9, "DOS863"},     {10, "DOS864"},    {11, "DOS865"},    {12, "DOS869"},
            {13, "DOS932"},    {14, "MACINTOSH"}, {15, "BIG5"},      {16, "KSC5601"},   {17, "JOHAB"},
            {18, "DOS866"},    {19, "ANSI_1250"}, {20, "ANSI_1251"}, {21, "ANSI_1252"}, {22, "GB2312"},
            {23, "ANSI_1253"}, {24, "ANSI_1254"}, {25, "ANSI_1255"}, {26, "ANSI_1256"}, {27, "ANSI_1257"},
            {28, "ANSI_874"},
        };
        h.codepage = name;
        for (const auto& p : pages)
            if (p.number == v.codepage) h.codepage = p.name;
    }
    std::copy(v.insbase, v.insbase + 3, h.insbase);
    std::copy(v.extmin, v.extmin + 3, h.extmin);
    std::copy(v.extmax, v.extmax + 3, h.extmax);
    std::copy(v.limmin, v.limmin + 2, h.limmin);
    std::copy(v.limmax, v.limmax + 2, h.limmax);
    h.ltscale = v.ltscale;
    h.attmode = v.attmode;
    h.textsize = v.textsize;
    h.textstyle = v.textstyle < d.styles.size() ? d.styles[v.textstyle].name : std::string("STANDARD");
    h.clayer = layer_name(d, v.clayer);
    h.has_celtype = v.has_celtype;
    if (v.has_celtype) h.celtype = ltype_name(d, v.celtype);
    h.cecolor = v.cecolor;
    h.dimscale = v.dimscale;
    h.elevation = v.elevation;
    h.thickness = v.thickness;
    h.lunits = v.lunits;
    h.luprec = v.luprec;
    h.menu = v.menu;
    h.aunits = v.aunits;
    h.auprec = v.auprec;
    h.has_pdmode = v.has_pdmode;
    h.pdmode = v.pdmode;
    h.pdsize = v.pdsize;
    h.has_angbase = v.has_angbase;
    h.angbase = degrees(v.angbase);
    h.angdir = v.angdir;
    h.has_handseed = v.has_handseed;
    h.handseed = v.handseed;
    put_header_section(d.out, h);
}

} // namespace

bool kit_dwg_pre13_reads(const unsigned char* head, std::size_t size) { return release_of(head, size) != nullptr; }

int kit_dwg_pre13_translate(const unsigned char* data, std::size_t size, const char* path, kit_bytes* image)
{
    const release_magic* release = release_of(data, size);
    if (!release) return kit_fail(DWGKIT_ERR_DWG_UNSUPPORTED, "\"%s\": not a DWG read here", path);
    pre13 d{};
    d.data = data;
    d.size = size;
    d.version = release->version;
    d.magic = release->magic;
    d.path = path;
    d.out = {image, false};
    if (!read_file_header(d)) return 0;
    read_header_vars(d);
    read_tables(d);
    static const char sentinel[] = "AutoCAD Binary DXF\r\n\x1a";
    put_raw(d.out, sentinel, 22);
    write_header(d);
    write_tables(d);
    put_str(d.out, 0, "SECTION");
    put_str(d.out, 2, "BLOCKS");
    block_state blocks{false, 0};
    walk_section(d, d.blk_start, d.blk_end, &blocks);
    if (blocks.in_block) put_str(d.out, 0, "ENDBLK");
    put_str(d.out, 0, "ENDSEC");
    put_str(d.out, 0, "SECTION");
    put_str(d.out, 2, "ENTITIES");
    walk_section(d, d.ent_start, d.ent_end, nullptr);
    put_str(d.out, 0, "ENDSEC");
    put_str(d.out, 0, "EOF");
    if (d.out.failed) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for the drawing of \"%s\"", path);
    return 1;
}
