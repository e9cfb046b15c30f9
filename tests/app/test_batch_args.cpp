// Batch command lines: the tokenizer, command files (LF and CR LF, comments, continuations, the end at an
// empty line, over-long lines), the expansion into one command per shape type, global switches, the checks
// of a command and the switches it writes into the settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/batch_args.h"
#include "app/batch_run.h"
#include "app/layer_patterns.h"
#include "app/startup.h"
#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "engine/drawing.h"
#include "engine/layers.h"
#include "support/dxf_builder.h"
#include "support/scratch.h"

namespace {

// Every message box the code under test shows: its text.
std::vector<std::string> boxes;
int record_box(void *, const char *text, const char *, int, int default_answer)
{
    boxes.push_back(text);
    return default_answer;
}

void reset_all()
{
    settings_reset();
    output_reset();
    batch_args_reset();
    batch_run_reset();
    startup_reset();
    layers_reset();
    drawing_reset();
    batch_engine_hooks = batch_engine_hooks_rec{};
    boxes.clear();
    platform_frontend frontend = {};
    frontend.message_box = record_box;
    platform_set_frontend(&frontend);
}

std::string joined(const std::vector<std::string> &argv)
{
    std::string out;
    for (const std::string &a : argv)
        out += (out.empty() ? "" : "|") + a;
    return out;
}

std::vector<std::string> commands_as_text()
{
    std::vector<std::string> out;
    for (const batch_command &c : batch_settings.commands)
        out.push_back(joined(c.argv));
    return out;
}

void expand_line(const std::string &line)
{
    std::vector<std::string> arguments;
    split_command_line(line.c_str(), arguments);
    expand_command_line(arguments, 0);
}

class BatchArgs : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        reset_all();
    }
    void TearDown() override
    {
        reset_all();
        platform_set_frontend(nullptr);
        ScratchTest::TearDown();
    }
};

TEST(CommandLineTokens, SplitsAtBlanksAndKeepsQuotedTextTogether)
{
    const struct {
        const char *text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a  b\tc", {"a", "b", "c"}},
        {"\"C:\\My Files\\x.dwg\" out.shp", {"C:\\My Files\\x.dwg", "out.shp"}},
        {"/L_FILE=\"my layers.txt\"", {"/L_FILE=my layers.txt"}},
        {"/AD=T1,\"T 2\"", {"/AD=T1,T 2"}},
        {"\"\"", {}},
        {"abc\"def ghi\"", {"abc", "def ghi"}},
        {"name=\"a b\"c", {"name=", "a bc"}},
        {"/X\"a b\"", {"/Xa b"}},
        {"\"abc", {"abc"}},
        {"\"\"\"C:\\My Files\\test.shp\"\"\"", {"C:\\My Files\\test.shp"}},
        {"a\nb", {"a", "b"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> tokens;
        EXPECT_EQ(split_command_line(c.text, tokens), static_cast<int>(c.tokens.size())) << c.text;
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
}

TEST(CommandLineTokens, KeepsAtMost1024TokensOf511Characters)
{
    std::string many;
    for (int i = 0; i < 1030; ++i)
        many += "t" + std::to_string(i) + " ";
    std::vector<std::string> tokens;
    EXPECT_EQ(split_command_line(many.c_str(), tokens), 1024);
    EXPECT_EQ(tokens.back(), "t1023");
    std::string long_token(600, 'x');
    split_command_line((long_token + " next").c_str(), tokens);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], std::string(511, 'x'));
    EXPECT_EQ(tokens[1], "next");
}

TEST_F(BatchArgs, ArbitraryBytesNeverBreakTheLimits)
{
    // Bytes of every kind, with quotes, blanks, backslashes and line ends frequent.
    unsigned state = 12345u;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    };
    const char frequent[] = {'"', ' ', '\\', '\n', '\r', '/', ',', '=', ';', '@'};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        size_t length = next() % 3000;
        for (size_t i = 0; i < length; ++i) {
            unsigned r = next();
            text.push_back(r % 3 == 0 ? frequent[r % sizeof frequent] : static_cast<char>(1 + r % 255));
        }
        std::vector<std::string> tokens;
        split_command_line(text.c_str(), tokens);
        ASSERT_LE(tokens.size(), 1024u);
        for (const std::string &t : tokens) {
            ASSERT_FALSE(t.empty());
            ASSERT_LE(t.size(), 511u);
        }
        batch_args_reset();
        std::string path = scratch().write("fuzz.txt", text);
        std::FILE *file = open_command_file(path);
        ASSERT_NE(file, nullptr);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        read_command_file(file);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        std::fclose(file);
        for (const batch_command &c : batch_settings.commands) {
            ASSERT_LE(c.argv.size(), 1024u);
            ASSERT_EQ(c.argv[0].rfind("/SHP=", 0), 0u);
        }
    }
}

