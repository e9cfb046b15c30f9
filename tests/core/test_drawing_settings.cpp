// Tests of the per-drawing settings files: where the file is, the text pass's fixed file, writing the
// choices of a translation and reading them back (shape type rules, layer flags under any layer name, the
// default class's sections), the version number and the older XDATA form, and the ATTRIB tag and XDATA
// field selections, on small settings files written by the tests.
#include "core/drawing_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/drawing.h"
#include "engine/layers.h"
#include "engine/run.h"
#include "support/scratch.h"

namespace {

// Fake ATTRIB tags and XDATA fields of "the drawing", reached through the module's hooks.
struct fake_column {
    std::string name;
    int selected;
};
std::vector<fake_column> fake_tags;
std::vector<fake_column> fake_fields;
std::string built_appid;
int built_layout;
int shutdown_mode;
std::string shown_text, shown_caption;

int fake_tag_count(int) { return static_cast<int>(fake_tags.size()); }
const char *fake_tag_name(int i) { return fake_tags[i].name.c_str(); }
int fake_tag_selected(int i) { return fake_tags[i].selected; }
void fake_select_tag(int i, int on) { fake_tags[i].selected = on; }
int fake_build(const char *appid, int layout) {
    built_appid = appid;
    built_layout = layout;
    return static_cast<int>(fake_fields.size());
}
int fake_field_count() { return static_cast<int>(fake_fields.size()); }
const char *fake_field_name(int i) { return fake_fields[i].name.c_str(); }
void fake_name_field(int i, const char *name) { fake_fields[i].name = name; }
int fake_field_selected(int i) { return fake_fields[i].selected; }
void fake_select_field(int i, int on) { fake_fields[i].selected = on; }
void fake_shutdown(int mode) { shutdown_mode = mode; }
int record_box(void *, const char *text, const char *caption, int, int answer) {
    shown_text = text;
    shown_caption = caption;
    return answer;
}

class DrawingSettingsTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        profile_reset();
        settings_reset();
        layers_reset();
        drawing_settings_reset();
        exploded_text_pass = 0;
        settings_batch_mode = 0;
        fake_tags.clear();
        fake_fields.clear();
        built_appid.clear();
        built_layout = 0;
        shutdown_mode = -1;
        drawing_settings_hooks = drawing_settings_hooks_rec{};
        drawing_settings_hooks.attrib_tag_count = fake_tag_count;
        drawing_settings_hooks.attrib_tag_name = fake_tag_name;
        drawing_settings_hooks.attrib_tag_selected = fake_tag_selected;
        drawing_settings_hooks.select_attrib_tag = fake_select_tag;
        drawing_settings_hooks.build_xdata_fields = fake_build;
        drawing_settings_hooks.xdata_field_count = fake_field_count;
        drawing_settings_hooks.xdata_field_name = fake_field_name;
        drawing_settings_hooks.set_xdata_field_name = fake_name_field;
        drawing_settings_hooks.xdata_field_selected = fake_field_selected;
        drawing_settings_hooks.select_xdata_field = fake_select_field;
        drawing_settings_hooks.shutdown = fake_shutdown;
        drawing_settings_engine_install();
        scratch().write("defs/keep", "");
        scratch().write("data/keep", "");
        std::string defs = scratch_file("defs") + "/";
        std::string data = scratch_file("data") + "/";
        copy_bounded(path_settings.DefsDir, defs.c_str(), PATH_SIZE - 1);
        copy_bounded(data_folder_path, data.c_str(), PATH_SIZE - 1);
        copy_bounded(ini_file_path, (data + "plandor.ini").c_str(), PATH_SIZE - 1);
        set_drawing("site.dwg");
    }
    void TearDown() override {
        profile_reset();
        layers_reset();
        drawing_settings_hooks = drawing_settings_hooks_rec{};
        platform_set_frontend(nullptr);
        exploded_text_pass = 0;
        drawing_input_path[0] = '\0';
        ScratchTest::TearDown();
    }
    void set_drawing(const std::string &name) {
        copy_bounded(drawing_input_path, scratch_file(name).c_str(), PATH_SIZE - 1);
    }
    void write_file(const std::string &name, const std::string &text) {
        profile_reset();
        scratch().write(name, text);
    }
    static std::string get(const std::string &file, const char *section, const char *key) {
        char value[300];
        profile_set_file(file.c_str());
        profile_set_section(section);
        profile_get_string(key, "<none>", value, sizeof value);
        return value;
    }
    static void set_layers(const std::vector<std::string> &names) {
        ASSERT_EQ(alloc_layer_tables(static_cast<int>(names.size())), 1);
        for (size_t i = 0; i < names.size(); i++)
            copy_bounded(layer_table[i].name, names[i].c_str(), LAYER_NAME_SIZE - 1);
        layer_count = static_cast<int>(names.size());
    }
    std::string defs_file() const { return scratch_file("defs/site.def"); }
};

