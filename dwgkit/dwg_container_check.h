// dwgkit DWG containers: the pieces the container readers share: the bit-exact checks (the CRC-32 of the
// 2004 file header, the Adler-like checksum of the 2004 section pages, the 16-bit CRC of the header,
// classes and object map), the page decompressions, and little-endian field reads. Only dwgkit's container readers and their tests include it.
#ifndef PLANDOR_DWGKIT_DWG_CONTAINER_CHECK_H
#define PLANDOR_DWGKIT_DWG_CONTAINER_CHECK_H

#include <cstddef>
#include <cstdint>

// The 16-bit CRC of the logical sections and of the object map's runs, seeded with 0xC0C1 by the format.
std::uint16_t dwg_crc16(std::uint16_t seed, const unsigned char* data, std::size_t size);

// The standard CRC-32 (reflected, polynomial 0xEDB88320), continued from crc (0 to start).
std::uint32_t dwg_crc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

// The section page checksum of 2004 and later: two 16-bit sums modulo 0xFFF1, continued from seed.
std::uint32_t dwg_page_checksum(std::uint32_t seed, const unsigned char* data, std::size_t size);

// Decompresses one page compressed as 2004 and later compress, src[0, in_size), into out[0, out_size).
// The result is the bytes written, or -1 with why naming the fault: a read past the input, an output past
// out_size, a back reference before the output's first byte, a missing end mark. Never touches memory
// outside the two ranges.
long dwg_decompress_r2004(const unsigned char* src, std::size_t in_size, unsigned char* out, std::size_t out_size,
                          const char** why);

// The same for a page compressed as 2007 compresses (literal runs stored in a shuffled byte order, four
// forms of back reference): bytes written, or -1 with why.
long dwg_decompress_r2007(const unsigned char* src, std::size_t in_size, unsigned char* out, std::size_t out_size,
                          const char** why);

// Repairs one Reed-Solomon code word of 2007 in place: 255 bytes, k data bytes (239 for the system pages,
// 251 for the data pages) then the parity. True when it was whole or is repaired, false when it is beyond
// repair (more than 8 wrong bytes in a system page word, more than 1 in a data page word) or k is neither.
bool dwg_rs_correct(unsigned char* word, int k);

// Little-endian reads of fixed fields; the caller has checked the bounds.
inline std::uint32_t dwg_le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint64_t dwg_le64(const unsigned char* p)
{
    return std::uint64_t(dwg_le32(p)) | std::uint64_t(dwg_le32(p + 4)) << 32;
}
inline std::uint16_t dwg_le16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

#endif
