// Tests of the user-table columns of a conversion: the values of the run copy (a prompt's answers, else the
// defaults, a dependent field's default chosen by its parent's value) in every record, read back.
#include "engine/user_columns.h"

#include <gtest/gtest.h>

#include "core/user_tables.h"
#include "spine_fixture.h"

namespace {

class UserColumnsTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        user_tables_reset();
        attribute_settings.UseUserDefinedAttribs = 1;
        attribute_settings.EntAttribs = 0;
        std::string path = scratch().write(
            "userdefs.udf",
            "[UserDefinedTables]\nver=1\nnum=1\n0=Survey\nTable=Survey\n"
            "[ValueLists]\nnum=1\n0=Crews\n[Crews]\ntype=valueslist\nnum=2\n0=north\n1=south\n"
            "[Survey]\npos=0\nprompt=1\n"
            "0=CREW\nS0=1\nT0=C\nW0=12\nD0=north\nV0=1\nL0=Crews\n"
            "1=DISTRICT\nS1=1\nT1=C\nW1=12\nV1=3\nP1=0\nPN1=2\nP1V0=north\nP1L0=\nP1D0=Highlands\n"
            "P1V1=south\nP1L1=\nP1D1=Lowlands\n"
            "2=SHIFT\nS2=1\nT2=I\nW2=3\nD2=1\n");
        std::snprintf(user_tables_path, PATH_SIZE, "%s", path.c_str());
    }
    void TearDown() override {
        user_tables_reset();
        user_tables_path[0] = '\0';
        SpineTest::TearDown();
    }
    // Converts two lines; the values of the first record by column name.
    std::vector<std::string> convert_values() {
        dxf_builder b;
        b.line(0, 0, 0, 10, 0, 0).line(0, 5, 0, 10, 5, 0);
        EXPECT_EQ(convert(b, 3), 0);
        shapefile_contents c = read_back();
        EXPECT_EQ(c.records.size(), 2u);
        std::vector<std::string> values;
        for (const char *name : {"CREW", "DISTRICT", "SHIFT"}) {
            int f = c.field_index(name);
            values.push_back(f >= 0 && !c.values.empty() ? c.values[1][f] : "<none>");
        }
        return values;
    }
};

// Without a prompt the defaults are written, a dependent field taking the default its parent's value
// selects; a prompt's answers (the run copy taken and edited before the run) replace them for that run only.
TEST_F(UserColumnsTest, RunCopyValuesInEveryRecord) {
    EXPECT_EQ(convert_values(), (std::vector<std::string>{"north", "Highlands", "1"}));
    EXPECT_EQ(user_run_copy_taken, 0) << "the run copy is freed at the end of the run";

    load_user_table();
    copy_user_tables_to_batch();
    std::snprintf(batch_user_field_defns[0].default_text, USER_VALUE_SIZE, "%s", "south");
    batch_user_field_defns[2].default_int = 3;
    EXPECT_EQ(convert_values(), (std::vector<std::string>{"south", "Lowlands", "3"}));

    EXPECT_EQ(convert_values(), (std::vector<std::string>{"north", "Highlands", "1"}));
}

}  // namespace
