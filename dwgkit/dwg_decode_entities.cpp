// dwgkit DWG decoder, the entity part: one function per entity kind, each writing the groups a binary DXF of
// the same drawing holds for it, and write_entity, which picks the function by the object's type and follows
// a polyline's vertices and an insert's attributes.
#include "dwgkit/dwg_decode_internal.h"

#include "dwgkit/dwg_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace dwgdec {

// ---------------------------------------------------------------------------------------------------------
// Entities
// ---------------------------------------------------------------------------------------------------------

void put_entity_start(decoder& d, const char* kind, const dwg_obj& o, bool paper, std::uint64_t owner)
{
    dxf_out& out = d.out;
    put_str(out, 0, kind);
    put_hex(out, 5, o.handle);
    put_hex(out, 330, owner);
    put_str(out, 100, "AcDbEntity");
    if (paper) put_i16(out, 67, 1);
    const std::string& layer = name_in(d.layers, o.layer);
    put_str(out, 8, layer.empty() ? std::string("0") : layer);
    if (d.version >= DWG_R2000) {
        if (o.lt_flags == 1) put_str(out, 6, "BYBLOCK");
        else if (o.lt_flags == 2) put_str(out, 6, "CONTINUOUS");
        else if (o.lt_flags == 3 && !name_in(d.ltypes, o.ltype).empty()) put_str(out, 6, name_in(d.ltypes, o.ltype));
    } else if (!o.bylayer_lt && !name_in(d.ltypes, o.ltype).empty()) {
        put_str(out, 6, name_in(d.ltypes, o.ltype));
    }
    if (o.colour != 256) put_i16(out, 62, o.colour);
    if (d.version >= DWG_R2000) {
        int w = lineweight_of(o.lineweight);
        if (w != -1) put_i16(out, 370, w);
    }
    if (o.ltscale != 1.0) put_dbl(out, 48, o.ltscale);
    if (o.invisible & 1) put_i16(out, 60, 1);
}

void put_extrusion(dxf_out& out, const double* e)
{
    if (e[0] != 0.0 || e[1] != 0.0 || e[2] != 1.0) put_pt(out, 210, e);
}

// The body of one entity kind: reads its data (and its own handles) and writes its groups. false when its
// data ran past its end (the entity is left out).
typedef bool (*entity_writer)(decoder& d, dwg_obj& o);

bool w_line(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double s[3], e[3], ext[3];
    if (d.version >= DWG_R2000) {
        bool flat = dwg_b(&b);
        s[0] = dwg_rd(&b);
        e[0] = dwg_dd(&b, s[0]);
        s[1] = dwg_rd(&b);
        e[1] = dwg_dd(&b, s[1]);
        s[2] = e[2] = 0.0;
        if (!flat) {
            s[2] = dwg_rd(&b);
            e[2] = dwg_dd(&b, s[2]);
        }
    } else {
        dwg_3bd(&b, s);
        dwg_3bd(&b, e);
    }
    double thickness = dwg_bt(&b);
    dwg_be(&b, ext);
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbLine");
    if (thickness != 0.0) put_dbl(d.out, 39, thickness);
    put_pt(d.out, 10, s);
    put_pt(d.out, 11, e);
    put_extrusion(d.out, ext);
    return true;
}

bool w_point(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double p[3], ext[3];
    dwg_3bd(&b, p);
    double thickness = dwg_bt(&b);
    dwg_be(&b, ext);
    double angle = dwg_bd(&b);
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbPoint");
    put_pt(d.out, 10, p);
    if (thickness != 0.0) put_dbl(d.out, 39, thickness);
    put_extrusion(d.out, ext);
    if (angle != 0.0) put_dbl(d.out, 50, angle * 180.0 / PI);
    return true;
}

bool w_circle_arc(decoder& d, dwg_obj& o, bool arc)
{
    dwg_bits& b = o.dat;
    double c[3], ext[3];
    dwg_3bd(&b, c);
    double r = dwg_bd(&b);
    double thickness = dwg_bt(&b);
    dwg_be(&b, ext);
    double a0 = 0, a1 = 0;
    if (arc) {
        a0 = dwg_bd(&b);
        a1 = dwg_bd(&b);
    }
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbCircle");
    if (thickness != 0.0) put_dbl(d.out, 39, thickness);
    put_pt(d.out, 10, c);
    put_dbl(d.out, 40, r);
    put_extrusion(d.out, ext);
    if (arc) {
        put_str(d.out, 100, "AcDbArc");
        put_dbl(d.out, 50, a0 * 180.0 / PI);
        put_dbl(d.out, 51, a1 * 180.0 / PI);
    }
    return true;
}
bool w_circle(decoder& d, dwg_obj& o) { return w_circle_arc(d, o, false); }
bool w_arc(decoder& d, dwg_obj& o) { return w_circle_arc(d, o, true); }

bool w_ellipse(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double c[3], axis[3], ext[3];
    dwg_3bd(&b, c);
    dwg_3bd(&b, axis);
    dwg_3bd(&b, ext);
    double ratio = dwg_bd(&b), p0 = dwg_bd(&b), p1 = dwg_bd(&b);
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbEllipse");
    put_pt(d.out, 10, c);
    put_pt(d.out, 11, axis);
    put_extrusion(d.out, ext);
    put_dbl(d.out, 40, ratio);
    put_dbl(d.out, 41, p0);
    put_dbl(d.out, 42, p1);
    return true;
}

// SOLID and TRACE: four corners in the plane of their elevation.
bool w_corners(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double thickness = dwg_bt(&b);
    double z = dwg_bd(&b);
    double c[4][3], ext[3];
    for (auto& p : c) {
        dwg_2rd(&b, p);
        p[2] = z;
    }
    dwg_be(&b, ext);
    if (b.overrun) return false;
    put_str(d.out, 100, o.type == T_SOLID ? "AcDbSolid" : "AcDbTrace");
    if (thickness != 0.0) put_dbl(d.out, 39, thickness);
    for (int i = 0; i < 4; ++i) put_pt(d.out, 10 + i, c[i]);
    put_extrusion(d.out, ext);
    return true;
}

bool w_3dface(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double c[4][3];
    int invisible = 0;
    if (d.version >= DWG_R2000) {
        bool no_flags = dwg_b(&b), flat = dwg_b(&b);
        c[0][0] = dwg_rd(&b);
        c[0][1] = dwg_rd(&b);
        c[0][2] = flat ? 0.0 : dwg_rd(&b);
        for (int i = 1; i < 4; ++i)
            for (int k = 0; k < 3; ++k) c[i][k] = dwg_dd(&b, c[i - 1][k]);
        if (!no_flags) invisible = dwg_bs(&b);
    } else {
        for (auto& p : c) dwg_3bd(&b, p);
        invisible = dwg_bs(&b);
    }
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbFace");
    for (int i = 0; i < 4; ++i) put_pt(d.out, 10 + i, c[i]);
    if (invisible) put_i16(d.out, 70, invisible);
    return true;
}

// The fields TEXT, ATTRIB and ATTDEF share; the style handle is read from the handle stream.
struct text_fields {
    double insertion[3], alignment[3], extrusion[3];
    double thickness, oblique, rotation, height, width;
    std::string text;
    int generation, hjust, vjust;
    bool has_alignment;
};

