// The data pane's content without its window: the display options with their keywords and
// menu ids, the producers that walk a message (descriptor and data) or lines of output, and
// the consumers that paint, count, measure and copy the lines they are handed.
#include "datapane.h"

#include <cstdio>
#include <cstring>

#include "cscodepage.h"
#include "csprofile.h"
#include "fapparse.h"
#include "jxapi.h"
#include "ownids.h"
#include "pcfrec.h"
#include "pcftab.h"

// Turns a message or lines of output into text lines and hands them to a consumer that paints,
// counts, measures or copies them. PCFDataRun picks the producer: stored output lines if the pane
// has them, otherwise the dialog's message, whose pointers and options PCFDialogMessageContent
// gathers from the record. Both producers hand their lines to PCFDataConsume, and the PCFDataPass
// they share carries the line counter, the wanted range and the results. A producer starts at the
// beginning of the content, so a pass must come in with its line count at the start. The table
// below drives the keyword, menu and check mark functions.
const PCFDisplayOption PCFDisplayOptions[PCF_DISPLAY_OPTIONS] = {
    {"hex", 0, DPO_HEX, 568, DPK_VIEW},
    {"formatted", 0, DPO_FORMATTED, 569, DPK_VIEW},
    {"low", 0, 1, 570, DPK_LEVEL},
    {"med", 0, 2, 571, DPK_LEVEL},
    {"high", 0, 3, 572, DPK_LEVEL},
    {"jxmd", 0, DPO_DESCRIPTOR, 573, DPK_TOGGLE},
    {"offset", 0, DPO_OFFSETS, 609, DPK_TOGGLE},
    {"hexch", 0, DPO_HEX_CHARS, 640, DPK_TOGGLE},
    {"xmlauto", 0, DPO_XML_AUTO, 673, DPK_TOGGLE},
    {"xmlshort", 0, DPO_XML_SHORT, 674, DPK_TOGGLE},
    {"noascii", 0, DPO_NO_ASCII, 737, DPK_TOGGLE},
    {"igncrlf", 1, DPO2_IGNORE_CRLF, 775, DPK_TOGGLE},
    {"noconvert", 2, DPO_DIALOG_NO_CONVERT, 617, DPK_DIALOG},
    {"noprop", 2, DPO_DIALOG_NO_PROPERTIES, 781, DPK_DIALOG},
};
static_assert(sizeof(PCFDisplayOptions) / sizeof(PCFDisplayOptions[0]) == PCF_DISPLAY_OPTIONS,
              "one row per display option");

namespace {

const PCFDisplayOption* DpxByMenu(int menuId) {
    for (const PCFDisplayOption& o : PCFDisplayOptions)
        if (o.menuId == menuId) return &o;
    return nullptr;
}

// Views and levels replace their group, so one view or level remains, while a toggle flips its own
// bit in the word its row names. Choosing "formatted" over the hexadecimal view turns 0x100 into
// 0x10200, the chosen mark included. Dialog rows change nothing here, as their bit belongs to a
// third word that is not passed in.
void DpxApply(const PCFDisplayOption& o, uint32_t* first, uint32_t* second) {
    uint32_t* word = o.word == 1 ? second : first;
    switch (o.kind) {
    case DPK_VIEW:
        *first = (*first & ~(DPO_HEX | DPO_FORMATTED)) | o.bit | DPO_VIEW_CHOSEN;
        break;
    case DPK_LEVEL:
        *first = (*first & ~DPO_LEVEL) | o.bit;
        break;
    case DPK_TOGGLE:
        *word ^= o.bit;
        break;
    case DPK_DIALOG:
        break;
    }
}

// The formatter's line callback: the pass's consumer.
int DpxLine(void* user, FAPLineInfo* info, const char* text, int length) {
    // The formatter gets the consumer's answer back unchanged, which is how a pass ends the walk
    // early.
    return PCFDataConsume(static_cast<PCFDataPass*>(user), text, length, info->lineFlags);
}

} // namespace

bool PCFDisplayOptionChecked(uint32_t first, uint32_t second, int menuId) {
    const PCFDisplayOption* o = DpxByMenu(menuId);
    if (!o || o->kind == DPK_DIALOG) return false;
    switch (o->kind) {
    case DPK_VIEW:
        return (first & o->bit) != 0;
    case DPK_LEVEL:
        // Levels are compared as a number because their bits overlap: at level 3 a bit test would
        // mark low and medium as well.
        return (first & DPO_LEVEL) == o->bit;
    default: {
        bool set = ((o->word == 1 ? second : first) & o->bit) != 0;
        // The character column is shown while its bit is clear.
        return o->bit == DPO_NO_ASCII && o->word == 0 ? !set : set;
    }
    }
}

int PCFApplyDisplayMenu(uint32_t* first, uint32_t* second, int menuId) {
    const PCFDisplayOption* o = menuId ? DpxByMenu(menuId) : nullptr;
    // The ids of the dialog rows (617 and 781) count as unknown here and return 0, although they
    // are in the table.
    if (!o || o->kind == DPK_DIALOG) return 0;
    DpxApply(*o, first, second);
    return 1;
}