TEST_F(BatchArgs, CommandFilesWithLfOrCrLfGiveTheSameCommands)
{
    const char *fixture = "; nightly\n"
                          "/SHP=pol /L=Parcels site1.dxf\n"
                          "   ; indented comment\n"
                          "/XYZ=rawh site2.dxf \\\n"
                          "    out/site2.xyz\n"
                          "\n"
                          "/SHP=pt never-read.dxf\n";
    std::string crlf;
    for (const char *p = fixture; *p != '\0'; ++p)
        crlf += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
    std::vector<std::string> first;
    for (const std::string &text : {std::string(fixture), crlf, "\xEF\xBB\xBF" + crlf}) {
        reset_all();
        std::string path = scratch().write("jobs.txt", text);
        std::FILE *file = open_command_file(path);
        ASSERT_NE(file, nullptr);
        batch_settings.command_file = 1;
        read_command_file(file);
        std::fclose(file);
        std::vector<std::string> got = commands_as_text();
        EXPECT_EQ(got, (std::vector<std::string>{"/SHP=POL|/L=Parcels|site1.dxf|site1_pol.shp",
                                                  "/SHP=LINZ|/XYZ=rawh|site2.dxf|out/site2_linz.xyz",
                                                  "/SHP=TEXT|/XYZ=rawh|site2.dxf|out/site2_text.xyz"}));
        ASSERT_EQ(batch_settings.commands.size(), 3u);
        EXPECT_EQ(batch_settings.commands[0].SaveFileType, SAVE_SHAPEFILE);
        EXPECT_EQ(batch_settings.commands[1].SaveFileType, SAVE_XYZ);
        EXPECT_EQ(batch_settings.commands[1].XYZFileHeader, 1);
        EXPECT_EQ(batch_settings.commands[1].line_number, 4);
        if (first.empty())
            first = got;
        else
            EXPECT_EQ(got, first);
    }
}

TEST_F(BatchArgs, AnOverLongCommandFileLineIsReportedAndNeverRunInPieces)
{
    std::string path = scratch().write("jobs.txt", "/SHP=lin " + std::string(1100, 'a') + ".dxf tail.dxf\n"
                                                   "/SHP=pol good.dxf\n");
    std::FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    read_command_file(file);
    std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    std::fclose(file);
    EXPECT_EQ(commands_as_text(), (std::vector<std::string>{"/SHP=POL|good.dxf|good_pol.shp"}));
    EXPECT_EQ(batch_settings.over_long_lines, 1);
    EXPECT_NE(said.find("line 1 is longer than 1023 characters"), std::string::npos) << said;
}

