// dwgkit DWG container of 2007 (AC1021): the Reed-Solomon coded file header and pages, the compression of
// 2007, the pages map and sections map, and the assembly of the named logical sections into a
// dwg_container.
//
// Every page is stored as interleaved Reed-Solomon code words: the system pages (file header, pages map,
// sections map) as (255,239) words, the data pages as (255,251) words. Each word is checked and, within
// what its parity allows, corrected; a word beyond repair ends the reading with DWG_CONTAINER_DAMAGED.
#include "dwgkit/dwg_container.h"
#include "dwgkit/dwg_container_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t rs_header_offset = 0x80;    // the coded file header
constexpr std::size_t rs_header_size = 0x3D8;     // its bytes in the file
constexpr std::size_t file_header_size = 0x110;   // the decoded file header
constexpr std::uint64_t pages_base = 0x480;       // the pages map's offsets count from here
constexpr std::uint64_t max_system_size = 0x800000; // a pages or sections map (writers stay far below)
// A compressed data page decompresses into at most this (writers use up to about 0x11000).
constexpr std::uint64_t max_page_size = 0x20000;
constexpr std::uint64_t max_correction = 16;        // copies of a system page's data

// ---------------------------------------------------------------------------------------------------------
// Reed-Solomon code words over GF(256).
// ---------------------------------------------------------------------------------------------------------

// The field of one primitive polynomial: powers of alpha and their logarithms.
struct gf256 {
    unsigned char exp[512];
    int log[256];
    explicit gf256(unsigned polynomial)
    {
        unsigned v = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = exp[i + 255] = (unsigned char)v;
            log[v] = i;
            v <<= 1;
            if (v & 0x100) v ^= polynomial;
        }
        exp[510] = exp[0];
        exp[511] = exp[1];
        log[0] = -1;
    }
    unsigned mul(unsigned a, unsigned b) const
    {
        if (a == 0 || b == 0) return 0;
        return exp[log[a] + log[b]];
    }
    unsigned inverse(unsigned a) const { return exp[255 - log[a]]; }
};

// Products by the roots alpha^1 to alpha^16, for the syndromes: one look-up per byte and root.
struct root_products {
    unsigned char by[16][256];
    explicit root_products(const gf256& f)
    {
        for (int j = 0; j < 16; ++j)
            for (unsigned v = 0; v < 256; ++v) by[j][v] = (unsigned char)f.mul(v, f.exp[j + 1]);
    }
};

// The system pages' words (16 parity bytes) and the data pages' words (4 parity bytes) use two fields.
const gf256 field_239(0x169);
const gf256 field_251(0x11D);
const root_products roots_239(field_239);
const root_products roots_251(field_251);

// One code word in the order the file keeps it: the k data bytes, then the parity bytes. As a polynomial,
// parity byte m is the coefficient of x^m and data byte i that of x^(i + parity); the roots of the
// generator are alpha^1 to alpha^parity.
// A word can have up to parity/2 wrong bytes put right, but the more it repairs the likelier a badly
// damaged word passes as another word: with 4 parity bytes about half of all words lie within two bytes of
// some word. The data pages' words are therefore repaired of one wrong byte only, and two or three are
// refused (a damaged word passes then once in about 65000); the system pages' 16 parity bytes afford 8.
struct rs_code {
    const gf256* field;
    const root_products* roots;
    int k;           // data bytes of a word
    int parity;      // 255 - k
    int max_repair;  // wrong bytes put right at most
};

const rs_code code_239 = {&field_239, &roots_239, 239, 16, 8};
const rs_code code_251 = {&field_251, &roots_251, 251, 4, 1};

// The syndromes of word: its polynomial at alpha^1 to alpha^parity (Horner from the highest power, which
// is the last data byte). True when all are zero.
bool rs_syndromes(const unsigned char* word, const rs_code& code, unsigned* syndromes)
{
    bool whole = true;
    for (int j = 0; j < code.parity; ++j) {
        const unsigned char* by = code.roots->by[j];
        unsigned s = 0;
        for (int i = code.k - 1; i >= 0; --i) s = by[s] ^ word[i];
        for (int m = code.parity - 1; m >= 0; --m) s = by[s] ^ word[code.k + m];
        syndromes[j] = s;
        whole = whole && s == 0;
    }
    return whole;
}

