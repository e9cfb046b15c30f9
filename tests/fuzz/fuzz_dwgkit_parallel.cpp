// Differential fuzz target of the drawing toolkit's parallel index: any input opens (or fails) the same way
// with the sequential read and with the parallel scan in chunks of a few dozen bytes (sizes from the input's
// first bytes), so chunk edges fall inside every kind of group: same index, same tables, same error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dwgkit/dwgkit_internal.h"
#include "dwgkit/dwgkit_parallel.h"
#include "memory_drawing.h"

namespace {

struct picture {
    bool opened = false;
    short error = 0;
    std::string detail;
    std::vector<std::uint64_t> entities, handles;
    long begin = 0, end = 0, repaired = 0;
    std::uint64_t max_handle = 0;
    std::string tables;

    bool operator==(const picture& o) const
    {
        return opened == o.opened && error == o.error && detail == o.detail && entities == o.entities &&
               handles == o.handles && begin == o.begin && end == o.end && repaired == o.repaired &&
               max_handle == o.max_handle && tables == o.tables;
    }
};

template <typename R>
void add_names(std::string& out, const kit_table<R>& table)
{
    for (std::size_t i = 0; i < table.records.size; ++i)
        out += std::string(table.records[i].name) + (table.records[i].implicit ? "*" : "") + "|";
    out += "\n";
}

picture take()
{
    picture p;
    dwgkit_drawing* d = dwgkit_open_drawing("input.dxf", 1, 1);
    if (!d) {
        p.error = dwgkit_last_error();
        p.detail = dwgkit_last_error_detail();
        return p;
    }
    p.opened = true;
    for (std::size_t i = 0; i < d->entities.size; ++i) p.entities.push_back(d->entities[i].offset_kind);
    for (std::size_t i = 0; i < d->handles.size(); ++i) p.handles.push_back(d->handles[i]);
    p.begin = d->entities_begin;
    p.end = d->entities_end;
    p.repaired = d->repaired;
    p.max_handle = d->max_handle;
    add_names(p.tables, d->layers);
    add_names(p.tables, d->ltypes);
    add_names(p.tables, d->appids);
    for (std::size_t i = 0; i < d->classes.size; ++i) p.tables += std::string(d->classes[i].name) + "|";
    dwgkit_close_drawing(d);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    memory_drawing_start(data, size);
    kit_parallel_settings saved = kit_parallel;
    kit_parallel.threads = 1;
    picture sequential = take();
    kit_parallel = {std::size_t(8 + data[0] % 120), std::size_t(4 + data[1] % 200), 2 + data[0] % 2};
    picture parallel = take();
    kit_parallel = saved;
    if (!(parallel == sequential)) {
        std::fprintf(stderr, "parallel index differs: %zu / %zu entities, error \"%s\" / \"%s\"\n",
                     parallel.entities.size(), sequential.entities.size(), parallel.detail.c_str(),
                     sequential.detail.c_str());
        std::abort();
    }
    return 0;
}
