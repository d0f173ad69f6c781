// Connecting one side of a location: binding and connect options (client channel, fast path,
// user id and password with the operator's prompt), the queue manager's name and limits, the
// command server's start, the reply queue, and the disconnect.
#include "jxthread.h"

#include "accesshooks.h"
#include "broker.h"
#include "jxcd.h"
#include "cs.h"
#include "jxbind.h"
#include "locinfo.h"
#include "location.h"
#include "lookup.h"
#include "qaccess.h"
#include "roadpriv.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

bool JXCPresent(const char* text) {
    return text && text[0];
}

// Guards the location's password pointer: the GUI may forget it while a connect reads it.
CRITICAL_SECTION& JXCCredentialsLock() {
    static CRITICAL_SECTION* lock = CSCreateCriticalSection();
    return *lock;
}

// A user id is there when it has text; a password when one was given, even an empty one
// (the operator's OK with the field empty means "no password", and that is tried).
bool JXCHasCredentials(const Location* location) {
    EnterCriticalSection(&JXCCredentialsLock());
    bool has = JXCPresent(location->userId) && location->password != nullptr;
    LeaveCriticalSection(&JXCCredentialsLock());
    return has;
}

void JXCWipeText(char* text) {
    if (!text) return;
    SecureZeroMemory(text, strlen(text));
    CSFreeMem(text);
}

// A copy of the stored user id or password for one connect, or null; the caller wipes it
// (JXCWipeText).
char* JXCCopyCredential(char* const* slot) {
    EnterCriticalSection(&JXCCredentialsLock());
    char* copy = nullptr;
    if (*slot) {
        size_t length = strlen(*slot);
        copy = static_cast<char*>(CSGetMem(length + 1));
        if (copy) memcpy(copy, *slot, length + 1);
    }
    LeaveCriticalSection(&JXCCredentialsLock());
    return copy;
}

// Replaces one stored credential by a copy of text unless it holds that text already; the old
// text is wiped. False when storage ran out (the old text stays). The caller holds the lock.
bool JXCReplaceCredential(char** slot, const char* text) {
    if (*slot && strcmp(*slot, text) == 0) return true;
    size_t length = strlen(text);
    auto* copy = static_cast<char*>(CSGetMem(length + 1));
    if (!copy) return false;
    memcpy(copy, text, length + 1);
    JXCWipeText(*slot);
    *slot = copy;
    return true;
}

// Whether a waiting connect must give up: the program ends, the location goes, or its put
// thread is asked to end.
bool JXCMustLeave(const Location* location, int mode) {
    return (ProgramState & PROGRAM_ENDING) || location->deletePending ||
           (mode == CONNECT_PUT && (location->putState & LT_ENDING));
}

void JXCPause(DWORD ms) {
    Sleep(ms);
}

// How long a connect waiting for the operator's user id and password pauses before its next look
// at the prompt, once it has waited waitedMs.
DWORD UseridPollStep(uint64_t waitedMs) {
    return waitedMs < 60000 ? 2000 : waitedMs < 300000 ? 4000 : 10000;
}

// Sleeps ms milliseconds unless the connect must give up first; false then.
bool JXCSleep(const Location* location, int mode, DWORD ms) {
    for (DWORD slept = 0; slept < ms; slept += 100) {
        if (JXCMustLeave(location, mode)) return false;
        ConnectPause(ms - slept < 100 ? ms - slept : 100);
    }
    return !JXCMustLeave(location, mode);
}

