// Shape arcs (octant, fractional and bulge arcs) and the rewrite of Extended Big Font sub-shapes. See
// shape_interp.h.
//
// Design notes:
// - An arc is cut into at most ARC_POINTS_MAX - 1 chords whatever Segments says.
// - A zero-sized extended sub-shape has no scale factors and is left out; the rewrite never writes past its
//   buffer and ends the code with 0 when the buffer fills.
// - A scaled displacement is split into equal steps that each fit a signed byte, as the interpreter reads
//   displacement bytes signed.
// - While the two factors differ the rewrite leaves vectors out, and its arcs are drawn wholly from the pen
//   position.
#include "fonts/shape_interp.h"

#include <cmath>

#include "core/output.h"
#include "core/utils.h"
#include "geometry/vector.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double PI = 3.141592653589793;
constexpr double DIAGONAL = 1.0 / 1.414214;

// Unit steps towards octant k (axes exact, diagonals 1 / 1.414214).
const double octant_dx[8] = {1, DIAGONAL, 0, -DIAGONAL, -1, -DIAGONAL, 0, DIAGONAL};
const double octant_dy[8] = {0, DIAGONAL, 1, DIAGONAL, 0, -DIAGONAL, -1, -DIAGONAL};

point3d pen() { return point3d{shape_state.pen_x, shape_state.pen_y, 0.0}; }

// Draws the arc from start to end about centre in its direction and moves the pen to end.
void draw_arc(point3d centre, point3d end, int clockwise)
{
    point3d points[ARC_POINTS_MAX];
    int n = decompose_arc(centre, pen(), end, clockwise, clockwise, points);
    add_arc_points(points, n);
}

} // namespace

void decode_octant(int octant, int *start, int *end, int *clockwise)
{
    *clockwise = octant < 0 ? 1 : 0;
    if (octant < 0)
        octant = -octant;
    int s = (octant / 16) & 7;
    int c = octant % 16;
    int e = *clockwise ? s - c : s + c;
    while (e < 0) e += 8;
    while (e > 7) e -= 8;
    *start = s;
    *end = e;
}

void octant_arc(int radius, int octant, int measuring)
{
    double r = radius * shape_state.vector_scale;
    int s, e, cw;
    decode_octant(octant, &s, &e, &cw);
    point3d centre{shape_state.pen_x - r * octant_dx[s], shape_state.pen_y - r * octant_dy[s], 0.0};
    point3d end{centre.x + r * octant_dx[e], centre.y + r * octant_dy[e], 0.0};
    if (measuring) {
        double a = 45.0 * s, b = 45.0 * e;
        if (cw)
            swap_double(&a, &b);
        arc_extents(centre.x, centre.y, r, a * DEG_TO_RAD, b * DEG_TO_RAD);
    } else {
        draw_arc(centre, end, cw);
    }
    set_pen_position(end.x, end.y);
}

void fractional_arc(int start_offset, int end_offset, int radius_high, int radius_low, int octant, int measuring)
{
    double r = (radius_high * 256 + radius_low) * shape_state.vector_scale;
    int s, e, cw;
    decode_octant(octant, &s, &e, &cw);
    if (end_offset != 0)
        e = cw ? (e + 1) % 8 : (e + 7) % 8;
    double sign = cw ? -1.0 : 1.0;
    double a = (start_offset * FRACTION_DEGREES * sign + 45.0 * s) * DEG_TO_RAD;
    double b = (end_offset * FRACTION_DEGREES * sign + 45.0 * e) * DEG_TO_RAD;
    point3d centre{shape_state.pen_x - r * std::cos(a), shape_state.pen_y - r * std::sin(a), 0.0};
    point3d end{centre.x + r * std::cos(b), centre.y + r * std::sin(b), 0.0};
    if (measuring) {
        if (cw)
            swap_double(&a, &b);
        arc_extents(centre.x, centre.y, r, a, b);
    } else {
        draw_arc(centre, end, cw);
    }
    set_pen_position(end.x, end.y);
}

