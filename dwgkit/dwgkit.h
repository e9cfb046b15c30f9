// dwgkit: the drawing toolkit. Reads DXF (ASCII and binary, R12 to 2018) and DWG drawings through the file and
// memory hooks the program installs, and hands entities, table records and data streams to the engine.
//
// Layout of this header, in the order a caller needs it:
//   1. constants: record sizes, entity type codes, header flag bits, error codes
//   2. records: handle, blob reference, header variables, table records, entity header (`adenhd`) and body,
//      XDATA item, proxy primitive
//   3. hooks: the table of file operations and the memory operations the program hands the toolkit
//   4. operations: lifecycle, open and close, header, tables, entity lists, class numbers, data streams,
//      proxy graphics, helpers
// The layouts of every data stream and the meaning of every flag are documented in dwgkit/README.md.
//
// Conventions: functions return 1 on success and 0 on failure or at the end (dwgkit_last_error then tells
// which). Angles in records are radians; lengths are drawing units; texts are 8-bit strings in the drawing's
// code page, NUL-terminated and cut to their field (a cut is flagged, never silent). All records are plain
// structs that the caller allocates; the toolkit fills them and keeps no pointer to them.
#ifndef PLANDOR_DWGKIT_DWGKIT_H
#define PLANDOR_DWGKIT_DWGKIT_H

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------------------
// 1. Constants
// ---------------------------------------------------------------------------------------------------------

// Largest sizes of the records, in bytes: the buffers the program allocates for them are at least this big.
constexpr std::size_t DWGKIT_HEADER_VARS_SIZE = 8056;  // dwgkit_header_vars
constexpr std::size_t DWGKIT_ENTITY_HEADER_SIZE = 128; // adenhd
constexpr std::size_t DWGKIT_ENTITY_BODY_SIZE = 2664;  // dwgkit_entity_body
constexpr std::size_t DWGKIT_TABLE_RECORD_SIZE = 3264; // every table record and dwgkit_table_record
constexpr std::size_t DWGKIT_XDATA_ITEM_SIZE = 2064;   // dwgkit_xdata_item

constexpr int DWGKIT_NAME_SIZE = 256;        // a name or a text field: 255 characters and the NUL
constexpr int DWGKIT_XDATA_TEXT_SIZE = 2032; // an XDATA text: 2031 characters and the NUL

// Entity type codes (`entity_type_code`). Class entities get per-drawing numbers from
// DWGKIT_FIRST_CLASS_TYPE up; ask dwgkit_type_lwpolyline and its siblings for them.
enum dwgkit_type_code : short {
    DWGKIT_LINE = 1,
    DWGKIT_POINT = 2,
    DWGKIT_CIRCLE = 3,
    DWGKIT_SHAPE = 4,
    DWGKIT_ELLIPSE = 5,
    DWGKIT_SPLINE = 6,
    DWGKIT_TEXT = 7,
    DWGKIT_ARC = 8,
    DWGKIT_TRACE = 9,
    DWGKIT_REGION = 10,
    DWGKIT_SOLID = 11,
    DWGKIT_BLOCK = 12,
    DWGKIT_ENDBLK = 13,
    DWGKIT_INSERT = 14,
    DWGKIT_ATTDEF = 15,
    DWGKIT_ATTRIB = 16,
    DWGKIT_SEQEND = 17,
    DWGKIT_POLYLINE = 19,
    DWGKIT_VERTEX = 20,
    DWGKIT_3DLINE = 21,
    DWGKIT_3DFACE = 22,
    DWGKIT_DIMENSION = 23,
    DWGKIT_VIEWPORT = 24,
    DWGKIT_SOLID3D = 25,
    DWGKIT_RAY = 26,
    DWGKIT_XLINE = 27,
    DWGKIT_MTEXT = 28,
    DWGKIT_LEADER = 29,
    DWGKIT_TOLERANCE = 30,
    DWGKIT_MLINE = 31,
    DWGKIT_BODY = 35,
};
constexpr short DWGKIT_FIRST_CLASS_TYPE = 500; // the first per-drawing class-entity number

// Bits of adenhd::flags.
constexpr unsigned char DWGKIT_FLAG_EXTRUSION = 2; // extrusion present: other than (0, 0, 1)
constexpr unsigned char DWGKIT_FLAG_INVISIBLE = 4; // the entity is invisible (DXF group 60 = 1)
constexpr unsigned char DWGKIT_FLAG_TEXT_CUT = 8;  // a text of the body was longer than its field and was cut
constexpr unsigned char DWGKIT_FLAG_SYNTHETIC = 16; // made by the reader (a SEQEND or ENDBLK the file lacked)

// Lineweights in adenhd::lineweight and dwgkit_layer_rec::lineweight (otherwise hundredths of a millimetre).
constexpr short DWGKIT_LW_BYBLOCK = -1;
constexpr short DWGKIT_LW_BYLAYER = -2;
constexpr short DWGKIT_LW_DEFAULT = -3;

// Bits of dwgkit_lwpolyline::flags (the toolkit's own bits, not the DXF 70 bits).
constexpr short DWGKIT_LWPLINE_CONSTANT_WIDTH = 4;  // a constant width (DXF 43) is given
constexpr short DWGKIT_LWPLINE_HAS_BULGES = 16;     // each vertex of the stream carries a bulge
constexpr short DWGKIT_LWPLINE_HAS_WIDTHS = 32;     // each vertex of the stream carries start and end width
constexpr short DWGKIT_LWPLINE_PLINEGEN = 256;      // linetype generated across vertices (DXF 70 bit 128)
constexpr short DWGKIT_LWPLINE_CLOSED = 512;        // closed (DXF 70 bit 1)

