// The main window's rules without its window: the proposed output name, the shape type from kind, 3D and
// format, the plain type of a Z type, the shape-type list positions, the class fitted to a changed format,
// the enable rules, the save dialog's format and extension, the repeated selection and the last translation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/browser_rules.h"
#include "app/startup.h"
#include "core/profile.h"
#include "core/settings.h"
#include "engine/run.h"
#include "engine/summary.h"
#include "support/scratch.h"

namespace {

void reset_all()
{
    settings_reset();
    startup_reset();
}

TEST(BrowserRules, ShapeTypeListPositions)
{
    struct {
        int type, position;
    } cases[] = {{0, 0},  {1, 1},   {3, 2},   {5, 3},   {8, 4},   {11, 5},  {13, 6},  {15, 7},  {18, 8},
                 {21, 9}, {23, 10}, {25, 11}, {28, 12}, {31, 13}, {2, 14},  {4, 15},  {6, 16},  {7, 17},
                 {9, 1},  {-3, 1},  {99, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(shape_type_to_combo_index(c.type), c.position) << c.type;
}

TEST(BrowserRules, PlainTypeOfZAndMTypes)
{
    struct {
        int type, plain;
    } cases[] = {{11, 1}, {21, 1}, {13, 3}, {23, 3}, {15, 5}, {25, 5}, {31, 5},
                 {18, 8}, {28, 8}, {6, 4},  {7, 4},  {1, 1},  {3, 3},  {2, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(shape_type_2d(c.type), c.plain) << c.type;
}

TEST(BrowserRules, ShapeTypeFromKind3dFormatAndExplodedText)
{
    struct {
        int kind, flg3d, format, explode, type;
    } cases[] = {
        {KIND_POINTS, 0, SAVE_SHAPEFILE, 0, 1},       {KIND_POINTS, 1, SAVE_SHAPEFILE, 0, 11},
        {KIND_LINES, 0, SAVE_XYZ, 1, 3},              {KIND_LINES, 1, SAVE_BLANKING, 0, 13},
        {KIND_POLYGONS, 0, SAVE_SHAPEFILE, 0, 5},     {KIND_POLYGONS, 1, SAVE_SHAPEFILE, 0, 15},
        {KIND_MULTIPATCH, 0, SAVE_SHAPEFILE, 0, 31},  {KIND_MULTIPATCH, 1, SAVE_SHAPEFILE, 1, 31},
        {KIND_TEXT_LABELS, 0, SAVE_SHAPEFILE, 0, 2},  {KIND_TEXT_LABELS, 0, SAVE_SHAPEFILE, 1, 4},
        // 3D labels exist only in the text formats.
        {KIND_TEXT_LABELS, 1, SAVE_SHAPEFILE, 1, 4},  {KIND_TEXT_LABELS, 1, SAVE_XYZ, 0, 6},
        {KIND_TEXT_LABELS, 1, SAVE_BLANKING, 1, 7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shape_type_for_kind(c.kind, c.flg3d, c.format, c.explode), c.type)
            << c.kind << " " << c.flg3d << " " << c.format << " " << c.explode;
}

TEST(BrowserRules, OutputNameFromTheInputSuffixAndFormat)
{
    struct {
        const char *input;
        const char *folder;   // output folder override, "" none
        int shape_type;
        const char *suffix;   // the shape type's suffix in force
        int format;
        int xyz_extension;
        const char *expected;
    } cases[] = {
        {"/data/d.dxf", "", 3, "_lin", SAVE_SHAPEFILE, 0, "/data/d_lin.shp"},
        {"/data/d.dxf", "", 3, "", SAVE_SHAPEFILE, 0, "/data/d.shp"},       // "null" in the settings
        {"/data/site.plan.DWG", "", 5, "_pol", SAVE_BLANKING, 0, "/data/site.plan_pol.bln"},
        {"/data/d.dxf", "", 1, "_pt", SAVE_XYZ, 1, "/data/d_pt.csv"},
        {"/data/d.dxf", "", 1, "_pt", SAVE_XYZ, 2, "/data/d_pt.txt"},
        {"/data/d.dxf", "/out/", 13, "_linz", SAVE_SHAPEFILE, 0, "/out/d_linz.shp"},
        {"/data/d.dxf", "/out", 31, "_mul", SAVE_SHAPEFILE, 0, "/out/d_mul.shp"},
        {"/data.v2/drawing", "", 2, "_text", SAVE_SHAPEFILE, 0, "/data.v2/drawing_text.shp"},
    };
    for (const auto &c : cases) {
        reset_all();
        output_settings.ShapeType = c.shape_type;
        output_settings.SaveFileType = c.format;
        output_settings.xyzExtension = c.xyz_extension;
        std::strcpy(output_name_suffixes[shape_type_to_combo_index(c.shape_type)], c.suffix);
        if (c.folder[0] != '\0') {
            output_folder_override.on = 1;
            std::strcpy(output_folder_override.folder, c.folder);
        }
        char result[PATH_SIZE];
        ASSERT_EQ(make_output_name(c.input, result), 1) << c.input;
        EXPECT_STREQ(result, c.expected) << c.input;
    }
}

TEST(BrowserRules, OutputNameThatDoesNotFitAPathIsRefused)
{
    reset_all();
    std::string input = "/" + std::string(PATH_SIZE - 8, 'a') + ".dxf";
    char result[PATH_SIZE];
    EXPECT_EQ(make_output_name(input.c_str(), result), 0);
    EXPECT_STREQ(result, "");
}

TEST(BrowserRules, ClassFittedToAChangedFormat)
{
    struct {
        int kind, type, flg3d, format;
        int kind_after, type_after;
    } cases[] = {
        {KIND_MULTIPATCH, 31, 0, SAVE_XYZ, KIND_POINTS, 1},
        {KIND_MULTIPATCH, 31, 0, SAVE_BLANKING, KIND_MULTIPATCH, 31},
        {KIND_TEXT_LABELS, 6, 1, SAVE_SHAPEFILE, KIND_TEXT_LABELS, 2},
        {KIND_TEXT_LABELS, 7, 1, SAVE_SHAPEFILE, KIND_TEXT_LABELS, 4},
        {KIND_TEXT_LABELS, 2, 1, SAVE_XYZ, KIND_TEXT_LABELS, 6},
        {KIND_TEXT_LABELS, 4, 1, SAVE_XYZ, KIND_TEXT_LABELS, 7},
        {KIND_TEXT_LABELS, 2, 0, SAVE_XYZ, KIND_TEXT_LABELS, 2},
        {KIND_LINES, 13, 1, SAVE_XYZ, KIND_LINES, 13},
    };
    for (const auto &c : cases) {
        reset_all();
        output_settings.ShapeType = c.type;
        derive_output_values();
        output_kind = c.kind;
        output_settings.flg3D = c.flg3d;
        output_settings.SaveFileType = c.format;
        fit_output_class_to_format();
        EXPECT_EQ(output_kind, c.kind_after) << c.type << " " << c.format;
        EXPECT_EQ(output_settings.ShapeType, c.type_after) << c.type << " " << c.format;
    }
}

TEST(BrowserRules, ThreeDAndMultipatchEnableRules)
{
    EXPECT_EQ(three_d_enabled(KIND_POINTS, SAVE_SHAPEFILE), 1);
    EXPECT_EQ(three_d_enabled(KIND_MULTIPATCH, SAVE_SHAPEFILE), 0);
    EXPECT_EQ(three_d_enabled(KIND_TEXT_LABELS, SAVE_SHAPEFILE), 0);
    EXPECT_EQ(three_d_enabled(KIND_TEXT_LABELS, SAVE_XYZ), 1);
    EXPECT_EQ(multipatch_enabled(SAVE_SHAPEFILE), 1);
    EXPECT_EQ(multipatch_enabled(SAVE_BLANKING), 1);
    EXPECT_EQ(multipatch_enabled(SAVE_XYZ), 0);
}

TEST(BrowserRules, SaveDialogChoiceSetsTheFormatAndAddsItsExtension)
{
    struct {
        const char *picked;
        int filter;         // 1-based
        int format_before;
        int added;
        const char *path_after;
        int format_after;
    } cases[] = {
        {"C:\\out\\abc", 2, SAVE_SHAPEFILE, 1, "C:\\out\\abc.bln", SAVE_BLANKING},
        {"C:\\out\\abc", 1, SAVE_XYZ, 1, "C:\\out\\abc.shp", SAVE_SHAPEFILE},
        {"C:\\out\\abc", 3, SAVE_SHAPEFILE, 1, "C:\\out\\abc.xyz", SAVE_XYZ},
        // "All files" names no format: the one in force stays and gives the extension.
        {"C:\\out\\abc", SAVE_FILTER_ALL_FILES, SAVE_BLANKING, 1, "C:\\out\\abc.bln", SAVE_BLANKING},
        {"C:\\out\\abc.SHP", 2, SAVE_XYZ, 0, "C:\\out\\abc.SHP", SAVE_SHAPEFILE},
        {"C:\\out\\abc.csv", 1, SAVE_SHAPEFILE, 0, "C:\\out\\abc.csv", SAVE_XYZ},
        {"C:\\out\\abc.Bln", 1, SAVE_SHAPEFILE, 0, "C:\\out\\abc.Bln", SAVE_BLANKING},
        {"C:\\out\\abc.dat", 2, SAVE_XYZ, 0, "C:\\out\\abc.dat", SAVE_XYZ},
        {"C:\\out.d\\abc", 1, SAVE_XYZ, 1, "C:\\out.d\\abc.shp", SAVE_SHAPEFILE},
    };
    for (const auto &c : cases) {
        reset_all();
        output_settings.SaveFileType = c.format_before;
        char path[PATH_SIZE];
        std::strcpy(path, c.picked);
        EXPECT_EQ(save_dialog_choice(path, c.filter), c.added) << c.picked << " " << c.filter;
        EXPECT_STREQ(path, c.path_after);
        EXPECT_EQ(output_settings.SaveFileType, c.format_after) << c.picked << " " << c.filter;
    }
}

TEST(BrowserRules, SaveDialogChoiceRefusesANameWithoutRoomForTheExtension)
{
    reset_all();
    char path[PATH_SIZE];
    std::string name(PATH_SIZE - 3, 'a');
    std::strcpy(path, name.c_str());
    EXPECT_EQ(save_dialog_choice(path, 1), -1);
    EXPECT_EQ(std::strlen(path), name.size());
}

TEST(BrowserRules, FilterChangeGivesTheTypedNameTheFilterExtension)
{
    reset_all();
    output_settings.xyzExtension = 1;
    EXPECT_STREQ(save_filter_extension(1), "shp");
    EXPECT_STREQ(save_filter_extension(2), "bln");
    EXPECT_STREQ(save_filter_extension(3), "csv");
    EXPECT_EQ(save_filter_extension(4), nullptr);
    char name[PATH_SIZE] = "roads.shp";
    replace_extension(name, PATH_SIZE, "csv");
    EXPECT_STREQ(name, "roads.csv");
    std::strcpy(name, "roads");
    replace_extension(name, PATH_SIZE, "bln");
    EXPECT_STREQ(name, "roads.bln");
    std::strcpy(name, "C:\\a.b\\roads");
    replace_extension(name, PATH_SIZE, "shp");
    EXPECT_STREQ(name, "C:\\a.b\\roads.shp");
}

TEST(BrowserRules, TheSameFileSelectedTwiceUnloadsAndAThirdTimeLoadsAgain)
{
    char last[PATH_SIZE] = "";
    EXPECT_EQ(selection_repeats(last, "C:\\d\\a.dxf"), 0);
    EXPECT_EQ(selection_repeats(last, "c:\\D\\A.DXF"), 1);  // letter case ignored
    EXPECT_STREQ(last, "");
    EXPECT_EQ(selection_repeats(last, "C:\\d\\a.dxf"), 0);  // loaded again, not unloaded a second time
    EXPECT_EQ(selection_repeats(last, "C:\\d\\b.dxf"), 0);
    EXPECT_STREQ(last, "C:\\d\\b.dxf");
    EXPECT_EQ(selection_repeats(last, ""), 0);
    EXPECT_EQ(selection_repeats(last, ""), 0);             // an empty selection never counts as a repeat
}

// [LastTrans] of a program settings file written by the test.
void write_last_trans(const std::string &folder, const char *last_file, int three_d, int shape_type, int whole)
{
    std::string ini = folder + "/plandor.ini";
    std::FILE *f = std::fopen(ini.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "[LastTrans]\nLastFile=%s\n3D=%d\nLastShapeType=%d\nWholeArea=%d\nminx=1\nminy=2\nmaxx=3\nmaxy=4\n"
                 "ClippingMethodLines=3\nClippingMethodPolygon=2\n",
                 last_file, three_d, shape_type, whole);
    std::fclose(f);
    std::strcpy(ini_file_path, ini.c_str());
}

TEST(BrowserRules, LastTranslationFitsThe3dSwitchAndTakesTheRegionOnlyForTheSameDrawing)
{
    scratch_folder dir("browser_last_trans");
    struct {
        const char *last_file;
        int three_d, shape_type, whole;
        int type_after, three_d_after, whole_after;
        double minx_after;
    } cases[] = {
        {"/x/site.dxf", 0, 13, 0, 3, 0, 0, 1.0},   // 3D off: a Z type becomes plain; same drawing: region read
        {"/x/site.dxf", 1, 3, 0, 3, 0, 0, 1.0},    // a type without Z switches 3D off
        {"/x/site.dxf", 1, 15, 0, 15, 1, 0, 1.0},
        {"/x/site.dxf", 0, 6, 0, 4, 0, 0, 1.0},
        {"/x/other.dxf", 0, 5, 0, 5, 0, 1, -10.0}, // another drawing: whole area, its extents
        {"/x/SITE.DXF", 0, 5, 1, 5, 0, 1, -10.0},  // the same drawing translated whole
    };
    for (const auto &c : cases) {
        reset_all();
        drawing_extmin = {-10.0, -20.0, 0.0};
        drawing_extmax = {10.0, 20.0, 5.0};
        write_last_trans(dir.path(), c.last_file, c.three_d, c.shape_type, c.whole);
        apply_last_translation("/y/site.dxf");
        EXPECT_EQ(output_settings.ShapeType, c.type_after) << c.last_file << " " << c.shape_type;
        EXPECT_EQ(output_settings.flg3D, c.three_d_after) << c.last_file << " " << c.shape_type;
        EXPECT_EQ(area_settings.WholeArea, c.whole_after) << c.last_file;
        EXPECT_DOUBLE_EQ(area_settings.minx, c.minx_after) << c.last_file;
        EXPECT_EQ(clipping_method_in_force, output_kind == KIND_LINES ? 3 : 2);
    }
}

TEST(BrowserRules, ReadingTheShapeTypeAgainKeepsTheRegionOfAnotherDrawing)
{
    scratch_folder dir("browser_shape_again");
    reset_all();
    drawing_extmin = {-10.0, -20.0, 0.0};
    drawing_extmax = {10.0, 20.0, 5.0};
    write_last_trans(dir.path(), "/x/other.dxf", 0, 13, 0);
    apply_last_translation("/y/site.dxf");
    ASSERT_EQ(area_settings.WholeArea, 1);
    output_settings.ShapeType = 5;
    reread_last_shape_type();
    EXPECT_EQ(output_settings.ShapeType, 3);      // 13 with 3D off
    EXPECT_EQ(area_settings.WholeArea, 1);        // not the other drawing's region choice
    EXPECT_DOUBLE_EQ(area_settings.minx, -10.0);
}

} // namespace
