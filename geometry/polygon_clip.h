// Polygon clipper: the boolean operations (difference, intersection, exclusive-or, union) of two polygons
// read under the even-odd rule, each a set of contours, giving simple contours flagged outer or hole.
//
// Vatti's scan-beam method. The contours' edges are grouped into bounds rising from local minima; the plane
// is cut into horizontal beams at every vertex height; at each beam boundary the active edges are grouped
// into bundles of coincident edges and classified by which of their four quadrants lie inside the result,
// which opens, extends or closes output contours; inside each beam the edge crossings are found and
// classified the same way. Horizontal edges make no edges of their own: the sweep sees them through its
// horizontal states.
//
// Robustness. Input coordinates must be finite and within +/- CLIP_MAX_COORD (else CLIP_BAD_INPUT and an
// empty result). Every crossing point is kept within its beam and between its edges' ends, so every output
// vertex is finite. Where rounding makes two crossings of a beam disagree with the edge order, the crossing
// of a neighbouring pair is taken first, and a crossing whose edges are not neighbours is left to the next
// beam: the active edge list never loses or repeats an edge, so the sweep always ends.
//
// Memory. Every allocation goes through clip_realloc_hook and is checked: a failed one releases the work
// state and gives CLIP_NO_MEMORY with an empty result. The result's contour and vertex arrays belong to the
// caller, released by free_clip_polygon (with std::free).
#ifndef PLANDOR_GEOMETRY_POLYGON_CLIP_H
#define PLANDOR_GEOMETRY_POLYGON_CLIP_H

#include <cstddef>

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

enum clip_operation : int {
    CLIP_DIFFERENCE = 0,   // subject minus clip
    CLIP_INTERSECTION = 1, // both
    CLIP_XOR = 2,          // exactly one of them
    CLIP_UNION = 3,        // either
};

constexpr int CLIP_OK = 1;                // polygon_clip: the result is filled
constexpr int CLIP_NO_MEMORY = -15;       // an allocation failed (the run's code for exhausted memory)
constexpr int CLIP_BAD_INPUT = -3;        // a bad operation, a negative count or a coordinate not usable
constexpr double CLIP_MAX_COORD = 1e150;  // larger coordinates are refused: their products would overflow
constexpr int CLIP_STATUS_ACTIVE = 1;             // istatus: the contour takes part
constexpr int CLIP_STATUS_NON_CONTRIBUTING = 16;  // istatus: set by the overlap test of the current call

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

struct clip_point {
    double x, y; // drawing units
};

struct clip_extents {
    double xmin, ymin, xmax, ymax; // of a contour's vertices, drawing units
};

struct clip_contour {
    int num_vertices;     // vertices in vertex
    int flg_is_hole;      // 1 when the contour is a hole, else 0
    int idx_parent;       // index of an enclosing contour; -1 (the clipper sets no parent)
    int num_holes;        // entries in idx_holes; 0 (the clipper builds no hole list)
    int *idx_holes;       // indices of the contour's holes; null
    int istatus;          // CLIP_STATUS_ bits
    int flg_have_minmax;  // 1 when extents holds the current extents
    clip_extents extents; // cached extents of the vertices
    clip_point *vertex;   // num_vertices points (a result's array has room for one more)
};

struct clip_polygon {
    int num_contours;        // contours in contour
    int num_active_contours; // contours taking part; -1: count those with CLIP_STATUS_ACTIVE (every result)
    clip_contour *contour;   // num_contours records
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

// Every allocation of the clipper (realloc semantics; memory released with std::free). Tests replace it
// to make allocations fail; clip_polygon_reset puts the default back.
extern void *(*clip_realloc_hook)(void *ptr, size_t bytes);

// Puts clip_realloc_hook back to the default.
void clip_polygon_reset();

// ---------------------------------------------------------------------------------------------------------
// Functions, in the order of use
// ---------------------------------------------------------------------------------------------------------

// result = subject op clip. CLIP_OK; CLIP_NO_MEMORY or CLIP_BAD_INPUT with an empty result (num_contours 0,
// num_active_contours 0), except that a result which is one of the inputs is then left as it was. The
// inputs keep their vertices; their contours' extents, flg_have_minmax and non-contributing bit change.
// A result that is one of the inputs replaces it (the old contours are released).
int polygon_clip(int operation, clip_polygon *subject, clip_polygon *clip, clip_polygon *result);
// Releases every contour's vertex array and hole list and the contour array; num_contours 0,
// num_active_contours -1. A null polygon is ignored.
void free_clip_polygon(clip_polygon *polygon);
// For each contour whose flg_have_minmax is not 1: its extents, and flg_have_minmax 1.
void compute_contour_extents(clip_polygon *polygon);
// Sets CLIP_STATUS_NON_CONTRIBUTING on each active contour of clip that overlaps no active contour of
// subject by extents (bounds included), and for an intersection also on each such contour of subject.
void mark_non_overlapping_contours(int operation, clip_polygon *subject, clip_polygon *clip);

#endif
