// Benchmark of the layer work that grows with the layer count: one output per layer (/LS) on drawings of
// 400 to 3 200 layers with one line each, and a layer list file (/L_FILE=) of 10 000 to 80 000 names read
// for a small drawing. Each line shows the size and the plandor run's wall time; a doubling of the size
// should about double the time (the run's sets are one per layer: /LS is quadratic in the layer count by
// design, each set walking the drawing once, but no worse), the list reading should stay linear.
//
// Usage: bench_layers [--plandor=path]. The drawings are made in a scratch folder under $TMPDIR (default
// /tmp) and deleted at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Seconds the program took, or -1 when it failed.
double run_seconds(const std::vector<std::string> &args, const std::string &folder) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("PLANDOR_HOME", (folder + "/").c_str(), 1);
        setenv("TMPDIR", folder.c_str(), 1);
        FILE *out = std::freopen("/dev/null", "w", stdout);
        FILE *err = std::freopen("/dev/null", "w", stderr);
        (void)out;
        (void)err;
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool write_file(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// A drawing with the layers L0..L<n-1> and one line on each.
std::string layer_drawing(int n) {
    std::string t = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n" + std::to_string(n + 1) + "\n";
    t += "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n";
    for (int i = 0; i < n; ++i) t += "0\nLAYER\n2\nL" + std::to_string(i) + "\n70\n0\n62\n7\n6\nCONTINUOUS\n";
    t += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i)
        t += "0\nLINE\n8\nL" + std::to_string(i) + "\n10\n0\n20\n" + std::to_string(i) + "\n30\n0\n11\n1\n21\n" +
             std::to_string(i) + "\n31\n0\n";
    return t + "0\nENDSEC\n0\nEOF\n";
}

}  // namespace

int main(int argc, char **argv) {
    std::string plandor = PLANDOR_SOURCE_DIR "/build/plandor";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--plandor=", 10) == 0) plandor = argv[i] + 10;
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-layers-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) return 1;
    std::string folder = name.data();

    std::printf("%-28s %10s\n", "workload", "seconds");
    for (int n : {400, 800, 1600, 3200}) {
        std::string dxf = folder + "/layers" + std::to_string(n) + ".dxf";
        if (!write_file(dxf, layer_drawing(n))) return 1;
        double s = run_seconds({plandor, "/SHP=lin", "/LS", dxf, folder + "/out" + std::to_string(n) + ".shp"}, folder);
        std::printf("/LS, %5d layers           %10.2f\n", n, s);
        std::string rm = "rm -f " + folder + "/out" + std::to_string(n) + "_*";
        if (std::system(rm.c_str()) != 0) return 1;
    }
    if (!write_file(folder + "/small.dxf", layer_drawing(10))) return 1;
    for (int n : {10000, 20000, 40000, 80000}) {
        std::string list;
        for (int i = 0; i < n; ++i) list += "Layer name number " + std::to_string(i) + "\r\n";
        std::string path = folder + "/list" + std::to_string(n) + ".txt";
        if (!write_file(path, list)) return 1;
        double s = run_seconds({plandor, "/SHP=lin", "/L_FILE=" + path, folder + "/small.dxf", folder + "/l.shp"}, folder);
        std::printf("/L_FILE=, %6d names       %10.2f\n", n, s);
    }
    std::string rm = "rm -rf " + folder;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
