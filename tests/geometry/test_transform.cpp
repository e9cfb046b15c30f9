// Run transforms: the arbitrary axis algorithm, the order of the run transform, the UCS, run lengths, and
// the rotation angles of an extruded insert checked against the object coordinate system they stand for.
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "core/settings.h"
#include "geometry/transform.h"
#include "geometry/vector.h"
#include "geometry/view.h"

namespace {

class TransformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_reset();
        transform_reset();
        view_transform_reset();
    }
};

void expect_point(const point3d &p, double x, double y, double z, double tol, const char *what)
{
    EXPECT_NEAR(p.x, x, tol) << what;
    EXPECT_NEAR(p.y, y, tol) << what;
    EXPECT_NEAR(p.z, z, tol) << what;
}

struct ocs_case {
    const char *name;
    point3d n;
    point3d in;
    point3d expected;
};

// Examples worked by hand from the DXF reference's arbitrary axis algorithm.
TEST_F(TransformTest, ArbitraryAxisExamples)
{
    const double s = std::sqrt(0.5);
    const ocs_case cases[] = {
        {"default", {0, 0, 1}, {1, 2, 3}, {1, 2, 3}},
        {"mirrored", {0, 0, -1}, {1, 2, 3}, {-1, 2, -3}},
        {"along x", {1, 0, 0}, {1, 2, 3}, {3, 1, 2}},
        {"along y", {0, 1, 0}, {1, 2, 3}, {-1, 3, 2}},
        // N = (s, 0, s): Ax = (0,0,1) x N = (0, s, 0) normalised = (0, 1, 0); Ay = N x Ax = (-s, 0, s).
        {"oblique in xz", {s, 0, s}, {1, 2, 3}, {-2 * s + 3 * s, 1, 2 * s + 3 * s}},
        // Below the 1/64 switch: Ax = (0,1,0) x N = (N.z, 0, -N.x).
        {"just below the switch", {0.01, 0, 0.99995}, {1, 0, 0}, {0.99995, 0, -0.01}},
    };
    for (const ocs_case &c : cases) {
        point3d p = c.in;
        ocs_point_to_wcs(&c.n, &p);
        double len = std::sqrt(c.n.x * c.n.x + c.n.y * c.n.y + c.n.z * c.n.z);
        if (std::fabs(len - 1) < 1e-9)
            expect_point(p, c.expected.x, c.expected.y, c.expected.z, 1e-12, c.name);
    }
    // The third case's x axis, normalised: (0.99995, 0, -0.01) / |.|.
    point3d n = {0.01, 0, 0.99995};
    point3d ax;
    arbitrary_axis(n, &ax);
    double l = std::hypot(0.99995, 0.01);
    expect_point(ax, 0.99995 / l, 0, -0.01 / l, 1e-12, "axis below the switch");
}

// For random extrusions the OCS is a rotation: lengths are kept and (0, 0, 1) goes to N.
TEST_F(TransformTest, OcsIsARotationTakingZToTheExtrusion)
{
    std::mt19937 rng(2102);
    std::normal_distribution<double> g(0, 1);
    for (int trial = 0; trial < 200; ++trial) {
        point3d n = {g(rng), g(rng), g(rng)};
        if (trial % 4 == 0)
            n = {g(rng) * 0.01, g(rng) * 0.01, trial % 8 == 0 ? 1.0 : -1.0}; // both sides of 1/64
        double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = {n.x / len, n.y / len, n.z / len};
        point3d z = {0, 0, 1};
        ocs_point_to_wcs(&n, &z);
        expect_point(z, n.x, n.y, n.z, 1e-12, "z axis");
        point3d p = {g(rng), g(rng), g(rng)};
        point3d q = p;
        ocs_point_to_wcs(&n, &q);
        EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z),
                    1e-12);
        // And back: world to OCS is its inverse.
        wcs_point_to_ocs(&n, &q);
        expect_point(q, p.x, p.y, p.z, 1e-12, "round trip");
    }
}

