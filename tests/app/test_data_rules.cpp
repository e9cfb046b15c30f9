// Tests of the list rules of the ATTRIB data dialogs and the value prompt: the parent block column, the
// sort order of the tag and XDATA lists, the prompt's rows and the parallel tolerance.
#include "app/data_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/user_tables.h"

namespace {

attrib_tag_def tag(const char *name, int count, std::vector<std::pair<const char *, int>> owners) {
    attrib_tag_def t{};
    t.tag = name;
    t.count = count;
    for (auto &o : owners) {
        attrib_tag_owner owner{};
        owner.block_name = o.first;
        owner.count = o.second;
        t.owners.push_back(owner);
    }
    t.block_count = static_cast<int>(t.owners.size());
    return t;
}

TEST(DataRules, TheParentIsTheBlockWithMostAttribsAndStarredWhenNotUnique) {
    EXPECT_EQ(data_tag_parent(tag("A", 3, {{"INFO", 3}})), "INFO");
    EXPECT_EQ(data_tag_parent(tag("A", 7, {{"INFO", 2}, {"TREE", 5}})), "TREE*");
    EXPECT_EQ(data_tag_parent(tag("A", 4, {{"INFO", 2}, {"TREE", 2}})), "INFO*");
    EXPECT_EQ(data_tag_parent(tag("A", 0, {})), "");
}

TEST(DataRules, TheNoteFollowsAnyTagWithSeveralParents) {
    attrib_tag_def tags[] = {tag("A", 1, {{"X", 1}}), tag("B", 2, {{"X", 1}, {"Y", 1}})};
    EXPECT_EQ(data_any_parent_not_unique(tags, 1), 0);
    EXPECT_EQ(data_any_parent_not_unique(tags, 2), 1);
}

TEST(DataRules, TagsSortByNameOrByCountLargestFirst) {
    attrib_tag_def tags[] = {tag("owner", 2, {}), tag("AREA", 9, {}), tag("name", 2, {})};
    EXPECT_EQ(data_tag_order(tags, 3, 0, 1), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(data_tag_order(tags, 3, 1, 1), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(data_tag_order(tags, 3, 1, 0), (std::vector<int>{0, 2, 1}));
}

TEST(DataRules, PromptRowsTakeTheSelectedFieldsInOrder) {
    attrib_field_def fields[USER_TABLE_FIELDS]{};
    fields[0].enabled = 1;
    fields[2].enabled = 1;
    fields[6].enabled = 1; // beyond the field count
    int rows[USER_TABLE_FIELDS];
    ASSERT_EQ(prompt_rows(fields, 5, rows), 2);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 2);
}

std::vector<int> sorted(std::vector<data_row> rows, int column, int ascending, bool xdata = false) {
    std::sort(rows.begin(), rows.end(), [&](const data_row &a, const data_row &b) {
        return (xdata ? xdata_row_compare(a, b, ascending) : tag_row_compare(a, b, column, ascending)) < 0;
    });
    std::vector<int> order;
    for (auto &r : rows)
        order.push_back(r.index);
    return order;
}

TEST(DataRules, TagRowsSortByNameOrByCountWithStableTies) {
    std::vector<data_row> rows = {{"beta", 3, 0}, {"ALPHA", 3, 1}, {"gamma", 9, 2}, {"Beta", 1, 3}};
    EXPECT_EQ(sorted(rows, 0, 1), (std::vector<int>{1, 0, 3, 2}));
    EXPECT_EQ(sorted(rows, 0, 0), (std::vector<int>{2, 0, 3, 1}));
    EXPECT_EQ(sorted(rows, 1, 1), (std::vector<int>{2, 1, 0, 3}));
    EXPECT_EQ(sorted(rows, 2, 0), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(sorted(rows, 0, 1, true), (std::vector<int>{1, 0, 3, 2}));
}

TEST(DataRules, AParentBlockShownByManyIsStarred) {
    EXPECT_EQ(tag_parent_text("INFO", 1), "INFO");
    EXPECT_EQ(tag_parent_text("INFO", 2), "INFO*");
}

TEST(DataRules, TheParallelToleranceIsANumberFromZeroToThirty) {
    struct {
        const char *text;
        int ok;
        double degrees;
    } cases[] = {{"4.0000", 1, 4.0}, {"0", 1, 0.0}, {"30", 1, 30.0}, {"31", 0, 0},
                 {"-1", 0, 0},       {"", 0, 0},    {"5x", 0, 0},    {"nan", 0, 0}};
    for (const auto &c : cases) {
        double d = -7;
        EXPECT_EQ(parse_parallel_tolerance(c.text, &d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(d, c.degrees);
        }
    }
}

}  // namespace