// Error codes (dwgkit_last_error, dwgkit_error_text).
enum dwgkit_error : short {
    DWGKIT_OK = 0,
    DWGKIT_ERR_NOT_INITIALISED = 1,  // dwgkit_init has not run
    DWGKIT_ERR_NO_FILE_OPS = 2,      // no table of file operations or memory operations installed
    DWGKIT_ERR_NO_READER = 3,        // no reader registered for the drawing's format
    DWGKIT_ERR_OPEN = 4,             // the file cannot be opened (or is empty)
    DWGKIT_ERR_NOT_DRAWING = 5,      // neither DXF nor DWG
    DWGKIT_ERR_DWG_UNSUPPORTED = 6,  // a DWG of a version not read (the detail names it)
    DWGKIT_ERR_TRUNCATED = 7,        // the file ends inside a group or a section
    DWGKIT_ERR_BAD_GROUP_CODE = 8,   // a group code line that is not a number
    DWGKIT_ERR_BAD_VALUE = 9,        // a value that does not parse for its group code
    DWGKIT_ERR_BAD_STRUCTURE = 10,   // sections or blocks out of order
    DWGKIT_ERR_NO_MEMORY = 11,       // a memory hook failed
    DWGKIT_ERR_LIMIT = 12,           // a count or size beyond the toolkit's limits
    DWGKIT_ERR_NO_DRAWING = 13,      // a null drawing, list or reader was passed
    DWGKIT_ERR_NOT_FOUND = 14,       // no record or entity with that handle or name
    DWGKIT_ERR_END_OF_DATA = 15,     // a data stream read past its end
    DWGKIT_ERR_XDATA_TOO_LONG = 16,  // an XDATA item does not fit its record: refused, reading stops
    DWGKIT_ERR_READ = 17,            // a read through the file operations failed
};

// ---------------------------------------------------------------------------------------------------------
// 2. Records
// ---------------------------------------------------------------------------------------------------------

// An 8-byte object handle, most significant byte first. All zero bytes is the null handle.
struct dwgkit_handle {
    unsigned char bytes[8]; // big-endian value of the DXF hexadecimal handle
};

// A point or vector.
struct dwgkit_point {
    double x;
    double y;
    double z;
};

// Reference to a data stream of the current entity (XDATA, vertices, knots, boundary paths...). Null when the
// entity has none. Valid until the next entity is read from the same entity list or the drawing is closed.
struct dwgkit_blob_desc;
typedef const dwgkit_blob_desc* dwgkit_blobref;

// Opaque objects owned by the toolkit.
struct dwgkit_drawing;     // an open drawing
struct dwgkit_entity_list; // the entity list of one block, with its own cursor; owned by the drawing
struct dwgkit_blob;        // a reader on one data stream, from dwgkit_blob_open to dwgkit_blob_close

// Header variables of the drawing (dwgkit_get_header). Angles in radians. Absent variables keep the
// AutoCAD defaults given on each field.
struct dwgkit_header_vars {
    char acadver[16];           // $ACADVER, e.g. "AC1015"; "AC1009" when absent
    char dwgcodepage[32];       // $DWGCODEPAGE, e.g. "ANSI_1252" (the code page of every text handed out)
    short maintver;             // $ACADMAINTVER
    short angdir;               // $ANGDIR: 0 counter-clockwise, 1 clockwise
    short aunits;               // $AUNITS
    short auprec;               // $AUPREC
    short lunits;               // $LUNITS (default 2)
    short luprec;               // $LUPREC (default 4)
    short insunits;             // $INSUNITS
    short measurement;          // $MEASUREMENT: 0 imperial, 1 metric
    short pdmode;               // $PDMODE
    short tilemode;             // $TILEMODE (default 1)
    short attmode;              // $ATTMODE (default 1)
    short cecolor;              // $CECOLOR (default 256)
    short pad0;                 // alignment
    short pad1;                 // alignment
    double angbase;             // $ANGBASE, radians
    double pdsize;              // $PDSIZE
    double textsize;            // $TEXTSIZE (default 0.2)
    double ltscale;             // $LTSCALE (default 1)
    double elevation;           // $ELEVATION
    double thickness;           // $THICKNESS
    double dimscale;            // $DIMSCALE (default 1)
    dwgkit_point insbase;       // $INSBASE
    dwgkit_point extmin;        // $EXTMIN
    dwgkit_point extmax;        // $EXTMAX
    dwgkit_point limmin;        // $LIMMIN (z 0)
    dwgkit_point limmax;        // $LIMMAX (z 0)
    dwgkit_point ucsorg;        // $UCSORG
    dwgkit_point ucsxdir;       // $UCSXDIR (default 1, 0, 0)
    dwgkit_point ucsydir;       // $UCSYDIR (default 0, 1, 0)
    dwgkit_handle handseed;     // $HANDSEED: above every handle of the drawing (synthesised ones included)
    char clayer[DWGKIT_NAME_SIZE];    // $CLAYER (default "0")
    char celtype[DWGKIT_NAME_SIZE];   // $CELTYPE (default "BYLAYER")
    char textstyle[DWGKIT_NAME_SIZE]; // $TEXTSTYLE (default "STANDARD")
    char menu[DWGKIT_NAME_SIZE];      // $MENU
    int version_number;         // 12 for AC1009 and older, 13, 14, 2000, 2004, 2007, 2010, 2013, 2018
    int is_binary;              // 1 when the drawing is a binary DXF
    int is_utf8;                // 1 when the file's texts were UTF-8 (AC1021 and later) and were converted
    int has_handles;            // 1 when the file carried handles; 0 when the reader synthesised them all
    long entity_count;          // entities in the index (synthetic SEQEND and ENDBLK included)
    long repaired_handles;      // handles the reader made: missing, or duplicates of an earlier one
};

// The fields every table record starts with (layer, linetype, style, application, block).
struct dwgkit_table_common {
    short deleted;              // 1 when the record is marked deleted (never set by the DXF reader)
    short flags;                // DXF 70 of the record
    dwgkit_handle handle;       // the record's handle
    char name[DWGKIT_NAME_SIZE]; // the record's name
};

