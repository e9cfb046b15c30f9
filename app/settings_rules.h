// Rules of the Settings and XYZ settings dialogs: the choice lists and how a list position maps to its
// setting, the enable rules, the values Cancel puts back, the keys OK writes, the decimal places check, the
// example lines of the XYZ layouts and the once-per-drawing zone suggestion.
#ifndef PLANDOR_APP_SETTINGS_RULES_H
#define PLANDOR_APP_SETTINGS_RULES_H

// ---------------------------------------------------------------------------------------------------------
// Constants and records
// ---------------------------------------------------------------------------------------------------------

constexpr int OUTPUT_FORMAT_ENTRIES = 3;   // Shapefile, Surfer Blanking, XYZ
constexpr int BLANKING_ENTRIES = 2;        // inside, outside
constexpr int PROJECTION_ENTRIES = 4;      // none, simple scaling, UTM, NZ Map Grid
constexpr int XYZ_DATA_FORMAT_ENTRIES = 2; // raw, move/draw flag
constexpr int XYZ_ATTRIBUTE_ENTRIES = 2;   // separate line, same line
constexpr int XYZ_EXTENSION_ENTRIES = 3;   // .xyz, .csv, .txt
constexpr int XYZ_EXAMPLE_LINES = 6;       // lines of each example block

// String ids of the XYZ examples and of the decimal places refusal.
enum settings_string_id : int {
    STR_DECIMAL_PLACES_RANGE = 121,   // "Decimal Places must be in range 0-16"
    STR_XYZ_DESCRIPTION = 224,        // + DataFormat: what a coordinate line holds
    STR_XYZ_HEADER = 437,             // + DataFormat: the header line without attributes
    STR_XYZ_LINES = 440,              // + 5 * DataFormat: five coordinate lines
    STR_XYZ_ATTRIB_HEADER = 497,      // + DataFormat: the header line with attributes
    STR_XYZ_SEPARATE_LINE = 500,      // attribute line apart; + 1 + 4 * DataFormat: four example lines
    STR_XYZ_SAME_LINE = 513,          // attributes on each line; + 1 + 4 * DataFormat: four example lines
};

// The string ids of both example blocks of the XYZ dialog; 0 is an empty line.
struct xyz_example_rec {
    int description;                   // static 474
    int lines[XYZ_EXAMPLE_LINES];      // statics 450..455
    int attrib_explanation;            // static 445
    int attrib_lines[XYZ_EXAMPLE_LINES]; // statics 1350..1355
};

// What the Settings dialog's Cancel puts back: the values remembered at its opening.
struct settings_snapshot_rec {
    int Degrees, BaseDir, UCS, CoordsOffset, CloseUnclosedPolys, MapUnfoundFontstoDefault; // as named
    int SaveFileType, Projection, UTMZone, ProjDefault;                                    // as named
    int Unit;           // changed at once by the zone suggestion
    int BlankingFormat; // changed at once by the sub-type list
};

// What the XYZ dialog's Cancel puts back.
struct xyz_snapshot_rec {
    int DataFormat, xyzExtension, ChainLines, EntHdrFormat, XYZFileHeader; // as named
};

// The list texts, in list order.
extern const char *const output_format_names[OUTPUT_FORMAT_ENTRIES];
extern const char *const blanking_format_names[BLANKING_ENTRIES];
extern const char *const projection_names[PROJECTION_ENTRIES];
extern const char *const xyz_data_format_names[XYZ_DATA_FORMAT_ENTRIES];
extern const char *const xyz_attribute_names[XYZ_ATTRIBUTE_ENTRIES];
extern const char *const xyz_extension_names[XYZ_EXTENSION_ENTRIES];

// ---------------------------------------------------------------------------------------------------------
// Program-wide state (settings_rules_reset puts it back)
// ---------------------------------------------------------------------------------------------------------

// 1 once the zone and unit were suggested for the drawing now loaded; the drawing reset clears it.
extern int settings_zone_suggested;

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

void settings_rules_reset();
// Chains the clearing of settings_zone_suggested onto the engine's drawing reset (once; calling it again
// changes nothing).
void settings_rules_install();

// List positions and the values they stand for. A value no entry stands for gives -1 (nothing selected).
int blanking_list_position(int blanking_format);     // 1 -> 0 ("Blank Inside"), anything else -> 1
int blanking_format_of_position(int position);       // 0 -> 1, 1 -> 0; -1 for another position
int projection_list_position(int projection);        // 0, -1, -2, -3 -> 0..3; -1 for others
int projection_of_position(int position);            // 0..3 -> 0, -1, -2, -3; 0 for others
int xyz_attribute_list_position(int ent_hdr_format); // 0 -> 0, above 0 -> 1
int xyz_attribute_format_of_position(int position);  // 0 -> 0, 1 -> 2
// Enable rules. The projection argument is a value or, while the dialog is open, a list position: both
// share their absolute value.
int settings_unit_enabled(int projection);           // |projection| >= 2
int settings_zone_enabled(int projection);           // |projection| == 2
int settings_xyz_button_enabled(int save_file_type); // XYZ output
int settings_subtype_enabled(int save_file_type);    // Surfer Blanking output

// Remembers the values Cancel puts back, and puts them back.
void settings_snapshot_take(settings_snapshot_rec *snapshot);
void settings_snapshot_restore(const settings_snapshot_rec &snapshot);
void xyz_snapshot_take(xyz_snapshot_rec *snapshot);
void xyz_snapshot_restore(const xyz_snapshot_rec &snapshot);

// The keys the Settings dialog's OK writes into the program settings file, from the live values (which the
// dialog has taken from its controls): [Projection] Unit and UTMZone, the [plndr] options (with the offsets
// while they are on), then ProjDefault, with Projection, Unit and UTMZone when it is on. [Projection] only
// while SupportProjections is 1. projection_default_before is ProjDefault as the dialog found it: turning
// it off writes Projection 0, so that the next start does not come up with the old default. 1, or 0 when
// the file could not be written.
int settings_write_ok_keys(int projection_default_before);
// Reads an offset edit: blanks around a finite decimal number, read independently of the locale. 1 with
// *value set, or 0 (the caller keeps the offset) for anything else: no number, trailing text, "nan", "inf",
// or a number beyond the range of a double.
int settings_parse_offset(const char *text, double *value);
// The last step of OK: only the Shapefile writer explodes text.
void settings_force_text_method();

// Reads the decimal places edit: blanks around a whole number from 0 to 16. 1 with *decimals set, or 0 for
// anything else (no number, a fraction, a sign, trailing text, a number too large for an int).
int xyz_parse_decimal_places(const char *text, int *decimals);
// The string ids of both example blocks for the data format, header and attribute line choices.
void xyz_example_lines(int data_format, int file_header, int ent_hdr_format, xyz_example_rec *example);

// 1 when the zone and unit are to be suggested now (|projection| is 2 and no suggestion was made for this
// drawing); it then marks the suggestion as made.
int settings_zone_suggestion_due(int projection);
// Applies the answer of the drawing's projection block: found (1) gives the zone of its central meridian and
// hemisphere and its unit row; not found keeps both, or sets the unit to metres when reset_unit is 1 (a
// change of projection in the list).
void settings_apply_zone_suggestion(int found, int central_meridian, int southern, int unit_row,
                                    int reset_unit);
// The name of a zone entry (0..119) in the zone list, "01N" to "60N" then "01S" to "60S"; "" outside.
void utm_zone_name(int entry, char name[4]);
// The zone list shows an entry: a negative UTMZone (automatic) becomes entry 0.
void settings_prepare_zone();

#endif
