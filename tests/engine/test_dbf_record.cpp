// Tests of the record writer of the attribute tables: a table written through the value writers (which put
// the bytes straight into the current record) against the same table written through shapelib's own field
// writers, byte for byte, while open and after the close; the empty values of every column kind; the column
// layout against DBFGetFieldInfo; and the records and columns a table does not have.
#include "engine/dbf_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/settings.h"
#include "engine/attrib_values.h"
#include "support/scratch.h"

namespace {

// The columns of the test table: a kind of every type, narrow and wide, with and without decimals.
struct column_def {
    const char *name;
    char native;
    int width, decimals;
};
const column_def columns[] = {
    {"NAME", 'C', 8, 0},   {"TEXT", 'C', 254, 0}, {"ID", 'N', 10, 0},  {"COLOR", 'N', 3, 0},
    {"ELEV", 'N', 12, 3},  {"RATIO", 'F', 7, 2},  {"WHEN", 'D', 8, 0}, {"FLAG", 'L', 1, 0},
    {"WIDE", 'N', 19, 11}, {"MEMO", 'M', 10, 0},
};
enum { NAME, TEXT, ID, COLOR, ELEV, RATIO, WHEN, FLAG, WIDE, MEMO };

// One write: through which writer, into which record and column, and the value.
enum write_kind { INT, DOUBLE, STRING, EMPTY };
struct write_case {
    int record, column;
    write_kind kind;
    double number;       // the value of INT and DOUBLE
    const char *text;    // the value of STRING
    int fits;            // the number fits its column (else the writers leave it empty)
    const char *stored;  // STRING: the text shapelib is handed (cut to the column as the writers cut it)
};

// Every kind of value in every kind of column, records in order, then back to an earlier record.
const write_case cases[] = {
    {0, NAME, STRING, 0, "ROADS", 1, "ROADS"},
    {0, TEXT, STRING, 0, "", 1, ""},
    {0, ID, INT, 1, nullptr, 1, nullptr},
    {0, COLOR, INT, 256, nullptr, 1, nullptr},
    {0, ELEV, DOUBLE, -12.3456, nullptr, 1, nullptr},
    {0, RATIO, DOUBLE, 99.995, nullptr, 1, nullptr},
    {0, WHEN, DOUBLE, 20261219, nullptr, 1, nullptr},
    {0, FLAG, STRING, 0, "T", 1, "T"},
    {0, WIDE, DOUBLE, 1.0 / 3.0, nullptr, 1, nullptr},
    {0, MEMO, STRING, 0, "memo", 1, "memo"},
    // Too long: cut to the width, and before an escape the cut would break.
    {1, NAME, STRING, 0, "TOO LONG A NAME", 1, "TOO LONG"},
    {1, NAME, STRING, 0, "AB\\U+00E9CD", 1, "AB"},
    {1, TEXT, STRING, 0, "\xc3\xa9t\xc3\xa9 \\U+00B0 \"quoted\", with a comma", 1,
     "\xc3\xa9t\xc3\xa9 \\U+00B0 \"quoted\", with a comma"},
    // Negative numbers, and numbers that do not fit (left empty, never cut off).
    {1, ID, INT, -123456789, nullptr, 1, nullptr},
    {1, COLOR, INT, -100, nullptr, 0, nullptr},
    {1, COLOR, INT, 1000, nullptr, 0, nullptr},
    {1, ELEV, DOUBLE, 1e9, nullptr, 0, nullptr},
    {1, ELEV, DOUBLE, -0.0005, nullptr, 1, nullptr},
    {1, RATIO, DOUBLE, -99.99, nullptr, 1, nullptr},
    {1, RATIO, INT, 1234, nullptr, 1, nullptr},
    {1, WIDE, INT, -2147483647, nullptr, 0, nullptr},
    // Numbers into character columns are written as their text.
    {1, MEMO, INT, 42, nullptr, 1, "42"},
    {2, NAME, DOUBLE, 2.5, nullptr, 1, "2.5"},
    {2, FLAG, STRING, 0, "x", 1, "x"},
    {2, ID, EMPTY, 0, nullptr, 1, nullptr},
    {2, NAME, EMPTY, 0, nullptr, 1, nullptr},
    {2, WHEN, EMPTY, 0, nullptr, 1, nullptr},
    {2, FLAG, EMPTY, 0, nullptr, 1, nullptr},
    {2, RATIO, EMPTY, 0, nullptr, 1, nullptr},
    {3, TEXT, STRING, 0, "a record of one column", 1, "a record of one column"},
    // Back to earlier records: a value replaced, the record's other values kept.
    {1, NAME, STRING, 0, "AGAIN", 1, "AGAIN"},
    {0, ID, INT, 7, nullptr, 1, nullptr},
    {4, NAME, STRING, 0, "APPENDED", 1, "APPENDED"},
    {3, COLOR, INT, 5, nullptr, 1, nullptr},
};

// Writes the case through shapelib's own field writers, as the value writers did before they wrote into
// the record. 1 when shapelib took the value.
int shapelib_write(DBFHandle table, const write_case &c) {
    if (c.kind == EMPTY || ((c.kind == INT || c.kind == DOUBLE) && !c.fits && !c.stored))
        return DBFWriteNULLAttribute(table, c.record, c.column);
    if (c.stored) return DBFWriteStringAttribute(table, c.record, c.column, c.stored);
    if (c.kind == INT) return DBFWriteIntegerAttribute(table, c.record, c.column, static_cast<int>(c.number));
    return DBFWriteDoubleAttribute(table, c.record, c.column, c.number);
}

// Writes the case through the value writers (an empty value through the record writer).
int our_write(DBFHandle table, const write_case &c) {
    switch (c.kind) {
    case INT: return write_int_field(table, c.record, c.column, static_cast<int>(c.number));
    case DOUBLE: return write_double_field(table, c.record, c.column, c.number);
    case STRING: return write_string_field(table, c.record, c.column, c.text);
    default: return dbf_put_null(table, c.record, c.column);
    }
}

class DbfRecordTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        attrib_values_reset();
        output_settings.SaveFileType = SAVE_SHAPEFILE;
    }
    // A new table with the test columns.
    DBFHandle create(const std::string &name) {
        DBFHandle table = DBFCreateEx(scratch_file(name).c_str(), "LDID/87");
        EXPECT_NE(table, nullptr);
        if (!table) return nullptr;
        for (const column_def &c : columns)
            EXPECT_GE(DBFAddNativeFieldType(table, c.name, c.native, c.width, c.decimals), 0) << c.name;
        return table;
    }
    std::string file_bytes(const std::string &name) {
        std::string bytes;
        EXPECT_TRUE(read_text_file(scratch_file(name), bytes)) << name;
        return bytes;
    }
};