// A layer (dwgkit_layer_next, dwgkit_layer_find_by_handle).
struct dwgkit_layer_rec {
    short deleted;              // as dwgkit_table_common
    short flags;                // DXF 70: 1 frozen, 2 frozen in new viewports, 4 locked, 16/32/64 xref bits
    dwgkit_handle handle;       // the record's handle
    char name[DWGKIT_NAME_SIZE]; // layer name
    short colour;               // DXF 62: colour number, negative when the layer is off
    short lineweight;           // as adenhd::lineweight (DWGKIT_LW_DEFAULT when absent)
    short plot;                 // DXF 290: 0 not plotted, 1 plotted (default)
    short implicit;             // 1 when the file had no record and the reader made one for a name in use
    dwgkit_handle ltype_handle; // handle of its linetype (CONTINUOUS when absent)
    char ltype_name[DWGKIT_NAME_SIZE]; // name of that linetype
};

// A linetype (dwgkit_ltype_next, dwgkit_ltype_find_by_handle).
constexpr int DWGKIT_MAX_DASHES = 12;
struct dwgkit_ltype_rec {
    short deleted;              // as dwgkit_table_common
    short flags;                // DXF 70
    dwgkit_handle handle;       // the record's handle
    char name[DWGKIT_NAME_SIZE]; // linetype name
    char description[DWGKIT_NAME_SIZE]; // DXF 3
    short dash_count;           // DXF 73: number of dash elements; 0 for a continuous linetype
    short implicit;             // 1 when made by the reader (BYBLOCK, BYLAYER, CONTINUOUS or a name in use)
    double pattern_length;      // DXF 40
    double dashes[DWGKIT_MAX_DASHES]; // DXF 49 of the first elements
};

// A text style (dwgkit_style_next, dwgkit_style_find_by_handle).
struct dwgkit_style_rec {
    short deleted;              // as dwgkit_table_common
    short flags;                // DXF 70: 1 shape file, 4 vertical text, 16/32/64 xref bits
    dwgkit_handle handle;       // the record's handle
    char name[DWGKIT_NAME_SIZE]; // style name (empty for a shape-file record)
    char font_file[DWGKIT_NAME_SIZE];    // DXF 3: primary font file
    char bigfont_file[DWGKIT_NAME_SIZE]; // DXF 4: big-font file, empty when none
    double fixed_height;        // DXF 40: 0 when not fixed
    double width_factor;        // DXF 41 (default 1)
    double oblique;             // DXF 50, radians
    double last_height;         // DXF 42
    short generation_flags;     // DXF 71: 2 backwards, 4 upside down
    short pad0;                 // alignment
    int pad1;                   // alignment
    dwgkit_blobref xdblob;      // the record's XDATA, null when none (read with dwgkit_blob_read_xdata_item)
};

// A registered application (dwgkit_appid_next).
struct dwgkit_appid_rec {
    short deleted;              // as dwgkit_table_common
    short flags;                // DXF 70
    dwgkit_handle handle;       // the record's handle: the value of every 1001 item that names it
    char name[DWGKIT_NAME_SIZE]; // application name
    short implicit;             // 1 when made by the reader for a name used in XDATA but absent from the table
};

// A block (dwgkit_block_next, dwgkit_block_find_by_handle, dwgkit_block_find_by_name).
struct dwgkit_block_rec {
    short deleted;              // as dwgkit_table_common
    short flags;                // DXF 70 of the BLOCK: 1 anonymous, 2 has attributes, 4 xref, 8 overlay...
    dwgkit_handle handle;       // block-record handle: the handle INSERTs name and entity lists are opened by
    char name[DWGKIT_NAME_SIZE]; // block name
    char xref_path[DWGKIT_NAME_SIZE]; // DXF 1 of the BLOCK, empty when not an xref
    dwgkit_point base;          // base point (DXF 10 of the BLOCK)
    long entity_count;          // entities of its list, BLOCK and ENDBLK included
    short space;                // 1 model space, 2 a paper space, 0 an ordinary block
    short pad0;                 // alignment
};

// Any table record: the program allocates one buffer of DWGKIT_TABLE_RECORD_SIZE for them all.
union dwgkit_table_record {
    dwgkit_table_common common;
    dwgkit_layer_rec layer;
    dwgkit_ltype_rec ltype;
    dwgkit_style_rec style;
    dwgkit_appid_rec appid;
    dwgkit_block_rec block;
};

// The entity header: the fields every entity has.
struct adenhd {
    short enttype;              // entity type code (dwgkit_type_code or a class number)
    short colour;               // DXF 62: 0 by block, 256 by layer (default), otherwise a colour number
    short lineweight;           // DWGKIT_LW_BYBLOCK, _BYLAYER (default), _DEFAULT or hundredths of a millimetre
    unsigned char flags;        // DWGKIT_FLAG_*
    unsigned char paperspace;   // 1 when the entity lies in a paper space (DXF 67)
    dwgkit_handle handle;       // the entity's handle (made by the reader when the file has none)
    dwgkit_handle layer_handle; // handle of its layer record
    dwgkit_handle ltype_handle; // handle of its linetype record (BYLAYER when DXF 6 is absent)
    dwgkit_handle owner_handle; // block-record handle of the list it belongs to
    double thickness;           // DXF 39
    dwgkit_point extrusion;     // DXF 210 (default 0, 0, 1)
    dwgkit_blobref xdblob;      // the entity's XDATA, null when none
    dwgkit_blobref proxyblob;   // proxy graphics of a class entity without a body, null when none
    int class_data[2];          // two class values of a type-498 entity (never set by the DXF reader)
    char kind_name[24];         // the DXF record name ("LINE", "ACAD_TABLE"...), cut to 23 characters
};

