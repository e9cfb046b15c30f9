// dwgkit read-ahead: while the program walks a long entity list in file order, worker threads parse the
// entities after the one it asked for, batch by batch, and the walk takes their records in its own order.
//
// Only the calling thread touches the file, the memory operations and the toolkit's state: it reads each
// batch's bytes into a buffer and hands them to a worker with the batch's index entries; the worker parses
// with a reader of its own on those bytes, its own name caches and C++ heap memory (kit_on_worker). An entity
// whose read on a worker met anything unusual (an error, a notice, a number out of range, the end of the
// batch's bytes before the entity's end) is read again by the calling thread, exactly as without threads, and
// so is every entity after it in that batch: the records, errors and notices of a walk are those of a walk
// without read-ahead, in the same order.
#ifndef PLANDOR_DWGKIT_DWGKIT_READAHEAD_H
#define PLANDOR_DWGKIT_DWGKIT_READAHEAD_H

#include "dwgkit/dwgkit_internal.h"

#include <cstddef>

// Tuning; tests make batches small to put their edges everywhere.
struct kit_readahead_settings {
    int threads;                       // workers; 0 from the machine, below 0 no read-ahead
    std::size_t batch_bytes;           // bytes of file one batch covers at most
    int batch_entities;                // entities one batch holds at most
    int warm_up;                       // entities walked in order before the read-ahead starts
};
extern kit_readahead_settings kit_readahead_tuning;

// What read-ahead did since the last reset (for tests and benchmarks).
struct kit_readahead_report {
    long starts;                       // times a read-ahead started
    long served;                       // records handed out from a worker's parse
    long read_again;                   // entities of a batch the calling thread read itself
};
extern kit_readahead_report kit_readahead_last;

// The entity at index (of segment s of the list, in its space) into header and body when a worker parsed
// it: 1. -1 when the caller is to read it itself (no read-ahead yet, another place in the list, or an entity
// the worker could not read cleanly). Starts a read-ahead once the list has been walked in order long enough.
// With type, a walk for the entities of that kind whose group code has a value not 0
// (dwgkit_next_entity_with_group): 0 when the entity at index has none (the walk passes over it).
int kit_readahead_next(dwgkit_entity_list* list, const kit_segment& s, long index, short type, int code,
                       adenhd* header, dwgkit_entity_body* body);

// Stops the list's read-ahead (its workers joined) and frees it; null ignored.
void kit_readahead_free(dwgkit_entity_list* list);

#endif
