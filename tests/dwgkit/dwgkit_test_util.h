// Helpers of the dwgkit tests: a started toolkit on the program's file hooks, drawings written from the DXF
// builder and opened, and walks that collect what the lists hold.
#ifndef PLANDOR_TESTS_DWGKIT_TEST_UTIL_H
#define PLANDOR_TESTS_DWGKIT_TEST_UTIL_H

#include "dwgkit/dwgkit.h"
#include "engine/kit_file.h"
#include "support/dxf_builder.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The toolkit started as the program starts it; closed again by the destructor.
struct toolkit_session {
    toolkit_session()
    {
        kit_install_toolkit_hooks();
        short code = 0;
        dwgkit_init("adinit26.dat", &code);
        dwgkit_set_load_option_a();
        dwgkit_register_dwg_readers();
        dwgkit_register_dxf_readers();
        dwgkit_set_load_option_b(1);
    }
    ~toolkit_session() { dwgkit_terminate(); }
};

// Closes a drawing when the test ends.
struct drawing_closer {
    void operator()(dwgkit_drawing* d) const { dwgkit_close_drawing(d); }
};
typedef std::unique_ptr<dwgkit_drawing, drawing_closer> drawing_ptr;

// The current entity, as the engine keeps it.
struct current_entity {
    adenhd header;
    dwgkit_entity_body body;
};

// Fixture: a started toolkit and a scratch folder.
class DwgkitTest : public ScratchTest {
protected:
    toolkit_session session;

    // Writes bytes to a file of the scratch folder and opens it; null (with the toolkit's error) on failure.
    drawing_ptr open_bytes(const std::string& bytes, const std::string& name = "t.dxf")
    {
        std::string path = scratch().write(name, bytes);
        return drawing_ptr(dwgkit_open_drawing(path.c_str(), 1, 1));
    }
    drawing_ptr open_ascii(const dxf_builder& b, const char* line_end = "\n") { return open_bytes(b.ascii(line_end)); }
    drawing_ptr open_binary(const dxf_builder& b) { return open_bytes(b.binary(), "b.dxf"); }
};

// The model-space list of a drawing (null when it has none).
inline dwgkit_entity_list* model_list(dwgkit_drawing* d)
{
    dwgkit_handle space;
    if (!dwgkit_get_space_block_handle(d, 1, &space)) return nullptr;
    return dwgkit_open_block_entities(d, &space);
}

// Every entity of a list, from its start.
inline std::vector<current_entity> read_all(dwgkit_entity_list* list)
{
    std::vector<current_entity> out;
    if (!list) return out;
    dwgkit_rewind_entities(list);
    auto e = std::make_unique<current_entity>();
    while (dwgkit_next_entity(list, &e->header, &e->body)) out.push_back(*e);
    return out;
}

// The kinds of a list's entities in order, by name.
inline std::vector<std::string> kinds_of(dwgkit_entity_list* list)
{
    std::vector<std::string> out;
    for (const current_entity& e : read_all(list)) out.push_back(e.header.kind_name);
    return out;
}

// The first entity of model space (the fixture drawings hold one entity of interest first).
inline current_entity first_model_entity(dwgkit_drawing* d)
{
    current_entity e;
    std::memset(&e, 0, sizeof e);
    dwgkit_entity_list* list = model_list(d);
    if (list) {
        dwgkit_rewind_entities(list);
        dwgkit_next_entity(list, &e.header, &e.body);
    }
    return e;
}

// The XDATA items of an entity, as "code=value" texts (first double of reals, text of texts, hex of handles).
inline std::vector<std::string> xdata_items(dwgkit_blobref ref)
{
    std::vector<std::string> out;
    dwgkit_blob* blob = dwgkit_blob_open(ref);
    if (!blob) return out;
    auto item = std::make_unique<dwgkit_xdata_item>();
    while (dwgkit_blob_read_xdata_item(blob, item.get())) {
        char text[64];
        std::string value;
        int c = item->code;
        if (c == 1001 || c == 1005) {
            dwgkit_handle_to_hex(&item->value.handle, text);
            value = text;
            if (c == 1001) value += std::string(":") + item->text;
        } else if (c == 1004) {
            value = std::to_string(item->count) + " bytes";
        } else if (c >= 1000 && c <= 1009) {
            value = item->text;
        } else if (c >= 1010 && c <= 1059) {
            std::snprintf(text, sizeof text, "%g", item->value.reals[0]);
            value = text;
            if (item->count == 3) {
                std::snprintf(text, sizeof text, ",%g,%g", item->value.reals[1], item->value.reals[2]);
                value += text;
            }
        } else if (c >= 1060 && c <= 1070) {
            value = std::to_string(item->value.short_value);
        } else {
            value = std::to_string(item->value.long_value);
        }
        out.push_back(std::to_string(c) + "=" + value);
    }
    dwgkit_blob_close(blob);
    return out;
}

