// Projection of output coordinates through PROJ, plain scaling, the unit and zone tables, and the reader of
// the "_INFO_PROJECTION" block.
#include "engine/projection.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/output.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/utils.h"
#include "dwgkit/dwgkit.h"
#include "engine/drawing.h"

// ---------------------------------------------------------------------------------------------------------
// Tables and state
// ---------------------------------------------------------------------------------------------------------

const unit_row unit_table[UNIT_COUNT] = {
    {"Kilometer", "km"},
    {"Meter", "m"},
    {"Decimeter", "dm"},
    {"Centimeter", "cm"},
    {"Millimeter", "mm"},
    {"International Nautical Mile", "kmi"},
    {"International Inch", "in"},
    {"International Foot", "ft"},
    {"International Yard", "yd"},
    {"International Statute Mile", "mi"},
    {"International Fathom", "fath"},
    {"International Chain", "ch"},
    {"International Link", "link"},
    {"U.S. Surveyor's Inch", "us-in"},
    {"U.S. Surveyor's Foot", "us-ft"},
    {"U.S. Surveyor's Yard", "us-yd"},
    {"U.S. Surveyor's Chain", "us-ch"},
    {"U.S. Surveyor's Statute Mile", "us-mi"},
    {"Indian Yard", "ind-yd"},
    {"Indian Foot", "ind-ft"},
    {"Indian Chain", "ind-ch"},
};

projPJ projection_handle = nullptr;
char projection_args[PROJECTION_ARG_COUNT][PROJECTION_ARG_SIZE];
int projection_arg_count = 0;
projUV (*projection_function)(projUV, projPJ) = nullptr;
long projection_failed_points = 0;
int projection_region_unknown = 0;
int (*projection_drawing_loaded)() = nullptr;

// A point of this set could not be projected and the warning was given.
static int failure_warned = 0;

