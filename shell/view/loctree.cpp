// The tree form of the location view: group items, each location with its six folders
// (channels, queues, namelists, processes, client channels, topics) and, with "Show objects in
// main window", the objects the caches hold, each with the image of its kind and state. The
// view keeps its own copy of the objects (ViewObject), filled from the caches' notices on the
// GUI thread, so it never reads a cache (lock 1) itself.
#include "shell.h"

#include <commctrl.h>
#include <windowsx.h>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "colours.h"
#include "locview.h"
#include "prf.h"
#include "shellres.h"
#include "winutil.h"

namespace {

// The list belongs to this code, not to the tree control, which never destroys a list given to it.
// It stays null when TreexMakeImages fails.
HIMAGELIST TreexImages = nullptr;
// Loaded once and kept when the tree is destroyed: TreexMakeImages fills only empty slots, and
// LocationIcon hands out the same handles. A caller that deleted one would leave a dead handle
// here.
HBITMAP TreexBitmaps[VIEW_IMAGES];
// Translates an image number as used in this code to the index ImageList_Add gave it.
int TreexImageIndex[VIEW_IMAGES];
WNDPROC TreexOwnProc = nullptr;

// The groups in use, by name (GUI thread).
std::map<std::string, ViewGroup*> TreexGroups;
// The view's copy of every location's objects (GUI thread).
std::unordered_map<Location*, ViewLocationObjects*> TreexObjects;

// The folder number is the index into the table, so the rows must stand in the order of the VF_
// values. The assertion below checks only their count.
struct TreexFolderRow {
    const char* text;
    int image;
    const char* failure; // the text of a failed insert of one of its objects
};
constexpr TreexFolderRow TreexFolders[] = {
    {"Channels", 7, "Channel record insert failed"},
    {"Queues", 11, "Q record insert failed"},
    {"Namelists", 22, "Process record insert failed"},
    {"Processes", 21, "Process record insert failed"},
    {"Client Channels", 29, "Channel record insert failed"},
    {"Topics", 28, "Topic record insert failed"},
};
static_assert(sizeof(TreexFolders) / sizeof(TreexFolders[0]) == VF_COUNT, "one row a folder");

// A number out of range falls back to index 0, so -1 or VIEW_IMAGES cannot read outside the table.
int TreexImage(int image) {
    return image >= 0 && image < VIEW_IMAGES ? TreexImageIndex[image] : 0;
}

// Returns null when the tree refuses the item. The record pointer is stored in the item and comes
// back through TreeItemRecord: group items carry null, folder items their location. The tree
// copies the text but not the record, so the record must outlive the item.
HTREEITEM TreexInsert(HTREEITEM parent, const char* text, int image, void* record,
                      HTREEITEM after = TVI_SORT) {
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(text);
    insert.item.iImage = insert.item.iSelectedImage = TreexImage(image);
    insert.item.lParam = reinterpret_cast<LPARAM>(record);
    return reinterpret_cast<HTREEITEM>(
        SendMessageA(LocationView, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Gives the item the text (null: keeps its own) and image. Only what differs from what the item
// shows is set: a set costs the tree a measurement and a repaint, and most location changes
// change nothing the item shows.
void TreexSet(HTREEITEM item, const char* text, int image) {
    if (!item) return;
    // A text longer than 255 characters is read back cut short, so it compares as different and is
    // set each time.
    char shown[256] = "";
    TVITEMA now = {};
    now.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | (text ? TVIF_TEXT : 0);
    now.hItem = item;
    now.pszText = shown;
    now.cchTextMax = sizeof(shown);
    bool read = SendMessageA(LocationView, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&now)) != 0;
    TVITEMA set = {};
    set.hItem = item;
    set.iImage = set.iSelectedImage = TreexImage(image);
    // When the item could not be read, nothing is known of what it shows, so the image and any
    // given text are both set.
    if (!read || now.iImage != set.iImage || now.iSelectedImage != set.iSelectedImage)
        set.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    if (text && (!read || strcmp(shown, text) != 0)) {
        set.mask |= TVIF_TEXT;
        set.pszText = const_cast<char*>(text);
    }
    if (set.mask) SendMessageA(LocationView, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set));
}

void TreexDelete(HTREEITEM item) {
    if (item && LocationView && !LoopEnded)
        SendMessageA(LocationView, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
}

bool TreexTopicsAllowed(const Location* l) {
    return (l->levelMask[0] & 0x08000000) || LocationLevelUnknown(l->levelMask[0], l->levelMask[1]);
}

// The image follows from the three counts, so this has to run after they have changed. A group
// whose insert failed has no handle and is passed over.
void TreexGroupImage(ViewGroup* g) {
    if (g->handle) TreexSet(g->handle, nullptr, GroupImage(g->members, g->class1, g->class2));
}

// Class 0 has no counter of its own: with 5 members, class1 at 3 and class2 at 1, one member is of
// class 0.
void TreexCount(ViewGroup* g, uint16_t iconClass, int step) {
    if (iconClass == 1) g->class1 += step;
    if (iconClass == 2) g->class2 += step;
}

// The first location to name a group creates it. The location is counted under the iconClass it
// holds now, even if that is out of date; TreexFillLocationItem moves the count later. What
// matters is that the count and iconClass agree.
void TreexJoinGroup(Location* l) {
    std::string name(l->groupName, strnlen(l->groupName, LOC_NAME - 1));
    ViewGroup* g;
    auto found = TreexGroups.find(name);
    bool isNew = found == TreexGroups.end();
    if (isNew) {
        g = new ViewGroup{};
        // The name has at most LOC_NAME - 1 bytes and is copied without its end; the terminating
        // zero comes from the zeroed group.
        memcpy(g->name, name.data(), name.size());
        TreexGroups[name] = g;
    } else {
        g = found->second;
    }
    l->viewGroup = g;
    g->members++;
    TreexCount(g, l->iconClass, 1);
    if (isNew) {
        g->handle =
            TreexInsert(TVI_ROOT, g->name, GroupImage(g->members, g->class1, g->class2), nullptr);
        // The group stays in the map without an item, and TreeAddLocation then puts its locations
        // at the root.
        if (!g->handle) ShowLastError("QMSG record insert failed");
    } else {
        TreexGroupImage(g);
    }
}

// iconClass must still be the class the location was counted under, or the wrong counter goes
// down. The last location to leave takes the group and its item along, except once LoopEnded is
// set.
void TreexLeaveGroup(Location* l) {
    ViewGroup* g = l->viewGroup;
    if (!g) return;
    g->members--;
    TreexCount(g, l->iconClass, -1);
    l->viewGroup = nullptr;
    TreexGroupImage(g);
    if (g->members <= 0 && !LoopEnded) {
        TreexDelete(g->handle);
        // The map entry goes before the group is freed, because the key is built from the group's
        // own name.
        TreexGroups.erase(g->name);
        delete g;
    }
}

// The location item's image and the group's counts for the location's present class.
void TreexFillLocationItem(Location* l) {
    uint16_t cls = LocationIconClass(l, AppOptions.settings);
    // Takes the location out of its old class and into the new one. In a group of three, all of
    // class 1, one turning to class 2 leaves class1 at 2 and class2 at 1, and the group's image
    // goes from 5 to 6.
    if (cls != l->iconClass && l->viewGroup) {
        TreexCount(l->viewGroup, l->iconClass, -1);
        TreexCount(l->viewGroup, cls, 1);
        l->iconClass = cls;
        TreexGroupImage(l->viewGroup);
    }
    // Covers the location without a group. Its own item is not touched here: the callers pass
    // iconClass as the image when they insert or set it.
    l->iconClass = cls;
}

// Slot 0 holds the location's own item and folder f is in slot 1 + f. The result is null for a
// folder that was not inserted.
HTREEITEM TreexFolderItem(const Location* l, int folder) {
    return l->viewItems[1 + folder].handle;
}

// Compares the group the location was filed under with the name it has now. Without a group, only
// an empty name counts as unchanged.
bool TreexGroupUnchanged(const Location* l) {
    if (!l->viewGroup) return l->groupName[0] == 0;
    return strncmp(l->viewGroup->name, l->groupName, LOC_NAME - 1) == 0;
}

int TreexObjectImage(const ViewObject* o) {
    switch (o->folder) {
    case VF_QUEUES:
        return QueueIconIndex(o->type, o->flags, o->depthLevel);
    case VF_CHANNELS:
    case VF_CLIENT_CHANNELS:
        return ChannelIconIndex(o->type, o->status);
    case VF_NAMELISTS:
        // For a namelist the type field is read as the number of names.
        return NamelistIconIndex(o->type);
    case VF_PROCESSES:
        return 21;
    default:
        return 28;
    }
}

// The folder is worked out anew from each notice and is part of how an object is found. A delete
// must therefore lead to the same folder as the notice that added the object, or it finds nothing.
int TreexFolderOf(const NetViewNotice& n) {
    switch (n.itemKind) {
    case NET_QUEUE:
        return VF_QUEUES;
    case NET_CHANNEL:
        return (n.clientChannel || n.type == NET_CHANNEL_CLNTCONN) ? VF_CLIENT_CHANNELS
                                                                   : VF_CHANNELS;
    case NET_PROCESS:
        return VF_PROCESSES;
    case NET_NAMELIST:
        return VF_NAMELISTS;
    default:
        return VF_TOPICS;
    }
}

LRESULT CALLBACK TreexSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
        TVHITTESTINFO hit = {};
        hit.pt.x = GET_X_LPARAM(lParam);
        hit.pt.y = GET_Y_LPARAM(lParam);
        SendMessageA(window, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (message == WM_LBUTTONDBLCLK) {
            // Only a double click on the icon, label or state icon opens the item, and the tree
            // does not get it, so it does not expand or collapse as well. One on the button or the
            // indent goes on to the tree.
            if (hit.hItem &&
                (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) {
                // Posted, not sent, so the command runs after this mouse message has been dealt
                // with.
                PostMessageA(MainWindow, WM_COMMAND, CMD_OPEN, 0);
                return 0;
            }
        } else if (hit.hItem) {
            // The item under the pointer becomes the selected one before the menu opens.
            SendMessageA(window, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hit.hItem));
        }
    }
    return CallWindowProcA(TreexOwnProc, window, message, wParam, lParam);
}

void TreexMakeImages() {
    TreexImages = ImageList_Create(16, 16, ILC_COLOR24, VIEW_IMAGES, 0);
    if (!TreexImages) {
        ShowLastError("Cant create image list");
        return;
    }
    int added = 0;
    for (int n = 0; n < VIEW_IMAGES; ++n) {
        if (!TreexBitmaps[n])
            TreexBitmaps[n] =
                LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(RES_VIEW_IMAGE_FIRST + n));
        // The image list keeps its own copy of the picture, so the bitmap stays usable for
        // LocationIcon.
        TreexImageIndex[n] =
            TreexBitmaps[n] ? ImageList_Add(TreexImages, TreexBitmaps[n], nullptr) : -1;
        if (TreexImageIndex[n] >= 0) added++;
    }
    // It is all or nothing: one missing image drops the list, and the tree then runs without
    // pictures.
    if (added < VIEW_IMAGES) {
        ShowLastError("Image list incomplete");
        ImageList_Destroy(TreexImages);
        TreexImages = nullptr;
        return;
    }
    SendMessageA(LocationView, TVM_SETIMAGELIST, TVSIL_NORMAL,
                 reinterpret_cast<LPARAM>(TreexImages));
}

// Where an object's item goes among its siblings: after the nearest object before it that is
// in the tree, first when there is none, so that a folder of thousands is filled without the
// tree comparing every new item with all the others. An object the copy does not hold is
// placed by the tree itself.
HTREEITEM TreexPlaceOf(const ViewObject* o) {
    auto found = TreexObjects.find(o->location);
    if (found == TreexObjects.end() || !found->second) return TVI_SORT;
    auto& set = found->second->folders[o->folder];
    if (!o->key) return TVI_SORT;
    auto at = set.find(*o->key);
    // The entry must be this very object, since its neighbours are what gives the place.
    if (at == set.end() || at->second != o) return TVI_SORT;
    // With A, B and D in the tree, C goes after B; if B has no item, after A. When a folder is
    // filled in the map's order, the entry just before normally has its item and the search ends
    // at the first step.
    while (at != set.begin()) {
        --at;
        if (at->second->handle) return at->second->handle;
    }
    return TVI_FIRST;
}

} // namespace

