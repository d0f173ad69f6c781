// What the object dialogs reach of the parts above them: the shell (its actions and menus, the
// modeless windows, its pictures, printing and colour chooser, the saved dialog definitions and
// the configuration's lists) and the message tools' export. The network window, the message
// tools and the exercisers, which sit above the dialogs, reach the shell through the same
// table. Each is a table of functions with harmless defaults (nothing happens, nothing is
// found, every command is allowed), so that the dialogs link and are tested on their own.
// Owner: the GUI thread. The shell fills both tables (ShellInstallHooks) before the first
// window or thread exists; afterwards every thread only reads them. Tests set members in SetUp
// and put the defaults back (DialogShellHooksDefaults(), DialogToolHooksDefaults()) in
// TearDown.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

struct CSList;
struct DialogDefinition;
struct DialogState;
struct DialogWords;
struct DlgTypeRow;
struct ListColumn;
struct Location;

// One of the program's modeless windows: the message loop gives it its dialog keys (when
// dialogKeys is set); it closes with the location or the second location it belongs to.
struct ModelessEntry {
    HWND window;
    int32_t dialogKeys;
    Location* location;
    Location* owner2;
    ModelessEntry* next;
};

// A field of a dialog the shell opens filled (openFilledDialog of the network window): the
// parameter id of the field and its text, as if typed.
struct DialogFieldValue {
    int32_t parameter;
    const char* value;
};

// ---------------------------------------------------------------------------------------------
// The shell

struct DialogShellHooks {
    // Runs a command on a view item (or null) or a location: the dialog it opened, or null.
    DialogWords* (*doAction)(void* item, Location* location, int32_t command);
    // Fills and shows (mode 2), or only fills (mode 1), the location menu of an item; non-zero
    // when it has items.
    int (*locationMenu)(void* item, HWND owner, int mode, HMENU menu, int useGivenItem);
    // The item at the position of a menu as one line for a reader outside the program; its
    // length, or -1 without such an item.
    int (*menuItemLine)(HMENU menu, int position, int depth, char* buffer, size_t room);
    // The main window's popup menu at a point of the screen, for the window clicked.
    void (*showPopupMenu)(POINT screenPoint, HWND clicked);
    // False when the authorities file removed the command ("nomenu_").
    bool (*isMenuAllowed)(int32_t commandId);
    // The window a new window without a stored place opens beside.
    HWND (*openerWindow)();
    // The modeless windows: one added (null when storage runs out), one removed, and the
    // first of the list (null when there is none).
    ModelessEntry* (*modelessAdd)(HWND window, int dialogKeys, Location* location,
                                  Location* owner2);
    void (*modelessRemove)(HWND window);
    ModelessEntry* (*modelessFirst)();
    // The bitmap of a resource id 501 to 552, or null.
    HBITMAP (*resourceBitmap)(int id);
    // The print dialog for the owner window (location: the owner's, or null).
    int (*showPrintDialog)(HWND owner, Location* location);
    // A container pane takes the list's colours (when it is made and after every change).
    void (*colourContainerPane)(HWND container);
    // The saved dialog definitions: their lock, the row of a kind (null for none), the link
    // between a definition and its open dialog, the state a definition applies now, and the
    // definition a window is saved as (null when it is not saved).
    void (*defLock)();
    void (*defUnlock)();
    const DlgTypeRow* (*defTypeFind)(int32_t type);
    void (*defSetOpen)(DialogDefinition* definition, DialogWords* dialog);
    const DialogState* (*defActiveState)(const DialogDefinition* definition);
    DialogDefinition* (*defSaveWindow)(const char* name, DialogWords* dialog, int copy);
    // The configuration: a list's saved column flags merged with its defaults, and a text
    // added to a remembered list (false when storage runs out).
    void (*mergeColumnFlags)(const ListColumn* defaults, ListColumn* saved);
    bool (*listAppendText)(CSList* list, const char* text, int length);
};
extern DialogShellHooks DialogShell;
DialogShellHooks DialogShellHooksDefaults();

// ---------------------------------------------------------------------------------------------
// The message tools' export

struct DialogToolHooks {
    // The export window of a dialog's list.
    void (*exportDialog)(DialogWords* dialog);
    // The export types of a combo box: filled (the script type only when allowed, type
    // selected), the one selected (false for none), and a file name's extension made to fit it.
    void (*exportFillTypes)(HWND comboBox, bool scriptAllowed, int32_t type);
    bool (*exportGetType)(int32_t* type, HWND comboBox);
    void (*exportSetExtension)(HWND edit, int32_t type);
};
extern DialogToolHooks DialogTools;
DialogToolHooks DialogToolHooksDefaults();
