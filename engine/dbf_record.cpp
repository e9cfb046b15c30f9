// Record writer of the attribute tables.
//
// shapelib's field writers each check the record, load or append it, measure and copy the value, and look
// the column up again: on a large drawing with a dozen columns a record, those calls were the heaviest step
// of the run's main thread. Here a record is made current once (a new one appended and the previous one
// written out as shapelib does it, an earlier one loaded by shapelib) and the values go straight into the
// handle's record buffer, at the offsets shapelib keeps for the columns. The bytes live in the handle
// itself, so every later shapelib call on the table (a read, a rewrite, the close) sees them as if shapelib
// had written them: nothing of ours is pending that a reader or a close could miss.
#include "engine/dbf_record.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Writes the table's current record out when it has changed, as shapelib does before it moves to another
// record: at its place in the file, with the end-of-file mark after it when it is the last record. 1, or 0
// after shapelib's error hook was told.
static int flush_current_record(DBFHandle table) {
    if (!table->bCurrentRecordModified || table->nCurrentRecord < 0) return 1;
    table->bCurrentRecordModified = 0;
    SAOffset offset = static_cast<SAOffset>(table->nRecordLength) * static_cast<SAOffset>(table->nCurrentRecord) +
                      static_cast<SAOffset>(table->nHeaderLength);
    if (table->sHooks.FSeek(table->fp, offset, 0) != 0 ||
        table->sHooks.FWrite(table->pszCurrentRecord, static_cast<SAOffset>(table->nRecordLength), 1, table->fp) !=
            1) {
        char text[64];
        std::snprintf(text, sizeof text, "Failure writing DBF record %d.", table->nCurrentRecord);
        table->sHooks.Error(text);
        return 0;
    }
    if (table->nCurrentRecord == table->nRecords - 1 && table->bWriteEndOfFileChar) {
        char end_mark = 0x1A;
        table->sHooks.FWrite(&end_mark, 1, 1, table->fp);
    }
    return 1;
}

// Copies count bytes (0 to 16) by fixed moves that may overlap: a number's few bytes without a call.
static void copy_few(char *to, const char *from, int count) {
    if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else {
        for (int i = 0; i < count; ++i) to[i] = from[i];
    }
}

// Sixteen blanks, the source of copy_few for a new record and a column's leading blanks.
constexpr char sixteen_blanks[] = "                ";

// Appends a blank record as shapelib's writers do, without their byte-by-byte blanking of it (a third of
// the time of a text record). The first record goes through shapelib, which writes the header with it.
static int append_record(DBFHandle table) {
    if (table->bNoHeader || !table->pszCurrentRecord) {
        std::vector<char> blanks(static_cast<size_t>(table->nRecordLength), ' ');
        return DBFWriteTuple(table, table->nRecords, blanks.data());
    }
    if (!flush_current_record(table)) return 0;
    if (table->nRecordLength <= 16)
        copy_few(table->pszCurrentRecord, sixteen_blanks, table->nRecordLength);
    else
        std::memset(table->pszCurrentRecord, ' ', static_cast<size_t>(table->nRecordLength));
    table->nCurrentRecord = table->nRecords++;
    return 1;
}

char *dbf_record_move(DBFHandle table, int record) {
    if (!table || record < 0 || record > table->nRecords) return nullptr;
    if (record == table->nRecords) {
        if (!append_record(table)) return nullptr;
    } else if (record != table->nCurrentRecord) {
        if (!DBFReadTuple(table, record)) return nullptr;
    }
    table->bCurrentRecordModified = 1;
    table->bUpdated = 1;
    return table->pszCurrentRecord;
}

// The column's bytes in the current record made of record, or null (c filled either way).
static char *column_bytes(DBFHandle table, int record, int column, dbf_column *c) {
    if (!dbf_column_of(table, column, c)) return nullptr;
    char *bytes = dbf_record_bytes(table, record);
    return bytes ? bytes + c->offset : nullptr;
}

