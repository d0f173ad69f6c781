// Actions: a command id from a menu, an accelerator, a double click or a popup menu becomes
// what the operator asked for on the selected item, once the authorities allow it. Also the
// modeless windows the message loop gives dialog keys, and operational errors from any thread.
#include "shell.h"

#include <cstdio>
#include <cstring>

#include "apiex.h"
#include "cfgfile.h"
#include "cstrace.h"
#include "dlgcore.h"
#include "jxscwin.h"
#include "locview.h"
#include "msgtools.h"
#include "netcache.h"
#include "pcfdlg.h"
#include "pcftables.h"
#include "prf.h"
#include "shellres.h"
#include "winutil.h"

// Carries out commands by their id. DoAction settles the generic ids by the kind of the selected
// item, asks ActionCheck, and then either runs a direct operation or takes a template title from
// ActionTable and opens a dialog or brings one forward, filling in the selected name.
// OpenFilledDialog goes the same way with values given by its caller. ModelessList links the
// registered windows, and ShowOperationalError uses it to reach those of a location. Errors travel
// as heap blocks from PostOperationalError through the main window's queue to
// ShowOperationalError, which frees them.
ModelessEntry* ModelessList = nullptr;


namespace {

using namespace AuthorityMasks;

// The third column is a key, not just a label: PCFFindDefByTitle looks the dialog's template up by
// it, so a changed text no longer finds its template. Several commands share one authority, and a
// null entry names none.
const ActionRow ActionTable[] = {
    {533, &QueueDisplay, "Queue"},
    {534, &QueueDisplay, "Queue List"},
    {565, &MsgDisplay, "Message Detail"},
    {566, &MsgDisplay, "Message List"},
    {567, &MsgDisplay, "Message"},
    {537, &ChannelDisplay, "Channel"},
    {536, &ChannelDisplay, "Channel List"},
    {538, &ChannelDisplay, "Channel Status"},
    {541, &ChannelDisplay, "Channel Status List"},
    {539, &ProcessDisplay, "Process List"},
    {540, &ProcessDisplay, "Process"},
    {542, &QmgrDisplay, "Queue Manager"},
    {575, &ChannelDisplay, "Cluster Queue Manager"},
    {574, &ChannelDisplay, "Cluster Queue Manager List"},
    {577, &NamelistDisplay, "Namelist"},
    {576, &NamelistDisplay, "Namelist list"},
    {618, &QmgrDisplay, "Storage Class"},
    {619, &QmgrDisplay, "Storage Class List"},
    {759, &QmgrDisplay, "CF Structure"},
    {760, &QmgrDisplay, "CF Structure List"},
    {543, &QmgrDisplay, "Command Level"},
    {581, &QmgrAdmin, "Reset Cluster"},
    {580, &QmgrAdmin, "Refresh Cluster"},
    {582, &QmgrAdmin, "Suspend Cluster"},
    {559, &QueueStats, "Queue Statistics"},
    {715, &QmgrDisplay, "Connection List"},
    {624, &QueueUsage, "Queue Usage"},
    {625, &AuthinfoDisplay, "Auth Info"},
    {626, &AuthinfoDisplay, "Auth Info List"},
    {783, &CommDisplay, "Comm Info"},
    {784, &CommDisplay, "Comm Info List"},
    {786, &ChlAuthBit, "Channel Authentication"},
    {787, &ChlAuthBit, "Channel Authentication List"},
    {693, &QmgrAdmin, "Authority Record"},
    {694, &QmgrAdmin, "Authority Records"},
    {733, &QmgrAdmin, "Modify Authority Records"},
    {585, &QmgrJxsc, "JXSC"},
    {678, &QmgrAdmin, "Event"},
    {679, &QmgrAdmin, "Event List"},
    {688, nullptr, "Predefined Dialog"},
    {690, nullptr, "Predefined Dialog List"},
    {682, nullptr, "Console"},
    {755, &QueueDisplay, "Compare Queue List"},
    {756, &ChannelDisplay, "Compare Channel List"},
    {757, &ProcessDisplay, "Compare Process List"},
    {758, &AuthinfoDisplay, "Compare Auth Info List"},
    {720, &QmgrDisplay, "Listener"},
    {721, &QmgrDisplay, "Listener List"},
    {717, &QmgrDisplay, "Listener Status"},
    {718, &QmgrDisplay, "Listener Status List"},
    {725, &QmgrDisplay, "Service"},
    {726, &QmgrDisplay, "Service List"},
    {728, &QmgrDisplay, "Service Status"},
    {729, &QmgrDisplay, "Service Status List"},
    {740, &PubSubBit, "Publisher"},
    {741, &PubSubBit, "Publisher List"},
    {743, &PubSubBit, "Subscriber"},
    {744, &PubSubBit, "Subscriber List"},
    {763, &PubSubBit, "Subscription"},
    {764, &PubSubBit, "Subscription List"},
    {766, &PubSubBit, "Subscription Status"},
    {767, &PubSubBit, "Subscription Status List"},
    {769, &PubSubBit, "Topic"},
    {770, &PubSubBit, "Topic List"},
    {772, &PubSubBit, "Topic Status"},
    {773, &PubSubBit, "Topic Status List"},
};
static_assert(sizeof(ActionTable) / sizeof(ActionTable[0]) == 66, "the action table has 66 rows");

// The object dialog commands that need the location's commands enabled.
const int32_t NeedCommands[] = {
    533, 534, 536, 537, 538, 539, 540, 541, 542, 543, 545, 559, 574, 575, 576, 577, 580, 581, 582,
    583, 585, 618, 619, 624, 625, 626, 693, 694, 715, 717, 718, 720, 721, 725, 726, 728, 729, 733,
    755, 756, 757, 758, 759, 760, 763, 764, 766, 767, 769, 770, 772, 773, 783, 784, 786, 787};

// The location-level commands and the authority each needs.
struct LocationAuthority {
    int32_t command;
    const AuthorityMask* required;
};
// Command 585 stands here and in ActionTable. ActionCheck takes the authority from the table row
// when there is one, so a change for 585 has to be made there to have effect.
const LocationAuthority LocationAuthorities[] = {
    {508, &QmgrDisplay},    {734, &QmgrDisplay},    {749, &LocationDisplay}, {750, &LocationDelete},
    {686, &LocationCreate}, {518, &LocationCreate}, {641, &MsgCreate},       {747, &MsgCreate},
    {731, &MsgCreate},      {622, &NetworkDisplay}, {585, &QmgrJxsc},
};

bool ActxIn(const int32_t* ids, size_t n, int32_t id) {
    for (size_t i = 0; i < n; ++i)
        if (ids[i] == id) return true;
    return false;
}

// The object a view item selects (kinds 2 to 6 are the view's record of the object): its
// kind, name and, for a channel, its type.
struct ActxSelection {
    uint16_t kind;
    const char* name;
    int32_t channelType;
};

// With no item the kind stays 0 and the name null, so no name field matches and DoAction falls
// back to its queue manager dialog for the generic command.
ActxSelection ActxSelected(void* item) {
    ActxSelection s = {0, nullptr, 0};
    if (!item) return s;
    auto* node = static_cast<CSTreeNode*>(item);
    // For view items the node's useCount holds the kind of the item and is not a count of users.
    s.kind = node->useCount;
    s.name = ItemObjectName(item);
    // The type is read for channels alone; for other kinds it stays 0.
    if (s.kind == ITEM_CHANNEL) s.channelType = static_cast<ViewObject*>(item)->type;
    return s;
}

// The name field of an object dialog command for the selected kind, or 0.
struct ActxNameField {
    uint16_t kind;
    int32_t command;
    int32_t parameter;
};
constexpr ActxNameField NameFields[] = {
    {ITEM_QUEUE, 533, 2016},    {ITEM_QUEUE, 566, 2016},   {ITEM_QUEUE, 567, 2016},
    {ITEM_QUEUE, 624, 2016},    {ITEM_CHANNEL, 537, 3501}, {ITEM_PROCESS, 540, 2012},
    {ITEM_NAMELIST, 577, 2010}, {ITEM_TOPIC, 769, 2092},
};
constexpr int32_t CHANNEL_TYPE_FIELD = 1511;

// Kind and command must both match: a queue with 533 gives 2016, while a topic with 533 gives 0,
// and the dialog then opens without a name.
int32_t ActxNameParameter(uint16_t kind, int32_t command) {
    for (const ActxNameField& f : NameFields)
        if (f.kind == kind && f.command == command) return f.parameter;
    return 0;
}

// The field of the dialog's template on the location's platform and level, or null.
FieldEntry* ActxField(DialogWords* dialog, Location* location, int32_t parameter) {
    if (!dialog->templ) return nullptr;
    uint32_t low = location ? location->levelMask[0] : 0,
             high = location ? location->levelMask[1] : 0;
    return PCFFindFieldDef(low, high, dialog->templ->fields, parameter);
}

// Puts one text into a field of the dialog as if typed; a field the template lacks is
// skipped. True when the text went in.
bool ActxPutField(DialogWords* dialog, FieldEntry* field, const char* text) {
    if (!field || !text) return false;
    // At most 48 characters go in, so a text of 60 is cut. strnlen also stops there, so a full 48
    // characters need no terminator.
    int length = static_cast<int>(strnlen(text, 48));
    FieldHWNDData(field, length, dialog, 0, dialog->record, 0, text, 0);
    return true;
}

// The selected object's name (and a channel's type) goes into the dialog's name field; a
// dialog brought forward starts from a fresh record first. True when a name was put in.
bool ActxFillName(DialogWords* dialog, bool broughtForward, const ActxSelection& selected,
                  int32_t command, Location* location) {
    int32_t parameter = ActxNameParameter(selected.kind, command);
    if (!parameter || !selected.name) return false;
    // Clearing has to come before the name is put in, or it would wipe the name again. A newly
    // opened dialog skips this step.
    if (broughtForward && dialog->templ && dialog->record)
        PCFInitData(dialog->templ, dialog->record, dialog, 0, 0, 0);
    char name[49];
    // The precision cuts channel names at 20 characters and others at 48, and it also bounds the
    // reading, since a name that fills its field may have no terminator.
    snprintf(name, sizeof(name), "%.*s", selected.kind == ITEM_CHANNEL ? 20 : 48, selected.name);
    // Cache keys are blank- or zero-padded; the field takes the name without the padding.
    for (size_t n = strlen(name); n > 0 && name[n - 1] == ' '; --n)
        name[n - 1] = 0;
    bool put = ActxPutField(dialog, ActxField(dialog, location, parameter), name);
    if (selected.kind == ITEM_CHANNEL) {
        FieldEntry* type = ActxField(dialog, location, CHANNEL_TYPE_FIELD);
        // The field takes text as if typed, so the numeric type is first turned into its label
        // from the field's own list of values. A type that is not in the list leaves the field
        // alone.
        ValueEntry* value = type && type->attribute
                                ? PCFFindValueEntry(type->attribute->values, selected.channelType)
                                : nullptr;
        if (value) ActxPutField(dialog, type, value->label);
    }
    // Only the name decides the result; a type that could not be filled in does not stop the
    // refresh that follows.
    return put;
}

// Whether an opener is to refresh the dialog it opened: not when its kind never refreshes as
// it opens, nor when it refreshes already (its kind always does, or its "Initial Refresh").
bool ActxWantsRefresh(const DialogWords* dialog) {
    if (!dialog->templ || (dialog->templ->flags & PCF_TF_NO_REFRESH)) return false;
    return !PCFRefreshesWhenOpened(dialog);
}

// Without a location the test uses AuthorityUnion, so that authority can be checked before
// ActionCheck finds out whether a location is needed at all.
const AuthorityMask* ActxGranted(Location* location) {
    return location ? &location->authority : &AuthorityUnion;
}

} // namespace

