// Driving an exerciser window of another process through its controls' own messages.
#include "exerciser.h"

#include "winharness.h"

#include <commctrl.h>

#include <cstring>

namespace {

// In and out of one EnumWindows call: the process to look for, and its exerciser windows in the
// order they are met.
struct WindowSearch {
    DWORD pid;
    std::vector<HWND> found;
};

// Returning TRUE every time keeps the enumeration going, so all matching windows are collected.
// Hidden ones are left out.
BOOL CALLBACK FindExercisers(HWND window, LPARAM lParam) {
    auto* s = reinterpret_cast<WindowSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof(cls));
    if (pid == s->pid && strcmp(cls, "APIEX") == 0 && IsWindowVisible(window))
        s->found.push_back(window);
    return TRUE;
}

// Carries the wanted identifier into EnumChildWindows and the match out; found stays null when no
// child has it.
struct ControlSearch {
    int id;
    HWND found;
};

// The first child with the identifier wins, because FALSE ends the enumeration.
BOOL CALLBACK MatchId(HWND child, LPARAM p) {
    auto* s = reinterpret_cast<ControlSearch*>(p);
    if (GetDlgCtrlID(child) != s->id) return TRUE;
    s->found = child;
    return FALSE;
}

// Combo boxes and list boxes use different message numbers for the same questions, so Entries has
// to know which it is asking. Class names ignore case, hence _stricmp.
bool IsCombo(HWND w) {
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof(cls));
    return _stricmp(cls, "ComboBox") == 0;
}

// Size of the block in the other process. It holds a TCITEMA with the tab's text right behind it,
// or the RECT of one tab.
constexpr size_t REMOTE_ROOM = 1024;
constexpr int VERB_TABS = 1338;

// One row per verb. The verb number is also the identifier of its Issue button: 1005 is clicked on
// page "JXCONN", and its completion code and reason appear in fields 1119 and 1120.
const struct {
    int verb, cc, reason;
    const char* page;
} ResultFields[] = {
    {1000, 1101, 1102, "JXBACK"}, {1003, 1112, 1113, "JXCLOSE"}, {1004, 1114, 1115, "JXCMIT"},
    {1005, 1119, 1120, "JXCONN"}, {1006, 1121, 1122, "JXDISC"},  {1007, 1127, 1128, "JXGET"},
    {1008, 1276, 1277, "JXINQ"},  {1009, 1132, 1133, "JXOPEN"},  {1010, 1237, 1238, "JXPUT"},
    {1011, 1280, 1281, "JXPUT1"}, {1012, 1287, 1288, "JXSUB"},   {1013, 1327, 1328, "JXSUBRQ"},
};

} // namespace

// Gives 0 for a verb that has no row in the table.
int ExerciserCcField(int verb) {
    for (const auto& r : ResultFields)
        if (r.verb == verb) return r.cc;
    return 0;
}

int ExerciserReasonField(int verb) {
    for (const auto& r : ResultFields)
        if (r.verb == verb) return r.reason;
    return 0;
}

