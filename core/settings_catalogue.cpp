// The settings catalogue: every key of the program settings file as one row (section, key, type, default,
// read rule, variable, when read and written), the entity-kind switches with their per-class defaults and
// forced zeros, the class options and the output-name suffixes. settings.cpp walks these tables; nothing
// else in the program spells a key of the main section.
#include "core/settings_catalogue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/profile.h"

namespace {

// Row builders, so that each row reads as one line of the catalogue.
constexpr setting_def int_row(const char *section, const char *key, int *value, int default_value,
                              setting_read_phase phase, setting_write_when when = WRITE_NEVER, int order = 0,
                              setting_rule rule = RULE_NONE, int lo = 0, int hi = 0, int replacement = 0) {
    return setting_def{section, key, SETTING_INT, value, nullptr, nullptr, 0, default_value, 0.0, nullptr, 0,
                       rule, lo, hi, replacement, phase, when, order};
}

constexpr setting_def double_row(const char *section, const char *key, double *value, double default_value,
                                 setting_read_phase phase, setting_write_when when = WRITE_NEVER,
                                 int order = 0) {
    return setting_def{section, key, SETTING_DOUBLE, nullptr, value, nullptr, 0, 0, default_value, nullptr, 0,
                       RULE_NONE, 0, 0, 0, phase, when, order};
}

constexpr setting_def tol_row(const char *section, const char *key, double *value, const char *default_text,
                              double default_value, setting_read_phase phase,
                              setting_write_when when = WRITE_NEVER, int order = 0) {
    return setting_def{section, key, SETTING_TEXT_DOUBLE, nullptr, value, nullptr, 0, 0, default_value,
                       default_text, 0, RULE_NONE, 0, 0, 0, phase, when, order};
}

constexpr setting_def text_row(const char *section, const char *key, char *value, int size,
                               const char *default_text, setting_read_phase phase,
                               setting_write_when when = WRITE_NEVER, int order = 0,
                               setting_rule rule = RULE_NONE) {
    return setting_def{section, key, SETTING_TEXT, nullptr, nullptr, value, size, 0, 0.0, default_text, 0,
                       rule, 0, 0, 0, phase, when, order};
}

// A [LastTrans] row whose missing key keeps the variable's current value.
constexpr setting_def current_row(setting_def row) {
    row.default_is_current = 1;
    return row;
}

constexpr path_settings_rec &P = path_settings;
constexpr window_settings_rec &W = window_settings;
constexpr output_settings_rec &O = output_settings;
constexpr geometry_settings_rec &G = geometry_settings;
constexpr attribute_settings_rec &A = attribute_settings;
constexpr text_settings_rec &T = text_settings;
constexpr projection_settings_rec &J = projection_settings;
constexpr filter_settings_rec &F = filter_settings;
constexpr area_settings_rec &R = area_settings;
constexpr diagnostic_settings_rec &D = diagnostic_settings;

} // namespace

