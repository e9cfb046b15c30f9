// Batch run: the loop over the commands with a stand-in conversion: failures kept for the exit status, a
// refused command ending the run, warnings that never wait, the summary and log lines, the output name in
// an output folder, the command's clipping method and the text shape types.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/batch_args.h"
#include "app/batch_run.h"
#include "app/layer_patterns.h"
#include "app/startup.h"
#include "app/strings.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "engine/drawing.h"
#include "engine/layers.h"
#include "support/scratch.h"

namespace {

// What the stand-in conversion saw on each call, and what it answers.
struct conversion_call {
    std::string input;
    std::string output;
    int shape_type;
    int clip_lines;
    int clip_polygon;
    int explode;
    int three_d;
};
std::vector<conversion_call> calls;
std::vector<int> answers;     // result of call i; 0 past the end
int load_answer = 0;
int source_files = 0;
int output_files = 0;
int warnings = 0;
std::vector<std::string> boxes;
std::string run_input;
std::string run_output;

int fake_conversion(void *)
{
    calls.push_back({run_input, run_output, output_settings.ShapeType, area_settings.ClippingMethodLines,
                     area_settings.ClippingMethodPolygon, text_settings.ExplodeTextMethod, output_settings.flg3D});
    int r = calls.size() <= answers.size() ? answers[calls.size() - 1] : 0;
    if (r == 0) {
        source_files = 1;
        ++output_files;
    }
    return r;
}
int fake_load(void *) { return load_answer; }
void fake_paths(const char *input, const char *output)
{
    run_input = input;
    run_output = output;
}
int record_box(void *, const char *text, const char *, int, int default_answer)
{
    boxes.push_back(text);
    return default_answer;
}

class BatchRun : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        reset();
        drawing = scratch().write("d.dxf", "0\nEOF\n");
        std::strcpy(batch_log_path, scratch_file("plandor.log").c_str());
    }
    void TearDown() override
    {
        reset();
        platform_set_frontend(nullptr);
        ScratchTest::TearDown();
    }
    static void reset()
    {
        settings_reset();
        output_reset();
        batch_args_reset();
        batch_run_reset();
        startup_reset();
        layers_reset();
        drawing_reset();
        calls.clear();
        answers.clear();
        boxes.clear();
        load_answer = 0;
        source_files = output_files = warnings = 0;
        batch_no_window = 1;
        batch_engine_hooks = batch_engine_hooks_rec{};
        batch_engine_hooks.run_conversion = fake_conversion;
        batch_engine_hooks.load_drawing_for_display = fake_load;
        batch_engine_hooks.set_run_paths = fake_paths;
        batch_engine_hooks.source_files = &source_files;
        batch_engine_hooks.output_files = &output_files;
        batch_engine_hooks.warnings = &warnings;
        platform_frontend frontend = {};
        frontend.message_box = record_box;
        platform_set_frontend(&frontend);
    }
    // Expands the command-file lines, runs the batch; stdout into *said. The batch result.
    int run(const std::vector<std::string> &lines, std::string *said = nullptr)
    {
        batch_settings.command_file = lines.size() > 1;
        for (const std::string &line : lines) {
            std::vector<std::string> arguments;
            split_command_line(line.c_str(), arguments);
            expand_command_line(arguments, 0);
        }
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        start_batch_log();
        int result = run_batch();
        log_file_close();
        std::string out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        if (said != nullptr)
            *said = out;
        return result;
    }
    std::string log_text() const
    {
        std::string text;
        read_text_file(scratch_file("plandor.log"), text);
        return text;
    }
    std::string drawing;
};

