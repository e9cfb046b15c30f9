// Block inserts and block expansion: an INSERT becomes one point at its insertion point in point output
// (with its block's name, rotation and scale and its ATTRIB values), and in every other output its block's
// entities, each transformed by the insert (and every enclosing insert) and written by its own handler; the
// runs made inside a block are collected with their column values and written when the outermost block
// ends. Afterwards the walk that met the INSERT is put back on it by its handle and goes on after it (and
// after its ATTRIBs and SEQEND).
#ifndef PLANDOR_ENGINE_HANDLERS_INSERT_H
#define PLANDOR_ENGINE_HANDLERS_INSERT_H

#include <string>
#include <vector>

#include "core/types.h"
#include "dwgkit/dwgkit.h"

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// One ATTRIB value harvested from the ATTRIBs that follow an INSERT.
struct harvested_attrib {
    std::string tag;   // DXF 2, as the drawing spells it
    std::string value; // DXF 1
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (insert_state_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

// Handle of the INSERT being expanded at each depth.
extern dwgkit_handle insert_handle_stack[MAX_BLOCK_NESTING];
// The last top-level INSERT: its block, insertion point, scales and rotation, and whether one is kept.
extern dwgkit_insert_fields saved_insert;
extern int saved_insert_valid;
// The ATTRIB values of the last top-level INSERT, in drawing order.
extern std::vector<harvested_attrib> insert_attrib_values;
// An insert is being handled; the records_written value when it began.
extern int insert_in_progress;
extern int insert_start_records;
// The index of the kept line the current insert's ATTRIB values go to (-1: not looked up yet).
extern int insert_kept_line_index;

void insert_state_reset();

// ---------------------------------------------------------------------------------------------------------
// Handlers and their steps
// ---------------------------------------------------------------------------------------------------------

// The current INSERT (process_insert) or DIMENSION (process_dimension). They return 0.
int process_insert();
int process_dimension();
// The INSERT (dimension 0) or DIMENSION (1) of the current entity.
int process_insert_entity(int dimension);
// The expansion of the current INSERT through its block's entities. Returns 0.
int expand_block_insert();
// Walks the entity list of a block; the number of shapes written by the flush when the walk ends at depth
// 0, else 0.
int process_block_entities(const dwgkit_handle *block_handle);
// Writes the runs collected for the insert, then empties the block stores. The number of shapes written.
int flush_block_geometry();
// Appends the first n points of vertex_buffer to block_point_store as one part with the current entity's
// column values. 1, or 0 when memory ran out. The line and multipatch runs are collected the same way.
int collect_block_part(int n);
int collect_block_line(int n);
int collect_block_multipatch(int n);
// Copies the current INSERT into the saved insert; the kept-line index goes back to -1.
int save_insert();
// The NAME, ROTATION and SCALE columns and the ATTRIB-tag columns of record. 1, or 0 when a value could
// not be stored.
int write_insert_and_attrib_fields(int record);
// Point output: the insertion point as one record.
int insert_as_point();
// Point output taking ATTRIB values: the point when the insert's ATTRIBs match the criterion.
int insert_point_with_attribs();
// 1 when the harvested ATTRIB values satisfy the PointAttribsCriteria setting.
int insert_attribs_match();
// BLOCK and ENDBLK met by the model-space dispatcher: the block base point taken and cleared.
int set_block_base_point();
int clear_block_base_point();

#endif
