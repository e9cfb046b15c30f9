// Shape-font file reader. See shape_font.h.
//
// Design notes:
// - All numbers are unsigned little-endian. Every multi-byte field is read through next_byte, so the end of
//   the file is seen at the first missing byte and never turns into a wild count.
// - A shape name longer than the entry's length would make the code length negative; it is taken as 0.
// - A font information cell height of 0 would give an infinite vector scale; such a font is read with a cell
//   of 1, like a file without font information.
#include "fonts/shape_font.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/output.h"
#include "core/platform.h"
#include "fonts/shape_interp.h"

// Loads one compiled shape font into a FontsList slot and can then measure its shapes. Control
// runs from load_font to read_font_file: header text, counts and index come first, then the font
// information, then the name and byte code of each entry, and last the table from shape number to
// entry. Shapes files are read straight on, while big fonts and unifonts seek to stored offsets.
// The readers share shx_eof_flag and unifont_info_pos, which belong to the file being read, so two
// loads must not be interleaved. measure_font_shapes needs a slot that is already loaded.
font_list_entry FontsList[MAX_FONTS];
int font_list_count = 0;
bigfont_range_record bigfont_range_table[MAX_FONTS];
long unifont_info_pos = 0;
int shx_eof_flag = 0;

namespace {

// A little-endian field of n bytes (n <= 4) through next_byte; shx_eof_flag tells a short file.
uint32_t read_le(std::FILE *fp, int n)
{
    // The lowest byte comes first: 0x34 then 0x12 gives 0x1234. Missing bytes count as 0, so a
    // caller must check shx_eof_flag before relying on the value.
    uint32_t value = 0;
    for (int i = 0; i < n; i++)
        value |= static_cast<uint32_t>(next_byte(fp)) << (8 * i);
    return value;
}

// Sizes every per-shape array of the slot for n entries.
void size_shape_arrays(font_list_entry &f, int n)
{
    f.shape_index.assign(n, shape_index_entry{});
    f.shape_names.assign(static_cast<size_t>(n) * SHAPE_NAME_SIZE, '\0');
    f.shape_defs.assign(n, std::vector<unsigned char>());
    f.shape_read.assign(n, 0);
    f.adv_x.assign(n, 0.0);
    f.min_x.assign(n, SHAPE_EXTENT_START);
    f.min_y.assign(n, SHAPE_EXTENT_START);
    f.max_x.assign(n, -SHAPE_EXTENT_START);
    f.max_y.assign(n, -SHAPE_EXTENT_START);
}

} // namespace

void clear_font_entry(int idx_fnt)
{
    if (idx_fnt < 0 || idx_fnt >= MAX_FONTS)
        return;
    FontsList[idx_fnt] = font_list_entry{};
    // A fresh entry holds 0 here, which is a valid slot number, so having no companion must be set
    // explicitly.
    FontsList[idx_fnt].companion = -1;
    bigfont_range_table[idx_fnt] = bigfont_range_record{};
}

