// Small helpers shared by the common-services tests.
#pragma once

#include <string>
#include <vector>

// The content of a file ("" when it cannot be read).
std::string ReadWholeFile(const char* path);
// A directory of this process under the temporary directory, ending in a backslash: empty
// when the process first asks for the tag (TestScratchDir).
std::string MakeTempDir(const char* tag);

// While it lives, watches the steps of the file replacements (CSCopyFileStep, CSMoveFileStep,
// CSFlushFileStep) and records, at the start and after each step, what the watched names hold:
// what a program stopped there would leave. The test thread's own; one at a time.
class FileStepWatch {
  public:
    static constexpr const char* NOTHING = "<nothing>"; // a name that holds no file
    struct Moment {
        std::string step;              // "start", "copy FROM TO", "move FROM TO", "flush"
        std::vector<std::string> held; // per watched name: its content, or NOTHING
    };
    explicit FileStepWatch(std::vector<std::string> paths);
    ~FileStepWatch();
    FileStepWatch(const FileStepWatch&) = delete;
    FileStepWatch& operator=(const FileStepWatch&) = delete;
    const std::vector<Moment>& moments() const { return moments_; }
    void take(const std::string& step);

  private:
    std::vector<std::string> paths_;
    std::vector<Moment> moments_;
};
