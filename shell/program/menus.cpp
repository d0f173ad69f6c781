// The menus: the command usage table behind the Commands menu and the location popups, the
// rebuilding of the menu bar when it opens, the Window list, right-click popups, and the
// pruning that follows the commands the authorities file removes.
#include "shell.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "cmdline.h"
#include "netanal.h"
#include "pcfdlg.h"
#include "pcftab.h"
#include "pcftables.h"
#include "prf.h"
#include "shellres.h"
#include "winutil.h"

// Zero-based places of the two popups on the menu bar. DeleteTopMenu moves them when a menu before
// them goes and sets one to 0 when its own menu goes, so 0 means the menu is gone and users of
// these values test for it first.
int WindowMenuPosition = 4;
int ViewMenuPosition = 3;

namespace {

using namespace AuthorityMasks;

// The pairs are the level bits a row needs (vl, vh) and the level bits that rule it out (el, eh).
// The trailing zeros start each row with no recorded use and no marks from an earlier menu.
#define ROW(kinds, vl, vh, el, eh, auth, cmd, list, id, bitmap, text)                              \
    { kinds, {vl, vh}, {el, eh}, auth, cmd, list, id, bitmap, text, 0, 0, 0, 0, 0 }
// A separator is a row whose command is -1 and whose text is null. Code that goes through the
// table must test for -1 before it uses the text or the authority pointer.
#define SEP(vl) ROW(3, vl, 0, 0, 0, nullptr, 1, 0, -1, 0, nullptr)
constexpr uint32_t MF = 0x800000, XMF = 0x20000; // distributed objects; excluded on mainframes

} // namespace

