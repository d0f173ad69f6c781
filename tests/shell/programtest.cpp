// Helpers of the tests that run TARVO.exe itself.
#include <winsock2.h>

#include "programtest.h"

#include <algorithm>
#include <sstream>
#include <utility>
#include "pcftab.h"

#include <commctrl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs TARVO.exe as a process of its own and drives and reads it from outside, through window
// messages, synthetic input and the queue manager. A test starts the program, finds its windows by
// process id, reads or acts on them, and lets the Program object end the process. Tree messages
// that carry a record need memory inside the other process, so RemoteTree keeps one buffer there
// and reuses it for each such call. Actions that take effect later are posted and then awaited
// with winharness::PumpUntil. Synthetic keys go wherever the focus is, so FocusForKeys has to
// succeed before PressKey or TypeKeys. OwnRequester bypasses the windows and exchanges requests
// and replies over queues.
bool Program::Start(const std::string& arguments) {
    // The path is quoted because no application name is passed: the program name is then taken
    // from this line, where a blank in the path could end it early.
    std::string line = "\"" + JxtWinPath(TARVO_EXE) + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi) != 0;
}

// Gives STILL_ACTIVE (259) while the process runs, so the number is an exit code only once the
// process has ended; 0 also results if the query itself fails.
DWORD Program::ExitCode() {
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return code;
}

// A process that has not ended is terminated with exit code 1, so a test that fails half way
// leaves no program running. Both handles from CreateProcess are owned here and closed.
Program::~Program() {
    if (pi.hProcess) {
        if (!Ended(0)) TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
}

namespace {

// Search terms and result of one FindProc enumeration; a null class name or title matches any
// window.
struct FindArgs {
    DWORD pid;
    const char* className;
    const char* title;
    HWND found;
};

// Stops at the first visible top-level window of the process that meets the terms: returning FALSE
// ends EnumWindows. Class and title must be equal in full, so a title longer than the 127
// characters the buffer holds is cut and does not match.
BOOL CALLBACK FindProc(HWND window, LPARAM lParam) {
    auto* a = reinterpret_cast<FindArgs*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = "", title[128] = "";
    GetClassNameA(window, cls, sizeof(cls));
    GetWindowTextA(window, title, sizeof(title));
    if (pid == a->pid && (!a->className || strcmp(cls, a->className) == 0) &&
        (!a->title || strcmp(title, a->title) == 0) && IsWindowVisible(window)) {
        a->found = window;
        return FALSE;
    }
    return TRUE;
}

// The remote buffer: the item record, then room for its text.
constexpr size_t REMOTE_TEXT = 512;
// Item places the text directly behind the record, so one write, one message and one read serve
// both. HitTest and ItemParts put their smaller records at the start of the same block.
constexpr size_t REMOTE_SIZE = sizeof(TVITEMA) + REMOTE_TEXT;

} // namespace

HWND FindProcessWindow(DWORD pid, const char* className, const char* title) {
    FindArgs a = {pid, className, title, nullptr};
    EnumWindows(FindProc, reinterpret_cast<LPARAM>(&a));
    return a.found;
}

namespace {
struct ControlSearch {
    int id;
    HWND found;
};

BOOL CALLBACK MatchControl(HWND child, LPARAM p) {
    auto* s = reinterpret_cast<ControlSearch*>(p);
    if (GetDlgCtrlID(child) != s->id) return TRUE;
    s->found = child;
    return FALSE;
}
} // namespace

// EnumChildWindows also visits children of children, so a control nested in a pane is found, where
// GetDlgItem would look at direct children only. The first match wins; null if there is none.
HWND FindControl(HWND window, int id) {
    ControlSearch search = {id, nullptr};
    EnumChildWindows(window, MatchControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Splits five tab-ended fields off the front and keeps the rest as the text, which may itself hold
// tabs. "1\t504\tc\t0\t3\tOpen\tF2" gives depth 1, id 504, marks "c", bitmap 0, items 3 and the
// text "Open\tF2". With fewer than five tabs it returns false and leaves the item untouched.
bool ParseMenuLine(const std::string& line, MenuItem* item) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        size_t tab = line.find('\t', at);
        if (tab == std::string::npos) return false;
        fields.push_back(line.substr(at, tab - at));
        at = tab + 1;
    }
    item->depth = atoi(fields[0].c_str());
    item->id = atoi(fields[1].c_str());
    item->marks = fields[2];
    item->bitmap = atoi(fields[3].c_str());
    item->items = atoi(fields[4].c_str());
    item->text = line.substr(at);
    return true;
}

// Reads the screen, not the window's own drawing: whatever covers the window at that point is what
// gets read, so the window must be in front and painted.
COLORREF PixelOf(HWND window, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    HDC dc = GetDC(nullptr);
    COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(nullptr, dc);
    return c;
}

// Probes one pixel per row at x = 1 and returns the client y positions that have exactly this
// colour.
std::vector<int> RowsOfColour(HWND window, COLORREF colour) {
    RECT r;
    GetClientRect(window, &r);
    std::vector<int> ys;
    for (int y = 0; y < r.bottom; y++)
        if (PixelOf(window, 1, y) == colour) ys.push_back(y);
    return ys;
}

// Sends WM_GETTEXT itself, since GetWindowText does not fetch the text of a control in another
// process. A window that does not answer in time gives an empty string instead of blocking the
// test.
std::string Text(HWND window) {
    // The text may change between the two messages: a copy that fills the buffer may have been
    // cut, so it is read again into a larger one.
    DWORD_PTR length = 0;
    SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length);
    std::string text(length + 64, '\0');
    for (;;) {
        DWORD_PTR copied = 0;
        SendMessageTimeoutA(window, WM_GETTEXT, text.size(),
                            reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 2000,
                            &copied);
        // The count excludes the ending zero: with a buffer of 74, a count of 73 may be a cut text
        // and is read again into 148, while 72 or less is complete. A timeout leaves the count at
        // 0 and ends the loop too.
        if (copied + 1 < text.size()) break;
        text.assign(text.size() * 2, '\0');
    }
    // Going through c_str() drops the zeros that pad the buffer after the text.
    return text.c_str();
}

