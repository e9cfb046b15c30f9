// dwgkit entity records: every kind's body fields from a one-entity drawing, the same in ASCII (any line
// end) and binary DXF, with angles in radians and the header's common fields.
#include "dwgkit_test_util.h"

#include <cmath>
#include <functional>

namespace {

constexpr double PI = 3.14159265358979323846;

struct entity_case {
    const char* name;
    const char* version;                                   // drawing version the kind exists in
    std::function<void(dxf_builder&)> build;              // writes the entity (first in model space)
    std::function<void(const current_entity&, dwgkit_drawing*)> check;
};

void near(double actual, double expected) { EXPECT_NEAR(actual, expected, 1e-12); }
void near3(const dwgkit_point& p, double x, double y, double z)
{
    near(p.x, x);
    near(p.y, y);
    near(p.z, z);
}

std::vector<double> stream_doubles(dwgkit_blobref ref)
{
    std::vector<double> out;
    dwgkit_blob* blob = dwgkit_blob_open(ref);
    double v;
    while (blob && dwgkit_blob_read_double(blob, &v)) out.push_back(v);
    dwgkit_blob_close(blob);
    return out;
}

const entity_case cases[] = {
    {"line", "AC1009", [](dxf_builder& b) { b.line(1, 2, 3, 4, 5, 6); },
     [](const current_entity& e, dwgkit_drawing*) {
         EXPECT_EQ(e.header.enttype, DWGKIT_LINE);
         near3(e.body.line.start, 1, 2, 3);
         near3(e.body.line.end, 4, 5, 6);
     }},
    {"point with angle", "AC1009", [](dxf_builder& b) { b.point_entity(7, 8, 9).g(50, 90.0); },
     [](const current_entity& e, dwgkit_drawing*) {
         EXPECT_EQ(e.header.enttype, DWGKIT_POINT);
         near3(e.body.point.location, 7, 8, 9);
         near(e.body.point.x_angle, PI / 2);
     }},
    {"circle", "AC1009", [](dxf_builder& b) { b.circle(1, 1, 0, 2.5); },
     [](const current_entity& e, dwgkit_drawing*) {
         EXPECT_EQ(e.header.enttype, DWGKIT_CIRCLE);
         near3(e.body.circle.centre, 1, 1, 0);
         near(e.body.circle.radius, 2.5);
     }},
    {"arc angles in radians", "AC1009", [](dxf_builder& b) { b.arc(0, 0, 0, 3, 45, 270); },
     [](const current_entity& e, dwgkit_drawing*) {
         EXPECT_EQ(e.header.enttype, DWGKIT_ARC);
         near(e.body.arc.radius, 3);
         near(e.body.arc.start_angle, PI / 4);
         near(e.body.arc.end_angle, 1.5 * PI);
     }},
    {"solid triangle repeats corner 3", "AC1009",
     [](dxf_builder& b) { b.entity("SOLID").point(10, 0, 0, 0).point(11, 1, 0, 0).point(12, 0, 1, 0); },
     [](const current_entity& e, dwgkit_drawing*) {
         EXPECT_EQ(e.header.enttype, DWGKIT_SOLID);
         near3(e.body.corners.corner[3], 0, 1, 0);
     }},
    {"trace", "AC1009",
     [](dxf_builder& b) {
         b.entity("TRACE").point(10, 0, 0, 0).point(11, 1, 0, 0).point(12, 0, 1, 0).point(13, 1, 1, 0);
     },
     [](const current_entity& e, dwgkit_drawing*) {
         EXPECT_EQ(e.header.enttype, DWGKIT_TRACE);
         near3(e.body.corners.corner[3], 1, 1, 0);
     }},
    {"3dface with invisible edges", "AC1009",
     [](dxf_builder& b) {
         b.entity("3DFACE").point(10, 0, 0, 1).point(11, 1, 0, 2).point(12, 1, 1, 3).point(13, 0, 1, 4).g(70, 5);
     },
     [](const current_entity& e, dwgkit_drawing*) {
         EXPECT_EQ(e.header.enttype, DWGKIT_3DFACE);
         near3(e.body.corners.corner[2], 1, 1, 3);
         EXPECT_EQ(e.body.corners.invisible_edges, 5);
     }},
    {"ellipse", "AC1015",
     [](dxf_builder& b) {
         b.entity("ELLIPSE").point(10, 5, 5, 0).point(11, 2, 0, 0).g(40, 0.5).g(41, 0.0).g(42, PI);
     },
     [](const current_entity& e, dwgkit_drawing*) {
         EXPECT_EQ(e.header.enttype, DWGKIT_ELLIPSE);
         near3(e.body.ellipse.major_axis, 2, 0, 0);
         near(e.body.ellipse.axis_ratio, 0.5);
         near(e.body.ellipse.end_param, PI);
     }},
    {"rational spline stream", "AC1015",
     [](dxf_builder& b) {
         b.entity("SPLINE").g(70, 4).g(71, 2).g(72, 6).g(73, 3).g(74, 0);
         for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) b.g(40, k);
         b.point(10, 0, 0, 0).g(41, 1.0).point(10, 1, 1, 0).g(41, 0.5).point(10, 2, 0, 0).g(41, 1.0);
     },
     [](const current_entity& e, dwgkit_drawing*) {
         const dwgkit_spline& s = e.body.spline;
         EXPECT_EQ(s.degree, 2);
         EXPECT_EQ(s.knot_count, 6);
         EXPECT_EQ(s.control_count, 3);
         EXPECT_EQ(s.fit_count, 0);
         std::vector<double> expected = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0.5, 2, 0, 0, 1};
         EXPECT_EQ(stream_doubles(s.data), expected);
     }},
    {"spline of fit points", "AC1015",
     [](dxf_builder& b) {
         b.entity("SPLINE").g(70, 8).g(71, 3).g(74, 2).point(12, 1, 0, 0).point(13, 0, 1, 0);
         b.point(11, 0, 0, 0).point(11, 5, 5, 1);
     },
     [](const current_entity& e, dwgkit_drawing*) {
         const dwgkit_spline& s = e.body.spline;
         EXPECT_EQ(s.fit_count, 2);
         EXPECT_EQ(s.control_count, 0);
         near3(s.start_tangent, 1, 0, 0);
         EXPECT_EQ(stream_doubles(s.data), (std::vector<double>{0, 0, 0, 5, 5, 1}));
     }},
    {"text with its property block", "AC1009",
     [](dxf_builder& b) {
         b.add_style("ROMANS", "romans.shx");
        b.text(1, 2, 3, 2.5, "Hello").g(50, 30.0).g(41, 0.8).g(72, 1).g(73, 2).point(11, 6, 2, 0).g(7, "ROMANS");
     },
     [](const current_entity& e, dwgkit_drawing* d) {
         const dwgkit_text& t = e.body.text;
         EXPECT_EQ(e.header.enttype, DWGKIT_TEXT);
         EXPECT_STREQ(t.props.text, "Hello");
         near(t.props.height, 2.5);
         near(t.props.rotation, PI / 6);
         near(t.props.width_factor, 0.8);
         EXPECT_EQ(t.props.hjust, 1);
         EXPECT_EQ(t.props.vjust, 2);
         near3(t.props.alignment, 6, 2, 0);
         dwgkit_style_rec style;
         ASSERT_EQ(dwgkit_style_find_by_handle(d, &t.props.style_handle, &style), 1);
         EXPECT_STREQ(style.name, "ROMANS");
     }},
    {"text without style or alignment point", "AC1009", [](dxf_builder& b) { b.text(4, 5, 6, 1, "x"); },
     [](const current_entity& e, dwgkit_drawing* d) {
         const dwgkit_text& t = e.body.text;
         near3(t.props.alignment, 4, 5, 6);
         near(t.props.width_factor, 1.0);
         dwgkit_style_rec style;
         ASSERT_EQ(dwgkit_style_find_by_handle(d, &t.props.style_handle, &style), 1);
         EXPECT_STREQ(style.name, "STANDARD");
     }},
    {"polyline header", "AC1009",
     [](dxf_builder& b) {
         b.entity("POLYLINE").g(66, 1).point(10, 0, 0, 7.5).g(70, 17).g(40, 0.5).g(41, 1.5).g(71, 3).g(72, 4);
         b.entity("VERTEX").point(10, 1, 1, 0).g(70, 64);
         b.entity("SEQEND");
     },
     [](const current_entity& e, dwgkit_drawing*) {
         const dwgkit_polyline& p = e.body.polyline;
         EXPECT_EQ(p.flags, 17);
         near(p.elevation, 7.5);
         near(p.default_start_width, 0.5);
         near(p.default_end_width, 1.5);
         EXPECT_EQ(p.mesh_m, 3);
         EXPECT_EQ(p.mesh_n, 4);
     }},
    {"insert with scale and rotation", "AC1009",
     [](dxf_builder& b) {
         b.begin_block("B1", 0, 0, 0).line(0, 0, 0, 1, 0, 0).end_block();
         b.insert("B1", 10, 20, 0);
         b.g(41, 2.0).g(42, 3.0).g(50, 180.0);
     },
     [](const current_entity& e, dwgkit_drawing* d) {
         const dwgkit_insert& i = e.body.insert;
         EXPECT_EQ(e.header.enttype, DWGKIT_INSERT);
         near3(i.f.insertion, 10, 20, 0);
         near3(i.f.scale, 2, 3, 1);
         near(i.f.rotation, PI);
         EXPECT_EQ(i.f.attribs_follow, 0);
         EXPECT_STREQ(i.block_name, "B1");
         dwgkit_block_rec block;
         ASSERT_EQ(dwgkit_block_find_by_handle(d, &i.f.block_handle, &block), 1);
         EXPECT_STREQ(block.name, "B1");
     }},
    {"dimension reads like an insert", "AC1015",
     [](dxf_builder& b) {
         b.begin_block("*D1", 0, 0, 0).line(0, 0, 0, 1, 0, 0).end_block();
         b.entity("DIMENSION").g(2, "*D1").point(10, 1, 1, 0).point(11, 2, 2, 0).point(12, 3, 4, 0).g(70, 32);
     },
     [](const current_entity& e, dwgkit_drawing* d) {
         const dwgkit_dimension& m = e.body.dimension;
         EXPECT_EQ(e.header.enttype, DWGKIT_DIMENSION);
         near3(m.f.insertion, 3, 4, 0);
         near3(m.f.scale, 1, 1, 1);
         dwgkit_block_rec block;
         ASSERT_EQ(dwgkit_block_find_by_handle(d, &m.f.block_handle, &block), 1);
         EXPECT_STREQ(block.name, "*D1");
     }},
    {"lwpolyline stream and flags", "AC1015",
     [](dxf_builder& b) { b.lwpolyline({{0, 0, 0}, {1, 0, 1}, {1, 1, 0}}, true).g(38, 2.0); },
     [](const current_entity& e, dwgkit_drawing* d) {
         const dwgkit_lwpolyline& l = e.body.lwpolyline;
         EXPECT_EQ(e.header.enttype, dwgkit_type_lwpolyline(d));
         EXPECT_EQ(l.vertex_count, 3);
         EXPECT_EQ(l.flags, DWGKIT_LWPLINE_HAS_BULGES | DWGKIT_LWPLINE_CLOSED);
         near(l.elevation, 2.0);
         EXPECT_EQ(stream_doubles(l.data), (std::vector<double>{0, 0, 0, 1, 0, 1, 1, 1, 0}));
     }},
    {"lwpolyline widths", "AC1015",
     [](dxf_builder& b) {
         b.entity("LWPOLYLINE").g(90, 2).g(70, 0).g(43, 0.25).point2(10, 0, 0).g(40, 1.0).g(41, 2.0).point2(10, 5, 5);
     },
     [](const current_entity& e, dwgkit_drawing*) {
         const dwgkit_lwpolyline& l = e.body.lwpolyline;
         EXPECT_EQ(l.flags, DWGKIT_LWPLINE_CONSTANT_WIDTH | DWGKIT_LWPLINE_HAS_WIDTHS);
         near(l.constant_width, 0.25);
         EXPECT_EQ(stream_doubles(l.data), (std::vector<double>{0, 0, 1, 2, 5, 5, 0, 0}));
     }},
    {"mtext pieces", "AC1015",
     [](dxf_builder& b) { b.entity("MTEXT").point(10, 1, 2, 0).g(40, 3.0).g(3, "first part ").g(1, "last"); },
     [](const current_entity& e, dwgkit_drawing*) {
         const dwgkit_mtext& m = e.body.mtext;
         EXPECT_EQ(e.header.enttype, DWGKIT_MTEXT);
         EXPECT_EQ(m.text_length, 15);
         dwgkit_blob* blob = dwgkit_blob_open(m.text);
         char piece[256];
         ASSERT_EQ(dwgkit_blob_read_text(blob, piece, sizeof piece), 15);
         EXPECT_STREQ(piece, "first part last");
         EXPECT_EQ(dwgkit_blob_read_text(blob, piece, sizeof piece), 0);
         dwgkit_blob_close(blob);
     }},
    {"leader vertices", "AC1015",
     [](dxf_builder& b) { b.entity("LEADER").g(76, 2).point(10, 0, 0, 0).point(10, 3, 4, 5); },
     [](const current_entity& e, dwgkit_drawing*) {
         EXPECT_EQ(e.body.leader.vertex_count, 2);
         EXPECT_EQ(stream_doubles(e.body.leader.data), (std::vector<double>{0, 0, 0, 3, 4, 5}));
     }},
    {"attrib after insert", "AC1009",
     [](dxf_builder& b) {
         b.begin_block("B", 0, 0, 0).line(0, 0, 0, 1, 1, 0).end_block();
         b.insert("B", 1, 1, 0, {{"TAG1", "value one"}});
     },
     [](const current_entity& e, dwgkit_drawing*) { EXPECT_EQ(e.body.insert.f.attribs_follow, 1); }},
    {"region data stream", "AC1015",
     [](dxf_builder& b) { b.entity("REGION").g(70, 1).g(1, "abc").g(3, "def"); },
     [](const current_entity& e, dwgkit_drawing*) {
         EXPECT_EQ(e.header.enttype, DWGKIT_REGION);
         EXPECT_EQ(e.body.acis.line_count, 2);
         char text[64];
         dwgkit_blob* blob = dwgkit_blob_open(e.body.acis.data);
         dwgkit_blob_read_text(blob, text, sizeof text);
         dwgkit_blob_close(blob);
         EXPECT_STREQ(text, "abc\ndef\n");
     }},
    {"ray and xline", "AC1015", [](dxf_builder& b) { b.entity("XLINE").point(10, 1, 1, 0).point(11, 0, 1, 0); },
     [](const current_entity& e, dwgkit_drawing*) {
         EXPECT_EQ(e.header.enttype, DWGKIT_XLINE);
         near3(e.body.ray.direction, 0, 1, 0);
     }},
    {"rtext class", "AC1015",
     [](dxf_builder& b) { b.entity("RTEXT").point(10, 1, 2, 0).g(50, 90.0).g(40, 2.0).g(1, "$(getvar)"); },
     [](const current_entity& e, dwgkit_drawing* d) {
         EXPECT_EQ(e.header.enttype, dwgkit_type_rtext(d));
         near(e.body.rtext.rotation, PI / 2);
         EXPECT_STREQ(e.body.rtext.text, "$(getvar)");
     }},
    {"arcalignedtext class", "AC1015",
     [](dxf_builder& b) { b.entity("ARCALIGNEDTEXT").point(10, 1, 2, 0).g(40, 5.0).g(42, 0.5).g(1, "ARC"); },
     [](const current_entity& e, dwgkit_drawing* d) {
         EXPECT_EQ(e.header.enttype, dwgkit_type_arcalignedtext(d));
         near(e.body.arcalignedtext.text_size, 0.5);
         EXPECT_STREQ(e.body.arcalignedtext.text, "ARC");
     }},
    {"polyface face record", "AC1009",
     [](dxf_builder& b) {
         b.entity("POLYLINE").g(66, 1).g(70, 64).g(71, 4).g(72, 1);
         b.entity("VERTEX").point(10, 0, 0, 0).g(70, 128).g(71, 1).g(72, -2).g(73, 3);
         b.entity("SEQEND");
     },
     [](const current_entity& e, dwgkit_drawing* d) {
         std::vector<current_entity> all = read_all(model_list(d));
         ASSERT_EQ(all.size(), 3u);
         const dwgkit_vertex& v = all[1].body.vertex;
         EXPECT_EQ(v.flags, 128);
         EXPECT_EQ(v.index_count, 3);
         EXPECT_EQ(v.index[1], -2);
         EXPECT_EQ(v.index[3], 0);
     }},
    {"attdef with prompt", "AC1009",
     [](dxf_builder& b) {
         b.begin_block("B", 0, 0, 0);
         b.entity("ATTDEF").point(10, 1, 1, 0).g(40, 2.0).g(1, "dflt").g(3, "Enter value").g(2, "TAG").g(70, 1).g(74, 3);
         b.end_block();
     },
     [](const current_entity&, dwgkit_drawing* d) {
         dwgkit_block_rec block;
         ASSERT_EQ(dwgkit_block_find_by_name(d, "B", &block), 1);
         std::vector<current_entity> all = read_all(dwgkit_open_block_entities(d, &block.handle));
         ASSERT_EQ(all.size(), 3u);
         const dwgkit_attrib& a = all[1].body.attrib;
         EXPECT_EQ(all[1].header.enttype, DWGKIT_ATTDEF);
         EXPECT_STREQ(a.tag, "TAG");
         EXPECT_STREQ(a.prompt, "Enter value");
         EXPECT_STREQ(a.props.text, "dflt");
         EXPECT_EQ(a.flags, 1);
         EXPECT_EQ(a.props.vjust, 3);
     }},
    {"mline stream", "AC1015",
     [](dxf_builder& b) {
         b.entity("MLINE").g(40, 1.0).g(70, 0).g(71, 1).g(72, 2).g(73, 1).point(10, 0, 0, 0);
         for (double x : {0.0, 10.0})
             b.point(11, x, 0, 0).point(12, 1, 0, 0).point(13, 0, 1, 0).g(74, 2).g(41, 0.0).g(41, 1.0).g(75, 0);
     },
     [](const current_entity& e, dwgkit_drawing*) {
         const dwgkit_mline& m = e.body.mline;
         EXPECT_EQ(e.header.enttype, DWGKIT_MLINE);
         EXPECT_EQ(m.vertex_count, 2);
         EXPECT_EQ(m.element_count, 1);
         // Per vertex: three points, then per element (short 2, two doubles) and (short 0).
         dwgkit_blob* s = dwgkit_blob_open(m.data);
         double p[3], v;
         short n;
         for (int vertex = 0; vertex < 2; ++vertex) {
             ASSERT_EQ(dwgkit_blob_read_point3d(s, p), 1);
             EXPECT_EQ(p[0], vertex * 10.0);
             dwgkit_blob_read_point3d(s, p);
             dwgkit_blob_read_point3d(s, p);
             ASSERT_EQ(dwgkit_blob_read_short(s, &n), 1);
             EXPECT_EQ(n, 2);
             dwgkit_blob_read_double(s, &v);
             dwgkit_blob_read_double(s, &v);
             EXPECT_EQ(v, 1.0);
             ASSERT_EQ(dwgkit_blob_read_short(s, &n), 1);
             EXPECT_EQ(n, 0);
         }
         EXPECT_EQ(dwgkit_blob_remaining(s), 0);
         dwgkit_blob_close(s);
     }},
    {"image clip boundary", "AC1015",
     [](dxf_builder& b) {
         b.entity("IMAGE").point(10, 1, 2, 0).point(11, 0.5, 0, 0).point(12, 0, 0.5, 0).point2(13, 640, 480);
         b.g(70, 7).g(280, 1).g(71, 1).g(91, 2).point2(14, -0.5, -0.5).point2(14, 639.5, 479.5);
     },
     [](const current_entity& e, dwgkit_drawing* d) {
         const dwgkit_image& i = e.body.image;
         EXPECT_EQ(e.header.enttype, dwgkit_type_image(d));
         EXPECT_EQ(i.size_u, 640);
         EXPECT_EQ(i.size_v, 480);
         EXPECT_EQ(i.clip_count, 2);
         EXPECT_EQ(stream_doubles(i.clip), (std::vector<double>{-0.5, -0.5, 639.5, 479.5}));
     }},
    {"shape, tolerance and viewport", "AC1015",
     [](dxf_builder& b) {
         b.entity("SHAPE").point(10, 1, 1, 0).g(40, 2.0).g(2, "BOX").g(50, 45.0);
         b.entity("TOLERANCE").point(10, 2, 2, 0).point(11, 1, 0, 0).g(1, "{\\Fgdt;j}");
         b.entity("VIEWPORT").point(10, 5, 5, 0).g(40, 10.0).g(41, 8.0).g(68, 1).g(69, 2);
     },
     [](const current_entity& e, dwgkit_drawing* d) {
         EXPECT_EQ(e.header.enttype, DWGKIT_SHAPE);
         EXPECT_STREQ(e.body.shape.name, "BOX");
         near(e.body.shape.rotation, PI / 4);
         std::vector<current_entity> all = read_all(model_list(d));
         ASSERT_EQ(all.size(), 3u);
         EXPECT_EQ(all[1].header.enttype, DWGKIT_TOLERANCE);
         near3(all[1].body.tolerance.x_direction, 1, 0, 0);
         EXPECT_EQ(all[2].header.enttype, DWGKIT_VIEWPORT);
         EXPECT_EQ(all[2].body.viewport.id, 2);
         near(all[2].body.viewport.height, 8.0);
     }},
    {"unknown kind keeps a class number and no body", "AC1015",
     [](dxf_builder& b) { b.entity("ACAD_TABLE").point(10, 1, 2, 0); },
     [](const current_entity& e, dwgkit_drawing* d) {
         EXPECT_GE(e.header.enttype, DWGKIT_FIRST_CLASS_TYPE);
         EXPECT_EQ(e.header.enttype, dwgkit_type_by_name(d, "ACAD_TABLE"));
         EXPECT_STREQ(e.header.kind_name, "ACAD_TABLE");
     }},
    {"common header groups", "AC1015",
     [](dxf_builder& b) {
         b.add_layer("WALLS", 3, "DASHED");
         b.add_ltype("DASHED", {0.5, -0.25});
         b.line(0, 0, 0, 1, 0, 0, "WALLS").g(62, 5).g(370, 35).g(39, 2.5).g(60, 1).g(6, "DASHED");
         b.g(210, 0.0).g(220, 0.0).g(230, -1.0);
     },
     [](const current_entity& e, dwgkit_drawing* d) {
         EXPECT_EQ(e.header.colour, 5);
         EXPECT_EQ(e.header.lineweight, 35);
         near(e.header.thickness, 2.5);
         EXPECT_EQ(e.header.flags & (DWGKIT_FLAG_INVISIBLE | DWGKIT_FLAG_EXTRUSION),
                   DWGKIT_FLAG_INVISIBLE | DWGKIT_FLAG_EXTRUSION);
         near3(e.header.extrusion, 0, 0, -1);
         dwgkit_layer_rec layer;
         ASSERT_EQ(dwgkit_layer_find_by_handle(d, &e.header.layer_handle, &layer), 1);
         EXPECT_STREQ(layer.name, "WALLS");
         EXPECT_EQ(layer.colour, 3);
         dwgkit_ltype_rec ltype;
         ASSERT_EQ(dwgkit_ltype_find_by_handle(d, &e.header.ltype_handle, &ltype), 1);
         EXPECT_STREQ(ltype.name, "DASHED");
         EXPECT_EQ(ltype.dash_count, 2);
         EXPECT_TRUE(dwgkit_handle_equal(&layer.ltype_handle, &e.header.ltype_handle));
     }},
    {"defaults: by layer, layer 0, no extrusion", "AC1015",
     [](dxf_builder& b) { b.entity("LINE", "0").point(10, 0, 0, 0).point(11, 1, 1, 1); },
     [](const current_entity& e, dwgkit_drawing* d) {
         EXPECT_EQ(e.header.colour, 256);
         EXPECT_EQ(e.header.lineweight, DWGKIT_LW_BYLAYER);
         EXPECT_EQ(e.header.flags & DWGKIT_FLAG_EXTRUSION, 0);
         EXPECT_EQ(e.header.xdblob, nullptr);
         dwgkit_handle bylayer;
         ASSERT_EQ(dwgkit_ltype_find_by_name(d, "BYLAYER", &bylayer), 1);
         EXPECT_TRUE(dwgkit_handle_equal(&bylayer, &e.header.ltype_handle));
     }},
    {"lineweights by block and by layer", "AC1015",
     [](dxf_builder& b) { b.line(0, 0, 0, 1, 0, 0).g(370, -2); },
     [](const current_entity& e, dwgkit_drawing*) { EXPECT_EQ(e.header.lineweight, DWGKIT_LW_BYBLOCK); }},
};

