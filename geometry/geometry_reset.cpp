// The geometry kernel's combined reset.
#include "geometry/geometry_reset.h"

#include "geometry/cleanup.h"
#include "geometry/clip.h"
#include "geometry/curves.h"
#include "geometry/polygon_clip.h"
#include "geometry/transform.h"
#include "geometry/vector.h"
#include "geometry/view.h"

// geometry_reset: every module's own reset, in no particular order (they are independent). Cannot fail.
void geometry_reset()
{
    vector_reset();
    transform_reset();
    view_transform_reset();
    clip_reset();
    clip_polygon_reset();
    curves_reset();
    cleanup_reset();
}