const ActionRow* FindActionRow(int32_t command) {
    for (const ActionRow& row : ActionTable)
        if (row.command == command) return &row;
    return nullptr;
}

int ActionRowCount() {
    return static_cast<int>(sizeof(ActionTable) / sizeof(ActionTable[0]));
}

const AuthorityMask* ActionLocationAuthority(int32_t command) {
    for (const LocationAuthority& a : LocationAuthorities)
        if (a.command == command) return a.required;
    return nullptr;
}

// The first refusal wins: a removed menu entry, then missing authority, then a missing location,
// then commands switched off for the location. The order shows outside, because DoAction sounds an
// alert for the last one only.
int ActionCheck(int32_t command, Location* location) {
    if (!IsMenuAllowed(command)) return ACTION_MENU_REMOVED;
    // The generic 545 has no row of its own and is checked as 542, the command it becomes when no
    // object is selected.
    const ActionRow* row = FindActionRow(command == 545 ? 542 : command);
    const AuthorityMask* required = row ? row->required : ActionLocationAuthority(command);
    if (!AuthorityAllows(required, ActxGranted(location))) return ACTION_NOT_AUTHORISED;
    // These run without a selected item; every other location command needs its location.
    static const int32_t withoutLocation[] = {518, 622, 678, 679, 682, 688,
                                              690, 755, 756, 757, 758, 779};
    // Only commands found in one of the two tables, and 545 and 687, are tested for a location.
    // Others, such as 532 or 621, are not stopped here when it is null.
    bool needsLocation =
        (row || ActionLocationAuthority(command) || command == 545 || command == 687) &&
        !ActxIn(withoutLocation, sizeof(withoutLocation) / sizeof(withoutLocation[0]), command);
    if (needsLocation && !location) return ACTION_NO_LOCATION;
    // With LO_NO_COMMANDS set, 533 is refused, while 749 still passes because it is not in the
    // list. 508 and 734 are named here since NeedCommands holds only dialog commands.
    if (location && (location->options & LO_NO_COMMANDS) &&
        (ActxIn(NeedCommands, sizeof(NeedCommands) / sizeof(NeedCommands[0]), command) ||
         command == 508 || command == 734))
        return ACTION_NO_COMMANDS;
    return ACTION_ALLOWED;
}

