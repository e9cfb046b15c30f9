// dwgkit entities: the kinds by DXF name, the entity lists with their cursors, and the reader of one entity
// into the header and body records. Each kind is described once, by a table of its group codes and the body
// fields they fill; the kinds with data streams (vertices, knots, boundary paths, text pieces) add a handler
// that writes the stream. One shared function reads the groups every entity has.
#include "dwgkit/dwgkit_internal.h"
#include "dwgkit/dwgkit_readahead.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {

constexpr double DEG = 0.017453292519943295; // radians per degree
constexpr std::size_t LIST_WINDOW = 64 * 1024; // bytes of an entity list's window
constexpr int MAX_CLASS_TYPE = 0xFFF;        // type codes fit 12 bits in the index

// ---------------------------------------------------------------------------------------------------------
// Kinds by name
// ---------------------------------------------------------------------------------------------------------

struct kind_name {
    // Names stand in upper case as DXF writes them; kit_type_of_name compares them exactly, while
    // dwgkit_type_by_name ignores case.
    const char* name;
    short type;
};

// Each type here must lie from 1 to DWGKIT_BODY, because builtin_names and kit_name_of_type use it
// directly as an index into arrays of DWGKIT_BODY + 1 entries. A number without a row here has no
// name in either of them.
const kind_name builtin_kinds[] = {
    {"LINE", DWGKIT_LINE},         {"POINT", DWGKIT_POINT},       {"CIRCLE", DWGKIT_CIRCLE},
    {"SHAPE", DWGKIT_SHAPE},       {"ELLIPSE", DWGKIT_ELLIPSE},   {"SPLINE", DWGKIT_SPLINE},
    {"TEXT", DWGKIT_TEXT},         {"ARC", DWGKIT_ARC},           {"TRACE", DWGKIT_TRACE},
    {"REGION", DWGKIT_REGION},     {"SOLID", DWGKIT_SOLID},       {"BLOCK", DWGKIT_BLOCK},
    {"ENDBLK", DWGKIT_ENDBLK},     {"INSERT", DWGKIT_INSERT},     {"ATTDEF", DWGKIT_ATTDEF},
    {"ATTRIB", DWGKIT_ATTRIB},     {"SEQEND", DWGKIT_SEQEND},     {"POLYLINE", DWGKIT_POLYLINE},
    {"VERTEX", DWGKIT_VERTEX},     {"3DLINE", DWGKIT_3DLINE},     {"3DFACE", DWGKIT_3DFACE},
    {"DIMENSION", DWGKIT_DIMENSION}, {"VIEWPORT", DWGKIT_VIEWPORT}, {"3DSOLID", DWGKIT_SOLID3D},
    {"RAY", DWGKIT_RAY},           {"XLINE", DWGKIT_XLINE},       {"MTEXT", DWGKIT_MTEXT},
    {"LEADER", DWGKIT_LEADER},     {"TOLERANCE", DWGKIT_TOLERANCE}, {"MLINE", DWGKIT_MLINE},
    {"BODY", DWGKIT_BODY},
};

// The class entities with fixed places at the head of every drawing's class table.
const char* const fixed_classes[] = {"LWPOLYLINE", "HATCH", "IMAGE", "WIPEOUT", "OLE2FRAME", "ARCALIGNEDTEXT",
                                     "RTEXT"};
// The order must match fixed_classes. class_type and spec_of_kind turn these indexes into type
// codes by adding or subtracting DWGKIT_FIRST_CLASS_TYPE, so C_HATCH = 1 has to be the second
// class seeded.
enum fixed_class_index { C_LWPOLYLINE, C_HATCH, C_IMAGE, C_WIPEOUT, C_OLE2FRAME, C_ARCALIGNEDTEXT, C_RTEXT };

// Fills an empty class table with the fixed classes in their order, so that each gets the type its
// fixed_class_index stands for. Callers check that the table is empty first; seeding after another
// class would shift the numbers.
bool seed_classes(dwgkit_drawing* d)
{
    for (const char* name : fixed_classes) {
        kit_class c;
        // The zeros after the name matter: put_kind_name copies a fixed 23 bytes from this field
        // into the header, whatever the name's length.
        std::memset(&c, 0, sizeof c);
        std::strcpy(c.name, name);
        // The table's size before the push is the new class's index: LWPOLYLINE gets
        // DWGKIT_FIRST_CLASS_TYPE + 0, HATCH + 1, and so on.
        c.type = short(DWGKIT_FIRST_CLASS_TYPE + int(d->classes.size));
        if (!d->classes.push(c)) return kit_fail(DWGKIT_ERR_NO_MEMORY, nullptr);
    }
    return true;
}

} // namespace

// Turns the name of a 0 group into a type code. The built-in kinds are tried first, then the
// drawing's class table, and an unknown name is added to that table. Returns 0, with the toolkit's
// error set, when the table cannot take another class.
short kit_type_of_name(dwgkit_drawing* d, const char* name, int length)
{
    // Has the size of a class name field, so the text can later be copied into a kit_class with
    // strcpy.
    char text[32];
    while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\r')) --length;
    kit_copy_text(text, sizeof text, name, length, KIT_TEXT_RAW);
    // Built-in names go before the class table, so a class can never hide a built-in kind.
    for (const kind_name& k : builtin_kinds)
        if (std::strcmp(k.name, text) == 0) return k.type;
    // The fixed classes must take their places before the first unknown name is added; otherwise
    // that name would get the number meant for LWPOLYLINE.
    if (d->classes.size == 0 && !seed_classes(d)) return 0;
    for (std::size_t i = 0; i < d->classes.size; ++i)
        if (kit_equal_nocase(d->classes[i].name, text)) return d->classes[i].type;
    // A kind met for the first time gets the next number.
    if (DWGKIT_FIRST_CLASS_TYPE + int(d->classes.size) > MAX_CLASS_TYPE)
        return short(kit_fail(DWGKIT_ERR_LIMIT, "more than %d entity kinds", MAX_CLASS_TYPE - DWGKIT_FIRST_CLASS_TYPE));
    kit_class c;
    std::memset(&c, 0, sizeof c);
    std::strcpy(c.name, text);
    // A class's type is its place in the table plus DWGKIT_FIRST_CLASS_TYPE. kit_name_of_type goes
    // back from type to place by subtraction, so classes must not be removed or reordered once
    // entities carry their types.
    c.type = short(DWGKIT_FIRST_CLASS_TYPE + int(d->classes.size));
    if (!d->classes.push(c)) return short(kit_fail(DWGKIT_ERR_NO_MEMORY, nullptr));
    return c.type;
}

namespace {

// The built-in kinds' names by number, each in a field of the header's size with zeros after it.
struct padded_kind_names {
    // One row per type number. Row 0 and the numbers without a built-in name stay all zero, which
    // put_kind_name takes as "no name here".
    char text[DWGKIT_BODY + 1][sizeof(adenhd::kind_name)];
};

// Builds the table on the first call. The initialisation of a function's static runs once even
// when several threads arrive together, and this is reached from kit_parse_entity, which can run
// on a read-ahead worker.
const padded_kind_names& builtin_names()
{
    static const padded_kind_names table = [] {
        padded_kind_names t;
        std::memset(&t, 0, sizeof t);
        // Copies at most one byte less than the row, so the last byte keeps the zero from memset
        // and a long name is cut but still ends.
        for (const kind_name& k : builtin_kinds) std::strncpy(t.text[k.type], k.name, sizeof t.text[0] - 1);
        return t;
    }();
    return table;
}

// Fills the header's kind name: the kind's DXF name cut to 23 characters, zeros after it. Both sources hold
// their names with zeros after them (class names in fields of 32), so 23 bytes are copied whole.
void put_kind_name(dwgkit_drawing* d, short type, char (&out)[sizeof(adenhd::kind_name)])
{
    // The memcpy below reads a fixed number of bytes from the source; a class name field shorter
    // than the header's would make it read past its end.
    static_assert(sizeof(kit_class::name) >= sizeof out, "class names fill the header's field");
    const char* name = nullptr;
    // The test of the first character leaves out type numbers in the built-in range that have no
    // name.
    if (type > 0 && type <= DWGKIT_BODY && builtin_names().text[type][0]) name = builtin_names().text[type];
    int index = type - DWGKIT_FIRST_CLASS_TYPE;
    // The subtraction gives a negative index for built-in types, so the sign is tested before the
    // cast to size_t, where a negative number would become a huge one.
    if (!name && index >= 0 && std::size_t(index) < d->classes.size) name = d->classes[std::size_t(index)].name;
    if (name) std::memcpy(out, name, sizeof out - 1);
    else std::memset(out, 0, sizeof out - 1);
    out[sizeof out - 1] = '\0';
}

} // namespace

// Gives the name as a pointer and not as a copy: a literal for a built-in kind, the drawing's
// class table for a class. The latter holds only as long as the table stays where it is. An
// unknown type gives an empty string, not null.
const char* kit_name_of_type(dwgkit_drawing* d, short type)
{
    // Built-in kinds by number, made once.
    static const char* names[DWGKIT_BODY + 1] = {};
    // The entry for LINE doubles as the mark that the table has been filled.
    if (!names[DWGKIT_LINE])
        for (const kind_name& k : builtin_kinds) names[k.type] = k.name;
    if (type > 0 && type <= DWGKIT_BODY && names[type]) return names[type];
    int index = type - DWGKIT_FIRST_CLASS_TYPE;
    if (index >= 0 && std::size_t(index) < d->classes.size) return d->classes[std::size_t(index)].name;
    return "";
}

// Gives the type of a fixed class without searching by name, since seeding puts those classes at
// known places. Without a drawing it sets the error and returns 0.
static short class_type(dwgkit_drawing* d, int index)
{
    if (!d) return short(kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr));
    // Seeds a table still empty, so the type returned has its class even before the first entity
    // name has been looked up.
    if (d->classes.size == 0) seed_classes(d);
    return short(DWGKIT_FIRST_CLASS_TYPE + index);
}

// This and the functions below ask for the class types by name of function because they are not
// built-in numbers; they are places in the class table, computed by class_type.
short dwgkit_type_lwpolyline(dwgkit_drawing* d) { return class_type(d, C_LWPOLYLINE); }
short dwgkit_type_hatch(dwgkit_drawing* d) { return class_type(d, C_HATCH); }
short dwgkit_type_image(dwgkit_drawing* d) { return class_type(d, C_IMAGE); }
short dwgkit_type_wipeout(dwgkit_drawing* d) { return class_type(d, C_WIPEOUT); }
short dwgkit_type_ole2frame(dwgkit_drawing* d) { return class_type(d, C_OLE2FRAME); }
short dwgkit_type_arcalignedtext(dwgkit_drawing* d) { return class_type(d, C_ARCALIGNEDTEXT); }
short dwgkit_type_rtext(dwgkit_drawing* d) { return class_type(d, C_RTEXT); }

// Looks a kind up without adding it: an unknown name gives 0 here, where kit_type_of_name would
// make a new class of it. Case is ignored for built-in kinds and classes alike, and a null
// argument gives 0 without setting an error.
short dwgkit_type_by_name(dwgkit_drawing* d, const char* kind_name)
{
    if (!d || !kind_name) return 0;
    char text[32];
    kit_copy_text(text, sizeof text, kind_name, int(std::strlen(kind_name)), KIT_TEXT_RAW);
    for (const auto& k : builtin_kinds)
        if (kit_equal_nocase(k.name, text)) return k.type;
    if (d->classes.size == 0) seed_classes(d);
    for (std::size_t i = 0; i < d->classes.size; ++i)
        if (kit_equal_nocase(d->classes[i].name, text)) return d->classes[i].type;
    return 0;
}

