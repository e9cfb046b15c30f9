// Projection of output coordinates: geographic degrees to UTM on WGS84 or to the New Zealand Map Grid and
// back through PROJ, or a plain scaling of X and Y, chosen by the setting `Projection`. The set-up at the
// start of each walk checks the region against the projection's range and builds the PROJ definition;
// the writers then project each vertex. Also the unit and UTM zone tables shared with the Settings dialog,
// and the reader of a drawing's "_INFO_PROJECTION" block.
#ifndef PLANDOR_ENGINE_PROJECTION_H
#define PLANDOR_ENGINE_PROJECTION_H

#include "engine/pj_compat.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

constexpr int PROJECTION_ARG_COUNT = 5;      // definition texts: a southern UTM zone in feet needs five
constexpr int PROJECTION_ARG_SIZE = 32;      // one definition text
constexpr int UNIT_COUNT = 21;               // rows of unit_table
constexpr int UNIT_METRES = 1;               // the unit row of metres
constexpr int UTM_ZONE_ENTRIES = 120;        // 0..59 zones 1N..60N, 60..119 zones 1S..60S
constexpr int PROJECTION_CANCELLED = -1;     // setup result: the user cancelled at the suitability message
constexpr int PROJECTION_SETUP_FAILED = -21; // setup result: no usable zone, or PROJ refused the definition
constexpr double RADIANS_TO_DEGREES = 57.29577951308232;
constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;

// One unit of projected coordinates.
struct unit_row {
    const char *long_name;  // shown in the Settings dialog ("Meter")
    const char *short_name; // PROJ's unit id ("m")
};
extern const unit_row unit_table[UNIT_COUNT];

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (projection_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern projPJ projection_handle;                 // the PROJ handle of the run, null when none
extern char projection_args[PROJECTION_ARG_COUNT][PROJECTION_ARG_SIZE]; // the definition texts
extern int projection_arg_count;                 // texts in use
extern projUV (*projection_function)(projUV, projPJ); // pj_fwd or pj_inv, chosen at set-up
extern long projection_failed_points;            // points of this set that PROJ could not project
extern int projection_region_unknown;           // 1 when the region is the whole drawing and its extents are unknown

// The front end's answer to "is a drawing loaded in the main window?" (the Entities button's state). Null:
// the engine's own drawing path decides.
extern int (*projection_drawing_loaded)();

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Frees the handle and puts every variable back to its start. Tests call it first.
void projection_reset();

// The projection of this walk: the suitability check (OK turns `Projection` off, Cancel gives -1), the
// definition, pj_init. 0; PROJECTION_CANCELLED; PROJECTION_SETUP_FAILED after an error message (an
// invalid UTM zone, or a definition PROJ refuses): the run must not write unprojected coordinates.
int setup_projection(int unused = 0);
// Puts text at position of the definition list (a position beyond the list appends).
void add_projection_arg(int position, const char *text);
void free_projection_args();
// Releases the PROJ handle after the walk; reports the points that could not be projected.
void free_projection();

// Projects (x, y) into (*out_x, *out_y) by `Projection`. 1, or 0 when PROJ cannot project the point (the
// outputs are then left as x and y, and a warning is given once per output set).
int project_point(double x, double y, double *out_x, double *out_y);
// Projects n points in place when `Projection` is not 0. The number of points that could not be projected
// (left unchanged): the caller drops a record with any.
int project_run(double *x, double *y, int n);

// The table helpers of the projection choices.
int utm_central_meridian(int zone_entry);                 // (entry mod 60) * 6 - 177
int utm_zone_index(int longitude, int southern);          // the zone entry of a longitude
int format_proj_units(int unit_row_index, char *text);    // "units=<short name>" (32 bytes); its length
int find_unit_index(const char *short_name);              // the row of an exact short name; 1 when none

// Reads the drawing's "_INFO_PROJECTION" insert: projection 2 ("utm") or 3 ("nzmg"), lon_0 as whole degrees,
// "south", the unit row of "units". 1 when an insert of the block with attributes was read, else 0 (the
// outputs then hold 0, 0, 0, 1).
int read_projection_info_block(int *projection, int *central_meridian, int *southern, int *unit_row_index);

#endif
