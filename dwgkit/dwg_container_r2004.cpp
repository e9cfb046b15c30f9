// dwgkit DWG containers of 2004 and later (AC1018, AC1024, AC1027, AC1032): the encrypted file header, the
// system pages (page map and section map), the data pages with their encrypted headers and compressed
// bodies, and the assembly of the named logical sections into a dwg_container.
//
// Every field read from the file is checked against the file's size before it is used, every size against
// the bounds the other structures give it, and every page against its checksum, so that a damaged file
// ends in DWG_CONTAINER_DAMAGED with the place and the fault in detail.
#include "dwgkit/dwg_container.h"
#include "dwgkit/dwg_container_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t file_header_offset = 0x80;     // the encrypted file header
constexpr std::size_t file_header_size = 0x6C;
constexpr std::uint32_t page_map_type = 0x41630E3B;   // system page: the page map
constexpr std::uint32_t section_map_type = 0x4163003B; // system page: the section map
constexpr std::uint32_t data_page_type = 0x4163043B;   // data page of a logical section
constexpr std::uint32_t data_page_mask = 0x4164536B;   // XOR key of a data page header, with its offset
constexpr std::size_t system_page_header = 0x14;
constexpr std::size_t data_page_header = 0x20;
constexpr std::size_t pages_start = 0x100;            // the first page follows the file header
// A page decompresses into at most this: writers use 0x7400; a larger claim is a damaged map.
constexpr std::uint32_t max_page_size = 0x10000;
// The compression turns one input byte into at most about 255 output bytes (a long back reference); the
// bound on a page's output from its compressed size keeps a damaged map from claiming huge sections.
constexpr std::uint64_t max_expansion = 256;
// The system pages are small (a few kB even in large drawings); the bound keeps a damaged one cheap.
constexpr std::uint32_t max_system_page_size = 0x800000;

// One page of the page map.
struct page_entry {
    std::int32_t number;     // page number (the section map's reference)
    std::uint64_t address;   // file offset of the page
    std::uint32_t size;      // bytes the page occupies in the file
    bool used;               // already read into a section: a page serves one place only
};

// One page of a logical section, from the section map.
struct section_page {
    std::int32_t number;     // page number in the page map
    std::uint32_t data_size; // compressed bytes
    std::uint64_t offset;    // offset of its data in the section
};

// The reading of one file: the input and where the reason of a failure goes.
struct r2004_read {
    const unsigned char* data;  // the whole file
    std::size_t size;           // its bytes
    char* detail;               // reason of a failure
    std::size_t detail_size;
    kit_buf<page_entry> pages;  // the page map, sorted by page number
};

// Writes the reason of a failure into detail and returns DWG_CONTAINER_DAMAGED.
int damaged(r2004_read& r, const char* format, ...) __attribute__((format(printf, 2, 3)));
int damaged(r2004_read& r, const char* format, ...)
{
    if (r.detail && r.detail_size > 0) {
        std::va_list args;
        va_start(args, format);
        std::vsnprintf(r.detail, r.detail_size, format, args);
        va_end(args);
    }
    return DWG_CONTAINER_DAMAGED;
}

int no_memory(r2004_read& r)
{
    if (r.detail && r.detail_size > 0) std::snprintf(r.detail, r.detail_size, "out of memory");
    return DWG_CONTAINER_NO_MEMORY;
}

// ---------------------------------------------------------------------------------------------------------
// The file header and the system pages.
// ---------------------------------------------------------------------------------------------------------

// The fields of the decrypted file header that lead to the maps.
struct r2004_file_header {
    std::uint32_t page_map_id;      // page number of the page map
    std::uint64_t page_map_address; // its file offset
    std::uint32_t section_map_id;   // page number of the section map
    std::uint32_t page_count;       // pages the file says it holds
};

