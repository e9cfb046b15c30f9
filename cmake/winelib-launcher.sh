#!/bin/sh
# Compiler and linker launcher of the winelib front end: CMake calls "launcher wineg++ <host compiler> args...";
# the host compiler is dropped and wineg++ does the step with the same arguments.
tool=$1
shift 2
exec "$tool" "$@"
