// dwgkit on real drawings: the same drawing saved as several versions and as ASCII and binary DXF reads with
// the same entities; drawings of Debian packages read without an error and agree with GDAL's counts.
#include "dwgkit_test_util.h"

#include "support/ogr.h"

#include <algorithm>
#include <set>

namespace {

// Counts per kind name over model space, paper space and every block.
typedef std::map<std::string, long> kind_counts;

struct drawing_census {
    kind_counts model;     // model space
    kind_counts all;       // every list: spaces and blocks
    long blocks = 0;
    long layers = 0;
};

drawing_census census(dwgkit_drawing* d)
{
    drawing_census c;
    for (const std::string& k : kinds_of(model_list(d))) c.model[k]++;
    auto e = std::make_unique<current_entity>();
    dwgkit_block_rec block;
    dwgkit_block_rewind(d);
    while (dwgkit_block_next(d, &block)) {
        c.blocks++;
        dwgkit_entity_list* list = dwgkit_open_block_entities(d, &block.handle);
        if (!list) continue;
        dwgkit_rewind_entities(list);
        while (dwgkit_next_entity(list, &e->header, &e->body)) c.all[e->header.kind_name]++;
    }
    c.layers = dwgkit_layer_count(d);
    return c;
}

std::string describe(const kind_counts& counts)
{
    std::string out;
    for (const auto& k : counts) out += k.first + "=" + std::to_string(k.second) + " ";
    return out;
}

// The kinds an R12 save keeps as they are (it turns the newer kinds into LINEs, POLYLINEs or INSERTs of
// anonymous blocks).
kind_counts r12_kinds(const kind_counts& counts)
{
    kind_counts out;
    for (const char* kind : {"CIRCLE", "ARC", "POINT", "TEXT", "SOLID", "3DFACE", "SHAPE", "DIMENSION", "ATTRIB"}) {
        auto it = counts.find(kind);
        if (it != counts.end()) out[kind] = it->second;
    }
    return out;
}

class RealDrawings : public DwgkitTest {};

TEST_F(RealDrawings, AsciiAndBinaryTwinsHoldTheSameEntities)
{
    std::string dir;
    if (!testdata_folder("acadsharp", dir)) GTEST_SKIP() << "no test drawings";
    const char* pairs[][2] = {{"sample_AC1009_ascii.dxf", "sample_AC1009_binary.dxf"},
                              {"sample_AC1015_ascii.dxf", "sample_AC1015_binary.dxf"}};
    for (auto& pair : pairs) {
        SCOPED_TRACE(pair[0]);
        drawing_ptr ascii(dwgkit_open_drawing((dir + "/" + pair[0]).c_str(), 1, 1));
        ASSERT_TRUE(ascii) << dwgkit_last_error_detail();
        drawing_ptr binary(dwgkit_open_drawing((dir + "/" + pair[1]).c_str(), 1, 1));
        ASSERT_TRUE(binary) << dwgkit_last_error_detail();
        drawing_census a = census(ascii.get());
        drawing_census b = census(binary.get());
        EXPECT_FALSE(a.model.empty());
        EXPECT_EQ(a.model, b.model) << describe(a.model) << "\n" << describe(b.model);
        EXPECT_EQ(a.all, b.all);
        EXPECT_EQ(a.blocks, b.blocks);
        EXPECT_EQ(a.layers, b.layers);

        // Entity by entity, the records agree (the binary file stores the same doubles).
        std::vector<current_entity> ea = read_all(model_list(ascii.get()));
        std::vector<current_entity> eb = read_all(model_list(binary.get()));
        ASSERT_EQ(ea.size(), eb.size());
        for (std::size_t i = 0; i < ea.size(); ++i) {
            ASSERT_EQ(ea[i].header.enttype, eb[i].header.enttype) << i;
            // Heavy polylines (made by an R12 save) and their sub-entities get new handles at every save; the
            // other entities keep theirs.
            short t = ea[i].header.enttype;
            if (t != DWGKIT_POLYLINE && t != DWGKIT_VERTEX && t != DWGKIT_SEQEND) {
                EXPECT_EQ(hex_of(ea[i].header.handle), hex_of(eb[i].header.handle)) << i;
            }
            if (ea[i].header.enttype == DWGKIT_LINE) {
                // ASCII DXF keeps 16 significant digits or fewer.
                EXPECT_NEAR(ea[i].body.line.end.x, eb[i].body.line.end.x, 1e-9) << i;
                EXPECT_NEAR(ea[i].body.line.end.y, eb[i].body.line.end.y, 1e-9) << i;
            }
        }
    }
}

TEST_F(RealDrawings, VersionsOfOneDrawingAgree)
{
    std::string dir;
    if (!testdata_folder("acadsharp", dir)) GTEST_SKIP() << "no test drawings";
    drawing_ptr r2000(dwgkit_open_drawing((dir + "/sample_AC1015_ascii.dxf").c_str(), 1, 1));
    drawing_ptr r2004(dwgkit_open_drawing((dir + "/sample_AC1018_ascii.dxf").c_str(), 1, 1));
    drawing_ptr r12(dwgkit_open_drawing((dir + "/sample_AC1009_ascii.dxf").c_str(), 1, 1));
    ASSERT_TRUE(r2000 && r2004 && r12) << dwgkit_last_error_detail();
    drawing_census c2000 = census(r2000.get());
    drawing_census c2004 = census(r2004.get());
    drawing_census c12 = census(r12.get());
    EXPECT_EQ(c2000.model, c2004.model) << describe(c2000.model) << "\n" << describe(c2004.model);
    EXPECT_EQ(c2000.all, c2004.all);
    EXPECT_EQ(r12_kinds(c2000.model), r12_kinds(c12.model)) << describe(c2000.model) << "\n" << describe(c12.model);
    dwgkit_header_vars h;
    ASSERT_EQ(dwgkit_get_header(r12.get(), &h), 1);
    EXPECT_STREQ(h.acadver, "AC1009");
    ASSERT_EQ(dwgkit_get_header(r2004.get(), &h), 1);
    EXPECT_STREQ(h.acadver, "AC1018");
    EXPECT_EQ(h.version_number, 2004);
}

TEST_F(RealDrawings, DwgFilesOfR14AndR2000Open)
{
    std::string dir;
    if (!testdata_folder("acadsharp", dir)) GTEST_SKIP() << "no test drawings";
    for (const char* name : {"sample_AC1014.dwg", "sample_AC1015.dwg"}) {
        drawing_ptr d(dwgkit_open_drawing((dir + "/" + name).c_str(), 1, 1));
        ASSERT_TRUE(d) << name << ": " << dwgkit_last_error_detail();
        EXPECT_FALSE(census(d.get()).model.empty()) << name;
    }
}

TEST_F(RealDrawings, DebianPackageDrawingsReadWithoutError)
{
    std::vector<std::string> files;
    for (const char* folder : {"/usr/share/librecad", "/usr/share/openscad/testdata/dxf", "/usr/share/assimp/models/DXF",
                               "/usr/share/z88"})
        find_dxf(folder, files);
    if (files.empty()) GTEST_SKIP() << "no Debian DXF packages installed";
    std::sort(files.begin(), files.end());
    auto e = std::make_unique<current_entity>();
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        drawing_ptr d(dwgkit_open_drawing(path.c_str(), 1, 1));
        if (!d) {
            // Files that are not drawings at all are refused as such; nothing else may fail.
            EXPECT_EQ(dwgkit_last_error(), DWGKIT_ERR_NOT_DRAWING) << dwgkit_last_error_detail();
            continue;
        }
        dwgkit_entity_list* list = model_list(d.get());
        ASSERT_NE(list, nullptr);
        dwgkit_rewind_entities(list);
        while (dwgkit_next_entity(list, &e->header, &e->body)) {
        }
        EXPECT_EQ(dwgkit_last_error(), DWGKIT_OK) << dwgkit_last_error_detail();
    }
}

} // namespace

