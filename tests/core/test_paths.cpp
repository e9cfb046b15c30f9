// Path helpers: extensions, names, folders, absolute paths, the default ".def" lookup and the program folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/platform.h"
#include "core/utils.h"
#include "support/scratch.h"

namespace {

std::string changed(const char *path, const char *extension)
{
    char buffer[PATH_SIZE];
    std::strcpy(buffer, path);
    path_change_extension(buffer, extension);
    return buffer;
}

TEST(PathChangeExtension, TableOfCases)
{
    struct {
        const char *path;
        const char *extension;
        const char *expected;
    } cases[] = {
        {"site.dwg", "def", "site.def"},
        {"site.dwg", ".shp", "site.shp"},
        {"site", "def", "site.def"},
        {"site.dwg", "", "site"},
        {"site", "", "site"},
        {"C:\\maps\\site.dwg", "shp", "C:\\maps\\site.shp"},
        {"plan.final.dxf", "def", "plan.final.def"},
        {"road.xy", "shp", "road.shp"},
        // A dot in a folder name is not an extension.
        {"C:\\x.y\\z", "def", "C:\\x.y\\z.def"},
        {"D:\\data.2020\\roads", "shp", "D:\\data.2020\\roads.shp"},
        {"/home/u/data.2020/roads", "shp", "/home/u/data.2020/roads.shp"},
        {"C:\\x.y\\z", "", "C:\\x.y\\z"},
        {"a/b.c/d", "", "a/b.c/d"},
        // Short paths.
        {"", "def", ".def"},
        {"a", "def", "a.def"},
        {"a.b", "def", "a.def"},
        {".x", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(changed(c.path, c.extension), c.expected) << c.path << " + " << c.extension;
}

TEST(PathChangeExtension, ResultThatWouldNotFitEmptiesThePath)
{
    std::string path(PATH_SIZE - 3, 'a');  // 257 characters
    std::string result = changed(path.c_str(), "shp");
    EXPECT_EQ(result, "");
    std::string fits(PATH_SIZE - 5, 'a');  // 255 + ".shp" = 259
    EXPECT_EQ(changed(fits.c_str(), "shp"), fits + ".shp");
}

TEST(PathParts, TableOfCases)
{
    struct {
        const char *path;
        const char *extension;
        const char *file_name;
        const char *base_name;
        const char *folder;  // of a path that is not an existing folder
    } cases[] = {
        {"C:\\data\\site.dwg", ".dwg", "site.dwg", "site", "C:\\data\\"},
        {"C:/data/site.DXF", ".DXF", "site.DXF", "site", "C:/data/"},
        {"/srv/maps/site.dwg", ".dwg", "site.dwg", "site", "/srv/maps/"},
        {"site", "", "site", "site", ""},
        {"C:site.dwg", ".dwg", "site.dwg", "site", "C:"},
        {"\\\\server\\share\\a.b.c", ".c", "a.b.c", "a.b", "\\\\server\\share\\"},
        {"C:\\x.y\\z", "", "z", "z", "C:\\x.y\\"},
        {"mixed\\sep/x.shp", ".shp", "x.shp", "x", "mixed\\sep/"},
        {"folder\\", "", "", "", "folder\\"},
        {"", "", "", "", ""},
    };
    for (const auto &c : cases) {
        char result[PATH_SIZE];
        path_extension(c.path, result);
        EXPECT_STREQ(result, c.extension) << c.path;
        path_file_name(c.path, result);
        EXPECT_STREQ(result, c.file_name) << c.path;
        path_base_name(c.path, result);
        EXPECT_STREQ(result, c.base_name) << c.path;
        path_folder(c.path, result);
        EXPECT_STREQ(result, c.folder) << c.path;
    }
}

TEST(PathHasExtension, TableOfCases)
{
    struct {
        const char *path;
        const char *extension;
        int expected;
    } cases[] = {
        {"a.DXF", "dxf", 1},  {"a.DXF", ".dxf", 1},  {"a", "", 1},        {"a", ".", 1},
        {"a.dxf", "", 0},     {"a", "dxf", 0},       {"a.dwg", "dxf", 0}, {"a.dxf.bak", "dxf", 0},
        {"x.dxf\\a", "dxf", 0}, {"x.y/a.Shp", "SHP", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(path_has_extension(c.path, c.extension), c.expected) << c.path << " vs " << c.extension;
}

TEST(PathIsAbsolute, TableOfCases)
{
    struct {
        const char *path;
        int expected;
    } cases[] = {
        {"C:\\data", 1}, {"c:", 1}, {"\\\\server\\share", 1}, {"//server/share", 1},
        {"data\\site.dwg", 0}, {"", 0}, {"\\data", 0},
        {"/home/u", PLATFORM_IS_WINDOWS ? 0 : 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(path_is_absolute(c.path), c.expected) << c.path;
}

TEST(PathEdits, AddSeparatorReplaceFileNameAndJoin)
{
    const std::string sep(1, PLATFORM_SEPARATOR);
    struct {
        const char *path;
        const std::string expected;
    } add_cases[] = {
        {"C:\\data", std::string("C:\\data") + sep},
        {"C:\\data\\", "C:\\data\\"},
        {"/srv/", "/srv/"},
        {"", ""},  // an empty folder is the current folder, never the root
    };
    for (const auto &c : add_cases) {
        char buffer[PATH_SIZE];
        std::strcpy(buffer, c.path);
        path_add_backslash(buffer);
        EXPECT_EQ(buffer, c.expected) << c.path;
    }

    struct {
        const char *path;
        const char *name;
        const char *expected;
    } replace_cases[] = {
        {"C:\\data\\site.dwg", "site.def", "C:\\data\\site.def"},
        {"/srv/maps/site.dwg", "x.shp", "/srv/maps/x.shp"},
        {"site.dwg", "other.dwg", "other.dwg"},
        {"C:\\data\\", "a", "C:\\data\\a"},
    };
    for (const auto &c : replace_cases) {
        char buffer[PATH_SIZE];
        std::strcpy(buffer, c.path);
        path_replace_file_name(buffer, c.name);
        EXPECT_STREQ(buffer, c.expected) << c.path;
    }

    char joined[PATH_SIZE];
    EXPECT_EQ(path_join("C:\\data\\", "a.def", joined), 1);
    EXPECT_STREQ(joined, "C:\\data\\a.def");
    EXPECT_EQ(path_join("/srv", "a.def", joined), 1);
    EXPECT_EQ(joined, "/srv" + sep + "a.def");
    EXPECT_EQ(path_join("", "a.def", joined), 1);
    EXPECT_STREQ(joined, "a.def");
    std::string long_folder(PATH_SIZE, 'f');
    EXPECT_EQ(path_join(long_folder.c_str(), "a", joined), 0);
    EXPECT_STREQ(joined, "");
}

class PathFiles : public ScratchTest {};

TEST_F(PathFiles, FolderOfAnExistingFolderIsTheFolderItself)
{
    std::string folder = scratch().path() + "/data.2020";
    ASSERT_EQ(make_folder(folder.c_str()), 0);
    char result[PATH_SIZE];
    path_folder(folder.c_str(), result);
    EXPECT_EQ(std::string(result), folder + PLATFORM_SEPARATOR);
    std::string with_separator = folder + "/";
    path_folder(with_separator.c_str(), result);
    EXPECT_EQ(std::string(result), with_separator);
    std::string file = folder + "/site.dwg";
    path_folder(file.c_str(), result);
    EXPECT_EQ(std::string(result), folder + "/");
}

TEST_F(PathFiles, DefaultExtensionLookupBesideTheDrawingThenInTheFolderAnyCase)
{
    std::string defs = scratch().path() + "/DEFS/";
    ASSERT_EQ(make_folder(defs.c_str()), 0);
    scratch().write("beside.def", "[x]\r\n");
    scratch().write("DEFS/Elsewhere.DEF", "[x]\r\n");

    struct {
        std::string drawing;
        int expected;
        std::string final_path;
    } cases[] = {
        {scratch().path() + "/beside.dwg", 1, scratch().path() + "/beside.def"},
        // Another spelling of the name still finds the file on a case-sensitive file system.
        {scratch().path() + "/elsewhere.dxf", 1, defs + "Elsewhere.DEF"},
        {scratch().path() + "/missing.dwg", 0, defs + "missing.def"},
    };
    for (const auto &c : cases) {
        char path[PATH_SIZE];
        std::strcpy(path, c.drawing.c_str());
        EXPECT_EQ(find_file_default_ext(path, defs.c_str()), c.expected) << c.drawing;
        EXPECT_EQ(std::string(path), c.final_path) << c.drawing;
    }
}

TEST_F(PathFiles, ProgramFolderFromTheEnvironmentOrTheProgramFile)
{
    const char *saved = std::getenv("PLANDOR_HOME");
    std::string saved_text = saved != nullptr ? saved : "";

    setenv("PLANDOR_HOME", scratch().path().c_str(), 1);
    char folder[PATH_SIZE];
    module_folder(folder, 0);
    EXPECT_EQ(std::string(folder), scratch().path() + PLATFORM_SEPARATOR);

    unsetenv("PLANDOR_HOME");
    module_folder(folder, 1);
    char program[PATH_SIZE];
    ASSERT_EQ(platform_program_path(program, PATH_SIZE), 1);
    EXPECT_TRUE(std::string(program).rfind(folder, 0) == 0) << program << " in " << folder;
    EXPECT_TRUE(file_exists(program));

    // Mode 2: the folder of the path in the buffer.
    std::strcpy(folder, "C:\\prog\\plandor.exe");
    module_folder(folder, 2);
    EXPECT_STREQ(folder, "C:\\prog\\");

    if (saved != nullptr)
        setenv("PLANDOR_HOME", saved_text.c_str(), 1);
}

}  // namespace