// Decrypts the file header at 0x80 (XOR with the writer's pseudo-random sequence) and checks its magic text
// and CRC-32. 0 or DWG_CONTAINER_DAMAGED.
int read_file_header(r2004_read& r, r2004_file_header* h)
{
    if (r.size < pages_start) return damaged(r, "file of %zu bytes too short for a 2004 file header", r.size);
    unsigned char plain[file_header_size];
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < file_header_size; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        plain[i] = (unsigned char)(r.data[file_header_offset + i] ^ (seed >> 16));
    }
    if (std::memcmp(plain, "AcFssFcAJMB", 12) != 0)
        return damaged(r, "file header at offset 0x80: not a 2004 file header (its magic text is wrong)");
    std::uint32_t stored = dwg_le32(plain + 0x68);
    std::memset(plain + 0x68, 0, 4);
    std::uint32_t computed = dwg_crc32(0, plain, file_header_size);
    if (stored != computed)
        return damaged(r, "file header at offset 0x80: bad CRC (stored 0x%08X, computed 0x%08X)", stored, computed);
    h->page_count = dwg_le32(plain + 0x40);
    h->page_map_id = dwg_le32(plain + 0x50);
    h->page_map_address = dwg_le64(plain + 0x54) + pages_start;
    h->section_map_id = dwg_le32(plain + 0x5C);
    return 0;
}

// Reads the system page at address (page map or section map, by type) and decompresses it into out.
// 0, DWG_CONTAINER_DAMAGED or DWG_CONTAINER_NO_MEMORY.
int read_system_page(r2004_read& r, std::uint64_t address, std::uint32_t type, const char* name, kit_bytes* out)
{
    if (address > r.size || r.size - address < system_page_header)
        return damaged(r, "%s at offset 0x%llX: outside the file", name, (unsigned long long)address);
    const unsigned char* p = r.data + address;
    std::uint32_t stored_type = dwg_le32(p);
    std::uint32_t size = dwg_le32(p + 4);
    std::uint32_t compressed_size = dwg_le32(p + 8);
    std::uint32_t compression = dwg_le32(p + 12);
    std::uint32_t checksum = dwg_le32(p + 16);
    if (stored_type != type)
        return damaged(r, "%s at offset 0x%llX: wrong page type 0x%08X", name, (unsigned long long)address,
                       stored_type);
    if (size > max_system_page_size)
        return damaged(r, "%s at offset 0x%llX: size %u too large", name, (unsigned long long)address, size);
    if (compressed_size > r.size - address - system_page_header)
        return damaged(r, "%s at offset 0x%llX: %u bytes of data past the end of the file", name,
                       (unsigned long long)address, compressed_size);
    unsigned char head[system_page_header];
    std::memcpy(head, p, system_page_header);
    std::memset(head + 16, 0, 4);
    std::uint32_t computed = dwg_page_checksum(0, head, system_page_header);
    computed = dwg_page_checksum(computed, p + system_page_header, compressed_size);
    if (computed != checksum)
        return damaged(r, "%s at offset 0x%llX: bad checksum (stored 0x%08X, computed 0x%08X)", name,
                       (unsigned long long)address, checksum, computed);
    if (!out->resize(size)) return no_memory(r);
    if (compression == 1) {
        if (compressed_size != size)
            return damaged(r, "%s at offset 0x%llX: stored page of %u bytes claims %u", name,
                           (unsigned long long)address, compressed_size, size);
        if (size) std::memcpy(out->data, p + system_page_header, size);
        return 0;
    }
    if (compression != 2)
        return damaged(r, "%s at offset 0x%llX: unknown compression %u", name, (unsigned long long)address,
                       compression);
    const char* why = "";
    long got = dwg_decompress_r2004(p + system_page_header, compressed_size, out->data, size, &why);
    if (got < 0)
        return damaged(r, "%s at offset 0x%llX: %s", name, (unsigned long long)address, why);
    if (std::size_t(got) != size)
        return damaged(r, "%s at offset 0x%llX: decompresses to %ld bytes, not %u", name,
                       (unsigned long long)address, got, size);
    return 0;
}

bool page_before(const page_entry& a, const page_entry& b) { return a.number < b.number; }

