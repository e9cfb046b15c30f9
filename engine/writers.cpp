// Shape record writers and area tests.
#include "engine/writers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/output.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/attrib_layout.h"
#include "engine/drawing.h"
#include "engine/handlers_line.h"
#include "engine/handlers_pending.h"
#include "engine/memory_lines.h"
#include "engine/output_set.h"
#include "engine/run.h"
#include "engine/walk.h"
#include "geometry/cleanup.h"
#include "geometry/clip.h"
#include "geometry/ring_nesting.h"
#include "geometry/transform.h"

int insert_polygon_count = 0;
int writers_error = 0;
int *multipatch_part_types = nullptr;
long nonfinite_vertices_dropped = 0;
// The first dropped vertex of the set was reported.
static int nonfinite_warned = 0;

void writers_reset() {
    insert_polygon_count = 0;
    writers_error = 0;
    multipatch_part_types = nullptr;
    nonfinite_vertices_dropped = 0;
    nonfinite_warned = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Shape type families
// ---------------------------------------------------------------------------------------------------------

static bool is_point_type(int t) { return t == SHPT_POINT || t == SHPT_POINTZ || t == SHPT_POINTM; }
static bool is_multipoint_type(int t) {
    return t == SHPT_MULTIPOINT || t == SHPT_MULTIPOINTZ || t == SHPT_MULTIPOINTM;
}
static bool is_line_type(int t) { return t == SHPT_ARC || t == SHPT_ARCZ || t == SHPT_ARCM; }
static bool is_polygon_type(int t) { return t == SHPT_POLYGON || t == SHPT_POLYGONZ || t == SHPT_POLYGONM; }

// ---------------------------------------------------------------------------------------------------------
// Vertices that are no numbers
// ---------------------------------------------------------------------------------------------------------

// A NaN or an infinity (from "nan" or "1e999" in a drawing, or a transform that overflowed) would be
// written into the record and into the file's bounding box, which no reader can use: such a vertex is left
// out, counted, and reported once per set.
static void note_nonfinite_vertex(double x, double y, double z) {
    ++nonfinite_vertices_dropped;
    if (nonfinite_warned) return;
    nonfinite_warned = 1;
    ++batch_warnings;
    message_printf("\nWarning: a vertex that is not a finite number (%g, %g, %g) was left out; any others are "
                   "counted.\n",
                   x, y, z);
}

int vertex_is_finite(double x, double y, double z) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) ? 1 : 0;
}

int drop_nonfinite_points(double *x, double *y, double *z, int n) {
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        double zi = z ? z[i] : 0.0;
        if (!vertex_is_finite(x[i], y[i], zi)) {
            note_nonfinite_vertex(x[i], y[i], zi);
            continue;
        }
        x[kept] = x[i];
        y[kept] = y[i];
        if (z) z[kept] = z[i];
        ++kept;
    }
    return kept;
}

// Nonzero in bit 63 when the value is a NaN or an infinity: their exponent bits are all ones, and only
// then does adding one to the exponent carry out of it.
inline std::uint64_t nonfinite_mark(double value) {
    constexpr std::uint64_t exponent = 0x7FF0000000000000ull, exponent_one = 0x0010000000000000ull;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & exponent) + exponent_one;
}

// 1 when every vertex of the object is finite (its Z too, when it has Z). Every record passes here, nearly
// always with no such value: a few integer operations a coordinate, in one pass over the vertices.
static int object_vertices_finite(const SHPObject *object) {
    const int n = object->nVertices;
    const double *x = object->padfX, *y = object->padfY, *z = object->padfZ;
    std::uint64_t mark = 0;
    if (z) {
        for (int i = 0; i < n; ++i) mark |= nonfinite_mark(x[i]) | nonfinite_mark(y[i]) | nonfinite_mark(z[i]);
    } else {
        for (int i = 0; i < n; ++i) mark |= nonfinite_mark(x[i]) | nonfinite_mark(y[i]);
    }
    return mark >> 63 ? 0 : 1;
}

// The object's vertices that are not finite left out, parts that lose all their vertices with them; an
// object left without any vertex becomes a null shape, so its row of the table stays in step.
static void drop_nonfinite_object_vertices(SHPObject *object) {
    int n = object->nVertices;
    if (n <= 0 || object_vertices_finite(object)) return;
    int parts = object->nParts, kept = 0, kept_parts = 0;
    // A line part needs two vertices, a ring three: a part left shorter goes.
    int type = object->nSHPType;
    int fewest = is_line_type(type) ? 2 : is_polygon_type(type) || type == SHPT_MULTIPATCH ? 3 : 1;
    for (int p = 0; p < (parts > 0 ? parts : 1); ++p) {
        int first = parts > 0 ? object->panPartStart[p] : 0;
        int end = parts > 0 && p + 1 < parts ? object->panPartStart[p + 1] : n;
        int start = kept;
        for (int i = first; i < end && i < n; ++i) {
            double z = object->padfZ ? object->padfZ[i] : 0.0;
            if (!vertex_is_finite(object->padfX[i], object->padfY[i], z)) {
                note_nonfinite_vertex(object->padfX[i], object->padfY[i], z);
                continue;
            }
            object->padfX[kept] = object->padfX[i];
            object->padfY[kept] = object->padfY[i];
            if (object->padfZ) object->padfZ[kept] = object->padfZ[i];
            if (object->padfM) object->padfM[kept] = object->padfM[i];
            ++kept;
        }
        if (kept - start < fewest) {
            kept = start;
        } else if (parts > 0) {
            object->panPartStart[kept_parts] = start;
            if (object->panPartType) object->panPartType[kept_parts] = object->panPartType[p];
            ++kept_parts;
        }
    }
    object->nVertices = kept;
    object->nParts = parts > 0 ? kept_parts : 0;
    if (kept == 0) {
        object->nSHPType = SHPT_NULL;
        object->nParts = 0;
    }
    SHPComputeExtents(object);
}

