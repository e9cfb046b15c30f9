// Tests of the projection: the PROJ definitions built from the settings, forward and inverse results
// compared with PROJ's own command-line tools (cct for the same definition, cs2cs for an independent
// zone-based one), round trips, the suitability check with its answers, invalid zones, points PROJ cannot
// project, the plain scaling, the unit and zone tables, and the "_INFO_PROJECTION" block reader.
#include "engine/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/ogr.h"
#include "spine_fixture.h"

namespace {

class ProjectionTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        projection_reset();
        area_settings.WholeArea = 1;
        // Region values that suit every projection test below unless a case sets its own.
        area_settings.minx = area_settings.miny = area_settings.maxx = area_settings.maxy = 0.0;
    }
    void TearDown() override {
        projection_reset();
        SpineTest::TearDown();
    }
    // Sets up `Projection` p with the zone and unit; the set-up's result.
    int setup(int p, int zone, int unit = UNIT_METRES) {
        projection_settings.Projection = p;
        projection_settings.UTMZone = zone;
        projection_settings.Unit = unit;
        return setup_projection(0);
    }
    // Runs a PROJ tool on one coordinate pair written to a file; the first two numbers it prints.
    bool run_tool(std::vector<std::string> argv, double a, double b, double *x, double *y) {
        char line[128];
        std::snprintf(line, sizeof line, "%.12f %.12f 0 0\n", a, b);
        std::string input = scratch().write("tool_input.txt", line);
        argv.push_back(input);
        std::string output;
        if (run_capture(argv, output) != 0) return false;
        std::istringstream in(output);
        return static_cast<bool>(in >> *x >> *y);
    }
};

bool tool_available(const char *tool) {
    std::string output;
    return run_capture({tool, "--version"}, output) == 0 || output.find("Rel.") != std::string::npos;
}

// --- The definitions -------------------------------------------------------------------------------------

struct definition_case {
    const char *name;
    int projection, zone, unit;
    const char *definition;
};
const definition_case definition_cases[] = {
    {"NorthernZone55", 2, 54, 1, "+proj=utm +ellps=WGS84 +lon_0=147"},
    {"SouthernZone55", 2, 114, 1, "+proj=utm +ellps=WGS84 +south +lon_0=147"},
    {"InverseZone1North", -2, 0, 1, "+proj=utm +ellps=WGS84 +lon_0=-177"},
    {"Zone60SouthInFeet", 2, 119, 7, "+proj=utm +ellps=WGS84 +south +lon_0=177 +units=ft"},
    {"NzmgForward", 3, -1, 1, "+proj=nzmg +a=6378388.0"},
    {"NzmgInverseSurveyFeet", -3, -1, 14, "+proj=nzmg +a=6378388.0 +units=us-ft"},
};

TEST_F(ProjectionTest, DefinitionsFollowProjectionZoneAndUnit) {
    for (const definition_case &c : definition_cases) {
        SCOPED_TRACE(c.name);
        area_settings.minx = c.projection == -3 ? 2000000 : 100;
        area_settings.miny = c.projection == -3 ? 5000000 : -40;
        area_settings.maxx = c.projection == -3 ? 3000000 : 170;
        area_settings.maxy = c.projection == -3 ? 7000000 : -20;
        if (c.projection == -2) area_settings.maxx = 600000, area_settings.maxy = 5000000;
        ASSERT_EQ(setup(c.projection, c.zone, c.unit), 0);
        EXPECT_EQ(pj_last_definition(), c.definition);
        EXPECT_NE(projection_handle, nullptr);
        EXPECT_EQ(projection_function, c.projection > 0 ? pj_fwd : pj_inv);
        EXPECT_TRUE(recorded().message_boxes.empty());
        free_projection();
    }
}

