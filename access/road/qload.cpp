// Load/unload jobs on a location's put thread: the queues and files of a job are opened with
// the options it asks for, the copy loop runs, and the outcome goes back to the dialog.
#include "qload.h"

#include "accesshooks.h"
#include "csmessages.h"
#include "cs.h"
#include "lookup.h"
#include "putreq.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <io.h>

namespace {

// The target queue's open options by the job's context choice; any other choice opens for
// output alone. The context is one value, compared whole.
struct QLoadxTargetRow {
    JXLONG context;
    JXLONG openOptions;
};
const QLoadxTargetRow QLoadxTargets[] = {
    {TRUNO_CONTEXT_PASS_ALL, JXOO_OUTPUT | JXOO_PASS_ALL_CONTEXT},
    {TRUNO_CONTEXT_PASS_IDENTITY, JXOO_OUTPUT | JXOO_PASS_IDENTITY_CONTEXT},
    {TRUNO_CONTEXT_SET_ALL, JXOO_OUTPUT | JXOO_SET_ALL_CONTEXT},
    {TRUNO_CONTEXT_SET_IDENTITY, JXOO_OUTPUT | JXOO_SET_IDENTITY_CONTEXT},
    {0, 0},
};

JXLONG QLoadxTargetOptions(JXLONG context) {
    for (const QLoadxTargetRow* row = QLoadxTargets; row->context; ++row)
        if (row->context == context) return row->openOptions;
    return JXOO_OUTPUT;
}

int QLoadxOpenQueue(TrunoParms* job, const char* name, JXLONG options, JXHOBJ* hobj, char* text,
                    size_t size) {
    JXOD od = JXOD_DEFAULT;
    memset(od.ObjectName, 0, sizeof(od.ObjectName));
    memcpy(od.ObjectName, name, strnlen(name, sizeof(od.ObjectName)));
    JXLONG cc = 0, reason = 0;
    job->api->JXOPEN(job->hconn, &od, options, hobj, &cc, &reason);
    if (cc != JXCC_FAILED) return 0;
    *hobj = JXHO_UNUSABLE_HOBJ;
    snprintf(text, size, "JXOPEN on object %s returned %ld %s.", name, static_cast<long>(reason),
             GetReasonText(reason));
    return reason;
}

// Opens the output file for binary writing: replacing an existing one, or (without
// overwrite) only when there is none, in one step so that nothing can come in between.
FILE* QLoadxOpenOutput(const char* name, bool overwrite, bool* exists) {
    *exists = false;
    HANDLE h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           overwrite ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        *exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* file = _fdopen(fd, "wb");
    if (!file) _close(fd);
    return file;
}

// Opens what the job names and runs it; the text to report goes into text.
int QLoadxRun(TrunoParms* job, char* text, size_t size) {
    JXLONG context = job->options & TRUNO_CONTEXT_MASK;
    bool passContext = context == TRUNO_CONTEXT_PASS_ALL || context == TRUNO_CONTEXT_PASS_IDENTITY;
    bool get = (job->options & TRUNO_MOVE) != 0;
    if (job->inputQueue[0] && job->outputQueue[0] &&
        strncmp(job->inputQueue, job->outputQueue, sizeof(job->inputQueue)) == 0) {
        snprintf(text, size, "Queue names must be different");
        return 0;
    }
    // Before anything is opened: an output file opened with overwrite is emptied at once.
    if (int rc = static_cast<int>(AccessTools.trunoCheck(job))) {
        snprintf(text, size, "%s", job->errorText);
        return rc;
    }
    if (job->inputQueue[0]) {
        JXLONG options = JXOO_BROWSE;
        if (get)
            options = JXOO_INPUT_SHARED | ((job->options & TRUNO_BROWSE_FIRST) ? JXOO_BROWSE : 0);
        if (passContext) {
            if (!get) {
                snprintf(text, size, "To pass context you must GET the source message not browse");
                return JXRC_CONTEXT_NOT_AVAILABLE;
            }
            options |= JXOO_SAVE_ALL_CONTEXT;
        }
        int rc = QLoadxOpenQueue(job, job->inputQueue, options, &job->inputHobj, text, size);
        if (rc) return rc;
    }
    if (job->outputQueue[0]) {
        int rc = QLoadxOpenQueue(job, job->outputQueue, QLoadxTargetOptions(context),
                                 &job->outputHobj, text, size);
        if (rc) return rc;
    }
    if (job->inputFile[0]) {
        job->input = fopen(job->inputFile, "rb");
        if (!job->input) {
            snprintf(text, size, "Can not open input file '%s'", job->inputFile);
            return JXRC_FILE_SYSTEM_ERROR;
        }
    }
    if (job->outputFile[0]) {
        bool exists = false;
        job->output =
            QLoadxOpenOutput(job->outputFile, (job->options & TRUNO_OVERWRITE) != 0, &exists);
        if (!job->output) {
            snprintf(text, size,
                     exists ? "File '%s' exists - specify overwrite"
                            : "Can not open output file '%s'",
                     job->outputFile);
            return JXRC_FILE_SYSTEM_ERROR;
        }
    }
    int rc = static_cast<int>(AccessTools.trunoRun(job));
    if (rc)
        snprintf(text, size, "%s", job->errorText);
    else
        snprintf(text, size, "Completed: %ld Message%s (%lld Bytes) written",
                 static_cast<long>(job->messagesWritten), job->messagesWritten == 1 ? "" : "s",
                 static_cast<long long>(job->bytesWritten));
    // A file that ends inside its last message (a run that was stopped wrote it): the
    // whole messages are written, that one is named.
    size_t n = strlen(text);
    if (!rc && job->cutMessage && n < size)
        snprintf(text + n, size - n, "; message %ld (line %ld) is cut short and left out",
                 static_cast<long>(job->cutMessage), static_cast<long>(job->cutLine));
    return rc;
}

void QLoadxClose(TrunoParms* job) {
    for (FILE** file : {&job->input, &job->output})
        if (*file) {
            fclose(*file);
            *file = nullptr;
        }
    for (JXHOBJ* hobj : {&job->inputHobj, &job->outputHobj})
        if (*hobj != JXHO_UNUSABLE_HOBJ) {
            JXLONG cc = 0, reason = 0;
            job->api->JXCLOSE(job->hconn, hobj, JXCO_NONE, &cc, &reason);
            *hobj = JXHO_UNUSABLE_HOBJ;
        }
}

} // namespace

int LoadQueueMessages(TrunoParms* job, LocationRequest* request) {
    char text[600] = "";
    job->inputHobj = JXHO_UNUSABLE_HOBJ;
    job->outputHobj = JXHO_UNUSABLE_HOBJ;
    job->input = nullptr;
    job->output = nullptr;
    int rc;
    if (!job->api) {
        snprintf(text, sizeof(text), "Load/unload not run: the location has no connection");
        rc = JXRC_HCONN_ERROR;
    } else {
        rc = QLoadxRun(job, text, sizeof(text));
        QLoadxClose(job);
    }
    SendWindowText(text, request ? request->replyWindow : nullptr);
    return rc;
}

void SendWindowText(const char* text, HWND window) {
    if (!window || !IsWindow(window)) return;
    size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(CSGetMem(n));
    if (!copy) return;
    memcpy(copy, text, n);
    SetLastError(0);
    SendMessageA(window, UM_STATUS_TEXT, 0, reinterpret_cast<LPARAM>(copy));
    // A window gone between the test and the send never saw the copy.
    if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE) CSFreeMem(copy);
}
