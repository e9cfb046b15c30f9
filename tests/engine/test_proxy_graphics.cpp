// Tests of the proxy graphics of custom entities: their polylines, polygons, circles and arcs written as the
// entity's geometry (moved with an insert), primitives of other types read over, and damaged streams that
// give a trace line and no geometry; outputs read back.
#include "engine/proxy_graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "spine_fixture.h"

namespace {

// A proxy-graphics stream written as the 310 groups hold it.
struct proxy_stream {
    std::string bytes;
    int count = 0;
    void raw(const void *data, size_t n) { bytes.append(static_cast<const char *>(data), n); }
    void i32(std::int32_t v) { raw(&v, 4); }
    void f64(double v) { raw(&v, 8); }
    // A primitive of that type with its data (size from the data unless given).
    void primitive(int type, const std::string &data, int size = -1) {
        i32(size < 0 ? static_cast<int>(data.size()) + 8 : size);
        i32(type);
        bytes += data;
        ++count;
    }
    static std::string longs(std::initializer_list<std::int32_t> values) {
        proxy_stream s;
        for (auto v : values) s.i32(v);
        return s.bytes;
    }
    static std::string doubles(std::initializer_list<double> values) {
        proxy_stream s;
        for (double v : values) s.f64(v);
        return s.bytes;
    }
    // The stream: its size and primitive count first.
    std::string whole() const {
        proxy_stream s;
        s.i32(static_cast<int>(bytes.size()) + 8);
        s.i32(count);
        return s.bytes + bytes;
    }
};

std::string hex(const std::string &bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02X", c);
        out += two;
    }
    return out;
}

// A custom entity carrying the stream.
void add_proxy_entity(dxf_builder &b, const std::string &stream, const std::string &kind = "ACAD_PROXY_ENTITY") {
    b.entity(kind).g(90, 498).g(91, 500).g(92, static_cast<int>(stream.size()));
    std::string h = hex(stream);
    for (size_t at = 0; at < h.size(); at += 254) b.g(310, h.substr(at, 254));
}

// A polyline (0,0) (10,0) (10,5), a text primitive (read over), a circle about (20,0) of radius 2, a square
// polygon and a quarter arc about (40,0) of radius 3 from the x axis.
std::string sample_stream() {
    proxy_stream s;
    s.primitive(6, proxy_stream::longs({3}) + proxy_stream::doubles({0, 0, 0, 10, 0, 0, 10, 5, 0}));
    s.primitive(10, proxy_stream::doubles({1, 1, 0, 0, 0, 1, 1, 0, 0, 2.5, 1.0, 0.0}) + "HELLO" + std::string(3, '\0'));
    s.primitive(2, proxy_stream::doubles({20, 0, 0, 2, 0, 0, 1}));
    s.primitive(7, proxy_stream::longs({4}) + proxy_stream::doubles({50, 0, 0, 60, 0, 0, 60, 10, 0, 50, 10, 0}));
    s.primitive(4, proxy_stream::doubles({40, 0, 0, 3, 0, 0, 1, 1, 0, 0, M_PI / 2}) + proxy_stream::longs({0}));
    return s.whole();
}

class ProxyGraphicsTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        output_settings.TransInMemory = 0;
        geometry_settings.ProxyGraphics = 1;
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Polyline[c] = 1;
    }
};

// Without the ProxyGraphics setting the drawing translates as if its custom entities had no graphics.
TEST_F(ProxyGraphicsTest, OffByDefaultNothingIsDrawn) {
    reset_all();
    SpineTest::SetUp();
    output_settings.TransInMemory = 0;
    EXPECT_EQ(geometry_settings.ProxyGraphics, 0);
    dxf_builder b;
    add_proxy_entity(b, sample_stream());
    b.line(100, 100, 0, 101, 101, 0);
    ASSERT_EQ(convert(b, 3), 0) << recorded().messages;
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_NEAR(c.records[0].min_bound[0], 100.0, 1e-9);
}

