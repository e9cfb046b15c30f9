// Entity handlers and services whose full versions come with later work: texts, heavy and bulge polylines,
// block inserts, hatches, meshes, ATTRIB and XDATA values, the text pass, the text-to-line matching, the
// projection, the attribute column layout and value writers, and the Surfer Blanking and XYZ writers. The
// handlers do nothing yet; the services do the least the conversion needs: the standard columns of a
// Shapefile, plain coordinate lines for the text outputs, and no projection.
#ifndef PLANDOR_ENGINE_HANDLERS_PENDING_H
#define PLANDOR_ENGINE_HANDLERS_PENDING_H

#include <cstdio>

#include <shapefil.h>

#include "dwgkit/dwgkit.h"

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

// ---------------------------------------------------------------------------------------------------------
// Attribute column layout and value writers
// ---------------------------------------------------------------------------------------------------------

extern int user_columns_allowed;     // user-table columns may be written in this output set
extern int insert_columns_present;   // a block-insert column was added
extern int attrib_columns_present;   // an ATTRIB-tag column was added
extern int texts_collected;          // TEXT entities are collected for the text-to-line matching
extern int insert_pass_active;       // the ATTRIB insert pass runs after the walk
extern int islands_check_active;     // closed rings are kept for the island check
extern int output_column_count;      // columns of the output set (the layout's result)

// Sets texts_collected (off until the matching exists).
void init_text_fields();
// 1 when the ATTRIB insert pass is needed (never until it exists).
int wants_insert_pass();
// Frees the text-field columns.
void free_text_fields();
// The standard columns of the output into table; the column count, or -1 for two columns of one name.
int add_attribute_fields(DBFHandle table, int text_fields, int all_tags);

// Typed value writers into table row record, column index. 1, or 0 when shapelib refused the value.
int write_int_field(DBFHandle table, int record, int column, int value);
int write_string_field(DBFHandle table, int record, int column, const char *text);
int write_double_field(DBFHandle table, int record, int column, double value);
// Column groups of row record. 1, or 0 when a value could not be written.
int write_standard_fields(DBFHandle table, int record);
int write_xdata_fields(DBFHandle table, int record);
int write_user_table_fields(DBFHandle table, int record, int position);
int write_default_insert_fields(int record);

// ---------------------------------------------------------------------------------------------------------
// Surfer Blanking and XYZ text outputs
// ---------------------------------------------------------------------------------------------------------

extern std::FILE *text_output_file; // the open ".bln" or XYZ file, null when none
extern int pending_newline;         // a line was begun and its end not yet written
extern long text_lines_written;     // vertex lines written
extern int chain_first_vertex;      // the chaining test waits for the first vertex of a run

// The record header of a Surfer Blanking output ("%d,%d\n"); nothing for other outputs.
void write_bln_header(int count);
// One vertex line; draw 0 for the first vertex of a run. 1 when written.
int write_text_vertex(int draw, double x, double y, double z);
// The header line of an XYZ output.
void write_csv_header();
// The per-entity line state of the text writers.
void reset_text_entity_state();
// The counters and the pending line end of the text writers.
void reset_text_output_state();

// ---------------------------------------------------------------------------------------------------------
// Projection
// ---------------------------------------------------------------------------------------------------------

// Prepares the projection of the run: 0 (none in use yet), -1 when the user cancelled.
int setup_projection();
// Projects one point or a run in place (identity while no projection is set up).
void project_point(double *x, double *y);
void project_run(int count, double *x, double *y);
// Releases the projection set up by setup_projection.
void free_projection();

// ---------------------------------------------------------------------------------------------------------
// Text pass and fonts
// ---------------------------------------------------------------------------------------------------------

// Reads the font settings and converts the drawing into the temporary DXF at temp_path: 0 or more on
// success; -2 when the default font is missing, another negative value when a font cannot be found.
int prepare_fonts_for_drawing(const char *input_path, char *temp_path, int options);
void check_text_styles();
void set_text_drawing_version();
// -1 when the user cancelled the font mapping.
int map_style_fonts(void *window);
void load_fonts();
void free_font_list();
// Forgets the drawing's ATTRIB tags, XDATA fields and user table (a new drawing is taken up).
void forget_drawing_attribute_state();

#endif