// The order here is the menu order when no sorting option is set. The first value says which menus
// take the row: bit 1 for mode 1 and bit 2 for mode 2, so "Open Location..." with 2 is left out of
// the Commands menu, which is built with mode 1. A needed mask of 0 in both words fits any level.
// The row's command is its menu id, and it is also the key under which UsageRecord and
// UsageRestore find it.
LocationMenuUsage UsageTable[USAGE_ROWS] = {
    ROW(2, 0, 0, 0, 0, &AllLow, 1, 1, 749, 516, "Open Location..."),
    ROW(1, 0, 0, 0, 0, &AllLow, 1, 1, 545, 0, "Open &Definition..."),
    SEP(0),
    ROW(3, 0, 0, 0, 0, &QmgrDisplay, 1, 0, 542, 0, "Queue &Manager..."),
    ROW(3, 0x80, 0, 0, 0, &ClusqmDisplay, 1, 1, 574, 0, "Cluster Queue Manager List..."),
    ROW(3, 0x80, 0, 0, 0, &ClusqmDisplay, 1, 0, 575, 0, "Cluster Queue Manager..."),
    ROW(3, 0, 0, 0, 0, &QueueDisplay, 1, 1, 534, 0, "&Queue List..."),
    ROW(3, 0, 0, 0, 0, &QueueDisplay, 1, 0, 533, 0, "Queue..."),
    ROW(3, 0x4000, 0, 0, 0, &QueueStats, 1, 1, 559, 0, "Queue Statistics..."),
    ROW(3, MF, 0, 0, 0, &QmgrDisplay, 1, 1, 715, 0, "Connection List..."),
    ROW(3, 0x40000, 0, 0, 0, &QueueUsage, 1, 1, 624, 0, "Queue &Usage..."),
    ROW(3, 0, 0, 0, 0, &ChannelDisplay, 1, 1, 536, 0, "&Channel List..."),
    ROW(3, 0, 0, 0, 0, &ChannelDisplay, 1, 0, 537, 0, "Channel..."),
    ROW(3, 0, 0, 0, 0, &ChannelDisplay, 1, 1, 541, 0, "Channel &Status List..."),
    ROW(3, 0, 0, 0, 0, &ChannelDisplay, 1, 0, 538, 0, "Channel Status..."),
    ROW(3, 0, 0, 0, 0, &ProcessDisplay, 1, 1, 539, 0, "&Process List..."),
    ROW(3, 0, 0, 0, 0, &ProcessDisplay, 1, 0, 540, 0, "Process..."),
    ROW(3, 0x40, 0, 0, 0, &NamelistDisplay, 1, 1, 576, 0, "&Namelist List..."),
    ROW(3, 0x40, 0, 0, 0, &NamelistDisplay, 1, 0, 577, 0, "Namelist..."),
    ROW(3, 0x80000, 0, 0, 0, &AuthinfoDisplay, 1, 1, 626, 0, "Authentication &Info List..."),
    ROW(3, 0x80000, 0, 0, 0, &AuthinfoDisplay, 1, 0, 625, 0, "Authentication Info..."),
    ROW(3, MF, 0, XMF, 0, &QmgrAdmin, 1, 1, 694, 0, "Authorisation &Record List..."),
    ROW(3, MF, 0, XMF, 0, &QmgrAdmin, 1, 0, 693, 0, "Authorisation Record..."),
    ROW(3, 0, 0x1, 0, 0, &CommDisplay, 1, 1, 784, 0, "&Communication Info List..."),
    ROW(3, 0, 0x1, 0, 0, &CommDisplay, 1, 0, 783, 0, "Communication Info..."),
    ROW(3, 0, 0x1, 0, 0, &ChlAuthBit, 1, 1, 787, 0, "&Channel Authentication List..."),
    ROW(3, 0, 0x1, 0, 0, &ChlAuthBit, 1, 0, 786, 0, "Channel Authentication..."),
    ROW(3, 0x20000, 0, 0, 0, &AllLow, 1, 1, 619, 0, "Storage Class List..."),
    ROW(3, 0x20000, 0, 0, 0, &AllLow, 1, 0, 618, 0, "Storage Class..."),
    ROW(3, 0x2000, 0, 0, 0, &AllLow, 1, 1, 760, 0, "C&F Structure List..."),
    ROW(3, 0x2000, 0, 0, 0, &AllLow, 1, 0, 759, 0, "CF Structure..."),
    ROW(3, MF, 0, XMF, 0, &QmgrDisplay, 1, 1, 721, 0, "&Listener List..."),
    ROW(3, MF, 0, XMF, 0, &QmgrDisplay, 1, 0, 720, 0, "Listener..."),
    ROW(3, MF, 0, XMF, 0, &QmgrDisplay, 1, 1, 718, 0, "&Listener Status List..."),
    ROW(3, MF, 0, XMF, 0, &QmgrDisplay, 1, 0, 717, 0, "Listener Status..."),
    ROW(3, MF, 0, XMF, 0, &QmgrDisplay, 1, 1, 726, 0, "&Service List..."),
    ROW(3, MF, 0, XMF, 0, &QmgrDisplay, 1, 0, 725, 0, "Service..."),
    ROW(3, MF, 0, XMF, 0, &QmgrDisplay, 1, 1, 729, 0, "&Service Status List..."),
    ROW(3, MF, 0, XMF, 0, &QmgrDisplay, 1, 0, 728, 0, "Service Status..."),
    SEP(0),
    ROW(3, 0x80, 0, 0, 0, &QmgrAdmin, 1, 0, 580, 0, "Refresh Cluster..."),
    ROW(3, 0x80, 0, 0, 0, &QmgrAdmin, 1, 0, 581, 0, "Reset Cluster..."),
    ROW(3, 0x80, 0, 0, 0, &QmgrAdmin, 1, 0, 582, 0, "Suspend/Resume Cluster..."),
    SEP(0x8000),
    ROW(3, 0x8000, 0, 0, 0, &MsgDisplay, 0, 1, 566, 0, "&Browse Queue..."),
    ROW(3, 0x8000, 0, 0, 0, &MsgDisplay, 0, 0, 567, 0, "Browse Message..."),
    ROW(3, 0x8000, 0, 0, 0, &MsgDisplay, 0, 0, 565, 0, "Message Detail..."),
    SEP(0),
    // The broker's publishers and subscribers are asked through a conversation with the broker:
    // a location whose commands are disabled does not offer them, though an open dialog's own
    // menu may still ask for them (the actions let them through).
    ROW(3, 0x2000000, 0, 0x8000000, 0, &PubSubBit, 1, 1, 741, 0, "&Publisher List..."),
    ROW(3, 0x2000000, 0, 0x8000000, 0, &PubSubBit, 1, 0, 740, 0, "Publisher..."),
    ROW(3, 0x2000000, 0, 0x8000000, 0, &PubSubBit, 1, 1, 744, 0, "&Subscriber List..."),
    ROW(3, 0x2000000, 0, 0x8000000, 0, &PubSubBit, 1, 0, 743, 0, "Subscriber..."),
    ROW(3, 0x8000000, 0, 0, 0, &PubSubBit, 1, 1, 764, 0, "&Subscription List..."),
    ROW(3, 0x8000000, 0, 0, 0, &PubSubBit, 1, 0, 763, 0, "Subscription..."),
    ROW(3, 0x8000000, 0, 0, 0, &PubSubBit, 1, 1, 767, 0, "Subpcription Status List..."),
    ROW(3, 0x8000000, 0, 0, 0, &PubSubBit, 1, 0, 766, 0, "Subscription Status..."),
    ROW(3, 0x8000000, 0, 0, 0, &PubSubBit, 1, 1, 770, 0, "&Topic List..."),
    ROW(3, 0x8000000, 0, 0, 0, &PubSubBit, 1, 0, 769, 0, "Topic..."),
    ROW(3, 0x8000000, 0, 0, 0, &PubSubBit, 1, 1, 773, 0, "Topic Status List..."),
    ROW(3, 0x8000000, 0, 0, 0, &PubSubBit, 1, 0, 772, 0, "Topic Status..."),
};
#undef ROW
#undef SEP

