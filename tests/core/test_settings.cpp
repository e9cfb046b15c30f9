// Tests of the program settings: defaults from a missing or empty file, the read rules and clamps of hostile
// values, the derived output values, the forced entity switches after every class read, the folders chosen
// at start-up, and what settings_save writes, read back from the file.
#include "core/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/attrib_tables.h"
#include "core/profile.h"
#include "core/settings_catalogue.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A scratch program folder (PLANDOR_HOME) holding the settings file of each case.
class SettingsTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        dir = fs::temp_directory_path() / ("plandor_settings_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::setenv("PLANDOR_HOME", dir.c_str(), 1);
        start_fresh();
    }
    void TearDown() override {
        profile_reset();
        settings_reset();
        attrib_tables_reset();
        ::unsetenv("PLANDOR_HOME");
        fs::remove_all(dir);
    }
    // The state of a new process.
    static void start_fresh() {
        profile_reset();
        settings_reset();
        attrib_tables_reset();
    }
    fs::path ini() const { return dir / "plandor.ini"; }
    // Writes the settings file and reads it as at start-up.
    void load(const std::string &text) {
        start_fresh();
        write_text(ini(), text);
        settings_load();
    }
    // The file as settings_save left it.
    std::string saved() {
        profile_flush_all();
        return read_text(ini());
    }
};

// Values every setting has when the file says nothing, as the settings catalogue's users expect them.
struct int_expectation {
    const char *name;
    const int *value;
    int expected;
};

const int_expectation int_defaults[] = {
    {"BackConvert", &output_settings.BackConvert, 0},
    {"xShiftTopControls", &window_settings.xShiftTopControls, 0},
    {"HideBatch", &window_settings.HideBatch, 0},
    {"TransInMemory", &output_settings.TransInMemory, 1},
    {"UserDefinedAttributes", &attribute_settings.UserDefinedAttributes, 0},
    {"SupportProjections", &projection_settings.SupportProjections, 1},
    {"PointAttribsCriteria", &attribute_settings.PointAttribsCriteria, 0},
    {"xyzExtension", &output_settings.xyzExtension, 0},
    {"LastInputFileType", &window_settings.LastInputFileType, 1},
    {"MaxFileSizeToGetExtents", &window_settings.MaxFileSizeToGetExtents, 5000000},
    {"nPointsCheck", &geometry_settings.nPointsCheck, 10},
    {"nPointsCheckLong", &geometry_settings.nPointsCheckLong, 200},
    {"DecimalPlaces", &output_settings.DecimalPlaces, 6},
    {"Segments", &geometry_settings.Segments, 30},
    {"ChainLines", &output_settings.ChainLines, 0},
    {"ExplodeAcis", &geometry_settings.ExplodeAcis, 1},
    {"CloseUnclosedPolys", &geometry_settings.CloseUnclosedPolys, 1},
    {"MapUnfoundFontstoDefault", &text_settings.MapUnfoundFontstoDefault, 1},
    {"DataFormat", &output_settings.DataFormat, 0},
    {"3D", &output_settings.flg3D, 0},
    {"Degrees", &geometry_settings.Degrees, 1},
    {"BaseDir", &geometry_settings.BaseDir, 0},
    {"UCS", &geometry_settings.UCS, 0},
    {"CoordsOffset", &geometry_settings.CoordsOffset, 0},
    {"OnePartPerShape", &output_settings.OnePartPerShape, 0},
    {"ShapeType", &output_settings.ShapeType, 1},
    {"trace", &diagnostic_settings.trace, 0},
    {"Log", &diagnostic_settings.Log, 0},
    {"TransAllPens", &filter_settings.TransAllPens, 1},
    {"EntHdrFormat", &output_settings.EntHdrFormat, 0},
    {"XYZDoubleQuotes", &output_settings.XYZDoubleQuotes, 2},
    {"XYZFileHeader", &output_settings.XYZFileHeader, 1},
    {"BlankingFormat", &output_settings.BlankingFormat, 0},
    {"HideFrozenLayersInFilter", &filter_settings.HideFrozenLayersInFilter, 0},
    {"OutputClosingVertex", &output_settings.OutputClosingVertex, 0},
    {"EntAttribs", &attribute_settings.EntAttribs, 1},
    {"OneShapefilePerLayer", &output_settings.OneShapefilePerLayer, 0},
    {"working OneShapefilePerLayer", &output_settings.working_OneShapefilePerLayer, 0},
    {"ElevationTreatment", &attribute_settings.ElevationTreatment, 1},
    {"working ElevationTreatment", &attribute_settings.working_ElevationTreatment, 1},
    {"LineweightFormat", &attribute_settings.LineweightFormat, 0},
    {"StdAttribsText", &attribute_settings.StdAttribsText, 1},
    {"ExtAttribsText", &attribute_settings.ExtAttribsText, 75},
    {"TextOutputType", &attribute_settings.TextOutputType, 0},
    {"EntAttribsInsert", &attribute_settings.EntAttribsInsert, 0},
    {"SaveFileType", &output_settings.SaveFileType, 0},
    {"Projection", &projection_settings.Projection, 0},
    {"ProjDefault", &projection_settings.ProjDefault, 0},
    {"Unit", &projection_settings.Unit, 1},
    {"UTMZone", &projection_settings.UTMZone, -1},
    {"UseLayersList", &filter_settings.UseLayersList, 0},
    {"ElimPoints", &geometry_settings.ElimPoints, 1},
    {"ElimPointsLong", &geometry_settings.ElimPointsLong, 0},
    {"points in force", &geometry_settings.nPointsInForce, 10},
    {"invis_3dface_edges", &polygon_settings.invis_3dface_edges, 1},
    {"IslandsCheck", &polygon_settings.IslandsCheck, 0},
    {"IgnoreHatchBoundaries", &polygon_settings.IgnoreHatchBoundaries, 1},
    {"IgnoreDashedBoundaries", &polygon_settings.IgnoreDashedBoundaries, 0},
    {"OutputFanStrip", &polygon_settings.OutputFanStrip, 1},
    {"IgnoreHatchBoundariesMP", &polygon_settings.IgnoreHatchBoundariesMP, 1},
    {"IgnoreDashedBoundariesMP", &polygon_settings.IgnoreDashedBoundariesMP, 0},
    {"OutputBlankText", &text_settings.OutputBlankText, 0},
    {"TransAttribInvis", &text_settings.TransAttribInvis, 0},
    {"ExplodeTextMethod", &text_settings.ExplodeTextMethod, 1},
    {"ClippingMethodLines", &area_settings.ClippingMethodLines, 1},
    {"ClippingMethodPolygon", &area_settings.ClippingMethodPolygon, 3},
    {"WholeArea", &area_settings.WholeArea, 1},
    {"output_shape_type", &output_shape_type, 1},
    {"output_kind", &output_kind, 1},
    {"working ExitBatch", &working_batch_flags.ExitBatch, 0},
    {"pen 1", &filter_settings.pen_flags[1], 1},
    {"pen 255", &filter_settings.pen_flags[255], 1},
};

