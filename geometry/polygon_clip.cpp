// Polygon clipper (see the header). The file runs in the order of a call: the work memory, the checks of
// the inputs, the overlap test, the edge tables (bounds, local minima, scan-beam table), the output contour
// operations, the sweep (boundaries, then the crossings inside each beam) and the building of the result.
#include "geometry/polygon_clip.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

void *clip_default_realloc(void *ptr, size_t bytes) { return std::realloc(ptr, bytes); }

} // namespace

void *(*clip_realloc_hook)(void *ptr, size_t bytes) = clip_default_realloc;

void clip_polygon_reset() { clip_realloc_hook = clip_default_realloc; }

namespace {

// Two-element fields of an edge: index 0 the clip polygon, 1 the subject; above and below the boundary.
constexpr int CLIP = 0;
constexpr int SUBJ = 1;
constexpr int ABOVE = 0;
constexpr int BELOW = 1;
// Bundle states.
constexpr int UNBUNDLED = 0;
constexpr int BUNDLE_HEAD = 1;
constexpr int BUNDLE_TAIL = 2;
// Horizontal-edge states of the sweep: none, a horizontal at the bottom, at the top.
constexpr int NO_HORIZONTAL = 0;
// Bundles and parallel edges compare within a few double epsilons of their own size: an absolute epsilon
// would be an exact comparison at drawing coordinates (1e2 to 1e7) and would bundle every edge of a tiny
// contour (1e-200) with its neighbour.
constexpr double CLIP_EPSILON = 4 * DBL_EPSILON;

bool nearly_equal(double a, double b) {
    return std::fabs(a - b) <= CLIP_EPSILON * std::max(std::fabs(a), std::fabs(b));
}
// Bytes of one block of the call's record arena.
constexpr size_t ARENA_BLOCK = 64 * 1024;

// The horizontal state after an edge, by the state before it and 2 * (exists - 1) + parity.
constexpr int next_horizontal_state[3][6] = {
    {1, 2, 2, 1, 0, 0},
    {0, 0, 0, 0, 2, 2},
    {0, 0, 0, 0, 1, 1},
};

struct clip_out_polygon;

struct clip_edge {
    clip_point vertex;              // the edge's first (lower) vertex
    clip_point bot;                 // bottom point
    clip_point top;                 // top point
    double xb;                      // x at the bottom of the current beam
    double xt;                      // x at the top of the current beam
    double dx;                      // inverse slope: dx / dy
    int type;                       // CLIP or SUBJ
    int bundle[2][2];               // [ABOVE/BELOW][CLIP/SUBJ]: the bundle holds an edge of that source
    int bside[2];                   // [CLIP/SUBJ]: 0 left, 1 right
    int bstate[2];                  // [ABOVE/BELOW]: UNBUNDLED, BUNDLE_HEAD, BUNDLE_TAIL
    clip_out_polygon *outp[2];      // [ABOVE/BELOW]: the output contour the edge contributes to
    clip_edge *prev;                // active edge table links
    clip_edge *next;
    clip_edge *pred;                // neighbours in the bound
    clip_edge *succ;
    clip_edge *next_bound;          // next bound of the same local minimum
};

struct clip_minimum {
    double y;               // height of the local minimum
    clip_edge *first_bound; // first edge of the first bound; the others follow along next_bound
};

struct clip_out_vertex {
    double x, y;            // drawing units
    clip_out_vertex *next;  // next vertex of the contour
};

struct clip_out_polygon {
    int active;                 // 1 while in use; the vertex count, or 0, once the result is built
    int hole;                   // 1 for a hole
    clip_out_vertex *first;     // vertex list
    clip_out_vertex *last;
    clip_out_polygon *next;     // output list (latest first)
    clip_out_polygon *proxy;    // towards the record holding the vertex list: itself until merged (see holder)
};

struct clip_sorted_edge {
    clip_edge *edge;         // the active edge
    double xb, xt, dx;       // its x at the bottom and top of the beam, inverse slope
    clip_sorted_edge *prev;  // rest of the list (edges of smaller top x)
};

struct clip_intersection {
    clip_edge *ie[2];         // the edges; ie[0] lay to the left at the beam's bottom
    double x, y;              // crossing point, y relative to the beam's bottom
    int order;                // order of finding: crossings of equal height keep it
};

// Every small record of one call comes from this arena, released at once at the end (or on failure).
struct clip_arena_block {
    clip_arena_block *next; // older block
    size_t used;            // bytes in use after the header
};

// The work state of one call.
struct clip_work {
    int operation;                 // clip_operation
    clip_edge *edges[2];           // edge block of each source
    int edge_count[2];             // edges in each block
    clip_minimum *minima;          // local minima, increasing y
    int minima_count;
    double *beams;                 // scan-beam table, increasing distinct y
    int beam_count;
    clip_arena_block *arena;       // newest block
    clip_out_polygon *out;         // output list
    long out_vertices;             // output vertices made (bounds every walk of a vertex list)
    clip_sorted_edge *free_sorted; // released sorted-edge records, for reuse
    clip_intersection *cross;      // the crossings of the current beam
    int cross_count, cross_capacity;
    int failed;                    // set when an allocation failed: the sweep stops
};

void *clip_alloc(size_t bytes) { return clip_realloc_hook(nullptr, bytes); }

// A zeroed record of the given size from the arena; null (and work->failed) when memory ran out.
void *arena_take(clip_work *w, size_t bytes) {
    bytes = (bytes + 15) & ~static_cast<size_t>(15);
    const size_t header = (sizeof(clip_arena_block) + 15) & ~static_cast<size_t>(15);
    if (!w->arena || w->arena->used + bytes > ARENA_BLOCK) {
        clip_arena_block *b = static_cast<clip_arena_block *>(clip_alloc(header + ARENA_BLOCK));
        if (!b) {
            w->failed = 1;
            return nullptr;
        }
        b->next = w->arena;
        b->used = 0;
        w->arena = b;
    }
    void *p = reinterpret_cast<char *>(w->arena) + header + w->arena->used;
    w->arena->used += bytes;
    std::memset(p, 0, bytes);
    return p;
}

// Releases every allocation of the work state (the result is not part of it).
void release_work(clip_work *w) {
    std::free(w->edges[0]);
    std::free(w->edges[1]);
    std::free(w->minima);
    std::free(w->beams);
    std::free(w->cross);
    w->cross = nullptr;
    while (w->arena) {
        clip_arena_block *older = w->arena->next;
        std::free(w->arena);
        w->arena = older;
    }
    w->edges[0] = w->edges[1] = nullptr;
    w->minima = nullptr;
    w->beams = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Inputs
// ---------------------------------------------------------------------------------------------------------

// The number of contours taking part: num_active_contours, or for -1 the contours flagged active.
int active_count(const clip_polygon *p) {
    if (!p || p->num_contours <= 0 || !p->contour) return 0;
    if (p->num_active_contours >= 0) return p->num_active_contours;
    int n = 0;
    for (int c = 0; c < p->num_contours; ++c)
        if (p->contour[c].istatus & CLIP_STATUS_ACTIVE) ++n;
    return n;
}

bool coordinate_usable(double v) { return std::isfinite(v) && std::fabs(v) <= CLIP_MAX_COORD; }

// 1 when every vertex of every contour is usable and the counts make sense.
int input_usable(const clip_polygon *p) {
    if (!p) return 1;
    if (p->num_contours < 0 || (p->num_contours > 0 && !p->contour)) return 0;
    for (int c = 0; c < p->num_contours; ++c) {
        const clip_contour &k = p->contour[c];
        if (k.num_vertices < 0 || (k.num_vertices > 0 && !k.vertex)) return 0;
        for (int v = 0; v < k.num_vertices; ++v)
            if (!coordinate_usable(k.vertex[v].x) || !coordinate_usable(k.vertex[v].y)) return 0;
    }
    return 1;
}

// The overlap bit belongs to one call: a contour refused against one partner may meet the next one.
void clear_non_contributing(clip_polygon *p) {
    if (!p || !p->contour) return;
    for (int c = 0; c < p->num_contours; ++c) p->contour[c].istatus &= ~CLIP_STATUS_NON_CONTRIBUTING;
}

bool takes_part(const clip_contour &k) {
    return (k.istatus & CLIP_STATUS_ACTIVE) && !(k.istatus & CLIP_STATUS_NON_CONTRIBUTING);
}

bool extents_overlap(const clip_extents &a, const clip_extents &b) {
    return a.xmax >= b.xmin && a.xmin <= b.xmax && a.ymax >= b.ymin && a.ymin <= b.ymax;
}

// ---------------------------------------------------------------------------------------------------------
// Edge tables
// ---------------------------------------------------------------------------------------------------------

// The contour's vertices without consecutive repeats (cyclically) and without flat vertices (both
// neighbours at exactly its height) into kept; their count.
int kept_vertices(const clip_contour &k, clip_point *kept, clip_point *work) {
    int n = 0;
    for (int v = 0; v < k.num_vertices; ++v) {
        const clip_point &p = k.vertex[v];
        if (n > 0 && work[n - 1].x == p.x && work[n - 1].y == p.y) continue;
        work[n++] = p;
    }
    while (n > 1 && work[n - 1].x == work[0].x && work[n - 1].y == work[0].y) --n;
    int m = 0;
    for (int v = 0; v < n; ++v) {
        const double yp = work[(v + n - 1) % n].y, yn = work[(v + 1) % n].y;
        if (yp == work[v].y && yn == work[v].y) continue;
        kept[m++] = work[v];
    }
    return m;
}

// One local minimum's bound waiting to be sorted into the minima table.
struct bound_entry {
    double y;        // height of the minimum
    double xb;       // bottom x of its first edge
    double dx;       // inverse slope of its first edge
    long order;      // order of creation: ties keep it
    clip_edge *edge; // first edge of the bound
};

bool bound_before(const bound_entry &a, const bound_entry &b) {
    if (a.y != b.y) return a.y < b.y;
    if (a.xb != b.xb) return a.xb < b.xb;
    if (a.dx != b.dx) return a.dx < b.dx;
    return a.order < b.order;
}

// Growable arrays of the set-up, on the hook (all or nothing).
template <class T> int grow_array(T **array, int *capacity, int need) {
    if (need <= *capacity) return 1;
    int n = *capacity < 64 ? 64 : *capacity;
    while (n < need) n = n > (1 << 29) ? need : n * 2;
    void *grown = clip_realloc_hook(*array, static_cast<size_t>(n) * sizeof(T));
    if (!grown) return 0;
    *array = static_cast<T *>(grown);
    *capacity = n;
    return 1;
}

// The set-up's growing tables: the bounds and the vertex heights of both sources.
struct setup_tables {
    bound_entry *bounds;
    int bound_count, bound_capacity;
    double *heights;
    int height_count, height_capacity;
    long order;
};

// One edge of a bound from lower vertex a to upper vertex b.
void init_edge(clip_edge *e, const clip_point &a, const clip_point &b, int type, int operation) {
    e->vertex = a;
    e->bot = a;
    e->top = b;
    e->xb = a.x;
    e->dx = (b.x - a.x) / (b.y - a.y);
    e->type = type;
    e->bside[CLIP] = operation == CLIP_DIFFERENCE ? 1 : 0;
    e->bside[SUBJ] = 0;
}

// Links the n edges from first as one bound and records it for the minima table. 1, or 0 without memory.
int add_bound(setup_tables *t, clip_edge *first, int n) {
    for (int i = 0; i < n; ++i) {
        first[i].pred = i > 0 ? &first[i - 1] : nullptr;
        first[i].succ = i + 1 < n ? &first[i + 1] : nullptr;
    }
    first->bstate[BELOW] = UNBUNDLED;
    first->bundle[BELOW][CLIP] = first->bundle[BELOW][SUBJ] = 0;
    if (!grow_array(&t->bounds, &t->bound_capacity, t->bound_count + 1)) return 0;
    t->bounds[t->bound_count++] = bound_entry{first->bot.y, first->bot.x, first->dx, t->order++, first};
    return 1;
}

// Builds the bounds of every contributing contour of p (source type) into one edge block. 1, or 0 without
// memory.
int build_edge_table(clip_work *w, setup_tables *t, clip_polygon *p, int type) {
    int total = 0, largest = 0;
    for (int c = 0; c < p->num_contours; ++c) {
        const clip_contour &k = p->contour[c];
        if (!takes_part(k)) continue;
        total += k.num_vertices;
        largest = std::max(largest, k.num_vertices);
    }
    if (total == 0) return 1;
    clip_edge *block = static_cast<clip_edge *>(clip_alloc(static_cast<size_t>(total) * sizeof(clip_edge)));
    clip_point *kept = static_cast<clip_point *>(clip_alloc(static_cast<size_t>(largest) * sizeof(clip_point)));
    clip_point *work = static_cast<clip_point *>(clip_alloc(static_cast<size_t>(largest) * sizeof(clip_point)));
    if (!block || !kept || !work) {
        std::free(block);
        std::free(kept);
        std::free(work);
        return 0;
    }
    std::memset(block, 0, static_cast<size_t>(total) * sizeof(clip_edge));
    w->edges[type] = block;
    int used = 0, ok = 1;
    for (int c = 0; c < p->num_contours && ok; ++c) {
        const clip_contour &k = p->contour[c];
        if (!takes_part(k)) continue;
        const int m = kept_vertices(k, kept, work);
        if (!grow_array(&t->heights, &t->height_capacity, t->height_count + m)) ok = 0;
        for (int v = 0; v < m && ok; ++v) t->heights[t->height_count++] = kept[v].y;
        // Bounds running forward from each local minimum, then those running backward.
        for (int v = 0; v < m && ok; ++v) {
            if (!(kept[(v + m - 1) % m].y >= kept[v].y && kept[(v + 1) % m].y > kept[v].y)) continue;
            clip_edge *first = block + used;
            int n = 0;
            for (int a = v, b = (v + 1) % m; kept[b].y > kept[a].y && n < m; a = b, b = (b + 1) % m)
                init_edge(block + used + n++, kept[a], kept[b], type, w->operation);
            used += n;
            ok = add_bound(t, first, n);
        }
        for (int v = 0; v < m && ok; ++v) {
            if (!(kept[(v + m - 1) % m].y > kept[v].y && kept[(v + 1) % m].y >= kept[v].y)) continue;
            clip_edge *first = block + used;
            int n = 0;
            for (int a = v, b = (v + m - 1) % m; kept[b].y > kept[a].y && n < m; a = b, b = (b + m - 1) % m)
                init_edge(block + used + n++, kept[a], kept[b], type, w->operation);
            used += n;
            ok = add_bound(t, first, n);
        }
    }
    w->edge_count[type] = used;
    std::free(kept);
    std::free(work);
    return ok;
}

// The local minima table (bounds grouped by the height of their minimum, each group by bottom x and
// inverse slope) and the scan-beam table (the distinct vertex heights), both sorted arrays. 1, or 0
// without memory.
int build_sorted_tables(clip_work *w, setup_tables *t) {
    std::sort(t->bounds, t->bounds + t->bound_count, bound_before);
    w->minima = static_cast<clip_minimum *>(clip_alloc(static_cast<size_t>(t->bound_count) * sizeof(clip_minimum)));
    if (!w->minima) return 0;
    int m = 0;
    for (int b = 0; b < t->bound_count; ++b) {
        clip_edge *e = t->bounds[b].edge;
        if (m > 0 && w->minima[m - 1].y == t->bounds[b].y) {
            clip_edge *tail = w->minima[m - 1].first_bound;
            while (tail->next_bound) tail = tail->next_bound;
            tail->next_bound = e;
        } else {
            w->minima[m++] = clip_minimum{t->bounds[b].y, e};
        }
    }
    w->minima_count = m;
    std::sort(t->heights, t->heights + t->height_count);
    int n = static_cast<int>(std::unique(t->heights, t->heights + t->height_count) - t->heights);
    w->beams = t->heights;
    w->beam_count = n;
    t->heights = nullptr;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Output contours
// ---------------------------------------------------------------------------------------------------------

// The contour that holds p's vertices: the end of p's proxy chain. Merged contours are not relinked one by
// one (that costs the whole output list per merge); each lookup shortens the chain it walked instead.
clip_out_polygon *holder(clip_out_polygon *p) {
    clip_out_polygon *root = p;
    while (root->proxy != root) root = root->proxy;
    while (p->proxy != root) {
        clip_out_polygon *next = p->proxy;
        p->proxy = root;
        p = next;
    }
    return root;
}

clip_out_vertex *new_vertex(clip_work *w, double x, double y) {
    clip_out_vertex *v = static_cast<clip_out_vertex *>(arena_take(w, sizeof(clip_out_vertex)));
    if (!v) return nullptr;
    v->x = x;
    v->y = y;
    ++w->out_vertices;
    return v;
}

// A new contour holding (x, y), at the head of the output list, as the edge's output above.
void add_local_min(clip_work *w, clip_edge *edge, double x, double y) {
    clip_out_polygon *p = static_cast<clip_out_polygon *>(arena_take(w, sizeof(clip_out_polygon)));
    clip_out_vertex *v = new_vertex(w, x, y);
    if (!p || !v) {
        edge->outp[ABOVE] = nullptr;
        return;
    }
    p->active = 1;
    p->first = p->last = v;
    p->proxy = p;
    p->next = w->out;
    w->out = p;
    edge->outp[ABOVE] = p;
}

// Degenerate input can leave an edge without the contour its class expects: the vertex is then not kept,
// rather than followed through a null pointer.
void add_left(clip_work *w, clip_out_polygon *p, double x, double y) {
    if (!p) return;
    clip_out_vertex *v = new_vertex(w, x, y);
    if (!v) return;
    clip_out_polygon *h = holder(p);
    v->next = h->first;
    h->first = v;
}

void add_right(clip_work *w, clip_out_polygon *p, double x, double y) {
    if (!p) return;
    clip_out_vertex *v = new_vertex(w, x, y);
    if (!v) return;
    clip_out_polygon *h = holder(p);
    h->last->next = v;
    h->last = v;
}

// from's vertex list now belongs to to: from leaves the result, and every contour that led to from leads to
// to (through from, found by holder).
void hand_over(clip_out_polygon *from, clip_out_polygon *to) {
    from->proxy = to;
    from->active = 0;
}

// p's vertices in front of q's; q becomes a hole.
void merge_left(clip_out_polygon *p, clip_out_polygon *q) {
    if (!p || !q) return;
    clip_out_polygon *from = holder(p), *to = holder(q);
    to->hole = 1;
    if (from == to) return;
    from->last->next = to->first;
    to->first = from->first;
    hand_over(from, to);
}

// p's vertices after q's; q becomes an outer contour.
void merge_right(clip_out_polygon *p, clip_out_polygon *q) {
    if (!p || !q) return;
    clip_out_polygon *from = holder(p), *to = holder(q);
    to->hole = 0;
    if (from == to) return;
    to->last->next = from->first;
    to->last = from->last;
    hand_over(from, to);
}

// ---------------------------------------------------------------------------------------------------------
// The sweep: the state and the boundary step
// ---------------------------------------------------------------------------------------------------------

struct sweep_state {
    clip_edge *aet;        // active edge table, left to right
    int parity[2];         // [CLIP/SUBJ]: inside that polygon left of the current edge
    int horiz[2];          // horizontal states
    double px;             // x of the previous output vertex on this boundary
    clip_out_polygon *cf;  // the contour being carried along the boundary
    double yb, yt, dy;     // the beam's bottom, top and height
};

// Inserts edge into the active edge table by x at the bottom, ties by inverse slope.
void insert_active_edge(sweep_state *s, clip_edge *edge) {
    clip_edge *prev = nullptr, *at = s->aet;
    while (at && (at->xb < edge->xb || (at->xb == edge->xb && at->dx <= edge->dx))) {
        prev = at;
        at = at->next;
    }
    edge->prev = prev;
    edge->next = at;
    if (prev) prev->next = edge;
    else s->aet = edge;
    if (at) at->prev = edge;
}

// Groups the active edges into bundles of coincident edges above the boundary.
void form_bundles(sweep_state *s) {
    clip_edge *e0 = s->aet;
    if (!e0) return;
    e0->bundle[ABOVE][e0->type] = e0->top.y != s->yb;
    e0->bundle[ABOVE][!e0->type] = 0;
    e0->bstate[ABOVE] = UNBUNDLED;
    for (clip_edge *e = e0->next; e; e = e->next) {
        const int own = e->type, other = !e->type;
        e->bundle[ABOVE][own] = e->top.y != s->yb;
        e->bundle[ABOVE][other] = 0;
        e->bstate[ABOVE] = UNBUNDLED;
        if (!e->bundle[ABOVE][own]) continue;
        if (nearly_equal(e0->xb, e->xb) && nearly_equal(e0->dx, e->dx) &&
            e0->top.y != s->yb) {
            e->bundle[ABOVE][own] ^= e0->bundle[ABOVE][own];
            e->bundle[ABOVE][other] = e0->bundle[ABOVE][other];
            e->bstate[ABOVE] = BUNDLE_HEAD;
            e0->bundle[ABOVE][CLIP] = e0->bundle[ABOVE][SUBJ] = 0;
            e0->bstate[ABOVE] = BUNDLE_TAIL;
        }
        e0 = e;
    }
}

// The quadrant flags of a vertex by the operation: `middle` joins the clip and subject expressions.
int join(int operation, int c, int s) {
    switch (operation) {
    case CLIP_XOR: return c ^ s;
    case CLIP_UNION: return c || s;
    default: return c && s;
    }
}

// Adds the vertex (x, yb) to p unless it repeats the previous vertex of this boundary.
void add_once(clip_work *w, sweep_state *s, clip_out_polygon *p, double xb, bool left) {
    if (xb == s->px) return;
    if (left) add_left(w, p, xb, s->yb);
    else add_right(w, p, xb, s->yb);
    s->px = xb;
}

// Opens, extends or closes output contours for one edge at the boundary, by its vertex class.
void boundary_vertex(clip_work *w, sweep_state *s, clip_edge *edge, int vclass) {
    const double xb = edge->xb, yb = s->yb;
    clip_out_polygon *&below = edge->outp[BELOW];
    clip_out_polygon *&above = edge->outp[ABOVE];
    switch (vclass) {
    case 1: // external maximum
        add_once(w, s, s->cf, xb, true);
        merge_right(s->cf, below);
        s->cf = nullptr;
        break;
    case 2: // external left intermediate
        add_left(w, below, xb, yb);
        s->px = xb;
        s->cf = below;
        break;
    case 4: // external right intermediate
        add_once(w, s, s->cf, xb, false);
        above = s->cf;
        s->cf = nullptr;
        break;
    case 5: // right edge
        if (edge->bot.y == yb) add_right(w, below, xb, yb);
        above = below;
        s->px = xb;
        break;
    case 6: // internal maximum and minimum
        add_once(w, s, s->cf, xb, false);
        merge_left(s->cf, below);
        below = nullptr;
        add_local_min(w, edge, xb, yb);
        s->cf = above;
        break;
    case 7: // internal minimum
    case 8: // external minimum
        add_local_min(w, edge, xb, yb);
        s->px = xb;
        s->cf = above;
        break;
    case 9: // external maximum and minimum
        add_once(w, s, s->cf, xb, true);
        merge_right(s->cf, below);
        below = nullptr;
        add_local_min(w, edge, xb, yb);
        s->cf = above;
        break;
    case 10: // left edge
        if (edge->bot.y == yb) add_left(w, below, xb, yb);
        above = below;
        s->px = xb;
        break;
    case 11: // internal left intermediate
        add_once(w, s, s->cf, xb, true);
        above = s->cf;
        s->cf = nullptr;
        break;
    case 13: // internal right intermediate
        add_right(w, below, xb, yb);
        s->px = xb;
        s->cf = below;
        below = nullptr;
        break;
    case 14: // internal maximum
        add_once(w, s, s->cf, xb, false);
        merge_left(s->cf, below);
        s->cf = nullptr;
        below = nullptr;
        break;
    default: break;
    }
}

// Classifies one active edge at the boundary, updates the parities and horizontal states, and acts.
void classify_boundary_edge(clip_work *w, sweep_state *s, clip_edge *edge) {
    int exists[2];
    for (int k = 0; k < 2; ++k) exists[k] = edge->bundle[ABOVE][k] + (edge->bundle[BELOW][k] << 1);
    if (!exists[CLIP] && !exists[SUBJ]) return;
    edge->bside[CLIP] = s->parity[CLIP];
    edge->bside[SUBJ] = s->parity[SUBJ];
    const int *P = s->parity, *A = edge->bundle[ABOVE], *B = edge->bundle[BELOW];
    const int H[2] = {s->horiz[CLIP] != NO_HORIZONTAL, s->horiz[SUBJ] != NO_HORIZONTAL};
    int contributing;
    switch (w->operation) {
    case CLIP_XOR: contributing = exists[CLIP] || exists[SUBJ]; break;
    case CLIP_UNION:
        contributing = (exists[CLIP] && (!P[SUBJ] || H[SUBJ])) || (exists[SUBJ] && (!P[CLIP] || H[CLIP])) ||
                       (exists[CLIP] && exists[SUBJ] && P[CLIP] == P[SUBJ]);
        break;
    default:
        contributing = (exists[CLIP] && (P[SUBJ] || H[SUBJ])) || (exists[SUBJ] && (P[CLIP] || H[CLIP])) ||
                       (exists[CLIP] && exists[SUBJ] && P[CLIP] == P[SUBJ]);
        break;
    }
    const int op = w->operation;
    const int br = join(op, P[CLIP], P[SUBJ]);
    const int bl = join(op, P[CLIP] ^ A[CLIP], P[SUBJ] ^ A[SUBJ]);
    const int tr = join(op, P[CLIP] ^ H[CLIP], P[SUBJ] ^ H[SUBJ]);
    const int tl = join(op, P[CLIP] ^ H[CLIP] ^ B[CLIP], P[SUBJ] ^ H[SUBJ] ^ B[SUBJ]);
    for (int k = 0; k < 2; ++k) s->parity[k] ^= A[k];
    for (int k = 0; k < 2; ++k)
        if (exists[k]) s->horiz[k] = next_horizontal_state[s->horiz[k]][2 * (exists[k] - 1) + s->parity[k]];
    if (contributing) boundary_vertex(w, s, edge, tr + (tl << 1) + (br << 2) + (bl << 3));
}

// The point at r (0 to 1) from a to b, taken from the nearer end: exact at both ends, and without the loss
// of a + r (b - a) near b when a is far larger than b.
double lerp_x(double a, double b, double r) { return r <= 0.5 ? a + (b - a) * r : b - (b - a) * (1.0 - r); }

// Unlinks the edges that end at the boundary (an ending bundle head hands its output to its tail) and
// gives the others their x at the beam's top.
void remove_ending_edges(sweep_state *s) {
    for (clip_edge *edge = s->aet; edge; edge = edge->next) {
        if (edge->top.y == s->yb) {
            clip_edge *prev = edge->prev, *next = edge->next;
            if (prev) prev->next = next;
            else s->aet = next;
            if (next) next->prev = prev;
            if (edge->bstate[BELOW] == BUNDLE_HEAD && prev && prev->bstate[BELOW] == BUNDLE_TAIL) {
                prev->outp[BELOW] = edge->outp[BELOW];
                prev->bstate[BELOW] = UNBUNDLED;
                if (prev->prev && prev->prev->bstate[BELOW] == BUNDLE_TAIL) prev->bstate[BELOW] = BUNDLE_HEAD;
            }
        } else if (edge->top.y == s->yt) {
            edge->xt = edge->top.x;
        } else {
            // Interpolated along the edge, so that a nearly horizontal edge stays between its ends.
            edge->xt = lerp_x(edge->bot.x, edge->top.x, (s->yt - edge->bot.y) / (edge->top.y - edge->bot.y));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The sweep: crossings inside a beam
// ---------------------------------------------------------------------------------------------------------

// Records a crossing of the beam. 1, or 0 without memory.
int add_intersection(clip_work *w, clip_edge *e0, clip_edge *e1, double x, double y) {
    if (!grow_array(&w->cross, &w->cross_capacity, w->cross_count + 1)) {
        w->failed = 1;
        return 0;
    }
    w->cross[w->cross_count] = clip_intersection{{e0, e1}, x, y, w->cross_count};
    ++w->cross_count;
    return 1;
}

bool crossing_before(const clip_intersection &a, const clip_intersection &b) {
    return a.y != b.y ? a.y < b.y : a.order < b.order;
}

// Inserts edge into the sorted edge list (decreasing top x from its head), recording a crossing with every
// edge it passes. 1, or 0 without memory.
int add_sorted_edge(clip_work *w, clip_sorted_edge **list, clip_edge *edge, double dy) {
    clip_sorted_edge **at = list;
    while (*at) {
        clip_sorted_edge *l = *at;
        const double den = (l->xt - l->xb) - (edge->xt - edge->xb);
        if (edge->xt >= l->xt || edge->dx == l->dx ||
            std::fabs(den) <= CLIP_EPSILON * (std::fabs(l->xt - l->xb) + std::fabs(edge->xt - edge->xb)))
            break;
        // The crossing is kept inside the beam and between the two edges' ends, however the rounding went.
        double r = (edge->xb - l->xb) / den;
        if (!(r >= 0.0)) r = 0.0;
        if (r > 1.0) r = 1.0;
        const double x = lerp_x(l->xb, l->xt, r);
        if (!add_intersection(w, l->edge, edge, x, r * dy)) return 0;
        at = &l->prev;
    }
    clip_sorted_edge *node = w->free_sorted;
    if (node) w->free_sorted = node->prev;
    else node = static_cast<clip_sorted_edge *>(arena_take(w, sizeof(clip_sorted_edge)));
    if (!node) return 0;
    node->edge = edge;
    node->xb = edge->xb;
    node->xt = edge->xt;
    node->dx = edge->dx;
    node->prev = *at;
    *at = node;
    return 1;
}

// The beam's crossings into w->cross, in increasing height (equal heights in the order found). 1, or 0
// without memory.
int build_intersections(clip_work *w, sweep_state *s) {
    clip_sorted_edge *list = nullptr;
    int ok = 1;
    w->cross_count = 0;
    for (clip_edge *edge = s->aet; edge && ok; edge = edge->next)
        if (edge->bstate[ABOVE] == BUNDLE_HEAD || edge->bundle[ABOVE][CLIP] || edge->bundle[ABOVE][SUBJ])
            ok = add_sorted_edge(w, &list, edge, s->dy);
    while (list) {
        clip_sorted_edge *rest = list->prev;
        list->prev = w->free_sorted;
        w->free_sorted = list;
        list = rest;
    }
    if (ok) std::sort(w->cross, w->cross + w->cross_count, crossing_before);
    return ok;
}

// Opens, extends or closes output contours at one crossing, by its class.
void crossing_vertex(clip_work *w, clip_edge *e0, clip_edge *e1, double ix, double iy) {
    clip_out_polygon *p = e0->outp[ABOVE], *q = e1->outp[ABOVE];
    const int *A0 = e0->bundle[ABOVE], *A1 = e1->bundle[ABOVE];
    int in[2];
    for (int k = 0; k < 2; ++k)
        in[k] = (A0[k] && !e0->bside[k]) || (A1[k] && e1->bside[k]) || (!A0[k] && !A1[k] && e0->bside[k] && e1->bside[k]);
    const int op = w->operation;
    const int tr = join(op, in[CLIP], in[SUBJ]);
    const int tl = join(op, in[CLIP] ^ A1[CLIP], in[SUBJ] ^ A1[SUBJ]);
    const int br = join(op, in[CLIP] ^ A0[CLIP], in[SUBJ] ^ A0[SUBJ]);
    const int bl = join(op, in[CLIP] ^ A1[CLIP] ^ A0[CLIP], in[SUBJ] ^ A1[SUBJ] ^ A0[SUBJ]);
    switch (tr + (tl << 1) + (br << 2) + (bl << 3)) {
    case 1: // external maximum
        if (p && q) {
            add_left(w, p, ix, iy);
            merge_right(p, q);
            e0->outp[ABOVE] = e1->outp[ABOVE] = nullptr;
        }
        break;
    case 2: // external left intermediate
        if (q) {
            add_left(w, q, ix, iy);
            e0->outp[ABOVE] = q;
            e1->outp[ABOVE] = nullptr;
        }
        break;
    case 4: // external right intermediate
        if (p) {
            add_right(w, p, ix, iy);
            e1->outp[ABOVE] = p;
            e0->outp[ABOVE] = nullptr;
        }
        break;
    case 6: // internal maximum and minimum
        if (p && q) {
            add_right(w, p, ix, iy);
            merge_left(p, q);
            add_local_min(w, e0, ix, iy);
            e1->outp[ABOVE] = e0->outp[ABOVE];
        }
        break;
    case 7: // internal minimum
    case 8: // external minimum
        add_local_min(w, e0, ix, iy);
        e1->outp[ABOVE] = e0->outp[ABOVE];
        break;
    case 9: // external maximum and minimum
        if (p && q) {
            add_left(w, p, ix, iy);
            merge_right(p, q);
            add_local_min(w, e0, ix, iy);
            e1->outp[ABOVE] = e0->outp[ABOVE];
        }
        break;
    case 11: // internal left intermediate
        if (p) {
            add_left(w, p, ix, iy);
            e1->outp[ABOVE] = p;
            e0->outp[ABOVE] = nullptr;
        }
        break;
    case 13: // internal right intermediate
        if (q) {
            add_right(w, q, ix, iy);
            e0->outp[ABOVE] = q;
            e1->outp[ABOVE] = nullptr;
        }
        break;
    case 14: // internal maximum
        if (p && q) {
            add_right(w, p, ix, iy);
            merge_left(p, q);
            e0->outp[ABOVE] = e1->outp[ABOVE] = nullptr;
        }
        break;
    default: break;
    }
}

// Swaps e0 (with the bundle tails before it) and e1 in the active edge table; e1 follows e0.
void swap_active_edges(sweep_state *s, clip_edge *e0, clip_edge *e1) {
    clip_edge *prev = e0->prev, *next = e1->next;
    if (next) next->prev = e0;
    if (e0->bstate[ABOVE] == BUNDLE_HEAD)
        while (prev && prev->bstate[ABOVE] == BUNDLE_TAIL) prev = prev->prev;
    if (!prev) {
        s->aet->prev = e1;
        e1->next = s->aet;
        s->aet = e0->next;
    } else {
        prev->next->prev = e1;
        e1->next = prev->next;
        prev->next = e0->next;
    }
    e0->next->prev = prev;
    e1->next->prev = e1;
    e0->next = next;
}

// Whether e1 follows e0 in the table, past the bundle tails in front of e1 (they move with it).
bool neighbours(const clip_edge *e0, const clip_edge *e1) {
    const clip_edge *x = e0->next;
    while (x && x != e1 && x->bstate[ABOVE] == BUNDLE_TAIL) x = x->next;
    return x == e1;
}

// Processes the beam's crossings in order. A crossing is taken only when its edges are neighbours in the
// table (else the swap would tangle it); rounding can order two crossings against the edge order, and then
// the next crossing of neighbours is brought forward. One whose edges never become neighbours is dropped.
void process_intersections(clip_work *w, sweep_state *s) {
    for (int i = 0; i < w->cross_count; ++i) {
        clip_intersection *node = &w->cross[i];
        if (!neighbours(node->ie[0], node->ie[1])) {
            int m = i + 1;
            while (m < w->cross_count && !neighbours(w->cross[m].ie[0], w->cross[m].ie[1])) ++m;
            if (m == w->cross_count) continue;
            std::swap(*node, w->cross[m]);
        }
        clip_edge *e0 = node->ie[0], *e1 = node->ie[1];
        const int *A0 = e0->bundle[ABOVE], *A1 = e1->bundle[ABOVE];
        if ((A0[CLIP] || A0[SUBJ]) && (A1[CLIP] || A1[SUBJ])) crossing_vertex(w, e0, e1, node->x, node->y + s->yb);
        for (int k = 0; k < 2; ++k) {
            const int a0 = A0[k], a1 = A1[k];
            if (a0) e1->bside[k] = !e1->bside[k];
            if (a1) e0->bside[k] = !e0->bside[k];
        }
        swap_active_edges(s, e0, e1);
    }
}

// Hands each edge that ends at the beam's top over to its successor in the bound, and moves every edge's
// state above the boundary below it.
void prepare_next_beam(sweep_state *s) {
    for (clip_edge *edge = s->aet, *next; edge; edge = next) {
        next = edge->next;
        clip_edge *succ = edge->succ;
        clip_edge *target = edge->top.y == s->yt && succ ? succ : edge;
        target->outp[BELOW] = edge->outp[ABOVE];
        target->bstate[BELOW] = edge->bstate[ABOVE];
        target->bundle[BELOW][CLIP] = edge->bundle[ABOVE][CLIP];
        target->bundle[BELOW][SUBJ] = edge->bundle[ABOVE][SUBJ];
        if (target == succ) {
            clip_edge *prev = edge->prev;
            if (prev) prev->next = succ;
            else s->aet = succ;
            if (next) next->prev = succ;
            succ->prev = prev;
            succ->next = next;
        } else {
            edge->xb = edge->xt;
        }
        edge->outp[ABOVE] = nullptr;
    }
}

// The whole sweep over the scan-beam table. 1, or 0 when memory ran out.
int run_sweep(clip_work *w) {
    sweep_state s{};
    s.parity[CLIP] = w->operation == CLIP_DIFFERENCE ? 1 : 0;
    s.parity[SUBJ] = 0;
    int next_minimum = 0;
    for (int k = 0; k < w->beam_count && !w->failed;) {
        s.yb = w->beams[k++];
        if (k < w->beam_count) {
            s.yt = w->beams[k];
            s.dy = s.yt - s.yb;
        }
        if (next_minimum < w->minima_count && w->minima[next_minimum].y == s.yb) {
            for (clip_edge *e = w->minima[next_minimum].first_bound; e; e = e->next_bound) insert_active_edge(&s, e);
            ++next_minimum;
        }
        s.px = -DBL_MAX;
        s.cf = nullptr;
        form_bundles(&s);
        s.horiz[CLIP] = s.horiz[SUBJ] = NO_HORIZONTAL;
        for (clip_edge *edge = s.aet; edge; edge = edge->next) classify_boundary_edge(w, &s, edge);
        remove_ending_edges(&s);
        if (k < w->beam_count) {
            if (!build_intersections(w, &s)) return 0;
            process_intersections(w, &s);
            prepare_next_beam(&s);
        }
    }
    return w->failed ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------------------
// The result
// ---------------------------------------------------------------------------------------------------------

// One simple piece of an output contour: a run of the result's flat vertex array.
struct clip_piece {
    int start;  // first vertex in the flat array
    int count;  // vertices
    int hole;   // hole flag
};

// The work arrays of the result (all on the hook, released by release_result_work).
struct result_work {
    clip_point *flat;     // every vertex of every output contour, in contour order
    clip_point *pieces_v; // the vertices of the pieces, piece after piece
    int *group;           // per vertex of one contour: the index of its first equal vertex
    int *order;           // per vertex: sorted by coordinates
    int *stack;           // vertices of the loop being walked
    int *where;           // per group: its position on the stack, or -1
    clip_piece *piece;    // the pieces
    int piece_count, piece_capacity;
};

void release_result_work(result_work *r) {
    std::free(r->flat);
    std::free(r->pieces_v);
    std::free(r->group);
    std::free(r->order);
    std::free(r->stack);
    std::free(r->where);
    std::free(r->piece);
}

// Even-odd membership of p in the n vertices from v.
bool point_in_loop(const clip_point *v, int n, clip_point p) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++)
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            in = !in;
    return in;
}

// Cuts the n vertices at v (one output contour) into simple pieces where it passes a vertex twice (a
// figure-8 touching itself, or an outer contour touching a hole's corner), appending them at *used in
// pieces_v. Loops of fewer than 3 vertices (spikes) are dropped. A piece lying inside an odd number of the
// contour's other pieces has the contour's hole flag reversed. 1, or 0 without memory.
int split_contour(result_work *r, const clip_point *v, int n, int hole, int *used) {
    for (int i = 0; i < n; ++i) r->order[i] = i;
    std::sort(r->order, r->order + n, [v](int a, int b) {
        return v[a].x != v[b].x ? v[a].x < v[b].x : (v[a].y != v[b].y ? v[a].y < v[b].y : a < b);
    });
    bool repeats = false;
    for (int k = 0; k < n; ++k) {
        const int i = r->order[k];
        const bool same = k > 0 && v[r->order[k - 1]].x == v[i].x && v[r->order[k - 1]].y == v[i].y;
        r->group[i] = same ? r->group[r->order[k - 1]] : i;
        repeats |= same;
        r->where[i] = -1;
    }
    const int first_piece = r->piece_count;
    auto emit = [&](const int *loop, int count) {
        if (count < 3) return 1;
        if (!grow_array(&r->piece, &r->piece_capacity, r->piece_count + 1)) return 0;
        r->piece[r->piece_count++] = clip_piece{*used, count, hole};
        for (int k = 0; k < count; ++k) r->pieces_v[(*used)++] = v[loop[k]];
        return 1;
    };
    if (!repeats) {
        std::iota(r->stack, r->stack + n, 0);
        return emit(r->stack, n);
    }
    int top = 0;
    for (int i = 0; i < n; ++i) {
        const int g = r->group[i];
        if (r->where[g] >= 0) {
            const int at = r->where[g];
            for (int k = at + 1; k < top; ++k) r->where[r->group[r->stack[k]]] = -1;
            if (!emit(r->stack + at, top - at)) return 0;
            top = at + 1;
            continue;
        }
        r->where[g] = top;
        r->stack[top++] = i;
    }
    if (!emit(r->stack, top)) return 0;
    const int pieces = r->piece_count - first_piece;
    if (pieces > 1 && pieces <= 64)
        for (int a = first_piece; a < r->piece_count; ++a) {
            const clip_point probe = r->pieces_v[r->piece[a].start + 1];
            int depth = 0;
            for (int b = first_piece; b < r->piece_count; ++b)
                if (b != a && point_in_loop(r->pieces_v + r->piece[b].start, r->piece[b].count, probe)) ++depth;
            r->piece[a].hole = hole ^ (depth & 1);
        }
    return 1;
}

// The contours of the output list into result, latest first, each list stored from its last vertex down
// and cut into simple pieces. Contours of fewer than 3 vertices are dropped. 1, or 0 without memory
// (result untouched).
int build_result(clip_work *w, clip_polygon *result) {
    long total = 0;
    int largest = 0;
    for (clip_out_polygon *o = w->out; o; o = o->next) {
        if (!o->active) continue;
        long count = 0;
        for (clip_out_vertex *v = o->first; v && count <= w->out_vertices; v = v->next) ++count;
        o->active = count >= 3 && count <= w->out_vertices && count < (1L << 30) ? static_cast<int>(count) : 0;
        total += o->active;
        largest = std::max(largest, o->active);
    }
    clip_polygon out{0, -1, nullptr};
    if (total == 0) {
        *result = out;
        return 1;
    }
    if (total >= (1L << 30)) return 0;
    result_work r{};
    const size_t nl = static_cast<size_t>(largest);
    r.flat = static_cast<clip_point *>(clip_alloc(nl * sizeof(clip_point)));
    r.pieces_v = static_cast<clip_point *>(clip_alloc(static_cast<size_t>(total) * sizeof(clip_point)));
    r.group = static_cast<int *>(clip_alloc(nl * sizeof(int)));
    r.order = static_cast<int *>(clip_alloc(nl * sizeof(int)));
    r.stack = static_cast<int *>(clip_alloc(nl * sizeof(int)));
    r.where = static_cast<int *>(clip_alloc(nl * sizeof(int)));
    int ok = r.flat && r.pieces_v && r.group && r.order && r.stack && r.where;
    int used = 0;
    for (clip_out_polygon *o = w->out; o && ok; o = o->next) {
        if (!o->active) continue;
        int slot = o->active - 1;
        for (clip_out_vertex *v = o->first; v && slot >= 0; v = v->next, --slot) r.flat[slot] = clip_point{v->x, v->y};
        ok = split_contour(&r, r.flat, o->active, o->hole, &used);
    }
    if (ok && r.piece_count > 0) {
        out.contour = static_cast<clip_contour *>(clip_alloc(static_cast<size_t>(r.piece_count) * sizeof(clip_contour)));
        ok = out.contour != nullptr;
        if (ok) std::memset(out.contour, 0, static_cast<size_t>(r.piece_count) * sizeof(clip_contour));
    }
    for (int k = 0; k < r.piece_count && ok; ++k) {
        clip_contour &c = out.contour[k];
        const clip_piece &p = r.piece[k];
        c.vertex = static_cast<clip_point *>(clip_alloc(static_cast<size_t>(p.count + 1) * sizeof(clip_point)));
        if (!c.vertex) {
            ok = 0;
            break;
        }
        ++out.num_contours;
        c.num_vertices = p.count;
        c.flg_is_hole = p.hole;
        c.idx_parent = -1;
        c.istatus = CLIP_STATUS_ACTIVE;
        std::memcpy(c.vertex, r.pieces_v + p.start, static_cast<size_t>(p.count) * sizeof(clip_point));
    }
    release_result_work(&r);
    if (!ok) {
        free_clip_polygon(&out);
        return 0;
    }
    *result = out;
    return 1;
}

void set_empty(clip_polygon *p) {
    p->num_contours = 0;
    p->num_active_contours = 0;
    p->contour = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------------------

void free_clip_polygon(clip_polygon *polygon) {
    if (!polygon) return;
    if (polygon->contour) {
        for (int c = 0; c < polygon->num_contours; ++c) {
            std::free(polygon->contour[c].vertex);
            std::free(polygon->contour[c].idx_holes);
        }
        std::free(polygon->contour);
    }
    polygon->contour = nullptr;
    polygon->num_contours = 0;
    polygon->num_active_contours = -1;
}

void compute_contour_extents(clip_polygon *polygon) {
    if (!polygon || !polygon->contour) return;
    for (int c = 0; c < polygon->num_contours; ++c) {
        clip_contour &k = polygon->contour[c];
        if (k.flg_have_minmax == 1) continue;
        k.extents = clip_extents{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
        for (int v = 0; v < k.num_vertices; ++v) {
            const clip_point &p = k.vertex[v];
            if (p.x < k.extents.xmin) k.extents.xmin = p.x;
            if (p.y < k.extents.ymin) k.extents.ymin = p.y;
            if (p.x > k.extents.xmax) k.extents.xmax = p.x;
            if (p.y > k.extents.ymax) k.extents.ymax = p.y;
        }
        k.flg_have_minmax = 1;
    }
}

void mark_non_overlapping_contours(int operation, clip_polygon *subject, clip_polygon *clip) {
    compute_contour_extents(subject);
    compute_contour_extents(clip);
    // Each contour is compared with every contour of the other polygon; no pair table is kept, so the
    // test needs no memory.
    for (int c = 0; c < clip->num_contours; ++c) {
        clip_contour &kc = clip->contour[c];
        if (!(kc.istatus & CLIP_STATUS_ACTIVE)) continue;
        bool overlaps = false;
        for (int s = 0; s < subject->num_contours && !overlaps; ++s)
            overlaps = (subject->contour[s].istatus & CLIP_STATUS_ACTIVE) &&
                       extents_overlap(subject->contour[s].extents, kc.extents);
        if (!overlaps) kc.istatus |= CLIP_STATUS_NON_CONTRIBUTING;
    }
    if (operation != CLIP_INTERSECTION) return;
    for (int s = 0; s < subject->num_contours; ++s) {
        clip_contour &ks = subject->contour[s];
        if (!(ks.istatus & CLIP_STATUS_ACTIVE)) continue;
        bool overlaps = false;
        for (int c = 0; c < clip->num_contours && !overlaps; ++c)
            overlaps = (clip->contour[c].istatus & CLIP_STATUS_ACTIVE) &&
                       extents_overlap(ks.extents, clip->contour[c].extents);
        if (!overlaps) ks.istatus |= CLIP_STATUS_NON_CONTRIBUTING;
    }
}

int polygon_clip(int operation, clip_polygon *subject, clip_polygon *clip, clip_polygon *result) {
    if (!result) return CLIP_BAD_INPUT;
    const bool aliased = result == subject || result == clip;
    if (operation < CLIP_DIFFERENCE || operation > CLIP_UNION || !input_usable(subject) || !input_usable(clip)) {
        if (!aliased) set_empty(result);
        return CLIP_BAD_INPUT;
    }
    clear_non_contributing(subject);
    clear_non_contributing(clip);
    const int ns = active_count(subject), nc = active_count(clip);

    // Step 1: results known without work.
    if ((ns == 0 && nc == 0) || (ns == 0 && (operation == CLIP_INTERSECTION || operation == CLIP_DIFFERENCE)) ||
        (nc == 0 && operation == CLIP_INTERSECTION)) {
        if (aliased) free_clip_polygon(result);
        set_empty(result);
        return CLIP_OK;
    }
    // Step 2: contours that cannot meet the other polygon take no part.
    if ((operation == CLIP_INTERSECTION || operation == CLIP_DIFFERENCE) && ns > 0 && nc > 0)
        mark_non_overlapping_contours(operation, subject, clip);

    // Step 3: the edge tables, the local minima and the scan-beam table.
    clip_work w{};
    w.operation = operation;
    setup_tables t{};
    int ok = 1;
    if (ns > 0) ok = build_edge_table(&w, &t, subject, SUBJ);
    if (ok && nc > 0) ok = build_edge_table(&w, &t, clip, CLIP);
    if (ok && t.bound_count == 0) {
        std::free(t.bounds);
        std::free(t.heights);
        release_work(&w);
        if (aliased) free_clip_polygon(result);
        set_empty(result);
        return CLIP_OK;
    }
    if (ok) ok = build_sorted_tables(&w, &t);
    std::free(t.bounds);
    std::free(t.heights);

    // Steps 4 and 5: the sweep, then the result.
    clip_polygon r{0, -1, nullptr};
    if (ok) ok = run_sweep(&w);
    if (ok) ok = build_result(&w, &r);
    release_work(&w);
    if (!ok) {
        if (!aliased) set_empty(result);
        return CLIP_NO_MEMORY;
    }
    if (aliased) free_clip_polygon(result);
    *result = r;
    return CLIP_OK;
}