// Loads the library, connects, then opens the request queue for output and the answer queue for
// input. A failure part way returns false and leaves what was opened to the destructor. The
// identity-context option is asked for at open because Ask may set a user on its puts.
bool OwnRequester::Open(const char* qm, const char* requestQueue, const char* answerQueue) {
    qm_ = qm;
    answerQueue_ = answerQueue;
    if (!lib_.Load("jxm.dll")) return false;
    JXLONG cc, rc;
    lib_.api.JXCONN(qm, &hconn_, &cc, &rc);
    if (cc == JXCC_FAILED) return false;
    out_ = OpenStandInQueue(lib_, hconn_, requestQueue,
                            JXOO_OUTPUT | JXOO_SET_IDENTITY_CONTEXT);
    in_ = OpenStandInQueue(lib_, hconn_, answerQueue, JXOO_INPUT_SHARED);
    return out_ != -1 && in_ != -1;
}

// A handle of -1 stands for one that was not opened, so this works after any partial Open. The
// queues are closed first because closing needs the connection.
OwnRequester::~OwnRequester() {
    JXLONG cc, rc;
    if (out_ != -1) lib_.api.JXCLOSE(hconn_, &out_, 0, &cc, &rc);
    if (in_ != -1) lib_.api.JXCLOSE(hconn_, &in_, 0, &cc, &rc);
    if (hconn_ != -1) lib_.api.JXDISC(&hconn_, &cc, &rc);
}

// Puts one request and gathers replies until OwnReplyLast accepts one, joining their texts with "
// / ". The wait applies to each reply, not to the whole exchange. If a get fails, the texts so far
// are returned with "<no reply" and the reason code, so a comparison shows what did arrive.
std::string OwnRequester::Ask(int32_t command, const std::vector<RequestParm>& parms,
                              DWORD waitMs) {
    std::string request = BuildOwnRequest(command, parms);
    JXMD md = RequestDescriptor(answerQueue_.c_str(), qm_.c_str());
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = JXPMO_NO_SYNCPOINT;
    if (!user_.empty()) {
        pmo.Options |= JXPMO_SET_IDENTITY_CONTEXT;
        // The field has a fixed length and no ending zero: it is blank-filled first, and a longer
        // user name is cut to fit.
        memset(md.UserIdentifier, ' ', sizeof(md.UserIdentifier));
        memcpy(md.UserIdentifier, user_.data(), std::min(user_.size(), sizeof(md.UserIdentifier)));
    }
    JXLONG cc, rc;
    lib_.api.JXPUT(hconn_, out_, &md, &pmo, static_cast<JXLONG>(request.size()), request.data(),
                   &cc, &rc);
    if (cc == JXCC_FAILED) return "put failed " + std::to_string(rc);
    std::string all;
    for (;;) {
        std::vector<char> reply(200000);
        // Descriptor and options start from their defaults in every round, so nothing the previous
        // get filled in carries over to the next one.
        JXMD got = JXMD_DEFAULT;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
        gmo.WaitInterval = static_cast<JXLONG>(waitMs);
        JXLONG length = 0;
        lib_.api.JXGET(hconn_, in_, &got, &gmo, static_cast<JXLONG>(reply.size()), reply.data(),
                       &length, &cc, &rc);
        if (cc == JXCC_FAILED) return all + " <no reply " + std::to_string(rc) + ">";
        if (!all.empty()) all += " / ";
        all += OwnReplyText(reply.data(), length);
        if (OwnReplyLast(reply.data(), length)) return all;
    }
}

