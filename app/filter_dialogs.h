// Rules of the filters dialogs: the region's number checks and the widening of the extents, the clip-mode
// captions by output kind, the layer list's sort order and the TransAllLayers choice, and the pens text
// applied without losing the selection it replaces.
#ifndef PLANDOR_APP_FILTER_DIALOGS_H
#define PLANDOR_APP_FILTER_DIALOGS_H

#include "engine/layers.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

// Results of area_dlg_check.
enum area_check_result : int {
    AREA_OK = 0,
    AREA_NOT_A_NUMBER = 1,   // "Range value must be a number"
    AREA_X_ORDER = 2,        // minx not below maxx
    AREA_Y_ORDER = 3,        // miny not below maxy
};

// Results of layers_trans_all_value besides the TransAllLayers values 0, 1 and 2.
constexpr int LAYERS_NONE_CHECKED = -1;

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// A region edit's text as a number: the whole text (blanks around it allowed) must be one finite number.
// 1, or 0 with *value untouched.
int area_parse_value(const char *text, double *value);
// Checks the four edits (maxx, maxy, minx, miny) and on success puts their numbers into values in that
// order; area_check_result.
int area_dlg_check(const char *const texts[4], double values[4]);
// The status text of a refused check; "" for AREA_OK.
const char *area_check_message(int result);
// The value an Extents edit should show: its printed value, moved out by 1e-6 when the printing rounded it
// inside the extent (a minimum above extent, a maximum below it).
double area_extents_widen(const char *printed, double extent, int is_maximum);
// The caption of clip-mode button 117 (mode 2) or 119 (mode 3) for an output kind; null keeps the template's.
const char *area_clip_caption(int output_kind, int mode);
// 1 when clip-mode button of mode (1..3) is shown for the output kind: none for points and text labels,
// modes 2 and 3 alone for polygons and multipatches.
int area_clip_mode_shown(int output_kind, int mode);

// The order of the layer list when its column header is clicked: by name without regard to case (column
// 0) or the visible layers first (column 1); ties keep table order. 1 when a goes before b.
int layer_row_before(const layer_rec &a, const layer_rec &b, int column);
// 1 when the layer is on and not frozen (the "on" of the list's status column).
int layer_visible(const layer_rec &layer);
// TransAllLayers for the rows' check boxes: 0 every row, 1 exactly the visible layers, 2 any other choice;
// LAYERS_NONE_CHECKED when no row is checked.
int layers_trans_all_value(const layer_rec *layers, const int *checked, int count);

// Parses the pens text into pen_flags (indexed 1..255) only when the whole text is valid, so a refused text
// keeps the selection. 1 accepted, 0 refused.
int pens_dlg_apply(const char *text, int *pen_flags);

#endif
