// dwgkit on DWG files before R13 (R2.10, R2.6, R9, R10, R11/R12): each sample drawing gives the header
// variables, table records and entity records of its DXF twin; the oldest releases are refused by name;
// damaged files give a clear error or lose only the damaged entities, never crash or loop.
#include "dwgkit_test_util.h"

#include "dwgkit/dwg_container_check.h"
#include "dwgkit/dwg_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::string file_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The sample drawings that have a DXF twin written by the same AutoCAD.
std::vector<std::string> twin_bases()
{
    std::vector<std::string> out;
    std::string dir;
    if (!testdata_folder("libredwg", dir)) return out;
    for (const char* name : {"r2.10/entities", "r2.10/block", "r2.6/entities", "r2.6/dim", "r9/entities",
                             "r10/entities", "r10/tmp_line"}) {
        std::string base = dir + "/" + name;
        if (std::ifstream(base + ".dwg").good() && std::ifstream(base + ".dxf").good()) out.push_back(base);
    }
    return out;
}

class DwgPre13 : public DwgkitTest {};

TEST_F(DwgPre13, TwinsGiveTheSameRecords)
{
    std::vector<std::string> bases = twin_bases();
    if (bases.empty()) GTEST_SKIP() << "no pre-R13 drawings with DXF twins";
    for (const std::string& base : bases) {
        SCOPED_TRACE(base);
        drawing_ptr dwg(dwgkit_open_drawing((base + ".dwg").c_str(), 1, 1));
        ASSERT_TRUE(dwg) << dwgkit_last_error_detail();
        drawing_ptr dxf(dwgkit_open_drawing((base + ".dxf").c_str(), 1, 1));
        ASSERT_TRUE(dxf) << dwgkit_last_error_detail();
        dwgkit_header_vars ha, hb;
        dwgkit_get_header(dwg.get(), &ha);
        dwgkit_get_header(dxf.get(), &hb);
        EXPECT_STREQ(ha.acadver, hb.acadver);
        // (The DXF of R10 and older keeps the extents' x and y alone; the DWG has their z too.)
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR((&ha.extmin.x)[i], (&hb.extmin.x)[i], 1e-6);
            EXPECT_NEAR((&ha.extmax.x)[i], (&hb.extmax.x)[i], 1e-6);
        }
        for (int i = 0; i < 3; ++i) EXPECT_NEAR((&ha.insbase.x)[i], (&hb.insbase.x)[i], 1e-9);
        EXPECT_EQ(ha.lunits, hb.lunits);
        EXPECT_EQ(ha.luprec, hb.luprec);
        EXPECT_EQ(ha.aunits, hb.aunits);
        EXPECT_EQ(ha.pdmode, hb.pdmode);
        EXPECT_NEAR(ha.angbase, hb.angbase, 1e-12);
        EXPECT_NEAR(ha.ltscale, hb.ltscale, 1e-12);
        EXPECT_NEAR(ha.textsize, hb.textsize, 1e-12);
        EXPECT_STREQ(ha.clayer, hb.clayer);
        EXPECT_STREQ(ha.celtype, hb.celtype);
        EXPECT_STREQ(ha.dwgcodepage, hb.dwgcodepage);
        // Layers by name, linetypes by name, styles in table order.
        dwgkit_layer_rec la, lb;
        dwgkit_layer_rewind(dxf.get());
        while (dwgkit_layer_next(dxf.get(), &lb)) {
            if (lb.implicit) continue;
            SCOPED_TRACE(lb.name);
            ASSERT_EQ(dwgkit_layer_find_by_name(dwg.get(), lb.name, &la), 1);
            EXPECT_EQ(la.colour, lb.colour);
            EXPECT_EQ(la.flags, lb.flags);
            EXPECT_STREQ(la.ltype_name, lb.ltype_name);
        }
        EXPECT_EQ(dwgkit_layer_count(dwg.get()), dwgkit_layer_count(dxf.get()));
        dwgkit_ltype_rec ta, tb;
        dwgkit_ltype_rewind(dxf.get());
        while (dwgkit_ltype_next(dxf.get(), &tb)) {
            SCOPED_TRACE(tb.name);
            dwgkit_handle th;
            ASSERT_EQ(dwgkit_ltype_find_by_name(dwg.get(), tb.name, &th), 1);
            ASSERT_EQ(dwgkit_ltype_find_by_handle(dwg.get(), &th, &ta), 1);
            EXPECT_EQ(ta.dash_count, tb.dash_count);
            EXPECT_NEAR(ta.pattern_length, tb.pattern_length, 1e-9);
            for (int i = 0; i < ta.dash_count && i < DWGKIT_MAX_DASHES; ++i) EXPECT_NEAR(ta.dashes[i], tb.dashes[i], 1e-9);
        }
        dwgkit_style_rec sa, sb;
        dwgkit_style_rewind(dxf.get());
        dwgkit_style_rewind(dwg.get());
        while (dwgkit_style_next(dxf.get(), &sb)) {
            SCOPED_TRACE(sb.name);
            ASSERT_EQ(dwgkit_style_next(dwg.get(), &sa), 1);
            EXPECT_STREQ(sa.name, sb.name);
            EXPECT_STREQ(sa.font_file, sb.font_file);
            EXPECT_NEAR(sa.width_factor, sb.width_factor, 1e-9);
            EXPECT_NEAR(sa.fixed_height, sb.fixed_height, 1e-9);
        }
        // Every block's entities and the model space's, entity by entity (the twins keep no handles, and
        // six decimals).
        compare_lists(dwg.get(), dxf.get(), false, 1e-6);
        EXPECT_EQ(read_all(model_list(dwg.get())).size(), read_all(model_list(dxf.get())).size());
        EXPECT_EQ(kit_dwg_last.skipped, 0) << kit_dwg_last.first_problem;
    }
}

