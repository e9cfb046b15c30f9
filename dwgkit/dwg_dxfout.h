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

// The header variables a DWG gives, with the table names already looked up; a variable whose has_ flag is
// false is left out of the section (older releases lack it), as is an empty code page.
struct dxf_header_vars {
    std::string acadver, codepage, textstyle, clayer, celtype, menu;
    int maint = 0, attmode = 0, cecolor = 0, lunits = 0, luprec = 0, aunits = 0, auprec = 0, pdmode = 0;
    int tilemode = 0, angdir = 0, insunits = 0;
    double insbase[3] = {}, extmin[3] = {}, extmax[3] = {}, limmin[2] = {}, limmax[2] = {};
    double ucsorg[3] = {}, ucsxdir[3] = {}, ucsydir[3] = {};
    double ltscale = 0, textsize = 0, dimscale = 0, elevation = 0, thickness = 0, pdsize = 0;
    double angbase = 0;                // in degrees, as DXF writes it
    std::uint64_t handseed = 0;
    bool has_maint = false, has_celtype = false, has_pdmode = false, has_tilemode = false, has_angbase = false;
    bool has_ucs = false, has_handseed = false, has_insunits = false;
};
// The HEADER section: its variables in the order AutoCAD's DXF files give them.
void put_header_section(dxf_out& o, const dxf_header_vars& h);

#endif
