// Program settings: every program-wide setting with its INI key and default, the values derived from them
// (output class and kind of the shape type, number formats, folders), and the reading and writing of the
// program settings file "plandor.ini" ("pdrbatch.ini" in batch mode). The keys, defaults and range rules
// live in one catalogue (settings_catalogue.cpp) that drives reading, writing and the defaults.
#ifndef PLANDOR_CORE_SETTINGS_H
#define PLANDOR_CORE_SETTINGS_H

#include <cstdint>

#include "core/types.h"

// ---------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------

constexpr int OUTPUT_CLASS_COUNT = 7;       // Point, Polyline, Polygon, Multipoint, Multipatch, Text, XYZ
constexpr int DEFAULT_CLASS_INDEX = 7;      // the per-drawing files' default class (section names without prefix)
constexpr int ENTITY_SWITCH_COUNT = 15;     // entity-kind switches of a class section
constexpr int SUFFIX_SIZE = 32;             // an output-name suffix: at most 31 characters
constexpr int SUFFIX_COUNT = 17;            // suffixes, indexed 1 to 17 (index 0 unused)
constexpr int PENS_SIZE = 1024;             // the pen list text: at most 1023 characters
constexpr int PEN_COUNT = 255;              // colour numbers 1 to 255
constexpr int NUMBER_FORMAT_SIZE = 32;      // one printf format of number_formats
constexpr int MAX_DECIMAL_PLACES = 16;      // DecimalPlaces is kept in 0..16
constexpr int MAX_POINTS_CHECK = 100000;    // upper bound of nPointsCheck and nPointsCheckLong
constexpr int WINDOW_SLOT_COUNT = 2;        // [Windows] "0" main window, "1" batch window

// Output classes (output_class).
enum output_class_index : int {
    CLASS_POINT = 0,
    CLASS_POLYLINE = 1,
    CLASS_POLYGON = 2,
    CLASS_MULTIPOINT = 3,
    CLASS_MULTIPATCH = 4,
    CLASS_TEXT = 5,
    CLASS_XYZ = 6,
};

// What the writers produce (output_kind).
enum output_kind_value : int {
    KIND_POINTS = 1,
    KIND_LINES = 2,
    KIND_POLYGONS = 3,
    KIND_MULTIPATCH = 5,
    KIND_TEXT_LABELS = 6,
};

// Output formats (SaveFileType).
enum save_file_type_value : int {
    SAVE_SHAPEFILE = 0,
    SAVE_BLANKING = 1,
    SAVE_XYZ = 2,
};

// Section names of the seven output classes, in class order ("Point" ... "XYZ").
extern const char *const output_class_names[OUTPUT_CLASS_COUNT];

// Program version and revision, written as `ver` and `rev`.
extern const char szVersion[];  // "5.0"
extern const char szRevision[]; // "A.08"

// ---------------------------------------------------------------------------------------------------------
// Files and folders
// ---------------------------------------------------------------------------------------------------------

extern char data_folder_path[PATH_SIZE];  // the program's folder with a trailing separator (set by settings_load)
extern char ini_file_path[PATH_SIZE];     // data folder + "plandor.ini" or "pdrbatch.ini"
extern char temp_folder_path[PATH_SIZE];  // temporary folder chosen at start-up (TmpDir or the fallback)

// Set by the front end before settings_load when the program runs with arguments: selects "pdrbatch.ini"
// and keeps the class options out of written class sections.
extern int settings_batch_mode;
// Set by the main window when a translation has returned; settings_save writes the settings only then.
extern int settings_translation_ran;
// The drawing selected last in the main window; settings_save keeps its folder as InDir.
extern char settings_selected_drawing[PATH_SIZE];

// ---------------------------------------------------------------------------------------------------------
// Settings groups. Each field is named by its INI key; the catalogue gives section, default and rule.
// ---------------------------------------------------------------------------------------------------------

struct path_settings_rec {
    char DefsDir[PATH_SIZE];    // folder of the per-drawing settings files, trailing separator
    char TmpDir[PATH_SIZE];     // preferred temporary folder (empty: system temporary folder)
    char InDir[PATH_SIZE];      // start folder of the drawing browser
    char OutDir[PATH_SIZE];     // start folder of the output-name dialog
    char Editor[PATH_SIZE];     // program that opens text files ("Notepad.exe")
    char Viewer[PATH_SIZE];     // program that opens the outputs
    char LastFile[PATH_SIZE];   // [LastTrans] the drawing translated last
};
extern path_settings_rec path_settings;

