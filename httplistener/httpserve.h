// The web listener as the rest of the program sees it: its control from the preferences window
// and the background worker, the web dialogs the main window creates and refreshes for it, the
// password hash the preferences store, and the default location of a request.
#pragma once

#include <windows.h>
#include <cstddef>

struct DialogWords;
struct Location;

// The location the listener uses when a request names none (the last one, in key order,
// with LO_HTTP_DEFAULT), or null. The configuration reader sets it (SetHttpDefaultLocation).
// Owner: the GUI thread.
extern Location* HttpDefaultLocation;

// Adds a line to the debug window (the HTTP trace; any thread). Until the shell sets it
// (ShellInstallHooks, before the first window or thread exists) the lines go nowhere.
// Owner: the GUI thread, which sets it once.
extern void (*HttpDebugLine)(const char* text);

// Starts listening with the profile's settings, or says in the status why not; the status
// change is posted to the preferences window when one is given (null: the automatic start).
void HttpListenerStart(HWND preferences);
// Stops listening (the server stays), or ends the server.
void HttpListenerStop();
void HttpListenerClose();
// The window that is told of the listener's status changes (UM_HTTP_STATUS), or null.
void HttpSetStatusWindow(HWND window);
// The status line, the clients now and the peak of clients (each 16 bytes at least).
void HttpListenerStatusTexts(char* status, size_t statusSize, char* clients, char* peak);
// The salted hash of a password as the profile stores it.
void HttpHashPassword(const char* password, char* stored, size_t size);

// The main window's part (GUI thread): a new web dialog for the client that waits for one
// (UM_HTTP_NEW_DIALOG), an open web dialog refreshed (UM_HTTP_DIALOG_REFRESHED), and the web
// dialogs unused for more than 180 seconds closed (every 180 seconds).
void HttpCreateDialog(void* client);
void HttpDialogRefreshed(DialogWords* dialog, int flags);
void HttpCloseIdleDialogs();
