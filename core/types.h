// Shared value types of the whole program: the point of every point table and the fixed limits the
// modules agree on. Nothing here owns memory.
#ifndef PLANDOR_CORE_TYPES_H
#define PLANDOR_CORE_TYPES_H

// A point or vector in drawing units.
struct point3d {
    double x; // east, drawing units
    double y; // north, drawing units
    double z; // elevation, drawing units
};

constexpr int PATH_SIZE = 260;         // a path buffer: at most 259 characters and the NUL
constexpr int MAX_BLOCK_NESTING = 64;  // block insert nesting levels
constexpr int MAX_VIEW_LEVELS = 40;    // saved view matrices
constexpr int MAX_OUTPUT_COLUMNS = 255; // DBF columns of one output (indices 0 to 254)
constexpr int DBF_NAME_LENGTH = 10;    // characters of a DBF column name
constexpr int MAX_TEXT_STYLES = 128;   // text styles of one drawing
constexpr int MAX_FONTS = 128;         // loaded shape fonts

// TransAllLayers values: which layers a translation takes (the layer table and the per-drawing settings).
enum trans_all_layers_value : int {
    LAYERS_ALL = 0,      // every layer is translated
    LAYERS_VISIBLE = 1,  // the layers that are on and not frozen
    LAYERS_SELECTED = 2, // each layer's translate flag
};

#endif
