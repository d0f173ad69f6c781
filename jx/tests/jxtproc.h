// Runs a real jxqmd (or jxqmctl) for the native tests: start it, read its READY line, kill it.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// Replaces this (forked) process with the program argv names.
[[noreturn]] inline void JxtExec(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the argument list by this null pointer.
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which exit would run and flush a second time.
    _exit(127);
}

// A scratch data directory, removed at the end.
struct JxtDir {
    std::string path;
    JxtDir() {
        // A writable array, because mkdtemp replaces the X's in place.
        char tmpl[] = "/tmp/jxtestXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~JxtDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

struct JxtRun {
    int status = -1; // exit status
    std::string out;
    std::string err;
};

// Runs a program to its end and collects its output.
inline JxtRun JxtRunProgram(const std::vector<std::string>& argv, const std::string& input = "") {
    // The names are built before the fork, so the child and the parent use the same ones; getpid
    // in the child would give another number.
    std::string outFile = "/tmp/jxtout." + std::to_string(getpid());
    std::string errFile = "/tmp/jxterr." + std::to_string(getpid());
    std::string inFile = "/tmp/jxtin." + std::to_string(getpid());
    FILE* in = std::fopen(inFile.c_str(), "w");
    std::fputs(input.c_str(), in);
    std::fclose(in);
    pid_t pid = fork();
    if (pid == 0) {
        freopen(inFile.c_str(), "r", stdin);
        freopen(outFile.c_str(), "w", stdout);
        freopen(errFile.c_str(), "w", stderr);
        JxtExec(argv);
    }
    JxtRun r;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal gives 128 plus its number, so SIGKILL (9) is reported as 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Reads a whole file and removes it; one that can't be opened gives an empty string.
    auto slurp = [](const std::string& path) {
        std::string text;
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            std::fclose(f);
        }
        std::remove(path.c_str());
        return text;
    };
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    std::remove(inFile.c_str());
    return r;
}

// A jxqmd started in the background.
class JxtQmgr {
  public:
    ~JxtQmgr() { Kill(); }

    // Starts jxqmd and waits for its READY line; false (with err) when it ended instead.
    bool Start(const std::string& qm, const std::string& dataDir,
               const std::vector<std::string>& switches = {}) {
        int out[2], err[2];
        if (pipe(out) || pipe(err)) return false;
        std::vector<std::string> argv = {JXT_JXQMD, qm, "0", dataDir, "11", "710"};
        argv.insert(argv.end(), switches.begin(), switches.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            JxtExec(argv);
        }
        // The parent must drop its write ends: while one is open, the reads below would not see
        // end of file when jxqmd ends, and would block.
        close(out[1]);
        close(err[1]);
        std::string seen;
        char buffer[256];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
            seen.append(buffer, size_t(n));
            if (seen.find('\n') != std::string::npos) break;
        }
        close(out[0]);
        if (seen.rfind("JXQMD READY", 0) != 0) {
            // Reads until no process holds the write end of stderr, then reaps the child, so err_
            // has the whole text.
            while ((n = read(err[0], buffer, sizeof buffer)) > 0)
                err_.append(buffer, size_t(n));
            close(err[0]);
            int status = 0;
            waitpid(pid_, &status, 0);
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // The process is already reaped, so Kill and Stop must not signal its number.
            pid_ = -1;
            return false;
        }
        close(err[0]);
        // The port is what follows the last space: "JXQMD READY 5000" gives 5000, and atoi stops
        // at the newline.
        port_ = std::atoi(seen.c_str() + seen.rfind(' ') + 1);
        return true;
    }

    void Kill() {
        // Without this check, a pid_ of -1 would make kill signal every process the user may
        // signal.
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // SIGTERM: the clean stop. Returns the exit status.
    int Stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // -1 stands both for nothing running and for an end by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    const std::string& Error() const { return err_; }
    // Set only when Start fails after the fork; Stop returns its status without storing it here.
    int ExitStatus() const { return exitStatus_; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    int exitStatus_ = 0;
    std::string err_;
};
