// Resource identifiers of the attribute dialogs (resources/attributes.rc and app/win32/dlg_attributes.cpp).
// The numbers are the program's documented ones; the count labels, the "More Attributes" frame, the text
// description and the lineweight dialog's controls have none, so they are numbered here.
#ifndef PLANDOR_ATTRIBUTES_RESOURCE_H
#define PLANDOR_ATTRIBUTES_RESOURCE_H

// Dialog templates (IDD_ATTRIBUTES and IDD_ATTRIBUTES_TEXT are in resource.h).
#define IDD_ENT_SPECIFIC_ATTRIBS 800 // "Entity Specific Attributes"
#define IDD_LINEWEIGHT 2000          // "Lineweight Settings"

// Shared by the attribute dialogs.
#define IDC_ATTR_STATUS 116          // status line
#define IDC_ATTR_HELP 1015           // "&Help"

// The standard rows: check box, DBF name edit, "..." button.
#define IDC_ATTR_ID 486
#define IDC_ATTR_ID_NAME 495
#define IDC_ATTR_LAYER 610
#define IDC_ATTR_LAYER_NAME 496
#define IDC_ATTR_COLOR 611
#define IDC_ATTR_COLOR_NAME 497
#define IDC_ATTR_LINETYPE 612
#define IDC_ATTR_LINETYPE_NAME 498
#define IDC_ATTR_THICKNESS 1905
#define IDC_ATTR_THICKNESS_NAME 1906
#define IDC_ATTR_HANDLE 487
#define IDC_ATTR_HANDLE_NAME 501
#define IDC_ATTR_ENTITY 613
#define IDC_ATTR_ENTITY_NAME 499
#define IDC_ATTR_ELEVATION 517
#define IDC_ATTR_ELEVATION_NAME 521
#define IDC_ATTR_ELEVATION_SPEC 1901
#define IDC_ATTR_LINEWEIGHT 1902
#define IDC_ATTR_LINEWEIGHT_NAME 1903
#define IDC_ATTR_LINEWEIGHT_SPEC 1904
#define IDC_ATTR_LINEWIDTH 101
#define IDC_ATTR_LINEWIDTH_NAME 102
#define IDC_ATTR_RGB 1510
#define IDC_ATTR_RGB0_NAME 1507
#define IDC_ATTR_RGB1_NAME 1508
#define IDC_ATTR_RGB2_NAME 1509
#define IDC_ATTR_LENGTH 125
#define IDC_ATTR_LENGTH_NAME 126
#define IDC_ATTR_LENGTH_SPEC 133
#define IDC_ATTR_XCOORD 145
#define IDC_ATTR_XCOORD_NAME 148
#define IDC_ATTR_XCOORD_SPEC 151
#define IDC_ATTR_YCOORD 146
#define IDC_ATTR_YCOORD_NAME 147
#define IDC_ATTR_YCOORD_SPEC 150
#define IDC_ATTR_STANDARD_GROUP 1910 // "Standard Attributes"

// "More Attributes": the buttons and the counts beside them.
#define IDC_ATTR_MORE_GROUP 1916     // "More Attributes"
#define IDC_ATTR_ENT_SPECIFIC 526    // "Entity &Specific"
#define IDC_ATTR_FROM_ATTRIBS 712    // "From &ATTRIBS"
#define IDC_ATTR_FROM_XDATA 715      // "From &XDATA"
#define IDC_ATTR_FROM_TEXT 642       // "From Text", always disabled
#define IDC_ATTR_USER_DEFINED 143    // "&User Defined"
#define IDC_ATTR_ENT_SPECIFIC_COUNT 1911
#define IDC_ATTR_FROM_ATTRIBS_COUNT 1912
#define IDC_ATTR_FROM_XDATA_COUNT 1913
#define IDC_ATTR_FROM_TEXT_COUNT 1914
#define IDC_ATTR_USER_DEFINED_COUNT 1915

// The text rows of the text attributes dialog.
#define IDC_ATTR_TEXT 642            // "TEXT (actual string value)"
#define IDC_ATTR_TEXT_NAME 508
#define IDC_ATTR_TEXT_HEIGHT 494
#define IDC_ATTR_TEXT_HEIGHT_NAME 509
#define IDC_ATTR_TEXT_STYLE 503
#define IDC_ATTR_TEXT_STYLE_NAME 510
#define IDC_ATTR_TEXT_ANGLE 504
#define IDC_ATTR_TEXT_ANGLE_NAME 511
#define IDC_ATTR_TEXT_JUST 505
#define IDC_ATTR_TEXT_JUST_NAME 512
#define IDC_ATTR_TEXT_FONT 1511
#define IDC_ATTR_TEXT_FONT_NAME 1512
#define IDC_ATTR_TEXT_GROUP 1917     // "Text Attributes"
#define IDC_ATTR_TEXT_DESCRIPTION 1920 // what TextOutputType does, on white

// "Entity Specific Attributes".
#define IDC_INS_LABEL 1918           // "Block Insert:"
#define IDC_INS_NAME 138             // "Name"
#define IDC_INS_NAME_EDIT 427
#define IDC_INS_ROTATION 811         // "Rotation Angle"
#define IDC_INS_ROTATION_EDIT 812
#define IDC_INS_SCALE 809            // "Scale"
#define IDC_INS_SCALE_EDIT 810

// "Lineweight Settings".
#define IDC_LW_LABEL 2001            // "Lineweight format:"
#define IDC_LW_FORMAT 2002           // "Enumerated", "Mm", "Inches"
#define IDC_LW_EXAMPLE0 2003         // the example line of each format, beside its name 2006..2008
#define IDC_LW_EXAMPLE1 2004
#define IDC_LW_EXAMPLE2 2005
#define IDC_LW_NAME0 2006
#define IDC_LW_NAME1 2007
#define IDC_LW_NAME2 2008

#endif
