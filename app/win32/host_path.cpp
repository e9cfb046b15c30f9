// Win32 front end: conversion of paths between the Windows side and the portable core (see host_path.h).
#include <windows.h>

#include <vector>

#include "app/win32/host_path.h"

#if defined(__WINE__)

// Under winelib: Wine's own mapping of drive letters to Unix folders (wine_get_unix_file_name and
// wine_get_dos_file_name allocate their result on the process heap).
int host_path_from_windows(const char *windows_path, std::string &host)
{
    host.clear();
    if (windows_path == nullptr || windows_path[0] == '\0')
        return 0;
    int wide_len = MultiByteToWideChar(CP_ACP, 0, windows_path, -1, nullptr, 0);
    if (wide_len <= 0)
        return 0;
    std::vector<WCHAR> wide(static_cast<size_t>(wide_len));
    MultiByteToWideChar(CP_ACP, 0, windows_path, -1, wide.data(), wide_len);
    char *unix_path = wine_get_unix_file_name(wide.data());
    if (unix_path == nullptr)
        return 0;
    host = unix_path;
    HeapFree(GetProcessHeap(), 0, unix_path);
    return 1;
}

int windows_path_from_host(const char *host_path, std::string &windows)
{
    windows.clear();
    if (host_path == nullptr || host_path[0] == '\0')
        return 0;
    WCHAR *dos_path = wine_get_dos_file_name(host_path);
    if (dos_path == nullptr)
        return 0;
    int len = WideCharToMultiByte(CP_ACP, 0, dos_path, -1, nullptr, 0, nullptr, nullptr);
    if (len > 0) {
        std::vector<char> narrow(static_cast<size_t>(len));
        WideCharToMultiByte(CP_ACP, 0, dos_path, -1, narrow.data(), len, nullptr, nullptr);
        windows = narrow.data();
    }
    HeapFree(GetProcessHeap(), 0, dos_path);
    return windows.empty() ? 0 : 1;
}

#else

// On Windows the core works on Windows paths: nothing to convert.
int host_path_from_windows(const char *windows_path, std::string &host)
{
    host = windows_path != nullptr ? windows_path : "";
    return host.empty() ? 0 : 1;
}

int windows_path_from_host(const char *host_path, std::string &windows)
{
    windows = host_path != nullptr ? host_path : "";
    return windows.empty() ? 0 : 1;
}

#endif
