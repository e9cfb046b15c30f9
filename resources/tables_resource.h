// Resource identifiers of the user-defined table dialogs and the value prompt (resources/tables.rc and
// app/win32/dlg_tables*.cpp). The numbers are the program's documented ones.
#ifndef PLANDOR_TABLES_RESOURCE_H
#define PLANDOR_TABLES_RESOURCE_H

// Dialog templates.
#define IDD_SAVE_TABLE_AS 300       // "Save Table As.."
#define IDD_PROMPT_USER_ATTRIBS 400 // "Enter User Attributes Values"
#define IDD_FIELD_SPEC 1500         // "Field Specification"

// Shared by the table dialogs.
#define IDC_TABLE_STATUS 116        // status line
#define IDC_TABLE_HELP 1015         // "&Help"
#define IDC_TABLE_NAME_LABEL 244    // "Enter New Table Name:"
#define IDC_TABLE_NEW_NAME 301      // the new table's name

// "Field Specification".
#define IDC_SPEC_FIELD_NAME 138     // the field's name
#define IDC_SPEC_TYPE_LABEL 1522    // "Type:"
#define IDC_SPEC_TYPE 1523          // type list
#define IDC_SPEC_WIDTH_LABEL 1524   // "Width:"
#define IDC_SPEC_WIDTH 1525         // width list
#define IDC_SPEC_DECIMALS_LABEL 1526 // "Decimal places:"
#define IDC_SPEC_DECIMALS 1527      // decimals list
#define IDC_SPEC_NUMERIC 1528       // static "Numeric", hidden by the dialog

// Rows of the value prompt, k from 0 to 7: label, edit, editable list, fixed list.
#define IDC_ROW_LABEL0 213
#define IDC_ROW_EDIT0 233
#define IDC_ROW_LIST0 253
#define IDC_ROW_FIXED0 265
#define IDC_PROMPT_NAME_HEADING 249 // "Field Name:"
#define IDC_PROMPT_VALUE_HEADING 250 // "Value:"

#endif