TEST_F(ProjectionTest, EveryUnitOfTheTableIsAcceptedByProj) {
    area_settings.minx = 140, area_settings.maxx = 150, area_settings.miny = -45, area_settings.maxy = -40;
    double metres_x = 0, metres_y = 0;
    ASSERT_EQ(setup(2, 114, UNIT_METRES), 0);
    ASSERT_EQ(project_point(148.0, -42.0, &metres_x, &metres_y), 1);
    for (int row = 0; row < UNIT_COUNT; ++row) {
        SCOPED_TRACE(unit_table[row].short_name);
        ASSERT_EQ(setup(2, 114, row), 0);
        double x = 0, y = 0;
        ASSERT_EQ(project_point(148.0, -42.0, &x, &y), 1);
        EXPECT_GT(x, 0.0);
        if (row == 0) { EXPECT_NEAR(x * 1000.0, metres_x, 1e-6); }
        if (row == 7) { EXPECT_NEAR(x * 0.3048, metres_x, 1e-6); }
        if (row == 14) { EXPECT_NEAR(y * 1200.0 / 3937.0, metres_y, 1e-5); }
    }
}

// --- Results against PROJ's own tools ---------------------------------------------------------------------

constexpr char WGS84[] = "+proj=longlat +datum=WGS84";
constexpr char NZ_GEOGRAPHIC[] = "+proj=longlat +ellps=intl";
constexpr char NZMG_FULL[] = "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl";

struct place_case {
    const char *name;
    int projection, zone;  // the forward projection and zone entry
    double lon, lat;       // degrees
    const char *geographic; // the geographic side of the independent definition, for cs2cs
    const char *zone_crs;   // an independent definition (by zone number, or with every parameter), for cs2cs
};
const place_case place_cases[] = {
    {"WellingtonNzmg", 3, -1, 174.7762, -41.2865, NZ_GEOGRAPHIC, NZMG_FULL},
    {"AucklandNzmg", 3, -1, 174.7633, -36.8485, NZ_GEOGRAPHIC, NZMG_FULL},
    {"HobartZone55South", 2, 114, 147.3272, -42.8821, WGS84, "+proj=utm +zone=55 +south +datum=WGS84"},
    {"SydneyZone56South", 2, 115, 151.2093, -33.8688, WGS84, "+proj=utm +zone=56 +south +datum=WGS84"},
    {"FrankfurtZone32North", 2, 31, 8.6821, 50.1109, WGS84, "+proj=utm +zone=32 +datum=WGS84"},
    {"BarrowZone4North", 2, 3, -156.7886, 71.2906, WGS84, "+proj=utm +zone=4 +datum=WGS84"},
};

TEST_F(ProjectionTest, ForwardResultsAgreeWithCctAndCs2cs) {
    if (!tool_available("cct")) GTEST_SKIP() << "PROJ's cct is not installed";
    for (const place_case &c : place_cases) {
        SCOPED_TRACE(c.name);
        area_settings.minx = area_settings.maxx = c.lon;
        area_settings.miny = area_settings.maxy = c.lat;
        ASSERT_EQ(setup(c.projection, c.zone), 0);
        std::string definition = pj_last_definition();
        double x = 0, y = 0;
        ASSERT_EQ(project_point(c.lon, c.lat, &x, &y), 1);
        // cct takes the same operation, with degrees in.
        std::vector<std::string> argv = {"cct", "-d", "6"};
        std::istringstream words(definition);
        for (std::string w; words >> w;) argv.push_back(w);
        double cx = 0, cy = 0;
        ASSERT_TRUE(run_tool(argv, c.lon, c.lat, &cx, &cy));
        EXPECT_NEAR(x, cx, 1e-5);
        EXPECT_NEAR(y, cy, 1e-5);
        if (c.zone_crs[0]) {
            // cs2cs on a definition of its own: for UTM by zone number (the central meridian of ours must pick
            // the same zone), for the Map Grid with its origin and ellipsoid spelt out.
            std::vector<std::string> cs = {"cs2cs", "-f", "%.6f"};
            std::istringstream geographic(c.geographic);
            for (std::string w; geographic >> w;) cs.push_back(w);
            cs.push_back("+to");
            std::istringstream crs(c.zone_crs);
            for (std::string w; crs >> w;) cs.push_back(w);
            double sx = 0, sy = 0;
            ASSERT_TRUE(run_tool(cs, c.lon, c.lat, &sx, &sy));
            EXPECT_NEAR(x, sx, 1e-5);
            EXPECT_NEAR(y, sy, 1e-5);
        }
        free_projection();
    }
}

