// dwgkit DWG bit streams: packed values read most significant bit first, as DWG stores them.
#include "dwgkit/dwg_bits.h"

#include <cstring>

void dwg_bits_init(dwg_bits* b, const unsigned char* data, std::size_t bytes, int version)
{
    b->data = data;
    b->end = bytes * 8;
    b->bit = 0;
    b->version = version;
    b->overrun = false;
    b->utf16 = version >= DWG_R2007;
}

// n bits (n <= 8) as an unsigned number; 0 past the end.
static unsigned take(dwg_bits* b, unsigned n)
{
    if (b->overrun || b->bit + n > b->end) {
        b->overrun = true;
        return 0;
    }
    unsigned value = 0;
    for (unsigned i = 0; i < n; ++i) {
        std::size_t at = b->bit + i;
        value = (value << 1) | ((b->data[at >> 3] >> (7 - (at & 7))) & 1u);
    }
    b->bit += n;
    return value;
}

unsigned dwg_b(dwg_bits* b) { return take(b, 1); }
unsigned dwg_bb(dwg_bits* b) { return take(b, 2); }

unsigned dwg_3b(dwg_bits* b)
{
    unsigned value = 0;
    for (int i = 0; i < 3; ++i) {
        unsigned bit = take(b, 1);
        value = (value << 1) | bit;
        if (!bit) break;
    }
    return value;
}

unsigned dwg_rc(dwg_bits* b)
{
    if (!b->overrun && b->bit + 8 <= b->end && (b->bit & 7) == 0) {
        unsigned v = b->data[b->bit >> 3];
        b->bit += 8;
        return v;
    }
    return take(b, 8);
}

unsigned dwg_rs(dwg_bits* b)
{
    unsigned lo = dwg_rc(b);
    return lo | (dwg_rc(b) << 8);
}

std::uint32_t dwg_rl(dwg_bits* b)
{
    std::uint32_t lo = dwg_rs(b);
    return lo | (std::uint32_t(dwg_rs(b)) << 16);
}

double dwg_rd(dwg_bits* b)
{
    unsigned char bytes[8];
    for (unsigned char& c : bytes) c = static_cast<unsigned char>(dwg_rc(b));
    double v;
    std::memcpy(&v, bytes, 8); // little-endian host
    return b->overrun ? 0.0 : v;
}

int dwg_bs(dwg_bits* b)
{
    switch (dwg_bb(b)) {
    case 0: return int(std::int16_t(dwg_rs(b)));
    case 1: return int(dwg_rc(b));
    case 2: return 0;
    default: return 256;
    }
}

std::int32_t dwg_bl(dwg_bits* b)
{
    switch (dwg_bb(b)) {
    case 0: return std::int32_t(dwg_rl(b));
    case 1: return std::int32_t(dwg_rc(b));
    default: return 0; // 3 is not used by any writer
    }
}

std::uint64_t dwg_bll(dwg_bits* b)
{
    unsigned n = take(b, 3);
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= std::uint64_t(dwg_rc(b)) << (8 * i);
    return v;
}

double dwg_bd(dwg_bits* b)
{
    switch (dwg_bb(b)) {
    case 0: return dwg_rd(b);
    case 1: return 1.0;
    default: return 0.0;
    }
}

// The bytes given replace the default's: 4 the low four, 6 bytes 4 and 5 and then the low four.
double dwg_dd(dwg_bits* b, double def)
{
    unsigned code = dwg_bb(b);
    if (code == 0) return def;
    if (code == 3) return dwg_rd(b);
    unsigned char bytes[8];
    std::memcpy(bytes, &def, 8);
    if (code == 2) {
        bytes[4] = static_cast<unsigned char>(dwg_rc(b));
        bytes[5] = static_cast<unsigned char>(dwg_rc(b));
    }
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(dwg_rc(b));
    double v;
    std::memcpy(&v, bytes, 8);
    return b->overrun ? 0.0 : v;
}

std::uint64_t dwg_mc_unsigned(dwg_bits* b)
{
    std::uint64_t v = 0;
    for (int shift = 0; shift < 63; shift += 7) {
        unsigned c = dwg_rc(b);
        v |= std::uint64_t(c & 0x7F) << shift;
        if (!(c & 0x80) || b->overrun) return v;
    }
    return v;
}

std::int64_t dwg_mc(dwg_bits* b)
{
    // At most eight bytes: 55 bits and a sign, so that the negation cannot overflow.
    std::uint64_t v = 0;
    for (int shift = 0; shift < 56; shift += 7) {
        unsigned c = dwg_rc(b);
        if (!(c & 0x80) || b->overrun) {
            // The last byte's 0x40 bit is the sign.
            v |= std::uint64_t(c & 0x3F) << shift;
            return (c & 0x40) ? -std::int64_t(v) : std::int64_t(v);
        }
        v |= std::uint64_t(c & 0x7F) << shift;
    }
    return std::int64_t(v);
}

