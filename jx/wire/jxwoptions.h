// The contradictions in the option words of the API calls, checked alike by the libraries
// (before any I/O) and by the queue manager (for every peer).
#pragma once

#include "jxconst.h"

bool JXWOpenOptionsValid(JXLONG options);
bool JXWCloseOptionsValid(JXLONG options);
bool JXWPutOptionsValid(JXLONG options);
bool JXWGetOptionsValid(JXLONG options);
bool JXWSubOptionsValid(JXLONG options);
// Whether messages may be sent ahead of gets with these (valid) options: destructive gets that
// stand alone, outside syncpoint (unless the queue manager puts every get under it).
bool JXWGetMayReadAhead(JXLONG options);

constexpr JXLONG JXW_OO_INPUT = JXOO_INPUT_AS_Q_DEF | JXOO_INPUT_SHARED | JXOO_INPUT_EXCLUSIVE;
constexpr JXLONG JXW_OO_CONTEXT = JXOO_PASS_IDENTITY_CONTEXT | JXOO_PASS_ALL_CONTEXT |
                                  JXOO_SET_IDENTITY_CONTEXT | JXOO_SET_ALL_CONTEXT;
constexpr JXLONG JXW_PMO_CONTEXT = JXPMO_DEFAULT_CONTEXT | JXPMO_PASS_IDENTITY_CONTEXT |
                                   JXPMO_PASS_ALL_CONTEXT | JXPMO_SET_IDENTITY_CONTEXT |
                                   JXPMO_SET_ALL_CONTEXT | JXPMO_NO_CONTEXT;
constexpr JXLONG JXW_GMO_BROWSE =
    JXGMO_BROWSE_FIRST | JXGMO_BROWSE_NEXT | JXGMO_BROWSE_MSG_UNDER_CURSOR;
