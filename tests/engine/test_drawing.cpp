// Tests of the drawing toolkit lifecycle and the drawing open: start and stop, the record buffers and their
// failures, the fatal-error callback with its exit codes, the version table, the extension test, and the
// query/translation open rules.
#include "engine/drawing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "support/dxf_builder.h"
#include "engine/temp_drawing.h"
#include "support/scratch.h"

namespace {

// What the front end was asked, recorded by the callbacks below.
struct frontend_record {
    std::vector<std::string> error_boxes;   // texts of error boxes
    std::vector<std::string> message_boxes; // "caption|text|type"
    std::string messages;                   // appended message text
    int answer = PLATFORM_IDNO;             // answer of every message box
    int cleanups = 0;                       // fatal-exit cleanup hook calls
    std::vector<int> error_codes;           // codes handed to the error hook
};
frontend_record seen;

int record_message_box(void *, const char *text, const char *caption, int type, int)
{
    seen.message_boxes.push_back(std::string(caption) + "|" + text + "|" + std::to_string(type));
    return seen.answer;
}
void record_error_box(const char *text)
{
    seen.error_boxes.push_back(text);
}
void record_append(const char *text)
{
    seen.messages += text;
}
void quiet_beep(int)
{
}
// Reports in the child what the exit found, then ends with the code (read by the death tests).
void report_and_exit(int code)
{
    std::string first = seen.message_boxes.empty() ? "" : seen.message_boxes[0];
    for (char &c : first)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "exit %d boxes %zu cleanups %d copy %s first [%s]\n", code, seen.message_boxes.size(),
                 seen.cleanups, temp_drawing_path[0] != '\0' && path_exists(temp_drawing_path) ? "kept" : "gone",
                 first.c_str());
    std::fflush(stderr);
    std::_Exit(code);
}
void count_cleanup()
{
    seen.cleanups++;
}
void record_error_code(int code)
{
    seen.error_codes.push_back(code);
}

// A drawing with the given number of extra layers (layer count read back tells which one is open).
std::string drawing_with_layers(int extra_layers)
{
    dxf_builder b("AC1015");
    for (int i = 0; i < extra_layers; i++)
        b.add_layer("L" + std::to_string(i), 1 + i);
    b.line(0, 0, 0, 1, 1, 0);
    return b.ascii();
}

class DrawingTest : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        settings_reset();
        drawing_reset();
        temp_drawing_reset();
        seen = frontend_record{};
        platform_frontend frontend{};
        frontend.message_box = record_message_box;
        frontend.error_box = record_error_box;
        frontend.append_message = record_append;
        frontend.beep = quiet_beep;
        frontend.fatal_exit = report_and_exit;
        platform_set_frontend(&frontend);
        // No conversion library in this program folder: every open copies.
        std::snprintf(data_folder_path, PATH_SIZE, "%s/", scratch().path().c_str());
        std::snprintf(temp_folder_path, PATH_SIZE, "%s/", scratch().path().c_str());
        fatal_exit_cleanup_hook = count_cleanup;
        drawing_error_hook = record_error_code;
    }
    void TearDown() override
    {
        drawing_reset();
        delete_converted_drawings();
        temp_drawing_reset();
        platform_set_frontend(nullptr);
        message_batch_mode = 0;
        ScratchTest::TearDown();
    }
    // Writes a drawing and makes it the input.
    void use_input(const std::string &name, const std::string &text)
    {
        std::string path = scratch().write(name, text);
        ASSERT_FALSE(path.empty());
        std::snprintf(drawing_input_path, PATH_SIZE, "%s", path.c_str());
    }
    // Layers of the open drawing, -1 when none is open.
    static long open_layers()
    {
        return dwghandle != nullptr ? dwgkit_layer_count(dwghandle) : -1;
    }
};

// ---------------------------------------------------------------------------------------------------------
// Version index and input type
// ---------------------------------------------------------------------------------------------------------

