// Heavy polylines and bulge polylines: a POLYLINE collected over its header, VERTEX entities and SEQEND
// (three-dimensional, curve-fit and spline-fit polylines, polygon meshes of M by N vertices), and the two
// polyline forms whose segments may be arcs (LWPOLYLINE, plain 2D POLYLINE) turned into one vertex run.
#ifndef PLANDOR_ENGINE_HANDLERS_POLYLINE_H
#define PLANDOR_ENGINE_HANDLERS_POLYLINE_H

#include "core/types.h"
#include "dwgkit/dwgkit.h"
#include "engine/walk.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

// POLYLINE flags (DXF 70 of the header).
enum polyline_flag_bits : int {
    PLINE_CLOSED = 1,       // closed (a mesh: closed in M)
    PLINE_CURVE_FIT = 2,    // curve-fit vertices added
    PLINE_SPLINE_FIT = 4,   // spline-fit vertices added
    PLINE_3D = 8,           // three-dimensional polyline
    PLINE_MESH = 16,        // polygon mesh
    PLINE_CLOSED_N = 32,    // mesh closed in N
    PLINE_POLYFACE = 64,    // polyface mesh
};
// VERTEX flags (DXF 70 of a vertex).
enum vertex_flag_bits : int {
    VERTEX_CURVE_TANGENT = 2,  // curve-fit tangent defined
    VERTEX_SPLINE_FRAME = 16,  // spline frame control point (not on the curve)
    VERTEX_MESH = 64,          // polygon mesh vertex
    VERTEX_POLYFACE = 128,     // polyface vertex (with 64) or face record (alone)
};
constexpr int PLINE_NOT_PLAIN = PLINE_CURVE_FIT | PLINE_SPLINE_FIT | PLINE_3D | PLINE_MESH | PLINE_POLYFACE;
constexpr double BULGE_THRESHOLD = 0.01;   // a segment is an arc when its bulge's magnitude is above this
constexpr int BULGE_FIRST_STEP = 32;       // first capacity and first growth step of the bulge table
constexpr int BULGE_MAX_STEP = 1024;       // the growth step stops doubling here
constexpr int READ_VERTICES_NO_MEMORY = 2; // read_polyline_vertices: the bulge table could not be allocated

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// The POLYLINE being collected, from its header to its SEQEND.
struct polyline_header_state_rec {
    int active;                 // 1 from a POLYLINE header until its SEQEND is handled
    short flags;                // polyline_flag_bits of the header
    int closed;                 // flag bit 1
    double start_width;         // current start width: the header's default, then each vertex's
    double end_width;           // current end width
    short mesh_m;               // mesh: M vertex count (DXF 71)
    short mesh_n;               // mesh: N vertex count (DXF 72)
    int grid_m;                 // mesh: rows of the grid, M + 1 when closed in M
    int grid_n;                 // mesh: columns of the grid, N + 1 when closed in N
    int row;                    // mesh: row of the next vertex
    int column;                 // mesh: column of the next vertex
    double elevation;           // the header's elevation (OCS z of the 2D kinds), less the base point
    dwgkit_handle handle;       // the POLYLINE's handle: the HANDLE of its records
    attribute_values_rec header_values; // the POLYLINE's resolved properties and ENTITY name
};

// One vertex of a heavy 2D polyline.
struct bulge_vertex {
    double x;                   // location less the block base point (OCS)
    double y;
    double z;
    double bulge;               // 0 unless its magnitude is above BULGE_THRESHOLD
    double start_width;         // drawing units (read, not drawn)
    double end_width;
};

// The vertices of the heavy 2D polyline being read.
struct bulge_table_rec {
    bulge_vertex *items;        // capacity records (null before the first growth)
    int count;                  // records in use
    int capacity;               // records allocated
    int step;                   // the next growth step (BULGE_FIRST_STEP at start)
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (polyline_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern polyline_header_state_rec polyline_header_state; // set by the header, read by VERTEX and SEQEND
extern point3d *mesh_grid;     // grid_m rows of grid_n points, row after row; null when none
extern bulge_table_rec bulge_table; // filled by read_polyline_vertices, emptied by the expansion

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Frees the grid and the bulge table and puts the polyline state back to its start. Tests call it first.
void polyline_reset();

// The heavy POLYLINE's handlers. The header returns 1 for a plain 2D polyline (read at once by
// read_polyline_vertices and emit_bulge_polyline), else 0; the others return 0. A VERTEX or SEQEND with no
// POLYLINE open is ignored (the SEQEND of an INSERT's ATTRIBs comes here too).
int process_polyline_header();
int process_vertex();
int process_seqend();
// The SEQEND's two branches: polygon output, and every other output.
int close_polyline_as_polygon();
int close_polyline_as_lines();
// The mesh grid of grid_m x grid_n zero points (1, or 0 when it cannot be allocated), and its release.
int alloc_mesh_grid();
void free_mesh_grid();
// The grid point of row r, column c.
point3d &mesh_grid_point(int r, int c);
// The record columns of the figure: the POLYLINE's properties, ENTITY name and handle.
void restore_polyline_values();

// Bulge polylines. emit_bulge_polyline writes an LWPOLYLINE (heavy 0, body its body) or the heavy 2D
// polyline just read (heavy 1, body unused); returns 0.
int emit_bulge_polyline(const dwgkit_entity_body *body, int heavy);
// Reads the VERTEX entities after the current POLYLINE, through its SEQEND, into the bulge table: 0, or
// READ_VERTICES_NO_MEMORY (nothing read; the walk then hands the vertices to process_vertex).
int read_polyline_vertices();
// Fills record from the current VERTEX and moves the list on by one entity. 1 when the entity now current
// is the SEQEND (or the list ended), else 0.
int read_bulge_vertex(bulge_vertex *record);
// Append the polyline's points, arcs expanded, at vertex_buffer index *count (Z the current ELEVATION),
// advance *count, and return 1 when the run is closed. The heavy form empties the bulge table.
int read_lwpolyline_vertices(const dwgkit_lwpolyline *body, int *count);
int expand_bulge_vertices(int *count);
// Appends the inner points of the arc from first to second with the bulge at index *count.
void bulge_segment_points(double bulge, const point3d *first, const point3d *second, int *count);
// The bulge table's release and growth (0 when the first allocation fails, else 1).
void reset_bulge_table();
int grow_bulge_table();

#endif
