// Resource identifiers of plandor.exe, shared by resources/plandor.rc and the Win32 front end (app/win32/).
#ifndef PLANDOR_RESOURCE_H
#define PLANDOR_RESOURCE_H

#define IDS_APP_NAME 1    // the program's name, the caption of its message boxes
#define IDS_APP_TITLE 2   // the title of its main window

#endif
