// Tests of the attribute column tables: start values, the renames of the name sections, the type letters,
// the width and decimals rules, and the coordinate column sizes written back, on small settings files.
#include "core/attrib_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/profile.h"

namespace fs = std::filesystem;

namespace {

class AttribTablesTest : public ::testing::Test {
protected:
    fs::path dir;
    std::string ini;
    void SetUp() override {
        profile_reset();
        attrib_tables_reset();
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->name());
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        dir = fs::temp_directory_path() / ("plandor_attrib_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ini = (dir / "plandor.ini").string();
    }
    void TearDown() override {
        profile_reset();
        attrib_tables_reset();
        fs::remove_all(dir);
    }
    // Writes the settings file and reads every column section from it, in start-up order.
    void load(const std::string &text) {
        std::ofstream(ini, std::ios::binary) << text;
        profile_set_file(ini.c_str());
        read_standard_field_names();
        read_text_field_names();
        read_insert_field_names();
        read_field_types();
        read_field_widths();
        read_field_decimals();
    }
};

const attrib_field_def *find_column(const char *key) {
    static const struct {
        attrib_field_def *rows;
        int count;
    } tables[] = {{standard_attrib_table, STANDARD_ATTRIB_COUNT},
                  {text_attrib_table, TEXT_ATTRIB_COUNT},
                  {insert_attrib_table, INSERT_ATTRIB_COUNT},
                  {fill_attrib_table, FILL_ATTRIB_COUNT}};
    for (const auto &t : tables)
        for (int i = 0; i < t.count; i++)
            if (std::strcmp(t.rows[i].key, key) == 0)
                return &t.rows[i];
    return nullptr;
}

// With no column sections, integer columns read as floating point of 0 decimals (their default letter is
// N); every other column keeps its type, width and decimals.
TEST_F(AttribTablesTest, MissingSectionsTurnIntegerColumnsIntoFloatingPoint) {
    struct {
        const char *key;
        int type, width, decimals;
    } const cases[] = {
        {"ID", FIELD_DOUBLE, 10, 0},       {"COLOR", FIELD_DOUBLE, 4, 0},    {"RGB0", FIELD_DOUBLE, 4, 0},
        {"RGB2", FIELD_DOUBLE, 4, 0},      {"VJUST", FIELD_DOUBLE, 4, 0},    {"MP_FILLPEN", FIELD_DOUBLE, 4, 0},
        {"MP_RGB1", FIELD_DOUBLE, 4, 0},   {"LAYER", FIELD_CHARACTER, 32, 0}, {"THICKNESS", FIELD_DOUBLE, 6, 3},
        {"LENGTH", FIELD_DOUBLE, 20, 6},   {"TEXTSTRING", FIELD_CHARACTER, 254, 0},
        {"ELEVATION", FIELD_DOUBLE, 16, 0}, {"NAME", FIELD_CHARACTER, 32, 0},
    };
    load("[plndr]\nx=1\n");
    for (const auto &c : cases) {
        const attrib_field_def *f = find_column(c.key);
        ASSERT_NE(f, nullptr) << c.key;
        EXPECT_EQ(f->type, c.type) << c.key;
        EXPECT_EQ(f->width, c.width) << c.key;
        EXPECT_EQ(f->decimals, c.decimals) << c.key;
    }
    EXPECT_STREQ(standard_attrib_table[STD_XCOORD].name, "LONGITUDE");
    EXPECT_STREQ(standard_attrib_table[STD_YCOORD].full_name, "LATITUDE");
    EXPECT_STREQ(fill_attrib_table[FILL_PEN].name, "FILL_COLOR");
    EXPECT_EQ(text_attrib_table[TXT_TEXTSTRING].enabled, 1);
    EXPECT_EQ(text_attrib_table[TXT_STYLE].enabled, 0);
    EXPECT_EQ(standard_attrib_table[STD_ID].enabled, 0);
    EXPECT_STREQ(profile_section_name, "plndr");
}

// Only the first letter counts, in any case: S 0, I 1, N 2, B 3, anything else 0.
TEST_F(AttribTablesTest, TypeLettersDecideTheColumnType) {
    struct {
        const char *key, *value;
        int type;
    } const cases[] = {
        {"COLOR", "integer", FIELD_INTEGER}, {"LAYER", "x", FIELD_CHARACTER}, {"HANDLE", "B", FIELD_LOGICAL},
        {"THICKNESS", "s", FIELD_CHARACTER}, {"ID", "N", FIELD_DOUBLE},      {"MP_RGB0", "Int", FIELD_INTEGER},
        {"HEIGHT", "bool", FIELD_LOGICAL},   {"SCALE", "1", FIELD_CHARACTER},
    };
    std::string text = "[FieldType]\n";
    for (const auto &c : cases)
        text += std::string(c.key) + "=" + c.value + "\n";
    load(text);
    for (const auto &c : cases)
        EXPECT_EQ(find_column(c.key)->type, c.type) << c.key << "=" << c.value;
}

// Widths are kept in 1..254; numeric columns (as their type ends up) are at least 4 wide.
TEST_F(AttribTablesTest, WidthsAreBroughtIntoRange) {
    struct {
        const char *key, *type, *width;
        int expected;
    } const cases[] = {
        {"LAYER", "S", "0", 1},      {"COLOR", "I", "0", 4},     {"LENGTH", "N", "0", 4},
        {"LINETYPE", "S", "300", 254}, {"THICKNESS", "N", "-7", 4}, {"HANDLE", "B", "2", 2},
        {"ENTITY", "S", "abc", 1},   {"VJUST", "I", "", 4},      {"STYLE", "S", "254", 254},
    };
    std::string types = "[FieldType]\n", widths = "[FieldWidth]\n";
    for (const auto &c : cases) {
        types += std::string(c.key) + "=" + c.type + "\n";
        widths += std::string(c.key) + "=" + c.width + "\n";
    }
    load(types + widths);
    // A width that is not a number reads as 0, which becomes 1 for a character column.
    for (const auto &c : cases)
        EXPECT_EQ(find_column(c.key)->width, c.expected) << c.key << "=" << c.width;
}

// Decimals from the file are kept to what the width can hold (two characters for sign and point) and at
// most 16, so no value overflows its DBF field.
TEST_F(AttribTablesTest, DecimalsFitTheWidth) {
    struct {
        const char *key, *width, *decimals;
        int expected;
    } const cases[] = {
        {"LENGTH", "20", "8", 8},   {"XCOORD", "20", "-1", 0}, {"YCOORD", "20", "30", 16},
        {"THICKNESS", "6", "5", 4}, {"HEIGHT", "4", "3", 2},   {"ELEVATION", "16", "14", 14},
        {"ANGLE", "", "", 3},       {"LAYER", "1", "1", 0},
    };
    std::string widths = "[FieldWidth]\n", decimals = "[FieldDecPlaces]\n";
    for (const auto &c : cases) {
        widths += std::string(c.key) + "=" + c.width + "\n";
        decimals += std::string(c.key) + "=" + c.decimals + "\n";
    }
    load(widths + decimals);
    for (const auto &c : cases) {
        const attrib_field_def *f = find_column(c.key);
        EXPECT_EQ(f->decimals, c.expected) << c.key;
        EXPECT_LE(f->decimals, f->width - 2 < 0 ? 0 : f->width - 2) << c.key;
    }
}

// The name sections use their own keys (RED for RGB0, TEXT for TEXTSTRING); names are cut to 10
// characters, an empty value keeps the name, and the header name never changes.
TEST_F(AttribTablesTest, NameSectionsRenameColumns) {
    load("[StandardAttribs]\nRED=R\nRGB1=NOPE\nLAYER=LAYERNAME_TOO_LONG\nID=\nXCOORD=EAST\n"
         "[TextAttribs]\nTEXT=LABEL\nTEXTSTRING=NOPE\nVJUST=VA\n"
         "[BlockInsertAttribs]\nNAME=BLOCK\nSCALE=S\n");
    struct {
        const attrib_field_def *row;
        const char *name, *header;
    } const cases[] = {
        {&standard_attrib_table[STD_RGB0], "R", "RGB0"},
        {&standard_attrib_table[STD_RGB1], "RGB1", "RGB1"},
        {&standard_attrib_table[STD_LAYER], "LAYERNAME_", "LAYER"},
        {&standard_attrib_table[STD_ID], "ID", "ID"},
        {&standard_attrib_table[STD_XCOORD], "EAST", "LONGITUDE"},
        {&text_attrib_table[TXT_TEXTSTRING], "LABEL", "TEXTSTRING"},
        {&text_attrib_table[TXT_VJUST], "VA", "VJUST"},
        {&insert_attrib_table[INS_NAME], "BLOCK", "NAME"},
        {&insert_attrib_table[INS_SCALE], "S", "SCALE"},
        {&insert_attrib_table[INS_ROTATION], "ROTATION", "ROTATION"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(c.row->name, c.name) << c.row->key;
        EXPECT_STREQ(c.row->full_name, c.header) << c.row->key;
    }
}

// The coordinate columns' widths and decimals are written and read back; nothing else is written.
TEST_F(AttribTablesTest, CoordinateColumnSizesRoundTrip) {
    load("");
    standard_attrib_table[STD_ELEVATION].width = 12;
    standard_attrib_table[STD_ELEVATION].decimals = 2;
    standard_attrib_table[STD_XCOORD].width = 18;
    standard_attrib_table[STD_XCOORD].decimals = 9;
    standard_attrib_table[STD_LAYER].width = 40;
    write_coordinate_field_sizes();
    ASSERT_EQ(profile_flush(ini.c_str()), 1);
    profile_reset();
    attrib_tables_reset();
    profile_set_file(ini.c_str());
    read_field_widths();
    read_field_decimals();
    EXPECT_EQ(standard_attrib_table[STD_ELEVATION].width, 12);
    EXPECT_EQ(standard_attrib_table[STD_ELEVATION].decimals, 2);
    EXPECT_EQ(standard_attrib_table[STD_XCOORD].width, 18);
    EXPECT_EQ(standard_attrib_table[STD_XCOORD].decimals, 9);
    EXPECT_EQ(standard_attrib_table[STD_LENGTH].width, 20);
    EXPECT_EQ(standard_attrib_table[STD_LAYER].width, 32);
}

} // namespace