TEST_F(BatchArgs, ExpansionMakesOneCommandPerKeptShapeType)
{
    const struct {
        const char *line;
        int xyz_extension;
        std::vector<std::string> commands;
    } cases[] = {
        {"d.dxf", 0, {"/SHP=LIN|d.dxf|d_lin.shp", "/SHP=TEXTX|d.dxf|d_textx.shp"}},
        {"/XYZ=rawh d.dxf", 1, {"/SHP=LINZ|/XYZ=rawh|d.dxf|d_linz.csv", "/SHP=TEXT|/XYZ=rawh|d.dxf|d_text.csv"}},
        {"/SHP=mpt d.dxf", 0, {"/SHP=LIN|d.dxf|d_lin.shp", "/SHP=TEXTX|d.dxf|d_textx.shp"}},
        {"/SHP=pt /SHP=pol d.dxf out.shp", 0, {"/SHP=PT|d.dxf|out_pt.shp", "/SHP=POL|d.dxf|out_pol.shp"}},
        {"/SHP=pol d.dxf out.shp", 0, {"/SHP=POL|d.dxf|out.shp"}},
        {"/SHP=all3dt /XYZ=raw d.dxf", 0,
         {"/SHP=PTZ|/XYZ=raw|d.dxf|d_ptz.xyz", "/SHP=LINZ|/XYZ=raw|d.dxf|d_linz.xyz",
          "/SHP=POLZ|/XYZ=raw|d.dxf|d_polz.xyz", "/SHP=TEXT|/XYZ=raw|d.dxf|d_text.xyz"}},
        {"/SHP=mul /XYZ=raw d.dxf", 0, {"/SHP=LINZ|/XYZ=raw|d.dxf|d_linz.xyz", "/SHP=TEXT|/XYZ=raw|d.dxf|d_text.xyz"}},
        {"/SHP=ALLT d.dxf", 0,
         {"/SHP=PT|d.dxf|d_pt.shp", "/SHP=LIN|d.dxf|d_lin.shp", "/SHP=POL|d.dxf|d_pol.shp", "/SHP=TEXT|d.dxf|d_text.shp"}},
        {"/SHP=textzx d.dxf", 0, {"/SHP=LIN|d.dxf|d_lin.shp", "/SHP=TEXTX|d.dxf|d_textx.shp"}},
        {"/H /LOG=3 d.dxf", 0, {"/SHP=LIN|d.dxf|d_lin.shp", "/SHP=TEXTX|d.dxf|d_textx.shp"}},
        {"/E=5 /AA d.dxf", 0, {"/SHP=LIN|/E=5|/AA|d.dxf|d_lin.shp", "/SHP=TEXTX|/E=5|/AA|d.dxf|d_textx.shp"}},
        {"-E=5 d.dxf", 0, {"/SHP=LIN|-E=5|d.dxf|d_lin.shp", "/SHP=TEXTX|-E=5|d.dxf|d_textx.shp"}},
        {"/E=5", 0, {}},
        // No input: no typed name is made up, so the check refuses the command as switches only.
        {"/SHP=pt /E=5", 0, {"/SHP=PT|/E=5"}},
        {"/SHP=bogus d.dxf", 0, {"/SHP=LIN|d.dxf|d_lin.shp", "/SHP=TEXTX|d.dxf|d_textx.shp"}},
    };
    for (const auto &c : cases) {
        reset_all();
        output_settings.xyzExtension = c.xyz_extension;
        expand_line(c.line);
        EXPECT_EQ(commands_as_text(), c.commands) << c.line;
    }
}

TEST_F(BatchArgs, ExpansionUsesTheConfiguredSuffixes)
{
    std::strcpy(output_name_suffixes[2], "");  // "lin=null" in the settings
    expand_line("/SHP=lin /SHP=pol d.dxf");
    EXPECT_EQ(commands_as_text(), (std::vector<std::string>{"/SHP=LIN|d.dxf|d.shp", "/SHP=POL|d.dxf|d_pol.shp"}));
}