namespace {

// ---------------------------------------------------------------------------------------------------------
// Group code tables of the kinds
// ---------------------------------------------------------------------------------------------------------

enum field_type : unsigned char {
    F_REAL,     // a double
    F_ANGLE,    // a double in degrees, stored in radians
    F_POINT,    // code, code + 10, code + 20: x, y, z of a dwgkit_point
    F_SHORT,    // a 16-bit integer
    F_INT,      // a 32-bit integer
    F_SCHAR,    // a signed byte
    F_UCHAR,    // an unsigned byte
    F_TEXT,     // a text field of DWGKIT_NAME_SIZE bytes
    F_STYLE,    // a text style name: the style's handle
    F_BLOCK,    // a block name: the block record's handle
    F_DIMSTYLE, // a dimension style name: its handle
    F_HANDLE,   // a hexadecimal handle
};

// One row of a kind's table. Two rows may share a code, and then the value is stored in both
// fields, as with code 2 of an INSERT, which fills the block's handle and its name.
struct field_spec {
    short code;          // group code (for F_POINT the x code)
    field_type type;     // how the value is stored
    std::size_t offset;  // byte offset in dwgkit_entity_body
};


// The tables below must agree with the body's field types, because store_field writes by
// field_type alone: 8 bytes for a real, angle or handle, 2 for F_SHORT, 4 for F_INT and up to
// DWGKIT_NAME_SIZE for a text. A code used by common_group must not appear in them, as that
// function is asked first and would take the pair.
const field_spec line_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, line.start)}, {11, F_POINT, offsetof(dwgkit_entity_body, line.end)}};
const field_spec point_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, point.location)}, {50, F_ANGLE, offsetof(dwgkit_entity_body, point.x_angle)}};
const field_spec circle_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, circle.centre)}, {40, F_REAL, offsetof(dwgkit_entity_body, circle.radius)}};
const field_spec arc_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, arc.centre)}, {40, F_REAL, offsetof(dwgkit_entity_body, arc.radius)},
                                 {50, F_ANGLE, offsetof(dwgkit_entity_body, arc.start_angle)}, {51, F_ANGLE, offsetof(dwgkit_entity_body, arc.end_angle)}};
// Shared by TRACE, SOLID and 3DFACE, which all give their corners as 10 to 13. A missing fourth
// corner is filled in by corners_finish.
const field_spec corner_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, corners.corner[0])}, {11, F_POINT, offsetof(dwgkit_entity_body, corners.corner[1])},
                                    {12, F_POINT, offsetof(dwgkit_entity_body, corners.corner[2])}, {13, F_POINT, offsetof(dwgkit_entity_body, corners.corner[3])},
                                    {70, F_SHORT, offsetof(dwgkit_entity_body, corners.invisible_edges)}};
// Groups 41 and 42 are ellipse parameters already in radians, so they are plain reals here and not
// F_ANGLE.
const field_spec ellipse_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, ellipse.centre)}, {11, F_POINT, offsetof(dwgkit_entity_body, ellipse.major_axis)},
                                     {40, F_REAL, offsetof(dwgkit_entity_body, ellipse.axis_ratio)}, {41, F_REAL, offsetof(dwgkit_entity_body, ellipse.start_param)},
                                     {42, F_REAL, offsetof(dwgkit_entity_body, ellipse.end_param)}};
// Holds just the single values. Knots, weights, control points and fit points repeat, so
// spline_handler gathers them; spline_finish takes the counts from what it gathered.
const field_spec spline_fields[] = {{70, F_SHORT, offsetof(dwgkit_entity_body, spline.flags)}, {71, F_SHORT, offsetof(dwgkit_entity_body, spline.degree)},
                                    {12, F_POINT, offsetof(dwgkit_entity_body, spline.start_tangent)}, {13, F_POINT, offsetof(dwgkit_entity_body, spline.end_tangent)},
                                    {42, F_REAL, offsetof(dwgkit_entity_body, spline.knot_tolerance)},
                                    {43, F_REAL, offsetof(dwgkit_entity_body, spline.control_tolerance)},
                                    {44, F_REAL, offsetof(dwgkit_entity_body, spline.fit_tolerance)}};
// The vertical justification of a TEXT is group 73. In the attribute table below it is 74, since
// 73 is the field length there.
const field_spec text_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, text.insertion)}, {11, F_POINT, offsetof(dwgkit_entity_body, text.props.alignment)},
                                  {40, F_REAL, offsetof(dwgkit_entity_body, text.props.height)}, {50, F_ANGLE, offsetof(dwgkit_entity_body, text.props.rotation)},
                                  {41, F_REAL, offsetof(dwgkit_entity_body, text.props.width_factor)}, {51, F_ANGLE, offsetof(dwgkit_entity_body, text.props.oblique)},
                                  {71, F_SHORT, offsetof(dwgkit_entity_body, text.props.generation_flags)},
                                  {72, F_SCHAR, offsetof(dwgkit_entity_body, text.props.hjust)}, {73, F_SCHAR, offsetof(dwgkit_entity_body, text.props.vjust)},
                                  {7, F_STYLE, offsetof(dwgkit_entity_body, text.props.style_handle)}, {1, F_TEXT, offsetof(dwgkit_entity_body, text.props.text)}};
const field_spec attrib_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, attrib.insertion)}, {11, F_POINT, offsetof(dwgkit_entity_body, attrib.props.alignment)},
                                    {40, F_REAL, offsetof(dwgkit_entity_body, attrib.props.height)}, {50, F_ANGLE, offsetof(dwgkit_entity_body, attrib.props.rotation)},
                                    {41, F_REAL, offsetof(dwgkit_entity_body, attrib.props.width_factor)},
                                    {51, F_ANGLE, offsetof(dwgkit_entity_body, attrib.props.oblique)},
                                    {71, F_SHORT, offsetof(dwgkit_entity_body, attrib.props.generation_flags)},
                                    {72, F_SCHAR, offsetof(dwgkit_entity_body, attrib.props.hjust)}, {74, F_SCHAR, offsetof(dwgkit_entity_body, attrib.props.vjust)},
                                    {7, F_STYLE, offsetof(dwgkit_entity_body, attrib.props.style_handle)}, {1, F_TEXT, offsetof(dwgkit_entity_body, attrib.props.text)},
                                    {2, F_TEXT, offsetof(dwgkit_entity_body, attrib.tag)}, {3, F_TEXT, offsetof(dwgkit_entity_body, attrib.prompt)},
                                    {70, F_UCHAR, offsetof(dwgkit_entity_body, attrib.flags)}, {73, F_SHORT, offsetof(dwgkit_entity_body, attrib.field_length)}};
// Only the z of the POLYLINE's 10 point has a use, so group 30 is stored as a plain real and 10
// and 20 fall through unused.
const field_spec polyline_fields[] = {{70, F_SHORT, offsetof(dwgkit_entity_body, polyline.flags)}, {71, F_SHORT, offsetof(dwgkit_entity_body, polyline.mesh_m)},
                                      {72, F_SHORT, offsetof(dwgkit_entity_body, polyline.mesh_n)}, {73, F_SHORT, offsetof(dwgkit_entity_body, polyline.smooth_m)},
                                      {74, F_SHORT, offsetof(dwgkit_entity_body, polyline.smooth_n)}, {75, F_SHORT, offsetof(dwgkit_entity_body, polyline.curve_type)},
                                      {30, F_REAL, offsetof(dwgkit_entity_body, polyline.elevation)},
                                      {40, F_REAL, offsetof(dwgkit_entity_body, polyline.default_start_width)},
                                      {41, F_REAL, offsetof(dwgkit_entity_body, polyline.default_end_width)}};
// The four indexes of a polyface vertex go into an array that was cleared before, so vertex_finish
// can tell the ones given from the ones missing.
const field_spec vertex_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, vertex.location)}, {40, F_REAL, offsetof(dwgkit_entity_body, vertex.start_width)},
                                    {41, F_REAL, offsetof(dwgkit_entity_body, vertex.end_width)}, {42, F_REAL, offsetof(dwgkit_entity_body, vertex.bulge)},
                                    {50, F_ANGLE, offsetof(dwgkit_entity_body, vertex.tangent)}, {70, F_SHORT, offsetof(dwgkit_entity_body, vertex.flags)},
                                    {71, F_INT, offsetof(dwgkit_entity_body, vertex.index[0])}, {72, F_INT, offsetof(dwgkit_entity_body, vertex.index[1])},
                                    {73, F_INT, offsetof(dwgkit_entity_body, vertex.index[2])}, {74, F_INT, offsetof(dwgkit_entity_body, vertex.index[3])}};
// Code 2 stands twice on purpose. with_map marks such a code 255, which sends the pair through the
// loop in kind_fields that fills both fields.
const field_spec insert_fields[] = {{2, F_BLOCK, offsetof(dwgkit_entity_body, insert.f.block_handle)}, {2, F_TEXT, offsetof(dwgkit_entity_body, insert.block_name)},
                                    {10, F_POINT, offsetof(dwgkit_entity_body, insert.f.insertion)}, {41, F_REAL, offsetof(dwgkit_entity_body, insert.f.scale.x)},
                                    {42, F_REAL, offsetof(dwgkit_entity_body, insert.f.scale.y)}, {43, F_REAL, offsetof(dwgkit_entity_body, insert.f.scale.z)},
                                    {50, F_ANGLE, offsetof(dwgkit_entity_body, insert.f.rotation)}, {70, F_SHORT, offsetof(dwgkit_entity_body, insert.column_count)},
                                    {71, F_SHORT, offsetof(dwgkit_entity_body, insert.row_count)}, {44, F_REAL, offsetof(dwgkit_entity_body, insert.column_spacing)},
                                    {45, F_REAL, offsetof(dwgkit_entity_body, insert.row_spacing)}};
const field_spec dimension_fields[] = {{2, F_BLOCK, offsetof(dwgkit_entity_body, dimension.f.block_handle)},
                                       {2, F_TEXT, offsetof(dwgkit_entity_body, dimension.block_name)},
                                       {12, F_POINT, offsetof(dwgkit_entity_body, dimension.f.insertion)}, {70, F_SHORT, offsetof(dwgkit_entity_body, dimension.dim_type)},
                                       {10, F_POINT, offsetof(dwgkit_entity_body, dimension.definition)}, {11, F_POINT, offsetof(dwgkit_entity_body, dimension.text_mid)},
                                       {50, F_ANGLE, offsetof(dwgkit_entity_body, dimension.angle)}, {53, F_ANGLE, offsetof(dwgkit_entity_body, dimension.text_rotation)},
                                       {1, F_TEXT, offsetof(dwgkit_entity_body, dimension.text)}, {3, F_DIMSTYLE, offsetof(dwgkit_entity_body, dimension.style_handle)}};
const field_spec block_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, block.base)}, {70, F_SHORT, offsetof(dwgkit_entity_body, block.flags)},
                                   {2, F_TEXT, offsetof(dwgkit_entity_body, block.name)}, {1, F_TEXT, offsetof(dwgkit_entity_body, block.xref_path)},
                                   {2, F_BLOCK, offsetof(dwgkit_entity_body, block.block_handle)}};
// The vertices (10, 20, 30) and their count (76) are taken by leader_handler and never reach this
// table.
const field_spec leader_fields[] = {{71, F_SHORT, offsetof(dwgkit_entity_body, leader.arrowhead)}, {72, F_SHORT, offsetof(dwgkit_entity_body, leader.path_type)},
                                    {73, F_SHORT, offsetof(dwgkit_entity_body, leader.creation)}, {340, F_HANDLE, offsetof(dwgkit_entity_body, leader.annotation)}};
// The per-vertex groups 11 to 13, 41, 42, 74 and 75 are taken by mline_handler; the table keeps
// the values that occur once.
const field_spec mline_fields[] = {{40, F_REAL, offsetof(dwgkit_entity_body, mline.scale)}, {70, F_SHORT, offsetof(dwgkit_entity_body, mline.justification)},
                                   {71, F_SHORT, offsetof(dwgkit_entity_body, mline.flags)}, {73, F_SHORT, offsetof(dwgkit_entity_body, mline.element_count)},
                                   {10, F_POINT, offsetof(dwgkit_entity_body, mline.start)}, {340, F_HANDLE, offsetof(dwgkit_entity_body, mline.style_handle)}};
const field_spec mtext_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, mtext.insertion)}, {11, F_POINT, offsetof(dwgkit_entity_body, mtext.x_direction)},
                                   {40, F_REAL, offsetof(dwgkit_entity_body, mtext.height)}, {41, F_REAL, offsetof(dwgkit_entity_body, mtext.ref_width)},
                                   {44, F_REAL, offsetof(dwgkit_entity_body, mtext.line_spacing)}, {50, F_ANGLE, offsetof(dwgkit_entity_body, mtext.rotation)},
                                   {71, F_SHORT, offsetof(dwgkit_entity_body, mtext.attachment)}, {72, F_SHORT, offsetof(dwgkit_entity_body, mtext.direction)},
                                   {7, F_STYLE, offsetof(dwgkit_entity_body, mtext.style_handle)}};
const field_spec viewport_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, viewport.centre)}, {40, F_REAL, offsetof(dwgkit_entity_body, viewport.width)},
                                      {41, F_REAL, offsetof(dwgkit_entity_body, viewport.height)}, {68, F_SHORT, offsetof(dwgkit_entity_body, viewport.status)},
                                      {69, F_SHORT, offsetof(dwgkit_entity_body, viewport.id)}};
