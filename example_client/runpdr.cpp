// runpdr: the example client of the converter library. One form (runpdr.rc) to choose a drawing and an
// information file, initialise the library and translate the drawing, ask its version, and have it write a
// report of the drawing into the information file, which View opens in Notepad. The library plndr.dll is
// loaded from runpdr's own folder; its calls are the four of app/plndr.h as a Windows caller declares them.
#include <windows.h>
#include <commdlg.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runpdr_res.h"

namespace {

// ---------------------------------------------------------------------------------------------------------
// The library
// ---------------------------------------------------------------------------------------------------------

typedef int(WINAPI *init_plandor_fn)(char *text, int mode);
typedef int(WINAPI *exec_plandor_fn)(char *command_line, int mode);
typedef int(WINAPI *pdr_info_open_fn)(char *drawing, char *info_file, int mode);
typedef int(WINAPI *pdr_info_fn)(int kind, char *text, int flags, SAFEARRAY **array, int *count);

HMODULE library;                   // plndr.dll, null when it was not found beside the program
init_plandor_fn init_plandor;      // the library's calls, null without it
exec_plandor_fn exec_plandor;
pdr_info_open_fn pdr_info_open;
pdr_info_fn pdr_info;

SAFEARRAY *dArray;                 // the 6 doubles the library fills with the extents
HWND Form1;                        // the form while it is shown

constexpr char INIT_TEXT[] = "";   // the initialisation text: the library's own log beside it

// A call of the library by its name (FARPROC is only the general form of an exported function).
void *library_call(const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(library, name));
}

// Loads plndr.dll from the folder of runpdr. 1 when all four calls were found.
int load_library()
{
    char path[MAX_PATH + 16];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 0;
    std::string folder(path, n);
    size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    library = LoadLibraryA((folder + "plndr.dll").c_str());
#if defined(__WINE__)
    // A winelib build of the library is the Unix shared object beside the program, which Wine loads by
    // its own name.
    if (library == nullptr)
        library = LoadLibraryA((folder + "plndr.dll.so").c_str());
#endif
    if (library == nullptr)
        return 0;
    init_plandor = reinterpret_cast<init_plandor_fn>(library_call("init_plandor"));
    exec_plandor = reinterpret_cast<exec_plandor_fn>(library_call("exec_plandor"));
    pdr_info_open = reinterpret_cast<pdr_info_open_fn>(library_call("pdr_info_open"));
    pdr_info = reinterpret_cast<pdr_info_fn>(library_call("pdr_info"));
    return init_plandor && exec_plandor && pdr_info_open && pdr_info;
}

// ---------------------------------------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------------------------------------

