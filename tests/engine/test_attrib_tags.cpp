// Tests of the ATTRIB tag table and the ATTRIB value columns: what the collection finds (tags in any case,
// counts, owner blocks, longest values and column widths, the 255-tag limit), unique column names, and the
// values that inserts write into their records in point and line output, read back from the outputs.
#include "engine/attrib_tags.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/batch_args.h"
#include "engine/handlers_insert.h"
#include "spine_fixture.h"

namespace {

using tag_values = std::vector<std::pair<std::string, std::string>>;

class AttribTagsTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        attrib_tags_reset();
        insert_state_reset();
        attrib_tags_install();
        output_settings.TransInMemory = 0;
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) {
            class_entity_switches.Line[c] = 1;
            class_entity_switches.Insert[c] = 1;
            class_entity_switches.Point[c] = 1;
            class_entity_switches.Attrib[c] = 1;
        }
    }
    void TearDown() override {
        attrib_tags_reset();
        SpineTest::TearDown();
    }
    void again() {
        TearDown();
        SetUp();
    }
    // Collects the tags of the drawing b; their number.
    int collect(const dxf_builder &b) {
        use_drawing(b);
        return collect_attrib_tags();
    }
    // Index of tag in the table, -1 when absent.
    static int tag_index(const std::string &tag) {
        for (int i = 0; i < attrib_tag_count; ++i)
            if (attrib_tags[i].tag == tag) return i;
        return -1;
    }
    // Selects every tag for the output class of shape_type (as /AA does) and converts.
    int convert_with_all_tags(const dxf_builder &b, int shape_type) {
        use_drawing(b);
        output_settings.ShapeType = shape_type;
        derive_output_values();
        attribute_settings.AttribsFromAttribs[output_class] = 1;
        int n = collect_attrib_tags();
        for (int i = 0; i < n; ++i) select_attrib_tag(i, 1);
        std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("out.shp").c_str());
        return run_conversion(nullptr);
    }
};

// What the collection keeps per tag: a tag seen in lower and upper case is one tag; the count of its
// ATTRIBs, the blocks whose inserts carry it (an INSERT without the attributes-follow flag is no owner, so
// ATTRIBs after it count for the block of the last flagged INSERT), and a character column four wider than
// its longest value.
TEST_F(AttribTagsTest, CollectionCountsTagsOwnersAndWidths) {
    dxf_builder b;
    b.begin_block("TREE", 0, 0, 0).point_entity(0, 0, 0).end_block();
    b.begin_block("WELL", 0, 0, 0).point_entity(0, 0, 0).end_block();
    b.insert("TREE", 0, 0, 0, {{"species", "oak"}, {"NOTE", "twelve chars"}});
    b.insert("TREE", 5, 0, 0, {{"Species", "birch"}});
    b.insert("WELL", 9, 0, 0, {{"SPECIES", "none"}, {"DEPTH", "40"}});
    // An INSERT without ATTRIBs, then a stray ATTRIB: it counts for WELL.
    b.entity("INSERT").g(2, "TREE").point(10, 20, 0, 0);
    b.point_entity(30, 0, 0);
    b.entity("ATTRIB").point(10, 20, 0, 0).g(40, 1.0).g(1, "x").g(2, "DEPTH").g(70, 0);
    ASSERT_EQ(collect(b), 3);
    struct {
        const char *tag;
        int count;
        std::vector<std::pair<std::string, int>> owners;  // block name, ATTRIBs under it
        int longest;
    } cases[] = {
        {"SPECIES", 3, {{"TREE", 2}, {"WELL", 1}}, 5},
        {"NOTE", 1, {{"TREE", 1}}, 12},
        {"DEPTH", 2, {{"WELL", 2}}, 2},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.tag);
        int i = tag_index(k.tag);
        ASSERT_GE(i, 0);
        const attrib_tag_def &t = attrib_tags[i];
        EXPECT_EQ(t.count, k.count);
        EXPECT_EQ(t.value_type, 0);
        EXPECT_EQ(t.longest_value, k.longest);
        ASSERT_EQ(t.block_count, static_cast<int>(k.owners.size()));
        for (size_t o = 0; o < k.owners.size(); ++o) {
            EXPECT_EQ(t.owners[o].block_name, k.owners[o].first);
            EXPECT_EQ(t.owners[o].count, k.owners[o].second);
        }
        const attrib_field_def &f = attrib_tag_columns[i].field;
        EXPECT_EQ(f.type, FIELD_CHARACTER);
        EXPECT_EQ(f.width, k.longest + 4);
        EXPECT_STREQ(f.name, k.tag);
        EXPECT_STREQ(f.full_name, k.tag);
    }
    // Collected once per drawing: a second call returns the count at once. The drawing reset forgets them;
    // a drawing that cannot be read has no tags.
    EXPECT_EQ(collect_attrib_tags(), 3);
    reset_drawing_state(0);
    EXPECT_EQ(attrib_tag_count, -1);
    std::snprintf(drawing_input_path, PATH_SIZE, "%s", scratch_file("missing.dxf").c_str());
    EXPECT_EQ(collect_attrib_tags(), 0);
}

