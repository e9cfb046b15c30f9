// Text explosion. See text_explode.h.
//
// Design notes:
// - The decoder works on its own bounded copy of the string; no escape reads beyond its terminating NUL.
// - The measured width ends at the ink of the last glyph rather than its advance; a last glyph that draws
//   nothing (a trailing space) keeps its advance, as it has no ink to end at.
#include "fonts/text_explode.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/buffers.h"
#include "core/utils.h"
#include "engine/drawing.h"
#include "engine/summary.h"
#include "engine/walk.h"
#include "fonts/shape_font.h"
#include "fonts/shape_interp.h"
#include "geometry/transform.h"
#include "geometry/view.h"

// Turns a text entity into glyph strokes in the vertex buffer and sets the view transform that
// scales them into the drawing. The text is copied to one shared buffer with a shared read
// position, so one string is handled at a time. Style and font indices are resolved first, then
// the string is decoded twice from the same position: once to measure it for justification, once
// to run each glyph's shape code. Both passes use the same decoder, which yields a font and shape
// index pair per drawable character.
int text_drawing_version = TEXT_VERSION_AFTER_RESET;
char text_decode_buffer[TEXT_DECODE_SIZE];
int text_decode_position = 0;

namespace {

// The Windows-1252 caron letters and their Unicode values.
const int caron_codes[4][2] = {{138, 352}, {154, 353}, {142, 381}, {158, 382}};

bool usable_font(int font) { return font >= 0 && font < font_list_count; }

// The code of the character at the read position when it starts a multibyte escape, else -1.
int multibyte_escape(const char *p)
{
    // The fourth character must be a hex digit, but its value plays no part in the result. The
    // four digits after it form the code: \M+182A0 gives hex 82A0, which is 33440. A NUL is no hex
    // digit, so a cut-off escape fails before anything past the end is read.
    if (p[0] != '\\' || (p[1] != 'M' && p[1] != 'm') || p[2] != '+' || !is_hex_digit(p[3]))
        return -1;
    int value = 0;
    for (int i = 4; i < 8; i++) {
        if (!is_hex_digit(p[i]))
            return -1;
        value = value * 16 + hex_digit_value(p[i]);
    }
    return value;
}

// A "%%" sequence at p (p[0] and p[1] are '%'): its code and length, or length 0 when it is none; a
// toggle gives code -1.
int percent_sequence(const char *p, int main_font, int *length)
{
    *length = 0;
    char c = p[2];
    if (c == 'u' || c == 'U' || c == 'o' || c == 'O') {
        *length = 3;
        // The caller tells a toggle from no sequence by the length: 3 here, so the characters are
        // consumed although nothing is drawn.
        return -1;
    }
    if (c >= '0' && c <= '9') {
        int value = c - '0';
        int n = 1;
        // At most three digits are taken: %%65 gives 65 with length 4, while %%1234 gives 123 and
        // leaves the 4 as ordinary text.
        while (n < 3 && p[2 + n] >= '0' && p[2 + n] <= '9') {
            value = value * 10 + (p[2 + n] - '0');
            n++;
        }
        *length = 2 + n;
        return value;
    }
    *length = 3;
    switch (c) {
    case '%': return 37;
    case 'p': case 'P': return special_char_code(main_font, 1);
    case 'd': case 'D': return special_char_code(main_font, 0);
    case 'c': case 'C': return special_char_code(main_font, 2);
    default: *length = 0; return 0;
    }
}

// The next code of a string drawn without a big font; -1 for a toggle. Moves the read position.
int next_plain_code(int main_font)
{
    const char *p = text_decode_buffer + text_decode_position;
    if (p[0] == '%' && p[1] == '%' && p[2] != '\0') {
        int length = 0;
        int code = percent_sequence(p, main_font, &length);
        // An unknown sequence has length 0 and falls through, so its first percent sign is
        // returned as a plain character and reading goes on one byte later.
        if (length > 0) {
            text_decode_position += length;
            return code;
        }
    }
    // Backslash escapes are decoded only from drawing version index 5 on; below that the backslash
    // and what follows are plain characters.
    if (text_drawing_version >= 5 && p[0] == '\\') {
        int code = parse_unicode_escape(p);
        if (code > 0) {
            text_decode_position += 7;
            return code;
        }
        code = multibyte_escape(p);
        if (code >= 0) {
            text_decode_position += 8;
            return code;
        }
    }
    if (p[0] == '^' && p[1] != '\0') {
        text_decode_position += 2;
        return p[1] == ' ' ? '^' : std::toupper(static_cast<unsigned char>(p[1])) - 65;
    }
    text_decode_position += 1;
    return static_cast<unsigned char>(p[0]);
}

// The next code of a string drawn with a big font. Moves the read position.
int next_bigfont_code(int big_font)
{
    const char *p = text_decode_buffer + text_decode_position;
    if (p[0] == '\\') {
        // With a big font only the multibyte escape depends on the drawing version; the Unicode
        // escape is tried for every version. Percent and caret sequences have no special meaning
        // on this path.
        int code = text_drawing_version >= 5 ? multibyte_escape(p) : -1;
        if (code >= 0) {
            text_decode_position += 8;
            return code;
        }
        code = parse_unicode_escape(p);
        if (code > 0) {
            text_decode_position += 7;
            return code;
        }
    }
    int byte = static_cast<unsigned char>(p[0]);
    const bigfont_range_record &ranges = bigfont_range_table[big_font];
    // A byte inside one of the font's lead ranges joins the next byte: 130 followed by 160 gives
    // 130 * 256 + 160 = 33440, the same code as the escape \M+182A0. A lead byte that ends the
    // string stays a single-byte code, so the position cannot step over the NUL.
    for (int i = 0; i < ranges.count && p[1] != '\0'; i++) {
        if (byte >= ranges.start_codes[i] && byte <= ranges.end_codes[i]) {
            text_decode_position += 2;
            return byte * 256 + static_cast<unsigned char>(p[1]);
        }
    }
    text_decode_position += 1;
    return byte;
}

} // namespace

