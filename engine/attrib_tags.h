// ATTRIB tags and values: the table of the ATTRIB tags that occur after the drawing's block inserts (with the
// longest value seen, the blocks that carry each tag and the tag's column), the selection of tags that
// become columns, and the writers that put an insert's ATTRIB values into those columns.
#ifndef PLANDOR_ENGINE_ATTRIB_TAGS_H
#define PLANDOR_ENGINE_ATTRIB_TAGS_H

#include <string>
#include <vector>

#include "dwgkit/dwgkit.h"
#include "engine/attrib_layout.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

constexpr int MAX_ATTRIB_TAGS = 255;       // tags of one drawing; further tags are left out
constexpr int MAX_INSERT_ATTRIBS = 255;    // ATTRIB values kept for one insert; further ones are read over
constexpr int ATTRIB_TEXT_LIMIT = 255;     // characters of a tag, a value or a block name
constexpr int ATTRIB_HEADER_NAME_LIMIT = 31; // characters of a tag's header name

// One block whose inserts carry a tag.
struct attrib_tag_owner {
    std::string block_name;       // the block's name ("" when the block is unknown), at most 255 characters
    dwgkit_handle block_handle;   // the block-record handle the INSERTs name
    int count;                    // ATTRIBs of the tag after inserts of this block
};

// One ATTRIB tag found in the drawing. Its selected flag, column-added mark and column definition are
// attrib_tag_columns[i] (the column layout takes them as one array).
struct attrib_tag_def {
    std::string tag;                      // the tag, upper case, at most 255 characters
    int value_type;                       // 0 (character) for every collected tag
    int longest_value;                    // characters of the longest value seen
    int count;                            // ATTRIBs with this tag
    int block_count;                      // entries of owners
    std::vector<attrib_tag_owner> owners; // the blocks that carry the tag, in the order they were met
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (attrib_tags_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern attrib_tag_def attrib_tags[MAX_ATTRIB_TAGS];
extern found_column_rec attrib_tag_columns[MAX_ATTRIB_TAGS]; // selected, column added, column of each tag
extern int attrib_tag_count;  // tags in the table; -1 while the current drawing's have not been collected
extern std::vector<std::string> attrib_tags_over_limit; // tags the last collection found beyond the table

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Frees the table (count -1, not collected). Tests call it first.
void attrib_tags_reset();
// Installs the tag table into the column layout, the per-drawing settings and the drawing resets.
void attrib_tags_install();

// The drawing's tags: collected once per drawing (count negative, or another drawing than last time);
// their number, 0 when the drawing cannot be opened or has no model space. The selection is read from the
// drawing's settings for the current class.
int collect_attrib_tags();
// Collects the tags, then the number of selected ones.
int count_selected_attrib_tags();
// Frees the owner lists and clears every record (the count stays as it was).
void free_attrib_tags();
// free_attrib_tags, and the count -1: the tags of the next drawing are collected anew.
void forget_attrib_tags();
// Index of the first selected tag equal to tag without regard to case, else -1.
int find_selected_attrib_tag(const char *tag);
// The same for the tag of the current ATTRIB entity.
int find_attrib_tag_of_entity();
// The tag of index (null outside the table), its selected flag, and the flag set or cleared.
const char *attrib_tag_name(int index);
int attrib_tag_selected(int index);
void select_attrib_tag(int index, int on);

// Renames equal DBF names (and equal header names) of the table; the last DBF counter used, -1 when no
// DBF name changed.
int make_attrib_field_names_unique();
// Every tag's column: enabled, character, width longest value + 4, no decimals.
void set_attrib_tag_field_types();

// Reads the ATTRIBs after the current INSERT (through its SEQEND) into insert_attrib_values; their number.
int harvest_insert_attribs();
// 1 when every selected tag is among the values harvested for the current insert.
int insert_carries_selected_tags();
// One value into its selected tag's column of record. 1, or 0 when the value could not be stored.
int write_attrib_field(const char *tag, const char *value, int record);
// The harvested values of the current insert into record (nothing without tag columns). 1 or 0.
int write_harvested_attrib_fields(int record);
// The NAME, ROTATION, SCALE and ATTRIB values of the current INSERT into the n records ending at last. 1
// when it read the INSERT's ATTRIBs through their SEQEND, else 0.
int write_saved_attrib_fields(int n, int last);

#endif