int text_equal_nocase(const char *a, const char *b)
{
    for (;; a++, b++) {
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int report_shx_error(int code)
{
    // SHX_ERROR_INFO_END (10002) lies above this limit and gets no message here; its caller traces
    // its own. The fixed result 1 lets a reader report and fail in one return statement.
    if (code <= 10000)
        trace_printf("Translation incomplete.\n");
    return 1;
}

int next_byte(std::FILE *fp)
{
    int c = std::fgetc(fp);
    // The returned 0 is also an ordinary byte value, so only the flag tells the two apart. It
    // stays set until a reader clears it, which lets callers read several fields and check once.
    if (c == EOF) {
        report_shx_error(SHX_ERROR_EOF);
        shx_eof_flag = 1;
        return 0;
    }
    return c;
}

int load_font(int idx_fnt)
{
    std::FILE *fp = platform_fopen(FontsList[idx_fnt].font_path, "rb");
    if (fp == nullptr) {
        trace_printf("0:ERROR:*fp==NULL\n");
        return -1;
    }
    int result = read_font_file(idx_fnt, fp);
    std::fclose(fp);
    return result;
}

// Reads the definitions in index order after the header.
int read_font_file(int idx_fnt, std::FILE *fp)
{
    font_list_entry &f = FontsList[idx_fnt];
    // Marked as stopped before anything is read, so an early return leaves -1; only a finished
    // loop changes it to 1.
    f.load_state = -1;
    int result = read_font_header_and_info(idx_fnt, fp);
    if (result != 0)
        return result;
    // Entry 0 of a font with font information was already consumed by read_text_font_info_shx. In
    // a shapes file that leaves the position at the name of entry 1, and as its shapes are read
    // one after another, the loop must keep index order.
    for (int k = f.flgFontInfo ? 1 : 0; k < f.nshapes; k++) {
        if (read_shape_name(idx_fnt, fp, k) == -2) {
            if (!f.flgBigfont)
                std::fseek(fp, f.shape_index[k].length, SEEK_CUR);
            continue;
        }
        result = get_shape_buf_shx(idx_fnt, fp, k);
        // Code cut short ends the load with load_state still -1, but the lookup is built so that
        // the shapes read before it can be found.
        if (result != 0) {
            build_shape_lookup(idx_fnt);
            return result;
        }
    }
    f.load_state = 1;
    build_shape_lookup(idx_fnt);
    return 0;
}

int read_font_header_and_info(int idx_fnt, std::FILE *fp)
{
    font_list_entry &f = FontsList[idx_fnt];
    // 1. A clean slate.
    f.flgUnifont = f.flgBigfont = f.flgExtBigfont = f.flgFontInfo = f.ishxtype = f.nshapes = 0;
    f.extcharheight = f.extcharwidth = 0.0;
    f.linefeed = 0.0;
    size_shape_arrays(f, 0);
    f.number_lookup.clear();
    bigfont_range_table[idx_fnt] = bigfont_range_record{};
    // A flag left over from an earlier short file would make the first check of this one fail.
    shx_eof_flag = 0;
    // 2. Header and index, then the font information.
    int result = read_SHX_header_block(idx_fnt, fp);
    if (result == 0)
        result = read_text_font_info_shx(idx_fnt, fp);
    // The index may be half filled at this point. Emptying the arrays and setting nshapes to 0
    // keeps later loops away from it.
    if (result != 0) {
        trace_printf("Error 0: Not an AutoCAD .SHP/.SHX file, or corrupt data.\n");
        size_shape_arrays(f, 0);
        f.nshapes = 0;
        return result;
    }
    trace_printf("extcharheight==%lf\n", f.extcharheight);
    return 0;
}

int read_SHX_header_block(int idx_fnt, std::FILE *fp)
{
    font_list_entry &f = FontsList[idx_fnt];
    trace_printf("read_SHX_header_block\n");
    trace_printf("B4 read_header_shapefile_type\n");
    int result = read_header_shapefile_type(idx_fnt, fp);
    if (result != 0)
        return result;
    trace_printf("After read_header_shapefile_type\n");
    int count = 0, ranges = 0;
    result = read_shape_counts(idx_fnt, fp, &count, &ranges);
    if (result != 0)
        return result;
    if (f.flgBigfont) {
        result = read_bigfont_ranges(idx_fnt, fp, ranges);
        if (result == 0)
            result = read_bigfont_index(idx_fnt, fp, count);
        return result;
    }
    if (f.flgUnifont)
        return read_unifont_index(idx_fnt, fp, count);
    return read_shapes_index(idx_fnt, fp, count);
}

int read_header_shapefile_type(int idx_fnt, std::FILE *fp)
{
    font_list_entry &f = FontsList[idx_fnt];
    // 1. The text up to 0x1A, without CR and LF.
    char text[SHX_HEADER_TEXT_MAX + 1];
    int used = 0;
    for (;;) {
        int c = std::fgetc(fp);
        if (c == EOF)
            return report_shx_error(SHX_ERROR_EOF);
        if (c == 0x0D || c == 0x0A)
            continue;
        if (c == 0x1A)
            break;
        // Checked before storing, so the 33rd character fails and the last element of text stays
        // free for the NUL. CR and LF do not count.
        if (used == SHX_HEADER_TEXT_MAX) {
            trace_printf("Error %d: Not an AutoCAD .SHX file, or corrupt data.", SHX_HEADER_TEXT_MAX + 1);
            return -1;
        }
        text[used++] = static_cast<char>(c);
    }
    text[used] = '\0';
    // 2. The kind.
    if (text_equal_nocase(text, "AutoCAD-86 bigfont 1.0") == 0) {
        f.flgBigfont = 1;
        f.ishxtype = SHX_BIGFONT;
        trace_printf("SET *ishxtype = _SHX_BIGFONT_\n");
    } else if (text_equal_nocase(text, "AutoCAD-86 unifont 1.0") == 0) {
        f.flgUnifont = 1;
        f.ishxtype = SHX_UNIFONT;
    } else if (text_equal_nocase(text, "AutoCAD-86 shapes 1.0") == 0) {
        f.ishxtype = SHX_SHAPES_10;
    } else {
        // An unknown text is no error: both kind flags stay 0, so the counts and index are read as
        // in a shapes file.
        f.ishxtype = SHX_OTHER;
    }
    return 0;
}

int read_shape_counts(int idx_fnt, std::FILE *fp, int *count, int *ranges)
{
    font_list_entry &f = FontsList[idx_fnt];
    *ranges = 0;
    if (f.flgBigfont) {
        read_le(fp, 2);
        *count = static_cast<int>(read_le(fp, 2));
        *ranges = static_cast<int>(read_le(fp, 2));
        f.flgFontInfo = 1;
    } else if (f.flgUnifont) {
        *count = static_cast<int>(read_le(fp, 4) & 0xFFFFu);
        // The length covers the name and the 6 bytes after it. A length of 30 skips 24 bytes and
        // leaves the position on the cell values and their closing 0. Testing the flag stops the
        // loop at the first missing byte.
        int info_length = static_cast<int>(read_le(fp, 2));
        for (int i = 6; i < info_length && !shx_eof_flag; i++)
            next_byte(fp);
        unifont_info_pos = std::ftell(fp);
        f.flgFontInfo = 1;
    } else {
        int first = static_cast<int>(read_le(fp, 2));
        read_le(fp, 2);
        *count = static_cast<int>(read_le(fp, 2));
        f.flgFontInfo = first == 0 ? 1 : 0;
    }
    return shx_eof_flag ? 1 : 0;
}

int read_shapes_index(int idx_fnt, std::FILE *fp, int count)
{
    font_list_entry &f = FontsList[idx_fnt];
    size_shape_arrays(f, count);
    uint32_t offset = 0;
    for (int k = 0; k < count; k++) {
        f.shape_index[k].number = static_cast<uint16_t>(read_le(fp, 2));
        f.shape_index[k].length = static_cast<uint16_t>(read_le(fp, 2));
        f.shape_index[k].offset = offset;
        // Stored lengths of 10 and 20 give offsets 0, 10 and 30. The sum includes the names,
        // because read_shape_name shortens the lengths only later.
        offset += f.shape_index[k].length;
        if (shx_eof_flag)
            return 1;
    }
    f.nshapes = count;
    return 0;
}

int read_bigfont_ranges(int idx_fnt, std::FILE *fp, int ranges)
{
    bigfont_range_record &r = bigfont_range_table[idx_fnt];
    r.start_codes.assign(ranges, 0);
    r.end_codes.assign(ranges, 0);
    for (int i = 0; i < ranges; i++) {
        r.start_codes[i] = static_cast<int>(read_le(fp, 2));
        r.end_codes[i] = static_cast<int>(read_le(fp, 2));
        if (shx_eof_flag) {
            r = bigfont_range_record{};
            return 1;
        }
    }
    r.count = ranges;
    return 0;
}

int read_bigfont_index(int idx_fnt, std::FILE *fp, int count)
{
    font_list_entry &f = FontsList[idx_fnt];
    size_shape_arrays(f, count);
    int kept = 0;
    for (int k = 0; k < count; k++) {
        shape_index_entry e;
        e.number = static_cast<uint16_t>(read_le(fp, 2));
        e.length = static_cast<uint16_t>(read_le(fp, 2));
        e.offset = read_le(fp, 4);
        if (shx_eof_flag)
            return 1;
        if (k == 0) {
            // Entry 0 is the font information, whatever its number: inspect it where it lies.
            e.number = 0;
            long here = std::ftell(fp);
            // An offset above 0x7FFFFFFF does not fit a 32-bit long and could turn negative in the
            // cast.
            if (e.offset > 0x7FFFFFFFu || std::fseek(fp, static_cast<long>(e.offset), SEEK_SET) != 0) {
                trace_printf("0:err SEEK_SET :\n");
                return 1;
            }
            std::vector<unsigned char> data(e.length < BIGFONT_HEADER0_SIZE ? e.length : BIGFONT_HEADER0_SIZE);
            size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), fp);
            process_bigfont_header_0(idx_fnt, data.data(), static_cast<int>(got));
            if (here < 0 || std::fseek(fp, here, SEEK_SET) != 0) {
                trace_printf("1:err SEEK_SET :\n");
                return 1;
            }
        } else if (e.number == 0) {
            continue;
        }
        // Kept entries are packed: numbers 0, 300, 0, 301 leave three of them, so nshapes becomes
        // 3 while the arrays still have room for four.
        f.shape_index[kept++] = e;
    }
    f.nshapes = kept;
    return 0;
}

