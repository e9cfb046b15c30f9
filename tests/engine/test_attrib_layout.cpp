// Tests of the attribute column layout: the column list and its order for masks, output kinds and formats
// (read back from the written table), the user-table positions, tags and XDATA columns through the hooks,
// duplicate names, the full list, the mask fallbacks, the entity selection check and the islands switch.
#include "engine/attrib_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/attrib_values.h"
#include "engine/handlers_pending.h"
#include "spine_fixture.h"

namespace {

using names_t = std::vector<std::string>;

// Columns found in a drawing, as the tag and XDATA modules would hand them over.
std::vector<found_column_rec> fake_tags, fake_xdata;
// Handed out whole by give_user_table. Its count covers every column added, its selected only the
// enabled ones, and pos tells the layout where the user columns go.
user_table_rec fake_user_table;

// Builds one selected character column, 20 wide. The record starts zeroed, so added and dbf_index
// are 0 until a layout sets them; a name too long for its array is cut by snprintf.
found_column_rec found(const char *name, const char *full_name, int selected = 1) {
    found_column_rec c{};
    c.selected = selected;
    std::snprintf(c.field.name, sizeof c.field.name, "%s", name);
    std::snprintf(c.field.full_name, sizeof c.field.full_name, "%s", full_name);
    c.field.type = FIELD_CHARACTER;
    c.field.width = 20;
    return c;
}
// Hands out a pointer into the vector, not a copy, so what the layout writes to added lands in
// fake_tags, where the tests look for it. The pointer holds only until the next push_back, which
// may move the elements.
int give_tags(found_column_rec **tags) {
    *tags = fake_tags.data();
    return static_cast<int>(fake_tags.size());
}
// Counts unselected tags too.
int known_tags() { return static_cast<int>(fake_tags.size()); }
int xdata_on() { return 1; }
int give_xdata(found_column_rec **fields) {
    *fields = fake_xdata.data();
    return static_cast<int>(fake_xdata.size());
}
// Returns the count of all fake XDATA columns, so it is right only while every column in
// fake_xdata is a selected one, as in the tests here.
int selected_xdata() { return static_cast<int>(fake_xdata.size()); }
void give_user_table(user_table_rec *table) { *table = fake_user_table; }

// Appends a column to fake_user_table. An unselected one still takes a slot: OWNER, SKIPPED (0)
// and DEPTH give a count of 3 and a selected of 2. Only FIELD_DOUBLE gets decimals.
void add_user_field(const char *name, int type, int selected = 1) {
    user_column_rec &c = fake_user_table.columns[fake_user_table.count++];
    std::memset(&c, 0, sizeof c);
    c.field.enabled = static_cast<uint8_t>(selected);
    std::snprintf(c.field.name, sizeof c.field.name, "%s", name);
    std::snprintf(c.field.full_name, sizeof c.field.full_name, "%s", name);
    c.field.type = type;
    c.field.width = 12;
    c.field.decimals = type == FIELD_DOUBLE ? 2 : 0;
    if (selected) ++fake_user_table.selected;
}

// Runs the column layout alone, without converting a drawing: a test sets masks, switches and
// hooks, picks the output with use_output, then calls layout and compares the names. The fake
// columns are globals, so they are emptied before each test.
class AttribLayoutTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        // The base fixture's reset list does not name these two modules, so they are reset here.
        attrib_layout_reset();
        attrib_values_reset();
        fake_tags.clear();
        fake_xdata.clear();
        std::memset(&fake_user_table, 0, sizeof fake_user_table);
        // Must come after SpineTest::SetUp, which turns on TEST_COLUMNS. Each test starts with no
        // standard column and adds the bits it needs.
        attribute_settings.EntAttribs = 0;
    }
    void TearDown() override {
        attrib_layout_reset();
        SpineTest::TearDown();
    }
    // Picks the output kind. derive_output_values has to run after both settings are in place,
    // because it works from them; setting the fields alone would leave the values derived for the
    // previous output.
    void use_output(int format, int shape_type) {
        output_settings.SaveFileType = format;
        output_settings.ShapeType = shape_type;
        derive_output_values();
    }
    // Lays out a fresh table; the column names as written (the DBF read back; for XYZ the header names).
    names_t layout(int *result = nullptr, int text_fields = 0, int all_tags = 0) {
        names_t names;
        int count = 0;
        if (output_settings.SaveFileType == SAVE_SHAPEFILE) {
            std::string path = scratch_file("columns.dbf");
            // Each call creates the same file again, so only the latest layout can be read from
            // it.
            DBFHandle table = DBFCreate(path.c_str());
            EXPECT_NE(table, nullptr);
            count = add_attribute_fields(table, text_fields, all_tags);
            // A table needs a record for every reader to take it; the columns are what counts here.
            DBFWriteNULLAttribute(table, 0, 0);
            // The table is closed before it is read back, since shapelib may hold the header and
            // the last record in memory until then.
            DBFClose(table);
            shapefile_contents contents;
            std::string error;
            EXPECT_TRUE(read_dbf(path, contents, error)) << error;
            for (const dbf_field &f : contents.fields) names.push_back(f.name);
            // A refused layout returns -1. The number of columns in the file then has nothing to
            // match, so the comparison is left out.
            if (count >= 0) {
                EXPECT_EQ(static_cast<int>(names.size()), count);
            }
        } else {
            // Other formats have no table to read, so the names come from output_field_table, with
            // the full name instead of the short one. With a negative count the loop adds nothing.
            count = add_attribute_fields(nullptr, text_fields, all_tags);
            for (int i = 0; i < count; ++i) names.push_back(output_field_table[i].full_name);
        }
        if (result) *result = count;
        return names;
    }
};

