// Test support: scratch folders, small text files and the location of the real test drawings.
// A scratch folder is made fresh under the system's temporary folder for one test and removed with everything
// in it afterwards; set PLANDOR_KEEP_SCRATCH=1 to keep it (its path is then printed) for a look at the files.
#ifndef PLANDOR_TESTS_SUPPORT_SCRATCH_H
#define PLANDOR_TESTS_SUPPORT_SCRATCH_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A unique folder "<temp>/plandor-<label>-XXXXXX", made by the constructor, removed by the destructor.
class scratch_folder {
public:
    explicit scratch_folder(const std::string &label = "test");
    ~scratch_folder();
    scratch_folder(const scratch_folder &) = delete;
    scratch_folder &operator=(const scratch_folder &) = delete;

    bool ok() const { return !folder_.empty(); }       // false when the folder could not be made
    const std::string &path() const { return folder_; } // the folder, without a trailing separator
    std::string file(const std::string &name) const;    // path of name inside the folder
    // Writes text (bytes as given, no line-end translation) to name inside the folder; returns its path,
    // or "" when it could not be written. Missing sub-folders of name are made.
    std::string write(const std::string &name, const std::string &text) const;
    // Copies the file source into the folder under its own name (or new_name); returns the copy's path or "".
    std::string copy_in(const std::string &source, const std::string &new_name = "") const;

private:
    std::string folder_;
};

// GoogleTest fixture with a scratch folder per test, labelled with the test's name.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const scratch_folder &scratch() const { return *scratch_; }
    std::string scratch_file(const std::string &name) const { return scratch_->file(name); }

private:
    std::unique_ptr<scratch_folder> scratch_;
};

// Writes text to path exactly as given. True on success.
bool write_text_file(const std::string &path, const std::string &text);
// Reads the whole file at path into text. False (text empty) when it cannot be read.
bool read_text_file(const std::string &path, std::string &text);
// True when path names an existing file or folder.
bool path_exists(const std::string &path);

// The folder of the real test drawings, "<source dir>/../shared/testdata", with sub (for example
// "acadsharp") appended. False when that folder is absent; a test then skips:
//     std::string dir;
//     if (!testdata_folder("acadsharp", dir)) GTEST_SKIP() << "no test drawings";
// The drawings are read-only: copy one into a scratch folder (copy_in) before converting it.
bool testdata_folder(const std::string &sub, std::string &folder);

#endif