// The text properties from the height onward: handed whole to the text column writer.
struct dwgkit_text_props {
    double height;              // DXF 40
    double rotation;            // DXF 50, radians
    double width_factor;        // DXF 41 (default 1)
    double oblique;             // DXF 51, radians
    short generation_flags;     // DXF 71: 2 backwards, 4 upside down
    signed char hjust;          // DXF 72: 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit
    signed char vjust;          // DXF 73 (74 for ATTRIB and ATTDEF): 0 baseline, 1 bottom, 2 middle, 3 top
    int pad0;                   // alignment
    dwgkit_point alignment;     // DXF 11: second alignment point (its z is the insertion point's when absent)
    dwgkit_handle style_handle; // handle of its text style (STANDARD when DXF 7 is absent)
    char text[DWGKIT_NAME_SIZE]; // DXF 1: the text (ATTRIB: its value)
};

// Fields an INSERT and a DIMENSION share, in this order, so that the block-insert code reads either.
struct dwgkit_insert_fields {
    dwgkit_handle block_handle; // block-record handle of the block placed
    dwgkit_point insertion;     // insertion point (OCS)
    dwgkit_point scale;         // X, Y, Z scale (default 1)
    double rotation;            // radians
    short attribs_follow;       // 1 when ATTRIB entities and a SEQEND follow
    short pad0;                 // alignment
    int pad1;                   // alignment
};

struct dwgkit_line { dwgkit_point start, end; };                 // LINE, 3DLINE: WCS
struct dwgkit_point_ent { dwgkit_point location; double x_angle; }; // POINT: WCS; DXF 50 radians
struct dwgkit_circle { dwgkit_point centre; double radius; };     // CIRCLE: OCS
struct dwgkit_arc {                                               // ARC: OCS
    dwgkit_point centre;
    double radius;
    double start_angle;         // radians
    double end_angle;           // radians
};
struct dwgkit_corners { dwgkit_point corner[4]; short invisible_edges; }; // TRACE, SOLID (OCS), 3DFACE (WCS;
                                                                          // edges 1, 2, 4, 8)
