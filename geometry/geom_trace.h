// Diagnostics of the geometry kernel: every message goes to the trace file only, never to the user.
#ifndef PLANDOR_GEOMETRY_GEOM_TRACE_H
#define PLANDOR_GEOMETRY_GEOM_TRACE_H

// Writes one printf-formatted line to the trace file (nothing when tracing is off).
void geometry_trace(const char *format, ...);

#endif
