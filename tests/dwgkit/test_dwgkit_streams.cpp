// dwgkit data streams: XDATA items of every group code, application handles, long items refused whole, text
// style XDATA, UTF-8 texts of newer drawings, and the hatch boundary path stream read as the hatch builders
// read it.
#include "dwgkit_test_util.h"

#include <cmath>
#include <cstring>

namespace {

class Streams : public DwgkitTest, public ::testing::WithParamInterface<bool> {
protected:
    drawing_ptr open(const dxf_builder& b) { return GetParam() ? open_binary(b) : open_ascii(b); }
};

TEST_P(Streams, XdataItemsOfEveryKind)
{
    dxf_builder b("AC1015");
    unsigned long app = b.add_appid("SURVEY");
    b.line(0, 0, 0, 1, 1, 0).xdata("SURVEY");
    b.g(1000, "name=value").g(1002, "{").g(1003, "LAYER1").g(1070, -12).g(1071, 123456789);
    b.point(1010, 1.5, 2.5, 3.5).g(1040, 0.25).g(1041, 7.0).handle_group(1005, 0x2A).g(1004, "0A0B0C");
    b.g(1002, "}").xdata("ACAD").g(1000, "second application");
    drawing_ptr d = open(b);
    ASSERT_TRUE(d) << dwgkit_last_error_detail();
    current_entity e = first_model_entity(d.get());
    ASSERT_NE(e.header.xdblob, nullptr);
    char app_hex[17];
    snprintf(app_hex, sizeof app_hex, "%lX", app);
    std::vector<std::string> expected = {std::string("1001=") + app_hex + ":SURVEY",
                                         "1000=name=value",
                                         "1002={",
                                         "1003=LAYER1",
                                         "1070=-12",
                                         "1071=123456789",
                                         "1010=1.5,2.5,3.5",
                                         "1040=0.25",
                                         "1041=7",
                                         "1005=2A",
                                         "1004=3 bytes",
                                         "1002=}"};
    std::vector<std::string> items = xdata_items(e.header.xdblob);
    ASSERT_EQ(items.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + long(expected.size())), expected);
    // The 1001 item carries the handle of the application's record.
    dwgkit_appid_rec rec;
    dwgkit_appid_rewind(d.get());
    std::string acad;
    while (dwgkit_appid_next(d.get(), &rec))
        if (std::string(rec.name) == "ACAD") acad = hex_of(rec.handle);
    EXPECT_EQ(items[expected.size()], "1001=" + acad + ":ACAD");
}

TEST_P(Streams, XdataTooLongForItsRecordIsRefusedWhole)
{
    dxf_builder b("AC1015");
    b.line(0, 0, 0, 1, 1, 0).xdata("APP").g(1000, "short").g(1000, std::string(3000, 'x')).g(1070, 1);
    drawing_ptr d = open(b);
    ASSERT_TRUE(d);
    current_entity e = first_model_entity(d.get());
    dwgkit_blob* blob = dwgkit_blob_open(e.header.xdblob);
    auto item = std::make_unique<dwgkit_xdata_item>();
    ASSERT_EQ(dwgkit_blob_read_xdata_item(blob, item.get()), 1); // 1001
    ASSERT_EQ(dwgkit_blob_read_xdata_item(blob, item.get()), 1);
    EXPECT_STREQ(item->text, "short");
    EXPECT_EQ(dwgkit_blob_read_xdata_item(blob, item.get()), 0);
    EXPECT_EQ(dwgkit_last_error(), DWGKIT_ERR_XDATA_TOO_LONG);
    EXPECT_EQ(dwgkit_blob_read_xdata_item(blob, item.get()), 0);
    dwgkit_blob_close(blob);
}