TEST_F(DbfRecordTest, ColumnLayoutIsShapelibs) {
    DBFHandle table = create("layout.dbf");
    ASSERT_NE(table, nullptr);
    int offset = 1;
    for (int i = 0; i < static_cast<int>(std::size(columns)); ++i) {
        SCOPED_TRACE(columns[i].name);
        dbf_column c;
        ASSERT_EQ(dbf_column_of(table, i, &c), 1);
        int width = -1, decimals = -1;
        EXPECT_EQ(c.type, DBFGetFieldInfo(table, i, nullptr, &width, &decimals));
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.decimals, decimals);
        EXPECT_EQ(c.native, DBFGetNativeFieldType(table, i));
        EXPECT_EQ(c.offset, offset);
        offset += width;
    }
    dbf_column none;
    EXPECT_EQ(dbf_column_of(table, -1, &none), 0);
    EXPECT_EQ(dbf_column_of(table, static_cast<int>(std::size(columns)), &none), 0);
    EXPECT_EQ(none.type, FTInvalid);
    DBFClose(table);
}

// The same writes through both paths: every record reads the same while the tables are open (the current
// record included), and the closed files are the same bytes (header, record count, end mark).
TEST_F(DbfRecordTest, WritersMakeTheTableShapelibsWritersMake) {
    DBFHandle ours = create("ours.dbf");
    DBFHandle theirs = create("theirs.dbf");
    ASSERT_TRUE(ours && theirs);
    int number = 0;
    for (const write_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << ++number << " record " << c.record << " column "
                                        << columns[c.column].name);
        EXPECT_EQ(our_write(ours, c), 1);
        EXPECT_EQ(shapelib_write(theirs, c), 1);
        ASSERT_EQ(DBFGetRecordCount(ours), DBFGetRecordCount(theirs));
        // Read back at once: the record just written is shapelib's current record.
        const char *a = DBFReadTuple(ours, c.record);
        std::string our_record(a ? a : "", a ? static_cast<size_t>(ours->nRecordLength) : 0);
        const char *b = DBFReadTuple(theirs, c.record);
        std::string their_record(b ? b : "", b ? static_cast<size_t>(theirs->nRecordLength) : 0);
        EXPECT_EQ(our_record, their_record);
    }
    for (int r = 0; r < DBFGetRecordCount(theirs); ++r) {
        const char *a = DBFReadTuple(ours, r);
        const char *b = DBFReadTuple(theirs, r);
        ASSERT_TRUE(a && b) << r;
        EXPECT_EQ(std::string(a, ours->nRecordLength), std::string(b, theirs->nRecordLength)) << r;
    }
    // The values that did not fit were counted.
    EXPECT_EQ(values_not_fitting, 4);
    DBFClose(ours);
    DBFClose(theirs);
    std::string a = file_bytes("ours.dbf"), b = file_bytes("theirs.dbf");
    EXPECT_GT(a.size(), 32u * std::size(columns));
    EXPECT_EQ(a, b);
}

