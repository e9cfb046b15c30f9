// Resource identifiers of plandor.exe, shared by resources/plandor.rc, the Win32 front end (app/win32/) and the
// portable files beside its dialogs. The numbers are the program's documented ones; string numbers are in
// app/strings.h (the texts themselves live only in plandor.rc).
#ifndef PLANDOR_RESOURCE_H
#define PLANDOR_RESOURCE_H

// Icons ("PLNDR" is a named icon: the program's own) and bitmaps.
#define IDI_ABOUT 705             // the icon of the about box
#define IDI_BATCH 1514            // the icon of the batch window
#define IDI_FONT_MISSING 126      // the icon of the font-locating dialog
#define IDB_MINIMIZE 5004         // bitmap and id of the main window's Minimize button
#define IDB_HELP 5006             // bitmap and id of the Help button
#define IDB_ABOUT 5007            // bitmap and id of the About button

// Dialog templates.
#define IDD_ABOUT 700             // the about box, also the hidden dialog-unit measuring dialog (336 x 224)
#define IDD_FONT_MISSING 1250     // "Shape/Font file not found"
#define IDD_ENTITIES_POINTS 1301  // the entity dialogs by output kind
#define IDD_ENTITIES_LINES 1302
#define IDD_ENTITIES_POLYGONS 1303
#define IDD_ENTITIES_MULTIPATCH 1304
#define IDD_ENTITIES_TEXT 1305
#define IDD_ATTRIBUTES 1310
#define IDD_ATTRIBUTES_TEXT 1311
#define IDD_FILTERS 1320
#define IDD_SETTINGS 1330
// BATCH_DIALOG and IDD_COMDLG33 are named templates.

// Controls shared by several dialogs.
#define IDC_STATUS 116            // status line / title
#define IDC_INPUT_NAME 138        // input file name (main window summary, batch window source)
#define IDC_MESSAGES 141          // the message box (read-only multi-line edit)
#define IDC_VIEW 2002             // View (main window), View Output (batch window)
#define IDC_ICON_STATIC 880       // the icon static
#define IDC_FRAME 103             // about box frame; main window: the input size

// Main window template IDD_COMDLG33.
#define IDC_SAVE 120
#define IDC_SAVE_AS 121
#define IDC_SUMMARY_FRAME 128
#define IDC_NAME_LABEL 131
#define IDC_LENGTH_LABEL 417
#define IDC_LENGTH 103
#define IDC_MIN_LABEL 436
#define IDC_MIN_X 646
#define IDC_MIN_Y 647
#define IDC_MAX_LABEL 437
#define IDC_MAX_X 650
#define IDC_MAX_Y 648
#define IDC_Z_LABEL 645
#define IDC_MIN_Z 651
#define IDC_MAX_Z 649
#define IDC_POINT 624
#define IDC_POLYLINE 625
#define IDC_POLYGON 626
#define IDC_MULTIPATCH 632
#define IDC_LABELS 642
#define IDC_3D 627
#define IDC_AUTO 636
#define IDC_ENTITIES 628
#define IDC_ATTRIBUTES 644
#define IDC_FILTERS 639
#define IDC_SETTINGS 638
#define IDC_GLYPH_POINT 629
#define IDC_GLYPH_LINE 633
#define IDC_GLYPH_POLYGON 634
#define IDC_GLYPH_MULTIPATCH 635
#define IDC_GLYPH_TEXT 415
#define IDC_XYZ_FORMAT 1660
#define IDC_VIEWER2 652
#define IDC_VIEW_DRAWING 653
#define IDC_VIEW_DBF 654
#define IDC_ICON_POINT 1650       // the five owner-drawn output-class icons, made at run time
#define IDC_ICON_LINE 1651
#define IDC_ICON_POLYGON 1652
#define IDC_ICON_MULTIPATCH 1653
#define IDC_ICON_TEXT 1654

// Batch window BATCH_DIALOG.
#define IDC_SOURCE_LABEL 504
#define IDC_OUTPUT_LABEL 278
#define IDC_OUTPUT_NAME 275
#define IDC_BATCH_TITLE 317
#define IDC_PERCENT 264
#define IDC_BATCH_FRAME1 283
#define IDC_BATCH_FRAME2 284
#define IDC_BATCH_NOTE 1515
#define IDC_NEXT 285
#define IDC_VIEW_LOG 984

// About box.
#define IDC_VERSION_LINE 881

// Font-locating dialog 1250.
#define IDC_FONT_ICON 118
#define IDC_FONT_DETAIL 201
#define IDC_SKIP 404
#define IDC_SKIP_ALL 406
#define IDC_BROWSE 144

// Placeholder dialogs: their note and Help button.
#define IDC_PLACEHOLDER_NOTE 1000
#define IDC_HELP_BUTTON 9

#endif
