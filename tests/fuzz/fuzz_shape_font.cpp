// Fuzz target of the shape-font reader and interpreter: any bytes are read as a font file (and again as the
// big font whose companion is the first), every shape is measured, and a string is exploded with the font,
// drawing into the vertex buffer. Nothing may crash, hang or read outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/buffers.h"
#include "fonts/shape_font.h"
#include "fonts/shape_interp.h"
#include "fonts/text_explode.h"

namespace {

// Reads the bytes into slot idx through a temporary file (portable, unlike a memory stream).
void read_slot(int idx, const uint8_t *data, size_t size)
{
    clear_font_entry(idx);
    std::FILE *fp = std::tmpfile();
    if (fp == nullptr)
        return;
    if (size)
        std::fwrite(data, 1, size, fp);
    std::rewind(fp);
    read_font_file(idx, fp);
    std::fclose(fp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    shape_interp_reset();
    read_slot(0, data, size);
    read_slot(1, data, size);
    font_list_count = 2;
    FontsList[1].flgBigfont = 1;
    FontsList[1].companion = 0;
    font_engine_phase = 2;
    measure_font_shapes(0);
    measure_font_shapes(1);
    font_engine_phase = 3;
    // Draw the first shapes of both fonts, then a text with escapes and double bytes.
    for (int font = 0; font < 2; font++) {
        set_pen_position(0.0, 0.0);
        for (int k = 0; k < FontsList[font].nshapes && k < 16; k++)
            run_glyph(font, k);
    }
    set_decode_text("AZaz09%%d%%p%%c\\U+00B0\\M+18140^A\x81\x40\xa0\xff");
    text_drawing_version = 5;
    for (int has_big = 0; has_big < 2; has_big++) {
        text_decode_position = 0;
        layout_text(has_big, 1, 0, 4, 2, point3d{0, 0, 0}, point3d{1, 1, 0});
    }
    free_part_starts();
    free_vertex_buffer();
    clear_font_entry(0);
    clear_font_entry(1);
    font_list_count = 0;
    return 0;
}