// A record beyond the next new one, or a column the table does not have, is refused and the table keeps
// what it had.
TEST_F(DbfRecordTest, RecordsAndColumnsOutsideTheTableAreRefused) {
    DBFHandle ours = create("refused.dbf");
    DBFHandle theirs = create("kept.dbf");
    ASSERT_TRUE(ours && theirs);
    EXPECT_EQ(write_int_field(ours, 0, ID, 1), 1);
    EXPECT_EQ(DBFWriteIntegerAttribute(theirs, 0, ID, 1), 1);
    const struct {
        int record, column;
    } outside[] = {{2, ID}, {-1, ID}, {0, -1}, {0, static_cast<int>(std::size(columns))}, {1, 99}};
    for (const auto &o : outside) {
        SCOPED_TRACE(testing::Message() << o.record << " " << o.column);
        EXPECT_EQ(write_int_field(ours, o.record, o.column, 5), 0);
        EXPECT_EQ(write_double_field(ours, o.record, o.column, 5.5), 0);
        EXPECT_EQ(write_string_field(ours, o.record, o.column, "X"), 0);
        EXPECT_EQ(dbf_put_null(ours, o.record, o.column), 0);
        EXPECT_EQ(dbf_put_text(ours, o.record, o.column, "X", 1), 0);
        EXPECT_EQ(dbf_put_right_aligned(ours, o.record, o.column, "5", 1), 0);
        EXPECT_EQ(DBFGetRecordCount(ours), 1);
    }
    EXPECT_EQ(dbf_record_bytes(ours, 2), nullptr);
    EXPECT_EQ(dbf_record_bytes(nullptr, 0), nullptr);
    // Bytes wider than the column are refused whole, never cut.
    EXPECT_EQ(dbf_put_right_aligned(ours, 0, COLOR, "1000", 4), 0);
    DBFClose(ours);
    DBFClose(theirs);
    EXPECT_EQ(file_bytes("refused.dbf"), file_bytes("kept.dbf"));
}

// Numbers of every count of decimals come out as printf's correctly rounded digits (which shapelib writes):
// halves and near-halves of every place, thirds, negative numbers and negative zero, large and tiny values.
// A number printf writes wider than its column is left empty.
TEST_F(DbfRecordTest, NumbersAreShapelibsDigitsAtEveryPlace) {
    DBFHandle ours = DBFCreateEx(scratch_file("numbers.dbf").c_str(), "LDID/87");
    DBFHandle theirs = DBFCreateEx(scratch_file("printf.dbf").c_str(), "LDID/87");
    ASSERT_TRUE(ours && theirs);
    const struct {
        int width, decimals;
    } layout[] = {{20, 0}, {20, 1}, {20, 2}, {20, 3}, {20, 4}, {20, 5}, {20, 6}, {24, 9}, {8, 3}, {12, 11}};
    for (const auto &l : layout) {
        char name[12];
        std::snprintf(name, sizeof name, "N%d_%d", l.width, l.decimals);
        ASSERT_GE(DBFAddField(ours, name, FTDouble, l.width, l.decimals), 0);
        ASSERT_GE(DBFAddField(theirs, name, FTDouble, l.width, l.decimals), 0);
    }
    std::vector<double> values = {0.5,    1.5,         2.5,    -2.5,   0.125,  0.375,      4.35,  1.005,
                                  2.675,  1e14 + 0.5,  1e15,   9.9995, 99.995, 123456.789, 1e-7,  -0.0,
                                  5e-324, 999999.9995, 0.0005, 0.0015, -1.0 / 3, 2.0 / 3, 1e300, -1e-300};
    for (int k = -2000; k <= 2000; k += 7) {
        values.push_back(k / 1000.0);
        values.push_back(k * 0.0005);
        values.push_back(k / 3.0);
        values.push_back(k * 1.1e-4 + 0.05);
        values.push_back(std::nextafter(k + 0.5, 1e9));
        values.push_back(std::nextafter(k / 8.0, -1e9));
    }
    int unfitting = 0;
    for (size_t r = 0; r < values.size(); ++r) {
        for (int f = 0; f < static_cast<int>(std::size(layout)); ++f) {
            SCOPED_TRACE(testing::Message() << values[r] << " column " << f);
            char text[400];
            int length = std::snprintf(text, sizeof text, "%.*f", layout[f].decimals, values[r]);
            int fits = length <= layout[f].width;
            unfitting += !fits;
            EXPECT_EQ(write_double_field(ours, static_cast<int>(r), f, values[r]), 1);
            EXPECT_TRUE(fits ? DBFWriteDoubleAttribute(theirs, static_cast<int>(r), f, values[r])
                             : DBFWriteNULLAttribute(theirs, static_cast<int>(r), f));
        }
        const char *a = DBFReadTuple(ours, static_cast<int>(r));
        const char *b = DBFReadTuple(theirs, static_cast<int>(r));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(std::string(a, ours->nRecordLength), std::string(b, theirs->nRecordLength)) << values[r];
    }
    EXPECT_GT(unfitting, 0);
    EXPECT_EQ(values_not_fitting, unfitting);
    DBFClose(ours);
    DBFClose(theirs);
    EXPECT_EQ(file_bytes("numbers.dbf"), file_bytes("printf.dbf"));
}

