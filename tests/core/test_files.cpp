// File and folder helpers: existence tests, folder creation, sizes, the writability probe, the temporary
// folder, the temporary font folder wipe, the reporting opens, and the platform's file primitives.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/output.h"
#include "core/platform.h"
#include "core/profile.h"
#include "core/utils.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Front end that records the error boxes and beeps instead of showing them.
struct recorded_boxes {
    std::vector<std::string> errors;
    int beeps = 0;
};
recorded_boxes boxes;

void record_error(const char *text) { boxes.errors.emplace_back(text); }
void record_beep(int) { ++boxes.beeps; }

class Files : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        boxes = recorded_boxes();
        platform_frontend f = {};
        f.error_box = record_error;
        f.beep = record_beep;
        platform_set_frontend(&f);
        output_reset();
    }
    void TearDown() override
    {
        platform_set_frontend(nullptr);
        profile_reset();
        ScratchTest::TearDown();
    }
    std::string folder(const std::string &name) const
    {
        std::string path = scratch_file(name);
        fs::create_directories(path);
        return path;
    }
};

TEST_F(Files, ExistenceTestsTellFilesFromFolders)
{
    std::string file = scratch().write("a.dwg", "x");
    std::string sub = folder("sub");
    struct {
        std::string path;
        int exists;
        int directory;
    } cases[] = {
        {file, 1, 0}, {sub, 0, 1}, {sub + "/", 0, 1}, {scratch_file("missing"), 0, 0}, {"", 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(file_exists(c.path.c_str()), c.exists) << c.path;
        EXPECT_EQ(file_present(c.path.c_str()), c.exists) << c.path;
        EXPECT_EQ(is_directory(c.path.c_str()), c.directory) << c.path;
    }
}

TEST_F(Files, MakeFolderReturnCodes)
{
    std::string made = scratch_file("new");
    EXPECT_EQ(make_folder(""), 0);
    EXPECT_EQ(make_folder(made.c_str()), 0);
    EXPECT_TRUE(is_directory(made.c_str()));
    EXPECT_EQ(make_folder(made.c_str()), 0);  // already there
    std::string deep = scratch_file("no/such/level");
    EXPECT_EQ(make_folder(deep.c_str()), -1);  // only the last level is made
    std::string over_file = scratch().write("plain", "x");
    EXPECT_EQ(make_folder(over_file.c_str()), -1);
}

TEST_F(Files, FileSizeIsSixtyFourBit)
{
    std::string path = scratch().write("big.dwg", "");
    std::error_code ec;
    const std::uintmax_t five_gb = 5ull * 1024 * 1024 * 1024;
    fs::resize_file(path, five_gb, ec);  // sparse: no disk space used
    if (ec)
        GTEST_SKIP() << "the file system cannot hold a sparse 5 GB file";
    EXPECT_EQ(file_size(path.c_str()), static_cast<int64_t>(five_gb));
    EXPECT_EQ(file_size(scratch_file("missing").c_str()), 0);
    EXPECT_EQ(file_size(scratch().path().c_str()), 0);
}

TEST_F(Files, WritabilityProbeLeavesExistingFilesAlone)
{
    std::string dir = folder("out");
    std::string existing = scratch().write("out/FERRV.CAD", "user data");
    EXPECT_EQ(folder_is_writable((dir + "/site.shp").c_str()), 1);
    std::string text;
    ASSERT_TRUE(read_text_file(existing, text));
    EXPECT_EQ(text, "user data");
    // Nothing but the user's file is left behind.
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"FERRV.CAD"});
    EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(Files, WritabilityProbeDoesNotFollowAPlantedLink)
{
    std::string dir = folder("shared");
    std::string victim = scratch().write("victim.txt", "keep me");
    // Whatever name the probe picks, a link under an existing name is never opened: the probe makes new files.
    fs::create_symlink(victim, dir + "/FERRV.CAD");
    EXPECT_EQ(folder_is_writable(dir.c_str()), 1);
    std::string text;
    ASSERT_TRUE(read_text_file(victim, text));
    EXPECT_EQ(text, "keep me");
    EXPECT_TRUE(fs::is_symlink(dir + "/FERRV.CAD"));
}

