// Resource identifiers of the user-defined table dialogs and the value prompt (resources/tables.rc and
// app/win32/dlg_tables*.cpp). The numbers are the program's documented ones.
#ifndef PLANDOR_TABLES_RESOURCE_H
#define PLANDOR_TABLES_RESOURCE_H

// Dialog templates.
#define IDD_USER_DEFINED_ATTRIBS 200 // "User Defined Attributes"
#define IDD_SAVE_TABLE_AS 300       // "Save Table As.."
#define IDD_PROMPT_USER_ATTRIBS 400 // "Enter User Attributes Values"
#define IDD_VALUES_ENTRY 500        // "Values Field Entry"
#define IDD_XDATA 1100              // "Extended Entity Data (XData)"
#define IDD_ATTRIBS_FROM_TEXT 1300  // "Attributes from Text"
#define IDD_FIELD_SPEC 1500         // "Field Specification"
#define IDD_ATTRIB_DATA_POLYLINE 1600   // "Attach ATTRIB Data to Polylines"
#define IDD_ATTRIB_DATA_POLYGON 1700    // "Attach ATTRIB Data to Polygons"
#define IDD_ATTRIB_DATA_POINTS 1800     // "Points with Attrib Data"
#define IDD_ATTRIB_DATA_MULTIPATCH 1860 // "Attach ATTRIB Data to Multipatch Shapes"

// Shared by the table dialogs.
#define IDC_TABLE_STATUS 116        // status line
#define IDC_TABLE_HELP 1015         // "&Help"
#define IDC_TABLE_NAME_LABEL 244    // "Enter New Table Name:"
#define IDC_TABLE_NEW_NAME 301      // the new table's name

// "User Defined Attributes"; row i from 0 to 7: select box 203+i, name 213+i, field "..." 223+i, default
// edit 233+i, editable list 253+i, fixed list 265+i, value "..." 276+i.
#define IDC_UDA_OUTPUT 202          // "Output User Defined Attributes"
#define IDC_UDA_SELECT0 203
#define IDC_UDA_NAME0 213
#define IDC_UDA_FIELD_SPEC0 223
#define IDC_UDA_VALUE_SPEC0 276
#define IDC_UDA_SAVE 120            // "Save Table"
#define IDC_UDA_TABLES 243          // the table list
#define IDC_UDA_DELETE 245          // "Delete Table"
#define IDC_UDA_SAVE_AS 246         // "Save Table As.."
#define IDC_UDA_POS_LABEL 247       // "Position relative to other attributes:"
#define IDC_UDA_POS 248             // "Before" / "After"
#define IDC_UDA_PROMPT 252          // "Prompt for values before each conversion"
#define IDC_UDA_FILE_SAVE_AS 212    // kept disabled: one definitions file
#define IDC_UDA_FILE_LOAD 221
#define IDC_UDA_FILE_LABEL 222
#define IDC_UDA_FILE_FRAME 231

// "Field Specification".
#define IDC_SPEC_FIELD_NAME 138     // the field's name
#define IDC_SPEC_TYPE_LABEL 1522    // "Type:"
#define IDC_SPEC_TYPE 1523          // type list
#define IDC_SPEC_WIDTH_LABEL 1524   // "Width:"
#define IDC_SPEC_WIDTH 1525         // width list
#define IDC_SPEC_DECIMALS_LABEL 1526 // "Decimal places:"
#define IDC_SPEC_DECIMALS 1527      // decimals list
#define IDC_SPEC_NUMERIC 1528       // static "Numeric", hidden by the dialog

// The ATTRIB data dialogs.
#define IDC_DATA_FROM_ATTRIBS 1504  // "Derive feature attributes from ATTRIB data."
#define IDC_DATA_LIST_PLACE 1601    // placeholder of the tag list view
#define IDC_DATA_LIST 1600          // the list view made in its place
#define IDC_DATA_SOURCE_NEAR 1602   // AttribsSource 1
#define IDC_DATA_SOURCE_BLOCK 1604  // AttribsSource 2
#define IDC_DATA_NOTE 1605          // "( * = Parent is not unique )"
#define IDC_DATA_EXPLAIN 1606       // the polygon and multipatch explanation
#define IDC_DATA_CRITERIA_GROUP 1807 // "ATTRIB's Requirement Filter:"
#define IDC_DATA_CRITERIA_ALL 1801  // PointAttribsCriteria 0
#define IDC_DATA_CRITERIA_ONE 1802  // 1
#define IDC_DATA_CRITERIA_NONE 1803 // 2
#define IDC_DATA_SELECT_ALL 1804    // "Select &All"
#define IDC_DATA_CLEAR_ALL 1806     // "&Clear All"