// Asks the operator for the user id and password the location lacks, and waits for as long as
// the prompt is open (the GUI side clears LS_USERID_WAIT when it closes, whichever way) unless
// the connect must give up. The wait looks at the bit every 2 s for the first minute, every 4 s
// up to five minutes, then every 10 s; its clock is the pauses it has taken, so that a test's
// ConnectPause drives it. True when both credentials are present.
bool JXCWaitForCredentials(Location* location, int mode) {
    if (!(location->options & LO_USERID_PROMPT) || JXCHasCredentials(location)) return true;
    SetLocationStatus(location, LS_USERID_WAIT, 0, 0);
    // Without the main window's prompt nothing would end the wait.
    bool asked = RoadxPostMain(UM_USERID_PROMPT, location);
    uint64_t waited = 0; // ms
    while (asked && (location->status & LS_USERID_WAIT)) {
        DWORD step = UseridPollStep(waited);
        if (!JXCSleep(location, mode, step)) break;
        waited += step;
    }
    if (location->status & LS_USERID_WAIT) SetLocationStatus(location, 0, LS_USERID_WAIT, 0);
    return JXCHasCredentials(location);
}

// Frees what ConvertDataJXCD allocated for the connect.
void JXCFreeChannelBlocks(JXCD* cd, JXSCO* ssl) {
    for (void** p : {&cd->MsgExitPtr, &cd->MsgUserDataPtr, &cd->SendExitPtr, &cd->SendUserDataPtr,
                     &cd->ReceiveExitPtr, &cd->ReceiveUserDataPtr}) {
        if (*p) CSFreeMem(*p);
        *p = nullptr;
    }
    if (ssl) {
        if (ssl->AuthInfoRecPtr) {
            SecureZeroMemory(ssl->AuthInfoRecPtr->LDAPPassword,
                             sizeof(ssl->AuthInfoRecPtr->LDAPPassword));
            CSFreeMem(ssl->AuthInfoRecPtr);
        }
        CSFreeMem(ssl);
    }
}

// The information and the defaults are asked once per connection: when the put side's
// connection ends, the next connection asks again, and so does the next request of every
// location reached through this one (its road is this connection).
void JXCForgetAsked(Location* location) {
    constexpr uint32_t asked = LS_INFO_ASKED | LS_DEFAULTS_ASKED;
    RoadxSetStatus(location, 0, asked);
    LocationTreeLock();
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* reached = reinterpret_cast<Location*>(n);
        if (reached != location && reached->viaName[0] &&
            FindQueueManager(reached->viaName) == location)
            RoadxSetStatus(reached, 0, asked);
    }
    LocationTreeUnlock();
}

// The first inquiries of a connection, once each per connection (JXCForgetAsked takes the marks
// back when it ends): the queue manager's information and the default objects. They are asked
// here, on the put thread that has just connected, and wait in its own queue: the GUI thread,
// which starts the reader on the connect's message, has no part in them.
void JXCFirstInquiries(Location* location) {
    auto mark = [location](uint32_t bit) {
        return (InterlockedOr(&location->status, static_cast<LONG>(bit)) &
                static_cast<LONG>(bit)) == 0;
    };
    if (mark(LS_INFO_ASKED)) RefreshLocationInfo(location, 1, 1);
    if (!(location->options & LO_NO_DEFAULTS) && mark(LS_DEFAULTS_ASKED))
        AccessDialogCommands.inquireDefaults(location, 0);
}

// A queue manager name the command server may be started for: the middleware's name
// characters only, so that the name can add nothing to the command line.
bool JXCValidQmName(const char* name) {
    size_t n = strnlen(name, LOC_NAME);
    if (n == 0 || n > 48) return false;
    for (size_t i = 0; i < n; i++) {
        char c = name[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '/' || c == '%';
        if (!ok) return false;
    }
    return true;
}

// The directory of the library the table came from (with its backslash), else the program's.
void JXCLibraryDirectory(const JXApiTable* api, char* directory, size_t size) {
    HMODULE module = nullptr;
    if (!api->JXCONN || !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                            reinterpret_cast<LPCSTR>(api->JXCONN), &module))
        module = nullptr;
    DWORD n = GetModuleFileNameA(module, directory, static_cast<DWORD>(size));
    if (n == 0 || n >= size) {
        directory[0] = '\0';
        return;
    }
    char* slash = strrchr(directory, '\\');
    if (slash)
        slash[1] = '\0';
    else
        directory[0] = '\0';
}

