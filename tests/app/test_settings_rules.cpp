// Settings dialogs' rules: list positions and the values they stand for, the enable rules, what Cancel puts
// back, the keys OK writes into the program settings file, the decimal places check, the XYZ example lines
// and the zone suggestion made once per drawing.
#include "app/settings_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/strings.h"
#include "core/profile.h"
#include "core/settings.h"
#include "engine/projection.h"
#include "engine/run.h"
#include "support/scratch.h"

namespace {

class SettingsRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile_reset();
        settings_reset();
        settings_rules_reset();
    }
    void TearDown() override { profile_reset(); }
};

// The value of key in [section] of the file, or "<none>".
std::string ini_value(const std::string &path, const char *section, const char *key)
{
    profile_set_file(path.c_str());
    profile_set_section(section);
    char text[64];
    profile_get_string(key, "<none>", text, sizeof text);
    profile_set_section("plndr");
    return text;
}

TEST_F(SettingsRules, ListPositionsMapToTheirValuesAndBack)
{
    const struct {
        int value, position;
    } projections[] = {{0, 0}, {-1, 1}, {-2, 2}, {-3, 3}};
    for (const auto &c : projections) {
        EXPECT_EQ(projection_list_position(c.value), c.position) << c.value;
        EXPECT_EQ(projection_of_position(c.position), c.value) << c.position;
    }
    // A positive value from the file, or one out of range, selects nothing.
    for (int value : {1, 2, 3, -4})
        EXPECT_EQ(projection_list_position(value), -1) << value;
    EXPECT_EQ(projection_of_position(-1), 0);

    EXPECT_EQ(blanking_list_position(1), 0);
    EXPECT_EQ(blanking_list_position(0), 1);
    EXPECT_EQ(blanking_format_of_position(0), 1);
    EXPECT_EQ(blanking_format_of_position(1), 0);
    EXPECT_EQ(blanking_format_of_position(-1), -1); // no selection: the caller keeps the value

    EXPECT_EQ(xyz_attribute_list_position(0), 0);
    EXPECT_EQ(xyz_attribute_list_position(2), 1);
    EXPECT_EQ(xyz_attribute_format_of_position(0), 0);
    EXPECT_EQ(xyz_attribute_format_of_position(1), 2);
    EXPECT_STREQ(output_format_names[SAVE_XYZ], "XYZ");
    EXPECT_STREQ(projection_names[2], "UTM WGS84/NAD83 to Lat/Long");
}

