// Vertex clean-up: the identical-point filter, degenerate runs, repeated vertices, ring orientation.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/buffers.h"
#include "core/settings.h"
#include "geometry/cleanup.h"
#include "geometry/transform.h"

namespace {

// Checks the vertex clean-up functions against hand-worked results and, for ring orientation,
// against a signed area summed over random rings. The duplicate-filter tests work on shared state
// (the remembered points, the elimination counter, the pause flag and the settings), so within one
// test the order of calls decides each expected value. The fixture brings that state to a known
// start before each test, with the filter on and a count of ten. The path and ring tests pass
// their own local arrays instead.
class CleanupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_reset();
        transform_reset();
        cleanup_reset();
        // Set after settings_reset, which would otherwise undo both values, and before the filter
        // is reset for the count of ten.
        geometry_settings.ElimPoints = 1;
        geometry_settings.nPointsInForce = 10;
        reset_duplicate_filter();
    }
    // Runs after a failed ASSERT too, so a test that stops half-way still has its clean-up state
    // reset.
    void TearDown() override { cleanup_reset(); }
};

TEST_F(CleanupTest, RepeatFoundWithinTheLastNPointsOnly)
{
    EXPECT_EQ(filter_duplicate_xyz(0, 0, 0), 0);
    // The origin and these nine points make up the ten remembered ones.
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(filter_duplicate_xyz(i, 0, 0), 0);
    // A found repeat must not take a slot of its own: if it did, the origin would be stored twice
    // and still be found after the next new point.
    EXPECT_EQ(filter_duplicate_xyz(0, 0, 0), 1); // nine others kept since: still remembered
    EXPECT_EQ(eliminated_points_count, 1);
    EXPECT_EQ(filter_duplicate_xyz(10, 0, 0), 0); // the tenth other point overwrites it
    // Reported as new, so it is stored again, and the call after this one finds it.
    EXPECT_EQ(filter_duplicate_xyz(0, 0, 0), 0);
    EXPECT_EQ(filter_duplicate_xyz(0, 0, 0), 1);
    EXPECT_EQ(eliminated_points_count, 2);
    // The reset clears both the counter and the remembered points: the origin, found just above,
    // is new again.
    reset_duplicate_filter();
    EXPECT_EQ(eliminated_points_count, 0);
    EXPECT_EQ(filter_duplicate_xyz(0, 0, 0), 0);
}

TEST_F(CleanupTest, ComparisonIsExactOnAllAxes)
{
    EXPECT_EQ(filter_duplicate_xyz(1, 2, 3), 0);
    EXPECT_EQ(filter_duplicate_xyz(1, 2, 4), 0);
    // 1 + 1e-12 is a different double from 1, so no tolerance is applied. The last check finds a
    // point that is not the latest one kept.
    EXPECT_EQ(filter_duplicate_xyz(1 + 1e-12, 2, 3), 0);
    EXPECT_EQ(filter_duplicate_xyz(1, 2, 4), 1);
}

TEST_F(CleanupTest, PauseOffAndZeroCountKeepEverything)
{
    elimination_paused = 1;
    EXPECT_EQ(filter_duplicate_xyz(5, 5, 5), 0);
    EXPECT_EQ(filter_duplicate_xyz(5, 5, 5), 0);
    elimination_paused = 0;
    EXPECT_EQ(filter_duplicate_xyz(5, 5, 5), 0); // nothing was remembered while paused
    EXPECT_EQ(filter_duplicate_xyz(5, 5, 5), 1);
    geometry_settings.ElimPoints = 0;
    // The point is still remembered from before, yet with the setting off it is not reported.
    EXPECT_EQ(filter_duplicate_xyz(5, 5, 5), 0);
    geometry_settings.ElimPoints = 1;
    geometry_settings.nPointsInForce = 0; // on, but no count in force: off, and no division by zero
    EXPECT_EQ(filter_duplicate_xyz(5, 5, 5), 0);
}

