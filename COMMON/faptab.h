// Declarations shared by the formatter's table files: value tables, the structure lists that
// refer to each other across files, and the EBCDIC twins of the header format names.
#pragma once

#include "fapint.h"

// The size of a member of a structure of the middleware's published header.
#define FAPM(struc, member) ((int32_t)sizeof(((struc*)nullptr)->member))

// The pseudo-field that conditions test to compare the current format name.
extern const FAPField FAPiFormatNameField;

// Value tables of the middleware's constant families.
extern const FAPValueRow FAPiReportOptions[];
extern const FAPValueRow FAPiMsgTypes[];
extern const FAPValueRow FAPiPersistence[];
extern const FAPValueRow FAPiMsgFlags[];

// Descriptors whose value tables live in other modules (linked by FAPInitTables).
extern FAPField FAPiMdFeedback;
extern FAPField FAPiMdPutApplType;

// Structure lists referred to from other table files.
extern const FAPFormat FAPiHeaderChoice; // the next header, chosen by the current format name

// A format name whose EBCDIC twin FAPInitTables writes into ebcdic (8 bytes).
struct FAPiEbcdicName {
    const char* ascii;
    char* ebcdic;
};
extern const FAPiEbcdicName FAPiEbcdicNames[]; // ended by a row with a null name
