// Record writer of the attribute tables: each column's value formatted straight into the table's current
// record, with the bytes shapelib's own writers put there; the record is written out once, when the table
// moves on to another record or closes.
#ifndef PLANDOR_ENGINE_DBF_RECORD_H
#define PLANDOR_ENGINE_DBF_RECORD_H

#include <cstddef>

#include <shapefil.h>

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// One column of an open table, as its records hold it.
struct dbf_column {
    int offset;         // first byte of the column in a record (the deletion flag is byte 0)
    int width;          // bytes of the column
    int decimals;       // digits after the point
    char native;        // the dBase type letter: 'C', 'N', 'F', 'D', 'L', ...
    DBFFieldType type;  // the type DBFGetFieldInfo gives the column
};

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// The type DBFGetFieldInfo gives a column of the native letter, width and decimals.
inline DBFFieldType dbf_column_type(char native, int width, int decimals) {
    switch (native) {
    case 'L': return FTLogical;
    case 'D': return FTDate;
    case 'N':
    case 'F': return decimals > 0 || width >= 10 ? FTDouble : FTInteger;
    default: return FTString;
    }
}

// The layout of column of table, read from the handle (every value written asks for it, and shapelib's
// DBFGetFieldInfo costs a call and a name copy). 1, or 0 when the column does not exist (type FTInvalid).
inline int dbf_column_of(DBFHandle table, int column, dbf_column *out) {
    if (!table || column < 0 || column >= table->nFields) {
        *out = dbf_column{0, 0, 0, ' ', FTInvalid};
        return 0;
    }
    out->offset = table->panFieldOffset[column];
    out->width = table->panFieldSize[column];
    out->decimals = table->panFieldDecimals[column];
    out->native = table->pachFieldType[column];
    out->type = dbf_column_type(out->native, out->width, out->decimals);
    return 1;
}

// dbf_record_bytes for a record other than the current one: appended or loaded.
char *dbf_record_move(DBFHandle table, int record);

// The bytes of record made the table's current record and marked changed: a new record (record equal to
// the record count) is appended blank, an earlier one is loaded. Null when record is outside 0..count or
// the table could not load or store a record. Valid until the next shapelib call on the table.
inline char *dbf_record_bytes(DBFHandle table, int record) {
    if (table && record == table->nCurrentRecord && record >= 0 && record < table->nRecords) {
        table->bCurrentRecordModified = 1;
        table->bUpdated = 1;
        return table->pszCurrentRecord;
    }
    return dbf_record_move(table, record);
}

// text's first length bytes into the column as DBFWriteAttributeDirectly puts them (the first width bytes
// when longer, else the bytes and blanks after them). 1, or 0 when the record or column does not exist.
int dbf_put_text(DBFHandle table, int record, int column, const char *text, size_t length);
// length bytes right-aligned in the column, blanks before them (length at most the column's width). 1, or
// 0 when the record or column does not exist or the bytes do not fit.
int dbf_put_right_aligned(DBFHandle table, int record, int column, const char *bytes, int length);
// value right-aligned in a number column without decimals ('N' or 'F', 1 to 32 bytes wide), its digits
// formatted at their place in the record: the bytes shapelib's DBFWriteIntegerAttribute puts there. 1; 0
// when the record or column does not exist; -1 when the column is of another kind (nothing written);
// -2 when the digits are wider than the column (nothing written).
int dbf_put_integer(DBFHandle table, int record, int column, int value);
// The column's empty value as DBFWriteNULLAttribute writes it ('*' numbers, '0' dates, '?' logicals,
// blanks else). 1, or 0 when the record or column does not exist.
int dbf_put_null(DBFHandle table, int record, int column);

#endif
