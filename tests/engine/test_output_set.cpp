// Tests of the output file set: the files of the in-memory line mode and their removal, the column list's
// rules, XYZ columns without a table, the duplicate-name check and the clean-up after a failed creation.
#include "engine/output_set.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "spine_fixture.h"

namespace {

class OutputSetTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        output_settings.ShapeType = 3;
        derive_output_values();
    }
};

// Memory mode creates the two temporary tables beside the output, sends the record columns to the first,
// and removes both when closing unless tracing is on.
TEST_F(OutputSetTest, MemoryModeTemporaryTables) {
    for (int trace : {0, 1}) {
        SCOPED_TRACE(trace);
        diagnostic_settings.trace = trace;
        output_settings.TransInMemory = 1;
        std::string out = scratch_file("roads.shp");
        ASSERT_EQ(open_output_files(out.c_str()), 0);
        EXPECT_TRUE(path_exists(scratch_file("roads_tmp.dbf")));
        EXPECT_TRUE(path_exists(scratch_file("roads_tmp0.dbf")));
        EXPECT_TRUE(path_exists(scratch_file("roads.dbf")));
        ASSERT_NE(final_table, nullptr);
        ASSERT_NE(second_temp_table, nullptr);
        EXPECT_NE(record_table, final_table);
        ASSERT_GE(add_dbf_field(record_table, 0, "LAYER", "LAYER", FIELD_CHARACTER, 20, 0), 0);
        ASSERT_TRUE(DBFWriteStringAttribute(record_table, 0, 0, "X"));
        close_output_files();
        EXPECT_EQ(record_table, nullptr);
        EXPECT_EQ(path_exists(scratch_file("roads_tmp.dbf")), trace == 1);
        EXPECT_EQ(path_exists(scratch_file("roads_tmp0.dbf")), trace == 1);
        shapefile_contents c;
        std::string error;
        if (trace) {
            ASSERT_TRUE(read_dbf(scratch_file("roads_tmp.dbf"), c, error)) << error;
            EXPECT_EQ(c.values[0][0], "X");
        }
    }
}

// An output name without a three-letter extension keeps its name in the temporary tables.
TEST_F(OutputSetTest, TemporaryNamesFollowTheRealExtension) {
    output_settings.TransInMemory = 1;
    std::string out = scratch_file("a.b/roads.sh");
    platform_make_folder(scratch_file("a.b").c_str());
    ASSERT_EQ(open_output_files(out.c_str()), 0);
    EXPECT_TRUE(path_exists(scratch_file("a.b/roads_tmp.dbf")));
    close_output_files();
}

// Column rules, read back from the table.
TEST_F(OutputSetTest, ColumnWidthAndDecimalsRules) {
    struct {
        const char *name;
        int type, width, decimals;
        char letter;
        int expected_width, expected_decimals;
    } cases[] = {
        {"ZEROWIDTH", FIELD_CHARACTER, 0, 0, 'C', 40, 0},
        {"INTDEC", FIELD_INTEGER, 8, 3, 'N', 8, 0},
        {"DBL", FIELD_DOUBLE, 12, 3, 'N', 12, 3},
        {"TENCHARSXY", FIELD_CHARACTER, 5, 0, 'C', 5, 0},
    };
    output_settings.TransInMemory = 0;
    ASSERT_EQ(open_output_files(scratch_file("c.shp").c_str()), 0);
    for (int i = 0; i < 4; ++i) {
        const auto &k = cases[i];
        ASSERT_EQ(add_dbf_field(record_table, i, k.name, k.name, k.type, k.width, k.decimals), i) << k.name;
    }
    EXPECT_EQ(output_field_table[0].width, 40);
    EXPECT_EQ(output_field_table[1].decimals, 0);
    close_output_files();
    shapefile_contents c;
    std::string error;
    ASSERT_TRUE(read_dbf(scratch_file("c.dbf"), c, error)) << error;
    ASSERT_EQ(c.fields.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(c.fields[i].name, cases[i].name);
        EXPECT_EQ(c.fields[i].width, cases[i].expected_width) << cases[i].name;
        EXPECT_EQ(c.fields[i].decimals, cases[i].expected_decimals) << cases[i].name;
    }
    EXPECT_EQ(add_dbf_field(record_table, MAX_OUTPUT_COLUMNS, "OVER", "OVER", FIELD_INTEGER, 4, 0), -1);
}

// XYZ output records the columns and creates no table.
TEST_F(OutputSetTest, XyzColumnsWithoutTable) {
    output_settings.SaveFileType = SAVE_XYZ;
    EXPECT_EQ(add_dbf_field(nullptr, 3, "LAYER", "Layer name", FIELD_CHARACTER, 20, 0), 3);
    EXPECT_STREQ(output_field_table[3].full_name, "Layer name");
    EXPECT_EQ(output_field_table[3].dbf_index, 3);
}

