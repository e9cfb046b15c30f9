// Tests of the streaming .shp/.shx writer: for every shape type, the same objects written by shapelib and by
// the stream give the same bytes in both files (nulls, empty shapes, Z and M, the origin as first vertex,
// enough records to pass the file hooks' window), through shapelib's default hooks and the output set's own.
#include "engine/shp_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/output_set.h"
#include "support/scratch.h"

namespace {

class ShpStreamTest : public ScratchTest {};

// A deterministic sequence of coordinates.
struct sequence {
    std::uint32_t state = 12345;
    double next() {
        state = state * 1103515245u + 12345u;
        return (static_cast<int>(state >> 8 & 0xFFFFF) - 0x80000) / 64.0;
    }
};

bool is_point_type(int type) { return type == SHPT_POINT || type == SHPT_POINTZ || type == SHPT_POINTM; }

// The objects of a case: a null shape and an empty one among shapes of 1 to 9 vertices in 1 to 3 parts,
// Z and M given to every other shape; the first vertex of all at the origin when origin_first.
std::vector<SHPObject *> make_objects(int type, int count, bool origin_first) {
    std::vector<SHPObject *> objects;
    sequence s;
    for (int k = 0; k < count; ++k) {
        if (k % 7 == 3) {
            objects.push_back(SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr));
            continue;
        }
        int n = is_point_type(type) ? 1 : (k % 11 == 5 ? 0 : 1 + k % 9);
        std::vector<double> x(n), y(n), z(n), m(n);
        for (int i = 0; i < n; ++i) {
            x[i] = s.next(), y[i] = s.next(), z[i] = s.next(), m[i] = s.next();
        }
        if (origin_first && k == 0 && n) x[0] = y[0] = 0.0;
        int parts = n >= 3 ? 1 + k % 3 : (n ? 1 : 0);
        std::vector<int> starts(parts), part_types(parts);
        for (int p = 0; p < parts; ++p) {
            starts[p] = p * n / parts;
            part_types[p] = p == 0 ? SHPP_OUTERRING : SHPP_INNERRING;
        }
        bool with_zm = k % 2 == 0;
        objects.push_back(SHPCreateObject(type, -1, parts, parts ? starts.data() : nullptr,
                                          parts ? part_types.data() : nullptr, n, n ? x.data() : nullptr,
                                          n ? y.data() : nullptr, with_zm && n ? z.data() : nullptr,
                                          with_zm && n ? m.data() : nullptr));
    }
    return objects;
}

std::string file_bytes(const std::string &path) {
    std::string text;
    read_text_file(path, text);
    return text;
}

// Writes the objects with shapelib to <folder>/ref.* and with the stream (hooks, null for the defaults) to
// <folder>/ours.*, then compares both files byte for byte.
void expect_same_bytes(const scratch_folder &folder, int type, const std::vector<SHPObject *> &objects,
                       bool output_set_hooks) {
    std::string ref = folder.file("ref"), ours = folder.file("ours.shp");
    SHPHandle shapelib = SHPCreate(ref.c_str(), type);
    ASSERT_NE(shapelib, nullptr);
    for (SHPObject *o : objects) ASSERT_GE(SHPWriteObject(shapelib, -1, o), 0);
    SHPClose(shapelib);
    shp_stream *stream = output_set_hooks ? create_shp_or_report(ours.c_str(), type)
                                          : shp_stream_create(ours.c_str(), type, nullptr);
    ASSERT_NE(stream, nullptr);
    for (std::size_t k = 0; k < objects.size(); ++k)
        ASSERT_EQ(shp_stream_write_object(stream, objects[k]), static_cast<int>(k));
    EXPECT_EQ(shp_stream_record_count(stream), static_cast<int>(objects.size()));
    if (output_set_hooks)
        shp_close_handle(&stream);
    else
        EXPECT_EQ(shp_stream_close(stream), 1);
    for (const char *extension : {".shp", ".shx"}) {
        std::string a = file_bytes(ref + extension), b = file_bytes(folder.file("ours") + extension);
        ASSERT_FALSE(a.empty()) << extension;
        ASSERT_EQ(a.size(), b.size()) << extension;
        std::size_t first = 0;
        while (first < a.size() && a[first] == b[first]) ++first;
        EXPECT_EQ(first, a.size()) << extension << ": first difference at byte " << first;
    }
}

