// Surfer Blanking (".bln") and XYZ text outputs: the record headers of the Blanking file, every vertex line
// of both formats (region clipping of each segment, chaining of touching runs, projection), the XYZ header
// line, the three XYZ layouts of the column values, and the quoting of texts. Lines end in CR LF on every
// platform; the end of the last line is written when the file is closed.
#ifndef PLANDOR_ENGINE_TEXT_OUTPUTS_H
#define PLANDOR_ENGINE_TEXT_OUTPUTS_H

#include <cstdio>
#include <string>

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (text_outputs_reset puts it back; the file, pending_newline and text_lines_written
// are shared with the run driver)
// ---------------------------------------------------------------------------------------------------------

extern std::FILE *text_output_file; // the open ".bln" or XYZ file, null when none (opened by the run driver)
extern int pending_newline;      // a line was begun and its end not yet written
extern long text_lines_written;  // vertex lines written
extern int chain_run;            // this entity's runs may be chained (the insert writers switch it off)
extern int run_start_pending;    // the first vertex of the run was dropped: the next one starts the run
extern std::string bln_record_lines; // the vertex lines of the Blanking record being written
extern int bln_record_count;     // vertex lines in bln_record_lines
extern int bln_record_open;      // a Blanking record was begun and not yet written out

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

void text_outputs_reset();
// The per-entity state: chaining allowed, the XYZ value row emptied.
void reset_text_entity_state();
// The counters, the pending line end and the open Blanking record of a new output.
void reset_text_output_state();

// Begins a Blanking record of count vertices (nothing for other outputs). The record is written when the
// next one begins or the file is closed, with the number of vertex lines actually written as its count.
void write_bln_header(int count);
// Writes the open Blanking record (header and vertex lines); the file is closed after this.
void flush_text_record();
// One vertex of a run: draw 0 for the first (a move), 1 for the others. 0 when it was chained onto the
// previous line (not written), else 1.
int write_text_vertex(int draw, double x, double y, double z);
// Chaining, segment clipping, the values and the vertex lines of one vertex (drawing units).
int write_text_vertex_line(int draw, point3d p);
// The part of the segment from the previous vertex to p to write: 0, 1 or 2 points into out, with *draw
// and *second_draw the flags of the first and the second.
int clip_text_segment(point3d p, int *draw, point3d out[2], int *second_draw);
// One vertex line (coordinates already projected) with the prefix of the layout.
void write_xyz_prefix(std::FILE *file, double x, double y, double z, int draw);
// The separator before the value of column (XYZ): "*" starting the values line, the "*NAME=" label, or ",".
void write_field_separator(int column);
// The column values of the current record in the layout of EntHdrFormat (XYZ only).
void write_record_values();
// The text quoted by mode: 1 never; 2 when it holds a comma or a double quote; other always. Quoting
// encloses it in double quotes and doubles every double quote inside.
std::string quote_csv_text(const char *text, int mode);
// The header line of an XYZ output.
void write_csv_header();

#endif
