// Trace, log and message output: the trace and log files, the message box through a recording front end,
// the log switches, the error box, and the front-end defaults.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"
#include "support/scratch.h"

namespace {

struct recorded_frontend {
    std::vector<std::string> messages;  // texts appended to the message box
    std::vector<std::string> errors;    // error boxes
    int beeps = 0;
    int clears = 0;
};
recorded_frontend recorded;

void record_message(const char *text) { recorded.messages.emplace_back(text); }
void record_error(const char *text) { recorded.errors.emplace_back(text); }
void record_beep(int) { ++recorded.beeps; }
void record_clear() { ++recorded.clears; }

class Output : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        saved_settings = diagnostic_settings;
        saved_batch_flags = working_batch_flags;
        const char *home = std::getenv("PLANDOR_HOME");
        had_home = home != nullptr;
        saved_home = had_home ? home : "";
        setenv("PLANDOR_HOME", scratch().path().c_str(), 1);
        recorded = recorded_frontend();
        platform_frontend f = {};
        f.append_message = record_message;
        f.error_box = record_error;
        f.beep = record_beep;
        f.clear_messages = record_clear;
        platform_set_frontend(&f);
        output_reset();
        diagnostic_settings.trace = 0;
        diagnostic_settings.Log = 0;
    }
    void TearDown() override
    {
        output_reset();
        platform_set_frontend(nullptr);
        diagnostic_settings = saved_settings;
        working_batch_flags = saved_batch_flags;
        if (had_home)
            setenv("PLANDOR_HOME", saved_home.c_str(), 1);
        else
            unsetenv("PLANDOR_HOME");
        ScratchTest::TearDown();
    }
    std::string read(const std::string &path) const
    {
        std::string text;
        read_text_file(path, text);
        return text;
    }
    std::string open_log()
    {
        std::string path = scratch_file("plandor.log");
        diagnostic_settings.Log = 1;
        EXPECT_EQ(log_file_open(path.c_str()), 1);
        return path;
    }

    diagnostic_settings_rec saved_settings{};
    batch_working_flags_rec saved_batch_flags{};
    bool had_home = false;
    std::string saved_home;
};

TEST_F(Output, TraceOffCreatesNoFileAndWritesNothing)
{
    EXPECT_EQ(open_trace_file(), 0);
    trace_printf("value %d\n", 5);
    EXPECT_FALSE(path_exists(scratch_file("trace")));
}

TEST_F(Output, TraceFileHasTheVersionLineThenFlushedLines)
{
    scratch().write("trace", "old run\r\nold line\r\n");
    diagnostic_settings.trace = 1;
    ASSERT_EQ(open_trace_file(), 1);
    std::string path = scratch_file("trace");
    EXPECT_EQ(read(path), "szVersion==5.0,szRevision==A.08\r\n");
    trace_printf("run %d of %s\n", 1, "site.dwg");
    // Read while still open: each line is on disk at once.
    EXPECT_EQ(read(path), "szVersion==5.0,szRevision==A.08\r\nrun 1 of site.dwg\r\n");
    diagnostic_settings.trace = 0;
    trace_printf("not written\n");
    close_trace_file();
    EXPECT_EQ(read(path), "szVersion==5.0,szRevision==A.08\r\nrun 1 of site.dwg\r\n");
}

TEST_F(Output, LongTraceAndLogLinesAreWrittenWhole)
{
    diagnostic_settings.trace = 1;
    ASSERT_EQ(open_trace_file(), 1);
    std::string path = open_log();
    std::string layer(3000, 'L');
    trace_printf("layer %s\n", layer.c_str());
    log_printf("layer %s\n", layer.c_str());
    close_trace_file();
    log_file_close();
    EXPECT_EQ(read(scratch_file("trace")), "szVersion==5.0,szRevision==A.08\r\nlayer " + layer + "\r\n");
    EXPECT_EQ(read(path), "layer " + layer + "\r\n");
}

TEST_F(Output, LogFileIsNamedLikeTheProgramInTheProgramFolder)
{
    char path[PATH_SIZE];
    ASSERT_EQ(log_file_default_path(path), 1);
    char program[PATH_SIZE];
    ASSERT_EQ(platform_program_path(program, PATH_SIZE), 1);
    char base[PATH_SIZE];
    path_base_name(program, base);
    EXPECT_EQ(std::string(path), scratch().path() + PLATFORM_SEPARATOR + base + ".log");
    diagnostic_settings.Log = 1;
    ASSERT_EQ(log_file_open(path), 1);
    log_printf("Start: %s\n", "now");
    log_file_close();
    EXPECT_EQ(read(path), "Start: now\r\n");
}

TEST_F(Output, MessageReachesTheBoxAsCrLfAndTheLogAsOneLine)
{
    std::string path = open_log();
    message_printf("Processing...\n");
    ASSERT_EQ(recorded.messages.size(), 1u);
    EXPECT_EQ(recorded.messages[0], "Processing...\r\n");
    EXPECT_STREQ(message_buffer, "Processing...\r\n");
    EXPECT_EQ(message_counter, 1);
    EXPECT_EQ(read(path), "Processing...\r\n");
    message_append("a\r\nb\n");
    EXPECT_EQ(recorded.messages[1], "a\r\nb\r\n");  // a pair already there stays one pair
    EXPECT_EQ(read(path), "Processing...\r\na\r\nb\r\n");
    EXPECT_EQ(message_counter, 2);
}

