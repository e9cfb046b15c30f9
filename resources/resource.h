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
#define IDC_HELP_BUTTON 9

// The filters' sub-dialogs.
#define IDD_AREA 1321
#define IDD_LAYERS 1322
#define IDD_PENS 1323

// Entity selection dialogs IDD_ENTITIES_*.
#define IDC_DLG_HELP 1015          // the Help button of the settings dialogs
#define IDC_ENT_TITLE 201
#define IDC_ENT_LINE 702
#define IDC_ENT_ARC 489
#define IDC_ENT_CIRCLE_CENTER 1513
#define IDC_ENT_POLYLINE 703
#define IDC_ENT_POINT 704          // points dialog: Point; text dialog: the text-as-points radio
#define IDC_ENT_TEXT_AS_POINT 704
#define IDC_ENT_TEXT_EXPLODED 625
#define IDC_ENT_HATCH 1001
#define IDC_ENT_3DFACE 1002
#define IDC_ENT_MESH_LINES 136
#define IDC_ENT_MESH 1003
#define IDC_ENT_SOLID 708
#define IDC_ENT_TRACE 707
#define IDC_ENT_DIM_LINES 492
#define IDC_ENT_DIM_TEXT 802
#define IDC_ENT_TEXT 642
#define IDC_ENT_ATTRIB 807
#define IDC_ENT_INSERT_POINT 706
#define IDC_ENT_INSERT 1516
#define IDC_ENT_BLOCKS_ONLY 1517
#define IDC_ENT_ELIM_POINTS 493
#define IDC_ENT_CHECK_SHORT 529
#define IDC_ENT_CHECK_LONG 522
#define IDC_ENT_POINTS_GROUP 528
#define IDC_ENT_POINTS_NOTE 530
#define IDC_ENT_VISIBLE_EDGES 523
#define IDC_ENT_ISLANDS 1009
#define IDC_ENT_IGNORE_HATCH 122
#define IDC_ENT_IGNORE_DASHED 123
#define IDC_ENT_FAN_STRIP 1302
#define IDC_ENT_MP_UNUSED 1303
#define IDC_ENT_ATTRIB_INVISIBLE 711
#define IDC_ENT_BLANK_TEXT 714
#define IDC_ENT_EXPLODED_NOTE 1521
#define IDC_ENT_DEFAULT 490

// Filters IDD_FILTERS, region IDD_AREA, layers IDD_LAYERS, pens IDD_PENS.
#define IDC_FILTER_REGION 418
#define IDC_FILTER_LAYERS 420
#define IDC_FILTER_PENS 421
#define IDC_AREA_MAXX 434
#define IDC_AREA_MAXY 484
#define IDC_AREA_MINX 423
#define IDC_AREA_MINY 424
#define IDC_AREA_MAXX_LABEL 1401   // labels of the four edits (enabled with them)
#define IDC_AREA_MAXY_LABEL 1402
#define IDC_AREA_MINX_LABEL 1403
#define IDC_AREA_MINY_LABEL 1404
#define IDC_AREA_CLIP 112
#define IDC_AREA_INCLUDE 117
#define IDC_AREA_EXCLUDE 119
#define IDC_AREA_WHOLE 412
#define IDC_AREA_BOUNDARY 114
#define IDC_AREA_EXTENTS 115
#define IDC_PENS_EDIT 801
#define IDC_PENS_LABEL 804
#define IDC_PENS_ALL 805
#define IDC_LAYERS_HIDE_FROZEN 1501
#define IDC_LAYERS_PER_LAYER 1518
#define IDC_LAYERS_LIST_PLACE 1004 // where the layer list view is made
#define IDC_LAYERS_LIST 1005
#define IDC_LAYERS_XREF_NOTE 124
#define IDC_LAYERS_SELECT_ALL 425
#define IDC_LAYERS_CLEAR_ALL 1006
#define IDC_LAYERS_MATCH 1007

#endif
