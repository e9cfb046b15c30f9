// Rules of the XDATA dialog: the layout list and its example text, which layout an application brings, the
// renaming of a field in place, and the snapshot that Cancel puts back. No window code: the dialog
// procedure in app/win32/dlg_xdata.cpp calls these.
#ifndef PLANDOR_APP_XDATA_RULES_H
#define PLANDOR_APP_XDATA_RULES_H

#include <string>
#include <vector>

#include "core/drawing_settings.h"
#include "engine/xdata_fields.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

constexpr char PE_URL_APP_NAME[] = "PE_URL";       // the application whose XDATA is a web address
constexpr int STR_XDATA_EXAMPLE_BASE = 287;        // string 287 + layout: the layout's example
constexpr char APPID_FORMAT_SECTION[] = "AppidFormat"; // the layout last used with each application

// Why a typed field name is refused (0: taken).
enum xdata_rename_problem_code : int {
    XDATA_RENAME_OK = 0,
    XDATA_RENAME_BLANK = 1,     // nothing but blanks
    XDATA_RENAME_DUPLICATE = 2, // another field already gives the same DBF column name
};

// What the XDATA dialog puts back on Cancel.
struct xdata_dialog_snapshot {
    int Xdata;                           // the XDATA switch
    int xdataformat;                     // the layout
    char Appid[XDATA_APPID_SIZE];        // the application
    std::vector<xdata_field_def> fields; // the field records (names and selection)
    int field_count;                     // xdata_field_count (-1: not built)
};

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// 1 when name is the URL application (case ignored).
int xdata_is_pe_url(const char *name);
// The entries of the layout list: only "XDATA_TYPE_URL" while the layout is 5 and the drawing registers
// the URL application, else "XDATA_TYPE1".."XDATA_TYPE4". *layout becomes the layout shown (5 turns
// into 1 when the URL entry is not offered).
std::vector<std::string> xdata_layout_entries(int *layout, int pe_url_registered);
// The layout of list position position (5 for the URL list), and the position of a layout (-1 none).
int xdata_layout_of_entry(int position, int url_only);
int xdata_entry_of_layout(int layout, int url_only);
// The example of a layout with the application's name ("" for a layout outside 1..5).
std::string xdata_example_text(int layout, const char *app_name);
// 1 for the layouts whose field names may be edited in place (3, 4 and 5).
int xdata_names_editable(int layout);
// The layout an application brings when it is chosen: 5 for the URL application, else the one stored for
// it in [AppidFormat] of the current profile file, else current. The current section is kept.
int xdata_layout_for_app(const char *app_name, int current);

// The DBF column name a field name gives: upper case, at most 10 characters.
std::string xdata_dbf_name(const char *name);
// The check of a name typed for field index against the other count fields: blank, or a DBF column
// name another field already gives.
int xdata_rename_problem(int index, const char *text, int count);
// The status-line message of a refused name; "" for XDATA_RENAME_OK.
std::string xdata_rename_message(int problem, const char *text);

// Cancel: the switch, layout, application and the field records as they were at opening. Restoring
// rebuilds the table of the opening's application and layout when the dialog switched to another one, so
// the engine's kept table matches the records again.
void xdata_snapshot_take(xdata_dialog_snapshot *snapshot);
void xdata_snapshot_restore(const xdata_dialog_snapshot &snapshot);

#endif
