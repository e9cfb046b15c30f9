// Toolkit file hooks: the block cache (what it reads and when), bytes, items and lines across block
// boundaries, seeks, the end of the file, put-back bytes, and the memory operations.
#include "engine/kit_file.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A file of n bytes with a known pattern.
std::string pattern(std::size_t n)
{
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = char((i * 7 + i / 8192) & 0xFF);
    return bytes;
}

struct reader_closer {
    void operator()(kit_file_block_reader* r) const { kit_file_close(r); }
};
typedef std::unique_ptr<kit_file_block_reader, reader_closer> reader_ptr;

class KitFile : public ScratchTest {
protected:
    reader_ptr open(const std::string& bytes)
    {
        return reader_ptr(kit_file_open(scratch().write("f.bin", bytes).c_str()));
    }
};

TEST_F(KitFile, BytesAndItemsAcrossBlocksAreTheFile)
{
    for (std::size_t size : {std::size_t(1), std::size_t(8192), std::size_t(8193), std::size_t(9 * 8192 + 17)}) {
        SCOPED_TRACE(size);
        std::string bytes = pattern(size);
        reader_ptr r = open(bytes);
        ASSERT_TRUE(r);
        EXPECT_EQ(kit_file_length(r.get()), long(size));
        std::string got;
        for (std::size_t i = 0; i < size; ++i) got.push_back(char(kit_file_getc(r.get())));
        EXPECT_EQ(got, bytes);
        EXPECT_EQ(kit_file_eof(r.get()), 0);
        EXPECT_EQ(kit_file_getc(r.get()), 0);
        EXPECT_NE(kit_file_eof(r.get()), 0);
        // The same through item reads of an odd size.
        ASSERT_EQ(kit_file_seek(r.get(), 0, SEEK_SET), 0);
        std::vector<char> items(size + 3);
        std::size_t n = kit_file_read(items.data(), 3, (size + 2) / 3, r.get());
        EXPECT_EQ(n, size / 3);
        EXPECT_EQ(std::string(items.data(), n * 3), bytes.substr(0, n * 3));
        EXPECT_EQ(kit_file_eof(r.get()) != 0, size % 3 != 0);
    }
}

TEST_F(KitFile, SeeksReadTheFileOnlyForBlocksNotInTheCache)
{
    std::string bytes = pattern(10 * 8192);
    reader_ptr r = open(bytes);
    ASSERT_TRUE(r);
    auto at = [&](long offset) {
        EXPECT_EQ(kit_file_seek(r.get(), offset, SEEK_SET), 0);
        EXPECT_EQ(kit_file_tell(r.get()), offset);
        return char(kit_file_getc(r.get()));
    };
    int64_t reads = kit_file_block_reads;
    EXPECT_EQ(at(100), bytes[100]); // block 0 is loaded by the open
    EXPECT_EQ(at(8000), bytes[8000]);
    EXPECT_EQ(kit_file_block_reads, reads);
    for (long block = 1; block < 8; ++block) EXPECT_EQ(at(block * 8192 + 5), bytes[std::size_t(block * 8192 + 5)]);
    EXPECT_EQ(kit_file_block_reads, reads + 7);
    EXPECT_EQ(at(3 * 8192), bytes[3 * 8192]); // still cached
    EXPECT_EQ(kit_file_block_reads, reads + 7);
    EXPECT_EQ(at(8 * 8192 + 1), bytes[8 * 8192 + 1]); // a ninth block evicts block 0, used longest ago
    EXPECT_EQ(kit_file_block_reads, reads + 8);
    EXPECT_EQ(at(1 * 8192), bytes[8192]);
    EXPECT_EQ(kit_file_block_reads, reads + 8);
    EXPECT_EQ(at(10), bytes[10]);
    EXPECT_EQ(kit_file_block_reads, reads + 9);
    // Relative and end-relative seeks; a negative target is refused.
    ASSERT_EQ(kit_file_seek(r.get(), 8192, SEEK_SET), 0);
    ASSERT_EQ(kit_file_seek(r.get(), -2, SEEK_CUR), 0);
    EXPECT_EQ(kit_file_tell(r.get()), 8190);
    ASSERT_EQ(kit_file_seek(r.get(), -1, SEEK_END), 0);
    EXPECT_EQ(char(kit_file_getc(r.get())), bytes.back());
    EXPECT_EQ(kit_file_seek(r.get(), -1, SEEK_SET), -1);
    EXPECT_EQ(kit_file_seek(r.get(), -10 * 8192 - 1, SEEK_END), -1);
}

