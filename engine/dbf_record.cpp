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

// Appends a blank record as shapelib's writers do, without their byte-by-byte blanking of it (a third of
// the time of a text record). The first record goes through shapelib, which writes the header with it.
static int append_record(DBFHandle table) {
    if (table->bNoHeader || !table->pszCurrentRecord) {
        std::vector<char> blanks(static_cast<size_t>(table->nRecordLength), ' ');
        return DBFWriteTuple(table, table->nRecords, blanks.data());
    }
    if (!flush_current_record(table)) return 0;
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
    std::memset(field, ' ', static_cast<size_t>(c.width - length));
    std::memcpy(field + (c.width - length), bytes, static_cast<size_t>(length));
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