struct dwgkit_ellipse {                                           // ELLIPSE: WCS
    dwgkit_point centre;
    dwgkit_point major_axis;    // end of the major axis relative to the centre
    double axis_ratio;          // minor / major
    double start_param;         // radians
    double end_param;           // radians
};
struct dwgkit_spline {                                            // SPLINE: WCS
    short degree;               // DXF 71
    short flags;                // DXF 70: 1 closed, 2 periodic, 4 rational, 8 planar, 16 linear
    int knot_count;             // knots in the stream
    int control_count;          // control points in the stream
    int fit_count;              // fit points in the stream
    dwgkit_point start_tangent; // DXF 12 (zero when absent)
    dwgkit_point end_tangent;   // DXF 13
    dwgkit_point normal;        // DXF 210
    double knot_tolerance;      // DXF 42
    double control_tolerance;   // DXF 43
    double fit_tolerance;       // DXF 44
    dwgkit_blobref data;        // knots, control points (+ weight when rational), fit points
};
struct dwgkit_text { dwgkit_point insertion; dwgkit_text_props props; }; // TEXT: OCS
struct dwgkit_attrib {                                            // ATTRIB, ATTDEF: OCS
    dwgkit_point insertion;     // DXF 10
    dwgkit_text_props props;    // props.text holds the value (ATTDEF: the default value)
    char tag[DWGKIT_NAME_SIZE]; // DXF 2
    char prompt[DWGKIT_NAME_SIZE]; // DXF 3 (ATTDEF only)
    unsigned char flags;        // DXF 70: 1 invisible, 2 constant, 4 verify, 8 preset
    unsigned char pad0[3];      // alignment
    short field_length;         // DXF 73 (ATTRIB) or its default
    short pad1;                 // alignment
};
struct dwgkit_polyline {                                          // POLYLINE: OCS for 2D kinds
    short flags;                // DXF 70: 1 closed, 2 curve-fit, 4 spline-fit, 8 3D, 16 mesh, 32 closed in N,
                                // 64 polyface, 128 linetype generation
    short mesh_m;               // DXF 71 (polyface: vertex count)
    short mesh_n;               // DXF 72 (polyface: face count)
    short smooth_m;             // DXF 73
    short smooth_n;             // DXF 74
    short curve_type;           // DXF 75
    int pad0;                   // alignment
    double elevation;           // z of DXF 10
    double default_start_width; // DXF 40
    double default_end_width;   // DXF 41
};
struct dwgkit_vertex {                                            // VERTEX
    dwgkit_point location;      // DXF 10
    double start_width;         // DXF 40 (0 when absent)
    double end_width;           // DXF 41 (0 when absent)
    double bulge;               // DXF 42
    double tangent;             // DXF 50, radians
    short flags;                // DXF 70: 1 extra, 2 curve-fit tangent, 8 spline vertex, 16 spline frame,
                                // 32 3D vertex, 64 mesh vertex, 128 polyface record
    short index_count;          // face record: non-zero indices among DXF 71-74
    int index[4];               // face record: DXF 71-74, 1-based, negative = invisible edge, 0 unused
};
struct dwgkit_insert {                                            // INSERT (and MINSERT): OCS
    dwgkit_insert_fields f;     // shared with DIMENSION
    short column_count;         // DXF 70 (default 1)
    short row_count;            // DXF 71 (default 1)
    int pad0;                   // alignment
    double column_spacing;      // DXF 44
    double row_spacing;         // DXF 45
    char block_name[DWGKIT_NAME_SIZE]; // DXF 2
};
struct dwgkit_dimension {                                         // DIMENSION
    dwgkit_insert_fields f;     // block of the dimension picture, insertion DXF 12, scale 1, rotation 0
    short dim_type;             // DXF 70
    short pad0;                 // alignment
    int pad1;                   // alignment
    dwgkit_point definition;    // DXF 10
    dwgkit_point text_mid;      // DXF 11
    double angle;               // DXF 50, radians
    double text_rotation;       // DXF 53, radians
    dwgkit_handle style_handle; // dimension style (null when not found)
    char text[DWGKIT_NAME_SIZE]; // DXF 1
    char block_name[DWGKIT_NAME_SIZE]; // DXF 2
};
struct dwgkit_block_ent {                                         // BLOCK
    dwgkit_point base;          // DXF 10: the first three doubles
    short flags;                // DXF 70
    short pad0;                 // alignment
    int pad1;                   // alignment
    dwgkit_handle block_handle; // handle of its block record
    char name[DWGKIT_NAME_SIZE]; // DXF 2
    char xref_path[DWGKIT_NAME_SIZE]; // DXF 1
};
struct dwgkit_leader {                                            // LEADER
    int vertex_count;           // 3D points in the stream
    short arrowhead;            // DXF 71
    short path_type;            // DXF 72: 0 straight, 1 spline
    short creation;             // DXF 73
    short pad0;                 // alignment
    int pad1;                   // alignment
    dwgkit_handle annotation;   // DXF 340
    dwgkit_blobref data;        // vertex_count 3D points
};
struct dwgkit_mline {                                             // MLINE
    int vertex_count;           // vertices in the stream
    short element_count;        // DXF 73: line elements per vertex
    short flags;                // DXF 71
    short justification;        // DXF 70
    short pad0;                 // alignment
    int pad1;                   // alignment
    double scale;               // DXF 40
    dwgkit_point start;         // DXF 10
    dwgkit_handle style_handle; // DXF 340
    dwgkit_blobref data;        // per vertex: 3 points, then per element two (short count, doubles) lists
};
struct dwgkit_mtext {                                             // MTEXT
    dwgkit_point insertion;     // DXF 10
    dwgkit_point x_direction;   // DXF 11 (default 1, 0, 0)
    double height;              // DXF 40
    double ref_width;           // DXF 41
    double rotation;            // DXF 50, radians
    double line_spacing;        // DXF 44
    short attachment;           // DXF 71
    short direction;            // DXF 72
    int text_length;            // bytes in the stream
    dwgkit_handle style_handle; // DXF 7
    dwgkit_blobref text;        // the whole text (DXF 3 pieces then 1), read in pieces of up to 256 bytes
};
struct dwgkit_viewport {                                          // VIEWPORT
    dwgkit_point centre;        // DXF 10
    double width;               // DXF 40
    double height;              // DXF 41
    short status;               // DXF 68
    short id;                   // DXF 69
};
struct dwgkit_ray { dwgkit_point base; dwgkit_point direction; }; // RAY, XLINE
struct dwgkit_tolerance {                                         // TOLERANCE
    dwgkit_point insertion;     // DXF 10
    dwgkit_point x_direction;   // DXF 11
    dwgkit_handle style_handle; // dimension style
    char text[DWGKIT_NAME_SIZE]; // DXF 1
};
struct dwgkit_shape {                                             // SHAPE: OCS
    dwgkit_point insertion;     // DXF 10
    double size;                // DXF 40
    double rotation;            // DXF 50, radians
    double width_factor;        // DXF 41
    double oblique;             // DXF 51, radians
    char name[DWGKIT_NAME_SIZE]; // DXF 2
};
struct dwgkit_acis {                                              // REGION, SOLID3D, BODY
    short version;              // DXF 70
    short pad0;                 // alignment
    int line_count;             // text lines in the stream
    dwgkit_blobref data;        // the ACIS text lines (DXF 1 and 3), each ended by a line feed
};
struct dwgkit_lwpolyline {                                        // LWPOLYLINE: OCS
    int vertex_count;           // vertices in the stream
    short flags;                // DWGKIT_LWPLINE_*
    short pad0;                 // alignment
    double elevation;           // DXF 38
    double constant_width;      // DXF 43
    dwgkit_blobref data;        // per vertex: x, y, [bulge], [start width, end width]
};
struct dwgkit_hatch {                                             // HATCH: OCS
    dwgkit_point elevation_point; // DXF 10, 20, 30
    double elevation;           // z of the elevation point
    double pattern_angle;       // DXF 52, radians
    double pattern_scale;       // DXF 41
    short solid_fill;           // DXF 70
    short associative;          // DXF 71
    short style;                // DXF 75
    short pattern_type;         // DXF 76
    int path_count;             // boundary paths in the path stream
    int seed_count;             // seed points in the seed stream
    int object_count;           // boundary object handles in the object stream
    int pad0;                   // alignment
    char pattern_name[DWGKIT_NAME_SIZE]; // DXF 2
    dwgkit_blobref paths;       // the boundary paths (README: hatch path stream)
    dwgkit_blobref objects;     // the source boundary object handles, 8 bytes each; null when none
    dwgkit_blobref seeds;       // seed points, two doubles each; null when none
};
struct dwgkit_image {                                             // IMAGE, WIPEOUT
    dwgkit_point insertion;     // DXF 10
    dwgkit_point u_vector;      // DXF 11: one pixel along U
    dwgkit_point v_vector;      // DXF 12: one pixel along V
    double size_u;              // DXF 13
    double size_v;              // DXF 23
    short display;              // DXF 70
    short clipping;             // DXF 280
    short clip_type;            // DXF 71: 1 rectangle, 2 polygon
    short pad0;                 // alignment
    int clip_count;             // 2D clip vertices in the stream
    int pad1;                   // alignment
    dwgkit_handle image_def;    // DXF 340
    dwgkit_blobref clip;        // clip vertices, two doubles each; null when none
};
struct dwgkit_ole2frame {                                         // OLE2FRAME
    dwgkit_point upper_left;    // DXF 10
    dwgkit_point lower_right;   // DXF 11
    short version;              // DXF 70
    short object_type;          // DXF 71
    int data_length;            // DXF 90
};
struct dwgkit_rtext {                                             // RTEXT
    dwgkit_point insertion;     // DXF 10
    double rotation;            // DXF 50, radians
    double height;              // DXF 40
    short flags;                // DXF 70: 1 the text is a DIESEL expression, 2 inline MTEXT codes
    short pad0;                 // alignment
    int pad1;                   // alignment
    dwgkit_handle style_handle; // DXF 7
    char text[DWGKIT_NAME_SIZE]; // DXF 1
};
struct dwgkit_arcalignedtext {                                    // ARCALIGNEDTEXT
    dwgkit_point centre;        // DXF 10
    double radius;              // DXF 40
    double text_size;           // DXF 42 (character height)
    double start_angle;         // DXF 50, radians
    double end_angle;           // DXF 51, radians
    dwgkit_handle style_handle; // DXF 7
    char text[DWGKIT_NAME_SIZE]; // DXF 1
    char font_name[DWGKIT_NAME_SIZE]; // DXF 2
};

