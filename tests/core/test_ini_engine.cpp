// Tests of the INI engine: the private-profile rules on INI texts (tables of cases), the text written back,
// and the cached file with its flush points.
#include "core/ini_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh scratch folder per test, removed afterwards.
class IniFileTest : public ::testing::Test {
protected:
    // The folder name joins the running test's name and the process id, so two runs of the program
    // at the same time do not share files.
    fs::path dir;
    void SetUp() override {
        // The engine keeps its cached file between calls, so it is reset before the folder is
        // prepared; otherwise a file taken up by one test could still be the current one in the
        // next.
        ini_reset();
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("plandor_ini_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        // A run that was killed never reached TearDown, and process ids are reused. Emptying the
        // folder first keeps files left that way from passing as results of this test.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The reset comes while the folder still exists, so that the engine is finished with its
        // cached file before the files themselves are removed.
        ini_reset();
        fs::remove_all(dir);
    }
    // Builds a path inside the scratch folder without creating anything, so a test can also name a
    // file that is meant to be missing. Callers keep the string in a variable while they use its
    // c_str().
    std::string file(const char *name) const { return (dir / name).string(); }
};

// Binary mode passes CR LF through untouched, which the comparisons of line ends depend on. A file
// that cannot be opened gives an empty string rather than an error, so a missing file fails a
// comparison with non-empty text.
std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file, in binary mode so that "\n" stays a single byte. The stream is closed
// when the function returns, so the text is on disk before the engine is called next.
void write_text(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// ---------------------------------------------------------------------------------------------------------
// Reads: one table of INI texts and lookups.

struct read_case {
    // Also becomes part of the test's name, with each character other than a letter or digit
    // turned into '_'. Names must therefore still differ from one another after that replacement.
    const char *name;
    const char *text;
    const char *section;
    const char *key;
    bool found;         // a value is present
    const char *value;  // the value read (when found)
};

// A row is one parse and one lookup, so a new rule needs only a new row. In the row on
// Windows-1252 letters, "be" is spelled \x62\x65 because a hex escape takes in all hex digits that
// follow: "\xDCbe" would be read as one oversized escape. The multiplication sign D7 and the
// division sign F7 lie 0x20 apart just like the letters C4 and E4, so folding by adding 0x20 over
// the whole range would match them wrongly.
const read_case read_cases[] = {
    {"plain key", "[plndr]\nKey=value\n", "plndr", "Key", true, "value"},
    {"missing key", "[plndr]\nKey=value\n", "plndr", "Other", false, ""},
    {"missing section", "[plndr]\nKey=value\n", "other", "Key", false, ""},
    {"empty text", "", "plndr", "Key", false, ""},
    {"empty value", "[plndr]\nKey=\n", "plndr", "Key", true, ""},
    {"empty double quotes", "[plndr]\nKey=\"\"\n", "plndr", "Key", true, ""},
    {"double quotes removed", "[plndr]\nKey=\"a b\"\n", "plndr", "Key", true, "a b"},
    {"single quotes removed", "[plndr]\nKey='a b'\n", "plndr", "Key", true, "a b"},
    {"blanks inside quotes kept", "[plndr]\nKey=\"  a  \"\n", "plndr", "Key", true, "  a  "},
    {"mixed quotes kept", "[plndr]\nKey=\"a'\n", "plndr", "Key", true, "\"a'"},
    {"lone quote kept", "[plndr]\nKey=\"\n", "plndr", "Key", true, "\""},
    {"only one pair removed", "[plndr]\nKey=\"\"a\"\"\n", "plndr", "Key", true, "\"a\""},
    {"quote at one end kept", "[plndr]\nKey=\"abc\n", "plndr", "Key", true, "\"abc"},
    {"blanks around key and value", "[plndr]\n  Key \t=   value  \t\n", "plndr", "Key", true, "value"},
    {"blanks inside value kept", "[plndr]\nKey=a  b\n", "plndr", "Key", true, "a  b"},
    {"requested names trimmed", "[plndr]\nKey=v\n", "  plndr ", " Key  ", true, "v"},
    {"other white space trimmed like blanks", "[s]\nK\f\v=\f v\n", "\vs", "\fK\f", true, "v"},
    {"section case", "[PlNdR]\nKey=v\n", "plndr", "Key", true, "v"},
    {"key case", "[plndr]\nkEY=v\n", "plndr", "Key", true, "v"},
    {"Windows-1252 letters fold", "[\xC4nderung]\n\xDC\x62\x65r=v\n", "\xE4nderung", "\xFC\x62\x65r", true, "v"},
    {"multiplication sign does not fold", "[s]\n\xD7=v\n", "s", "\xF7", false, ""},
    {"first key wins", "[s]\nKey=1\nkey=2\n", "s", "KEY", true, "1"},
    {"first section wins", "[s]\nA=1\n[S]\nA=2\nB=3\n", "s", "A", true, "1"},
    {"second section of a name unreachable", "[s]\nA=1\n[S]\nB=3\n", "s", "B", false, ""},
    {"value after first equals", "[s]\nA=b=c\n", "s", "A", true, "b=c"},
    {"semicolon after value is value", "[s]\nA=1 ; note\n", "s", "A", true, "1 ; note"},
    {"hash is no comment", "[s]\n#A=1\n", "s", "#A", true, "1"},
    {"comment line never matches", "[s]\n;A=1\n", "s", ";A", false, ""},
    {"key without equals reads as missing", "[s]\nA\n", "s", "A", false, ""},
    {"key without equals hides a later one", "[s]\nA\nA=2\n", "s", "A", false, ""},
    {"empty key name finds nothing", "[s]\n=v\n", "s", "", false, ""},
    {"lines before first section unreachable", "A=1\n[s]\nB=2\n", "s", "A", false, ""},
    {"bracket without close is a key line", "[s]\n[x=1\n", "s", "[x", true, "1"},
    {"section name between first and last bracket", "[a]b]\nK=v\n", "a]b", "K", true, "v"},
    {"section name not trimmed inside brackets", "[ s ]\nK=v\n", "s", "K", false, ""},
    {"text after the bracket ignored", "[s] trailing\nK=v\n", "s", "K", true, "v"},
    {"CR LF line ends", "[s]\r\nK=v\r\n", "s", "K", true, "v"},
    {"CR line ends", "[s]\rK=v\rL=w\r", "s", "L", true, "w"},
    {"no final line end", "[s]\nK=v", "s", "K", true, "v"},
    {"control-Z trimmed", "[s]\nK=v\x1a\n", "s", "K", true, "v"},
    {"indented header", "   [s]\nK=v\n", "s", "K", true, "v"},
    {"byte-order mark skipped", "\xEF\xBB\xBF[s]\nK=v\n", "s", "K", true, "v"},
    {"empty section name", "[]\nK=v\n", "", "K", true, "v"},
};

// Needs no scratch folder, because the texts are parsed in memory and the cached file is not
// involved.
class IniRead : public ::testing::TestWithParam<read_case> {};

TEST_P(IniRead, FindsValueAsThePrivateProfileFunctionsDo) {
    const read_case &c = GetParam();
    ini_document doc;
    ini_parse(c.text, doc);
    // A marker that is no row's expected value. When the lookup fails it must still be there, so
    // callers may put a default in the variable before they read.
    std::string value = "untouched";
    bool found = ini_doc_read(doc, c.section, c.key, value);
    EXPECT_EQ(found, c.found);
    // Found and empty are different results: "Key=" gives true with an empty value, while a
    // missing key gives false and leaves the marker.
    if (c.found)
        EXPECT_EQ(value, c.value);
    else
        EXPECT_EQ(value, "untouched");
}

INSTANTIATE_TEST_SUITE_P(Cases, IniRead, ::testing::ValuesIn(read_cases),
                         [](const ::testing::TestParamInfo<read_case> &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "CR LF line ends" becomes "CR_LF_line_ends". The cast to
                             // unsigned char is needed because std::isalnum is undefined for
                             // negative values other than EOF.
                             std::string n;
                             for (const char *p = info.param.name; *p; p++)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// ---------------------------------------------------------------------------------------------------------
// Edits: one table of an INI text, one operation and the text written back.

enum edit_op { OP_WRITE, OP_DELETE_KEY, OP_DELETE_SECTION };

// The two deletions use fewer fields: deleting a key leaves value null, and deleting a section
// leaves both key and value null.
struct edit_case {
    const char *name;
    const char *before;
    edit_op op;
    const char *section;
    const char *key;
    const char *value;
    // 1 when the text was changed. 0 covers both a refused write and a deletion that found
    // nothing, and in those rows the text after equals the text before.
    int result;         // the operation's return
    const char *after;  // the text written back
};

// Expected texts are complete, so damage to a neighbouring line shows up as well. A new key goes
// after the last non-blank line of its section: with "A=1", a blank line and then "[t]", the key C
// lands directly below A=1 and the blank line keeps separating the sections. Quotes are added only
// where reading would otherwise strip something: 'x' is stored as "'x'", but a value with a quote
// at one end only is stored as it is.
const edit_case edit_cases[] = {
    {"replace in place keeps other lines", "; head\r\n[s]\r\nA=1\r\n; note\r\nB=2\r\n", OP_WRITE, "s", "a", "9", 1,
     "; head\r\n[s]\r\nA=9\r\n; note\r\nB=2\r\n"},
    {"replace keeps stored spelling", "[s]\r\n  MyKey  =  old\r\n", OP_WRITE, "S", "MYKEY", "new", 1,
     "[s]\r\nMyKey=new\r\n"},
    {"replace first of duplicates", "[s]\r\nA=1\r\nA=2\r\n", OP_WRITE, "s", "A", "3", 1,
     "[s]\r\nA=3\r\nA=2\r\n"},
    {"new key appended to its section", "[s]\r\nA=1\r\n\r\n[t]\r\nB=2\r\n", OP_WRITE, "s", "C", "3", 1,
     "[s]\r\nA=1\r\nC=3\r\n\r\n[t]\r\nB=2\r\n"},
    {"new key after a comment at the section end", "[s]\r\nA=1\r\n; end\r\n", OP_WRITE, "s", "C", "3", 1,
     "[s]\r\nA=1\r\n; end\r\nC=3\r\n"},
    {"missing section appended after a blank line", "[s]\r\nA=1\r\n", OP_WRITE, "t", "B", "2", 1,
     "[s]\r\nA=1\r\n\r\n[t]\r\nB=2\r\n"},
    {"no second blank line before an appended section", "[s]\r\nA=1\r\n\r\n", OP_WRITE, "t", "B", "2", 1,
     "[s]\r\nA=1\r\n\r\n[t]\r\nB=2\r\n"},
    {"first write into an empty text", "", OP_WRITE, "s", "A", "1", 1, "[s]\r\nA=1\r\n"},
    {"requested names trimmed", "", OP_WRITE, " s ", " A ", "1", 1, "[s]\r\nA=1\r\n"},
    {"key without value gets one", "[s]\r\nA\r\n", OP_WRITE, "s", "A", "1", 1, "[s]\r\nA=1\r\n"},
    {"empty value written as is", "[s]\r\nA=1\r\n", OP_WRITE, "s", "A", "", 1, "[s]\r\nA=\r\n"},
    {"value with leading blanks quoted", "", OP_WRITE, "s", "A", "  x", 1, "[s]\r\nA=\"  x\"\r\n"},
    {"value with trailing blank quoted", "", OP_WRITE, "s", "A", "x ", 1, "[s]\r\nA=\"x \"\r\n"},
    {"value in quotes quoted again", "", OP_WRITE, "s", "A", "'x'", 1, "[s]\r\nA=\"'x'\"\r\n"},
    {"value with one quote written as is", "", OP_WRITE, "s", "A", "\"x", 1, "[s]\r\nA=\"x\r\n"},
    {"LF text written back with CR LF", "[s]\nA=1\n", OP_WRITE, "s", "B", "2", 1, "[s]\r\nA=1\r\nB=2\r\n"},
    {"value with line break refused", "[s]\r\nA=1\r\n", OP_WRITE, "s", "A", "x\ny", 0, "[s]\r\nA=1\r\n"},
    {"key with equals refused", "[s]\r\n", OP_WRITE, "s", "A=B", "1", 0, "[s]\r\n"},
    {"key beginning with a bracket refused", "[s]\r\n", OP_WRITE, "s", "[x]", "1", 0, "[s]\r\n"},
    {"key beginning with a semicolon refused", "[s]\r\n", OP_WRITE, "s", ";x", "1", 0, "[s]\r\n"},
    {"empty key refused", "[s]\r\n", OP_WRITE, "s", "  ", "1", 0, "[s]\r\n"},
    {"section with line break refused", "", OP_WRITE, "s\nt", "A", "1", 0, ""},
    {"delete key removes its line", "[s]\r\nA=1\r\n; c\r\nB=2\r\n", OP_DELETE_KEY, "S", "a", nullptr, 1,
     "[s]\r\n; c\r\nB=2\r\n"},
    {"delete missing key changes nothing", "[s]\r\nA=1\r\n", OP_DELETE_KEY, "s", "Z", nullptr, 0,
     "[s]\r\nA=1\r\n"},
    {"delete section with all its lines", "[s]\r\nA=1\r\n\r\n[t]\r\n; c\r\nB=2\r\n\r\n[u]\r\nC=3\r\n",
     OP_DELETE_SECTION, "T", nullptr, nullptr, 1, "[s]\r\nA=1\r\n\r\n[u]\r\nC=3\r\n"},
    {"delete only the first section of a name", "[s]\r\nA=1\r\n[s]\r\nB=2\r\n", OP_DELETE_SECTION, "s", nullptr,
     nullptr, 1, "[s]\r\nB=2\r\n"},
    {"delete missing section changes nothing", "[s]\r\nA=1\r\n", OP_DELETE_SECTION, "t", nullptr, nullptr, 0,
     "[s]\r\nA=1\r\n"},
    {"comments and unreachable lines kept", ";top\r\nX=1\r\n[s]\r\n;c\r\nA=1\r\n", OP_WRITE, "s", "A", "2", 1,
     ";top\r\nX=1\r\n[s]\r\n;c\r\nA=2\r\n"},
    {"byte-order mark kept", "\xEF\xBB\xBF[s]\r\nA=1\r\n", OP_WRITE, "s", "A", "2", 1,
     "\xEF\xBB\xBF[s]\r\nA=2\r\n"},
};

class IniEdit : public ::testing::TestWithParam<edit_case> {};

TEST_P(IniEdit, WritesBackTheExpectedText) {
    const edit_case &c = GetParam();
    ini_document doc;
    ini_parse(c.before, doc);
    // Starts at 0, the value for "nothing done", so an operation that the switch below does not
    // handle cannot pass for a success.
    int result = 0;
    switch (c.op) {
    case OP_WRITE: result = ini_doc_write(doc, c.section, c.key, c.value); break;
    case OP_DELETE_KEY: result = ini_doc_delete_key(doc, c.section, c.key); break;
    case OP_DELETE_SECTION: result = ini_doc_delete_section(doc, c.section); break;
    }
    EXPECT_EQ(result, c.result);
    // Compared for refused operations too, which shows that a return of 0 left the document as it
    // was.
    EXPECT_EQ(ini_serialise(doc), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniEdit, ::testing::ValuesIn(edit_cases),
                         [](const ::testing::TestParamInfo<edit_case> &info) {
                             // Same conversion as for the read cases. The two suites have
                             // different names, so a row name such as "requested names trimmed"
                             // may occur in both tables.
                             std::string n;
                             for (const char *p = info.param.name; *p; p++)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// Values the writer has to protect read back exactly as they were written.
TEST(IniDocument, AwkwardValuesReadBackAsWritten) {
    // Each of these could be changed by the reader's trimming of blanks or its removal of one
    // quote pair, or holds a character with a meaning elsewhere in the format. For example ''
    // stored bare would read back as an empty value.
    const char *values[] = {"  lead", "trail  ", " both ", "\"q\"", "'q'", "\"", "''", "a\"b", "x=y;z", "\t"};
    ini_document doc;
    ini_parse("", doc);
    // The same document is used throughout: the first pass creates the section and key, and later
    // passes replace a value that may itself have been stored in quotes.
    for (const char *v : values) {
        ASSERT_EQ(ini_doc_write(doc, "s", "K", v), 1) << v;
        // Parsing the written text into a second document makes the value pass through the stored
        // form. Reading from doc itself would not show whether the quotes survive on disk.
        ini_document reread;
        ini_parse(ini_serialise(doc), reread);
        std::string got;
        ASSERT_TRUE(ini_doc_read(reread, "s", "K", got));
        EXPECT_EQ(got, v);
    }
}

// A text without edits is written back line for line (only the line ends become CR LF).
TEST(IniDocument, UnchangedTextRoundTrips) {
    // Holds the lines that are easily lost or tidied up: text before the first section, blank
    // lines in a row, a key without an equals sign, an empty section and an unclosed bracket. "K =
    // v" keeps its blanks here because only a written key is put into the tight form K=v.
    const std::string text = ";comment\r\nloose line\r\n\r\n[a]\r\nK = v\r\n\r\n; c\r\nK2\r\n\r\n\r\n[b]\r\n[x\r\n";
    ini_document doc;
    ini_parse(text, doc);
    EXPECT_EQ(ini_serialise(doc), text);
}

// After the first of two duplicate keys (or sections) is deleted, the second one is found.
TEST(IniDocument, DeletingFirstDuplicateUncoversSecond) {
    ini_document doc;
    // Two kinds of duplicates in one text: A and a inside the first section, and the sections [s]
    // and [S]. C can be reached only once the whole first section is gone.
    ini_parse("[s]\nA=1\nB=0\na=2\n[S]\nC=3\n", doc);
    std::string v;
    ASSERT_EQ(ini_doc_delete_key(doc, "s", "A"), 1);
    ASSERT_TRUE(ini_doc_read(doc, "s", "A", v));
    EXPECT_EQ(v, "2");
    ASSERT_EQ(ini_doc_delete_section(doc, "s"), 1);
    // B stood in the deleted section only, so it must not be found through an entry left over from
    // before the deletion.
    EXPECT_FALSE(ini_doc_read(doc, "s", "B", v));
    ASSERT_TRUE(ini_doc_read(doc, "s", "C", v));
    EXPECT_EQ(v, "3");
    // Writing after the deletion goes into the uncovered section.
    ASSERT_EQ(ini_doc_write(doc, "s", "D", "4"), 1);
    EXPECT_EQ(ini_serialise(doc), "[S]\r\nC=3\r\nD=4\r\n");
}

// A deleted section is written again as a new one at the end.
TEST(IniDocument, SectionWrittenAfterDeletionIsAppended) {
    ini_document doc;
    // Section a stands first here but comes back last, after b and a separating blank line, so its
    // old position is not remembered.
    ini_parse("[a]\r\nX=1\r\n[b]\r\nY=2\r\n", doc);
    ASSERT_EQ(ini_doc_delete_section(doc, "a"), 1);
    ASSERT_EQ(ini_doc_write(doc, "a", "Z", "3"), 1);
    EXPECT_EQ(ini_serialise(doc), "[b]\r\nY=2\r\n\r\n[a]\r\nZ=3\r\n");
}

// A settings file with one key per layer: every key of a large file is found, duplicates resolve to the first.
TEST(IniDocument, LargeFileEveryKeyFound) {
    const int n = 20000;
    std::string text = "[Layers]\r\n";
    for (int i = 0; i < n; i++)
        text += "Layer_" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    // Differs from Layer_5 in case only and comes last. The loop below would read "duplicate"
    // instead of "5" if a later key replaced an earlier one.
    text += "layer_5=duplicate\r\n";
    ini_document doc;
    ini_parse(text, doc);
    std::string v;
    // Asks with LAYER_ and layers while the text has Layer_ and Layers, so every one of the 20000
    // lookups also depends on case folding.
    for (int i = 0; i < n; i++) {
        ASSERT_TRUE(ini_doc_read(doc, "layers", ("LAYER_" + std::to_string(i)).c_str(), v));
        ASSERT_EQ(v, std::to_string(i));
    }
    // Removes the 10000 even numbers, which moves the remaining lines. Afterwards 4 and 6 must be
    // gone and 5 between them must still give its own value, so lookups have to stay in step with
    // the shifted lines.
    for (int i = 0; i < n; i += 2)
        ASSERT_EQ(ini_doc_delete_key(doc, "Layers", ("Layer_" + std::to_string(i)).c_str()), 1);
    ASSERT_TRUE(ini_doc_read(doc, "Layers", "Layer_4", v) == false);
    ASSERT_TRUE(ini_doc_read(doc, "Layers", "Layer_5", v));
    EXPECT_EQ(v, "5");
    ASSERT_TRUE(ini_doc_read(doc, "Layers", "Layer_6", v) == false);
}

// ---------------------------------------------------------------------------------------------------------
// The cached file.

TEST_F(IniFileTest, MissingFileReadsEmptyAndFirstWriteCreatesIt) {
    std::string path = file("new.ini");
    std::string v;
    EXPECT_FALSE(ini_read(path.c_str(), "s", "A", v));
    // Reading must not leave an empty file behind; only a flushed write creates one.
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(ini_write(path.c_str(), "s", "A", "1"), 1);
    ASSERT_EQ(ini_flush(path.c_str()), 1);
    EXPECT_EQ(read_text(path), "[s]\r\nA=1\r\n");
    // Flushing goes through a temporary file named after the target with ".~tmp" added, and a
    // successful flush must not leave it in the folder.
    EXPECT_FALSE(fs::exists(path + ".~tmp"));
}

// A null value deletes a key, and a null key as well deletes the section. At this level, deleting
// what is not there counts as success, while ini_doc_delete_key returns 0 for it.
TEST_F(IniFileTest, DeletingFromMissingFileCreatesNothing) {
    std::string path = file("none.ini");
    EXPECT_EQ(ini_write(path.c_str(), "s", "A", nullptr), 1);
    EXPECT_EQ(ini_write(path.c_str(), "s", nullptr, nullptr), 1);
    EXPECT_EQ(ini_flush_all(), 1);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(IniFileTest, WriteFailsWhenFolderMissing) {
    std::string path = (dir / "no_such_folder" / "x.ini").string();
    // The missing folder is reported by the write itself instead of at a later flush, where the
    // caller could no longer tell which write was lost.
    EXPECT_EQ(ini_write(path.c_str(), "s", "A", "1"), 0);
    EXPECT_EQ(ini_flush_all(), 1); // nothing was pending
    EXPECT_FALSE(fs::exists(dir / "no_such_folder"));
}

TEST_F(IniFileTest, WritesStayCachedUntilFlush) {
    std::string path = file("a.ini");
    write_text(path, "[s]\nA=1\n");
    ASSERT_EQ(ini_write(path.c_str(), "s", "A", "2"), 1);
    // The disk still has the old text while the read below already gives 2, so other programs see
    // a change only after a flush. The flush then rewrites every line with CR LF, including the
    // untouched header.
    EXPECT_EQ(read_text(path), "[s]\nA=1\n");
    std::string v;
    ASSERT_TRUE(ini_read(path.c_str(), "s", "A", v));
    EXPECT_EQ(v, "2");
    ASSERT_EQ(ini_flush(path.c_str()), 1);
    EXPECT_EQ(read_text(path), "[s]\r\nA=2\r\n");
}

TEST_F(IniFileTest, FlushOfAnotherFileLeavesCachedOnePending) {
    std::string a = file("a.ini"), b = file("b.ini");
    ASSERT_EQ(ini_write(a.c_str(), "s", "A", "1"), 1);
    // Nothing is pending for b, which counts as success. The call must neither write a as a side
    // effect nor create an empty b.
    EXPECT_EQ(ini_flush(b.c_str()), 1);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
}

TEST_F(IniFileTest, TakingUpAnotherFileFlushesThePrevious) {
    std::string a = file("a.ini"), b = file("b.ini");
    ASSERT_EQ(ini_write(a.c_str(), "s", "A", "1"), 1);
    std::string v;
    // Only one file is cached at a time, so even a read that finds nothing in b first has to write
    // out the pending change of a. Without that the change would be lost.
    EXPECT_FALSE(ini_read(b.c_str(), "s", "A", v));
    EXPECT_EQ(read_text(a), "[s]\r\nA=1\r\n");
    // And the first file reads back from disk when taken up again.
    ASSERT_TRUE(ini_read(a.c_str(), "S", "a", v));
    EXPECT_EQ(v, "1");
}

TEST_F(IniFileTest, SelectReloadsFileChangedOnDisk) {
    std::string path = file("a.ini");
    write_text(path, "[s]\nA=1\n");
    std::string v;
    ASSERT_TRUE(ini_read(path.c_str(), "s", "A", v));
    EXPECT_EQ(v, "1");
    // The text grows from 8 to 9 bytes.
    write_text(path, "[s]\nA=22\n"); // other size, so the change is seen whatever the clock resolution
    // The call to ini_select is the point at which the engine compares its cached copy with the
    // disk. No write is pending here, so the reload discards nothing.
    ini_select(path.c_str());
    ASSERT_TRUE(ini_read(path.c_str(), "s", "A", v));
    EXPECT_EQ(v, "22");
}

// A write that cannot complete leaves the old file whole and the changes pending.
TEST_F(IniFileTest, FailedFlushLeavesOldFileWhole) {
    std::string path = file("a.ini");
    write_text(path, "[s]\nA=1\n");
    ASSERT_EQ(ini_write(path.c_str(), "s", "A", "2"), 1);
    fs::create_directory(path + ".~tmp"); // the temporary file cannot be created
    // A file inside keeps the directory from being empty, so a plain remove of that name fails as
    // well and cannot clear the way for the temporary file.
    write_text(path + ".~tmp/keep", "x");
    EXPECT_EQ(ini_flush(path.c_str()), 0);
    EXPECT_EQ(read_text(path), "[s]\nA=1\n");
    fs::remove_all(path + ".~tmp");
    // No ini_write comes between the two flushes, so success with A=2 on disk proves that the
    // failed flush kept the change.
    EXPECT_EQ(ini_flush(path.c_str()), 1);
    EXPECT_EQ(read_text(path), "[s]\r\nA=2\r\n");
}

// A link planted under the temporary file's name is replaced, not followed; the file keeps its permissions.
TEST_F(IniFileTest, FlushNeverWritesThroughALinkAndKeepsPermissions) {
    std::string path = file("a.ini"), victim = file("victim.txt");
    write_text(victim, "precious");
    write_text(path, "[s]\nA=1\n");
    // This is mode 0640. A new file under the common umask of 022 would get 0644, so the check at
    // the end tells carried-over permissions from default ones.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(victim, path + ".~tmp");
    ASSERT_EQ(ini_write(path.c_str(), "s", "A", "2"), 1);
    ASSERT_EQ(ini_flush(path.c_str()), 1);
    EXPECT_EQ(read_text(victim), "precious");
    EXPECT_EQ(read_text(path), "[s]\r\nA=2\r\n");
    // symlink_status looks at the name itself. A plain exists would follow a link and report false
    // for one whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".~tmp")));
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileTest, AllNullWriteFlushes) {
    std::string path = file("a.ini");
    ASSERT_EQ(ini_write(path.c_str(), "s", "A", "1"), 1);
    // With every argument null the call names no file and writes out whatever is pending, so the
    // text is on disk without a call to ini_flush.
    EXPECT_EQ(ini_write(nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(read_text(path), "[s]\r\nA=1\r\n");
}

TEST_F(IniFileTest, PendingChangesReachDiskAtExit) {
    std::string path = file("exit.ini");
    // The statement runs in a child process, so the pending change exists only there and the
    // parent has nothing to flush. std::exit runs the exit handlers and the destructors of static
    // objects, which is where the change can still be written; an abrupt _exit would skip both.
    EXPECT_EXIT(
        {
            ini_write(path.c_str(), "s", "A", "1");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_text(path), "[s]\r\nA=1\r\n");
}

} // namespace
