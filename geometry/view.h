// View transformation: the 4x4 matrix of the block insert being expanded (scale, rotations, translation),
// composed with the enclosing inserts, with a save stack that the end of each block takes back.
#ifndef PLANDOR_GEOMETRY_VIEW_H
#define PLANDOR_GEOMETRY_VIEW_H

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

// Saved levels: one per expanded insert, so as many as the block nesting limit.
constexpr int VIEW_SAVE_LEVELS = MAX_BLOCK_NESTING;

// A 4x4 matrix in row order; a point is the row vector (x, y, z, 1) multiplied from the left, so the
// translation sits in the fourth row.
typedef double matrix4[4][4];

// One saved state.
struct view_level {
    matrix4 matrix;             // the current matrix when saved
    int is_set;                 // its flag when saved
};

// The view transform state.
struct view_matrices_rec {
    matrix4 current;            // C, the matrix points are mapped through
    int is_set;                 // 1 once a transform is set (0 after a reset)
    int saved;                  // levels on the save stack, 0..VIEW_SAVE_LEVELS
    int overflow;               // saves refused because the stack was full (taken back first)
    view_level stack[VIEW_SAVE_LEVELS]; // the save stack
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

// The one view transform of the program (block expansion and text explosion).
extern view_matrices_rec view_matrices;

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Empties the save stack and clears the flag; C becomes the identity. Called at the start of each run.
void view_transform_reset();
// Builds M = S x Ry(ay) x Rx(ax) x Rz(az) x T (angles in radians); with keep the state is saved first, else
// the stack is emptied and the flag cleared; then C = M (flag clear) or M x C (flag set), flag set.
// Returns 1; 0 (state unchanged, a trace line) when keep is asked with the save stack full.
int view_transform_set(double sx, double sy, double sz, double tx, double ty, double tz, double az, double ax,
                       double ay, int keep);
// Takes back the last saved state; the flag is cleared when the stack is then empty. An unmatched restore
// leaves the identity, flag clear, and a trace line.
void view_transform_restore();
// (*x, *y, *z, 1) x C (first three components) into *x, *y and *z. Here, not in view.cpp: every point of
// every block insert goes through it, and a call would cost as much as the arithmetic.
inline void view_transform_xyz(double *x, double *y, double *z)
{
    const matrix4 &c = view_matrices.current;
    double px = *x;
    double py = *y;
    double pz = *z;
    *x = px * c[0][0] + py * c[1][0] + pz * c[2][0] + c[3][0];
    *y = px * c[0][1] + py * c[1][1] + pz * c[2][1] + c[3][1];
    *z = px * c[0][2] + py * c[1][2] + pz * c[2][2] + c[3][2];
}
// *p replaced by (x, y, z, 1) x C (first three components).
inline void view_transform_point(point3d *p)
{
    view_transform_xyz(&p->x, &p->y, &p->z);
}
// result = a x b; result may be a or b.
void matrix4_multiply(const matrix4 a, const matrix4 b, matrix4 result);
// m becomes the identity.
void matrix4_identity(matrix4 m);

#endif
