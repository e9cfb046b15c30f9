// Test fixture of the conversion tests: every module of a conversion put back to its start, the front end's
// callbacks recorded instead of shown, a scratch program folder, and one call that writes a small drawing and
// converts it with run_conversion.
#ifndef PLANDOR_TESTS_ENGINE_SPINE_FIXTURE_H
#define PLANDOR_TESTS_ENGINE_SPINE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/attrib_tables.h"
#include "core/buffers.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/profile.h"
#include "core/settings.h"
#include "engine/drawing.h"
#include "engine/layers.h"
#include "engine/memory_lines.h"
#include "engine/output_set.h"
#include "engine/run.h"
#include "engine/summary.h"
#include "engine/temp_drawing.h"
#include "engine/walk.h"
#include "engine/writers.h"
#include "geometry/cleanup.h"
#include "geometry/transform.h"
#include "geometry/view.h"
#include "support/dxf_builder.h"
#include "support/shp_readback.h"
#include "support/scratch.h"

// What the front end was asked to show.
struct recorded_frontend {
    std::string messages;                  // every text appended to the message box
    std::vector<std::string> error_boxes;  // every error box text
    std::vector<std::string> message_boxes; // every message box text
};
inline recorded_frontend &recorded() {
    static recorded_frontend r;
    return r;
}
inline void record_message(const char *text) { recorded().messages += text; }
inline void record_error_box(const char *text) { recorded().error_boxes.push_back(text); }
inline int record_message_box(void *, const char *text, const char *, int, int answer) {
    recorded().message_boxes.push_back(text);
    return answer;
}
inline void quiet_beep(int) {}
inline void quiet_busy(int) {}

// Every standard column a test reads: ID, LAYER, COLOR, HANDLE, ENTITY, ELEVATION, LENGTH.
constexpr int TEST_COLUMNS = (1 << 0) | (1 << 1) | (1 << 2) | (1 << 5) | (1 << 6) | (1 << 7) | (1 << 11);

class SpineTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        reset_all();
        recorded() = recorded_frontend{};
        platform_frontend frontend{};
        frontend.append_message = record_message;
        frontend.error_box = record_error_box;
        frontend.message_box = record_message_box;
        frontend.beep = quiet_beep;
        frontend.busy_cursor = quiet_busy;
        platform_set_frontend(&frontend);
        std::snprintf(data_folder_path, PATH_SIZE, "%s/", scratch().path().c_str());
        std::snprintf(temp_folder_path, PATH_SIZE, "%s/", scratch().path().c_str());
        std::snprintf(ini_file_path, PATH_SIZE, "%s/plandor.ini", scratch().path().c_str());
        std::string defs = scratch().file("defs") + "/";
        platform_make_folder(defs.c_str());
        std::snprintf(path_settings.DefsDir, PATH_SIZE, "%s", defs.c_str());
        attribute_settings.EntAttribs = TEST_COLUMNS;
        geometry_settings.ElimPoints = 0;
        geometry_settings.nPointsInForce = 0;
    }
    void TearDown() override {
        reset_all();
        delete_converted_drawings();
        platform_set_frontend(nullptr);
        ScratchTest::TearDown();
    }
    static void reset_all() {
        run_reset();
        output_set_reset();
        walk_reset();
        writers_reset();
        drawing_reset();
        temp_drawing_reset();
        layers_reset();
        summary_reset();
        buffers_reset();
        cleanup_reset();
        transform_reset();
        view_transform_reset();
        output_reset();
        profile_reset();
        settings_reset();
        attrib_tables_reset();
    }
    // Writes the drawing as name and makes it the selected drawing.
    std::string use_drawing(const dxf_builder &b, const std::string &name = "site.dxf") {
        std::string path = scratch().write(name, b.ascii());
        std::snprintf(drawing_input_path, PATH_SIZE, "%s", path.c_str());
        std::snprintf(selected_drawing_path, PATH_SIZE, "%s", path.c_str());
        return path;
    }
    // Converts the drawing into out (in the scratch folder) as the shape type; the run's result.
    int convert(const dxf_builder &b, int shape_type, const std::string &out = "out.shp") {
        use_drawing(b);
        output_settings.ShapeType = shape_type;
        derive_output_values();
        std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file(out).c_str());
        return run_conversion(nullptr);
    }
    // Reads an output back; fails the test when it cannot be read.
    shapefile_contents read_back(const std::string &out = "out.shp") {
        shapefile_contents contents;
        std::string error;
        EXPECT_TRUE(read_shapefile(scratch_file(out), contents, error)) << error;
        return contents;
    }
    static std::string value(const shapefile_contents &c, size_t record, const char *column) {
        int f = c.field_index(column);
        if (f < 0 || record >= c.values.size()) return "<none>";
        return c.values[record][f];
    }
};

#endif