TEST_P(Streams, TextStyleXdata)
{
    dxf_builder b("AC1015");
    b.add_style("ARIAL", "arial.ttf");
    b.record_group(1001, "ACAD").record_group(1000, "Arial").record_group(1071, "33554466");
    drawing_ptr d = open(b);
    ASSERT_TRUE(d);
    dwgkit_style_rec style;
    dwgkit_style_rewind(d.get());
    dwgkit_style_next(d.get(), &style);
    ASSERT_EQ(dwgkit_style_next(d.get(), &style), 1);
    ASSERT_STREQ(style.name, "ARIAL");
    std::vector<std::string> items = xdata_items(style.xdblob);
    ASSERT_EQ(items.size(), 3u);
    // The APPID table comes after the STYLE table, and the 1001 item still carries the application's handle.
    dwgkit_appid_rec app;
    dwgkit_appid_rewind(d.get());
    ASSERT_EQ(dwgkit_appid_next(d.get(), &app), 1);
    ASSERT_STREQ(app.name, "ACAD");
    EXPECT_EQ(items[0], "1001=" + hex_of(app.handle) + ":ACAD");
    EXPECT_EQ(items[1], "1000=Arial");
    EXPECT_EQ(items[2], "1071=33554466");
}

TEST_P(Streams, Utf8TextsOfNewerDrawingsComeInTheCodePage)
{
    struct text_case {
        const char* name;
        const char* version;
        std::string in;
        std::string out;
    };
    const text_case cases[] = {
        {"latin letter", "AC1021", "Stra\xC3\x9F" "e \xC3\xA9t\xC3\xA9", "Stra\xDF" "e \xE9t\xE9"},
        {"euro sign", "AC1024", "10 \xE2\x82\xAC", "10 \x80"},
        {"outside the code page", "AC1032", "\xE4\xB8\xAD x", "\\U+4E2D x"},
        {"older drawing: bytes as they are", "AC1018", "\xE9t\xE9", "\xE9t\xE9"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.name);
        dxf_builder b(c.version);
        b.add_layer(c.in, 1);
        b.text(0, 0, 0, 1, c.in, c.in);
        drawing_ptr d = open(b);
        ASSERT_TRUE(d);
        current_entity e = first_model_entity(d.get());
        EXPECT_EQ(std::string(e.body.text.props.text), c.out);
        dwgkit_layer_rec layer;
        ASSERT_EQ(dwgkit_layer_find_by_handle(d.get(), &e.header.layer_handle, &layer), 1);
        EXPECT_EQ(std::string(layer.name), c.out);
    }
}

TEST_P(Streams, LongTextsAreCutAndFlagged)
{
    dxf_builder b("AC1015");
    b.text(0, 0, 0, 1, std::string(300, 'a'));
    drawing_ptr d = open(b);
    ASSERT_TRUE(d);
    current_entity e = first_model_entity(d.get());
    EXPECT_EQ(std::strlen(e.body.text.props.text), 255u);
    EXPECT_TRUE(e.header.flags & DWGKIT_FLAG_TEXT_CUT);
}

// A hatch with a polyline path with bulges, an edge path of every edge type, source objects and seed points.
void build_hatch(dxf_builder& b)
{
    b.entity("HATCH").point(10, 0, 0, 4.5).g(2, "SOLID").g(70, 1).g(71, 1).g(91, 2);
    // Path 1: polyline with bulges, closed, 3 vertices, one source object.
    b.g(92, 2).g(72, 1).g(73, 1).g(93, 3);
    b.point2(10, 0, 0).g(42, 0.0).point2(10, 10, 0).g(42, 1.0).point2(10, 10, 10).g(42, 0.0);
    b.g(97, 1).g(330, "1A");
    // Path 2: line, arc, ellipse and spline edges, no source object.
    b.g(92, 1).g(93, 4);
    b.g(72, 1).point2(10, 0, 0).point2(11, 5, 0);
    b.g(72, 2).point2(10, 5, 5).g(40, 5.0).g(50, 270.0).g(51, 90.0).g(73, 1);
    b.g(72, 3).point2(10, 0, 5).point2(11, 2, 0).g(40, 0.5).g(50, 0.0).g(51, 180.0).g(73, 0);
    b.g(72, 4).g(94, 3).g(73, 1).g(74, 0).g(95, 2).g(96, 2).g(40, 0.0).g(40, 1.0);
    b.point2(10, 1, 1).g(42, 0.5).point2(10, 2, 2).g(42, 2.0);
    b.g(97, 0);
    b.g(75, 0).g(76, 1).g(98, 1).point2(10, 3, 3);
}