void bulge_arc(int dx, int dy, int bulge, int measuring)
{
    point3d start = pen();
    point3d end{start.x + dx * shape_state.vector_scale, start.y + dy * shape_state.vector_scale, 0.0};
    if (!shape_state.pen_down && bulge == 0) {
        set_pen_position(end.x, end.y);
        return;
    }
    point3d centre;
    double a = 0, b = 0, r = 0;
    if (bulge == 0 || !bulge_to_arc(start, end, bulge / 127.0, &centre, &a, &b, &r)) {
        add_stroke_segment(start.x, start.y, end.x, end.y, measuring);
    } else if (measuring) {
        arc_extents(centre.x, centre.y, r, a * DEG_TO_RAD, b * DEG_TO_RAD);
    } else {
        point3d points[ARC_POINTS_MAX];
        int n = bulge > 0 ? decompose_arc(centre, start, end, 0, 0, points)
                          : decompose_arc(centre, end, start, 0, 0, points);
        add_arc_points(points, n);
    }
    set_pen_position(end.x, end.y);
}

void arc_extents(double cx, double cy, double r, double start_angle, double end_angle)
{
    if (std::fabs(end_angle - start_angle) < 1e-10) {
        widen_extents(cx - r, cy - r, cx + r, cy + r);
        return;
    }
    double sweep = end_angle - start_angle;
    if (sweep <= 0.0)
        sweep += TWO_PI;
    widen_extents(cx + r * std::cos(start_angle), cy + r * std::sin(start_angle), cx + r * std::cos(end_angle),
                  cy + r * std::sin(end_angle));
    for (int k = 0; k < 4; k++) {
        double axis = k * (PI / 2.0);
        double delta = std::fmod(axis - start_angle, TWO_PI);
        if (delta < 0.0)
            delta += TWO_PI;
        if (delta <= sweep) {
            double x = cx + (k == 0 ? r : k == 2 ? -r : 0.0);
            double y = cy + (k == 1 ? r : k == 3 ? -r : 0.0);
            widen_extents(x, y, x, y);
        }
    }
}

double arc_sweep(point3d centre, point3d start, point3d end)
{
    if (std::fabs(start.x - end.x) < 1e-6 && std::fabs(start.y - end.y) < 1e-6)
        return TWO_PI;
    double sweep = std::atan2(end.y - centre.y, end.x - centre.x) - std::atan2(start.y - centre.y, start.x - centre.x);
    if (sweep < 0.0)
        sweep += TWO_PI;
    return sweep;
}

int decompose_arc(point3d centre, point3d start, point3d end, int reverse_input, int reverse_output,
                  point3d *points)
{
    trace_printf("decompose_arc\n");
    if (reverse_input) {
        point3d t = start;
        start = end;
        end = t;
    }
    double sweep = arc_sweep(centre, start, end);
    trace_printf("nSegments180==%d\n", Segments);
    double chords = Segments > 0 ? sweep / (PI / Segments) : 0.0;
    int n = std::isfinite(chords) && chords < ARC_POINTS_MAX - 1 ? static_cast<int>(chords) : ARC_POINTS_MAX - 1;
    if (!std::isfinite(chords))
        n = 1;
    if (n <= 1) {
        n = 1;
        points[0] = start;
        points[1] = end;
    } else {
        double step = sweep / n;
        double r = distance_2d(centre.x, centre.y, start.x, start.y);
        double a0 = std::atan2(start.y - centre.y, start.x - centre.x);
        points[0] = start;
        for (int i = 1; i < n; i++)
            points[i] = point3d{centre.x + r * std::cos(a0 + i * step), centre.y + r * std::sin(a0 + i * step), 0.0};
        points[n] = end;
    }
    if (reverse_output) {
        for (int i = 0, j = n; i < j; i++, j--) {
            point3d t = points[i];
            points[i] = points[j];
            points[j] = t;
        }
    }
    return n + 1;
}

// ---------------------------------------------------------------------------------------------------------
// Extended Big Font sub-shapes
// ---------------------------------------------------------------------------------------------------------