bool DoubleClickBrowses() {
    bool browse = (AppOptions.po & PO_DOUBLE_CLICK_BROWSE) != 0;
    // GetKeyState is negative while the key is down, so holding Alt turns the option round for
    // this one double click.
    if (GetKeyState(VK_MENU) < 0) browse = !browse;
    return browse;
}

HWND FindActionWindow(DialogWords** dialog, int32_t command, Location* location) {
    const ActionRow* row = FindActionRow(command);
    if (!row) return nullptr;
    DialogTemplate* templ = PCFFindDefByTitle(row->templateTitle);
    for (DialogWords* d = OpenDialogList; d; d = d->next) {
        // The location is compared by address, so a search with null finds dialogs that have no
        // location. Dialogs with either flag bit set are passed over.
        if (d->templ != templ || d->sideA.location != location || (d->flags & (0x2 | 0x80)))
            continue;
        // Written only on success, so the caller must set its pointer to null beforehand, as
        // DoAction does.
        if (dialog) *dialog = d;
        return d->window;
    }
    return nullptr;
}

// Works in a fixed order: find the location, settle the generic command, check it, record its use,
// then run it. Checking before the command is settled would test the wrong authority.
DialogWords* DoAction(void* item, Location* location, int32_t fullCommand) {
    // Only the low 16 bits are the command: 0x10215 becomes 0x215, which is 533.
    auto command = static_cast<int32_t>(static_cast<uint16_t>(fullCommand));
    if (CSTraceOn) {
        CSTraceEntry("DoAction");
        CSTrace(0, "Action:%hd\n", static_cast<short>(command));
    }
    DialogWords* result = nullptr;
    // The item's own location replaces the one passed in, so the check and the action concern the
    // object that was selected.
    if (item) location = ItemLocation(item);
    ActxSelection selected = ActxSelected(item);
    // A double click opens the message list for a queue when browsing is wanted; in all other
    // cases it becomes 545 and is settled by the kind just below.
    if (command == 687) command = (selected.kind == ITEM_QUEUE && DoubleClickBrowses()) ? 566 : 545;
    if (command == 545) {
        switch (selected.kind) {
        case ITEM_QUEUE:
            command = 533;
            break;
        case ITEM_CHANNEL:
            command = 537;
            break;
        case ITEM_PROCESS:
            command = 540;
            break;
        case ITEM_NAMELIST:
            command = 577;
            break;
        case ITEM_TOPIC:
            command = 769;
            break;
        default:
            command = 542;
            break;
        }
    }
    int refusal = ActionCheck(command, location);
    // Only commands switched off for the location make a sound; the other refusals return null
    // without telling the operator.
    if (refusal == ACTION_NO_COMMANDS) PlayAlertSound(Profile.wsnd, false, false);
    if (refusal != ACTION_ALLOWED) {
        if (CSTraceOn) CSTraceExit("DoAction", static_cast<uint32_t>(refusal));
        return nullptr;
    }
    UsageRecord(command);
    switch (command) {
    case 508:
        RefreshLocationInfo(location, 7, 1);
        break;
    case 734:
        PCFInquireDefaults(location, 1);
        break;
    case 750:
        // Without SET_CONFIRMS the location is deleted at once. The question names the location,
        // or its queue manager when the location name is empty.
        if (!(AppOptions.settings & SET_CONFIRMS) ||
            ConfirmAction(location->locationName[0] ? location->locationName : location->qmName,
                          false, "delete location") == IDYES) {
            ConfigLocationsRemoved = true;
            DeleteLocation(location, nullptr);
        }
        break;
    case 671:
        ResetLocation(1, location);
        break;
    case 672:
        // The next pointer is read after each reset, so ResetLocation must leave the node in the
        // tree.
        for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
            ResetLocation(1, reinterpret_cast<Location*>(n));
        break;
    case 686: // copy: an add window filled from the location
        OpenLocationSettings(nullptr, location);
        break;
    case 749:
        OpenLocationSettings(location, nullptr);
        break;
    case 621:
        EndPutThread(location);
        break;
    case 585:
        result = ScriptWindowOpen(location);
        break;
    case 532:
        ShowTalkWindow(location);
        break;
    case 641:
        ShowPutDialog(location, nullptr);
        break;
    case 747:
        ShowPublishDialog(location, nullptr, nullptr);
        break;
    case 731:
        ShowQueueLoadDialog(location, nullptr);
        break;
    case 779: {
        RECT r = {Profile.placements[PRF_DLGAPIEX].x, Profile.placements[PRF_DLGAPIEX].y,
                  Profile.placements[PRF_DLGAPIEX].x + Profile.placements[PRF_DLGAPIEX].cx,
                  Profile.placements[PRF_DLGAPIEX].y + Profile.placements[PRF_DLGAPIEX].cy};
        // Cleared first so that an old error is not reported as this window's; a null result with
        // no error set stays silent.
        SetLastError(ERROR_SUCCESS);
        if (!ApiExCreateWindow(GetModuleHandleA(nullptr), &r) && GetLastError() != ERROR_SUCCESS)
            ShowLastError("Unable to create window");
        break;
    }
    default: {
        const ActionRow* row = FindActionRow(command);
        if (!row) break;
        DialogTemplate* templ = PCFFindDefByTitle(row->templateTitle);
        DialogWords* existing = nullptr;
        HWND existingWindow = FindActionWindow(&existing, command, location);
        bool shift = GetKeyState(VK_SHIFT) < 0;
        // Shift reverses the setting: with SET_SHOW_EXISTING on, a held Shift opens a second
        // dialog; with it off, Shift brings the existing one forward.
        bool bringForward = (AppOptions.settings & SET_SHOW_EXISTING) ? !shift : shift;
        if (existingWindow && bringForward) {
            ShowWindow(existingWindow, SW_RESTORE);
            SetActiveWindow(existingWindow);
            result = existing;
        } else {
            static DialogWords request;
            // The request is static and used again, so values of the previous command have to be
            // wiped before the new ones are set.
            memset(&request, 0, sizeof(request));
            request.sideA.location = location;
            request.templ = templ;
            result = PCFCommandDialog(nullptr, existingWindow, &request, nullptr);
            // Getting the request itself back means there is no dialog to hand on; returning it
            // would expose a block that the next command overwrites.
            if (result == &request) result = nullptr;
            // A list opened for a location shows what the location holds at once (one that
            // takes the selected object's name is refreshed once the name is in, below), and
            // so does a list of the program's own (events, console, saved dialogs), which
            // needs no location, when its refresh needs no value the operator has still to
            // give.
            bool named = ActxNameParameter(selected.kind, command) && selected.name;
            // Such a list may refresh without a location, which the condition below otherwise asks
            // for.
            bool own = templ && (templ->flags & PCF_TF_SYSTEM);
            if (result && (location || own) && templ->listLayout && !named &&
                ActxWantsRefresh(result) && PCFRefreshWouldBuild(result))
                PostMessageA(result->window, WM_COMMAND, 1, 0);
        }
        // Equality with existing tells a dialog brought forward from a new one, and only the
        // former has its record reset before the name goes in.
        if (result && ActxFillName(result, result == existing, selected, command, location)) {
            if (CSTraceOn) CSTrace(0, "GetData\n");
            // A dialog waiting to open another in its place has that one refresh when it opens;
            // one just opened that refreshed as it opened asks with the name already (one
            // refresh on opening).
            if (result->nextTemplate)
                result->nextState |= DS_REFRESH_OPENED;
            else if (result == existing || !PCFRefreshesWhenOpened(result))
                PostMessageA(result->window, WM_COMMAND, 1, 0);
        }
        break;
    }
    }
    if (CSTraceOn) CSTraceExit("DoAction", 0);
    // Null is also the result of commands that ran but opened no dialog, such as 508, so callers
    // cannot read it as a refusal.
    return result;
}

