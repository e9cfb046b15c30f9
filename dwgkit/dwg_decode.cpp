// dwgkit DWG decoder: header variables, classes, the object map, the common data of objects and entities, the
// table records and every entity kind the toolkit's records carry, written out as the groups a binary DXF of
// the same drawing holds. The DXF reader then reads the image: the DWG and the DXF of a drawing go through one
// entity parser and give the same records.
//
// Layout: the binary DXF writer; the object map and classes; the object's common data; header variables;
// table records; entities, one function per kind; the walk of the block lists; the image.
#include "dwgkit/dwg_decode.h"

#include "dwgkit/dwg_bits.h"
#include "dwgkit/dwg_container_check.h"
#include "dwgkit/dwg_dxfout.h"
#include "dwgkit/dwg_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Binary DXF writer
// ---------------------------------------------------------------------------------------------------------

void put_raw(dxf_out& o, const void* p, std::size_t n)
{
    if (!o.failed && !o.b->append(p, n)) o.failed = true;
}

void put_code(dxf_out& o, int code)
{
    std::int16_t c = std::int16_t(code);
    put_raw(o, &c, 2);
}

void put_str(dxf_out& o, int code, const std::string& s)
{
    put_code(o, code);
    std::size_t n = s.size();
    const char* nul = static_cast<const char*>(std::memchr(s.data(), 0, n));
    if (nul) n = std::size_t(nul - s.data());
    put_raw(o, s.data(), n);
    unsigned char zero = 0;
    put_raw(o, &zero, 1);
}

void put_dbl(dxf_out& o, int code, double v)
{
    put_code(o, code);
    put_raw(o, &v, 8);
}

void put_i16(dxf_out& o, int code, int v)
{
    put_code(o, code);
    std::int16_t s = std::int16_t(v);
    put_raw(o, &s, 2);
}

void put_i32(dxf_out& o, int code, long v)
{
    put_code(o, code);
    std::int32_t s = std::int32_t(v);
    put_raw(o, &s, 4);
}

void put_bool(dxf_out& o, int code, int v)
{
    put_code(o, code);
    unsigned char c = static_cast<unsigned char>(v ? 1 : 0);
    put_raw(o, &c, 1);
}

void put_pt(dxf_out& o, int code, const double* p, int axes)
{
    for (int i = 0; i < axes; ++i) put_dbl(o, code + 10 * i, p[i]);
}

void put_hex(dxf_out& o, int code, std::uint64_t h)
{
    char text[20];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(h));
    put_str(o, code, text);
}

void put_chunks(dxf_out& o, int code, const std::string& bytes)
{
    for (std::size_t at = 0; at < bytes.size(); at += 127) {
        std::size_t n = std::min<std::size_t>(127, bytes.size() - at);
        put_code(o, code);
        unsigned char len = static_cast<unsigned char>(n);
        put_raw(o, &len, 1);
        put_raw(o, bytes.data() + at, n);
    }
}