namespace {

// The rewrite's source reader and output writer.
struct subshape_rewrite {
    const unsigned char *code; // source code
    int length;                // its length
    int position;              // read position
    unsigned char *out;        // output (SHAPE_CODE_SIZE bytes)
    int used;                  // bytes written
    int full;                  // the output filled up
};

int source_byte(subshape_rewrite &w)
{
    if (w.position >= w.length) {
        w.position = w.length;
        return 0;
    }
    int u = w.code[w.position++];
    return u;
}

int source_signed(subshape_rewrite &w) { return static_cast<signed char>(source_byte(w)); }

// Keeps one byte free for the closing 0.
void put_byte(subshape_rewrite &w, int b)
{
    if (w.used >= SHAPE_CODE_SIZE - 1) {
        w.full = 1;
        return;
    }
    w.out[w.used++] = static_cast<unsigned char>(b & 0xFF);
}

// One displacement scaled by the multipliers, split into steps that each fit a byte.
// prefix: the code written before each step (8), or -1 inside a displacement list.
void put_scaled_pair(subshape_rewrite &w, int dx, int dy, int xm, int ym, int prefix)
{
    double sx = static_cast<double>(dx) * xm, sy = static_cast<double>(dy) * ym;
    double larger = std::fabs(sx) > std::fabs(sy) ? std::fabs(sx) : std::fabs(sy);
    int n = 1;
    if (larger > 127.0) {
        n = static_cast<int>(std::ceil(larger / 127.0));
        sx /= n;
        sy /= n;
    }
    int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
    if (ix == 0 && iy == 0 && prefix < 0)
        return; // would end the displacement list early
    for (int i = 0; i < n && !w.full; i++) {
        if (prefix >= 0)
            put_byte(w, prefix);
        put_byte(w, ix);
        put_byte(w, iy);
    }
}

} // namespace

