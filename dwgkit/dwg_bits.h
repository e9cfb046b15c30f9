// dwgkit DWG bit streams: the reader of the packed values DWG objects and header variables are made of (bits,
// bit-coded shorts, longs and doubles, modular numbers, handle references, texts, colours), version-aware.
// Only dwgkit/*.cpp include this header.
#ifndef PLANDOR_DWGKIT_DWG_BITS_H
#define PLANDOR_DWGKIT_DWG_BITS_H

#include <cstddef>
#include <cstdint>
#include <string>

// The AC numbers of the versions the decoder knows.
constexpr int DWG_R13 = 1012;
constexpr int DWG_R14 = 1014;
constexpr int DWG_R2000 = 1015;
constexpr int DWG_R2004 = 1018;
constexpr int DWG_R2007 = 1021;
constexpr int DWG_R2010 = 1024;
constexpr int DWG_R2013 = 1027;
constexpr int DWG_R2018 = 1032;

// A bit stream on bytes the caller keeps: bits [bit, end) of data are readable. A read past end returns 0 and
// sets overrun; every later read returns 0 too, so a decoder checks overrun once per object.
struct dwg_bits {
    const unsigned char* data;         // first byte of the stream's buffer
    std::size_t end;                   // bits readable from data[0]
    std::size_t bit;                   // next bit to read
    int version;                       // AC number: which encodings apply
    bool overrun;                      // a read went past end
    bool utf16;                        // texts are TU (UTF-16): 2007 and later, the string stream
};

void dwg_bits_init(dwg_bits* b, const unsigned char* data, std::size_t bytes, int version);

unsigned dwg_b(dwg_bits* b);           // one bit
unsigned dwg_bb(dwg_bits* b);          // two bits
unsigned dwg_3b(dwg_bits* b);          // 1 to 3 bits, stopping at the first 0
unsigned dwg_rc(dwg_bits* b);          // a raw byte
unsigned dwg_rs(dwg_bits* b);          // a raw short, little-endian
std::uint32_t dwg_rl(dwg_bits* b);     // a raw long
double dwg_rd(dwg_bits* b);            // a raw double
int dwg_bs(dwg_bits* b);               // bit short (signed 16 bits)
std::int32_t dwg_bl(dwg_bits* b);      // bit long
std::uint64_t dwg_bll(dwg_bits* b);    // bit long long (a 3-bit length and that many bytes)
double dwg_bd(dwg_bits* b);            // bit double
double dwg_dd(dwg_bits* b, double def); // double with a default
std::uint64_t dwg_mc_unsigned(dwg_bits* b); // modular char without sign
std::int64_t dwg_mc(dwg_bits* b);      // modular char with sign
std::uint32_t dwg_ms(dwg_bits* b);     // modular short
int dwg_ot(dwg_bits* b);               // object type: BS, or from 2010 its bit pair form
double dwg_bt(dwg_bits* b);            // thickness: BD, or from R2000 a bit for 0
void dwg_be(dwg_bits* b, double* xyz); // extrusion: 3BD, or from R2000 a bit for (0, 0, 1)
void dwg_3bd(dwg_bits* b, double* xyz);
void dwg_2rd(dwg_bits* b, double* xy);
void dwg_3rd(dwg_bits* b, double* xyz);

// A handle reference: its code (2-5 absolute, 6, 8, 0xA, 0xC relative to ref) and the handle it names.
struct dwg_handle_ref {
    unsigned code;
    std::uint64_t value;               // the absolute handle (0 for a null reference)
};
dwg_handle_ref dwg_h(dwg_bits* b, std::uint64_t ref);
inline std::uint64_t dwg_hv(dwg_bits* b, std::uint64_t ref) { return dwg_h(b, ref).value; }

// A text: TV in the drawing's code page (bytes kept as they are), or TU (UTF-16) converted to UTF-8.
std::string dwg_t(dwg_bits* b);
// A colour: CMC (R13 to R2000 a bit short; from 2004 index, RGB and names) as an index (0-256; 256 by layer).
int dwg_cmc(dwg_bits* b);
// An entity colour: ENC from 2004 (index with flags, RGB, transparency), CMC before. *book is set when a
// colour book handle follows in the handle stream.
int dwg_enc(dwg_bits* b, bool* book);

#endif
