// The rules of the ATTRIB data dialogs' lists and of the value prompt's rows: the text of a tag's parent
// block column, the sort order of the tag and XDATA lists, the prompt's rows and the parallel tolerance.
#ifndef PLANDOR_APP_DATA_RULES_H
#define PLANDOR_APP_DATA_RULES_H

#include <string>
#include <vector>

#include "core/attrib_tables.h"
#include "engine/attrib_tags.h"

// One row of a tag or XDATA list view, for sorting.
struct data_row {
    std::string name;   // DBF or field name
    int count;          // ATTRIBs with the tag (0 for XDATA rows)
    int index;          // index of the record the row shows
};

// Sort comparisons of the list views, negative when a comes first; ties keep the record order. Tag list:
// column 0 by name without regard to case, others by count (larger first) then name. XDATA list: by name.
// A descending sort is the exact reverse of the ascending one.
int tag_row_compare(const data_row &a, const data_row &b, int column, int ascending);
int xdata_row_compare(const data_row &a, const data_row &b, int ascending);
// The "Parent Block Name" text: the name, "*" appended when the tag has more than one parent block.
std::string tag_parent_text(const char *block, int block_count);
// Row order of the value prompt: rows[k] is the k-th enabled field below count (at most 8); the rows used.
int prompt_rows(const attrib_field_def *fields, int count, int *rows);
// The parallel tolerance of "Attributes from Text": 1 and *degrees for a number from 0 to 30.
int parse_parallel_tolerance(const char *text, double *degrees);

// "Parent Block Name" of a tag: the block that carries most of its ATTRIBs (the first of equal counts),
// with "*" when more than one block carries it.
std::string data_tag_parent(const attrib_tag_def &tag);
// 1 when some tag of the table has more than one parent block (the note is then shown).
int data_any_parent_not_unique(const attrib_tag_def *tags, int count);
// The record indices of the tag table sorted by column (0 name, 1 count, 2 parent) in that direction.
std::vector<int> data_tag_order(const attrib_tag_def *tags, int count, int column, int ascending);

#endif