// --- Column lists by masks, output kinds and formats ------------------------------------------------------

struct layout_case {
    // One row of settings with the columns it must give. The three masks go to EntAttribs,
    // StdAttribsText and ExtAttribsText; the text masks matter for shape type 2, which ignores
    // ent_mask.
    const char *name;
    int format, shape_type, ent_mask, std_text_mask, ext_text_mask, data_format;
    names_t expected;
};
// Bits and columns do not match one to one. Mask 0x3fff sets bits 0 to 13; a polyline output drops
// the coordinate bits 12 and 13, and bit 10 gives three RGB columns, so the 12 bits left make 14
// columns. The order is not bit order either: RGB (bit 10) comes before LINEWEIGHT (bit 8).
const layout_case layout_cases[] = {
    {"EverythingOnPolyline", SAVE_SHAPEFILE, 3, 0x3fff, 0, 0, 0,
     {"ID", "LAYER", "COLOR", "LINETYPE", "THICKNESS", "HANDLE", "ENTITY", "ELEVATION", "RGB0", "RGB1", "RGB2",
      "LINEWEIGHT", "LINEWIDTH", "LENGTH"}},
    {"PointsGetLongitudeAndLatitudeAfterLength", SAVE_SHAPEFILE, 1, (1 << 11) | (1 << 12) | (1 << 13), 0, 0, 0,
     {"LENGTH", "LONGITUDE", "LATITUDE"}},
    {"LinesNeverGetCoordinates", SAVE_SHAPEFILE, 3, (1 << 11) | (1 << 12) | (1 << 13), 0, 0, 0, {"LENGTH"}},
    {"RgbBetweenElevationAndLineweight", SAVE_SHAPEFILE, 5, (1 << 7) | (1 << 8) | (1 << 10), 0, 0, 0,
     {"ELEVATION", "RGB0", "RGB1", "RGB2", "LINEWEIGHT"}},
    {"XyzWithEntityNumbersHasNoId", SAVE_XYZ, 3, 0x3, 0, 0, 2, {"LAYER"}},
    {"XyzWithDrawFlagsKeepsId", SAVE_XYZ, 3, 0x3, 0, 0, 1, {"ID", "LAYER"}},
    {"XyzPointsNeverGetCoordinates", SAVE_XYZ, 1, (1 << 12) | (1 << 13) | 2, 0, 0, 0, {"LAYER"}},
    {"TextLabelsUseTheirOwnMasks", SAVE_SHAPEFILE, 2, 0x3fff, 1 << 1, 0x7f, 0,
     {"LAYER", "TEXTSTRING", "HEIGHT", "STYLE", "ANGLE", "JUST", "VJUST", "FONT"}},
    {"TextLabelsWithoutAnyMaskGetTextstring", SAVE_SHAPEFILE, 2, 0x3fff, 0, 0, 0, {"TEXTSTRING"}},
    {"EmptyXyzStaysEmpty", SAVE_XYZ, 3, 0, 0, 0, 0, {}},
};

