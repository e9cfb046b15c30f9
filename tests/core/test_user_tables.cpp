// Tests of the user-defined tables store: reading a table section (types, widths, defaults, value lists,
// dependent lists), writing it back with its fields renumbered, the copies between the three sets, and the
// table list's add, remove and rename, on small "userdefs.udf" files written by the tests.
#include "core/user_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/profile.h"
#include "core/utils.h"
#include "support/scratch.h"

namespace {

// The store, its path and the profile's selected file are globals, so each test starts and ends
// with them reset. Tests write a store as text, call the code under test, then check the globals
// or read the keys back.
class UserTablesTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        profile_reset();
        user_tables_reset();
        // copy_bounded counts characters without the NUL, hence the size less one.
        copy_bounded(user_tables_path, scratch_file("userdefs.udf").c_str(), PATH_SIZE - 1);
    }
    void TearDown() override {
        profile_reset();
        user_tables_reset();
        // Clearing the path keeps later tests from reaching this test's scratch file.
        user_tables_path[0] = '\0';
        ScratchTest::TearDown();
    }
    void write_store(const std::string &text) {
        profile_reset(); // the next access reads the new file
        scratch().write("userdefs.udf", text);
    }
    // Returns the raw file text, for checks that a lookup by key cannot make, such as whether a
    // duplicate section is left. The flush comes first so that changes still held by the profile
    // code are in the file.
    std::string read_store() {
        profile_flush_all();
        std::ifstream in(user_tables_path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string get(const char *section, const char *key) {
        char value[300];
        profile_set_file(user_tables_path);
        profile_set_section(section);
        profile_get_string(key, "<none>", value, sizeof value);
        return value;
    }
};

// Three sections for the list rules: Roads is usable, Empty has the right type (in lower case) but
// no values, and Other has values but another type. Since this text opens with a section header,
// whatever is put before it must end with a newline.
const char LISTS[] = "[ValueLists]\nnum=3\n0=Roads\n1=Empty\n2=Other\n"
                     "[Roads]\ntype=ValuesList\nnum=2\n0=Main\n1=Side\n"
                     "[Empty]\ntype=valueslist\nnum=0\n"
                     "[Other]\ntype=colours\nnum=2\n0=a\n1=b\n";

// Key 3 is missing, so the count stops at 3 although field 4 is read. The selected count follows
// the same limit: S0 and S2 make 2, and S4 is left out.
TEST_F(UserTablesTest, FieldsEndAtTheFirstEmptyNameAndEveryFieldIsRead) {
    write_store(std::string("[UserDefinedTables]\nTable=survey\nnum=1\n0=survey\n"
                            "[survey]\npos=0\nprompt=1\n0=A\nS0=1\n1=B\n2=C\nS2=1\n4=E\nS4=1\nT4=I\n") +
                LISTS);
    std::string other = scratch_file("plandor.ini");
    profile_set_file(other.c_str());
    profile_set_section("Polygon");
    load_user_table();
    EXPECT_EQ(user_field_count, 3);
    EXPECT_EQ(user_selected_count, 2);
    EXPECT_EQ(user_table_pos, 0);
    EXPECT_EQ(user_table_prompt, 1);
    EXPECT_STREQ(user_field_table[2].name, "C");
    EXPECT_STREQ(user_field_table[3].name, "");
    // A field beyond the first gap is still read, so the dialogs can show and drop it.
    EXPECT_STREQ(user_field_table[4].name, "E");
    EXPECT_EQ(user_field_table[4].type, FIELD_INTEGER);
    EXPECT_EQ(user_table_loaded, 1);
    // The caller's settings file and section are selected again.
    EXPECT_EQ(std::string(profile_file_path), other);
    EXPECT_STREQ(profile_section_name, "Polygon");
}

// One row: the keys added to field 0, then what the load must make of them. Values without a key
// expect the built-in ones, such as width 32 for characters, 11 for integers, 15 for doubles, and
// 6 decimals for every type.
struct field_case {
    const char *name;
    const char *keys;   // keys of field 0 (name "F" given by the test)
    int type, width, decimals, source, has_default;
    const char *default_text;
    int default_int;
    double default_double;
    const char *list_name;
};

TEST_F(UserTablesTest, FieldTypesWidthsDefaultsAndListsAreReadByTheirRules) {
    // Bad input falls back without an error. A type other than the exact letter gives a character
    // field, a default that is not a number counts as no default, and a list that cannot be used
    // resets both the source and the list name. List names match without regard to case, and
    // "roads" keeps the spelling of the field's key.
    const field_case cases[] = {
        {"no type is character", "", FIELD_CHARACTER, 32, 6, 0, 0, "", 0, 0, ""},
        {"small n is character", "T0=n\n", FIELD_CHARACTER, 32, 6, 0, 0, "", 0, 0, ""},
        {"NN is character", "T0=NN\n", FIELD_CHARACTER, 32, 6, 0, 0, "", 0, 0, ""},
        {"integer default width", "T0=I\nD0=42\n", FIELD_INTEGER, 11, 6, 0, 1, "", 42, 0, ""},
        {"integer default not a number", "T0=I\nD0=x1\n", FIELD_INTEGER, 11, 6, 0, 0, "", 0, 0, ""},
        {"double without width", "T0=N\nD0=2.5\n", FIELD_DOUBLE, 15, 6, 0, 1, "", 0, 2.5, ""},
        {"double with width and decimals", "T0=N\nW0=10,3\n", FIELD_DOUBLE, 10, 3, 0, 0, "", 0, 0, ""},
        {"character default cut to width", "W0=4\nD0=abcdefgh\n", FIELD_CHARACTER, 4, 6, 0, 1, "abcd", 0, 0,
         ""},
        {"valid list kept", "V0=2\nL0=roads\n", FIELD_CHARACTER, 32, 6, 2, 0, "", 0, 0, "roads"},
        {"list of no values", "V0=1\nL0=Empty\n", FIELD_CHARACTER, 32, 6, 0, 0, "", 0, 0, ""},
        {"section that is no list", "V0=1\nL0=Other\n", FIELD_CHARACTER, 32, 6, 0, 0, "", 0, 0, ""},
        {"missing list name", "V0=1\n", FIELD_CHARACTER, 32, 6, 0, 0, "", 0, 0, ""},
        {"source out of range", "V0=9\nL0=Roads\n", FIELD_CHARACTER, 32, 6, 0, 0, "", 0, 0, ""},
        {"list name ignored for default source", "V0=0\nL0=Roads\n", FIELD_CHARACTER, 32, 6, 0, 0, "", 0, 0,
         ""},
    };
    for (const field_case &c : cases) {
        // Adds the row's name to each failure message, as the checks share the same lines.
        SCOPED_TRACE(c.name);
        // Without the reset the table of the previous row would still be marked as loaded and the
        // new file would not be read.
        user_tables_reset();
        write_store(std::string("[UserDefinedTables]\nTable=t\nnum=1\n0=t\n[t]\n0=F\nS0=1\n") + c.keys + LISTS);
        load_user_table();
        const attrib_field_def &f = user_field_table[0];
        const userfield_defn &d = user_field_defns[0];
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.decimals, c.decimals);
        EXPECT_EQ(d.value_source, c.source);
        EXPECT_EQ(d.has_default, c.has_default);
        EXPECT_STREQ(d.default_text, c.default_text);
        EXPECT_EQ(d.default_int, c.default_int);
        EXPECT_DOUBLE_EQ(d.default_double, c.default_double);
        EXPECT_STREQ(d.list_name, c.list_name);
    }
}

