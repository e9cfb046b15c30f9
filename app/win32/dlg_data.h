// Win32 front end: the ATTRIB data dialogs of the polyline, polygon, multipatch and point outputs, opened
// from the attributes dialog's "More Attributes" group.
#ifndef PLANDOR_APP_WIN32_DLG_DATA_H
#define PLANDOR_APP_WIN32_DLG_DATA_H

#include <windows.h>

// "Extended Entity Data (XData)": the XDATA columns of the output, template IDD_XDATA.
INT_PTR CALLBACK XDataDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK AttribDataPolylineDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK AttribDataPolygonDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK AttribDataMultipatchDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK AttribDataPointsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// "Attributes from Text": the switches and the parallel tolerance (degrees, 0 to 30). The tolerance and the
// parallel switch live only while the program runs; the text matching does not read them yet.
extern int text_must_be_parallel;
extern double text_parallel_tolerance;
INT_PTR CALLBACK AttribsFromTextDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Opens the dialog of that output class (CLASS_POLYLINE, CLASS_POLYGON, CLASS_MULTIPATCH, else points); 1.
INT_PTR open_attrib_data_dialog(HWND owner, int output_class_index);

#endif