struct window_position {
    int x; // screen x of the top-left corner; negative: no saved position
    int y; // screen y of the top-left corner; negative: no saved position
};

struct window_settings_rec {
    double ResizeMainWindow;        // height factor of the main window
    int xShiftTopControls;          // horizontal shift of the main window's top row of controls
    int LastInputFileType;          // filter index of the drawing browser
    int MaxFileSizeToGetExtents;    // drawings smaller than this (bytes) get version and extents
    int HideBatch;                  // batch window hidden (setting)
    int ShowNextButton;             // batch window waits with a Next button (setting)
    int ExitBatch;                  // batch window closes at the end (setting)
};
extern window_settings_rec window_settings;

// [Windows] "0" and "1": the main and the batch window's positions.
extern window_position window_position_slots[WINDOW_SLOT_COUNT];

// Working batch flags, derived from the three batch settings (HideBatch on forces the Next button off and
// the closing on); the command-line switches /H, /N and /X change these, never the settings.
struct batch_working_flags_rec {
    int HideBatch;
    int ShowNextButton;
    int ExitBatch;
};
extern batch_working_flags_rec working_batch_flags;

struct output_settings_rec {
    int SaveFileType;           // 0 Shapefile, 1 Surfer Blanking, 2 XYZ text
    int ShapeType;              // chosen shape type: ESRI number or text code 2, 4, 6, 7
    int flg3D;                  // key `3D`: Z values are output
    int DecimalPlaces;          // decimals of coordinates in text outputs, 0..16
    int DataFormat;             // XYZ line layout: 0 raw, 1 move/draw flag, 2 entity number (never from file)
    int xyzExtension;           // 0 ".xyz", 1 ".csv", 2 ".txt"
    int EntHdrFormat;           // how XYZ outputs place the columns
    int XYZDoubleQuotes;        // 1 never, 2 when needed, other: always quote texts
    int XYZFileHeader;          // XYZ outputs begin with a header line
    int BlankingFormat;         // second number of each Surfer Blanking record header
    int ChainLines;             // XYZ output chains lines that meet
    int OnePartPerShape;        // one part per shape for meshes written as lines
    int OutputClosingVertex;    // closing vertex of heavy polylines and meshes written as lines
    int TransInMemory;          // Shapefile line outputs kept in memory for the text post-pass
    int BackConvert;            // temporary converted drawing is DWG (1) or DXF (0)
    int OneShapefilePerLayer;   // setting: one output set per layer
    int working_OneShapefilePerLayer; // value in force for the current drawing
};
extern output_settings_rec output_settings;

// Derived from ShapeType by shape_type_to_class and effective_shape_type.
extern int output_shape_type;   // the Shapefile's type: text codes 2, 4, 6, 7 become 1, 3, 11, 13
extern int output_kind;         // output_kind_value
extern int16_t output_class;    // output_class_index

// printf formats of one, two and three doubles with DecimalPlaces decimals, separated by commas.
extern char number_formats[3][NUMBER_FORMAT_SIZE];

// [shpout_default_naming]: suffix per shape type, index 1..17 in the order pt, lin, pol, mpt, ptz, linz,
// polz, mptz, ptm, linm, polm, mptm, mul, text, textx, textz, textzx.
extern char output_name_suffixes[SUFFIX_COUNT + 1][SUFFIX_SIZE];

struct geometry_settings_rec {
    int Segments;               // segments of arcs and ellipses, 3..1799
    double ChainTol;            // tolerance of line chaining (read as text)
    double CloseTol;            // closing tolerance of polylines (read as text)
    int CloseUnclosedPolys;     // open polylines are closed for polygon outputs
    int ExplodeAcis;            // ACIS entities are exploded
    int ProxyGraphics;          // entities of classes the reader does not know are drawn from their proxy graphics
    int nPointsCheck;           // recent points compared by point elimination, 1..100000
    int nPointsCheckLong;       // the same for the long comparison, 1..100000
    int ElimPoints;             // [Point] identical points are eliminated
    int ElimPointsLong;         // [Point] the long comparison
    int nPointsInForce;         // recent points in force: 0 while ElimPoints is off
    int Degrees;                // angles in degrees, else radians
    int BaseDir;                // 1 negates angles
    int UCS;                    // UCS shift and rotation applied
    int CoordsOffset;           // the coordinate offsets are added to every output point
    double xCoordOffset;        // offset in X, drawing units
    double yCoordOffset;        // offset in Y, drawing units
};
extern geometry_settings_rec geometry_settings;

