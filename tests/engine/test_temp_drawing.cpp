// Tests of the temporary converted drawings: version sniffing and the DXF group reader, the private folder of
// copies, the copy fallback, the conversion library (a stand-in built beside the tests that records its
// command lines), its failure paths, and the refusal to read a stale or missing copy.
#include "engine/temp_drawing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "support/dxf_builder.h"
#include "engine/drawing.h"
#include "support/scratch.h"

namespace {

std::vector<std::string> error_boxes; // texts of the error boxes shown

void record_error_box(const char *text)
{
    error_boxes.push_back(text);
}
void quiet_beep(int)
{
}

// Lines of a text file ("" lines dropped).
std::vector<std::string> file_lines(const std::string &path)
{
    std::string text;
    std::vector<std::string> lines;
    if (!read_text_file(path, text))
        return lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string file_text(const std::string &path)
{
    std::string text;
    read_text_file(path, text);
    return text;
}

// A drawing whose text is unique to its name, so a copy tells which drawing it came from.
std::string named_drawing(const std::string &layer)
{
    dxf_builder b("AC1015");
    b.add_layer(layer, 3);
    b.line(0, 0, 0, 5, 5, 0, layer);
    return b.ascii();
}

class TempDrawingTest : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        settings_reset();
        drawing_reset();
        temp_drawing_reset();
        error_boxes.clear();
        platform_frontend frontend{};
        frontend.error_box = record_error_box;
        frontend.beep = quiet_beep;
        platform_set_frontend(&frontend);
        program_folder = scratch().file("program") + "/";
        temporary_folder = scratch().file("temp") + "/";
        platform_make_folder(program_folder.c_str());
        platform_make_folder(temporary_folder.c_str());
        std::snprintf(data_folder_path, PATH_SIZE, "%s", program_folder.c_str());
        std::snprintf(temp_folder_path, PATH_SIZE, "%s", temporary_folder.c_str());
        call_log = scratch().file("calls.log");
        setenv("FAKE_SHIFTLIB_LOG", call_log.c_str(), 1);
        unsetenv("FAKE_SHIFTLIB_MODE");
    }
    void TearDown() override
    {
        drawing_reset();
        diagnostic_settings.trace = 0;
        close_trace_file();
        delete_converted_drawings();
        temp_drawing_reset();
        platform_set_frontend(nullptr);
        unsetenv("FAKE_SHIFTLIB_LOG");
        unsetenv("FAKE_SHIFTLIB_MODE");
        ScratchTest::TearDown();
    }
    // Puts the stand-in library into the program folder.
    void install_library()
    {
        ASSERT_FALSE(scratch().copy_in(FAKE_SHIFTLIB_PATH, std::string("program/") + converter_library_name).empty());
    }
    // The library's conversion command lines so far.
    std::vector<std::string> exec_calls() const
    {
        std::vector<std::string> calls;
        for (const std::string &line : file_lines(call_log))
            if (line.rfind("exec:", 0) == 0)
                calls.push_back(line.substr(5));
        return calls;
    }
    std::string program_folder;
    std::string temporary_folder;
    std::string call_log;
};

// ---------------------------------------------------------------------------------------------------------
// Version sniffing and the group reader
// ---------------------------------------------------------------------------------------------------------

