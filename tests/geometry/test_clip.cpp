// Region clipping: point tests, segment crossings, cuts at the rectangle with interpolated z, and whole runs
// cut into their inside pieces.
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/settings.h"
#include "geometry/clip.h"
#include "geometry/vector.h"

namespace {

// Checks region clipping from single points and segments up to whole runs, with expected values
// worked by hand and, at the end, random runs compared with dense sampling. Functions that take a
// rectangle depend on their arguments, while the area variants read the limits in area_settings
// and measure from previous_text_vertex, so tests set these before the call. The fixture resets
// the settings, vector and clip state before each test.
class ClipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_reset();
        vector_reset();
        clip_reset();
    }
    void TearDown() override { clip_reset(); }
};

// Minimum x and y, then maximum x and y; shared by the tests below.
const clip_rectangle square = {0, 0, 10, 10};

TEST_F(ClipTest, PointTestsIncludeTheBoundary)
{
    // A corner counts as inside, and the z of 99 plays no part.
    EXPECT_EQ(point_in_rect(0, 10, 99, 0, 0, 10, 10), 1);
    EXPECT_EQ(point_in_rect(10.000001, 5, 0, 0, 0, 10, 10), 0);
    area_settings.WholeArea = 0;
    area_settings.minx = 0;
    area_settings.miny = 0;
    area_settings.maxx = 1;
    area_settings.maxy = 1;
    EXPECT_EQ(point_in_area(2, 2, 0), 0);
    EXPECT_EQ(point_in_area(1, 1, 0), 1);
    // The limits stay as they were; with the whole area on they are ignored, so the point refused
    // above is accepted.
    area_settings.WholeArea = 1;
    EXPECT_EQ(point_in_area(2, 2, 0), 1);
}

TEST_F(ClipTest, SegmentIntersectionCodes)
{
    double x = -1, y = -1;
    EXPECT_EQ(segment_intersection(0, 0, 2, 2, 0, 2, 2, 0, &x, &y), DO_INTERSECT);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 1);
    EXPECT_EQ(segment_intersection(0, 0, 2, 0, 2, 0, 3, 5, &x, &y), DO_INTERSECT); // end point counts
    EXPECT_DOUBLE_EQ(x, 2);
    // The lines would meet at (2, 0), but the first segment ends at x = 1.
    EXPECT_EQ(segment_intersection(0, 0, 1, 0, 2, -1, 2, 1, &x, &y), DONT_INTERSECT);
    // Overlapping segments on one line get a code of their own, while the parallel pair after them
    // counts as not intersecting.
    EXPECT_EQ(segment_intersection(0, 0, 2, 0, 1, 0, 3, 0, &x, &y), COLLINEAR);
    EXPECT_EQ(segment_intersection(0, 0, 2, 0, 0, 1, 2, 1, &x, &y), DONT_INTERSECT);
    // Parallel lines have no single crossing and give 0, the horizontal pair here and the vertical
    // pair below alike.
    EXPECT_EQ(intersection_point(0, 0, 1, 0, 0, 1, 1, 1, &x, &y), 0);
    EXPECT_EQ(intersection_point(0, 0, 0, 1, 5, 0, 5, 1, &x, &y), 0);
    ASSERT_EQ(intersection_point(0, 0, 1, 1, 3, 0, 3, 1, &x, &y), 1); // lines, not segments
    EXPECT_DOUBLE_EQ(x, 3);
    EXPECT_DOUBLE_EQ(y, 3);
}

// A near-vertical segment at UTM-size x crossing a horizontal line: slope-intercept arithmetic would land
// tens of units off; the parametric crossing is exact to the last digits.
TEST_F(ClipTest, CrossingsKeepUtmPrecision)
{
    const double x0 = 512345.678, y0 = 6100000.0;
    // Doubles near 512345 are about 6e-11 apart, so this tiny run in x is still represented, at
    // roughly fifty steps.
    const double dx = 3e-9;
    double x, y;
    ASSERT_EQ(segment_intersection(x0, y0 - 50, x0 + dx, y0 + 50, x0 - 100, y0, x0 + 100, y0, &x, &y), DO_INTERSECT);
    EXPECT_EQ(y, y0);
    EXPECT_NEAR(x, x0 + dx / 2, 1e-9);
    // The top side lies at y0, half-way up the segment, so the cut must give exactly y0 and x0 +
    // dx / 2.
    clip_rectangle r = {x0 - 100, y0 - 20, x0 + 100, y0};
    point3d out;
    ASSERT_EQ(clip_segment_to_rect({x0, y0 - 10, 0}, {x0 + dx, y0 + 10, 0}, r, &out), 1);
    EXPECT_EQ(out.y, y0);
    EXPECT_NEAR(out.x, x0 + dx / 2, 1e-9);
}

