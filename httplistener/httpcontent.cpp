// The content of a web dialog's page (GUI thread): its list as an HTML table whose object
// cells link to the objects' own pages (a queue also to the browse of its messages), or its
// detail as a table of fields and values with the text of its data pane. Every text is
// escaped for HTML and every part of a link percent-encoded.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datapane.h"
#include "export.h"
#include "fields.h"
#include "httpcontent.h"
#include "httpcore.h"
#include "listarea.h"
#include "listcols.h"
#include "listctl.h"
#include "listpaint.h"
#include "location.h"
#include "pcfdlg.h"
#include "pcfrec.h"
#include "pcftab.h"

namespace {

// Parameters whose columns link by what the row holds.
constexpr int32_t HTTP_PARM_POSITION = 10033;      // a message's position, a console entry's id
constexpr int32_t HTTP_PARM_QM_NAME = 2015;        // the row's queue manager
constexpr int32_t HTTP_PARM_REMOTE_QM = 2017;      // a remote queue's queue manager
constexpr int32_t HTTP_PARM_REMOTE_QUEUE = 2018;   // a remote queue's name there
constexpr int32_t HTTP_PARM_OBJECT_NAME = 10090;   // a name of the kind the row's type says
constexpr int32_t HTTP_PARM_OBJECT_TYPE = 10064;

// The page an object of a link type opens (the link type is the attribute's recent-values
// list: the kind of name it holds); null for a type that does not link.
struct HttpLinkKind {
    int type;
    const char* page;
};
constexpr HttpLinkKind HttpLinkKinds[] = {
    {1, "queue"},    {19, "queue"}, {20, "queue"}, {2, "process"}, {3, "channel"},
    {4, "namelist"}, {5, "stgclass"}, {7, "qmgr"}, {9, "listener"}, {14, "cfstruct"},
    {15, "topic"},   {16, "sub"},   {18, "conn"},
};
static_assert(sizeof(HttpLinkKinds) / sizeof(HttpLinkKinds[0]) == 13, "the linking kinds");

const char* HttpxLinkPage(int type) {
    for (const HttpLinkKind& k : HttpLinkKinds)
        if (k.type == type) return k.page;
    return nullptr;
}

bool HttpxIsQueueLink(int type) {
    return type == 1 || type == 19 || type == 20;
}

// The text without its leading and trailing blanks (it ends at a NUL within length) into *out.
void HttpxTrim(const char* text, size_t length, std::string* out) {
    out->clear();
    if (!text) return;
    length = strnlen(text, length);
    size_t b = 0;
    while (b < length && text[b] == ' ')
        b++;
    while (length > b && text[length - 1] == ' ')
        length--;
    out->assign(text + b, length - b);
}

std::string HttpxTrimmed(const char* text, size_t length) {
    std::string s;
    HttpxTrim(text, length, &s);
    return s;
}

// The text of a row's column of the parameter, or "".
std::string HttpxRowText(ListArea* area, ListEntry* entry, int32_t parameterId) {
    ListFieldView view{};
    int column = -1;
    if (!PCFEntryFieldById(area, entry, parameterId, &view, &column) ||
        !(view.state & LF_PRESENT) || !view.text)
        return "";
    return HttpxTrimmed(view.text, static_cast<size_t>(view.textLength));
}

// The queue manager a row's links go to: the one its queue manager column names when that is
// a queue manager of the web, else the dialog's.
std::string HttpxRowQm(ListArea* area, ListEntry* entry, const std::string& dialogQm) {
    std::string named = HttpxRowText(area, entry, HTTP_PARM_QM_NAME);
    if (!named.empty() && FindHttpLocation(named.c_str())) return named;
    return dialogQm;
}

// The link type a row's object type names: its value row's own kind, else a kind taken from
// the value's keyword or label; 0 when it names none.
int HttpxObjectTypeLink(ListArea* area, ListEntry* entry) {
    ListFieldView view{};
    int column = -1;
    if (!PCFEntryFieldById(area, entry, HTTP_PARM_OBJECT_TYPE, &view, &column) ||
        !(view.state & LF_PRESENT))
        return 0;
    const AttributeDef* a = PCFAreaColumns(area)[column].attribute;
    ValueEntry* row = a ? PCFFindValueEntry(a->values, view.value) : nullptr;
    if (!row) return 0;
    if (row->objectKind) return row->objectKind;
    // The words are those of the value's keyword ("STGCLASS", "QMGR") or its label.
    std::string label;
    for (const char* text : {row->keyword, row->label}) {
        for (const char* c = text; c && *c; c++)
            label += static_cast<char>(tolower(static_cast<unsigned char>(*c)));
        label += ' ';
    }
    static const HttpLinkKind byWord[] = {{1, "queue"},    {3, "channel"}, {4, "namelist"},
                                          {5, "stgclass"}, {7, "qmgr"},    {9, "listener"},
                                          {15, "topic"}};
    for (const HttpLinkKind& k : byWord)
        if (label.find(k.page) != std::string::npos) return k.type;
    return 0;
}

} // namespace

