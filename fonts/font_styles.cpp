// Text styles, font list and font mapping. See font_styles.h.
//
// Design notes:
// - The font settings file is read through the profile layer; the file and section in force before are put
//   back afterwards, so the program's own settings file stays current for its callers.
// - A folder and a file name that do not fit a path buffer together are never joined (path_join refuses).
// - Without a front end to ask, a font found nowhere is skipped to the default font.
#include "fonts/font_styles.h"

#include <cstring>
#include <string>

#include "core/output.h"
#include "core/platform.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/utils.h"
#include "engine/drawing.h"
#include "engine/run.h"
#include "engine/summary.h"
#include "engine/temp_drawing.h"
#include "fonts/font_archive.h"
#include "fonts/shape_font.h"
#include "fonts/shape_interp.h"
#include "fonts/text_explode.h"

font_settings_rec font_settings = {0, 0, "simplex.shx", 0};
char font_search_paths[MAX_FONT_SEARCH_PATHS][PATH_SIZE];
int font_search_path_count = 0;
char szDefaultFont[PATH_SIZE];
char font_input_drawing[PATH_SIZE];
char font_pass_temp_drawing[PATH_SIZE];
int (*font_locate_hook)(void *owner, char *font_path, int silent) = nullptr;

namespace {

// Selects "glyphset.ini" and a section; the previous file and section come back with the destructor.
struct font_profile_scope {
    char file[PROFILE_PATH_SIZE];
    char section[PROFILE_SECTION_SIZE];
    explicit font_profile_scope(const char *section_name)
    {
        copy_bounded(file, profile_file_path, PROFILE_PATH_SIZE - 1);
        copy_bounded(section, profile_section_name, PROFILE_SECTION_SIZE - 1);
        char folder[PATH_SIZE], path[PATH_SIZE] = "";
        module_folder(folder, 0);
        path_join(folder, FONT_SETTINGS_FILE, path);
        profile_set_file(path);
        profile_set_section(section_name);
    }
    ~font_profile_scope()
    {
        profile_set_file(file);
        profile_set_section(section);
    }
};

bool has_extension(const char *name)
{
    char ext[PATH_SIZE];
    path_extension(name, ext);
    return ext[0] != '\0';
}

// name with ".shx" appended when it has no extension, into out.
void with_shx(const char *name, char *out)
{
    copy_bounded(out, name, PATH_SIZE - 1);
    if (!has_extension(out) && std::strlen(out) + 4 < PATH_SIZE)
        std::strcat(out, ".shx");
}

// Resolves a font by its own name (no mapping): the file, the search folders, then the user, silently.
void resolve_by_own_name(int index)
{
    font_list_entry &f = FontsList[index];
    char name[PATH_SIZE], file[PATH_SIZE];
    with_shx(f.font_name, name);
    if (file_exists(name)) {
        copy_bounded(f.font_path, name, PATH_SIZE - 1);
        return;
    }
    path_file_name(name, file);
    if (find_font_in_search_paths(file, f.font_path))
        return;
    copy_bounded(f.font_path, name, PATH_SIZE - 1);
    if (locate_font_file(nullptr, f.font_path, 1) != 0)
        copy_bounded(f.font_path, szDefaultFont, PATH_SIZE - 1);
}

// Pass 1 for one entry: 0 done, -1 the user cancelled the translation, 2 skip every later missing font.
int map_one_font(void *owner, int index, int *skip_all)
{
    font_list_entry &f = FontsList[index];
    char name[PATH_SIZE], mapped[PATH_SIZE], file[PATH_SIZE];
    // 1. The name and its kind.
    with_shx(f.font_name, name);
    if (has_extension(f.font_name)) {
        int ttf = path_has_extension(name, ".ttf"), pfb = path_has_extension(name, ".pfb");
        if (!font_settings.ReplaceTTFFonts) {
            if (!path_has_extension(name, ".shx")) {
                f.status = FONT_STATUS_UNUSABLE;
                return 0;
            }
        } else if (ttf) {
            f.status += 16;
        } else if (pfb) {
            f.status += 32;
        }
    }
    // 2. The mapping, the file itself, the folders.
    lookup_font_mapping(name, mapped, f.status >= 0 && (f.status & (16 | 32)) != 0);
    if (file_exists(mapped)) {
        copy_bounded(f.font_path, mapped, PATH_SIZE - 1);
        return 0;
    }
    path_file_name(mapped, file);
    if (find_font_in_search_paths(file, f.font_path))
        return 0;
    // 3. Not found.
    if (text_settings.MapUnfoundFontstoDefault || *skip_all) {
        copy_bounded(f.font_path, szDefaultFont, PATH_SIZE - 1);
        return 0;
    }
    copy_bounded(f.font_path, mapped, PATH_SIZE - 1);
    int answer = locate_font_file(owner, f.font_path, 0);
    if (answer == -1)
        return -1;
    if (answer == 0) {
        offer_font_mapping(owner, index);
        return 0;
    }
    if (answer == 2)
        *skip_all = 1;
    copy_bounded(f.font_path, szDefaultFont, PATH_SIZE - 1);
    return 0;
}

} // namespace