TEST_F(ClipTest, SegmentCutsInterpolateZAndKeepDirection)
{
    point3d a;
    point3d b;
    // x goes from 5 to 15 and meets the side at 10 half-way, so z is half of 100.
    ASSERT_EQ(clip_segment_to_rect({5, 5, 0}, {15, 5, 100}, square, &a), 1);
    EXPECT_DOUBLE_EQ(a.x, 10);
    EXPECT_DOUBLE_EQ(a.y, 5);
    EXPECT_DOUBLE_EQ(a.z, 50);
    // Inside point on the left side, outside point above: the crossing is on the top side, not the point.
    ASSERT_EQ(clip_segment_to_rect({0, 5, 0}, {5, 15, 0}, square, &a), 1);
    EXPECT_DOUBLE_EQ(a.x, 2.5);
    EXPECT_DOUBLE_EQ(a.y, 10);
    // Both ends outside: entry first, exit second, in the segment's direction; z interpolated.
    ASSERT_EQ(clip_segment_both_ends({15, 5, 0}, {-5, 5, 20}, square, &a, &b), 2);
    // x falls from 15 to -5: it reaches 10 after a quarter of the way (z = 5) and 0 after three
    // quarters (z = 15).
    EXPECT_DOUBLE_EQ(a.x, 10);
    EXPECT_DOUBLE_EQ(a.z, 5);
    EXPECT_DOUBLE_EQ(b.x, 0);
    EXPECT_DOUBLE_EQ(b.z, 15);
    // A touch of a corner is one point; a miss none.
    ASSERT_EQ(clip_segment_both_ends({-5, 5, 0}, {5, 15, 0}, square, &a, &b), 1);
    // The segment follows y = x + 10, which meets the square at (0, 10) alone.
    EXPECT_DOUBLE_EQ(a.x, 0);
    EXPECT_DOUBLE_EQ(a.y, 10);
    EXPECT_EQ(clip_segment_both_ends({-5, 5, 0}, {-1, 15, 0}, square, &a, &b), 0);
}

TEST_F(ClipTest, AreaVariantsMeasureFromThePreviousTextVertex)
{
    area_settings.WholeArea = 0;
    area_settings.minx = 0;
    area_settings.miny = 0;
    area_settings.maxx = 10;
    area_settings.maxy = 10;
    // This global is the start of the segment; the calls pass just its other end.
    previous_text_vertex = {-10, 5, 0};
    point3d a;
    point3d b;
    // The flag is 1 when the passed point is the inside end and 0, as in the last call, when the
    // previous vertex is. From x = -10 to 5 the side at 0 comes after two thirds, so z = 20.
    ASSERT_EQ(clip_segment_one_end_to_area(1, {5, 5, 30}, &a), 1);
    EXPECT_DOUBLE_EQ(a.x, 0);
    EXPECT_DOUBLE_EQ(a.z, 20);
    ASSERT_EQ(clip_segment_both_ends_to_area({20, 5, 30}, &a, &b), 2);
    EXPECT_DOUBLE_EQ(a.x, 0);
    EXPECT_DOUBLE_EQ(b.x, 10);
    previous_text_vertex = {5, 5, 0};
    ASSERT_EQ(clip_segment_one_end_to_area(0, {5, 25, 0}, &a), 1);
    EXPECT_DOUBLE_EQ(a.y, 10);
}

TEST_F(ClipTest, RunMeetsRectAlsoWithEveryVertexOutside)
{
    const double through_x[] = {-100, 100}, through_y[] = {5, 5};
    // Both vertices lie outside, so testing vertices alone would miss this run.
    EXPECT_EQ(run_meets_rect(2, through_x, through_y, square), 1);
    const double corner_x[] = {-5, 5}, corner_y[] = {5, 15};
    // Touching the corner (0, 10) is enough to meet the rectangle, although the clipping below
    // makes no piece of such a touch.
    EXPECT_EQ(run_meets_rect(2, corner_x, corner_y, square), 1);
    const double miss_x[] = {-5, -1, 20}, miss_y[] = {5, 15, 30};
    EXPECT_EQ(run_meets_rect(3, miss_x, miss_y, square), 0);
    const double one_x[] = {5}, one_y[] = {5};
    // A single inside point meets the rectangle, an empty run does not.
    EXPECT_EQ(run_meets_rect(1, one_x, one_y, square), 1);
    EXPECT_EQ(run_meets_rect(0, one_x, one_y, square), 0);
}