void read_text_fields(decoder& d, dwg_obj& o, text_fields& t)
{
    dwg_bits& b = o.dat;
    t = text_fields();
    t.width = 1.0;
    if (d.version >= DWG_R2000) {
        unsigned flags = dwg_rc(&b);
        double z = (flags & 1) ? 0.0 : dwg_rd(&b);
        dwg_2rd(&b, t.insertion);
        t.insertion[2] = z;
        t.has_alignment = !(flags & 2);
        if (t.has_alignment) {
            t.alignment[0] = dwg_dd(&b, t.insertion[0]);
            t.alignment[1] = dwg_dd(&b, t.insertion[1]);
        }
        t.alignment[2] = z;
        dwg_be(&b, t.extrusion);
        t.thickness = dwg_bt(&b);
        if (!(flags & 4)) t.oblique = dwg_rd(&b);
        if (!(flags & 8)) t.rotation = dwg_rd(&b);
        t.height = dwg_rd(&b);
        if (!(flags & 16)) t.width = dwg_rd(&b);
        t.text = text_of(o);
        if (!(flags & 32)) t.generation = dwg_bs(&b);
        if (!(flags & 64)) t.hjust = dwg_bs(&b);
        if (!(flags & 128)) t.vjust = dwg_bs(&b);
    } else {
        double z = dwg_bd(&b);
        dwg_2rd(&b, t.insertion);
        t.insertion[2] = z;
        dwg_2rd(&b, t.alignment);
        t.alignment[2] = z;
        t.has_alignment = true;
        dwg_3bd(&b, t.extrusion);
        t.thickness = dwg_bd(&b);
        t.oblique = dwg_bd(&b);
        t.rotation = dwg_bd(&b);
        t.height = dwg_bd(&b);
        t.width = dwg_bd(&b);
        t.text = text_of(o);
        t.generation = dwg_bs(&b);
        t.hjust = dwg_bs(&b);
        t.vjust = dwg_bs(&b);
    }
}

void put_text_fields(decoder& d, const text_fields& t, std::uint64_t style, int vjust_code)
{
    dxf_out& out = d.out;
    if (t.thickness != 0.0) put_dbl(out, 39, t.thickness);
    put_pt(out, 10, t.insertion);
    put_dbl(out, 40, t.height);
    put_str(out, 1, t.text);
    if (t.rotation != 0.0) put_dbl(out, 50, t.rotation * 180.0 / PI);
    if (t.width != 1.0) put_dbl(out, 41, t.width);
    if (t.oblique != 0.0) put_dbl(out, 51, t.oblique * 180.0 / PI);
    const std::string& name = name_in(d.styles, style);
    put_str(out, 7, name.empty() ? std::string("STANDARD") : name);
    if (t.generation) put_i16(out, 71, t.generation);
    if (t.hjust) put_i16(out, 72, t.hjust);
    // DXF gives the alignment point only when the text is not left-aligned on the base line.
    if (t.has_alignment && (t.hjust || t.vjust)) put_pt(out, 11, t.alignment);
    put_extrusion(out, t.extrusion);
    if (vjust_code && t.vjust) put_i16(out, vjust_code, t.vjust);
}

bool w_text(decoder& d, dwg_obj& o)
{
    text_fields t;
    read_text_fields(d, o, t);
    std::uint64_t style = dwg_hv(&o.hdl, o.handle);
    if (o.dat.overrun) return false;
    put_str(d.out, 100, "AcDbText");
    put_text_fields(d, t, style, 0);
    put_str(d.out, 100, "AcDbText");
    if (t.vjust) put_i16(d.out, 73, t.vjust);
    return true;
}

bool w_attrib(decoder& d, dwg_obj& o)
{
    text_fields t;
    read_text_fields(d, o, t);
    dwg_bits& b = o.dat;
    if (d.version >= DWG_R2010) dwg_rc(&b);
    unsigned kind = 1;
    if (d.version >= DWG_R2018) kind = dwg_rc(&b);
    std::string tag;
    int field_length = 0, flags = 0;
    if (kind > 1) {
        // An attribute of several lines (2018): its embedded MTEXT's data first, then the tag and flags. The
        // record keeps the text of its single-line part, as the DXF reader does for its DXF.
        int annotative = dwg_bs(&b);
        if (annotative < 0 || std::size_t(annotative) > (b.end - b.bit) / 8) return false;
        if (annotative > 0) {
            b.bit += std::size_t(annotative) * 8;
            dwg_h(&b, o.handle); // the registered application, in the data itself
            dwg_bs(&b);
        }
        tag = text_of(o);
        dwg_bs(&b);
        flags = int(dwg_rc(&b));
        dwg_b(&b);
    } else {
        tag = text_of(o);
        field_length = dwg_bs(&b);
        flags = int(dwg_rc(&b));
        if (d.version >= DWG_R2007) dwg_b(&b);
    }
    std::string prompt;
    if (o.type == T_ATTDEF) {
        if (d.version >= DWG_R2010) dwg_rc(&b);
        prompt = text_of(o);
    }
    std::uint64_t style = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbText");
    put_text_fields(d, t, style, 0);
    put_str(d.out, 100, o.type == T_ATTDEF ? "AcDbAttributeDefinition" : "AcDbAttribute");
    if (o.type == T_ATTDEF) put_str(d.out, 3, prompt);
    put_str(d.out, 2, tag);
    put_i16(d.out, 70, flags);
    if (field_length) put_i16(d.out, 73, field_length);
    if (t.vjust) put_i16(d.out, 74, t.vjust);
    return true;
}

bool w_mtext(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double ins[3], ext[3], xdir[3];
    dwg_3bd(&b, ins);
    dwg_3bd(&b, ext);
    dwg_3bd(&b, xdir);
    double width = dwg_bd(&b);
    if (d.version >= DWG_R2007) dwg_bd(&b);
    double height = dwg_bd(&b);
    int attachment = dwg_bs(&b);
    int direction = dwg_bs(&b);
    dwg_bd(&b);
    dwg_bd(&b);
    std::string text = text_of(o);
    int spacing_style = 1;
    double spacing = 1.0;
    if (d.version >= DWG_R2000) {
        spacing_style = dwg_bs(&b);
        spacing = dwg_bd(&b);
        dwg_b(&b);
    }
    std::uint64_t style = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbMText");
    put_pt(out, 10, ins);
    put_dbl(out, 40, height);
    put_dbl(out, 41, width);
    put_i16(out, 71, attachment);
    put_i16(out, 72, direction);
    // The text in pieces of 250 bytes: 3 groups and a last 1 group.
    std::size_t at = 0;
    while (text.size() - at > 250) {
        put_str(out, 3, text.substr(at, 250));
        at += 250;
    }
    put_str(out, 1, text.substr(at));
    const std::string& name = name_in(d.styles, style);
    put_str(out, 7, name.empty() ? std::string("STANDARD") : name);
    put_extrusion(out, ext);
    put_pt(out, 11, xdir);
    put_i16(out, 73, spacing_style);
    put_dbl(out, 44, spacing);
    return true;
}

