// A stand-in for the optional version-conversion library, for the tests of the temporary converted drawings.
// It exports the library's two entry points. Each call appends one line to the file named by the environment
// variable FAKE_SHIFTLIB_LOG ("vers" for a version query, "exec:" and the command text for a conversion),
// and FAKE_SHIFTLIB_MODE says what a conversion does:
//   "convert" (or unset)  writes a small known DXF at the target path and returns 0;
//   "positive"            writes that DXF and returns 7 (a positive result counts as success);
//   "fail"                writes nothing and returns -5;
//   "silent"              writes nothing and returns 0 (a library that claims success without a drawing).
// The target is the second double-quoted path of the command.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The DXF written for a converted drawing: a header with its version and one LINE on layer "CONVERTED".
const char converted_dxf[] =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  5\n2F\n  8\nCONVERTED\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 11\n3.0\n 21\n4.0\n 31\n0.0\n"
    "  0\nENDSEC\n  0\nEOF\n";

// Appends one line to the call record, when one is asked for.
void record_call(const std::string &line)
{
    const char *log_path = std::getenv("FAKE_SHIFTLIB_LOG");
    if (log_path == nullptr || *log_path == '\0')
        return;
    FILE *f = std::fopen(log_path, "ab");
    if (f == nullptr)
        return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

// The second double-quoted text of the command, or "" when there is none.
std::string quoted_target(const char *command)
{
    std::string text(command != nullptr ? command : "");
    size_t pos = 0;
    for (int i = 0; i < 2; i++) {
        size_t open = text.find('"', pos);
        if (open == std::string::npos)
            return "";
        size_t close = text.find('"', open + 1);
        if (close == std::string::npos)
            return "";
        if (i == 1)
            return text.substr(open + 1, close - open - 1);
        pos = close + 1;
    }
    return "";
}

// Writes the known DXF at path; 1 on success.
int write_converted(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fputs(converted_dxf, f);
    return std::fclose(f) == 0;
}

} // namespace

// Fills the 100-byte buffer with the library's version text.
extern "C" void vers_shiftkit(char *text)
{
    record_call("vers");
    std::snprintf(text, 100, "%s", "fake 1.0");
}

// Converts one drawing as the mode says; negative on failure.
extern "C" int exec_shiftkit(const char *command, int reserved)
{
    record_call(std::string("exec:") + (command != nullptr ? command : ""));
    const char *mode_text = std::getenv("FAKE_SHIFTLIB_MODE");
    std::string mode(mode_text != nullptr ? mode_text : "convert");
    if (mode == "fail" || mode == "silent")
        return mode == "fail" ? -5 : 0;
    if (!write_converted(quoted_target(command)))
        return -1;
    return mode == "positive" ? 7 : 0;
}
