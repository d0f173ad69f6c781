// The Filter Manager: the one window in which the operator lists, adds, changes and deletes the
// named filters. A definition is stored only when it compiles; every change is told to the
// open object dialogs, so that those using the filter apply it again.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cs.h"
#include "dlghooks.h"
#include "dyndlg.h"
#include "filter.h"
#include "pcfdlg.h"
#include "winutil.h"

// Runs one modeless window over the tree of named filters, with the list box as its index: each
// item carries the pointer of its tree node. Choosing an item copies that node's name and text
// into the edit fields, while OK, Apply and Delete work from what the fields hold, not from the
// list. A successful change refills the list, shows the selected item, reports in the message
// field and then notifies the dialogs. FilterManagerWindow is set during creation and cleared on
// destruction, so a non-null value means the window is open.
HWND FilterManagerWindow = nullptr;
DDInstance* FilterManagerInstance = nullptr;
// Outlives the window, so a reopened manager returns to its last place. A zero width or height
// means that no place has been kept yet.
WindowBox FilterManagerPlacement = {0, 0, 0, 0};

namespace {

constexpr int FiltmParamPredefinedFilter = 10097; // a predefined dialog's filter field

// Without LBS_SORT the list box appends strings as they come, which keeps the items in tree order.
constexpr DWORD FiltmListStyle = WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
// ES_WANTRETURN lets Enter start a new line instead of pressing the default button. ES_NOHIDESEL
// keeps a marked range visible while another field has the focus.
constexpr DWORD FiltmTextStyle = ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN |
                                 ES_NOHIDESEL | WS_VSCROLL | WS_HSCROLL;
constexpr DWORD FiltmMessageStyle = ES_READONLY | ES_AUTOHSCROLL;
constexpr uint32_t FiltmButton = BUTTON | DDF_NOGROW | DDF_SIZEGROUP2 | DDF_SIZEGROUP_DIALOG;

DDFieldDef FiltmTable[] = {
    {STATIC | DDF_NEWLINE | DDF_NOGROW, 0, "Defined Filters", 0, nullptr, 0, 0, 0, 0, 0},
    {LISTBOX | DDF_NEWLINE | DDF_FILL, FILTM_LIST, "", 0, nullptr, FiltmListStyle, 40, 6, 0, 0},
    {STATIC | DDF_NEWLINE | DDF_NOGROW, 0, "Filter Name", 0, nullptr, 0, 0, 0, 0, 0},
    {EDIT | DDF_NEWLINE | DDF_FILL, FILTM_NAME, "", 40, nullptr, 0, 0, 0, 0, 0},
    {STATIC | DDF_NEWLINE | DDF_NOGROW, 0, "Filter Definition", 0, nullptr, 0, 0, 0, 0, 0},
    {MULTIEDIT | DDF_NEWLINE | DDF_FILL, FILTM_TEXT, "", 60, nullptr, FiltmTextStyle, 40, 8, 0, 0},
    {EDIT | DDF_NEWLINE | DDF_FILL, FILTM_MESSAGE, "", 60, nullptr, FiltmMessageStyle, 0, 0, 0, 0},
    {SPACER | DDF_NEWLINE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1},
    {FiltmButton, IDOK, "OK", 0, nullptr, BS_DEFPUSHBUTTON, 10, 0, 0, 0},
    {SPACER | DDF_NOGROW, 0, nullptr, 0, nullptr, 0, -6, 0, -6, -1},
    {FiltmButton, FILTM_APPLY, "Apply", 0, nullptr, 0, 10, 0, 0, 0},
    {SPACER | DDF_NOGROW, 0, nullptr, 0, nullptr, 0, -6, 0, -6, -1},
    {FiltmButton, FILTM_DELETE, "Delete", 0, nullptr, 0, 10, 0, 0, 0},
    {SPACER | DDF_NOGROW, 0, nullptr, 0, nullptr, 0, -6, 0, -6, -1},
    {FiltmButton, IDCANCEL, "Cancel", 0, nullptr, 0, 10, 0, 0, 0},
    {0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
};

// The first character of the message shown (0: none), so that typing into the name field
// clears it. Placement is kept only once the window stands where it was put.
char FiltmMessageFlag = 0;
bool FiltmPlaced = false;

const char* FiltmNodeName(const CSTreeNode* node) {
    return *static_cast<const CSString*>(CSTreeKey(node));
}

// The text lies inside the node's own memory, FILTER_NODE_TEXT bytes from its start, so the
// pointer is good only as long as the node.
const char* FiltmNodeText(const CSTreeNode* node) {
    return reinterpret_cast<const char*>(node) + FILTER_NODE_TEXT;
}

// The format may hold at most one %s. Text made elsewhere, such as a compiler error, must be
// passed as the name with "%s" as the format, or a percent sign in it would be read as a
// conversion. Anything beyond 399 characters is cut.
void FiltmMessage(const char* format, const char* name = nullptr) {
    char text[400];
    snprintf(text, sizeof(text), format, name ? name : "");
    DDSetText(FilterManagerInstance, FILTM_MESSAGE, text);
    FiltmMessageFlag = text[0];
}

// The name field's text without the blanks around it.
std::string FiltmReadName() {
    char buffer[FILTM_NAME_READ + 1] = "";
    DDGetText(FilterManagerInstance, FILTM_NAME, buffer, sizeof(buffer));
    std::string name = buffer;
    size_t first = name.find_first_not_of(" \t\r\n");
    // A field of nothing but blanks counts as empty. Otherwise "  ip " gives first 2 and last 3,
    // so substr(2, 2) returns "ip".
    if (first == std::string::npos) return {};
    size_t last = name.find_last_not_of(" \t\r\n");
    return name.substr(first, last - first + 1);
}

std::string FiltmReadDefinition() {
    HWND field = DDGetFieldWindow(FilterManagerInstance, FILTM_TEXT);
    int length = field ? GetWindowTextLengthA(field) : 0;
    if (length <= 0) return {};
    // GetWindowTextA writes a terminating null, hence the extra character. The resize below drops
    // it again and also allows for fewer characters read than the length announced.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int read = GetWindowTextA(field, text.data(), length + 1);
    text.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return text;
}

LRESULT FiltmList(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return DDSendMessage(FilterManagerInstance, FILTM_LIST, message, wParam, lParam);
}

// Null when nothing is selected. The pointer is the one FiltmFill stored with the item, so the
// list has to be refilled after a node is removed and before this is used again.
CSTreeNode* FiltmSelectedNode() {
    LRESULT index = FiltmList(LB_GETCURSEL);
    if (index == LB_ERR) return nullptr;
    LRESULT data = FiltmList(LB_GETITEMDATA, static_cast<WPARAM>(index));
    return data == LB_ERR ? nullptr : reinterpret_cast<CSTreeNode*>(data);
}

void FiltmShowSelected() {
    CSTreeNode* node = FiltmSelectedNode();
    DDSetText(FilterManagerInstance, FILTM_NAME, node ? FiltmNodeName(node) : "");
    DDSetText(FilterManagerInstance, FILTM_TEXT, node ? FiltmNodeText(node) : "");
}

// Fills the list in tree order and selects the node, or else the position selected before
// (the last item when the list got shorter).
void FiltmFill(const CSTreeNode* select) {
    // Read before the reset, which loses the selection.
    LRESULT previous = FiltmList(LB_GETCURSEL);
    FiltmList(LB_RESETCONTENT);
    LRESULT chosen = LB_ERR, count = 0;
    for (CSTreeNode* node = CSTreeFirst(NamedFilterTree); node; node = node->next) {
        LRESULT index = FiltmList(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FiltmNodeName(node)));
        // Covers both LB_ERR and LB_ERRSPACE; an item that could not be added gets no node and is
        // not counted.
        if (index < 0) continue;
        FiltmList(LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(node));
        if (node == select) chosen = index;
        count++;
    }
    // The old position is used only when no particular node was asked for. After deleting the last
    // of five items, previous is 4 and count is 4, so item 3 is chosen.
    if (chosen == LB_ERR && !select && previous != LB_ERR && count > 0)
        chosen = previous < count ? previous : count - 1;
    // If chosen is still LB_ERR, this clears the selection.
    FiltmList(LB_SETCURSEL, static_cast<WPARAM>(chosen));
}

// Tells every open object dialog that the named filter changed (or went).
void FiltmBroadcast(const std::string& name) {
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (d->window)
            SendMessageA(d->window, UM_FILTER_CHANGED, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

void FiltmApplyFont() {
    // FilterManagerSetFont can be called while no manager is open; there is nothing to set then.
    if (!FilterManagerInstance) return;
    if (DialogFont) DDSetFont(FilterManagerInstance, DialogFont);
    DDFixedFont = DataFont;
    if (DDFixedFont) DDSetFilterFont();
}

// OK and Apply: true when the definition was stored.
bool FiltmStore() {
    std::string name = FiltmReadName();
    // FilterCheckName returns the text of its refusal, or null for an acceptable name. This and
    // the other refusals ahead of FilterAddText leave the stored filters as they were, and the
    // false result keeps the window open on OK.
    if (const char* refusal = FilterCheckName(name)) {
        FiltmMessage("%s", refusal);
        return false;
    }
    std::string text = FiltmReadDefinition();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        FiltmMessage("Please enter a definition for this filter");
        return false;
    }
    FilterTreeLibrary library;
    FilterTokenizer tokenizer;
    std::unique_ptr<FilterProgram> program;
    // The compilation serves as a test: the program is dropped once it succeeds, and the text is
    // what gets stored.
    if (FilterCompile(text, &library, nullptr, true, &program, &tokenizer) != 0) {
        // The error is shown where this text stands: in an included filter, at its "$name".
        size_t start = 0, end = 0;
        if (FilterErrorRange(&tokenizer, true, &start, &end)) {
            // Equal ends would merely place the caret, so an error at 12 to 12 is marked as 12 to
            // 13.
            if (end == start) end = start + 1;
            DDSendMessage(FilterManagerInstance, FILTM_TEXT, EM_SETSEL, start, end);
            DDSendMessage(FilterManagerInstance, FILTM_TEXT, EM_SCROLLCARET, 0, 0);
            SetFocus(DDGetFieldWindow(FilterManagerInstance, FILTM_TEXT));
        }
        std::string path = FilterSourcePath(&tokenizer);
        std::string message = path.empty() ? tokenizer.error : path + ":" + tokenizer.error;
        FiltmMessage("%s", message.c_str());
        return false;
    }
    program.reset();
    int created = 0;
    CSTreeNode* node = FilterAddText(name.c_str(), text.c_str(), &created);
    // Reading the definition back and comparing it means success is reported only if the whole
    // text is found under that name.
    const char* stored = FilterNamedText(name.c_str());
    if (!node || !stored || text != stored) {
        FiltmMessage("Error getting storage");
        return false;
    }
    FiltmFill(node);
    FiltmShowSelected();
    // Comes after FiltmShowSelected, because a notification from the name field clears the
    // message.
    FiltmMessage(created ? "Filter definition '%s' added" : "Filter definition '%s' updated",
                 name.c_str());
    FiltmBroadcast(name);
    return true;
}

// Deletes the filter named in the name field, even if another one is selected in the list.
void FiltmDelete() {
    std::string name = FiltmReadName();
    if (name.empty()) {
        FiltmMessage("Please enter a filter name to delete");
        return;
    }
    if (!FilterNamedText(name.c_str()) || FilterDelete(name.c_str()) != 0) {
        FiltmMessage("Filter '%s' not found.", name.c_str());
        return;
    }
    // Refilled before FiltmShowSelected, which reads through the node pointers held by the list.
    FiltmFill(nullptr);
    FiltmShowSelected();
    FiltmMessage("Filter '%s' deleted.", name.c_str());
    // Dialogs using it must drop the program they compiled from it.
    FiltmBroadcast(name);
}

// UM_FILTER_SELECT: 1 when the filter of exactly that name was selected.
LRESULT FiltmSelectByName(const char* name) {
    if (!name) name = "";
    LRESULT count = FiltmList(LB_GETCOUNT);
    for (LRESULT i = 0; i < count; i++) {
        auto* node = reinterpret_cast<CSTreeNode*>(FiltmList(LB_GETITEMDATA, i));
        if (!node || reinterpret_cast<LRESULT>(node) == LB_ERR) continue;
        // Compares whole names and is case-sensitive: "Web" does not select "web".
        if (strcmp(FiltmNodeName(node), name) != 0) continue;
        FiltmList(LB_SETCURSEL, static_cast<WPARAM>(i));
        FiltmShowSelected();
        return 1;
    }
    // An unknown name is still put into the field, with an empty definition, ready for the
    // operator to define it.
    DDSetText(FilterManagerInstance, FILTM_NAME, name);
    DDSetText(FilterManagerInstance, FILTM_TEXT, "");
    FiltmMessage("Filter definition '%s' not found", name);
    return 0;
}

void FiltmOnCommand(HWND window, int id, int code) {
    switch (id) {
    case FILTM_LIST:
        if (code == LBN_SELCHANGE) FiltmShowSelected();
        break;
    case FILTM_NAME:
        // Tests no notification code, so any command from the name field clears the message, not
        // just a change of its text.
        if (FiltmMessageFlag) {
            DDSetText(FilterManagerInstance, FILTM_MESSAGE, "");
            FiltmMessageFlag = 0;
        }
        break;
    case IDOK:
        if (FiltmStore()) DestroyWindow(window);
        break;
    case FILTM_APPLY:
        FiltmStore();
        break;
    case FILTM_DELETE:
        FiltmDelete();
        break;
    case IDCANCEL:
        DestroyWindow(window);
        break;
    default:
        break;
    }
}

void FiltmOnInit(HWND window, DDInstance* instance) {
    // These must be set before the calls below, since the helpers reach the fields through
    // FilterManagerInstance.
    FilterManagerWindow = window;
    FilterManagerInstance = instance;
    DDFilterInstance = instance;
    FiltmMessageFlag = 0;
    FiltmFill(nullptr);
    // A newly created list has no earlier position for FiltmFill to return to, so the first item
    // is selected here; the omitted wParam is 0.
    if (FiltmList(LB_GETCURSEL) == LB_ERR && FiltmList(LB_GETCOUNT) > 0) FiltmList(LB_SETCURSEL);
    FiltmShowSelected();
    SetFocus(DDGetFieldWindow(instance, FILTM_LIST));
    FiltmApplyFont();
}

void FiltmKeepPlace(HWND window, bool size) {
    // The box of a minimized or maximized window is not the one to return to, so it is not kept.
    if (!FiltmPlaced || IsIconic(window) || IsZoomed(window)) return;
    WindowBox box;
    GetWindowBox(window, &box);
    FilterManagerPlacement.x = box.x;
    FilterManagerPlacement.y = box.y;
    if (size) {
        FilterManagerPlacement.cx = box.cx;
        FilterManagerPlacement.cy = box.cy;
    }
}

void FiltmOnDestroy(HWND window) {
    DialogShell.modelessRemove(window);
    DDFilterInstance = nullptr;
    DDDestroy(&FilterManagerInstance);
    FilterManagerWindow = nullptr;
    FiltmPlaced = false;
    FiltmMessageFlag = 0;
}

// The filter the dialog activated last shows: its filter field, or a predefined dialog's
// filter value.
void FiltmActiveDialogFilter(char* name, size_t size) {
    // Callers get an empty string when no open dialog is active or the active one has no filter to
    // offer.
    name[0] = 0;
    if (!ActiveWindow) return;
    for (DialogWords* d = OpenDialogList; d; d = d->next) {
        if (d->window != ActiveWindow) continue;
        if (d->filterWindow) {
            GetWindowTextA(d->filterWindow, name, static_cast<int>(size < 100 ? size : 100));
        } else if (d->record) {
            char text[PCF_FIELD_TEXT_ROOM];
            const char* value = PCFGetFieldText(FiltmParamPredefinedFilter, d, text);
            if (value) snprintf(name, size < 100 ? size : 100, "%s", value);
        }
        return;
    }
}

void FiltmPlace(HWND window) {
    if (FilterManagerPlacement.cx > 0 && FilterManagerPlacement.cy > 0) {
        WindowBox box = FilterManagerPlacement;
        PositionWindow(&box, window);
    } else {
        DDPlaceNatural(window, DialogShell.openerWindow());
    }
    // Raised after positioning, so moves and sizes during creation are ignored; the call below
    // then records the final box.
    FiltmPlaced = true;
    FiltmKeepPlace(window, true);
}

} // namespace

LRESULT CALLBACK FilterManagerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // Here wParam carries the DDInstance, not the control handle a standard dialog procedure
        // receives.
        FiltmOnInit(window, reinterpret_cast<DDInstance*>(wParam));
        return 0;
    case WM_COMMAND:
        FiltmOnCommand(window, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case UM_FILTER_SELECT:
        return FiltmSelectByName(reinterpret_cast<const char*>(lParam));
    case WM_MOVE:
        FiltmKeepPlace(window, false);
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED) FiltmKeepPlace(window, true);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        FiltmOnDestroy(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Returns 0 only if the window cannot be created; a filter name that is not found still gives 1.
int FilterManager(const char* filterName) {
    char active[100];
    if (!filterName) {
        FiltmActiveDialogFilter(active, sizeof(active));
        if (active[0]) filterName = active;
    }
    if (FilterManagerWindow) {
        SetFocus(FilterManagerWindow);
        // Also restores a minimized manager.
        ShowWindow(FilterManagerWindow, SW_SHOWNORMAL);
    } else {
        HWND window =
            DDCreateDialog(FilterManagerProc, 0, "Filter Manager", FiltmTable, "DLG_FILTERS");
        if (!window) return 0;
        DialogShell.modelessAdd(window, 0, nullptr, nullptr);
        FiltmPlace(window);
        ShowWindow(window, SW_SHOWNORMAL);
    }
    if (filterName) {
        // A reference such as "$web" is looked up as "web"; one leading dollar sign is dropped.
        if (*filterName == '$') filterName++;
        SendMessageA(FilterManagerWindow, UM_FILTER_SELECT, 0,
                     reinterpret_cast<LPARAM>(filterName));
    }
    return 1;
}

int FilterManagerSelect(size_t start, size_t end) {
    // An open manager already shows the filter the characters belong to (the compiler selects
    // it first): it comes to the front without choosing again from the dialog's filter field.
    if (FilterManagerWindow) {
        SetFocus(FilterManagerWindow);
        ShowWindow(FilterManagerWindow, SW_SHOWNORMAL);
    } else if (!FilterManager(nullptr)) {
        // When the manager had to be opened, FilterManager has already loaded the active dialog's
        // filter, so start and end are applied to that text.
        return 0;
    }
    DDSendMessage(FilterManagerInstance, FILTM_TEXT, EM_SETSEL, start, end);
    DDSendMessage(FilterManagerInstance, FILTM_TEXT, EM_SCROLLCARET, 0, 0);
    return 1;
}

void FilterManagerSetFont() {
    FiltmApplyFont();
}
