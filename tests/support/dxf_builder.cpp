// Test helper: small DXF drawings from test code, rendered as ASCII or binary DXF (see dxf_builder.h).
#include "dxf_builder.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A double as text that reads back to the same value.
std::string real_text(double value)
{
    // Seventeen significant digits are enough for a double to survive the round trip. The longest
    // such text, with sign, point and exponent, has 24 characters, so there is room for the
    // appended ".0". A value of 5 becomes "5.0", while 1e+20 stays as it is because of its
    // exponent.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    // Keep a decimal point so that the text looks like a DXF real.
    if (!std::strpbrk(buffer, ".eEn")) std::strcat(buffer, ".0");
    return buffer;
}

std::string hex_text(unsigned long value)
{
    char buffer[24];
    // Handles are written as upper-case hexadecimal without a prefix, so 255 becomes "FF".
    std::snprintf(buffer, sizeof buffer, "%lX", value);
    return buffer;
}

bool equal_nocase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    // The cast to unsigned char is needed because toupper has undefined behaviour for negative
    // values, which a plain char above 127 can have.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void put(std::vector<dxf_group>& list, int code, const std::string& text) { list.push_back({code, text}); }

// Writes the low bytes of value, least significant first, whatever the byte order of the host:
// 0x1234 in two bytes becomes 34 12.
void put_le(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

// Group code types of the DXF reference (group code value types), as binary DXF stores them.
dxf_value_kind dxf_group_kind(int code)
{
    if (code >= 10 && code <= 59) return DXF_DOUBLE;
    if (code >= 60 && code <= 79) return DXF_INT16;
    if (code >= 90 && code <= 99) return DXF_INT32;
    if (code >= 110 && code <= 149) return DXF_DOUBLE;
    if (code >= 160 && code <= 169) return DXF_INT64;
    if (code >= 170 && code <= 179) return DXF_INT16;
    if (code >= 210 && code <= 239) return DXF_DOUBLE;
    if (code >= 270 && code <= 289) return DXF_INT16;
    if (code >= 290 && code <= 299) return DXF_BOOL;
    if (code >= 310 && code <= 319) return DXF_BINARY;
    if (code >= 370 && code <= 389) return DXF_INT16;
    if (code >= 400 && code <= 409) return DXF_INT16;
    if (code >= 420 && code <= 429) return DXF_INT32;
    if (code >= 440 && code <= 459) return DXF_INT32;
    if (code >= 460 && code <= 469) return DXF_DOUBLE;
    if (code == 1004) return DXF_BINARY;
    if (code >= 1010 && code <= 1059) return DXF_DOUBLE;
    if (code >= 1060 && code <= 1070) return DXF_INT16;
    if (code == 1071) return DXF_INT32;
    // Codes outside the ranges above are written as text. This covers names, subclass markers and
    // also handles (5, 105), which stay hexadecimal strings in binary DXF.
    return DXF_STRING;
}

std::string dxf_render_ascii(const std::vector<dxf_group>& groups, const char* line_end)
{
    std::string out;
    out.reserve(groups.size() * 16);
    char code[16];
    for (const dxf_group& group : groups) {
        // The code is right-aligned to three columns, so 0 is written as two spaces and a 0, while
        // a four-digit code such as 1001 simply takes more room.
        std::snprintf(code, sizeof code, "%3d", group.code);
        out += code;
        out += line_end;
        out += group.text;
        out += line_end;
    }
    return out;
}

std::string dxf_render_binary(const std::vector<dxf_group>& groups, bool one_byte_codes)
{
    // The length is given explicitly and the terminating zero is added separately, because the
    // sentinel of binary DXF is 22 bytes long including that zero.
    std::string out("AutoCAD Binary DXF\r\n\x1a", 21);
    out.push_back('\0');
    for (const dxf_group& group : groups) {
        if (one_byte_codes) {
            // In the one-byte form the value 255 is an escape that announces a two-byte code, so
            // 255 itself must be escaped too. Code 1001 (0x3E9) becomes FF E9 03, and code 10 is
            // the single byte 0A.
            if (group.code >= 0 && group.code < 255) {
                out.push_back(static_cast<char>(group.code));
            } else {
                out.push_back(static_cast<char>(255));
                put_le(out, static_cast<std::uint16_t>(group.code), 2);
            }
        } else {
            // In the two-byte form each code takes the same space: 10 becomes 0A 00.
            put_le(out, static_cast<std::uint16_t>(group.code), 2);
        }
        const char* text = group.text.c_str();
        switch (dxf_group_kind(group.code)) {
        case DXF_DOUBLE: {
            double value = std::strtod(text, nullptr);
            std::uint64_t bits;
            // Copying the bits into an integer lets put_le fix the byte order: 1.0 ends in the
            // bytes F0 3F. Text that is not a number reads as 0.
            std::memcpy(&bits, &value, 8);
            put_le(out, bits, 8);
            break;
        }
        // The conversion to an unsigned type keeps the two's complement bits, so "-1" becomes FF
        // FF.
        case DXF_INT16: put_le(out, static_cast<std::uint16_t>(std::strtol(text, nullptr, 10)), 2); break;
        // strtoll is used because long has only 32 bits on some platforms, where strtol would
        // clamp unsigned values above 2147483647.
        case DXF_INT32: put_le(out, static_cast<std::uint32_t>(std::strtoll(text, nullptr, 10)), 4); break;
        case DXF_INT64: put_le(out, static_cast<std::uint64_t>(std::strtoll(text, nullptr, 10)), 8); break;
        // A flag takes a single byte, and any non-zero number is stored as 1.
        case DXF_BOOL: out.push_back(static_cast<char>(std::strtol(text, nullptr, 10) != 0)); break;
        case DXF_BINARY: {
            // Hexadecimal text becomes a length byte and the bytes.
            std::string bytes;
            // Two digits make one byte, so "0AFF" gives the bytes 0A and FF behind a length byte
            // of 2.
            for (size_t i = 0; i + 1 < group.text.size(); i += 2)
                bytes.push_back(static_cast<char>(std::strtol(group.text.substr(i, 2).c_str(), nullptr, 16)));
            out.push_back(static_cast<char>(bytes.size() & 0xFF));
            out += bytes.substr(0, 255);
            break;
        }
        case DXF_STRING:
            // The text is ended by a zero byte and has no length field, so a reader would stop at
            // a zero inside it.
            out += group.text;
            out.push_back('\0');
            break;
        }
    }
    return out;
}

bool write_dxf_file(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps Windows from expanding line feeds, which would damage binary DXF and
    // change the line ends chosen for the ASCII form.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // as well, because buffered data may not reach the disk until then.
    return std::fclose(file) == 0 && ok;
}

dxf_builder::dxf_builder(const std::string& acadver) : version(acadver) {}

// Decides where g() and the entity methods write: between begin_block() and end_block() their
// groups go into the block, otherwise into the ENTITIES section.
std::vector<dxf_group>& dxf_builder::target() { return in_block ? block_groups : entity_groups; }

// A plain text comparison is enough because the version names have equal length and ascending
// digits: "AC1009" sorts before "AC1012" and "AC1015" after it.
bool dxf_builder::modern() const { return version.compare("AC1012") >= 0; }

// Returns the builder so that calls can be chained. The groups appear in the file in call order,
// so extra groups for an entity must follow directly after it.
dxf_builder& dxf_builder::g(int code, const std::string& value)
{
    put(target(), code, value);
    return *this;
}
dxf_builder& dxf_builder::g(int code, const char* value) { return g(code, std::string(value)); }
// The argument type selects the text form: g(40, 1.0) writes "1.0" and g(70, 1) writes "1". An
// integer literal passed for a real code therefore lacks the decimal point.
dxf_builder& dxf_builder::g(int code, double value) { return g(code, real_text(value)); }
dxf_builder& dxf_builder::g(int code, int value) { return g(code, std::to_string(value)); }

dxf_builder& dxf_builder::point(int code, double x, double y, double z)
{
    // DXF puts the y and z of a point 10 and 20 codes above its x, so code 11 yields 11, 21 and
    // 31.
    return g(code, x).g(code + 10, y).g(code + 20, z);
}

dxf_builder& dxf_builder::point2(int code, double x, double y) { return g(code, x).g(code + 10, y); }

dxf_builder& dxf_builder::handle_group(int code, unsigned long handle) { return g(code, hex_text(handle)); }

// A header variable is a name under code 9 followed by its value. It goes straight to
// header_groups, so it may be set at any time, even inside an open block.
dxf_builder& dxf_builder::header_var(const std::string& name, int code, const std::string& value)
{
    put(header_groups, 9, name);
    put(header_groups, code, value);
    return *this;
}
dxf_builder& dxf_builder::header_var(const std::string& name, int code, double value)
{
    return header_var(name, code, real_text(value));
}
dxf_builder& dxf_builder::header_var(const std::string& name, int code, int value)
{
    return header_var(name, code, std::to_string(value));
}
dxf_builder& dxf_builder::header_point(const std::string& name, double x, double y, double z)
{
    put(header_groups, 9, name);
    put(header_groups, 10, real_text(x));
    put(header_groups, 20, real_text(y));
    put(header_groups, 30, real_text(z));
    return *this;
}

// Starts a table record in list: 0 kind, 5 handle, 100 markers for R13 and later.
static unsigned long begin_record(dxf_builder& b, std::vector<dxf_group> dxf_builder::*member,
                                  const char* kind, const char* marker)
{
    // The list is reached through a pointer to member, which can be kept in last_record and
    // applied later by record_group(). Unlike a plain pointer to the list, it stays valid when the
    // builder is copied.
    std::vector<dxf_group>& list = b.*member;
    put(list, 0, kind);
    // 0 is returned and stored in last when handles are switched off.
    unsigned long handle = 0;
    if (b.handles) {
        handle = b.next_handle++;
        // DIMSTYLE records carry their handle under code 105 instead of 5, and the first letter is
        // enough to tell them apart from the kinds passed here.
        put(list, kind[0] == 'D' ? 105 : 5, hex_text(handle));
    }
    if (b.modern()) {
        put(list, 100, "AcDbSymbolTableRecord");
        put(list, 100, marker);
    }
    b.last = handle;
    b.last_record = member;
    return handle;
}

unsigned long dxf_builder::add_layer(const std::string& name, int colour, const std::string& ltype, int flags)
{
    unsigned long handle = begin_record(*this, &dxf_builder::layer_groups, "LAYER", "AcDbLayerTableRecord");
    put(layer_groups, 2, name);
    put(layer_groups, 70, std::to_string(flags));
    put(layer_groups, 62, std::to_string(colour));
    put(layer_groups, 6, ltype);
    return handle;
}

// The pattern length in group 40 is the sum of the absolute dash lengths, since gaps are negative:
// {0.5, -0.25} gives a count of 2 and a length of 0.75. An empty list gives a solid line with
// length 0.
unsigned long dxf_builder::add_ltype(const std::string& name, const std::vector<double>& dashes)
{
    unsigned long handle = begin_record(*this, &dxf_builder::ltype_groups, "LTYPE", "AcDbLinetypeTableRecord");
    put(ltype_groups, 2, name);
    put(ltype_groups, 70, "0");
    put(ltype_groups, 3, dashes.empty() ? "Solid line" : "Dashed");
    put(ltype_groups, 72, "65");
    put(ltype_groups, 73, std::to_string(dashes.size()));
    double length = 0;
    for (double d : dashes) length += d < 0 ? -d : d;
    put(ltype_groups, 40, real_text(length));
    for (double d : dashes) {
        put(ltype_groups, 49, real_text(d));
        if (modern()) put(ltype_groups, 74, "0");
    }
    return handle;
}

unsigned long dxf_builder::add_style(const std::string& name, const std::string& font,
                                     const std::string& bigfont, double fixed_height, int flags)
{
    unsigned long handle = begin_record(*this, &dxf_builder::style_groups, "STYLE", "AcDbTextStyleTableRecord");
    put(style_groups, 2, name);
    put(style_groups, 70, std::to_string(flags));
    put(style_groups, 40, real_text(fixed_height));
    put(style_groups, 41, "1.0");
    put(style_groups, 50, "0.0");
    put(style_groups, 71, "0");
    put(style_groups, 42, "0.2");
    put(style_groups, 3, font);
    put(style_groups, 4, bigfont);
    return handle;
}

unsigned long dxf_builder::add_appid(const std::string& name)
{
    unsigned long handle = begin_record(*this, &dxf_builder::appid_groups, "APPID", "AcDbRegAppTableRecord");
    put(appid_groups, 2, name);
    put(appid_groups, 70, "0");
    // The name is also remembered here so that xdata() does not register the same application
    // twice.
    appids.push_back(name);
    return handle;
}

dxf_builder& dxf_builder::record_group(int code, const std::string& value)
{
    // The group is added at the end of the list that last_record selects, which extends the record
    // begun last. Before the first table record the call does nothing.
    if (last_record) put(this->*last_record, code, value);
    return *this;
}

dxf_builder& dxf_builder::begin_block(const std::string& name, double x, double y, double z, int flags)
{
    // assemble() writes a BLOCK_RECORD entry for each name collected here when the version is R13
    // or later.
    block_names.push_back(name);
    // From here on target() returns block_groups, so the entities that follow become the block's
    // contents until end_block() is called.
    in_block = true;
    put(block_groups, 0, "BLOCK");
    if (handles) put(block_groups, 5, hex_text(next_handle++));
    // For R13 and later the layer group stands between the two subclass markers, because it
    // belongs to the AcDbEntity part.
    if (modern()) {
        put(block_groups, 100, "AcDbEntity");
        put(block_groups, 8, "0");
        put(block_groups, 100, "AcDbBlockBegin");
    } else {
        put(block_groups, 8, "0");
    }
    put(block_groups, 2, name);
    put(block_groups, 70, std::to_string(flags));
    put(block_groups, 10, real_text(x));
    put(block_groups, 20, real_text(y));
    put(block_groups, 30, real_text(z));
    put(block_groups, 3, name);
    put(block_groups, 1, "");
    return *this;
}

dxf_builder& dxf_builder::end_block()
{
    put(block_groups, 0, "ENDBLK");
    if (handles) put(block_groups, 5, hex_text(next_handle++));
    if (modern()) put(block_groups, 100, "AcDbEntity");
    put(block_groups, 8, "0");
    if (modern()) put(block_groups, 100, "AcDbBlockEnd");
    // Entities added after this go to the ENTITIES section again. Without this call, later
    // entities would stay in the block and its ENDBLK would be absent.
    in_block = false;
    return *this;
}

dxf_builder& dxf_builder::entity(const std::string& kind, const std::string& layer)
{
    g(0, kind);
    if (handles) {
        // The handle is kept so that a test can ask last_handle() for the entity it has just
        // added.
        last = next_handle++;
        g(5, hex_text(last));
    }
    return g(8, layer);
}

unsigned long dxf_builder::last_handle() const { return last; }

dxf_builder& dxf_builder::line(double x1, double y1, double z1, double x2, double y2, double z2,
                               const std::string& layer)
{
    return entity("LINE", layer).point(10, x1, y1, z1).point(11, x2, y2, z2);
}

dxf_builder& dxf_builder::point_entity(double x, double y, double z, const std::string& layer)
{
    return entity("POINT", layer).point(10, x, y, z);
}

dxf_builder& dxf_builder::circle(double x, double y, double z, double radius, const std::string& layer)
{
    return entity("CIRCLE", layer).point(10, x, y, z).g(40, radius);
}

dxf_builder& dxf_builder::arc(double x, double y, double z, double radius, double start_deg, double end_deg,
                              const std::string& layer)
{
    return entity("ARC", layer).point(10, x, y, z).g(40, radius).g(50, start_deg).g(51, end_deg);
}

dxf_builder& dxf_builder::text(double x, double y, double z, double height, const std::string& value,
                               const std::string& layer)
{
    return entity("TEXT", layer).point(10, x, y, z).g(40, height).g(1, value);
}

// Group 42 belongs to the vertex before it, so it is written directly after that vertex's
// coordinates and left out for straight segments. The count in group 90 comes from the list, so
// the two agree.
dxf_builder& dxf_builder::lwpolyline(const std::vector<dxf_vertex>& vertices, bool closed,
                                     const std::string& layer)
{
    entity("LWPOLYLINE", layer).g(90, static_cast<int>(vertices.size())).g(70, closed ? 1 : 0);
    for (const dxf_vertex& v : vertices) {
        point2(10, v.x, v.y);
        if (v.bulge != 0.0) g(42, v.bulge);
    }
    return *this;
}

// The old-style polyline is a sequence of entities: a header whose group 66 announces the
// vertices, one VERTEX each, and a closing SEQEND. With handles on, each of them takes its own,
// and last_handle() then refers to the SEQEND.
dxf_builder& dxf_builder::polyline2d(const std::vector<dxf_vertex>& vertices, bool closed,
                                     const std::string& layer)
{
    entity("POLYLINE", layer).g(66, 1).point(10, 0, 0, 0).g(70, closed ? 1 : 0);
    for (const dxf_vertex& v : vertices) {
        entity("VERTEX", layer).point(10, v.x, v.y, 0);
        if (v.bulge != 0.0) g(42, v.bulge);
    }
    return entity("SEQEND", layer);
}

dxf_builder& dxf_builder::insert(const std::string& block, double x, double y, double z,
                                 const std::vector<std::pair<std::string, std::string>>& attribs,
                                 const std::string& layer)
{
    unsigned long insert_handle = 0;
    entity("INSERT", layer);
    // The attributes and SEQEND below overwrite last through entity(), so the handle of the INSERT
    // is kept and put back at the end for last_handle().
    insert_handle = last;
    if (!attribs.empty()) g(66, 1);
    g(2, block).point(10, x, y, z);
    // Each pair holds the tag first and the value second, written as groups 2 and 1. Every
    // attribute is placed at the insertion point with a height of 1.
    for (const auto& attrib : attribs)
        entity("ATTRIB", layer).point(10, x, y, z).g(40, 1.0).g(1, attrib.second).g(2, attrib.first).g(70, 0);
    if (!attribs.empty()) entity("SEQEND", layer);
    last = insert_handle;
    return *this;
}

dxf_builder& dxf_builder::xdata(const std::string& application)
{
    if (auto_appid) {
        // ACAD counts as registered from the start because assemble() writes that APPID record
        // itself. Names are compared without regard to case.
        bool known = equal_nocase(application, "ACAD");
        for (const std::string& name : appids) known = known || equal_nocase(name, application);
        if (!known) {
            // add_appid() changes last_record and last. Restoring both lets record_group() and
            // last_handle() go on referring to what the caller added before. The new record goes
            // to appid_groups, so the entity being written is not interrupted.
            auto saved = last_record;
            unsigned long saved_last = last;
            add_appid(application);
            last_record = saved;
            last = saved_last;
        }
    }
    return g(1001, application);
}

dxf_builder& dxf_builder::raw(int code, const std::string& value)
{
    // One raw group switches the whole drawing to raw mode: assemble() then returns only the raw
    // groups and leaves out everything added through the other methods.
    skeleton = false;
    put(raw_groups, code, value);
    return *this;
}

// The whole drawing as one list of groups.
std::vector<dxf_group> dxf_builder::assemble() const
{
    if (!skeleton) return raw_groups;
    std::vector<dxf_group> out;
    const bool r13 = modern();
    // The counter is local, so repeated calls give the same output and the builder stays
    // unchanged. An R13 drawing without blocks uses 17 handles, 0x10 to 0x20, and each added block
    // takes one more for its BLOCK_RECORD.
    unsigned long handle = 0x10;  // the skeleton's own records use handles below 0x100
    // Similar to begin_record(), but it writes to the output and takes handles from the local
    // counter, leaving next_handle, last and last_record alone.
    auto record_start = [&](const char* kind, const char* marker) {
        put(out, 0, kind);
        if (handles) put(out, 5, hex_text(handle++));
        if (r13) {
            put(out, 100, "AcDbSymbolTableRecord");
            put(out, 100, marker);
        }
    };
    auto table_start = [&](const char* name, size_t count) {
        put(out, 0, "TABLE");
        put(out, 2, name);
        if (handles) put(out, 5, hex_text(handle++));
        if (r13) put(out, 100, "AcDbSymbolTable");
        put(out, 70, std::to_string(count));
    };
    auto append = [&](const std::vector<dxf_group>& list) { out.insert(out.end(), list.begin(), list.end()); };

    // HEADER
    put(out, 0, "SECTION");
    put(out, 2, "HEADER");
    put(out, 9, "$ACADVER");
    put(out, 1, version);
    if (handles) {
        // Before R13 handles were optional, and $HANDLING tells the reader that they are present.
        if (!r13) {
            put(out, 9, "$HANDLING");
            put(out, 70, "1");
        }
        put(out, 9, "$HANDSEED");
        // The seed must lie above the handles in use. next_handle is already past the last one
        // given out, and the added 0x100 leaves a further margin.
        put(out, 5, hex_text(next_handle + 0x100));
    }
    append(header_groups);
    put(out, 0, "ENDSEC");

    // TABLES
    put(out, 0, "SECTION");
    put(out, 2, "TABLES");
    table_start("LTYPE", 3);
    const char* standard_ltypes[] = {"BYBLOCK", "BYLAYER", "CONTINUOUS"};
    for (const char* name : standard_ltypes) {
        record_start("LTYPE", "AcDbLinetypeTableRecord");
        put(out, 2, name);
        put(out, 70, "0");
        put(out, 3, std::strcmp(name, "CONTINUOUS") == 0 ? "Solid line" : "");
        put(out, 72, "65");
        put(out, 73, "0");
        put(out, 40, "0.0");
    }
    // The test's own records follow the standard ones and must come before ENDTAB to be part of
    // the table.
    append(ltype_groups);
    put(out, 0, "ENDTAB");
    table_start("LAYER", 1);
    // Layer 0 must exist because the BLOCK and ENDBLK groups written by this builder refer to it.
    record_start("LAYER", "AcDbLayerTableRecord");
    put(out, 2, "0");
    put(out, 70, "0");
    put(out, 62, "7");
    put(out, 6, "CONTINUOUS");
    append(layer_groups);
    put(out, 0, "ENDTAB");
    table_start("STYLE", 1);
    record_start("STYLE", "AcDbTextStyleTableRecord");
    put(out, 2, "STANDARD");
    put(out, 70, "0");
    put(out, 40, "0.0");
    put(out, 41, "1.0");
    put(out, 50, "0.0");
    put(out, 71, "0");
    put(out, 42, "0.2");
    put(out, 3, "txt");
    put(out, 4, "");
    append(style_groups);
    put(out, 0, "ENDTAB");
    table_start("APPID", 1);
    record_start("APPID", "AcDbRegAppTableRecord");
    put(out, 2, "ACAD");
    put(out, 70, "0");
    append(appid_groups);
    put(out, 0, "ENDTAB");
    if (r13) {
        // The count covers the two spaces and the test's blocks, the same names that the loop
        // below writes.
        table_start("BLOCK_RECORD", 2 + block_names.size());
        std::vector<std::string> names = {"*Model_Space", "*Paper_Space"};
        names.insert(names.end(), block_names.begin(), block_names.end());
        for (const std::string& name : names) {
            record_start("BLOCK_RECORD", "AcDbBlockTableRecord");
            put(out, 2, name);
        }
        put(out, 0, "ENDTAB");
    }
    put(out, 0, "ENDSEC");

    // BLOCKS
    put(out, 0, "SECTION");
    put(out, 2, "BLOCKS");
    // From R13 on, model space and paper space are blocks themselves. They are written empty,
    // since the entities of the drawing follow in the ENTITIES section.
    if (r13) {
        const char* spaces[] = {"*Model_Space", "*Paper_Space"};
        for (const char* name : spaces) {
            put(out, 0, "BLOCK");
            if (handles) put(out, 5, hex_text(handle++));
            put(out, 100, "AcDbEntity");
            put(out, 8, "0");
            put(out, 100, "AcDbBlockBegin");
            put(out, 2, name);
            put(out, 70, "0");
            put(out, 10, "0.0");
            put(out, 20, "0.0");
            put(out, 30, "0.0");
            put(out, 3, name);
            put(out, 1, "");
            put(out, 0, "ENDBLK");
            if (handles) put(out, 5, hex_text(handle++));
            put(out, 100, "AcDbEntity");
            put(out, 8, "0");
            put(out, 100, "AcDbBlockEnd");
        }
    }
    append(block_groups);
    put(out, 0, "ENDSEC");

    // ENTITIES
    put(out, 0, "SECTION");
    put(out, 2, "ENTITIES");
    append(entity_groups);
    put(out, 0, "ENDSEC");
    put(out, 0, "EOF");
    return out;
}

std::string dxf_builder::ascii(const char* line_end) const { return dxf_render_ascii(assemble(), line_end); }

// Versions before R13 use the one-byte group codes and later ones the two-byte codes, so the
// version given to the constructor also selects the binary layout.
std::string dxf_builder::binary() const { return dxf_render_binary(assemble(), !modern()); }