namespace {

// The menu bar's items that carry bitmaps, and the bitmap of an open window.
const struct {
    int32_t command;
    int bitmap;
} MenuIcons[] = {{655, 511}, {522, 512}, {508, 514}, {750, 515},
                 {749, 516}, {641, 517}, {526, 518}, {622, 519}};
constexpr int OPEN_WINDOW_BITMAP = 513;

// A time of 0 stands for the current clock, so a caller may also pass a time of its own.
int32_t MenxNow(int32_t now) {
    return now ? now : static_cast<int32_t>(time(nullptr));
}

// A row must pass every test here. Mode 1 and mode 2 pick their own kind of row, and another mode,
// such as the 3 of ShowPopupMenu, takes rows of either kind. On a location with LO_NO_COMMANDS
// only rows with a commandFlag of 0 remain, such as the browse rows.
bool MenxEligible(const LocationMenuUsage& row, Location* location, int mode) {
    if (row.command == -1) return false;
    if (!UsageMaskAccepts(&row, location->levelMask)) return false;
    if (!AuthorityAllows(row.required, &location->authority)) return false;
    int kinds = mode == 1 ? 0x1 : mode == 2 ? 0x2 : 0x3;
    if (!(row.kinds & kinds)) return false;
    if ((location->options & LO_NO_COMMANDS) && row.commandFlag) return false;
    return IsMenuAllowed(row.command);
}

// The rows in the order the menu shows them.
void MenxOrder(int order[USAGE_ROWS], int sortBits) {
    for (int i = 0; i < USAGE_ROWS; ++i)
        order[i] = i;
    // Tells whether a must stand strictly before b. By frequency, a shorter average interval comes
    // first and rows without an average follow all that have one. By recency, the later use comes
    // first. Otherwise list rows come before the others. Separators have no use and no list flag,
    // so they stay among the rows that sort last.
    auto before = [sortBits](const LocationMenuUsage& a, const LocationMenuUsage& b) {
        if (sortBits & PO2_FREQUENT_MENUS) {
            if (!a.averageInterval || !b.averageInterval)
                return a.averageInterval && !b.averageInterval;
            return a.averageInterval < b.averageInterval;
        }
        if (sortBits & PO2_RECENT_MENUS) return a.lastUse > b.lastUse;
        return a.listFlag && !b.listFlag;
    };
    if (!sortBits) return;
    // Neighbours are swapped only when the second is strictly before the first, so equal rows keep
    // their table order. If before() were true for equal rows, the loop would swap them for ever.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < USAGE_ROWS; ++i) {
            if (before(UsageTable[order[i + 1]], UsageTable[order[i]])) {
                int t = order[i];
                order[i] = order[i + 1];
                order[i + 1] = t;
                swapped = true;
            }
        }
    }
}

// Gives the item its bitmap; bitmap 0 takes a bitmap given before away.
void MenxSetBitmap(HMENU menu, int32_t command, int bitmap) {
    HBITMAP b = bitmap ? ResourceBitmap(bitmap) : nullptr;
    // When a bitmap is asked for but cannot be had, the item keeps what it shows. Only an explicit
    // 0 clears it.
    if (b || !bitmap) SetMenuItemBitmaps(menu, static_cast<UINT>(command), MF_BYCOMMAND, b, b);
}

// The bitmap of "Refresh Default Objects" for the state of the location's default-objects
// inquiry: failed, running or complete; none before the first.
int MenxDefaultsBitmap(const Location* location) {
    // The order of the tests matters when several bits are set: failure wins over running, and
    // running over complete.
    uint32_t state = location->defaultsState;
    if (state & 0x4) return 525;
    if (state & 0x1) return 526;
    if (state & 0x2) return 524;
    return 0;
}

// The "Set Default Lists" popup among the first twelve items of the View menu, or null.
HMENU MenxDefaultListsMenu(HMENU view) {
    // The popup is recognised by its text and not by a fixed position. A null view gives a count
    // of 0 and so a null result.
    for (int i = 0, n = view ? GetMenuItemCount(view) : 0; i < n && i < 12; ++i) {
        char text[80] = "";
        GetMenuStringA(view, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
        if (strstr(text, "Default Lists")) return GetSubMenu(view, i);
    }
    return nullptr;
}

// Appends the eligible rows not yet shown, in the given order, and returns true when it stopped at
// the limit with rows left over. The shown marks outlive the call, which lets LocationMenu call it
// again for the rest: with 30 eligible rows and a limit of 12, the first call adds ranks 0 to 11
// and the second, with limit 9999, adds 12 to 29.
bool MenxAppend(Location* location, HMENU menu, const int order[USAGE_ROWS], int limit) {
    bool appended = false, pendingSeparator = false;
    int count = 0;
    for (int i = 0; i < USAGE_ROWS; ++i) {
        LocationMenuUsage& row = UsageTable[order[i]];
        if (row.command == -1) {
            // A separator is only remembered here and is added just before the next row that
            // follows it. That way none stands first or last, and several in a row become one.
            if (appended && UsageMaskAccepts(&row, location->levelMask)) pendingSeparator = true;
            continue;
        }
        if (!row.eligible || row.shown) continue;
        // Ranks run in the same order as this loop, so the first row at the limit means that all
        // later eligible rows are past it too.
        if (row.rank >= limit) return true;
        if (count >= limit) return true;
        if (pendingSeparator) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        pendingSeparator = false;
        char text[160];
        // In debug mode the entry also shows the last use and the average interval, the two values
        // the sorting works from.
        if (SwitchExtensions && SwitchDebug)
            snprintf(text, sizeof(text), "%s %d %d", row.text, row.lastUse, row.averageInterval);
        else if (row.command == 749)
            snprintf(text, sizeof(text), "Open Location %s...", location->qmName);
        else
            snprintf(text, sizeof(text), "%s", row.text);
        AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(row.command), text);
        if (AppOptions.po & PO_MENU_ICONS) {
            if (FindActionWindow(nullptr, row.command, location))
                MenxSetBitmap(menu, row.command, OPEN_WINDOW_BITMAP);
            // Set after the open-window bitmap, so a row with a bitmap of its own keeps that one
            // even while its window is open.
            if (row.bitmap) MenxSetBitmap(menu, row.command, row.bitmap);
        }
        row.shown = 1;
        appended = true;
        count++;
    }
    return false;
}

