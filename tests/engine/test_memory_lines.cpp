// Tests of the lines kept in memory: written after the walk from the spill file, they are the same shapes,
// byte for byte, as the lines written during the walk in the direct mode, and the final table merged from
// the temporary tables holds the same values.
#include "engine/memory_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "spine_fixture.h"

namespace {

std::string file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A drawing of plain lines and polylines on a few layers, in 2D and 3D, negative and large coordinates.
dxf_builder lines_drawing() {
    dxf_builder b;
    b.add_layer("ROADS", 1);
    b.add_layer("RIVERS", 5);
    b.line(0, 0, 0, 10, 0, 0, "ROADS");
    b.line(-5.25, 3.5, 1.5, 7.125, -2.75, 9.0, "RIVERS");
    b.line(512345.678, 6543210.123, 100.0, 512400.5, 6543299.75, 120.25, "ROADS");
    b.lwpolyline({{0, 0}, {3, 4}, {6, 0}, {9, 4}}, false, "RIVERS");
    b.lwpolyline({{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true, "0");
    b.line(1e-9, -1e-9, 0, 2e-9, 3e-9, 0, "ROADS");
    return b;
}

class MemoryLinesTest : public SpineTest {};

// Each line shape type, with and without Z: the memory mode's .shp, .shx and .dbf equal the direct mode's.
TEST_F(MemoryLinesTest, KeptLinesEqualTheLinesWrittenDirectly) {
    const struct {
        const char *name;
        int shape_type;
        int three_d;
    } cases[] = {
        {"PolyLine", 3, 0},   {"PolyLine 3D", 3, 1},   {"PolyLineZ", 13, 0},
        {"PolyLineZ 3D", 13, 1}, {"PolyLineM", 23, 0}, {"PolyLineM 3D", 23, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string base = std::string("t") + std::to_string(c.shape_type) + "_" + std::to_string(c.three_d);
        for (int memory : {0, 1}) {
            reset_all();
            attribute_settings.EntAttribs = TEST_COLUMNS;
            geometry_settings.ElimPoints = 0;
            geometry_settings.nPointsInForce = 0;
            output_settings.TransInMemory = memory;
            output_settings.flg3D = c.three_d;
            ASSERT_EQ(convert(lines_drawing(), c.shape_type, base + (memory ? "_mem.shp" : "_direct.shp")), 0);
        }
        for (const char *ext : {".shp", ".shx", ".dbf"}) {
            std::string direct = file_bytes(scratch_file(base + "_direct" + ext));
            std::string kept = file_bytes(scratch_file(base + "_mem" + ext));
            ASSERT_FALSE(direct.empty()) << ext;
            EXPECT_TRUE(direct == kept) << ext << " differs";
        }
        shapefile_contents contents = read_back(base + "_mem.shp");
        EXPECT_EQ(contents.values.size(), 6u);
    }
}

}  // namespace
