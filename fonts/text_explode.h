// Text explosion: a TEXT entity's string drawn as stroke polylines with the shape fonts of its text style.
// The string is decoded into character codes (control sequences, Unicode and multibyte escapes, big-font
// double bytes), measured, justified and run glyph by glyph through the shape interpreter into the vertex
// buffer; the view transformation then maps the strokes (in text heights) into the drawing.
#ifndef PLANDOR_FONTS_TEXT_EXPLODE_H
#define PLANDOR_FONTS_TEXT_EXPLODE_H

#include "core/types.h"
#include "dwgkit/dwgkit.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int TEXT_DECODE_SIZE = DWGKIT_NAME_SIZE; // the decoder's copy of a TEXT string, NUL included
constexpr int TEXT_VERSION_AFTER_RESET = 7;        // text_drawing_version until a drawing sets it

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// Where the text goes: the results of justify_text.
struct text_placement {
    double ox, oy;     // start offset of the pen, text heights
    point3d R;         // reference point the view transformation translates to
    double width;      // measured width W, text heights
    double height;     // measured height H, text heights
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

extern int text_drawing_version;        // version index of the run's drawing (7 after a reset)
extern char text_decode_buffer[TEXT_DECODE_SIZE]; // the string being decoded
extern int text_decode_position;        // its read position

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// The current TEXT entity exploded into vertex_buffer parts; the view transformation is set. font_name
// (PATH_SIZE) receives the drawn font's file name. Returns 0.
int explode_text(char *font_name);
// The same for a given header and TEXT record (drawing may be null: the style is then STANDARD).
int explode_text_entity(dwgkit_drawing *drawing, const adenhd *header, const dwgkit_text *text, char *font_name);
// The TEXT's string into the decoder and its style: name out (STYLE_NAME_SIZE), handle in/out.
void text_style_or_standard(dwgkit_drawing *drawing, const dwgkit_text *text, char *name, dwgkit_handle *handle);
// Index into text_style_table: handle match, else name match (case ignored), else 0.
int find_text_style(const char *name, const dwgkit_handle *handle);
// The style's fonts. 0 when the font to draw is unusable, else 1.
int style_font_indices(int style, int *has_big, int *big_font, int *main_font);
// Reads the TEXT fields (extrusion recorded), lays the text out and returns where it goes.
text_placement place_text(const adenhd *header, const dwgkit_text *text, int has_big, int big_font, int main_font,
                          double *width_factor);
// Decoded string already in the decoder: measure, justify, draw from the pen.
text_placement layout_text(int has_big, int big_font, int main_font, int hjust, int vjust, point3d p1, point3d p2);
void measure_text(int has_big, int big_font, int main_font, double *width, double *height);
void justify_text(int hjust, int vjust, double width, double height, point3d p1, point3d p2, text_placement *place);
// Puts a string into the decoder (cut to TEXT_DECODE_SIZE - 1) at position 0.
void set_decode_text(const char *text);
// The next character: 1 with *font and *shape set, 0 at the end of the string.
int decode_text_char(int *font, int *shape, int big_font, int main_font, int has_big);
// Index of the font's shape with that number (caron letters also by their Unicode values), -1 when none.
int find_shape_for_char(int font, int code);
// Degree sign (0), plus-minus (1) and diameter (2) codes for the font's header kind.
int special_char_code(int font, int which);
// Draws entry k of the font from the pen position.
void run_glyph(int font, int k);
// text_drawing_version from the open drawing.
void set_text_drawing_version();

#endif