// Needs a location and a command with a row in ActionTable, so the generic 545 gives null. Unlike
// DoAction it does not look for a dialog already open, and a refusal makes no sound.
DialogWords* OpenFilledDialog(Location* location, int32_t command, const DialogFieldValue* fields,
                              int count) {
    const ActionRow* row = FindActionRow(command);
    if (!location || !row || ActionCheck(command, location) != ACTION_ALLOWED) return nullptr;
    DialogTemplate* templ = PCFFindDefByTitle(row->templateTitle);
    if (!templ) return nullptr;
    UsageRecord(command);
    static DialogWords request;
    memset(&request, 0, sizeof(request));
    request.sideA.location = location;
    request.templ = templ;
    DialogWords* dialog = PCFCommandDialog(nullptr, nullptr, &request, nullptr);
    if (!dialog || dialog == &request) return nullptr;
    // Fields go in one by one in the caller's order; a null value or a parameter the template
    // lacks is passed over without stopping the rest.
    for (int i = 0; i < count; ++i)
        ActxPutField(dialog, ActxField(dialog, location, fields[i].parameter), fields[i].value);
    // The refresh must follow the fields. It is posted, so it runs from the message loop after
    // this function has filled them, or it is left to the dialog that takes this one's place.
    if (dialog->nextTemplate)
        dialog->nextState |= DS_REFRESH_OPENED;
    else
        PostMessageA(dialog->window, WM_COMMAND, 1, 0);
    return dialog;
}

