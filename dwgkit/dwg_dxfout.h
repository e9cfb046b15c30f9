// dwgkit DWG: the writer of binary DXF groups that the DWG decoders share, so that every DWG version is
// translated into the same image the DXF reader reads. Only dwgkit/*.cpp include this header.
#ifndef PLANDOR_DWGKIT_DWG_DXFOUT_H
#define PLANDOR_DWGKIT_DWG_DXFOUT_H

#include "dwgkit/dwgkit_internal.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct dxf_out {
    kit_bytes* b;
    bool failed;                       // a memory failure: the image is incomplete
};

// Each appends one group (code, then value in the binary DXF encoding) to o.b; a memory failure sets o.failed.
void put_raw(dxf_out& o, const void* p, std::size_t n);
void put_code(dxf_out& o, int code);
void put_str(dxf_out& o, int code, const std::string& s);   // cut at an embedded NUL
void put_dbl(dxf_out& o, int code, double v);
void put_i16(dxf_out& o, int code, int v);
void put_i32(dxf_out& o, int code, long v);
void put_bool(dxf_out& o, int code, int v);
void put_pt(dxf_out& o, int code, const double* p, int axes = 3);   // codes code, code + 10, code + 20
void put_hex(dxf_out& o, int code, std::uint64_t h);
void put_chunks(dxf_out& o, int code, const std::string& bytes);     // binary chunks of 127 bytes

#endif
