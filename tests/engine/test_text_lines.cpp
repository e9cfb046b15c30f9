// Tests of the labels of kept lines: street names matched to the street lines they stand along (parallel
// and beside, beside an end, turned the other way, far away, round the 180-degree wrap), the six TF_
// columns of a line, and the ATTRIB values of an insert given to the line or parcel beside it; all read back
// from the output.
#include "engine/text_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/attrib_tags.h"
#include "engine/handlers_insert.h"
#include "spine_fixture.h"
#include "support/ogr.h"

namespace {

class TextLinesTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        insert_state_reset();
        attrib_tags_reset();
        attribute_settings.EntAttribs = 1 << 1;  // LAYER
        output_settings.TransInMemory = 1;
        area_settings.WholeArea = 1;
    }
    void TearDown() override {
        attrib_tags_reset();
        SpineTest::TearDown();
    }
    // The TF_0 .. TF_5 values of every record.
    static std::vector<std::vector<std::string>> text_fields(const shapefile_contents &c) {
        std::vector<std::vector<std::string>> rows;
        for (size_t r = 0; r < c.records.size(); ++r) {
            std::vector<std::string> row;
            for (int k = 0; k < 6; ++k) {
                int f = c.field_index("TF_" + std::to_string(k));
                row.push_back(f < 0 ? "<none>" : c.values[r][f]);
            }
            while (!row.empty() && row.back().empty()) row.pop_back();
            rows.push_back(row);
        }
        return rows;
    }
};

// Street names go to the street they label: along it (even when a crossing street is nearer), beside its
// end, the nearest street for a text turned the other way (not a far street whose extension passes close),
// the nearest for a text far away, across the 180-degree wrap; a closed line gets none; a street with eight
// names keeps the first six.
TEST_F(TextLinesTest, StreetNamesGoToTheirStreets) {
    attribute_settings.AttribsFromText = 1;
    dxf_builder b;
    b.line(0, 0, 0, 100, 0, 0);                                      // 0 Main Street
    b.line(0, 20, 0, 0, 120, 0);                                     // 1 Oak Road, northwards
    b.line(200, 0, 0, 300, 0, 0);                                    // 2 Mill Lane
    b.line(500, 0, 0, 400, 0.5, 0);                                  // 3 West Way, just under 180 degrees
    b.lwpolyline({{600, 600, 0}, {610, 600, 0}, {610, 610, 0}}, true);  // 4 a closed ring
    b.line(50, 5, 0, 50, 40, 0);                                     // 5 a crossing street near Main Street
    b.line(1000, 3, 0, 1100, 3, 0);                                  // 6 far east, in line with Main Street
    b.line(0, -200, 0, 200, -200, 0);                                // 7 a long street with eight names
    b.text(40, 2, 0, 2.0, "Main Street");
    b.text(-2, 60, 0, 2.0, "Oak Road").g(50, 90.0);
    b.text(290, 2, 0, 2.0, "Mill End");
    b.text(460, -2, 0, 2.0, "West Way").g(50, 180.5);
    b.text(80, 5, 0, 2.0, "Upside").g(50, 180.0);
    b.text(2000, 2000, 0, 2.0, "Far Away").g(50, 45.0);
    for (int i = 0; i < 8; ++i) b.text(5 + 20 * i, -198, 0, 2.0, "a" + std::to_string(i + 1));
    ASSERT_EQ(convert(b, 3), 0) << recorded().messages;
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 8u);
    const std::vector<std::vector<std::string>> expected = {
        {"Main Street", "Upside"}, {"Oak Road"}, {"Mill End"}, {"West Way"}, {}, {}, {"Far Away"},
        {"a1", "a2", "a3", "a4", "a5", "a6"},
    };
    EXPECT_EQ(text_fields(c), expected);
    EXPECT_NEAR(c.records[7].parts[0].vertices[1].x, 200.0, 1e-12);
    if (ogr_available()) {
        std::string log;
        ASSERT_EQ(run_ogrinfo({"-ro", "-al", "-q", scratch_file("out.shp")}, log), 0) << log;
        EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
        EXPECT_NE(log.find("TF_0 (String) = Main Street"), std::string::npos) << log;
    }
}