struct polygon_settings_rec {
    int invis_3dface_edges;         // [Polyline] invisible 3DFACE edges are output
    int IslandsCheck;               // [Polygon] island check
    int IgnoreHatchBoundaries;      // [Polygon] entities that bound hatches are skipped
    int IgnoreDashedBoundaries;     // [Polygon] entities with a dashed linetype are skipped
    int OutputFanStrip;             // [Multipatch] fan and strip output of meshes
    int IgnoreHatchBoundariesMP;    // [Multipatch] as IgnoreHatchBoundaries
    int IgnoreDashedBoundariesMP;   // [Multipatch] as IgnoreDashedBoundaries
};
extern polygon_settings_rec polygon_settings;

struct attribute_settings_rec {
    int EntAttribs;             // bit mask of the standard columns
    int StdAttribsText;         // bit mask of the standard columns of text outputs
    int ExtAttribsText;         // bit mask of the text columns of text outputs
    int EntAttribsInsert;       // bit mask of the block-insert columns
    int TextOutputType;         // choice of the text attributes dialog
    int LineweightFormat;       // unit of the LINEWEIGHT column
    int ElevationTreatment;     // setting: which Z becomes the ELEVATION value
    int working_ElevationTreatment; // value in force for the current drawing
    int UserDefinedAttributes;  // setting: a user-defined attribute table is in use
    int UseUserDefinedAttribs;  // working flag of UserDefinedAttributes for the current drawing
    int PointAttribsCriteria;   // how ATTRIB values are taken when inserts are output as points
    int AttribsFromAttribs[OUTPUT_CLASS_COUNT]; // per class: ATTRIB values become columns
    int AttribsSource[OUTPUT_CLASS_COUNT];      // per class: where ATTRIB values come from
    int AttribsFromText;        // line outputs: texts near a line become its TF_ columns (line class section)
};
extern attribute_settings_rec attribute_settings;

struct text_settings_rec {
    int OutputBlankText;            // [Text] blank texts are output
    int TransAttribInvis;           // [Text] invisible ATTRIBs are output as text
    int ExplodeTextMethod;          // [Text] texts are exploded; forced 0 for XYZ output
    int MapUnfoundFontstoDefault;   // fonts not found are mapped to the default font
};
extern text_settings_rec text_settings;

// Entity-kind switches: per kind, one int per output class (1 = translate into that class).
struct class_entity_switches_rec {
    int Point[OUTPUT_CLASS_COUNT];
    int Line[OUTPUT_CLASS_COUNT];
    int Arc[OUTPUT_CLASS_COUNT];            // CIRCLE, ARC, ELLIPSE
    int CircleCenter[OUTPUT_CLASS_COUNT];
    int Hatch[OUTPUT_CLASS_COUNT];          // HATCH and MPOLYGON
    int Face3d[OUTPUT_CLASS_COUNT];         // key `3dface`
    int Solid[OUTPUT_CLASS_COUNT];
    int Trace[OUTPUT_CLASS_COUNT];
    int Polyfacemesh[OUTPUT_CLASS_COUNT];
    int Polyline[OUTPUT_CLASS_COUNT];       // POLYLINE, LWPOLYLINE, SPLINE
    int Text[OUTPUT_CLASS_COUNT];
    int Dim[OUTPUT_CLASS_COUNT];
    int Attrib[OUTPUT_CLASS_COUNT];
    int Insert[OUTPUT_CLASS_COUNT];
    int EntsInBlocksOnly[OUTPUT_CLASS_COUNT]; // not a kind: entities-in-blocks-only switch
};
extern class_entity_switches_rec class_entity_switches;

struct projection_settings_rec {
    int SupportProjections;     // [plndr] while 0, [Projection] is neither read nor written
    int Projection;             // projection choice; -1 simple scaling
    int ProjDefault;            // the projection choice is kept at exit
    int Unit;                   // unit of the projected coordinates
    int UTMZone;                // UTM zone, -1 automatic
    double XFactorSimple;       // scale factor in X (reciprocal taken for Projection -1)
    double YFactorSimple;       // scale factor in Y
    double lon_0;               // central meridian, degrees
    double lat_0;               // latitude of origin, degrees
};
extern projection_settings_rec projection_settings;