// The object a dialog shows, named in its Window menu entry: the value of its template's name
// field, when set and not a generic name (one beginning with '*'). False without one.
bool MenxObjectName(DialogWords* d, char name[PCF_FIELD_TEXT_ROOM]) {
    FieldEntry* field = d->templ && d->record ? PCFFindNameField(d->templ->fields) : nullptr;
    const char* value = field ? PCFFieldText(field, d->record, 0, name) : nullptr;
    if (!value || !value[0] || value[0] == '*') return false;
    // PCFFieldText may answer with the buffer it was given or with a pointer to other text. Only
    // the second case is copied, because snprintf must not read from the buffer it writes to.
    if (value != name) snprintf(name, PCF_FIELD_TEXT_ROOM, "%s", value);
    return true;
}

// A lookup by command also searches the popups below the given menu, so passing the menu bar
// reaches an item wherever it sits. An id that has been removed from the menu is not found and
// nothing changes.
void MenxEnable(HMENU menu, int32_t command, bool on) {
    EnableMenuItem(menu, static_cast<UINT>(command), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void MenxCheck(HMENU menu, int32_t command, bool on) {
    CheckMenuItem(menu, static_cast<UINT>(command),
                  MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

} // namespace

// A row needs all of its valid bits in the mask and none of its excluded bits. "&Listener List..."
// needs 0x800000 and excludes 0x20000, so a mask of 0x800000 accepts it and 0x820000 does not.
// While the level is still unknown every row is accepted.
bool UsageMaskAccepts(const LocationMenuUsage* row, const uint32_t mask[2]) {
    if (LocationLevelUnknown(mask[0], mask[1])) return true;
    bool valid =
        (row->valid[0] == 0 && row->valid[1] == 0) ||
        ((row->valid[0] & mask[0]) == row->valid[0] && (row->valid[1] & mask[1]) == row->valid[1]);
    bool excluded = (row->excluded[0] & mask[0]) || (row->excluded[1] & mask[1]);
    return valid && !excluded;
}

// Keeps a running average of the seconds between uses in which a new interval counts for one
// eighth. The second use sets the average to the interval itself. After that, an average of 800
// and a new interval of 80 give 700 + 10 = 710. A command that is not in the table is ignored.
void UsageRecord(int32_t command, int32_t now) {
    now = MenxNow(now);
    for (LocationMenuUsage& row : UsageTable) {
        if (row.command != command) continue;
        // The first use only records the time: an interval from 1970 would swamp the average.
        if (row.lastUse > 0 && now >= row.lastUse) {
            int64_t interval = static_cast<int64_t>(now) - row.lastUse;
            int64_t average =
                row.averageInterval == 0
                    ? interval
                    : ((static_cast<int64_t>(row.averageInterval) * 7) >> 3) + (interval >> 3);
            // An average of 0 means "none yet" to the sorting. Two uses within the same second
            // would give 0 and place the row among the unused ones, so 100 is stored instead.
            if (average == 0) average = 100;
            if (average > 0x7FFFFFFF) average = 0x7FFFFFFF;
            row.averageInterval = static_cast<int32_t>(average);
        }
        // Stored also when the clock has gone back and no interval was counted, so the next use is
        // measured from the new time.
        row.lastUse = now;
        return;
    }
}

// Writes the three values UsageRestore takes, as command(last use, average) without the comma,
// four entries to a line. Commands that were never used are written as well, with zeros.
void UsageWrite(FILE* out) {
    int onLine = 0;
    for (const LocationMenuUsage& row : UsageTable) {
        if (row.command == -1) continue;
        fprintf(out, "%s(%d %d %d)", onLine ? " " : "  ", row.command, row.lastUse,
                row.averageInterval);
        if (++onLine == 4) {
            fputc('\n', out);
            onLine = 0;
        }
    }
    // A full line has already been ended in the loop, so only a partly filled last line needs its
    // newline here.
    if (onLine) fputc('\n', out);
}

// Returns 0 when the command has a row and 1 when it has none, in which case nothing is changed.
int UsageRestore(int32_t commandId, int32_t lastUse, int32_t averageInterval) {
    for (LocationMenuUsage& row : UsageTable) {
        if (row.command != commandId) continue;
        row.lastUse = lastUse;
        row.averageInterval = averageInterval;
        return 0;
    }
    return 1;
}

// Rebuilds the menu for one location: mark the eligible rows, sort, rank, then append. With
// useGivenItem 0 the item argument is ignored and the view's selected item is used. Returns 0 with
// the menu left empty when there is no location, and 1 otherwise. An owner, when given, has its
// menu bar redrawn.
int LocationMenu(void* item, HWND owner, int mode, HMENU menu, int useGivenItem) {
    if (!useGivenItem) item = ViewSelectedItem();
    Location* location = item ? ItemLocation(item) : nullptr;
    // Emptied before the location is tested, so that a caller who gets 0 can add its own
    // placeholder. DeleteMenu also destroys the popup below an item, which frees the "Other
    // Commands..." popup of the last build.
    while (GetMenuItemCount(menu) > 0)
        DeleteMenu(menu, 0, MF_BYPOSITION);
    if (!location) return 0;
    // The marks live in the one shared table and still hold the state of the menu built last,
    // perhaps for another location, so they are set afresh for each build.
    for (LocationMenuUsage& row : UsageTable) {
        row.shown = 0;
        row.eligible = MenxEligible(row, location, mode) ? 1 : 0;
    }
    int sortBits =
        static_cast<int>(AppOptions.po2 & (PO2_FREQUENT_MENUS | PO2_RECENT_MENUS | PO2_LIST_MENUS));
    int limit = 9999;
    if (sortBits) {
        // Sorted menus are cut to a number of entries, 12 unless the profile sets one. When
        // several sorting options are on, frequency wins over recency and recency over lists.
        limit = Profile.mitems > 0 ? Profile.mitems : 12;
        if (sortBits & PO2_FREQUENT_MENUS)
            sortBits = PO2_FREQUENT_MENUS;
        else if (sortBits & PO2_RECENT_MENUS)
            sortBits = PO2_RECENT_MENUS;
        else {
            sortBits = PO2_LIST_MENUS;
            // Here the limit is the number of eligible list rows. As these sort first, the menu
            // itself holds just the lists and the other commands go to the popup.
            limit = 0;
            for (const LocationMenuUsage& row : UsageTable)
                if (row.eligible && row.listFlag) limit++;
        }
    }
    int order[USAGE_ROWS];
    MenxOrder(order, sortBits);
    // Only eligible rows are ranked, so separators and rows that cannot be shown use up none of
    // the limit.
    int rank = 0;
    for (int i = 0; i < USAGE_ROWS; ++i)
        if (UsageTable[order[i]].eligible) UsageTable[order[i]].rank = rank++;
    if (MenxAppend(location, menu, order, limit)) {
        HMENU other = CreatePopupMenu();
        // The shown marks left by the first call keep its rows out of this popup.
        MenxAppend(location, other, order, 9999);
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(other), "Other Commands...");
    }
    char text[120];
    snprintf(text, sizeof(text), "Open &Location (%s)...", location->locationName);
    // The lookup by command also finds an item that went into the "Other Commands..." popup. This
    // and the next change have no effect when the item is not in the menu.
    ModifyMenuA(menu, 517, MF_BYCOMMAND | MF_STRING, 517, text);
    snprintf(text, sizeof(text), "Queue &Manager (%s)...", location->qmName);
    ModifyMenuA(menu, 542, MF_BYCOMMAND | MF_STRING, 542, text);
    if (owner) DrawMenuBar(owner);
    return 1;
}

// Brings the whole menu bar up to date with the selected location: the rebuilt popups first, then
// bitmaps, then enabled, checked and text states. The order matters for commands in the rebuilt
// popups, since the later steps find them by id and a rebuild afterwards would lose what was set.
void MainMenuInit() {
    Location* location = ItemLocation(ViewSelectedItem());
    HMENU bar = GetMenu(MainWindow);
    if (!bar) return;
    // Without a selected location the profile's default authority decides, which matters for the
    // entries that do not require a location, such as 522 and 622.
    AuthorityMask granted = location ? location->authority : Profile.defaultAuthority;
    HMENU commands = GetSubMenu(bar, 1);
    if (commands && !LocationMenu(location, MainWindow, 1, commands, 1))
        AppendMenuA(commands, MF_STRING | MF_GRAYED, CMD_COMMANDS_PLACEHOLDER,
                    "(no location selected)");
    if (WindowMenuPosition) BuildWindowMenu(GetSubMenu(bar, WindowMenuPosition));
    if (HMENU lists = ViewMenuPosition ? MenxDefaultListsMenu(GetSubMenu(bar, ViewMenuPosition))
                                       : nullptr)
        FillDefaultListsMenu(lists);
    if (AppOptions.po & PO_MENU_ICONS) {
        for (const auto& icon : MenuIcons)
            MenxSetBitmap(bar, icon.command, icon.bitmap);
        // Passing 0 matters here: these two bitmaps follow a changing state, and one from an
        // earlier opening must disappear when it no longer applies.
        MenxSetBitmap(bar, CMD_REFRESH_DEFAULTS, location ? MenxDefaultsBitmap(location) : 0);
        MenxSetBitmap(bar, CMD_JXSC,
                      location && FindActionWindow(nullptr, CMD_JXSC, location)
                          ? OPEN_WINDOW_BITMAP
                          : 0);
    }
    bool enabled = location && !(location->options & LO_NO_COMMANDS);
    // Turns a keyword into its authority bits and tests these against the granted mask, so the
    // entries below can name their need as a word.
    auto allows = [&granted](const char* keyword) {
        AuthorityMask need = {0, 0};
        ApplyAuthorityKeyword(keyword, &need);
        return AuthorityAllows(&need, &granted);
    };
    AuthorityMask defaults = Profile.defaultAuthority;
    AuthorityMask create = {0, 0x5};
    MenxEnable(bar, 508, location && allows("qmgr_display"));
    MenxEnable(bar, 749, location && allows("location_display"));
    MenxEnable(bar, 750, location && allows("location_delete"));
    // Tested against the profile's default authority whatever location is selected, unlike the
    // entries around it.
    MenxEnable(bar, 518, AuthorityAllows(&create, &defaults));
    MenxEnable(bar, 686, location && allows("location_create"));
    MenxEnable(bar, 532, location != nullptr);
    MenxEnable(bar, 585, enabled && allows("qmgr_jxsc"));
    MenxEnable(bar, 734, location && allows("qmgr_display"));
    MenxEnable(bar, 621, location && (location->putState & LT_CONNECTED));
    for (int32_t id : {641, 747, 731})
        MenxEnable(bar, id, location && allows("msg_create"));
    MenxEnable(bar, 522, !SwitchReadOnly && allows("location_change"));
    // Either failure bit is enough on its own, while a missing reply counts only if the location
    // is not also marked as disabled.
    MenxEnable(bar, 671,
               location &&
                   ((location->status & LS_CONN_FAILED) || (location->status & LS_CMD_FAILED) ||
                    ((location->status & LS_NO_REPLY) && !(location->status & LS_DISABLED))));
    MenxEnable(bar, 622, allows("network_display"));
    MenxCheck(bar, 535, AppOptions.settings & SET_MONITOR);
    MenxCheck(bar, 525, AppOptions.settings & SET_ALARM);
    MenxCheck(bar, 579, ViewOptions & 0x40);
    MenxCheck(bar, 780, AppOptions.settings & SET_JX_VERSION);
    ModifyMenuA(bar, 500, MF_BYCOMMAND | MF_STRING, 500,
                (ViewOptions & 0x10) ? "&Location" : "Queue &Manager Name");
    ModifyMenuA(bar, 509, MF_BYCOMMAND | MF_STRING, 509,
                (ViewOptions & 0x01) ? "L&ist View" : "&Tree View");
}

// Lists the templates that have both a list layout and a list key. The key becomes the menu id of
// the entry.
void FillDefaultListsMenu(HMENU menu) {
    while (GetMenuItemCount(menu) > 0)
        DeleteMenu(menu, 0, MF_BYPOSITION);
    // Only the kinds some location's queue manager can show: a valid mask of 0, or one that
    // shares a bit with the masks of every location together.
    uint32_t all[2] = {__atomic_load_n(&AllLevelMask[0], __ATOMIC_SEQ_CST),
                       __atomic_load_n(&AllLevelMask[1], __ATOMIC_SEQ_CST)};
    // Both tables end with a null pointer, which is what stops the inner loop.
    for (DialogTemplate** table : {TemplateTableA, TemplateTableB}) {
        for (DialogTemplate** t = table; *t; ++t) {
            if (!(*t)->listLayout || !(*t)->listKey) continue;
            const PCFMask& valid = (*t)->validMask;
            // One shared bit in either word is enough here, while UsageMaskAccepts wants all of
            // them. A valid mask of 0x6 stays when the locations together have 0x2, because 0x2 is
            // common to both.
            if ((valid[0] || valid[1]) && !(valid[0] & all[0]) && !(valid[1] & all[1])) continue;
            char text[120];
            snprintf(text, sizeof(text), "%s...", (*t)->title);
            AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>((*t)->listKey), text);
        }
    }
}

// Rebuilds the menu from the windows open now: dialogs from ModelessList, then the network window,
// then the object dialogs. Each group has its own close command, added only when the group has
// something to show.
void BuildWindowMenu(HMENU menu) {
    if (!menu) return;
    while (GetMenuItemCount(menu) > 0)
        DeleteMenu(menu, 0, MF_BYPOSITION);
    AppendMenuA(menu, MF_STRING, CMD_CLOSE_ALL, "Close &all");
    AppendMenuA(menu, MF_STRING, CMD_MINIMIZE_ALL, "&Minimize all");
    int id = CMD_WINDOW_FIRST;
    bool groups = false;
    // Ids are handed out anew from CMD_WINDOW_FIRST on each build, so an id means something only
    // together with the current menu. The window handle travels in the item data, where
    // ActivateWindowItem reads it back.
    auto addWindow = [&](HWND window, const char* text) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_DATA;
        info.wID = static_cast<UINT>(id++);
        info.dwTypeData = const_cast<char*>(text);
        info.dwItemData = reinterpret_cast<ULONG_PTR>(window);
        InsertMenuItemA(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
    };
    if (ModelessList) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, CMD_CLOSE_DIALOGS, "Close all &dialogs");
        groups = true;
        for (ModelessEntry* e = ModelessList; e; e = e->next) {
            char title[201];
            // A window without a title gets no entry, and a title longer than 200 characters is
            // cut.
            if (GetWindowTextA(e->window, title, sizeof(title)) > 0) addWindow(e->window, title);
        }
    }
    bool windowsGroup = false;
    if (CurrentVerifyWindow && CurrentVerifyWindow->mainWindow) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, CMD_CLOSE_WINDOWS, "Close all &windows");
        addWindow(CurrentVerifyWindow->mainWindow, "Brevane JX &Network");
        windowsGroup = groups = true;
    }
    for (DialogWords* d = OpenDialogList; d; d = d->next) {
        // Dialogs with flag 0x2 are left out, and those with 0x80 appear only when
        // PO2_HTTP_DIALOGS is set.
        if ((d->flags & 0x2) || ((d->flags & 0x80) && !(AppOptions.po2 & PO2_HTTP_DIALOGS)))
            continue;
        // The heading is added by the first window that needs it, unless the network window has
        // already done so.
        if (!windowsGroup) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING, CMD_CLOSE_WINDOWS, "Close all &windows");
            windowsGroup = groups = true;
        }
        char text[200] = "";
        // Builds texts such as "QM1-QM2/Queue(ORDERS):2": the two queue managers, the title, the
        // object and the instance when above 1. snprintf returns the length it wanted, so n can
        // pass the end of the buffer when a part is cut. The tests of n before the later parts
        // keep sizeof(text) - n from wrapping round to a huge size.
        size_t n = 0;
        if (d->flags & 0x80) n += snprintf(text + n, sizeof(text) - n, "HTTP:");
        if (d->sideA.location)
            n += snprintf(text + n, sizeof(text) - n, "%s%s", d->sideA.location->qmName,
                          (d->flags & 0x800) ? "[Multi QMgr]" : "");
        if (d->sideB.location && n < sizeof(text))
            n += snprintf(text + n, sizeof(text) - n, "-%s/", d->sideB.location->qmName);
        else if (d->sideA.location && n < sizeof(text))
            n += snprintf(text + n, sizeof(text) - n, "/");
        if (d->templ && n < sizeof(text))
            n += snprintf(text + n, sizeof(text) - n, "%s", d->templ->title);
        char name[PCF_FIELD_TEXT_ROOM] = "";
        if (MenxObjectName(d, name) && n < sizeof(text))
            n += snprintf(text + n, sizeof(text) - n, "(%s)", name);
        if (d->instance > 1 && n < sizeof(text))
            snprintf(text + n, sizeof(text) - n, ":%d", d->instance);
        addWindow(d->window, text);
    }
    if (!groups) {
        MenxEnable(menu, CMD_CLOSE_ALL, false);
        MenxEnable(menu, CMD_MINIMIZE_ALL, false);
    }
}

