// Parsed block definitions. See block_cache.h.
//
// Design notes:
// - A block is kept only when every entity of it is of a kind whose record is all its handler reads: no
//   XDATA or proxy stream (those are read through the list's own reader), no vertex list or other stream,
//   no INSERT (whose expansion moves the list it belongs to). A replay then hands the handlers the very
//   bytes a read would have, and the output cannot tell the two apart.
// - The record is copied before its handler runs, as the reader filled it: handlers may change the buffers.
// - Only the part of the body the kind fills is kept, so replaying a LINE copies 48 bytes, not the union.
// - The kept blocks belong to one open drawing; close_drawing forgets them.
// - Each kept entity has a memo of the properties the walk resolved for it (engine/walk.h): only values
//   that are the entity's own go there, and only for the walk that found them, since the layer and pen
//   filters may change from one walk to the next while the blocks stay.
#include "engine/block_cache.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/walk.h"

namespace {

// One kept block: its entities' headers, and their bodies packed one after the other.
struct kept_block {
    bool kept;                           // false: known not to be kept (read from the drawing every time)
    std::vector<adenhd> headers;         // in list order
    std::vector<unsigned int> offsets;   // where entity i's body starts in bodies
    std::vector<unsigned char> bodies;   // the filled part of each body
    std::vector<resolved_entity_memo> memos; // one per entity, filled by the walks that place the block
};

const dwgkit_drawing *cache_drawing;                         // the drawing the kept blocks belong to
std::unordered_map<std::uint64_t, kept_block> kept_blocks;   // by block-record handle
std::size_t kept_bytes;                                      // the bodies and headers of every kept block
kept_block *found;                                           // block_cache_find's block
kept_block recording;                                        // the block being recorded
std::uint64_t recording_handle;                              // its handle
bool recording_on;                                           // between begin and end
bool recording_refused;                                      // an entity that cannot be replayed was met

// The bytes of the body a kind fills; -1 for a kind that is never replayed.
int body_bytes(const adenhd *header)
{
    switch (header->enttype) {
    case DWGKIT_LINE:
    case DWGKIT_3DLINE: return int(sizeof(dwgkit_line));
    case DWGKIT_POINT: return int(sizeof(dwgkit_point_ent));
    case DWGKIT_CIRCLE: return int(sizeof(dwgkit_circle));
    case DWGKIT_ARC: return int(sizeof(dwgkit_arc));
    case DWGKIT_TRACE:
    case DWGKIT_SOLID:
    case DWGKIT_3DFACE: return int(sizeof(dwgkit_corners));
    case DWGKIT_ELLIPSE: return int(sizeof(dwgkit_ellipse));
    case DWGKIT_TEXT: return int(sizeof(dwgkit_entity_body)); // text handlers share code with ATTRIB's
    case DWGKIT_BLOCK: return int(sizeof(dwgkit_block_ent));
    case DWGKIT_ENDBLK: return 0;
    default: return -1;
    }
}

} // namespace

int block_cache_enabled = 1;

// Forgets everything kept.
void block_cache_reset()
{
    kept_blocks.clear();
    kept_bytes = 0;
    cache_drawing = nullptr;
    found = nullptr;
    recording = kept_block{};
    recording_on = false;
    recording_refused = false;
}

// The replayable entity count of the block, 0 when it is not kept.
int block_cache_find(const dwgkit_drawing *drawing, const dwgkit_handle *block_handle)
{
    found = nullptr;
    if (!block_cache_enabled || drawing == nullptr || drawing != cache_drawing)
        return 0;
    auto it = kept_blocks.find(dwgkit_handle_to_u64(block_handle));
    if (it == kept_blocks.end() || !it->second.kept)
        return 0;
    found = &it->second;
    return int(found->headers.size());
}

// Entity i of the found block into the buffers.
void block_cache_entity(int i, adenhd *header, dwgkit_entity_body *body)
{
    const kept_block &b = *found;
    *header = b.headers[std::size_t(i)];
    std::size_t begin = b.offsets[std::size_t(i)];
    std::size_t end = std::size_t(i) + 1 < b.offsets.size() ? b.offsets[std::size_t(i) + 1] : b.bodies.size();
    if (end > begin)
        std::memcpy(body, b.bodies.data() + begin, end - begin);
}

// The memo of entity i of the found block.
resolved_entity_memo *block_cache_memo(int i)
{
    return &found->memos[std::size_t(i)];
}

// Starts recording a block that is neither kept nor known not to be.
void block_cache_begin(const dwgkit_drawing *drawing, const dwgkit_handle *block_handle)
{
    recording_on = false;
    if (!block_cache_enabled || drawing == nullptr)
        return;
    if (drawing != cache_drawing) {
        block_cache_reset();
        cache_drawing = drawing;
    }
    recording_handle = dwgkit_handle_to_u64(block_handle);
    if (kept_blocks.count(recording_handle) != 0)
        return;
    recording = kept_block{};
    recording_on = true;
    recording_refused = false;
}

// One entity of the block being recorded.
void block_cache_add(const adenhd *header, const dwgkit_entity_body *body)
{
    if (!recording_on || recording_refused)
        return;
    int bytes = body_bytes(header);
    if (bytes < 0 || header->xdblob != nullptr || header->proxyblob != nullptr ||
        recording.headers.size() >= std::size_t(BLOCK_CACHE_MAX_ENTITIES) ||
        kept_bytes + recording.bodies.size() +
                (recording.headers.size() + 1) * (sizeof(adenhd) + sizeof(resolved_entity_memo)) + std::size_t(bytes) >
            BLOCK_CACHE_MAX_BYTES) {
        recording_refused = true;
        recording = kept_block{};
        return;
    }
    recording.headers.push_back(*header);
    recording.offsets.push_back(static_cast<unsigned int>(recording.bodies.size()));
    const unsigned char *from = reinterpret_cast<const unsigned char *>(body);
    recording.bodies.insert(recording.bodies.end(), from, from + bytes);
}

// Ends the recording: a whole, replayable block is kept; one refused is remembered as not kept; an
// incomplete walk (a write error, a read error) keeps nothing, so the next INSERT records it again.
void block_cache_end(int complete)
{
    if (!recording_on)
        return;
    recording_on = false;
    if (!complete && !recording_refused) {
        recording = kept_block{};
        return;
    }
    kept_block &b = kept_blocks[recording_handle];
    b = std::move(recording);
    b.kept = !recording_refused;
    if (b.kept) {
        b.headers.shrink_to_fit();
        b.offsets.shrink_to_fit();
        b.bodies.shrink_to_fit();
        b.memos.assign(b.headers.size(), resolved_entity_memo{});
        kept_bytes += b.bodies.size() + b.headers.size() * (sizeof(adenhd) + sizeof(resolved_entity_memo)) +
                      b.offsets.size() * sizeof(unsigned int);
    }
    recording = kept_block{};
}
