// The XDATA dialog's rules: the layout list with and without the URL application, the example text, the
// layout an application brings from [AppidFormat], the checks of a field name typed in place, and the
// Cancel snapshot after renames and an application switch.
#include "app/xdata_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/profile.h"
#include "core/utils.h"
#include "support/scratch.h"

namespace {

// The rules work on process-wide settings, field tables and the profile, so the fixture resets
// them both before and after each test. The base SetUp runs first and the base TearDown last,
// which keeps the scratch support in place during the resets.
class XdataRules : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        profile_reset();
        drawing_settings_reset();
        xdata_fields_reset();
    }
    void TearDown() override
    {
        xdata_fields_reset();
        profile_reset();
        ScratchTest::TearDown();
    }
    // Fills the fields from index 0 upwards without a gap. After the reset in SetUp, two names
    // leave xdata_field_count at 2, which the Cancel test relies on.
    static void name_fields(const std::vector<std::string> &names)
    {
        for (size_t i = 0; i < names.size(); ++i)
            set_xdata_field_name(static_cast<int>(i), names[i].c_str());
    }
};

TEST_F(XdataRules, TheLayoutListOffersTheUrlLayoutOnlyWhenTheDrawingRegistersIt)
{
    // A layout that the list cannot show is corrected through the pointer: 5 without the URL
    // application becomes 1, and so does 0, while 3 stays 3 even when the application is
    // registered.
    struct {
        int layout, registered;
        std::vector<std::string> entries;
        int shown;
    } cases[] = {
        {5, 1, {"XDATA_TYPE_URL"}, 5},
        {5, 0, {"XDATA_TYPE1", "XDATA_TYPE2", "XDATA_TYPE3", "XDATA_TYPE4"}, 1},
        {3, 1, {"XDATA_TYPE1", "XDATA_TYPE2", "XDATA_TYPE3", "XDATA_TYPE4"}, 3},
        {0, 0, {"XDATA_TYPE1", "XDATA_TYPE2", "XDATA_TYPE3", "XDATA_TYPE4"}, 1},
    };
    for (auto &c : cases) {
        // The call writes to its argument, so it gets a copy and c.layout still holds the input
        // for the failure message.
        int layout = c.layout;
        EXPECT_EQ(xdata_layout_entries(&layout, c.registered), c.entries) << c.layout;
        EXPECT_EQ(layout, c.shown) << c.layout;
    }
    // Entries count from 0 and layouts from 1, so entry 2 is layout 3. The URL list has a single
    // entry, which makes its entry 0 layout 5. A position or layout outside the list gives -1 in
    // either direction.
    EXPECT_EQ(xdata_layout_of_entry(0, 1), 5);
    EXPECT_EQ(xdata_layout_of_entry(2, 0), 3);
    EXPECT_EQ(xdata_layout_of_entry(4, 0), -1);
    EXPECT_EQ(xdata_entry_of_layout(4, 0), 3);
    EXPECT_EQ(xdata_entry_of_layout(5, 0), -1);
    EXPECT_EQ(xdata_entry_of_layout(5, 1), 0);
}

TEST_F(XdataRules, TheExampleNamesTheApplicationAndEditingFollowsTheLayout)
{
    std::string one = xdata_example_text(1, "SURVEY");
    EXPECT_NE(one.find("1001     SURVEY\n1000     AREA=6.997663"), std::string::npos) << one;
    EXPECT_NE(xdata_example_text(3, "X").find("1001     X\n1040     6.997663"), std::string::npos);
    EXPECT_NE(xdata_example_text(5, "PE_URL").find("1001     PE_URL\n1000     http"), std::string::npos);
    EXPECT_EQ(xdata_example_text(6, "X"), "");
    for (int layout = 1; layout <= 5; ++layout)
        EXPECT_EQ(xdata_names_editable(layout), layout >= 3) << layout;
}

