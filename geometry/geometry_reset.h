// One call that puts every piece of program-wide state of the geometry kernel back to its start.
#ifndef PLANDOR_GEOMETRY_GEOMETRY_RESET_H
#define PLANDOR_GEOMETRY_GEOMETRY_RESET_H

// Resets the primitives, run transforms, view matrices, clipping buffers, arc table and clean-up state.
void geometry_reset();

#endif
