// The native `plandor` program end to end: started on small drawings and command files in a scratch program
// folder, its exit status, its standard output and log, and its outputs read back with shapelib.
#include <gtest/gtest.h>


#include <string>
#include <vector>

#include "core/platform.h"
#include "support/dxf_builder.h"
#include "support/scratch.h"
#include "support/shp_readback.h"

#include "plandor_runner.h"

namespace {

// Lines on the layers 0 (colour 1), Roads (2), Main Roads (3), MainA (3) and Water (5), one per layer, at
// y = 0, 10, 20, 30, 40, each from x = 0 to x = 100.
std::string write_layer_drawing(const scratch_folder &folder, const std::string &name)
{
    dxf_builder b("AC1015");
    const struct {
        const char *layer;
        int colour;
    } layers[] = {{"Roads", 2}, {"Main Roads", 3}, {"MainA", 3}, {"Water", 5}};
    for (const auto &l : layers)
        b.add_layer(l.layer, l.colour);
    b.line(0, 0, 0, 100, 0, 0, "0");
    double y = 10;
    for (const auto &l : layers) {
        b.line(0, y, 0, 100, y, 0, l.layer);
        y += 10;
    }
    std::string path = folder.file(name);
    write_dxf_file(path, b.ascii());
    return path;
}

int record_count(const std::string &shp)
{
    shapefile_contents contents;
    std::string error;
    if (!read_shapefile(shp, contents, error))
        return -1;
    return static_cast<int>(contents.records.size());
}

class PlandorProgram : public ScratchTest {
protected:
    std::string log() const
    {
        std::string text;
        read_text_file(scratch_file("plandor.log"), text);
        return text;
    }
};

TEST_F(PlandorProgram, WithoutArgumentsPrintsItsUsageAndFails)
{
    run_result r = run_plandor(scratch(), {});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage: plandor"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("/SHP=type"), std::string::npos);
}

TEST_F(PlandorProgram, CommandLinesSelectLayersPensRegionAndFormat)
{
    write_layer_drawing(scratch(), "d.dxf");
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char *output;  // null: no Shapefile is checked
        int records;
    } cases[] = {
        {{"/SHP=lin", "d.dxf", "all.shp"}, 0, "all.shp", 5},
        {{"/SHP=lin", "/L=Main*", "d.dxf", "main.shp"}, 0, "main.shp", 2},
        {{"-SHP=lin", "-L=Main*", "d.dxf", "dash.shp"}, 0, "dash.shp", 2},
        {{"/SHP=lin", "/LP=Water", "d.dxf", "dry.shp"}, 0, "dry.shp", 4},
        {{"/SHP=lin", "/L=Ma?nA", "d.dxf", "a.shp"}, 0, "a.shp", 1},
        {{"/SHP=lin", "/P=2-3", "d.dxf", "pens.shp"}, 0, "pens.shp", 3},
        // A refused pen list keeps every pen instead of the part read before the bad number.
        {{"/SHP=lin", "/P=1,300", "d.dxf", "badpens.shp"}, 0, "badpens.shp", 5},
        {{"/SHP=lin", "/RG=-1,15,101,45", "/RG_FLAGS=8", "d.dxf", "region.shp"}, 0, "region.shp", 3},
        {{"/SHP=lin", "/RG=0,0,100", "d.dxf", "noregion.shp"}, 0, "noregion.shp", 5},
        {{"/SHP=lin", scratch_file("d.dxf"), scratch_file("absolute.shp")}, 0, "absolute.shp", 5},
        {{"/SHP=lin", "missing.dxf", "m.shp"}, 1, nullptr, 0},
        {{"/SHP=lin", "/E=5"}, 1, nullptr, 0},
    };
    for (const auto &c : cases) {
        run_result r = run_plandor(scratch(), c.arguments);
        std::string line;
        for (const std::string &a : c.arguments)
            line += a + " ";
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.out << r.err;
        if (c.output != nullptr) {
            EXPECT_EQ(record_count(scratch_file(c.output)), c.records) << line << "\n" << r.out;
        }
    }
}

