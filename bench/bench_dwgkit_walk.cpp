// Benchmark of the drawing toolkit: opens a large generated ASCII DXF (1 000 000 LINEs and 200 000 LWPOLYLINEs
// with bulges on 50 layers, about 200 MB) through the program's file hooks, walks model space reading every
// entity and every polyline's vertex stream, and reports the open and walk times, entities per second, MB per
// second and the memory the process grew by. The walk is timed with the read-ahead (worker threads parse the
// entities ahead of the walk) and without it.
//
// Usage: bench_dwgkit_walk [drawing.dxf] [line count] [polyline count]
//   The drawing is generated at the path given (default: in the system's temporary folder) unless a file of
//   the expected size is there already; it is kept for the next run.
#include "dwgkit/dwgkit.h"
#include "dwgkit/dwgkit_readahead.h"
#include "engine/kit_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The resident size now (Linux: /proc/self/statm), -1 where it cannot be read.
long current_resident_kb()
{
    long pages = -1, resident = -1;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
        std::fclose(f);
    }
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long resident_kb()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long long file_size(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Writes the drawing as AutoCAD 2000 writes an ASCII DXF: right-aligned group codes, handles, subclass markers.
bool generate(const std::string& path, long lines, long polylines)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    static char buffer[1 << 20];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    unsigned long handle = 0x100;
    std::fprintf(f, "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\nFFFFFFF\n  0\nENDSEC\n");
    std::fprintf(f, "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n 70\n1\n  0\nLTYPE\n  5\n14\n  2\nCONTINUOUS\n"
                    " 70\n0\n  3\nSolid line\n 72\n65\n 73\n0\n 40\n0.0\n  0\nENDTAB\n  0\nTABLE\n  2\nLAYER\n 70\n50\n");
    for (int i = 0; i < 50; ++i)
        std::fprintf(f, "  0\nLAYER\n  5\n%X\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n  2\nLAYER_%02d\n"
                        " 70\n0\n 62\n%d\n  6\nCONTINUOUS\n",
                     0x20 + i, i, 1 + i % 255);
    std::fprintf(f, "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
    long total = lines + polylines;
    long polyline_every = polylines ? total / polylines : 0;
    long written_lines = 0, written_polylines = 0;
    for (long i = 0; i < total; ++i) {
        int layer = int(i % 50);
        double x = double(i % 1000) * 10.0 + 0.123456789;
        double y = double(i / 1000) * 10.0 + 0.987654321;
        bool polyline = polyline_every && i % polyline_every == 0 && written_polylines < polylines;
        if (!polyline && written_lines >= lines) polyline = true;
        if (polyline) {
            written_polylines++;
            std::fprintf(f, "  0\nLWPOLYLINE\n  5\n%lX\n330\n1F\n100\nAcDbEntity\n  8\nLAYER_%02d\n100\nAcDbPolyline\n"
                            " 90\n        4\n 70\n     1\n 43\n0.0\n",
                         handle++, layer);
            for (int v = 0; v < 4; ++v)
                std::fprintf(f, " 10\n%.10f\n 20\n%.10f\n 42\n%.10f\n", x + (v == 1 || v == 2 ? 5.0 : 0.0),
                             y + (v >= 2 ? 5.0 : 0.0), v % 2 ? 0.41421356237 : 0.0);
        } else {
            written_lines++;
            std::fprintf(f, "  0\nLINE\n  5\n%lX\n330\n1F\n100\nAcDbEntity\n  8\nLAYER_%02d\n100\nAcDbLine\n"
                            " 10\n%.10f\n 20\n%.10f\n 30\n0.0\n 11\n%.10f\n 21\n%.10f\n 31\n0.0\n",
                         handle++, layer, x, y, x + 7.5, y + 2.5);
        }
    }
    std::fprintf(f, "  0\nENDSEC\n  0\nEOF\n");
    return std::fclose(f) == 0;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const char* temp = std::getenv("TMPDIR");
    std::string path = argc > 1 ? argv[1] : std::string(temp ? temp : "/tmp") + "/plandor_bench_walk.dxf";
    long lines = argc > 2 ? std::atol(argv[2]) : 1000000;
    long polylines = argc > 3 ? std::atol(argv[3]) : 200000;
    std::string marker = path + ".size";
    long long expected = -1;
    if (FILE* m = std::fopen(marker.c_str(), "r")) {
        if (std::fscanf(m, "%lld", &expected) != 1) expected = -1;
        std::fclose(m);
    }
    if (file_size(path) != expected || expected <= 0) {
        std::printf("generating %s (%ld LINEs, %ld LWPOLYLINEs)...\n", path.c_str(), lines, polylines);
        if (!generate(path, lines, polylines)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        if (FILE* m = std::fopen(marker.c_str(), "w")) {
            std::fprintf(m, "%lld\n", file_size(path));
            std::fclose(m);
        }
    }
    double megabytes = double(file_size(path)) / 1e6;

    kit_install_toolkit_hooks();
    short code = 0;
    dwgkit_init(nullptr, &code);
    dwgkit_register_dxf_readers();
    long before_kb = resident_kb();
    long before_now_kb = current_resident_kb();
    auto start = std::chrono::steady_clock::now();
    dwgkit_drawing* d = dwgkit_open_drawing(path.c_str(), 1, 1);
    if (!d) {
        std::fprintf(stderr, "open failed: %s\n", dwgkit_last_error_detail());
        return 1;
    }
    double open_s = seconds_since(start);
    long open_kb = resident_kb();
    long held_kb = current_resident_kb() - before_now_kb;

    auto header = std::make_unique<adenhd>();
    auto body = std::make_unique<dwgkit_entity_body>();
    dwgkit_handle space;
    dwgkit_get_space_block_handle(d, 1, &space);
    dwgkit_entity_list* list = dwgkit_open_block_entities(d, &space);
    short lwpolyline = dwgkit_type_lwpolyline(d);
    dwgkit_layer_rec layer;
    long entities = 0, vertices = 0;
    double checksum = 0;
    auto walk = [&] {
        entities = vertices = 0;
        checksum = 0;
        dwgkit_rewind_entities(list);
        while (dwgkit_next_entity(list, header.get(), body.get())) {
            entities++;
            dwgkit_layer_find_by_handle(d, &header->layer_handle, &layer);
            if (header->enttype == DWGKIT_LINE) {
                checksum += body->line.end.x;
            } else if (header->enttype == lwpolyline) {
                dwgkit_blob* blob = dwgkit_blob_open(body->lwpolyline.data);
                double xy[2], bulge;
                for (int v = 0; v < body->lwpolyline.vertex_count; ++v) {
                    dwgkit_blob_read_point2d(blob, xy);
                    if (body->lwpolyline.flags & DWGKIT_LWPLINE_HAS_BULGES) dwgkit_blob_read_double(blob, &bulge);
                    checksum += xy[0];
                    vertices++;
                }
                dwgkit_blob_close(blob);
            }
        }
    };
    // Alternated, twice each; the faster of each pair counts.
    double walk_s = 1e30, walk_one_s = 1e30, ahead_checksum = 0;
    const kit_readahead_settings tuning = kit_readahead_tuning;
    for (int round = 0; round < 4; ++round) {
        kit_readahead_tuning.threads = round % 2 ? -1 : tuning.threads;
        start = std::chrono::steady_clock::now();
        walk();
        double s = seconds_since(start);
        if (round % 2) {
            walk_one_s = std::min(walk_one_s, s);
        } else {
            walk_s = std::min(walk_s, s);
            ahead_checksum = checksum;
        }
    }
    kit_readahead_tuning = tuning;
    dwgkit_close_drawing(d);
    if (checksum != ahead_checksum) std::printf("the walks without and with read-ahead differ!\n");
    long grown_kb = open_kb - before_kb;

    std::printf("drawing      %.1f MB, %ld entities, %ld polyline vertices (checksum %.3f)\n", megabytes, entities,
                vertices, checksum);
    std::printf("open/index   %.3f s  %.0f MB/s\n", open_s, megabytes / open_s);
    std::printf("walk         %.3f s  %.0f entities/s  %.0f MB/s (read ahead)\n", walk_s,
                double(entities) / walk_s, megabytes / walk_s);
    std::printf("walk         %.3f s  %.0f entities/s  %.0f MB/s (one thread)\n", walk_one_s,
                double(entities) / walk_one_s, megabytes / walk_one_s);
    std::printf("open + walk  %.3f s  %.0f MB/s  %.0f entities/s\n", open_s + walk_s, megabytes / (open_s + walk_s),
                double(entities) / (open_s + walk_s));
    std::printf("memory       index grew the process by %ld kB (%.1f bytes per entity)\n", grown_kb,
                entities ? double(grown_kb) * 1024.0 / double(entities) : 0.0);
    std::printf("             and holds %ld kB once open (%.1f bytes per entity)\n", held_kb,
                entities ? double(held_kb) * 1024.0 / double(entities) : 0.0);
    return 0;
}