TEST_F(DwgPre13, TheOldestReleasesAreRefusedByName)
{
    std::string dir;
    std::string bytes = std::string("AC1.40") + std::string(400, '\0');
    if (testdata_folder("libredwg", dir) && std::ifstream(dir + "/r1.4/entities.dwg").good())
        bytes = file_bytes(dir + "/r1.4/entities.dwg");
    drawing_ptr d = open_bytes(bytes, "t.dwg");
    EXPECT_FALSE(d);
    EXPECT_EQ(dwgkit_last_error(), DWGKIT_ERR_DWG_UNSUPPORTED);
    EXPECT_NE(std::string(dwgkit_last_error_detail()).find("AutoCAD R1.4 (AC1.40): this version is not read"),
              std::string::npos)
        << dwgkit_last_error_detail();
}

void put_le32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i) & 0xFF);
}
void put_le16(std::string& s, std::size_t at, unsigned v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8 & 0xFF);
}
std::uint32_t get_le32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

// Damage at the file header, the tables and the entities of an R10 drawing: a clear error, or the
// drawing without the damaged entities; never a crash, a loop or a runaway allocation (the sanitizer
// build runs this too).
TEST_F(DwgPre13, DamagedFilesGiveAnErrorOrLoseOnlyTheDamagedEntities)
{
    std::string dir;
    if (!testdata_folder("libredwg", dir) || !std::ifstream(dir + "/r10/entities.dwg").good())
        GTEST_SKIP() << "no test drawings";
    const std::string good = file_bytes(dir + "/r10/entities.dwg");
    const std::uint32_t ents = get_le32(good, 0x14), ents_end = get_le32(good, 0x18);
    ASSERT_LT(ents, ents_end);
    ASSERT_LE(ents_end, good.size());
    struct damage {
        const char* name;
        void (*change)(std::string& s, std::uint32_t ents);
        short error;                   // 0: the drawing opens, with an entity left out
        const char* detail;
    } cases[] = {
        {"cut inside the header", [](std::string& s, std::uint32_t) { s.resize(0x40); }, DWGKIT_ERR_BAD_STRUCTURE,
         "file header cut short"},
        {"cut inside the entities", [](std::string& s, std::uint32_t e) { s.resize(e + 30); },
         DWGKIT_ERR_BAD_STRUCTURE, "lies outside the file"},
        {"entity section beyond the file", [](std::string& s, std::uint32_t) { put_le32(s, 0x18, 0x7FFFFFF0); },
         DWGKIT_ERR_BAD_STRUCTURE, "the entity section"},
        {"layer table count beyond the file", [](std::string& s, std::uint32_t) { put_le16(s, 0x36 + 2, 0xFFFF); },
         DWGKIT_ERR_BAD_STRUCTURE, "the LAYER table"},
        {"entity size zero", [](std::string& s, std::uint32_t e) { put_le16(s, e + 2, 0); }, 0,
         "its size runs beyond its section"},
        {"entity size beyond its section", [](std::string& s, std::uint32_t e) { put_le16(s, e + 2, 0xFFFF); }, 0,
         "its size runs beyond its section"},
        {"a jump to itself",
         [](std::string& s, std::uint32_t e) {
             // The first entity becomes a JUMP back to its own place, then a second time through it.
             s[e] = 18;
             s[e + 1] = 0;
             put_le16(s, e + 2, 8);
             put_le32(s, e + 4, e);
         },
         0, "a JUMP to a bad or already visited place"},
        {"a jump outside the file",
         [](std::string& s, std::uint32_t e) {
             s[e] = 18;
             put_le16(s, e + 2, 8);
             put_le32(s, e + 4, 0x3FFFFFFF);
         },
         0, "a JUMP to a bad or already visited place"},
        {"an insert of a block not in the table",
         [](std::string& s, std::uint32_t e) {
             // Find the first INSERT and point it at block 999.
             std::size_t at = e;
             while (at + 8 < s.size() && static_cast<unsigned char>(s[at]) != 14)
                 at += static_cast<unsigned char>(s[at + 2]) | static_cast<unsigned char>(s[at + 3]) << 8;
             put_le16(s, at + 8, 999);
         },
         0, "unreadable data"},
        {"a NaN coordinate",
         [](std::string& s, std::uint32_t e) {
             // The first entity is a POINT: its x becomes a NaN.
             for (int i = 0; i < 8; ++i) s[e + 8 + i] = char(0xFF);
         },
         0, "unreadable data"},
    };
    for (const damage& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.change(bytes, ents);
        drawing_ptr d = open_bytes(bytes, "t.dwg");
        if (c.error) {
            EXPECT_FALSE(d);
            EXPECT_EQ(dwgkit_last_error(), c.error) << dwgkit_last_error_detail();
            EXPECT_NE(std::string(dwgkit_last_error_detail()).find(c.detail), std::string::npos)
                << dwgkit_last_error_detail();
        } else {
            ASSERT_TRUE(d) << dwgkit_last_error_detail();
            EXPECT_GT(kit_dwg_last.skipped, 0);
            EXPECT_NE(std::string(kit_dwg_last.first_problem).find(c.detail), std::string::npos)
                << kit_dwg_last.first_problem;
        }
    }
    // Every byte flipped in turn: the translation ends, whatever it gives.
    for (std::size_t at = 0; at < good.size(); at += 7) {
        std::string bytes = good;
        bytes[at] = char(bytes[at] ^ 0xFF);
        kit_bytes image;
        kit_dwg_translate_memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "t.dwg", &image);
        EXPECT_LT(image.size, 64 * good.size()) << at;
    }
}

} // namespace

