// Entity selection dialogs: the class copy stored back only on demand, the headings by shape type, the OK
// check, the enable rules and the recent-points ring that follows the point options.
#include "app/entity_dialogs.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "geometry/cleanup.h"

namespace {

class EntityDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_reset();
        cleanup_reset();
    }
    void TearDown() override { cleanup_reset(); }
};

entity_switches_rec only(std::initializer_list<int> on)
{
    entity_switches_rec s{};
    for (int i : on)
        s.on[i] = 1;
    return s;
}

TEST_F(EntityDialogs, LoadAndStoreTouchOnlyTheirClassAndEverySwitchInOrder)
{
    class_entity_switches = {};
    class_entity_switches.Face3d[CLASS_POLYGON] = 1;
    class_entity_switches.EntsInBlocksOnly[CLASS_POLYGON] = 1;
    class_entity_switches.Point[CLASS_POINT] = 1;
    entity_flags_load(CLASS_POLYGON);
    EXPECT_EQ(dialog_entity_switches.on[ENT_3DFACE], 1);
    EXPECT_EQ(dialog_entity_switches.on[ENT_BLOCKS_ONLY], 1);
    EXPECT_EQ(dialog_entity_switches.on[ENT_POINT], 0);
    dialog_entity_switches.on[ENT_TRACE] = 1;
    dialog_entity_switches.on[ENT_3DFACE] = 0;
    entity_flags_store(CLASS_POLYGON);
    EXPECT_EQ(class_entity_switches.Trace[CLASS_POLYGON], 1);
    EXPECT_EQ(class_entity_switches.Face3d[CLASS_POLYGON], 0);
    EXPECT_EQ(class_entity_switches.Trace[CLASS_POLYLINE], 0);
    EXPECT_EQ(class_entity_switches.Point[CLASS_POINT], 1);
    // A class index from nowhere is neither read nor written.
    entity_flags_store(OUTPUT_CLASS_COUNT);
    entity_flags_load(-1);
    EXPECT_EQ(dialog_entity_switches.on[ENT_TRACE], 0);
}

TEST_F(EntityDialogs, HeadingByShapeType)
{
    const struct {
        int shape_type, id;
    } cases[] = {{1, 257}, {3, 258}, {23, 258}, {5, 259}, {25, 259}, {11, 270},
                 {13, 271}, {15, 272}, {31, 260}, {8, 257}, {0, 257}};
    for (const auto &c : cases)
        EXPECT_EQ(entity_dlg_title(c.shape_type), c.id) << c.shape_type;
}

TEST_F(EntityDialogs, OkNeedsAPrimaryKindOrInsertForPoints)
{
    const struct {
        const char *name;
        entity_switches_rec s;
        int kind, result;
    } cases[] = {
        {"nothing", only({}), KIND_LINES, 190},
        {"insert alone, points", only({ENT_INSERT}), KIND_POINTS, 0},
        {"insert alone, lines", only({ENT_INSERT}), KIND_LINES, 190},
        {"blocks only is not a kind", only({ENT_BLOCKS_ONLY, ENT_INSERT}), KIND_POLYGONS, 190},
        {"trace", only({ENT_TRACE}), KIND_POLYGONS, 0},
        {"circle centres", only({ENT_CIRCLE_CENTER}), KIND_POINTS, 0},
        {"attrib", only({ENT_ATTRIB}), KIND_TEXT_LABELS, 0},
        {"mesh", only({ENT_POLYFACEMESH}), KIND_MULTIPATCH, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(entity_dlg_validate(c.s, c.kind), c.result) << c.name;
}

TEST_F(EntityDialogs, EnableRules)
{
    EXPECT_TRUE(entity_islands_enabled(only({ENT_POLYLINE}), 5));
    EXPECT_FALSE(entity_islands_enabled(only({ENT_POLYLINE}), 15)); // PolygonZ
    for (int blocker : {ENT_3DFACE, ENT_POLYFACEMESH, ENT_SOLID, ENT_TRACE})
        EXPECT_FALSE(entity_islands_enabled(only({ENT_POLYLINE, blocker}), 5)) << blocker;
    EXPECT_TRUE(entity_visible_edges_enabled(only({ENT_POLYFACEMESH})));
    EXPECT_FALSE(entity_visible_edges_enabled(only({ENT_SOLID, ENT_LINE})));
    EXPECT_TRUE(entity_boundaries_enabled(only({ENT_ARC})));
    EXPECT_FALSE(entity_boundaries_enabled(only({ENT_HATCH})));
    EXPECT_TRUE(entity_blocks_only_enabled(only({ENT_INSERT})));
    EXPECT_TRUE(entity_exploded_text_enabled(SAVE_SHAPEFILE));
    // The blanking and XYZ writers never explode text: the radio that would claim so is not offered.
    EXPECT_FALSE(entity_exploded_text_enabled(SAVE_BLANKING));
    EXPECT_FALSE(entity_exploded_text_enabled(SAVE_XYZ));
}

TEST_F(EntityDialogs, RecentPointsRingFollowsThePointOptions)
{
    geometry_settings.nPointsCheck = 10;
    geometry_settings.nPointsCheckLong = 200;
    geometry_settings.ElimPoints = 1;
    geometry_settings.ElimPointsLong = 0;
    ASSERT_EQ(ent_points_apply_ring(), 1);
    EXPECT_EQ(recent_points.size, 10);
    EXPECT_EQ(geometry_settings.nPointsInForce, 10);
    // Short to long: room for 200 points.
    geometry_settings.ElimPointsLong = 1;
    ASSERT_EQ(ent_points_apply_ring(), 1);
    EXPECT_EQ(recent_points.size, 200);
    ASSERT_NE(recent_points.points, nullptr);
    // OK again without a change keeps the ring and the points it holds.
    filter_duplicate_xyz(1, 2, 3);
    const point3d *ring = recent_points.points.get();
    ASSERT_EQ(ent_points_apply_ring(), 1);
    EXPECT_EQ(recent_points.points.get(), ring);
    EXPECT_EQ(filter_duplicate_xyz(1, 2, 3), 1);
    // Elimination off: nothing compared, the ring released.
    geometry_settings.ElimPoints = 0;
    ASSERT_EQ(ent_points_apply_ring(), 1);
    EXPECT_EQ(geometry_settings.nPointsInForce, 0);
    EXPECT_EQ(recent_points.size, 0);
    EXPECT_EQ(recent_points.points, nullptr);
}

} // namespace
