// dwgkit DWG before R13: the drawings of AutoCAD R2.10 to R11/R12 (AC2.10, AC1003, AC1004, AC1006, AC1009),
// whose file is a fixed header, an entity section, the tables and a block section, read into the same binary
// DXF image as the later versions. Only dwgkit/*.cpp include this header.
#ifndef PLANDOR_DWGKIT_DWG_PRE13_H
#define PLANDOR_DWGKIT_DWG_PRE13_H

#include "dwgkit/dwgkit_internal.h"

#include <cstddef>

// True when the magic at head names a release read by kit_dwg_pre13_translate.
bool kit_dwg_pre13_reads(const unsigned char* head, std::size_t size);

// Translates the pre-R13 drawing held whole in data[0, size) into a binary DXF image (empty on entry).
// 1 on success, damaged entities left out and counted in kit_dwg_last; 0 with the error recorded
// (DWGKIT_ERR_BAD_STRUCTURE for a damaged file header or table, DWGKIT_ERR_NO_MEMORY).
int kit_dwg_pre13_translate(const unsigned char* data, std::size_t size, const char* path, kit_bytes* image);

#endif