// Puts the newest window at the head. Null means out of storage, and the window is then not in the
// list. Nothing checks for duplicates: a window added twice has two entries and needs two
// removals.
ModelessEntry* ModelessAdd(HWND window, int dialogKeys, Location* location, Location* owner2) {
    auto* e = static_cast<ModelessEntry*>(CSGetMem(sizeof(ModelessEntry)));
    if (!e) return nullptr;
    e->window = window;
    e->dialogKeys = dialogKeys;
    e->location = location;
    e->owner2 = owner2;
    e->next = ModelessList;
    ModelessList = e;
    return e;
}

void ModelessRemove(HWND window) {
    // Walking the links rather than the entries lets the head be unlinked in the same way as any
    // other entry.
    for (ModelessEntry** p = &ModelessList; *p; p = &(*p)->next) {
        if ((*p)->window != window) continue;
        ModelessEntry* gone = *p;
        *p = gone->next;
        CSFreeMem(gone);
        return;
    }
    // A window that is not in the list changes nothing, and this is reported only with SwitchDebug
    // on.
    if (SwitchDebug)
        MessageBoxA(nullptr, "Dialog not found in modeless list", "Parameter error",
                    MB_OK | MB_ICONWARNING);
}

void PostOperationalError(const char* text, Location* location, int flags) {
    size_t n = strlen(text);
    // The structure's own size already has room for the terminator, so n more bytes are enough:
    // "abc" has n 3 and copies 4 bytes.
    auto* block = static_cast<OperationalErrorBlock*>(CSGetMem(sizeof(OperationalErrorBlock) + n));
    if (!block) return;
    block->location = location;
    block->flags = flags;
    memcpy(block->text, text, n + 1);
    // Raised before posting, because the main window may handle the block and lower the count
    // before PostMessageA even returns.
    if (location) InterlockedIncrement(&location->requestsElsewhere);
    // Once posted, the block belongs to the receiver and is not touched here again. If posting
    // fails, the count is lowered and the block freed on the spot, and the text is lost.
    if (!MainWindow ||
        !PostMessageA(MainWindow, UM_OPERATIONAL_ERROR, 0, reinterpret_cast<LPARAM>(block))) {
        if (location) InterlockedDecrement(&location->requestsElsewhere);
        CSFreeMem(block);
    }
}