namespace {
// The text is asked for only after the process id matches, so windows of other programs get no
// messages and cannot hold up the listing.
BOOL CALLBACK ListWindowsProc(HWND window, LPARAM lParam) {
    auto* a = reinterpret_cast<std::pair<DWORD, std::string>*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof(cls));
    if (pid == a->first)
        a->second += std::string(cls) + " '" + Text(window) + "'" +
                     (IsWindowVisible(window) ? " visible" : "") + "\n";
    return TRUE;
}
} // namespace

std::string ProcessWindows(DWORD pid) {
    std::pair<DWORD, std::string> a = {pid, ""};
    EnumWindows(ListWindowsProc, reinterpret_cast<LPARAM>(&a));
    return a.second;
}

// Posts command 1 to the dialog, then rereads the lines for up to two seconds before posting it
// again. The time limit is checked only between rounds, so a call can run about two seconds past
// it. The last lines read stay in the caller's vector even on failure, for use in a message. The
// unsigned tick difference stays right when the tick count wraps.
bool RefreshListUntil(DWORD pid, HWND dialog, std::vector<std::string>* lines,
                      const std::function<bool(const std::vector<std::string>&)>& condition,
                      DWORD ms) {
    RemoteLines remote(pid, dialog);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        PostMessageA(dialog, WM_COMMAND, 1, 0);
        if (winharness::PumpUntil(
                [&] {
                    *lines = remote.Lines();
                    return condition(*lines);
                },
                2000))
            return true;
    }
    return false;
}

// Empty cells in the middle are kept, but getline yields none after a final tab: "a\t\tb" gives
// three cells, "a\t" only one. Fields splits by hand for that reason, as its last cell may be
// empty.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '\t'))
        cells.push_back(cell);
    return cells;
}

// Enumeration callback that fills a caller's array of two handles: control 22 goes to the first,
// control 23 to the second. An entry without a matching control is not written, so the caller must
// clear the array beforehand.
BOOL CALLBACK FindFilterControls(HWND w, LPARAM found) {
    auto* f = reinterpret_cast<HWND*>(found);
    if (GetDlgCtrlID(w) == 22) f[0] = w;
    if (GetDlgCtrlID(w) == 23) f[1] = w;
    return TRUE;
}