void set_decode_text(const char *text)
{
    // A null text is decoded as an empty string.
    copy_bounded(text_decode_buffer, text ? text : "", TEXT_DECODE_SIZE - 1);
    text_decode_position = 0;
}

int find_shape_for_char(int font, int code)
{
    if (font < 0 || font >= MAX_FONTS || code < 0 || code > 65535)
        return -1;
    const font_list_entry &f = FontsList[font];
    // The table is indexed directly by character code, so a font whose table does not have all
    // 65536 entries counts as having no glyphs.
    if (f.number_lookup.size() != 65536)
        return -1;
    int k = f.number_lookup[code];
    if (k >= 0)
        return k;
    // Tried only when the font has no shape under the code itself: 138 is then looked up again as
    // 352.
    for (const auto &pair : caron_codes)
        if (pair[0] == code)
            return f.number_lookup[pair[1]];
    return -1;
}

// Picks the code under which this kind of font keeps its degree (0), plus-minus (1) or diameter
// (2) sign. An index outside the font table gets kind 0 instead of reading the table, and any
// other value of which gives code 0.
int special_char_code(int font, int which)
{
    static const int unifont_codes[3] = {176, 177, 8709};
    static const int other_codes[3] = {256, 257, 258};
    static const int shape_codes[3] = {127, 128, 129};
    int kind = font >= 0 && font < MAX_FONTS ? FontsList[font].ishxtype : 0;
    if (which < 0 || which > 2)
        return 0;
    if (kind == SHX_UNIFONT)
        return unifont_codes[which];
    if (kind == SHX_OTHER)
        return other_codes[which];
    return shape_codes[which];
}

// Returns 1 with a font and shape that exist, or 0 at the end of the text. Codes without a shape
// are passed over silently, so measuring and drawing skip the same characters. The loop ends
// because both readers move the position by at least one byte per call. The outputs are meaningful
// only after a 1.
int decode_text_char(int *font, int *shape, int big_font, int main_font, int has_big)
{
    for (;;) {
        if (text_decode_position >= TEXT_DECODE_SIZE || text_decode_buffer[text_decode_position] == '\0')
            return 0;
        int code = has_big ? next_bigfont_code(big_font) : next_plain_code(main_font);
        if (code < 0 && !has_big)
            continue; // an underline or overline toggle
        *font = has_big && code > 258 ? big_font : main_font;
        *shape = find_shape_for_char(*font, code);
        if (*shape >= 0)
            return 1;
    }
}