namespace {

// ---------------------------------------------------------------------------------------------------------
// Fixed object types
// ---------------------------------------------------------------------------------------------------------

enum : int {
    T_TEXT = 1, T_ATTRIB = 2, T_ATTDEF = 3, T_BLOCK = 4, T_ENDBLK = 5, T_SEQEND = 6, T_INSERT = 7,
    T_MINSERT = 8, T_VERTEX_2D = 0x0A, T_VERTEX_3D = 0x0B, T_VERTEX_MESH = 0x0C, T_VERTEX_PFACE = 0x0D,
    T_VERTEX_PFACE_FACE = 0x0E, T_POLYLINE_2D = 0x0F, T_POLYLINE_3D = 0x10, T_ARC = 0x11, T_CIRCLE = 0x12,
    T_LINE = 0x13, T_DIM_ORDINATE = 0x14, T_DIM_LINEAR = 0x15, T_DIM_ALIGNED = 0x16, T_DIM_ANG3PT = 0x17,
    T_DIM_ANG2LN = 0x18, T_DIM_RADIUS = 0x19, T_DIM_DIAMETER = 0x1A, T_POINT = 0x1B, T_3DFACE = 0x1C,
    T_POLYLINE_PFACE = 0x1D, T_POLYLINE_MESH = 0x1E, T_SOLID = 0x1F, T_TRACE = 0x20, T_SHAPE = 0x21,
    T_VIEWPORT = 0x22, T_ELLIPSE = 0x23, T_SPLINE = 0x24, T_REGION = 0x25, T_3DSOLID = 0x26, T_BODY = 0x27,
    T_RAY = 0x28, T_XLINE = 0x29, T_DICTIONARY = 0x2A, T_OLEFRAME = 0x2B, T_MTEXT = 0x2C, T_LEADER = 0x2D,
    T_TOLERANCE = 0x2E, T_MLINE = 0x2F, T_BLOCK_CONTROL = 0x30, T_BLOCK_HEADER = 0x31, T_LAYER_CONTROL = 0x32,
    T_LAYER = 0x33, T_STYLE_CONTROL = 0x34, T_STYLE = 0x35, T_LTYPE_CONTROL = 0x38, T_LTYPE = 0x39,
    T_APPID_CONTROL = 0x42, T_APPID = 0x43, T_DIMSTYLE_CONTROL = 0x44, T_DIMSTYLE = 0x45, T_OLE2FRAME = 0x4A,
    T_LWPOLYLINE = 0x4D, T_HATCH = 0x4E,
};

bool fixed_entity(int type)
{
    return (type >= 1 && type <= 0x29 && type != 9) || (type >= 0x2B && type <= 0x2F) || type == T_OLE2FRAME ||
           type == T_LWPOLYLINE || type == T_HATCH;
}

// ---------------------------------------------------------------------------------------------------------
// The decoder's state for one file
// ---------------------------------------------------------------------------------------------------------

struct map_entry {
    std::uint64_t handle;
    std::uint64_t offset;              // in the objects section
};

struct dwg_class {
    int number;                        // object type of its objects (500 on)
    std::string dxf_name;              // "LWPOLYLINE", "HATCH", ...
    bool entity;                       // its objects are entities
};

struct eed_block {
    std::uint64_t app;                 // APPID handle
    std::string bytes;                 // the items as the file stores them
};

// One object read: its streams and the common data every object and entity has.
struct dwg_obj {
    std::uint64_t handle;
    int type;
    bool entity;
    std::string kind;                  // a class object's DXF name
    dwg_bits dat;                      // data
    dwg_bits hdl;                      // handle references
    dwg_bits str;                      // texts (2007 and later)
    std::vector<eed_block> eed;
    std::string graphics;              // proxy graphics
    int entmode;                       // 0 owned, 1 paper space, 2 model space
    long reactors;
    bool xdic_missing, bylayer_lt, nolinks, book;
    int colour;
    double ltscale;
    int lt_flags, ps_flags, mat_flags;
    int invisible;
    int lineweight;                    // the file's lineweight index
    std::uint64_t owner, layer, ltype, prev, next;
};

struct dwg_header_values {
    int maint;
    double angbase, pdsize, textsize, ltscale, elevation, thickness, dimscale;
    int angdir, aunits, auprec, lunits, luprec, insunits, pdmode, tilemode, attmode, cecolor, measurement;
    double insbase[3], extmin[3], extmax[3], limmin[2], limmax[2], ucsorg[3], ucsxdir[3], ucsydir[3];
    std::uint64_t handseed, clayer, celtype, textstyle;
    std::string menu;
    bool ok;                           // decoded as far as the variables kept
};

struct decoder {
    dwg_container* c;
    int version;
    const char* path;
    std::vector<map_entry> map;        // sorted by handle
    std::vector<unsigned char> used;   // beside map: 1 once an entity was written (loops, double links)
    std::vector<dwg_class> classes;
    dwg_header_values hv;
    std::unordered_map<std::uint64_t, std::string> layers, ltypes, styles, blocks, dimstyles, appids;
    std::vector<std::uint64_t> layer_order, ltype_order, style_order, block_order, dimstyle_order, appid_order;
    std::uint64_t model_space, paper_space; // the block records of the two spaces
    double vertex_widths[2];           // the POLYLINE's default widths, which its VERTEX groups leave out
    dxf_out out;
};

void note_skip(decoder& d, std::uint64_t handle, const char* why)
{
    kit_dwg_last.skipped++;
    if (!kit_dwg_last.first_problem[0])
        std::snprintf(kit_dwg_last.first_problem, sizeof kit_dwg_last.first_problem, "object %llX: %s",
                      static_cast<unsigned long long>(handle), why);
    (void)d;
}

long find_object(const decoder& d, std::uint64_t handle)
{
    auto it = std::lower_bound(d.map.begin(), d.map.end(), handle,
                               [](const map_entry& e, std::uint64_t h) { return e.handle < h; });
    if (it == d.map.end() || it->handle != handle) return -1;
    return long(it - d.map.begin());
}

std::string text_of(dwg_obj& o) { return dwg_t(o.dat.version >= DWG_R2007 ? &o.str : &o.dat); }

// ---------------------------------------------------------------------------------------------------------
// Object map and classes
// ---------------------------------------------------------------------------------------------------------

// Runs of (big-endian size, handle and offset deltas, big-endian CRC); a run of size 2 ends the map.
int read_object_map(decoder& d)
{
    const kit_bytes& s = d.c->handles;
    std::size_t at = 0;
    while (at + 2 <= s.size) {
        std::size_t run = std::size_t(s.data[at]) << 8 | s.data[at + 1];
        if (run <= 2) break;
        if (at + run + 2 > s.size || run > 2040)
            return kit_fail(DWGKIT_ERR_BAD_STRUCTURE, "\"%s\": damaged DWG: object map run at %zu of %zu bytes",
                            d.path, at, run);
        if (d.version < DWG_R2004 && kit_dwg_check_crcs) {
            unsigned crc = dwg_crc16(0xC0C1, s.data + at, run);
            unsigned stored = unsigned(s.data[at + run]) << 8 | s.data[at + run + 1];
            if (crc != stored)
                return kit_fail(DWGKIT_ERR_BAD_STRUCTURE, "\"%s\": damaged DWG: object map CRC %04X, computed %04X",
                                d.path, stored, crc);
        }
        dwg_bits b;
        dwg_bits_init(&b, s.data + at + 2, run - 2, d.version);
        std::uint64_t handle = 0;
        std::int64_t offset = 0;
        while (b.bit < b.end && !b.overrun) {
            handle += dwg_mc_unsigned(&b);
            // A damaged map may run the offset out of range: the sum wraps instead of overflowing.
            offset = std::int64_t(std::uint64_t(offset) + std::uint64_t(dwg_mc(&b)));
            if (b.overrun) break;
            if (offset >= 0 && std::uint64_t(offset) < d.c->objects.size) d.map.push_back({handle, std::uint64_t(offset)});
        }
        at += run + 2;
    }
    std::sort(d.map.begin(), d.map.end(), [](const map_entry& a, const map_entry& b) {
        return a.handle < b.handle || (a.handle == b.handle && a.offset < b.offset);
    });
    // A handle listed twice keeps its first offset.
    d.map.erase(std::unique(d.map.begin(), d.map.end(),
                            [](const map_entry& a, const map_entry& b) { return a.handle == b.handle; }),
                d.map.end());
    d.used.assign(d.map.size(), 0);
    if (d.map.empty())
        return kit_fail(DWGKIT_ERR_BAD_STRUCTURE, "\"%s\": damaged DWG: the object map is empty", d.path);
    return 1;
}

// Whether the sections of header variables and classes have a high long after their size: 2010 files of a
// maintenance release above 3, and every file from 2013 (some 2018 files say maintenance release 0).
bool has_size_high_long(const decoder& d)
{
    return d.version >= DWG_R2013 || (d.version >= DWG_R2010 && d.c->maint_version > 3);
}

int read_classes(decoder& d)
{
    if (d.c->classes.size == 0) return 1;
    std::size_t start, length;
    char detail[160];
    if (!kit_dwg_section_data(d.c->classes, kit_dwg_classes_sentinel(), d.version, &start, &length, detail,
                              sizeof detail, "classes"))
        return kit_fail(DWGKIT_ERR_BAD_STRUCTURE, "\"%s\": damaged DWG: %s", d.path, detail);
    dwg_bits b;
    dwg_bits_init(&b, d.c->classes.data + start, length, d.version);
    dwg_bits strings = b;
    if (d.version >= DWG_R2004) {
        // From 2004 the section opens with the largest class number and two bits; from 2007 its texts are in a
        // string stream at its end.
        if (has_size_high_long(d)) {
            // The high long of the size, which the size does not count.
            dwg_rl(&b);
            if (start + length + 4 + 2 <= d.c->classes.size) b.end += 32;
        }
        if (d.version >= DWG_R2007) {
            // The size in bits counts from its own first bit.
            std::size_t base = b.bit;
            std::size_t bits = base + dwg_rl(&b);
            if (bits <= b.end) {
                std::size_t endbit = bits;
                strings = b;
                strings.end = endbit;
                strings.bit = endbit;
                // The string stream's size is stored before its end bit.
                if (endbit >= 1 + 16 && (strings.bit = endbit - 1, dwg_b(&strings))) {
                    strings.bit = endbit - 17;
                    std::size_t n = dwg_rs(&strings);
                    std::size_t back = 17;
                    if (n & 0x8000) {
                        strings.bit = endbit - 33;
                        std::size_t hi = dwg_rs(&strings);
                        n = (n & 0x7FFF) | (hi << 15);
                        back = 33;
                    }
                    strings.bit = endbit >= back + n ? endbit - back - n : 0;
                    strings.end = endbit - back;
                }
                b.end = bits;
            }
        }
        dwg_bs(&b);
        dwg_rc(&b);
        dwg_rc(&b);
        dwg_b(&b);
    }
    dwg_bits* texts = d.version >= DWG_R2007 ? &strings : &b;
    while (b.bit + 8 < b.end && !b.overrun) {
        dwg_class k;
        k.number = dwg_bs(&b);
        dwg_bs(&b); // proxy flags
        dwg_t(texts); // application
        dwg_t(texts); // C++ class
        k.dxf_name = dwg_t(texts);
        dwg_b(&b); // was a zombie
        int id = dwg_bs(&b);
        k.entity = id == 0x1F2;
        if (d.version >= DWG_R2004) {
            dwg_bl(&b); // instance count
            dwg_bl(&b);
            dwg_bl(&b);
            dwg_bl(&b);
            dwg_bl(&b);
        }
        if (b.overrun || texts->overrun) break;
        d.classes.push_back(k);
    }
    return 1;
}

const dwg_class* class_of(const decoder& d, int type)
{
    for (const dwg_class& k : d.classes)
        if (k.number == type) return &k;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The common data of an object
// ---------------------------------------------------------------------------------------------------------

// Sets str to the string stream of an object whose data ends at bit endbit of dat (2007 and later).
void find_string_stream(dwg_obj& o, std::size_t endbit)
{
    o.str = o.dat;
    o.str.bit = o.str.end = 0;
    if (endbit < 1 || endbit > o.dat.end + 0) return;
    dwg_bits probe = o.dat;
    probe.end = endbit;
    probe.bit = endbit - 1;
    if (!dwg_b(&probe) || endbit < 17) return;
    probe.bit = endbit - 17;
    std::size_t n = dwg_rs(&probe);
    std::size_t back = 17;
    if (n & 0x8000) {
        if (endbit < 33) return;
        probe.bit = endbit - 33;
        std::size_t hi = dwg_rs(&probe);
        n = (n & 0x7FFF) | (hi << 15);
        back = 33;
    }
    if (endbit < back + n) return;
    o.str.bit = endbit - back - n;
    o.str.end = endbit - back;
}

// Reads the object at map index i up to its own data. false when it is damaged (traced and skipped).
bool read_object(decoder& d, long i, dwg_obj& o)
{
    const kit_bytes& objects = d.c->objects;
    std::uint64_t offset = d.map[std::size_t(i)].offset;
    o = dwg_obj();
    o.handle = d.map[std::size_t(i)].handle;
    dwg_bits mb;
    dwg_bits_init(&mb, objects.data + offset, std::size_t(objects.size - offset), d.version);
    std::size_t size = dwg_ms(&mb);
    std::size_t start = std::size_t(offset) + mb.bit / 8;
    if (mb.overrun || size == 0 || start + size > objects.size) {
        note_skip(d, o.handle, "size beyond the end of the file");
        return false;
    }
    std::size_t handle_bits = 0;
    if (d.version >= DWG_R2010) {
        // From 2010 the size of the handle stream follows the object's size, which does not count it.
        dwg_bits_init(&mb, objects.data + start, std::size_t(objects.size - start), d.version);
        handle_bits = std::size_t(dwg_mc_unsigned(&mb));
        start += mb.bit / 8;
        if (mb.overrun || start + size > objects.size) {
            note_skip(d, o.handle, "size beyond the end of the file");
            return false;
        }
    }
    // The CRC after the object covers its size and its data.
    if (start + size + 2 <= objects.size && kit_dwg_check_crcs) {
        unsigned crc = dwg_crc16(0xC0C1, objects.data + offset, start - std::size_t(offset) + size);
        unsigned stored = objects.data[start + size] | objects.data[start + size + 1] << 8;
        if (crc != stored) {
            note_skip(d, o.handle, "bad CRC");
            return false;
        }
    }
    dwg_bits_init(&o.dat, objects.data + start, size, d.version);
    dwg_bits& b = o.dat;
    o.type = dwg_ot(&b);
    std::size_t bitsize = 0;
    if (d.version >= DWG_R2000 && d.version < DWG_R2010) bitsize = dwg_rl(&b);
    if (d.version >= DWG_R2010) bitsize = handle_bits <= size * 8 ? size * 8 - handle_bits : 0;
    o.handle = dwg_h(&b, 0).value;
    // Extended data: blocks of (size, application, bytes) up to a size of 0.
    for (int n = dwg_bs(&b); n != 0 && !b.overrun; n = dwg_bs(&b)) {
        if (n < 0) {
            note_skip(d, o.handle, "bad extended data size");
            return false;
        }
        eed_block e;
        e.app = dwg_h(&b, o.handle).value;
        if (b.bit + std::size_t(n) * 8 > b.end) {
            b.overrun = true;
            break;
        }
        e.bytes.resize(std::size_t(n));
        for (int k = 0; k < n; ++k) e.bytes[std::size_t(k)] = char(dwg_rc(&b));
        o.eed.push_back(std::move(e));
    }
    if (o.type == 498) {
        o.entity = true; // a proxy entity: named by the class it stands for, read below
    } else if (o.type >= 500) {
        const dwg_class* k = class_of(d, o.type);
        o.entity = k && k->entity;
        if (k) o.kind = k->dxf_name;
        // A file saved down to R13 or R14 keeps newer kinds as classes; the DXF of those releases writes them
        // as proxies.
        static const char* const r14_kinds[] = {"LWPOLYLINE", "HATCH", "IMAGE", "WIPEOUT", "OLE2FRAME", "RTEXT",
                                                "ARCALIGNEDTEXT"};
        if (o.entity && d.version <= DWG_R14 &&
            std::none_of(std::begin(r14_kinds), std::end(r14_kinds), [&o](const char* n) { return o.kind == n; }))
            o.kind = "ACAD_PROXY_ENTITY";
    } else {
        o.entity = fixed_entity(o.type);
    }
    if (o.entity) {
        if (dwg_b(&b)) {
            std::uint64_t n = d.version >= DWG_R2010 ? dwg_bll(&b) : dwg_rl(&b);
            if (n > (b.end - b.bit) / 8) {
                note_skip(d, o.handle, "proxy graphics beyond the object");
                return false;
            }
            o.graphics.resize(std::size_t(n));
            for (std::uint64_t k = 0; k < n; ++k) o.graphics[std::size_t(k)] = char(dwg_rc(&b));
        }
        if (d.version <= DWG_R14) bitsize = dwg_rl(&b);
        o.entmode = int(dwg_bb(&b));
        o.reactors = dwg_bl(&b);
        if (d.version >= DWG_R2004) o.xdic_missing = dwg_b(&b);
        if (d.version >= DWG_R2013) dwg_b(&b);
        if (d.version <= DWG_R14) o.bylayer_lt = dwg_b(&b);
        o.nolinks = d.version >= DWG_R2004 ? true : dwg_b(&b);
        o.colour = dwg_enc(&b, &o.book);
        o.ltscale = dwg_bd(&b);
        if (d.version >= DWG_R2000) {
            o.lt_flags = int(dwg_bb(&b));
            o.ps_flags = int(dwg_bb(&b));
        }
        if (d.version >= DWG_R2007) {
            o.mat_flags = int(dwg_bb(&b));
            dwg_rc(&b); // shadow flags
        }
        int styles = 0;
        if (d.version >= DWG_R2010) {
            styles += int(dwg_b(&b));
            styles += int(dwg_b(&b));
            styles += int(dwg_b(&b));
        }
        o.invisible = dwg_bs(&b);
        o.lineweight = d.version >= DWG_R2000 ? int(dwg_rc(&b)) : 29;
        (void)styles;
        o.str.end = 0;
        if (b.overrun || bitsize > size * 8 || bitsize < b.bit) {
            note_skip(d, o.handle, "common entity data beyond the object");
            return false;
        }
        o.hdl = b;
        o.hdl.bit = bitsize;
        o.hdl.end = size * 8;
        if (d.version >= DWG_R2007) find_string_stream(o, bitsize);
        b.end = bitsize;
        // Handles every entity has.
        dwg_bits& h = o.hdl;
        if (o.entmode == 0) o.owner = dwg_hv(&h, o.handle);
        for (long r = 0; r < o.reactors && !h.overrun; ++r) dwg_h(&h, o.handle);
        if (!o.xdic_missing) dwg_h(&h, o.handle);
        if (d.version <= DWG_R14) {
            o.layer = dwg_hv(&h, o.handle);
            if (!o.bylayer_lt) o.ltype = dwg_hv(&h, o.handle);
        }
        if (d.version <= DWG_R2000 && !o.nolinks) {
            o.prev = dwg_hv(&h, o.handle);
            o.next = dwg_hv(&h, o.handle);
        }
        if (o.nolinks && d.version <= DWG_R2000) {
            o.prev = o.handle - 1;
            o.next = o.handle + 1;
        }
        if (d.version >= DWG_R2004 && o.book) dwg_h(&h, o.handle);
        if (d.version >= DWG_R2000) {
            o.layer = dwg_hv(&h, o.handle);
            if (o.lt_flags == 3) o.ltype = dwg_hv(&h, o.handle);
        }
        if (d.version >= DWG_R2007 && o.mat_flags == 3) dwg_h(&h, o.handle);
        if (d.version >= DWG_R2000 && o.ps_flags == 3) dwg_h(&h, o.handle);
        for (int s = 0; s < styles; ++s) dwg_h(&h, o.handle);
        if (o.type == 498) {
            o.kind = "ACAD_PROXY_ENTITY"; // AutoCAD's DXF keeps the proxy's own name too
        }
        if (h.overrun) {
            note_skip(d, o.handle, "handle references beyond the object");
            return false;
        }
        return true;
    }
    if (d.version <= DWG_R14) bitsize = dwg_rl(&b);
    o.reactors = dwg_bl(&b);
    if (d.version >= DWG_R2004) o.xdic_missing = dwg_b(&b);
    if (d.version >= DWG_R2013) dwg_b(&b);
    if (b.overrun || bitsize > size * 8 || bitsize < b.bit) {
        note_skip(d, o.handle, "common object data beyond the object");
        return false;
    }
    o.hdl = b;
    o.hdl.bit = bitsize;
    o.hdl.end = size * 8;
    if (d.version >= DWG_R2007) find_string_stream(o, bitsize);
    b.end = bitsize;
    o.owner = dwg_hv(&o.hdl, o.handle);
    for (long r = 0; r < o.reactors && !o.hdl.overrun; ++r) dwg_h(&o.hdl, o.handle);
    if (!o.xdic_missing) dwg_h(&o.hdl, o.handle);
    return !o.hdl.overrun;
}

// The type of the object with that handle without decoding it; -1 when there is none.
int type_of(decoder& d, long i)
{
    const kit_bytes& objects = d.c->objects;
    std::uint64_t offset = d.map[std::size_t(i)].offset;
    dwg_bits b;
    dwg_bits_init(&b, objects.data + offset, std::size_t(objects.size - offset), d.version);
    std::size_t size = dwg_ms(&b);
    if (b.overrun || size == 0) return -1;
    if (d.version >= DWG_R2010) dwg_mc_unsigned(&b);
    int type = dwg_ot(&b);
    return b.overrun ? -1 : type;
}

// ---------------------------------------------------------------------------------------------------------
// Header variables
// ---------------------------------------------------------------------------------------------------------

void skip_bits(dwg_bits* b, int n)
{
    for (int i = 0; i < n; ++i) dwg_b(b);
}
void skip_bs(dwg_bits* b, int n)
{
    for (int i = 0; i < n; ++i) dwg_bs(b);
}
void skip_bd(dwg_bits* b, int n)
{
    for (int i = 0; i < n; ++i) dwg_bd(b);
}
void skip_3bd(dwg_bits* b, int n)
{
    double p[3];
    for (int i = 0; i < n; ++i) dwg_3bd(b, p);
}

// The variables in the order the file stores them; only those the toolkit keeps are kept.
void read_header_vars(decoder& d)
{
    dwg_header_values& v = d.hv;
    v = dwg_header_values();
    v.ltscale = v.textsize = v.dimscale = 1.0;
    v.ucsxdir[0] = v.ucsydir[1] = 1.0;
    v.attmode = 1;
    v.tilemode = 1;
    v.cecolor = 256;
    v.limmax[0] = 12.0;
    v.limmax[1] = 9.0;
    v.maint = d.c->maint_version;
    std::size_t start, length;
    char detail[160];
    if (d.c->header.size == 0 ||
        !kit_dwg_section_data(d.c->header, kit_dwg_header_sentinel(), d.version, &start, &length, detail,
                              sizeof detail, "header"))
        return;
    const int ver = d.version;
    dwg_bits b;
    dwg_bits_init(&b, d.c->header.data + start, length, ver);
    dwg_bits hb = b, sb = b; // 2007 and later: handles and texts in streams of their own
    dwg_bits* h = &b;
    dwg_bits* s = &b;
    if (has_size_high_long(d)) {
        // The high long of the size, which the size does not count.
        dwg_rl(&b);
        if (start + length + 4 + 2 <= d.c->header.size) b.end += 32;
    }
    if (ver >= DWG_R2007) {
        // The size in bits counts from its own first bit; the handles follow the data, the texts end it.
        std::size_t base = b.bit;
        std::size_t bits = base + dwg_rl(&b);
        if (bits > b.end) return;
        dwg_obj tmp;
        tmp.dat = b;
        tmp.dat.end = bits;
        find_string_stream(tmp, bits);
        sb = tmp.str;
        hb = b;
        hb.bit = bits;
        b.end = bits;
        h = &hb;
        s = &sb;
    }
    if (ver >= DWG_R2013) dwg_bll(&b); // required versions
    skip_bd(&b, 4);
    if (ver < DWG_R2007)
        for (int i = 0; i < 4; ++i) dwg_t(s);
    dwg_bl(&b);
    dwg_bl(&b);
    if (ver <= DWG_R14) dwg_bs(&b);
    if (ver < DWG_R2004) dwg_h(h, 0);
    skip_bits(&b, 2); // DIMASO, DIMSHO
    if (ver <= DWG_R14) dwg_b(&b);
    skip_bits(&b, 7); // PLINEGEN ... LIMCHECK
    if (ver <= DWG_R14) dwg_b(&b);
    if (ver >= DWG_R2004) dwg_b(&b);
    dwg_b(&b); // USRTIMER
    dwg_b(&b); // SKPOLY
    v.angdir = int(dwg_b(&b));
    dwg_b(&b); // SPLFRAME
    if (ver <= DWG_R14) skip_bits(&b, 2);
    skip_bits(&b, 2); // MIRRTEXT, WORLDVIEW
    if (ver <= DWG_R14) dwg_b(&b);
    v.tilemode = int(dwg_b(&b));
    skip_bits(&b, 2); // PLIMCHECK, VISRETAIN
    if (ver <= DWG_R14) dwg_b(&b);
    skip_bits(&b, 2); // DISPSILH, PELLIPSE
    dwg_bs(&b);       // PROXYGRAPHICS
    if (ver <= DWG_R14) dwg_bs(&b);
    dwg_bs(&b); // TREEDEPTH
    v.lunits = dwg_bs(&b);
    v.luprec = dwg_bs(&b);
    v.aunits = dwg_bs(&b);
    v.auprec = dwg_bs(&b);
    if (ver <= DWG_R14) dwg_bs(&b);
    v.attmode = dwg_bs(&b);
    if (ver <= DWG_R14) dwg_bs(&b);
    v.pdmode = dwg_bs(&b);
    if (ver <= DWG_R14) dwg_bs(&b);
    if (ver >= DWG_R2004) {
        dwg_bl(&b);
        dwg_bl(&b);
        dwg_bl(&b);
    }
    skip_bs(&b, 19); // USERI1-5 ... TEXTQLTY
    v.ltscale = dwg_bd(&b);
    v.textsize = dwg_bd(&b);
    dwg_bd(&b); // TRACEWID
    dwg_bd(&b); // SKETCHINC
    dwg_bd(&b); // FILLETRAD
    v.thickness = dwg_bd(&b);
    v.angbase = dwg_bd(&b);
    v.pdsize = dwg_bd(&b);
    dwg_bd(&b);      // PLINEWID
    skip_bd(&b, 5);  // USERR1-5
    skip_bd(&b, 4);  // CHAMFERA-D
    skip_bd(&b, 3);  // FACETRES, CMLSCALE, CELTSCALE
    if (ver < DWG_R2007) v.menu = dwg_t(s);
    for (int i = 0; i < 4; ++i) dwg_bl(&b); // TDCREATE, TDUPDATE
    if (ver >= DWG_R2004) {
        dwg_bl(&b);
        dwg_bl(&b);
        dwg_bl(&b);
    }
    for (int i = 0; i < 4; ++i) dwg_bl(&b); // TDINDWG, TDUSRTIMER
    v.cecolor = dwg_cmc(&b);
    v.handseed = dwg_h(&b, 0).value; // in the data stream in every version
    v.clayer = dwg_hv(h, 0);
    v.textstyle = dwg_hv(h, 0);
    v.celtype = dwg_hv(h, 0);
    if (ver >= DWG_R2007) dwg_h(h, 0);
    dwg_h(h, 0); // DIMSTYLE
    dwg_h(h, 0); // CMLSTYLE
    if (ver >= DWG_R2000) dwg_bd(&b);
    skip_3bd(&b, 3); // paper space INSBASE, EXTMIN, EXTMAX
    double p2[2];
    dwg_2rd(&b, p2);
    dwg_2rd(&b, p2);
    dwg_bd(&b);
    skip_3bd(&b, 3);
    dwg_h(h, 0);
    if (ver >= DWG_R2000) {
        dwg_h(h, 0);
        dwg_bs(&b);
        dwg_h(h, 0);
        skip_3bd(&b, 6);
    }
    dwg_3bd(&b, v.insbase);
    dwg_3bd(&b, v.extmin);
    dwg_3bd(&b, v.extmax);
    dwg_2rd(&b, v.limmin);
    dwg_2rd(&b, v.limmax);
    v.elevation = dwg_bd(&b);
    dwg_3bd(&b, v.ucsorg);
    dwg_3bd(&b, v.ucsxdir);
    dwg_3bd(&b, v.ucsydir);
    dwg_h(h, 0);
    if (ver >= DWG_R2000) {
        dwg_h(h, 0);
        dwg_bs(&b);
        dwg_h(h, 0);
        skip_3bd(&b, 6);
        if (ver < DWG_R2007) {
            dwg_t(s); // DIMPOST
            dwg_t(s); // DIMAPOST
        }
    }
    v.ok = !b.overrun && !h->overrun;
    if (ver <= DWG_R14) {
        skip_bits(&b, 11);
        dwg_rc(&b);
        dwg_rc(&b);
        skip_bits(&b, 2);
        for (int i = 0; i < 3; ++i) dwg_rc(&b);
        dwg_b(&b);
        for (int i = 0; i < 4; ++i) dwg_rc(&b);
        skip_bs(&b, 6);
        dwg_h(h, 0);
    }
    v.dimscale = dwg_bd(&b);
    skip_bd(&b, 8); // DIMASZ ... DIMTM
    if (ver >= DWG_R2007) {
        skip_bd(&b, 2);
        dwg_bs(&b);
        dwg_cmc(&b);
    }
    if (ver >= DWG_R2000) {
        skip_bits(&b, 6);
        skip_bs(&b, 3);
    }
    if (ver >= DWG_R2007) dwg_bs(&b);
    skip_bd(&b, 8); // DIMTXT ... DIMGAP
    if (ver <= DWG_R14)
        for (int i = 0; i < 5; ++i) dwg_t(s);
    if (ver >= DWG_R2000) {
        dwg_bd(&b);
        dwg_b(&b);
        dwg_bs(&b);
        skip_bits(&b, 4);
    }
    for (int i = 0; i < 3; ++i) dwg_cmc(&b);
    if (ver >= DWG_R2000) {
        skip_bs(&b, 11); // DIMADEC ... DIMJUST
        skip_bits(&b, 2);
        skip_bs(&b, 4);
        dwg_b(&b);
        dwg_bs(&b);
    }
    if (ver >= DWG_R2007) dwg_b(&b);
    if (ver >= DWG_R2010) {
        dwg_b(&b);
        dwg_bd(&b);
        dwg_t(s);
        dwg_bd(&b);
        dwg_t(s);
    }
    if (ver >= DWG_R2000)
        for (int i = 0; i < 5; ++i) dwg_h(h, 0);
    if (ver >= DWG_R2007)
        for (int i = 0; i < 3; ++i) dwg_h(h, 0);
    if (ver >= DWG_R2000) skip_bs(&b, 2);
    for (int i = 0; i < 9; ++i) dwg_h(h, 0); // the table controls
    if (ver <= DWG_R2000) dwg_h(h, 0);
    for (int i = 0; i < 3; ++i) dwg_h(h, 0); // dictionaries
    if (ver >= DWG_R2000) {
        skip_bs(&b, 2);
        dwg_t(s);
        dwg_t(s);
        for (int i = 0; i < 3; ++i) dwg_h(h, 0);
    }
    if (ver >= DWG_R2004) {
        dwg_h(h, 0);
        dwg_h(h, 0);
    }
    if (ver >= DWG_R2007) dwg_h(h, 0);
    if (ver >= DWG_R2013) dwg_h(h, 0);
    if (ver >= DWG_R2000) {
        dwg_bl(&b); // flags
        int insunits = dwg_bs(&b);
        if (!b.overrun && insunits >= 0 && insunits <= 24) v.insunits = insunits;
    }
    if (b.overrun || h->overrun) v.ok = false;
}

// The code page names by the number the file header gives.
const char* codepage_name(int number)
{
    static const char* const names[] = {
        "ANSI_1252", "US_ASCII", "ISO_8859_1", "ISO_8859_2", "ISO_8859_3", "ISO_8859_4", "ISO_8859_5",
        "ISO_8859_6", "ISO_8859_7", "ISO_8859_8", "ISO_8859_9", "DOS437", "DOS850", "DOS852", "DOS855",
        "DOS857", "DOS860", "DOS861", "DOS863", "DOS864", "DOS865", "DOS869", "DOS932", "MACINTOSH", "BIG5",
        "KSC5601", "JOHAB", "DOS866", "ANSI_1250", "ANSI_1251", "ANSI_1252", "GB2312", "ANSI_1253",
        "ANSI_1254", "ANSI_1255", "ANSI_1256", "ANSI_1257", "ANSI_874", "ANSI_932", "ANSI_936", "ANSI_949",
        "ANSI_950", "ANSI_1361", "ANSI_1200", "ANSI_1258"};
    if (number < 0 || number >= int(sizeof names / sizeof names[0])) return "ANSI_1252";
    return names[number];
}

const std::string& name_in(const std::unordered_map<std::uint64_t, std::string>& names, std::uint64_t h)
{
    static const std::string empty;
    auto it = names.find(h);
    return it == names.end() ? empty : it->second;
}

void write_header(decoder& d)
{
    dxf_out& o = d.out;
    const dwg_header_values& v = d.hv;
    static const char* const acad[] = {"AC1012", "AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"};
    static const int numbers[] = {DWG_R13, DWG_R14, DWG_R2000, DWG_R2004, DWG_R2007, DWG_R2010, DWG_R2013, DWG_R2018};
    const char* version = "AC1015";
    for (int i = 0; i < 8; ++i)
        if (numbers[i] == d.version) version = acad[i];
    put_str(o, 0, "SECTION");
    put_str(o, 2, "HEADER");
    auto var = [&o](const char* name) { put_str(o, 9, name); };
    var("$ACADVER");
    put_str(o, 1, version);
    var("$ACADMAINTVER");
    put_i16(o, 70, v.maint);
    var("$DWGCODEPAGE");
    put_str(o, 3, codepage_name(d.c->codepage));
    var("$INSBASE");
    put_pt(o, 10, v.insbase);
    var("$EXTMIN");
    put_pt(o, 10, v.extmin);
    var("$EXTMAX");
    put_pt(o, 10, v.extmax);
    var("$LIMMIN");
    put_pt(o, 10, v.limmin, 2);
    var("$LIMMAX");
    put_pt(o, 10, v.limmax, 2);
    var("$LTSCALE");
    put_dbl(o, 40, v.ltscale);
    var("$ATTMODE");
    put_i16(o, 70, v.attmode);
    var("$TEXTSIZE");
    put_dbl(o, 40, v.textsize);
    var("$TEXTSTYLE");
    put_str(o, 7, name_in(d.styles, v.textstyle));
    var("$CLAYER");
    put_str(o, 8, name_in(d.layers, v.clayer));
    var("$CELTYPE");
    put_str(o, 6, name_in(d.ltypes, v.celtype));
    var("$CECOLOR");
    put_i16(o, 62, v.cecolor);
    var("$DIMSCALE");
    put_dbl(o, 40, v.dimscale);
    var("$ELEVATION");
    put_dbl(o, 40, v.elevation);
    var("$THICKNESS");
    put_dbl(o, 40, v.thickness);
    var("$LUNITS");
    put_i16(o, 70, v.lunits);
    var("$LUPREC");
    put_i16(o, 70, v.luprec);
    var("$MENU");
    put_str(o, 1, v.menu);
    var("$AUNITS");
    put_i16(o, 70, v.aunits);
    var("$AUPREC");
    put_i16(o, 70, v.auprec);
    var("$PDMODE");
    put_i16(o, 70, v.pdmode);
    var("$PDSIZE");
    put_dbl(o, 40, v.pdsize);
    var("$TILEMODE");
    put_i16(o, 70, v.tilemode);
    var("$ANGBASE");
    put_dbl(o, 50, v.angbase);
    var("$ANGDIR");
    put_i16(o, 70, v.angdir);
    var("$UCSORG");
    put_pt(o, 10, v.ucsorg);
    var("$UCSXDIR");
    put_pt(o, 10, v.ucsxdir);
    var("$UCSYDIR");
    put_pt(o, 10, v.ucsydir);
    var("$HANDSEED");
    put_hex(o, 5, v.handseed);
    if (d.version >= DWG_R2000) {
        var("$INSUNITS");
        put_i16(o, 70, v.insunits);
    }
    put_str(o, 0, "ENDSEC");
}

// ---------------------------------------------------------------------------------------------------------
// Table records
// ---------------------------------------------------------------------------------------------------------

// The lineweight of a file's index, as DXF writes it (-1 by layer, -2 by block, -3 default).
int lineweight_of(int index)
{
    static const int values[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120,
                                 140, 158, 200, 211};
    if (index >= 0 && index < 24) return values[index];
    if (index == 29) return -1;
    if (index == 30) return -2;
    return -3;
}

struct table_entry {
    std::string name;
    int flags;                         // DXF 70 bits 16 and 64
};

table_entry read_entry_common(dwg_obj& o)
{
    table_entry e;
    e.name = text_of(o);
    e.flags = 0;
    dwg_b(&o.dat); // referenced: AutoCAD's DXF leaves this bit (64) out
    if (o.dat.version < DWG_R2007) dwg_bs(&o.dat); // xref index
    if (dwg_b(&o.dat)) e.flags |= 16;
    return e;
}

void put_record_start(decoder& d, const char* kind, const dwg_obj& o, const char* subclass)
{
    dxf_out& out = d.out;
    put_str(out, 0, kind);
    put_hex(out, 5, o.handle);
    put_hex(out, 330, o.owner);
    put_str(out, 100, "AcDbSymbolTableRecord");
    put_str(out, 100, subclass);
}

void put_xdata(decoder& d, const dwg_obj& o);

// Each record is decoded and written at once; names by handle are kept for the entities.
void write_layer(decoder& d, dwg_obj& o)
{
    table_entry e = read_entry_common(o);
    dwg_bits& b = o.dat;
    int lineweight = -3;
    bool off = false;
    if (d.version <= DWG_R14) {
        if (dwg_b(&b)) e.flags |= 1;
        off = dwg_b(&b); // named "on" by some, but set for a layer that is off
        if (dwg_b(&b)) e.flags |= 2;
        if (dwg_b(&b)) e.flags |= 4;
    } else {
        int f = dwg_bs(&b);
        if (f & 1) e.flags |= 1;
        off = (f & 2) != 0;
        if (f & 4) e.flags |= 2;
        if (f & 8) e.flags |= 4;
        lineweight = lineweight_of((f & 0x3E0) >> 5);
        o.invisible = (f & 16) ? 1 : 0; // the plot flag, written as 290 below
    }
    int colour = dwg_cmc(&b);
    dwg_hv(&o.hdl, o.handle); // xref block
    if (d.version >= DWG_R2000) dwg_h(&o.hdl, o.handle);
    if (d.version >= DWG_R2007) dwg_h(&o.hdl, o.handle);
    std::uint64_t ltype = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return note_skip(d, o.handle, "layer record beyond its data");
    d.layers[o.handle] = e.name;
    put_record_start(d, "LAYER", o, "AcDbLayerTableRecord");
    put_str(d.out, 2, e.name);
    put_i16(d.out, 70, e.flags);
    if (colour < 0) colour = -colour;
    put_i16(d.out, 62, off ? -colour : colour);
    put_str(d.out, 6, name_in(d.ltypes, ltype).empty() ? std::string("CONTINUOUS") : name_in(d.ltypes, ltype));
    if (d.version >= DWG_R2000) {
        put_bool(d.out, 290, o.invisible);
        put_i16(d.out, 370, lineweight);
    }
    put_xdata(d, o);
}

void write_ltype(decoder& d, dwg_obj& o)
{
    table_entry e = read_entry_common(o);
    dwg_bits& b = o.dat;
    std::string description = text_of(o);
    double length = dwg_bd(&b);
    int alignment = int(dwg_rc(&b));
    int count = int(dwg_rc(&b));
    std::vector<double> dashes;
    for (int i = 0; i < count && !b.overrun; ++i) {
        dashes.push_back(dwg_bd(&b));
        dwg_bs(&b);
        dwg_rd(&b);
        dwg_rd(&b);
        dwg_bd(&b);
        dwg_bd(&b);
        dwg_bs(&b);
    }
    if (b.overrun) return note_skip(d, o.handle, "linetype record beyond its data");
    d.ltypes[o.handle] = e.name;
    put_record_start(d, "LTYPE", o, "AcDbLinetypeTableRecord");
    put_str(d.out, 2, e.name);
    put_i16(d.out, 70, e.flags);
    put_str(d.out, 3, description);
    put_i16(d.out, 72, alignment);
    put_i16(d.out, 73, count);
    put_dbl(d.out, 40, length);
    for (double dash : dashes) put_dbl(d.out, 49, dash);
    put_xdata(d, o);
}

void write_style(decoder& d, dwg_obj& o)
{
    table_entry e = read_entry_common(o);
    dwg_bits& b = o.dat;
    if (dwg_b(&b)) e.flags |= 4;
    if (dwg_b(&b)) e.flags |= 1;
    double fixed = dwg_bd(&b), width = dwg_bd(&b), oblique = dwg_bd(&b);
    int generation = int(dwg_rc(&b));
    double last = dwg_bd(&b);
    std::string font = text_of(o), bigfont = text_of(o);
    if (b.overrun) return note_skip(d, o.handle, "text style record beyond its data");
    d.styles[o.handle] = e.name;
    put_record_start(d, "STYLE", o, "AcDbTextStyleTableRecord");
    put_str(d.out, 2, e.name);
    put_i16(d.out, 70, e.flags);
    put_dbl(d.out, 40, fixed);
    put_dbl(d.out, 41, width);
    put_dbl(d.out, 50, oblique * 180.0 / PI);
    put_i16(d.out, 71, generation);
    put_dbl(d.out, 42, last);
    put_str(d.out, 3, font);
    put_str(d.out, 4, bigfont);
    put_xdata(d, o);
}

void write_appid(decoder& d, dwg_obj& o)
{
    table_entry e = read_entry_common(o);
    if (o.dat.overrun) return note_skip(d, o.handle, "application record beyond its data");
    d.appids[o.handle] = e.name;
    put_record_start(d, "APPID", o, "AcDbRegAppTableRecord");
    put_str(d.out, 2, e.name);
    put_i16(d.out, 70, e.flags);
}

void write_dimstyle(decoder& d, dwg_obj& o)
{
    table_entry e = read_entry_common(o);
    if (o.dat.overrun) return note_skip(d, o.handle, "dimension style record beyond its data");
    d.dimstyles[o.handle] = e.name;
    put_str(d.out, 0, "DIMSTYLE");
    put_hex(d.out, 105, o.handle);
    put_hex(d.out, 330, o.owner);
    put_str(d.out, 100, "AcDbSymbolTableRecord");
    put_str(d.out, 100, "AcDbDimStyleTableRecord");
    put_str(d.out, 2, e.name);
    put_i16(d.out, 70, e.flags);
}

// A block record: its name, flags, base point and the handles of its BLOCK, entities and ENDBLK.
struct block_info {
    std::uint64_t handle;
    std::string name;
    int flags;                         // DXF 70 of the BLOCK
    double base[3];
    std::string xref_path;
    std::uint64_t block_entity, endblk, first, last;
    std::vector<std::uint64_t> owned; // 2004 and later
    bool ok;
};

block_info read_block_record(decoder& d, dwg_obj& o)
{
    block_info k = block_info();
    k.handle = o.handle;
    table_entry e = read_entry_common(o);
    k.name = e.name;
    k.flags = e.flags & 48;
    dwg_bits& b = o.dat;
    if (dwg_b(&b)) k.flags |= 1; // anonymous
    if (dwg_b(&b)) k.flags |= 2; // has attribute definitions
    bool xref = dwg_b(&b), overlaid = dwg_b(&b);
    if (xref) k.flags |= 4;
    if (overlaid) k.flags |= 8;
    if (d.version >= DWG_R2000) dwg_b(&b); // loaded
    long owned = 0;
    if (d.version >= DWG_R2004) owned = dwg_bl(&b);
    dwg_3bd(&b, k.base);
    k.xref_path = text_of(o);
    if (d.version >= DWG_R2000) {
        for (int guard = 0; guard < 100000 && !b.overrun && dwg_rc(&b) != 0; ++guard) {
        }
        text_of(o); // description
        long preview = dwg_bl(&b);
        if (preview < 0 || std::size_t(preview) > (b.end - b.bit) / 8) b.overrun = true;
        else b.bit += std::size_t(preview) * 8;
    }
    dwg_bits& h = o.hdl;
    dwg_h(&h, o.handle); // null
    k.block_entity = dwg_hv(&h, o.handle);
    if (d.version <= DWG_R2000 && !xref && !overlaid) {
        k.first = dwg_hv(&h, o.handle);
        k.last = dwg_hv(&h, o.handle);
    }
    if (d.version >= DWG_R2004) {
        if (owned < 0 || std::size_t(owned) > (h.end - h.bit) / 8) owned = 0;
        for (long i = 0; i < owned && !h.overrun; ++i) k.owned.push_back(dwg_hv(&h, o.handle));
    }
    k.endblk = dwg_hv(&h, o.handle);
    k.ok = !b.overrun && !h.overrun;
    return k;
}

// ---------------------------------------------------------------------------------------------------------
// XDATA: the file's items as DXF groups 1000 to 1071
// ---------------------------------------------------------------------------------------------------------

// One XDATA item as written: its group code, its text (1000, 1002, 1003, 1005 values) and its groups.
struct xdata_item {
    int code;
    std::string text;
    std::string groups;
};

// Reads the items of one block of extended data into items; stops at an item it cannot read.
void read_xdata_items(decoder& d, const eed_block& e, std::vector<xdata_item>& items)
{
    dwg_bits b;
    dwg_bits_init(&b, reinterpret_cast<const unsigned char*>(e.bytes.data()), e.bytes.size(), d.version);
    while (b.bit + 8 <= b.end && !b.overrun) {
        int code = int(dwg_rc(&b));
        items.emplace_back();
        xdata_item& item = items.back();
        item.code = 1000 + code;
        kit_bytes groups;
        dxf_out out = {&groups, false};
        switch (code) {
        case 0: {
            std::string text;
            if (d.version >= DWG_R2007) {
                // UTF-16 units, written as UTF-8.
                int n = int(dwg_rs(&b));
                for (int i = 0; i < n && !b.overrun; ++i) {
                    unsigned c = dwg_rs(&b);
                    if (c < 0x80) {
                        text += char(c);
                    } else if (c < 0x800) {
                        text += char(0xC0 | (c >> 6));
                        text += char(0x80 | (c & 0x3F));
                    } else {
                        text += char(0xE0 | (c >> 12));
                        text += char(0x80 | ((c >> 6) & 0x3F));
                        text += char(0x80 | (c & 0x3F));
                    }
                }
            } else {
                int n = int(dwg_rc(&b));
                dwg_rs(&b); // code page
                for (int i = 0; i < n && !b.overrun; ++i) text += char(dwg_rc(&b));
            }
            item.text = text;
            put_str(out, 1000, text);
            break;
        }
        case 2:
            item.text = dwg_rc(&b) ? "}" : "{";
            put_str(out, 1002, item.text);
            break;
        case 3: {
            // A layer by its handle, most significant byte first.
            std::uint64_t h = 0;
            for (int i = 0; i < 8; ++i) h = (h << 8) | dwg_rc(&b);
            const std::string& layer = name_in(d.layers, h);
            put_str(out, 1003, layer.empty() ? std::string("0") : layer);
            break;
        }
        case 4: {
            int n = int(dwg_rc(&b));
            std::string bytes;
            for (int i = 0; i < n && !b.overrun; ++i) bytes += char(dwg_rc(&b));
            put_chunks(out, 1004, bytes);
            break;
        }
        case 5: {
            std::uint64_t h = 0;
            for (int i = 0; i < 8; ++i) h = (h << 8) | dwg_rc(&b);
            put_hex(out, 1005, h);
            break;
        }
        case 10: case 11: case 12: case 13: {
            double p[3];
            dwg_3rd(&b, p);
            put_pt(out, 1000 + code, p);
            break;
        }
        case 40: case 41: case 42: put_dbl(out, 1000 + code, dwg_rd(&b)); break;
        case 70: put_i16(out, 1070, int(std::int16_t(dwg_rs(&b)))); break;
        case 71: put_i32(out, 1071, long(std::int32_t(dwg_rl(&b)))); break;
        default: b.overrun = true; break; // an unknown item: the rest of the block cannot be read
        }
        if (b.overrun || out.failed) items.pop_back();
        else item.groups.assign(reinterpret_cast<const char*>(groups.data), groups.size);
    }
}

// AutoCAD keeps properties of newer releases in a drawing saved as an older one as "round-trip" data of the
// ACAD application ("RTTcAl" a true colour, "RTMaterial", "RTLwPs"...), which its DXF leaves out: so do we.
void drop_round_trip_data(std::vector<xdata_item>& items)
{
    std::vector<xdata_item> kept;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const xdata_item& item = items[i];
        if (item.code == 1000 && item.text.size() > 2 && item.text.compare(0, 2, "RT") == 0) {
            // A true colour has a short, a long and a colour book's name; the others run to the next text.
            std::size_t end = i + 1;
            if (item.text == "RTTcAl") end = std::min(items.size(), i + 4);
            else
                while (end < items.size() && items[end].code != 1000 && items[end].code != 1002) ++end;
            i = end - 1;
            continue;
        }
        kept.push_back(std::move(items[i]));
    }
    items.swap(kept);
}

void put_xdata(decoder& d, const dwg_obj& o)
{
    dxf_out& out = d.out;
    for (const eed_block& e : o.eed) {
        const std::string& app = name_in(d.appids, e.app);
        if (app.empty()) continue; // an application without a record: nothing to name its data by
        std::vector<xdata_item> items;
        read_xdata_items(d, e, items);
        if (app == "ACAD") {
            bool had = !items.empty();
            drop_round_trip_data(items);
            if (had && items.empty()) continue;
        }
        put_str(out, 1001, app);
        for (const xdata_item& item : items) put_raw(out, item.groups.data(), item.groups.size());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Entities
// ---------------------------------------------------------------------------------------------------------

void put_entity_start(decoder& d, const char* kind, const dwg_obj& o, bool paper, std::uint64_t owner)
{
    dxf_out& out = d.out;
    put_str(out, 0, kind);
    put_hex(out, 5, o.handle);
    put_hex(out, 330, owner);
    put_str(out, 100, "AcDbEntity");
    if (paper) put_i16(out, 67, 1);
    const std::string& layer = name_in(d.layers, o.layer);
    put_str(out, 8, layer.empty() ? std::string("0") : layer);
    if (d.version >= DWG_R2000) {
        if (o.lt_flags == 1) put_str(out, 6, "BYBLOCK");
        else if (o.lt_flags == 2) put_str(out, 6, "CONTINUOUS");
        else if (o.lt_flags == 3 && !name_in(d.ltypes, o.ltype).empty()) put_str(out, 6, name_in(d.ltypes, o.ltype));
    } else if (!o.bylayer_lt && !name_in(d.ltypes, o.ltype).empty()) {
        put_str(out, 6, name_in(d.ltypes, o.ltype));
    }
    if (o.colour != 256) put_i16(out, 62, o.colour);
    if (d.version >= DWG_R2000) {
        int w = lineweight_of(o.lineweight);
        if (w != -1) put_i16(out, 370, w);
    }
    if (o.ltscale != 1.0) put_dbl(out, 48, o.ltscale);
    if (o.invisible & 1) put_i16(out, 60, 1);
}

void put_extrusion(dxf_out& out, const double* e)
{
    if (e[0] != 0.0 || e[1] != 0.0 || e[2] != 1.0) put_pt(out, 210, e);
}

// The body of one entity kind: reads its data (and its own handles) and writes its groups. false when its
// data ran past its end (the entity is left out).
typedef bool (*entity_writer)(decoder& d, dwg_obj& o);

bool w_line(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double s[3], e[3], ext[3];
    if (d.version >= DWG_R2000) {
        bool flat = dwg_b(&b);
        s[0] = dwg_rd(&b);
        e[0] = dwg_dd(&b, s[0]);
        s[1] = dwg_rd(&b);
        e[1] = dwg_dd(&b, s[1]);
        s[2] = e[2] = 0.0;
        if (!flat) {
            s[2] = dwg_rd(&b);
            e[2] = dwg_dd(&b, s[2]);
        }
    } else {
        dwg_3bd(&b, s);
        dwg_3bd(&b, e);
    }
    double thickness = dwg_bt(&b);
    dwg_be(&b, ext);
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbLine");
    if (thickness != 0.0) put_dbl(d.out, 39, thickness);
    put_pt(d.out, 10, s);
    put_pt(d.out, 11, e);
    put_extrusion(d.out, ext);
    return true;
}

bool w_point(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double p[3], ext[3];
    dwg_3bd(&b, p);
    double thickness = dwg_bt(&b);
    dwg_be(&b, ext);
    double angle = dwg_bd(&b);
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbPoint");
    put_pt(d.out, 10, p);
    if (thickness != 0.0) put_dbl(d.out, 39, thickness);
    put_extrusion(d.out, ext);
    if (angle != 0.0) put_dbl(d.out, 50, angle * 180.0 / PI);
    return true;
}

bool w_circle_arc(decoder& d, dwg_obj& o, bool arc)
{
    dwg_bits& b = o.dat;
    double c[3], ext[3];
    dwg_3bd(&b, c);
    double r = dwg_bd(&b);
    double thickness = dwg_bt(&b);
    dwg_be(&b, ext);
    double a0 = 0, a1 = 0;
    if (arc) {
        a0 = dwg_bd(&b);
        a1 = dwg_bd(&b);
    }
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbCircle");
    if (thickness != 0.0) put_dbl(d.out, 39, thickness);
    put_pt(d.out, 10, c);
    put_dbl(d.out, 40, r);
    put_extrusion(d.out, ext);
    if (arc) {
        put_str(d.out, 100, "AcDbArc");
        put_dbl(d.out, 50, a0 * 180.0 / PI);
        put_dbl(d.out, 51, a1 * 180.0 / PI);
    }
    return true;
}
bool w_circle(decoder& d, dwg_obj& o) { return w_circle_arc(d, o, false); }
bool w_arc(decoder& d, dwg_obj& o) { return w_circle_arc(d, o, true); }

bool w_ellipse(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double c[3], axis[3], ext[3];
    dwg_3bd(&b, c);
    dwg_3bd(&b, axis);
    dwg_3bd(&b, ext);
    double ratio = dwg_bd(&b), p0 = dwg_bd(&b), p1 = dwg_bd(&b);
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbEllipse");
    put_pt(d.out, 10, c);
    put_pt(d.out, 11, axis);
    put_extrusion(d.out, ext);
    put_dbl(d.out, 40, ratio);
    put_dbl(d.out, 41, p0);
    put_dbl(d.out, 42, p1);
    return true;
}

// SOLID and TRACE: four corners in the plane of their elevation.
bool w_corners(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double thickness = dwg_bt(&b);
    double z = dwg_bd(&b);
    double c[4][3], ext[3];
    for (auto& p : c) {
        dwg_2rd(&b, p);
        p[2] = z;
    }
    dwg_be(&b, ext);
    if (b.overrun) return false;
    put_str(d.out, 100, o.type == T_SOLID ? "AcDbSolid" : "AcDbTrace");
    if (thickness != 0.0) put_dbl(d.out, 39, thickness);
    for (int i = 0; i < 4; ++i) put_pt(d.out, 10 + i, c[i]);
    put_extrusion(d.out, ext);
    return true;
}

bool w_3dface(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double c[4][3];
    int invisible = 0;
    if (d.version >= DWG_R2000) {
        bool no_flags = dwg_b(&b), flat = dwg_b(&b);
        c[0][0] = dwg_rd(&b);
        c[0][1] = dwg_rd(&b);
        c[0][2] = flat ? 0.0 : dwg_rd(&b);
        for (int i = 1; i < 4; ++i)
            for (int k = 0; k < 3; ++k) c[i][k] = dwg_dd(&b, c[i - 1][k]);
        if (!no_flags) invisible = dwg_bs(&b);
    } else {
        for (auto& p : c) dwg_3bd(&b, p);
        invisible = dwg_bs(&b);
    }
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbFace");
    for (int i = 0; i < 4; ++i) put_pt(d.out, 10 + i, c[i]);
    if (invisible) put_i16(d.out, 70, invisible);
    return true;
}

// The fields TEXT, ATTRIB and ATTDEF share; the style handle is read from the handle stream.
struct text_fields {
    double insertion[3], alignment[3], extrusion[3];
    double thickness, oblique, rotation, height, width;
    std::string text;
    int generation, hjust, vjust;
    bool has_alignment;
};

void read_text_fields(decoder& d, dwg_obj& o, text_fields& t)
{
    dwg_bits& b = o.dat;
    t = text_fields();
    t.width = 1.0;
    if (d.version >= DWG_R2000) {
        unsigned flags = dwg_rc(&b);
        double z = (flags & 1) ? 0.0 : dwg_rd(&b);
        dwg_2rd(&b, t.insertion);
        t.insertion[2] = z;
        t.has_alignment = !(flags & 2);
        if (t.has_alignment) {
            t.alignment[0] = dwg_dd(&b, t.insertion[0]);
            t.alignment[1] = dwg_dd(&b, t.insertion[1]);
        }
        t.alignment[2] = z;
        dwg_be(&b, t.extrusion);
        t.thickness = dwg_bt(&b);
        if (!(flags & 4)) t.oblique = dwg_rd(&b);
        if (!(flags & 8)) t.rotation = dwg_rd(&b);
        t.height = dwg_rd(&b);
        if (!(flags & 16)) t.width = dwg_rd(&b);
        t.text = text_of(o);
        if (!(flags & 32)) t.generation = dwg_bs(&b);
        if (!(flags & 64)) t.hjust = dwg_bs(&b);
        if (!(flags & 128)) t.vjust = dwg_bs(&b);
    } else {
        double z = dwg_bd(&b);
        dwg_2rd(&b, t.insertion);
        t.insertion[2] = z;
        dwg_2rd(&b, t.alignment);
        t.alignment[2] = z;
        t.has_alignment = true;
        dwg_3bd(&b, t.extrusion);
        t.thickness = dwg_bd(&b);
        t.oblique = dwg_bd(&b);
        t.rotation = dwg_bd(&b);
        t.height = dwg_bd(&b);
        t.width = dwg_bd(&b);
        t.text = text_of(o);
        t.generation = dwg_bs(&b);
        t.hjust = dwg_bs(&b);
        t.vjust = dwg_bs(&b);
    }
}

void put_text_fields(decoder& d, const text_fields& t, std::uint64_t style, int vjust_code)
{
    dxf_out& out = d.out;
    if (t.thickness != 0.0) put_dbl(out, 39, t.thickness);
    put_pt(out, 10, t.insertion);
    put_dbl(out, 40, t.height);
    put_str(out, 1, t.text);
    if (t.rotation != 0.0) put_dbl(out, 50, t.rotation * 180.0 / PI);
    if (t.width != 1.0) put_dbl(out, 41, t.width);
    if (t.oblique != 0.0) put_dbl(out, 51, t.oblique * 180.0 / PI);
    const std::string& name = name_in(d.styles, style);
    put_str(out, 7, name.empty() ? std::string("STANDARD") : name);
    if (t.generation) put_i16(out, 71, t.generation);
    if (t.hjust) put_i16(out, 72, t.hjust);
    // DXF gives the alignment point only when the text is not left-aligned on the base line.
    if (t.has_alignment && (t.hjust || t.vjust)) put_pt(out, 11, t.alignment);
    put_extrusion(out, t.extrusion);
    if (vjust_code && t.vjust) put_i16(out, vjust_code, t.vjust);
}

bool w_text(decoder& d, dwg_obj& o)
{
    text_fields t;
    read_text_fields(d, o, t);
    std::uint64_t style = dwg_hv(&o.hdl, o.handle);
    if (o.dat.overrun) return false;
    put_str(d.out, 100, "AcDbText");
    put_text_fields(d, t, style, 0);
    put_str(d.out, 100, "AcDbText");
    if (t.vjust) put_i16(d.out, 73, t.vjust);
    return true;
}

bool w_attrib(decoder& d, dwg_obj& o)
{
    text_fields t;
    read_text_fields(d, o, t);
    dwg_bits& b = o.dat;
    if (d.version >= DWG_R2010) dwg_rc(&b);
    unsigned kind = 1;
    if (d.version >= DWG_R2018) kind = dwg_rc(&b);
    std::string tag;
    int field_length = 0, flags = 0;
    if (kind > 1) {
        // An attribute of several lines (2018): its embedded MTEXT's data first, then the tag and flags. The
        // record keeps the text of its single-line part, as the DXF reader does for its DXF.
        int annotative = dwg_bs(&b);
        if (annotative < 0 || std::size_t(annotative) > (b.end - b.bit) / 8) return false;
        if (annotative > 0) {
            b.bit += std::size_t(annotative) * 8;
            dwg_h(&b, o.handle); // the registered application, in the data itself
            dwg_bs(&b);
        }
        tag = text_of(o);
        dwg_bs(&b);
        flags = int(dwg_rc(&b));
        dwg_b(&b);
    } else {
        tag = text_of(o);
        field_length = dwg_bs(&b);
        flags = int(dwg_rc(&b));
        if (d.version >= DWG_R2007) dwg_b(&b);
    }
    std::string prompt;
    if (o.type == T_ATTDEF) {
        if (d.version >= DWG_R2010) dwg_rc(&b);
        prompt = text_of(o);
    }
    std::uint64_t style = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbText");
    put_text_fields(d, t, style, 0);
    put_str(d.out, 100, o.type == T_ATTDEF ? "AcDbAttributeDefinition" : "AcDbAttribute");
    if (o.type == T_ATTDEF) put_str(d.out, 3, prompt);
    put_str(d.out, 2, tag);
    put_i16(d.out, 70, flags);
    if (field_length) put_i16(d.out, 73, field_length);
    if (t.vjust) put_i16(d.out, 74, t.vjust);
    return true;
}

bool w_mtext(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double ins[3], ext[3], xdir[3];
    dwg_3bd(&b, ins);
    dwg_3bd(&b, ext);
    dwg_3bd(&b, xdir);
    double width = dwg_bd(&b);
    if (d.version >= DWG_R2007) dwg_bd(&b);
    double height = dwg_bd(&b);
    int attachment = dwg_bs(&b);
    int direction = dwg_bs(&b);
    dwg_bd(&b);
    dwg_bd(&b);
    std::string text = text_of(o);
    int spacing_style = 1;
    double spacing = 1.0;
    if (d.version >= DWG_R2000) {
        spacing_style = dwg_bs(&b);
        spacing = dwg_bd(&b);
        dwg_b(&b);
    }
    std::uint64_t style = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbMText");
    put_pt(out, 10, ins);
    put_dbl(out, 40, height);
    put_dbl(out, 41, width);
    put_i16(out, 71, attachment);
    put_i16(out, 72, direction);
    // The text in pieces of 250 bytes: 3 groups and a last 1 group.
    std::size_t at = 0;
    while (text.size() - at > 250) {
        put_str(out, 3, text.substr(at, 250));
        at += 250;
    }
    put_str(out, 1, text.substr(at));
    const std::string& name = name_in(d.styles, style);
    put_str(out, 7, name.empty() ? std::string("STANDARD") : name);
    put_extrusion(out, ext);
    put_pt(out, 11, xdir);
    put_i16(out, 73, spacing_style);
    put_dbl(out, 44, spacing);
    return true;
}

bool w_spline(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    int scenario = dwg_bl(&b);
    if (d.version >= DWG_R2013) {
        // From 2013 the kind follows from the flags: fit data (bit 1) or a knot parameterisation of 15 (none).
        long flags1 = dwg_bl(&b), knot_param = dwg_bl(&b);
        if (flags1 & 1) scenario = 2;
        if (knot_param == 15) scenario = 1;
    }
    int degree = dwg_bl(&b);
    int flags = 8;
    double fit_tol = 0, knot_tol = 0, ctrl_tol = 0, t0[3] = {0, 0, 0}, t1[3] = {0, 0, 0};
    long nknots = 0, nctrl = 0, nfit = 0;
    bool weights = false;
    if (scenario == 2) {
        fit_tol = dwg_bd(&b);
        dwg_3bd(&b, t0);
        dwg_3bd(&b, t1);
        nfit = dwg_bl(&b);
    } else {
        if (dwg_b(&b)) flags |= 4;
        if (dwg_b(&b)) flags |= 1;
        if (dwg_b(&b)) flags |= 2;
        knot_tol = dwg_bd(&b);
        ctrl_tol = dwg_bd(&b);
        nknots = dwg_bl(&b);
        nctrl = dwg_bl(&b);
        weights = dwg_b(&b);
    }
    // A knot takes two bits at least, a point six: counts the data cannot hold are refused before anything
    // is allocated for them.
    std::size_t room = b.end - b.bit;
    if (nknots < 0 || nctrl < 0 || nfit < 0 || b.overrun ||
        2 * std::uint64_t(nknots) + 6 * std::uint64_t(nctrl) + 6 * std::uint64_t(nfit) > room)
        return false;
    std::vector<double> knots(static_cast<std::size_t>(nknots)), ctrl(static_cast<std::size_t>(nctrl) * 4),
        fit(static_cast<std::size_t>(nfit) * 3);
    for (double& k : knots) k = dwg_bd(&b);
    for (long i = 0; i < nctrl; ++i) {
        dwg_3bd(&b, &ctrl[std::size_t(i) * 4]);
        ctrl[std::size_t(i) * 4 + 3] = weights ? dwg_bd(&b) : 1.0;
    }
    for (long i = 0; i < nfit; ++i) dwg_3bd(&b, &fit[std::size_t(i) * 3]);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbSpline");
    put_i16(out, 70, flags);
    put_i16(out, 71, degree);
    put_i16(out, 72, int(nknots));
    put_i16(out, 73, int(nctrl));
    put_i16(out, 74, int(nfit));
    if (scenario != 2) {
        put_dbl(out, 42, knot_tol);
        put_dbl(out, 43, ctrl_tol);
    }
    if (scenario == 2) {
        put_dbl(out, 44, fit_tol);
        if (t0[0] != 0 || t0[1] != 0 || t0[2] != 0) put_pt(out, 12, t0);
        if (t1[0] != 0 || t1[1] != 0 || t1[2] != 0) put_pt(out, 13, t1);
    }
    for (double k : knots) put_dbl(out, 40, k);
    for (long i = 0; i < nctrl; ++i) {
        if (weights) put_dbl(out, 41, ctrl[std::size_t(i) * 4 + 3]);
        put_pt(out, 10, &ctrl[std::size_t(i) * 4]);
    }
    for (long i = 0; i < nfit; ++i) put_pt(out, 11, &fit[std::size_t(i) * 3]);
    return true;
}

bool w_lwpolyline(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    int flags = dwg_bs(&b);
    double width = 0, elevation = 0, thickness = 0, ext[3] = {0, 0, 1};
    if (flags & 4) width = dwg_bd(&b);
    if (flags & 8) elevation = dwg_bd(&b);
    if (flags & 2) thickness = dwg_bd(&b);
    if (flags & 1) dwg_3bd(&b, ext);
    long n = dwg_bl(&b);
    long nbulges = (flags & 16) ? dwg_bl(&b) : 0;
    long nids = (d.version >= DWG_R2010 && (flags & 1024)) ? dwg_bl(&b) : 0;
    long nwidths = (flags & 32) ? dwg_bl(&b) : 0;
    std::size_t room = (b.end - b.bit) / 2;
    if (b.overrun || n < 0 || nbulges < 0 || nwidths < 0 || nids < 0 || std::size_t(n) > room ||
        std::size_t(nbulges) > room || std::size_t(nwidths) > room || std::size_t(nids) > room)
        return false;
    std::vector<double> pts(static_cast<std::size_t>(n) * 2), bulges(static_cast<std::size_t>(nbulges)),
        widths(static_cast<std::size_t>(nwidths) * 2);
    for (long i = 0; i < n; ++i) {
        double* p = &pts[std::size_t(i) * 2];
        if (d.version >= DWG_R2000 && i > 0) {
            p[0] = dwg_dd(&b, p[-2]);
            p[1] = dwg_dd(&b, p[-1]);
        } else {
            dwg_2rd(&b, p);
        }
    }
    for (double& v : bulges) v = dwg_bd(&b);
    for (long i = 0; i < nids; ++i) dwg_bl(&b);
    for (double& v : widths) v = dwg_bd(&b);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbPolyline");
    put_i32(out, 90, n);
    put_i16(out, 70, ((flags & 512) ? 1 : 0) | ((flags & 256) ? 128 : 0));
    // AutoCAD's DXF gives a constant width (0 by default) to every polyline without widths per vertex.
    if ((flags & 4) || nwidths == 0) put_dbl(out, 43, width);
    if (flags & 8) put_dbl(out, 38, elevation);
    if (flags & 2) put_dbl(out, 39, thickness);
    for (long i = 0; i < n; ++i) {
        put_pt(out, 10, &pts[std::size_t(i) * 2], 2);
        if (nwidths == n) {
            put_dbl(out, 40, widths[std::size_t(i) * 2]);
            put_dbl(out, 41, widths[std::size_t(i) * 2 + 1]);
        }
        if (nbulges == n && bulges[std::size_t(i)] != 0.0) put_dbl(out, 42, bulges[std::size_t(i)]);
    }
    put_extrusion(out, ext);
    return true;
}

// The angle from the major axis of the point at parameter t of an ellipse (minor/major ratio), in the same
// turn as t (so 2pi stays 2pi); t itself for a ratio that is not positive and finite.
double ellipse_angle_of_param(double t, double ratio)
{
    if (!(ratio > 0.0) || !std::isfinite(ratio) || !std::isfinite(t)) return t;
    const double a = std::atan2(ratio * std::sin(t), std::cos(t));
    return a + 2.0 * PI * std::round((t - a) / (2.0 * PI));
}

bool w_hatch(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    dxf_out& out = d.out;
    if (d.version >= DWG_R2004) {
        // Gradient fill: read and not kept (the toolkit's record has no place for it).
        dwg_bl(&b);
        dwg_bl(&b);
        dwg_bd(&b);
        dwg_bd(&b);
        dwg_bl(&b);
        dwg_bd(&b);
        long colours = dwg_bl(&b);
        if (colours < 0 || colours > 256) return false;
        for (long i = 0; i < colours && !b.overrun; ++i) {
            dwg_bd(&b);
            dwg_cmc(&b);
        }
        text_of(o);
    }
    double z = dwg_bd(&b), ext[3];
    dwg_3bd(&b, ext);
    std::string name = text_of(o);
    int solid = int(dwg_b(&b)), associative = int(dwg_b(&b));
    long paths = dwg_bl(&b);
    std::size_t room = (b.end - b.bit) / 8;
    if (b.overrun || paths < 0 || std::size_t(paths) > room) return false;
    // The paths are written to a scratch stream first: their handle counts come before the handles, which
    // are read from the handle stream after all the paths.
    dxf_out body = {nullptr, false};
    kit_bytes scratch;
    body.b = &scratch;
    std::vector<long> handle_counts;
    bool derived = false;
    auto pt2 = [&b](double* p) { dwg_2rd(&b, p); };
    for (long p = 0; p < paths && !b.overrun; ++p) {
        long flags = dwg_bl(&b);
        derived = derived || (flags & 4);
        put_i32(body, 92, flags);
        if (!(flags & 2)) {
            long edges = dwg_bl(&b);
            if (edges < 0 || std::size_t(edges) > (b.end - b.bit) / 8) return false;
            put_i32(body, 93, edges);
            for (long e = 0; e < edges && !b.overrun; ++e) {
                int type = int(dwg_rc(&b));
                put_i16(body, 72, type);
                double v[2], w[2];
                switch (type) {
                case 1:
                    pt2(v);
                    pt2(w);
                    put_pt(body, 10, v, 2);
                    put_pt(body, 11, w, 2);
                    break;
                case 2: {
                    pt2(v);
                    double r = dwg_bd(&b), a0 = dwg_bd(&b), a1 = dwg_bd(&b);
                    int ccw = int(dwg_b(&b));
                    put_pt(body, 10, v, 2);
                    put_dbl(body, 40, r);
                    put_dbl(body, 50, a0 * 180.0 / PI);
                    put_dbl(body, 51, a1 * 180.0 / PI);
                    put_i16(body, 73, ccw);
                    break;
                }
                case 3: {
                    pt2(v);
                    pt2(w);
                    double ratio = dwg_bd(&b), a0 = dwg_bd(&b), a1 = dwg_bd(&b);
                    int ccw = int(dwg_b(&b));
                    put_pt(body, 10, v, 2);
                    put_pt(body, 11, w, 2);
                    put_dbl(body, 40, ratio);
                    // DWG holds the ellipse parameters of the ends; DXF's groups 50 and 51 the angles of the
                    // end points from the major axis.
                    put_dbl(body, 50, ellipse_angle_of_param(a0, ratio) * 180.0 / PI);
                    put_dbl(body, 51, ellipse_angle_of_param(a1, ratio) * 180.0 / PI);
                    put_i16(body, 73, ccw);
                    break;
                }
                case 4: {
                    long degree = dwg_bl(&b);
                    int rational = int(dwg_b(&b)), periodic = int(dwg_b(&b));
                    long knots = dwg_bl(&b), controls = dwg_bl(&b);
                    std::size_t left = (b.end - b.bit) / 2;
                    if (knots < 0 || controls < 0 || std::size_t(knots) > left || std::size_t(controls) > left)
                        return false;
                    put_i32(body, 94, degree);
                    put_i16(body, 73, rational);
                    put_i16(body, 74, periodic);
                    put_i32(body, 95, knots);
                    put_i32(body, 96, controls);
                    for (long k = 0; k < knots && !b.overrun; ++k) put_dbl(body, 40, dwg_bd(&b));
                    for (long k = 0; k < controls && !b.overrun; ++k) {
                        pt2(v);
                        put_pt(body, 10, v, 2);
                        if (rational) put_dbl(body, 42, dwg_bd(&b));
                    }
                    if (d.version >= DWG_R2010) {
                        long fits = dwg_bl(&b);
                        if (fits < 0 || std::size_t(fits) > (b.end - b.bit) / 2) return false;
                        put_i32(body, 97, fits);
                        for (long k = 0; k < fits && !b.overrun; ++k) {
                            pt2(v);
                            put_pt(body, 11, v, 2);
                        }
                        if (fits > 0) {
                            pt2(v);
                            pt2(w);
                            put_pt(body, 12, v, 2);
                            put_pt(body, 13, w, 2);
                        }
                    }
                    break;
                }
                default:
                    return false;
                }
            }
        } else {
            int bulges = int(dwg_b(&b)), closed = int(dwg_b(&b));
            long n = dwg_bl(&b);
            if (n < 0 || std::size_t(n) > (b.end - b.bit) / 8) return false;
            put_i16(body, 72, bulges);
            put_i16(body, 73, closed);
            put_i32(body, 93, n);
            for (long k = 0; k < n && !b.overrun; ++k) {
                double v[2];
                pt2(v);
                put_pt(body, 10, v, 2);
                if (bulges) put_dbl(body, 42, dwg_bd(&b));
            }
        }
        long handles = dwg_bl(&b);
        if (handles < 0 || std::size_t(handles) > (o.hdl.end - o.hdl.bit) / 8) return false;
        handle_counts.push_back(handles);
        // The handles' place: a marker replaced below (97 and the 330 groups).
        put_i32(body, 97, handles);
        for (long k = 0; k < handles; ++k) put_hex(body, 330, 0);
    }
    int style = dwg_bs(&b), pattern = dwg_bs(&b);
    double angle = 0, scale = 1;
    int twice = 0;
    std::vector<double> lines;
    std::vector<int> dash_counts;
    long definitions = 0;
    if (!solid) {
        angle = dwg_bd(&b);
        scale = dwg_bd(&b);
        twice = int(dwg_b(&b));
        definitions = dwg_bs(&b);
        if (definitions < 0 || std::size_t(definitions) > (b.end - b.bit) / 8) return false;
        for (long k = 0; k < definitions && !b.overrun; ++k) {
            lines.push_back(dwg_bd(&b));
            for (int i = 0; i < 4; ++i) lines.push_back(dwg_bd(&b));
            int dashes = dwg_bs(&b);
            if (dashes < 0 || std::size_t(dashes) > (b.end - b.bit) / 2) return false;
            dash_counts.push_back(dashes);
            for (int i = 0; i < dashes && !b.overrun; ++i) lines.push_back(dwg_bd(&b));
        }
    }
    double pixel = derived ? dwg_bd(&b) : 0.0;
    long seeds = dwg_bl(&b);
    if (b.overrun || seeds < 0 || std::size_t(seeds) > (b.end - b.bit) / 8) return false;
    std::vector<double> seed_points(static_cast<std::size_t>(seeds) * 2);
    for (long k = 0; k < seeds; ++k) dwg_2rd(&b, &seed_points[std::size_t(k) * 2]);
    if (b.overrun || body.failed) return false;
    // The boundary objects' handles, path by path, into the scratch stream's markers.
    std::string paths_bytes(reinterpret_cast<const char*>(scratch.data), scratch.size);
    put_str(out, 100, "AcDbHatch");
    double point[3] = {0, 0, z};
    put_pt(out, 10, point);
    put_extrusion(out, ext);
    put_str(out, 2, name);
    put_i16(out, 70, solid);
    put_i16(out, 71, associative);
    put_i32(out, 91, paths);
    // Walk the scratch groups, handing out the handles as the 330 markers come.
    std::size_t at = 0;
    while (at + 2 <= paths_bytes.size()) {
        std::int16_t code;
        std::memcpy(&code, paths_bytes.data() + at, 2);
        std::size_t value = at + 2, next;
        if (code == 330) {
            next = paths_bytes.find('\0', value) + 1;
            put_hex(out, 330, dwg_hv(&o.hdl, o.handle));
        } else {
            int c = code;
            std::size_t n = (c >= 10 && c <= 59) ? 8 : (c >= 90 && c <= 99) ? 4 : 2;
            next = value + n;
            put_raw(out, paths_bytes.data() + at, next - at);
        }
        at = next;
    }
    put_i16(out, 75, style);
    put_i16(out, 76, pattern);
    if (!solid) {
        put_dbl(out, 52, angle * 180.0 / PI);
        put_dbl(out, 41, scale);
        put_i16(out, 77, twice);
        put_i16(out, 78, int(definitions));
        std::size_t k = 0;
        for (int dashes : dash_counts) {
            put_dbl(out, 53, lines[k] * 180.0 / PI);
            put_dbl(out, 43, lines[k + 1]);
            put_dbl(out, 44, lines[k + 2]);
            put_dbl(out, 45, lines[k + 3]);
            put_dbl(out, 46, lines[k + 4]);
            put_i16(out, 79, dashes);
            k += 5;
            for (int i = 0; i < dashes; ++i) put_dbl(out, 49, lines[k++]);
        }
    }
    if (derived) put_dbl(out, 47, pixel);
    put_i32(out, 98, seeds);
    for (long k = 0; k < seeds; ++k) put_pt(out, 10, &seed_points[std::size_t(k) * 2], 2);
    return !o.hdl.overrun;
}

bool w_dimension(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    if (d.version >= DWG_R2010) dwg_rc(&b);
    double ext[3], mid[3], scale[3];
    dwg_3bd(&b, ext);
    dwg_2rd(&b, mid);
    mid[2] = dwg_bd(&b);
    int flags1 = int(dwg_rc(&b));
    std::string text = text_of(o);
    double text_rotation = dwg_bd(&b), horizontal = dwg_bd(&b);
    dwg_3bd(&b, scale);
    dwg_bd(&b); // insertion rotation
    int attachment = 5, spacing_style = 1;
    double spacing = 1.0, measurement = 0.0;
    if (d.version >= DWG_R2000) {
        attachment = dwg_bs(&b);
        spacing_style = dwg_bs(&b);
        spacing = dwg_bd(&b);
        measurement = dwg_bd(&b);
    }
    if (d.version >= DWG_R2007) {
        dwg_b(&b);
        dwg_b(&b);
        dwg_b(&b);
    }
    double clone[3] = {0, 0, mid[2]};
    dwg_2rd(&b, clone);
    double p10[3] = {0, 0, 0}, p13[3] = {0, 0, 0}, p14[3] = {0, 0, 0}, p15[3] = {0, 0, 0}, p16[3] = {0, 0, 0};
    double ext_rotation = 0, rotation = 0, leader = 0;
    int type = 0, ordinate_x = 0;
    switch (o.type) {
    case T_DIM_ORDINATE:
        type = 6;
        dwg_3bd(&b, p10);
        dwg_3bd(&b, p13);
        dwg_3bd(&b, p14);
        ordinate_x = int(dwg_rc(&b)) & 1;
        break;
    case T_DIM_LINEAR:
    case T_DIM_ALIGNED:
        type = o.type == T_DIM_LINEAR ? 0 : 1;
        dwg_3bd(&b, p13);
        dwg_3bd(&b, p14);
        dwg_3bd(&b, p10);
        ext_rotation = dwg_bd(&b);
        if (o.type == T_DIM_LINEAR) rotation = dwg_bd(&b);
        break;
    case T_DIM_ANG3PT:
        type = 5;
        dwg_3bd(&b, p10);
        dwg_3bd(&b, p13);
        dwg_3bd(&b, p14);
        dwg_3bd(&b, p15);
        break;
    case T_DIM_ANG2LN:
        type = 2;
        dwg_2rd(&b, p16);
        dwg_3bd(&b, p13);
        dwg_3bd(&b, p14);
        dwg_3bd(&b, p15);
        dwg_3bd(&b, p10);
        break;
    default:
        type = o.type == T_DIM_RADIUS ? 4 : 3;
        // A diameter stores the far point of its chord first.
        dwg_3bd(&b, type == 3 ? p15 : p10);
        dwg_3bd(&b, type == 3 ? p10 : p15);
        leader = dwg_bd(&b);
        break;
    }
    std::uint64_t style = dwg_hv(&o.hdl, o.handle), block = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return false;
    // The flags DXF gives beside the type: 32 the block is this dimension's alone, 64 an ordinate along X,
    // 128 the text placed by the user.
    int flags = type | 32 | (ordinate_x ? 64 : 0) | ((flags1 & 1) ? 0 : 128);
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbDimension");
    put_str(out, 2, name_in(d.blocks, block));
    put_pt(out, 10, p10);
    put_pt(out, 11, mid);
    put_pt(out, 12, clone);
    put_i16(out, 70, flags);
    put_i16(out, 71, attachment);
    put_i16(out, 72, spacing_style);
    put_dbl(out, 41, spacing);
    put_dbl(out, 42, measurement);
    put_str(out, 1, text);
    if (text_rotation != 0.0) put_dbl(out, 53, text_rotation * 180.0 / PI);
    if (horizontal != 0.0) put_dbl(out, 51, horizontal * 180.0 / PI);
    put_extrusion(out, ext);
    const std::string& style_name = name_in(d.dimstyles, style);
    put_str(out, 3, style_name.empty() ? std::string("STANDARD") : style_name);
    if (type != 3 && type != 4) {
        put_pt(out, 13, p13);
        put_pt(out, 14, p14);
    }
    if (type == 2 || type == 3 || type == 4 || type == 5) put_pt(out, 15, p15);
    if (type == 2) put_pt(out, 16, p16);
    if (type == 0 || type == 1) put_dbl(out, 52, ext_rotation * 180.0 / PI);
    if (type == 0) put_dbl(out, 50, rotation * 180.0 / PI);
    if (type == 3 || type == 4) put_dbl(out, 40, leader);
    return true;
}

bool w_image(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    long version = dwg_bl(&b);
    double p[3], u[3], v[3], size[2];
    dwg_3bd(&b, p);
    dwg_3bd(&b, u);
    dwg_3bd(&b, v);
    dwg_2rd(&b, size);
    int display = dwg_bs(&b);
    int clipping = int(dwg_b(&b));
    int brightness = int(dwg_rc(&b)), contrast = int(dwg_rc(&b)), fade = int(dwg_rc(&b));
    if (d.version >= DWG_R2010) dwg_b(&b);
    int clip_type = dwg_bs(&b);
    std::vector<double> clip;
    if (clip_type == 1) {
        clip.resize(4);
        dwg_2rd(&b, &clip[0]);
        dwg_2rd(&b, &clip[2]);
    } else {
        long n = dwg_bl(&b);
        if (n < 0 || std::size_t(n) > (b.end - b.bit) / 128) return false;
        clip.resize(static_cast<std::size_t>(n) * 2);
        for (long k = 0; k < n; ++k) dwg_2rd(&b, &clip[std::size_t(k) * 2]);
        // AutoCAD's DXF closes a polygon: its first vertex again at the end.
        if (n > 2 && (clip[0] != clip[clip.size() - 2] || clip[1] != clip[clip.size() - 1])) {
            double x = clip[0], y = clip[1];
            clip.push_back(x);
            clip.push_back(y);
        }
    }
    std::uint64_t definition = dwg_hv(&o.hdl, o.handle), reactor = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbRasterImage");
    put_i32(out, 90, version);
    put_pt(out, 10, p);
    put_pt(out, 11, u);
    put_pt(out, 12, v);
    put_dbl(out, 13, size[0]);
    put_dbl(out, 23, size[1]);
    put_hex(out, 340, definition);
    put_i16(out, 70, display);
    put_i16(out, 280, clipping);
    put_i16(out, 281, brightness);
    put_i16(out, 282, contrast);
    put_i16(out, 283, fade);
    put_hex(out, 360, reactor);
    put_i16(out, 71, clip_type);
    put_i32(out, 91, long(clip.size() / 2));
    for (std::size_t k = 0; k < clip.size(); k += 2) put_pt(out, 14, &clip[k], 2);
    return true;
}

bool w_ray(decoder& d, dwg_obj& o)
{
    double p[3], v[3];
    dwg_3bd(&o.dat, p);
    dwg_3bd(&o.dat, v);
    if (o.dat.overrun) return false;
    put_str(d.out, 100, o.type == T_RAY ? "AcDbRay" : "AcDbXline");
    put_pt(d.out, 10, p);
    put_pt(d.out, 11, v);
    return true;
}

bool w_shape(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double p[3], ext[3];
    dwg_3bd(&b, p);
    double size = dwg_bd(&b), rotation = dwg_bd(&b), width = dwg_bd(&b), oblique = dwg_bd(&b);
    double thickness = dwg_bd(&b);
    int number = dwg_bs(&b);
    dwg_3bd(&b, ext);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbShape");
    if (thickness != 0.0) put_dbl(out, 39, thickness);
    put_pt(out, 10, p);
    put_dbl(out, 40, size);
    // The shape's name lives in its shape file, which the drawing does not hold: its number stands in.
    put_str(out, 2, std::to_string(number));
    if (rotation != 0.0) put_dbl(out, 50, rotation * 180.0 / PI);
    if (width != 1.0) put_dbl(out, 41, width);
    if (oblique != 0.0) put_dbl(out, 51, oblique * 180.0 / PI);
    put_extrusion(out, ext);
    return true;
}

bool w_tolerance(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    if (d.version <= DWG_R14) {
        dwg_bs(&b);
        dwg_bd(&b);
        dwg_bd(&b);
    }
    double p[3], x[3], ext[3];
    dwg_3bd(&b, p);
    dwg_3bd(&b, x);
    dwg_3bd(&b, ext);
    std::string text = text_of(o);
    std::uint64_t style = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbFcf");
    const std::string& name = name_in(d.dimstyles, style);
    put_str(out, 3, name.empty() ? std::string("STANDARD") : name);
    put_pt(out, 10, p);
    // DXF writes a line break of the frame's text as ^J, and leaves out the default direction (1, 0, 0).
    std::string escaped;
    for (char c : text) {
        if (c == '\n') escaped += "^J";
        else if (c != '\r') escaped += c;
    }
    put_str(out, 1, escaped);
    put_extrusion(out, ext);
    if (x[0] != 1.0 || x[1] != 0.0 || x[2] != 0.0) put_pt(out, 11, x);
    return true;
}

bool w_leader(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    dwg_b(&b);
    int annotation = dwg_bs(&b), path = dwg_bs(&b);
    long n = dwg_bl(&b);
    if (b.overrun || n < 0 || std::size_t(n) > (b.end - b.bit) / 6) return false;
    std::vector<double> points(static_cast<std::size_t>(n) * 3);
    for (long k = 0; k < n; ++k) dwg_3bd(&b, &points[std::size_t(k) * 3]);
    double end[3], ext[3], x[3], offset[3];
    dwg_3bd(&b, end);
    dwg_be(&b, ext);
    if (d.version >= DWG_R2000) skip_bits(&b, 5);
    dwg_3bd(&b, x);
    dwg_3bd(&b, offset);
    if (d.version >= DWG_R14) dwg_3bd(&b, offset);
    if (d.version <= DWG_R14) dwg_bd(&b); // dimension gap
    double box_height = 0, box_width = 0;
    if (d.version < DWG_R2010) {
        box_height = dwg_bd(&b);
        box_width = dwg_bd(&b);
    }
    int hook = int(dwg_b(&b)), arrow = int(dwg_b(&b));
    std::uint64_t annotated = dwg_hv(&o.hdl, o.handle), style = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbLeader");
    const std::string& name = name_in(d.dimstyles, style);
    put_str(out, 3, name.empty() ? std::string("STANDARD") : name);
    put_i16(out, 71, arrow);
    put_i16(out, 72, path);
    put_i16(out, 73, annotation);
    put_i16(out, 75, hook);
    put_dbl(out, 40, box_height);
    put_dbl(out, 41, box_width);
    put_i16(out, 76, int(n));
    for (long k = 0; k < n; ++k) put_pt(out, 10, &points[std::size_t(k) * 3]);
    if (annotated) put_hex(out, 340, annotated);
    put_extrusion(out, ext);
    put_pt(out, 211, x);
    return true;
}

bool w_mline(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double scale = dwg_bd(&b);
    int justification = int(dwg_rc(&b));
    double base[3], ext[3];
    dwg_3bd(&b, base);
    dwg_3bd(&b, ext);
    int flags = dwg_bs(&b);
    int lines = int(dwg_rc(&b));
    int n = dwg_bs(&b);
    if (b.overrun || n < 0 || std::size_t(n) > (b.end - b.bit) / 18) return false;
    dxf_out body = {nullptr, false};
    kit_bytes scratch;
    body.b = &scratch;
    for (int k = 0; k < n && !b.overrun; ++k) {
        double v[3], dir[3], miter[3];
        dwg_3bd(&b, v);
        dwg_3bd(&b, dir);
        dwg_3bd(&b, miter);
        put_pt(body, 11, v);
        put_pt(body, 12, dir);
        put_pt(body, 13, miter);
        for (int l = 0; l < lines && !b.overrun; ++l) {
            int parameters = dwg_bs(&b);
            if (parameters < 0 || std::size_t(parameters) > (b.end - b.bit) / 2) return false;
            put_i16(body, 74, parameters);
            for (int i = 0; i < parameters; ++i) put_dbl(body, 41, dwg_bd(&b));
            int fills = dwg_bs(&b);
            if (fills < 0 || std::size_t(fills) > (b.end - b.bit) / 2) return false;
            put_i16(body, 75, fills);
            for (int i = 0; i < fills; ++i) put_dbl(body, 42, dwg_bd(&b));
        }
    }
    std::uint64_t style = dwg_hv(&o.hdl, o.handle);
    if (b.overrun || body.failed) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbMline");
    put_str(out, 2, "STANDARD");
    put_hex(out, 340, style);
    put_dbl(out, 40, scale);
    put_i16(out, 70, justification);
    put_i16(out, 71, flags);
    put_i16(out, 72, n);
    put_i16(out, 73, lines);
    put_pt(out, 10, base);
    put_extrusion(out, ext);
    put_raw(out, scratch.data, scratch.size);
    return true;
}

bool w_viewport(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double c[3];
    dwg_3bd(&b, c);
    double width = dwg_bd(&b), height = dwg_bd(&b);
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbViewport");
    put_pt(d.out, 10, c);
    put_dbl(d.out, 40, width);
    put_dbl(d.out, 41, height);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The walk: block lists, and the sub-entities of polylines and inserts
// ---------------------------------------------------------------------------------------------------------

bool write_entity(decoder& d, std::uint64_t handle, bool paper, std::uint64_t owner, int depth);

// The handles of the entities from first to last by their next links, or the owned list; each at most once.
void entities_between(decoder& d, std::uint64_t first, std::uint64_t last, std::vector<std::uint64_t>& out)
{
    std::uint64_t h = first;
    for (std::size_t guard = 0; h != 0 && guard <= d.map.size(); ++guard) {
        long i = find_object(d, h);
        if (i < 0) break;
        out.push_back(h);
        if (h == last) break;
        dwg_obj o;
        if (!read_object(d, i, o) || !o.entity) break;
        if (o.next == h) break;
        h = o.next;
    }
}

bool w_polyline(decoder& d, dwg_obj& o, bool paper, std::uint64_t owner, int depth)
{
    dwg_bits& b = o.dat;
    int flags = 0, curve = 0, m = 0, n = 0, sm = 0, sn = 0;
    double w0 = 0, w1 = 0, thickness = 0, elevation = 0, ext[3] = {0, 0, 1};
    switch (o.type) {
    case T_POLYLINE_2D:
        flags = dwg_bs(&b);
        curve = dwg_bs(&b);
        w0 = dwg_bd(&b);
        w1 = dwg_bd(&b);
        thickness = dwg_bt(&b);
        elevation = dwg_bd(&b);
        dwg_be(&b, ext);
        break;
    case T_POLYLINE_3D: {
        int spline = int(dwg_rc(&b));
        int closed = int(dwg_rc(&b));
        flags = 8 | (closed & 1);
        if (spline == 5 || spline == 6 || spline == 8) {
            flags |= 4;
            curve = spline;
        }
        break;
    }
    case T_POLYLINE_PFACE:
        flags = 64;
        m = dwg_bs(&b);
        n = dwg_bs(&b);
        break;
    default: // mesh
        flags = dwg_bs(&b) | 16;
        curve = dwg_bs(&b);
        m = dwg_bs(&b);
        n = dwg_bs(&b);
        sm = dwg_bs(&b);
        sn = dwg_bs(&b);
        break;
    }
    long owned = d.version >= DWG_R2004 ? dwg_bl(&b) : 0;
    if (b.overrun) return false;
    std::vector<std::uint64_t> vertices;
    dwg_bits& h = o.hdl;
    if (d.version <= DWG_R2000) {
        std::uint64_t first = dwg_hv(&h, o.handle), last = dwg_hv(&h, o.handle);
        if (first) entities_between(d, first, last, vertices);
    } else {
        if (owned < 0 || std::size_t(owned) > (h.end - h.bit) / 8) owned = 0;
        for (long i = 0; i < owned && !h.overrun; ++i) vertices.push_back(dwg_hv(&h, o.handle));
    }
    std::uint64_t seqend = dwg_hv(&h, o.handle);
    dxf_out& out = d.out;
    put_str(out, 100, (flags & 8) ? "AcDb3dPolyline" : (flags & 16) ? "AcDbPolygonMesh" : (flags & 64) ? "AcDbPolyFaceMesh" : "AcDb2dPolyline");
    put_i16(out, 66, 1);
    double p[3] = {0, 0, elevation};
    put_pt(out, 10, p);
    if (thickness != 0.0) put_dbl(out, 39, thickness);
    put_i16(out, 70, flags);
    if (w0 != 0.0) put_dbl(out, 40, w0);
    if (w1 != 0.0) put_dbl(out, 41, w1);
    if (m) put_i16(out, 71, m);
    if (n) put_i16(out, 72, n);
    if (sm) put_i16(out, 73, sm);
    if (sn) put_i16(out, 74, sn);
    if (curve) put_i16(out, 75, curve);
    put_extrusion(out, ext);
    put_xdata(d, o);
    d.vertex_widths[0] = w0;
    d.vertex_widths[1] = w1;
    for (std::uint64_t v : vertices) write_entity(d, v, paper, o.handle, depth + 1);
    d.vertex_widths[0] = d.vertex_widths[1] = 0.0;
    // A SEQEND the file lacks (or that is damaged) is made by the DXF reader.
    if (seqend) write_entity(d, seqend, paper, o.handle, depth + 1);
    (void)owner;
    return true;
}

bool w_vertex(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    dxf_out& out = d.out;
    if (o.type == T_VERTEX_PFACE_FACE) {
        int index[4];
        for (int& i : index) i = dwg_bs(&b);
        if (b.overrun) return false;
        put_str(out, 100, "AcDbFaceRecord");
        double zero[3] = {0, 0, 0};
        put_pt(out, 10, zero);
        put_i16(out, 70, 128);
        for (int i = 0; i < 4; ++i)
            if (index[i]) put_i16(out, 71 + i, index[i]);
        return true;
    }
    int flags = int(dwg_rc(&b));
    double p[3];
    dwg_3bd(&b, p);
    double w0 = 0, w1 = 0, bulge = 0, tangent = 0;
    if (o.type == T_VERTEX_2D) {
        w0 = dwg_bd(&b);
        if (w0 < 0) w1 = w0 = -w0;
        else w1 = dwg_bd(&b);
        bulge = dwg_bd(&b);
        if (d.version >= DWG_R2010) dwg_bl(&b);
        tangent = dwg_bd(&b);
    }
    if (b.overrun) return false;
    put_str(out, 100, "AcDbVertex");
    put_str(out, 100, o.type == T_VERTEX_2D ? "AcDb2dVertex" : o.type == T_VERTEX_3D ? "AcDb3dPolylineVertex"
                                                : o.type == T_VERTEX_MESH ? "AcDbPolygonMeshVertex"
                                                                          : "AcDbPolyFaceMeshVertex");
    put_pt(out, 10, p);
    if (w0 != d.vertex_widths[0]) put_dbl(out, 40, w0);
    if (w1 != d.vertex_widths[1]) put_dbl(out, 41, w1);
    if (bulge != 0.0) put_dbl(out, 42, bulge);
    put_i16(out, 70, flags);
    if (flags & 2) put_dbl(out, 50, tangent * 180.0 / PI);
    return true;
}

bool w_insert(decoder& d, dwg_obj& o, bool paper, int depth)
{
    dwg_bits& b = o.dat;
    double ins[3], scale[3] = {1, 1, 1}, ext[3];
    dwg_3bd(&b, ins);
    if (d.version >= DWG_R2000) {
        switch (dwg_bb(&b)) {
        case 0:
            scale[0] = dwg_rd(&b);
            scale[1] = dwg_dd(&b, scale[0]);
            scale[2] = dwg_dd(&b, scale[0]);
            break;
        case 1:
            scale[1] = dwg_dd(&b, 1.0);
            scale[2] = dwg_dd(&b, 1.0);
            break;
        case 2: scale[0] = scale[1] = scale[2] = dwg_rd(&b); break;
        default: break;
        }
    } else {
        dwg_3bd(&b, scale);
    }
    double rotation = dwg_bd(&b);
    dwg_3bd(&b, ext);
    bool attribs = dwg_b(&b);
    long owned = (d.version >= DWG_R2004 && attribs) ? dwg_bl(&b) : 0;
    int cols = 1, rows = 1;
    double dc = 0, dr = 0;
    if (o.type == T_MINSERT) {
        cols = dwg_bs(&b);
        rows = dwg_bs(&b);
        dc = dwg_bd(&b);
        dr = dwg_bd(&b);
    }
    if (b.overrun) return false;
    dwg_bits& h = o.hdl;
    std::uint64_t block = dwg_hv(&h, o.handle);
    std::vector<std::uint64_t> subs;
    std::uint64_t seqend = 0;
    if (attribs) {
        if (d.version <= DWG_R2000) {
            std::uint64_t first = dwg_hv(&h, o.handle), last = dwg_hv(&h, o.handle);
            if (first) entities_between(d, first, last, subs);
        } else {
            if (owned < 0 || std::size_t(owned) > (h.end - h.bit) / 8) owned = 0;
            for (long i = 0; i < owned && !h.overrun; ++i) subs.push_back(dwg_hv(&h, o.handle));
        }
        seqend = dwg_hv(&h, o.handle);
    }
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbBlockReference");
    if (attribs) put_i16(out, 66, 1);
    const std::string& name = name_in(d.blocks, block);
    put_str(out, 2, name);
    put_pt(out, 10, ins);
    if (scale[0] != 1.0) put_dbl(out, 41, scale[0]);
    if (scale[1] != 1.0) put_dbl(out, 42, scale[1]);
    if (scale[2] != 1.0) put_dbl(out, 43, scale[2]);
    if (rotation != 0.0) put_dbl(out, 50, rotation * 180.0 / PI);
    if (o.type == T_MINSERT) {
        put_i16(out, 70, cols);
        put_i16(out, 71, rows);
        put_dbl(out, 44, dc);
        put_dbl(out, 45, dr);
    }
    put_extrusion(out, ext);
    put_xdata(d, o);
    for (std::uint64_t s : subs) write_entity(d, s, paper, o.handle, depth + 1);
    if (seqend) write_entity(d, seqend, paper, o.handle, depth + 1);
    return true;
}

struct kind_row {
    int type;
    const char* name;
    entity_writer writer;              // null: POLYLINE and INSERT, which write their sub-entities
};

bool w_nothing(decoder&, dwg_obj&) { return true; }

const kind_row kinds[] = {
    {T_TEXT, "TEXT", w_text},           {T_ATTRIB, "ATTRIB", w_attrib},       {T_ATTDEF, "ATTDEF", w_attrib},
    {T_SEQEND, "SEQEND", w_nothing},    {T_ENDBLK, "ENDBLK", w_nothing},      {T_LINE, "LINE", w_line},
    {T_POINT, "POINT", w_point},        {T_CIRCLE, "CIRCLE", w_circle},       {T_ARC, "ARC", w_arc},
    {T_ELLIPSE, "ELLIPSE", w_ellipse},  {T_SOLID, "SOLID", w_corners},        {T_TRACE, "TRACE", w_corners},
    {T_3DFACE, "3DFACE", w_3dface},     {T_SPLINE, "SPLINE", w_spline},       {T_MTEXT, "MTEXT", w_mtext},
    {T_LWPOLYLINE, "LWPOLYLINE", w_lwpolyline},
    {T_VERTEX_2D, "VERTEX", w_vertex},  {T_VERTEX_3D, "VERTEX", w_vertex},    {T_VERTEX_MESH, "VERTEX", w_vertex},
    {T_VERTEX_PFACE, "VERTEX", w_vertex}, {T_VERTEX_PFACE_FACE, "VERTEX", w_vertex},
    {T_POLYLINE_2D, "POLYLINE", nullptr}, {T_POLYLINE_3D, "POLYLINE", nullptr},
    {T_POLYLINE_PFACE, "POLYLINE", nullptr}, {T_POLYLINE_MESH, "POLYLINE", nullptr},
    {T_INSERT, "INSERT", nullptr},      {T_MINSERT, "INSERT", nullptr},   {T_HATCH, "HATCH", w_hatch},
    {T_DIM_ORDINATE, "DIMENSION", w_dimension}, {T_DIM_LINEAR, "DIMENSION", w_dimension},
    {T_DIM_ALIGNED, "DIMENSION", w_dimension}, {T_DIM_ANG3PT, "DIMENSION", w_dimension},
    {T_DIM_ANG2LN, "DIMENSION", w_dimension}, {T_DIM_RADIUS, "DIMENSION", w_dimension},
    {T_DIM_DIAMETER, "DIMENSION", w_dimension}, {T_RAY, "RAY", w_ray}, {T_XLINE, "XLINE", w_ray},
    {T_SHAPE, "SHAPE", w_shape},        {T_TOLERANCE, "TOLERANCE", w_tolerance}, {T_LEADER, "LEADER", w_leader},
    {T_MLINE, "MLINE", w_mline},        {T_VIEWPORT, "VIEWPORT", w_viewport},
};

const kind_row* kind_of_type(int type)
{
    for (const kind_row& k : kinds)
        if (k.type == type) return &k;
    return nullptr;
}

// Takes back what was written of a damaged entity (from mark on) and traces it; false.
bool drop_entity(decoder& d, const dwg_obj& o, std::size_t mark)
{
    d.out.b->size = mark;
    note_skip(d, o.handle, "entity data beyond its end");
    return false;
}

// Writes the entity with that handle (and its sub-entities). false when it is not written.
bool write_entity(decoder& d, std::uint64_t handle, bool paper, std::uint64_t owner, int depth)
{
    long i = find_object(d, handle);
    if (i < 0 || depth > 4) return false;
    if (d.used[std::size_t(i)]) return false; // written already: a loop or a second link
    d.used[std::size_t(i)] = 1;
    dwg_obj o;
    if (!read_object(d, i, o)) return false;
    if (!o.entity) return false;
    kit_dwg_last.objects++;
    int type = o.type;
    if (type >= 500) {
        // Class entities by their DXF name.
        if (o.kind == "LWPOLYLINE") type = T_LWPOLYLINE;
        else if (o.kind == "HATCH") type = T_HATCH;
        else if (o.kind == "IMAGE" || o.kind == "WIPEOUT") type = -1;
    }
    const kind_row* k = kind_of_type(type);
    // Everything is decoded into a scratch image first, so that a damaged entity leaves nothing behind.
    kit_bytes* image = d.out.b;
    std::size_t mark = image->size;
    const char* name = k ? k->name : (o.type >= 498 && !o.kind.empty() ? o.kind.c_str() : nullptr);
    if (!name) {
        // A kind the toolkit has no record for: kept in the list with its common data.
        static const char* const others[] = {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                             "", "", "", "DIMENSION", "DIMENSION", "DIMENSION", "DIMENSION",
                                             "DIMENSION", "DIMENSION", "DIMENSION", "", "", "", "", "", "",
                                             "SHAPE", "VIEWPORT", "", "", "REGION", "3DSOLID", "BODY", "RAY",
                                             "XLINE", "", "OLEFRAME", "", "LEADER", "TOLERANCE", "MLINE"};
        if (o.type < int(sizeof others / sizeof others[0]) && others[o.type][0]) name = others[o.type];
        else if (o.type == T_OLE2FRAME) name = "OLE2FRAME";
        else if (o.type == T_HATCH) name = "HATCH";
        else name = "ACAD_PROXY_ENTITY";
    }
    // Entities of a layout's block say themselves that they lie in a paper space.
    paper = paper || o.entmode == 1;
    put_entity_start(d, name, o, paper, owner);
    bool ok = true;
    if (type == -1) ok = w_image(d, o);
    else if (k && k->writer) ok = k->writer(d, o);
    else if (type == T_POLYLINE_2D || type == T_POLYLINE_3D || type == T_POLYLINE_PFACE || type == T_POLYLINE_MESH)
        return w_polyline(d, o, paper, owner, depth) || drop_entity(d, o, mark);
    else if (type == T_INSERT || type == T_MINSERT)
        return w_insert(d, o, paper, depth) || drop_entity(d, o, mark);
    else if (!o.graphics.empty()) {
        put_i32(d.out, 92, long(o.graphics.size()));
        put_chunks(d.out, 310, o.graphics);
    }
    if (!ok || o.dat.overrun) {
        image->size = mark;
        note_skip(d, o.handle, "entity data beyond its end");
        return false;
    }
    put_xdata(d, o);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Tables, blocks and entities in DXF order
// ---------------------------------------------------------------------------------------------------------

void collect_tables(decoder& d, std::vector<block_info>& blocks)
{
    // Table records are written in handle order, which is the order the tables' controls list them in the
    // files AutoCAD writes; linetypes come first, as layers name them.
    std::vector<long> ltype, layer, style, appid, dimstyle, block;
    long control = -1;
    for (long i = 0; i < long(d.map.size()); ++i) {
        switch (type_of(d, i)) {
        case T_BLOCK_CONTROL: if (control < 0) control = i; break;
        case T_LTYPE: ltype.push_back(i); break;
        case T_LAYER: layer.push_back(i); break;
        case T_STYLE: style.push_back(i); break;
        case T_APPID: appid.push_back(i); break;
        case T_DIMSTYLE: dimstyle.push_back(i); break;
        case T_BLOCK_HEADER: block.push_back(i); break;
        default: break;
        }
    }
    dxf_out& out = d.out;
    put_str(out, 0, "SECTION");
    put_str(out, 2, "TABLES");
    auto table = [&](const char* name, const std::vector<long>& rows, void (*writer)(decoder&, dwg_obj&)) {
        put_str(out, 0, "TABLE");
        put_str(out, 2, name);
        for (long i : rows) {
            dwg_obj o;
            if (read_object(d, i, o)) {
                kit_dwg_last.objects++;
                writer(d, o);
            }
        }
        put_str(out, 0, "ENDTAB");
    };
    // Applications first in the decoding (XDATA of the other records names them), written in DXF order.
    kit_bytes* image = d.out.b;
    std::size_t before = image->size;
    table("APPID", appid, write_appid);
    std::vector<unsigned char> appid_groups(image->data + before, image->data + image->size);
    image->size = before;
    table("LTYPE", ltype, write_ltype);
    table("LAYER", layer, write_layer);
    table("STYLE", style, write_style);
    put_raw(out, appid_groups.data(), appid_groups.size());
    table("DIMSTYLE", dimstyle, write_dimstyle);
    put_str(out, 0, "TABLE");
    put_str(out, 2, "BLOCK_RECORD");
    // The block control lists the blocks and names the two spaces. Anonymous blocks ("*U", "*D", a second
    // "*Paper_Space") are stored without the number AutoCAD gives them: their place in the control's list.
    std::vector<std::uint64_t> listed;
    if (control >= 0) {
        dwg_obj o;
        if (read_object(d, control, o)) {
            long n = dwg_bl(&o.dat);
            if (n > 0 && std::size_t(n) <= (o.hdl.end - o.hdl.bit) / 8)
                for (long k = 0; k < n && !o.hdl.overrun; ++k) listed.push_back(dwg_hv(&o.hdl, o.handle));
            d.model_space = dwg_hv(&o.hdl, o.handle);
            d.paper_space = dwg_hv(&o.hdl, o.handle);
            if (o.hdl.overrun) listed.clear();
        }
    }
    for (long i : block) {
        dwg_obj o;
        if (!read_object(d, i, o)) continue;
        kit_dwg_last.objects++;
        block_info k = read_block_record(d, o);
        if (!k.ok) {
            note_skip(d, o.handle, "block record beyond its data");
            continue;
        }
        auto at = std::find(listed.begin(), listed.end(), o.handle);
        bool space = o.handle == d.model_space || o.handle == d.paper_space;
        if (!space && at != listed.end() && !k.name.empty() && k.name[0] == '*' &&
            (k.name.size() == 2 || (d.version >= DWG_R2000 && kit_equal_nocase(k.name.c_str(), "*Paper_Space"))))
            k.name += std::to_string(at - listed.begin());
        if (control < 0 || listed.empty()) {
            if (kit_equal_nocase(k.name.c_str(), "*Model_Space")) d.model_space = o.handle;
            else if (kit_equal_nocase(k.name.c_str(), "*Paper_Space") && !d.paper_space) d.paper_space = o.handle;
        }
        // R14 has one paper space: a second block of its name (left by a newer release's layout) is not part
        // of the drawing, and AutoCAD's DXF leaves it out.
        if (d.version <= DWG_R14 && !space && control >= 0 &&
            (kit_equal_nocase(k.name.c_str(), "*Paper_Space") || kit_equal_nocase(k.name.c_str(), "*Model_Space")))
            continue;
        d.blocks[o.handle] = k.name;
        put_record_start(d, "BLOCK_RECORD", o, "AcDbBlockTableRecord");
        put_str(out, 2, k.name);
        blocks.push_back(k);
    }
    put_str(out, 0, "ENDTAB");
    put_str(out, 0, "ENDSEC");
}

// The entities of a block record, in list order.
std::vector<std::uint64_t> block_entities(decoder& d, const block_info& k)
{
    std::vector<std::uint64_t> list;
    if (d.version <= DWG_R2000) {
        if (k.first) entities_between(d, k.first, k.last, list);
    } else {
        list = k.owned;
    }
    return list;
}

void write_block_entity(decoder& d, const block_info& k, std::uint64_t handle, bool end)
{
    long i = find_object(d, handle);
    dwg_obj o;
    if (i < 0 || !read_object(d, i, o) || !o.entity) {
        // The DXF reader makes a BLOCK's missing ENDBLK; a missing BLOCK is made here from its record.
        o = dwg_obj();
        o.handle = 0;
        o.colour = 256;
        o.ltscale = 1.0;
        o.lineweight = 29;
        if (end) return;
    }
    if (i >= 0) d.used[std::size_t(i)] = 1;
    put_entity_start(d, end ? "ENDBLK" : "BLOCK", o, k.handle == d.paper_space, k.handle);
    if (end) {
        put_str(d.out, 100, "AcDbBlockEnd");
        return;
    }
    put_str(d.out, 100, "AcDbBlockBegin");
    put_str(d.out, 2, k.name);
    put_i16(d.out, 70, k.flags);
    put_pt(d.out, 10, k.base);
    put_str(d.out, 3, k.name);
    put_str(d.out, 1, k.xref_path);
}

void write_blocks_and_entities(decoder& d, const std::vector<block_info>& blocks)
{
    dxf_out& out = d.out;
    put_str(out, 0, "SECTION");
    put_str(out, 2, "BLOCKS");
    for (const block_info& k : blocks) {
        bool space = k.handle == d.model_space || k.handle == d.paper_space;
        write_block_entity(d, k, k.block_entity, false);
        if (!space)
            for (std::uint64_t h : block_entities(d, k)) write_entity(d, h, false, k.handle, 0);
        write_block_entity(d, k, k.endblk, true);
    }
    put_str(out, 0, "ENDSEC");
    put_str(out, 0, "SECTION");
    put_str(out, 2, "ENTITIES");
    for (const block_info& k : blocks)
        if (k.handle == d.model_space)
            for (std::uint64_t h : block_entities(d, k)) write_entity(d, h, false, k.handle, 0);
    for (const block_info& k : blocks)
        if (k.handle == d.paper_space)
            for (std::uint64_t h : block_entities(d, k)) write_entity(d, h, true, k.handle, 0);
    put_str(out, 0, "ENDSEC");
}

void write_classes(decoder& d)
{
    dxf_out& out = d.out;
    put_str(out, 0, "SECTION");
    put_str(out, 2, "CLASSES");
    for (const dwg_class& k : d.classes) {
        put_str(out, 0, "CLASS");
        put_str(out, 1, k.dxf_name);
        put_i16(out, 281, k.entity ? 1 : 0);
    }
    put_str(out, 0, "ENDSEC");
}

} // namespace

int kit_dwg_decode(dwg_container* c, const char* path, kit_bytes* image)
{
    decoder d;
    d.c = c;
    d.version = c->version;
    d.path = path;
    d.model_space = d.paper_space = 0;
    d.vertex_widths[0] = d.vertex_widths[1] = 0.0;
    d.out = {image, false};
    if (!read_object_map(d) || !read_classes(d)) return 0;
    read_header_vars(d);
    // The image: the sentinel, then HEADER (written after the tables, whose names it needs), CLASSES, TABLES,
    // BLOCKS, ENTITIES.
    // The tables are decoded first into a buffer of their own (the header names their records); the
    // blocks and entities, the bulk of the image, are then written straight after them.
    kit_bytes tables;
    d.out.b = &tables;
    std::vector<block_info> blocks;
    collect_tables(d, blocks);
    d.out.b = image;
    static const char sentinel[] = "AutoCAD Binary DXF\r\n\x1a";
    put_raw(d.out, sentinel, 22);
    write_header(d);
    write_classes(d);
    if (!d.out.failed) put_raw(d.out, tables.data, tables.size);
    tables.release();
    write_blocks_and_entities(d, blocks);
    put_str(d.out, 0, "EOF");
    if (d.out.failed) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for the drawing of \"%s\"", path);
    return 1;
}