// Integers in number columns of every width a record writer formats itself (1 to 32 bytes, 'N' and 'F'
// without decimals) and beside them the kinds that go through shapelib (wider, with decimals, dates,
// characters, logicals): each value, the widest and narrowest ints among them, comes out as shapelib's
// DBFWriteIntegerAttribute writes it, or empty where its digits are wider than the column. Earlier
// records are then rewritten; the files are the same bytes after the close.
TEST_F(DbfRecordTest, IntegersAreShapelibsDigitsInEveryColumnWidth) {
    DBFHandle ours = DBFCreateEx(scratch_file("ints.dbf").c_str(), "LDID/87");
    DBFHandle theirs = DBFCreateEx(scratch_file("shapelib_ints.dbf").c_str(), "LDID/87");
    ASSERT_TRUE(ours && theirs);
    std::vector<column_def> layout;
    for (int width : {1, 2, 3, 4, 5, 9, 10, 11, 12, 19, 32, 33}) layout.push_back({"N", 'N', width, 0});
    layout.push_back({"F", 'F', 11, 0});
    layout.push_back({"F", 'F', 4, 0});
    layout.push_back({"D", 'N', 12, 2});
    layout.push_back({"W", 'D', 8, 0});
    layout.push_back({"C", 'C', 5, 0});
    layout.push_back({"L", 'L', 1, 0});
    for (size_t f = 0; f < layout.size(); ++f) {
        std::string name = layout[f].name + std::to_string(f);
        ASSERT_GE(DBFAddNativeFieldType(ours, name.c_str(), layout[f].native, layout[f].width, layout[f].decimals), 0);
        ASSERT_GE(DBFAddNativeFieldType(theirs, name.c_str(), layout[f].native, layout[f].width, layout[f].decimals),
                  0);
    }
    const int values[] = {0,         7,           -7,          9,          10,          -10,        99,
                          100,       -99,         12345,       -12345,     99999999,    100000000,  -100000000,
                          999999999, -999999999,  1000000000,  2147483647, -2147483647, INT32_MIN,  20261219};
    int unfitting = 0;
    // Every value into every column, a record each, then records 3 and 0 rewritten with other values.
    auto write_row = [&](int r, int value) {
        for (int f = 0; f < static_cast<int>(layout.size()); ++f) {
            SCOPED_TRACE(testing::Message() << "record " << r << " value " << value << " column " << f);
            const column_def &c = layout[f];
            bool as_text = c.native == 'C' || c.native == 'L';
            char text[64];
            int length = std::snprintf(text, sizeof text, "%d", value);
            if (c.decimals > 0) length += 1 + c.decimals;
            bool fits = as_text || length <= c.width;
            unfitting += !fits;
            EXPECT_EQ(write_int_field(ours, r, f, value), 1);
            if (as_text) {
                std::string cut(text, std::min(std::strlen(text), static_cast<size_t>(c.width)));
                EXPECT_TRUE(DBFWriteStringAttribute(theirs, r, f, cut.c_str()));
            } else {
                EXPECT_TRUE(fits ? DBFWriteIntegerAttribute(theirs, r, f, value) : DBFWriteNULLAttribute(theirs, r, f));
            }
        }
        const char *a = DBFReadTuple(ours, r);
        std::string mine(a ? a : "", a ? static_cast<size_t>(ours->nRecordLength) : 0);
        const char *b = DBFReadTuple(theirs, r);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(mine, std::string(b, theirs->nRecordLength)) << "record " << r;
    };
    int r = 0;
    for (int value : values) write_row(r++, value);
    write_row(3, -3);
    write_row(0, 2147483647);
    EXPECT_GT(unfitting, 0);
    EXPECT_EQ(values_not_fitting, unfitting);
    DBFClose(ours);
    DBFClose(theirs);
    EXPECT_EQ(file_bytes("ints.dbf"), file_bytes("shapelib_ints.dbf"));
}