TEST_F(XdataRules, AnApplicationBringsItsStoredLayoutAndTheUrlApplicationLayoutFive)
{
    // SURVEY has a usable layout, while BROKEN holds 9, which is no layout. The second argument is
    // the fallback, so both BROKEN and the unlisted OTHER return the 2 passed in.
    scratch().write("plandor.ini", "[AppidFormat]\nSURVEY=4\nBROKEN=9\n");
    profile_set_file(scratch_file("plandor.ini").c_str());
    profile_set_section("plndr");
    EXPECT_EQ(xdata_layout_for_app("SURVEY", 1), 4);
    EXPECT_EQ(xdata_layout_for_app("OTHER", 2), 2);
    EXPECT_EQ(xdata_layout_for_app("BROKEN", 2), 2);
    // The file has no line for this name and it is in lower case, so the 5 comes from a comparison
    // that ignores case.
    EXPECT_EQ(xdata_layout_for_app("pe_url", 1), 5);
    // The lookup reads [AppidFormat], yet the section selected before it must still be current
    // afterwards.
    EXPECT_STREQ(profile_section_name, "plndr");
}

TEST_F(XdataRules, ATypedNameMustNotBeBlankNorRepeatAnotherFieldsColumnName)
{
    name_fields({"Owner", "Area", "Surveyed by"});
    // Names collide when their upper-case first ten characters agree: "SURVEYED BYX" and "Surveyed
    // by" both become "SURVEYED B". "Surveyed" ends earlier and stays distinct. The field's own
    // index is left out of the comparison.
    struct {
        int index;
        const char *text;
        int problem;
    } cases[] = {
        {0, "Parcel", XDATA_RENAME_OK},
        {0, "OWNER", XDATA_RENAME_OK},          // its own name in another case
        {0, "   ", XDATA_RENAME_BLANK},
        {0, "", XDATA_RENAME_BLANK},
        {0, "area", XDATA_RENAME_DUPLICATE},
        {0, "SURVEYED BYX", XDATA_RENAME_DUPLICATE}, // same first ten characters
        {1, "Surveyed", XDATA_RENAME_OK},
    };
    for (auto &c : cases)
        EXPECT_EQ(xdata_rename_problem(c.index, c.text, 3), c.problem) << c.text;
    EXPECT_EQ(xdata_dbf_name("Surveyed by"), "SURVEYED B");
    EXPECT_EQ(xdata_rename_message(XDATA_RENAME_BLANK, ""), "Error: Field name cannot be blank.");
    std::string duplicate = xdata_rename_message(XDATA_RENAME_DUPLICATE, "area");
    EXPECT_NE(duplicate.find("'AREA'"), std::string::npos) << duplicate;
    EXPECT_EQ(duplicate.find('\n'), std::string::npos) << duplicate;
}

TEST_F(XdataRules, CancelPutsBackNamesSelectionAndTheChoices)
{
    name_fields({"Owner", "Area"});
    select_xdata_field(1, 1);
    xdata_settings.Xdata = 0;
    xdata_settings.xdataformat = 3;
    copy_bounded(xdata_settings.Appid, "SURVEY", XDATA_APPID_SIZE - 1);
    // The snapshot has to be taken after the starting state is complete and before the first
    // change below.
    xdata_dialog_snapshot snapshot;
    xdata_snapshot_take(&snapshot);

    set_xdata_field_name(0, "Parcel");
    select_xdata_field(0, 1);
    select_xdata_field(1, 0);
    xdata_settings.Xdata = 1;
    xdata_settings.xdataformat = 4;
    copy_bounded(xdata_settings.Appid, "OTHER", XDATA_APPID_SIZE - 1);
    xdata_snapshot_restore(snapshot);

    EXPECT_EQ(xdata_field_count, 2);
    EXPECT_STREQ(xdata_field_name(0), "Owner");
    // Restoring must reach the DBF column name as well as the typed name, or the two would
    // disagree.
    EXPECT_STREQ(xdata_field_columns[0].field.name, "OWNER");
    EXPECT_EQ(xdata_field_selected(0), 0);
    EXPECT_EQ(xdata_field_selected(1), 1);
    EXPECT_EQ(xdata_field_columns[1].selected, 1);
    EXPECT_EQ(xdata_settings.Xdata, 0);
    EXPECT_EQ(xdata_settings.xdataformat, 3);
    EXPECT_STREQ(xdata_settings.Appid, "SURVEY");
}

} // namespace