void projection_reset() {
    projection_region_unknown = 0;
    if (projection_handle) pj_free(projection_handle);
    projection_handle = nullptr;
    free_projection_args();
    projection_function = nullptr;
    projection_failed_points = 0;
    failure_warned = 0;
    projection_drawing_loaded = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Unit and zone tables
// ---------------------------------------------------------------------------------------------------------

int utm_central_meridian(int zone_entry) {
    int zone = zone_entry >= 60 ? zone_entry - 60 : zone_entry;
    return zone * 6 - 177;
}

int utm_zone_index(int longitude, int southern) {
    int zone = (longitude + 180) / 6;
    if (zone < 0) zone = 0;
    if (zone > 59) zone = 59;
    return southern ? zone + 60 : zone;
}

int format_proj_units(int unit_row_index, char *text) {
    const char *name = unit_row_index >= 0 && unit_row_index < UNIT_COUNT ? unit_table[unit_row_index].short_name
                                                                          : unit_table[UNIT_METRES].short_name;
    return std::snprintf(text, PROJECTION_ARG_SIZE, "units=%s", name);
}

int find_unit_index(const char *short_name) {
    if (!short_name) return UNIT_METRES;
    for (int row = 0; row < UNIT_COUNT; ++row)
        if (std::strcmp(unit_table[row].short_name, short_name) == 0) return row;
    return UNIT_METRES;
}

// ---------------------------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------------------------

void add_projection_arg(int position, const char *text) {
    if (position < 0 || position >= PROJECTION_ARG_COUNT) return;
    if (position > projection_arg_count) position = projection_arg_count;
    copy_bounded(projection_args[position], text ? text : "", PROJECTION_ARG_SIZE - 1);
    if (position == projection_arg_count) ++projection_arg_count;
}

void free_projection_args() {
    std::memset(projection_args, 0, sizeof projection_args);
    projection_arg_count = 0;
}

// Names of the projections in messages, as the Settings dialog lists them.
static const char UTM_NAME[] = "UTM WGS84/NAD83 to Lat/Long";
static const char NZMG_NAME[] = "NZ Map Grid to Lat/Long";

// Step 1: 1 when the region values do not suit the projection (name and note filled). UTM is defined from
// 80 degrees south to 84 degrees north.
static int region_unsuitable(int projection, const char **name, const char **note) {
    const area_settings_rec &a = area_settings;
    *note = " ";
    switch (projection) {
    case 2:
        *name = UTM_NAME;
        return a.minx < -180 || a.miny < -80 || a.maxx > 180 || a.maxy > 84;
    case 3:
        *name = NZMG_NAME;
        return a.minx < 60 || a.miny < -72 || a.maxx > 180 || a.maxy > -16;
    case -3:
        *name = NZMG_NAME;
        return a.minx < 1500000 || a.miny < 4000000 || a.maxx > 4000000 || a.maxy > 8000000;
    case -2:
        *name = UTM_NAME;
        *note = "\n( The data may already be in Lat/Long Degrees )\n";
        return a.maxx < 181 && a.maxy < 91;
    default: return 0;
    }
}

// The error of a set-up that cannot go on: the error box and the message output.
static void report_setup_error(const char *text) {
    message_printf("%s", text);
    error_display(text, 1);
}

// Step 2: the definition texts. 0, or PROJECTION_SETUP_FAILED for a zone outside the zone list (the
// default -1 would give a central meridian of -183, which PROJ wraps silently into zone 60).
static int build_projection_args(int projection) {
    char text[PROJECTION_ARG_SIZE];
    int magnitude = projection < 0 ? -projection : projection;
    if (magnitude == 2) {
        int zone = projection_settings.UTMZone;
        if (zone < 0 || zone >= UTM_ZONE_ENTRIES) {
            char message[MESSAGE_BUFFER_SIZE];
            std::snprintf(message, sizeof message,
                          "Error: No UTM zone is selected (UTMZone %d).\nChoose a zone from 01N to 60S in the "
                          "Settings dialog.\n",
                          zone);
            report_setup_error(message);
            return PROJECTION_SETUP_FAILED;
        }
        add_projection_arg(projection_arg_count, "proj=utm");
        add_projection_arg(projection_arg_count, "ellps=WGS84");
        if (zone > 59) add_projection_arg(projection_arg_count, "south");
        std::snprintf(text, sizeof text, "lon_0=%d", utm_central_meridian(zone));
        add_projection_arg(projection_arg_count, text);
    } else if (magnitude == 3) {
        add_projection_arg(projection_arg_count, "proj=nzmg");
        add_projection_arg(projection_arg_count, "a=6378388.0");
    }
    if (magnitude >= 2 && magnitude <= 3 && projection_settings.Unit != UNIT_METRES) {
        format_proj_units(projection_settings.Unit, text);
        add_projection_arg(projection_arg_count, text);
    }
    return 0;
}

// Step 3: the PROJ handle and the direction. 0, or PROJECTION_SETUP_FAILED after the message.
static int create_projection_handle(int projection) {
    char *argv[PROJECTION_ARG_COUNT];
    for (int i = 0; i < projection_arg_count; ++i) argv[i] = projection_args[i];
    projection_handle = pj_init(projection_arg_count, argv);
    free_projection_args();
    if (!projection_handle) {
        char message[MESSAGE_BUFFER_SIZE];
        std::snprintf(message, sizeof message, "Error: The projection could not be set up (%s): %s\n",
                      pj_last_definition().c_str(), pj_last_error().c_str());
        report_setup_error(message);
        return PROJECTION_SETUP_FAILED;
    }
    projection_function = projection > 0 ? pj_fwd : pj_inv;
    return 0;
}

int setup_projection(int) {
    if (projection_handle) pj_free(projection_handle);
    projection_handle = nullptr;
    projection_function = nullptr;
    projection_failed_points = 0;
    failure_warned = 0;
    free_projection_args();
    const char *name = nullptr, *note = nullptr;
    // Region values that are not the drawing's extents say nothing of its data: nothing to check then.
    if (!projection_region_unknown && region_unsuitable(projection_settings.Projection, &name, &note)) {
        char text[MESSAGE_BUFFER_SIZE];
        std::snprintf(text, sizeof text,
                      "The currently selected Projection (%s) is not suited to data values for this file.\n%s\n"
                      "Setting Projection to none.\n",
                      name, note);
        // Without a user to answer, the run stops rather than write unprojected coordinates.
        int answer = platform_message_box(nullptr, text, "Selected Projection Unsuitable",
                                          PLATFORM_MB_OKCANCEL | PLATFORM_MB_ICONEXCLAMATION, PLATFORM_IDCANCEL);
        if (answer != PLATFORM_IDOK) return PROJECTION_CANCELLED;
        projection_settings.Projection = 0;
    }
    int projection = projection_settings.Projection;
    if (build_projection_args(projection) != 0) return PROJECTION_SETUP_FAILED;
    if (projection_arg_count > 0) return create_projection_handle(projection);
    return 0;
}

void free_projection() {
    if (projection_failed_points > 0)
        message_printf("Warning: %ld point(s) could not be projected; the records holding them were left out.\n",
                       projection_failed_points);
    projection_failed_points = 0;
    failure_warned = 0;
    if (projection_handle) pj_free(projection_handle);
    projection_handle = nullptr;
    projection_function = nullptr;
    free_projection_args();
}

// ---------------------------------------------------------------------------------------------------------
// Projecting points
// ---------------------------------------------------------------------------------------------------------

// A point PROJ could not project: counted, and the first of the set is reported with PROJ's reason.
static int projection_failed(double x, double y) {
    ++projection_failed_points;
    if (!failure_warned) {
        failure_warned = 1;
        message_printf("Warning: point %.10g, %.10g could not be projected (%s).\n", x, y,
                       pj_last_error().empty() ? "no projection set up" : pj_last_error().c_str());
    }
    trace_printf("Point %.10g, %.10g could not be projected\n", x, y);
    return 0;
}

int project_point(double x, double y, double *out_x, double *out_y) {
    *out_x = x;
    *out_y = y;
    switch (projection_settings.Projection) {
    case -3:
    case -2: {
        if (!projection_handle || !projection_function) return projection_failed(x, y);
        projUV uv = projection_function(projUV{x, y}, projection_handle);
        if (uv.u == HUGE_VAL || uv.v == HUGE_VAL) return projection_failed(x, y);
        *out_x = uv.u * RADIANS_TO_DEGREES;
        *out_y = uv.v * RADIANS_TO_DEGREES;
        return 1;
    }
    case -1:
    case 1:
        *out_x = x * projection_settings.XFactorSimple;
        *out_y = y * projection_settings.YFactorSimple;
        return 1;
    case 2:
    case 3: {
        if (!projection_handle || !projection_function) return projection_failed(x, y);
        projUV uv = projection_function(projUV{x * DEGREES_TO_RADIANS, y * DEGREES_TO_RADIANS}, projection_handle);
        if (uv.u == HUGE_VAL || uv.v == HUGE_VAL) return projection_failed(x, y);
        *out_x = uv.u;
        *out_y = uv.v;
        return 1;
    }
    default: return 1;
    }
}

int project_run(double *x, double *y, int n) {
    if (projection_settings.Projection == 0) return 0;
    int failed = 0;
    for (int i = 0; i < n; ++i)
        if (!project_point(x[i], y[i], &x[i], &y[i])) ++failed;
    return failed;
}

// ---------------------------------------------------------------------------------------------------------
// The "_INFO_PROJECTION" block
// ---------------------------------------------------------------------------------------------------------

// 1 when the texts are equal without regard to ASCII letter case.
static int same_text_nocase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return 0;
    return *a == *b;
}

