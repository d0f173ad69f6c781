// strjxcsv <qmname>: starts the command server of a running queue manager (it is a no-op when
// it runs already). Exit 0 started or running, 1 not running or unknown, 2 bad usage.
#include <cstdio>

#include "jxlconn.h"
#include "jxtadmin.h"

int main(int argc, char** argv) {
    if (argc != 2 || !JXWValidQmName(argv[1])) {
        std::fprintf(stderr, "usage: strjxcsv <qmname>   (1 to 48 of A-Z a-z 0-9 . _ / %%)\n");
        return 2;
    }
    std::string qm = argv[1];
    std::string text;
    JXLONG reason = 0;
    JXLONG cc = JXTAdmin(JXLDataDirectory(), qm, "cmdserver", {"start"}, &text, &reason);
    if (cc == JXCC_FAILED) {
        if (reason == JXRC_Q_MGR_NOT_AVAILABLE)
            std::printf("strjxcsv: queue manager %s is not running\n", qm.c_str());
        else
            std::printf("strjxcsv: %s: %s (%d %s)\n", qm.c_str(), text.c_str(), int(reason),
                        JXTReasonName(reason).c_str());
        return 1;
    }
    std::printf("strjxcsv: command server of %s is running\n", qm.c_str());
    return 0;
}
