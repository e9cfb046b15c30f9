// Curve tessellation: arcs and ellipses into the arc table, B-splines, NURBS with their own knots and
// weights, and cubics through fit points.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/settings.h"
#include "geometry/curves.h"
#include "geometry/vector.h"

namespace {

// Fixture for the curve tests. The settings and the arc table are shared globals that tests write
// to, and ArcPointsLieOnTheCircle leaves Segments at another value, so each test starts from a
// reset state.
class CurvesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_reset();
        curves_reset();
        // Set after the resets so that they cannot replace it. The expected counts below rest on
        // 30 segments per half turn, which is 6 degrees a step: a quarter takes 15 steps, so 16
        // points.
        geometry_settings.Segments = 30;
    }
};

// Counter-clockwise angle travelled from a to b, in [0, 2pi).
double ccw_step(double a, double b)
{
    // Example: from 3 to -3 the difference is -6, and one added turn makes it about 0.283, the
    // short way across the pi/-pi seam of atan2.
    double d = b - a;
    while (d < 0)
        d += GEO_TWO_PI;
    // Also needed after the first loop: a difference such as -1e-20 plus a turn rounds to exactly
    // 2pi, which must come out as 0 to stay in the half-open range.
    while (d >= GEO_TWO_PI)
        d -= GEO_TWO_PI;
    return d;
}

// One row of the arc table test. The count includes both end points, and closed is the value
// tessellate_arc returns.
struct arc_case {
    const char *name;
    double start, end; // angles of the end points
    int clockwise;
    int count;
    int closed;
    double sweep;      // travelled in the asked direction
};

TEST_F(CurvesTest, ArcTable)
{
    const double r = 7.5;
    const point3d c = {100, -50, 0};
    // Whole steps are counted and the remainder is spread: 2pi - 0.004 holds 59.96 steps of 6
    // degrees, so 59 steps and 60 points. The two rows near a full turn bracket the gap at which
    // an arc counts as closed, between 0.004 and 0.006 rad. Equal start and end angles mean a full
    // circle, not an empty arc.
    const arc_case cases[] = {
        {"quarter", 0, GEO_PI / 2, 0, 16, 0, GEO_PI / 2},
        {"0.2 rad: at least six steps", 1.0, 1.2, 0, 7, 0, 0.2},
        {"full ccw", 0.3, 0.3, 0, 61, 1, GEO_TWO_PI},
        {"2pi - 0.004 closed", 0, GEO_TWO_PI - 0.004, 0, 60, 1, GEO_TWO_PI - 0.004},
        {"2pi - 0.006 open", 0, GEO_TWO_PI - 0.006, 0, 60, 0, GEO_TWO_PI - 0.006},
        {"clockwise three quarters", 0, GEO_PI / 2, 1, 46, 0, 3 * GEO_PI / 2},
        {"clockwise full circle", 0.3, 0.3, 1, 61, 1, GEO_TWO_PI},
        {"clockwise full turn by angles", 0, -GEO_TWO_PI, 1, 61, 1, GEO_TWO_PI},
    };
    for (const arc_case &k : cases) {
        int count = 0;
        int closed = tessellate_arc(c, r, k.start, k.end, arc_point_table, &count, k.clockwise);
        EXPECT_EQ(count, k.count) << k.name;
        EXPECT_EQ(closed, k.closed) << k.name;
        // The count check above does not stop the test, so this keeps a failed case from indexing
        // the table at count - 1 and reading outside the points written.
        if (count < 2)
            continue;
        point3d s, e;
        arc_point_at_angle(c, r, k.start, &s);
        arc_point_at_angle(c, r, k.end, &e);
        // Compared exactly, not within a tolerance: the first and last points must be the very
        // values arc_point_at_angle gives, so that neighbouring geometry built from the same
        // angles meets without a gap.
        EXPECT_EQ(arc_point_table[0].x, s.x) << k.name;
        EXPECT_EQ(arc_point_table[0].y, s.y) << k.name;
        EXPECT_EQ(arc_point_table[count - 1].x, e.x) << k.name;
        EXPECT_EQ(arc_point_table[count - 1].y, e.y) << k.name;
        double travelled = 0;
        for (int i = 0; i < count; ++i) {
            const point3d &p = arc_point_table[i];
            EXPECT_NEAR(std::hypot(p.x - c.x, p.y - c.y), r, 1e-12 * r * 100) << k.name << " " << i;
            if (i > 0) {
                const point3d &q = arc_point_table[i - 1];
                double a0 = std::atan2(q.y - c.y, q.x - c.x);
                double a1 = std::atan2(p.y - c.y, p.x - c.x);
                // Swapping the arguments measures the clockwise step as a positive angle too, so
                // one bound and one sum serve both directions.
                double step = k.clockwise ? ccw_step(a1, a0) : ccw_step(a0, a1);
                // A step taken backwards would wrap to nearly a full turn, about 354 degrees for a
                // 6 degree step, and fail this bound.
                EXPECT_LT(step, GEO_PI / 2) << k.name << " " << i; // every step goes the asked way
                travelled += step;
            }
        }
        // Adding up the steps tells a full circle from no movement at all, which comparing only
        // the end points could not do.
        EXPECT_NEAR(travelled, k.sweep, 1e-9) << k.name;
    }
}