struct double_expectation {
    const char *name;
    const double *value;
    double expected;
};

const double_expectation double_defaults[] = {
    {"ResizeMainWindow", &window_settings.ResizeMainWindow, 0.0},
    {"ChainTol", &geometry_settings.ChainTol, 0.0001},
    {"CloseTol", &geometry_settings.CloseTol, 0.0001},
    {"xCoordOffset", &geometry_settings.xCoordOffset, 0.0},
    {"XFactorSimple", &projection_settings.XFactorSimple, 1.0},
    {"YFactorSimple", &projection_settings.YFactorSimple, 1.0},
    {"lon_0", &projection_settings.lon_0, 172.0},
    {"lat_0", &projection_settings.lat_0, -41.0},
};

// The entity-kind switches that stand when a class section is missing, in class order.
const struct {
    const int (*values)[OUTPUT_CLASS_COUNT];
    int expected[OUTPUT_CLASS_COUNT];
} switch_defaults[ENTITY_SWITCH_COUNT] = {
    {&class_entity_switches.Point, {1, 0, 0, 1, 0, 0, 1}},
    {&class_entity_switches.Line, {1, 1, 0, 1, 0, 0, 1}},
    {&class_entity_switches.Arc, {0, 1, 0, 0, 0, 0, 1}},
    {&class_entity_switches.CircleCenter, {0, 0, 0, 0, 0, 0, 1}},
    {&class_entity_switches.Hatch, {0, 1, 1, 0, 1, 0, 1}},
    {&class_entity_switches.Face3d, {0, 1, 1, 0, 1, 0, 1}},
    {&class_entity_switches.Solid, {0, 1, 1, 0, 1, 0, 1}},
    {&class_entity_switches.Trace, {0, 1, 1, 0, 1, 0, 1}},
    {&class_entity_switches.Polyfacemesh, {0, 1, 0, 0, 1, 0, 1}},
    {&class_entity_switches.Polyline, {1, 1, 1, 1, 0, 0, 1}},
    {&class_entity_switches.Text, {0, 0, 0, 0, 0, 1, 1}},
    {&class_entity_switches.Dim, {0, 0, 0, 0, 0, 0, 0}},
    {&class_entity_switches.Attrib, {0, 0, 0, 0, 0, 0, 1}},
    {&class_entity_switches.Insert, {1, 1, 1, 0, 1, 1, 0}},
    {&class_entity_switches.EntsInBlocksOnly, {0, 0, 0, 0, 0, 0, 0}},
};

