// dwgkit texts: bounded copies into record fields, UTF-8 (AC1021 and later) to the drawing's code page, and
// the case-blind comparisons and hashes of table names.
#include "dwgkit/dwgkit_internal.h"

#include <cstdio>

// Unicode code points of Windows-1252 bytes 0x80 to 0x9F (0 where the code page has no character).
static const std::uint16_t cp1252_high[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178,
};

// The Windows-1252 byte of a code point, or -1 when the code page lacks it.
static int cp1252_byte(std::uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i)
        if (cp1252_high[i] && cp1252_high[i] == cp) return 0x80 + i;
    return -1;
}

// Decodes one UTF-8 sequence at s (n bytes left); returns its length, 0 for a byte that starts no valid one.
static int utf8_decode(const unsigned char* s, int n, std::uint32_t* cp)
{
    unsigned char c = s[0];
    int len;
    std::uint32_t v;
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2;
        v = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        v = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    if (len > n) return 0;
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (s[i] & 0x3F);
    }
    if ((len == 2 && v < 0x80) || (len == 3 && v < 0x800) || (len == 4 && v < 0x10000) || v > 0x10FFFF) return 0;
    *cp = v;
    return len;
}

// Copies the text. UTF-8 texts are converted: to Windows-1252 (KIT_TEXT_1252), or to ASCII for the other code
// pages (KIT_TEXT_ESCAPE); characters the code page lacks become \U+XXXX, as a save to R2000 writes them. Returns false when the field was too small for the whole text.
bool kit_copy_text(char* field, int size, const char* text, int length, int mode)
{
    const bool utf8 = mode != KIT_TEXT_RAW;
    if (size <= 0) return length == 0;
    int out = 0;
    bool whole = true;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    int i = 0;
    while (i < length) {
        if (!utf8 || s[i] < 0x80) {
            if (out + 1 >= size) {
                whole = false;
                break;
            }
            field[out++] = char(s[i++]);
            continue;
        }
        std::uint32_t cp = 0;
        int len = utf8_decode(s + i, length - i, &cp);
        if (len == 0) {
            // Not UTF-8 after all: keep the byte.
            if (out + 1 >= size) {
                whole = false;
                break;
            }
            field[out++] = char(s[i++]);
            continue;
        }
        int byte = mode == KIT_TEXT_1252 ? cp1252_byte(cp) : (cp < 0x80 ? int(cp) : -1);
        if (byte >= 0) {
            if (out + 1 >= size) {
                whole = false;
                break;
            }
            field[out++] = char(byte);
        } else {
            char escape[16];
            int n = std::snprintf(escape, sizeof escape, "\\U+%04X", unsigned(cp));
            if (out + n >= size) {
                whole = false;
                break;
            }
            std::memcpy(field + out, escape, std::size_t(n));
            out += n;
        }
        i += len;
    }
    field[out] = '\0';
    return whole;
}

static inline unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

bool kit_equal_nocase(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && upper(*x) == upper(*y)) ++x, ++y;
    return upper(*x) == upper(*y);
}

std::uint32_t kit_hash_nocase(const char* text)
{
    std::uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) h = (h ^ upper(*p)) * 16777619u;
    return h;
}
