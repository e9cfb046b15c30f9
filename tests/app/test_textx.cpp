// Exploded text end to end: the native `plandor` program, with the shape fonts and application files the
// build places beside it, converts the sample drawing with its default commands, and the exploded-text output
// holds the glyph strokes of every text where the text stands.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <shapefil.h>

#include "support/scratch.h"
#include "support/shp_readback.h"

#include "plandor_runner.h"

namespace {

// The folder of the built program, with a trailing separator.
std::string program_folder()
{
    std::string exe = PLANDOR_EXE;
    return exe.substr(0, exe.rfind('/') + 1);
}

// Names of the files left in a folder.
std::vector<std::string> folder_files(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (dirent *e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    closedir(dir);
    return names;
}

struct box {
    double min_x, min_y, max_x, max_y;
};

box record_box(const shp_record &r)
{
    box b{r.min_bound[0], r.min_bound[1], r.max_bound[0], r.max_bound[1]};
    return b;
}

class ExplodedTextProgram : public ScratchTest {
};

// The sample drawing's three texts (height 2.5, the last turned by 90 degrees) become one multi-part line
// each, drawn with the default stroke font from the insertion point: the baseline of a level text lies on the
// insertion point's Y, its capitals reach one text height above it; the turned text runs up the page with its
// baseline on the insertion point's X and its letters to the left of it.
TEST_F(ExplodedTextProgram, SampleTextsBecomeStrokesAtTheirPositions)
{
    const std::string here = program_folder();
    if (!path_exists(here + "simplex.shx"))
        GTEST_SKIP() << "no generated default font beside the program (hershey-fonts-data missing)";
    // The application files the build placed beside the program; the program folder is the scratch folder.
    // txt.shx stays out of it (and out of the current folder), so the style's font "txt" can only come from
    // the standard-font archive.
    EXPECT_TRUE(path_exists(here + "txt.shx"));
    for (const char *name : {"simplex.shx", "stdfonts.gfz", "PDR_TEXT.DEF"})
        ASSERT_NE(scratch().copy_in(here + name), "") << name;
    ASSERT_NE(scratch().copy_in(std::string(PLANDOR_SOURCE_DIR) + "/examples/sample.dxf"), "");

    run_result r = run_plandor(scratch(), {"sample.dxf"}, true);
    r.out += r.err;
    ASSERT_EQ(r.status, 0) << r.out;
    // No error message and no missing font or archive on the way.
    for (const char *bad : {"Error:", "Error unzipping", "Could not", "Missing"})
        EXPECT_EQ(r.out.find(bad), std::string::npos) << bad << "\n" << r.out;

    shapefile_contents c;
    std::string error;
    ASSERT_TRUE(read_shapefile(scratch_file("sample_textx.shp"), c, error)) << error << "\n" << r.out;
    EXPECT_EQ(c.shape_type, SHPT_ARC);
    ASSERT_EQ(c.records.size(), 3u);
    int text_column = c.field_index("TEXTSTRING");
    int font_column = c.field_index("FONT");
    ASSERT_GE(text_column, 0);
    ASSERT_GE(font_column, 0);

    const double h = 2.5;
    const struct {
        const char *text;
        double x, y;   // insertion point
        bool turned;   // rotation 90 degrees
        size_t min_parts;
    } texts[] = {
        {"Town Hall", 1015.0, 5027.0, false, 9},
        {"Main Street", 1075.0, 5052.0, false, 10},
        {"Mill Lane", 1052.0, 5020.0, true, 8},
    };
    for (const auto &t : texts) {
        SCOPED_TRACE(t.text);
        size_t i = 0;
        while (i < c.values.size() && c.values[i][text_column] != t.text)
            ++i;
        ASSERT_LT(i, c.records.size());
        const shp_record &rec = c.records[i];
        EXPECT_GE(rec.parts.size(), t.min_parts);  // at least one stroke per letter
        // The style's own font "txt", found among the standard fonts unpacked for the run.
        EXPECT_EQ(c.values[i][font_column], "txt.shx");
        box b = record_box(rec);
        double along = t.turned ? b.max_y - b.min_y : b.max_x - b.min_x;
        double across = t.turned ? b.max_x - b.min_x : b.max_y - b.min_y;
        // About two thirds of a text height per letter along the baseline; one to 1.3 heights across.
        size_t letters = std::string(t.text).size();
        EXPECT_GT(along, 0.4 * h * letters);
        EXPECT_LT(along, 1.0 * h * letters);
        EXPECT_GE(across, h - 1e-9);
        EXPECT_LT(across, 1.3 * h);
        if (!t.turned) {
            // The letters start just after the insertion point, on its baseline.
            EXPECT_GE(b.min_x, t.x - 1e-9);
            EXPECT_LT(b.min_x, t.x + 0.5 * h);
            EXPECT_NEAR(b.min_y, t.y, 1e-9);  // no descenders in these texts
        } else {
            EXPECT_NEAR(b.max_x, t.x, 1e-9);  // the baseline
            EXPECT_GE(b.min_y, t.y - 1e-9);
            EXPECT_LT(b.min_y, t.y + 0.5 * h);
        }
    }
    // "Town Hall": the capitals T and H reach exactly one text height above the baseline.
    size_t town = 0;
    while (town < c.values.size() && c.values[town][text_column] != "Town Hall")
        ++town;
    ASSERT_LT(town, c.records.size());
    EXPECT_NEAR(c.records[town].max_bound[1], 5027.0 + h, 1e-9);

    // The standard fonts unpacked for the run are gone from the temporary folder at the end.
    EXPECT_TRUE(folder_files(scratch_file("~pdz")).empty());
}

// A data folder of its own (PLANDOR_HOME) that holds none of the program's files: the font archive, the
// default font and the text pass's settings are found beside the program, and the texts are exploded.
TEST_F(ExplodedTextProgram, ShippedFilesFoundBesideTheProgram)
{
    const std::string here = program_folder();
    if (!path_exists(here + "simplex.shx"))
        GTEST_SKIP() << "no generated default font beside the program (hershey-fonts-data missing)";
    ASSERT_NE(scratch().copy_in(std::string(PLANDOR_SOURCE_DIR) + "/examples/sample.dxf"), "");
    run_result r = run_plandor(scratch(), {"sample.dxf"}, true);
    r.out += r.err;
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *bad : {"Error:", "Error unzipping", "Could not", "Missing"})
        EXPECT_EQ(r.out.find(bad), std::string::npos) << bad << "\n" << r.out;
    shapefile_contents c;
    std::string error;
    ASSERT_TRUE(read_shapefile(scratch_file("sample_textx.shp"), c, error)) << error << "\n" << r.out;
    ASSERT_EQ(c.records.size(), 3u);
    int font_column = c.field_index("FONT");
    ASSERT_GE(font_column, 0);
    for (size_t i = 0; i < c.records.size(); ++i) {
        EXPECT_EQ(c.values[i][font_column], "txt.shx");
        EXPECT_GT(c.records[i].parts.size(), 5u);
    }
}

// A program with no font anywhere (none beside it, no archive, none in its data folder) fails the exploded
// text output with a message naming the missing font, and writes no exploded-text output.
TEST_F(ExplodedTextProgram, NoFontAtAllFailsTheCommand)
{
    std::string exe = scratch().copy_in(PLANDOR_EXE, "plandor");
    ASSERT_NE(exe, "");
    ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
    ASSERT_NE(scratch().copy_in(std::string(PLANDOR_SOURCE_DIR) + "/examples/sample.dxf"), "");
    run_result r = run_plandor(scratch(), {"/SHP=textx", "sample.dxf", "out.shp"}, true, exe.c_str());
    r.out += r.err;
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("simplex.shx"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Successful conversion"), std::string::npos) << r.out;
    EXPECT_FALSE(path_exists(scratch_file("out.shp")));
}

} // namespace
