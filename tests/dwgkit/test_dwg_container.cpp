// DWG containers of 2004 and later: every real drawing of those versions gives its logical sections whole
// (sentinels, sizes and CRCs of the header and classes, the object map's runs and CRCs, an object at each
// offset of the map), and damaged copies of a real drawing give DWG_CONTAINER_DAMAGED with a reason.
#include "dwgkit/dwg_container.h"
#include "dwgkit/dwg_container_check.h"
#include "dwgkit/dwgkit.h"
#include "engine/kit_file.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> bytes;

const unsigned char header_sentinel[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                           0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const unsigned char header_end_sentinel[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                               0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
const unsigned char classes_sentinel[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                            0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
const unsigned char classes_end_sentinel[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                                0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The DWG files of one folder whose version text is one of versions.
std::vector<std::string> dwg_files(const std::string& folder, const std::vector<std::string>& versions)
{
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return found;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".dwg") != 0) continue;
        std::string path = folder + "/" + name;
        bytes head = read_file(path);
        if (head.size() < 6) continue;
        std::string version(head.begin(), head.begin() + 6);
        if (std::find(versions.begin(), versions.end(), version) != versions.end()) found.push_back(path);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

// Every real drawing of the given versions we have.
std::vector<std::string> real_files(const std::vector<std::string>& versions)
{
    std::vector<std::string> all;
    std::string root;
    if (testdata_folder("libredwg", root)) {
        for (const char* folder : {"2004", "2007", "2010", "2013", "2018", "example"}) {
            std::vector<std::string> some = dwg_files(root + "/" + folder, versions);
            all.insert(all.end(), some.begin(), some.end());
        }
    }
    std::vector<std::string> z88 = dwg_files("/usr/share/z88", versions);
    all.insert(all.end(), z88.begin(), z88.end());
    return all;
}

std::vector<std::string> r2004_family_files() { return real_files({"AC1018", "AC1024", "AC1027", "AC1032"}); }
std::vector<std::string> r2007_files() { return real_files({"AC1021"}); }

// Reads a file's container; the result code, with the reason in detail.
struct read_result {
    int rc;
    std::string detail;
};

read_result read_container(const bytes& file, dwg_container* out)
{
    char detail[256];
    std::memset(detail, 'x', sizeof detail);
    const unsigned char* data = file.empty() ? nullptr : file.data();
    bool r2007 = file.size() >= 6 && std::memcmp(file.data(), "AC1021", 6) == 0;
    int rc = r2007 ? dwg_read_container_r2007(data, file.size(), out, detail, sizeof detail)
                   : dwg_read_container_r2004(data, file.size(), out, detail, sizeof detail);
    EXPECT_NE(std::memchr(detail, 0, sizeof detail), nullptr) << "detail is not terminated";
    return read_result{rc, rc == 0 ? std::string() : std::string(detail)};
}

// ---------------------------------------------------------------------------------------------------------
// A bit reader of the object stream, enough for an object's size and type.
// ---------------------------------------------------------------------------------------------------------

struct bit_reader {
    const unsigned char* data;
    std::size_t size;  // bytes
    std::size_t bit;   // next bit
    bool failed = false;
    unsigned bits(int count)
    {
        unsigned v = 0;
        for (int i = 0; i < count; ++i) {
            if (bit >= size * 8) {
                failed = true;
                return 0;
            }
            v = v << 1 | ((data[bit / 8] >> (7 - bit % 8)) & 1);
            ++bit;
        }
        return v;
    }
    unsigned raw_short() { return bits(8) | bits(8) << 8; }
    unsigned bit_short()
    {
        switch (bits(2)) {
        case 0: return raw_short();
        case 1: return bits(8);
        case 2: return 0;
        default: return 256;
        }
    }
    unsigned object_type()  // 2010 and later
    {
        switch (bits(2)) {
        case 0: return bits(8);
        case 1: return bits(8) + 0x1F0;
        default: return raw_short();
        }
    }
};

// A modular char at data[*at]: seven bits a byte, high bit continues; signed ones carry the sign in bit 6
// of the last byte. False when it runs past end.
bool modular_char(const unsigned char* data, std::size_t end, std::size_t* at, bool is_signed, long long* value)
{
    unsigned long long v = 0;
    for (int shift = 0; shift < 63; shift += 7) {
        if (*at >= end) return false;
        unsigned char b = data[(*at)++];
        if (b & 0x80) {
            v |= (unsigned long long)(b & 0x7F) << shift;
            continue;
        }
        if (is_signed) {
            v |= (unsigned long long)(b & 0x3F) << shift;
            *value = (b & 0x40) ? -(long long)v : (long long)v;
        } else {
            v |= (unsigned long long)(b & 0x7F) << shift;
            *value = (long long)v;
        }
        return true;
    }
    return false;
}

// A modular short: fifteen bits a little-endian word, high bit continues.
bool modular_short(const unsigned char* data, std::size_t end, std::size_t* at, unsigned long* value)
{
    unsigned long v = 0;
    for (int shift = 0; shift < 60; shift += 15) {
        if (*at + 2 > end) return false;
        unsigned w = data[*at] | data[*at + 1] << 8;
        *at += 2;
        v |= (unsigned long)(w & 0x7FFF) << shift;
        if (!(w & 0x8000)) {
            *value = v;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Checks of the logical sections.
// ---------------------------------------------------------------------------------------------------------

// A sectioned block (header or classes): start sentinel, size, from 2013 (and 2010 after its early
// releases) a second size word, the data, the CRC over size and data, the end sentinel.
void check_sentinel_block(const kit_bytes& b, const unsigned char* start, const unsigned char* end,
                          const dwg_container& c, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_GE(b.size, 16u + 4 + 2 + 16);
    ASSERT_EQ(std::memcmp(b.data, start, 16), 0) << "no start sentinel";
    std::size_t size = dwg_le32(b.data + 16);
    std::size_t fields = 4;
    if (c.version >= 1027 || (c.version == 1024 && c.maint_version > 3)) fields = 8;
    ASSERT_LE(size, b.size - 16 - fields - 2 - 16) << "stated size past the section";
    std::size_t crc_at = 16 + fields + size;
    std::uint16_t computed = dwg_crc16(0xC0C1, b.data + 16, fields + size);
    EXPECT_EQ(dwg_le16(b.data + crc_at), computed) << "bad CRC";
    EXPECT_EQ(std::memcmp(b.data + crc_at + 2, end, 16), 0) << "no end sentinel after the CRC";
}

// One entry of the object map.
struct map_entry {
    long long handle;
    long long offset;
};

// The object map's runs: big-endian size (its two bytes included), pairs of handle and offset steps, a
// big-endian CRC; a run of size 2 ends the map.
std::vector<map_entry> check_object_map(const kit_bytes& m)
{
    std::vector<map_entry> entries;
    std::size_t at = 0;
    long long handle = 0, offset = 0;
    for (;;) {
        if (at + 2 > m.size) {
            ADD_FAILURE() << "object map ends without its closing run";
            return entries;
        }
        std::size_t run = std::size_t(m.data[at]) << 8 | m.data[at + 1];
        if (run == 2) break;
        if (run < 2 || at + run + 2 > m.size) {
            ADD_FAILURE() << "run at " << at << " of " << run << " bytes past the map";
            return entries;
        }
        std::uint16_t crc = std::uint16_t(m.data[at + run] << 8 | m.data[at + run + 1]);
        EXPECT_EQ(crc, dwg_crc16(0xC0C1, m.data + at, run)) << "bad CRC of the run at " << at;
        std::size_t p = at + 2;
        handle = 0;  // each run starts over
        offset = 0;
        while (p < at + run) {
            long long dh = 0, doff = 0;
            if (!modular_char(m.data, at + run, &p, false, &dh) || !modular_char(m.data, at + run, &p, true, &doff)) {
                ADD_FAILURE() << "a pair cut short in the run at " << at;
                return entries;
            }
            handle += dh;
            offset += doff;
            entries.push_back(map_entry{handle, offset});
        }
        at += run + 2;
    }
    return entries;
}

// Every offset of the map holds an object: its size, its CRC and a known type; the objects do not overlap.
void check_objects(const dwg_container& c, const std::vector<map_entry>& entries)
{
    ASSERT_GE(entries.size(), 20u) << "too few objects for a drawing";
    std::vector<std::pair<long long, long long>> spans;  // [start, end) of each object
    std::size_t total = 0;
    for (const map_entry& e : entries) {
        ASSERT_GE(e.offset, 0) << "handle " << e.handle;
        ASSERT_LT(std::size_t(e.offset), c.objects.size) << "handle " << e.handle << " outside the objects";
        std::size_t at = std::size_t(e.offset);
        unsigned long size = 0;
        ASSERT_TRUE(modular_short(c.objects.data, c.objects.size, &at, &size)) << "handle " << e.handle;
        ASSERT_GT(size, 0u);
        // From 2010 the handle stream's size in bits follows; the object's size counts from after it.
        std::size_t data_at = at;
        if (c.version >= 1024) {
            long long handle_bits = 0;
            ASSERT_TRUE(modular_char(c.objects.data, c.objects.size, &data_at, false, &handle_bits));
            ASSERT_LE((unsigned long long)handle_bits, (unsigned long long)size * 8)
                << "handle stream larger than the object";
        }
        std::size_t end = data_at + size;  // the object's CRC
        ASSERT_LE(end + 2, c.objects.size) << "object of handle " << e.handle << " past the section";
        std::uint16_t crc = dwg_le16(c.objects.data + end);
        EXPECT_EQ(crc, dwg_crc16(0xC0C1, c.objects.data + e.offset, end - std::size_t(e.offset)))
            << "bad CRC of the object of handle " << std::hex << e.handle;
        bit_reader br{c.objects.data + data_at, size, 0};
        unsigned type = c.version >= 1024 ? br.object_type() : br.bit_short();
        ASSERT_FALSE(br.failed);
        EXPECT_TRUE((type >= 1 && type <= 0x52) || (type >= 0x1F2 && type < 0x1F2 + 1000))
            << "object type " << type << " of handle " << std::hex << e.handle;
        spans.emplace_back(e.offset, (long long)(end + 2));
        total += end + 2 - std::size_t(e.offset);
    }
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        ASSERT_LE(spans[i - 1].second, spans[i].first) << "objects overlap at offset " << spans[i].first;
    // The objects fill most of the section: the map misses no large part of it.
    EXPECT_GT(total * 2, c.objects.size);
}

// The checks of every section of one real drawing.
void check_real_drawing(const std::string& path)
{
    SCOPED_TRACE(path);
    bytes file = read_file(path);
    dwg_container c{};
    read_result r = read_container(file, &c);
    ASSERT_EQ(r.rc, DWG_CONTAINER_OK) << r.detail;
    EXPECT_EQ(std::to_string(c.version), std::string(file.begin() + 2, file.begin() + 6));
    EXPECT_EQ(c.maint_version, file[0x0B]);
    check_sentinel_block(c.header, header_sentinel, header_end_sentinel, c, "header");
    check_sentinel_block(c.classes, classes_sentinel, classes_end_sentinel, c, "classes");
    EXPECT_GT(c.aux_header.size, 0u);
    std::vector<map_entry> entries = check_object_map(c.handles);
    check_objects(c, entries);
}

TEST(DwgContainerR2004, EveryRealDrawingGivesWholeSections)
{
    kit_install_toolkit_hooks();
    std::vector<std::string> files = r2004_family_files();
    if (files.empty()) GTEST_SKIP() << "no DWG files of 2004 to 2018";
    for (const std::string& path : files) check_real_drawing(path);
}

TEST(DwgContainerR2007, EveryRealDrawingGivesWholeSections)
{
    kit_install_toolkit_hooks();
    std::vector<std::string> files = r2007_files();
    if (files.empty()) GTEST_SKIP() << "no DWG files of 2007";
    for (const std::string& path : files) {
        check_real_drawing(path);
        // The 2004 family's entry point hands a 2007 file to the 2007 reader.
        bytes file = read_file(path);
        dwg_container a{}, b{};
        char detail[200];
        ASSERT_EQ(dwg_read_container_r2007(file.data(), file.size(), &a, detail, sizeof detail), DWG_CONTAINER_OK);
        ASSERT_EQ(dwg_read_container_r2004(file.data(), file.size(), &b, detail, sizeof detail), DWG_CONTAINER_OK)
            << detail;
        ASSERT_EQ(a.objects.size, b.objects.size);
        EXPECT_EQ(std::memcmp(a.objects.data, b.objects.data, a.objects.size), 0);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The decompression on its own: what a page decompresses to, and every overrun refused.
// ---------------------------------------------------------------------------------------------------------

struct decompress_case {
    const char* name;
    bytes input;
    std::size_t out_size;   // room given
    long result;            // bytes written, or -1
    std::string output;     // expected bytes when result >= 0
    const char* why;        // part of the reason when result is -1
};

TEST(DwgContainerR2004, DecompressionWritesOnlyWhatTheDataSaysAndRefusesEveryOverrun)
{
    const decompress_case cases[] = {
        {"a literal run of 4 and the end mark", {0x01, 'a', 'b', 'c', 'd', 0x11}, 16, 4, "abcd", ""},
        // 0x40: length 4-1 = 3, offset (0 | 0 << 2) + 1 = 1, no literal after it: repeats the last byte.
        {"a back reference overlapping its own output", {0x01, 'a', 'b', 'c', 'd', 0x40, 0x00, 0x11}, 16, 7,
         "abcdddd", ""},
        // 0x21: length 1 + 2 = 3, offset (4 >> 2 | 0) + 1 = 2; literal count 0 in the low bits.
        {"a medium back reference", {0x01, 'a', 'b', 'c', 'd', 0x21, 0x04, 0x00, 0x11}, 16, 7, "abcdcdc", ""},
        // 0x01 + 0 zero bytes... a long literal count: 0x00 then 0x01 gives 0x0F + 1 + 3 = 19 bytes.
        {"a long literal run", [] {
             bytes b = {0x00, 0x01};
             for (int i = 0; i < 19; ++i) b.push_back('a' + i);
             b.push_back(0x11);
             return b;
         }(), 19, 19, "abcdefghijklmnopqrs", ""},
        {"a literal run past the room", {0x01, 'a', 'b', 'c', 'd', 0x11}, 3, -1, "", "declared size"},
        {"a literal run past the data", {0x05, 'a', 'b', 'c', 'd', 0x11}, 16, -1, "", "page's data"},
        // 0x52: the same reference with the two literal bytes of its low bits after it.
        {"a back reference and its literal bytes", {0x01, 'a', 'b', 'c', 'd', 0x52, 0x00, 'e', 'f', 0x11}, 16, 10,
         "abcdddddef", ""},
        {"a back reference past the room", {0x01, 'a', 'b', 'c', 'd', 0x40, 0x00, 0x11}, 6, -1, "",
         "declared size"},
        {"a back reference before the first byte", {0x01, 'a', 'b', 'c', 'd', 0x21, 0xFC, 0xFF, 0x11}, 64, -1, "",
         "before the start"},
        {"a far back reference before the first byte", {0x01, 'a', 'b', 'c', 'd', 0x12, 0x00, 0x00, 0x11}, 64, -1,
         "", "before the start"},
        {"data cut inside an opcode", {0x01, 'a', 'b', 'c', 'd', 0x21, 0x04}, 16, -1, "", "end mark"},
        {"data without the end mark", {0x01, 'a', 'b', 'c', 'd'}, 16, -1, "", "end mark"},
        {"a long count running off the data", {0x20, 0x00, 0x00}, 16, -1, "", "end mark"},
        {"empty data", {}, 16, -1, "", "end mark"},
        {"a literal opcode where a back reference must be",
         {0x01, 'a', 'b', 'c', 'd', 0x40, 0x00, 0x01, 'e', 'f', 'g', 'h', 0x05}, 64, -1, "", "literal run where"},
    };
    for (const decompress_case& t : cases) {
        SCOPED_TRACE(t.name);
        // Exactly the room given, so that the sanitizer sees any write past it.
        std::vector<unsigned char> out(t.out_size);
        std::vector<unsigned char> in(t.input);
        const char* why = "";
        long got = dwg_decompress_r2004(in.empty() ? nullptr : in.data(), in.size(),
                                        out.empty() ? nullptr : out.data(), out.size(), &why);
        EXPECT_EQ(got, t.result) << why;
        if (t.result >= 0 && got == t.result) {
            EXPECT_EQ(std::string(out.begin(), out.begin() + got), t.output);
        }
        if (t.result < 0) {
            EXPECT_NE(std::strstr(why, t.why), nullptr) << why;
        }
    }
}

TEST(DwgContainerR2007, DecompressionWritesOnlyWhatTheDataSaysAndRefusesEveryOverrun)
{
    const bytes eight = {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};  // a literal run of 8, kept in order
    auto then = [&](std::initializer_list<unsigned char> more) {
        bytes b = eight;
        b.insert(b.end(), more);
        return b;
    };
    const decompress_case cases[] = {
        {"a literal run of 8", eight, 16, 8, "abcdefgh", ""},
        // A run of 9 is stored with its last byte first.
        {"a literal run of 9 in its stored order", {0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, 16, 9,
         "iabcdefgh", ""},
        // 0x30: length 3, offset (0 | 0 << 1) + 1 = 1: repeats the last byte.
        {"a back reference overlapping its own output", then({0x30, 0x00}), 16, 11, "abcdefghhhh", ""},
        // The low bits of the second byte count literal bytes after the reference.
        {"a back reference and a literal byte", then({0x30, 0x01, 'z'}), 16, 12, "abcdefghhhhz", ""},
        {"a literal run past the room", eight, 4, -1, "", "declared size"},
        {"a literal run past the data", {0x05, 'a', 'b'}, 64, -1, "", "page's data"},
        {"a back reference past the room", then({0x30, 0x00}), 10, -1, "", "declared size"},
        {"a back reference before the first byte", then({0x3F, 0xF8}), 64, -1, "", "before the start"},
        {"a long back reference before the first byte", then({0x10, 0xFF, 0xFF}), 64, -1, "", "before the start"},
        {"data cut inside an instruction", then({0x10}), 64, -1, "", "inside an instruction"},
        {"data cut inside a literal length", {0x0F, 0xFF, 0x01}, 64, -1, "", "inside an instruction"},
        {"empty data", {}, 16, -1, "", "no compressed data"},
    };
    for (const decompress_case& t : cases) {
        SCOPED_TRACE(t.name);
        std::vector<unsigned char> out(t.out_size);
        std::vector<unsigned char> in(t.input);
        const char* why = "";
        long got = dwg_decompress_r2007(in.empty() ? nullptr : in.data(), in.size(),
                                        out.empty() ? nullptr : out.data(), out.size(), &why);
        EXPECT_EQ(got, t.result) << why;
        if (t.result >= 0 && got == t.result) {
            EXPECT_EQ(std::string(out.begin(), out.begin() + got), t.output);
        }
        if (t.result < 0) {
            EXPECT_NE(std::strstr(why, t.why), nullptr) << why;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Damaged copies of a real drawing.
// ---------------------------------------------------------------------------------------------------------

std::uint32_t get32(const bytes& b, std::size_t at) { return dwg_le32(b.data() + at); }
void put32(bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)(v >> (8 * i));
}

// The file header at 0x80 decrypted, and written back encrypted with its CRC made right.
bytes file_header(const bytes& file)
{
    bytes plain(0x6C);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        plain[i] = (unsigned char)(file[0x80 + i] ^ (seed >> 16));
    }
    return plain;
}
void set_file_header(bytes& file, bytes plain)
{
    put32(plain, 0x68, 0);
    put32(plain, 0x68, dwg_crc32(0, plain.data(), plain.size()));
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        file[0x80 + i] = (unsigned char)(plain[i] ^ (seed >> 16));
    }
}

// The page map, decompressed.
bytes page_map(const bytes& file)
{
    std::size_t at = std::size_t(dwg_le64(file_header(file).data() + 0x54)) + 0x100;
    std::size_t size = get32(file, at + 4);
    bytes out(size);
    const char* why = "";
    long got = dwg_decompress_r2004(file.data() + at + 0x14, get32(file, at + 8), out.data(), size, &why);
    EXPECT_EQ(got, long(size)) << why;
    return out;
}

// Data as one literal run and the end mark (at least 4 bytes).
bytes literal_body(const bytes& data)
{
    bytes b;
    std::size_t n = data.size();
    if (n <= 18) {
        b.push_back((unsigned char)(n - 3));
    } else {
        std::size_t rest = n - 18;
        b.push_back(0);
        for (std::size_t k = (rest - 1) / 255; k > 0; --k) b.push_back(0);
        b.push_back((unsigned char)(rest - (rest - 1) / 255 * 255));
    }
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0x11);
    return b;
}

// Appends a page map of the given compressed body and declared size to the file, with a right checksum,
// and points the file header at it.
void replace_page_map(bytes& file, const bytes& body, std::uint32_t declared)
{
    std::size_t at = file.size();
    bytes head(0x14);
    put32(head, 0, 0x41630E3B);
    put32(head, 4, declared);
    put32(head, 8, std::uint32_t(body.size()));
    put32(head, 12, 2);
    std::uint32_t sum = dwg_page_checksum(dwg_page_checksum(0, head.data(), head.size()), body.data(), body.size());
    put32(head, 16, sum);
    file.insert(file.end(), head.begin(), head.end());
    file.insert(file.end(), body.begin(), body.end());
    bytes plain = file_header(file);
    std::uint64_t address = at - 0x100;
    put32(plain, 0x54, std::uint32_t(address));
    put32(plain, 0x58, std::uint32_t(address >> 32));
    set_file_header(file, plain);
}

struct damage_case {
    const char* name;
    std::function<void(bytes&)> damage;
    const char* reason;  // part of the detail
};

std::string smallest_file(const std::vector<std::string>& files)
{
    std::string best;
    long best_size = 0;
    for (const std::string& f : files) {
        long n = long(read_file(f).size());
        if (best.empty() || n < best_size) best = f, best_size = n;
    }
    return best;
}

TEST(DwgContainerR2004, DamagedCopiesOfARealDrawingAreRefusedWithAReason)
{
    kit_install_toolkit_hooks();
    std::string path = smallest_file(r2004_family_files());
    if (path.empty()) GTEST_SKIP() << "no DWG files of 2004 to 2018";
    const bytes original = read_file(path);
    {
        // The reassembly used below is itself faithful: the same page map written plainly reads the same.
        bytes copy = original;
        bytes map = page_map(copy);
        replace_page_map(copy, literal_body(map), std::uint32_t(map.size()));
        dwg_container a{}, b{};
        ASSERT_EQ(read_container(original, &a).rc, DWG_CONTAINER_OK);
        read_result r = read_container(copy, &b);
        ASSERT_EQ(r.rc, DWG_CONTAINER_OK) << r.detail;
        ASSERT_EQ(a.objects.size, b.objects.size);
        EXPECT_EQ(std::memcmp(a.objects.data, b.objects.data, a.objects.size), 0);
    }
    const damage_case cases[] = {
        {"a flipped bit in the file header", [](bytes& f) { f[0x80 + 0x41] ^= 0x04; }, "bad CRC"},
        {"a file cut inside its file header", [](bytes& f) { f.resize(0x90); }, "too short"},
        {"a file cut after its file header", [](bytes& f) { f.resize(0x100); }, "outside the file"},
        {"a file cut in half", [](bytes& f) { f.resize(f.size() / 2); }, "offset"},
        {"a file cut inside its page map",
         [](bytes& f) { f.resize(std::size_t(dwg_le64(file_header(f).data() + 0x54)) + 0x100 + 0x16); },
         "page map"},
        {"a page map address past the end of the file",
         [](bytes& f) {
             bytes plain = file_header(f);
             put32(plain, 0x54, std::uint32_t(f.size()));
             set_file_header(f, plain);
         },
         "outside the file"},
        {"a page map whose first page reaches past the end of the file",
         [](bytes& f) {
             bytes map = page_map(f);
             put32(map, 4, 0x7FFFFFF0);
             replace_page_map(f, literal_body(map), std::uint32_t(map.size()));
         },
         "past the end of the file"},
        {"a page map that decompresses past its declared size",
         [](bytes& f) {
             bytes map = page_map(f);
             replace_page_map(f, literal_body(map), std::uint32_t(map.size() - 1));
         },
         "declared size"},
        {"a page map with a back reference before its first byte",
         [](bytes& f) {
             bytes map = page_map(f);
             bytes body = literal_body(map);
             body.pop_back();
             body.insert(body.end(), {0x21, 0xFC, 0xFF, 0x11});
             replace_page_map(f, body, std::uint32_t(map.size() + 3));
         },
         "before the start"},
        {"a page map without its end mark",
         [](bytes& f) {
             bytes map = page_map(f);
             bytes body = literal_body(map);
             body.pop_back();
             replace_page_map(f, body, std::uint32_t(map.size()));
         },
         "end mark"},
        {"a page map listing one page twice",
         [](bytes& f) {
             bytes map = page_map(f);
             put32(map, 8, get32(map, 0));
             replace_page_map(f, literal_body(map), std::uint32_t(map.size()));
         },
         "twice"},
        {"a page map with a page of no bytes",
         [](bytes& f) {
             bytes map = page_map(f);
             put32(map, 4, 0);
             replace_page_map(f, literal_body(map), std::uint32_t(map.size()));
         },
         "too small"},
    };
    for (const damage_case& t : cases) {
        SCOPED_TRACE(t.name);
        bytes copy = original;
        t.damage(copy);
        dwg_container c{};
        read_result r = read_container(copy, &c);
        EXPECT_EQ(r.rc, DWG_CONTAINER_DAMAGED);
        EXPECT_NE(r.detail.find(t.reason), std::string::npos) << r.detail;
    }
}

// A flipped bit in the encrypted header of any data page: the page's section is refused when it is one
// the container reads, and the other sections come out as before.
TEST(DwgContainerR2004, AFlippedBitInADataPageHeaderIsCaught)
{
    kit_install_toolkit_hooks();
    std::string path = smallest_file(r2004_family_files());
    if (path.empty()) GTEST_SKIP() << "no DWG files of 2004 to 2018";
    const bytes original = read_file(path);
    dwg_container whole{};
    ASSERT_EQ(read_container(original, &whole).rc, DWG_CONTAINER_OK);
    int pages = 0, refused = 0;
    for (std::size_t at = 0x100; at + 0x20 <= original.size(); at += 0x20) {
        if ((get32(original, at) ^ (0x4164536Bu ^ std::uint32_t(at))) != 0x4163043Bu) continue;
        ++pages;
        for (std::size_t field : {4, 8, 16, 24, 28}) {
            bytes copy = original;
            copy[at + field] ^= 0x10;
            dwg_container c{};
            read_result r = read_container(copy, &c);
            if (r.rc == DWG_CONTAINER_OK) {
                // A page of a section the container does not read.
                EXPECT_EQ(c.objects.size, whole.objects.size);
                EXPECT_EQ(c.header.size, whole.header.size);
                continue;
            }
            ++refused;
            EXPECT_EQ(r.rc, DWG_CONTAINER_DAMAGED);
            EXPECT_NE(r.detail.find("page"), std::string::npos) << r.detail;
        }
    }
    EXPECT_GE(pages, 5) << "the scan found too few data pages";
    EXPECT_GE(refused, 5 * 5) << "the pages of the five sections read are not all checked";
}

// One code word repaired on its own: a system page word of up to 8 wrong bytes anywhere (data or parity),
// a data page word of one; more are refused, also the two or three wrong bytes that a data page word's
// parity could repair or mistake for another word. The words are the zero word (a word of every linear code) and the first
// word of a real file header.
TEST(DwgContainerR2007, ACodeWordIsRepairedUpToHalfItsParity)
{
    struct word_case {
        const char* name;
        int k;
        std::vector<int> wrong;  // positions of the wrong bytes
        bool repaired;
    };
    const word_case cases[] = {
        {"data page word, one wrong data byte", 251, {17}, true},
        {"data page word, one wrong parity byte", 251, {253}, true},
        {"data page word, two wrong bytes", 251, {0, 253}, false},
        {"data page word, three wrong bytes", 251, {5, 100, 200}, false},
        {"system page word, eight wrong bytes", 239, {1, 30, 60, 90, 120, 150, 238, 250}, true},
        {"system page word, nine wrong bytes", 239, {1, 30, 60, 90, 120, 150, 180, 238, 250}, false},
    };
    std::vector<std::vector<unsigned char>> words;
    words.emplace_back(255, 0);
    std::string path = smallest_file(r2007_files());
    if (!path.empty()) {
        bytes f = read_file(path);
        std::vector<unsigned char> header_word(255);
        for (int j = 0; j < 255; ++j) header_word[j] = f[0x80 + 3 * j];
        words.push_back(header_word);
    }
    for (const word_case& t : cases) {
        for (const std::vector<unsigned char>& good : words) {
            if (t.k == 251 && &good != &words[0]) continue;  // the header word is a (255,239) word
            SCOPED_TRACE(std::string(t.name) + (&good == &words[0] ? ", zero word" : ", header word"));
            std::vector<unsigned char> word = good;
            ASSERT_TRUE(dwg_rs_correct(word.data(), t.k)) << "the intact word is refused";
            for (std::size_t i = 0; i < t.wrong.size(); ++i) word[std::size_t(t.wrong[i])] ^= (unsigned char)(0x21 + 13 * i);
            bool repaired = dwg_rs_correct(word.data(), t.k);
            EXPECT_EQ(repaired, t.repaired);
            if (t.repaired) {
                EXPECT_EQ(word, good);
            }
        }
    }
}

// Where a 2007 file keeps its pages map: file offset and code words, from the file header's fields.
struct coded_place {
    std::size_t offset;
    std::size_t blocks;
};

coded_place pages_map_place(const bytes& f)
{
    unsigned char data[3 * 239];
    for (int b = 0; b < 3; ++b)
        for (int j = 0; j < 239; ++j) data[b * 239 + j] = f[0x80 + std::size_t(j) * 3 + b];
    unsigned char fields[0x110];
    std::int32_t length = std::int32_t(dwg_le32(data + 24));
    const char* why = "";
    if (length > 0) {
        EXPECT_EQ(dwg_decompress_r2007(data + 32, std::size_t(length), fields, sizeof fields, &why), 0x110) << why;
    } else {
        std::memcpy(fields, data + 32, sizeof fields);
    }
    std::uint64_t correction = dwg_le64(fields + 8 * 3);
    std::uint64_t size_comp = dwg_le64(fields + 8 * 10);
    std::size_t blocks = std::size_t((((size_comp + 7) & ~std::uint64_t(7)) * correction + 238) / 239);
    return coded_place{std::size_t(dwg_le64(fields + 8 * 7)) + 0x480, blocks};
}

// The code words of 2007: a few wrong bytes in a word are repaired and the sections come out as before;
// more than its parity can repair, a cut file or a wrong map give DWG_CONTAINER_DAMAGED with a reason.
TEST(DwgContainerR2007, CodeWordsAreRepairedWithinTheirParityAndRefusedBeyondIt)
{
    kit_install_toolkit_hooks();
    std::string path = smallest_file(r2007_files());
    if (path.empty()) GTEST_SKIP() << "no DWG files of 2007";
    const bytes original = read_file(path);
    dwg_container whole{};
    ASSERT_EQ(read_container(original, &whole).rc, DWG_CONTAINER_OK);
    auto same_sections = [&](const dwg_container& c) {
        const kit_bytes* a[] = {&whole.header, &whole.classes, &whole.handles, &whole.objects, &whole.aux_header};
        const kit_bytes* b[] = {&c.header, &c.classes, &c.handles, &c.objects, &c.aux_header};
        for (int i = 0; i < 5; ++i)
            if (a[i]->size != b[i]->size || (a[i]->size && std::memcmp(a[i]->data, b[i]->data, a[i]->size) != 0))
                return false;
        return true;
    };
    // The file header's three words interleave byte by byte from 0x80: word 0 holds bytes 0x80 + 3j.
    struct repair_case {
        const char* name;
        std::function<void(bytes&)> damage;
        bool repaired;
        const char* reason;
    };
    auto header_word_errors = [](int count) {
        return [count](bytes& f) {
            for (int j = 0; j < count; ++j) f[0x80 + 3 * (7 * j + 2)] ^= 0xA5;
        };
    };
    const repair_case cases[] = {
        {"one wrong byte in the file header", header_word_errors(1), true, ""},
        {"eight wrong bytes in one word of the file header", header_word_errors(8), true, ""},
        {"nine wrong bytes in one word of the file header", header_word_errors(9), false, "beyond repair"},
        // Bytes a prime stride of at least 255 apart never meet in one word: a word of a page of B words
        // takes every B-th byte over 255 * B bytes.
        {"one wrong byte in every 1009 of the pages",
         [](bytes& f) {
             for (std::size_t at = 0x480; at < f.size(); at += 1009) f[at] ^= 0x5A;
         },
         true, ""},
        {"a pages map word beyond repair, its data whole in a later copy",
         [](bytes& f) {
             coded_place p = pages_map_place(f);
             for (std::size_t j = 0; j < 40; ++j) f[p.offset + j * p.blocks] ^= 0x33;
         },
         true, ""},
        {"every word of the pages map beyond repair",
         [](bytes& f) {
             coded_place p = pages_map_place(f);
             for (std::size_t j = 0; j < 40 * p.blocks; ++j) f[p.offset + j] ^= 0x33;
         },
         false, "every copy"},
        {"a run of zeros across a page of the objects",
         [](bytes& f) { std::memset(f.data() + f.size() / 2, 0, 4096); }, false, "beyond repair"},
        {"a file cut inside its file header", [](bytes& f) { f.resize(0x200); }, false, "too short"},
        {"a file cut in half", [](bytes& f) { f.resize(f.size() / 2); }, false, "past the end of the file"},
    };
    for (const repair_case& t : cases) {
        SCOPED_TRACE(t.name);
        bytes copy = original;
        t.damage(copy);
        dwg_container c{};
        read_result r = read_container(copy, &c);
        if (t.repaired) {
            ASSERT_EQ(r.rc, DWG_CONTAINER_OK) << r.detail;
            EXPECT_TRUE(same_sections(c));
        } else {
            EXPECT_EQ(r.rc, DWG_CONTAINER_DAMAGED);
            EXPECT_NE(r.detail.find(t.reason), std::string::npos) << r.detail;
        }
    }
}

// Memory that runs out at the n-th allocation.
long allocations_left = 0;
long allocations_live = 0;
void* failing_alloc(std::size_t size)
{
    if (allocations_left-- <= 0) return nullptr;
    ++allocations_live;
    return std::malloc(size);
}
void counting_release(void* block)
{
    if (block) --allocations_live;
    std::free(block);
}

// Every allocation of a reading made to fail in turn: the reader answers DWG_CONTAINER_NO_MEMORY (never
// DAMAGED, never a crash) and frees what it took, and with enough memory it reads the file.
TEST(DwgContainer, MemoryRunningOutAtAnyAllocationGivesNoMemory)
{
    for (const std::string& path : {smallest_file(r2004_family_files()), smallest_file(r2007_files())}) {
        if (path.empty()) continue;
        SCOPED_TRACE(path);
        const bytes file = read_file(path);
        const dwgkit_memory_ops failing = {failing_alloc, counting_release};
        dwgkit_set_memory_ops(&failing);
        bool read = false;
        for (long n = 0; n < 10000 && !read; ++n) {
            allocations_left = n;
            allocations_live = 0;
            int rc;
            {
                dwg_container c{};
                rc = read_container(file, &c).rc;
                if (rc == DWG_CONTAINER_OK) {
                    read = true;
                } else {
                    EXPECT_EQ(rc, DWG_CONTAINER_NO_MEMORY) << "allocation " << n;
                }
            }
            EXPECT_EQ(allocations_live, 0) << "allocation " << n << " left memory taken";
        }
        EXPECT_TRUE(read);
        kit_install_toolkit_hooks();
    }
}

}  // namespace