TEST_F(ProjectionTest, InverseOfTheForwardResultGivesThePlaceBack) {
    for (const place_case &c : place_cases) {
        SCOPED_TRACE(c.name);
        area_settings.minx = area_settings.maxx = c.lon;
        area_settings.miny = area_settings.maxy = c.lat;
        ASSERT_EQ(setup(c.projection, c.zone), 0);
        double x = 0, y = 0;
        ASSERT_EQ(project_point(c.lon, c.lat, &x, &y), 1);
        area_settings.minx = area_settings.maxx = x;
        area_settings.miny = area_settings.maxy = y;
        ASSERT_EQ(setup(-c.projection, c.zone), 0);
        double lon = 0, lat = 0;
        ASSERT_EQ(project_point(x, y, &lon, &lat), 1);
        EXPECT_NEAR(lon, c.lon, 1e-9);
        EXPECT_NEAR(lat, c.lat, 1e-9);
        free_projection();
    }
}

TEST_F(ProjectionTest, EveryZoneIsCentredOnItsOwnMeridian) {
    // PROJ takes the zone from lon_0 when the definition names none: each zone's central meridian must land
    // on the false easting, on both hemispheres.
    area_settings.minx = -180, area_settings.maxx = 180, area_settings.miny = -10, area_settings.maxy = 10;
    for (int entry = 0; entry < UTM_ZONE_ENTRIES; ++entry) {
        SCOPED_TRACE(entry);
        ASSERT_EQ(setup(2, entry), 0);
        double meridian = utm_central_meridian(entry);
        double x = 0, y = 0;
        ASSERT_EQ(project_point(meridian, entry >= 60 ? -10.0 : 10.0, &x, &y), 1);
        EXPECT_NEAR(x, 500000.0, 1e-6);
        double east_x = 0, east_y = 0;
        ASSERT_EQ(project_point(meridian + 2.9, entry >= 60 ? -10.0 : 10.0, &east_x, &east_y), 1);
        EXPECT_GT(east_x, 800000.0);  // still inside this zone's grid, east of the meridian
        free_projection();
    }
}

// --- Suitability check ------------------------------------------------------------------------------------

struct suitability_case {
    const char *name;
    int projection;
    double minx, miny, maxx, maxy;
    bool unsuitable;
    const char *text_part;  // part of the message when unsuitable
};
const suitability_case suitability_cases[] = {
    {"UtmForwardFarNorthInRange", 2, 10, 81, 12, 83.9, false, ""},
    {"UtmForwardBeyond84North", 2, 10, 80, 12, 84.5, true, "(UTM WGS84/NAD83 to Lat/Long)"},
    {"UtmForwardBeyond80South", 2, 10, -82, 12, -79, true, "(UTM WGS84/NAD83 to Lat/Long)"},
    {"UtmForwardFarSouthInRange", 2, 10, -79.9, 12, -70, false, ""},
    {"UtmForwardLongitudeBeyond180", 2, 170, 0, 181, 1, true, "UTM"},
    {"UtmInverseOnDegrees", -2, 0, 0, 180, 90, true, "( The data may already be in Lat/Long Degrees )"},
    {"UtmInverseOnGrid", -2, 400000, 5000000, 600000, 5100000, false, ""},
    {"NzmgForwardNorthOfRange", 3, 170, -40, 175, -10, true, "(NZ Map Grid to Lat/Long)"},
    {"NzmgForwardInRange", 3, 166, -47, 179, -34, false, ""},
    {"NzmgInverseOutsideGrid", -3, 100, 100, 200, 200, true, "(NZ Map Grid to Lat/Long)"},
    {"NzmgInverseInsideGrid", -3, 2600000, 5900000, 2700000, 6000000, false, ""},
};

int scripted_answer = PLATFORM_IDOK;
int answer_box(void *owner, const char *text, const char *caption, int type, int answer) {
    record_message_box(owner, text, caption, type, answer);
    EXPECT_STREQ(caption, "Selected Projection Unsuitable");
    EXPECT_EQ(type, PLATFORM_MB_OKCANCEL | PLATFORM_MB_ICONEXCLAMATION);
    return scripted_answer;
}

