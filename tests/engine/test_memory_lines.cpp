// Tests of the lines kept in memory: written after the walk from the spill file, they are the same shapes,
// byte for byte, as the lines written during the walk in the direct mode, and the final table merged from
// the temporary tables holds the same values.
#include "engine/memory_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/attrib_layout.h"
#include "engine/attrib_values.h"
#include "spine_fixture.h"

namespace {

std::string file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A drawing of plain lines and polylines on a few layers, in 2D and 3D, negative and large coordinates.
dxf_builder lines_drawing() {
    dxf_builder b;
    b.add_layer("ROADS", 1);
    b.add_layer("RIVERS", 5);
    b.line(0, 0, 0, 10, 0, 0, "ROADS");
    b.line(-5.25, 3.5, 1.5, 7.125, -2.75, 9.0, "RIVERS");
    b.line(512345.678, 6543210.123, 100.0, 512400.5, 6543299.75, 120.25, "ROADS");
    b.lwpolyline({{0, 0, 0}, {3, 4, 0}, {6, 0, 0}, {9, 4, 0}}, false, "RIVERS");
    b.lwpolyline({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}}, true, "0");
    b.line(1e-9, -1e-9, 0, 2e-9, 3e-9, 0, "ROADS");
    return b;
}

class MemoryLinesTest : public SpineTest {
protected:
    // Converts the drawing in the direct mode and in the memory mode; expects the same three files.
    void expect_modes_agree(const dxf_builder &drawing, int shape_type, int three_d, const std::string &base,
                            int columns = TEST_COLUMNS, void (*settings)() = nullptr) {
        for (int memory : {0, 1}) {
            reset_all();
            if (settings) settings();
            attribute_settings.EntAttribs = columns;
            geometry_settings.ElimPoints = 0;
            geometry_settings.nPointsInForce = 0;
            output_settings.TransInMemory = memory;
            output_settings.flg3D = three_d;
            ASSERT_EQ(convert(drawing, shape_type, base + (memory ? "_mem.shp" : "_direct.shp")), 0);
        }
        for (const char *ext : {".shp", ".shx", ".dbf"}) {
            std::string direct = file_bytes(scratch_file(base + "_direct" + ext));
            std::string kept = file_bytes(scratch_file(base + "_mem" + ext));
            ASSERT_FALSE(direct.empty()) << ext;
            EXPECT_TRUE(direct == kept) << ext << " differs";
        }
    }
};

