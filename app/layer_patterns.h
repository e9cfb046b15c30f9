// Layer name patterns and number range lists of the filters: the list of layer names and DOS-style patterns
// that batch switches and layer list files give ("Main*", "Ma?nA"), matching them against the drawing's
// layers, and the parser and formatter of number ranges such as 1,3,5-9 (pens).
#ifndef PLANDOR_APP_LAYER_PATTERNS_H
#define PLANDOR_APP_LAYER_PATTERNS_H

#include <cstdio>
#include <string>
#include <vector>

#include "engine/layers.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int PATTERN_LINE_SIZE = 1024;       // a layer list file line: at most 1023 characters

// Modes of apply_layer_patterns.
enum layer_pattern_mode : int {
    PATTERNS_ONLY_THESE = 0,     // matching layers are translated, all others not
    PATTERNS_ALL_BUT_THESE = 1,  // matching layers are not translated, all others keep their flag
};

// ---------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------

// One name or pattern. kind: 0 a plain name; -1 holds '?' and does not end with '*'; n (the text's length)
// ends with '*' and holds no '?'; -n ends with '*' and holds '?'.
struct layer_pattern_rec {
    int kind;
    std::string text;
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state
// ---------------------------------------------------------------------------------------------------------

// The patterns in the order they were added; freed by free_layer_patterns (each batch command, resets).
extern std::vector<layer_pattern_rec> layer_pattern_list;

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Removes every blank of text in place.
void strip_spaces(char *text);
// Parses a range list (blanks ignored) into flags[0..n-1] for the numbers first..first+n-1, clearing them
// first. 1 on success; 0 when a number is missing or out of range (the flags are then partly set, so a
// caller that must not lose its selection parses into a copy).
int parse_number_ranges(const char *text, int *flags, int n, int first);
// Writes the set flags as a range list ("1,2,4", "5-9") into out (size bytes, cut to fit).
void format_number_ranges(char *out, int size, const int *flags, int n, int first);

// Adds a name or pattern (blanks and double quotes trimmed from both ends); an empty text or one already
// listed (letter case ignored) is skipped. 1 when added.
int add_layer_pattern(const char *text);
// Empties the pattern list.
void free_layer_patterns();
// Reads one line (up to a line feed, CR of a CR LF dropped) of at most 1023 characters into line
// (PATTERN_LINE_SIZE bytes); the rest of a longer line is passed over. Its length, or -1 at end of file.
int read_pattern_line(std::FILE *file, char *line);
// Adds every non-empty line of the layer list file; nothing when it cannot be opened. With the filter log
// setting on, the patterns go to the log under a heading for UseLayersList. 1 when the file was read.
int read_layer_pattern_file(const char *path);

// 1 when the layer name matches the pattern (letter case ignored).
int layer_pattern_matches(const layer_pattern_rec &pattern, const char *layer_name);
// Sets the translate flags of the layers from the pattern list in the mode, then logs the "Layers Filter"
// table of every layer.
void apply_layer_patterns(layer_rec *layers, int count, int mode);

#endif
