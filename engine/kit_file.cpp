// Toolkit file and memory hooks: block-cached read-only file streams for the drawing toolkit, plain memory for
// its allocations and paged storage, and the tables that hand them to the toolkit.
#include "engine/kit_file.h"

#include "core/output.h"
#include "core/platform.h"
#include "dwgkit/dwgkit.h"

#include <cstdlib>
#include <cstring>
#include <string>

int64_t block_use_counter = 0;
int64_t kit_file_block_reads = 0;

static std::string growing_path;                       // kit_file_expect_growing's file, "" none
static int64_t growing_length = 0;
static void (*growing_wait)(int64_t end) = nullptr;

void kit_file_expect_growing(const char* path, int64_t length, void (*wait_until)(int64_t end))
{
    growing_path = path ? path : "";
    growing_length = length;
    growing_wait = wait_until;
}

// ---------------------------------------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------------------------------------

void* kit_malloc(std::size_t size) { return std::malloc(size ? size : 1); }
void kit_free(void* pointer) { std::free(pointer); }
int kit_vm_init() { return 1; }
int kit_vm_term() { return 1; }
void* kit_vm_alloc(std::size_t size) { return kit_malloc(size); }

int kit_vm_read(void* destination, const void* address, uint16_t count)
{
    if (count) std::memcpy(destination, address, count);
    return 1;
}

int kit_vm_write(void* address, const void* source, uint16_t count)
{
    if (count) std::memcpy(address, source, count);
    return 1;
}