// The entity body: the member named after the kind in adenhd::enttype is the valid one; kinds without a
// member (SEQEND, ENDBLK, other class entities) leave the body zero. A read sets the bytes its kind's member
// reaches (the largest member's for most kinds) and leaves the rest, which only raw reaches, as it was; a new
// member goes into KIT_BODY_MEMBER_BYTES's list (dwgkit_internal.h) too.
union dwgkit_entity_body {
    dwgkit_line line;           // LINE, 3DLINE
    dwgkit_point_ent point;     // POINT
    dwgkit_circle circle;       // CIRCLE
    dwgkit_arc arc;             // ARC
    dwgkit_corners corners;     // TRACE, SOLID, 3DFACE
    dwgkit_ellipse ellipse;     // ELLIPSE
    dwgkit_spline spline;       // SPLINE
    dwgkit_text text;           // TEXT
    dwgkit_attrib attrib;       // ATTRIB, ATTDEF
    dwgkit_polyline polyline;   // POLYLINE
    dwgkit_vertex vertex;       // VERTEX
    dwgkit_insert insert;       // INSERT
    dwgkit_dimension dimension; // DIMENSION
    dwgkit_block_ent block;     // BLOCK
    dwgkit_leader leader;       // LEADER
    dwgkit_mline mline;         // MLINE
    dwgkit_mtext mtext;         // MTEXT
    dwgkit_viewport viewport;   // VIEWPORT
    dwgkit_ray ray;             // RAY, XLINE
    dwgkit_tolerance tolerance; // TOLERANCE
    dwgkit_shape shape;         // SHAPE
    dwgkit_acis acis;           // REGION, SOLID3D, BODY
    dwgkit_lwpolyline lwpolyline; // LWPOLYLINE
    dwgkit_hatch hatch;         // HATCH
    dwgkit_image image;         // IMAGE, WIPEOUT
    dwgkit_ole2frame ole2frame; // OLE2FRAME
    dwgkit_rtext rtext;         // RTEXT
    dwgkit_arcalignedtext arcalignedtext; // ARCALIGNEDTEXT
    unsigned char raw[DWGKIT_ENTITY_BODY_SIZE]; // the whole buffer
};

// One XDATA item (dwgkit_blob_read_xdata_item).
struct dwgkit_xdata_item {
    short code;                 // group code 1000 to 1071
    short count;                // doubles in reals (1010-1059: 3 for points, 1 otherwise); bytes of a 1004 item
    int text_length;            // characters in text (1000, 1002, 1003, 1006-1009; 1004: bytes)
    union {
        dwgkit_handle handle;   // 1001: the application's handle (its APPID record's); 1005: a handle
        double reals[3];        // 1010-1059
        short short_value;      // 1060-1070
        int long_value;         // 1071 (32 bits)
    } value;
    char text[DWGKIT_XDATA_TEXT_SIZE]; // 1000, 1002 ("{" or "}"), 1003, 1006-1009 text; 1004 raw bytes;
                                       // 1001: the application's name
};

// One proxy-graphics primitive (dwgkit_proxy_next_primitive).
struct dwgkit_proxy_primitive {
    int type;                   // primitive type: 2 circle ... 9 shell
    int size;                   // bytes of the primitive, its header included
    int count;                  // the point count of a polyline or polygon, rows of a mesh, vertices of a shell
    int count2;                 // columns of a mesh
};

// ---------------------------------------------------------------------------------------------------------
// 3. Hooks the program hands the toolkit
// ---------------------------------------------------------------------------------------------------------

// The table of file operations: the toolkit opens, reads, seeks and closes the drawing only through these.
// Every member is required.
struct dwgkit_file_ops {
    void* (*open)(const char* path);  // a read-only stream, or null when the file cannot be opened or is empty
    int (*getc)(void* stream);        // the next byte (0 to 255); at the end 0 with the stream's end flag set
    std::size_t (*read)(void* destination, std::size_t item_size, std::size_t item_count, void* stream);
                                      // complete items read (fewer at the end of the file)
    int (*seek)(void* stream, long offset, int origin); // 0 on success, -1 when the target is negative
    int (*close)(void* stream);       // result of closing the file
    long long (*read_at)(void* stream, std::uint64_t offset, void* destination, std::size_t size);
                                      // optional (null: none): bytes read at offset (fewer only at the end),
                                      // -1 on an error or when the stream cannot; never moves the stream, and
                                      // safe from several threads at once while the stream is read. The
                                      // read-ahead's workers read their batches with it.
};

// The memory operations. Both are required.
struct dwgkit_memory_ops {
    void* (*alloc)(std::size_t size); // a block or null
    void (*release)(void* block);     // frees a block; null is ignored
};

