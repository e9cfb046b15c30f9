// User-defined table dialogs and the value prompt: the default-value checks and stores, the field
// type dialog rules, Cancel's snapshot after a table switch, table deletion, value lists and dependent
// lists read from small "userdefs.udf" files, the work sub-list and the prompted values.
#include "app/user_table_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/platform.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/utils.h"
#include "support/scratch.h"

namespace {

std::string last_box;
int boxes;

int record_box(void *, const char *text, const char *, int, int default_answer)
{
    last_box = text;
    ++boxes;
    return default_answer;
}

class UserTableRules : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        profile_reset();
        settings_reset();
        user_tables_reset();
        copy_bounded(user_tables_path, scratch_file("userdefs.udf").c_str(), PATH_SIZE - 1);
        platform_frontend f{};
        f.message_box = record_box;
        platform_set_frontend(&f);
        last_box.clear();
        boxes = 0;
    }
    void TearDown() override
    {
        platform_set_frontend(nullptr);
        profile_reset();
        user_tables_reset();
        user_tables_path[0] = '\0';
        ScratchTest::TearDown();
    }
    void write_store(const std::string &text)
    {
        profile_reset();
        scratch().write("userdefs.udf", text);
    }
    static std::string get(const char *section, const char *key)
    {
        char value[300];
        profile_set_file(user_tables_path);
        profile_set_section(section);
        profile_get_string(key, "<none>", value, sizeof value);
        return value;
    }
    static void field(int i, const char *name, int type, int width)
    {
        user_field_table[i] = {};
        user_field_table[i].enabled = 1;
        copy_bounded(user_field_table[i].name, name, FIELD_KEY_SIZE - 1);
        user_field_table[i].type = type;
        user_field_table[i].width = width;
    }
};

TEST_F(UserTableRules, DefaultValueChecksReadTheWholeText)
{
    const struct {
        int type;
        const char *text;
        int problem;
    } cases[] = {
        {FIELD_INTEGER, "", VALUE_OK},
        {FIELD_INTEGER, "42", VALUE_OK},
        {FIELD_INTEGER, "-5", VALUE_NOT_INTEGER},   // no sign, as before
        {FIELD_INTEGER, "1.5", VALUE_NOT_INTEGER},
        {FIELD_INTEGER, "2147483647", VALUE_OK},
        {FIELD_INTEGER, "2147483648", VALUE_NOT_INTEGER},           // would wrap in "%d"
        {FIELD_INTEGER, "99999999999999999999", VALUE_NOT_INTEGER}, // width 20 allows it to be typed
        {FIELD_DOUBLE, "1.5", VALUE_OK},
        {FIELD_DOUBLE, "7", VALUE_OK},
        {FIELD_DOUBLE, ".5", VALUE_OK},
        {FIELD_DOUBLE, "1.2.3", VALUE_NOT_NUMERIC},
        {FIELD_DOUBLE, ".", VALUE_NOT_NUMERIC},
        {FIELD_DOUBLE, "1e5", VALUE_NOT_NUMERIC},
        {FIELD_DOUBLE, "+1", VALUE_NOT_NUMERIC},
        {FIELD_CHARACTER, "-anything.", VALUE_OK},
    };
    for (const auto &c : cases)
        EXPECT_EQ(default_value_problem(c.type, c.text), c.problem) << c.type << " " << c.text;
}

