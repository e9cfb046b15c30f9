// dwgkit parallel scan: the ENTITIES section of a large ASCII DXF is cut into chunks that worker threads scan
// at the same time, each for the groups the index needs; the index (dwgkit_index.cpp) takes the chunks' results
// in file order on the calling thread and checks that each chunk starts where the one before it ended.
//
// Only the calling thread touches the file and memory operations and the toolkit's state: it reads every chunk
// through the file operations into a buffer from the memory operations, and workers see nothing but their
// chunk's bytes and their own result lists (plain C++ heap memory, freed before the scan returns). A worker
// reads groups only by the reader's fast path (kit_fast_ascii_pair); anything else it leaves to the index,
// which reads that stretch of the file sequentially, exactly as without threads.
#ifndef PLANDOR_DWGKIT_DWGKIT_PARALLEL_H
#define PLANDOR_DWGKIT_DWGKIT_PARALLEL_H

#include "dwgkit/dwgkit_internal.h"

#include <cstdint>
#include <vector>

// A name the chunk's entities use: an entity's kind (its 0 group, code 0), its layer (8), its linetype (6) or
// an application of its XDATA (1001). Each distinct name is listed once per chunk; the text points into the
// chunk's bytes.
struct kit_scan_name {
    const char* text;
    int length;
    int code;
};

// What the index keeps of one entity, as the sequential scan would find it.
struct kit_scan_entity {
    std::uint64_t offset;              // file offset of its 0 group
    std::uint64_t handle;              // its last 5 group (0 when unreadable)
    std::uint64_t top_handle;          // the largest handle its 5 groups hold
    std::uint32_t kind;                // its kind: names[kind]
    std::uint32_t first_use;           // the names its groups use, in their order: uses[first_use, +use_count)
    std::uint32_t use_count;
    bool paper;                        // its last 67 group is 1
    bool attribs_follow;               // its last 66 group is not 0
    bool nonzero_71;                   // some 71 group of it has a 16-bit value not 0
};

enum kit_scan_end {
    KIT_SCAN_NO_START,                 // no entity was found to start before the chunk's boundary
    KIT_SCAN_BOUNDARY,                 // stop is the first entity at or after the boundary
    KIT_SCAN_ENDSEC,                   // stop is the section's ENDSEC
    KIT_SCAN_STOPPED,                  // stop is an entity the fast path could not read to its end
};

struct kit_scan_chunk {
    std::uint64_t boundary;            // the chunk's entities are those starting before this offset
    std::uint64_t start;               // offset of its first entity (not for KIT_SCAN_NO_START)
    std::uint64_t stop;                // offset of the first entity it did not scan
    kit_scan_end end;
    std::vector<kit_scan_entity> entities;
    std::vector<std::uint32_t> uses;   // indices into names
    std::vector<kit_scan_name> names;
};

// Tuning; tests make the chunks small to put their edges everywhere.
struct kit_parallel_settings {
    std::size_t chunk_bytes;           // bytes of file each chunk owns
    std::size_t overlap_bytes;         // bytes read past a chunk's end, for the end of its last entity
    int threads;                       // workers; below 2 no parallel scan (0: from the machine)
};
extern kit_parallel_settings kit_parallel;

// What the last parallel scan did (for tests and benchmarks): chunks whose results the index took, and chunks
// it read again sequentially (in part or whole) because they did not go on from the chunk before.
struct kit_parallel_report {
    long merged;
    long read_again;
};
extern kit_parallel_report kit_parallel_last;

// The merge: takes one chunk's results in file order. 1 go on, 2 enough (the section's end is merged),
// 0 stop on an error (the toolkit's error is set).
typedef int (*kit_chunk_merge)(void* context, const kit_scan_chunk* chunk);

// Scans the groups from offset `from` (a code line: the first group after the section's name) on, chunk by
// chunk, handing each chunk's results to merge in file order. Returns 1 when the scan ran (merge saw every
// chunk up to its 2, or to the file's end), 0 when merge stopped on an error, and -1 when no parallel scan
// was made (a small file, a single processor, threads not available): nothing was merged, the caller reads
// sequentially.
int kit_scan_entities_parallel(kit_stream* stream, std::uint64_t from, kit_line_style lines, kit_chunk_merge merge,
                               void* context);

#endif
