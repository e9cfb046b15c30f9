// Parsed block definitions: the entities of a block read from the drawing once per open drawing and
// replayed from their parsed records for every further INSERT of it, so that a block inserted a million times
// is not parsed a million times. Only blocks made wholly of simple kinds are kept (see block_cache.cpp).
#ifndef PLANDOR_ENGINE_BLOCK_CACHE_H
#define PLANDOR_ENGINE_BLOCK_CACHE_H

#include <cstddef>

#include "dwgkit/dwgkit.h"

struct resolved_entity_memo;  // engine/walk.h

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int BLOCK_CACHE_MAX_ENTITIES = 4096;             // a longer block is read from the drawing each time
constexpr std::size_t BLOCK_CACHE_MAX_BYTES = 16u << 20;   // all kept blocks together, at most

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

// 1 (the default): blocks are kept and replayed. 0: every INSERT reads its block from the drawing, as the
// tests compare. Set by tests only.
extern int block_cache_enabled;

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Forgets every kept block (the drawing was closed or another opened). Tests call it first.
void block_cache_reset();
// The kept block of drawing with that handle: its entity count (0 when there is none to replay, also for
// a block known not to be kept), the records in order through block_cache_entity.
int block_cache_find(const dwgkit_drawing *drawing, const dwgkit_handle *block_handle);
// Copies entity i of the block block_cache_find found into header and body, as a read of it would fill them.
void block_cache_entity(int i, adenhd *header, dwgkit_entity_body *body);
// The properties memo of entity i of that block (see resolved_entity_memo), kept with the block.
resolved_entity_memo *block_cache_memo(int i);
// Recording of a block's first walk: begin, one call per entity read (before it is handled), end with
// whether the walk read the whole list without an error. A block with an entity that cannot be replayed,
// too many entities or too many bytes is remembered as not kept.
void block_cache_begin(const dwgkit_drawing *drawing, const dwgkit_handle *block_handle);
void block_cache_add(const adenhd *header, const dwgkit_entity_body *body);
void block_cache_end(int complete);

#endif