// Starts the queue manager's command server with "strjxcsv" from the library's directory, the
// name checked and quoted. True when it started.
bool JXCStartCommandServer(const Location* location, const JXApiTable* api) {
    if (!JXCValidQmName(location->qmName)) return false;
    char directory[MAX_PATH];
    JXCLibraryDirectory(api, directory, sizeof(directory));
    char command[MAX_PATH + 80];
    snprintf(command, sizeof(command), "\"%sstrjxcsv.exe\" \"%s\"", directory, location->qmName);
    char* message = nullptr;
    int started = CSRunCommand(command, &message);
    if (message) CSFreeMem(message);
    return started == 1;
}

// With the preference: the command server is started when nobody reads the command queue.
// False when it should have been started and could not be.
bool JXCCheckCommandServer(Location* location, JXApiTable* api, JXHCONN hconn, char* text,
                           size_t size) {
    JXHOBJ hobj = -1;
    int rc = OpenObjectDirect(hconn, api, JXOT_Q, nullptr, "SYSTEM.ADMIN.COMMAND.QUEUE",
                              JXOO_INQUIRE, &hobj);
    if (rc) {
        snprintf(text, size, "Error opening command queue '%s' RC(%ld) %s", location->qmName,
                 static_cast<long>(rc), GetReasonText(rc));
        return true;
    }
    JXLONG cc, reason;
    JXLONG selector = JXIA_OPEN_INPUT_COUNT, count = 1;
    api->JXINQ(hconn, hobj, 1, &selector, 1, &count, 0, nullptr, &cc, &reason);
    bool started = true;
    if (cc != JXCC_FAILED && count == 0) started = JXCStartCommandServer(location, api);
    CloseObjectDirect(hconn, api, hobj);
    return started;
}

// The queue manager's own name (into qmNameOut) and its limit of uncommitted messages.
int JXCInquireQueueManager(Location* location, JXApiTable* api, JXHCONN hconn, char* qmNameOut,
                           char* text, size_t size) {
    JXHOBJ hobj = -1;
    int rc = OpenObjectDirect(hconn, api, JXOT_Q_MGR, nullptr, nullptr, JXOO_INQUIRE, &hobj);
    if (rc) {
        snprintf(text, size, "Error opening queue manager '%s' RC(%ld) %s", location->qmName,
                 static_cast<long>(rc), GetReasonText(rc));
        return rc;
    }
    JXLONG cc, reason;
    bool nameOnly = (location->options & LO_XRS) && location->cmdLevel < 530;
    JXLONG selectors[2] = {JXCA_Q_MGR_NAME, JXIA_MAX_UNCOMMITTED_MSGS};
    JXLONG limit = 0;
    char name[48];
    memset(name, ' ', sizeof(name));
    api->JXINQ(hconn, hobj, nameOnly ? 1 : 2, selectors, nameOnly ? 0 : 1, &limit, sizeof(name),
               name, &cc, &reason);
    if (cc != JXCC_FAILED) {
        location->maxUncommitted = nameOnly ? 10000 : limit;
        if (qmNameOut) {
            size_t n = 0;
            while (n < sizeof(name) && name[n] != ' ' && name[n] != '\0')
                n++;
            memcpy(qmNameOut, name, n);
            qmNameOut[n] = '\0';
        }
    }
    CloseObjectDirect(hconn, api, hobj);
    if (location->maxUncommitted == 0) location->maxUncommitted = 100;
    return 0;
}