bool w_spline(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    int scenario = dwg_bl(&b);
    if (d.version >= DWG_R2013) {
        // From 2013 the kind follows from the flags: fit data (bit 1) or a knot parameterisation of 15 (none).
        long flags1 = dwg_bl(&b), knot_param = dwg_bl(&b);
        if (flags1 & 1) scenario = 2;
        if (knot_param == 15) scenario = 1;
    }
    int degree = dwg_bl(&b);
    int flags = 8;
    double fit_tol = 0, knot_tol = 0, ctrl_tol = 0, t0[3] = {0, 0, 0}, t1[3] = {0, 0, 0};
    long nknots = 0, nctrl = 0, nfit = 0;
    bool weights = false;
    if (scenario == 2) {
        fit_tol = dwg_bd(&b);
        dwg_3bd(&b, t0);
        dwg_3bd(&b, t1);
        nfit = dwg_bl(&b);
    } else {
        if (dwg_b(&b)) flags |= 4;
        if (dwg_b(&b)) flags |= 1;
        if (dwg_b(&b)) flags |= 2;
        knot_tol = dwg_bd(&b);
        ctrl_tol = dwg_bd(&b);
        nknots = dwg_bl(&b);
        nctrl = dwg_bl(&b);
        weights = dwg_b(&b);
    }
    // A knot takes two bits at least, a point six: counts the data cannot hold are refused before anything
    // is allocated for them.
    std::size_t room = b.end - b.bit;
    if (nknots < 0 || nctrl < 0 || nfit < 0 || b.overrun ||
        2 * std::uint64_t(nknots) + 6 * std::uint64_t(nctrl) + 6 * std::uint64_t(nfit) > room)
        return false;
    std::vector<double> knots(static_cast<std::size_t>(nknots)), ctrl(static_cast<std::size_t>(nctrl) * 4),
        fit(static_cast<std::size_t>(nfit) * 3);
    for (double& k : knots) k = dwg_bd(&b);
    for (long i = 0; i < nctrl; ++i) {
        dwg_3bd(&b, &ctrl[std::size_t(i) * 4]);
        ctrl[std::size_t(i) * 4 + 3] = weights ? dwg_bd(&b) : 1.0;
    }
    for (long i = 0; i < nfit; ++i) dwg_3bd(&b, &fit[std::size_t(i) * 3]);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbSpline");
    put_i16(out, 70, flags);
    put_i16(out, 71, degree);
    put_i16(out, 72, int(nknots));
    put_i16(out, 73, int(nctrl));
    put_i16(out, 74, int(nfit));
    if (scenario != 2) {
        put_dbl(out, 42, knot_tol);
        put_dbl(out, 43, ctrl_tol);
    }
    if (scenario == 2) {
        put_dbl(out, 44, fit_tol);
        if (t0[0] != 0 || t0[1] != 0 || t0[2] != 0) put_pt(out, 12, t0);
        if (t1[0] != 0 || t1[1] != 0 || t1[2] != 0) put_pt(out, 13, t1);
    }
    for (double k : knots) put_dbl(out, 40, k);
    for (long i = 0; i < nctrl; ++i) {
        if (weights) put_dbl(out, 41, ctrl[std::size_t(i) * 4 + 3]);
        put_pt(out, 10, &ctrl[std::size_t(i) * 4]);
    }
    for (long i = 0; i < nfit; ++i) put_pt(out, 11, &fit[std::size_t(i) * 3]);
    return true;
}

bool w_lwpolyline(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    int flags = dwg_bs(&b);
    double width = 0, elevation = 0, thickness = 0, ext[3] = {0, 0, 1};
    if (flags & 4) width = dwg_bd(&b);
    if (flags & 8) elevation = dwg_bd(&b);
    if (flags & 2) thickness = dwg_bd(&b);
    if (flags & 1) dwg_3bd(&b, ext);
    long n = dwg_bl(&b);
    long nbulges = (flags & 16) ? dwg_bl(&b) : 0;
    long nids = (d.version >= DWG_R2010 && (flags & 1024)) ? dwg_bl(&b) : 0;
    long nwidths = (flags & 32) ? dwg_bl(&b) : 0;
    std::size_t room = (b.end - b.bit) / 2;
    if (b.overrun || n < 0 || nbulges < 0 || nwidths < 0 || nids < 0 || std::size_t(n) > room ||
        std::size_t(nbulges) > room || std::size_t(nwidths) > room || std::size_t(nids) > room)
        return false;
    std::vector<double> pts(static_cast<std::size_t>(n) * 2), bulges(static_cast<std::size_t>(nbulges)),
        widths(static_cast<std::size_t>(nwidths) * 2);
    for (long i = 0; i < n; ++i) {
        double* p = &pts[std::size_t(i) * 2];
        if (d.version >= DWG_R2000 && i > 0) {
            p[0] = dwg_dd(&b, p[-2]);
            p[1] = dwg_dd(&b, p[-1]);
        } else {
            dwg_2rd(&b, p);
        }
    }
    for (double& v : bulges) v = dwg_bd(&b);
    for (long i = 0; i < nids; ++i) dwg_bl(&b);
    for (double& v : widths) v = dwg_bd(&b);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbPolyline");
    put_i32(out, 90, n);
    put_i16(out, 70, ((flags & 512) ? 1 : 0) | ((flags & 256) ? 128 : 0));
    // AutoCAD's DXF gives a constant width (0 by default) to every polyline without widths per vertex.
    if ((flags & 4) || nwidths == 0) put_dbl(out, 43, width);
    if (flags & 8) put_dbl(out, 38, elevation);
    if (flags & 2) put_dbl(out, 39, thickness);
    for (long i = 0; i < n; ++i) {
        put_pt(out, 10, &pts[std::size_t(i) * 2], 2);
        if (nwidths == n) {
            put_dbl(out, 40, widths[std::size_t(i) * 2]);
            put_dbl(out, 41, widths[std::size_t(i) * 2 + 1]);
        }
        if (nbulges == n && bulges[std::size_t(i)] != 0.0) put_dbl(out, 42, bulges[std::size_t(i)]);
    }
    put_extrusion(out, ext);
    return true;
}

// The angle from the major axis of the point at parameter t of an ellipse (minor/major ratio), in the same
// turn as t (so 2pi stays 2pi); t itself for a ratio that is not positive and finite.
double ellipse_angle_of_param(double t, double ratio)
{
    if (!(ratio > 0.0) || !std::isfinite(ratio) || !std::isfinite(t)) return t;
    const double a = std::atan2(ratio * std::sin(t), std::cos(t));
    return a + 2.0 * PI * std::round((t - a) / (2.0 * PI));
}