typedef int (*dwgkit_error_callback)(short kind);     // fatal error kind; 0 = try again
typedef void (*dwgkit_progress_callback)(short percent); // 0 to 100 while a drawing is indexed
// A fault of the drawing that reading went past: level 0 for the trace (a skipped stray or empty section),
// 1 for a loss the user should hear of; the text has no line end.
typedef void (*dwgkit_notice_callback)(int level, const char* text);

// ---------------------------------------------------------------------------------------------------------
// 4. Operations
// ---------------------------------------------------------------------------------------------------------

// Lifecycle: set the hooks and callbacks, init, register the readers, ... terminate.
void dwgkit_set_file_ops(const dwgkit_file_ops* ops);          // installs the file operations (copied)
void dwgkit_set_memory_ops(const dwgkit_memory_ops* ops);      // installs the memory operations (copied)
void dwgkit_set_error_callback(dwgkit_error_callback callback); // the fatal-error callback
int dwgkit_fatal_error(short kind);                            // raises a fatal error: the callback's answer
                                                               // (0 = retry), 1 when no callback is set
bool dwgkit_init(const char* init_path, short* error_code);    // starts the toolkit; the path is not needed
void dwgkit_set_load_option_a(void);                           // accepted; no effect (see README)
void dwgkit_register_dwg_readers(void);                        // DWG input is recognised (refused for now)
void dwgkit_register_dxf_readers(void);                        // DXF input (ASCII and binary) is read
void dwgkit_set_load_option_b(int value);                      // accepted; no effect (see README)
void dwgkit_set_progress_callback(dwgkit_progress_callback callback); // progress while opening
void dwgkit_set_notice_callback(dwgkit_notice_callback callback); // faults read past (none: not told)
void dwgkit_terminate(void);                                   // closes every open drawing; stops the toolkit
short dwgkit_last_error(void);                                 // code of the last failure (an open and the
                                                               // entity reads clear it when they succeed)
const char* dwgkit_error_text(short code);                     // the code's text (never null)
const char* dwgkit_last_error_detail(void);                    // the last failure with its place (offset,
                                                               // group code), "" when none

// Open and close. mode and repair are accepted as the program passes them (1, 1); see README.
dwgkit_drawing* dwgkit_open_drawing(const char* path, int mode, int repair); // null on failure
void dwgkit_close_drawing(dwgkit_drawing* drawing);            // frees everything of the drawing; null ignored
int dwgkit_get_header(dwgkit_drawing* drawing, dwgkit_header_vars* header); // 1, or 0 for a null drawing

// Tables: count, rewind, next (1 while a record was read), find (1 when found).
long dwgkit_layer_count(dwgkit_drawing* drawing);
void dwgkit_layer_rewind(dwgkit_drawing* drawing);
int dwgkit_layer_next(dwgkit_drawing* drawing, dwgkit_layer_rec* record);
int dwgkit_layer_find_by_handle(dwgkit_drawing* drawing, const dwgkit_handle* handle, dwgkit_layer_rec* record);
int dwgkit_layer_find_by_name(dwgkit_drawing* drawing, const char* name, dwgkit_layer_rec* record);
long dwgkit_ltype_count(dwgkit_drawing* drawing);
void dwgkit_ltype_rewind(dwgkit_drawing* drawing);
int dwgkit_ltype_next(dwgkit_drawing* drawing, dwgkit_ltype_rec* record);
int dwgkit_ltype_find_by_handle(dwgkit_drawing* drawing, const dwgkit_handle* handle, dwgkit_ltype_rec* record);
int dwgkit_ltype_find_by_name(dwgkit_drawing* drawing, const char* name, dwgkit_handle* handle);
long dwgkit_style_count(dwgkit_drawing* drawing);
void dwgkit_style_rewind(dwgkit_drawing* drawing);
int dwgkit_style_next(dwgkit_drawing* drawing, dwgkit_style_rec* record);
int dwgkit_style_find_by_handle(dwgkit_drawing* drawing, const dwgkit_handle* handle, dwgkit_style_rec* record);
long dwgkit_appid_count(dwgkit_drawing* drawing);
void dwgkit_appid_rewind(dwgkit_drawing* drawing);
int dwgkit_appid_next(dwgkit_drawing* drawing, dwgkit_appid_rec* record);
long dwgkit_block_count(dwgkit_drawing* drawing);
void dwgkit_block_rewind(dwgkit_drawing* drawing);
int dwgkit_block_next(dwgkit_drawing* drawing, dwgkit_block_rec* record);
int dwgkit_block_find_by_handle(dwgkit_drawing* drawing, const dwgkit_handle* handle, dwgkit_block_rec* record);
int dwgkit_block_find_by_name(dwgkit_drawing* drawing, const char* name, dwgkit_block_rec* record);

// Entity lists. which: 1 model space, 0 the active paper space.
int dwgkit_get_space_block_handle(dwgkit_drawing* drawing, int which, dwgkit_handle* handle);
dwgkit_entity_list* dwgkit_open_block_entities(dwgkit_drawing* drawing, const dwgkit_handle* block_handle);
                                                               // the block's list (the same object each time),
                                                               // null for an unknown block
void dwgkit_rewind_entities(dwgkit_entity_list* list);         // the cursor goes before the first entity
int dwgkit_next_entity(dwgkit_entity_list* list, adenhd* header, dwgkit_entity_body* body);
                                                               // 1: the next entity is read and current;
                                                               // 0 at the end (or on a read error)
int dwgkit_get_entity_by_handle(dwgkit_entity_list* list, const dwgkit_handle* handle, adenhd* header,
                                dwgkit_entity_body* body);     // 1: read and current, the cursor after it;
                                                               // 0 when the list has no such entity
int dwgkit_seek_past_entity(dwgkit_entity_list* list, const dwgkit_handle* handle);
                                                               // the cursor after that entity, as
                                                               // dwgkit_get_entity_by_handle puts it, without
                                                               // reading it; 1, or 0 as that call
