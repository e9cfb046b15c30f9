// dwgkit group reader: numbers read exactly as the C library reads them, group code lines of any width, and
// values at window boundaries.
#include "dwgkit/dwgkit_internal.h"
#include "dwgkit_test_util.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace {

double real_of(const std::string& text)
{
    kit_pair pair{};
    pair.text = text.c_str();
    pair.length = int(text.size());
    return kit_pair_real(&pair);
}

TEST(GroupValues, RealsAreTheCorrectlyRoundedDoubles)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        double v = double(random() % 4000000000ull) / double(1ull << (random() % 48));
        if (random() & 1) v = -v;
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", int(random() % 18), v);
        double expected = std::strtod(text, nullptr);
        double got = real_of(text);
        ASSERT_EQ(std::memcmp(&got, &expected, 8), 0) << text;
    }
    const std::pair<const char*, double> forms[] = {
        {"1.5e3", 1500}, {"  -0.25", -0.25}, {"+2", 2}, {"3.", 3}, {".5", 0.5}, {"7.25\r", 7.25},
        {"12345678901234567890", 12345678901234567890.0}, {"0.000000000000000000000000123", 1.23e-25},
        {"abc", 0}, {"", 0}, {"1.0 ", 1.0}, {"1e999", HUGE_VAL}, {"-1e999", -HUGE_VAL}, {"1e-999", 0},
    };
    for (const auto& f : forms) EXPECT_EQ(real_of(f.first), f.second) << f.first;
}

// What the reader gives for a value when no fast path takes it: from_chars on the trimmed text.
double from_chars_value(const char* s, int n)
{
    while (n > 0 && (*s == ' ' || *s == '\t')) ++s, --n;
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n' || s[n - 1] == '\0'))
        --n;
    if (n > 0 && *s == '+') ++s, --n;
    double v = 0.0;
    auto result = std::from_chars(s, s + n, v);
    // Too large for a double: an infinity of its sign; too small: the nearest tiny number or zero.
    if (result.ec == std::errc::result_out_of_range) return std::strtod(std::string(s, result.ptr).c_str(), nullptr);
    if (result.ec != std::errc()) return 0.0;
    return v;
}

// The reader's value of a text held in a heap block of exactly its size, so that the sanitizer sees a read
// past its end.
bool same_as_from_chars(const std::string& text)
{
    std::unique_ptr<char[]> block(new char[text.size() + 1]);
    std::memcpy(block.get(), text.data(), text.size());
    kit_pair pair{};
    pair.text = block.get();
    pair.length = int(text.size());
    double got = kit_pair_real(&pair);
    double expected = from_chars_value(block.get(), pair.length);
    return std::memcmp(&got, &expected, 8) == 0;
}

