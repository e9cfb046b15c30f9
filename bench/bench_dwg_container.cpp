// Benchmark of the DWG containers: reads real DWG files held in memory into their logical sections, as the
// DWG reader does before decoding objects, and reports per file the time of one reading, MB per second of
// file and of sections produced. The default files are the largest real drawings of each container in the
// shared test data (2004, 2007, 2013, 2018); other paths may be given.
//
// Usage: bench_dwg_container [file.dwg ...]
#include "dwgkit/dwg_container.h"
#include "engine/kit_file.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the file's container repeats times; the seconds of one reading, or a negative value on failure.
double time_reading(const std::vector<unsigned char>& file, int repeats, std::size_t* produced)
{
    bool r2007 = file.size() >= 6 && std::memcmp(file.data(), "AC1021", 6) == 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) {
        dwg_container c{};
        char detail[200];
        int rc = r2007 ? dwg_read_container_r2007(file.data(), file.size(), &c, detail, sizeof detail)
                       : dwg_read_container_r2004(file.data(), file.size(), &c, detail, sizeof detail);
        if (rc != DWG_CONTAINER_OK) {
            std::fprintf(stderr, "  not read: %s\n", detail);
            return -1;
        }
        *produced = c.header.size + c.classes.size + c.handles.size + c.objects.size + c.aux_header.size;
    }
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / repeats;
}

}  // namespace

int main(int argc, char** argv)
{
    kit_install_toolkit_hooks();
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) paths.push_back(argv[i]);
    if (paths.empty()) {
        const std::string root = std::string(PLANDOR_SOURCE_DIR) + "/../shared/testdata/libredwg/";
        for (const char* name : {"2004/material.dwg", "2007/ATMOS-DC22S.dwg", "2013/gh44-error.dwg",
                                 "2018/Dynblocks.dwg"})
            paths.push_back(root + name);
    }
    for (const std::string& path : paths) {
        std::vector<unsigned char> file = read_file(path);
        if (file.size() < 0x100) {
            std::printf("%s: cannot be read\n", path.c_str());
            continue;
        }
        std::size_t produced = 0;
        // About a quarter of a second of readings, at least three.
        double once = time_reading(file, 1, &produced);
        if (once < 0) continue;
        int repeats = once > 0 ? int(0.25 / once) : 100;
        if (repeats < 3) repeats = 3;
        double each = time_reading(file, repeats, &produced);
        if (each <= 0) continue;
        std::printf("%s: %.2f MB file, %.2f MB sections: %.2f ms a reading, %.0f MB/s of file, %.0f MB/s of "
                    "sections\n",
                    path.c_str(), file.size() / 1e6, produced / 1e6, each * 1e3, file.size() / 1e6 / each,
                    produced / 1e6 / each);
    }
    return 0;
}
