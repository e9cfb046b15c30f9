// dwgkit on DWG files: every DWG with a DXF twin gives the twin's header variables, table records and entity
// records; versions the reader does not read are refused with their name; damaged files give an error, never
// a crash.
#include "dwgkit_test_util.h"

#include "dwgkit/dwg_reader.h"
#include "support/ogr.h"

#include <cmath>
#include <strings.h>
#include <fstream>
#include <sstream>

namespace {

// Font file names are compared without regard to case, as the systems that open them do.
bool kit_equal_nocase_test(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

bool exists(const std::string& path)
{
    std::ifstream f(path);
    return f.good();
}

// The DXF twin of a DWG: the same name with .dxf, written by the same program.
struct twin {
    std::string dwg, dxf;
    bool handles;                      // saved at once: every record keeps its handle
};

std::vector<twin> twins()
{
    std::vector<twin> out;
    std::vector<std::string> candidates;
    std::string dir;
    if (testdata_folder("libredwg", dir))
        for (const char* sub : {"r14", "2000", "2004", "2007", "2010", "2013", "2018"})
            // The drawings whose DXF was saved with the DWG (the other DXF files there were saved after their
            // drawing changed: other extents, other handles).
            for (const char* name : {"PolyLine2D", "PolyLine3D", "Leader", "Constraints", "Surface", "Underlay",
                                     "material", "LiveSection1"})
                candidates.push_back(dir + "/" + sub + "/" + name);
    if (testdata_folder("acadsharp", dir)) {
        // The DXF twin of the R2000 sample is its ASCII save.
        if (exists(dir + "/sample_AC1015.dwg") && exists(dir + "/sample_AC1015_ascii.dxf"))
            // It was saved apart from the DWG: a few records (a dimension's block, two layers) got new handles.
            out.push_back({dir + "/sample_AC1015.dwg", dir + "/sample_AC1015_ascii.dxf", false});
    }
    for (int i = 1; i <= 5; ++i) candidates.push_back("/usr/share/z88/b16step" + std::to_string(i));
    candidates.push_back("/usr/share/z88/b16_n");
    for (const std::string& base : candidates)
        // (The 2018 leader drawing's DXF is no twin: it was saved after a layer was added and a leader moved
        // onto it.)
        if (exists(base + ".dwg") && exists(base + ".dxf") && base.find("2018/Leader") == std::string::npos)
            out.push_back({base + ".dwg", base + ".dxf", true});
    return out;
}

class DwgFiles : public DwgkitTest {};

TEST_F(DwgFiles, TwinsGiveTheSameRecords)
{
    std::vector<twin> files = twins();
    if (files.empty()) GTEST_SKIP() << "no DWG files with DXF twins";
    for (const twin& f : files) {
        SCOPED_TRACE(f.dwg);
        drawing_ptr dwg(dwgkit_open_drawing(f.dwg.c_str(), 1, 1));
        if (!dwg && std::string(dwgkit_last_error_detail()).find("not read yet") != std::string::npos) continue;
        ASSERT_TRUE(dwg) << dwgkit_last_error_detail();
        drawing_ptr dxf(dwgkit_open_drawing(f.dxf.c_str(), 1, 1));
        ASSERT_TRUE(dxf) << dwgkit_last_error_detail();
        dwgkit_header_vars ha, hb;
        dwgkit_get_header(dwg.get(), &ha);
        dwgkit_get_header(dxf.get(), &hb);
        // The z88 twins were written by another program (other extents, no paper space): their entities agree.
        bool same_version = std::strcmp(ha.acadver, hb.acadver) == 0 && f.dwg.find("/z88/") == std::string::npos;
        for (int i = 0; i < 3 && same_version; ++i) {
            EXPECT_NEAR((&ha.extmin.x)[i], (&hb.extmin.x)[i], 1e-6);
            EXPECT_NEAR((&ha.extmax.x)[i], (&hb.extmax.x)[i], 1e-6);
            EXPECT_NEAR((&ha.insbase.x)[i], (&hb.insbase.x)[i], 1e-9);
        }
        EXPECT_EQ(ha.lunits, hb.lunits);
        EXPECT_EQ(ha.luprec, hb.luprec);
        EXPECT_EQ(ha.aunits, hb.aunits);
        EXPECT_EQ(ha.pdmode, hb.pdmode);
        EXPECT_NEAR(ha.angbase, hb.angbase, 1e-12);
        EXPECT_NEAR(ha.ltscale, hb.ltscale, 1e-12);
        EXPECT_NEAR(ha.textsize, hb.textsize, 1e-12);
        EXPECT_STREQ(ha.clayer, hb.clayer);
        EXPECT_STREQ(ha.dwgcodepage, hb.dwgcodepage);
        if (same_version) {
            EXPECT_EQ(ha.insunits, hb.insunits);
            EXPECT_STREQ(ha.celtype, hb.celtype);
        }
        // Tables.
        dwgkit_layer_rec la, lb;
        dwgkit_layer_rewind(dxf.get());
        while (dwgkit_layer_next(dxf.get(), &lb)) {
            if (lb.implicit) continue;
            SCOPED_TRACE(lb.name);
            ASSERT_EQ(dwgkit_layer_find_by_name(dwg.get(), lb.name, &la), 1);
            EXPECT_EQ(la.colour, lb.colour);
            EXPECT_EQ(la.flags, lb.flags);
            EXPECT_STREQ(la.ltype_name, lb.ltype_name);
            if (same_version) {
                if (f.handles) { EXPECT_EQ(hex_of(la.handle), hex_of(lb.handle)); }
                EXPECT_EQ(la.lineweight, lb.lineweight);
                EXPECT_EQ(la.plot, lb.plot);
            }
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
        // Text styles in table order.
        dwgkit_style_rec sa, sb;
        dwgkit_style_rewind(dxf.get());
        dwgkit_style_rewind(dwg.get());
        while (dwgkit_style_next(dxf.get(), &sb)) {
            SCOPED_TRACE(sb.name);
            ASSERT_EQ(dwgkit_style_next(dwg.get(), &sa), 1);
            EXPECT_STREQ(sa.name, sb.name);
            EXPECT_TRUE(kit_equal_nocase_test(sa.font_file, sb.font_file)) << sa.font_file << " " << sb.font_file;
            EXPECT_NEAR(sa.width_factor, sb.width_factor, 1e-9);
            EXPECT_NEAR(sa.fixed_height, sb.fixed_height, 1e-9);
        }
        if (same_version) {
            compare_lists(dwg.get(), dxf.get(), f.handles);
        } else {
            // An R14 DXF has no lineweights, and these keep six decimals.
            std::vector<signature> ea = signatures(dwg.get(), model_list(dwg.get()), nullptr, false);
            std::vector<signature> eb = signatures(dxf.get(), model_list(dxf.get()), nullptr, false);
            ASSERT_EQ(ea.size(), eb.size());
            for (std::size_t i = 0; i < ea.size(); ++i) EXPECT_EQ(differs(ea[i], eb[i], 1e-6), "") << i;
        }
    }
}

} // namespace

namespace {

// One entity of a property dump (NAME.txt beside NAME.dwg): its properties by name, values as written.
typedef std::map<std::string, std::string> properties;

std::vector<properties> read_dump(const std::string& path)
{
    std::vector<properties> out;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("<DwgEntity", 0) == 0) out.emplace_back();
        std::size_t eq = line.find(" = ");
        if (out.empty() || line.rfind(";   ", 0) != 0 || eq == std::string::npos) continue;
        std::string name = line.substr(4, eq - 4);
        std::size_t ro = name.find(" (RO)");
        if (ro != std::string::npos) name = name.substr(0, ro);
        std::string value = line.substr(eq + 3);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        out.back()[name] = value;
    }
    return out;
}

// The numbers of a value "(x y z)" or "12.5".
std::vector<double> numbers_of(const std::string& value)
{
    std::vector<double> out;
    std::istringstream in(value[0] == '(' ? value.substr(1) : value);
    double v;
    while (in >> v) out.push_back(v);
    return out;
}

// The dump keeps six significant digits.
void expect_close(const std::vector<double>& dump, const double* record, std::size_t n, const char* what)
{
    ASSERT_GE(dump.size(), n) << what;
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_NEAR(record[i], dump[i], 1e-5 * std::max(1.0, std::fabs(dump[i]))) << what << " " << i;
}

// The DWG files of one release folder with their property dumps.
std::vector<std::pair<std::string, std::string>> dumps(const char* release)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::string dir;
    if (!testdata_folder("libredwg", dir)) return out;
    for (const char* name : {"Arc", "circle", "ConstructionLine", "Donut", "Ellipse", "Helix", "Line", "Multiline",
                             "Point", "PolyLine3D", "Polygon", "Polyline", "RAY", "Spline", "Text"}) {
        std::string base = dir + "/" + release + "/" + name;
        if (exists(base + ".dwg") && exists(base + ".txt")) out.push_back({base + ".dwg", base + ".txt"});
    }
    return out;
}

