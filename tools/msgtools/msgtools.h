// The message tool windows (put, publish, load/unload, user id, talk) and the synchronise
// dialog as the command engine and the shell see them. Declarations only; the message and
// definition tools define everything here. GUI thread.
#pragma once

#include <windows.h>

#include "csmessages.h"

struct Location;
struct DialogWords;

// Each opens a window of the location (one that LocationTree holds; null otherwise, or when
// the window could not be made).
HWND ShowPutDialog(Location* location, const char* queueName);
HWND ShowPublishDialog(Location* location, const char* stream, const char* topic);
HWND ShowQueueLoadDialog(Location* location, const char* queueName);
// The prompt for the user id and password of a location whose connect waits for them (the
// location of UM_USERID_PROMPT, found in LocationTree first); the open one when there is one.
HWND ShowUseridDialog(Location* location);
// The synchronise window of a compare dialog, or its open one brought forward.
HWND ShowSyncDialog(DialogWords* compareDialog);
// The location's talk window, made or brought forward.
HWND ShowTalkWindow(Location* location);
// UM_TALK_RECEIVED: a talk line for the main window (a TalkReceivedBlock the call frees); the
// sending location's talk window shows it, opened for it when needed.
void TalkLineReceived(void* block);

// A talk window's received line is UM_TALK_TEXT (csmessages.h).

LRESULT CALLBACK PutDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TalkDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UseridDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