// Works in the font's own units, where the first line counts as 1.0 high and each line feed shape
// adds that font's linefeed. The width is that of the widest line.
void measure_text(int has_big, int big_font, int main_font, double *width, double *height)
{
    int saved = text_decode_position;
    double line = 0.0, widest = 0.0, h = 1.0;
    int last_font = -1, last_shape = -1;
    int font, shape;
    while (decode_text_char(&font, &shape, big_font, main_font, has_big)) {
        const font_list_entry &f = FontsList[font];
        if (f.shape_index[shape].number == 10) {
            h += f.linefeed;
            if (line > widest) widest = line;
            line = 0.0;
            continue;
        }
        line += f.adv_x[shape];
        last_font = font;
        last_shape = shape;
    }
    // With advances 1.0 and 0.8 and a last glyph whose ink ends at 0.6, the width is 1.8 - 0.8 +
    // 0.6 = 1.6.
    if (last_shape >= 0) {
        const font_list_entry &f = FontsList[last_font];
        if (f.max_x[last_shape] >= f.min_x[last_shape])
            line = line - f.adv_x[last_shape] + f.max_x[last_shape];
    }
    if (line > widest) widest = line;
    *width = widest;
    *height = h;
    // Measuring uses up the string, so the position is put back for the drawing pass; without
    // this, nothing would be left to draw.
    text_decode_position = saved;
}

// R is the anchor in drawing coordinates, while ox and oy are the pen start in font units relative
// to it. For width 4 and height 1, hjust 1 with vjust 3 starts the pen at (-2, -1), which centres
// the text below its anchor.
void justify_text(int hjust, int vjust, double width, double height, point3d p1, point3d p2, text_placement *place)
{
    place->R = p2;
    place->ox = place->oy = 0.0;
    switch (hjust) {
    case 0:
        // Left-aligned text uses the insertion point only for vjust 0 and 1; for the other
        // vertical modes it stays on the alignment point set above.
        if (vjust == 0 || vjust == 1) place->R = p1;
        break;
    case 1: place->ox = -width / 2.0; break;
    case 2: place->ox = -width; break;
    case 3:
    case 5: place->R = p1; break;
    case 4:
        place->ox = -width / 2.0;
        place->oy = -height / 2.0;
        break;
    default: break;
    }
    // This is added to any offset from the switch, so hjust 4 combined with vjust 2 lowers the
    // start by the full height.
    if (vjust == 2) place->oy -= height / 2.0;
    else if (vjust == 3) place->oy -= height;
    place->width = width;
    place->height = height;
}

void run_glyph(int font, int k)
{
    // Start and run go together for every glyph because neighbouring characters may come from
    // different fonts with different scales. The pen position is left alone, so each glyph begins
    // where the previous one ended.
    start_shape(font);
    run_shape(font, k, 0);
}

text_placement layout_text(int has_big, int big_font, int main_font, int hjust, int vjust, point3d p1, point3d p2)
{
    text_placement place{};
    double w = 0.0, h = 0.0;
    // The size has to be known before the first stroke, since centred and right-aligned text shift
    // the pen start by it.
    measure_text(has_big, big_font, main_font, &w, &h);
    justify_text(hjust, vjust, w, h, p1, p2, &place);
    set_pen_position(place.ox, place.oy);
    int font, shape;
    while (decode_text_char(&font, &shape, big_font, main_font, has_big)) {
        if (FontsList[font].shape_index[shape].number == 10)
            continue;
        run_glyph(font, shape);
    }
    return place;
}

// Also loads the text into the decode buffer, so it must run before any measuring or layout. When
// no style record is found, the name becomes STANDARD and the handle keeps the value the caller
// put there.
void text_style_or_standard(dwgkit_drawing *drawing, const dwgkit_text *text, char *name, dwgkit_handle *handle)
{
    set_decode_text(text->props.text);
    dwgkit_style_rec style;
    if (drawing && dwgkit_style_find_by_handle(drawing, &text->props.style_handle, &style)) {
        copy_bounded(name, style.name, STYLE_NAME_SIZE - 1);
        *handle = style.handle;
    } else {
        copy_bounded(name, "STANDARD", STYLE_NAME_SIZE - 1);
    }
}

