// dwgkit DWG reader: the version sniff, the R13 to R2000 container (file header, section locators, CRCs), the
// object map and classes, and the dispatch to the containers of 2004 and later. The decoded drawing is
// written as a binary DXF image (dwg_translate.cpp) so that one entity parser serves DWG and DXF alike.
#include "dwgkit/dwg_reader.h"

#include "dwgkit/dwg_bits.h"
#include "dwgkit/dwg_container.h"
#include "dwgkit/dwg_container_check.h"
#include "dwgkit/dwg_decode.h"
#include "dwgkit/dwg_pre13.h"

#include <cstdio>
#include <cstring>


kit_dwg_report kit_dwg_last = {};

namespace {

struct release_name {
    const char* magic;
    const char* release;
    int version;                       // AC number, 0 for the versions before R13
};

const release_name releases[] = {
    {"AC1.2", "AutoCAD R1.2", 0},   {"AC1.40", "AutoCAD R1.4", 0},   {"AC1.50", "AutoCAD R2.0", 0},
    {"AC2.10", "AutoCAD R2.10", 0}, {"AC2.21", "AutoCAD R2.21", 0},  {"AC2.22", "AutoCAD R2.22", 0},
    {"AC1001", "AutoCAD R2.22", 0}, {"AC1002", "AutoCAD R2.5", 0},   {"AC1003", "AutoCAD R2.6", 0},
    {"AC1004", "AutoCAD R9", 0},    {"AC1006", "AutoCAD R10", 0},    {"AC1009", "AutoCAD R11/R12", 0},
    {"AC1012", "AutoCAD R13", DWG_R13}, {"AC1014", "AutoCAD R14", DWG_R14}, {"AC1015", "AutoCAD 2000", DWG_R2000},
    {"AC1018", "AutoCAD 2004", DWG_R2004}, {"AC1021", "AutoCAD 2007", DWG_R2007},
    {"AC1024", "AutoCAD 2010", DWG_R2010}, {"AC1027", "AutoCAD 2013", DWG_R2013},
    {"AC1032", "AutoCAD 2018", DWG_R2018},
};

const release_name* find_release(const unsigned char* head, std::size_t size)
{
    for (const release_name& r : releases) {
        std::size_t n = std::strlen(r.magic);
        if (size >= n && std::memcmp(head, r.magic, n) == 0) return &r;
    }
    return nullptr;
}

const unsigned char header_sentinel[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                           0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const unsigned char classes_sentinel[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                            0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
const unsigned char file_sentinel[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                         0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool copy_section(kit_bytes* out, const unsigned char* data, std::size_t offset, std::size_t size)
{
    return out->append(data + offset, size);
}

// The file header of R13 to R2000: the section locators, checked against the file's size and its CRC.
int read_container_r13(const unsigned char* data, std::size_t size, dwg_container* c, char* detail,
                       std::size_t detail_size)
{
    if (size < 0x19 + 2 + 16) {
        std::snprintf(detail, detail_size, "file header cut short (%zu bytes)", size);
        return DWG_CONTAINER_DAMAGED;
    }
    c->maint_version = data[0x0B];
    c->codepage = int(data[0x13] | data[0x14] << 8);
    std::uint32_t count = le32(data + 0x15);
    if (count > 16 || 0x19 + std::size_t(count) * 9 + 2 + 16 > size) {
        std::snprintf(detail, detail_size, "file header names %u section locators", unsigned(count));
        return DWG_CONTAINER_DAMAGED;
    }
    std::size_t crc_at = 0x19 + std::size_t(count) * 9;
    unsigned crc = dwg_crc16(0, data, crc_at);
    // The stored CRC is mixed with a constant that depends on the number of locators: 5 and 6 (R14, R2000)
    // are checked against real files; R13's 3 or 4 locators are taken with either constant.
    static const unsigned mix[] = {0xA598, 0x8101, 0x3CC4, 0x8461};
    unsigned stored = data[crc_at] | data[crc_at + 1] << 8;
    unsigned expected = count == 5 ? 0x3CC4 : count == 6 ? 0x8461 : 0;
    bool good = expected ? (crc ^ expected) == stored : false;
    for (unsigned m : mix)
        if (count < 5 && (crc ^ m) == stored) good = true;
    if (kit_dwg_check_crcs && !good) {
        std::snprintf(detail, detail_size, "file header CRC %04X, computed %04X", stored, crc);
        return DWG_CONTAINER_DAMAGED;
    }
    if (std::memcmp(data + crc_at + 2, file_sentinel, 16) != 0) {
        std::snprintf(detail, detail_size, "file header sentinel missing at offset 0x%zX", crc_at + 2);
        return DWG_CONTAINER_DAMAGED;
    }
    kit_bytes* targets[] = {&c->header, &c->classes, &c->handles, nullptr, nullptr, &c->aux_header};
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* rec = data + 0x19 + std::size_t(i) * 9;
        unsigned number = rec[0];
        std::uint32_t at = le32(rec + 1), length = le32(rec + 5);
        if (number > 5 || !targets[number]) continue;
        if (at > size || length > size - at) {
            std::snprintf(detail, detail_size, "section %u at 0x%X (%u bytes) lies outside the file (%zu bytes)",
                          number, unsigned(at), unsigned(length), size);
            return DWG_CONTAINER_DAMAGED;
        }
        if (!copy_section(targets[number], data, at, length)) return DWG_CONTAINER_NO_MEMORY;
    }
    return DWG_CONTAINER_OK;
}

} // namespace

const char* kit_dwg_release(const unsigned char* head, std::size_t size)
{
    const release_name* r = find_release(head, size);
    return r ? r->release : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Sections shared by every version: header variables and classes carry sentinels, a size and a CRC
// ---------------------------------------------------------------------------------------------------------

// The data of a section that starts with a sentinel and a long size: [*start, *start + *length).
bool kit_dwg_section_data(const kit_bytes& section, const unsigned char* sentinel, int version, std::size_t* start,
                          std::size_t* length, char* detail, std::size_t detail_size, const char* name)
{
    if (section.size < 16 + 4 + 2 || std::memcmp(section.data, sentinel, 16) != 0) {
        std::snprintf(detail, detail_size, "%s section: start sentinel missing", name);
        return false;
    }
    std::size_t n = le32(section.data + 16);
    std::size_t at = 20;
    // From 2010 (and 2007 files of maintenance 3 or more) a high long follows the size of some sections.
    if (n > section.size - at - 2) {
        std::snprintf(detail, detail_size, "%s section: size %zu beyond its %zu bytes", name, n, section.size);
        return false;
    }
    if (version < DWG_R2004 && kit_dwg_check_crcs) {
        unsigned crc = dwg_crc16(0xC0C1, section.data + 16, 4 + n);
        unsigned stored = section.data[at + n] | section.data[at + n + 1] << 8;
        if (crc != stored) {
            std::snprintf(detail, detail_size, "%s section: CRC %04X, computed %04X", name, stored, crc);
            return false;
        }
    }
    *start = at;
    *length = n;
    return true;
}

const unsigned char* kit_dwg_header_sentinel() { return header_sentinel; }
const unsigned char* kit_dwg_classes_sentinel() { return classes_sentinel; }

// ---------------------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------------------

int kit_dwg_translate_memory(const unsigned char* data, std::size_t size, const char* path, kit_bytes* image)
{
    std::memset(&kit_dwg_last, 0, sizeof kit_dwg_last);
    const release_name* r = find_release(data, size);
    if (!r) return kit_fail(DWGKIT_ERR_NOT_DRAWING, "\"%s\" is neither DXF nor DWG", path);
    if (r->version == 0) {
        if (kit_dwg_pre13_reads(data, size)) return kit_dwg_pre13_translate(data, size, path, image);
        if (std::strcmp(r->magic, "AC1003") >= 0 && r->magic[2] != '.' && std::strncmp(r->magic, "AC2", 3) != 0)
            return kit_fail(DWGKIT_ERR_DWG_UNSUPPORTED, "\"%s\": DWG of %s (%s): not read yet", path, r->release,
                            r->magic);
        return kit_fail(DWGKIT_ERR_DWG_UNSUPPORTED, "\"%s\": DWG of %s (%s): this version is not read", path,
                        r->release, r->magic);
    }
    dwg_container c;
    c.version = r->version;
    c.maint_version = 0;
    c.codepage = 30;
    char detail[200] = "";
    int result;
    // The objects' offsets of R13 to R2000 are file offsets: the whole file is their section, lent to the
    // container (not copied) and taken back before it is freed.
    struct lent_objects {
        dwg_container* c;
        ~lent_objects()
        {
            if (!c) return;
            c->objects.data = nullptr;
            c->objects.size = c->objects.capacity = 0;
        }
    } lent = {nullptr};
    if (r->version <= DWG_R2000) {
        result = read_container_r13(data, size, &c, detail, sizeof detail);
        if (result == DWG_CONTAINER_OK) {
            c.objects.data = const_cast<unsigned char*>(data);
            c.objects.size = c.objects.capacity = size;
            lent.c = &c;
        }
    } else {
        auto reader = r->version == DWG_R2007 ? dwg_read_container_r2007 : dwg_read_container_r2004;
        result = reader(data, size, &c, detail, sizeof detail);
        c.version = r->version;
    }
    if (result == DWG_CONTAINER_NO_MEMORY) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for the DWG sections");
    if (result != DWG_CONTAINER_OK)
        return kit_fail(DWGKIT_ERR_BAD_STRUCTURE, "\"%s\": damaged DWG: %s", path, detail);
    return kit_dwg_decode(&c, path, image);
}

int kit_dwg_translate(void* handle, const char* path, kit_bytes* image)
{
    // A DWG is compact: the whole file is read into memory, in 1 MB reads through the file operations.
    kit_bytes file;
    if (kit_state.file_ops.seek(handle, 0, 0) != 0) return kit_fail(DWGKIT_ERR_READ, "seek to offset 0 failed");
    constexpr std::size_t STEP = std::size_t(1) << 20;
    for (;;) {
        if (file.size > 0x7FFFFFFFu) return kit_fail(DWGKIT_ERR_LIMIT, "\"%s\": DWG file beyond 2 GB", path);
        if (!file.reserve(file.size + STEP)) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for the DWG file");
        std::size_t got = kit_state.file_ops.read(file.data + file.size, 1, STEP, handle);
        if (got > STEP) got = STEP;
        file.size += got;
        if (got < STEP) break;
    }
    return kit_dwg_translate_memory(file.data, file.size, path, image);
}