// Parses the decompressed page map into r.pages (sorted by number, numbers unique). The pages follow one
// another from offset 0x100; gaps (negative numbers) carry four more fields and hold no page.
int parse_page_map(r2004_read& r, const kit_bytes& map)
{
    std::uint64_t address = pages_start;
    std::size_t i = 0;
    while (i + 8 <= map.size) {
        std::int32_t number = std::int32_t(dwg_le32(map.data + i));
        std::uint32_t size = dwg_le32(map.data + i + 4);
        i += 8;
        if (number < 0) {
            if (i + 16 > map.size) return damaged(r, "page map: a gap entry cut short at byte %zu", i);
            i += 16;
        } else {
            if (size < system_page_header)
                return damaged(r, "page map: page %d of %u bytes, too small for a page", number, size);
            // The last page may claim more than the file holds (writers round it up); its own reads are
            // checked, and the pages before it must lie inside the file.
            if (address >= r.size)
                return damaged(r, "page map: page %d starts at offset 0x%llX, past the end of the file", number,
                               (unsigned long long)address);
            if (!r.pages.push(page_entry{number, address, size, false})) return no_memory(r);
        }
        address += size;
    }
    // Writers number the pages in file order; a map out of order is sorted so that look-ups stay fast.
    page_entry* e = r.pages.data;
    std::size_t n = r.pages.size;
    if (!std::is_sorted(e, e + n, page_before))
        std::sort(e, e + n, page_before);
    for (std::size_t k = 1; k < n; ++k)
        if (e[k - 1].number == e[k].number) return damaged(r, "page map: page %d listed twice", e[k].number);
    return 0;
}

// The page map entry of page number, or null.
page_entry* find_page(r2004_read& r, std::int32_t number)
{
    std::size_t lo = 0, hi = r.pages.size;
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (r.pages.data[mid].number < number) lo = mid + 1;
        else hi = mid;
    }
    if (lo < r.pages.size && r.pages.data[lo].number == number) return &r.pages.data[lo];
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The data pages and the logical sections.
// ---------------------------------------------------------------------------------------------------------

// Reads data page page (of the section numbered section_number) into section[page.offset, +max_size).
int read_data_page(r2004_read& r, const char* name, std::uint32_t section_number, const section_page& page,
                   std::uint32_t max_size, bool compressed, kit_bytes* section, kit_bytes* scratch)
{
    page_entry* entry = find_page(r, page.number);
    if (!entry) return damaged(r, "section %s: page %d is not in the page map", name, page.number);
    if (entry->used) return damaged(r, "section %s: page %d is used twice", name, page.number);
    entry->used = true;
    std::uint64_t address = entry->address;
    if (address > r.size || r.size - address < data_page_header)
        return damaged(r, "section %s: page %d at offset 0x%llX is outside the file", name, page.number,
                       (unsigned long long)address);
    unsigned char head[data_page_header];
    std::uint32_t mask = data_page_mask ^ std::uint32_t(address);
    for (std::size_t k = 0; k < data_page_header; k += 4) {
        std::uint32_t v = dwg_le32(r.data + address + k) ^ mask;
        head[k] = (unsigned char)v;
        head[k + 1] = (unsigned char)(v >> 8);
        head[k + 2] = (unsigned char)(v >> 16);
        head[k + 3] = (unsigned char)(v >> 24);
    }
    std::uint32_t type = dwg_le32(head);
    std::uint32_t number = dwg_le32(head + 4);
    std::uint32_t data_size = dwg_le32(head + 8);
    std::uint64_t offset = dwg_le64(head + 16);
    std::uint32_t head_checksum = dwg_le32(head + 24);
    std::uint32_t data_checksum = dwg_le32(head + 28);
    unsigned long long at = (unsigned long long)address;
    if (type != data_page_type)
        return damaged(r, "section %s: page %d at offset 0x%llX: wrong page type 0x%08X", name, page.number, at,
                       type);
    if (number != section_number || offset != page.offset || data_size != page.data_size)
        return damaged(r, "section %s: page %d at offset 0x%llX: its header disagrees with the section map",
                       name, page.number, at);
    if (data_size > r.size - address - data_page_header)
        return damaged(r, "section %s: page %d at offset 0x%llX: %u bytes of data past the end of the file", name,
                       page.number, at, data_size);
    const unsigned char* body = r.data + address + data_page_header;
    std::uint32_t computed_data = dwg_page_checksum(0, body, data_size);
    std::memset(head + 24, 0, 4);
    std::uint32_t computed_head = dwg_page_checksum(computed_data, head, data_page_header);
    if (computed_data != data_checksum || computed_head != head_checksum)
        return damaged(r, "section %s: page %d at offset 0x%llX: bad checksum", name, page.number, at);
    std::size_t room = section->size - std::size_t(page.offset);
    unsigned char* out = section->data + page.offset;
    if (!compressed) {
        if (data_size > room)
            return damaged(r, "section %s: page %d at offset 0x%llX: %u bytes past the section's size", name,
                           page.number, at, data_size);
        std::memcpy(out, body, data_size);
        return 0;
    }
    // Writers fill the last page of a section up to the page size, past the section's own size: it is
    // decompressed whole into the scratch page and only the section's part is kept.
    if (!scratch->resize(max_size)) return no_memory(r);
    const char* why = "";
    long got = dwg_decompress_r2004(body, data_size, scratch->data, max_size, &why);
    if (got < 0) return damaged(r, "section %s: page %d at offset 0x%llX: %s", name, page.number, at, why);
    if (std::size_t(got) < room && std::size_t(got) < max_size)
        return damaged(r, "section %s: page %d at offset 0x%llX: decompresses to %ld bytes, short of the section",
                       name, page.number, at, got);
    std::size_t keep = std::size_t(got) < room ? std::size_t(got) : room;
    std::memcpy(out, scratch->data, keep);
    return 0;
}

