// The main window's furniture as data: the placement table of its controls in dialog units with the origin
// that ResizeMainWindow and xShiftTopControls move, the places of the five output-class icons, and the
// geometry of those icons in pixels. app/win32/furniture.cpp walks the table and paints the icons.
#ifndef PLANDOR_APP_WINDOW_LAYOUT_H
#define PLANDOR_APP_WINDOW_LAYOUT_H

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

enum layout_action : int {
    LAYOUT_SIZE = 0,      // the control's size becomes (x, y)
    LAYOUT_GROW = 1,      // (x, y) is added to the control's size
    LAYOUT_SHIFT = 2,     // the control moves by (x, y)
    LAYOUT_PLACE = 3,     // the control's top-left corner goes to (x, y), plus the origin where marked
};

// One step of the layout, in dialog units.
struct layout_step {
    int on_frame;    // 1: a control of the open-file dialog itself (its frame window), 0: of the template
    int id;          // control id
    int action;      // layout_action
    int x;           // value or position
    int add_x;       // LAYOUT_PLACE: 1 when the origin's X is added to x
    int y;
    int add_y;       // LAYOUT_PLACE: 1 when the origin's Y is added to y
};

constexpr int MAIN_LAYOUT_STEPS = 49;
extern const layout_step main_layout_table[MAIN_LAYOUT_STEPS];

// The origin added to the placements (dialog units).
struct layout_origin_rec {
    int x;
    int y;
};
extern layout_origin_rec layout_origin;

// The five output-class icons: id and place in dialog units (these do not follow the origin).
struct icon_place {
    int id;
    int x, y;       // top-left corner
    int w, h;       // size
    int extra_w;    // pixels added to the width
};
extern const icon_place shape_type_icon_places[5];

// A point in pixels.
struct icon_point {
    int x;
    int y;
};

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// The origin: after an enlargement by the factor rule, the frame window's inner size in units minus 420 and
// 275; otherwise (0, 24); then xShiftTopControls is added to X.
void compute_layout_origin(int enlarged, int inner_w_units, int inner_h_units, int x_shift);
// The target of a LAYOUT_PLACE step with the origin in force.
void layout_place_of(const layout_step &step, int *x, int *y);
// The step that places control id of the template (or of the frame window); null when the table has none.
const layout_step *layout_place_step(int on_frame, int id);

// The point icon: a disc of diameter h - 2 centred horizontally at the top; its bounding box.
void point_icon_box(int w, int h, icon_point *top_left, icon_point *bottom_right);
// The line icon: the four points of its zigzag from the pixel sizes of 1, 5, 11, 17 horizontal units and 5
// vertical units (all x values are horizontal units).
void line_icon_points(int unit1_x, int unit5_x, int unit11_x, int unit17_x, int unit5_y, icon_point points[4]);
// The multipatch icon: three quadrilaterals of four points each in a w x h box.
void multipatch_icon_facets(int w, int h, icon_point facets[3][4]);
// The text icon: where "Abc" of extent text_w x text_h starts so that it is centred in w x h.
void text_icon_origin(int w, int h, int text_w, int text_h, icon_point *origin);

#endif