TEST_F(UserTablesTest, DependentListNeedsAParentWithAValidList) {
    // For field 1, P1 is the parent's index and PN1 the number of entries. Entry k has the parent
    // value P1Vk, the list P1Lk to offer for it and the default P1Dk. Entry 1 gives only a value,
    // which is allowed: its list name stays empty.
    const char *const tables =
        "[UserDefinedTables]\nTable=t\nnum=1\n0=t\n"
        "[t]\n0=Road\nV0=2\nL0=Roads\n1=Kind\nV1=3\nP1=0\nPN1=2\nP1V0=Main\nP1L0=Roads\nP1D0=Side\nP1V1=Side\n"
        "2=Bad\nV2=3\nP2=1\nPN2=1\nP2V0=x\n3=Self\nV3=3\nP3=3\n";
    write_store(std::string(tables) + LISTS);
    load_user_table();
    const sublist_defn &s = user_field_defns[1].sublist;
    EXPECT_EQ(user_field_defns[1].value_source, USER_SOURCE_DEPENDENT);
    // Asserted, not just expected, because the lines below index into vectors of this length.
    ASSERT_EQ(s.count, 2);
    EXPECT_EQ(s.parent, 0);
    EXPECT_STREQ(s.parent_values[0].text, "Main");
    EXPECT_STREQ(s.sz_sublistname[0].text, "Roads");
    EXPECT_STREQ(s.defaults[0].text, "Side");
    EXPECT_STREQ(s.parent_values[1].text, "Side");
    EXPECT_STREQ(s.sz_sublistname[1].text, "");
    // Field 2's parent (field 1) has no list of its own; field 3 names itself and has no entries.
    EXPECT_EQ(user_field_defns[2].value_source, USER_SOURCE_DEFAULT);
    EXPECT_EQ(user_field_defns[3].value_source, USER_SOURCE_DEFAULT);
    // A field that names itself as parent loses the link, and -1 stands for no parent.
    EXPECT_EQ(user_field_defns[3].sublist.parent, -1);
}

