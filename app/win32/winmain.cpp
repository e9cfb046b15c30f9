// Win32 front end: the entry point of plandor.exe. Kept alone in its file so that the front end's test
// program links every other file of the front end with its own entry point.
#include "app/win32/frontend.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int)
{
    return win32_program_main(instance, command_line);
}
