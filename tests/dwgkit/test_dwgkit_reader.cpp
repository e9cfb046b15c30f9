// dwgkit group reader: numbers read exactly as the C library reads them, group code lines of any width, and
// values at window boundaries.
#include "dwgkit/dwgkit_internal.h"
#include "dwgkit_test_util.h"

#include <cstdlib>
#include <random>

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
        {"abc", 0}, {"", 0}, {"1.0 ", 1.0},
    };
    for (const auto& f : forms) EXPECT_EQ(real_of(f.first), f.second) << f.first;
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

} // namespace
