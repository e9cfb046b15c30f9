// Layer table and layer filter: the program's copy of the drawing's layer table (name, colour, on, frozen,
// translated), the layer filter of a translation built from it and the drawing's settings file, the test the
// walk applies to every entity's layer, the pen filter test, and the handles of the three special linetypes.
#ifndef PLANDOR_ENGINE_LAYERS_H
#define PLANDOR_ENGINE_LAYERS_H

#include "core/types.h"
#include "dwgkit/dwgkit.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int LAYER_NAME_SIZE = 256; // a layer name: 255 characters and the NUL

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// One layer of the drawing, in the toolkit's table order.
struct layer_rec {
    char name[LAYER_NAME_SIZE]; // layer name
    int colour;                 // absolute value of the drawing's colour number, modulo 256
    unsigned char on;           // 1 when the drawing's colour number is not negative
    unsigned char frozen;       // 1 when bit value 1 of the layer's flags is set
    unsigned char translate;    // the layer is translated
    int index;                  // position of the record in the toolkit's table
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (layers_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern layer_rec *layer_table;       // the working records (layer_count of them), null when not loaded
extern layer_rec *saved_layer_table; // same size: copies of the translate flags (run driver, layers dialog)
extern int layer_count;              // records in layer_table
extern int xref_layer_count;         // layers left out because their name holds '|' (external references)
extern int visible_layer_count;      // layers that are on and not frozen
extern int layer_table_loaded;       // the table has been read for the current drawing
extern dwgkit_handle layer0_handle;  // handle of the layer named "0" (null when none)
// 0 every layer, 1 the visible layers, 2 each translate flag (per-drawing settings, layers dialog, batch).
extern int TransAllLayers;
// The last-name cache of layer_is_translated: the name ("" after a reset) and its record index.
extern char layer_cache_name[LAYER_NAME_SIZE];
extern int layer_cache_index;
// The drawing's linetype handles of BYLAYER, BYBLOCK and CONTINUOUS (null when the drawing lacks one).
extern dwgkit_handle bylayer_ltype_handle;
extern dwgkit_handle byblock_ltype_handle;
extern dwgkit_handle continuous_ltype_handle;
// Whether one output per layer is in force for the current run; the run driver keeps it equal to its
// per-layer switch (set before the walk). With it, every layer answers by its translate flag.
extern int layer_filter_per_layer;

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Frees the tables and puts every variable back to its start (TransAllLayers 1). Tests call it first.
void layers_reset();
// Hands the per-drawing settings file the drawing state it stores (the drawing, the text pass, the layer
// table and TransAllLayers) and installs its end-of-run write and text-pass read into the run driver.
void drawing_settings_engine_install();

// Reads the drawing's layer table (opening the drawing for queries). Without force nothing happens when it
// is loaded. 0, or the negative result of the open (the table stays unloaded); -15 without memory.
int read_layer_table(int force);
// Frees both arrays; layer_count and layer_table_loaded become 0.
void free_layer_tables();
// Allocates both arrays for n records (zeroed). 1, or 0 (nothing allocated).
int alloc_layer_tables(int n);
// Builds the translate flags once per drawing from the visible layers and the drawing's settings file
// (nothing when the table is already loaded).
void build_layer_filter();
// 1 when entities on that layer are translated (unknown layers are).
int layer_is_translated(const char *layer_name);
// The pen filter's flag of a colour number (1..255); any other number passes only while all pens are.
int pen_is_selected(int colour);
// Looks up the handles of the linetypes BYLAYER, BYBLOCK and CONTINUOUS in the open drawing.
void lookup_linetype_handles();

#endif
