// Tests of the layer table and the layer filter: the records read from the drawing, the default filter, the
// per-drawing settings file's selection with its fallback to the default class, the test the walk applies
// (with and without its cache), the pen filter and the special linetypes.
#include "engine/layers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/platform.h"
#include "core/profile.h"
#include "core/settings.h"
#include "support/dxf_builder.h"
#include "support/ogr.h"
#include "engine/drawing.h"
#include "engine/temp_drawing.h"
#include "geometry/transform.h"
#include "support/scratch.h"

namespace {

void quiet_beep(int)
{
}
void quiet_error_box(const char *)
{
}

class LayersTest : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        settings_reset();
        profile_reset();
        drawing_reset();
        temp_drawing_reset();
        layers_reset();
        drawing_settings_engine_install();
        transform_reset();
        platform_frontend frontend{};
        frontend.beep = quiet_beep;
        frontend.error_box = quiet_error_box;
        platform_set_frontend(&frontend);
        std::snprintf(data_folder_path, PATH_SIZE, "%s/", scratch().path().c_str());
        std::snprintf(temp_folder_path, PATH_SIZE, "%s/", scratch().path().c_str());
        std::string defs = scratch().file("defs") + "/";
        platform_make_folder(defs.c_str());
        std::snprintf(path_settings.DefsDir, PATH_SIZE, "%s", defs.c_str());
    }
    void TearDown() override
    {
        layers_reset();
        drawing_reset();
        delete_converted_drawings();
        temp_drawing_reset();
        transform_reset();
        profile_reset();
        platform_set_frontend(nullptr);
        ScratchTest::TearDown();
    }
    // Writes the drawing and makes it the input.
    void use_drawing(const dxf_builder &b, const std::string &name = "site.dxf")
    {
        std::string path = scratch().write(name, b.ascii());
        ASSERT_FALSE(path.empty());
        std::snprintf(drawing_input_path, PATH_SIZE, "%s", path.c_str());
    }
    // Layers "0", "A" off (colour -3), "F" frozen, "X|Y" of an external reference, "BIG" colour 300.
    static dxf_builder mixed_layers()
    {
        dxf_builder b("AC1015");
        b.add_layer("A", -3);
        b.add_layer("F", 5, "CONTINUOUS", 1);
        b.add_layer("X|Y", 2);
        b.add_layer("BIG", 300);
        b.line(0, 0, 0, 1, 0, 0, "A");
        return b;
    }
    static const layer_rec *find_layer(const char *name)
    {
        for (int i = 0; i < layer_count; i++)
            if (std::string(layer_table[i].name) == name)
                return &layer_table[i];
        return nullptr;
    }
};

TEST_F(LayersTest, RecordsKeepColourOnAndFrozenStateAndLeaveXrefLayersOut)
{
    use_drawing(mixed_layers());
    ASSERT_EQ(read_layer_table(0), 0);
    EXPECT_EQ(layer_table_loaded, 1);
    EXPECT_EQ(layer_count, 4);
    EXPECT_EQ(xref_layer_count, 1);
    EXPECT_EQ(visible_layer_count, 2);
    const struct {
        const char *name;
        int colour;
        int on;
        int frozen;
    } cases[] = {
        {"0", 7, 1, 0},
        {"A", 3, 0, 0},
        {"F", 5, 1, 1},
        {"BIG", 44, 1, 0},
    };
    for (const auto &c : cases) {
        const layer_rec *layer = find_layer(c.name);
        ASSERT_NE(layer, nullptr) << c.name;
        EXPECT_EQ(layer->colour, c.colour) << c.name;
        EXPECT_EQ(layer->on, c.on) << c.name;
        EXPECT_EQ(layer->frozen, c.frozen) << c.name;
    }
    EXPECT_EQ(find_layer("X|Y"), nullptr);
    for (int i = 0; i < layer_count; i++)
        EXPECT_LT(layer_table[i].index, layer_count + 1) << "positions of the toolkit's table";
    dwgkit_layer_rec zero{};
    ASSERT_EQ(dwgkit_layer_find_by_name(dwghandle, "0", &zero), 1);
    EXPECT_TRUE(dwgkit_handle_equal(&layer0_handle, &zero.handle));
    EXPECT_FALSE(dwgkit_handle_is_null(&layer0_handle));
}

TEST_F(LayersTest, TheTableIsReadOncePerDrawingUnlessForced)
{
    use_drawing(mixed_layers());
    ASSERT_EQ(read_layer_table(0), 0);
    dxf_builder more = mixed_layers();
    more.add_layer("NEW", 1);
    use_drawing(more);
    close_drawing();
    EXPECT_EQ(read_layer_table(0), 0);
    EXPECT_EQ(layer_count, 4) << "loaded: nothing read";
    EXPECT_EQ(read_layer_table(1), 0);
    EXPECT_EQ(layer_count, 5);
}