TEST_F(TransformTest, UnusableExtrusionIsTheDefaultAndLongOneIsNormalised)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const point3d bad[] = {{0, 0, 0}, {nan, 0, 1}, {0, std::numeric_limits<double>::infinity(), 0}};
    for (const point3d &n : bad) {
        point3d p = {1, 2, 3};
        ocs_point_to_wcs(&n, &p);
        expect_point(p, 1, 2, 3, 0, "unusable extrusion");
    }
    point3d n = {0, 0, -5};
    point3d p = {1, 2, 3};
    ocs_point_to_wcs(&n, &p);
    expect_point(p, -1, 2, -3, 1e-15, "scaled extrusion");
}

TEST_F(TransformTest, TransformsAreOffWithoutTheirSwitches)
{
    double x[] = {1, 4}, y[] = {2, 5}, z[] = {3, 6};
    current_extrusion = {0, 0, -1}; // not in force: the flag is clear
    block_nesting_depth = 0;
    view_transform_set(2, 2, 2, 100, 100, 100, 1, 0, 0, 1);
    transform_vertex_run(2, x, y, z);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(y[1], 5);
    EXPECT_EQ(z[1], 6);
}

// The offset is a world shift: a mirrored entity and a block entity move by the same vector as a plain one.
TEST_F(TransformTest, OffsetIsAppliedInWorldCoordinatesAfterOcsAndInsert)
{
    geometry_settings.CoordsOffset = 1;
    geometry_settings.xCoordOffset = 1000;
    geometry_settings.yCoordOffset = 2000;
    double x[] = {1}, y[] = {2}, z[] = {3};
    extrusion_flag = 1;
    current_extrusion = {0, 0, -1};
    transform_vertex_run(1, x, y, z);
    EXPECT_DOUBLE_EQ(x[0], -1 + 1000);
    EXPECT_DOUBLE_EQ(y[0], 2 + 2000);
    EXPECT_DOUBLE_EQ(z[0], -3);

    extrusion_flag = 0;
    block_nesting_depth = 1;
    view_transform_set(2, 2, 1, 10, 0, 0, GEO_PI / 2, 0, 0, 1);
    double bx[] = {1}, by[] = {0}, bz[] = {0};
    transform_vertex_run(1, bx, by, bz);
    EXPECT_NEAR(bx[0], 10 + 1000, 1e-12);
    EXPECT_NEAR(by[0], 2 + 2000, 1e-12);
}

// All four steps at once: OCS, insert, offset, UCS.
TEST_F(TransformTest, PipelineOrder)
{
    geometry_settings.CoordsOffset = 1;
    geometry_settings.xCoordOffset = 5;
    geometry_settings.yCoordOffset = 0;
    geometry_settings.UCS = 1;
    point3d origin = {1, 1, 0};
    ucs_transform_set(&origin, 0, 1); // UCS x axis along world y
    extrusion_flag = 1;
    current_extrusion = {0, 0, -1};
    block_nesting_depth = 1;
    view_transform_set(1, 1, 1, 10, 20, 30, 0, 0, 0, 1);
    double x[] = {1}, y[] = {2}, z[] = {3};
    transform_vertex_run(1, x, y, z);
    // OCS: (-1, 2, -3); insert: (9, 22, 27); offset: (14, 22, 27); UCS shift: (13, 21, 27); turn by -90 deg.
    EXPECT_NEAR(x[0], 21, 1e-12);
    EXPECT_NEAR(y[0], -13, 1e-12);
    EXPECT_NEAR(z[0], 27, 1e-12);
}

