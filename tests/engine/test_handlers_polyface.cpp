// Tests of the polyface mesh and multipatch handlers: polyface faces as polygons, as lines of their visible
// edges and as MultiPatch parts with triangle fans and strips, one part per shape, bad face records, polygon
// meshes as MultiPatch with collapsed cells, and real polyface meshes read back against GDAL's reading.
#include "engine/handlers_polyface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include <shapefil.h>

#include "engine/handlers_polyline.h"
#include "polyline_fixture.h"
#include "support/ogr.h"

namespace {

struct xyz {
    double x, y, z;
};

class HandlersPolyfaceTest : public PolylineFixture {
protected:
    // A polyface mesh: its vertices, then one face record per face (1-based indices, negative: the edge that
    // starts there is invisible).
    static void polyface(dxf_builder &b, const std::vector<xyz> &vertices, const std::vector<std::vector<int>> &faces,
                         int flags = 64) {
        b.entity("POLYLINE").g(66, 1).point(10, 0, 0, 0).g(70, flags).g(71, int(vertices.size())).g(72, int(faces.size()));
        for (const xyz &v : vertices) b.entity("VERTEX").point(10, v.x, v.y, v.z).g(70, 192);
        for (const std::vector<int> &f : faces) {
            b.entity("VERTEX").point(10, 0, 0, 0).g(70, 128);
            for (size_t j = 0; j < f.size(); ++j) b.g(71 + int(j), f[j]);
        }
        b.entity("SEQEND");
    }
    // A polygon mesh of rows x columns points, row after row.
    static void mesh(dxf_builder &b, int rows, int columns, const std::vector<xyz> &points, int flags = 16) {
        b.entity("POLYLINE").g(66, 1).point(10, 0, 0, 0).g(70, flags).g(71, rows).g(72, columns);
        for (const xyz &v : points) b.entity("VERTEX").point(10, v.x, v.y, v.z).g(70, 64);
        b.entity("SEQEND");
    }
    // Vertex k (1-based) of the test meshes: vertex k lies at (k, k * k, k) so that it names itself.
    static std::vector<xyz> numbered(int n) {
        std::vector<xyz> v;
        for (int k = 1; k <= n; ++k) v.push_back({double(k), double(k * k), double(k)});
        return v;
    }
    // The vertex numbers of a part of numbered vertices.
    static std::vector<int> numbers(const shp_part &p) {
        std::vector<int> n;
        for (const shp_vertex &v : p.vertices) n.push_back(int(std::lround(v.x)));
        return n;
    }
    static std::vector<int> part_types(const shp_record &r) {
        std::vector<int> t;
        for (const shp_part &p : r.parts) t.push_back(p.part_type);
        return t;
    }
    bool output_written() { return path_exists(scratch_file("out.shp")) && !read_back().records.empty(); }
};

// ---------------------------------------------------------------------------------------------------------
// MultiPatch runs
// ---------------------------------------------------------------------------------------------------------

// With OutputFanStrip on, four triangles about one vertex followed by another face give a fan part of six
// points; as the mesh's last four faces they give four outer rings; three triangles along a band followed by
// two faces give a strip part; with OutputFanStrip off every face is an outer ring.
TEST_F(HandlersPolyfaceTest, FansAndStrips) {
    const std::vector<std::vector<int>> fan = {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 6}};
    struct {
        const char *name;
        std::vector<std::vector<int>> faces;
        int fan_strip;
        std::vector<int> types;
        std::vector<std::vector<int>> parts;  // vertex numbers of each part
    } cases[] = {
        {"fan then a face", {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 6}, {6, 7, 8}}, 1,
         {SHPP_TRIFAN, SHPP_OUTERRING}, {{1, 2, 3, 4, 5, 6}, {6, 7, 8, 6}}},
        {"fan as the last faces", {{6, 7, 8, 9}, {1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 6}}, 1,
         {SHPP_OUTERRING, SHPP_OUTERRING, SHPP_OUTERRING, SHPP_OUTERRING, SHPP_OUTERRING},
         {{6, 7, 8, 9, 6}, {1, 2, 3, 1}, {1, 3, 4, 1}, {1, 4, 5, 1}, {1, 5, 6, 1}}},
        {"strip then two faces", {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {6, 7, 8}, {7, 8, 9}}, 1,
         {SHPP_TRISTRIP, SHPP_OUTERRING, SHPP_OUTERRING}, {{1, 2, 3, 4, 5}, {6, 7, 8, 6}, {7, 8, 9, 7}}},
        {"runs off", {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 6}, {6, 7, 8}}, 0,
         {SHPP_OUTERRING, SHPP_OUTERRING, SHPP_OUTERRING, SHPP_OUTERRING, SHPP_OUTERRING},
         {{1, 2, 3, 1}, {1, 3, 4, 1}, {1, 4, 5, 1}, {1, 5, 6, 1}, {6, 7, 8, 6}}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        polygon_settings.OutputFanStrip = k.fan_strip;
        dxf_builder b;
        polyface(b, numbered(9), k.faces);
        ASSERT_EQ(convert(b, 31), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 1u);
        EXPECT_EQ(part_types(c.records[0]), k.types);
        ASSERT_EQ(c.records[0].parts.size(), k.parts.size());
        for (size_t p = 0; p < k.parts.size(); ++p) EXPECT_EQ(numbers(c.records[0].parts[p]), k.parts[p]) << p;
        for (const shp_part &p : c.records[0].parts)
            for (const shp_vertex &v : p.vertices) EXPECT_EQ(v.z, v.x);  // Z kept
        again();
    }
}