TEST_F(Files, UnwritableFolderIsReportedWithTheFolderMessage)
{
    std::string missing = scratch_file("no_such_folder") + "/site.shp";
    EXPECT_EQ(folder_is_writable(missing.c_str()), 0);
    ASSERT_EQ(boxes.errors.size(), 1u);
    EXPECT_EQ(boxes.errors[0], "Error: Unable to write to directory " + missing);
    EXPECT_EQ(boxes.beeps, 1);

    if (geteuid() != 0) {
        std::string locked = folder("locked");
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(folder_is_writable(locked.c_str()), 0);
        EXPECT_EQ(check_output_folder((locked + "/out.shp").c_str()), 0);
        fs::permissions(locked, fs::perms::owner_all);
    }
    boxes.errors.clear();
    EXPECT_EQ(check_output_folder((folder("fine") + "/out.shp").c_str()), 1);
    EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(Files, TempFolderTakesTmpDirElseSystemAndNeverChangesTheCurrentFolder)
{
    std::string ini = scratch_file("plandor.ini");
    std::string configured = folder("configured");
    std::string system_temp = folder("system");
    const char *saved_tmpdir = std::getenv("TMPDIR");
    std::string saved = saved_tmpdir != nullptr ? saved_tmpdir : "";
    setenv("TMPDIR", system_temp.c_str(), 1);
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);

    struct {
        const char *name;
        std::string tmp_dir;           // the TmpDir setting ("" not set)
        std::string expected;          // the folder chosen
        size_t errors;                 // error boxes shown
    } cases[] = {
        {"configured", configured, configured + PLATFORM_SEPARATOR, 0},
        {"configured with separator", configured + "/", configured + "/", 0},
        {"not set", "", system_temp + "/", 0},
        {"configured but missing", scratch_file("gone"), system_temp + "/", 1},
    };
    for (const auto &c : cases) {
        boxes.errors.clear();
        profile_set_file(ini.c_str());
        profile_set_section("plndr");
        profile_put_string("TmpDir", c.tmp_dir.c_str());
        char result[PATH_SIZE];
        EXPECT_EQ(temp_folder(scratch().path().c_str(), result), 1) << c.name;
        EXPECT_EQ(std::string(result), c.expected) << c.name;
        EXPECT_EQ(boxes.errors.size(), c.errors) << c.name;
        char after[4096];
        ASSERT_NE(getcwd(after, sizeof after), nullptr);
        EXPECT_STREQ(after, before) << c.name;
    }
    if (saved_tmpdir != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(Files, DeleteFolderFilesRefusesRootsAndForeignFolders)
{
    std::string foreign = folder("fonts");
    std::string keep = scratch().write("fonts/keep.shx", "x");
    const std::string refused[] = {
        "", "/", "//", "C:", "C:\\", "c:/", "\\\\server\\share\\", "\\\\server\\share", foreign, foreign + "/",
        scratch().path(),
    };
    for (const std::string &path : refused)
        EXPECT_EQ(delete_folder_files(path.c_str()), 0) << path;
    EXPECT_TRUE(fs::exists(keep));
}

TEST_F(Files, DeleteFolderFilesEmptiesTheTemporaryFontFolder)
{
    std::string pdz = folder("~pdz");
    scratch().write("~pdz/a.shx", "a");
    scratch().write("~pdz/b.shx", "b");
    EXPECT_EQ(delete_folder_files((pdz + "/").c_str()), 1);
    EXPECT_FALSE(fs::exists(pdz));

    // A subfolder stays, and so does the folder that holds it.
    folder("~pdz/sub");
    scratch().write("~pdz/c.shx", "c");
    scratch().write("~pdz/sub/d.shx", "d");
    EXPECT_EQ(delete_folder_files(pdz.c_str()), 1);
    EXPECT_FALSE(fs::exists(pdz + "/c.shx"));
    EXPECT_TRUE(fs::exists(pdz + "/sub/d.shx"));
}

TEST_F(Files, DeleteFolderFilesNeverGoesThroughALink)
{
    std::string target = folder("precious");
    std::string keep = scratch().write("precious/doc.txt", "x");
    std::string link = scratch_file("~pdz");
    fs::create_directory_symlink(target, link);
    EXPECT_EQ(delete_folder_files(link.c_str()), 0);
    EXPECT_TRUE(fs::exists(keep));
}

TEST_F(Files, ReportingOpensShowTheMessageWithTheSystemReason)
{
    std::string missing = scratch_file("none/site.xyz");
    std::string opened = scratch_file("ok.xyz");

    struct {
        const char *name;
        int level;
        size_t boxes;  // error boxes shown (level 2 and up); otherwise the text goes to stdout
    } cases[] = {{"level 0", 0, 0}, {"level 2", 2, 1}};
    for (const auto &c : cases) {
        boxes = recorded_boxes();
        std::FILE *slot = nullptr;
        testing::internal::CaptureStdout();
        EXPECT_EQ(fopen_checked(&slot, missing.c_str(), "w", STRING_FOLDER_NOT_WRITABLE, -7, c.level), -7) << c.name;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(boxes.beeps, 1) << c.name;
        ASSERT_EQ(boxes.errors.size(), c.boxes) << c.name;
        std::string expected = "Error: Unable to write to directory " + missing + platform_errno_text(ENOENT) + "\n";
        EXPECT_EQ(c.boxes ? boxes.errors[0] : out, expected) << c.name;
    }

    // A slot that holds a file gets the new one; the old one is closed first.
    std::FILE *slot = nullptr;
    EXPECT_EQ(fopen_checked(&slot, opened.c_str(), "w", 0, -1, 0), 0);
    ASSERT_NE(slot, nullptr);
    std::fputs("first", slot);
    EXPECT_EQ(fopen_checked(&slot, opened.c_str(), "a", 0, -1, 0), 0);
    std::fputs(" second", slot);
    std::fclose(slot);
    std::string text;
    ASSERT_TRUE(read_text_file(opened, text));
    EXPECT_EQ(text, "first second");
}

TEST_F(Files, FindFileIgnoringCasePrefersTheExactName)
{
    std::string dir = folder("fonts");
    scratch().write("fonts/TXT.SHX", "a");
    char result[PATH_SIZE];
    ASSERT_EQ(platform_find_file_nocase(dir.c_str(), "txt.shx", result, PATH_SIZE), 1);
    EXPECT_EQ(std::string(result), dir + "/TXT.SHX");
    EXPECT_EQ(platform_find_file_nocase(dir.c_str(), "romans.shx", result, PATH_SIZE), 0);
    scratch().write("fonts/txt.shx", "b");
    ASSERT_EQ(platform_find_file_nocase(dir.c_str(), "txt.shx", result, PATH_SIZE), 1);
    EXPECT_EQ(std::string(result), dir + "/txt.shx");
}

TEST_F(Files, CopyReplacesTheTargetAndKeepsItWhenTheCopyFails)
{
    std::string source = scratch().write("src.dwg", std::string(200000, 'x') + "end");
    std::string target = scratch().write("dst.dwg", "old");
    EXPECT_EQ(platform_copy_file(source.c_str(), target.c_str()), 0);
    std::string text;
    ASSERT_TRUE(read_text_file(target, text));
    EXPECT_EQ(text, std::string(200000, 'x') + "end");

    std::string kept = scratch().write("kept.dwg", "old");
    EXPECT_NE(platform_copy_file(scratch_file("missing.dwg").c_str(), kept.c_str()), 0);
    EXPECT_NE(platform_copy_file(scratch().path().c_str(), kept.c_str()), 0);
    ASSERT_TRUE(read_text_file(kept, text));
    EXPECT_EQ(text, "old");
    EXPECT_NE(platform_copy_file(source.c_str(), scratch_file("no/folder/x.dwg").c_str()), 0);
}

}  // namespace