TEST_F(LayersTest, AnUnreadableDrawingLeavesTheTableUnloaded)
{
    std::snprintf(drawing_input_path, PATH_SIZE, "%s", scratch_file("missing.dxf").c_str());
    EXPECT_LT(read_layer_table(0), 0);
    EXPECT_EQ(layer_table_loaded, 0);
    EXPECT_EQ(layer_count, 0);
}

TEST_F(LayersTest, DefaultFilterTranslatesTheVisibleLayers)
{
    use_drawing(mixed_layers());
    build_layer_filter();
    EXPECT_EQ(TransAllLayers, LAYERS_VISIBLE);
    const struct {
        const char *name;
        int depth;
        int translated;
    } cases[] = {
        {"0", 0, 1},   {"A", 0, 0},   {"a", 0, 0},     {"F", 0, 0}, {"f", 0, 0},
        {"BIG", 0, 1}, {"X|Y", 0, 1}, {"NOPE", 0, 1},  {"A", 1, 0}, {"0", 1, 1},
    };
    // Twice over, so every name is answered once looked up and once from the cache.
    for (int round = 0; round < 2; round++) {
        for (const auto &c : cases) {
            block_nesting_depth = c.depth;
            EXPECT_EQ(layer_is_translated(c.name), c.translated) << c.name << " depth " << c.depth;
            EXPECT_EQ(layer_is_translated(c.name), c.translated) << c.name << " again";
        }
    }
    block_nesting_depth = 0;
}

TEST_F(LayersTest, LayerZeroInsideABlockIsTranslatedEvenWhenFrozen)
{
    dxf_builder b("AC1015");
    b.add_layer("W", 1);
    // Freeze layer "0": its record is the first LAYER record; its flags are the 70 group after the name.
    std::string text = b.ascii();
    size_t record = text.find("AcDbLayerTableRecord");
    ASSERT_NE(record, std::string::npos);
    size_t flags = text.find(" 70\n", record);
    ASSERT_NE(flags, std::string::npos);
    size_t value = flags + 4;
    text.replace(value, text.find('\n', value) - value, "1");
    std::string path = scratch().write("site.dxf", text);
    std::snprintf(drawing_input_path, PATH_SIZE, "%s", path.c_str());
    build_layer_filter();
    ASSERT_NE(find_layer("0"), nullptr);
    ASSERT_EQ(find_layer("0")->frozen, 1);
    EXPECT_EQ(layer_is_translated("0"), 0);
    block_nesting_depth = 2;
    EXPECT_EQ(layer_is_translated("0"), 1);
    EXPECT_EQ(layer_is_translated("W"), 1);
    block_nesting_depth = 0;
}

TEST_F(LayersTest, AllLayersVisibleAndNoSettingsFileMeansNoFilter)
{
    dxf_builder b("AC1015");
    b.add_layer("ROADS", 1);
    b.add_layer("RIVERS", 5);
    use_drawing(b);
    build_layer_filter();
    EXPECT_EQ(TransAllLayers, LAYERS_ALL);
    EXPECT_EQ(layer_is_translated("ROADS"), 1);
}

TEST_F(LayersTest, TheDrawingsSettingsFileSelectsLayersForTheOutputClass)
{
    const struct {
        const char *name;
        std::string def_text;   // written as the drawing's ".def"
        bool in_defs_folder;    // beside the drawing, or in DefsDir
        int trans_all;          // TransAllLayers afterwards
        const char *translated; // layers translated, in table order ("0", "A", "F", "BIG")
    } cases[] = {
        {"class section", "[PolylineTransLayers]\nTransAllLayers=2\n0=0\na=1\nF=1\nBIG=0\n", false, 2, "AF"},
        {"default class when the class has none", "[PointTransLayers]\nTransAllLayers=0\n[TransLayers]\n"
                                                  "TransAllLayers=2\n0=1\nA=0\nF=0\nBIG=1\n",
         true, 2, "0BIG"},
        {"everything", "[PolylineTransLayers]\nTransAllLayers=0\n", false, 0, "0AFBIG"},
        {"the default filter", "[PolylineTransLayers]\nTransAllLayers=1\n", true, 1, "0BIG"},
        {"every layer selected one by one", "[PolylineTransLayers]\nTransAllLayers=2\n0=1\nA=1\nF=1\nBIG=1\n",
         false, 0, "0AFBIG"},
    };
    output_class = CLASS_POLYLINE;
    for (const auto &c : cases) {
        layers_reset();
        drawing_reset();
        std::string folder = c.in_defs_folder ? "defs/" : "";
        scratch().write(folder + "site.def", c.def_text);
        use_drawing(mixed_layers());
        // The program's settings file is current before and after.
        std::string ini = scratch_file("plandor.ini");
        profile_set_file(ini.c_str());
        profile_set_section("plndr");
        build_layer_filter();
        EXPECT_STREQ(profile_file_path, ini.c_str()) << c.name;
        EXPECT_STREQ(profile_section_name, "plndr") << c.name;
        EXPECT_EQ(TransAllLayers, c.trans_all) << c.name;
        std::string translated;
        for (const char *layer : {"0", "A", "F", "BIG"})
            if (layer_is_translated(layer))
                translated += layer;
        EXPECT_EQ(translated, c.translated) << c.name;
        platform_remove_file(scratch_file(folder + "site.def").c_str());
    }
}

