// Entity handlers and services whose full versions come with later work: texts, heavy and bulge polylines,
// block inserts, hatches, meshes, ATTRIB and XDATA values, the text pass and the text-to-line matching. The
// handlers here do nothing yet. The column layout, value writers, text outputs and projection are their own
// modules, included here for the handlers that still reach them through this header.
#ifndef PLANDOR_ENGINE_HANDLERS_PENDING_H
#define PLANDOR_ENGINE_HANDLERS_PENDING_H

#include <cstdio>

#include <shapefil.h>

#include "dwgkit/dwgkit.h"
#include "engine/attrib_layout.h"
#include "engine/attrib_values.h"
#include "engine/projection.h"
#include "engine/text_outputs.h"

// ---------------------------------------------------------------------------------------------------------
// Entity handlers of later kinds (no arguments unless stated; they return 0)
// ---------------------------------------------------------------------------------------------------------

int explode_text_outlines();
int collect_text_box();
int process_text();
int set_block_base_point();
int clear_block_base_point();
int process_insert();
int skip_attdef_exploded();
int process_attdef();
int skip_attrib_exploded();
int process_attrib_as_text();
int process_seqend();
// 1 when the POLYLINE is a plain 2D polyline whose vertices are read at once.
int process_polyline_header();
// 2 when the vertices gave nothing to write.
int read_polyline_vertices();
int emit_bulge_polyline(const dwgkit_entity_body *body, int heavy);
int process_vertex();
int process_dimension();
int process_hatch_to_polygon();
int process_hatch_to_lines();
int process_arcalignedtext();
int process_rtext();
int save_insert();
int attach_attrib_to_polygon();
int after_entity_hook();
int skip_leader_exploded();
int skip_tolerance_exploded();

// Block stores of an insert being expanded: a run of n points of vertex_buffer.
int collect_block_part(int n);
int collect_block_line(int n);
int collect_block_multipatch(int n);
// The insert and ATTRIB columns of record index. 1, or 0 when a value could not be written.
int write_insert_and_attrib_fields(int index);

// The text-to-line matching and the ATTRIB insert pass after the walk.
void run_memory_postpass();
// The rings kept for the island check, nested and written as polygons with holes.
void nest_and_emit_island_rings();

// The XDATA values of row record.
int write_xdata_fields(DBFHandle table, int record);

// ---------------------------------------------------------------------------------------------------------
// Text pass and fonts
// ---------------------------------------------------------------------------------------------------------

// The fonts of the text pass are the font engine's, reached through font_hooks (engine/run.h).
// Forgets the drawing's ATTRIB tags, XDATA fields and user table (a new drawing is taken up).
void forget_drawing_attribute_state();

#endif
