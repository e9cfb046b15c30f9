// Test support: reads a written ESRI Shapefile (.shp with its .shx) and its .dbf table back through
// shapelib's reader, into plain records a test can compare: shape type, bounds, each record's parts and
// vertices (X, Y, Z, M), the column definitions and every value as text.
#ifndef PLANDOR_TESTS_SUPPORT_SHP_READBACK_H
#define PLANDOR_TESTS_SUPPORT_SHP_READBACK_H

#include <string>
#include <vector>

struct shp_vertex {
    double x, y, z, m;  // coordinates; z is 0 and m is the no-data value (below -1e38) when the type lacks them
};

struct shp_part {
    int part_type;                  // SHPP_RING, SHPP_TRISTRIP, ...; SHPP_RING for non-multipatch types
    std::vector<shp_vertex> vertices;
};

struct shp_record {
    int shape_type;   // the record's own type: the file's type, or 0 (SHPT_NULL) for a null shape
    double min_bound[4];  // x, y, z, m minimum of the record
    double max_bound[4];  // x, y, z, m maximum of the record
    std::vector<shp_part> parts;
    size_t vertex_count() const;  // vertices of every part
};

struct dbf_field {
    std::string name;  // column name as stored (up to 10 characters)
    char type;         // native type letter: 'C', 'N', 'F', 'L', 'D'
    int width;         // characters
    int decimals;      // decimals of a numeric column
};

struct shapefile_contents {
    int shape_type = 0;        // the file's shape type (SHPT_POINT, SHPT_ARCZ, ...)
    double min_bound[4] = {};  // x, y, z, m of the file header
    double max_bound[4] = {};
    std::vector<shp_record> records;
    std::vector<dbf_field> fields;
    std::vector<std::vector<std::string>> values;      // [record][field] as shapelib reads them (trimmed)
    std::vector<std::vector<std::string>> raw_values;  // [record][field] the stored characters, untrimmed
    std::vector<std::vector<bool>> nulls;              // [record][field] shapelib's NULL test
    std::vector<bool> deleted;                         // [record] the deletion mark of the table row
    std::string code_page;                             // the .cpg / language driver code page, if any
    int field_index(const std::string &name) const;    // column of that name (any case), or -1
};

// Reads "<base>.shp", "<base>.shx" and "<base>.dbf" (base with or without the ".shp" extension). False,
// with error saying what failed, when the shape file or the table cannot be opened or a record is unreadable.
// A missing table is an error unless dbf_optional.
bool read_shapefile(const std::string &base, shapefile_contents &out, std::string &error, bool dbf_optional = false);

// Reads only a .dbf table into out's fields, values, raw_values, nulls and deleted.
bool read_dbf(const std::string &path, shapefile_contents &out, std::string &error);

#endif
