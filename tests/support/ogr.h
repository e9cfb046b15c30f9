// Test support: runs GDAL's ogrinfo and ogr2ogr, when they are installed, to read outputs back with an
// independent reader. Programs are started directly with an argument vector (no shell), stdout and stderr
// captured together.
#ifndef PLANDOR_TESTS_SUPPORT_OGR_H
#define PLANDOR_TESTS_SUPPORT_OGR_H

#include <string>
#include <vector>

// Starts argv[0] (searched in PATH when it has no '/') with argv, waits for it, and puts everything it wrote
// to stdout and stderr into output. Returns its exit code, 128 + the signal number when a signal ended it,
// or -1 when it could not be started (output then says why).
int run_capture(const std::vector<std::string> &argv, std::string &output);

// True when ogrinfo runs ("ogrinfo --version" exits 0); checked once per process. Tests that need GDAL
// skip when it is false:  if (!ogr_available()) GTEST_SKIP() << "ogrinfo is not installed";
bool ogr_available();

// ogrinfo with args (for example {"-ro", "-al", "-q", path}); returns run_capture's result.
int run_ogrinfo(const std::vector<std::string> &args, std::string &output);
// ogr2ogr with args (for example {"-f", "CSV", out, in}); returns run_capture's result.
int run_ogr2ogr(const std::vector<std::string> &args, std::string &output);

// Splits one line of ogr2ogr's CSV output into its fields (double quotes around fields that need them,
// "" inside them; a trailing CR dropped).
std::vector<std::string> csv_fields(const std::string &line);
// The x, y pairs of a WKT LINESTRING or single-ring POLYGON, with or without Z ("LINESTRING Z (x y z, ...)").
std::vector<double> wkt_xy(const std::string &wkt);

#endif
