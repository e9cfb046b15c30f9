// hershey_to_shx: converts a Hershey ".jhf" font into a compiled shapes file.
//   hershey_to_shx INPUT.jhf OUTPUT.shx [FIRST_CODE]   (FIRST_CODE 32: the glyphs run from the space on)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fonts/hershey.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: hershey_to_shx INPUT.jhf OUTPUT.shx [FIRST_CODE]\n");
        return 2;
    }
    std::FILE *in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "hershey_to_shx: cannot open %s\n", argv[1]);
        return 1;
    }
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        text.append(buffer, got);
    std::fclose(in);
    int first = argc > 3 ? std::atoi(argv[3]) : 32;
    std::vector<unsigned char> file = hershey_to_shape_file(text, first);
    if (file.empty()) {
        std::fprintf(stderr, "hershey_to_shx: no glyphs in %s\n", argv[1]);
        return 1;
    }
    std::FILE *out = std::fopen(argv[2], "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "hershey_to_shx: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
