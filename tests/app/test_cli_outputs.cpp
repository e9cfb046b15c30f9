// The native `plandor` program where its outputs cannot be written: a full file system, a device that
// refuses every byte, existing outputs that cannot be replaced. A failed write fails the command with the
// system's reason, and only the files the run itself made are removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <memory>
#include <string>
#include <vector>

#include "core/platform.h"
#include "support/dxf_builder.h"
#include "support/scratch.h"
#include "support/shp_readback.h"

#include "plandor_runner.h"

namespace {

// A drawing of count lines: its Shapefile and XYZ outputs are far larger than 64 kB.
std::string write_many_lines(const scratch_folder &folder, const std::string &name, int count)
{
    dxf_builder b("AC1015");
    for (int i = 0; i < count; ++i)
        b.line(i, 0, 0, i + 0.5, 100, 0);
    std::string path = folder.file(name);
    write_dxf_file(path, b.ascii());
    return path;
}

// A 64 kB tmpfs on a folder for the life of the holder; mounted() is false where mounting is not allowed.
class tiny_file_system {
public:
    explicit tiny_file_system(const std::string &folder) : folder_(folder)
    {
        mkdir(folder.c_str(), 0777);
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~tiny_file_system()
    {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    tiny_file_system(const tiny_file_system &) = delete;
    tiny_file_system &operator=(const tiny_file_system &) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

// The names in a folder (without "." and "..").
std::vector<std::string> folder_names(const std::string &folder)
{
    std::vector<std::string> names;
    platform_list_folder(folder.c_str(), names, nullptr);
    return names;
}

class PlandorOutputs : public ScratchTest {};

TEST_F(PlandorOutputs, AFullFileSystemFailsTheCommandAndLeavesNoCutFile)
{
    write_many_lines(scratch(), "many.dxf", 4000);
    tiny_file_system small(scratch_file("small"));
    if (!small.mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    const struct {
        const char *name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"shapefile", {"/SHP=lin", "many.dxf", "small/out.shp"}},
        {"xyz", {"/XYZ=raw", "/SHP=lin", "many.dxf", "small/out.xyz"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        run_result r = run_plandor(scratch(), c.arguments, true);
        EXPECT_NE(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("No space left on device"), std::string::npos) << r.out << r.err;
        EXPECT_EQ(r.out.find("Successful conversion"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("User cancellation"), std::string::npos) << r.out;
        EXPECT_TRUE(folder_names(scratch_file("small")).empty()) << r.out;
    }
}

TEST_F(PlandorOutputs, AnOutputThatRefusesEveryByteFailsTheCommand)
{
    write_many_lines(scratch(), "few.dxf", 3);
    const struct {
        const char *name;
        const char *link;  // the output name that is linked to /dev/full
        std::vector<std::string> arguments;
    } cases[] = {
        {"geometry", "g.shp", {"/SHP=lin", "few.dxf", "g.shp"}},
        {"index", "i.shx", {"/SHP=lin", "few.dxf", "i.shp"}},
        {"table", "t.dbf", {"/SHP=lin", "few.dxf", "t.shp"}},
        {"xyz", "x.xyz", {"/XYZ=raw", "/SHP=lin", "few.dxf", "x.xyz"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(symlink("/dev/full", scratch_file(c.link).c_str()), 0);
        run_result r = run_plandor(scratch(), c.arguments, true);
        EXPECT_NE(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("No space left on device"), std::string::npos) << r.out << r.err;
        EXPECT_EQ(r.out.find("Successful conversion"), std::string::npos) << r.out;
        // The link is the user's: it stays; the companions this run made are gone.
        EXPECT_TRUE(platform_is_link(scratch_file(c.link).c_str()));
        std::string stem = std::string(c.link).substr(0, 1);
        for (const char *extension : {".shp", ".shx", ".dbf"})
            if (stem + extension != c.link) {
                EXPECT_FALSE(path_exists(scratch_file(stem + extension))) << stem + extension;
            }
    }
}

}  // namespace

namespace {

// Runs plandor as the user nobody (when this test runs as root; else as the user it runs as), so that
// file permissions hold. Its program and temporary folder is the scratch folder.
run_result run_plandor_unprivileged(const scratch_folder &folder, const std::vector<std::string> &arguments)
{
    run_result result;
    std::string out_path = folder.file("stdout.txt");
    std::string err_path = folder.file("stderr.txt");
    std::vector<std::string> env_text = {"PLANDOR_HOME=" + folder.path() + "/", "TMPDIR=" + folder.path(),
                                         "PATH=/usr/bin:/bin"};
    std::vector<char *> env = c_string_array(env_text);
    std::vector<std::string> argv_text = plandor_argv(PLANDOR_EXE, arguments);
    std::vector<char *> argv = c_string_array(argv_text);
    pid_t pid = fork();
    if (pid < 0)
        return result;
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(126);
        if (chdir(folder.path().c_str()) != 0)
            _exit(126);
        execve(PLANDOR_EXE, argv.data(), env.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    read_text_file(out_path, result.out);
    read_text_file(err_path, result.err);
    return result;
}

// Sets or clears the immutable attribute; false where the file system or the user cannot.
bool set_immutable(const std::string &path, bool on)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

// Clears the immutable attribute of a file when the test ends, so that the scratch folder can go.
struct immutable_file {
    std::string path;
    bool set;
    explicit immutable_file(const std::string &p) : path(p), set(set_immutable(p, true)) {}
    ~immutable_file()
    {
        if (set)
            set_immutable(path, false);
    }
};

std::string file_text(const std::string &path)
{
    std::string text;
    read_text_file(path, text);
    return text;
}

TEST_F(PlandorOutputs, AnExistingOutputThatCannotBeReplacedStaysAsItWas)
{
    write_many_lines(scratch(), "few.dxf", 3);
    chmod(scratch().path().c_str(), 0777);
    const struct {
        const char *name;
        std::vector<std::string> arguments;
        std::vector<std::string> files;  // the finished set
        const char *blocked;             // the file made unwritable
        const char *how;                 // "read-only", "immutable" or "folder"
    } cases[] = {
        {"read-only set", {"/SHP=lin", "few.dxf", "ro.shp"}, {"ro.shp", "ro.shx", "ro.dbf"}, "", "read-only"},
        {"read-only xyz", {"/XYZ=raw", "/SHP=lin", "few.dxf", "ro.xyz"}, {"ro.xyz"}, "", "read-only"},
        {"immutable table", {"/SHP=lin", "few.dxf", "im.shp"}, {"im.shp", "im.shx", "im.dbf"}, "im.dbf", "immutable"},
        {"immutable index", {"/SHP=lin", "few.dxf", "ix.shp"}, {"ix.shp", "ix.shx", "ix.dbf"}, "ix.shx", "immutable"},
        {"folder as index", {"/SHP=lin", "few.dxf", "fo.shp"}, {"fo.shp", "fo.dbf"}, "fo.shx", "folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        run_result first = run_plandor(scratch(), c.arguments, true);
        ASSERT_EQ(first.status, 0) << first.out << first.err;
        std::vector<std::string> before;
        for (const std::string &f : c.files)
            before.push_back(file_text(scratch_file(f)));
        std::unique_ptr<immutable_file> lock;
        run_result r;
        if (std::string(c.how) == "read-only") {
            for (const std::string &f : c.files)
                chmod(scratch_file(f).c_str(), 0444);
            r = run_plandor_unprivileged(scratch(), c.arguments);
            if (r.status == 126)
                GTEST_SKIP() << "cannot run as an ordinary user here";
        } else if (std::string(c.how) == "immutable") {
            lock = std::make_unique<immutable_file>(scratch_file(c.blocked));
            if (!lock->set)
                GTEST_SKIP() << "the immutable attribute cannot be set here";
            r = run_plandor(scratch(), c.arguments, true);
        } else {
            ASSERT_TRUE(platform_remove_file(scratch_file(c.blocked).c_str()));
            ASSERT_EQ(mkdir(scratch_file(c.blocked).c_str(), 0777), 0);
            r = run_plandor(scratch(), c.arguments, true);
        }
        EXPECT_NE(r.status, 0) << r.out << r.err;
        std::string named = c.blocked[0] ? c.blocked : c.files.front();
        EXPECT_NE(r.out.find(named), std::string::npos) << "the error names the file\n" << r.out << r.err;
        for (size_t i = 0; i < c.files.size(); ++i)
            EXPECT_EQ(file_text(scratch_file(c.files[i])), before[i]) << c.files[i];
    }
}

}  // namespace

namespace {

TEST_F(PlandorOutputs, ANameThatIsNeitherTheOutputNorAFolderFailsTheCommand)
{
    write_many_lines(scratch(), "few.dxf", 3);
    ASSERT_EQ(mkdir(scratch_file("outdir").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(scratch_file("out.d").c_str(), 0777), 0);
    run_result r = run_plandor(scratch(), {"/SHP=lin", "few.dxf", "named.shp", "outdir"}, true);
    EXPECT_NE(r.status, 0) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("outdir"), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(path_exists(scratch_file("few_lin.shp")));
    EXPECT_FALSE(path_exists(scratch_file("named.shp")));
    // A last name with an extension is the output folder.
    r = run_plandor(scratch(), {"/SHP=lin", "few.dxf", "named.shp", "out.d"}, true);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(path_exists(scratch_file("out.d/named.shp"))) << r.out;
    // A switch between the input and the output leaves the output its name.
    r = run_plandor(scratch(), {"/SHP=lin", "few.dxf", "/LA", "after.shp"}, true);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(path_exists(scratch_file("after.shp"))) << r.out;
}

// Output paths from 250 to 260 characters, in folders of 40 characters: those whose temporary tables no longer fit
// are refused with the same reason as one that does not fit itself.
TEST_F(PlandorOutputs, AnOutputPathTooLongForItsTemporaryFilesSaysSo)
{
    write_many_lines(scratch(), "few.dxf", 3);
    std::string folder = scratch().path();
    while (folder.size() < 180) {
        folder += "/" + std::string(40, 'd');
        ASSERT_TRUE(mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST);
    }
    for (size_t length : {250u, 254u, 255u, 257u, 259u, 260u}) {
        SCOPED_TRACE(length);
        std::string output = folder + "/" + std::string(length - folder.size() - 5, 'a') + ".shp";
        ASSERT_EQ(output.size(), length);
        run_result r = run_plandor(scratch(), {"/SHP=lin", "few.dxf", output}, true);
        if (length <= 254) {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
        } else {
            EXPECT_NE(r.status, 0);
            EXPECT_NE((r.out + r.err).find("File name too long"), std::string::npos) << r.out << r.err;
        }
    }
}

}  // namespace
