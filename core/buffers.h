// Growable work buffers: the program-wide stores of points, rings, parts, texts and kept lines that a
// translation fills, with their growth rules and their releases (the vertex buffer's point adders, which
// transform each point, are geometry/transform.h's).
//
// Growth rules.
// - Point store: the first growth takes max(request, 2048) elements, each later one request + 2048.
// - Pool (records added one at a time): 32 first; then the step doubles while below 1024 and is added, so
//   capacities run 32, 96, 224, 480, 992, 2016, 3040, ...
// - Exact: as many elements as asked.
// Invariants. A growth is all or nothing: capacity changes only when every array of the store was
// reallocated, and a failed reallocation keeps the old array (a store may hold arrays larger than its
// capacity after a partial failure, never smaller). Every release sets count, request and capacity to 0.
// Growth functions return 1 when the store can take what was asked, 0 when memory ran out; they then set
// buffers_last_error to BUFFER_NO_MEMORY, which the run reports as its error code.
#ifndef PLANDOR_CORE_BUFFERS_H
#define PLANDOR_CORE_BUFFERS_H

#include <cstddef>

#include <shapefil.h>

#include "core/types.h"

constexpr int BUFFER_NO_MEMORY = -15;     // error code of a failed growth
constexpr int POINT_STORE_MARGIN = 2048;  // point stores: minimum first size and the margin of each growth
constexpr int POOL_FIRST_STEP = 32;       // pools: first capacity and first step
constexpr int POOL_MAX_STEP = 1024;       // pools: the step stops doubling here
constexpr int HANDLE_LIST_STEP = 1024;    // handle list: elements added per growth
constexpr int VALUE_TEXT_SIZE = 256;      // value lists: bytes of one text

// ---------------------------------------------------------------------------------------------------------
// Records held in the buffers
// ---------------------------------------------------------------------------------------------------------

// The drawing toolkit's 8-byte handle of an object.
struct entity_handle {
    unsigned char bytes[8]; // as the toolkit stores it
};

// One closed ring of a hatch or of the island check, with its nesting.
struct polygon_part {
    double extents[4];          // min x, min y, max x, max y of the ring's points, drawing units
    int depth;                  // nesting depth: 0 outermost, parent's depth + 1; -1 before nesting
    int parent;                 // index in the same pool of the enclosing ring; -1 for none
    int first;                  // index of the ring's first point in the pool's point store
    int count;                  // points of the ring, the closing repeat of the first point included
    entity_handle layer_handle; // handle of the entity's layer
    char layer_name[255];       // the entity's layer name, cut to fit with its terminator
    char linetype_name[256];    // the entity's linetype name ("CONTINUOUS" unless set)
    int colour;                 // the entity's colour number
};

// One TEXT collected for the text-to-line matching.
struct text_box_record {
    char text[256];       // the text, zero-terminated
    double rotation;      // radians
    double height;        // drawing units
    double width;         // drawing units
    int justification;    // horizontal justification code
    double insert_x;      // insertion point (start of the baseline), drawing units
    double insert_y;
    double insert_z;      // not filled
    double centre_x;      // centre of the text box, drawing units
    double centre_y;
    double end_x;         // end of the baseline, drawing units
    double end_y;
};

// One face of a polyface mesh.
struct polyface_face {
    unsigned short visible_edges; // bit j: the edge from the face's vertex j to the next one is visible
    short index_count;            // indices the face carries, at most 4
    int indices[4];               // zero-based into mesh_vertex; -1 for an empty slot
};

// One run collected inside a block insert, with the column values of its entity (zero when a column is off).
struct block_part_record {
    int first;                     // first point index in block_point_store
    entity_handle layer_handle;    // LAYER column
    int colour;                    // COLOR column: colour number
    int red;                       // RGB columns: the colour's red, green and blue
    int green;
    int blue;
    entity_handle linetype_handle; // LINETYPE column
    double thickness;              // THICKNESS column, drawing units
    double linewidth;              // LINEWIDTH column
    double elevation;              // ELEVATION column, drawing units
    double length;                 // LENGTH column, drawing units
    double xcoord;                 // XCOORD column (point output)
    double ycoord;                 // YCOORD column (point output)
    double lineweight;             // LINEWEIGHT column: millimetres, inches, or the integer lineweight
};

// ---------------------------------------------------------------------------------------------------------
// Stores
// ---------------------------------------------------------------------------------------------------------

// Points in three parallel arrays.
struct point_store {
    double *x;    // capacity x values
    double *y;    // capacity y values
    double *z;    // capacity z values
    int count;    // points in use
    int request;  // points the next growth must hold (set by callers)
    int capacity; // points allocated
};

// Records in one array.
template <typename T>
struct record_array {
    T *items;     // capacity records
    int count;    // records in use
    int capacity; // records allocated
    int step;     // pools: the next growth step (32 at start)
};

// Candidate lines of one text for the text-to-line matching.
struct match_list {
    int count;         // entries in use
    int capacity;      // entries allocated in both arrays
    int *indices;      // capacity indices
    point3d *points;   // capacity points
};

typedef char value_text[VALUE_TEXT_SIZE]; // one attribute text of a value list

// Attribute texts of one kept line or polygon.
struct value_list {
    int count;         // entries in use
    int capacity;      // entries allocated in both arrays
    int *tags;         // capacity tag indices
    value_text *texts; // capacity texts
};