// With command -1 the caller names the window itself. Any other command is an id in the Window
// menu, and the window is taken from that entry, so the window argument is then ignored.
void ActivateWindowItem(int32_t command, HWND window) {
    if (command != -1) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_DATA;
        HMENU bar = GetMenu(MainWindow);
        HMENU windows = bar && WindowMenuPosition ? GetSubMenu(bar, WindowMenuPosition) : nullptr;
        if (!windows || !GetMenuItemInfoA(windows, static_cast<UINT>(command), FALSE, &info))
            return;
        window = reinterpret_cast<HWND>(info.dwItemData);
    }
    // The entry holds the handle from the time the menu was built, and the window may have been
    // closed since.
    if (!window || !IsWindow(window)) return;
    ShowWindow(window, SW_RESTORE);
    SetActiveWindow(window);
}

// The active window decides what is shown: the main window gets the location menu for the selected
// item, another window the popup of its dialog. A selection without a location only plays the
// alert sound.
void ShowPopupMenu(POINT point, HWND clicked) {
    if (SwitchDebug) {
        SetWindowTextA(MainWindow, "RBUTTON1DOWN");
        DebugTitleHold = 5;
    }
    if (!ActiveWindow || !IsMenuAllowed(CMD_CONTEXT)) return;
    if (ActiveWindow == MainWindow) {
        if (!LocationPopup) {
            ShowLastError("Main Popup menu is NULL");
            return;
        }
        if (!LocationMenu(nullptr, MainWindow, 3, LocationPopup, 0)) {
            PlayAlertSound(Profile.wsnd, false, false);
            return;
        }
        TrackPopupMenu(LocationPopup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0,
                       MainWindow, nullptr);
    } else {
        PCFShowDialogPopup(ActiveWindow, point, clicked); // an object dialog's
    }
    if (SwitchDebug) {
        char title[100];
        snprintf(title, sizeof(title), "%X on %X @ [%d,%d]",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(LocationPopup)),
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(ActiveWindow)),
                 static_cast<int>(point.x), static_cast<int>(point.y));
        SetWindowTextA(MainWindow, title);
        DebugTitleHold = 5;
    }
}