TEST_P(Streams, HatchBoundaryPathStream)
{
    const double deg = 0.017453292519943295;
    dxf_builder b("AC1015");
    build_hatch(b);
    drawing_ptr d = open(b);
    ASSERT_TRUE(d) << dwgkit_last_error_detail();
    current_entity e = first_model_entity(d.get());
    ASSERT_EQ(e.header.enttype, dwgkit_type_hatch(d.get()));
    const dwgkit_hatch& h = e.body.hatch;
    EXPECT_EQ(h.path_count, 2);
    EXPECT_EQ(h.elevation, 4.5);
    EXPECT_EQ(h.associative, 1);
    EXPECT_EQ(h.object_count, 1);
    EXPECT_EQ(h.seed_count, 1);
    EXPECT_STREQ(h.pattern_name, "SOLID");

    dwgkit_blob* s = dwgkit_blob_open(h.paths);
    ASSERT_NE(s, nullptr);
    int l;
    short sh;
    unsigned char byte;
    double v, p[2];
    auto expect_long = [&](int value) { ASSERT_EQ(dwgkit_blob_read_long(s, &l), 1); EXPECT_EQ(l, value); };
    auto expect_short = [&](int value) { ASSERT_EQ(dwgkit_blob_read_short(s, &sh), 1); EXPECT_EQ(sh, value); };
    auto expect_double = [&](double value) { ASSERT_EQ(dwgkit_blob_read_double(s, &v), 1); EXPECT_NEAR(v, value, 1e-12); };
    auto expect_point = [&](double x, double y) {
        ASSERT_EQ(dwgkit_blob_read_point2d(s, p), 1);
        EXPECT_EQ(p[0], x);
        EXPECT_EQ(p[1], y);
    };
    auto expect_edge = [&](int type) { ASSERT_EQ(dwgkit_blob_read_byte(s, &byte), 1); EXPECT_EQ(byte, type); };
    // Path 1
    expect_long(2);
    expect_short(1);
    expect_short(1);
    expect_long(3);
    expect_point(0, 0);
    expect_double(0);
    expect_point(10, 0);
    expect_double(1);
    expect_point(10, 10);
    expect_double(0);
    expect_long(1);
    // Path 2
    expect_long(1);
    expect_long(4);
    expect_edge(1);
    expect_point(0, 0);
    expect_point(5, 0);
    expect_edge(2);
    expect_point(5, 5);
    expect_double(5);
    expect_double(270 * deg);
    expect_double(90 * deg);
    expect_short(1);
    expect_edge(3);
    expect_point(0, 5);
    expect_point(2, 0);
    expect_double(0.5);
    expect_double(0);
    expect_double(180 * deg);
    expect_short(0);
    expect_edge(4);
    expect_long(3);
    expect_short(1);
    expect_short(0);
    expect_long(2);
    expect_long(2);
    expect_double(0);
    expect_double(1);
    expect_point(1, 1);
    expect_double(0.5);
    expect_point(2, 2);
    expect_double(2);
    expect_long(0);
    EXPECT_EQ(dwgkit_blob_remaining(s), 0);
    EXPECT_EQ(dwgkit_blob_read_long(s, &l), 0);
    EXPECT_EQ(dwgkit_last_error(), DWGKIT_ERR_END_OF_DATA);
    dwgkit_blob_close(s);

    dwgkit_blob* objects = dwgkit_blob_open(h.objects);
    dwgkit_handle handle;
    ASSERT_EQ(dwgkit_blob_read_handle(objects, &handle), 1);
    EXPECT_EQ(hex_of(handle), "1A");
    EXPECT_EQ(dwgkit_blob_read_handle(objects, &handle), 0);
    dwgkit_blob_close(objects);
    dwgkit_blob* seeds = dwgkit_blob_open(h.seeds);
    ASSERT_EQ(dwgkit_blob_read_point2d(seeds, p), 1);
    EXPECT_EQ(p[0], 3);
    dwgkit_blob_close(seeds);
}