// With OnePartPerShape on, ten faces without fans or strips give ten MultiPatch shapes of one part each,
// every one carrying the POLYLINE's handle.
TEST_F(HandlersPolyfaceTest, OnePartPerShape) {
    output_settings.OnePartPerShape = 1;
    std::vector<std::vector<int>> faces;
    for (int f = 0; f < 10; ++f) faces.push_back({f + 1, f + 2, f + 3, f + 4});
    dxf_builder b;
    polyface(b, numbered(13), faces);
    unsigned long seqend = b.last_handle();
    ASSERT_EQ(convert(b, 31), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 10u);
    char handle[32];
    std::snprintf(handle, sizeof handle, "%lX", seqend - 13 - 10 - 1);
    for (size_t r = 0; r < 10; ++r) {
        ASSERT_EQ(c.records[r].parts.size(), 1u);
        EXPECT_EQ(c.records[r].parts[0].part_type, SHPP_OUTERRING);
        EXPECT_EQ(numbers(c.records[r].parts[0]), (std::vector<int>{int(r) + 1, int(r) + 2, int(r) + 3, int(r) + 4,
                                                                    int(r) + 1}));
        EXPECT_EQ(value(c, r, "HANDLE"), handle);
        EXPECT_EQ(value(c, r, "ENTITY"), "POLYLINE");
    }
}

// ---------------------------------------------------------------------------------------------------------
// Polygons and lines
// ---------------------------------------------------------------------------------------------------------