bool w_hatch(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    dxf_out& out = d.out;
    if (d.version >= DWG_R2004) {
        // Gradient fill: read and not kept (the toolkit's record has no place for it).
        dwg_bl(&b);
        dwg_bl(&b);
        dwg_bd(&b);
        dwg_bd(&b);
        dwg_bl(&b);
        dwg_bd(&b);
        long colours = dwg_bl(&b);
        if (colours < 0 || colours > 256) return false;
        for (long i = 0; i < colours && !b.overrun; ++i) {
            dwg_bd(&b);
            dwg_cmc(&b);
        }
        text_of(o);
    }
    double z = dwg_bd(&b), ext[3];
    dwg_3bd(&b, ext);
    std::string name = text_of(o);
    int solid = int(dwg_b(&b)), associative = int(dwg_b(&b));
    long paths = dwg_bl(&b);
    std::size_t room = (b.end - b.bit) / 8;
    if (b.overrun || paths < 0 || std::size_t(paths) > room) return false;
    // The paths are written to a scratch stream first: their handle counts come before the handles, which
    // are read from the handle stream after all the paths.
    dxf_out body = {nullptr, false};
    kit_bytes scratch;
    body.b = &scratch;
    std::vector<long> handle_counts;
    bool derived = false;
    auto pt2 = [&b](double* p) { dwg_2rd(&b, p); };
    for (long p = 0; p < paths && !b.overrun; ++p) {
        long flags = dwg_bl(&b);
        derived = derived || (flags & 4);
        put_i32(body, 92, flags);
        if (!(flags & 2)) {
            long edges = dwg_bl(&b);
            if (edges < 0 || std::size_t(edges) > (b.end - b.bit) / 8) return false;
            put_i32(body, 93, edges);
            for (long e = 0; e < edges && !b.overrun; ++e) {
                int type = int(dwg_rc(&b));
                put_i16(body, 72, type);
                double v[2], w[2];
                switch (type) {
                case 1:
                    pt2(v);
                    pt2(w);
                    put_pt(body, 10, v, 2);
                    put_pt(body, 11, w, 2);
                    break;
                case 2: {
                    pt2(v);
                    double r = dwg_bd(&b), a0 = dwg_bd(&b), a1 = dwg_bd(&b);
                    int ccw = int(dwg_b(&b));
                    put_pt(body, 10, v, 2);
                    put_dbl(body, 40, r);
                    put_dbl(body, 50, a0 * 180.0 / PI);
                    put_dbl(body, 51, a1 * 180.0 / PI);
                    put_i16(body, 73, ccw);
                    break;
                }
                case 3: {
                    pt2(v);
                    pt2(w);
                    double ratio = dwg_bd(&b), a0 = dwg_bd(&b), a1 = dwg_bd(&b);
                    int ccw = int(dwg_b(&b));
                    put_pt(body, 10, v, 2);
                    put_pt(body, 11, w, 2);
                    put_dbl(body, 40, ratio);
                    // DWG holds the ellipse parameters of the ends; DXF's groups 50 and 51 the angles of the
                    // end points from the major axis.
                    put_dbl(body, 50, ellipse_angle_of_param(a0, ratio) * 180.0 / PI);
                    put_dbl(body, 51, ellipse_angle_of_param(a1, ratio) * 180.0 / PI);
                    put_i16(body, 73, ccw);
                    break;
                }
                case 4: {
                    long degree = dwg_bl(&b);
                    int rational = int(dwg_b(&b)), periodic = int(dwg_b(&b));
                    long knots = dwg_bl(&b), controls = dwg_bl(&b);
                    std::size_t left = (b.end - b.bit) / 2;
                    if (knots < 0 || controls < 0 || std::size_t(knots) > left || std::size_t(controls) > left)
                        return false;
                    put_i32(body, 94, degree);
                    put_i16(body, 73, rational);
                    put_i16(body, 74, periodic);
                    put_i32(body, 95, knots);
                    put_i32(body, 96, controls);
                    for (long k = 0; k < knots && !b.overrun; ++k) put_dbl(body, 40, dwg_bd(&b));
                    for (long k = 0; k < controls && !b.overrun; ++k) {
                        pt2(v);
                        put_pt(body, 10, v, 2);
                        if (rational) put_dbl(body, 42, dwg_bd(&b));
                    }
                    if (d.version >= DWG_R2010) {
                        long fits = dwg_bl(&b);
                        if (fits < 0 || std::size_t(fits) > (b.end - b.bit) / 2) return false;
                        put_i32(body, 97, fits);
                        for (long k = 0; k < fits && !b.overrun; ++k) {
                            pt2(v);
                            put_pt(body, 11, v, 2);
                        }
                        if (fits > 0) {
                            pt2(v);
                            pt2(w);
                            put_pt(body, 12, v, 2);
                            put_pt(body, 13, w, 2);
                        }
                    }
                    break;
                }
                default:
                    return false;
                }
            }
        } else {
            int bulges = int(dwg_b(&b)), closed = int(dwg_b(&b));
            long n = dwg_bl(&b);
            if (n < 0 || std::size_t(n) > (b.end - b.bit) / 8) return false;
            put_i16(body, 72, bulges);
            put_i16(body, 73, closed);
            put_i32(body, 93, n);
            for (long k = 0; k < n && !b.overrun; ++k) {
                double v[2];
                pt2(v);
                put_pt(body, 10, v, 2);
                if (bulges) put_dbl(body, 42, dwg_bd(&b));
            }
        }
        long handles = dwg_bl(&b);
        if (handles < 0 || std::size_t(handles) > (o.hdl.end - o.hdl.bit) / 8) return false;
        handle_counts.push_back(handles);
        // The handles' place: a marker replaced below (97 and the 330 groups).
        put_i32(body, 97, handles);
        for (long k = 0; k < handles; ++k) put_hex(body, 330, 0);
    }
    int style = dwg_bs(&b), pattern = dwg_bs(&b);
    double angle = 0, scale = 1;
    int twice = 0;
    std::vector<double> lines;
    std::vector<int> dash_counts;
    long definitions = 0;
    if (!solid) {
        angle = dwg_bd(&b);
        scale = dwg_bd(&b);
        twice = int(dwg_b(&b));
        definitions = dwg_bs(&b);
        if (definitions < 0 || std::size_t(definitions) > (b.end - b.bit) / 8) return false;
        for (long k = 0; k < definitions && !b.overrun; ++k) {
            lines.push_back(dwg_bd(&b));
            for (int i = 0; i < 4; ++i) lines.push_back(dwg_bd(&b));
            int dashes = dwg_bs(&b);
            if (dashes < 0 || std::size_t(dashes) > (b.end - b.bit) / 2) return false;
            dash_counts.push_back(dashes);
            for (int i = 0; i < dashes && !b.overrun; ++i) lines.push_back(dwg_bd(&b));
        }
    }
    double pixel = derived ? dwg_bd(&b) : 0.0;
    long seeds = dwg_bl(&b);
    if (b.overrun || seeds < 0 || std::size_t(seeds) > (b.end - b.bit) / 8) return false;
    std::vector<double> seed_points(static_cast<std::size_t>(seeds) * 2);
    for (long k = 0; k < seeds; ++k) dwg_2rd(&b, &seed_points[std::size_t(k) * 2]);
    if (b.overrun || body.failed) return false;
    // The boundary objects' handles, path by path, into the scratch stream's markers.
    std::string paths_bytes(reinterpret_cast<const char*>(scratch.data), scratch.size);
    put_str(out, 100, "AcDbHatch");
    double point[3] = {0, 0, z};
    put_pt(out, 10, point);
    put_extrusion(out, ext);
    put_str(out, 2, name);
    put_i16(out, 70, solid);
    put_i16(out, 71, associative);
    put_i32(out, 91, paths);
    // Walk the scratch groups, handing out the handles as the 330 markers come.
    std::size_t at = 0;
    while (at + 2 <= paths_bytes.size()) {
        std::int16_t code;
        std::memcpy(&code, paths_bytes.data() + at, 2);
        std::size_t value = at + 2, next;
        if (code == 330) {
            next = paths_bytes.find('\0', value) + 1;
            put_hex(out, 330, dwg_hv(&o.hdl, o.handle));
        } else {
            int c = code;
            std::size_t n = (c >= 10 && c <= 59) ? 8 : (c >= 90 && c <= 99) ? 4 : 2;
            next = value + n;
            put_raw(out, paths_bytes.data() + at, next - at);
        }
        at = next;
    }
    put_i16(out, 75, style);
    put_i16(out, 76, pattern);
    if (!solid) {
        put_dbl(out, 52, angle * 180.0 / PI);
        put_dbl(out, 41, scale);
        put_i16(out, 77, twice);
        put_i16(out, 78, int(definitions));
        std::size_t k = 0;
        for (int dashes : dash_counts) {
            put_dbl(out, 53, lines[k] * 180.0 / PI);
            put_dbl(out, 43, lines[k + 1]);
            put_dbl(out, 44, lines[k + 2]);
            put_dbl(out, 45, lines[k + 3]);
            put_dbl(out, 46, lines[k + 4]);
            put_i16(out, 79, dashes);
            k += 5;
            for (int i = 0; i < dashes; ++i) put_dbl(out, 49, lines[k++]);
        }
    }
    if (derived) put_dbl(out, 47, pixel);
    put_i32(out, 98, seeds);
    for (long k = 0; k < seeds; ++k) put_pt(out, 10, &seed_points[std::size_t(k) * 2], 2);
    return !o.hdl.overrun;
}