// Every case sets all its masks again, because a layout may change them: a shapefile left without
// columns has its mask rewritten by the fallback. The tables are reset too, so no case sees what
// an earlier one recorded.
TEST_F(AttribLayoutTest, ColumnsFollowMasksKindsAndFormats) {
    for (const layout_case &c : layout_cases) {
        SCOPED_TRACE(c.name);
        attrib_tables_reset();
        use_output(c.format, c.shape_type);
        attribute_settings.EntAttribs = c.ent_mask;
        attribute_settings.StdAttribsText = c.std_text_mask;
        attribute_settings.ExtAttribsText = c.ext_text_mask;
        output_settings.DataFormat = c.data_format;
        EXPECT_EQ(layout(), c.expected);
    }
}

// The fallback writes a column and also stores its bit in the settings: ID sets EntAttribs to 1,
// and for text labels TEXTSTRING sets ExtAttribsText to 1.
TEST_F(AttribLayoutTest, ShapefileWithoutAnyColumnGetsIdAndKeepsIt) {
    use_output(SAVE_SHAPEFILE, 1);
    EXPECT_EQ(layout(), names_t{"ID"});
    EXPECT_EQ(attribute_settings.EntAttribs, 1);
    use_output(SAVE_SHAPEFILE, 2);
    attribute_settings.StdAttribsText = attribute_settings.ExtAttribsText = 0;
    EXPECT_EQ(layout(), names_t{"TEXTSTRING"});
    EXPECT_EQ(attribute_settings.ExtAttribsText, 1);
}

// The mask is not zero here, yet both its bits are dropped for lines. The fallback must therefore
// go by the columns that remain, not by the mask.
TEST_F(AttribLayoutTest, LineOutputWithOnlyCoordinateBitsGetsId) {
    use_output(SAVE_SHAPEFILE, 3);
    attribute_settings.EntAttribs = (1 << 12) | (1 << 13);
    EXPECT_EQ(layout(), names_t{"ID"});
}

// Indices count written columns from 0. LAYER is 0, the RGB bit takes 1 to 3, and so LENGTH is 4
// although only three bits are set.
TEST_F(AttribLayoutTest, ColumnIndicesAreRecordedInTheDefinitions) {
    use_output(SAVE_SHAPEFILE, 3);
    attribute_settings.EntAttribs = (1 << 1) | (1 << 10) | (1 << 11);
    EXPECT_EQ(layout(), (names_t{"LAYER", "RGB0", "RGB1", "RGB2", "LENGTH"}));
    EXPECT_EQ(standard_attrib_table[STD_LAYER].dbf_index, 0);
    EXPECT_EQ(standard_attrib_table[STD_RGB2].dbf_index, 3);
    EXPECT_EQ(standard_attrib_table[STD_LENGTH].dbf_index, 4);
    EXPECT_STREQ(output_field_table[4].name, "LENGTH");
}

TEST_F(AttribLayoutTest, LineweightColumnTypeFollowsItsFormat) {
    use_output(SAVE_SHAPEFILE, 3);
    attribute_settings.EntAttribs = 1 << 8;
    for (int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        attribute_settings.LineweightFormat = format;
        // The names returned are not needed; the call leaves columns.dbf behind, which is read
        // again below for width and decimals.
        layout();
        shapefile_contents contents;
        std::string error;
        ASSERT_TRUE(read_dbf(scratch_file("columns.dbf"), contents, error));
        // An ASSERT, because the checks below index the first field and must not run on an empty
        // list.
        ASSERT_EQ(contents.fields.size(), 1u);
        EXPECT_EQ(contents.fields[0].width, format == 0 ? 4 : 6);
        EXPECT_EQ(contents.fields[0].decimals, format == 0 ? 0 : 3);
    }
}

// --- User tables, tags, XDATA, text fields -----------------------------------------------------------------