TEST_F(ProjectionTest, RegionOutsideTheRangeAsksAndOkTurnsTheProjectionOff) {
    platform_frontend frontend = platform_frontend_in_force();
    frontend.message_box = answer_box;
    platform_set_frontend(&frontend);
    for (const suitability_case &c : suitability_cases) {
        SCOPED_TRACE(c.name);
        recorded().message_boxes.clear();
        area_settings.minx = c.minx, area_settings.miny = c.miny, area_settings.maxx = c.maxx;
        area_settings.maxy = c.maxy;
        scripted_answer = PLATFORM_IDOK;
        ASSERT_EQ(setup(c.projection, 54), 0);
        if (c.unsuitable) {
            ASSERT_EQ(recorded().message_boxes.size(), 1u);
            EXPECT_NE(recorded().message_boxes[0].find(c.text_part), std::string::npos) << recorded().message_boxes[0];
            EXPECT_NE(recorded().message_boxes[0].find("Setting Projection to none."), std::string::npos);
            EXPECT_EQ(projection_settings.Projection, 0);
            EXPECT_EQ(projection_handle, nullptr);
        } else {
            EXPECT_TRUE(recorded().message_boxes.empty());
            EXPECT_EQ(projection_settings.Projection, c.projection);
            EXPECT_NE(projection_handle, nullptr);
        }
        free_projection();
    }
}

TEST_F(ProjectionTest, CancelAtTheSuitabilityMessageEndsTheRun) {
    platform_frontend frontend = platform_frontend_in_force();
    frontend.message_box = answer_box;
    platform_set_frontend(&frontend);
    scripted_answer = PLATFORM_IDCANCEL;
    area_settings.minx = 0, area_settings.miny = 0, area_settings.maxx = 170, area_settings.maxy = 80;
    EXPECT_EQ(setup(-2, 54), PROJECTION_CANCELLED);
    EXPECT_EQ(projection_settings.Projection, -2);
    EXPECT_EQ(projection_handle, nullptr);
}

TEST_F(ProjectionTest, ConversionWithUnsuitableDataAndCancelWritesNothing) {
    platform_frontend frontend = platform_frontend_in_force();
    frontend.message_box = answer_box;
    platform_set_frontend(&frontend);
    scripted_answer = PLATFORM_IDCANCEL;
    area_settings.minx = 0, area_settings.miny = 0, area_settings.maxx = 170, area_settings.maxy = 80;
    projection_settings.Projection = -2;
    projection_settings.UTMZone = 54;
    EXPECT_EQ(setup_projection(0), PROJECTION_CANCELLED);
    EXPECT_EQ(recorded().message_boxes.size(), 1u);
}

// --- Failures ---------------------------------------------------------------------------------------------

TEST_F(ProjectionTest, ZoneOutsideTheListRefusesTheSetUpWithAMessage) {
    const int zones[] = {-1, 120, 500};
    for (int zone : zones) {
        SCOPED_TRACE(zone);
        recorded().error_boxes.clear();
        for (int p : {2, -2}) {
            area_settings.minx = 100, area_settings.maxx = 110, area_settings.miny = 0, area_settings.maxy = 10;
            if (p == -2) area_settings.maxx = 600000, area_settings.maxy = 5000000;
            EXPECT_EQ(setup(p, zone), PROJECTION_SETUP_FAILED);
            EXPECT_EQ(projection_handle, nullptr);
            double x = 0, y = 0;
            EXPECT_EQ(project_point(105.0, 5.0, &x, &y), 0);  // never through a null projection
            EXPECT_EQ(x, 105.0);
        }
        ASSERT_FALSE(recorded().error_boxes.empty());
        EXPECT_NE(recorded().error_boxes[0].find("No UTM zone is selected"), std::string::npos);
    }
}

TEST_F(ProjectionTest, DefinitionProjRefusesGivesNoHandleAndAClearError) {
    char bad[] = "proj=nonexistent_projection";
    char *argv[] = {bad};
    EXPECT_EQ(pj_init(1, argv), nullptr);
    EXPECT_EQ(pj_last_definition(), "+proj=nonexistent_projection");
    EXPECT_FALSE(pj_last_error().empty());
    projUV failed = pj_fwd(projUV{0.1, 0.1}, nullptr);
    EXPECT_EQ(failed.u, HUGE_VAL);
    EXPECT_EQ(failed.v, HUGE_VAL);
}

