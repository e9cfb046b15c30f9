// dwgkit read-ahead of a long entity walk. See dwgkit_readahead.h.
//
// Design notes:
// - A batch is a run of index entries [first, end) of one segment of the list whose bytes (from the first
//   entity's 0 group to the 0 group after the last one, and a few bytes more) fit in a slot's buffer. The
//   calling thread fills a free slot whenever the walk leaves one, hands it to the workers and takes the
//   records of the oldest slot in order: memory is bounded by the slots, whatever the list's length.
// - A worker's parse is taken only when it ended on the next entity's 0 group inside the batch's bytes and
//   nothing unusual happened; after the first entity that fails this, the rest of the batch is left to the
//   calling thread, so every message comes from the calling thread, in the order of a walk without threads.
// - A record stays valid until the next read of its list, as the calling thread's own reads: a slot is reused
//   only when the walk has passed its last entity. The walk may step back or forward inside the current
//   batch (the engine reads one entity too far and goes back); anywhere else the read-ahead is cancelled and
//   starts again once the walk has gone on in order for a while.
#include "dwgkit/dwgkit_readahead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Batches of 1024 entities: a worker that wakes for each batch costs the walk a wake-up of another core (tens of
// microseconds on a virtual machine), which small batches of small entities (LINEs, POINTs) did not earn back.
kit_readahead_settings kit_readahead_tuning = {0, std::size_t(512) << 10, 1024, 64, false, 100};
kit_readahead_report kit_readahead_last = {0, 0, 0, 0};

namespace {

// Bytes read past a batch's last entity, so that the 0 group after it is read whole.
constexpr std::size_t TAIL_BYTES = 64;

// An entity a batch is to parse (copied from the index by the calling thread: workers never read it).
struct ahead_entity {
    long index;
    kit_entity entry;
    std::uint64_t handle;
    bool parse;                        // false: left to the calling thread (synthetic, out of the bytes)
};

// One entity's record as a worker parsed it.
struct ahead_record {
    long index;
    bool parsed;                       // false: the calling thread reads it
    bool without_group;                // a walk for a group: the entity has no such group with a value not 0
    adenhd header;
    std::size_t body_at;               // its body's bytes in the slot's bodies
    std::size_t body_kept;             // bytes kept there: the rest of body_size is zeros
    std::size_t body_size;
    dwgkit_blob_desc streams[4];       // its data streams (bytes in the slot's pool)
};

struct ahead_slot {
    kit_source bytes;                  // the batch's bytes (buffer from the memory operations)
    std::size_t capacity;              // the buffer's size
    long first, end;                   // the batch's index range
    int code;                          // a walk for entities with this group not 0; 0 a plain walk
    std::vector<ahead_entity> todo;    // its entities in the list's space, in order
    std::vector<ahead_record> records; // one per todo entry once done
    std::vector<unsigned char> bodies; // the records' bodies
    kit_bytes pool;                    // the records' data streams (worker heap)
    dwgkit_entity_list scratch;        // the worker's list: its reader, stream buffers (worker heap)
    kit_name_cache layer_cache;        // the worker's name caches (kept from batch to batch)
    kit_name_cache ltype_cache;
    dwgkit_entity_body body;           // the body being parsed
    bool done;                         // the worker finished it (under the lock)
    bool taken;                        // the calling thread has seen done (read without the lock)
    std::size_t next;                  // the record the walk takes next, as far as the calling thread knows
    std::size_t fill;                  // bytes the worker reads into bytes itself (the file operations' read_at)
                                       // before it parses; 0 when the calling thread read them
};

} // namespace

struct kit_readahead {
    dwgkit_entity_list* list;
    long last;                         // the index the walk asked for last
    long walked;                       // entities the walk has taken in order since it last jumped
    bool running;                      // batches are being made
    kit_segment segment;               // the segment being read ahead
    long produce;                      // the first index no batch holds yet
    short type;                        // a walk for entities of this kind with group code not 0; 0 a plain walk
    int code;
    bool read_at;                      // workers read their batches' bytes themselves (the stream allows it)
    std::vector<std::unique_ptr<ahead_slot>> slots;
    std::deque<ahead_slot*> in_flight; // batches handed to the workers, oldest first (the walk's)
    std::vector<ahead_slot*> retired;  // batches the walk has passed before a worker finished them
    std::vector<ahead_slot*> spare;    // free slots
    std::mutex lock;
    std::condition_variable work;      // a batch was queued, or quit
    std::condition_variable finished;  // a batch is done
    std::deque<ahead_slot*> queue;     // batches no worker has taken yet
    bool quit = false;
    alignas(64) std::atomic<bool> cancel{false}; // drop the batches in flight (a line of its own: workers
                                                 // read it at every entity, the walk writes its neighbours)
    char after_cancel[63];
    std::vector<std::thread> workers;
};