// The engine reaches the fonts only through these hooks: the fonts folder sits above it.
void fonts_install()
{
    font_hooks.free_font_list = free_font_list;
    font_hooks.check_text_styles = check_text_styles;
    font_hooks.set_text_drawing_version = set_text_drawing_version;
    font_hooks.map_style_fonts = map_style_fonts;
    font_hooks.load_fonts = load_fonts;
    font_hooks.prepare_fonts_for_drawing = prepare_fonts_for_drawing;
    font_hooks.explode_text = explode_text;
}

void init_font_tables()
{
    for (int i = 0; i < MAX_FONTS; i++)
        clear_font_entry(i);
    font_list_count = 0;
    std::memset(text_style_table, 0, sizeof text_style_table);
    text_style_count = 0;
    font_search_path_count = 0;
    font_settings = font_settings_rec{0, 0, "simplex.shx", 0};
    font_input_drawing[0] = font_pass_temp_drawing[0] = '\0';
    font_locate_hook = nullptr;
}

void free_font_list()
{
    for (int i = 0; i < font_list_count && i < MAX_FONTS; i++)
        clear_font_entry(i);
    font_list_count = 0;
}

void reset_font_state()
{
    text_drawing_version = TEXT_VERSION_AFTER_RESET;
    clear_stroke();
    shx_eof_flag = 0;
    font_pass_temp_drawing[0] = '\0';
    free_font_list();
    if (!shipped_file_path(DEFAULT_FONT_FILE, szDefaultFont))
        trace_printf("SEVERE WARNING: NO szDefaultFont==%s\n", szDefaultFont);
}

// 1 when the folder's last element is "~pdz": the shared temporary font folder that earlier versions listed
// in glyphset.ini. Such an entry is never searched: anyone could have filled that folder.
static int names_temp_font_folder(const char *folder)
{
    std::string text = folder;
    while (!text.empty() && path_is_separator(text.back()))
        text.pop_back();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); i++)
        if (path_is_separator(text[i]))
            start = i + 1;
    return text_equal_nocase(text.substr(start).c_str(), TEMP_FONT_FOLDER_NAME) == 0 ? 1 : 0;
}

void read_font_settings()
{
    font_profile_scope scope("Glyphex");
    font_settings.ReplaceTTFFonts = profile_get_int("ReplaceTTFFonts", font_settings.ReplaceTTFFonts);
    Segments = profile_get_int("Segments", 12);
    profile_set_section("SearchPaths");
    font_search_path_count = 0;
    for (int i = 0; i < MAX_FONT_SEARCH_PATHS; i++) {
        char value[PATH_SIZE] = "";
        profile_get_indexed_string(i, "", value, PATH_SIZE - 1);
        if (value[0] == '\0' || names_temp_font_folder(value))
            continue;
        path_add_backslash(value);
        copy_bounded(font_search_paths[font_search_path_count++], value, PATH_SIZE - 1);
    }
}

void read_font_mapping_settings()
{
    font_profile_scope scope("Plndr");
    font_settings.PreExtractText = profile_get_int("PreExtractText", font_settings.PreExtractText);
    profile_set_section("Glyphex");
    font_settings.TTFUserDefinedMapping = profile_get_int("TTFUserDefinedMapping", font_settings.TTFUserDefinedMapping);
    profile_get_string("TTFFixedMapping", font_settings.TTFFixedMapping, font_settings.TTFFixedMapping, PATH_SIZE);
    char value[PATH_SIZE] = "";
    if (profile_get_string("DefaultFont", "", value, PATH_SIZE) == 0 || value[0] == '\0')
        return;
    char path[PATH_SIZE] = "";
    if (value[1] == ':' || value[1] == '\\' || path_is_absolute(value)) {
        copy_bounded(path, value, PATH_SIZE - 1);
    } else {
        shipped_file_path(value, path);
    }
    if (path[0] && file_exists(path))
        copy_bounded(szDefaultFont, path, PATH_SIZE - 1);
    else
        trace_printf("WARNING: not found DefaultFont==%s\n", path);
}

