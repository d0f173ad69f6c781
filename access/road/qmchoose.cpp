// The "Choose Queue Manager" box: an editable list of the locations' queue manager names,
// asked at most once per operator action.
#include "qaccess.h"

#include "cs.h"
#include "dyndlg.h"
#include "location.h"
#include "accesshooks.h"
#include "dlgrecord.h"
#include "winutil.h"

#include <cstdio>
#include <cstring>

namespace {

// Control id that ties the combo row in QMCRows to QMCCombo and to the notifications handled in
// QMCOnCommand.
constexpr int QMC_NAME_FIELD = 200;

DDFieldDef QMCRows[] = {
    {STATIC, 0, "Queue Manager", 0, nullptr, 0, 0, 0, 0, 0},
    {COMBOBOX | DDF_NEWLINE | DDF_FILL, QMC_NAME_FIELD, "", 40, nullptr, 0, 0, 0, 0, 0},
    {BUTTON | DDF_NEWLINE | DDF_XRIGHT, IDOK, "OK", 0, nullptr, BS_DEFPUSHBUTTON, 0, 0, 0, 0},
    {BUTTON | DDF_XRIGHT, IDCANCEL, "Cancel", 0, nullptr, 0, 0, 0, 0, 0},
    {0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
};

// What the box remembers between openings.
struct QMCState {
    bool asked;          // the box was opened at least once
    int32_t actionCount; // UserActionCount at the last opening
    int answer;          // 1 when that opening chose a name
    char name[OHC_NAME]; // the name chosen last
    int width, height;   // the box's size, in pixels
};
// Lives as long as the program, so a later opening starts with the last name and size.
QMCState QMCLast = {false, 0, 0, "", 0, 0};

// The default size: 60 average characters of the main window's font by 7 lines.
void QMCDefaultSize() {
    HFONT font = DialogFont;
    if (!font && MainWindow)
        font = reinterpret_cast<HFONT>(SendMessageA(MainWindow, WM_GETFONT, 0, 0));
    // WM_GETFONT gives null for a window that uses the system font, so a stock font is the last
    // resort.
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics;
    if (!GetTextMetricsA(dc, &metrics)) memset(&metrics, 0, sizeof(metrics));
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // With an average width of 6, an ascent of 11 and a descent of 2 this gives 360 by 91 pixels.
    QMCLast.width = 60 * metrics.tmAveCharWidth;
    QMCLast.height = 7 * (metrics.tmAscent + metrics.tmDescent);
}

HWND QMCCombo(HWND box) {
    return GetDlgItem(box, QMC_NAME_FIELD);
}

// OK is enabled only while there is a name. At CBN_SELCHANGE the edit field still holds the old
// text, so the selected list item is measured instead.
void QMCUpdateOk(HWND box, bool selectionChanged) {
    HWND combo = QMCCombo(box);
    bool any;
    if (selectionChanged) {
        LRESULT item = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        any = item != CB_ERR && SendMessageA(combo, CB_GETLBTEXTLEN, item, 0) > 0;
    } else {
        any = GetWindowTextLengthA(combo) > 0;
    }
    EnableWindow(GetDlgItem(box, IDOK), any);
}

void QMCOnInit(HWND box) {
    HWND combo = QMCCombo(box);
    const char* previous = "";
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        const char* qmName = reinterpret_cast<Location*>(n)->qmName;
        // Compares with the last name added only, so a name is listed once just when its locations
        // are neighbours in the tree.
        if (strcmp(qmName, previous) == 0) continue; // locations of one queue manager
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(qmName));
        previous = qmName;
    }
    // Leaves room for the terminating zero in the OHC_NAME buffers.
    SendMessageA(combo, CB_LIMITTEXT, OHC_NAME - 1, 0);
    SetWindowTextA(combo, QMCLast.name);
    if (DDInstance* inst = DDFindDialog(box))
        if (DialogFont) DDSetFont(inst, DialogFont);
    SetWindowTextA(box, "Choose Queue Manager");
    PositionAtCursor(QMCLast.height, QMCLast.width, box);
    // Comes after the remembered name is filled in, so that OK starts enabled when there is one.
    QMCUpdateOk(box, false);
}

INT_PTR QMCOnCommand(HWND box, WPARAM wParam) {
    int id = LOWORD(wParam);
    int code = HIWORD(wParam);
    if (id == QMC_NAME_FIELD) {
        if (code == CBN_EDITCHANGE) QMCUpdateOk(box, false);
        if (code == CBN_SELCHANGE) QMCUpdateOk(box, true);
        return TRUE;
    }
    if (id == IDOK) {
        char name[OHC_NAME] = "";
        GetWindowTextA(QMCCombo(box), name, sizeof(name));
        // The box stays open on an empty name, since Enter can send IDOK while the button is
        // disabled.
        if (!name[0]) return TRUE;
        // Stored before the box ends, because ChooseQueueManager copies the name from QMCLast
        // afterwards.
        memcpy(QMCLast.name, name, sizeof(name));
        EndDialog(box, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(box, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

void QMCOnSize(HWND box) {
    RECT r;
    // Sizes set before the box is shown are passed over; otherwise they would replace the
    // remembered one.
    if (IsWindowVisible(box) && GetWindowRect(box, &r)) {
        QMCLast.width = r.right - r.left;
        QMCLast.height = r.bottom - r.top;
    }
}

INT_PTR CALLBACK ChooseQmDlgProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        QMCOnInit(box);
        return TRUE;
    case WM_COMMAND:
        return QMCOnCommand(box, wParam);
    case WM_SIZE:
        QMCOnSize(box);
        return FALSE;
    case WM_CLOSE:
        EndDialog(box, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// Returns 1 with the name copied, or 0 with name left untouched. The caller's buffer must hold
// OHC_NAME bytes, as the whole field is copied.
int ChooseQueueManager(HWND parent, char* name) {
    // The asked flag is needed because the stored count starts at 0 and could equal
    // UserActionCount before any opening. A cancel is remembered too: a second call in the same
    // action returns 0 without a box.
    if (QMCLast.asked && UserActionCount == QMCLast.actionCount) {
        // Asked already for this action: the same answer again.
        if (QMCLast.answer) memcpy(name, QMCLast.name, OHC_NAME);
        return QMCLast.answer;
    }
    if (!QMCLast.asked) QMCDefaultSize();
    QMCLast.asked = true;
    QMCLast.actionCount = UserActionCount;
    INT_PTR result = DDCommandDialog(QMCRows, parent, ChooseQmDlgProc);
    QMCLast.answer = result == IDOK ? 1 : 0;
    if (QMCLast.answer) memcpy(name, QMCLast.name, OHC_NAME);
    return QMCLast.answer;
}