bool w_dimension(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    if (d.version >= DWG_R2010) dwg_rc(&b);
    double ext[3], mid[3], scale[3];
    dwg_3bd(&b, ext);
    dwg_2rd(&b, mid);
    mid[2] = dwg_bd(&b);
    int flags1 = int(dwg_rc(&b));
    std::string text = text_of(o);
    double text_rotation = dwg_bd(&b), horizontal = dwg_bd(&b);
    dwg_3bd(&b, scale);
    dwg_bd(&b); // insertion rotation
    int attachment = 5, spacing_style = 1;
    double spacing = 1.0, measurement = 0.0;
    if (d.version >= DWG_R2000) {
        attachment = dwg_bs(&b);
        spacing_style = dwg_bs(&b);
        spacing = dwg_bd(&b);
        measurement = dwg_bd(&b);
    }
    if (d.version >= DWG_R2007) {
        dwg_b(&b);
        dwg_b(&b);
        dwg_b(&b);
    }
    double clone[3] = {0, 0, mid[2]};
    dwg_2rd(&b, clone);
    double p10[3] = {0, 0, 0}, p13[3] = {0, 0, 0}, p14[3] = {0, 0, 0}, p15[3] = {0, 0, 0}, p16[3] = {0, 0, 0};
    double ext_rotation = 0, rotation = 0, leader = 0;
    int type = 0, ordinate_x = 0;
    switch (o.type) {
    case T_DIM_ORDINATE:
        type = 6;
        dwg_3bd(&b, p10);
        dwg_3bd(&b, p13);
        dwg_3bd(&b, p14);
        ordinate_x = int(dwg_rc(&b)) & 1;
        break;
    case T_DIM_LINEAR:
    case T_DIM_ALIGNED:
        type = o.type == T_DIM_LINEAR ? 0 : 1;
        dwg_3bd(&b, p13);
        dwg_3bd(&b, p14);
        dwg_3bd(&b, p10);
        ext_rotation = dwg_bd(&b);
        if (o.type == T_DIM_LINEAR) rotation = dwg_bd(&b);
        break;
    case T_DIM_ANG3PT:
        type = 5;
        dwg_3bd(&b, p10);
        dwg_3bd(&b, p13);
        dwg_3bd(&b, p14);
        dwg_3bd(&b, p15);
        break;
    case T_DIM_ANG2LN:
        type = 2;
        dwg_2rd(&b, p16);
        dwg_3bd(&b, p13);
        dwg_3bd(&b, p14);
        dwg_3bd(&b, p15);
        dwg_3bd(&b, p10);
        break;
    default:
        type = o.type == T_DIM_RADIUS ? 4 : 3;
        // A diameter stores the far point of its chord first.
        dwg_3bd(&b, type == 3 ? p15 : p10);
        dwg_3bd(&b, type == 3 ? p10 : p15);
        leader = dwg_bd(&b);
        break;
    }
    std::uint64_t style = dwg_hv(&o.hdl, o.handle), block = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return false;
    // The flags DXF gives beside the type: 32 the block is this dimension's alone, 64 an ordinate along X,
    // 128 the text placed by the user.
    int flags = type | 32 | (ordinate_x ? 64 : 0) | ((flags1 & 1) ? 0 : 128);
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbDimension");
    put_str(out, 2, name_in(d.blocks, block));
    put_pt(out, 10, p10);
    put_pt(out, 11, mid);
    put_pt(out, 12, clone);
    put_i16(out, 70, flags);
    put_i16(out, 71, attachment);
    put_i16(out, 72, spacing_style);
    put_dbl(out, 41, spacing);
    put_dbl(out, 42, measurement);
    put_str(out, 1, text);
    if (text_rotation != 0.0) put_dbl(out, 53, text_rotation * 180.0 / PI);
    if (horizontal != 0.0) put_dbl(out, 51, horizontal * 180.0 / PI);
    put_extrusion(out, ext);
    const std::string& style_name = name_in(d.dimstyles, style);
    put_str(out, 3, style_name.empty() ? std::string("STANDARD") : style_name);
    if (type != 3 && type != 4) {
        put_pt(out, 13, p13);
        put_pt(out, 14, p14);
    }
    if (type == 2 || type == 3 || type == 4 || type == 5) put_pt(out, 15, p15);
    if (type == 2) put_pt(out, 16, p16);
    if (type == 0 || type == 1) put_dbl(out, 52, ext_rotation * 180.0 / PI);
    if (type == 0) put_dbl(out, 50, rotation * 180.0 / PI);
    if (type == 3 || type == 4) put_dbl(out, 40, leader);
    return true;
}

bool w_image(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    long version = dwg_bl(&b);
    double p[3], u[3], v[3], size[2];
    dwg_3bd(&b, p);
    dwg_3bd(&b, u);
    dwg_3bd(&b, v);
    dwg_2rd(&b, size);
    int display = dwg_bs(&b);
    int clipping = int(dwg_b(&b));
    int brightness = int(dwg_rc(&b)), contrast = int(dwg_rc(&b)), fade = int(dwg_rc(&b));
    if (d.version >= DWG_R2010) dwg_b(&b);
    int clip_type = dwg_bs(&b);
    std::vector<double> clip;
    if (clip_type == 1) {
        clip.resize(4);
        dwg_2rd(&b, &clip[0]);
        dwg_2rd(&b, &clip[2]);
    } else {
        long n = dwg_bl(&b);
        if (n < 0 || std::size_t(n) > (b.end - b.bit) / 128) return false;
        clip.resize(static_cast<std::size_t>(n) * 2);
        for (long k = 0; k < n; ++k) dwg_2rd(&b, &clip[std::size_t(k) * 2]);
        // AutoCAD's DXF closes a polygon: its first vertex again at the end.
        if (n > 2 && (clip[0] != clip[clip.size() - 2] || clip[1] != clip[clip.size() - 1])) {
            double x = clip[0], y = clip[1];
            clip.push_back(x);
            clip.push_back(y);
        }
    }
    std::uint64_t definition = dwg_hv(&o.hdl, o.handle), reactor = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbRasterImage");
    put_i32(out, 90, version);
    put_pt(out, 10, p);
    put_pt(out, 11, u);
    put_pt(out, 12, v);
    put_dbl(out, 13, size[0]);
    put_dbl(out, 23, size[1]);
    put_hex(out, 340, definition);
    put_i16(out, 70, display);
    put_i16(out, 280, clipping);
    put_i16(out, 281, brightness);
    put_i16(out, 282, contrast);
    put_i16(out, 283, fade);
    put_hex(out, 360, reactor);
    put_i16(out, 71, clip_type);
    put_i32(out, 91, long(clip.size() / 2));
    for (std::size_t k = 0; k < clip.size(); k += 2) put_pt(out, 14, &clip[k], 2);
    return true;
}

