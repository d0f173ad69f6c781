// Helpers of the network verification's tests: locations of a test network with their object
// caches filled as the information replies would fill them, one analysis run over them, and
// its result tree read back as the window's lines are.
#pragma once

#include <string>
#include <vector>

#include "netanalysis.h"
#include "netcache.h"
#include "netint.h"

class NetFixture {
  public:
    // Frees every location and makes these, included in the network, their information
    // complete, every operation allowed.
    void Reset(const std::vector<std::string>& qmNames);
    Location* At(const char* qm);

    NetQueue* Local(const char* qm, const char* name, int32_t usage = 0,
                    int32_t maxMsgLength = 4194304, const char* initQ = "",
                    const char* process = "");
    NetQueue* Model(const char* qm, const char* name);
    NetQueue* Alias(const char* qm, const char* name, const char* base);
    NetQueue* Remote(const char* qm, const char* name, const char* remoteQ, const char* remoteQm,
                     const char* xmitQ);
    // A cluster queue instance of another member, as the queue inquiry lists it.
    NetQueue* Instance(const char* qm, const char* name, const char* cluster);
    NetChannel* Channel(const char* qm, const char* name, int32_t type, const char* xmitQ = "",
                        int32_t status = 0, int32_t maxMsgLength = 4194304,
                        const char* cluster = nullptr);
    void Namelist(const char* qm, const char* name, const std::vector<std::string>& names);
    void Process(const char* qm, const char* name);
    void QueueManager(const char* qm, const char* dlq, const char* defXmitq,
                      const char* repository = nullptr, bool repositoryNamelist = false);
    void Cluster(NetQueue* queue, const char* cluster, bool namelist = false);

    // One analysis with these preferences (the program's by default), under lock 1; the lines
    // of its tree (every line, with its depth in blanks), and the result in *result when asked.
    std::vector<std::string> Analyse(const NetAnalysisSettings* settings = nullptr,
                                     NetResult** result = nullptr);
    static NetAnalysisSettings Settings();
};

// Every line of a result tree, depth first, as the window reads it back.
std::vector<std::string> NetTreeLines(const CntHeader* tree);
// The lines below the shallowest line that equals the text (its subtree), each as two blanks a
// level below it and its text without leading blanks.
std::vector<std::string> NetSubtree(const std::vector<std::string>& lines, const std::string& line);
bool NetHasLine(const std::vector<std::string>& lines, const std::string& text);
// The lines that begin with the text (their indent ignored).
std::vector<std::string> NetLinesStarting(const std::vector<std::string>& lines,
                                          const std::string& text);
std::string NetTrim(const std::string& line);