TEST(GroupValues, PlainDecimalsOfEveryLengthAreWhatFromCharsGives)
{
    // The word-at-a-time path takes up to seven whole digits and up to sixteen fraction digits; the edges of
    // both, integers just above 2^53, fractions of 8 and 9 digits, and the texts it must leave to from_chars.
    const char* const tricky[] = {
        "1234.5678901234", "0.1234567890", "-9990.1234567890", "13000.9876543210", "1.2345678", "12.345678",
        "1.23456789", "1234567.1", "12345678.1", "1.1234567812345678", "1.12345678123456789",
        "1234567.123456789012", "123.1234567890123456", "9007199254740992.0", "9007199254740993.0",
        "900719925474.0993", "90071992.54740993", "0.9007199254740993", "0.0000000000000001",
        "0.00000000000000000001", "0.0000000000000000000000001", "-0.0000000000", "+0.50000000", " 12.25000000",
        "12.34567890 ", "12.34567890\r", "12.3456789x", "12.34567\t", "1.2345678e5", "1.23456789e-5",
        ".12345678", "-.123456789", "1.", "12345678.", "-", "+", ".", "-.", "1..2345678", "1.2345.678",
        "--1.2345678", "+-1.2345678", "0x1.8p3", "inf", "nan", "", " ", "0.1", "0.3", "2.2250738585072014",
        "4.9406564584124654", "1.7976931348623157", "0.30000000000000004", "999999.9999999999",
        "9999999.999999999999", "1.5e3", "7", "-7", "0.0", "00000000.5", "0000000.50000000",
    };
    for (const char* text : tricky) EXPECT_TRUE(same_as_from_chars(text)) << "\"" << text << "\"";

    std::mt19937_64 random(11);
    const char alphabet[] = "01234567890123456789.-+ \re";
    for (int i = 0; i < 300000; ++i) {
        // Texts of digits with a few other characters, of every length up to 25.
        std::string text;
        for (int n = int(random() % 26); n > 0; --n) text += alphabet[random() % (sizeof alphabet - 1)];
        ASSERT_TRUE(same_as_from_chars(text)) << "\"" << text << "\"";
        // Well-formed decimals with 0 to 10 whole digits and 0 to 23 fraction digits.
        text.clear();
        if (random() % 3 == 0) text += random() % 2 ? '-' : '+';
        for (int n = int(random() % 11); n > 0; --n) text += char('0' + random() % 10);
        text += '.';
        for (int n = int(random() % 24); n > 0; --n) text += char('0' + random() % 10);
        ASSERT_TRUE(same_as_from_chars(text)) << "\"" << text << "\"";
    }
}

TEST(GroupValues, LineEndsAreFoundAtEveryPlaceUpToTheBufferEnd)
{
    // Lines shorter and longer than the 32 bytes compared at once, to the last byte of an exact heap block.
    for (int length = 0; length <= 80; ++length) {
        std::unique_ptr<char[]> block(new char[std::size_t(length) + 1]);
        char* p = block.get();
        std::memset(p, 'a', std::size_t(length));
        EXPECT_EQ(kit_find_byte(p, p + length, '\n'), nullptr) << length;
        for (int at = 0; at < length; ++at) {
            p[at] = '\n';
            if (at + 3 < length) p[at + 3] = '\n';
            EXPECT_EQ(kit_find_byte(p, p + length, '\n'), p + at) << length << " " << at;
            EXPECT_EQ(kit_find_byte(p, p + at, '\n'), nullptr) << length << " " << at;
            std::memset(p, 'a', std::size_t(length));
        }
    }
}

