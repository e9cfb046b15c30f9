// Polyface meshes and multipatch triangle runs: the polyface vertices and face records of a heavy POLYLINE
// collected until its SEQEND and written as polygons, as a multi-part line of the visible edges or as a
// MultiPatch, and polygon meshes written as MultiPatch shapes, with runs of triangles packed into triangle
// fans and strips.
#ifndef PLANDOR_ENGINE_HANDLERS_POLYFACE_H
#define PLANDOR_ENGINE_HANDLERS_POLYFACE_H

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

constexpr int FACE_MAX_INDICES = 4; // a face record carries three or four vertex indices

// One polygon-mesh cell prepared for MultiPatch output.
struct mesh_patch {
    point3d corners[4];         // the distinct corners, in the cell's order
    int corner_count;           // 3 or 4 for a kept patch
    int strip_start;            // position (0 to 2) of the corner that starts a strip
    int fan_centre;             // position of the centre of a fan or strip
    int second;                 // position of the corner shared with the previous triangle
    int new_corner;             // position of the corner the triangle adds to a run
};

// ---------------------------------------------------------------------------------------------------------
// Functions (mesh_vertex and polyface_faces of core/buffers.h hold the figure)
// ---------------------------------------------------------------------------------------------------------

// The current VERTEX as a polyface vertex (less the block base point), and in point output also as a point
// of vertex_buffer.
void store_polyface_vertex();
// The current VERTEX as a face record: 1-based indices to zero-based, the sign to the visible-edge bits.
void store_polyface_face();
// Frees the polyface vertices and faces (their growth steps go back to the start).
void free_polyface_figure();

// The polyface mesh at its SEQEND: one polygon per face (polygon output), or by output shape type a
// multi-part line (3, 13), a MultiPatch (31) or nothing.
void write_polyface_polygons();
void write_polyface_lines();
void write_polyface_multipatch();
// The polygon mesh of the grid (rows rows of grid_n points) as a MultiPatch.
void write_mesh_multipatch(int rows);

// 1 when face f can be drawn: one to four indices, each naming a polyface vertex.
int polyface_face_usable(int f);

#endif
