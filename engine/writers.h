// Shape record writers and area tests: the entity handlers put a run into vertex_buffer and call a writer,
// which applies the region tests, fixes ELEVATION and LENGTH, projects the vertices and writes points,
// polylines (split at the region edge in clip mode 1), polygons, multipatches or multi-part shapes with
// their columns, keeps lines in memory for the text-to-line mode, or hands vertices to the text outputs.
#ifndef PLANDOR_ENGINE_WRITERS_H
#define PLANDOR_ENGINE_WRITERS_H

#include <vector>

#include <shapefil.h>

#include "core/buffers.h"

constexpr int WRITE_FAILED = -7; // run result after a record that shapelib could not write

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (writers_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern int insert_polygon_count;   // polygons written while an insert is expanded (the insert code resets it)
extern int writers_error;          // WRITE_FAILED once a record or value could not be written; else 0
extern int *multipatch_part_types; // part types of the next multipatch (null: rings)
extern long nonfinite_vertices_dropped; // vertices of this set left out for a NaN or infinite coordinate

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

void writers_reset();
// Installs these writers as the ones the ring nesting and the hatch contours write to (idempotent).
void ring_output_install();

// 1 when the three coordinates are finite numbers.
int vertex_is_finite(double x, double y, double z);
// Compacts the n points (z may be null), leaving out those with a coordinate that is not finite (counted,
// the first reported). The number kept.
int drop_nonfinite_points(double *x, double *y, double *z, int n);
// The end-of-set count of the vertices left out; clears it for the next set.
void report_nonfinite_vertices();
// The object's extents as SHPComputeExtents sets them, for an object whose Z and M values are all 0.0
// (only X and Y are scanned). Nothing for an object without vertices.
void compute_planar_extents(SHPObject *object);

// Writers called by the handlers (n: points of vertex_buffer from index 0).
void emit_vertex_run(int n);
void emit_point(int index, int flag);
int emit_polyline(int n);
int emit_polygon(int n, int keep_whole);
int emit_multipart_line(int part_count, int *starts, int n, double *x, double *y, double *z, int drop);
int emit_multipart_polygon(int part_count, int *starts, int n, double *x, double *y, double *z, int drop);
int emit_multipatch(int part_count, int *starts, int n, double *x, double *y, double *z, int drop);
int write_multipatch_record(int n);
int write_multipatch_part_record(int n, int *part_types);
// The parts collected for one insert, grouped by colour, lineweight, LINEWIDTH, layer and linetype into one
// shape per group. The number of records written.
int write_insert_geometry(int part_count, const block_part_record *parts, int n, double *x, double *y,
                          double *z, int drop);
// The writers' shape object, filled as shapelib's SHPCreateObject fills a new one (no M values), in arrays
// kept from call to call: valid until the next call; never handed to SHPDestroyObject.
SHPObject *shape_object(int type, int shape_id, int parts, const int *starts, const int *part_types, int n,
                        const double *x, const double *y, const double *z);
// Appends object and writes the record's columns. The new shape index, or -1 (writers_error set, message)
// when the shape or a value could not be written.
int write_shape_record(SHPObject *object);

// Area tests on n vertices (WholeArea: nothing outside, nothing split).
bool run_outside_area(int n, const double *x, const double *y);
bool run_crosses_area(int n, const double *x, const double *y);
bool part_inside_area(int start, int count, const double *x, const double *y);
bool part_outside_area(int start, int count, const double *x, const double *y);
// Pieces of a run or of parts that lie inside the region, in arrays of their own.
struct split_result {
    std::vector<double> x, y, z; // the kept points, piece after piece
    std::vector<int> starts;     // first index of each piece
};
// Clips the n points against the region into the pieces inside. The number of pieces (0: nothing inside).
int split_run_by_area(int n, const double *x, const double *y, const double *z, split_result &out);
// Keeps the parts inside, drops those outside and splits the others. The number of parts kept.
int split_parts_by_area(int part_count, const int *starts, int n, const double *x, const double *y,
                        const double *z, split_result &out);
// Removes the parts whose points are all equal, then the repeated points of the others.
void drop_degenerate_parts(split_result &run);
// 3 for a plain polyline output, else 13.
int polyline_shape_type();

#endif