// Lines kept in memory, as shapelib shape objects (made with SHPCreateObject, freed with SHPDestroyObject).
struct memory_polyline_store {
    SHPObject **lines; // capacity slots; slots at and after count are null or a record being filled
    int count;         // lines in use
    int capacity;      // slots allocated
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (all start empty; buffers_reset frees everything and puts it back)
// ---------------------------------------------------------------------------------------------------------

extern point_store vertex_buffer;       // the current entity's vertex runs; filled by the handlers
extern point_store block_point_store;   // points collected inside block inserts
extern point_store hatch_point_store;   // hatch rings for polygon outputs
extern point_store island_point_store;  // closed model-space rings kept for the island check
extern point_store part_point_arrays;   // a polygon with holes assembled part by part
extern point_store scratch_xyz;         // one temporary run (exact size)

extern record_array<polygon_part> hatch_line_rings; // hatch rings of point, line and multipatch outputs
extern record_array<polygon_part> island_rings;     // rings of the island check
extern record_array<polygon_part> hatch_rings;      // normalised hatch rings of polygon outputs
extern record_array<point3d> mesh_vertex;           // vertices of the current heavy polyline or spline
extern record_array<polyface_face> polyface_faces;  // faces of the current polyface mesh
extern record_array<entity_handle> handle_list;     // handles of hatch boundary objects
extern record_array<int> part_starts;               // first point index of each part (exact)
extern record_array<block_part_record> block_parts; // runs collected inside an insert (exact)
extern record_array<int> index_list;                // indices for heavy-polyline output (exact)
extern record_array<text_box_record> text_boxes;    // texts collected for matching
extern memory_polyline_store memory_polyline;       // lines kept in memory

extern match_list *match_lists;  // match_list_count heads
extern int match_list_count;     // heads allocated by new_match_lists
extern value_list *value_lists;  // value_list_count heads
extern int value_list_count;     // heads allocated by new_value_lists

// Index in vertex_buffer at which the point adders place the current run (0 unless a caller keeps points
// in front of the run). Its own variable: the island store keeps its count in island_point_store.count.
extern int vertex_base;
// The current block base point, subtracted by add_drawing_point; (0, 0, 0) in model space. Set by block
// expansion.
extern point3d block_base_point;
// BUFFER_NO_MEMORY after a failed growth; 0 otherwise until a caller clears it.
extern int buffers_last_error;
// Every allocation of this module goes through this hook (realloc semantics); tests replace it to make
// allocations fail. Memory is always released with std::free.
extern void *(*buffers_realloc_hook)(void *ptr, size_t bytes);

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Point stores: nothing when request <= capacity; else the point-store rule on all three arrays. 1 or 0.
int grow_vertex_buffer();
int grow_block_point_store();
int grow_hatch_point_store();
int grow_island_point_store();
int grow_part_arrays();
// Release a point store: arrays freed; count, request and capacity 0.
void free_vertex_buffer();
void free_block_point_store();
void free_hatch_point_store();
void free_island_point_store();
void free_part_arrays();
// Three arrays of exactly n points in scratch_xyz (count 0). 1, or 0 with nothing allocated.
int alloc_scratch_xyz(int n);
void free_scratch_xyz();

// Ring pools: room for one more record (nothing when count < capacity, else the pool rule). 1 or 0.
int grow_hatch_line_rings();
int grow_island_rings();
int grow_hatch_rings();
void free_hatch_line_rings();
void free_island_rings();
void free_hatch_rings();

// Handle list: room for one more (capacity + 1024, the new handles zeroed). 1 or 0.
int grow_handle_list();
void free_handle_list();

// Part starts: exactly n (alloc: count 0; grow: nothing when n <= capacity, contents kept). 1 or 0.
int alloc_part_starts(int n);
int grow_part_starts(int n);
void free_part_starts();

// Block parts: nothing when n <= capacity; else exactly n records, contents kept. 1 or 0.
int grow_block_parts(int n);
void free_block_parts();

// Index list: exactly n ints, count 0. 1 or 0.
int alloc_index_list(int n);
void free_index_list();

// Mesh vertices and polyface faces: room for one more by the pool rule. 1 or 0. Releases put the step
// back to 32.
int grow_mesh_vertices();
int grow_polyface_faces();
void free_mesh_vertices();
void free_polyface_faces();

// Text boxes: room for one more (nothing when count < capacity, else the point-store rule with count as the
// request). 1 or 0.
int grow_text_boxes();
void free_text_boxes();

// Makes memory_polyline.lines[count] a polyline of n zeroed points (one part starting at 0, no measures),
// growing the slots by the point-store rule when count >= capacity. The caller fills it and advances count.
// 1, or 0 when memory ran out.
int new_memory_polyline(int n);
// Destroys every kept line and the slot array; count and capacity 0.
void free_memory_polylines();

// n list heads, each with count 0 and both arrays of c elements (lists made before are freed first).
// 1, or 0 with no lists.
int new_match_lists(int n, int c);
int new_value_lists(int n, int c);
// When list index is full, both its arrays grow by one element. 1, or 0 when memory ran out or index is
// not a list.
int grow_match_list(int index);
int grow_value_list(int index);
// Free every list made by the last new_*_lists and the heads (n, the caller's count, is not needed: the
// module keeps its own).
void free_match_lists(int n);
void free_value_lists(int n);

// Frees every buffer and puts all state of the module back to its start (hook included).
void buffers_reset();

#endif