namespace {

// The features of GDAL's "entities" layer as (entity handle, kind by the last subclass marker); kinds other
// than those compared are "".
typedef std::vector<std::pair<std::string, std::string>> gdal_features;

gdal_features gdal_read(const std::string& path, bool& ok)
{
    gdal_features features;
    std::string out;
    ok = run_ogrinfo({"-ro", "-al", "-q", "--config", "DXF_INLINE_BLOCKS", "FALSE", path}, out) == 0;
    const std::pair<const char*, const char*> markers[] = {{":AcDbLine", "LINE"},     {":AcDbArc", "ARC"},
                                                           {":AcDbCircle", "CIRCLE"}, {":AcDbPoint", "POINT"},
                                                           {":AcDbPolyline", "LWPOLYLINE"}};
    bool in_entities = false;
    std::string kind;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line.rfind("Layer name: ", 0) == 0) in_entities = line == "Layer name: entities";
        if (!in_entities) continue;
        const std::string classes_key = "  SubClasses (String) = ";
        const std::string handle_key = "  EntityHandle (String) = ";
        if (line.rfind(classes_key, 0) == 0) {
            std::string classes = line.substr(classes_key.size());
            kind.clear();
            for (const auto& m : markers) {
                std::size_t n = std::strlen(m.first);
                if (classes.size() >= n && classes.compare(classes.size() - n, n, m.first) == 0) {
                    kind = m.second;
                    break;
                }
            }
        } else if (line.rfind(handle_key, 0) == 0) {
            features.push_back({line.substr(handle_key.size()), kind});
        }
    }
    return features;
}

