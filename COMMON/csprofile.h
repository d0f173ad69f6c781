// The profile record: the values of the "AP:" keys of TARVO.CFG that every part of the program
// reads, the preference bits of the option words with their defaults, and the two small
// records the profile is made of (a font and an authority mask). The shell's profile reader
// fills the record at start and the preferences window changes it, both on the GUI thread;
// other threads only read single words of it.
#pragma once

#include <windows.h>
#include <cstdint>

#include "cslist.h"
#include "cssettings.h"

// A font as the profile keeps it.
struct FontSpec {
    char faceName[36];
    char style[20];    // as the font dialog names it: "Bold", "Italic", "Bold Italic", ...
    int32_t height;    // logical units
    int32_t pointSize; // tenths of a point
    int16_t charSet;
    uint8_t underline;
    uint8_t strikeout;
    COLORREF colour;
};

// A location's granted operations, as the authorities file sets them.
struct AuthorityMask {
    uint32_t first;
    uint32_t second;
};
// ---------------------------------------------------------------------------------------------
// Preference bits of the option words (AppOptions). "No..." bits are stored inverted: the bit
// set turns the preference off.

enum PrefSettingsBits : uint32_t {
    SET_MONITOR = 0x1,
    SET_ALARM = 0x2,
    SET_DYNAMIC = 0x4,
    SET_CONFIRMS = 0x8,          // "Show confirmation dialogs"
    SET_SAVE_POSITIONS = 0x10,   // "Save Dialog Positions"
    SET_SAVE_SIZES = 0x20,       // "Save Dialog Sizes"
    SET_MAIN_OBJECTS = 0x40,     // "Show objects in main window"
    SET_PREDICT_HEX = 0x80,      // "Predict Hexadecimal characters"
    SET_SAVE_OBJECTS = 0x100,    // "Save object definitions"
    SET_RESOLVE_PATHS = 0x200,   // "Resolve Queue Paths"
    SET_RESOLVE_SYSTEM = 0x400,  // "Resolve SYSTEM Objects"
    SET_CHECK_PROBLEMS = 0x800,  // "Check for Problems"
    SET_SNAP_QM = 0x1000,        // network picture snaps to queue managers
    SET_SNAP_GRID = 0x2000,      // network picture snaps to the grid
    SET_AUTO_CMDSERVER = 0x4000, // "Auto start Command Server"
    SET_MULTI_FIELDS = 0x8000,   // "Show multi-fields in list dialogs"
    SET_REFRESH_FIRST = 0x10000, // "Refresh objects definitions when first displayed"
    SET_TASKBAR = 0x20000,       // "Display dialogs on taskbar"
    SET_SHOW_EXISTING = 0x40000, // "Show existing dialog by default"
    SET_SEARCH = 0x80000,        // network window: search field shown
    SET_SEARCH_STATUS = 0x100000,
    SET_DESCRIPTIONS = 0x200000,
    SET_JX_VERSION = 0x400000,
    SET_NET_JX_VERSION = 0x800000,
};

enum PrefPoBits : uint32_t {
    PO_3D_TITLES = 0x1,
    PO_3D_SORT_ARROW = 0x2,
    PO_FILLED_SORT_ARROW = 0x4,
    PO_MENU_ICONS = 0x8,
    PO_ALTER_MAIN_ICON = 0x10,
    PO_DOS_FONT = 0x20,
    PO_UPPER_MODEL_USERID = 0x40,
    PO_RULE_LINES = 0x80,
    PO_HIGHLIGHT_CHANNELS = 0x100,
    PO_ESC_ENDS_DIALOG = 0x200,
    PO_NET_LOCATION_NAMES = 0x400,
    PO_GREEN_TICKS = 0x800,
    PO_SIZE_BY_DATA = 0x8000,
    PO_DOUBLE_CLICK_BROWSE = 0x10000,
    PO_UPDOWN_TABS = 0x20000,
    PO_EVENTS_UPDATE_CHSTATUS = 0x40000,
    PO_EVENTS_UPDATE_QUEUES = 0x80000,
    PO_AUTO_ANALYSE = 0x100000,
    PO_STRIPED_LISTS = 0x200000,
    PO_NO_JXSET_REPLY_QUEUE = 0x400000,
    PO_NO_REFLECT_DEFINITION = 0x800000,
    PO_DOUBLE_CLICK_PREDEFINED = 0x1000000,
    PO_NO_AUTOSTART_PREDEFINED = 0x2000000,
    PO_NO_RESTORE_RUNNING = 0x4000000,
    PO_NO_SUBKEY_CHECK = 0x8000000,
    PO_NO_TRACK_SELECTION = 0x10000000,
    PO_CONFIRM_MESSAGE_OPS = 0x20000000,
    PO_NETWORK_AUTO_START = 0x40000000,
    PO_NO_REFRESH_TIME = 0x80000000,
};