TEST_F(UserTableRules, StoreRefusesWithTheMessageAndKeepsTheOldDefault)
{
    field(0, "COUNT", FIELD_INTEGER, 10);
    field(1, "RATE", FIELD_DOUBLE, 12);
    field(2, "NAME", FIELD_CHARACTER, 20);
    ASSERT_EQ(store_default_value(0, "12"), 1);
    EXPECT_EQ(user_field_defns[0].has_default, 1);
    EXPECT_EQ(user_field_defns[0].default_int, 12);

    EXPECT_EQ(store_default_value(0, "1.5"), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(last_box, "Default value '1.5' for field 'COUNT' is not an integer.\n\nEnter an integer as the default "
                        "value, or change the type of the fileld to 'Character'");
    EXPECT_EQ(user_field_defns[0].default_int, 12);

    EXPECT_EQ(store_default_value(1, "1.2.3"), 0);
    EXPECT_NE(last_box.find("'RATE' is not numeric"), std::string::npos);
    ASSERT_EQ(store_default_value(1, "0.25"), 1);
    EXPECT_DOUBLE_EQ(user_field_defns[1].default_double, 0.25);
    EXPECT_EQ(format_default(user_field_defns[1], FIELD_DOUBLE, 3), "0.250");

    ASSERT_EQ(store_default_value(2, "North road"), 1);
    EXPECT_EQ(format_default(user_field_defns[2], FIELD_CHARACTER, 0), "North road");
    // An empty text removes the default.
    ASSERT_EQ(store_default_value(2, ""), 1);
    EXPECT_EQ(user_field_defns[2].has_default, 0);
    EXPECT_EQ(boxes, 2);
}

TEST_F(UserTableRules, FieldTypeWidthAndDecimals)
{
    attrib_field_def f{};
    f.type = FIELD_CHARACTER;
    f.width = 40;
    field_spec_change_type(&f, FIELD_INTEGER);
    EXPECT_EQ(f.width, 20);
    f.width = 2;
    field_spec_change_type(&f, FIELD_DOUBLE);
    EXPECT_EQ(f.width, 16);
    f.width = 2;
    field_spec_change_type(&f, FIELD_CHARACTER);
    EXPECT_EQ(f.width, 2);
    EXPECT_EQ(field_spec_decimals(8, 6), 4);
    EXPECT_EQ(field_spec_decimals(3, 6), 3);
    EXPECT_EQ(field_spec_decimals(3, 1), 0);
    int lo, hi;
    field_spec_width_range(FIELD_DOUBLE, &lo, &hi);
    EXPECT_EQ(lo, 4);
    EXPECT_EQ(hi, 20);
    field_spec_width_range(FIELD_CHARACTER, &lo, &hi);
    EXPECT_EQ(hi, 255);
}

const char TWO_TABLES[] = "[UserDefinedTables]\nver=1\nTable=alpha\nnum=2\n0=alpha\n1=beta\n"
                          "[alpha]\npos=0\nprompt=1\n0=AFIELD\nS0=1\nW0=12\n"
                          "[beta]\npos=-1\nprompt=0\n0=BFIELD\nS0=1\n1=BOTHER\nS1=1\n";

TEST_F(UserTableRules, CancelAfterATableSwitchPutsTheFirstTableBackWholly)
{
    write_store(TWO_TABLES);
    current_user_table();
    load_user_table();
    ASSERT_STREQ(user_field_table[0].name, "AFIELD");
    user_table_snapshot snapshot;
    user_table_snapshot_take(&snapshot);

    // The dialog switches to beta: `Table` is written at once and beta is loaded.
    copy_bounded(user_table_name, "beta", USER_TABLE_NAME_SIZE - 1);
    add_user_table();
    user_table_loaded = 0;
    load_user_table();
    ASSERT_STREQ(user_field_table[0].name, "BFIELD");
    ASSERT_EQ(get("UserDefinedTables", "Table"), "beta");

    user_table_snapshot_cancel(snapshot);
    EXPECT_STREQ(user_table_name, "alpha");
    EXPECT_EQ(get("UserDefinedTables", "Table"), "alpha");
    EXPECT_STREQ(user_field_table[0].name, "AFIELD");
    EXPECT_EQ(user_field_count, 1);
    EXPECT_EQ(user_table_prompt, 1);
    // A save now writes alpha's fields into alpha, and beta keeps its own.
    ASSERT_EQ(save_user_table(), 1);
    EXPECT_EQ(get("alpha", "0"), "AFIELD");
    EXPECT_EQ(get("beta", "0"), "BFIELD");
    EXPECT_EQ(get("beta", "1"), "BOTHER");
}

TEST_F(UserTableRules, CancelAfterTheOpenedTableWasDeletedKeepsTheCurrentOne)
{
    write_store(TWO_TABLES);
    current_user_table();
    load_user_table();
    user_table_snapshot snapshot;
    user_table_snapshot_take(&snapshot);
    attribute_settings.UserDefinedAttributes = !snapshot.user_defined_attributes;
    ASSERT_EQ(delete_current_user_table(), 1);
    EXPECT_STREQ(user_table_name, "beta");
    user_table_snapshot_cancel(snapshot);
    EXPECT_EQ(attribute_settings.UserDefinedAttributes, snapshot.user_defined_attributes);
    EXPECT_STREQ(user_table_name, "beta");
    load_user_table();
    EXPECT_STREQ(user_field_table[0].name, "BFIELD");
}

TEST_F(UserTableRules, DeletingTheSecondOfThreeRenumbersTheThird)
{
    write_store("[UserDefinedTables]\nTable=two\nnum=3\n0=one\n1=two\n2=three\n"
                "[one]\n0=F1\n[two]\n0=F2\n[three]\n0=F3\n");
    current_user_table();
    ASSERT_EQ(delete_current_user_table(), 1);
    EXPECT_EQ(get("UserDefinedTables", "1"), "three");
    EXPECT_EQ(get("UserDefinedTables", "2"), "<none>");
    EXPECT_EQ(get("UserDefinedTables", "num"), "2");
    EXPECT_EQ(get("UserDefinedTables", "Table"), "one");
    EXPECT_EQ(get("two", "0"), "<none>");
    EXPECT_STREQ(user_field_table[0].name, "F1");
    // One table always remains.
    ASSERT_EQ(delete_current_user_table(), 1);
    EXPECT_EQ(delete_current_user_table(), 0);
    EXPECT_EQ(get("UserDefinedTables", "0"), "three");
}

TEST_F(UserTableRules, TableNamesReportEmptyKeysAndSaveAsChecks)
{
    write_store("[UserDefinedTables]\nTable=a\nnum=3\n0=a\n2=c\n[a]\n[c]\n");
    std::vector<int> empty;
    std::vector<std::string> names = user_table_names(&empty);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "c");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0], 1);
    EXPECT_EQ(save_table_as_problem(""), 1);
    EXPECT_EQ(save_table_as_problem("C"), 2);
    EXPECT_EQ(save_table_as_problem("d"), 0);
}