// A view hands out the bytes the typed readers read, passing over them; one beyond the end gives null and
// passes nothing, as a read there does; the view of the whole stream starts where the first view did.
TEST_P(Streams, ViewsOfAStreamAreTheBytesTheReadersRead)
{
    dxf_builder b("AC1015");
    build_hatch(b);
    drawing_ptr d = open(b);
    ASSERT_TRUE(d) << dwgkit_last_error_detail();
    current_entity e = first_model_entity(d.get());
    dwgkit_blob* read = dwgkit_blob_open(e.body.hatch.paths);
    dwgkit_blob* viewed = dwgkit_blob_open(e.body.hatch.paths);
    ASSERT_TRUE(read && viewed);
    const long total = dwgkit_blob_remaining(viewed);
    ASSERT_GT(total, 12);
    // The head of the polyline path (flags, bulges, closed, count), then its vertices (x, y, bulge each).
    const unsigned char* head = dwgkit_blob_view(viewed, 12);
    ASSERT_NE(head, nullptr);
    int flags = 0, count = 0, long_value = 0;
    short bulges = 0, closed = 0, short_value = 0;
    std::memcpy(&flags, head, 4);
    std::memcpy(&bulges, head + 4, 2);
    std::memcpy(&closed, head + 6, 2);
    std::memcpy(&count, head + 8, 4);
    ASSERT_EQ(dwgkit_blob_read_long(read, &long_value), 1);
    EXPECT_EQ(flags, long_value);
    ASSERT_EQ(dwgkit_blob_read_short(read, &short_value), 1);
    EXPECT_EQ(bulges, short_value);
    ASSERT_EQ(dwgkit_blob_read_short(read, &short_value), 1);
    EXPECT_EQ(closed, short_value);
    ASSERT_EQ(dwgkit_blob_read_long(read, &long_value), 1);
    ASSERT_EQ(count, long_value);
    ASSERT_EQ(count, 3);
    const unsigned char* vertices = dwgkit_blob_view(viewed, 24L * count);
    ASSERT_NE(vertices, nullptr);
    for (int k = 0; k < 3 * count; ++k) {
        double value = 0.0, from_view = 0.0;
        ASSERT_EQ(dwgkit_blob_read_double(read, &value), 1);
        std::memcpy(&from_view, vertices + 8 * k, 8);
        EXPECT_EQ(std::memcmp(&value, &from_view, 8), 0) << "double " << k;
    }
    EXPECT_EQ(dwgkit_blob_remaining(viewed), dwgkit_blob_remaining(read));
    // Nothing is passed by a view of no bytes, by one beyond the end or by one of a negative length.
    const long left = dwgkit_blob_remaining(viewed);
    EXPECT_NE(dwgkit_blob_view(viewed, 0), nullptr);
    EXPECT_EQ(dwgkit_blob_view(viewed, left + 1), nullptr);
    EXPECT_EQ(dwgkit_last_error(), DWGKIT_ERR_END_OF_DATA);
    EXPECT_EQ(dwgkit_blob_view(viewed, -1), nullptr);
    EXPECT_EQ(dwgkit_blob_remaining(viewed), left);
    EXPECT_NE(dwgkit_blob_view(viewed, left), nullptr);
    EXPECT_EQ(dwgkit_blob_remaining(viewed), 0);
    EXPECT_EQ(dwgkit_blob_view(nullptr, 1), nullptr);
    // The whole stream without a reader: the bytes the views went over, from the first.
    long length = -1;
    const unsigned char* all = dwgkit_blob_view_all(e.body.hatch.paths, &length);
    EXPECT_EQ(length, total);
    EXPECT_EQ(all, head);
    EXPECT_EQ(dwgkit_blob_view_all(nullptr, &length), nullptr);
    EXPECT_EQ(length, 0);
    dwgkit_blob_close(read);
    dwgkit_blob_close(viewed);
}

TEST_P(Streams, HatchWithBadEdgeTypeStopsItsPathsButReadsTheRest)
{
    dxf_builder b("AC1015");
    b.entity("HATCH").point(10, 0, 0, 0).g(2, "ANSI31").g(70, 0).g(71, 0).g(91, 2);
    b.g(92, 1).g(93, 2).g(72, 9).point2(10, 0, 0).g(72, 1).point2(10, 0, 0).point2(11, 1, 1).g(97, 0);
    b.g(92, 1).g(93, 1).g(72, 1).point2(10, 0, 0).point2(11, 1, 1).g(97, 0);
    b.g(75, 1).g(76, 1).g(52, 45.0).g(41, 2.0).g(98, 0);
    b.line(0, 0, 0, 5, 5, 5);
    drawing_ptr d = open(b);
    ASSERT_TRUE(d);
    std::vector<current_entity> e = read_all(model_list(d.get()));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].body.hatch.pattern_scale, 2.0);
    EXPECT_NEAR(e[0].body.hatch.pattern_angle, 3.14159265358979323846 / 4, 1e-12);
    EXPECT_EQ(e[1].body.line.end.z, 5);
}

