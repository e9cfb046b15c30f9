// Launchers: Windows argument quoting and splitting, starting a recorder program whose arguments must arrive
// intact, the desktop's opener and its result codes, the AutoCAD shape-file refusal, copies, the registry
// reads, and dynamic libraries.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/launch.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"
#include "support/scratch.h"

namespace {

// ---------------------------------------------------------------------------------------------------------
// Quoting
// ---------------------------------------------------------------------------------------------------------

TEST(WindowsArguments, QuotingTable)
{
    // Quotes are added for an empty argument and for one with a blank, a tab or a quote.
    // Backslashes are doubled only where a quote follows, the closing one included. In a\"b the
    // single backslash becomes two and a third escapes the quote, which gives three in a row.
    struct {
        const char *argument;
        const char *quoted;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"C:\\My Maps\\site.shp", "\"C:\\My Maps\\site.shp\""},
        {"C:\\My Maps\\", "\"C:\\My Maps\\\\\""},   // a trailing backslash must not escape the closing quote
        {"C:\\plain\\", "C:\\plain\\"},             // no quotes, so backslashes stay as they are
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},               // a\"b: the backslash doubled, the quote escaped
        {"tab\there", "\"tab\there\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << c.argument;
}

TEST(WindowsArguments, SplittingTable)
{
    // The reverse of the quoting rules. Backslashes count as escapes only before a quote: a\\b
    // keeps both, while in "a\\" the pair yields one backslash and the quote closes. Two quotes in
    // a row inside quotes stand for one. In the last row the backslash before the final quote
    // escapes it, so the quote becomes part of the argument and the text ends with the quotes
    // still open.
    struct {
        const char *text;
        std::vector<std::string> argv;
    } cases[] = {
        {"", {}},
        {"  a  b ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"\"", {""}},
        {"a\\\\b", {"a\\\\b"}},
        {"\"a\\\\\" b", {"a\\", "b"}},
        {"a\\\"b", {"a\"b"}},
        {"\"x \"\"y\"\" z\"", {"x \"y\" z"}},
        {"/X=1 \"/OUT=C:\\My Maps\\\"", {"/X=1", "/OUT=C:\\My Maps\""}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv;
        split_argument_text(c.text, argv);
        EXPECT_EQ(argv, c.argv) << c.text;
    }
}

TEST(WindowsArguments, CommandLineSplitsBackIntoTheSameArguments)
{
    // Chosen so that each argument needs a different part of the rules: an empty one, backslashes
    // at the end with and without blanks, embedded quotes, and a backslash directly before a
    // quote. Comparing the whole vector also catches arguments that were merged or split.
    const std::vector<std::string> argv = {
        "C:\\Program Files\\Viewer\\view.exe", "C:\\My Maps\\site.shp", "", "trailing\\", "in \"quotes\"",
        "back\\\\slashes\\\\", "\\\"", "tab\tand space ", "\\\\server\\share\\a b\\",
    };
    std::string line = build_windows_command_line(argv);
    std::vector<std::string> back;
    split_argument_text(line.c_str(), back);
    EXPECT_EQ(back, argv) << line;
}

// ---------------------------------------------------------------------------------------------------------
// Starting programs
// ---------------------------------------------------------------------------------------------------------

// Registry that the tests fill: key -> default value.
struct fake_key {
    // Compared exactly, case included, so tests must write the key just as the code under test
    // asks for it.
    std::string subkey;
    std::string value;
};
// Global because the reader below is a plain function without a context argument. Launch::SetUp
// empties it, so a test starts with no keys.
std::vector<fake_key> fake_registry;

// Answers for the classes root only and returns -1 for any other root or an unknown key, leaving
// value_type and result untouched. The caller must therefore set its own defaults before or after
// a miss.
int fake_registry_reader(int root, const char *subkey, int *value_type, char *result, int size)
{
    for (const fake_key &k : fake_registry) {
        if (root == PLATFORM_HKEY_CLASSES_ROOT && k.subkey == subkey) {
            std::strncpy(result, k.value.c_str(), static_cast<size_t>(size));  // may leave it unterminated
            *value_type = 1;
            return 1;
        }
    }
    return -1;
}

// The three vectors grow together, so the same index in each belongs to one message box, and the
// size of texts is the number of boxes shown.
struct recorded_boxes {
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    std::vector<int> types;
};
recorded_boxes boxes;

// Stands in for the user: it stores the box and returns the default answer at once, so a test that
// triggers a message does not wait for a click.
int record_box(void *, const char *text, const char *caption, int type, int default_answer)
{
    boxes.texts.emplace_back(text);
    boxes.captions.emplace_back(caption);
    boxes.types.push_back(type);
    return default_answer;
}

// Puts the process-wide hooks of the launchers under the test's control. The registry, the message
// boxes and the desktop's opener are replaced, and started programs are the recorder, which writes
// down its arguments for recorded_argv() to read.
class Launch : public ScratchTest {
protected:
    void SetUp() override
    {
        // Must run first, because scratch_file() is used further down to name the record.
        ScratchTest::SetUp();
        boxes = recorded_boxes();
        fake_registry.clear();
        platform_set_registry_reader(fake_registry_reader);
        platform_frontend f = {};
        f.message_box = record_box;
        platform_set_frontend(&f);
        record = scratch_file("argv.record");
        // The recorder is a separate process, so it learns the name of its output file through the
        // environment it inherits.
        setenv("ARGV_RECORD_FILE", record.c_str(), 1);
        // An exit code left in the environment would make the recorder report a failure in a test
        // that expects success.
        unsetenv("ARGV_RECORD_EXIT");
        // The recorder takes the place of the desktop's opener, so opening a document starts no
        // real application and shows exactly what the opener would have been given.
        platform_set_document_opener(ARGV_RECORDER_PATH);
        output_reset();
        // Some tests switch tracing on; the earlier setting is kept so that TearDown can put it
        // back.
        saved_trace = diagnostic_settings.trace;
    }
    // Undoes everything here rather than at the end of a test, because a failed ASSERT leaves the
    // test body early. That is why PLANDOR_HOME is cleared too, although a single test sets it.
    void TearDown() override
    {
        output_reset();
        diagnostic_settings.trace = saved_trace;
        platform_set_document_opener(nullptr);
        platform_set_registry_reader(nullptr);
        platform_set_frontend(nullptr);
        unsetenv("ARGV_RECORD_FILE");
        unsetenv("ARGV_RECORD_EXIT");
        unsetenv("PLANDOR_HOME");
        ScratchTest::TearDown();
    }
    // The arguments the recorder received, once it has written them (a program started without waiting
    // gets up to 30 seconds); empty when nothing was recorded.
    std::vector<std::string> recorded_argv(bool wait = true)
    {
        // Polls every 10 ms, 3000 times at most. Callers pass false when the program has already
        // been waited for, or when nothing should have been started and waiting would only cost
        // the full time.
        for (int i = 0; wait && i < 3000 && !path_exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string text;
        std::vector<std::string> argv;
        if (!read_text_file(record, text))
            return argv;
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            // The record holds each argument followed by a zero byte, so an empty argument is not
            // lost: "a", zero, zero, "b", zero gives a, an empty string and b.
            if (text[i] == '\0') {
                argv.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        }
        // Removed once read, so that the next call waits for a new record and does not return the
        // old one. Tests that start several programs in a loop depend on this.
        std::remove(record.c_str());
        return argv;
    }
    std::string record;
    int saved_trace = 0;
};

TEST_F(Launch, StartedProgramGetsEveryArgumentIntact)
{
    // The last two entries would be changed by a shell, which expands $HOME, runs `x` and treats ;
    // and | as separators, and which may replace *.dwg by file names. They arrive intact only if
    // the program is started directly.
    const std::vector<std::string> argv = {
        ARGV_RECORDER_PATH, "C:\\My Maps\\site.shp", "with \"quotes\"", "", "trailing\\", "$HOME;`x`|y", "*.dwg",
    };
    platform_process process;
    int error = -1;
    ASSERT_EQ(platform_start_program(argv, nullptr, &process, &error), 1);
    EXPECT_EQ(error, 0);
    int exit_code = -1;
    // Once the program has ended its record is complete, so recorded_argv() below need not poll.
    ASSERT_EQ(platform_wait_program(&process, &exit_code), 1);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(recorded_argv(false), argv);
}

TEST_F(Launch, StartedProgramInheritsOnlyTheStandardHandlesAndGetsItsFolder)
{
    // Without the close-on-exec flag a plain fork and exec would hand this descriptor on, so the
    // start itself has to keep it from the new program.
    std::FILE *open_file = std::fopen(scratch_file("held.txt").c_str(), "w");  // not close-on-exec
    ASSERT_NE(open_file, nullptr);
    setenv("ARGV_RECORD_FDS", "1", 1);
    // The blank in the folder name checks that it is passed on as one piece.
    std::string folder = scratch().path() + "/work dir";
    ASSERT_EQ(make_folder(folder.c_str()), 0);
    // A relative record name lands in the working folder the program was started in.
    setenv("ARGV_RECORD_FILE", "relative.record", 1);
    platform_process process;
    int error = 0;
    ASSERT_EQ(platform_start_program({ARGV_RECORDER_PATH}, folder.c_str(), &process, &error), 1);
    int exit_code = -1;
    ASSERT_EQ(platform_wait_program(&process, &exit_code), 1);
    // Closed only after the program has ended, so the descriptor was open during the whole start.
    std::fclose(open_file);
    unsetenv("ARGV_RECORD_FDS");
    EXPECT_EQ(exit_code, 0);
    // recorded_argv() runs in the test's own working folder and needs the full path to the
    // relative record. The entry "fds=" with nothing after it means that the recorder found no
    // extra descriptors.
    record = folder + "/relative.record";
    EXPECT_EQ(recorded_argv(false), (std::vector<std::string>{ARGV_RECORDER_PATH, "fds="}));
}

TEST_F(Launch, OpenerNeverTakesADocumentNameAsAnOption)
{
    std::string document = scratch().write("-x.txt", "x");
    char here[PATH_SIZE];
    ASSERT_EQ(platform_current_folder(here, PATH_SIZE), 1);
    // Changes into the folder so that the name can be given without a path and really begins with
    // a dash. The working folder belongs to the whole process, so it is put back before the
    // results are checked.
    ASSERT_EQ(chdir(scratch().path().c_str()), 0);
    int result = platform_open_document(nullptr, "-x.txt", "", nullptr);
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(result, PLATFORM_SHELL_OK);
    // The "./" in front still names the same file but no longer looks like an option to the
    // opener.
    EXPECT_EQ(recorded_argv(), (std::vector<std::string>{ARGV_RECORDER_PATH, "./-x.txt"}));
}

TEST_F(Launch, MissingProgramIsAFailureWithAReason)
{
    platform_process process;
    int error = 0;
    std::vector<std::string> argv = {scratch_file("no such program")};
    // The start must report the failure itself, with a reason in error and an id of 0, so the
    // caller has no process to wait for.
    EXPECT_EQ(platform_start_program(argv, nullptr, &process, &error), 0);
    EXPECT_NE(error, 0);
    EXPECT_EQ(process.id, 0);
}

TEST_F(Launch, ViewerStartsOnTheDocumentWithItsArguments)
{
    std::string document = scratch().write("My Maps/site plan.shp", "x");
    // The document is passed as one argument despite its blanks, whereas the last parameter is
    // argument text and is split: /zoom "a b" gives two arguments, placed after the document. The
    // launcher does not wait, so recorded_argv() polls.
    EXPECT_NE(launch_program_with_document(nullptr, ARGV_RECORDER_PATH, document.c_str(), "/zoom \"a b\""), 0);
    EXPECT_EQ(recorded_argv(), (std::vector<std::string>{ARGV_RECORDER_PATH, document, "/zoom", "a b"}));
}

TEST_F(Launch, BareDocumentNameIsLookedForInTheProgramFolder)
{
    // This variable decides what counts as the program folder, so the list file written below is
    // found there although the test's working folder is a different one.
    setenv("PLANDOR_HOME", scratch().path().c_str(), 1);
    scratch().write("full_apps_list.txt", "ACAD\r\n");
    EXPECT_NE(launch_program_with_document(nullptr, ARGV_RECORDER_PATH, "full_apps_list.txt", ""), 0);
    std::vector<std::string> argv = recorded_argv();
    // ASSERT rather than EXPECT, because the next line would index past the end of a shorter
    // vector.
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[1], scratch().path() + PLATFORM_SEPARATOR + "full_apps_list.txt");
}

TEST_F(Launch, ProgramThatCannotStartIsTracedAndReported)
{
    diagnostic_settings.trace = 1;
    ASSERT_EQ(open_trace_file_at(scratch_file("trace").c_str()), 1);
    std::string missing = scratch_file("viewer.exe");
    EXPECT_EQ(run_program_on_file(nullptr, "site.shp", missing.c_str()), 0);
    // The trace is closed before it is read, so that all of its text has reached the file. The
    // error in it is 2, the system's code for a file that does not exist.
    close_trace_file();
    std::string trace;
    ASSERT_TRUE(read_text_file(scratch_file("trace"), trace));
    EXPECT_NE(trace.find("createprocess error==2\r\n"), std::string::npos) << trace;
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find(missing), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(boxes.captions[0], "Plandor");
    EXPECT_EQ(boxes.types[0], PLATFORM_MB_OK | PLATFORM_MB_ICONINFORMATION);
}

TEST_F(Launch, ShellOpensTheDocumentOrReportsWhyNot)
{
    std::string document = scratch().write("out put.xyz", "1 2 3\r\n");
    // The opener reports its outcome only through its exit code, which the recorder is told to
    // return. The rows check how that code becomes a shell result and a message.
    struct {
        const char *name;
        const char *opener_exit;    // exit code of the desktop's opener
        int result;
        const char *message_part;   // in the message box; null: no box
    } cases[] = {
        {"opened", "0", PLATFORM_SHELL_OK, nullptr},
        {"no application", "3", PLATFORM_SHELL_NO_ASSOCIATION, "No Shapefile viewer application found."},
        // The opener says "not found" about a file that is there: its program is missing, not a success.
        {"program missing", "2", PLATFORM_SHELL_FILE_NOT_FOUND, "associated with the file was not found"},
    };
    for (const auto &c : cases) {
        // Cleared for each row, since the checks below count the boxes of this row alone.
        boxes = recorded_boxes();
        setenv("ARGV_RECORD_EXIT", c.opener_exit, 1);
        EXPECT_EQ(shell_open_document(nullptr, document.c_str(), ""), c.result) << c.name;
        // The recorder notes its arguments even when it exits with a failure code, so the document
        // can be checked in every row. Reading the record also removes it for the next row.
        std::vector<std::string> argv = recorded_argv();
        ASSERT_EQ(argv.size(), 2u) << c.name;
        EXPECT_EQ(argv[1], document) << c.name;
        if (c.message_part == nullptr) {
            EXPECT_TRUE(boxes.texts.empty()) << c.name;
        } else {
            ASSERT_EQ(boxes.texts.size(), 1u) << c.name;
            EXPECT_NE(boxes.texts[0].find(c.message_part), std::string::npos) << boxes.texts[0];
            EXPECT_EQ(boxes.captions[0], "Plandor");
        }
    }

    boxes = recorded_boxes();
    std::string missing = scratch_file("missing.xyz");
    // Gives the same result code as the row with the missing program, but a different message,
    // because this time the document itself is not there. The opener is not started at all, as the
    // empty record below shows.
    EXPECT_EQ(shell_open_document(nullptr, missing.c_str(), ""), PLATFORM_SHELL_FILE_NOT_FOUND);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("( File not found. )"), std::string::npos) << boxes.texts[0];
    EXPECT_TRUE(recorded_argv(false).empty());
}

TEST_F(Launch, NotepadIsTheDesktopsOpenerWhereThereIsNoNotepad)
{
    if (PLATFORM_IS_WINDOWS)
        GTEST_SKIP() << "Notepad exists";
    std::string document = scratch().write("report.txt", "x");
    // The program name is dropped and the document goes to the desktop's opener, so the recorder
    // is called with the document alone.
    EXPECT_NE(launch_program_with_document(nullptr, "Notepad.exe", document.c_str(), ""), 0);
    EXPECT_EQ(recorded_argv(), (std::vector<std::string>{ARGV_RECORDER_PATH, document}));
}

TEST_F(Launch, AutoCadShapeFilesAreNeverHandedToTheShell)
{
    std::string shp = scratch().write("site.shp", "x");
    // The extension in capitals must still lead to the .shx key of the registry.
    std::string shx = scratch().write("font.SHX", "x");
    // The decision needs both the extension and the registry's default value for it. The
    // compiled-shape value counts under .shx but not for a .shx file when it stands under .shp,
    // and a .dbf file is not affected by what .shp says.
    struct {
        const char *name;
        std::vector<fake_key> registry;
        std::string path;
        int autocad;
    } cases[] = {
        {"no registry entry", {}, shp, 0},
        {"shp as shape source", {{".shp", "AutoCADShapeSource"}}, shp, 1},
        {"value in another case", {{".shp", "autocadshapesource"}}, shp, 1},
        {"shp as a GIS file", {{".shp", "ArcGIS.shp"}}, shp, 0},
        {"shx compiled shape", {{".shx", "AutoCADCompiledShape"}}, shx, 1},
        {"shx value on the shp key only", {{".shp", "AutoCADCompiledShape"}}, shx, 0},
        {"other extension", {{".shp", "AutoCADShapeSource"}}, scratch_file("site.dbf"), 0},
    };
    for (const auto &c : cases) {
        fake_registry = c.registry;
        EXPECT_EQ(is_autocad_shape_file(c.path.c_str()), c.autocad) << c.name;
    }
    fake_registry = {{".shp", "AutoCADShapeSource"}};
    // An empty program name asks for the shell. The file is refused with 0, without starting the
    // opener and without showing a box; an empty document name below gives 0 as well.
    EXPECT_EQ(launch_program_with_document(nullptr, "", shp.c_str(), ""), 0);
    EXPECT_TRUE(recorded_argv(false).empty());
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(shell_open_document(nullptr, "", ""), 0);
}

TEST_F(Launch, RegistryReadsTerminateAndTrace)
{
    diagnostic_settings.trace = 1;
    ASSERT_EQ(open_trace_file_at(scratch_file("trace").c_str()), 1);
    // The 300 characters do not fit the 256-byte buffer, so the fake reader's strncpy leaves no
    // terminating zero and the code under test has to add it.
    fake_registry = {{".dwg", "AutoCAD.Drawing"}, {".long", std::string(300, 'v')}};
    char value[256];
    // The return is the length of the value, here 7 + 1 + 7 = 15. A missing key gives -1 and an
    // empty string, so the buffer never shows the value of the read before.
    EXPECT_EQ(reg_read_default(".dwg", value), 15);
    EXPECT_STREQ(value, "AutoCAD.Drawing");
    EXPECT_EQ(reg_read_default(".long", value), 255);  // cut and terminated within the 256 bytes
    EXPECT_EQ(reg_read_default(".none", value), -1);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(reg_key_exists(PLATFORM_HKEY_CLASSES_ROOT, ".dwg"), 1);
    // The same subkey under another root does not exist, which shows that the root is passed
    // through to the reader.
    EXPECT_EQ(reg_key_exists(PLATFORM_HKEY_CURRENT_USER, ".dwg"), 0);
    reg_key_ref key = {PLATFORM_HKEY_CLASSES_ROOT, ".gone"};
    int type = -1;
    EXPECT_EQ(reg_query_default_value(&key, &type, value), 0);
    close_trace_file();
    std::string trace;
    ASSERT_TRUE(read_text_file(scratch_file("trace"), trace));
    EXPECT_NE(trace.find("default value == AutoCAD.Drawing\r\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("FAILED : reg_query_default_value\r\n"), std::string::npos) << trace;

    // Without an installed reader the POSIX registry holds no keys.
    platform_set_registry_reader(nullptr);
    if (!PLATFORM_IS_WINDOWS) {
        EXPECT_EQ(reg_read_default(".shp", value), -1);
    }
}

TEST_F(Launch, ShellCopyReplacesAndReportsFailures)
{
    std::string source = scratch().write("a.dwg", "drawing");
    std::string target = scratch().write("b.dwg", "older");
    EXPECT_EQ(copy_file_shell(source.c_str(), target.c_str()), 0);
    std::string text;
    ASSERT_TRUE(read_text_file(target, text));
    EXPECT_EQ(text, "drawing");
    // Success is 0 and failures are any other value. The source is missing, then the target's
    // folder, then the source name is empty; the target read afterwards must still be whole, so a
    // failed copy may not empty it first.
    EXPECT_NE(copy_file_shell(scratch_file("none.dwg").c_str(), target.c_str()), 0);
    EXPECT_NE(copy_file_shell(source.c_str(), scratch_file("none/b.dwg").c_str()), 0);
    EXPECT_NE(copy_file_shell("", target.c_str()), 0);
    ASSERT_TRUE(read_text_file(target, text));
    EXPECT_EQ(text, "drawing");
}

TEST(ShellFailureText, ReasonsByResult)
{
    // The flag exists says whether the document is there. It separates the two rows with result 2:
    // without the file the document is at fault, with it the associated program.
    struct {
        int result;
        int exists;
        const char *part;
    } cases[] = {
        {31, 1, "No Shapefile viewer application found.\n\nSet entry in PLANDOR.INI\n\n[plndr]\n"
                "VIEWER={shapefile_viewer_path.exe}"},
        {2, 0, "\n\n( File not found. )"},
        {2, 1, "( The program associated with the file was not found. )"},
        {3, 0, "( Path not found. )"},
        {5, 1, "( Access denied. )"},
        {8, 1, "( Not enough memory. )"},
        {26, 1, "( Sharing violation. )"},
        {27, 1, "( The file association is incomplete. )"},
    };
    for (const auto &c : cases)
        EXPECT_NE(shell_failure_text(c.result, c.exists).find(c.part), std::string::npos) << c.result;
    // Result 0 gives a message but no reason in brackets. 33 gives no text, since shell results
    // above 32 mean success.
    EXPECT_EQ(shell_failure_text(0, 1).find("( "), std::string::npos);
    EXPECT_FALSE(shell_failure_text(0, 1).empty());
    EXPECT_EQ(shell_failure_text(33, 1), "");
}

TEST(DynamicLibraries, LoadFindAndFree)
{
    void *library = platform_load_library("libc.so.6");
    // The name belongs to glibc systems; elsewhere the test is skipped rather than failed.
    if (library == nullptr)
        GTEST_SKIP() << "no libc.so.6 here";
    using strlen_fn = size_t (*)(const char *);
    // The lookup returns an untyped address, so the caller must supply the right signature.
    // Calling strlen and getting 7 for "plandor" proves that the address is usable and not merely
    // non-null.
    auto fn = reinterpret_cast<strlen_fn>(platform_find_symbol(library, "strlen"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn("plandor"), 7u);
    EXPECT_EQ(platform_find_symbol(library, "no_such_symbol_in_libc"), nullptr);
    platform_free_library(library);
    EXPECT_EQ(platform_load_library("/no/such/libshiftlib.so"), nullptr);
    // An empty name has to be refused explicitly, because glibc's dlopen would answer it with a
    // handle to the running program.
    EXPECT_EQ(platform_load_library(""), nullptr);
}

}  // namespace