// Opens the reply queue of one side and keeps its handle out of the cache's replacement.
int JXCOpenReplyQueue(Location* location, JXApiTable* api, JXHCONN hconn, int mode, char* text,
                      size_t size) {
    bool single = (location->options & LO_SINGLE_THREAD) != 0;
    OpenHandleCache** cache = mode == CONNECT_PUT ? &location->putHandles : &location->getHandles;
    char queue[LOC_NAME];
    JXLONG options = JXOO_READ_AHEAD | JXOO_OUTPUT;
    if (mode == CONNECT_PUT) {
        snprintf(queue, sizeof(queue), "%s", location->replyQueue);
        if (single) options |= JXOO_INPUT_EXCLUSIVE;
    } else {
        snprintf(queue, sizeof(queue), "%s",
                 location->openReplyQueue[0] ? location->openReplyQueue : location->replyQueue);
        options |= JXOO_INPUT_EXCLUSIVE;
    }
    JXHOBJ hobj = -1;
    int rc = OpenQueueRetry(&hobj, hconn, api, cache, location->targetQmName, queue,
                            location->replyPrefix,
                            mode == CONNECT_PUT ? location->openReplyQueue : nullptr, options);
    if (rc) {
        RoadxQueueError(text, size, "Error opening queue", location->qmName, queue, rc);
        return rc;
    }
    PinCachedHandle(*cache, hobj);
    if (mode == CONNECT_READER) {
        location->replyHobj = hobj;
    } else if (single) {
        // The put thread plays the reader's part on its own connection and cache.
        location->getHconn = hconn;
        location->replyHobj = hobj;
        if (location->getHandles != location->putHandles)
            FreeOpenHandleCache(&location->getHandles);
        location->getHandles = location->putHandles;
    } else if (location->getHandles == location->putHandles) {
        location->getHandles = nullptr;
    }
    return 0;
}

} // namespace

void (*ConnectPause)(DWORD ms) = JXCPause;

bool SetLocationCredentials(Location* location, const char* userId, const char* password) {
    EnterCriticalSection(&JXCCredentialsLock());
    bool stored = JXCReplaceCredential(&location->userId, userId) &&
                  JXCReplaceCredential(&location->password, password);
    LeaveCriticalSection(&JXCCredentialsLock());
    return stored;
}

void ForgetLocationPassword(Location* location) {
    EnterCriticalSection(&JXCCredentialsLock());
    char* password = location->password;
    location->password = nullptr;
    LeaveCriticalSection(&JXCCredentialsLock());
    JXCWipeText(password);
}

