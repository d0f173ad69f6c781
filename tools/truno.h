// The TRUNO load/unload engine as the command engine sees it: the parameter block of one run
// and the run itself. Declarations only; the message and definition tools define everything
// here.
#pragma once

#include <windows.h>
#include <cstdint>
#include <cstdio>

#include "jxapi.h"

// One search entry of a run's search groups: a length (0 ends the group) and its bytes.
struct TrunoSearch {
    JXLONG length;
    char bytes[99];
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
};

// The parameter block of one run, carried by a LocationRequest of type 6 and run on the
// location's put thread.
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
    // Text, text not, EBCDIC, EBCDIC not, hex and hex not search groups.
    TrunoSearch search[6][3];
    JXLONG convertCcsid;
    JXLONG convertEncoding;
    JXLONG rangeFirst;
    JXLONG rangeLast;
    JXLONG currentIndex;
    JXLONG writtenIndex;
    JXLONG commitInterval; // 0 no syncpoint, -1 commit only at the end
    JXLONG uncommitted;
    JXLONG inTransaction;
    int32_t now;
    JXLONG olderThan;
    JXLONG youngerThan;
    JXLONG initialBufferRequest;
    char errorText[456];
    char* buffer;
    char* dataStart;
    JXLONG bufferSize;
    JXLONG dataLength;
    JXMD md; // version 2
    char* lineBuffer;
    char* lineEnd;
    JXLONG lineBufferSize;
    JXLONG lineLength;
    JXLONG lineNumber;
    JXLONG messagesWritten;
    JXLONG bytesWritten;
};

// Runs the block's request from the opened source to the opened target; 0, or a reason with
// its text in errorText.
JXLONG TrunoRun(TrunoParms* parms);

// The message that started the current replay at the messages' own pace: its put date and
// put time (8 digits each) and the tick count at which it was put.
struct TrunoReplayRef {
    char putDate[8];
    char putTime[8];
    DWORD putTick;
};
extern TrunoReplayRef TrunoReplayReference;