// Which buffer of the container a section name fills, or null for the sections this reader passes over.
kit_bytes* section_buffer(dwg_container* out, const char* name)
{
    if (std::strcmp(name, "AcDb:Header") == 0) return &out->header;
    if (std::strcmp(name, "AcDb:Classes") == 0) return &out->classes;
    if (std::strcmp(name, "AcDb:Handles") == 0) return &out->handles;
    if (std::strcmp(name, "AcDb:AcDbObjects") == 0) return &out->objects;
    if (std::strcmp(name, "AcDb:AuxHeader") == 0) return &out->aux_header;
    return nullptr;
}

// Walks the decompressed section map: each description (size, pages, name) and its page list; the sections
// the container holds are assembled page by page.
int read_sections(r2004_read& r, const kit_bytes& map, dwg_container* out)
{
    if (map.size < 20) return damaged(r, "section map: %zu bytes, too short for its header", map.size);
    std::uint32_t count = dwg_le32(map.data);
    std::size_t i = 20;
    kit_bytes scratch;  // one decompressed page
    for (std::uint32_t s = 0; s < count; ++s) {
        constexpr std::size_t description = 8 + 6 * 4 + 64;
        if (map.size - i < description)
            return damaged(r, "section map: description %u of %u cut short", s + 1, count);
        const unsigned char* d = map.data + i;
        std::uint64_t size = dwg_le64(d);
        std::uint32_t page_count = dwg_le32(d + 8);
        std::uint32_t max_size = dwg_le32(d + 12);
        std::uint32_t compression = dwg_le32(d + 20);
        std::uint32_t number = dwg_le32(d + 24);
        std::uint32_t encrypted = dwg_le32(d + 28);
        char name[65];
        std::memcpy(name, d + 32, 64);
        name[64] = 0;
        i += description;
        if (page_count > (map.size - i) / 16)
            return damaged(r, "section map: section %s lists %u pages past the map's end", name, page_count);
        const unsigned char* list = map.data + i;
        i += std::size_t(page_count) * 16;
        kit_bytes* buffer = section_buffer(out, name);
        if (!buffer || page_count == 0) continue;
        if (buffer->size) return damaged(r, "section map: section %s listed twice", name);
        if (max_size == 0 || max_size > max_page_size)
            return damaged(r, "section map: section %s has pages of %u bytes", name, max_size);
        // Each page is read once, so the pages' data together fit in the file.
        if (page_count > r.pages.size)
            return damaged(r, "section map: section %s lists %u pages, the page map has %zu", name, page_count,
                           r.pages.size);
        std::uint64_t bound = 0;  // what its pages can hold at most
        std::uint64_t stored = 0; // their data
        for (std::uint32_t k = 0; k < page_count; ++k) {
            std::uint64_t data_size = dwg_le32(list + std::size_t(k) * 16 + 4);
            stored += data_size;
            std::uint64_t most = compression == 2 ? data_size * max_expansion + 64 : data_size;
            bound += most < max_size ? most : max_size;
        }
        if (stored > r.size)
            return damaged(r, "section map: section %s has %llu bytes of pages, more than the file", name,
                           (unsigned long long)stored);
        if (size > bound)
            return damaged(r, "section map: section %s of %llu bytes cannot fit its %u pages", name,
                           (unsigned long long)size, page_count);
        if (encrypted == 1) return damaged(r, "section %s is encrypted", name);
        if (compression != 1 && compression != 2)
            return damaged(r, "section map: section %s has unknown compression %u", name, compression);
        if (!buffer->resize(std::size_t(size))) return no_memory(r);
        for (std::uint32_t k = 0; k < page_count; ++k) {
            const unsigned char* e = list + std::size_t(k) * 16;
            section_page page{std::int32_t(dwg_le32(e)), dwg_le32(e + 4), dwg_le64(e + 8)};
            if (page.offset >= size)
                return damaged(r, "section %s: page %d starts at %llu, past the section's %llu bytes", name,
                               page.number, (unsigned long long)page.offset, (unsigned long long)size);
            int rc = read_data_page(r, name, number, page, max_size, compression == 2, buffer, &scratch);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

}  // namespace

// Reads the sections of a 2004-family file (see dwg_container.h), or of a 2007 file through its reader. The
// steps: the plain header fields, the encrypted file header, the page map, the section map, then each
// named section.
int dwg_read_container_r2004(const unsigned char* data, std::size_t size, dwg_container* out, char* detail,
                             std::size_t detail_size)
{
    r2004_read r{data, size, detail, detail_size, {}};
    if (detail && detail_size) detail[0] = 0;
    if (!data || size < 0x80 || std::memcmp(data, "AC10", 4) != 0)
        return damaged(r, "not a DWG file of 2004 or later");
    // A 2007 file goes to its own reader, so that this one entry point reads every sectioned container.
    // The reference also links the 2007 reader into programs built from the static library, where the DWG
    // reader's weak reference alone would leave it out.
    if (std::memcmp(data, "AC1021", 6) == 0) return dwg_read_container_r2007(data, size, out, detail, detail_size);
    int version = (data[4] - '0') * 10 + (data[5] - '0');
    if (version != 18 && version != 24 && version != 27 && version != 32)
        return damaged(r, "version AC10%c%c is not one of the 2004 family", data[4], data[5]);
    out->version = 1000 + version;
    out->maint_version = data[0x0B];
    out->codepage = dwg_le16(data + 0x13);

    r2004_file_header h{};
    int rc = read_file_header(r, &h);
    if (rc != 0) return rc;
    kit_bytes page_map;
    rc = read_system_page(r, h.page_map_address, page_map_type, "page map", &page_map);
    if (rc != 0) return rc;
    rc = parse_page_map(r, page_map);
    if (rc != 0) return rc;
    const page_entry* map_page = find_page(r, std::int32_t(h.section_map_id));
    if (!map_page) return damaged(r, "section map: page %u is not in the page map", h.section_map_id);
    kit_bytes section_map;
    rc = read_system_page(r, map_page->address, section_map_type, "section map", &section_map);
    if (rc != 0) return rc;
    return read_sections(r, section_map, out);
}
