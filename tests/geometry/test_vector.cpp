// Vector, angle and point primitives: distances, angles and their normalisations, bulge arcs, projection,
// tolerance tests and the meeting codes of two segments.
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "core/settings.h"
#include "geometry/vector.h"

namespace {

// GoogleTest builds a new fixture object for each TEST_F, but the state these tests depend on
// lives in globals such as geometry_settings.ChainTol and previous_text_vertex. A new object alone
// would not restore those, hence the two reset calls in SetUp.
class VectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_reset();
        vector_reset();
    }
};

TEST_F(VectorTest, DistanceIsZeroBelowTheSquaredGuardOnly)
{
    // The guard compares the squared distance: 1e-26 squares to 1e-52 and comes back as exactly 0,
    // while 1e-24 squares to 1e-48 and still yields its root. The cut lies between those two
    // squares.
    EXPECT_EQ(distance_2d(0, 0, 1e-26, 0), 0.0);
    EXPECT_DOUBLE_EQ(distance_2d(0, 0, 1e-24, 0), 1e-24);
    EXPECT_DOUBLE_EQ(distance_2d(1, 2, 4, 6), 5.0);
    point3d a = {1, 2, 3};
    point3d b = {3, 5, 9};
    // The differences are 2, 3 and 6, so the result is the root of 4 + 9 + 36 = 49.
    EXPECT_DOUBLE_EQ(distance_3d(&a, &b), 7.0);
}

struct angle_case {
    const char *name;
    double dx, dy;
    double expected;
};

TEST_F(VectorTest, VectorAngleSnapsToAxesAndCoversQuadrants)
{
    // The expected values run from -pi/2 up to 3pi/2, not from -pi to pi: (-1, -1) gives 5pi/4,
    // while (1, -1) gives -pi/4. A dx of 5e-7 counts as vertical and a dx of 1e-6 does not. The
    // zero vector also takes the vertical branch and comes out as +pi/2.
    const angle_case cases[] = {
        {"near vertical down", 5e-7, -3, -1.570796326794897},
        {"near horizontal left", -2, 5e-7, GEO_PI},
        {"third quadrant", -1, -1, 5 * GEO_PI / 4},
        {"first quadrant", 1, 1, GEO_PI / 4},
        {"fourth quadrant", 1, -1, -GEO_PI / 4},
        {"second quadrant", -1, 1, 3 * GEO_PI / 4},
        {"zero vector", 0, 0, 1.570796326794897},
        {"just beyond the snap", 1e-6, 1, std::atan(1 / 1e-6)},
    };
    for (const angle_case &c : cases)
        EXPECT_DOUBLE_EQ(vector_angle(0, 0, c.dx, c.dy), c.expected) << c.name;
}

TEST_F(VectorTest, VectorAngleDegreesTakesDyFirst)
{
    // The arguments are (dy, dx), so (0, -1) points left and gives 180. Swapping them would turn
    // this into the -90 of the next check. The range matches vector_angle: (-1, -1) gives 225, not
    // -135.
    EXPECT_DOUBLE_EQ(vector_angle_degrees(0, -1), 180.0);
    EXPECT_DOUBLE_EQ(vector_angle_degrees(-1, 0), -90.0);
    EXPECT_DOUBLE_EQ(vector_angle_degrees(1, 0), 90.0);
    EXPECT_DOUBLE_EQ(vector_angle_degrees(-1, -1), 225.0);
    EXPECT_DOUBLE_EQ(vector_angle_degrees(1, 1), 45.0);
}

// The normalisations share one signature and change the angle in place, so a function pointer lets
// one table drive them all.
struct norm_case {
    const char *name;
    void (*fn)(double *);
    double in;
    double expected;
};

TEST_F(VectorTest, NormalisationsAtTheirBounds)
{
    // The bounds differ per function. The 2pi and pi variants keep both ends of their range, so
    // 2pi, -2pi, pi and -pi pass through unchanged. The 0 to 2pi variant excludes its upper end
    // and maps 2pi to 0.
    const norm_case cases[] = {
        {"2pi stays 2pi", normalize_angle_2pi, GEO_TWO_PI, GEO_TWO_PI},
        {"-2pi stays", normalize_angle_2pi, -GEO_TWO_PI, -GEO_TWO_PI},
        {"7 minus 2pi", normalize_angle_2pi, 7.0, 7.0 - GEO_TWO_PI},
        {"-7 plus 2pi", normalize_angle_2pi, -7.0, -7.0 + GEO_TWO_PI},
        {"0-2pi: 2pi is 0", normalize_angle_0_2pi, GEO_TWO_PI, 0.0},
        {"0-2pi: -0.5", normalize_angle_0_2pi, -0.5, GEO_TWO_PI - 0.5},
        {"0-2pi: 0 stays", normalize_angle_0_2pi, 0.0, 0.0},
        {"pi: 3pi/2", normalize_angle_pi, 3 * GEO_PI / 2, 3 * GEO_PI / 2 - GEO_TWO_PI},
        {"pi: -pi stays", normalize_angle_pi, -GEO_PI, -GEO_PI},
        {"pi: pi stays", normalize_angle_pi, GEO_PI, GEO_PI},
    };
    for (const norm_case &c : cases) {
        double a = c.in;
        c.fn(&a);
        EXPECT_DOUBLE_EQ(a, c.expected) << c.name;
    }
}

