/* Resource ids of the network window: its menu's commands, its pictures and its panes' control
   ids, shared by the resource script and the code. */
#pragma once

/* The pictures (network/verify/art). */
#define NET_BMP_ERROR      901
#define NET_BMP_WARNING    902
#define NET_BMP_INFO       903
#define NET_BMP_QM_NONE    904 /* no information asked for */
#define NET_BMP_QM_ASKED   905 /* some information outstanding */
#define NET_BMP_QM_CURRENT 906
#define NET_BMP_QM_OVERDUE 907
#define NET_BMP_STOPPED    908 /* the picture's mark of a stopped link (10 x 10 at the top left) */
#define NET_BMP_OTHER      909 /* the mark of a link in another state */
#define NET_BMP_COLLAPSED  910 /* the expand boxes of the containers */
#define NET_BMP_EXPANDED   911
#define NET_BMP_PRESSED    912

/* Menu commands. */
#define VC_SHOW_NAMES      500
#define VC_REFRESH_ALL     508
#define VC_SCALE           507
#define VC_EXIT            519
#define VC_QMGR            542
#define VC_PREFERENCES     546
#define VC_REANALYSE       629
#define VC_LEFT_LEVELS     630
#define VC_LEFT_QMS        631
#define VC_LEFT_PICTURE    632
#define VC_LEFT_VERIFY     633
#define VC_LEFT_NONE       634
#define VC_RIGHT_LEVELS    635
#define VC_RIGHT_QMS       636
#define VC_RIGHT_PICTURE   637
#define VC_RIGHT_VERIFY    638
#define VC_RIGHT_NONE      639
#define VC_DIAGRAM         642
#define VC_CIRCLE          643
#define VC_USER_LAYOUT     644
#define VC_SAVE_LAYOUT     645
#define VC_SHOW_GRID       649
#define VC_SNAP_ALL        650
#define VC_LEFT_PROBLEMS   666
#define VC_RIGHT_PROBLEMS  667
#define VC_REFRESH_LINKED  668
#define VC_CENTRE          669
#define VC_HIGHLIGHT       675
#define VC_LEFT_NETNAMES   676
#define VC_RIGHT_NETNAMES  677
#define VC_AUTO_START      732
#define VC_SEARCH          776
#define VC_SEARCH_STATUS   777
#define VC_DESCRIPTIONS    778
#define VC_JX_VERSION      780

/* Control ids of the panes. */
#define VP_ID_LEVELS   1101
#define VP_ID_QMS      1102
#define VP_ID_PROBLEMS 1103
#define VP_ID_NETNAMES 1104
#define VP_ID_VERIFY   1105 /* the verify pane */
#define VP_ID_SEARCH   1106
#define VP_ID_STATUS   1107
#define VP_ID_RESULTS  1108 /* the verify container */
#define VP_ID_PICTURE  1109
