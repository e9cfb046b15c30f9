// Tests of the model-space walk: the entity-kind filter with its Dim and blocks-only rules, property
// resolution (colour, lineweight, linetype by layer), the layer and pen filters, a filtered POLYLINE taking
// its vertices with it, the XDATA markers, the region outline, the ENTITY and HANDLE texts and angles.
#include "engine/walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "spine_fixture.h"

namespace {

class WalkTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        output_settings.TransInMemory = 0;
        attribute_settings.EntAttribs = TEST_COLUMNS | (1 << 3) | (1 << 8);  // + LINETYPE, LINEWEIGHT
    }
    // Loads the drawing's layer table and selects every layer, those that are off too.
    void select_all_layers(const dxf_builder &b) {
        use_drawing(b);
        ASSERT_EQ(drawing_open(DRAWING_OPEN_QUERY), 0);
        build_layer_filter();
        for (int i = 0; i < layer_count; ++i) layer_table[i].translate = 1;
        TransAllLayers = LAYERS_SELECTED;
    }
};

// A LINE with the Line switch off is taken only with the Dim switch on and an "EX DIM" marker under
// "SHIFTLIB" (any letter case, only its first six characters compared).
TEST_F(WalkTest, DimMarkerAcceptsLines) {
    struct {
        const char *name;
        const char *app;
        const char *text;
        int dim;
        size_t records;
    } cases[] = {
        {"marker, lower case", "SHIFTLIB", "ex dim", 1, 2},
        {"marker with more text", "SHIFTLIB", "EX DIMENSION", 1, 2},
        {"short text", "SHIFTLIB", "EX DI", 1, 1},
        {"other application", "OTHER", "EX DIM", 1, 1},
        {"Dim switch off", "SHIFTLIB", "EX DIM", 0, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        class_entity_switches.Line[CLASS_POLYLINE] = 0;
        class_entity_switches.Dim[CLASS_POLYLINE] = k.dim;
        dxf_builder b;
        b.add_appid("SHIFTLIB");
        b.add_appid("OTHER");
        b.line(0, 0, 0, 1, 0, 0);
        b.xdata(k.app).g(1000, k.text);
        b.arc(0, 0, 0, 1, 0, 90);  // always written: keeps the output
        ASSERT_EQ(convert(b, 3), 0);
        EXPECT_EQ(read_back().records.size(), k.records);
        reset_all();
        SetUp();
    }
}

// Colour, lineweight and linetype resolved through the layer; the pen filter tests the resolved colour.
TEST_F(WalkTest, PropertiesResolvedThroughTheLayer) {
    dxf_builder b;
    b.add_ltype("DASHED", {0.5, -0.25});
    b.add_layer("OFFLAYER", -5, "DASHED");
    b.line(0, 0, 0, 1, 0, 0, "OFFLAYER");                      // colour by layer: 5, linetype DASHED
    select_all_layers(b);
    b.entity("LINE", "0").g(62, 0).point(10, 0, 0, 0).point(11, 2, 0, 0);  // colour 0 in model space: 7
    b.entity("LINE", "0").g(62, 3).g(370, 50).point(10, 0, 0, 0).point(11, 3, 0, 0);
    ASSERT_EQ(convert(b, 3), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 3u);
    EXPECT_EQ(value(c, 0, "COLOR"), "5");
    EXPECT_EQ(value(c, 0, "LINETYPE"), "DASHED");
    EXPECT_EQ(value(c, 0, "LAYER"), "OFFLAYER");
    EXPECT_EQ(value(c, 1, "COLOR"), "7");
    EXPECT_EQ(value(c, 1, "LINETYPE"), "CONTINUOUS");
    EXPECT_EQ(value(c, 2, "COLOR"), "3");
    EXPECT_EQ(value(c, 2, "LINEWEIGHT"), "50");
    EXPECT_EQ(value(c, 1, "LINEWEIGHT"), "25");  // default
}

// With only pen 5 selected, the entity that resolves to colour 5 through its layer is the only one kept.
TEST_F(WalkTest, PenFilterUsesTheResolvedColour) {
    dxf_builder b;
    b.add_layer("L5", -5);
    b.line(0, 0, 0, 1, 0, 0, "L5");
    b.line(0, 0, 0, 2, 0, 0);
    select_all_layers(b);
    for (int pen = 1; pen <= PEN_COUNT; ++pen) filter_settings.pen_flags[pen] = pen == 5;
    filter_settings.TransAllPens = 0;
    ASSERT_EQ(convert(b, 3), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_EQ(value(c, 0, "LAYER"), "L5");
}

// A POLYLINE on a layer that is not translated takes its VERTEX entities and SEQEND with it; the walk goes
// on with the entity after it, and no remembered answer is left for a later SEQEND.
TEST_F(WalkTest, FilteredPolylineSkipsThroughItsSeqend) {
    dxf_builder b;
    b.add_layer("HIDDEN", -1);
    b.polyline2d({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, false, "HIDDEN");
    b.line(0, 0, 0, 7, 0, 0);
    ASSERT_EQ(convert(b, 3), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_DOUBLE_EQ(c.records[0].parts[0].vertices[1].x, 7.0);
    EXPECT_EQ(polyline_answer_pending, 0);
}

// The stale answer: after a refused POLYLINE, a lone SEQEND is refused.
TEST_F(WalkTest, SeqendWithoutPolylineIsRefused) {
    output_class = CLASS_POLYLINE;
    class_entity_switches.Polyline[CLASS_POLYLINE] = 1;
    adenhd header{};
    dwgkit_entity_body body{};
    header.enttype = DWGKIT_POLYLINE;
    current_entity_header = &header;
    current_entity_body = &body;
    EXPECT_EQ(accept_entity_kind(nullptr, DWGKIT_POLYLINE), 1);
    EXPECT_EQ(accept_entity_kind(nullptr, DWGKIT_VERTEX), 1);
    EXPECT_EQ(accept_entity_kind(nullptr, DWGKIT_SEQEND), 1);
    EXPECT_EQ(accept_entity_kind(nullptr, DWGKIT_SEQEND), 0);
}

// Kind rows: model space and inside blocks, with the blocks-only rule.
TEST_F(WalkTest, EntityKindRows) {
    struct {
        const char *name;
        int code;
        int line, arc, centre, insert, blocks_only;
        int model, block;
    } cases[] = {
        {"line on", DWGKIT_LINE, 1, 0, 0, 0, 0, 1, 1},
        {"line off", DWGKIT_LINE, 0, 0, 0, 0, 0, 0, 0},
        {"circle by centre switch", DWGKIT_CIRCLE, 0, 0, 1, 0, 0, 1, 1},
        {"ellipse needs arc", DWGKIT_ELLIPSE, 0, 0, 1, 0, 0, 0, 0},
        {"blocks only refuses lines", DWGKIT_LINE, 1, 0, 0, 1, 1, 0, 1},
        {"blocks only keeps inserts", DWGKIT_INSERT, 1, 0, 0, 1, 1, 1, 1},
        {"region", DWGKIT_REGION, 1, 1, 1, 1, 0, WALK_ACIS_FOUND, 0},
        {"3dline never", DWGKIT_3DLINE, 1, 1, 1, 1, 0, 0, 0},
        {"dimension never", DWGKIT_DIMENSION, 1, 1, 1, 1, 0, 0, 0},
        {"block by insert", DWGKIT_BLOCK, 0, 0, 0, 1, 0, 0, 1},
    };
    output_class = CLASS_POLYLINE;
    adenhd header{};
    dwgkit_entity_body body{};
    current_entity_header = &header;
    current_entity_body = &body;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        header.enttype = static_cast<short>(k.code);
        class_entity_switches.Line[CLASS_POLYLINE] = k.line;
        class_entity_switches.Arc[CLASS_POLYLINE] = k.arc;
        class_entity_switches.CircleCenter[CLASS_POLYLINE] = k.centre;
        class_entity_switches.Insert[CLASS_POLYLINE] = k.insert;
        class_entity_switches.EntsInBlocksOnly[CLASS_POLYLINE] = k.blocks_only;
        class_entity_switches.Dim[CLASS_POLYLINE] = 0;
        EXPECT_EQ(accept_entity_kind(nullptr, k.code), k.model);
        EXPECT_EQ(is_entity_kind_enabled(nullptr, k.code), k.block);
    }
    current_entity_header = nullptr;
    current_entity_body = nullptr;
}

// The region's outline is written in line output with WholeArea off and DrawBoundary on, only there.
TEST_F(WalkTest, RegionOutlineOnlyInLineOutput) {
    struct {
        int shape_type;
        int draw;
        size_t records;
    } cases[] = {{3, 1, 2}, {3, 0, 1}, {5, 1, 1}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.shape_type * 10 + k.draw);
        area_settings.WholeArea = 0;
        area_settings.minx = area_settings.miny = 0;
        area_settings.maxx = area_settings.maxy = 100;
        area_settings.DrawBoundary = k.draw;
        class_entity_switches.Arc[CLASS_POLYGON] = 1;
        dxf_builder b;
        b.circle(50, 50, 0, 5);
        ASSERT_EQ(convert(b, k.shape_type), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), k.records);
        if (k.records == 2) {
            EXPECT_EQ(value(c, 1, "LAYER"), "REGION_BOUNDARY");
            EXPECT_EQ(value(c, 1, "ENTITY"), "POLYLINE");
            EXPECT_EQ(c.records[1].parts[0].vertices.size(), 5u);
        }
        reset_all();
        SetUp();
    }
}

// ENTITY and HANDLE values of the records.
TEST_F(WalkTest, EntityNameAndHandleText) {
    dxf_builder b;
    b.line(0, 0, 0, 1, 0, 0);
    unsigned long handle = b.last_handle();
    b.arc(0, 0, 0, 1, 0, 90);
    ASSERT_EQ(convert(b, 3), 0);
    shapefile_contents c = read_back();
    char hex[32];
    std::snprintf(hex, sizeof hex, "%lX", handle);
    EXPECT_EQ(value(c, 0, "HANDLE"), hex);
    EXPECT_EQ(value(c, 0, "ENTITY"), "LINE");
    EXPECT_EQ(value(c, 1, "ENTITY"), "ARC");
    EXPECT_STREQ(entity_type_names[DWGKIT_3DFACE], "3DFACE");
    EXPECT_STREQ(entity_type_names[DWGKIT_BODY], "BODY");
}

// The HANDLE text is upper-case hexadecimal without leading zeros, as the toolkit writes a handle, for
// handles of every length, zero nibbles inside and at the ends.
TEST_F(WalkTest, HandleTextOfEveryLength) {
    const std::uint64_t handles[] = {0x0,        0x1,         0xF,        0x10,        0x1F,       0x100,
                                     0xA0B,      0xABCDEF,    0x10000000, 0x0F0F0F0F0, 0x123456789ABCDEF0,
                                     0xFFFFFFFFFFFFFFFF, 0x8000000000000000};
    std::vector<std::uint64_t> values(std::begin(handles), std::end(handles));
    // And handles of every count of digits, their nibbles from a fixed sequence (zeros among them).
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int digits = 1; digits <= 16; ++digits)
        for (int k = 0; k < 8; ++k) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            std::uint64_t value = state >> (64 - 4 * digits);
            values.push_back(value | (std::uint64_t{1} << (4 * digits - 1 - k % 4)));
        }
    for (std::uint64_t value : values) {
        SCOPED_TRACE(value);
        dwgkit_handle handle;
        dwgkit_handle_from_u64(value, &handle);
        char expected[HANDLE_TEXT_SIZE];
        dwgkit_handle_to_hex(&handle, expected);
        std::strcpy(current_attribute_values.handle_text, "stale");
        format_source_handle(&handle);
        EXPECT_STREQ(current_attribute_values.handle_text, expected);
    }
}

