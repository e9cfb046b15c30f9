// Labels for kept lines after the walk: each collected text is attached to the kept line it names (by the
// line's chord: parallel and near, then parallel and beside, then nearest), and the ATTRIB values of each
// insert to the kept line nearest the insertion point; the final table's rows of the kept lines then carry
// them in the TF_ and tag columns. A grid over the lines' extents keeps both searches local.
#ifndef PLANDOR_ENGINE_TEXT_LINES_H
#define PLANDOR_ENGINE_TEXT_LINES_H

#include <shapefil.h>

constexpr double PARALLEL_TOLERANCE = 0.08726646259971647;  // 5 degrees, radians
constexpr double TEXT_RADIUS_HEIGHTS = 10.0;                // search radius in mean text heights

// Puts the module back to its start (the index, the lists, the noted insertion point).
void text_lines_reset();

// After the walk: the texts matched to the kept lines, then (when wanted) the ATTRIB insert pass.
void run_memory_postpass();
// Creates the match lists and attaches every collected text, in collection order. 0, or -1 when the kept
// lines could not be read back or memory ran out (nothing is attached then).
int match_texts_to_lines();
// The mean height of the collected texts (0 without any).
double mean_text_height();
// Attaches text t to a kept line; the line's index, or -1 when none was found.
int match_text_to_line(int t);
// Walks model space again for the INSERTs and ATTRIBs; 0, or -1 as match_texts_to_lines.
int run_insert_pass();
// The current INSERT of the insert pass: its insertion point in the kept lines' frame.
void note_insert_point();
// The current ATTRIB of the insert pass: its value appended to the nearest kept line's value list.
int attach_attrib_to_polygon();
// The kept line (from start on) with a segment nearest the noted insertion point, the foot on the segment;
// -1 when none.
int find_nearest_polygon(int start);
// Writes the TF_ and tag values of kept line j into row `row` of table. 1, or 0 when a value failed.
int write_kept_line_labels(DBFHandle table, int j, int row);
// Frees the lines' index, the match and value lists.
void free_text_lines();

#endif
