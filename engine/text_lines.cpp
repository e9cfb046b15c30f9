// Labels for kept lines: the texts and the inserts' ATTRIB values attached to the kept lines after the walk,
// through a grid over the lines' extents, and written into the kept lines' rows of the final table.
#include "engine/text_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/buffers.h"
#include "core/output.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/attrib_layout.h"
#include "engine/attrib_tags.h"
#include "engine/attrib_values.h"
#include "engine/handlers_insert.h"
#include "engine/handlers_line.h"
#include "engine/memory_lines.h"
#include "engine/walk.h"
#include "geometry/transform.h"

namespace {

// ---------------------------------------------------------------------------------------------------------
// The grid over the kept lines' extents
// ---------------------------------------------------------------------------------------------------------

struct box2 {
    double minx, miny, maxx, maxy;
};

// Items (kept lines) registered in every cell their box meets; an item whose box would fill too many cells
// (a border around the whole drawing) is kept aside and looked at by every query instead.
struct line_grid {
    double minx = 0, miny = 0, cell = 1;
    int nx = 0, ny = 0;
    std::vector<int> cell_start;  // nx * ny + 1 offsets into items
    std::vector<int> items;
    std::vector<int> wide;        // items in no cell
    std::vector<int> stamp;       // per item: the query that saw it last
    int query = 0;

    int cell_x(double x) const { return std::clamp(static_cast<int>(std::floor((x - minx) / cell)), 0, nx - 1); }
    int cell_y(double y) const { return std::clamp(static_cast<int>(std::floor((y - miny) / cell)), 0, ny - 1); }
};

constexpr int GRID_SIDE_LIMIT = 4096;   // cells along one side at most
constexpr long WIDE_ITEM_CELLS = 256;   // an item over more cells than this is kept aside

bool box_valid(const box2 &b) {
    return std::isfinite(b.minx) && std::isfinite(b.miny) && std::isfinite(b.maxx) && std::isfinite(b.maxy) &&
           b.minx <= b.maxx && b.miny <= b.maxy;
}

// Builds the grid over the boxes (invalid ones are left out). About one cell per item.
void build_grid(line_grid &g, const std::vector<box2> &boxes) {
    g = line_grid{};
    box2 all{1e300, 1e300, -1e300, -1e300};
    long valid = 0;
    for (const box2 &b : boxes) {
        if (!box_valid(b)) continue;
        all.minx = std::min(all.minx, b.minx), all.miny = std::min(all.miny, b.miny);
        all.maxx = std::max(all.maxx, b.maxx), all.maxy = std::max(all.maxy, b.maxy);
        ++valid;
    }
    g.stamp.assign(boxes.size(), 0);
    if (valid == 0) return;
    double w = all.maxx - all.minx, h = all.maxy - all.miny;
    double side = std::max(w, h);
    double cell = std::sqrt(std::max(w * h, side * side * 1e-6) / static_cast<double>(valid));
    if (!(cell > 0) || !std::isfinite(cell)) cell = side > 0 ? side : 1.0;
    cell = std::max(cell, std::max(side, 1.0) / GRID_SIDE_LIMIT);
    g.minx = all.minx, g.miny = all.miny, g.cell = cell;
    g.nx = std::clamp(static_cast<int>(w / cell) + 1, 1, GRID_SIDE_LIMIT);
    g.ny = std::clamp(static_cast<int>(h / cell) + 1, 1, GRID_SIDE_LIMIT);
    std::vector<int> counts(static_cast<size_t>(g.nx) * g.ny + 1, 0);
    std::vector<char> wide(boxes.size(), 0);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const box2 &b = boxes[i];
        if (!box_valid(b)) continue;
        int x0 = g.cell_x(b.minx), x1 = g.cell_x(b.maxx), y0 = g.cell_y(b.miny), y1 = g.cell_y(b.maxy);
        if (static_cast<long>(x1 - x0 + 1) * (y1 - y0 + 1) > WIDE_ITEM_CELLS) {
            wide[i] = 1;
            g.wide.push_back(static_cast<int>(i));
            continue;
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) ++counts[static_cast<size_t>(y) * g.nx + x + 1];
    }
    for (size_t c = 1; c < counts.size(); ++c) counts[c] += counts[c - 1];
    g.cell_start = counts;
    g.items.resize(static_cast<size_t>(counts.back()));
    for (size_t i = 0; i < boxes.size(); ++i) {
        const box2 &b = boxes[i];
        if (!box_valid(b) || wide[i]) continue;
        int x0 = g.cell_x(b.minx), x1 = g.cell_x(b.maxx), y0 = g.cell_y(b.miny), y1 = g.cell_y(b.maxy);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) g.items[static_cast<size_t>(counts[static_cast<size_t>(y) * g.nx + x]++)] = static_cast<int>(i);
    }
}

