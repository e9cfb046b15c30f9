// Rules of the attribute dialogs: the one check of DBF column names that every attribute dialog applies,
// the decimal places of the XYZ settings, and the ATTRIB tag list (its sort orders and the parent block
// each tag is shown with).
#ifndef PLANDOR_APP_ATTRIBUTE_RULES_H
#define PLANDOR_APP_ATTRIBUTE_RULES_H

#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// One row of an ATTRIB tag list.
struct attrib_tag_row {
    std::string name;     // the tag
    int count;            // ATTRIBs seen with it
    std::string parent;   // the parent block shown ("*" appended when there are several)
    int index;            // position in the collected list: the tie-breaker that keeps sorts stable
};

// One block that holds a tag, with the ATTRIBs of that tag it holds.
struct attrib_tag_parent {
    std::string block;
    int count;
};

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// The string id of what is wrong with a DBF column name: 194 blank, 195 longer than 10 characters, 354 it
// begins with a digit, 355 it holds a character other than a letter, a digit or '_'; 0 when it is good.
int dbf_field_name_problem(const char *name);
// Reads the XYZ decimal places: the whole text a number 0..16. 1, or 0 (string 121's case).
int xyz_decimals_parse(const char *text, int *decimals);
// The tag list's order for a clicked column: 0 name without regard to case, 1 count descending then name,
// 2 parent block then name; the collected order breaks ties. 1 when a goes before b.
int attrib_tag_before(const attrib_tag_row &a, const attrib_tag_row &b, int column);
// The parent shown for a tag: the block with the most ATTRIBs of it (the first of equal counts), with "*"
// appended when more than one block holds it; "" when none does.
std::string attrib_tag_parent_text(const std::vector<attrib_tag_parent> &parents);

#endif