TEST_F(LayersTest, CachedAndLookedUpNamesGetTheSameAnswer)
{
    use_drawing(mixed_layers());
    build_layer_filter();
    ASSERT_EQ(TransAllLayers, LAYERS_VISIBLE);
    // The layers dialog turned the flags round while the mode stays 1; then one output per layer.
    layer_rec *a = const_cast<layer_rec *>(find_layer("A"));
    layer_rec *zero = const_cast<layer_rec *>(find_layer("0"));
    a->translate = 1;
    zero->translate = 0;
    const struct {
        int per_layer;
        int a;
        int zero;
    } cases[] = {
        {0, 0, 1}, // mode 1: on and not frozen
        {1, 1, 0}, // one output per layer: the translate flags
    };
    for (const auto &c : cases) {
        layer_filter_per_layer = c.per_layer;
        for (const char *name : {"A", "A", "a", "0", "0", "A", "0"})
            EXPECT_EQ(layer_is_translated(name), std::string(name) == "0" ? c.zero : c.a)
                << name << " per layer " << c.per_layer;
    }
    layer_filter_per_layer = 0;
}

TEST_F(LayersTest, PenFilterReadsItsFlagsAndNeverOutsideThem)
{
    enable_all_pens();
    filter_settings.pen_flags[3] = 0;
    const struct {
        int all_pens;
        int colour;
        int selected;
    } cases[] = {
        {0, 1, 1}, {0, 3, 0}, {0, 255, 1}, {0, 0, 0}, {0, 256, 0}, {0, 300, 0}, {0, -1, 0}, {0, 32767, 0},
        {1, 3, 0}, {1, 256, 1}, {1, 0, 1},
    };
    for (const auto &c : cases) {
        filter_settings.TransAllPens = c.all_pens;
        EXPECT_EQ(pen_is_selected(c.colour), c.selected) << c.colour << " all " << c.all_pens;
    }
}

TEST_F(LayersTest, SpecialLinetypesAreLookedUpByName)
{
    use_drawing(mixed_layers());
    ASSERT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
    lookup_linetype_handles();
    const struct {
        const char *name;
        const dwgkit_handle *handle;
    } cases[] = {
        {"BYLAYER", &bylayer_ltype_handle},
        {"BYBLOCK", &byblock_ltype_handle},
        {"CONTINUOUS", &continuous_ltype_handle},
    };
    for (const auto &c : cases) {
        dwgkit_handle expected{};
        ASSERT_EQ(dwgkit_ltype_find_by_name(dwghandle, c.name, &expected), 1) << c.name;
        EXPECT_TRUE(dwgkit_handle_equal(c.handle, &expected)) << c.name;
        EXPECT_FALSE(dwgkit_handle_is_null(c.handle)) << c.name;
    }
    close_drawing();
    lookup_linetype_handles();
    EXPECT_TRUE(dwgkit_handle_is_null(&continuous_ltype_handle)) << "no drawing: null handles";
}

TEST_F(LayersTest, RealDrawingsListEveryLayerThatGdalFindsEntitiesOn)
{
    std::string folder;
    if (!testdata_folder("acadsharp", folder))
        GTEST_SKIP() << "no test drawings";
    if (!ogr_available())
        GTEST_SKIP() << "ogrinfo is not installed";
    // (GDAL does not read the binary twins.)
    for (const char *file : {"sample_AC1009_ascii.dxf", "sample_AC1015_ascii.dxf", "sample_AC1018_ascii.dxf"}) {
        layers_reset();
        drawing_reset();
        std::string copy = scratch().copy_in(folder + "/" + file);
        ASSERT_FALSE(copy.empty()) << file;
        std::snprintf(drawing_input_path, PATH_SIZE, "%s", copy.c_str());
        ASSERT_EQ(read_layer_table(0), 0) << file;
        std::string output;
        ASSERT_EQ(run_ogrinfo({"-ro", "-q", "-sql", "SELECT DISTINCT Layer FROM entities", copy}, output), 0);
        const std::string marker = "Layer (String) = ";
        int names = 0;
        for (size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1)) {
            size_t start = at + marker.size();
            std::string name = output.substr(start, output.find('\n', start) - start);
            EXPECT_NE(find_layer(name.c_str()), nullptr) << file << ": " << name;
            names++;
        }
        EXPECT_GT(names, 1) << file;
    }
}

} // namespace