int process_bigfont_header_0(int idx_fnt, const unsigned char *data, int length)
{
    font_list_entry &f = FontsList[idx_fnt];
    trace_printf("process_bigfont_header_0\n");
    int name = 0;
    while (name < length && data[name] != 0)
        name++;
    // Counts the bytes after the name's NUL. With 16 bytes and a 10-character name 5 are left,
    // matching the four cell bytes and closing 0 that read_text_font_info_shx takes from an
    // Extended Big Font. Without a NUL, or without data, the result is -1 and the font is an
    // ordinary big font.
    int len_shp0 = length - name - 1;
    trace_printf("len_shp0==%d\n", len_shp0);
    trace_printf("idx_fnt==%d\n", idx_fnt);
    if (len_shp0 == 5) {
        f.flgExtBigfont = 1;
        trace_printf("FontsList[idx_fnt].flgExtBigfont = 1\n");
    } else {
        f.flgExtBigfont = 0;
    }
    return 0;
}

int read_unifont_index(int idx_fnt, std::FILE *fp, int count)
{
    font_list_entry &f = FontsList[idx_fnt];
    size_shape_arrays(f, count);
    // These 6 bytes are only passed over to reach entry 1; read_text_font_info_shx seeks back to
    // unifont_info_pos to use them.
    for (int i = 0; i < 6; i++)
        next_byte(fp);
    if (shx_eof_flag)
        return 1;
    // Offsets count from unifont_info_pos: 6 bytes of font information and 4 of number and length
    // put the data of entry 1 at 10. Each later entry adds the previous length and its own 4
    // bytes, so a length of 20 in entry 1 puts entry 2 at 34.
    uint32_t offset = 10;
    for (int k = 1; k < count; k++) {
        shape_index_entry &e = f.shape_index[k];
        e.number = static_cast<uint16_t>(read_le(fp, 2));
        e.length = static_cast<uint16_t>(read_le(fp, 2));
        if (shx_eof_flag)
            return 1;
        if (k > 1)
            offset += f.shape_index[k - 1].length + 4u;
        e.offset = offset;
        if (k < count - 1 && std::fseek(fp, e.length, SEEK_CUR) != 0)
            return 1;
    }
    f.nshapes = count;
    return 0;
}

