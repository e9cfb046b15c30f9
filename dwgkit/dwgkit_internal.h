// dwgkit internals: the growable arrays on the memory hooks, the byte source on the file hooks, the group
// reader, the drawing's index and tables, entity lists and data stream descriptors. Only dwgkit/*.cpp
// include this header.
#ifndef PLANDOR_DWGKIT_DWGKIT_INTERNAL_H
#define PLANDOR_DWGKIT_DWGKIT_INTERNAL_H

#include "dwgkit/dwgkit.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---------------------------------------------------------------------------------------------------------
// Program-wide toolkit state (dwgkit_core.cpp)
// ---------------------------------------------------------------------------------------------------------

struct dwgkit_state {
    bool initialised;                  // dwgkit_init ran and dwgkit_terminate did not
    bool dxf_readers;                  // dwgkit_register_dxf_readers ran
    bool dwg_readers;                  // dwgkit_register_dwg_readers ran
    bool have_file_ops;                // file_ops holds a complete table
    bool have_memory_ops;              // memory_ops holds a complete table
    dwgkit_file_ops file_ops;          // the program's file operations
    dwgkit_memory_ops memory_ops;      // the program's memory operations
    dwgkit_error_callback error_callback;       // fatal errors
    dwgkit_progress_callback progress_callback; // progress while opening
    dwgkit_notice_callback notice_callback;     // faults of a drawing that reading went past
    short last_error;                  // code of the last failure
    char detail[320];                  // the last failure with its place
};
extern dwgkit_state kit_state;

// Records an error code with its place; returns 0 so that callers can `return kit_fail(...)`.
int kit_fail(short code, const char* format, ...);
// Tells the notice callback (when set) of a fault that reading went past; level as dwgkit_notice_callback.
void kit_notice(int level, const char* format, ...);
void kit_clear_error(void);

void* kit_alloc(std::size_t size);     // through the memory hook; null on failure
void kit_release(void* block);         // through the memory hook; null ignored

// On a worker thread of the entity read-ahead (dwgkit_readahead.cpp) kit_fail and kit_notice only set
// kit_worker_trouble (the calling thread reads that entity again itself, which reports them), and kit_alloc
// and kit_release use the C++ heap: the toolkit's state and the memory operations are the calling thread's.
extern thread_local bool kit_on_worker;
extern thread_local bool kit_worker_trouble;

// ---------------------------------------------------------------------------------------------------------
// Growable array of plain values on the memory hooks. Growth failure returns false; nothing throws.
// ---------------------------------------------------------------------------------------------------------

template <typename T>
struct kit_buf {
    static_assert(std::is_trivially_copyable<T>::value, "kit_buf holds plain values");
    T* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    kit_buf() = default;
    kit_buf(const kit_buf&) = delete;
    kit_buf& operator=(const kit_buf&) = delete;
    ~kit_buf() { release(); }

    void release()
    {
        kit_release(data);
        data = nullptr;
        size = capacity = 0;
    }
    bool reserve(std::size_t wanted)
    {
        if (wanted <= capacity) return true;
        std::size_t grown = capacity ? capacity * 2 : 16;
        if (grown < wanted) grown = wanted;
        if (grown > (std::size_t(-1) / sizeof(T))) return false;
        T* fresh = static_cast<T*>(kit_alloc(grown * sizeof(T)));
        if (!fresh) return false;
        if (size) std::memcpy(fresh, data, size * sizeof(T));
        kit_release(data);
        data = fresh;
        capacity = grown;
        return true;
    }
    bool push(const T& value)
    {
        if (size == capacity && !reserve(size + 1)) return false;
        data[size++] = value;
        return true;
    }
    bool append(const void* bytes, std::size_t count) // count values
    {
        if (!reserve(size + count)) return false;
        if (count) std::memcpy(data + size, bytes, count * sizeof(T));
        size += count;
        return true;
    }
    bool resize(std::size_t count)
    {
        if (!reserve(count)) return false;
        if (count > size) std::memset(static_cast<void*>(data + size), 0, (count - size) * sizeof(T));
        size = count;
        return true;
    }
    T& operator[](std::size_t i) { return data[i]; }
    const T& operator[](std::size_t i) const { return data[i]; }
};

typedef kit_buf<unsigned char> kit_bytes;