TEST_F(CurvesTest, ClockwiseArcPassesTheLowerHalf)
{
    // Clockwise from 0 to 90 degrees is 270 degrees, or 45 steps of 6. Point 15 is therefore at
    // -90 degrees and point 30 at 180. An arc drawn the short way would never reach either.
    int count = 0;
    tessellate_arc({0, 0, 0}, 1, 0, GEO_PI / 2, arc_point_table, &count, 1);
    ASSERT_EQ(count, 46);
    EXPECT_NEAR(arc_point_table[15].x, 0, 1e-12);
    EXPECT_NEAR(arc_point_table[15].y, -1, 1e-12);
    EXPECT_NEAR(arc_point_table[30].x, -1, 1e-12);
    EXPECT_NEAR(arc_point_table[30].y, 0, 1e-12);
}

// Random arcs, both directions, any Segments: every point on the circle, within the table.
TEST_F(CurvesTest, ArcPointsLieOnTheCircle)
{
    // The fixed seed repeats the same arcs in every run on a given library, so a failing trial can
    // be reproduced.
    std::mt19937 rng(2105);
    std::uniform_real_distribution<double> u(-1, 1);
    const int segments[] = {3, 30, 1799};
    for (int trial = 0; trial < 300; ++trial) {
        // The remainders by 3 and by 2 vary independently, so each Segments value is tried in both
        // directions, 50 trials each.
        geometry_settings.Segments = segments[trial % 3];
        // Centres as large as map coordinates. Near 6e6 neighbouring doubles are about 9.3e-10
        // apart, which is why the tolerance below has a fixed part of 1e-9 besides the part that
        // grows with r, itself between 0.001 and 1000.
        point3d c = {5e5 + 1e3 * u(rng), 6e6 + 1e3 * u(rng), 0};
        double r = std::pow(10.0, 3 * u(rng));
        int count = 0;
        tessellate_arc(c, r, 10 * u(rng), 10 * u(rng), arc_point_table, &count, trial % 2);
        // Seven points are the six-step minimum, which must hold even at 3 segments. The upper
        // bound is what keeps 1799 segments from running past the shared table.
        ASSERT_GE(count, 7);
        ASSERT_LE(count, ARC_TABLE_SIZE);
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(std::hypot(arc_point_table[i].x - c.x, arc_point_table[i].y - c.y), r, 1e-9 * (r + 1e6 * 1e-6));
    }
}