TEST_P(Streams, StreamsStayWithTheirListWhileAnotherListIsRead)
{
    dxf_builder b("AC1015");
    b.begin_block("B", 0, 0, 0).lwpolyline({{9, 9, 0}, {8, 8, 0}}, false).end_block();
    b.lwpolyline({{1, 2, 0}, {3, 4, 0}}, false);
    drawing_ptr d = open(b);
    ASSERT_TRUE(d);
    current_entity e = first_model_entity(d.get());
    dwgkit_block_rec block;
    ASSERT_EQ(dwgkit_block_find_by_name(d.get(), "B", &block), 1);
    read_all(dwgkit_open_block_entities(d.get(), &block.handle));
    dwgkit_blob* s = dwgkit_blob_open(e.body.lwpolyline.data);
    double p[2];
    ASSERT_EQ(dwgkit_blob_read_point2d(s, p), 1);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 2);
    dwgkit_blob_close(s);
    EXPECT_EQ(dwgkit_blob_open(nullptr), nullptr);
}

// Little-endian bytes as the hexadecimal text of 310 groups.
struct hex_writer {
    std::string hex;
    void bytes(const void* data, std::size_t n)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        char two[3];
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(two, sizeof two, "%02X", p[i]);
            hex += two;
        }
    }
    void i32(std::int32_t v) { bytes(&v, 4); }
    void f64(double v) { bytes(&v, 8); }
};

TEST_P(Streams, ProxyGraphicsOfOtherClassEntities)
{
    hex_writer w;
    w.i32(8 + 60 + 64);
    w.i32(2);
    w.i32(60); // a polyline of two points
    w.i32(6);
    w.i32(2);
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}) w.f64(v);
    w.i32(64); // a circle: centre, radius, normal
    w.i32(2);
    for (double v : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0}) w.f64(v);
    dxf_builder b("AC1015");
    b.entity("ACAD_PROXY_ENTITY").g(90, 498).g(91, 500).g(92, int(w.hex.size() / 2));
    b.g(310, w.hex.substr(0, 100)).g(310, w.hex.substr(100)); // chunks, as AutoCAD writes them
    b.g(93, 16).g(310, "00112233445566778899AABBCCDDEEFF"); // entity data: not graphics
    drawing_ptr d = open(b);
    ASSERT_TRUE(d);
    current_entity e = first_model_entity(d.get());
    ASSERT_NE(e.header.proxyblob, nullptr);
    dwgkit_blob* blob = dwgkit_blob_open(e.header.proxyblob);
    EXPECT_EQ(dwgkit_blob_remaining(blob), long(w.hex.size() / 2));
    ASSERT_EQ(dwgkit_proxy_begin(blob), 1);
    dwgkit_proxy_primitive primitive;
    ASSERT_EQ(dwgkit_proxy_next_primitive(blob, &primitive), 1);
    EXPECT_EQ(primitive.type, 6);
    EXPECT_EQ(primitive.count, 2);
    double points[6];
    ASSERT_EQ(dwgkit_proxy_read_points(blob, points, 2), 1);
    EXPECT_EQ(points[5], 6.0);
    ASSERT_EQ(dwgkit_proxy_next_primitive(blob, &primitive), 1);
    EXPECT_EQ(primitive.type, 2); // its data is passed over by the next call
    EXPECT_EQ(dwgkit_proxy_next_primitive(blob, &primitive), 0);
    dwgkit_blob_close(blob);
    // The seven known class kinds and the built-in kinds have none.
    dxf_builder plain("AC1015");
    plain.lwpolyline({{0, 0, 0}, {1, 1, 0}}, false).g(92, 4).g(310, "00000000");
    drawing_ptr d2 = open(plain);
    EXPECT_EQ(first_model_entity(d2.get()).header.proxyblob, nullptr);
}

INSTANTIATE_TEST_SUITE_P(AsciiAndBinary, Streams, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "binary" : "ascii"; });

} // namespace