// The count comes straight from the file and sets the size of the vectors, so it must be limited
// before they are allocated. The entries are read even though no V0 makes this field a dependent
// one.
TEST_F(UserTablesTest, ACorruptEntryCountIsCut) {
    write_store("[UserDefinedTables]\nTable=t\nnum=1\n0=t\n[t]\n0=A\nP0=1\nPN0=2000000000\n");
    load_user_table();
    EXPECT_EQ(user_field_defns[0].sublist.count, USER_SUBLIST_LIMIT);
    EXPECT_EQ(user_field_defns[0].sublist.defaults.size(), static_cast<size_t>(USER_SUBLIST_LIMIT));
}

TEST_F(UserTablesTest, LoadedTableIsNotReadAgainUntilTheMarkIsCleared) {
    write_store("[UserDefinedTables]\nTable=t\nnum=1\n0=t\n[t]\n0=A\n");
    load_user_table();
    // write_store also resets the profile, so a second read would find "B". That "A" remains shows
    // that the loaded mark alone stopped the load.
    write_store("[UserDefinedTables]\nTable=t\nnum=1\n0=t\n[t]\n0=B\n");
    load_user_table();
    EXPECT_STREQ(user_field_table[0].name, "A");
    user_table_loaded = 0;
    load_user_table();
    EXPECT_STREQ(user_field_table[0].name, "B");
}

// A store that does not exist is no error for the load: it leaves an empty name and no fields.
// Saving in that state returns 0.
TEST_F(UserTablesTest, MissingStoreGivesNoFields) {
    load_user_table();
    EXPECT_EQ(user_field_count, 0);
    EXPECT_STREQ(user_table_name, "");
    EXPECT_EQ(save_user_table(), 0);
}