TEST_F(BatchArgs, GlobalSwitchesActOnceAndStayOutOfTheCommands)
{
    expand_line("/H /LOG=3 -X d.dxf");
    EXPECT_EQ(working_batch_flags.HideBatch, 1);
    EXPECT_EQ(working_batch_flags.ShowNextButton, 0);
    EXPECT_EQ(working_batch_flags.ExitBatch, 1);
    EXPECT_EQ(log_level, 3);
    reset_all();
    expand_line("/N d.dxf");
    EXPECT_EQ(working_batch_flags.ShowNextButton, 1);
    EXPECT_EQ(working_batch_flags.HideBatch, 0);
    // A bare /LOG or an unreadable level changes nothing.
    const char *bare[] = {"/LOG", "/LOG=", "/LOG=x", "/LOGX"};
    for (const char *s : bare) {
        log_level = 1;
        EXPECT_EQ(apply_global_switch(s), 1) << s;
        EXPECT_EQ(log_level, 1) << s;
    }
    // Switches only: no command, but the globals still count.
    reset_all();
    expand_line("/LOG=0 /H");
    EXPECT_TRUE(batch_settings.commands.empty());
    EXPECT_EQ(log_level, 0);
    EXPECT_EQ(working_batch_flags.HideBatch, 1);
}

TEST_F(BatchArgs, ProgramArgumentsNameACommandFileByAtOrPdr)
{
    const struct {
        const char *argument;
        int file;
    } cases[] = {
        {"@jobs.txt", 1}, {"jobs.pdr", 1}, {"JOBS.PDR", 1}, {"xpdr", 0}, {".pdr", 0}, {"d.dxf", 0}, {"a.pdrx", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names_command_file(c.argument), c.file) << c.argument;

    // A command file that cannot be opened: its message, and the caller ends the program.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int r = parse_program_arguments({"@" + scratch_file("missing.txt")});
    std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, 1);
    EXPECT_NE(said.find("Error: Unable to open command file"), std::string::npos) << said;
    EXPECT_EQ(log_file, nullptr);
    EXPECT_TRUE(batch_settings.commands.empty());
}

TEST_F(BatchArgs, ChecksRefuseBadCommandsWithTheirMessages)
{
    std::string drawing = scratch().write("d.dxf", "0\nEOF\n");
    std::string text_file = scratch().write("d.txt", "x");
    std::string dxb = scratch().write("d.dxb", "x");
    std::string long_name = scratch_file(std::string(270, 'n') + ".dxf");
    const struct {
        std::vector<std::string> argv;
        int code;
        const char *message;
    } cases[] = {
        {{"/SHP=LIN", drawing, "@f"}, 0, ""},  // '@' after the input is not scanned
        {{"/SHP=LIN", "@f", drawing}, BATCH_SWITCHES_AND_FILE, "cannot both be specified"},
        {{"/SHP=PT", "/E=5"}, BATCH_FORMAT_ERROR, "Error: Command line format incorrect"},
        {{"/SHP=LIN", scratch_file("none.dxf")}, BATCH_FILE_MISSING, "File does not exist. ( "},
        {{"/SHP=LIN", text_file}, BATCH_BAD_EXTENSION, "has incorrect extension"},
        {{"/SHP=LIN", dxb}, BATCH_BAD_EXTENSION, "has incorrect extension"},
        {{"/SHP=LIN", long_name}, BATCH_PATH_TOO_LONG, "File name too long"},
        {{"/SHP=LIN", drawing, std::string(300, 'o') + ".shp"}, BATCH_PATH_TOO_LONG, "File name too long"},
        {{";comment"}, BATCH_SKIP, nullptr},
    };
    for (const auto &c : cases) {
        boxes.clear();
        batch_command command{c.argv, 0, 0, 0, 0};
        testing::internal::CaptureStdout();
        int code = validate_command(command);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, c.code) << c.argv.back();
        if (c.message == nullptr || c.message[0] == '\0') {
            EXPECT_TRUE(boxes.empty()) << c.argv.back();
        } else {
            ASSERT_FALSE(boxes.empty()) << c.argv.back();
            EXPECT_NE(boxes.back().find(c.message), std::string::npos) << boxes.back();
        }
    }
    // The missing-file box tells how to quote a path with blanks.
    batch_command missing{{"/SHP=LIN", scratch_file("none.dxf")}, 0, 0, 0, 0};
    validate_command(missing);
    EXPECT_NE(boxes.back().find("triple double quotations"), std::string::npos);
    // A valid command sets the input and its one output.
    batch_command ok{{"/SHP=LIN", "/E=5", drawing, "roads.shp"}, 0, 0, 0, 0};
    EXPECT_EQ(validate_command(ok), 0);
    EXPECT_EQ(std::string(batch_input_path), drawing);
    EXPECT_EQ(std::string(batch_output_path), "roads.shp");
}

