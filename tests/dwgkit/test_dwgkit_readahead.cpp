// The read-ahead of entity walks: whatever the batch size and the number of workers, a walk hands out the
// records, data streams, results, errors and number counts of a walk without threads, in the same order,
// also when the walk steps back and forward as the engine does. Small batches put batch edges between every
// pair of entities.
#include "dwgkit_test_util.h"

#include "dwgkit/dwgkit_internal.h"
#include "dwgkit/dwgkit_readahead.h"

#include <atomic>
#include <cstddef>

namespace {

// One call of a walk, as bytes: what it returned, the error it left, the header and body with their data
// streams' bytes in place of the stream pointers.
struct walk_step {
    int result = 0;
    short error = 0;
    std::string detail;
    std::string header;
    std::string body;
    std::string streams;

    bool operator==(const walk_step& o) const
    {
        return result == o.result && error == o.error && detail == o.detail && header == o.header &&
               body == o.body && streams == o.streams;
    }
};

// A walk's steps and what the number counters counted.
struct walk_picture {
    bool opened = false;
    std::vector<walk_step> steps;
    long out_of_range = 0;
    long unreadable = 0;
};

// The bytes of a data stream, "-" for none.
std::string stream_bytes(dwgkit_blobref ref)
{
    if (!ref) return "-";
    return std::string(reinterpret_cast<const char*>(ref->store->data) + ref->offset, ref->length);
}

// Offsets in the body of the stream pointers a kind's body holds.
std::vector<std::size_t> stream_fields(dwgkit_drawing* d, short type)
{
    typedef dwgkit_entity_body B;
    if (type == DWGKIT_SPLINE) return {offsetof(B, spline.data)};
    if (type == DWGKIT_LEADER) return {offsetof(B, leader.data)};
    if (type == DWGKIT_MLINE) return {offsetof(B, mline.data)};
    if (type == DWGKIT_MTEXT) return {offsetof(B, mtext.text)};
    if (type == DWGKIT_REGION || type == DWGKIT_SOLID3D || type == DWGKIT_BODY) return {offsetof(B, acis.data)};
    if (type == dwgkit_type_lwpolyline(d)) return {offsetof(B, lwpolyline.data)};
    if (type == dwgkit_type_hatch(d)) return {offsetof(B, hatch.paths), offsetof(B, hatch.objects), offsetof(B, hatch.seeds)};
    if (type == dwgkit_type_image(d) || type == dwgkit_type_wipeout(d)) return {offsetof(B, image.clip)};
    return {};
}

walk_step take_step(dwgkit_drawing* d, int result, const adenhd& header, const dwgkit_entity_body& body)
{
    walk_step s;
    s.result = result;
    s.error = dwgkit_last_error();
    s.detail = dwgkit_last_error_detail();
    if (result != 1) return s;
    adenhd h = header;
    s.streams = stream_bytes(h.xdblob) + "|" + stream_bytes(h.proxyblob);
    h.xdblob = h.proxyblob = nullptr;
    s.header.assign(reinterpret_cast<const char*>(&h), sizeof h);
    dwgkit_entity_body b;
    std::memcpy(&b, &body, sizeof b);
    for (std::size_t at : stream_fields(d, header.enttype)) {
        dwgkit_blobref ref;
        std::memcpy(&ref, b.raw + at, sizeof ref);
        s.streams += "|" + stream_bytes(ref);
        std::memset(b.raw + at, 0, sizeof ref);
    }
    // Beyond the bytes this kind sets, the buffer holds what an earlier entity left, its stream pointers too.
    std::size_t own = kit_entity_body_size(header.enttype);
    for (short kind : {short(DWGKIT_SPLINE), short(DWGKIT_LEADER), short(DWGKIT_MLINE), short(DWGKIT_MTEXT),
                       short(DWGKIT_REGION), dwgkit_type_lwpolyline(d), dwgkit_type_hatch(d), dwgkit_type_image(d)})
        for (std::size_t at : stream_fields(d, kind))
            if (at >= own) std::memset(b.raw + at, 0, sizeof(dwgkit_blobref));
    s.body.assign(reinterpret_cast<const char*>(&b), sizeof b);
    return s;
}

// How a test walks model space.
enum walk_kind {
    WALK_IN_ORDER,                     // every entity in order
    WALK_WITH_JUMPS,                   // now and then back (the engine reads one entity too far and returns to
                                       // the one before) and ahead by handle
    WALK_ASSOCIATIVE_HATCHES,          // the hatches whose DXF 71 is not 0, as the hatch pre-pass walks
};

// Walks model space whole with the tuning.
walk_picture walk(const std::string& path, const kit_readahead_settings& tuning, walk_kind kind)
{
    bool jumps = kind == WALK_WITH_JUMPS;
    kit_readahead_tuning = tuning;
    walk_picture p;
    dwgkit_reset_out_of_range_numbers();
    dwgkit_reset_unreadable_numbers();
    drawing_ptr d(dwgkit_open_drawing(path.c_str(), 1, 1));
    if (!d) return p;
    p.opened = true;
    dwgkit_entity_list* list = model_list(d.get());
    if (!list) return p;
    // The caller's buffers keep what the last entity left beyond the bytes a kind sets: start them alike.
    auto e = std::make_unique<current_entity>();
    std::memset(e.get(), 0xA5, sizeof *e);
    std::vector<dwgkit_handle> seen;
    dwgkit_rewind_entities(list);
    for (long n = 0; n < 200000; ++n) {
        int result = kind == WALK_ASSOCIATIVE_HATCHES
                         ? dwgkit_next_entity_with_group(list, dwgkit_type_hatch(d.get()), 71, &e->header, &e->body)
                         : dwgkit_next_entity(list, &e->header, &e->body);
        p.steps.push_back(take_step(d.get(), result, e->header, e->body));
        if (result != 1) break;
        seen.push_back(e->header.handle);
        if (jumps && seen.size() >= 2 && n % 37 == 5) {
            // Back: the one before again, the walk goes on after it (so this one comes again).
            int back = dwgkit_get_entity_by_handle(list, &seen[seen.size() - 2], &e->header, &e->body);
            p.steps.push_back(take_step(d.get(), back, e->header, e->body));
            seen.pop_back();
        } else if (jumps && seen.size() >= 3 && n % 53 == 7) {
            // Back further, then ahead to where the walk was.
            dwgkit_handle here = seen.back();
            int back = dwgkit_get_entity_by_handle(list, &seen[seen.size() - 3], &e->header, &e->body);
            p.steps.push_back(take_step(d.get(), back, e->header, e->body));
            p.steps.push_back(take_step(d.get(), dwgkit_seek_past_entity(list, &here), e->header, e->body));
        }
    }
    p.out_of_range = dwgkit_out_of_range_numbers();
    p.unreadable = dwgkit_unreadable_numbers();
    return p;
}

// Puts the tuning back when a test ends.
struct tuning_guard {
    kit_readahead_settings saved = kit_readahead_tuning;
    ~tuning_guard() { kit_readahead_tuning = saved; }
};

const kit_readahead_settings no_read_ahead = {-1, std::size_t(128) << 10, 256, 64, true, 100};

// Batches from a byte or an entity each to the real size, one to four workers, warm-ups from none. The walk
// waits for the workers, so that what it takes does not depend on the machine's load; the last shape, as the
// program runs, reads entities itself where the workers are behind.
const std::vector<kit_readahead_settings> shapes = {{1, 1, 1, 0, true, 100},
                                                    {2, 300, 3, 1, true, 100},
                                                    {4, 2000, 7, 0, true, 100},
                                                    {3, 65536, 50, 5, true, 100},
                                                    {2, std::size_t(128) << 10, 256, 64, true, 50},
                                                    {3, std::size_t(512) << 10, 1024, 64, true, 100},
                                                    {3, 4096, 16, 0, false, 100}};

// What the read-ahead did over the walks of one drawing.
struct walks_report {
    bool served = false;               // some record came from a worker
    bool read_again = false;           // some entity a worker met was read again by the calling thread
};

// The walk without read-ahead, then with every shape; each must equal the first.
walks_report expect_same_walks(const std::string& path, walk_kind kind, const std::vector<kit_readahead_settings>& list)
{
    tuning_guard guard;
    bool jumps = kind == WALK_WITH_JUMPS;
    walk_picture reference = walk(path, no_read_ahead, kind);
    walks_report report;
    for (const kit_readahead_settings& shape : list) {
        SCOPED_TRACE("threads " + std::to_string(shape.threads) + ", batch " + std::to_string(shape.batch_bytes) +
                     " bytes / " + std::to_string(shape.batch_entities) + " entities, warm-up " +
                     std::to_string(shape.warm_up) + (jumps ? ", with jumps" : "") +
                     (kind == WALK_ASSOCIATIVE_HATCHES ? ", associative hatches" : ""));
        kit_readahead_last = {0, 0, 0, 0};
        walk_picture p = walk(path, shape, kind);
        report.served = report.served || kit_readahead_last.served > 0;
        report.read_again = report.read_again || kit_readahead_last.read_again > 0;
        EXPECT_EQ(p.opened, reference.opened);
        EXPECT_EQ(p.out_of_range, reference.out_of_range);
        EXPECT_EQ(p.unreadable, reference.unreadable);
        EXPECT_EQ(p.steps.size(), reference.steps.size());
        for (std::size_t i = 0; i < p.steps.size() && i < reference.steps.size(); ++i) {
            if (p.steps[i] == reference.steps[i]) continue;
            const walk_step& a = p.steps[i];
            const walk_step& r = reference.steps[i];
            auto first_difference = [](const std::string& x, const std::string& y) {
                std::size_t k = 0;
                while (k < x.size() && k < y.size() && x[k] == y[k]) ++k;
                return k;
            };
            ADD_FAILURE() << "step " << i << " differs: result " << a.result << " / " << r.result << ", error "
                          << a.detail << " / " << r.detail << ", header from byte "
                          << first_difference(a.header, r.header) << ", body from byte "
                          << first_difference(a.body, r.body) << ", streams from byte "
                          << first_difference(a.streams, r.streams) << " (sizes " << a.streams.size() << " / "
                          << r.streams.size() << ")";
            break;
        }
    }
    return report;
}

// A drawing of every kind with data streams and of the groups the reader treats apart: layers and linetypes
// by name (some unknown), XDATA, 102 groups, comments, paper space, inserts with ATTRIBs, heavy polylines,
// class kinds with and without a body, long texts, and a few numbers the reader counts.
dxf_builder mixed_drawing(int copies, bool damaged)
{
    dxf_builder b("AC1018");
    b.add_layer("WALLS", 1);
    b.add_ltype("DASHED", {0.5, -0.25});
    b.add_appid("PLANDOR_TEST");
    b.begin_block("DOOR", 0, 0, 0);
    b.line(0, 0, 0, 1, 1, 0);
    b.end_block();
    for (int c = 0; c < copies; ++c) {
        std::string layer = c % 3 ? "WALLS" : "L" + std::to_string(c % 11);
        b.line(c, 0.5, 0, c + 1.25, 2, 0, layer);
        b.entity("CIRCLE", layer).g(6, c % 2 ? "DASHED" : "NOSUCH").point(10, c, 1, 0).g(40, 2.5);
        b.xdata("PLANDOR_TEST").g(1000, "value " + std::to_string(c)).g(1040, 1.5);
        b.text(c, 3, 0, 1.0, std::string(c % 5 == 0 ? 300 : 8, char('a' + c % 26)), layer);
        b.entity("MTEXT").point(10, c, 4, 0).g(40, 1.0).g(3, std::string(250, 'm')).g(1, "end " + std::to_string(c));
        b.lwpolyline({{0, 0, 0}, {double(c), 1, 0.5}, {2, double(c), 0}}, c % 2 == 0, layer);
        b.entity("HATCH")
            .point(10, 0, 0, 0).g(210, 0.0).g(220, 0.0).g(230, 1.0).g(2, "SOLID").g(70, 1).g(71, c % 3 ? 0 : 1)
            .g(91, 1).g(92, 2).g(72, 0).g(73, 1).g(93, 3).point2(10, 0, 0).point2(10, c, 0).point2(10, 0, c)
            .g(97, c % 3 ? 0 : 1);
        if (c % 3 == 0) b.g(330, "1F");
        b.g(75, 0).g(76, 1).g(98, 0);
        if (c % 4 == 0) { // hatches one after the other, as a hatch drawing has them
            b.entity("HATCH").point(10, 0, 0, 0).g(2, "SOLID").g(70, 1).g(71, c % 8 ? 0 : 1).g(91, 1).g(92, 2);
            b.g(72, 0).g(73, 1).g(93, 3).point2(10, 0, 0).point2(10, c, 0).point2(10, 0, c).g(97, 0).g(98, 0);
        }
        b.entity("SPLINE").g(70, 8).g(71, 3).g(72, 8).g(73, 4).g(74, 0);
        for (int k = 0; k < 8; ++k) b.g(40, k < 4 ? 0.0 : 1.0);
        for (int k = 0; k < 4; ++k) b.point(10, k, k * c, 0);
        b.entity("POINT", layer).g(67, 1).point(10, c, c, 0); // paper space: not in the model walk
        b.entity("ACAD_PROXY_THING").g(100, "AcDbEntity").g(92, 4).g(310, "DEADBEEF");
        if (c % 4 == 1) b.insert("DOOR", c, 0, 0, {{"TAG", "v" + std::to_string(c)}, {"NO", "x"}});
        if (c % 6 == 2) b.polyline2d({{0, 0, 0}, {1, 1, 0}, {double(c), 2, 0}}, false, layer);
        b.entity("POINT").g(102, "{ACAD_REACTORS").g(330, "1F").g(8, "NOT_A_LAYER").g(102, "}").point(10, 1, 2, 3)
            .g(999, "a comment inside an entity").g(39, 0.5);
        if (damaged && c % 9 == 4) b.entity("CIRCLE").point(10, 0, 0, 0).g(40, "1e999"); // out of range
        if (damaged && c % 9 == 7) b.entity("LINE").g(10, "zz").g(20, 1.0).point(11, 1, 1, 1); // unreadable
    }
    return b;
}

class ReadAhead : public DwgkitTest {};

TEST_F(ReadAhead, EveryLineEndGivesTheRecordsOfAWalkWithoutThreads)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"LF", mixed_drawing(120, false).ascii("\n")},
        {"CR LF", mixed_drawing(120, false).ascii("\r\n")},
        {"CR", mixed_drawing(120, false).ascii("\r")},
        {"LF CR", mixed_drawing(120, false).ascii("\n\r")},
        {"binary", mixed_drawing(120, false).binary()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch().write(std::string("mixed_") + (c.name[0] == 'b' ? "b" : "a") + ".dxf", c.bytes);
        EXPECT_TRUE(expect_same_walks(path, WALK_IN_ORDER, shapes).served) << "no record came from a worker";
        expect_same_walks(path, WALK_WITH_JUMPS, shapes);
        EXPECT_TRUE(expect_same_walks(path, WALK_ASSOCIATIVE_HATCHES, shapes).served) << "no hatch came from a worker";
    }
}