TEST_F(AttribLayoutTest, UserColumnsFirstOrLastByPosition) {
    layout_hooks.load_user_table = give_user_table;
    layout_hooks.xdata_columns_on = xdata_on;
    layout_hooks.build_xdata_fields = give_xdata;
    layout_hooks.selected_xdata_field_count = selected_xdata;
    attribute_settings.UseUserDefinedAttribs = 1;
    add_user_field("OWNER", FIELD_CHARACTER);
    add_user_field("SKIPPED", FIELD_INTEGER, 0);
    add_user_field("DEPTH", FIELD_DOUBLE);
    fake_xdata.push_back(found("XD_ONE", "XD_ONE_FULL_NAME"));
    use_output(SAVE_SHAPEFILE, 3);
    attribute_settings.EntAttribs = 1 << 1;
    // Position 0 puts the user columns before the standard ones, -1 puts them after XDATA, and 3
    // leaves them out. SKIPPED is not selected and appears in no case.
    struct { int pos; names_t expected; } cases[] = {
        {0, {"OWNER", "DEPTH", "LAYER", "XD_ONE"}},
        {-1, {"LAYER", "XD_ONE", "OWNER", "DEPTH"}},
        {3, {"LAYER", "XD_ONE"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pos);
        fake_user_table.pos = c.pos;
        EXPECT_EQ(layout(), c.expected);
    }
    use_output(SAVE_XYZ, 3);
    fake_user_table.pos = 0;
    // The same XDATA column shows its short name in the DBF and its full name in the XYZ header.
    EXPECT_EQ(layout(), (names_t{"OWNER", "DEPTH", "LAYER", "XD_ONE_FULL_NAME"}));  // header names
}

// The user table is loaded and has a selected column, so only the output kind can keep OWNER out.
TEST_F(AttribLayoutTest, TextLabelOutputsGetNoUserColumns) {
    layout_hooks.load_user_table = give_user_table;
    attribute_settings.UseUserDefinedAttribs = 1;
    add_user_field("OWNER", FIELD_CHARACTER);
    use_output(SAVE_SHAPEFILE, 2);
    attribute_settings.StdAttribsText = 1 << 1;
    attribute_settings.ExtAttribsText = 0;
    EXPECT_EQ(layout(), names_t{"LAYER"});
    EXPECT_EQ(user_columns_allowed, 0);
}

TEST_F(AttribLayoutTest, InsertAndTagColumnsForOutputsWithInserts) {
    layout_hooks.collect_attrib_tags = give_tags;
    fake_tags.push_back(found("PARCEL", "PARCEL_NUMBER"));
    fake_tags.push_back(found("UNUSED", "UNUSED", 0));
    fake_tags.push_back(found("OWNER", "OWNER_NAME"));
    attribute_settings.EntAttribs = 1 << 1;
    // Bit 0 gives NAME and bit 2 gives SCALE.
    attribute_settings.EntAttribsInsert = 1 | 4;
    attribute_settings.AttribsFromAttribs[CLASS_POLYLINE] = 1;
    use_output(SAVE_SHAPEFILE, 3);
    class_entity_switches.Insert[CLASS_POLYLINE] = 1;
    EXPECT_EQ(layout(), (names_t{"LAYER", "NAME", "SCALE", "PARCEL", "OWNER"}));
    EXPECT_EQ(insert_columns_present, 1);
    EXPECT_EQ(attrib_columns_present, 1);
    // The layout marks the tags it wrote; the unselected one keeps its 0.
    EXPECT_EQ(fake_tags[0].added, 1);
    EXPECT_EQ(fake_tags[1].added, 0);
    // The final table of the ATTRIB pass: the six text fields, then every selected tag, no insert columns.
    attribute_settings.AttribsFromAttribs[CLASS_POLYLINE] = 1;
    // Has to be set before init_text_fields, which decides from it and the output kind whether to
    // make the text field table.
    AttribsFromText = 1;
    init_text_fields();
    ASSERT_EQ(texts_collected, 1);
    EXPECT_EQ(layout(nullptr, 1, 1), (names_t{"LAYER", "TF_0", "TF_1", "TF_2", "TF_3", "TF_4", "TF_5", "PARCEL",
                                              "OWNER"}));
    free_text_fields();
    EXPECT_EQ(text_field_table, nullptr);
    // Without the Insert switch: none of them.
    class_entity_switches.Insert[CLASS_POLYLINE] = 0;
    // The tag settings are still on, so this shows that the Insert switch alone holds back both
    // insert and tag columns, and that the flag returns to 0.
    EXPECT_EQ(layout(), names_t{"LAYER"});
    EXPECT_EQ(insert_columns_present, 0);
}

// Of these shape types only 3 gets text fields; 13 and 5 do not, even with AttribsFromText on.
TEST_F(AttribLayoutTest, TextFieldsOnlyForPolylineOutputsWithTextLabels) {
    struct { int from_text, shape_type, expected; } cases[] = {{1, 3, 1}, {1, 13, 0}, {0, 3, 0}, {1, 5, 0}};
    for (const auto &c : cases) {
        AttribsFromText = c.from_text;
        use_output(SAVE_SHAPEFILE, c.shape_type);
        init_text_fields();
        EXPECT_EQ(texts_collected, c.expected);
        // The first case leaves a table behind, so the later ones also check that init_text_fields
        // drops an old table when none is wanted.
        EXPECT_EQ(text_field_table != nullptr, c.expected == 1);
        if (c.expected) {
            EXPECT_STREQ(text_field_table[5].name, "TF_5");
            EXPECT_EQ(text_field_table[5].width, 40);
        }
    }
}

// Adds the conditions one at a time: a tag must exist, it must be selected, and AttribsSource for
// the class must be 1. Taking away the last turns the pass off again.
TEST_F(AttribLayoutTest, InsertPassWantedForLinesWithSelectedTags) {
    layout_hooks.collect_attrib_tags = give_tags;
    attribute_settings.AttribsFromAttribs[CLASS_POLYLINE] = 1;
    attribute_settings.AttribsSource[CLASS_POLYLINE] = 1;
    use_output(SAVE_SHAPEFILE, 3);
    EXPECT_EQ(wants_insert_pass(), 0);  // no tags
    fake_tags.push_back(found("PARCEL", "PARCEL", 0));
    EXPECT_EQ(wants_insert_pass(), 0);  // none selected
    fake_tags[0].selected = 1;
    EXPECT_EQ(wants_insert_pass(), 1);
    attribute_settings.AttribsSource[CLASS_POLYLINE] = 0;
    EXPECT_EQ(wants_insert_pass(), 0);
}

// "Layer" clashes with LAYER, so names are compared without regard to case. The shapefile layout
// returns -1 after one message box, while XYZ accepts both names and keeps their spelling.
TEST_F(AttribLayoutTest, UserFieldNamedLikeAStandardColumnStopsTheShapefile) {
    layout_hooks.load_user_table = give_user_table;
    attribute_settings.UseUserDefinedAttribs = 1;
    add_user_field("Layer", FIELD_CHARACTER);
    use_output(SAVE_SHAPEFILE, 3);
    attribute_settings.EntAttribs = 1 << 1;
    int result = 0;
    layout(&result);
    EXPECT_EQ(result, -1);
    ASSERT_EQ(recorded().message_boxes.size(), 1u);
    EXPECT_NE(recorded().message_boxes[0].find("2 fields both have the name:  'LAYER'"), std::string::npos);
    use_output(SAVE_XYZ, 3);  // a text output only names its values
    EXPECT_EQ(layout(&result), (names_t{"Layer", "LAYER"}));
}

TEST_F(AttribLayoutTest, FullListLeavesOutTheRestSilently) {
    layout_hooks.load_user_table = give_user_table;
    layout_hooks.collect_attrib_tags = give_tags;
    layout_hooks.xdata_columns_on = xdata_on;
    layout_hooks.build_xdata_fields = give_xdata;
    attribute_settings.UseUserDefinedAttribs = 1;
    add_user_field("LATE", FIELD_CHARACTER);
    // Puts the user column last, so that it is among those that no longer fit.
    fake_user_table.pos = -1;
    char name[FIELD_KEY_SIZE];
    for (int i = 0; i < 250; ++i) {
        std::snprintf(name, sizeof name, "T%d", i);
        fake_tags.push_back(found(name, name));
    }
    for (int i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof name, "X%d", i);
        fake_xdata.push_back(found(name, name));
    }
    attribute_settings.EntAttribs = 1 << 1;
    attribute_settings.EntAttribsInsert = 1;
    attribute_settings.AttribsFromAttribs[CLASS_POINT] = 1;
    use_output(SAVE_SHAPEFILE, 1);
    class_entity_switches.Insert[CLASS_POINT] = 1;
    int result = 0;
    names_t names = layout(&result);
    // LAYER, NAME and 250 tags take indices 0 to 251. Three places are left of the 255, so X0 to
    // X2 get 252 to 254, and X3 to X9 and LATE are left out.
    EXPECT_EQ(result, MAX_OUTPUT_COLUMNS);
    ASSERT_EQ(names.size(), 255u);
    EXPECT_EQ(names[0], "LAYER");
    EXPECT_EQ(names[1], "NAME");
    EXPECT_EQ(names[2], "T0");
    EXPECT_EQ(names[251], "T249");
    EXPECT_EQ(names[254], "X2");
    EXPECT_EQ(fake_xdata[2].field.dbf_index, 254);
    EXPECT_EQ(fake_xdata[3].added, 0);
    // A full list is not an error: the count is returned as usual and nothing is shown.
    EXPECT_TRUE(recorded().message_boxes.empty());
}

