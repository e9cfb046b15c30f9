// Rules of the XDATA dialog (see xdata_rules.h).
#include "app/xdata_rules.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

#include "app/strings.h"
#include "core/profile.h"
#include "core/utils.h"

namespace {

const char *const LAYOUT_NAMES[4] = {"XDATA_TYPE1", "XDATA_TYPE2", "XDATA_TYPE3", "XDATA_TYPE4"};
const char URL_LAYOUT_NAME[] = "XDATA_TYPE_URL";

// The current profile section, selected again on the way out.
struct section_keeper {
    char section[PROFILE_SECTION_SIZE];
    section_keeper() { copy_bounded(section, profile_section_name, PROFILE_SECTION_SIZE - 1); }
    ~section_keeper() { profile_set_section(section); }
};

} // namespace

int xdata_is_pe_url(const char *name)
{
    return name != nullptr && strcasecmp(name, PE_URL_APP_NAME) == 0;
}

std::vector<std::string> xdata_layout_entries(int *layout, int pe_url_registered)
{
    if (*layout == XDATA_LAYOUT_URL && pe_url_registered)
        return {URL_LAYOUT_NAME};
    if (*layout < XDATA_LAYOUT_NAMED || *layout > XDATA_LAYOUT_NUMBERED)
        *layout = XDATA_LAYOUT_NAMED;
    return std::vector<std::string>(LAYOUT_NAMES, LAYOUT_NAMES + 4);
}

int xdata_layout_of_entry(int position, int url_only)
{
    if (url_only)
        return position == 0 ? XDATA_LAYOUT_URL : -1;
    return position >= 0 && position < 4 ? position + 1 : -1;
}

int xdata_entry_of_layout(int layout, int url_only)
{
    if (url_only)
        return layout == XDATA_LAYOUT_URL ? 0 : -1;
    return layout >= XDATA_LAYOUT_NAMED && layout <= XDATA_LAYOUT_NUMBERED ? layout - 1 : -1;
}

std::string xdata_example_text(int layout, const char *app_name)
{
    if (layout < XDATA_LAYOUT_NAMED || layout > XDATA_LAYOUT_URL)
        return "";
    char text[STRING_BUFFER_SIZE + XDATA_APPID_SIZE];
    std::snprintf(text, sizeof text, string_table_text(STR_XDATA_EXAMPLE_BASE + layout), app_name ? app_name : "");
    return text;
}

int xdata_names_editable(int layout)
{
    return layout == XDATA_LAYOUT_SINGLE || layout == XDATA_LAYOUT_NUMBERED || layout == XDATA_LAYOUT_URL;
}

int xdata_layout_for_app(const char *app_name, int current)
{
    if (xdata_is_pe_url(app_name))
        return XDATA_LAYOUT_URL;
    if (app_name == nullptr || !app_name[0])
        return current;
    section_keeper keep;
    profile_set_section(APPID_FORMAT_SECTION);
    int layout = profile_get_int(app_name, current);
    return layout >= XDATA_LAYOUT_NAMED && layout <= XDATA_LAYOUT_URL ? layout : current;
}

std::string xdata_dbf_name(const char *name)
{
    std::string dbf;
    for (const char *p = name ? name : ""; *p && dbf.size() < FIELD_KEY_SIZE - 1; ++p)
        dbf += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return dbf;
}

// xdata_rename_problem: two fields whose names agree in their first ten characters would give one DBF
// column name twice, which the run refuses; the dialog says so while the name can still be changed.
int xdata_rename_problem(int index, const char *text, int count)
{
    const char *p = text ? text : "";
    while (*p == ' ')
        ++p;
    if (!*p)
        return XDATA_RENAME_BLANK;
    std::string dbf = xdata_dbf_name(text);
    for (int i = 0; i < count && i < MAX_XDATA_FIELDS; ++i)
        if (i != index && xdata_dbf_name(xdata_fields[i].name.c_str()) == dbf)
            return XDATA_RENAME_DUPLICATE;
    return XDATA_RENAME_OK;
}

std::string xdata_rename_message(int problem, const char *text)
{
    if (problem == XDATA_RENAME_BLANK)
        return string_table_text(STR_FIELD_NAME_BLANK);
    if (problem != XDATA_RENAME_DUPLICATE)
        return "";
    // The run's own message for two equal column names, on one line.
    std::string format = string_table_text(STR_DUPLICATE_FIELD);
    std::string::size_type line = format.find('\n');
    if (line != std::string::npos)
        format.replace(line, 1, " ");
    char message[STRING_BUFFER_SIZE + 32];
    std::snprintf(message, sizeof message, format.c_str(), xdata_dbf_name(text).c_str());
    return message;
}

void xdata_snapshot_take(xdata_dialog_snapshot *s)
{
    s->Xdata = xdata_settings.Xdata;
    s->xdataformat = xdata_settings.xdataformat;
    copy_bounded(s->Appid, xdata_settings.Appid, XDATA_APPID_SIZE - 1);
    s->field_count = xdata_field_count;
    s->fields.clear();
    for (int i = 0; i < xdata_field_count && i < MAX_XDATA_FIELDS; ++i)
        s->fields.push_back(xdata_fields[i]);
}

void xdata_snapshot_restore(const xdata_dialog_snapshot &s)
{
    int switched = xdata_settings.xdataformat != s.xdataformat || strcasecmp(xdata_settings.Appid, s.Appid) != 0;
    xdata_settings.Xdata = s.Xdata;
    xdata_settings.xdataformat = s.xdataformat;
    copy_bounded(xdata_settings.Appid, s.Appid, XDATA_APPID_SIZE - 1);
    if (switched && s.field_count >= 0)
        build_xdata_fields(s.Appid, s.xdataformat);
    int n = static_cast<int>(s.fields.size());
    if (xdata_field_count < n)
        xdata_field_count = n;
    for (int i = 0; i < n; ++i) {
        xdata_fields[i] = s.fields[i];
        set_xdata_field_name(i, s.fields[i].name.c_str());
        select_xdata_field(i, s.fields[i].selected);
    }
    xdata_field_count = s.field_count;
    if (xdata_field_count > 0)
        set_xdata_column_types();
}