// Calls visit(item) once for every item whose cells meet the box, and every wide item.
template <typename F> void grid_visit_box(line_grid &g, const box2 &b, F visit) {
    if (g.nx == 0) return;
    ++g.query;
    for (int i : g.wide) visit(i);
    int x0 = g.cell_x(b.minx), x1 = g.cell_x(b.maxx), y0 = g.cell_y(b.miny), y1 = g.cell_y(b.maxy);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            size_t c = static_cast<size_t>(y) * g.nx + x;
            for (int k = g.cell_start[c]; k < g.cell_start[c + 1]; ++k) {
                int i = g.items[static_cast<size_t>(k)];
                if (g.stamp[static_cast<size_t>(i)] == g.query) continue;
                g.stamp[static_cast<size_t>(i)] = g.query;
                visit(i);
            }
        }
}

// Nearest search: visit(item) returns the item's distance (or a negative value when it does not count);
// rings of cells are visited outwards from the point's cell until no unvisited item can be nearer than the
// best found.
template <typename F> void grid_visit_nearest(line_grid &g, double px, double py, F visit) {
    if (g.nx == 0) return;
    ++g.query;
    double best = 1e300;
    for (int i : g.wide) {
        double d = visit(i);
        if (d >= 0 && d < best) best = d;
    }
    int cx = g.cell_x(px), cy = g.cell_y(py);
    int rings = std::max(g.nx, g.ny);
    for (int r = 0; r <= rings; ++r) {
        for (int y = cy - r; y <= cy + r; ++y) {
            if (y < 0 || y >= g.ny) continue;
            bool edge_row = y == cy - r || y == cy + r;
            for (int x = cx - r; x <= cx + r; x += edge_row ? 1 : 2 * r) {
                if (x >= 0 && x < g.nx) {
                    size_t c = static_cast<size_t>(y) * g.nx + x;
                    for (int k = g.cell_start[c]; k < g.cell_start[c + 1]; ++k) {
                        int i = g.items[static_cast<size_t>(k)];
                        if (g.stamp[static_cast<size_t>(i)] == g.query) continue;
                        g.stamp[static_cast<size_t>(i)] = g.query;
                        double d = visit(i);
                        if (d >= 0 && d < best) best = d;
                    }
                }
                if (r == 0) break;
            }
        }
        // Every item not yet seen lies outside the square of rings 0..r: no nearer than its edge.
        double left = px - (g.minx + (cx - r) * g.cell), right = g.minx + (cx + r + 1) * g.cell - px;
        double low = py - (g.miny + (cy - r) * g.cell), high = g.miny + (cy + r + 1) * g.cell - py;
        double reach = std::min(std::min(left, right), std::min(low, high));
        if (reach >= best) return;
        if (cx - r <= 0 && cy - r <= 0 && cx + r >= g.nx - 1 && cy + r >= g.ny - 1) return;  // every cell seen
    }
}

// ---------------------------------------------------------------------------------------------------------
// The kept lines as the matching sees them
// ---------------------------------------------------------------------------------------------------------

// A kept line's chord (first point to last point) and its points (for the insert pass only).
struct kept_line_view {
    double x0, y0, x1, y1;  // the chord
    bool has_chord;         // first and last points differ
};

struct postpass_state {
    std::vector<kept_line_view> lines;
    line_grid chords;                   // over the chords' boxes
    bool chords_ready = false;
    // The insert pass: every kept line's points and parts, and a grid over the lines' extents.
    std::vector<double> px, py;         // all points, line after line
    std::vector<int> line_first;        // per line: its first point in px/py, plus one end entry
    std::vector<int> part_starts;       // per line's parts: the first point of each part (absolute)
    std::vector<int> line_parts;        // per line: its first entry in part_starts, plus one end entry
    line_grid extents;
    bool points_ready = false;
    // The INSERT noted last.
    bool insert_noted = false;
    double insert_x = 0, insert_y = 0;
};

postpass_state state;

bool keep_chord(void *, int, int, const int *, int n, const double *x, const double *y) {
    kept_line_view v{0, 0, 0, 0, false};
    if (n > 0) {
        v.x0 = x[0], v.y0 = y[0], v.x1 = x[n - 1], v.y1 = y[n - 1];
        v.has_chord = (v.x0 != v.x1 || v.y0 != v.y1) && std::isfinite(v.x0) && std::isfinite(v.y0) &&
                      std::isfinite(v.x1) && std::isfinite(v.y1);
    }
    state.lines.push_back(v);
    return true;
}

