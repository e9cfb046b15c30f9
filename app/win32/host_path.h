// Win32 front end: paths between the Windows side (dialogs, command line) and the portable core.
// Under winelib the core works on Unix paths, so every path the front end hands to it passes through here.
#ifndef PLANDOR_APP_WIN32_HOST_PATH_H
#define PLANDOR_APP_WIN32_HOST_PATH_H

#include <string>

// Converts a Windows path ("C:\\data\\site.dxf", "Z:\\tmp\\a.dxf") into the path the core opens: the Unix
// path under winelib, the same text on Windows. Returns 1, or 0 with `host` empty when there is none.
int host_path_from_windows(const char *windows_path, std::string &host);

// The reverse, for showing a core path in a dialog. Returns 1, or 0 with `windows` empty.
int windows_path_from_host(const char *host_path, std::string &windows);

#endif