TEST_F(ProjectionTest, PointProjCannotProjectIsReportedNotWrittenAsHugeValue) {
    area_settings.minx = 140, area_settings.maxx = 150, area_settings.miny = -45, area_settings.maxy = -40;
    ASSERT_EQ(setup(2, 114), 0);
    double x[3] = {147.0, 147.0, 148.0}, y[3] = {-42.0, -95.0, -43.0};  // a latitude beyond the pole
    EXPECT_EQ(project_run(x, y, 3), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(x[i]));
        EXPECT_TRUE(std::isfinite(y[i]));
    }
    EXPECT_NEAR(x[0], 500000.0, 1e-6);
    EXPECT_EQ(y[1], -95.0);  // left as it was: the caller drops the record
    EXPECT_EQ(projection_failed_points, 1);
    free_projection();
    EXPECT_NE(recorded().messages.find("could not be projected"), std::string::npos);
}

// --- Scaling and no projection ----------------------------------------------------------------------------

TEST_F(ProjectionTest, SimpleScalingAndNoProjection) {
    struct { int projection; double fx, fy, ex, ey; } cases[] = {
        {1, 2.0, 1.0, 20.0, 5.0}, {-1, 0.5, 0.25, 5.0, 1.25}, {0, 2.0, 2.0, 10.0, 5.0}, {7, 2.0, 2.0, 10.0, 5.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.projection);
        projection_settings.XFactorSimple = c.fx;
        projection_settings.YFactorSimple = c.fy;
        ASSERT_EQ(setup(c.projection, -1), 0);
        EXPECT_EQ(projection_handle, nullptr);
        double x[1] = {10.0}, y[1] = {5.0};
        EXPECT_EQ(project_run(x, y, 1), 0);
        EXPECT_DOUBLE_EQ(x[0], c.ex);
        EXPECT_DOUBLE_EQ(y[0], c.ey);
    }
}

// --- Tables -----------------------------------------------------------------------------------------------

TEST(ProjectionTables, ZonesMeridiansAndUnits) {
    EXPECT_EQ(utm_central_meridian(54), 147);
    EXPECT_EQ(utm_central_meridian(114), 147);
    EXPECT_EQ(utm_central_meridian(0), -177);
    EXPECT_EQ(utm_central_meridian(119), 177);
    EXPECT_EQ(utm_zone_index(147, 0), 54);
    EXPECT_EQ(utm_zone_index(147, 1), 114);
    EXPECT_EQ(utm_zone_index(180, 0), 59);
    EXPECT_EQ(utm_zone_index(-200, 1), 60);
    EXPECT_EQ(find_unit_index("us-ft"), 14);
    EXPECT_EQ(find_unit_index("US-FT"), 1);
    EXPECT_EQ(find_unit_index("furlong"), 1);
    char text[PROJECTION_ARG_SIZE];
    EXPECT_EQ(format_proj_units(7, text), 8);
    EXPECT_STREQ(text, "units=ft");
}

// --- The information block --------------------------------------------------------------------------------

TEST_F(ProjectionTest, InfoBlockGivesProjectionMeridianHemisphereAndUnit) {
    struct { const char *name; std::vector<std::pair<std::string, std::string>> attribs; int p, lon, south, unit, result; }
    cases[] = {
        {"UtmSouthInSurveyFeet", {{"PROJ", "UTM"}, {"LON_0", "147"}, {"HEMI", "South"}, {"UNITS", "us-ft"}}, 2, 147, 1, 14, 1},
        {"NzmgUnknownUnit", {{"PROJ", "nzmg"}, {"units", "furlong"}}, 3, 0, 0, 1, 1},
        {"NoAttributes", {}, 0, 0, 0, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dxf_builder b;
        b.begin_block("_INFO_PROJECTION", 0, 0, 0, 2);
        b.end_block();
        b.line(0, 0, 0, 1, 1, 0);
        b.insert("_INFO_PROJECTION", 0, 0, 0, c.attribs);
        close_drawing();
        use_drawing(b, std::string(c.name) + ".dxf");
        int p = -9, lon = -9, south = -9, unit = -9;
        EXPECT_EQ(read_projection_info_block(&p, &lon, &south, &unit), c.result);
        EXPECT_EQ(p, c.p);
        EXPECT_EQ(lon, c.lon);
        EXPECT_EQ(south, c.south);
        EXPECT_EQ(unit, c.unit);
        close_drawing();
    }
}

int no_drawing_loaded() { return 0; }

TEST_F(ProjectionTest, InfoBlockIsNotReadWithoutALoadedDrawingOrWithoutInsert) {
    dxf_builder b;
    b.begin_block("_INFO_PROJECTION", 0, 0, 0, 2);
    b.end_block();
    b.line(0, 0, 0, 1, 1, 0);
    use_drawing(b);
    int p = -9, lon = -9, south = -9, unit = -9;
    EXPECT_EQ(read_projection_info_block(&p, &lon, &south, &unit), 0);  // the block, but no insert of it
    EXPECT_EQ(unit, 1);
    close_drawing();
    dxf_builder with_insert;
    with_insert.begin_block("_INFO_PROJECTION", 0, 0, 0, 2);
    with_insert.end_block();
    with_insert.insert("_INFO_PROJECTION", 0, 0, 0, {{"P", "utm"}});
    use_drawing(with_insert, "second.dxf");
    projection_drawing_loaded = no_drawing_loaded;
    EXPECT_EQ(read_projection_info_block(&p, &lon, &south, &unit), 0);
    EXPECT_EQ(p, 0);
    close_drawing();
}

}  // namespace