// The kinds each class can take; everything else is forced to 0 after a class section is read.
const struct {
    const int (*values)[OUTPUT_CLASS_COUNT];
    const char *key;
    int allowed[OUTPUT_CLASS_COUNT];
} switch_allowed[ENTITY_SWITCH_COUNT] = {
    {&class_entity_switches.Point, "Point", {1, 1, 0, 0, 0, 1, 1}},
    {&class_entity_switches.Line, "Line", {1, 1, 0, 0, 0, 1, 1}},
    {&class_entity_switches.Arc, "Arc", {1, 1, 1, 1, 1, 1, 1}},
    {&class_entity_switches.CircleCenter, "CircleCenter", {1, 1, 1, 1, 1, 1, 1}},
    {&class_entity_switches.Hatch, "Hatch", {1, 1, 1, 1, 0, 1, 1}},
    {&class_entity_switches.Face3d, "3dface", {1, 1, 1, 1, 1, 1, 1}},
    {&class_entity_switches.Solid, "Solid", {1, 1, 1, 1, 1, 1, 1}},
    {&class_entity_switches.Trace, "Trace", {1, 1, 1, 1, 1, 1, 1}},
    {&class_entity_switches.Polyfacemesh, "Polyfacemesh", {1, 1, 1, 1, 1, 1, 1}},
    {&class_entity_switches.Polyline, "Polyline", {1, 1, 1, 1, 0, 1, 1}},
    {&class_entity_switches.Text, "Text", {0, 0, 0, 0, 1, 1, 1}},
    {&class_entity_switches.Dim, "Dim", {0, 1, 0, 0, 1, 1, 1}},
    {&class_entity_switches.Attrib, "Attrib", {0, 0, 0, 0, 1, 1, 1}},
    {&class_entity_switches.Insert, "Insert", {1, 1, 1, 0, 1, 1, 1}},
    {&class_entity_switches.EntsInBlocksOnly, "EntsInBlocksOnly", {1, 1, 1, 1, 1, 1, 1}},
};

void expect_defaults(const char *label, bool after_load) {
    for (const auto &e : int_defaults)
        EXPECT_EQ(*e.value, e.expected) << label << ": " << e.name;
    for (const auto &e : double_defaults)
        EXPECT_DOUBLE_EQ(*e.value, e.expected) << label << ": " << e.name;
    for (int k = 0; k < ENTITY_SWITCH_COUNT; k++)
        for (int c = 0; c < OUTPUT_CLASS_COUNT; c++)
            EXPECT_EQ((*switch_defaults[k].values)[c],
                      switch_defaults[k].expected[c] && (!after_load || switch_allowed[k].allowed[c]))
                << label << ": switch " << class_switch_catalogue[k].key << " of class " << c;
    for (int c = 0; c < OUTPUT_CLASS_COUNT; c++) {
        EXPECT_EQ(attribute_settings.AttribsFromAttribs[c], 0) << label;
        EXPECT_EQ(attribute_settings.AttribsSource[c], c == 0 ? 1 : 2) << label;
    }
    EXPECT_EQ(output_class, 0) << label;
    EXPECT_STREQ(path_settings.Editor, "Notepad.exe") << label;
    EXPECT_STREQ(path_settings.Viewer, "") << label;
    EXPECT_STREQ(filter_settings.Pens, "") << label;
    EXPECT_STREQ(shape_type_suffix(1), "_pt") << label;
    EXPECT_STREQ(shape_type_suffix(25), "_polm") << label;
    EXPECT_STREQ(shape_type_suffix(7), "_textzx") << label;
    EXPECT_STREQ(output_name_suffixes[13], "_mul") << label;
    EXPECT_STREQ(number_formats[0], "%.6lf") << label;
    EXPECT_STREQ(number_formats[2], "%.6lf,%.6lf,%.6lf") << label;
    EXPECT_EQ(window_position_slots[0].x, -1) << label;
    EXPECT_EQ(window_position_slots[1].y, -1) << label;
}

// A missing file, an empty one and one without the program's sections all give every default.
TEST_F(SettingsTest, MissingOrEmptyFileGivesEveryDefault) {
    expect_defaults("start values", false);
    struct {
        const char *name;
        const char *text; // null: no file
    } const cases[] = {{"missing file", nullptr}, {"empty file", ""}, {"foreign sections", "[Other]\nSegments=5\n"}};
    for (const auto &c : cases) {
        start_fresh();
        fs::remove(ini());
        if (c.text)
            write_text(ini(), c.text);
        settings_load();
        expect_defaults(c.name, true);
        EXPECT_EQ(std::string(ini_file_path), ini().string()) << c.name;
        EXPECT_EQ(fs::path(path_settings.DefsDir), dir / "DEFS" / "") << c.name;
        EXPECT_TRUE(fs::is_directory(dir / "DEFS")) << c.name;
        EXPECT_STREQ(profile_section_name, "plndr") << c.name;
    }
}

