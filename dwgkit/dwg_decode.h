// dwgkit DWG decoder: the header variables, classes, object map and objects of a DWG, whatever its container,
// translated into the groups of a binary DXF. Only dwgkit/*.cpp include this header.
#ifndef PLANDOR_DWGKIT_DWG_DECODE_H
#define PLANDOR_DWGKIT_DWG_DECODE_H

#include "dwgkit/dwg_container.h"

#include <cstddef>

// Decodes the sections in c and writes the binary DXF image into image. 1, or 0 with the error recorded.
int kit_dwg_decode(dwg_container* c, const char* path, kit_bytes* image);

// The data of a section with a start sentinel, a long size and (before 2004) a CRC; false with detail set.
bool kit_dwg_section_data(const kit_bytes& section, const unsigned char* sentinel, int version, std::size_t* start,
                          std::size_t* length, char* detail, std::size_t detail_size, const char* name);
const unsigned char* kit_dwg_header_sentinel();
const unsigned char* kit_dwg_classes_sentinel();

#endif
