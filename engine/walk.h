// Model-space walk, entity-kind filter and dispatch: reads the drawing's model-space entities in order,
// applies the polygon skips, the entity-kind filter of the output class, the layer and pen filters, resolves
// each entity's layer, colour, linetype, lineweight and thickness (inherited through block nesting) and calls
// the handler of its kind. Also the shared routines of the handlers: the ENTITY name, the HANDLE text, angles
// in output units, the XDATA markers of the version-conversion library and the XDATA application census.
#ifndef PLANDOR_ENGINE_WALK_H
#define PLANDOR_ENGINE_WALK_H

#include <cstddef>

#include "core/types.h"
#include "dwgkit/dwgkit.h"
#include "geometry/entity_values.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int WALK_ACIS_FOUND = 210;     // walk result: stopped at a REGION, SOLID3D or BODY
constexpr int WALK_NO_MODEL_SPACE = -90; // last_run_error of a drawing without model space
constexpr int ENTITY_TYPE_NAME_COUNT = 36; // type codes 0 to 35 of the names table

// Masks of find_xdata_marker.
enum xdata_marker_value : int {
    MARKER_EX_ATTRIB = 1,
    MARKER_EX_DIM = 2,
    MARKER_EX_MPOLY = 4,
};

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// What resolve_entity_properties found for an entity of a kept block (block_cache.h) whose values do not
// come from its insert: its own layer (not "0") and no BYBLOCK colour, lineweight or linetype. The next
// placing of the block in the same walk takes them from here; a walk of its own asks again.
struct resolved_entity_memo {
    unsigned walk;                  // the walk that made it (walk_generation); 0: empty
    int answer;                     // resolve_entity_properties' result, 0 or 1
    const dwgkit_layer_rec *layer;  // the entity's layer record (current_layer), kept by the walk's lookups
    std::size_t layer_name_length;  // characters of its name
    int colour;                     // COLOR
    int lineweight;                 // LINEWEIGHT
    dwgkit_handle ltype;            // the resolved linetype
    const char *ltype_name;         // its name, kept by the walk's lookups
    std::size_t ltype_name_length;  // characters of that name
    double thickness;               // THICKNESS
};


// ---------------------------------------------------------------------------------------------------------
// Program-wide state (walk_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

// The current entity's records and values: geometry/entity_values.h (the hatch and ring code reads them too).
extern dwgkit_drawing *current_drawing;      // the drawing being walked
// The looked-up layer of the current entity: a record kept by the walk's lookups (valid until they are
// forgotten at the next walk or reset), or the stand-in of a missing layer; null before the first entity.
extern const dwgkit_layer_rec *current_layer;

extern dwgkit_handle model_space_handle;      // block-record handle of model space
extern dwgkit_entity_list *entlist;           // the model-space entity list being walked
extern int &nesting_depth;                    // 0 in model space (the run transform's block_nesting_depth)
extern point3d base_point_stack[MAX_BLOCK_NESTING];       // saved block base points, one per level
// Per-level properties of the inserts being expanded (filled by the insert expansion at its depth).
extern dwgkit_handle block_layer_stack[MAX_BLOCK_NESTING];
extern int block_colour_stack[MAX_BLOCK_NESTING];
extern dwgkit_handle block_ltype_stack[MAX_BLOCK_NESTING];
extern int block_lineweight_stack[MAX_BLOCK_NESTING];
extern dwgkit_handle block_handle_stack[MAX_BLOCK_NESTING + 1]; // level 0: model space

extern int polyline_answer_pending;  // a POLYLINE's kind test is remembered for its VERTEX and SEQEND
extern int polyline_answer;          // that answer
extern int dispatched_flag;          // 1 once an entity reached its handler
extern int insert_pass_ran;          // the ATTRIB insert pass is running
extern int marker_app_index;         // index of "SHIFTLIB" in the full application list, -1 when absent
extern dwgkit_handle mpolygon_source_handle; // the handle after an "EX MPOLY" marker