// The coefficient of x^power in word (data first, as stored).
inline unsigned char& coefficient(unsigned char* word, const rs_code& code, int power)
{
    return power < code.parity ? word[code.k + power] : word[power - code.parity];
}

// Corrects word in place: true when it was whole or is repaired (at most max_repair wrong bytes), false
// when it is beyond repair. Berlekamp-Massey for the error locator, a search of its roots, Forney for the values.
bool rs_correct(unsigned char* word, const rs_code& code)
{
    const gf256& f = *code.field;
    const int n2 = code.parity;
    unsigned syndromes[16];
    if (rs_syndromes(word, code, syndromes)) return true;

    // Berlekamp-Massey: the locator lambda of the fewest errors that explain the syndromes.
    unsigned lambda[17] = {1}, prior[17] = {1}, scratch[17];
    int errors = 0, shift = 1;
    unsigned last = 1;
    for (int r = 0; r < n2; ++r) {
        unsigned delta = syndromes[r];
        for (int i = 1; i <= errors; ++i) delta ^= f.mul(lambda[i], syndromes[r - i]);
        if (delta == 0) {
            ++shift;
            continue;
        }
        std::memcpy(scratch, lambda, sizeof lambda);
        unsigned scale = f.mul(delta, f.inverse(last));
        for (int i = 0; i + shift <= n2 && i <= 16 - shift; ++i) lambda[i + shift] ^= f.mul(scale, prior[i]);
        if (2 * errors <= r) {
            errors = r + 1 - errors;
            std::memcpy(prior, scratch, sizeof prior);
            last = delta;
            shift = 1;
        } else {
            ++shift;
        }
    }
    if (errors > code.max_repair) return false;

    // The roots of lambda: alpha^-p for each wrong power p.
    int positions[8];
    int found = 0;
    for (int p = 0; p < 255; ++p) {
        unsigned x = f.exp[(255 - p) % 255];
        unsigned v = 0;
        for (int i = errors; i >= 0; --i) v = f.mul(v, x) ^ lambda[i];
        if (v == 0) {
            if (found == 8) return false;
            positions[found++] = p;
        }
    }
    if (found != errors) return false;

    // Forney: omega = syndromes * lambda mod x^parity. With the generator's roots starting at alpha^1 the
    // error at power p (X = alpha^p) is omega(1/X) / lambda'(1/X).
    unsigned omega[16] = {0};
    for (int i = 0; i < n2; ++i)
        for (int j = 0; j <= errors && j <= i; ++j) omega[i] ^= f.mul(syndromes[i - j], lambda[j]);
    for (int e = 0; e < found; ++e) {
        int p = positions[e];
        unsigned x_inv = f.exp[(255 - p) % 255];
        unsigned num = 0;
        for (int i = n2 - 1; i >= 0; --i) num = f.mul(num, x_inv) ^ omega[i];
        unsigned den = 0;
        for (int i = 1; i <= errors; i += 2) {  // the formal derivative keeps the odd terms
            unsigned term = lambda[i];
            for (int k = 0; k < i - 1; ++k) term = f.mul(term, x_inv);
            den ^= term;
        }
        if (den == 0) return false;
        coefficient(word, code, p) ^= (unsigned char)f.mul(num, f.inverse(den));
    }
    // A repair that leaves syndromes is a miscorrection: the word is beyond repair.
    return rs_syndromes(word, code, syndromes);
}

// ---------------------------------------------------------------------------------------------------------
// The reading of one file.
// ---------------------------------------------------------------------------------------------------------

struct page_entry {
    std::int64_t id;        // page id (the sections map's reference)
    std::uint64_t address;  // file offset
    std::uint64_t size;     // bytes in the file
    bool used;              // already read into a section
};

struct r2007_read {
    const unsigned char* data;
    std::size_t size;
    char* detail;
    std::size_t detail_size;
    kit_buf<page_entry> pages;  // the pages map, sorted by id
};

int damaged(r2007_read& r, const char* format, ...) __attribute__((format(printf, 2, 3)));
int damaged(r2007_read& r, const char* format, ...)
{
    if (r.detail && r.detail_size > 0) {
        std::va_list args;
        va_start(args, format);
        std::vsnprintf(r.detail, r.detail_size, format, args);
        va_end(args);
    }
    return DWG_CONTAINER_DAMAGED;
}

