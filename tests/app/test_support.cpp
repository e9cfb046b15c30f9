// Tests of the test support library: scratch folders, Shapefile read-back and the program runner, checked
// against files that shapelib itself writes.
#include <gtest/gtest.h>

#include <shapefil.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/ogr.h"
#include "support/scratch.h"
#include "support/shp_readback.h"

namespace {

TEST(ScratchFolder, HoldsFilesAndIsRemovedAfterwards)
{
    std::string folder;
    {
        scratch_folder scratch("support");
        ASSERT_TRUE(scratch.ok());
        folder = scratch.path();
        std::string path = scratch.write("sub/dir/a.ini", "[s]\r\nk=v\r\nlast");
        ASSERT_FALSE(path.empty());
        std::string text;
        ASSERT_TRUE(read_text_file(path, text));
        EXPECT_EQ(text, "[s]\r\nk=v\r\nlast");  // bytes as written, no line-end translation
        std::string copy = scratch.copy_in(path, "b.ini");
        ASSERT_TRUE(read_text_file(copy, text));
        EXPECT_EQ(text, "[s]\r\nk=v\r\nlast");
    }
    EXPECT_FALSE(path_exists(folder));
}

TEST(ScratchFolder, IsKeptWhenAsked)
{
    setenv("PLANDOR_KEEP_SCRATCH", "1", 1);
    std::string folder;
    {
        scratch_folder scratch("support-keep");
        folder = scratch.path();
    }
    unsetenv("PLANDOR_KEEP_SCRATCH");
    EXPECT_TRUE(path_exists(folder));
    {
        scratch_folder cleanup("support-cleanup");
        ASSERT_TRUE(cleanup.ok());
    }
    std::string output;
    EXPECT_EQ(run_capture({"rm", "-r", folder}, output), 0) << output;
}

// A test whose process ends through exit() (a death test's child) runs no destructors; its scratch folder
// must still go, and the parent's folder must stay.
TEST(ScratchFolder, IsRemovedWhenTheProcessExits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    scratch_folder parent("support-parent");
    ASSERT_TRUE(parent.ok());
    std::string report = parent.file("child_folder.txt");
    // The death test's child runs this test again from the start: it keeps the report path it inherited.
    setenv("PLANDOR_SUPPORT_REPORT", report.c_str(), 0);
    EXPECT_EXIT(
        {
            scratch_folder child("support-child");
            write_text_file(std::getenv("PLANDOR_SUPPORT_REPORT"), child.path());
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    unsetenv("PLANDOR_SUPPORT_REPORT");
    std::string child_folder;
    ASSERT_TRUE(read_text_file(report, child_folder));
    ASSERT_FALSE(child_folder.empty());
    EXPECT_FALSE(path_exists(child_folder)) << child_folder;
    EXPECT_TRUE(path_exists(parent.path()));
}

TEST(ScratchFolder, LocatesTheTestDrawingsNextToTheSourceTree)
{
    std::string folder = "x";
    EXPECT_FALSE(testdata_folder("no-such-drawings-folder", folder));
    EXPECT_TRUE(folder.empty());
    if (!testdata_folder("acadsharp", folder))
        GTEST_SKIP() << "no test drawings next to the source tree";
    EXPECT_EQ(folder.find("/../"), std::string::npos) << folder;  // a clean path for messages
    std::string output;
    ASSERT_EQ(run_capture({"ls", folder}, output), 0) << output;
    ASSERT_FALSE(output.empty()) << folder;
}

// One shape as a test writes it: its parts (start indices and types) and vertices.
struct shape_case {
    const char *name;
    int type;
    std::vector<int> part_starts;
    std::vector<int> part_types;
    std::vector<shp_vertex> vertices;
};

const double kNoM = -1e39;  // below shapelib's no-data threshold

const shape_case kShapes[] = {
    {"point_zm", SHPT_POINTZ, {}, {}, {{1.5, -2.25, 3.0, 7.0}}},
    {"multipoint", SHPT_MULTIPOINT, {}, {}, {{0, 0, 0, kNoM}, {1, 1, 0, kNoM}, {2, 0, 0, kNoM}}},
    {"line_two_parts", SHPT_ARCZ, {0, 2}, {SHPP_RING, SHPP_RING},
     {{0, 0, 1, 0}, {10, 0, 2, 0}, {5, 5, 3, 0}, {5, 9, 4, 0}, {6, 9, 5, 0}}},
    {"polygon_hole", SHPT_POLYGON, {0, 5}, {SHPP_RING, SHPP_RING},
     {{0, 0, 0, kNoM}, {0, 10, 0, kNoM}, {10, 10, 0, kNoM}, {10, 0, 0, kNoM}, {0, 0, 0, kNoM},
      {2, 2, 0, kNoM}, {8, 2, 0, kNoM}, {8, 8, 0, kNoM}, {2, 8, 0, kNoM}, {2, 2, 0, kNoM}}},
    {"multipatch", SHPT_MULTIPATCH, {0, 4}, {SHPP_TRISTRIP, SHPP_RING},
     {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 1, 0}, {1, 1, 1, 0}, {0, 0, 5, 0}, {1, 0, 5, 0}, {0, 1, 5, 0}, {0, 0, 5, 0}}},
};

// Writes the case with shapelib, one record, plus a table with a column of each type.
void write_case(const std::string &base, const shape_case &c)
{
    SHPHandle shp = SHPCreate(base.c_str(), c.type);
    ASSERT_NE(shp, nullptr);
    std::vector<double> x, y, z, m;
    for (const shp_vertex &v : c.vertices) {
        x.push_back(v.x);
        y.push_back(v.y);
        z.push_back(v.z);
        m.push_back(v.m);
    }
    SHPObject *object = SHPCreateObject(c.type, -1, static_cast<int>(c.part_starts.size()),
                                        c.part_starts.empty() ? nullptr : c.part_starts.data(),
                                        c.part_types.empty() ? nullptr : c.part_types.data(),
                                        static_cast<int>(x.size()), x.data(), y.data(), z.data(), m.data());
    EXPECT_EQ(SHPWriteObject(shp, -1, object), 0);
    SHPDestroyObject(object);
    object = SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(SHPWriteObject(shp, -1, object), 1);
    SHPDestroyObject(object);
    SHPClose(shp);

    DBFHandle dbf = DBFCreate(base.c_str());
    ASSERT_NE(dbf, nullptr);
    EXPECT_EQ(DBFAddField(dbf, "LAYER", FTString, 10, 0), 0);
    EXPECT_EQ(DBFAddField(dbf, "COLOR", FTInteger, 6, 0), 1);
    EXPECT_EQ(DBFAddField(dbf, "ELEV", FTDouble, 12, 3), 2);
    EXPECT_EQ(DBFAddNativeFieldType(dbf, "CLOSED", 'L', 1, 0), 3);
    EXPECT_TRUE(DBFWriteStringAttribute(dbf, 0, 0, "Roads 1"));
    EXPECT_TRUE(DBFWriteIntegerAttribute(dbf, 0, 1, 42));
    EXPECT_TRUE(DBFWriteDoubleAttribute(dbf, 0, 2, -12.5));
    EXPECT_TRUE(DBFWriteLogicalAttribute(dbf, 0, 3, 'T'));
    EXPECT_TRUE(DBFWriteStringAttribute(dbf, 1, 0, ""));
    EXPECT_TRUE(DBFWriteNULLAttribute(dbf, 1, 1));
    EXPECT_TRUE(DBFWriteDoubleAttribute(dbf, 1, 2, 0.0));
    EXPECT_TRUE(DBFWriteLogicalAttribute(dbf, 1, 3, 'F'));
    DBFClose(dbf);
}

using SupportFiles = ScratchTest;

class ShapefileReadback : public ScratchTest, public ::testing::WithParamInterface<shape_case> {};

TEST_P(ShapefileReadback, ReturnsWhatShapelibWrote)
{
    const shape_case &c = GetParam();
    std::string base = scratch_file(c.name);
    write_case(base, c);

    shapefile_contents contents;
    std::string error;
    ASSERT_TRUE(read_shapefile(base + ".shp", contents, error)) << error;
    EXPECT_EQ(contents.shape_type, c.type);
    ASSERT_EQ(contents.records.size(), 2u);

    const shp_record &record = contents.records[0];
    EXPECT_EQ(record.shape_type, c.type);
    ASSERT_EQ(record.parts.size(), c.part_starts.empty() ? 1u : c.part_starts.size());
    ASSERT_EQ(record.vertex_count(), c.vertices.size());
    size_t v = 0;
    for (size_t p = 0; p < record.parts.size(); ++p) {
        if (!c.part_types.empty()) {
            EXPECT_EQ(record.parts[p].part_type, c.part_types[p]) << "part " << p;
        }
        for (const shp_vertex &got : record.parts[p].vertices) {
            const shp_vertex &want = c.vertices[v++];
            EXPECT_EQ(got.x, want.x) << "vertex " << v;
            EXPECT_EQ(got.y, want.y) << "vertex " << v;
            bool has_z = c.type == SHPT_POINTZ || c.type == SHPT_ARCZ || c.type == SHPT_MULTIPATCH;
            EXPECT_EQ(got.z, has_z ? want.z : 0.0) << "vertex " << v;
            if (c.type == SHPT_POINTZ) {
                EXPECT_EQ(got.m, want.m);
            }
        }
    }
    EXPECT_EQ(contents.records[1].shape_type, SHPT_NULL);
    EXPECT_TRUE(contents.records[1].parts.empty());

    ASSERT_EQ(contents.fields.size(), 4u);
    const dbf_field want_fields[] = {{"LAYER", 'C', 10, 0}, {"COLOR", 'N', 6, 0}, {"ELEV", 'N', 12, 3},
                                     {"CLOSED", 'L', 1, 0}};
    for (size_t f = 0; f < 4; ++f) {
        EXPECT_EQ(contents.fields[f].name, want_fields[f].name);
        EXPECT_EQ(contents.fields[f].type, want_fields[f].type) << want_fields[f].name;
        EXPECT_EQ(contents.fields[f].width, want_fields[f].width) << want_fields[f].name;
        EXPECT_EQ(contents.fields[f].decimals, want_fields[f].decimals) << want_fields[f].name;
    }
    EXPECT_EQ(contents.field_index("elev"), 2);
    EXPECT_EQ(contents.field_index("ELEVATION"), -1);
    EXPECT_EQ(contents.values[0], (std::vector<std::string>{"Roads 1", "42", "-12.500", "T"}));
    EXPECT_EQ(contents.raw_values[0], (std::vector<std::string>{"Roads 1   ", "    42", "     -12.500", "T"}));
    EXPECT_EQ(contents.nulls[0], (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(contents.nulls[1][1]);
    EXPECT_EQ(contents.values[1][3], "F");
    EXPECT_FALSE(contents.deleted[0]);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapefileReadback, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<shape_case> &info) { return std::string(info.param.name); });

TEST_F(SupportFiles, ShapefileReadbackReportsMissingFiles)
{
    shapefile_contents contents;
    std::string error;
    EXPECT_FALSE(read_shapefile(scratch_file("absent"), contents, error));
    EXPECT_NE(error.find("absent.shp"), std::string::npos) << error;

    SHPHandle shp = SHPCreate(scratch_file("no_table").c_str(), SHPT_POINT);
    ASSERT_NE(shp, nullptr);
    SHPClose(shp);
    EXPECT_FALSE(read_shapefile(scratch_file("no_table"), contents, error));
    EXPECT_NE(error.find("no_table.dbf"), std::string::npos) << error;
    EXPECT_TRUE(read_shapefile(scratch_file("no_table"), contents, error, true)) << error;
    EXPECT_EQ(contents.shape_type, SHPT_POINT);
}

struct run_case {
    const char *name;
    std::vector<std::string> argv;
    int exit_code;
    const char *output;
};

TEST(RunCapture, PassesArgumentsIntactAndCapturesBothStreams)
{
    const run_case cases[] = {
        {"blanks_and_quotes", {"printf", "[%s][%s][%s]", "a b", "\"q\" 'r'", "$HOME;*"}, 0,
         "[a b][\"q\" 'r'][$HOME;*]"},
        {"stderr_and_exit_code", {"sh", "-c", "echo out; echo err >&2; exit 3"}, 3, "out\nerr\n"},
        {"killed_by_signal", {"sh", "-c", "kill -9 $$"}, 128 + 9, ""},
    };
    for (const run_case &c : cases) {
        std::string output;
        EXPECT_EQ(run_capture(c.argv, output), c.exit_code) << c.name;
        EXPECT_EQ(output, c.output) << c.name;
    }
    std::string output;
    EXPECT_EQ(run_capture({"plandor-no-such-program"}, output), -1);
    EXPECT_NE(output.find("plandor-no-such-program"), std::string::npos) << output;
}

TEST_F(SupportFiles, OgrinfoReadsAShapefileBack)
{
    if (!ogr_available())
        GTEST_SKIP() << "ogrinfo is not installed";
    std::string base = scratch_file("lines");
    write_case(base, kShapes[2]);
    std::string output;
    ASSERT_EQ(run_ogrinfo({"-ro", "-al", base + ".shp"}, output), 0) << output;
    EXPECT_NE(output.find("Feature Count: 2"), std::string::npos) << output;
    EXPECT_NE(output.find("MULTILINESTRING ZM ((0 0 1 0,10 0 2 0),(5 5 3 0,5 9 4 0,6 9 5 0))"), std::string::npos) << output;
    EXPECT_NE(output.find("LAYER (String) = Roads 1"), std::string::npos) << output;
}

}  // namespace