void ConnectJX(char* errorText, size_t errorSize, JXApiTable** apiOut, Location* location,
               JXHCONN* hconn, JXLONG* compCode, JXLONG* reason) {
    if (errorSize) errorText[0] = '\0';
    JXApiTable* api = nullptr;
    LoadLocationApi(location, &api, compCode, reason, errorText, errorSize);
    *apiOut = api;
    if (*compCode == JXCC_FAILED) return;
    bool client = (location->options & LO_CLIENT) != 0;
    JXCD cd = JXCD_DEFAULT;
    JXSCO* ssl = nullptr;
    bool channel = client && location->clientChannel;
    if (channel) {
        int rc = ConvertDataJXCD(&ssl, location, &cd);
        if (rc) {
            JXCFreeChannelBlocks(&cd, ssl);
            SetLocationStatus(location, LS_CONN_FAILED, 0, 0);
            *compCode = JXCC_FAILED;
            *reason = rc;
            return;
        }
    }
    bool fastPath = !client && (SwitchFastPath & 0x1);
    int mode = hconn == &location->putHconn   ? CONNECT_PUT
               : hconn == &location->getHconn ? CONNECT_READER
                                              : CONNECT_PRIVATE;
    if (!JXCWaitForCredentials(location, mode)) {
        // Without a user id and password the connect is not tried.
        JXCFreeChannelBlocks(&cd, ssl);
        *compCode = JXCC_FAILED;
        *reason = JXRC_NOT_AUTHORIZED;
        return;
    }
    bool prompted = (location->options & LO_USERID_PROMPT) != 0;
    char* password = prompted ? JXCCopyCredential(&location->password) : nullptr;
    char* userId = prompted ? JXCCopyCredential(&location->userId) : nullptr;
    bool credentials = password && JXCPresent(userId);

    char name[LOC_NAME];
    if ((location->options & LO_LOGICAL_NAME) && location->qmName[0] != '*')
        snprintf(name, sizeof(name), "*%.47s", location->qmName);
    else
        snprintf(name, sizeof(name), "%s", location->qmName);

    volatile uint16_t* state = mode == CONNECT_PUT      ? &location->putState
                               : mode == CONNECT_READER ? &location->getState
                                                        : nullptr;
    if (state) RoadxStateSet(state, LT_IN_CONNECT);
    if (channel || fastPath || credentials) {
        JXCNO cno = JXCNO_DEFAULT;
        cno.Version = JXCNO_VERSION_2;
        if (fastPath) cno.Options |= JXCNO_FASTPATH_BINDING;
        if (channel) cno.ClientConnPtr = &cd;
        if (ssl) {
            cno.Version = JXCNO_VERSION_4;
            cno.SSLConfigPtr = ssl;
        }
        JXCSP csp = JXCSP_DEFAULT;
        if (credentials) {
            cno.Version = JXCNO_VERSION_5;
            csp.AuthenticationType = JXCSP_AUTH_USER_ID_AND_PWD;
            csp.UserIdPtr = userId;
            csp.UserIdLength = static_cast<JXLONG>(strlen(userId));
            csp.PasswordPtr = password;
            csp.PasswordLength = static_cast<JXLONG>(strlen(password));
            cno.SecurityParmsPtr = &csp;
        }
        api->JXCONNX(name, &cno, hconn, compCode, reason);
    } else {
        api->JXCONN(name, hconn, compCode, reason);
    }
    if (state) RoadxStateClear(state, LT_IN_CONNECT);
    if (*compCode == JXCC_FAILED &&
        (*reason == JXRC_NOT_AUTHORIZED || *reason == JXRC_CONNECTION_NOT_AUTHORIZED))
        ForgetLocationPassword(location); // the next connect prompts again
    JXCWipeText(password);
    JXCWipeText(userId);
    JXCFreeChannelBlocks(&cd, ssl);
}

