// dwgkit DWG decoder, shared by its two files: the fixed object types, the decoder's state for one file and the
// calls between the object part (dwg_decode.cpp) and the entity part (dwg_decode_entities.cpp). Only those
// two files include this header.
#ifndef PLANDOR_DWGKIT_DWG_DECODE_INTERNAL_H
#define PLANDOR_DWGKIT_DWG_DECODE_INTERNAL_H

#include "dwgkit/dwg_bits.h"
#include "dwgkit/dwg_container.h"
#include "dwgkit/dwg_dxfout.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace dwgdec {

constexpr double PI = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------------------
// Fixed object types
// ---------------------------------------------------------------------------------------------------------

enum : int {
    T_TEXT = 1, T_ATTRIB = 2, T_ATTDEF = 3, T_BLOCK = 4, T_ENDBLK = 5, T_SEQEND = 6, T_INSERT = 7,
    T_MINSERT = 8, T_VERTEX_2D = 0x0A, T_VERTEX_3D = 0x0B, T_VERTEX_MESH = 0x0C, T_VERTEX_PFACE = 0x0D,
    T_VERTEX_PFACE_FACE = 0x0E, T_POLYLINE_2D = 0x0F, T_POLYLINE_3D = 0x10, T_ARC = 0x11, T_CIRCLE = 0x12,
    T_LINE = 0x13, T_DIM_ORDINATE = 0x14, T_DIM_LINEAR = 0x15, T_DIM_ALIGNED = 0x16, T_DIM_ANG3PT = 0x17,
    T_DIM_ANG2LN = 0x18, T_DIM_RADIUS = 0x19, T_DIM_DIAMETER = 0x1A, T_POINT = 0x1B, T_3DFACE = 0x1C,
    T_POLYLINE_PFACE = 0x1D, T_POLYLINE_MESH = 0x1E, T_SOLID = 0x1F, T_TRACE = 0x20, T_SHAPE = 0x21,
    T_VIEWPORT = 0x22, T_ELLIPSE = 0x23, T_SPLINE = 0x24, T_REGION = 0x25, T_3DSOLID = 0x26, T_BODY = 0x27,
    T_RAY = 0x28, T_XLINE = 0x29, T_DICTIONARY = 0x2A, T_OLEFRAME = 0x2B, T_MTEXT = 0x2C, T_LEADER = 0x2D,
    T_TOLERANCE = 0x2E, T_MLINE = 0x2F, T_BLOCK_CONTROL = 0x30, T_BLOCK_HEADER = 0x31, T_LAYER_CONTROL = 0x32,
    T_LAYER = 0x33, T_STYLE_CONTROL = 0x34, T_STYLE = 0x35, T_LTYPE_CONTROL = 0x38, T_LTYPE = 0x39,
    T_APPID_CONTROL = 0x42, T_APPID = 0x43, T_DIMSTYLE_CONTROL = 0x44, T_DIMSTYLE = 0x45, T_OLE2FRAME = 0x4A,
    T_LWPOLYLINE = 0x4D, T_HATCH = 0x4E,
};

inline bool fixed_entity(int type)
{
    return (type >= 1 && type <= 0x29 && type != 9) || (type >= 0x2B && type <= 0x2F) || type == T_OLE2FRAME ||
           type == T_LWPOLYLINE || type == T_HATCH;
}

// ---------------------------------------------------------------------------------------------------------
// The decoder's state for one file
// ---------------------------------------------------------------------------------------------------------

struct map_entry {
    std::uint64_t handle;
    std::uint64_t offset;              // in the objects section
};

struct dwg_class {
    int number;                        // object type of its objects (500 on)
    std::string dxf_name;              // "LWPOLYLINE", "HATCH", ...
    bool entity;                       // its objects are entities
};

struct eed_block {
    std::uint64_t app;                 // APPID handle
    std::string bytes;                 // the items as the file stores them
};

// One object read: its streams and the common data every object and entity has.
struct dwg_obj {
    std::uint64_t handle;
    int type;
    bool entity;
    std::string kind;                  // a class object's DXF name
    dwg_bits dat;                      // data
    dwg_bits hdl;                      // handle references
    dwg_bits str;                      // texts (2007 and later)
    std::vector<eed_block> eed;
    std::string graphics;              // proxy graphics
    int entmode;                       // 0 owned, 1 paper space, 2 model space
    long reactors;
    bool xdic_missing, bylayer_lt, nolinks, book;
    int colour;
    double ltscale;
    int lt_flags, ps_flags, mat_flags;
    int invisible;
    int lineweight;                    // the file's lineweight index
    std::uint64_t owner, layer, ltype, prev, next;
};

struct dwg_header_values {
    int maint;
    double angbase, pdsize, textsize, ltscale, elevation, thickness, dimscale;
    int angdir, aunits, auprec, lunits, luprec, insunits, pdmode, tilemode, attmode, cecolor, measurement;
    double insbase[3], extmin[3], extmax[3], limmin[2], limmax[2], ucsorg[3], ucsxdir[3], ucsydir[3];
    std::uint64_t handseed, clayer, celtype, textstyle;
    std::string menu;
    bool ok;                           // decoded as far as the variables kept
};

struct decoder {
    dwg_container* c;
    int version;
    const char* path;
    std::vector<map_entry> map;        // sorted by handle
    std::vector<unsigned char> used;   // beside map: 1 once an entity was written (loops, double links)
    std::vector<dwg_class> classes;
    dwg_header_values hv;
    std::unordered_map<std::uint64_t, std::string> layers, ltypes, styles, blocks, dimstyles, appids;
    std::vector<std::uint64_t> layer_order, ltype_order, style_order, block_order, dimstyle_order, appid_order;
    std::uint64_t model_space, paper_space; // the block records of the two spaces
    double vertex_widths[2];           // the POLYLINE's default widths, which its VERTEX groups leave out
    dxf_out out;
};


// The object part (dwg_decode.cpp).
void note_skip(decoder& d, std::uint64_t handle, const char* why);   // counts a left-out object, keeps the first reason
long find_object(const decoder& d, std::uint64_t handle);            // its row in d.map, or -1
bool read_object(decoder& d, long i, dwg_obj& o);                    // the object of map row i with its common data
int type_of(decoder& d, long i);                                     // the object type of map row i, or -1
const dwg_class* class_of(const decoder& d, int type);               // the class of a type from 500 on, or null
std::string text_of(dwg_obj& o);                                     // the next text, from the string stream from 2007
void skip_bits(dwg_bits* b, int n);
const std::string& name_in(const std::unordered_map<std::uint64_t, std::string>& names, std::uint64_t h);
int lineweight_of(int index);                                        // the DXF lineweight of the file's index
void put_xdata(decoder& d, const dwg_obj& o);                        // the object's XDATA groups

// The entity part (dwg_decode_entities.cpp).
void put_entity_start(decoder& d, const char* kind, const dwg_obj& o, bool paper, std::uint64_t owner);
// The handles of the entities from first to last by their next links, or the owned list; each at most once.
void entities_between(decoder& d, std::uint64_t first, std::uint64_t last, std::vector<std::uint64_t>& out);
// Writes the entity of handle with its sub-entities; false when it was left out.
bool write_entity(decoder& d, std::uint64_t handle, bool paper, std::uint64_t owner, int depth);
} // namespace dwgdec

#endif
