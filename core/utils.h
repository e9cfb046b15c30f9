// File, path and text utilities: paths (both '\' and '/' accepted as separators, built with the native
// one), files and folders, small text helpers, numbers and clocks. Path functions work in place on caller
// buffers of PATH_SIZE (260) bytes and never write beyond them. Implemented in paths.cpp, files.cpp, text.cpp.
#ifndef PLANDOR_CORE_UTILS_H
#define PLANDOR_CORE_UTILS_H

#include <cstdint>
#include <cstdio>

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int STRING_PROGRAM_NAME = 10;          // "Plandor"
constexpr int STRING_FOLDER_NOT_WRITABLE = 177;  // "Error: Unable to write to directory %s"
constexpr int STRING_CDROM_OUTPUT = 200;         // "Error: Cannot write to file on CD Rom drive (%s)"
constexpr int STRING_NO_VIEWER = 203;            // "No Shapefile viewer application found. ..."
constexpr int FILTER_STRING_SIZE = 1025;         // load_filter_string's buffer: 1023 characters + two NULs
constexpr int DATE_TIME_TEXT_SIZE = 26;          // date_time_text: 24 characters, the line feed and the NUL
constexpr char TEMP_FONT_FOLDER_NAME[] = "~pdz"; // the only folder delete_folder_files empties

// ---------------------------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------------------------

// 1 when c is a folder separator ('\' or '/').
int path_is_separator(char c);
// The extension of the last path element with its dot ("" when there is none).
void path_extension(const char *path, char *result);
// 1 when the path's extension equals extension (with or without its dot), letter case ignored; 1 also when
// both are empty.
int path_has_extension(const char *path, const char *extension);
// File name and extension (what follows the last separator or the drive's colon).
void path_file_name(const char *path, char *result);
// File name without extension.
void path_base_name(const char *path, char *result);
// An existing folder: the path itself with a trailing separator; otherwise its drive and folder, ending
// with the separator ("" when the path has none).
void path_folder(const char *path, char *result);
// Appends the native separator unless the path is empty or already ends with '\' or '/'.
void path_add_backslash(char *path);
// Replaces the extension of the last path element (extension with or without its dot); an empty extension
// removes it with its dot; a path without one gets the dot and the extension appended.
void path_change_extension(char *path, const char *extension);
// Replaces what follows the last separator by file_name; a path without separator is replaced whole.
void path_replace_file_name(char *path, const char *file_name);
// 1 for "X:...", "\\..." (UNC) and, on POSIX, "/..."; 0 for an empty or relative path.
int path_is_absolute(const char *path);
// Joins folder and name into result (PATH_SIZE), adding the native separator between them when needed.
// 1 on success, 0 when the result would not fit (result "").
int path_join(const char *folder, const char *name, char *result);
// Gives path the extension "def"; when that file does not exist, path becomes folder + its file name.
// Returns 1 when the final path exists.
int find_file_default_ext(char *path, const char *folder);
// The program's folder with a trailing separator into result (PATH_SIZE): mode 2 the folder of the path
// already in result; any other mode the program's (PLANDOR_HOME overrides).
void module_folder(char *result, int mode);
// One of the files shipped with the program (the font archive, the default font, "PDR_TEXT.DEF") into
// result (PATH_SIZE): in the data folder (the program folder, or PLANDOR_HOME) when it is there, else beside
// the program itself. 1 when found; 0 when in neither (result then names it in the data folder).
int shipped_file_path(const char *name, char *result);
// The current folder of the open-file dialog, copied to result (PATH_SIZE) when the answer is not empty.
void dialog_folder_path(void *dialog, char *result);

// ---------------------------------------------------------------------------------------------------------
// Files and folders
// ---------------------------------------------------------------------------------------------------------