// Clearing a name is how a field is deleted. The array keeps the gap, and the save closes it in
// the file: fields 0, 2 and 3 are written as 0, 1 and 2. Keys that carry a field number, and the
// parent index stored in P, have to follow that numbering, or Kind would point at itself.
TEST_F(UserTablesTest, SavingRenumbersFieldsAndParentsAndReadsBackTheSame) {
    write_store(std::string("[UserDefinedTables]\nver=1\nTable=t\nnum=1\n0=t\n"
                            "[t]\npos=-1\nprompt=0\n0=A\nS0=1\nT0=N\nW0=12,2\nD0=3.25\n1=Gone\nS1=1\nD1=zz\n"
                            "2=Road\nS2=1\nV2=1\nL2=Roads\n3=Kind\nV3=3\nP3=2\nPN3=1\nP3V0=Main\nP3L0=Roads\n"
                            "P3D0=Side\n") +
                LISTS);
    load_user_table();
    user_field_table[1].name[0] = '\0'; // the user cleared the name of the second field
    user_table_prompt = 1;
    ASSERT_EQ(save_user_table(), 1);
    // The save also switches off the nameless field in memory, so S1=1 from the file no longer
    // counts.
    EXPECT_EQ(user_field_table[1].enabled, 0);
    EXPECT_EQ(get("t", "0"), "A");
    EXPECT_EQ(get("t", "D0"), "3.25");
    EXPECT_EQ(get("t", "W0"), "12,2");
    EXPECT_EQ(get("t", "T0"), "N");
    EXPECT_EQ(get("t", "1"), "Road");
    EXPECT_EQ(get("t", "L1"), "Roads");
    EXPECT_EQ(get("t", "2"), "Kind");
    EXPECT_EQ(get("t", "P2"), "1"); // the parent's written number, not its old index
    EXPECT_EQ(get("t", "P2V0"), "Main");
    // The entry keys carry the field number too, so the old P3 group must be gone after Kind has
    // become field 2.
    EXPECT_EQ(get("t", "P3V0"), "<none>");
    EXPECT_EQ(get("t", "D1"), "<none>"); // nothing of the dropped field remains
    EXPECT_EQ(get("t", "3"), "<none>");
    // Road's list name moved from L2 to L1. A leftover L2 would now belong to Kind.
    EXPECT_EQ(get("t", "L2"), "<none>");
    EXPECT_EQ(get("UserDefinedTables", "num"), "1");

    // Clears the tables in memory, so the checks below see what the load reads back and not what
    // the save left in the globals.
    user_tables_reset();
    load_user_table();
    EXPECT_EQ(user_field_count, 3);
    EXPECT_EQ(user_table_prompt, 1);
    EXPECT_DOUBLE_EQ(user_field_defns[0].default_double, 3.25);
    EXPECT_EQ(user_field_table[0].decimals, 2);
    EXPECT_EQ(user_field_defns[1].value_source, USER_SOURCE_LIST);
    EXPECT_EQ(user_field_defns[2].value_source, USER_SOURCE_DEPENDENT);
    EXPECT_EQ(user_field_defns[2].sublist.parent, 1);
    EXPECT_STREQ(user_field_defns[2].sublist.defaults[0].text, "Side");
}

TEST_F(UserTablesTest, SavingReplacesEverySectionOfTheTablesName) {
    // A hand-edited store with the table's section twice: the later one must not come back into the table.
    write_store("[UserDefinedTables]\nTable=t\nnum=1\n0=t\n[t]\n0=A\n[t]\n0=Old\n1=Stale\nS1=1\nD1=x\n");
    load_user_table();
    ASSERT_EQ(save_user_table(), 1);
    user_tables_reset();
    // Resetting the profile too makes the next access read the file again.
    profile_reset();
    load_user_table();
    EXPECT_EQ(user_field_count, 1);
    EXPECT_STREQ(user_field_table[0].name, "A");
    EXPECT_STREQ(user_field_table[1].name, "");
    // Searches the whole text, because a lookup by key could miss a second section of the same
    // name.
    EXPECT_EQ(read_store().find("Stale"), std::string::npos);
}

// The table is built directly in the globals, without a load. Saving an unlisted name appends it
// to the list, raises num from 1 to 2, makes it the current table and writes ver, which this store
// did not have. The section of table a is left alone.
TEST_F(UserTablesTest, SavingANewTableListsIt) {
    write_store("[UserDefinedTables]\nTable=a\nnum=1\n0=a\n[a]\n0=X\n");
    copy_bounded(user_table_name, "b", USER_TABLE_NAME_SIZE - 1);
    copy_bounded(user_field_table[0].name, "Y", FIELD_KEY_SIZE - 1);
    ASSERT_EQ(save_user_table(), 1);
    EXPECT_EQ(get("UserDefinedTables", "num"), "2");
    EXPECT_EQ(get("UserDefinedTables", "1"), "b");
    EXPECT_EQ(get("UserDefinedTables", "Table"), "b");
    EXPECT_EQ(get("UserDefinedTables", "ver"), "1");
    EXPECT_EQ(get("b", "0"), "Y");
    EXPECT_EQ(get("a", "0"), "X");
}