int no_memory(r2007_read& r)
{
    if (r.detail && r.detail_size > 0) std::snprintf(r.detail, r.detail_size, "out of memory");
    return DWG_CONTAINER_NO_MEMORY;
}

// De-interleaves blocks code words from src (word b is src[b], src[b + blocks], ...), corrects each and
// writes their data bytes one word after another into out (blocks * k bytes). False with the number of the
// first word beyond repair in *bad. With broken (blocks flags) it goes on past such words and flags each.
bool rs_decode(const unsigned char* src, std::size_t blocks, const rs_code& code, unsigned char* out, std::size_t* bad,
               unsigned char* broken = nullptr)
{
    unsigned char word[255];
    bool whole = true;
    for (std::size_t b = 0; b < blocks; ++b) {
        for (int j = 0; j < 255; ++j) word[j] = src[std::size_t(j) * blocks + b];
        bool good = rs_correct(word, code);
        if (!good && whole) *bad = b;
        whole = whole && good;
        if (broken) broken[b] = !good;
        else if (!good) return false;
        std::memcpy(out + b * std::size_t(code.k), word, std::size_t(code.k));
    }
    return whole;
}

// ---------------------------------------------------------------------------------------------------------
// The compression of 2007.
// ---------------------------------------------------------------------------------------------------------

// A literal run is stored with its bytes in a shuffled order: in blocks of 32 bytes whose 8-byte quarters
// come last first, and a shorter rest in the pieces below, each row the pieces of one rest length in output
// order as {input offset, bytes}; pieces of 2 and 3 bytes are stored backwards.
struct literal_piece {
    unsigned char from;
    unsigned char bytes;
};
const literal_piece literal_rest[32][6] = {
    {},
    {{0, 1}},
    {{0, 2}},
    {{0, 3}},
    {{0, 4}},
    {{4, 1}, {0, 4}},
    {{5, 1}, {1, 4}, {0, 1}},
    {{5, 2}, {1, 4}, {0, 1}},
    {{0, 8}},
    {{8, 1}, {0, 8}},
    {{9, 1}, {1, 8}, {0, 1}},
    {{9, 2}, {1, 8}, {0, 1}},
    {{8, 4}, {0, 8}},
    {{12, 1}, {8, 4}, {0, 8}},
    {{13, 1}, {9, 4}, {1, 8}, {0, 1}},
    {{13, 2}, {9, 4}, {1, 8}, {0, 1}},
    {{8, 8}, {0, 8}},
    {{9, 8}, {8, 1}, {0, 8}},
    {{17, 1}, {9, 8}, {1, 8}, {0, 1}},
    {{16, 3}, {8, 8}, {0, 8}},
    {{16, 4}, {8, 8}, {0, 8}},
    {{20, 1}, {16, 4}, {8, 8}, {0, 8}},
    {{20, 2}, {16, 4}, {8, 8}, {0, 8}},
    {{20, 3}, {16, 4}, {8, 8}, {0, 8}},
    {{16, 8}, {8, 8}, {0, 8}},
    {{17, 8}, {16, 1}, {8, 8}, {0, 8}},
    {{25, 1}, {17, 8}, {16, 1}, {8, 8}, {0, 8}},
    {{25, 2}, {17, 8}, {16, 1}, {8, 8}, {0, 8}},
    {{24, 4}, {16, 8}, {8, 8}, {0, 8}},
    {{28, 1}, {24, 4}, {16, 8}, {8, 8}, {0, 8}},
    {{28, 2}, {24, 4}, {16, 8}, {8, 8}, {0, 8}},
    {{30, 1}, {26, 4}, {18, 8}, {10, 8}, {2, 8}, {0, 2}},
};

// Copies a literal run of count bytes from src to dst in the stored order.
void copy_literal(const unsigned char* src, unsigned char* dst, std::size_t count)
{
    for (; count >= 32; count -= 32, src += 32, dst += 32)
        for (int q = 0; q < 4; ++q) std::memcpy(dst + 8 * q, src + 24 - 8 * q, 8);
    for (const literal_piece& p : literal_rest[count]) {
        if (p.bytes == 0) break;
        if (p.bytes == 2 || p.bytes == 3)
            for (int i = 0; i < p.bytes; ++i) dst[i] = src[p.from + p.bytes - 1 - i];
        else
            std::memcpy(dst, src + p.from, p.bytes);
        dst += p.bytes;
    }
}