// Every shape type, with few and with many records, with and without the origin first.
TEST_F(ShpStreamTest, SameBytesAsShapelib) {
    const struct {
        int type;
        int count;
        bool origin_first;
    } cases[] = {
        {SHPT_POINT, 40, false},      {SHPT_POINT, 40, true},       {SHPT_POINTZ, 40, false},
        {SHPT_POINTM, 40, true},      {SHPT_ARC, 60, false},        {SHPT_ARC, 60, true},
        {SHPT_ARCZ, 60, false},       {SHPT_ARCM, 60, false},       {SHPT_POLYGON, 60, false},
        {SHPT_POLYGONZ, 60, true},    {SHPT_POLYGONM, 60, false},   {SHPT_MULTIPOINT, 60, false},
        {SHPT_MULTIPOINTZ, 60, true}, {SHPT_MULTIPOINTM, 60, false}, {SHPT_MULTIPATCH, 60, false},
        {SHPT_ARCZ, 30000, false},    {SHPT_POINT, 70000, false},   {SHPT_POLYGON, 0, false},
    };
    for (const auto &c : cases) {
        for (bool hooks : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.count << " records"
                                            << (c.origin_first ? ", origin first" : "")
                                            << (hooks ? ", output set hooks" : ""));
            std::vector<SHPObject *> objects = make_objects(c.type, c.count, c.origin_first);
            expect_same_bytes(scratch(), c.type, objects, hooks);
            for (SHPObject *o : objects) SHPDestroyObject(o);
        }
    }
}

// A drawing whose only records are null shapes, and one whose first record is a null shape.
TEST_F(ShpStreamTest, NullShapesFirstOrOnly) {
    for (int leading_nulls : {3, 1}) {
        SCOPED_TRACE(leading_nulls);
        std::vector<SHPObject *> objects;
        for (int k = 0; k < leading_nulls; ++k)
            objects.push_back(SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr));
        if (leading_nulls == 1) {
            double x[2] = {5, -7}, y[2] = {3, 9};
            objects.push_back(SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr));
        }
        expect_same_bytes(scratch(), SHPT_ARC, objects, false);
        for (SHPObject *o : objects) SHPDestroyObject(o);
    }
}

// Zeros of both signs on the edges of the file's bounds: shapelib moves a bound to every value that is not
// beyond it, so of 0.0 and -0.0 the later one is the file's bound; the header keeps its sign bit. Each
// case is a run of vertices cut into objects of two, every coordinate from the same list.
TEST_F(ShpStreamTest, SignedZerosOnTheBoundsAsShapelibKeepsThem) {
    const double z = 0.0, nz = -0.0;
    const struct {
        const char *name;
        std::vector<double> values;
    } cases[] = {
        {"negative zero after zero", {z, 3, nz, 5, 2, nz}},
        {"zero after negative zero", {nz, -4, z, -1, -2, z}},
        {"zeros on both sides", {7, z, nz, 7, z, nz}},
        {"the origin first, then zeros", {z, z, nz, 1, z, -1, nz, nz}},
        {"negative zero first", {nz, nz, z, z, 2, nz}},
    };
    // Each case also with the coordinate the type does not write taken away from the objects (M from the
    // Z types, Z from the M type), the other's bounds taken in alone.
    for (int type : {SHPT_POLYGONZ, SHPT_ARCM, SHPT_MULTIPOINTZ, SHPT_POINTZ}) {
        for (int without : {0, type == SHPT_ARCM ? int('Z') : int('M')})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << type << ": " << c.name << " without " << without);
            std::vector<SHPObject *> objects;
            const int per_object = is_point_type(type) ? 1 : 2;
            const int n = static_cast<int>(c.values.size());
            for (int first = 0; first + per_object <= n; first += per_object) {
                std::vector<double> x, y, m;
                for (int i = first; i < first + per_object; ++i) {
                    x.push_back(c.values[i]);
                    y.push_back(c.values[n - 1 - i]);
                    m.push_back(c.values[(i + 1) % n]);
                }
                SHPObject *o = SHPCreateObject(type, -1, 0, nullptr, nullptr, per_object, x.data(), y.data(),
                                               m.data(), m.data());
                double *&dropped = without == 'Z' ? o->padfZ : o->padfM;
                if (without) {
                    std::free(dropped);
                    dropped = nullptr;
                    if (without == 'M') o->bMeasureIsUsed = 0;
                }
                objects.push_back(o);
            }
            expect_same_bytes(scratch(), type, objects, false);
            for (SHPObject *o : objects) SHPDestroyObject(o);
        }
    }
}