// One entity of the index, whole: 8 bytes (its handle is in the handle store, beside it).
struct kit_entity {
    std::uint64_t offset_kind;         // bits 0-39 file offset, 40-51 type code, 52-63 flags (KIT_ENT_*)
};
constexpr std::uint64_t KIT_OFFSET_MASK = (std::uint64_t(1) << 40) - 1;
constexpr int KIT_ENT_PAPER = 1;       // lies in paper space
constexpr int KIT_ENT_SYNTHETIC = 2;   // made by the reader: read the common groups of the entity at offset
constexpr int KIT_ENT_ATTRIBS = 4;     // an INSERT followed by ATTRIBs and a SEQEND
constexpr int KIT_ENT_CUT_OFF = 8;     // outside any block in the BLOCKS section: in no list
constexpr int KIT_ENT_NONZERO_71 = 16; // a 71 group with a 16-bit value not 0 (a HATCH's associativity), as the
                                       // DXF index saw it: see dwgkit_drawing::flags_71

inline std::uint64_t kit_entity_offset(kit_entity e) { return e.offset_kind & KIT_OFFSET_MASK; }
inline int kit_entity_type(kit_entity e) { return int((e.offset_kind >> 40) & 0xFFF); }
inline int kit_entity_flags(kit_entity e) { return int(e.offset_kind >> 52); }
inline kit_entity kit_make_entity(std::uint64_t offset, int type, int flags)
{
    return {(offset & KIT_OFFSET_MASK) | (std::uint64_t(type & 0xFFF) << 40) | (std::uint64_t(flags) << 52)};
}

// The entities of the index in file order, coded compactly (dwgkit_entity_store.cpp): blocks of 64, each
// with its first entity whole and the others as the change from the one before (the offset's difference,
// zigzag and varint coded, with one bit saying whether kind and flags change, and then those). Entities of
// one kind that follow one another cost 2 or 3 bytes each, the block heads a quarter of a byte. The
// entities after the last full block are kept whole until the block fills. Coded bytes live in chunks of
// 256 kB, so growing never copies them. A look-up decodes its block into a cache of the calling thread
// (walks go in index order); only the opening thread changes the store. The handle store codes rising
// handles the same way.
struct kit_entity_store {
    static constexpr std::size_t BLOCK = 64;          // entities a block codes
    static constexpr std::size_t CHUNK = 256 * 1024;  // bytes of one chunk of coded blocks
    struct block_head {
        std::uint64_t first;           // the block's first entity, whole
        std::uint32_t chunk;           // the chunk its other entities are coded in
        std::uint32_t position;        // and where in it
    };
    std::size_t size = 0;              // entities held
    kit_buf<block_head> blocks;        // one per full block, in index order
    kit_buf<unsigned char*> chunks;    // the coded bytes, CHUNK each
    std::size_t chunk_used = 0;        // bytes used in the last chunk
    std::uint64_t stamp = 0;           // changes with every change of a coded block: the caches' key
    kit_entity tail[BLOCK];            // the entities after the last full block, whole

    kit_entity_store() = default;
    kit_entity_store(const kit_entity_store&) = delete;
    kit_entity_store& operator=(const kit_entity_store&) = delete;
    ~kit_entity_store() { release(); }

    kit_entity operator[](std::size_t i) const
    {
        std::size_t b = i / BLOCK;
        if (b == blocks.size) return tail[i % BLOCK];
        if (i % BLOCK == 0) return {blocks.data[b].first};
        return coded(i);
    }
    bool push(kit_entity e)            // false when memory runs out (the store is as it was)
    {
        tail[size % BLOCK] = e;
        if ((size + 1) % BLOCK == 0 && !code_tail()) return false;
        ++size;
        return true;
    }
    bool set(std::size_t i, kit_entity e); // false when memory runs out
    void release();
    kit_entity coded(std::size_t i) const; // an entity of a coded block
    bool code_tail();                  // the full tail into a coded block
};

// One run of handles that go up by one from entity to entity.
struct kit_handle_run {
    std::uint64_t first_handle;        // the handle of the run's first entity
    std::uint32_t first_index;         // that entity's index
};