int prepare_fonts_for_drawing(const char *input_path, char *temp_path, int options)
{
    // 1. Settings and the standard fonts.
    reset_font_state();
    read_font_settings();
    read_font_mapping_settings();
    char archive[PATH_SIZE];
    if (shipped_file_path(STANDARD_FONT_ARCHIVE, archive))
        unpack_standard_fonts(archive);
    else
        trace_printf("No standard-font archive %s\n", archive);
    // Without the default font beside the program, the archive's copy serves; with neither there is no
    // font to draw any text with.
    if (!file_exists(szDefaultFont) && temp_font_folder[0]) {
        char unpacked[PATH_SIZE];
        if (path_join(temp_font_folder, DEFAULT_FONT_FILE, unpacked) && file_exists(unpacked))
            copy_bounded(szDefaultFont, unpacked, PATH_SIZE - 1);
    }
    if (!file_exists(szDefaultFont))
        return -2;
    summary_hooks.rebuild_text_styles = rebuild_text_styles;
    // 2. The drawing.
    copy_bounded(font_input_drawing, input_path, PATH_SIZE - 1);
    if (!file_exists(input_path))
        return -1;
    char option_text[64];
    std::snprintf(option_text, sizeof option_text, font_settings.PreExtractText ? "/EXTRACTTEXT /X=%d" : "/X=%d",
                  options);
    std::strcat(option_text, " /AUDIT /PURGE");
    char name[PATH_SIZE];
    path_file_name(temp_path, name);
    int made = convert_to_temp(input_path, temp_path, name, option_text, 2000);
    // A plain copy of the drawing whose plain copy is open is that copy's twin: the open copy and its index
    // serve the text pass instead of a third copy.
    if (made != 0 || !note_plain_copy_alias(input_path, temp_path))
        close_drawing();
    if (made < 0)
        return -1;
    copy_bounded(font_pass_temp_drawing, temp_path, PATH_SIZE - 1);
    return 1;
}

int rebuild_text_styles()
{
    free_font_list();
    text_style_count = build_text_style_table();
    return text_style_count;
}

int add_font_to_list(const char *font_file, int kind)
{
    char name[PATH_SIZE];
    path_file_name(font_file, name);
    for (int i = 0; i < font_list_count; i++) {
        if (text_equal_nocase(FontsList[i].font_name, name) != 0)
            continue;
        if (FontsList[i].status == 2 && kind == 0)
            FontsList[i].status = 4;
        return i;
    }
    if (font_list_count >= MAX_FONTS)
        return 0;
    int i = font_list_count++;
    clear_font_entry(i);
    copy_bounded(FontsList[i].font_name, name, PATH_SIZE - 1);
    FontsList[i].status = kind == 8 ? 2 : kind;
    FontsList[i].flgBigfont = FontsList[i].status == FONT_STATUS_BIG ? 1 : 0;
    return i;
}

int build_text_style_table()
{
    std::memset(text_style_table, 0, sizeof text_style_table);
    if (dwghandle == nullptr)
        return -1;
    long n = dwgkit_style_count(dwghandle);
    if (n <= 0)
        return -1;
    if (n > MAX_TEXT_STYLES)
        n = MAX_TEXT_STYLES;
    dwgkit_style_rec &record = table_record_buffer->style;
    dwgkit_style_rewind(dwghandle);
    int filled = 0;
    for (long i = 0; i < n; i++) {
        if (!dwgkit_style_next(dwghandle, &record))
            break;
        text_style_entry &e = text_style_table[filled++];
        e = text_style_entry{};
        copy_bounded(e.style_name, record.name, STYLE_NAME_SIZE - 1);
        e.style_flag4 = (record.flags & 4) ? 1 : 0;
        e.style_handle = record.handle;
        if (record.bigfont_file[0]) {
            copy_bounded(e.bigfont_file, record.bigfont_file, PATH_SIZE - 1);
            e.big_font = add_font_to_list(record.bigfont_file, FONT_STATUS_BIG);
            e.has_bigfont = 128;
        }
        copy_bounded(e.font_file, record.font_file, PATH_SIZE - 1);
        e.style_height = record.fixed_height;
        e.style_width_factor = record.width_factor;
        e.style_oblique = record.oblique;
        int kind = e.has_bigfont ? 8 : e.style_flag4 ? 1 : 0;
        e.main_font = add_font_to_list(record.font_file, kind);
        if (e.style_flag4)
            copy_bounded(e.style_name, "x_dum_x", STYLE_NAME_SIZE - 1);
    }
    return filled > 0 ? filled : -1;
}

