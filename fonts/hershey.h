// Hershey stroke fonts (the ".jhf" text format) turned into a compiled shapes file that the shape-font
// reader loads, so that a free stroke font can stand in for the standard fonts.
#ifndef PLANDOR_FONTS_HERSHEY_H
#define PLANDOR_FONTS_HERSHEY_H

#include <string>
#include <vector>

constexpr int HERSHEY_BASELINE = 9;    // Hershey y of the baseline (y grows downwards)
constexpr int HERSHEY_ABOVE = 21;      // cap height in Hershey units: the font's character cell
constexpr int HERSHEY_BELOW = 7;       // descent below the baseline

// The acknowledgement that travels with every converted font (its font information name).
extern const char hershey_acknowledgement[];

// Converts the glyphs of a ".jhf" text into a shapes file; glyph i gets the code first_code + i, and a line
// feed shape 10 is added. The file's bytes, empty when the text holds no glyph.
std::vector<unsigned char> hershey_to_shape_file(const std::string &jhf, int first_code);

#endif