struct filter_settings_rec {
    char Pens[PENS_SIZE];       // the pen list text, e.g. "1,2,7-20"
    int TransAllPens;           // every pen is translated
    int pen_flags[PEN_COUNT + 1]; // indexed by colour number 1..255 (index 0 unused): pen selected
    int HideFrozenLayersInFilter; // the layers dialog hides frozen layers
    int UseLayersList;          // [Filters] 1 only the listed layers, 2 all but them
    char LayersList[PATH_SIZE]; // [Filters] path of the layer list file
    int LayersListLog;          // [Filters] key `Log`: list layer names in the log file
};
extern filter_settings_rec filter_settings;

struct area_settings_rec {
    int WholeArea;              // every point counts as inside
    double minx, miny, maxx, maxy; // the region rectangle, drawing units
    int ClippingMethodLines;    // 1 clip, 2 keep partly inside, 3 drop partly outside (lines)
    int ClippingMethodPolygon;  // the same for all other outputs
    int DrawBoundary;           // the region boundary is written
};
extern area_settings_rec area_settings;

struct diagnostic_settings_rec {
    int trace;                  // the trace file is written
    int Log;                    // the log file is written (batch mode sets 2)
};
extern diagnostic_settings_rec diagnostic_settings;

// ---------------------------------------------------------------------------------------------------------
// Hooks for the XDATA settings of the default class, kept in the per-drawing settings module. Null: skipped.
// ---------------------------------------------------------------------------------------------------------

// Reads the XDATA settings from the current profile file (flag 0: the program settings file).
extern void (*settings_read_xdata_hook)(int per_drawing_file);
// Writes the XDATA settings of the default class into the current profile file.
extern void (*settings_write_xdata_hook)();

// ---------------------------------------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------------------------------------

// Puts every setting and derived value back to its default; the state at program start. Tests call it first.
void settings_reset();
// Reads every setting of the program settings file in data_folder_path (step order of start-up). Always 1.
int settings_load();
// Writes the window position, and, when a translation ran, the settings written at exit. Always 1.
int settings_save();

// Writes one key of the catalogue (its section, e.g. "plndr", "Projection") into the program settings file
// at once, as the dialogs that change a single setting do. 1 on success, 0 for an unknown key or no file.
int settings_write_key(const char *section, const char *key);

// Reads the seven class sections of the current profile file, then forces the impossible switches off.
void read_class_switches();
// Reads the switches and options of one class (0..6) from the current profile file; per_drawing_file makes
// the four Ignore keys default to 0. Forces the impossible switches off and selects "plndr" at the end.
void read_class_section(int class_index, int per_drawing_file);
// Sets the switch combinations that no output class can use to 0.
void force_impossible_switches();
// Writes the fifteen switches of a class (0..6), then its options unless in batch mode.
void write_class_section(int class_index);
// Reads AttribsFromAttribs and AttribsSource of every class.
void read_attrib_sources();
// Reads AttribsFromAttribs and AttribsSource of one class (0..6), defaults their current values.
void read_class_attrib_source(int class_index);
// Reads [shpout_default_naming] into output_name_suffixes.
void load_output_naming();
// Reads [Windows] "0" and "1" into window_position_slots.
void read_window_positions();
// Writes slot 0 or 1 as "x,y" into [Windows] of the current profile file.
void write_window_position(int slot);
// Reads the [LastTrans] keys of the program settings file (LastFile, 3D, LastShapeType into ShapeType,
// region choices); derives the output values of the shape type. Leaves that file and [plndr] selected.
void read_last_translation();
// Writes the [LastTrans] keys and `3D` of [plndr] into the program settings file (not flushed).
void write_last_translation();
// Copies OneShapefilePerLayer, ElevationTreatment and UserDefinedAttributes into their working values.
void settings_refresh_working_values();
// Sets output_kind and output_class from ShapeType (other shape types leave them unchanged).
void shape_type_to_class();
// The Shapefile type of ShapeType: 2 -> 1, 4 -> 3, 6 -> 11, 7 -> 13, others unchanged.
int effective_shape_type();
// Derives output_shape_type, output_kind and output_class from ShapeType.
void derive_output_values();
// Rebuilds number_formats for n decimals (kept in 0..16).
void build_number_formats(int decimals);
// Derives working_batch_flags from the three batch settings.
void derive_batch_flags();
// Sets the 255 pen flags to 1.
void enable_all_pens();
// MapUnfoundFontstoDefault.
int map_unfound_fonts_setting();
// The suffix of a shape type (1..31 or a text code); "" for a shape type without one.
const char *shape_type_suffix(int shape_type);

#endif