// Reads of many blocks go straight into the caller's buffer (a few reads of the file, not one per block),
// with the bytes, the counts, the position and the end-of-file flag of reads through the cache.
TEST_F(KitFile, LargeReadsGiveTheFileWithFewReadsOfIt)
{
    const std::size_t size = 40 * 8192 + 123;
    std::string bytes = pattern(size);
    reader_ptr r = open(bytes);
    ASSERT_TRUE(r);
    const struct {
        std::size_t from, length;
    } cases[] = {
        {0, 32 * 8192},          // from a block's start, whole blocks
        {100, 20 * 8192 + 5},    // from inside a block, with a tail
        {8192, 39 * 8192},       // up to the last block's start: its bytes stay for the cache
        {5 * 8192, 35 * 8192 + 123}, // exactly to the end
        {3 * 8192 + 1, 50 * 8192},   // past the end: a short read
        {size - 10, 4 * 8192},   // from near the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " + " + std::to_string(c.length));
        ASSERT_EQ(kit_file_seek(r.get(), long(c.from), SEEK_SET), 0);
        std::size_t expected = std::min(c.length, size - c.from);
        std::vector<char> out(c.length);
        int64_t reads_before = kit_file_block_reads;
        EXPECT_EQ(kit_file_read(out.data(), 1, c.length, r.get()), expected);
        EXPECT_EQ(std::string(out.data(), expected), bytes.substr(c.from, expected));
        EXPECT_LE(kit_file_block_reads - reads_before, 4);
        EXPECT_EQ(kit_file_tell(r.get()), long(c.from + expected));
        EXPECT_EQ(kit_file_eof(r.get()) != 0, expected < c.length);
        // The next byte, through the cache.
        int next = kit_file_getc(r.get());
        if (c.from + expected < size) EXPECT_EQ(next, int((unsigned char)bytes[c.from + expected]));
        else EXPECT_NE(kit_file_eof(r.get()), 0);
    }
}

TEST_F(KitFile, ReadsAtAnOffsetGiveTheFileFromThereAndLeaveTheReaderWhereItWas)
{
    const std::size_t size = 6 * 8192 + 77;
    std::string bytes = pattern(size);
    reader_ptr r = open(bytes);
    ASSERT_TRUE(r);
    ASSERT_EQ(kit_file_seek(r.get(), 9000, SEEK_SET), 0);
    ASSERT_EQ(kit_file_getc(r.get()), int((unsigned char)bytes[9000]));
    const struct {
        std::size_t from, length;
    } cases[] = {
        {0, 3 * 8192},            // whole blocks
        {8191, 2},                // across a block edge
        {100, size - 100},        // exactly to the end
        {size - 10, 8192},        // past the end: the bytes there are
        {size, 16},               // at the end: none
        {size + 5000, 16},        // beyond it: none
        {123, 0},                 // an empty read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " + " + std::to_string(c.length));
        std::size_t expected = c.from < size ? std::min(c.length, size - c.from) : 0;
        std::vector<char> out(c.length + 1, '#');
        EXPECT_EQ(kit_file_read_at(r.get(), int64_t(c.from), out.data(), c.length), (long long)expected);
        EXPECT_EQ(std::string(out.data(), expected), bytes.substr(std::min(c.from, size), expected));
        EXPECT_EQ(out[expected], '#') << "nothing is written past the bytes read";
    }
    EXPECT_EQ(kit_file_read_at(r.get(), -1, nullptr, 0), -1);
    // The reader goes on where it was, through its cache.
    EXPECT_EQ(kit_file_tell(r.get()), 9001);
    EXPECT_EQ(kit_file_getc(r.get()), int((unsigned char)bytes[9001]));
}

TEST_F(KitFile, ShortReadAtTheEndGivesTheItemsRead)
{
    std::string bytes = pattern(8192 + 100);
    reader_ptr r = open(bytes);
    ASSERT_TRUE(r);
    ASSERT_EQ(kit_file_seek(r.get(), long(bytes.size()) - 20, SEEK_SET), 0);
    char out[40] = {};
    EXPECT_EQ(kit_file_read(out, 4, 10, r.get()), 5u);
    EXPECT_NE(kit_file_eof(r.get()), 0);
    EXPECT_EQ(std::string(out, 20), bytes.substr(bytes.size() - 20));
}

TEST_F(KitFile, SeeksToAndPastTheEndBehaveAsStdio)
{
    const struct {
        const char* name;
        std::size_t length; // bytes in the file
        long target;        // seek position
    } cases[] = {
        {"past the end of a short file", 100, 120},
        {"past the end of a two-block file", 8192 + 100, 8192 + 500},
        {"at the end of a block-aligned file", 8192, 8192},
        {"at the end of a short file", 100, 100},
    };
    for (const auto& c : cases) {
        reader_ptr r = open(pattern(c.length));
        ASSERT_TRUE(r) << c.name;
        ASSERT_EQ(kit_file_seek(r.get(), c.target, SEEK_SET), 0) << c.name;
        // A seek clears the end of file, so a byte can be put back there.
        EXPECT_EQ(kit_file_eof(r.get()), 0) << c.name;
        // Every read from there answers the end of file and leaves the position alone.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(kit_file_getc(r.get()), 0) << c.name << " read " << i;
            EXPECT_NE(kit_file_eof(r.get()), 0) << c.name << " read " << i;
            EXPECT_EQ(kit_file_tell(r.get()), c.target) << c.name << " read " << i;
        }
        char out[8];
        EXPECT_EQ(kit_file_read(out, 1, sizeof out, r.get()), 0u) << c.name;
    }
}

