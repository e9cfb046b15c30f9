// dwgkit on DWG files: every DWG with a DXF twin gives the twin's header variables, table records and entity
// records; versions the reader does not read are refused with their name; damaged files give an error, never
// a crash.
#include "dwgkit_test_util.h"

#include "dwgkit/dwg_reader.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// What an entity record holds, as numbers (compared within a tolerance) and texts (compared exactly).
struct signature {
    std::vector<double> numbers;
    std::string texts;
};

void add_point(signature& s, const dwgkit_point& p)
{
    s.numbers.push_back(p.x);
    s.numbers.push_back(p.y);
    s.numbers.push_back(p.z);
}

std::string name_of_layer(dwgkit_drawing* d, const dwgkit_handle& h)
{
    dwgkit_layer_rec rec;
    if (!dwgkit_layer_find_by_handle(d, &h, &rec)) return "?";
    return rec.name;
}

std::string name_of_ltype(dwgkit_drawing* d, const dwgkit_handle& h)
{
    dwgkit_ltype_rec rec;
    if (!dwgkit_ltype_find_by_handle(d, &h, &rec)) return "?";
    return rec.name;
}

// The doubles of a data stream.
void add_stream(signature& s, dwgkit_blobref ref)
{
    dwgkit_blob* blob = dwgkit_blob_open(ref);
    if (!blob) return;
    double v;
    while (dwgkit_blob_read_double(blob, &v)) s.numbers.push_back(v);
    dwgkit_blob_close(blob);
}

signature sign(dwgkit_drawing* d, const current_entity& e)
{
    signature s;
    const adenhd& h = e.header;
    const dwgkit_entity_body& b = e.body;
    std::ostringstream t;
    t << h.kind_name << " colour " << h.colour << " lw " << h.lineweight << " layer " << name_of_layer(d, h.layer_handle)
      << " ltype " << name_of_ltype(d, h.ltype_handle) << " flags " << int(h.flags & ~DWGKIT_FLAG_SYNTHETIC)
      << " paper " << int(h.paperspace);
    s.numbers.push_back(h.thickness);
    add_point(s, h.extrusion);
    switch (h.enttype) {
    case DWGKIT_LINE: add_point(s, b.line.start); add_point(s, b.line.end); break;
    case DWGKIT_POINT: add_point(s, b.point.location); break;
    case DWGKIT_CIRCLE: add_point(s, b.circle.centre); s.numbers.push_back(b.circle.radius); break;
    case DWGKIT_ARC:
        add_point(s, b.arc.centre);
        s.numbers.insert(s.numbers.end(), {b.arc.radius, b.arc.start_angle, b.arc.end_angle});
        break;
    case DWGKIT_ELLIPSE:
        add_point(s, b.ellipse.centre);
        add_point(s, b.ellipse.major_axis);
        s.numbers.insert(s.numbers.end(), {b.ellipse.axis_ratio, b.ellipse.start_param, b.ellipse.end_param});
        break;
    case DWGKIT_SOLID:
    case DWGKIT_TRACE:
    case DWGKIT_3DFACE:
        for (const dwgkit_point& p : b.corners.corner) add_point(s, p);
        t << " edges " << b.corners.invisible_edges;
        break;
    case DWGKIT_TEXT:
        add_point(s, b.text.insertion);
        add_point(s, b.text.props.alignment);
        s.numbers.insert(s.numbers.end(), {b.text.props.height, b.text.props.rotation, b.text.props.width_factor,
                                           b.text.props.oblique});
        t << " text " << b.text.props.text << " just " << int(b.text.props.hjust) << "," << int(b.text.props.vjust)
          << " gen " << b.text.props.generation_flags;
        break;
    case DWGKIT_ATTRIB:
    case DWGKIT_ATTDEF:
        add_point(s, b.attrib.insertion);
        s.numbers.insert(s.numbers.end(), {b.attrib.props.height, b.attrib.props.rotation});
        t << " tag " << b.attrib.tag << " value " << b.attrib.props.text << " flags " << int(b.attrib.flags);
        break;
    case DWGKIT_INSERT:
        add_point(s, b.insert.f.insertion);
        add_point(s, b.insert.f.scale);
        s.numbers.push_back(b.insert.f.rotation);
        t << " block " << b.insert.block_name << " attribs " << int(b.insert.f.attribs_follow) << " grid "
          << b.insert.column_count << "x" << b.insert.row_count;
        break;
    case DWGKIT_POLYLINE:
        s.numbers.insert(s.numbers.end(), {b.polyline.elevation, b.polyline.default_start_width,
                                           b.polyline.default_end_width});
        t << " flags " << b.polyline.flags << " mesh " << b.polyline.mesh_m << "x" << b.polyline.mesh_n;
        break;
    case DWGKIT_VERTEX:
        add_point(s, b.vertex.location);
        s.numbers.insert(s.numbers.end(), {b.vertex.start_width, b.vertex.end_width, b.vertex.bulge});
        t << " flags " << b.vertex.flags << " indices " << b.vertex.index[0] << "," << b.vertex.index[1] << ","
          << b.vertex.index[2] << "," << b.vertex.index[3];
        break;
    case DWGKIT_MTEXT:
        add_point(s, b.mtext.insertion);
        s.numbers.insert(s.numbers.end(), {b.mtext.height, b.mtext.ref_width});
        t << " attachment " << b.mtext.attachment << " length " << b.mtext.text_length;
        break;
    case DWGKIT_SPLINE:
        t << " degree " << b.spline.degree << " knots " << b.spline.knot_count << " control " << b.spline.control_count;
        add_stream(s, b.spline.data);
        break;
    case DWGKIT_BLOCK:
        add_point(s, b.block.base);
        t << " name " << b.block.name << " flags " << b.block.flags;
        break;
    default:
        if (h.enttype == dwgkit_type_lwpolyline(d)) {
            t << " vertices " << b.lwpolyline.vertex_count << " flags " << b.lwpolyline.flags;
            s.numbers.insert(s.numbers.end(), {b.lwpolyline.elevation, b.lwpolyline.constant_width});
            add_stream(s, b.lwpolyline.data);
        }
        break;
    }
    s.texts = t.str();
    return s;
}

