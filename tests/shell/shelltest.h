// Helpers of the program's tests: a scratch directory, files, a main window that collects the
// operational errors posted to it, and locations made from names.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "location.h"

// A directory of this process under the temporary directory, ending with a backslash: empty
// when the process first asks for it, and the same one each time it asks again.
std::string ShellTempDir(const char* name);
void ShellWriteFile(const std::string& path, const std::string& text);
std::string ShellReadFile(const std::string& path);
bool ShellFileExists(const std::string& path);

// Makes MainWindow a window that keeps the texts of the operational errors posted to it;
// ShellTakeErrors pumps and hands them over.
void ShellUseErrorWindow();
std::vector<std::string> ShellTakeErrors();

// Frees every location and adds these (qmName, monitor queue "TARVO").
void ShellResetLocations(const std::vector<std::string>& qmNames);
Location* ShellLocation(const char* qmName);

struct DialogWords;
// Opens an object dialog of the kind on the queue manager's location, laid out, with the
// refresh it asks for at once taken away (nothing is sent); null when it could not be made.
DialogWords* ShellOpenDialog(const char* title, const char* qmName);
// The lines of a dialog's data pane as they are shown, joined by "\r\n" (empty without any).
std::string ShellDataPaneText(DialogWords* dialog);

// While it lives, every dialog or message box with this title that this thread opens is
// answered as soon as it is set up: with OK, or the command given, after the text is put into
// the control item when one is given. Count tells how many were. Several may live at once,
// each with its own title; they end in the reverse order.
class ShellBoxCloser {
  public:
    explicit ShellBoxCloser(const char* title, int answer = IDOK, int item = 0,
                            const char* text = nullptr);
    ~ShellBoxCloser();
    int Count() const;
    // The text of the last box it answered.
    std::string Text() const;
    ShellBoxCloser(const ShellBoxCloser&) = delete;
    ShellBoxCloser& operator=(const ShellBoxCloser&) = delete;

  private:
    size_t index_;
};

// With TARVO_SHOT_DIR set, the window as the display shows it goes to NAME.bmp there (the
// screenshots script turns them into pictures); otherwise nothing is done.
void ShellShot(HWND window, const char* name);
// The whole screen as it is, nothing brought to the front first.
void ShellShotScreen(const char* name);
// The same, once ready() answers true (at most ms): for a picture of what a window draws
// after the state a test waited for, such as a pane that draws again when it is moved.
void ShellShotWhen(HWND window, const char* name, const std::function<bool()>& ready, DWORD ms);
// Whether the display shows more than one colour in the part of the window's client area
// (client coordinates).
bool ShowsMoreThanOneColour(HWND window, RECT part);
// The columns of the window's client area, each true when the display shows a colour in it
// other than the colour of the area's top right pixel (the background of a small control).
std::vector<bool> InkColumns(HWND window);

// The texts of each sheet a metafile printer recorded (a sheet begins at the comment "PAGE"),
// with where they were drawn.
struct ShellSheetText {
    std::string text;
    POINT at;
};
using ShellSheets = std::vector<std::vector<ShellSheetText>>;
ShellSheets ShellReadSheets(HENHMETAFILE file);