void report_nonfinite_vertices() {
    if (nonfinite_vertices_dropped > 0)
        message_printf("Warning: %ld vertex(es) that are not finite numbers were left out.\n",
                       nonfinite_vertices_dropped);
    nonfinite_vertices_dropped = 0;
    nonfinite_warned = 0;
}

int polyline_shape_type() {
    if (output_shape_type == SHPT_ARC || output_shape_type == SHPT_ARCM) return output_shape_type;
    return SHPT_ARCZ;
}

// The polygon type of the output: plain and M types as they are, every other one PolygonZ.
static int polygon_shape_type() {
    if (output_shape_type == SHPT_POLYGON || output_shape_type == SHPT_POLYGONM) return output_shape_type;
    return SHPT_POLYGONZ;
}

// Z is handed to shapelib only for types that store it and when 3D is on.
static const double *z_if_3d(const double *z) { return output_settings.flg3D ? z : nullptr; }

static bool text_output() { return output_settings.SaveFileType != SAVE_SHAPEFILE; }

// ---------------------------------------------------------------------------------------------------------
// Area tests
// ---------------------------------------------------------------------------------------------------------

// 1 when a segment of the run passes through the region, or the closed run encloses it: a run with no vertex
// inside that still covers part of the region (a road through a small window, a parcel around it).
static bool run_meets_area(int n, const double *x, const double *y) {
    clip_rectangle r = area_clip_rectangle();
    double minx = x[0], maxx = x[0], miny = y[0], maxy = y[0];
    for (int i = 1; i < n; ++i) {
        minx = std::min(minx, x[i]);
        maxx = std::max(maxx, x[i]);
        miny = std::min(miny, y[i]);
        maxy = std::max(maxy, y[i]);
    }
    if (maxx < r.minx || minx > r.maxx || maxy < r.miny || miny > r.maxy) return false;
    for (int i = 0; i + 1 < n; ++i) {
        point3d a{x[i], y[i], 0}, b{x[i + 1], y[i + 1], 0}, p1, p2;
        if (clip_segment_both_ends(a, b, r, &p1, &p2) > 0) return true;
    }
    if (n >= 4 && x[0] == x[n - 1] && y[0] == y[n - 1]) {
        // Even-odd test of one corner of the region: no edge crosses it, so one corner tells for all.
        bool inside = false;
        for (int i = 0, j = n - 1; i < n; j = i++)
            if (((y[i] > r.miny) != (y[j] > r.miny)) &&
                (r.minx < (x[j] - x[i]) * (r.miny - y[i]) / (y[j] - y[i]) + x[i]))
                inside = !inside;
        return inside;
    }
    return false;
}

bool run_outside_area(int n, const double *x, const double *y) {
    if (area_settings.WholeArea || n <= 0) return n <= 0;
    if (clipping_method_in_force == 3) {
        for (int i = 0; i < n; ++i)
            if (!point_in_area(x[i], y[i], 0.0)) return true;
        return false;
    }
    for (int i = 0; i < n; ++i)
        if (point_in_area(x[i], y[i], 0.0)) return false;
    return !run_meets_area(n, x, y);
}

bool run_crosses_area(int n, const double *x, const double *y) {
    if (area_settings.WholeArea || clipping_method_in_force != 1) return false;
    for (int i = 0; i < n; ++i)
        if (!point_in_area(x[i], y[i], 0.0)) return true;
    return false;
}

bool part_inside_area(int start, int count, const double *x, const double *y) {
    for (int i = start; i < start + count; ++i)
        if (!point_in_area(x[i], y[i], 0.0)) return false;
    return true;
}

bool part_outside_area(int start, int count, const double *x, const double *y) {
    for (int i = start; i < start + count; ++i)
        if (point_in_area(x[i], y[i], 0.0)) return false;
    return true;
}

int split_run_by_area(int n, const double *x, const double *y, const double *z, split_result &out) {
    std::vector<point3d> points(n);
    for (int i = 0; i < n; ++i) points[i] = point3d{x[i], y[i], z ? z[i] : 0.0};
    std::vector<int> ends;
    int pieces = 0;
    if (!clip_polyline_to_window(area_clip_rectangle(), points, ends, &pieces)) {
        ends.assign(1, n);
        pieces = 1;
    }
    int begin = 0;
    for (int p = 0; p < pieces; ++p) {
        int end = ends[p];
        if (end - begin >= 2) {
            out.starts.push_back(static_cast<int>(out.x.size()));
            for (int i = begin; i < end; ++i) {
                out.x.push_back(points[i].x);
                out.y.push_back(points[i].y);
                out.z.push_back(points[i].z);
            }
        }
        begin = end;
    }
    return static_cast<int>(out.starts.size());
}

int split_parts_by_area(int part_count, const int *starts, int n, const double *x, const double *y,
                        const double *z, split_result &out) {
    for (int p = 0; p < part_count; ++p) {
        int first = starts[p];
        int count = (p + 1 < part_count ? starts[p + 1] : n) - first;
        if (count <= 0) continue;
        if (part_inside_area(first, count, x, y)) {
            out.starts.push_back(static_cast<int>(out.x.size()));
            out.x.insert(out.x.end(), x + first, x + first + count);
            out.y.insert(out.y.end(), y + first, y + first + count);
            for (int i = first; i < first + count; ++i) out.z.push_back(z ? z[i] : 0.0);
        } else if (!part_outside_area(first, count, x, y) || run_meets_area(count, x + first, y + first)) {
            split_run_by_area(count, x + first, y + first, z ? z + first : nullptr, out);
        }
    }
    return static_cast<int>(out.starts.size());
}

