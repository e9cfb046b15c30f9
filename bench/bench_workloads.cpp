// Benchmark of the plandor program against `ogr2ogr -f "ESRI Shapefile"` on one generated drawing per kind of
// work: LINEs (LF line ends), a LINE and LWPOLYLINE mix (CR LF), POINTs, closed LWPOLYLINEs, TEXTs, INSERTs of
// a 20-line block and solid HATCHes (half of them with a hole), each of 150 to 200 MB. Each program runs as a
// child, alternately, three times per workload; the line shows the medians, their ratio, each child's peak
// memory (getrusage of the child) and the record counts of both outputs, plus the md5 sums of plandor's files
// so that a change can be checked to leave its outputs byte for byte the same.
//
// Usage: bench_workloads [--plandor=path] [--only=name,name] [--runs=n] [--no-gdal] [--big] [--scale=f] [--keep]
//   --big adds the line mix at about 800 MB; --scale multiplies every entity count (0.25 gives about 50 MB).
//   Drawings are generated in a scratch folder under $TMPDIR (default /tmp) and deleted at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// One child's run: wall time, peak resident memory, exit status.
struct child_run {
    double seconds; // wall time from fork to exit
    long peak_kb;   // ru_maxrss of the child
    int status;     // exit code, or 128 + signal, or -1 when it could not start
};

child_run run_child(const std::vector<std::string> &args) {
    child_run result{0.0, 0, -1};
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout); // else the child would write this program's pending output once more
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        // Both programs' messages are dropped (ogr2ogr warns of every laundered field name); the exit status
        // tells a failure.
        FILE *null_out = std::freopen("/dev/null", "w", stdout);
        FILE *null_err = std::freopen("/dev/null", "w", stderr);
        (void)null_out;
        (void)null_err;
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peak_kb = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

long long size_of(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A Shapefile's record count, from the size of its index file (100-byte header, 8 bytes per record).
long records_of(const std::string &shx) {
    long long size = size_of(shx);
    return size < 100 ? -1 : static_cast<long>((size - 100) / 8);
}

std::string shell_quiet(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) out += line;
        pclose(p);
    }
    return out;
}

// The drawing writer: group code and value per line, the chosen line end after each.
struct dxf_out {
    FILE *f;
    const char *eol;
    unsigned long handle;

    void pair(int code, const char *value) { std::fprintf(f, "%3d%s%s%s", code, eol, value, eol); }
    void pair_int(int code, long value) { std::fprintf(f, "%3d%s%ld%s", code, eol, value, eol); }
    void pair_hex(int code, unsigned long value) { std::fprintf(f, "%3d%s%lX%s", code, eol, value, eol); }
    void pair_real(int code, double value) { std::fprintf(f, "%3d%s%.10f%s", code, eol, value, eol); }
    void entity(const char *kind, int layer, const char *subclass) {
        pair(0, kind);
        pair_hex(5, handle++);
        pair(330, "1F");
        pair(100, "AcDbEntity");
        std::fprintf(f, "  8%sLAYER_%02d%s", eol, layer, eol);
        pair(100, subclass);
    }
};

