// Shape byte-code interpreter: runs one shape of a loaded font, drawing its strokes into the vertex buffer
// (one part per stroke) or only measuring their extents; with the octant, fractional and bulge arcs and the
// rewrite of Extended Big Font sub-shapes for their origin and size.
//
// Every byte read is bounded by the code length; sub-shape references splice code into a fixed buffer and
// are limited per run, so a font whose shapes call each other cannot loop for ever.
#ifndef PLANDOR_FONTS_SHAPE_INTERP_H
#define PLANDOR_FONTS_SHAPE_INTERP_H

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int SHAPE_CODE_SIZE = 131072;        // code buffer and splice buffer, bytes
constexpr int SHAPE_STROKE_MAX = 2048;         // points of one stroke
constexpr int SHAPE_PEN_STACK = 4;             // saved pen positions
constexpr int ARC_POINTS_MAX = 360;            // points of one decomposed arc
constexpr int SUBSHAPE_INSERTS_MAX = 4096;     // sub-shape insertions of one run
constexpr long SUBSHAPE_BYTES_MAX = 131072;   // bytes spliced during one run
constexpr double SHAPE_EXTENT_START = 9.9;     // extents start as 9.9 (minimum) and -9.9 (maximum)
constexpr double FRACTION_DEGREES = 0.1757813; // one fractional-arc offset unit
constexpr double DEG_TO_RAD = 0.017453292519943295;

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

struct shape_interp_state {
    double pen_x, pen_y;        // pen position
    int pen_down;               // 1 while the pen is down
    double vector_scale;        // length of one vector unit
    double stack_x[SHAPE_PEN_STACK], stack_y[SHAPE_PEN_STACK]; // pen stack
    int stack_depth;            // 0 to 4
    int skip_flag;              // code 14: the next command is read and not carried out
    double min_x, min_y, max_x, max_y; // measured extents
    double charheight;          // copies of the running font's cell values
    double extcharheight;
    double extcharwidth;
    int font;                   // running font's FontsList index
    int shape_number;           // running shape's number
    int inserts;                // sub-shape insertions of this run
    long spliced;               // bytes spliced during this run
};
extern shape_interp_state shape_state;
extern int font_engine_phase;   // 0 at start, 2 while fonts are loaded and measured, 3 afterwards
extern int Segments;            // chords per half circle of shape arcs (12 unless the font settings say)

// Receives every finished stroke (n points, z 0). The default appends it to vertex_buffer as a new part
// (part_starts); tests may replace it.
extern void (*shape_stroke_sink)(int n, const point3d *points);

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Back to the start state (stroke empty, pen at the origin, sink the default, Segments 12).
void shape_interp_reset();
// The default stroke sink: a new part of vertex_buffer. Returns 1, 0 when memory ran out.
int shape_append_run_as_part(int n, const point3d *points);
// Prepares a run for the font (pen down, stack empty, scale inv_charheight, extents reset).
void start_shape(int idx_fnt);
// Puts the pen at (x, y).
void set_pen_position(double x, double y);
// Runs entry k of the font from the pen. 0 when the shape ended, else a sub-shape insertion's failure.
int run_shape(int idx_fnt, int k, int measuring);
// Copies entry k's byte code into the code buffer (nothing for an entry that was not read).
void load_shape_code(int idx_fnt, int k);
void shape_push(int number);
void shape_pop(int number);
// The sub-shape reference after code 7: its number, and for an Extended Big Font its origin and size.
int iget_subshape_number_shx(double *x, double *y, double *w, double *h);
int insert_sub_shape(int idx_fnt, int number);
int insert_sub_shape_shx_ext(int idx_fnt, int number, double x, double y, double w, double h);
// The companion of a big font, -1 for any other font.
int companion_font(int idx_fnt);
void draw_vector(int length, int direction, int measuring);
void draw_displacement(int dx, int dy, int measuring);
void add_stroke_segment(double x0, double y0, double x1, double y1, int measuring);
void flush_stroke();
// Points held by the current stroke.
int stroke_point_count();
// Empties the current stroke without handing it over.
void clear_stroke();
void widen_extents(double x1, double y1, double x2, double y2);
int next_code_byte();
void read_vector_byte(int *value, int *high, int *low);
int read_octant_byte();

// Arcs.
void decode_octant(int octant, int *start, int *end, int *clockwise);
void octant_arc(int radius, int octant, int measuring);
void fractional_arc(int start_offset, int end_offset, int radius_high, int radius_low, int octant, int measuring);
void bulge_arc(int dx, int dy, int bulge, int measuring);
void arc_extents(double cx, double cy, double r, double start_angle, double end_angle);
// The arc from start to end about centre (counter-clockwise) into points (ARC_POINTS_MAX); the count.
int decompose_arc(point3d centre, point3d start, point3d end, int reverse_input, int reverse_output,
                  point3d *points);
double arc_sweep(point3d centre, point3d start, point3d end);
void add_arc_points(const point3d *points, int count);
// Rewrites an Extended Big Font sub-shape's code for its origin and size into out (SHAPE_CODE_SIZE bytes).
// The output length (0: nothing to splice).
int scale_subshape(const unsigned char *code, int length, double x, double y, double w, double h,
                   unsigned char *out);

#endif
