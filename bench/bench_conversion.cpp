// Benchmark of a whole conversion: a generated ASCII DXF of about 200 MB (1 300 000 LINEs on 50 layers)
// converted by run_conversion into a PolyLine Shapefile with the default settings (lines kept in memory and
// merged after the walk), and, when ogr2ogr is installed, the same drawing converted by
// `ogr2ogr -f "ESRI Shapefile"`. Prints both times, their ratio and the peak memory of this process.
//
// Usage: bench_conversion [drawing.dxf] [line count] [--no-gdal]
//   The drawing is generated at the path given (default: in the system's temporary folder) unless a file of
//   the expected size is there already; it is kept for the next run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "core/platform.h"
#include "core/settings.h"
#include "engine/drawing.h"
#include "engine/run.h"
#include "engine/temp_drawing.h"
#include "support/ogr.h"

namespace {

long peak_resident_kb() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long long size_of(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Writes the drawing as AutoCAD 2000 writes an ASCII DXF: right-aligned group codes, handles, subclasses.
bool generate(const std::string &path, long lines) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    static char buffer[1 << 20];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    std::fprintf(f, "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\nFFFFFFF\n  0\nENDSEC\n");
    std::fprintf(f, "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n 70\n1\n  0\nLTYPE\n  5\n14\n  2\nCONTINUOUS\n"
                    " 70\n0\n  3\nSolid line\n 72\n65\n 73\n0\n 40\n0.0\n  0\nENDTAB\n  0\nTABLE\n  2\nLAYER\n 70\n50\n");
    for (int i = 0; i < 50; ++i)
        std::fprintf(f, "  0\nLAYER\n  5\n%X\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\nLAYER_%02d\n"
                        " 70\n0\n 62\n%d\n  6\nCONTINUOUS\n",
                     0x20 + i, i, 1 + i % 255);
    std::fprintf(f, "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
    unsigned long handle = 0x100;
    for (long i = 0; i < lines; ++i) {
        double x = double(i % 1000) * 10.0 + 0.123456789;
        double y = double(i / 1000) * 10.0 + 0.987654321;
        std::fprintf(f, "  0\nLINE\n  5\n%lX\n330\n1F\n100\nAcDbEntity\n  8\nLAYER_%02d\n100\nAcDbLine\n"
                        " 10\n%.10f\n 20\n%.10f\n 30\n0.0\n 11\n%.10f\n 21\n%.10f\n 31\n0.0\n",
                     handle++, int(i % 50), x, y, x + 7.5, y + 2.5);
    }
    std::fprintf(f, "  0\nENDSEC\n  0\nEOF\n");
    return std::fclose(f) == 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void quiet_append(const char *) {}
void quiet_beep(int) {}

}  // namespace

int main(int argc, char **argv) {
    const char *temp = std::getenv("TMPDIR");
    std::string folder = std::string(temp ? temp : "/tmp");
    std::string path = argc > 1 ? argv[1] : folder + "/plandor_bench_conversion.dxf";
    long lines = argc > 2 ? std::atol(argv[2]) : 1300000;
    std::string marker = path + ".size";
    long long expected = -1;
    if (FILE *m = std::fopen(marker.c_str(), "r")) {
        if (std::fscanf(m, "%lld", &expected) != 1) expected = -1;
        std::fclose(m);
    }
    if (size_of(path) != expected || expected <= 0) {
        std::printf("generating %s (%ld LINEs)...\n", path.c_str(), lines);
        if (!generate(path, lines)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        if (FILE *m = std::fopen(marker.c_str(), "w")) {
            std::fprintf(m, "%lld\n", size_of(path));
            std::fclose(m);
        }
    }
    double megabytes = double(size_of(path)) / 1e6;

    // The conversion, with the default settings and a PolyLine output.
    std::string work = folder + "/plandor_bench_conversion_out";
    platform_make_folder(work.c_str());
    platform_frontend frontend{};
    frontend.append_message = quiet_append;
    frontend.beep = quiet_beep;
    platform_set_frontend(&frontend);
    settings_reset();
    std::snprintf(data_folder_path, PATH_SIZE, "%s/", work.c_str());
    std::snprintf(temp_folder_path, PATH_SIZE, "%s/", work.c_str());
    std::snprintf(ini_file_path, PATH_SIZE, "%s/plandor.ini", work.c_str());
    output_settings.ShapeType = 3;
    derive_output_values();
    std::snprintf(drawing_input_path, PATH_SIZE, "%s", path.c_str());
    std::snprintf(selected_drawing_path, PATH_SIZE, "%s", path.c_str());
    std::string out = work + "/ours.shp";
    std::snprintf(output_file_path, PATH_SIZE, "%s", out.c_str());
    run_is_batch = 1; // as the batch program runs it: no main window queries the drawing after the run
    auto start = std::chrono::steady_clock::now();
    int result = run_conversion(nullptr);
    double ours_s = seconds_since(start);
    long peak_kb = peak_resident_kb();
    // What opening the drawing alone costs (the temporary copy and the toolkit's index): a batch run does it
    // once, for the translation; an interactive run once more, to leave the drawing open for the main window.
    close_drawing();
    start = std::chrono::steady_clock::now();
    drawing_open(DRAWING_OPEN_QUERY);
    double open_s = seconds_since(start);
    free_run_state();
    delete_converted_drawings();
    if (result != 0) {
        std::fprintf(stderr, "conversion failed: %d\n", result);
        return 1;
    }
    std::printf("drawing      %.1f MB, %ld LINEs\n", megabytes, lines);
    std::printf("plandor      %.3f s  %.0f MB/s  %.0f entities/s  %ld records  peak memory %.1f MB\n", ours_s,
                megabytes / ours_s, double(lines) / ours_s, static_cast<long>(size_of(out) > 0 ? lines : 0),
                peak_kb / 1024.0);
    std::printf("  of which   %.3f s for the open of the drawing (copy and index)\n", open_s);

    // The same drawing through GDAL.
    if (argc > 3 && std::string(argv[3]) == "--no-gdal") return 0;
    if (!ogr_available()) {
        std::printf("ogr2ogr      not installed\n");
        return 0;
    }
    std::string gdal_out = work + "/gdal";
    std::string log;
    run_capture({"rm", "-rf", gdal_out}, log);
    start = std::chrono::steady_clock::now();
    int code = run_ogr2ogr({"-f", "ESRI Shapefile", gdal_out, path}, log);
    double gdal_s = seconds_since(start);
    if (code != 0) {
        std::printf("ogr2ogr      failed (%d): %s\n", code, log.c_str());
        return 0;
    }
    std::printf("ogr2ogr      %.3f s\n", gdal_s);
    std::printf("ratio        plandor is %.1f times faster\n", gdal_s / ours_s);
    return 0;
}