ViewNameKey ViewNameKeyOf(const std::string& name) {
    // The sort key of the comparison lstrcmpiA makes: the thread's locale, case ignored. Its
    // bytes compare as the texts do.
    ViewNameKey k;
    k.name = name;
    LCID locale = GetThreadLocale();
    DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    char key[256];
    int made = LCMapStringA(locale, flags, name.c_str(), -1, key, sizeof(key));
    if (made > 0) {
        k.sortKey.assign(key, static_cast<size_t>(made));
    } else if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        // The first try uses the stack buffer; only a longer key costs this second call for the
        // size. If it fails too, sortKey stays empty and the comparison falls back to lstrcmpiA.
        int size = LCMapStringA(locale, flags, name.c_str(), -1, nullptr, 0);
        if (size > 0) {
            k.sortKey.resize(static_cast<size_t>(size));
            made = LCMapStringA(locale, flags, name.c_str(), -1, k.sortKey.data(), size);
            k.sortKey.resize(made > 0 ? static_cast<size_t>(made) : 0);
        }
    }
    return k;
}

bool ViewNameOrder::operator()(const ViewNameKey& a, const ViewNameKey& b) const {
    int order = !a.sortKey.empty() && !b.sortKey.empty()
                    ? a.sortKey.compare(b.sortKey)
                    : lstrcmpiA(a.name.c_str(), b.name.c_str());
    // Names that differ only in case have equal sort keys but are separate objects. The plain
    // comparison keeps them apart, "ABC" before "abc"; without it the map would hold only one of
    // them.
    return order != 0 ? order < 0 : a.name < b.name;
}

