// Test support: scratch folders and small files (see scratch.h).
#include "support/scratch.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Keeps only characters that are safe in a folder name.
std::string folder_label(const std::string &label)
{
    std::string out;
    // The cast matters because isalnum is undefined for a negative char. As an example,
    // "Suite/Case.1" becomes "Suite_Case_1".
    for (char c : label)
        out.push_back((std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_');
    if (out.size() > 60)
        out.resize(60);
    return out.empty() ? "test" : out;
}

// Scratch folders alive in this process, with the process that made each. A test that ends its process
// through exit() (a death test's child) never runs the destructors; an exit handler removes its folders.
// Only the maker's folders go: a forked child must not remove its parent's.
struct live_folder {
    pid_t maker;         // process that made the folder
    std::string folder;  // its path
};
std::vector<live_folder> *live_folders = nullptr;  // made on first use, never freed (used at exit)

bool keep_scratch();

void remove_live_folders_at_exit()
{
    // The variable is read again here, so keeping folders also holds for a process that ends
    // through exit().
    if (live_folders == nullptr || keep_scratch())
        return;
    for (const live_folder &live : *live_folders) {
        // A forked child inherits the list with its parent's entries, and the process id tells
        // them apart.
        if (live.maker != getpid())
            continue;
        std::error_code ec;
        fs::remove_all(live.folder, ec);
    }
}

void register_live_folder(const std::string &folder)
{
    if (live_folders == nullptr) {
        // The handler is registered together with the list, so once per process; a forked child
        // inherits both.
        live_folders = new std::vector<live_folder>();
        std::atexit(remove_live_folders_at_exit);
    }
    live_folders->push_back({getpid(), folder});
}

void forget_live_folder(const std::string &folder)
{
    if (live_folders == nullptr)
        return;
    for (size_t i = 0; i < live_folders->size(); ++i) {
        // The maker is compared as well, so a child drops only entries it added itself.
        if ((*live_folders)[i].folder == folder && (*live_folders)[i].maker == getpid()) {
            live_folders->erase(live_folders->begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

bool keep_scratch()
{
    const char *keep = std::getenv("PLANDOR_KEEP_SCRATCH");
    // Unset, empty and "0" mean remove; any other value, even "no", keeps the folders.
    return keep != nullptr && keep[0] != '\0' && std::string(keep) != "0";
}

}  // namespace

scratch_folder::scratch_folder(const std::string &label)
{
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec)
        temp = "/tmp";
    // mkdtemp needs the six X at the very end of the name. Label "A-b" under /tmp gives
    // "/tmp/plandor-A-b-XXXXXX".
    std::string pattern = (temp / ("plandor-" + folder_label(label) + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X characters, so it gets a writable copy with its own
    // terminator.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // On failure folder_ stays empty, which is what ok() tests and what makes the destructor do
    // nothing.
    if (mkdtemp(name.data()) != nullptr) {
        folder_ = name.data();
        register_live_folder(folder_);
    } else
        ADD_FAILURE() << "cannot make a scratch folder " << pattern << ": " << std::strerror(errno);
}

scratch_folder::~scratch_folder()
{
    if (folder_.empty())
        return;
    // Taken off the list first, in both the kept and the removed case, so the exit handler has
    // nothing left to do for it.
    forget_live_folder(folder_);
    if (keep_scratch()) {
        std::fprintf(stderr, "scratch folder kept: %s\n", folder_.c_str());
        return;
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

std::string scratch_folder::file(const std::string &name) const
{
    return (fs::path(folder_) / name).string();
}

std::string scratch_folder::write(const std::string &name, const std::string &text) const
{
    std::string path = file(name);
    std::error_code ec;
    // The result in ec is not looked at: if the sub-folder is missing, opening the file below
    // fails and "" is returned.
    fs::create_directories(fs::path(path).parent_path(), ec);
    return write_text_file(path, text) ? path : std::string();
}

std::string scratch_folder::copy_in(const std::string &source, const std::string &new_name) const
{
    // Unlike write(), this makes no sub-folders, so a new_name such as "sub/a.dxf" needs "sub" to
    // exist already.
    std::string target = file(new_name.empty() ? fs::path(source).filename().string() : new_name);
    std::error_code ec;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return std::string();
    // The test drawings are read-only; the copy must be writable like a user's file.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    return target;
}

// A derived fixture that overrides SetUp must call this one first, because scratch() and
// scratch_file() dereference scratch_.
void ScratchTest::SetUp()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised test has '/' in its names; folder_label turns it into '_', so the label
    // stays one path component.
    std::string label = info != nullptr ? std::string(info->test_suite_name()) + "-" + info->name() : "test";
    scratch_ = std::make_unique<scratch_folder>(label);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the body does not run with
    // an empty folder path.
    ASSERT_TRUE(scratch_->ok());
}

void ScratchTest::TearDown()
{
    scratch_.reset();
}

bool write_text_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffered bytes, so a write that fails only then, for example on a full
    // disk, still shows in fail().
    out.close();
    return !out.fail();
}

bool read_text_file(const std::string &path, std::string &text)
{
    text.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    // For an empty file this insertion sets failbit on buffer and not on in, so the result is
    // still true with empty text.
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

bool path_exists(const std::string &path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool testdata_folder(const std::string &sub, std::string &folder)
{
    fs::path base = fs::path(PLANDOR_SOURCE_DIR) / ".." / "shared" / "testdata";
    if (!sub.empty())
        base /= sub;
    std::error_code ec;
    // Resolves the ".." and also accepts a path that does not exist; whether the folder is there
    // is tested below.
    fs::path found = fs::weakly_canonical(base, ec);
    folder = (ec ? base : found).string();
    if (!fs::is_directory(folder, ec)) {
        folder.clear();
        return false;
    }
    return true;
}
