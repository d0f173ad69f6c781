// The data pane ("PCFData") of the object dialogs that show long content: a message's
// descriptor and data (a hexadecimal dump or formatted by structure) or lines of output. A line
// producer walks the content from its start and hands every line to a line consumer; the
// consumers paint the visible lines, count the lines, measure and copy the text. Only the lines
// a consumer wants are built: the ones before them pass quietly, and the walk stops after them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dlgdata.h"
#include "pcfdlg.h"
#include "winutil.h"

constexpr const char* PCF_DATA_CLASS = "PCFData";

// The first display word (the formatter's options take it as it is).
enum : uint32_t {
    DPO_LEVEL = 0xFF,           // detail level of the formatting: 1 low, 2 medium, 3 high
    DPO_HEX = 0x100,            // hexadecimal dump
    DPO_FORMATTED = 0x200,      // formatted by structure
    DPO_DESCRIPTOR = 0x400,     // the message descriptor before the data
    DPO_QUIET = 0x2000,         // lines are passed without their text
    DPO_OFFSETS = 0x8000,       // offsets shown
    DPO_VIEW_CHOSEN = 0x10000,  // the view was chosen
    DPO_HEX_CHARS = 0x20000,    // hexadecimal characters
    DPO_PREDICT_HEX = 0x40000,  // "Predict Hexadecimal characters"
    DPO_XML_AUTO = 0x80000,     // automatic XML formatting
    DPO_XML_SHORT = 0x100000,   // short XML formatting
    DPO_TRUNCATED = 0x200000,   // the data is known to be cut short
    DPO_ADJUST_TIME = 0x400000, // put dates and times in local time
    DPO_NO_ASCII = 0x800000,    // no character column
};
// The second display word.
constexpr uint32_t DPO2_IGNORE_CRLF = 0x2;
// The dialog options the display keywords set.
constexpr uint32_t DPO_DIALOG_NO_CONVERT = 0x40;
constexpr uint32_t DPO_DIALOG_NO_PROPERTIES = 0x1000;

// One display option: its keyword, the word it is in (0 first, 1 second, 2 the dialog's
// options), its bit, its menu id and how the menu id applies.
enum PCFDisplayKind { DPK_VIEW, DPK_LEVEL, DPK_TOGGLE, DPK_DIALOG };
struct PCFDisplayOption {
    const char* keyword;
    int word;
    uint32_t bit; // the level for DPK_LEVEL
    int menuId;
    PCFDisplayKind kind;
};
constexpr int PCF_DISPLAY_OPTIONS = 14;
extern const PCFDisplayOption PCFDisplayOptions[PCF_DISPLAY_OPTIONS];

// The program-wide display words new dialogs take are the profile's (Profile.msgformat and
// msgformat2, kept in TARVO.CFG), changed with every choice in a dialog.

// Applies a keyword (length characters, the whole keyword) to the words: the view and level
// rows when not chosen yet, the others when their bit is not set yet; the dialog rows set their
// bit. 1 when the keyword is known, else 0.
int GetDisplayOption(const char* text, int length, uint32_t* first, uint32_t* second,
                     uint32_t* dialogOptions);
// Applies a menu id to the words: the view rows choose their view, the level rows the level,
// the others toggle. 1 when the id is a display option's (0 changes nothing).
int PCFApplyDisplayMenu(uint32_t* first, uint32_t* second, int menuId);
// PCFApplyDisplayMenu, and with a dialog its menu's check marks (and
// its toolbar's buttons) follow the words.
int SetDisplayOptionMenu(uint32_t* first, uint32_t* second, int menuId, DialogWords* dialog);
// Whether a menu id's item carries its check mark for the words.
bool PCFDisplayOptionChecked(uint32_t first, uint32_t second, int menuId);

// Line consumer results (the formatter's own).
enum : int { DPL_GO_ON = 0, DPL_FIRST_NEXT = 10, DPL_QUIET = 11, DPL_STOP = 12 };

// One pass of a producer with a consumer.
enum PCFDataConsumer { DPC_PAINT, DPC_COUNT, DPC_SIZE, DPC_COPY };
struct PCFDataPass {
    PCFDataConsumer consumer;
    int32_t line;  // the current line
    int32_t first; // the first line wanted
    int32_t end;   // the line after the last one wanted
    // DPC_SIZE: the bytes the wanted lines take with their line ends. DPC_COPY: the text is
    // written into out, never more than room bytes with the ending NUL.
    size_t size;
    char* out;
    size_t room;
    size_t written;
    bool cut; // DPC_COPY: the text did not fit
    // DPC_PAINT: draws a wanted line at its row (row 0 the first visible).
    void (*draw)(void* user, int row, const char* text, int length, uint32_t flags);
    void* user;
    int32_t firstVisible;
    int32_t built; // lines whose text was built (for the tests of quiet passes)
};
// The consumer's answer to one line.
int PCFDataConsume(PCFDataPass* pass, const char* text, int length, uint32_t flags);

