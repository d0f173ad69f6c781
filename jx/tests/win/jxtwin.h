// The Windows tests' side of a stand-in queue manager: a native jxqmd started from under Wine,
// and the two libraries loaded into entry-point tables as TARVO loads them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "jxapi.h"
#include "jxwsock.h"

// A native Linux jxqmd run for one test. Wine runs a Unix program given by its Unix path
// through CreateProcess, but gives back no handle to it; so jxqmd writes its READY line to a
// file, and it ends by itself when this object's lifeline connection closes (or if the test
// process dies), with --lifeline.
class JxtWinQmgr {
  public:
    JxtWinQmgr();
    ~JxtWinQmgr();
    // Starts queue manager qm with the extra switches; false (and Error()) when it did not.
    bool Start(const std::string& qm, const std::string& switches = "", int platform = 11,
               int level = 710);
    // Ends it and waits until its directory entry is gone and its process has ended.
    void Stop();
    // Whether its Linux process is still running.
    bool ProcessRunning() const;
    // Runs the queue manager in another's data directory (before Start), so that a program
    // reaches both through one directory; the directory stays the other's to remove.
    void ShareDir(const JxtWinQmgr& other);
    // An administration command (auth, adduser, drop, cmdserver ...).
    bool Admin(const std::string& cmd, const std::vector<std::string>& args,
               std::string* text = nullptr);
    // The gets waiting for a message on a queue, as the queue manager counts them; -1 when
    // it cannot say.
    long WaitingGets(const std::string& queue);

    int Port() const { return port_; }
    const std::string& Error() const { return error_; }
    // The data directory as Windows sees it ("Z:\tmp\...") and as Linux does ("/tmp/...").
    const std::string& WinDir() const { return winDir_; }
    const std::string& UnixDir() const { return unixDir_; }

  private:
    std::string winDir_;
    std::string unixDir_;
    std::string qm_;
    bool sharedDir_ = false;
    int port_ = 0;
    unsigned long pid_ = 0; // the Linux process id, from the directory entry
    JXWSock lifeline_ = JXW_NO_SOCK;
    std::string error_;
};

// Turns a Unix path into the path Wine reaches it by.
std::string JxtWinPath(const std::string& unixPath);
// Starts a shell command line as a Unix program; Wine gives no handle to wait for it, and the
// handles it seems to give are not this process's to close.
bool JxtRunUnixCommand(const std::string& shellCommand, std::string* error = nullptr);
// Runs a shell command line as a Unix program and returns once it has ended (at most ms
// milliseconds): true when it ended with status 0, else false with the reason in error.
bool JxtRunUnixCommandToEnd(const std::string& shellCommand, std::string* error = nullptr,
                            DWORD ms = 120000);

// One of the libraries, loaded by its full path, with its entry points in a table (missing
// ones stay null).
struct JxtLibrary {
    HMODULE module = nullptr;
    JXApiTable api{};
    int exported = 0;
    bool Load(const std::string& name);
    ~JxtLibrary();
};