std::vector<HWND> ExerciserWindows(DWORD pid) {
    WindowSearch s{pid, {}};
    EnumWindows(FindExercisers, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Tab control messages carry pointers that Windows does not translate between processes, so their
// structures must lie in the window's own process. Without that block TabTexts returns nothing,
// and no page can be found or shown.
Exerciser::Exerciser(DWORD pid, HWND window) : pid_(pid), window_(window) {
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_)
        remote_ = VirtualAllocEx(process_, nullptr, REMOTE_ROOM, MEM_COMMIT, PAGE_READWRITE);
}

Exerciser::~Exerciser() {
    // MEM_RELEASE requires a size of 0, and the process handle must still be open here.
    if (remote_) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
}

// EnumChildWindows also visits children of children, so controls nested inside a page are found.
HWND Exerciser::Control(int id) const {
    ControlSearch s{id, nullptr};
    EnumChildWindows(window_, MatchId, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// A missing control gives a visible placeholder, which sets it apart from an empty field.
// WM_GETTEXT needs no remote block, since Windows copies its text between processes.
std::string Exerciser::Text(int id) const {
    HWND w = Control(id);
    if (!w) return "<no field " + std::to_string(id) + ">";
    char text[16384] = "";
    SendMessageA(w, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
    return text;
}

void Exerciser::SetText(int id, const std::string& text) {
    if (HWND w = Control(id)) SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Sends single characters, so the control's own keystroke handling runs, which SetText bypasses.
// The unsigned cast keeps bytes above 127 from turning into negative values.
void Exerciser::Type(int id, const std::string& text) {
    HWND w = Control(id);
    if (!w) return;
    for (char c : text)
        SendMessageA(w, WM_CHAR, static_cast<unsigned char>(c), 1);
}

std::vector<std::string> Exerciser::Entries(int id) const {
    std::vector<std::string> out;
    HWND w = Control(id);
    if (!w) return out;
    bool combo = IsCombo(w);
    int n = static_cast<int>(SendMessageA(w, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        // The item's text comes across the process boundary as wide characters.
        wchar_t wide[1024] = L"";
        LRESULT len = SendMessageW(w, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0);
        if (len < 0 || len >= 1024) len = 0;
        SendMessageW(w, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide));
        std::string text;
        for (LRESULT k = 0; k < len && wide[k]; k++)
            text.push_back(static_cast<char>(wide[k]));
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> Exerciser::Selected(int id) const {
    std::vector<std::string> out;
    HWND w = Control(id);
    std::vector<std::string> all = Entries(id);
    // LB_GETSEL gives a positive value for a selected item, 0 for an unselected one and -1 on
    // error.
    for (size_t i = 0; w && i < all.size(); i++)
        if (SendMessageA(w, LB_GETSEL, i, 0) > 0) out.push_back(all[i]);
    return out;
}

// For multiple-selection lists. Entries not named are deselected, even when the result is false
// because a name was not found.
bool Exerciser::SelectOnly(int id, const std::vector<std::string>& names) {
    HWND w = Control(id);
    if (!w) return false;
    std::vector<std::string> all = Entries(id);
    size_t matched = 0;
    for (size_t i = 0; i < all.size(); i++) {
        bool want = false;
        for (const std::string& n : names)
            want |= all[i] == n;
        matched += want;
        SendMessageA(w, LB_SETSEL, want ? TRUE : FALSE, static_cast<LPARAM>(i));
    }
    // LB_SETSEL does not notify the parent, so the window is told by hand, as after a user's
    // selection.
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(w));
    return matched == names.size();
}

// Takes the first entry that begins with the prefix. CB_SETCURSEL is silent too, hence the
// notification that follows it.
bool Exerciser::Choose(int id, const std::string& prefix) {
    HWND w = Control(id);
    if (!w) return false;
    std::vector<std::string> all = Entries(id);
    for (size_t i = 0; i < all.size(); i++) {
        if (all[i].compare(0, prefix.size(), prefix) != 0) continue;
        SendMessageA(w, CB_SETCURSEL, i, 0);
        SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(w));
        return true;
    }
    return false;
}

void Exerciser::Check(int id, bool on) {
    HWND w = Control(id);
    if (!w) return;
    // BM_CLICK toggles the box and notifies its parent, so it is sent only when the state differs.
    if ((SendMessageA(w, BM_GETCHECK, 0, 0) == BST_CHECKED) != on) SendMessageA(w, BM_CLICK, 0, 0);
}

void Exerciser::Click(int id) {
    if (HWND w = Control(id)) SendMessageA(w, BM_CLICK, 0, 0);
}

bool Exerciser::Enabled(int id) const {
    HWND w = Control(id);
    return w && IsWindowEnabled(w);
}

// Reads the control's own style bit, so a control shown on a hidden parent still counts as
// visible; IsWindowVisible would also test the parents.
bool Exerciser::Visible(int id) const {
    HWND w = Control(id);
    return w && (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE);
}

bool Exerciser::ReadOnly(int id) const {
    HWND w = Control(id);
    return w && (GetWindowLongA(w, GWL_STYLE) & ES_READONLY);
}

std::vector<std::string> Exerciser::TabTexts(HWND tabs) const {
    std::vector<std::string> out;
    if (!tabs || !remote_) return out;
    int n = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        // This pointer is followed by the other process, so it must be an address there. The
        // structure has this process's layout, so both need the same pointer size.
        item.pszText = static_cast<char*>(remote_) + sizeof(TCITEMA);
        item.cchTextMax = static_cast<int>(REMOTE_ROOM - sizeof(TCITEMA));
        SIZE_T done = 0;
        if (!WriteProcessMemory(process_, remote_, &item, sizeof(item), &done)) break;
        if (!SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(remote_))) break;
        char text[256] = "";
        // One byte less than the buffer is read, so the zeroed last byte ends the text.
        ReadProcessMemory(process_, static_cast<char*>(remote_) + sizeof(TCITEMA), text,
                          sizeof(text) - 1, &done);
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> Exerciser::Pages() const {
    return TabTexts(Control(VERB_TABS));
}

bool Exerciser::ShowPage(const std::string& name) {
    return ShowTab(VERB_TABS, name);
}

// Clicks the tab instead of sending TCM_SETCURSEL, which would not notify the window of the
// change.
bool Exerciser::ShowTab(int tabsId, const std::string& name) {
    HWND tabs = Control(tabsId);
    std::vector<std::string> pages = TabTexts(tabs);
    for (size_t i = 0; i < pages.size(); i++) {
        if (pages[i] != name) continue;
        if (SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == static_cast<LRESULT>(i)) return true;
        RECT r = {};
        SIZE_T done = 0;
        if (!SendMessageA(tabs, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(remote_)) ||
            !ReadProcessMemory(process_, remote_, &r, sizeof(r), &done))
            return false;
        // The middle of the tab: a rectangle from 60 to 120 across and 2 to 22 down is clicked at
        // (90, 12).
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(tabs, WM_LBUTTONUP, 0, at);
        // Asks again, because the click may not have changed the tab.
        return SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == static_cast<LRESULT>(i);
    }
    return false;
}

std::string Exerciser::CompletionCode(int verb) const {
    return Text(ExerciserCcField(verb));
}

std::string Exerciser::Reason(int verb) const {
    return Text(ExerciserReasonField(verb));
}

// True means that a completion code appeared within ms, not that the call succeeded; callers
// compare CompletionCode with "0".
bool Exerciser::Issue(int verb, DWORD ms) {
    for (const auto& r : ResultFields)
        if (r.verb == verb) ShowPage(r.page);
    int cc = ExerciserCcField(verb);
    // Emptied before the click, otherwise the code of an earlier call would end the wait at once.
    SetText(cc, "");
    Click(verb);
    // Messages are pumped while waiting, which lets a window belonging to the calling thread
    // handle its result.
    return winharness::PumpUntil([&] { return !Text(cc).empty(); }, ms);
}