// A drawing with layers 0, Roads, Main Roads, MainA and Water, one line on each.
std::string write_layer_drawing(const scratch_folder &scratch, const std::string &name)
{
    dxf_builder b("AC1015");
    const char *layers[] = {"Roads", "Main Roads", "MainA", "Water"};
    for (const char *l : layers)
        b.add_layer(l, 7);
    b.line(0, 0, 0, 1, 0, 0, "0");
    double y = 1;
    for (const char *l : layers) {
        b.line(0, y, 0, 1, y, 0, l);
        y += 1;
    }
    std::string path = scratch.file(name);
    write_dxf_file(path, b.ascii());
    return path;
}

std::string layer_flags()
{
    std::string out;
    for (int i = 0; i < layer_count; ++i)
        out += std::string(layer_table[i].name) + (layer_table[i].translate ? "+ " : "- ");
    return out;
}

TEST_F(BatchArgs, LayerSwitchesSetTheTranslateFlags)
{
    std::string drawing = write_layer_drawing(scratch(), "d.dxf");
    scratch().write("lay ers.txt", "Water\r\nRoads\r\n");
    std::strcpy(ini_file_path, scratch_file("pdrbatch.ini").c_str());
    constexpr int UNCHANGED = -1;  // as the layer filter leaves it without a layer switch
    const struct {
        std::string line;
        int trans_all;
        const char *flags;
    } cases[] = {
        {"/L=Main*", LAYERS_SELECTED, "0- Roads- Main Roads+ MainA+ Water- "},
        {"/LP=Water", LAYERS_SELECTED, "0+ Roads+ Main Roads+ MainA+ Water- "},
        {"/L=Ma?nA", LAYERS_SELECTED, "0- Roads- Main Roads- MainA+ Water- "},
        {"/L=\"Main Roads\",0", LAYERS_SELECTED, "0+ Roads- Main Roads+ MainA- Water- "},
        {"/L_FILE=\"lay ers.txt\"", LAYERS_SELECTED, "0- Roads+ Main Roads- MainA- Water+ "},
        {"/LP_FILE=\"lay ers.txt\"", LAYERS_SELECTED, "0+ Roads- Main Roads+ MainA+ Water- "},
        {"/AA", UNCHANGED, "0+ Roads+ Main Roads+ MainA+ Water+ "},
        {"/L_FILE=missing.txt", UNCHANGED, "0+ Roads+ Main Roads+ MainA+ Water+ "},
        {"/L=Main* /LA", LAYERS_ALL, "0+ Roads+ Main Roads+ MainA+ Water+ "},
        {"/L=Main* /LP=Water", LAYERS_SELECTED, "0+ Roads+ Main Roads- MainA- Water- "},
    };
    int unchanged = -2;
    for (const auto &c : cases) {
        layers_reset();
        drawing_reset();
        batch_args_reset();
        std::vector<std::string> argv;
        split_command_line(("/SHP=LIN " + c.line + " \"" + drawing + "\"").c_str(), argv);
        batch_command command{argv, 0, 0, 0, 0};
        ASSERT_EQ(validate_command(command), 0) << c.line;
        std::strcpy(drawing_input_path, batch_input_path);
        EXPECT_EQ(apply_switches(command), 0) << c.line;
        if (c.trans_all == UNCHANGED && unchanged == -2)
            unchanged = TransAllLayers;
        EXPECT_EQ(TransAllLayers, c.trans_all == UNCHANGED ? unchanged : c.trans_all) << c.line;
        EXPECT_EQ(layer_flags(), c.flags) << c.line;
    }
    layers_reset();
    drawing_reset();
}