enum PrefPo2Bits : uint32_t {
    PO2_LINES_RAISED = 0x1,
    PO2_LINES_BUMP = 0x2,
    PO2_LINES_SUNKEN = 0x4,
    PO2_LINES_ETCHED = 0x8,
    PO2_LINES_FLAT = 0x10,
    PO2_LINES_ONE_DIMENSIONAL = 0x20,
    PO2_LINES_SOFTER = 0x40,
    PO2_LINES_HALF = 0x80,
    PO2_3D_SELECTION = 0x100,
    PO2_FREQUENT_MENUS = 0x200,
    PO2_RECENT_MENUS = 0x400,
    PO2_FLASH_MAIN = 0x800,
    PO2_LOCAL_TIMES = 0x1000,
    PO2_SYSTEM_TIME_ZONE = 0x2000, // "Use System settings"
    PO2_OBJECT_NAMES_IN_MENUS = 0x4000,
    PO2_LIST_MENUS = 0x8000,
    PO2_BALLOON_TIPS = 0x10000,
    PO2_SELECT_READ_ONLY = 0x20000,
    PO2_NO_PROBLEM_ICON = 0x40000,
    PO2_NO_INTEGRAL_MONITOR = 0x80000,
    PO2_NO_DUAL_MONITOR_ADJUST = 0x100000,
    PO2_AUTO_HTTP = 0x200000,
    PO2_HTTP_BELOW_ROOT = 0x400000,
    PO2_HTTP_DIALOGS = 0x800000,
    PO2_GLOBAL_JXSC_HISTORY = 0x1000000,
    PO2_SEND_XML = 0x2000000,
    PO2_CHECK_PRINTABLE = 0x4000000,
    PO2_NO_WILDCARD_SEARCH = 0x8000000,
    PO2_CASE_SENSITIVE_SEARCH = 0x10000000,
    PO2_NAME_DROPDOWN = 0x20000000,
    PO2_NO_RED_CROSSES = 0x40000000,
    PO2_NO_EMPTY_BOXES = 0x80000000,
};
// Any line style of the lists: their lines are drawn two pixels higher.
constexpr uint32_t PO2_LINE_STYLES = PO2_LINES_RAISED | PO2_LINES_BUMP | PO2_LINES_SUNKEN |
                                     PO2_LINES_ETCHED | PO2_LINES_FLAT | PO2_LINES_ONE_DIMENSIONAL |
                                     PO2_3D_SELECTION;

enum PrefPo3Bits : uint32_t {
    PO3_QM_LIST_FIRST = 0x1,
    PO3_REPOSITION_ON_SORT = 0x2,
    PO3_CONFIRM_OBJECT_CHANGE = 0x4,
    PO3_SELECT_FIRST = 0x8,
    PO3_AUTO_UPDATE_LISTS = 0x10,
    PO3_AUTO_UPDATE_BROWSE = 0x20,
    PO3_NO_READ_AHEAD = 0x40,
};

enum PrefToolbarBits : uint32_t {
    TB_NOT_RAISED = 0x1,
    TB_NO_HIGHLIGHT = 0x2,
    TB_HIGHLIGHT_BORDER = 0x4,
    TB_BELOW_EDGE = 0xF8,   // one of border, etched, raised, bump, sunken
    TB_ABOVE_EDGE = 0x1F00, // the same above the edge
};

// The defaults: the preferences that are on when nothing was saved.
constexpr uint32_t PREF_SETTINGS_DEFAULT =
    SET_CONFIRMS | SET_SAVE_POSITIONS | SET_SAVE_SIZES | SET_PREDICT_HEX | SET_SAVE_OBJECTS |
    SET_RESOLVE_PATHS | SET_CHECK_PROBLEMS | SET_SNAP_QM | SET_AUTO_CMDSERVER | SET_MULTI_FIELDS |
    SET_REFRESH_FIRST | SET_TASKBAR | SET_SHOW_EXISTING;
constexpr uint32_t PREF_PO_DEFAULT = PO_3D_TITLES | PO_3D_SORT_ARROW | PO_MENU_ICONS |
                                     PO_ALTER_MAIN_ICON | PO_ESC_ENDS_DIALOG | PO_GREEN_TICKS |
                                     PO_DOUBLE_CLICK_BROWSE | PO_AUTO_ANALYSE | PO_STRIPED_LISTS |
                                     PO_CONFIRM_MESSAGE_OPS;
constexpr uint32_t PREF_PO2_DEFAULT = PO2_LINES_ETCHED | PO2_LINES_HALF | PO2_SYSTEM_TIME_ZONE |
                                      PO2_OBJECT_NAMES_IN_MENUS | PO2_LIST_MENUS |
                                      PO2_BALLOON_TIPS | PO2_SELECT_READ_ONLY |
                                      PO2_HTTP_BELOW_ROOT | PO2_CHECK_PRINTABLE;
