// Hatch and MPOLYGON handlers: the boundary rings of the current hatch written as polygons with holes (or a
// MultiPatch) for polygon outputs, or as points or one multi-part line otherwise; and the islands pass that
// nests the closed rings kept during the walk.
#ifndef PLANDOR_ENGINE_HANDLERS_HATCH_H
#define PLANDOR_ENGINE_HANDLERS_HATCH_H

// The current HATCH (or MPOLYGON) as polygons with holes, or as a MultiPatch. Returns 0.
int process_hatch_to_polygon();
// The current HATCH as points or one multi-part line; inside a block each ring goes to the block store.
// Returns 0.
int process_hatch_to_lines();
// The rings kept for the island check, nested and written as polygons with holes.
void nest_and_emit_island_rings();

#endif
