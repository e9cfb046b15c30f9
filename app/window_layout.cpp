// The main window's furniture as data (see window_layout.h).
#include "app/window_layout.h"

#include <cstddef>

#include "resources/resource.h"

layout_origin_rec layout_origin = {0, 24};

namespace {

// Controls of the open-file dialog that the layout moves (its Cancel button, file list, type list, label).
constexpr int FRAME_CANCEL = 2;
constexpr int FRAME_FILE_LIST = 1120;
constexpr int FRAME_TYPE_LIST = 1136;
constexpr int FRAME_TYPE_LABEL = 1089;

} // namespace

const layout_step main_layout_table[MAIN_LAYOUT_STEPS] = {
    // 1. Sizes.
    {1, FRAME_CANCEL, LAYOUT_SIZE, 10, 0, 10, 0},
    {0, IDB_MINIMIZE, LAYOUT_SIZE, 10, 0, 10, 0},
    {0, IDB_HELP, LAYOUT_SIZE, 16, 0, 14, 0},
    {0, IDB_ABOUT, LAYOUT_SIZE, 16, 0, 14, 0},
    {1, FRAME_FILE_LIST, LAYOUT_GROW, 30, 0, 38, 0},
    {1, FRAME_TYPE_LIST, LAYOUT_SHIFT, 0, 0, 22, 0},
    {1, FRAME_TYPE_LABEL, LAYOUT_SHIFT, 0, 0, 22, 0},
    {0, IDC_SUMMARY_FRAME, LAYOUT_GROW, 0, 0, 20, 0},
    // 2. Positions: the top row and the summary follow X, the lower part follows Y.
    {0, IDC_SAVE, LAYOUT_PLACE, 312, 1, 7, 0},
    {0, IDC_SAVE_AS, LAYOUT_PLACE, 423, 1, 7, 0},
    {0, IDC_SUMMARY_FRAME, LAYOUT_PLACE, 311, 1, 35, 0},
    {0, IDC_NAME_LABEL, LAYOUT_PLACE, 319, 1, 38, 0},
    {0, IDC_INPUT_NAME, LAYOUT_PLACE, 358, 1, 38, 0},
    {0, IDC_LENGTH_LABEL, LAYOUT_PLACE, 319, 1, 49, 0},
    {0, IDC_LENGTH, LAYOUT_PLACE, 358, 1, 49, 0},
    {0, IDC_MIN_LABEL, LAYOUT_PLACE, 314, 1, 70, 0},
    {0, IDC_MIN_X, LAYOUT_PLACE, 358, 1, 70, 0},
    {0, IDC_MIN_Y, LAYOUT_PLACE, 401, 1, 70, 0},
    {0, IDC_MAX_LABEL, LAYOUT_PLACE, 314, 1, 83, 0},
    {0, IDC_MAX_X, LAYOUT_PLACE, 358, 1, 83, 0},
    {0, IDC_MAX_Y, LAYOUT_PLACE, 401, 1, 83, 0},
    {0, IDC_Z_LABEL, LAYOUT_PLACE, 314, 1, 96, 0},
    {0, IDC_MIN_Z, LAYOUT_PLACE, 358, 1, 96, 0},
    {0, IDC_MAX_Z, LAYOUT_PLACE, 401, 1, 96, 0},
    {0, IDB_MINIMIZE, LAYOUT_PLACE, 427, 1, 149, 0},
    {1, FRAME_CANCEL, LAYOUT_PLACE, 437, 1, 149, 0},
    {0, IDC_VIEW, LAYOUT_PLACE, 312, 1, 149, 0},
    {0, IDB_ABOUT, LAYOUT_PLACE, 343, 0, 152, 1},
    {0, IDB_HELP, LAYOUT_PLACE, 327, 0, 152, 1},
    {0, IDC_MESSAGES, LAYOUT_PLACE, 2, 0, 220, 1},
    {0, IDC_STATUS, LAYOUT_PLACE, 9, 0, 144, 1},
    {0, IDC_ENTITIES, LAYOUT_PLACE, 186, 0, 152, 1},
    {0, IDC_ATTRIBUTES, LAYOUT_PLACE, 186, 0, 170, 1},
    {0, IDC_FILTERS, LAYOUT_PLACE, 186, 0, 188, 1},
    {0, IDC_SETTINGS, LAYOUT_PLACE, 268, 0, 152, 1},
    {0, IDC_GLYPH_POINT, LAYOUT_PLACE, 25, 0, 156, 1},
    {0, IDC_GLYPH_LINE, LAYOUT_PLACE, 25, 0, 172, 1},
    {0, IDC_GLYPH_POLYGON, LAYOUT_PLACE, 25, 0, 188, 1},
    {0, IDC_GLYPH_MULTIPATCH, LAYOUT_PLACE, 25, 0, 204, 1},
    {0, IDC_GLYPH_TEXT, LAYOUT_PLACE, 113, 0, 156, 1},
    {0, IDC_POINT, LAYOUT_PLACE, 37, 0, 155, 1},
    {0, IDC_POLYLINE, LAYOUT_PLACE, 37, 0, 171, 1},
    {0, IDC_POLYGON, LAYOUT_PLACE, 37, 0, 187, 1},
    {0, IDC_MULTIPATCH, LAYOUT_PLACE, 37, 0, 203, 1},
    {0, IDC_LABELS, LAYOUT_PLACE, 125, 0, 155, 1},
    {0, IDC_3D, LAYOUT_PLACE, 125, 0, 171, 1},
    {0, IDC_VIEWER2, LAYOUT_PLACE, 282, 0, 174, 1},
    {0, IDC_VIEW_DRAWING, LAYOUT_PLACE, 282, 0, 188, 1},
    {0, IDC_VIEW_DBF, LAYOUT_PLACE, 282, 0, 202, 1},
};