// Without AttribsFromText the output has no TF_ columns.
TEST_F(TextLinesTest, NoTextFieldsUnlessAskedFor) {
    dxf_builder b;
    b.line(0, 0, 0, 100, 0, 0);
    b.text(40, 2, 0, 2.0, "Main Street");
    ASSERT_EQ(convert(b, 3), 0);
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_LT(c.field_index("TF_0"), 0);
}

// Texts inside an insert are matched where the insert draws them (moved and turned with it).
TEST_F(TextLinesTest, TextsOfAnInsertAreMatchedWhereTheyAreDrawn) {
    attribute_settings.AttribsFromText = 1;
    for (int cl = 0; cl < OUTPUT_CLASS_COUNT; ++cl) class_entity_switches.Insert[cl] = 1;
    dxf_builder b;
    b.begin_block("LABEL", 0, 0, 0).text(0, 1, 0, 2.0, "Canal Walk").end_block();
    b.line(0, 0, 0, 100, 0, 0);          // along x
    b.line(500, 0, 0, 500, 100, 0);      // along y
    b.entity("INSERT").g(2, "LABEL").point(10, 501, 40, 0).g(50, 90.0);
    ASSERT_EQ(convert(b, 3), 0) << recorded().messages;
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 2u);
    EXPECT_EQ(text_fields(c), (std::vector<std::vector<std::string>>{{}, {"Canal Walk"}}));
}

// The index of a collected tag by name, -1 when absent.
int tag_index(const char *name) {
    for (int i = 0; i < attrib_tag_count; ++i)
        if (attrib_tags[i].tag == name) return i;
    return -1;
}

// The ATTRIB insert pass: an insert's values go to the parcel (or street) beside its insertion point; an
// insert on a layer that is not translated gives its values to no line, not even the previous insert's; with
// texts matched too, a street gets both its name and its insert's values.
TEST_F(TextLinesTest, InsertValuesGoToTheParcelBesideIt) {
    attribute_settings.AttribsFromText = 1;
    attrib_tags_install();
    for (int cl = 0; cl < OUTPUT_CLASS_COUNT; ++cl) class_entity_switches.Insert[cl] = 0;
    dxf_builder b;
    b.add_layer("HIDDEN", -1);
    b.begin_block("TAGS", 0, 0, 0).end_block();
    b.lwpolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);   // parcel 1
    b.lwpolyline({{20, 0, 0}, {30, 0, 0}, {30, 10, 0}, {20, 10, 0}}, true); // parcel 2
    b.line(0, -20, 0, 100, -20, 0);                                         // a street
    b.text(40, -18, 0, 2.0, "Main Street");
    auto insert = [&](double x, double y, const char *layer, const char *parcel, const char *owner) {
        b.entity("INSERT", layer).g(66, 1).g(2, "TAGS").point(10, x, y, 0);
        b.entity("ATTRIB").point(10, x, y, 0).g(40, 1.0).g(1, parcel).g(2, "PARCEL").g(70, 0);
        b.entity("ATTRIB").point(10, x, y, 0).g(40, 1.0).g(1, owner).g(2, "owner").g(70, 0);
        b.entity("SEQEND", layer);
    };
    insert(12, 5, "0", "P-1", "Smith");
    insert(28, 5, "HIDDEN", "HIDDEN", "nobody");
    insert(31, 5, "0", "P-2", "Jones");
    insert(50, -22, "0", "ROAD-1", "council");
    use_drawing(b);
    output_settings.ShapeType = 3;
    derive_output_values();
    attribute_settings.AttribsFromAttribs[output_class] = 1;
    attribute_settings.AttribsSource[output_class] = 1;
    ASSERT_EQ(collect_attrib_tags(), 2);
    select_attrib_tag(tag_index("PARCEL"), 1);
    select_attrib_tag(tag_index("OWNER"), 1);
    std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("out.shp").c_str());
    ASSERT_EQ(run_conversion(nullptr), 0) << recorded().messages;
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 3u);
    const struct {
        const char *parcel, *owner, *name;
    } expected[] = {{"P-1", "Smith", ""}, {"P-2", "Jones", ""}, {"ROAD-1", "council", "Main Street"}};
    for (size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(value(c, r, "PARCEL"), expected[r].parcel);
        EXPECT_EQ(value(c, r, "OWNER"), expected[r].owner);
        EXPECT_EQ(value(c, r, "TF_0"), expected[r].name);
    }
}