int dwgkit_next_entity_with_group(dwgkit_entity_list* list, short type, int code, adenhd* header,
                                  dwgkit_entity_body* body);   // as dwgkit_next_entity, over the entities of
                                                               // that type whose group code may hold a non-zero
                                                               // value; the others are passed over unread (the
                                                               // caller still checks the field it wanted)

// Class-entity numbers of the drawing (each at least DWGKIT_FIRST_CLASS_TYPE).
short dwgkit_type_lwpolyline(dwgkit_drawing* drawing);
short dwgkit_type_hatch(dwgkit_drawing* drawing);
short dwgkit_type_image(dwgkit_drawing* drawing);
short dwgkit_type_wipeout(dwgkit_drawing* drawing);
short dwgkit_type_ole2frame(dwgkit_drawing* drawing);
short dwgkit_type_arcalignedtext(dwgkit_drawing* drawing);
short dwgkit_type_rtext(dwgkit_drawing* drawing);
short dwgkit_type_by_name(dwgkit_drawing* drawing, const char* kind_name); // any kind; 0 when unknown

// Data streams (all values little-endian in the stream; the readers return host values).
dwgkit_blob* dwgkit_blob_open(dwgkit_blobref ref);             // a reader, null when ref is null
void dwgkit_blob_close(dwgkit_blob* blob);                     // null ignored
int dwgkit_blob_read_byte(dwgkit_blob* blob, unsigned char* value);
int dwgkit_blob_read_short(dwgkit_blob* blob, short* value);
int dwgkit_blob_read_long(dwgkit_blob* blob, int* value);      // 32 bits
int dwgkit_blob_read_double(dwgkit_blob* blob, double* value);
int dwgkit_blob_read_point2d(dwgkit_blob* blob, double* xy);   // two doubles
int dwgkit_blob_read_point3d(dwgkit_blob* blob, double* xyz);  // three doubles
int dwgkit_blob_read_handle(dwgkit_blob* blob, dwgkit_handle* handle); // 8 bytes
int dwgkit_blob_read_text(dwgkit_blob* blob, char* buffer, int size); // up to size - 1 bytes and a NUL;
                                                               // returns the bytes read, 0 at the end
int dwgkit_blob_read_xdata_item(dwgkit_blob* blob, dwgkit_xdata_item* item); // 1 an item, 0 at the end
                                                               // (or DWGKIT_ERR_XDATA_TOO_LONG)
long dwgkit_blob_remaining(dwgkit_blob* blob);                 // bytes left in the stream
const unsigned char* dwgkit_blob_view(dwgkit_blob* blob, long n); // the next n bytes where they lie (values
                                                               // as the readers give them), passed over: a
                                                               // bulk read of many values; null (nothing
                                                               // passed) when fewer remain. Valid as the
                                                               // stream is (README: data streams)
const unsigned char* dwgkit_blob_view_all(dwgkit_blobref ref, long* length); // the whole stream where it
                                                               // lies and its bytes in *length, without a
                                                               // reader: what a reader opened on ref reads;
                                                               // null for a null ref

// Proxy graphics (over a reader opened on adenhd::proxyblob).
int dwgkit_proxy_begin(dwgkit_blob* blob);                     // reads the stream header; 1 when it holds
                                                               // primitives
int dwgkit_proxy_next_primitive(dwgkit_blob* blob, dwgkit_proxy_primitive* primitive); // 0 at the end
int dwgkit_proxy_read_long(dwgkit_blob* blob, int* value);
int dwgkit_proxy_read_longs(dwgkit_blob* blob, int* values, int count);
int dwgkit_proxy_read_shorts(dwgkit_blob* blob, short* values, int count);
int dwgkit_proxy_read_point3d(dwgkit_blob* blob, double* xyz);
int dwgkit_proxy_read_points(dwgkit_blob* blob, double* xyz, int count); // count points, 3 doubles each

// Helpers.
void dwgkit_handle_to_hex(const dwgkit_handle* handle, char* text); // upper-case hex without leading zeros
                                                               // ("0" for null); text holds 17 bytes
int dwgkit_handle_from_hex(const char* text, dwgkit_handle* handle); // 1 when text is 1-16 hex digits
void dwgkit_handle_from_u64(std::uint64_t value, dwgkit_handle* handle);
std::uint64_t dwgkit_handle_to_u64(const dwgkit_handle* handle);
bool dwgkit_handle_equal(const dwgkit_handle* a, const dwgkit_handle* b); // all 8 bytes equal
bool dwgkit_handle_is_null(const dwgkit_handle* handle);
int dwgkit_bulge_arc(const double* p1, const double* p2, double included_angle, double* centre,
                     double* radius);                          // centre (x, y) and radius of the arc from p1
                                                               // to p2 with that included angle (radians,
                                                               // positive counter-clockwise); 0 with radius 0
                                                               // and centre p1 when degenerate

// Numbers of a drawing too large for a double ("1e999"): read as an infinity of their sign, and counted
// (the readers of all threads together) so that the caller can warn instead of converting them silently.
long dwgkit_out_of_range_numbers();
void dwgkit_reset_out_of_range_numbers();
// Real values whose text is no number at all: read as 0, and counted the same way.
long dwgkit_unreadable_numbers();
void dwgkit_reset_unreadable_numbers();

static_assert(sizeof(adenhd) <= DWGKIT_ENTITY_HEADER_SIZE, "entity header too big");
static_assert(sizeof(dwgkit_entity_body) <= DWGKIT_ENTITY_BODY_SIZE, "entity body too big");
static_assert(sizeof(dwgkit_table_record) <= DWGKIT_TABLE_RECORD_SIZE, "table record too big");
static_assert(sizeof(dwgkit_xdata_item) <= DWGKIT_XDATA_ITEM_SIZE, "XDATA item too big");
static_assert(sizeof(dwgkit_header_vars) <= DWGKIT_HEADER_VARS_SIZE, "header variables too big");

#endif
