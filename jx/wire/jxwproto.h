// The operations of the JX wire protocol and the field tags each one carries. A connection is
// one socket: HELLO introduces the peer, CONN connects it to the queue manager, and each API
// call is one request answered by one reply (operation | JXW_REPLY) with CC and REASON. Read
// ahead adds two frames that nobody answers: AHEAD (queue manager to client) and TAKEN (client
// to queue manager); see jxwahead.h.
#pragma once

#include <cstdint>

enum JXWOp : uint16_t {
    JXWOP_ERROR = 0, // reply only: the request could not be read
    JXWOP_HELLO = 1,
    JXWOP_CONN = 2,
    JXWOP_DISC = 3,
    JXWOP_OPEN = 4,
    JXWOP_CLOSE = 5,
    JXWOP_PUT = 6,
    JXWOP_PUT1 = 7,
    JXWOP_GET = 8,
    JXWOP_INQ = 9,
    JXWOP_SET = 10,
    JXWOP_CMIT = 11,
    JXWOP_BACK = 12,
    JXWOP_SUB = 13,
    JXWOP_SUBRQ = 14,
    JXWOP_STAT = 15,
    JXWOP_CB_DELIVER = 16,
    JXWOP_AHEAD = 17, // a message sent ahead of the client's gets
    JXWOP_TAKEN = 18, // the messages sent ahead that the client has handed out
    JXWOP_CHANNEL = 0x40,
    JXWOP_CLUSTER_PUSH = 0x41,
    JXWOP_ADMIN = 0x60,
};

// How the peer reached the queue manager (HELLO BINDING).
enum JXWBinding : int32_t { JXWB_SERVER = 0, JXWB_CLIENT = 1, JXWB_TOOL = 2 };

enum JXWTag : uint16_t {
    JXWT_CC = 1,
    JXWT_REASON = 2,
    // HELLO and CONN
    JXWT_VERSION = 10,
    JXWT_BINDING = 11,
    JXWT_APPL_NAME = 12,
    JXWT_APPL_TYPE = 13,
    JXWT_PID = 14,
    JXWT_TID = 15,
    JXWT_OS_USER = 16,
    JXWT_CHANNEL = 17,
    JXWT_QM_NAME = 18,
    JXWT_USER_ID = 19,
    JXWT_PASSWORD = 20,
    JXWT_ADMIN_TOKEN = 21,
    JXWT_CNO_OPTIONS = 22,
    JXWT_PLATFORM = 23,
    JXWT_CMD_LEVEL = 24,
    JXWT_CONN_ID = 25,
    // OPEN, CLOSE, PUT1
    JXWT_HOBJ = 30,
    JXWT_OPTIONS = 31,
    JXWT_OD_VERSION = 32,
    JXWT_OBJ_TYPE = 33,
    JXWT_OBJ_NAME = 34,
    JXWT_OBJ_QM = 35,
    JXWT_DYN_Q = 36,
    JXWT_ALT_USER = 37,
    JXWT_OBJ_STRING = 38,
    JXWT_SEL_STRING = 39,
    JXWT_RES_Q = 40,
    JXWT_RES_QM = 41,
    JXWT_RES_OBJ_STRING = 42,
    JXWT_RES_TYPE = 43,
    // PUT, PUT1, GET
    JXWT_MD = 50, // the 364-byte version 2 image
    JXWT_MD_VERSION = 51,
    JXWT_PMO_VERSION = 52,
    JXWT_PMO_OPTIONS = 53,
    JXWT_PMO_CONTEXT = 54,
    JXWT_DATA = 55,
    JXWT_GMO_VERSION = 60,
    JXWT_GMO_OPTIONS = 61,
    JXWT_WAIT = 62,
    JXWT_MATCH = 63,
    JXWT_MSG_TOKEN = 64,
    JXWT_BUFLEN = 65,
    JXWT_DATALEN = 66,
    JXWT_RET_LEN = 67,
    JXWT_GROUP_STATUS = 68, // 3 bytes: group status, segment status, segmentation
    // INQ, SET
    JXWT_SELECTORS = 70, // n 32-bit values
    JXWT_INT_COUNT = 71,
    JXWT_CHAR_LEN = 72,
    JXWT_INTS = 73,
    JXWT_CHARS = 74,
    // SUB, SUBRQ
    JXWT_SUB_OPTIONS = 80,
    JXWT_SUB_NAME = 81,
    JXWT_SUB_USERDATA = 82,
    JXWT_SUB_CORREL = 83,
    JXWT_SUB_EXPIRY = 84,
    JXWT_PUB_PRIORITY = 85,
    JXWT_SUB_LEVEL = 86,
    JXWT_HSUB = 87,
    JXWT_ACTION = 88,
    JXWT_NUM_PUBS = 89,
    // ADMIN
    JXWT_ADMIN_CMD = 90,
    JXWT_ARG = 91, // repeated, in order
    JXWT_TEXT = 92,
    // CHANNEL (with JXWT_ACTION, JXWT_CHANNEL, JXWT_QM_NAME, and JXWT_MD and JXWT_DATA repeated
    // in pairs for the messages of a batch)
    JXWT_CHL_SEQ = 100,  // the sequence number a batch ends with; the last one committed
    JXWT_CHL_TYPE = 101, // the sender's channel type
    // Read ahead (GET, its reply, AHEAD, TAKEN)
    JXWT_AHEAD_WINDOW = 110, // GET: the most messages the client takes ahead of its gets
    JXWT_AHEAD_BYTES = 111,  // GET: the most bytes of them (one message always goes)
    JXWT_AHEAD_EPOCH = 112,  // the number of the stream on its handle
    JXWT_AHEAD_SEQ = 113,    // a message's number in its stream, or the last one sent or taken
    JXWT_AHEAD_CODING = 114, // AHEAD: encoding and CCSID the message had before conversion
};

// The longest strings a request may carry.
constexpr uint32_t JXW_MAX_NAME = 48;
constexpr uint32_t JXW_MAX_TEXT = 10240;
constexpr uint32_t JXW_ADMIN_TOKEN_SIZE = 32;