int scale_subshape(const unsigned char *code, int length, double x, double y, double w, double h,
                   unsigned char *out)
{
    // 1. The factors.
    trace_printf("\nscale_subshape\n");
    trace_printf("xx==%lf,yy==%lf\n", x, y);
    trace_printf("ixx==%d,iyy==%d\n", static_cast<int>(x + 0.5), static_cast<int>(y + 0.5));
    trace_printf("xGrid==%lf,yGrid==%lf\n", shape_state.pen_x, shape_state.pen_y);
    trace_printf("width==%lf,height==%lf\n", w, h);
    double fw = w * shape_state.extcharheight + 0.5, fh = h * shape_state.extcharheight + 0.5;
    int iwidth = std::isfinite(fw) && fw > 0 && fw < 1e9 ? static_cast<int>(fw) : 0;
    int iheight = std::isfinite(fh) && fh > 0 && fh < 1e9 ? static_cast<int>(fh) : 0;
    trace_printf("iwidth==%d,iheight==%d\n", iwidth, iheight);
    int g = gcd_int(iheight, iwidth);
    trace_printf("igcd==%d\n", g);
    trace_printf("ilcm==%d\n", lcm_int(iheight, iwidth));
    if (g == 0)
        return 0;
    int ix_factor = iwidth / g, iy_factor = iheight / g;
    trace_printf("ix_factor==%d,iy_factor==%d\n", ix_factor, iy_factor);
    trace_printf("x_multiplier==%lf,y_multiplier==%lf\n", static_cast<double>(ix_factor),
                 static_cast<double>(iy_factor));
    trace_printf("GridUnitsPerVector==%lf\n", shape_state.vector_scale);
    trace_printf("charheight==%lf\n", shape_state.vector_scale != 0.0 ? 1.0 / shape_state.vector_scale : 0.0);
    subshape_rewrite rw{code, code ? length : 0, 0, out, 0, 0};
    // 2. The scale prefix.
    put_byte(rw, 3);
    put_byte(rw, ix_factor > iy_factor ? iy_factor : ix_factor);
    put_byte(rw, 4);
    put_byte(rw, ix_factor > iy_factor ? ix_factor : iy_factor);
    // 3. The commands.
    int skip = 0;
    while (!rw.full) {
        int at = rw.position;
        int u = source_byte(rw);
        int ival = static_cast<signed char>(u), ihigh = (u >> 4) & 15, ilow = u & 15;
        trace_printf("nBufPos0==%d : ival = %d : iu = %d\n", at, ival, u);
        trace_printf("ival==%d,ihigh==%d,ilow==%d\n", ival, ihigh, ilow);
        if (ihigh != 0) {
            trace_printf("sss: VECTOR_MOVE:\n");
            if (ix_factor == iy_factor)
                put_byte(rw, u);
            continue;
        }
        int next_skip = 0;
        switch (ilow) {
        case 0:
            trace_printf("sss:END_SHAPE :\n");
            put_byte(rw, 0);
            rw.out[rw.used < SHAPE_CODE_SIZE ? rw.used : SHAPE_CODE_SIZE - 1] = 0;
            return rw.used;
        case 1:
        case 2:
            trace_printf(ilow == 1 ? "sss:PEN_DOWN :\n" : "sss:PEN_UP :\n");
            put_byte(rw, ilow);
            if (!skip) shape_state.pen_down = ilow == 1;
            break;
        case 3:
        case 4:
            trace_printf(ilow == 3 ? "sss:DIVIDE_VECTOR :\n" : "sss:MULTIPLY_VECTOR :\n");
            put_byte(rw, ilow);
            put_byte(rw, source_byte(rw));
            if (ilow == 3) {
                trace_printf("nbytes==%d\n", rw.used);
                trace_printf("end DIVIDE_VECTOR\n");
            }
            break;
        case 5:
        case 6:
            trace_printf(ilow == 5 ? "sss:PUSH: :\n" : "sss:POP: :\n");
            put_byte(rw, ilow);
            break;
        case 7:
            trace_printf("sss:SUB SUB_SHAPE :\n");
            put_byte(rw, 7);
            for (int i = 0; i < 7; i++)
                put_byte(rw, source_byte(rw));
            break;
        case 8: {
            trace_printf("sss:XY_DISPLACEMENT :\n");
            int dx = source_signed(rw), dy = source_signed(rw);
            put_scaled_pair(rw, dx, dy, ix_factor, iy_factor, 8);
            break;
        }
        case 9:
            trace_printf("sss:XY_DISPLACEMENTS :\n");
            put_byte(rw, 9);
            for (;;) {
                int dx = source_signed(rw), dy = source_signed(rw);
                if (dx == 0 && dy == 0) break;
                put_scaled_pair(rw, dx, dy, ix_factor, iy_factor, -1);
            }
            put_byte(rw, 0);
            put_byte(rw, 0);
            break;
        case 10: {
            trace_printf("sss:OCTANT_ARC :\n");
            int radius = source_byte(rw);
            int u8 = source_byte(rw);
            int octant = u8 < 128 ? u8 : -(u8 & 0x7F);
            if (!skip) octant_arc(radius, octant, 0);
            break;
        }
        case 11: {
            trace_printf("sss:FRACTIONAL_ARC :\n");
            int so = source_byte(rw), eo = source_byte(rw), rh = source_byte(rw), rl = source_byte(rw);
            int u8 = source_byte(rw);
            int octant = u8 < 128 ? u8 : -(u8 & 0x7F);
            if (!skip) fractional_arc(so, eo, rh, rl, octant, 0);
            break;
        }
        case 12:
        case 13:
            trace_printf(ilow == 12 ? "sss:BULGE_ARC:\n" : "sss:BULGE_ARCS:\n");
            for (;;) {
                int dx = source_signed(rw), dy = source_signed(rw);
                if (dx == 0 && dy == 0) break;
                int bulge = source_signed(rw);
                if (!skip) bulge_arc(dx, dy, bulge, 0);
                if (ilow == 12) break;
            }
            break;
        case 14:
            trace_printf("sss:VERTICAL_TEXT :\n");
            next_skip = 1;
            break;
        default:
            trace_printf("sss:ERROR SHOULD NEVER BE DEFAULT\n");
            break;
        }
        skip = next_skip;
    }
    // 4. The output filled up: end it.
    rw.out[SHAPE_CODE_SIZE - 1] = 0;
    rw.used = SHAPE_CODE_SIZE;
    return rw.used;
}
