// The native `plandor` program's batch bookkeeping: a table that stays in step with its shapes when records
// have no column of their own, the count of source files, the switches it knows, tags beyond the table's
// columns, a drawing that cannot be read, and case-folded layer names with one output per layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/dxf_builder.h"
#include "support/scratch.h"
#include "support/shp_readback.h"

#include "plandor_runner.h"

namespace {

class PlandorBatch : public ScratchTest {
protected:
    std::string log() const
    {
        std::string text;
        read_text_file(scratch_file("plandor.log"), text);
        return text;
    }
};

// The sample's points without any standard column, with the ATTRIB columns: the points outside inserts
// have no value at all, and their rows must still be there.
TEST_F(PlandorBatch, RecordsWithoutAnyValueKeepTheTableInStep)
{
    ASSERT_NE(scratch().copy_in(std::string(PLANDOR_SOURCE_DIR) + "/examples/sample.dxf"), "");
    run_result r = run_plandor(scratch(), {"/SHP=pt", "/AE=0", "/AA", "sample.dxf", "pts.shp"}, true);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    shapefile_contents c;
    std::string error;
    ASSERT_TRUE(read_shapefile(scratch_file("pts.shp"), c, error)) << error << r.out;
    EXPECT_GT(c.records.size(), 30u);
    EXPECT_EQ(c.values.size(), c.records.size());
}

TEST_F(PlandorBatch, ADrawingConvertedToTwoTypesIsOneSourceFile)
{
    ASSERT_NE(scratch().copy_in(std::string(PLANDOR_SOURCE_DIR) + "/examples/sample.dxf"), "");
    // The default types are lines and exploded text; the text pass reads a copy of the drawing.
    run_result r = run_plandor(scratch(), {"sample.dxf", "two.shp"}, true);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Translated 1 source files to 2 output files"), std::string::npos) << r.out;
}

TEST_F(PlandorBatch, XyzFormatWordsAreKnownAndAWrongOneIsReported)
{
    dxf_builder b("AC1015");
    b.line(0, 0, 0, 1, 1, 0);
    write_dxf_file(scratch_file("d.dxf"), b.ascii());
    for (const char *word : {"idxyzh", "rawh", "raw", "movedraw"}) {
        SCOPED_TRACE(word);
        run_result r = run_plandor(scratch(), {std::string("/XYZ=") + word, "/SHP=linz", "d.dxf", "o.xyz"}, true);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
    }
    run_result r = run_plandor(scratch(), {"/XYZ=rawx", "/SHP=linz", "d.dxf", "o.xyz"}, true);
    EXPECT_NE(r.err.find("/XYZ=rawx"), std::string::npos) << r.err;
}

// 300 tags on one insert: the table holds 255 columns, and the tags that get none are named.
TEST_F(PlandorBatch, TagsBeyondTheTablesColumnsAreNamed)
{
    dxf_builder b("AC1015");
    b.begin_block("T", 0, 0, 0, 2);
    for (int i = 0; i < 300; ++i) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "TAG%03d", i);
        b.entity("ATTDEF").point(10, 0, 0, 0).g(40, 1.0).g(1, "").g(3, "p").g(2, tag).g(70, 0);
    }
    b.line(0, 0, 0, 1, 1, 0);
    b.end_block();
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < 300; ++i) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "TAG%03d", i);
        values.push_back({tag, "v" + std::to_string(i)});
    }
    b.insert("T", 0, 0, 0, values);
    write_dxf_file(scratch_file("tags.dxf"), b.ascii());
    run_result r = run_plandor(scratch(), {"/SHP=pt", "/AA", "tags.dxf", "tags.shp"}, true);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("at most 255 columns"), std::string::npos) << r.out;
    for (const char *tag : {"TAG254", "TAG255", "TAG299"})
        EXPECT_NE(r.out.find(tag), std::string::npos) << tag << "\n" << r.out;
    EXPECT_EQ(r.out.find("TAG253,"), std::string::npos) << "a tag that has its column is not named";
}

TEST_F(PlandorBatch, ADrawingThatCannotBeReadFailsTheCommandAndTheLogSaysWhy)
{
    dxf_builder b("AC1015");
    b.line(0, 0, 0, 1, 1, 0);
    std::string text = b.ascii();
    scratch().write("cut.dxf", text.substr(0, text.size() / 3));
    run_result r = run_plandor(scratch(), {"/SHP=lin", "cut.dxf", "cut.shp"}, true);
    EXPECT_NE(r.status, 0) << r.out << r.err;
    EXPECT_NE(log().find("corrupt file"), std::string::npos) << log();
    EXPECT_NE(log().find("did not complete"), std::string::npos) << log();
}

// One output per layer finds each entity's layer by its name without regard to a-z case.
TEST_F(PlandorBatch, OneOutputPerLayerFindsLayersWhateverTheirCase)
{
    dxf_builder b("AC1015");
    b.add_layer("Roads", 1);
    b.add_layer("Water", 5);
    b.line(0, 0, 0, 1, 1, 0, "ROADS");
    b.line(0, 1, 0, 1, 2, 0, "roads");
    b.line(0, 2, 0, 1, 3, 0, "Water");
    write_dxf_file(scratch_file("case.dxf"), b.ascii());
    run_result r = run_plandor(scratch(), {"/SHP=lin", "/LS", "case.dxf", "l.shp"}, true);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    shapefile_contents roads, water;
    std::string error;
    ASSERT_TRUE(read_shapefile(scratch_file("l_Roads.shp"), roads, error)) << error << r.out;
    ASSERT_TRUE(read_shapefile(scratch_file("l_Water.shp"), water, error)) << error << r.out;
    EXPECT_EQ(roads.records.size(), 2u);
    EXPECT_EQ(water.records.size(), 1u);
}

}  // namespace