// When the count in force changes without a new allocation, the ring follows it instead of overrunning.
TEST_F(CleanupTest, RingFollowsTheCountInForce)
{
    // The count is changed directly, with no filter reset, so the filter itself has to notice it:
    // first down from ten to 2, then up to 200.
    geometry_settings.nPointsInForce = 2;
    for (int i = 0; i < 5; ++i)
        filter_duplicate_xyz(i, 0, 0);
    EXPECT_EQ(recent_points.size, 2);
    geometry_settings.nPointsInForce = 200;
    // With y = 1 none of these equals an earlier point. 150 stays below 200, so the first of them
    // must still be found at the end.
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(filter_duplicate_xyz(i, 1, 0), 0);
    EXPECT_EQ(recent_points.size, 200);
    EXPECT_EQ(filter_duplicate_xyz(0, 1, 0), 1);
}

TEST_F(CleanupTest, FilterReadsTheVertexBuffer)
{
    // Empties the shared buffer so that the two points get indexes 0 and 1, which the filter is
    // then given.
    buffers_reset();
    ASSERT_EQ(add_transformed_point(3, 4, 5), 1);
    ASSERT_EQ(add_transformed_point(3, 4, 5), 1);
    EXPECT_EQ(filter_duplicate_point(0), 0);
    EXPECT_EQ(filter_duplicate_point(1), 1);
    buffers_reset();
}

TEST_F(CleanupTest, DegenerateRuns)
{
    double x[] = {1, 1, 1}, y[] = {2, 2, 2}, z[] = {0, 0, 1};
    // Fewer than two vertices are degenerate whatever their coordinates. The three vertices share
    // x and y, so they are degenerate without z, while the z of 1 on the last one makes them a
    // real path.
    EXPECT_EQ(is_degenerate_path(1, x, y, z), 1);
    EXPECT_EQ(is_degenerate_path(0, x, y, nullptr), 1);
    EXPECT_EQ(is_degenerate_path(3, x, y, nullptr), 1);
    EXPECT_EQ(is_degenerate_path(3, x, y, z), 0);
}

TEST_F(CleanupTest, RepeatedVerticesRemoved)
{
    double x[] = {0, 0, 0, 1}, y[] = {0, 0, 0, 1};
    // The result is the number of vertices removed, not the number left; the vertices kept move to
    // the front of the arrays.
    ASSERT_EQ(remove_repeated_vertices(4, x, y, nullptr), 2);
    EXPECT_EQ(x[1], 1);
    EXPECT_EQ(y[1], 1);
    // z counts when given; equal neighbours anywhere in the run.
    double a[] = {0, 0, 1, 1, 1, 2, 2}, b[] = {0, 0, 1, 1, 1, 2, 2}, c[] = {0, 1, 5, 5, 5, 7, 7};
    // Seven vertices shrink to four, so 3 is returned. The first two differ in z alone (0 and 1)
    // and both stay; the runs at z 5 and z 7 become one vertex each.
    ASSERT_EQ(remove_repeated_vertices(7, a, b, c), 3);
    const double wa[] = {0, 0, 1, 2}, wc[] = {0, 1, 5, 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i], wa[i]);
        EXPECT_EQ(c[i], wc[i]);
    }
}

// One row of the orientation table: x and y run in parallel, and name labels a failure.
struct ring_case {
    const char *name;
    std::vector<double> x, y;
    int expected;
};

TEST_F(CleanupTest, RingOrientationTable)
{
    // A ring may repeat its first vertex at the end or leave it out, with the same result. A ring
    // without any extent has no direction and is reported as counter-clockwise.
    const ring_case cases[] = {
        {"clockwise square", {0, 0, 1, 1}, {0, 1, 1, 0}, RING_CLOCKWISE},
        {"counter-clockwise square", {0, 1, 1, 0}, {0, 0, 1, 1}, RING_COUNTER_CLOCKWISE},
        {"clockwise closed", {0, 0, 1, 1, 0}, {0, 1, 1, 0, 0}, RING_CLOCKWISE},
        {"counter-clockwise closed", {0, 1, 1, 0, 0}, {0, 0, 1, 1, 0}, RING_COUNTER_CLOCKWISE},
        {"leftmost tie on a vertical edge", {0, 0, 2}, {0, 2, 1}, RING_CLOCKWISE},
        {"coincident neighbours", {1, 0, 0, 0, 1}, {0, 0, 0, 1, 1}, RING_CLOCKWISE},
        {"concave, clockwise", {0, 1, 3, 1, 3}, {0, 2, 3, 0, -3}, RING_CLOCKWISE},
        {"concave, counter-clockwise", {0, 3, 1, 3, 1}, {0, -3, 0, 3, 2}, RING_COUNTER_CLOCKWISE},
        {"all vertices equal", {2, 2, 2}, {3, 3, 3}, RING_COUNTER_CLOCKWISE},
    };
    for (const ring_case &c : cases)
        EXPECT_EQ(ring_orientation(0, static_cast<int>(c.x.size()), c.x.data(), c.y.data()), c.expected) << c.name;
}