void HttpWriteLink(std::string* out, const char* page, const std::string& qm,
                   const std::string& object, const char* argument, const std::string& text,
                   bool browse) {
    *out += "\n<a href=\"/jx/admin/";
    HttpAppendUrlEncoded(out, page, strlen(page));
    if (!qm.empty()) {
        *out += '/';
        HttpAppendUrlEncoded(out, qm.data(), qm.size());
    }
    if (!object.empty()) {
        *out += '/';
        HttpAppendUrlEncoded(out, object.data(), object.size());
    }
    if (argument) {
        *out += '?';
        *out += argument;
        *out += '=';
        HttpAppendUrlEncoded(out, text.data(), text.size());
    }
    *out += "\">";
    HttpAppendHtmlEscaped(out, text.data(), text.size());
    *out += "</a>";
    if (browse && !object.empty() && object[0] != '*') {
        *out += "\n<a href=\"/jx/admin/msgs/";
        HttpAppendUrlEncoded(out, qm.data(), qm.size());
        *out += '/';
        HttpAppendUrlEncoded(out, object.data(), object.size());
        *out += "\"> <img src=\"/icons/browse.gif\" border=\"0\"></a>\n";
    }
}

void HttpObjectLink(std::string* out, int linkType, const std::string& qm, const std::string& name,
                    const std::string& text) {
    const char* page = HttpxLinkPage(linkType);
    if (!page || name.empty()) {
        HttpAppendHtmlEscaped(out, text.data(), text.size());
        return;
    }
    if (linkType == 7) // a queue manager is the object itself
        HttpWriteLink(out, page, name, "", nullptr, text, false);
    else
        HttpWriteLink(out, page, qm, name, nullptr, text, HttpxIsQueueLink(linkType));
}

namespace {

// A colour as a page writes it (red, green, blue), appended.
void HttpxAppendColour(std::string* out, COLORREF c) {
    static const char hex[] = "0123456789ABCDEF";
    for (int v : {GetRValue(c), GetGValue(c), GetBValue(c)}) {
        *out += hex[(v >> 4) & 15];
        *out += hex[v & 15];
    }
}

// Appends the start of a list cell with the colours and flashing a filter gave the cell, or
// else its row; *closing the end tags that follow the cell's text.
void HttpxCellStart(std::string* out, const ListEntry* entry, const ListFieldView& view,
                    int16_t fieldType, std::string* closing) {
    COLORREF cellText = 0, cellBack = 0;
    bool own = PCFFieldHasCellColours(fieldType) && view.field;
    if (own) PCFFieldCellColours(view, &cellText, &cellBack);
    bool back = own && (view.state & LF_BACK_COLOUR);
    if (back || (entry->flags & LE_BACK_COLOUR)) {
        *out += "<td bgcolor='#";
        HttpxAppendColour(out, back ? cellBack : entry->backColour);
        *out += "'>";
    } else {
        *out += "<td>";
    }
    closing->clear();
    bool text = own && (view.state & LF_TEXT_COLOUR);
    bool flash = (own && (view.state & LF_FLASH)) || (entry->flags & LE_FLASH);
    if (flash) *closing = "</blink>";
    if (text || (entry->flags & LE_TEXT_COLOUR)) {
        *out += "<font color=\"#";
        HttpxAppendColour(out, text ? cellText : entry->textColour);
        *out += "\">";
        *closing += "</font>";
    }
    if (flash) *out += "<blink>";
}

} // namespace