// The parts of the n points (z may be null: zeros) into out, less the parts whose points are all equal and
// the repeated points of the others; out's arrays keep their room. A part that lies outside the points (a
// broken start) is left out.
static void keep_nondegenerate_parts(int part_count, const int *starts, int n, const double *x, const double *y,
                                     const double *z, split_result &out) {
    // Sized for every point first and cut to those kept: no growth check per point.
    out.x.resize(static_cast<size_t>(n));
    out.y.resize(static_cast<size_t>(n));
    out.z.resize(static_cast<size_t>(n));
    out.starts.clear();
    double *ox = out.x.data(), *oy = out.y.data(), *oz = out.z.data();
    int kept = 0;
    for (int p = 0; p < part_count; ++p) {
        int first = starts[p];
        int count = (p + 1 < part_count ? starts[p + 1] : n) - first;
        if (count <= 0 || first < 0 || first + count > n) continue;
        // A point equal to the one before it is left out (is_degenerate_path's test of each pair); a part
        // left with its first point alone had all its points equal, and goes.
        int part_start = kept;
        ox[kept] = x[first];
        oy[kept] = y[first];
        oz[kept] = z ? z[first] : 0.0;
        ++kept;
        for (int i = first + 1; i < first + count; ++i) {
            if (x[i] == x[i - 1] && y[i] == y[i - 1] && (!z || z[i] == z[i - 1])) continue;
            ox[kept] = x[i];
            oy[kept] = y[i];
            oz[kept] = z ? z[i] : 0.0;
            ++kept;
        }
        if (kept - part_start == 1)
            kept = part_start;
        else
            out.starts.push_back(part_start);
    }
    out.x.resize(static_cast<size_t>(kept));
    out.y.resize(static_cast<size_t>(kept));
    out.z.resize(static_cast<size_t>(kept));
}

void drop_degenerate_parts(split_result &run) {
    // The kept parts are built in a buffer that stays from call to call (it trades places with run at the
    // end), so the writers of every insert and polyline do not allocate them anew.
    static split_result kept;
    int parts = static_cast<int>(run.starts.size()), n = static_cast<int>(run.x.size());
    keep_nondegenerate_parts(parts, run.starts.data(), n, run.x.data(), run.y.data(), run.z.data(), kept);
    std::swap(run, kept);
}

// ---------------------------------------------------------------------------------------------------------
// The shape object
// ---------------------------------------------------------------------------------------------------------

// The one object of the writers and its arrays, kept from record to record: shapelib's SHPCreateObject
// allocates an object and five arrays for every record (and SHPDestroyObject frees them), a tenth of a run
// of small records.
namespace {
struct kept_shape {
    SHPObject object;               // handed to the geometry writer, never to SHPDestroyObject
    std::vector<int> starts, types; // its part starts and part types
    std::vector<double> x, y, z, m; // its vertices
};
kept_shape kept_object;

// The types whose records have parts, and those that store Z.
bool type_has_parts(int t) { return is_line_type(t) || is_polygon_type(t) || t == SHPT_MULTIPATCH; }
bool type_has_z(int t) {
    return t == SHPT_POINTZ || t == SHPT_ARCZ || t == SHPT_POLYGONZ || t == SHPT_MULTIPOINTZ || t == SHPT_MULTIPATCH;
}

// Copies n values (zeros without values) into the kept array; its data.
double *kept_values(std::vector<double> &kept, const double *values, int n) {
    if (values)
        kept.assign(values, values + n);
    else
        kept.assign(static_cast<size_t>(n), 0.0);
    return kept.data();
}
} // namespace

void compute_planar_extents(SHPObject *object) {
    const int n = object->nVertices;
    if (n <= 0) return;
    // As shapelib takes them: each bound the value unless the bound so far is strictly beyond it (so of
    // two equal values, 0.0 and -0.0, the later one stays).
    const double *x = object->padfX, *y = object->padfY;
    double xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
    for (int i = 0; i < n; ++i) {
        xmin = xmin < x[i] ? xmin : x[i];
        ymin = ymin < y[i] ? ymin : y[i];
        xmax = xmax > x[i] ? xmax : x[i];
        ymax = ymax > y[i] ? ymax : y[i];
    }
    object->dfXMin = xmin, object->dfXMax = xmax;
    object->dfYMin = ymin, object->dfYMax = ymax;
    object->dfZMin = object->dfZMax = 0.0;
    object->dfMMin = object->dfMMax = 0.0;
}

SHPObject *shape_object(int type, int shape_id, int parts, const int *starts, const int *part_types, int n,
                        const double *x, const double *y, const double *z) {
    SHPObject &o = kept_object.object;
    std::memset(&o, 0, sizeof o);
    o.nSHPType = type;
    o.nShapeId = shape_id;
    o.bMeasureIsUsed = 0;
    if (type_has_parts(type)) {
        // At least one part, starting at 0; a part without a type is a ring.
        o.nParts = std::max(1, parts);
        kept_object.starts.assign(static_cast<size_t>(o.nParts), 0);
        kept_object.types.assign(static_cast<size_t>(o.nParts), SHPP_RING);
        for (int i = 0; i < parts; ++i) {
            if (starts) kept_object.starts[i] = starts[i];
            if (part_types) kept_object.types[i] = part_types[i];
        }
        kept_object.starts[0] = 0;
        o.panPartStart = kept_object.starts.data();
        o.panPartType = kept_object.types.data();
    }
    if (n > 0) {
        o.padfX = kept_values(kept_object.x, x, n);
        o.padfY = kept_values(kept_object.y, y, n);
        o.padfZ = kept_values(kept_object.z, type_has_z(type) ? z : nullptr, n);
        o.padfM = kept_values(kept_object.m, nullptr, n);
    }
    o.nVertices = n;
    SHPComputeExtents(&o);
    return &o;
}

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// Ends the set with WRITE_FAILED; the message is given once.
static void write_failed(const char *what, int record) {
    if (writers_error) return;
    writers_error = WRITE_FAILED;
    trace_printf("Error: could not write the %s of record %d.\n", what, record);
    message_printf("\nError: could not write the %s of record %d to %s.\n", what, record, output_file_path);
    // The file hooks saw why (a full disk, a quota): the system's reason follows.
    report_output_write_failure();
}

