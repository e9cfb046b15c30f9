// XDATA columns: the fields that the XDATA of one registered application gives the drawing's entities
// (found by a scan of model space in one of five layouts), their column definitions and selection, the
// writers of the current entity's XDATA values, and the _INFO_XDATA block that names the fields.
#ifndef PLANDOR_ENGINE_XDATA_FIELDS_H
#define PLANDOR_ENGINE_XDATA_FIELDS_H

#include <string>

#include <shapefil.h>

#include "dwgkit/dwgkit.h"
#include "engine/attrib_layout.h"

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

constexpr int MAX_XDATA_FIELDS = 255;        // fields of one application; further ones are left out
constexpr int XDATA_FIELD_NAME_LIMIT = 255;  // characters of a field name
constexpr int XDATA_FIELD_WIDTH_LIMIT = 254; // widest text value counted
constexpr int XDATA_START_WIDTH = 6;         // width of a new field
constexpr int XDATA_HEADER_NAME_LIMIT = 31;  // characters of a field's header name
constexpr int XDATA_NO_APPS = -81;           // the drawing registers no application
constexpr int XDATA_APP_NOT_REGISTERED = -82; // the configured application is not registered
constexpr int XDATA_NO_MODEL_SPACE = -90;    // the drawing has no model space
constexpr char INFO_XDATA_BLOCK_NAME[] = "_INFO_XDATA";

// Value kinds of an XDATA item.
enum xdata_value_kind : int {
    XDATA_VALUE_TEXT = 0,
    XDATA_VALUE_INTEGER = 1,
    XDATA_VALUE_REAL = 2,
};

// One XDATA field of the configured application. Its selected flag is mirrored into the column record
// xdata_field_columns[i], which the column layout takes as one array.
struct xdata_field_def {
    std::string name; // the field's name as found or given, at most 255 characters
    int value_type;   // xdata_value_kind of the last value noted
    int width;        // longest text value in characters (at most 254); 6 when created
    int selected;     // the field is to become a column
    int count;        // values noted for the field
};

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (xdata_fields_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

extern xdata_field_def xdata_fields[MAX_XDATA_FIELDS];
extern found_column_rec xdata_field_columns[MAX_XDATA_FIELDS]; // column definition of each field
extern int xdata_field_count;  // fields in the table; -1 while not built for the current drawing
// The names the drawing's _INFO_XDATA block gives (or the names of created fields) and the number the
// block announced; they apply only when the drawing registers "ferrant5", and below that number.
extern std::string xdata_info_names[MAX_XDATA_FIELDS];
extern int xdata_info_count;
extern dwgkit_handle xdata_app_handle; // handle of the configured application (1001 items name it)

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Empties the table (count -1) and the _INFO_XDATA names. Tests call it first.
void xdata_fields_reset();
// Installs the module into the column layout, the per-drawing settings, the drawing summary and the
// drawing resets.
void xdata_fields_install();

// The fields of the application in the layout (built once per drawing, application and layout); their
// number (0 when none; the run's last error tells why).
int build_xdata_fields(const char *app_name, int layout);
int build_xdata_fields_for(const char *app_name, int layout);
// The discovery over model space: for every registered application when app_name is empty.
void scan_xdata_fields(const char *app_name, int layout);
void scan_xdata_fields_for_appid(const char *app_name, int layout);
// Index of the field of that name (case ignored), added when absent; -1 when the table is full.
int find_or_add_xdata_field(const char *name);
// Index of the first selected field of that name (case ignored), else -1.
int find_selected_xdata_field(const char *name);
// The default name of field i: the _INFO_XDATA name when it applies, else "Field <i+1>"; the URL layout's
// defaults are "URL", "URL_DESC", "URL_REL".
std::string default_field_name(int i);
std::string default_url_field_name(int i);
// Every field's column: enabled, character / integer (width + 4) or floating (6 decimals).
void set_xdata_column_types();
// Looks the configured application's handle up; 1 when found.
int find_xdata_app_handle(const char *app_name);
// Opens the model-space list of the open drawing; 0 (last error -90) when there is none.
int open_entity_list();

// The field's name (null outside the table), selection, and renaming (the table grows to index).
const char *xdata_field_name(int index);
int xdata_field_selected(int index);
void select_xdata_field(int index, int on);
void set_xdata_field_name(int index, const char *name);
int selected_xdata_field_count();

// The current entity's XDATA values into their columns of record. 1, or 0 when a value was not stored.
int write_xdata_fields(DBFHandle table, int record);
// One value (kind xdata_value_kind) into the column of its field. 1, or 0 when it was not stored.
int write_xdata_field(DBFHandle table, int record, const char *name, int field_index, int kind,
                      const char *text, int int_value, double double_value);

// Reads the drawing's _INFO_XDATA block (the open drawing's model space).
void read_xdata_info_block();

#endif
