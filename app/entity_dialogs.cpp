// Rules of the entity selection dialogs (see entity_dialogs.h): kept apart from the dialog procedures so
// that the checks and enable rules are tested natively.
#include "app/entity_dialogs.h"

#include "app/strings.h"
#include "core/settings.h"
#include "geometry/cleanup.h"

entity_switches_rec dialog_entity_switches;

namespace {

// The class_entity_switches rows in switch order; one table drives load and store alike.
int *switch_row(int index)
{
    class_entity_switches_rec &s = class_entity_switches;
    int *const rows[ENTITY_SWITCH_COUNT] = {s.Point, s.Line,  s.Arc,          s.CircleCenter, s.Hatch,
                                            s.Face3d, s.Solid, s.Trace,       s.Polyfacemesh, s.Polyline,
                                            s.Text,  s.Dim,   s.Attrib,       s.Insert,       s.EntsInBlocksOnly};
    return rows[index];
}

int valid_class(int output_class)
{
    return output_class >= 0 && output_class < OUTPUT_CLASS_COUNT;
}

} // namespace

// entity_flags_load: an index outside the classes leaves the copy all off (nothing to edit).
void entity_flags_load(int output_class)
{
    for (int i = 0; i < ENTITY_SWITCH_COUNT; ++i)
        dialog_entity_switches.on[i] = valid_class(output_class) ? switch_row(i)[output_class] : 0;
}

// entity_flags_store: an index outside the classes stores nothing.
void entity_flags_store(int output_class)
{
    if (!valid_class(output_class))
        return;
    for (int i = 0; i < ENTITY_SWITCH_COUNT; ++i)
        switch_row(i)[output_class] = dialog_entity_switches.on[i] ? 1 : 0;
}

// entity_dlg_title: the heading's string id.
int entity_dlg_title(int shape_type)
{
    switch (shape_type) {
    case 3:
    case 23: return 258;
    case 5:
    case 25: return 259;
    case 11: return 270;
    case 13: return 271;
    case 15: return 272;
    case 31: return 260;
    default: return 257;
    }
}

// entity_dlg_validate: Insert and the blocks-only switch are not primary kinds, except Insert for points.
int entity_dlg_validate(const entity_switches_rec &switches, int kind)
{
    static const int primary[] = {ENT_POINT, ENT_LINE, ENT_CIRCLE_CENTER, ENT_ARC,    ENT_HATCH,
                                  ENT_POLYLINE, ENT_TEXT, ENT_DIM,       ENT_ATTRIB, ENT_3DFACE,
                                  ENT_SOLID, ENT_POLYFACEMESH, ENT_TRACE};
    for (int index : primary)
        if (switches.on[index])
            return 0;
    if (switches.on[ENT_INSERT] && kind == KIND_POINTS)
        return 0;
    return STR_NO_PRIMARY_ENTITIES;
}

// entity_points_in_force: 0 while elimination is off.
int entity_points_in_force(int elim_points, int elim_points_long, int n_short, int n_long)
{
    if (!elim_points)
        return 0;
    return elim_points_long ? n_long : n_short;
}

// ent_points_apply_ring: the ring is only made again when its size changes, so a repeated OK keeps the
// points it holds.
int ent_points_apply_ring()
{
    geometry_settings_rec &g = geometry_settings;
    int n = entity_points_in_force(g.ElimPoints, g.ElimPointsLong, g.nPointsCheck, g.nPointsCheckLong);
    g.nPointsInForce = n;
    if (recent_points.size == n && (n == 0 || recent_points.points))
        return 1;
    return alloc_duplicate_filter(n);
}

int entity_visible_edges_enabled(const entity_switches_rec &s)
{
    return s.on[ENT_3DFACE] || s.on[ENT_POLYFACEMESH];
}

int entity_islands_enabled(const entity_switches_rec &s, int shape_type)
{
    return shape_type == 5 && !s.on[ENT_3DFACE] && !s.on[ENT_POLYFACEMESH] && !s.on[ENT_SOLID] &&
           !s.on[ENT_TRACE];
}

int entity_boundaries_enabled(const entity_switches_rec &s)
{
    return s.on[ENT_POLYLINE] || s.on[ENT_ARC];
}

int entity_blocks_only_enabled(const entity_switches_rec &s)
{
    return s.on[ENT_INSERT];
}

// entity_exploded_text_enabled: only Shapefile output explodes text, so the radio is offered there alone.
int entity_exploded_text_enabled(int save_file_type)
{
    return save_file_type == SAVE_SHAPEFILE;
}
