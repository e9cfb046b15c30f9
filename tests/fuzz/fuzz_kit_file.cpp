// Fuzz target of the block-cached file streams: a byte script of opens, seeks, reads, getc, ungetc, gets,
// tell and eof on two streams over one temporary file, each checked against a plain in-memory model of the
// same file with the stdio contract (what comes back, the position, the end-of-file flag). The file is
// made from the script's header so that it can span more blocks than a stream caches.
//
// Script: u24 file length (at most 200000), one content seed, then operations; each operation byte picks
// the stream (bit 3) and the operation (low three bits), and takes its arguments from the bytes after it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/kit_file.h"

namespace {

// Reads after a seek past the end of the file, and a seek to the end of a file whose length is a multiple
// of the block size, behave as stdio does: compared like every other step. Set this to false to leave them
// out while investigating another difference.
constexpr bool check_reads_past_end = true;

bool past_the_end(long target, long length)
{
    return target > length || (target == length && length % KIT_BLOCK_SIZE == 0);
}

constexpr size_t max_file_length = 200000;

std::string file_path;
std::vector<uint8_t> content;

// The plain model of one stream.
struct model_stream {
    long position = 0;     // next byte of the file (the stream's position is one less while a byte is put back)
    int pushed = -1;       // byte put back, -1 none
    bool eof = false;
    bool lost = false;     // after a seek past the end: not compared until the next resolvable seek
};

struct script {
    const uint8_t *data;
    size_t size;
    uint8_t byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    // Big-endian, first byte first.
    unsigned u16()
    {
        unsigned high = byte();
        return high << 8 | byte();
    }
};

[[noreturn]] void fail() { std::abort(); }

int model_getc(model_stream &m)
{
    if (m.pushed >= 0) {
        int b = m.pushed;
        m.pushed = -1;
        return b;
    }
    if (m.position >= long(content.size())) {
        m.eof = true;
        return 0;
    }
    return content[size_t(m.position++)];
}

// Builds the file: runs of pseudo-random bytes with line ends and zeros sprinkled in.
void make_content(size_t length, uint8_t seed)
{
    content.resize(length);
    uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (size_t i = 0; i < length; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        uint8_t b = uint8_t(state >> 24);
        switch (b & 0x1F) {
        case 0: b = '\n'; break;
        case 1: b = '\r'; break;
        case 2: b = 0; break;
        default: break;
        }
        content[i] = b;
    }
}

bool write_content()
{
    std::FILE *file = std::fopen(file_path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = content.empty() || std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && ok;
}

void compare_state(kit_file_block_reader *reader, const model_stream &m)
{
    if (m.lost)
        return;
    if (kit_file_tell(reader) != m.position - (m.pushed >= 0 ? 1 : 0))
        fail();
    if (kit_file_eof(reader) != ((m.eof && m.pushed < 0) ? 1 : 0))
        fail();
}

void do_seek(kit_file_block_reader *reader, model_stream &m, script &s)
{
    int origin = s.byte() % 3;
    long offset = long(int8_t(s.byte())) * 2048;
    offset += long(int8_t(s.byte()));
    long base = origin == SEEK_SET ? 0 : origin == SEEK_END ? long(content.size()) : m.position - (m.pushed >= 0);
    int result = kit_file_seek(reader, offset, origin);
    if (origin == SEEK_CUR && m.lost)  // relative to a position the model does not know
        return;
    long target = base + offset;
    if (target < 0) {
        if (result != -1)
            fail();
        return;
    }
    if (result != 0)
        fail();
    m.position = target;
    m.pushed = -1;
    m.eof = false;
    m.lost = !check_reads_past_end && past_the_end(target, long(content.size()));
}

void do_read(kit_file_block_reader *reader, model_stream &m, script &s)
{
    size_t item_size = 1 + s.byte() % 8;
    size_t count = s.u16() % (3 * KIT_BLOCK_SIZE / item_size + 1);
    std::vector<uint8_t> got(item_size * count + 1);  // the byte after the request must stay
    got.back() = 0xA5;
    size_t items = kit_file_read(got.data(), item_size, count, reader);
    if (got.back() != 0xA5 || items > count)
        fail();
    if (m.lost)
        return;
    size_t total = item_size * count;
    size_t copied = 0;
    std::vector<uint8_t> want;
    while (copied < total) {
        if (m.pushed < 0 && m.position >= long(content.size()))
            break;
        want.push_back(uint8_t(model_getc(m)));
        ++copied;
    }
    if (total > 0 && copied < total)
        m.eof = true;
    if (items != copied / item_size)
        fail();
    if (items > 0 && std::memcmp(got.data(), want.data(), items * item_size) != 0)
        fail();
}

void do_getc(kit_file_block_reader *reader, model_stream &m, int times)
{
    for (int i = 0; i < times; ++i) {
        int got = kit_file_getc(reader);
        if (m.lost)
            continue;
        if (got != model_getc(m))
            fail();
        compare_state(reader, m);
    }
}

void do_ungetc(kit_file_block_reader *reader, model_stream &m, script &s)
{
    int byte = s.byte();
    int result = kit_file_ungetc(byte, reader);
    if (m.lost)
        return;
    if (m.eof || m.pushed >= 0) {
        if (result != KIT_EOF)
            fail();
        return;
    }
    if (result != 1)
        fail();
    m.pushed = byte;
}

// fgets with CR LF and LF CR taken as one line end, as the stream documents it.
void do_gets(kit_file_block_reader *reader, model_stream &m, script &s)
{
    int size = s.byte() % 160;
    std::vector<char> got(size_t(size) + 1, 'G');
    char *end = kit_file_gets(got.data(), size, reader);
    if (got.back() != 'G')
        fail();
    if (m.lost)
        return;
    if (size <= 0 || (m.eof && m.pushed < 0)) {
        if (end != nullptr)
            fail();
        return;
    }
    std::string want;
    int last = -1;
    while (int(want.size()) < size - 1) {
        bool from_file = m.pushed < 0;
        if (from_file && m.position >= long(content.size())) {
            m.eof = true;
            break;
        }
        int c = model_getc(m);
        want.push_back(char(c));
        if (c == '\r' || c == '\n') {
            last = c;
            break;
        }
    }
    if (want.empty() && m.eof) {
        if (end != nullptr)
            fail();
        return;
    }
    if (last >= 0) {
        int partner = last == '\r' ? '\n' : '\r';
        if (m.position >= long(content.size()) && m.pushed < 0) {
            m.eof = false;  // the look-ahead met the end: the line itself was whole
        } else if (model_getc(m) != partner) {
            m.pushed = content[size_t(m.position - 1)];
        }
    }
    if (end == nullptr || end != got.data() + want.size() || *end != '\0')
        fail();
    if (!want.empty() && std::memcmp(got.data(), want.data(), want.size()) != 0)
        fail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (file_path.empty()) {
        file_path = (std::filesystem::temp_directory_path() /
                     ("plandor_fuzz_kit_file_" + std::to_string(getpid()) + ".bin")).string();
        std::atexit([] { std::remove(file_path.c_str()); });
    }
    script s{data, size};
    size_t length = size_t(s.byte()) << 16;
    length = (length | s.u16()) % (max_file_length + 1);
    uint8_t seed = s.byte();
    // The file is written again only when the script asks for another one.
    static size_t written_length = size_t(-1);
    static uint8_t written_seed = 0;
    if (length != written_length || seed != written_seed || !std::filesystem::exists(file_path)) {
        make_content(length, seed);
        written_length = size_t(-1);
        if (!write_content())
            return 0;
        written_length = length;
        written_seed = seed;
    }

    kit_file_block_reader *readers[2] = {nullptr, nullptr};
    model_stream models[2];
    for (int i = 0; i < 2; ++i) {
        readers[i] = kit_file_open(file_path.c_str());
        if ((readers[i] != nullptr) != !content.empty())
            fail();
    }
    if (content.empty())
        return 0;

    int steps = 0;
    while (s.size > 0 && steps++ < 2000) {
        uint8_t op = s.byte();
        int which = (op >> 3) & 1;
        kit_file_block_reader *reader = readers[which];
        model_stream &m = models[which];
        switch (op & 7) {
        case 0: do_seek(reader, m, s); break;
        case 1: do_read(reader, m, s); break;
        case 2: do_getc(reader, m, 1); break;
        case 3: do_ungetc(reader, m, s); break;
        case 4: do_gets(reader, m, s); break;
        case 5:
            if (kit_file_length(reader) != long(content.size()))
                fail();
            break;
        case 6:  // close and open again: the model starts over
            if (kit_file_close(reader) != 0)
                fail();
            readers[which] = reader = kit_file_open(file_path.c_str());
            if (reader == nullptr)
                fail();
            m = model_stream();
            break;
        case 7: do_getc(reader, m, 1 + s.byte()); break;
        }
        compare_state(reader, m);
    }
    for (kit_file_block_reader *reader : readers)
        kit_file_close(reader);
    return 0;
}