// The compressed input; reads past its end set failed and give 0.
struct lz_input {
    const unsigned char* p;
    std::size_t left;
    bool failed;
    unsigned byte()
    {
        if (left == 0) {
            failed = true;
            return 0;
        }
        --left;
        return *p++;
    }
};

// The length of a literal run from its opcode: 8 more than the opcode, continued by a byte and then
// 16-bit words while they are all ones.
std::size_t literal_length(lz_input& in, unsigned opcode)
{
    std::size_t length = opcode + 8;
    if (length != 0x17) return length;
    unsigned n = in.byte();
    length += n;
    if (n != 0xFF) return length;
    do {
        n = in.byte();
        n |= in.byte() << 8;
        length += n;
    } while (n == 0xFFFF && !in.failed);
    return length;
}

// One back reference from its opcode: length and offset; the opcode becomes the byte whose low bits
// carry the count of literal bytes after it.
void back_reference(lz_input& in, unsigned* opcode, std::size_t* length, std::size_t* offset)
{
    unsigned op = *opcode;
    switch (op >> 4) {
    case 0: {
        *length = (op & 0x0F) + 0x13;
        *offset = in.byte();
        op = in.byte();
        *length += (op >> 3) & 0x10;
        *offset += ((op & 0x78) << 5) + 1;
        break;
    }
    case 1: {
        *length = (op & 0x0F) + 3;
        *offset = in.byte();
        op = in.byte();
        *offset += ((op & 0xF8) << 5) + 1;
        break;
    }
    case 2: {
        *offset = in.byte();
        *offset |= std::size_t(in.byte()) << 8;
        *length = op & 7;
        if ((op & 8) == 0) {
            op = in.byte();
            *length += op & 0xF8;
        } else {
            ++*offset;
            *length += std::size_t(in.byte()) << 3;
            op = in.byte();
            *length += (std::size_t(op & 0xF8) << 8) + 0x100;
        }
        break;
    }
    default: {
        *length = op >> 4;
        *offset = op & 0x0F;
        op = in.byte();
        *offset += ((op & 0xF8) << 1) + 1;
        break;
    }
    }
    *opcode = op;
}

}  // namespace

// Repairs one code word of the 2007 container in place (see dwg_container_check.h).
bool dwg_rs_correct(unsigned char* word, int k)
{
    if (k == 239) return rs_correct(word, code_239);
    if (k == 251) return rs_correct(word, code_251);
    return false;
}

// Decompresses one page compressed as 2007 compresses (see dwg_container_check.h).
long dwg_decompress_r2007(const unsigned char* src, std::size_t in_size, unsigned char* out, std::size_t out_size,
                     const char** why)
{
    lz_input in{src, in_size, false};
    std::size_t pos = 0;
    std::size_t length = 0;
    unsigned opcode = in.byte();
    if (in.failed) {
        *why = "no compressed data";
        return -1;
    }
    if ((opcode & 0xF0) == 0x20) {  // the stream opens with a back reference of nothing
        in.byte();
        in.byte();
        length = in.byte() & 7;
    }
    while (!in.failed && in.left > 0) {
        if (length == 0) length = literal_length(in, opcode);
        if (in.failed) break;
        if (length > in.left) {
            *why = "a literal run past the page's data";
            return -1;
        }
        if (length > out_size - pos) {
            *why = "a literal run past the declared size";
            return -1;
        }
        copy_literal(in.p, out + pos, length);
        in.p += length;
        in.left -= length;
        pos += length;
        length = 0;
        if (in.left == 0) break;
        opcode = in.byte();
        std::size_t offset = 0;
        back_reference(in, &opcode, &length, &offset);
        for (;;) {
            if (in.failed) break;
            if (offset > pos) {
                *why = "a back reference before the start of the page";
                return -1;
            }
            if (length > out_size - pos) {
                *why = "a back reference past the declared size";
                return -1;
            }
            for (std::size_t i = 0; i < length; ++i, ++pos) out[pos] = out[pos - offset];
            length = opcode & 7;
            if (length != 0 || in.left == 0) break;
            opcode = in.byte();
            if ((opcode >> 4) == 0) break;
            if ((opcode >> 4) == 0x0F) opcode &= 0x0F;
            back_reference(in, &opcode, &length, &offset);
        }
    }
    if (in.failed) {
        *why = "the page's data ends inside an instruction";
        return -1;
    }
    return long(pos);
}