// Handle -> kind of every entity of model and paper space.
std::map<std::string, std::string> our_entities(dwgkit_drawing* d)
{
    std::map<std::string, std::string> out;
    dwgkit_handle space;
    for (int which : {1, 0}) {
        if (!dwgkit_get_space_block_handle(d, which, &space)) continue;
        for (const current_entity& e : read_all(dwgkit_open_block_entities(d, &space)))
            out[hex_of(e.header.handle)] = e.header.kind_name;
    }
    return out;
}

TEST_F(RealDrawings, CountsAgreeWithGdal)
{
    if (!ogr_available()) GTEST_SKIP() << "ogrinfo is not installed";
    std::vector<std::string> files;
    std::string dir;
    if (testdata_folder("acadsharp", dir)) files.push_back(dir + "/sample_AC1015_ascii.dxf");
    std::vector<std::string> package_files;
    for (const char* folder : {"/usr/share/librecad", "/usr/share/openscad/testdata/dxf", "/usr/share/z88"})
        find_dxf(folder, package_files);
    std::sort(package_files.begin(), package_files.end());
    for (std::size_t i = 0; i < package_files.size(); i += 40) files.push_back(package_files[i]);
    if (files.empty()) GTEST_SKIP() << "no drawings";
    int compared = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        drawing_ptr d(dwgkit_open_drawing(path.c_str(), 1, 1));
        if (!d) continue;
        dwgkit_header_vars h;
        dwgkit_get_header(d.get(), &h);
        if (h.version_number < 13) continue; // R12 files have no subclass markers to tell kinds by
        bool ok = false;
        gdal_features theirs = gdal_read(path, ok);
        if (!ok) continue;
        // Every LINE, ARC, CIRCLE, POINT and LWPOLYLINE of ours is a feature of that kind in GDAL, and every
        // feature of those kinds is an entity of ours: of the same kind, or one GDAL draws in pieces
        // (dimensions, leaders).
        std::map<std::string, std::string> ours = our_entities(d.get());
        kind_counts our_kinds, matched;
        for (const auto& e : ours)
            if (e.second == "LINE" || e.second == "ARC" || e.second == "CIRCLE" || e.second == "POINT" ||
                e.second == "LWPOLYLINE")
                our_kinds[e.second]++;
        std::set<std::string> seen;
        for (const auto& f : theirs) {
            if (f.second.empty()) continue;
            auto it = ours.find(f.first);
            ASSERT_NE(it, ours.end()) << "GDAL feature " << f.first << " " << f.second;
            if (it->second == f.second && seen.insert(f.first).second) matched[f.second]++;
        }
        EXPECT_EQ(our_kinds, matched) << describe(our_kinds) << "\n" << describe(matched);
        compared++;
    }
    EXPECT_GT(compared, 0);
}

} // namespace