std::uint32_t dwg_ms(dwg_bits* b)
{
    std::uint32_t v = 0;
    for (int shift = 0; shift < 30; shift += 15) {
        unsigned w = dwg_rs(b);
        v |= std::uint32_t(w & 0x7FFF) << shift;
        if (!(w & 0x8000) || b->overrun) return v;
    }
    return v;
}

int dwg_ot(dwg_bits* b)
{
    if (b->version < DWG_R2010) return dwg_bs(b) & 0xFFFF;
    switch (dwg_bb(b)) {
    case 0: return int(dwg_rc(b));
    case 1: return int(dwg_rc(b)) + 0x1F0;
    default: return int(dwg_rs(b));
    }
}

double dwg_bt(dwg_bits* b)
{
    if (b->version >= DWG_R2000 && dwg_b(b)) return 0.0;
    return dwg_bd(b);
}

void dwg_3bd(dwg_bits* b, double* xyz)
{
    for (int i = 0; i < 3; ++i) xyz[i] = dwg_bd(b);
}

void dwg_2rd(dwg_bits* b, double* xy)
{
    xy[0] = dwg_rd(b);
    xy[1] = dwg_rd(b);
}

void dwg_3rd(dwg_bits* b, double* xyz)
{
    for (int i = 0; i < 3; ++i) xyz[i] = dwg_rd(b);
}

void dwg_be(dwg_bits* b, double* xyz)
{
    if (b->version >= DWG_R2000 && dwg_b(b)) {
        xyz[0] = xyz[1] = 0.0;
        xyz[2] = 1.0;
        return;
    }
    dwg_3bd(b, xyz);
}

dwg_handle_ref dwg_h(dwg_bits* b, std::uint64_t ref)
{
    dwg_handle_ref h;
    h.code = take(b, 4);
    unsigned n = take(b, 4);
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = (v << 8) | dwg_rc(b);
    switch (h.code) {
    case 6: v = ref + 1; break;
    case 8: v = ref - 1; break;
    case 0xA: v = ref + v; break;
    case 0xC: v = ref - v; break;
    default: break;
    }
    h.value = b->overrun ? 0 : v;
    return h;
}

// Appends one code point as UTF-8.
static void put_utf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string dwg_t(dwg_bits* b)
{
    std::string out;
    int n = dwg_bs(b) & 0xFFFF;
    if (b->overrun || n <= 0) return out;
    std::size_t unit = b->utf16 ? 16 : 8;
    if (b->bit + std::size_t(n) * unit > b->end) {
        b->overrun = true;
        return out;
    }
    if (!b->utf16) {
        out.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i) out += char(dwg_rc(b));
        // Writers end some texts with a NUL that is not part of the text.
        while (!out.empty() && out.back() == '\0') out.pop_back();
        return out;
    }
    for (int i = 0; i < n; ++i) {
        std::uint32_t c = dwg_rs(b);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            std::uint32_t low = dwg_rs(b);
            ++i;
            if (low >= 0xDC00 && low < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            else c = '?';
        }
        if (c == 0) break;
        put_utf8(out, c);
    }
    return out;
}

int dwg_cmc(dwg_bits* b)
{
    int index = dwg_bs(b);
    if (b->version < DWG_R2004) return index;
    // From 2004 the index is kept for old readers only: the colour is in the long, by its high byte
    // (0xC0 by layer, 0xC1 by block, 0xC2 a true colour, 0xC3 an index in the low byte).
    std::uint32_t rgb = std::uint32_t(dwg_bl(b));
    unsigned flags = dwg_rc(b);
    if (flags & 1) dwg_t(b);
    if (flags & 2) dwg_t(b);
    switch (rgb >> 24) {
    case 0xC0: return 256;
    case 0xC1: return 0;
    case 0xC3: return int(rgb & 0xFF);
    default: return index ? index : 7; // a true colour: the index written beside it, or white
    }
}

int dwg_enc(dwg_bits* b, bool* book)
{
    *book = false;
    if (b->version < DWG_R2004) return dwg_bs(b);
    int value = dwg_bs(b);
    int flags = value & 0xFF00;
    int index = value & 0x1FF;
    if (flags & 0x8000) {
        // The colour's long, as in CMC: an index in its low byte when its high byte is 0xC3; a true colour
        // (0xC2) keeps the index written beside it.
        std::uint32_t rgb = std::uint32_t(dwg_bl(b));
        switch (rgb >> 24) {
        case 0xC0: index = 256; break;
        case 0xC1: index = 0; break;
        case 0xC3: index = int(rgb & 0xFF); break;
        default: break;
        }
    }
    if (flags & 0x4000) *book = true;
    if (flags & 0x2000) dwg_bl(b); // transparency
    return index;
}