// Angles in output units: base direction and degrees.
TEST_F(WalkTest, AnglesInOutputUnits) {
    struct {
        double angle, angbase;
        int angdir, base_dir, degrees;
        double expected;
    } cases[] = {
        {M_PI / 2, 0, 0, 0, 1, 90},
        {-M_PI / 2, 0, 0, 0, 1, 270},
        {M_PI / 2, M_PI / 4, 0, 1, 1, 45},
        {M_PI / 2, M_PI / 4, 1, 1, 1, 315},
        {M_PI, 0, 0, 0, 0, M_PI},
    };
    for (const auto &k : cases) {
        drawing_angbase = k.angbase;
        drawing_angdir = k.angdir;
        geometry_settings.BaseDir = k.base_dir;
        geometry_settings.Degrees = k.degrees;
        EXPECT_NEAR(angle_to_output_units(k.angle), k.expected, 1e-9);
    }
}

}  // namespace

namespace {

// The SEQEND closes the POLYLINE in progress whatever its own layer or visibility: the polyline it ends is
// written with the polyline's own layer.
TEST_F(WalkTest, SeqendOnAFilteredLayerOrInvisibleStillClosesThePolyline) {
    struct {
        const char *name;
        const char *seqend_layer;
        int seqend_invisible;
    } cases[] = {
        {"same layer", "A", 0},
        {"layer left out by the filter", "B", 0},
        {"invisible", "A", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset_all();
        SetUp();
        class_entity_switches.Polyline[CLASS_POLYLINE] = 1;
        dxf_builder b;
        b.add_layer("A", 1);
        b.add_layer("B", 2);
        b.entity("POLYLINE", "A").g(66, 1).g(70, 8).point(10, 0, 0, 0);
        b.entity("VERTEX", "A").point(10, 0, 0, 1).g(70, 32);
        b.entity("VERTEX", "A").point(10, 5, 0, 2).g(70, 32);
        b.entity("VERTEX", "A").point(10, 5, 5, 3).g(70, 32);
        b.entity("SEQEND", c.seqend_layer);
        if (c.seqend_invisible) b.g(60, 1);
        b.line(10, 10, 0, 11, 11, 0, "B");
        select_all_layers(b);
        for (int i = 0; i < layer_count; ++i)
            if (std::string(layer_table[i].name) == "B") layer_table[i].translate = 0;
        ASSERT_EQ(convert(b, 3), 0);
        shapefile_contents out = read_back();
        ASSERT_EQ(out.records.size(), 1u);
        EXPECT_EQ(value(out, 0, "LAYER"), "A");
        ASSERT_EQ(out.records[0].parts.size(), 1u);
        EXPECT_EQ(out.records[0].parts[0].vertices.size(), 3u);
    }
}

}  // namespace

namespace {

std::vector<std::string> &status_ticks() {
    static std::vector<std::string> ticks;
    return ticks;
}
void record_status_tick(const char *text) { status_ticks().push_back(text); }

// The walk reports its progress through model space on the status line, once at every tenth of it.
TEST_F(WalkTest, WalkReportsItsProgressOnTheStatusLine) {
    platform_frontend frontend = platform_frontend_in_force();
    frontend.status_tick = record_status_tick;
    platform_set_frontend(&frontend);
    status_ticks().clear();
    dxf_builder b;
    for (int i = 0; i < 50; ++i) b.line(i, 0, 0, i, 1, 0);
    ASSERT_EQ(convert(b, 3), 0);
    std::vector<std::string> expected;
    for (int percent = 10; percent <= 100; percent += 10)
        expected.push_back("Translating entities: " + std::to_string(percent) + "%");
    EXPECT_EQ(status_ticks(), expected);
    EXPECT_EQ(read_back().records.size(), 50u);
}

}  // namespace