std::string control_text(int id)
{
    HWND control = GetDlgItem(Form1, id);
    int n = GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    GetWindowTextA(control, &text[0], n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
}

void set_control_text(int id, const std::string &text)
{
    SetDlgItemTextA(Form1, id, text.c_str());
}

std::string number_text(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// ---------------------------------------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------------------------------------

// One line of the information file through the library.
void write_info_line(const std::string &text)
{
    std::string copy = text;
    int count = 0;
    pdr_info(10, &copy[0], 0, &dArray, &count);
}

// Initialise and translate.
void Command1_Click()
{
    std::string init_text = INIT_TEXT;
    init_text.push_back('\0');
    int result = init_plandor(&init_text[0], 1);
    set_control_text(IDC_LABEL3, std::to_string(result));
    if (result != 0 && result != 32)
        return;
    std::string drawing = control_text(IDC_TEXT1);
    set_control_text(IDC_LABEL1, "Init DLL and translate " + drawing);
    set_control_text(IDC_LABEL3, "");
    drawing.push_back('\0');
    result = exec_plandor(&drawing[0], 0);
    set_control_text(IDC_LABEL3, std::to_string(result));
}

// The library's version text in a buffer of 32 characters.
void Command2_Click()
{
    char buffer[33];
    std::memset(buffer, ' ', 32);
    buffer[32] = '\0';
    init_plandor(buffer, 3);
    set_control_text(IDC_LABEL4, buffer);
}

// The information report.
void Command3_Click()
{
    // 1. The labels emptied; one count for every call.
    set_control_text(IDC_LABEL5, "");
    set_control_text(IDC_LABEL6, "");
    std::string text;
    int count = 0;
    auto call = [&](int kind, const std::string &value, int flags) {
        text = value;
        text.push_back('\0');
        return pdr_info(kind, &text[0], flags, &dArray, &count);
    };

    // 2. The drawing and the file.
    std::string drawing = control_text(IDC_TEXT1);
    std::string info_file = control_text(IDC_TEXT2);
    std::string d = drawing + '\0', f = info_file + '\0';
    int result = pdr_info_open(&d[0], &f[0], 1);
    if (result != 0) {
        set_control_text(IDC_LABEL5, "Return Code = " + std::to_string(result) + ".  Error could not open drawing file");
        return;
    }

    // 3. The headings and the answers in their order.
    write_info_line("Drawing File:\n");
    write_info_line(drawing + "\n");
    write_info_line("\nLayers(,on/off status): \n");
    result = call(1, "", 8);
    set_control_text(IDC_LABEL5, "Return Code =" + std::to_string(result) + ",  Layers Count = " + std::to_string(count));
    write_info_line("\nRegistered Applications:\n");
    call(2, "", 8);
    write_info_line("\nInserted Blocks:\n");
    result = call(4, "", 56);
    if (count == 0)
        write_info_line("none\n");
    set_control_text(IDC_LABEL6, "Return Code =" + std::to_string(result) + ",  Blocks Count = " + std::to_string(count));
    write_info_line("\nX,Y,Z extents: (direct output to file)\n");
    call(8, "", 8);
    write_info_line("\nX,Y,Z extents: (returned in dArray)\n");
    const char *const names[6] = {"Xmin=", "Ymin=", "Zmin=", "Xmax=", "Ymax=", "Zmax="};
    for (LONG i = 0; i < 6; ++i) {
        double value = 0;
        SafeArrayGetElement(dArray, &i, &value);
        write_info_line(names[i] + number_text(value) + "\n");
    }
    write_info_line("\nATTRIB field names (tags):\n");
    call(5, "", 0);
    if (count == 0)
        write_info_line("none\n");
    write_info_line("\n'ADE' XDATA_TYPE_1 fields for this drawing:\n");
    call(3, "ADE", 0);
    if (count == 0)
        write_info_line("none\n");
    write_info_line("\n'Ferrant' XDATA_TYPE_2 fields for this drawing:\n");
    call(3, "Ferrant", 64);
    if (count == 0)
        write_info_line("none\n");
}

// The open-file dialog; the chosen name, or "" when it was cancelled.
std::string browse(const char *title, const char *filter)
{
    char name[MAX_PATH] = "";
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Form1;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = name;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir = "c:\\tmp";
    dialog.lpstrTitle = title;
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameA(&dialog))
        return "";
    return name;
}

// Choose the drawing.
void Command4_Click()
{
    std::string name = browse("Open DXF/DWG file", "All dwg Files\0*.dwg;*.dxf\0All Files (*.*)\0*.*\0");
    if (name.empty())
        return;
    EnableWindow(GetDlgItem(Form1, IDC_COMMAND1), TRUE);
    set_control_text(IDC_TEXT1, name);
}

// Choose the information file (its patterns separated as the dialog wants them: by ';').
void Command5_Click()
{
    std::string name = browse("Specify Info file", "Text Files\0*.txt;*.csv\0All Files (*.*)\0*.*\0");
    if (name.empty())
        return;
    EnableWindow(GetDlgItem(Form1, IDC_COMMAND1), TRUE);
    set_control_text(IDC_TEXT2, name);
}

// Notepad on the information file; the path quoted, so that one with blanks opens the right file.
void Command6_Click()
{
    std::string command = "notepad.exe \"" + control_text(IDC_TEXT2) + "\"";
    command.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

void Exit_Click()
{
    EndDialog(Form1, 0);
}

// The form's start: its texts, and without the library the calls disabled and the reason shown.
void Form_Load()
{
    set_control_text(IDC_TEXT1, "c:\\tmp\\sample.dxf");
    set_control_text(IDC_TEXT2, "c:\\tmp\\info.txt");
    if (!library) {
        set_control_text(IDC_LABEL1, "plndr.dll was not found beside runpdr.exe");
        for (int id : {IDC_COMMAND1, IDC_COMMAND2, IDC_COMMAND3})
            EnableWindow(GetDlgItem(Form1, id), FALSE);
    }
}

INT_PTR CALLBACK form_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        Form1 = window;
        Form_Load();
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        // Without the library its three buttons are disabled; a click sent to them anyway does nothing.
        if (!library && LOWORD(wparam) >= IDC_COMMAND1 && LOWORD(wparam) <= IDC_COMMAND3)
            return TRUE;
        switch (LOWORD(wparam)) {
        case IDC_COMMAND1: Command1_Click(); return TRUE;
        case IDC_COMMAND2: Command2_Click(); return TRUE;
        case IDC_COMMAND3: Command3_Click(); return TRUE;
        case IDC_COMMAND4: Command4_Click(); return TRUE;
        case IDC_COMMAND5: Command5_Click(); return TRUE;
        case IDC_COMMAND6: Command6_Click(); return TRUE;
        case IDC_EXIT:
        case IDCANCEL: Exit_Click(); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE:
        Exit_Click();
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    dArray = SafeArrayCreateVector(VT_R8, 0, 6);
    if (!load_library()) {
        if (library)
            FreeLibrary(library);
        library = nullptr;
    }
    INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_FORM1), nullptr, form_procedure, 0);
    SafeArrayDestroy(dArray);
    if (library)
        FreeLibrary(library);
    return result < 0 ? 1 : 0;
}