bool w_ray(decoder& d, dwg_obj& o)
{
    double p[3], v[3];
    dwg_3bd(&o.dat, p);
    dwg_3bd(&o.dat, v);
    if (o.dat.overrun) return false;
    put_str(d.out, 100, o.type == T_RAY ? "AcDbRay" : "AcDbXline");
    put_pt(d.out, 10, p);
    put_pt(d.out, 11, v);
    return true;
}

bool w_shape(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double p[3], ext[3];
    dwg_3bd(&b, p);
    double size = dwg_bd(&b), rotation = dwg_bd(&b), width = dwg_bd(&b), oblique = dwg_bd(&b);
    double thickness = dwg_bd(&b);
    int number = dwg_bs(&b);
    dwg_3bd(&b, ext);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbShape");
    if (thickness != 0.0) put_dbl(out, 39, thickness);
    put_pt(out, 10, p);
    put_dbl(out, 40, size);
    // The shape's name lives in its shape file, which the drawing does not hold: its number stands in.
    put_str(out, 2, std::to_string(number));
    if (rotation != 0.0) put_dbl(out, 50, rotation * 180.0 / PI);
    if (width != 1.0) put_dbl(out, 41, width);
    if (oblique != 0.0) put_dbl(out, 51, oblique * 180.0 / PI);
    put_extrusion(out, ext);
    return true;
}

bool w_tolerance(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    if (d.version <= DWG_R14) {
        dwg_bs(&b);
        dwg_bd(&b);
        dwg_bd(&b);
    }
    double p[3], x[3], ext[3];
    dwg_3bd(&b, p);
    dwg_3bd(&b, x);
    dwg_3bd(&b, ext);
    std::string text = text_of(o);
    std::uint64_t style = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbFcf");
    const std::string& name = name_in(d.dimstyles, style);
    put_str(out, 3, name.empty() ? std::string("STANDARD") : name);
    put_pt(out, 10, p);
    // DXF writes a line break of the frame's text as ^J, and leaves out the default direction (1, 0, 0).
    std::string escaped;
    for (char c : text) {
        if (c == '\n') escaped += "^J";
        else if (c != '\r') escaped += c;
    }
    put_str(out, 1, escaped);
    put_extrusion(out, ext);
    if (x[0] != 1.0 || x[1] != 0.0 || x[2] != 0.0) put_pt(out, 11, x);
    return true;
}

bool w_leader(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    dwg_b(&b);
    int annotation = dwg_bs(&b), path = dwg_bs(&b);
    long n = dwg_bl(&b);
    if (b.overrun || n < 0 || std::size_t(n) > (b.end - b.bit) / 6) return false;
    std::vector<double> points(static_cast<std::size_t>(n) * 3);
    for (long k = 0; k < n; ++k) dwg_3bd(&b, &points[std::size_t(k) * 3]);
    double end[3], ext[3], x[3], offset[3];
    dwg_3bd(&b, end);
    dwg_be(&b, ext);
    if (d.version >= DWG_R2000) skip_bits(&b, 5);
    dwg_3bd(&b, x);
    dwg_3bd(&b, offset);
    if (d.version >= DWG_R14) dwg_3bd(&b, offset);
    if (d.version <= DWG_R14) dwg_bd(&b); // dimension gap
    double box_height = 0, box_width = 0;
    if (d.version < DWG_R2010) {
        box_height = dwg_bd(&b);
        box_width = dwg_bd(&b);
    }
    int hook = int(dwg_b(&b)), arrow = int(dwg_b(&b));
    std::uint64_t annotated = dwg_hv(&o.hdl, o.handle), style = dwg_hv(&o.hdl, o.handle);
    if (b.overrun) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbLeader");
    const std::string& name = name_in(d.dimstyles, style);
    put_str(out, 3, name.empty() ? std::string("STANDARD") : name);
    put_i16(out, 71, arrow);
    put_i16(out, 72, path);
    put_i16(out, 73, annotation);
    put_i16(out, 75, hook);
    put_dbl(out, 40, box_height);
    put_dbl(out, 41, box_width);
    put_i16(out, 76, int(n));
    for (long k = 0; k < n; ++k) put_pt(out, 10, &points[std::size_t(k) * 3]);
    if (annotated) put_hex(out, 340, annotated);
    put_extrusion(out, ext);
    put_pt(out, 211, x);
    return true;
}

bool w_mline(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double scale = dwg_bd(&b);
    int justification = int(dwg_rc(&b));
    double base[3], ext[3];
    dwg_3bd(&b, base);
    dwg_3bd(&b, ext);
    int flags = dwg_bs(&b);
    int lines = int(dwg_rc(&b));
    int n = dwg_bs(&b);
    if (b.overrun || n < 0 || std::size_t(n) > (b.end - b.bit) / 18) return false;
    dxf_out body = {nullptr, false};
    kit_bytes scratch;
    body.b = &scratch;
    for (int k = 0; k < n && !b.overrun; ++k) {
        double v[3], dir[3], miter[3];
        dwg_3bd(&b, v);
        dwg_3bd(&b, dir);
        dwg_3bd(&b, miter);
        put_pt(body, 11, v);
        put_pt(body, 12, dir);
        put_pt(body, 13, miter);
        for (int l = 0; l < lines && !b.overrun; ++l) {
            int parameters = dwg_bs(&b);
            if (parameters < 0 || std::size_t(parameters) > (b.end - b.bit) / 2) return false;
            put_i16(body, 74, parameters);
            for (int i = 0; i < parameters; ++i) put_dbl(body, 41, dwg_bd(&b));
            int fills = dwg_bs(&b);
            if (fills < 0 || std::size_t(fills) > (b.end - b.bit) / 2) return false;
            put_i16(body, 75, fills);
            for (int i = 0; i < fills; ++i) put_dbl(body, 42, dwg_bd(&b));
        }
    }
    std::uint64_t style = dwg_hv(&o.hdl, o.handle);
    if (b.overrun || body.failed) return false;
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbMline");
    put_str(out, 2, "STANDARD");
    put_hex(out, 340, style);
    put_dbl(out, 40, scale);
    put_i16(out, 70, justification);
    put_i16(out, 71, flags);
    put_i16(out, 72, n);
    put_i16(out, 73, lines);
    put_pt(out, 10, base);
    put_extrusion(out, ext);
    put_raw(out, scratch.data, scratch.size);
    return true;
}