namespace {

TEST_F(ProjectionTest, ProjectedShapefileConversionReadsBackWithOgr) {
    projection_settings.Projection = 2;
    projection_settings.UTMZone = 114;
    dxf_builder b;
    b.line(147, -42, 0, 148, -42.5, 0);
    b.point_entity(147, -95, 0);  // no UTM position: its record is left out
    attribute_settings.EntAttribs = 1 | (1 << 2) | (1 << 10);
    class_entity_switches.Point[CLASS_POLYLINE] = 1;
    ASSERT_EQ(convert(b, 3, "utm.shp"), 0);
    shapefile_contents c = read_back("utm.shp");
    ASSERT_EQ(c.records.size(), 1u);
    ASSERT_EQ(c.records[0].vertex_count(), 2u);
    EXPECT_NEAR(c.records[0].parts[0].vertices[0].x, 500000.0, 1e-6);
    EXPECT_LT(c.max_bound[1], 1e7);
    EXPECT_EQ(value(c, 0, "RGB0"), "0");
    if (ogr_available()) {
        std::string output;
        EXPECT_EQ(run_ogrinfo({"-ro", "-al", "-q", scratch_file("utm.shp")}, output), 0) << output;
        EXPECT_EQ(output.find("Warning"), std::string::npos) << output;
    }
}

}  // namespace

namespace {

// A batch conversion of the whole drawing checks the projection against the drawing's extents, not a zero
// region: UTM coordinates convert to latitude and longitude, a drawing already in degrees is refused.
TEST_F(ProjectionTest, WholeDrawingIsCheckedAgainstItsExtents) {
    const struct {
        const char *name;
        double x0, y0, x1, y1;
        int result;
        size_t boxes;
        bool header = true;
    } cases[] = {
        {"utm", 500000, 4000000, 501000, 4001000, 0, 0},
        {"degrees", 140, -40, 141, -39, PROJECTION_CANCELLED, 1},
        // Without extents in the header the check has nothing to judge: the drawing is not refused for it.
        {"noextents", 500000, 4000000, 501000, 4001000, 0, 0, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        reset_all();
        SetUp();
        projection_settings.Projection = -2;
        projection_settings.UTMZone = 54;
        dxf_builder b;
        if (k.header) b.header_point("$EXTMIN", k.x0, k.y0, 0).header_point("$EXTMAX", k.x1, k.y1, 0);
        b.line(k.x0, k.y0, 0, k.x1, k.y1, 0);
        EXPECT_EQ(convert(b, 3, std::string(k.name) + ".shp"), k.result);
        EXPECT_EQ(recorded().message_boxes.size(), k.boxes);
        if (k.result != 0) continue;
        shapefile_contents c = read_back(std::string(k.name) + ".shp");
        ASSERT_EQ(c.records.size(), 1u);
        const auto &v = c.records[0].parts.at(0).vertices.at(0);
        EXPECT_NEAR(v.x, 147.0, 1e-6);  // on the central meridian of zone 55N (index 54)
        EXPECT_NEAR(v.y, 36.14, 0.01);
    }
}

}  // namespace
