// Fuzz target of the polygon clipper: two polygons of random contours from the bytes, clipped by every
// operation. Any input must give CLIP_OK or a failure code, never a crash or a hang; a result's contours
// have at least 3 vertices, all finite and inside the inputs' extents (to rounding).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geometry/polygon_clip.h"

namespace {

// The bytes, read one value at a time; zeros once they run out.
struct byte_reader {
    const uint8_t *data;
    size_t size;
    uint8_t byte() {
        if (!size) return 0;
        --size;
        return *data++;
    }
    double raw() {
        double v = 0;
        if (size >= sizeof v) {
            std::memcpy(&v, data, sizeof v);
            data += sizeof v;
            size -= sizeof v;
        } else {
            size = 0;
        }
        return v;
    }
};

// A vertex: mode 0 a coarse grid (many coincident and horizontal edges), 1 a fine grid at a large offset
// (drawing coordinates), 2 any double (non-finite ones are refused by the clipper).
clip_point read_vertex(byte_reader &r, int mode) {
    switch (mode) {
    case 0: return clip_point{double(r.byte() % 16), double(r.byte() % 16)};
    case 1: {
        const double x = (r.byte() | r.byte() << 8) / 4096.0, y = (r.byte() | r.byte() << 8) / 4096.0;
        return clip_point{5e6 + x, 1e6 + y};
    }
    default: {
        const double x = r.raw();
        return clip_point{x, r.raw()};
    }
    }
}

clip_polygon read_polygon(byte_reader &r, int mode) {
    const int contours = r.byte() % 4;
    clip_polygon p{contours, contours, nullptr};
    if (!contours) return p;
    p.contour = static_cast<clip_contour *>(std::calloc(static_cast<size_t>(contours), sizeof(clip_contour)));
    for (int c = 0; c < contours; ++c) {
        clip_contour &k = p.contour[c];
        k.num_vertices = r.byte() % 24;
        k.idx_parent = -1;
        k.istatus = CLIP_STATUS_ACTIVE;
        k.vertex = static_cast<clip_point *>(std::malloc((static_cast<size_t>(k.num_vertices) + 1) * sizeof(clip_point)));
        for (int v = 0; v < k.num_vertices; ++v) k.vertex[v] = read_vertex(r, mode);
    }
    return p;
}

void widen(clip_extents &e, const clip_polygon &p) {
    for (int c = 0; c < p.num_contours; ++c)
        for (int v = 0; v < p.contour[c].num_vertices; ++v) {
            const clip_point &q = p.contour[c].vertex[v];
            e.xmin = std::fmin(e.xmin, q.x);
            e.ymin = std::fmin(e.ymin, q.y);
            e.xmax = std::fmax(e.xmax, q.x);
            e.ymax = std::fmax(e.ymax, q.y);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    byte_reader r{data, size};
    const int mode = r.byte() % 3;
    clip_polygon s = read_polygon(r, mode), c = read_polygon(r, mode);
    clip_extents box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    widen(box, s);
    widen(box, c);
    for (int op = CLIP_DIFFERENCE; op <= CLIP_UNION; ++op) {
        clip_polygon out{};
        const int code = polygon_clip(op, &s, &c, &out);
        if (code != CLIP_OK && code != CLIP_BAD_INPUT && code != CLIP_NO_MEMORY) std::abort();
        if (code != CLIP_OK && (out.num_contours != 0 || out.contour)) std::abort();
        for (int k = 0; k < out.num_contours; ++k) {
            const clip_contour &o = out.contour[k];
            if (o.num_vertices < 3) std::abort();
            for (int v = 0; v < o.num_vertices; ++v) {
                const clip_point &q = o.vertex[v];
                if (!std::isfinite(q.x) || !std::isfinite(q.y)) std::abort();
                // Crossing points are rounded: a few units in the last place of the box's size.
                const double slack = 1e-12 * std::fmax(std::fmax(std::fabs(box.xmin), std::fabs(box.xmax)),
                                                       std::fmax(std::fabs(box.ymin), std::fabs(box.ymax)));
                if (q.x < box.xmin - slack || q.x > box.xmax + slack || q.y < box.ymin - slack || q.y > box.ymax + slack)
                    std::abort();
            }
        }
        free_clip_polygon(&out);
    }
    free_clip_polygon(&s);
    free_clip_polygon(&c);
    return 0;
}
