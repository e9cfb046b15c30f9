// Shape-font file reader: compiled AutoCAD shape files (".shx", also ".shp"), big fonts (Extended Big Fonts
// included) and unifonts, read into an entry of FontsList, then measured through the shape interpreter.
//
// Font files come from outside: every count, offset and length read is bounded by the file itself, and a
// truncated or damaged file only leaves fewer shapes.
#ifndef PLANDOR_FONTS_SHAPE_FONT_H
#define PLANDOR_FONTS_SHAPE_FONT_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int SHX_HEADER_TEXT_MAX = 32;       // header text characters before the 0x1A
constexpr int SHAPE_NAME_SIZE = 32;           // a shape's name: 31 characters and the NUL
constexpr int BIGFONT_HEADER0_SIZE = 8192;    // bytes of a big font's entry 0 kept for its inspection
constexpr int SHX_ERROR_EOF = 0;              // report_shx_error: the file ended
constexpr int SHX_ERROR_INFO_END = 10002;     // report_shx_error: the byte after the font information is not 0
constexpr int SHX_ERROR_CODE_FULL = -1;       // report_shx_error: the interpreter's code buffer is full

// Kinds of header (ishxtype).
enum shx_header_kind {
    SHX_BIGFONT = 1,      // "AutoCAD-86 bigfont 1.0"
    SHX_UNIFONT = 2,      // "AutoCAD-86 unifont 1.0"
    SHX_SHAPES_10 = 3,    // "AutoCAD-86 shapes 1.0"
    SHX_OTHER = 4         // any other header text, read as a shapes file
};

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// One index entry of a font.
struct shape_index_entry {
    uint16_t number;  // shape number (character code)
    uint16_t length;  // definition length; once the name is read, the length of the byte code
    uint32_t offset;  // shapes file: running sum; big font: file position; unifont: from unifont_info_pos
};

// One font of the font list: the identity fields of the font mapping, then the loaded font.
struct font_list_entry {
    char font_name[PATH_SIZE];   // requested font file name (compared ignoring case)
    char font_path[PATH_SIZE];   // resolved path of the file to load
    int status;                  // -1 unusable; 0, 1, 2, 4 main fonts; 128 big font; +16 .ttf, +32 .pfb
    int companion;               // big font: font list index of its first style's main font, -1 when none
    int flgUnifont;              // 1 for a unifont
    int flgBigfont;              // 1 for a big font
    int flgExtBigfont;           // 1 for an Extended Big Font
    int flgFontInfo;             // 1 when entry 0 is the font information shape
    int ishxtype;                // shx_header_kind, 0 before the header is read
    int load_state;              // 0 not read, -1 begun or stopped by an error, 1 read to the end
    double charheight;           // character cell height in shape units
    double inv_charheight;       // 1 / charheight: the vector scale every shape starts with
    double extcharheight;        // Extended Big Font: character height of the sub-shape grid
    double extcharwidth;         // Extended Big Font: character width of the sub-shape grid
    int nshapes;                 // index entries kept
    std::vector<shape_index_entry> shape_index;          // nshapes entries
    std::vector<char> shape_names;                       // nshapes slots of SHAPE_NAME_SIZE bytes
    std::vector<std::vector<unsigned char>> shape_defs;  // byte code of each shape
    std::vector<unsigned char> shape_read;               // 1 when the entry's byte code was read
    std::vector<double> adv_x, min_x, min_y, max_x, max_y; // metrics in character heights
    double linefeed;             // pen y after shape 10, in character heights
    std::vector<int> number_lookup; // shape number -> first entry index, -1 (built after reading)
};

// Escape-code ranges of a big font: the lead bytes of its double-byte codes.
struct bigfont_range_record {
    int count;                   // ranges
    std::vector<int> start_codes; // first code of each range
    std::vector<int> end_codes;   // last code of each range (inclusive)
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

extern font_list_entry FontsList[MAX_FONTS];          // the fonts of the text pass; font_styles fills it
extern int font_list_count;                           // entries in use
extern bigfont_range_record bigfont_range_table[MAX_FONTS]; // one record per FontsList slot
extern long unifont_info_pos;                         // file position after a unifont's font name
extern int shx_eof_flag;                              // set by next_byte at the end of the file

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Clears one slot's loaded font (vectors freed, counts 0, companion -1) and its range record.
void clear_font_entry(int idx_fnt);
// Opens FontsList[idx_fnt].font_path and reads it. -1 when it cannot be opened, else read_font_file's result.
int load_font(int idx_fnt);
// Reads an open font file into the slot. 0 on success, nonzero on failure (shapes read so far stay).
int read_font_file(int idx_fnt, std::FILE *fp);
// Header, counts, index and font information. 0 or a failure.
int read_font_header_and_info(int idx_fnt, std::FILE *fp);
int read_SHX_header_block(int idx_fnt, std::FILE *fp);
int read_header_shapefile_type(int idx_fnt, std::FILE *fp);
int read_shape_counts(int idx_fnt, std::FILE *fp, int *count, int *ranges);
int read_shapes_index(int idx_fnt, std::FILE *fp, int count);
int read_bigfont_ranges(int idx_fnt, std::FILE *fp, int ranges);
int read_bigfont_index(int idx_fnt, std::FILE *fp, int count);
int process_bigfont_header_0(int idx_fnt, const unsigned char *data, int length);
int read_unifont_index(int idx_fnt, std::FILE *fp, int count);
int read_text_font_info_shx(int idx_fnt, std::FILE *fp);
// Entry k's name into its slot; its length loses the name's bytes. 0, or -2 when the file ends in the name.
int read_shape_name(int idx_fnt, std::FILE *fp, int k);
// Entry k's byte code. 0; -1 no memory; -2 the file ended inside it.
int get_shape_buf_shx(int idx_fnt, std::FILE *fp, int k);
// The next byte of the file; at its end 0, error 0 reported and shx_eof_flag set.
int next_byte(std::FILE *fp);
// Measures every shape of a loaded font into its metric arrays. Returns 0.
int measure_font_shapes(int idx_fnt);
// The reader's and interpreter's error report. Returns 1.
int report_shx_error(int code);
// Compares two texts ignoring ASCII letter case: 0 when equal, else -1 or 1.
int text_equal_nocase(const char *a, const char *b);
// Builds the slot's number_lookup from its index.
void build_shape_lookup(int idx_fnt);

#endif