struct format_case {
    const char* name;
    int kind;            // 0 ASCII, 1 binary
    const char* line_end;
};
const format_case formats[] = {{"ascii LF", 0, "\n"}, {"ascii CRLF", 0, "\r\n"}, {"ascii CR", 0, "\r"},
                               {"ascii LFCR", 0, "\n\r"}, {"binary", 1, ""}};

class EntityRecords : public DwgkitTest, public ::testing::WithParamInterface<format_case> {};

TEST_P(EntityRecords, EveryKindFillsItsBody)
{
    for (const entity_case& c : cases) {
        for (const char* version : {c.version, "AC1018"}) {
            SCOPED_TRACE(std::string(c.name) + " " + version);
            dxf_builder b(version);
            c.build(b);
            drawing_ptr d = GetParam().kind ? open_binary(b) : open_bytes(b.ascii(GetParam().line_end));
            ASSERT_TRUE(d) << dwgkit_last_error_detail();
            current_entity e = first_model_entity(d.get());
            c.check(e, d.get());
        }
    }
}

// The walk over entities of one kind with a non-zero group gives exactly the entities a full walk would pick
// (the same records, in order), in every format, and a full walk afterwards still reads every entity.
TEST_P(EntityRecords, TheWalkOverAKindWithAGroupPicksWhatAFullWalkWould)
{
    dxf_builder b("AC1018");
    const char* flags[] = {"1", "0", nullptr, "  3", "0", "1"};
    for (int i = 0; i < 6; ++i) {
        b.line(i, 0, 0, i, 1, 0);
        b.entity("HATCH").point(10, 0, 0, 0).g(2, "SOLID").g(70, 1);
        if (flags[i]) b.g(71, flags[i]);
        b.g(91, 1).g(92, 2).g(72, 0).g(73, 1).g(93, 3).point2(10, i, 0).point2(10, i + 1, 0).point2(10, i, 1);
        b.g(97, 0).g(75, 0).g(76, 1).g(98, 0);
    }
    drawing_ptr d = GetParam().kind ? open_binary(b) : open_bytes(b.ascii(GetParam().line_end));
    ASSERT_TRUE(d) << dwgkit_last_error_detail();
    short hatch = dwgkit_type_hatch(d.get());
    dwgkit_entity_list* list = model_list(d.get());
    ASSERT_NE(list, nullptr);
    std::vector<current_entity> all = read_all(list);
    ASSERT_EQ(all.size(), 12u);
    std::vector<std::string> expected, picked;
    for (const current_entity& e : all)
        if (e.header.enttype == hatch && e.body.hatch.associative != 0) expected.push_back(hex_of(e.header.handle));
    dwgkit_rewind_entities(list);
    current_entity e;
    while (dwgkit_next_entity_with_group(list, hatch, 71, &e.header, &e.body)) {
        EXPECT_EQ(e.header.enttype, hatch);
        EXPECT_NE(e.body.hatch.associative, 0);
        picked.push_back(hex_of(e.header.handle));
    }
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(picked, expected);
    EXPECT_EQ(read_all(list).size(), all.size());
}

INSTANTIATE_TEST_SUITE_P(Formats, EntityRecords, ::testing::ValuesIn(formats),
                         [](const ::testing::TestParamInfo<format_case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

} // namespace