// Tags whose first ten characters agree get distinct DBF names (eight characters and a counter), while
// header names stay the full tags (up to 31 characters) and are made distinct the same way.
TEST_F(AttribTagsTest, EqualColumnNamesAreMadeUnique) {
    const std::string long30 = "A_VERY_LONG_TAG_NAME_OF_THIRTY";  // 30 characters
    struct {
        const char *name;
        std::vector<std::string> tags;
        std::vector<std::string> dbf_names;
        std::vector<std::string> header_names;
    } cases[] = {
        {"two tags", {"ROOM_NUMBER", "ROOM_NUMBERS"}, {"ROOM_NUMBE", "ROOM_NUM00"}, {"ROOM_NUMBER", "ROOM_NUMBERS"}},
        {"three tags",
         {"ABCDEFGHIJ1", "ABCDEFGHIJ2", "ABCDEFGHIJ3"},
         {"ABCDEFGHIJ", "ABCDEFGH00", "ABCDEFGH01"},
         {"ABCDEFGHIJ1", "ABCDEFGHIJ2", "ABCDEFGHIJ3"}},
        {"a tag spelled like a renamed one",
         {"ABCDEFGH00", "ABCDEFGHIJ1", "ABCDEFGHIJ2"},
         {"ABCDEFGH00", "ABCDEFGHIJ", "ABCDEFGH01"},
         {"ABCDEFGH00", "ABCDEFGHIJ1", "ABCDEFGHIJ2"}},
        {"long header names",
         {long30 + "X1", long30 + "X2"},
         {"A_VERY_LON", "A_VERY_L00"},
         {long30 + "X", long30.substr(0, 29) + "00"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        dxf_builder b;
        b.begin_block("B", 0, 0, 0).point_entity(0, 0, 0).end_block();
        tag_values attribs;
        for (const std::string &t : k.tags) attribs.push_back({t, "v"});
        b.insert("B", 0, 0, 0, attribs);
        ASSERT_EQ(collect(b), static_cast<int>(k.tags.size()));
        for (size_t i = 0; i < k.tags.size(); ++i) {
            EXPECT_EQ(attrib_tags[i].tag, k.tags[i]);
            EXPECT_EQ(attrib_tag_columns[i].field.name, k.dbf_names[i]);
            EXPECT_EQ(attrib_tag_columns[i].field.full_name, k.header_names[i]);
        }
        again();
    }
}

// At most 255 tags are kept; the drawing is still read to its end, so a longer value of a kept tag that
// comes after the 256th tag widens its column.
TEST_F(AttribTagsTest, TagTableStopsAt255Tags) {
    dxf_builder b;
    b.begin_block("B", 0, 0, 0).point_entity(0, 0, 0).end_block();
    tag_values attribs;
    for (int i = 0; i < 300; ++i) attribs.push_back({"T" + std::to_string(i), "v"});
    b.insert("B", 0, 0, 0, attribs);
    b.insert("B", 0, 0, 0, {{"T0", "a much longer value"}});
    ASSERT_EQ(collect(b), MAX_ATTRIB_TAGS);
    EXPECT_EQ(attrib_tags[254].tag, "T254");
    EXPECT_EQ(tag_index("T255"), -1);
    EXPECT_EQ(attrib_tag_columns[0].field.width, 19 + 4);
}

// The batch switches /AA, /AD= and /AN= through the table: all tags; the listed ones (any case) in
// addition to those selected before; only the listed ones. Names that are no tag select nothing.
TEST_F(AttribTagsTest, BatchSwitchesSelectTags) {
    struct {
        const char *name;
        int mode;
        const char *list;
        std::vector<int> selected;  // SPECIES, HEIGHT, DEPTH
    } cases[] = {
        {"all", SELECT_ALL, "", {1, 1, 1}},
        {"listed too", SELECT_LISTED_TOO, "species, NOSUCH", {1, 0, 1}},
        {"only listed", SELECT_ONLY_LISTED, "Height,species", {1, 1, 0}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        batch_args_reset();
        batch_engine_hooks.collect_attrib_tags = collect_attrib_tags;
        batch_engine_hooks.attrib_tag_name = attrib_tag_name;
        batch_engine_hooks.select_attrib_tag = select_attrib_tag;
        dxf_builder b;
        b.begin_block("TREE", 0, 0, 0).point_entity(0, 0, 0).end_block();
        b.insert("TREE", 0, 0, 0, {{"SPECIES", "OAK"}, {"HEIGHT", "14"}, {"DEPTH", "2"}});
        ASSERT_EQ(collect(b), 3);
        select_attrib_tag(tag_index("DEPTH"), 1);
        parse_name_list(k.list, attrib_name_list);
        select_attrib_tags(k.mode);
        EXPECT_EQ(attrib_tag_selected(tag_index("SPECIES")), k.selected[0]);
        EXPECT_EQ(attrib_tag_selected(tag_index("HEIGHT")), k.selected[1]);
        EXPECT_EQ(attrib_tag_selected(tag_index("DEPTH")), k.selected[2]);
        EXPECT_EQ(find_selected_attrib_tag("depth"), k.selected[2] ? tag_index("DEPTH") : -1);
        batch_args_reset();
        again();
    }
}

// Point output taking ATTRIB values: each insert's point carries its values in the tag columns, whether the
// point comes from the harvested values (criteria 0 and 1) or from the ATTRIBs read after the point was
// written (any other criterion); with criterion 0 an insert that lacks a selected tag gives no point.
TEST_F(AttribTagsTest, PointOutputCarriesTheInsertsValues) {
    struct {
        int criterion;
        std::vector<std::vector<std::string>> rows;  // NAME, SPECIES, HEIGHT per record
    } cases[] = {
        {0, {{"TREE", "OAK", "14"}, {"TREE", "BIRCH", "9"}}},
        {1, {{"TREE", "OAK", "14"}, {"TREE", "BIRCH", "9"}, {"TREE", "ASH", ""}}},
        {2, {{"TREE", "OAK", "14"}, {"TREE", "BIRCH", "9"}, {"TREE", "ASH", ""}}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.criterion);
        attribute_settings.PointAttribsCriteria = k.criterion;
        attribute_settings.EntAttribsInsert = 1;  // NAME
        dxf_builder b;
        b.begin_block("TREE", 0, 0, 0).line(0, 0, 0, 1, 0, 0).end_block();
        b.insert("TREE", 10, 20, 0, {{"SPECIES", "OAK"}, {"HEIGHT", "14"}});
        b.insert("TREE", 30, 40, 0, {{"species", "BIRCH"}, {"height", "9"}});
        b.insert("TREE", 50, 60, 0, {{"SPECIES", "ASH"}});
        ASSERT_EQ(convert_with_all_tags(b, 1), 0);
        shapefile_contents c = read_back();
        ASSERT_EQ(c.records.size(), k.rows.size());
        for (size_t r = 0; r < k.rows.size(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(value(c, r, "NAME"), k.rows[r][0]);
            EXPECT_EQ(value(c, r, "SPECIES"), k.rows[r][1]);
            EXPECT_EQ(value(c, r, "HEIGHT"), k.rows[r][2]);
        }
        again();
    }
}

// An insert writes its NAME, ROTATION, SCALE and every selected ATTRIB value into each record it gave:
// three rings in polygon output, one record of three parts in line output. A tag that is not selected gets
// no column; a shape outside the insert gets no value.
TEST_F(AttribTagsTest, EveryRecordOfTheInsertGetsItsValues) {
    struct {
        int shape_type;
        size_t insert_records;
    } cases[] = {{5, 3}, {3, 1}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.shape_type);
        attribute_settings.EntAttribsInsert = 7;
        for (int c = 0; c < OUTPUT_CLASS_COUNT; ++c) class_entity_switches.Arc[c] = 1;
        dxf_builder b;
        b.begin_block("PLOT", 0, 0, 0).circle(0, 0, 0, 1.0).circle(5, 5, 0, 1.0).circle(9, 0, 0, 1.0).end_block();
        b.entity("INSERT").g(66, 1).g(2, "PLOT").point(10, 100, 200, 0).g(41, 2.0).g(42, 2.0).g(43, 2.0)
            .g(50, 90.0);
        b.entity("ATTRIB").point(10, 100, 200, 0).g(40, 1.0).g(1, "P-17").g(2, "PARCEL").g(70, 0);
        b.entity("ATTRIB").point(10, 100, 200, 0).g(40, 1.0).g(1, "secret").g(2, "OWNER").g(70, 0);
        b.entity("SEQEND");
        b.circle(500, 500, 0, 1.0);
        use_drawing(b);
        output_settings.ShapeType = k.shape_type;
        derive_output_values();
        attribute_settings.AttribsFromAttribs[output_class] = 1;
        ASSERT_EQ(collect_attrib_tags(), 2);
        select_attrib_tag(tag_index("PARCEL"), 1);
        std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("out.shp").c_str());
        ASSERT_EQ(run_conversion(nullptr), 0);
        shapefile_contents c = read_back();
        EXPECT_EQ(c.field_index("OWNER"), -1);
        ASSERT_GE(c.field_index("PARCEL"), 0);
        size_t with_values = 0;
        for (size_t r = 0; r < c.records.size(); ++r) {
            SCOPED_TRACE(r);
            if (c.records[r].parts.at(0).vertices.at(0).x > 400) {
                EXPECT_EQ(value(c, r, "PARCEL"), "");
                EXPECT_EQ(value(c, r, "NAME"), "");
                continue;
            }
            ++with_values;
            EXPECT_EQ(value(c, r, "PARCEL"), "P-17");
            EXPECT_EQ(value(c, r, "NAME"), "PLOT");
            EXPECT_NEAR(std::stod(value(c, r, "ROTATION")), 90.0, 1e-6);
            EXPECT_NEAR(std::stod(value(c, r, "SCALE")), 2.0, 1e-9);
        }
        EXPECT_EQ(with_values, k.insert_records);
        EXPECT_EQ(c.records.size(), k.insert_records + 1);
        again();
    }
}

// The program's sample drawing: a point output of its inserts of TREE carries SPECIES and HEIGHT.
TEST_F(AttribTagsTest, SampleDrawingTreesCarryTheirValues) {
    std::ifstream in(std::string(PLANDOR_SOURCE_DIR) + "/examples/sample.dxf", std::ios::binary);
    if (!in) GTEST_SKIP() << "examples/sample.dxf is absent";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string path = scratch().write("sample.dxf", text);
    std::snprintf(drawing_input_path, PATH_SIZE, "%s", path.c_str());
    std::snprintf(selected_drawing_path, PATH_SIZE, "%s", path.c_str());
    output_settings.ShapeType = 1;
    derive_output_values();
    attribute_settings.AttribsFromAttribs[output_class] = 1;
    int n = collect_attrib_tags();
    for (int i = 0; i < n; ++i) select_attrib_tag(i, 1);
    std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("out.shp").c_str());
    ASSERT_EQ(run_conversion(nullptr), 0);
    shapefile_contents c = read_back();
    std::vector<std::pair<std::string, std::string>> found;
    for (size_t r = 0; r < c.records.size(); ++r)
        if (!value(c, r, "SPECIES").empty()) found.push_back({value(c, r, "SPECIES"), value(c, r, "HEIGHT")});
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"OAK", "14"}, {"BIRCH", "9"}}));
}

}  // namespace