// The number of the walk under way: a new one for every walk and reset (never 0).
extern unsigned walk_generation;
// The memo of the entity being dispatched from a kept block, set by the replay for that one dispatch; null
// otherwise. resolve_entity_properties takes it (and clears it).
extern resolved_entity_memo *entity_memo;

// ENTITY names by type code (empty where the code has none).
extern const char *const entity_type_names[ENTITY_TYPE_NAME_COUNT];

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Puts every variable of the module back to its start. Tests call it first.
void walk_reset();

// Walks model space: 0, or 210 when it stopped at an ACIS entity. insert_pass 1 dispatches through
// dispatch_prepass_entity. A drawing without model space: last_run_error -90, result 0.
int walk_model_space(int insert_pass);
// One model-space entity: the kind test, the property resolution, the handler. 0, or 210.
int dispatch_model_entity(dwgkit_drawing *drawing, dwgkit_entity_list *list, adenhd *header,
                          dwgkit_entity_body *body);
// One entity of a block being expanded (BLOCK and ENDBLK keep the base point stack).
int dispatch_block_entity(dwgkit_drawing *drawing, dwgkit_entity_list *list, adenhd *header,
                          dwgkit_entity_body *body);
// One entity of the ATTRIB insert pass: INSERT and ATTRIB only.
int dispatch_prepass_entity(dwgkit_drawing *drawing, dwgkit_entity_list *list, adenhd *header,
                            dwgkit_entity_body *body);
// The class entities (LWPOLYLINE, HATCH, ARCALIGNEDTEXT, RTEXT...) by the drawing's class numbers.
int dispatch_class_entity(dwgkit_drawing *drawing);
// 1 for the kinds the insert pass handles while it runs.
int is_prepass_entity(int type_code);

// Kind tests of the current output class: model space (0, 1 or 210), the exploded-text pass, inside blocks.
int accept_entity_kind(dwgkit_drawing *drawing, int type_code);
int accept_entity_text_mode(dwgkit_drawing *drawing, int type_code);
int is_entity_kind_enabled(dwgkit_drawing *drawing, int type_code);

// Resolves the properties; a refused POLYLINE takes its VERTEX entities and SEQEND with it. 0 skip, 1 go.
int prepare_entity(dwgkit_drawing *drawing, dwgkit_entity_list *list, adenhd *header, dwgkit_entity_body *body);
// Layer, colour, lineweight, linetype, thickness with the layer and pen filters. 0 skip, 1 go. With an
// entity_memo of this walk, its values; with an empty one, fills it when the values are the entity's own.
int resolve_entity_properties(dwgkit_drawing *drawing);
// Reads the entities after a refused POLYLINE up to and including its SEQEND; clears the polyline answer.
void skip_polyline_entities(dwgkit_entity_list *list, adenhd *header, dwgkit_entity_body *body);

// The per-entity reset of the run buffers and the extrusion.
void reset_entity_state();
// ENTITY name from the current type code (unknown codes keep the name), or a given name.
void entity_type_name();
void set_entity_type_name(const char *name);
// HANDLE text of the current entity, or of a given handle (nothing for Surfer Blanking, nor inside blocks
// unless the output is XYZ with polygons).
void format_entity_handle();
void format_source_handle(const dwgkit_handle *handle);
// An angle (radians) as the columns write it (ANGBASE, ANGDIR, degrees by the settings).
double angle_to_output_units(double angle);
// The XDATA marker of the current entity under "SHIFTLIB": 0, 1 "EX ATTRIB", 2 "EX DIM", 4 "EX MPOLY".
int find_xdata_marker(int mask);
// 1 for the kinds that carry a thickness.
int entity_has_thickness();
// Marks the first n applications of the full list that occur in model-space XDATA; how many are marked.
int census_xdata_apps(int n);
// Copies the marked applications to the front of the working list; their number.
int compact_xdata_apps(int n);
// Writes the region's rectangle as a line record on layer "REGION_BOUNDARY".
void emit_region_boundary();
// Nests the rings kept for the island check and writes them as polygons with holes.
void build_island_polygons();

#endif