// A name between two parallel streets goes to the nearer; the shapes a block insert writes during the walk
// come first, with empty TF_ columns, and every record gets its own ID.
TEST_F(TextLinesTest, NearerOfTwoStreetsAndWalkShapesFirst) {
    attribute_settings.AttribsFromText = 1;
    attribute_settings.EntAttribs = 1 | (1 << 1);  // ID, LAYER
    for (int cl = 0; cl < OUTPUT_CLASS_COUNT; ++cl) class_entity_switches.Insert[cl] = 1;
    dxf_builder b;
    b.begin_block("KERB", 0, 0, 0).line(0, 0, 0, 5, 0, 0).end_block();
    b.entity("INSERT").g(2, "KERB").point(10, 0, 100, 0);
    b.line(0, 0, 0, 100, 0, 0);
    b.line(0, 6, 0, 100, 6, 0);
    b.text(30, 3.5, 0, 1.0, "Upper");
    b.text(30, 1.0, 0, 1.0, "Lower");
    ASSERT_EQ(convert(b, 3), 0) << recorded().messages;
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 3u);
    EXPECT_EQ(text_fields(c), (std::vector<std::vector<std::string>>{{}, {"Lower"}, {"Upper"}}));
    EXPECT_NEAR(c.records[0].min_bound[1], 100.0, 1e-9);
    for (size_t r = 0; r < 3; ++r) EXPECT_EQ(value(c, r, "ID"), std::to_string(r + 1));
}

// The insert pass's second walk writes nothing of its own: the region's outline is one record.
TEST_F(TextLinesTest, InsertPassWritesTheRegionOutlineOnce) {
    attrib_tags_install();
    area_settings.WholeArea = 0;
    area_settings.DrawBoundary = 1;
    area_settings.minx = area_settings.miny = -50;
    area_settings.maxx = area_settings.maxy = 50;
    dxf_builder b;
    b.begin_block("TAGS", 0, 0, 0).end_block();
    b.line(0, 0, 0, 10, 0, 0);
    b.entity("INSERT").g(66, 1).g(2, "TAGS").point(10, 5, 1, 0);
    b.entity("ATTRIB").point(10, 5, 1, 0).g(40, 1.0).g(1, "N-1").g(2, "NAME").g(70, 0);
    b.entity("SEQEND");
    use_drawing(b);
    output_settings.ShapeType = 3;
    derive_output_values();
    attribute_settings.AttribsFromAttribs[output_class] = 1;
    attribute_settings.AttribsSource[output_class] = 1;
    ASSERT_EQ(collect_attrib_tags(), 1);
    select_attrib_tag(0, 1);
    std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("out.shp").c_str());
    ASSERT_EQ(run_conversion(nullptr), 0) << recorded().messages;
    shapefile_contents c = read_back();
    ASSERT_EQ(c.records.size(), 2u);
    EXPECT_EQ(value(c, 0, "NAME"), "N-1");
    EXPECT_NEAR(c.records[1].max_bound[0], 50.0, 1e-9);
}

}  // namespace
