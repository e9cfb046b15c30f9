// Hatch edge chaining and ring normalisation: links the edges of one boundary path, given in any order and
// direction with ends that meet only approximately, into one closed chain; rebuilds the path as a single
// edge holding the closed ring; and turns a ring that crosses or overlaps itself into the simple rings of
// its even-odd area (through the polygon clipper), each a path of its own.
#ifndef PLANDOR_GEOMETRY_HATCH_CHAIN_H
#define PLANDOR_GEOMETRY_HATCH_CHAIN_H

#include "geometry/hatch_paths.h"

constexpr double CHAIN_MEET_TOL = 1e-6;  // edge ends meet within this (strict) in x and y; z never counts
constexpr int CHAIN_CLOSED = -2;         // sta and end of every edge of the closed chain
constexpr double NORMALISE_CLIP_EXTENT = 1e30; // a ring is intersected with the square of +/- this

// Links the edges of path i into one closed chain (never fails: the nearest-end step closes every path).
void chain_path_edges(int i);
// Copies the edges of path i that are not part of its closed chain (a path that really holds several
// loops) into rest as unchained edges; their number. With no rest they are traced as dropped (0).
int split_loose_edges(int i, BPath *rest);
// Replaces path i, when it has 3 or more edges and a closed chain, by one edge holding the closed ring.
void rebuild_path_as_ring(int i);
// Replaces path *count by the simple rings of its even-odd area (a pentagram gives its five tips, a ring
// traced twice nothing, an island joined by a zero-width slit an outer ring and a hole ring), as paths
// *count, *count + 1, ...; advances *count by their number and returns it (0: the path is emptied and to be
// dropped, with a trace line; also when the clipper failed).
int normalise_path_ring(int *count);
// The clipper's step of normalise_path_ring on a ring of n points (the last the first again) that is not
// simple: its even-odd rings as paths *count, *count + 1, ... (slot *count exists); as that function.
int split_ring_into_paths(int *count, int n, const double *x, const double *y);
// 1 when the ring of n points (the last the first again) is simple: no point twice, an area that is not
// zero, and no two edges that meet but where one follows the other. 0 when it is not, or when telling would
// take more than a short sweep (then the clipper decides). O(n log n); a ring of up to 32 corners is tested
// pair by pair, which is quicker there and gives the same answer.
int path_ring_is_simple(int n, const double *x, const double *y);
// The same by the chosen way: pairwise 1 compares every pair of corners and of edges (the quick way for a
// ring of a few corners), 0 sorts and sweeps. Both give the same answer on a ring the sweep's budget covers.
int path_ring_is_simple(int n, const double *x, const double *y, int pairwise);

// Single steps, for the tests and the reader.
// The closing test of the chain holding edge e of path i: 1 when it is closed (then marked).
int close_chain(int i, int e);
// Joins edges a and b of path i (different chains) by the first of the four end cases that applies: 0 none,
// 1 joined, 2 joined and the chain closed.
int try_join_edges(int i, int a, int b);
// Reverses the chain holding edge e of path i (a closed chain is left alone).
void reverse_chain(int i, int e);
// 1 when the two points meet within CHAIN_MEET_TOL in x and y.
int path_points_meet(const path_point &a, const path_point &b);

#endif