// What the message producer reads: the record's descriptor and data, and the options.
struct PCFMessageContent {
    const uint8_t* descriptor; // a whole message descriptor, or null
    int32_t descriptorLength;
    const uint8_t* data; // the message data, or null
    int32_t dataLength;
    uint32_t options[2];  // the display words
    int32_t charsPerLine; // the pane's width in characters
    bool predictHex;      // the setting "Predict Hexadecimal characters"
    bool localTimes;      // put times shifted by minutesOffset
    int32_t minutesOffset;
    bool truncated; // the dialog's data was cut short
};
// Runs the message producer for a pass; the last consumer result.
int PCFProduceMessage(const PCFMessageContent* content, PCFDataPass* pass);

// Runs the output-lines producer for a pass.
int PCFProduceOutputLines(const std::vector<PCFOutputLine>& lines, PCFDataPass* pass);

// Where the search text begins in a line, every occurrence (none for an empty search text).
std::vector<size_t> PCFSearchRuns(const std::string& line, const std::string& search);

// The position text a debugging display writes into a dialog's title: "Scr(position,count,
// visible) " for the fields pane and the data pane, then the active field: "label(Ielement,
// Items(count),Max(capacity)) Fline" for a list field with its block, "label(Ielement) Fline"
// for one without, "label Fline" for another field; nothing after the panes without one.
struct PCFTextPosition {
    int fields[3];     // the fields pane's first line, lines, visible lines
    int data[3];       // the same of the data pane
    const char* label; // the active field's, or null
    int listKind;      // 0 a single-value field, 1 a list field without its block, 2 with it
    int element, count, capacity;
    int line; // the active field's line
};
std::string PCFTextPositionText(const PCFTextPosition& position);
// Set when the program shows its debugging positions: the data pane then writes the position
// text into its dialog's title after every paint. GUI thread.
extern bool PCFDebugDisplay;

// The data pane's record (PCFDataBlock) and its output lines (PCFOutputLine) are
// dlgdata.h's.

// The message content of a dialog's record and options (the pane's width in characters).
void PCFDialogMessageContent(DialogWords* dialog, int32_t charsPerLine, PCFMessageContent* content);
// Runs the pane's producer (output lines or the dialog's message) for a pass.
int PCFDataRun(PCFDataBlock* block, PCFDataPass* pass);

// The data pane window (datapanewnd.cpp). The copy asks through PCFDataConfirm (ConfirmAction;
// the tests answer in its place).
extern int (*PCFDataConfirm)(const char* text);
// The copy's hand-over of its text block to the clipboard: false, with the last error set,
// when the clipboard refused it (tests put their own in its place).
extern bool (*PCFDataClipboardPut)(HWND owner, HGLOBAL text);
LRESULT CALLBACK PCFDataWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Writes the position text of the dialog's panes and active field into its title.
void ShowTextPosition(DialogWords* dialog);
// Makes the data pane of a dialog whose template shows one (the dialog's dataWindow).
HWND PCFCreateDataPane(DialogWords* dialog, HWND parent);
// The data pane's record of a dialog, or null when it has no data pane.
PCFDataBlock* PCFDataBlockOf(DialogWords* dialog);
// Brings the pane up to date with its content: the line count, the scroll bar and the paint.
void PCFDataRefresh(DialogWords* dialog);
// Makes line top the pane's first visible line (held within the lines) and repaints.
void PCFDataScrollTo(DialogWords* dialog, int top);
// The pane's text to the clipboard: every line (all) or the visible ones. Asks above 51199
// bytes; reports "Copied to clipboard" in the dialog's status line.
void CopyTextToClipboard(DialogWords* dialog, int all);
// The display option commands of a dialog (568-573, 609, 640, 673, 674, 737, 775, and 670 and
// 692 to copy): true when the id was one of them.
bool PCFDataCommand(DialogWords* dialog, int id);
// The pane's lines as the last count found them, and the text of line index (no room: -1),
// for a reader outside the program (the dialog's UM_PCF_GET_DATA_LINE).
int PCFDataLineText(DialogWords* dialog, int index, char* buffer, int size);
// The text of line wParam of the data pane into the buffer lParam of PCF_LINE_ROOM bytes; its
// length, or -1 when there is no such line. -1 as wParam: the display words as "%X %X"; -2:
// the pane's place as "first-visible-line line-count visible-lines found-line".
constexpr UINT UM_PCF_GET_DATA_LINE = 11376;
