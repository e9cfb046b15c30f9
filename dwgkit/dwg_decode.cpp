// dwgkit DWG decoder: header variables, classes, the object map, the common data of objects and entities, the
// table records and the walk of the block lists, written out as the groups a binary DXF of the same drawing
// holds; the entities themselves are written by dwg_decode_entities.cpp. The DXF reader then reads the image:
// the DWG and the DXF of a drawing go through one entity parser and give the same records.
//
// Layout: the object map and classes; the object's common data; header variables;
// table records; XDATA; the walk of the block lists; the image.
#include "dwgkit/dwg_decode.h"
#include "dwgkit/dwg_decode_internal.h"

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

namespace dwgdec {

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
    const dwg_header_values& v = d.hv;
    static const char* const acad[] = {"AC1012", "AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"};
    static const int numbers[] = {DWG_R13, DWG_R14, DWG_R2000, DWG_R2004, DWG_R2007, DWG_R2010, DWG_R2013, DWG_R2018};
    dxf_header_vars h;
    h.acadver = "AC1015";
    for (int i = 0; i < 8; ++i)
        if (numbers[i] == d.version) h.acadver = acad[i];
    h.has_maint = true;
    h.maint = v.maint;
    h.codepage = codepage_name(d.c->codepage);
    std::copy(v.insbase, v.insbase + 3, h.insbase);
    std::copy(v.extmin, v.extmin + 3, h.extmin);
    std::copy(v.extmax, v.extmax + 3, h.extmax);
    std::copy(v.limmin, v.limmin + 2, h.limmin);
    std::copy(v.limmax, v.limmax + 2, h.limmax);
    h.ltscale = v.ltscale;
    h.attmode = v.attmode;
    h.textsize = v.textsize;
    h.textstyle = name_in(d.styles, v.textstyle);
    h.clayer = name_in(d.layers, v.clayer);
    h.has_celtype = true;
    h.celtype = name_in(d.ltypes, v.celtype);
    h.cecolor = v.cecolor;
    h.dimscale = v.dimscale;
    h.elevation = v.elevation;
    h.thickness = v.thickness;
    h.lunits = v.lunits;
    h.luprec = v.luprec;
    h.menu = v.menu;
    h.aunits = v.aunits;
    h.auprec = v.auprec;
    h.has_pdmode = true;
    h.pdmode = v.pdmode;
    h.pdsize = v.pdsize;
    h.has_tilemode = true;
    h.tilemode = v.tilemode;
    h.has_angbase = true;
    h.angbase = v.angbase;
    h.angdir = v.angdir;
    h.has_ucs = true;
    std::copy(v.ucsorg, v.ucsorg + 3, h.ucsorg);
    std::copy(v.ucsxdir, v.ucsxdir + 3, h.ucsxdir);
    std::copy(v.ucsydir, v.ucsydir + 3, h.ucsydir);
    h.has_handseed = true;
    h.handseed = v.handseed;
    h.has_insunits = d.version >= DWG_R2000;
    h.insunits = v.insunits;
    put_header_section(d.out, h);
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

} // namespace dwgdec

using namespace dwgdec;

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
