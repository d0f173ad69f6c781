// The location view's own parts, shared by its list form (locview.cpp) and its tree form
// (loctree.cpp). Everything here belongs to the GUI thread, except the notice queue of the
// object caches, which has a lock of its own (see ViewNoticeQueue).
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <map>
#include <string>

#include "cstree.h"
#include "location.h"
#include "netcache.h"

// The view's own messages to the main window: lParam the location (0 for the notices).
constexpr UINT UM_VIEW_TREE_REMOVE = 11248;
constexpr UINT UM_VIEW_LIST_REMOVE = 11249;
constexpr UINT UM_VIEW_NOTICES = 11250; // the queued notices of the object caches wait

// The clock (milliseconds) a take of the queued notices measures its slice by (GetTickCount;
// tests put in one of their own).
extern DWORD (*ViewNoticeClock)();

// The eight solid brushes of the main window: light grey, black, white, blue, red, olive,
// green, cyan (start-up makes them).
extern HBRUSH ViewBrushes[8];

// ---------------------------------------------------------------------------------------------
// Pure rules of the view

// The command level as text: " - JX7.0.1" (dash form) or "(JX7.0.1)"; the last number is left
// out when it is 0; level 0 is "JX?". size includes the terminator.
void FormatCmdLevel(const Location* location, char* buffer, size_t size, int dashForm);
void FormatCmdLevelValue(int32_t level, char* buffer, size_t size, int dashForm);
// The text of the location's entry: its queue manager or location name, with the command
// level when asked for.
void LocationDisplayText(Location* location);
// Whether the view shows the location at all: before the main window exists and with
// "non-responders only", only locations in the failed group.
bool ViewShowsLocation(const Location* location);

// The list form's colours of a status word: index into ViewBrushes and the background colour.
struct ViewListColour {
    int brush;
    COLORREF background;
};
ViewListColour ListStatusColour(uint32_t status);
// The list form's line with monitoring on: "<" or ">" then the text, then " : error".
void ListMonitorText(char* out, size_t size, uint32_t status, const char* text,
                     const char* lastError);

// The tree's images.
constexpr int VIEW_IMAGES = 31;
int QueueIconIndex(int32_t queueType, uint16_t flags, int32_t depthLevel);
int ChannelIconIndex(int32_t channelType, int32_t status);
int NamelistIconIndex(int32_t nameCount);
// The icon class of a location: 0 not connected, 1 connected (or watched through another
// location), 2 in error.
uint16_t LocationIconClass(const Location* location, uint32_t settings);
// The image of a group item for its counts.
int GroupImage(int32_t members, int32_t class1, int32_t class2);

// ---------------------------------------------------------------------------------------------
// The view's copy of the object caches

// The folders of a location item, in the order of Location::viewItems[1..6].
enum ViewFolder : int {
    VF_CHANNELS = 0,
    VF_QUEUES,
    VF_NAMELISTS,
    VF_PROCESSES,
    VF_CLIENT_CHANNELS,
    VF_TOPICS,
    VF_COUNT
};

// An object's name as the view orders it: with the sort key of the tree's own order of texts
// (without regard to case, in the thread's locale), made once, so that placing an object among
// thousands compares bytes instead of asking the locale at every step.
struct ViewNameKey {
    std::string sortKey; // empty when the locale could make none: the order then asks it
    std::string name;
};
ViewNameKey ViewNameKeyOf(const std::string& name);

// One object as the view knows it from the caches' notices. Its header's tag word is the item
// kind (2 to 6), as a cache entry's, so that ItemLocation tells it from a location.
struct ViewObject {
    CSTreeNode header;
    Location* location;
    int folder;     // ViewFolder
    int32_t type;   // queue, channel or topic type, or a namelist's count of names
    int32_t status; // channel status
    int32_t depthLevel;
    uint16_t flags;
    std::string name;
    HTREEITEM handle;
    const ViewNameKey* key; // its key in its folder of ViewLocationObjects
};

// The order of objects among their siblings in the tree: the tree's own order of texts
// (without regard to case), names that differ only in case in byte order.
struct ViewNameOrder {
    bool operator()(const ViewNameKey& a, const ViewNameKey& b) const;
};

// The objects of one location, per folder, in the order the tree shows them.
struct ViewLocationObjects {
    std::map<ViewNameKey, ViewObject*, ViewNameOrder> folders[VF_COUNT];
    ~ViewLocationObjects();
};

// Applies one notice to the copy (GUI thread); the tree form shows the change when it is the
// view. The location is known to be alive.
void ViewApplyNotice(const NetViewNotice& notice);
// The copy of a location, or null.
ViewLocationObjects* ViewObjectsOf(Location* location);
// Forgets the copies of every location not in LocationTree (freed ones).
void ViewForgetFreedLocations();

// ---------------------------------------------------------------------------------------------
// The group of locations in the tree

struct ViewGroup {
    char name[LOC_NAME];
    HTREEITEM handle;
    int32_t members;
    int32_t class1;
    int32_t class2;
};

// ---------------------------------------------------------------------------------------------
// The tree form (loctree.cpp)

bool ViewIsTree();
bool ViewObjectsShown();
HWND ViewCreateTree(HWND parent);
void ViewDestroyTree();
int TreeAddLocation(Location* location);
int TreeUpdateLocation(Location* location);
void TreeUpdateAll();
void TreeAddObject(ViewObject* object);
void TreeUpdateObject(ViewObject* object);
void TreeDeleteObject(ViewObject* object);
// The record behind a tree item (location, object, or null for a group).
void* TreeItemRecord(HTREEITEM item);
// Selects the item of the record (a location or a ViewObject); false when it has none.
bool TreeSelectRecord(void* record);

// The list form (locview.cpp)
HWND ViewCreateList(HWND parent);
void ViewDestroyList();
void ListRefill();
int ListAddLocation(Location* location);
int ListUpdateLocation(Location* location);
int ListFindLocation(Location* location);
Location* ListItemLocation(int index);