// In polygon output each face is a polygon of its vertices and the first again; in line output the faces
// are the parts of one line: closed faces with invis_3dface_edges 1, runs of visible edges with 0 (a quad
// whose second index is negative gives vertices 1, 2 and vertices 3, 4, 1).
TEST_F(HandlersPolyfaceTest, PolygonsAndEdgeLines) {
    struct {
        const char *name;
        int shape_type;
        int invisible_edges_setting;
        std::vector<std::vector<int>> faces;
        std::vector<std::vector<std::vector<int>>> records;  // parts of each record
    } cases[] = {
        {"polygons", 5, 1, {{1, 2, 4, 3}, {3, 4, 5}}, {{{1, 3, 4, 2, 1}}, {{3, 5, 4, 3}}}},
        {"closed faces", 3, 1, {{1, -2, 4, 3}, {3, 4, 5}}, {{{1, 2, 4, 3, 1}, {3, 4, 5, 3}}}},
        {"visible edges", 3, 0, {{1, -2, 4, 3}, {3, 4, 5}}, {{{1, 2}, {4, 3, 1}, {3, 4, 5, 3}}}},
        {"no visible edge", 3, 0, {{-1, -2, -4, -3}, {3, 4, 5}}, {{{3, 4, 5, 3}}}},
        {"points", 1, 1, {{1, 2, 4, 3}}, {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        polygon_settings.invis_3dface_edges = k.invisible_edges_setting;
        // Vertices 1 to 5 of a roof: a clockwise walk 1, 3, 4, 2 round the square.
        std::vector<xyz> v = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}, {0, 2, 5}};
        dxf_builder b;
        polyface(b, v, k.faces);
        ASSERT_EQ(convert(b, k.shape_type), 0);
        if (k.records.empty()) {
            EXPECT_FALSE(output_written());
            again();
            continue;
        }
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), k.records.size());
        for (size_t r = 0; r < k.records.size(); ++r) {
            ASSERT_EQ(c.records[r].parts.size(), k.records[r].size()) << r;
            for (size_t p = 0; p < k.records[r].size(); ++p) {
                std::vector<int> got;
                for (const shp_vertex &q : c.records[r].parts[p].vertices) {
                    for (size_t i = 0; i < v.size(); ++i)
                        if (q.x == v[i].x && q.y == v[i].y) got.push_back(int(i) + 1);
                }
                EXPECT_EQ(got, k.records[r][p]) << r << "/" << p;
            }
        }
        again();
    }
}

