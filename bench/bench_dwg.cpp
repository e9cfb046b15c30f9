// Benchmark of the toolkit's DWG reader: opens a DWG and the DXF saved from the same drawing through the
// program's file hooks, walks every list reading every entity and its data streams, and reports for each the
// open time, the walk time, entities per second and the memory the process grew by. The DWG's open includes
// its decoding into the binary DXF image that the DXF reader then indexes.
//
// Usage: bench_dwg [drawing.dwg drawing.dxf] [repeats]
//   Without drawings, the R2000 sample of ../shared/testdata/acadsharp and its ASCII DXF are used.
#include "dwgkit/dwgkit.h"
#include "engine/kit_file.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

long resident_kb()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct timing {
    double open_s = 0, walk_s = 0;
    long entities = 0;
    bool ok = true;
};

// Opens and walks the drawing repeats times; the times are the totals.
timing run(const std::string& path, int repeats)
{
    timing t;
    auto header = std::make_unique<adenhd>();
    auto body = std::make_unique<dwgkit_entity_body>();
    for (int r = 0; r < repeats; ++r) {
        auto start = std::chrono::steady_clock::now();
        dwgkit_drawing* d = dwgkit_open_drawing(path.c_str(), 1, 1);
        auto opened = std::chrono::steady_clock::now();
        if (!d) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), dwgkit_last_error_detail());
            t.ok = false;
            return t;
        }
        dwgkit_block_rec block;
        dwgkit_block_rewind(d);
        while (dwgkit_block_next(d, &block)) {
            dwgkit_entity_list* list = dwgkit_open_block_entities(d, &block.handle);
            if (!list) continue;
            dwgkit_rewind_entities(list);
            while (dwgkit_next_entity(list, header.get(), body.get())) {
                t.entities++;
                if (header->enttype == dwgkit_type_lwpolyline(d)) {
                    dwgkit_blob* blob = dwgkit_blob_open(body->lwpolyline.data);
                    double v;
                    while (blob && dwgkit_blob_read_double(blob, &v)) {
                    }
                    dwgkit_blob_close(blob);
                }
            }
        }
        dwgkit_close_drawing(d);
        auto walked = std::chrono::steady_clock::now();
        t.open_s += std::chrono::duration<double>(opened - start).count();
        t.walk_s += std::chrono::duration<double>(walked - opened).count();
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    std::string dwg = std::string(PLANDOR_SOURCE_DIR) + "/../shared/testdata/acadsharp/sample_AC1015.dwg";
    std::string dxf = std::string(PLANDOR_SOURCE_DIR) + "/../shared/testdata/acadsharp/sample_AC1015_ascii.dxf";
    int repeats = 20;
    if (argc >= 3) {
        dwg = argv[1];
        dxf = argv[2];
    }
    if (argc >= 4) repeats = std::atoi(argv[3]);
    if (repeats < 1) repeats = 1;
    kit_install_toolkit_hooks();
    short code = 0;
    dwgkit_init(nullptr, &code);
    dwgkit_register_dwg_readers();
    dwgkit_register_dxf_readers();
    for (const std::string& path : {dwg, dxf}) {
        long before = resident_kb();
        timing t = run(path, repeats);
        if (!t.ok) return 1;
        double per_open = t.open_s / repeats, per_walk = t.walk_s / repeats;
        std::printf("%s\n  open %.2f ms, walk %.2f ms, %ld entities, %.0f entities/s, +%ld kB resident\n",
                    path.c_str(), per_open * 1e3, per_walk * 1e3, t.entities / repeats,
                    double(t.entities) / (t.open_s + t.walk_s), resident_kb() - before);
    }
    dwgkit_terminate();
    return 0;
}
