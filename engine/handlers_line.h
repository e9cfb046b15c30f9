// Line-like entity handlers: LINE, POINT, CIRCLE, ARC, TRACE, SOLID, 3DLINE, 3DFACE, ELLIPSE and SPLINE
// turned into one vertex run each and handed to the shape writers, the handlers of the kinds that produce
// nothing (SHAPE, VIEWPORT, RAY, XLINE, LEADER, TOLERANCE, MLINE), and the per-entity extrusion state.
#ifndef PLANDOR_ENGINE_HANDLERS_LINE_H
#define PLANDOR_ENGINE_HANDLERS_LINE_H

// Handlers of the current entity (no arguments); they return 0, process_point -1 when POINT is off.
int process_line();
int process_point();
int process_circle();
int process_arc();
int process_trace();
int process_solid();
int process_3dline();
int process_3dface();
int process_ellipse();
int process_spline();
int process_shape();
int process_viewport();
int process_ray();
int process_xline();
int process_leader();
int process_tolerance();
int process_mline();

// Sets the extrusion state of the run transform from the current entity's header.
void load_entity_extrusion();
// Fills mesh_vertex with the SPLINE's points (control points, or control points made from its fit points)
// less the base point, and ELEVATION. The point count, 0 when the spline gives nothing.
int read_spline_data();
// True when the run is two points, or every three consecutive points are collinear.
bool run_is_collinear(const double *x, const double *y, int n);

#endif
