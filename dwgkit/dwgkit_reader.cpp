// dwgkit reader: a window on the drawing file read in bulk through the file operations, and the reader of
// DXF code/value pairs on it (ASCII with any line ends, or binary), with one pair of push-back.
#include "dwgkit/dwgkit_internal.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <cstdio>

// ---------------------------------------------------------------------------------------------------------
// Byte source
// ---------------------------------------------------------------------------------------------------------

bool kit_source_init(kit_source* source, kit_stream* stream, std::size_t capacity)
{
    std::memset(source, 0, sizeof *source);
    source->stream = stream;
    source->buffer = static_cast<unsigned char*>(kit_alloc(capacity + 1));
    if (!source->buffer) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for a read window of %zu bytes",
                                         capacity);
    source->capacity = capacity;
    return true;
}

void kit_source_free(kit_source* source)
{
    kit_release(source->buffer);
    source->buffer = nullptr;
    source->capacity = source->length = source->cursor = 0;
}

// Positions the stream for a read at offset: seeks only when another source moved it.
static bool kit_stream_at(kit_stream* stream, std::uint64_t offset)
{
    if (stream->position == offset && !stream->failed) return true;
    if (stream->memory) {
        stream->position = offset;
        return true;
    }
    if (offset > 0x7FFFFFFFull) return kit_fail(DWGKIT_ERR_LIMIT, "file offset %llu beyond 2 GB",
                                                static_cast<unsigned long long>(offset));
    if (kit_state.file_ops.seek(stream->handle, long(offset), 0) != 0) {
        stream->failed = true;
        return kit_fail(DWGKIT_ERR_READ, "seek to offset %llu failed", static_cast<unsigned long long>(offset));
    }
    stream->failed = false;
    stream->position = offset;
    return true;
}

bool kit_source_fill(kit_source* source)
{
    if (source->at_end) return false;
    // Keep the bytes from `keep` on; move them to the front when the window is full.
    if (source->length == source->capacity) {
        std::size_t keep = source->keep < source->cursor ? source->keep : source->cursor;
        if (keep == 0) {
            // One group fills the whole window: the window grows, up to a limit.
            constexpr std::size_t MAX_WINDOW = std::size_t(64) << 20;
            if (source->capacity >= MAX_WINDOW)
                return kit_fail(DWGKIT_ERR_LIMIT, "a group longer than %zu bytes at offset %llu", source->capacity,
                                static_cast<unsigned long long>(source->window_offset));
            std::size_t grown = source->capacity * 2;
            unsigned char* fresh = static_cast<unsigned char*>(kit_alloc(grown + 1));
            if (!fresh) return kit_fail(DWGKIT_ERR_NO_MEMORY, "no memory for a read window of %zu bytes", grown);
            std::memcpy(fresh, source->buffer, source->length);
            kit_release(source->buffer);
            source->buffer = fresh;
            source->capacity = grown;
            return kit_source_fill(source);
        }
        std::memmove(source->buffer, source->buffer + keep, source->length - keep);
        source->length -= keep;
        source->cursor -= keep;
        source->keep -= keep;
        source->window_offset += keep;
    }
    std::uint64_t want_at = source->window_offset + source->length;
    if (!kit_stream_at(source->stream, want_at)) return false;
    std::size_t room = source->capacity - source->length;
    std::size_t got;
    if (source->stream->memory) {
        const kit_stream* s = source->stream;
        std::uint64_t left = want_at < s->memory_size ? s->memory_size - want_at : 0;
        got = left < room ? std::size_t(left) : room;
        if (got) std::memcpy(source->buffer + source->length, s->memory + want_at, got);
    } else {
        got = kit_state.file_ops.read(source->buffer + source->length, 1, room, source->stream->handle);
    }
    if (got > room) got = room;
    source->stream->position += got;
    source->length += got;
    if (got == 0) {
        source->at_end = true;
        return false;
    }
    return true;
}