TEST(NameCache, GivesTheRecordKeptForThatExactTextOrNothing)
{
    // Many names of every length (some alike but for one byte, some too long to keep): a lookup gives the
    // record kept for that exact text, or nothing, never another name's record.
    auto cache = std::make_unique<kit_name_cache>();
    std::memset(cache.get(), 0, sizeof *cache);
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        std::string name = "LAYER_" + std::to_string(i);
        name.resize(std::size_t(i % 40), char('A' + i % 7));
        if (i % 5 == 0 && !name.empty()) name.back() = char('a' + i % 3);
        names.push_back(name);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        unsigned slot;
        const std::string& name = names[i];
        int found = kit_cache_find(cache.get(), name.data(), int(name.size()), &slot);
        if (found < 0) kit_cache_keep(cache.get(), slot, name.data(), int(name.size()), int(i));
        for (std::size_t j = 0; j <= i; j += 37) {
            int got = kit_cache_find(cache.get(), names[j].data(), int(names[j].size()), &slot);
            ASSERT_TRUE(got == -1 || names[std::size_t(got)] == names[j]) << names[j] << " gave " << names[std::size_t(got)];
        }
        if (name.size() >= 31) {
            EXPECT_EQ(kit_cache_find(cache.get(), name.data(), int(name.size()), &slot), -1) << name;
        }
    }

    // Two names of one set and one length that differ in one or two bytes only, at the start, the middle or
    // the end: the second is not taken for the first.
    for (int length : {1, 3, 5, 8, 9, 12, 16, 17, 24, 30}) {
        for (int at : {0, length / 2, length - 1}) {
            std::map<unsigned, std::string> seen;
            std::string a, b;
            for (int v = 0; v < 58 * 58 && a.empty(); ++v) {
                std::string name(std::size_t(length), 'x');
                name[std::size_t(at)] = char('A' + v % 58);
                if (length > 1) name[std::size_t((at + 1) % length)] = char('A' + v / 58);
                unsigned set = kit_cache_set(name.data(), length);
                auto it = seen.find(set);
                if (it != seen.end() && it->second != name) a = it->second, b = name;
                seen[set] = name;
            }
            ASSERT_FALSE(a.empty()) << length;
            std::memset(cache.get(), 0, sizeof *cache);
            unsigned slot;
            ASSERT_EQ(kit_cache_find(cache.get(), a.data(), length, &slot), -1);
            kit_cache_keep(cache.get(), slot, a.data(), length, 7);
            EXPECT_EQ(kit_cache_find(cache.get(), a.data(), length, &slot), 7) << a;
            EXPECT_EQ(kit_cache_find(cache.get(), b.data(), length, &slot), -1) << a << " " << b;
        }
    }

    // Three names of one set: the two kept last are found; the one before them is out.
    std::map<unsigned, std::vector<std::string>> by_set;
    std::vector<std::string> same;
    for (int i = 0; same.empty(); ++i) {
        std::string name = "L" + std::to_string(i);
        std::vector<std::string>& set = by_set[kit_cache_set(name.data(), int(name.size()))];
        set.push_back(name);
        if (set.size() == 3) same = set;
    }
    std::memset(cache.get(), 0, sizeof *cache);
    unsigned slot;
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(kit_cache_find(cache.get(), same[k].data(), int(same[k].size()), &slot), -1);
        kit_cache_keep(cache.get(), slot, same[k].data(), int(same[k].size()), 10 + k);
        EXPECT_EQ(kit_cache_find(cache.get(), same[k].data(), int(same[k].size()), &slot), 10 + k);
    }
    EXPECT_EQ(kit_cache_find(cache.get(), same[1].data(), int(same[1].size()), &slot), 11);
    EXPECT_EQ(kit_cache_find(cache.get(), same[0].data(), int(same[0].size()), &slot), -1);
}

TEST(GroupValues, IntegersAndHandles)
{
    const std::pair<const char*, long long> ints[] = {{"  42", 42}, {"-7", -7}, {"1.0", 1}, {"x", 0}, {"+3", 3}};
    for (const auto& c : ints) {
        kit_pair pair{};
        pair.text = c.first;
        pair.length = int(std::strlen(c.first));
        EXPECT_EQ(kit_pair_int(&pair), c.second) << c.first;
    }
    std::uint64_t h = 0;
    EXPECT_TRUE(kit_parse_hex(" 1aF ", 5, &h));
    EXPECT_EQ(h, 0x1AFu);
    EXPECT_FALSE(kit_parse_hex("G1", 2, &h));
    const struct {
        const char* text;
        bool parses;
        std::uint64_t value;
    } handles[] = {
        {"0", true, 0},          {"1F", true, 0x1F},     {"FFFFFFFFFFFFFFFF", true, ~std::uint64_t(0)},
        {"\t10\r", true, 0x10},  {"abcdef", true, 0xABCDEF}, {"10000000000000000", false, 0},
        {"", false, 0},          {" ", false, 0},         {"1 2", false, 0}, {"1G", false, 0},
        {"-1", false, 0},        {"0x10", false, 0},      {"\xC1", false, 0},
    };
    for (const auto& c : handles) {
        std::uint64_t got = 12345;
        EXPECT_EQ(kit_parse_hex(c.text, int(std::strlen(c.text)), &got), c.parses) << c.text;
        EXPECT_EQ(got, c.parses ? c.value : 12345u) << c.text;
    }
}

class GroupCodes : public DwgkitTest {};

std::string app_handle(dwgkit_drawing* d, const char* name)
{
    dwgkit_appid_rec app;
    dwgkit_appid_rewind(d);
    while (dwgkit_appid_next(d, &app))
        if (std::strcmp(app.name, name) == 0) return hex_of(app.handle);
    return "";
}