int kit_vm_free(void* pointer)
{
    kit_free(pointer);
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Block cache
// ---------------------------------------------------------------------------------------------------------

static void stamp(kit_file_block_reader* reader)
{
    if (reader->current_slot >= 0) reader->slots[reader->current_slot].last_use = block_use_counter++;
}

// Loads the block at reader->block_position: from a slot that holds it, or from the file into the slot used
// longest ago. A failed read raises the toolkit's fatal error kind 1, which retries while the answer is 0.
void kit_file_fill_block(kit_file_block_reader* reader)
{
    reader->current_slot = -1;
    for (int i = 0; i < KIT_BLOCK_COUNT; ++i) {
        kit_block_slot& slot = reader->slots[i];
        if (slot.block_position == reader->block_position) {
            reader->current_slot = int16_t(i);
            reader->buffer = slot.buffer;
            reader->block_length = slot.bytes_valid;
            reader->remaining = slot.bytes_valid;
            reader->cursor = slot.buffer;
            reader->eof = slot.bytes_valid == 0;
            stamp(reader);
            return;
        }
    }
    int chosen = -1;
    for (int i = 0; i < KIT_BLOCK_COUNT && chosen < 0; ++i)
        if (reader->slots[i].block_position == -1) chosen = i;
    if (chosen < 0) {
        chosen = 0;
        int64_t oldest = reader->slots[0].last_use < 0 ? 0 : reader->slots[0].last_use;
        for (int i = 1; i < KIT_BLOCK_COUNT; ++i) {
            int64_t use = reader->slots[i].last_use < 0 ? 0 : reader->slots[i].last_use;
            if (use < oldest) {
                oldest = use;
                chosen = i;
            }
        }
    }
    kit_block_slot& slot = reader->slots[chosen];
    if (reader->growing && growing_wait) growing_wait(int64_t(reader->block_position) + KIT_BLOCK_SIZE);
    std::size_t got = 0;
    for (bool retry = false;; retry = true) {
        bool ok = true;
        if (retry || reader->os_position != reader->block_position)
            ok = std::fseek(reader->file, reader->block_position, SEEK_SET) == 0;
        if (ok) {
            std::clearerr(reader->file);
            got = std::fread(slot.buffer, 1, KIT_BLOCK_SIZE, reader->file);
            kit_file_block_reads++;
            ok = got == KIT_BLOCK_SIZE || !std::ferror(reader->file);
        }
        if (ok) break;
        reader->os_position = -1;
        if (dwgkit_fatal_error(1) != 0) {
            got = 0; // given up: the block reads as the end of the file
            break;
        }
    }
    reader->os_position = int32_t(reader->block_position + int32_t(got));
    slot.block_position = reader->block_position;
    slot.bytes_valid = uint16_t(got);
    reader->current_slot = int16_t(chosen);
    stamp(reader);
    reader->remaining = int32_t(got);
    reader->block_length = uint16_t(got);
    reader->buffer = slot.buffer;
    reader->cursor = slot.buffer;
    reader->eof = got == 0;
}

// Moves to the next block when the current one is used up. False at the end of the file.
static bool next_block(kit_file_block_reader* reader)
{
    // A seek past the data leaves the cursor beyond the valid bytes of the file's last block: the stream is at
    // its end and stays there, with its position, until the next seek (as stdio does).
    if (reader->remaining < 0) {
        reader->eof = 1;
        return false;
    }
    int32_t before = reader->block_position;
    int32_t target = reader->block_position + reader->block_length;
    reader->block_position = target;
    kit_file_fill_block(reader);
    if (reader->block_position == before || reader->block_length == 0) {
        reader->eof = 1;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// File operations
// ---------------------------------------------------------------------------------------------------------

kit_file_block_reader* kit_file_open(const char* path)
{
    if (!path) return nullptr;
    auto* reader = static_cast<kit_file_block_reader*>(kit_malloc(sizeof(kit_file_block_reader)));
    if (!reader) return nullptr;
    std::memset(reader, 0, sizeof *reader);
    reader->file = platform_fopen(path, "rb");
    if (!reader->file) {
        kit_free(reader);
        return nullptr;
    }
    reader->current_slot = -1;
    reader->pushed_back = -1;
    for (int i = 0; i < KIT_BLOCK_COUNT; ++i) {
        reader->slots[i].block_position = -1;
        reader->slots[i].last_use = -1;
    }
    for (int i = 0; i < KIT_BLOCK_COUNT; ++i) {
        reader->slots[i].buffer = static_cast<unsigned char*>(kit_malloc(KIT_BLOCK_SIZE));
        if (!reader->slots[i].buffer) {
            kit_file_close(reader);
            dwgkit_fatal_error(2);
            return nullptr;
        }
    }
    if (!growing_path.empty() && growing_path == path) {
        reader->growing = true;
        reader->length = growing_length; // the length it has once written
    } else if (std::fseek(reader->file, 0, SEEK_END) == 0) {
        reader->length = std::ftell(reader->file);
    }
    std::fseek(reader->file, 0, SEEK_SET);
    reader->positional = platform_open_positional(path); // without it the toolkit reads through the stream only
    reader->block_position = -1; // forces the load of block 0
    kit_file_seek(reader, 0, SEEK_SET);
    if (reader->block_length == 0) { // nothing could be read: an empty file
        kit_file_close(reader);
        return nullptr;
    }
    return reader;
}

int kit_file_close(kit_file_block_reader* reader)
{
    if (!reader) return EOF;
    platform_close_positional(reader->positional);
    reader->positional = nullptr;
    for (int i = 0; i < KIT_BLOCK_COUNT; ++i) {
        kit_free(reader->slots[i].buffer);
        reader->slots[i].buffer = nullptr;
        reader->slots[i].block_position = -1;
    }
    int result = reader->file ? std::fclose(reader->file) : EOF;
    kit_free(reader);
    return result;
}

int kit_file_getc(kit_file_block_reader* reader)
{
    if (reader->pushed_back >= 0) {
        int byte = reader->pushed_back;
        reader->pushed_back = -1;
        return byte;
    }
    stamp(reader);
    if (reader->remaining < 1 && !next_block(reader)) return 0;
    if (reader->remaining < 1) {
        reader->eof = 1;
        return 0;
    }
    reader->remaining--;
    return *reader->cursor++;
}

// The byte is kept beside the cache, so a block in the cache is never changed and nothing is written before
// a buffer.
int kit_file_ungetc(int byte, kit_file_block_reader* reader)
{
    if (reader->eof || reader->pushed_back >= 0) return KIT_EOF;
    reader->pushed_back = byte & 0xFF;
    return 1;
}

// Reads a line as fgets does: at most size - 1 bytes and a terminating zero, the line end included; a CR LF
// or LF CR pair ends one line (its second byte is consumed, not stored). The rest of a long line stays for
// the next call.
char* kit_file_gets(char* buffer, int size, kit_file_block_reader* reader)
{
    if (size <= 0 || (reader->eof && reader->pushed_back < 0)) return nullptr;
    stamp(reader);
    int stored = 0;
    int last = -1;
    while (stored < size - 1) {
        int c = kit_file_getc(reader);
        if (reader->eof && c == 0 && reader->pushed_back < 0) break;
        buffer[stored++] = char(c);
        if (c == '\r' || c == '\n') {
            last = c;
            break;
        }
    }
    if (stored == 0 && reader->eof) return nullptr;
    if (last >= 0) {
        int partner = last == '\r' ? '\n' : '\r';
        int c = kit_file_getc(reader);
        if (reader->eof && c == 0) {
            reader->eof = 0; // the look-ahead met the end: the line itself was whole
        } else if (c != partner) {
            kit_file_ungetc(c, reader);
        }
    }
    buffer[stored] = '\0';
    return buffer + stored;
}

// Reads size bytes at offset of the file straight into out. False, with nothing changed that a read through
// the cache would miss, when they could not all be read: the caller reads them block by block (whose reads
// retry and report as always).
static bool read_direct(kit_file_block_reader* reader, int64_t offset, unsigned char* out, std::size_t size)
{
    if (reader->growing && growing_wait) growing_wait(offset + int64_t(size));
    if (reader->os_position != offset && std::fseek(reader->file, long(offset), SEEK_SET) != 0) {
        reader->os_position = -1;
        return false;
    }
    std::clearerr(reader->file);
    std::size_t got = std::fread(out, 1, size, reader->file);
    kit_file_block_reads++;
    reader->os_position = got == size ? int32_t(offset + int64_t(got)) : -1;
    return got == size;
}

long long kit_file_read_at(kit_file_block_reader* reader, int64_t offset, void* destination, std::size_t size)
{
    if (!reader || !reader->positional || offset < 0) return -1;
    if (size == 0) return 0;
    if (reader->growing && growing_wait) growing_wait(offset + int64_t(size));
    return platform_read_at(reader->positional, offset, destination, size);
}

std::size_t kit_file_read(void* destination, std::size_t item_size, std::size_t item_count,
                          kit_file_block_reader* reader)
{
    if (item_size == 0 || item_count == 0) return 0;
    stamp(reader);
    unsigned char* out = static_cast<unsigned char*>(destination);
    std::size_t total = item_size * item_count;
    std::size_t copied = 0;
    if (reader->pushed_back >= 0) {
        out[copied++] = static_cast<unsigned char>(reader->pushed_back);
        reader->pushed_back = -1;
    }
    while (copied < total) {
        if (reader->remaining == 0 && reader->block_length == KIT_BLOCK_SIZE && total - copied >= KIT_BLOCK_SIZE) {
            // Whole blocks the caller takes entirely (the toolkit reads its windows of the drawing hundreds of
            // kilobytes at a time) go straight into its buffer, not through the cache. Only inside the file:
            // the block after them is then made current as a seek makes it, which leaves the end-of-file flag
            // to the reads, as always.
            int64_t at = int64_t(reader->block_position) + KIT_BLOCK_SIZE;
            int64_t direct = int64_t(total - copied) - int64_t(total - copied) % KIT_BLOCK_SIZE;
            int64_t inside = reader->length - 1 - at; // bytes after at but the file's last one
            if (inside < direct) direct = inside < 0 ? 0 : inside - inside % KIT_BLOCK_SIZE;
            if (direct > 0 && read_direct(reader, at, out + copied, std::size_t(direct))) {
                copied += std::size_t(direct);
                kit_file_seek(reader, long(at + direct), SEEK_SET);
                continue;
            }
        }
        if (reader->remaining < 1 && !next_block(reader)) break;
        std::size_t n = std::size_t(reader->remaining);
        if (n > total - copied) n = total - copied;
        std::memcpy(out + copied, reader->cursor, n);
        reader->cursor += n;
        reader->remaining -= int32_t(n);
        copied += n;
    }
    if (copied < total) reader->eof = 1;
    return copied / item_size;
}

int kit_file_seek(kit_file_block_reader* reader, long offset, int origin)
{
    long target;
    if (origin == SEEK_CUR) target = offset + kit_file_tell(reader);
    else if (origin == SEEK_END) target = offset + long(reader->length);
    else target = offset;
    if (target < 0) return -1;
    reader->pushed_back = -1;
    reader->eof = 0;
    if (target < reader->block_position || target >= long(reader->block_position) + reader->block_length ||
        reader->current_slot < 0) {
        reader->block_position = int32_t(target - target % KIT_BLOCK_SIZE);
        kit_file_fill_block(reader);
        reader->eof = 0; // a seek clears the end of file, even to an empty block at the end: a read sets it
    }
    reader->cursor = reader->buffer + (target - reader->block_position);
    reader->remaining = int32_t(reader->block_length - (target - reader->block_position));
    return 0;
}

long kit_file_tell(kit_file_block_reader* reader)
{
    long position = long(reader->block_position) + long(reader->cursor - reader->buffer);
    return reader->pushed_back >= 0 ? position - 1 : position;
}

int kit_file_eof(kit_file_block_reader* reader) { return reader->eof && reader->pushed_back < 0; }

long kit_file_length(kit_file_block_reader* reader) { return long(reader->length); }

int kit_file_access(const char* path, int mode)
{
    if (!path) return -1;
    if (mode & 4) return platform_file_can_open(path) ? 0 : -1;
    return platform_path_kind_of(path) != 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------------------
// The toolkit's tables
// ---------------------------------------------------------------------------------------------------------

static void* hook_open(const char* path) { return kit_file_open(path); }
static int hook_getc(void* stream) { return kit_file_getc(static_cast<kit_file_block_reader*>(stream)); }
static std::size_t hook_read(void* destination, std::size_t size, std::size_t count, void* stream)
{
    return kit_file_read(destination, size, count, static_cast<kit_file_block_reader*>(stream));
}
static int hook_seek(void* stream, long offset, int origin)
{
    return kit_file_seek(static_cast<kit_file_block_reader*>(stream), offset, origin);
}
static int hook_close(void* stream) { return kit_file_close(static_cast<kit_file_block_reader*>(stream)); }
static long long hook_read_at(void* stream, std::uint64_t offset, void* destination, std::size_t size)
{
    if (offset > std::uint64_t(INT64_MAX)) return -1;
    return kit_file_read_at(static_cast<kit_file_block_reader*>(stream), int64_t(offset), destination, size);
}

// The faults of a drawing that the toolkit read past: in the trace, and a loss also in the messages.
static void hook_notice(int level, const char* text)
{
    trace_printf("Drawing: %s\n", text);
    if (level > 0) message_printf("Warning: %s.\n", text);
}

void kit_install_toolkit_hooks()
{
    static const dwgkit_file_ops file_ops = {hook_open, hook_getc, hook_read, hook_seek, hook_close, hook_read_at};
    static const dwgkit_memory_ops memory_ops = {kit_malloc, kit_free};
    dwgkit_set_file_ops(&file_ops);
    dwgkit_set_memory_ops(&memory_ops);
    dwgkit_set_notice_callback(hook_notice);
}
