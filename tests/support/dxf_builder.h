// Test helper: builds small DXF drawings from a few lines of test code and renders them as ASCII DXF (any line
// end) or binary DXF. Groups are kept as (code, text) pairs; the binary rendering converts each value by its
// group code's type, so one description gives both twins of a drawing.
//
// A drawing has a standard skeleton that the builder writes around what the test adds: HEADER ($ACADVER,
// $HANDSEED and the test's variables), TABLES (LTYPE BYBLOCK, BYLAYER, CONTINUOUS; LAYER "0"; STYLE STANDARD;
// APPID ACAD; BLOCK_RECORD for R13 and later; plus the test's records), BLOCKS (*Model_Space and *Paper_Space
// for R13 and later, then the test's blocks), ENTITIES, EOF. With `skeleton` off only the raw groups are
// written, for broken files.
//
// Usage:
//   dxf_builder b("AC1015");
//   b.add_layer("WALLS", 1);
//   b.begin_block("DOOR", 0, 0, 0); b.line(0, 0, 0, 1, 1, 0); b.end_block();
//   b.line(0, 0, 0, 10, 0, 0, "WALLS");
//   b.entity("CIRCLE").point(10, 5, 5, 0).g(40, 2.5);
//   b.xdata("MYAPP").g(1000, "hello");
//   write_dxf_file(path, b.ascii());   or b.binary()
#ifndef PLANDOR_TESTS_SUPPORT_DXF_BUILDER_H
#define PLANDOR_TESTS_SUPPORT_DXF_BUILDER_H

#include <string>
#include <utility>
#include <vector>

// One group: a code and its value as DXF text.
struct dxf_group {
    int code;          // group code
    std::string text;  // value as it appears in ASCII DXF
};

// One bulge vertex of a LWPOLYLINE.
struct dxf_vertex {
    double x;
    double y;
    double bulge;      // 0 for a straight segment
};

struct dxf_builder {
    std::string version;       // $ACADVER: "AC1009" (R12) ... "AC1032"
    bool handles = true;       // write group 5 handles (R12 may be written without)
    bool skeleton = true;      // write the standard sections around the test's groups
    bool auto_appid = true;    // XDATA applications get an APPID record when the test did not add one
    unsigned long next_handle = 0x100; // next handle the builder gives out

    explicit dxf_builder(const std::string& acadver = "AC1015");

    // Groups added to the current target: the entities, the block being built, or the raw list.
    dxf_builder& g(int code, const std::string& value);
    dxf_builder& g(int code, const char* value);
    dxf_builder& g(int code, double value);
    dxf_builder& g(int code, int value);
    dxf_builder& point(int code, double x, double y, double z);  // code, code + 10, code + 20
    dxf_builder& point2(int code, double x, double y);           // code, code + 10
    dxf_builder& handle_group(int code, unsigned long handle);   // a handle as hexadecimal text

    // Header variables (in the HEADER section after $ACADVER).
    dxf_builder& header_var(const std::string& name, int code, const std::string& value);
    dxf_builder& header_var(const std::string& name, int code, double value);
    dxf_builder& header_var(const std::string& name, int code, int value);
    dxf_builder& header_point(const std::string& name, double x, double y, double z);

    // Table records added after the standard ones. Each returns the record's handle (0 without handles).
    unsigned long add_layer(const std::string& name, int colour, const std::string& ltype = "CONTINUOUS",
                            int flags = 0);
    unsigned long add_ltype(const std::string& name, const std::vector<double>& dashes = {});
    unsigned long add_style(const std::string& name, const std::string& font,
                            const std::string& bigfont = "", double fixed_height = 0.0, int flags = 0);
    unsigned long add_appid(const std::string& name);
    // Extra groups for the last record added (for example its XDATA); call right after add_*.
    dxf_builder& record_group(int code, const std::string& value);

    // Blocks: entities added between begin_block and end_block belong to it.
    dxf_builder& begin_block(const std::string& name, double x, double y, double z, int flags = 0);
    dxf_builder& end_block();

    // Entities. entity() writes 0 kind, 5 handle and 8 layer; the test adds the rest with g() and point().
    dxf_builder& entity(const std::string& kind, const std::string& layer = "0");
    unsigned long last_handle() const;   // handle of the last entity or record written
    dxf_builder& line(double x1, double y1, double z1, double x2, double y2, double z2,
                      const std::string& layer = "0");
    dxf_builder& point_entity(double x, double y, double z, const std::string& layer = "0");
    dxf_builder& circle(double x, double y, double z, double radius, const std::string& layer = "0");
    dxf_builder& arc(double x, double y, double z, double radius, double start_deg, double end_deg,
                     const std::string& layer = "0");
    dxf_builder& text(double x, double y, double z, double height, const std::string& value,
                      const std::string& layer = "0");
    dxf_builder& lwpolyline(const std::vector<dxf_vertex>& vertices, bool closed,
                            const std::string& layer = "0");
    // A heavy 2D POLYLINE with its VERTEX entities and SEQEND.
    dxf_builder& polyline2d(const std::vector<dxf_vertex>& vertices, bool closed,
                            const std::string& layer = "0");
    // An INSERT; with attribs, ATTRIB entities (tag, value pairs) and a SEQEND follow.
    dxf_builder& insert(const std::string& block, double x, double y, double z,
                        const std::vector<std::pair<std::string, std::string>>& attribs = {},
                        const std::string& layer = "0");
    dxf_builder& xdata(const std::string& application);  // a 1001 group (registers the application)

    // Raw groups with no skeleton around them (sets skeleton off).
    dxf_builder& raw(int code, const std::string& value);

    // Renderings of the whole drawing.
    std::string ascii(const char* line_end = "\n") const;
    std::string binary() const;

    // internal
    std::vector<dxf_group> header_groups;
    std::vector<dxf_group> ltype_groups, layer_groups, style_groups, appid_groups, block_record_groups;
    std::vector<dxf_group> block_groups;
    std::vector<dxf_group> entity_groups;
    std::vector<dxf_group> raw_groups;
    std::vector<dxf_group> dxf_builder::*last_record = nullptr; // where record_group() appends
    std::vector<std::string> appids;         // applications with a record
    std::vector<std::string> block_names;    // blocks begun, for their BLOCK_RECORD entries
    unsigned long last = 0;
    bool in_block = false;

    bool modern() const;                     // R13 and later
    std::vector<dxf_group>& target();        // where g() appends: the block being built or the entities
    std::vector<dxf_group> assemble() const; // the whole drawing as groups
};

// Value kinds of group codes in binary DXF.
enum dxf_value_kind { DXF_STRING, DXF_DOUBLE, DXF_INT16, DXF_INT32, DXF_INT64, DXF_BOOL, DXF_BINARY };
dxf_value_kind dxf_group_kind(int code);

// Renders a list of groups (the builder's or a test's own).
std::string dxf_render_ascii(const std::vector<dxf_group>& groups, const char* line_end = "\n");
std::string dxf_render_binary(const std::vector<dxf_group>& groups, bool one_byte_codes);

// Writes bytes to a file; true on success.
bool write_dxf_file(const std::string& path, const std::string& bytes);

#endif