// The handles of the indexed entities, one per entity in index order. Most writers hand handles out one
// after the other, so they are kept as runs of consecutive handles (12 bytes a run, nothing per entity)
// while runs are few. Handles that still go up, with gaps (entities deleted, objects between them), are
// coded as the entities are, each as its difference from the one before (1 or 2 bytes). Otherwise 4 bytes
// each while every handle fits 32 bits (nearly every drawing), and 8 bytes each from the first that does
// not on. Only the opening thread changes it.
struct kit_handle_store {
    enum form { RUNS, NARROW, WIDE, CODED };
    form kind = RUNS;
    std::size_t count = 0;             // handles held
    std::uint64_t last = 0;            // the last handle pushed
    bool rising = true;                // every handle pushed is above the one before (and not 0)
    kit_buf<kit_handle_run> runs;      // RUNS: in index order
    kit_buf<std::uint32_t> narrow;     // NARROW
    kit_buf<std::uint64_t> wide;       // WIDE
    kit_entity_store coded;            // CODED: each handle as an entry's whole value
    mutable std::size_t last_run = 0;  // RUNS: the run the last look-up found (walks go in index order)

    std::size_t size() const { return count; }
    std::uint64_t operator[](std::size_t i) const
    {
        if (kind == NARROW) return narrow.data[i];
        if (kind == WIDE) return wide.data[i];
        if (kind == CODED) return coded[i].offset_kind;
        return runs_value(i);
    }
    // CODED: the index of the entity with that handle, -1 when none; the blocks' first handles are searched
    // before one block (and the tail).
    long find_rising(std::uint64_t handle) const
    {
        std::size_t lo = 0, hi = coded.blocks.size; // the first block whose first handle is above handle
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (coded.blocks.data[mid].first <= handle) lo = mid + 1;
            else hi = mid;
        }
        std::size_t begin = lo ? (lo - 1) * kit_entity_store::BLOCK : 0;
        std::size_t end = lo == coded.blocks.size ? count : lo * kit_entity_store::BLOCK;
        while (begin < end) {
            std::size_t mid = (begin + end) / 2;
            if ((*this)[mid] < handle) begin = mid + 1;
            else end = mid;
        }
        return begin < count && (*this)[begin] == handle ? long(begin) : -1;
    }
    std::uint64_t runs_value(std::size_t i) const
    {
        std::size_t r = last_run < runs.size ? last_run : 0;
        if (!(runs.data[r].first_index <= i && (r + 1 == runs.size || i < runs.data[r + 1].first_index))) {
            if (r + 1 < runs.size && runs.data[r + 1].first_index <= i &&
                (r + 2 == runs.size || i < runs.data[r + 2].first_index)) {
                ++r;
            } else {
                std::size_t lo = 0, hi = runs.size; // the last run starting at or before i
                while (hi - lo > 1) {
                    std::size_t mid = (lo + hi) / 2;
                    if (runs.data[mid].first_index <= i) lo = mid;
                    else hi = mid;
                }
                r = lo;
            }
            last_run = r;
        }
        return runs.data[r].first_handle + (i - runs.data[r].first_index);
    }
    // Every handle (of runs) coded, as long as they rise.
    bool code()
    {
        for (std::size_t i = 0; i < count; ++i)
            if (!coded.push(kit_entity{runs_value(i)})) return false;
        runs.release();
        kind = CODED;
        return true;
    }
    // Every handle into one value per entity, 4 bytes each or, with wide or a handle past 32 bits, 8.
    bool spread(bool to_wide)
    {
        for (std::size_t i = 0; i < count && !to_wide; ++i) to_wide = (*this)[i] > 0xFFFFFFFFu;
        if (to_wide) {
            if (!wide.resize(count)) return false;
            for (std::size_t i = 0; i < count; ++i) wide.data[i] = (*this)[i];
            narrow.release();
            kind = WIDE;
        } else {
            if (!narrow.resize(count)) return false;
            for (std::size_t i = 0; i < count; ++i) narrow.data[i] = std::uint32_t((*this)[i]);
            kind = NARROW;
        }
        runs.release();
        coded.release();
        return true;
    }
    bool push(std::uint64_t handle)
    {
        bool rises = handle != 0 && (count == 0 || handle > last);
        if (kind == RUNS) {
            bool follows = runs.size && handle != 0 && last + 1 == handle;
            if (!follows) {
                // Too many runs for what they save: coded while the handles rise, else one value each.
                if (runs.size > 64 && runs.size * 3 > count) {
                    if (!(rising && rises ? code() : spread(false))) return false;
                    return push(handle);
                }
                if (!runs.push(kit_handle_run{handle, std::uint32_t(count)})) return false;
            }
        } else if (kind == CODED) {
            if (!rises) {
                if (!spread(handle > 0xFFFFFFFFu)) return false;
                return push(handle);
            }
            if (!coded.push(kit_entity{handle})) return false;
        } else {
            if (kind == NARROW && handle > 0xFFFFFFFFu && !spread(true)) return false;
            if (!(kind == WIDE ? wide.push(handle) : narrow.push(std::uint32_t(handle)))) return false;
        }
        rising = rising && rises;
        last = handle;
        ++count;
        return true;
    }
    bool set(std::size_t i, std::uint64_t handle)
    {
        if ((kind == RUNS || kind == CODED) && !spread(handle > 0xFFFFFFFFu)) return false;
        if (kind == NARROW && handle > 0xFFFFFFFFu && !spread(true)) return false;
        if (kind == WIDE) wide.data[i] = handle;
        else narrow.data[i] = std::uint32_t(handle);
        return true;
    }
};