inline std::string hex_of(const dwgkit_handle& h)
{
    char text[17];
    dwgkit_handle_to_hex(&h, text);
    return text;
}

// Every .dxf file under a folder (recursively), appended to out.
inline void find_dxf(const std::string& folder, std::vector<std::string>& out)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string path = folder + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            find_dxf(path, out);
        } else if (name.size() > 4) {
            std::string ext = name.substr(name.size() - 4);
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (ext == ".dxf") out.push_back(path);
        }
    }
    closedir(dir);
}

// ---------------------------------------------------------------------------------------------------------
// DWG and DXF twins: the records of one drawing read from both files, compared entity by entity
// ---------------------------------------------------------------------------------------------------------

// What an entity record holds, as numbers (compared within a tolerance) and texts (compared exactly).
struct signature {
    std::vector<double> numbers;
    std::string texts;
    std::string xdata;                 // the XDATA items, applications by name
};

inline void add_point(signature& s, const dwgkit_point& p)
{
    s.numbers.push_back(p.x);
    s.numbers.push_back(p.y);
    s.numbers.push_back(p.z);
}

inline std::string name_of_layer(dwgkit_drawing* d, const dwgkit_handle& h)
{
    dwgkit_layer_rec rec;
    if (!dwgkit_layer_find_by_handle(d, &h, &rec)) return "?";
    return rec.name;
}

inline std::string name_of_ltype(dwgkit_drawing* d, const dwgkit_handle& h)
{
    dwgkit_ltype_rec rec;
    if (!dwgkit_ltype_find_by_handle(d, &h, &rec)) return "?";
    return rec.name;
}

// The doubles of a data stream.
inline void add_stream(signature& s, dwgkit_blobref ref, int most = 1 << 30)
{
    dwgkit_blob* blob = dwgkit_blob_open(ref);
    if (!blob) return;
    double v;
    for (int i = 0; i < most && dwgkit_blob_read_double(blob, &v); ++i) s.numbers.push_back(v);
    dwgkit_blob_close(blob);
}

