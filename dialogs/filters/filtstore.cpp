// The named filters: a tree of names and definition texts that the configuration reader fills,
// the Filter Manager edits and the filter compiler reads for "$name" includes.
#include <cstring>

#include "cs.h"
#include "filter.h"

CSTreeNode* NamedFilterTree = nullptr;

namespace {

CSString FiltsName(const CSTreeNode* node) {
    return *static_cast<const CSString*>(CSTreeKey(node));
}

const char* FiltsText(const CSTreeNode* node) {
    return reinterpret_cast<const char*>(node) + FILTER_NODE_TEXT;
}

void FiltsRelease(CSTreeNode* node, void*) {
    CSStrRelease(FiltsName(node));
}

} // namespace

CSTreeNode* FilterAdd(void* image, const char* name, int* created) {
    *created = 1;
    CSTreeNode* old = CSTreeFind(NamedFilterTree, name, CS_KEY_TEXTPTR_NOCASE);
    const char* text = static_cast<const char*>(image) + FILTER_NODE_TEXT;
    size_t size = FILTER_NODE_TEXT + strlen(text) + 1;
    // The new node is made before the old one goes, so that a lack of storage keeps the old
    // definition rather than losing both.
    char* node = static_cast<char*>(CSGetMem(size));
    if (!node) return old;
    CSString pooled = CSStrIntern(static_cast<int>(strlen(name)), name);
    if (!pooled) {
        CSFreeMem(node);
        return old;
    }
    memcpy(node, image, size);
    memcpy(node + CS_TREE_HEADER, &pooled, sizeof(pooled));
    if (old) {
        CSString oldName = FiltsName(old);
        if (CSTreeDelete(old, &NamedFilterTree, nullptr, CS_KEY_TEXTPTR_NOCASE) != 0) {
            CSStrRelease(pooled);
            CSFreeMem(node);
            return old;
        }
        CSStrRelease(oldName);
        *created = 0;
    }
    CSTreeNode* stored =
        CSTreeInsert(&NamedFilterTree, CS_KEY_TEXTPTR_NOCASE, CS_TREE_OWN, node, size);
    if (!stored) {
        CSStrRelease(pooled);
        CSFreeMem(node);
    }
    return stored;
}

CSTreeNode* FilterAddText(const char* name, const char* text, int* created) {
    size_t size = FILTER_NODE_TEXT + strlen(text) + 1;
    char* image = static_cast<char*>(CSGetMem(size));
    *created = 0;
    if (!image) return nullptr;
    memset(image, 0, FILTER_NODE_TEXT);
    memcpy(image + FILTER_NODE_TEXT, text, size - FILTER_NODE_TEXT);
    CSTreeNode* node = FilterAdd(image, name, created);
    CSFreeMem(image);
    return node;
}

int FilterDelete(const char* name) {
    CSTreeNode* node = CSTreeFind(NamedFilterTree, name, CS_KEY_TEXTPTR_NOCASE);
    if (!node) return 3;
    CSString pooled = FiltsName(node);
    int rc = CSTreeDelete(node, &NamedFilterTree, nullptr, CS_KEY_TEXTPTR_NOCASE);
    if (rc == 0) CSStrRelease(pooled);
    return rc;
}

const char* FilterNamedText(const char* name) {
    CSTreeNode* node = CSTreeFind(NamedFilterTree, name, CS_KEY_TEXTPTR_NOCASE);
    // The tree orders case-blind first, so an entry found is checked for the exact name.
    if (!node || strcmp(FiltsName(node), name) != 0) return nullptr;
    return FiltsText(node);
}

void FilterFreeAll() {
    CSTreeFree(&NamedFilterTree, FiltsRelease, nullptr);
}

bool FilterTreeLibrary::Find(const std::string& name, std::string* text) const {
    const char* found = FilterNamedText(name.c_str());
    if (!found) return false;
    *text = found;
    return true;
}