// Rows of a read phase are in the order settings_load reads them.
constexpr setting_def settings_catalogue[] = {
    // [plndr], written first at exit.
    text_row("plndr", "ver", nullptr, 0, szVersion, READ_NEVER, WRITE_AT_EXIT, 1),
    text_row("plndr", "rev", nullptr, 0, szRevision, READ_NEVER, WRITE_AT_EXIT, 2),
    // [plndr] folders chosen by their own start-up steps.
    text_row("plndr", "DefsDir", P.DefsDir, PATH_SIZE, "", READ_BY_CODE, WRITE_WHEN_REPLACED),
    text_row("plndr", "TmpDir", P.TmpDir, PATH_SIZE, "", READ_BY_CODE),
    // [plndr] BackConvert .. PointAttribsCriteria.
    int_row("plndr", "BackConvert", &O.BackConvert, 0, READ_PLNDR_FIRST),
    double_row("plndr", "ResizeMainWindow", &W.ResizeMainWindow, 0.0, READ_PLNDR_FIRST),
    int_row("plndr", "xShiftTopControls", &W.xShiftTopControls, 0, READ_PLNDR_FIRST),
    text_row("plndr", "InDir", P.InDir, PATH_SIZE, "", READ_PLNDR_FIRST, WRITE_AT_EXIT, 6),
    text_row("plndr", "OutDir", P.OutDir, PATH_SIZE, "", READ_PLNDR_FIRST, WRITE_AT_EXIT, 7),
    int_row("plndr", "HideBatch", &W.HideBatch, 0, READ_PLNDR_FIRST),
    int_row("plndr", "ShowNextButton", &W.ShowNextButton, 0, READ_PLNDR_FIRST),
    int_row("plndr", "ExitBatch", &W.ExitBatch, 0, READ_PLNDR_FIRST),
    int_row("plndr", "TransInMemory", &O.TransInMemory, 1, READ_PLNDR_FIRST),
    int_row("plndr", "UserDefinedAttributes", &A.UserDefinedAttributes, 0, READ_PLNDR_FIRST),
    int_row("plndr", "SupportProjections", &J.SupportProjections, 1, READ_PLNDR_FIRST),
    int_row("plndr", "PointAttribsCriteria", &A.PointAttribsCriteria, 0, READ_PLNDR_FIRST, WRITE_AT_EXIT, 4),
    // [Projection], only while SupportProjections is 1. The choice, the unit row (21 rows, 1 metres) and the
    // zone (0..59 north, 60..119 south, -1 none) select table entries, so unknown values mean none, metres
    // and no zone.
    int_row("Projection", "Projection", &J.Projection, 0, READ_PROJECTION, WRITE_AT_EXIT, 31, RULE_OUTSIDE_GIVES,
            -3, 3, 0),
    int_row("Projection", "ProjDefault", &J.ProjDefault, 0, READ_PROJECTION, WRITE_AT_EXIT, 30),
    int_row("Projection", "Unit", &J.Unit, 1, READ_PROJECTION, WRITE_AT_EXIT, 32, RULE_OUTSIDE_GIVES, 0, 20, 1),
    int_row("Projection", "UTMZone", &J.UTMZone, -1, READ_PROJECTION, WRITE_AT_EXIT, 33, RULE_OUTSIDE_GIVES, -1,
            119, -1),
    double_row("Projection", "XFactorSimple", &J.XFactorSimple, 1.0, READ_PROJECTION),
    double_row("Projection", "YFactorSimple", &J.YFactorSimple, 1.0, READ_PROJECTION),
    double_row("Projection", "lon_0", &J.lon_0, 172.0, READ_PROJECTION),
    double_row("Projection", "lat_0", &J.lat_0, -41.0, READ_PROJECTION),
    // [plndr] xyzExtension .. ShapeType. The extension indexes a table of three, DecimalPlaces becomes a
    // printf precision and the point counts size a ring buffer, so all of them are kept in range.
    int_row("plndr", "xyzExtension", &O.xyzExtension, 0, READ_PLNDR_OUTPUT, WRITE_AT_EXIT, 51,
            RULE_OUTSIDE_GIVES, 0, 2, 0),
    int_row("plndr", "LastInputFileType", &W.LastInputFileType, 1, READ_PLNDR_OUTPUT, WRITE_AT_EXIT, 18),
    int_row("plndr", "MaxFileSizeToGetExtents", &W.MaxFileSizeToGetExtents, 5000000, READ_PLNDR_OUTPUT),
    int_row("plndr", "nPointsCheck", &G.nPointsCheck, 10, READ_PLNDR_OUTPUT, WRITE_NEVER, 0, RULE_CLAMP, 1,
            MAX_POINTS_CHECK),
    int_row("plndr", "nPointsCheckLong", &G.nPointsCheckLong, 200, READ_PLNDR_OUTPUT, WRITE_NEVER, 0,
            RULE_CLAMP, 1, MAX_POINTS_CHECK),
    int_row("plndr", "DecimalPlaces", &O.DecimalPlaces, 6, READ_PLNDR_OUTPUT, WRITE_AT_EXIT, 10, RULE_CLAMP, 0,
            MAX_DECIMAL_PLACES),
    int_row("plndr", "Segments", &G.Segments, 30, READ_PLNDR_OUTPUT, WRITE_AT_EXIT, 15, RULE_OUTSIDE_GIVES, 3,
            1799, 30),
    int_row("plndr", "ChainLines", &O.ChainLines, 0, READ_PLNDR_OUTPUT, WRITE_AT_EXIT, 11),
    tol_row("plndr", "ChainTol", &G.ChainTol, "0.0001", 0.0001, READ_PLNDR_OUTPUT, WRITE_AT_EXIT, 12),
    int_row("plndr", "ExplodeAcis", &G.ExplodeAcis, 1, READ_PLNDR_OUTPUT),
    int_row("plndr", "ProxyGraphics", &G.ProxyGraphics, 0, READ_PLNDR_OUTPUT),
    int_row("plndr", "CloseUnclosedPolys", &G.CloseUnclosedPolys, 1, READ_PLNDR_OUTPUT, WRITE_BY_DIALOG),
    int_row("plndr", "MapUnfoundFontstoDefault", &T.MapUnfoundFontstoDefault, 1, READ_PLNDR_OUTPUT,
            WRITE_BY_DIALOG),
    tol_row("plndr", "CloseTol", &G.CloseTol, "0.0001", 0.0001, READ_PLNDR_OUTPUT),
    int_row("plndr", "DataFormat", &O.DataFormat, 0, READ_PLNDR_OUTPUT, WRITE_AT_EXIT, 13, RULE_OUTSIDE_GIVES,
            0, 1, 1),
    int_row("plndr", "3D", &O.flg3D, 0, READ_PLNDR_OUTPUT, WRITE_AFTER_RUN),
    text_row("plndr", "Editor", P.Editor, PATH_SIZE, "Notepad.exe", READ_PLNDR_OUTPUT),
    text_row("plndr", "Viewer", P.Viewer, PATH_SIZE, "", READ_PLNDR_OUTPUT),
    int_row("plndr", "Degrees", &G.Degrees, 1, READ_PLNDR_OUTPUT, WRITE_BY_DIALOG),
    int_row("plndr", "BaseDir", &G.BaseDir, 0, READ_PLNDR_OUTPUT, WRITE_BY_DIALOG),
    int_row("plndr", "UCS", &G.UCS, 0, READ_PLNDR_OUTPUT, WRITE_BY_DIALOG),
    int_row("plndr", "CoordsOffset", &G.CoordsOffset, 0, READ_PLNDR_OUTPUT, WRITE_BY_DIALOG),
    double_row("plndr", "xCoordOffset", &G.xCoordOffset, 0.0, READ_PLNDR_OUTPUT, WRITE_BY_DIALOG),
    double_row("plndr", "yCoordOffset", &G.yCoordOffset, 0.0, READ_PLNDR_OUTPUT, WRITE_BY_DIALOG),
    int_row("plndr", "OnePartPerShape", &O.OnePartPerShape, 0, READ_PLNDR_OUTPUT, WRITE_AT_EXIT, 14),
    int_row("plndr", "ShapeType", &O.ShapeType, 1, READ_PLNDR_OUTPUT, WRITE_NEVER, 0, RULE_SHAPE_TYPE),
    // [plndr] trace, Log, the pens and the keys up to HideFrozenLayersInFilter.
    int_row("plndr", "trace", &D.trace, 0, READ_PLNDR_FILTERS),
    int_row("plndr", "Log", &D.Log, 0, READ_PLNDR_FILTERS),
    text_row("plndr", "Pens", F.Pens, PENS_SIZE, "", READ_PLNDR_FILTERS, WRITE_AT_EXIT, 17, RULE_EMPTY_FIRST),
    int_row("plndr", "TransAllPens", &F.TransAllPens, 1, READ_PLNDR_FILTERS, WRITE_AT_EXIT, 16),
    int_row("plndr", "EntHdrFormat", &O.EntHdrFormat, 0, READ_PLNDR_FILTERS, WRITE_AT_EXIT, 41),
    int_row("plndr", "XYZDoubleQuotes", &O.XYZDoubleQuotes, 2, READ_PLNDR_FILTERS, WRITE_AT_EXIT, 42),
    int_row("plndr", "XYZFileHeader", &O.XYZFileHeader, 1, READ_PLNDR_FILTERS, WRITE_AT_EXIT, 43),
    int_row("plndr", "BlankingFormat", &O.BlankingFormat, 0, READ_PLNDR_FILTERS, WRITE_AT_EXIT, 44),
    int_row("plndr", "HideFrozenLayersInFilter", &F.HideFrozenLayersInFilter, 0, READ_PLNDR_FILTERS,
            WRITE_AT_EXIT, 3),
    // [plndr] after the class sections: OutputClosingVertex .. EntAttribsInsert, then SaveFileType.
    int_row("plndr", "OutputClosingVertex", &O.OutputClosingVertex, 0, READ_PLNDR_LAST, WRITE_AT_EXIT, 40),
    int_row("plndr", "EntAttribs", &A.EntAttribs, 1, READ_PLNDR_LAST, WRITE_AT_EXIT, 45),
    int_row("plndr", "OneShapefilePerLayer", &O.OneShapefilePerLayer, 0, READ_PLNDR_LAST),
    int_row("plndr", "ElevationTreatment", &A.ElevationTreatment, 1, READ_PLNDR_LAST),
    int_row("plndr", "LineweightFormat", &A.LineweightFormat, 0, READ_PLNDR_LAST, WRITE_AT_EXIT, 50),
    int_row("plndr", "StdAttribsText", &A.StdAttribsText, 1, READ_PLNDR_LAST, WRITE_AT_EXIT, 46),
    int_row("plndr", "ExtAttribsText", &A.ExtAttribsText, 75, READ_PLNDR_LAST, WRITE_AT_EXIT, 47),
    int_row("plndr", "TextOutputType", &A.TextOutputType, 0, READ_PLNDR_LAST, WRITE_AT_EXIT, 48),
    int_row("plndr", "EntAttribsInsert", &A.EntAttribsInsert, 0, READ_PLNDR_LAST, WRITE_AT_EXIT, 49),
    // The output format indexes the writers: an unknown value means a Shapefile.
    int_row("plndr", "SaveFileType", &O.SaveFileType, 0, READ_PLNDR_LAST, WRITE_AT_EXIT, 5, RULE_OUTSIDE_GIVES,
            0, 2, 0),
    // [Filters]; LayersList is read only while UseLayersList is on.
    int_row("Filters", "UseLayersList", &F.UseLayersList, 0, READ_FILTERS, WRITE_NEVER, 0, RULE_OUTSIDE_GIVES, 0,
            2, 0),
    text_row("Filters", "LayersList", F.LayersList, PATH_SIZE, "", READ_BY_CODE),
    int_row("Filters", "Log", &F.LayersListLog, 0, READ_FILTERS),
    // [LastTrans]: the last translation's choices.
    text_row("LastTrans", "LastFile", P.LastFile, PATH_SIZE, "", READ_LAST_TRANS, WRITE_AFTER_RUN),
    current_row(int_row("LastTrans", "3D", &O.flg3D, 0, READ_LAST_TRANS, WRITE_AFTER_RUN)),
    current_row(int_row("LastTrans", "LastShapeType", &O.ShapeType, 1, READ_LAST_TRANS, WRITE_AFTER_RUN, 0,
                        RULE_SHAPE_TYPE)),
    int_row("LastTrans", "ClippingMethodLines", &R.ClippingMethodLines, 1, READ_LAST_TRANS, WRITE_AFTER_RUN, 0,
            RULE_OUTSIDE_GIVES, 1, 3, 1),
    int_row("LastTrans", "ClippingMethodPolygon", &R.ClippingMethodPolygon, 3, READ_LAST_TRANS, WRITE_AFTER_RUN,
            0, RULE_OUTSIDE_GIVES, 1, 3, 3),
    int_row("LastTrans", "WholeArea", &R.WholeArea, 1, READ_LAST_TRANS, WRITE_AFTER_RUN),
    int_row("LastTrans", "DrawBoundary", &R.DrawBoundary, 0, READ_LAST_TRANS, WRITE_AFTER_RUN),
    double_row("LastTrans", "minx", &R.minx, 0.0, READ_LAST_TRANS, WRITE_AFTER_RUN),
    double_row("LastTrans", "miny", &R.miny, 0.0, READ_LAST_TRANS, WRITE_AFTER_RUN),
    double_row("LastTrans", "maxx", &R.maxx, 0.0, READ_LAST_TRANS, WRITE_AFTER_RUN),
    double_row("LastTrans", "maxy", &R.maxy, 0.0, READ_LAST_TRANS, WRITE_AFTER_RUN),
};

