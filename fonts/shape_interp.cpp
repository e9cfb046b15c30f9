// Shape byte-code interpreter. See shape_interp.h.
//
// Design notes:
// - Reading past the code length gives 0 bytes, so every list (codes 9 and 13) and the shape itself end at
//   the end of the code, and each step of run_shape consumes at least one byte or ends the run.
// - A reference to the running shape is skipped, but two other shapes that call each other would splice
//   code for ever without growing the buffer: the insertions and the bytes spliced per run are limited, and
//   reaching a limit ends the shape like a full buffer.
// - A full stroke (2048 points) is handed over and a new one starts at its last point.
// - Division of the vector scale by 0 is ignored; points that are not finite (a scale multiplied out of
//   range) are left out of strokes and extents.
#include "fonts/shape_interp.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/buffers.h"
#include "core/output.h"
#include "core/utils.h"
#include "fonts/shape_font.h"
#include "fonts/text_explode.h"

// Runs the byte code of one shape, turning it into pen movements that become strokes or, when
// measuring, extents. A caller uses start_shape, then set_pen_position, then run_shape, which
// copies the code into code_buffer and reads it byte by byte. A sub-shape is no nested call: its
// code is spliced in front of the unread rest and the same loop carries on. Drawn segments gather
// in stroke until flush_stroke hands them to shape_stroke_sink, by default as a new part of
// vertex_buffer. The buffers and shape_state are shared, so one run must end before the next
// begins.
shape_interp_state shape_state;
int font_engine_phase = 0;
int Segments = 12;

