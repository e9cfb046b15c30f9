// Win32 front end: the five entity selection dialogs. Each edits dialog_entity_switches (stored back on OK
// only) and a few class options directly (put back on Cancel); the checks and enable rules are
// app/entity_dialogs.cpp.
#include "app/win32/frontend.h"

#include <cstdio>

#include "app/entity_dialogs.h"
#include "app/help.h"
#include "app/strings.h"
#include "core/settings.h"
#include "resources/resource.h"

namespace {

// A check box of a dialog and the switch it shows.
struct switch_box {
    int id;
    int index;
};

const switch_box points_boxes[] = {
    {IDC_ENT_POINT, ENT_POINT},   {IDC_ENT_LINE, ENT_LINE},         {IDC_ENT_ARC, ENT_ARC},
    {IDC_ENT_CIRCLE_CENTER, ENT_CIRCLE_CENTER}, {IDC_ENT_POLYLINE, ENT_POLYLINE}, {IDC_ENT_HATCH, ENT_HATCH},
    {IDC_ENT_3DFACE, ENT_3DFACE}, {IDC_ENT_SOLID, ENT_SOLID},       {IDC_ENT_TRACE, ENT_TRACE},
    {IDC_ENT_INSERT_POINT, ENT_INSERT}, {0, 0}};
const switch_box lines_boxes[] = {
    {IDC_ENT_LINE, ENT_LINE},     {IDC_ENT_ARC, ENT_ARC},         {IDC_ENT_POLYLINE, ENT_POLYLINE},
    {IDC_ENT_HATCH, ENT_HATCH},   {IDC_ENT_3DFACE, ENT_3DFACE},   {IDC_ENT_MESH_LINES, ENT_POLYFACEMESH},
    {IDC_ENT_SOLID, ENT_SOLID},   {IDC_ENT_TRACE, ENT_TRACE},     {IDC_ENT_DIM_LINES, ENT_DIM},
    {IDC_ENT_INSERT, ENT_INSERT}, {IDC_ENT_BLOCKS_ONLY, ENT_BLOCKS_ONLY}, {0, 0}};
// Polygons and multipatches share their boxes (the polygon template hides its Line box).
const switch_box polygon_boxes[] = {
    {IDC_ENT_LINE, ENT_LINE},     {IDC_ENT_ARC, ENT_ARC},         {IDC_ENT_POLYLINE, ENT_POLYLINE},
    {IDC_ENT_HATCH, ENT_HATCH},   {IDC_ENT_3DFACE, ENT_3DFACE},   {IDC_ENT_MESH, ENT_POLYFACEMESH},
    {IDC_ENT_SOLID, ENT_SOLID},   {IDC_ENT_TRACE, ENT_TRACE},     {IDC_ENT_INSERT, ENT_INSERT},
    {IDC_ENT_BLOCKS_ONLY, ENT_BLOCKS_ONLY}, {0, 0}};
const switch_box text_boxes[] = {{IDC_ENT_TEXT, ENT_TEXT},     {IDC_ENT_ATTRIB, ENT_ATTRIB},
                                 {IDC_ENT_DIM_TEXT, ENT_DIM}, {IDC_ENT_INSERT, ENT_INSERT}, {0, 0}};

// The class options a dialog changes directly, kept at its opening for Cancel.
struct kept_options {
    geometry_settings_rec geometry;
    polygon_settings_rec polygon;
    text_settings_rec text;
};
kept_options kept;

void check(HWND dialog, int id, int on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void enable(HWND dialog, int id, int on)
{
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

int checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void show_switches(HWND dialog, const switch_box *boxes)
{
    for (const switch_box *b = boxes; b->id; ++b)
        check(dialog, b->id, dialog_entity_switches.on[b->index]);
}

// A click on one of the switch boxes; 1 when id is one of them.
int take_switch(HWND dialog, const switch_box *boxes, int id)
{
    for (const switch_box *b = boxes; b->id; ++b) {
        if (b->id != id)
            continue;
        dialog_entity_switches.on[b->index] = checked(dialog, id);
        return 1;
    }
    return 0;
}

void set_title(HWND dialog)
{
    SetDlgItemTextA(dialog, IDC_ENT_TITLE, load_string(entity_dlg_title(output_settings.ShapeType)));
}

// The OK check: 1 when the dialog may close (else the status line says why, with a beep).
int validate(HWND dialog)
{
    int problem = entity_dlg_validate(dialog_entity_switches, output_kind);
    if (problem == 0)
        return 1;
    set_status_beep(dialog, load_string(problem));
    return 0;
}

// The common end of the five procedures: Help and the commands nobody else took.
INT_PTR common_command(HWND dialog, int id)
{
    if (id == IDC_DLG_HELP) {
        show_help_topic(help_context_id);
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// Points
// ---------------------------------------------------------------------------------------------------------

void ent_points_update(HWND dialog)
{
    const geometry_settings_rec &g = geometry_settings;
    enable(dialog, IDC_ENT_POINTS_GROUP, 1);
    enable(dialog, IDC_ENT_ELIM_POINTS, 1);
    check(dialog, IDC_ENT_ELIM_POINTS, g.ElimPoints);
    enable(dialog, IDC_ENT_POINTS_NOTE, g.ElimPoints);
    enable(dialog, IDC_ENT_CHECK_SHORT, g.ElimPoints);
    enable(dialog, IDC_ENT_CHECK_LONG, g.ElimPoints);
    check(dialog, IDC_ENT_CHECK_SHORT, !g.ElimPointsLong);
    check(dialog, IDC_ENT_CHECK_LONG, g.ElimPointsLong);
}

void points_init(HWND dialog)
{
    entity_flags_load(CLASS_POINT);
    kept.geometry = geometry_settings;
    set_title(dialog);
    show_switches(dialog, points_boxes);
    char text[128];
    std::snprintf(text, sizeof text, load_string(STR_CHECK_LAST_POINTS), geometry_settings.nPointsCheck);
    SetDlgItemTextA(dialog, IDC_ENT_CHECK_SHORT, text);
    std::snprintf(text, sizeof text, load_string(STR_CHECK_LAST_POINTS), geometry_settings.nPointsCheckLong);
    SetDlgItemTextA(dialog, IDC_ENT_CHECK_LONG, text);
    ent_points_update(dialog);
}

// ---------------------------------------------------------------------------------------------------------
// Lines, polygons, multipatches
// ---------------------------------------------------------------------------------------------------------

void lines_update(HWND dialog)
{
    enable(dialog, IDC_ENT_VISIBLE_EDGES, entity_visible_edges_enabled(dialog_entity_switches));
    enable(dialog, IDC_ENT_BLOCKS_ONLY, entity_blocks_only_enabled(dialog_entity_switches));
}

void polygons_update(HWND dialog, int islands)
{
    if (islands)
        enable(dialog, IDC_ENT_ISLANDS, entity_islands_enabled(dialog_entity_switches, output_settings.ShapeType));
    enable(dialog, IDC_ENT_IGNORE_HATCH, entity_boundaries_enabled(dialog_entity_switches));
    enable(dialog, IDC_ENT_IGNORE_DASHED, entity_boundaries_enabled(dialog_entity_switches));
    enable(dialog, IDC_ENT_BLOCKS_ONLY, entity_blocks_only_enabled(dialog_entity_switches));
}

// ---------------------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------------------

void text_update(HWND dialog)
{
    check(dialog, IDC_ENT_TEXT_AS_POINT, text_settings.ExplodeTextMethod == 0);
    check(dialog, IDC_ENT_TEXT_EXPLODED, text_settings.ExplodeTextMethod == 1);
    enable(dialog, IDC_ENT_BLANK_TEXT, text_settings.ExplodeTextMethod == 0);
}

// Only the Shapefile writer explodes text: elsewhere the method is points and the radio is not offered.
void text_init(HWND dialog)
{
    entity_flags_load(CLASS_TEXT);
    kept.text = text_settings;
    show_switches(dialog, text_boxes);
    if (!entity_exploded_text_enabled(output_settings.SaveFileType)) {
        text_settings.ExplodeTextMethod = 0;
        enable(dialog, IDC_ENT_TEXT_EXPLODED, 0);
        enable(dialog, IDC_ENT_EXPLODED_NOTE, 0);
    }
    check(dialog, IDC_ENT_ATTRIB_INVISIBLE, text_settings.TransAttribInvis);
    check(dialog, IDC_ENT_BLANK_TEXT, text_settings.OutputBlankText);
    text_update(dialog);
}

} // namespace

INT_PTR CALLBACK EntPointsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        points_init(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wparam);
    geometry_settings_rec &g = geometry_settings;
    switch (id) {
    case IDC_ENT_ELIM_POINTS:
        g.ElimPoints = !g.ElimPoints;
        ent_points_update(dialog);
        return TRUE;
    case IDC_ENT_CHECK_SHORT: g.ElimPointsLong = 0; return TRUE;
    case IDC_ENT_CHECK_LONG: g.ElimPointsLong = 1; return TRUE;
    case IDOK:
        if (!validate(dialog))
            return TRUE;
        ent_points_apply_ring();
        entity_flags_store(CLASS_POINT);
        EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL:
        g.ElimPoints = kept.geometry.ElimPoints;
        g.ElimPointsLong = kept.geometry.ElimPointsLong;
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (take_switch(dialog, points_boxes, id))
        return TRUE;
    return common_command(dialog, id);
}

INT_PTR CALLBACK EntLinesDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        entity_flags_load(CLASS_POLYLINE);
        kept.polygon = polygon_settings;
        set_title(dialog);
        show_switches(dialog, lines_boxes);
        check(dialog, IDC_ENT_VISIBLE_EDGES, polygon_settings.invis_3dface_edges == 0);
        lines_update(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wparam);
    switch (id) {
    case IDC_ENT_VISIBLE_EDGES:
        polygon_settings.invis_3dface_edges = !checked(dialog, id);
        return TRUE;
    case IDOK:
        if (!validate(dialog))
            return TRUE;
        entity_flags_store(CLASS_POLYLINE);
        EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL:
        polygon_settings.invis_3dface_edges = kept.polygon.invis_3dface_edges;
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (take_switch(dialog, lines_boxes, id)) {
        lines_update(dialog);
        return TRUE;
    }
    return common_command(dialog, id);
}

INT_PTR CALLBACK EntPolygonsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    polygon_settings_rec &p = polygon_settings;
    if (message == WM_INITDIALOG) {
        entity_flags_load(CLASS_POLYGON);
        kept.polygon = p;
        set_title(dialog);
        show_switches(dialog, polygon_boxes);
        check(dialog, IDC_ENT_ISLANDS, p.IslandsCheck);
        check(dialog, IDC_ENT_IGNORE_HATCH, p.IgnoreHatchBoundaries);
        check(dialog, IDC_ENT_IGNORE_DASHED, p.IgnoreDashedBoundaries);
        polygons_update(dialog, 1);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wparam);
    switch (id) {
    case IDC_ENT_ISLANDS: p.IslandsCheck = checked(dialog, id); return TRUE;
    case IDC_ENT_IGNORE_HATCH: p.IgnoreHatchBoundaries = checked(dialog, id); return TRUE;
    case IDC_ENT_IGNORE_DASHED: p.IgnoreDashedBoundaries = checked(dialog, id); return TRUE;
    case IDOK:
        if (!validate(dialog))
            return TRUE;
        entity_flags_store(CLASS_POLYGON);
        EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL:
        p.IslandsCheck = kept.polygon.IslandsCheck;
        p.IgnoreHatchBoundaries = kept.polygon.IgnoreHatchBoundaries;
        p.IgnoreDashedBoundaries = kept.polygon.IgnoreDashedBoundaries;
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (take_switch(dialog, polygon_boxes, id)) {
        polygons_update(dialog, 1);
        return TRUE;
    }
    return common_command(dialog, id);
}

INT_PTR CALLBACK EntMultipatchDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    polygon_settings_rec &p = polygon_settings;
    if (message == WM_INITDIALOG) {
        entity_flags_load(CLASS_MULTIPATCH);
        kept.polygon = p;
        set_title(dialog);
        show_switches(dialog, polygon_boxes);
        check(dialog, IDC_ENT_FAN_STRIP, p.OutputFanStrip);
        check(dialog, IDC_ENT_IGNORE_HATCH, p.IgnoreHatchBoundariesMP);
        check(dialog, IDC_ENT_IGNORE_DASHED, p.IgnoreDashedBoundariesMP);
        polygons_update(dialog, 0);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wparam);
    switch (id) {
    case IDC_ENT_FAN_STRIP: p.OutputFanStrip = checked(dialog, id); return TRUE;
    case IDC_ENT_IGNORE_HATCH: p.IgnoreHatchBoundariesMP = checked(dialog, id); return TRUE;
    case IDC_ENT_IGNORE_DASHED: p.IgnoreDashedBoundariesMP = checked(dialog, id); return TRUE;
    case IDOK:
        if (!validate(dialog))
            return TRUE;
        entity_flags_store(CLASS_MULTIPATCH);
        EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL:
        p.OutputFanStrip = kept.polygon.OutputFanStrip;
        p.IgnoreHatchBoundariesMP = kept.polygon.IgnoreHatchBoundariesMP;
        p.IgnoreDashedBoundariesMP = kept.polygon.IgnoreDashedBoundariesMP;
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (take_switch(dialog, polygon_boxes, id)) {
        polygons_update(dialog, 0);
        return TRUE;
    }
    return common_command(dialog, id);
}

INT_PTR CALLBACK EntTextDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    text_settings_rec &t = text_settings;
    if (message == WM_INITDIALOG) {
        text_init(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wparam);
    switch (id) {
    case IDC_ENT_ATTRIB_INVISIBLE: t.TransAttribInvis = checked(dialog, id); return TRUE;
    case IDC_ENT_BLANK_TEXT: t.OutputBlankText = checked(dialog, id); return TRUE;
    case IDC_ENT_TEXT_AS_POINT:
    case IDC_ENT_TEXT_EXPLODED:
        if (entity_exploded_text_enabled(output_settings.SaveFileType))
            t.ExplodeTextMethod = id == IDC_ENT_TEXT_EXPLODED ? 1 : 0;
        text_update(dialog);
        return TRUE;
    case IDOK:
        if (!validate(dialog))
            return TRUE;
        entity_flags_store(CLASS_TEXT);
        EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL:
        t.OutputBlankText = kept.text.OutputBlankText;
        t.TransAttribInvis = kept.text.TransAttribInvis;
        t.ExplodeTextMethod = kept.text.ExplodeTextMethod;
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (take_switch(dialog, text_boxes, id))
        return TRUE;
    return common_command(dialog, id);
}
