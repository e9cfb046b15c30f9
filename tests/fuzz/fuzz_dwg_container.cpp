// Fuzz target of the DWG container readers of 2004 and later. An input that starts like a DWG file goes
// through both readers (each refuses the other's versions) and is read twice: as it stands, and with the
// 2004 family's checks made right again (the file header's CRC, the checksums of every page found where a
// page header can be), so that mutations get past the checks into the maps, the decompression and the
// assembly of the sections. A 2007 file is read as it stands and with the code words of its file header and
// of its pages map coded again over their (mutated) data bytes, so that mutated fields reach the maps. Any other input goes to the page decompression alone:
// two bytes of room, then the compressed data. Every reading must end in a result code with a terminated
// reason, sections no larger than the bounds the reader promises, and no access outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dwgkit/dwg_container.h"
#include "dwgkit/dwg_container_check.h"
#include "dwgkit/dwgkit.h"

namespace {

[[noreturn]] void fail() { std::abort(); }

void* plain_alloc(std::size_t size) { return std::malloc(size); }
void plain_release(void* block) { std::free(block); }

void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)(v >> (8 * i));
}

// Makes the file header's CRC and the checksums of the system and data pages right again.
void repair_checks(std::vector<unsigned char>& f)
{
    if (f.size() < 0x100) return;
    unsigned char plain[0x6C];
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < sizeof plain; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        plain[i] = (unsigned char)(f[0x80 + i] ^ (seed >> 16));
    }
    std::memset(plain + 0x68, 0, 4);
    std::uint32_t crc = dwg_crc32(0, plain, sizeof plain);
    for (int i = 0; i < 4; ++i) plain[0x68 + i] = (unsigned char)(crc >> (8 * i));
    seed = 1;
    for (std::size_t i = 0; i < sizeof plain; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        f[0x80 + i] = (unsigned char)(plain[i] ^ (seed >> 16));
    }
    for (std::size_t at = 0x100; at + 0x20 <= f.size(); at += 0x20) {
        std::uint32_t type = dwg_le32(f.data() + at);
        if (type == 0x41630E3Bu || type == 0x4163003Bu) {
            std::uint32_t size = dwg_le32(f.data() + at + 8);
            if (size > f.size() - at - 0x14) continue;
            put32(f, at + 16, 0);
            std::uint32_t sum = dwg_page_checksum(0, f.data() + at, 0x14);
            put32(f, at + 16, dwg_page_checksum(sum, f.data() + at + 0x14, size));
            continue;
        }
        std::uint32_t mask = 0x4164536Bu ^ std::uint32_t(at);
        if ((type ^ mask) != 0x4163043Bu) continue;
        unsigned char head[0x20];
        for (std::size_t k = 0; k < 0x20; k += 4) {
            std::uint32_t v = dwg_le32(f.data() + at + k) ^ mask;
            for (int i = 0; i < 4; ++i) head[k + i] = (unsigned char)(v >> (8 * i));
        }
        std::uint32_t size = dwg_le32(head + 8);
        if (size > f.size() - at - 0x20) continue;
        std::uint32_t data_sum = dwg_page_checksum(0, f.data() + at + 0x20, size);
        std::memset(head + 24, 0, 4);
        std::uint32_t head_sum = dwg_page_checksum(data_sum, head, 0x20);
        std::uint32_t sums[2] = {head_sum, data_sum};
        for (int k = 0; k < 2; ++k) put32(f, at + 24 + 4 * k, sums[k] ^ mask);
    }
}

// The (255,239) code of the 2007 system pages: GF(256) of x^8 + x^6 + x^5 + x^3 + 1, generator roots
// alpha^1 to alpha^16, parity after the data bytes, the last data byte the highest power.
struct rs239 {
    unsigned char exp[512];
    int log[256];
    unsigned char generator[17];  // coefficients, generator[16] = 1
    rs239()
    {
        unsigned v = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = exp[i + 255] = (unsigned char)v;
            log[v] = i;
            v <<= 1;
            if (v & 0x100) v ^= 0x169;
        }
        std::memset(generator, 0, sizeof generator);
        generator[0] = 1;
        for (int r = 1; r <= 16; ++r) {  // multiply by (x + alpha^r)
            for (int m = r; m > 0; --m) generator[m] = generator[m - 1] ^ mul(generator[m], exp[r]);
            generator[0] = mul(generator[0], exp[r]);
        }
    }
    unsigned char mul(unsigned a, unsigned b) const { return a && b ? exp[log[a] + log[b]] : 0; }
    // Writes the parity of word[0, 239) into word[239, 255).
    void encode(unsigned char* word) const
    {
        unsigned char rem[16] = {0};
        for (int i = 238; i >= 0; --i) {
            unsigned char feedback = word[i] ^ rem[15];
            for (int m = 15; m > 0; --m) rem[m] = rem[m - 1] ^ mul(generator[m], feedback);
            rem[0] = mul(generator[0], feedback);
        }
        std::memcpy(word + 239, rem, 16);
    }
};

