// Fuzz target of the drawing toolkit's DWG reader: any bytes with a DWG magic open or fail cleanly, and an
// opened drawing can be walked entirely (drawing_walk.h). A fuzzing build skips the CRC checks, so that the
// mutations reach the object decoder instead of stopping at the first checksum.
#include <cstddef>
#include <cstdint>

#include "dwgkit/dwgkit.h"
#include "drawing_walk.h"
#include "memory_drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    memory_drawing_start(data, size);
    dwgkit_drawing* d = dwgkit_open_drawing("input.dwg", 1, 1);
    if (d) walk_drawing(d);
    return 0;
}