// The text is sent, so it is in the field before the posted click can be handled. The click is
// posted to the parent in the form a real button uses, and the call returns without waiting for
// the filter to take effect.
void ApplyFilter(HWND field, HWND button, const std::string& text) {
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    PostMessageA(GetParent(field), WM_COMMAND, MAKEWPARAM(23, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// Takes the label from the dialog template's own field table. An unknown template, a parameter
// without a field and a field without a label all give an empty string.
std::string FieldLabel(const char* templateTitle, int32_t parameter) {
    PCFInitAllDataSizes();
    DialogTemplate* templ = PCFFindDefByTitle(templateTitle);
    if (!templ) return "";
    FieldEntry* f = PCFFindFieldDef(0, 0, templ->fields, parameter);
    return f && f->attribute && f->attribute->label ? f->attribute->label : "";
}

// Counts how often the program's application name occurs in the queue manager's dump. -1 means the
// dump failed, which differs from 0, no connection.
int TarvoConnections(JxtWinQmgr& qm) {
    std::string dump;
    if (!qm.Admin("dump", {}, &dump)) return -1;
    int n = 0;
    for (size_t at = 0; (at = dump.find("appl 'TARVO.exe'", at)) != std::string::npos; ++at)
        n++;
    return n;
}

// The pointer leads into this item's own children and is valid only while they are neither changed
// nor destroyed.
const RemoteItem* RemoteItem::Child(const std::string& name) const {
    for (const RemoteItem& c : children)
        if (c.text == name) return &c;
    return nullptr;
}

std::vector<std::string> RemoteItem::ChildTexts() const {
    std::vector<std::string> texts;
    for (const RemoteItem& c : children)
        texts.push_back(c.text);
    return texts;
}

// If the process cannot be opened or the memory not allocated, the buffer stays null; Read then
// gives an empty list and ItemParts false.
RemoteTree::RemoteTree(DWORD pid, HWND tree) : tree_(tree) {
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_)
        remote_ = VirtualAllocEx(process_, nullptr, REMOTE_SIZE, MEM_COMMIT, PAGE_READWRITE);
}

// The memory is released first, as that needs the process handle; MEM_RELEASE requires a size of
// 0.
RemoteTree::~RemoteTree() {
    if (remote_) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
}

// Copies a request record into the program, has the tree fill it there, and copies record and text
// back. The record crosses as plain bytes, so this process and the program must agree on its
// layout, pointer size included.
bool RemoteTree::Item(void* handle, RemoteItem* out) {
    TVITEMA item = {};
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_STATE;
    item.stateMask = TVIS_EXPANDED;
    item.hItem = static_cast<HTREEITEM>(handle);
    // An address in the program's memory, where the tree writes the text. It cannot be followed
    // from here, which is why the text is later taken from the local copy at the same offset.
    item.pszText = static_cast<char*>(remote_) + sizeof(TVITEMA);
    item.cchTextMax = REMOTE_TEXT;
    SIZE_T done = 0;
    if (!WriteProcessMemory(process_, remote_, &item, sizeof(item), &done)) return false;
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote_),
                             SMTO_ABORTIFHUNG, 5000, &result) ||
        !result)
        return false;
    char buffer[REMOTE_SIZE];
    if (!ReadProcessMemory(process_, remote_, buffer, sizeof(buffer), &done)) return false;
    memcpy(&item, buffer, sizeof(item));
    // Ends the text even if the tree used the whole space.
    buffer[REMOTE_SIZE - 1] = 0;
    out->text = buffer + sizeof(TVITEMA);
    out->image = item.iImage;
    out->expanded = (item.state & TVIS_EXPANDED) != 0;
    return true;
}

// Reads an item, then its children, then goes on to the next sibling. The root level is depth 0
// and children are followed from depths 0 to 3, so five levels are read at most. An item that
// cannot be read ends its level; the siblings before it are kept.
void RemoteTree::Walk(void* first, std::vector<RemoteItem>* out, int depth) {
    for (void* h = first; h;) {
        RemoteItem item;
        if (!Item(h, &item)) return;
        DWORD_PTR child = 0;
        SendMessageTimeoutA(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(h),
                            SMTO_ABORTIFHUNG, 5000, &child);
        if (child && depth < 4) Walk(reinterpret_cast<void*>(child), &item.children, depth + 1);
        out->push_back(item);
        DWORD_PTR next = 0;
        SendMessageTimeoutA(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h),
                            SMTO_ABORTIFHUNG, 5000, &next);
        h = reinterpret_cast<void*>(next);
    }
}

std::vector<RemoteItem> RemoteTree::Read() {
    std::vector<RemoteItem> items;
    if (!remote_) return items;
    DWORD_PTR root = 0;
    SendMessageTimeoutA(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0, SMTO_ABORTIFHUNG, 5000, &root);
    Walk(reinterpret_cast<void*>(root), &items, 0);
    return items;
}

// Works on a fresh copy of the tree, one level per path element. A name that is not there, or an
// empty path, gives an empty item. Among siblings of equal text the last is taken, whereas Handle
// stops at the first.
RemoteItem RemoteTree::Find(const std::vector<std::string>& path) {
    std::vector<RemoteItem> items = Read();
    const std::vector<RemoteItem>* level = &items;
    RemoteItem found;
    for (const std::string& name : path) {
        const RemoteItem* hit = nullptr;
        for (const RemoteItem& i : *level)
            if (i.text == name) hit = &i;
        if (!hit) return RemoteItem{};
        found = *hit;
        // Points into the list read above and not into the result, which the next round
        // overwrites.
        level = &hit->children;
    }
    return found;
}