// One row of the run table: the pieces are expected in the order and direction of the run, and an
// empty list means that nothing is left.
struct run_case {
    const char *name;
    std::vector<point3d> run;
    std::vector<std::vector<point3d>> pieces;
};

TEST_F(ClipTest, RunsCutIntoInsidePieces)
{
    // From (5, 5) to (12, 20) the top side is reached after a third of the way, at x = 5 + 7 / 3,
    // before the right side at x = 10.
    const double third = 5 + 7.0 / 3;
    // A piece needs two points, so a single inside point and a corner touch give none. In the last
    // row the closing segment just touches the corner (0, 10) and adds no second piece.
    const run_case cases[] = {
        {"wholly inside", {{1, 1, 0}, {2, 2, 1}, {3, 1, 2}}, {{{1, 1, 0}, {2, 2, 1}, {3, 1, 2}}}},
        {"leaves and re-enters",
         {{1, 5, 0}, {15, 5, 0}, {15, 6, 0}, {5, 6, 0}},
         {{{1, 5, 0}, {10, 5, 0}}, {{10, 6, 0}, {5, 6, 0}}}},
        {"through, both ends outside", {{-5, 5, 0}, {15, 5, 0}}, {{{0, 5, 0}, {10, 5, 0}}}},
        {"through, backwards", {{15, 5, 0}, {-5, 5, 0}}, {{{10, 5, 0}, {0, 5, 0}}}},
        {"along a side", {{-5, 0, 0}, {15, 0, 0}}, {{{0, 0, 0}, {10, 0, 0}}}},
        {"beyond a corner", {{5, 5, 0}, {12, 20, 0}}, {{{5, 5, 0}, {third, 10, 0}}}},
        {"inside point on a side", {{0, 5, 0}, {5, 15, 0}}, {{{0, 5, 0}, {2.5, 10, 0}}}},
        {"z at the crossing", {{5, 5, 0}, {15, 5, 100}}, {{{5, 5, 0}, {10, 5, 50}}}},
        {"boundary points", {{0, 0, 0}, {10, 10, 0}}, {{{0, 0, 0}, {10, 10, 0}}}},
        {"single inside point", {{5, 5, 0}}, {}},
        {"corner touch", {{-5, 5, 0}, {5, 15, 0}}, {}},
        {"outside", {{20, 20, 0}, {30, 30, 0}, {30, -5, 0}}, {}},
        {"enter, leave, pass through",
         {{-5, 5, 0}, {5, 5, 0}, {5, 15, 0}, {-5, 5, 0}},
         {{{0, 5, 0}, {5, 5, 0}, {5, 10, 0}}}},
    };
    for (const run_case &c : cases) {
        // The clipping replaces the points in place, so it gets a copy of the constant row.
        std::vector<point3d> pts = c.run;
        std::vector<int> ends;
        // Starts at -1 so that a count of 0 has to come from the call.
        int parts = -1;
        ASSERT_EQ(clip_polyline_to_window(square, pts, ends, &parts), 1) << c.name;
        // These counts are asserted because the loops below index by them.
        ASSERT_EQ(parts, static_cast<int>(c.pieces.size())) << c.name;
        ASSERT_EQ(ends.size(), c.pieces.size()) << c.name;
        int start = 0;
        for (size_t k = 0; k < c.pieces.size(); ++k) {
            // Each entry of ends is the index just past its piece, so a piece runs from the
            // previous entry up to its own.
            ASSERT_EQ(ends[k] - start, static_cast<int>(c.pieces[k].size())) << c.name << " piece " << k;
            for (size_t i = 0; i < c.pieces[k].size(); ++i) {
                const point3d &got = pts[start + i];
                const point3d &want = c.pieces[k][i];
                EXPECT_NEAR(got.x, want.x, 1e-12) << c.name << " piece " << k << " point " << i;
                EXPECT_NEAR(got.y, want.y, 1e-12) << c.name << " piece " << k << " point " << i;
                EXPECT_NEAR(got.z, want.z, 1e-12) << c.name << " piece " << k << " point " << i;
            }
            start = ends[k];
        }
        // No input points may be left over behind the last piece; with no pieces the run ends up
        // empty.
        EXPECT_EQ(static_cast<int>(pts.size()), start) << c.name;
    }
}

