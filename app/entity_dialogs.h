// Rules of the entity selection dialogs: the working copy of one output class's entity switches, the
// heading by shape type, the OK check, the enable rules of the class options and the recent-points count.
#ifndef PLANDOR_APP_ENTITY_DIALOGS_H
#define PLANDOR_APP_ENTITY_DIALOGS_H

#include "core/settings.h" // ENTITY_SWITCH_COUNT: the switches of one class

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

// Indices of entity_switches_rec::on, in the order of class_entity_switches.
enum entity_switch_index : int {
    ENT_POINT, ENT_LINE, ENT_ARC, ENT_CIRCLE_CENTER, ENT_HATCH, ENT_3DFACE, ENT_SOLID, ENT_TRACE,
    ENT_POLYFACEMESH, ENT_POLYLINE, ENT_TEXT, ENT_DIM, ENT_ATTRIB, ENT_INSERT, ENT_BLOCKS_ONLY,
};

// The switches of one class as a dialog edits them.
struct entity_switches_rec {
    int on[ENTITY_SWITCH_COUNT];    // 1: the kind is translated into the class (ENT_BLOCKS_ONLY: a switch)
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

// The switches the open entity dialog edits; loaded at its opening, stored back by its OK only.
extern entity_switches_rec dialog_entity_switches;

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Copies the 15 switches of output class output_class (0..6) into dialog_entity_switches, and back.
void entity_flags_load(int output_class);
void entity_flags_store(int output_class);
// The string id of the dialog heading for a shape type (257 points when the type is none of the others).
int entity_dlg_title(int shape_type);
// 0 when OK may close: some primary kind is on, or Insert alone for point output (kind 1); else the string
// id of the refusal (190).
int entity_dlg_validate(const entity_switches_rec &switches, int output_kind);
// The recent points the identical-point filter compares under ElimPoints and ElimPointsLong.
int entity_points_in_force(int elim_points, int elim_points_long, int n_short, int n_long);
// Sets nPointsInForce from the point settings and resizes the filter's ring when that number changed
// (freed for 0). 1, or 0 when memory ran out: the ring is then absent and the filter compares nothing.
int ent_points_apply_ring();
// Enable rules. Lines: the visible-edges box needs 3DFACE or a mesh. Polygons: the islands box needs a
// plain polygon output (shape type 5) without 3DFACE, mesh, solid or trace. The boundary options need
// polyline or arc; the blocks-only box needs Insert. Text: the exploded-text radio only for Shapefiles.
int entity_visible_edges_enabled(const entity_switches_rec &switches);
int entity_islands_enabled(const entity_switches_rec &switches, int shape_type);
int entity_boundaries_enabled(const entity_switches_rec &switches);
int entity_blocks_only_enabled(const entity_switches_rec &switches);
int entity_exploded_text_enabled(int save_file_type);

#endif
