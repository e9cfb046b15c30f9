// dwgkit XDATA and data streams: the XDATA groups of an entity or table record written into a stream, the
// readers on streams (typed values, XDATA items, text pieces) and the proxy-graphics readers.
#include "dwgkit/dwgkit_internal.h"

#include <cstdio>

// ---------------------------------------------------------------------------------------------------------
// Writing XDATA streams
// ---------------------------------------------------------------------------------------------------------

namespace {

bool put_text_item(dwgkit_drawing* d, kit_bytes* out, const kit_pair* pair)
{
    // Texts are converted like every other text; the length goes before the bytes.
    char field[4 * DWGKIT_XDATA_TEXT_SIZE];
    int length = pair->length;
    const char* text = pair->text;
    if (d->text_mode != KIT_TEXT_RAW) {
        kit_copy_text(field, sizeof field, pair->text, pair->length, d->text_mode);
        text = field;
        length = int(std::strlen(field));
    }
    return kit_put(*out, std::int32_t(length)) && out->append(text, std::size_t(length));
}

// 1004 data: binary DXF gives bytes, ASCII DXF hexadecimal text.
bool put_binary_item(kit_bytes* out, const kit_pair* pair)
{
    if (pair->raw) return kit_put(*out, std::int32_t(pair->length)) && out->append(pair->text, std::size_t(pair->length));
    std::size_t at = out->size;
    if (!kit_put(*out, std::int32_t(0))) return false;
    int n = 0;
    for (int i = 0; i + 1 < pair->length; i += 2) {
        std::uint64_t v = 0;
        if (!kit_parse_hex(pair->text + i, 2, &v)) break;
        if (!out->push(static_cast<unsigned char>(v))) return false;
        n++;
    }
    std::memcpy(out->data + at, &n, 4);
    return true;
}

} // namespace