TEST_F(BatchArgs, PenSwitchCommitsOnlyAValidList)
{
    std::string drawing = scratch().write("d.dxf", "0\nEOF\n");
    batch_settings.batch_mode = 1;
    batch_no_window = 1;
    log_level = 1;
    auto pens = []() {
        std::string out;
        for (int p = 1; p <= PEN_COUNT; ++p)
            if (filter_settings.pen_flags[p])
                out += std::to_string(p) + ",";
        return out;
    };
    auto run = [&](const std::string &sw) {
        batch_command command{{"/SHP=LIN", sw, drawing}, 0, 0, 0, 0};
        validate_command(command);
        testing::internal::CaptureStderr();
        apply_switches(command);
        return testing::internal::GetCapturedStderr();
    };
    run("/P=1,3,5-9");
    EXPECT_EQ(pens(), "1,3,5,6,7,8,9,");
    EXPECT_EQ(filter_settings.TransAllPens, 0);
    // Out of range: a warning, and the pens stay exactly as they were.
    std::string said = run("/P=2,300");
    EXPECT_EQ(pens(), "1,3,5,6,7,8,9,");
    EXPECT_NE(said.find("Switch '/P=2,300' contained pen number out of range"), std::string::npos) << said;
    EXPECT_TRUE(boxes.empty());  // no window to wait on
    run("/P=-1");
    batch_no_window = 0;
    EXPECT_EQ(filter_settings.TransAllPens, 1);
    EXPECT_EQ(pens().size(), std::string("1,").size() * 9 + std::string("10,").size() * 90 +
                                 std::string("100,").size() * 156);
}

TEST_F(BatchArgs, RegionShapeTypeAndMaskSwitches)
{
    std::string drawing = scratch().write("d.dxf", "0\nEOF\n");
    auto run = [&](std::vector<std::string> switches) {
        std::vector<std::string> argv = {"/SHP=POL"};
        argv.insert(argv.end(), switches.begin(), switches.end());
        argv.push_back(drawing);
        batch_settings.commands.push_back(batch_command{argv, 0, 0, 0, 0});
        return prepare_command();
    };
    area_settings.WholeArea = 1;
    EXPECT_EQ(run({"/RG=0,0,100"}), 0);
    EXPECT_EQ(area_settings.WholeArea, 1);  // three numbers change nothing
    EXPECT_EQ(run({"/RG=1.5,2,100,200.25", "/RG_FLAGS=5"}), 0);
    EXPECT_EQ(area_settings.WholeArea, 0);
    EXPECT_DOUBLE_EQ(area_settings.minx, 1.5);
    EXPECT_DOUBLE_EQ(area_settings.maxy, 200.25);
    EXPECT_EQ(area_settings.DrawBoundary, 1);
    EXPECT_EQ(batch_settings.clip_method_set, 2);
    EXPECT_EQ(output_settings.ShapeType, 5);

    // /E= on the polygon class; a later command without /E= or /RG_FLAGS= carries neither over.
    EXPECT_EQ(run({"-E=9"}), 0);
    EXPECT_EQ(batch_settings.entity_mask, 9);
    EXPECT_EQ(class_entity_switches.Point[CLASS_POLYGON], 1);
    EXPECT_EQ(class_entity_switches.Line[CLASS_POLYGON], 0);
    EXPECT_EQ(class_entity_switches.Hatch[CLASS_POLYGON], 1);
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(batch_settings.entity_mask, 0);
    EXPECT_EQ(batch_settings.clip_method_set, 0);

    // Text labels take bits 10 and 11; Insert and EntsInBlocksOnly are bits 9 and 15 for every class.
    std::vector<std::string> argv = {"/SHP=TEXT", "/E=" + std::to_string(1024 + 512 + 32768 + 1), "/AE=3", drawing};
    batch_settings.commands.push_back(batch_command{argv, 0, 0, 0, 0});
    EXPECT_EQ(prepare_command(), 0);
    EXPECT_EQ(class_entity_switches.Text[CLASS_TEXT], 1);
    EXPECT_EQ(class_entity_switches.Attrib[CLASS_TEXT], 0);
    EXPECT_EQ(class_entity_switches.Point[CLASS_TEXT], 0);
    EXPECT_EQ(class_entity_switches.Insert[CLASS_TEXT], 1);
    EXPECT_EQ(class_entity_switches.EntsInBlocksOnly[CLASS_TEXT], 1);
    EXPECT_EQ(attribute_settings.StdAttribsText, 3);

    const struct {
        const char *word;
        int type;
        int three_d;
        int exploded;
    } words[] = {
        {"pt", 1, 0, 0},  {"LINZ", 13, 1, 0}, {"polm", 25, 1, 0}, {"MUL", 31, 0, 0},
        {"textx", 4, 0, 1}, {"TEXTZ", 6, 1, 0}, {"textzx", 7, 1, 1}, {"nonsense", 1, 0, 0},
    };
    for (const auto &w : words) {
        text_settings.ExplodeTextMethod = 0;
        parse_shape_type_switch(w.word);
        EXPECT_EQ(output_settings.ShapeType, w.type) << w.word;
        EXPECT_EQ(output_settings.flg3D, w.three_d) << w.word;
        EXPECT_EQ(text_settings.ExplodeTextMethod, w.exploded) << w.word;
    }
}