int GetDisplayOption(const char* text, int length, uint32_t* first, uint32_t* second,
                     uint32_t* dialogOptions) {
    if (!text || length <= 0) return 0;
    for (const PCFDisplayOption& o : PCFDisplayOptions) {
        // The length is compared first because text need not end after the keyword; "hexch"
        // therefore does not match "hex".
        if (strlen(o.keyword) != static_cast<size_t>(length) ||
            strncmp(o.keyword, text, static_cast<size_t>(length)) != 0)
            continue;
        switch (o.kind) {
        case DPK_DIALOG:
            if (dialogOptions) *dialogOptions |= o.bit;
            break;
        case DPK_VIEW:
            if (!(*first & o.bit)) DpxApply(o, first, second);
            break;
        case DPK_LEVEL:
            if ((*first & DPO_LEVEL) != o.bit) DpxApply(o, first, second);
            break;
        case DPK_TOGGLE:
            // A keyword only switches on. Without this test a keyword given twice would flip its
            // bit back off.
            if (!((o.word == 1 ? *second : *first) & o.bit)) DpxApply(o, first, second);
            break;
        }
        return 1;
    }
    return 0;
}

int PCFDataConsume(PCFDataPass* pass, const char* text, int length, uint32_t flags) {
    // The counter moves for every line handed in, wanted or not, since the range tests and the
    // painted row depend on it.
    int32_t at = pass->line++;
    if (at < pass->first) return pass->line == pass->first ? DPL_FIRST_NEXT : DPL_GO_ON;
    if (length > 0 || pass->first == 0) pass->built++;
    switch (pass->consumer) {
    case DPC_PAINT:
        if (pass->draw) pass->draw(pass->user, at - pass->firstVisible, text, length, flags);
        break;
    case DPC_COUNT:
        break;
    case DPC_SIZE:
        // The two extra bytes are the line end; the ending NUL is not included. Lines of 3 and 0
        // characters measure 5 + 2 = 7, and a DPC_COPY pass needs a room of 8 for them.
        pass->size += static_cast<size_t>(length) + 2;
        break;
    case DPC_COPY: {
        // Never beyond the block: the content may have grown since it was measured.
        size_t need = static_cast<size_t>(length) + 2;
        // The test counts the line, its line end and the NUL, so a line is copied whole or not at
        // all. Once cut is set, later lines are refused too, even a shorter one that would fit.
        if (pass->cut || pass->written + need + 1 > pass->room) {
            pass->cut = true;
            return DPL_STOP;
        }
        memcpy(pass->out + pass->written, text, static_cast<size_t>(length));
        pass->written += static_cast<size_t>(length);
        pass->out[pass->written++] = '\r';
        pass->out[pass->written++] = '\n';
        pass->out[pass->written] = 0;
        break;
    }
    }
    return pass->line >= pass->end ? DPL_STOP : DPL_GO_ON;
}

int PCFProduceMessage(const PCFMessageContent* content, PCFDataPass* pass) {
    FAPLineInfo info = {};
    // The quiet bit is taken from the pass alone, so one left in the display words has no effect.
    info.options = content->options[0] & ~DPO_QUIET;
    info.extraOptions = content->options[1];
    info.lineWidth = content->charsPerLine;
    if (content->predictHex) info.options |= DPO_PREDICT_HEX;
    if (content->localTimes) {
        info.options |= DPO_ADJUST_TIME;
        info.state.minutesOffset = content->minutesOffset;
    }
    // Only painting and copying from a later line start quiet. Counting and measuring passes let
    // the formatter run with its text from the first line.
    if ((pass->consumer == DPC_PAINT || pass->consumer == DPC_COPY) && pass->first != 0)
        info.options |= DPO_QUIET;
    int result = DPL_GO_ON;
    bool ebcdic = false;
    JXMD md;
    // A descriptor shorter than the structure is treated as absent: it is not shown, and the data
    // is then formatted with the zeroed format name, encoding and character set state.
    bool haveDescriptor = content->descriptor && content->descriptorLength >= int32_t(sizeof(md));
    if (haveDescriptor) {
        memcpy(&md, content->descriptor, sizeof(md));
        if (content->options[0] & DPO_DESCRIPTOR) {
            int32_t length = content->descriptorLength;
            const uint8_t* p = content->descriptor;
            result = FAPFormatData(&FAPDescriptorStart, nullptr, DpxLine, pass, &info, &length, &p);
            // A pass whose last wanted line lies within the descriptor ends here, and the data is
            // not walked.
            if (result == DPL_STOP) return result;
        }
        // The data is read by what the descriptor says of it, even when the descriptor itself is
        // not displayed. These values are set after the descriptor has been formatted, because
        // both walks share info.
        memcpy(info.state.formatName, md.Format, sizeof(info.state.formatName));
        info.state.encoding = md.Encoding & 3;
        ebcdic = CSIsEbcdicCcsid(md.CodedCharSetId);
        info.state.ebcdic = ebcdic ? 1 : 0;
    }
    if (!content->data || content->dataLength <= 0) return result;
    if (content->options[0] & DPO_HEX) {
        if (ebcdic) info.options |= FAPO_HEX_EBCDIC;
        return CSHexDump(pass, content->data, &info, DpxLine, content->dataLength);
    }
    if (content->truncated) info.options |= DPO_TRUNCATED;
    int32_t length = content->dataLength;
    const uint8_t* p = content->data;
    return FAPFormatData(&FAPMessageStart, nullptr, DpxLine, pass, &info, &length, &p);
}

