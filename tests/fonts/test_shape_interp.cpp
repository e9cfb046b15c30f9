// Shape interpreter: commands, pen stack, sub-shapes and their limits, arcs, extended sub-shape rewrite.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/buffers.h"
#include "tests/fonts/font_fixture.h"

namespace {

class ShapeInterpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shape_interp_reset();
        for (int i = 0; i < MAX_FONTS; i++)
            clear_font_entry(i);
        font_list_count = 0;
        start_capture();
    }
    void TearDown() override { shape_interp_reset(); }

    // A font without font information (cell 1) holding the shapes; runs shape number from the origin.
    void load(const std::vector<test_shape> &shapes, int slot = 0)
    {
        ASSERT_EQ(read_font_bytes(slot, shapes_file(shapes, 0)), 0);
    }
    int run(int number, int measuring = 0, int slot = 0)
    {
        start_shape(slot);
        set_pen_position(0.0, 0.0);
        return run_shape(slot, find_shape_for_char(slot, number), measuring);
    }
    const std::vector<std::vector<point3d>> &parts() { return stroke_capture().parts; }
};

TEST_F(ShapeInterpTest, CommandsMoveAndDrawAsTheirBytesSay)
{
    struct {
        const char *name;
        bytes code;
        double end_x, end_y;
        size_t parts;
        size_t points; // points of the first part
    } cases[] = {
        {"vector", {0x11, 0}, 1.0, 0.5, 1, 2},
        {"displacement -1, 2", {8, 0xFF, 2, 0}, -1.0, 2.0, 1, 2},
        {"displacement list", {9, 1, 0, 0, 1, 0, 0, 0x10, 0}, 2.0, 1.0, 1, 4},
        {"skip a vector", {14, 0x10, 0x14, 0}, 0.0, 1.0, 1, 2},
        {"skip a displacement list", {14, 9, 3, 3, 4, 4, 0, 0, 0x10, 0}, 1.0, 0.0, 1, 2},
        {"skip then end", {14, 0}, 0.0, 0.0, 0, 0},
        {"halving lasts", {3, 2, 0x20, 0x24, 0}, 1.0, 1.0, 1, 3},
        {"pen up flushes", {0x10, 2, 0x10, 1, 0x10, 0}, 3.0, 0.0, 2, 2},
        {"pen up with nothing drawn", {2, 0x10, 0}, 1.0, 0.0, 0, 0},
        {"bulge arc 0, 0 reads no bulge", {12, 0, 0, 0x10, 0}, 1.0, 0.0, 1, 2},
        {"code 15 is ignored", {15, 0x10, 0}, 1.0, 0.0, 1, 2},
        {"division by 0 ignored", {3, 0, 0x10, 0}, 1.0, 0.0, 1, 2},
        {"code runs out without an end", {0x10, 9, 1}, 2.0, 0.0, 1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        load({{65, "A", c.code}});
        EXPECT_EQ(run(65), 0);
        EXPECT_NEAR(shape_state.pen_x, c.end_x, 1e-12);
        EXPECT_NEAR(shape_state.pen_y, c.end_y, 1e-12);
        ASSERT_EQ(parts().size(), c.parts);
        if (c.parts) {
            EXPECT_EQ(parts()[0].size(), c.points);
        }
    }
}

TEST_F(ShapeInterpTest, PenStackWarnsOnOverflowAndUnderflow)
{
    // Five pushes at x = 1..5, six pops: the fifth push is lost, the fifth pop finds the stack empty.
    bytes code = {2};
    for (int i = 0; i < 5; i++) {
        code.push_back(0x10);
        code.push_back(5);
    }
    code.push_back(6);
    load({{65, "A", code}, {66, "B", {2, 0x10, 5, 0x10, 5, 0x10, 5, 0x10, 5, 0x10, 5, 6, 6, 6, 6, 6, 0}}});
    trace_capture t = begin_trace();
    run(65);
    EXPECT_NEAR(shape_state.pen_x, 4.0, 1e-12); // the fourth saved position
    run(66);
    std::string trace = end_trace(t);
    EXPECT_NE(trace.find("Warning: Stack overflow in shape 65"), std::string::npos);
    EXPECT_NE(trace.find("Warning: Stack underflow in shape 66"), std::string::npos);
    EXPECT_NEAR(shape_state.pen_x, 1.0, 1e-12);
}

TEST_F(ShapeInterpTest, SubShapesAreInlinedAndLoopsEnd)
{
    // B draws one unit up; A draws right, inlines B, draws right again; C refers to itself; G calls D, and
    // D and E call each other for ever.
    load({{65, "A", {0x10, 7, 66, 0x10, 0}},
          {66, "B", {0x14, 0}},
          {67, "C", {0x10, 7, 67, 0x10, 0}},
          {68, "D", {7, 69, 0}},
          {69, "E", {7, 68, 0}},
          {70, "F", {0x10, 7, 99, 0x10, 0}},
          {71, "G", {7, 68, 0}}});
    EXPECT_EQ(run(65), 0);
    EXPECT_NEAR(shape_state.pen_x, 2.0, 1e-12);
    EXPECT_NEAR(shape_state.pen_y, 1.0, 1e-12);
    EXPECT_EQ(parts().size(), 2u); // the stroke is flushed where the sub-shape begins
    trace_capture t = begin_trace();
    EXPECT_EQ(run(67), 0);
    EXPECT_NEAR(shape_state.pen_x, 2.0, 1e-12);
    EXPECT_NE(run(71), 0); // D and E call each other: ended by the insertion limit
    EXPECT_EQ(run(70), -1);
    std::string trace = end_trace(t);
    EXPECT_NE(trace.find("Loop error isubshape==ishapenumber==1"), std::string::npos);
    EXPECT_NE(trace.find("ERROR: Sub-shape 99 not found in font"), std::string::npos);
    EXPECT_NEAR(shape_state.pen_x, 1.0, 1e-12); // what was drawn before stays
}

TEST_F(ShapeInterpTest, HalvingReachesIntoSubShapesAndEndsWithTheRun)
{
    load({{65, "A", {3, 2, 7, 66, 0}}, {66, "B", {0x20, 0}}});
    run(65);
    EXPECT_NEAR(shape_state.pen_x, 1.0, 1e-12);
    run(66);
    EXPECT_NEAR(shape_state.pen_x, 2.0, 1e-12);
}

TEST_F(ShapeInterpTest, BigFontBorrowsMissingSubShapesFromItsCompanion)
{
    load({{65, "A", {0x14, 0}}}, 1);
    ASSERT_EQ(read_font_bytes(0, big_font_file({{0x8140, "K", {0x10, 7, 65, 0}}}, {{0x81, 0x9F}}, {1, 2, 0, 0})), 0);
    FontsList[0].companion = 1;
    start_shape(0);
    set_pen_position(0, 0);
    EXPECT_EQ(run_shape(0, find_shape_for_char(0, 0x8140), 0), 0);
    EXPECT_NEAR(shape_state.pen_x, 1.0, 1e-12);
    EXPECT_NEAR(shape_state.pen_y, 1.0, 1e-12);
}

TEST_F(ShapeInterpTest, MeasuringWidensByStrokesOnly)
{
    load({{65, "A", {2, 0x30, 0}}, {66, "B", {2, 0x10, 1, 0x24, 0}}, {67, "C", {10, 1, 0x00, 0}}});
    run(65, 1);
    EXPECT_DOUBLE_EQ(shape_state.min_x, 9.9);
    EXPECT_DOUBLE_EQ(shape_state.max_y, -9.9);
    run(66, 1);
    EXPECT_DOUBLE_EQ(shape_state.min_x, 1.0);
    EXPECT_DOUBLE_EQ(shape_state.max_y, 2.0);
    run(67, 1); // a full circle of radius 1 through the origin, centre (-1, 0)
    EXPECT_NEAR(shape_state.min_x, -2.0, 1e-12);
    EXPECT_NEAR(shape_state.max_x, 0.0, 1e-12);
    EXPECT_NEAR(shape_state.min_y, -1.0, 1e-12);
    EXPECT_NEAR(shape_state.max_y, 1.0, 1e-12);
    EXPECT_TRUE(parts().empty());
}

TEST_F(ShapeInterpTest, OctantValuesDecode)
{
    struct {
        int value, start, end, clockwise;
    } cases[] = {{0x24, 2, 6, 0}, {0x30, 3, 3, 0}, {-(0x94 & 0x7F), 1, 5, 1}, {0x07, 0, 7, 0}, {-0x03, 0, 5, 1}};
    for (const auto &c : cases) {
        int s, e, cw;
        decode_octant(c.value, &s, &e, &cw);
        EXPECT_EQ(s, c.start) << c.value;
        EXPECT_EQ(e, c.end) << c.value;
        EXPECT_EQ(cw, c.clockwise) << c.value;
    }
}

TEST_F(ShapeInterpTest, ArcsAreCutIntoChords)
{
    struct {
        const char *name;
        bytes code;
        size_t points;
        double end_x, end_y;
        double mid_x, mid_y; // the middle point of the stroke
    } cases[] = {
        {"octant half circle", {10, 1, 0x24, 0}, 13, 0.0, -2.0, -1.0, -1.0},
        {"full circle", {10, 1, 0x00, 0}, 25, 0.0, 0.0, -2.0, 0.0},
        {"bulge 127: half circle below the chord", {12, 2, 0, 127, 0}, 13, 2.0, 0.0, 1.0, -1.0},
        {"bulge -127: the same from the end back", {12, 2, 0, static_cast<unsigned char>(-127), 0}, 13, 2.0, 0.0,
         1.0, 1.0},
        {"pen up: a bulge arc is still drawn", {2, 12, 2, 0, 64, 0}, 0, 2.0, 0.0, 0, 0},
        {"pen up, bulge 0: only a move", {2, 12, 2, 0, 0, 0}, 0, 2.0, 0.0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        load({{65, "A", c.code}});
        run(65);
        EXPECT_NEAR(shape_state.pen_x, c.end_x, 1e-9);
        EXPECT_NEAR(shape_state.pen_y, c.end_y, 1e-9);
        if (c.points == 0) {
            if (c.code[4] != 0)
                EXPECT_EQ(parts().size(), 1u);
            else
                EXPECT_TRUE(parts().empty());
            continue;
        }
        ASSERT_EQ(parts().size(), 1u);
        const std::vector<point3d> &p = parts()[0];
        ASSERT_EQ(p.size(), c.points);
        EXPECT_NEAR(p[p.size() / 2].x, c.mid_x, 1e-6);
        EXPECT_NEAR(p[p.size() / 2].y, c.mid_y, 1e-6);
    }
}

TEST_F(ShapeInterpTest, ShortSweepIsOneChordAndChordsAreBounded)
{
    point3d pts[ARC_POINTS_MAX];
    point3d c{0, 0, 0}, a{1, 0, 0}, b{std::cos(10 * DEG_TO_RAD), std::sin(10 * DEG_TO_RAD), 0};
    EXPECT_EQ(decompose_arc(c, a, b, 0, 0, pts), 2);
    Segments = 100000;
    EXPECT_EQ(decompose_arc(c, a, a, 0, 0, pts), ARC_POINTS_MAX);
}

TEST_F(ShapeInterpTest, FractionalArcEndsOnOrBeforeTheEndOctant)
{
    // Radius 1, start octant 0, one octant counter-clockwise: end offset 0 ends at 45 degrees; a non-zero
    // end offset ends inside octant 0.
    load({{65, "A", {11, 0, 0, 0, 1, 0x01, 0}}, {66, "B", {11, 0, 128, 0, 1, 0x01, 0}}});
    run(65);
    EXPECT_NEAR(shape_state.pen_x, -1.0 + std::cos(45 * DEG_TO_RAD), 1e-9);
    EXPECT_NEAR(shape_state.pen_y, std::sin(45 * DEG_TO_RAD), 1e-9);
    run(66);
    double a = 128 * FRACTION_DEGREES * DEG_TO_RAD;
    EXPECT_NEAR(shape_state.pen_x, -1.0 + std::cos(a), 1e-9);
    EXPECT_NEAR(shape_state.pen_y, std::sin(a), 1e-9);
}

TEST_F(ShapeInterpTest, ExtendedSubShapeRewriteScalesAndLeavesVectorsOut)
{
    shape_state.extcharheight = 1.0;
    shape_state.vector_scale = 1.0;
    unsigned char out[SHAPE_CODE_SIZE];
    const unsigned char code[] = {0x14, 8, 10, 3, 9, 1, 1, 0, 0, 0};
    int n = scale_subshape(code, sizeof code, 0, 0, 2, 4, out);
    bytes got(out, out + n);
    EXPECT_EQ(got, (bytes{3, 1, 4, 2, 8, 10, 6, 9, 1, 2, 0, 0, 0}));
    // Equal factors keep vectors; a zero size gives nothing to splice.
    n = scale_subshape(code, sizeof code, 0, 0, 3, 3, out);
    EXPECT_EQ(bytes(out, out + 5), (bytes{3, 1, 4, 1, 0x14}));
    EXPECT_EQ(scale_subshape(code, sizeof code, 0, 0, 0, 0, out), 0);
    // A displacement scaled past a byte is split into equal steps.
    const unsigned char big[] = {8, 100, 0, 0};
    n = scale_subshape(big, sizeof big, 0, 0, 5, 1, out);
    EXPECT_EQ(bytes(out, out + n), (bytes{3, 1, 4, 5, 8, 125, 0, 8, 125, 0, 8, 125, 0, 8, 125, 0, 0}));
}

TEST_F(ShapeInterpTest, StrokesGoToTheVertexBufferAsParts)
{
    shape_stroke_sink = [](int n, const point3d *p) { shape_append_run_as_part(n, p); };
    load({{65, "A", {0x10, 2, 0x10, 1, 0x14, 0x10, 0}}});
    int points = vertex_buffer.count, first_part = part_starts.count;
    run(65);
    EXPECT_EQ(part_starts.count - first_part, 2);
    EXPECT_EQ(vertex_buffer.count - points, 5);
    EXPECT_EQ(part_starts.items[first_part + 1], points + 2);
    EXPECT_NEAR(vertex_buffer.y[vertex_buffer.count - 1], 1.0, 1e-12);
    free_part_starts();
    free_vertex_buffer();
}

} // namespace
