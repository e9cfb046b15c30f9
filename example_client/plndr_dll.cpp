// plndr.dll: the four calls of app/plndr.h as a Windows caller declares them (stdcall; the array of pdr_info
// as its array descriptor by reference, SAFEARRAY **, of doubles). Under winelib the library itself is host
// code working on Unix paths, so the Windows paths a caller passes are mapped to Unix paths here.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "app/batch_args.h"
#include "app/plndr.h"

namespace {

#if defined(__WINE__)
// Wine's own mapping of a Windows path to the Unix path it stands for; the text unchanged when it has none.
std::string unix_path(const std::string &windows_path)
{
    if (windows_path.empty())
        return windows_path;
    int n = MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return windows_path;
    std::vector<WCHAR> wide(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, wide.data(), n);
    char *mapped = wine_get_unix_file_name(wide.data());
    if (mapped == nullptr)
        return windows_path;
    std::string result = mapped;
    HeapFree(GetProcessHeap(), 0, mapped);
    return result;
}
#else
std::string unix_path(const std::string &windows_path)
{
    return windows_path;
}
#endif

// An argument that names a file rather than a switch: mapped.
bool is_path_argument(const std::string &argument)
{
    return !argument.empty() && argument[0] != '/' && argument[0] != '-' && argument[0] != ';' &&
           (argument.find('\\') != std::string::npos || argument.find(':') != std::string::npos);
}

// The command line with its paths mapped. A line that names one existing file as a whole (the example
// client passes the drawing path alone, blanks and all) is that file, quoted; otherwise each file argument
// is mapped and the line is joined again with every argument quoted. Switch values are passed as they are.
std::string mapped_command_line(const char *command_line)
{
    std::string line = command_line;
    size_t first = line.find_first_not_of(" \t");
    size_t last = line.find_last_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    line = line.substr(first, last - first + 1);
    DWORD attributes = GetFileAttributesA(line.c_str());
    if (line[0] != '"' && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "\"" + unix_path(line) + "\"";
    std::vector<std::string> arguments;
    split_command_line(line.c_str(), arguments);
    std::string joined;
    for (const std::string &argument : arguments) {
        if (!joined.empty())
            joined += ' ';
        joined += is_path_argument(argument) ? "\"" + unix_path(argument) + "\"" : argument;
    }
    return joined;
}

} // namespace

extern "C" int WINAPI dll_init_plandor(char *text, int mode)
{
    return init_plandor(text, mode);
}

extern "C" int WINAPI dll_exec_plandor(char *command_line, int mode)
{
    if (command_line == nullptr)
        return exec_plandor(nullptr, mode);
    std::string mapped = mapped_command_line(command_line);
    return exec_plandor(&mapped[0], mode);
}

extern "C" int WINAPI dll_pdr_info_open(char *drawing, char *info_file, int mode)
{
    if (drawing == nullptr || info_file == nullptr)
        return pdr_info_open(drawing, info_file, mode);
    std::string d = unix_path(drawing), f = unix_path(info_file);
    return pdr_info_open(&d[0], &f[0], mode);
}

// The array's doubles and their number are taken from its descriptor (one dimension of VT_R8); a null or
// other array passes none, which the extents answer with an error code.
extern "C" int WINAPI dll_pdr_info(int kind, char *text, int flags, SAFEARRAY **array, int *count)
{
    SAFEARRAY *descriptor = array != nullptr ? *array : nullptr;
    VARTYPE type = VT_EMPTY;
    LONG lower = 0, upper = -1;
    void *data = nullptr;
    if (descriptor == nullptr || SafeArrayGetDim(descriptor) != 1 || FAILED(SafeArrayGetVartype(descriptor, &type)) ||
        type != VT_R8 || FAILED(SafeArrayGetLBound(descriptor, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(descriptor, 1, &upper)) || FAILED(SafeArrayAccessData(descriptor, &data)))
        return pdr_info(kind, text, flags, nullptr, 0, count);
    int result = pdr_info(kind, text, flags, static_cast<double *>(data), static_cast<int>(upper - lower + 1), count);
    SafeArrayUnaccessData(descriptor);
    return result;
}
