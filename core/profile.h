// INI profile layer: a current settings file and a current section, with typed reads and writes of single
// keys on them. Every settings file of the program goes through here; the INI engine underneath caches one
// file and writes it back whole at the flush points.
#ifndef PLANDOR_CORE_PROFILE_H
#define PLANDOR_CORE_PROFILE_H

constexpr int PROFILE_PATH_SIZE = 260;    // buffer of profile_file_path: at most 259 characters
constexpr int PROFILE_SECTION_SIZE = 288; // buffer of profile_section_name: at most 287 characters

// The layer's whole state. Changed only by profile_set_file and profile_set_section (and profile_reset).
extern char profile_file_path[PROFILE_PATH_SIZE];       // path of the current INI file
extern char profile_section_name[PROFILE_SECTION_SIZE]; // name of the current section ("plndr" by convention)

// Selects the current file. Changes of file are a flush point: pending writes of the previous file reach disk.
// A path of 260 characters or more selects no file (reads give their defaults, writes fail).
void profile_set_file(const char *path);
// Selects the current section of the current file.
void profile_set_section(const char *section_name);
// Writes the cached copy of the named file to disk (not necessarily the current file); 1 on success or nothing
// pending, 0 when the file could not be written.
int profile_flush(const char *path);
// Writes every pending change to disk; called at exit (also registered with atexit). 1 on success, 0 on failure.
int profile_flush_all();

// Reads key of the current section into result (at most size - 1 characters, always terminated). A missing
// key or an empty value leaves default_text in result; default_text may be result itself. Returns the number
// of characters read from the file, 0 for an empty value.
int profile_get_string(const char *key, const char *default_text, char *result, int size);
// profile_get_string with the decimal text of index as the key.
int profile_get_indexed_string(int index, const char *default_text, char *result, int size);
// The value as a signed decimal int (leading blanks, sign, digits up to the first other character); the
// default when the key is missing or empty; 0 when the value does not begin with a number.
int profile_get_int(const char *key, int default_value);
// profile_get_int with the decimal text of index as the key.
int profile_get_indexed_int(int index, int default_value);
// The value as a double, read whole and independently of the locale; the default when the key is missing,
// empty or not a number.
double profile_get_double(const char *key, double default_value);
// profile_get_double with the decimal text of index as the key.
double profile_get_indexed_double(int index, double default_value);

// Writes key=value into the current section; a null or empty value deletes the key. 1 on success, 0 when the
// key or value cannot be stored (line breaks, a key that would read back as a section or comment) or the
// file's folder does not exist.
int profile_put_string(const char *key, const char *value);
// profile_put_string with the decimal text of index as the key.
int profile_put_indexed_string(int index, const char *value);
// Writes the int in decimal ("%d").
int profile_put_int(const char *key, int value);
// profile_put_int with the decimal text of index as the key.
int profile_put_indexed_int(int index, int value);
// Writes the double with six decimals ("%lf"), independently of the locale.
int profile_put_double(const char *key, double value);

// Deletes the first section of that name, with all its lines, from the current file. 1 on success (also
// when there was no such section or no such file), 0 when no file is selected.
int profile_delete_section(const char *section_name);

// Flushes every pending change, forgets the cached file and clears the current file and section.
void profile_reset();

#endif
