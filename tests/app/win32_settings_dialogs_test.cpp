// The settings dialogs' test program (winelib, under Xvfb and Wine): built from the front end's own files
// (all but its entry point), it opens the entity selection, filters, Settings and XYZ settings dialogs with
// their real templates and procedures and drives them from a thread timer inside each modal loop: control
// states and enable rules, what OK stores and writes, what Cancel puts back, the refusals on the status line
// and the escape block around nested dialogs. The last line is "N passed, N failed"; the exit code is 0 only when nothing failed.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/entity_dialogs.h"
#include "app/settings_rules.h"
#include "app/startup.h"
#include "app/strings.h"
#include "app/win32/frontend.h"
#include "core/profile.h"
#include "core/settings.h"
#include "engine/drawing.h"
#include "engine/layers.h"
#include "engine/projection.h"
#include "engine/run.h"
#include "geometry/cleanup.h"
#include "resources/resource.h"
#include "resources/settings_resource.h"
#include "tests/app/win32_test_support.h"
#include "tests/support/dxf_builder.h"

namespace {

// A three-state box in its grey state counts as not checked here, as only BST_CHECKED passes.
bool item_checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// BM_CLICK makes the button act as if pressed: an automatic check box flips and the dialog gets
// its BN_CLICKED. The message is sent, not posted, so the dialog has already applied its enable
// rules when click() returns, and the next line of a test can read the outcome.
void click(HWND dialog, int id)
{
    SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
}

// Sends a button's WM_COMMAND straight to the dialog procedure, with notification code 0 and no
// control handle. The button itself is not involved, so its enabled state plays no part. The call
// returns once the procedure has finished; if the command opens another modal dialog, that is only
// after the nested dialog has closed.
void command(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

// Runs body on the dialog of that caption once it is shown.
void drive(const char *caption, std::function<void(HWND)> body)
{
    // The tick count and the watched window belong to one wait for one dialog, so both start
    // afresh before the new step is put in place.
    ticks = 0;
    watched = nullptr;
    // drive() returns before the dialog exists, so the step holds its own copies of the caption
    // and the body. What a body captures by reference is the test's own locals; they stay alive
    // because the same test function then blocks in the call that opens the dialog.
    std::string c = caption;
    step = [c, body]() {
        // #32770 is the window class Windows gives its standard dialogs. FindWindow compares the
        // whole caption, so "Settings" does not match a longer title. Until the dialog is found
        // and visible the step answers false and is tried again at a later tick.
        HWND dialog = FindWindowA("#32770", c.c_str());
        if (dialog == nullptr || !IsWindowVisible(dialog))
            return false;
        watched = dialog;
        body(dialog);
        // Every case ends with OK or Cancel; a dialog still shown would wait for nobody.
        if (IsWindow(dialog) && IsWindowVisible(dialog)) {
            // EndDialog hides a dialog at once, but the window is destroyed only when its modal
            // loop gets control back. A closed dialog can therefore still be a window here, and
            // visibility tells the two apart. The status text goes into the failure message
            // because it usually holds the refusal that kept the dialog open.
            check(false, c + ": still open, status \"" + item_text(dialog, IDC_STATUS) + "\"");
            // Ends the modal loop in which the test function is waiting, so that its remaining
            // checks still run and report. It is posted so that the step can return first.
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
        return true;
    };
}

// Compares the whole record byte by byte, so a switch of another kind or class that changed by
// mistake is noticed as well as the ones a test sets.
bool same_switches(const class_entity_switches_rec &a, const class_entity_switches_rec &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---------------------------------------------------------------------------------------------------------
// Entity dialogs
// ---------------------------------------------------------------------------------------------------------

void test_lines_refuse_nothing_and_cancel_keeps_switches()
{
    // The fixture has Line and Polyline on, while 3D faces and polyface meshes are off, so that
    // the visible-edges box can be seen disabled first and enabled after the click on 3D Face.
    output_kind = KIND_LINES;
    output_settings.ShapeType = 3;
    class_entity_switches.Line[CLASS_POLYLINE] = 1;
    class_entity_switches.Polyline[CLASS_POLYLINE] = 1;
    class_entity_switches.Face3d[CLASS_POLYLINE] = 0;
    class_entity_switches.Polyfacemesh[CLASS_POLYLINE] = 0;
    // A full copy, taken after the fixture is in place and before the dialog opens; the comparison
    // after Cancel is made against it.
    const class_entity_switches_rec before = class_entity_switches;
    bool heading = false, stayed = false, status = false, edges_off = false, edges_on = false;
    drive("Entities to Translate - Lines", [&](HWND d) {
        heading = item_text(d, IDC_ENT_TITLE) == "Derive POLYLINE shapefile from these CAD entities:";
        edges_off = !item_enabled(d, IDC_ENT_VISIBLE_EDGES);
        // The first click turns 3D Face on so that the dependent box can be read in that state;
        // the second turns it off again.
        click(d, IDC_ENT_3DFACE);
        edges_on = item_enabled(d, IDC_ENT_VISIBLE_EDGES);
        click(d, IDC_ENT_3DFACE);
        static const int kinds[] = {IDC_ENT_LINE,  IDC_ENT_ARC,   IDC_ENT_POLYLINE, IDC_ENT_HATCH,
                                    IDC_ENT_3DFACE, IDC_ENT_MESH_LINES, IDC_ENT_SOLID, IDC_ENT_TRACE,
                                    IDC_ENT_DIM_LINES};
        // A click flips a box, so only the checked ones are clicked. Clicking without looking
        // would turn on the kinds that were off, and OK would then be accepted.
        for (int id : kinds)
            if (item_checked(d, id))
                click(d, id);
        // Insert is deliberately left on: it is not a primary kind for lines, so OK must still
        // refuse. For points the same choice is enough, as the points case shows.
        if (!item_checked(d, IDC_ENT_INSERT))
            click(d, IDC_ENT_INSERT);
        // The refusal has to be read between OK and Cancel, while the dialog is still open with
        // its message on the status line.
        command(d, IDOK);
        stayed = IsWindow(d) && IsWindowVisible(d);
        status = item_text(d, IDC_STATUS) == load_string(STR_NO_PRIMARY_ENTITIES);
        command(d, IDCANCEL);
    });
    // The step was set up beforehand because this call does not return until the dialog has
    // closed. By then the body has run in the dialog's message loop and filled the flags tested
    // below. They start at values that fail, so a body that did not run cannot pass these checks.
    open_dialog(IDD_ENTITIES_LINES, EntLinesDlg);
    check(heading, "lines: the heading follows the shape type");
    check(edges_off && edges_on, "lines: the visible-edges box follows 3D Face");
    check(stayed && status, "lines: OK without a primary kind stays with message 190");
    check(same_switches(before, class_entity_switches), "lines: Cancel leaves the class switches unchanged");
}

void test_lines_ok_stores_the_class()
{
    // The shape type is not set here; it keeps the 3 given by the case before, so the cases depend
    // on their order in WinMain's table.
    output_kind = KIND_LINES;
    class_entity_switches.Arc[CLASS_POLYLINE] = 0;
    const class_entity_switches_rec before = class_entity_switches;
    drive("Entities to Translate - Lines", [&](HWND d) {
        click(d, IDC_ENT_ARC);
        command(d, IDOK);
    });
    open_dialog(IDD_ENTITIES_LINES, EntLinesDlg);
    check(class_entity_switches.Arc[CLASS_POLYLINE] == 1, "lines: OK stores a new switch");
    // Each switch is an array with one entry per entity class. The polygon entry is compared with
    // its earlier value to show that OK wrote to the polyline entry and not to a neighbouring one.
    check(class_entity_switches.Arc[CLASS_POLYGON] == before.Arc[CLASS_POLYGON], "lines: other classes untouched");
}

void test_polygonz_has_no_islands_check()
{
    output_kind = KIND_POLYGONS;
    class_entity_switches.Polyline[CLASS_POLYGON] = 1;
    class_entity_switches.Face3d[CLASS_POLYGON] = 0;
    class_entity_switches.Polyfacemesh[CLASS_POLYGON] = 0;
    class_entity_switches.Solid[CLASS_POLYGON] = 0;
    class_entity_switches.Trace[CLASS_POLYGON] = 0;
    polygon_settings.IslandsCheck = 0;
    // In the shapefile format 5 is a plain polygon and 15 is a polygon with Z values. The area
    // kinds that could switch the islands box off are cleared above, so for 5 the box starts
    // enabled, while for 15 it must be disabled from the start.
    for (int shape_type : {5, 15}) {
        output_settings.ShapeType = shape_type;
        // after_solid starts as true, the failing value, because its check wants false. The other
        // flags start as false for the same reason.
        bool islands = false, after_solid = true, line_hidden = false, heading = false;
        drive("Entities to Translate - Polygons", [&](HWND d) {
            islands = item_enabled(d, IDC_ENT_ISLANDS);
            line_hidden = !item_visible(d, IDC_ENT_LINE);
            heading = item_text(d, IDC_ENT_TITLE) == load_string(shape_type == 5 ? 259 : 272);
            click(d, IDC_ENT_SOLID);
            after_solid = item_enabled(d, IDC_ENT_ISLANDS);
            // For type 5 the second click on Solid turns it off, which enables the islands box
            // again, and the click on that box changes its setting from 0. Without this there
            // would be nothing for Cancel to undo. For type 15 the box is disabled, so the clicks
            // are left out.
            if (shape_type == 5) {
                click(d, IDC_ENT_SOLID);
                click(d, IDC_ENT_ISLANDS);
            }
            command(d, IDCANCEL);
        });
        open_dialog(IDD_ENTITIES_POLYGONS, EntPolygonsDlg);
        std::string t = "polygons (type " + std::to_string(shape_type) + "): ";
        check(islands == (shape_type == 5), t + "the islands box is enabled for plain polygons only");
        check(!after_solid, t + "a solid turns the islands box off");
        check(line_hidden, t + "the Line box is hidden");
        check(heading, t + "the heading");
    }
    check(polygon_settings.IslandsCheck == 0, "polygons: Cancel puts IslandsCheck back");
}

void test_text_dialog_with_xyz_output()
{
    output_kind = KIND_TEXT_LABELS;
    output_settings.SaveFileType = SAVE_XYZ;
    // Starts at 1, the exploded method, which XYZ output does not allow, so that the change to 0
    // made by the dialog can be seen.
    text_settings.ExplodeTextMethod = 1;
    bool radio_off = false, method_forced = false, as_point = false;
    drive("Entities to Translate - Text Labels", [&](HWND d) {
        radio_off = !item_enabled(d, IDC_ENT_TEXT_EXPLODED);
        // Reads the setting itself while the dialog is open: the dialog changes it on opening and
        // does not wait for OK. That is why Cancel has something to put back, which is checked
        // below.
        method_forced = text_settings.ExplodeTextMethod == 0;
        as_point = item_checked(d, IDC_ENT_TEXT_AS_POINT);
        command(d, IDCANCEL);
    });
    open_dialog(IDD_ENTITIES_TEXT, EntTextDlg);
    check(radio_off && method_forced && as_point, "text, XYZ output: the exploded radio is off and points are forced");
    check(text_settings.ExplodeTextMethod == 1, "text: Cancel restores the method");

    // The second half repeats the dialog with Shapefile output, where the exploded radio is
    // allowed. It starts at method 0, so the 1 found afterwards comes from the click and OK.
    output_settings.SaveFileType = SAVE_SHAPEFILE;
    text_settings.ExplodeTextMethod = 0;
    bool blank_off = false;
    drive("Entities to Translate - Text Labels", [&](HWND d) {
        click(d, IDC_ENT_TEXT_EXPLODED);
        blank_off = !item_enabled(d, IDC_ENT_BLANK_TEXT);
        command(d, IDOK);
    });
    open_dialog(IDD_ENTITIES_TEXT, EntTextDlg);
    check(text_settings.ExplodeTextMethod == 1 && blank_off, "text, Shapefile: the exploded radio sets the method");
}

void test_points_ring_and_insert_alone()
{
    output_kind = KIND_POINTS;
    output_settings.ShapeType = 1;
    // The two sizes differ so that the ring's size shows which radio was used: the short one
    // stands for 10 points, the long one for 200. Elimination is on and the short radio is chosen
    // at the start.
    geometry_settings.nPointsCheck = 10;
    geometry_settings.nPointsCheckLong = 200;
    geometry_settings.ElimPoints = 1;
    geometry_settings.ElimPointsLong = 0;
    std::string short_caption;
    bool radios_follow = false;
    drive("Entities to Translate - Points", [&](HWND d) {
        short_caption = item_text(d, IDC_ENT_CHECK_SHORT);
        // One click turns elimination off, when the long radio must be disabled; the next turns it
        // on, when it must be enabled. The two readings are joined with "and", so a radio stuck in
        // either state fails. Elimination ends switched on, which lets the long radio be clicked.
        click(d, IDC_ENT_ELIM_POINTS);
        radios_follow = !item_enabled(d, IDC_ENT_CHECK_LONG);
        click(d, IDC_ENT_ELIM_POINTS);
        radios_follow = radios_follow && item_enabled(d, IDC_ENT_CHECK_LONG);
        click(d, IDC_ENT_CHECK_LONG);
        // Insert alone is enough for points.
        static const int kinds[] = {IDC_ENT_POINT, IDC_ENT_LINE, IDC_ENT_ARC, IDC_ENT_CIRCLE_CENTER,
                                    IDC_ENT_POLYLINE, IDC_ENT_HATCH, IDC_ENT_3DFACE, IDC_ENT_SOLID, IDC_ENT_TRACE};
        // As in the lines case, a box is clicked only when it is checked, so that every listed
        // kind ends up off whatever the switches held before.
        for (int id : kinds)
            if (item_checked(d, id))
                click(d, id);
        if (!item_checked(d, IDC_ENT_INSERT_POINT))
            click(d, IDC_ENT_INSERT_POINT);
        screenshot("entities_points");
        command(d, IDOK);
    });
    open_dialog(IDD_ENTITIES_POINTS, EntPointsDlg);
    check(short_caption == "Check against last 10 points.", "points: the short radio's caption: " + short_caption);
    check(radios_follow, "points: the radios follow the elimination box");
    check(geometry_settings.ElimPointsLong == 1, "points: the long radio sets ElimPointsLong");
    // The size of 200 is nPointsCheckLong, taken because the long radio was clicked; the short one
    // would have given 10. The pointer is tested too, so a size without memory behind it fails.
    check(recent_points.size == 200 && recent_points.points != nullptr, "points: OK sizes the ring for 200 points");
    check(class_entity_switches.Insert[CLASS_POINT] == 1 && class_entity_switches.Point[CLASS_POINT] == 0,
          "points: Insert alone is accepted and stored");
}

// ---------------------------------------------------------------------------------------------------------
// Filters
// ---------------------------------------------------------------------------------------------------------

void test_region()
{
    output_kind = KIND_POLYGONS;
    area_settings.WholeArea = 0;
    // A square from 0 to 10 in both directions, so each wrong entry typed below breaks one rule on
    // its own.
    area_settings.minx = 0;
    area_settings.miny = 0;
    area_settings.maxx = 10;
    area_settings.maxy = 10;
    area_settings.ClippingMethodPolygon = 2;
    std::string x_status, number_status, caption;
    bool stayed = false, clip_hidden = false;
    drive("Region to Translate", [&](HWND d) {
        clip_hidden = !item_visible(d, IDC_AREA_CLIP) && item_visible(d, IDC_AREA_INCLUDE);
        caption = item_text(d, IDC_AREA_EXCLUDE);
        // The new minimum equals the maximum of 10. The rule wants the maximum to be strictly
        // greater, so this empty range is refused as well as a reversed one.
        SetDlgItemTextA(d, IDC_AREA_MINX, "10");
        command(d, IDOK);
        // Each status is copied before the next OK, because the next refusal writes its own
        // message over it.
        x_status = item_text(d, IDC_STATUS);
        SetDlgItemTextA(d, IDC_AREA_MINX, "abc");
        command(d, IDOK);
        number_status = item_text(d, IDC_STATUS);
        stayed = IsWindowVisible(d) != 0;
        // With -5 the range is valid again, as -5 is below 10. The same dialog then accepts OK,
        // which shows that the two refusals did not leave it stuck.
        SetDlgItemTextA(d, IDC_AREA_MINX, "-5");
        click(d, IDC_AREA_EXCLUDE);
        screenshot("region_polygons");
        command(d, IDOK);
    });
    open_dialog(IDD_AREA, AreaDlg);
    check(x_status == "Maximum X value must be greater than minimum X value", "region: minx = maxx refused: " + x_status);
    check(number_status == "Range value must be a number" && stayed, "region: letters refused");
    check(clip_hidden, "region, polygons: only the include and exclude modes");
    check(caption == "Exclude complete polygon if any portion is outside region", "region: polygon caption");
    check(area_settings.minx == -5 && area_settings.ClippingMethodPolygon == 3,
          "region: OK stores the region and the polygon clip mode");

    // The starting point is what the first half stored: minx -5 and clip mode 3. The body then
    // changes the whole-area choice, a limit and the clip mode, and the byte comparison after
    // Cancel covers every member of the record.
    area_settings_rec before = area_settings;
    drive("Region to Translate", [&](HWND d) {
        click(d, IDC_AREA_WHOLE);
        SetDlgItemTextA(d, IDC_AREA_MAXX, "99");
        click(d, IDC_AREA_INCLUDE);
        command(d, IDCANCEL);
    });
    open_dialog(IDD_AREA, AreaDlg);
    check(std::memcmp(&before, &area_settings, sizeof before) == 0, "region: Cancel leaves the region as it was");
}

// The pen flags are indexed by pen number, so pen 1 is at index 1, and the loop runs up to and
// including PEN_COUNT. The dialog turns flags into a text on opening and the text back into flags
// on OK; both directions are tested.
void test_pens()
{
    filter_settings.TransAllPens = 0;
    for (int i = 0; i <= PEN_COUNT; ++i)
        filter_settings.pen_flags[i] = 0;
    // Pens 1 and 2 are neighbours but must be shown as "1,2": a run of two is not written as a
    // range.
    filter_settings.pen_flags[1] = filter_settings.pen_flags[2] = filter_settings.pen_flags[4] = 1;
    std::string shown, status;
    drive("Pens to Translate", [&](HWND d) {
        shown = item_text(d, IDC_PENS_EDIT);
        SetDlgItemTextA(d, IDC_PENS_EDIT, "1-300");
        command(d, IDOK);
        status = item_text(d, IDC_STATUS);
        // The blanks are there on purpose: OK must accept them and store the text without them, as
        // "7-9".
        SetDlgItemTextA(d, IDC_PENS_EDIT, " 7 - 9 ");
        command(d, IDOK);
    });
    open_dialog(IDD_PENS, PensDlg);
    check(shown == "1,2,4", "pens: the flags shown as a range list: " + shown);
    check(status == "Pens string contained out of range pen values.  (should be 1-255)", "pens: 1-300 refused");
    // Pen 8 is not written out in "7-9", so its flag shows that the range was expanded. Pen 1 was
    // on before, so its 0 shows that the new list replaces the old one and is not added to it.
    check(filter_settings.pen_flags[8] == 1 && filter_settings.pen_flags[1] == 0 &&
              std::strcmp(filter_settings.Pens, "7-9") == 0,
          "pens: OK stores the flags and the text");
}

void test_layers()
{
    // The case fills the global layer table by hand. Without memory for it there is nothing to
    // write to, so the case records a failure and leaves before touching an entry.
    if (!alloc_layer_tables(3)) {
        check(false, "layers: no memory for the fixture");
        return;
    }
    layer_count = 3;
    const char *names[] = {"Roads", "Hidden", "Water"};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(layer_table[i].name, sizeof layer_table[i].name, "%s", names[i]);
        // Only the middle layer, "Hidden", is switched off, while all three start as translated.
        // Matching the layers' on state must therefore clear exactly one translate flag, that of
        // entry 1.
        layer_table[i].on = i != 1;
        layer_table[i].translate = 1;
        layer_table[i].index = i;
    }
    // Marks the table filled above as loaded, since no drawing is read in this case.
    layer_table_loaded = 1;
    struct {
        int button;
        int value;
    } cases[] = {{IDC_LAYERS_SELECT_ALL, 0}, {IDC_LAYERS_MATCH, 1}};
    // The order matters: Match comes last, and the check of the translate flags after the loop
    // reads what it left. Select All gives TransAllLayers 0 and Match gives 1.
    for (const auto &c : cases) {
        drive("CAD Layers to Translate", [&](HWND d) {
            command(d, c.button);
            command(d, IDOK);
        });
        open_dialog(IDD_LAYERS, LayersDlg);
        check(TransAllLayers == c.value, "layers: TransAllLayers " + std::to_string(c.value));
    }
    check(layer_table[1].translate == 0 && layer_table[0].translate == 1, "layers: OK sets the translate flags");
    std::string status;
    int rows = 0;
    // The third opening covers both remaining outcomes. With every row cleared, OK is refused;
    // then row 0 alone is checked and OK is accepted. One layer out of three is neither all of
    // them nor the match with the on state, so TransAllLayers becomes 2.
    drive("CAD Layers to Translate", [&](HWND d) {
        rows = ListView_GetItemCount(GetDlgItem(d, IDC_LAYERS_LIST));
        screenshot("layers");
        command(d, IDC_LAYERS_CLEAR_ALL);
        command(d, IDOK);
        status = item_text(d, IDC_STATUS);
        ListView_SetCheckState(GetDlgItem(d, IDC_LAYERS_LIST), 0, TRUE);
        command(d, IDOK);
    });
    open_dialog(IDD_LAYERS, LayersDlg);
    check(rows == 3, "layers: one row per layer");
    check(status == "At least 1 Layer must be selected", "layers: none checked is refused");
    check(TransAllLayers == 2, "layers: another choice gives 2");
    // Released only now, as each opening above works on these tables.
    free_layer_tables();
}

// Esc closes the Filters dialog again once a sub-dialog of it has closed.
void test_filters_escape_block()
{
    // The value -1 is neither of the block's two states, 0 and 1, so a body that did not run is
    // noticed.
    int inside_filters = -1, inside_region = -1, after_region = -1;
    drive("Filters", [&](HWND d) {
        inside_filters = escape_block;
        // The region dialog opens from a button: its own step runs inside its modal loop.
        ticks = 0;
        // The step that is running belongs to Filters. It is cleared and replaced by one for
        // Region before the button command is sent, because that command does not return until
        // Region has closed. The timer goes on ticking in Region's own loop and finds the new step
        // there.
        step = nullptr;
        std::function<void(HWND)> region_body = [&](HWND r) {
            inside_region = escape_block;
            command(r, IDCANCEL);
        };
        drive("Region to Translate", region_body);
        command(d, IDC_FILTER_REGION);
        // Runs after Region's modal loop has ended, with Filters still open. The value must be 0,
        // as Filters had it: an opener that set 1 on closing, and did not put back what it had
        // found, would leave Esc blocked here.
        after_region = escape_block;
        command(d, IDCANCEL);
    });
    // Stands for the main window's state before it opens a dialog. The call below goes through
    // open_sub_dialog, not open_dialog, because that opener is what lifts the block and puts it
    // back.
    set_escape_block(1);
    open_sub_dialog(main_window_state.hidden, IDD_FILTERS, FiltersDlg, 214);
    check(inside_filters == 0 && inside_region == 0, "filters: Esc is let through in Filters and Region");
    check(after_region == 0, "filters: after Region closes, Esc still closes Filters");
    check(escape_block == 1, "filters: the main window's block is back afterwards");
}

// ---------------------------------------------------------------------------------------------------------
// Settings and XYZ settings
// ---------------------------------------------------------------------------------------------------------

// Chooses a list entry as the user does: the selection, then the notification the list sends its dialog.
void choose(HWND dialog, int id, int position)
{
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    // Windows sends no CBN_SELCHANGE for a selection made with CB_SETCURSEL. Without this message
    // the list would show the new entry while the dialog neither stored it nor updated the
    // controls that depend on it.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The position counts from 0. With nothing selected the list answers CB_ERR, which is -1, the
// value the zone tests start from, so an empty selection fails there too.
int selected(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

// A key of the program settings file as it is on disk now, "<none>" when absent.
std::string ini_key(const char *section, const char *key)
{
    profile_set_file(ini_file_path);
    profile_set_section(section);
    char text[64];
    profile_get_string(key, "<none>", text, sizeof text);
    // The file and the section are shared by all profile calls. The section goes back to "plndr"
    // so that a look into "Projection" does not redirect calls made later.
    profile_set_section("plndr");
    return text;
}

// The program settings file without [Projection], and with the [plndr] keys of the dialog at known values.
void settings_fixture()
{
    profile_set_file(ini_file_path);
    profile_delete_section("Projection");
    profile_set_section("plndr");
    profile_put_int("UCS", 0);
    profile_put_int("Degrees", 1);
    profile_put_int("CoordsOffset", 0);
    profile_put_string("xCoordOffset", nullptr);
    profile_flush(ini_file_path);
    // The settings in memory are set as well as the file, because the dialog's opening state is
    // checked against them and earlier cases have changed several of them.
    projection_settings.SupportProjections = 1;
    projection_settings.Projection = 0;
    projection_settings.ProjDefault = 0;
    projection_settings.Unit = 1;
    projection_settings.UTMZone = -1;
    geometry_settings.UCS = 0;
    geometry_settings.Degrees = 1;
    geometry_settings.BaseDir = 0;
    geometry_settings.CoordsOffset = 0;
    geometry_settings.xCoordOffset = 0;
    geometry_settings.yCoordOffset = 0;
    output_settings.SaveFileType = SAVE_SHAPEFILE;
    output_settings.BlankingFormat = 1;
    // Set to 1 so that both outcomes can be told apart: OK with XYZ output must turn it into 0,
    // and Cancel must leave the 1.
    text_settings.ExplodeTextMethod = 1;
}

void test_settings_ok_writes_its_keys()
{
    settings_fixture();
    bool shown = false, hidden = false, xyz_off = false, subtype_off = false, xyz_on = false, unit_off = false;
    bool unit_on = false, zone_on = false, offsets_off = false, offsets_on = false;
    drive("Settings", [&](HWND d) {
        // This first block of readings is taken before anything is chosen, so it records the
        // states that follow from the fixture: Shapefile output, no projection and no offset.
        shown = item_visible(d, IDC_SET_PROJECTION) && item_visible(d, IDC_SET_UNIT) &&
                item_visible(d, IDC_SET_ZONE) && item_visible(d, IDC_SET_PROJ_DEFAULT) &&
                item_visible(d, IDC_SET_PROJECTION_GROUP);
        hidden = !item_visible(d, IDC_SET_SUGGEST);
        xyz_off = !item_enabled(d, IDC_SET_XYZ);
        subtype_off = !item_enabled(d, IDC_SET_SUBTYPE) && !item_enabled(d, IDC_SET_SUBTYPE_LABEL);
        unit_off = !item_enabled(d, IDC_SET_UNIT) && !item_enabled(d, IDC_SET_ZONE);
        offsets_off = !item_enabled(d, IDC_SET_OFFSET_X) && !item_enabled(d, IDC_SET_OFFSET_Y_LABEL);
        screenshot("settings");
        choose(d, IDC_SET_FORMAT, SAVE_XYZ);
        xyz_on = item_enabled(d, IDC_SET_XYZ);
        // Entry 2 of this list is UTM and is stored as -2. Unit and zone are enabled by this
        // choice.
        choose(d, IDC_SET_PROJECTION, 2);
        unit_on = item_enabled(d, IDC_SET_UNIT);
        zone_on = item_enabled(d, IDC_SET_ZONE);
        choose(d, IDC_SET_ZONE, 5);
        // The unit is chosen after the projection on purpose: choosing a projection can set the
        // unit itself, which would overwrite a 7 chosen earlier.
        choose(d, IDC_SET_UNIT, 7);
        click(d, IDC_SET_UCS);
        click(d, IDC_SET_RADIANS);
        // The offset box comes before the two texts, since it starts off and its fields are
        // disabled until it is on.
        click(d, IDC_SET_OFFSET);
        offsets_on = item_enabled(d, IDC_SET_OFFSET_X) && item_enabled(d, IDC_SET_OFFSET_Y_LABEL);
        SetDlgItemTextA(d, IDC_SET_OFFSET_X, "12.5");
        // The C library's number conversion accepts "nan" as a number, so a test for mere
        // conversion would let it through. The dialog must refuse it and keep the fixture's 0.
        SetDlgItemTextA(d, IDC_SET_OFFSET_Y, "nan");
        command(d, IDOK);
    });
    open_sub_dialog(main_window_state.hidden, IDD_SETTINGS, SettingsDlg, 270);
    check(shown && hidden, "settings: the projection controls are shown, Suggest is hidden");
    check(xyz_off && subtype_off && unit_off && offsets_off, "settings: the opening enable states");
    check(xyz_on && unit_on && zone_on && offsets_on, "settings: XYZ, UTM and the offset box enable their controls");
    const projection_settings_rec &p = projection_settings;
    check(output_settings.SaveFileType == SAVE_XYZ, "settings: the format list sets SaveFileType");
    check(text_settings.ExplodeTextMethod == 0, "settings: OK with XYZ output sets ExplodeTextMethod to 0");
    check(p.Projection == -2 && p.UTMZone == 5 && p.Unit == 7,
          "settings: OK turns the list position into the projection value and takes zone and unit");
    check(geometry_settings.UCS == 1 && geometry_settings.Degrees == 0 && geometry_settings.CoordsOffset == 1,
          "settings: the boxes and radios set their settings");
    check(geometry_settings.xCoordOffset == 12.5 && geometry_settings.yCoordOffset == 0.0,
          "settings: the offsets are read, \"nan\" keeps the previous one");
    check(ini_key("Projection", "UTMZone") == "5" && ini_key("Projection", "Unit") == "7" &&
              ini_key("Projection", "ProjDefault") == "0",
          "settings: OK writes Unit, UTMZone and ProjDefault");
    check(ini_key("Projection", "Projection") == "<none>", "settings: with ProjDefault off, Projection is not written");
    check(ini_key("plndr", "UCS") == "1" && ini_key("plndr", "Degrees") == "0" &&
              ini_key("plndr", "CoordsOffset") == "1" && ini_key("plndr", "xCoordOffset") == "12.5",
          "settings: OK writes the [plndr] keys and the offsets");
}

void test_settings_cancel_puts_everything_back()
{
    settings_fixture();
    // Replaces the fixture's 0, so that choosing UTM below, which stands for -2, moves away from
    // another projection and Cancel has to bring -3 back.
    projection_settings.Projection = -3;
    const projection_settings_rec p0 = projection_settings;
    const geometry_settings_rec g0 = geometry_settings;
    bool subtype_on = false, inside = false;
    drive("Settings", [&](HWND d) {
        choose(d, IDC_SET_FORMAT, SAVE_BLANKING);
        subtype_on = item_enabled(d, IDC_SET_SUBTYPE);
        // The fixture's BlankingFormat of 1 appears as list position 0: the position and the
        // stored value are not the same number.
        inside = selected(d, IDC_SET_SUBTYPE) == 0;
        choose(d, IDC_SET_SUBTYPE, 1);
        choose(d, IDC_SET_PROJECTION, 2); // no drawing: the unit becomes metres
        choose(d, IDC_SET_UNIT, 9);
        click(d, IDC_SET_PROJ_DEFAULT);
        click(d, IDC_SET_UCS);
        click(d, IDC_SET_ANGLE_BASE);
        click(d, IDC_SET_OFFSET);
        command(d, IDCANCEL);
    });
    open_sub_dialog(main_window_state.hidden, IDD_SETTINGS, SettingsDlg, 270);
    check(subtype_on && inside, "settings: Surfer Blanking enables the sub-type list, Blank Inside selected");
    // A reference to the live settings, while p0 is the copy made before the dialog opened; the
    // comparison needs one of each.
    const projection_settings_rec &p = projection_settings;
    check(output_settings.SaveFileType == SAVE_SHAPEFILE && output_settings.BlankingFormat == 1,
          "settings: Cancel puts back the format and the sub-type");
    check(p.Projection == p0.Projection && p.ProjDefault == p0.ProjDefault && p.Unit == p0.Unit &&
              p.UTMZone == p0.UTMZone,
          "settings: Cancel puts back the projection, its default, unit and zone");
    check(geometry_settings.UCS == g0.UCS && geometry_settings.BaseDir == g0.BaseDir &&
              geometry_settings.CoordsOffset == g0.CoordsOffset,
          "settings: Cancel puts back the boxes and radios");
    check(text_settings.ExplodeTextMethod == 1, "settings: Cancel leaves the text method");
    // The fixture removed ProjDefault and wrote UCS as 0. Although both boxes were clicked, the
    // file must still hold exactly that.
    check(ini_key("Projection", "ProjDefault") == "<none>" && ini_key("plndr", "UCS") == "0",
          "settings: Cancel writes nothing");
}

// Nothing of the projection is offered while projections are not supported.
void test_settings_without_projections()
{
    settings_fixture();
    // Comes after the fixture, which switches projection support on.
    projection_settings.SupportProjections = 0;
    bool hidden = false, moved_up = false;
    drive("Settings", [&](HWND d) {
        hidden = !item_visible(d, IDC_SET_PROJECTION) && !item_visible(d, IDC_SET_UNIT) &&
                 !item_visible(d, IDC_SET_ZONE) && !item_visible(d, IDC_SET_PROJ_DEFAULT);
        RECT ok, group, client;
        GetWindowRect(GetDlgItem(d, IDOK), &ok);
        GetWindowRect(GetDlgItem(d, IDC_SET_PROJECTION_GROUP), &group);
        GetClientRect(d, &client);
        // GetWindowRect answers in screen coordinates but GetClientRect counts from the dialog's
        // own corner. The client rectangle is moved to the screen, as two points, so that it can
        // be compared with the buttons.
        MapWindowPoints(d, nullptr, reinterpret_cast<POINT *>(&client), 2);
        // The projection group is hidden but still has a rectangle, which serves as the mark. OK
        // must start no more than 12 pixels below its top and lie inside the client area with less
        // than 30 pixels beneath it, so a dialog that moved its buttons but kept its full height
        // fails.
        moved_up = ok.top <= group.top + 12 && ok.bottom < client.bottom && client.bottom - ok.bottom < 30;
        screenshot("settings_without_projections");
        command(d, IDOK);
    });
    open_sub_dialog(main_window_state.hidden, IDD_SETTINGS, SettingsDlg, 270);
    check(hidden, "settings: the projection controls stay hidden without projection support");
    check(moved_up, "settings: without projections the buttons take the group's place");
    check(ini_key("Projection", "UTMZone") == "<none>", "settings: no [Projection] keys without projection support");
}

// A drawing with the projection block: UTM zone 59 south in US survey feet.
void use_projection_drawing()
{
    dxf_builder b;
    // The block is defined before the insert that refers to it by name; the values that matter are
    // the attributes on that insert.
    b.begin_block("_INFO_PROJECTION", 0, 0, 0, 2);
    b.end_block();
    b.line(0, 0, 0, 1, 1, 0);
    // UTM zones are 6 degrees wide and count from 180 west. A longitude of 173 lies 353 degrees
    // east of that; 353 / 6 is 58.8, so it falls in the 59th zone, and "South" gives 59S.
    b.insert("_INFO_PROJECTION", 0, 0, 0, {{"PROJ", "UTM"}, {"LON_0", "173"}, {"HEMI", "South"}, {"UNITS", "us-ft"}});
    std::string path = std::string(data_folder_path) + "info_projection.dxf";
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::string text = b.ascii();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // The test hands over only the path and opens no drawing itself; the Settings dialog gets to
    // the block from there.
    std::snprintf(drawing_input_path, PATH_SIZE, "%s", path.c_str());
}

void test_zone_suggested_once_per_drawing()
{
    settings_fixture();
    // Clears what the rules remember from earlier openings, so that the next one counts as the
    // first for this drawing.
    settings_rules_reset();
    use_projection_drawing();
    projection_settings.Projection = -2;
    // Zone 3 stands for the user's own choice. It differs from the drawing's zone, so each reading
    // below shows which of the two the dialog offered.
    projection_settings.UTMZone = 3;
    int zone_first = -1, unit_first = -1, zone_second = -1, zone_third = -1;
    drive("Settings", [&](HWND d) {
        // Both lists are read before anything is chosen, so the values come from the opening
        // alone.
        zone_first = selected(d, IDC_SET_ZONE);
        unit_first = selected(d, IDC_SET_UNIT);
        command(d, IDCANCEL);
    });
    open_sub_dialog(main_window_state.hidden, IDD_SETTINGS, SettingsDlg, 270);
    check(zone_first == 118 && unit_first == 14, "suggestion: the drawing's block gives zone 59S and US survey feet");
    check(projection_settings.UTMZone == 3 && projection_settings.Unit == 1,
          "suggestion: Cancel puts back the zone and the unit");
    // Cancel above put back zone 3, and the drawing has not changed. The dialog must therefore
    // show 3 now and not suggest again, even though the first suggestion was not accepted.
    drive("Settings", [&](HWND d) {
        zone_second = selected(d, IDC_SET_ZONE);
        choose(d, IDC_SET_ZONE, 7);
        command(d, IDOK);
    });
    open_sub_dialog(main_window_state.hidden, IDD_SETTINGS, SettingsDlg, 270);
    check(zone_second == 3, "suggestion: a second opening for the same drawing keeps the user's zone");
    check(projection_settings.UTMZone == 7, "suggestion: OK takes the chosen zone");
    // Another drawing (the drawing reset) is suggested for again.
    if (run_hooks.forget_drawing_selections)
        run_hooks.forget_drawing_selections();
    // The stored zone is 7 by now, so a selection of 118 can only come from asking the drawing's
    // block again.
    drive("Settings", [&](HWND d) {
        zone_third = selected(d, IDC_SET_ZONE);
        command(d, IDCANCEL);
    });
    open_sub_dialog(main_window_state.hidden, IDD_SETTINGS, SettingsDlg, 270);
    check(zone_third == 118, "suggestion: after the drawing reset the block is asked again");
    // Closes the drawing that the dialog's suggestion needed and clears the path, which
    // settings_fixture() does not do; the later case that opens Settings would otherwise still
    // have this drawing.
    close_drawing();
    drawing_input_path[0] = '\0';
}

void test_xyz_decimal_places_and_examples()
{
    // Each setting starts at a value other than the one chosen below, so every comparison after OK
    // shows a real change.
    output_settings.DecimalPlaces = 6;
    output_settings.DataFormat = 0;
    output_settings.XYZFileHeader = 1;
    output_settings.EntHdrFormat = 0;
    output_settings.xyzExtension = 0;
    std::string first_line, status_17, status_abc, header_off_line, last_line, same_line, explanation, move_line;
    bool stayed_17 = false, stayed_abc = false, white = false, plain = false;
    drive("XYZ Output Format", [&](HWND d) {
        first_line = item_text(d, IDC_XYZ_LINE0);
        HDC dc = GetDC(d);
        // Asks the dialog for its colours as a static control does before painting: the device
        // context and the control go in, and the brush for the background comes back. This tests
        // the choice without reading pixels. The example lines have consecutive ids, so + 3 is the
        // fourth.
        white = SendMessageA(d, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_XYZ_ATTRIB_LINE0 + 3))) ==
                reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        plain = SendMessageA(d, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_XYZ_DESCRIPTION))) !=
                reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        ReleaseDC(d, dc);
        screenshot("xyz_settings");
        // The header starts on, so this click turns it off. The example loses its first line, the
        // others move up by one and the sixth, at + 5, becomes empty.
        click(d, IDC_XYZ_HEADER);
        header_off_line = item_text(d, IDC_XYZ_LINE0);
        last_line = item_text(d, IDC_XYZ_LINE0 + 5);
        // Entry 1 of this list is stored as EntHdrFormat 2, as the check after OK shows; position
        // and value differ here too.
        choose(d, IDC_XYZ_ATTRIB_LINE, 1);
        same_line = item_text(d, IDC_XYZ_ATTRIB_LINE0);
        explanation = item_text(d, IDC_XYZ_EXPLANATION);
        // The data format is changed only after the header example has been read, because it
        // rewrites the same example lines.
        choose(d, IDC_XYZ_DATA_FORMAT, 1);
        move_line = item_text(d, IDC_XYZ_LINE0);
        choose(d, IDC_XYZ_EXTENSION, 1);
        // One above the highest allowed value, 16, which is itself accepted further down; together
        // they fix the limit exactly.
        SetDlgItemTextA(d, IDC_XYZ_DECIMALS, "17");
        command(d, IDC_XYZ_OK);
        stayed_17 = IsWindowVisible(d) != 0;
        status_17 = item_text(d, IDC_STATUS);
        // Both refusals give the same message. Without clearing it, the text left by "17" would
        // make the check for "abc" pass even if nothing had been reported.
        SetDlgItemTextA(d, IDC_STATUS, "");
        SetDlgItemTextA(d, IDC_XYZ_DECIMALS, "abc");
        command(d, IDC_XYZ_OK);
        stayed_abc = IsWindowVisible(d) != 0;
        status_abc = item_text(d, IDC_STATUS);
        SetDlgItemTextA(d, IDC_XYZ_DECIMALS, "16");
        command(d, IDC_XYZ_OK);
    });
    open_sub_dialog(main_window_state.hidden, IDD_XYZ_SETTINGS, XYZSettingsDlg, 270);
    const std::string refusal = "Decimal Places must be in range 0-16";
    check(first_line == "_X,_Y,_Z", "xyz: with the header the example starts with the field names");
    check(white && plain, "xyz: the example lines stand on white, the descriptions do not");
    check(header_off_line == load_string(440) && last_line.empty(), "xyz: without the header the lines move up");
    check(same_line == load_string(514) && explanation == load_string(513), "xyz: the same-line attribute example");
    check(move_line == load_string(445), "xyz: the move/draw example");
    check(stayed_17 && status_17 == refusal, "xyz: 17 decimals are refused with message 121");
    check(stayed_abc && status_abc == refusal, "xyz: \"abc\" is refused with message 121");
    // The typed number must also reach the ready-made number formats; storing DecimalPlaces alone
    // would leave the output at the old precision.
    check(output_settings.DecimalPlaces == 16 && std::strstr(number_formats[0], "16") != nullptr,
          "xyz: 16 is taken and the number formats rebuilt: " + std::string(number_formats[0]));
    check(output_settings.DataFormat == 1 && output_settings.EntHdrFormat == 2 && output_settings.XYZFileHeader == 0 &&
              output_settings.xyzExtension == 1,
          "xyz: OK keeps the list choices");
}

// Esc (IDCANCEL) and the close box cancel, as the dialog's own Cancel does; none of them writes a decimal.
void test_xyz_escape_and_close_box()
{
    // The 0 is no control id; it marks the turn that uses the close box.
    const int closers[] = {IDC_XYZ_CANCEL, IDCANCEL, 0};
    for (int closer : closers) {
        // Set again in every turn, so that a way of closing that fails to put a value back cannot
        // spoil the turns after it.
        output_settings.DataFormat = 0;
        output_settings.EntHdrFormat = 0;
        output_settings.ChainLines = 0;
        output_settings.DecimalPlaces = 6;
        bool closed = false;
        drive("XYZ Output Format", [&](HWND d) {
            choose(d, IDC_XYZ_DATA_FORMAT, 1);
            choose(d, IDC_XYZ_ATTRIB_LINE, 1);
            click(d, IDC_XYZ_CHAIN);
            SetDlgItemTextA(d, IDC_XYZ_DECIMALS, "3");
            if (closer == 0) {
                // The close box: the dialog manager posts IDCANCEL, which the next messages deliver.
                SendMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0);
                MSG m;
                // The step delivers the dialog's waiting messages itself, since the modal loop
                // cannot go on until the step returns. Without this the cancel would still be in
                // the queue when the dialog's visibility is read below.
                while (PeekMessageA(&m, d, 0, 0, PM_REMOVE))
                    DispatchMessageA(&m);
            } else {
                command(d, closer);
            }
            // A closed dialog is at least hidden by now, though its window may last until the
            // modal loop ends.
            closed = !IsWindow(d) || !IsWindowVisible(d);
        });
        open_sub_dialog(main_window_state.hidden, IDD_XYZ_SETTINGS, XYZSettingsDlg, 270);
        std::string how = closer == IDC_XYZ_CANCEL ? "Cancel" : closer == IDCANCEL ? "Esc" : "the close box";
        check(closed, "xyz: " + how + " closes the dialog");
        check(output_settings.DataFormat == 0 && output_settings.EntHdrFormat == 0 && output_settings.ChainLines == 0 &&
                  output_settings.DecimalPlaces == 6,
              "xyz: " + how + " puts the values back");
    }
}

