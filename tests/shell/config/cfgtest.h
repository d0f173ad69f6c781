// Helpers of the configuration tests: files in a scratch directory, streams over texts, and
// a watcher that answers the message boxes the readers and writers show.
#pragma once

#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>

// An empty scratch directory (ending in a backslash) for one test: the tag and its count in
// the process's own directory "tarvo_cfg_<process id>" under the temporary directory.
std::string CfgTestDir(const char* tag);
void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path); // "" when it cannot be read
bool FileExists(const std::string& path);
// A stream that reads the text, opened in text mode as the readers open their files.
FILE* TextStream(const std::string& text);
// Everything a writer function wrote to a stream, read back.
template <typename F> std::string Written(F write) {
    std::string path = CfgTestDir("written") + "out.txt";
    FILE* out = fopen(path.c_str(), "w");
    write(out);
    fclose(out);
    std::string text = ReadTextFile(path);
    remove(path.c_str());
    return text;
}

// Answers every message box with the given title that the constructing thread shows while
// the watcher lives (the newest watcher first), pressing the given button as the box comes
// up, and keeps the texts the boxes showed.
class BoxWatcher {
  public:
    explicit BoxWatcher(const char* title = "Operation Error", int button = IDOK);
    ~BoxWatcher();
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;
    void setButton(int button);
    std::vector<std::string> texts();
    std::string allTexts();

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    std::string title_;
    volatile LONG button_;
    CRITICAL_SECTION guard_;
    std::vector<std::string> texts_;
};
