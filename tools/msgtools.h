// The message tool windows (put, publish, load/unload, user id, talk) and the synchronise
// dialog as the command engine and the shell see them. Declarations only; the message and
// definition tools define everything here.
#pragma once

#include <windows.h>

struct Location;
struct DialogWords;

HWND ShowPutDialog(Location* location, const char* queueName);
HWND ShowPublishDialog(Location* location, const char* stream, const char* topic);
HWND ShowQueueLoadDialog(Location* location, const char* queueName);
HWND ShowUseridDialog(Location* location);
HWND ShowSyncDialog(DialogWords* compareDialog);

LRESULT CALLBACK PutDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TalkDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UseridDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
