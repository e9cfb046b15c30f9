// Text, number and clock helpers.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/platform.h"
#include "core/utils.h"

namespace {

// The trims work in place, and each row names the end to cut. Characters of the set are removed
// from that end and the first other character stops the cut, so the blank inside "a b" stays. A
// text made up wholly of set characters becomes "", and an empty set removes nothing.
TEST(Trims, TableOfCases)
{
    enum which { TRAILING, LEADING, BOTH };
    struct {
        which op;
        const char *text;
        const char *set;
        const char *expected;
    } cases[] = {
        {BOTH, "  a b  ", " \t", "a b"},
        {BOTH, "\t a b\t ", " \t", "a b"},
        {BOTH, "   ", " ", ""},
        {BOTH, "", " ", ""},
        {TRAILING, "a,b,,", ",", "a,b"},
        {TRAILING, ",,a", ",", ",,a"},
        {LEADING, ",,a,", ",", "a,"},
        {LEADING, "abc", "", "abc"},
    };
    for (const auto &c : cases) {
        // The functions write into their argument, so the literal is first copied to a writable
        // buffer. A new row's text must fit in 64 bytes with its NUL.
        char buffer[64];
        std::strcpy(buffer, c.text);
        if (c.op == TRAILING)
            trim_trailing_chars(buffer, c.set);
        else if (c.op == LEADING)
            trim_leading_chars(buffer, c.set);
        else
            trim_chars(buffer, c.set);
        EXPECT_STREQ(buffer, c.expected) << "[" << c.text << "]";
    }
    char blanks[] = "name   ";
    trim_trailing_blanks(blanks);
    EXPECT_STREQ(blanks, "name");
}

TEST(IsBlankAndBoundedCopy, TableOfCases)
{
    EXPECT_EQ(is_blank(""), 1);
    EXPECT_EQ(is_blank("   "), 1);
    EXPECT_EQ(is_blank(nullptr), 1);
    EXPECT_EQ(is_blank(" x "), 0);

    // The count n excludes the terminating NUL: "abcdef" with n = 3 writes four bytes, "abc" and
    // the NUL. Zero and negative counts give an empty string.
    struct {
        const char *source;
        int n;
        const char *expected;
    } cases[] = {{"abcdef", 3, "abc"}, {"ab", 10, "ab"}, {"abc", 0, ""}, {"abc", -1, ""}};
    for (const auto &c : cases) {
        char destination[16];
        // The '#' filler makes stray writes visible. A copy that padded the rest with NULs, as
        // strncpy does, would fail the loop below.
        std::memset(destination, '#', sizeof destination);
        copy_bounded(destination, c.source, c.n);
        EXPECT_STREQ(destination, c.expected) << c.source << " " << c.n;
        // For "abc" this is 4, so bytes 4 to 15 must still hold the filler.
        size_t used = std::strlen(c.expected) + 1;
        for (size_t i = used; i < sizeof destination; ++i)
            EXPECT_EQ(destination[i], '#') << "wrote past the copy at " << i;
    }
}

TEST(UnicodeEscape, TableOfCases)
{
    // A valid escape is a backslash, U or u, a plus sign and four hex digits, and text after them
    // is ignored. Anything else gives 0, including "U+00E9x", which has the right length but no
    // backslash.
    struct {
        const char *text;
        int expected;
    } cases[] = {
        {"\\U+00E9", 0x00E9}, {"\\u+00e9", 0x00E9}, {"\\U+00E9rest", 0x00E9}, {"\\U+FFFF", 0xFFFF},
        {"\\U+00G9", 0},      {"\\U00E9", 0},       {"\\U+00E", 0},           {"U+00E9x", 0},
        {"", 0},              {"\\X+00E9", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_unicode_escape(c.text), c.expected) << c.text;

    for (int ch = 0; ch < 256; ++ch) {
        bool hex = std::isxdigit(ch) != 0;
        EXPECT_EQ(is_hex_digit(ch), hex ? 1 : 0) << ch;
        // Non-digits have the value 0, the same as '0', so callers need is_hex_digit to tell them
        // apart. Letters count from 10 in either case: 'F' gives 5 + 10 = 15.
        int value = !hex ? 0 : ch <= '9' ? ch - '0' : (std::tolower(ch) - 'a' + 10);
        EXPECT_EQ(hex_digit_value(ch), value) << ch;
    }
}

TEST(FormatDoubleTrimmed, TableOfCases)
{
    // The text is rounded to n decimals, trim then drops trailing zeros, and keep_zero leaves one
    // after the point. "2.000000" thus becomes "2.0" or "2". Zeros before the point are kept, so
    // "100" stays "100".
    struct {
        const char *text;
        int n;
        int trim;
        int keep_zero;
        const char *expected;
    } cases[] = {
        {"1.500000", 6, 1, 1, "1.5"},
        {"2.000000", 6, 1, 1, "2.0"},
        {"2.000000", 6, 1, 0, "2"},
        {"2.000000", 6, 0, 0, "2.000000"},
        {"1.23456789", 3, 0, 0, "1.235"},
        {"-0.250", 2, 1, 0, "-0.25"},
        {" 12", 0, 1, 1, "12"},
        {"100", 2, 1, 0, "100"},
        {"1e3", 1, 0, 0, "1000.0"},
    };
    for (const auto &c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.text);
        EXPECT_EQ(format_double_trimmed(buffer, sizeof buffer, c.n, c.trim, c.keep_zero), 1) << c.text;
        EXPECT_STREQ(buffer, c.expected) << c.text << " n=" << c.n;
    }
}

TEST(FormatDoubleTrimmed, HugeValuesNeverOverflowTheField)
{
    // 1e300 with six decimals has 308 characters: far beyond a 256-byte field.
    char field[256];
    // The result does not fit, so the call returns 0 and must leave the caller's text as it was.
    std::strcpy(field, "1e300");
    EXPECT_EQ(format_double_trimmed(field, sizeof field, 6, 1, 1), 0);
    EXPECT_STREQ(field, "1e300");

    // 400 bytes hold the 308 characters that exist before trimming as well as the 303 that remain
    // after it.
    char large[400];
    std::strcpy(large, "1e300");
    EXPECT_EQ(format_double_trimmed(large, sizeof large, 6, 1, 1), 1);
    EXPECT_EQ(std::strlen(large), 303u);  // 301 digits, the point and one zero
    // The double nearest to 1e300, written out exactly.
    EXPECT_EQ(std::string(large).substr(0, 3), "100");
    EXPECT_EQ(std::string(large).substr(296), "40160.0");

    char not_a_number[16] = "abc";
    EXPECT_EQ(format_double_trimmed(not_a_number, sizeof not_a_number, 2, 1, 1), 0);
    EXPECT_STREQ(not_a_number, "abc");
}

TEST(FilterStrings, EveryListEndsWithTwoNuls)
{
    // The explicit lengths keep the embedded NULs, at which a plain conversion from a literal
    // would stop. Each bar becomes a NUL and two more follow: 21 characters with a closing bar
    // give 23 bytes, 20 without it give 22.
    struct {
        const char *text;
        std::string expected;  // with the NULs
    } cases[] = {
        {"Drawings|*.dwg;*.dxf|", std::string("Drawings\0*.dwg;*.dxf\0\0", 23)},
        {"Drawings|*.dwg;*.dxf", std::string("Drawings\0*.dwg;*.dxf\0\0", 22)},
        {"", std::string("\0\0", 2)},
    };
    for (const auto &c : cases) {
        char buffer[FILTER_STRING_SIZE];
        // The filler proves that the closing NULs are written by the call and were not in the
        // buffer already.
        std::memset(buffer, 'x', sizeof buffer);
        filter_string_from_text(buffer, c.text);
        EXPECT_EQ(std::string(buffer, c.expected.size()), c.expected) << c.text;
    }
    // A text of the full length still ends with two NULs inside the buffer.
    std::string longest(2000, 'a');
    char buffer[FILTER_STRING_SIZE];
    filter_string_from_text(buffer, longest.c_str());
    // The text is cut to 1023 characters, which leaves indexes 1023 and 1024 for the two NULs.
    EXPECT_EQ(std::strlen(buffer), 1023u);
    EXPECT_EQ(buffer[1023], '\0');
    EXPECT_EQ(buffer[1024], '\0');
}

// Stands in for the frontend's string table: id 42 has a text, other ids give "". The size must be
// at least 1, because the last byte is set by hand in case strncpy cuts the text without ending
// it.
int fake_strings(int id, char *buffer, int size)
{
    const char *text = id == 42 ? "Shapefiles (*.shp)|*.shp|All files|*.*|" : "";
    std::strncpy(buffer, text, static_cast<size_t>(size) - 1);
    buffer[size - 1] = '\0';
    return static_cast<int>(std::strlen(buffer));
}

TEST(FilterStrings, LoadedFromTheStringTable)
{
    platform_frontend f = {};
    f.load_string = fake_strings;
    platform_set_frontend(&f);
    char buffer[FILTER_STRING_SIZE];
    load_filter_string(buffer, 42);
    // The frontend is removed before the check, so neither a failed check nor a later test leaves
    // the pointer to this local object in use.
    platform_set_frontend(nullptr);
    EXPECT_EQ(std::string(buffer, 41), std::string("Shapefiles (*.shp)\0*.shp\0All files\0*.*\0\0", 41));
}

TEST(GcdLcm, TableOfCases)
{
    // Signs are dropped, the gcd with 0 is the other number, and an lcm of 0 means a zero argument
    // or a result too large for int. For 65536 and 32768 the product overflows but the lcm fits,
    // so the division by the gcd has to come before the multiplication.
    struct {
        int a;
        int b;
        int gcd;
        int lcm;
    } cases[] = {
        {12, 18, 6, 36},
        {4, 6, 2, 12},
        {18, 12, 6, 36},
        {7, 7, 7, 7},
        {1, 9, 1, 9},
        {5, 0, 5, 0},
        {0, 5, 5, 0},
        {0, 0, 0, 0},
        {-4, 6, 2, 12},
        {46337, 46339, 1, 2147210243}, // coprime, the product just fits
        {46349, 46351, 1, 0},          // coprime: the product does not fit in an int
        {65536, 32768, 32768, 65536},
        {INT_MAX, INT_MAX - 1, 1, 0},
        {INT_MIN, 2, 2, 0},            // |INT_MIN| does not fit either
    };
    for (const auto &c : cases) {
        EXPECT_EQ(gcd_int(c.a, c.b), c.gcd) << c.a << ", " << c.b;
        EXPECT_EQ(lcm_int(c.a, c.b), c.lcm) << c.a << ", " << c.b;
    }
    int a = 1, b = 2;
    swap_int(&a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(banner_year(), 2010);
}

TEST(Clock, SixtyFourBitAndNeverGoesBack)
{
    // Checked at compile time, because a signed 32-bit count of milliseconds would run over after
    // about 25 days.
    static_assert(std::is_same<decltype(millisecond_clock()), int64_t>::value, "64-bit clock");
    int64_t previous = millisecond_clock();
    for (int i = 0; i < 1000; ++i) {
        int64_t now = millisecond_clock();
        // Equal readings are allowed, since many calls fall within one millisecond. The assertion
        // ends the test at the first step back.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(DateTimeText, AsctimeForm)
{
    char buffer[DATE_TIME_TEXT_SIZE];
    date_time_text(buffer);
    std::string text = buffer;
    // The fixed length is asserted first because the checks below index into the text. The layout
    // is weekday 0-2, month 4-6, day 8-9, time 11-18, year 20-23 and the newline at 24.
    ASSERT_EQ(text.size(), 25u) << text;
    EXPECT_EQ(text[24], '\n');
    EXPECT_NE(std::string("SunMonTueWedThuFriSat").find(text.substr(0, 3)), std::string::npos) << text;
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(text.substr(4, 3)), std::string::npos);
    EXPECT_EQ(text[3], ' ');
    EXPECT_EQ(text[7], ' ');
    // A day below 10 may be padded with a blank. The cast is needed because isdigit is undefined
    // for negative char values.
    EXPECT_TRUE(text[8] == ' ' || std::isdigit(static_cast<unsigned char>(text[8])));
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[9])));
    EXPECT_EQ(text.substr(13, 1) + text.substr(16, 1), "::");
    EXPECT_EQ(text[19], ' ');
}

}  // namespace
