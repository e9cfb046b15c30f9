// Fuzz target of the drawing toolkit's DXF reader: any bytes open or fail cleanly, and an opened drawing can be
// walked entirely (drawing_walk.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dwgkit/dwgkit.h"
#include "drawing_walk.h"
#include "memory_drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    memory_drawing_start(data, size);
    dwgkit_drawing* d = dwgkit_open_drawing("input.dxf", 1, 1);
    if (d) walk_drawing(d);
    return 0;
}