// Each read rule, and the clamps that keep a hostile value from becoming a bad index, size or format.
TEST_F(SettingsTest, ReadRulesAndClamps) {
    struct {
        const char *name;
        const char *text;
        std::function<void()> check;
    } const cases[] = {
        {"Segments 2", "[plndr]\nSegments=2\n", [] { EXPECT_EQ(geometry_settings.Segments, 30); }},
        {"Segments 3", "[plndr]\nSegments=3\n", [] { EXPECT_EQ(geometry_settings.Segments, 3); }},
        {"Segments 1799", "[plndr]\nSegments=1799\n", [] { EXPECT_EQ(geometry_settings.Segments, 1799); }},
        {"Segments 1800", "[plndr]\nSegments=1800\n", [] { EXPECT_EQ(geometry_settings.Segments, 30); }},
        {"DataFormat 2", "[plndr]\nDataFormat=2\n", [] { EXPECT_EQ(output_settings.DataFormat, 1); }},
        {"DataFormat -4", "[plndr]\nDataFormat=-4\n", [] { EXPECT_EQ(output_settings.DataFormat, 1); }},
        {"DataFormat 1", "[plndr]\nDataFormat=1\n", [] { EXPECT_EQ(output_settings.DataFormat, 1); }},
        {"ChainTol abc", "[plndr]\nChainTol=abc\n", [] { EXPECT_DOUBLE_EQ(geometry_settings.ChainTol, 0.0001); }},
        {"ChainTol 0.5", "[plndr]\nChainTol=0.5\n", [] { EXPECT_DOUBLE_EQ(geometry_settings.ChainTol, 0.5); }},
        {"ChainTol nan", "[plndr]\nChainTol=nan\n", [] { EXPECT_DOUBLE_EQ(geometry_settings.ChainTol, 0.0001); }},
        {"CloseTol -1", "[plndr]\nCloseTol=-1\n", [] { EXPECT_DOUBLE_EQ(geometry_settings.CloseTol, 0.0001); }},
        {"offset not a number", "[plndr]\nxCoordOffset=inf\nyCoordOffset=-2.5\n",
         [] {
             EXPECT_DOUBLE_EQ(geometry_settings.xCoordOffset, 0.0);
             EXPECT_DOUBLE_EQ(geometry_settings.yCoordOffset, -2.5);
         }},
        {"CloseTol 2e-3", "[plndr]\nCloseTol=2e-3\n", [] { EXPECT_DOUBLE_EQ(geometry_settings.CloseTol, 0.002); }},
        {"Projection -1 reciprocals", "[Projection]\nProjection=-1\nXFactorSimple=2\nYFactorSimple=4\n",
         [] {
             EXPECT_DOUBLE_EQ(projection_settings.XFactorSimple, 0.5);
             EXPECT_DOUBLE_EQ(projection_settings.YFactorSimple, 0.25);
         }},
        {"Projection -1 with a zero factor", "[Projection]\nProjection=-1\nXFactorSimple=0\nYFactorSimple=4\n",
         [] {
             EXPECT_DOUBLE_EQ(projection_settings.XFactorSimple, 0.0);
             EXPECT_DOUBLE_EQ(projection_settings.YFactorSimple, 4.0);
         }},
        {"Projection 1 keeps factors", "[Projection]\nProjection=1\nXFactorSimple=2\n",
         [] { EXPECT_DOUBLE_EQ(projection_settings.XFactorSimple, 2.0); }},
        {"projection values outside their tables", "[Projection]\nProjection=9\nUnit=21\nUTMZone=120\n",
         [] {
             EXPECT_EQ(projection_settings.Projection, 0);
             EXPECT_EQ(projection_settings.Unit, 1);
             EXPECT_EQ(projection_settings.UTMZone, -1);
         }},
        {"projection values inside their tables", "[Projection]\nProjection=-3\nUnit=20\nUTMZone=119\n",
         [] {
             EXPECT_EQ(projection_settings.Projection, -3);
             EXPECT_EQ(projection_settings.Unit, 20);
             EXPECT_EQ(projection_settings.UTMZone, 119);
         }},
        {"projections not supported", "[plndr]\nSupportProjections=0\n[Projection]\nProjection=3\nUnit=7\n",
         [] {
             EXPECT_EQ(projection_settings.Projection, 0);
             EXPECT_EQ(projection_settings.Unit, 1);
         }},
        {"SaveFileType 2 stops text explosion", "[plndr]\nSaveFileType=2\n[Text]\nExplodeTextMethod=1\n",
         [] {
             EXPECT_EQ(output_settings.SaveFileType, 2);
             EXPECT_EQ(text_settings.ExplodeTextMethod, 0);
         }},
        {"SaveFileType 1 keeps it", "[plndr]\nSaveFileType=1\n[Text]\nExplodeTextMethod=1\n",
         [] { EXPECT_EQ(text_settings.ExplodeTextMethod, 1); }},
        {"SaveFileType 9", "[plndr]\nSaveFileType=9\n", [] { EXPECT_EQ(output_settings.SaveFileType, 0); }},
        {"suffix NULL", "[shpout_default_naming]\npt=NULL\nlin=-lines\n",
         [] {
             EXPECT_STREQ(shape_type_suffix(1), "");
             EXPECT_STREQ(shape_type_suffix(3), "-lines");
         }},
        {"suffix naming another folder", "[shpout_default_naming]\npol=/../../x\ntext=a\\b\n",
         [] {
             EXPECT_STREQ(shape_type_suffix(5), "_pol");
             EXPECT_STREQ(shape_type_suffix(2), "_text");
         }},
        {"suffix cut to 31", "[shpout_default_naming]\nmul=_abcdefghijklmnopqrstuvwxyz0123456789\n",
         [] { EXPECT_STREQ(shape_type_suffix(31), "_abcdefghijklmnopqrstuvwxyz0123"); }},
        {"DecimalPlaces -3", "[plndr]\nDecimalPlaces=-3\n",
         [] {
             EXPECT_EQ(output_settings.DecimalPlaces, 0);
             EXPECT_STREQ(number_formats[1], "%.0lf,%.0lf");
         }},
        {"DecimalPlaces 500", "[plndr]\nDecimalPlaces=500\n",
         [] {
             EXPECT_EQ(output_settings.DecimalPlaces, 16);
             EXPECT_STREQ(number_formats[2], "%.16lf,%.16lf,%.16lf");
         }},
        {"DecimalPlaces 3", "[plndr]\nDecimalPlaces=3\n", [] { EXPECT_STREQ(number_formats[0], "%.3lf"); }},
        {"xyzExtension 5", "[plndr]\nxyzExtension=5\n", [] { EXPECT_EQ(output_settings.xyzExtension, 0); }},
        {"xyzExtension 2", "[plndr]\nxyzExtension=2\n", [] { EXPECT_EQ(output_settings.xyzExtension, 2); }},
        {"nPointsCheck 0", "[plndr]\nnPointsCheck=0\n",
         [] {
             EXPECT_EQ(geometry_settings.nPointsCheck, 1);
             EXPECT_EQ(geometry_settings.nPointsInForce, 1);
         }},
        {"nPointsCheckLong huge", "[plndr]\nnPointsCheckLong=2000000000\n[Point]\nElimPointsLong=1\n",
         [] { EXPECT_EQ(geometry_settings.nPointsInForce, MAX_POINTS_CHECK); }},
        {"ElimPoints off", "[Point]\nElimPoints=0\n", [] { EXPECT_EQ(geometry_settings.nPointsInForce, 0); }},
        {"ShapeType unknown", "[plndr]\nShapeType=99\n",
         [] {
             EXPECT_EQ(output_settings.ShapeType, 1);
             EXPECT_EQ(output_shape_type, 1);
         }},
        {"batch window hidden", "[plndr]\nHideBatch=1\nShowNextButton=1\nExitBatch=0\n",
         [] {
             EXPECT_EQ(working_batch_flags.HideBatch, 1);
             EXPECT_EQ(working_batch_flags.ShowNextButton, 0);
             EXPECT_EQ(working_batch_flags.ExitBatch, 1);
         }},
        {"batch window shown", "[plndr]\nShowNextButton=1\nExitBatch=0\n",
         [] {
             EXPECT_EQ(working_batch_flags.ShowNextButton, 1);
             EXPECT_EQ(working_batch_flags.ExitBatch, 0);
         }},
        {"working values", "[plndr]\nOneShapefilePerLayer=1\nElevationTreatment=3\nUserDefinedAttributes=1\n",
         [] {
             EXPECT_EQ(output_settings.working_OneShapefilePerLayer, 1);
             EXPECT_EQ(attribute_settings.working_ElevationTreatment, 3);
             EXPECT_EQ(attribute_settings.UseUserDefinedAttribs, 1);
         }},
        {"window positions", "[Windows]\n0=100,200\n1=garbage\n",
         [] {
             EXPECT_EQ(window_position_slots[0].x, 100);
             EXPECT_EQ(window_position_slots[0].y, 200);
             EXPECT_EQ(window_position_slots[1].x, -1);
         }},
        {"layer list missing", "[Filters]\nUseLayersList=1\nLayersList=nothere.txt\nLog=1\n",
         [] {
             EXPECT_EQ(filter_settings.UseLayersList, 0);
             EXPECT_EQ(filter_settings.LayersListLog, 1);
         }},
        {"UseLayersList 7", "[Filters]\nUseLayersList=7\n", [] { EXPECT_EQ(filter_settings.UseLayersList, 0); }},
        {"attribute sources", "[PolygonAttribFields]\nAttribsFromAttribs=1\nAttribsSource=3\n",
         [] {
             EXPECT_EQ(attribute_settings.AttribsFromAttribs[2], 1);
             EXPECT_EQ(attribute_settings.AttribsSource[2], 3);
             EXPECT_EQ(attribute_settings.AttribsSource[1], 2);
         }},
        {"column sections at start", "[StandardAttribs]\nRED=R\n[FieldWidth]\nLAYER=300\n",
         [] {
             EXPECT_STREQ(standard_attrib_table[STD_RGB0].name, "R");
             EXPECT_EQ(standard_attrib_table[STD_LAYER].width, 254);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.text);
        c.check();
        EXPECT_STREQ(profile_section_name, "plndr");
    }
}

// Pens longer than their buffer are cut, never copied whole; the buffer is emptied before the read.
TEST_F(SettingsTest, LongTextsAreCut) {
    std::string pens(3000, '7');
    std::string editor(600, 'e');
    load("[plndr]\nPens=" + pens + "\nEditor=" + editor + "\n");
    EXPECT_EQ(std::strlen(filter_settings.Pens), size_t(PENS_SIZE - 1));
    EXPECT_EQ(std::strlen(path_settings.Editor), size_t(PATH_SIZE - 1));
}

// A layer list given relative to the settings file's folder is kept while it exists.
TEST_F(SettingsTest, RelativeLayerListIsTakenInTheSettingsFolder) {
    write_text(dir / "layers.txt", "WALLS\n");
    load("[Filters]\nUseLayersList=2\nLayersList=layers.txt\n");
    EXPECT_EQ(filter_settings.UseLayersList, 2);
    EXPECT_EQ(fs::path(filter_settings.LayersList), dir / "layers.txt");
}

// Shape type to the Shapefile's type, the writers' kind and the output class.
TEST_F(SettingsTest, ShapeTypeDerivesOutputValues) {
    struct {
        int shape_type, shapefile_type, kind, output_class;
    } const cases[] = {
        {1, 1, 1, 0},    {8, 8, 1, 0},    {11, 11, 1, 0},  {18, 18, 1, 0},  {21, 21, 1, 0}, {28, 28, 1, 0},
        {3, 3, 2, 1},    {13, 13, 2, 1},  {23, 23, 2, 1},  {5, 5, 3, 2},    {15, 15, 3, 2}, {25, 25, 3, 2},
        {31, 31, 5, 4},  {2, 1, 6, 5},    {4, 3, 6, 5},    {6, 11, 6, 5},   {7, 13, 6, 5},
    };
    for (const auto &c : cases) {
        load("[plndr]\nShapeType=" + std::to_string(c.shape_type) + "\n");
        EXPECT_EQ(output_shape_type, c.shapefile_type) << c.shape_type;
        EXPECT_EQ(output_kind, c.kind) << c.shape_type;
        EXPECT_EQ(output_class, c.output_class) << c.shape_type;
    }
    // A shape type without a class leaves kind and class as they were.
    output_settings.ShapeType = 5;
    derive_output_values();
    output_settings.ShapeType = 9;
    derive_output_values();
    EXPECT_EQ(output_kind, 3);
    EXPECT_EQ(output_class, 2);
    EXPECT_EQ(output_shape_type, 9);
}

std::string all_switches_on() {
    std::string text;
    for (int c = 0; c < OUTPUT_CLASS_COUNT; c++) {
        text += std::string("[") + output_class_names[c] + "]\n";
        for (const auto &s : switch_allowed)
            text += std::string(s.key) + "=1\n";
    }
    return text;
}

// Every switch on in every class section: only the possible combinations stay on.
TEST_F(SettingsTest, ImpossibleSwitchesAreForcedOff) {
    load(all_switches_on());
    for (const auto &s : switch_allowed)
        for (int c = 0; c < OUTPUT_CLASS_COUNT; c++)
            EXPECT_EQ((*s.values)[c], s.allowed[c]) << s.key << " of " << output_class_names[c];
}

// A class section read from a drawing's own settings file is forced the same way, and its Ignore keys
// default to 0 instead of their current values.
TEST_F(SettingsTest, ClassSectionFromAnotherFileIsForcedToo) {
    load("");
    fs::path def = dir / "site.def";
    write_text(def, all_switches_on());
    profile_set_file(def.c_str());
    for (int c = 0; c < OUTPUT_CLASS_COUNT; c++) {
        read_class_section(c, 1);
        EXPECT_STREQ(profile_section_name, "plndr");
        for (const auto &s : switch_allowed)
            EXPECT_EQ((*s.values)[c], s.allowed[c]) << s.key << " of " << output_class_names[c];
    }
    EXPECT_EQ(polygon_settings.IgnoreHatchBoundaries, 0);
    EXPECT_EQ(polygon_settings.IgnoreHatchBoundariesMP, 0);
    EXPECT_EQ(polygon_settings.invis_3dface_edges, 1);

    // From the program settings file the Ignore keys keep their current values when missing.
    polygon_settings.IgnoreHatchBoundaries = 1;
    write_text(def, "[Polygon]\nPoint=1\nLine=0\n");
    profile_reset();
    profile_set_file(def.c_str());
    read_class_section(CLASS_POLYGON, 0);
    EXPECT_EQ(polygon_settings.IgnoreHatchBoundaries, 1);
    EXPECT_EQ(class_entity_switches.Point[CLASS_POLYGON], 0);
}

// A [Point] section that sets Insert and Polyline gives both.
TEST_F(SettingsTest, PossibleSwitchesStandAsRead) {
    load("[Point]\nInsert=1\nPolyline=1\nLine=0\n[Polygon]\nLine=1\nHatch=0\n");
    EXPECT_EQ(class_entity_switches.Insert[CLASS_POINT], 1);
    EXPECT_EQ(class_entity_switches.Polyline[CLASS_POINT], 1);
    EXPECT_EQ(class_entity_switches.Line[CLASS_POINT], 0);
    EXPECT_EQ(class_entity_switches.Line[CLASS_POLYGON], 0);
    EXPECT_EQ(class_entity_switches.Hatch[CLASS_POLYGON], 0);
}

// A run that translated nothing writes only the main window's position.
TEST_F(SettingsTest, SaveWithoutTranslationWritesOnlyWindowPosition) {
    fs::create_directories(dir / "defs");
    const std::string original = "[plndr]\nDefsDir=" + (dir / "defs" / "").string() + "\nDecimalPlaces=4\n";
    load(original);
    output_settings.DecimalPlaces = 9;
    window_position_slots[0] = window_position{12, 34};
    settings_save();
    const std::string text = saved();
    EXPECT_NE(text.find("[Windows]"), std::string::npos) << text;
    EXPECT_NE(text.find("0=12,34"), std::string::npos) << text;
    EXPECT_NE(text.find("DecimalPlaces=4"), std::string::npos) << text;
    EXPECT_EQ(text.find("DecimalPlaces=9"), std::string::npos) << text;
    EXPECT_EQ(text.find("ver="), std::string::npos) << text;
    EXPECT_EQ(text.find("[Point]"), std::string::npos) << text;
}

// Every key written at exit, given a value that is not its default, reads back the same.
TEST_F(SettingsTest, SavedSettingsReadBack) {
    load("");
    for (int i = 0; i < settings_catalogue_count; i++) {
        const setting_def &row = settings_catalogue[i];
        if (row.write_when != WRITE_AT_EXIT || !row.int_value)
            continue;
        int value = row.int_default + 1;
        if (row.rule != RULE_NONE && value > row.hi)
            value = row.int_default - 1;
        *row.int_value = value;
    }
    geometry_settings.ChainTol = 0.5;
    std::strcpy(filter_settings.Pens, "1,2,7-20");
    std::strcpy(path_settings.OutDir, "/out/");
    std::strcpy(settings_selected_drawing, (dir / "drawings" / "site.dwg").c_str());
    projection_settings.ProjDefault = 1;
    projection_settings.Projection = -2;
    class_entity_switches.Arc[CLASS_XYZ] = 0;
    class_entity_switches.Insert[CLASS_TEXT] = 0;
    polygon_settings.IslandsCheck = 1;
    text_settings.ExplodeTextMethod = 0;
    standard_attrib_table[STD_LENGTH].width = 14;
    standard_attrib_table[STD_LENGTH].decimals = 4;
    window_position_slots[0] = window_position{5, 6};

    // What was set, to compare after reading back.
    struct saved_value {
        const setting_def *row;
        int value;
    };
    std::vector<saved_value> ints;
    for (int i = 0; i < settings_catalogue_count; i++)
        if (settings_catalogue[i].write_when == WRITE_AT_EXIT && settings_catalogue[i].int_value)
            ints.push_back({&settings_catalogue[i], *settings_catalogue[i].int_value});

    settings_translation_ran = 1;
    settings_save();
    const std::string text = saved();
    EXPECT_NE(text.find("ChainTol=0.5\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ver=5.0"), std::string::npos) << text;
    EXPECT_NE(text.find("rev=A.08"), std::string::npos) << text;

    start_fresh();
    settings_load();
    for (const saved_value &s : ints)
        EXPECT_EQ(*s.row->int_value, s.value) << s.row->key;
    EXPECT_DOUBLE_EQ(geometry_settings.ChainTol, 0.5);
    EXPECT_STREQ(filter_settings.Pens, "1,2,7-20");
    EXPECT_STREQ(path_settings.OutDir, "/out/");
    EXPECT_EQ(fs::path(path_settings.InDir), dir / "drawings" / "");
    EXPECT_EQ(projection_settings.Projection, -2);
    EXPECT_EQ(class_entity_switches.Arc[CLASS_XYZ], 0);
    EXPECT_EQ(class_entity_switches.Insert[CLASS_TEXT], 0);
    EXPECT_EQ(polygon_settings.IslandsCheck, 1);
    EXPECT_EQ(standard_attrib_table[STD_LENGTH].width, 14);
    EXPECT_EQ(standard_attrib_table[STD_LENGTH].decimals, 4);
    EXPECT_EQ(window_position_slots[0].x, 5);
    EXPECT_EQ(window_position_slots[0].y, 6);
}

// The projection choice is kept only when it is to be the default; an empty pen list deletes its key.
TEST_F(SettingsTest, SaveRulesOfSingleKeys) {
    load("[plndr]\nPens=1-3\n");
    projection_settings.Projection = 2;
    projection_settings.ProjDefault = 0;
    filter_settings.Pens[0] = '\0';
    settings_translation_ran = 1;
    settings_save();
    const std::string text = saved();
    EXPECT_NE(text.find("Projection=0"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nPens="), std::string::npos) << text;
    EXPECT_EQ(text.find("InDir="), std::string::npos) << text;

    // A dialog's single key goes to the file at once; unknown keys are refused.
    geometry_settings.Degrees = 0;
    EXPECT_EQ(settings_write_key("plndr", "Degrees"), 1);
    projection_settings.UTMZone = 59;
    EXPECT_EQ(settings_write_key("projection", "utmzone"), 1);
    EXPECT_EQ(settings_write_key("plndr", "NoSuchKey"), 0);
    start_fresh();
    profile_set_file(ini().c_str());
    profile_set_section("plndr");
    EXPECT_EQ(profile_get_int("Degrees", 1), 0);
    profile_set_section("Projection");
    EXPECT_EQ(profile_get_int("UTMZone", -1), 59);
}

// Batch mode reads pdrbatch.ini, and class sections written in batch mode hold only the switches.
TEST_F(SettingsTest, BatchModeUsesItsOwnFile) {
    write_text(dir / "plandor.ini", "[plndr]\nSegments=40\n");
    write_text(dir / "pdrbatch.ini", "[plndr]\nSegments=50\n");
    start_fresh();
    settings_batch_mode = 1;
    settings_load();
    EXPECT_EQ(geometry_settings.Segments, 50);
    EXPECT_EQ(fs::path(ini_file_path), dir / "pdrbatch.ini");

    profile_set_file(ini_file_path);
    write_class_section(CLASS_POINT);
    profile_flush_all();
    const std::string text = read_text(dir / "pdrbatch.ini");
    EXPECT_NE(text.find("EntsInBlocksOnly=0"), std::string::npos) << text;
    EXPECT_EQ(text.find("ElimPoints"), std::string::npos) << text;
    // The replaced definitions folder is written even in batch mode.
    EXPECT_NE(text.find("DefsDir="), std::string::npos) << text;
    EXPECT_EQ(read_text(dir / "plandor.ini"), "[plndr]\nSegments=40\n");
}

// A missing definitions folder is replaced by DEFS in the data folder, created and written; an existing
// folder named relative to the data folder is found there whatever the current folder is.
TEST_F(SettingsTest, DefinitionsFolder) {
    load("[plndr]\nDefsDir=/no/such/folder/\n");
    EXPECT_EQ(fs::path(path_settings.DefsDir), dir / "DEFS" / "");
    EXPECT_TRUE(fs::is_directory(dir / "DEFS"));
    EXPECT_NE(saved().find("DefsDir=" + (dir / "DEFS" / "").string()), std::string::npos);

    fs::create_directories(dir / "mydefs");
    load("[plndr]\nDefsDir=mydefs\n");
    EXPECT_EQ(fs::path(path_settings.DefsDir), dir / "mydefs" / "");
    EXPECT_NE(read_text(ini()).find("DefsDir=mydefs"), std::string::npos);
}

// The last translation's choices go to [LastTrans] (the region as 0 for the whole drawing) and come back.
TEST_F(SettingsTest, LastTranslationRoundTrip) {
    load("");
    struct {
        int whole_area;
        double minx, expected_minx;
    } const cases[] = {{0, 12.5, 12.5}, {1, 12.5, 0.0}};
    for (const auto &c : cases) {
        std::strcpy(path_settings.LastFile, "/data/site.dxf");
        output_settings.ShapeType = 13;
        output_settings.flg3D = 1;
        area_settings.WholeArea = c.whole_area;
        area_settings.minx = c.minx;
        area_settings.ClippingMethodLines = 2;
        write_last_translation();
        path_settings.LastFile[0] = '\0';
        output_settings.ShapeType = 1;
        output_settings.flg3D = 0;
        area_settings.WholeArea = 5;
        area_settings.minx = -1.0;
        area_settings.ClippingMethodLines = 1;
        derive_output_values();
        profile_set_file(dir.c_str()); // another file was current meanwhile
        read_last_translation();
        EXPECT_STREQ(path_settings.LastFile, "/data/site.dxf");
        EXPECT_EQ(output_settings.ShapeType, 13);
        EXPECT_EQ(output_class, CLASS_POLYLINE);
        EXPECT_EQ(output_settings.flg3D, 1);
        EXPECT_EQ(area_settings.WholeArea, c.whole_area);
        EXPECT_DOUBLE_EQ(area_settings.minx, c.expected_minx);
        EXPECT_EQ(area_settings.ClippingMethodLines, 2);
    }
    profile_set_section("plndr");
    EXPECT_EQ(profile_get_int("3D", 0), 1);
}

} // namespace