// ---------------------------------------------------------------------------------------------
// Pure rules

int QueueIconIndex(int32_t type, uint16_t flags, int32_t depthLevel) {
    // The cluster flag is tested first, so a cluster queue gets its image from the type alone,
    // whatever its depth or NETQ_SEEN say.
    if (flags & NETQ_CLUSTER_QUEUE) {
        switch (type) {
        case NETQT_LOCAL:
            return 27;
        case NETQT_ALIAS:
            return 25;
        case NETQT_REMOTE:
            return 26;
        default:
            return 15;
        }
    }
    switch (type) {
    case NETQT_LOCAL:
        if (!(flags & NETQ_SEEN)) return 15;
        // Levels 0 to 3 give images 16 to 19, so level 2 gives 18. Any other level, negative ones
        // included, gives 20.
        return depthLevel >= 0 && depthLevel <= 3 ? 16 + depthLevel : 20;
    case NETQT_MODEL:
        return 12;
    case NETQT_ALIAS:
        return 13;
    case NETQT_REMOTE:
        return 14;
    default:
        return 15;
    }
}

int ChannelIconIndex(int32_t type, int32_t status) {
    // These two types tell only status 3 from the rest. For the other types, a status not listed
    // below gets 7, the image of the "Channels" folder.
    if (type == 6 || type == 7) return status == 3 ? 30 : 29;
    switch (status) {
    case 3:
    case 7:
    case 8:
        return 8;
    case 1:
    case 4:
    case 5:
        return 10;
    case 6:
        return 9;
    default:
        return 7;
    }
}

