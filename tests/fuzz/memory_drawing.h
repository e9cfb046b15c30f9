// Fuzz targets of the drawing toolkit: the fuzz input as the one drawing file the toolkit can open, through
// its file operations, and the toolkit started once with plain memory operations.
#ifndef PLANDOR_TESTS_FUZZ_MEMORY_DRAWING_H
#define PLANDOR_TESTS_FUZZ_MEMORY_DRAWING_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dwgkit/dwgkit.h"

namespace {

// The input as a read-only file through the toolkit's file operations.
struct memory_file {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool eof;
};
const uint8_t* input_data;
size_t input_size;

void* file_open(const char*)
{
    if (input_size == 0) return nullptr;
    auto* f = static_cast<memory_file*>(std::malloc(sizeof(memory_file)));
    if (f) *f = {input_data, input_size, 0, false};
    return f;
}

int file_getc(void* stream)
{
    auto* f = static_cast<memory_file*>(stream);
    if (f->at >= f->size) {
        f->eof = true;
        return 0;
    }
    return f->data[f->at++];
}

size_t file_read(void* destination, size_t item_size, size_t item_count, void* stream)
{
    auto* f = static_cast<memory_file*>(stream);
    if (item_size == 0) return 0;
    size_t want = item_size * item_count;
    size_t left = f->size - f->at;
    size_t n = want < left ? want : left;
    std::memcpy(destination, f->data + f->at, n);
    f->at += n;
    if (n < want) f->eof = true;
    return n / item_size;
}

int file_seek(void* stream, long offset, int origin)
{
    auto* f = static_cast<memory_file*>(stream);
    long base = origin == 1 ? long(f->at) : origin == 2 ? long(f->size) : 0;
    if (base + offset < 0) return -1;
    f->at = size_t(base + offset) > f->size ? f->size : size_t(base + offset);
    f->eof = false;
    return 0;
}

int file_close(void* stream)
{
    std::free(stream);
    return 0;
}

// Starts the toolkit on the first call; the input is the file every open reads.
void memory_drawing_start(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        static const dwgkit_file_ops file_ops = {file_open, file_getc, file_read, file_seek, file_close, nullptr};
        static const dwgkit_memory_ops memory_ops = {std::malloc, std::free};
        dwgkit_set_file_ops(&file_ops);
        dwgkit_set_memory_ops(&memory_ops);
        short code;
        dwgkit_init(nullptr, &code);
        dwgkit_register_dwg_readers();
        dwgkit_register_dxf_readers();
        started = true;
    }
    input_data = data;
    input_size = size;
}

} // namespace

#endif