// Each line shape type, with and without Z: the memory mode's .shp, .shx and .dbf equal the direct mode's.
TEST_F(MemoryLinesTest, KeptLinesEqualTheLinesWrittenDirectly) {
    const struct {
        const char *name;
        int shape_type;
        int three_d;
    } cases[] = {
        {"PolyLine", 3, 0},   {"PolyLine 3D", 3, 1},   {"PolyLineZ", 13, 0},
        {"PolyLineZ 3D", 13, 1}, {"PolyLineM", 23, 0}, {"PolyLineM 3D", 23, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string base = std::string("t") + std::to_string(c.shape_type) + "_" + std::to_string(c.three_d);
        expect_modes_agree(lines_drawing(), c.shape_type, c.three_d, base);
        EXPECT_EQ(read_back(base + "_mem.shp").values.size(), 6u);
    }
}

// With a region, each clip mode treats kept lines as lines written at once: mode 1 splits a line at the
// region's edge (a line leaving and coming back becomes two parts, LENGTH the length inside), mode 2 keeps
// it whole, mode 3 drops it.
void region_mode_1() {
    area_settings.WholeArea = 0;
    area_settings.minx = area_settings.miny = 0;
    area_settings.maxx = area_settings.maxy = 10;
    area_settings.ClippingMethodLines = 1;
}
void region_mode_2() {
    region_mode_1();
    area_settings.ClippingMethodLines = 2;
}
void region_mode_3() {
    region_mode_1();
    area_settings.ClippingMethodLines = 3;
}

TEST_F(MemoryLinesTest, KeptLinesAreClippedLikeLinesWrittenDirectly) {
    dxf_builder b;
    b.line(5, 5, 0, 15, 5, 0);
    b.line(-5, 2, 1, 15, 2, 3);
    b.lwpolyline({{2, 5, 0}, {15, 5, 0}, {15, 8, 0}, {2, 8, 0}}, false);
    b.line(1, 1, 0, 9, 9, 0);
    b.line(20, 20, 0, 30, 30, 0);
    const struct {
        const char *name;
        void (*settings)();
        size_t records;
    } cases[] = {{"mode 1", region_mode_1, 4}, {"mode 2", region_mode_2, 4}, {"mode 3", region_mode_3, 1}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        for (int shape_type : {3, 13}) {
            std::string base = std::string("clip") + k.name[5] + "_" + std::to_string(shape_type);
            expect_modes_agree(b, shape_type, 1, base, TEST_COLUMNS, k.settings);
            shapefile_contents c = read_back(base + "_mem.shp");
            ASSERT_EQ(c.records.size(), k.records);
            if (k.settings != region_mode_1) continue;
            EXPECT_NEAR(c.records[0].max_bound[0], 10.0, 1e-12);
            EXPECT_NEAR(c.records[1].min_bound[0], 0.0, 1e-12);
            ASSERT_EQ(c.records[2].parts.size(), 2u);
            EXPECT_NEAR(std::stod(value(c, 2, "LENGTH")), 16.0, 1e-9);
        }
    }
}

// Values the direct mode writes as they are: a number too large for its column is left empty (not 0), and a
// layer name with leading blanks keeps them.
TEST_F(MemoryLinesTest, EmptyNumbersAndLeadingBlanksSurviveTheMerge) {
    dxf_builder b;
    b.add_layer("  LEADING", 1);
    b.line(0, 0, 1e30, 10, 0, 1e30, "  LEADING");
    b.line(0, 0, 0, 10, 5, 0, "0");
    expect_modes_agree(b, 13, 1, "odd");
    DBFHandle table = DBFOpen(scratch_file("odd_mem.dbf").c_str(), "rb");
    ASSERT_NE(table, nullptr);
    int elevation = DBFGetFieldIndex(table, "ELEVATION");
    int layer = DBFGetFieldIndex(table, "LAYER");
    ASSERT_GE(elevation, 0);
    ASSERT_GE(layer, 0);
    EXPECT_TRUE(DBFIsAttributeNULL(table, 0, elevation));
    EXPECT_FALSE(DBFIsAttributeNULL(table, 1, elevation));
    const char *row = static_cast<const char *>(DBFReadTuple(table, 0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row + table->panFieldOffset[layer], 9), "  LEADING");
    DBFClose(table);
}

// With the ID column alone the kept lines' table takes no values; the output is the same.
TEST_F(MemoryLinesTest, IdColumnAloneNeedsNoKeptValues) {
    expect_modes_agree(lines_drawing(), 3, 0, "ids", 1);
    shapefile_contents c = read_back("ids_mem.shp");
    ASSERT_EQ(c.values.size(), 6u);
    ASSERT_EQ(c.fields.size(), 1u);
    for (size_t r = 0; r < c.values.size(); ++r) EXPECT_EQ(c.values[r][0], std::to_string(r + 1));
}

// A polyline whose X values alone are more than the spill file takes in one block, between short lines.
TEST_F(MemoryLinesTest, LineLongerThanASpillBlock) {
    dxf_builder b;
    b.line(0, 0, 0, 1, 1, 1);
    std::vector<dxf_vertex> vertices;
    for (int i = 0; i < 140000; ++i) vertices.push_back({i * 0.5, (i % 7) * 1.25, 0});  // 1.1 MB of X
    b.lwpolyline(vertices, false);
    b.line(2, 2, 2, 3, 3, 3);
    expect_modes_agree(b, 13, 0, "long");
    shapefile_contents c = read_back("long_mem.shp");
    ASSERT_EQ(c.records.size(), 3u);
    EXPECT_EQ(c.records[1].parts[0].vertices.size(), 140000u);
}

// The temporary tables of a memory-mode output with the standard columns of the tests (texts, integers and
// numbers with decimals), filled with raw field texts, then merged.
class MergeTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        open_tables();
    }
    // Opens the output set (closing the one before) and lays out the record table.
    void open_tables() {
        output_set_reset();
        output_settings.ShapeType = 3;
        output_settings.TransInMemory = 1;
        derive_output_values();
        std::snprintf(output_file_path, PATH_SIZE, "%s", scratch_file("merged.shp").c_str());
        ASSERT_EQ(open_output_files(output_file_path), 0);
        ASSERT_GT(add_attribute_fields(record_table, 0, 0), 3);
    }
    // Writes row r of table from one raw text per column (padded or cut to the column by shapelib).
    static void write_raw_row(DBFHandle table, int r, const std::vector<std::string> &fields) {
        for (int f = 0; f < static_cast<int>(fields.size()); ++f)
            ASSERT_TRUE(DBFWriteAttributeDirectly(table, r, f, const_cast<char *>(fields[f].c_str())));
    }
    // A raw text of the column's width: right-aligned, or as given when left.
    static std::string field_text(DBFHandle table, int f, const std::string &text, bool left = false) {
        int width = 0;
        DBFGetFieldInfo(table, f, nullptr, &width, nullptr);
        if (static_cast<int>(text.size()) >= width) return text;
        std::string pad(width - text.size(), ' ');
        return left ? text + pad : pad + text;
    }
    // The row as the column-by-column copy writes it into reference: each value read from the source and
    // written again, the ID numbered.
    static void copy_by_column(DBFHandle source, int from, DBFHandle reference, int to, int id_column) {
        for (int f = 0; f < DBFGetFieldCount(reference); ++f) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = "";
            DBFFieldType type = DBFGetFieldInfo(reference, f, name, nullptr, nullptr);
            int s = DBFGetFieldIndex(source, name);
            if (f == id_column) {
                write_int_field(reference, to, f, to + 1);
            } else if (s < 0) {
                DBFWriteNULLAttribute(reference, to, f);
            } else if (type == FTString) {
                // The text as written, leading blanks kept.
                int width = 0;
                DBFGetFieldInfo(source, s, nullptr, &width, nullptr);
                std::string text(static_cast<const char *>(DBFReadTuple(source, from)) + source->panFieldOffset[s],
                                 static_cast<size_t>(width));
                text.erase(text.find_last_not_of(' ') == std::string::npos ? 0 : text.find_last_not_of(' ') + 1);
                DBFWriteStringAttribute(reference, to, f, text.empty() ? " " : text.c_str());
            } else if (DBFIsAttributeNULL(source, from, s)) {
                DBFWriteNULLAttribute(reference, to, f); // an empty number stays empty
            } else if (type == FTInteger) {
                write_int_field(reference, to, f, DBFReadIntegerAttribute(source, from, s));
            } else {
                DBFWriteDoubleAttribute(reference, to, f, DBFReadDoubleAttribute(source, from, s));
            }
        }
    }
    // A row of values as shapelib writes them into the table's columns, varied by n.
    static std::vector<std::string> plain_row(DBFHandle table, int n) {
        std::vector<std::string> row;
        for (int f = 0; f < DBFGetFieldCount(table); ++f) {
            int width = 0, decimals = 0;
            DBFFieldType type = DBFGetFieldInfo(table, f, nullptr, &width, &decimals);
            std::string number = std::to_string(n * 37 - 40 + f);
            if (decimals > 0) number += "." + std::string(decimals, static_cast<char>('1' + n % 9));
            row.push_back(type == FTString ? field_text(table, f, "LAYER " + std::to_string(n) + "/" + std::to_string(f), true)
                                           : field_text(table, f, number));
        }
        return row;
    }
    // Plain rows, and rows with one value that shapelib would write otherwise (a text with a leading space,
    // empty and null numbers, a left-aligned or zero-led number, "-0", too many digits), so that records
    // take both the whole-record copy and the per-column copy, each test of a value on its own.
    static std::vector<std::vector<std::string>> sample_rows(DBFHandle table) {
        struct special {
            std::string text;
            bool left;
        };
        const std::vector<special> texts = {{" LEADING", true}, {"", true}, {"X Y  ", true}, {"  ", true}};
        const std::vector<special> integers = {{"", false},    {"*****", false}, {"012", false}, {"-0", false},
                                               {"12", true},   {"-12", false},   {"0", false},   {"99999999999", false},
                                               {"1234567890", false}};
        const std::vector<special> fractions = {{"-0.", false},  {"", false},        {"***", false},
                                                {"01.5", false}, {"1.5", true},      {"1.5", false},
                                                {"1234567890123.4", false},          {"0.", false}};
        std::vector<std::vector<std::string>> rows;
        for (int n = 0; n < 3; ++n) rows.push_back(plain_row(table, n));
        for (int f = 0; f < DBFGetFieldCount(table); ++f) {
            int width = 0, decimals = 0;
            DBFFieldType type = DBFGetFieldInfo(table, f, nullptr, &width, &decimals);
            const std::vector<special> &values = type == FTString ? texts : decimals == 0 ? integers : fractions;
            for (const special &v : values) {
                std::string text = v.text;
                // A fraction ending in '.' takes the column's decimals; "1.5" keeps too few.
                if (decimals > 0 && !text.empty() && text.back() == '.') text += std::string(decimals, '0');
                if (decimals > 0 && text.size() > 8 && text.find('.') != std::string::npos)
                    text += std::string(decimals - 1, '0');
                std::vector<std::string> row = plain_row(table, static_cast<int>(rows.size()));
                row[f] = field_text(table, f, text, v.left);
                rows.push_back(row);
            }
        }
        return rows;
    }
    // Lays out second_temp_table with the record table's columns in the order of names.
    static void lay_out_kept_table(const std::vector<std::string> &names) {
        for (const std::string &name : names) {
            int f = DBFGetFieldIndex(record_table, name.c_str());
            ASSERT_GE(f, 0) << name;
            int width = 0, decimals = 0;
            DBFGetFieldInfo(record_table, f, nullptr, &width, &decimals);
            ASSERT_GE(DBFAddNativeFieldType(second_temp_table, name.c_str(), DBFGetNativeFieldType(record_table, f),
                                            width, decimals),
                      0);
        }
    }
    // Merges, closes, and checks the final table against the column-by-column reference, record by record.
    void merge_and_compare(const std::vector<std::vector<std::string>> &walk_rows,
                           const std::vector<std::vector<std::string>> &kept_rows) {
        for (size_t r = 0; r < walk_rows.size(); ++r) write_raw_row(record_table, static_cast<int>(r), walk_rows[r]);
        for (size_t r = 0; r < kept_rows.size(); ++r)
            write_raw_row(second_temp_table, static_cast<int>(r), kept_rows[r]);
        records_written = static_cast<int>(walk_rows.size());
        kept_lines.kept = static_cast<int>(kept_rows.size());
        ASSERT_EQ(merge_attribute_tables(), 0);
        // The reference: a table of the final layout filled column by column from the same sources.
        DBFHandle reference = DBFCreate(scratch_file("reference.dbf").c_str());
        ASSERT_NE(reference, nullptr);
        for (int f = 0; f < DBFGetFieldCount(final_table); ++f) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = "";
            int width = 0, decimals = 0;
            DBFGetFieldInfo(final_table, f, name, &width, &decimals);
            ASSERT_GE(DBFAddNativeFieldType(reference, name, DBFGetNativeFieldType(final_table, f), width, decimals), 0);
        }
        int id_column = DBFGetFieldIndex(final_table, "ID");
        ASSERT_GE(id_column, 0);
        int walk = static_cast<int>(walk_rows.size());
        for (int r = 0; r < walk; ++r) copy_by_column(record_table, r, reference, r, id_column);
        for (size_t j = 0; j < kept_rows.size(); ++j)
            copy_by_column(second_temp_table, static_cast<int>(j), reference, walk + static_cast<int>(j), id_column);
        DBFClose(reference);
        kept_lines.kept = 0;
        close_output_files();
        DBFHandle merged = DBFOpen(scratch_file("merged.dbf").c_str(), "rb");
        reference = DBFOpen(scratch_file("reference.dbf").c_str(), "rb");
        ASSERT_NE(merged, nullptr);
        ASSERT_NE(reference, nullptr);
        ASSERT_EQ(DBFGetRecordCount(merged), DBFGetRecordCount(reference));
        ASSERT_EQ(DBFGetRecordCount(merged), static_cast<int>(walk_rows.size() + kept_rows.size()));
        ASSERT_EQ(merged->nRecordLength, reference->nRecordLength);
        for (int r = 0; r < DBFGetRecordCount(merged); ++r) {
            std::string a(static_cast<const char *>(DBFReadTuple(merged, r)), merged->nRecordLength);
            std::string b(static_cast<const char *>(DBFReadTuple(reference, r)), reference->nRecordLength);
            EXPECT_EQ(a, b) << "record " << r;
        }
        DBFClose(merged);
        DBFClose(reference);
    }
};

// Same layouts: records copied whole where their values allow it, column by column where not; either way
// the final records are those of the column-by-column copy, with the ID numbered through both tables.
TEST_F(MergeTest, WholeRecordsEqualTheColumnByColumnCopy) {
    ASSERT_GT(add_attribute_fields(second_temp_table, 0, 0), 3);
    merge_and_compare(sample_rows(record_table), sample_rows(second_temp_table));
}

// The kept lines' table with other layouts: column by column, by name (a missing column left empty).
TEST_F(MergeTest, OtherLayoutsAreCopiedByColumnName) {
    const struct {
        const char *name;
        std::vector<std::string> columns;
    } cases[] = {
        {"two text columns of one width swapped", {"ID", "ENTITY", "COLOR", "HANDLE", "LAYER", "ELEVATION", "LENGTH"}},
        {"a column missing", {"ID", "LAYER", "COLOR", "ENTITY", "ELEVATION", "LENGTH"}},
        {"no ID column", {"LAYER", "COLOR", "HANDLE", "ENTITY", "ELEVATION", "LENGTH"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open_tables();
        lay_out_kept_table(c.columns);
        merge_and_compare(sample_rows(record_table), sample_rows(second_temp_table));
    }
}

}  // namespace
