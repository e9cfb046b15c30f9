// Attribute dialogs: the one DBF column name rule, the rows, masks, counts and Cancel copies of the
// attributes dialogs, the width and lineweight lists, the XYZ decimal places and the ATTRIB tag list's
// orders and parent blocks.
#include "app/attribute_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/settings.h"

namespace {

TEST(AttributeRules, ColumnNames)
{
    const struct {
        const char *name;
        int problem;
    } cases[] = {{"ELEVATION", 0}, {"A_B", 0},    {"_X", 0},   {"Z10", 0},           {"ELEVATION0", 0},
                 {"", 194},        {"ELEVATION01", 195}, {"1ABC", 354}, {"A B", 355}, {"A-B", 355},
                 {"A,B", 355},     {"\xe9t\xe9", 355}};
    for (const auto &c : cases)
        EXPECT_EQ(dbf_field_name_problem(c.name), c.problem) << c.name;
}

TEST(AttributeRules, XyzDecimalPlaces)
{
    const struct {
        const char *text;
        int ok, value;
    } cases[] = {{"0", 1, 0}, {"16", 1, 16}, {" 3 ", 1, 3}, {"17", 0, 0},   {"abc", 0, 0},
                 {"", 0, 0},  {"-1", 0, 0},  {"2x", 0, 0},  {"0000000000016", 0, 0}};
    for (const auto &c : cases) {
        int d = -1;
        EXPECT_EQ(xyz_decimals_parse(c.text, &d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d, c.value) << c.text;
        }
    }
}

TEST(AttributeRules, TagListOrdersAreStable)
{
    const std::vector<attrib_tag_row> rows = {
        {"height", 3, "TREE", 0}, {"Name", 5, "ROAD*", 1}, {"HEIGHT", 3, "POLE", 2}, {"code", 5, "ROAD", 3}};
    auto sorted = [&](int column) {
        std::vector<attrib_tag_row> s = rows;
        std::sort(s.begin(), s.end(),
                  [column](const attrib_tag_row &a, const attrib_tag_row &b) { return attrib_tag_before(a, b, column) != 0; });
        std::vector<int> order;
        for (const auto &r : s)
            order.push_back(r.index);
        return order;
    };
    EXPECT_EQ(sorted(0), (std::vector<int>{3, 0, 2, 1}));
    EXPECT_EQ(sorted(1), (std::vector<int>{3, 1, 0, 2}));
    EXPECT_EQ(sorted(2), (std::vector<int>{2, 3, 1, 0}));
}

TEST(AttributeRules, ParentBlockOfATag)
{
    EXPECT_EQ(attrib_tag_parent_text({}), "");
    EXPECT_EQ(attrib_tag_parent_text({{"TREE", 2}}), "TREE");
    EXPECT_EQ(attrib_tag_parent_text({{"TREE", 2}, {"POLE", 4}, {"MAST", 4}}), "POLE*");
    EXPECT_EQ(attrib_tag_parent_text({{"TREE", 2}, {"POLE", 2}}), "TREE*");
}

TEST(AttributeRules, RowsOfTheAttributesDialog)
{
    // The mask numbers LINEWEIGHT and LINEWIDTH before RGB; the table keeps RGB's rows first.
    EXPECT_EQ(attributes_bit_row(ABIT_LINEWEIGHT), STD_LINEWEIGHT);
    EXPECT_EQ(attributes_bit_row(ABIT_LINEWIDTH), STD_LINEWIDTH);
    EXPECT_EQ(attributes_bit_row(ABIT_RGB), STD_RGB0);
    EXPECT_EQ(attributes_bit_row(ABIT_YCOORD), STD_YCOORD);
    EXPECT_EQ(attributes_bit_row(14), -1);
    const struct {
        int bit, kind, format, shown;
    } cases[] = {{ABIT_ENTITY, KIND_POINTS, SAVE_XYZ, 1},       {ABIT_ENTITY, KIND_POINTS, SAVE_SHAPEFILE, 0},
                 {ABIT_LENGTH, KIND_LINES, SAVE_SHAPEFILE, 1},  {ABIT_LENGTH, KIND_POLYGONS, SAVE_SHAPEFILE, 0},
                 {ABIT_LENGTH, KIND_LINES, SAVE_XYZ, 1},        {ABIT_XCOORD, KIND_POINTS, SAVE_SHAPEFILE, 1},
                 {ABIT_YCOORD, KIND_POINTS, SAVE_BLANKING, 1},  {ABIT_XCOORD, KIND_POINTS, SAVE_XYZ, 0},
                 {ABIT_YCOORD, KIND_LINES, SAVE_SHAPEFILE, 0},  {ABIT_HANDLE, KIND_MULTIPATCH, SAVE_SHAPEFILE, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(attributes_row_shown(c.bit, c.kind, c.format), c.shown) << c.bit << " kind " << c.kind;
    int checked[ATTRIBUTES_ROW_COUNT] = {};
    checked[ABIT_HANDLE] = checked[ABIT_YCOORD] = 1;
    EXPECT_EQ(attributes_mask_from_boxes(checked), (1 << 5) | (1 << 13));
    EXPECT_TRUE(attributes_row_has_spec(ABIT_ELEVATION) && attributes_row_has_spec(ABIT_LINEWEIGHT));
    EXPECT_FALSE(attributes_row_has_spec(ABIT_RGB));
}

TEST(AttributeRules, MasksOnOpeningAndOk)
{
    EXPECT_EQ(attributes_open_mask(0, SAVE_SHAPEFILE, 0), 1);
    EXPECT_EQ(attributes_open_mask(0, SAVE_SHAPEFILE, 2), 0);
    EXPECT_EQ(attributes_open_mask(0, SAVE_XYZ, 0), 0);
    EXPECT_EQ(attributes_open_mask(0x30, SAVE_SHAPEFILE, 0), 0x30);
    EXPECT_EQ(attributes_ok_mask(0x22, 0, SAVE_SHAPEFILE), 0x22);
    EXPECT_EQ(attributes_ok_mask(0, 1, SAVE_SHAPEFILE), 0);
    EXPECT_EQ(attributes_ok_mask(0, 0, SAVE_XYZ), 0);
    // Text labels: a Shapefile keeps at least TEXT; XYZ may go without any column.
    EXPECT_EQ(attributes_text_keep_text(0, 0, SAVE_SHAPEFILE), 1);
    EXPECT_EQ(attributes_text_keep_text(2, 0, SAVE_SHAPEFILE), 0);
    EXPECT_EQ(attributes_text_keep_text(0, 0, SAVE_XYZ), 0);
    EXPECT_FALSE(attributes_text_ok_allowed(0, 0, SAVE_SHAPEFILE));
    EXPECT_TRUE(attributes_text_ok_allowed(0, 0, SAVE_XYZ));
    EXPECT_TRUE(attributes_text_ok_allowed(0, 4, SAVE_BLANKING));
}

TEST(AttributeRules, NameMessages)
{
    EXPECT_EQ(attributes_name_message(0), "");
    EXPECT_EQ(attributes_name_message(194), "Error: Field name cannot be blank.");
    EXPECT_EQ(attributes_name_message(195), "Error: Field name must not exceed 10 characters");
    // The text dialog says it in its own words, and takes '_' like every other DBF name.
    const struct {
        const char *name;
        int problem;
    } cases[] = {{"TXT_VALUE", 0}, {"HEIGHT2", 0}, {"ELEVATION01", 353}, {"1ABC", 354},
                 {"A B", 355},     {"A.B", 355},   {"", 194}};
    for (const auto &c : cases)
        EXPECT_EQ(text_field_name_problem(c.name), c.problem) << c.name;
}

TEST(AttributeRules, MoreAttributesCounts)
{
    more_attributes_input in = {};
    in.output_kind = KIND_LINES;
    in.output_class = CLASS_POLYLINE;
    more_attributes_state s = more_attributes_counts(in);
    EXPECT_FALSE(s.entity.enabled || s.attribs.enabled || s.xdata.enabled || s.text.enabled);
    EXPECT_EQ(s.entity.count + s.attribs.count + s.xdata.count + s.text.count, "");
    EXPECT_TRUE(s.xdata_off) << "no application in the drawing: XDATA is switched off";
    EXPECT_TRUE(s.user.enabled);
    EXPECT_EQ(s.user.count, "( 0 )");
    EXPECT_EQ(s.total, 0);

    in = {KIND_LINES, CLASS_POLYLINE, 1, 5, 4, 1, 3, 2, 1, 6, 1, 2};
    s = more_attributes_counts(in);
    EXPECT_EQ(s.entity.count, "( 2 )");
    EXPECT_EQ(s.attribs.count, "( 3 )");
    EXPECT_EQ(s.xdata.count, "( 6 )");
    EXPECT_EQ(s.user.count, "( 2 )");
    EXPECT_EQ(s.total, 13);
    EXPECT_FALSE(s.xdata_off);

    in.from_attribs = 0;
    in.xdata_on = 0;
    in.user_on = 0;
    s = more_attributes_counts(in);
    EXPECT_EQ(s.attribs.count + s.xdata.count + s.user.count, "( 0 )( 0 )( 0 )");
    EXPECT_TRUE(s.attribs.enabled && s.xdata.enabled);

    in.output_class = CLASS_MULTIPOINT;
    s = more_attributes_counts(in);
    EXPECT_FALSE(s.attribs.enabled);
    EXPECT_EQ(s.attribs.count, "");
}

TEST(AttributeRules, WidthAndLineweightLists)
{
    EXPECT_EQ(field_spec_width_at(0), 4);
    EXPECT_EQ(field_spec_width_at(16), 20);
    EXPECT_EQ(field_spec_width_at(40), 20);
    EXPECT_EQ(field_spec_width_at(-3), 4);
    EXPECT_EQ(field_spec_width_position(12), 8);
    EXPECT_EQ(field_spec_width_position(254), 16);
    EXPECT_STREQ(lineweight_format_name(0), "Enumerated");
    EXPECT_STREQ(lineweight_format_name(2), "Inches");
    EXPECT_EQ(lineweight_format_name(3), nullptr);
    EXPECT_STREQ(lineweight_format_example(1), "0,.05,.09,.13,.15,.18,.2,.25, ... ,2.11 ");
    EXPECT_EQ(lineweight_format_valid(2), 2);
    EXPECT_EQ(lineweight_format_valid(7), 0);
    EXPECT_EQ(lineweight_format_valid(-1), 0);
}

TEST(AttributeRules, CancelCopiesPutEverythingBack)
{
    attrib_tables_reset();
    attribute_settings.EntAttribs = 0x81;
    attribute_settings.EntAttribsInsert = 1;
    attribute_settings.LineweightFormat = 0;
    attributes_snapshot kept;
    attributes_snapshot_take(&kept);
    const attrib_field_def elevation = standard_attrib_table[STD_ELEVATION];
    const attrib_field_def name = insert_attrib_table[INS_NAME];
    attribute_settings.EntAttribs = 0;
    attribute_settings.EntAttribsInsert = 7;
    attribute_settings.LineweightFormat = 2;
    std::strcpy(standard_attrib_table[STD_ELEVATION].name, "Z");
    standard_attrib_table[STD_ELEVATION].width = 6;
    standard_attrib_table[STD_ELEVATION].decimals = 4;
    std::strcpy(insert_attrib_table[INS_NAME].name, "BLK");
    attributes_snapshot_restore(kept);
    EXPECT_EQ(attribute_settings.EntAttribs, 0x81);
    EXPECT_EQ(attribute_settings.EntAttribsInsert, 1);
    EXPECT_EQ(attribute_settings.LineweightFormat, 0);
    EXPECT_STREQ(standard_attrib_table[STD_ELEVATION].name, elevation.name);
    EXPECT_EQ(standard_attrib_table[STD_ELEVATION].width, elevation.width);
    EXPECT_EQ(standard_attrib_table[STD_ELEVATION].decimals, elevation.decimals);
    EXPECT_STREQ(insert_attrib_table[INS_NAME].name, name.name);

    attribute_settings.StdAttribsText = 1;
    attribute_settings.ExtAttribsText = 1;
    attribute_settings.TextOutputType = 0;
    attributes_text_snapshot text_kept;
    attributes_text_snapshot_take(&text_kept);
    const attrib_field_def height = text_attrib_table[TXT_HEIGHT];
    attribute_settings.StdAttribsText = 0;
    attribute_settings.ExtAttribsText = 6;
    attribute_settings.TextOutputType = 3;
    std::strcpy(text_attrib_table[TXT_HEIGHT].name, "H");
    attributes_text_snapshot_restore(text_kept);
    EXPECT_EQ(attribute_settings.StdAttribsText, 1);
    EXPECT_EQ(attribute_settings.ExtAttribsText, 1);
    EXPECT_EQ(attribute_settings.TextOutputType, 0);
    EXPECT_STREQ(text_attrib_table[TXT_HEIGHT].name, height.name);
    attrib_tables_reset();
}

} // namespace