int NamelistIconIndex(int32_t nameCount) {
    return nameCount <= 0 ? 22 : nameCount == 1 ? 23 : 24;
}

// The result, 0 to 2, is both the class the group counts and the number of the location's image.
// An error outranks everything else. A location with a viaName is judged by its disabled bit and
// the monitor setting, without looking at LT_CONNECTED.
uint16_t LocationIconClass(const Location* l, uint32_t settings) {
    if (LocationInError(l)) return 2;
    if (l->viaName[0])
        return (!(static_cast<uint32_t>(l->status) & LS_DISABLED) && (settings & SET_MONITOR)) ? 1
                                                                                               : 0;
    return (l->putState & LT_CONNECTED) ? 1 : 0;
}

// The order of the tests matters only for the full group. With 4 members, class1 at 4 gives 5;
// class1 at 3 and class2 at 1 gives 6; class1 at 3 and class2 at 0 gives 4.
int GroupImage(int32_t members, int32_t class1, int32_t class2) {
    if (class1 == members) return 5;
    if (class2 != 0) return 6;
    return 4;
}

// Null until TreexMakeImages has loaded the bitmaps. The handle stays owned by the table.
HBITMAP LocationIcon(const Location* l) {
    uint16_t cls = LocationIconClass(l, AppOptions.settings);
    return TreexBitmaps[cls];
}