int InitialiseJX(JXApiTable** apiOut, char* qmNameOut, Location* location, JXHCONN* hconn,
                 int mode) {
    volatile uint16_t* state = mode == CONNECT_PUT      ? &location->putState
                               : mode == CONNECT_READER ? &location->getState
                                                        : nullptr;
    int32_t now = LocationClock();
    if (location->connectTime && now - location->connectTime < 10 && location->connectReason)
        return location->connectReason; // one attempt per 10 seconds
    char text[600];
    JXApiTable* api = nullptr;
    JXLONG cc, reason;
    ConnectJX(text, sizeof(text), &api, location, hconn, &cc, &reason);
    if (apiOut) *apiOut = api;
    bool client = (location->options & LO_CLIENT) != 0;
    int result = 0;
    bool commandServerFailed = false;
    if (cc == JXCC_FAILED) {
        location->connectTime = now;
        location->connectReason = reason;
        SetLocationStatus(location, LS_CONN_FAILED, 0, 0);
        if (state) RoadxStateClear(state, LT_CONNECTED);
        bool promptCredentials =
            (location->options & LO_USERID_PROMPT) && JXCHasCredentials(location);
        if (reason == JXRC_CNO_ERROR && promptCredentials)
            snprintf(text, sizeof(text),
                     "An explicit client userid/password requires an JX v6 Client or later");
        else if (reason == JXRC_CNO_ERROR)
            snprintf(text, sizeof(text),
                     "Local client definition requires an JX v5.1 Client or later");
        else if (!text[0])
            snprintf(text, sizeof(text), "Error connecting%s to '%s' RC(%ld) %s",
                     client ? " via client" : "", location->qmName, static_cast<long>(reason),
                     GetReasonText(reason));
        result = reason;
    } else {
        if (state) {
            if (client) {
                RoadxStateSet(state, LT_CLIENT);
                if (mode == CONNECT_PUT && (location->options & LO_SINGLE_THREAD))
                    RoadxStateSet(&location->getState, LT_CLIENT);
            } else {
                RoadxStateClear(state, LT_CLIENT);
            }
        }
        // Connected before the failure is cleared: whoever sees the location no longer failed
        // also sees it connected.
        if (state) RoadxStateSet(state, LT_CONNECTED);
        SetLocationStatus(location, 0, LS_CONN_FAILED | LS_UNCONFIRMED, 0);
        location->displayFlags |= 0x2;
        text[0] = '\0';
        if (mode == CONNECT_PUT) {
            if (!client && (AppOptions.settings & SET_AUTO_CMDSERVER))
                commandServerFailed =
                    !JXCCheckCommandServer(location, api, *hconn, text, sizeof(text));
            result = JXCInquireQueueManager(location, api, *hconn, qmNameOut, text, sizeof(text));
            if (!result && !location->replyQueue[0]) {
                snprintf(text, sizeof(text), "No reply queue specified");
                result = JXRC_UNKNOWN_OBJECT_NAME;
            }
            if (!result)
                result = JXCOpenReplyQueue(location, api, *hconn, mode, text, sizeof(text));
        } else if (mode == CONNECT_READER) {
            result = JXCOpenReplyQueue(location, api, *hconn, mode, text, sizeof(text));
        }
        if (result) {
            SetLocationStatus(location, LS_CONN_FAILED, 0, 0);
            StopLocationConnection(hconn, location, client, mode);
        } else {
            if (mode == CONNECT_PUT && (location->putState & LT_CONNECTED)) {
                RoadxStateClear(&location->putState, LT_RETRYING);
                BrokerLocationConnected(location);
                JXCFirstInquiries(location);
                RoadxPostMain(UM_LOCATION_CONNECTED, location);
            } else if (mode == CONNECT_READER && (location->getState & LT_CONNECTED)) {
                RoadxPostMain(UM_START_PUT_THREAD, location);
            }
            RoadxPostMain(UM_LOCATION_CHANGED, location);
        }
    }
    if (!text[0] && commandServerFailed)
        snprintf(text, sizeof(text), "Failed to start the command server");
    if (mode == CONNECT_PUT || mode == CONNECT_READER)
        AccessShell.operationalError(text, location, OPERR_LOCATION);
    return result;
}

void StopLocationConnection(JXHCONN* hconn, Location* location, int client, int mode) {
    JXHCONN old = *hconn;
    if (old != -1) {
        JXApiTable* api = client ? &ClientApi : &ServerApi;
        JXLONG cc, reason;
        if (api->JXDISC) api->JXDISC(hconn, &cc, &reason);
        *hconn = -1;
    }
    bool cleared = false;
    if (mode == CONNECT_PUT) {
        cleared = (location->putState & LT_CONNECTED) != 0;
        RoadxStateClear(&location->putState, LT_CONNECTED);
        // The disconnect closed the connection's handles; the cache forgets them.
        ForgetCachedHandles(location->putHandles);
        location->openReplyQueue[0] = '\0';
        if ((location->options & LO_SINGLE_THREAD) && location->getHconn == old) {
            location->getHconn = -1;
            location->replyHobj = -1;
        }
    } else if (mode == CONNECT_READER) {
        cleared = (location->getState & LT_CONNECTED) != 0;
        RoadxStateClear(&location->getState, LT_CONNECTED);
        if (location->getHandles != location->putHandles) ForgetCachedHandles(location->getHandles);
        location->replyHobj = -1;
    }
    if (cleared) {
        if (mode == CONNECT_PUT) JXCForgetAsked(location);
        location->displayFlags |= 0x2;
        RoadxPostMain(UM_LOCATION_CHANGED, location);
    }
}