const field_spec ray_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, ray.base)}, {11, F_POINT, offsetof(dwgkit_entity_body, ray.direction)}};
const field_spec tolerance_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, tolerance.insertion)},
                                       {11, F_POINT, offsetof(dwgkit_entity_body, tolerance.x_direction)},
                                       {3, F_DIMSTYLE, offsetof(dwgkit_entity_body, tolerance.style_handle)}, {1, F_TEXT, offsetof(dwgkit_entity_body, tolerance.text)}};
const field_spec shape_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, shape.insertion)}, {40, F_REAL, offsetof(dwgkit_entity_body, shape.size)},
                                   {50, F_ANGLE, offsetof(dwgkit_entity_body, shape.rotation)}, {41, F_REAL, offsetof(dwgkit_entity_body, shape.width_factor)},
                                   {51, F_ANGLE, offsetof(dwgkit_entity_body, shape.oblique)}, {2, F_TEXT, offsetof(dwgkit_entity_body, shape.name)}};
const field_spec acis_fields[] = {{70, F_SHORT, offsetof(dwgkit_entity_body, acis.version)}};
// Group 43 gets here although lwpolyline_handler looks at it first: the handler only notes that it
// was present and returns false.
const field_spec lwpolyline_fields[] = {{38, F_REAL, offsetof(dwgkit_entity_body, lwpolyline.elevation)},
                                        {43, F_REAL, offsetof(dwgkit_entity_body, lwpolyline.constant_width)}};
// Group 10 is the elevation point. The 10 groups of boundary paths and seed points are read inside
// hatch_handler, so they do not overwrite it.
const field_spec hatch_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, hatch.elevation_point)}, {52, F_ANGLE, offsetof(dwgkit_entity_body, hatch.pattern_angle)},
                                   {41, F_REAL, offsetof(dwgkit_entity_body, hatch.pattern_scale)}, {70, F_SHORT, offsetof(dwgkit_entity_body, hatch.solid_fill)},
                                   {71, F_SHORT, offsetof(dwgkit_entity_body, hatch.associative)}, {75, F_SHORT, offsetof(dwgkit_entity_body, hatch.style)},
                                   {76, F_SHORT, offsetof(dwgkit_entity_body, hatch.pattern_type)}, {2, F_TEXT, offsetof(dwgkit_entity_body, hatch.pattern_name)}};
// Groups 13 and 23 are two separate reals, not the x and y of a point, because the size has its
// own two fields in the body.
const field_spec image_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, image.insertion)}, {11, F_POINT, offsetof(dwgkit_entity_body, image.u_vector)},
                                   {12, F_POINT, offsetof(dwgkit_entity_body, image.v_vector)}, {13, F_REAL, offsetof(dwgkit_entity_body, image.size_u)},
                                   {23, F_REAL, offsetof(dwgkit_entity_body, image.size_v)}, {70, F_SHORT, offsetof(dwgkit_entity_body, image.display)},
                                   {280, F_SHORT, offsetof(dwgkit_entity_body, image.clipping)}, {71, F_SHORT, offsetof(dwgkit_entity_body, image.clip_type)},
                                   {340, F_HANDLE, offsetof(dwgkit_entity_body, image.image_def)}};
const field_spec ole2frame_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, ole2frame.upper_left)},
                                       {11, F_POINT, offsetof(dwgkit_entity_body, ole2frame.lower_right)},
                                       {70, F_SHORT, offsetof(dwgkit_entity_body, ole2frame.version)}, {71, F_SHORT, offsetof(dwgkit_entity_body, ole2frame.object_type)},
                                       {90, F_INT, offsetof(dwgkit_entity_body, ole2frame.data_length)}};
const field_spec rtext_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, rtext.insertion)}, {50, F_ANGLE, offsetof(dwgkit_entity_body, rtext.rotation)},
                                   {40, F_REAL, offsetof(dwgkit_entity_body, rtext.height)}, {70, F_SHORT, offsetof(dwgkit_entity_body, rtext.flags)},
                                   {7, F_STYLE, offsetof(dwgkit_entity_body, rtext.style_handle)}, {1, F_TEXT, offsetof(dwgkit_entity_body, rtext.text)}};
const field_spec arcalignedtext_fields[] = {{10, F_POINT, offsetof(dwgkit_entity_body, arcalignedtext.centre)},
                                            {40, F_REAL, offsetof(dwgkit_entity_body, arcalignedtext.radius)},
                                            {42, F_REAL, offsetof(dwgkit_entity_body, arcalignedtext.text_size)},
                                            {50, F_ANGLE, offsetof(dwgkit_entity_body, arcalignedtext.start_angle)},
                                            {51, F_ANGLE, offsetof(dwgkit_entity_body, arcalignedtext.end_angle)},
                                            {7, F_STYLE, offsetof(dwgkit_entity_body, arcalignedtext.style_handle)},
                                            {1, F_TEXT, offsetof(dwgkit_entity_body, arcalignedtext.text)},
                                            {2, F_TEXT, offsetof(dwgkit_entity_body, arcalignedtext.font_name)}};

// The state of one entity being read.
struct entity_read {
    // Lends its part buffers, which hold the finished streams, and its work buffers, where
    // handlers gather values until the finish function knows their layout.
    dwgkit_entity_list* list;
    dwgkit_drawing* d;
    const kit_parse_target* target; // stream descriptors and name caches
    kit_reader* reader;
    adenhd* header;
    dwgkit_entity_body* body;
    short type;
    unsigned seen;       // bits of groups met: see SEEN_*
    // MLINE counts its vertices here and the ACIS kinds their text lines. HATCH sets it to -1 to
    // carry a memory failure from its handler to hatch_finish.
    int count;           // a counter of the kind's stream
    int lw_flags;        // LWPOLYLINE: DXF 70
    bool stop_body;      // ATTRIB/ATTDEF: after an embedded object only XDATA is read
    // For class entities without a table the same flag means that the proxy graphics' size group
    // has been met and 310 chunks may follow.
    bool pending;        // MLINE: a point waits in point
    dwgkit_point point;
};
// These bits let the finish functions tell a group that was missing from one that held zero; the
// field in the body is 0 in both cases.
constexpr unsigned SEEN_11 = 1, SEEN_13 = 2, SEEN_31 = 4, SEEN_7 = 8, SEEN_43 = 16, SEEN_41 = 32, SEEN_42 = 64,
                   SEEN_43S = 128;

typedef bool (*kind_handler)(entity_read* r, const kit_pair* pair); // true when it used the pair
typedef bool (*kind_finish)(entity_read* r);                        // false on a memory failure

// Ties a kind's table to its functions. For each pair the handler comes first and the table last;
// finish runs once after the last group, when streams can be laid out and defaults put in.
struct kind_spec {
    const field_spec* fields;
    int field_count;
    kind_handler handler;
    kind_finish finish;
    unsigned char* map;          // codes 0-127: 0 none, 255 several fields, else 1 + field * 4 + axis
};

// ---------------------------------------------------------------------------------------------------------
// Stream helpers
// ---------------------------------------------------------------------------------------------------------

bool put_i16(kit_bytes& b, int v) { return kit_put(b, std::int16_t(v)); }
// The value is cut to 32 bits. hatch_paths relies on the exact widths of these helpers when it
// works out where a count lies in the stream.
bool put_i32(kit_bytes& b, long long v) { return kit_put(b, std::int32_t(v)); }
bool put_f64(kit_bytes& b, double v) { return kit_put(b, v); }

// Publishes a finished part as a stream. The size is taken at this moment, so the part must be
// complete. The reference given to the body or header points at the target's descriptor, which the
// next entity read into the same target sets anew.
void set_stream(entity_read* r, int part, dwgkit_blobref* ref)
{
    dwgkit_entity_list* list = r->list;
    r->target->streams[part] = {&list->parts[part], 0, list->parts[part].size};
    *ref = &r->target->streams[part];
}

// Reads the next pair of the entity; false at the end of the entity (its next 0 group is pushed back).
KIT_INLINE bool next_pair(entity_read* r)
{
    for (;;) {
        if (!kit_next_pair(r->reader)) return false;
        int code = r->reader->pair.code;
        // Comment groups may stand between any two groups, so they are dropped here and neither
        // handlers nor the expect functions see them.
        if (code == 999) continue;
        if (code == 0) {
            // Keeping the next entity's 0 group lets kit_parse_entity go on from it without a seek
            // when the list is walked in file order.
            kit_push_back(r->reader);
            return false;
        }
        return true;
    }
}

// The next pair when it has that code; otherwise it stays for the caller.
bool expect(entity_read* r, int code)
{
    // A false result leaves two cases to the caller, another code or the entity's end, and both
    // mean that the group asked for is not there.
    if (!next_pair(r)) return false;
    if (r->reader->pair.code == code) return true;
    // The pair pushed back is the next one read, so optional groups can be asked for one after
    // another in the file's order.
    kit_push_back(r->reader);
    return false;
}

// Reads an optional group; the fallback stands in when it is missing. Each call may use up a pair,
// so calls must be made in the order the groups have in the file.
double expect_real(entity_read* r, int code, double fallback)
{
    return expect(r, code) ? kit_pair_real(&r->reader->pair) : fallback;
}

long long expect_int(entity_read* r, int code, long long fallback)
{
    return expect(r, code) ? kit_pair_int(&r->reader->pair) : fallback;
}

// ---------------------------------------------------------------------------------------------------------
// Kind handlers
// ---------------------------------------------------------------------------------------------------------

bool spline_handler(entity_read* r, const kit_pair* pair)
{
    kit_buf<double>& controls = r->list->work;   // x, y, z, weight per control point
    kit_buf<double>& rest = r->list->work2;      // knots then fit points, tagged: 0 knot, 1 fit point
    double v;
    switch (pair->code) {
    case 40:
        v = kit_pair_real(pair);
        // Knots take two numbers (tag, value) and fit points four (tag, x, y, z). The tag tells
        // spline_finish how far to step, since both kinds share the buffer in whatever order the
        // file has them.
        return rest.push(0) && rest.push(v);
    case 41:
        // Weights follow their control points, or all come after them: the next control point without one.
        v = kit_pair_real(pair);
        // NaN marks a point still without a weight. With three points followed by the weights 1,
        // 0.5 and 2, the search fills points 0, 1 and 2 in turn; with a weight after each point,
        // only the newest point is still open.
        for (std::size_t i = 0; i < controls.size; i += 4)
            if (std::isnan(controls[i + 3])) {
                controls[i + 3] = v;
                return true;
            }
        // A weight with no open point left is used up without effect.
        return true;
    case 10:
        // The x opens a new point of four numbers with y and z at 0, so a point that lacks them is
        // still complete.
        return controls.push(kit_pair_real(pair)) && controls.push(0) && controls.push(0) &&
               controls.push(std::nan(""));
    case 20:
    case 30:
        // The code gives the axis: 20 / 10 - 1 = 1 is y and 30 / 10 - 1 = 2 is z, counted from the
        // start of the last four numbers. Without a control point yet, the value is dropped.
        if (controls.size) controls[controls.size - 4 + std::size_t(pair->code / 10 - 1)] = kit_pair_real(pair);
        return true;
    case 11:
        // Opens a fit point with its tag and x; the 21 and 31 groups fill in the zeros.
        return rest.push(1) && rest.push(kit_pair_real(pair)) && rest.push(0) && rest.push(0);
    case 21:
    case 31:
        // the last fit point: tag, x, y, z
        if (rest.size >= 4 && rest[rest.size - 4] == 1) rest[rest.size - 3 + std::size_t(pair->code / 10 - 1)] = kit_pair_real(pair);
        return true;
    // Taken here, before common_group sees them, so a spline's 210 to 230 groups set its normal
    // and leave the header's extrusion at its default.
    case 210: r->body->spline.normal.x = kit_pair_real(pair); return true;
    case 220: r->body->spline.normal.y = kit_pair_real(pair); return true;
    case 230: r->body->spline.normal.z = kit_pair_real(pair); return true;
    default:
        return false;
    }
}