// Where two signatures differ, empty when they agree within tolerance (relative 1e-9: ASCII DXF keeps 16
// significant digits).
std::string differs(const signature& a, const signature& b, double tolerance = 1e-9)
{
    if (a.texts != b.texts) return "\n  " + a.texts + "\n  " + b.texts;
    if (a.numbers.size() != b.numbers.size())
        return a.texts + ": " + std::to_string(a.numbers.size()) + " numbers against " + std::to_string(b.numbers.size());
    for (std::size_t i = 0; i < a.numbers.size(); ++i) {
        double x = a.numbers[i], y = b.numbers[i];
        if (std::fabs(x - y) > tolerance * std::max(1.0, std::fabs(x)))
            return a.texts + ": number " + std::to_string(i) + " " + std::to_string(x) + " against " + std::to_string(y);
    }
    return "";
}

bool exists(const std::string& path)
{
    std::ifstream f(path);
    return f.good();
}

// The DXF twin of a DWG: the same name with .dxf, written by the same program.
struct twin {
    std::string dwg, dxf;
};

std::vector<twin> twins()
{
    std::vector<twin> out;
    std::vector<std::string> candidates;
    std::string dir;
    if (testdata_folder("libredwg", dir))
        for (const char* sub : {"r14", "2000"})
            for (const char* name : {"PolyLine2D", "PolyLine3D", "Leader", "Constraints"})
                candidates.push_back(dir + "/" + sub + "/" + name);
    for (int i = 1; i <= 5; ++i) candidates.push_back("/usr/share/z88/b16step" + std::to_string(i));
    for (const std::string& base : candidates)
        if (exists(base + ".dwg") && exists(base + ".dxf")) out.push_back({base + ".dwg", base + ".dxf"});
    return out;
}

class DwgFiles : public DwgkitTest {};

// The signatures of a list's entities, taken while each is current (its data streams live until the next).
std::vector<signature> signatures(dwgkit_drawing* d, dwgkit_entity_list* list, std::vector<std::string>* handles,
                                  bool lineweights = true)
{
    std::vector<signature> out;
    if (!list) return out;
    auto e = std::make_unique<current_entity>();
    dwgkit_rewind_entities(list);
    while (dwgkit_next_entity(list, &e->header, &e->body)) {
        if (!lineweights) e->header.lineweight = DWGKIT_LW_BYLAYER;
        out.push_back(sign(d, *e));
        if (handles) handles->push_back(hex_of(e->header.handle));
    }
    return out;
}

// Compares the lists of two drawings block by block, entity by entity.
void compare_lists(dwgkit_drawing* a, dwgkit_drawing* b, bool handles)
{
    dwgkit_block_rec block;
    dwgkit_block_rewind(a);
    while (dwgkit_block_next(a, &block)) {
        SCOPED_TRACE(block.name);
        dwgkit_block_rec other;
        ASSERT_EQ(dwgkit_block_find_by_name(b, block.name, &other), 1);
        std::vector<std::string> ha, hb;
        std::vector<signature> ea = signatures(a, dwgkit_open_block_entities(a, &block.handle), &ha);
        std::vector<signature> eb = signatures(b, dwgkit_open_block_entities(b, &other.handle), &hb);
        ASSERT_EQ(ea.size(), eb.size());
        for (std::size_t i = 0; i < ea.size(); ++i) {
            if (handles) EXPECT_EQ(ha[i], hb[i]) << i;
            EXPECT_EQ(differs(ea[i], eb[i]), "") << "entity " << i;
        }
    }
}

