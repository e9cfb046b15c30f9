// Real drawings: every drawing of the acadsharp test set converts into a line Shapefile without error, and
// where GDAL is installed the LINE entities of model space agree with ogr2ogr's reading of the same drawing
// (the same count, and coordinates within 1e-6 of the drawing's extent).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "spine_fixture.h"
#include "support/ogr.h"

namespace {


class RealDrawingsTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        attribute_settings.EntAttribs = TEST_COLUMNS;
    }
    // Converts a copy of the drawing with every layer translated; the run's result.
    int convert_copy(const std::string &source, const std::string &out) {
        std::string copy = scratch().copy_in(source);
        EXPECT_FALSE(copy.empty());
        std::snprintf(drawing_input_path, PATH_SIZE, "%s", copy.c_str());
        std::snprintf(selected_drawing_path, PATH_SIZE, "%s", copy.c_str());
        if (drawing_open(DRAWING_OPEN_QUERY) == 0) {
            build_layer_filter();
            for (int i = 0; i < layer_count; ++i) layer_table[i].translate = 1;
            TransAllLayers = LAYERS_SELECTED;
        }
        output_settings.ShapeType = 3;
        derive_output_values();
        std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file(out).c_str());
        return run_conversion(nullptr);
    }
};

std::vector<std::string> test_drawings(const std::string &folder) {
    std::vector<std::string> names, paths;
    std::vector<int> kinds;
    platform_list_folder(folder.c_str(), names, &kinds);
    for (const std::string &n : names)
        if (n.size() > 4 && (n.substr(n.size() - 4) == ".dxf" || n.substr(n.size() - 4) == ".dwg"))
            paths.push_back(folder + "/" + n);
    return paths;
}

TEST_F(RealDrawingsTest, EveryDrawingConverts) {
    std::string folder;
    if (!testdata_folder("acadsharp", folder)) GTEST_SKIP() << "no test drawings";
    for (const std::string &path : test_drawings(folder)) {
        SCOPED_TRACE(path);
        bool dwg = path.substr(path.size() - 4) == ".dwg";
        int result = convert_copy(path, "out.shp");
        if (dwg) {
            // DWG input is recognised but not read yet: a clean refusal, never a crash or a half file.
            EXPECT_TRUE(result == 0 || result == CONVERT_COPY_FAILED) << result;
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_GT(read_back().records.size(), 0u);
        }
        reset_all();
        SetUp();
    }
}

TEST_F(RealDrawingsTest, LinesAgreeWithOgr2ogr) {
    std::string folder;
    if (!testdata_folder("acadsharp", folder)) GTEST_SKIP() << "no test drawings";
    if (!ogr_available()) GTEST_SKIP() << "GDAL is not installed";
    for (const std::string &path : test_drawings(folder)) {
        if (path.substr(path.size() - 4) != ".dxf") continue;
        SCOPED_TRACE(path);
        ASSERT_EQ(convert_copy(path, "ours.shp"), 0);
        shapefile_contents ours = read_back("ours.shp");
        int handle_col = ours.field_index("HANDLE"), entity_col = ours.field_index("ENTITY");
        ASSERT_GE(handle_col, 0);
        std::map<std::string, std::vector<double>> our_lines;
        for (size_t r = 0; r < ours.records.size(); ++r) {
            if (ours.values[r][entity_col] != "LINE") continue;
            std::vector<double> xy;
            for (const shp_vertex &v : ours.records[r].parts[0].vertices) xy.insert(xy.end(), {v.x, v.y});
            our_lines[ours.values[r][handle_col]] = xy;
        }
        std::string csv = scratch_file("ogr.csv"), log;
        if (run_ogr2ogr({"--config", "DXF_INLINE_BLOCKS", "FALSE", "-f", "CSV", csv, path, "entities", "-lco",
                         "GEOMETRY=AS_WKT"},
                        log) != 0) {
            // GDAL's reader does not take every drawing (binary R12): nothing to compare with.
            reset_all();
            SetUp();
            continue;
        }
        std::string text;
        ASSERT_TRUE(read_text_file(csv, text));
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);
        std::vector<std::string> header = csv_fields(line);
        std::vector<std::vector<std::string>> rows;
        std::map<std::string, int> handle_uses;
        auto col = [&](const char *name) {
            for (size_t i = 0; i < header.size(); ++i)
                if (header[i] == name) return static_cast<int>(i);
            return -1;
        };
        int wkt = col("WKT"), sub = col("SubClasses"), handle = col("EntityHandle"), paper = col("PaperSpace");
        ASSERT_GE(wkt, 0);
        ASSERT_GE(handle, 0);
        double extent = std::fabs(drawing_extmax.x - drawing_extmin.x) + std::fabs(drawing_extmax.y - drawing_extmin.y);
        double tolerance = 1e-6 * std::max(extent, 1.0);
        size_t gdal_lines = 0, matched = 0;
        bool has_subclasses = false;
        while (std::getline(in, line)) {
            rows.push_back(csv_fields(line));
            if (rows.back().size() >= header.size()) ++handle_uses[rows.back()[handle]];
        }
        for (const std::vector<std::string> &f : rows) {
            if (f.size() < header.size()) continue;
            if (paper >= 0 && f[paper] == "1") continue;
            if (sub >= 0 && !f[sub].empty()) has_subclasses = true;
            // GDAL draws a DIMENSION's picture as lines carrying the dimension's handle: one handle, many
            // rows. A LINE entity is the only row of its handle.
            bool is_line = sub >= 0 && f[sub].find("AcDbLine") != std::string::npos && handle_uses[f[handle]] == 1;
            std::vector<double> xy = wkt_xy(f[wkt]);
            if (is_line && xy.size() == 4 && (xy[0] != xy[2] || xy[1] != xy[3])) ++gdal_lines;
            auto found = our_lines.find(f[handle]);
            if (found == our_lines.end() || handle_uses[f[handle]] != 1) continue;
            ++matched;
            ASSERT_EQ(found->second.size(), xy.size()) << f[handle];
            for (size_t i = 0; i < xy.size(); ++i) EXPECT_NEAR(found->second[i], xy[i], tolerance) << f[handle];
        }
        EXPECT_EQ(matched, our_lines.size());
        if (has_subclasses) {
            EXPECT_EQ(gdal_lines, our_lines.size());
        }
        reset_all();
        SetUp();
    }
}

}  // namespace
