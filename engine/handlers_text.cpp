// Text, attribute and class-entity handlers.
//
// A text point lies in the object coordinate system of the entity's extrusion (as a TEXT's insertion point
// does in the drawing), so the handlers load the extrusion first: a mirrored text lands where it is drawn.
// Inside a block a point output writes the text's point at once rather than collecting it with the block's
// other runs, so that the text columns are filled on the text's own record.
#include "engine/handlers_text.h"

#include <cmath>
#include <cstring>

#include <shapefil.h>

#include "core/attrib_tables.h"
#include "core/buffers.h"
#include "core/output.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/attrib_values.h"
#include "engine/handlers_line.h"
#include "engine/handlers_pending.h"
#include "engine/output_set.h"
#include "engine/run.h"
#include "engine/summary.h"
#include "engine/walk.h"
#include "engine/writers.h"
#include "geometry/cleanup.h"
#include "geometry/transform.h"
#include "geometry/vector.h"

char current_style_name[DWGKIT_NAME_SIZE] = "STANDARD";
int text_entity_mark = 0;

// Width of a character cell in text heights, for the width estimate of a collected text.
static const double CHARACTER_WIDTH_FACTOR = 0.67;

void lookup_current_style(const dwgkit_handle *handle) {
    dwgkit_style_rec style;
    if (current_drawing && handle && dwgkit_style_find_by_handle(current_drawing, handle, &style) && style.name[0])
        copy_bounded(current_style_name, style.name, DWGKIT_NAME_SIZE - 1);
    else
        std::strcpy(current_style_name, "STANDARD");
}

// The font file of a style handle ("" when none).
static void style_font(const dwgkit_handle *handle, char *font) {
    char style[DWGKIT_NAME_SIZE] = "", bigfont[DWGKIT_NAME_SIZE] = "";
    font[0] = '\0';
    if (!current_drawing) return;
    lookup_style_by_handle(handle, style, font, bigfont);
}

// ---------------------------------------------------------------------------------------------------------
// The text point
// ---------------------------------------------------------------------------------------------------------

// The block base point in the object coordinates of the extrusion in force: subtracting it there equals
// subtracting the base point in world coordinates after the object-to-world step.
static point3d base_point_in_ocs() { return world_point_in_current_ocs(block_base_point); }

static bool point_shape_type() {
    int t = output_shape_type;
    return t == SHPT_POINT || t == SHPT_POINTZ || t == SHPT_POINTM;
}

// Writes the text's point p (object coordinates) as a one-point run. The record index it was written as, or
// -1 when no record was written (blank text, outside the region, a text output, or collected in a block).
static int write_text_point(const dwgkit_point &p, const char *text) {
    if (is_blank(text) && !text_settings.OutputBlankText) return -1;
    load_entity_extrusion();
    vertex_buffer.request = vertex_base + 1;
    if (!grow_vertex_buffer()) return -1;
    vertex_buffer.count = 0;
    point3d b = base_point_in_ocs();
    if (!add_transformed_point(p.x - b.x, p.y - b.y, p.z - b.z)) return -1;
    current_attribute_values.elevation = vertex_buffer.z[vertex_base];
    current_attribute_values.length = 0.0;
    int before = records_written;
    int paused = elimination_paused;
    elimination_paused = 1;
    text_entity_mark = 1;
    format_entity_handle();
    if (nesting_depth > 0 && point_shape_type()) {
        // The point is already in output coordinates: written as a model-space point would be.
        int depth = nesting_depth;
        nesting_depth = 0;
        emit_vertex_run(vertex_buffer.count);
        nesting_depth = depth;
    } else {
        emit_vertex_run(vertex_buffer.count);
    }
    elimination_paused = paused;
    if (output_settings.SaveFileType != SAVE_SHAPEFILE || records_written == before) return -1;
    return records_written - 1;
}

// A TEXT or ATTRIB point with the columns of its property block.
static int write_text_entity(const dwgkit_point &insertion, const dwgkit_text_props &props) {
    lookup_current_style(&props.style_handle);
    int record = write_text_point(insertion, props.text);
    if (record >= 0 && !write_text_entity_fields(props.text, &props, record))
        trace_printf("Error: the text values of record %d were not written\n", record);
    return 0;
}

// An RTEXT or ARCALIGNEDTEXT point with its text columns.
static int write_class_text(const dwgkit_point &at, const char *text, double height, double rotation,
                            const dwgkit_handle &style) {
    lookup_current_style(&style);
    int record = write_text_point(at, text);
    if (record < 0) return 0;
    char font[DWGKIT_NAME_SIZE];
    style_font(&style, font);
    if (!write_text_fields(text, height, current_style_name, font, rotation, 0, record))
        trace_printf("Error: the text values of record %d were not written\n", record);
    return 0;
}