// Reads the ATTRIBs after the insert up to its SEQEND into the results.
static void read_info_attribs(dwgkit_entity_list *list, int *projection, int *central_meridian, int *southern,
                              int *unit_row_index) {
    adenhd header;
    dwgkit_entity_body body;
    while (dwgkit_next_entity(list, &header, &body)) {
        if (header.enttype == DWGKIT_SEQEND) break;
        if (header.enttype != DWGKIT_ATTRIB) continue;
        const char *value = body.attrib.props.text;
        const char *tag = body.attrib.tag;
        if (same_text_nocase(value, "utm")) *projection = 2;
        if (same_text_nocase(value, "nzmg")) *projection = 3;
        if (same_text_nocase(value, "south")) *southern = 1;
        if (same_text_nocase(tag, "lon_0")) {
            int meridian = 0;
            if (std::sscanf(value, "%d", &meridian) == 1) *central_meridian = meridian;
        }
        if (same_text_nocase(tag, "units")) *unit_row_index = find_unit_index(value);
    }
}

int read_projection_info_block(int *projection, int *central_meridian, int *southern, int *unit_row_index) {
    *projection = 0;
    *central_meridian = 0;
    *southern = 0;
    *unit_row_index = UNIT_METRES;
    int loaded = projection_drawing_loaded ? projection_drawing_loaded() : drawing_input_path[0] != '\0';
    if (!loaded) return 0;
    if (drawing_open(DRAWING_OPEN_QUERY) != 0 || !dwghandle) return 0;
    dwgkit_block_rec block;
    if (!dwgkit_block_find_by_name(dwghandle, "_INFO_PROJECTION", &block)) return 0;
    dwgkit_handle model_space;
    if (!dwgkit_get_space_block_handle(dwghandle, 1, &model_space)) return 0;
    dwgkit_entity_list *list = dwgkit_open_block_entities(dwghandle, &model_space);
    if (!list) return 0;
    dwgkit_rewind_entities(list);
    adenhd header;
    dwgkit_entity_body body;
    while (dwgkit_next_entity(list, &header, &body)) {
        if (header.enttype != DWGKIT_INSERT) continue;
        if (std::memcmp(body.insert.f.block_handle.bytes, block.handle.bytes, sizeof block.handle.bytes) != 0)
            continue;
        if (!body.insert.f.attribs_follow) return 0;
        read_info_attribs(list, projection, central_meridian, southern, unit_row_index);
        return 1;
    }
    return 0;
}