void check_text_styles()
{
    if (text_style_count < 1)
        trace_printf("NO Text/Shape Fonts to translate\n");
}

int map_style_fonts(void *owner)
{
    // Pass 1: every font by its mapping, its name and the folders.
    int skip_all = 0;
    for (int i = 0; i < font_list_count; i++)
        if (map_one_font(owner, i, &skip_all) == -1)
            return -1;
    // Pass 2: main fonts of big-font styles by their own names.
    int styles = text_style_count > MAX_TEXT_STYLES ? MAX_TEXT_STYLES : text_style_count;
    for (int i = 0; i < font_list_count; i++) {
        if (FontsList[i].status != 2 && FontsList[i].status != FONT_STATUS_UNUSABLE)
            continue;
        FontsList[i].status = FONT_STATUS_UNUSABLE;
        for (int s = 0; s < styles; s++) {
            const text_style_entry &e = text_style_table[s];
            if (e.has_bigfont != 128 || e.main_font != i || FontsList[e.big_font].status == FONT_STATUS_UNUSABLE)
                continue;
            FontsList[i].status = 2;
            resolve_by_own_name(i);
            break;
        }
    }
    // Pass 3: the companions of big fonts.
    for (int i = 0; i < font_list_count; i++) {
        if (!FontsList[i].flgBigfont)
            continue;
        for (int s = 0; s < styles; s++) {
            const text_style_entry &e = text_style_table[s];
            if (e.has_bigfont != 128 || e.big_font != i)
                continue;
            FontsList[i].companion = e.main_font;
            if (e.main_font != i && !file_exists(FontsList[e.main_font].font_path))
                resolve_by_own_name(e.main_font);
            break;
        }
    }
    for (int i = 0; i < font_list_count; i++)
        if (FontsList[i].status != FONT_STATUS_UNUSABLE)
            return 0;
    return -1;
}

void load_fonts()
{
    font_engine_phase = 2;
    for (int i = 0; i < font_list_count; i++)
        if (FontsList[i].status != FONT_STATUS_UNUSABLE)
            load_font(i);
    for (int i = 0; i < font_list_count; i++) {
        int c = FontsList[i].companion;
        if (FontsList[i].status != FONT_STATUS_UNUSABLE && FontsList[i].flgBigfont && c >= 0 &&
            c < font_list_count && FontsList[c].load_state == 0 && FontsList[c].font_path[0])
            load_font(c);
    }
    for (int i = 0; i < font_list_count; i++)
        if (FontsList[i].status != FONT_STATUS_UNUSABLE || FontsList[i].load_state != 0)
            measure_font_shapes(i);
    font_engine_phase = 3;
}

int locate_font_file(void *owner, char *font_path, int silent)
{
    if (font_locate_hook == nullptr)
        return silent ? -1 : 1;
    return font_locate_hook(owner, font_path, silent);
}

void offer_font_mapping(void *owner, int index)
{
    char requested[PATH_SIZE], picked[PATH_SIZE];
    with_shx(FontsList[index].font_name, requested);
    path_file_name(FontsList[index].font_path, picked);
    if (text_equal_nocase(requested, picked) == 0)
        return;
    char question[2 * PATH_SIZE + 64];
    std::snprintf(question, sizeof question, "Use mapping of %s = %s in future?", requested, picked);
    if (!platform_ask_yes_no(owner, question, "Future font mapping", 1))
        return;
    font_profile_scope scope("MapFonts");
    profile_put_string(requested, picked);
}

