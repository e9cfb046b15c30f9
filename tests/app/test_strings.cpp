// The string table made from resources/plandor.rc: every number the program loads has its text, the texts
// the windows show stand as the program has always shown them (quotes, line feeds and bars included), and
// the three loaders keep their own buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/strings.h"

namespace {

TEST(Strings, EveryNumberTheProgramLoadsHasItsText)
{
    const int ids[] = {STR_WARNING, STR_PROGRAM_NAME, STR_BANNER, STR_BANNER_COPYRIGHT, STR_BAD_EXTENSION_SHORT,
                       STR_FILE_MISSING, STR_SWITCHES_AND_FILE, STR_COMMAND_LINE_FORMAT, STR_COMMAND_FILE_OPEN,
                       STR_TRANSLATED_SUMMARY, STR_BAD_EXTENSION, STR_WARNING_COUNTS, STR_QUOTE_HINT,
                       STR_PEN_OUT_OF_RANGE, STR_ERROR, STR_PROCESSING, STR_SELECT_FILE, STR_USER_CANCELLATION,
                       STR_OUTPUT_OPEN_FAILED, STR_VERSION, STR_SAVE_PREFIX, STR_SAVE_NONAME,
                       STR_CANCEL_OR_OPEN_FAILED, STR_REPLACE_OUTPUT, STR_SAVE, STR_REPLACE_OUTPUT_AS, STR_SAVE_AS,
                       STR_DRAWING_FILTER, STR_OUTPUT_FILTER, STR_FONT_MAPPING_QUESTION, STR_FONT_MAPPING,
                       STR_VIEW_PREFIX, STR_MANUAL_OPEN_FAILED, STR_MANUAL_CAPTION, STR_PATH_TOO_LONG,
                       STR_COMMAND_LINE_TOO_LONG, STR_BATCH_FAILED, STR_COMMAND_PROGRESS, STR_USAGE,
                       STR_COMMAND_FAILED, STR_VIEW_PER_LAYER, STR_FONT_NOT_FOUND, STR_FONT_FILTER,
                       STR_FONT_LOCATE_TITLE, STR_FONT_SURE_CAPTION, STR_FONT_SURE, STR_FONT_ADD_PATH_CAPTION,
                       STR_FONT_ADD_PATH, STR_TIP_MINIMIZE, STR_TIP_HELP, STR_TIP_ABOUT,
                       203 /* the core's own: the missing viewer */};
    for (int id : ids)
        EXPECT_STRNE(string_table_text(id), "") << id;
    EXPECT_STREQ(string_table_text(999), "");
}

TEST(Strings, TextsStandAsShown)
{
    struct {
        int id;
        const char *text;
    } cases[] = {
        {STR_SAVE_PREFIX, "Save "},
        {STR_SAVE_NONAME, "Save Noname.shp"},
        {STR_VIEW_PREFIX, "View "},
        {STR_PROCESSING, "Processing...\n"},
        {STR_REPLACE_OUTPUT, "%s\nThis file already exists\n\nReplace existing file?"},
        {STR_DRAWING_FILTER,
         "DXF files (*.dxf)|*.dxf|DWG files (*.dwg)|*.dwg|DXF & DWG files (*.dxf,*.dwg)|*.dxf;*.dwg|All files (*.*)|*.*|"},
        {STR_FONT_NOT_FOUND, "Unable to locate Shape/Font file  %s"},
        {STR_FONT_SURE,
         "Selected file\n\n  %s\n\nhas a different base name to\n\n  %s\n\nAre you sure you want to use this file?"},
        {STR_MANUAL_CAPTION, "Cannot open Plandor User Manual"},
        // The resource compiler's doubled quotes are single ones in the text.
        {STR_QUOTE_HINT,
         "Or path with spaces needs to be enclosed in triple double quotations. e.g. \"\"\"C:\\My Files\\test.shp\"\"\"\n"
         "Or batch command file missing '@' character prefix."},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(string_table_text(c.id), c.text) << c.id;
}

TEST(Strings, TheLoadersKeepTheirOwnBuffers)
{
    const char *a = load_string(STR_REPLACE_OUTPUT);
    const char *b = load_string_b(STR_SAVE);
    const char *c = load_string_c(STR_PROGRAM_NAME);
    EXPECT_STREQ(a, string_table_text(STR_REPLACE_OUTPUT));
    EXPECT_STREQ(b, "Save");
    EXPECT_STREQ(c, "Plandor");
    const char *a2 = load_string(STR_VERSION);
    EXPECT_EQ(a, a2);                   // the same buffer, overwritten
    EXPECT_STREQ(a, "Version");
    EXPECT_STREQ(b, "Save");            // the others untouched
    const char *nl = load_string_nl(STR_SELECT_FILE);
    EXPECT_STREQ(nl, "\nSelect file to translate\n");
}

} // namespace