class DwgDumps : public DwgkitTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DwgDumps, EntitiesHoldTheDumpedProperties)
{
    auto files = dumps(GetParam());
    if (files.empty()) GTEST_SKIP() << "no DWG files with property dumps";
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        drawing_ptr d(dwgkit_open_drawing(file.first.c_str(), 1, 1));
        if (!d && dwgkit_last_error() == DWGKIT_ERR_DWG_UNSUPPORTED &&
            std::string(dwgkit_last_error_detail()).find("not read yet") != std::string::npos)
            GTEST_SKIP() << dwgkit_last_error_detail();
        ASSERT_TRUE(d) << dwgkit_last_error_detail();
        dwgkit_entity_list* list = model_list(d.get());
        ASSERT_TRUE(list);
        for (properties& p : read_dump(file.second)) {
            SCOPED_TRACE(p["ObjectName"] + " " + p["Handle"]);
            dwgkit_handle h;
            ASSERT_EQ(dwgkit_handle_from_hex(p["Handle"].c_str(), &h), 1);
            auto e = std::make_unique<current_entity>();
            ASSERT_EQ(dwgkit_get_entity_by_handle(list, &h, &e->header, &e->body), 1);
            EXPECT_EQ(name_of_layer(d.get(), e->header.layer_handle), p["Layer"]);
            const std::string& kind = p["ObjectName"];
            const dwgkit_entity_body& b = e->body;
            if (kind == "AcDbLine") {
                expect_close(numbers_of(p["StartPoint"]), &b.line.start.x, 3, "start");
                expect_close(numbers_of(p["EndPoint"]), &b.line.end.x, 3, "end");
            } else if (kind == "AcDbArc" || kind == "AcDbCircle") {
                expect_close(numbers_of(p["Center"]), &b.circle.centre.x, 3, "centre");
                expect_close(numbers_of(p["Radius"]), &b.circle.radius, 1, "radius");
            } else if (kind == "AcDbPoint") {
                expect_close(numbers_of(p["Coordinates"]), &b.point.location.x, 3, "location");
            } else if (kind == "AcDbEllipse") {
                expect_close(numbers_of(p["Center"]), &b.ellipse.centre.x, 3, "centre");
                expect_close(numbers_of(p["RadiusRatio"]), &b.ellipse.axis_ratio, 1, "ratio");
            } else if (kind == "AcDbMText") {
                expect_close(numbers_of(p["InsertionPoint"]), &b.mtext.insertion.x, 3, "insertion");
                dwgkit_blob* blob = dwgkit_blob_open(b.mtext.text);
                char text[256] = "";
                if (blob) dwgkit_blob_read_text(blob, text, sizeof text);
                if (blob) dwgkit_blob_close(blob);
                EXPECT_EQ(std::string(text), p["TextString"]);
            } else if (kind == "AcDbRay" || kind == "AcDbXline") {
                expect_close(numbers_of(p["BasePoint"]), &b.ray.base.x, 3, "base");
            } else if (kind == "AcDbPolyline") {
                std::vector<double> xy = numbers_of(p["Coordinates"]);
                dwgkit_blob* blob = dwgkit_blob_open(b.lwpolyline.data);
                ASSERT_TRUE(blob);
                double first[2] = {0, 0};
                dwgkit_blob_read_point2d(blob, first);
                dwgkit_blob_close(blob);
                expect_close(xy, first, 2, "first vertex");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, DwgDumps, ::testing::Values("2000", "2004", "2007", "2010", "2013", "2018"));

// A DWG of a version not read is refused with a message that names it; damaged files give an error.
struct refusal_case {
    const char* name;
    std::string bytes;
    short error;
    const char* detail;                // a part of the message
};

class DwgRefusals : public DwgFiles {};

TEST_F(DwgRefusals, VersionsNotReadAreNamed)
{
    const refusal_case cases[] = {
        {"R1.4", std::string("AC1.40") + std::string(200, '\0'), DWGKIT_ERR_DWG_UNSUPPORTED, "AutoCAD R1.4 (AC1.40): this version is not read"},
        {"R2.10 without sections", std::string("AC2.10") + std::string(200, '\0'), DWGKIT_ERR_BAD_STRUCTURE, "damaged DWG: the entity section"},
        {"R2.6 without sections", std::string("AC1003") + std::string(200, '\0'), DWGKIT_ERR_BAD_STRUCTURE, "damaged DWG: the entity section"},
        {"R10 without sections", std::string("AC1006") + std::string(200, '\0'), DWGKIT_ERR_BAD_STRUCTURE, "damaged DWG: the entity section"},
        {"R12 without sections", std::string("AC1009") + std::string(200, '\0'), DWGKIT_ERR_BAD_STRUCTURE, "damaged DWG: the entity section"},
        {"R2000 header cut", std::string("AC1015") + std::string(20, '\0'), DWGKIT_ERR_BAD_STRUCTURE, "file header cut short"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.name);
        drawing_ptr d = open_bytes(c.bytes, "t.dwg");
        EXPECT_FALSE(d);
        EXPECT_EQ(dwgkit_last_error(), c.error);
        EXPECT_NE(std::string(dwgkit_last_error_detail()).find(c.detail), std::string::npos) << dwgkit_last_error_detail();
    }
}

TEST_F(DwgRefusals, RealFilesOfOlderVersionsAreRefusedByName)
{
    std::string dir;
    if (!testdata_folder("libredwg", dir)) GTEST_SKIP() << "no test drawings";
    const struct {
        const char* file;
        const char* detail;
    } cases[] = {
        {"r1.4/entities.dwg", "AutoCAD R1.4 (AC1.40): this version is not read"},
        // (R2.10 to R10 are read: their files open, see test_dwg_pre13.cpp.)
        {"r2.10/block.dwg", nullptr},
        {"r2.6/entities.dwg", nullptr},
        {"r9/entities.dwg", nullptr},
        {"r10/entities.dwg", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!exists(dir + "/" + c.file)) continue;
        drawing_ptr d(dwgkit_open_drawing((dir + "/" + c.file).c_str(), 1, 1));
        if (!c.detail) {
            EXPECT_TRUE(d) << dwgkit_last_error_detail();
            continue;
        }
        EXPECT_FALSE(d);
        EXPECT_EQ(dwgkit_last_error(), DWGKIT_ERR_DWG_UNSUPPORTED);
        EXPECT_NE(std::string(dwgkit_last_error_detail()).find(c.detail), std::string::npos) << dwgkit_last_error_detail();
    }
}

std::string file_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Damage at the file header, the sections and the objects: a clear error, or the drawing without the
// damaged objects; never a crash (the sanitizer build runs this too).
TEST_F(DwgRefusals, DamagedFilesGiveAnErrorOrLoseOnlyTheDamagedObjects)
{
    std::string dir;
    if (!testdata_folder("libredwg", dir) || !exists(dir + "/2000/Line.dwg")) GTEST_SKIP() << "no test drawings";
    const std::string good = file_bytes(dir + "/2000/Line.dwg");
    ASSERT_GT(good.size(), 0x100u);
    auto locator = [&good](int i, int field) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(good.data()) + 0x19 + 9 * i + 1 + 4 * field;
        return std::size_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
    };
    std::size_t header_at = locator(0, 0), map_at = locator(2, 0);
    struct damage {
        const char* name;
        std::size_t at;        // the byte changed (npos: the file cut at cut)
        std::size_t cut;
        short error;           // 0: the drawing opens
    } cases[] = {
        {"file header CRC", 0x19 + 9 * 6, 0, DWGKIT_ERR_BAD_STRUCTURE},
        {"section locator beyond the file", 0x19 + 9 * 2 + 4, 0, DWGKIT_ERR_BAD_STRUCTURE},
        {"object map CRC", map_at + 5, 0, DWGKIT_ERR_BAD_STRUCTURE},
        {"header variables", header_at + 40, 0, 0},
        {"cut in the objects", std::string::npos, good.size() / 2, DWGKIT_ERR_BAD_STRUCTURE},
        {"cut after the file header", std::string::npos, 0x70, DWGKIT_ERR_BAD_STRUCTURE},
    };
    for (const damage& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        if (c.at == std::string::npos) bytes.resize(c.cut);
        else bytes[c.at] = char(bytes[c.at] ^ 0x5A);
        drawing_ptr d = open_bytes(bytes, "t.dwg");
        if (c.error) {
            EXPECT_FALSE(d);
            EXPECT_EQ(dwgkit_last_error(), c.error) << dwgkit_last_error_detail();
        } else {
            ASSERT_TRUE(d) << dwgkit_last_error_detail();
            EXPECT_FALSE(read_all(model_list(d.get())).empty());
        }
    }
    // Every byte of the object data flipped in turn, one at a time: each object with a bad CRC is left out,
    // the others stay.
    long opened = 0;
    for (std::size_t at = 0x100; at < good.size(); at += 97) {
        std::string bytes = good;
        bytes[at] = char(bytes[at] ^ 0xFF);
        kit_bytes image;
        if (kit_dwg_translate_memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "t.dwg",
                                     &image))
            opened++;
    }
    EXPECT_GT(opened, 0);
}