namespace {

// The one list whose read-ahead holds threads: a walk of another list stops it first.
kit_readahead* holder = nullptr;

// ---------------------------------------------------------------------------------------------------------
// Worker side
// ---------------------------------------------------------------------------------------------------------

// Whether the entity at offset has group code with a non-zero 16-bit value, as the calling thread's look at
// the code lines decides it: 1 yes, 0 no (its end reached cleanly), -1 the bytes could not tell.
int has_nonzero_group(kit_reader* reader, std::uint64_t offset, int code)
{
    if (!kit_reader_seek(reader, offset) || !kit_read_pair(reader) || reader->pair.code != 0) return -1;
    while (kit_next_pair(reader)) {
        const kit_pair* pair = &reader->pair;
        if (pair->code == 0) {
            kit_push_back(reader);
            return kit_worker_trouble ? -1 : 0;
        }
        if (pair->code == code && short(kit_pair_int(pair)) != 0) return kit_worker_trouble ? -1 : 1;
    }
    return -1;
}

// Parses a batch into its records (on a worker: kit_on_worker is set).
void parse_batch(kit_readahead* ra, ahead_slot* slot)
{
    slot->records.clear();
    slot->records.reserve(slot->todo.size()); // records never move: headers point at their streams
    slot->bodies.clear();
    slot->pool.size = 0;
    bool clean = true;
    if (slot->fill) {
        // The batch's bytes are read here rather than by the walk: they are most of its system time.
        kit_source* src = &slot->bytes;
        long long got = kit_state.file_ops.read_at(ra->list->drawing->stream.handle, src->window_offset,
                                                   src->buffer, slot->fill);
        if (got < 0) clean = false; // a read error: the calling thread's own reads meet it and report it
        src->length = got < 0 ? 0 : std::size_t(got);
        src->at_end = got >= 0 && std::size_t(got) < slot->fill;
    }
    kit_reader* reader = &slot->scratch.reader;
    reader->source = slot->bytes;
    reader->source.cursor = 0;
    reader->source.at_end = true; // never filled: the reader stops at the end of the bytes
    reader->pushed = false;
    reader->error = false;
    for (const ahead_entity& t : slot->todo) {
        slot->records.emplace_back();
        ahead_record& rec = slot->records.back();
        rec.index = t.index;
        rec.parsed = false;
        if (!clean || !t.parse || ra->cancel.load(std::memory_order_relaxed)) {
            clean = false;
            continue;
        }
        std::uint64_t at = kit_entity_offset(t.entry);
        if (at < slot->bytes.window_offset || at >= slot->bytes.window_offset + slot->bytes.length) {
            clean = false; // the file ended before it (a seek would make the reader read the file)
            continue;
        }
        std::memset(rec.streams, 0, sizeof rec.streams);
        rec.without_group = false;
        kit_worker_trouble = false;
        if (slot->code) {
            int found = has_nonzero_group(reader, at, slot->code);
            if (found < 0) {
                clean = false;
                continue;
            }
            if (found == 0) {
                rec.without_group = true;
                rec.parsed = true;
                continue;
            }
        }
        const kit_parse_target target = {rec.streams, &slot->layer_cache, &slot->ltype_cache};
        int ok = kit_parse_entity(&slot->scratch, t.entry, t.handle, &rec.header, &slot->body, &target);
        // The entity must have ended on the next 0 group, as it does for the calling thread's reader.
        if (ok != 1 || kit_worker_trouble || reader->error || !reader->pushed || reader->pair.code != 0) {
            clean = false;
            continue;
        }
        // Most of a large body (a TEXT's, an INSERT's) is the zeros it was cleared to: only the bytes up to
        // the last one set are kept.
        rec.body_size = kit_entity_body_size(rec.header.enttype);
        const unsigned char* body = reinterpret_cast<const unsigned char*>(&slot->body);
        std::size_t kept = rec.body_size;
        while (kept >= 8 && kit_word_at(reinterpret_cast<const char*>(body) + kept - 8) == 0) kept -= 8;
        while (kept > 0 && body[kept - 1] == 0) --kept;
        rec.body_at = slot->bodies.size();
        rec.body_kept = kept;
        slot->bodies.insert(slot->bodies.end(), body, body + kept);
        for (int k = 0; k < 4; ++k) {
            dwgkit_blob_desc& s = rec.streams[k];
            if (s.store != &slot->scratch.parts[k]) continue;
            std::size_t at = slot->pool.size;
            if (s.length && !slot->pool.append(s.store->data + s.offset, s.length)) {
                clean = false;
                break;
            }
            s = {&slot->pool, at, s.length};
        }
        rec.parsed = clean;
    }
}

void worker_main(kit_readahead* ra)
{
    kit_on_worker = true;
    for (;;) {
        ahead_slot* slot;
        {
            std::unique_lock<std::mutex> guard(ra->lock);
            ra->work.wait(guard, [ra] { return ra->quit || !ra->queue.empty(); });
            if (ra->quit) return;
            slot = ra->queue.front();
            ra->queue.pop_front();
        }
        parse_batch(ra, slot);
        {
            std::lock_guard<std::mutex> guard(ra->lock);
            slot->done = true;
        }
        ra->finished.notify_all();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Calling thread: slots and batches
// ---------------------------------------------------------------------------------------------------------

int worker_count()
{
    if (kit_readahead_tuning.threads < 0) return 0;
    if (kit_readahead_tuning.threads > 0) return kit_readahead_tuning.threads;
    // The walk itself keeps one processor busy; parsing is about half of its work, so a few workers keep up.
    unsigned machine = std::thread::hardware_concurrency();
    return machine >= 4 ? 3 : int(machine) - 1;
}

// Frees what a worker allocated in a slot (the C++ heap), then its byte buffer (the memory operations).
void free_slot(ahead_slot* slot)
{
    kit_on_worker = true;
    for (kit_bytes& part : slot->scratch.parts) part.release();
    slot->scratch.work.release();
    slot->scratch.work2.release();
    slot->pool.release();
    kit_on_worker = false;
    kit_source_free(&slot->bytes);
}

// Waits for the batches in flight and puts their slots back: batches no worker took are dropped, the ones
// being parsed stop at their next entity.
void drain(kit_readahead* ra)
{
    ra->cancel.store(true);
    {
        std::unique_lock<std::mutex> guard(ra->lock);
        for (ahead_slot* slot : ra->queue) slot->done = true;
        ra->queue.clear();
        ra->finished.wait(guard, [ra] {
            for (const ahead_slot* slot : ra->in_flight)
                if (!slot->done) return false;
            for (const ahead_slot* slot : ra->retired)
                if (!slot->done) return false;
            return true;
        });
    }
    for (ahead_slot* slot : ra->in_flight) ra->spare.push_back(slot);
    for (ahead_slot* slot : ra->retired) ra->spare.push_back(slot);
    ra->in_flight.clear();
    ra->retired.clear();
    ra->running = false;
}

// Joins the workers and frees the slots.
void stop_workers(kit_readahead* ra)
{
    {
        std::lock_guard<std::mutex> guard(ra->lock);
        ra->quit = true;
        ra->queue.clear();
    }
    ra->work.notify_all();
    for (std::thread& t : ra->workers) t.join(); // a worker finishes the batch it holds first
    ra->workers.clear();
    ra->quit = false;
    ra->in_flight.clear();
    ra->retired.clear();
    ra->spare.clear();
    for (auto& slot : ra->slots) free_slot(slot.get());
    ra->slots.clear();
    ra->running = false;
    if (holder == ra) holder = nullptr;
}

// Makes the slots and starts the workers. False (nothing held) when memory or threads are short.
bool start_workers(kit_readahead* ra)
{
    int threads = worker_count();
    if (threads < 1) return false;
    dwgkit_drawing* d = ra->list->drawing;
    std::size_t count = std::size_t(threads) + 2;
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_ptr<ahead_slot> slot = std::make_unique<ahead_slot>();
        std::memset(&slot->bytes, 0, sizeof slot->bytes);
        std::size_t capacity = kit_readahead_tuning.batch_bytes + TAIL_BYTES;
        if (!kit_source_init(&slot->bytes, &d->stream, capacity)) {
            kit_clear_error(); // the walk does without
            break;
        }
        slot->capacity = capacity;
        slot->scratch.drawing = d;
        slot->scratch.block_handle = ra->list->block_handle;
        slot->scratch.reader.binary = d->binary;
        slot->scratch.reader.one_byte_codes = d->one_byte_codes;
        slot->scratch.reader.lines = d->lines;
        slot->scratch.reader_ready = true;
        std::memset(&slot->layer_cache, 0, sizeof slot->layer_cache);
        std::memset(&slot->ltype_cache, 0, sizeof slot->ltype_cache);
        ra->spare.push_back(slot.get());
        ra->slots.push_back(std::move(slot));
    }
    if (ra->slots.size() == count) {
        try {
            for (int i = 0; i < threads; ++i) ra->workers.emplace_back(worker_main, ra);
        } catch (const std::system_error&) {
            // Fewer threads than asked: the ones made will do.
        }
    }
    if (ra->workers.empty()) {
        stop_workers(ra);
        return false;
    }
    // Workers read their own bytes where the file operations read at an offset (an empty read tells whether
    // this stream can); a drawing held in memory is copied by the calling thread as before.
    ra->read_at = kit_state.file_ops.read_at && !d->stream.memory && d->stream.handle &&
                  kit_state.file_ops.read_at(d->stream.handle, 0, nullptr, 0) == 0;
    holder = ra;
    return true;
}

// Fills a free slot with the next batch and hands it to the workers. False when the segment has no more.
bool make_batch(kit_readahead* ra, ahead_slot* slot)
{
    dwgkit_drawing* d = ra->list->drawing;
    const kit_segment& s = ra->segment;
    // The entity after the batch's last one must be in the index: its offset ends the last one's bytes.
    long limit = std::min(s.end, long(d->entities.size) - 1);
    long first = ra->produce;
    // A walk for a kind starts its batch on an entity of that kind: the ones between are never read.
    // The walk passes over entities the DXF index saw without a 71 group not 0 (dwgkit_next_entity_with_group).
    const bool by_flag_71 = ra->code == 71 && d->flags_71;
    // Each entry is decoded once here (the index is coded: a look-up is not free).
    auto wanted = [&](kit_entity e) {
        return kit_entry_passes(s, e) && (ra->type == 0 || kit_entity_type(e) == ra->type) &&
               (!by_flag_71 || (kit_entity_flags(e) & (KIT_ENT_NONZERO_71 | KIT_ENT_SYNTHETIC)));
    };
    while (ra->type && first < limit && !wanted(d->entities[std::size_t(first)])) ++first;
    if (first >= limit) return false;
    slot->first = first;
    slot->code = ra->code;
    slot->todo.clear();
    std::uint64_t wanted_bytes = 0, other_bytes = 0;
    kit_entity e = d->entities[std::size_t(first)];
    std::uint64_t start = kit_entity_offset(e);
    std::uint64_t stop = start;
    long i = first;
    while (i < limit && slot->todo.size() < std::size_t(kit_readahead_tuning.batch_entities)) {
        kit_entity after = d->entities[std::size_t(i + 1)];
        std::uint64_t at = kit_entity_offset(e);
        std::uint64_t next = kit_entity_offset(after);
        bool inside = at >= start && next > at && next - start <= kit_readahead_tuning.batch_bytes;
        if (!inside && i > first) break; // the next batch starts with it
        bool take = wanted(e);
        if (ra->type && inside) {
            // The bytes of other kinds are read with the batch only while they are fewer than the wanted ones'
            // (a few hatches among many lines are read where they lie, as without read-ahead).
            (take ? wanted_bytes : other_bytes) += next - at;
            if (!take && other_bytes > wanted_bytes + 4096) break;
        }
        if (take) {
            bool parse = inside && !(kit_entity_flags(e) & KIT_ENT_SYNTHETIC);
            slot->todo.push_back({i, e, d->handles[std::size_t(i)], parse});
        }
        ++i;
        e = after;
        if (!inside) break; // an entity larger than a batch: read by the calling thread, alone
        if (next > stop) stop = next;
    }
    slot->end = i;
    ra->produce = i;

    // The bytes: from the first entity to the 0 group after the last one, with a few more.
    kit_source* src = &slot->bytes;
    src->window_offset = start;
    src->length = src->cursor = src->keep = 0;
    src->at_end = false;
    std::size_t want = std::size_t(stop - start) + TAIL_BYTES;
    if (want > slot->capacity) want = slot->capacity;
    slot->fill = ra->read_at ? want : 0;
    src->capacity = want; // reads no more than the batch needs
    while (!slot->fill && src->length < want)
        if (!kit_source_fill(src)) break;
    src->capacity = slot->capacity;
    if (!slot->fill && !src->at_end && src->length < want) {
        // A read error: the calling thread's own reads meet it and report it.
        kit_clear_error();
        for (ahead_entity& t : slot->todo) t.parse = false;
    }
    slot->done = false;
    slot->taken = false;
    slot->next = 0;
    {
        std::lock_guard<std::mutex> guard(ra->lock);
        ra->queue.push_back(slot);
    }
    ra->work.notify_one();
    ra->in_flight.push_back(slot);
    return true;
}

void keep_full(kit_readahead* ra)
{
    if (!ra->retired.empty()) {
        // Batches passed while a worker still had them are free once it is done.
        std::lock_guard<std::mutex> guard(ra->lock);
        for (std::size_t i = 0; i < ra->retired.size();) {
            if (ra->retired[i]->done) {
                ra->spare.push_back(ra->retired[i]);
                ra->retired[i] = ra->retired.back();
                ra->retired.pop_back();
            } else {
                ++i;
            }
        }
    }
    while (ra->running && !ra->spare.empty()) {
        ahead_slot* slot = ra->spare.back();
        if (!make_batch(ra, slot)) break;
        ra->spare.pop_back();
    }
}

inline void kit_prefetch(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// Whether a worker has parsed the slot, without waiting.
bool ready(kit_readahead* ra, ahead_slot* slot)
{
    if (slot->taken) return true;
    std::lock_guard<std::mutex> guard(ra->lock);
    slot->taken = slot->done;
    return slot->taken;
}

// Waits until a worker has parsed the slot.
void wait_for(kit_readahead* ra, ahead_slot* slot)
{
    if (slot->taken) return;
    std::unique_lock<std::mutex> guard(ra->lock);
    ra->finished.wait(guard, [slot] { return slot->done; });
    slot->taken = true;
}

// The walk's entity from the batches: 1 served, 2 passed over (no such group), 0 the calling thread reads it,
// -1 not held (cancel).
int serve(kit_readahead* ra, long index, adenhd* header, dwgkit_entity_body* body)
{
    for (;;) {
        if (ra->in_flight.empty()) return -1;
        ahead_slot* slot = ra->in_flight.front();
        if (index < slot->first) return -1;
        if (index < slot->end && !kit_readahead_tuning.patient && !ready(ra, slot)) {
            // The workers are behind (a busy machine): the walk reads this one itself rather than wait.
            ++kit_readahead_last.read_in_place;
            return 0;
        }
        if (index >= slot->end) {
            // The walk has passed this batch: its records are no longer handed out.
            ra->in_flight.pop_front();
            if (kit_readahead_tuning.patient) wait_for(ra, slot);
            if (ready(ra, slot)) ra->spare.push_back(slot);
            else ra->retired.push_back(slot);
            keep_full(ra);
            continue;
        }
        wait_for(ra, slot);
        // In order the record is the next one; after a step back or forward it is searched.
        const ahead_record* found = nullptr;
        if (slot->next < slot->records.size() && slot->records[slot->next].index == index) {
            found = &slot->records[slot->next];
        } else {
            auto at = std::lower_bound(slot->records.begin(), slot->records.end(), index,
                                       [](const ahead_record& r, long i) { return r.index < i; });
            if (at == slot->records.end() || at->index != index) return -1;
            found = &*at;
        }
        slot->next = std::size_t(found - slot->records.data()) + 1;
        if (!found->parsed) {
            ++kit_readahead_last.read_again;
            return 0;
        }
        if (found->without_group) return 2;
        // The records were written on another core: the next ones are fetched while this one is copied.
        // Its body is fetched whole (a hatch's is six lines), and the start of its data streams, which the
        // caller reads next (a hatch's paths).
        std::size_t ahead = slot->next + 3;
        if (ahead < slot->records.size()) {
            const ahead_record* later = &slot->records[ahead];
            const char* record = reinterpret_cast<const char*>(later);
            for (std::size_t at = 0; at < sizeof *later; at += 64) kit_prefetch(record + at);
            const unsigned char* kept = slot->bodies.data() + later->body_at;
            for (std::size_t at = 0; at < later->body_kept && at < 1024; at += 64) kit_prefetch(kept + at);
            for (const dwgkit_blob_desc& stream : later->streams)
                if (stream.store == &slot->pool && stream.length) {
                    const unsigned char* bytes = slot->pool.data + stream.offset;
                    for (std::size_t at = 0; at < stream.length && at < 256; at += 64) kit_prefetch(bytes + at);
                }
        }
        std::memcpy(header, &found->header, sizeof *header);
        unsigned char* out = reinterpret_cast<unsigned char*>(body);
        if (found->body_kept) std::memcpy(out, slot->bodies.data() + found->body_at, found->body_kept);
        std::memset(out + found->body_kept, 0, found->body_size - found->body_kept);
        ++kit_readahead_last.served;
        return 1;
    }
}

// Whether more than simple_percent of the next entities are of the simple kinds (LINE, POINT, CIRCLE, ARC,
// VERTEX, SEQEND), whose records cost little more to parse in place than to take from another core. With the
// batches of 1024 entities read-ahead pays for them too: the default, 100, never says so.
bool mostly_simple(const dwgkit_drawing* d, const kit_segment& s, long from)
{
    if (kit_readahead_tuning.simple_percent >= 100) return false;
    long looked = 0, simple = 0;
    for (long i = from; i < s.end && looked < kit_readahead_tuning.batch_entities; ++i) {
        if (!kit_entity_passes(d, s, i)) continue;
        ++looked;
        switch (kit_entity_type(d->entities[std::size_t(i)])) {
        case DWGKIT_LINE:
        case DWGKIT_3DLINE:
        case DWGKIT_POINT:
        case DWGKIT_CIRCLE:
        case DWGKIT_ARC:
        case DWGKIT_VERTEX:
        case DWGKIT_SEQEND: ++simple; break;
        default: break;
        }
    }
    return simple * 100 > looked * kit_readahead_tuning.simple_percent;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The walk's side
// ---------------------------------------------------------------------------------------------------------

int kit_readahead_next(dwgkit_entity_list* list, const kit_segment& s, long index, short type, int code,
                       adenhd* header, dwgkit_entity_body* body)
{
    if (kit_readahead_tuning.threads < 0) return -1;
    kit_readahead* ra = list->ahead;
    if (!ra) {
        void* memory = kit_alloc(sizeof(kit_readahead));
        if (!memory) {
            kit_clear_error();
            return -1;
        }
        ra = new (memory) kit_readahead();
        ra->list = list;
        ra->last = -2;
        ra->walked = 0;
        ra->running = false;
        ra->type = 0;
        ra->code = 0;
        ra->read_at = false;
        list->ahead = ra;
    }
    if (ra->running && (ra->type != type || ra->code != code)) {
        drain(ra); // another kind of walk
        ra->walked = 0;
    }
    if (ra->running) {
        int got = serve(ra, index, header, body);
        if (got >= 0) {
            ra->last = index;
            return got == 1 ? 1 : got == 2 ? 0 : -1;
        }
        drain(ra); // elsewhere in the list: read in place from here
        ra->walked = 0;
    }
    // Not read ahead: the walk goes on in order (passing over entities of the other space, or of other kinds in
    // a walk for one kind) for a while first.
    bool in_order = index > ra->last && (type != 0 || index - ra->last <= 16) && ra->type == type && ra->code == code;
    ra->walked = in_order ? ra->walked + 1 : 0;
    ra->last = index;
    ra->type = type;
    ra->code = code;
    if (ra->walked < kit_readahead_tuning.warm_up || s.end - index <= long(kit_readahead_tuning.batch_entities)) return -1;
    if (type == 0 && mostly_simple(list->drawing, s, index + 1)) {
        ra->walked = -4096; // looked at again further on
        return -1;
    }

    if (holder && holder != ra) stop_workers(holder);
    if (ra->workers.empty() && !start_workers(ra)) {
        ra->walked = 0;
        return -1;
    }
    dwgkit_drawing* d = list->drawing;
    if (d->classes.size == 0) dwgkit_type_lwpolyline(d); // the class table filled now, never by a worker's read
    kit_clear_error();
    ra->cancel.store(false);
    ra->segment = s;
    ra->produce = index + 1; // this one is read in place, the ones after it ahead
    ra->running = true;
    ++kit_readahead_last.starts;
    keep_full(ra);
    return -1;
}

void kit_readahead_free(dwgkit_entity_list* list)
{
    kit_readahead* ra = list ? list->ahead : nullptr;
    if (!ra) return;
    stop_workers(ra);
    ra->~kit_readahead();
    kit_release(ra);
    list->ahead = nullptr;
}