const int settings_catalogue_count = int(sizeof settings_catalogue / sizeof settings_catalogue[0]);

// Class bits of the forced zeros.
namespace {
constexpr unsigned bit(int class_index) { return 1u << class_index; }
} // namespace

// Defaults in class order Point, Polyline, Polygon, Multipoint, Multipatch, Text, XYZ. No output of a class
// can use a kind marked forced_off there, so it is set to 0 after every read.
constexpr class_switch_def class_switch_catalogue[ENTITY_SWITCH_COUNT] = {
    {"Point", &class_entity_switches.Point, {1, 0, 0, 1, 0, 0, 1},
     bit(CLASS_POLYGON) | bit(CLASS_MULTIPOINT) | bit(CLASS_MULTIPATCH)},
    {"Line", &class_entity_switches.Line, {1, 1, 0, 1, 0, 0, 1},
     bit(CLASS_POLYGON) | bit(CLASS_MULTIPOINT) | bit(CLASS_MULTIPATCH)},
    {"Arc", &class_entity_switches.Arc, {0, 1, 0, 0, 0, 0, 1}, 0},
    {"CircleCenter", &class_entity_switches.CircleCenter, {0, 0, 0, 0, 0, 0, 1}, 0},
    {"Hatch", &class_entity_switches.Hatch, {0, 1, 1, 0, 1, 0, 1}, bit(CLASS_MULTIPATCH)},
    {"3dface", &class_entity_switches.Face3d, {0, 1, 1, 0, 1, 0, 1}, 0},
    {"Solid", &class_entity_switches.Solid, {0, 1, 1, 0, 1, 0, 1}, 0},
    {"Trace", &class_entity_switches.Trace, {0, 1, 1, 0, 1, 0, 1}, 0},
    {"Polyfacemesh", &class_entity_switches.Polyfacemesh, {0, 1, 0, 0, 1, 0, 1}, 0},
    {"Polyline", &class_entity_switches.Polyline, {1, 1, 1, 1, 0, 0, 1}, bit(CLASS_MULTIPATCH)},
    {"Text", &class_entity_switches.Text, {0, 0, 0, 0, 0, 1, 1},
     bit(CLASS_POINT) | bit(CLASS_POLYLINE) | bit(CLASS_POLYGON) | bit(CLASS_MULTIPOINT)},
    {"Dim", &class_entity_switches.Dim, {0, 0, 0, 0, 0, 0, 0},
     bit(CLASS_POINT) | bit(CLASS_POLYGON) | bit(CLASS_MULTIPOINT)},
    {"Attrib", &class_entity_switches.Attrib, {0, 0, 0, 0, 0, 0, 1},
     bit(CLASS_POINT) | bit(CLASS_POLYLINE) | bit(CLASS_POLYGON) | bit(CLASS_MULTIPOINT)},
    {"Insert", &class_entity_switches.Insert, {1, 1, 1, 0, 1, 1, 0}, bit(CLASS_MULTIPOINT)},
    {"EntsInBlocksOnly", &class_entity_switches.EntsInBlocksOnly, {0, 0, 0, 0, 0, 0, 0}, 0},
};

