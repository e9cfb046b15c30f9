// The rules of the main window without its window: the output name proposed for a drawing, the shape type
// from the output kind, 3D and the format, the plain type of a Z type, the output class fitted to a changed
// format, the enable rules of the 3D and MultiPatch controls, the save dialog's format from its filter and
// name, and the drawing browser's repeated selection. app/win32/main_window.cpp reads its controls, calls
// these and writes the results back.
#ifndef PLANDOR_APP_BROWSER_RULES_H
#define PLANDOR_APP_BROWSER_RULES_H

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int SAVE_FILTER_ALL_FILES = 4; // the save dialog's "All files" filter (1-based index)

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// The position of a shape type in the shape-type list (also the index of its output-name suffix): 0 for 0,
// 1..13 for 1, 3, 5, 8, 11, 13, 15, 18, 21, 23, 25, 28, 31, 14..17 for the text codes 2, 4, 6, 7; any other
// value 1.
int shape_type_to_combo_index(int shape_type);
// The plain type of a Z or M type: 11, 21 -> 1; 13, 23 -> 3; 15, 25, 31 -> 5; 18, 28 -> 8; 6, 7 -> 4;
// others unchanged.
int shape_type_2d(int shape_type);
// The shape type of an output kind (1 points, 2 lines, 3 polygons, 5 multipatch, 6 text labels) with 3D,
// the format (SaveFileType) and ExplodeTextMethod.
int shape_type_for_kind(int kind, int flg3d, int save_file_type, int explode_text);
// derive_shape_type: ShapeType from output_kind and the settings in force, then the values derived from it.
void derive_shape_type();

// The output name of an input drawing into result (PATH_SIZE): the input path, or the output folder override
// with the input's file name; extension cut; the shape type's suffix; the format's extension. 1, or 0 (result
// "") when the name does not fit a path.
int make_output_name(const char *input, char *result);
// The extension (with its dot) of the format in force: ".shp", ".bln" or the configured XYZ extension.
const char *output_format_extension(int save_file_type);

// After the settings dialog: multipatch with XYZ output falls back to points; text labels follow the format
// (Shapefile: 6 -> 2, 7 -> 4; XYZ with 3D: 2 -> 6, 4 -> 7). Changes ShapeType and output_kind.
void fit_output_class_to_format();
// The 3D box is enabled: not for multipatch, nor for text labels written as a Shapefile.
int three_d_enabled(int kind, int save_file_type);
// MultiPatch (and its status glyph) is enabled unless the output is XYZ text.
int multipatch_enabled(int save_file_type);

// The save dialog's choice: the name picked (in/out, PATH_SIZE) and the filter index (1-based) set
// SaveFileType. A name without extension gets the format's extension ("All files" keeps the format in force,
// where a format number from the filter would name none); a name with .shp, .bln, .xyz, .csv or .txt sets
// the format; another extension leaves it. 1 when an extension was added (the caller asks before replacing
// that file), 0 otherwise; -1 when the name with its extension does not fit a path.
int save_dialog_choice(char *path, int filter_index);
// The extension the save dialog's filter change puts on a typed name (without dot): "shp", "bln", the XYZ
// extension, or null for "All files".
const char *save_filter_extension(int filter_index);
// Changes the extension of a typed name (in/out, at most size bytes) to ext; a name without one gets it.
void replace_extension(char *name, int size, const char *ext);

// The last translation for a newly selected drawing: [LastTrans] read, its shape type fitted to 3D (with 3D
// off a Z type becomes its plain type; a type without Z switches 3D off), the clipping method of the output
// kind, and the region: read for the drawing translated last, else the whole drawing with the extents as
// the region.
void apply_last_translation(const char *selected_path);
// The first enabling of the main controls: LastShapeType of [LastTrans] alone read again (the region and
// the other choices of the last translation stay as the selection set them), fitted to 3D.
void reread_last_shape_type();
// The 3D rule alone, on ShapeType and flg3D.
void fit_shape_type_to_3d();

// The drawing browser's selection: 1 when path repeats the remembered one (without regard to case), which
// unloads the drawing and forgets the remembered path, so a third selection loads it again; otherwise the
// path is remembered and 0. last holds PATH_SIZE bytes.
int selection_repeats(char *last, const char *path);

#endif
