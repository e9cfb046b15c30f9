// The current entity of the walk (see entity_values.h).
#include "geometry/entity_values.h"

adenhd *current_entity_header = nullptr;
dwgkit_entity_body *current_entity_body = nullptr;
attribute_values_rec current_attribute_values;