// "Extended Entity Data (XData)"; its field list is made in place of IDC_DATA_LIST_PLACE as IDC_DATA_LIST.
#define IDC_XDATA_ON 1503           // "Attributes from &XDATA"
#define IDC_XDATA_APP_LABEL 1101    // "Application:"
#define IDC_XDATA_APPS 1102         // the applications of the drawing's entities
#define IDC_XDATA_LAYOUT_LABEL 1103 // "XDATA layout:"
#define IDC_XDATA_REGISTERED 1104   // the number of registered applications
#define IDC_XDATA_WITH_DATA 1105    // the number of applications that have XDATA
#define IDC_XDATA_FIELD_COUNT 1106  // "XData fields:  ( %d )"
#define IDC_XDATA_LAYOUTS 1107      // the layout list
#define IDC_XDATA_EXAMPLE 1108      // the example of the layout
#define IDC_XDATA_HINT 1109         // "( Click and hold to edit field names )"
#define IDC_XDATA_LIST_APPS 1112    // "List"
#define IDC_XDATA_REGISTERED_LABEL 1113 // "Registered Applications for this CAD file:"
#define IDC_XDATA_WITH_DATA_LABEL 1114  // "Applications that have XDATA:"
#define IDC_XDATA_EXAMPLE_LABEL 1115    // "Example of the format in a DXF file:"

// "Values Field Entry".
#define IDC_VE_NAME_LABEL 545       // "Field Name:"
#define IDC_VE_NAME 548             // the field's name
#define IDC_VE_TYPE_LABEL 1522      // "Value Entry Type:"
#define IDC_VE_TYPE 524             // the entry types
#define IDC_VE_LIST_LABEL 513       // "List:"
#define IDC_VE_LIST 514             // the names of [ValueLists]
#define IDC_VE_DEFAULT_LABEL 541    // "Default Value:" of a value list
#define IDC_VE_DEFAULT_LIST 542     // the list's values
#define IDC_VE_EDIT_LABEL 540       // "Default Value:" of a single edit
#define IDC_VE_EDIT 233             // the single edit's default
#define IDC_VE_PARENT_LABEL 537     // "Parent Field:"
#define IDC_VE_PARENT 539           // the fields a dependent list may follow
#define IDC_VE_PARENT_VALUE_LABEL 532 // "Parent Value:"
#define IDC_VE_PARENT_VALUE 533     // the parent's values
#define IDC_VE_ARROW 104            // "-->"
#define IDC_VE_SUBLIST_LABEL 534    // "Sub-List:"
#define IDC_VE_SUBLIST 535          // the sub-list of the parent value, or "undefined"
#define IDC_VE_SUB_DEFAULT_LABEL 543 // "Default Value:" of the sub-list
#define IDC_VE_SUB_DEFAULT 544      // the sub-list's values
#define IDC_VE_NOTE 506             // where the value lists are explained

// "Attributes from Text".
#define IDC_TEXT_FROM_TEXT 1307     // "Att&ributes from TEXT"
#define IDC_TEXT_PARALLEL 1308      // "Text is parallel with line segments."
#define IDC_TEXT_TOLERANCE_LABEL 1309
#define IDC_TEXT_TOLERANCE 1310     // degrees, "%.04lf"

// Rows of the value prompt, k from 0 to 7: label, edit, editable list, fixed list.
#define IDC_ROW_LABEL0 213
#define IDC_ROW_EDIT0 233
#define IDC_ROW_LIST0 253
#define IDC_ROW_FIXED0 265
#define IDC_PROMPT_NAME_HEADING 249 // "Field Name:"
#define IDC_PROMPT_VALUE_HEADING 250 // "Value:"

#endif