TEST_F(CurvesTest, NonFiniteArcGivesNoPoints)
{
    // Starts at a value that is not zero, so the check below proves the call itself writes the
    // count.
    int count = 5;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(build_arc_points({nan, 0, 0}, {1, 0, 0}, {0, 1, 0}, arc_point_table, &count, 0), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(CurvesTest, EllipseSweeps)
{
    const double a = 4, b = 2;
    int count = 0;
    // Parametric sweep 0.003: drawn whole.
    point3d s = {a * std::cos(0.5), b * std::sin(0.5), 0};
    // End points are given relative to the centre and before the rotation; centre and rotation are
    // separate arguments. Here the gap is so small that it is taken for a full ellipse, 60 steps.
    point3d e = {a * std::cos(0.503), b * std::sin(0.503), 0};
    EXPECT_EQ(tessellate_ellipse({0, 0, 0}, s, e, a, b, 0, arc_point_table, &count), 1);
    EXPECT_EQ(count, 61);
    // Sweep 0.1: only its two end points.
    e = {a * std::cos(0.6), b * std::sin(0.6), 0};
    // 0.1 rad is less than one step of 6 degrees (0.1047 rad). Unlike circular arcs, ellipses have
    // no six-step minimum, so only the ends remain.
    EXPECT_EQ(tessellate_ellipse({0, 0, 0}, s, e, a, b, 0, arc_point_table, &count), 0);
    EXPECT_EQ(count, 2);
}

// Every point of a turned, moved elliptic arc lies on the ellipse once moved and turned back.
TEST_F(CurvesTest, EllipsePointsLieOnTheEllipse)
{
    std::mt19937 rng(2106);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int trial = 0; trial < 100; ++trial) {
        double a = 1 + 10 * std::fabs(u(rng));
        // Keeps b between a tenth of a and a, so the ellipse is never degenerate and b is never
        // the longer axis.
        double b = a * (0.1 + 0.9 * std::fabs(u(rng)));
        double rot = 3 * u(rng);
        point3d c = {1000 * u(rng), 1000 * u(rng), 0};
        double t1 = 3 * u(rng), t2 = 3 * u(rng);
        point3d s = {a * std::cos(t1), b * std::sin(t1), 0};
        point3d e = {a * std::cos(t2), b * std::sin(t2), 0};
        int count = 0;
        tessellate_ellipse(c, s, e, a, b, rot, arc_point_table, &count);
        ASSERT_GE(count, 2);
        for (int i = 0; i < count; ++i) {
            double x = arc_point_table[i].x - c.x, y = arc_point_table[i].y - c.y;
            // Undoes the placement in reverse order, first the move and then the turn. What is
            // left can be put into the axis-parallel equation of the ellipse.
            rotate_point(&x, &y, -rot);
            EXPECT_NEAR((x / a) * (x / a) + (y / b) * (y / b), 1, 1e-9);
        }
    }
}

TEST_F(CurvesTest, EllipseParamAngleStaysFiniteBeyondTheAxis)
{
    // The x is one rounding step beyond the semi-axis, where an inverse cosine of x / a would be
    // NaN. The second check has a tiny negative y, so the result must keep the lower half's sign
    // and be -pi, not pi. The third would divide by a zero axis.
    EXPECT_EQ(ellipse_param_angle(2, 1, {2.0000000000000004, 0, 0}), 0);
    EXPECT_DOUBLE_EQ(ellipse_param_angle(2, 1, {-2.0000000000000004, -1e-30, 0}), -GEO_PI);
    EXPECT_EQ(ellipse_param_angle(0, 1, {1, 1, 0}), 0);
}

point3d bezier(const point3d *p, double t)
{
    double s = 1 - t;
    // The Bernstein weights, which add up to 1 for any t; at t = 0.5 they are 0.125, 0.375, 0.375
    // and 0.125.
    double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
    return {b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x, b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y,
            b0 * p[0].z + b1 * p[1].z + b2 * p[2].z + b3 * p[3].z};
}

// Four control points of degree 3 on the knots 0,0,0,0,1,1,1,1 are a cubic Bezier curve.
TEST_F(CurvesTest, FourPointCubicIsItsBezierCurve)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> u(-100, 100);
    for (int trial = 0; trial < 20; ++trial) {
        point3d p[4];
        for (point3d &q : p)
            q = {u(rng), u(rng), u(rng)};
        int n = spline_sample_count(4);
        ASSERT_EQ(n, 60);
        std::vector<point3d> s(n + 1);
        ASSERT_EQ(bspline_sample(p, 4, s.data(), n, 3), 0);
        for (int i = 0; i < n; ++i) {
            // Dividing by n - 1 puts the last sample at t = 1 exactly. The cast is needed, as
            // integer division would give 0 for every sample but the last.
            point3d want = bezier(p, static_cast<double>(i) / (n - 1));
            EXPECT_NEAR(s[i].x, want.x, 1e-9) << i;
            EXPECT_NEAR(s[i].y, want.y, 1e-9) << i;
            EXPECT_NEAR(s[i].z, want.z, 1e-9) << i;
        }
        EXPECT_EQ(s[0].x, p[0].x);
        EXPECT_EQ(s[n - 1].x, p[3].x);
        EXPECT_EQ(s[n - 1].y, p[3].y);
    }
}

