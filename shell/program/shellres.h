// Resource ids of the program's own resources (menus, accelerators, dialogs, icons, bitmaps),
// shared by the resource script and the code.
#pragma once

#include "csmessages.h" /* RES_ICON_FILE and RES_VIEW_IMAGE_FIRST, which parts below use */

#define RES_ICON_MAIN       2 /* the program icon */
#define RES_ICON_SUB        3 /* the small icon of dynamic dialogs */
#define RES_ICON_MAIN_ERROR 4 /* the main window's icon while locations fail */

#define RES_BITMAP_FIRST     501 /* the menu and view bitmaps 501 to 552 */
#define RES_BITMAP_LAST      552
#define RES_VIEW_IMAGE_LAST  40

#define RES_STATUS_LINE   11  /* the main window's status line */
#define RES_VIEW          10  /* the location view */
#define RES_DEBUG_EDIT    123 /* the debug window's text */
#define RES_ICON_BUTTON   131 /* the icon button of the usage and about boxes */
#define RES_ABOUT_VERSION 155

/* Menu commands of the main window. */
#define CMD_VIEW_LABEL           500
#define CMD_REFRESH              508
#define CMD_VIEW_TYPE            509
#define CMD_ADD_LOCATION         518
#define CMD_EXIT                 519
#define CMD_SAVE                 522
#define CMD_ALARMS               525
#define CMD_RESET_ALARM          526
#define CMD_MONITOR_ALL          527
#define CMD_ABOUT                528
#define CMD_HELP                 529
#define CMD_TALK                 532
#define CMD_MONITORING           535
#define CMD_WINDOW_FONT          544
#define CMD_PREFERENCES          546
#define CMD_COLOURS              584
#define CMD_JXSC                 585
#define CMD_DATA_FONT            586
#define CMD_DISCONNECT           621
#define CMD_VIEW_NETWORK         622
#define CMD_PUT                  641
#define CMD_CLOSE_ALL            651
#define CMD_CLOSE_DIALOGS        652
#define CMD_CLOSE_WINDOWS        653
#define CMD_MINIMIZE_ALL         654
#define CMD_PRINT                655
#define CMD_RESET_LOCATION       671
#define CMD_RESET_ALL            672
#define CMD_EVENT                678
#define CMD_EVENT_LIST           679
#define CMD_CONSOLE              682
#define CMD_FILTERS              685
#define CMD_COPY_LOCATION        686
#define CMD_OPEN                 687
#define CMD_PREDEFINED           688
#define CMD_PREDEFINED_LIST      690
#define CMD_DEBUG_WINDOW         723
#define CMD_TRUNO                731
#define CMD_REFRESH_DEFAULTS     734
#define CMD_PUBLISH              747
#define CMD_OPEN_LOCATION        749
#define CMD_DELETE_LOCATION      750
#define CMD_CONTEXT              751
#define CMD_SINGLE_MONITOR       752
#define CMD_DUAL_MONITOR         753
#define CMD_APIEX                779
#define CMD_JX_VERSION           780
#define CMD_NON_RESPONDERS       579
#define CMD_WINDOW_FIRST         3000
#define CMD_COMMANDS_PLACEHOLDER 2999