int dbf_put_text(DBFHandle table, int record, int column, const char *text, size_t length) {
    dbf_column c;
    char *field = column_bytes(table, record, column, &c);
    if (!field) return 0;
    size_t width = static_cast<size_t>(c.width);
    size_t n = length < width ? length : width;
    std::memcpy(field, text, n);
    std::memset(field + n, ' ', width - n);
    return 1;
}

int dbf_put_right_aligned(DBFHandle table, int record, int column, const char *bytes, int length) {
    dbf_column c;
    if (!dbf_column_of(table, column, &c) || length < 0 || length > c.width) return 0;
    char *record_bytes = dbf_record_bytes(table, record);
    if (!record_bytes) return 0;
    char *field = record_bytes + c.offset;
    const int blanks = c.width - length;
    if (c.width <= 16) {
        copy_few(field, sixteen_blanks, blanks);
        copy_few(field + blanks, bytes, length);
        return 1;
    }
    std::memset(field, ' ', static_cast<size_t>(blanks));
    std::memcpy(field + blanks, bytes, static_cast<size_t>(length));
    return 1;
}

// The digits of the numbers 0 to 99, two by two.
constexpr char digit_pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// The decimal digits of magnitude, written backwards so that the last one lands just before end, two at
// a time. The first digit written (the leftmost).
static char *put_digits_before(char *end, unsigned int magnitude) {
    while (magnitude >= 100) {
        unsigned int pair = (magnitude % 100) * 2;
        magnitude /= 100;
        *--end = digit_pairs[pair + 1];
        *--end = digit_pairs[pair];
    }
    if (magnitude >= 10) {
        *--end = digit_pairs[magnitude * 2 + 1];
        *--end = digit_pairs[magnitude * 2];
    } else {
        *--end = static_cast<char>('0' + magnitude);
    }
    return end;
}

// The count of decimal digits of magnitude, from comparisons alone.
static int decimal_length(unsigned int magnitude) {
    static const unsigned int powers[9] = {10u,      100u,      1000u,      10000u,     100000u,
                                           1000000u, 10000000u, 100000000u, 1000000000u};
    int n = 1;
    while (n < 10 && magnitude >= powers[n - 1]) ++n;
    return n;
}

int dbf_put_integer(DBFHandle table, int record, int column, int value) {
    if (!table || column < 0 || column >= table->nFields) return 0;
    const int width = table->panFieldSize[column];
    const char native = table->pachFieldType[column];
    if ((native != 'N' && native != 'F') || table->panFieldDecimals[column] != 0 || width < 1 || width > 32)
        return -1;
    const bool negative = value < 0;
    const unsigned int magnitude =
        negative ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    // The digits are counted before the record is touched, then written straight to the end of the
    // column, the blanks before them (the digits are not first made elsewhere and read back: a read of
    // bytes just stored one by one waits for the stores).
    const int length = decimal_length(magnitude) + (negative ? 1 : 0);
    if (length > width) return -2;
    char *bytes = dbf_record_bytes(table, record);
    if (!bytes) return 0;
    char *field = bytes + table->panFieldOffset[column];
    if (width <= 16)
        copy_few(field, sixteen_blanks, width - length);
    else
        std::memset(field, ' ', static_cast<size_t>(width - length));
    char *first = put_digits_before(field + width, magnitude);
    if (negative) *--first = '-';
    return 1;
}

// The byte shapelib fills an empty column of the type letter with.
static char null_character(char native) {
    switch (native) {
    case 'N':
    case 'F': return '*';
    case 'D': return '0';
    case 'L': return '?';
    default: return ' ';
    }
}

int dbf_put_null(DBFHandle table, int record, int column) {
    dbf_column c;
    char *field = column_bytes(table, record, column, &c);
    if (!field) return 0;
    std::memset(field, null_character(c.native), static_cast<size_t>(c.width));
    return 1;
}
