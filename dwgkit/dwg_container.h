// dwgkit DWG containers: the logical sections of a DWG file (header variables, classes, object map, objects,
// auxiliary header), whatever the container that holds them. R13 to R2000 keep them at offsets given by the
// section locators of the file header; 2004 and later (AC1018, AC1024, AC1027, AC1032) in compressed section
// pages with an encrypted file header; 2007 (AC1021) in Reed-Solomon coded pages with their own compression.
// Only dwgkit/*.cpp include this header.
#ifndef PLANDOR_DWGKIT_DWG_CONTAINER_H
#define PLANDOR_DWGKIT_DWG_CONTAINER_H

#include "dwgkit/dwgkit_internal.h"

#include <cstddef>

// Results of the container readers.
enum dwg_container_result : int {
    DWG_CONTAINER_OK = 0,
    DWG_CONTAINER_DAMAGED = -1, // the file's structure is broken: detail says where and how
    DWG_CONTAINER_NO_MEMORY = -15,
};

// The logical sections of one DWG file, each as the bytes the format stores in it, sentinels and CRCs
// included, decompressed and decoded where the container compresses or codes them:
//   header    AcDb:Header, from its 16-byte start sentinel
//   classes   AcDb:Classes, from its 16-byte start sentinel
//   handles   AcDb:Handles, the object map: its runs of (big-endian size, pairs, CRC)
//   objects   AcDb:AcDbObjects. R13 to R2000: the whole file (the object map's offsets are file offsets);
//             2004 and later: the section's data (the object map's offsets count from its first byte)
//   aux_header  AcDb:AuxHeader when present, else empty
// A section the file lacks stays empty; the caller decides whether that is an error.
struct dwg_container {
    int version;            // the AC number: 1012, 1014, 1015, 1018, 1021, 1024, 1027, 1032
    int maint_version;      // the maintenance release byte of the file header
    int codepage;           // the code page number of the file header
    kit_bytes header;
    kit_bytes classes;
    kit_bytes handles;
    kit_bytes objects;
    kit_bytes aux_header;
};

// Reads the sections of an AC1018, AC1024, AC1027 or AC1032 file held whole in data[0, size) into out
// (whose buffers must be empty). DWG_CONTAINER_OK, or a negative result with a one-line reason in detail
// (detail_size bytes, NUL-terminated, e.g. "section page 3 at offset 0x1A2B: bad checksum"). Never reads
// outside data and never allocates more than the sizes the file's own structures bound by data's size
// (a decompressed section is at most the page map's declared size, itself checked against a fixed limit).
int dwg_read_container_r2004(const unsigned char* data, std::size_t size, dwg_container* out, char* detail,
                             std::size_t detail_size);

// The same for an AC1021 (2007) file.
int dwg_read_container_r2007(const unsigned char* data, std::size_t size, dwg_container* out, char* detail,
                             std::size_t detail_size);

#endif
