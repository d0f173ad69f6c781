// The cell routines of the result lines: each draws its object's picture from what the line
// holds (copies made when the line was built), and a click finds the object again by its key
// (the queue manager name, '/', the name) and opens the object's list for it, as the
// location's authorities allow. No line points at a location or a cache entry.
#include <cstdio>
#include <cstring>
#include <string>

#include "caption.h"
#include "dlghooks.h"
#include "locinfo.h"
#include "nethooks.h"
#include "netint.h"
#include "netres.h"
#include "csprofile.h"
#include "csmessages.h"

namespace {

// The pictures, loaded once (GUI thread) and kept for the program's life.
HBITMAP NetcBitmap(int id) {
    struct Loaded {
        int id;
        HBITMAP bitmap;
    };
    static Loaded loaded[64];
    static int count = 0;
    for (int i = 0; i < count; ++i)
        if (loaded[i].id == id) return loaded[i].bitmap;
    HBITMAP b = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
    if (count < 64) loaded[count++] = {id, b};
    return b;
}

void NetcDraw(CntControl* control, int id) {
    if (control->dc) NetDrawPicture(control->dc, control->cellRect, NetcBitmap(id));
}

// The text that names the field's object: its own (a reference or a heading's name), or that
// of the first text after an icon (the line's key or the reference).
std::string NetcReference(CntField* field) {
    CntField* text = field;
    while (text->type != CNT_FIELD_TEXT) {
        if (text->type == CNT_FIELD_END) return "";
        text = CntNextField(text);
    }
    std::string s(CntFieldText(text), static_cast<size_t>(CntTextLength(text)));
    size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first);
}

uint32_t NetcInfo(CntField* field) {
    return field->type == CNT_FIELD_TEXT ? field->value : field->value2;
}

// The queue manager of a reference: its first qmLength characters.
std::string NetcQmName(const std::string& reference, size_t qmLength) {
    return reference.substr(0, qmLength < reference.size() ? qmLength : reference.size());
}

// The object's name: what follows the queue manager name and its '/' (a name may hold '/').
std::string NetcObjectName(const std::string& reference, size_t qmLength) {
    if (reference.size() <= qmLength + 1 || reference[qmLength] != '/') return "";
    return reference.substr(qmLength + 1);
}

Location* NetcLocation(CntField* field) {
    std::string reference = NetcReference(field);
    std::string qm = NetcQmName(reference, NetIconQmLength(NetcInfo(field)));
    return qm.empty() ? nullptr : FindQueueManager(qm.c_str());
}

// VerifyOpenItemList: the list of the object's kind for its location, filled with its name.
void VerifyOpenItemList(CntField* field) {
    uint32_t info = NetcInfo(field);
    std::string reference = NetcReference(field);
    size_t qmLength = NetIconQmLength(info);
    std::string name = NetcObjectName(reference, qmLength);
    Location* l = name.empty() ? nullptr : FindQueueManager(NetcQmName(reference, qmLength).c_str());
    if (!l) return;
    switch (NetIconKind(info)) {
    case NOK_QUEUE: {
        DialogFieldValue fields[] = {{2016, name.c_str()}, {20, "Cluster"}};
        NetShell.openFilledDialog(l, 534, fields, (info & NOF_CLUSTER_QUEUE) ? 2 : 1);
        break;
    }
    case NOK_CHANNEL:
    case NOK_CLIENT_CHANNEL:
        if (info & NOF_CLUSTER_CHANNEL) {
            DialogFieldValue fields[] = {{2031, "*"}, {3501, name.c_str()}};
            NetShell.openFilledDialog(l, 574, fields, 2);
        } else {
            DialogFieldValue fields[] = {{3501, name.c_str()}};
            NetShell.openFilledDialog(l, 536, fields, 1);
        }
        break;
    case NOK_NAMELIST: {
        DialogFieldValue fields[] = {{2010, name.c_str()}};
        NetShell.openFilledDialog(l, 576, fields, 1);
        break;
    }
    case NOK_PROCESS: {
        DialogFieldValue fields[] = {{2012, name.c_str()}};
        NetShell.openFilledDialog(l, 539, fields, 1);
        break;
    }
    case NOK_TOPIC: {
        DialogFieldValue fields[] = {{2092, name.c_str()}};
        NetShell.openFilledDialog(l, 770, fields, 1);
        break;
    }
    default:
        break;
    }
}