// Lays the stream out as all knots, then all control points, then all fit points, whatever their
// order in the file. A non-rational spline with 8 knots and 4 control points gives 8 * 8 + 4 * 3 *
// 8 = 160 bytes.
bool spline_finish(entity_read* r)
{
    dwgkit_spline& s = r->body->spline;
    kit_bytes& out = r->list->parts[1];
    kit_buf<double>& controls = r->list->work;
    kit_buf<double>& rest = r->list->work2;
    // Bit 4 of group 70 marks a rational spline. It decides whether each control point takes three
    // or four doubles, so a reader of the stream must test the same bit.
    bool rational = (s.flags & 4) != 0;
    int knots = 0, fits = 0;
    for (std::size_t i = 0; i < rest.size;) {
        // The first walk writes knots and steps over fit points; the last loop does the opposite.
        if (rest[i] == 0) {
            if (!put_f64(out, rest[i + 1])) return false;
            knots++;
            i += 2;
        } else {
            i += 4;
        }
    }
    for (std::size_t i = 0; i < controls.size; i += 4) {
        // A control point that never got a weight counts as weight 1, which has no influence of
        // its own.
        double w = std::isnan(controls[i + 3]) ? 1.0 : controls[i + 3];
        if (!put_f64(out, controls[i]) || !put_f64(out, controls[i + 1]) || !put_f64(out, controls[i + 2]))
            return false;
        if (rational && !put_f64(out, w)) return false;
    }
    for (std::size_t i = 0; i < rest.size;) {
        if (rest[i] == 0) {
            i += 2;
        } else {
            if (!put_f64(out, rest[i + 1]) || !put_f64(out, rest[i + 2]) || !put_f64(out, rest[i + 3])) return false;
            fits++;
            i += 4;
        }
    }
    // The counts come from the values gathered, so they always agree with the stream's length,
    // even when the file's own count groups say otherwise.
    s.knot_count = knots;
    s.control_count = int(controls.size / 4);
    s.fit_count = fits;
    set_stream(r, 1, &s.data);
    return true;
}

bool lwpolyline_handler(entity_read* r, const kit_pair* pair)
{
    kit_buf<double>& v = r->list->work; // x, y, bulge, start width, end width
    switch (pair->code) {
    // Kept aside because the body's flags use other bits; lwpolyline_finish translates them.
    case 70: r->lw_flags = int(kit_pair_int(pair)); return true;
    case 43: r->seen |= SEEN_43; return false; // the table stores it
    case 10:
        // Each 10 group opens a vertex of five numbers, with bulge and widths 0 until their groups
        // come.
        return v.push(kit_pair_real(pair)) && v.push(0) && v.push(0) && v.push(0) && v.push(0);
    case 20:
    case 42:
    case 40:
    case 41:
        // Groups met before the first vertex have nothing to belong to and are dropped.
        if (v.size >= 5) {
            // The place within the last five numbers: 20 is y (1), 42 the bulge (2), 40 the start
            // width (3) and 41 the end width (4).
            std::size_t at = pair->code == 20 ? 1 : pair->code == 42 ? 2 : pair->code == 40 ? 3 : 4;
            v[v.size - 5 + at] = kit_pair_real(pair);
        }
        return true;
    // Used up without effect; the vertex count comes from the 10 groups.
    case 90:
    case 91:
        return true;
    default:
        return false;
    }
}

// Bulges and widths are written only when some vertex has one that is not 0, so the first loop
// must see all vertices before the second writes. Three vertices with one bulge and no widths take
// 3 * 3 * 8 = 72 bytes, as the bulge is then written for all three.
bool lwpolyline_finish(entity_read* r)
{
    dwgkit_lwpolyline& l = r->body->lwpolyline;
    kit_buf<double>& v = r->list->work;
    kit_bytes& out = r->list->parts[1];
    bool bulges = false, widths = false;
    for (std::size_t i = 0; i < v.size; i += 5) {
        bulges = bulges || v[i + 2] != 0.0;
        widths = widths || v[i + 3] != 0.0 || v[i + 4] != 0.0;
    }
    for (std::size_t i = 0; i < v.size; i += 5) {
        if (!put_f64(out, v[i]) || !put_f64(out, v[i + 1])) return false;
        if (bulges && !put_f64(out, v[i + 2])) return false;
        if (widths && (!put_f64(out, v[i + 3]) || !put_f64(out, v[i + 4]))) return false;
    }
    l.vertex_count = int(v.size / 5);
    // These flags describe the stream's layout as well as the shape: a reader needs the bulge and
    // width bits to know how many doubles each vertex has. Bits 128 and 1 of group 70 become the
    // linetype generation and closed flags.
    l.flags = short((r->seen & SEEN_43 ? DWGKIT_LWPLINE_CONSTANT_WIDTH : 0) | (bulges ? DWGKIT_LWPLINE_HAS_BULGES : 0) |
                    (widths ? DWGKIT_LWPLINE_HAS_WIDTHS : 0) | (r->lw_flags & 128 ? DWGKIT_LWPLINE_PLINEGEN : 0) |
                    (r->lw_flags & 1 ? DWGKIT_LWPLINE_CLOSED : 0));
    set_stream(r, 1, &l.data);
    return true;
}

// Points of a stream given as code, code + 10, code + 20 groups (LEADER vertices, IMAGE clip vertices).
bool points_handler(entity_read* r, const kit_pair* pair, int code, int axes)
{
    kit_buf<double>& v = r->list->work;
    if (pair->code == code) {
        // The whole point is pushed at once with zeros after x, so the buffer's length stays a
        // multiple of axes and the finish functions can divide by it.
        for (int a = 0; a < axes; ++a)
            if (!v.push(a == 0 ? kit_pair_real(pair) : 0.0)) return false;
        return true;
    }
    // The further axes are code + 10 and code + 20: for a LEADER with code 10 and 3 axes these are
    // 20 and 30, for an IMAGE with code 14 and 2 axes just 24.
    for (int a = 1; a < axes; ++a)
        if (pair->code == code + 10 * a) {
            // Changes the last point; a y or z before the first x is dropped.
            if (v.size >= std::size_t(axes)) v[v.size - std::size_t(axes) + std::size_t(a)] = kit_pair_real(pair);
            return true;
        }
    return false;
}

bool leader_handler(entity_read* r, const kit_pair* pair)
{
    // The vertex count is used up here and worked out from the points instead.
    if (pair->code == 76) return true;
    return points_handler(r, pair, 10, 3);
}

bool leader_finish(entity_read* r)
{
    kit_buf<double>& v = r->list->work;
    // The buffer already has the stream's layout, x, y, z per vertex, so it is copied in one
    // piece.
    if (!r->list->parts[1].append(v.data, v.size * sizeof(double))) return false;
    r->body->leader.vertex_count = int(v.size / 3);
    set_stream(r, 1, &r->body->leader.data);
    return true;
}

bool image_handler(entity_read* r, const kit_pair* pair)
{
    if (pair->code == 91) return true;
    return points_handler(r, pair, 14, 2);
}

bool image_finish(entity_read* r)
{
    kit_buf<double>& v = r->list->work;
    r->body->image.clip_count = int(v.size / 2);
    // Without clip vertices the reference keeps the null it got when the body was cleared.
    if (!v.size) return true;
    if (!r->list->parts[1].append(v.data, v.size * sizeof(double))) return false;
    set_stream(r, 1, &r->body->image.clip);
    return true;
}

// Writes the point that is waiting, if there is one. A point's y and z come in groups after its x,
// so it can go into the stream only when another value follows or the entity ends.
bool mline_flush(entity_read* r)
{
    if (!r->pending) return true;
    r->pending = false;
    kit_bytes& out = r->list->parts[1];
    return put_f64(out, r->point.x) && put_f64(out, r->point.y) && put_f64(out, r->point.z);
}

// Writes the stream in the file's order: for each vertex the points of groups 11, 12 and 13, then
// for each element a 16-bit count (74 or 75) followed by that many doubles (41 or 42). Any value
// written must first flush the waiting point, or it would land before it.
bool mline_handler(entity_read* r, const kit_pair* pair)
{
    kit_bytes& out = r->list->parts[1];
    int code = pair->code;
    if (code >= 11 && code <= 13) {
        if (!mline_flush(r)) return false;
        // Group 11 opens a vertex; 12 and 13 are its direction vectors and are not counted.
        if (code == 11) r->count++;
        r->pending = true;
        r->point = {kit_pair_real(pair), 0, 0};
        return true;
    }
    if ((code >= 21 && code <= 23) || (code >= 31 && code <= 33)) {
        // Codes 21 to 23 are the y of points 11 to 13, and 31 to 33 the z.
        if (code < 30) r->point.y = kit_pair_real(pair);
        else r->point.z = kit_pair_real(pair);
        return true;
    }
    if (code == 74 || code == 75) return mline_flush(r) && put_i16(out, int(kit_pair_int(pair)));
    if (code == 41 || code == 42) return mline_flush(r) && put_f64(out, kit_pair_real(pair));
    // The vertex count (72) is used up, as r->count does that work; all other codes go on to the
    // common groups and the table.
    return code == 72;
}

bool mline_finish(entity_read* r)
{
    // The last point may still be waiting when the entity ends, as with a final vertex that has no
    // element data.
    if (!mline_flush(r)) return false;
    r->body->mline.vertex_count = r->count;
    set_stream(r, 1, &r->body->mline.data);
    return true;
}

// Appends a text value, converted to the drawing's code page.
bool append_text(entity_read* r, kit_bytes& out, const kit_pair* pair)
{
    // A slice has at most DWGKIT_NAME_SIZE bytes and each character grows to at most 7, so 8 times
    // that size also leaves room for the ending zero.
    char piece[8 * DWGKIT_NAME_SIZE];
    const char* text = pair->text;
    int length = pair->length;
    // Raw text needs no conversion, so it is appended whole, without slices.
    if (r->d->text_mode == KIT_TEXT_RAW) return out.append(text, std::size_t(length));
    // Convert in slices that cannot grow past the buffer (a character grows to 7 bytes at most).
    while (length > 0) {
        int slice = length < DWGKIT_NAME_SIZE ? length : DWGKIT_NAME_SIZE;
        // Do not cut a UTF-8 sequence.
        while (slice < length && slice > 0 && (static_cast<unsigned char>(text[slice]) & 0xC0) == 0x80) --slice;
        // A run with nothing but continuation bytes would bring the slice down to 0 and the loop
        // would never end; it is then cut at full size.
        if (slice == 0) slice = length < DWGKIT_NAME_SIZE ? length : DWGKIT_NAME_SIZE;
        kit_copy_text(piece, sizeof piece, text, slice, r->d->text_mode);
        // The converted piece can be longer or shorter than the slice, so its own length is
        // measured.
        if (!out.append(piece, std::strlen(piece))) return false;
        text += slice;
        length -= slice;
    }
    return true;
}

bool mtext_handler(entity_read* r, const kit_pair* pair)
{
    // A long MTEXT comes as several 3 groups and a closing 1 group. They are joined in file order
    // with nothing between them.
    if (pair->code != 1 && pair->code != 3) return false;
    return append_text(r, r->list->parts[1], pair);
}

bool mtext_finish(entity_read* r)
{
    // The length is in bytes after conversion to the drawing's code page, since the part holds the
    // converted text.
    r->body->mtext.text_length = int(r->list->parts[1].size);
    set_stream(r, 1, &r->body->mtext.text);
    return true;
}

bool acis_handler(entity_read* r, const kit_pair* pair)
{
    if (pair->code != 1 && pair->code != 3) return false;
    r->count++;
    // Unlike MTEXT, each group here is a line of its own, so a newline follows it and the count
    // matches the newlines added.
    return append_text(r, r->list->parts[1], pair) && r->list->parts[1].push('\n');
}

bool acis_finish(entity_read* r)
{
    r->body->acis.line_count = r->count;
    // Without any line the body's reference stays null instead of pointing to an empty stream.
    if (r->count) set_stream(r, 1, &r->body->acis.data);
    return true;
}

bool attrib_handler(entity_read* r, const kit_pair* pair)
{
    if (pair->code == 101) r->stop_body = true; // an embedded multi-line text follows: its groups are not ours
    // From the 101 group on, each pair handed over is used up, so the embedded object's own
    // insertion point, height or text cannot overwrite the attribute's. XDATA is tested earlier in
    // kit_parse_entity and still gets read.
    return r->stop_body;
}

// The parameter of the point of an ellipse (minor/major ratio) at angle from the major axis, in the same
// turn as the angle (so 2pi stays 2pi). The angle itself for a ratio that is not positive and finite.
double ellipse_param_of_angle(double angle, double ratio)
{
    // Written as a negated comparison so that a NaN ratio is caught too.
    if (!(ratio > 0.0) || !std::isfinite(ratio) || !std::isfinite(angle)) return angle;
    const double turn = 2.0 * 3.14159265358979323846;
    // A point at parameter t is (cos t, ratio * sin t), so tan(angle) = ratio * tan(t). For ratio
    // 0.5 and an angle of 45 degrees, t = atan2(0.7071, 0.3536), about 63.4 degrees.
    double t = std::atan2(std::sin(angle), ratio * std::cos(angle));
    // atan2 gives a value from -pi to pi. An angle of 270 degrees gives t = -90 degrees; the
    // difference of 360 is one turn, which is added back to give 270. A full ellipse from 0 to 2pi
    // thus keeps its length and does not shrink to nothing.
    return t + turn * std::round((angle - t) / turn);
}

