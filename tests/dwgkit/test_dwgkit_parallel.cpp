// The parallel scan of the ENTITIES section: whatever the chunk size and the number of threads, the index of
// a drawing (entities, handles, tables the entities fill, the error of a broken file) is the one the
// sequential read makes. Small chunks put chunk edges inside every kind of group.
#include "dwgkit_test_util.h"

#include "dwgkit/dwgkit_internal.h"
#include "dwgkit/dwgkit_parallel.h"

#include <algorithm>

namespace {

// What the index made of a drawing, or the error of its open.
struct index_picture {
    bool opened = false;
    short error = 0;
    std::string detail;
    std::vector<std::uint64_t> entities;
    std::vector<std::uint64_t> handles;
    long begin = 0, end = 0;
    std::uint64_t max_handle = 0;
    long repaired = 0;
    std::vector<std::string> layers, ltypes, appids, classes;

    bool operator==(const index_picture& o) const
    {
        return opened == o.opened && error == o.error && detail == o.detail && entities == o.entities &&
               handles == o.handles && begin == o.begin && end == o.end && max_handle == o.max_handle &&
               repaired == o.repaired && layers == o.layers && ltypes == o.ltypes && appids == o.appids &&
               classes == o.classes;
    }
};

template <typename R>
std::vector<std::string> names_of(const kit_table<R>& table)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.records.size; ++i)
        out.push_back(std::string(table.records[i].name) + (table.records[i].implicit ? " (implicit)" : ""));
    return out;
}

index_picture picture(const std::string& path)
{
    index_picture p;
    dwgkit_drawing* d = dwgkit_open_drawing(path.c_str(), 1, 1);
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
    p.max_handle = d->max_handle;
    p.repaired = d->repaired;
    p.layers = names_of(d->layers);
    p.ltypes = names_of(d->ltypes);
    p.appids = names_of(d->appids);
    for (std::size_t i = 0; i < d->classes.size; ++i)
        p.classes.push_back(std::string(d->classes[i].name) + "=" + std::to_string(d->classes[i].type));
    dwgkit_close_drawing(d);
    return p;
}

// Puts the tuning back when a test ends.
struct tuning_guard {
    kit_parallel_settings saved = kit_parallel;
    ~tuning_guard() { kit_parallel = saved; }
};

// Chunk sizes from a few bytes (edges inside every line) to the real one, with several thread counts.
const kit_parallel_settings shapes[] = {
    {48, 48, 3}, {97, 400, 4}, {256, 64, 2}, {1000, 5000, 5}, {4096, 256, 8}, {std::size_t(1) << 20, 65536, 4}};

// The index with the sequential read, then with each shape; every one must equal the first.
void expect_same_index(const std::string& path, const kit_parallel_settings* list, std::size_t count)
{
    tuning_guard guard;
    kit_parallel.threads = 1;
    index_picture sequential = picture(path);
    for (std::size_t i = 0; i < count; ++i) {
        kit_parallel = list[i];
        SCOPED_TRACE("chunk " + std::to_string(list[i].chunk_bytes) + ", overlap " +
                     std::to_string(list[i].overlap_bytes) + ", threads " + std::to_string(list[i].threads));
        index_picture parallel = picture(path);
        EXPECT_TRUE(parallel == sequential) << "entities " << parallel.entities.size() << " / "
                                            << sequential.entities.size() << ", error \"" << parallel.detail
                                            << "\" / \"" << sequential.detail << "\"";
    }
}

