// Dialog units and window geometry of the Win32 front end, as plain arithmetic: the base units measured at
// start-up, the conversions between dialog units and pixels, the two height rules of ResizeMainWindow and
// the desktop checks of saved window positions. No window system here; app/win32/dialogs.cpp calls it.
#ifndef PLANDOR_APP_DIALOG_UNITS_H
#define PLANDOR_APP_DIALOG_UNITS_H

// ---------------------------------------------------------------------------------------------------------
// Records and program-wide state
// ---------------------------------------------------------------------------------------------------------

// Pixels per 4 horizontal and per 8 vertical dialog units.
struct dialog_base_units_rec {
    int measured_x;  // the measured pair (dlg_units_to_pixels)
    int measured_y;
    int mover_x;     // the pair the control movers use (dlg_units_to_pixels_alt, pixels_to_dlg_units)
    int mover_y;
};
extern dialog_base_units_rec dialog_base_units;

// A rectangle in pixels: left, top, right, bottom (right and bottom outside).
struct pixel_rect {
    int left;
    int top;
    int right;
    int bottom;
};

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Puts both pairs back to their start values 16, 16 and 16, 8. Tests call it first.
void dialog_units_reset();
// Sets both pairs from a dialog of template_w x template_h units whose client area is client_w x client_h
// pixels. A measured 0 keeps the pair's start value (a zero base unit cannot be divided by). 1 when both
// axes were measured, 0 when a start value was kept.
int measure_dialog_units(int client_w, int client_h, int template_w, int template_h);
// Dialog units to pixels with the measured pair, rounded half up.
void dlg_units_to_pixels(int x, int y, int *px, int *py);
// The same with the movers' pair.
void dlg_units_to_pixels_alt(int x, int y, int *px, int *py);
// Pixels to dialog units with the movers' pair, rounded half up.
void pixels_to_dlg_units(int px, int py, int *x, int *y);

// The factor rule of ResizeMainWindow: for 0.1 < factor < 5.0 the new height trunc(height x factor) into
// *new_height and 1; otherwise 0 and *new_height = height.
int resize_height_by_factor(double factor, int height, int *new_height);
// The gap rule: the pixels to leave below the message box for factor <= 0.05 (trunc(-factor); 0 becomes 8),
// or -1 when the window keeps its height (a larger factor, a gap of 1, a negative gap, 501 or more).
int message_box_gap(double factor);
// The new window height of the gap rule: the message box's bottom plus the gap, measured from the window's
// top; -1 when the window already ends at most 20 pixels below the box (or the gap rule does not apply).
int window_height_for_gap(double factor, int box_bottom, int window_top, int window_bottom);

// 1 when the window rect (moved to x, y with its size) would end inside the desktop; a negative x or y
// (no saved position) gives 0.
int position_restorable(int x, int y, const pixel_rect &window, const pixel_rect &desktop);
// 1 when the window lies wholly on the desktop, so that its position may be saved.
int position_savable(const pixel_rect &window, const pixel_rect &desktop);

#endif
