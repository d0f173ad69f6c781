// Private to the dialog engine: what its creation, layout, control and access files share.
#pragma once

#include "dyndlg.h"

// The type of a record or row without its layout flags.
inline uint32_t DDTypeOf(uint32_t typeWord) {
    return typeWord & DD_TYPE_MASK;
}
inline uint32_t DDTypeOf(const DDField* r) {
    return r->type & DD_TYPE_MASK;
}

// System values read once by the first DDCreate and kept for every dialog.
struct DDSystemValues {
    bool read;
    int vScrollWidth;  // width of a vertical scroll bar
    int hScrollHeight; // height of a horizontal scroll bar
    COLORREF buttonFace;
    HBRUSH buttonFaceBrush;
};
extern DDSystemValues DDSystem;
void DDReadSystemValues();

// The live-dialog registry, kept without gaps.
struct DDRegistryEntry {
    HWND window;
    DDInstance* instance;
};
extern DDRegistryEntry DDInstanceRegistry[DD_MAX_DIALOGS];

// Window words of the engine's own classes.
constexpr int DD_WORD_INSTANCE = 0;
constexpr int DD_WORD_RECORD = 4;
// Registers "DDGROUPBOX", "DDSPANE", "DDTWISTY" or "DDSEPARATOR" once; false on failure.
bool DDRegisterEngineClass(uint32_t type);

// The instance and record of a window of an engine class, or of a subclassed control.
DDInstance* DDEngineInstance(HWND hwnd);
DDField* DDEngineRecord(HWND hwnd);
DDField* DDControlRecord(HWND hwnd);
// The record a control keeps as user data, when it belongs to the instance.
DDField* DDOwnRecord(DDInstance* inst, HWND control);

// The host window of an instance.
inline HWND DDHost(DDInstance* inst) {
    return inst->record0.hwnd;
}
// The inner content node of a group box or pane (its first child).
inline DDField* DDInner(DDField* r) {
    return r->child;
}

// The subclass procedure a type's windows get, or null (and the combo box special case).
WNDPROC DDSubclassFor(uint32_t type);
// Puts a subclass procedure on a window, keeping the class's previous procedure.
void DDSubclass(HWND hwnd, WNDPROC proc);

// The seven WM_CTLCOLOR* messages.
inline bool DDIsColourMessage(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}
// Fills a window's client area with the record's brush for WM_ERASEBKGND, when it has one.
bool DDEraseWithBrush(HWND hwnd, WPARAM dc, const DDField* r, LRESULT* result);
// Colours for a WM_CTLCOLOR* message from a control: sets the device context's colours from
// the control's record; true with the brush when the record has one.
bool DDControlColours(DDInstance* inst, WPARAM dc, LPARAM control, LRESULT* result);
// Forwards a message to the host window of the instance and returns its answer.
LRESULT DDForwardToHost(DDInstance* inst, UINT message, WPARAM wParam, LPARAM lParam);

// Fills a client update area with the record's brush, or the button face.
void DDFillBackground(HDC dc, const RECT* area, const DDField* r);

// The window of the record's window parent, that is the window its own window lives in.
DDField* DDWindowParentRecord(DDField* r);

// Lays the content of a scrolling pane out at the pane's client size.
void DDLayoutPaneContent(DDInstance* inst, DDField* pane);
// Re-places the windows of a pane's (or the host's) content after a scroll.
void DDPlaceScrolled(DDInstance* inst, DDField* owner);
// Lays the whole dialog out again at its current size.
void DDRelayout(DDInstance* inst);
// Hides the windows of a record's descendants (not the content of scrolling panes).
void DDHideDescendants(DDField* r);
// Whether the type is one whose records hold children.
bool DDIsContainer(uint32_t type);
// Collapses a twisty's whole run, inner twisties' runs included.
void DDCollapseTwistyRun(DDField* twisty);
// Paints a titled group box: background, frame in its edge style, title.
void DDPaintGroupBox(DDInstance* inst, DDField* r, HDC dc, const RECT* area);

// An arrow step of a dialog's or pane's scroll bar moves a line of fields (an edit line down,
// an average character across) rather than one pixel: a line request comes back as the
// request to move to that position; other requests come back unchanged.
WPARAM DDLineStep(const DDInstance* inst, const ScrollState& axis, UINT message, WPARAM wParam);
// The gap a label, check box or radio button keeps after itself (half an average character).
int DDLabelGap(const DDInstance* inst);