// HATCH: the boundary paths, their source objects and the seed points, read in the order the counts give.
bool hatch_paths(entity_read* r, long long path_count)
{
    // For each path this stream holds the flags, then a polyline or a list of edges, then the
    // number of source objects. The objects' handles go to a stream of their own, in path order,
    // so a reader shares them out by those numbers.
    kit_bytes& paths = r->list->parts[1];
    kit_bytes& objects = r->list->parts[2];
    dwgkit_hatch& h = r->body->hatch;
    // AC1024 is the version code of AutoCAD 2010. The codes have the same length, so comparing the
    // strings puts the versions in order.
    const bool fit_data = std::strcmp(r->d->header.acadver, "AC1024") >= 0;
    int kept = 0;
    for (long long p = 0; p < path_count; ++p) {
        // A missing path ends the loop, and path_count then tells how many were really read, not
        // how many the file announced.
        if (!expect(r, 92)) break;
        int flags = int(kit_pair_int(&r->reader->pair));
        if (!put_i32(paths, flags)) return false;
        // Bit 2 marks a polyline boundary, given as vertices; the others are lists of edges.
        if (flags & 2) {
            int bulges = int(expect_int(r, 72, 0));
            int closed = int(expect_int(r, 73, 0));
            long long n = expect_int(r, 93, 0);
            // The count goes after the two 16-bit values, 4 bytes on. It is written as 0 and put
            // right once the vertices are read. An offset is kept and not a pointer, because the
            // buffer may move as it grows.
            std::size_t count_at = paths.size + 4;
            if (!put_i16(paths, bulges) || !put_i16(paths, closed) || !put_i32(paths, 0)) return false;
            int done = 0;
            for (long long v = 0; v < n; ++v) {
                if (!expect(r, 10)) break;
                double x = kit_pair_real(&r->reader->pair);
                double y = expect_real(r, 20, 0.0);
                if (!put_f64(paths, x) || !put_f64(paths, y)) return false;
                // The bulge is asked for and stored only when the path says it has bulges; a
                // vertex without one then gets 0, so all vertices have the same size.
                if (bulges && !put_f64(paths, expect_real(r, 42, 0.0))) return false;
                done++;
            }
            // Patched with memcpy because the place need not be aligned for an int: edges put
            // single bytes and 16-bit values into this stream.
            std::memcpy(paths.data + count_at, &done, 4);
        } else {
            long long m = expect_int(r, 93, 0);
            std::size_t count_at = paths.size;
            if (!put_i32(paths, 0)) return false;
            int done = 0;
            bool bad = false;
            for (long long e = 0; e < m && !bad; ++e) {
                if (!expect(r, 72)) break;
                int type = int(kit_pair_int(&r->reader->pair));
                if (!paths.push(static_cast<unsigned char>(type))) return false;
                // Counted before the type is looked at, so an edge of unknown type is included,
                // and a reader of the stream meets its type byte too.
                done++;
                switch (type) {
                case 1: {
                    // The values in braces are evaluated from left to right. The order counts, as
                    // each call takes the next group from the file.
                    double v[4] = {expect_real(r, 10, 0), expect_real(r, 20, 0), expect_real(r, 11, 0),
                                   expect_real(r, 21, 0)};
                    if (!paths.append(v, sizeof v)) return false;
                    break;
                }
                case 2: {
                    // Circular arc: centre, radius, then the two angles turned from degrees into
                    // radians. The direction group 73 follows as a 16-bit value, 1 when missing.
                    double v[5] = {expect_real(r, 10, 0), expect_real(r, 20, 0), expect_real(r, 40, 0),
                                   expect_real(r, 50, 0) * DEG, expect_real(r, 51, 0) * DEG};
                    if (!paths.append(v, sizeof v) || !put_i16(paths, int(expect_int(r, 73, 1)))) return false;
                    break;
                }
                case 3: {
                    // Elliptic arc: centre, end of the major axis, axis ratio, then the two end
                    // angles, which are converted just below.
                    double v[7] = {expect_real(r, 10, 0), expect_real(r, 20, 0), expect_real(r, 11, 0),
                                   expect_real(r, 21, 0), expect_real(r, 40, 0), expect_real(r, 50, 0) * DEG,
                                   expect_real(r, 51, 0) * DEG};
                    // DXF gives an elliptic edge's ends as the angles of the end points from the major axis;
                    // the stream (like DWG) holds the ellipse parameters.
                    v[5] = ellipse_param_of_angle(v[5], v[4]);
                    // v[4] is the ratio from group 40. Both ends are converted the same way, each
                    // in its own turn, so the sweep from start to end is kept.
                    v[6] = ellipse_param_of_angle(v[6], v[4]);
                    if (!paths.append(v, sizeof v) || !put_i16(paths, int(expect_int(r, 73, 1)))) return false;
                    break;
                }
                case 4: {
                    int degree = int(expect_int(r, 94, 3));
                    int rational = int(expect_int(r, 73, 0));
                    int periodic = int(expect_int(r, 74, 0));
                    long long k = expect_int(r, 95, 0);
                    long long c = expect_int(r, 96, 0);
                    // The two counts lie after the 4-byte degree and two 2-byte flags, 8 bytes on:
                    // first the knots, then the control points.
                    std::size_t counts_at = paths.size + 8;
                    if (!put_i32(paths, degree) || !put_i16(paths, rational) || !put_i16(paths, periodic) ||
                        !put_i32(paths, 0) || !put_i32(paths, 0))
                        return false;
                    int knots = 0;
                    // The count announced is an upper limit: the loop ends at the first group that
                    // is not a knot, and that group stays for the next step.
                    for (long long i = 0; i < k && expect(r, 40); ++i, ++knots)
                        if (!put_f64(paths, kit_pair_real(&r->reader->pair))) return false;
                    kit_buf<double>& ctl = r->list->work;
                    // The work buffer is emptied for each edge, since one hatch may have several
                    // spline edges. HATCH does not use it for anything else.
                    ctl.size = 0;
                    for (long long i = 0; i < c && expect(r, 10); ++i) {
                        double x = kit_pair_real(&r->reader->pair);
                        double y = expect_real(r, 20, 0);
                        // NaN marks a point whose weight does not follow at once. Files may also
                        // list the weights after all the points, and the loop below then fills the
                        // gaps.
                        double w = expect_real(r, 42, std::nan(""));
                        if (!ctl.push(x) || !ctl.push(y) || !ctl.push(w)) return false;
                    }
                    // Weights after all the control points.
                    for (std::size_t i = 0; i < ctl.size; i += 3)
                        if (std::isnan(ctl[i + 2])) ctl[i + 2] = expect_real(r, 42, 1.0);
                    for (std::size_t i = 0; i < ctl.size; i += 3) {
                        if (!put_f64(paths, ctl[i]) || !put_f64(paths, ctl[i + 1])) return false;
                        // Weights are read whenever the file has them, but stored only for a
                        // rational edge, so each control point takes two doubles or three.
                        if (rational && !put_f64(paths, ctl[i + 2])) return false;
                    }
                    int controls = int(ctl.size / 3);
                    // Both counts are those of the values stored, which the reader of the stream
                    // needs to find the next edge.
                    std::memcpy(paths.data + counts_at, &knots, 4);
                    std::memcpy(paths.data + counts_at + 4, &controls, 4);
                    if (fit_data) {
                        // Fit data of newer versions: read and not kept.
                        long long f = expect_int(r, 97, 0);
                        // These groups have to be used up although they are not kept: left in
                        // place, the next expect for an edge type (72) or for the source objects
                        // (97) would meet them and stop.
                        for (long long i = 0; i < f && expect(r, 11); ++i) expect(r, 21);
                        if (expect(r, 12)) expect(r, 22);
                        if (expect(r, 13)) expect(r, 23);
                    }
                    break;
                }
                default:
                    bad = true; // the reader of the stream stops at this edge as well
                    break;
                }
            }
            std::memcpy(paths.data + count_at, &done, 4);
            // After an unknown edge the place of the next one cannot be known, so the remaining
            // paths are given up. The path itself still counts as kept.
            if (bad) {
                kept++;
                break;
            }
        }
        // The source objects of this path: their number goes into the path stream and each handle,
        // as 8 bytes, into the object stream.
        long long k = expect_int(r, 97, 0);
        std::size_t count_at = paths.size;
        if (!put_i32(paths, 0)) return false;
        int handles = 0;
        for (long long i = 0; i < k && expect(r, 330); ++i) {
            std::uint64_t value = 0;
            const kit_pair* pair = &r->reader->pair;
            kit_parse_hex(pair->text, pair->length, &value);
            dwgkit_handle handle;
            kit_handle_set(&handle, value);
            if (!objects.append(handle.bytes, 8)) return false;
            handles++;
        }
        std::memcpy(paths.data + count_at, &handles, 4);
        h.object_count += handles;
        kept++;
    }
    h.path_count = kept;
    return true;
}

bool hatch_handler(entity_read* r, const kit_pair* pair)
{
    if (pair->code == 91) {
        // The paths are read straight from the reader, so on return pair holds a later group. The
        // handler's result can only say that the pair was used, which is why a memory failure goes
        // into r->count.
        if (!hatch_paths(r, kit_pair_int(pair))) r->count = -1; // memory failure, reported at the finish
        return true;
    }
    if (pair->code == 98) {
        // The count is taken before the loop, because pair points at the reader's current pair and
        // the first expect overwrites it.
        long long n = kit_pair_int(pair);
        kit_bytes& seeds = r->list->parts[3];
        for (long long i = 0; i < n && expect(r, 10); ++i) {
            double x = kit_pair_real(&r->reader->pair);
            double y = expect_real(r, 20, 0);
            if (!put_f64(seeds, x) || !put_f64(seeds, y)) {
                r->count = -1;
                return true;
            }
            // Counts the points stored, so it agrees with the stream even when the file has fewer
            // than it announced.
            r->body->hatch.seed_count++;
        }
        return true;
    }
    return false;
}

bool hatch_finish(entity_read* r)
{
    if (r->count < 0) return false;
    dwgkit_hatch& h = r->body->hatch;
    // The elevation point's z was stored from group 30 by the table; it is repeated in a field of
    // its own.
    h.elevation = h.elevation_point.z;
    set_stream(r, 1, &h.paths);
    // Unlike the path stream, these two are set only when they hold something; otherwise their
    // references stay null.
    if (r->list->parts[2].size) set_stream(r, 2, &h.objects);
    if (r->list->parts[3].size) set_stream(r, 3, &h.seeds);
    return true;
}

// Defaults and derived fields of the simple kinds.
bool text_finish(entity_read* r)
{
    // One function serves TEXT, ATTRIB and ATTDEF, whose shared properties lie in different body
    // members; r->type selects the right one.
    dwgkit_text_props& p = r->type == DWGKIT_TEXT ? r->body->text.props : r->body->attrib.props;
    const dwgkit_point& at = r->type == DWGKIT_TEXT ? r->body->text.insertion : r->body->attrib.insertion;
    // Text without an alignment point gets its insertion point there. If the point is given
    // without a z, it takes the insertion's z, so both lie at the same height.
    if (!(r->seen & SEEN_11)) p.alignment = at;
    else if (!(r->seen & SEEN_31)) p.alignment.z = at.z;
    // A file may leave the style out when it is the standard one; the handle is then filled in
    // instead of staying null.
    if (!(r->seen & SEEN_7)) p.style_handle = r->d->standard_style;
    return true;
}

bool corners_finish(entity_read* r)
{
    // A corner shape with three points becomes a four-cornered one whose last two corners
    // coincide, so users of the body can treat a triangle like any other.
    if (!(r->seen & SEEN_13)) r->body->corners.corner[3] = r->body->corners.corner[2];
    return true;
}

bool vertex_finish(entity_read* r)
{
    dwgkit_vertex& v = r->body->vertex;
    v.index_count = 0;
    // A negative index counts as well: in DXF its sign marks the edge after that vertex as
    // invisible.
    for (int i = 0; i < 4; ++i)
        if (v.index[i] != 0) v.index_count++;
    return true;
}

bool style_default_finish(entity_read* r)
{
    if (r->seen & SEEN_7) return true;
    switch (r->type) {
    case DWGKIT_MTEXT: r->body->mtext.style_handle = r->d->standard_style; break;
    default: break;
    }
    return true;
}

// Both steps are needed after the last group, and a kind has just one finish function.
bool mtext_all_finish(entity_read* r) { return style_default_finish(r) && mtext_finish(r); }

