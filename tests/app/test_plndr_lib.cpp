// The converter library libplndr.so as another program uses it: loaded with dlopen from a scratch folder (its
// own program folder, with the default fonts beside it), the example client's whole information sequence on
// the sample drawing and on a drawing without blocks, a translation of a drawing whose path holds blanks
// (compared with the converter program's own outputs), and calls that must fail with a code.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/plndr.h"
#include "support/dxf_builder.h"
#include "support/scratch.h"
#include "support/shp_readback.h"

#include "plandor_runner.h"

namespace {

// Files the library needs beside it: the default shape fonts and the exploded-text pass's settings.
const char *const library_companions[] = {"simplex.shx", "txt.shx", "stdfonts.gfz", "PDR_TEXT.DEF"};

std::string file_text(const std::string &path)
{
    std::string text;
    read_text_file(path, text);
    return text;
}

// Whether this process holds a descriptor open on the file at path.
bool file_is_open(const std::string &path)
{
    char wanted[4096];
    if (realpath(path.c_str(), wanted) == nullptr)
        return false;
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return false;
    bool open = false;
    while (dirent *entry = readdir(dir)) {
        char target[4096];
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            open = open || std::strcmp(target, wanted) == 0;
        }
    }
    closedir(dir);
    return open;
}

// A line on each of two layers (LOWER off), XDATA of the applications ADE (NAME=value texts) and Ferrant
// (name, value pairs), no block and no insert.
std::string write_blockless_drawing(const scratch_folder &folder)
{
    dxf_builder b("AC1015");
    b.header_point("$EXTMIN", -5, 0, 0);
    b.header_point("$EXTMAX", 20.5, 12.25, 3);
    b.add_layer("UPPER", 1);
    b.add_layer("LOWER", -2);
    b.line(0, 0, 0, 10, 0, 0, "UPPER");
    b.xdata("ADE").g(1000, "OWNER=Smith").g(1000, "ZONE=B2");
    b.line(0, 5, 0, 10, 5, 0, "LOWER");
    b.xdata("Ferrant").g(1000, "DEPTH").g(1040, 2.5);
    std::string path = folder.file("no blocks.dxf");
    write_dxf_file(path, b.ascii());
    return path;
}

class PlndrLibrary : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        ASSERT_TRUE(scratch().ok());
        // A copy of its own per test: a fresh library state, and a program folder no other test shares.
        library_path = scratch().copy_in(PLANDOR_BINARY_DIR "/libplndr.so");
        ASSERT_FALSE(library_path.empty());
        for (const char *name : library_companions) {
            std::string source = std::string(PLANDOR_BINARY_DIR "/") + name;
            if (access(source.c_str(), R_OK) == 0)
                scratch().copy_in(source);
        }
        handle = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        init = reinterpret_cast<decltype(init)>(dlsym(handle, "init_plandor"));
        exec = reinterpret_cast<decltype(exec)>(dlsym(handle, "exec_plandor"));
        info_open = reinterpret_cast<decltype(info_open)>(dlsym(handle, "pdr_info_open"));
        info = reinterpret_cast<decltype(info)>(dlsym(handle, "pdr_info"));
        ASSERT_TRUE(init && exec && info_open && info);
        // Nothing but the four calls leaves the library.
        EXPECT_EQ(dlsym(handle, "bind_batch_engine"), nullptr);
    }
    void TearDown() override
    {
        unload();
        ScratchTest::TearDown();
    }
    void unload()
    {
        if (handle != nullptr)
            dlclose(handle);
        handle = nullptr;
    }

    int initialise()
    {
        char text[] = "";
        return init(text, PLNDR_INIT);
    }
    int info_call(int kind, const char *text, int flags, int *count)
    {
        std::string copy = text;
        return info(kind, &copy[0], flags, extents, PLNDR_EXTENTS_COUNT, count);
    }
    void write_info_line(const std::string &text)
    {
        int count = 0;
        ASSERT_EQ(info_call(PLNDR_INFO_TEXT, text.c_str(), 0, &count), PLNDR_OK);
    }
    // The example client's report: its headings and calls in its order, "none" after an empty answer.
    // Returns 0, or the result of the open.
    int client_report(const std::string &drawing, const std::string &info_path)
    {
        std::string d = drawing, f = info_path;
        int result = info_open(&d[0], &f[0], 1);
        if (result != 0)
            return result;
        int count = 0;
        auto none_when_empty = [&]() {
            if (count == 0)
                write_info_line("none\n");
        };
        write_info_line("Drawing File:\n");
        write_info_line(drawing + "\n");
        write_info_line("\nLayers(,on/off status): \n");
        EXPECT_EQ(info_call(PLNDR_INFO_LAYERS, "", 8, &count), PLNDR_OK);
        layer_count = count;
        write_info_line("\nRegistered Applications:\n");
        EXPECT_EQ(info_call(PLNDR_INFO_APPS, "", 8, &count), PLNDR_OK);
        write_info_line("\nInserted Blocks:\n");
        EXPECT_EQ(info_call(PLNDR_INFO_BLOCKS, "", 56, &count), PLNDR_OK);
        none_when_empty();
        write_info_line("\nX,Y,Z extents: (direct output to file)\n");
        EXPECT_EQ(info_call(PLNDR_INFO_EXTENTS, "", 8, &count), PLNDR_OK);
        write_info_line("\nX,Y,Z extents: (returned in dArray)\n");
        const char *names[] = {"Xmin=", "Ymin=", "Zmin=", "Xmax=", "Ymax=", "Zmax="};
        for (int i = 0; i < 6; ++i) {
            char value[64];
            std::snprintf(value, sizeof value, "%.15g", extents[i]);
            write_info_line(std::string(names[i]) + value + "\n");
        }
        write_info_line("\nATTRIB field names (tags):\n");
        EXPECT_EQ(info_call(PLNDR_INFO_TAGS, "", 0, &count), PLNDR_OK);
        none_when_empty();
        write_info_line("\n'ADE' XDATA_TYPE_1 fields for this drawing:\n");
        EXPECT_EQ(info_call(PLNDR_INFO_XDATA, "ADE", 0, &count), PLNDR_OK);
        none_when_empty();
        write_info_line("\n'Ferrant' XDATA_TYPE_2 fields for this drawing:\n");
        EXPECT_EQ(info_call(PLNDR_INFO_XDATA, "Ferrant", 64, &count), PLNDR_OK);
        none_when_empty();
        return 0;
    }

    std::string library_path;
    void *handle = nullptr;
    int (*init)(char *, int) = nullptr;
    int (*exec)(char *, int) = nullptr;
    int (*info_open)(char *, char *, int) = nullptr;
    int (*info)(int, char *, int, double *, int, int *) = nullptr;
    double extents[PLNDR_EXTENTS_COUNT] = {};
    int layer_count = -1;
};