TEST_F(TempDrawingTest, DxfVersionComesFromAcadverOfTheHeader)
{
    std::string long_value(300, 'M');
    const struct {
        const char *name;
        std::string text;
        int index;
    } cases[] = {
        {"AC1012", "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1012\n  0\nENDSEC\n  0\nEOF\n", 5},
        {"CR LF line ends", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n  0\r\nENDSEC\r\n", 7},
        {"CR line ends", "  0\rSECTION\r  2\rHEADER\r  9\r$ACADVER\r  1\rAC1015\r  0\rENDSEC\r", 7},
        {"LF CR line ends", "  0\n\rSECTION\n\r  2\n\rHEADER\n\r  9\n\r$ACADVER\n\r  1\n\rAC1014\n\r  0\n\rENDSEC\n\r", 6},
        {"an empty value line", "  0\nSECTION\n  2\nHEADER\n  9\n$PROJECTNAME\n  1\n\n  9\n$ACADVER\n  1\nAC1015\n", 7},
        {"comment first", "999\nmade by hand\n  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1018\n  0\nENDSEC\n", 8},
        {"over-long line before it",
         "  0\nSECTION\n  2\nHEADER\n  9\n$MENU\n  1\n" + long_value + "\n  9\n$ACADVER\n  1\nAC1014\n  0\nENDSEC\n", 6},
        {"no HEADER section", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n", 4},
        {"HEADER without ACADVER", "  0\nSECTION\n  2\nHEADER\n  9\n$INSBASE\n 10\n0.0\n  0\nENDSEC\n", 4},
        {"ACADVER after the HEADER", "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  9\n$ACADVER\n  1\nAC1015\n", 4},
        {"unknown version", "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1032\n  0\nENDSEC\n", 4},
        {"empty file", "", 4},
    };
    for (const auto &c : cases) {
        std::string path = scratch().write("v.dxf", c.text);
        EXPECT_EQ(dxf_file_version(path.c_str()), c.index) << c.name;
    }
    EXPECT_EQ(dxf_file_version(scratch_file("missing.dxf").c_str()), 4);
}

TEST_F(TempDrawingTest, BinaryDxfVersionIsFoundToo)
{
    const struct {
        const char *acadver;
        int index;
    } cases[] = {{"AC1009", 4}, {"AC1012", 5}, {"AC1015", 7}, {"AC1018", 8}, {"AC1021", 9}};
    for (const auto &c : cases) {
        dxf_builder b(c.acadver);
        b.line(0, 0, 0, 1, 1, 0);
        std::string path = scratch().write("binary.dxf", b.binary());
        EXPECT_EQ(dxf_file_version(path.c_str()), c.index) << c.acadver;
    }
}

TEST_F(TempDrawingTest, DwgVersionComesFromTheFirstSixBytes)
{
    const struct {
        std::string bytes;
        int index;
    } cases[] = {
        {std::string("AC1015\0\0\0\0\0\x01", 12), 7},
        {"AC1014rest of the file", 6},
        {"AC1032", 4},
        {"AC10", 4},
    };
    for (const auto &c : cases) {
        std::string path = scratch().write("v.dwg", c.bytes);
        EXPECT_EQ(dwg_file_version(path.c_str()), c.index) << c.bytes;
    }
    EXPECT_EQ(dwg_file_version(scratch_file("missing.dwg").c_str()), 4);
}

TEST_F(TempDrawingTest, GroupValuesAreParsedByTheirCode)
{
    const struct {
        std::string text;
        int code;
        const char *value;
        double as_double;
        int as_int;
        long as_long;
        unsigned long long as_handle;
    } cases[] = {
        {" 10\n1.5\n", 10, "1.5", 1.5, 0, 0, 0},
        {" 70\n    12\n", 70, "    12", 0, 12, 0, 0},
        {" 90\n123456\n", 90, "123456", 0, 123456, 123456, 0},
        {"1071\n2147483647\n", 1071, "2147483647", 0, 0, 2147483647L, 0},
        {"  5\n2F\n", 5, "2F", 0, 0, 0, 0x2F},
        {"1005\nFFFFFFFFFF\n", 1005, "FFFFFFFFFF", 0, 0, 0, 0xFFFFFFFFFFull},
        {"999\na comment\n  0\nEOF\n", 0, "EOF", 0, 0, 0, 0},
        {"  1\nText\r\n", 1, "Text", 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        std::string path = scratch().write("g.dxf", c.text);
        FILE *file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        dxf_last_group = dxf_group_state{};
        EXPECT_EQ(dxf_read_group(file, 0), 1) << c.text;
        EXPECT_EQ(dxf_last_group.code, c.code) << c.text;
        EXPECT_STREQ(dxf_last_group.value, c.value) << c.text;
        EXPECT_DOUBLE_EQ(dxf_last_group.double_value, c.as_double) << c.text;
        EXPECT_EQ(dxf_last_group.int_value, c.as_int) << c.text;
        EXPECT_EQ(dxf_last_group.long_value, c.as_long) << c.text;
        EXPECT_EQ(dxf_last_group.handle_value, c.as_handle) << c.text;
        EXPECT_EQ(dxf_read_group(file, 0), 0) << "end of " << c.text;
        std::fclose(file);
    }
}

TEST_F(TempDrawingTest, FindSectionStopsAtEof)
{
    std::string path = scratch().write("s.dxf", "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n"
                                                "  0\nSECTION\n  2\nBLOCKS\n");
    FILE *file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dxf_find_section("HEADER", 0, file), 1);
    EXPECT_EQ(dxf_find_section("BLOCKS", 0, file), 0) << "a section after EOF is not looked at";
    EXPECT_EQ(dxf_find_section("HEADER", 1, file), 0) << "keeping the position finds no second HEADER";
    std::fclose(file);
}

// ---------------------------------------------------------------------------------------------------------
// The library's command line
// ---------------------------------------------------------------------------------------------------------

TEST_F(TempDrawingTest, CommandLineQuotesBothPathsAndRefusesAQuoteInAPath)
{
    char command[1024];
    ASSERT_EQ(build_converter_command("/my maps/site.dwg", "/tmp/x/~tmppd2000text.dxf", 2000,
                                      "/X=296417 /AUDIT /PURGE", command, sizeof command),
              1);
    EXPECT_STREQ(command, " \"/my maps/site.dwg\" \"/tmp/x/~tmppd2000text.dxf\" /2000 /X=296417 /AUDIT /PURGE");
    EXPECT_EQ(build_converter_command("/maps/a\" /EVIL \"b.dwg", "/tmp/t.dxf", 2000, " /AUDIT /PURGE", command,
                                      sizeof command),
              0);
    EXPECT_EQ(build_converter_command("/a.dwg", "/tmp/t.dxf", 2000, "", command, 10), 0) << "too long";
}

TEST_F(TempDrawingTest, EachOpenPassesItsCommandLineToTheLibrary)
{
    install_library();
    std::string input = scratch().write("my maps/site plan.dxf", named_drawing("SITE"));
    std::string quoted_input = "\"" + input + "\"";
    const struct {
        const char *name;
        int back_convert;
        bool translation;
        const char *copy;
        const char *tail; // after the quoted paths
    } cases[] = {
        {"translation, DXF copy", 0, true, "~tmppd2000text.dxf", " /2000 /X=296417 /AUDIT /PURGE"},
        {"translation, BackConvert 14", 14, true, "~tmppd2000text.dwg", " /14 /X=296417 /AUDIT /PURGE"},
        {"translation, BackConvert 2004", 2004, true, "~tmppd2000text.dwg", " /2000 /X=296417 /AUDIT /PURGE"},
        {"query", 0, false, "~tmppd2000textA.dxf", " /2000  /AUDIT /PURGE"},
        {"query, BackConvert 9", 9, false, "~tmppd2000textA.dwg", " /9  /AUDIT /PURGE"},
    };
    size_t calls = 0;
    for (const auto &c : cases) {
        output_settings.BackConvert = c.back_convert;
        int result = c.translation ? open_drawing_for_translation(input.c_str())
                                   : open_drawing_for_query(input.c_str());
        ASSERT_EQ(result, 0) << c.name;
        std::string copy = temp_drawing_path;
        EXPECT_EQ(copy.substr(copy.rfind('/') + 1), c.copy) << c.name;
        std::vector<std::string> lines = exec_calls();
        ASSERT_EQ(lines.size(), ++calls) << c.name;
        EXPECT_EQ(lines.back(), " " + quoted_input + " \"" + copy + "\"" + c.tail) << c.name;
        // The toolkit reads the library's drawing, and the library is freed again.
        EXPECT_NE(file_text(copy).find("CONVERTED"), std::string::npos) << c.name;
        EXPECT_NE(dwgkit_layer_find_by_name(dwghandle, "CONVERTED", &table_record_buffer->layer), 0) << c.name;
        EXPECT_EQ(shiftlib_binding.module, nullptr) << c.name;
        close_drawing();
    }
    EXPECT_EQ(std::string(translated_drawing_path), "");
}

TEST_F(TempDrawingTest, APositiveLibraryResultCountsAsSuccessAndItsVersionIsTraced)
{
    install_library();
    setenv("FAKE_SHIFTLIB_MODE", "positive", 1);
    diagnostic_settings.trace = 1;
    std::string trace = scratch_file("trace");
    ASSERT_EQ(open_trace_file_at(trace.c_str()), 1);
    std::string input = scratch().write("site.dxf", named_drawing("SITE"));
    ASSERT_EQ(open_drawing_for_translation(input.c_str()), 0);
    EXPECT_NE(file_text(temp_drawing_path).find("CONVERTED"), std::string::npos);
    close_trace_file();
    EXPECT_NE(file_text(trace).find("shiftkit DLL version is fake 1.0"), std::string::npos);
    EXPECT_EQ(file_text(trace).find("load_dll_shift() FAILED"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------
// Copies without the library, and failures
// ---------------------------------------------------------------------------------------------------------

TEST_F(TempDrawingTest, WithoutTheLibraryTheDrawingIsCopiedAndTheTraceSaysSo)
{
    diagnostic_settings.trace = 1;
    std::string trace = scratch_file("trace");
    ASSERT_EQ(open_trace_file_at(trace.c_str()), 1);
    std::string input = scratch().write("site.dxf", named_drawing("SITE"));
    ASSERT_EQ(open_drawing_for_translation(input.c_str()), 0);
    EXPECT_EQ(file_text(temp_drawing_path), file_text(input));
    EXPECT_STREQ(translated_drawing_path, input.c_str());
    EXPECT_NE(dwghandle, nullptr);
    close_trace_file();
    EXPECT_NE(file_text(trace).find("0 load_dll_shift() FAILED:"), std::string::npos);
}

TEST_F(TempDrawingTest, AFailingOrSilentLibraryFallsBackToACopyOfThisDrawing)
{
    install_library();
    std::string first = scratch().write("first.dxf", named_drawing("FIRST"));
    std::string second = scratch().write("second.dxf", named_drawing("SECOND"));
    for (const char *mode : {"fail", "silent"}) {
        // A copy of another drawing sits under the same name: it must never be read for this one.
        unsetenv("FAKE_SHIFTLIB_MODE");
        ASSERT_EQ(open_drawing_for_translation(first.c_str()), 0) << mode;
        close_drawing();
        setenv("FAKE_SHIFTLIB_MODE", mode, 1);
        ASSERT_EQ(open_drawing_for_translation(second.c_str()), 0) << mode;
        EXPECT_EQ(file_text(temp_drawing_path), file_text(second)) << mode;
        EXPECT_NE(dwgkit_layer_find_by_name(dwghandle, "SECOND", &table_record_buffer->layer), 0) << mode;
        close_drawing();
    }
}

TEST_F(TempDrawingTest, AFailedCopyIsAnErrorAndLeavesNoOlderCopy)
{
    std::string first = scratch().write("first.dxf", named_drawing("FIRST"));
    ASSERT_EQ(open_drawing_for_translation(first.c_str()), 0);
    std::string copy = temp_drawing_path;
    close_drawing();
    error_boxes.clear();
    std::string missing = scratch_file("missing.dxf");
    EXPECT_EQ(open_drawing_for_translation(missing.c_str()), -22);
    EXPECT_FALSE(path_exists(copy)) << "the previous drawing's copy is gone";
    EXPECT_EQ(dwghandle, nullptr);
    EXPECT_EQ(toolkit_running, 0);
    ASSERT_EQ(error_boxes.size(), 1u);
    EXPECT_NE(error_boxes[0].find("Unable to copy"), std::string::npos) << error_boxes[0];
    EXPECT_NE(error_boxes[0].find(missing), std::string::npos) << error_boxes[0];
}

TEST_F(TempDrawingTest, APathWithAQuoteIsNeverHandedToTheLibrary)
{
    install_library();
    std::string input = scratch().write("a\" \"b.dxf", named_drawing("QUOTED"));
    ASSERT_EQ(open_drawing_for_translation(input.c_str()), 0);
    EXPECT_TRUE(exec_calls().empty());
    EXPECT_EQ(file_text(temp_drawing_path), file_text(input));
}

TEST_F(TempDrawingTest, TheCopyItselfCannotBeOpenedAsInput)
{
    std::string input = scratch().write("site.dxf", named_drawing("SITE"));
    ASSERT_EQ(open_drawing_for_translation(input.c_str()), 0);
    std::string copy = temp_drawing_path;
    close_drawing();
    error_boxes.clear();
    EXPECT_EQ(open_drawing_for_translation(copy.c_str()), -22);
    ASSERT_EQ(error_boxes.size(), 1u);
    EXPECT_NE(error_boxes[0].find("temporary drawing"), std::string::npos);
}

TEST_F(TempDrawingTest, CopiesLiveInAFolderPrivateToTheProcess)
{
    std::string input = scratch().write("site.dxf", named_drawing("SITE"));
    char before[PATH_SIZE], after[PATH_SIZE];
    ASSERT_EQ(platform_current_folder(before, PATH_SIZE), 1);
    ASSERT_EQ(open_drawing_for_translation(input.c_str()), 0);
    ASSERT_EQ(platform_current_folder(after, PATH_SIZE), 1);
    EXPECT_STREQ(after, before) << "a conversion never moves the current folder";
    std::string translation_copy = temp_drawing_path;
    ASSERT_EQ(open_drawing_for_query(input.c_str()), 0);
    std::string query_copy = temp_drawing_path;
    std::string folder = translation_copy.substr(0, translation_copy.rfind('/') + 1);
    EXPECT_EQ(query_copy.substr(0, query_copy.rfind('/') + 1), folder);
    EXPECT_EQ(folder.rfind(temporary_folder, 0), 0u) << "inside the temporary folder";
    EXPECT_NE(folder, temporary_folder) << "not the shared folder itself";
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Deleting the copies removes both of them and the folder.
    close_drawing();
    delete_converted_drawings();
    EXPECT_FALSE(path_exists(translation_copy));
    EXPECT_FALSE(path_exists(query_copy));
    EXPECT_FALSE(path_exists(folder));

    // Another process (here: after a reset) gets a folder of its own.
    temp_drawing_reset();
    ASSERT_EQ(open_drawing_for_query(input.c_str()), 0);
    std::string again = temp_drawing_path;
    EXPECT_NE(again.substr(0, again.rfind('/') + 1), folder);
}

TEST_F(TempDrawingTest, RemovingTheFolderTakesEveryCopyWithIt)
{
    std::string input = scratch().write("site.dxf", named_drawing("SITE"));
    char target[PATH_SIZE];
    ASSERT_EQ(convert_to_temp(input.c_str(), target, "~tmpx.dxf", " /AUDIT /PURGE", 2000), 0);
    ASSERT_EQ(open_drawing_for_query(input.c_str()), 0);
    close_drawing();
    std::string folder = std::string(target).substr(0, std::string(target).rfind('/'));
    delete_converted_drawings();
    EXPECT_TRUE(path_exists(target)) << "the text pass's copy is not one of the two";
    remove_temp_drawing_folder();
    EXPECT_FALSE(path_exists(target));
    EXPECT_FALSE(path_exists(folder));
}

TEST_F(TempDrawingTest, TracingKeepsTheCopies)
{
    std::string input = scratch().write("site.dxf", named_drawing("SITE"));
    ASSERT_EQ(open_drawing_for_query(input.c_str()), 0);
    close_drawing();
    diagnostic_settings.trace = 1;
    delete_converted_drawings();
    EXPECT_TRUE(path_exists(temp_drawing_path));
    diagnostic_settings.trace = 0;
}

TEST_F(TempDrawingTest, ConvertToTempReportsConvertedOrCopied)
{
    std::string input = scratch().write("plan.dxf", named_drawing("PLAN"));
    char target[PATH_SIZE];
    EXPECT_EQ(convert_to_temp(input.c_str(), target, "~tmpx.dxf", " /AUDIT /PURGE", 2000), 0);
    EXPECT_EQ(file_text(target), file_text(input));
    install_library();
    EXPECT_EQ(convert_to_temp(input.c_str(), target, "~tmpx.dxf", "/X=1313 /AUDIT /PURGE", 2000), 1);
    EXPECT_NE(file_text(target).find("CONVERTED"), std::string::npos);
    ASSERT_EQ(exec_calls().size(), 1u);
    EXPECT_EQ(exec_calls()[0], " \"" + input + "\" \"" + target + "\" /2000 /X=1313 /AUDIT /PURGE");
    platform_remove_file(target);
}

// A copy of the very drawing whose plain copy is open (the text pass's twin) is a second name of the open
// copy, not a second copy of its bytes; once the drawing changed, or with no copy open, it is copied anew.
TEST_F(TempDrawingTest, TheTwinOfTheOpenPlainCopyIsASecondNameOfIt)
{
    std::string input = scratch().write("plan.dxf", named_drawing("PLAN"));
    ASSERT_EQ(open_drawing_for_query(input.c_str()), 0);
    std::string open_copy = temp_drawing_path;
    auto inode = [](const std::string &path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    char target[PATH_SIZE];
    ASSERT_EQ(convert_to_temp(input.c_str(), target, "~tmpx.dxf", "/X=1313 /AUDIT /PURGE", 2000), 0);
    EXPECT_EQ(inode(target), inode(open_copy));
    EXPECT_EQ(file_text(target), file_text(input));
    // Its removal leaves the open copy.
    ASSERT_EQ(platform_remove_file(target), 1);
    EXPECT_EQ(file_text(open_copy), file_text(input));

    // The drawing changed since the open copy was made: a copy of it as it is now.
    scratch().write("plan.dxf", named_drawing("PLAN_REVISED"));
    ASSERT_EQ(convert_to_temp(input.c_str(), target, "~tmpx.dxf", "/X=1313 /AUDIT /PURGE", 2000), 0);
    EXPECT_NE(inode(target), inode(open_copy));
    EXPECT_EQ(file_text(target), named_drawing("PLAN_REVISED"));

    // No copy open: a copy.
    ASSERT_EQ(open_drawing_for_query(input.c_str()), 0);
    close_drawing();
    ASSERT_EQ(convert_to_temp(input.c_str(), target, "~tmpx.dxf", "/X=1313 /AUDIT /PURGE", 2000), 0);
    EXPECT_NE(inode(target), inode(temp_drawing_path));
    EXPECT_EQ(file_text(target), named_drawing("PLAN_REVISED"));
    platform_remove_file(target);
}

// Puts the copy's tuning back when a test ends.
struct copy_tuning_guard {
    background_copy_settings saved = background_copy_tuning;
    ~copy_tuning_guard() { background_copy_tuning = saved; }
};

// A drawing of some hundred kilobytes: its copy takes many small steps.
std::string long_drawing(int lines)
{
    dxf_builder b("AC1015");
    b.add_layer("GRID", 3);
    for (int i = 0; i < lines; ++i) b.line(i, 0, 0, i + 0.5, 1, 0, "GRID");
    return b.ascii();
}

// The toolkit indexes the copy while it is written: in steps of a few bytes, the drawing it reads is the
// whole drawing, and the copy is the drawing byte for byte.
TEST_F(TempDrawingTest, TheCopyIsIndexedWhileItIsWritten)
{
    copy_tuning_guard guard;
    background_copy_tuning.step = 777;
    std::string text = long_drawing(3000);
    std::string input = scratch().write("grid.dxf", text);
    ASSERT_EQ(open_drawing_for_query(input.c_str()), 0);
    EXPECT_EQ(file_text(temp_drawing_path), text);
    dwgkit_handle space;
    ASSERT_TRUE(dwgkit_get_space_block_handle(dwghandle, 1, &space));
    dwgkit_entity_list *list = dwgkit_open_block_entities(dwghandle, &space);
    ASSERT_NE(list, nullptr);
    auto header = std::make_unique<adenhd>();
    auto body = std::make_unique<dwgkit_entity_body>();
    int lines = 0;
    double last_x = -1;
    while (dwgkit_next_entity(list, header.get(), body.get()) == 1) {
        ++lines;
        last_x = body->line.start.x;
    }
    EXPECT_EQ(lines, 3000);
    EXPECT_EQ(last_x, 2999.0);
    EXPECT_TRUE(error_boxes.empty());
}

// A copy that fails on its way fails the open with the copy's own message (not the toolkit's view of a cut
// drawing), and leaves neither the copy nor an open drawing behind.
TEST_F(TempDrawingTest, ACopyThatFailsOnItsWayFailsTheOpenWithItsReason)
{
    copy_tuning_guard guard;
    background_copy_tuning.step = 1000;
    background_copy_tuning.fail_after = 20000;
    background_copy_tuning.fail_error = ENOSPC;
    std::string input = scratch().write("grid.dxf", long_drawing(3000));
    EXPECT_EQ(open_drawing_for_query(input.c_str()), -22);
    EXPECT_EQ(dwghandle, nullptr);
    EXPECT_EQ(toolkit_running, 0);
    ASSERT_EQ(error_boxes.size(), 1u);
    EXPECT_NE(error_boxes[0].find("Unable to copy " + input), std::string::npos) << error_boxes[0];
    EXPECT_NE(error_boxes[0].find(platform_error_text(ENOSPC)), std::string::npos) << error_boxes[0];
    EXPECT_FALSE(path_exists(temp_drawing_path));

    // The next open, its copy whole, succeeds.
    background_copy_tuning.fail_after = -1;
    error_boxes.clear();
    EXPECT_EQ(open_drawing_for_query(input.c_str()), 0);
    EXPECT_TRUE(error_boxes.empty());
}

TEST_F(TempDrawingTest, ConvertDrawingVersionGivesTheSourcesVersion)
{
    const struct {
        const char *name;
        std::string text;
        int index;
    } cases[] = {
        {"site.dxf", named_drawing("SITE"), 7},
        {"old.DXF", "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n  0\nEOF\n", 4},
        {"plan.dwg", "AC1014 and the rest", 6},
        {"plan.dxb", "AC1014", 0},
    };
    for (const auto &c : cases) {
        std::string input = scratch().write(c.name, c.text);
        char target[PATH_SIZE];
        EXPECT_EQ(convert_drawing_version(input.c_str(), target, "~tmppd2000textA.dxf", "", 0), c.index) << c.name;
        EXPECT_EQ(file_text(target), c.text) << c.name;
    }
}

} // namespace