// Names differing only in letter case: the message and -1; distinct names: 0.
TEST_F(OutputSetTest, DuplicateNamesIgnoringCase) {
    ASSERT_EQ(open_output_files(scratch_file("d.shp").c_str()), 0);
    add_dbf_field(record_table, 0, "LAYER", "LAYER", FIELD_CHARACTER, 10, 0);
    add_dbf_field(record_table, 1, "COLOR", "COLOR", FIELD_INTEGER, 4, 0);
    EXPECT_EQ(check_duplicate_dbf_fields(record_table), 0);
    add_dbf_field(record_table, 2, "Layer", "Layer", FIELD_CHARACTER, 10, 0);
    EXPECT_EQ(check_duplicate_dbf_fields(record_table), -1);
    ASSERT_EQ(recorded().message_boxes.size(), 1u);
    EXPECT_NE(recorded().message_boxes[0].find("'Layer'"), std::string::npos);
    close_output_files();
}

// A creation failure leaves every created table recorded, so closing leaves nothing open and no temporary
// table behind. A file of the set that cannot be replaced (here a folder in the final table's place) is
// found before any table is made, so no existing file is truncated; a folder that does not exist fails
// at the first table.
TEST_F(OutputSetTest, FailedCreationCleansUp) {
    output_settings.TransInMemory = 1;
    platform_make_folder(scratch_file("f.dbf").c_str());
    EXPECT_EQ(open_output_files(scratch_file("f.shp").c_str()), -1);
    EXPECT_EQ(record_table, nullptr);
    EXPECT_EQ(second_temp_table, nullptr);
    close_output_files();
    EXPECT_FALSE(path_exists(scratch_file("f_tmp.dbf")));
    EXPECT_FALSE(path_exists(scratch_file("f_tmp0.dbf")));
    EXPECT_NE(recorded().messages.find("f.dbf"), std::string::npos) << recorded().messages;

    EXPECT_EQ(open_output_files(scratch_file("missing/g.shp").c_str()), -1);
    close_output_files();
    EXPECT_EQ(record_table, nullptr);
    EXPECT_EQ(final_table, nullptr);
    EXPECT_EQ(shape_file_handle, nullptr);
    ASSERT_EQ(recorded().error_boxes.size(), 1u);
    EXPECT_NE(recorded().error_boxes[0].find("DBFCreate"), std::string::npos);
}

std::string whole_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a table and a polyline file of several megabytes, through either set of writers, reading back and
// rewriting early table records midway (whose bytes may still be on their way to the file), and gives what it
// read. The geometry file is only ever appended to, as a run does.
std::string write_large_set(DBFHandle table, const std::function<bool(const SHPObject *)> &write_shape,
                            const std::function<void()> &close_shapes) {
    std::string read;
    if (!table) return read;
    DBFAddField(table, "TEXT", FTString, 254, 0);
    DBFAddField(table, "VALUE", FTDouble, 12, 3);
    std::vector<double> x(20), y(20), z(20);
    for (int r = 0; r < 20000; ++r) {
        std::string text = "record " + std::to_string(r) + std::string(static_cast<size_t>(r % 200), '*');
        DBFWriteStringAttribute(table, r, 0, text.c_str());
        DBFWriteDoubleAttribute(table, r, 1, r * 0.125);
        for (int i = 0; i < 20; ++i) x[i] = r + i, y[i] = r - i * 0.5, z[i] = i;
        SHPObject *o = SHPCreateSimpleObject(SHPT_ARCZ, 20, x.data(), y.data(), z.data());
        if (!write_shape(o)) read += "write failed|";
        SHPDestroyObject(o);
        if (r % 5000 == 4999) {
            read += DBFReadStringAttribute(table, r - 4000, 0);
            read += "|";
            DBFWriteStringAttribute(table, r - 4500, 0, "rewritten");
        }
    }
    DBFClose(table);
    close_shapes();
    return read;
}

// The set's files, written a window at a time by a background thread, hold the very bytes shapelib's own
// stdio files hold after the same writes, reads and rewrites, and the reads in between see what was
// written.
TEST_F(OutputSetTest, BufferedFilesMatchShapelibsOwnFiles) {
    std::string ours = scratch_file("ours"), theirs = scratch_file("theirs");
    shp_stream *stream = create_shp_or_report((ours + ".shp").c_str(), SHPT_ARCZ);
    ASSERT_NE(stream, nullptr);
    std::string read_ours = write_large_set(
        create_dbf_or_report((ours + ".dbf").c_str()),
        [stream](const SHPObject *o) { return shp_stream_write_object(stream, o) >= 0; },
        [stream]() { shp_stream_close(stream); });
    SHPHandle shapes = SHPCreate(theirs.c_str(), SHPT_ARCZ);
    ASSERT_NE(shapes, nullptr);
    std::string read_theirs = write_large_set(
        DBFCreateEx((theirs + ".dbf").c_str(), "LDID/87"),
        [shapes](const SHPObject *o) { return SHPWriteObject(shapes, -1, const_cast<SHPObject *>(o)) >= 0; },
        [shapes]() { SHPClose(shapes); });
    EXPECT_EQ(read_ours, read_theirs);
    EXPECT_NE(read_ours.find("record 999*"), std::string::npos) << read_ours;
    for (const char *extension : {".dbf", ".shp", ".shx"}) {
        SCOPED_TRACE(extension);
        std::string a = whole_file(ours + extension), b = whole_file(theirs + extension);
        EXPECT_GT(a.size(), 100000u);
        EXPECT_TRUE(a == b) << "the buffered file differs from shapelib's";
    }
}

}  // namespace