TEST_F(PlndrLibrary, ReportsTheSampleDrawingInTheClientsOrder)
{
    ASSERT_EQ(initialise(), PLNDR_OK);
    std::string drawing = scratch().copy_in(PLANDOR_SOURCE_DIR "/examples/sample.dxf", "sample site.dxf");
    std::string info_path = scratch_file("info.txt");
    ASSERT_EQ(client_report(drawing, info_path), 0);
    EXPECT_EQ(layer_count, 6);
    std::string expected = file_text(PLANDOR_SOURCE_DIR "/tests/app/plndr_info_sample.txt");
    ASSERT_FALSE(expected.empty());
    expected.replace(expected.find("@DRAWING@"), 9, drawing);
    // Read while the library still holds the file: every write has been flushed.
    EXPECT_EQ(file_text(info_path), expected);
    EXPECT_TRUE(file_is_open(info_path));
    unload();
    EXPECT_FALSE(file_is_open(info_path)) << "the information file outlives the library";
}

TEST_F(PlndrLibrary, ADrawingWithoutBlocksAnswersNoneAndItsXdataFields)
{
    ASSERT_EQ(initialise(), PLNDR_OK);
    std::string drawing = write_blockless_drawing(scratch());
    std::string info_path = scratch_file("info.txt");
    ASSERT_EQ(client_report(drawing, info_path), 0);
    std::string text = file_text(info_path);
    EXPECT_NE(text.find("\nLayers(,on/off status): \n0,on\nUPPER,on\nLOWER,off\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nInserted Blocks:\nnone\n\nX,Y,Z extents"), std::string::npos) << text;
    EXPECT_NE(text.find("(direct output to file)\nXmin,Ymin,Zmin=-5,0,0\nXmax,Ymax,Zmax=20.5,12.25,3\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("\nXmin=-5\nYmin=0\nZmin=0\nXmax=20.5\nYmax=12.25\nZmax=3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ATTRIB field names (tags):\nnone\n"), std::string::npos) << text;
    EXPECT_NE(text.find("'ADE' XDATA_TYPE_1 fields for this drawing:\nOWNER\nZONE\n"), std::string::npos) << text;
    EXPECT_NE(text.find("'Ferrant' XDATA_TYPE_2 fields for this drawing:\nDEPTH\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nACAD,unused\nADE,used\nFerrant,used\n"), std::string::npos) << text;
}

// A count left from an earlier answer must not hide a later "none": every call sets it.
TEST_F(PlndrLibrary, EveryCallSetsTheCount)
{
    ASSERT_EQ(initialise(), PLNDR_OK);
    std::string drawing = scratch().copy_in(PLANDOR_SOURCE_DIR "/examples/sample.dxf");
    std::string info_path = scratch_file("info.txt");
    std::string d = drawing, f = info_path;
    ASSERT_EQ(info_open(&d[0], &f[0], 1), 0);
    int count = 0;
    ASSERT_EQ(info_call(PLNDR_INFO_BLOCKS, "", 56, &count), PLNDR_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(info_call(PLNDR_INFO_XDATA, "ADE", 0, &count), PLNDR_OK);
    EXPECT_EQ(count, 0);
    count = 77;
    EXPECT_EQ(info_call(PLNDR_INFO_TEXT, "x\n", 0, &count), PLNDR_OK);
    EXPECT_EQ(count, 0);
    count = 77;
    EXPECT_EQ(info_call(99, "", 0, &count), PLNDR_ERR_BAD_MODE);
    EXPECT_EQ(count, 0);
}

// The client passes the drawing path alone: a path with blanks is one drawing, translated into the default
// outputs exactly as the converter program makes them from the same command line.
TEST_F(PlndrLibrary, TranslatesADrawingPathWithBlanksLikeTheProgram)
{
    ASSERT_EQ(initialise(), PLNDR_OK);
    std::string drawing = scratch().copy_in(PLANDOR_SOURCE_DIR "/examples/sample.dxf", "my sample.dxf");
    std::string line = "  " + drawing + " ";
    EXPECT_EQ(exec(&line[0], 0), 0);
    shapefile_contents lines;
    std::string error;
    ASSERT_TRUE(read_shapefile(scratch_file("my sample_lin.shp"), lines, error)) << error;
    EXPECT_EQ(lines.records.size(), 8u);
    EXPECT_TRUE(access(scratch_file("my sample_textx.shp").c_str(), R_OK) == 0);

    scratch_folder program("plndr-program");
    std::string twin = program.copy_in(PLANDOR_SOURCE_DIR "/examples/sample.dxf", "my sample.dxf");
    for (const char *name : library_companions)
        program.copy_in(std::string(PLANDOR_BINARY_DIR "/") + name);
    run_result run = run_plandor(program, {twin});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (const char *output : {"my sample_lin.shp", "my sample_lin.dbf", "my sample_textx.shp"})
        EXPECT_EQ(file_text(scratch_file(output)), file_text(program.file(output))) << output;

    // A second run in the same library, with switches and quoted names.
    std::string command = "/SHP=pol \"" + drawing + "\" \"" + scratch_file("my polygons.shp") + "\"";
    EXPECT_EQ(exec(&command[0], 0), 0);
    shapefile_contents polygons;
    ASSERT_TRUE(read_shapefile(scratch_file("my polygons.shp"), polygons, error)) << error;
    EXPECT_EQ(polygons.records.size(), 4u);
}

// A log that cannot be written is a warning (32): the caller may still translate, and does.
TEST_F(PlndrLibrary, AnUnwritableLogIsOnlyAWarning)
{
    std::string log = scratch_file("no/such/folder/plndr.log");
    ASSERT_EQ(init(&log[0], PLNDR_INIT), PLNDR_INIT_WARNING);
    std::string drawing = scratch().copy_in(PLANDOR_SOURCE_DIR "/examples/sample.dxf");
    std::string command = "/SHP=pol \"" + drawing + "\" \"" + scratch_file("parcels.shp") + "\"";
    EXPECT_EQ(exec(&command[0], 0), 0);
    EXPECT_EQ(access(scratch_file("parcels.shp").c_str(), R_OK), 0);

    std::string written = scratch_file("own.log");
    ASSERT_EQ(init(&written[0], PLNDR_INIT), PLNDR_OK);
    EXPECT_EQ(exec(&command[0], 0), 0);
    EXPECT_NE(file_text(written).find("Successful conversion."), std::string::npos) << file_text(written);
}

TEST_F(PlndrLibrary, WritesTheVersionWithinTheCallersBuffer)
{
    ASSERT_EQ(initialise(), PLNDR_OK);
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    std::memset(buffer, ' ', PLNDR_VERSION_SIZE);
    buffer[PLNDR_VERSION_SIZE] = '\0';
    ASSERT_EQ(init(buffer, PLNDR_VERSION), PLNDR_OK);
    EXPECT_EQ(std::string(buffer), "Plandor 5.0 A.08                ");
    for (size_t i = PLNDR_VERSION_SIZE + 1; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], '#') << "written past the buffer at " << i;

    char short_buffer[8] = "       ";
    EXPECT_EQ(init(short_buffer, PLNDR_VERSION), PLNDR_ERR_SHORT_BUFFER);
    EXPECT_STREQ(short_buffer, "       ");
    EXPECT_EQ(init(nullptr, PLNDR_VERSION), PLNDR_ERR_NULL);
}

// Calls that cannot be answered give their codes, and nothing is left open by a failed open.
TEST_F(PlndrLibrary, BadCallsGiveErrorCodes)
{
    std::string drawing = scratch().copy_in(PLANDOR_SOURCE_DIR "/examples/sample.dxf");
    std::string broken = scratch().write("broken.dxf", "  0\nSECTION\n  2\nENTITIES\nnot a group code\n");
    std::string info_path = scratch_file("info.txt");
    std::string cut_twin = scratch_file("");
    cut_twin = scratch().copy_in(PLANDOR_SOURCE_DIR "/examples/sample.dxf",
                                 std::string(259 - cut_twin.size() - 4, 'a') + ".dxf");
    ASSERT_EQ(cut_twin.size(), 259u);
    int count = 5;
    // Before any open.
    EXPECT_EQ(info_call(PLNDR_INFO_LAYERS, "", 8, &count), PLNDR_ERR_NOT_OPEN);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(initialise(), PLNDR_OK);

    struct open_case {
        const char *name;
        std::string drawing;
        std::string info;
        int mode;
        int expected;
    } cases[] = {
        {"missing drawing", scratch_file("absent.dxf"), info_path, 1, PLNDR_ERR_NO_DRAWING},
        {"unreadable drawing", broken, info_path, 1, PLNDR_ERR_BAD_DRAWING},
        {"info file in a missing folder", drawing, scratch_file("no/such/folder/info.txt"), 1, PLNDR_ERR_INFO_FILE},
        {"unknown mode", drawing, info_path, 7, PLNDR_ERR_BAD_MODE},
        // Cut to the engine's 259 characters, this path would name another drawing that exists.
        {"path too long to take whole", cut_twin + "x", info_path, 1, PLNDR_ERR_PATH_TOO_LONG},
    };
    for (open_case &c : cases) {
        EXPECT_EQ(info_open(&c.drawing[0], &c.info[0], c.mode), c.expected) << c.name;
        count = 5;
        EXPECT_EQ(info_call(PLNDR_INFO_TEXT, "x", 0, &count), PLNDR_ERR_NOT_OPEN) << c.name;
        EXPECT_EQ(count, 0) << c.name;
    }
    std::string f = info_path;
    EXPECT_EQ(info_open(nullptr, &f[0], 1), PLNDR_ERR_NULL);
    EXPECT_EQ(info_open(&drawing[0], nullptr, 1), PLNDR_ERR_NULL);

    ASSERT_EQ(info_open(&drawing[0], &f[0], 1), PLNDR_OK);
    double few[5] = {};
    EXPECT_EQ(info(PLNDR_INFO_EXTENTS, nullptr, 8, few, 5, &count), PLNDR_ERR_SHORT_BUFFER);
    EXPECT_EQ(info(PLNDR_INFO_EXTENTS, nullptr, 8, nullptr, 0, &count), PLNDR_ERR_NULL);
    EXPECT_EQ(info(PLNDR_INFO_TEXT, nullptr, 0, nullptr, 0, &count), PLNDR_ERR_NULL);
    EXPECT_EQ(info(PLNDR_INFO_XDATA, nullptr, 0, nullptr, 0, &count), PLNDR_ERR_NULL);
    EXPECT_EQ(info(PLNDR_INFO_XDATA, nullptr, 0, nullptr, 0, nullptr), PLNDR_ERR_NULL);
    char ade[] = "ADE";
    EXPECT_EQ(info(PLNDR_INFO_XDATA, ade, 6 * PLNDR_XDATA_LAYOUT_UNIT, nullptr, 0, &count), PLNDR_ERR_BAD_MODE);
    char empty[] = "";
    EXPECT_EQ(init(empty, 2), PLNDR_ERR_BAD_MODE);

    // A new open closes the file of the last one; a failed one leaves none open.
    std::string second = scratch_file("second.txt");
    EXPECT_TRUE(file_is_open(info_path));
    ASSERT_EQ(info_open(&drawing[0], &second[0], 1), PLNDR_OK);
    EXPECT_FALSE(file_is_open(info_path));
    std::string absent = scratch_file("absent.dxf");
    EXPECT_EQ(info_open(&absent[0], &second[0], 1), PLNDR_ERR_NO_DRAWING);
    EXPECT_FALSE(file_is_open(second));

    EXPECT_EQ(exec(nullptr, 0), PLNDR_ERR_NULL);
    char blank[] = "   ";
    EXPECT_EQ(exec(blank, 0), PLNDR_ERR_NO_COMMAND);
    EXPECT_EQ(exec(&drawing[0], 3), PLNDR_ERR_BAD_MODE);
    EXPECT_LT(exec(&absent[0], 0), 0);
}

} // namespace