int write_shape_record(SHPObject *object) {
    if (!shape_file_handle) {
        write_failed("shape", records_written);
        return -1;
    }
    drop_nonfinite_object_vertices(object);
    int index = shp_stream_write_object(shape_file_handle, object);
    if (index < 0) {
        write_failed("shape", records_written);
        return -1;
    }
    records_written = index + 1;
    // The user table's columns (first or last) only when it is in use: most sets have none.
    const bool user_table = user_columns_allowed && attribute_settings.UseUserDefinedAttribs;
    int ok = !user_table || write_user_table_fields(record_table, index, 0);
    ok = write_standard_fields(record_table, index) && ok;
    ok = write_xdata_fields(record_table, index) && ok;
    ok = (!user_table || write_user_table_fields(record_table, index, -1)) && ok;
    ok = write_insert_and_attrib_fields(index) && ok;
    ok = keep_table_row(record_table, index) && ok;
    if (!ok) {
        write_failed("attribute values", index);
        return -1;
    }
    return index;
}

// Hands the object (the one of shape_object) to write_shape_record. 1 when written.
static int write_object(SHPObject *object, const char *null_trace) {
    if (!object) {
        trace_printf("%s", null_trace);
        return 0;
    }
    int index = write_shape_record(object);
    return index >= 0 ? 1 : 0;
}

// Lowest and highest Z of the points, and ELEVATION by the elevation treatment.
static void apply_elevation_treatment(int n, const double *z) {
    double low = 1e15, high = -1e15;
    for (int i = 0; i < n; ++i) {
        low = std::min(low, z[i]);
        high = std::max(high, z[i]);
    }
    if (n <= 0) return;
    switch (attribute_settings.working_ElevationTreatment) {
    case 1: current_attribute_values.elevation = high; break;
    case 2: current_attribute_values.elevation = low; break;
    case 4: current_attribute_values.elevation = (low + high) / 2.0; break;
    default: break;
    }
}

// A run of points handed to the text writers as one record per part (Surfer Blanking header per part).
static int write_points_text(int n, const double *x, const double *y, const double *z) {
    int written = 0;
    bool per_point = output_kind == KIND_POINTS || output_kind == 4;
    if (!per_point) write_bln_header(n);
    for (int i = 0; i < n; ++i) {
        if (per_point) write_bln_header(1);
        written |= write_text_vertex(i > 0, x[i], y[i], output_settings.flg3D ? z[i] : 0.0);
    }
    return written;
}

static int write_point_record(int i, int flag) {
    if (filter_duplicate_point(i)) return 0;
    double x = vertex_buffer.x[i], y = vertex_buffer.y[i], z = vertex_buffer.z[i];
    if (!project_point(x, y, &x, &y)) return 0;
    current_attribute_values.xcoord = x;
    current_attribute_values.ycoord = y;
    // A multipoint set takes a lone point (an insert written as its insertion point) as a multipoint of
    // one vertex: shapelib refuses a record of another type than its file's.
    int type = output_shape_type == SHPT_POINT || output_shape_type == SHPT_POINTM ? output_shape_type
                                                                                   : SHPT_POINTZ;
    if (is_multipoint_type(output_shape_type)) type = output_shape_type;
    SHPObject *object = shape_object(type, -1, 0, nullptr, nullptr, 1, &x, &y, &z);
    if (!write_object(object, "psObject==NULL :Why??\n")) return 0;
    if (flag == 0 && !write_default_insert_fields(records_written - 1)) write_failed("insert values", records_written - 1);
    return 1;
}

void emit_point(int index, int flag) {
    if (!text_output()) {
        write_point_record(index, flag);
        return;
    }
    if (output_kind == KIND_POINTS || output_kind == 4) write_bln_header(1);
    write_text_vertex(index > 0, vertex_buffer.x[index], vertex_buffer.y[index],
                      output_settings.flg3D ? vertex_buffer.z[index] : 0.0);
}

