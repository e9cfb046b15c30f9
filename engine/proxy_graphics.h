// Proxy graphics: the drawing primitives a custom entity of a class the reader does not know carries so that
// it can be drawn without its application. With the ProxyGraphics setting on, their lines, polygons, circles
// and arcs are written as the entity's geometry; a damaged stream gives a trace line and no geometry.
#ifndef PLANDOR_ENGINE_PROXY_GRAPHICS_H
#define PLANDOR_ENGINE_PROXY_GRAPHICS_H

#include "dwgkit/dwgkit.h"

// Proxy primitive types read for geometry; the others (meshes, shells, texts, attributes) are read over.
enum proxy_primitive_type {
    PROXY_CIRCLE = 2,
    PROXY_CIRCLE_3P = 3,
    PROXY_ARC = 4,
    PROXY_ARC_3P = 5,
    PROXY_POLYLINE = 6,
    PROXY_POLYGON = 7,
};

// Reads the proxy graphics of the current entity (world coordinates, less the block base point in a block)
// and writes their runs as the current entity. 0; the stream damaged: a trace line and nothing written.
int read_proxy_graphics(dwgkit_blobref graphics);
// Called for a class entity of type 498 carrying its first value; does nothing.
int class_entity_hook(dwgkit_drawing *drawing, int first_value, int second_value);

#endif