// Face records that name vertices the mesh does not have, or none at all, are left out; the other faces are
// written.
TEST_F(HandlersPolyfaceTest, BadFaceRecords) {
    for (int shape_type : {5, 3, 31}) {
        SCOPED_TRACE(shape_type);
        dxf_builder b;
        polyface(b, numbered(4), {{1, 2, 9}, {1, 2, 3}, {-5, 1, 2}, {}, {2, 3, 4}});
        ASSERT_EQ(convert(b, shape_type), 0);
        shapefile_contents c = read_back();
        size_t faces = 0;
        for (const shp_record &r : c.records) faces += r.parts.size();
        EXPECT_EQ(faces, 2u);
        for (const shp_record &r : c.records)
            for (const shp_part &p : r.parts)
                for (int n : numbers(p)) EXPECT_TRUE(n >= 1 && n <= 4);
        again();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Polygon meshes as MultiPatch
// ---------------------------------------------------------------------------------------------------------

// A cone (the first row all at the apex) has triangle cells: four of them form a fan, the fifth is an outer
// ring; a flat grid of quads gives outer rings with runs on and rings with runs off; a cell collapsed to two
// points is left out.
TEST_F(HandlersPolyfaceTest, MeshCellsAsMultipatch) {
    std::vector<xyz> cone;
    for (int c = 0; c < 6; ++c) cone.push_back({0, 0, 5});
    for (int c = 0; c < 6; ++c) cone.push_back({double(c), double(10 + c * c), 0});
    std::vector<xyz> flat;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) flat.push_back({double(c), double(r), 0});
    std::vector<xyz> collapsed = flat;
    collapsed[1] = collapsed[0];  // cell 0 becomes (0,0) (0,0) (0,1) (0,1): two points
    collapsed[4] = collapsed[3];
    struct {
        const char *name;
        std::vector<xyz> points;
        int rows, columns;
        int fan_strip;
        std::vector<int> types;
        std::vector<size_t> sizes;
    } cases[] = {
        {"cone", cone, 2, 6, 1, {SHPP_TRIFAN, SHPP_OUTERRING}, {6, 4}},
        {"cone runs off", cone, 2, 6, 0, {SHPP_RING, SHPP_RING, SHPP_RING, SHPP_RING, SHPP_RING}, {4, 4, 4, 4, 4}},
        {"flat", flat, 2, 3, 1, {SHPP_OUTERRING, SHPP_OUTERRING}, {5, 5}},
        {"flat runs off", flat, 2, 3, 0, {SHPP_RING, SHPP_RING}, {5, 5}},
        {"collapsed cell", collapsed, 2, 3, 1, {SHPP_OUTERRING}, {5}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        polygon_settings.OutputFanStrip = k.fan_strip;
        dxf_builder b;
        mesh(b, k.rows, k.columns, k.points);
        ASSERT_EQ(convert(b, 31), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), 1u);
        EXPECT_EQ(part_types(c.records[0]), k.types);
        ASSERT_EQ(c.records[0].parts.size(), k.sizes.size());
        for (size_t p = 0; p < k.sizes.size(); ++p) EXPECT_EQ(c.records[0].parts[p].vertices.size(), k.sizes[p]);
        if (std::string(k.name) == "cone") {
            const std::vector<shp_vertex> &f = c.records[0].parts[0].vertices;
            EXPECT_EQ(f[0].z, 5);  // the apex is the centre; the ring points follow in order
            for (int i = 1; i < 6; ++i) EXPECT_EQ(f[i].x, i - 1);
        }
        again();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Real polyface meshes
// ---------------------------------------------------------------------------------------------------------

typedef std::array<long long, 9> face_key; // a triangle's corners, rounded to 1e-6, sorted

// The polygons of a POLYHEDRALSURFACE Z text, each as its ring of points.
std::vector<std::vector<xyz>> surface_polygons(const std::string &wkt) {
    std::vector<std::vector<xyz>> polygons;
    size_t at = wkt.find("(((");
    if (at == std::string::npos) return polygons;
    std::string body = wkt.substr(at);
    size_t i = 0;
    while ((i = body.find("((", i)) != std::string::npos) {
        while (body[i] == '(') ++i;
        size_t end = body.find(')', i);
        std::string ring = body.substr(i, end - i);
        for (char &c : ring)
            if (c == ',') c = ' ';
        std::istringstream in(ring);
        std::vector<xyz> points;
        xyz p;
        while (in >> p.x >> p.y >> p.z) points.push_back(p);
        polygons.push_back(points);
        i = end;
    }
    return polygons;
}

face_key triangle_key(const xyz &a, const xyz &b, const xyz &c) {
    std::array<std::array<long long, 3>, 3> t;
    const xyz *p[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k)
        t[k] = {std::llround(p[k]->x * 1e6), std::llround(p[k]->y * 1e6), std::llround(p[k]->z * 1e6)};
    std::sort(t.begin(), t.end());
    face_key key;
    for (int k = 0; k < 9; ++k) key[k] = t[k / 3][k % 3];
    return key;
}

// The real polyface meshes agree with GDAL's reading: with OutputFanStrip off every face is one ring, vertex
// for vertex; with it on, the fans and strips cover the same triangles as GDAL's faces, each once.
TEST_F(HandlersPolyfaceTest, RealMeshesAgreeWithOgr2ogr) {
    const std::string folder = "/usr/share/assimp/models/DXF";
    if (!path_exists(folder + "/wuson.dxf")) GTEST_SKIP() << "assimp-testmodels is not installed";
    if (!ogr_available()) GTEST_SKIP() << "GDAL is not installed";
    for (const char *name : {"issue_2229.dxf", "wuson.dxf"})
        for (int fan_strip : {0, 1}) {
            SCOPED_TRACE(std::string(name) + (fan_strip ? " runs" : " rings"));
            polygon_settings.OutputFanStrip = fan_strip;
            std::string copy = scratch().copy_in(folder + "/" + name);
            ASSERT_FALSE(copy.empty());
            std::snprintf(drawing_input_path, PATH_SIZE, "%s", copy.c_str());
            std::snprintf(selected_drawing_path, PATH_SIZE, "%s", copy.c_str());
            if (drawing_open(DRAWING_OPEN_QUERY) == 0) {
                build_layer_filter();
                for (int i = 0; i < layer_count; ++i) layer_table[i].translate = 1;
                TransAllLayers = LAYERS_SELECTED;
            }
            output_settings.ShapeType = 31;
            derive_output_values();
            std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("ours.shp").c_str());
            ASSERT_EQ(run_conversion(nullptr), 0);
            shapefile_contents ours = read_back("ours.shp");
            std::string csv = scratch_file("ogr.csv"), log;
            ASSERT_EQ(run_ogr2ogr({"-f", "CSV", csv, copy, "-lco", "GEOMETRY=AS_WKT"}, log), 0) << log;
            std::string text;
            ASSERT_TRUE(read_text_file(csv, text));
            std::vector<std::vector<std::vector<xyz>>> gdal;
            size_t start = 0;
            while ((start = text.find("POLYHEDRALSURFACE", start)) != std::string::npos) {
                size_t end = text.find('"', start);
                gdal.push_back(surface_polygons(text.substr(start, end - start)));
                start = end;
            }
            ASSERT_GT(gdal.size(), 0u);
            ASSERT_EQ(ours.records.size(), gdal.size());
            for (size_t r = 0; r < gdal.size(); ++r) {
                const shp_record &mine = ours.records[r];
                if (!fan_strip) {
                    ASSERT_EQ(mine.parts.size(), gdal[r].size());
                    for (size_t p = 0; p < gdal[r].size(); ++p) {
                        ASSERT_EQ(mine.parts[p].vertices.size(), gdal[r][p].size()) << p;
                        for (size_t i = 0; i < gdal[r][p].size(); ++i) {
                            EXPECT_NEAR(mine.parts[p].vertices[i].x, gdal[r][p][i].x, 1e-6);
                            EXPECT_NEAR(mine.parts[p].vertices[i].y, gdal[r][p][i].y, 1e-6);
                            EXPECT_NEAR(mine.parts[p].vertices[i].z, gdal[r][p][i].z, 1e-6);
                        }
                    }
                    continue;
                }
                // Triangles of both readings; GDAL's quads and our rings are compared whole.
                std::vector<face_key> theirs, ours_t;
                std::vector<std::vector<xyz>> their_rings, our_rings;
                for (const std::vector<xyz> &poly : gdal[r]) {
                    if (poly.size() == 4)
                        theirs.push_back(triangle_key(poly[0], poly[1], poly[2]));
                    else
                        their_rings.push_back(poly);
                }
                size_t runs = 0;
                for (const shp_part &p : mine.parts) {
                    std::vector<xyz> v;
                    for (const shp_vertex &q : p.vertices) v.push_back({q.x, q.y, q.z});
                    if (p.part_type == SHPP_TRIFAN) {
                        ++runs;
                        for (size_t i = 2; i < v.size(); ++i) ours_t.push_back(triangle_key(v[0], v[i - 1], v[i]));
                    } else if (p.part_type == SHPP_TRISTRIP) {
                        ++runs;
                        for (size_t i = 2; i < v.size(); ++i) ours_t.push_back(triangle_key(v[i - 2], v[i - 1], v[i]));
                    } else if (v.size() == 4) {
                        ours_t.push_back(triangle_key(v[0], v[1], v[2]));
                    } else {
                        our_rings.push_back(v);
                    }
                }
                std::sort(theirs.begin(), theirs.end());
                std::sort(ours_t.begin(), ours_t.end());
                EXPECT_TRUE(theirs == ours_t) << theirs.size() << " triangles against " << ours_t.size();
                EXPECT_EQ(our_rings.size(), their_rings.size());
                if (std::string(name) == "wuson.dxf") {
                    EXPECT_GT(runs, 0u);
                }
            }
            again();
        }
}

}  // namespace