// No answer but DPL_STOP needs handling, because the start of the wanted lines is read from the
// pass's own counter.
int PCFProduceOutputLines(const std::vector<PCFOutputLine>& lines, PCFDataPass* pass) {
    int result = DPL_GO_ON;
    for (const PCFOutputLine& l : lines) {
        // Lines before the first wanted one are only counted.
        bool wanted = pass->line >= pass->first;
        result = PCFDataConsume(pass, wanted ? l.text.c_str() : "",
                                wanted ? static_cast<int>(l.text.size()) : 0, l.flags | 0x10);
        if (result == DPL_STOP) break;
    }
    return result;
}

std::vector<size_t> PCFSearchRuns(const std::string& line, const std::string& search) {
    std::vector<size_t> runs;
    if (search.empty()) return runs;
    // The search goes on behind the text just found, so the positions do not overlap: "aa" in
    // "aaaa" gives 0 and 2. An empty search text has to be refused above, as it would match
    // without moving on.
    for (size_t at = line.find(search); at != std::string::npos;
         at = line.find(search, at + search.size()))
        runs.push_back(at);
    return runs;
}

void PCFDialogMessageContent(DialogWords* dialog, int32_t charsPerLine,
                             PCFMessageContent* content) {
    *content = {};
    content->options[0] = dialog->dataOptions[0];
    content->options[1] = dialog->dataOptions[1];
    content->charsPerLine = charsPerLine;
    content->predictHex = (AppOptions.settings & SET_PREDICT_HEX) != 0;
    content->localTimes = (AppOptions.po2 & PO2_LOCAL_TIMES) != 0;
    content->minutesOffset = Profile.currentTz;
    ObjectRecord* record = dialog->record;
    DialogTemplate* templ = dialog->templ;
    if (!record || !templ) return;
    FieldEntry* md = PCFFindFieldDef(0, 0, templ->fields, MYPCFA_MSGDESCRIPTOR);
    if (md && PCFFieldIsSet(record, md)) {
        // The content points into the record and owns nothing, so it must be used before the
        // record is stored into again; a longer message replaces the data block.
        content->descriptor = PCFFieldByteData(record, md);
        content->descriptorLength = PCFFieldByteLength(record, md);
    }
    FieldEntry* data = PCFFindFieldDef(0, 0, templ->fields, MYPCFA_FULLMESSAGE);
    if (data && PCFFieldIsSet(record, data)) {
        auto* block = static_cast<PCFMessageBlock*>(PCFFieldBlock(record, data));
        // A block whose length is not within its size is treated as having no data.
        if (block && block->length > 0 && block->length <= block->size) {
            content->data = reinterpret_cast<const uint8_t*>(block->data);
            content->dataLength = block->length;
        }
    }
    int32_t maximum = PCFGetFieldInt(MYPCFA_MAX_MSG_SIZE, templ, 0, 0, record);
    int32_t actual = PCFGetFieldInt(MYPCFA_MSGLEN, templ, 0, 0, record);
    content->truncated = maximum > 0 && maximum < actual;
}

int PCFDataRun(PCFDataBlock* block, PCFDataPass* pass) {
    if (block->outputLines) return PCFProduceOutputLines(block->output, pass);
    if (!block->dialog) return DPL_GO_ON;
    PCFMessageContent content;
    // The width is turned from pixels into characters, 800 at 8 each giving 100; 80 serves while
    // the character width is not set.
    int chars = block->charWidth > 0 ? block->width / block->charWidth : 80;
    PCFDialogMessageContent(block->dialog, chars, &content);
    return PCFProduceMessage(&content, pass);
}

bool PCFDebugDisplay = false;

std::string PCFTextPositionText(const PCFTextPosition& p) {
    char text[400];
    int n = snprintf(text, sizeof(text), "Scr(%d,%d,%d) Scr(%d,%d,%d) ", p.fields[0], p.fields[1],
                     p.fields[2], p.data[0], p.data[1], p.data[2]);
    std::string out(text, static_cast<size_t>(n > 0 ? n : 0));
    if (!p.label) return out;
    if (p.listKind == 2)
        snprintf(text, sizeof(text), "%s(I%d,Items(%d),Max(%d)) F%d", p.label, p.element, p.count,
                 p.capacity, p.line);
    else if (p.listKind == 1)
        snprintf(text, sizeof(text), "%s(I%d) F%d", p.label, p.element, p.line);
    else
        snprintf(text, sizeof(text), "%s F%d", p.label, p.line);
    // The buffer is used a second time here; its first content is already held in out.
    return out + text;
}