// Removes separators at the start, at the end and next to each other, and popups left without
// items, working from the innermost popup outwards. Returns the number of items left, separators
// not counted. With S for a separator and P for an empty popup, S A S P S B S becomes A S B and
// returns 2.
int PruneMenu(HMENU menu) {
    int count = 0;
    bool lastWasSeparator = true; // a separator at the start goes
    // The position advances only past an item that stays, because a deletion moves the next item
    // into the same place. The count is read again each time for the same reason.
    for (int i = 0; i < GetMenuItemCount(menu);) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            if (lastWasSeparator) {
                DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
                continue;
            }
            lastWasSeparator = true;
            ++i;
            continue;
        }
        if (info.hSubMenu && PruneMenu(info.hSubMenu) == 0) {
            // lastWasSeparator is left as it was, so the separators on both sides of a removed
            // popup now count as neighbours and the second one goes.
            DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
            continue;
        }
        lastWasSeparator = false;
        count++;
        ++i;
    }
    int n = GetMenuItemCount(menu);
    if (n > 0) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE;
        GetMenuItemInfoA(menu, static_cast<UINT>(n - 1), TRUE, &info);
        // One check is enough, since the loop has left no two separators together.
        if (info.fType & MFT_SEPARATOR) DeleteMenu(menu, static_cast<UINT>(n - 1), MF_BYPOSITION);
    }
    return count;
}