// --- Entity selection and islands -------------------------------------------------------------------------

TEST_F(AttribLayoutTest, EntitySelectionRefusesAnOutputWithoutKinds) {
    // Clears the switches of every class, so that Insert is the only kind on. It is enough for a
    // point output but not for a polyline output, where the check returns 1 and shows a message.
    std::memset(&class_entity_switches, 0, sizeof class_entity_switches);
    class_entity_switches.Insert[CLASS_POLYLINE] = 1;
    class_entity_switches.Insert[CLASS_POINT] = 1;
    use_output(SAVE_SHAPEFILE, 3);
    EXPECT_EQ(check_entity_selection(), 1);
    ASSERT_EQ(recorded().message_boxes.size(), 1u);
    EXPECT_NE(recorded().message_boxes[0].find("No Entity types have been selected for translation."),
              std::string::npos);
    use_output(SAVE_SHAPEFILE, 1);
    EXPECT_EQ(check_entity_selection(), 0);
    // Still the one box from the refused polyline output; the accepted point output added none.
    EXPECT_EQ(recorded().message_boxes.size(), 1u);
    class_entity_switches.Trace[CLASS_POLYLINE] = 1;  // the last kind tried
    use_output(SAVE_SHAPEFILE, 3);
    EXPECT_EQ(check_entity_selection(), 0);
}