namespace {

// A small R11 drawing written byte by byte: one layer, one linetype, the APPID "APP", and in the entity
// section a LINE with a handle and 3D points, then a POINT with a colour and XDATA. Every table entry and
// entity ends with its CRC; corrupt_line changes a coordinate of the LINE after its CRC was taken.
std::string r11_drawing(bool corrupt_line)
{
    std::string f(0x700, '\0');
    std::memcpy(&f[0], "AC1009", 6);
    auto u16 = [](std::string& s, unsigned v) { s += char(v & 0xFF); s += char(v >> 8 & 0xFF); };
    auto dbl = [](std::string& s, double v) {
        char b[8];
        std::memcpy(b, &v, 8);
        s.append(b, 8);
    };
    auto with_crc = [](std::string s) {
        unsigned crc = dwg_crc16(0xC0C1, reinterpret_cast<const unsigned char*>(s.data()), s.size());
        s += char(crc & 0xFF);
        s += char(crc >> 8 & 0xFF);
        return s;
    };
    auto entity = [&](unsigned type, unsigned flag, const std::string& body) {
        std::string e;
        e += char(type);
        e += char(flag);
        u16(e, unsigned(body.size()) + 4 + 2);
        return with_crc(e + body);
    };
    std::string line_body;
    u16(line_body, 0);                    // layer 0
    u16(line_body, 0);                    // options
    line_body += '\x01';                  // a handle of one byte
    line_body += '\x2A';
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}) dbl(line_body, v);
    std::string line = entity(1, 0x20, line_body);
    if (corrupt_line) line[20] = char(line[20] ^ 0x10);
    std::string point_body;
    u16(point_body, 0);
    u16(point_body, 0);
    point_body += '\x02';                 // extra: XDATA follows
    std::string xdata = std::string("\x01\x00\x00", 3) + std::string("\x00\x03" "abc", 5);
    u16(point_body, unsigned(xdata.size()));
    point_body += xdata;
    point_body += '\x03';                 // colour 3
    for (double v : {7.0, 8.0, 9.0}) dbl(point_body, v);
    std::string point = entity(2, 0x11, point_body);
    const std::size_t ents = 0x700 + 16;  // after the section's sentinel
    f += std::string(16, '\0') + line + point;
    const std::size_t ents_end = f.size();
    std::string layer = std::string(1, '\0') + "0" + std::string(31, '\0');
    u16(layer, 7);
    u16(layer, 0);
    layer = with_crc(layer);
    std::string ltype = std::string(1, '\0') + "CONTINUOUS" + std::string(22, '\0') + "Solid line" +
                        std::string(38, '\0') + "A" + std::string(1, '\0') + std::string(13 * 8, '\0');
    ltype = with_crc(ltype);
    std::string appid = with_crc(std::string(1, '\0') + "APP" + std::string(29, '\0'));
    auto descriptor = [&f](std::size_t at, const std::string& entry, std::size_t address) {
        put_le16(f, at, unsigned(entry.size()));
        put_le16(f, at + 2, 1);
        put_le32(f, at + 6, std::uint32_t(address));
    };
    descriptor(0x36, layer, f.size());
    f += layer;
    descriptor(0x4A, ltype, f.size());
    f += ltype;
    descriptor(0x512, appid, f.size());
    f += appid;
    put_le32(f, 0x14, std::uint32_t(ents));
    put_le32(f, 0x18, std::uint32_t(ents_end));
    put_le16(f, 0x4EC, 1);                // handles on, the seed big-endian
    f[0x4EE + 7] = '\x2B';
    return f;
}