// The whole table is searched by handle before names are tried, so a handle match wins over an
// earlier entry with the same name. If neither matches, style 0 is used.
int find_text_style(const char *name, const dwgkit_handle *handle)
{
    int n = text_style_count;
    if (n > MAX_TEXT_STYLES) n = MAX_TEXT_STYLES;
    for (int i = 0; i < n; i++)
        if (std::memcmp(text_style_table[i].style_handle.bytes, handle->bytes, sizeof handle->bytes) == 0)
            return i;
    for (int i = 0; i < n; i++)
        if (text_equal_nocase(text_style_table[i].style_name, name) == 0)
            return i;
    return 0;
}

int style_font_indices(int style, int *has_big, int *big_font, int *main_font)
{
    const text_style_entry &s = text_style_table[style >= 0 && style < MAX_TEXT_STYLES ? style : 0];
    *has_big = s.has_bigfont == 128 ? 1 : 0;
    *big_font = s.big_font;
    *main_font = s.main_font;
    int drawn = *has_big ? s.big_font : s.main_font;
    // The drawn font is the big font when the style has one. Rejecting a bad index here lets the
    // later steps index the font tables directly.
    if (!usable_font(drawn) || FontsList[drawn].status == -1)
        return 0;
    // With a big font, codes up to 258 are still looked up in the main font. If that is unusable,
    // the big font stands in, so the index stays valid.
    if (!usable_font(*main_font))
        *main_font = drawn;
    return 1;
}

text_placement place_text(const adenhd *header, const dwgkit_text *text, int has_big, int big_font, int main_font,
                          double *width_factor)
{
    *width_factor = text->props.width_factor;
    // Bit 2 mirrors the text: a factor of 0.8 becomes -0.8 and turns the horizontal scale
    // negative.
    if (text->props.generation_flags & 2)
        *width_factor = -*width_factor;
    if (header && (header->flags & DWGKIT_FLAG_EXTRUSION)) {
        current_extrusion = point3d{header->extrusion.x, header->extrusion.y, header->extrusion.z};
        extrusion_flag = 1;
    }
    point3d p1{text->insertion.x, text->insertion.y, text->insertion.z};
    // The alignment point takes its z from the insertion point, so the text keeps one elevation
    // whichever point anchors it.
    point3d p2{text->props.alignment.x, text->props.alignment.y, text->insertion.z};
    return layout_text(has_big, big_font, main_font, text->props.hjust, text->props.vjust, p1, p2);
}

// Returns 0 on both exits, so the result does not show whether anything was drawn. The font name
// is emptied before the fonts are checked and stays empty when the style has no usable font.
int explode_text_entity(dwgkit_drawing *drawing, const adenhd *header, const dwgkit_text *text, char *font_name)
{
    // 1. Style and fonts.
    char name[STYLE_NAME_SIZE];
    dwgkit_handle handle = text->props.style_handle;
    text_style_or_standard(drawing, text, name, &handle);
    int has_big = 0, big_font = 0, main_font = 0;
    int style = find_text_style(name, &handle);
    font_name[0] = '\0';
    if (!style_font_indices(style, &has_big, &big_font, &main_font))
        return 0;
    // 2. The font's name.
    const font_list_entry &drawn = FontsList[has_big ? big_font : main_font];
    path_file_name(drawn.font_path[0] ? drawn.font_path : drawn.font_name, font_name);
    // 3. The glyphs.
    double width_factor = 1.0;
    text_placement place = place_text(header, text, has_big, big_font, main_font, &width_factor);
    // 4. Text heights into the drawing.
    double h = text->props.height;
    // The strokes are in font units, so the text height becomes the scale: height 2.5 with width
    // factor 0.8 gives 2.0 across and 2.5 up, placed at the anchor and turned by the text's
    // rotation.
    view_transform_set(h * width_factor, h, h, place.R.x, place.R.y, place.R.z, text->props.rotation, 0.0, 0.0, 0);
    return 0;
}

int explode_text(char *font_name)
{
    font_name[0] = '\0';
    if (current_entity_body == nullptr)
        return 0;
    // The current entity's body is read as a text without a type check, so this must be called
    // only while a text entity is current.
    return explode_text_entity(current_drawing, current_entity_header, &current_entity_body->text, font_name);
}

// Must run before a text is decoded, because the escape rules depend on this copy and not on the
// drawing's own index.
void set_text_drawing_version() { text_drawing_version = drawing_version_index; }