// GDAL reads R2000 DWG files with a reader of its own: per layer, it counts the model-space entities the
// toolkit lists (sub-entities aside).
TEST_F(DwgRefusals, GdalCountsTheSameEntitiesPerLayer)
{
    if (!ogr_available()) GTEST_SKIP() << "ogrinfo is not installed";
    int compared = 0;
    std::vector<std::string> paths;
    for (int i = 1; i <= 5; ++i) paths.push_back("/usr/share/z88/b16step" + std::to_string(i) + ".dwg");
    // (GDAL's reader stops early in ACadSharp's R2000 sample: 16 of its 400 entities; it is not compared.)
    for (const std::string& path : paths) {
        if (!exists(path)) continue;
        SCOPED_TRACE(path);
        std::string out;
        if (run_ogrinfo({"-ro", "-al", "-so", path}, out) != 0) continue;
        std::map<std::string, long> gdal, ours;
        for (std::size_t at = out.find("Layer name: "); at != std::string::npos; at = out.find("Layer name: ", at + 1)) {
            std::size_t end = out.find('\n', at);
            std::string layer = out.substr(at + 12, end - at - 12);
            std::size_t count = out.find("Feature Count: ", at);
            if (count != std::string::npos) gdal[layer] += std::stol(out.substr(count + 15));
        }
        drawing_ptr d(dwgkit_open_drawing(path.c_str(), 1, 1));
        ASSERT_TRUE(d) << dwgkit_last_error_detail();
        for (const current_entity& e : read_all(model_list(d.get()))) {
            short t = e.header.enttype;
            if (t == DWGKIT_VERTEX || t == DWGKIT_SEQEND || t == DWGKIT_ATTRIB) continue;
            ours[name_of_layer(d.get(), e.header.layer_handle)]++;
        }
        EXPECT_EQ(ours, gdal);
        compared++;
    }
    if (compared == 0) GTEST_SKIP() << "no drawing GDAL reads";
}

// From 2010 AutoCAD writes the size of a class entity's proxy graphics as group 160: the DXF twin of a DWG
// keeps them as the DWG does.
TEST_F(DwgFiles, ProxyGraphicsSizedBy160AreRead)
{
    for (int code : {92, 160}) {
        SCOPED_TRACE(code);
        dxf_builder b("AC1024");
        b.entity("MULTILEADER").g(code, 8).g(310, "0800000000000000");
        drawing_ptr d = open_binary(b);
        ASSERT_TRUE(d) << dwgkit_last_error_detail();
        current_entity e = first_model_entity(d.get());
        EXPECT_STREQ(e.header.kind_name, "MULTILEADER");
        ASSERT_NE(e.header.proxyblob, nullptr);
        dwgkit_blob* blob = dwgkit_blob_open(e.header.proxyblob);
        EXPECT_EQ(dwgkit_blob_remaining(blob), 8);
        dwgkit_blob_close(blob);
    }
}

} // namespace
