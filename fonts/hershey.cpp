// Hershey fonts into shapes files. See hershey.h.
//
// A ".jhf" glyph is a 5-character number, a 3-character vertex count and that many coordinate pairs, each
// coordinate a character offset from 'R'; the first pair holds the left and right bounds, " R" lifts the pen.
// Long glyphs wrap onto further lines. Each shape starts at the left bound on the baseline, draws its strokes
// as displacement lists and ends at the right bound, its advance.
#include "fonts/hershey.h"

#include <cstdint>
#include <cstdlib>

const char hershey_acknowledgement[] =
    "The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the U. S. National "
    "Bureau of Standards. The format of the Font data in this distribution was originally created by James "
    "Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821";

namespace {

struct glyph_code {
    int number;
    std::vector<unsigned char> code;
};

void put16(std::vector<unsigned char> &b, int v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// One glyph's pairs (bounds first) into shape code.
std::vector<unsigned char> glyph_to_code(const std::string &pairs)
{
    std::vector<unsigned char> code;
    int left = pairs[0] - 'R', right = pairs[1] - 'R';
    int x = 0, y = 0;   // pen in shape units
    int in_list = 0;    // a displacement list with the pen down is open
    int pen_down = 0;
    code.push_back(2);
    for (size_t i = 2; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] == ' ' && pairs[i + 1] == 'R') {
            if (in_list) {
                code.push_back(0);
                code.push_back(0);
                in_list = 0;
            }
            if (pen_down)
                code.push_back(2);
            pen_down = 0;
            continue;
        }
        int nx = (pairs[i] - 'R') - left, ny = HERSHEY_BASELINE - (pairs[i + 1] - 'R');
        int dx = nx - x, dy = ny - y;
        if (!pen_down) {
            code.push_back(8);
            code.push_back(static_cast<unsigned char>(static_cast<int8_t>(dx)));
            code.push_back(static_cast<unsigned char>(static_cast<int8_t>(dy)));
            code.push_back(1);
            pen_down = 1;
        } else if (dx != 0 || dy != 0) {
            if (!in_list) {
                code.push_back(9);
                in_list = 1;
            }
            code.push_back(static_cast<unsigned char>(static_cast<int8_t>(dx)));
            code.push_back(static_cast<unsigned char>(static_cast<int8_t>(dy)));
        }
        x = nx;
        y = ny;
    }
    if (in_list) {
        code.push_back(0);
        code.push_back(0);
    }
    code.push_back(2);
    code.push_back(8);
    code.push_back(static_cast<unsigned char>(static_cast<int8_t>(right - left - x)));
    code.push_back(static_cast<unsigned char>(static_cast<int8_t>(-y)));
    code.push_back(0);
    return code;
}

// The glyphs of the text in file order.
std::vector<std::string> read_glyphs(const std::string &jhf)
{
    std::vector<std::string> glyphs;
    size_t p = 0;
    while (p < jhf.size()) {
        while (p < jhf.size() && (jhf[p] == '\n' || jhf[p] == '\r'))
            p++;
        if (p + 8 > jhf.size())
            break;
        int count = std::atoi(jhf.substr(p + 5, 3).c_str());
        p += 8;
        std::string pairs;
        while (p < jhf.size() && static_cast<int>(pairs.size()) < 2 * count) {
            if (jhf[p] != '\n' && jhf[p] != '\r')
                pairs.push_back(jhf[p]);
            p++;
        }
        if (count >= 1 && static_cast<int>(pairs.size()) == 2 * count)
            glyphs.push_back(pairs);
        while (p < jhf.size() && jhf[p] != '\n')
            p++;
    }
    return glyphs;
}

} // namespace

std::vector<unsigned char> hershey_to_shape_file(const std::string &jhf, int first_code)
{
    std::vector<std::string> glyphs = read_glyphs(jhf);
    std::vector<unsigned char> file;
    if (glyphs.empty())
        return file;
    // 1. The shapes: font information, line feed, glyphs.
    std::vector<glyph_code> shapes;
    glyph_code info{0, {}};
    info.code.assign(hershey_acknowledgement, hershey_acknowledgement + sizeof hershey_acknowledgement);
    info.code.push_back(HERSHEY_ABOVE);
    info.code.push_back(HERSHEY_BELOW);
    info.code.push_back(0);
    info.code.push_back(0);
    shapes.push_back(info);
    shapes.push_back(glyph_code{10, {'L', 'F', 0, 2, 8, 0, static_cast<unsigned char>(-(HERSHEY_ABOVE + HERSHEY_BELOW + 6)), 0}});
    for (size_t i = 0; i < glyphs.size() && first_code + static_cast<int>(i) <= 0xFFFF; i++) {
        int number = first_code + static_cast<int>(i);
        if (number == 10 || number == 0)
            continue;
        glyph_code g{number, {}};
        g.code.push_back(0); // no name
        std::vector<unsigned char> code = glyph_to_code(glyphs[i]);
        g.code.insert(g.code.end(), code.begin(), code.end());
        if (g.code.size() <= 0xFFFF)
            shapes.push_back(g);
    }
    // 2. Header, counts, index, definitions.
    const char header[] = "AutoCAD-86 shapes 1.0\r\n\x1a";
    file.assign(header, header + sizeof header - 1);
    put16(file, 0);
    put16(file, shapes.back().number);
    put16(file, static_cast<int>(shapes.size()));
    for (const glyph_code &s : shapes) {
        put16(file, s.number);
        put16(file, static_cast<int>(s.code.size()));
    }
    for (const glyph_code &s : shapes)
        file.insert(file.end(), s.code.begin(), s.code.end());
    return file;
}
