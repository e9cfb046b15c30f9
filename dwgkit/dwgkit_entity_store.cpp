// The entity index's compact store: coding and decoding of its blocks, the look-up cache of each thread and
// the change of an entity already coded (the reader marks an INSERT once it meets its first ATTRIB).
#include "dwgkit/dwgkit_internal.h"

#include <atomic>
#include <cstdint>

namespace {

typedef kit_entity_store::block_head block_head;
constexpr std::size_t BLOCK = kit_entity_store::BLOCK;
// The most bytes a block's 63 coded entities take: 6 bytes of offset change and 4 of kind and flags each.
constexpr std::size_t MAX_CODED = (BLOCK - 1) * 10;

// Every change of a coded block takes a new stamp, so that no thread's cache of another drawing at the same
// address, or of the block before the change, is ever taken for the block now.
std::atomic<std::uint64_t> last_stamp{0};

// A block a thread decoded. Each thread keeps the last four: a walk reads an entity's entry and its handle
// (two stores) in turn, and each keeps its block.
struct decoded_block {
    const kit_entity_store* store = nullptr; // whose block
    std::uint64_t stamp = 0;                 // the store's stamp when decoded
    std::size_t block = 0;                   // which block
    kit_entity entities[BLOCK];
};
constexpr unsigned CACHED_BLOCKS = 4;
thread_local decoded_block cache[CACHED_BLOCKS];
thread_local unsigned next_victim = 0;       // the slot the next decoded block takes (round robin)
thread_local unsigned last_hit = 0;          // the slot the last look-up found: a walk stays in one block

inline void put_varint(unsigned char*& out, std::uint64_t value)
{
    while (value >= 0x80) {
        *out++ = static_cast<unsigned char>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<unsigned char>(value);
}

inline std::uint64_t get_varint(const unsigned char*& in)
{
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        unsigned char byte = *in++;
        value |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
    }
}

// Codes entities 1 to BLOCK-1 of in at out; the bytes written.
std::size_t code_block(const kit_entity* in, unsigned char* out)
{
    unsigned char* p = out;
    for (std::size_t k = 1; k < BLOCK; ++k) {
        std::uint64_t before = in[k - 1].offset_kind, now = in[k].offset_kind;
        // Offsets go up in file order, but the reader's own SEQEND and ENDBLK point back at their parent.
        std::int64_t change = std::int64_t(now & KIT_OFFSET_MASK) - std::int64_t(before & KIT_OFFSET_MASK);
        std::uint64_t zigzag = (std::uint64_t(change) << 1) ^ std::uint64_t(change >> 63);
        bool new_kind = (now >> 40) != (before >> 40);
        put_varint(p, zigzag << 1 | (new_kind ? 1 : 0));
        if (new_kind) put_varint(p, now >> 40);
    }
    return std::size_t(p - out);
}

// Decodes block b of the store into out; the end of its coded bytes.
const unsigned char* decode_block(const kit_entity_store& s, std::size_t b, kit_entity* out)
{
    const block_head& head = s.blocks.data[b];
    const unsigned char* p = s.chunks.data[head.chunk] + head.position;
    std::uint64_t value = head.first;
    out[0].offset_kind = value;
    for (std::size_t k = 1; k < BLOCK; ++k) {
        std::uint64_t word = get_varint(p);
        std::uint64_t kind = (word & 1) ? get_varint(p) : value >> 40;
        std::uint64_t zigzag = word >> 1;
        std::uint64_t change = (zigzag >> 1) ^ (0 - (zigzag & 1));
        value = (((value & KIT_OFFSET_MASK) + change) & KIT_OFFSET_MASK) | kind << 40;
        out[k].offset_kind = value;
    }
    return p;
}

// Where MAX_CODED more bytes fit: the last chunk, or a new one. false when memory runs out.
bool make_room(kit_entity_store& s)
{
    if (s.chunks.size && s.chunk_used + MAX_CODED <= kit_entity_store::CHUNK) return true;
    if (!s.chunks.reserve(s.chunks.size + 1)) return false;
    unsigned char* chunk = static_cast<unsigned char*>(kit_alloc(kit_entity_store::CHUNK));
    if (!chunk) return false;
    s.chunks.push(chunk);
    s.chunk_used = 0;
    return true;
}

} // namespace

// Codes the full tail as the next block. false (nothing changed) when memory runs out.
bool kit_entity_store::code_tail()
{
    if (!blocks.reserve(blocks.size + 1) || !make_room(*this)) return false;
    std::size_t n = code_block(tail, chunks.data[chunks.size - 1] + chunk_used);
    blocks.push(block_head{tail[0].offset_kind, std::uint32_t(chunks.size - 1), std::uint32_t(chunk_used)});
    chunk_used += n;
    stamp = ++last_stamp;
    return true;
}

// The entity at i of a coded block, from this thread's cache (decoded when the cache lacks its block).
kit_entity kit_entity_store::coded(std::size_t i) const
{
    std::size_t b = i / BLOCK;
    const decoded_block& last = cache[last_hit];
    if (last.block == b && last.store == this && last.stamp == stamp) return last.entities[i % BLOCK];
    for (unsigned k = 0; k < CACHED_BLOCKS; ++k) {
        const decoded_block& c = cache[k];
        if (c.store == this && c.stamp == stamp && c.block == b) {
            last_hit = k;
            return c.entities[i % BLOCK];
        }
    }
    last_hit = next_victim++ % CACHED_BLOCKS;
    decoded_block& c = cache[last_hit];
    decode_block(*this, b, c.entities);
    c.store = this;
    c.stamp = stamp;
    c.block = b;
    return c.entities[i % BLOCK];
}

// Changes the entity at i. A coded block is coded again: in its place when it is no longer, else after
// the last block (its old bytes are left unused: changes are rare). false when memory runs out.
bool kit_entity_store::set(std::size_t i, kit_entity e)
{
    std::size_t b = i / BLOCK;
    if (b == blocks.size) {
        tail[i % BLOCK] = e;
        return true;
    }
    kit_entity entities[BLOCK];
    block_head& head = blocks.data[b];
    unsigned char* start = chunks.data[head.chunk] + head.position;
    std::size_t old_length = std::size_t(decode_block(*this, b, entities) - start);
    entities[i % BLOCK] = e;
    unsigned char coded_bytes[MAX_CODED];
    std::size_t length = code_block(entities, coded_bytes);
    if (length > old_length) {
        if (!make_room(*this)) return false;
        head.chunk = std::uint32_t(chunks.size - 1);
        head.position = std::uint32_t(chunk_used);
        start = chunks.data[head.chunk] + head.position;
        chunk_used += length;
    }
    std::memcpy(start, coded_bytes, length);
    head.first = entities[0].offset_kind;
    stamp = ++last_stamp;
    return true;
}

void kit_entity_store::release()
{
    for (std::size_t c = 0; c < chunks.size; ++c) kit_release(chunks.data[c]);
    chunks.release();
    blocks.release();
    size = 0;
    chunk_used = 0;
    stamp = ++last_stamp;
}
