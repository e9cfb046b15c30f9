// The classic PROJ calls (pj_init, pj_fwd, pj_inv, pj_free) as a thin wrapper over the PROJ 9 interface:
// the argument list becomes one "+arg +arg ..." definition for proj_create, and each call is one
// proj_trans. Geographic coordinates are radians on both sides, as they were in the classic interface.
#ifndef PLANDOR_ENGINE_PJ_COMPAT_H
#define PLANDOR_ENGINE_PJ_COMPAT_H

#include <string>

// A coordinate pair: longitude and latitude in radians, or grid easting and northing in grid units.
struct projUV {
    double u; // longitude (radians) or easting
    double v; // latitude (radians) or northing
};

// One projection set up by pj_init; owns its PROJ context and operation.
struct pj_compat_handle;
using projPJ = pj_compat_handle *;

// Creates the projection of the argument texts ("proj=utm", "ellps=WGS84", ...; a leading '+' is added
// where missing). Null when PROJ refuses the definition; pj_last_error then says why.
projPJ pj_init(int argc, char **argv);
// Geographic (radians) to grid. Both values HUGE_VAL when the point cannot be projected or P is null.
projUV pj_fwd(projUV lp, projPJ P);
// Grid to geographic (radians). Both values HUGE_VAL when the point cannot be projected or P is null.
projUV pj_inv(projUV xy, projPJ P);
// Releases the projection (null is ignored).
void pj_free(projPJ P);

// The definition text pj_init handed to PROJ last ("+proj=utm +ellps=WGS84 ...").
const std::string &pj_last_definition();
// PROJ's text for the last failure of pj_init, pj_fwd or pj_inv ("" when none).
const std::string &pj_last_error();

#endif