// Random star-shaped rings: the orientation agrees with the sign of the shoelace area.
TEST_F(CleanupTest, OrientationAgreesWithSignedArea)
{
    // The fixed seed gives the same rings on each run.
    std::mt19937 rng(2106);
    std::uniform_real_distribution<double> u(0.2, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        int n = 3 + trial % 20;
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            // The shift is 0.1 to 0.5 of a step, so the angles keep rising and two neighbours are
            // at most 1.4 steps apart. Even for n = 3 that is 168 degrees, below a half turn, so
            // the unreversed ring is counter-clockwise.
            double a = 6.283185307179586 * (i + 0.5 * u(rng)) / n;
            double r = u(rng);
            x[i] = 5e5 + r * std::cos(a);
            y[i] = 6e6 + r * std::sin(a);
        }
        // Odd trials are reversed into clockwise rings, so both answers are tested.
        if (trial % 2) {
            std::reverse(x.begin(), x.end());
            std::reverse(y.begin(), y.end());
        }
        double area = 0;
        for (int i = 0; i < n; ++i) {
            int j = (i + 1) % n;
            // Subtracting the centre keeps the sum accurate: raw products near 3e12 are spaced
            // about 0.0005 apart as doubles, which could swamp a small ring. The sum is twice the
            // area, but its sign is enough.
            area += (x[i] - 5e5) * (y[j] - 6e6) - (x[j] - 5e5) * (y[i] - 6e6);
        }
        EXPECT_EQ(ring_orientation(0, n, x.data(), y.data()), area < 0 ? RING_CLOCKWISE : RING_COUNTER_CLOCKWISE);
    }
}

TEST_F(CleanupTest, OrientRingReversesOnlyWhenNeeded)
{
    // Counter-clockwise ring of five vertices at index 1 of the arrays.
    double x[] = {99, 0, 1, 2, 1, 0}, y[] = {99, 0, -1, 0, 1, 1}, z[] = {99, 10, 11, 12, 13, 14};
    // The ring already has the wanted direction, so nothing moves, not even z with its flag set;
    // z[1] is still 10 further down. The 99 at index 0 lies outside the ring and must stay.
    orient_ring(RING_COUNTER_CLOCKWISE, 1, 5, 1, x, y, z);
    EXPECT_EQ(x[2], 1);
    orient_ring(RING_CLOCKWISE, 1, 5, 0, x, y, z);
    // Reversed: (0,1), (1,1), (2,0), (1,-1), (0,0).
    const double wx[] = {99, 0, 1, 2, 1, 0}, wy[] = {99, 1, 1, 0, -1, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(x[i], wx[i]) << i;
        EXPECT_EQ(y[i], wy[i]) << i;
    }
    EXPECT_EQ(x[3], 2); // the middle vertex stays
    EXPECT_EQ(z[1], 10); // z untouched without the flag
    // Turns the ring back, this time with the z flag, so z becomes 14, 13, 12, 11, 10 and its
    // middle value stays.
    orient_ring(RING_COUNTER_CLOCKWISE, 1, 5, 1, x, y, z);
    EXPECT_EQ(z[1], 14);
    EXPECT_EQ(z[3], 12);
    EXPECT_EQ(ring_orientation(1, 5, x, y), RING_COUNTER_CLOCKWISE);
}

TEST_F(CleanupTest, VerticesCoincideStrictly)
{
    double x[] = {0, 0.9e-10, 1e-10}, y[] = {0, 0, 0}, z[] = {0, 0, 0};
    // A gap of 0.9e-10 still coincides, but 1e-10 itself does not. A z difference separates two
    // vertices unless z is passed as null.
    EXPECT_EQ(vertices_coincide(0, 1, x, y, z), 1);
    EXPECT_EQ(vertices_coincide(0, 2, x, y, z), 0);
    z[1] = 1;
    EXPECT_EQ(vertices_coincide(0, 1, x, y, z), 0);
    EXPECT_EQ(vertices_coincide(0, 1, x, y, nullptr), 1);
}

} // namespace
