// The current entity of the walk: the records the dispatchers were last given and the resolved properties and
// column values of the record being written. The engine's walk fills them; its handlers and the hatch and
// ring code of this folder read them, so they live below both.
#ifndef PLANDOR_GEOMETRY_ENTITY_VALUES_H
#define PLANDOR_GEOMETRY_ENTITY_VALUES_H

#include "dwgkit/dwgkit.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

constexpr int ENTITY_NAME_SIZE = 32;     // an ENTITY value: 31 characters and the NUL
constexpr int HANDLE_TEXT_SIZE = 17;     // a HANDLE value: 16 hexadecimal digits and the NUL

// The resolved properties and column values of the record being written.
struct attribute_values_rec {
    char layer_name[DWGKIT_NAME_SIZE];    // LAYER: the resolved layer's name
    char linetype_name[DWGKIT_NAME_SIZE]; // LINETYPE: the resolved linetype's name ("CONTINUOUS" by default)
    char entity_name[ENTITY_NAME_SIZE];   // ENTITY: the entity type name
    char handle_text[HANDLE_TEXT_SIZE];   // HANDLE: upper-case hexadecimal, no leading zeros
    int colour;                           // COLOR: resolved colour number
    int lineweight;                       // LINEWEIGHT: hundredths of a millimetre, -3 default
    double thickness;                     // THICKNESS, drawing units (0 for kinds without one)
    double elevation;                     // ELEVATION, drawing units
    double length;                        // LENGTH, drawing units
    double linewidth;                     // LINEWIDTH, drawing units
    double xcoord;                        // XCOORD of a point record, projected
    double ycoord;                        // YCOORD of a point record, projected
    int xdata_field_count;                // XDATA values the record carries (0: none)
    dwgkit_handle layer_handle;           // handle of the resolved layer
    dwgkit_handle linetype_handle;        // handle of the resolved linetype
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (defined in entity_values.cpp; the engine's walk_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

// The current entity: the records the dispatchers were last given; the handlers read them.
extern adenhd *current_entity_header;
extern dwgkit_entity_body *current_entity_body;
extern attribute_values_rec current_attribute_values;

#endif
