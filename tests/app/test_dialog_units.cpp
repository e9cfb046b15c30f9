// Dialog units: the measured base units (a zero keeps the start value), the conversions rounded half up,
// the two height rules of ResizeMainWindow and the desktop checks of saved window positions.
#include <gtest/gtest.h>

#include "app/dialog_units.h"

namespace {

TEST(DialogUnits, ConversionsRoundHalfUpWithTheMeasuredPair)
{
    dialog_units_reset();
    measure_dialog_units(8 * 336 / 4, 16 * 224 / 8, 336, 224); // base units 8 and 16
    struct {
        int x, y, px, py;
    } cases[] = {{10, 10, 20, 20}, {3, 0, 6, 0}, {1, 1, 2, 2}, {0, 3, 0, 6}};
    for (const auto &c : cases) {
        int px, py;
        dlg_units_to_pixels(c.x, c.y, &px, &py);
        EXPECT_EQ(px, c.px) << c.x;
        EXPECT_EQ(py, c.py) << c.y;
    }
    // 3 units at base 9 are 6.75 pixels: 7, not the 6 an integer division would give.
    measure_dialog_units(9 * 336 / 4, 16 * 224 / 8, 336, 224);
    int px, py;
    dlg_units_to_pixels(3, 0, &px, &py);
    EXPECT_EQ(px, 7);
    dlg_units_to_pixels_alt(3, 0, &px, &py);
    EXPECT_EQ(px, 7);
    int x, y;
    pixels_to_dlg_units(7, 16, &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 8);
}

TEST(DialogUnits, MeasurementRoundsAndAZeroClientKeepsTheStartValues)
{
    dialog_units_reset();
    EXPECT_EQ(measure_dialog_units(505, 393, 336, 224), 1);
    EXPECT_EQ(dialog_base_units.measured_x, 6);  // 505 * 4 / 336 = 6.01
    EXPECT_EQ(dialog_base_units.measured_y, 14); // 393 * 8 / 224 = 14.04
    EXPECT_EQ(dialog_base_units.mover_x, 6);
    EXPECT_EQ(dialog_base_units.mover_y, 14);

    dialog_units_reset();
    EXPECT_EQ(measure_dialog_units(0, 0, 336, 224), 0);
    EXPECT_EQ(dialog_base_units.measured_x, 16);
    EXPECT_EQ(dialog_base_units.measured_y, 16);
    EXPECT_EQ(dialog_base_units.mover_y, 8);
    // The movers can still convert back without dividing by zero.
    int x, y;
    pixels_to_dlg_units(32, 16, &x, &y);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 16);
}

TEST(DialogUnits, ResizeRulesAsTheirDecisionTable)
{
    struct {
        double factor;
        int resized;    // the factor rule scales the height
        int height;     // of a 600-pixel window
        int gap;        // the gap rule's pixels, -1 none
    } cases[] = {
        {1.25, 1, 750, -1}, {0.1, 0, 600, -1}, {5.0, 0, 600, -1}, {2.0, 1, 1200, -1},
        {0.05, 0, 600, 8},  {0.0, 0, 600, 8},  {-1.0, 0, 600, -1}, {-40.0, 0, 600, 40},
        {-500.0, 0, 600, 500}, {-501.0, 0, 600, -1}, {-0.5, 0, 600, 8},
    };
    for (const auto &c : cases) {
        int height;
        EXPECT_EQ(resize_height_by_factor(c.factor, 600, &height), c.resized) << c.factor;
        EXPECT_EQ(height, c.height) << c.factor;
        EXPECT_EQ(message_box_gap(c.factor), c.gap) << c.factor;
    }
}

TEST(DialogUnits, GapRuleHeightensOnlyAWindowThatEndsFarBelowTheBox)
{
    // Window from 100 to 900, message box ending at 700: 700 + 8 - 100.
    EXPECT_EQ(window_height_for_gap(0.0, 700, 100, 900), 608);
    EXPECT_EQ(window_height_for_gap(-40.0, 700, 100, 900), 640);
    // Already ending at most 20 pixels below the box: unchanged.
    EXPECT_EQ(window_height_for_gap(0.0, 880, 100, 900), -1);
    EXPECT_EQ(window_height_for_gap(0.0, 900, 100, 900), -1);
    // A box that reaches below the window: the window grows to show it.
    EXPECT_EQ(window_height_for_gap(0.0, 950, 100, 900), 858);
    // A factor above 0.05 never changes the height here.
    EXPECT_EQ(window_height_for_gap(1.25, 700, 100, 900), -1);
}

TEST(DialogUnits, SavedPositionsAreUsedAndKeptOnlyOnTheDesktop)
{
    const pixel_rect desktop = {0, 0, 1024, 768};
    const pixel_rect window = {10, 10, 610, 410}; // 600 x 400
    EXPECT_EQ(position_restorable(100, 100, window, desktop), 1);
    EXPECT_EQ(position_restorable(424, 368, window, desktop), 1);   // ends exactly at the edge
    EXPECT_EQ(position_restorable(700, 100, window, desktop), 0);   // half off to the right
    EXPECT_EQ(position_restorable(100, 500, window, desktop), 0);   // half off below
    EXPECT_EQ(position_restorable(-1, 100, window, desktop), 0);    // no saved position
    EXPECT_EQ(position_savable(window, desktop), 1);
    EXPECT_EQ(position_savable({-5, 10, 595, 410}, desktop), 0);
    EXPECT_EQ(position_savable({500, 500, 1100, 900}, desktop), 0);
}

} // namespace
