// Hatch boundary paths: reads the boundary path stream of the current HATCH (or MPOLYGON) into the path
// store, turning polyline paths (with bulges) and line, circular-arc, elliptic-arc and spline edges into
// vertices, and gives each kept path out as one closed ring.
//
// A path is a list of edges, each a run of points in the edge's own direction. Edge paths are chained into
// one closed ring by the edge chaining module; after chaining (and the rebuild of paths of three or more
// edges) a path is walked once round its closed chain along `next`, each edge giving its points but its
// last one, and the first point is repeated at the end.
#ifndef PLANDOR_GEOMETRY_HATCH_PATHS_H
#define PLANDOR_GEOMETRY_HATCH_PATHS_H

#include <vector>

#include "dwgkit/dwgkit.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int PATH_FLAG_POLYLINE = 2;      // the path is a polyline (vertices with optional bulges)
constexpr int PATH_FLAG_TEXTBOX = 8;       // a text box boundary: read, not kept
constexpr int PATH_FLAG_NOT_KEPT = 0x100;  // read, not kept
constexpr double PATH_BULGE_MIN = 0.01;    // a bulge counts as an arc only when |bulge| is above this
constexpr int PATH_MIN_RING_POINTS = 4;    // a ring of fewer points (closing point counted) is dropped
constexpr int EDGE_LINE = 1;               // edge types of an edge path
constexpr int EDGE_ARC = 2;
constexpr int EDGE_ELLIPSE = 3;
constexpr int EDGE_SPLINE = 4;

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

struct path_point {
    double x, y, z; // drawing units, relative to the current block base point
};

struct path_edge {
    std::vector<path_point> p; // the edge's points, in the edge's direction
    int npoints;               // points in p (kept equal to p.size())
    int next;                  // following edge in the ring being chained; -1 none
    int prev;                  // preceding edge; -1 none
    int end;                   // last edge of the chain holding this edge; -2 once the chain is closed
    int sta;                   // first edge of that chain; -2 once the chain is closed
};

struct BPath {
    int nedges;                  // edges in use (kept equal to edge.size())
    std::vector<path_edge> edge; // the edges
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (free_path_store puts it back)
// ---------------------------------------------------------------------------------------------------------

// The path store: path_store_items[0 .. path_store_count - 1] are the paths of the current hatch; slots
// beyond the count keep their memory until refilled. Filled by read_hatch_paths; released at the run's end.
extern std::vector<BPath> path_store_items;
extern int path_store_count;

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Makes room for count paths; new slots get 0 edges. 1, or 0 for a negative count.
int grow_path_store(int count);
// Releases every path's edges and points, the store itself and the spare point lists.
void free_path_store();
// Empties path slot i (nedges 0): its edges go, their point lists are kept as spares for new edges.
void clear_path(int i);
// A new edge of n points (zeros) at index in path i, as a chain of its own (sta = end = index, no links);
// its point list is a spare one when there is one.
path_edge make_path_edge(int index, int n);

// Reads every boundary path of the current hatch (current_entity_body->hatch) into the store: ELEVATION of
// the hatch (less the block base z) into current_attribute_values, LENGTH 0. When normalise is set, each
// ring is split into simple rings. The number of paths kept (0 when the hatch has none).
int read_hatch_paths(int normalise);
// The rings of read_hatch_paths(1) with the ring walk of each kept path, straight into hatch_point_store
// from point 0 (object coordinates, z = ELEVATION), one record each in hatch_rings (new_entity_ring); a
// ring of fewer than PATH_MIN_RING_POINTS points is left out. Kept polyline paths without bulges are read
// from the stream's bytes straight into the store; the first other path and all after it go through a
// reader (a polyline path without bulges still straight into the store, the others through the path store,
// which is empty again after). The number of rings; where memory ran out, the rings read before.
int read_hatch_rings();
// Reads one edge path into path i (skip: read and forget). 1, or 0 when an edge type was bad (the stream
// position is then lost and the path must be dropped).
int read_path_edges(dwgkit_blob *reader, int i, int skip);
// The same; edges outside the closed ring (a path holding several loops) go to rest (no rest: dropped with
// a trace line).
int read_path_edges(dwgkit_blob *reader, int i, int skip, BPath *rest);
// Reads one polyline path into path i as one closed edge, z = elevation (skip: read and forget). 1, or 0
// when the stream ended early.
int read_polyline_path(dwgkit_blob *reader, int i, double elevation, int skip);

// The points of the ring of path i, closing point included: walked as copy_path_ring walks it.
int count_path_ring_points(int i);
// The ring of path i into x, y, z (closing point repeated, z = ELEVATION); the count. The walk follows the
// closed chain once round from its first edge in file order (or, for a path never chained, from edge 0
// along next), each edge giving its points but its last one unless the next edge starts elsewhere.
int copy_path_ring(int i, double *x, double *y, double *z);

#endif
