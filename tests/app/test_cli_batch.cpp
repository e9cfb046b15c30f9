// The native `plandor` program's batch bookkeeping: a table that stays in step with its shapes when records
// have no column of their own, the count of source files, the switches it knows, tags beyond the table's
// columns, a drawing that cannot be read, and case-folded layer names with one output per layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// The commands of one line on one drawing (the types of /SHP=all and its kin) share one copy of the
// drawing: each type's files are byte for byte those of a command line of that type alone, with one output
// per layer too, and no copy of the drawing is left in the temporary folder.
TEST_F(PlandorBatch, TheTypesOfOneLineWriteWhatEachTypeWritesAlone)
{
    ASSERT_NE(scratch().copy_in(std::string(PLANDOR_SOURCE_DIR) + "/examples/sample.dxf"), "");
    const struct {
        const char *word;                 // the /SHP= word of the line
        std::vector<std::string> types;   // the types it runs, one command each
        std::vector<std::string> extra;   // further switches of the line
    } cases[] = {
        {"allt", {"pt", "lin", "pol", "text"}, {}},
        {"all3d", {"ptz", "linz", "polz"}, {"/LS"}},
    };
    auto bytes = [](const std::filesystem::path &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        std::string together = std::string("together_") + c.word, alone = std::string("alone_") + c.word;
        std::filesystem::create_directory(scratch_file(together));
        std::filesystem::create_directory(scratch_file(alone));
        std::vector<std::string> line = {std::string("/SHP=") + c.word};
        line.insert(line.end(), c.extra.begin(), c.extra.end());
        line.insert(line.end(), {"sample.dxf", together + "/out.shp"});
        run_result r = run_plandor(scratch(), line, true);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        for (const std::string &type : c.types) {
            std::vector<std::string> single = {"/SHP=" + type};
            single.insert(single.end(), c.extra.begin(), c.extra.end());
            single.insert(single.end(), {"sample.dxf", alone + "/out_" + type + ".shp"});
            run_result s = run_plandor(scratch(), single, true);
            ASSERT_EQ(s.status, 0) << s.out << s.err;
        }
        size_t compared = 0;
        for (const auto &entry : std::filesystem::directory_iterator(scratch_file(together))) {
            std::filesystem::path other = std::filesystem::path(scratch_file(alone)) / entry.path().filename();
            ASSERT_TRUE(std::filesystem::exists(other)) << other;
            EXPECT_TRUE(bytes(entry.path()) == bytes(other)) << entry.path().filename() << " differs";
            ++compared;
        }
        EXPECT_EQ(compared, static_cast<size_t>(std::distance(
                                std::filesystem::directory_iterator(scratch_file(alone)),
                                std::filesystem::directory_iterator())));
        EXPECT_GE(compared, 3 * c.types.size());
        for (const auto &entry : std::filesystem::directory_iterator(scratch().path())) {
            std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find("~tmp"), std::string::npos) << name << " was left behind";
            EXPECT_NE(name.rfind("plandor-", 0), 0u) << name << " was left behind";
        }
    }
}

}  // namespace
