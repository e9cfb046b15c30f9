// dwgkit on DWG files before R13 (R2.10, R2.6, R9, R10, R11/R12): each sample drawing gives the header
// variables, table records and entity records of its DXF twin; the oldest releases are refused by name;
// damaged files give a clear error or lose only the damaged entities, never crash or loop.
#include "dwgkit_test_util.h"

#include "dwgkit/dwg_reader.h"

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