std::string HttpWriteList(DialogWords* dialog, const HttpContentContext& context) {
    HWND list = dialog ? dialog->listWindow : nullptr;
    LRESULT count = list ? SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
    if (count <= 0) return "No items";
    std::vector<LPARAM> datas(static_cast<size_t>(count));
    if (SendMessageA(list, UM_LB_GETDATAS, datas.size(), reinterpret_cast<LPARAM>(datas.data())) !=
        count)
        for (LRESULT i = 0; i < count; i++)
            datas[static_cast<size_t>(i)] = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    bool console = dialog->templ && dialog->templ->webName &&
                   !strcmp(dialog->templ->webName, "consoles");
    std::string out = "<table>", text, shownText, closing;
    out.reserve(static_cast<size_t>(count) * 256);
    bool titled = false;
    const ListArea* shownOf = nullptr; // the area the shown columns are of
    std::vector<int> shown;
    for (LPARAM data : datas) {
        if (data == LB_ERR || !data) continue;
        auto* entry = reinterpret_cast<ListEntry*>(data);
        DialogSide* side = entry->side ? entry->side : &dialog->sideA;
        ListArea* area = side->currentArea;
        if (!area) continue;
        const ListColumnCopy* columns = PCFAreaColumns(area);
        if (area != shownOf) {
            shown.clear();
            for (int c = 0; c < area->columns && columns[c].attribute; c++)
                if ((columns[c].columnWord & (COL_DISPLAYED | COL_SHOWN)) && PCFAreaSizes(area)[c].chars)
                    shown.push_back(c);
            shownOf = area;
        }
        if (!titled) {
            out += "\n<tr>";
            for (int c : shown) {
                char buffer[200];
                const char* t = PCFGetEntryName(0, dialog, columns[c].attribute,
                                                columns[c].columnWord, buffer, sizeof(buffer));
                out += "<th>" + HttpHtmlEscape(t ? t : "") + "</th>";
            }
            out += "</tr>";
            titled = true;
        }
        std::string qm = HttpxRowQm(area, entry, context.qm);
        out += "\n<tr>";
        for (int c : shown) {
            const AttributeDef* a = columns[c].attribute;
            ListFieldView view{};
            text.clear();
            if (PCFEntryField(area, entry, c, &view) && (view.state & LF_PRESENT))
                ExportCellText(dialog, a, view, &text);
            HttpxTrim(text.c_str(), text.size(), &shownText);
            HttpxCellStart(&out, entry, view, a->fieldType, &closing);
            if (shownText.empty()) {
                // nothing to link
            } else if (a->parameterId == HTTP_PARM_POSITION) {
                if (console)
                    HttpWriteLink(&out, "console", qm, "", "id", shownText, false);
                else
                    HttpWriteLink(&out, "msg", qm, context.object, "pos", shownText, false);
            } else if (a->parameterId == HTTP_PARM_REMOTE_QUEUE) {
                // On the queue manager the row names, when that is one of the web; else text.
                std::string remote = HttpxRowText(area, entry, HTTP_PARM_REMOTE_QM);
                if (!remote.empty() && FindHttpLocation(remote.c_str()))
                    HttpObjectLink(&out, 1, remote, shownText, shownText);
                else
                    HttpAppendHtmlEscaped(&out, shownText.data(), shownText.size());
            } else if (a->parameterId == HTTP_PARM_OBJECT_NAME) {
                HttpObjectLink(&out, HttpxObjectTypeLink(area, entry), qm, shownText, shownText);
            } else {
                HttpObjectLink(&out, a->recentList, qm, shownText, shownText);
            }
            out += closing;
            out += "</td>";
        }
        out += "</tr>";
    }
    if (!titled) return "No items";
    return out + "\n</table>";
}