// The check becomes active only for shape type 5 with the setting on, Arc or Polyline selected and
// Solid off. Each later row breaks one of these conditions.
TEST_F(AttribLayoutTest, IslandsCheckOnlyForPlainPolygonsFromArcsAndPolylines) {
    struct { const char *name; int shape_type, islands, arc, polyline, solid; int expected; } cases[] = {
        {"PolylinesToPolygons", 5, 1, 0, 1, 0, 1}, {"ArcsToPolygons", 5, 1, 1, 0, 0, 1},
        {"SettingOff", 5, 0, 1, 1, 0, 0},          {"PolygonZ", 15, 1, 1, 1, 0, 0},
        {"WithSolids", 5, 1, 1, 1, 1, 0},          {"NeitherArcNorPolyline", 5, 1, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&class_entity_switches, 0, sizeof class_entity_switches);
        use_output(SAVE_SHAPEFILE, c.shape_type);
        polygon_settings.IslandsCheck = c.islands;
        // Line is on in every case, so the selection is never empty and check_entity_selection
        // returns 0 even when Arc and Polyline are both off.
        class_entity_switches.Line[CLASS_POLYGON] = 1;
        class_entity_switches.Arc[CLASS_POLYGON] = c.arc;
        class_entity_switches.Polyline[CLASS_POLYGON] = c.polyline;
        class_entity_switches.Solid[CLASS_POLYGON] = c.solid;
        EXPECT_EQ(check_entity_selection(), 0);
        EXPECT_EQ(islands_check_active, c.expected);
    }
}

// The only standard bit set is a coordinate bit, which counts for points but not for lines. The
// blanking output gives 1 with the same mask and shape type 3.
TEST_F(AttribLayoutTest, AnyAttributeFieldBySources) {
    use_output(SAVE_SHAPEFILE, 3);
    attribute_settings.EntAttribs = 1 << 12;
    EXPECT_EQ(has_any_attribute_field(), 0);
    use_output(SAVE_SHAPEFILE, 1);
    EXPECT_EQ(has_any_attribute_field(), 1);
    use_output(SAVE_BLANKING, 3);
    EXPECT_EQ(has_any_attribute_field(), 1);
    use_output(SAVE_SHAPEFILE, 3);
    // Back on the line output, where the mask gives nothing, a single known tag is enough to make
    // the answer 1.
    layout_hooks.known_attrib_tag_count = known_tags;
    fake_tags.push_back(found("PARCEL", "PARCEL"));
    EXPECT_EQ(has_any_attribute_field(), 1);
}

// The two paths differ, so the result shows which one was used.
TEST_F(AttribLayoutTest, UserInputPathIsTheSelectedDrawing) {
    std::snprintf(selected_drawing_path, PATH_SIZE, "%s", "/drawings/site.dwg");
    std::snprintf(drawing_input_path, PATH_SIZE, "%s", "/tmp/copy.dxf");
    EXPECT_STREQ(user_input_path(), "/drawings/site.dwg");
}

}  // namespace