void write_head(dxf_out &o, bool with_block) {
    o.pair(0, "SECTION");
    o.pair(2, "HEADER");
    o.pair(9, "$ACADVER");
    o.pair(1, "AC1015");
    o.pair(9, "$HANDSEED");
    o.pair(5, "FFFFFFF");
    o.pair(0, "ENDSEC");
    o.pair(0, "SECTION");
    o.pair(2, "TABLES");
    o.pair(0, "TABLE");
    o.pair(2, "LTYPE");
    o.pair(70, "1");
    o.pair(0, "LTYPE");
    o.pair(5, "14");
    o.pair(2, "CONTINUOUS");
    o.pair(70, "0");
    o.pair(3, "Solid line");
    o.pair(72, "65");
    o.pair(73, "0");
    o.pair(40, "0.0");
    o.pair(0, "ENDTAB");
    o.pair(0, "TABLE");
    o.pair(2, "LAYER");
    o.pair(70, "50");
    for (int i = 0; i < 50; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "LAYER_%02d", i);
        o.pair(0, "LAYER");
        o.pair_hex(5, 0x20 + i);
        o.pair(100, "AcDbSymbolTableRecord");
        o.pair(100, "AcDbLayerTableRecord");
        o.pair(2, name);
        o.pair(70, "0");
        o.pair_int(62, 1 + i % 255);
        o.pair(6, "CONTINUOUS");
    }
    o.pair(0, "ENDTAB");
    o.pair(0, "ENDSEC");
    if (with_block) {
        // A block of 20 LINEs, a fence post's outline and ticks, around its base point.
        o.pair(0, "SECTION");
        o.pair(2, "BLOCKS");
        o.pair(0, "BLOCK");
        o.pair(5, "80");
        o.pair(100, "AcDbEntity");
        o.pair(8, "0");
        o.pair(100, "AcDbBlockBegin");
        o.pair(2, "POST");
        o.pair(70, "0");
        o.pair(10, "0.0");
        o.pair(20, "0.0");
        o.pair(30, "0.0");
        o.pair(3, "POST");
        o.pair(1, "");
        for (int i = 0; i < 20; ++i) {
            o.entity("LINE", i % 50, "AcDbLine");
            o.pair_real(10, 0.25 * i);
            o.pair_real(20, 0.5 * (i % 3));
            o.pair(30, "0.0");
            o.pair_real(11, 0.25 * i + 0.75);
            o.pair_real(21, 1.0 + 0.125 * (i % 5));
            o.pair(31, "0.0");
        }
        o.pair(0, "ENDBLK");
        o.pair(5, "81");
        o.pair(100, "AcDbEntity");
        o.pair(8, "0");
        o.pair(100, "AcDbBlockEnd");
        o.pair(0, "ENDSEC");
    }
    o.pair(0, "SECTION");
    o.pair(2, "ENTITIES");
}

void write_line(dxf_out &o, long i) {
    double x = double(i % 1000) * 10.0 + 0.123456789;
    double y = double(i / 1000) * 10.0 + 0.987654321;
    o.entity("LINE", int(i % 50), "AcDbLine");
    o.pair_real(10, x);
    o.pair_real(20, y);
    o.pair(30, "0.0");
    o.pair_real(11, x + 7.5);
    o.pair_real(21, y + 2.5);
    o.pair(31, "0.0");
}

void write_lwpolyline(dxf_out &o, long i, int vertices, bool closed) {
    double x = double(i % 1000) * 10.0 + 0.123456789;
    double y = double(i / 1000) * 10.0 + 0.987654321;
    o.entity("LWPOLYLINE", int(i % 50), "AcDbPolyline");
    o.pair_int(90, vertices);
    o.pair(70, closed ? "1" : "0");
    o.pair(43, "0.0");
    for (int v = 0; v < vertices; ++v) {
        // A convex outline: a square's corners first, then points along its sides.
        static const double corner[4][2] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}};
        double cx = corner[v % 4][0], cy = corner[v % 4][1];
        if (v >= 4) cx = corner[v % 4][0] + (v % 4 == 0 ? 0.5 : 0.0) * (v / 4);
        o.pair_real(10, x + cx + 0.01 * (v / 4));
        o.pair_real(20, y + cy);
    }
}

void write_hatch(dxf_out &o, long i) {
    double x = double(i % 1000) * 10.0 + 0.123456789;
    double y = double(i / 1000) * 10.0 + 0.987654321;
    bool hole = (i % 2) == 1;
    o.entity("HATCH", int(i % 50), "AcDbHatch");
    o.pair(10, "0.0");
    o.pair(20, "0.0");
    o.pair(30, "0.0");
    o.pair(210, "0.0");
    o.pair(220, "0.0");
    o.pair(230, "1.0");
    o.pair(2, "SOLID");
    o.pair(70, "1");
    o.pair(71, "0");
    o.pair_int(91, hole ? 2 : 1);
    auto loop = [&](double x0, double y0, double size, int flags) {
        o.pair_int(92, flags);
        o.pair(72, "0");
        o.pair(73, "1");
        o.pair(93, "4");
        o.pair_real(10, x0);
        o.pair_real(20, y0);
        o.pair_real(10, x0 + size);
        o.pair_real(20, y0);
        o.pair_real(10, x0 + size);
        o.pair_real(20, y0 + size);
        o.pair_real(10, x0);
        o.pair_real(20, y0 + size);
        o.pair(97, "0");
    };
    loop(x, y, 8.0, 3);
    if (hole) loop(x + 2.0, y + 2.0, 4.0, 18);
    o.pair(75, "1");
    o.pair(76, "1");
    o.pair(98, "1");
    o.pair_real(10, x + 1.0);
    o.pair_real(20, y + 1.0);
}

