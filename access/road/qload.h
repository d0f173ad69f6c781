// Load/unload jobs on a location's put thread: the job block the load/unload dialog fills,
// whose queues and files are opened here around the copy loop of the message tools, and whose
// outcome goes to the window that asked for it.
#pragma once

#include <windows.h>
#include <cstdint>
#include <cstdio>

#include "jxapi.h"

struct LocationRequest;

// One search entry of a run's search groups: a length (0 ends the group) and its bytes.
struct TrunoSearch {
    JXLONG length;
    char bytes[99];
};

// The search groups, in their order in TrunoParms::search.
enum TrunoSearchGroup : int {
    TRUNO_SEARCH_TEXT = 0,
    TRUNO_NOT_SEARCH_TEXT = 1,
    TRUNO_SEARCH_EBCDIC = 2,
    TRUNO_NOT_SEARCH_EBCDIC = 3,
    TRUNO_SEARCH_HEX = 4,
    TRUNO_NOT_SEARCH_HEX = 5,
    TRUNO_SEARCH_GROUPS = 6,
    TRUNO_SEARCH_ENTRIES = 3,
};

// Option bits of TrunoParms.
enum TrunoOption : JXLONG {
    TRUNO_MOVE = 0x2,
    TRUNO_OVERWRITE = 0x4,
    TRUNO_ASCII = 0x10,
    TRUNO_ASCII_COLUMN = 0x20,
    TRUNO_CONVERT = 0x40,
    TRUNO_CONTEXT_MASK = 0x1F80,
    TRUNO_LISTING_INPUT = 0x10000,
    TRUNO_INDEX_OUTPUT = 0x20000,
    TRUNO_BROWSE_FIRST = 0x40000,
    TRUNO_STRIP_HEADERS = 0x1000000,
    // A move that takes every message it reads off its queue, also those a range, search or
    // age leaves out: set only once the operator has agreed to that.
    TRUNO_PURGE = 0x2000000,
};

// The values of the context field (options & TRUNO_CONTEXT_MASK). The field is one value,
// not a set of bits: "no context" shares a bit with "set identity context".
constexpr JXLONG TRUNO_CONTEXT_DEFAULT = 0x80;
constexpr JXLONG TRUNO_CONTEXT_PASS_ALL = 0x100;
constexpr JXLONG TRUNO_CONTEXT_PASS_IDENTITY = 0x200;
constexpr JXLONG TRUNO_CONTEXT_SET_ALL = 0x400;
constexpr JXLONG TRUNO_CONTEXT_SET_IDENTITY = 0x800;
constexpr JXLONG TRUNO_CONTEXT_NONE = 0x1800;

// The engine's own block buffer of a file: the input is read and the output written in
// blocks, so that lines of any length cost no system call each and a failed write leaves
// nothing behind in a stream buffer.
struct TrunoFileBuffer {
    char* data;
    JXLONG size;     // bytes allocated
    JXLONG used;     // output: bytes waiting; input: bytes held
    JXLONG position; // input: the next byte to take; output: where the message being
                     // written begins (-1 once a part of it has gone to the file)
    int atEnd;       // input: the file has given its last byte
};

// The parameter block of one run, carried by a LocationRequest of type 6 and run on the
// location's put thread. Made by TrunoInitParms, filled by the load/unload dialog, given its
// API table and connection by the put thread.
struct TrunoParms {
    JXApiTable* api; // set by the put thread
    JXLONG options;
    JXHCONN hconn; // set by the put thread to its own connection
    char inputQueue[49];
    JXHOBJ inputHobj; // -1 while not open
    char outputQueue[49];
    JXHOBJ outputHobj;
    char inputFile[256];
    char outputFile[256];
    FILE* input;
    FILE* output;
    JXLONG bytesPerLine;
    TrunoSearch search[TRUNO_SEARCH_GROUPS][TRUNO_SEARCH_ENTRIES];
    JXLONG convertCcsid;
    JXLONG convertEncoding;
    JXLONG rangeFirst; // 0: not set
    JXLONG rangeLast;  // 0: not set
    JXLONG currentIndex;
    JXLONG writtenIndex;
    JXLONG commitInterval; // 0 no syncpoint, -1 commit only at the end
    JXLONG uncommitted;
    JXLONG inTransaction;
    int64_t now; // seconds since 1970 (taken at the run's start when 0)
    JXLONG olderThan;
    JXLONG youngerThan;
    JXLONG initialBufferRequest;
    char errorText[456];
    char* buffer;
    char* dataStart;
    JXLONG bufferSize;
    JXLONG dataLength;
    JXMD md; // version 2
    // Reader state of the file format: the current line, its end and length, and the line
    // number the error texts quote.
    char* lineBuffer;
    char* lineEnd;
    JXLONG lineBufferSize;
    JXLONG lineLength;
    JXLONG lineNumber;
    JXLONG messagesWritten;
    int64_t bytesWritten;
    // Reader state beyond the line: a line read and not yet consumed, whether the last read
    // met the end of the file, and the position of the listing form's next token.
    int linePending;
    int lineAtEof;
    JXLONG tokenPosition;
    // Reader state of the line in hand: it ends the file without a line feed; an empty line
    // was passed over before it (or before the end of the file).
    int linePartial;
    int blankBefore;
    // A last message that the file ends inside, cut short as a run stopped while writing it
    // leaves it: the line it begins on and its place in the source (0 when there is none).
    JXLONG cutLine;
    JXLONG cutMessage;
    TrunoFileBuffer inputBuffer;
    TrunoFileBuffer outputBuffer;
    // What the last commit made safe: the output file's length and the counters then.
    int64_t committedOffset;
    JXLONG committedMessages;
    int64_t committedBytes;
};

// Runs a load/unload job with the put thread's API table and connection (already in the
// job): checks it, opens its source and target queues (object descriptor version 1, no queue
// manager name) and its files (binary), runs TrunoRun, reports the outcome to the request's
// reply window and closes what is open. An output file that exists is replaced only with
// TRUNO_OVERWRITE: the thread never asks anyone (the load/unload dialog asks the operator
// before it queues the job). Returns 0, 2098 (context with a browsed source), 2208 (a file
// that cannot be opened, or exists), the reason of a failed open, or TrunoRun's result.
int LoadQueueMessages(TrunoParms* job, LocationRequest* request);

// Sends a CSGetMem copy of the text to the window as UM_STATUS_TEXT and waits until it has
// been handled; the receiver frees the copy. Nothing is sent to a window that no longer
// exists, or without storage.
void SendWindowText(const char* text, HWND window);