TEST_F(SettingsRules, EnableRulesFollowTheProjectionAndTheFormat)
{
    const struct {
        int projection, unit, zone;
    } cases[] = {{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {-2, 1, 1}, {2, 1, 1}, {-3, 1, 0}, {3, 1, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(settings_unit_enabled(c.projection), c.unit) << c.projection;
        EXPECT_EQ(settings_zone_enabled(c.projection), c.zone) << c.projection;
    }
    EXPECT_EQ(settings_xyz_button_enabled(SAVE_XYZ), 1);
    EXPECT_EQ(settings_xyz_button_enabled(SAVE_BLANKING), 0);
    EXPECT_EQ(settings_subtype_enabled(SAVE_BLANKING), 1);
    EXPECT_EQ(settings_subtype_enabled(SAVE_SHAPEFILE), 0);
}

TEST_F(SettingsRules, CancelPutsBackEveryValueTheDialogChangesAtOnce)
{
    settings_snapshot_rec kept;
    settings_snapshot_take(&kept);
    geometry_settings_rec &g = geometry_settings;
    projection_settings_rec &p = projection_settings;
    const geometry_settings_rec g0 = g;
    const projection_settings_rec p0 = p;
    const int blanking0 = output_settings.BlankingFormat, format0 = output_settings.SaveFileType;
    const int fonts0 = text_settings.MapUnfoundFontstoDefault;
    g.Degrees = !g.Degrees;
    g.BaseDir = !g.BaseDir;
    g.UCS = !g.UCS;
    g.CoordsOffset = !g.CoordsOffset;
    g.CloseUnclosedPolys = !g.CloseUnclosedPolys;
    text_settings.MapUnfoundFontstoDefault = !fonts0;
    output_settings.SaveFileType = SAVE_BLANKING;
    p.Projection = 2; // the list position while the dialog is open
    p.UTMZone = 118;
    p.ProjDefault = !p.ProjDefault;
    p.Unit = 14;      // the zone suggestion's unit
    output_settings.BlankingFormat = !blanking0;
    settings_snapshot_restore(kept);
    EXPECT_EQ(g.Degrees, g0.Degrees);
    EXPECT_EQ(g.BaseDir, g0.BaseDir);
    EXPECT_EQ(g.UCS, g0.UCS);
    EXPECT_EQ(g.CoordsOffset, g0.CoordsOffset);
    EXPECT_EQ(g.CloseUnclosedPolys, g0.CloseUnclosedPolys);
    EXPECT_EQ(text_settings.MapUnfoundFontstoDefault, fonts0);
    EXPECT_EQ(output_settings.SaveFileType, format0);
    EXPECT_EQ(p.Projection, p0.Projection);
    EXPECT_EQ(p.UTMZone, p0.UTMZone);
    EXPECT_EQ(p.ProjDefault, p0.ProjDefault);
    EXPECT_EQ(p.Unit, p0.Unit);
    EXPECT_EQ(output_settings.BlankingFormat, blanking0);

    xyz_snapshot_rec xyz;
    output_settings_rec &o = output_settings;
    const output_settings_rec o0 = o;
    xyz_snapshot_take(&xyz);
    o.DataFormat = 1;
    o.xyzExtension = 2;
    o.ChainLines = !o.ChainLines;
    o.EntHdrFormat = 2;
    o.XYZFileHeader = !o.XYZFileHeader;
    xyz_snapshot_restore(xyz);
    EXPECT_EQ(o.DataFormat, o0.DataFormat);
    EXPECT_EQ(o.xyzExtension, o0.xyzExtension);
    EXPECT_EQ(o.ChainLines, o0.ChainLines);
    EXPECT_EQ(o.EntHdrFormat, o0.EntHdrFormat);
    EXPECT_EQ(o.XYZFileHeader, o0.XYZFileHeader);
}

TEST_F(SettingsRules, OkWritesItsKeysAndTheProjectionOnlyAsADefault)
{
    scratch_folder dir("settings_ok_keys");
    const std::string ini = dir.write("plandor.ini", "[Projection]\nProjection=-3\n[plndr]\nxCoordOffset=9.5\n");
    ASSERT_FALSE(ini.empty());
    const struct {
        const char *name;
        int support, proj_default, default_before, offset;
        const char *projection, *unit, *zone, *x_offset;
    } cases[] = {
        {"default off stays off", 1, 0, 0, 0, "-3", "14", "58", "9.5"},
        {"default on", 1, 1, 0, 1, "-2", "14", "58", "12.25"},
        {"default turned off", 1, 0, 1, 0, "0", "14", "58", "9.5"},
        {"no projections", 0, 1, 0, 0, "-3", "<none>", "<none>", "9.5"},
    };
    for (const auto &c : cases) {
        profile_reset();
        ASSERT_TRUE(write_text_file(ini, "[Projection]\nProjection=-3\n[plndr]\nxCoordOffset=9.5\n"));
        std::strcpy(ini_file_path, ini.c_str());
        projection_settings.SupportProjections = c.support;
        projection_settings.ProjDefault = c.proj_default;
        projection_settings.Projection = -2;
        projection_settings.Unit = 14;
        projection_settings.UTMZone = 58;
        geometry_settings.CoordsOffset = c.offset;
        geometry_settings.xCoordOffset = 12.25;
        geometry_settings.Degrees = 0;
        geometry_settings.UCS = 1;
        EXPECT_EQ(settings_write_ok_keys(c.default_before), 1) << c.name;
        EXPECT_EQ(ini_value(ini, "Projection", "Projection"), c.projection) << c.name;
        EXPECT_EQ(ini_value(ini, "Projection", "Unit"), c.unit) << c.name;
        EXPECT_EQ(ini_value(ini, "Projection", "UTMZone"), c.zone) << c.name;
        EXPECT_EQ(ini_value(ini, "Projection", "ProjDefault"),
                  c.support ? std::to_string(c.proj_default) : std::string("<none>"))
            << c.name;
        EXPECT_EQ(ini_value(ini, "plndr", "xCoordOffset"), c.x_offset) << c.name;
        EXPECT_EQ(ini_value(ini, "plndr", "CoordsOffset"), std::to_string(c.offset)) << c.name;
        EXPECT_EQ(ini_value(ini, "plndr", "Degrees"), "0") << c.name;
        EXPECT_EQ(ini_value(ini, "plndr", "UCS"), "1") << c.name;
        EXPECT_EQ(ini_value(ini, "plndr", "CloseUnclosedPolys"), "1") << c.name;
        EXPECT_EQ(ini_value(ini, "plndr", "MapUnfoundFontstoDefault"), "1") << c.name;
        EXPECT_EQ(ini_value(ini, "plndr", "BaseDir"), "0") << c.name;
    }
    ini_file_path[0] = '\0';
    EXPECT_EQ(settings_write_ok_keys(0), 0); // no settings file: nothing written, and said so
}

TEST_F(SettingsRules, OnlyShapefileOutputKeepsExplodedText)
{
    for (int format : {SAVE_SHAPEFILE, SAVE_BLANKING, SAVE_XYZ}) {
        output_settings.SaveFileType = format;
        text_settings.ExplodeTextMethod = 1;
        settings_force_text_method();
        EXPECT_EQ(text_settings.ExplodeTextMethod, format == SAVE_SHAPEFILE ? 1 : 0) << format;
    }
}

TEST_F(SettingsRules, DecimalPlacesAreAWholeNumberFromZeroToSixteen)
{
    const struct {
        const char *text;
        int ok, value;
    } cases[] = {
        {"0", 1, 0},    {"16", 1, 16},  {" 7 ", 1, 7},  {"007", 1, 7}, {"17", 0, 0},  {"abc", 0, 0},
        {"", 0, 0},     {"   ", 0, 0},  {"-1", 0, 0},   {"+3", 0, 0},  {"3.5", 0, 0}, {"12abc", 0, 0},
        {"4294967302", 0, 0},            // wraps to 6 in 32 bits: refused, never taken as 6
        {"99999999999999999999", 0, 0},
    };
    for (const auto &c : cases) {
        int value = -5;
        EXPECT_EQ(xyz_parse_decimal_places(c.text, &value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : -5) << '"' << c.text << '"';
    }
    EXPECT_EQ(xyz_parse_decimal_places(nullptr, nullptr), 0);
    EXPECT_STREQ(load_string(STR_DECIMAL_PLACES_RANGE), "Decimal Places must be in range 0-16");
}

TEST_F(SettingsRules, OffsetsAreFiniteNumbersOrKeepTheirValue)
{
    const struct {
        const char *text;
        int ok;
        double value;
    } cases[] = {
        {"12.5", 1, 12.5},     {" -3.25 ", 1, -3.25}, {"+7", 1, 7.0},  {"1e3", 1, 1000.0},
        {"0.000000", 1, 0.0},  {"", 0, 0},            {"  ", 0, 0},    {"abc", 0, 0},
        {"12abc", 0, 0},       {"1,5", 0, 0},         {"nan", 0, 0},   {"inf", 0, 0},
        {"-infinity", 0, 0},   {"1e999", 0, 0},       {"+", 0, 0},
    };
    for (const auto &c : cases) {
        double value = 42.0;
        EXPECT_EQ(settings_parse_offset(c.text, &value), c.ok) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 42.0) << '"' << c.text << '"';
    }
}

TEST_F(SettingsRules, ZoneNamesNumberEachHemisphereFromOne)
{
    const struct {
        int entry;
        const char *name;
    } cases[] = {{0, "01N"}, {58, "59N"}, {59, "60N"}, {60, "01S"}, {118, "59S"}, {119, "60S"}, {-1, ""}, {120, ""}};
    for (const auto &c : cases) {
        char name[4];
        utm_zone_name(c.entry, name);
        EXPECT_STREQ(name, c.name) << c.entry;
    }
}

TEST_F(SettingsRules, XyzExamplesComeFromTheStringRanges)
{
    const struct {
        int data_format, header, ent_hdr;
        xyz_example_rec expected;
    } cases[] = {
        {0, 1, 0, {224, {437, 440, 441, 442, 443, 444}, 500, {497, 501, 502, 503, 504, 0}}},
        {0, 0, 0, {224, {440, 441, 442, 443, 444, 0}, 500, {501, 502, 503, 504, 0, 0}}},
        {1, 1, 2, {225, {438, 445, 446, 447, 448, 449}, 513, {498, 518, 519, 520, 521, 0}}},
        {1, 0, 2, {225, {445, 446, 447, 448, 449, 0}, 513, {518, 519, 520, 521, 0, 0}}},
        {0, 1, 2, {224, {437, 440, 441, 442, 443, 444}, 513, {497, 514, 515, 516, 517, 0}}},
        {1, 0, 0, {225, {445, 446, 447, 448, 449, 0}, 500, {505, 506, 507, 508, 0, 0}}},
    };
    for (const auto &c : cases) {
        xyz_example_rec e;
        xyz_example_lines(c.data_format, c.header, c.ent_hdr, &e);
        const std::string name = std::to_string(c.data_format) + "/" + std::to_string(c.header) + "/" +
                                 std::to_string(c.ent_hdr);
        EXPECT_EQ(e.description, c.expected.description) << name;
        EXPECT_EQ(e.attrib_explanation, c.expected.attrib_explanation) << name;
        for (int i = 0; i < XYZ_EXAMPLE_LINES; ++i) {
            EXPECT_EQ(e.lines[i], c.expected.lines[i]) << name << " line " << i;
            EXPECT_EQ(e.attrib_lines[i], c.expected.attrib_lines[i]) << name << " attribute line " << i;
            // Every line shown has its text in the string table.
            if (e.lines[i]) {
                EXPECT_STRNE(load_string(e.lines[i]), "") << e.lines[i];
            }
            if (e.attrib_lines[i]) {
                EXPECT_STRNE(load_string(e.attrib_lines[i]), "") << e.attrib_lines[i];
            }
        }
    }
    // The header examples are the headers the XYZ writer puts first.
    EXPECT_STREQ(load_string(437), "_X,_Y,_Z");
    EXPECT_STREQ(load_string(498), "_DRAW,_X,_Y,_Z,LAYER,PEN,LINETYPE");
}

TEST_F(SettingsRules, TheZoneIsSuggestedOncePerDrawing)
{
    settings_rules_install();
    settings_rules_install(); // twice changes nothing: no hook ring
    EXPECT_EQ(settings_zone_suggestion_due(-3), 0); // not UTM
    EXPECT_EQ(settings_zone_suggestion_due(-2), 1);
    EXPECT_EQ(settings_zone_suggestion_due(-2), 0); // the same drawing keeps the user's zone
    EXPECT_EQ(settings_zone_suggestion_due(2), 0);  // the list position of UTM, same drawing
    ASSERT_NE(run_hooks.forget_drawing_selections, nullptr);
    run_hooks.forget_drawing_selections(); // another drawing
    EXPECT_EQ(settings_zone_suggestion_due(2), 1);

    projection_settings.UTMZone = 3;
    projection_settings.Unit = 7;
    settings_apply_zone_suggestion(1, 173, 1, 14, 0);
    EXPECT_EQ(projection_settings.UTMZone, 118); // "59S"
    EXPECT_EQ(projection_settings.Unit, 14);
    settings_apply_zone_suggestion(0, 0, 0, 1, 0); // no block on opening: both kept
    EXPECT_EQ(projection_settings.UTMZone, 118);
    EXPECT_EQ(projection_settings.Unit, 14);
    settings_apply_zone_suggestion(0, 0, 0, 1, 1); // no block after a change in the list: metres
    EXPECT_EQ(projection_settings.Unit, UNIT_METRES);
    projection_settings.UTMZone = -1;
    settings_prepare_zone();
    EXPECT_EQ(projection_settings.UTMZone, 0);
}

TEST_F(SettingsRules, UnitAndZoneTablesAnswerAsTheDialogNeeds)
{
    const struct {
        int longitude, southern, zone;
    } zones[] = {{173, 1, 118}, {-177, 0, 0}, {180, 0, 59}, {-190, 0, 0}};
    for (const auto &c : zones)
        EXPECT_EQ(utm_zone_index(c.longitude, c.southern), c.zone) << c.longitude;
    EXPECT_EQ(utm_central_meridian(58), 171);
    EXPECT_EQ(utm_central_meridian(118), 171);
    EXPECT_EQ(find_unit_index("us-ft"), 14);
    EXPECT_EQ(find_unit_index("furlong"), 1);
    char text[PROJECTION_ARG_SIZE];
    EXPECT_EQ(format_proj_units(14, text), 11);
    EXPECT_STREQ(text, "units=us-ft");
}

} // namespace
