// Tests of the rules behind the user-defined table dialogs and the data lists: default and prompt value
// checks, field-type limits, new table names, the Cancel snapshot across a table switch, value and
// dependent list choices, the work sub-list, the prompt's rows and the list views' sort order.
#include "app/table_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/profile.h"
#include "core/utils.h"
#include "support/scratch.h"

namespace {

attrib_field_def field(int type, int width, const char *name = "F") {
    attrib_field_def f{};
    f.type = type;
    f.width = width;
    copy_bounded(f.name, name, FIELD_KEY_SIZE - 1);
    return f;
}

struct value_case {
    const char *name;
    int type;
    const char *text;
    int expected;
};

const value_case VALUE_CASES[] = {
    {"EmptyPassesForIntegers", FIELD_INTEGER, "", VALUE_OK},
    {"DigitsAreAnInteger", FIELD_INTEGER, "1234", VALUE_OK},
    {"ASignIsNotADigit", FIELD_INTEGER, "-5", VALUE_NOT_INTEGER},
    {"ADecimalIsNotAnInteger", FIELD_INTEGER, "1.5", VALUE_NOT_INTEGER},
    {"IntMaxFits", FIELD_INTEGER, "2147483647", VALUE_OK},
    {"PastIntMaxWouldWrap", FIELD_INTEGER, "2147483648", VALUE_NOT_INTEGER},
    {"TwentyDigitsWouldWrap", FIELD_INTEGER, "12345678901234567890", VALUE_NOT_INTEGER},
    {"LettersAreNotAnInteger", FIELD_INTEGER, "abc", VALUE_NOT_INTEGER},
    {"ADecimalIsNumeric", FIELD_DOUBLE, "1.5", VALUE_OK},
    {"ALeadingDotIsNumeric", FIELD_DOUBLE, ".5", VALUE_OK},
    {"DigitsAreNumeric", FIELD_DOUBLE, "42", VALUE_OK},
    {"TwoDotsAreNotNumeric", FIELD_DOUBLE, "1.2.3", VALUE_NOT_NUMERIC},
    {"ALoneDotIsNotNumeric", FIELD_DOUBLE, ".", VALUE_NOT_NUMERIC},
    {"ASignIsNotNumeric", FIELD_DOUBLE, "-1.5", VALUE_NOT_NUMERIC},
    {"AnExponentIsNotNumeric", FIELD_DOUBLE, "1e5", VALUE_NOT_NUMERIC},
    {"AnyTextIsACharacterValue", FIELD_CHARACTER, "-1.2.3 x", VALUE_OK},
};

class TableValueCheck : public testing::TestWithParam<value_case> {};

TEST_P(TableValueCheck, GivesTheExpectedVerdict) {
    const value_case &c = GetParam();
    EXPECT_EQ(table_check_value(c.type, c.text), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, TableValueCheck, testing::ValuesIn(VALUE_CASES),
                         [](const testing::TestParamInfo<value_case> &i) { return i.param.name; });

TEST(TableRules, StoringADefaultSetsTheValueOfItsTypeAndClearsTheOthers) {
    userfield_defn d{};
    d.default_int = 7;
    std::strcpy(d.default_text, "old");
    ASSERT_EQ(table_store_default(field(FIELD_DOUBLE, 10), d, "2.25"), VALUE_OK);
    EXPECT_EQ(d.has_default, 1);
    EXPECT_DOUBLE_EQ(d.default_double, 2.25);
    EXPECT_EQ(d.default_int, 0);
    EXPECT_STREQ(d.default_text, "");

    ASSERT_EQ(table_store_default(field(FIELD_INTEGER, 5), d, ""), VALUE_OK);
    EXPECT_EQ(d.has_default, 0);
    EXPECT_DOUBLE_EQ(d.default_double, 0.0);
}

TEST(TableRules, ABadDefaultIsRefusedAndTheRecordKept) {
    userfield_defn d{};
    d.has_default = 1;
    d.default_int = 12;
    EXPECT_EQ(table_store_default(field(FIELD_INTEGER, 5), d, "1x"), VALUE_NOT_INTEGER);
    EXPECT_EQ(d.has_default, 1);
    EXPECT_EQ(d.default_int, 12);
}

TEST(TableRules, PromptValuesAreCheckedByTypeAndLength) {
    struct {
        attrib_field_def f;
        const char *text;
        int expected;
    } cases[] = {
        {field(FIELD_CHARACTER, 3), "abc", VALUE_OK},
        {field(FIELD_CHARACTER, 3), "abcd", VALUE_TOO_LONG},
        {field(FIELD_INTEGER, 5), "abc", VALUE_NOT_INTEGER},
        {field(FIELD_DOUBLE, 8), "1,5", VALUE_NOT_NUMERIC},
        {field(FIELD_INTEGER, 5), "", VALUE_OK},
    };
    for (const auto &c : cases)
        EXPECT_EQ(table_check_prompt_value(c.f, c.text), c.expected) << c.text;
}

TEST(TableRules, APromptValueGoesIntoTheRunCopyAndAnEmptyOneKeepsTheDefault) {
    userfield_defn d{};
    attrib_field_def f = field(FIELD_INTEGER, 5);
    ASSERT_EQ(table_store_default(f, d, "3"), VALUE_OK);
    EXPECT_EQ(table_store_prompt_value(f, d, ""), 1);
    EXPECT_EQ(d.default_int, 3);
    EXPECT_EQ(table_store_prompt_value(f, d, "abc"), 0);
    EXPECT_EQ(d.default_int, 3);
    EXPECT_EQ(table_store_prompt_value(f, d, "41"), 1);
    EXPECT_EQ(d.default_int, 41);
}

TEST(TableRules, TheFieldTypeLimitsTheWidth) {
    struct {
        int from_type, from_width, to_type, width;
    } cases[] = {
        {FIELD_CHARACTER, 40, FIELD_INTEGER, 20}, {FIELD_CHARACTER, 2, FIELD_DOUBLE, 16},
        {FIELD_CHARACTER, 40, FIELD_DOUBLE, 20},  {FIELD_CHARACTER, 8, FIELD_INTEGER, 8},
        {FIELD_DOUBLE, 12, FIELD_CHARACTER, 12},  {FIELD_CHARACTER, 4, FIELD_DOUBLE, 4},
    };
    for (const auto &c : cases) {
        attrib_field_def f = field(c.from_type, c.from_width);
        field_spec_set_type(f, c.to_type);
        EXPECT_EQ(f.type, c.to_type);
        EXPECT_EQ(f.width, c.width) << c.from_width << " -> type " << c.to_type;
    }
    int lo, hi;
    field_spec_width_range(FIELD_CHARACTER, &lo, &hi);
    EXPECT_EQ(lo * 1000 + hi, 1255);
    field_spec_width_range(FIELD_INTEGER, &lo, &hi);
    EXPECT_EQ(lo * 1000 + hi, 1020);
    field_spec_width_range(FIELD_DOUBLE, &lo, &hi);
    EXPECT_EQ(lo * 1000 + hi, 4020);
}

TEST(TableRules, DecimalsStayTwoBelowTheWidth) {
    EXPECT_EQ(field_spec_decimals(8, 6), 4);
    EXPECT_EQ(field_spec_decimals(3, 6), 3);
    EXPECT_EQ(field_spec_decimals(5, 1), 0);
}

TEST(TableRules, ValueListMatchComparesByTheFieldType) {
    std::vector<std::string> values = {"10", "2.50", "Main", "007"};
    EXPECT_EQ(value_list_match(FIELD_INTEGER, "7", values), 3);
    EXPECT_EQ(value_list_match(FIELD_DOUBLE, "2.5", values), 1);
    EXPECT_EQ(value_list_match(FIELD_CHARACTER, "MAIN", values), 2);
    EXPECT_EQ(value_list_match(FIELD_CHARACTER, "side", values), -1);
    EXPECT_EQ(value_list_match(FIELD_INTEGER, "", values), -1);
}

sublist_defn sublist(std::vector<std::vector<const char *>> entries) {
    sublist_defn s{};
    s.parent = 0;
    s.count = static_cast<int>(entries.size());
    for (auto &e : entries) {
        user_text v{}, l{}, d{};
        copy_bounded(v.text, e[0], USER_VALUE_SIZE - 1);
        copy_bounded(l.text, e[1], USER_VALUE_SIZE - 1);
        copy_bounded(d.text, e[2], USER_VALUE_SIZE - 1);
        s.parent_values.push_back(v);
        s.sz_sublistname.push_back(l);
        s.defaults.push_back(d);
    }
    return s;
}

TEST(TableRules, TheParentValueChoosesItsSubListOrTheFirst) {
    sublist_defn s = sublist({{"Road", "RoadKinds", "A"}, {"River", "", ""}, {"Rail", "Gauges", "Std"}});
    EXPECT_EQ(dependent_entry_for(s, "RAIL"), 2);
    EXPECT_EQ(dependent_entry_for(s, "Lake"), 0);
    EXPECT_EQ(dependent_entry_for(s, "River"), 0); // its entry has no sub-list
    EXPECT_EQ(dependent_entry_for(sublist({}), "Road"), -1);
}

TEST(TableRules, TheWorkSubListFollowsTheParentsValues) {
    work_sublist w;
    work_sublist_from(w, sublist({{"Road", "RoadKinds", "A"}, {"River", "Rivers", "B"}, {"Rail", "", ""}}));
    // Same parent and count: entries whose value still matches keep their sub-list.
    work_sublist_load_parent(w, 0, {"Road", "Canal", "Rail"});
    ASSERT_EQ(w.count, 3);
    EXPECT_EQ(w.sublists[0], "RoadKinds");
    EXPECT_EQ(w.parent_values[1], "Canal");
    EXPECT_EQ(w.sublists[1], "");
    EXPECT_EQ(work_sublist_undefined(w), 1);
    w.sublists[1] = "Canals";
    w.sublists[2] = "Gauges";
    EXPECT_EQ(work_sublist_undefined(w), 0);
    // Another value count clears everything.
    work_sublist_load_parent(w, 0, {"Road", "Canal"});
    ASSERT_EQ(w.count, 2);
    EXPECT_EQ(w.sublists[0], "");
    EXPECT_EQ(work_sublist_undefined(w), 1);
    // So does another parent.
    w.sublists[0] = w.sublists[1] = "X";
    work_sublist_load_parent(w, 2, {"Road", "Canal"});
    EXPECT_EQ(w.parent, 2);
    EXPECT_EQ(w.sublists[0], "");

    sublist_defn out{};
    w.sublists[0] = "Roads";
    w.defaults[0] = "Main";
    work_sublist_store(w, out);
    ASSERT_EQ(out.count, 2);
    EXPECT_EQ(out.parent, 2);
    EXPECT_STREQ(out.sz_sublistname[0].text, "Roads");
    EXPECT_STREQ(out.defaults[0].text, "Main");
    EXPECT_STREQ(out.parent_values[1].text, "Canal");
}

TEST(TableRules, AParentListLongerThanTheWorkSubListIsCut) {
    std::vector<std::string> values;
    for (int j = 0; j < 300; j++)
        values.push_back("v" + std::to_string(j));
    work_sublist w;
    work_sublist_from(w, sublist({}));
    work_sublist_load_parent(w, 1, values);
    EXPECT_EQ(w.count, WORK_SUBLIST_LIMIT);
    EXPECT_EQ(w.parent_values[WORK_SUBLIST_LIMIT - 1], "v255");
    sublist_defn out{};
    work_sublist_store(w, out);
    EXPECT_EQ(out.count, WORK_SUBLIST_LIMIT);
    EXPECT_EQ(static_cast<int>(out.parent_values.size()), WORK_SUBLIST_LIMIT);
}

TEST(TableRules, PromptRowsTakeTheSelectedFieldsInOrder) {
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

TEST(TableRules, TagRowsSortByNameOrByCountWithStableTies) {
    std::vector<data_row> rows = {{"beta", 3, 0}, {"ALPHA", 3, 1}, {"gamma", 9, 2}, {"Beta", 1, 3}};
    EXPECT_EQ(sorted(rows, 0, 1), (std::vector<int>{1, 0, 3, 2}));
    EXPECT_EQ(sorted(rows, 0, 0), (std::vector<int>{2, 0, 3, 1}));
    EXPECT_EQ(sorted(rows, 1, 1), (std::vector<int>{2, 1, 0, 3}));
    EXPECT_EQ(sorted(rows, 2, 0), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(sorted(rows, 0, 1, true), (std::vector<int>{1, 0, 3, 2}));
}

TEST(TableRules, AParentBlockShownByManyIsStarred) {
    EXPECT_EQ(tag_parent_text("INFO", 1), "INFO");
    EXPECT_EQ(tag_parent_text("INFO", 2), "INFO*");
}

TEST(TableRules, TheParallelToleranceIsANumberFromZeroToThirty) {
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

// The store-backed rules: new names and the Cancel snapshot across a table switch.
class TableStoreRules : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        profile_reset();
        user_tables_reset();
        copy_bounded(user_tables_path, scratch_file("userdefs.udf").c_str(), PATH_SIZE - 1);
        scratch().write("userdefs.udf", "[UserDefinedTables]\nver=1\nTable=A\nnum=2\n0=A\n1=B\n"
                                        "[A]\n0=ROAD\nS0=1\nD0=main\n"
                                        "[B]\n0=PIPE\nS0=1\n1=SIZE\nS1=1\nT1=I\nD1=5\n");
    }
    void TearDown() override {
        profile_reset();
        user_tables_reset();
        user_tables_path[0] = '\0';
        ScratchTest::TearDown();
    }
    static std::string current_key() {
        char value[300];
        profile_set_file(user_tables_path);
        profile_set_section("UserDefinedTables");
        profile_get_string("Table", "", value, sizeof value);
        return value;
    }
};

TEST_F(TableStoreRules, ANewTableNameMustBeGivenAndUnlisted) {
    EXPECT_EQ(table_check_new_name(""), TABLE_NAME_BLANK);
    EXPECT_EQ(table_check_new_name("b"), TABLE_NAME_EXISTS);
    EXPECT_EQ(table_check_new_name("C"), TABLE_NAME_OK);
}

TEST_F(TableStoreRules, CancelAfterATableSwitchBringsBackTheFirstTableAndItsName) {
    load_user_table();
    ASSERT_STREQ(user_table_name, "A");
    user_table_snapshot snap;
    table_snapshot_take(snap, 1);
    // The table list switches to B: written as current, read in.
    std::strcpy(user_table_name, "B");
    ASSERT_EQ(add_user_table(), 1);
    user_table_loaded = 0;
    load_user_table();
    ASSERT_STREQ(user_field_table[1].name, "SIZE");

    int uda = 0;
    EXPECT_EQ(table_snapshot_restore(snap, &uda), 1);
    EXPECT_EQ(uda, 1);
    EXPECT_STREQ(user_table_name, "A");
    EXPECT_EQ(current_key(), "A");
    EXPECT_STREQ(user_field_table[0].name, "ROAD");
    EXPECT_EQ(user_field_count, 1);
    // Saving now writes A's fields into A's own section and leaves B alone.
    ASSERT_EQ(save_user_table(), 1);
    profile_reset();
    std::strcpy(user_table_name, "B");
    ASSERT_EQ(add_user_table(), 1);
    user_table_loaded = 0;
    load_user_table();
    EXPECT_STREQ(user_field_table[0].name, "PIPE");
    EXPECT_STREQ(user_field_table[1].name, "SIZE");
}

TEST_F(TableStoreRules, CancelAfterTheFirstTableWasDeletedKeepsTheCurrentOne) {
    load_user_table();
    user_table_snapshot snap;
    table_snapshot_take(snap, 0);
    ASSERT_EQ(user_tables_remove("A"), 1);
    load_user_table();
    int uda = 1;
    EXPECT_EQ(table_snapshot_restore(snap, &uda), 0);
    EXPECT_EQ(uda, 0);
    EXPECT_STREQ(user_table_name, "B");
    EXPECT_EQ(user_table_loaded, 0);
}

TEST_F(TableStoreRules, AValueListIsReadWithItsEmptyItemsReported) {
    scratch().write("userdefs.udf", "[Roads]\ntype=valueslist\nnum=4\n0=Main\n1=\n2=Side\n");
    profile_reset();
    std::vector<std::string> values;
    std::vector<int> empty;
    ASSERT_EQ(value_list_read("Roads", values, empty), 1);
    EXPECT_EQ(values, (std::vector<std::string>{"Main", "Side"}));
    EXPECT_EQ(empty, (std::vector<int>{1, 3}));
}

TEST(TableRules, ADefaultIsFormattedByItsType) {
    userfield_defn d{};
    attrib_field_def f = field(FIELD_DOUBLE, 10);
    f.decimals = 2;
    ASSERT_EQ(table_store_default(f, d, "2.125"), VALUE_OK);
    EXPECT_EQ(table_format_default(f, d), "2.12");
    ASSERT_EQ(table_store_default(field(FIELD_INTEGER, 5), d, "42"), VALUE_OK);
    EXPECT_EQ(table_format_default(field(FIELD_INTEGER, 5), d), "42");
    d.has_default = 0;
    EXPECT_EQ(table_format_default(field(FIELD_INTEGER, 5), d), "");
}

}  // namespace