// Fake ATTRIB tags and XDATA fields of a drawing.
const char *const fake_tags[] = {"OWNER", "PARCEL", "AREA"};
int tag_selected[3];
int fake_collect_tags() { return 3; }
const char *fake_tag_name(int i) { return fake_tags[i]; }
void fake_select_tag(int i, int on) { tag_selected[i] = on; }
std::string xdata_app_seen;
int xdata_switch = 0;
int fake_build_fields(const char *appid, int)
{
    xdata_app_seen = appid;
    return 3;
}
void fake_select_field(int i, int on) { tag_selected[i] = on; }
void fake_xdata_switch(int on) { xdata_switch = on; }

TEST_F(BatchArgs, AttribAndXdataSelections)
{
    std::string drawing = scratch().write("d.dxf", "0\nEOF\n");
    batch_engine_hooks.collect_attrib_tags = fake_collect_tags;
    batch_engine_hooks.attrib_tag_name = fake_tag_name;
    batch_engine_hooks.select_attrib_tag = fake_select_tag;
    batch_engine_hooks.build_xdata_fields = fake_build_fields;
    batch_engine_hooks.xdata_field_name = fake_tag_name;
    batch_engine_hooks.select_xdata_field = fake_select_field;
    batch_engine_hooks.set_xdata_switch = fake_xdata_switch;
    const struct {
        std::vector<std::string> switches;
        int start;
        const char *selected;
    } cases[] = {
        {{"/AA"}, 0, "111"},
        {{"/AN=area, owner"}, 1, "101"},
        {{"/AD=parcel"}, 0, "010"},
        {{"/AD=parcel"}, 1, "111"},
        {{"/AA", "/AN=parcel"}, 0, "010"},  // the last one wins
        {{"/AXIx=ACAD", "/AXN=AREA"}, 1, "001"},
        {{"/AXN=AREA"}, 1, "111"},          // no application: nothing selected
        {{"/AXI", "/AXA"}, 0, "000"},       // a bare /AXI names none
    };
    for (const auto &c : cases) {
        batch_xdata_appid[0] = '\0';
        xdata_app_seen.clear();
        for (int &t : tag_selected)
            t = c.start;
        std::vector<std::string> argv = {"/SHP=LIN"};
        argv.insert(argv.end(), c.switches.begin(), c.switches.end());
        argv.push_back(drawing);
        batch_command command{argv, 0, 0, 0, 0};
        validate_command(command);
        apply_switches(command);
        std::string got;
        for (int t : tag_selected)
            got.push_back(t ? '1' : '0');
        EXPECT_EQ(got, c.selected) << c.switches.back();
    }
    EXPECT_EQ(attribute_settings.AttribsFromAttribs[CLASS_POLYLINE], 1);
    batch_command with_app{{"/SHP=LIN", "/AXI1=ACAD", "/AXF=3", "/AXA", drawing}, 0, 0, 0, 0};
    validate_command(with_app);
    apply_switches(with_app);
    EXPECT_EQ(xdata_app_seen, "ACAD");  // the whole name after '='
    EXPECT_EQ(batch_xdata_format, 3);
    EXPECT_EQ(xdata_switch, 1);
}