template <std::size_t N>
constexpr kind_spec make_kind(const field_spec (&fields)[N], kind_handler handler, kind_finish finish)
{
    // The map starts as null and with_map sets it later, which is why the kinds below are not
    // const.
    return {fields, int(N), handler, finish, nullptr};
}
kind_spec kind_line = make_kind(line_fields, nullptr, nullptr);
kind_spec kind_point = make_kind(point_fields, nullptr, nullptr);
kind_spec kind_circle = make_kind(circle_fields, nullptr, nullptr);
kind_spec kind_arc = make_kind(arc_fields, nullptr, nullptr);
kind_spec kind_corners = make_kind(corner_fields, nullptr, corners_finish);
kind_spec kind_ellipse = make_kind(ellipse_fields, nullptr, nullptr);
kind_spec kind_spline = make_kind(spline_fields, spline_handler, spline_finish);
kind_spec kind_text = make_kind(text_fields, nullptr, text_finish);
kind_spec kind_attrib = make_kind(attrib_fields, attrib_handler, text_finish);
kind_spec kind_polyline = make_kind(polyline_fields, nullptr, nullptr);
kind_spec kind_vertex = make_kind(vertex_fields, nullptr, vertex_finish);
kind_spec kind_insert = make_kind(insert_fields, nullptr, nullptr);
kind_spec kind_dimension = make_kind(dimension_fields, nullptr, nullptr);
kind_spec kind_block = make_kind(block_fields, nullptr, nullptr);
kind_spec kind_leader = make_kind(leader_fields, leader_handler, leader_finish);
kind_spec kind_mline = make_kind(mline_fields, mline_handler, mline_finish);
kind_spec kind_mtext = make_kind(mtext_fields, mtext_handler, mtext_all_finish);
kind_spec kind_viewport = make_kind(viewport_fields, nullptr, nullptr);
kind_spec kind_ray = make_kind(ray_fields, nullptr, nullptr);
kind_spec kind_tolerance = make_kind(tolerance_fields, nullptr, nullptr);
kind_spec kind_shape = make_kind(shape_fields, nullptr, nullptr);
kind_spec kind_acis = make_kind(acis_fields, acis_handler, acis_finish);
kind_spec kind_lwpolyline = make_kind(lwpolyline_fields, lwpolyline_handler, lwpolyline_finish);
kind_spec kind_hatch = make_kind(hatch_fields, hatch_handler, hatch_finish);
kind_spec kind_image = make_kind(image_fields, image_handler, image_finish);
kind_spec kind_ole2frame = make_kind(ole2frame_fields, nullptr, nullptr);
kind_spec kind_rtext = make_kind(rtext_fields, nullptr, nullptr);
kind_spec kind_arcalignedtext = make_kind(arcalignedtext_fields, nullptr, nullptr);

kind_spec* spec_of_kind(dwgkit_drawing* d, short type);

// Fills a kind's code map once.
kind_spec* with_map(kind_spec* spec)
{
    // A map made before is kept, so calling this again for the same kind uses up no further map.
    if (spec->map) return spec;
    static unsigned char maps[40][128];
    static int used = 0;
    // A kind left without a map still works: kind_fields then walks its table for each pair.
    if (used >= 40) return spec;
    unsigned char* map = maps[used++];
    std::memset(map, 0, 128);
    for (int i = 0; i < spec->field_count; ++i) {
        const field_spec& f = spec->fields[i];
        for (int axis = 0; axis < (f.type == F_POINT ? 3 : 1); ++axis) {
            // A point row claims three codes: code 11 of a LINE claims 11, 21 and 31 for x, y and
            // z.
            int code = f.code + 10 * axis;
            // Codes such as 280 or 340 do not fit the map; kind_fields finds them by walking the
            // table.
            if (code < 0 || code >= 128) continue;
            // The second row of line_fields is the end point, so code 21 becomes 1 + 1 * 4 + 1 =
            // 6. Reading it back, (6 - 1) >> 2 is row 1 and (6 - 1) & 3 is axis 1. The added 1
            // keeps row 0, axis 0 apart from an empty entry. A code claimed a second time turns
            // into 255.
            map[code] = map[code] ? 255 : static_cast<unsigned char>(1 + i * 4 + axis);
        }
    }
    spec->map = map;
    return spec;
}

// Every kind's code map, made once before the first entity is read (read-ahead workers read them too).
bool make_all_maps()
{
    // A new kind belongs in this list as well as in spec_of_kind; without it, its pairs take the
    // slower walk through the table.
    kind_spec* const kinds[] = {&kind_line,    &kind_point,     &kind_circle,    &kind_arc,      &kind_corners,
                                &kind_ellipse, &kind_spline,    &kind_text,      &kind_attrib,   &kind_polyline,
                                &kind_vertex,  &kind_insert,    &kind_dimension, &kind_block,    &kind_leader,
                                &kind_mline,   &kind_mtext,     &kind_viewport,  &kind_ray,      &kind_tolerance,
                                &kind_shape,   &kind_acis,      &kind_lwpolyline, &kind_hatch,   &kind_image,
                                &kind_ole2frame, &kind_rtext,   &kind_arcalignedtext};
    for (kind_spec* k : kinds) with_map(k);
    return true;
}

const kind_spec* spec_of(dwgkit_drawing* d, short type)
{
    // The static's initialisation finishes before any thread gets past this line, so the maps are
    // complete when they are first used and only read from then on.
    static const bool maps_made = make_all_maps();
    (void)maps_made;
    return spec_of_kind(d, type);
}