// A drawing with every structure the index tracks: implicit layers, linetypes and applications, heavy
// polylines, inserts with and without ATTRIBs, paper space, XDATA, 102 groups, comments, unreadable handles,
// a long polyline, texts whose values look like group codes and names, and groups before the first entity.
std::string busy_drawing(int copies)
{
    std::string s = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$HANDSEED\n  5\n20\n  0\nENDSEC\n";
    s += "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  5\n10\n  2\nKNOWN\n 70\n0\n 62\n1\n"
         "  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n";
    s += "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  5\n30\n  8\n0\n  2\nB1\n 70\n0\n 10\n0\n 20\n0\n 30\n0\n"
         "  0\nPOINT\n  5\n31\n  8\nINBLOCK\n 10\n1\n 20\n1\n 30\n0\n  0\nENDBLK\n  5\n32\n  0\nENDSEC\n";
    s += "  0\nSECTION\n  2\nENTITIES\n  8\nSTRAY\n999\na comment before the first entity\n";
    unsigned handle = 0x100;
    auto hex = [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%X", handle++);
        return std::string(text);
    };
    for (int c = 0; c < copies; ++c) {
        std::string layer = "L" + std::to_string(c % 7);
        s += "  0\nLINE\n  5\n" + hex() + "\n100\nAcDbEntity\n  8\n" + layer + "\n  6\nDASH" + std::to_string(c % 3) +
             "\n100\nAcDbLine\n 10\n" + std::to_string(c) + ".5\n 20\n2.25\n 30\n0.0\n 11\n3.0\n 21\n4.0\n 31\n0.0\n";
        s += "  0\nTEXT\n  5\n" + hex() + "\n  8\nKNOWN\n 67\n1\n 10\n0\n 20\n0\n 40\n1\n  1\n  0\n";
        s += "  0\nTEXT\n  5\n" + hex() + "\n  8\nKNOWN\n 10\n0\n 20\n0\n 40\n1\n  1\nLINE\n 72\n0\n";
        s += "  0\nPOLYLINE\n  5\n" + hex() + "\n  8\nPL\n 66\n1\n 70\n1\n  0\nVERTEX\n  5\n" + hex() +
             "\n  8\nPL\n 10\n1\n 20\n2\n 71\n" + std::to_string(c % 2) + "\n  0\nVERTEX\n  5\nZZ\n  8\nPL\n 10\n3\n 20\n4\n  0\nSEQEND\n  5\n" + hex() +
             "\n  8\nPL\n";
        s += "  0\nINSERT\n  5\n" + hex() + "\n  8\nINS\n 66\n1\n  2\nB1\n 10\n0\n 20\n0\n  0\nATTRIB\n  5\n" + hex() +
             "\n  8\nINS\n  1\nvalue\n  2\nTAG\n  0\nSEQEND\n  5\n" + hex() + "\n";
        s += "  0\nINSERT\n  5\n" + hex() + "\n  8\nINS\n  2\nB1\n 10\n0\n 20\n0\n  0\nATTRIB\n  5\n" + hex() +
             "\n  8\nINS\n  1\nv\n  2\nT\n";
        s += "  0\nCIRCLE\n  5\n" + hex() + "\n102\n{ACAD_REACTORS\n330\n1F\n  8\nNOT_A_LAYER\n102\n}\n  8\nC" +
             std::to_string(c % 5) + "\n 10\n0\n 20\n0\n 40\n1\n1001\nAPP" + std::to_string(c % 4) +
             "\n1000\nx\n  8\nAFTER_XDATA\n1001\nOTHER\n1070\n3\n";
        if (c % 10 == 3) {
            s += "  0\nLWPOLYLINE\n  5\n" + hex() + "\n  8\nLONG\n 90\n300\n";
            for (int v = 0; v < 300; ++v)
                s += " 10\n" + std::to_string(v) + ".125\n 20\n" + std::to_string(v * 2) + ".5\n";
        }
        // Hatches whose 71 group is 1, 0 with a 71 inside an application's group, or too large for 16 bits.
        const char* hatch_71[] = {"1", "0\n102\n{APP\n 71\n4\n102\n}", "65536"};
        s += "  0\nHATCH\n  5\n" + hex() + "\n  8\nH\n  2\nSOLID\n 70\n1\n 71\n" + hatch_71[c % 3] + "\n 91\n0\n";
        s += "0\nPOINT\n5\n" + hex() + "\n8\nUNPADDED\n10\n1\n20\n2\n";
        s += "  0\nACDBPLACEHOLDER_KIND\n  5\n" + hex() + "\n  8\nCLASSY\n";
    }
    s += "  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n  0\nENDSEC\n  0\nEOF\n";
    return s;
}

std::string crlf(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The drawing with other line ends: CR alone (old Macintosh files) or LF CR.
std::string cr(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c == '\n') c = '\r';
    return out;
}
std::string lfcr(const std::string& s)
{
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '\n') out += '\r';
    }
    return out;
}

class ParallelIndex : public DwgkitTest {};