TEST_F(KitFile, LinesEndInCrLfLfCrCrOrLf)
{
    struct gets_case {
        const char* name;
        std::string file;
        int size;
        std::vector<std::string> lines;
    };
    const gets_case cases[] = {
        {"CR LF", "ab\r\ncd\r\n", 80, {"ab\r", "cd\r"}},
        {"LF CR", "ab\n\rcd\n\r", 80, {"ab\n", "cd\n"}},
        {"CR alone", "ab\rcd\r", 80, {"ab\r", "cd\r"}},
        {"LF alone", "ab\ncd\n", 80, {"ab\n", "cd\n"}},
        {"empty lines stay lines", "a\n\nb\n", 80, {"a\n", "\n", "b\n"}},
        {"line longer than the buffer keeps its rest", "abcdefgh\n", 4, {"abc", "def", "gh\n"}},
        {"last line without a line end keeps its last byte", "ab\ncd", 80, {"ab\n", "cd"}},
        {"a line across a block boundary", std::string(8190, 'x') + "yz\nq", 9000,
         {std::string(8190, 'x') + "yz\n", "q"}},
    };
    for (const gets_case& c : cases) {
        SCOPED_TRACE(c.name);
        reader_ptr r = open(c.file);
        ASSERT_TRUE(r);
        std::vector<char> buffer(std::size_t(c.size));
        std::vector<std::string> got;
        while (char* end = kit_file_gets(buffer.data(), c.size, r.get())) {
            ASSERT_EQ(*end, '\0');
            got.push_back(std::string(buffer.data(), std::size_t(end - buffer.data())));
            ASSERT_LT(got.size(), 100u);
        }
        EXPECT_EQ(got, c.lines);
    }
    reader_ptr r = open("abc");
    char small[4];
    EXPECT_EQ(kit_file_gets(small, 0, r.get()), nullptr);
}

TEST_F(KitFile, PutBackNeverChangesTheCache)
{
    std::string bytes = pattern(8192 + 10);
    reader_ptr r = open(bytes);
    ASSERT_TRUE(r);
    ASSERT_EQ(kit_file_seek(r.get(), 8192, SEEK_SET), 0); // the start of a block
    EXPECT_EQ(kit_file_ungetc('Z', r.get()), 1);
    EXPECT_EQ(kit_file_tell(r.get()), 8191);
    EXPECT_EQ(kit_file_getc(r.get()), 'Z');
    EXPECT_EQ(char(kit_file_getc(r.get())), bytes[8192]);
    // Read the position again: the block still holds the file's byte.
    ASSERT_EQ(kit_file_seek(r.get(), 8191, SEEK_SET), 0);
    EXPECT_EQ(char(kit_file_getc(r.get())), bytes[8191]);
    // At the end of the file nothing is put back.
    ASSERT_EQ(kit_file_seek(r.get(), 0, SEEK_END), 0);
    EXPECT_EQ(kit_file_getc(r.get()), 0);
    EXPECT_NE(kit_file_eof(r.get()), 0);
    EXPECT_EQ(kit_file_ungetc('Q', r.get()), KIT_EOF);
    EXPECT_EQ(kit_file_getc(r.get()), 0);
}

TEST_F(KitFile, EmptyAndMissingFilesCannotBeOpened)
{
    EXPECT_EQ(kit_file_open(scratch().write("empty.bin", "").c_str()), nullptr);
    EXPECT_EQ(kit_file_open(scratch_file("missing.bin").c_str()), nullptr);
    EXPECT_EQ(kit_file_access(scratch().write("there.bin", "x").c_str(), 0), 0);
    EXPECT_EQ(kit_file_access(scratch_file("missing.bin").c_str(), 0), -1);
}

TEST(KitMemory, PagedStorageIsPlainMemory)
{
    EXPECT_EQ(kit_vm_init(), 1);
    char* block = static_cast<char*>(kit_vm_alloc(16));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(kit_vm_write(block, "hello", 6), 1);
    char out[6];
    EXPECT_EQ(kit_vm_read(out, block, 6), 1);
    EXPECT_STREQ(out, "hello");
    EXPECT_EQ(kit_vm_free(block), 1);
    EXPECT_EQ(kit_vm_free(nullptr), 1);
    EXPECT_EQ(kit_vm_term(), 1);
}

} // namespace