TEST_F(BatchRun, EveryCommandRunsAndTheSummaryCountsThem)
{
    std::string said;
    EXPECT_EQ(run({"\"" + drawing + "\""}, &said), 0);
    EXPECT_EQ(batch_exit_status(), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].output, scratch_file("d_lin.shp"));
    EXPECT_EQ(calls[1].output, scratch_file("d_textx.shp"));
    EXPECT_NE(said.find("[1/2] /SHP=LIN "), std::string::npos) << said;
    EXPECT_NE(said.find("[2/2] /SHP=TEXTX "), std::string::npos) << said;
    EXPECT_NE(said.find("Warnings = 0.  Errors = 0."), std::string::npos) << said;
    EXPECT_NE(said.find("Translated 1 source files to 2 output files.\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("Press Exit"), std::string::npos);
    std::string log = log_text();
    EXPECT_EQ(log.rfind("Start: ", 0), 0u);
    EXPECT_NE(log.find("\r\nInput File:  " + drawing + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Output File: " + scratch_file("d_lin.shp") + "  (Polyline shapefile)\r\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find("(Polyline - Text Labels shapefile)"), std::string::npos);
    EXPECT_NE(log.find("\r\nEnd: "), std::string::npos);
}

TEST_F(BatchRun, AFailedConversionIsKeptThoughLaterCommandsSucceed)
{
    answers = {-30, 0, 0};
    std::string said;
    int result = run({"/SHP=pt \"" + drawing + "\"", "/SHP=lin \"" + drawing + "\"", "/SHP=pol \"" + drawing + "\""},
                     &said);
    EXPECT_EQ(calls.size(), 3u);  // a failed conversion does not stop the run
    EXPECT_EQ(result, -30);
    EXPECT_EQ(batch_exit_status(), 1);
    EXPECT_NE(said.find("Errors = 1."), std::string::npos) << said;
    EXPECT_NE(said.find("Batch failed: 1 of 3 commands did not complete."), std::string::npos) << said;
    EXPECT_NE(log_text().find("Batch failed: 1 of 3"), std::string::npos);
    EXPECT_NE(log_text().find("Command 1 did not complete (code -30)."), std::string::npos);
}

TEST_F(BatchRun, ARefusedCommandEndsTheRun)
{
    int result = run({"/SHP=pt \"" + drawing + "\"", "/SHP=lin \"" + scratch_file("missing.dxf") + "\"",
                      "/SHP=pol \"" + drawing + "\""});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].shape_type, 1);
    EXPECT_EQ(result, BATCH_FILE_MISSING);
    EXPECT_EQ(batch_exit_status(), 1);
    EXPECT_NE(log_text().find("File does not exist. ( " + scratch_file("missing.dxf") + " )"), std::string::npos);
}

TEST_F(BatchRun, DrawingsThatFailToLoadGiveNoSummary)
{
    load_answer = -5;
    std::string said;
    int result = run({"/SHP=pt \"" + drawing + "\"", "/SHP=lin \"" + drawing + "\""}, &said);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(result, -5);
    EXPECT_EQ(batch_exit_status(), 1);
    EXPECT_EQ(said.find("Translated"), std::string::npos) << said;
}

TEST_F(BatchRun, APenWarningIsEchoedCountedAndNeverWaits)
{
    std::string said;
    int result = run({"/LOG=3 /SHP=lin /P=300 \"" + drawing + "\""}, &said);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(result, 1);  // no failure: the warning count
    EXPECT_EQ(batch_exit_status(), 0);
    EXPECT_NE(said.find("\n\n\nWarning\nSwitch '/P=300' contained pen number out of range (-1 to 255).\n"
                        "Discarding this switch value.\n"),
              std::string::npos)
        << said;

    // With a window running the commands, a box appears below log level 3 and not at 3.
    reset();
    batch_no_window = 0;
    batch_settings.batch_mode = 1;
    batch_window_running = 1;
    for (int level : {1, 3}) {
        boxes.clear();
        log_level = level;
        testing::internal::CaptureStdout();
        warning_box(nullptr, "text", "Warning", 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(boxes.size(), level < 3 ? 1u : 0u) << level;
    }
}

TEST_F(BatchRun, AnOutputFolderThatCannotBeWrittenFailsTheCommand)
{
    std::string said;
    int result = run({"/SHP=lin \"" + drawing + "\" /no/such/folder/out.shp"}, &said);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(result, -1);
    EXPECT_EQ(batch_exit_status(), 1);
}

TEST_F(BatchRun, AnOutputFolderArgumentKeepsTheCommandsOwnName)
{
    std::string out_dir = scratch_file("out.dir");
    ASSERT_EQ(platform_make_folder(out_dir.c_str()), 1);
    std::vector<std::string> arguments = {"/SHP=lin", drawing, "roads.shp", out_dir};
    ASSERT_EQ(take_output_folder_argument(arguments), 1);
    expand_command_line(arguments, 0);
    std::vector<std::string> second = {drawing};
    expand_command_line(second, 0);
    testing::internal::CaptureStdout();
    run_batch();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].output, out_dir + "/roads.shp");
    EXPECT_EQ(calls[1].output, out_dir + "/d_lin.shp");
    EXPECT_EQ(calls[2].output, out_dir + "/d_textx.shp");
}

