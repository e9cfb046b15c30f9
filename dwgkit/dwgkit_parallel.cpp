// dwgkit parallel scan of the ENTITIES section. See dwgkit_parallel.h.
//
// Design notes:
// - A chunk owns the entities that start in its bytes. Its worker finds the first entity start in them (a "0"
//   group line followed by a line that is no number: were the "0" a value, the next line would be a group
//   code, and group codes are numbers), scans entity after entity, and goes on past the chunk's end, into the
//   overlap read with it, to the end of its last entity. The index accepts a chunk only when it starts exactly
//   where the previous one stopped, so a false start in a broken or unusual file costs a sequential read of
//   that stretch, never a wrong index.
// - The calling thread reads ahead a few chunks, hands them to the workers and merges the oldest one as soon
//   as it is done; memory is bounded by the chunks in flight, whatever the drawing's size.
#include "dwgkit/dwgkit_parallel.h"

#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

kit_parallel_settings kit_parallel = {std::size_t(1) << 20, std::size_t(64) << 10, 0};
kit_parallel_report kit_parallel_last = {0, 0};

namespace {

// ---------------------------------------------------------------------------------------------------------
// One chunk's scan (worker side: touches nothing but the job)
// ---------------------------------------------------------------------------------------------------------

struct scan_job {
    kit_source bytes;                  // the chunk's bytes (its buffer comes from the memory operations)
    bool first;                        // the section's first chunk: it starts on a group, no search
    kit_line_style lines;              // the file's line ends
    bool done;                         // the worker finished (under the pool's lock)
    kit_scan_chunk result;
};

// The fast path's next group, 999 comments passed over. False when the fast path cannot read it.
struct worker_reader {
    kit_reader reader;
    bool pushed;

    bool next()
    {
        if (pushed) {
            pushed = false;
            return true;
        }
        for (;;) {
            if (!kit_fast_ascii_pair(&reader)) return false;
            if (reader.pair.code != 999) return true;
        }
    }
    std::uint64_t tell() const { return reader.source.window_offset + reader.source.cursor; }
};

// Whether a line could be read as a group code: blanks, digits, blanks.
bool is_number_line(const char* text, int length)
{
    while (length > 0 && (*text == ' ' || *text == '\t')) ++text, --length;
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\r')) --length;
    if (length == 0) return true; // an empty line is no entity name either
    int value = 0;
    const char* begin = *text == '+' ? text + 1 : text;
    auto result = std::from_chars(begin, text + length, value);
    return result.ec == std::errc() && result.ptr == text + length;
}

// Puts the reader on the first entity start found before the boundary; false when there is none.
bool find_start(worker_reader* w, std::uint64_t boundary)
{
    kit_source* src = &w->reader.source;
    const unsigned char* buffer = src->buffer;
    const kit_line_style lines = w->reader.lines;
    const int eol = lines == KIT_LINES_CR ? '\r' : '\n';
    // The chunk may begin inside a line: candidates begin after a line end (LF CR: after both bytes).
    auto after_line_end = [&](std::size_t from, std::size_t* next) {
        const void* nl = std::memchr(buffer + from, eol, src->length - from);
        if (!nl) return false;
        *next = std::size_t(static_cast<const unsigned char*>(nl) - buffer) + 1;
        if (lines == KIT_LINES_LFCR && *next < src->length && buffer[*next] == '\r') ++*next;
        return true;
    };
    std::size_t at = 0;
    if (!after_line_end(0, &at)) return false;
    while (at < src->length && src->window_offset + at < boundary) {
        src->cursor = at;
        if (kit_fast_ascii_pair(&w->reader) && w->reader.pair.code == 0 &&
            !is_number_line(w->reader.pair.text, w->reader.pair.length)) {
            src->cursor = at;
            return true;
        }
        if (!after_line_end(at, &at)) return false;
    }
    return false;
}

// The chunk's distinct names, found by hash.
struct name_table {
    std::vector<std::uint32_t> slots;  // name index + 1, 0 empty
    std::vector<kit_scan_name>* names;

