// dwgkit DWG containers: the CRCs and the page checksum of the DWG containers (dwg_container_check.h).
#include "dwgkit/dwg_container_check.h"

#include <cstring>

namespace {

// Table of the 16-bit CRC (reflected polynomial 0xA001), built once.
struct crc16_table {
    std::uint16_t v[256];
    crc16_table()
    {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
            v[i] = std::uint16_t(c);
        }
    }
};

struct crc32_table {
    std::uint32_t v[256];
    crc32_table()
    {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            v[i] = c;
        }
    }
};

const crc16_table crc16s;
const crc32_table crc32s;

}  // namespace

// The 16-bit CRC over data, continued from seed. Cannot fail.
std::uint16_t dwg_crc16(std::uint16_t seed, const unsigned char* data, std::size_t size)
{
    unsigned crc = seed;
    for (std::size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ crc16s.v[(crc ^ data[i]) & 0xFF];
    return std::uint16_t(crc);
}

// The CRC-32 over data, continued from crc. Cannot fail.
std::uint32_t dwg_crc32(std::uint32_t crc, const unsigned char* data, std::size_t size)
{
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ crc32s.v[(crc ^ data[i]) & 0xFF];
    return ~crc;
}

// The page checksum over data, continued from seed. The sums are reduced every 0x15B0 bytes, as the
// writer does, so that they never overflow 32 bits. Cannot fail.
std::uint32_t dwg_page_checksum(std::uint32_t seed, const unsigned char* data, std::size_t size)
{
    std::uint32_t sum1 = seed & 0xFFFF;
    std::uint32_t sum2 = seed >> 16;
    while (size > 0) {
        std::size_t chunk = size < 0x15B0 ? size : 0x15B0;
        size -= chunk;
        for (std::size_t i = 0; i < chunk; ++i) {
            sum1 += *data++;
            sum2 += sum1;
        }
        sum1 %= 0xFFF1;
        sum2 %= 0xFFF1;
    }
    return sum2 << 16 | (sum1 & 0xFFFF);
}

// ---------------------------------------------------------------------------------------------------------
// The compression of 2004 and later: literal runs and back references into the output so far.
// ---------------------------------------------------------------------------------------------------------

namespace {

// The compressed input of one page; reads past its end set failed and give 0.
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

// A length continued in zero bytes: each zero adds 0xFF, the first other byte ends it.
std::size_t lz_long_count(lz_input& in, std::size_t base)
{
    std::size_t total = base;
    for (;;) {
        unsigned b = in.byte();
        if (in.failed) return 0;
        if (b != 0) return total + b;
        total += 0xFF;
    }
}

// The length of a literal run from its opcode (0x00 to 0x0F).
std::size_t lz_literal_length(lz_input& in, unsigned opcode)
{
    unsigned low = opcode & 0x0F;
    if (low != 0) return low + 3;
    return lz_long_count(in, 0x0F) + 3;
}

}  // namespace

// Decompresses src[0, in_size) into out[0, out_size) (see dwg_container_check.h).
long dwg_decompress_r2004(const unsigned char* src, std::size_t in_size, unsigned char* out, std::size_t out_size,
                          const char** why)
{
    lz_input in{src, in_size, false};
    std::size_t pos = 0;
    auto literal = [&](std::size_t count) -> bool {
        if (count > in.left) {
            *why = "a literal run past the page's data";
            return false;
        }
        if (count > out_size - pos) {
            *why = "a literal run past the declared size";
            return false;
        }
        std::memcpy(out + pos, in.p, count);
        in.p += count;
        in.left -= count;
        pos += count;
        return true;
    };

    unsigned opcode = in.byte();
    if ((opcode & 0xF0) == 0) {
        std::size_t count = lz_literal_length(in, opcode);
        if (in.failed || !literal(count)) {
            if (in.failed) *why = "the page's data ends before its end mark";
            return -1;
        }
        opcode = in.byte();
    }
    while (!in.failed && opcode != 0x11) {
        std::size_t length = 0;
        std::size_t offset = 0;
        unsigned first = 0;
        if (opcode >= 0x40) {
            length = (opcode >> 4) - 1;
            unsigned second = in.byte();
            offset = ((opcode >> 2 & 3) | second << 2) + 1;
            first = opcode;
        } else if (opcode >= 0x20) {
            length = (opcode & 0x1F) ? (opcode & 0x1F) + 2 : lz_long_count(in, 0x1F) + 2;
            first = in.byte();
            offset = (first >> 2 | in.byte() << 6) + 1;
        } else if (opcode >= 0x10) {
            length = (opcode & 7) ? (opcode & 7) + 2 : lz_long_count(in, 7) + 2;
            first = in.byte();
            offset = ((opcode & 8) << 11 | first >> 2 | in.byte() << 6) + 0x4000;
        } else {
            *why = "a literal run where a back reference must be";
            return -1;
        }
        if (in.failed) break;
        if (offset > pos) {
            *why = "a back reference before the start of the page";
            return -1;
        }
        if (length > out_size - pos) {
            *why = "a back reference past the declared size";
            return -1;
        }
        // Byte by byte: a reference may overlap the bytes it writes.
        for (std::size_t i = 0; i < length; ++i, ++pos) out[pos] = out[pos - offset];
        std::size_t count = first & 3;
        if (count == 0) {
            opcode = in.byte();
            if (in.failed) break;
            if ((opcode & 0xF0) == 0) count = lz_literal_length(in, opcode);
            else continue;
        }
        if (in.failed) break;
        if (!literal(count)) return -1;
        opcode = in.byte();
    }
    if (in.failed) {
        *why = "the page's data ends before its end mark";
        return -1;
    }
    return long(pos);
}