// The image an icon field keeps (text fields draw nothing of their own).
int NetcImage(CntField* field) {
    return field->type == CNT_FIELD_TEXT ? -1 : static_cast<int>(field->value);
}

int NetcObjectCell(UINT code, CntField* field, CntControl* control) {
    if (code == UM_CNT_DRAW) {
        int image = NetcImage(field);
        if (image >= 0) NetcDraw(control, RES_VIEW_IMAGE_FIRST + image);
    } else if (code == UM_CNT_CLICK) {
        VerifyOpenItemList(field);
    }
    return 0;
}

} // namespace

int NetQueueImage(const NetQueue* q) {
    int32_t depth = (q->queueType == NETQT_LOCAL) ? q->part.local.depthLevel : 0;
    return NetShell.queueIconIndex(q->queueType, q->flags, depth);
}

int NetChannelImage(const NetChannel* c) {
    return NetShell.channelIconIndex(c->data.channelType, c->data.status);
}

int NetNamelistImage(const NetNamelist* nl) {
    return NetShell.namelistIconIndex(nl->nameCount);
}

int NetObjectIconProc(HWND, UINT code, CntField* field, CntControl* control) {
    if (code == UM_CNT_DRAW) {
        if (field->type == CNT_FIELD_TEXT) return 0;
        Location* l = NetcLocation(field);
        if (l)
            NetcDraw(control,
                     RES_VIEW_IMAGE_FIRST + NetShell.locationIconClass(l, AppOptions.settings));
    } else if (code == UM_CNT_CLICK) {
        Location* l = NetcLocation(field);
        if (!l) return 0;
        DialogFieldValue fields[] = {{2015, l->qmName}};
        NetShell.openFilledDialog(l, 542, fields, 1);
    }
    return 0;
}

int QMStatusIconProc(HWND, UINT code, CntField* field, CntControl* control) {
    Location* l = NetcLocation(field);
    if (!l) return 0;
    if (code == UM_CNT_DRAW) {
        uint32_t state = l->infoState;
        int id = NET_BMP_QM_CURRENT;
        if (state & 0xEF)
            id = NET_BMP_QM_ASKED;
        else if (!(state & 0xEF0000))
            id = NET_BMP_QM_NONE;
        else if (Profile.objo > 0 && CheckTime - l->infoTime > Profile.objo)
            id = NET_BMP_QM_OVERDUE;
        NetcDraw(control, id);
    } else if (code == UM_CNT_CLICK) {
        RefreshLocationInfo(l, 7, 1);
    }
    return 0;
}

int VerifyKindIconProc(HWND, UINT code, CntField* field, CntControl* control) {
    return NetcObjectCell(code, field, control);
}
int VerifyTypeIconProc(HWND, UINT code, CntField* field, CntControl* control) {
    return NetcObjectCell(code, field, control);
}
int VerifyStateIconProc(HWND, UINT code, CntField* field, CntControl* control) {
    return NetcObjectCell(code, field, control);
}
int VerifyAltIconProc(HWND, UINT code, CntField* field, CntControl* control) {
    return NetcObjectCell(code, field, control);
}
int VerifyFixedIconProc(HWND, UINT code, CntField* field, CntControl* control) {
    return NetcObjectCell(code, field, control);
}

int ProblemIconProc(HWND, UINT code, CntField* field, CntControl* control) {
    if (code != UM_CNT_DRAW) return 0;
    int index = static_cast<int>(field->value) - NET_PROBLEM_FIRST;
    if (index < 0 || index >= NET_PROBLEM_COUNT) return 0;
    int severity = ProblemTable[index].severity;
    NetcDraw(control, severity == 2 ? NET_BMP_ERROR : severity == 1 ? NET_BMP_WARNING : NET_BMP_INFO);
    return 0;
}

void NetDrawPicture(HDC dc, const RECT& r, HBITMAP picture, int width, int height) {
    if (!picture || !dc) return;
    HDC source = CreateCompatibleDC(dc);
    if (!source) return;
    HGDIOBJ old = SelectObject(source, picture);
    BITMAP info = {};
    GetObjectA(picture, sizeof(info), &info);
    DrawTransparentBitmap(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source,
                          width > 0 ? width : info.bmWidth, height > 0 ? height : info.bmHeight,
                          GetPixel(source, 0, 0));
    SelectObject(source, old);
    DeleteDC(source);
}

HBITMAP NetBitmap(int id) {
    return NetcBitmap(id);
}