TEST(OutputFolderArgument, TakesOnlyAFolderWithAnExtension)
{
    const struct {
        std::vector<std::string> arguments;
        const char *folder;  // null: nothing taken
    } cases[] = {
        {{"d.dxf", "out.shp", "my.folder"}, "my.folder"},
        {{"d.dxf", "out.shp", "x.bln"}, nullptr},
        {{"d.dxf", "out.shp", "X.TXT"}, nullptr},
        {{"d.dxf", "out.shp", "folder"}, nullptr},
        {{"d.dxf", "/E=5", "my.folder"}, nullptr},
        {{"/E=5", "d.dxf", "my.folder"}, "my.folder"},
        {{"d.dxf", "my.folder"}, nullptr},
        {{"/SHP=LIN", "in.dwg", "out.dxf"}, "out.dxf"},
        {{"d.dxf", "out.shp", "-X"}, nullptr},
    };
    for (const auto &c : cases) {
        startup_reset();
        std::vector<std::string> arguments = c.arguments;
        int taken = take_output_folder_argument(arguments);
        EXPECT_EQ(taken, c.folder != nullptr ? 1 : 0) << c.arguments.back();
        if (c.folder != nullptr) {
            EXPECT_STREQ(output_folder_override.folder, c.folder);
            EXPECT_EQ(arguments.size(), c.arguments.size() - 1);
        } else {
            EXPECT_EQ(arguments, c.arguments);
        }
    }
    startup_reset();
}

// A resource loader that answers every string number with its number, so that the buffers can be told apart.
int numbered_strings(int id, char *buffer, int size)
{
    return std::snprintf(buffer, static_cast<size_t>(size), "string %d", id);
}

TEST(StringBuffers, EachLoaderKeepsItsOwnBuffer)
{
    platform_frontend frontend = {};
    frontend.load_string = numbered_strings;
    platform_set_frontend(&frontend);
    const char *a = load_string(135);
    const char *b = load_string_b(10);
    const char *c = load_string_c(8);
    EXPECT_STREQ(a, "string 135");
    EXPECT_STREQ(b, "string 10");
    EXPECT_STREQ(c, "string 8");
    EXPECT_STREQ(load_string_nl(175), "\nstring 175");
    load_string(137);
    EXPECT_STREQ(a, "string 137");  // the same loader overwrites its buffer
    EXPECT_STREQ(b, "string 10");
    platform_set_frontend(nullptr);
    // Without a front-end table the program's own texts are used.
    EXPECT_STREQ(load_string(175), "Error: Command line format incorrect");
    EXPECT_STREQ(load_string_b(10), "Plandor");
}

TEST(TranslationDefaults, HiddenBatchForcesNoNextButtonAndClosing)
{
    settings_reset();
    batch_args_reset();
    window_settings.HideBatch = 1;
    window_settings.ShowNextButton = 1;
    window_settings.ExitBatch = 0;
    batch_settings.batch_mode = 1;
    batch_settings.command_file = 1;
    attrib_name_list.count = 4;
    add_layer_pattern("Main*");
    TransAllLayers = LAYERS_SELECTED;
    reset_translation_defaults();
    EXPECT_EQ(working_batch_flags.HideBatch, 1);
    EXPECT_EQ(working_batch_flags.ShowNextButton, 0);
    EXPECT_EQ(working_batch_flags.ExitBatch, 1);
    EXPECT_EQ(batch_settings.batch_mode, 0);
    EXPECT_EQ(batch_settings.command_file, 0);
    EXPECT_EQ(attrib_name_list.count, 0);
    EXPECT_TRUE(layer_pattern_list.empty());
    EXPECT_EQ(TransAllLayers, LAYERS_VISIBLE);
    window_settings.HideBatch = 0;
    reset_translation_defaults();
    EXPECT_EQ(working_batch_flags.ShowNextButton, 1);
    EXPECT_EQ(working_batch_flags.ExitBatch, 0);
    settings_reset();
}

TEST_F(BatchRun, ClippingMethodGoesToTheOutputKindOfTheCommand)
{
    area_settings.ClippingMethodLines = 1;
    area_settings.ClippingMethodPolygon = 1;
    run({"/SHP=pol /RG=0,0,10,10 /RG_FLAGS=4 \"" + drawing + "\"", "/SHP=lin \"" + drawing + "\"",
         "/SHP=lin /RG_FLAGS=8 \"" + drawing + "\""});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].clip_polygon, 2);
    EXPECT_EQ(calls[0].clip_lines, 1);
    EXPECT_EQ(calls[1].clip_lines, 1);  // the next command does not inherit the switch
    EXPECT_EQ(calls[2].clip_lines, 3);
    EXPECT_EQ(calls[2].clip_polygon, 2);
}

TEST_F(BatchRun, TextShapeTypesSetExplodingAndZ)
{
    run({"/SHP=text /SHP=textx \"" + drawing + "\"", "/XYZ=raw /SHP=textz /SHP=textzx \"" + drawing + "\""});
    ASSERT_EQ(calls.size(), 4u);
    const int expected[4][3] = {{2, 0, 0}, {4, 1, 0}, {6, 0, 1}, {7, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].shape_type, expected[i][0]) << i;
        EXPECT_EQ(calls[i].explode, expected[i][1]) << i;
        EXPECT_EQ(calls[i].three_d, expected[i][2]) << i;
    }
    EXPECT_EQ(calls[2].output, scratch_file("d_textz.xyz"));
}

} // namespace
