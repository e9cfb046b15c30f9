// dwgkit DWG: the binary DXF writer the DWG decoders share (see dwg_dxfout.h).
#include "dwgkit/dwg_dxfout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Builds a binary DXF image by appending groups, each a two-byte code followed by its value, to
// the buffer in o.b. The typed writers put the code first and then the value's bytes, and every
// byte goes through put_raw. The first failed append sets o.failed and later appends are skipped,
// so callers can write many groups and test the flag once at the end. The header section is
// composed from these same writers.
void put_raw(dxf_out& o, const void* p, std::size_t n)
{
    if (!o.failed && !o.b->append(p, n)) o.failed = true;
}

void put_code(dxf_out& o, int code)
{
    // The code takes exactly two bytes in the machine's own byte order, as do the numeric values
    // below.
    std::int16_t c = std::int16_t(code);
    put_raw(o, &c, 2);
}

void put_str(dxf_out& o, int code, const std::string& s)
{
    put_code(o, code);
    std::size_t n = s.size();
    const char* nul = static_cast<const char*>(std::memchr(s.data(), 0, n));
    // A NUL ends the value in the image, so bytes after an embedded one would be taken for the
    // next group: "AB", NUL, "C" is written as "AB" and one NUL.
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
    // long may be 64 bits wide, but the group holds four bytes, so higher bits are dropped.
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
    // Each axis is a group of its own: code 210 with three axes gives 210, 220 and 230.
    for (int i = 0; i < axes; ++i) put_dbl(o, code + 10 * i, p[i]);
}

void put_hex(dxf_out& o, int code, std::uint64_t h)
{
    // 64 bits need at most 16 hex digits and a NUL, so 20 bytes suffice.
    char text[20];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(h));
    put_str(o, code, text);
}

void put_chunks(dxf_out& o, int code, const std::string& bytes)
{
    // Every chunk repeats the code and has its own length byte: 300 bytes become chunks of 127,
    // 127 and 46. Empty input writes no group.
    for (std::size_t at = 0; at < bytes.size(); at += 127) {
        std::size_t n = std::min<std::size_t>(127, bytes.size() - at);
        put_code(o, code);
        unsigned char len = static_cast<unsigned char>(n);
        put_raw(o, &len, 1);
        put_raw(o, bytes.data() + at, n);
    }
}

void put_header_section(dxf_out& o, const dxf_header_vars& h)
{
    put_str(o, 0, "SECTION");
    put_str(o, 2, "HEADER");
    // Group 9 names a variable; the groups up to the next 9 are its value, so each name must
    // directly precede its value.
    auto var = [&o](const char* name) { put_str(o, 9, name); };
    var("$ACADVER");
    put_str(o, 1, h.acadver);
    if (h.has_maint) {
        var("$ACADMAINTVER");
        put_i16(o, 70, h.maint);
    }
    if (!h.codepage.empty()) {
        var("$DWGCODEPAGE");
        put_str(o, 3, h.codepage);
    }
    var("$INSBASE");
    put_pt(o, 10, h.insbase);
    var("$EXTMIN");
    put_pt(o, 10, h.extmin);
    var("$EXTMAX");
    put_pt(o, 10, h.extmax);
    var("$LIMMIN");
    // The limits are arrays of two doubles, so the default of three axes would read past their
    // end.
    put_pt(o, 10, h.limmin, 2);
    var("$LIMMAX");
    put_pt(o, 10, h.limmax, 2);
    var("$LTSCALE");
    put_dbl(o, 40, h.ltscale);
    var("$ATTMODE");
    put_i16(o, 70, h.attmode);
    var("$TEXTSIZE");
    put_dbl(o, 40, h.textsize);
    var("$TEXTSTYLE");
    put_str(o, 7, h.textstyle);
    var("$CLAYER");
    put_str(o, 8, h.clayer);
    // This flag governs the current colour as well as the linetype.
    if (h.has_celtype) {
        var("$CELTYPE");
        put_str(o, 6, h.celtype);
        var("$CECOLOR");
        put_i16(o, 62, h.cecolor);
    }
    var("$DIMSCALE");
    put_dbl(o, 40, h.dimscale);
    var("$ELEVATION");
    put_dbl(o, 40, h.elevation);
    var("$THICKNESS");
    put_dbl(o, 40, h.thickness);
    var("$LUNITS");
    put_i16(o, 70, h.lunits);
    var("$LUPREC");
    put_i16(o, 70, h.luprec);
    var("$MENU");
    put_str(o, 1, h.menu);
    var("$AUNITS");
    put_i16(o, 70, h.aunits);
    var("$AUPREC");
    put_i16(o, 70, h.auprec);
    if (h.has_pdmode) {
        var("$PDMODE");
        put_i16(o, 70, h.pdmode);
        var("$PDSIZE");
        put_dbl(o, 40, h.pdsize);
    }
    if (h.has_tilemode) {
        var("$TILEMODE");
        put_i16(o, 70, h.tilemode);
    }
    if (h.has_angbase) {
        var("$ANGBASE");
        put_dbl(o, 50, h.angbase);
        var("$ANGDIR");
        put_i16(o, 70, h.angdir);
    }
    if (h.has_ucs) {
        var("$UCSORG");
        put_pt(o, 10, h.ucsorg);
        var("$UCSXDIR");
        put_pt(o, 10, h.ucsxdir);
        var("$UCSYDIR");
        put_pt(o, 10, h.ucsydir);
    }
    if (h.has_handseed) {
        var("$HANDSEED");
        put_hex(o, 5, h.handseed);
    }
    if (h.has_insunits) {
        var("$INSUNITS");
        put_i16(o, 70, h.insunits);
    }
    put_str(o, 0, "ENDSEC");
}