constexpr class_option_def class_option_catalogue[] = {
    {CLASS_POINT, "ElimPoints", &geometry_settings.ElimPoints, 1, 0},
    {CLASS_POINT, "ElimPointsLong", &geometry_settings.ElimPointsLong, 0, 0},
    {CLASS_POLYLINE, "invis_3dface_edges", &polygon_settings.invis_3dface_edges, 1, 0},
    {CLASS_POLYGON, "IslandsCheck", &polygon_settings.IslandsCheck, 0, 0},
    {CLASS_POLYGON, "IgnoreHatchBoundaries", &polygon_settings.IgnoreHatchBoundaries, 1, 1},
    {CLASS_POLYGON, "IgnoreDashedBoundaries", &polygon_settings.IgnoreDashedBoundaries, 0, 1},
    {CLASS_MULTIPATCH, "OutputFanStrip", &polygon_settings.OutputFanStrip, 1, 0},
    {CLASS_MULTIPATCH, "IgnoreHatchBoundariesMP", &polygon_settings.IgnoreHatchBoundariesMP, 1, 1},
    {CLASS_MULTIPATCH, "IgnoreDashedBoundariesMP", &polygon_settings.IgnoreDashedBoundariesMP, 0, 1},
    {CLASS_TEXT, "OutputBlankText", &text_settings.OutputBlankText, 0, 0},
    {CLASS_TEXT, "TransAttribInvis", &text_settings.TransAttribInvis, 0, 0},
    {CLASS_TEXT, "ExplodeTextMethod", &text_settings.ExplodeTextMethod, 1, 0},
};

