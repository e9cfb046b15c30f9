// dwgkit DWG bit streams: each packed form read from bits written by hand, most significant bit first, and
// reads past the end giving 0 with the overrun flag set.
#include "dwgkit/dwg_bits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Bits written most significant first into bytes.
struct bit_writer {
    std::vector<unsigned char> bytes;
    std::size_t bits = 0;
    void put(std::uint64_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (bits % 8 == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() |= static_cast<unsigned char>(0x80 >> (bits % 8));
            ++bits;
        }
    }
    void raw(const void* p, std::size_t n) // bytes in memory order
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) put(b[i], 8);
    }
    dwg_bits reader(int version = DWG_R2000) const
    {
        dwg_bits b;
        dwg_bits_init(&b, bytes.data(), bytes.size(), version);
        b.end = bits;
        return b;
    }
};

TEST(DwgBits, BitShortsLongsAndDoublesInTheirFourForms)
{
    bit_writer w;
    std::int16_t s = -1234;
    w.put(0, 2); w.raw(&s, 2);        // BS: a raw short
    w.put(1, 2); w.put(200, 8);       // BS: an unsigned byte
    w.put(2, 2);                      // BS: 0
    w.put(3, 2);                      // BS: 256
    std::int32_t l = -70000;
    w.put(0, 2); w.raw(&l, 4);        // BL: a raw long
    w.put(1, 2); w.put(255, 8);       // BL: a byte
    w.put(2, 2);                      // BL: 0
    double d = -12.375;
    w.put(0, 2); w.raw(&d, 8);        // BD: a raw double
    w.put(1, 2);                      // BD: 1.0
    w.put(2, 2);                      // BD: 0.0
    dwg_bits b = w.reader();
    EXPECT_EQ(dwg_bs(&b), -1234);
    EXPECT_EQ(dwg_bs(&b), 200);
    EXPECT_EQ(dwg_bs(&b), 0);
    EXPECT_EQ(dwg_bs(&b), 256);
    EXPECT_EQ(dwg_bl(&b), -70000);
    EXPECT_EQ(dwg_bl(&b), 255);
    EXPECT_EQ(dwg_bl(&b), 0);
    EXPECT_EQ(dwg_bd(&b), -12.375);
    EXPECT_EQ(dwg_bd(&b), 1.0);
    EXPECT_EQ(dwg_bd(&b), 0.0);
    EXPECT_FALSE(b.overrun);
    EXPECT_EQ(b.bit, b.end);
    EXPECT_EQ(dwg_bs(&b), 0);
    EXPECT_TRUE(b.overrun);
}

TEST(DwgBits, DefaultDoublesReplaceTheDefaultsBytes)
{
    const double def = 1234.5678;
    unsigned char bytes[8];
    std::memcpy(bytes, &def, 8);
    double full = -0.5;
    bit_writer w;
    w.put(0, 2);                                   // the default itself
    w.put(1, 2); w.put(0, 8); w.put(0, 8); w.put(0, 8); w.put(0, 8); // the low four bytes replaced
    w.put(2, 2); w.put(0x11, 8); w.put(0x22, 8); w.put(1, 8); w.put(2, 8); w.put(3, 8); w.put(4, 8);
    w.put(3, 2); w.raw(&full, 8);                  // a whole double
    dwg_bits b = w.reader();
    EXPECT_EQ(dwg_dd(&b, def), def);
    unsigned char low[8];
    std::memcpy(low, bytes, 8);
    std::memset(low, 0, 4);
    double expected;
    std::memcpy(&expected, low, 8);
    EXPECT_EQ(dwg_dd(&b, def), expected);
    unsigned char six[8];
    std::memcpy(six, bytes, 8);
    six[4] = 0x11;
    six[5] = 0x22;
    six[0] = 1, six[1] = 2, six[2] = 3, six[3] = 4;
    std::memcpy(&expected, six, 8);
    EXPECT_EQ(dwg_dd(&b, def), expected);
    EXPECT_EQ(dwg_dd(&b, def), -0.5);
    EXPECT_FALSE(b.overrun);
}