// Takes over a block from PostOperationalError. The flags are independent, so one error may go to
// the location's last error, its windows and a message box in turn.
void ShowOperationalError(OperationalErrorBlock* block) {
    Location* location = block->location;
    if ((block->flags & OPERR_LAST_ERROR) && location) {
        // The buffer is made at the first error and used again for later ones. It holds 249
        // characters and the terminator; longer texts are cut.
        if (!location->lastError) location->lastError = static_cast<char*>(CSGetMem(250));
        if (location->lastError) {
            snprintf(location->lastError, 250, "%.249s", block->text);
            ViewLocationChanged(location); // with the other changes of the moment
        }
    }
    if ((block->flags & OPERR_WINDOWS) && location) {
        // Sending waits for each window, so the text stays valid while it is handled, but a window
        // must copy what it wants to keep. The walk reads e->next afterwards, so a handler must
        // not remove its own entry.
        for (ModelessEntry* e = ModelessList; e; e = e->next)
            if (e->location == location || e->owner2 == location)
                SendMessageA(e->window, UM_ERROR_TEXT, 0, reinterpret_cast<LPARAM>(block->text));
        for (DialogWords* d = OpenDialogList; d; d = d->next)
            if (d->sideA.location == location) PCFSetStatus(d, block->text, location, 0x101);
    }
    if (block->flags & OPERR_BOX)
        MessageBoxA(nullptr, block->text, "TARVO - Operational error", MB_OK | MB_ICONWARNING);
    // Pairs with the increment made before posting and comes after the last use of the location.
    // With a message box this waits until the operator has closed it.
    if (location) InterlockedDecrement(&location->requestsElsewhere);
    CSFreeMem(block);
}

void ShowNotAvailable(const char* feature) {
    char text[300];
    snprintf(text, sizeof(text), "%s is not available in this version of TARVO.", feature);
    MessageBoxA(MainWindow, text, "Not available", MB_OK | MB_ICONINFORMATION);
}