bool kit_read_xdata(dwgkit_drawing* d, kit_reader* reader, kit_bytes* out)
{
    for (bool first = true;; first = false) {
        if (!first) {
            if (!kit_read_pair(reader)) return !reader->error;
            if (reader->pair.code == 999) continue;
        }
        kit_pair* pair = &reader->pair;
        int code = pair->code;
        if (code < 1000 || code > 1071) {
            kit_push_back(reader);
            return true;
        }
        if (!kit_put(*out, std::int16_t(code))) return false;
        bool ok = true;
        if (code == 1001) {
            char name[DWGKIT_NAME_SIZE];
            kit_copy_text(name, sizeof name, pair->text, pair->length, d->text_mode);
            int index = kit_appid_index(d, name);
            dwgkit_handle h;
            std::memset(&h, 0, sizeof h);
            if (index >= 0) h = d->appids.records[std::size_t(index)].handle;
            ok = out->append(h.bytes, 8) && kit_put(*out, std::int32_t(std::strlen(name))) &&
                 out->append(name, std::strlen(name));
        } else if (code == 1004) {
            ok = put_binary_item(out, pair);
        } else if (code == 1005) {
            std::uint64_t v = 0;
            kit_parse_hex(pair->text, pair->length, &v);
            dwgkit_handle h;
            kit_handle_set(&h, v);
            ok = out->append(h.bytes, 8);
        } else if (code >= 1000 && code <= 1009) {
            ok = put_text_item(d, out, pair);
        } else if (code >= 1010 && code <= 1013) {
            // A point: its Y and Z follow as code + 10 and code + 20.
            double xyz[3] = {kit_pair_real(pair), 0, 0};
            for (int axis = 1; axis < 3; ++axis) {
                if (!kit_read_pair(reader)) break;
                if (reader->pair.code == code + 10 * axis) {
                    xyz[axis] = kit_pair_real(&reader->pair);
                } else {
                    kit_push_back(reader);
                    break;
                }
            }
            ok = kit_put(*out, std::int16_t(3)) && out->append(xyz, sizeof xyz);
        } else if (code >= 1014 && code <= 1059) {
            double v = kit_pair_real(pair);
            ok = kit_put(*out, std::int16_t(1)) && kit_put(*out, v);
        } else if (code >= 1060 && code <= 1070) {
            ok = kit_put(*out, std::int16_t(kit_pair_int(pair)));
        } else {
            ok = kit_put(*out, std::int32_t(kit_pair_int(pair)));
        }
        if (!ok) return false;
        if (reader->error) return false;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Readers on streams
// ---------------------------------------------------------------------------------------------------------

struct dwgkit_blob {
    const kit_bytes* store;            // the stream's bytes (checked against its size at every read)
    std::size_t begin;                 // first byte
    std::size_t end;                   // one past the last byte
    std::size_t at;                    // next byte
    int proxy_left;                    // proxy primitives still to come
    std::size_t primitive_end;         // where the current proxy primitive ends
};

dwgkit_blob* dwgkit_blob_open(dwgkit_blobref ref)
{
    if (!ref) return nullptr;
    dwgkit_blob* blob = static_cast<dwgkit_blob*>(kit_alloc(sizeof(dwgkit_blob)));
    if (!blob) return kit_fail(DWGKIT_ERR_NO_MEMORY, nullptr), nullptr;
    blob->store = ref->store;
    blob->begin = ref->offset;
    blob->end = ref->offset + ref->length;
    blob->at = blob->begin;
    blob->proxy_left = 0;
    blob->primitive_end = 0;
    return blob;
}

void dwgkit_blob_close(dwgkit_blob* blob) { kit_release(blob); }

// Copies n bytes from the stream; false (nothing read) when fewer remain.
static bool take(dwgkit_blob* blob, void* out, std::size_t n)
{
    if (!blob) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    std::size_t end = blob->end;
    if (blob->store && blob->store->size < end) end = blob->store->size; // the list was read again meanwhile
    if (blob->at > end || end - blob->at < n || !blob->store) return kit_fail(DWGKIT_ERR_END_OF_DATA, nullptr);
    std::memcpy(out, blob->store->data + blob->at, n);
    blob->at += n;
    return true;
}

int dwgkit_blob_read_byte(dwgkit_blob* blob, unsigned char* value) { return take(blob, value, 1); }
int dwgkit_blob_read_short(dwgkit_blob* blob, short* value)
{
    std::int16_t v = 0;
    if (!take(blob, &v, 2)) return 0;
    *value = v;
    return 1;
}
int dwgkit_blob_read_long(dwgkit_blob* blob, int* value)
{
    std::int32_t v = 0;
    if (!take(blob, &v, 4)) return 0;
    *value = v;
    return 1;
}
int dwgkit_blob_read_double(dwgkit_blob* blob, double* value) { return take(blob, value, 8); }
int dwgkit_blob_read_point2d(dwgkit_blob* blob, double* xy) { return take(blob, xy, 16); }
int dwgkit_blob_read_point3d(dwgkit_blob* blob, double* xyz) { return take(blob, xyz, 24); }
int dwgkit_blob_read_handle(dwgkit_blob* blob, dwgkit_handle* handle) { return take(blob, handle->bytes, 8); }

const unsigned char* dwgkit_blob_view(dwgkit_blob* blob, long n)
{
    // The bounds are take's: a view is a read whose bytes the caller decodes where they lie.
    if (!blob) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr), nullptr;
    if (n < 0) return kit_fail(DWGKIT_ERR_END_OF_DATA, nullptr), nullptr;
    std::size_t end = blob->end;
    if (blob->store && blob->store->size < end) end = blob->store->size;
    if (blob->at > end || end - blob->at < std::size_t(n) || !blob->store)
        return kit_fail(DWGKIT_ERR_END_OF_DATA, nullptr), nullptr;
    const unsigned char* bytes = blob->store->data + blob->at;
    blob->at += std::size_t(n);
    return bytes;
}

const unsigned char* dwgkit_blob_view_all(dwgkit_blobref ref, long* length)
{
    // A stream without its bytes is an empty one: a reader on it would find its end at once.
    static const unsigned char no_bytes[1] = {0};
    if (length) *length = 0;
    if (!ref) return nullptr;
    if (!ref->store || !ref->store->data) return no_bytes;
    std::size_t end = ref->offset + ref->length;
    if (ref->store->size < end) end = ref->store->size; // as take bounds a reader's reads
    if (ref->offset >= end) return no_bytes;
    if (length) *length = long(end - ref->offset);
    return ref->store->data + ref->offset;
}

long dwgkit_blob_remaining(dwgkit_blob* blob)
{
    if (!blob || blob->at >= blob->end) return 0;
    return long(blob->end - blob->at);
}

int dwgkit_blob_read_text(dwgkit_blob* blob, char* buffer, int size)
{
    if (!blob || !buffer || size < 1) return 0;
    long left = dwgkit_blob_remaining(blob);
    int n = int(left < long(size - 1) ? left : long(size - 1));
    if (n > 0 && !take(blob, buffer, std::size_t(n))) n = 0;
    buffer[n] = '\0';
    return n;
}

int dwgkit_blob_read_xdata_item(dwgkit_blob* blob, dwgkit_xdata_item* item)
{
    if (!blob || !item) return kit_fail(DWGKIT_ERR_NO_DRAWING, nullptr);
    if (dwgkit_blob_remaining(blob) == 0) return 0;
    std::memset(item, 0, offsetof(dwgkit_xdata_item, text) + 1);
    std::int16_t code = 0;
    if (!take(blob, &code, 2)) return 0;
    item->code = code;
    auto read_text = [blob, item](bool terminate) -> int {
        std::int32_t n = 0;
        if (!take(blob, &n, 4)) return 0;
        if (n < 0 || n >= DWGKIT_XDATA_TEXT_SIZE) {
            // The item does not fit its record: refused whole rather than cut, and reading stops here.
            blob->at = blob->end;
            return kit_fail(DWGKIT_ERR_XDATA_TOO_LONG, "XDATA item %d of %d bytes", item->code, int(n));
        }
        if (!take(blob, item->text, std::size_t(n))) return 0;
        if (terminate) item->text[n] = '\0';
        item->text_length = n;
        return 1;
    };
    if (code == 1001) {
        if (!take(blob, item->value.handle.bytes, 8)) return 0;
        return read_text(true);
    }
    if (code == 1004) {
        if (!read_text(false)) return 0;
        item->count = short(item->text_length);
        return 1;
    }
    if (code == 1005) return take(blob, item->value.handle.bytes, 8);
    if (code >= 1000 && code <= 1009) return read_text(true);
    if (code >= 1010 && code <= 1059) {
        std::int16_t count = 0;
        if (!take(blob, &count, 2) || count < 1 || count > 3) return kit_fail(DWGKIT_ERR_END_OF_DATA, nullptr);
        item->count = count;
        return take(blob, item->value.reals, 8 * std::size_t(count));
    }
    if (code >= 1060 && code <= 1070) {
        std::int16_t v = 0;
        if (!take(blob, &v, 2)) return 0;
        item->value.short_value = v;
        return 1;
    }
    if (code == 1071) {
        std::int32_t v = 0;
        if (!take(blob, &v, 4)) return 0;
        item->value.long_value = v;
        return 1;
    }
    return kit_fail(DWGKIT_ERR_END_OF_DATA, "bad XDATA item code %d", int(code));
}

// ---------------------------------------------------------------------------------------------------------
// Proxy graphics: a 32-bit size and primitive count, then primitives of a 32-bit size and type each
// ---------------------------------------------------------------------------------------------------------

int dwgkit_proxy_begin(dwgkit_blob* blob)
{
    std::int32_t size = 0, count = 0;
    if (!take(blob, &size, 4) || !take(blob, &count, 4)) return 0;
    blob->proxy_left = count > 0 ? count : 0;
    blob->primitive_end = blob->at;
    return blob->proxy_left > 0;
}

int dwgkit_proxy_next_primitive(dwgkit_blob* blob, dwgkit_proxy_primitive* primitive)
{
    if (!blob || !primitive || blob->proxy_left <= 0) return 0;
    // Whatever the caller left of the previous primitive is passed over.
    if (blob->primitive_end > blob->at && blob->primitive_end <= blob->end) blob->at = blob->primitive_end;
    std::size_t start = blob->at;
    std::int32_t size = 0, type = 0;
    if (!take(blob, &size, 4) || !take(blob, &type, 4) || size < 8 || std::size_t(size) > blob->end - start) {
        blob->proxy_left = 0;
        return 0;
    }
    blob->proxy_left--;
    blob->primitive_end = start + std::size_t(size);
    std::memset(primitive, 0, sizeof *primitive);
    primitive->type = type;
    primitive->size = size;
    std::int32_t a = 0, b = 0;
    if (type == 6 || type == 7 || type == 9) {
        if (take(blob, &a, 4)) primitive->count = a;
    } else if (type == 8) {
        if (take(blob, &a, 4) && take(blob, &b, 4)) {
            primitive->count = a;
            primitive->count2 = b;
        }
    }
    return 1;
}

int dwgkit_proxy_read_long(dwgkit_blob* blob, int* value) { return dwgkit_blob_read_long(blob, value); }

int dwgkit_proxy_read_longs(dwgkit_blob* blob, int* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!dwgkit_blob_read_long(blob, &values[i])) return 0;
    return 1;
}

int dwgkit_proxy_read_shorts(dwgkit_blob* blob, short* values, int count)
{
    // Shorts are stored in 32-bit slots in proxy graphics.
    for (int i = 0; i < count; ++i) {
        int v;
        if (!dwgkit_blob_read_long(blob, &v)) return 0;
        values[i] = short(v);
    }
    return 1;
}

int dwgkit_proxy_read_point3d(dwgkit_blob* blob, double* xyz) { return dwgkit_blob_read_point3d(blob, xyz); }

int dwgkit_proxy_read_points(dwgkit_blob* blob, double* xyz, int count)
{
    for (int i = 0; i < count; ++i)
        if (!dwgkit_blob_read_point3d(blob, xyz + 3 * i)) return 0;
    return 1;
}