// Appends plain values to a byte stream (little-endian hosts write their own representation).
template <typename T>
inline bool kit_put(kit_bytes& out, const T& value)
{
    return out.append(&value, sizeof(T));
}

// ---------------------------------------------------------------------------------------------------------
// Byte source: a window on the drawing file read through the file operations (dwgkit_reader.cpp)
// ---------------------------------------------------------------------------------------------------------

struct kit_stream {
    void* handle;                      // the file operations' stream
    std::uint64_t position;            // where the next read of the handle starts
    bool failed;                       // a seek failed
    const unsigned char* memory;       // a drawing held in memory (the image of a DWG): read from here, not handle
    std::uint64_t memory_size;         // bytes at memory
};

struct kit_source {
    kit_stream* stream;                // shared by every source of one drawing
    unsigned char* buffer;             // the window
    std::size_t capacity;              // bytes the window holds at most
    std::size_t length;                // bytes valid in the window
    std::size_t cursor;                // next byte in the window
    std::uint64_t window_offset;       // file offset of buffer[0]
    bool at_end;                       // the file ended after the window
    std::size_t keep;                  // window index from which bytes must survive a refill
};

bool kit_source_init(kit_source* source, kit_stream* stream, std::size_t capacity);
void kit_source_free(kit_source* source);
bool kit_source_seek(kit_source* source, std::uint64_t offset); // false when the stream cannot seek
bool kit_source_fill(kit_source* source);   // reads more bytes after the valid ones; false at the end
inline std::uint64_t kit_source_tell(const kit_source* source)
{
    return source->window_offset + source->cursor;
}

// ---------------------------------------------------------------------------------------------------------
// Group reader: one code/value pair at a time, ASCII or binary, with one pair of push-back
// ---------------------------------------------------------------------------------------------------------

enum kit_line_style { KIT_LINES_LF, KIT_LINES_CR, KIT_LINES_LFCR };

struct kit_pair {
    int code;                          // group code
    const char* text;                  // value text (binary strings too); valid until the next read
    int length;                        // bytes of text
    bool typed;                        // binary DXF number: real / integer hold the value
    bool raw;                          // binary DXF chunk (310-319, 1004): text holds the raw bytes
    double real;                       // binary real
    long long integer;                 // binary integer
    std::uint64_t offset;              // file offset where the pair starts
};

struct kit_reader {
    kit_source source;                 // the window the reader parses
    bool binary;                       // binary DXF
    bool one_byte_codes;               // binary DXF of R12: 1-byte group codes
    kit_line_style lines;              // ASCII line ends
    bool pushed;                       // pair holds a pushed-back pair
    kit_pair pair;                     // the last pair read
    bool error;                        // a read error stopped the reader (kit_state has the code)
};

// Reads the next pair into reader->pair. 1 when read, 0 at the end of the file or on an error.
int kit_read_pair(kit_reader* reader);
void kit_push_back(kit_reader* reader);       // the next kit_read_pair returns the same pair again

// The group reader's few small functions run once per line of the drawing: the compiler is asked to inline
// them into their callers' loops, where the call itself would cost about as much as the work.
#if defined(__GNUC__) || defined(__clang__)
#define KIT_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define KIT_INLINE __forceinline
#else
#define KIT_INLINE inline
#endif

// The first byte c in [p, end), null when there is none. Most lines of a DXF are short (a group code, a
// number, a layer name): with SSE2 the first 32 bytes are compared 16 at a time, which is cheaper than a call
// of memchr; memchr searches what is left (long lines, the last bytes of the window).
KIT_INLINE const char* kit_find_byte(const char* p, const char* end, char c)
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (int i = 0; i < 2 && end - p >= 16; ++i, p += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
        if (mask) return p + __builtin_ctz(mask);
    }
#endif
    return static_cast<const char*>(std::memchr(p, c, std::size_t(end - p)));
}

