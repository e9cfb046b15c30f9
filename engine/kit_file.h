// Toolkit file and memory hooks: the block-cached, read-only file streams and the memory operations that the
// drawing toolkit (dwgkit) does all its file and memory work through.
//
// Each open file has eight 8192-byte blocks aligned to multiples of 8192, replaced least recently used first
// by a use counter that all readers share. kit_install_toolkit_hooks hands the toolkit its table of file
// operations (open, getc, read, seek, close, and reads at an offset for its worker threads) and its memory
// operations; the toolkit calls nothing else here.
#ifndef PLANDOR_ENGINE_KIT_FILE_H
#define PLANDOR_ENGINE_KIT_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct platform_positional_file;

constexpr int KIT_BLOCK_COUNT = 8;      // cached blocks per open file
constexpr int KIT_BLOCK_SIZE = 8192;    // bytes per block; a block starts at a multiple of this
constexpr int KIT_EOF = -1;             // kit_file_ungetc's answer at the end of the file

// One cached block of a file.
struct kit_block_slot {
    unsigned char* buffer;              // KIT_BLOCK_SIZE bytes
    int32_t block_position;             // file offset of the block held, -1 when the slot is free
    uint16_t bytes_valid;               // bytes of the block read from the file
    int64_t last_use;                   // use stamp of the last access, -1 never used
};

// A read-only stream on one file, opened by kit_file_open and freed by kit_file_close.
struct kit_file_block_reader {
    int32_t os_position;                // where the next read of the file handle starts
    int32_t block_position;             // file offset of the current block, a multiple of KIT_BLOCK_SIZE
    std::FILE* file;                    // the file, read-only in binary mode
    int32_t remaining;                  // bytes of the current block after the cursor (may fall below 0 after
                                        // a seek past the data)
    uint16_t block_length;              // bytes valid in the current block
    unsigned char* cursor;              // next byte in the current block's buffer
    unsigned char* buffer;              // the current block's buffer
    int16_t eof;                        // end-of-file flag
    int16_t current_slot;               // slot of the current block, -1 none
    kit_block_slot slots[KIT_BLOCK_COUNT];
    int pushed_back;                    // byte put back by kit_file_ungetc, -1 none (never written into a block)
    int64_t length;                     // length of the file in bytes
    bool growing;                       // the file is being written (kit_file_expect_growing): reads wait
    platform_positional_file* positional; // the same file for kit_file_read_at, null when it could not open
};

// Use counter shared by every reader: each access stamps its slot with it. 64 bits: it never wraps.
extern int64_t block_use_counter;
// OS reads made by kit_file_fill_block since the program started (for tests of the cache).
extern int64_t kit_file_block_reads;

// File operations.
kit_file_block_reader* kit_file_open(const char* path);       // null when the file cannot be opened or is empty
int kit_file_close(kit_file_block_reader* reader);            // the file's close result
// Reads size bytes at offset without the cache and without moving the reader: bytes read (fewer only at the
// end), -1 on an error or when the file has no positional handle. Safe from other threads while the reader is
// used.
long long kit_file_read_at(kit_file_block_reader* reader, int64_t offset, void* destination, std::size_t size);
int kit_file_getc(kit_file_block_reader* reader);             // next byte 0-255; 0 with the eof flag at the end
int kit_file_ungetc(int byte, kit_file_block_reader* reader); // 1, or KIT_EOF at the end of the file
char* kit_file_gets(char* buffer, int size, kit_file_block_reader* reader); // the terminating zero, or null
std::size_t kit_file_read(void* destination, std::size_t item_size, std::size_t item_count,
                          kit_file_block_reader* reader);     // complete items read
int kit_file_seek(kit_file_block_reader* reader, long offset, int origin); // 0, or -1 for a negative target
long kit_file_tell(kit_file_block_reader* reader);
int kit_file_eof(kit_file_block_reader* reader);
long kit_file_length(kit_file_block_reader* reader);
int kit_file_access(const char* path, int mode);              // 0 when accessible (mode 0 exists, 4 readable)
void kit_file_fill_block(kit_file_block_reader* reader);      // loads the block at the reader's block position

// A file being written while it is read (the drawing's copy, made while the toolkit indexes it): a reader
// opened on path takes length as the file's length, and before loading a block waits with wait_until(end)
// until the file's first end bytes are written (or its writing ended). Null path: none.
void kit_file_expect_growing(const char* path, int64_t length, void (*wait_until)(int64_t end));

// Memory operations.
void* kit_malloc(std::size_t size);                           // a block or null
void kit_free(void* pointer);                                 // null ignored
int kit_vm_init();                                            // 1
int kit_vm_term();                                            // 1
void* kit_vm_alloc(std::size_t size);                         // as kit_malloc
int kit_vm_read(void* destination, const void* address, uint16_t count);  // copies count bytes; 1
int kit_vm_write(void* address, const void* source, uint16_t count);      // copies count bytes; 1
int kit_vm_free(void* pointer);                               // frees; null ignored; 1

// Hands the toolkit its table of file operations and its memory operations (call before dwgkit_init).
void kit_install_toolkit_hooks();

#endif
