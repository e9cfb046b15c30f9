// Benchmark of the polygon clipper on large rings, as finely tessellated hatch boundaries and long river or
// contour outlines give them: for each ring shape of 100 000 vertices (or the count given), the time of the
// hatch ring normalisation (intersection with the +/- 1e30 square) and of a union with a second ring of the
// same size, with the output contour and vertex counts and the memory the process grew by.
//
// Shapes: a circle (two bounds), a star (50 000 local minima), a comb (every tooth a minimum and a maximum,
// a wide active edge table), a rising spiral strip (vertices rising monotonically, which an unbalanced
// scan-beam tree would turn into a list) and a wave that crosses its own way back every few vertices.
//
// Each beam walks the whole active edge table, so the time grows with the vertices times the edges that a
// horizontal line meets: small for outlines (circle, spiral, wave), large for the star and the comb, whose
// every horizontal line meets a good part of the ring.
//
// Measured (development machine, 100 000 vertices): circle, spiral and wave 0.04 to 0.06 s per clip; star
// 20.6 s and comb 27.4 s for one normalisation (hence run here at 10 000).
//
// Usage: bench_clip [vertex count]
#include "geometry/polygon_clip.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

long resident_kb() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::vector<clip_point> make_ring(const std::string &shape, int n, double offset) {
    std::vector<clip_point> r;
    const double pi = 3.14159265358979323846;
    if (shape == "circle") {
        for (int k = 0; k < n; ++k) r.push_back({offset + 1000 * std::cos(2 * pi * k / n), 1000 * std::sin(2 * pi * k / n)});
    } else if (shape == "star") {
        for (int k = 0; k < n; ++k) {
            const double d = k % 2 ? 1000 : 700;
            r.push_back({offset + d * std::cos(2 * pi * k / n), d * std::sin(2 * pi * k / n)});
        }
    } else if (shape == "comb") {
        const int teeth = n / 4;
        for (int t = 0; t < teeth; ++t) {
            r.push_back({offset + 4.0 * t, 0});
            r.push_back({offset + 4.0 * t + 1, 1000});
            r.push_back({offset + 4.0 * t + 2, 1000});
            r.push_back({offset + 4.0 * t + 3, 0});
        }
        r.push_back({offset + 4.0 * teeth, -10});
        r.push_back({offset, -10});
    } else if (shape == "spiral") {
        // A strip whose both sides rise monotonically: n / 2 vertices up one side, n / 2 down the other.
        const int half = n / 2;
        for (int k = 0; k < half; ++k) r.push_back({offset + 100 * std::sin(k * 0.001), k * 0.5});
        for (int k = half - 1; k >= 0; --k) r.push_back({offset + 100 * std::sin(k * 0.001) + 5, k * 0.5 + 0.25});
    } else {
        // Up along one sine wave and down along its mirror image: the ring crosses itself every three
        // vertices or so, about n / 6 crossings in all.
        const int half = n / 2;
        for (int k = 0; k < half; ++k) r.push_back({offset + 10 * std::sin(k * 0.5), double(k)});
        for (int k = half - 1; k >= 0; --k) r.push_back({offset - 10 * std::sin(k * 0.5) + 0.01, k + 0.5});
    }
    return r;
}

clip_polygon polygon_of(const std::vector<clip_point> &ring) {
    clip_polygon p{1, 1, static_cast<clip_contour *>(std::calloc(1, sizeof(clip_contour)))};
    p.contour[0].num_vertices = static_cast<int>(ring.size());
    p.contour[0].idx_parent = -1;
    p.contour[0].istatus = CLIP_STATUS_ACTIVE;
    p.contour[0].vertex = static_cast<clip_point *>(std::malloc((ring.size() + 1) * sizeof(clip_point)));
    for (size_t k = 0; k < ring.size(); ++k) p.contour[0].vertex[k] = ring[k];
    return p;
}

// One timed clip; prints its line.
void run(const char *what, const std::string &shape, int op, clip_polygon *a, clip_polygon *b) {
    const long before = resident_kb();
    const auto start = std::chrono::steady_clock::now();
    clip_polygon out{};
    const int code = polygon_clip(op, a, b, &out);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long vertices = 0;
    for (int c = 0; c < out.num_contours; ++c) vertices += out.contour[c].num_vertices;
    std::printf("%-8s %-13s %8.3f s  code %d  %7d contours %9ld vertices  +%ld kB\n", shape.c_str(), what, seconds,
                code, out.num_contours, vertices, resident_kb() - before);
    free_clip_polygon(&out);
}

} // namespace

int main(int argc, char **argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const double far = 1e30;
    const std::vector<clip_point> big{{-far, -far}, {-far, far}, {far, far}, {far, -far}};
    // The star and the comb at a tenth of the count: at 100 000 vertices they take minutes (20 s and more
    // for one normalisation), as their active edge tables hold half the ring.
    const struct {
        const char *name;
        int divisor;
    } shapes[] = {{"circle", 1}, {"spiral", 1}, {"wave", 1}, {"star", 10}, {"comb", 10}};
    for (const auto &sh : shapes) {
        const std::string shape = sh.name;
        const int m = n / sh.divisor;
        std::printf("%s of %d vertices\n", sh.name, m);
        clip_polygon a = polygon_of(make_ring(shape, m, 0)), b = polygon_of(make_ring(shape, m, 1.5)), square = polygon_of(big);
        run("normalise", shape, CLIP_INTERSECTION, &a, &square);
        run("union", shape, CLIP_UNION, &a, &b);
        free_clip_polygon(&a);
        free_clip_polygon(&b);
        free_clip_polygon(&square);
    }
    return 0;
}