void write_point(dxf_out &o, long i) {
    o.entity("POINT", int(i % 50), "AcDbPoint");
    o.pair_real(10, double(i % 1000) * 10.0 + 0.123456789);
    o.pair_real(20, double(i / 1000) * 10.0 + 0.987654321);
    o.pair_real(30, double(i % 7) * 0.5);
}

void write_text(dxf_out &o, long i) {
    char value[32];
    std::snprintf(value, sizeof value, "PT %ld", i);
    o.entity("TEXT", int(i % 50), "AcDbText");
    o.pair_real(10, double(i % 1000) * 10.0 + 0.123456789);
    o.pair_real(20, double(i / 1000) * 10.0 + 0.987654321);
    o.pair(30, "0.0");
    o.pair(40, "2.5");
    o.pair(1, value);
    o.pair_real(50, double(i % 360));
    o.pair(100, "AcDbText");
}

void write_insert(dxf_out &o, long i) {
    o.entity("INSERT", int(i % 50), "AcDbBlockReference");
    o.pair(2, "POST");
    o.pair_real(10, double(i % 1000) * 10.0 + 0.123456789);
    o.pair_real(20, double(i / 1000) * 10.0 + 0.987654321);
    o.pair(30, "0.0");
    if (i % 3 == 1) o.pair_real(50, double(i % 360));
}

// One workload: its name, what it writes, the plandor switch and how many entities make about 180 MB.
struct workload {
    const char *name;     // as --only names it
    const char *eol;      // the drawing's line end
    const char *shp;      // plandor's /SHP= value
    long count;           // entities at scale 1
    int kind;             // which writer: see write_drawing
    bool big;             // only with --big
};

enum { KIND_LINES, KIND_MIX, KIND_POINTS, KIND_POLYGONS, KIND_TEXTS, KIND_INSERTS, KIND_HATCHES };

const workload workloads[] = {
    {"lines-lf", "\n", "lin", 1300000, KIND_LINES, false},
    {"mix-crlf", "\r\n", "lin", 880000, KIND_MIX, false},
    {"points", "\n", "pt", 1600000, KIND_POINTS, false},
    {"polygons", "\n", "pol", 410000, KIND_POLYGONS, false},
    {"texts", "\n", "text", 1000000, KIND_TEXTS, false},
    {"inserts", "\n", "lin", 1000000, KIND_INSERTS, false},
    {"hatches", "\n", "pol", 360000, KIND_HATCHES, false},
    {"mix-crlf-800", "\r\n", "lin", 3800000, KIND_MIX, true},
};

bool write_drawing(const std::string &path, const workload &w, long count) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    static char buffer[1 << 20];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    dxf_out o{f, w.eol, 0x100};
    write_head(o, w.kind == KIND_INSERTS);
    for (long i = 0; i < count; ++i) {
        switch (w.kind) {
        case KIND_LINES: write_line(o, i); break;
        case KIND_MIX:
            if (i % 3 == 2) write_lwpolyline(o, i, 3 + int(i % 6), false);
            else write_line(o, i);
            break;
        case KIND_POINTS: write_point(o, i); break;
        case KIND_POLYGONS: write_lwpolyline(o, i, 4 + int(i % 9), true); break;
        case KIND_TEXTS: write_text(o, i); break;
        case KIND_INSERTS: write_insert(o, i); break;
        case KIND_HATCHES: write_hatch(o, i); break;
        }
    }
    o.pair(0, "ENDSEC");
    o.pair(0, "EOF");
    return std::fclose(f) == 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

long max_of(const std::vector<long> &v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// The first file in folder whose name ends with suffix (ogr2ogr names its layer files after the drawing's
// layers, "entities" by default).
std::string first_with_suffix(const std::string &folder, const char *suffix) {
    std::string out = shell_quiet("ls '" + folder + "' 2>/dev/null | grep -i '" + suffix + "$' | head -1");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out.empty() ? std::string() : folder + "/" + out;
}

std::string program_beside(const char *argv0) {
    std::string self = argv0;
    size_t slash = self.rfind('/');
    std::string folder = slash == std::string::npos ? "." : self.substr(0, slash);
    return folder + "/../plandor";
}

}  // namespace

