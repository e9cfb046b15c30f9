// dwgkit core: the toolkit's lifecycle, its hooks and callbacks, error codes and texts, handle helpers and the
// bulge arc.
#include "dwgkit/dwgkit_internal.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// The toolkit's program-wide state; dwgkit_terminate puts it back, apart from the hooks and callbacks.
dwgkit_state kit_state = {};

// Texts of the error codes, indexed by code.
static const char* const kit_error_texts[] = {
    "no error",
    "toolkit not initialised",
    "file or memory operations not installed",
    "no reader registered for this drawing format",
    "drawing file cannot be opened or is empty",
    "not a DXF or DWG drawing",
    "DWG of a version the reader does not read",
    "drawing file is truncated",
    "bad group code",
    "bad group value",
    "bad drawing structure",
    "out of memory",
    "limit exceeded",
    "no drawing, entity list or data reader",
    "not found",
    "read past the end of a data stream",
    "XDATA item too long for its record",
    "drawing file read error",
};

thread_local bool kit_on_worker = false;
thread_local bool kit_worker_trouble = false;

int kit_fail(short code, const char* format, ...)
{
    if (kit_on_worker) {
        kit_worker_trouble = true;
        return 0;
    }
    kit_state.last_error = code;
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(kit_state.detail, sizeof kit_state.detail, format, args);
        va_end(args);
    } else {
        std::snprintf(kit_state.detail, sizeof kit_state.detail, "%s", dwgkit_error_text(code));
    }
    return 0;
}

void kit_clear_error(void)
{
    kit_state.last_error = DWGKIT_OK;
    kit_state.detail[0] = '\0';
}

void* kit_alloc(std::size_t size)
{
    if (kit_on_worker) return size ? std::malloc(size) : nullptr;
    if (!kit_state.have_memory_ops || size == 0) return nullptr;
    return kit_state.memory_ops.alloc(size);
}

void kit_release(void* block)
{
    if (kit_on_worker) {
        std::free(block);
        return;
    }
    if (block && kit_state.have_memory_ops) kit_state.memory_ops.release(block);
}

void dwgkit_set_file_ops(const dwgkit_file_ops* ops)
{
    kit_state.have_file_ops = ops && ops->open && ops->getc && ops->read && ops->seek && ops->close;
    if (kit_state.have_file_ops) kit_state.file_ops = *ops;
}

void dwgkit_set_memory_ops(const dwgkit_memory_ops* ops)
{
    kit_state.have_memory_ops = ops && ops->alloc && ops->release;
    if (kit_state.have_memory_ops) kit_state.memory_ops = *ops;
}

void dwgkit_set_error_callback(dwgkit_error_callback callback) { kit_state.error_callback = callback; }

int dwgkit_fatal_error(short kind)
{
    if (!kit_state.error_callback) return 1;
    return kit_state.error_callback(kind);
}

// Starts the toolkit. The DXF reader needs no initialisation file, so the path is only accepted.
bool dwgkit_init(const char* init_path, short* error_code)
{
    (void)init_path;
    kit_state.initialised = true;
    kit_clear_error();
    if (error_code) *error_code = 0;
    return true;
}

// The two load options of the start-up sequence. The DXF reader always indexes the whole drawing when it
// opens it and always repairs handles, so neither changes anything.
void dwgkit_set_load_option_a(void) {}
void dwgkit_set_load_option_b(int value) { (void)value; }

void dwgkit_register_dwg_readers(void) { kit_state.dwg_readers = true; }
void dwgkit_register_dxf_readers(void) { kit_state.dxf_readers = true; }
void dwgkit_set_progress_callback(dwgkit_progress_callback callback) { kit_state.progress_callback = callback; }
void dwgkit_set_notice_callback(dwgkit_notice_callback callback) { kit_state.notice_callback = callback; }

void kit_notice(int level, const char* format, ...)
{
    if (kit_on_worker) {
        kit_worker_trouble = true;
        return;
    }
    if (!kit_state.notice_callback) return;
    char text[320];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    kit_state.notice_callback(level, text);
}

// Stops the toolkit. Drawings still open stay valid until dwgkit_close_drawing: the program closes them first.
void dwgkit_terminate(void)
{
    kit_state.initialised = false;
    kit_state.dxf_readers = false;
    kit_state.dwg_readers = false;
    kit_clear_error();
}

short dwgkit_last_error(void) { return kit_state.last_error; }

const char* dwgkit_error_text(short code)
{
    if (code < 0 || code >= short(sizeof kit_error_texts / sizeof kit_error_texts[0])) return "unknown error";
    return kit_error_texts[code];
}

const char* dwgkit_last_error_detail(void) { return kit_state.detail; }

// ---------------------------------------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------------------------------------

void dwgkit_handle_from_u64(std::uint64_t value, dwgkit_handle* handle)
{
    for (int i = 7; i >= 0; --i) {
        handle->bytes[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

std::uint64_t dwgkit_handle_to_u64(const dwgkit_handle* handle)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | handle->bytes[i];
    return value;
}

bool dwgkit_handle_equal(const dwgkit_handle* a, const dwgkit_handle* b)
{
    return std::memcmp(a->bytes, b->bytes, 8) == 0;
}

bool dwgkit_handle_is_null(const dwgkit_handle* handle) { return dwgkit_handle_to_u64(handle) == 0; }

void dwgkit_handle_to_hex(const dwgkit_handle* handle, char* text)
{
    std::snprintf(text, 17, "%llX", static_cast<unsigned long long>(dwgkit_handle_to_u64(handle)));
}

int dwgkit_handle_from_hex(const char* text, dwgkit_handle* handle)
{
    std::uint64_t value = 0;
    if (!text || !kit_parse_hex(text, int(std::strlen(text)), &value)) return 0;
    dwgkit_handle_from_u64(value, handle);
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Bulge arc
// ---------------------------------------------------------------------------------------------------------

// The centre lies on the perpendicular bisector of p1-p2, at distance (chord / 2) / tan(angle / 2) from the
// chord's midpoint, to the left of p1->p2 for a counter-clockwise (positive) angle.
int dwgkit_bulge_arc(const double* p1, const double* p2, double included_angle, double* centre, double* radius)
{
    double dx = p2[0] - p1[0];
    double dy = p2[1] - p1[1];
    double chord = std::sqrt(dx * dx + dy * dy);
    double half = std::fabs(included_angle) / 2.0;
    if (chord == 0.0 || !(half > 1e-12) || !std::isfinite(included_angle)) {
        centre[0] = p1[0];
        centre[1] = p1[1];
        *radius = 0.0;
        return 0;
    }
    double s = std::sin(half);
    *radius = (chord / 2.0) / s;
    double offset = (chord / 2.0) * std::cos(half) / s; // signed distance of the centre from the midpoint
    if (included_angle < 0) offset = -offset;
    double mx = (p1[0] + p2[0]) / 2.0;
    double my = (p1[1] + p2[1]) / 2.0;
    centre[0] = mx - dy / chord * offset;
    centre[1] = my + dx / chord * offset;
    return 1;
}
