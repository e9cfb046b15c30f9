// dwgkit DWG reader: recognises the version of a DWG file, reads its container and decodes its objects into
// the group stream of a binary DXF, which the DXF reader then indexes and reads like any other drawing.
// Only dwgkit/*.cpp include this header.
#ifndef PLANDOR_DWGKIT_DWG_READER_H
#define PLANDOR_DWGKIT_DWG_READER_H

#include "dwgkit/dwgkit_internal.h"

#include <cstddef>

// The release a DWG magic names ("AC1015" -> "AutoCAD 2000"), null when the first bytes are no DWG magic.
const char* kit_dwg_release(const unsigned char* head, std::size_t size);

// Reads the DWG file open on handle (through the file operations, from its first byte) and writes the
// binary DXF image of the drawing into image (empty on entry). 1 on success; 0 with the error recorded
// (DWGKIT_ERR_DWG_UNSUPPORTED for a version not read, DWGKIT_ERR_BAD_STRUCTURE for a damaged file,
// DWGKIT_ERR_NO_MEMORY, DWGKIT_ERR_READ). path names the file in the messages.
int kit_dwg_translate(void* handle, const char* path, kit_bytes* image);

// The same for a DWG file held in memory (tests and the fuzz target call it too).
int kit_dwg_translate_memory(const unsigned char* data, std::size_t size, const char* path, kit_bytes* image);

// Objects the last translation skipped because they were damaged (bad CRC, out of the file, unreadable),
// and the first reason, for traces and tests.
struct kit_dwg_report {
    long objects;                      // objects decoded
    long skipped;                      // objects left out
    char first_problem[160];           // the first object left out and why; empty when none
};
extern kit_dwg_report kit_dwg_last;

// Whether CRCs are checked: always, except in a fuzzing build, where mutated inputs should reach the decoder.
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
constexpr bool kit_dwg_check_crcs = false;
#else
constexpr bool kit_dwg_check_crcs = true;
#endif

#endif