int main(int argc, char **argv) {
    std::string plandor = program_beside(argv[0]);
    std::string only;
    int runs = 3;
    bool gdal = true, big = false, keep = false;
    double scale = 1.0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--plandor=", 0) == 0) plandor = a.substr(10);
        else if (a.rfind("--only=", 0) == 0) only = "," + a.substr(7) + ",";
        else if (a.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(a.c_str() + 7));
        else if (a.rfind("--scale=", 0) == 0) scale = std::atof(a.c_str() + 8);
        else if (a == "--no-gdal") gdal = false;
        else if (a == "--big") big = true;
        else if (a == "--keep") keep = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (gdal && run_child({"ogr2ogr", "--version"}).status != 0) {
        std::printf("ogr2ogr is not installed: plandor alone\n");
        gdal = false;
    }
    const char *temp = std::getenv("TMPDIR");
    std::string scratch = std::string(temp ? temp : "/tmp") + "/plandor_bench_workloads_" + std::to_string(getpid());
    mkdir(scratch.c_str(), 0755);

    std::printf("%-13s %7s %9s %9s %9s %6s %8s %8s %9s %9s  %s\n", "workload", "MB", "entities", "plandor", "ogr2ogr",
                "ratio", "peak", "peak", "records", "records", "md5 of plandor's .shp .shx .dbf");
    std::printf("%-13s %7s %9s %9s %9s %6s %8s %8s %9s %9s\n", "", "", "", "median s", "median s", "", "plandor",
                "ogr2ogr", "plandor", "ogr2ogr");
    for (const workload &w : workloads) {
        if (!only.empty() ? only.find("," + std::string(w.name) + ",") == std::string::npos : (w.big && !big))
            continue;
        long count = static_cast<long>(double(w.count) * scale);
        std::string drawing = scratch + "/" + w.name + ".dxf";
        if (!write_drawing(drawing, w, count)) {
            std::fprintf(stderr, "cannot write %s\n", drawing.c_str());
            return 1;
        }
        std::string ours = scratch + "/" + w.name + "_ours";
        std::string theirs = scratch + "/" + w.name + "_gdal";
        std::vector<double> ours_s, theirs_s;
        std::vector<long> ours_kb, theirs_kb;
        bool failed = false;
        for (int r = 0; r < runs && !failed; ++r) {
            shell_quiet("rm -rf '" + ours + "' && mkdir -p '" + ours + "'");
            // Every child starts with nothing dirty in the page cache: the pages the one before wrote would
            // otherwise throttle its writes as the kernel flushes them.
            sync();
            child_run a = run_child({plandor, "/SHP=" + std::string(w.shp), drawing, ours + "/out.shp"});
            if (a.status != 0) {
                std::fprintf(stderr, "%s: plandor ended with %d\n", w.name, a.status);
                failed = true;
            }
            ours_s.push_back(a.seconds);
            ours_kb.push_back(a.peak_kb);
            if (!gdal) continue;
            shell_quiet("rm -rf '" + theirs + "'");
            sync();
            child_run b = run_child({"ogr2ogr", "-f", "ESRI Shapefile", theirs, drawing});
            if (b.status != 0) std::fprintf(stderr, "%s: ogr2ogr ended with %d\n", w.name, b.status);
            theirs_s.push_back(b.seconds);
            theirs_kb.push_back(b.peak_kb);
        }
        std::string shx = first_with_suffix(ours, ".shx");
        std::string shp = shx.empty() ? std::string() : shx.substr(0, shx.size() - 4);
        std::string sums;
        if (!shp.empty()) {
            for (const char *ext : {".shp", ".shx", ".dbf"}) {
                std::string line = shell_quiet("md5sum '" + shp + ext + "'");
                sums += " " + line.substr(0, std::min<size_t>(8, line.size()));
            }
        }
        double mine = median(ours_s), gdal_time = median(theirs_s);
        std::printf("%-13s %7.1f %9ld %9.3f %9.3f %6.3f %6.1fMB %6.1fMB %9ld %9ld %s\n", w.name,
                    double(size_of(drawing)) / 1e6, count, mine, gdal_time, gdal ? mine / gdal_time : 0.0,
                    max_of(ours_kb) / 1024.0, max_of(theirs_kb) / 1024.0, records_of(shx),
                    gdal ? records_of(first_with_suffix(theirs, ".shx")) : 0L, sums.c_str());
        std::fflush(stdout);
        if (!keep) shell_quiet("rm -rf '" + drawing + "' '" + ours + "' '" + theirs + "'");
    }
    if (!keep) shell_quiet("rm -rf '" + scratch + "'");
    return 0;
}
