// Identifiers of the program's resources: icons, dialog templates and their controls.
#pragma once

// Icons
#define IDR_MAINFRAME 128  // the program (and split/cut runs); also the Split button
#define IDI_JOIN 177       // join runs; also the Join button
#define IDI_HEADER_NONE 132    // list header: column not sorted (blank)
#define IDI_HEADER_DESC 133    // list header: sorted descending
#define IDI_HEADER_ASC 134     // list header: sorted ascending
#define IDI_TB_ABOUT 159       // toolbar buttons (48 x 48)
#define IDI_TB_ADD_FILES 160
#define IDI_TB_ADD_FOLDER 161
#define IDI_TB_ADD_FOLDER_SUB 162
#define IDI_TB_DOWNLOAD 166
#define IDI_TB_HELP 167
#define IDI_TB_OPTIONS 169

// Menus, accelerators and strings of the main window
#define IDS_ABOUTBOX 101       // "&About KELM..." of the system menu
#define IDR_MAIN_MENU 136
#define IDR_LIST_MENU 143
#define IDR_TREE_MENU 152
#define IDR_MAIN_ACCEL 155
#define IDM_ABOUTBOX 0x0010    // system-menu command of the about item

// Main window controls
#define IDC_FOLDER_TREE 1000
#define IDC_FILE_LIST 1003
#define IDC_DIVIDER_FRAME 1056  // placeholder whose rectangle the pane divider takes
#define IDC_DIVIDER 103

// Main window commands (menus, toolbar, accelerators)
#define ID_REFRESH 32772
#define ID_GO_UP 32774
#define ID_GO_FORWARD 32777
#define ID_GO_BACK 32778
#define ID_OPEN 32780
#define ID_OPEN_CONTAINING_FOLDER 32782
#define ID_REMOVE_SELECTED 32788
#define ID_MOVE_TO_BOTTOM 32789
#define ID_MOVE_TO_TOP 32790
#define ID_MOVE_UP 32791
#define ID_MOVE_DOWN 32792
#define ID_REMOVE_ALL 32795
#define ID_TREE_OPEN 32807
#define ID_TREE_PROPERTIES 32809
#define ID_CREATE_FOLDER 32811
#define ID_TREE_RENAME 32814
#define ID_TREE_DELETE 32815
#define ID_DELETE_FILES 32817
#define ID_SELECT_ALL 32823
#define ID_REMOVE_DUPLICATES 32829
#define ID_REMOVE_DEAD 32831
#define ID_SELECT_NONE 32833
#define ID_REVERSE_SELECT 32835
#define ID_SELECT_NEXT 32837
#define ID_RENAME_FILE 32853
#define ID_PROPERTIES 32855
#define ID_ADD_FILES 32861
#define ID_ADD_FOLDER_EXCLUDING 32862
#define ID_EXIT 32869
#define ID_SPLIT_SELECTED 32873
#define ID_SPLIT 32874
#define ID_OPTIONS 32875
#define ID_HELP_CONTENT 32884
#define ID_DOWNLOAD 32886
#define ID_EMAIL_SUPPORT 32887
#define ID_ONLINE_SUPPORT 32888
#define ID_ABOUT 32889
#define ID_ADD_FOLDER_INCLUDING 32890
#define ID_SHOW_HIDE_TREE 32891
#define ID_EXPAND_FOLDER 32900
#define ID_CUT_SECTION 32902
#define ID_JOIN 32904
#define ID_JOIN_SELECTED 32906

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

// The options and cut-section dialogs keep their identifiers in their own header.
#if __has_include("OptionDialogs.h")
#include "OptionDialogs.h"
#endif
