// Bounds of block expansion: a drawing of a few kilobytes can insert blocks into blocks, or array them, into
// billions of entities. Before a top-level insert is expanded, a lower bound of the vertices it yields is
// worked out from the block tables (nested inserts and arrays multiplied); an insert that no Shapefile record,
// or whose run no Shapefile, could hold stops the set with a clear error before anything of it is written.
#ifndef PLANDOR_ENGINE_EXPANSION_BOUNDS_H
#define PLANDOR_ENGINE_EXPANSION_BOUNDS_H

#include <cstdint>

#include "dwgkit/dwgkit.h"

constexpr int EXPANSION_TOO_LARGE = -11;             // run result: an insert expands beyond the file's limits
constexpr double SHAPEFILE_RECORD_LIMIT = 2147483647.0; // bytes of one record (a signed 32-bit length)
constexpr double SHAPEFILE_FILE_LIMIT = 4294967295.0;   // bytes of a .shp file (32-bit offsets)

// Forgets the per-block estimates and the run's total (a new set or drawing). Tests call it first.
void expansion_bounds_reset();
// A lower bound of the vertices the block's entities expand to, nested inserts and arrays included (blocks
// deeper than the nesting limit and blocks inside themselves count 0, as expansion leaves them out).
double block_vertex_estimate(dwgkit_drawing *drawing, const dwgkit_handle *block_handle);
// Before the top-level insert of block_handle with cells array cells is expanded: 1 when its output can be
// written; 0 after the message, with writers_error set to EXPANSION_TOO_LARGE. grouped: all the insert's
// parts go into the records of one insert (line, polygon and multipatch outputs).
int check_insert_expansion(dwgkit_drawing *drawing, const dwgkit_handle *block_handle, double cells, int grouped);
// While an insert's parts are collected: 1 when points more vertices still fit one record, else 0 after
// the message (writers_error set).
int check_record_room(std::int64_t points);

#endif