int read_text_font_info_shx(int idx_fnt, std::FILE *fp)
{
    font_list_entry &f = FontsList[idx_fnt];
    if (f.flgUnifont && std::fseek(fp, unifont_info_pos, SEEK_SET) != 0)
        return report_shx_error(SHX_ERROR_EOF);
    int above = 0;
    if (f.flgFontInfo) {
        // 1. The name (shapes files and big fonts: right after the index).
        if (!f.flgUnifont) {
            for (;;) {
                int c = std::fgetc(fp);
                if (c == EOF)
                    return report_shx_error(SHX_ERROR_EOF);
                if (c == 0)
                    break;
            }
        }
        // 2. The cell values.
        if (f.flgExtBigfont) {
            f.extcharheight = next_byte(fp);
            next_byte(fp);
            next_byte(fp);
            f.extcharwidth = next_byte(fp);
        } else {
            above = next_byte(fp);
            next_byte(fp);
            next_byte(fp);
            if (f.flgUnifont) {
                next_byte(fp);
                next_byte(fp);
            }
        }
        // 3. The closing 0.
        int closing = next_byte(fp);
        // Must come before the test of the closing byte: at the end of the file next_byte gives 0,
        // which would pass as a proper end.
        if (shx_eof_flag)
            return 1;
        if (closing != 0) {
            trace_printf("exit_error (read text font info(1))\n");
            return report_shx_error(SHX_ERROR_INFO_END);
        }
    }
    if (f.flgExtBigfont)
        f.charheight = f.extcharheight;
    else
        f.charheight = f.flgFontInfo ? above : 1.0;
    if (!(f.charheight > 0.0))
        f.charheight = 1.0;
    // A height of 20 gives 0.05, so a vector of length 20 comes out as 1.0, one character height.
    f.inv_charheight = 1.0 / f.charheight;
    return 0;
}

