// The handlers and services of later work: no-op handlers, no XDATA columns.
#include "engine/handlers_pending.h"

#include <cstring>
#include <string>

#include "core/attrib_tables.h"
#include "core/output.h"
#include "core/settings.h"
#include "engine/memory_lines.h"
#include "engine/output_set.h"
#include "engine/run.h"
#include "engine/walk.h"

// ---------------------------------------------------------------------------------------------------------
// Handlers of later kinds
// ---------------------------------------------------------------------------------------------------------

int after_entity_hook() { return 0; }

// ---------------------------------------------------------------------------------------------------------
// Text pass, fonts
// ---------------------------------------------------------------------------------------------------------

void forget_drawing_attribute_state() {}