bool kit_source_seek(kit_source* source, std::uint64_t offset)
{
    if (offset >= source->window_offset && offset <= source->window_offset + source->length) {
        source->cursor = std::size_t(offset - source->window_offset);
        return true;
    }
    source->window_offset = offset;
    source->length = source->cursor = source->keep = 0;
    source->at_end = false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Number parsing
// ---------------------------------------------------------------------------------------------------------

static inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

static void trim(const char** text, int* length)
{
    const char* s = *text;
    int n = *length;
    while (n > 0 && is_blank(*s)) ++s, --n;
    while (n > 0 && (is_blank(s[n - 1]) || s[n - 1] == '\r' || s[n - 1] == '\n' || s[n - 1] == '\0')) --n;
    *text = s;
    *length = n;
}

// Exact powers of ten a double holds.
static const double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Eight characters as one little-endian word: the first character in the lowest byte.
static inline std::uint64_t word_at(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

constexpr std::uint64_t ZERO_DIGITS = 0x3030303030303030ull; // "00000000"

// Whether the eight bytes of a word are all ASCII digits.
static inline bool all_digits(std::uint64_t word)
{
    return ((word & 0xF0F0F0F0F0F0F0F0ull) | (((word + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
           0x3333333333333333ull;
}

// The value of a word of eight ASCII digits, combined in three multiplications.
static inline std::uint64_t value_of_digits(std::uint64_t word)
{
    std::uint64_t low = word - ZERO_DIGITS;
    low = (low * 10) + (low >> 8);
    return (((low & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((low >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
}

// The top bit of every byte of a word that is not an ASCII digit. Exact up to the first such byte (a carry
// may mark bytes after it too), which is all its one caller asks.
static inline std::uint64_t non_digits(std::uint64_t word)
{
    std::uint64_t x = word ^ ZERO_DIGITS;
    return ((x + 0x7676767676767676ull) | x) & 0x8080808080808080ull;
}

static inline int lowest_bit(std::uint64_t v) // v is not 0
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(v);
#else
    int n = 0;
    for (; !(v & 1); v >>= 1) ++n;
    return n;
#endif
}

#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool WORDS_LITTLE_ENDIAN = false;
#else
constexpr bool WORDS_LITTLE_ENDIAN = true;
#endif

static const std::uint64_t integer_powers_of_ten[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                                      100000000};

// Plain decimals ("-12.3456", "0.0", "7.") whose digits, read as one integer, are at most 2^53: that integer
// and one division by an exact power of ten give the correctly rounded double (both operands are exact, IEEE
// division rounds once), which is what from_chars gives. False for any other form, which from_chars reads.
static inline bool fast_real(const char* s, int n, double* value)
{
    // "0.0", which 2D drawings write for every z, needs no parse.
    if (n == 3 && s[0] == '0' && s[1] == '.' && s[2] == '0') {
        *value = 0.0;
        return true;
    }
    const char* end = s + n;
    while (s < end && *s == ' ') ++s;
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
    std::uint64_t mantissa = 0;
    if (WORDS_LITTLE_ENDIAN && end - s >= 8 && end - s <= 20) {
        // The form DXF writers use ("1234.5678901234": up to seven whole digits, a point, digits to the end,
        // 8 to 20 characters) is read by whole words, without a loop over its characters. The first word
        // holds the point: its digits before and after the point are moved together, "0" in front; the
        // digits after the first word come from the next word and from the word that ends the text.
        std::uint64_t head = word_at(s);
        std::uint64_t stop = non_digits(head);
        int whole = stop ? lowest_bit(stop) >> 3 : 8;
        if (whole < 8 && s[whole] == '.') {
            std::uint64_t before = (std::uint64_t(1) << (8 * whole)) - 1; // bytes before the point
            std::uint64_t first = (((head & before) | ((head >> 8) & ~before)) << 8) | 0x30;
            bool digits = all_digits(first);
            mantissa = value_of_digits(first);
            int rest = int(end - s) - 8; // digits after the first word: 0 to 12
            if (rest > 8) {
                std::uint64_t middle = word_at(s + 8);
                digits = digits && all_digits(middle);
                mantissa = mantissa * 100000000ull + value_of_digits(middle);
                rest -= 8;
            }
            if (rest > 0) {
                std::uint64_t keep = ~std::uint64_t(0) << (8 * (8 - rest)); // the last rest bytes
                std::uint64_t last = (word_at(end - 8) & keep) | (ZERO_DIGITS & ~keep);
                digits = digits && all_digits(last);
                mantissa = mantissa * integer_powers_of_ten[rest] + value_of_digits(last);
            }
            // At most 19 digits: the integer did not overflow.
            if (digits && mantissa <= (std::uint64_t(1) << 53)) {
                double v = double(mantissa) / powers_of_ten[end - s - whole - 1];
                *value = negative ? -v : v;
                return true;
            }
        }
        mantissa = 0;
    }
    // Any other plain decimal, a character at a time.
    const char* digits = s;
    while (s < end && unsigned(*s - '0') < 10u) mantissa = mantissa * 10 + unsigned(*s++ - '0');
    int whole = int(s - digits);
    int fraction = 0;
    if (s < end && *s == '.') {
        const char* first = ++s;
        while (s < end && unsigned(*s - '0') < 10u) mantissa = mantissa * 10 + unsigned(*s++ - '0');
        fraction = int(s - first);
    }
    while (s < end && (*s == ' ' || *s == '\r')) ++s;
    // Nineteen digits cannot overflow the integer.
    if (s != end || whole + fraction == 0 || whole + fraction > 19 || fraction > 22 ||
        mantissa > (std::uint64_t(1) << 53))
        return false;
    double v = double(mantissa) / powers_of_ten[fraction];
    *value = negative ? -v : v;
    return true;
}

// Reals too large for a double, counted by every reader thread.
static std::atomic<long> out_of_range_reals{0};

long dwgkit_out_of_range_numbers() { return out_of_range_reals.load(); }
void dwgkit_reset_out_of_range_numbers() { out_of_range_reals.store(0); }

// Real values with text that is no number at all ("zz"), read as 0: counted the same way.
static std::atomic<long> unreadable_reals{0};

long dwgkit_unreadable_numbers() { return unreadable_reals.load(); }
void dwgkit_reset_unreadable_numbers() { unreadable_reals.store(0); }

// A real that from_chars found out of range: an overflow is an infinity of its sign (counted), an
// underflow the zero (or tiny number) it nearly is. strtod tells the two apart; "C" numbers only.
static double out_of_range_real(const char* begin, const char* end)
{
    std::string text(begin, end);
    double value = std::strtod(text.c_str(), nullptr);
    if (std::isinf(value)) {
        if (kit_on_worker) kit_worker_trouble = true; // counted when the calling thread reads it again
        else ++out_of_range_reals;
    }
    return value;
}

// Any other form of a real, by from_chars. Kept out of kit_pair_real so that the fast path stays a leaf
// function that saves no registers.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
static double real_by_from_chars(const kit_pair* pair)
{
    const char* s = pair->text;
    int n = pair->length;
    trim(&s, &n);
    if (n > 0 && *s == '+') ++s, --n;
    double value = 0.0;
    auto result = std::from_chars(s, s + n, value);
    if (result.ec == std::errc::result_out_of_range) return out_of_range_real(s, result.ptr);
    if (result.ec != std::errc()) {
        if (n > 0) {
            if (kit_on_worker) kit_worker_trouble = true;
            else ++unreadable_reals;
        }
        return 0.0;
    }
    return value;
}

double kit_pair_real(const kit_pair* pair)
{
    if (pair->typed) return pair->real;
    double fast;
    if (fast_real(pair->text, pair->length, &fast)) return fast;
    return real_by_from_chars(pair);
}

long long kit_pair_int(const kit_pair* pair)
{
    if (pair->typed) return pair->integer;
    const char* s = pair->text;
    int n = pair->length;
    trim(&s, &n);
    if (n > 0 && *s == '+') ++s, --n;
    long long value = 0;
    auto result = std::from_chars(s, s + n, value);
    if (result.ec == std::errc() && result.ptr == s + n) return value;
    // Some writers put integers as reals ("1.0").
    double real = 0.0;
    auto second = std::from_chars(s, s + n, real);
    if (second.ec != std::errc() || !(real > -9.2e18 && real < 9.2e18)) return result.ec == std::errc() ? value : 0;
    return static_cast<long long>(real);
}

// Values of hexadecimal digits by byte, -1 for any other byte.
struct hex_table {
    signed char value[256];
};
static constexpr hex_table make_hex_table()
{
    hex_table t{};
    for (int i = 0; i < 256; ++i) t.value[i] = -1;
    for (int i = 0; i < 10; ++i) t.value['0' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        t.value['A' + i] = static_cast<signed char>(10 + i);
        t.value['a' + i] = static_cast<signed char>(10 + i);
    }
    return t;
}
static constexpr hex_table hex_digits = make_hex_table();

static inline int hex_value(char c) { return hex_digits.value[static_cast<unsigned char>(c)]; }

bool kit_parse_hex(const char* text, int length, std::uint64_t* value)
{
    // A handle is mostly digits from end to end: then there is nothing to trim.
    if (length < 1 || hex_value(text[0]) < 0 || hex_value(text[length - 1]) < 0) trim(&text, &length);
    if (length < 1 || length > 16) return false;
    std::uint64_t v = 0;
    for (int i = 0; i < length; ++i) {
        int d = hex_value(text[i]);
        if (d < 0) return false;
        v = (v << 4) | std::uint64_t(d);
    }
    *value = v;
    return true;
}

bool kit_pair_is(const kit_pair* pair, int code, const char* text)
{
    if (pair->code != code) return false;
    const char* s = pair->text;
    int n = pair->length;
    trim(&s, &n);
    int len = int(std::strlen(text));
    return n == len && std::memcmp(s, text, std::size_t(len)) == 0;
}

// ---------------------------------------------------------------------------------------------------------
// ASCII pairs
// ---------------------------------------------------------------------------------------------------------

// Reads one line into (text, length) without its line end. False at the end of the file (no bytes at all).
static bool read_line(kit_reader* reader, const char** text, int* length)
{
    kit_source* src = &reader->source;
    const char end_char = reader->lines == KIT_LINES_CR ? '\r' : '\n';
    for (;;) {
        const unsigned char* start = src->buffer + src->cursor;
        std::size_t avail = src->length - src->cursor;
        const unsigned char* hit = reinterpret_cast<const unsigned char*>(
            kit_find_byte(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(start + avail), end_char));
        if (hit) {
            std::size_t n = std::size_t(hit - start);
            std::size_t consumed = n + 1;
            if (reader->lines == KIT_LINES_LFCR) {
                // LF CR: the CR after the LF belongs to the line end.
                std::size_t pos = std::size_t(hit - src->buffer);
                if (pos + 1 >= src->length && !src->at_end) {
                    if (!kit_source_fill(src) && !src->at_end) {
                        reader->error = true;
                        return false;
                    }
                    continue;
                }
                if (pos + 1 < src->length && hit[1] == '\r') consumed++;
            }
            if (reader->lines == KIT_LINES_LF && n > 0 && start[n - 1] == '\r') --n;
            *text = reinterpret_cast<const char*>(start);
            *length = int(n);
            src->cursor += consumed;
            return true;
        }
        if (!kit_source_fill(src)) {
            if (src->at_end) {
                // The last line without a line end.
                avail = src->length - src->cursor;
                if (avail == 0) return false;
                start = src->buffer + src->cursor;
                std::size_t n = avail;
                if (n > 0 && start[n - 1] == '\r') --n;
                *text = reinterpret_cast<const char*>(start);
                *length = int(n);
                src->cursor += avail;
                return true;
            }
            reader->error = true;
            return false;
        }
    }
}

static int read_ascii_pair(kit_reader* reader)
{
    kit_source* src = &reader->source;
    kit_pair* pair = &reader->pair;
    if (kit_fast_ascii_pair(reader)) return 1;
    src->keep = src->cursor;
    pair->offset = kit_source_tell(src);
    const char* line;
    int length;
    // Blank lines between pairs are tolerated only at the very end of the file.
    if (!read_line(reader, &line, &length)) return 0;
    const char* s = line;
    int n = length;
    trim(&s, &n);
    if (n == 0) {
        const char* more;
        int more_length;
        std::size_t saved = src->cursor;
        while (read_line(reader, &more, &more_length)) {
            const char* t = more;
            int m = more_length;
            trim(&t, &m);
            if (m != 0) {
                reader->error = true;
                return kit_fail(DWGKIT_ERR_BAD_GROUP_CODE, "empty group code line at offset %llu",
                                static_cast<unsigned long long>(pair->offset));
            }
        }
        (void)saved;
        return 0;
    }
    int code = 0;
    auto result = std::from_chars(s, s + n, code);
    if (result.ec != std::errc() || result.ptr != s + n) {
        reader->error = true;
        return kit_fail(DWGKIT_ERR_BAD_GROUP_CODE, "bad group code \"%.*s\" at offset %llu", n > 40 ? 40 : n, s,
                        static_cast<unsigned long long>(pair->offset));
    }
    // The value line: its bytes must survive until the next read, so the window keeps the pair.
    const char* value;
    int value_length;
    std::size_t code_offset_in_window = src->keep;
    if (!read_line(reader, &value, &value_length)) {
        if (!reader->error) {
            reader->error = true;
            kit_fail(DWGKIT_ERR_TRUNCATED, "file ends after group code %d at offset %llu", code,
                     static_cast<unsigned long long>(pair->offset));
        }
        return 0;
    }
    (void)code_offset_in_window;
    pair->code = code;
    pair->text = value;
    pair->length = value_length;
    pair->typed = false;
    pair->raw = false;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Binary pairs
// ---------------------------------------------------------------------------------------------------------

enum kit_binary_kind { KB_STRING, KB_DOUBLE, KB_INT16, KB_INT32, KB_INT64, KB_BOOL, KB_CHUNK };

// Value types of group codes as binary DXF stores them (DXF reference, group code value types).
static kit_binary_kind binary_kind(int code)
{
    if (code >= 10 && code <= 59) return KB_DOUBLE;
    if (code >= 60 && code <= 79) return KB_INT16;
    if (code >= 90 && code <= 99) return KB_INT32;
    if (code >= 110 && code <= 149) return KB_DOUBLE;
    if (code >= 160 && code <= 169) return KB_INT64;
    if (code >= 170 && code <= 179) return KB_INT16;
    if (code >= 210 && code <= 239) return KB_DOUBLE;
    if (code >= 270 && code <= 289) return KB_INT16;
    if (code >= 290 && code <= 299) return KB_BOOL;
    if (code >= 310 && code <= 319) return KB_CHUNK;
    if (code >= 370 && code <= 389) return KB_INT16;
    if (code >= 400 && code <= 409) return KB_INT16;
    if (code >= 420 && code <= 429) return KB_INT32;
    if (code >= 440 && code <= 459) return KB_INT32;
    if (code >= 460 && code <= 469) return KB_DOUBLE;
    if (code == 1004) return KB_CHUNK;
    if (code >= 1010 && code <= 1059) return KB_DOUBLE;
    if (code >= 1060 && code <= 1070) return KB_INT16;
    if (code == 1071) return KB_INT32;
    return KB_STRING;
}

// Makes n bytes available at the cursor; false at the end of the file.
static bool need(kit_reader* reader, std::size_t n)
{
    kit_source* src = &reader->source;
    while (src->length - src->cursor < n)
        if (!kit_source_fill(src)) return false;
    return true;
}

static std::uint64_t take_le(kit_source* src, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | src->buffer[src->cursor + std::size_t(i)];
    src->cursor += std::size_t(bytes);
    return v;
}

static int truncated(kit_reader* reader, int code)
{
    reader->error = true;
    if (kit_state.last_error == DWGKIT_ERR_LIMIT || kit_state.last_error == DWGKIT_ERR_READ) return 0;
    return kit_fail(DWGKIT_ERR_TRUNCATED, "binary file ends inside group %d at offset %llu", code,
                    static_cast<unsigned long long>(reader->pair.offset));
}

static int read_binary_pair(kit_reader* reader)
{
    kit_source* src = &reader->source;
    kit_pair* pair = &reader->pair;
    src->keep = src->cursor;
    pair->offset = kit_source_tell(src);
    int code;
    if (reader->one_byte_codes) {
        if (!need(reader, 1)) {
            if (reader->source.at_end && src->length == src->cursor) return 0;
            return truncated(reader, -1);
        }
        code = src->buffer[src->cursor++];
        if (code == 255) {
            if (!need(reader, 2)) return truncated(reader, 255);
            code = int(std::int16_t(take_le(src, 2)));
        }
    } else {
        if (!need(reader, 2)) {
            if (reader->source.at_end && src->length == src->cursor) return 0;
            return truncated(reader, -1);
        }
        code = int(std::int16_t(take_le(src, 2)));
    }
    pair->code = code;
    pair->typed = false;
    pair->raw = false;
    pair->text = "";
    pair->length = 0;
    switch (binary_kind(code)) {
    case KB_DOUBLE: {
        if (!need(reader, 8)) return truncated(reader, code);
        std::uint64_t bits = take_le(src, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        pair->typed = true;
        pair->real = d;
        pair->integer = (d > -9.2e18 && d < 9.2e18) ? static_cast<long long>(d) : 0;
        return 1;
    }
    case KB_INT16:
    case KB_INT32:
    case KB_INT64:
    case KB_BOOL: {
        kit_binary_kind kind = binary_kind(code);
        int bytes = kind == KB_INT16 ? 2 : kind == KB_INT32 ? 4 : kind == KB_INT64 ? 8 : 1;
        if (!need(reader, std::size_t(bytes))) return truncated(reader, code);
        std::uint64_t raw = take_le(src, bytes);
        long long v = bytes == 2 ? std::int16_t(raw) : bytes == 4 ? std::int32_t(raw)
                    : bytes == 8 ? static_cast<long long>(raw) : static_cast<long long>(raw & 0xFF);
        pair->typed = true;
        pair->integer = v;
        pair->real = double(v);
        return 1;
    }
    case KB_CHUNK: {
        // A length byte and the bytes; the reader hands them out as hexadecimal text, as ASCII DXF has them.
        if (!need(reader, 1)) return truncated(reader, code);
        std::size_t n = src->buffer[src->cursor];
        if (!need(reader, 1 + n)) return truncated(reader, code);
        src->cursor += 1 + n;
        pair->text = reinterpret_cast<const char*>(src->buffer + src->cursor - n);
        pair->length = int(n);
        pair->raw = true;
        return 1;
    }
    case KB_STRING:
        break;
    }
    for (;;) {
        const unsigned char* start = src->buffer + src->cursor;
        std::size_t avail = src->length - src->cursor;
        const void* nul = std::memchr(start, 0, avail);
        if (nul) {
            std::size_t n = std::size_t(static_cast<const unsigned char*>(nul) - start);
            pair->text = reinterpret_cast<const char*>(start);
            pair->length = int(n);
            src->cursor += n + 1;
            return 1;
        }
        if (!kit_source_fill(src)) return truncated(reader, code);
    }
}

int kit_read_pair(kit_reader* reader)
{
    if (reader->pushed) {
        reader->pushed = false;
        return 1;
    }
    if (reader->error) return 0;
    return reader->binary ? read_binary_pair(reader) : read_ascii_pair(reader);
}

void kit_push_back(kit_reader* reader) { reader->pushed = true; }

bool kit_reader_seek(kit_reader* reader, std::uint64_t offset)
{
    reader->pushed = false;
    reader->error = false;
    return kit_source_seek(&reader->source, offset);
}