// ---------------------------------------------------------------------------------------------
// The copy of the objects

ViewLocationObjects::~ViewLocationObjects() {
    for (auto& folder : folders)
        for (auto& entry : folder)
            delete entry.second;
}

// Null for a location about which no notice has come.
ViewLocationObjects* ViewObjectsOf(Location* l) {
    auto found = TreexObjects.find(l);
    return found == TreexObjects.end() ? nullptr : found->second;
}

// Brings the copy up to date first and then the tree. The copy is kept even when the tree shows no
// objects, so that TreeAddLocation can fill the folders from it later.
void ViewApplyNotice(const NetViewNotice& n) {
    ViewLocationObjects*& objects = TreexObjects[n.location];
    if (!objects) objects = new ViewLocationObjects;
    int folder = TreexFolderOf(n);
    ViewNameKey key = ViewNameKeyOf(std::string(n.name, strnlen(n.name, NET_NAME)));
    auto& set = objects->folders[folder];
    auto found = set.find(key);
    if (n.change == NET_VIEW_DELETE) {
        if (found == set.end()) return;
        // The item goes first, because it holds a pointer to the object. The map entry goes last.
        TreeDeleteObject(found->second);
        delete found->second;
        set.erase(found);
        return;
    }
    ViewObject* o;
    bool isNew = found == set.end();
    if (isNew) {
        o = new ViewObject{};
        // Holds the kind of item, by which TreeSelectRecord tells an object from a location.
        o->header.useCount = n.itemKind;
        o->location = n.location;
        o->folder = folder;
        o->name = key.name;
        // The key is moved into the map, which is why the name was copied before. o->key points at
        // the key inside the entry and is good only as long as the entry is.
        o->key = &set.emplace(std::move(key), o).first->first;
    } else {
        o = found->second;
    }
    o->type = n.type;
    o->status = n.status;
    o->depthLevel = n.depthLevel;
    o->flags = n.flags;
    // An object without an item is tried again at each notice; TreeAddObject decides whether it
    // can be shown now.
    if (o->handle)
        TreeUpdateObject(o);
    else
        TreeAddObject(o);
}

// The location pointers serve only as addresses to look up and are not followed, since the
// locations may be freed. The tree is not told either, so their items must have been removed
// before.
void ViewForgetFreedLocations() {
    if (TreexObjects.empty()) return;
    std::unordered_set<Location*> alive;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        alive.insert(reinterpret_cast<Location*>(n));
    for (auto it = TreexObjects.begin(); it != TreexObjects.end();) {
        if (alive.count(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = TreexObjects.erase(it);
    }
}

// ---------------------------------------------------------------------------------------------
// The tree form

bool ViewIsTree() {
    return (ViewOptions & 0x01) != 0;
}

bool ViewObjectsShown() {
    return (AppOptions.settings & SET_MAIN_OBJECTS) != 0;
}

HWND ViewCreateTree(HWND parent) {
    DWORD style = WS_CHILD | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                  TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS;
    if (!(AppOptions.po & PO_NO_TRACK_SELECTION)) style |= TVS_TRACKSELECT;
    LocationView =
        CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "", style, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(RES_VIEW), GetModuleHandleA(nullptr), nullptr);
    if (!LocationView) {
        ShowLastError("CreateWindow failed");
        return nullptr;
    }
    ColourViewApply();
    TreexOwnProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(LocationView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreexSubclass)));
    // The images have to exist before the first insert: TreexImage reads its index at that moment
    // and would give 0 for every item.
    TreexMakeImages();
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        ViewAddLocation(reinterpret_cast<Location*>(n));
    TreeUpdateAll();
    // The window was created without WS_VISIBLE and is shown only now, so it does not repaint for
    // each item while it is being filled.
    ShowWindow(LocationView, SW_SHOW);
    return LocationView;
}

