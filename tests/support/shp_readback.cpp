// Test support: Shapefile and DBF read-back through shapelib (see shp_readback.h).
#include "support/shp_readback.h"

#include <shapefil.h>

#include <cctype>
#include <memory>

namespace {

// Reads a shape file and its table through shapelib and copies all of it into plain structs, so
// the result holds no shapelib memory. The shape reader resets the result, strips the extension,
// copies the header and each shape, then passes the same struct to the table reader, which clears
// and fills only the table's part. Last, the number of rows is compared with the number of shapes,
// since the two are matched by index alone. The closers let unique_ptr release handles and objects
// on every return path.
struct shp_closer {
    void operator()(SHPInfo *handle) const { SHPClose(handle); }
};
struct dbf_closer {
    void operator()(DBFInfo *handle) const { DBFClose(handle); }
};
// SHPReadObject hands over an allocated object that the caller must destroy, one for each record
// read.
struct object_closer {
    void operator()(SHPObject *object) const { SHPDestroyObject(object); }
};

std::string strip_shp_extension(const std::string &base)
{
    // "out/WALLS.SHP" becomes "out/WALLS", while "roads.v2" stays whole. A name of four characters
    // or fewer is left alone, so ".shp" does not turn into an empty stem.
    if (base.size() > 4) {
        std::string ext = base.substr(base.size() - 4);
        for (char &c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".shp" || ext == ".shx" || ext == ".dbf")
            return base.substr(0, base.size() - 4);
    }
    return base;
}

// Copies one shapelib object into a record.
shp_record record_from_object(const SHPObject &object)
{
    shp_record record;
    record.shape_type = object.nSHPType;
    record.min_bound[0] = object.dfXMin;
    record.min_bound[1] = object.dfYMin;
    record.min_bound[2] = object.dfZMin;
    record.min_bound[3] = object.dfMMin;
    record.max_bound[0] = object.dfXMax;
    record.max_bound[1] = object.dfYMax;
    record.max_bound[2] = object.dfZMax;
    record.max_bound[3] = object.dfMMax;
    // Points and multipoints carry no part table: their vertices are one part.
    int parts = object.nParts > 0 ? object.nParts : (object.nVertices > 0 ? 1 : 0);
    // A null shape has no parts and no vertices, so the loop does not run and the record's part
    // list stays empty.
    for (int p = 0; p < parts; ++p) {
        int first = object.nParts > 0 ? object.panPartStart[p] : 0;
        // A part ends where the next one starts, and the last ends at the vertex count. Starts 0
        // and 5 with 9 vertices give the ranges 0 to 4 and 5 to 8.
        int end = (object.nParts > 0 && p + 1 < object.nParts) ? object.panPartStart[p + 1] : object.nVertices;
        shp_part part;
        part.part_type = object.nParts > 0 && object.panPartType != nullptr ? object.panPartType[p] : SHPP_RING;
        // The second test keeps the index inside the coordinate arrays even when a part start in
        // the file lies beyond the vertex count.
        for (int v = first; v < end && v < object.nVertices; ++v)
            part.vertices.push_back({object.padfX[v], object.padfY[v], object.padfZ[v], object.padfM[v]});
        record.parts.push_back(part);
    }
    return record;
}

}  // namespace

size_t shp_record::vertex_count() const
{
    size_t count = 0;
    for (const shp_part &part : parts)
        count += part.vertices.size();
    return count;
}

int shapefile_contents::field_index(const std::string &name) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string &field = fields[i].name;
        // Equal lengths are needed before the loop below, which uses one index for both strings.
        if (field.size() != name.size())
            continue;
        bool same = true;
        for (size_t c = 0; c < name.size() && same; ++c)
            same = std::tolower(static_cast<unsigned char>(field[c])) == std::tolower(static_cast<unsigned char>(name[c]));
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