// The common case in a few instructions: both lines inside the window, a code of blanks and digits, the
// file's line ends (S: LF, which takes CR LF too; CR; LF CR). Returns false (nothing consumed) for anything
// else, which the general path reads. What it reads is what the general path would: the value without its
// line end (and, for LF, without a CR before it).
template <kit_line_style S>
KIT_INLINE bool kit_fast_ascii_pair_in(kit_reader* reader)
{
    constexpr char eol = S == KIT_LINES_CR ? '\r' : '\n';
    kit_source* src = &reader->source;
    const char* p = reinterpret_cast<const char*>(src->buffer + src->cursor);
    const char* end = reinterpret_cast<const char*>(src->buffer + src->length);
    const char* q = p;
    int code = 0;
    if (end - p >= 5 && (p[3] == eol || (S == KIT_LINES_LF && p[3] == '\r' && p[4] == '\n'))) {
        // The usual right-aligned code of three characters: "  0", " 10", "100".
        unsigned d0 = unsigned(p[0] - '0'), d1 = unsigned(p[1] - '0'), d2 = unsigned(p[2] - '0');
        if (d2 >= 10u) return false;
        if (d0 < 10u && d1 < 10u) code = int(d0 * 100 + d1 * 10 + d2);
        else if (p[0] == ' ' && d1 < 10u) code = int(d1 * 10 + d2);
        else if (p[0] == ' ' && p[1] == ' ') code = int(d2);
        else return false;
        if (S == KIT_LINES_LFCR) {
            if (p[4] != '\r') return false;
            q = p + 5;
        } else {
            q = p + (p[3] == eol ? 4 : 5);
        }
    } else {
        while (q < end && *q == ' ') ++q;
        const char* digits = q;
        while (q < end && unsigned(*q - '0') < 10u && q - digits < 6) code = code * 10 + (*q++ - '0');
        if (q == digits || q >= end) return false;
        if (S == KIT_LINES_LF && *q == '\r') ++q;
        if (q >= end || *q != eol) return false;
        ++q;
        if (S == KIT_LINES_LFCR) {
            if (q >= end || *q != '\r') return false;
            ++q;
        }
    }
    const char* nl = kit_find_byte(q, end, eol);
    if (!nl) return false;
    int n = int(nl - q);
    if (S == KIT_LINES_LF && n > 0 && q[n - 1] == '\r') --n;
    const char* next = nl + 1;
    if (S == KIT_LINES_LFCR) {
        if (next >= end || *next != '\r') return false;
        ++next;
    }
    kit_pair* pair = &reader->pair;
    pair->offset = src->window_offset + src->cursor;
    pair->code = code;
    pair->text = q;
    pair->length = n;
    pair->typed = false;
    pair->raw = false;
    src->keep = src->cursor;
    src->cursor = std::size_t(reinterpret_cast<const unsigned char*>(next) - src->buffer);
    return true;
}

// The fast path for the reader's line ends.
KIT_INLINE bool kit_fast_ascii_pair(kit_reader* reader)
{
    switch (reader->lines) {
    case KIT_LINES_LF: return kit_fast_ascii_pair_in<KIT_LINES_LF>(reader);
    case KIT_LINES_CR: return kit_fast_ascii_pair_in<KIT_LINES_CR>(reader);
    default: return kit_fast_ascii_pair_in<KIT_LINES_LFCR>(reader);
    }
}

// kit_read_pair with the common ASCII case inlined (the readers' loops call it once per pair).
KIT_INLINE int kit_next_pair(kit_reader* reader)
{
    if (!reader->pushed && !reader->binary && !reader->error && kit_fast_ascii_pair(reader)) return 1;
    return kit_read_pair(reader);
}
bool kit_reader_seek(kit_reader* reader, std::uint64_t offset);

double kit_pair_real(const kit_pair* pair);   // the value as a double (0 when it does not parse)
long long kit_pair_int(const kit_pair* pair); // the value as an integer (0 when it does not parse)
bool kit_pair_is(const kit_pair* pair, int code, const char* text); // code and exact text
bool kit_parse_hex(const char* text, int length, std::uint64_t* value);

// ---------------------------------------------------------------------------------------------------------
// Text conversion (dwgkit_text.cpp)
// ---------------------------------------------------------------------------------------------------------

