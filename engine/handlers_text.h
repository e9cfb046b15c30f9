// Text, attribute and class-entity handlers: TEXT, ATTRIB, RTEXT and ARCALIGNEDTEXT written as one point each
// at their insertion point with the text and its properties in the text columns; TEXT collected as a text box
// for the text-to-line matching; the kinds that give nothing (ATTDEF, and ATTRIB, LEADER and TOLERANCE while
// texts are exploded); and the step past an entity's data streams that the block walk takes.
#ifndef PLANDOR_ENGINE_HANDLERS_TEXT_H
#define PLANDOR_ENGINE_HANDLERS_TEXT_H

#include "dwgkit/dwgkit.h"

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

// Name of the text style of the current text entity ("STANDARD" when its handle finds none): the STYLE value.
extern char current_style_name[DWGKIT_NAME_SIZE];
// Set by the text handlers for the entity they write: the XYZ writer then adds the text columns itself.
extern int text_entity_mark;

// ---------------------------------------------------------------------------------------------------------
// Handlers of the current entity (no arguments; they return 0)
// ---------------------------------------------------------------------------------------------------------

int process_text();
int collect_text_box();
int process_attrib_as_text();
int process_rtext();
int process_arcalignedtext();
int process_attdef();
int skip_attdef_exploded();
int skip_attrib_exploded();
int skip_leader_exploded();
int skip_tolerance_exploded();

// The text columns of the current text entity (TEXT, ATTRIB, RTEXT or ARCALIGNEDTEXT) into row 0 of the XYZ
// values, as the XYZ writer needs them for an entity with the text mark set. Nothing for other entities.
void write_marked_text_columns();

// Steps past the data streams of an entity of a block. The toolkit addresses every stream by reference, so
// nothing has to be read to reach the next entity; kept as the block walk's hook. Returns 0.
int skip_entity_blobs(const adenhd *header, const dwgkit_entity_body *body);

// The style name of a style handle into current_style_name ("STANDARD" when not found).
void lookup_current_style(const dwgkit_handle *handle);

#endif