// Hooks of which one write fails, the one after a count of them has been made (every later one works, so
// that only the failed write itself can show the failure); the count of writes made is kept.
int writes_left = 0, writes_made = 0;
SAOffset counted_write(void *p, SAOffset size, SAOffset count, SAFile file) {
    ++writes_made;
    if (writes_left-- == 0) return 0;
    return static_cast<SAOffset>(std::fwrite(p, static_cast<size_t>(size), static_cast<size_t>(count),
                                             reinterpret_cast<std::FILE *>(file)));
}
void ignore_error(const char *) {}
const SAHooks *failing_hooks() {
    static SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FWrite = counted_write;
    hooks.Error = ignore_error;
    return &hooks;
}

// A write that fails, wherever it falls (a header, the records handed on together, the index entries, the
// last records at the close), is never reported as success: a record from it on is refused or the close
// fails. Records enough for many writes of each file.
TEST_F(ShpStreamTest, AFailedWriteIsReportedWhereverItFalls) {
    std::vector<SHPObject *> objects = make_objects(SHPT_ARC, 3000, false);
    // The writes of a run without failures.
    writes_left = 1 << 30;
    writes_made = 0;
    shp_stream *clean = shp_stream_create(scratch_file("clean").c_str(), SHPT_ARC, failing_hooks());
    ASSERT_NE(clean, nullptr);
    for (SHPObject *o : objects) ASSERT_GE(shp_stream_write_object(clean, o), 0);
    ASSERT_EQ(shp_stream_close(clean), 1);
    const int total = writes_made;
    ASSERT_GT(total, 10);
    for (int failing = 0; failing < total; ++failing) {
        SCOPED_TRACE(testing::Message() << "write " << failing << " of " << total << " fails");
        writes_left = failing;
        shp_stream *stream = shp_stream_create(scratch_file("failing").c_str(), SHPT_ARC, failing_hooks());
        if (!stream) continue;  // a header of the empty files failed: nothing to report later
        bool refused = false;
        for (SHPObject *o : objects) refused = shp_stream_write_object(stream, o) < 0 || refused;
        bool closed = shp_stream_close(stream) == 1;
        EXPECT_TRUE(refused || !closed);
    }
    for (SHPObject *o : objects) SHPDestroyObject(o);
}

// An object of another type than the file's is refused and leaves the file as it was; a folder that does
// not exist gives no stream.
TEST_F(ShpStreamTest, RefusedObjectAndMissingFolder) {
    shp_stream *stream = shp_stream_create(scratch_file("points").c_str(), SHPT_POINT, nullptr);
    ASSERT_NE(stream, nullptr);
    double x[2] = {1, 2}, y[2] = {3, 4};
    SHPObject *line = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
    EXPECT_EQ(shp_stream_write_object(stream, line), -1);
    SHPDestroyObject(line);
    SHPObject *point = SHPCreateSimpleObject(SHPT_POINT, 1, x, y, nullptr);
    EXPECT_EQ(shp_stream_write_object(stream, point), 0);
    SHPDestroyObject(point);
    EXPECT_EQ(shp_stream_record_count(stream), 1);
    EXPECT_EQ(shp_stream_close(stream), 1);
    EXPECT_EQ(file_bytes(scratch_file("points.shx")).size(), 108u);
    EXPECT_EQ(file_bytes(scratch_file("points.shp")).size(), 128u);
    EXPECT_EQ(shp_stream_create(scratch_file("no/such/folder/x.shp").c_str(), SHPT_POINT, nullptr), nullptr);
}

}  // namespace
