// Drives a running runpdr.exe through its form as a user would: finds its window, fills the two text boxes,
// clicks its buttons (the WM_COMMAND a click sends) and reads its labels and the information file back.
//   runpdr_driver <drawing> <information file> <expected information file> <missing drawing>
// The paths are Windows paths. The expected file holds the line @DRAWING@ where the drawing's path goes.
// Prints one line per check and a closing "N passed, N failed"; the exit code is 1 when any failed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "../../example_client/runpdr_res.h"

namespace {

int passed, failed;

void check(bool ok, const std::string &what, const std::string &detail = "")
{
    (ok ? passed : failed)++;
    std::printf("%s: %s%s%s\n", ok ? "ok" : "FAILED", what.c_str(), ok || detail.empty() ? "" : ": ",
                ok ? "" : detail.c_str());
    std::fflush(stdout);
}

// A top-level window with that caption, waited for up to the given time.
HWND wait_for_window(const char *class_name, const char *caption, int milliseconds)
{
    for (int waited = 0; waited <= milliseconds; waited += 100) {
        HWND window = FindWindowA(class_name, caption);
        if (window != nullptr)
            return window;
        Sleep(100);
    }
    return nullptr;
}

bool wait_until_gone(HWND window, int milliseconds)
{
    for (int waited = 0; waited <= milliseconds; waited += 100) {
        if (!IsWindow(window))
            return true;
        Sleep(100);
    }
    return false;
}

std::string text_of(HWND form, int id)
{
    char text[4096] = "";
    SendMessageA(GetDlgItem(form, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

void set_text(HWND form, int id, const std::string &text)
{
    SendMessageA(GetDlgItem(form, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// What a click on the button sends its form; returns when the handler has run.
void click(HWND form, int id)
{
    SendMessageA(form, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(form, id)));
}

// The file's bytes, read through the system (a Windows path), "" when it cannot be read.
std::string file_text(const std::string &path)
{
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0)
        text.append(buffer, n);
    CloseHandle(file);
    return text;
}

bool file_exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The first line where two texts differ, for the report.
std::string first_difference(const std::string &a, const std::string &b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    size_t start = a.rfind('\n', i == 0 ? 0 : i - 1);
    start = start == std::string::npos ? 0 : start + 1;
    return "expected \"" + a.substr(start, a.find('\n', i) - start) + "\", got \"" +
           b.substr(start, b.find('\n', i) - start) + "\"";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: runpdr_driver <drawing> <info file> <expected info file> <missing drawing>\n");
        return 2;
    }
    std::string drawing = argv[1], info = argv[2], expected_path = argv[3], missing = argv[4];

    HWND form = wait_for_window(nullptr, "Call Plandor DLL Example", 30000);
    // The form is found as soon as it exists; it is ready once it shows, its texts set.
    for (int waited = 0; form != nullptr && !IsWindowVisible(form) && waited < 20000; waited += 100)
        Sleep(100);
    check(form != nullptr, "runpdr shows its form");
    if (form == nullptr) {
        std::printf("%d passed, %d failed\n", passed, failed);
        return 1;
    }
    check(text_of(form, IDC_LABEL1).empty(), "plndr.dll is found beside runpdr", text_of(form, IDC_LABEL1));
    check(text_of(form, IDC_TEXT2) == "c:\\tmp\\info.txt", "the information file starts as c:\\tmp\\info.txt");
    check(text_of(form, IDC_COMMAND3) == "pdr_info" && text_of(form, IDC_LABEL2) == "Return Code:",
          "the captions of the form");

    // DLL Version.
    click(form, IDC_COMMAND2);
    std::string version = text_of(form, IDC_LABEL4);
    check(version.rfind("Plandor 5.0 A.08", 0) == 0 && version.size() == 32, "DLL Version fills Label4",
          "\"" + version + "\"");

    // pdr_info on the drawing: the information file as the native library writes it.
    set_text(form, IDC_TEXT1, drawing);
    set_text(form, IDC_TEXT2, info);
    click(form, IDC_COMMAND3);
    std::string expected = file_text(expected_path);
    size_t mark = expected.find("@DRAWING@");
    if (mark != std::string::npos)
        expected.replace(mark, 9, drawing);
    std::string written = file_text(info);
    check(!expected.empty() && written == expected, "pdr_info writes the information file",
          expected.empty() ? "the expected file cannot be read" : first_difference(expected, written));
    check(text_of(form, IDC_LABEL5) == "Return Code =0,  Layers Count = 6", "Label5 gives the layers",
          text_of(form, IDC_LABEL5));
    check(text_of(form, IDC_LABEL6) == "Return Code =0,  Blocks Count = 1", "Label6 gives the blocks",
          text_of(form, IDC_LABEL6));

    // exec_plandor: the drawing path alone, blanks and all, is translated into the default outputs.
    click(form, IDC_COMMAND1);
    check(text_of(form, IDC_LABEL3) == "0", "exec_plandor returns 0 in Label3", text_of(form, IDC_LABEL3));
    check(text_of(form, IDC_LABEL1) == "Init DLL and translate " + drawing, "Label1 names the translation",
          text_of(form, IDC_LABEL1));
    std::string base = drawing.substr(0, drawing.size() - 4);
    check(file_exists(base + "_lin.shp") && file_exists(base + "_lin.dbf") && file_exists(base + "_textx.shp"),
          "the default outputs are beside the drawing");

    // Browse, then Cancel: Text1 stays.
    PostMessageA(form, WM_COMMAND, MAKEWPARAM(IDC_COMMAND4, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(form, IDC_COMMAND4)));
    HWND dialog = wait_for_window(nullptr, "Open DXF/DWG file", 20000);
    check(dialog != nullptr, "Browse opens \"Open DXF/DWG file\"");
    if (dialog != nullptr) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        check(wait_until_gone(dialog, 10000), "Cancel closes the dialog");
    }
    check(text_of(form, IDC_TEXT1) == drawing, "a cancelled Browse leaves Text1", text_of(form, IDC_TEXT1));

    // pdr_info on a drawing that does not exist.
    set_text(form, IDC_TEXT1, missing);
    click(form, IDC_COMMAND3);
    check(text_of(form, IDC_LABEL5) == "Return Code = -5.  Error could not open drawing file",
          "a missing drawing is reported in Label5", text_of(form, IDC_LABEL5));

    // Exit.
    PostMessageA(form, WM_COMMAND, MAKEWPARAM(IDC_EXIT, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(form, IDC_EXIT)));
    check(wait_until_gone(form, 10000), "Exit ends the program");

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed > 0 ? 1 : 0;
}