constexpr uint32_t PREF_PO3_DEFAULT = 0;
constexpr uint32_t PREF_TOOLBAR_DEFAULT = 0;
static_assert(PREF_SETTINGS_DEFAULT == 0x7DBB8, "default settings word");
static_assert(PREF_PO_DEFAULT == 0x20310A1B, "default po word");
static_assert(PREF_PO2_DEFAULT == 0x0443E088, "default po2 word");

// The view word (bit 0x1 the tree view, else the list box; 0x2 names, 0x4 icons, 0x8 tree,
// 0x10 queue managers, 0x20 mini); default 0x1.
extern uint16_t ViewOptions;
constexpr uint16_t VIEW_DEFAULT = 0x1;

// ---------------------------------------------------------------------------------------------
// The profile record

struct ProfileRect {
    int32_t x;
    int32_t y;
    int32_t cx;
    int32_t cy;
};

// The remembered windows, in the order the profile writes them.
enum ProfilePlacement {
    PRF_DLGADD,
    PRF_DLGLOC,
    PRF_DLGPRF,
    PRF_DLGAPIEX,
    PRF_DLGPRNT,
    PRF_DLGFILTERS,
    PRF_DLGSYNCS,
    PRF_DLGPUT,
    PRF_DLGPUB,
    PRF_DLGTRUNO,
    PRF_DLGAR,
    PRF_PLACEMENT_COUNT
};

// One print text band ("PRT:", "PRH:", "PRF:"), with the fonts and expanded texts that
// printing keeps beside it while it runs.
struct PrintBand {
    char* left; // own storage, or null
    char* center;
    char* right;
    FontSpec font;
    int16_t margin; // percent added to the font's height; 100 by default
    HFONT screenFont;
    HFONT printerFont;
    char* expanded[3];
};
enum PrintBandIndex { PRINT_TITLE, PRINT_HEADER, PRINT_FOOTER, PRINT_BAND_COUNT };

constexpr int RECENT_VALUE_LISTS = 22; // "OBA:" to "OBX:", lists 1 to 22
constexpr int PROBLEM_CHECKS = 32;

// msgformat: the low byte is the format number (1 to 3), the bits above the letters.
constexpr uint32_t MSGFORMAT_DEFAULT = 1 | 0x200;
constexpr uint32_t DQ_DEFAULT = 0x100 | 0x1;
constexpr uint32_t DQ_ALWAYS = 0xF0000;

struct ProfileValues {
    int32_t ver; // version of the file that was read
    ProfileRect mainWindow;
    ProfileRect networkWindow;
    int16_t chstype;
    int16_t chsrate;
    int32_t maxcsl;
    int32_t mitems;
    int32_t layout;
    int32_t dsplev;
    int32_t maxm;
    char disr[20];
    int32_t autod;
    int32_t hsf;
    int32_t hso;
    int32_t cmdexp;
    int32_t sdelay;
    int32_t objo;
    int32_t objr;
    int32_t objrty;
    char dspwnd[4];
    int32_t qmlistwid;
    char csvsep;
    ProfileRect placements[PRF_PLACEMENT_COUNT];
    int16_t snapsz;
    char loc[50];
    char st[30];
    char wsnd[120];
    char asnd[120];
    char tf1[50];
    char tf2[50];
    char tf3[50];
    int32_t httpport;
    char httproot[260];
    char httpincl[260];
    char httpexcl[260];
    char httphost[64]; // the address the web listener binds; empty: this machine only
    char httpuser[64]; // the web user, asked of every request when bound elsewhere
    char httppwh[160]; // that user's salted password hash, never the password
    char expfile[260];
    char hlp[260];
    char filtdir[260]; // where filters' output files (fopen) go; the configuration directory
    // The users besides the one this copy runs as whose requests and peer messages are acted
    // on (blanks or commas between names).
    char trust[256];
    FontSpec font;   // fontsize is its height, charset its character set
    FontSpec npfont; // the data panes' fixed-pitch font
    int16_t prnsp;
    int16_t prnvm;
    int16_t prnhm;
    int16_t prnvo;
    int16_t prnho;
    FontSpec pfont; // pfontsize its height, pfontpsize its point size
    uint32_t msgformat;
    uint32_t msgformat2;
    uint32_t dq;
    int32_t ccsid;
    int32_t tz;                // the configured time-zone offset, minutes east of UTC
    uint32_t disabledProblems; // bit n: network problem check n is disabled ("prb")

    // Kept with the profile but written under no key.
    int32_t eventRetryInterval;     // seconds, 60
    int32_t eventSlotLength;        // seconds, 180
    int32_t alarmBlinkTicks;        // 1
    int32_t currentTz;              // the offset in force now, daylight saving included
    AuthorityMask defaultAuthority; // of a location without its own; the authorities file sets it
    PrintBand bands[PRINT_BAND_COUNT];
    CSList scriptHistory;                    // "JXS:", oldest first
    CSList recentValues[RECENT_VALUE_LISTS]; // list n at index n - 1
};
extern ProfileValues Profile;