// Copies length bytes of text into a field of size bytes, converting UTF-8 to the drawing's code page by mode;
// returns false when the text had to be cut.
constexpr int KIT_TEXT_RAW = 0;        // the file's bytes are in the drawing's code page already
constexpr int KIT_TEXT_1252 = 1;       // UTF-8 to Windows-1252
constexpr int KIT_TEXT_ESCAPE = 2;     // UTF-8 to ASCII with \U+XXXX for every other character
bool kit_copy_text(char* field, int size, const char* text, int length, int mode);
bool kit_equal_nocase(const char* a, const char* b);
std::uint32_t kit_hash_nocase(const char* text);

// ---------------------------------------------------------------------------------------------------------
// The drawing (dwgkit_index.cpp, dwgkit_tables.cpp, dwgkit_entities.cpp)
// ---------------------------------------------------------------------------------------------------------

// A name table: names hashed without case to record indices.
struct kit_name_index {
    kit_buf<int> slots;                // open addressing, -1 empty
    std::size_t used;                  // names in the table
};

// A table of records of one kind, with its name index and iteration cursor.
template <typename R>
struct kit_table {
    kit_buf<R> records;                // in table order
    kit_name_index names;              // name -> index
    kit_buf<int> handle_slots;         // handle -> index (open addressing), built when first searched
    std::size_t handle_count;          // records the handle index covers; rebuilt when it differs
    std::size_t last_found;            // the record found by handle last (most searches repeat it)
    std::size_t cursor;                // next record for *_next
};

// Internal block data kept beside each dwgkit_block_rec.
struct kit_block_span {
    long first;                        // index of its BLOCK entity, -1 when BLOCKS has none
    long last;                         // index of its ENDBLK entity
};

// A class entity name with its number.
struct kit_class {
    char name[32];                     // DXF record name
    short type;                        // DWGKIT_FIRST_CLASS_TYPE + index
};

// Descriptor of one data stream (see dwgkit_blobref).
struct dwgkit_blob_desc {
    const kit_bytes* store;            // bytes of the stream
    std::size_t offset;                // first byte in store
    std::size_t length;                // bytes
};

// One segment of an entity list: entity indices [begin, end) with a space filter.
struct kit_segment {
    long begin;
    long end;
    int filter;                        // 0 all, 1 model space only, 2 paper space only
};

struct dwgkit_entity_list {
    dwgkit_drawing* drawing;           // owner
    dwgkit_handle block_handle;        // block record of the list
    kit_segment segments[2];           // the list's entities
    int segment_count;
    int segment;                       // cursor: segment and next entity index within it
    long next;
    kit_reader reader;                 // the list's own window on the file
    bool reader_ready;                 // reader initialised
    kit_bytes parts[4];                // the data streams of the entity read last: 0 XDATA, 1-3 body streams
    dwgkit_blob_desc streams[4];       // their descriptors (the blob references handed out)
    kit_buf<double> work;              // vertex collection while an entity is read
    kit_buf<double> work2;             // a second one (weights, fit points)
    struct kit_readahead* ahead;       // entities parsed ahead for a long walk (dwgkit_readahead.cpp), or null
};

// Table records by the raw text of a name as the file writes it (names of up to 30 bytes): entities name
// their layer and linetype over and over. Two ways per set, so that two names that hash alike do not push
// each other out on every entity.
struct kit_name_cache {
    struct entry {
        unsigned char length;          // bytes of text + 1; 0 for an empty slot
        char text[31];                 // the raw name
        int record;                    // its record index
    } slots[512];                      // set s: slots 2s (the name kept last) and 2s + 1
};

