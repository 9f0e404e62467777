// Identifiers of the program's resources: icons, dialog templates and their controls.
#pragma once

// Icons
#define IDR_MAINFRAME 128  // the program (and split/cut runs)
#define IDI_JOIN 177       // join runs

// Dialog templates
#define IDD_ABOUTBOX 100
#define IDD_MAIN_DIALOG 102
#define IDD_PROCESSING 157
#define IDD_CONV_PROG 170

// Progress dialog
#define IDC_LOG_LIST 1003
#define IDC_GROUP_TASK 1071
#define IDC_GROUP_OVERALL 1072
#define IDC_PROG_TASK 1073
#define IDC_PROG_OVERALL 1074
#define IDC_PAUSE_OR_OPEN 1075
#define IDC_TASK_DONE_CAPTION 1076
#define IDC_RUN_DONE_CAPTION 1077
#define IDC_TASK_SPEED_CAPTION 1078
#define IDC_RUN_SPEED_CAPTION 1079
#define IDC_TASK_PERCENT 1080
#define IDC_RUN_PERCENT 1081
#define IDC_TASK_SPEED 1082
#define IDC_RUN_SPEED 1083
#define IDC_RUN_ELAPSED_CAPTION 1084
#define IDC_TASK_ELAPSED_CAPTION 1085
#define IDC_RUN_ELAPSED 1086
#define IDC_TASK_ELAPSED 1087
#define IDC_TASK_ETA 1088
#define IDC_RUN_ETA_CAPTION 1089
#define IDC_TASK_ETA_CAPTION 1090
#define IDC_RUN_ETA 1091
#define IDC_SOURCE_PATH 1092
#define IDC_DESTINATION_PATH 1093
#define IDC_SOURCE_CAPTION 1094
#define IDC_DESTINATION_CAPTION 1095
#define IDC_CLEAR_LOG 1096

// Busy indicator (its Cancel button is id 3)
#define IDC_BUSY_PROGRESS 1054
#define IDC_BUSY_CANCEL 3

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// About box
#define IDC_HOMEPAGE_LINK 1141
#define IDC_SUPPORT_LINK 1142