namespace {

unsigned char code_buffer[SHAPE_CODE_SIZE];  // the running shape's code with its spliced sub-shapes
unsigned char splice_buffer[SHAPE_CODE_SIZE]; // the code being assembled by a splice
unsigned char scaled_buffer[SHAPE_CODE_SIZE]; // an Extended Big Font sub-shape rewritten by scale_subshape
int code_length = 0;                          // bytes of code_buffer in use
int code_position = 0;                        // read position in code_buffer
point3d stroke[SHAPE_STROKE_MAX];             // the current stroke
int stroke_count = 0;                         // its points

// Vector directions: x and y steps of direction 0 to 15.
const double vector_dx[16] = {1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5, 0, 0.5, 1, 1};
// Paired with the x steps by index. Length 4 goes 4 across and 2 up in direction 1, but 4 across
// and 4 up in direction 2, so a length is not the true distance on a diagonal.
const double vector_dy[16] = {0, 0.5, 1, 1, 1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5};

void default_sink(int n, const point3d *points) { shape_append_run_as_part(n, points); }

bool finite_point(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// Splices code (length bytes, its end code dropped) in front of the unread rest. 0, or 1 when it cannot fit.
int splice_code(const unsigned char *code, int length)
{
    // The last byte is taken to be the end code. If it were kept, its 0 would end the whole run
    // instead of letting the calling shape's code continue.
    int head = length > 0 ? length - 1 : 0;
    int rest = code_length - code_position;
    if (code_position + length > SHAPE_CODE_SIZE || head + rest > SHAPE_CODE_SIZE ||
        shape_state.inserts >= SUBSHAPE_INSERTS_MAX || shape_state.spliced + head > SUBSHAPE_BYTES_MAX) {
        report_shx_error(SHX_ERROR_CODE_FULL);
        return 1;
    }
    if (head > 0)
        std::memcpy(splice_buffer, code, head);
    // The result is assembled in a second buffer because writing the new code straight into
    // code_buffer could overwrite the unread rest. A sub-shape of 11 bytes before 30 unread ones
    // gives 40 bytes, read again from position 0.
    if (rest > 0)
        std::memcpy(splice_buffer + head, code_buffer + code_position, rest);
    if (head + rest > 0)
        std::memcpy(code_buffer, splice_buffer, head + rest);
    code_length = head + rest;
    code_position = 0;
    shape_state.inserts++;
    shape_state.spliced += head;
    return 0;
}

// The font and entry that lend sub-shape number to idx_fnt; -1 entry when none (font_out: searched last).
int find_sub_shape(int idx_fnt, int number, int *font_out)
{
    *font_out = idx_fnt;
    int k = find_shape_for_char(idx_fnt, number);
    if (k < 0 && number <= 258) {
        int companion = companion_font(idx_fnt);
        if (companion >= 0) {
            *font_out = companion;
            k = find_shape_for_char(companion, number);
        }
    }
    if (k < 0) {
        char name[PATH_SIZE];
        path_file_name(FontsList[*font_out].font_path, name);
        trace_printf("ERROR: Sub-shape %d not found in font %s.\n", number, name);
        std::printf("ERROR: Sub-shape %d not found in font %s.\n", number, name);
    }
    return k;
}

// The code of entry k, or null with length 0 when it was never read.
const unsigned char *entry_code(int font, int k, int *length)
{
    const font_list_entry &f = FontsList[font];
    if (k < 0 || k >= f.nshapes || !f.shape_read[k]) {
        *length = 0;
        return nullptr;
    }
    *length = static_cast<int>(f.shape_defs[k].size());
    return f.shape_defs[k].data();
}

} // namespace

void (*shape_stroke_sink)(int n, const point3d *points) = default_sink;

void shape_interp_reset()
{
    shape_state = shape_interp_state{};
    font_engine_phase = 0;
    Segments = 12;
    code_length = code_position = 0;
    stroke_count = 0;
    shape_stroke_sink = default_sink;
}

int shape_append_run_as_part(int n, const point3d *points)
{
    // Part starts grow exactly as asked: doubling keeps a text of many strokes linear.
    if (part_starts.count + 1 > part_starts.capacity &&
        !grow_part_starts(part_starts.capacity < 64 ? 64 : 2 * part_starts.capacity))
        return 0;
    int first = vertex_buffer.count;
    vertex_buffer.request = first + n;
    // Raises a small request to double the capacity: with room for 1000 points, a need of 1010
    // asks for 2000, while a need of 2500 is asked for as it is.
    if (vertex_buffer.request > vertex_buffer.capacity && vertex_buffer.request < 2 * vertex_buffer.capacity)
        vertex_buffer.request = 2 * vertex_buffer.capacity;
    if (!grow_vertex_buffer())
        return 0;
    for (int i = 0; i < n; i++) {
        vertex_buffer.x[first + i] = points[i].x;
        vertex_buffer.y[first + i] = points[i].y;
        vertex_buffer.z[first + i] = points[i].z;
    }
    // The counts move only after the points are written. A failed growth has returned before this,
    // so it adds neither points nor a part start.
    vertex_buffer.count = first + n;
    part_starts.items[part_starts.count++] = first;
    return 1;
}

void start_shape(int idx_fnt)
{
    const font_list_entry &f = FontsList[idx_fnt];
    shape_state.pen_down = 1;
    code_position = 0;
    stroke_count = 0;
    shape_state.stack_depth = 0;
    shape_state.skip_flag = 0;
    // Set afresh for each shape, since codes 3 and 4 change the scale and would otherwise carry
    // over into the next one. The pen position is not reset here; the caller sets it.
    shape_state.vector_scale = f.inv_charheight;
    shape_state.charheight = f.charheight;
    shape_state.extcharheight = f.extcharheight;
    shape_state.extcharwidth = f.extcharwidth;
    shape_state.min_x = shape_state.min_y = SHAPE_EXTENT_START;
    shape_state.max_x = shape_state.max_y = -SHAPE_EXTENT_START;
    shape_state.font = idx_fnt;
    shape_state.inserts = 0;
    shape_state.spliced = 0;
}

void set_pen_position(double x, double y)
{
    shape_state.pen_x = x;
    shape_state.pen_y = y;
}

void load_shape_code(int idx_fnt, int k)
{
    int length = 0;
    const unsigned char *code = entry_code(idx_fnt, k, &length);
    if (length > SHAPE_CODE_SIZE)
        length = SHAPE_CODE_SIZE;
    if (length > 0)
        std::memcpy(code_buffer, code, length);
    // An entry whose code was never read gets length 0, so run_shape meets a 0 byte at once and
    // ends.
    code_length = length;
    code_position = 0;
}

int next_code_byte()
{
    if (code_position >= code_length) {
        code_position = code_length;
        return 0;
    }
    return code_buffer[code_position++];
}

void read_vector_byte(int *value, int *high, int *low)
{
    int u = next_code_byte();
    *value = static_cast<signed char>(u);
    *high = (u >> 4) & 0x0F;
    *low = u & 0x0F;
}

int read_octant_byte()
{
    int u = next_code_byte();
    // Bit 7 is a separate sign here, not two's complement: 0x92 gives -18, where read_signed_byte
    // would give -110.
    return u < 128 ? u : -(u & 0x7F);
}

static int read_signed_byte() { return static_cast<signed char>(next_code_byte()); }

int stroke_point_count() { return stroke_count; }

void clear_stroke() { stroke_count = 0; }

void widen_extents(double x1, double y1, double x2, double y2)
{
    const double xs[2] = {x1, x2}, ys[2] = {y1, y2};
    for (int i = 0; i < 2; i++) {
        if (!finite_point(xs[i], ys[i]))
            continue;
        if (xs[i] < shape_state.min_x) shape_state.min_x = xs[i];
        if (ys[i] < shape_state.min_y) shape_state.min_y = ys[i];
        if (xs[i] > shape_state.max_x) shape_state.max_x = xs[i];
        if (ys[i] > shape_state.max_y) shape_state.max_y = ys[i];
    }
}

void flush_stroke()
{
    // A single point makes no line, so it is not handed over and the count stays as it is.
    if (stroke_count >= 2) {
        shape_stroke_sink(stroke_count, stroke);
        stroke_count = 0;
    }
}

void add_stroke_segment(double x0, double y0, double x1, double y1, int measuring)
{
    if (measuring) {
        widen_extents(x0, y0, x1, y1);
        return;
    }
    if (!finite_point(x0, y0) || !finite_point(x1, y1))
        return;
    if (stroke_count == SHAPE_STROKE_MAX) {
        point3d last = stroke[stroke_count - 1];
        flush_stroke();
        stroke[0] = last;
        stroke_count = 1;
    }
    // The start point is stored only for an empty stroke; otherwise the segment joins the last
    // stored point and x0, y0 go unused. Whoever moves the pen without drawing must therefore call
    // flush_stroke first, or a line would bridge the gap.
    if (stroke_count == 0)
        stroke[stroke_count++] = point3d{x0, y0, 0.0};
    stroke[stroke_count++] = point3d{x1, y1, 0.0};
}

void add_arc_points(const point3d *points, int count)
{
    for (int i = 0; i < count; i++) {
        // With a stroke already open, the first arc point is left out and the arc continues from
        // the stroke's last point.
        if (stroke_count == 0)
            stroke[stroke_count++] = points[i];
        else if (i > 0)
            add_stroke_segment(stroke[stroke_count - 1].x, stroke[stroke_count - 1].y, points[i].x, points[i].y, 0);
    }
    flush_stroke();
}

void draw_displacement(int dx, int dy, int measuring)
{
    double x = shape_state.pen_x + dx * shape_state.vector_scale;
    double y = shape_state.pen_y + dy * shape_state.vector_scale;
    if (shape_state.pen_down)
        add_stroke_segment(shape_state.pen_x, shape_state.pen_y, x, y, measuring);
    set_pen_position(x, y);
}

void draw_vector(int length, int direction, int measuring)
{
    double x = shape_state.pen_x + length * vector_dx[direction & 15] * shape_state.vector_scale;
    double y = shape_state.pen_y + length * vector_dy[direction & 15] * shape_state.vector_scale;
    if (shape_state.pen_down)
        add_stroke_segment(shape_state.pen_x, shape_state.pen_y, x, y, measuring);
    set_pen_position(x, y);
}

void shape_push(int number)
{
    // A push on a full stack is dropped, so the pop meant for it returns to an earlier position.
    // Only the position is saved, not the scale or the pen state.
    if (shape_state.stack_depth >= SHAPE_PEN_STACK) {
        trace_printf("\nWarning: Stack overflow in shape %d\n", number);
        return;
    }
    shape_state.stack_x[shape_state.stack_depth] = shape_state.pen_x;
    shape_state.stack_y[shape_state.stack_depth] = shape_state.pen_y;
    shape_state.stack_depth++;
}

void shape_pop(int number)
{
    if (shape_state.stack_depth <= 0) {
        if (font_engine_phase != 2)
            trace_printf("\nWarning: Stack underflow in shape %d\n", number);
        return;
    }
    shape_state.stack_depth--;
    set_pen_position(shape_state.stack_x[shape_state.stack_depth], shape_state.stack_y[shape_state.stack_depth]);
}

int companion_font(int idx_fnt)
{
    if (idx_fnt < 0 || idx_fnt >= MAX_FONTS || !FontsList[idx_fnt].flgBigfont)
        return -1;
    int c = FontsList[idx_fnt].companion;
    // A slot outside the list, or the font itself, counts as no companion, so a result that is not
    // negative can index FontsList directly.
    return c >= 0 && c < MAX_FONTS && c != idx_fnt ? c : -1;
}

int iget_subshape_number_shx(double *x, double *y, double *w, double *h)
{
    trace_printf("iget_subshape_number_shx\n");
    const font_list_entry &f = FontsList[shape_state.font];
    *x = *y = *w = *h = 0.0;
    if (f.flgExtBigfont) {
        int b = next_code_byte();
        // A nonzero first byte is the whole number, and the sub-shape is placed at the pen in the
        // current size: at the starting scale of 1 / charheight, w and h are 1.0. A 0 introduces
        // the long form with a two-byte number and its own placement.
        if (b != 0) {
            *x = shape_state.pen_x;
            *y = shape_state.pen_y;
            *w = *h = shape_state.vector_scale * shape_state.charheight;
            return b;
        }
        // The high byte comes first, unlike the fields of the file: 0x12 then 0x34 gives 0x1234.
        // Separate statements fix the order of the two reads, which the operands of one expression
        // would not.
        int number = next_code_byte() << 8;
        number |= next_code_byte();
        *x = next_code_byte();
        *y = next_code_byte();
        *w = next_code_byte();
        *h = next_code_byte();
        trace_printf("ishape==%4X\n", number);
        trace_printf("raw:\n");
        trace_printf("*x==%lf,*y==%lf,*w==%lf,*h==%lf\n", *x, *y, *w, *h);
        // Placement bytes become fractions of the cell: a w of 8 in a cell 16 wide gives 0.5. A
        // missing cell size is replaced by 1 to avoid dividing by 0.
        double cw = shape_state.extcharwidth > 0.0 ? shape_state.extcharwidth : 1.0;
        double ch = shape_state.extcharheight > 0.0 ? shape_state.extcharheight : 1.0;
        *x /= cw;
        *w /= cw;
        *y /= ch;
        *h /= ch;
        trace_printf("scaled:\n");
        trace_printf("*x==%lf,*y==%lf,*w==%lf,*h==%lf\n", *x, *y, *w, *h);
        return number;
    }
    if (f.flgUnifont) {
        int number = next_code_byte() << 8;
        return number | next_code_byte();
    }
    return next_code_byte();
}

int insert_sub_shape(int idx_fnt, int number)
{
    int font = idx_fnt;
    int k = find_sub_shape(idx_fnt, number, &font);
    if (k < 0)
        return -1;
    int length = 0;
    const unsigned char *code = entry_code(font, k, &length);
    return splice_code(code, length);
}

int insert_sub_shape_shx_ext(int idx_fnt, int number, double x, double y, double w, double h)
{
    trace_printf("insert_sub_shape_shx_ext\n");
    trace_printf("isubshape==%d==%4X\n", number, number);
    int font = idx_fnt;
    int k = find_sub_shape(idx_fnt, number, &font);
    trace_printf("index==%d\n", k);
    if (k < 0)
        return -1;
    int length = 0;
    const unsigned char *code = entry_code(font, k, &length);
    trace_printf("idefbytes==%d\n", length);
    int scaled = scale_subshape(code, length, x, y, w, h, scaled_buffer);
    trace_printf("after scale_subshape:idefbytes==%d\n", scaled);
    // Nothing was produced to insert, so the run goes on with the calling shape's next byte.
    if (scaled == 0)
        return 0;
    return splice_code(scaled_buffer, scaled);
}

// Code 7: the reference, the self-reference check and the insertion.
static int run_sub_shape(int idx_fnt)
{
    trace_printf("SUB_SHAPE :\n");
    flush_stroke();
    double x, y, w, h;
    int number = iget_subshape_number_shx(&x, &y, &w, &h);
    // The number stays that of the shape run_shape was started with, even inside spliced code. If
    // shape 65 inserts 66 and 66 refers back to 65, that reference is skipped as well and the run
    // continues.
    if (number == shape_state.shape_number) {
        trace_printf("Loop error isubshape==ishapenumber==%d\n", 1);
        return 0;
    }
    // Tested only after the reference has been read, so its operand bytes are not taken for
    // commands.
    if (shape_state.skip_flag)
        return 0;
    int result = FontsList[idx_fnt].flgExtBigfont ? insert_sub_shape_shx_ext(idx_fnt, number, x, y, w, h)
                                                  : insert_sub_shape(idx_fnt, number);
    // The inserted code has not run yet; the loop in run_shape reads it next. Setting the pen down
    // here makes the sub-shape start drawing even if the calling shape had lifted the pen.
    shape_state.pen_down = 1;
    if (result != 0)
        return result;
    flush_stroke();
    return 0;
}

// Codes 12 and 13: one bulge triple; 1 when it was the (0, 0) end.
static int run_bulge_triple(int measuring)
{
    int dx = read_signed_byte();
    int dy = read_signed_byte();
    // The end pair has no bulge byte, so reading one here would swallow the next command.
    if (dx == 0 && dy == 0)
        return 1;
    int bulge = read_signed_byte();
    if (!shape_state.skip_flag)
        bulge_arc(dx, dy, bulge, measuring);
    return 0;
}

int run_shape(int idx_fnt, int k, int measuring)
{
    if (idx_fnt < 0 || idx_fnt >= MAX_FONTS || k < 0 || k >= FontsList[idx_fnt].nshapes)
        return 0;
    shape_state.shape_number = FontsList[idx_fnt].shape_index[k].number;
    shape_state.font = idx_fnt;
    load_shape_code(idx_fnt, k);
    const int number = shape_state.shape_number;
    for (;;) {
        int value, high, low;
        read_vector_byte(&value, &high, &low);
        if (high != 0) {
            // A vector that follows code 14 is dropped whole: the pen does not move, and the flag
            // is used up.
            if (shape_state.skip_flag)
                shape_state.skip_flag = 0;
            else
                draw_vector(high, low, measuring);
            continue;
        }
        // Each case reads its operands whether or not it is skipped, so that the position stays on
        // a command. After 14, the bytes 8, dx, dy are all consumed but the pen stays where it is.
        const int skip = shape_state.skip_flag;
        switch (low) {
        case 0:
            flush_stroke();
            return 0;
        case 1:
            if (!skip) shape_state.pen_down = 1;
            break;
        case 2:
            if (!skip) {
                shape_state.pen_down = 0;
                // The next drawn segment starts wherever the pen has moved by then, so the open
                // stroke has to end here.
                flush_stroke();
            }
            break;
        case 3: {
            int b = next_code_byte();
            if (!skip && b != 0) shape_state.vector_scale /= b;
            break;
        }
        case 4: {
            int b = next_code_byte();
            if (!skip) shape_state.vector_scale *= b;
            break;
        }
        case 5:
            if (!skip) shape_push(number);
            break;
        case 6:
            if (!skip) {
                shape_pop(number);
                // The pop moved the pen without drawing; an open stroke would otherwise join the
                // old place to the restored one.
                flush_stroke();
            }
            break;
        case 7: {
            int result = run_sub_shape(idx_fnt);
            if (result != 0) {
                // A missing sub-shape (-1) or a full buffer (1) ends the whole shape, but what was
                // drawn so far is still handed over.
                flush_stroke();
                return result;
            }
            break;
        }
        case 8: {
            int dx = read_signed_byte();
            int dy = read_signed_byte();
            if (!skip) draw_displacement(dx, dy, measuring);
            break;
        }
        case 9:
            for (;;) {
                int dx = read_signed_byte();
                int dy = read_signed_byte();
                if (dx == 0 && dy == 0) break;
                if (!skip) draw_displacement(dx, dy, measuring);
            }
            break;
        case 10: {
            // Arcs start a stroke of their own. If the arc is then skipped, nothing is lost: the
            // next segment begins again at the unmoved pen and only the part is split.
            flush_stroke();
            int radius = next_code_byte();
            int octant = read_octant_byte();
            if (!skip) octant_arc(radius, octant, measuring);
            break;
        }
        case 11: {
            flush_stroke();
            int start = next_code_byte(), end = next_code_byte();
            int rh = next_code_byte(), rl = next_code_byte();
            int octant = read_octant_byte();
            if (!skip) fractional_arc(start, end, rh, rl, octant, measuring);
            break;
        }
        case 12:
            flush_stroke();
            run_bulge_triple(measuring);
            break;
        case 13:
            flush_stroke();
            while (run_bulge_triple(measuring) == 0) {
            }
            break;
        case 14:
            // The continue passes by the reset at the end of the loop, so the flag lasts for
            // exactly the next command, whichever kind it is.
            shape_state.skip_flag = 1;
            continue;
        default:
            trace_printf("ERROR SHOULD NEVER BE DEFAULT\n");
            break;
        }
        shape_state.skip_flag = 0;
    }
}