// Walks the live tree by messages and returns the program's own item handle, which has meaning
// only in messages to that tree. An empty path, a missing name or an unreadable item gives null.
void* RemoteTree::Handle(const std::vector<std::string>& path) {
    DWORD_PTR h = 0;
    SendMessageTimeoutA(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0, SMTO_ABORTIFHUNG, 5000, &h);
    void* found = nullptr;
    for (size_t at = 0; at < path.size(); ++at) {
        while (h) {
            RemoteItem item;
            if (!Item(reinterpret_cast<void*>(h), &item)) return nullptr;
            if (item.text == path[at]) break;
            SendMessageTimeoutA(tree_, TVM_GETNEXTITEM, TVGN_NEXT, static_cast<LPARAM>(h),
                                SMTO_ABORTIFHUNG, 5000, &h);
        }
        if (!h) return nullptr;
        found = reinterpret_cast<void*>(h);
        // Children are asked for only if another name follows; after the last name the handle
        // found is the answer.
        if (at + 1 < path.size())
            SendMessageTimeoutA(tree_, TVM_GETNEXTITEM, TVGN_CHILD, static_cast<LPARAM>(h),
                                SMTO_ABORTIFHUNG, 5000, &h);
    }
    return found;
}

bool RemoteTree::Select(const std::vector<std::string>& path) {
    void* h = Handle(path);
    if (!h) return false;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(h),
                        SMTO_ABORTIFHUNG, 5000, &result);
    return result != 0;
}

std::string RemoteTree::SelectedText() {
    DWORD_PTR h = 0;
    SendMessageTimeoutA(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0, SMTO_ABORTIFHUNG, 5000, &h);
    RemoteItem item;
    if (!h || !Item(reinterpret_cast<void*>(h), &item)) return "";
    return item.text;
}

// The title must hold "/" and the kind, followed by the end, a blank or a colon. In "QM1/Queue
// List" the kind "Queue List" matches, and so does "Queue", as a blank follows it; "Queue Li" does
// not. Only the first occurrence is looked at.
bool IsProgramDialog(HWND window, DWORD pid, const std::string& kind) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof(cls));
    std::string title = Text(window);
    size_t at = title.find("/" + kind);
    size_t end = at + 1 + kind.size();
    bool named =
        at != std::string::npos && (end == title.size() || title[end] == ' ' || title[end] == ':');
    return owner == pid && strcmp(cls, "TARVO_COMMAND") == 0 && IsWindowVisible(window) && named;
}

namespace {

struct DialogFindArgs {
    DWORD pid;
    std::string prefix;
    HWND found;
};

BOOL CALLBACK FindDialogProc(HWND window, LPARAM lParam) {
    auto* a = reinterpret_cast<DialogFindArgs*>(lParam);
    if (!IsProgramDialog(window, a->pid, a->prefix)) return TRUE;
    a->found = window;
    return FALSE;
}

} // namespace

// Gives the first match in enumeration order, or null; ProgramDialogs collects all of them when
// several dialogs of one kind may be open.
HWND FindDialog(DWORD pid, const std::string& kind) {
    DialogFindArgs a = {pid, kind, nullptr};
    EnumWindows(FindDialogProc, reinterpret_cast<LPARAM>(&a));
    return a.found;
}