bool w_viewport(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    double c[3];
    dwg_3bd(&b, c);
    double width = dwg_bd(&b), height = dwg_bd(&b);
    if (b.overrun) return false;
    put_str(d.out, 100, "AcDbViewport");
    put_pt(d.out, 10, c);
    put_dbl(d.out, 40, width);
    put_dbl(d.out, 41, height);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The walk: block lists, and the sub-entities of polylines and inserts
// ---------------------------------------------------------------------------------------------------------

bool write_entity(decoder& d, std::uint64_t handle, bool paper, std::uint64_t owner, int depth);

// The handles of the entities from first to last by their next links, or the owned list; each at most once.
void entities_between(decoder& d, std::uint64_t first, std::uint64_t last, std::vector<std::uint64_t>& out)
{
    std::uint64_t h = first;
    for (std::size_t guard = 0; h != 0 && guard <= d.map.size(); ++guard) {
        long i = find_object(d, h);
        if (i < 0) break;
        out.push_back(h);
        if (h == last) break;
        dwg_obj o;
        if (!read_object(d, i, o) || !o.entity) break;
        if (o.next == h) break;
        h = o.next;
    }
}

bool w_polyline(decoder& d, dwg_obj& o, bool paper, std::uint64_t owner, int depth)
{
    dwg_bits& b = o.dat;
    int flags = 0, curve = 0, m = 0, n = 0, sm = 0, sn = 0;
    double w0 = 0, w1 = 0, thickness = 0, elevation = 0, ext[3] = {0, 0, 1};
    switch (o.type) {
    case T_POLYLINE_2D:
        flags = dwg_bs(&b);
        curve = dwg_bs(&b);
        w0 = dwg_bd(&b);
        w1 = dwg_bd(&b);
        thickness = dwg_bt(&b);
        elevation = dwg_bd(&b);
        dwg_be(&b, ext);
        break;
    case T_POLYLINE_3D: {
        int spline = int(dwg_rc(&b));
        int closed = int(dwg_rc(&b));
        flags = 8 | (closed & 1);
        if (spline == 5 || spline == 6 || spline == 8) {
            flags |= 4;
            curve = spline;
        }
        break;
    }
    case T_POLYLINE_PFACE:
        flags = 64;
        m = dwg_bs(&b);
        n = dwg_bs(&b);
        break;
    default: // mesh
        flags = dwg_bs(&b) | 16;
        curve = dwg_bs(&b);
        m = dwg_bs(&b);
        n = dwg_bs(&b);
        sm = dwg_bs(&b);
        sn = dwg_bs(&b);
        break;
    }
    long owned = d.version >= DWG_R2004 ? dwg_bl(&b) : 0;
    if (b.overrun) return false;
    std::vector<std::uint64_t> vertices;
    dwg_bits& h = o.hdl;
    if (d.version <= DWG_R2000) {
        std::uint64_t first = dwg_hv(&h, o.handle), last = dwg_hv(&h, o.handle);
        if (first) entities_between(d, first, last, vertices);
    } else {
        if (owned < 0 || std::size_t(owned) > (h.end - h.bit) / 8) owned = 0;
        for (long i = 0; i < owned && !h.overrun; ++i) vertices.push_back(dwg_hv(&h, o.handle));
    }
    std::uint64_t seqend = dwg_hv(&h, o.handle);
    dxf_out& out = d.out;
    put_str(out, 100, (flags & 8) ? "AcDb3dPolyline" : (flags & 16) ? "AcDbPolygonMesh" : (flags & 64) ? "AcDbPolyFaceMesh" : "AcDb2dPolyline");
    put_i16(out, 66, 1);
    double p[3] = {0, 0, elevation};
    put_pt(out, 10, p);
    if (thickness != 0.0) put_dbl(out, 39, thickness);
    put_i16(out, 70, flags);
    if (w0 != 0.0) put_dbl(out, 40, w0);
    if (w1 != 0.0) put_dbl(out, 41, w1);
    if (m) put_i16(out, 71, m);
    if (n) put_i16(out, 72, n);
    if (sm) put_i16(out, 73, sm);
    if (sn) put_i16(out, 74, sn);
    if (curve) put_i16(out, 75, curve);
    put_extrusion(out, ext);
    put_xdata(d, o);
    d.vertex_widths[0] = w0;
    d.vertex_widths[1] = w1;
    for (std::uint64_t v : vertices) write_entity(d, v, paper, o.handle, depth + 1);
    d.vertex_widths[0] = d.vertex_widths[1] = 0.0;
    // A SEQEND the file lacks (or that is damaged) is made by the DXF reader.
    if (seqend) write_entity(d, seqend, paper, o.handle, depth + 1);
    (void)owner;
    return true;
}

bool w_vertex(decoder& d, dwg_obj& o)
{
    dwg_bits& b = o.dat;
    dxf_out& out = d.out;
    if (o.type == T_VERTEX_PFACE_FACE) {
        int index[4];
        for (int& i : index) i = dwg_bs(&b);
        if (b.overrun) return false;
        put_str(out, 100, "AcDbFaceRecord");
        double zero[3] = {0, 0, 0};
        put_pt(out, 10, zero);
        put_i16(out, 70, 128);
        for (int i = 0; i < 4; ++i)
            if (index[i]) put_i16(out, 71 + i, index[i]);
        return true;
    }
    int flags = int(dwg_rc(&b));
    double p[3];
    dwg_3bd(&b, p);
    double w0 = 0, w1 = 0, bulge = 0, tangent = 0;
    if (o.type == T_VERTEX_2D) {
        w0 = dwg_bd(&b);
        if (w0 < 0) w1 = w0 = -w0;
        else w1 = dwg_bd(&b);
        bulge = dwg_bd(&b);
        if (d.version >= DWG_R2010) dwg_bl(&b);
        tangent = dwg_bd(&b);
    }
    if (b.overrun) return false;
    put_str(out, 100, "AcDbVertex");
    put_str(out, 100, o.type == T_VERTEX_2D ? "AcDb2dVertex" : o.type == T_VERTEX_3D ? "AcDb3dPolylineVertex"
                                                : o.type == T_VERTEX_MESH ? "AcDbPolygonMeshVertex"
                                                                          : "AcDbPolyFaceMeshVertex");
    put_pt(out, 10, p);
    if (w0 != d.vertex_widths[0]) put_dbl(out, 40, w0);
    if (w1 != d.vertex_widths[1]) put_dbl(out, 41, w1);
    if (bulge != 0.0) put_dbl(out, 42, bulge);
    put_i16(out, 70, flags);
    if (flags & 2) put_dbl(out, 50, tangent * 180.0 / PI);
    return true;
}

bool w_insert(decoder& d, dwg_obj& o, bool paper, int depth)
{
    dwg_bits& b = o.dat;
    double ins[3], scale[3] = {1, 1, 1}, ext[3];
    dwg_3bd(&b, ins);
    if (d.version >= DWG_R2000) {
        switch (dwg_bb(&b)) {
        case 0:
            scale[0] = dwg_rd(&b);
            scale[1] = dwg_dd(&b, scale[0]);
            scale[2] = dwg_dd(&b, scale[0]);
            break;
        case 1:
            scale[1] = dwg_dd(&b, 1.0);
            scale[2] = dwg_dd(&b, 1.0);
            break;
        case 2: scale[0] = scale[1] = scale[2] = dwg_rd(&b); break;
        default: break;
        }
    } else {
        dwg_3bd(&b, scale);
    }
    double rotation = dwg_bd(&b);
    dwg_3bd(&b, ext);
    bool attribs = dwg_b(&b);
    long owned = (d.version >= DWG_R2004 && attribs) ? dwg_bl(&b) : 0;
    int cols = 1, rows = 1;
    double dc = 0, dr = 0;
    if (o.type == T_MINSERT) {
        cols = dwg_bs(&b);
        rows = dwg_bs(&b);
        dc = dwg_bd(&b);
        dr = dwg_bd(&b);
    }
    if (b.overrun) return false;
    dwg_bits& h = o.hdl;
    std::uint64_t block = dwg_hv(&h, o.handle);
    std::vector<std::uint64_t> subs;
    std::uint64_t seqend = 0;
    if (attribs) {
        if (d.version <= DWG_R2000) {
            std::uint64_t first = dwg_hv(&h, o.handle), last = dwg_hv(&h, o.handle);
            if (first) entities_between(d, first, last, subs);
        } else {
            if (owned < 0 || std::size_t(owned) > (h.end - h.bit) / 8) owned = 0;
            for (long i = 0; i < owned && !h.overrun; ++i) subs.push_back(dwg_hv(&h, o.handle));
        }
        seqend = dwg_hv(&h, o.handle);
    }
    dxf_out& out = d.out;
    put_str(out, 100, "AcDbBlockReference");
    if (attribs) put_i16(out, 66, 1);
    const std::string& name = name_in(d.blocks, block);
    put_str(out, 2, name);
    put_pt(out, 10, ins);
    if (scale[0] != 1.0) put_dbl(out, 41, scale[0]);
    if (scale[1] != 1.0) put_dbl(out, 42, scale[1]);
    if (scale[2] != 1.0) put_dbl(out, 43, scale[2]);
    if (rotation != 0.0) put_dbl(out, 50, rotation * 180.0 / PI);
    if (o.type == T_MINSERT) {
        put_i16(out, 70, cols);
        put_i16(out, 71, rows);
        put_dbl(out, 44, dc);
        put_dbl(out, 45, dr);
    }
    put_extrusion(out, ext);
    put_xdata(d, o);
    for (std::uint64_t s : subs) write_entity(d, s, paper, o.handle, depth + 1);
    if (seqend) write_entity(d, seqend, paper, o.handle, depth + 1);
    return true;
}

struct kind_row {
    int type;
    const char* name;
    entity_writer writer;              // null: POLYLINE and INSERT, which write their sub-entities
};

bool w_nothing(decoder&, dwg_obj&) { return true; }

const kind_row kinds[] = {
    {T_TEXT, "TEXT", w_text},           {T_ATTRIB, "ATTRIB", w_attrib},       {T_ATTDEF, "ATTDEF", w_attrib},
    {T_SEQEND, "SEQEND", w_nothing},    {T_ENDBLK, "ENDBLK", w_nothing},      {T_LINE, "LINE", w_line},
    {T_POINT, "POINT", w_point},        {T_CIRCLE, "CIRCLE", w_circle},       {T_ARC, "ARC", w_arc},
    {T_ELLIPSE, "ELLIPSE", w_ellipse},  {T_SOLID, "SOLID", w_corners},        {T_TRACE, "TRACE", w_corners},
    {T_3DFACE, "3DFACE", w_3dface},     {T_SPLINE, "SPLINE", w_spline},       {T_MTEXT, "MTEXT", w_mtext},
    {T_LWPOLYLINE, "LWPOLYLINE", w_lwpolyline},
    {T_VERTEX_2D, "VERTEX", w_vertex},  {T_VERTEX_3D, "VERTEX", w_vertex},    {T_VERTEX_MESH, "VERTEX", w_vertex},
    {T_VERTEX_PFACE, "VERTEX", w_vertex}, {T_VERTEX_PFACE_FACE, "VERTEX", w_vertex},
    {T_POLYLINE_2D, "POLYLINE", nullptr}, {T_POLYLINE_3D, "POLYLINE", nullptr},
    {T_POLYLINE_PFACE, "POLYLINE", nullptr}, {T_POLYLINE_MESH, "POLYLINE", nullptr},
    {T_INSERT, "INSERT", nullptr},      {T_MINSERT, "INSERT", nullptr},   {T_HATCH, "HATCH", w_hatch},
    {T_DIM_ORDINATE, "DIMENSION", w_dimension}, {T_DIM_LINEAR, "DIMENSION", w_dimension},
    {T_DIM_ALIGNED, "DIMENSION", w_dimension}, {T_DIM_ANG3PT, "DIMENSION", w_dimension},
    {T_DIM_ANG2LN, "DIMENSION", w_dimension}, {T_DIM_RADIUS, "DIMENSION", w_dimension},
    {T_DIM_DIAMETER, "DIMENSION", w_dimension}, {T_RAY, "RAY", w_ray}, {T_XLINE, "XLINE", w_ray},
    {T_SHAPE, "SHAPE", w_shape},        {T_TOLERANCE, "TOLERANCE", w_tolerance}, {T_LEADER, "LEADER", w_leader},
    {T_MLINE, "MLINE", w_mline},        {T_VIEWPORT, "VIEWPORT", w_viewport},
};

const kind_row* kind_of_type(int type)
{
    for (const kind_row& k : kinds)
        if (k.type == type) return &k;
    return nullptr;
}

// Takes back what was written of a damaged entity (from mark on) and traces it; false.
bool drop_entity(decoder& d, const dwg_obj& o, std::size_t mark)
{
    d.out.b->size = mark;
    note_skip(d, o.handle, "entity data beyond its end");
    return false;
}

// Writes the entity with that handle (and its sub-entities). false when it is not written.
bool write_entity(decoder& d, std::uint64_t handle, bool paper, std::uint64_t owner, int depth)
{
    long i = find_object(d, handle);
    if (i < 0 || depth > 4) return false;
    if (d.used[std::size_t(i)]) return false; // written already: a loop or a second link
    d.used[std::size_t(i)] = 1;
    dwg_obj o;
    if (!read_object(d, i, o)) return false;
    if (!o.entity) return false;
    kit_dwg_last.objects++;
    int type = o.type;
    if (type >= 500) {
        // Class entities by their DXF name.
        if (o.kind == "LWPOLYLINE") type = T_LWPOLYLINE;
        else if (o.kind == "HATCH") type = T_HATCH;
        else if (o.kind == "IMAGE" || o.kind == "WIPEOUT") type = -1;
    }
    const kind_row* k = kind_of_type(type);
    // Everything is decoded into a scratch image first, so that a damaged entity leaves nothing behind.
    kit_bytes* image = d.out.b;
    std::size_t mark = image->size;
    const char* name = k ? k->name : (o.type >= 498 && !o.kind.empty() ? o.kind.c_str() : nullptr);
    if (!name) {
        // A kind the toolkit has no record for: kept in the list with its common data.
        static const char* const others[] = {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                             "", "", "", "DIMENSION", "DIMENSION", "DIMENSION", "DIMENSION",
                                             "DIMENSION", "DIMENSION", "DIMENSION", "", "", "", "", "", "",
                                             "SHAPE", "VIEWPORT", "", "", "REGION", "3DSOLID", "BODY", "RAY",
                                             "XLINE", "", "OLEFRAME", "", "LEADER", "TOLERANCE", "MLINE"};
        if (o.type < int(sizeof others / sizeof others[0]) && others[o.type][0]) name = others[o.type];
        else if (o.type == T_OLE2FRAME) name = "OLE2FRAME";
        else if (o.type == T_HATCH) name = "HATCH";
        else name = "ACAD_PROXY_ENTITY";
    }
    // Entities of a layout's block say themselves that they lie in a paper space.
    paper = paper || o.entmode == 1;
    put_entity_start(d, name, o, paper, owner);
    bool ok = true;
    if (type == -1) ok = w_image(d, o);
    else if (k && k->writer) ok = k->writer(d, o);
    else if (type == T_POLYLINE_2D || type == T_POLYLINE_3D || type == T_POLYLINE_PFACE || type == T_POLYLINE_MESH)
        return w_polyline(d, o, paper, owner, depth) || drop_entity(d, o, mark);
    else if (type == T_INSERT || type == T_MINSERT)
        return w_insert(d, o, paper, depth) || drop_entity(d, o, mark);
    else if (!o.graphics.empty()) {
        put_i32(d.out, 92, long(o.graphics.size()));
        put_chunks(d.out, 310, o.graphics);
    }
    if (!ok || o.dat.overrun) {
        image->size = mark;
        note_skip(d, o.handle, "entity data beyond its end");
        return false;
    }
    put_xdata(d, o);
    return true;
}

} // namespace dwgdec