int read_shape_name(int idx_fnt, std::FILE *fp, int k)
{
    font_list_entry &f = FontsList[idx_fnt];
    shape_index_entry &e = f.shape_index[k];
    char *slot = &f.shape_names[static_cast<size_t>(k) * SHAPE_NAME_SIZE];
    std::memset(slot, 0, SHAPE_NAME_SIZE);
    if (f.flgBigfont) {
        if (e.offset > 0x7FFFFFFFu || std::fseek(fp, static_cast<long>(e.offset), SEEK_SET) != 0)
            return -2;
    } else if (f.flgUnifont) {
        long position = unifont_info_pos + static_cast<long>(e.offset);
        if (std::fseek(fp, position, SEEK_SET) != 0)
            return -2;
    }
    int used = 0;
    for (;;) {
        int c = next_byte(fp);
        if (shx_eof_flag) {
            // Cleared so that the next entry is judged by its own reads; left set, it would make
            // each later name fail.
            shx_eof_flag = 0;
            return -2;
        }
        used++;
        if (c == 0)
            break;
        // The count already includes this character, so at most 31 are stored and the slot's last
        // byte stays 0. A longer name is still read to its NUL.
        if (used < SHAPE_NAME_SIZE)
            slot[used - 1] = static_cast<char>(c);
    }
    // The NUL is counted too: a length of 12 and the name ABC leave 8 bytes of code. The entry
    // changes in place, so calling this twice on one index entry would subtract the name twice.
    e.length = static_cast<uint16_t>(used >= e.length ? 0 : e.length - used);
    return 0;
}

int get_shape_buf_shx(int idx_fnt, std::FILE *fp, int k)
{
    font_list_entry &f = FontsList[idx_fnt];
    int idefbytes = f.shape_index[k].length;
    std::vector<unsigned char> &code = f.shape_defs[k];
    code.assign(idefbytes, 0);
    size_t iret = idefbytes ? std::fread(code.data(), 1, idefbytes, fp) : 0;
    if (static_cast<int>(iret) != idefbytes) {
        trace_printf("g e t_shape_buf_shx ERROR iret != idefbytes :\n");
        code.clear();
        return -2;
    }
    f.shape_read[k] = 1;
    return 0;
}

void build_shape_lookup(int idx_fnt)
{
    font_list_entry &f = FontsList[idx_fnt];
    // The size covers each value of a 16-bit shape number. The loop below runs downwards so that
    // the first of several equal numbers wins: entries 3 and 7 with number 65 give 3.
    f.number_lookup.assign(65536, -1);
    // The font information is no glyph: code 0 (a caret and the letter A) finds nothing in such a font.
    for (int k = f.nshapes - 1; k >= (f.flgFontInfo ? 1 : 0); k--)
        f.number_lookup[f.shape_index[k].number] = k;
}

namespace {
void discard_stroke(int, const point3d *) {}
} // namespace

int measure_font_shapes(int idx_fnt)
{
    font_list_entry &f = FontsList[idx_fnt];
    // Arcs of rewritten extended sub-shapes are drawn even while measuring; they must not reach the
    // vertex buffer of the run.
    void (*saved_sink)(int, const point3d *) = shape_stroke_sink;
    shape_stroke_sink = discard_stroke;
    for (int k = f.flgFontInfo ? 1 : 0; k < f.nshapes; k++) {
        if (f.shape_index[k].number == 0)
            continue;
        // start_shape leaves the pen position alone, so it is set separately. Starting at the
        // origin makes the final pen x the advance, already in character heights.
        start_shape(idx_fnt);
        set_pen_position(0.0, 0.0);
        run_shape(idx_fnt, k, 1);
        f.adv_x[k] = shape_state.pen_x;
        f.min_x[k] = shape_state.min_x;
        f.min_y[k] = shape_state.min_y;
        f.max_x[k] = shape_state.max_x;
        f.max_y[k] = shape_state.max_y;
        if (f.shape_index[k].number == 10)
            f.linefeed = shape_state.pen_y;
    }
    shape_stroke_sink = saved_sink;
    return 0;
}