inline std::uint64_t kit_word_at(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// The set of a name: its 8-byte words (the last one ending at its end) mixed with its length.
inline unsigned kit_cache_set(const char* text, int length)
{
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = std::uint64_t(length) * K;
    if (length >= 8) {
        for (int i = 0; i + 8 < length; i += 8) h = (h ^ kit_word_at(text + i)) * K;
        h = (h ^ kit_word_at(text + length - 8)) * K;
    } else if (length >= 4) {
        std::uint32_t first, last;
        std::memcpy(&first, text, 4);
        std::memcpy(&last, text + length - 4, 4);
        h = (h ^ (first | std::uint64_t(last) << 32)) * K;
    } else if (length > 0) {
        std::uint64_t bytes = static_cast<unsigned char>(text[0]) | unsigned(static_cast<unsigned char>(text[length / 2])) << 8 |
                              unsigned(static_cast<unsigned char>(text[length - 1])) << 16;
        h = (h ^ bytes) * K;
    }
    return unsigned(h >> 56); // 256 sets
}

// Whether n bytes (n < 31) at a and b are the same: two words when n is 8 to 16.
inline bool kit_cache_same(const char* a, const char* b, int n)
{
    if (n >= 8 && n <= 16)
        return kit_word_at(a) == kit_word_at(b) && kit_word_at(a + n - 8) == kit_word_at(b + n - 8);
    return std::memcmp(a, b, std::size_t(n)) == 0;
}

// The record index of a raw name, -1 when not cached; slot tells kit_cache_keep where the name goes.
inline int kit_cache_find(const kit_name_cache* cache, const char* text, int length, unsigned* slot)
{
    if (length >= 31 || length < 0) {
        *slot = 0; // never kept
        return -1;
    }
    unsigned first = kit_cache_set(text, length) * 2;
    *slot = first;
    const kit_name_cache::entry* set = &cache->slots[first];
    for (int way = 0; way < 2; ++way)
        if (set[way].length == length + 1 && kit_cache_same(set[way].text, text, length)) return set[way].record;
    return -1;
}

inline void kit_cache_keep(kit_name_cache* cache, unsigned slot, const char* text, int length, int record)
{
    if (length >= 31 || length < 0 || record < 0) return;
    kit_name_cache::entry* set = &cache->slots[slot & ~1u];
    if (set[0].length) set[1] = set[0]; // the name kept before moves to the second way
    set[0].length = static_cast<unsigned char>(length + 1);
    std::memcpy(set[0].text, text, std::size_t(length));
    set[0].record = record;
}

struct dwgkit_drawing {
    kit_stream stream;                 // the drawing file
    bool binary;                       // binary DXF
    bool one_byte_codes;               // R12 binary
    bool utf8;                         // texts are UTF-8 (AC1021 and later)
    int text_mode;                     // KIT_TEXT_* for every text copied out
    kit_line_style lines;              // ASCII line ends
    std::uint64_t data_start;          // offset of the first group (after the sentinel or BOM)
    dwgkit_header_vars header;         // header variables
    kit_table<dwgkit_layer_rec> layers;
    kit_table<dwgkit_ltype_rec> ltypes;
    kit_table<dwgkit_style_rec> styles;
    kit_table<dwgkit_appid_rec> appids;
    kit_table<dwgkit_block_rec> blocks;
    kit_table<dwgkit_table_common> dimstyles;
    kit_buf<kit_block_span> spans;     // beside blocks.records
    kit_buf<dwgkit_blob_desc> style_xdata; // beside styles.records
    kit_bytes table_data;              // XDATA of table records
    kit_buf<kit_class> classes;        // class entities in number order
    kit_entity_store entities;         // the index, in file order
    kit_handle_store handles;          // beside entities
    kit_buf<std::uint32_t> by_handle;  // entity indices sorted by handle; empty when the file order is that
                                       // order already (handles then searched in place)
    long entities_begin, entities_end; // the ENTITIES section's entity range
    bool entities_read;                // an ENTITIES section was read (a later one continues its range)
    bool flags_71;                     // KIT_ENT_NONZERO_71 is set on every entity that has such a group (DXF)
    long flagged_71;                   // entities indexed with KIT_ENT_NONZERO_71 or KIT_ENT_SYNTHETIC: with
                                       // flags_71, none means a walk for the group has nothing to find
    long model_block, paper_block;     // block record indices of the two spaces, -1 when none
    dwgkit_entity_list** lists;        // one list per block record, made when first opened
    std::size_t list_count;
    std::uint64_t max_handle;          // the largest handle met (header's $HANDSEED included)
    long repaired;                     // handles made
    dwgkit_handle bylayer, byblock, continuous; // linetype handles
    dwgkit_handle layer0, standard_style;       // layer "0" and style STANDARD
    kit_name_cache layer_cache;        // layers by raw name
    kit_name_cache ltype_cache;        // linetypes by raw name
    kit_bytes dwg_image;               // a DWG's drawing as a binary DXF (dwg_reader.h); stream.memory points here
};

// Table helpers used by the index and the entity reader.
int kit_layer_index(dwgkit_drawing* drawing, const char* name);     // -1 when absent
int kit_ltype_index(dwgkit_drawing* drawing, const char* name);
int kit_style_index(dwgkit_drawing* drawing, const char* name);
int kit_appid_index(dwgkit_drawing* drawing, const char* name);
int kit_block_index(dwgkit_drawing* drawing, const char* name);
int kit_dimstyle_index(dwgkit_drawing* drawing, const char* name);
int kit_block_by_handle(dwgkit_drawing* drawing, const dwgkit_handle* handle); // -1 when none
int kit_add_layer(dwgkit_drawing* drawing, const dwgkit_layer_rec* record);   // index, -1 out of memory
int kit_add_ltype(dwgkit_drawing* drawing, const dwgkit_ltype_rec* record);
int kit_add_style(dwgkit_drawing* drawing, const dwgkit_style_rec* record);
int kit_add_appid(dwgkit_drawing* drawing, const dwgkit_appid_rec* record);
int kit_add_block(dwgkit_drawing* drawing, const dwgkit_block_rec* record);
int kit_add_dimstyle(dwgkit_drawing* drawing, const dwgkit_table_common* record);
void kit_free_tables(dwgkit_drawing* drawing);

// Entity kinds by DXF name (dwgkit_entities.cpp); class names get numbers (added when new).
short kit_type_of_name(dwgkit_drawing* drawing, const char* name, int length); // 0 out of memory or limit
const char* kit_name_of_type(dwgkit_drawing* drawing, short type);

// Reads the entity at index into header and body (dwgkit_entities.cpp).
int kit_read_entity(dwgkit_entity_list* list, long index, adenhd* header, dwgkit_entity_body* body);

// Where kit_parse_entity puts what is not in header and body: the descriptors of the entity's data streams
// (four, as dwgkit_entity_list::streams; the bytes stay in list->parts) and the name caches it uses.
struct kit_parse_target {
    dwgkit_blob_desc* streams;
    kit_name_cache* layer_cache;
    kit_name_cache* ltype_cache;
};
// Reads the entity e (its index entry, handle its handle) with list's reader, as kit_read_entity does.
int kit_parse_entity(dwgkit_entity_list* list, kit_entity e, std::uint64_t handle, adenhd* header,
                     dwgkit_entity_body* body, const kit_parse_target* target);
// The bytes of dwgkit_entity_body that its named members reach (the largest member's size); a member added to
// the union goes into this list too.
constexpr std::size_t KIT_BODY_MEMBER_BYTES = std::max({
    sizeof(dwgkit_line), sizeof(dwgkit_point_ent), sizeof(dwgkit_circle), sizeof(dwgkit_arc), sizeof(dwgkit_corners),
    sizeof(dwgkit_ellipse), sizeof(dwgkit_spline), sizeof(dwgkit_text), sizeof(dwgkit_attrib),
    sizeof(dwgkit_polyline), sizeof(dwgkit_vertex), sizeof(dwgkit_insert), sizeof(dwgkit_dimension),
    sizeof(dwgkit_block_ent), sizeof(dwgkit_leader), sizeof(dwgkit_mline), sizeof(dwgkit_mtext),
    sizeof(dwgkit_viewport), sizeof(dwgkit_ray), sizeof(dwgkit_tolerance), sizeof(dwgkit_shape), sizeof(dwgkit_acis),
    sizeof(dwgkit_lwpolyline), sizeof(dwgkit_hatch), sizeof(dwgkit_image), sizeof(dwgkit_ole2frame),
    sizeof(dwgkit_rtext), sizeof(dwgkit_arcalignedtext)});
static_assert(KIT_BODY_MEMBER_BYTES <= sizeof(dwgkit_entity_body), "a body member larger than the body");
std::size_t kit_entity_body_size(short type); // bytes of the body a kind's read sets (the rest is left as it was)
bool kit_entity_passes(const dwgkit_drawing* drawing, const kit_segment& segment, long index); // in its space
inline bool kit_entry_passes(const kit_segment& segment, kit_entity e) // the same, for an entry already at hand
{
    int flags = kit_entity_flags(e);
    if (flags & KIT_ENT_CUT_OFF) return false;
    if (segment.filter == 0) return true;
    bool paper = flags & KIT_ENT_PAPER;
    return segment.filter == 2 ? paper : !paper;
}
void kit_free_list(dwgkit_entity_list* list);

// The index of the entity with that handle, -1 when none (dwgkit_index.cpp).
long kit_find_entity(const dwgkit_drawing* drawing, std::uint64_t handle);

// Parses the XDATA that starts at the reader's current 1001 pair into out (dwgkit_xdata.cpp); stops before
// the next 0 pair. Returns false on a memory failure.
bool kit_read_xdata(dwgkit_drawing* drawing, kit_reader* reader, kit_bytes* out);

// Byte order helpers for streams.
inline void kit_handle_set(dwgkit_handle* handle, std::uint64_t value) { dwgkit_handle_from_u64(value, handle); }

#endif