TEST_F(ReadAhead, DamagedRecordsAreReadAgainWithTheirCountsAndErrors)
{
    std::string whole = mixed_drawing(90, true).ascii("\n");
    std::string huge = mixed_drawing(60, false).ascii("\n");
    // One entity far larger than a batch, in the middle of the walk.
    std::size_t at = huge.find("  0\nLWPOLYLINE", huge.size() / 2);
    std::string vertices;
    for (int v = 0; v < 20000; ++v) vertices += " 10\n" + std::to_string(v) + ".5\n 20\n1.25\n";
    std::string big_one = "  0\nLWPOLYLINE\n  5\nFFFF0\n  8\nBIG\n 90\n20000\n" + vertices;
    huge.insert(at, big_one);
    const struct {
        const char* name;
        std::string bytes;
        bool in_batches;               // the damage lies where workers read (else the index meets it first)
    } cases[] = {
        {"numbers out of range and unreadable", whole, true},
        {"an entity larger than a batch", huge, true},
        {"the file ends inside an entity", whole.substr(0, whole.rfind("  0\nPOINT") + 40), false},
        {"the file ends inside a group code", whole.substr(0, whole.size() * 2 / 3) + " 1", false},
        {"a bad group code in the middle", whole.substr(0, whole.size() / 2) + "x1\n" + whole.substr(whole.size() / 2),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch().write("damaged.dxf", c.bytes);
        walks_report report = expect_same_walks(path, WALK_IN_ORDER, shapes);
        if (c.in_batches) {
            EXPECT_TRUE(report.read_again) << "no entity was read again";
        }
        expect_same_walks(path, WALK_WITH_JUMPS, shapes);
        expect_same_walks(path, WALK_ASSOCIATIVE_HATCHES, shapes);
    }
}

// File operations of the program, with the reads at an offset left out, or failing from a given call on.
namespace offset_reads {
std::atomic<long> calls{0};            // reads of bytes at an offset made (the probe of none is not counted)
long fail_from = -1;                   // the first of them to fail; -1 none
void* open(const char* path) { return kit_file_open(path); }
int getc(void* stream) { return kit_file_getc(static_cast<kit_file_block_reader*>(stream)); }
std::size_t read(void* destination, std::size_t size, std::size_t count, void* stream)
{
    return kit_file_read(destination, size, count, static_cast<kit_file_block_reader*>(stream));
}
int seek(void* stream, long offset, int origin) { return kit_file_seek(static_cast<kit_file_block_reader*>(stream), offset, origin); }
int close(void* stream) { return kit_file_close(static_cast<kit_file_block_reader*>(stream)); }
long long read_at(void* stream, std::uint64_t offset, void* destination, std::size_t size)
{
    if (size == 0) return kit_file_read_at(static_cast<kit_file_block_reader*>(stream), int64_t(offset), destination, 0);
    long call = calls++; // with several workers, which reads fail is up to the order they come in
    if (fail_from >= 0 && call >= fail_from) return -1;
    return kit_file_read_at(static_cast<kit_file_block_reader*>(stream), int64_t(offset), destination, size);
}
} // namespace offset_reads

TEST_F(ReadAhead, BatchesReadByTheWorkersOrByTheWalkAndFailedReadsGiveTheSameRecords)
{
    std::string path = scratch().write("offsets.dxf", mixed_drawing(120, true).ascii("\r\n"));
    const struct {
        const char* name;
        bool offset_reads;
        long fail_from;
    } cases[] = {
        {"the workers read their batches", true, -1},
        {"the walk reads them (no reads at an offset)", false, -1},
        {"the reads fail from the third on", true, 2},
        {"every read fails", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const dwgkit_file_ops ops = {offset_reads::open, offset_reads::getc, offset_reads::read, offset_reads::seek,
                                     offset_reads::close, c.offset_reads ? offset_reads::read_at : nullptr};
        dwgkit_set_file_ops(&ops);
        offset_reads::fail_from = c.fail_from;
        // One worker: the reads counted are those of one walk's batches in the order they are made.
        const std::vector<kit_readahead_settings> one_worker = {{1, 4096, 16, 0, true, 100}};
        offset_reads::calls = 0;
        walks_report report = expect_same_walks(path, WALK_IN_ORDER, one_worker);
        EXPECT_EQ(offset_reads::calls.load() > 2, c.offset_reads) << offset_reads::calls.load() << " reads at an offset";
        EXPECT_TRUE(report.served || c.fail_from == 0) << "no record came from a worker";
        EXPECT_EQ(report.read_again, true) << "the damaged records (and those of failed reads) are read again";
        expect_same_walks(path, WALK_ASSOCIATIVE_HATCHES, one_worker);
        expect_same_walks(path, WALK_WITH_JUMPS, shapes);
    }
    offset_reads::fail_from = -1;
    kit_install_toolkit_hooks();
}

TEST_F(ReadAhead, RealDrawingsAndTheirDwgTwinsGiveTheSequentialRecords)
{
    std::vector<std::string> files;
    std::string dir;
    if (testdata_folder("acadsharp", dir)) find_dxf(dir, files);
    if (testdata_folder("libredwg", dir)) find_dxf(dir, files);
    for (const char* folder : {"/usr/share/librecad", "/usr/share/openscad/testdata/dxf", "/usr/share/assimp/models/DXF",
                               "/usr/share/z88"})
        find_dxf(folder, files);
    // The DWG files beside the DXF ones (read as an in-memory image).
    std::vector<std::string> dwg;
    for (const std::string& f : files) {
        std::string twin = f.substr(0, f.size() - 4) + ".dwg";
        if (std::FILE* probe = std::fopen(twin.c_str(), "rb")) {
            std::fclose(probe);
            dwg.push_back(twin);
        }
    }
    for (const char* name : {"sample_AC1014.dwg", "sample_AC1015.dwg", "sample_AC1018.dwg"})
        if (testdata_folder("acadsharp", dir)) dwg.push_back(dir + "/" + name);
    files.insert(files.end(), dwg.begin(), dwg.end());
    if (files.empty()) GTEST_SKIP() << "no test drawings";
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        expect_same_walks(path, WALK_WITH_JUMPS, {{3, 4096, 16, 0, true, 100}});
        expect_same_walks(path, WALK_ASSOCIATIVE_HATCHES, {{2, 2000, 7, 0, false, 100}});
    }
}

} // namespace