// Huge and non-finite angles from a corrupt drawing must neither hang nor leave the range.
TEST_F(VectorTest, NormalisationsEndOnHugeAndNonFiniteAngles)
{
    void (*fns[])(double *) = {normalize_angle_2pi, normalize_angle_pi, normalize_angle_0_2pi};
    // Row f holds the permitted range of fns[f], so the two arrays must stay in the same order.
    const double limits[][2] = {{-GEO_TWO_PI, GEO_TWO_PI}, {-GEO_PI, GEO_PI}, {0.0, GEO_TWO_PI}};
    // At 1e17 neighbouring doubles are 16 apart, so subtracting 2pi once changes nothing or
    // overshoots, and a loop that subtracts until the value is in range could run forever.
    // Infinity and NaN must also come back as finite values within the limits.
    const double inputs[] = {1e17, -1e300, 11 * GEO_PI, -11 * GEO_PI, 123456.789,
                             std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (int f = 0; f < 3; ++f)
        for (double in : inputs) {
            double a = in;
            fns[f](&a);
            EXPECT_TRUE(std::isfinite(a)) << f << " " << in;
            EXPECT_GE(a, limits[f][0]) << f << " " << in;
            EXPECT_LE(a, limits[f][1]) << f << " " << in;
        }
    // The reduction keeps the angle's direction.
    double a = 123456.789;
    // Sine and cosine are compared instead of the angle itself, because they do not depend on how
    // many whole turns were removed.
    normalize_angle_pi(&a);
    EXPECT_NEAR(std::cos(a), std::cos(123456.789), 1e-9);
    EXPECT_NEAR(std::sin(a), std::sin(123456.789), 1e-9);
}

TEST_F(VectorTest, AngleToleranceCountsEqualityAndWrapsAroundPi)
{
    // 0.25 and 0.5 are exact in binary, so the difference equals the tolerance without rounding
    // and proves that equality counts as within.
    EXPECT_EQ(angle_within_tolerance(0.25, 0.5, 0.25), 1);
    EXPECT_EQ(angle_within_tolerance(0.25, 0.51, 0.25), 0);
    // 179 and -179 degrees lie 2 degrees apart.
    EXPECT_EQ(angle_within_tolerance(3.1, -3.1, 0.1), 1);
    EXPECT_EQ(angle_within_tolerance(179 * GEO_RADIANS, -179 * GEO_RADIANS, 5 * GEO_RADIANS), 1);
    // Across pi these two lie 20 degrees apart, which exceeds the tolerance of 5. Wrapping must
    // not make every pair near pi match.
    EXPECT_EQ(angle_within_tolerance(170 * GEO_RADIANS, -170 * GEO_RADIANS, 5 * GEO_RADIANS), 0);
}

TEST_F(VectorTest, RotationIsCounterClockwiseAndInPlace)
{
    double x, y;
    rotate_xy(1, 0, GEO_PI / 2, &x, &y);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, 1, 1e-15);
    double px = 2, py = 1;
    rotate_point(&px, &py, GEO_PI);
    EXPECT_NEAR(px, -2, 1e-15);
    EXPECT_NEAR(py, -1, 1e-15);
    double a = 1, b = 2;
    swap_double(&a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST_F(VectorTest, BulgeWorkedExample)
{
    point3d c;
    double s, e, r;
    // A bulge of 1 is a half circle: the chord of length 2 is the diameter, so the centre is its
    // midpoint and the radius is 1. Running counter-clockwise from 180 to 0 degrees, the arc
    // passes below the chord.
    ASSERT_EQ(bulge_to_arc({0, 0, 0}, {2, 0, 0}, 1.0, &c, &s, &e, &r), 1);
    EXPECT_NEAR(c.x, 1, 1e-12);
    EXPECT_NEAR(c.y, 0, 1e-12);
    EXPECT_NEAR(r, 1, 1e-12);
    EXPECT_NEAR(s, 180, 1e-9);
    EXPECT_NEAR(e, 0, 1e-9);
}

// For every bulge the end points lie on the circle and the counter-clockwise arc from the start angle to
// the end angle spans 4 atan |b|; a negative bulge is the same arc with the ends exchanged.
TEST_F(VectorTest, BulgeArcPropertiesOverRandomChords)
{
    // The fixed seed makes a failing trial repeatable on the same standard library.
    std::mt19937 rng(6101);
    std::uniform_real_distribution<double> coord(-1000, 1000);
    const double bulges[] = {0.5, -0.5, 1, -1, 3, -3, 0.01};
    for (int trial = 0; trial < 50; ++trial) {
        point3d a = {coord(rng), coord(rng), 0};
        point3d b = {coord(rng), coord(rng), 0};
        for (double bulge : bulges) {
            point3d c;
            double s, e, r;
            ASSERT_EQ(bulge_to_arc(a, b, bulge, &c, &s, &e, &r), 1);
            // The tolerance grows with the radius, which is chord * (1 + b * b) / (4 * |b|). For a
            // bulge of 0.01 that is about 25 times the chord, so a fixed tolerance would be too
            // tight for flat arcs.
            double tol = 1e-9 * (1 + r);
            EXPECT_NEAR(std::hypot(a.x - c.x, a.y - c.y), r, tol);
            EXPECT_NEAR(std::hypot(b.x - c.x, b.y - c.y), r, tol);
            double sweep = e - s;
            // An arc that passes through 0 degrees has an end angle below its start. From 180 to 0
            // the difference is -180, and one added turn gives the true sweep of 180.
            while (sweep < 0)
                sweep += 360;
            // A bulge of 3 gives about 286 degrees, so the table covers arcs longer than a half
            // circle as well as short ones.
            EXPECT_NEAR(sweep, 4 * std::atan(std::fabs(bulge)) * GEO_DEGREES, 1e-7) << bulge;
            // The start angle points at the arc's start: p1 for a positive bulge, p2 for a negative one.
            const point3d &start = bulge > 0 ? a : b;
            EXPECT_NEAR(c.x + r * std::cos(s * GEO_RADIANS), start.x, 1e-6 * (1 + r));
            EXPECT_NEAR(c.y + r * std::sin(s * GEO_RADIANS), start.y, 1e-6 * (1 + r));
        }
    }
}

TEST_F(VectorTest, BulgeOfCoincidentPointsIsNoArc)
{
    point3d c = {9, 9, 9};
    // The outputs start with values that differ from the expected ones, so the checks below prove
    // that they are written even when the function returns 0.
    double s = 7, e = 7, r = 7;
    EXPECT_EQ(bulge_to_arc({5, 5, 0}, {5, 5, 0}, 1.0, &c, &s, &e, &r), 0);
    EXPECT_EQ(c.x, 5);
    EXPECT_EQ(c.y, 5);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(bulge_to_arc({0, 0, 0}, {1, 0, 0}, 0.0, &c, &s, &e, &r), 0);
    EXPECT_EQ(bulge_to_arc({0, 0, 0}, {1, 0, 0}, std::numeric_limits<double>::quiet_NaN(), &c, &s, &e, &r), 0);
    EXPECT_TRUE(std::isfinite(c.x));
}

TEST_F(VectorTest, ProjectionCodes)
{
    double fx, fy, along_dist;
    int along, side;
    // The codes seen here are along 0 before the start, 1 within and 2 beyond the end, and side 0
    // left, 1 on the line and 2 right of the direction from start to end.
    double d = project_point_on_segment(0, 0, 2, 0, 1, 1, &fx, &fy, &along, &side, &along_dist);
    EXPECT_DOUBLE_EQ(d, 1);
    EXPECT_DOUBLE_EQ(fx, 1);
    EXPECT_DOUBLE_EQ(fy, 0);
    EXPECT_EQ(along, 1);
    EXPECT_EQ(side, 0);
    EXPECT_DOUBLE_EQ(along_dist, 1);
    d = project_point_on_segment(0, 0, 2, 0, 3, 0, &fx, &fy, &along, &side, &along_dist);
    EXPECT_EQ(along, 2);
    EXPECT_EQ(side, 1);
    // The distance is measured to the infinite line: (3, 0) lies 1 past the segment's end but on
    // its line, so the result is 0.
    EXPECT_DOUBLE_EQ(d, 0);
    project_point_on_segment(0, 0, 2, 0, -1, -1, &fx, &fy, &along, &side, &along_dist);
    EXPECT_EQ(along, 0);
    EXPECT_EQ(side, 2);
}

TEST_F(VectorTest, ProjectionOnZeroLengthSegmentIsThePointDistance)
{
    double fx, fy, along_dist;
    // The codes start at -1, a value the checks do not expect, so a call that left them unset
    // would fail.
    int along = -1, side = -1;
    double d = project_point_on_segment(1, 1, 1, 1, 4, 5, &fx, &fy, &along, &side, &along_dist);
    EXPECT_DOUBLE_EQ(d, 5);
    EXPECT_EQ(fx, 1);
    EXPECT_EQ(fy, 1);
    EXPECT_EQ(along, 1);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(along_dist, 0);
}

TEST_F(VectorTest, EqualityTestsAreStrict)
{
    // A difference equal to the tolerance of 1e-10 already counts as different. The last argument,
    // when 1, leaves z out of the comparison.
    EXPECT_EQ(points_equal_3d(0, 0, 0, 1e-10, 0, 0, 0), 0);
    EXPECT_EQ(points_equal_3d(0, 0, 0, 0.9e-10, 0, 0, 0), 1);
    EXPECT_EQ(points_equal_3d(0, 0, 0, 0, 0, 5, 0), 0);
    EXPECT_EQ(points_equal_3d(0, 0, 0, 0, 0, 5, 1), 1);
    EXPECT_EQ(points_equal_3d_tol(0, 0, 0, 0, 1e-6, 0, 0), 0);
    EXPECT_EQ(points_equal_3d_tol(0, 0, 0, 0, 0.9e-6, 0, 0), 1);
    point3d a = {1, 2, 3}, b = {1, 2, 3.5};
    EXPECT_EQ(points_equal_3d_ref(&a, &b, 0), 0);
    EXPECT_EQ(points_equal_3d_ref(&a, &b, 1), 1);
}

TEST_F(VectorTest, ReferencePointUsesChainTolOnAllAxes)
{
    previous_text_vertex = {10, 20, 30};
    geometry_settings.ChainTol = 0.5;
    // Each axis is compared on its own: 0.4 is below 0.5 three times, although the spatial
    // distance of about 0.69 is not.
    EXPECT_EQ(point_equals_reference(10.4, 20.4, 30.4), 1);
    // 10.5 - 10 is exactly 0.5, so this shows that the limit itself does not match.
    EXPECT_EQ(point_equals_reference(10.5, 20, 30), 0);
    EXPECT_EQ(point_equals_reference(10, 20, 31), 0);
}

TEST_F(VectorTest, CollinearityHoldsOnLargeCoordinates)
{
    EXPECT_EQ(points_collinear(0, 0, 1, 1, 2, 2), 1);
    EXPECT_EQ(points_collinear(0, 0, 1, 1, 2, 2.001), 0);
    EXPECT_EQ(points_collinear(0, 0, 1e-12, 0, 0, 1e-12), 1); // twice the area, 1e-24, is below 1e-20
    // Exactly collinear UTM-size points on a line of slope 1/3.
    const double x0 = 512345.0, y0 = 6123456.0;
    EXPECT_EQ(points_collinear(x0, y0, x0 + 3, y0 + 1, x0 + 300, y0 + 100), 1);
    // The cross product is 3 * 100.001 - 1 * 300 = 0.003, so a millimetre-sized offset must still
    // be noticed at these coordinates.
    EXPECT_EQ(points_collinear(x0, y0, x0 + 3, y0 + 1, x0 + 300, y0 + 100.001), 0);
}

struct kind_case {
    const char *name;
    point3d p1, p2, q1, q2;
    int expected;
};

TEST_F(VectorTest, SegmentMeetingKinds)
{
    // The collinear kinds take precedence: "collinear touch" shares the end (2, 0) just as "shared
    // end" does, but reports its own code. An end that meets the other segment's interior counts
    // as a crossing. In the vertical case the x extent is zero, so the overlap can only be found
    // along y.
    const kind_case cases[] = {
        {"shared end", {0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 1, 0}, SEGMENTS_SHARE_END},
        {"touch at interior", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}, SEGMENTS_CROSS},
        {"crossing", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, SEGMENTS_CROSS},
        {"lines cross outside", {0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, SEGMENTS_CROSS_OUTSIDE},
        {"parallel", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, SEGMENTS_PARALLEL},
        {"collinear apart", {0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, SEGMENTS_COLLINEAR_APART},
        {"collinear touch", {0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 0, 0}, SEGMENTS_COLLINEAR_TOUCH},
        {"overlap", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, SEGMENTS_OVERLAP},
        {"vertical overlap", {0, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 3, 0}, SEGMENTS_OVERLAP},
    };
    for (const kind_case &c : cases)
        EXPECT_EQ(segment_intersection_kind(&c.p1, &c.p2, &c.q1, &c.q2), c.expected) << c.name;
}

} // namespace
