// Small file helpers.
#include "csfile.h"
#include "csmem.h"

char* CSReadFile(FILE* file, size_t* length) {
    if (!file || !length) return nullptr;
    if (fseek(file, 0, SEEK_END) != 0) return nullptr;
    long size = ftell(file);
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0) return nullptr;
    auto* block = static_cast<char*>(CSGetMem(static_cast<size_t>(size) + 1));
    if (!block) return nullptr;
    size_t got = fread(block, 1, static_cast<size_t>(size), file);
    block[got] = '\0';
    *length = got;
    return block;
}