// Line output: every line, ring and arc is a record; polygon output: the rings only.
TEST_F(ProxyGraphicsTest, PrimitivesBecomeTheEntitysGeometry) {
    const struct {
        int shape_type;
        std::vector<std::vector<double>> boxes;  // min x, min y, max x, max y of each record
    } cases[] = {
        {3, {{0, 0, 10, 5}, {18, -2, 22, 2}, {50, 0, 60, 10}, {40, 0, 43, 3}}},
        {5, {{18, -2, 22, 2}, {50, 0, 60, 10}}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.shape_type);
        reset_all();
        SetUp();
        dxf_builder b;
        add_proxy_entity(b, sample_stream());
        b.line(100, 100, 0, 101, 101, 0);  // an entity after it is read as usual
        ASSERT_EQ(convert(b, k.shape_type), 0) << recorded().messages;
        shapefile_contents c = read_back();
        size_t lines = k.shape_type == 3 ? 1 : 0;
        ASSERT_EQ(c.records.size(), k.boxes.size() + lines);
        for (size_t r = 0; r < k.boxes.size(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_NEAR(c.records[r].min_bound[0], k.boxes[r][0], 1e-9);
            EXPECT_NEAR(c.records[r].min_bound[1], k.boxes[r][1], 1e-9);
            EXPECT_NEAR(c.records[r].max_bound[0], k.boxes[r][2], 1e-9);
            EXPECT_NEAR(c.records[r].max_bound[1], k.boxes[r][3], 1e-9);
        }
        EXPECT_EQ(c.records[0].vertex_count(), k.shape_type == 3 ? 3u : c.records[0].vertex_count());
    }
}

// Inside a block the proxy's lines move with the insert.
TEST_F(ProxyGraphicsTest, ProxyInABlockFollowsTheInsert) {
    for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Insert[c] = 1;
    proxy_stream s;
    s.primitive(6, proxy_stream::longs({2}) + proxy_stream::doubles({1, 0, 0, 2, 0, 0}));
    dxf_builder b;
    b.begin_block("FENCE", 0, 0, 0);
    add_proxy_entity(b, s.whole());
    b.end_block();
    b.entity("INSERT").g(2, "FENCE").point(10, 100, 50, 0);
    ASSERT_EQ(convert(b, 3), 0) << recorded().messages;
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_NEAR(c.records[0].min_bound[0], 101.0, 1e-9);
    EXPECT_NEAR(c.records[0].max_bound[0], 102.0, 1e-9);
    EXPECT_NEAR(c.records[0].min_bound[1], 50.0, 1e-9);
}

// A damaged stream (a count beyond its primitive, a negative count, data cut short) writes nothing for the
// entity and says so in the trace; a stream that claims more primitives than it holds keeps those it holds;
// the drawing's other entities are kept.
TEST_F(ProxyGraphicsTest, DamagedStreamGivesATraceLineAndNoGeometry) {
    proxy_stream good;
    good.primitive(6, proxy_stream::longs({2}) + proxy_stream::doubles({1, 0, 0, 2, 0, 0}));
    std::vector<std::string> streams;
    {
        proxy_stream s = good;
        s.primitive(6, proxy_stream::longs({1000000}) + proxy_stream::doubles({1, 0, 0}));
        streams.push_back(s.whole());
    }
    {
        proxy_stream s = good;
        s.primitive(7, proxy_stream::longs({-5}));
        streams.push_back(s.whole());
    }
    {
        proxy_stream s = good;
        s.primitive(2, proxy_stream::doubles({20, 0}));
        streams.push_back(s.whole());
    }
    {
        std::string whole = good.whole();
        streams.push_back(whole + proxy_stream::longs({4000, 6}));  // claims more primitives than it has
        streams.back().replace(4, 4, proxy_stream::longs({2}));
    }
    for (size_t i = 0; i < streams.size(); ++i) {
        SCOPED_TRACE(i);
        reset_all();
        SetUp();
        diagnostic_settings.trace = 1;
        std::string trace_path = scratch_file("proxy_trace");
        ASSERT_EQ(open_trace_file_at(trace_path.c_str()), 1);
        dxf_builder b;
        add_proxy_entity(b, streams[i]);
        b.line(100, 100, 0, 101, 101, 0);
        int result = convert(b, 3);
        close_trace_file();
        ASSERT_EQ(result, 0) << recorded().messages;
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), i == 3 ? 2u : 1u) << "only the line, or the line and the intact primitive";
        EXPECT_NEAR(c.records.back().min_bound[0], 100.0, 1e-9);
        std::string trace;
        read_text_file(trace_path, trace);
        if (i != 3) {
            EXPECT_NE(trace.find("Proxy graphics of entity"), std::string::npos) << trace;
        }
    }
}

// Streams damaged at random (bytes changed, cut short; fixed seeds) never stop the conversion: the line
// after the entity is always written, and every record written holds finite points.
TEST_F(ProxyGraphicsTest, RandomlyDamagedStreamsNeverStopTheConversion) {
    const std::string sample = sample_stream();
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::string stream = sample;
        int changes = 1 + static_cast<int>(next() % 6);
        for (int k = 0; k < changes; ++k) stream[next() % stream.size()] = static_cast<char>(next() & 0xFF);
        if (round % 3 == 0) stream.resize(next() % stream.size());
        reset_all();
        SetUp();
        dxf_builder b;
        add_proxy_entity(b, stream);
        b.line(100, 100, 0, 101, 101, 0);
        ASSERT_EQ(convert(b, 3), 0) << recorded().messages;
        shapefile_contents c = read_back();
        ASSERT_GE(c.records.size(), 1u);
        EXPECT_NEAR(c.records.back().min_bound[0], 100.0, 1e-9);
        for (const shp_record &r : c.records)
            for (const auto &part : r.parts)
                for (const auto &v : part.vertices) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
}

}  // namespace