// The Settings dialog opens the XYZ dialog from its button, which is enabled for XYZ output only.
void test_settings_opens_xyz()
{
    settings_fixture();
    // Has to follow the fixture, which sets Shapefile output, for which the XYZ button is
    // disabled.
    output_settings.SaveFileType = SAVE_XYZ;
    bool opened = false;
    drive("Settings", [&](HWND d) {
        ticks = 0;
        // The same exchange as in the Filters case: the step for the inner dialog must be in place
        // before the button command, which returns only when that dialog has closed. The Cancel
        // for Settings is sent after that.
        step = nullptr;
        std::function<void(HWND)> xyz_body = [&](HWND x) {
            opened = true;
            command(x, IDCANCEL);
        };
        drive("XYZ Output Format", xyz_body);
        command(d, IDC_SET_XYZ);
        command(d, IDCANCEL);
    });
    open_sub_dialog(main_window_state.hidden, IDD_SETTINGS, SettingsDlg, 270);
    check(opened, "settings: XYZ Settings opens the XYZ dialog");
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (!start_test_frontend(instance))
        return 1;
    // A timer without a window belongs to the thread, and its callback runs from whatever message
    // loop the thread is in, including the one inside a modal dialog. Windows picks the id, so the
    // returned value is needed to stop it.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, tick);

    // The cases share the global settings and run in this order. Some build on what an earlier one
    // left, so moving or removing an entry can change another one's starting state.
    const struct {
        const char *name;
        void (*run)();
    } cases[] = {{"lines refusal", test_lines_refuse_nothing_and_cancel_keeps_switches},
                 {"lines OK", test_lines_ok_stores_the_class},
                 {"polygons", test_polygonz_has_no_islands_check},
                 {"text", test_text_dialog_with_xyz_output},
                 {"points", test_points_ring_and_insert_alone},
                 {"region", test_region},
                 {"pens", test_pens},
                 {"layers", test_layers},
                 {"filters", test_filters_escape_block},
                 {"settings OK", test_settings_ok_writes_its_keys},
                 {"settings Cancel", test_settings_cancel_puts_everything_back},
                 {"settings without projections", test_settings_without_projections},
                 {"zone suggestion", test_zone_suggested_once_per_drawing},
                 {"xyz decimals", test_xyz_decimal_places_and_examples},
                 {"xyz escape", test_xyz_escape_and_close_box},
                 {"settings opens xyz", test_settings_opens_xyz}};
    for (const auto &c : cases) {
        std::printf("# %s\n", c.name);
        // Flushed before the case starts, so that if a case hangs or crashes, its name is already
        // in the output.
        std::fflush(stdout);
        c.run();
    }

    KillTimer(nullptr, timer);
    return finish_test_frontend();
}