namespace {

// The elements a list field holds (1 for a field of one value).
int HttpxElements(ObjectRecord* record, FieldEntry* f) {
    int type = f->attribute->fieldType;
    bool names = type == PCF_FT_NAME_LIST || type == PCF_FT_STRING_LIST;
    bool integers = type == PCF_FT_ENUM_LIST || type == PCF_FT_INTEGER_LIST;
    if (!names && !integers) return 1;
    void* block = PCFFieldBlock(record, f);
    if (!block) return 0;
    return names ? static_cast<PCFNameList*>(block)->count : static_cast<PCFIntList*>(block)->count;
}

// The lines of the dialog's data pane, each followed by a line feed.
std::string HttpWritePane(DialogWords* dialog) {
    PCFDataBlock* block = PCFDataBlockOf(dialog);
    if (!block) return "";
    PCFDataPass measure = {};
    measure.consumer = DPC_SIZE;
    measure.first = 0;
    measure.end = 0x7FFFFFFF;
    PCFDataRun(block, &measure);
    std::vector<char> text(measure.size + 64);
    PCFDataPass copy = {};
    copy.consumer = DPC_COPY;
    copy.first = 0;
    copy.end = 0x7FFFFFFF;
    copy.out = text.data();
    copy.room = text.size();
    PCFDataRun(block, &copy);
    std::string lines(text.data(), strnlen(text.data(), text.size()));
    std::string out;
    for (char c : lines)
        if (c != '\r') out += c;
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

} // namespace

std::string HttpWriteDetail(DialogWords* dialog, const HttpContentContext& context) {
    std::string out = "<table>\n<th>Field<th>Value";
    DialogTemplate* templ = dialog ? dialog->templ : nullptr;
    ObjectRecord* record = dialog ? dialog->record : nullptr;
    if (templ && record) {
        PCFFieldWalk walk = PCFWalkOf(dialog);
        constexpr uint32_t skipped = PCF_FE_HIDDEN | PCF_FE_NOT_PRINTED | PCF_FE_NO_STORAGE_HIDDEN |
                                     PCF_FE_NOT_ON_WEB | PCF_FE_QMGR_COLUMN;
        std::vector<char> buffer;
        for (FieldEntry* f = templ->fields; f && f->attribute; f++) {
            if (f->flags & skipped) continue;
            bool readOnly = false;
            if (!PCFFieldWalkCandidate(walk, f) || !PCFFieldWalkShows(walk, f, &readOnly)) continue;
            buffer.assign(PCFFieldTextRoom(f) + 1, 0);
            std::string value;
            int elements = HttpxElements(record, f);
            for (int e = 0; e < elements; e++) {
                const char* t = PCFFieldTextEx(f, record, e, buffer.data(), buffer.size());
                std::string item = HttpxTrimmed(t, t ? strlen(t) : 0);
                if (item.empty()) continue;
                if (!value.empty()) value += "<br>";
                std::string linked;
                HttpObjectLink(&linked, f->attribute->recentList, context.qm, item, item);
                value += linked;
            }
            out += "\n<tr><td>" + HttpHtmlEscape(f->attribute->label ? f->attribute->label : "") +
                   "<td>" + value;
        }
    }
    out += "\n</table>";
    // A kind that shows a text pane (a message's data): its lines, as text.
    if (templ && (templ->flags & 0x4)) out += "<code><pre>" + HttpHtmlEscape(HttpWritePane(dialog)) + "</pre></code>";
    return out;
}