    static std::uint32_t hash(const char* text, int length, int code)
    {
        std::uint32_t h = 2166136261u ^ std::uint32_t(code);
        for (int i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
        return h;
    }
    void grow()
    {
        std::vector<std::uint32_t> fresh(slots.empty() ? 256 : slots.size() * 2, 0);
        std::size_t mask = fresh.size() - 1;
        for (std::uint32_t id : slots) {
            if (!id) continue;
            const kit_scan_name& n = (*names)[id - 1];
            std::size_t at = hash(n.text, n.length, n.code) & mask;
            while (fresh[at]) at = (at + 1) & mask;
            fresh[at] = id;
        }
        slots.swap(fresh);
    }
    std::uint32_t find(const char* text, int length, int code)
    {
        if ((names->size() + 1) * 2 > slots.size()) grow();
        std::size_t mask = slots.size() - 1;
        std::size_t at = hash(text, length, code) & mask;
        while (std::uint32_t id = slots[at]) {
            const kit_scan_name& n = (*names)[id - 1];
            if (n.code == code && n.length == length && std::memcmp(n.text, text, std::size_t(length)) == 0)
                return id - 1;
            at = (at + 1) & mask;
        }
        names->push_back({text, length, code});
        slots[at] = std::uint32_t(names->size());
        return std::uint32_t(names->size() - 1);
    }
};

// The groups of one entity, as the index's sequential scan reads them (outside the BLOCKS section); the
// entity's 0 group has been read. False when the fast path could not read to the entity's end.
bool scan_groups(worker_reader* w, kit_scan_entity* e, kit_scan_chunk* r, name_table* names)
{
    bool in_group = false;
    bool xdata = false;
    while (w->next()) {
        const kit_pair* pair = &w->reader.pair;
        int code = pair->code;
        if (code == 0) {
            w->pushed = true;
            return true;
        }
        // Wherever it lies (an application's 102 group too), as the walk for a group looks at it.
        if (code == 71 && short(kit_pair_int(pair)) != 0) e->nonzero_71 = true;
        if (code >= 1000) {
            if (code == 1001) {
                xdata = true;
                r->uses.push_back(names->find(pair->text, pair->length, 1001));
            }
            continue;
        }
        if (xdata) continue;
        if (code == 102) {
            in_group = pair->length > 0 && pair->text[0] == '{';
            continue;
        }
        if (in_group) continue;
        switch (code) {
        case 5: {
            std::uint64_t h = 0;
            if (!kit_parse_hex(pair->text, pair->length, &h)) h = 0;
            e->handle = h;
            if (h > e->top_handle) e->top_handle = h;
            break;
        }
        case 8:
        case 6: r->uses.push_back(names->find(pair->text, pair->length, code)); break;
        case 67: e->paper = kit_pair_int(pair) == 1; break;
        case 66: e->attribs_follow = kit_pair_int(pair) != 0; break;
        default: break;
        }
    }
    return false;
}

void scan_chunk(scan_job* job)
{
    kit_scan_chunk& r = job->result;
    worker_reader w;
    std::memset(&w, 0, sizeof w);
    w.reader.source = job->bytes;
    w.reader.source.cursor = 0;
    w.reader.source.at_end = true; // never filled: the fast path stops at the end of the bytes
    w.reader.lines = job->lines;
    if (!job->first && !find_start(&w, r.boundary)) {
        r.end = KIT_SCAN_NO_START;
        return;
    }
    name_table names;
    names.names = &r.names;
    r.start = w.tell();
    for (;;) {
        std::uint64_t at = w.tell();
        if (!w.next()) {
            r.end = KIT_SCAN_STOPPED;
            r.stop = at;
            return;
        }
        const kit_pair* pair = &w.reader.pair;
        if (pair->code != 0) continue; // groups between entities belong to nothing
        std::uint64_t offset = pair->offset;
        bool endsec = kit_pair_is(pair, 0, "ENDSEC");
        // A section left without its ENDSEC: the sequential reader decides where it ends.
        bool foreign = kit_pair_is(pair, 0, "EOF") || kit_pair_is(pair, 0, "SECTION");
        if (endsec || foreign || offset >= r.boundary) {
            r.end = endsec ? KIT_SCAN_ENDSEC : KIT_SCAN_BOUNDARY;
            r.stop = offset;
            return;
        }
        kit_scan_entity e;
        std::memset(&e, 0, sizeof e);
        e.offset = offset;
        e.kind = names.find(pair->text, pair->length, 0);
        std::size_t uses_before = r.uses.size();
        e.first_use = std::uint32_t(uses_before);
        if (!scan_groups(&w, &e, &r, &names)) {
            r.uses.resize(uses_before);
            r.end = KIT_SCAN_STOPPED;
            r.stop = offset;
            return;
        }
        e.use_count = std::uint32_t(r.uses.size() - uses_before);
        r.entities.push_back(e);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The pool
// ---------------------------------------------------------------------------------------------------------

struct pool {
    std::mutex lock;
    std::condition_variable work;      // a job was queued, or quit
    std::condition_variable finished;  // a job is done
    std::deque<scan_job*> queue;
    bool quit = false;
};

void worker_main(pool* p)
{
    for (;;) {
        scan_job* job;
        {
            std::unique_lock<std::mutex> guard(p->lock);
            p->work.wait(guard, [p] { return p->quit || !p->queue.empty(); });
            if (p->quit) return;
            job = p->queue.front();
            p->queue.pop_front();
        }
        scan_chunk(job);
        {
            std::lock_guard<std::mutex> guard(p->lock);
            job->done = true;
        }
        p->finished.notify_all();
    }
}

int worker_count()
{
    int wanted = kit_parallel.threads;
    if (wanted == 0) {
        unsigned machine = std::thread::hardware_concurrency();
        wanted = machine > 8 ? 8 : int(machine);
    }
    return wanted;
}

// Reads the chunk at offset into the job's bytes. false on a read error (the toolkit's error is set).
bool read_chunk(scan_job* job, std::uint64_t offset, bool* file_ended)
{
    kit_source* src = &job->bytes;
    src->window_offset = offset; // a fresh window: never the bytes of the slot's previous chunk
    src->length = src->cursor = src->keep = 0;
    src->at_end = false;
    while (src->length < src->capacity)
        if (!kit_source_fill(src)) break;
    if (!src->at_end && src->length < src->capacity) return false;
    job->done = false;
    job->result.entities.clear();
    job->result.uses.clear();
    job->result.names.clear();
    job->result.start = job->result.stop = 0;
    job->result.end = KIT_SCAN_NO_START;
    job->result.boundary = offset + kit_parallel.chunk_bytes;
    *file_ended = src->at_end;
    if (src->at_end) job->result.boundary = offset + src->length; // the last chunk owns everything left
    return true;
}

} // namespace

int kit_scan_entities_parallel(kit_stream* stream, std::uint64_t from, kit_line_style lines, kit_chunk_merge merge,
                               void* context)
{
    int threads = worker_count();
    if (threads < 2 || kit_parallel.chunk_bytes == 0) return -1;
    std::size_t slots = std::size_t(threads) + 2;
    std::vector<scan_job> jobs(slots);
    std::size_t ready = 0;
    for (; ready < slots; ++ready) {
        jobs[ready].bytes.buffer = nullptr;
        jobs[ready].lines = lines;
        if (!kit_source_init(&jobs[ready].bytes, stream, kit_parallel.chunk_bytes + kit_parallel.overlap_bytes)) break;
    }
    auto release = [&] {
        for (std::size_t i = 0; i < ready; ++i) kit_source_free(&jobs[i].bytes);
    };
    if (ready < slots) {
        release();
        kit_clear_error(); // the sequential read does without the chunk buffers
        return -1;
    }

    kit_parallel_last = {0, 0};

    // A drawing that fits in one chunk is read sequentially.
    bool file_ended = false;
    jobs[0].first = true;
    if (!read_chunk(&jobs[0], from, &file_ended)) {
        release();
        return 0;
    }
    if (file_ended) {
        release();
        return -1;
    }

    pool p;
    std::vector<std::thread> workers;
    try {
        for (int i = 0; i < threads; ++i) workers.emplace_back(worker_main, &p);
    } catch (const std::system_error&) {
        // Fewer threads than asked: the ones made will do; none at all, the sequential read.
    }
    if (workers.empty()) {
        release();
        return -1;
    }

    std::deque<std::size_t> in_flight;
    std::vector<std::size_t> free_slots;
    for (std::size_t i = slots; i-- > 1;) free_slots.push_back(i);
    auto submit = [&](std::size_t slot) {
        {
            std::lock_guard<std::mutex> guard(p.lock);
            p.queue.push_back(&jobs[slot]);
        }
        p.work.notify_one();
        in_flight.push_back(slot);
    };
    submit(0);
    std::uint64_t next = from + kit_parallel.chunk_bytes;
    int result = 1;
    while (!in_flight.empty()) {
        while (!file_ended && !free_slots.empty()) {
            std::size_t slot = free_slots.back();
            free_slots.pop_back();
            jobs[slot].first = false;
            if (!read_chunk(&jobs[slot], next, &file_ended)) {
                free_slots.push_back(slot);
                result = 0;
                break;
            }
            next += kit_parallel.chunk_bytes;
            submit(slot);
        }
        if (result == 0) break;
        std::size_t oldest = in_flight.front();
        {
            std::unique_lock<std::mutex> guard(p.lock);
            p.finished.wait(guard, [&] { return jobs[oldest].done; });
        }
        in_flight.pop_front();
        int merged = merge(context, &jobs[oldest].result);
        free_slots.push_back(oldest);
        if (merged != 1) {
            result = merged == 2 ? 1 : 0;
            break;
        }
    }

    {
        std::lock_guard<std::mutex> guard(p.lock);
        p.quit = true;
        p.queue.clear(); // jobs not started are dropped; running ones finish before the join
    }
    p.work.notify_all();
    for (std::thread& t : workers) t.join();
    release();
    return result;
}