// The text and ATTRIB columns of a text output come from the entity itself: its point was written first.
void write_marked_text_columns() {
    if (!text_entity_mark || !current_entity_header || !current_entity_body) return;
    const int type = current_entity_header->enttype;
    const dwgkit_entity_body &body = *current_entity_body;
    char font[DWGKIT_NAME_SIZE];
    if (type == DWGKIT_TEXT) {
        write_text_entity_fields(body.text.props.text, &body.text.props, 0);
    } else if (type == DWGKIT_ATTRIB) {
        write_text_entity_fields(body.attrib.props.text, &body.attrib.props, 0);
    } else if (current_drawing && type == dwgkit_type_rtext(current_drawing)) {
        style_font(&body.rtext.style_handle, font);
        write_text_fields(body.rtext.text, body.rtext.height, current_style_name, font, body.rtext.rotation, 0, 0);
    } else if (current_drawing && type == dwgkit_type_arcalignedtext(current_drawing)) {
        style_font(&body.arcalignedtext.style_handle, font);
        write_text_fields(body.arcalignedtext.text, body.arcalignedtext.text_size, current_style_name, font, 0.0,
                          0, 0);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------------------------------------

int process_text() {
    const dwgkit_text &t = current_entity_body->text;
    return write_text_entity(t.insertion, t.props);
}

int process_attrib_as_text() {
    const dwgkit_attrib &a = current_entity_body->attrib;
    if ((a.flags & 1) && !text_settings.TransAttribInvis) return 0;
    return write_text_entity(a.insertion, a.props);
}

int process_rtext() {
    const dwgkit_rtext &r = current_entity_body->rtext;
    return write_class_text(r.insertion, r.text, r.height, r.rotation, r.style_handle);
}

int process_arcalignedtext() {
    const dwgkit_arcalignedtext &a = current_entity_body->arcalignedtext;
    return write_class_text(a.centre, a.text, a.text_size, 0.0, a.style_handle);
}

// The box's points, drawn in the text's object coordinates (and a block's), go into the frame of the lines
// they are matched with: the object-to-world step, the insert's transform, the UCS. The rotation and height
// follow (a mirrored or scaled insert turns and sizes its texts).
static void place_text_box(text_box_record &r, double z) {
    load_entity_extrusion();
    point3d b = base_point_in_ocs();
    double up_x = -std::sin(r.rotation) * r.height, up_y = std::cos(r.rotation) * r.height;
    double x[5] = {r.insert_x, r.centre_x, r.end_x, r.insert_x + std::cos(r.rotation), r.insert_x + up_x};
    double y[5] = {r.insert_y, r.centre_y, r.end_y, r.insert_y + std::sin(r.rotation), r.insert_y + up_y};
    double zs[5];
    for (int i = 0; i < 5; ++i) x[i] -= b.x, y[i] -= b.y, zs[i] = z - b.z;
    transform_vertex_run(5, x, y, zs);
    r.insert_x = x[0], r.insert_y = y[0], r.insert_z = zs[0];
    r.centre_x = x[1], r.centre_y = y[1];
    r.end_x = x[2], r.end_y = y[2];
    double angle = std::atan2(y[3] - y[0], x[3] - x[0]);
    if (std::isfinite(angle)) r.rotation = angle;
    double height = std::hypot(x[4] - x[0], y[4] - y[0]);
    if (std::isfinite(height)) r.height = height;
}

int collect_text_box() {
    const dwgkit_text &t = current_entity_body->text;
    if (!grow_text_boxes()) return 0;
    lookup_current_style(&t.props.style_handle);
    text_box_record &r = text_boxes.items[text_boxes.count];
    std::memset(&r, 0, sizeof r);
    copy_bounded(r.text, t.props.text, static_cast<int>(sizeof r.text) - 1);
    r.rotation = t.props.rotation;
    r.height = t.props.height;
    r.justification = t.props.hjust;
    r.insert_x = t.insertion.x;
    r.insert_y = t.insertion.y;
    double width = static_cast<double>(std::strlen(r.text)) * r.height * CHARACTER_WIDTH_FACTOR;
    // The alignment point in the text's own axes.
    double u = t.props.alignment.x - t.insertion.x, v = t.props.alignment.y - t.insertion.y;
    rotate_point(&u, &v, -r.rotation);
    double centre_u, end_u;
    switch (r.justification) {
    case 1: width = 2 * u, centre_u = u, end_u = 2 * u; break;
    case 2: width = u, centre_u = u / 2, end_u = u; break;
    default: centre_u = width / 2, end_u = width; break;
    }
    r.width = width;
    double cx = centre_u, cy = r.height / 2, ex = end_u, ey = 0.0;
    rotate_point(&cx, &cy, r.rotation);
    rotate_point(&ex, &ey, r.rotation);
    r.centre_x = r.insert_x + cx;
    r.centre_y = r.insert_y + cy;
    r.end_x = r.insert_x + ex;
    r.end_y = r.insert_y + ey;
    place_text_box(r, t.insertion.z);
    ++text_boxes.count;
    return 0;
}

int process_attdef() { return 0; }
int skip_attdef_exploded() { return 0; }
int skip_attrib_exploded() { return 0; }
int skip_leader_exploded() { return 0; }
int skip_tolerance_exploded() { return 0; }

int skip_entity_blobs(const adenhd *, const dwgkit_entity_body *) { return 0; }