TEST_F(PlandorProgram, RefusedInputsSayWhyAndWriteNothing)
{
    scratch().write("d.dxb", "binary");
    scratch().write("notes.txt", "text");
    const struct {
        std::vector<std::string> arguments;
        const char *message;
    } cases[] = {
        {{"/SHP=lin", "d.dxb", "x.shp"}, "has incorrect extension"},
        {{"/SHP=lin", "missing.dxf", "x.shp"}, "File does not exist. ( missing.dxf )"},
        {{"/SHP=lin", "/E=5"}, "Command line format incorrect"},
        {{"/E=5", "/H"}, "Command line format incorrect"},
        {{"/SHP=lin", std::string(300, 'n') + ".dxf"}, "File name too long"},
        {{"@missing.txt"}, "Unable to open command file missing.txt"},
    };
    for (const auto &c : cases) {
        run_result r = run_plandor(scratch(), c.arguments);
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
        EXPECT_FALSE(path_exists(scratch_file("x.shp")));
    }
}

TEST_F(PlandorProgram, CommandFilesRunEachLineUntilTheFirstEmptyOne)
{
    write_layer_drawing(scratch(), "d.dxf");
    for (const char *line_end : {"\n", "\r\n"}) {
        std::string e = line_end;
        scratch().write("jobs.txt", "; nightly run" + e + "/SHP=lin /L=Main* d.dxf \\" + e + "   main.shp" + e +
                                        "   ; indented comment" + e + "/SHP=lin /LP=Water d.dxf dry.shp" + e + e +
                                        "/SHP=lin d.dxf never.shp" + e);
        run_result r = run_plandor(scratch(), {"@jobs.txt"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(record_count(scratch_file("main.shp")), 2);
        EXPECT_EQ(record_count(scratch_file("dry.shp")), 4);
        EXPECT_FALSE(path_exists(scratch_file("never.shp")));
        EXPECT_NE(r.out.find("Batch file: @jobs.txt"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("[2/2] /SHP=LIN /LP=Water d.dxf dry.shp"), std::string::npos) << r.out;
        std::string text = log();
        EXPECT_EQ(text.rfind("Start: ", 0), 0u);
        EXPECT_NE(text.find("YES,   translate Layer Main Roads\r\n"), std::string::npos);
        EXPECT_NE(text.find("DO NOT translate Layer Water\r\n"), std::string::npos);
        EXPECT_NE(text.find("\r\nEnd: "), std::string::npos);
    }
}

TEST_F(PlandorProgram, AnOverLongCommandFileLineIsSkippedAndFailsTheBatch)
{
    write_layer_drawing(scratch(), "d.dxf");
    scratch().write("jobs.txt", "/SHP=lin /L=" + std::string(1100, 'x') + " d.dxf long.shp\r\n"
                                "/SHP=lin d.dxf short.shp\r\n");
    run_result r = run_plandor(scratch(), {"@jobs.txt"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE((r.out + r.err).find("line 1 is longer than 1023 characters"), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(path_exists(scratch_file("long.shp")));
    EXPECT_EQ(record_count(scratch_file("short.shp")), 5);
    EXPECT_NE(r.out.find("Batch failed: 1 of 2 commands did not complete."), std::string::npos) << r.out;
}

TEST_F(PlandorProgram, AFailedCommandMakesTheBatchFailAndAMissingDrawingStopsIt)
{
    write_layer_drawing(scratch(), "d.dxf");
    scratch().write("broken.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n");
    // A drawing that cannot be read, then a good one: the run goes on, and the status reports the failure.
    scratch().write("jobs.pdr", "/SHP=lin broken.dxf b.shp\n/SHP=lin d.dxf good.shp\n");
    run_result r = run_plandor(scratch(), {"jobs.pdr"});
    EXPECT_NE(r.status, 0) << r.out << r.err;
    EXPECT_EQ(record_count(scratch_file("good.shp")), 5) << r.out;
    EXPECT_NE(r.out.find("Batch failed: 1 of 2 commands did not complete."), std::string::npos) << r.out;

    // A missing drawing is refused and ends the run: the command after it does not run.
    scratch().write("jobs.txt", "/SHP=lin d.dxf one.shp\n/SHP=lin missing.dxf two.shp\n/SHP=lin d.dxf three.shp\n");
    r = run_plandor(scratch(), {"@jobs.txt"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(record_count(scratch_file("one.shp")), 5);
    EXPECT_FALSE(path_exists(scratch_file("three.shp")));
    EXPECT_NE(log().find("File does not exist. ( missing.dxf )"), std::string::npos) << log();
}

TEST_F(PlandorProgram, XyzOutputAndOneShapefilePerLayer)
{
    write_layer_drawing(scratch(), "d.dxf");
    run_result r = run_plandor(scratch(), {"/XYZ=rawh", "/SHP=linz", "d.dxf", "lines.xyz"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string xyz;
    ASSERT_TRUE(read_text_file(scratch_file("lines.xyz"), xyz)) << r.out;
    EXPECT_NE(xyz.find("100"), std::string::npos) << xyz;

    r = run_plandor(scratch(), {"/SHP=lin", "/LS", "/L=Main*", "d.dxf", "layer.shp"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(record_count(scratch_file("layer_Main_Roads.shp")), 1) << r.out;
    EXPECT_EQ(record_count(scratch_file("layer_MainA.shp")), 1) << r.out;
    EXPECT_FALSE(path_exists(scratch_file("layer_Water.shp")));
}

TEST_F(PlandorProgram, LogLevelZeroKeepsMessagesOutOfTheLog)
{
    write_layer_drawing(scratch(), "d.dxf");
    run_result r = run_plandor(scratch(), {"/LOG=0", "/SHP=lin", "d.dxf", "quiet.shp"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Input File:  d.dxf"), std::string::npos);  // the terminal still shows them
    std::string text = log();
    EXPECT_EQ(text.rfind("Start: ", 0), 0u) << text;
    EXPECT_EQ(text.find("Input File:"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nEnd: "), std::string::npos) << text;
}

TEST_F(PlandorProgram, RegionFlagsChooseHowACrossingPolygonIsKept)
{
    dxf_builder b("AC1015");
    b.lwpolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
    b.lwpolyline({{30, 30, 0}, {32, 30, 0}, {32, 32, 0}}, true);
    write_dxf_file(scratch_file("p.dxf"), b.ascii());
    const struct {
        const char *flags;
        int records;          // -1: no output kept
        double max_x;         // of the first record
    } cases[] = {
        {"/RG_FLAGS=4", 1, 10.0},  // kept whole when any part is inside
        {"/RG_FLAGS=8", -1, 0.0},  // dropped when any part is outside
    };
    for (const auto &c : cases) {
        run_result r = run_plandor(scratch(), {"/SHP=pol", "/RG=5,-5,20,20", c.flags, "p.dxf", "poly.shp"});
        if (c.records > 0) {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
        }
        shapefile_contents contents;
        std::string error;
        bool read = read_shapefile(scratch_file("poly.shp"), contents, error);
        if (c.records < 0) {
            EXPECT_TRUE(!read || contents.records.empty()) << c.flags;
            continue;
        }
        ASSERT_TRUE(read) << error << r.out;
        ASSERT_EQ(static_cast<int>(contents.records.size()), c.records) << c.flags << r.out;
        EXPECT_DOUBLE_EQ(contents.records[0].min_bound[0], 0.0) << c.flags;
        EXPECT_DOUBLE_EQ(contents.records[0].max_bound[0], c.max_x) << c.flags;
    }
}

TEST_F(PlandorProgram, RealDrawingsConvertAndTheirBinaryTwinsAgree)
{
    std::string folder;
    if (!testdata_folder("acadsharp", folder))
        GTEST_SKIP() << "no test drawings";
    for (const char *version : {"AC1009", "AC1015"}) {
        int counts[2][2] = {{0, 0}, {0, 0}};
        const char *forms[] = {"ascii", "binary"};
        for (int f = 0; f < 2; ++f) {
            std::string name = std::string("sample_") + version + "_" + forms[f] + ".dxf";
            if (scratch().copy_in(folder + "/" + name).empty())
                GTEST_SKIP() << "missing " << name;
            std::string base = std::string(version) + forms[f];
            run_result r = run_plandor(scratch(), {"/SHP=lin", "/SHP=pol", name, base + ".shp"});
            EXPECT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
            counts[f][0] = record_count(scratch_file(base + "_lin.shp"));
            counts[f][1] = record_count(scratch_file(base + "_pol.shp"));
        }
        EXPECT_GT(counts[0][0], 0) << version;
        EXPECT_EQ(counts[0][0], counts[1][0]) << version;
        EXPECT_EQ(counts[0][1], counts[1][1]) << version;
    }
}

TEST_F(PlandorProgram, ConvertsTheSampleDrawing)
{
    std::string sample = scratch().copy_in(std::string(PLANDOR_SOURCE_DIR) + "/examples/sample.dxf");
    ASSERT_FALSE(sample.empty());
    run_result r = run_plandor(scratch(), {"/SHP=lin", "/SHP=pol", "sample.dxf", "survey.shp"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_GT(record_count(scratch_file("survey_lin.shp")), 0) << r.out;
    EXPECT_NE(r.out.find("Translated 1 source files to"), std::string::npos) << r.out;
    std::string text = log();
    EXPECT_NE(text.find("Input File:  sample.dxf"), std::string::npos) << text;
    EXPECT_NE(text.find("Output File: survey_lin.shp  (Polyline shapefile)"), std::string::npos) << text;
}

} // namespace

namespace {

// Before each command the entity-kind check runs: its message when no kind of the output class is on, and
// the islands-into-holes step of polygon outputs when the settings ask for it.
TEST_F(PlandorProgram, TheEntityKindCheckRunsBeforeEachCommand)
{
    dxf_builder b("AC1015");
    b.lwpolyline({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}, true);
    b.lwpolyline({{25, 25, 0}, {75, 25, 0}, {75, 75, 0}, {25, 75, 0}}, true);
    write_dxf_file(scratch_file("nested.dxf"), b.ascii());
    const struct {
        const char *name;
        const char *ini;
        size_t records;  // polygons written
        size_t rings;    // rings of the first one
        bool no_kinds;   // the no-entity-kinds message is shown
    } cases[] = {
        {"islands off", "[Polygon]\nIslandsCheck=0\n3dface=0\nSolid=0\nTrace=0\n", 2, 1, false},
        {"islands on: the inner ring is a hole", "[Polygon]\nIslandsCheck=1\n3dface=0\nSolid=0\nTrace=0\n", 1, 2,
         false},
        {"islands on but solids too: no islands", "[Polygon]\nIslandsCheck=1\n3dface=0\nSolid=1\nTrace=0\n", 2, 1,
         false},
        {"no kind on", "[Polygon]\nHatch=0\n3dface=0\nSolid=0\nTrace=0\nPolyline=0\n", 0, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scratch().write("pdrbatch.ini", c.ini);
        run_result r = run_plandor(scratch(), {"/SHP=pol", "nested.dxf", "out.shp"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        bool message = (r.out + r.err).find("No Entity types have been selected for translation.") != std::string::npos;
        EXPECT_EQ(message, c.no_kinds) << r.out << r.err;
        shapefile_contents contents;
        std::string error;
        bool read = read_shapefile(scratch_file("out.shp"), contents, error);
        if (c.records == 0) {
            EXPECT_FALSE(read) << "an empty output is removed";
            continue;
        }
        ASSERT_TRUE(read) << error;
        ASSERT_EQ(contents.records.size(), c.records);
        EXPECT_EQ(contents.records[0].parts.size(), c.rings);
        platform_remove_file(scratch_file("out.shp").c_str());
        platform_remove_file(scratch_file("out.shx").c_str());
        platform_remove_file(scratch_file("out.dbf").c_str());
    }
}

// With user tables on, the current table's selected fields become columns holding their defaults, in a
// batch run too: before the standard columns with pos 0, after them with pos -1; an unselected field gives
// no column; with user tables off there are none.
TEST_F(PlandorProgram, UserTableFieldsBecomeColumnsWithTheirDefaults)
{
    write_layer_drawing(scratch(), "d.dxf");
    const std::string table = "[UserDefinedTables]\nver=1\nnum=1\n0=Parcels\nTable=Parcels\n"
                              "[Parcels]\npos=%d\nprompt=0\n"
                              "0=OWNER\nS0=1\nT0=C\nW0=20\nD0=Smith & Sons\n"
                              "1=ZONE\nS1=1\nT1=I\nW1=4\nD1=7\n"
                              "2=NOTE\nS2=0\nT2=C\nW2=10\nD2=unused\n"
                              "3=RATE\nS3=1\nT3=N\nW3=8,2\nD3=2.5\n";
    const struct {
        const char *name;
        int pos;
        int on;
        std::vector<std::string> columns;  // the table's columns in order
    } cases[] = {
        {"first", 0, 1, {"OWNER", "ZONE", "RATE", "LAYER"}},
        {"last", -1, 1, {"LAYER", "OWNER", "ZONE", "RATE"}},
        {"user tables off", 0, 0, {"LAYER"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char text[1024];
        std::snprintf(text, sizeof text, table.c_str(), c.pos);
        scratch().write("userdefs.udf", text);
        scratch().write("pdrbatch.ini", std::string("[plndr]\nUserDefinedAttributes=") + (c.on ? "1" : "0") +
                                            "\nEntAttribs=2\n");
        std::string out = std::string("u_") + c.name[0] + c.name[1] + ".shp";
        run_result r = run_plandor(scratch(), {"/SHP=lin", "d.dxf", out});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        shapefile_contents contents;
        std::string error;
        ASSERT_TRUE(read_shapefile(scratch_file(out), contents, error)) << error;
        ASSERT_EQ(contents.records.size(), 5u);
        std::vector<std::string> names;
        for (const dbf_field &f : contents.fields)
            names.push_back(f.name);
        EXPECT_EQ(names, c.columns);
        if (!c.on)
            continue;
        for (size_t row = 0; row < contents.records.size(); ++row) {
            EXPECT_EQ(contents.values[row][contents.field_index("OWNER")], "Smith & Sons");
            EXPECT_EQ(contents.values[row][contents.field_index("ZONE")], "7");
            EXPECT_EQ(contents.values[row][contents.field_index("RATE")], "2.50");
        }
    }
}

// AttribsFromText in the line class's settings makes a batch run label its lines: each street's name in
// its TF_0 column.
TEST_F(PlandorProgram, AttribsFromTextLabelsTheLinesOfABatchRun)
{
    dxf_builder b("AC1015");
    b.line(0, 0, 0, 100, 0, 0).line(0, 50, 0, 100, 50, 0);
    b.text(30, 1, 0, 2.5, "High Street").text(30, 51, 0, 2.5, "Low Road");
    write_dxf_file(scratch_file("streets.dxf"), b.ascii());
    scratch().write("pdrbatch.ini", "[PolylineAttribFields]\nAttribsFromText=1\n");
    run_result r = run_plandor(scratch(), {"/SHP=lin", "streets.dxf", "streets.shp"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    shapefile_contents c;
    std::string error;
    ASSERT_TRUE(read_shapefile(scratch_file("streets.shp"), c, error)) << error;
    ASSERT_EQ(c.records.size(), 2u);
    int tf = c.field_index("TF_0");
    ASSERT_GE(tf, 0);
    EXPECT_EQ(c.values[0][tf], "High Street");
    EXPECT_EQ(c.values[1][tf], "Low Road");
}

} // namespace
