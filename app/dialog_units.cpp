// Dialog units and window geometry (see dialog_units.h).
#include "app/dialog_units.h"

dialog_base_units_rec dialog_base_units = {16, 16, 16, 8};

namespace {

// trunc(v + 0.5): rounds the non-negative values of the conversions half up, cutting toward zero below.
int round_half_up(double v)
{
    return static_cast<int>(v + 0.5);
}

} // namespace

void dialog_units_reset()
{
    dialog_base_units = {16, 16, 16, 8};
}

int measure_dialog_units(int client_w, int client_h, int template_w, int template_h)
{
    int x = template_w > 0 ? round_half_up(client_w * 4.0 / template_w) : 0;
    int y = template_h > 0 ? round_half_up(client_h * 8.0 / template_h) : 0;
    int measured = 1;
    if (x > 0) {
        dialog_base_units.measured_x = dialog_base_units.mover_x = x;
    } else {
        measured = 0;
    }
    if (y > 0) {
        dialog_base_units.measured_y = dialog_base_units.mover_y = y;
    } else {
        measured = 0;
    }
    return measured;
}

void dlg_units_to_pixels(int x, int y, int *px, int *py)
{
    *px = round_half_up(x * dialog_base_units.measured_x / 4.0);
    *py = round_half_up(y * dialog_base_units.measured_y / 8.0);
}

void dlg_units_to_pixels_alt(int x, int y, int *px, int *py)
{
    *px = round_half_up(x * dialog_base_units.mover_x / 4.0);
    *py = round_half_up(y * dialog_base_units.mover_y / 8.0);
}

void pixels_to_dlg_units(int px, int py, int *x, int *y)
{
    *x = round_half_up(px * 4.0 / dialog_base_units.mover_x);
    *y = round_half_up(py * 8.0 / dialog_base_units.mover_y);
}

int resize_height_by_factor(double factor, int height, int *new_height)
{
    *new_height = height;
    if (!(factor > 0.1 && factor < 5.0))
        return 0;
    *new_height = static_cast<int>(height * factor);
    return 1;
}

int message_box_gap(double factor)
{
    // Above 0.05 the factor rule (or nothing) applies: the box is only stretched, the height stays.
    if (factor > 0.05)
        return -1;
    int n = static_cast<int>(-factor);
    if (n < 0 || n == 1 || n >= 501)
        return -1;
    return n == 0 ? 8 : n;
}

int window_height_for_gap(double factor, int box_bottom, int window_top, int window_bottom)
{
    int gap = message_box_gap(factor);
    if (gap < 0)
        return -1;
    if (box_bottom <= window_bottom && window_bottom - box_bottom <= 20)
        return -1;
    return box_bottom + gap - window_top;
}

int position_restorable(int x, int y, const pixel_rect &window, const pixel_rect &desktop)
{
    if (x < 0 || y < 0)
        return 0;
    int w = window.right - window.left;
    int h = window.bottom - window.top;
    return x + w <= desktop.right && y + h <= desktop.bottom ? 1 : 0;
}

int position_savable(const pixel_rect &window, const pixel_rect &desktop)
{
    return window.left >= 0 && window.top >= 0 && window.right <= desktop.right &&
                   window.bottom <= desktop.bottom
               ? 1
               : 0;
}