void lookup_font_mapping(const char *font_name, char *out, int truetype)
{
    char value[PATH_SIZE] = "";
    {
        font_profile_scope scope("MapFonts");
        profile_get_string(font_name, "", value, PATH_SIZE);
    }
    if (value[0])
        copy_bounded(out, value, PATH_SIZE - 1);
    else if (truetype && !font_settings.TTFUserDefinedMapping)
        copy_bounded(out, font_settings.TTFFixedMapping, PATH_SIZE - 1);
    else
        copy_bounded(out, font_name, PATH_SIZE - 1);
}

int find_font_in_search_paths(const char *name, char *out)
{
    char path[PATH_SIZE];
    if (font_input_drawing[0]) {
        char folder[PATH_SIZE];
        path_folder(font_input_drawing, folder);
        if (folder[0]) {
            path_add_backslash(folder);
            if (path_join(folder, name, path) && file_exists(path)) {
                copy_bounded(out, path, PATH_SIZE - 1);
                return 1;
            }
        }
    }
    for (int i = 0; i < font_search_path_count; i++) {
        if (path_join(font_search_paths[i], name, path) && file_exists(path)) {
            copy_bounded(out, path, PATH_SIZE - 1);
            return 1;
        }
    }
    return 0;
}

int search_path_listed(const char *folder)
{
    char wanted[PATH_SIZE];
    copy_bounded(wanted, folder, PATH_SIZE - 2);
    path_add_backslash(wanted);
    for (int i = 0; i < font_search_path_count; i++)
        if (text_equal_nocase(font_search_paths[i], wanted) == 0)
            return 1;
    return 0;
}

void add_font_search_path(const char *folder)
{
    char wanted[PATH_SIZE];
    copy_bounded(wanted, folder, PATH_SIZE - 2);
    path_add_backslash(wanted);
    font_profile_scope scope("SearchPaths");
    int free_key = -1;
    for (int i = 0; i < MAX_FONT_SEARCH_PATHS; i++) {
        char value[PATH_SIZE] = "";
        profile_get_indexed_string(i, "", value, PATH_SIZE - 1);
        if (value[0] == '\0') {
            if (free_key < 0)
                free_key = i;
            continue;
        }
        path_add_backslash(value);
        if (text_equal_nocase(value, wanted) == 0)
            return;
    }
    if (free_key < 0)
        return;
    profile_put_indexed_string(free_key, wanted);
    if (font_search_path_count < MAX_FONT_SEARCH_PATHS && !search_path_listed(wanted))
        copy_bounded(font_search_paths[font_search_path_count++], wanted, PATH_SIZE - 1);
}

void list_run_font_search_path(const char *folder)
{
    char wanted[PATH_SIZE];
    copy_bounded(wanted, folder, PATH_SIZE - 2);
    path_add_backslash(wanted);
    if (font_search_path_count < MAX_FONT_SEARCH_PATHS && !search_path_listed(wanted))
        copy_bounded(font_search_paths[font_search_path_count++], wanted, PATH_SIZE - 1);
}

void unlist_run_font_search_path(const char *folder)
{
    char wanted[PATH_SIZE];
    copy_bounded(wanted, folder, PATH_SIZE - 2);
    path_add_backslash(wanted);
    int kept = 0;
    for (int i = 0; i < font_search_path_count; i++)
        if (text_equal_nocase(font_search_paths[i], wanted) != 0)
            copy_bounded(font_search_paths[kept++], font_search_paths[i], PATH_SIZE - 1);
    font_search_path_count = kept;
}

void remove_font_search_path(const char *folder)
{
    char wanted[PATH_SIZE];
    copy_bounded(wanted, folder, PATH_SIZE - 2);
    path_add_backslash(wanted);
    {
        font_profile_scope scope("SearchPaths");
        for (int i = 0; i < MAX_FONT_SEARCH_PATHS; i++) {
            char value[PATH_SIZE] = "";
            profile_get_indexed_string(i, "", value, PATH_SIZE - 1);
            if (value[0] == '\0')
                continue;
            path_add_backslash(value);
            if (text_equal_nocase(value, wanted) == 0)
                profile_put_indexed_string(i, "");
        }
        profile_flush(profile_file_path);
    }
    int kept = 0;
    for (int i = 0; i < font_search_path_count; i++)
        if (text_equal_nocase(font_search_paths[i], wanted) != 0)
            copy_bounded(font_search_paths[kept++], font_search_paths[i], PATH_SIZE - 1);
    font_search_path_count = kept;
}
