// Standard-font archive: the program's standard shape fonts, carried in the ZIP archive "stdfonts.gfz",
// unpacked through libzip into a temporary font folder that the font mapping searches.
#ifndef PLANDOR_FONTS_FONT_ARCHIVE_H
#define PLANDOR_FONTS_FONT_ARCHIVE_H

#include "core/types.h"

constexpr int ARCHIVE_LIST = 0;       // unzip_archive: count the members
constexpr int ARCHIVE_EXTRACT = 1;    // unzip_archive: write the members into the folder
constexpr int RUN_ERROR_UNZIP = -54;  // last_run_error: the archive could not be read

extern char temp_font_folder[PATH_SIZE]; // "~pdz" in this process's private temporary folder, "" before the first text pass
extern int archive_member_count;         // members with a non-zero size found by the first listing
extern int archive_first_listing;        // 1 while the first listing runs

// Makes the folder, lists the archive and extracts it there. -1 when the listing failed, else 0.
int unpack_standard_fonts(const char *archive_path);
// Makes temp_font_folder anew (private to this process) and lists it among this run's font search folders.
void make_temp_font_folder();
// At shutdown: empties and removes the folder and takes it out of the search folders.
void remove_temp_font_folder();
// Lists (ARCHIVE_LIST) or extracts (ARCHIVE_EXTRACT) the archive into folder. 0 on success, else nonzero
// (message shown, last_run_error -54).
int unzip_archive(int mode, const char *archive_path, const char *folder);

#endif