// 1 when the path names an existing file that is not a folder.
int file_exists(const char *path);
// file_exists under its second name.
int file_present(const char *path);
// 1 when the path names an existing folder.
int is_directory(const char *path);
// 0 for an empty path or an existing folder, or after creating the folder (last level only); -1 when it
// cannot be created.
int make_folder(const char *path);
// Length of the file in bytes; 0 when it cannot be read.
int64_t file_size(const char *path);
// 1 when a new file can be created in the folder of path (a uniquely named probe, created exclusively and
// deleted again; no existing file is touched). Otherwise shows string 177 with the path as an error box
// and returns 0.
int folder_is_writable(const char *path);
// 0 when the output would be written to a CD-ROM drive (string 200, beep only) or its folder is not
// writable; 1 otherwise.
int check_output_folder(const char *output_path);
// The folder for temporary files into result (PATH_SIZE, trailing separator): the profile key `TmpDir` of
// the current profile section when set and writable, else the system's temporary folder, else the fallback
// folder. Never changes the current folder. 1 when a folder was found.
int temp_folder(const char *fallback_folder, char *result);
// Deletes every file of folder, then the folder (a subfolder stays, and so does a folder that is not empty).
// Refuses (returns 0) roots, and any folder whose last element is not "~pdz". 1 when the folder was handled.
int delete_folder_files(const char *folder);
// Closes old_file when given, then opens path. On failure shows the text of message_id filled with path,
// followed by the system's text for the error ("%s%s\n"), through the error display with show, and
// returns null.
std::FILE *fopen_or_report(const char *path, const char *mode, int message_id, std::FILE *old_file, int show);
// fopen_or_report with *slot as the old file and show set when level >= 2; stores the result in *slot.
// 0 when the file opened, failure_value otherwise.
int fopen_checked(std::FILE **slot, const char *path, const char *mode, int message_id, int failure_value,
                  int level);

// ---------------------------------------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------------------------------------

// Removes from the end every character that belongs to set.
void trim_trailing_chars(char *text, const char *set);
// trim_trailing_chars with the set " ".
void trim_trailing_blanks(char *text);
// Removes from the start every character that belongs to set; the rest moves to the front.
void trim_leading_chars(char *text, const char *set);
// Trailing, then leading.
void trim_chars(char *text, const char *set);
// 1 when the text is null, empty or holds only blanks.
int is_blank(const char *text);
// Copies at most n characters of source and always terminates (destination holds n + 1 bytes).
void copy_bounded(char *destination, const char *source, int n);
// Loads string string_id (when not 0; at most 1023 characters) into buffer (FILTER_STRING_SIZE bytes) and
// turns it into a double-NUL list (see filter_string_from_text).
void load_filter_string(char *buffer, int string_id);
// Copies text (at most 1023 characters) to buffer (FILTER_STRING_SIZE bytes), every "|" turned into a NUL,
// and ends the list with two NULs.
void filter_string_from_text(char *buffer, const char *text);
// The code point of a "\U+XXXX" escape (U in either case) at the start of text; 0 when there is none.
int parse_unicode_escape(const char *text);
// 1 for 0-9, a-f, A-F.
int is_hex_digit(int c);
// The digit's value; 0 for any other character.
int hex_digit_value(int c);
// Rewrites the number in text (size bytes) with n decimals; with trim, drops trailing zeros, and when only
// the point remains, keep_zero leaves one 0 after it, otherwise the point goes. A result that would not fit
// in size leaves text as it was and returns 0; 1 on success.
int format_double_trimmed(char *text, int size, int n, int trim, int keep_zero);

// ---------------------------------------------------------------------------------------------------------
// Numbers and time
// ---------------------------------------------------------------------------------------------------------

// Milliseconds of a steady clock (64-bit, never goes back); a translation is timed by a difference.
int64_t millisecond_clock();
// The local date and time in the asctime form (24 characters and a line feed) into buffer
// (DATE_TIME_TEXT_SIZE bytes).
void date_time_text(char *buffer);
// Exchanges two ints.
void swap_int(int *a, int *b);
// Greatest common divisor (non-negative); gcd(a, 0) = |a|; gcd(0, 0) = 0.
int gcd_int(int a, int b);
// Least common multiple (non-negative); 0 when either is 0 or the result does not fit in an int.
int lcm_int(int a, int b);
// 2010: the year of the banner and the log header.
int banner_year();

#endif