TEST_F(BatchArgs, SwitchesThatChangeNothingAreReported)
{
    std::string drawing = scratch().write("d.dxf", "0\nEOF\n");
    const struct {
        const char *argument;
        const char *said;  // null: applied without a word
    } cases[] = {
        {"/ZZZ=1", "switch '/ZZZ=1' is not known"},
        {"/E=x", "switch '/E=x' has a value that cannot be read"},
        {"/RG=0,0,100", "switch '/RG=0,0,100' has a value that cannot be read"},
        {"/AXI", "switch '/AXI' has no value"},
        {"/RG=nan,0,10,10", "has a value that cannot be read"},
        {"/RG=100,0,0,50", "switch '/RG=100,0,0,50' gives an empty region"},
        {"/RG=0,50,100,0", "gives an empty region"},
        {"/RG=0,0,0,50", "gives an empty region"},
        {"/AXF=9", "switch '/AXF=9' has a value that cannot be read"},
        {"/AEB=4", nullptr},
        {"/AB=T1", nullptr},
    };
    for (const auto &c : cases) {
        area_settings.WholeArea = 1;
        batch_command command{{"/SHP=LIN", c.argument, drawing}, 0, 0, 0, 0};
        ASSERT_EQ(validate_command(command), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(apply_switches(command), 0);
        std::string said = testing::internal::GetCapturedStderr();
        if (c.said == nullptr)
            EXPECT_EQ(said, "") << c.argument;
        else
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(area_settings.WholeArea, 1);
    }
    EXPECT_EQ(attribute_settings.EntAttribsInsert, 4);
}

TEST(NameLists, CutTrimAndLimit)
{
    name_list_rec list;
    parse_name_list((" ,, A B ,C  ," + std::string(40, 'x') + ",,").c_str(), list);
    ASSERT_EQ(list.count, 3);
    EXPECT_STREQ(list.names[0], "A_B");
    EXPECT_STREQ(list.names[1], "C");
    EXPECT_EQ(std::string(list.names[2]), std::string(31, 'x'));
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "T" + std::to_string(i) + ",";
    parse_name_list(many.c_str(), list);
    EXPECT_EQ(list.count, 255);
    EXPECT_STREQ(list.names[254], "T254");
}

TEST_F(BatchArgs, LogStartsWithTheDateAndTheBannerWithoutAWindow)
{
    std::strcpy(batch_log_path, scratch_file("plandor.log").c_str());
    batch_no_window = 1;
    start_batch_log();
    EXPECT_EQ(batch_settings.batch_mode, 1);
    EXPECT_EQ(diagnostic_settings.Log, 2);
    log_file_close();
    batch_no_window = 0;
    std::string text;
    ASSERT_TRUE(read_text_file(scratch_file("plandor.log"), text));
    EXPECT_EQ(text.rfind("Start: ", 0), 0u) << text;
    EXPECT_NE(text.find("Plandor 5.0 Rev A.08 AutoCAD DXF/DWG to Shapefile Converter.\r\n"), std::string::npos);
    EXPECT_NE(text.find("2010"), std::string::npos);
}

} // namespace
