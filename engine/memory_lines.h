// Lines kept in memory for the text-to-line mode of Shapefile line outputs: each plain line of the walk is
// kept as a shape object with its column values in the second temporary table; after the walk the kept
// lines are appended to the shapefile behind the walk's shapes, and the final table is merged from the two
// temporary tables (walk shapes first, then the kept lines, numbered uniquely).
#ifndef PLANDOR_ENGINE_MEMORY_LINES_H
#define PLANDOR_ENGINE_MEMORY_LINES_H

#include <cstdio>

#include "core/types.h"

// The kept lines: their geometry goes to a spill file beside the output (so that memory stays flat whatever
// the drawing's size) and comes back in the same order when they are written. Line j is row j of the
// second temporary table.
struct kept_lines_rec {
    std::FILE *spill;            // the spill file while lines are kept, else null
    char spill_path[PATH_SIZE];  // its path, "" when none
    int kept;                    // lines kept (the spill holds each one's point count and points)
    const void *checked_table;   // the kept lines' table whose columns were looked at, null before
    bool values_needed;          // that table takes values (it holds more than the ID column)
    int count() const { return kept; }
};
extern kept_lines_rec kept_lines;

// Forgets the kept lines and removes the spill file.
void free_kept_lines();
// Keeps the run of n points of vertex_buffer as a line of shape type `polyline_shape_type` and writes its
// columns into the second temporary table. 1 when kept, 0 when memory ran out or a value failed.
int keep_memory_line(int n);
// Keeps a line of parts (a line split at the region: starts[0] is 0) of n points in all; as keep_memory_line.
int keep_memory_line_parts(int parts, const int *starts, int n, const double *x, const double *y, const double *z);
// One kept line handed back from the spill file: its index, its parts (starts[0] 0) and its n points. false
// stops the reading.
typedef bool (*kept_line_visitor)(void *context, int index, int parts, const int *starts, int n, const double *x,
                                  const double *y);
// Reads the kept lines back in order (before write_memory_lines projects them). false when the spill file
// could not be read or the visitor stopped.
bool read_kept_lines(kept_line_visitor visit, void *context);
// Projects the kept lines and appends them to the shapefile. 0, or WRITE_FAILED after a message.
int write_memory_lines();
// Lays out the final table and fills it from the two temporary tables. 0; -1 for two columns of one name;
// WRITE_FAILED when a value could not be written.
int merge_attribute_tables();

#endif