// A multipoint output writes the run's vertices as one record.
static int write_multipoint_record(int n) {
    if (text_output()) return write_points_text(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
    if (project_run(vertex_buffer.x, vertex_buffer.y, n) > 0) return 0;
    SHPObject *object =
        shape_object(output_shape_type, -1, 0, nullptr, nullptr, n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
    return write_object(object, "psObject==NULL :Why??\n");
}

void emit_vertex_run(int n) {
    if (n <= 0 || run_outside_area(n, vertex_buffer.x, vertex_buffer.y)) return;
    apply_elevation_treatment(n, vertex_buffer.z);
    int t = output_shape_type;
    bool in_block = nesting_depth > 0;
    if (is_point_type(t)) {
        if (in_block) {
            collect_block_part(n);
            return;
        }
        for (int i = 0; i < n; ++i) emit_point(i, 0);
    } else if (is_multipoint_type(t)) {
        if (in_block)
            collect_block_part(n);
        else
            write_multipoint_record(n);
    } else if (is_line_type(t)) {
        if (in_block)
            collect_block_line(n);
        else
            emit_polyline(n);
    } else if (t == SHPT_MULTIPATCH) {
        if (in_block)
            collect_block_multipatch(n);
        else if (!text_output())
            write_multipatch_record(n);
        else
            write_points_text(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
    }
}

// Sum of the lengths of the pieces, in drawing units (3D when asked).
static double pieces_length(const split_result &run, bool three_d) {
    double total = 0.0;
    int parts = static_cast<int>(run.starts.size());
    int n = static_cast<int>(run.x.size());
    for (int p = 0; p < parts; ++p) {
        int first = run.starts[p];
        int count = (p + 1 < parts ? run.starts[p + 1] : n) - first;
        total += three_d ? run_length_3d(count, &run.x[first], &run.y[first], &run.z[first])
                         : run_length_2d(count, &run.x[first], &run.y[first]);
    }
    return total;
}

// The object shape_object makes of the parts of the n points (the next record, Z when 3D is on), over the
// arrays themselves instead of copies: they must stay as they are until the record is written, which may
// write to them (the dropping of vertices that are not finite).
static SHPObject *parts_shape_object(int type, int parts, const int *starts, int n, double *x, double *y,
                                     double *z) {
    const bool with_z = output_settings.flg3D && type_has_z(type);
    SHPObject &o = kept_object.object;
    std::memset(&o, 0, sizeof o);
    o.nSHPType = type;
    o.nShapeId = records_written;
    o.bMeasureIsUsed = 0;
    o.nParts = std::max(1, parts);
    // Every start is written below (the first is 0 in any case); the part types are all rings, set once
    // for the record of the most parts (the dropping of vertices that are not finite moves rings onto rings).
    static std::vector<int> ring_types;
    if (ring_types.size() < static_cast<size_t>(o.nParts)) ring_types.resize(static_cast<size_t>(o.nParts), SHPP_RING);
    if (kept_object.starts.size() < static_cast<size_t>(o.nParts)) kept_object.starts.resize(static_cast<size_t>(o.nParts));
    for (int i = 0; i < parts; ++i) kept_object.starts[i] = starts[i];
    kept_object.starts[0] = 0;
    o.panPartStart = kept_object.starts.data();
    o.panPartType = ring_types.data();
    if (n > 0) {
        // The zeros of the measures (and of Z without it) are set once for the longest record: nothing
        // writes through them but the dropping of vertices that are not finite, which moves zeros onto zeros.
        static std::vector<double> zeros;
        if (zeros.size() < static_cast<size_t>(n)) zeros.resize(static_cast<size_t>(n), 0.0);
        o.padfX = x;
        o.padfY = y;
        o.padfZ = with_z ? z : zeros.data();
        o.padfM = zeros.data();
    }
    o.nVertices = n;
    if (with_z)
        SHPComputeExtents(&o);
    else
        compute_planar_extents(&o);
    return &o;
}

// The object shape_object makes of the pieces (the next record, Z when 3D is on), over the pieces' own
// arrays: the run is not read again after its record (its buffers are refilled from empty for the next one).
static SHPObject *pieces_shape_object(int type, split_result &run) {
    const int n = static_cast<int>(run.x.size());
    const int parts = static_cast<int>(run.starts.size());
    if (!type_has_parts(type) || run.y.size() != run.x.size() || run.z.size() != run.x.size())
        return shape_object(type, records_written, parts, run.starts.data(), nullptr, n, run.x.data(), run.y.data(),
                            z_if_3d(run.z.data()));
    return parts_shape_object(type, parts, run.starts.data(), n, run.x.data(), run.y.data(), run.z.data());
}

// A multi-part record of the pieces, projected first. The run's points are handed on, not copied: it is
// not to be read after the call.
static int write_pieces_record(int type, split_result &run) {
    int n = static_cast<int>(run.x.size());
    int parts = static_cast<int>(run.starts.size());
    if (parts == 0 || n == 0) return 0;
    if (project_run(run.x.data(), run.y.data(), n) > 0) return 0;
    return write_object(pieces_shape_object(type, run), "psObject=NULL ??:\n");
}

// The same for parts held in arrays of the caller's (a type with parts), written over them.
static int write_parts_record(int type, int parts, const int *starts, int n, double *x, double *y, double *z) {
    if (parts == 0 || n == 0) return 0;
    if (project_run(x, y, n) > 0) return 0;
    return write_object(parts_shape_object(type, parts, starts, n, x, y, z), "psObject=NULL ??:\n");
}

static int write_polyline_record(int n) {
    int type = polyline_shape_type();
    if (run_crosses_area(n, vertex_buffer.x, vertex_buffer.y)) {
        split_result pieces;
        if (split_run_by_area(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z, pieces) == 0) return 0;
        current_attribute_values.length = pieces_length(pieces, output_settings.flg3D != 0);
        return write_pieces_record(type, pieces);
    }
    if (project_run(vertex_buffer.x, vertex_buffer.y, n) > 0) return 0;
    SHPObject *object =
        shape_object(type, -1, 0, nullptr, nullptr, n, vertex_buffer.x, vertex_buffer.y, z_if_3d(vertex_buffer.z));
    return write_object(object, "psObject==NULL :Why??\n");
}

static int write_polyline_text(int n) {
    split_result pieces;
    if (run_crosses_area(n, vertex_buffer.x, vertex_buffer.y)) {
        if (split_run_by_area(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z, pieces) == 0) return 0;
    } else {
        pieces.x.assign(vertex_buffer.x, vertex_buffer.x + n);
        pieces.y.assign(vertex_buffer.y, vertex_buffer.y + n);
        pieces.z.assign(vertex_buffer.z, vertex_buffer.z + n);
        pieces.starts.assign(1, 0);
    }
    int written = 0;
    int parts = static_cast<int>(pieces.starts.size());
    int total = static_cast<int>(pieces.x.size());
    for (int p = 0; p < parts; ++p) {
        int first = pieces.starts[p];
        int count = (p + 1 < parts ? pieces.starts[p + 1] : total) - first;
        written |= write_points_text(count, &pieces.x[first], &pieces.y[first], &pieces.z[first]);
    }
    return written;
}

int emit_polyline(int n) {
    const double *z = output_settings.flg3D ? vertex_buffer.z : nullptr;
    if (is_degenerate_path(n, vertex_buffer.x, vertex_buffer.y, z)) return 0;
    current_attribute_values.length = output_settings.flg3D
                                          ? run_length_3d(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z)
                                          : run_length_2d(n, vertex_buffer.x, vertex_buffer.y);
    if (!text_output() && output_settings.TransInMemory) {
        // Split at the region as a line written at once would be, its LENGTH that of the pieces.
        if (!run_crosses_area(n, vertex_buffer.x, vertex_buffer.y)) return keep_memory_line(n);
        split_result pieces;
        if (split_run_by_area(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z, pieces) == 0) return 0;
        current_attribute_values.length = pieces_length(pieces, output_settings.flg3D != 0);
        return keep_memory_line_parts(static_cast<int>(pieces.starts.size()), pieces.starts.data(),
                                      static_cast<int>(pieces.x.size()), pieces.x.data(), pieces.y.data(),
                                      pieces.z.data());
    }
    if (text_output()) return write_polyline_text(n);
    return write_polyline_record(n);
}

// Keeps a closed model-space ring of at least four points for the island check.
static void collect_polygon_for_holes(int n) {
    if (n < 4) return;
    island_point_store.request = island_point_store.count + n;
    if (!grow_island_point_store() || !grow_island_rings()) return;
    polygon_part &ring = island_rings.items[island_rings.count];
    std::memset(&ring, 0, sizeof ring);
    ring.depth = -1;
    ring.parent = -1;
    ring.first = island_point_store.count;
    ring.count = n;
    ring.extents[0] = ring.extents[2] = vertex_buffer.x[0];
    ring.extents[1] = ring.extents[3] = vertex_buffer.y[0];
    for (int i = 0; i < n; ++i) {
        int k = island_point_store.count + i;
        island_point_store.x[k] = vertex_buffer.x[i];
        island_point_store.y[k] = vertex_buffer.y[i];
        island_point_store.z[k] = vertex_buffer.z[i];
        ring.extents[0] = std::min(ring.extents[0], vertex_buffer.x[i]);
        ring.extents[1] = std::min(ring.extents[1], vertex_buffer.y[i]);
        ring.extents[2] = std::max(ring.extents[2], vertex_buffer.x[i]);
        ring.extents[3] = std::max(ring.extents[3], vertex_buffer.y[i]);
    }
    std::memcpy(ring.layer_handle.bytes, current_attribute_values.layer_handle.bytes, 8);
    copy_bounded(ring.layer_name, current_attribute_values.layer_name, sizeof ring.layer_name - 1);
    copy_bounded(ring.linetype_name, current_attribute_values.linetype_name, sizeof ring.linetype_name - 1);
    ring.colour = current_attribute_values.colour;
    island_point_store.count += n;
    ++island_rings.count;
}

// Whether the last point of a ring is its first but for rounding (a full ellipse ends at sin(2 pi), not 0):
// within 1e-9 of the ring's size.
static bool ends_nearly_meet(int n, const double *x, const double *y) {
    double size = 0.0;
    for (int i = 1; i < n; ++i) size = std::max(size, std::max(std::fabs(x[i] - x[0]), std::fabs(y[i] - y[0])));
    double tolerance = 1e-9 * std::max(size, 1e-300);
    return std::fabs(x[n - 1] - x[0]) <= tolerance && std::fabs(y[n - 1] - y[0]) <= tolerance;
}

// Closes the ring of n points exactly: a last point that nearly meets the first becomes it; a ring left
// open gets its first point again when capacity allows. The ring's new point count.
static int close_ring_exactly(int n, double *x, double *y, double *z, int capacity) {
    if (n < 3) return n;
    bool same = x[n - 1] == x[0] && y[n - 1] == y[0] && (!z || z[n - 1] == z[0]);
    if (same) return n;
    if (ends_nearly_meet(n, x, y)) {
        x[n - 1] = x[0], y[n - 1] = y[0];
        if (z) z[n - 1] = z[0];
        return n;
    }
    if (n >= capacity) return n;
    x[n] = x[0], y[n] = y[0];
    if (z) z[n] = z[0];
    return n + 1;
}

namespace {
// The points of the polygon record being made, every ring closed exactly. The arrays only grow (they stay
// as large as the largest record so far), so that a record of a few small rings sizes nothing.
struct closed_rings {
    std::vector<double> x, y, z; // the points, part after part (the first count of them)
    std::vector<int> starts;     // first point of each part (the first parts of them)
    int parts;                   // parts of the record
    int count;                   // points of the record
};
closed_rings closed_polygon = {{}, {}, {}, {}, 0, 0};
} // namespace

// The parts of the caller's arrays (never written to; no z: zeros) with every ring closed exactly (see
// close_ring_exactly), copied into closed_polygon: the rings are copied once on their way to the record.
static void close_parts(int part_count, const int *starts, int total, const double *x, const double *y,
                        const double *z) {
    closed_rings &closed = closed_polygon;
    // Room for every part and its closing point.
    size_t room = 0;
    for (int p = 0; p < part_count; ++p) {
        int count = (p + 1 < part_count ? starts[p + 1] : total) - starts[p];
        if (count > 0) room += static_cast<size_t>(count) + 1;
    }
    if (closed.x.size() < room) {
        closed.x.resize(room);
        closed.y.resize(room);
        closed.z.resize(room);
    }
    if (closed.starts.size() < static_cast<size_t>(part_count)) closed.starts.resize(static_cast<size_t>(part_count));
    double *cx = closed.x.data(), *cy = closed.y.data(), *cz = closed.z.data();
    size_t at = 0;
    int parts = 0;
    for (int p = 0; p < part_count; ++p) {
        int first = starts[p];
        int count = (p + 1 < part_count ? starts[p + 1] : total) - first;
        if (count <= 0) continue;
        closed.starts[static_cast<size_t>(parts++)] = static_cast<int>(at);
        for (int k = 0; k < count; ++k) {
            cx[at + k] = x[first + k];
            cy[at + k] = y[first + k];
            cz[at + k] = z ? z[first + k] : 0.0;
        }
        at += static_cast<size_t>(close_ring_exactly(count, cx + at, cy + at, cz + at, count + 1));
    }
    closed.parts = parts;
    closed.count = static_cast<int>(at);
}

static int write_polygon_record(int n) {
    if (is_degenerate_path(n, vertex_buffer.x, vertex_buffer.y, nullptr)) return 0;
    vertex_buffer.request = n + 1;
    n = close_ring_exactly(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z,
                           grow_vertex_buffer() ? n + 1 : n);
    orient_ring(RING_CLOCKWISE, 0, n, 1, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
    if (project_run(vertex_buffer.x, vertex_buffer.y, n) > 0) return 0;
    SHPObject *object = shape_object(polygon_shape_type(), -1, 0, nullptr, nullptr, n, vertex_buffer.x,
                                     vertex_buffer.y, z_if_3d(vertex_buffer.z));
    if (!object) return 0;
    if (nesting_depth > 0) ++insert_polygon_count;
    return write_object(object, "psObject==NULL :Why??\n");
}

int emit_polygon(int n, int keep_whole) {
    if (n <= 0 || run_outside_area(n, vertex_buffer.x, vertex_buffer.y)) return 0;
    if (run_is_collinear(vertex_buffer.x, vertex_buffer.y, n)) return 0;
    if (keep_whole == 0 && islands_check_active && nesting_depth == 0) {
        collect_polygon_for_holes(n);
        return 0;
    }
    if (text_output()) return write_points_text(n, vertex_buffer.x, vertex_buffer.y, vertex_buffer.z);
    return write_polygon_record(n);
}

int write_multipatch_record(int n) { return write_multipatch_part_record(n, nullptr); }

int write_multipatch_part_record(int n, int *part_types) {
    if (run_outside_area(n, vertex_buffer.x, vertex_buffer.y)) return 0;
    if (project_run(vertex_buffer.x, vertex_buffer.y, n) > 0) return 0;
    int start = 0;
    SHPObject *object = shape_object(SHPT_MULTIPATCH, records_written, 1, &start, part_types, n, vertex_buffer.x,
                                     vertex_buffer.y, vertex_buffer.z);
    return write_object(object, "psObject=NULL ??:\n");
}

// The parts as a run of their own (the caller's arrays are never written to), in the one run buffer of the
// multipart writers: it keeps its room from record to record.
static split_result &copy_parts(int part_count, const int *starts, int n, const double *x, const double *y,
                                const double *z) {
    static split_result run;
    run.x.assign(x, x + n);
    run.y.assign(y, y + n);
    if (z)
        run.z.assign(z, z + n);
    else
        run.z.assign(n, 0.0);
    run.starts.assign(starts, starts + part_count);
    return run;
}

static int write_parts_as_text(const split_result &run) {
    int parts = static_cast<int>(run.starts.size());
    int n = static_cast<int>(run.x.size());
    if (parts == 0) return 0;
    write_bln_header(n);
    int written = 0;
    for (int p = 0; p < parts; ++p) {
        int first = run.starts[p];
        int end = p + 1 < parts ? run.starts[p + 1] : n;
        for (int i = first; i < end; ++i)
            written |= write_text_vertex(i > first, run.x[i], run.y[i], output_settings.flg3D ? run.z[i] : 0.0);
    }
    return written;
}

int emit_multipart_line(int part_count, int *starts, int n, double *x, double *y, double *z, int drop) {
    if (part_count <= 0 || n <= 0 || run_outside_area(n, x, y)) return 0;
    // The parts are copied and cleaned in one pass, into a run buffer of their own that keeps its room.
    static split_result cleaned;
    if (drop) keep_nondegenerate_parts(part_count, starts, n, x, y, z, cleaned);
    split_result &run = drop ? cleaned : copy_parts(part_count, starts, n, x, y, z);
    if (run.starts.empty()) return 0;
    if (text_output()) return write_parts_as_text(run);
    int total = static_cast<int>(run.x.size());
    if (run_crosses_area(total, run.x.data(), run.y.data())) {
        split_result pieces;
        if (split_parts_by_area(static_cast<int>(run.starts.size()), run.starts.data(), total, run.x.data(),
                                run.y.data(), run.z.data(), pieces) == 0)
            return 0;
        run = std::move(pieces);
    }
    bool plain = output_shape_type == SHPT_ARC || output_shape_type == SHPT_ARCM;
    current_attribute_values.length = pieces_length(run, !plain);
    apply_elevation_treatment(static_cast<int>(run.z.size()), run.z.data());
    return write_pieces_record(polyline_shape_type(), run);
}

int emit_multipart_polygon(int part_count, int *starts, int n, double *x, double *y, double *z, int drop) {
    if (part_count <= 0 || n <= 0 || run_outside_area(n, x, y)) return 0;
    if (text_output()) return write_parts_as_text(copy_parts(part_count, starts, n, x, y, z));
    // The record of the closed rings, over the polygon writer's own arrays.
    close_parts(part_count, starts, n, x, y, z);
    closed_rings &closed = closed_polygon;
    int written = write_parts_record(polygon_shape_type(), closed.parts, closed.starts.data(), closed.count,
                                     closed.x.data(), closed.y.data(), closed.z.data());
    if (written && nesting_depth > 0) ++insert_polygon_count;
    return written;
}

int emit_multipatch(int part_count, int *starts, int n, double *x, double *y, double *z, int drop) {
    if (part_count <= 0 || n <= 0 || run_outside_area(n, x, y)) return 0;
    split_result &run = copy_parts(part_count, starts, n, x, y, z);
    if (text_output()) return write_parts_as_text(run);
    if (project_run(run.x.data(), run.y.data(), n) > 0) return 0;
    SHPObject *object = shape_object(SHPT_MULTIPATCH, records_written, part_count, run.starts.data(),
                                     multipatch_part_types, n, run.x.data(), run.y.data(), run.z.data());
    return write_object(object, "psObject=NULL ??:\n");
}

// Two parts go into one shape when their record values agree.
static bool same_record_values(const block_part_record &a, const block_part_record &b) {
    return a.colour == b.colour && a.lineweight == b.lineweight && a.linewidth == b.linewidth &&
           std::memcmp(a.layer_handle.bytes, b.layer_handle.bytes, 8) == 0 &&
           std::memcmp(a.linetype_handle.bytes, b.linetype_handle.bytes, 8) == 0;
}

int write_insert_geometry(int part_count, const block_part_record *parts, int n, double *x, double *y,
                          double *z, int drop) {
    if (part_count <= 0 || n <= 0) return 0;
    // Buffers kept from insert to insert: a drawing of a million inserts would otherwise allocate them all
    // a million times.
    static std::vector<char> taken;
    static std::vector<double> sx, sy, sz;
    static std::vector<int> starts, ends;
    taken.assign(static_cast<size_t>(part_count), 0);
    int records = 0, taken_count = 0;
    // Passes until every part is taken (the pass after the last group would find none).
    while (taken_count < part_count) {
        // One pass: the first part not taken and every later part with the same values.
        starts.clear();
        ends.clear();
        int lead = -1;
        for (int p = 0; p < part_count; ++p) {
            if (taken[p] || (lead >= 0 && !same_record_values(parts[lead], parts[p]))) continue;
            if (lead < 0) lead = p;
            taken[p] = 1;
            ++taken_count;
            int first = parts[p].first;
            int end = p + 1 < part_count ? parts[p + 1].first : n;
            if (first < 0 || end > n || end <= first) continue;
            starts.push_back(first);
            ends.push_back(end);
        }
        if (lead < 0) break;
        if (starts.empty()) continue;
        // The group's points, in arrays of their own. Parts that follow each other in the store (all of them
        // when the block's entities share their values) are those arrays already and are not copied.
        int count = static_cast<int>(starts.size());
        bool adjacent = true;
        for (int k = 1; k < count && adjacent; ++k) adjacent = starts[k] == ends[k - 1];
        double *gx = x + starts[0], *gy = y + starts[0], *gz = z + starts[0];
        if (!adjacent) {
            sx.clear();
            sy.clear();
            sz.clear();
            for (int k = 0; k < count; ++k) {
                sx.insert(sx.end(), x + starts[k], x + ends[k]);
                sy.insert(sy.end(), y + starts[k], y + ends[k]);
                sz.insert(sz.end(), z + starts[k], z + ends[k]);
            }
            gx = sx.data(), gy = sy.data(), gz = sz.data();
        }
        // The parts' starts in the group's arrays.
        int total = 0;
        for (int k = 0; k < count; ++k) {
            int size = ends[k] - starts[k];
            starts[k] = total;
            total += size;
        }
        const block_part_record &part = parts[lead];
        attribute_values_rec &v = current_attribute_values;
        v.colour = part.colour;
        v.lineweight = static_cast<int>(part.lineweight);
        v.linewidth = part.linewidth;
        v.elevation = part.elevation;
        dwgkit_handle handle;
        std::memcpy(handle.bytes, part.layer_handle.bytes, 8);
        dwgkit_layer_rec layer;
        if (dwghandle && dwgkit_layer_find_by_handle(dwghandle, &handle, &layer))
            copy_bounded(v.layer_name, layer.name, DWGKIT_NAME_SIZE - 1);
        std::memcpy(handle.bytes, part.linetype_handle.bytes, 8);
        dwgkit_ltype_rec ltype;
        if (dwghandle && dwgkit_ltype_find_by_handle(dwghandle, &handle, &ltype))
            copy_bounded(v.linetype_name, ltype.name, DWGKIT_NAME_SIZE - 1);
        // The writers copy the points before they change any: the block store is not written to.
        int t = output_shape_type;
        if (is_line_type(t)) {
            if (emit_multipart_line(count, starts.data(), total, gx, gy, gz, drop)) ++records;
        } else if (is_polygon_type(t)) {
            records += emit_multipart_polygon(count, starts.data(), total, gx, gy, gz, drop);
        } else if (t == SHPT_MULTIPATCH) {
            records += emit_multipatch(count, starts.data(), total, gx, gy, gz, drop);
        }
    }
    return records;
}

// ---------------------------------------------------------------------------------------------------------
// The writers of the ring nesting
// ---------------------------------------------------------------------------------------------------------

namespace {
// A multipatch with the given part types, the ones in force put back after it.
int emit_multipatch_with_types(int part_count, int *starts, int n, double *x, double *y, double *z, int drop,
                               int *part_types) {
    int *saved = multipatch_part_types;
    multipatch_part_types = part_types;
    int result = emit_multipatch(part_count, starts, n, x, y, z, drop);
    multipatch_part_types = saved;
    return result;
}
} // namespace

void ring_output_install() {
    ring_output_hooks.emit_point = emit_point;
    ring_output_hooks.emit_multipart_line = emit_multipart_line;
    ring_output_hooks.emit_multipart_polygon = emit_multipart_polygon;
    ring_output_hooks.emit_multipatch = emit_multipatch_with_types;
    ring_output_hooks.run_outside_area = run_outside_area;
}