TEST_F(CurvesTest, SampleCounts)
{
    // Samples per control point fall in bands: 15 below 10 points, 12 from 10, 10 from 20 and 8
    // from 50. The pairs sit on both sides of each limit, where the total even drops, as from 135
    // at 9 points to 120 at 10.
    const int cases[][2] = {{4, 60}, {9, 135}, {10, 120}, {19, 228}, {20, 200}, {49, 490}, {50, 400}, {60, 480}};
    for (const auto &c : cases)
        EXPECT_EQ(spline_sample_count(c[0]), c[1]) << c[0];
}

TEST_F(CurvesTest, UniformBasisIsAPartitionOfUnity)
{
    // Here n is the highest index, so there are seven basis functions, and k is the order, one
    // more than the degree. That takes n + k + 1 = 11 knots, with the end values repeated k times.
    const int n = 6, k = 4;
    int knots[n + k + 1];
    bspline_knots(knots, n, k);
    const int want[] = {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
    for (int j = 0; j <= n + k; ++j)
        EXPECT_EQ(knots[j], want[j]);
    // The parameter runs up to 3.7 and stays below the last knot, 4.
    for (double u = 0; u < 4; u += 0.37) {
        double sum = 0;
        for (int i = 0; i <= n; ++i)
            sum += bspline_basis(i, k, knots, u);
        EXPECT_NEAR(sum, 1, 1e-14) << u;
    }
    EXPECT_EQ(bspline_basis(0, 0, knots, 0.5), 0);
}

TEST_F(CurvesTest, CorruptDegreesAndCountsStayDefined)
{
    point3d p[3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    std::vector<point3d> s(46);
    // Three points carry degree 2 at most, so 3 and 40 are too high and 0 and -3 too low. All must
    // still give a curve.
    const int degrees[] = {0, -3, 3, 40};
    for (int d : degrees) {
        ASSERT_EQ(bspline_sample(p, 3, s.data(), 45, d), 0) << d;
        for (int i = 0; i < 45; ++i) {
            EXPECT_TRUE(std::isfinite(s[i].x) && std::isfinite(s[i].y)) << d;
            // Basis weights that are not negative and add up to 1 keep the samples within the
            // control points' x range, 0 to 2.
            EXPECT_GE(s[i].x, 0);
            EXPECT_LE(s[i].x, 2);
        }
        EXPECT_EQ(s[44].x, 2);
    }
    EXPECT_EQ(bspline_sample(p, 0, s.data(), 45, 3), -1);
    ASSERT_EQ(bspline_sample(p, 1, s.data(), 5, 3), 0);
    EXPECT_EQ(s[4].y, 0);
}

// Reference Cox-de Boor recursion on double knots, written for the test.
double ref_basis(int i, int p, const std::vector<double> &t, double u, bool last_span)
{
    if (p == 0) {
        // Spans are half-open, so a parameter on an inner knot belongs to one span only and is not
        // counted twice.
        if (t[i] <= u && u < t[i + 1])
            return 1;
        // At the very end of the curve no half-open span contains u, and every weight would be 0.
        // The last span that is not empty is closed there; the width test skips the empty spans
        // between repeated end knots.
        return last_span && u == t[i + 1] && t[i] < t[i + 1] ? 1 : 0;
    }
    // Repeated knots make the denominator 0. Such a term counts as 0 by convention, which also
    // avoids 0 / 0.
    double a = t[i + p] != t[i] ? (u - t[i]) / (t[i + p] - t[i]) * ref_basis(i, p - 1, t, u, last_span) : 0;
    double b = t[i + p + 1] != t[i + 1]
                   ? (t[i + p + 1] - u) / (t[i + p + 1] - t[i + 1]) * ref_basis(i + 1, p - 1, t, u, last_span)
                   : 0;
    return a + b;
}

// A SPLINE's own non-uniform knots and weights are followed: the samples match an independent rational
// Cox-de Boor evaluation.
TEST_F(CurvesTest, StoredKnotsAndWeightsAreFollowed)
{
    const point3d ctrl[] = {{0, 0, 0}, {1, 3, 0}, {4, 3, 1}, {6, -1, 0}, {9, 2, 2}, {10, 0, 0}};
    // Six control points of degree 3 need 6 + 3 + 1 = 10 knots. The inner ones, 0.7 and 3.1, are
    // unevenly spaced, so sampling on uniform knots would not match.
    const std::vector<double> knots = {0, 0, 0, 0, 0.7, 3.1, 5, 5, 5, 5};
    const double weights[] = {1, 2, 0.5, 1, 3, 1};
    spline_curve curve;
    ASSERT_EQ(spline_from_control(3, ctrl, 6, knots.data(), 10, weights, &curve), 1);
    const int n = 90;
    std::vector<point3d> s(n);
    ASSERT_EQ(spline_sample(&curve, s.data(), n), 1);
    for (int i = 0; i < n; ++i) {
        double u = 5.0 * i / (n - 1);
        double wx = 0, wy = 0, wz = 0, w = 0;
        for (int j = 0; j < 6; ++j) {
            // Weights multiply the basis in both the sums and the divisor w. Only the last sample,
            // where u is exactly 5, asks for the closed end span.
            double b = ref_basis(j, 3, knots, u, i == n - 1) * weights[j];
            wx += b * ctrl[j].x;
            wy += b * ctrl[j].y;
            wz += b * ctrl[j].z;
            w += b;
        }
        EXPECT_NEAR(s[i].x, wx / w, 1e-9) << i;
        EXPECT_NEAR(s[i].y, wy / w, 1e-9) << i;
        EXPECT_NEAR(s[i].z, wz / w, 1e-9) << i;
    }
    EXPECT_EQ(s[0].x, 0);
    EXPECT_EQ(s[n - 1].x, 10);
}

// A rational quadratic full circle (nine control points, the usual NURBS circle) stays on its circle.
TEST_F(CurvesTest, RationalCircleStaysOnTheCircle)
{
    // The cosine of 45 degrees, the weight a corner control point needs for a quadratic quarter to
    // be a true circular arc. Halfway through the first quarter, x is (0.25 + 0.5h) / (0.5 + 0.5h)
    // = 0.7071, as on the unit circle.
    const double h = std::sqrt(0.5);
    const point3d ctrl[] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0},
                            {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {1, 0, 0}};
    const double weights[] = {1, h, 1, h, 1, h, 1, h, 1};
    // Each inner knot is doubled, so the curve passes through the control points between the
    // quarters, and every quarter is a piece of its own.
    const double knots[] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
    spline_curve curve;
    ASSERT_EQ(spline_from_control(2, ctrl, 9, knots, 12, weights, &curve), 1);
    std::vector<point3d> s(135);
    ASSERT_EQ(spline_sample(&curve, s.data(), 135), 1);
    for (const point3d &p : s)
        EXPECT_NEAR(std::hypot(p.x, p.y), 1, 1e-12);
}

// An unusable knot vector falls back to the clamped uniform one; bad weights are dropped.
TEST_F(CurvesTest, UnusableKnotsFallBackToUniform)
{
    const point3d ctrl[] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}, {6, 1, 0}};
    const double decreasing[] = {0, 0, 0, 0, 2, 1, 3, 3, 3};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double with_nan[] = {0, 0, 0, 0, nan, 3, 3, 3, 3};
    // A single weight that is not positive drops the whole set, so the curve is compared with the
    // unweighted one.
    const double bad_weights[] = {1, -1, 1, 1, 1};
    std::vector<point3d> want(75), got(75);
    bspline_sample(ctrl, 5, want.data(), 75, 3);
    const double *vectors[] = {decreasing, with_nan, nullptr};
    for (const double *k : vectors) {
        spline_curve curve;
        ASSERT_EQ(spline_from_control(3, ctrl, 5, k, k ? 9 : 0, bad_weights, &curve), 1);
        EXPECT_TRUE(curve.weights.empty());
        ASSERT_EQ(spline_sample(&curve, got.data(), 75), 1);
        for (int i = 0; i < 75; ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-9);
            EXPECT_NEAR(got[i].y, want[i].y, 1e-9);
        }
    }
    spline_curve none;
    EXPECT_EQ(spline_from_control(3, ctrl, 0, nullptr, 0, nullptr, &none), 0);
    const point3d broken[] = {{0, 0, 0}, {nan, 1, 0}, {2, 0, 0}};
    // Bad knots can be replaced but a bad control point cannot, so both this call and the direct
    // sampling below must refuse.
    EXPECT_EQ(spline_from_control(2, broken, 3, nullptr, 0, nullptr, &none), 0);
    EXPECT_EQ(bspline_sample(broken, 3, got.data(), 10, 2), -1);
}