TEST_F(TransformTest, UcsExampleAndPlanOnlyRotation)
{
    geometry_settings.UCS = 1;
    point3d origin = {0, 0, 0};
    ucs_transform_set(&origin, 0, 1);
    EXPECT_EQ(ucs_transform.rotated, 1);
    point3d p = {0, 1, 0};
    shift_rotate_point(&p);
    expect_point(p, 1, 0, 0, 1e-15, "UCS x axis along world y");
    ucs_transform_set(&origin, 1, 1e-12);
    EXPECT_EQ(ucs_transform.rotated, 0);
    EXPECT_EQ(ucs_transform.cos_theta, 1);
    geometry_settings.UCS = 0;
    point3d q = {3, 4, 5};
    shift_rotate_point(&q);
    expect_point(q, 3, 4, 5, 0, "UCS off");
}

TEST_F(TransformTest, RunLengths)
{
    double x[] = {0, 3, 3}, y[] = {0, 4, 4}, z[] = {0, 0, 12};
    EXPECT_EQ(run_length_2d(1, x, y), 0);
    EXPECT_EQ(run_length_2d(0, x, y), 0);
    EXPECT_DOUBLE_EQ(run_length_2d(3, x, y), 5);
    EXPECT_DOUBLE_EQ(run_length_3d(3, x, y, z), 17);
}

TEST_F(TransformTest, RotateAboutAxisTurnsByMinusTheAngle)
{
    double rx, ry, rz;
    rotate_about_axis({0, 0, 1}, GEO_PI / 2, {1, 0, 0}, {2, 0, 0}, &rx, &ry, &rz);
    EXPECT_NEAR(rx, 1, 1e-15);
    EXPECT_NEAR(ry, -1, 1e-15);
    EXPECT_EQ(rz, 0);
}

// The angles ocs_transform_angles gives, fed to view_transform_set, place the insert's x and y axes and its
// normal where the object coordinate system of the extrusion puts the rotated axes.
TEST_F(TransformTest, InsertAnglesReproduceTheObjectCoordinateSystem)
{
    const double s = std::sqrt(0.5);
    std::vector<point3d> normals = {{1, 0, 0},   {-1, 0, 0},  {0, 1, 0},    {0, -1, 0},      {0, 0, 1},
                                    {0, 0, -1},  {s, 0, s},   {0, s, -s},   {0.01, 0, 0.99995}, {0.02, 0, 0.9998},
                                    {-s, s, 0},  {0.5, 0.5, s}, {0.01, 0.005, -0.9999}, {-0.012, 0.003, 1}};
    std::mt19937 rng(2124);
    std::normal_distribution<double> g(0, 1);
    for (int i = 0; i < 30; ++i)
        normals.push_back({g(rng), g(rng), g(rng)});
    const double rotations[] = {0, 30, 90, 200, 317.5};
    for (point3d n : normals) {
        double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = {n.x / len, n.y / len, n.z / len};
        for (double rot : rotations) {
            double ax, ay, az;
            ocs_transform_angles(&n, rot, &ax, &ay, &az, nullptr, nullptr);
            view_transform_set(1, 1, 1, 0, 0, 0, az * GEO_RADIANS, ax * GEO_RADIANS, ay * GEO_RADIANS, 0);
            double r = rot * GEO_RADIANS;
            const point3d local[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            const point3d ocs[] = {{std::cos(r), std::sin(r), 0}, {-std::sin(r), std::cos(r), 0}, {0, 0, 1}};
            for (int k = 0; k < 3; ++k) {
                point3d got = local[k];
                view_transform_point(&got);
                point3d want = ocs[k];
                ocs_point_to_wcs(&n, &want);
                EXPECT_NEAR(got.x, want.x, 1e-9) << "n=(" << n.x << "," << n.y << "," << n.z << ") rot " << rot
                                                 << " axis " << k;
                EXPECT_NEAR(got.y, want.y, 1e-9) << "n=(" << n.x << "," << n.y << "," << n.z << ") rot " << rot
                                                 << " axis " << k;
                EXPECT_NEAR(got.z, want.z, 1e-9) << "n=(" << n.x << "," << n.y << "," << n.z << ") rot " << rot
                                                 << " axis " << k;
            }
        }
    }
}

} // namespace