// Codes blocks interleaved words at f[at] again over their data bytes.
void recode(std::vector<unsigned char>& f, std::size_t at, std::size_t blocks)
{
    static const rs239 code;
    if (blocks == 0 || at > f.size() || (f.size() - at) / 255 < blocks) return;
    unsigned char word[255];
    for (std::size_t b = 0; b < blocks; ++b) {
        for (int j = 0; j < 255; ++j) word[j] = f[at + std::size_t(j) * blocks + b];
        code.encode(word);
        for (int j = 239; j < 255; ++j) f[at + std::size_t(j) * blocks + b] = word[j];
    }
}

// Codes the file header's words and, where the header's fields place it, the pages map's.
void recode_r2007(std::vector<unsigned char>& f)
{
    if (f.size() < 0x480) return;
    recode(f, 0x80, 3);
    unsigned char data[3 * 239];
    for (int b = 0; b < 3; ++b)
        for (int j = 0; j < 239; ++j) data[b * 239 + j] = f[0x80 + std::size_t(j) * 3 + b];
    unsigned char fields[0x110];
    std::int32_t length = std::int32_t(dwg_le32(data + 24));
    const char* why = nullptr;
    if (length <= 0) {
        std::memcpy(fields, data + 32, sizeof fields);
    } else if (length > int(sizeof data) - 32 ||
               dwg_decompress_r2007(data + 32, std::size_t(length), fields, sizeof fields, &why) != long(sizeof fields)) {
        return;
    }
    std::uint64_t correction = dwg_le64(fields + 8 * 3);
    std::uint64_t offset = dwg_le64(fields + 8 * 7) + 0x480;
    std::uint64_t size_comp = dwg_le64(fields + 8 * 10);
    if (correction == 0 || correction > 16 || size_comp > f.size() || offset > f.size()) return;
    std::uint64_t blocks = (((size_comp + 7) & ~std::uint64_t(7)) * correction + 238) / 239;
    recode(f, std::size_t(offset), std::size_t(blocks));
}

void read_container(const std::vector<unsigned char>& f)
{
    dwg_container c{};
    char detail[128];
    std::memset(detail, 'x', sizeof detail);
    bool r2007 = std::memcmp(f.data(), "AC1021", 6) == 0;
    int rc = r2007 ? dwg_read_container_r2007(f.data(), f.size(), &c, detail, sizeof detail)
                   : dwg_read_container_r2004(f.data(), f.size(), &c, detail, sizeof detail);
    if (rc != DWG_CONTAINER_OK && rc != DWG_CONTAINER_DAMAGED && rc != DWG_CONTAINER_NO_MEMORY) fail();
    if (!std::memchr(detail, 0, sizeof detail)) fail();
    if (rc != DWG_CONTAINER_OK && detail[0] == 0) fail();
    // A section comes from pages whose data lie in the file, each used once: a 2004-family page expands at
    // most 256 times; a 2007 page of at least one code word (255 bytes) holds at most 0x20000 bytes.
    const kit_bytes* sections[] = {&c.header, &c.classes, &c.handles, &c.objects, &c.aux_header};
    std::size_t most = r2007 ? (f.size() / 255 + 1) * 0x20000 : f.size() * 256 + 0x10000;
    for (const kit_bytes* s : sections)
        if (s->size > most) fail();
}

void decompress(const uint8_t* data, std::size_t size)
{
    if (size < 2) return;
    std::size_t room = std::size_t(data[0]) << 8 | data[1];
    std::vector<unsigned char> out(room);
    const char* why = nullptr;
    long got = dwg_decompress_r2004(data + 2, size - 2, out.empty() ? nullptr : out.data(), room, &why);
    if (got > long(room)) fail();
    if (got < 0 && (why == nullptr || why[0] == 0)) fail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const dwgkit_memory_ops memory = {plain_alloc, plain_release};
    dwgkit_set_memory_ops(&memory);
    if (size < 6 || std::memcmp(data, "AC10", 4) != 0) {
        decompress(data, size);
        return 0;
    }
    std::vector<unsigned char> file(data, data + size);
    read_container(file);
    if (std::memcmp(data, "AC1021", 6) == 0) {
        recode_r2007(file);
    } else {
        repair_checks(file);
    }
    read_container(file);
    return 0;
}
