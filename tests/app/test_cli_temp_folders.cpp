// The native `plandor` program's temporary folders: each run unpacks its fonts and keeps its copies of the
// drawing in a folder of its own, so concurrent runs never meet; nothing is written through a planted link;
// an interrupted run takes its folder with it, and a later run removes the folders of runs that were killed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/platform.h"
#include "support/dxf_builder.h"
#include "support/scratch.h"

#include "plandor_runner.h"

namespace {

std::string program_folder()
{
    std::string exe = PLANDOR_EXE;
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string file_text(const std::string &path)
{
    std::string text;
    read_text_file(path, text);
    return text;
}

std::vector<std::string> folder_names(const std::string &folder)
{
    std::vector<std::string> names;
    platform_list_folder(folder.c_str(), names, nullptr);
    return names;
}

// Starts plandor in the folder (its program and temporary folder) without waiting; its output goes to
// "<tag>.out". The process id, or -1.
pid_t start_plandor(const scratch_folder &folder, const std::vector<std::string> &arguments, const std::string &tag)
{
    return spawn_plandor(folder, arguments, true, nullptr, folder.file(tag + ".out"), "");
}

// Waits for the process; its exit status, or -1 (128 + n when signal n ended it).
int wait_plandor(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folders our runs make in the temporary folder ("plandor.<process id>.<letters>").
std::vector<std::string> run_folders(const std::string &folder)
{
    std::vector<std::string> found;
    for (const std::string &name : folder_names(folder))
        if (name.rfind("plandor.", 0) == 0 && name.size() > 8 && std::isdigit(static_cast<unsigned char>(name[8])))
            found.push_back(name);
    return found;
}

class TempFolders : public ScratchTest {
protected:
    // The fonts and application files of an exploded-text run, and the sample drawing; false (the test
    // skips) when the build has no generated default font.
    bool set_up_text_run()
    {
        const std::string here = program_folder();
        if (!path_exists(here + "simplex.shx"))
            return false;
        for (const char *name : {"simplex.shx", "stdfonts.gfz", "PDR_TEXT.DEF"})
            if (scratch().copy_in(here + name).empty())
                return false;
        return !scratch().copy_in(std::string(PLANDOR_SOURCE_DIR) + "/examples/sample.dxf").empty();
    }
};

// The style font "txt" comes from the standard-font archive: with a shared font folder a run could find it
// emptied or half-written by another, and fall back to simplex (other strokes, another FONT column).
TEST_F(TempFolders, ConcurrentExplodedTextRunsGiveTheOutputOfALoneRun)
{
    if (!set_up_text_run())
        GTEST_SKIP() << "no generated default font beside the program (hershey-fonts-data missing)";
    run_result lone = run_plandor(scratch(), {"/SHP=textx", "sample.dxf", "lone.shp"}, true);
    ASSERT_EQ(lone.status, 0) << lone.out << lone.err;
    const std::string shp = file_text(scratch_file("lone.shp"));
    const std::string dbf = file_text(scratch_file("lone.dbf"));
    ASSERT_NE(dbf.find("txt.shx"), std::string::npos);
    int round = 0;
    for (int runs : {2, 4, 4, 4, 4}) {
        SCOPED_TRACE(std::to_string(runs) + " runs, round " + std::to_string(++round));
        std::vector<pid_t> started;
        for (int k = 0; k < runs; ++k) {
            std::string name = "r" + std::to_string(round) + "_" + std::to_string(k);
            started.push_back(start_plandor(scratch(), {"/SHP=textx", "sample.dxf", name + ".shp"}, name));
        }
        for (int k = 0; k < runs; ++k) {
            std::string name = "r" + std::to_string(round) + "_" + std::to_string(k);
            EXPECT_EQ(wait_plandor(started[k]), 0) << file_text(scratch_file(name + ".out"));
            EXPECT_EQ(file_text(scratch_file(name + ".shp")), shp) << name;
            EXPECT_EQ(file_text(scratch_file(name + ".dbf")), dbf) << name;
        }
    }
    EXPECT_TRUE(run_folders(scratch().path()).empty());
}

TEST_F(TempFolders, ALinkNamedLikeTheFontFolderIsNotWrittenThrough)
{
    if (!set_up_text_run())
        GTEST_SKIP() << "no generated default font beside the program (hershey-fonts-data missing)";
    ASSERT_EQ(mkdir(scratch_file("elsewhere").c_str(), 0777), 0);
    scratch().write("elsewhere/txt.shx", "the user's own file");
    ASSERT_EQ(symlink(scratch_file("elsewhere").c_str(), scratch_file("~pdz").c_str()), 0);
    run_result r = run_plandor(scratch(), {"/SHP=textx", "sample.dxf", "out.shp"}, true);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(file_text(scratch_file("elsewhere/txt.shx")), "the user's own file");
    EXPECT_EQ(folder_names(scratch_file("elsewhere")).size(), 1u);
    EXPECT_TRUE(platform_is_link(scratch_file("~pdz").c_str()));
    // A font planted there is not used either: the strokes come from the archive's txt.
    EXPECT_NE(file_text(scratch_file("out.dbf")).find("txt.shx"), std::string::npos);
}

TEST_F(TempFolders, ALaterRunRemovesTheFoldersOfRunsThatNoLongerExist)
{
    if (!set_up_text_run())
        GTEST_SKIP() << "no generated default font beside the program (hershey-fonts-data missing)";
    // A process id that no longer runs: a child that has ended and been reaped.
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(wait_plandor(child), 0);
    const std::string dead = "plandor." + std::to_string(child) + ".abcdefghijkl";
    const std::string alive = "plandor." + std::to_string(getpid()) + ".abcdefghijkl";
    for (const std::string &name : {dead, alive}) {
        ASSERT_EQ(mkdir(scratch_file(name).c_str(), 0700), 0);
        ASSERT_EQ(mkdir(scratch_file(name + "/~pdz").c_str(), 0700), 0);
        scratch().write(name + "/~tmppd2000text.dxf", "copy");
        scratch().write(name + "/~pdz/txt.shx", "font");
    }
    // Not of our naming: left alone whatever it holds.
    ASSERT_EQ(mkdir(scratch_file("plandor.12x.abcdefghijkl").c_str(), 0700), 0);
    run_result r = run_plandor(scratch(), {"/SHP=textx", "sample.dxf", "out.shp"}, true);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(path_exists(scratch_file(dead)));
    EXPECT_TRUE(path_exists(scratch_file(alive + "/~pdz/txt.shx")));
    EXPECT_TRUE(path_exists(scratch_file("plandor.12x.abcdefghijkl")));
}

// A drawing whose exploded-text run lasts well beyond the moment its folder appears.
std::string write_many_texts(const scratch_folder &folder, int count)
{
    dxf_builder b("AC1015");
    for (int i = 0; i < count; ++i)
        b.text(i % 100 * 50.0, i / 100 * 10.0, 0, 2.5, "Interrupted text number " + std::to_string(i));
    std::string path = folder.file("texts.dxf");
    write_dxf_file(path, b.ascii());
    return path;
}

TEST_F(TempFolders, AnInterruptedRunRemovesItsFolder)
{
    if (!set_up_text_run())
        GTEST_SKIP() << "no generated default font beside the program (hershey-fonts-data missing)";
    write_many_texts(scratch(), 200000);
    for (int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number);
        pid_t pid = start_plandor(scratch(), {"/SHP=textx", "texts.dxf", "t.shp"}, "interrupted");
        ASSERT_GT(pid, 0);
        // The signal goes as soon as the run's folder holds its copy of the drawing.
        bool seen = false;
        while (!seen) {
            for (const std::string &name : run_folders(scratch().path()))
                if (path_exists(scratch_file(name + "/~pdz")))
                    seen = true;
            if (!seen && waitpid(pid, nullptr, WNOHANG) == pid)
                break;
            usleep(1000);
        }
        ASSERT_TRUE(seen) << "the run ended before its folder was seen\n" << file_text(scratch_file("interrupted.out"));
        kill(pid, signal_number);
        EXPECT_EQ(wait_plandor(pid), 128 + signal_number);
        EXPECT_TRUE(run_folders(scratch().path()).empty());
    }
}

}  // namespace
