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
    for (;;) {
        ReadToken(token, in, 0);
        if (token->length == 0 && !(token->quoted & CFG_QUOTED)) break;
        if (CfgIsTag(token)) break;
        bool quoted = (token->quoted & CFG_QUOTED) != 0;
        if (!quoted && !token->text[0]) continue;
        if (!text.empty()) text += ' ';
        if (!quoted) {
            text += token->text;
            continue;
        }
        text += '"';
        for (const char* c = token->text; *c; c++) {
            if (*c == '"' || *c == '~') text += '~';
            text += *c;
        }
        text += '"';
    }
    SavedSections.push_back(text);
    return 0;
}

void WritePredefinedDialogs(FILE* out) {
    for (const std::string& text : SavedSections) fprintf(out, "\nPDG:\n  %s\n", text.c_str());
}

void DlgDefSaveAll() {}
void StartAutoDialogs(int, const char*) {}
