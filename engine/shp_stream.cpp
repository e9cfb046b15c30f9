// Streaming writer of a Shapefile's .shp and .shx: records serialised as shapelib serialises them and
// appended to the .shp a couple of kB at a time, the index entries to the .shx 512 at a time, both headers
// written at close.
#include "engine/shp_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int HEADER_SIZE = 100;
// Records are handed to the .shp in writes of a couple of kB: one call of the file hooks for a dozen small
// records instead of one each, in a block small enough for the copy into the hooks' window to stay in the
// first-level cache (larger blocks save no more calls worth having).
constexpr std::size_t RECORDS_PENDING_LIMIT = 2 * 1024;

// Shapefile integers are big-endian in the record and file headers, little-endian elsewhere; doubles are
// little-endian. A little-endian host (nearly every one) copies its own representation, swapped for the
// big-endian integers; any other host writes byte by byte.
bool host_is_little_endian() {
    const std::uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}
const bool host_little_endian = host_is_little_endian();

void put_be32(unsigned char *out, std::uint32_t value) {
    if (host_little_endian) {
        std::uint32_t swapped = (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
        std::memcpy(out, &swapped, 4);
        return;
    }
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

void put_le32(unsigned char *out, std::uint32_t value) {
    if (host_little_endian) {
        std::memcpy(out, &value, 4);
        return;
    }
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

void put_le_double(unsigned char *out, double value) {
    if (host_little_endian) {
        std::memcpy(out, &value, 8);
        return;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

bool has_z(int type) {
    return type == SHPT_POINTZ || type == SHPT_ARCZ || type == SHPT_POLYGONZ || type == SHPT_MULTIPOINTZ ||
           type == SHPT_MULTIPATCH;
}

// The types whose records carry the measures when the object uses them. shapelib (as Debian builds it)
// writes none for a multipatch.
bool may_have_m(int type) {
    return type == SHPT_POINTM || type == SHPT_ARCM || type == SHPT_POLYGONM || type == SHPT_MULTIPOINTM ||
           (has_z(type) && type != SHPT_MULTIPATCH);
}

bool is_multi_part(int type) {
    return type == SHPT_ARC || type == SHPT_ARCZ || type == SHPT_ARCM || type == SHPT_POLYGON ||
           type == SHPT_POLYGONZ || type == SHPT_POLYGONM || type == SHPT_MULTIPATCH;
}

bool is_multi_point(int type) {
    return type == SHPT_MULTIPOINT || type == SHPT_MULTIPOINTZ || type == SHPT_MULTIPOINTM;
}

bool is_point(int type) { return type == SHPT_POINT || type == SHPT_POINTZ || type == SHPT_POINTM; }

// The 100 bytes of a file header: the length in 16-bit words, the type and the bounds.
void make_header(const shp_stream *s, std::uint32_t length_bytes, unsigned char *out) {
    std::memset(out, 0, HEADER_SIZE);
    put_be32(out, 9994);
    put_be32(out + 24, length_bytes / 2);
    put_le32(out + 28, 1000);
    put_le32(out + 32, static_cast<std::uint32_t>(s->shape_type));
    put_le_double(out + 36, s->bounds_min[0]);
    put_le_double(out + 44, s->bounds_min[1]);
    put_le_double(out + 52, s->bounds_max[0]);
    put_le_double(out + 60, s->bounds_max[1]);
    put_le_double(out + 68, s->bounds_min[2]);
    put_le_double(out + 76, s->bounds_max[2]);
    put_le_double(out + 84, s->bounds_min[3]);
    put_le_double(out + 92, s->bounds_max[3]);
}

// Hands the pending index entries to the .shx. false when the write failed.
bool flush_entries(shp_stream *s) {
    std::size_t n = s->entries_used;
    s->entries_used = 0;
    return n == 0 || s->hooks.FWrite(s->entries, n, 1, s->shx) == 1;
}

// Hands the pending records to the .shp. false when the write failed (the records are dropped: the file
// is broken either way, and the run ends with the failure).
bool flush_records(shp_stream *s) {
    std::size_t n = s->records_pending;
    s->records_pending = 0;
    return n == 0 || s->hooks.FWrite(s->record, n, 1, s->shp) == 1;
}

// Writes both headers at the start of their files. false when a write failed.
bool write_headers(shp_stream *s) {
    unsigned char header[HEADER_SIZE];
    bool ok = true;
    make_header(s, s->file_size, header);
    ok = s->hooks.FSeek(s->shp, 0, SEEK_SET) == 0 && s->hooks.FWrite(header, HEADER_SIZE, 1, s->shp) == 1 && ok;
    std::uint32_t index_size = HEADER_SIZE + 8u * static_cast<std::uint32_t>(s->records);
    make_header(s, index_size, header);
    ok = s->hooks.FSeek(s->shx, 0, SEEK_SET) == 0 && s->hooks.FWrite(header, HEADER_SIZE, 1, s->shx) == 1 && ok;
    return ok;
}

// Makes room for a record of size bytes. false when memory runs out.
bool reserve_record(shp_stream *s, std::size_t size) {
    if (size <= s->record_capacity) return true;
    std::size_t grown = s->record_capacity ? s->record_capacity * 2 : 4096;
    if (grown < size) grown = size;
    unsigned char *fresh = static_cast<unsigned char *>(std::realloc(s->record, grown));
    if (!fresh) return false;
    s->record = fresh;
    s->record_capacity = grown;
    return true;
}

// Writes n values of a coordinate array at out; missing values (a null array) are 0.
void put_doubles(unsigned char *out, const double *values, int n) {
    if (values && host_little_endian) {
        std::memcpy(out, values, 8 * static_cast<std::size_t>(n));
        return;
    }
    for (int i = 0; i < n; ++i) put_le_double(out + 8 * i, values ? values[i] : 0.0);
}

// A range and its values: the minimum, the maximum, then each value.
std::size_t put_range(unsigned char *out, double low, double high, const double *values, int n) {
    put_le_double(out, low);
    put_le_double(out + 8, high);
    put_doubles(out + 16, values, n);
    return 16 + 8 * static_cast<std::size_t>(n);
}

// File-wide bounds being extended by one record: X, Y, Z, M, as shp_stream keeps them.
struct file_bounds {
    double low[4];
    double high[4];
};

// Bound low and high take in value as shapelib's SHPWriteObject takes a value: a bound stays only where it
// is strictly inside the value, so of two equal values (0.0 and -0.0) the later one is the bound, and the
// header keeps that zero's sign.
inline void take_in(double &low, double &high, double value) {
    low = low < value ? low : value;
    high = high > value ? high : value;
}

// The bounds of coordinates k and k + 1 take in their n values, two coordinates a pass.
void extend_two_ranges(file_bounds &b, int k, const double *first, const double *second, int n) {
    double lo0 = b.low[k], hi0 = b.high[k], lo1 = b.low[k + 1], hi1 = b.high[k + 1];
    for (int i = 0; i < n; ++i) {
        take_in(lo0, hi0, first[i]);
        take_in(lo1, hi1, second[i]);
    }
    b.low[k] = lo0, b.high[k] = hi0, b.low[k + 1] = lo1, b.high[k + 1] = hi1;
}

// The bounds of coordinate k take in its n values.
void extend_range(file_bounds &b, int k, const double *values, int n) {
    double lo = b.low[k], hi = b.high[k];
    for (int i = 0; i < n; ++i) take_in(lo, hi, values[i]);
    b.low[k] = lo, b.high[k] = hi;
}

// The file-wide bounds the object's vertices start from. As shapelib does, bounds whose X and Y are all
// zero count as not set yet: the object's first vertex (or zeros) starts them.
file_bounds starting_bounds(const shp_stream *s, const SHPObject *o) {
    file_bounds b;
    for (int k = 0; k < 4; ++k) b.low[k] = s->bounds_min[k], b.high[k] = s->bounds_max[k];
    if (b.low[0] == 0.0 && b.high[0] == 0.0 && b.low[1] == 0.0 && b.high[1] == 0.0) {
        if (o->nSHPType == SHPT_NULL || o->nVertices <= 0) {
            for (int k = 0; k < 4; ++k) b.low[k] = b.high[k] = 0.0;
        } else {
            b.low[0] = b.high[0] = o->padfX[0];
            b.low[1] = b.high[1] = o->padfY[0];
            b.low[2] = b.high[2] = o->padfZ ? o->padfZ[0] : 0.0;
            b.low[3] = b.high[3] = o->padfM ? o->padfM[0] : 0.0;
        }
    }
    return b;
}

// The record of object at r, header included (its number and length are filled by the caller), and the
// bounds b extended by every vertex of the object (X and Y in the pass that writes them). Its size in
// bytes.
std::size_t serialise_record(unsigned char *r, const SHPObject *o, file_bounds &b) {
    int type = o->nSHPType;
    int n = o->nVertices > 0 ? o->nVertices : 0;
    bool with_m = o->bMeasureIsUsed && may_have_m(type);
    put_le32(r + 8, static_cast<std::uint32_t>(type));
    std::size_t size = 12;
    if (is_multi_part(type) || is_multi_point(type)) {
        put_le_double(r + 12, o->dfXMin);
        put_le_double(r + 20, o->dfYMin);
        put_le_double(r + 28, o->dfXMax);
        put_le_double(r + 36, o->dfYMax);
        if (is_multi_part(type)) {
            int parts = o->nParts > 0 ? o->nParts : 0;
            put_le32(r + 44, static_cast<std::uint32_t>(parts));
            put_le32(r + 48, static_cast<std::uint32_t>(n));
            size = 52;
            for (int i = 0; i < parts; ++i, size += 4) put_le32(r + size, static_cast<std::uint32_t>(o->panPartStart[i]));
            if (type == SHPT_MULTIPATCH)
                for (int i = 0; i < parts; ++i, size += 4)
                    put_le32(r + size, static_cast<std::uint32_t>(o->panPartType[i]));
        } else {
            put_le32(r + 44, static_cast<std::uint32_t>(n));
            size = 48;
        }
        // The arrays and the host's order are read once: the record's bytes could alias anything.
        double lo0 = b.low[0], hi0 = b.high[0], lo1 = b.low[1], hi1 = b.high[1];
        const double *xs = o->padfX, *ys = o->padfY;
        unsigned char *out = r + size;
        if (host_little_endian) {
            for (int i = 0; i < n; ++i, out += 16) {
                const double x = xs[i], y = ys[i];
                std::memcpy(out, &x, 8);
                std::memcpy(out + 8, &y, 8);
                take_in(lo0, hi0, x);
                take_in(lo1, hi1, y);
            }
        } else {
            for (int i = 0; i < n; ++i, out += 16) {
                put_le_double(out, xs[i]);
                put_le_double(out + 8, ys[i]);
                take_in(lo0, hi0, xs[i]);
                take_in(lo1, hi1, ys[i]);
            }
        }
        b.low[0] = lo0, b.high[0] = hi0, b.low[1] = lo1, b.high[1] = hi1;
        size += 16 * static_cast<std::size_t>(n);
        if (has_z(type)) size += put_range(r + size, o->dfZMin, o->dfZMax, o->padfZ, n);
        if (with_m) size += put_range(r + size, o->dfMMin, o->dfMMax, o->padfM, n);
    } else {
        if (is_point(type)) {
            put_le_double(r + 12, n && o->padfX ? o->padfX[0] : 0.0);
            put_le_double(r + 20, n && o->padfY ? o->padfY[0] : 0.0);
            size = 28;
            if (type == SHPT_POINTZ) {
                put_le_double(r + size, n && o->padfZ ? o->padfZ[0] : 0.0);
                size += 8;
            }
            if (with_m) {
                put_le_double(r + size, n && o->padfM ? o->padfM[0] : 0.0);
                size += 8;
            }
        }
        // A null shape writes none of its vertices, but shapelib's bounds take them in all the same.
        if (n > 0) extend_two_ranges(b, 0, o->padfX, o->padfY, n);
    }
    if (n > 0 && o->padfZ && o->padfM) {
        extend_two_ranges(b, 2, o->padfZ, o->padfM, n);
    } else if (n > 0 && (o->padfZ || o->padfM)) {
        extend_range(b, o->padfZ ? 2 : 3, o->padfZ ? o->padfZ : o->padfM, n);
    }
    return size;
}

// Opens base + extension for writing through the hooks, with shapelib's message on failure.
SAFile open_for_writing(shp_stream *s, const std::string &base, const char *extension) {
    std::string path = base + extension;
    errno = 0;
    SAFile file = s->hooks.FOpen(path.c_str(), "w+b");
    if (!file) {
        char text[600];
        std::snprintf(text, sizeof text, "Failed to create file %.500s: %s", path.c_str(),
                      errno ? std::strerror(errno) : "unknown error");
        int saved = errno;
        s->hooks.Error(text);
        errno = saved;
    }
    return file;
}

}  // namespace

// Null on a failed create (nothing is left open); the caller closes what it gets.
shp_stream *shp_stream_create(const char *path, int shape_type, const SAHooks *hooks) {
    shp_stream *s = new (std::nothrow) shp_stream{};
    if (!s) return nullptr;
    if (hooks)
        s->hooks = *hooks;
    else
        SASetupDefaultHooks(&s->hooks);
    s->shape_type = shape_type;
    s->file_size = HEADER_SIZE;
    // Any extension of the name is dropped, as shapelib drops it.
    std::string base = path;
    std::size_t cut = base.find_last_of("./\\");
    if (cut != std::string::npos && cut > 0 && base[cut] == '.') base.resize(cut);
    s->shp = open_for_writing(s, base, ".shp");
    if (s->shp) s->shx = open_for_writing(s, base, ".shx");
    if (!s->shp || !s->shx || !write_headers(s)) {
        if (s->shp) s->hooks.FClose(s->shp);
        if (s->shx) s->hooks.FClose(s->shx);
        delete s;
        return nullptr;
    }
    return s;
}

int shp_stream_write_object(shp_stream *s, const SHPObject *object) {
    if (!s || !object) return -1;
    int type = object->nSHPType;
    if (type != s->shape_type && type != SHPT_NULL) return -1;
    // Step 1: the record's bytes, after those not yet handed to the .shp.
    std::size_t n = object->nVertices > 0 ? static_cast<std::size_t>(object->nVertices) : 0;
    std::size_t parts = object->nParts > 0 ? static_cast<std::size_t>(object->nParts) : 0;
    if (!reserve_record(s, s->records_pending + 128 + 8 * parts + 48 * n)) return -1;
    unsigned char *record = s->record + s->records_pending;
    file_bounds bounds = starting_bounds(s, object);
    std::size_t size = serialise_record(record, object, bounds);
    if (size > 0xFFFFFFFFu - s->file_size) {
        char text[200];
        std::snprintf(text, sizeof text, "Failed to write shape object. File size cannot reach %u + %u.",
                      static_cast<unsigned>(s->file_size), static_cast<unsigned>(size));
        s->hooks.Error(text);
        return -1;
    }
    int index = s->records;
    put_be32(record, static_cast<std::uint32_t>(index + 1));
    put_be32(record + 4, static_cast<std::uint32_t>((size - 8) / 2));
    // Step 2: the record joins those pending (handed on once they fill RECORDS_PENDING_LIMIT), then its
    // index entry (offset and content length in 16-bit words).
    std::uint32_t offset = s->file_size;
    s->records_pending += size;
    bool ok = s->records_pending < RECORDS_PENDING_LIMIT || flush_records(s);
    if (s->entries_used == sizeof s->entries) ok = flush_entries(s) && ok;
    put_be32(s->entries + s->entries_used, offset / 2);
    put_be32(s->entries + s->entries_used + 4, static_cast<std::uint32_t>((size - 8) / 2));
    s->entries_used += 8;
    s->records = index + 1;
    s->file_size = offset + static_cast<std::uint32_t>(size);
    if (!ok) return -1;
    // Step 3: the file-wide bounds take in the record's.
    for (int k = 0; k < 4; ++k) s->bounds_min[k] = bounds.low[k], s->bounds_max[k] = bounds.high[k];
    return index;
}

int shp_stream_record_count(const shp_stream *s) { return s ? s->records : 0; }

int shp_stream_close(shp_stream *s) {
    if (!s) return 1;
    bool ok = flush_records(s);
    ok = flush_entries(s) && ok;
    ok = write_headers(s) && ok;
    ok = s->hooks.FFlush(s->shp) == 0 && ok;
    ok = s->hooks.FFlush(s->shx) == 0 && ok;
    ok = s->hooks.FClose(s->shp) == 0 && ok;
    ok = s->hooks.FClose(s->shx) == 0 && ok;
    std::free(s->record);
    delete s;
    return ok ? 1 : 0;
}
