// View transformation: a small 4x4 row-vector matrix machine with a save stack.
#include "geometry/view.h"

#include <cmath>
#include <cstring>

#include "geometry/geom_trace.h"

// Starts as after view_transform_reset: identity, nothing set, nothing saved.
view_matrices_rec view_matrices = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0, 0, 0, {}};

// matrix4_identity: the identity matrix.
void matrix4_identity(matrix4 m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

// matrix4_multiply: result[i][j] = sum over k of a[i][k] * b[k][j]; safe when result aliases an operand.
void matrix4_multiply(const matrix4 a, const matrix4 b, matrix4 result)
{
    matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[i][k] * b[k][j];
            r[i][j] = sum;
        }
    std::memcpy(result, r, sizeof r);
}

// view_transform_reset: identity, flag clear, nothing saved. Cannot fail.
void view_transform_reset()
{
    matrix4_identity(view_matrices.current);
    view_matrices.is_set = 0;
    view_matrices.saved = 0;
    view_matrices.overflow = 0;
}

// build_insert_matrix: M = S x Ry x Rx x Rz x T.
static void build_insert_matrix(double sx, double sy, double sz, double tx, double ty, double tz, double az,
                                double ax, double ay, matrix4 m)
{
    matrix4 s, ry, rx, rz, t;
    matrix4_identity(s);
    s[0][0] = sx;
    s[1][1] = sy;
    s[2][2] = sz;
    matrix4_identity(ry);
    ry[0][0] = std::cos(ay);
    ry[0][2] = -std::sin(ay);
    ry[2][0] = std::sin(ay);
    ry[2][2] = std::cos(ay);
    matrix4_identity(rx);
    rx[1][1] = std::cos(ax);
    rx[1][2] = std::sin(ax);
    rx[2][1] = -std::sin(ax);
    rx[2][2] = std::cos(ax);
    matrix4_identity(rz);
    rz[0][0] = std::cos(az);
    rz[0][1] = std::sin(az);
    rz[1][0] = -std::sin(az);
    rz[1][1] = std::cos(az);
    matrix4_identity(t);
    t[3][0] = tx;
    t[3][1] = ty;
    t[3][2] = tz;
    matrix4_multiply(s, ry, m);
    matrix4_multiply(m, rx, m);
    matrix4_multiply(m, rz, m);
    matrix4_multiply(m, t, m);
}

// view_transform_set: saves (keep) or starts afresh, then composes the insert matrix in front of C.
// A save beyond the stack is refused: the state stays as it is (points of that level take the enclosing
// transform) and the matching restore takes nothing back, so the levels stay paired.
int view_transform_set(double sx, double sy, double sz, double tx, double ty, double tz, double az, double ax,
                       double ay, int keep)
{
    if (keep) {
        if (view_matrices.saved >= VIEW_SAVE_LEVELS) {
            geometry_trace("view_transform_set: more than %d saved levels\n", VIEW_SAVE_LEVELS);
            ++view_matrices.overflow;
            return 0;
        }
        view_level &level = view_matrices.stack[view_matrices.saved++];
        std::memcpy(level.matrix, view_matrices.current, sizeof(matrix4));
        level.is_set = view_matrices.is_set;
    } else {
        view_matrices.saved = 0;
        view_matrices.overflow = 0;
        view_matrices.is_set = 0;
    }
    matrix4 m;
    build_insert_matrix(sx, sy, sz, tx, ty, tz, az, ax, ay, m);
    if (view_matrices.is_set)
        matrix4_multiply(m, view_matrices.current, view_matrices.current);
    else
        std::memcpy(view_matrices.current, m, sizeof m);
    view_matrices.is_set = 1;
    return 1;
}

// view_transform_restore: pops one level (a refused save first); an empty stack leaves the identity.
void view_transform_restore()
{
    if (view_matrices.overflow > 0) {
        --view_matrices.overflow;
        return;
    }
    if (view_matrices.saved <= 0) {
        geometry_trace("view_transform_restore: nothing saved\n");
        matrix4_identity(view_matrices.current);
        view_matrices.is_set = 0;
        return;
    }
    const view_level &level = view_matrices.stack[--view_matrices.saved];
    std::memcpy(view_matrices.current, level.matrix, sizeof(matrix4));
    view_matrices.is_set = level.is_set;
    if (view_matrices.saved == 0)
        view_matrices.is_set = 0;
}