TEST(DrawingVersion, VersionTextsMapToTheirIndexAndEverythingElseToFour)
{
    const struct {
        const char *text;
        int index;
    } cases[] = {
        {"AC1002", 0}, {"AC1003", 1}, {"AC1004", 2}, {"AC1006", 3}, {"AC1009", 4}, {"AC1012", 5},
        {"AC1014", 6}, {"AC1015", 7}, {"AC1018", 8}, {"AC1021", 9}, {"AC1024", 4}, {"AC1032", 4},
        {"ac1015", 4}, {"AC1015 ", 4}, {"", 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dwg_version_index(c.text), c.index) << c.text;
    EXPECT_EQ(dwg_version_index(nullptr), 4);
}

TEST_F(DrawingTest, InputTypeFollowsTheExtensionAndRefusesOthersWithTheMessage)
{
    const struct {
        const char *path;
        int type;
        bool message;
    } cases[] = {
        {"/data/site.dxf", INPUT_DXF, false}, {"/data/SITE.DXF", INPUT_DXF, false},
        {"/data/plan.Dwg", INPUT_DWG, false}, {"C:\\maps\\plan.dwg", INPUT_DWG, false},
        {"/data/plan.dxb", INPUT_NONE, true}, {"/data/notes.txt", INPUT_NONE, true},
        {"/data/plan", INPUT_NONE, false},    {"/data.d/plan", INPUT_NONE, false},
    };
    for (const auto &c : cases) {
        seen = frontend_record{};
        EXPECT_EQ(input_type_from_extension(c.path), c.type) << c.path;
        if (c.message) {
            ASSERT_EQ(seen.error_boxes.size(), 1u) << c.path;
            EXPECT_EQ(seen.error_boxes[0], "\nError: Input file name must have .DXF, .DXB or .DWG extension.");
            EXPECT_NE(seen.messages.find("Select file to translate"), std::string::npos) << c.path;
        } else {
            EXPECT_TRUE(seen.error_boxes.empty()) << c.path;
            EXPECT_TRUE(seen.messages.empty()) << c.path;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Start and stop
// ---------------------------------------------------------------------------------------------------------

TEST_F(DrawingTest, StartAndStopAreIdempotentAndOwnTheBuffers)
{
    EXPECT_EQ(toolkit_start(), 0);
    dwgkit_header_vars *header = header_vars_buffer;
    EXPECT_EQ(toolkit_start(), 0);
    EXPECT_EQ(toolkit_running, 1);
    EXPECT_EQ(header_vars_buffer, header) << "a second start allocates nothing";
    EXPECT_NE(entity_header_buffer, nullptr);
    EXPECT_NE(entity_body_buffer, nullptr);
    EXPECT_NE(table_record_buffer, nullptr);
    EXPECT_NE(xdata_item_buffer, nullptr);
    toolkit_stop();
    toolkit_stop();
    EXPECT_EQ(toolkit_running, 0);
    EXPECT_EQ(header_vars_buffer, nullptr);
    EXPECT_EQ(xdata_item_buffer, nullptr);
    EXPECT_TRUE(seen.error_boxes.empty());
}

std::string init_path_seen; // the initialisation file the toolkit was started with
bool failing_init(const char *path, short *code)
{
    init_path_seen = path;
    *code = 7;
    return false;
}

TEST_F(DrawingTest, FailedInitialisationReportsItsCodeAndLeavesTheToolkitStopped)
{
    toolkit_init_entry = failing_init;
    EXPECT_EQ(toolkit_start(), -1007);
    EXPECT_EQ(toolkit_running, 0);
    EXPECT_EQ(header_vars_buffer, nullptr);
    EXPECT_EQ(table_record_buffer, nullptr);
    ASSERT_EQ(seen.error_boxes.size(), 1u);
    EXPECT_EQ(seen.error_boxes[0], "\nUnable to initialise DXF/DWG translation module.\n"
                                   "Try re-installing the software, otherwise contact Orvtek Technical Support.");
    EXPECT_NE(seen.messages.find("Error number 7"), std::string::npos);
    EXPECT_EQ(init_path_seen, scratch().path() + "/adinit26.dat");
}

int allocations_left; // the allocation that fails: the one made when this reaches 0
void *failing_allocation(std::size_t size)
{
    return allocations_left-- > 0 ? std::calloc(1, size) : nullptr;
}

TEST_F(DrawingTest, AnyFailedBufferAllocationGivesMinus15WithNothingLeftAllocated)
{
    for (int good = 0; good < 5; good++) {
        seen = frontend_record{};
        toolkit_buffer_allocator = failing_allocation;
        allocations_left = good;
        EXPECT_EQ(toolkit_start(), -15) << good;
        EXPECT_EQ(toolkit_running, 0);
        EXPECT_EQ(header_vars_buffer, nullptr);
        EXPECT_EQ(entity_header_buffer, nullptr);
        EXPECT_EQ(entity_body_buffer, nullptr);
        EXPECT_EQ(table_record_buffer, nullptr);
        EXPECT_EQ(xdata_item_buffer, nullptr);
        ASSERT_EQ(seen.error_boxes.size(), 1u);
        EXPECT_EQ(seen.error_boxes[0], "\nError: Unable to Allocate Memory");
    }
}

// ---------------------------------------------------------------------------------------------------------
// Fatal errors
// ---------------------------------------------------------------------------------------------------------

TEST_F(DrawingTest, RetryAnsweredYesLetsTheToolkitReadAgain)
{
    seen.answer = PLATFORM_IDYES;
    EXPECT_EQ(toolkit_error_callback(1), 0);
    ASSERT_EQ(seen.message_boxes.size(), 1u);
    // Yes and No, exclamation icon, No the default.
    EXPECT_EQ(seen.message_boxes[0], "Error|File read error: Retry?|" +
                                         std::to_string(PLATFORM_MB_YESNO | PLATFORM_MB_ICONEXCLAMATION | 0x100));
}

TEST_F(DrawingTest, OtherErrorKindsAreLeftToTheToolkit)
{
    for (short kind : {0, 4, 7, 100, -1})
        EXPECT_EQ(toolkit_error_callback(kind), 0) << kind;
    EXPECT_TRUE(seen.message_boxes.empty());
}

TEST_F(DrawingTest, FatalKindsEndTheProgramWithTheirExitCodesAfterTheCleanup)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        short kind;
        int code;
        const char *text;
    } cases[] = {
        {1, 1, "File read error: Retry"},
        {3, 2, "File error: Disk may be full"},
        {2, 3, "Critical error 2, AD error"},
        {5, 3, "Critical error 5, AD error"},
        {6, 3, "Critical error 6, AD error"},
    };
    for (const auto &c : cases) {
        seen.answer = PLATFORM_IDNO;
        std::string expected =
            "exit " + std::to_string(c.code) + " boxes 1 cleanups 1 copy gone first \\[Error\\|.*" + c.text;
        EXPECT_EXIT(toolkit_error_callback(c.kind), ::testing::ExitedWithCode(c.code), expected) << c.kind;
    }
}

TEST_F(DrawingTest, BatchWithoutWindowAnswersTheRetryNoWithoutAsking)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    message_batch_mode = 1;
    working_batch_flags.HideBatch = 1;
    seen.answer = PLATFORM_IDYES; // nobody may be asked, so this answer must not count
    EXPECT_EXIT(toolkit_error_callback(1), ::testing::ExitedWithCode(1), "exit 1 boxes 0 cleanups 1");
    EXPECT_EXIT(toolkit_error_callback(3), ::testing::ExitedWithCode(2), "exit 2 boxes 0 cleanups 1");
}

TEST_F(DrawingTest, FatalExitDeletesTheTemporaryDrawing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    use_input("site.dxf", drawing_with_layers(1));
    ASSERT_EQ(drawing_open(DRAWING_OPEN_TRANSLATION), 0);
    ASSERT_TRUE(path_exists(temp_drawing_path));
    EXPECT_EXIT(toolkit_error_callback(5), ::testing::ExitedWithCode(3), "cleanups 1 copy gone");
}

// ---------------------------------------------------------------------------------------------------------
// Opening for queries and for translation
// ---------------------------------------------------------------------------------------------------------

TEST_F(DrawingTest, QueriesUseAnyOpenDrawingAndTranslationsReopenAQueryDrawing)
{
    // Each step rewrites the input with a new layer count, so the layer count of the open drawing tells
    // whether the step reopened it.
    const struct {
        int mode;          // asked open mode
        int extra_layers;  // layers written into the input before the step
        long seen_layers;  // layers of the drawing open after it (the builder's "0" counts)
        int open_mode;     // open mode after it
    } steps[] = {
        {DRAWING_OPEN_QUERY, 1, 2, DRAWING_OPEN_QUERY},             // first open
        {DRAWING_OPEN_QUERY, 2, 2, DRAWING_OPEN_QUERY},             // a query drawing serves queries
        {DRAWING_OPEN_TRANSLATION, 3, 4, DRAWING_OPEN_TRANSLATION}, // reopened for translation
        {DRAWING_OPEN_QUERY, 4, 4, DRAWING_OPEN_TRANSLATION},       // a translation drawing serves queries
        {DRAWING_OPEN_TRANSLATION, 5, 4, DRAWING_OPEN_TRANSLATION}, // and translations
    };
    int number = 0;
    for (const auto &step : steps) {
        number++;
        use_input("site.dxf", drawing_with_layers(step.extra_layers));
        EXPECT_EQ(drawing_open(step.mode), 0) << number;
        EXPECT_EQ(open_layers(), step.seen_layers) << number;
        EXPECT_EQ(drawing_open_mode, step.open_mode) << number;
    }
    EXPECT_NE(std::string(translated_drawing_path).find("site.dxf"), std::string::npos);
    close_drawing();
    EXPECT_EQ(dwghandle, nullptr);
    EXPECT_EQ(drawing_open_mode, DRAWING_NOT_OPEN);
    EXPECT_EQ(translated_drawing_path[0], '\0');
}

// A query copy that is the unchanged drawing serves the translation that follows: no second copy and index.
// A changed drawing, or a conversion library that would convert the translation copy, reopens it.
TEST_F(DrawingTest, ATranslationTakesOverAnUnchangedPlainQueryCopy)
{
    const struct {
        const char *name;
        bool change_input;   // the input rewritten between the two opens
        bool add_library;    // a conversion library file appears in the program folder
        bool taken_over;     // the query copy became the translation copy
    } cases[] = {
        {"unchanged", false, false, true},
        {"input changed", true, false, false},
        {"library present", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        close_drawing();
        delete_converted_drawings();
        std::string library = std::string(data_folder_path) + converter_library_name;
        platform_remove_file(library.c_str());
        use_input("site.dxf", drawing_with_layers(1));
        ASSERT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
        std::string query_copy = temp_drawing_path;
        if (c.change_input)
            use_input("site.dxf", drawing_with_layers(2));
        if (c.add_library) {
            ASSERT_FALSE(scratch().write(converter_library_name, "not a library").empty());
        }
        ASSERT_EQ(drawing_open(DRAWING_OPEN_TRANSLATION), 0);
        EXPECT_EQ(drawing_open_mode, DRAWING_OPEN_TRANSLATION);
        EXPECT_NE(std::string(translated_drawing_path).find("site.dxf"), std::string::npos);
        EXPECT_EQ(open_layers(), c.change_input ? 3 : 2);
        EXPECT_EQ(std::string(temp_drawing_path) == query_copy, c.taken_over) << temp_drawing_path;
        // The drawing now serves both: a query finds it open, a second translation keeps it.
        EXPECT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
        EXPECT_EQ(drawing_open_mode, DRAWING_OPEN_TRANSLATION);
        platform_remove_file(library.c_str());
    }
}

// A drawing the reader refuses says why, under the user's own file name rather than the temporary copy's:
// a DWG of a release that is not read names the release, a DWG cut short says where it breaks.
TEST_F(DrawingTest, ARefusedDrawingSaysWhyUnderItsOwnName)
{
    const struct {
        const char *name;
        std::string bytes;
        const char *reason;
    } cases[] = {
        {"old.dwg", std::string("AC1.40") + std::string(200, '\0'), "AC1.40"},
        {"cut.dwg", std::string("AC1015") + std::string(20, '\0'), "damaged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        use_input(c.name, c.bytes);
        seen.error_boxes.clear();
        EXPECT_EQ(drawing_open(DRAWING_OPEN_QUERY), -22);
        ASSERT_FALSE(seen.error_boxes.empty());
        const std::string &box = seen.error_boxes.back();
        EXPECT_NE(box.find("Incompatible DXF/DWG Version, or corrupt file."), std::string::npos) << box;
        const std::size_t at = box.find("Reason: ");
        ASSERT_NE(at, std::string::npos) << box;
        const std::string reason = box.substr(at);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << box;
        EXPECT_NE(reason.find(drawing_input_path), std::string::npos) << box;
        EXPECT_EQ(reason.find(temp_drawing_path[0] ? temp_drawing_path : "~"), std::string::npos) << box;
    }
}

TEST_F(DrawingTest, AFailedOpenLeavesNoDrawingThatALaterCallCouldUse)
{
    use_input("broken.dxf", "this is not a drawing\n");
    EXPECT_EQ(drawing_open(DRAWING_OPEN_QUERY), -22);
    EXPECT_EQ(dwghandle, nullptr);
    EXPECT_EQ(drawing_open_mode, DRAWING_NOT_OPEN);
    EXPECT_EQ(toolkit_running, 0) << "a failed open stops the toolkit";
    ASSERT_FALSE(seen.error_boxes.empty());
    EXPECT_NE(seen.error_boxes.back().find("Incompatible DXF/DWG Version, or corrupt file."), std::string::npos);
    EXPECT_EQ(seen.error_codes, std::vector<int>{-22});
    // The same call again must not take the failed open for an open drawing.
    EXPECT_EQ(drawing_open(DRAWING_OPEN_QUERY), -22);
    EXPECT_EQ(dwghandle, nullptr);
    // Once the input is readable, it opens.
    use_input("broken.dxf", drawing_with_layers(0));
    EXPECT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
    EXPECT_EQ(open_layers(), 1);
}

TEST_F(DrawingTest, AnInputThatIsNeitherDxfNorDwgGivesMinus18)
{
    use_input("site.txt", drawing_with_layers(0));
    EXPECT_EQ(drawing_open(DRAWING_OPEN_QUERY), -18);
    EXPECT_EQ(drawing_input_type, INPUT_NONE);
    EXPECT_EQ(dwghandle, nullptr);
    EXPECT_EQ(seen.error_codes, std::vector<int>{-18});
}

// After a run the drawing is reopened for queries at once, or, deferred, by the next query: either way the
// query finds the current input open, and a deferred reopen makes no query copy until then.
TEST_F(DrawingTest, AfterARunTheNextQueryFindsTheDrawingOpenEvenWhenTheReopenWasDeferred)
{
    for (int defer : {0, 1}) {
        SCOPED_TRACE(defer);
        use_input("site.dxf", drawing_with_layers(1));
        ASSERT_EQ(drawing_open(DRAWING_OPEN_TRANSLATION), 0);
        use_input("site.dxf", drawing_with_layers(2)); // changed on disk after the translation opened it
        EXPECT_EQ(drawing_reopen_for_queries(defer), 0);
        EXPECT_EQ(drawing_reopen_pending, defer);
        if (defer) {
            EXPECT_EQ(dwghandle, nullptr);
            EXPECT_EQ(drawing_open_mode, DRAWING_NOT_OPEN);
            EXPECT_EQ(translated_drawing_path[0], '\0');
            EXPECT_EQ(std::string(temp_drawing_path).find("~tmppd2000textA"), std::string::npos)
                << "no query copy before a query";
        }
        ASSERT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
        EXPECT_EQ(drawing_open_mode, DRAWING_OPEN_QUERY);
        EXPECT_EQ(open_layers(), 3) << "the query reads the input as it is now";
        EXPECT_NE(std::string(temp_drawing_path).find("~tmppd2000textA.dxf"), std::string::npos);
        EXPECT_EQ(drawing_reopen_pending, 0);
        close_drawing();
    }
}

TEST_F(DrawingTest, StoppingTheToolkitForgetsTheOpenDrawing)
{
    use_input("site.dxf", drawing_with_layers(2));
    ASSERT_EQ(drawing_open(DRAWING_OPEN_TRANSLATION), 0);
    toolkit_stop();
    EXPECT_EQ(dwghandle, nullptr);
    EXPECT_EQ(drawing_open_mode, DRAWING_NOT_OPEN);
    close_drawing(); // nothing left to close twice
    EXPECT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
    EXPECT_EQ(open_layers(), 3);
}

} // namespace
