// Diagnostics of the geometry kernel, passed on to the program's trace output.
#include "geometry/geom_trace.h"

#include <cstdarg>
#include <cstdio>

#include "core/output.h"
#include "core/settings.h"

// geometry_trace: formats the message and hands it to trace_printf. Cannot fail; long messages are cut.
void geometry_trace(const char *format, ...)
{
    // Nothing is formatted while tracing is off: some of these come once per entity.
    if (!diagnostic_settings.trace || trace_file == nullptr)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    trace_printf("%s", line);
}