bool load_chords() {
    if (state.chords_ready) return true;
    state.lines.clear();
    state.lines.reserve(static_cast<size_t>(kept_lines.count()));
    if (!read_kept_lines(keep_chord, nullptr)) {
        state.lines.clear();
        return false;
    }
    std::vector<box2> boxes(state.lines.size());
    for (size_t j = 0; j < state.lines.size(); ++j) {
        const kept_line_view &v = state.lines[j];
        boxes[j] = v.has_chord ? box2{std::min(v.x0, v.x1), std::min(v.y0, v.y1), std::max(v.x0, v.x1), std::max(v.y0, v.y1)}
                               : box2{1, 1, 0, 0};
    }
    build_grid(state.chords, boxes);
    state.chords_ready = true;
    return true;
}

bool keep_points(void *, int, int parts, const int *starts, int n, const double *x, const double *y) {
    int first = static_cast<int>(state.px.size());
    state.line_first.push_back(first);
    state.line_parts.push_back(static_cast<int>(state.part_starts.size()));
    for (int p = 0; p < parts; ++p) state.part_starts.push_back(first + starts[p]);
    state.px.insert(state.px.end(), x, x + n);
    state.py.insert(state.py.end(), y, y + n);
    return true;
}

bool load_points() {
    if (state.points_ready) return true;
    state.px.clear(), state.py.clear(), state.line_first.clear(), state.part_starts.clear(), state.line_parts.clear();
    if (!read_kept_lines(keep_points, nullptr)) return false;
    state.line_first.push_back(static_cast<int>(state.px.size()));
    state.line_parts.push_back(static_cast<int>(state.part_starts.size()));
    size_t lines = state.line_first.size() - 1;
    std::vector<box2> boxes(lines);
    for (size_t j = 0; j < lines; ++j) {
        box2 b{1e300, 1e300, -1e300, -1e300};
        for (int k = state.line_first[j]; k < state.line_first[j + 1]; ++k) {
            b.minx = std::min(b.minx, state.px[static_cast<size_t>(k)]), b.maxx = std::max(b.maxx, state.px[static_cast<size_t>(k)]);
            b.miny = std::min(b.miny, state.py[static_cast<size_t>(k)]), b.maxy = std::max(b.maxy, state.py[static_cast<size_t>(k)]);
        }
        boxes[j] = b;
    }
    build_grid(state.extents, boxes);
    state.points_ready = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Distances and angles
// ---------------------------------------------------------------------------------------------------------

enum foot_side { FOOT_BEFORE = -1, FOOT_ON = 0, FOOT_AFTER = 1 };

// The perpendicular distance from (px, py) to the line through the chord, and where the foot falls.
double chord_distance(const kept_line_view &v, double px, double py, foot_side *side) {
    double dx = v.x1 - v.x0, dy = v.y1 - v.y0;
    double length2 = dx * dx + dy * dy;
    double t = ((px - v.x0) * dx + (py - v.y0) * dy) / length2;
    *side = t < 0 ? FOOT_BEFORE : t > 1 ? FOOT_AFTER : FOOT_ON;
    return std::fabs((px - v.x0) * dy - (py - v.y0) * dx) / std::sqrt(length2);
}

// The distance from (px, py) to the chord segment itself (the foot held to its ends).
double segment_distance(double x0, double y0, double x1, double y1, double px, double py) {
    double dx = x1 - x0, dy = y1 - y0;
    double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

// Whether the chord runs the text's way: the two directions within 5 degrees, compared round the circle
// (a chord towards 180 degrees and a text at -179 degrees are parallel; opposite directions are not).
bool chord_parallel(const kept_line_view &v, double rotation) {
    double difference = std::remainder(std::atan2(v.y1 - v.y0, v.x1 - v.x0) - rotation, 2 * M_PI);
    return std::fabs(difference) <= PARALLEL_TOLERANCE;
}

// ---------------------------------------------------------------------------------------------------------
// Values of a kept line
// ---------------------------------------------------------------------------------------------------------

// Appends a text index to the match list of line j. 1, or 0 when memory ran out.
int append_match(int j, int text) {
    if (j < 0 || j >= match_list_count || !grow_match_list(j)) return 0;
    match_list &list = match_lists[j];
    list.indices[list.count] = text;
    list.points[list.count] = point3d{0, 0, 0};
    ++list.count;
    return 1;
}

// Appends a (tag, value) pair to the value list of line j. 1, or 0 when memory ran out.
int append_value(int j, int tag, const char *value) {
    if (j < 0 || j >= value_list_count || !grow_value_list(j)) return 0;
    value_list &list = value_lists[j];
    list.tags[list.count] = tag;
    std::string text(value ? value : "");
    cut_outside_escape(text, VALUE_TEXT_SIZE - 1);
    copy_bounded(list.texts[list.count], text.c_str(), VALUE_TEXT_SIZE - 1);
    ++list.count;
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Texts to lines
// ---------------------------------------------------------------------------------------------------------

void text_lines_reset() { free_text_lines(); }

void free_text_lines() {
    state = postpass_state{};
    free_match_lists(0);
    free_value_lists(0);
}

double mean_text_height() {
    if (text_boxes.count <= 0) return 0.0;
    double sum = 0.0;
    for (int t = 0; t < text_boxes.count; ++t) sum += text_boxes.items[t].height;
    return sum / text_boxes.count;
}

namespace {
double radius_in_force = 0.0;  // 10 mean text heights, set by match_texts_to_lines
}

int match_text_to_line(int t) {
    if (t < 0 || t >= text_boxes.count || !state.chords_ready) return -1;
    const text_box_record &r = text_boxes.items[t];
    const double ax = r.centre_x, ay = r.centre_y, bx = r.insert_x, by = r.insert_y, cx = r.end_x, cy = r.end_y;
    const double radius = radius_in_force;
    int best = -1;
    double best_distance = 1e30;
    auto consider = [&](int j, double d) {
        if (d < best_distance || (d == best_distance && best >= 0 && j < best)) best = j, best_distance = d;
    };
    // Passes 1 and 2 look only at chords that can lie within the radius of the text's box.
    double reach = radius + std::max(std::hypot(ax - bx, ay - by), std::hypot(ax - cx, ay - cy));
    box2 around{ax - reach, ay - reach, ax + reach, ay + reach};
    for (int pass = 1; pass <= 2 && best < 0; ++pass) {
        grid_visit_box(state.chords, around, [&](int j) {
            const kept_line_view &v = state.lines[static_cast<size_t>(j)];
            if (!v.has_chord || !chord_parallel(v, r.rotation)) return;
            foot_side sa, sb, sc;
            double da = chord_distance(v, ax, ay, &sa);
            if (da > radius) return;
            double db = chord_distance(v, bx, by, &sb), dc = chord_distance(v, cx, cy, &sc);
            if (pass == 1 && (sa != FOOT_ON || sb != FOOT_ON || sc != FOOT_ON)) return;
            if (pass == 2 && sa == sb && sb == sc && sa != FOOT_ON) return;
            consider(j, std::min(da, std::min(db, dc)));
        });
    }
    // Pass 3: the chord nearest the box centre, by the distance to the chord itself (a far line whose
    // extension passes near the text must not win over the line beside it).
    if (best < 0) {
        grid_visit_nearest(state.chords, ax, ay, [&](int j) -> double {
            const kept_line_view &v = state.lines[static_cast<size_t>(j)];
            if (!v.has_chord) return -1;
            double d = segment_distance(v.x0, v.y0, v.x1, v.y1, ax, ay);
            consider(j, d);
            return d;
        });
    }
    if (best >= 0 && !append_match(best, t)) return -1;
    return best;
}

int match_texts_to_lines() {
    int lines = kept_lines.count();
    if (!new_match_lists(lines, 0)) return -1;
    if (text_boxes.count <= 0 || lines == 0) return 0;
    if (!load_chords()) {
        trace_printf("Error: the kept lines could not be read back for the text matching\n");
        return -1;
    }
    radius_in_force = TEXT_RADIUS_HEIGHTS * mean_text_height();
    for (int t = 0; t < text_boxes.count; ++t) match_text_to_line(t);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// The ATTRIB insert pass
// ---------------------------------------------------------------------------------------------------------

void note_insert_point() {
    const dwgkit_insert_fields &f = current_entity_body->insert.f;
    load_entity_extrusion();
    double x = f.insertion.x, y = f.insertion.y, z = f.insertion.z;
    transform_vertex_run(1, &x, &y, &z);
    state.insert_x = x, state.insert_y = y;
    state.insert_noted = std::isfinite(x) && std::isfinite(y);
}

int find_nearest_polygon(int start) {
    if (!state.insert_noted || !state.points_ready) return -1;
    const double px = state.insert_x, py = state.insert_y;
    int best = -1;
    double best_distance = 1e30;
    bool exact = false;
    grid_visit_nearest(state.extents, px, py, [&](int j) -> double {
        if (j < start || exact) return -1;
        double nearest = -1;
        for (int p = state.line_parts[static_cast<size_t>(j)]; p < state.line_parts[static_cast<size_t>(j) + 1]; ++p) {
            int first = state.part_starts[static_cast<size_t>(p)];
            int end = p + 1 < state.line_parts[static_cast<size_t>(j) + 1] ? state.part_starts[static_cast<size_t>(p) + 1]
                                                                        : state.line_first[static_cast<size_t>(j) + 1];
            for (int k = first; k + 1 < end; ++k) {
                double x0 = state.px[static_cast<size_t>(k)], y0 = state.py[static_cast<size_t>(k)];
                double x1 = state.px[static_cast<size_t>(k) + 1], y1 = state.py[static_cast<size_t>(k) + 1];
                double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
                if (!(length2 > 0)) continue;
                double t = ((px - x0) * dx + (py - y0) * dy) / length2;
                if (t < 0 || t > 1) continue;  // only a foot on the segment counts
                double d = std::fabs((px - x0) * dy - (py - y0) * dx) / std::sqrt(length2);
                if (nearest < 0 || d < nearest) nearest = d;
            }
        }
        if (nearest < 0) return -1;
        // An exact hit ends the search; an equal distance keeps the earlier line.
        if (nearest < best_distance || (nearest == best_distance && j < best)) best = j, best_distance = nearest;
        if (nearest < 1e-10) exact = true;
        return nearest;
    });
    return best;
}

int attach_attrib_to_polygon() {
    const dwgkit_attrib &a = current_entity_body->attrib;
    int tag = find_selected_attrib_tag(a.tag);
    if (tag < 0) return 0;
    if (insert_kept_line_index < 0) insert_kept_line_index = find_nearest_polygon(0);
    if (insert_kept_line_index < 0) return 0;
    if (!append_value(insert_kept_line_index, tag, a.props.text))
        trace_printf("Error: no memory for the ATTRIB value of kept line %d\n", insert_kept_line_index);
    return 0;
}

int run_insert_pass() {
    int selected = count_selected_attrib_tags();
    if (!new_value_lists(kept_lines.count(), 0)) return -1;
    if (selected <= 0 || kept_lines.count() == 0) return 0;
    if (!load_points()) {
        trace_printf("Error: the kept lines could not be read back for the ATTRIB insert pass\n");
        return -1;
    }
    state.insert_noted = false;
    insert_kept_line_index = -1;
    walk_model_space(1);
    return 0;
}

void run_memory_postpass() {
    free_text_lines();
    if (texts_collected) match_texts_to_lines();
    if (insert_pass_active) {
        insert_pass_ran = 1;
        run_insert_pass();
    }
}

// ---------------------------------------------------------------------------------------------------------
// The kept lines' rows of the final table
// ---------------------------------------------------------------------------------------------------------

int write_kept_line_labels(DBFHandle table, int j, int row) {
    int ok = 1;
    // Texts first, then the ATTRIB values: with both on, both kinds of column are filled.
    if (texts_collected && text_field_table && j >= 0 && j < match_list_count) {
        const match_list &list = match_lists[j];
        for (int k = 0; k < TEXT_FIELD_COUNT && k < list.count; ++k) {
            int column = text_field_table[k].dbf_index;
            int t = list.indices[k];
            if (column < 0 || t < 0 || t >= text_boxes.count) continue;
            ok = write_string_field(table, row, column, text_boxes.items[t].text) && ok;
        }
    }
    if (insert_pass_ran && layout_tags && j >= 0 && j < value_list_count) {
        const value_list &list = value_lists[j];
        for (int k = 0; k < list.count; ++k) {
            int tag = list.tags[k];
            if (tag < 0 || tag >= layout_tag_count || !layout_tags[tag].added) continue;
            const attrib_field_def &f = layout_tags[tag].field;
            const char *text = list.texts[k];
            int number = 0;
            double real = 0.0;
            if (f.type == FIELD_INTEGER && text[0] && std::sscanf(text, "%d", &number) == 1)
                ok = write_int_field(table, row, f.dbf_index, number) && ok;
            else if (f.type == FIELD_DOUBLE && text[0] && std::sscanf(text, "%lf", &real) == 1)
                ok = write_double_field(table, row, f.dbf_index, real) && ok;
            else
                ok = write_string_field(table, row, f.dbf_index, f.type == FIELD_CHARACTER ? text : "") && ok;
        }
    }
    return ok;
}
