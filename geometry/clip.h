// Region clipping of vertex runs: point-in-rectangle tests, segment crossings, the cut of a segment at the
// region rectangle, and the clipping of a whole run into the pieces that lie inside (clip method 1).
//
// Crossing points are computed along the segment's own parameter (never in slope-intercept form), with the
// coordinate of the rectangle side taken exactly and z interpolated, so that they keep the full precision
// of large (UTM-size) coordinates and lie on the boundary.
#ifndef PLANDOR_GEOMETRY_CLIP_H
#define PLANDOR_GEOMETRY_CLIP_H

#include <vector>

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

// Codes of segment_intersection.
enum segment_intersection_code : int {
    DONT_INTERSECT = 0,         // no common point
    DO_INTERSECT = 1,           // the segments cross in one point
    COLLINEAR = 2,              // collinear or parallel with overlapping extents; no point computed
};

// An axis-parallel rectangle; a point is inside when min <= coordinate <= max in x and y.
struct clip_rectangle {
    double minx;                // minimum x, drawing units
    double miny;                // minimum y, drawing units
    double maxx;                // maximum x, drawing units
    double maxy;                // maximum y, drawing units
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

// Work buffer of clip_polyline_to_window: room for twice the run's points, for one call.
extern point3d *clip_points;

// Frees the work buffers (clip_points and the part-end array).
void clip_reset();

// ---------------------------------------------------------------------------------------------------------
// Tests and crossings
// ---------------------------------------------------------------------------------------------------------

// 1 when (x, y) lies in the rectangle, bounds included (z ignored), else 0.
int point_in_rect(double x, double y, double z, double minx, double miny, double maxx, double maxy);
// point_in_rect against the region of area_settings; 1 for every point when WholeArea is set.
int point_in_area(double x, double y, double z);
// The region rectangle of area_settings.
clip_rectangle area_clip_rectangle();
// Segment (x1, y1)-(x2, y2) against (x3, y3)-(x4, y4), end points included: a segment_intersection_code;
// the crossing into (*rx, *ry) only for DO_INTERSECT.
int segment_intersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                         double *rx, double *ry);
// The crossing of the two lines through the segments: 1, or 0 for parallel lines (results untouched).
int intersection_point(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                       double *rx, double *ry);

// ---------------------------------------------------------------------------------------------------------
// Segment cuts
// ---------------------------------------------------------------------------------------------------------

// Where the segment from the inside point to the outside point leaves the rectangle, z interpolated:
// 1; 0 (with a trace line, *result = the inside point) when the outside point is not outside.
int clip_segment_to_rect(point3d inside, point3d outside, clip_rectangle rect, point3d *result);
// The part of the segment first-second (both outside) inside the rectangle: 2 with the entry and the exit
// point in the segment's direction, 1 when it only touches the rectangle (the point in *r1), else 0.
int clip_segment_both_ends(point3d first, point3d second, clip_rectangle rect, point3d *r1, point3d *r2);
// clip_segment_to_rect between the current point and previous_text_vertex against the region; flag
// non-zero: the current point is the inside one.
int clip_segment_one_end_to_area(int current_inside, point3d current, point3d *result);
// clip_segment_both_ends from previous_text_vertex to the current point against the region.
int clip_segment_both_ends_to_area(point3d current, point3d *r1, point3d *r2);

// ---------------------------------------------------------------------------------------------------------
// Whole runs
// ---------------------------------------------------------------------------------------------------------

// Replaces the run in points by the pieces of it inside the rectangle, one after another; part_ends gets,
// for each piece in order, the index one past its last point, and *part_count the number of pieces (0 when
// nothing is inside; a piece of a single point, such as a touch of the boundary, is dropped). Returns 1; 0 when memory runs out (trace line),
// with the run left unchanged as one piece.
int clip_polyline_to_window(clip_rectangle rect, std::vector<point3d> &points, std::vector<int> &part_ends,
                            int *part_count);
// 1 when some point of the run, or some segment between two of its points, meets the rectangle (bounds
// included), else 0: the test for a run that clipping at the boundary keeps a part of, also when every
// vertex lies outside (a long line through a small region).
int run_meets_rect(int count, const double *x, const double *y, clip_rectangle rect);
// Allocates clip_points for count points (any earlier buffer freed): 1, or 0 when memory runs out.
int clip_alloc_points(int count);
// Makes the part-end array able to take the entry index (20 entries beyond it): 1, or 0 out of memory.
int clip_grow_parts(int index);
// Frees the part-end array.
void clip_free_parts();

#endif
