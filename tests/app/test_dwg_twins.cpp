// The native `plandor` program on DWG drawings: a DWG and the DXF saved from the same drawing convert into the
// same Shapefiles (read back with shapelib: shape types, parts, vertices, every table value).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch.h"
#include "support/shp_readback.h"

#include "plandor_runner.h"

namespace {

bool exists(const std::string& path)
{
    std::ifstream f(path);
    return f.good();
}

bool copy_file(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in.good() && out.good();
}

// Where two read-back Shapefiles differ, empty when they agree (coordinates within 1e-9 relative: an ASCII
// DXF keeps 16 significant digits, a DWG the doubles themselves; the DXF of R10 and older keeps six decimals).
std::string compare(const shapefile_contents& a, const shapefile_contents& b, double tolerance = 1e-9)
{
    if (a.shape_type != b.shape_type) return "shape types differ";
    if (a.records.size() != b.records.size())
        return std::to_string(a.records.size()) + " records against " + std::to_string(b.records.size());
    if (a.values != b.values) return "table values differ";
    for (std::size_t r = 0; r < a.records.size(); ++r) {
        const shp_record& x = a.records[r];
        const shp_record& y = b.records[r];
        if (x.parts.size() != y.parts.size()) return "record " + std::to_string(r) + ": parts differ";
        for (std::size_t p = 0; p < x.parts.size(); ++p) {
            if (x.parts[p].vertices.size() != y.parts[p].vertices.size())
                return "record " + std::to_string(r) + ": vertex counts differ";
            for (std::size_t v = 0; v < x.parts[p].vertices.size(); ++v) {
                const shp_vertex& s = x.parts[p].vertices[v];
                const shp_vertex& t = y.parts[p].vertices[v];
                const double pairs[][2] = {{s.x, t.x}, {s.y, t.y}, {s.z, t.z}};
                for (const auto& q : pairs)
                    if (std::fabs(q[0] - q[1]) > tolerance * std::max(1.0, std::fabs(q[0])))
                        return "record " + std::to_string(r) + " vertex " + std::to_string(v) + " differs";
            }
        }
    }
    return "";
}

class DwgTwins : public ScratchTest {};

TEST_F(DwgTwins, DwgAndDxfOfOneDrawingGiveTheSameShapefiles)
{
    std::string acadsharp, libredwg;
    std::vector<std::pair<std::string, std::string>> twins;
    if (testdata_folder("acadsharp", acadsharp))
        twins.push_back({acadsharp + "/sample_AC1015.dwg", acadsharp + "/sample_AC1015_ascii.dxf"});
    if (testdata_folder("libredwg", libredwg)) {
        twins.push_back({libredwg + "/2000/PolyLine2D.dwg", libredwg + "/2000/PolyLine2D.dxf"});
        twins.push_back({libredwg + "/2004/Leader.dwg", libredwg + "/2004/Leader.dxf"});
        twins.push_back({libredwg + "/2013/PolyLine3D.dwg", libredwg + "/2013/PolyLine3D.dxf"});
        for (const char* old : {"r2.10/entities", "r2.6/entities", "r2.6/dim", "r9/entities", "r10/entities"})
            twins.push_back({libredwg + "/" + old + ".dwg", libredwg + "/" + old + ".dxf"});
    }
    int compared = 0;
    for (const auto& twin : twins) {
        if (!exists(twin.first) || !exists(twin.second)) continue;
        SCOPED_TRACE(twin.first);
        ASSERT_TRUE(copy_file(twin.first, scratch_file("t.dwg")));
        ASSERT_TRUE(copy_file(twin.second, scratch_file("t.dxf")));
        mkdir(scratch_file("dwg").c_str(), 0777);
        mkdir(scratch_file("dxf").c_str(), 0777);
        run_result a = run_plandor(scratch(), {"/SHP=all", "t.dwg", "dwg/"});
        run_result b = run_plandor(scratch(), {"/SHP=all", "t.dxf", "dxf/"});
        ASSERT_EQ(a.status, 0) << a.out << a.err;
        ASSERT_EQ(b.status, 0) << b.out << b.err;
        for (const char* kind : {"_pt", "_lin", "_pol"}) {
            SCOPED_TRACE(kind);
            std::string dxf_base = scratch_file(std::string("dxf/") + kind);
            std::string dwg_base = scratch_file(std::string("dwg/") + kind);
            EXPECT_EQ(exists(dwg_base + ".shp"), exists(dxf_base + ".shp"));
            if (!exists(dxf_base + ".shp")) continue;
            shapefile_contents x, y;
            std::string error;
            ASSERT_TRUE(read_shapefile(dwg_base, x, error)) << error;
            ASSERT_TRUE(read_shapefile(dxf_base, y, error)) << error;
            bool six_decimals = twin.first.find("/r") != std::string::npos;
            EXPECT_EQ(compare(x, y, six_decimals ? 1e-6 : 1e-9), "");
            compared++;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no DWG files with DXF twins";
}

} // namespace
