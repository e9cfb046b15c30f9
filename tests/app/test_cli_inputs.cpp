// The native `plandor` program on hostile or odd inputs: names that are no regular files, drawings whose
// blocks expand into billions of entities, coordinates that are no finite numbers, command files with
// old Mac line ends. Each ends at once with a clear message, and nothing is written that no reader can use.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/dxf_builder.h"
#include "support/scratch.h"
#include "support/shp_readback.h"

#include "plandor_runner.h"

namespace {

// Runs plandor like run_plandor, but a run still going after deadline seconds is killed (status -2), so a
// program that would block or spin for ever fails the test instead of hanging it. The deadline only ever
// matters to a faulty program: a sound one ends in a fraction of it.
run_result run_with_deadline(const scratch_folder &folder, const std::vector<std::string> &arguments,
                             int deadline = 120)
{
    run_result result;
    std::string out_path = folder.file("stdout.txt");
    std::string err_path = folder.file("stderr.txt");
    pid_t pid = spawn_plandor(folder, arguments, true, nullptr, out_path, err_path);
    if (pid < 0)
        return result;
    int status = 0;
    bool ended = false;
    for (int tick = 0; tick < deadline * 100 && !ended; ++tick) {
        pid_t got = waitpid(pid, &status, WNOHANG);
        ended = got == pid;
        if (!ended)
            usleep(10000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.status = -2;
    } else if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    read_text_file(out_path, result.out);
    read_text_file(err_path, result.err);
    return result;
}

std::string write_lines(const scratch_folder &folder, const std::string &name)
{
    dxf_builder b("AC1015");
    b.line(0, 0, 0, 10, 10, 0);
    b.line(0, 10, 0, 10, 0, 0);
    std::string path = folder.file(name);
    write_dxf_file(path, b.ascii());
    return path;
}

class PlandorInputs : public ScratchTest {};

TEST_F(PlandorInputs, NamesThatAreNoRegularFilesAreRefusedAtOnce)
{
    write_lines(scratch(), "d.dxf");
    ASSERT_EQ(mkfifo(scratch_file("fifo.dxf").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(scratch_file("fifo.pdr").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", scratch_file("zero.dxf").c_str()), 0);
    ASSERT_EQ(symlink("/dev/urandom", scratch_file("random.dxf").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", scratch_file("zero.pdr").c_str()), 0);
    const struct {
        const char *name;
        std::vector<std::string> arguments;
        bool fails;          // the command fails (a refused layer list is a warning only)
        const char *shown;   // a text the messages hold
    } cases[] = {
        {"FIFO drawing", {"/SHP=lin", "fifo.dxf", "a.shp"}, true, "fifo.dxf"},
        {"/dev/zero drawing", {"/SHP=lin", "zero.dxf", "b.shp"}, true, "zero.dxf"},
        {"/dev/urandom drawing", {"/SHP=lin", "random.dxf", "c.shp"}, true, "random.dxf"},
        {"FIFO command file", {"@fifo.pdr"}, true, "fifo.pdr"},
        {"/dev/zero command file", {"zero.pdr"}, true, "zero.pdr"},
        {"FIFO layer list", {"/SHP=lin", "/L_FILE=" + scratch_file("fifo.dxf"), "d.dxf", "e.shp"}, false, "fifo.dxf"},
        {"missing layer list", {"/SHP=lin", "/L_FILE=" + scratch_file("none.txt"), "d.dxf", "f.shp"}, false,
         "none.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        run_result r = run_with_deadline(scratch(), c.arguments);
        ASSERT_NE(r.status, -2) << "still running at the deadline";
        if (c.fails)
            EXPECT_NE(r.status, 0) << r.out << r.err;
        else
            EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.shown), std::string::npos) << r.out << r.err;
        if (!c.fails) {
            EXPECT_NE(r.err.find("Warning"), std::string::npos) << r.err;
        }
    }
    // Nothing was written for the refused drawings.
    for (const char *name : {"a.shp", "b.shp", "c.shp"})
        EXPECT_FALSE(path_exists(scratch_file(name))) << name;
}

// Ten blocks, each of ten inserts of the one before, over ten lines: one insert of the last is 2e10
// vertices. And one MINSERT of 32767 by 32767 cells of a line.
TEST_F(PlandorInputs, BlockExpansionBeyondWhatAShapefileHoldsEndsWithItsError)
{
    dxf_builder nested("AC1015");
    for (int level = 0; level < 10; ++level) {
        nested.begin_block("B" + std::to_string(level), 0, 0, 0);
        for (int i = 0; i < 10; ++i) {
            if (level == 0)
                nested.line(i, 0, 0, i, 1, 0);
            else
                nested.insert("B" + std::to_string(level - 1), i * 10.0, 0, 0);
        }
        nested.end_block();
    }
    nested.insert("B9", 0, 0, 0);
    write_dxf_file(scratch_file("nested.dxf"), nested.ascii());

    dxf_builder array("AC1015");
    array.begin_block("L", 0, 0, 0).line(0, 0, 0, 1, 1, 0).end_block();
    array.insert("L", 0, 0, 0).g(70, 32767).g(71, 32767).g(44, 2.0).g(45, 2.0);
    write_dxf_file(scratch_file("minsert.dxf"), array.ascii());

    for (const char *drawing : {"nested.dxf", "minsert.dxf"}) {
        for (const char *type : {"lin", "linz"}) {
            SCOPED_TRACE(std::string(drawing) + " " + type);
            run_result r = run_with_deadline(scratch(), {std::string("/SHP=") + type, drawing, "big.shp"});
            ASSERT_NE(r.status, -2) << "still running at the deadline";
            EXPECT_NE(r.status, 0) << r.out << r.err;
            EXPECT_NE(r.out.find("expands to at least"), std::string::npos) << r.out << r.err;
            EXPECT_FALSE(path_exists(scratch_file("big.shp")));
        }
    }
}

TEST_F(PlandorInputs, CoordinatesThatAreNoFiniteNumbersAreLeftOutWithAWarning)
{
    dxf_builder b("AC1015");
    b.line(0, 0, 0, 10, 10, 0);
    b.entity("LINE").g(10, "nan").g(20, "0").g(30, "0").g(11, "10").g(21, "inf").g(31, "0");
    b.entity("LINE").g(10, "1e999").g(20, "0").g(30, "0").g(11, "5").g(21, "5").g(31, "0");
    b.entity("LINE").g(10, "1").g(20, "1").g(30, "0").g(11, "2").g(21, "-1e999").g(31, "0");
    b.line(0, 5, 0, 5, 5, 0);
    // A value that is no number at all still reads as 0, as lenient readers take it, but not silently.
    b.entity("LINE").g(10, "0").g(20, "zz").g(30, "0").g(11, "10").g(21, "10").g(31, "0");
    write_dxf_file(scratch_file("odd.dxf"), b.ascii());
    for (bool in_memory : {true, false}) {
        SCOPED_TRACE(in_memory ? "lines kept in memory" : "lines written at once");
        std::vector<std::string> arguments = {"/SHP=lin", "odd.dxf", "odd.shp"};
        if (!in_memory)
            scratch().write("pdrbatch.ini", "[plndr]\nTransInMemory=0\n");
        run_result r = run_with_deadline(scratch(), arguments);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("not a finite number"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("out of range"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("number(s) of the drawing are not numbers"), std::string::npos) << r.out;
        shapefile_contents c;
        std::string error;
        ASSERT_TRUE(read_shapefile(scratch_file("odd.shp"), c, error)) << error;
        ASSERT_EQ(c.records.size(), 6u);  // every entity keeps its row
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(std::isfinite(c.min_bound[k]) && std::isfinite(c.max_bound[k]));
            EXPECT_DOUBLE_EQ(c.min_bound[k], 0.0);
            EXPECT_DOUBLE_EQ(c.max_bound[k], 10.0);
        }
        for (size_t i = 0; i < c.records.size(); ++i) {
            for (const auto &part : c.records[i].parts)
                for (const auto &p : part.vertices)
                    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "record " << i;
            if (i >= 1 && i <= 3) {
                EXPECT_EQ(c.records[i].vertex_count(), 0u) << "record " << i << " is left with no line";
            }
        }
    }
    run_result r = run_with_deadline(scratch(), {"/XYZ=raw", "/SHP=linz", "odd.dxf", "odd.xyz"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string xyz;
    ASSERT_TRUE(read_text_file(scratch_file("odd.xyz"), xyz));
    EXPECT_EQ(xyz.find("nan"), std::string::npos) << xyz;
    EXPECT_EQ(xyz.find("inf"), std::string::npos) << xyz;
}

TEST_F(PlandorInputs, ALoneCarriageReturnEndsACommandFileLine)
{
    write_lines(scratch(), "d.dxf");
    scratch().write("mac.pdr", "/SHP=lin d.dxf one.shp\r/SHP=lin d.dxf two.shp\r");
    run_result r = run_with_deadline(scratch(), {"@mac.pdr"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(path_exists(scratch_file("one.shp"))) << r.out;
    EXPECT_TRUE(path_exists(scratch_file("two.shp"))) << r.out;
}

}  // namespace
