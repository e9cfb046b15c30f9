// The program's manual (see help.h).
#include "app/help.h"

#include <cstring>
#include <string>

#include "core/output.h"
#include "core/platform.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/types.h"
#include "core/utils.h"

int help_context_id = 0;
int html_help_failed = 0;
int html_help_worked = 0;
help_backend help_backend_in_force = {};

namespace {

struct topic_page {
    int context;
    const char *page;
};

// One page of the manual per window and dialog.
const topic_page topic_pages[] = {
    {HELP_CONTEXT_3D, "main_window.html"},
    {HELP_CONTEXT_FILTERS, "filters.html"},
    {HELP_CONTEXT_SETTINGS, "settings.html"},
    {HELP_CONTEXT_ENTITIES_POINTS, "entities_points.html"},
    {HELP_CONTEXT_ENTITIES_LINES, "entities_lines.html"},
    {HELP_CONTEXT_ENTITIES_POLYGONS, "entities_polygons.html"},
    {HELP_CONTEXT_ENTITIES_MULTIPATCH, "entities_multipatch.html"},
    {HELP_CONTEXT_ENTITIES_TEXT, "entities_text.html"},
    {HELP_CONTEXT_ATTRIBUTES_POINTS, "attributes_points.html"},
    {HELP_CONTEXT_ATTRIBUTES_TEXT, "text_attributes.html"},
    {HELP_CONTEXT_ATTRIBUTES_LINES, "attributes_lines.html"},
    {HELP_CONTEXT_ATTRIBUTES_POLYGONS, "attributes_polygons.html"},
    {HELP_CONTEXT_ATTRIBUTES_MULTIPATCH, "attributes_multipatch.html"},
};

int ends_with_nocase(const std::string &text, const char *suffix)
{
    size_t n = std::strlen(suffix);
    if (text.size() < n)
        return 0;
    for (size_t i = 0; i < n; ++i) {
        char a = text[text.size() - n + i], b = suffix[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != b)
            return 0;
    }
    return 1;
}

int is_pdf(const char *path)
{
    return ends_with_nocase(path, ".pdf");
}

int call_display(const char *path)
{
    return help_backend_in_force.html_display != nullptr ? help_backend_in_force.html_display(path) : 0;
}

} // namespace

void help_reset()
{
    help_context_id = 0;
    html_help_failed = 0;
    html_help_worked = 0;
    help_backend_in_force = {};
}

void help_file_path_from(const char *help_path, const char *program_folder, char *result)
{
    std::string setting = help_path != nullptr ? help_path : "";
    if (setting.size() > 4) {
        std::string candidate = setting;
        if (!ends_with_nocase(candidate, ".chm") && !ends_with_nocase(candidate, ".hlp") &&
            !ends_with_nocase(candidate, ".pdf")) {
            char last = candidate.back();
            if (last != '\\' && last != '/')
                candidate.push_back(PLATFORM_SEPARATOR);
            candidate += HELP_FILE_NAME;
        }
        if (candidate.size() < static_cast<size_t>(PATH_SIZE) && file_exists(candidate.c_str())) {
            copy_bounded(result, candidate.c_str(), PATH_SIZE - 1);
            return;
        }
    }
    if (!path_join(program_folder, HELP_FILE_NAME, result))
        result[0] = '\0';
}

void help_file_path(char *result)
{
    char setting[PATH_SIZE] = "";
    char old_file[PROFILE_PATH_SIZE], old_section[PROFILE_SECTION_SIZE];
    copy_bounded(old_file, profile_file_path, PROFILE_PATH_SIZE - 1);
    copy_bounded(old_section, profile_section_name, PROFILE_SECTION_SIZE - 1);
    profile_set_file(ini_file_path);
    profile_set_section("Help");
    profile_get_string("HelpPath", "", setting, PATH_SIZE);
    profile_set_file(old_file);
    profile_set_section(old_section);
    char folder[PATH_SIZE];
    module_folder(folder, 0);
    help_file_path_from(setting, folder, result);
}

void show_help()
{
    char path[PATH_SIZE];
    help_file_path(path);
    // 1. A PDF manual goes to its associated program, and that is all.
    if (is_pdf(path)) {
        if (help_backend_in_force.shell_open != nullptr)
            help_backend_in_force.shell_open(path);
        return;
    }
    // 2. HTML Help, unless it failed before.
    if (!html_help_failed) {
        if (call_display(path)) {
            html_help_worked = 1;
        } else {
            trace_printf("HH_DISPLAY_TOPIC failed\n");
            html_help_failed = 1;
        }
    }
    // 3. WinHelp, unless HTML Help has ever worked; then the failure message.
    if (!html_help_worked) {
        int shown = help_backend_in_force.winhelp_finder != nullptr ? help_backend_in_force.winhelp_finder(path) : 0;
        if (!shown && help_backend_in_force.report_failure != nullptr)
            help_backend_in_force.report_failure();
    }
}

void show_help_topic(int context)
{
    if (context == 0) {
        show_help();
        return;
    }
    char path[PATH_SIZE];
    help_file_path(path);
    if (is_pdf(path)) {
        if (help_backend_in_force.shell_open != nullptr)
            help_backend_in_force.shell_open(path);
        return;
    }
    int shown = help_backend_in_force.html_context != nullptr ? help_backend_in_force.html_context(path, context) : 0;
    if (shown)
        html_help_worked = 1;
    else if (!html_help_worked)
        html_help_failed = 1;
}

const char *help_topic_page(int context)
{
    for (const topic_page &t : topic_pages)
        if (t.context == context)
            return t.page;
    return "index.html";
}
