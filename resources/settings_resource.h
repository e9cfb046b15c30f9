// Resource identifiers of the Settings dialog (IDD_SETTINGS, in resource.h) and the XYZ settings dialog
// (resources/settings_main.rc and app/win32/dlg_settings.cpp). The numbers are the program's documented
// ones, except the output format list's, which is ours.
#ifndef PLANDOR_SETTINGS_RESOURCE_H
#define PLANDOR_SETTINGS_RESOURCE_H

#define IDD_XYZ_SETTINGS 1200         // "XYZ Output Format"

// Settings dialog.
#define IDC_SET_FORMAT 1019           // output format list
#define IDC_SET_FORMAT_LABEL 1018     // its label
#define IDC_SET_SUBTYPE 2591          // Surfer Blanking sub-type list
#define IDC_SET_SUBTYPE_LABEL 2592    // "format sub-type:"
#define IDC_SET_XYZ 1017              // "XY&Z Settings"
#define IDC_SET_DEGREES 716
#define IDC_SET_RADIANS 717
#define IDC_SET_ANGLE_X_AXIS 129      // angles from the X axis, counter-clockwise
#define IDC_SET_ANGLE_BASE 132        // angles from ANGBASE / ANGDIR
#define IDC_SET_UCS 1005
#define IDC_SET_CLOSE_POLYS 1013
#define IDC_SET_MAP_FONTS 1520
#define IDC_SET_OFFSET 107            // "Apply a coordinates offset:"
#define IDC_SET_OFFSET_X 108
#define IDC_SET_OFFSET_Y 109
#define IDC_SET_OFFSET_X_LABEL 110
#define IDC_SET_OFFSET_Y_LABEL 111
#define IDC_SET_PROJECTION 1010       // projection list
#define IDC_SET_PROJECTION_GROUP 1011
#define IDC_SET_UNIT 1304             // unit list (fill_unit_combo)
#define IDC_SET_UNIT_LABEL 1322
#define IDC_SET_ZONE 1319             // UTM zone list (fill_utm_zone_combo)
#define IDC_SET_ZONE_LABEL 1323
#define IDC_SET_SUGGEST 1321          // "Suggest", always hidden
#define IDC_SET_PROJ_DEFAULT 1519     // "Make selected Projection setting the default."

// XYZ settings dialog.
#define IDC_XYZ_DATA_FORMAT 1204
#define IDC_XYZ_CHAIN 443
#define IDC_XYZ_DECIMALS 410
#define IDC_XYZ_EXTENSION 1202
#define IDC_XYZ_ATTRIB_LINE 1206
#define IDC_XYZ_HEADER 1020           // "First line has field names"
#define IDC_XYZ_DESCRIPTION 474       // what a coordinate line holds
#define IDC_XYZ_LINE0 450             // 450..455: the example without attributes
#define IDC_XYZ_EXPLANATION 445       // where the attributes go
#define IDC_XYZ_ATTRIB_LINE0 1350     // 1350..1355: the example with attributes
#define IDC_XYZ_OK 105
#define IDC_XYZ_CANCEL 106

#endif
