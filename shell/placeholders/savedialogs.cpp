// Placeholder of the saved dialog definitions until that part is built: the "PDG:" sections of
// the configuration are kept as they were read and written back unchanged, so that nothing is
// lost; no saved dialog opens at start-up and none is recorded at shutdown.
#include <cstdio>
#include <string>
#include <vector>

#include "cfgdeps.h"
#include "cfglex.h"

namespace {
std::vector<std::string> SavedSections; // GUI thread
}

int ReadPredefinedDialog(FILE* in, ConfigToken* token) {
    std::string text;
    CfgReadSectionText(in, token, &text);
    SavedSections.push_back(text);
    return 0;
}

void WritePredefinedDialogs(FILE* out) {
    for (const std::string& text : SavedSections)
        fprintf(out, "\nPDG:\n  %s\n", text.c_str());
}

void DlgDefSaveAll() {}
void StartAutoDialogs(int, const char*) {}