TEST_F(ParallelIndex, EveryChunkShapeGivesTheSequentialIndex)
{
    std::string lf = busy_drawing(60);
    expect_same_index(scratch().write("lf.dxf", lf), shapes, std::size(shapes));
    expect_same_index(scratch().write("crlf.dxf", crlf(lf)), shapes, std::size(shapes));
    expect_same_index(scratch().write("cr.dxf", cr(lf)), shapes, std::size(shapes));
    expect_same_index(scratch().write("lfcr.dxf", lfcr(lf)), shapes, std::size(shapes));
    // The drawing reads at all, and the parallel read met every entity kind of it.
    tuning_guard guard;
    kit_parallel = shapes[1];
    index_picture p = picture(scratch_file("lf.dxf"));
    ASSERT_TRUE(p.opened) << p.detail;
    EXPECT_GT(p.entities.size(), 60u * 15u);
    EXPECT_NE(std::find(p.layers.begin(), p.layers.end(), "UNPADDED (implicit)"), p.layers.end());
    EXPECT_EQ(std::find(p.layers.begin(), p.layers.end(), "NOT_A_LAYER (implicit)"), p.layers.end());
    EXPECT_EQ(std::find(p.layers.begin(), p.layers.end(), "AFTER_XDATA (implicit)"), p.layers.end());
    EXPECT_NE(std::find(p.appids.begin(), p.appids.end(), "APP3 (implicit)"), p.appids.end());
}

// The handles a walk for entities of one kind with a 71 group not 0 gives, with the index's look at the
// groups (the drawing's flags_71) or, without it, by reading every such entity's groups.
std::vector<std::string> walk_for_71(const std::string& path, bool use_index, short (*kind)(dwgkit_drawing*))
{
    std::vector<std::string> picked;
    drawing_ptr d(dwgkit_open_drawing(path.c_str(), 1, 1));
    if (!d) return {"cannot open: " + std::string(dwgkit_last_error_detail())};
    EXPECT_TRUE(d->flags_71);
    d->flags_71 = use_index;
    dwgkit_entity_list* list = model_list(d.get());
    auto e = std::make_unique<current_entity>();
    while (dwgkit_next_entity_with_group(list, kind(d.get()), 71, &e->header, &e->body))
        picked.push_back(hex_of(e->header.handle));
    return picked;
}

short hatch_kind(dwgkit_drawing* d) { return dwgkit_type_hatch(d); }
short vertex_kind(dwgkit_drawing*) { return DWGKIT_VERTEX; }

// The index notes which entities have a 71 group not 0 (wherever it lies, as the walk for the group looks),
// in the sequential and the parallel scan alike, so the walk for it passes over the others unread and picks
// exactly what reading them would.
TEST_F(ParallelIndex, TheWalkForA71GroupPicksByTheIndexWhatReadingWould)
{
    std::string lf = busy_drawing(60);
    for (const std::string& bytes : {lf, crlf(lf)}) {
        std::string path = scratch().write("g71.dxf", bytes);
        for (const kit_parallel_settings& shape : {kit_parallel_settings{1 << 20, 65536, 1}, shapes[1], shapes[4]}) {
            SCOPED_TRACE("threads " + std::to_string(shape.threads));
            tuning_guard guard;
            kit_parallel = shape;
            std::vector<std::string> hatches = walk_for_71(path, true, hatch_kind);
            EXPECT_EQ(hatches, walk_for_71(path, false, hatch_kind));
            EXPECT_EQ(hatches.size(), 40u); // the 1s and the 4s inside the application's group
            std::vector<std::string> vertices = walk_for_71(path, true, vertex_kind);
            EXPECT_EQ(vertices, walk_for_71(path, false, vertex_kind));
            EXPECT_EQ(vertices.size(), 30u);
        }
    }
    // A drawing where no entity has such a group: the walk ends at once, as passing over every entity ends it,
    // and the list reads again from its start after a rewind.
    dxf_builder b("AC1018");
    for (int c = 0; c < 50; ++c) {
        b.line(c, 0, 0, c + 1, 1, 0);
        b.entity("HATCH").point(10, 0, 0, 0).g(2, "SOLID").g(70, 1).g(71, 0).g(91, 1).g(92, 2).g(72, 0).g(73, 1);
        b.g(93, 3).point2(10, 0, 0).point2(10, c, 0).point2(10, 0, c).g(97, 0).g(98, 0);
    }
    std::string path = scratch().write("no71.dxf", b.ascii("\n"));
    EXPECT_EQ(walk_for_71(path, true, hatch_kind), walk_for_71(path, false, hatch_kind));
    EXPECT_TRUE(walk_for_71(path, true, hatch_kind).empty());
    drawing_ptr d(dwgkit_open_drawing(path.c_str(), 1, 1));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->flagged_71, 0);
    dwgkit_entity_list* list = model_list(d.get());
    auto e = std::make_unique<current_entity>();
    ASSERT_EQ(dwgkit_next_entity(list, &e->header, &e->body), 1);
    EXPECT_EQ(dwgkit_next_entity_with_group(list, dwgkit_type_hatch(d.get()), 71, &e->header, &e->body), 0);
    EXPECT_EQ(dwgkit_next_entity(list, &e->header, &e->body), 0) << "the walk for the group left the list at its end";
    dwgkit_rewind_entities(list);
    int entities = 0;
    while (dwgkit_next_entity(list, &e->header, &e->body) == 1) ++entities;
    EXPECT_EQ(entities, 100);
}

