// Benchmark of the text-to-line labels: a generated drawing of N street LINEs (a grid of short streets) and N
// street-name TEXTs, each standing along its own street, converted into a PolyLine Shapefile with texts
// matched to the kept lines (AttribsFromText). Prints the conversion time, the time of the same drawing
// without the matching, and how many streets got their own name in TF_0.
//
// Usage: bench_text_lines [count]   (default 100000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <shapefil.h>

#include "core/platform.h"
#include "core/settings.h"
#include "engine/attrib_layout.h"
#include "engine/drawing.h"
#include "engine/run.h"
#include "engine/temp_drawing.h"

namespace {

// Street i runs east from (x, y) for 8 units; its name "S<i>" stands 1 unit north of its middle.
bool generate(const std::string &path, long count) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    static char buffer[1 << 20];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    std::fprintf(f, "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\nFFFFFFF\n  0\nENDSEC\n");
    std::fprintf(f, "  0\nSECTION\n  2\nENTITIES\n");
    unsigned long handle = 0x100;
    long side = 1;
    while (side * side < count) ++side;
    for (long i = 0; i < count; ++i) {
        double x = double(i % side) * 10.0, y = double(i / side) * 10.0;
        std::fprintf(f, "  0\nLINE\n  5\n%lX\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n"
                        " 11\n%.3f\n 21\n%.3f\n 31\n0.0\n",
                     handle++, x, y, x + 8.0, y);
        std::fprintf(f, "  0\nTEXT\n  5\n%lX\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n%.3f\n 20\n%.3f\n 30\n0.0\n"
                        " 40\n0.5\n  1\nS%ld\n",
                     handle++, x + 3.0, y + 1.0, i);
    }
    std::fprintf(f, "  0\nENDSEC\n  0\nEOF\n");
    return std::fclose(f) == 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void quiet_append(const char *) {}
void quiet_beep(int) {}

// One conversion of the drawing into out; its time, -1 on failure.
double convert(const std::string &work, const std::string &path, const std::string &out, int labels) {
    settings_reset();
    std::snprintf(data_folder_path, PATH_SIZE, "%s/", work.c_str());
    std::snprintf(temp_folder_path, PATH_SIZE, "%s/", work.c_str());
    std::snprintf(ini_file_path, PATH_SIZE, "%s/plandor.ini", work.c_str());
    output_settings.ShapeType = 3;
    derive_output_values();
    attribute_settings.AttribsFromText = labels;
    std::snprintf(drawing_input_path, PATH_SIZE, "%s", path.c_str());
    std::snprintf(selected_drawing_path, PATH_SIZE, "%s", path.c_str());
    std::snprintf(output_file_path, PATH_SIZE, "%s", out.c_str());
    run_is_batch = 1;
    auto start = std::chrono::steady_clock::now();
    int result = run_conversion(nullptr);
    double seconds = seconds_since(start);
    free_run_state();
    delete_converted_drawings();
    return result == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char **argv) {
    long count = argc > 1 ? std::atol(argv[1]) : 100000;
    const char *temp = std::getenv("TMPDIR");
    std::string folder = std::string(temp ? temp : "/tmp");
    std::string work = folder + "/plandor_bench_text_lines";
    platform_make_folder(work.c_str());
    std::string path = work + "/streets.dxf";
    if (!generate(path, count)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    platform_frontend frontend{};
    frontend.append_message = quiet_append;
    frontend.beep = quiet_beep;
    platform_set_frontend(&frontend);
    double plain = convert(work, path, work + "/plain.shp", 0);
    double labelled = convert(work, path, work + "/labelled.shp", 1);
    if (plain < 0 || labelled < 0) {
        std::fprintf(stderr, "conversion failed\n");
        return 1;
    }
    long right = 0, rows = 0;
    DBFHandle dbf = DBFOpen((work + "/labelled.dbf").c_str(), "rb");
    if (dbf) {
        int column = DBFGetFieldIndex(dbf, "TF_0");
        rows = DBFGetRecordCount(dbf);
        for (long r = 0; r < rows && column >= 0; ++r) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "S%ld", r);
            if (std::strcmp(DBFReadStringAttribute(dbf, static_cast<int>(r), column), expected) == 0) ++right;
        }
        DBFClose(dbf);
    }
    std::printf("streets and names  %ld and %ld\n", count, count);
    std::printf("without labels     %.3f s\n", plain);
    std::printf("with labels        %.3f s  (matching about %.3f s)\n", labelled, labelled - plain);
    std::printf("own name in TF_0   %ld of %ld rows\n", right, rows);
    return 0;
}