TEST_F(GroupCodes, CodeLinesOfAnyWidthAndValuesAcrossTheWindow)
{
    // Codes without padding, with tabs, four digits, negative; and a value that crosses the 64 kB window of an
    // entity list.
    std::string big(70000, 'x');
    std::string text = "0\nSECTION\n2\nENTITIES\n0\nLINE\n\t8\nL1\n   10\n1.5\n 20 \n2.5\n11\n3\n21\n4\n";
    text += "1001\nAPP\n1000\nvalue\n-5\nignored\n";
    text += "0\nMTEXT\n8\n0\n3\n" + big + "\n1\nend\n0\nENDSEC\n0\nEOF\n";
    drawing_ptr d = open_bytes(text);
    ASSERT_TRUE(d) << dwgkit_last_error_detail();
    std::vector<current_entity> e = read_all(model_list(d.get()));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].body.line.start.x, 1.5);
    EXPECT_EQ(e[0].body.line.start.y, 2.5);
    EXPECT_EQ(e[0].body.line.end.y, 4);
    dwgkit_layer_rec layer;
    ASSERT_EQ(dwgkit_layer_find_by_handle(d.get(), &e[0].header.layer_handle, &layer), 1);
    EXPECT_STREQ(layer.name, "L1");
    EXPECT_EQ(e[1].body.mtext.text_length, 70003);
    // XDATA streams belong to the entity read last from a list.
    current_entity first = first_model_entity(d.get());
    EXPECT_EQ(xdata_items(first.header.xdblob), (std::vector<std::string>{"1001=" + app_handle(d.get(), "APP") + ":APP",
                                                                          "1000=value"}));
}

TEST_F(GroupCodes, ValuesOfEveryLengthReadAlikeWithEitherLineEnd)
{
    // Layer names of 1 to 70 characters (values shorter and longer than the line-end search's fast window)
    // and coordinates of the usual and other forms, in a file with LF and in one with CR LF line ends.
    const char* const numbers[] = {"1234.5678901234", "0.0", "-12.5", "7", "1.5e2", "0.1234567890123456789"};
    dxf_builder b;
    for (int n = 1; n <= 70; ++n) b.add_layer(std::string(std::size_t(n), char('A' + n % 26)), 1);
    for (int n = 1; n <= 70; ++n) {
        const char* x = numbers[n % 6];
        const char* y = numbers[(n + 1) % 6];
        b.entity("LINE", std::string(std::size_t(n), char('A' + n % 26))).g(10, x).g(20, y).g(30, "0.0");
        b.g(11, y).g(21, x).g(31, "1.25");
    }
    for (const char* line_end : {"\n", "\r\n"}) {
        drawing_ptr d = open_ascii(b, line_end);
        ASSERT_TRUE(d) << dwgkit_last_error_detail();
        std::vector<current_entity> e = read_all(model_list(d.get()));
        ASSERT_EQ(e.size(), 70u);
        for (int n = 1; n <= 70; ++n) {
            const current_entity& c = e[std::size_t(n - 1)];
            double x = std::strtod(numbers[n % 6], nullptr), y = std::strtod(numbers[(n + 1) % 6], nullptr);
            EXPECT_EQ(c.body.line.start.x, x) << n;
            EXPECT_EQ(c.body.line.start.y, y) << n;
            EXPECT_EQ(c.body.line.end.x, y) << n;
            EXPECT_EQ(c.body.line.end.y, x) << n;
            EXPECT_EQ(c.body.line.end.z, 1.25) << n;
            dwgkit_layer_rec layer;
            ASSERT_EQ(dwgkit_layer_find_by_handle(d.get(), &c.header.layer_handle, &layer), 1) << n;
            EXPECT_EQ(std::string(layer.name), std::string(std::size_t(n), char('A' + n % 26))) << n;
        }
    }
}

} // namespace