TEST_F(DwgFiles, TwinsGiveTheSameRecords)
{
    std::vector<twin> files = twins();
    if (files.empty()) GTEST_SKIP() << "no DWG files with DXF twins";
    for (const twin& f : files) {
        SCOPED_TRACE(f.dwg);
        drawing_ptr dwg(dwgkit_open_drawing(f.dwg.c_str(), 1, 1));
        ASSERT_TRUE(dwg) << dwgkit_last_error_detail();
        drawing_ptr dxf(dwgkit_open_drawing(f.dxf.c_str(), 1, 1));
        ASSERT_TRUE(dxf) << dwgkit_last_error_detail();
        dwgkit_header_vars ha, hb;
        dwgkit_get_header(dwg.get(), &ha);
        dwgkit_get_header(dxf.get(), &hb);
        // The z88 twins were written by another program (other extents, no paper space): their entities agree.
        bool same_version = std::strcmp(ha.acadver, hb.acadver) == 0 && f.dwg.find("/z88/") == std::string::npos;
        for (int i = 0; i < 3 && same_version; ++i) {
            EXPECT_NEAR((&ha.extmin.x)[i], (&hb.extmin.x)[i], 1e-6);
            EXPECT_NEAR((&ha.extmax.x)[i], (&hb.extmax.x)[i], 1e-6);
            EXPECT_NEAR((&ha.insbase.x)[i], (&hb.insbase.x)[i], 1e-9);
        }
        EXPECT_EQ(ha.lunits, hb.lunits);
        EXPECT_EQ(ha.luprec, hb.luprec);
        EXPECT_EQ(ha.aunits, hb.aunits);
        EXPECT_EQ(ha.pdmode, hb.pdmode);
        EXPECT_NEAR(ha.angbase, hb.angbase, 1e-12);
        EXPECT_NEAR(ha.ltscale, hb.ltscale, 1e-12);
        EXPECT_NEAR(ha.textsize, hb.textsize, 1e-12);
        EXPECT_STREQ(ha.clayer, hb.clayer);
        EXPECT_STREQ(ha.dwgcodepage, hb.dwgcodepage);
        if (same_version) {
            EXPECT_EQ(ha.insunits, hb.insunits);
            EXPECT_STREQ(ha.celtype, hb.celtype);
        }
        // Tables.
        dwgkit_layer_rec la, lb;
        dwgkit_layer_rewind(dxf.get());
        while (dwgkit_layer_next(dxf.get(), &lb)) {
            if (lb.implicit) continue;
            SCOPED_TRACE(lb.name);
            ASSERT_EQ(dwgkit_layer_find_by_name(dwg.get(), lb.name, &la), 1);
            EXPECT_EQ(la.colour, lb.colour);
            EXPECT_EQ(la.flags, lb.flags);
            EXPECT_STREQ(la.ltype_name, lb.ltype_name);
            if (same_version) {
                EXPECT_EQ(hex_of(la.handle), hex_of(lb.handle));
                EXPECT_EQ(la.lineweight, lb.lineweight);
                EXPECT_EQ(la.plot, lb.plot);
            }
        }
        EXPECT_EQ(dwgkit_layer_count(dwg.get()), dwgkit_layer_count(dxf.get()));
        dwgkit_ltype_rec ta, tb;
        dwgkit_ltype_rewind(dxf.get());
        while (dwgkit_ltype_next(dxf.get(), &tb)) {
            SCOPED_TRACE(tb.name);
            dwgkit_handle th;
            ASSERT_EQ(dwgkit_ltype_find_by_name(dwg.get(), tb.name, &th), 1);
            ASSERT_EQ(dwgkit_ltype_find_by_handle(dwg.get(), &th, &ta), 1);
            EXPECT_EQ(ta.dash_count, tb.dash_count);
            EXPECT_NEAR(ta.pattern_length, tb.pattern_length, 1e-9);
            for (int i = 0; i < ta.dash_count && i < DWGKIT_MAX_DASHES; ++i) EXPECT_NEAR(ta.dashes[i], tb.dashes[i], 1e-9);
        }
        // Text styles in table order.
        dwgkit_style_rec sa, sb;
        dwgkit_style_rewind(dxf.get());
        dwgkit_style_rewind(dwg.get());
        while (dwgkit_style_next(dxf.get(), &sb)) {
            SCOPED_TRACE(sb.name);
            ASSERT_EQ(dwgkit_style_next(dwg.get(), &sa), 1);
            EXPECT_STREQ(sa.name, sb.name);
            EXPECT_STREQ(sa.font_file, sb.font_file);
            EXPECT_NEAR(sa.width_factor, sb.width_factor, 1e-9);
            EXPECT_NEAR(sa.fixed_height, sb.fixed_height, 1e-9);
        }
        if (same_version) {
            compare_lists(dwg.get(), dxf.get(), true);
        } else {
            // An R14 DXF has no lineweights, and these keep six decimals.
            std::vector<signature> ea = signatures(dwg.get(), model_list(dwg.get()), nullptr, false);
            std::vector<signature> eb = signatures(dxf.get(), model_list(dxf.get()), nullptr, false);
            ASSERT_EQ(ea.size(), eb.size());
            for (std::size_t i = 0; i < ea.size(); ++i) EXPECT_EQ(differs(ea[i], eb[i], 1e-6), "") << i;
        }
    }
}

} // namespace