namespace {

// ---------------------------------------------------------------------------------------------------------
// The file header and the system pages.
// ---------------------------------------------------------------------------------------------------------

// The fields of the decoded file header this reader uses.
struct r2007_file_header {
    std::uint64_t pages_map_offset;     // from 0x480
    std::uint64_t pages_map_correction; // copies of its data
    std::uint64_t pages_map_size_comp;
    std::uint64_t pages_map_size_uncomp;
    std::uint64_t sections_map_id;      // its page in the pages map
    std::uint64_t sections_map_size_comp;
    std::uint64_t sections_map_size_uncomp;
    std::uint64_t sections_map_correction;
};

// Decodes the file header at 0x80: three (255,239) words, then a small header of its own (CRC, key,
// compressed CRC, compressed and plain lengths) before the 0x110 bytes of fields.
int read_file_header(r2007_read& r, r2007_file_header* h)
{
    if (r.size < rs_header_offset + rs_header_size)
        return damaged(r, "file of %zu bytes too short for a 2007 file header", r.size);
    unsigned char decoded[3 * 239];
    std::size_t bad = 0;
    if (!rs_decode(r.data + rs_header_offset, 3, code_239, decoded, &bad))
        return damaged(r, "file header at offset 0x80: code word %zu beyond repair", bad);
    std::int32_t comp_length = std::int32_t(dwg_le32(decoded + 24));
    unsigned char fields[file_header_size];
    if (comp_length > 0) {
        if (std::size_t(comp_length) > sizeof decoded - 32)
            return damaged(r, "file header at offset 0x80: compressed length %d too large", comp_length);
        const char* why = "";
        long got = dwg_decompress_r2007(decoded + 32, std::size_t(comp_length), fields, sizeof fields, &why);
        if (got < 0) return damaged(r, "file header at offset 0x80: %s", why);
        if (std::size_t(got) != sizeof fields)
            return damaged(r, "file header at offset 0x80: decompresses to %ld bytes, not %zu", got,
                           sizeof fields);
    } else {
        std::memcpy(fields, decoded + 32, sizeof fields);
    }
    auto field = [&](int index) { return dwg_le64(fields + 8 * index); };
    h->pages_map_correction = field(3);
    h->pages_map_offset = field(7);
    h->pages_map_size_comp = field(10);
    h->pages_map_size_uncomp = field(11);
    h->sections_map_size_comp = field(22);
    h->sections_map_id = field(24);
    h->sections_map_size_uncomp = field(25);
    h->sections_map_correction = field(27);
    return 0;
}

// Reads the system page at file offset address: its data (size_comp bytes, repeated correction times)
// coded in (255,239) words, compressed when size_comp < size_uncomp. 0, DAMAGED or NO_MEMORY.
int read_system_page(r2007_read& r, const char* name, std::uint64_t address, std::uint64_t size_comp,
                     std::uint64_t size_uncomp, std::uint64_t correction, kit_bytes* out)
{
    if (size_uncomp == 0 || size_uncomp > max_system_size || size_comp > max_system_size)
        return damaged(r, "%s: sizes %llu and %llu out of range", name, (unsigned long long)size_comp,
                       (unsigned long long)size_uncomp);
    if (correction == 0 || correction > max_correction)
        return damaged(r, "%s: %llu copies of its data", name, (unsigned long long)correction);
    std::uint64_t stored = ((size_comp + 7) & ~std::uint64_t(7)) * correction;
    std::uint64_t blocks = (stored + 238) / 239;
    std::uint64_t coded = blocks * 255;
    if (address > r.size || coded > r.size - address)
        return damaged(r, "%s at offset 0x%llX: %llu coded bytes past the end of the file", name,
                       (unsigned long long)address, (unsigned long long)coded);
    kit_bytes decoded, broken;
    if (!decoded.resize(std::size_t(blocks * 239)) || !broken.resize(std::size_t(blocks))) return no_memory(r);
    std::size_t bad = 0;
    if (!rs_decode(r.data + address, std::size_t(blocks), code_239, decoded.data, &bad, broken.data)) {
        // The data is stored correction times over; the first copy whose words are all whole serves.
        std::uint64_t copy_size = (size_comp + 7) & ~std::uint64_t(7);
        std::uint64_t chosen = correction;
        for (std::uint64_t c = 0; c < correction && chosen == correction && size_comp > 0; ++c) {
            std::uint64_t first = c * copy_size / 239, last = (c * copy_size + size_comp - 1) / 239;
            bool whole = true;
            for (std::uint64_t b = first; b <= last && whole; ++b) whole = !broken[std::size_t(b)];
            if (whole) chosen = c;
        }
        if (chosen == correction)
            return damaged(r, "%s at offset 0x%llX: code word %zu beyond repair in every copy", name,
                           (unsigned long long)address, bad);
        std::memmove(decoded.data, decoded.data + chosen * copy_size, std::size_t(size_comp));
    }
    if (!out->resize(std::size_t(size_uncomp))) return no_memory(r);
    if (size_comp >= size_uncomp) {
        std::memcpy(out->data, decoded.data, std::size_t(size_uncomp));
        return 0;
    }
    const char* why = "";
    long got = dwg_decompress_r2007(decoded.data, std::size_t(size_comp), out->data, out->size, &why);
    if (got < 0) return damaged(r, "%s at offset 0x%llX: %s", name, (unsigned long long)address, why);
    if (std::uint64_t(got) != size_uncomp)
        return damaged(r, "%s at offset 0x%llX: decompresses to %ld bytes, not %llu", name,
                       (unsigned long long)address, got, (unsigned long long)size_uncomp);
    return 0;
}

// Parses the pages map into r.pages: pairs of (size, id); the pages follow one another from 0x480.
int parse_pages_map(r2007_read& r, const kit_bytes& map)
{
    std::uint64_t address = pages_base;
    for (std::size_t i = 0; i + 16 <= map.size; i += 16) {
        std::uint64_t size = dwg_le64(map.data + i);
        std::int64_t id = std::int64_t(dwg_le64(map.data + i + 8));
        if (size == 0 || size > r.size)
            return damaged(r, "pages map: page %lld of %llu bytes", (long long)id, (unsigned long long)size);
        if (address >= r.size)
            return damaged(r, "pages map: page %lld starts at offset 0x%llX, past the end of the file",
                           (long long)id, (unsigned long long)address);
        if (!r.pages.push(page_entry{id, address, size, false})) return no_memory(r);
        address += size;
    }
    // Sorted by id for the look-ups; an id twice is a damaged map.
    page_entry* e = r.pages.data;
    std::size_t n = r.pages.size;
    auto before = [](const page_entry& a, const page_entry& b) { return a.id < b.id; };
    if (!std::is_sorted(e, e + n, before)) std::sort(e, e + n, before);
    for (std::size_t k = 1; k < n; ++k)
        if (e[k - 1].id == e[k].id) return damaged(r, "pages map: page %lld listed twice", (long long)e[k].id);
    return 0;
}

// The pages map entry of page id, or null (r.pages is sorted by id).
page_entry* find_page(r2007_read& r, std::int64_t id)
{
    page_entry* end = r.pages.data + r.pages.size;
    page_entry* e = std::lower_bound(r.pages.data, end, id,
                                     [](const page_entry& p, std::int64_t v) { return p.id < v; });
    return e != end && e->id == id ? e : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The data pages and the logical sections.
// ---------------------------------------------------------------------------------------------------------

// One page of a section, from the sections map.
struct section_page {
    std::uint64_t offset;       // in the section
    std::int64_t id;            // in the pages map
    std::uint64_t size_uncomp;
    std::uint64_t size_comp;
};

// The coded bytes of a data page of size_comp bytes: (255,251) words over its data rounded up to 8 bytes.
std::uint64_t coded_size(std::uint64_t size_comp)
{
    std::uint64_t stored = (size_comp + 7) & ~std::uint64_t(7);
    return (stored + 250) / 251 * 255;
}

// Page k of a section's page list in the sections map.
section_page page_at(const unsigned char* list, std::uint64_t k)
{
    const unsigned char* e = list + k * 56;
    return section_page{dwg_le64(e), std::int64_t(dwg_le64(e + 16)), dwg_le64(e + 24), dwg_le64(e + 32)};
}

// Checks one page of a section of section_size bytes against the pages map and the file, and marks it
// used. 0 or DWG_CONTAINER_DAMAGED.
int check_page(r2007_read& r, const char* name, const section_page& page, std::uint64_t section_size)
{
    long long id = (long long)page.id;
    if (page.offset >= section_size)
        return damaged(r, "section %s: page %lld starts at %llu, past the section's %llu bytes", name, id,
                       (unsigned long long)page.offset, (unsigned long long)section_size);
    if (page.size_comp > r.size || page.size_uncomp == 0)
        return damaged(r, "section %s: page %lld: sizes %llu and %llu out of range", name, id,
                       (unsigned long long)page.size_comp, (unsigned long long)page.size_uncomp);
    // A stored page holds its bytes in the file; a compressed one stays within the page size writers use.
    if (page.size_comp < page.size_uncomp && page.size_uncomp > max_page_size)
        return damaged(r, "section %s: page %lld of %llu bytes, more than a page holds", name, id,
                       (unsigned long long)page.size_uncomp);
    page_entry* entry = find_page(r, page.id);
    if (!entry) return damaged(r, "section %s: page %lld is not in the pages map", name, id);
    if (entry->used) return damaged(r, "section %s: page %lld is used twice", name, id);
    entry->used = true;
    std::uint64_t coded = coded_size(page.size_comp);
    if (coded > entry->size || coded > r.size - entry->address)
        return damaged(r, "section %s: page %lld at offset 0x%llX: %llu coded bytes past the page", name, id,
                       (unsigned long long)entry->address, (unsigned long long)coded);
    return 0;
}

// Reads one checked data page into section[page.offset, + size_uncomp) (cut at the section's end).
int read_data_page(r2007_read& r, const char* name, const section_page& page, kit_bytes* section,
                   kit_bytes* scratch)
{
    const page_entry* entry = find_page(r, page.id);
    unsigned long long at = (unsigned long long)entry->address;
    std::uint64_t blocks = coded_size(page.size_comp) / 255;
    if (!scratch->resize(std::size_t(blocks * 251))) return no_memory(r);
    std::size_t bad = 0;
    if (!rs_decode(r.data + entry->address, std::size_t(blocks), code_251, scratch->data, &bad))
        return damaged(r, "section %s: page %lld at offset 0x%llX: code word %zu beyond repair", name,
                       (long long)page.id, at, bad);
    std::size_t room = section->size - std::size_t(page.offset);
    unsigned char* out = section->data + page.offset;
    if (page.size_comp >= page.size_uncomp) {
        std::size_t n = std::size_t(page.size_uncomp < room ? page.size_uncomp : room);
        std::memcpy(out, scratch->data, n);
        return 0;
    }
    // The page decompresses into its own size; only the section's part of it is kept.
    kit_bytes whole;
    if (!whole.resize(std::size_t(page.size_uncomp))) return no_memory(r);
    const char* why = "";
    long got = dwg_decompress_r2007(scratch->data, std::size_t(page.size_comp), whole.data, whole.size, &why);
    if (got < 0)
        return damaged(r, "section %s: page %lld at offset 0x%llX: %s", name, (long long)page.id, at, why);
    if (std::uint64_t(got) != page.size_uncomp)
        return damaged(r, "section %s: page %lld at offset 0x%llX: decompresses to %ld bytes, not %llu", name,
                       (long long)page.id, at, got, (unsigned long long)page.size_uncomp);
    std::size_t keep = whole.size < room ? whole.size : room;
    std::memcpy(out, whole.data, keep);
    return 0;
}

kit_bytes* section_buffer(dwg_container* out, const char* name)
{
    if (std::strcmp(name, "AcDb:Header") == 0) return &out->header;
    if (std::strcmp(name, "AcDb:Classes") == 0) return &out->classes;
    if (std::strcmp(name, "AcDb:Handles") == 0) return &out->handles;
    if (std::strcmp(name, "AcDb:AcDbObjects") == 0) return &out->objects;
    if (std::strcmp(name, "AcDb:AuxHeader") == 0) return &out->aux_header;
    return nullptr;
}

// Walks the sections map: per section eight 64-bit fields (data size, page size, encryption, hash, name
// length, unknown, encoding, page count), its UTF-16 name, then per page seven 64-bit fields (offset, size,
// id, plain size, compressed size, checksum, CRC).
int read_sections(r2007_read& r, const kit_bytes& map, dwg_container* out)
{
    std::size_t i = 0;
    kit_bytes scratch;
    while (map.size - i >= 64) {
        const unsigned char* d = map.data + i;
        std::uint64_t data_size = dwg_le64(d);
        std::uint64_t encrypted = dwg_le64(d + 16);
        std::uint64_t name_length = dwg_le64(d + 32);
        std::uint64_t page_count = dwg_le64(d + 56);
        i += 64;
        if (name_length > map.size - i || name_length % 2)
            return damaged(r, "sections map: a name of %llu bytes past the map", (unsigned long long)name_length);
        char name[65];
        std::size_t n = 0;
        for (std::size_t k = 0; k + 1 < name_length && n < 64; k += 2) {
            unsigned c = map.data[i + k] | map.data[i + k + 1] << 8;
            if (c == 0) break;
            name[n++] = c < 0x80 ? char(c) : '?';
        }
        name[n] = 0;
        i += std::size_t(name_length);
        if (page_count > (map.size - i) / 56)
            return damaged(r, "sections map: section %s lists %llu pages past the map", name,
                           (unsigned long long)page_count);
        const unsigned char* list = map.data + i;
        i += std::size_t(page_count) * 56;
        kit_bytes* buffer = section_buffer(out, name);
        if (!buffer || page_count == 0) continue;
        if (buffer->size) return damaged(r, "sections map: section %s listed twice", name);
        if (encrypted == 1) return damaged(r, "section %s is encrypted", name);
        if (page_count > r.pages.size)
            return damaged(r, "sections map: section %s lists %llu pages, the pages map has %zu", name,
                           (unsigned long long)page_count, r.pages.size);
        // Every page is checked before anything is allocated: it is in the pages map, serves this place
        // only, its coded data lie inside its page, and together the pages can hold the section.
        std::uint64_t bound = 0;
        for (std::uint64_t k = 0; k < page_count; ++k) {
            section_page page = page_at(list, k);
            int rc = check_page(r, name, page, data_size);
            if (rc != 0) return rc;
            bound += page.size_uncomp;
        }
        if (data_size > bound)
            return damaged(r, "sections map: section %s of %llu bytes cannot fit its pages", name,
                           (unsigned long long)data_size);
        if (!buffer->resize(std::size_t(data_size))) return no_memory(r);
        for (std::uint64_t k = 0; k < page_count; ++k) {
            int rc = read_data_page(r, name, page_at(list, k), buffer, &scratch);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

}  // namespace

// Reads the sections of a 2007 file (see dwg_container.h): the plain fields, the coded file header, the
// pages map, the sections map, then each named section.
int dwg_read_container_r2007(const unsigned char* data, std::size_t size, dwg_container* out, char* detail,
                             std::size_t detail_size)
{
    r2007_read r{data, size, detail, detail_size, {}};
    if (detail && detail_size) detail[0] = 0;
    if (!data || size < 0x80 || std::memcmp(data, "AC1021", 6) != 0) return damaged(r, "not a DWG file of 2007");
    out->version = 1021;
    out->maint_version = data[0x0B];
    out->codepage = dwg_le16(data + 0x13);

    r2007_file_header h{};
    int rc = read_file_header(r, &h);
    if (rc != 0) return rc;
    kit_bytes pages_map;
    if (h.pages_map_offset > size) return damaged(r, "pages map at offset 0x%llX: outside the file",
                                                  (unsigned long long)(h.pages_map_offset + pages_base));
    rc = read_system_page(r, "pages map", h.pages_map_offset + pages_base, h.pages_map_size_comp,
                          h.pages_map_size_uncomp, h.pages_map_correction, &pages_map);
    if (rc != 0) return rc;
    rc = parse_pages_map(r, pages_map);
    if (rc != 0) return rc;
    page_entry* map_page = find_page(r, std::int64_t(h.sections_map_id));
    if (!map_page)
        return damaged(r, "sections map: page %llu is not in the pages map", (unsigned long long)h.sections_map_id);
    kit_bytes sections_map;
    rc = read_system_page(r, "sections map", map_page->address, h.sections_map_size_comp, h.sections_map_size_uncomp,
                          h.sections_map_correction, &sections_map);
    if (rc != 0) return rc;
    return read_sections(r, sections_map, out);
}