const icon_place shape_type_icon_places[5] = {
    {IDC_ICON_POINT, 5, 181, 18, 6, 0},
    {IDC_ICON_LINE, 5, 197, 18, 6, 0},
    {IDC_ICON_POLYGON, 5, 212, 18, 6, 0},
    {IDC_ICON_MULTIPATCH, 5, 227, 18, 9, 2},
    {IDC_ICON_TEXT, 93, 179, 18, 9, 0},
};

void compute_layout_origin(int enlarged, int inner_w_units, int inner_h_units, int x_shift)
{
    if (enlarged) {
        layout_origin.x = inner_w_units - 420;
        layout_origin.y = inner_h_units - 275;
    } else {
        layout_origin.x = 0;
        layout_origin.y = 24;
    }
    layout_origin.x += x_shift;
}

void layout_place_of(const layout_step &step, int *x, int *y)
{
    *x = step.x + (step.add_x ? layout_origin.x : 0);
    *y = step.y + (step.add_y ? layout_origin.y : 0);
}

const layout_step *layout_place_step(int on_frame, int id)
{
    for (const layout_step &step : main_layout_table)
        if (step.action == LAYOUT_PLACE && step.on_frame == on_frame && step.id == id)
            return &step;
    return nullptr;
}

void point_icon_box(int w, int h, icon_point *top_left, icon_point *bottom_right)
{
    int d = h - 2;
    top_left->x = (w - d) / 2;
    top_left->y = 0;
    bottom_right->x = (w - d) / 2 + d;
    bottom_right->y = d;
}

void line_icon_points(int unit1_x, int unit5_x, int unit11_x, int unit17_x, int unit5_y, icon_point points[4])
{
    // The zigzag's x values are all horizontal distances (its third and fourth point included).
    points[0] = {0, unit1_x};
    points[1] = {unit5_x, unit5_y};
    points[2] = {unit11_x, unit1_x};
    points[3] = {unit17_x, unit5_y};
}

void multipatch_icon_facets(int w, int h, icon_point facets[3][4])
{
    int p = 2 * h / 3;
    if (3 * p / 2 == h)
        --p;
    int q = p / 2;
    int c = w / 3;
    icon_point f0[4] = {{0, 0}, {0, p}, {c, p + q}, {c, q}};
    icon_point f1[4] = {{c, q}, {c, p + q}, {2 * c, p}, {2 * c, 0}};
    icon_point f2[4] = {{2 * c, 0}, {2 * c, p}, {3 * c, p + q}, {3 * c, q}};
    for (int i = 0; i < 4; ++i) {
        facets[0][i] = f0[i];
        facets[1][i] = f1[i];
        facets[2][i] = f2[i];
    }
}

void text_icon_origin(int w, int h, int text_w, int text_h, icon_point *origin)
{
    origin->x = (w - text_w) / 2;
    origin->y = (h - text_h) / 2;
}
