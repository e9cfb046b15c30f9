// Standard-font archive. See font_archive.h.
//
// Design notes:
// - The archive is outside input: a member is written under its own file name only (no folder part), so
//   no name such as "../x" or an absolute path can write outside the font folder; folders are skipped.
// - Existing files are overwritten, as the folder is refilled before every text pass.
#include "fonts/font_archive.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <zip.h>

#include "core/output.h"
#include "core/platform.h"
#include "core/utils.h"
#include "engine/run.h"
#include "engine/temp_drawing.h"
#include "fonts/font_styles.h"

char temp_font_folder[PATH_SIZE] = "";
int archive_member_count = 0;
int archive_first_listing = 0;

namespace {

// Writes one member into folder under its file name. 1 written or skipped, 0 on a read or write failure.
int extract_member(zip_t *archive, zip_uint64_t index, const zip_stat_t &st, const char *folder)
{
    char name[PATH_SIZE];
    path_file_name(st.name, name);
    if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return 1;
    char path[PATH_SIZE];
    if (!path_join(folder, name, path))
        return 1;
    zip_file_t *member = zip_fopen_index(archive, index, 0);
    if (member == nullptr)
        return 0;
    std::FILE *out = platform_fopen(path, "wb");
    int ok = out != nullptr;
    std::vector<char> buffer(65536);
    while (ok) {
        zip_int64_t got = zip_fread(member, buffer.data(), buffer.size());
        if (got < 0)
            ok = 0;
        if (got <= 0)
            break;
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got))
            ok = 0;
    }
    if (out && std::fclose(out) != 0)
        ok = 0;
    zip_fclose(member);
    return ok;
}

} // namespace

int unzip_archive(int mode, const char *archive_path, const char *folder)
{
    int error = 0;
    zip_t *archive = zip_open(archive_path, ZIP_RDONLY, &error);
    int result = archive ? 0 : 1;
    if (archive) {
        zip_int64_t n = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < n && result == 0; i++) {
            zip_stat_t st;
            if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
                result = 1;
                break;
            }
            int is_folder = st.name[0] && st.name[std::strlen(st.name) - 1] == '/';
            if (mode == ARCHIVE_LIST) {
                if (archive_first_listing && !is_folder && (st.valid & ZIP_STAT_SIZE) && st.size > 0)
                    archive_member_count++;
            } else if (!is_folder && !extract_member(archive, static_cast<zip_uint64_t>(i), st, folder)) {
                result = 1;
            }
        }
        zip_discard(archive);
    }
    if (result != 0) {
        trace_printf("Error unzipping...\n");
        char text[PATH_SIZE + 32];
        std::snprintf(text, sizeof text, "Error unzipping (%s)", archive_path);
        platform_message_box(nullptr, text, "", PLATFORM_MB_OK, 0);
        last_run_error = RUN_ERROR_UNZIP;
    }
    return result;
}

// The folder is "~pdz" inside this process's private folder of copies: a fixed "<temp>/~pdz" would be
// shared by concurrent runs (each refilling it under the others' feet) and open to a planted link or to
// fonts planted by another user. The folder is made anew, must be a real folder of ours closed to others,
// and is listed among this run's search folders only: glyphset.ini is shared by every run of the program
// and keeps the user's own folders alone.
void make_temp_font_folder()
{
    char folder[PATH_SIZE];
    if (temp_font_folder[0])
        remove_temp_font_folder();
    temp_font_folder[0] = '\0';
    if (!temp_drawing_folder(folder, PATH_SIZE) || !path_join(folder, TEMP_FONT_FOLDER_NAME, temp_font_folder)) {
        temp_font_folder[0] = '\0';
        return;
    }
    delete_folder_files(temp_font_folder);
    std::error_code error;
    if (platform_make_folder(temp_font_folder) == 1)
        std::filesystem::permissions(temp_font_folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    if (!platform_folder_is_private(temp_font_folder)) {
        trace_printf("The temporary font folder %s cannot be made for this run alone\n", temp_font_folder);
        temp_font_folder[0] = '\0';
        return;
    }
    path_add_backslash(temp_font_folder);
    list_run_font_search_path(temp_font_folder);
}

void remove_temp_font_folder()
{
    if (std::strlen(temp_font_folder) < 3)
        return;
    char folder[PATH_SIZE];
    copy_bounded(folder, temp_font_folder, PATH_SIZE - 1);
    size_t n = std::strlen(folder);
    if (n > 0 && path_is_separator(folder[n - 1]))
        folder[n - 1] = '\0';
    delete_folder_files(folder);
    unlist_run_font_search_path(temp_font_folder);
}

int unpack_standard_fonts(const char *archive_path)
{
    make_temp_font_folder();
    archive_member_count = 0;
    archive_first_listing = 1;
    int listed = unzip_archive(ARCHIVE_LIST, archive_path, nullptr);
    archive_first_listing = 0;
    if (listed != 0)
        return -1;
    if (archive_member_count > 0 && temp_font_folder[0]) {
        unzip_archive(ARCHIVE_EXTRACT, archive_path, temp_font_folder);
        unzip_archive(ARCHIVE_LIST, archive_path, nullptr);
    } else {
        trace_printf("Error No SHX Fonts found\n");
    }
    return 0;
}
