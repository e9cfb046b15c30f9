// The settings dialogs' test program (winelib, under Xvfb and Wine): built from the front end's own files
// (all but its entry point), it opens the entity selection and filters dialogs with their real templates
// and procedures and drives them from a thread timer inside each modal loop: control states and enable
// rules, what OK stores, what Cancel puts back, the refusals on the status line and the escape block
// around nested dialogs. The last line is "N passed, N failed"; the exit code is 0 only when nothing failed.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/entity_dialogs.h"
#include "app/startup.h"
#include "app/strings.h"
#include "app/win32/frontend.h"
#include "core/settings.h"
#include "engine/layers.h"
#include "engine/run.h"
#include "geometry/cleanup.h"
#include "resources/resource.h"
#include "tests/app/win32_test_support.h"

namespace {

bool item_checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void click(HWND dialog, int id)
{
    SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
}

void command(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

// Runs body on the dialog of that caption once it is shown.
void drive(const char *caption, std::function<void(HWND)> body)
{
    ticks = 0;
    watched = nullptr;
    std::string c = caption;
    step = [c, body]() {
        HWND dialog = FindWindowA("#32770", c.c_str());
        if (dialog == nullptr || !IsWindowVisible(dialog))
            return false;
        watched = dialog;
        body(dialog);
        // Every case ends with OK or Cancel; a dialog still shown would wait for nobody.
        if (IsWindow(dialog) && IsWindowVisible(dialog)) {
            check(false, c + ": still open, status \"" + item_text(dialog, IDC_STATUS) + "\"");
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
        return true;
    };
}

bool same_switches(const class_entity_switches_rec &a, const class_entity_switches_rec &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---------------------------------------------------------------------------------------------------------
// Entity dialogs
// ---------------------------------------------------------------------------------------------------------

void test_lines_refuse_nothing_and_cancel_keeps_switches()
{
    output_kind = KIND_LINES;
    output_settings.ShapeType = 3;
    class_entity_switches.Line[CLASS_POLYLINE] = 1;
    class_entity_switches.Polyline[CLASS_POLYLINE] = 1;
    class_entity_switches.Face3d[CLASS_POLYLINE] = 0;
    class_entity_switches.Polyfacemesh[CLASS_POLYLINE] = 0;
    const class_entity_switches_rec before = class_entity_switches;
    bool heading = false, stayed = false, status = false, edges_off = false, edges_on = false;
    drive("Entities to Translate - Lines", [&](HWND d) {
        heading = item_text(d, IDC_ENT_TITLE) == "Derive POLYLINE shapefile from these CAD entities:";
        edges_off = !item_enabled(d, IDC_ENT_VISIBLE_EDGES);
        click(d, IDC_ENT_3DFACE);
        edges_on = item_enabled(d, IDC_ENT_VISIBLE_EDGES);
        click(d, IDC_ENT_3DFACE);
        static const int kinds[] = {IDC_ENT_LINE,  IDC_ENT_ARC,   IDC_ENT_POLYLINE, IDC_ENT_HATCH,
                                    IDC_ENT_3DFACE, IDC_ENT_MESH_LINES, IDC_ENT_SOLID, IDC_ENT_TRACE,
                                    IDC_ENT_DIM_LINES};
        for (int id : kinds)
            if (item_checked(d, id))
                click(d, id);
        if (!item_checked(d, IDC_ENT_INSERT))
            click(d, IDC_ENT_INSERT);
        command(d, IDOK);
        stayed = IsWindow(d) && IsWindowVisible(d);
        status = item_text(d, IDC_STATUS) == load_string(STR_NO_PRIMARY_ENTITIES);
        command(d, IDCANCEL);
    });
    open_dialog(IDD_ENTITIES_LINES, EntLinesDlg);
    check(heading, "lines: the heading follows the shape type");
    check(edges_off && edges_on, "lines: the visible-edges box follows 3D Face");
    check(stayed && status, "lines: OK without a primary kind stays with message 190");
    check(same_switches(before, class_entity_switches), "lines: Cancel leaves the class switches unchanged");
}

void test_lines_ok_stores_the_class()
{
    output_kind = KIND_LINES;
    class_entity_switches.Arc[CLASS_POLYLINE] = 0;
    const class_entity_switches_rec before = class_entity_switches;
    drive("Entities to Translate - Lines", [&](HWND d) {
        click(d, IDC_ENT_ARC);
        command(d, IDOK);
    });
    open_dialog(IDD_ENTITIES_LINES, EntLinesDlg);
    check(class_entity_switches.Arc[CLASS_POLYLINE] == 1, "lines: OK stores a new switch");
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
    for (int shape_type : {5, 15}) {
        output_settings.ShapeType = shape_type;
        bool islands = false, after_solid = true, line_hidden = false, heading = false;
        drive("Entities to Translate - Polygons", [&](HWND d) {
            islands = item_enabled(d, IDC_ENT_ISLANDS);
            line_hidden = !item_visible(d, IDC_ENT_LINE);
            heading = item_text(d, IDC_ENT_TITLE) == load_string(shape_type == 5 ? 259 : 272);
            click(d, IDC_ENT_SOLID);
            after_solid = item_enabled(d, IDC_ENT_ISLANDS);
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
    text_settings.ExplodeTextMethod = 1;
    bool radio_off = false, method_forced = false, as_point = false;
    drive("Entities to Translate - Text Labels", [&](HWND d) {
        radio_off = !item_enabled(d, IDC_ENT_TEXT_EXPLODED);
        method_forced = text_settings.ExplodeTextMethod == 0;
        as_point = item_checked(d, IDC_ENT_TEXT_AS_POINT);
        command(d, IDCANCEL);
    });
    open_dialog(IDD_ENTITIES_TEXT, EntTextDlg);
    check(radio_off && method_forced && as_point, "text, XYZ output: the exploded radio is off and points are forced");
    check(text_settings.ExplodeTextMethod == 1, "text: Cancel restores the method");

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
    geometry_settings.nPointsCheck = 10;
    geometry_settings.nPointsCheckLong = 200;
    geometry_settings.ElimPoints = 1;
    geometry_settings.ElimPointsLong = 0;
    std::string short_caption;
    bool radios_follow = false;
    drive("Entities to Translate - Points", [&](HWND d) {
        short_caption = item_text(d, IDC_ENT_CHECK_SHORT);
        click(d, IDC_ENT_ELIM_POINTS);
        radios_follow = !item_enabled(d, IDC_ENT_CHECK_LONG);
        click(d, IDC_ENT_ELIM_POINTS);
        radios_follow = radios_follow && item_enabled(d, IDC_ENT_CHECK_LONG);
        click(d, IDC_ENT_CHECK_LONG);
        // Insert alone is enough for points.
        static const int kinds[] = {IDC_ENT_POINT, IDC_ENT_LINE, IDC_ENT_ARC, IDC_ENT_CIRCLE_CENTER,
                                    IDC_ENT_POLYLINE, IDC_ENT_HATCH, IDC_ENT_3DFACE, IDC_ENT_SOLID, IDC_ENT_TRACE};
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
        SetDlgItemTextA(d, IDC_AREA_MINX, "10");
        command(d, IDOK);
        x_status = item_text(d, IDC_STATUS);
        SetDlgItemTextA(d, IDC_AREA_MINX, "abc");
        command(d, IDOK);
        number_status = item_text(d, IDC_STATUS);
        stayed = IsWindowVisible(d) != 0;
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

void test_pens()
{
    filter_settings.TransAllPens = 0;
    for (int i = 0; i <= PEN_COUNT; ++i)
        filter_settings.pen_flags[i] = 0;
    filter_settings.pen_flags[1] = filter_settings.pen_flags[2] = filter_settings.pen_flags[4] = 1;
    std::string shown, status;
    drive("Pens to Translate", [&](HWND d) {
        shown = item_text(d, IDC_PENS_EDIT);
        SetDlgItemTextA(d, IDC_PENS_EDIT, "1-300");
        command(d, IDOK);
        status = item_text(d, IDC_STATUS);
        SetDlgItemTextA(d, IDC_PENS_EDIT, " 7 - 9 ");
        command(d, IDOK);
    });
    open_dialog(IDD_PENS, PensDlg);
    check(shown == "1,2,4", "pens: the flags shown as a range list: " + shown);
    check(status == "Pens string contained out of range pen values.  (should be 1-255)", "pens: 1-300 refused");
    check(filter_settings.pen_flags[8] == 1 && filter_settings.pen_flags[1] == 0 &&
              std::strcmp(filter_settings.Pens, "7-9") == 0,
          "pens: OK stores the flags and the text");
}

void test_layers()
{
    if (!alloc_layer_tables(3)) {
        check(false, "layers: no memory for the fixture");
        return;
    }
    layer_count = 3;
    const char *names[] = {"Roads", "Hidden", "Water"};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(layer_table[i].name, sizeof layer_table[i].name, "%s", names[i]);
        layer_table[i].on = i != 1;
        layer_table[i].translate = 1;
        layer_table[i].index = i;
    }
    layer_table_loaded = 1;
    struct {
        int button;
        int value;
    } cases[] = {{IDC_LAYERS_SELECT_ALL, 0}, {IDC_LAYERS_MATCH, 1}};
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
    free_layer_tables();
}

// Esc closes the Filters dialog again once a sub-dialog of it has closed.
void test_filters_escape_block()
{
    int inside_filters = -1, inside_region = -1, after_region = -1;
    drive("Filters", [&](HWND d) {
        inside_filters = escape_block;
        // The region dialog opens from a button: its own step runs inside its modal loop.
        ticks = 0;
        step = nullptr;
        std::function<void(HWND)> region_body = [&](HWND r) {
            inside_region = escape_block;
            command(r, IDCANCEL);
        };
        drive("Region to Translate", region_body);
        command(d, IDC_FILTER_REGION);
        after_region = escape_block;
        command(d, IDCANCEL);
    });
    set_escape_block(1);
    open_sub_dialog(main_window_state.hidden, IDD_FILTERS, FiltersDlg, 214);
    check(inside_filters == 0 && inside_region == 0, "filters: Esc is let through in Filters and Region");
    check(after_region == 0, "filters: after Region closes, Esc still closes Filters");
    check(escape_block == 1, "filters: the main window's block is back afterwards");
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (!start_test_frontend(instance))
        return 1;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, tick);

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
                 {"filters", test_filters_escape_block}};
    for (const auto &c : cases) {
        std::printf("# %s\n", c.name);
        std::fflush(stdout);
        c.run();
    }

    KillTimer(nullptr, timer);
    return finish_test_frontend();
}