TEST_F(DwgPre13, R11EntitiesKeepHandlesPointsAndXdata)
{
    drawing_ptr d = open_bytes(r11_drawing(false), "t.dwg");
    ASSERT_TRUE(d) << dwgkit_last_error_detail();
    EXPECT_EQ(kit_dwg_last.skipped, 0) << kit_dwg_last.first_problem;
    dwgkit_header_vars h;
    dwgkit_get_header(d.get(), &h);
    EXPECT_STREQ(h.acadver, "AC1009");
    auto list = model_list(d.get());
    ASSERT_TRUE(list);
    auto e = std::make_unique<current_entity>();
    dwgkit_rewind_entities(list);
    ASSERT_TRUE(dwgkit_next_entity(list, &e->header, &e->body));
    EXPECT_EQ(e->header.enttype, DWGKIT_LINE);
    EXPECT_EQ(hex_of(e->header.handle), "2A");
    EXPECT_EQ(e->body.line.start.z, 3.0);
    EXPECT_EQ(e->body.line.end.x, 4.0);
    EXPECT_EQ(e->body.line.end.z, 6.0);
    ASSERT_TRUE(dwgkit_next_entity(list, &e->header, &e->body));
    EXPECT_EQ(e->header.enttype, DWGKIT_POINT);
    EXPECT_EQ(e->header.colour, 3);
    EXPECT_EQ(e->body.point.location.z, 9.0);
    std::vector<std::string> items = xdata_items(e->header.xdblob);
    ASSERT_EQ(items.size(), 2u) << (items.empty() ? std::string() : items[0]);
    EXPECT_NE(items[0].find(":APP"), std::string::npos) << items[0];
    EXPECT_EQ(items[1], "1000=abc");
}

TEST_F(DwgPre13, AnR11EntityWithABadCrcIsLeftOut)
{
    drawing_ptr d = open_bytes(r11_drawing(true), "t.dwg");
    ASSERT_TRUE(d) << dwgkit_last_error_detail();
    EXPECT_EQ(kit_dwg_last.skipped, 1);
    EXPECT_NE(std::string(kit_dwg_last.first_problem).find("CRC mismatch"), std::string::npos)
        << kit_dwg_last.first_problem;
    EXPECT_EQ(kinds_of(model_list(d.get())), std::vector<std::string>{"POINT"});
}

} // namespace
