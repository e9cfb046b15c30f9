// Resource ids of runpdr, the converter library's example client: its one form and the form's controls.
#ifndef PLANDOR_EXAMPLE_CLIENT_RUNPDR_RES_H
#define PLANDOR_EXAMPLE_CLIENT_RUNPDR_RES_H

#define IDD_FORM1 100
#define IDC_COMMAND1 1001
#define IDC_COMMAND2 1002
#define IDC_COMMAND3 1003
#define IDC_COMMAND4 1004
#define IDC_COMMAND5 1005
#define IDC_COMMAND6 1006
#define IDC_EXIT 1007
#define IDC_TEXT1 1011
#define IDC_TEXT2 1012
#define IDC_LABEL1 1021
#define IDC_LABEL2 1022
#define IDC_LABEL3 1023
#define IDC_LABEL4 1024
#define IDC_LABEL5 1025
#define IDC_LABEL6 1026
#define IDC_LABEL7 1027
#define IDC_LABEL8 1028
#define IDC_LABEL9 1029

#endif