// The edited, saved and batch sets each need their own copies of the sublist vectors. If they
// shared them, an edit in a dialog would change the backup, and a restore would bring the edit
// back.
TEST_F(UserTablesTest, CopiesBetweenSetsShareNoTexts) {
    write_store(std::string("[UserDefinedTables]\nTable=t\nnum=1\n0=t\n[t]\n0=Road\nV0=1\nL0=Roads\n"
                            "1=Kind\nV1=3\nP1=0\nPN1=1\nP1V0=Main\nP1L0=Roads\n") +
                LISTS);
    load_user_table();
    backup_user_tables();
    copy_user_tables_to_batch();
    std::strcpy(user_field_defns[1].sublist.parent_values[0].text, "edited");
    EXPECT_STREQ(saved_user_field_defns[1].sublist.parent_values[0].text, "Main");
    EXPECT_STREQ(batch_user_field_defns[1].sublist.parent_values[0].text, "Main");
    // Restoring replaces the edited text with the one from the backup, which the checks above
    // found unchanged.
    restore_user_tables();
    EXPECT_STREQ(user_field_defns[1].sublist.parent_values[0].text, "Main");
    free_batch_user_tables();
    // Freeing the batch set empties its vectors and sets the count to 0 with them, so no count is
    // left that would lead past the end. The edited set keeps its entry.
    EXPECT_EQ(batch_user_field_defns[1].sublist.count, 0);
    EXPECT_TRUE(batch_user_field_defns[1].sublist.parent_values.empty());
    EXPECT_EQ(user_field_defns[1].sublist.count, 1);
}

// The name is matched without regard to case: "TWO" finds the list entry "Two" and the section
// [two]. Later entries move down one number and the last key is deleted, so the keys stay without
// a gap from 0 to num - 1.
TEST_F(UserTablesTest, RemovingATableMovesLaterNamesDown) {
    write_store("[UserDefinedTables]\nTable=two\nnum=3\n0=one\n1=Two\n2=three\n[one]\n0=A\n[two]\n0=B\n"
                "[three]\n0=C\n");
    // Nothing has been loaded, so the current name is set by hand to match the store's Table key.
    copy_bounded(user_table_name, "two", USER_TABLE_NAME_SIZE - 1);
    ASSERT_EQ(user_tables_remove("TWO"), 1);
    EXPECT_EQ(get("UserDefinedTables", "num"), "2");
    EXPECT_EQ(get("UserDefinedTables", "0"), "one");
    EXPECT_EQ(get("UserDefinedTables", "1"), "three");
    EXPECT_EQ(get("UserDefinedTables", "2"), "<none>");
    // The removed table was the current one, so another has to take its place, both in the file
    // and in user_table_name below.
    EXPECT_EQ(get("UserDefinedTables", "Table"), "one");
    EXPECT_EQ(get("two", "0"), "<none>");
    EXPECT_EQ(get("three", "0"), "C");
    EXPECT_STREQ(user_table_name, "one");
    EXPECT_EQ(user_tables_remove("absent"), 0);
    // The section after the removed one must survive in the file, header included.
    EXPECT_NE(read_store().find("[three]"), std::string::npos);
}

// A rename keeps the table's place in the list and carries its whole section to the new name, with
// the position and the dependent entries. No field is loaded first, so the keys must be moved in
// the store itself.
TEST_F(UserTablesTest, RenamingATableMovesItsSectionAndListEntry) {
    write_store(std::string("[UserDefinedTables]\nTable=a\nnum=2\n0=a\n1=b\n[a]\n0=X\n"
                            "[b]\npos=0\n0=Road\nS0=1\nV0=2\nL0=Roads\n1=Kind\nV1=3\nP1=0\nPN1=1\nP1V0=Main\n") +
                LISTS);
    ASSERT_EQ(user_tables_rename("B", "c"), 1);
    EXPECT_EQ(get("UserDefinedTables", "1"), "c");
    EXPECT_EQ(get("UserDefinedTables", "num"), "2");
    EXPECT_EQ(get("UserDefinedTables", "Table"), "a"); // the current table stays current
    EXPECT_EQ(get("b", "0"), "<none>");
    EXPECT_EQ(get("c", "0"), "Road");
    EXPECT_EQ(get("c", "P1V0"), "Main");
    EXPECT_EQ(get("c", "pos"), "0");
    // Each refused rename returns 0: a name in use, a table not in the list and an empty new name.
    // The load at the end shows that table a is still intact after them.
    EXPECT_EQ(user_tables_rename("a", "c"), 0);  // taken by another table
    EXPECT_EQ(user_tables_rename("zz", "y"), 0); // not listed
    EXPECT_EQ(user_tables_rename("a", ""), 0);
    // Clears the mark so that the load reads the store as the renames left it.
    user_table_loaded = 0;
    load_user_table();
    EXPECT_STREQ(user_table_name, "a");
    EXPECT_STREQ(user_field_table[0].name, "X");
}

} // namespace