namespace {

struct DialogsCollection {
    DWORD pid;
    std::string kind;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectDialogProc(HWND window, LPARAM lParam) {
    auto* c = reinterpret_cast<DialogsCollection*>(lParam);
    if (IsProgramDialog(window, c->pid, c->kind)) c->found.push_back(window);
    return TRUE;
}

} // namespace

std::vector<HWND> ProgramDialogs(DWORD pid, const std::string& kind) {
    DialogsCollection c = {pid, kind, {}};
    EnumWindows(CollectDialogProc, reinterpret_cast<LPARAM>(&c));
    return c.found;
}

// Builds a request whose replies go to the given queue. The two names are fixed fields of 48
// characters, filled with blanks and without an ending zero, so neither name may be longer than
// 48.
JXMD RequestDescriptor(const char* replyQueue, const char* replyQm) {
    JXMD md = JXMD_DEFAULT;
    md.MsgType = JXMT_REQUEST;
    memcpy(md.Format, JXFMT_ADMIN, 8);
    memset(md.ReplyToQ, ' ', 48);
    memcpy(md.ReplyToQ, replyQueue, strlen(replyQueue));
    memset(md.ReplyToQMgr, ' ', 48);
    memcpy(md.ReplyToQMgr, replyQm, strlen(replyQm));
    return md;
}

// Returns -1 when the open fails; a completion code that is only a warning still yields the
// handle. The name must fit the 48 blank-filled characters.
JXHOBJ OpenStandInQueue(const JxtLibrary& lib, JXHCONN hconn, const char* name, JXLONG options) {
    JXOD od = JXOD_DEFAULT;
    memset(od.ObjectName, ' ', 48);
    memcpy(od.ObjectName, name, strlen(name));
    JXHOBJ hobj = -1;
    JXLONG cc, rc;
    lib.api.JXOPEN(hconn, &od, options, &hobj, &cc, &rc);
    return cc == JXCC_FAILED ? -1 : hobj;
}

// Reads the field pane line by line and splits each at its tabs, keeping empty cells, the last one
// included.
std::vector<FieldLine> Fields(HWND fields) {
    DWORD pid = 0;
    GetWindowThreadProcessId(fields, &pid);
    RemoteLines remote(pid, fields, GET_FIELD_LINE);
    std::vector<FieldLine> rows;
    for (const std::string& l : remote.Lines()) {
        std::vector<std::string> cells;
        for (size_t at = 0;;) {
            size_t tab = l.find('\t', at);
            cells.push_back(l.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        // A line with fewer cells gets empty ones, so the three indexes below are valid for any
        // line.
        cells.resize(3);
        rows.push_back({cells[0], cells[1], cells[2]});
    }
    return rows;
}

// A missing label gives a text that names it, so a failed comparison tells a missing field from an
// empty one.
std::string FieldValue(HWND fields, const std::string& label) {
    for (const auto& row : Fields(fields))
        if (row.label == label) return row.value;
    return "<no field " + label + ">";
}

// Line -1 is answered with six numbers about the pane's state instead of a field's text. If the
// line cannot be read, the result stays as it was constructed.
FieldsGeometry Geometry(HWND fields) {
    DWORD pid = 0;
    GetWindowThreadProcessId(fields, &pid);
    RemoteLines remote(pid, fields, GET_FIELD_LINE);
    std::string text;
    FieldsGeometry g;
    if (remote.Line(-1, &text))
        sscanf(text.c_str(), "%d %d %d %d %d %d", &g.lines, &g.first, &g.active, &g.row,
               &g.labelColumn, &g.widestLabel);
    return g;
}

int FieldLineOf(HWND fields, const std::string& label) {
    std::vector<FieldLine> rows = Fields(fields);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].label == label) return static_cast<int>(i);
    return -1;
}

// Scrolls the line into view, clicks on it and waits until the pane reports it as active. The
// assertions return from this function only, so a caller has to check for a fatal failure before
// it goes on.
void ActivateField(HWND fields, const std::string& label, DWORD ms) {
    int line = FieldLineOf(fields, label);
    ASSERT_GE(line, 0) << label;
    FieldsGeometry g = Geometry(fields);
    RECT r;
    GetClientRect(fields, &r);
    int visible = g.row > 0 ? r.bottom / g.row : 1;
    // The scroll message is sent, so the geometry read after it already shows the new first line.
    // The limit of 200 steps ends the loop if the pane stops scrolling.
    for (int i = 0; i < 200 && (line < g.first || line >= g.first + visible); ++i) {
        SendMessageA(fields, WM_VSCROLL, line < g.first ? SB_LINEUP : SB_LINEDOWN, 0);
        g = Geometry(fields);
    }
    int y = (line - g.first) * g.row + g.row / 2;
    PostMessageA(fields, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, y));
    ASSERT_TRUE(winharness::PumpUntil([&] { return Geometry(fields).active == line; }, ms))
        << label << " line " << line << " active " << Geometry(fields).active << " marks '"
        << Fields(fields)[static_cast<size_t>(line)].marks << "' first " << g.first << " row "
        << g.row << " y " << y << " status '" << Text(GetDlgItem(GetParent(fields), 17)) << "'";
}