const char LISTS[] = "[ValueLists]\nnum=3\n0=Roads\n1=Codes\n2=Rates\n"
                     "[Roads]\ntype=valueslist\nnum=4\n0=Main\n1=\n2=Side\n3=Track\n"
                     "[Codes]\ntype=valueslist\nnum=3\n0=007\n1=12\n2=30\n"
                     "[Rates]\ntype=valueslist\nnum=2\n0=0.50\n1=1.25\n";

TEST_F(UserTableRules, ValueListsSkipEmptyValuesAndMatchTheDefaultByType)
{
    write_store(LISTS);
    std::vector<int> empty;
    std::vector<std::string> roads = read_value_list("Roads", &empty);
    ASSERT_EQ(roads.size(), 3u);
    EXPECT_EQ(roads[1], "Side");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0], 1);
    EXPECT_TRUE(read_value_list("Missing", nullptr).empty());

    EXPECT_EQ(value_list_default_index(roads, FIELD_CHARACTER, "TRACK"), 2);
    EXPECT_EQ(value_list_default_index(roads, FIELD_CHARACTER, "Lane"), -1);
    std::vector<std::string> codes = read_value_list("Codes", nullptr);
    EXPECT_EQ(value_list_default_index(codes, FIELD_INTEGER, "7"), 0);
    std::vector<std::string> rates = read_value_list("Rates", nullptr);
    EXPECT_EQ(value_list_default_index(rates, FIELD_DOUBLE, "1.250000"), 1);
}