bool read_dbf(const std::string &path, shapefile_contents &out, std::string &error)
{
    // Only the table's members are cleared, because read_shapefile has already put the shapes into
    // the same struct.
    out.fields.clear();
    out.values.clear();
    out.raw_values.clear();
    out.nulls.clear();
    out.deleted.clear();
    std::unique_ptr<DBFInfo, dbf_closer> dbf(DBFOpen(path.c_str(), "rb"));
    if (!dbf) {
        error = "cannot open the table " + path;
        return false;
    }
    const char *code_page = DBFGetCodePage(dbf.get());
    out.code_page = code_page != nullptr ? code_page : "";
    int field_count = DBFGetFieldCount(dbf.get());
    std::vector<int> offsets;
    int offset = 1;  // byte 0 of a stored row is its deletion mark
    for (int f = 0; f < field_count; ++f) {
        // Zeroed, with one byte more than the longest name shapelib returns, so the name is always
        // terminated.
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf.get(), f, name, &width, &decimals);
        out.fields.push_back({name, DBFGetNativeFieldType(dbf.get(), f), width, decimals});
        // Widths 10 and 8 give offsets 1 and 11 and leave offset at 19, the length of a whole
        // stored row.
        offsets.push_back(offset);
        offset += width;
    }
    int record_count = DBFGetRecordCount(dbf.get());
    for (int r = 0; r < record_count; ++r) {
        std::vector<std::string> row;
        std::vector<std::string> raw_row;
        std::vector<bool> null_row;
        // The tuple is the row's stored bytes, deletion mark first; copy it before the next read reuses it.
        const char *tuple = DBFReadTuple(dbf.get(), r);
        // The length is passed explicitly because a stored row is fixed-width bytes and not a
        // terminated string.
        std::string tuple_text = tuple != nullptr ? std::string(tuple, static_cast<size_t>(offset)) : std::string();
        for (int f = 0; f < field_count; ++f) {
            const char *value = DBFReadStringAttribute(dbf.get(), r, f);
            // Copied at once, since shapelib reuses its buffer for the next value. A NULL and an
            // empty text can look alike here; null_row tells them apart.
            row.push_back(value != nullptr ? value : "");
            null_row.push_back(DBFIsAttributeNULL(dbf.get(), r, f) != 0);
            // Cut from the stored row by offset and width, so padding survives: "42" in a column
            // of width 5 may be "   42" here. If the row could not be read, the raw value is
            // empty.
            raw_row.push_back(tuple_text.size() >= static_cast<size_t>(offsets[f] + out.fields[f].width)
                                  ? tuple_text.substr(static_cast<size_t>(offsets[f]), static_cast<size_t>(out.fields[f].width))
                                  : std::string());
        }
        out.values.push_back(row);
        out.raw_values.push_back(raw_row);
        out.nulls.push_back(null_row);
        // A row marked as deleted is still added to every list, so row numbers keep matching shape
        // numbers.
        out.deleted.push_back(DBFIsRecordDeleted(dbf.get(), r) != 0);
    }
    return true;
}

bool read_shapefile(const std::string &base, shapefile_contents &out, std::string &error, bool dbf_optional)
{
    // A full reset, so a struct used for an earlier file carries nothing over, whichever way this
    // call ends.
    out = shapefile_contents();
    error.clear();
    std::string stem = strip_shp_extension(base);
    std::unique_ptr<SHPInfo, shp_closer> shp(SHPOpen(stem.c_str(), "rb"));
    if (!shp) {
        error = "cannot open the shape file " + stem + ".shp (or its .shx)";
        return false;
    }
    int count = 0;
    SHPGetInfo(shp.get(), &count, &out.shape_type, out.min_bound, out.max_bound);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<SHPObject, object_closer> object(SHPReadObject(shp.get(), i));
        if (!object) {
            error = "cannot read shape record " + std::to_string(i) + " of " + stem + ".shp";
            // The records read before the bad one stay in out, so after false its contents are
            // partial.
            return false;
        }
        out.records.push_back(record_from_object(*object));
    }
    std::string dbf_error;
    if (!read_dbf(stem + ".dbf", out, dbf_error)) {
        // With dbf_optional this returns before the row count is compared, and the table lists
        // stay empty.
        if (dbf_optional)
            return true;
        error = dbf_error;
        return false;
    }
    // Three shapes with two rows is an error. Deleted rows count as rows here.
    if (out.values.size() != out.records.size()) {
        error = "the table has " + std::to_string(out.values.size()) + " rows for " +
                std::to_string(out.records.size()) + " shapes";
        return false;
    }
    return true;
}