TEST_F(ParallelIndex, ChunksOfAWellFormedDrawingAreAllTaken)
{
    // Chunk edges fall anywhere in the lines; every chunk still finds the entity the one before stopped at.
    // So with every kind of line end.
    std::string lf = busy_drawing(400);
    const struct {
        const char* name;
        std::string bytes;
        long long_chunks; // chunks read again for a long polyline at most
    } cases[] = {{"LF", lf, 4}, {"CR LF", crlf(lf), 8}, {"CR", cr(lf), 4}, {"LF CR", lfcr(lf), 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tuning_guard guard;
        kit_parallel = {2048, 2048, 4};
        std::string path = scratch().write("many.dxf", c.bytes);
        index_picture p = picture(path);
        ASSERT_TRUE(p.opened) << p.detail;
        long chunks = long(c.bytes.size() / 2048);
        // Only the 40 long polylines (each longer than a chunk and its overlap, more so with two-byte line
        // ends) are read again.
        EXPECT_GE(kit_parallel_last.merged + kit_parallel_last.read_again, chunks - 2);
        EXPECT_LE(kit_parallel_last.read_again, 40 * c.long_chunks) << "of " << chunks;
        EXPECT_GE(kit_parallel_last.merged, chunks - 40 * c.long_chunks);
        kit_parallel.threads = 1;
        EXPECT_TRUE(picture(path) == p);
    }
}

// An ENTITIES section left without its ENDSEC, ended by the next section or by "0 EOF", is indexed by the
// chunks as by the sequential read, and the drawing opens.
TEST_F(ParallelIndex, EntitiesWithoutEndsecGiveTheSequentialIndex)
{
    std::string good = busy_drawing(60);
    std::size_t end = good.find("  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS");
    ASSERT_NE(end, std::string::npos);
    const std::string cases[] = {good.substr(0, end) + good.substr(end + 11), good.substr(0, end) + "  0\nEOF\n"};
    for (const std::string& bytes : cases) {
        std::string path = scratch().write("open.dxf", bytes);
        expect_same_index(path, shapes, std::size(shapes));
        tuning_guard guard;
        kit_parallel = shapes[1];
        index_picture p = picture(path);
        ASSERT_TRUE(p.opened) << p.detail;
        EXPECT_GT(p.entities.size(), 60u * 15u);
    }
}

TEST_F(ParallelIndex, BrokenDrawingsFailWithTheSequentialError)
{
    std::string good = busy_drawing(30);
    std::size_t entities = good.find("ENTITIES");
    std::size_t middle = entities + (good.find("  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS") - entities) / 2;
    struct broken {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"ends inside an entity", good.substr(0, middle)},
        {"ends without ENDSEC", good.substr(0, good.find("  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS"))},
        {"bad group code", good.substr(0, middle) + "\nX1\nvalue\n" + good.substr(middle)},
        {"code line without a value", good.substr(0, good.find('\n', middle) + 1) + " 10\n"},
    };
    for (const broken& b : cases) {
        SCOPED_TRACE(b.name);
        expect_same_index(scratch().write("broken.dxf", b.bytes), shapes, std::size(shapes));
    }
}

TEST_F(ParallelIndex, RealDrawingsGiveTheSequentialIndex)
{
    std::vector<std::string> files;
    std::string dir;
    if (testdata_folder("acadsharp", dir)) find_dxf(dir, files);
    for (const char* folder : {"/usr/share/librecad", "/usr/share/openscad/testdata/dxf", "/usr/share/assimp/models/DXF",
                               "/usr/share/z88"})
        find_dxf(folder, files);
    if (files.empty()) GTEST_SKIP() << "no test drawings";
    std::sort(files.begin(), files.end());
    const kit_parallel_settings real_shapes[] = {{512, 2048, 4}, {8192, 1024, 3}};
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        expect_same_index(path, real_shapes, std::size(real_shapes));
    }
}

} // namespace
