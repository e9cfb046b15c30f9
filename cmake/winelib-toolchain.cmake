# Toolchain for the Win32 front end `plandor.exe` built on Linux with Wine's winelib.
#
# The portable libraries stay ordinary host code (the host C/C++ compiler, POSIX platform module, Unix paths);
# only the sources of app/win32/ are compiled and linked by wineg++, and resources/plandor.rc by wrc
# (cmake/win32.cmake). So this file keeps the host compilers and only locates the Wine tools.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/winelib-toolchain.cmake
# Debian 12 (wine64, wine64-tools, libwine-dev) installs the tools as /usr/bin/*-stable and /usr/lib/wine/*;
# the loader is /usr/lib/wine/wine64 (the `wine` wrapper package is optional).

set(PLANDOR_WIN32 ON CACHE BOOL "Build the Win32 front end plandor.exe with winelib" FORCE)

set(_plandor_wine_dirs /usr/lib/wine /usr/lib64/wine /usr/local/lib/wine /opt/wine-stable/bin)
find_program(PLANDOR_WINEGXX NAMES wineg++ wineg++-stable PATHS ${_plandor_wine_dirs}
             DOC "Wine's C++ compiler driver for winelib programs")
find_program(PLANDOR_WRC NAMES wrc wrc-stable PATHS ${_plandor_wine_dirs} DOC "Wine's resource compiler")
find_program(PLANDOR_WINE NAMES wine wine64 wine-stable PATHS ${_plandor_wine_dirs} DOC "Wine's program loader")
find_program(PLANDOR_WINESERVER NAMES wineserver wineserver64 wineserver-stable PATHS ${_plandor_wine_dirs}
             DOC "Wine's server")