// Hooks whose writes fail once a count of them has been made, and whose error hook keeps the messages.
int writes_left = 0;
std::string error_messages;
SAOffset counted_write(void *p, SAOffset size, SAOffset count, SAFile file) {
    if (writes_left-- <= 0) return 0;
    return static_cast<SAOffset>(std::fwrite(p, static_cast<size_t>(size), static_cast<size_t>(count),
                                             reinterpret_cast<std::FILE *>(file)));
}
void keep_error(const char *message) { error_messages += std::string(message) + "\n"; }
SAHooks *failing_hooks() {
    static SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FWrite = counted_write;
    hooks.Error = keep_error;
    return &hooks;
}

// A record that cannot be written out fails the write that moves on from it, with shapelib's message, just
// where shapelib's own writers fail: the writers' results and the messages are the same for a failure at
// every write of the file (the header, each record, the end mark). So for an int and a text column, and for a
// column wide enough for any int (whose digits go straight into the record) beside one of one byte, where
// most numbers are left empty.
TEST_F(DbfRecordTest, AFailedRecordWriteFailsWhereShapelibsWritersFail) {
    struct row_writer {
        const char *name;
        void (*add_fields)(DBFHandle table);
        std::string (*write_row)(DBFHandle table, int r, bool shapelib); // the two writers' results
    };
    const row_writer cases[] = {
        {"an int and a text",
         [](DBFHandle table) {
             ASSERT_GE(DBFAddField(table, "ID", FTInteger, 6, 0), 0);
             ASSERT_GE(DBFAddField(table, "NAME", FTString, 5, 0), 0);
         },
         [](DBFHandle table, int r, bool shapelib) {
             int ok = shapelib ? DBFWriteIntegerAttribute(table, r, 0, r) : write_int_field(table, r, 0, r);
             int named = shapelib ? DBFWriteStringAttribute(table, r, 1, "AB") : write_string_field(table, r, 1, "AB");
             return std::to_string(ok) + std::to_string(named);
         }},
        {"a wide and a one-byte number",
         [](DBFHandle table) {
             ASSERT_GE(DBFAddNativeFieldType(table, "ID", 'N', 11, 0), 0);
             ASSERT_GE(DBFAddNativeFieldType(table, "ONE", 'N', 1, 0), 0);
         },
         [](DBFHandle table, int r, bool shapelib) {
             int value = r * 7 - 20;
             int ok = shapelib ? DBFWriteIntegerAttribute(table, r, 0, value) : write_int_field(table, r, 0, value);
             bool fits = value >= 0 && value <= 9;
             int one = shapelib ? (fits ? DBFWriteIntegerAttribute(table, r, 1, value) : DBFWriteNULLAttribute(table, r, 1))
                                : write_int_field(table, r, 1, value);
             return std::to_string(ok) + std::to_string(one);
         }},
    };
    for (const row_writer &c : cases) {
        SCOPED_TRACE(c.name);
        for (int failing = 0; failing < 12; ++failing) {
            SCOPED_TRACE(failing);
            std::string results[2], messages[2];
            for (int path = 0; path < 2; ++path) {
                DBFHandle table = DBFCreateLL(scratch_file(path ? "theirs.dbf" : "ours.dbf").c_str(), "LDID/87",
                                              failing_hooks());
                ASSERT_NE(table, nullptr);
                c.add_fields(table);
                writes_left = failing;
                error_messages.clear();
                for (int r = 0; r < 6; ++r) results[path] += c.write_row(table, r, path == 1) + " ";
                messages[path] = error_messages;
                writes_left = 1000;
                DBFClose(table);
            }
            EXPECT_EQ(results[0], results[1]);
            EXPECT_EQ(messages[0], messages[1]);
        }
        EXPECT_NE(error_messages.find("Failure writing DBF record"), std::string::npos);
    }
}

}  // namespace