sublist_defn sublist(std::initializer_list<std::array<const char *, 3>> entries)
{
    sublist_defn s;
    s.parent = 0;
    s.count = 0;
    for (const auto &e : entries) {
        user_text v{}, n{}, d{};
        copy_bounded(v.text, e[0], USER_VALUE_SIZE - 1);
        copy_bounded(n.text, e[1], USER_VALUE_SIZE - 1);
        copy_bounded(d.text, e[2], USER_VALUE_SIZE - 1);
        s.parent_values.push_back(v);
        s.sz_sublistname.push_back(n);
        s.defaults.push_back(d);
        ++s.count;
    }
    return s;
}

TEST_F(UserTableRules, DependentListEntryMatchesOrFallsBackToTheFirst)
{
    sublist_defn s = sublist({{"Main", "MainList", "A"}, {"Side", "", ""}, {"Track", "TrackList", "T"}});
    EXPECT_EQ(dependent_list_entry(s, "track"), 2);
    EXPECT_EQ(dependent_list_entry(s, "Side"), 0); // its entry names no sub-list
    EXPECT_EQ(dependent_list_entry(s, "Lane"), 0);
    EXPECT_EQ(dependent_list_entry(sublist({}), "Main"), -1);
}

TEST_F(UserTableRules, WorkSubListFollowsTheParentAndIsCapped)
{
    sublist_defn work;
    work_sublist_load(&work, sublist({{"Main", "MainList", "A"}, {"Side", "SideList", ""}, {"Track", "", ""}}));
    EXPECT_EQ(work.count, 3);
    EXPECT_TRUE(work_sublist_undefined(work));
    // The same parent and values keep the assignments.
    work_sublist_reconcile(&work, 0, {"Main", "Side", "Track"});
    EXPECT_STREQ(work.sz_sublistname[1].text, "SideList");
    std::strcpy(work.sz_sublistname[2].text, "TrackList");
    EXPECT_FALSE(work_sublist_undefined(work));
    // A different value count clears everything.
    work_sublist_reconcile(&work, 0, {"Main", "Side"});
    EXPECT_EQ(work.count, 2);
    EXPECT_STREQ(work.sz_sublistname[0].text, "");
    EXPECT_TRUE(work_sublist_undefined(work));
    // A changed value loses only its own entry's sub-list.
    std::strcpy(work.sz_sublistname[0].text, "MainList");
    std::strcpy(work.sz_sublistname[1].text, "SideList");
    work_sublist_reconcile(&work, 0, {"Main", "Lane"});
    EXPECT_STREQ(work.sz_sublistname[0].text, "MainList");
    EXPECT_STREQ(work.parent_values[1].text, "Lane");
    EXPECT_STREQ(work.sz_sublistname[1].text, "");
    // A parent list longer than the work list gets entries for its first values alone.
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i)
        many.push_back("v" + std::to_string(i));
    work_sublist_reconcile(&work, 1, many);
    EXPECT_EQ(work.count, WORK_SUBLIST_SIZE);
    EXPECT_EQ(work.parent_values.size(), static_cast<size_t>(WORK_SUBLIST_SIZE));
    EXPECT_STREQ(work.parent_values[255].text, "v255");
}

TEST_F(UserTableRules, DependentParentsAreOtherSelectedFieldsWithALists)
{
    for (int i = 0; i < 4; ++i)
        field(i, "F", FIELD_CHARACTER, 10);
    user_field_count = 4;
    user_field_defns[0].value_source = USER_SOURCE_LIST;
    user_field_defns[1].value_source = USER_SOURCE_FIXED_LIST;
    user_field_defns[2].value_source = USER_SOURCE_DEPENDENT;
    user_field_defns[3].value_source = USER_SOURCE_FIXED_LIST;
    user_field_table[3].enabled = 0;
    EXPECT_EQ(dependent_parent_candidates(2), (std::vector<int>{0, 1}));
    EXPECT_EQ(dependent_parent_candidates(0), (std::vector<int>{1}));
}