// The locations are taken out while the window still exists, which clears their handles, groups
// and LS_IN_LIST unless LoopEnded is set. The image list goes after the window that uses it. The
// copy of the objects is kept for the next tree.
void ViewDestroyTree() {
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        TreeRemoveLocation(reinterpret_cast<Location*>(n));
    if (LocationView) DestroyWindow(LocationView);
    LocationView = nullptr;
    if (TreexImages) ImageList_Destroy(TreexImages);
    TreexImages = nullptr;
}

int TreeAddLocation(Location* l) {
    if (!LocationView) return 0;
    if (l->groupName[0]) TreexJoinGroup(l);
    // The group is joined first because its item is the parent. Without a group, or with one that
    // has no item, the location stands at the root.
    HTREEITEM parent = l->viewGroup && l->viewGroup->handle ? l->viewGroup->handle : TVI_ROOT;
    TreexFillLocationItem(l);
    l->viewItems[0].handle = TreexInsert(parent, l->displayText, l->iconClass, l);
    bool failed = !l->viewItems[0].handle;
    if (!failed && ViewObjectsShown()) {
        for (int f = 0; f < VF_COUNT && !failed; ++f) {
            if (f == VF_TOPICS && !TreexTopicsAllowed(l)) continue;
            // The record is the location itself, so a selected folder leads to its location. The
            // tree sorts the folders by text, so "Client Channels" comes right after "Channels"
            // whatever the table's order.
            l->viewItems[1 + f].handle =
                TreexInsert(l->viewItems[0].handle, TreexFolders[f].text, TreexFolders[f].image, l);
            failed = !l->viewItems[1 + f].handle;
        }
    }
    if (failed) {
        ShowLastError("QMS record insert failed");
        // Deleting the location's item takes the folders inserted so far with it. Leaving the
        // group then undoes the count, and removes the group if this was its only location.
        TreexDelete(l->viewItems[0].handle);
        for (LocationViewItem& item : l->viewItems)
            item.handle = nullptr;
        TreexLeaveGroup(l);
        return 0;
    }
    // Must come before the objects are added, as TreeAddObject turns away a location without this
    // bit. The interlocked call keeps changes other threads make to the other bits.
    InterlockedOr(&l->status, LS_IN_LIST);
    // A group opens with its first location: it is the operator's folder of locations, and one
    // left closed hides every location the profile put in it. A location stays closed until
    // the operator opens it (its objects are then asked for).
    if (l->viewGroup && l->viewGroup->handle && l->viewGroup->members == 1)
        SendMessageA(LocationView, TVM_EXPAND, TVE_EXPAND,
                     reinterpret_cast<LPARAM>(l->viewGroup->handle));
    if (ViewObjectsShown())
        if (ViewLocationObjects* objects = ViewObjectsOf(l))
            for (auto& folder : objects->folders)
                for (auto& entry : folder)
                    TreeAddObject(entry.second);
    return 0;
}

int TreeUpdateLocation(Location* l) {
    if (!(l->status & LS_IN_LIST) || !LocationView) return 0;
    if (TreexGroupUnchanged(l)) {
        TreexFillLocationItem(l);
        TreexSet(l->viewItems[0].handle, l->displayText, l->iconClass);
        return 0;
    }
    // A changed group name means another parent, so the item is removed and built again, with its
    // objects refilled from the copy. The new item starts closed.
    TreeRemoveLocation(l);
    return TreeAddLocation(l);
}