TEST(DwgBits, ModularNumbersAndHandleReferences)
{
    const struct {
        std::vector<unsigned char> bytes;
        std::int64_t value;
    } signed_cases[] = {
        {{0x05}, 5},
        {{0x45}, -5},                 // the sign bit of the last byte
        {{0x81, 0x01}, 129},          // 1 + 1 << 7
        {{0xFF, 0x7F}, -((0x3F << 7) | 0x7F)},
    };
    for (const auto& c : signed_cases) {
        dwg_bits b;
        dwg_bits_init(&b, c.bytes.data(), c.bytes.size(), DWG_R2000);
        EXPECT_EQ(dwg_mc(&b), c.value);
        EXPECT_FALSE(b.overrun);
    }
    // A modular short: 15 bits a word, the high bit going on.
    const unsigned char ms[] = {0x01, 0x80, 0x02, 0x00};
    dwg_bits b;
    dwg_bits_init(&b, ms, sizeof ms, DWG_R2000);
    EXPECT_EQ(dwg_ms(&b), 1u | (2u << 15));
    // Handles: code, count and bytes, and the offset codes relative to the reference.
    bit_writer w;
    w.put(5, 4); w.put(2, 4); w.put(0x12, 8); w.put(0x34, 8);   // 5.2.1234: absolute
    w.put(6, 4); w.put(0, 4);                                   // reference + 1
    w.put(8, 4); w.put(0, 4);                                   // reference - 1
    w.put(0xA, 4); w.put(1, 4); w.put(0x10, 8);                 // reference + 0x10
    w.put(0xC, 4); w.put(1, 4); w.put(0x10, 8);                 // reference - 0x10
    dwg_bits h = w.reader();
    EXPECT_EQ(dwg_h(&h, 0x100).value, 0x1234u);
    EXPECT_EQ(dwg_h(&h, 0x100).value, 0x101u);
    EXPECT_EQ(dwg_h(&h, 0x100).value, 0xFFu);
    EXPECT_EQ(dwg_h(&h, 0x100).value, 0x110u);
    EXPECT_EQ(dwg_h(&h, 0x100).value, 0xF0u);
    EXPECT_FALSE(h.overrun);
}

TEST(DwgBits, VersionFormsOfTextsExtrusionsThicknessesAndTypes)
{
    bit_writer w;
    w.put(1, 2); w.put(3, 8); w.put('a', 8); w.put('b', 8); w.put('c', 8); // TV "abc"
    w.put(1, 1);                                                           // BE: (0, 0, 1)
    w.put(1, 1);                                                           // BT: 0
    dwg_bits b = w.reader(DWG_R2000);
    EXPECT_EQ(dwg_t(&b), "abc");
    double e[3];
    dwg_be(&b, e);
    EXPECT_EQ(e[2], 1.0);
    EXPECT_EQ(dwg_bt(&b), 0.0);
    EXPECT_FALSE(b.overrun);

    // From 2007 texts are UTF-16: "é€" as two units.
    bit_writer u;
    u.put(1, 2); u.put(2, 8);
    std::uint16_t units[] = {0x00E9, 0x20AC};
    u.raw(units, sizeof units);
    dwg_bits t = u.reader(DWG_R2007);
    EXPECT_EQ(dwg_t(&t), "\xC3\xA9\xE2\x82\xAC");

    // Object types from 2010: a byte, a byte above 0x1F0, or a raw short.
    bit_writer o;
    o.put(0, 2); o.put(0x13, 8);
    o.put(1, 2); o.put(0x02, 8);
    std::uint16_t big = 0x1234;
    o.put(2, 2); o.raw(&big, 2);
    dwg_bits ot = o.reader(DWG_R2010);
    EXPECT_EQ(dwg_ot(&ot), 0x13);
    EXPECT_EQ(dwg_ot(&ot), 0x1F2);
    EXPECT_EQ(dwg_ot(&ot), 0x1234);

    // A text longer than the stream is refused whole.
    bit_writer cut;
    cut.put(1, 2); cut.put(50, 8); cut.put('x', 8);
    dwg_bits c = cut.reader(DWG_R2000);
    EXPECT_EQ(dwg_t(&c), "");
    EXPECT_TRUE(c.overrun);
}

TEST(DwgBits, ColoursOf2004AreTakenFromTheirLong)
{
    const struct {
        std::uint32_t rgb;
        int index;     // the index the file writes beside it
        int expected;
    } cases[] = {
        {0xC3000005u, 0, 5}, {0xC0000000u, 0, 256}, {0xC1000000u, 0, 0}, {0xC2FF8000u, 30, 30}, {0xC2FF8000u, 0, 7},
    };
    for (const auto& c : cases) {
        bit_writer w;
        w.put(1, 2); w.put(std::uint64_t(c.index), 8);          // BS index
        w.put(0, 2); w.raw(&c.rgb, 4);                          // BL
        w.put(0, 8);                                            // RC: no names
        dwg_bits b = w.reader(DWG_R2004);
        EXPECT_EQ(dwg_cmc(&b), c.expected) << std::hex << c.rgb;
        EXPECT_FALSE(b.overrun);
    }
}

} // namespace
