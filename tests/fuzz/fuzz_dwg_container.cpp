// Fuzz target of the DWG container readers of 2004 and later. An input that starts like a DWG file is read
// twice: as it stands, and with its checks made right again (the file header's CRC, the checksums of every
// page found where a page header can be), so that mutations get past the checks into the maps, the
// decompression and the assembly of the sections. Any other input goes to the page decompression alone:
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

void read_container(const std::vector<unsigned char>& f)
{
    dwg_container c{};
    char detail[128];
    std::memset(detail, 'x', sizeof detail);
    int rc = dwg_read_container_r2004(f.data(), f.size(), &c, detail, sizeof detail);
    if (rc != DWG_CONTAINER_OK && rc != DWG_CONTAINER_DAMAGED && rc != DWG_CONTAINER_NO_MEMORY) fail();
    if (!std::memchr(detail, 0, sizeof detail)) fail();
    if (rc != DWG_CONTAINER_OK && detail[0] == 0) fail();
    // A section comes from pages whose data lie in the file, each expanding at most 256 times.
    const kit_bytes* sections[] = {&c.header, &c.classes, &c.handles, &c.objects, &c.aux_header};
    for (const kit_bytes* s : sections)
        if (s->size > f.size() * 256 + 0x10000) fail();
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
    repair_checks(file);
    read_container(file);
    return 0;
}