const int class_option_count = int(sizeof class_option_catalogue / sizeof class_option_catalogue[0]);

constexpr suffix_def suffix_catalogue[SUFFIX_COUNT] = {
    {"pt", "_pt", 1},       {"lin", "_lin", 3},     {"pol", "_pol", 5},       {"mpt", "_mpt", 8},
    {"ptz", "_ptz", 11},    {"linz", "_linz", 13},  {"polz", "_polz", 15},    {"mptz", "_mptz", 18},
    {"ptm", "_ptm", 21},    {"linm", "_linm", 23},  {"polm", "_polm", 25},    {"mptm", "_mptm", 28},
    {"mul", "_mul", 31},    {"text", "_text", 2},   {"textx", "_textx", 4},   {"textz", "_textz", 6},
    {"textzx", "_textzx", 7},
};

// ---------------------------------------------------------------------------------------------------------
// Row operations
// ---------------------------------------------------------------------------------------------------------

namespace {

// Case-blind equality of two ASCII texts.
bool same_text(const char *a, const char *b) {
    for (; *a && *b; a++, b++)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Copies at most size - 1 characters and terminates.
void copy_text(char *destination, const char *source, int size) {
    if (size <= 0)
        return;
    size_t n = std::strlen(source);
    if (n > size_t(size - 1))
        n = size_t(size - 1);
    std::memmove(destination, source, n);
    destination[n] = '\0';
}

bool is_known_shape_type(int value) {
    static const int known[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 15, 18, 21, 23, 25, 28, 31};
    for (int k : known)
        if (k == value)
            return true;
    return false;
}

// Applies an int row's rule to a value read from the file.
int apply_int_rule(const setting_def *row, int value, int fallback) {
    switch (row->rule) {
    case RULE_CLAMP:
        return value < row->lo ? row->lo : value > row->hi ? row->hi : value;
    case RULE_OUTSIDE_GIVES:
        return (value < row->lo || value > row->hi) ? row->replacement : value;
    case RULE_SHAPE_TYPE:
        return is_known_shape_type(value) ? value : fallback;
    default:
        return value;
    }
}

// A tolerance text converted with "%lf"; a text that does not convert, or gives a value that no comparison
// can use (negative, infinite, not a number), leaves the default.
double tolerance_from_text(const char *text, double default_value) {
    double value = 0.0;
    if (std::sscanf(text, "%lf", &value) != 1 || !std::isfinite(value) || value < 0.0)
        return default_value;
    return value;
}

} // namespace

const setting_def *settings_find(const char *section, const char *key) {
    for (int i = 0; i < settings_catalogue_count; i++)
        if (same_text(settings_catalogue[i].section, section) && same_text(settings_catalogue[i].key, key))
            return &settings_catalogue[i];
    return nullptr;
}

void setting_set_default(const setting_def *row) {
    switch (row->type) {
    case SETTING_INT:
        if (row->int_value)
            *row->int_value = row->int_default;
        break;
    case SETTING_DOUBLE:
    case SETTING_TEXT_DOUBLE:
        if (row->double_value)
            *row->double_value = row->double_default;
        break;
    case SETTING_TEXT:
        if (row->text_value)
            copy_text(row->text_value, row->text_default, row->size);
        break;
    }
}

// Reads one row. The default of a read is the variable's current value when the row says so, else the row's
// default; texts longer than their buffer are cut by the profile layer.
void setting_read(const setting_def *row) {
    switch (row->type) {
    case SETTING_INT: {
        if (!row->int_value)
            return;
        int fallback = row->default_is_current ? *row->int_value : row->int_default;
        int value = profile_get_int(row->key, fallback);
        *row->int_value = apply_int_rule(row, value, fallback);
        break;
    }
    case SETTING_DOUBLE: {
        if (!row->double_value)
            return;
        double fallback = row->default_is_current ? *row->double_value : row->double_default;
        double value = profile_get_double(row->key, fallback);
        *row->double_value = std::isfinite(value) ? value : fallback;
        break;
    }
    case SETTING_TEXT_DOUBLE: {
        if (!row->double_value)
            return;
        char text[32];
        profile_get_string(row->key, row->text_default, text, sizeof text);
        *row->double_value = tolerance_from_text(text, row->double_default);
        break;
    }
    case SETTING_TEXT:
        if (!row->text_value)
            return;
        if (row->rule == RULE_EMPTY_FIRST)
            row->text_value[0] = '\0';
        if (row->default_is_current)
            profile_get_string(row->key, row->text_value, row->text_value, row->size);
        else
            profile_get_string(row->key, row->text_default, row->text_value, row->size);
        break;
    }
}

void setting_write(const setting_def *row) {
    switch (row->type) {
    case SETTING_INT:
        if (row->int_value)
            profile_put_int(row->key, *row->int_value);
        break;
    case SETTING_DOUBLE:
    case SETTING_TEXT_DOUBLE:
        if (row->double_value)
            profile_put_double(row->key, *row->double_value);
        break;
    case SETTING_TEXT:
        profile_put_string(row->key, row->text_value ? row->text_value : row->text_default);
        break;
    }
}
