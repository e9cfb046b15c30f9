// Output file set of a Shapefile output (module shpout): the geometry file with its index and the attribute
// table created and closed through shapelib, the two temporary tables of the in-memory line mode, the column
// list of the output (`output_field_table`), the adding of each column and the duplicate-name check.
#ifndef PLANDOR_ENGINE_OUTPUT_SET_H
#define PLANDOR_ENGINE_OUTPUT_SET_H

#include <shapefil.h>

#include "core/attrib_tables.h"
#include "core/types.h"
#include "engine/shp_stream.h"

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (output_set_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern shp_stream *shape_file_handle;  // the geometry file and its index, null when none is open
extern DBFHandle record_table;       // the table the writers put each record's columns into
extern DBFHandle final_table;        // in-memory mode: the output's own table, filled at the end; else null
extern DBFHandle second_temp_table;  // in-memory mode: the columns of the lines kept in memory; else null
extern char temp_table_path[PATH_SIZE];   // "<base>_tmp.dbf" while it exists, else ""
extern char temp_table0_path[PATH_SIZE];  // "<base>_tmp0.dbf" while it exists, else ""

// The columns of the output being written, by column index; valid for the current output set only.
extern attrib_field_def output_field_table[MAX_OUTPUT_COLUMNS];

// The first write or close of a file of the set that failed: the system's error number (0: none yet) and
// the file. Set by the file hooks and the text output, cleared when a set opens its files.
extern int output_write_errno;
extern char output_write_failed_path[PATH_SIZE];

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Closes whatever is open (without deleting) and clears every variable of the module. Tests call it first.
void output_set_reset();

// Outputs of the current set: what it opened for writing, so that a failed set removes its own files and
// never a user's file it could not open. output_files_begin forgets the previous set's files and failure.
void output_files_begin();
void note_output_opened(const char *path);
int output_was_opened(const char *path);
// Keeps the first failure (error number, file) of the set's writes.
void note_output_write_failure(const char *path, int error_number);
// The "could not write" message of the noted failure, once per set. WRITE_FAILED when a failure is noted,
// else 0.
int report_output_write_failure();
// Refuses, before anything is truncated, an output path whose existing file cannot be written: the
// message names the file and the reason. 1 when path may be written, 0 after the message.
int output_path_writable(const char *path);
// 1 when the set keeps its lines in memory: TransInMemory on, a Shapefile and line output.
int memory_mode_in_force();

// Creates the file set for output_path (the tables first, then the geometry file). 0, or -1 after the
// failing step reported itself; whatever was created stays recorded so that close_output_files cleans up.
int open_output_files(const char *output_path);
// Closes the record table, the geometry file, the final and the second temporary table (each when open),
// then deletes the temporary tables unless tracing is on. 0, or WRITE_FAILED (after the message) when a
// write or close of the set's files failed.
int close_output_files();
// DBFCreate on path; on failure the trace and the error box get the "DBFCreate" message. Null on failure.
DBFHandle create_dbf_or_report(const char *path);
// Creates the geometry file and its index on path with the shape type; on failure a trace line. Null on
// failure.
shp_stream *create_shp_or_report(const char *path, int shape_type);
// Fills row index of output_field_table and, unless the output is XYZ, adds the column to table. The
// index, or -1 (trace line) when the index is out of range or shapelib refuses the column.
int add_dbf_field(DBFHandle table, int index, const char *name, const char *header_name, int type, int width,
                  int decimals);
// 0, or -1 after the "2 fields both have the name" message when two columns differ at most in letter case.
int check_duplicate_dbf_fields(DBFHandle table);
// Makes sure the table has rows up to row (empty ones where a record had no value to write), so the table
// stays in step with the shapes. 1, or 0 when shapelib refuses a row.
int keep_table_row(DBFHandle table, int row);
// Close when not null, then clear.
void dbf_close_handle(DBFHandle *table);
void shp_close_handle(shp_stream **shape_file);

#endif