// Returns null for kinds without a table, such as SEQEND, ENDBLK and classes met in the drawing
// beyond the fixed ones. kit_parse_entity reads just the common groups of these, and the proxy
// graphics of the classes.
kind_spec* spec_of_kind(dwgkit_drawing* d, short type)
{
    switch (type) {
    case DWGKIT_LINE:
    case DWGKIT_3DLINE: return &kind_line;
    case DWGKIT_POINT: return &kind_point;
    case DWGKIT_CIRCLE: return &kind_circle;
    case DWGKIT_ARC: return &kind_arc;
    case DWGKIT_TRACE:
    case DWGKIT_SOLID:
    case DWGKIT_3DFACE: return &kind_corners;
    case DWGKIT_ELLIPSE: return &kind_ellipse;
    case DWGKIT_SPLINE: return &kind_spline;
    case DWGKIT_TEXT: return &kind_text;
    case DWGKIT_ATTRIB:
    case DWGKIT_ATTDEF: return &kind_attrib;
    case DWGKIT_POLYLINE: return &kind_polyline;
    case DWGKIT_VERTEX: return &kind_vertex;
    case DWGKIT_INSERT: return &kind_insert;
    case DWGKIT_DIMENSION: return &kind_dimension;
    case DWGKIT_BLOCK: return &kind_block;
    case DWGKIT_LEADER: return &kind_leader;
    case DWGKIT_MLINE: return &kind_mline;
    case DWGKIT_MTEXT: return &kind_mtext;
    case DWGKIT_VIEWPORT: return &kind_viewport;
    case DWGKIT_RAY:
    case DWGKIT_XLINE: return &kind_ray;
    case DWGKIT_TOLERANCE: return &kind_tolerance;
    case DWGKIT_SHAPE: return &kind_shape;
    case DWGKIT_REGION:
    case DWGKIT_SOLID3D:
    case DWGKIT_BODY: return &kind_acis;
    default: break;
    }
    (void)d;
    // The fixed classes have the same numbers in every drawing, so the subtraction leads straight
    // to their index.
    switch (type - DWGKIT_FIRST_CLASS_TYPE) {
    case C_LWPOLYLINE: return &kind_lwpolyline;
    case C_HATCH: return &kind_hatch;
    case C_IMAGE:
    case C_WIPEOUT: return &kind_image;
    case C_OLE2FRAME: return &kind_ole2frame;
    case C_ARCALIGNEDTEXT: return &kind_arcalignedtext;
    case C_RTEXT: return &kind_rtext;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Group values into fields
// ---------------------------------------------------------------------------------------------------------

// The handle of a table record found by name, null when none.
template <typename R>
dwgkit_handle handle_by_name(const kit_table<R>& table, int index)
{
    dwgkit_handle h;
    std::memset(&h, 0, sizeof h);
    // A name that was not found comes as a negative index and leaves the handle null.
    if (index >= 0) h = table.records[std::size_t(index)].handle;
    return h;
}

void text_value(entity_read* r, const kit_pair* pair, char* field)
{
    // The text is converted and cut to the field's size; when it did not fit, the flag tells the
    // user of the header that part of it is missing.
    if (!kit_copy_text(field, DWGKIT_NAME_SIZE, pair->text, pair->length, r->d->text_mode))
        r->header->flags |= DWGKIT_FLAG_TEXT_CUT;
}

bool store_field(entity_read* r, const field_spec* spec, const kit_pair* pair, int axis)
{
    // The field is reached by its byte offset and written with memcpy, so one function serves the
    // fields of every kind without knowing their C++ types.
    unsigned char* field = reinterpret_cast<unsigned char*>(r->body) + spec->offset;
    switch (spec->type) {
    case F_REAL: {
        double v = kit_pair_real(pair);
        std::memcpy(field, &v, 8);
        return true;
    }
    case F_ANGLE: {
        double v = kit_pair_real(pair) * DEG;
        std::memcpy(field, &v, 8);
        return true;
    }
    case F_POINT: {
        double v = kit_pair_real(pair);
        // The axis, 0 to 2, selects x, y or z, each a double of 8 bytes.
        std::memcpy(field + 8 * axis, &v, 8);
        return true;
    }
    case F_SHORT: {
        // The number is cut to 16 bits, as the field is that wide.
        short v = short(kit_pair_int(pair));
        std::memcpy(field, &v, 2);
        return true;
    }
    case F_INT: {
        int v = int(kit_pair_int(pair));
        std::memcpy(field, &v, 4);
        return true;
    }
    case F_SCHAR: *reinterpret_cast<signed char*>(field) = static_cast<signed char>(kit_pair_int(pair)); return true;
    case F_UCHAR: *field = static_cast<unsigned char>(kit_pair_int(pair)); return true;
    case F_TEXT: text_value(r, pair, reinterpret_cast<char*>(field)); return true;
    case F_STYLE:
    case F_BLOCK:
    case F_DIMSTYLE: {
        // Names are converted to the drawing's code page before the lookup, in the same way as the
        // texts stored in the body.
        char name[DWGKIT_NAME_SIZE];
        kit_copy_text(name, sizeof name, pair->text, pair->length, r->d->text_mode);
        // The body keeps the record's handle instead of the name. A name missing from its table
        // leaves a null handle and sets no error.
        dwgkit_handle h = spec->type == F_STYLE ? handle_by_name(r->d->styles, kit_style_index(r->d, name))
                        : spec->type == F_BLOCK ? handle_by_name(r->d->blocks, kit_block_index(r->d, name))
                        : handle_by_name(r->d->dimstyles, kit_dimstyle_index(r->d, name));
        std::memcpy(field, &h, 8);
        return true;
    }
    case F_HANDLE: {
        std::uint64_t v = 0;
        kit_parse_hex(pair->text, pair->length, &v);
        dwgkit_handle h;
        kit_handle_set(&h, v);
        std::memcpy(field, &h, 8);
        return true;
    }
    }
    return false;
}

// Stores the pair in every field of the kind's table that takes it (a block name fills name and handle).
bool kind_fields(entity_read* r, const kind_spec* spec, const kit_pair* pair)
{
    bool used = false;
    int code = pair->code;
    // Codes below 128 are looked up in the kind's code map, made on first use: one field per code.
    if (code >= 0 && code < 128 && spec->map) {
        // 0 ends the search at once: no row of this kind takes the code, so the table need not be
        // walked.
        int entry = spec->map[code];
        if (entry == 0) return false;
        if (entry < 255) {
            const field_spec* f = &spec->fields[(entry - 1) >> 2];
            if (f->type == F_POINT) {
                // Coordinates are most of a drawing's groups: stored here, without the general switch.
                double v = kit_pair_real(pair);
                std::memcpy(reinterpret_cast<unsigned char*>(r->body) + f->offset + 8 * ((entry - 1) & 3), &v, 8);
            } else {
                store_field(r, f, pair, (entry - 1) & 3);
            }
            // Noted for the finish functions, which fill in what the file left out: alignment
            // point, fourth corner, text style.
            if (code == 11) r->seen |= SEEN_11;
            else if (code == 13) r->seen |= SEEN_13;
            else if (code == 31) r->seen |= SEEN_31;
            else if (code == 7) r->seen |= SEEN_7;
            return true;
        }
        // 255: several fields take the code; the loop below stores it in each.
    }
    // Reached by codes from 128 up, by codes that several rows share and by kinds without a map.
    // It goes through all rows without stopping at the first match, so each field with that code
    // gets the value.
    for (int i = 0; i < spec->field_count; ++i) {
        const field_spec* f = &spec->fields[i];
        int axis = 0;
        if (f->type == F_POINT) {
            // For a point, the distance from its x code gives the axis: code 31 of a point at 11
            // is 20 away, so axis 2.
            int delta = code - f->code;
            if (delta != 0 && delta != 10 && delta != 20) continue;
            axis = delta / 10;
        } else if (f->code != code) {
            continue;
        }
        store_field(r, f, pair, axis);
        used = true;
    }
    if (used) {
        if (code == 11) r->seen |= SEEN_11;
        else if (code == 13) r->seen |= SEEN_13;
        else if (code == 31) r->seen |= SEEN_31;
        else if (code == 7) r->seen |= SEEN_7;
    }
    return used;
}

// The groups every entity has. True when the pair was one of them.
bool common_group(entity_read* r, const kit_pair* pair)
{
    adenhd* h = r->header;
    switch (pair->code) {
    case 8: {
        // Entities name their layer over and over: the raw text is looked up in a small cache first.
        unsigned slot;
        // On a miss, slot tells kit_cache_keep where to put the index once the name has been
        // looked up.
        int index = kit_cache_find(r->target->layer_cache, pair->text, pair->length, &slot);
        if (index < 0) {
            char name[DWGKIT_NAME_SIZE];
            kit_copy_text(name, sizeof name, pair->text, pair->length, r->d->text_mode);
            index = kit_layer_index(r->d, name);
            kit_cache_keep(r->target->layer_cache, slot, pair->text, pair->length, index);
        }
        // This replaces the default of layer 0 set in kit_parse_entity, also with a null handle if
        // the name has no record.
        h->layer_handle = handle_by_name(r->d->layers, index);
        return true;
    }
    case 6: {
        unsigned slot;
        int index = kit_cache_find(r->target->ltype_cache, pair->text, pair->length, &slot);
        if (index < 0) {
            char name[DWGKIT_NAME_SIZE];
            kit_copy_text(name, sizeof name, pair->text, pair->length, r->d->text_mode);
            index = kit_ltype_index(r->d, name);
            kit_cache_keep(r->target->ltype_cache, slot, pair->text, pair->length, index);
        }
        h->ltype_handle = handle_by_name(r->d->ltypes, index);
        return true;
    }
    case 62: h->colour = short(kit_pair_int(pair)); return true;
    case 370: {
        long long w = kit_pair_int(pair);
        // DXF writes -1 for by layer and -2 for by block; any other value, such as 25, is stored
        // as it stands.
        h->lineweight = w == -1 ? DWGKIT_LW_BYLAYER : w == -2 ? DWGKIT_LW_BYBLOCK : short(w);
        return true;
    }
    case 39: h->thickness = kit_pair_real(pair); return true;
    case 60:
        // Other values of group 60 leave the entity visible.
        if (kit_pair_int(pair) == 1) h->flags |= DWGKIT_FLAG_INVISIBLE;
        return true;
    case 67: return true; // the index knows the space
    case 210: h->extrusion.x = kit_pair_real(pair); return true;
    case 220: h->extrusion.y = kit_pair_real(pair); return true;
    case 230: h->extrusion.z = kit_pair_real(pair); return true;
    // Used up without storing: the handle comes from the index and the owner is the list's block,
    // both set before the groups are read.
    case 5:
    case 100:
    case 330:
    case 360:
        return true;
    default: return false;
    }
}

} // namespace

// Bytes of the body member a kind fills (the whole body for kinds without one).
std::size_t kit_entity_body_size(short type)
{
    // Tells how much of the body has to be cleared. A kind that fills a member larger than the
    // size given here would leave bytes of the previous entity in it, so a kind whose member grows
    // must be looked at here too.
    switch (type) {
    case DWGKIT_LINE:
    case DWGKIT_3DLINE: return sizeof(dwgkit_line);
    case DWGKIT_POINT: return sizeof(dwgkit_point_ent);
    case DWGKIT_CIRCLE: return sizeof(dwgkit_circle);
    case DWGKIT_ARC: return sizeof(dwgkit_arc);
    case DWGKIT_VERTEX: return sizeof(dwgkit_vertex);
    case DWGKIT_SEQEND:
    // These two mark the end of a sequence and fill no member, so clearing the start of the body
    // is enough.
    case DWGKIT_ENDBLK: return 64;
    default: break;
    }
    if (type == DWGKIT_FIRST_CLASS_TYPE + C_LWPOLYLINE) return sizeof(dwgkit_lwpolyline);
    // Every other kind clears what any member reaches: the body's tail past its largest member is reached only
    // through raw, and clearing it cost a long walk of TEXTs or HATCHes a memset of 1.8 kB per entity.
    return KIT_BODY_MEMBER_BYTES;
}

namespace {

// Clears the body and sets the values that stand for missing groups. It has to run before the
// groups are read, since they overwrite these defaults.
dwgkit_entity_body* empty_body(dwgkit_entity_body* body, short type)
{
    std::size_t size = kit_entity_body_size(type);
    if (size == sizeof(dwgkit_line)) std::memset(body, 0, sizeof(dwgkit_line)); // the usual LINE: a few stores
    else std::memset(body, 0, size);
    switch (type) {
    case DWGKIT_INSERT:
        // DXF leaves out a scale of 1 and a row or column count of 1; zeros here would shrink the
        // block to a point or repeat it zero times.
        body->insert.f.scale = {1, 1, 1};
        body->insert.column_count = body->insert.row_count = 1;
        break;
    case DWGKIT_DIMENSION: body->dimension.f.scale = {1, 1, 1}; break;
    case DWGKIT_TEXT: body->text.props.width_factor = 1.0; break;
    case DWGKIT_ATTRIB:
    case DWGKIT_ATTDEF: body->attrib.props.width_factor = 1.0; break;
    case DWGKIT_ELLIPSE:
        body->ellipse.axis_ratio = 1.0;
        // A full turn, so an ellipse without parameters is a whole one.
        body->ellipse.end_param = 6.283185307179586;
        break;
    case DWGKIT_MTEXT: body->mtext.x_direction = {1, 0, 0}; break;
    case DWGKIT_SPLINE: body->spline.normal = {0, 0, 1}; break;
    default: break;
    }
    return body;
}

// Appends one 310 chunk: raw bytes in binary DXF, hexadecimal text in ASCII DXF.
bool proxy_chunk(kit_bytes& out, const kit_pair* pair)
{
    if (pair->raw) return out.append(pair->text, std::size_t(pair->length));
    // Two digits make a byte: "1F0A" gives 0x1F and 0x0A. An odd digit at the end is left out.
    for (int i = 0; i + 1 < pair->length; i += 2) {
        std::uint64_t v = 0;
        // A pair that is not hexadecimal ends the chunk; the bytes before it are kept and it does
        // not count as a failure.
        if (!kit_parse_hex(pair->text + i, 2, &v)) break;
        if (!out.push(static_cast<unsigned char>(v))) return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Reading one entity
// ---------------------------------------------------------------------------------------------------------

// The list's own reader, set up on first use. False when its window cannot be allocated.
static bool list_reader_ready(dwgkit_entity_list* list)
{
    // The window is allocated once and used for all further reads of the list, until
    // kit_free_list.
    if (list->reader_ready) return true;
    dwgkit_drawing* d = list->drawing;
    std::memset(&list->reader, 0, sizeof list->reader);
    if (!kit_source_init(&list->reader.source, &d->stream, LIST_WINDOW)) return false;
    // The form of the file was settled when the drawing was opened; the reader needs it to split
    // the stream into pairs.
    list->reader.binary = d->binary;
    list->reader.one_byte_codes = d->one_byte_codes;
    list->reader.lines = d->lines;
    // Set only after the window was obtained, so a failed attempt is repeated on the next call and
    // kit_free_list does not release a window that was never there.
    list->reader_ready = true;
    return true;
}

// Reads an entity on the calling thread: the streams go into the list's own descriptors and names
// through the drawing's caches. The target itself may be local, because the references handed out
// point at list->streams.
int kit_read_entity(dwgkit_entity_list* list, long index, adenhd* header, dwgkit_entity_body* body)
{
    dwgkit_drawing* d = list->drawing;
    const kit_parse_target target = {list->streams, &d->layer_cache, &d->ltype_cache};
    return kit_parse_entity(list, d->entities[std::size_t(index)], d->handles[std::size_t(index)], header, body,
                            &target);
}

int kit_parse_entity(dwgkit_entity_list* list, kit_entity e, std::uint64_t handle, adenhd* header,
                     dwgkit_entity_body* body, const kit_parse_target* target)
{
    // The entity arrives as its packed index entry, which gives type, flags and file offset. The
    // groups are then read from the file again, since the index does not keep them.
    dwgkit_drawing* d = list->drawing;
    short type = short(kit_entity_type(e));
    int flags = kit_entity_flags(e);
    bool synthetic = flags & KIT_ENT_SYNTHETIC;

    // The header's defaults, copied whole from a template (a few stores, where clearing it first costs more).
    static const adenhd defaults = {0,  256, DWGKIT_LW_BYLAYER, 0,  0,      {},     {},
                                    {}, {},  0.0,               {0, 0, 1}, nullptr, nullptr, {0, 0}, {}};
    // Must come first, as the lines below replace single defaults with what the index and the list
    // know.
    std::memcpy(header, &defaults, sizeof defaults);
    header->enttype = type;
    header->paperspace = (flags & KIT_ENT_PAPER) ? 1 : 0;
    kit_handle_set(&header->handle, handle);
    // DXF leaves out a linetype that is by layer, so the default stands unless group 6 follows;
    // group 8 does the same for the layer.
    header->layer_handle = d->layer0;
    header->ltype_handle = d->bylayer;
    header->owner_handle = list->block_handle;
    if (synthetic) header->flags |= DWGKIT_FLAG_SYNTHETIC;
    put_kind_name(d, type, header->kind_name);
    empty_body(body, type);
    // Only the sizes go back to 0, so the memory is used again. The streams of the entity read
    // before with this list are overwritten from here on, and users must take what they need
    // before the next read.
    for (kit_bytes& part : list->parts) part.size = 0;
    list->work.size = 0;
    list->work2.size = 0;

    if (!list_reader_ready(list)) return 0;
    kit_reader* reader = &list->reader;
    // A walk in file order finds the entity's 0 group waiting: the entity read before it ended there and
    // pushed it back. It is taken as it is; otherwise the reader goes to the entity and reads it.
    if (reader->pushed && !reader->error && reader->pair.code == 0 && reader->pair.offset == kit_entity_offset(e))
        reader->pushed = false;
    else if (!kit_reader_seek(reader, kit_entity_offset(e)) || !kit_read_pair(reader) || reader->pair.code != 0)
    {
        if (kit_on_worker) return kit_fail(DWGKIT_ERR_READ, nullptr); // only marks the entity
        // An error that the reader has already set is more exact and is kept; the general text is
        // used only when there is none.
        return kit_state.last_error ? 0 : kit_fail(DWGKIT_ERR_READ, "entity at offset %llu cannot be read again",
                                                   static_cast<unsigned long long>(kit_entity_offset(e)));
    }

    // Filled field by field with a fresh state, so nothing carries over from the previous entity.
    entity_read r;
    r.list = list;
    r.d = d;
    r.target = target;
    r.reader = reader;
    r.header = header;
    r.body = body;
    r.type = type;
    r.seen = 0;
    r.count = 0;
    r.lw_flags = 0;
    r.stop_body = false;
    r.pending = false;
    r.point = {0, 0, 0};
    // A synthetic entity takes the common groups of the entity it was made from, and no body.
    const kind_spec* spec = synthetic ? nullptr : spec_of(d, type);
    const kind_handler handler = spec ? spec->handler : nullptr;
    const bool proxy_kind = !spec && !synthetic && type >= DWGKIT_FIRST_CLASS_TYPE; // a class kind without a table
    // True between a 102 group that starts with "{" and the next 102 group that does not.
    bool in_group = false;
    bool after_xdata = false;
    bool ok = true;
    // Each pair is offered in a fixed order: application groups and XDATA, proxy graphics, the
    // kind's handler, the common groups, the kind's table. A handler can therefore claim a code
    // that has another meaning elsewhere, as the spline does with 210. Pairs that nobody takes are
    // dropped.
    while (ok && next_pair(&r)) {
        const kit_pair* pair = &reader->pair;
        int code = pair->code;
        if (code == 102) {
            // Application groups such as "{ACAD_REACTORS" hold 330 and 360 handles that are not
            // fields of the entity, so all pairs up to the closing brace are skipped.
            in_group = pair->length > 0 && pair->text[0] == '{';
            continue;
        }
        if (in_group) continue;
        if (code == 1001) {
            // An entity made from another one does not take over its XDATA.
            if (synthetic) break;
            ok = kit_read_xdata(d, reader, &list->parts[0]);
            // Set at once and not at the end, because part 0 is complete when kit_read_xdata
            // returns; a second 1001 sets it again with the new size.
            if (ok) set_stream(&r, 0, &header->xdblob);
            after_xdata = true;
            continue;
        }
        if (after_xdata) continue; // XDATA ends an entity: groups after it belong to nothing (as in the index)
        if (proxy_kind) {
            // Other class entities: the proxy graphics are the 310 chunks after their size group (92; from
            // 2010 AutoCAD writes it as 160, a 64-bit number).
            if (code == 92 || code == 160) {
                r.pending = true;
                continue;
            }
            if (code == 310 && r.pending) {
                if (!proxy_chunk(list->parts[1], pair)) ok = false;
                continue;
            }
            // Another group ends the run of chunks, so later 310 groups without a size group
            // before them are not taken for graphics.
            r.pending = false;
        }
        if (handler && handler(&r, pair)) continue;
        if (r.stop_body) continue;
        if (common_group(&r, pair)) continue;
        if (spec) kind_fields(&r, spec, pair);
    }
    if (reader->error) return 0;
    if (!ok) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for the data of an entity");
    // The finish functions fail just for lack of memory, so one error code fits them all.
    if (spec && spec->finish && !spec->finish(&r)) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for an entity stream");
    if (synthetic) empty_body(body, type);
    // Part 1 carries the kind's own stream for kinds with a table, and the proxy graphics
    // otherwise; the test of spec keeps the two apart.
    if (!spec && list->parts[1].size) set_stream(&r, 1, &header->proxyblob);
    // Taken from the index's flag and not from the file's 66 group, so it agrees with the
    // attributes the index found.
    if (type == DWGKIT_INSERT) body->insert.f.attribs_follow = (flags & KIT_ENT_ATTRIBS) ? 1 : 0;
    const dwgkit_point& x = header->extrusion;
    // Compared exactly, as files leave out the default direction or write it as 0, 0, 1. The flag
    // tells users that coordinates may need turning.
    if (!(x.x == 0 && x.y == 0 && x.z == 1)) header->flags |= DWGKIT_FLAG_EXTRUSION;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Entity lists
// ---------------------------------------------------------------------------------------------------------

void kit_free_list(dwgkit_entity_list* list)
{
    if (!list) return;
    // The read-ahead is given up first, while the list and its buffers still exist; then come the
    // window, the object and last its memory.
    kit_readahead_free(list);
    if (list->reader_ready) kit_source_free(&list->reader.source);
    // The object was built by placement new in memory from kit_alloc, so the destructor is called
    // by hand and the block goes back through kit_release, not delete.
    list->~dwgkit_entity_list();
    kit_release(list);
}

int dwgkit_get_space_block_handle(dwgkit_drawing* d, int which, dwgkit_handle* handle)
{
    if (!d || !handle) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    // 1 stands for model space; any other number means paper space.
    long block = which == 1 ? d->model_block : d->paper_block;
    if (block < 0) return kit_fail(DWGKIT_ERR_NOT_FOUND, "the drawing has no %s space", which == 1 ? "model" : "paper");
    *handle = d->blocks.records[std::size_t(block)].handle;
    return 1;
}

dwgkit_entity_list* dwgkit_open_block_entities(dwgkit_drawing* d, const dwgkit_handle* block_handle)
{
    if (!d || !block_handle) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr), nullptr;
    long block = kit_block_by_handle(d, block_handle);
    if (block < 0)
        return kit_fail(DWGKIT_ERR_NOT_FOUND, "no block with that handle"), nullptr;
    if (std::size_t(block) >= d->list_count) return kit_fail(DWGKIT_ERR_NOT_FOUND, nullptr), nullptr;
    // Each block has one list. A second call gives the same one with its cursor where it was, not
    // rewound, so two walks over one block at the same time would disturb each other.
    if (d->lists[block]) return d->lists[block];

    void* memory = kit_alloc(sizeof(dwgkit_entity_list));
    if (!memory) return kit_fail(DWGKIT_ERR_NO_MEMORY, nullptr), nullptr;
    std::memset(memory, 0, sizeof(dwgkit_entity_list));
    dwgkit_entity_list* list = new (memory) dwgkit_entity_list();
    list->drawing = d;
    list->block_handle = *block_handle;
    const kit_block_span& span = d->spans[std::size_t(block)];
    if (block == d->model_block || block == d->paper_block) {
        // A space: the ENTITIES section's entities of that space, then those of its block (without BLOCK and
        // ENDBLK, which belong to the block definition).
        int filter = block == d->model_block ? 1 : 2;
        list->segments[list->segment_count++] = {d->entities_begin, d->entities_end, filter};
        // With BLOCK at index 10 and ENDBLK at 14, the segment runs from 11 to 14, the end not
        // included, which gives entities 11 to 13. If nothing lies between them, no segment is
        // added.
        if (span.first >= 0 && span.last > span.first + 1)
            list->segments[list->segment_count++] = {span.first + 1, span.last, 0};
    } else if (span.first >= 0) {
        // An ordinary block gives its BLOCK and ENDBLK too, hence the end at last + 1. The filter
        // is 0, as the range holds no other block's entities.
        list->segments[list->segment_count++] = {span.first, span.last + 1, 0};
    }
    d->lists[block] = list;
    dwgkit_rewind_entities(list);
    return list;
}

void dwgkit_rewind_entities(dwgkit_entity_list* list)
{
    if (!list) return;
    list->segment = 0;
    // A list without segments gets 0 here; the walks test the segment first and end at once.
    list->next = list->segment_count ? list->segments[0].begin : 0;
}

// Whether entity index belongs to the segment's space.
bool kit_entity_passes(const dwgkit_drawing* d, const kit_segment& s, long index)
{
    return kit_entry_passes(s, d->entities[std::size_t(index)]);
}

int dwgkit_next_entity(dwgkit_entity_list* list, adenhd* header, dwgkit_entity_body* body)
{
    if (!list || !header || !body) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    // Cleared so the caller can tell two meanings of a 0 result apart: at the end of the list the
    // last error is still DWGKIT_OK, after a failed read it is not.
    kit_clear_error();
    dwgkit_drawing* d = list->drawing;
    while (list->segment < list->segment_count) {
        const kit_segment& s = list->segments[list->segment];
        while (list->next < s.end) {
            // The cursor moves on before the read, so an entity that fails is passed over by the
            // next call instead of failing again and again.
            long index = list->next++;
            if (!kit_entity_passes(d, s, index)) continue;
            // Takes the entity from the read-ahead when it is ready there; any other answer leaves
            // the read to this thread.
            if (kit_readahead_next(list, s, index, 0, 0, header, body) == 1) return 1;
            return kit_read_entity(list, index, header, body);
        }
        list->segment++;
        // Each segment has its own range in the index, so the cursor jumps to the start of the
        // next one.
        if (list->segment < list->segment_count) list->next = list->segments[list->segment].begin;
    }
    return 0;
}

// Whether the groups of entity index may hold code with a non-zero 16-bit value: true when one does, and
// whenever the groups cannot be looked at (the caller then reads the entity whole, which decides). Only the
// code lines are read and no value is parsed but those of code, so passing over an entity costs little;
// the entity's end is pushed back, so a read of the next entity goes on from there without a seek.
static bool may_have_nonzero_group(dwgkit_entity_list* list, long index, int code)
{
    dwgkit_drawing* d = list->drawing;
    kit_entity e = d->entities[std::size_t(index)];
    // A synthetic entity has no group of its own at its offset, only those of the entity it was
    // made from, so the question goes to the full read.
    if ((kit_entity_flags(e) & KIT_ENT_SYNTHETIC) || !list_reader_ready(list)) return true;
    kit_reader* reader = &list->reader;
    if (reader->pushed && !reader->error && reader->pair.code == 0 && reader->pair.offset == kit_entity_offset(e))
        reader->pushed = false;
    else if (!kit_reader_seek(reader, kit_entity_offset(e)) || !kit_read_pair(reader) || reader->pair.code != 0)
        return true;
    while (kit_next_pair(reader)) {
        const kit_pair* pair = &reader->pair;
        if (pair->code == 0) {
            kit_push_back(reader);
            return false;
        }
        // Cut to 16 bits as store_field does for F_SHORT, so both agree on what counts as zero.
        // The reader now stands inside the entity, and the full read that follows has to seek back
        // to its start.
        if (pair->code == code && short(kit_pair_int(pair)) != 0) return true;
    }
    return true; // the end of the file or a read error: the whole read reports it
}

// Walks like dwgkit_next_entity, but stops only at entities of one type that may hold the group
// with a value other than 0. The tests go from cheap to costly: the index entry, its 71 flag, the
// read-ahead, then a scan of the entity's codes.
int dwgkit_next_entity_with_group(dwgkit_entity_list* list, short type, int code, adenhd* header,
                                  dwgkit_entity_body* body)
{
    if (!list || !header || !body) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    kit_clear_error();
    dwgkit_drawing* d = list->drawing;
    if (code == 71 && d->flags_71 && d->flagged_71 == 0 && list->segment < list->segment_count) {
        // No entity of the drawing has such a group: the walk ends where passing over every entity ends it.
        list->next = list->segments[list->segment_count - 1].end;
        // Leaves the cursor as a complete walk would, so a further call also finds the end and a
        // rewind works as usual.
        list->segment = list->segment_count;
        return 0;
    }
    while (list->segment < list->segment_count) {
        const kit_segment& s = list->segments[list->segment];
        while (list->next < s.end) {
            long index = list->next++;
            kit_entity e = d->entities[std::size_t(index)];
            if (kit_entity_type(e) != type || !kit_entry_passes(s, e)) continue;
            // The DXF index looked at the 71 groups already: an entity without one not 0 is passed over unread.
            if (code == 71 && d->flags_71 && !(kit_entity_flags(e) & (KIT_ENT_NONZERO_71 | KIT_ENT_SYNTHETIC)))
                continue;
            // 1 means the entity has been delivered, 0 that it can be passed over; anything else
            // means the read-ahead has no answer and the scan below decides. A type or code of 0
            // does not go to it, since dwgkit_next_entity uses 0 for a walk without such a
            // condition.
            int ahead = type > 0 && code > 0 ? kit_readahead_next(list, s, index, type, code, header, body) : -1;
            if (ahead == 1) return 1;
            if (ahead == 0) continue;
            if (!may_have_nonzero_group(list, index, code)) continue;
            return kit_read_entity(list, index, header, body);
        }
        list->segment++;
        if (list->segment < list->segment_count) list->next = list->segments[list->segment].begin;
    }
    return 0;
}

// Puts the list's cursor after the entity of that handle. Its index, or -1 (the toolkit's error set).
static long position_after(dwgkit_entity_list* list, const dwgkit_handle* handle)
{
    dwgkit_drawing* d = list->drawing;
    // The search covers the whole drawing, so the entity found may belong to another block; the
    // loop then checks that it lies in this list.
    long index = kit_find_entity(d, dwgkit_handle_to_u64(handle));
    if (index < 0) return kit_fail(DWGKIT_ERR_NOT_FOUND, "no entity with that handle"), -1;
    for (int i = 0; i < list->segment_count; ++i) {
        const kit_segment& s = list->segments[i];
        // The range alone is not enough: the ENTITIES section's segment is shared by both spaces,
        // and the filter tells which of them the entity is in.
        if (index >= s.begin && index < s.end && kit_entity_passes(d, s, index)) {
            list->segment = i;
            // The next walk goes on with the entity after this one. When no segment fits, the
            // cursor has not been touched.
            list->next = index + 1;
            return index;
        }
    }
    return kit_fail(DWGKIT_ERR_NOT_FOUND, "the entity is not in this list"), -1;
}

int dwgkit_get_entity_by_handle(dwgkit_entity_list* list, const dwgkit_handle* handle, adenhd* header,
                                dwgkit_entity_body* body)
{
    if (!list || !handle || !header || !body) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    kit_clear_error();
    long index = position_after(list, handle);
    // The cursor has moved even if the read then fails, so dwgkit_next_entity goes on after the
    // entity in either case.
    return index < 0 ? 0 : kit_read_entity(list, index, header, body);
}

// Only the cursor changes and no group is read, which makes this the cheap way to resume a walk
// after a known entity.
int dwgkit_seek_past_entity(dwgkit_entity_list* list, const dwgkit_handle* handle)
{
    if (!list || !handle) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    kit_clear_error();
    return position_after(list, handle) < 0 ? 0 : 1;
}
