// Ring nesting and polygons with holes: keeps closed rings as polygon_part records, finds for each ring the
// larger ring of the same layer and colour that encloses it, orients rings by depth (even depth outer and
// clockwise, odd depth a hole and counter-clockwise) and writes one multi-part polygon per outermost ring
// with every ring nested in it. Also the part bookkeeping of hatch point and line output.
#ifndef PLANDOR_GEOMETRY_RING_NESTING_H
#define PLANDOR_GEOMETRY_RING_NESTING_H

#include "core/buffers.h"
#include "core/types.h"

constexpr double RING_EXTENT_START = 1e30;  // extents scans start from +/- this
constexpr double RING_BOUNDARY_TOL = 1e-10; // a crossing this close to the point puts it on the boundary
constexpr int RING_PART_ROOM = 100;         // part starts reserved before a family is gathered

// One ring while a set is nested (an array refilled for each set, its room kept from set to set).
struct ring_sort_entry {
    double width;  // |max x - min x| of the ring, drawing units
    double height; // |max y - min y| of the ring, drawing units
    int ring;      // index of the ring's record in the pool
    int status;    // 0 not yet written, -1 queued for the shape being gathered, 1 gathered
    int leftmost;  // the ring's first point of the smallest x (offset from its first), found with its
                   // extents for its orientation; -1 unknown (then the orientation looks for it)
};

// The writers the nested polygons and the hatch contours go to: the engine's, installed by it
// (ring_output_install) since the writers sit in the folder above. Null members write nothing.
struct ring_output_hooks_rec {
    void (*emit_point)(int index, int flag);
    int (*emit_multipart_line)(int part_count, int *starts, int n, double *x, double *y, double *z, int drop);
    int (*emit_multipart_polygon)(int part_count, int *starts, int n, double *x, double *y, double *z, int drop);
    // A multipatch whose parts have the given types (null: rings).
    int (*emit_multipatch)(int part_count, int *starts, int n, double *x, double *y, double *z, int drop,
                           int *part_types);
    bool (*run_outside_area)(int n, const double *x, const double *y); // the run lies outside the region
};
extern ring_output_hooks_rec ring_output_hooks;

// Fills record as a ring of count points from first, with the current entity's layer, linetype and colour,
// and adds 1 to *pool_count (the caller grew the pool).
void new_hatch_ring(int first, int count, int *pool_count, polygon_part *record);
// Adds an island ring of count points from first in island_point_store. 1, or 0 when memory ran out.
int new_island_ring(int first, int count);

// Nests the n rings of pool (points in x, y, z) and writes the polygons. Always 0; a null pool is traced.
int assemble_polygons(int n, polygon_part *pool, double *x, double *y, double *z);

// The single steps of assemble_polygons, in the order of use.
void init_ring_records(int n, polygon_part *pool, ring_sort_entry *sort);
void ring_extents(int n, polygon_part *pool, ring_sort_entry *sort, const double *x, const double *y);
void sort_rings(int n, ring_sort_entry *sort);
void nest_rings(int n, polygon_part *pool, ring_sort_entry *sort, double *x, double *y, double *z);
void emit_nested_polygons(int n, polygon_part *pool, ring_sort_entry *sort, double *x, double *y, double *z);

// The sort position of the ring enclosing the ring at sort position i, or -1.
int find_enclosing_ring(int i, int n, const polygon_part *pool, const ring_sort_entry *sort, const double *x,
                        const double *y);
// 1 when ring a lies inside ring b: extents within, every point (but the closing one) strictly inside.
int ring_inside_ring(const polygon_part &a, const polygon_part &b, const double *x, const double *y);
// Point p (with its previous and next point in its own ring) against the ring of count points from first:
// 1 inside, 0 outside, -1 on the boundary. All points in the same x and y arrays.
int point_in_ring(int p, int previous, int next, int first, int count, const double *x, const double *y);
// 1 when ring a crosses ring b (a point on b's boundary, or points both inside and outside).
int rings_cross(const polygon_part &a, const polygon_part &b, const double *x, const double *y);
// True when the extents of a and b overlap as the nesting counts it (see the source).
bool extents_overlap(const polygon_part &a, const polygon_part &b);
// Gathers the family of the ring at sort position i into part_point_arrays and part_starts.
void gather_ring_family(int i, int n, const polygon_part *pool, ring_sort_entry *sort, const double *x,
                        const double *y, const double *z);
// Appends ring r as the next part of part_point_arrays. 1, or 0 when memory ran out.
int append_ring_part(const polygon_part &r, const double *x, const double *y, const double *z);

// Part starts of the last part_starts.count records of hatch_line_rings.
void find_ring_part_starts();
// Writes the hatch line rings of vertex_buffer (n points) by output shape type: points or one multi-part line.
void emit_hatch_contours(int n);
// Appends n points as one new part of vertex_buffer. 1, or 0 when memory ran out.
int append_run_as_part(int n, const point3d *points);

#endif
