// Tests of the INI profile layer: defaults, bounded results, the int and double rules, writes and deletes,
// indexed keys and the flush points, on INI texts written to a scratch folder.
#include "core/profile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A scratch folder with one settings file, selected as the current file with section "plndr".
class ProfileTest : public ::testing::Test {
protected:
    fs::path dir;
    std::string ini;
    void SetUp() override {
        profile_reset();
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        dir = fs::temp_directory_path() / ("plandor_profile_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ini = (dir / "plandor.ini").string();
    }
    void TearDown() override {
        profile_reset();
        fs::remove_all(dir);
    }
    // Writes text as the settings file and selects it.
    void use_file(const std::string &text) {
        write_text(ini, text);
        profile_set_file(ini.c_str());
        profile_set_section("plndr");
    }
};

// ---------------------------------------------------------------------------------------------------------
// String reads.

struct string_case {
    const char *name;
    const char *text;         // the settings file
    const char *key;
    std::string default_text; // the default (or, with in_place, the buffer's current text)
    bool in_place;            // the result buffer is passed as its own default
    int size;                 // buffer size handed to the layer
    std::string expected;     // the buffer after the read
    int returned;             // the characters the read reports
};

const std::string long_pens = [] {
    std::string s;
    for (int i = 1; s.size() < 1000; i++)
        s += std::to_string(i) + ",";
    return s;
}();

const string_case string_cases[] = {
    {"value", "[plndr]\nKey=abc\n", "Key", "def", false, 80, "abc", 3},
    {"missing key gives default", "[plndr]\n", "Key", "def", false, 80, "def", 3},
    {"empty value gives default", "[plndr]\nKey=\n", "Key", "def", false, 80, "def", 0},
    {"empty quotes give default", "[plndr]\nKey=\"\"\n", "Key", "def", false, 80, "def", 0},
    {"quoted value unquoted", "[plndr]\nKey='a b'\n", "Key", "def", false, 80, "a b", 3},
    {"missing file gives default", nullptr, "Key", "def", false, 80, "def", 3},
    {"buffer as default, missing key", "[plndr]\n", "Key", "current", true, 80, "current", 7},
    {"buffer as default, empty value", "[plndr]\nKey=\n", "Key", "current", true, 80, "current", 0},
    {"buffer as default, value", "[plndr]\nKey=new\n", "Key", "current", true, 80, "new", 3},
    {"value cut to buffer", "[plndr]\nKey=abcdefgh\n", "Key", "", false, 4, "abc", 3},
    {"default cut to buffer", "[plndr]\n", "Key", "abcdefgh", false, 4, "abc", 3},
    {"buffer of one byte", "[plndr]\nKey=abc\n", "Key", "x", false, 1, "", 0},
    {"trailing blanks of default dropped", "[plndr]\n", "Key", "abc  ", false, 80, "abc", 3},
    {"long default kept for empty value", "[plndr]\nPens=\n", "Pens", long_pens, true, 1024, long_pens, 0},
    {"long default kept for missing key", "[plndr]\n", "Pens", long_pens, true, 1024, long_pens,
     static_cast<int>(long_pens.size())},
    {"long value read whole", nullptr, "Pens", "", false, 1024, long_pens, static_cast<int>(long_pens.size())},
    {"other section not read", "[other]\nKey=abc\n", "Key", "def", false, 80, "def", 3},
};

class ProfileString : public ProfileTest, public ::testing::WithParamInterface<string_case> {};

TEST_P(ProfileString, ReadsValueOrDefault) {
    const string_case &c = GetParam();
    if (c.text)
        use_file(c.text);
    else if (std::string(c.name) == "long value read whole")
        use_file("[plndr]\nPens=" + long_pens + "\n");
    else {
        profile_set_file(ini.c_str());
        profile_set_section("plndr");
    }
    std::string buffer(2048, '\x7f');
    int got;
    if (c.in_place) {
        std::memcpy(&buffer[0], c.default_text.c_str(), c.default_text.size() + 1);
        got = profile_get_string(c.key, buffer.data(), buffer.data(), c.size);
    } else {
        got = profile_get_string(c.key, c.default_text.c_str(), buffer.data(), c.size);
    }
    EXPECT_EQ(std::string(buffer.c_str()), c.expected);
    EXPECT_EQ(got, c.returned);
    EXPECT_EQ(buffer[static_cast<size_t>(c.size)], '\x7f') << "wrote past the buffer";
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileString, ::testing::ValuesIn(string_cases),
                         [](const ::testing::TestParamInfo<string_case> &info) {
                             std::string n;
                             for (const char *p = info.param.name; *p; p++)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// ---------------------------------------------------------------------------------------------------------
// Int and double reads: the value as it stands after "Key=" (null: no key), the default, the result.

struct int_case {
    const char *value;
    int default_value;
    int expected;
};

const int_case int_cases[] = {
    {"42", 7, 42},
    {"  -12abc", 7, -12},
    {"+15", 7, 15},
    {"abc", 7, 0},
    {"-", 7, 0},
    {"", 7, 7},
    {"\"\"", 7, 7},
    {"\"12\"", 7, 12},
    {nullptr, 7, 7},
    {"0x1F", 7, 0},
    {"3.9", 7, 3},
    {"2147483647", 7, INT_MAX},
    {"-2147483648", 7, INT_MIN},
    {"99999999999999999999", 7, INT_MAX},
    {"-99999999999999999999", 7, INT_MIN},
};

class ProfileInt : public ProfileTest, public ::testing::WithParamInterface<int_case> {};

TEST_P(ProfileInt, ReadsSignedDecimal) {
    const int_case &c = GetParam();
    use_file(c.value ? std::string("[plndr]\nKey=") + c.value + "\n" : "[plndr]\n");
    EXPECT_EQ(profile_get_int("Key", c.default_value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileInt, ::testing::ValuesIn(int_cases));

struct double_case {
    const char *value;
    double default_value;
    double expected;
};

const double_case double_cases[] = {
    {"1.5", -1, 1.5},
    {"-12345678.123456", -1, -12345678.123456},
    {"100000000000000000000.000000", -1, 1e20},
    {"123456789012345678.5", -1, 123456789012345678.5},
    {"1.5e3", -1, 1500},
    {"  2.5xyz", -1, 2.5},
    {"+.25", -1, 0.25},
    {"1,5", -1, 1},
    {"abc", -1, -1},
    {"", -1, -1},
    {nullptr, -1, -1},
    {"nan", -1, -1},
    {"inf", -1, -1},
    {"1e999", -1, -1},
    {"--1", -1, -1},
    {"\"3.25\"", -1, 3.25},
};

class ProfileDouble : public ProfileTest, public ::testing::WithParamInterface<double_case> {};

TEST_P(ProfileDouble, ReadsWholeValue) {
    const double_case &c = GetParam();
    use_file(c.value ? std::string("[plndr]\nKey=") + c.value + "\n" : "[plndr]\n");
    EXPECT_EQ(profile_get_double("Key", c.default_value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileDouble, ::testing::ValuesIn(double_cases));

// ---------------------------------------------------------------------------------------------------------
// Writes.

TEST_F(ProfileTest, NumbersWrittenInTheirShortestForms) {
    struct {
        double value;
        const char *text;
    } doubles[] = {
        {1.5, "1.5"},
        {-12345678.123456, "-12345678.123456"},
        {1e20, "1e+20"},
        {1e-7, "1e-07"},
        {-0.0000004, "-4e-07"},
        {2.0000005, "2.0000005"},
        {100, "100"},
    };
    use_file("");
    for (const auto &d : doubles) {
        ASSERT_EQ(profile_put_double("D", d.value), 1);
        char text[400];
        profile_get_string("D", "", text, sizeof text);
        EXPECT_STREQ(text, d.text) << d.value;
    }
    // 1e300 needs more than 300 characters and is written whole.
    ASSERT_EQ(profile_put_double("Big", 1e300), 1);
    EXPECT_EQ(profile_get_double("Big", 0), 1e300);
    ASSERT_EQ(profile_put_int("I", -2147483647 - 1), 1);
    EXPECT_EQ(profile_get_int("I", 0), INT_MIN);
}

// A value written reads back as the very same double: a ChainTol of 1e-7 is not 0 after a restart.
TEST_F(ProfileTest, DoubleRoundTripsExactly) {
    const double values[] = {0,    0.5,   -1.25,  1234567.891011, -98765432.123456, 1e15, 4.5e18, 1e-7,
                             0.1,  1e-300, 5e-324, 1.0 / 3.0,      -2.0 / 7.0 * 1e6, 123456789.98765432};
    use_file("");
    for (double v : values) {
        ASSERT_EQ(profile_put_double("minx", v), 1);
        EXPECT_EQ(profile_get_double("minx", -7), v) << v;
    }
}

// Numbers are read and written the same under a locale whose decimal mark is a comma.
TEST_F(ProfileTest, NumbersIgnoreTheLocale) {
    const char *locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "German"};
    std::string old = std::setlocale(LC_NUMERIC, nullptr);
    const char *found = nullptr;
    for (const char *l : locales)
        if (std::setlocale(LC_NUMERIC, l)) {
            found = l;
            break;
        }
    if (!found)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    use_file("[plndr]\nD=2.75\n");
    double read = profile_get_double("D", 0);
    profile_put_double("E", 1.5);
    char text[64];
    profile_get_string("E", "", text, sizeof text);
    std::setlocale(LC_NUMERIC, old.c_str());
    EXPECT_EQ(read, 2.75);
    EXPECT_STREQ(text, "1.5");
}

TEST_F(ProfileTest, EmptyOrNullValueDeletesKey) {
    use_file("[plndr]\r\nA=1\r\nB=2\r\nC=3\r\n");
    EXPECT_EQ(profile_put_string("A", ""), 1);
    EXPECT_EQ(profile_put_string("C", nullptr), 1);
    EXPECT_EQ(profile_get_int("A", -1), -1);
    ASSERT_EQ(profile_flush(ini.c_str()), 1);
    EXPECT_EQ(read_text(ini), "[plndr]\r\nB=2\r\n");
}

TEST_F(ProfileTest, IndexedKeysAreDecimalTexts) {
    use_file("");
    profile_set_section("SearchPaths");
    for (int i = 0; i < 12; i++)
        ASSERT_EQ(profile_put_indexed_string(i, ("path" + std::to_string(i)).c_str()), 1);
    ASSERT_EQ(profile_put_indexed_int(-1, 5), 1);
    profile_set_section("Numbers");
    ASSERT_EQ(profile_put_indexed_int(0, 77), 1);
    ASSERT_EQ(profile_put_string("1", "2.5"), 1);

    profile_set_section("SearchPaths");
    char text[32] = "unset";
    EXPECT_EQ(profile_get_indexed_string(11, text, text, sizeof text), 6);
    EXPECT_STREQ(text, "path11");
    EXPECT_EQ(profile_get_indexed_string(12, "none", text, sizeof text), 4);
    EXPECT_STREQ(text, "none");
    EXPECT_EQ(profile_get_int("-1", 0), 5);
    profile_set_section("Numbers");
    EXPECT_EQ(profile_get_indexed_int(0, 0), 77);
    EXPECT_EQ(profile_get_indexed_double(1, 0), 2.5);
    ASSERT_EQ(profile_flush(ini.c_str()), 1);
    std::string text_file = read_text(ini);
    EXPECT_NE(text_file.find("\r\n11=path11\r\n"), std::string::npos);
    EXPECT_NE(text_file.find("\r\n-1=5\r\n"), std::string::npos);
}

TEST_F(ProfileTest, DeleteSectionRemovesOnlyThatSection) {
    use_file("[plndr]\r\nA=1\r\n\r\n[Table1]\r\nF1=x\r\nF2=y\r\n\r\n[Table2]\r\nF1=z\r\n");
    EXPECT_EQ(profile_delete_section("table1"), 1);
    EXPECT_EQ(profile_delete_section("NoSuchTable"), 1);
    profile_set_section("Table1");
    char text[16];
    profile_get_string("F1", "gone", text, sizeof text);
    EXPECT_STREQ(text, "gone");
    // The current section stays selected, and writing into it makes a new one at the end.
    ASSERT_EQ(profile_put_string("F9", "new"), 1);
    ASSERT_EQ(profile_flush(ini.c_str()), 1);
    EXPECT_EQ(read_text(ini), "[plndr]\r\nA=1\r\n\r\n[Table2]\r\nF1=z\r\n\r\n[Table1]\r\nF9=new\r\n");
}

TEST_F(ProfileTest, RefusedKeysAndValuesReportFailure) {
    use_file("[plndr]\r\nA=1\r\n");
    EXPECT_EQ(profile_put_string("A", "two\r\nlines"), 0);
    EXPECT_EQ(profile_put_string("X=Y", "1"), 0);
    EXPECT_EQ(profile_put_string("[Layer]", "1"), 0);
    EXPECT_EQ(profile_get_int("A", 0), 1);
}

TEST_F(ProfileTest, ChangingFileFlushesPendingWrites) {
    use_file("[plndr]\r\nA=1\r\n");
    ASSERT_EQ(profile_put_int("A", 2), 1);
    EXPECT_EQ(read_text(ini), "[plndr]\r\nA=1\r\n"); // still cached
    std::string other = (dir / "site.def").string();
    profile_set_file(other.c_str());
    EXPECT_EQ(read_text(ini), "[plndr]\r\nA=2\r\n");
    profile_set_section("Layers");
    ASSERT_EQ(profile_put_int("0", 1), 1);
    profile_set_file(ini.c_str());
    profile_set_section("plndr");
    EXPECT_EQ(profile_get_int("A", 0), 2);
    EXPECT_EQ(read_text(other), "[Layers]\r\n0=1\r\n");
}

TEST_F(ProfileTest, WriteToMissingFolderFails) {
    std::string path = (dir / "missing" / "x.def").string();
    profile_set_file(path.c_str());
    profile_set_section("plndr");
    EXPECT_EQ(profile_put_string("A", "1"), 0);
    EXPECT_EQ(profile_flush_all(), 1);
    EXPECT_EQ(profile_get_int("A", 9), 9);
}

// A path that does not fit is not cut into the name of another file: no file is selected.
TEST_F(ProfileTest, TooLongPathSelectsNoFile) {
    std::string fits = (dir / std::string(PROFILE_PATH_SIZE - 1 - (dir.string().size() + 1), 'a')).string();
    ASSERT_EQ(fits.size(), static_cast<size_t>(PROFILE_PATH_SIZE - 1));
    profile_set_file(fits.c_str());
    EXPECT_STREQ(profile_file_path, fits.c_str());
    std::string too_long = fits + "b";
    profile_set_file(too_long.c_str());
    EXPECT_STREQ(profile_file_path, "");
    profile_set_section("plndr");
    EXPECT_EQ(profile_put_string("A", "1"), 0);
    EXPECT_EQ(profile_get_int("A", 5), 5);
    EXPECT_EQ(profile_flush_all(), 1);
    EXPECT_FALSE(fs::exists(fits));
}

TEST_F(ProfileTest, SectionNameCutToItsBuffer) {
    std::string long_section(400, 's');
    profile_set_section(long_section.c_str());
    EXPECT_EQ(std::strlen(profile_section_name), static_cast<size_t>(PROFILE_SECTION_SIZE - 1));
}

} // namespace