// Tries the three editor controls in this order and takes the first visible one, as an editor may
// exist while hidden. Null means that no field is being edited.
HWND FieldEditor(HWND fields) {
    for (int id : {20, 21, 27}) {
        HWND e = GetDlgItem(fields, id);
        if (e && IsWindowVisible(e)) return e;
    }
    return nullptr;
}

// Replaces the editor's whole text without any key strokes, so a field must have been activated
// first.
void TypeIntoField(HWND fields, const std::string& text) {
    HWND editor = FieldEditor(fields);
    ASSERT_NE(editor, nullptr);
    SendMessageA(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Returns the tree's hit flags for a client point and sets the item there. On failure the flags
// are 0 and the item null, which reads as a miss.
UINT RemoteTree::HitTest(POINT at, void** item) {
    TVHITTESTINFO hit = {};
    hit.pt = at;
    SIZE_T done = 0;
    DWORD_PTR result = 0;
    *item = nullptr;
    if (!WriteProcessMemory(process_, remote_, &hit, sizeof(hit), &done) ||
        !SendMessageTimeoutA(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(remote_),
                             SMTO_ABORTIFHUNG, 5000, &result) ||
        !ReadProcessMemory(process_, remote_, &hit, sizeof(hit), &done))
        return 0;
    *item = hit.hItem;
    return hit.flags;
}

bool RemoteTree::ItemParts(const std::vector<std::string>& path, Parts* out) {
    void* handle = Handle(path);
    if (!handle || !remote_) return false;
    // TVM_GETITEMRECT takes the item in the rectangle it fills: the label's rectangle here.
    RECT r = {};
    // The message expects the item's handle in the first bytes of the rectangle, which it then
    // overwrites with the result.
    memcpy(&r, &handle, sizeof(handle));
    SIZE_T done = 0;
    DWORD_PTR shown = 0;
    if (!WriteProcessMemory(process_, remote_, &r, sizeof(r), &done) ||
        !SendMessageTimeoutA(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(remote_),
                             SMTO_ABORTIFHUNG, 5000, &shown) ||
        !shown || !ReadProcessMemory(process_, remote_, &r, sizeof(r), &done))
        return false;
    // All three points lie on the middle line of the label: its centre, 12 pixels to the right of
    // its end, and the expand button.
    int y = (r.top + r.bottom) / 2;
    out->label = {(r.left + r.right) / 2, y};
    out->right = {r.right + 12, y};
    void* hit = nullptr;
    // The button's place is not reported by the tree, so each x to the left of the label is tested
    // until one hits the button of this very item. An item without a button gives false, although
    // label and right are already set.
    for (int x = 0; x < r.left; ++x) {
        if ((HitTest({x, y}, &hit) & TVHT_ONITEMBUTTON) && hit == handle) {
            out->button = {x + 2, y};
            // The point is moved two pixels in from the button's edge and tested again, so a click
            // there is known to hit it.
            return (HitTest(out->button, &hit) & TVHT_ONITEMBUTTON) && hit == handle;
        }
    }
    return false;
}

// GetFocus would tell only about the calling thread, so the window's own thread is asked. A thread
// id of 0, from a window that is gone, is ruled out because GetGUIThreadInfo would take it as the
// foreground thread.
HWND ProgramFocus(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    return thread && GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// Each round either asks for the foreground or checks the focus. After asking it reports "not
// yet", since the switch may be refused or come later, and the next round looks again. The focus
// may be on the window itself or on any control inside it.
bool FocusForKeys(HWND window, DWORD ms) {
    HWND top = GetAncestor(window, GA_ROOT);
    return winharness::PumpUntil(
        [&] {
            if (GetForegroundWindow() != top) {
                SetForegroundWindow(top);
                return false;
            }
            HWND focus = ProgramFocus(window);
            return focus && (focus == window || IsChild(window, focus));
        },
        ms);
}

namespace {
void PtKey(WORD key, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    // These keys exist twice on a keyboard; without the extended flag they would arrive as those
    // of the numeric keypad.
    if (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT || key == VK_HOME ||
        key == VK_END || key == VK_PRIOR || key == VK_NEXT || key == VK_DELETE)
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    SendInput(1, &input, sizeof(input));
}
} // namespace

// Modifiers go down in the given order and up in reverse. Control and Shift with A gives: Control
// down, Shift down, A down, A up, Shift up, Control up. None stays pressed for the next test.
void PressKey(WORD key, std::initializer_list<WORD> modifiers) {
    for (WORD m : modifiers)
        PtKey(m, false);
    PtKey(key, false);
    PtKey(key, true);
    for (auto m = modifiers.end(); m != modifiers.begin();)
        PtKey(*--m, true);
}

void MouseAt(POINT screen, std::initializer_list<DWORD> buttons) {
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT at = {};
    at.type = INPUT_MOUSE;
    // Absolute positions run from 0 to 65535 across the screen. On a width of 1024, x = 512 gives
    // (33553920 + 511) / 1023 = 32800 and x = 1023 gives 65535; adding half the divisor rounds to
    // the nearest value.
    at.mi.dx = static_cast<LONG>((screen.x * 65535LL + (width - 1) / 2) / (width - 1));
    at.mi.dy = static_cast<LONG>((screen.y * 65535LL + (height - 1) / 2) / (height - 1));
    at.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    // The first event only moves; each further one repeats the position and adds one button
    // action, so press and release make three events. Sent in one call, they are not mixed with
    // other input.
    std::vector<INPUT> input(1 + buttons.size(), at);
    size_t i = 1;
    for (DWORD button : buttons)
        input[i++].mi.dwFlags |= button;
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

// Looks each character up in the current keyboard layout: the low byte is the key, bit 0 of the
// high byte means Shift. "A" becomes Shift with the A key, "a" the key alone. A character the
// layout has no key for is left out.
void TypeKeys(const std::string& text) {
    for (char c : text) {
        SHORT scan = VkKeyScanA(c);
        if (scan == -1) continue;
        WORD key = LOBYTE(scan);
        if (HIBYTE(scan) & 1)
            PressKey(key, {VK_SHIFT});
        else
            PressKey(key);
    }
}

::testing::AssertionResult RunQmCtl(JxtWinQmgr& qm, const std::string& arguments) {
    std::string error;
    // The tool's path and the data directory are quoted for the shell here; the arguments are
    // passed as they are, so callers quote their own.
    bool ok = JxtRunUnixCommandToEnd(
        "'" + std::string(JXT_JXQMCTL) + "' --datadir '" + qm.UnixDir() + "' " + arguments, &error);
    return ::testing::AssertionResult(ok) << error;
}

// The text is placed between single quotes on a shell command line, so it must not contain one
// itself.
void PutMessage(JxtWinQmgr& qm, const std::string& queue, const std::string& text) {
    ASSERT_TRUE(RunQmCtl(qm, "put QM1 " + queue + " --text '" + text + "' --format JXSTR"));
}

// Listens on the loopback address but accepts nothing: the system completes a client's connection
// from the backlog, and the client then gets no answer. Port 0 lets the system choose a free port,
// which getsockname reports afterwards.
SilentListener::SilentListener() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    listener_ = static_cast<uintptr_t>(s);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && listen(s, 4) == 0) {
        int size = sizeof(a);
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
    }
}

SilentListener::~SilentListener() {
    Close();
    WSACleanup();
}

// May be called early and again from the destructor: the invalid value marks the socket as closed.
// The destructor closes before WSACleanup, as the socket belongs to that startup.
void SilentListener::Close() {
    if (static_cast<SOCKET>(listener_) != INVALID_SOCKET)
        closesocket(static_cast<SOCKET>(listener_));
    listener_ = static_cast<uintptr_t>(INVALID_SOCKET);
}

// Collects the names between "KIND(" and the next ")" in the answer, sorted and without
// duplicates. For the kind QLOCAL, "QLOCAL(PAY.IN)" gives PAY.IN. A failed command is recorded as
// a test failure, but the answer is still searched.
std::set<std::string> HeldObjects(JxtWinQmgr& qm, const std::string& kind) {
    std::string answer;
    EXPECT_TRUE(qm.Admin("script", {"DISPLAY " + kind + "(*)"}, &answer)) << answer;
    std::set<std::string> names;
    std::string key = kind + "(";
    for (size_t at = 0; (at = answer.find(key, at)) != std::string::npos;) {
        at += key.size();
        size_t end = answer.find(')', at);
        if (end == std::string::npos) break;
        std::string name = answer.substr(at, end - at);
        // A "*" is the pattern of the display command, not the name of an object.
        if (name != "*") names.insert(name);
    }
    return names;
}
