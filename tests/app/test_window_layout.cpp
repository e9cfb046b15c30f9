// The main window's furniture as data: the placement table with its origin (the default, an enlarged
// window, xShiftTopControls), the places of the output-class icons, and the icons' geometry.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "app/window_layout.h"
#include "resources/resource.h"

namespace {

TEST(WindowLayout, DefaultOriginPlacesSaveAndTheMessageBox)
{
    compute_layout_origin(0, 0, 0, 0);
    struct {
        int id, x, y;
    } cases[] = {{IDC_SAVE, 312, 7},   {IDC_SAVE_AS, 423, 7}, {IDC_MESSAGES, 2, 244}, {IDC_STATUS, 9, 168},
                 {IDC_ENTITIES, 186, 176}, {IDC_SETTINGS, 268, 176}, {IDB_HELP, 327, 176}, {IDB_ABOUT, 343, 176},
                 {IDC_POINT, 37, 179}, {IDC_MULTIPATCH, 37, 227}, {IDC_GLYPH_TEXT, 113, 180}, {IDC_VIEW, 312, 149}};
    for (const auto &c : cases) {
        const layout_step *step = layout_place_step(0, c.id);
        ASSERT_NE(step, nullptr) << c.id;
        int x, y;
        layout_place_of(*step, &x, &y);
        EXPECT_EQ(x, c.x) << c.id;
        EXPECT_EQ(y, c.y) << c.id;
    }
    const layout_step *cancel = layout_place_step(1, 2);
    ASSERT_NE(cancel, nullptr);
    int x, y;
    layout_place_of(*cancel, &x, &y);
    EXPECT_EQ(x, 437);
    EXPECT_EQ(y, 149);
}

TEST(WindowLayout, XShiftMovesOnlyTheControlsPlacedFromX)
{
    compute_layout_origin(0, 0, 0, 0);
    int before_x[MAIN_LAYOUT_STEPS], before_y[MAIN_LAYOUT_STEPS];
    for (int i = 0; i < MAIN_LAYOUT_STEPS; ++i)
        layout_place_of(main_layout_table[i], &before_x[i], &before_y[i]);
    compute_layout_origin(0, 0, 0, 10);
    int moved = 0;
    for (int i = 0; i < MAIN_LAYOUT_STEPS; ++i) {
        const layout_step &step = main_layout_table[i];
        if (step.action != LAYOUT_PLACE)
            continue;
        int x, y;
        layout_place_of(step, &x, &y);
        EXPECT_EQ(x - before_x[i], step.add_x ? 10 : 0) << step.id;
        EXPECT_EQ(y, before_y[i]) << step.id;
        moved += step.add_x;
    }
    // The top row, the summary, View, Minimize and the frame's Cancel.
    EXPECT_EQ(moved, 19);
}

TEST(WindowLayout, EnlargedWindowTakesTheOriginFromItsInnerSize)
{
    compute_layout_origin(1, 470, 340, 5);
    EXPECT_EQ(layout_origin.x, 55);
    EXPECT_EQ(layout_origin.y, 65);
    int x, y;
    layout_place_of(*layout_place_step(0, IDC_MESSAGES), &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 285);
    compute_layout_origin(0, 470, 340, 0);
    EXPECT_EQ(layout_origin.x, 0);
    EXPECT_EQ(layout_origin.y, 24);
}

TEST(WindowLayout, EveryTemplateControlIsPlacedOnce)
{
    std::set<std::pair<int, int>> placed;
    for (const layout_step &step : main_layout_table)
        if (step.action == LAYOUT_PLACE) {
            EXPECT_TRUE(placed.insert({step.on_frame, step.id}).second) << step.id << " placed twice";
        }
    for (int id : {IDC_SAVE, IDC_SAVE_AS, IDC_SUMMARY_FRAME, IDC_NAME_LABEL, IDC_INPUT_NAME, IDC_LENGTH_LABEL,
                   IDC_LENGTH, IDC_MIN_LABEL, IDC_MIN_X, IDC_MIN_Y, IDC_MAX_LABEL, IDC_MAX_X, IDC_MAX_Y, IDC_Z_LABEL,
                   IDC_MIN_Z, IDC_MAX_Z, IDC_VIEW, IDC_MESSAGES, IDC_STATUS, IDC_ENTITIES, IDC_ATTRIBUTES,
                   IDC_FILTERS, IDC_SETTINGS, IDC_GLYPH_POINT, IDC_GLYPH_LINE, IDC_GLYPH_POLYGON,
                   IDC_GLYPH_MULTIPATCH, IDC_GLYPH_TEXT, IDC_POINT, IDC_POLYLINE, IDC_POLYGON, IDC_MULTIPATCH,
                   IDC_LABELS, IDC_3D, IDC_VIEWER2, IDC_VIEW_DRAWING, IDC_VIEW_DBF, IDB_MINIMIZE, IDB_HELP, IDB_ABOUT})
        EXPECT_TRUE(placed.count({0, id})) << id << " is not placed";
}

TEST(WindowLayout, IconGeometry)
{
    // Point: a disc of h - 2 centred at the top of 27 x 9.
    icon_point a, b;
    point_icon_box(27, 9, &a, &b);
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(b.x, 17);
    EXPECT_EQ(b.y, 7);
    // Line: every x is a horizontal distance.
    icon_point line[4];
    line_icon_points(2, 8, 17, 26, 10, line);
    EXPECT_EQ(line[0].x, 0);
    EXPECT_EQ(line[0].y, 2);
    EXPECT_EQ(line[1].x, 8);
    EXPECT_EQ(line[1].y, 10);
    EXPECT_EQ(line[2].x, 17);
    EXPECT_EQ(line[2].y, 2);
    EXPECT_EQ(line[3].x, 26);
    EXPECT_EQ(line[3].y, 10);
    // Multipatch: p = 2h/3, lowered by 1 when 3p/2 equals h; q = p/2; c = w/3.
    struct {
        int w, h, p, q, c;
    } cases[] = {{27, 15, 9, 4, 9}, {27, 12, 7, 3, 9}, {27, 16, 10, 5, 9}, {30, 14, 9, 4, 10}, {29, 18, 11, 5, 9}};
    for (const auto &c : cases) {
        icon_point f[3][4];
        multipatch_icon_facets(c.w, c.h, f);
        EXPECT_EQ(f[0][1].y, c.p) << c.h;
        EXPECT_EQ(f[0][3].y, c.q) << c.h;
        EXPECT_EQ(f[0][2].y, c.p + c.q) << c.h;
        EXPECT_EQ(f[1][0].x, c.c) << c.w;
        EXPECT_EQ(f[2][2].x, 3 * c.c) << c.w;
        // The facets meet: each one starts where the last ended.
        EXPECT_EQ(f[1][0].x, f[0][3].x);
        EXPECT_EQ(f[2][0].x, f[1][3].x);
    }
    icon_point origin;
    text_icon_origin(27, 14, 21, 10, &origin);
    EXPECT_EQ(origin.x, 3);
    EXPECT_EQ(origin.y, 2);
}

TEST(WindowLayout, IconsStandOutsideTheOrigin)
{
    const int ids[] = {IDC_ICON_POINT, IDC_ICON_LINE, IDC_ICON_POLYGON, IDC_ICON_MULTIPATCH, IDC_ICON_TEXT};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(shape_type_icon_places[i].id, ids[i]);
    EXPECT_EQ(shape_type_icon_places[3].extra_w, 2);
    EXPECT_EQ(shape_type_icon_places[3].h, 9);
    EXPECT_EQ(shape_type_icon_places[4].x, 93);
}

} // namespace
