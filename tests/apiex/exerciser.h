// An exerciser window of TARVO.exe driven from a test: its fields set with WM_SETTEXT, its list
// and combo selections made with the controls' own messages and the notification the control
// sends, its buttons pressed with BM_CLICK, and its fields, entries and visible pages read back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Every visible exerciser window of the process, newest first as the system lists them.
std::vector<HWND> ExerciserWindows(DWORD pid);

class Exerciser {
  public:
    Exerciser(DWORD pid, HWND window);
    ~Exerciser();
    Exerciser(const Exerciser&) = delete;
    Exerciser& operator=(const Exerciser&) = delete;

    HWND Window() const { return window_; }
    HWND Control(int id) const;
    std::string Text(int id) const;
    void SetText(int id, const std::string& text);
    // Types the text into an edit field, one character message at a time.
    void Type(int id, const std::string& text);
    // The entries of a list or combo box, and the selected ones of a list.
    std::vector<std::string> Entries(int id) const;
    std::vector<std::string> Selected(int id) const;
    // Selects the entries (of a multiple-selection list) whose text is one of the names, the
    // others deselected, and tells the window as the list does. False when a name has no entry.
    bool SelectOnly(int id, const std::vector<std::string>& names);
    // Selects the combo box entry that begins with the text, and tells the window.
    bool Choose(int id, const std::string& prefix);
    void Check(int id, bool on);
    // Presses a button.
    void Click(int id);
    bool Enabled(int id) const;
    bool Visible(int id) const;
    bool ReadOnly(int id) const;
    // The texts of the verb tabs shown, in their order.
    std::vector<std::string> Pages() const;
    // Selects the verb page, as a click on its tab does.
    bool ShowPage(const std::string& name);
    // Selects a tab of an inner tab control of a page (for the verbs' parts).
    bool ShowTab(int tabsId, const std::string& name);
    // Presses a page's Issue button and waits until its completion code shows (false when it
    // does not within ms).
    bool Issue(int verb, DWORD ms = 30000);
    std::string CompletionCode(int verb) const;
    std::string Reason(int verb) const;

  private:
    std::vector<std::string> TabTexts(HWND tabs) const;
    DWORD pid_;
    HWND window_;
    HANDLE process_ = nullptr;
    void* remote_ = nullptr;
};

// The verbs' result fields, as the pages have them.
int ExerciserCcField(int verb);
int ExerciserReasonField(int verb);