void TreeUpdateAll() {
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        TreeUpdateLocation(reinterpret_cast<Location*>(n));
}

int TreeRemoveLocation(Location* l) {
    if (LoopEnded || !MainWindow) return 0;
    // Another thread waits here until the GUI thread has answered, so it must not hold a lock the
    // GUI thread may need.
    if (GetCurrentThreadId() != GuiThreadId)
        return static_cast<int>(
            SendMessageA(MainWindow, UM_VIEW_TREE_REMOVE, 0, reinterpret_cast<LPARAM>(l)));
    if (!(l->status & LS_IN_LIST)) return 0;
    TreexLeaveGroup(l);
    TreexDelete(l->viewItems[0].handle); // the tree takes the folders and objects with it
    for (LocationViewItem& item : l->viewItems)
        item.handle = nullptr;
    // The objects' items went with the location's item. Clearing the handles keeps later notices
    // from using dead items and lets TreeAddObject insert them again.
    if (ViewLocationObjects* objects = ViewObjectsOf(l))
        for (auto& folder : objects->folders)
            for (auto& entry : folder)
                entry.second->handle = nullptr;
    InterlockedAnd(&l->status, ~static_cast<LONG>(LS_IN_LIST));
    return 0;
}

void TreeAddObject(ViewObject* o) {
    if (!LocationView || !ViewIsTree() || !ViewObjectsShown()) return;
    Location* l = o->location;
    if (!(l->status & LS_IN_LIST)) return;
    HTREEITEM folder = TreexFolderItem(l, o->folder);
    if (!folder) return; // a location without a "Topics" folder shows no topics
    o->handle = TreexInsert(folder, o->name.c_str(), TreexObjectImage(o), o, TreexPlaceOf(o));
    // The handle stays null, and the object's next notice tries the insert again.
    if (!o->handle) ShowLastError(TreexFolders[o->folder].failure);
}

void TreeUpdateObject(ViewObject* o) {
    if (!LocationView || !ViewIsTree() || !ViewObjectsShown() || !o->handle) return;
    TreexSet(o->handle, o->name.c_str(), TreexObjectImage(o));
}

void TreeDeleteObject(ViewObject* o) {
    if (!o->handle) return;
    if (ViewIsTree() && ViewObjectsShown()) TreexDelete(o->handle);
    // Cleared even when the tree was not asked to delete the item, so that no handle outlives this
    // call.
    o->handle = nullptr;
}

// Null means no item, a failed read or a group item, whose record is null. Otherwise it is a
// Location for a location or folder item and a ViewObject for an object.
void* TreeItemRecord(HTREEITEM item) {
    if (!item || !LocationView) return nullptr;
    TVITEMA info = {};
    info.mask = TVIF_PARAM;
    info.hItem = item;
    if (!SendMessageA(LocationView, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info)))
        return nullptr;
    return reinterpret_cast<void*>(info.lParam);
}

bool TreeSelectRecord(void* record) {
    if (!record || !LocationView) return false;
    auto* node = static_cast<CSTreeNode*>(record);
    // Both records begin with the same head, whose useCount tells the kind; the pointer may be
    // cast further only after this test. A record with no item in the tree gives false.
    HTREEITEM item = node->useCount == LOC_ITEM_KIND
                         ? static_cast<Location*>(record)->viewItems[0].handle
                         : static_cast<ViewObject*>(record)->handle;
    if (!item) return false;
    return SendMessageA(LocationView, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) !=
           0;
}

void* ViewFindSelected(const NMTREEVIEWA* expanding) {
    if (!LocationView || !ViewIsTree()) return nullptr;
    // An item can be expanded without being selected, so the notice's own item is used when there
    // is one.
    HTREEITEM item = expanding ? expanding->itemNew.hItem
                               : reinterpret_cast<HTREEITEM>(
                                     SendMessageA(LocationView, TVM_GETNEXTITEM, TVGN_CARET, 0));
    return TreeItemRecord(item);
}
