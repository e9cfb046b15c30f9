// Hatch edge chaining and ring normalisation: links the edges of one boundary path, given in any order and
// direction with ends that meet only approximately, into one closed chain; rebuilds the path as a single
// edge holding the closed ring; and splits a self-crossing ring into simple rings, each a path of its own.
#ifndef PLANDOR_GEOMETRY_HATCH_CHAIN_H
#define PLANDOR_GEOMETRY_HATCH_CHAIN_H

#include "geometry/hatch_paths.h"

constexpr double CHAIN_MEET_TOL = 1e-6;  // edge ends meet within this (strict) in x, y and, unless 3D, z
constexpr int CHAIN_CLOSED = -2;         // sta and end of every edge of the closed chain
constexpr int NORMALISE_MAX_SPLITS = 100000; // a ring needing more splits keeps its remaining loops as they are

// Links the edges of path i into one closed chain (never fails: the nearest-end step closes every path).
void chain_path_edges(int i);
// Replaces path i, when it has 3 or more edges and a closed chain, by one edge holding the closed ring.
void rebuild_path_as_ring(int i);
// Replaces path *count by the simple rings of its area, as paths *count, *count + 1, ...; advances *count by
// their number and returns it (0: the path is to be dropped, with a trace line).
int normalise_path_ring(int *count);

// Single steps, for the tests and the reader.
// The closing test of the chain holding edge e of path i: 1 when it is closed (then marked).
int close_chain(int i, int e);
// Joins edges a and b of path i (different chains) by the first of the four end cases that applies: 0 none,
// 1 joined, 2 joined and the chain closed.
int try_join_edges(int i, int a, int b);
// Reverses the chain holding edge e of path i (a closed chain is left alone).
void reverse_chain(int i, int e);
// 1 when the two points meet within CHAIN_MEET_TOL (z compared unless the 3D setting is on).
int path_points_meet(const path_point &a, const path_point &b);

#endif