void DeleteTopMenu(int position) {
    HMENU bar = GetMenu(MainWindow);
    if (!bar || !DeleteMenu(bar, static_cast<UINT>(position), MF_BYPOSITION)) return;
    // The positions of the menus rebuilt on every opening follow.
    for (int* p : {&WindowMenuPosition, &ViewMenuPosition}) {
        // Removing position 2 turns 4 and 3 into 3 and 2. Removing position 3 sets
        // ViewMenuPosition to 0, which makes MainMenuInit skip it, and WindowMenuPosition becomes
        // 3.
        if (*p == position)
            *p = 0;
        else if (*p > position)
            (*p)--;
    }
}

// Describes one item as tab-separated fields: depth, id, marks, bitmap number, number of items
// below, text. A popup has id -1 and a plain item has -1 for the number of items, so a popup of
// five items on the bar may read 0, -1, P, 0, 5, &View. Returns the length of the text in the
// buffer, or -1 when the item cannot be read.
int MenuItemLine(HMENU menu, int position, int depth, char* buffer, size_t room) {
    if (!menu || !buffer || room == 0) return -1;
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    char text[200] = "";
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_BITMAP |
                 MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof(text);
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) return -1;
    // The bitmap beside the text, or the one in place of the check mark.
    HBITMAP shown = info.hbmpItem ? info.hbmpItem : info.hbmpUnchecked;
    int bitmap = 0;
    // The number is found by comparing handles, which relies on ResourceBitmap giving the same
    // handle for the same id. A bitmap that matches none is reported as 0 but still gets the mark
    // B.
    for (int id = RES_BITMAP_FIRST; id <= RES_BITMAP_LAST && shown && !bitmap; ++id)
        if (ResourceBitmap(id) == shown) bitmap = id;
    bool separator = (info.fType & MFT_SEPARATOR) != 0;
    char marks[8];
    int m = 0;
    if (separator) marks[m++] = 'S';
    if (info.hSubMenu) marks[m++] = 'P';
    if (info.fState & MFS_GRAYED) marks[m++] = 'G';
    if (info.fState & MFS_CHECKED) marks[m++] = 'C';
    if (shown) marks[m++] = 'B';
    marks[m] = '\0';
    int id = info.hSubMenu ? -1 : static_cast<int>(info.wID);
    int items = info.hSubMenu ? GetMenuItemCount(info.hSubMenu) : -1;
    int length = snprintf(buffer, room, "%d\t%d\t%s\t%d\t%d\t%s", depth, id, marks, bitmap,
                          items, separator ? "" : text);
    // snprintf returns the length it wanted to write. With a room of 50 and a line of 70
    // characters the buffer holds 49, and that is the value returned.
    return length < static_cast<int>(room) ? length : static_cast<int>(room) - 1;
}

// The lowest byte of place is the depth, 1 to 3, and each following byte is the position at one
// level, the menu bar first. So 0x010402 is depth 2: position 4 on the bar, then item 1 in that
// popup. The buffer must have room for MENU_ITEM_ROOM characters.
LRESULT MenuItemText(WPARAM place, char* buffer) {
    unsigned depth = place & 0xFF;
    HMENU menu = GetMenu(MainWindow);
    if (!buffer || !menu || depth < 1 || depth > 3) return -1;
    int position = 0;
    for (unsigned i = 0; i < depth; ++i) {
        position = static_cast<int>((place >> (8 * (i + 1))) & 0xFF);
        // The walk goes down at every level but the last, so the item asked for may itself be a
        // popup. A position on the way that has no popup ends it with -1.
        if (i + 1 < depth && !(menu = GetSubMenu(menu, position))) return -1;
    }
    return MenuItemLine(menu, position, static_cast<int>(depth) - 1, buffer, MENU_ITEM_ROOM);
}