TEST_F(DrawingSettingsTest, SettingsFileStandsBesideTheDrawingOrInTheDefinitionsFolder) {
    struct {
        const char *name;
        bool beside, in_defs;
        const char *expected; // relative to the scratch folder
        int exists;
    } cases[] = {
        {"beside the drawing", true, true, "site.def", 1},
        {"only in the definitions folder", false, true, "defs/site.def", 1},
        {"nowhere yet", false, false, "defs/site.def", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(scratch_file("site.def").c_str());
        std::remove(defs_file().c_str());
        if (c.beside)
            scratch().write("site.def", "[Plndr]\n");
        if (c.in_defs)
            scratch().write("defs/site.def", "[Plndr]\n");
        EXPECT_EQ(locate_settings_file(), c.exists);
        EXPECT_EQ(std::string(settings_file_path), scratch_file(c.expected));
    }
    drawing_input_path[0] = '\0';
    EXPECT_EQ(locate_settings_file(), 0);
    EXPECT_EQ(load_translation_settings(nullptr), 0);
}

TEST_F(DrawingSettingsTest, FirstTranslationCreatesTheFileInTheDefinitionsFolder) {
    output_settings.ShapeType = 3;
    derive_output_values();
    save_translation_settings();
    EXPECT_EQ(get(defs_file(), "Plndr", "ver"), "5.0");
    EXPECT_EQ(get(defs_file(), "Plndr", "rev"), "A.08");
    EXPECT_EQ(get(defs_file(), "Plndr", "LastShapeType"), "3");
    EXPECT_FALSE(std::ifstream(scratch_file("site.def")).good());
}

TEST_F(DrawingSettingsTest, TextPassUsesItsFixedFileOrEndsTheProgram) {
    exploded_text_pass = 1;
    platform_frontend front{};
    front.message_box = record_box;
    platform_set_frontend(&front);
    EXPECT_EQ(locate_settings_file(), 0);
    EXPECT_EQ(shutdown_mode, 2);
    EXPECT_EQ(shown_caption, "Missing application file");
    EXPECT_EQ(shown_text, "Could not open " + scratch_file("data/PDR_TEXT.DEF") +
                              ".\nTry re-installing the software.");

    shutdown_mode = -1;
    scratch().write("data/PDR_TEXT.DEF", "[Plndr]\nLastShapeType=3\n");
    EXPECT_EQ(locate_settings_file(), 1);
    EXPECT_EQ(shutdown_mode, -1);
    // The text pass never writes its fixed file.
    save_translation_settings();
    EXPECT_EQ(get(scratch_file("data/PDR_TEXT.DEF"), "Plndr", "ver"), "<none>");
}

// The text pass's fixed file without TransAllPens keeps the pen choice in force (a batch /P=); with the
// key it sets it; a drawing's own file without the key translates every pen.
TEST_F(DrawingSettingsTest, TextPassFileWithoutPenKeyKeepsThePensInForce) {
    const struct {
        const char *name;
        int text_pass;
        const char *file;
        int expected;
    } cases[] = {
        {"text pass, no key", 1, "[Plndr]\nLastShapeType=3\n", 0},
        {"text pass, all pens", 1, "[Plndr]\nLastShapeType=3\nTransAllPens=1\n", 1},
        {"drawing file, no key", 0, "[Plndr]\nLastShapeType=3\n", 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        exploded_text_pass = k.text_pass;
        if (k.text_pass)
            scratch().write("data/PDR_TEXT.DEF", k.file);
        else
            write_file("defs/site.def", k.file);
        set_drawing("site.dxf");
        filter_settings.TransAllPens = 0;
        std::snprintf(filter_settings.Pens, PENS_SIZE, "%s", "1,3");
        ASSERT_EQ(load_translation_settings(nullptr), 1);
        EXPECT_EQ(filter_settings.TransAllPens, k.expected);
        EXPECT_STREQ(filter_settings.Pens, "1,3");
    }
    exploded_text_pass = 0;
}

TEST_F(DrawingSettingsTest, LoadingMakesTheShapeTypeAgreeWithTheOutput) {
    struct {
        int last_type, flg3D, save_type, explode;
        int type, flg3D_after;
    } cases[] = {
        {13, 0, SAVE_SHAPEFILE, 0, 3, 0},  {21, 0, SAVE_SHAPEFILE, 0, 1, 0}, {28, 0, SAVE_SHAPEFILE, 0, 8, 0},
        {15, 1, SAVE_SHAPEFILE, 0, 15, 1}, {5, 1, SAVE_SHAPEFILE, 0, 5, 0},  {7, 1, SAVE_SHAPEFILE, 0, 4, 1},
        {6, 0, SAVE_XYZ, 0, 2, 0},         {2, 0, SAVE_SHAPEFILE, 1, 4, 0},  {2, 0, SAVE_SHAPEFILE, 0, 2, 0},
        {2, 1, SAVE_XYZ, 1, 2, 0},         {2, 0, SAVE_BLANKING, 1, 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.last_type * 100 + c.flg3D * 10 + c.save_type);
        output_settings.flg3D = c.flg3D;
        output_settings.SaveFileType = c.save_type;
        text_settings.ExplodeTextMethod = c.explode;
        write_file("defs/site.def", "[Plndr]\nver=5.0\nrev=A.08\nLastShapeType=" + std::to_string(c.last_type) +
                                        "\n[Text]\nExplodeTextMethod=" + std::to_string(c.explode) + "\n");
        EXPECT_EQ(load_translation_settings(nullptr), 1);
        EXPECT_EQ(output_settings.ShapeType, c.type);
        EXPECT_EQ(output_settings.flg3D, c.flg3D_after);
    }
}

TEST_F(DrawingSettingsTest, LayerFlagsRoundTripUnderAnyLayerName) {
    // Names the INI file cannot hold as keys as they stand, and one that is the section's own key.
    const std::vector<std::string> names = {"0",   "[roads]", "a=b",     ";note", "TransAllLayers",
                                            " lead", "tail ", "`Walls", "WALLS", "Ümlaut"};
    set_layers(names);
    for (int i = 0; i < layer_count; i++)
        layer_table[i].translate = i % 2;
    TransAllLayers = LAYERS_SELECTED;
    output_settings.ShapeType = 5;
    derive_output_values();
    save_translation_settings();
    EXPECT_EQ(get(defs_file(), "PolygonTransLayers", "TransAllLayers"), "2");
    EXPECT_EQ(get(defs_file(), "TransLayers", "TransAllLayers"), "2");

    for (int i = 0; i < layer_count; i++)
        layer_table[i].translate = 7;
    TransAllLayers = LAYERS_VISIBLE;
    profile_reset();
    ASSERT_EQ(load_translation_settings(nullptr), 1);
    EXPECT_EQ(TransAllLayers, LAYERS_SELECTED);
    for (int i = 0; i < layer_count; i++)
        EXPECT_EQ(layer_table[i].translate, i % 2) << names[i];
}

TEST_F(DrawingSettingsTest, LayerSelectionFallsBackToTheDefaultClass) {
    set_layers({"A", "B", "C"});
    for (int i = 0; i < layer_count; i++)
        layer_table[i].translate = 0;
    write_file("defs/site.def", "[PointTransLayers]\nTransAllLayers=0\n[TransLayers]\nTransAllLayers=2\nB=1\n");
    profile_set_file(defs_file().c_str());
    EXPECT_EQ(read_class_layer_selection(CLASS_POLYGON), -1);
    EXPECT_EQ(read_class_layer_selection(DEFAULT_CLASS_INDEX), 0);
    EXPECT_EQ(TransAllLayers, LAYERS_SELECTED);
    EXPECT_EQ(layer_table[0].translate, 0);
    EXPECT_EQ(layer_table[1].translate, 1);
    EXPECT_EQ(read_class_layer_selection(CLASS_POINT), 0);
    EXPECT_EQ(TransAllLayers, LAYERS_ALL);
    EXPECT_EQ(layer_table[2].translate, 1);
    EXPECT_STREQ(profile_section_name, "plndr");
}

TEST_F(DrawingSettingsTest, SavedChoicesReadBack) {
    output_settings.ShapeType = 3;
    output_settings.flg3D = 0;
    area_settings.WholeArea = 0;
    area_settings.minx = 1.5;
    area_settings.miny = -2;
    area_settings.maxx = 10.25;
    area_settings.maxy = 20;
    copy_bounded(filter_settings.Pens, "1,3-5", PENS_SIZE - 1);
    filter_settings.TransAllPens = 0;
    attribute_settings.UseUserDefinedAttribs = 1;
    class_entity_switches.Arc[CLASS_POLYLINE] = 0;
    derive_output_values();
    save_translation_settings();

    area_settings.minx = area_settings.miny = area_settings.maxx = area_settings.maxy = 0;
    filter_settings.Pens[0] = '\0';
    filter_settings.TransAllPens = 1;
    attribute_settings.UseUserDefinedAttribs = 0;
    class_entity_switches.Arc[CLASS_POLYLINE] = 1;
    output_settings.ShapeType = 1;
    profile_reset();
    ASSERT_EQ(load_translation_settings(nullptr), 1);
    EXPECT_EQ(output_settings.ShapeType, 3);
    EXPECT_EQ(output_class, CLASS_POLYLINE);
    EXPECT_DOUBLE_EQ(area_settings.minx, 1.5);
    EXPECT_DOUBLE_EQ(area_settings.miny, -2);
    EXPECT_DOUBLE_EQ(area_settings.maxx, 10.25);
    EXPECT_DOUBLE_EQ(area_settings.maxy, 20);
    EXPECT_STREQ(filter_settings.Pens, "1,3-5");
    EXPECT_EQ(filter_settings.TransAllPens, 0);
    EXPECT_EQ(attribute_settings.UseUserDefinedAttribs, 1);
    EXPECT_EQ(class_entity_switches.Arc[CLASS_POLYLINE], 0);

    // The whole area writes a zero region; an empty pen list removes the key.
    area_settings.WholeArea = 1;
    filter_settings.Pens[0] = '\0';
    save_translation_settings();
    EXPECT_EQ(get(defs_file(), "Plndr", "maxx"), "0");
    EXPECT_EQ(get(defs_file(), "Plndr", "Pens"), "<none>");
}

TEST_F(DrawingSettingsTest, VersionNumberOfASettingsFile) {
    struct {
        const char *ver, *rev;
        int version;
    } cases[] = {
        {"5.0", "A.08", 50008}, {"3.0", "B.24", 30124}, {"3.0", "A.10", 30010}, {"", "A.08", -1}, {"5", "A.08", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ver) + " " + c.rev);
        write_file("defs/site.def", std::string("[Plndr]\nver=") + c.ver + "\nrev=" + c.rev + "\n");
        profile_set_file(defs_file().c_str());
        profile_set_section("Polygon");
        EXPECT_EQ(settings_file_version(), c.version);
        EXPECT_STREQ(profile_section_name, "Polygon");
    }
}

TEST_F(DrawingSettingsTest, OlderFilesKeepTheirXdataInTheOlderForm) {
    struct {
        const char *rev;
        int layout;
    } cases[] = {{"B.24", 1}, {"A.10", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rev);
        drawing_settings_reset();
        write_file("defs/site.def", std::string("[Plndr]\nver=3.0\nrev=") + c.rev +
                                        "\n[XdataFields]\nXdata=1\n[XData]\nXdataFormat=1\n");
        profile_set_file(defs_file().c_str());
        read_xdata_settings(1);
        EXPECT_EQ(xdata_settings.Xdata, 1);
        EXPECT_EQ(xdata_settings.xdataformat, c.layout);
        EXPECT_STREQ(xdata_settings.Appid, "ACAD");
        EXPECT_EQ(built_appid, "ACAD");
        EXPECT_EQ(built_layout, c.layout);
    }
}

TEST_F(DrawingSettingsTest, XdataSelectionRoundTripsForEachLayout) {
    for (int layout : {XDATA_LAYOUT_NAMED, XDATA_LAYOUT_SINGLE, XDATA_LAYOUT_NUMBERED, XDATA_LAYOUT_URL}) {
        SCOPED_TRACE(layout);
        std::remove(defs_file().c_str());
        profile_reset();
        drawing_settings_reset();
        xdata_settings.Xdata = 1;
        xdata_settings.xdataformat = layout;
        copy_bounded(xdata_settings.Appid, "SURVEY", XDATA_APPID_SIZE - 1);
        fake_fields = {{"Owner", 1}, {"Kind", 0}, {"Date", 1}};
        output_settings.ShapeType = 5;
        derive_output_values();
        save_translation_settings();

        xdata_settings = xdata_settings_rec{};
        copy_bounded(xdata_settings.AppidDefault, "ADE", XDATA_APPID_SIZE - 1);
        profile_reset();
        profile_set_file(defs_file().c_str());
        read_xdata_settings(1);
        EXPECT_EQ(xdata_settings.Xdata, 1);
        EXPECT_EQ(xdata_settings.xdataformat, layout);
        EXPECT_EQ(built_appid, "SURVEY");
        fake_fields = {{"owner", 0}, {"kind", 0}, {"date", 0}};
        read_xdata_field_selection();
        if (layout == XDATA_LAYOUT_SINGLE) {
            EXPECT_EQ(fake_fields[0].name, "Owner");
            EXPECT_EQ(fake_fields[0].selected, 1);
        } else {
            EXPECT_EQ(fake_fields[0].selected, 1);
            EXPECT_EQ(fake_fields[1].selected, 0);
            EXPECT_EQ(fake_fields[2].selected, 1);
        }
        if (layout == XDATA_LAYOUT_NUMBERED || layout == XDATA_LAYOUT_URL) {
            EXPECT_EQ(fake_fields[2].name, "Date"); // names come back from the file
        }
    }
}

TEST_F(DrawingSettingsTest, ProgramSettingsKeepTheXdataDefaults) {
    std::string ini = scratch_file("data/plandor.ini");
    xdata_settings.Xdata = 1;
    xdata_settings.xdataformat = XDATA_LAYOUT_NAMED;
    copy_bounded(xdata_settings.Appid, "SURVEY", XDATA_APPID_SIZE - 1);
    fake_fields = {{"Owner", 0}, {"Kind", 1}};
    profile_set_file(ini.c_str());
    profile_set_section("plndr");
    write_program_xdata_settings();
    EXPECT_STREQ(profile_section_name, "plndr");
    EXPECT_EQ(get(ini, "XData", "Appid"), "SURVEY");
    EXPECT_EQ(get(ini, "AppidFormat", "SURVEY"), "1");
    EXPECT_EQ(get(ini, "XdataFieldsTypes12", "0"), "Kind");

    drawing_settings_reset();
    profile_set_file(ini.c_str());
    read_xdata_settings(0);
    EXPECT_EQ(xdata_settings.Xdata, 1);
    EXPECT_EQ(built_appid, "SURVEY");
    EXPECT_EQ(built_layout, XDATA_LAYOUT_NAMED);
}

TEST_F(DrawingSettingsTest, NoSelectedNumberedFieldMeansEveryField) {
    write_file("defs/site.def", "[Plndr]\nver=5.0\nrev=A.08\n[XdataFields]\nXdata=1\nxdataformat=4\nnum=0\n"
                                "[XdataFieldsType4]\nAppid=X\n0=-1\n");
    xdata_settings.xdataformat = XDATA_LAYOUT_NUMBERED;
    fake_fields = {{"a", 0}, {"b", 0}};
    output_settings.ShapeType = 1;
    derive_output_values();
    read_xdata_field_selection();
    EXPECT_EQ(fake_fields[0].selected, 1);
    EXPECT_EQ(fake_fields[1].selected, 1);
    EXPECT_EQ(fake_fields[1].name, "Field 2");
}

TEST_F(DrawingSettingsTest, TagSelectionComesFromTheClassOrTheDefaultClass) {
    struct {
        const char *name;
        const char *file;
        int batch;
        const char *selected; // flags of tags NAME, ROOM, AREA
    } cases[] = {
        {"class section", "[PolygonAttribFields]\nnum=1\n0=room\n[AttribFields]\nnum=1\n0=AREA\n", 0, "010"},
        {"default class", "[PolylineAttribFields]\nnum=1\n0=room\n[AttribFields]\nnum=2\n0=name\n1=area\n", 0,
         "101"},
        {"batch mode reads the program settings", "[PolygonAttribFields]\nnum=1\n0=room\n", 1, "001"},
    };
    scratch().write("data/plandor.ini", "[PolygonAttribFields]\nnum=1\n0=Area\n");
    output_settings.ShapeType = 5;
    derive_output_values();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake_tags = {{"NAME", 0}, {"ROOM", 0}, {"AREA", 0}};
        settings_batch_mode = c.batch;
        write_file("defs/site.def", c.file);
        read_attrib_tag_selection();
        std::string flags;
        for (const fake_column &t : fake_tags)
            flags += static_cast<char>('0' + t.selected);
        EXPECT_EQ(flags, c.selected);
    }
}

TEST_F(DrawingSettingsTest, SelectedTagsAreWrittenForTheClassAndTheDefaultClass) {
    fake_tags = {{"NAME", 1}, {"ROOM", 0}, {"AREA", 1}};
    output_settings.ShapeType = 1;
    derive_output_values();
    attribute_settings.PointAttribsCriteria = 3;
    save_translation_settings();
    for (const char *section : {"PointAttribFields", "AttribFields"}) {
        SCOPED_TRACE(section);
        EXPECT_EQ(get(defs_file(), section, "num"), "2");
        EXPECT_EQ(get(defs_file(), section, "0"), "NAME");
        EXPECT_EQ(get(defs_file(), section, "1"), "AREA");
        EXPECT_EQ(get(defs_file(), section, "PointAttribsCriteria"), "3");
    }
}

} // namespace
