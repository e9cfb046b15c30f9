// View transformation: the insert matrix, nesting, the save stack and its limits.
#include <cmath>

#include <gtest/gtest.h>

#include "geometry/vector.h"
#include "geometry/view.h"

namespace {

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { view_transform_reset(); }
};

point3d mapped(point3d p)
{
    view_transform_point(&p);
    return p;
}

void expect_point(const point3d &p, double x, double y, double z, const char *what)
{
    EXPECT_NEAR(p.x, x, 1e-12) << what;
    EXPECT_NEAR(p.y, y, 1e-12) << what;
    EXPECT_NEAR(p.z, z, 1e-12) << what;
}

TEST_F(ViewTest, ScaleRotateTranslate)
{
    ASSERT_EQ(view_transform_set(2, 2, 1, 10, 0, 0, GEO_PI / 2, 0, 0, 1), 1);
    expect_point(mapped({1, 0, 0}), 10, 2, 0, "worked example");
    // Right-handed rotations about X and Y.
    view_transform_set(1, 1, 1, 0, 0, 0, 0, GEO_PI / 2, 0, 0);
    expect_point(mapped({0, 1, 0}), 0, 0, 1, "about X");
    view_transform_set(1, 1, 1, 0, 0, 0, 0, 0, GEO_PI / 2, 0);
    expect_point(mapped({0, 0, 1}), 1, 0, 0, "about Y");
}

// An insert of an insert: the inner transform first, then the outer one.
TEST_F(ViewTest, NestedInsertsComposeInnerFirst)
{
    view_transform_set(3, 3, 3, 100, 200, 0, GEO_PI / 2, 0, 0, 1); // outer
    view_transform_set(2, 1, 1, 5, 0, 0, 0, 0, 0, 1);            // inner
    // Inner: (1, 1, 0) -> (7, 1, 0); outer: scale (21, 3, 0), turn (-3, 21, 0), move (97, 221, 0).
    expect_point(mapped({1, 1, 0}), 97, 221, 0, "nested");
    view_transform_restore();
    expect_point(mapped({1, 1, 0}), 97, 203, 0, "outer again");
    view_transform_restore();
    EXPECT_EQ(view_matrices.is_set, 0);
}

TEST_F(ViewTest, KeepAfterRestoreUsesItsOwnMatrix)
{
    view_transform_set(2, 2, 2, 0, 0, 0, 0, 0, 0, 1);
    view_transform_restore();
    EXPECT_EQ(view_matrices.is_set, 0);
    view_transform_set(1, 1, 1, 1, 2, 3, 0, 0, 0, 1);
    expect_point(mapped({1, 1, 1}), 2, 3, 4, "own matrix");
    // Keep 0 discards the saved levels.
    view_transform_set(1, 1, 1, 0, 0, 5, 0, 0, 0, 0);
    EXPECT_EQ(view_matrices.saved, 0);
    expect_point(mapped({0, 0, 0}), 0, 0, 5, "fresh");
}

// An unmatched restore must not collapse the following points to the origin.
TEST_F(ViewTest, UnmatchedRestoreLeavesTheIdentity)
{
    view_transform_restore();
    EXPECT_EQ(view_matrices.is_set, 0);
    expect_point(mapped({4, 5, 6}), 4, 5, 6, "identity");
}

// Saves beyond the stack are refused and paired with their restores, so the enclosing levels survive.
TEST_F(ViewTest, SaveStackHoldsTheBlockNestingLimit)
{
    for (int i = 0; i < VIEW_SAVE_LEVELS; ++i)
        ASSERT_EQ(view_transform_set(1, 1, 1, 1, 0, 0, 0, 0, 0, 1), 1) << i;
    expect_point(mapped({0, 0, 0}), VIEW_SAVE_LEVELS, 0, 0, "at the limit");
    EXPECT_EQ(view_transform_set(1, 1, 1, 1, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(view_transform_set(1, 1, 1, 1, 0, 0, 0, 0, 0, 1), 0);
    expect_point(mapped({0, 0, 0}), VIEW_SAVE_LEVELS, 0, 0, "refused levels change nothing");
    view_transform_restore();
    view_transform_restore();
    expect_point(mapped({0, 0, 0}), VIEW_SAVE_LEVELS, 0, 0, "refused levels taken back");
    view_transform_restore();
    expect_point(mapped({0, 0, 0}), VIEW_SAVE_LEVELS - 1, 0, 0, "one level back");
}

TEST_F(ViewTest, MatrixHelpers)
{
    matrix4 a, b, r;
    matrix4_identity(a);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            b[i][j] = i * 4 + j;
    matrix4_multiply(a, b, r);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(r[i][j], b[i][j]);
    matrix4_multiply(b, b, b); // in place
    EXPECT_EQ(b[0][0], 0 * 0 + 1 * 4 + 2 * 8 + 3 * 12);
    EXPECT_EQ(b[3][2], 12 * 2 + 13 * 6 + 14 * 10 + 15 * 14);
}

} // namespace
