// Fuzz targets of the drawing toolkit: an opened drawing walked entirely: every list, every entity, every data
// stream, positioning by handle, every table (the DXF and the DWG targets share it).
#ifndef PLANDOR_TESTS_FUZZ_DRAWING_WALK_H
#define PLANDOR_TESTS_FUZZ_DRAWING_WALK_H

#include <memory>

#include "dwgkit/dwgkit.h"

namespace {

void read_stream(dwgkit_blobref ref)
{
    dwgkit_blob* blob = dwgkit_blob_open(ref);
    if (!blob) return;
    double values[3];
    while (dwgkit_blob_read_double(blob, values)) {
    }
    dwgkit_blob_close(blob);
    blob = dwgkit_blob_open(ref);
    char text[256];
    while (dwgkit_blob_read_text(blob, text, sizeof text)) {
    }
    dwgkit_blob_close(blob);
}

void read_xdata(dwgkit_blobref ref)
{
    dwgkit_blob* blob = dwgkit_blob_open(ref);
    if (!blob) return;
    auto item = std::make_unique<dwgkit_xdata_item>();
    for (int guard = 0; guard < 1000000 && dwgkit_blob_read_xdata_item(blob, item.get()); ++guard) {
    }
    dwgkit_blob_close(blob);
}

// Reads the hatch path stream the way the hatch builders do.
void read_hatch(const dwgkit_hatch& h)
{
    dwgkit_blob* s = dwgkit_blob_open(h.paths);
    if (!s) return;
    for (int p = 0; p < h.path_count; ++p) {
        int flags, n;
        short a, b;
        double v, pt[2];
        unsigned char type;
        if (!dwgkit_blob_read_long(s, &flags)) break;
        if (flags & 2) {
            if (!dwgkit_blob_read_short(s, &a) || !dwgkit_blob_read_short(s, &b) || !dwgkit_blob_read_long(s, &n)) break;
            for (int i = 0; i < n && dwgkit_blob_read_point2d(s, pt); ++i)
                if (a) dwgkit_blob_read_double(s, &v);
        } else {
            if (!dwgkit_blob_read_long(s, &n)) break;
            for (int i = 0; i < n && dwgkit_blob_read_byte(s, &type); ++i) {
                int doubles = type == 1 ? 4 : type == 2 ? 5 : type == 3 ? 7 : 0;
                for (int k = 0; k < doubles; ++k) dwgkit_blob_read_double(s, &v);
                if (type == 2 || type == 3) dwgkit_blob_read_short(s, &a);
                if (type == 4) {
                    int degree, knots, controls;
                    dwgkit_blob_read_long(s, &degree);
                    dwgkit_blob_read_short(s, &a);
                    dwgkit_blob_read_short(s, &b);
                    dwgkit_blob_read_long(s, &knots);
                    dwgkit_blob_read_long(s, &controls);
                    for (int k = 0; k < knots && dwgkit_blob_read_double(s, &v); ++k) {
                    }
                    for (int k = 0; k < controls && dwgkit_blob_read_point2d(s, pt); ++k)
                        if (a) dwgkit_blob_read_double(s, &v);
                }
                if (type < 1 || type > 4) break;
            }
        }
        dwgkit_blob_read_long(s, &n);
    }
    dwgkit_blob_close(s);
    read_stream(h.objects);
    read_stream(h.seeds);
}

void walk(dwgkit_drawing* d, dwgkit_entity_list* list, adenhd* header, dwgkit_entity_body* body)
{
    if (!list) return;
    dwgkit_rewind_entities(list);
    long count = 0;
    dwgkit_handle middle = {};
    while (dwgkit_next_entity(list, header, body)) {
        if (++count == 3) middle = header->handle;
        read_xdata(header->xdblob);
        short t = header->enttype;
        if (t == DWGKIT_SPLINE) read_stream(body->spline.data);
        else if (t == DWGKIT_LEADER) read_stream(body->leader.data);
        else if (t == DWGKIT_MLINE) read_stream(body->mline.data);
        else if (t == DWGKIT_MTEXT) read_stream(body->mtext.text);
        else if (t == DWGKIT_REGION || t == DWGKIT_SOLID3D || t == DWGKIT_BODY) read_stream(body->acis.data);
        else if (t == dwgkit_type_lwpolyline(d)) read_stream(body->lwpolyline.data);
        else if (t == dwgkit_type_hatch(d)) read_hatch(body->hatch);
        else if (t == dwgkit_type_image(d) || t == dwgkit_type_wipeout(d)) read_stream(body->image.clip);
        dwgkit_layer_rec layer;
        dwgkit_layer_find_by_handle(d, &header->layer_handle, &layer);
    }
    if (count >= 3 && dwgkit_get_entity_by_handle(list, &middle, header, body))
        dwgkit_next_entity(list, header, body);
}

} // namespace

namespace {

// Walks every list and table of an open drawing, then closes it.
void walk_drawing(dwgkit_drawing* d)
{
    auto header = std::make_unique<adenhd>();
    auto body = std::make_unique<dwgkit_entity_body>();
    dwgkit_header_vars vars;
    dwgkit_get_header(d, &vars);
    dwgkit_block_rec block;
    dwgkit_block_rewind(d);
    while (dwgkit_block_next(d, &block)) walk(d, dwgkit_open_block_entities(d, &block.handle), header.get(), body.get());
    dwgkit_style_rec style;
    dwgkit_style_rewind(d);
    while (dwgkit_style_next(d, &style)) read_xdata(style.xdblob);
    dwgkit_layer_rec layer;
    dwgkit_layer_rewind(d);
    while (dwgkit_layer_next(d, &layer)) {
        dwgkit_ltype_rec ltype;
        dwgkit_ltype_find_by_handle(d, &layer.ltype_handle, &ltype);
    }
    dwgkit_close_drawing(d);
}

} // namespace

#endif
