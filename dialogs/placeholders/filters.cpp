// Placeholder of the Filter Manager until that part is built: the named filters of the
// configuration are kept (so that a save writes them back); the manager window is not
// available.
#include <windows.h>

#include <cstring>

#include "cfgdeps.h"
#include "csmem.h"
#include "cstree.h"
#include "filter.h"

CSTreeNode* NamedFilterTree = nullptr;

CSTreeNode* FilterAdd(void* image, const char* name, int* created) {
    *created = 1;
    CSTreeNode* old = CSTreeFind(NamedFilterTree, name, CS_KEY_TEXTPTR_NOCASE);
    if (old) {
        CSString oldName = *static_cast<CSString*>(CSTreeKey(old));
        CSTreeDelete(old, &NamedFilterTree, nullptr, CS_KEY_TEXTPTR_NOCASE);
        CSStrRelease(oldName);
        *created = 0;
    }
    CSString pooled = CSStrIntern(static_cast<int>(strlen(name)), name);
    memcpy(static_cast<char*>(image) + sizeof(CSTreeNode), &pooled, sizeof(pooled));
    size_t size = NAMED_FILTER_TEXT + strlen(static_cast<char*>(image) + NAMED_FILTER_TEXT) + 1;
    return CSTreeInsert(&NamedFilterTree, CS_KEY_TEXTPTR_NOCASE, 0, image, size);
}

int FilterManager(const char*) {
    MessageBoxA(nullptr, "The Filter Manager is not available in this version of TARVO.",
                "Not available", MB_OK | MB_ICONINFORMATION);
    return 0;
}

void FilterManagerSetFont() {}