// The cubic through fit points passes through every one of them, starts along its start tangent, and
// survives repeated fit points.
TEST_F(CurvesTest, FitSplinePassesThroughItsFitPoints)
{
    std::mt19937 rng(2125);
    std::uniform_real_distribution<double> u(-50, 50);
    for (int trial = 0; trial < 40; ++trial) {
        int m = 2 + trial % 13;
        std::vector<point3d> fit;
        for (int i = 0; i < m; ++i)
            fit.push_back({5e5 + u(rng), 6e6 + u(rng), u(rng)});
        // Copied before the repeat is added: the solver is to merge repeated neighbours, so
        // control points and knots are counted from the m distinct points.
        const std::vector<point3d> distinct = fit;
        if (trial % 5 == 0 && m > 2)
            fit.insert(fit.begin() + 1, fit[1]); // a repeated fit point
        // A zero vector means that no tangent is given. The remainders by 2 and 3 mix all four
        // combinations of start and end tangent. The end tangent has length 5, so it need not be a
        // unit vector.
        point3d t0 = trial % 2 ? point3d{0, 0, 0} : point3d{1, 0, 0};
        point3d t1 = trial % 3 ? point3d{0, 0, 0} : point3d{0, 3, 4};
        spline_curve curve;
        ASSERT_EQ(spline_from_fit(3, fit.data(), static_cast<int>(fit.size()), t0, t1, &curve), 1) << trial;
        ASSERT_EQ(static_cast<int>(curve.control.size()), m + 2);
        // Fit point i sits at the knot of its chord length.
        for (int i = 0; i < m; ++i) {
            // A clamped cubic on m + 2 control points has m + 6 knots, four of them at each end,
            // leaving m - 2 inner ones for the inner fit points. With m = 5, fit points 1 to 3 sit
            // at knots 4 to 6.
            double par = i == 0 ? 0 : (i == m - 1 ? curve.knots.back() : curve.knots[i + 3]);
            point3d p;
            spline_point(&curve, par, &p);
            const point3d &q = distinct[i];
            EXPECT_NEAR(p.x, q.x, 1e-6) << trial << " " << i;
            EXPECT_NEAR(p.y, q.y, 1e-6) << trial << " " << i;
            EXPECT_NEAR(p.z, q.z, 1e-6) << trial << " " << i;
        }
        if (t0.x == 1) {
            // A clamped curve leaves its first control point towards the second, so this
            // difference shows the start direction: along x only, and forwards.
            point3d d = {curve.control[1].x - curve.control[0].x, curve.control[1].y - curve.control[0].y,
                         curve.control[1].z - curve.control[0].z};
            EXPECT_GT(d.x, 0);
            EXPECT_NEAR(d.y, 0, 1e-9);
            EXPECT_NEAR(d.z, 0, 1e-9);
        }
        std::vector<point3d> s(spline_sample_count(m + 2));
        ASSERT_EQ(spline_sample(&curve, s.data(), static_cast<int>(s.size())), 1);
        EXPECT_EQ(s.front().x, fit.front().x);
        EXPECT_EQ(s.back().y, fit.back().y);
        for (const point3d &p : s)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

TEST_F(CurvesTest, FitSplineOfTwoPointsAndFailures)
{
    const point3d two[] = {{0, 0, 0}, {3, 0, 0}};
    point3d ctrl[4];
    // The chord is 3 long, so the inner control points lie one unit along the tangents: (0, 0)
    // plus (0, 1), and (3, 0) minus (0, 1). The result is the number of control points, m + 2.
    ASSERT_EQ(fit_spline(3, two, ctrl, 2, {0, 1, 0}, {0, 1, 0}), 4);
    EXPECT_EQ(ctrl[0].x, 0);
    EXPECT_DOUBLE_EQ(ctrl[1].y, 1); // a third of the chord along the tangent
    EXPECT_DOUBLE_EQ(ctrl[2].x, 3);
    EXPECT_DOUBLE_EQ(ctrl[2].y, -1);
    EXPECT_EQ(ctrl[3].x, 3);
    const point3d same[] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    // Filled with a marker to show that a failed fit leaves the output alone. Points that all
    // coincide have no chord length to place knots by.
    point3d untouched[5] = {{7, 7, 7}};
    EXPECT_EQ(fit_spline(3, same, untouched, 3, {0, 0, 0}, {0, 0, 0}), 0);
    EXPECT_EQ(untouched[0].x, 7);
    EXPECT_EQ(fit_spline(3, two, ctrl, 1, {0, 0, 0}, {0, 0, 0}), 0);
}

// A closed run of fit points without tangents closes smoothly: the curve leaves its first point in the
// direction it arrives at its last.
TEST_F(CurvesTest, ClosedFitPointsCloseSmoothly)
{
    std::vector<point3d> fit;
    // The seven points are one radian apart, and the third is pushed out by 2 so that symmetry
    // cannot make the ends line up by chance. The first is then repeated exactly to close the run.
    for (int i = 0; i < 7; ++i)
        fit.push_back({10 * std::cos(i * 1.0), 6 * std::sin(i * 1.0) + (i == 2 ? 2 : 0), 0});
    fit.push_back(fit[0]);
    spline_curve curve;
    ASSERT_EQ(spline_from_fit(3, fit.data(), 8, {0, 0, 0}, {0, 0, 0}, &curve), 1);
    const point3d &p0 = curve.control[0], &p1 = curve.control[1];
    const point3d &pn = curve.control.back(), &pm = curve.control[curve.control.size() - 2];
    double ax = p1.x - p0.x, ay = p1.y - p0.y, bx = pn.x - pm.x, by = pn.y - pm.y;
    // The cross product divided by both lengths is the sine of the angle between leaving and
    // arriving directions. It is also 0 for opposite directions, a cusp, so the dot product below
    // must be positive.
    EXPECT_NEAR(ax * by - ay * bx, 0, 1e-9 * std::hypot(ax, ay) * std::hypot(bx, by));
    EXPECT_GT(ax * bx + ay * by, 0);
}

// Many fit points solve in linear memory and still pass through every point.
TEST_F(CurvesTest, LongFitSplineSolves)
{
    // A full matrix for this many unknowns would take about 3.2 GB of doubles, so the solver has
    // to store only the band around the diagonal.
    const int m = 20000;
    std::vector<point3d> fit(m);
    for (int i = 0; i < m; ++i)
        fit[i] = {i * 0.5, std::sin(i * 0.01) * 30, 0};
    spline_curve curve;
    ASSERT_EQ(spline_from_fit(3, fit.data(), m, {0, 0, 0}, {0, 0, 0}, &curve), 1);
    // Checks 21 inner points spread over the whole run, using the same offset of 3 from fit point
    // to knot as above.
    for (int i = 1; i < m - 1; i += 997) {
        point3d p;
        spline_point(&curve, curve.knots[i + 3], &p);
        EXPECT_NEAR(p.y, fit[i].y, 1e-6) << i;
    }
}

} // namespace