TEST_F(UserTableRules, PromptValuesAreCheckedBeforeTheyReachTheRunCopy)
{
    field(0, "COUNT", FIELD_INTEGER, 10);
    field(1, "NAME", FIELD_CHARACTER, 5);
    batch_user_field_defns[0].has_default = 1;
    batch_user_field_defns[0].default_int = 3;
    EXPECT_EQ(prompt_value_problem(user_field_table[1], "12345"), VALUE_OK);
    EXPECT_EQ(prompt_value_problem(user_field_table[1], "123456"), VALUE_TOO_LONG);
    EXPECT_EQ(prompt_store_value(0, "abc"), 0);
    EXPECT_EQ(batch_user_field_defns[0].default_int, 3);
    EXPECT_EQ(prompt_store_value(0, ""), 1);
    EXPECT_EQ(batch_user_field_defns[0].default_int, 3);
    EXPECT_EQ(prompt_store_value(0, "77"), 1);
    EXPECT_EQ(batch_user_field_defns[0].default_int, 77);
    EXPECT_EQ(user_field_defns[0].default_int, 0); // the working set keeps its default
    EXPECT_EQ(prompt_store_value(1, "Mill"), 1);
    EXPECT_STREQ(batch_user_field_defns[1].default_text, "Mill");
}

} // namespace

TEST_F(UserTableRules, ChoosingASubListReplacesTheEntryAndOkStoresTheWorkList)
{
    sublist_defn work;
    work_sublist_load(&work, sublist({{"Main", "MainList", "A"}, {"Side", "SideList", "S"}}));
    work_sublist_choose(&work, 0, "MainList"); // the same sub-list keeps its default
    EXPECT_STREQ(work.defaults[0].text, "A");
    work_sublist_choose(&work, 1, "OtherList"); // another one clears it
    EXPECT_STREQ(work.sz_sublistname[1].text, "OtherList");
    EXPECT_STREQ(work.defaults[1].text, "");
    work_sublist_choose(&work, 0, ""); // "undefined"
    EXPECT_TRUE(work_sublist_undefined(work));
    work_sublist_choose(&work, 5, "X"); // past the entries: nothing
    work_sublist_choose(&work, 0, "MainList");
    work.parent = 2;
    work_sublist_store(3, work);
    const userfield_defn &d = user_field_defns[3];
    EXPECT_EQ(d.value_source, USER_SOURCE_DEPENDENT);
    EXPECT_EQ(d.sublist.parent, 2);
    ASSERT_EQ(d.sublist.count, 2);
    EXPECT_STREQ(d.sublist.sz_sublistname[1].text, "OtherList");
    EXPECT_STREQ(d.sublist.parent_values[1].text, "Side");
}

TEST_F(UserTableRules, TheEntryTypesOfferDependantOnlyWithAnotherListField)
{
    write_store("[ValueLists]\nnum=3\n0=Kinds\n1=\n2=Roads\n");
    std::vector<int> empty_keys;
    EXPECT_EQ(value_list_names(&empty_keys), (std::vector<std::string>{"Kinds", "Roads"}));
    EXPECT_EQ(empty_keys, (std::vector<int>{1}));
    for (int i = 0; i < 2; ++i)
        field(i, "F", FIELD_CHARACTER, 10);
    user_field_count = 2;
    EXPECT_EQ(value_entry_types(0).size(), 3u);
    user_field_defns[1].value_source = USER_SOURCE_FIXED_LIST;
    std::vector<std::string> types = value_entry_types(0);
    ASSERT_EQ(types.size(), 4u);
    EXPECT_EQ(types[3], "Values List:  Dependant");
    EXPECT_EQ(value_entry_types(1).size(), 3u); // a field is not its own parent
}

TEST_F(UserTableRules, TheSwitchReachesTheDrawingsWorkingFlagAndCancelPutsBothBack)
{
    attribute_settings.UserDefinedAttributes = 0;
    attribute_settings.UseUserDefinedAttribs = 0;
    user_table_snapshot snapshot;
    user_table_snapshot_take(&snapshot);
    user_table_set_switch(1);
    EXPECT_EQ(attribute_settings.UserDefinedAttributes, 1);
    EXPECT_EQ(attribute_settings.UseUserDefinedAttribs, 1);
    user_table_snapshot_cancel(snapshot);
    EXPECT_EQ(attribute_settings.UserDefinedAttributes, 0);
    EXPECT_EQ(attribute_settings.UseUserDefinedAttribs, 0);
}
