// Vertex clean-up and ring orientation: the identical-point filter of the point output, degenerate-run
// and repeated-vertex passes, ring orientation and its reversal, and the coincidence test of two vertices.
#ifndef PLANDOR_GEOMETRY_CLEANUP_H
#define PLANDOR_GEOMETRY_CLEANUP_H

#include <memory>

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

// Ring orientation values.
enum ring_orientation_value : int {
    RING_COUNTER_CLOCKWISE = 0, // holes
    RING_CLOCKWISE = 1,         // outer rings of a Shapefile
};

// The last distinct points written by the point output, as a ring buffer.
struct recent_points_ring {
    std::unique_ptr<point3d[]> points; // the ring of size points
    int size;                    // the number of points compared (N); 0 while no ring is allocated
    int start;                   // index of the oldest kept point
    int fill;                    // kept points, 0..N
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

// The kept points of the identical-point filter; sized to nPointsInForce on use.
extern recent_points_ring recent_points;
// Points dropped by the filter since the last reset_duplicate_filter (reported at the end of an output).
extern long eliminated_points_count;
// Set by the text, attribute-text and insert handlers while they write their own points: nothing is
// eliminated or remembered meanwhile.
extern int elimination_paused;

// Frees the ring and puts the count and the pause back to 0.
void cleanup_reset();

// ---------------------------------------------------------------------------------------------------------
// Identical-point filter
// ---------------------------------------------------------------------------------------------------------

// Start index, fill count and eliminated count to 0 (at the opening of an output set).
void reset_duplicate_filter();
// Sizes the ring for n points (emptied); 0 frees it. 1, or 0 when memory runs out (ring freed).
int alloc_duplicate_filter(int n);
// Frees the ring (with the run's buffers).
void free_duplicate_filter();
// 1 when (x, y, z) repeats exactly one of the last N kept points (the caller drops it; counted), else 0
// (the point is kept). 0 without storing while ElimPoints is off, N is 0 or the filter is paused.
int filter_duplicate_xyz(double x, double y, double z);
// filter_duplicate_xyz on the point at index of vertex_buffer.
int filter_duplicate_point(int index);

// ---------------------------------------------------------------------------------------------------------
// Runs and rings (z may be null where noted: then only x and y count)
// ---------------------------------------------------------------------------------------------------------

// 1 when every vertex equals its successor exactly (0 or 1 vertices count as degenerate), else 0; z may be null.
int is_degenerate_path(int count, const double *x, const double *y, const double *z);
// Removes in place every vertex exactly equal to its predecessor; returns how many were removed (the caller
// subtracts them from its count); z may be null.
int remove_repeated_vertices(int count, double *x, double *y, double *z);
// Reverses the ring x[first..first+count-1] in place (z too when z_flag) when its orientation differs from
// wanted; nothing for fewer than two vertices.
void orient_ring(int wanted, int first, int count, int z_flag, double *x, double *y, double *z);
// RING_CLOCKWISE or RING_COUNTER_CLOCKWISE, from the leftmost vertex and its nearest distinct neighbours;
// a ring without two distinct neighbours (all vertices coincide) counts as counter-clockwise.
int ring_orientation(int first, int count, const double *x, const double *y);
// ring_orientation when the leftmost vertex (the first of the smallest x, as an offset from first) is known.
int ring_orientation_at(int first, int count, int m, const double *x, const double *y);
// orient_ring when the leftmost vertex is known (as for ring_orientation_at).
void orient_ring_at(int wanted, int first, int count, int m, int z_flag, double *x, double *y, double *z);
// 1 when vertices a and b differ by less than 1e-10 (strict) in x, y and z; z may be null.
int vertices_coincide(int a, int b, const double *x, const double *y, const double *z);

#endif
