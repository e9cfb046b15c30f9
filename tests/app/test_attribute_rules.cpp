// Attribute dialogs: the one DBF column name rule, the XYZ decimal places and the ATTRIB tag list's
// orders and parent blocks.
#include "app/attribute_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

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

} // namespace
