// Tiny shape-font files built in memory for the font tests.
#ifndef PLANDOR_TESTS_FONTS_FONT_FIXTURE_H
#define PLANDOR_TESTS_FONTS_FONT_FIXTURE_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/output.h"
#include "core/settings.h"
#include "fonts/shape_font.h"
#include "fonts/shape_interp.h"
#include "fonts/text_explode.h"

typedef std::vector<unsigned char> bytes;

struct test_shape {
    int number;
    std::string name;
    bytes code;
};

inline void put16(bytes &b, int v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

inline void put32(bytes &b, unsigned v)
{
    put16(b, static_cast<int>(v & 0xFFFF));
    put16(b, static_cast<int>(v >> 16));
}

inline void put_text(bytes &b, const std::string &s) { b.insert(b.end(), s.begin(), s.end()); }

inline bytes definition(const test_shape &s)
{
    bytes d;
    put_text(d, s.name);
    d.push_back(0);
    d.insert(d.end(), s.code.begin(), s.code.end());
    return d;
}

// A shapes file; with above > 0 its first entry is the font information (name "TEST", above, below 2, modes 0).
inline bytes shapes_file(const std::vector<test_shape> &shapes, int above, const std::string &header =
                                                                           "AutoCAD-86 shapes 1.0")
{
    std::vector<test_shape> all;
    if (above > 0)
        all.push_back(test_shape{0, "TEST", bytes{static_cast<unsigned char>(above), 2, 0, 0}});
    all.insert(all.end(), shapes.begin(), shapes.end());
    bytes b;
    put_text(b, header);
    b.push_back(0x0D);
    b.push_back(0x0A);
    b.push_back(0x1A);
    put16(b, all.empty() ? 0 : all.front().number);
    put16(b, all.empty() ? 0 : all.back().number);
    put16(b, static_cast<int>(all.size()));
    for (const test_shape &s : all) {
        put16(b, s.number);
        put16(b, static_cast<int>(definition(s).size()));
    }
    for (const test_shape &s : all) {
        bytes d = definition(s);
        b.insert(b.end(), d.begin(), d.end());
    }
    return b;
}

// A big font: ranges, then the index with absolute offsets; info_tail follows the information name.
inline bytes big_font_file(const std::vector<test_shape> &shapes, const std::vector<std::pair<int, int>> &ranges,
                           const bytes &info_tail)
{
    std::vector<test_shape> all;
    all.push_back(test_shape{0, "BIG", info_tail});
    all.insert(all.end(), shapes.begin(), shapes.end());
    bytes b;
    put_text(b, "AutoCAD-86 bigfont 1.0\r\n\x1a");
    put16(b, 0);
    put16(b, static_cast<int>(all.size()));
    put16(b, static_cast<int>(ranges.size()));
    for (const auto &r : ranges) {
        put16(b, r.first);
        put16(b, r.second);
    }
    unsigned offset = static_cast<unsigned>(b.size() + all.size() * 8);
    for (const test_shape &s : all) {
        int length = static_cast<int>(definition(s).size());
        put16(b, s.number);
        put16(b, length);
        put32(b, offset);
        offset += static_cast<unsigned>(length);
    }
    for (const test_shape &s : all) {
        bytes d = definition(s);
        b.insert(b.end(), d.begin(), d.end());
    }
    return b;
}

// A unifont with font information above; count_override replaces the entry count when not negative.
inline bytes unifont_file(const std::vector<test_shape> &shapes, int above, long count_override = -1)
{
    bytes b;
    put_text(b, "AutoCAD-86 unifont 1.0\r\n\x1a");
    put32(b, count_override >= 0 ? static_cast<unsigned>(count_override) : static_cast<unsigned>(shapes.size() + 1));
    std::string name = "UNI";
    put16(b, static_cast<int>(name.size() + 1 + 6));
    put_text(b, name);
    b.push_back(0);
    b.push_back(static_cast<unsigned char>(above));
    b.push_back(2);
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    for (const test_shape &s : shapes) {
        bytes d = definition(s);
        put16(b, s.number);
        put16(b, static_cast<int>(d.size()));
        b.insert(b.end(), d.begin(), d.end());
    }
    return b;
}

// Reads the bytes into FontsList slot idx through a temporary file; the reader's result.
inline int read_font_bytes(int idx, const bytes &b)
{
    clear_font_entry(idx);
    std::FILE *fp = std::tmpfile();
    if (!fp)
        return -100;
    if (!b.empty())
        std::fwrite(b.data(), 1, b.size(), fp);
    std::rewind(fp);
    int result = read_font_file(idx, fp);
    std::fclose(fp);
    if (idx >= font_list_count)
        font_list_count = idx + 1;
    return result;
}

// Strokes handed over by the interpreter.
struct captured_strokes {
    std::vector<std::vector<point3d>> parts;
};
inline captured_strokes &stroke_capture()
{
    static captured_strokes c;
    return c;
}
inline void capture_sink(int n, const point3d *p)
{
    stroke_capture().parts.emplace_back(p, p + n);
}
inline void start_capture()
{
    stroke_capture().parts.clear();
    shape_stroke_sink = capture_sink;
}

// Trace output gathered into a temporary file.
struct trace_capture {
    std::FILE *saved;
    std::FILE *file;
};
inline trace_capture begin_trace()
{
    trace_capture t{trace_file, std::tmpfile()};
    trace_file = t.file;
    diagnostic_settings.trace = 1;
    return t;
}
inline std::string end_trace(trace_capture &t)
{
    std::string text;
    if (t.file) {
        std::rewind(t.file);
        int c;
        while ((c = std::fgetc(t.file)) != EOF)
            text.push_back(static_cast<char>(c));
        std::fclose(t.file);
    }
    trace_file = t.saved;
    diagnostic_settings.trace = 0;
    return text;
}

#endif
