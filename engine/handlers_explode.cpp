// Exploded text.
//
// The explosion leaves the strokes in text heights, one part per pen-down run, with the view transformation
// that maps them onto the text's insertion in its object coordinates. The run transform then takes them into
// output coordinates like every other entity's points (object coordinates, coordinate offset, UCS), so the
// strokes lie over the text's point in the other outputs of the same drawing.
#include "engine/handlers_explode.h"

#include <shapefil.h>

#include "core/buffers.h"
#include "core/output.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/attrib_values.h"
#include "engine/handlers_text.h"
#include "engine/run.h"
#include "engine/walk.h"
#include "engine/writers.h"
#include "geometry/transform.h"
#include "geometry/view.h"

// Every point of vertex_buffer through the view transformation, then through the run transform. Returns
// the Z of the last point (0 for no points).
static double place_strokes_in_drawing(int n) {
    for (int i = 0; i < n; ++i) {
        point3d p{vertex_buffer.x[i], vertex_buffer.y[i], vertex_buffer.z[i]};
        view_transform_point(&p);
        vertex_buffer.x[i] = p.x;
        vertex_buffer.y[i] = p.y;
        vertex_buffer.z[i] = p.z;
    }
    // The extrusion the explosion recorded, then the world shifts; the insert step is idle in model space.
    transform_vertex_run(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
    return n > 0 ? vertex_buffer.z[n - 1] : 0.0;
}

// Result 0 always; a failed allocation is traced and the text gives nothing.
int explode_text_outlines() {
    // 1. Blank texts.
    if (!current_entity_body) return 0;
    const dwgkit_text &t = current_entity_body->text;
    if (is_blank(t.props.text) && !text_settings.OutputBlankText) return 0;
    // 2. The part starts.
    if (!alloc_part_starts(EXPLODE_FIRST_PART_ROOM)) {
        trace_printf("Error: no memory for the strokes of text %s\n", t.props.text);
        return 0;
    }
    // 3. The strokes, from the start of the vertex buffer.
    vertex_base = 0;
    vertex_buffer.count = 0;
    char font[PATH_SIZE] = "";
    if (font_hooks.explode_text) font_hooks.explode_text(font);
    // 4. and 5. The entity's values and the strokes in output coordinates. ELEVATION is taken from the
    // placed strokes: before placing they lie in the text's own plane at height 0.
    const int n = vertex_buffer.count;
    current_attribute_values.elevation = place_strokes_in_drawing(n);
    lookup_current_style(&t.props.style_handle);
    text_entity_mark = 1;
    format_entity_handle();
    // 6. One multi-part line, the single-point strokes of dots included.
    const int before = records_written;
    emit_multipart_line(part_starts.count, part_starts.items, n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z,
                        0);
    free_part_starts();
    // 7. The text columns of the record.
    if (output_settings.SaveFileType != SAVE_SHAPEFILE || records_written == before) return 0;
    if (!write_text_fields(t.props.text, t.props.height, current_style_name, font, t.props.rotation, t.props.hjust,
                           records_written - 1))
        trace_printf("Error: the text values of record %d were not written\n", records_written - 1);
    return 0;
}