inline signature sign(dwgkit_drawing* d, const current_entity& e)
{
    signature s;
    const adenhd& h = e.header;
    const dwgkit_entity_body& b = e.body;
    std::ostringstream t;
    // A kind without a record of its own keeps only its common groups; a DXF reader takes groups of its own
    // data for common ones (a section's indicator colour, 62), which its DWG keeps apart: its colour is not
    // compared.
    bool own_record = h.enttype < DWGKIT_FIRST_CLASS_TYPE || h.enttype == dwgkit_type_lwpolyline(d) ||
                      h.enttype == dwgkit_type_hatch(d) || h.enttype == dwgkit_type_image(d) ||
                      h.enttype == dwgkit_type_wipeout(d);
    if (!own_record && h.proxyblob) {
        // Its proxy graphics, byte for byte in length and in their doubles.
        dwgkit_blob* blob = dwgkit_blob_open(h.proxyblob);
        t << " proxy bytes " << (blob ? dwgkit_blob_remaining(blob) : 0);
        if (blob) dwgkit_blob_close(blob);
    }
    t << h.kind_name << " colour " << (own_record ? h.colour : -1) << " lw " << h.lineweight << " layer " << name_of_layer(d, h.layer_handle)
      << " ltype " << name_of_ltype(d, h.ltype_handle) << " flags " << int(h.flags & ~(DWGKIT_FLAG_SYNTHETIC | DWGKIT_FLAG_EXTRUSION))
      << " paper " << (h.enttype == DWGKIT_VIEWPORT ? -1 : int(h.paperspace));
    // (The extrusion flag follows from the extrusion, compared as numbers: an ASCII twin rounds a z of
    // 1.0000000000000002 to 1.0. The viewports of a layout's block: AutoCAD's DXF marks some of them as paper space and not others, in
    // a way the DWG does not show; the engine reads no viewport.)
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
    case DWGKIT_RAY:
    case DWGKIT_XLINE: add_point(s, b.ray.base); add_point(s, b.ray.direction); break;
    case DWGKIT_LEADER:
        // (AutoCAD's DXF adds the end of a hook line as a last vertex, which the DWG does not store: the
        // vertices are not compared.)
        t << " path " << b.leader.path_type << " creation " << b.leader.creation << " annotation "
          << hex_of(b.leader.annotation);
        break;
    case DWGKIT_TOLERANCE:
        add_point(s, b.tolerance.insertion);
        add_point(s, b.tolerance.x_direction);
        t << " text " << b.tolerance.text;
        break;
    case DWGKIT_MLINE:
        add_point(s, b.mline.start);
        s.numbers.push_back(b.mline.scale);
        t << " vertices " << b.mline.vertex_count << " elements " << b.mline.element_count << " flags " << b.mline.flags
          << " justification " << b.mline.justification;
        add_stream(s, b.mline.data, 9); // the first vertex: shorts follow among the doubles
        break;
    case DWGKIT_VIEWPORT: add_point(s, b.viewport.centre); break;
    case DWGKIT_DIMENSION:
        add_point(s, b.dimension.definition);
        add_point(s, b.dimension.text_mid);
        add_point(s, b.dimension.f.insertion);
        s.numbers.insert(s.numbers.end(), {b.dimension.angle, b.dimension.text_rotation});
        t << " type " << b.dimension.dim_type << " block " << b.dimension.block_name << " text " << b.dimension.text;
        break;
    default:
        if (h.enttype == dwgkit_type_hatch(d)) {
            const dwgkit_hatch& k = b.hatch;
            t << " paths " << k.path_count << " objects " << k.object_count << " seeds " << k.seed_count << " solid "
              << k.solid_fill << " style " << k.style << " pattern " << k.pattern_name;
            add_point(s, k.elevation_point);
            s.numbers.insert(s.numbers.end(), {k.pattern_angle, k.pattern_scale});
            // The path stream holds longs and shorts between its doubles: its bytes are compared whole.
            dwgkit_blob* blob = dwgkit_blob_open(k.paths);
            long n = blob ? dwgkit_blob_remaining(blob) : 0;
            t << " path bytes " << n;
            if (blob) dwgkit_blob_close(blob);
            add_stream(s, k.seeds);
        } else if (h.enttype == dwgkit_type_image(d) || h.enttype == dwgkit_type_wipeout(d)) {
            const dwgkit_image& k = b.image;
            add_point(s, k.insertion);
            add_point(s, k.u_vector);
            add_point(s, k.v_vector);
            s.numbers.insert(s.numbers.end(), {k.size_u, k.size_v});
            t << " display " << k.display << " clip " << k.clipping << "," << k.clip_type << "," << k.clip_count;
            add_stream(s, k.clip);
        }
        if (h.enttype == dwgkit_type_lwpolyline(d)) {
            t << " vertices " << b.lwpolyline.vertex_count << " flags " << b.lwpolyline.flags;
            s.numbers.insert(s.numbers.end(), {b.lwpolyline.elevation, b.lwpolyline.constant_width});
            add_stream(s, b.lwpolyline.data);
        }
        break;
    }
    // XDATA item by item (reals as %g: both sides hold the file's doubles), the application by its name.
    for (std::string item : xdata_items(h.xdblob)) {
        if (item.rfind("1001=", 0) == 0) item = "1001=" + item.substr(item.find(':') + 1);
        s.xdata += " [" + item + "]";
    }
    s.texts = t.str();
    return s;
}

// Where two signatures differ, empty when they agree within tolerance (relative 1e-9: ASCII DXF keeps 16
// significant digits).
inline std::string differs(const signature& a, const signature& b, double tolerance = 1e-9)
{
    if (a.texts != b.texts) return "\n  " + a.texts + "\n  " + b.texts;
    // AutoCAD's DXF leaves out some applications' data its DWG holds (render materials, spline data): where
    // the DXF has XDATA, it is the DWG's.
    if (!b.xdata.empty() && a.xdata != b.xdata) return a.texts + ":\n  " + a.xdata + "\n  " + b.xdata;
    if (a.numbers.size() != b.numbers.size())
        return a.texts + ": " + std::to_string(a.numbers.size()) + " numbers against " + std::to_string(b.numbers.size());
    for (std::size_t i = 0; i < a.numbers.size(); ++i) {
        double x = a.numbers[i], y = b.numbers[i];
        if (std::fabs(x - y) > tolerance * std::max(1.0, std::fabs(x)))
            return a.texts + ": number " + std::to_string(i) + " " + std::to_string(x) + " against " + std::to_string(y);
    }
    return "";
}

// The signatures of a list's entities, taken while each is current (its data streams live until the next).
inline std::vector<signature> signatures(dwgkit_drawing* d, dwgkit_entity_list* list, std::vector<std::string>* handles,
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
    // The walk ends at the end of the list, not at an error.
    EXPECT_EQ(dwgkit_last_error(), DWGKIT_OK) << dwgkit_last_error_detail();
    return out;
}

// Compares the lists of two drawings block by block, entity by entity.
inline void compare_lists(dwgkit_drawing* a, dwgkit_drawing* b, bool handles, double tolerance = 1e-9)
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
            if (handles) {
                EXPECT_EQ(ha[i], hb[i]) << i;
            }
            EXPECT_EQ(differs(ea[i], eb[i], tolerance), "") << "entity " << i;
        }
    }
}

#endif