TEST_F(Output, LogSwitchesDecideWhetherMessagesAreLogged)
{
    struct {
        const char *name;
        int log_setting;
        int batch;
        int level;
        int log_switch;
        bool logged;
    } cases[] = {
        {"interactive", 1, 0, 1, 0, true},
        {"interactive, level 0 means nothing outside batch", 1, 0, 0, 0, true},
        {"batch /LOG=1", 2, 1, 1, 0, true},
        {"batch /LOG=0", 2, 1, 0, 0, false},
        {"banner lines", 1, 0, 1, 1, false},
        {"log off", 0, 0, 1, 0, false},
    };
    for (const auto &c : cases) {
        output_reset();
        recorded = recorded_frontend();
        std::string path = open_log();
        diagnostic_settings.Log = c.log_setting;
        message_batch_mode = c.batch;
        log_level = c.level;
        message_log_switch = c.log_switch;
        message_printf("%s\n", "done");
        log_file_close();
        EXPECT_EQ(recorded.messages, std::vector<std::string>{"done\r\n"}) << c.name;
        EXPECT_EQ(read(path), c.logged ? "done\r\n" : "") << c.name;
    }
}

TEST_F(Output, OverlongAndLineFeedHeavyMessagesAreCutSafely)
{
    struct {
        const char *name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"long", std::string(600, 'x'), std::string(511, 'x')},
        {"line feeds", std::string(400, '\n'), [] {
             std::string s;
             for (int i = 0; i < 255; ++i)
                 s += "\r\n";
             return s;
         }()},
        {"pair at the edge", std::string(510, 'y') + "\nz", std::string(510, 'y')},
        {"exactly full", std::string(509, 'w') + "\n", std::string(509, 'w') + "\r\n"},
    };
    for (const auto &c : cases) {
        recorded = recorded_frontend();
        message_append(c.text.c_str());
        ASSERT_EQ(recorded.messages.size(), 1u) << c.name;
        EXPECT_EQ(recorded.messages[0], c.expected) << c.name;
    }
    recorded = recorded_frontend();
    std::string huge(5000, 'h');
    message_printf("%s", huge.c_str());
    ASSERT_EQ(recorded.messages.size(), 1u);
    EXPECT_EQ(recorded.messages[0], std::string(511, 'h'));
}

TEST_F(Output, MessageClearEmptiesTheBufferAndTheBox)
{
    message_printf("x\n");
    message_clear();
    EXPECT_STREQ(message_buffer, "");
    EXPECT_EQ(recorded.clears, 1);
}

TEST_F(Output, ErrorBoxBeepsAndShowsOrPrints)
{
    error_box("Cannot open site.dwg", 1);
    EXPECT_EQ(recorded.beeps, 1);
    EXPECT_EQ(recorded.errors, std::vector<std::string>{"Cannot open site.dwg"});

    recorded = recorded_frontend();
    testing::internal::CaptureStdout();
    error_box("Batch failure", 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(recorded.beeps, 1);
    EXPECT_TRUE(recorded.errors.empty());
    EXPECT_EQ(out, "Batch failure\n");
}

TEST_F(Output, ErrorDisplayHidesTheBoxInAHiddenOrQuietBatch)
{
    struct {
        const char *name;
        int batch;
        int hidden;
        int level;
        bool shown;
    } cases[] = {
        {"interactive", 0, 1, 3, true},
        {"batch with window", 1, 0, 1, true},
        {"batch hidden", 1, 1, 1, false},
        {"batch level 3", 1, 0, 3, false},
    };
    for (const auto &c : cases) {
        recorded = recorded_frontend();
        message_batch_mode = c.batch;
        working_batch_flags.HideBatch = c.hidden;
        log_level = c.level;
        testing::internal::CaptureStdout();
        error_display("Error text", 1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(recorded.errors.size(), c.shown ? 1u : 0u) << c.name;
        EXPECT_EQ(out, c.shown ? "" : "Error text\n") << c.name;
        EXPECT_EQ(recorded.beeps, 1) << c.name;
    }
}

TEST_F(Output, TerminalDefaultsNeverWaitAndGiveTheDefaultAnswer)
{
    platform_set_frontend(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform_message_box(nullptr, "Replace the file?", "Plandor", PLATFORM_MB_YESNOCANCEL, PLATFORM_IDNO),
              PLATFORM_IDNO);
    EXPECT_EQ(platform_ask_yes_no(nullptr, "Continue?", "Plandor", 1), 1);
    EXPECT_EQ(platform_ask_yes_no(nullptr, "Continue?", "Plandor", 0), 0);
    platform_error_box("broken\r\ndrawing");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Plandor: Replace the file?"), std::string::npos) << err;
    EXPECT_NE(err.find("Error: broken\ndrawing"), std::string::npos) << err;

    char text[64];
    EXPECT_GT(platform_load_string(STRING_PROGRAM_NAME, text, sizeof text), 0);
    EXPECT_STREQ(text, "Plandor");
    EXPECT_EQ(platform_load_string(99999, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

}  // namespace

namespace {

int fatal_code = -1;
void record_fatal(int code) { fatal_code = code; }

TEST(FatalExit, DefaultEndsTheProcessWithTheCodeAndAFrontEndCanTakeOver)
{
    platform_set_frontend(nullptr);
    EXPECT_EXIT(platform_fatal_exit(3), testing::ExitedWithCode(3), "");
    platform_frontend f = {};
    f.fatal_exit = record_fatal;
    platform_set_frontend(&f);
    platform_fatal_exit(2);
    platform_set_frontend(nullptr);
    EXPECT_EQ(fatal_code, 2);
}

}  // namespace