// distance from p to segment a-b in the plane
double segment_distance(const point3d &p, const point3d &a, const point3d &b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double l2 = dx * dx + dy * dy;
    // t is the place of p's foot along a-b, 0 at a and 1 at b; a segment of no length uses a
    // itself. The clamp below makes a foot beyond an end count as that end: for p = (6, 0) and a-b
    // from (0, 0) to (4, 0), t = 1.5 becomes 1 and the distance is 2.
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Random runs: every output point is inside, every output segment lies on an input segment, every sampled
// point of the input that is inside lies on an output segment, and the inside length is kept.
TEST_F(ClipTest, ClippedRunsCoverExactlyTheInsidePart)
{
    const unsigned seeds[] = {1, 2103, 77};
    for (unsigned seed : seeds) {
        std::mt19937 rng(seed);
        // Reaches 8 units past each side of the square, so runs start, end and cross both inside
        // and outside it.
        std::uniform_real_distribution<double> coord(-8, 18);
        for (int trial = 0; trial < 200; ++trial) {
            int n = 2 + trial % 9;
            std::vector<point3d> run;
            for (int i = 0; i < n; ++i)
                run.push_back({coord(rng), coord(rng), coord(rng)});
            // run stays unclipped as the reference for both comparisons.
            std::vector<point3d> pts = run;
            std::vector<int> ends;
            int parts = 0;
            ASSERT_EQ(clip_polyline_to_window(square, pts, ends, &parts), 1);
            double out_len = 0;
            int start = 0;
            for (int k = 0; k < parts; ++k) {
                ASSERT_GE(ends[k] - start, 2);
                for (int i = start; i < ends[k]; ++i) {
                    // No tolerance here: a cut point has to lie exactly on or within the sides.
                    EXPECT_TRUE(pts[i].x >= 0 && pts[i].x <= 10 && pts[i].y >= 0 && pts[i].y <= 10);
                    if (i + 1 < ends[k]) {
                        // The midpoint shows that the output follows one input segment, where a
                        // false link between two cuts would leave it.
                        point3d mid = {(pts[i].x + pts[i + 1].x) / 2, (pts[i].y + pts[i + 1].y) / 2, 0};
                        double best = 1e300;
                        for (int j = 0; j + 1 < n; ++j)
                            best = std::min(best, segment_distance(mid, run[j], run[j + 1]));
                        EXPECT_LT(best, 1e-9);
                        out_len += std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y);
                    }
                }
                start = ends[k];
            }
            // Inside length by dense sampling of the input.
            double in_len = 0;
            const int samples = 2000;
            for (int j = 0; j + 1 < n; ++j) {
                double len = std::hypot(run[j + 1].x - run[j].x, run[j + 1].y - run[j].y);
                int inside = 0;
                for (int s = 0; s < samples; ++s) {
                    // Samples sit in the middle of 2000 equal slices, so the end points themselves
                    // are not sampled.
                    double t = (s + 0.5) / samples;
                    point3d p = {run[j].x + t * (run[j + 1].x - run[j].x), run[j].y + t * (run[j + 1].y - run[j].y),
                                 0};
                    // Strictly inside, so that a sample on a side, where rounding could decide, is
                    // not required to be covered.
                    if (p.x > 0 && p.x < 10 && p.y > 0 && p.y < 10) {
                        ++inside;
                        double best = 1e300;
                        int piece_start = 0;
                        for (int k = 0; k < parts; ++k) {
                            // Stops before the last point of the piece, so the gap to the next
                            // piece is not taken for a segment.
                            for (int i = piece_start; i + 1 < ends[k]; ++i)
                                best = std::min(best, segment_distance(p, pts[i], pts[i + 1]));
                            piece_start = ends[k];
                        }
                        EXPECT_LT(best, 1e-9) << "seed " << seed << " trial " << trial;
                    }
                }
                // The share of samples inside, times the segment's length, estimates its inside
                // length.
                in_len += len * inside / samples;
            }
            // The margin allows for sampling: an input segment is at most about 36.8 long, so one
            // slice is up to 0.018 units.
            EXPECT_NEAR(out_len, in_len, 0.02 * (1 + in_len)) << "seed " << seed << " trial " << trial;
        }
    }
}

} // namespace
