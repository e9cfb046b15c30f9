// Streaming writer of a Shapefile's geometry (.shp) and its index (.shx): the bytes shapelib's SHPCreateLL,
// SHPWriteObject and SHPClose write, in memory that does not grow with the number of records.
#ifndef PLANDOR_ENGINE_SHP_STREAM_H
#define PLANDOR_ENGINE_SHP_STREAM_H

#include <shapefil.h>

#include <cstdint>

// ---------------------------------------------------------------------------------------------------------
// Why: shapelib keeps the offset and size of every record (8 bytes a record) until SHPClose, and SHPClose
// builds the whole .shx in one more buffer of that size, so its memory grows with the drawing. This writer
// appends the records to the .shp 64 kB at a time and their index entries to the .shx 512 at a time (the
// records of both files only ever follow one another), and rewrites the two 100-byte headers at close, when the length
// and the bounds are known. What it writes is byte for byte what shapelib writes for the same objects.
// ---------------------------------------------------------------------------------------------------------

// An open pair of files. Only the functions below touch it.
struct shp_stream {
    SAHooks hooks;                     // the file operations every write goes through
    SAFile shp;                        // the geometry file
    SAFile shx;                        // its index
    int shape_type;                    // SHPT_* of the file
    int records;                       // records written
    std::uint32_t file_size;           // bytes of the .shp so far (header included), as shapelib counts
    double bounds_min[4];              // X, Y, Z, M bounds of every vertex written, as shapelib keeps them
    double bounds_max[4];
    unsigned char *record;             // the records not yet handed to the .shp, then the next one's bytes
    std::size_t record_capacity;       // bytes of record
    std::size_t records_pending;       // bytes of record in use by records not yet handed to the .shp
    unsigned char entries[4096];       // index entries not yet handed to the .shx (8 bytes each)
    std::size_t entries_used;          // bytes of entries in use
};

// Creates <base>.shp and <base>.shx (any extension of path replaced) with empty headers, through hooks
// (shapelib's defaults when null). Null when a file cannot be created (after the hooks' Error message).
shp_stream *shp_stream_create(const char *path, int shape_type, const SAHooks *hooks);
// Appends object as the next record: its index from 0, or -1 when it cannot be written (the object's type is
// neither the file's nor SHPT_NULL, the file would pass 4 GB, the write of the records pending with it
// failed: a failed write shows at the record that fills the pending bytes, or at the close).
int shp_stream_write_object(shp_stream *stream, const SHPObject *object);
// The records written so far.
int shp_stream_record_count(const shp_stream *stream);
// Writes the two headers, closes both files and frees the stream (null is accepted). 1, or 0 when a write or
// the close of a file failed.
int shp_stream_close(shp_stream *stream);

#endif
