// The "CLN:" attribute lines of a location's client channel definition record. Password
// fields are never written in the clear: they are sealed for the current user with the
// system's data protection and written as [ "hex" ].
#include "cfgfile.h"

#include <wincrypt.h>

#include <cstdlib>
#include <cstring>

#include "csmem.h"
#include "cstrace.h"
#include "pcfdlg.h"
#include "pcftables.h"

namespace {

constexpr const char* CfgxChannelTitle = "Client Channel Definition";
constexpr int CFGX_LIST_MAX = 1000;      // items a list value may hold
constexpr size_t CFGX_SECRET_MAX = 1024; // hex characters of a sealed value we accept

// Ties a sealed value to this file, so that the blob of another program is not taken.
const BYTE CfgxEntropy[] = "TARVO.CFG client channel";

// Field types by their value form in a record.
enum CfgxForm { FORM_NONE, FORM_INT, FORM_TEXT, FORM_TEXT_LIST, FORM_INT_LIST };

CfgxForm CfgxFormOf(int fieldType) {
    switch (fieldType) {
    case 1:
    case 2:
    case 3:
    case 13:
    case 14:
    case 15:
        return FORM_INT;
    case 4:
    case 5:
    case 25:
        return FORM_TEXT;
    case 6:
    case 7:
        return FORM_TEXT_LIST;
    case 19:
    case 22:
    case 24: // a bit set is an integer list in the record, one element per flag
        return FORM_INT_LIST;
    default:
        return FORM_NONE;
    }
}

// The parts of a field in a record: its state word and the value after it.
uint16_t CfgxState(const ObjectRecord* record, const FieldEntry* field) {
    uint16_t state;
    memcpy(&state, reinterpret_cast<const char*>(record) + field->recordOffset, sizeof(state));
    return state;
}
void CfgxSetState(ObjectRecord* record, const FieldEntry* field, uint16_t state) {
    memcpy(reinterpret_cast<char*>(record) + field->recordOffset, &state, sizeof(state));
}
char* CfgxValue(ObjectRecord* record, const FieldEntry* field) {
    return reinterpret_cast<char*>(record) + field->recordOffset + 2;
}
void* CfgxPointer(ObjectRecord* record, const FieldEntry* field) {
    void* p;
    memcpy(&p, CfgxValue(record, field), sizeof(p));
    return p;
}
void CfgxSetPointer(ObjectRecord* record, const FieldEntry* field, void* p) {
    memcpy(CfgxValue(record, field), &p, sizeof(p));
}

// List blocks: texts {int32 size, int16 capacity, int16 count, items}, integers {int16
// capacity, int16 count, items}.
constexpr size_t CFGX_TEXT_LIST_HEAD = 8;
constexpr size_t CFGX_INT_LIST_HEAD = 4;

void CfgxHex(const BYTE* data, DWORD size, char* text) {
    static const char digits[] = "0123456789ABCDEF";
    for (DWORD i = 0; i < size; i++) {
        text[2 * i] = digits[data[i] >> 4];
        text[2 * i + 1] = digits[data[i] & 0xF];
    }
    text[2 * size] = '\0';
}

int CfgxHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Writes a sealed text as [ "hex" ]; false when the system could not seal it (nothing is
// written then: a password is never written in the clear).
bool CfgxWriteSealed(FILE* out, int32_t id, const char* text) {
    DATA_BLOB in = {static_cast<DWORD>(strlen(text)),
                    reinterpret_cast<BYTE*>(const_cast<char*>(text))};
    DATA_BLOB entropy = {sizeof(CfgxEntropy) - 1, const_cast<BYTE*>(CfgxEntropy)};
    DATA_BLOB sealed = {0, nullptr};
    if (!CryptProtectData(&in, L"", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed))
        return false;
    char* hex = static_cast<char*>(CSGetMem(2 * sealed.cbData + 1));
    if (hex) {
        CfgxHex(sealed.pbData, sealed.cbData, hex);
        fprintf(out, "%5d=[\"%s\"]\n", static_cast<int>(id), hex);
        CSFreeMem(hex);
    }
    SecureZeroMemory(sealed.pbData, sealed.cbData);
    LocalFree(sealed.pbData);
    return hex != nullptr;
}

// Reads the rest of a sealed value after its "[" into target (capacity bytes); false when it
// cannot be opened (written by another user or machine, or damaged).
bool CfgxReadSealed(ConfigToken* token, FILE* in, char* target, int capacity) {
    ReadToken(token, in, 0);
    bool ok = (token->quoted & CFG_QUOTED) && !(token->quoted & CFG_CUT) &&
              token->length % 2 == 0 && static_cast<size_t>(token->length) <= CFGX_SECRET_MAX;
    BYTE data[CFGX_SECRET_MAX / 2];
    DWORD size = static_cast<DWORD>(token->length / 2);
    for (DWORD i = 0; ok && i < size; i++) {
        int hi = CfgxHexDigit(token->text[2 * i]);
        int lo = CfgxHexDigit(token->text[2 * i + 1]);
        ok = hi >= 0 && lo >= 0;
        data[i] = static_cast<BYTE>(hi << 4 | lo);
    }
    if (token->quoted & CFG_QUOTED) ReadToken(token, in, 0); // the "]"
    if (!CfgIsPunct(token, ']')) {
        CfgProblem("a sealed value does not end with ']'");
        return false;
    }
    if (!ok) {
        CfgProblem("a sealed value is damaged");
        return false;
    }
    DATA_BLOB sealed = {size, data};
    DATA_BLOB entropy = {sizeof(CfgxEntropy) - 1, const_cast<BYTE*>(CfgxEntropy)};
    DATA_BLOB open = {0, nullptr};
    if (!CryptUnprotectData(&sealed, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &open)) {
        CfgProblem("a password sealed for another user or computer was dropped; enter it again");
        return false;
    }
    DWORD n = open.cbData < static_cast<DWORD>(capacity - 1) ? open.cbData : capacity - 1;
    memcpy(target, open.pbData, n);
    target[n] = '\0';
    SecureZeroMemory(open.pbData, open.cbData);
    LocalFree(open.pbData);
    return true;
}

void CfgxWriteText(FILE* out, ObjectRecord* record, const FieldEntry* field) {
    const AttributeDef* a = field->attribute;
    const char* text = CfgxValue(record, field);
    if (field->flags & FE_PASSWORD) {
        if (text[0] && !CfgxWriteSealed(out, a->parameterId, text) && CSTraceOn)
            CSTrace(0, "SaveObject: password %d could not be sealed and was not saved\n",
                    static_cast<int>(a->parameterId));
        return;
    }
    // A text of blanks is written as no text at all, as the reader takes an empty value: the
    // field then reads back unset, as it would after one more save.
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        n--;
    if (n == 0) return;
    fprintf(out, "%5d=", static_cast<int>(a->parameterId));
    WriteQuotedString(-1, text, out);
    putc('\n', out);
}

void CfgxWriteTextList(FILE* out, ObjectRecord* record, const FieldEntry* field) {
    const char* block = static_cast<const char*>(CfgxPointer(record, field));
    if (!block) return;
    int16_t count;
    memcpy(&count, block + 6, sizeof(count));
    if (count < 1) return;
    int length = field->attribute->maximum;
    fprintf(out, "%5d=%d\n", static_cast<int>(field->attribute->parameterId), count);
    for (int i = 0; i < count; i++) {
        const char* item = block + CFGX_TEXT_LIST_HEAD + static_cast<size_t>(i) * length;
        int n = 0;
        while (n < length && item[n])
            n++;
        while (n > 0 && item[n - 1] == ' ')
            n--; // items are padded with blanks
        WriteQuotedString(n, item, out);
        putc('\n', out);
    }
}

void CfgxWriteIntList(FILE* out, ObjectRecord* record, const FieldEntry* field) {
    const char* block = static_cast<const char*>(CfgxPointer(record, field));
    if (!block) return;
    int16_t count;
    memcpy(&count, block + 2, sizeof(count));
    if (count < 1) return;
    fprintf(out, "%5d=%d", static_cast<int>(field->attribute->parameterId), count);
    for (int i = 0; i < count; i++) {
        int32_t v;
        memcpy(&v, block + CFGX_INT_LIST_HEAD + 4 * static_cast<size_t>(i), sizeof(v));
        fprintf(out, " %ld", static_cast<long>(v));
    }
    putc('\n', out);
}

// Reads up to count items of a list value; counts beyond CFGX_LIST_MAX and items missing
// before the count is reached are noted. Returns the number of items read (*pending when the
// token holds a token that is not an item).
int CfgxReadItems(ConfigToken* token, FILE* in, int count, bool texts, char* block, int length,
                  bool* pending) {
    int stored = 0;
    for (int i = 0; i < count; i++) {
        ReadToken(token, in, 0);
        long number = 0;
        bool item = texts ? (token->quoted & CFG_QUOTED) != 0 : CfgTokenNumber(token, &number);
        if (!item) {
            CfgProblem("the list has %d of its %d items", i, count);
            *pending = true;
            return stored;
        }
        if (stored >= CFGX_LIST_MAX || !block) continue;
        if (texts) {
            char* target = block + CFGX_TEXT_LIST_HEAD + static_cast<size_t>(stored) * length;
            int n = token->length < length ? token->length : length;
            if (token->length > length)
                CfgProblem("an item of %d characters was cut to %d", token->length, length);
            memcpy(target, token->text, n);
        } else {
            int32_t v = static_cast<int32_t>(number);
            memcpy(block + CFGX_INT_LIST_HEAD + 4 * static_cast<size_t>(stored), &v, sizeof(v));
        }
        stored++;
    }
    return stored;
}

// Reads a list value (its count, then the items) into a new block for the field.
int CfgxReadList(ConfigToken* token, FILE* in, ObjectRecord* record, const FieldEntry* field,
                 bool texts, bool* got) {
    ReadToken(token, in, 0);
    long count = -1;
    if (!CfgTokenNumber(token, &count) || count < 0) {
        CfgProblem("the item count is missing or not a number");
        return CfgIsTag(token) ? CFG_PENDING : 0;
    }
    if (count > CFGX_LIST_MAX)
        CfgProblem("%ld items are more than the %d a list keeps", count, CFGX_LIST_MAX);
    int capacity = static_cast<int>(count < CFGX_LIST_MAX ? count : CFGX_LIST_MAX) + 1;
    int length = field->attribute->maximum > 0 ? field->attribute->maximum : 1;
    size_t size = texts ? CFGX_TEXT_LIST_HEAD + static_cast<size_t>(capacity) * length
                        : CFGX_INT_LIST_HEAD + 4 * static_cast<size_t>(capacity);
    char* block = static_cast<char*>(CSGetMem(size));
    if (block) {
        memset(block, texts ? ' ' : 0, size);
        if (texts) {
            int32_t total = static_cast<int32_t>(size);
            memcpy(block, &total, sizeof(total));
        }
    } else {
        CfgProblem("no storage for a list value; it was dropped");
    }
    bool pending = false;
    int n = CfgxReadItems(token, in, static_cast<int>(count), texts, block, length, &pending);
    if (block) {
        int16_t head[2] = {static_cast<int16_t>(capacity), static_cast<int16_t>(n)};
        memcpy(block + (texts ? 4 : 0), head, sizeof(head));
        void* old = CfgxPointer(record, field);
        if (old) CSFreeMem(old);
        CfgxSetPointer(record, field, block);
        *got = n > 0;
    }
    return pending ? CFG_PENDING : 0;
}

// Reads the value of one known field; CFG_PENDING when the token holds the next token.
int CfgxReadField(ConfigToken* token, FILE* in, ObjectRecord* record, const FieldEntry* field,
                  CfgxForm form) {
    bool got = false;
    int rc = 0;
    char* value = CfgxValue(record, field);
    int length = field->attribute->maximum;
    switch (form) {
    case FORM_INT: {
        int32_t v;
        memcpy(&v, value, sizeof(v));
        rc = ReadIntValue(token, in, &v);
        memcpy(value, &v, sizeof(v));
        got = rc == 0 && token->length > 0;
        break;
    }
    case FORM_TEXT:
        if (int pending = CfgReadValueToken(token, in)) return pending;
        if (CfgIsPunct(token, '[')) {
            got = CfgxReadSealed(token, in, value, length + 1);
            if (!got) value[0] = '\0';
        } else {
            int n = token->length < length ? token->length : length;
            if (token->length > length)
                CfgProblem("the value of %d characters was cut to %d", token->length, length);
            memcpy(value, token->text, n);
            value[n] = '\0';
            got = n > 0;
        }
        break;
    case FORM_TEXT_LIST:
    case FORM_INT_LIST:
        ReadToken(token, in, 0);
        if (!CfgIsPunct(token, '=')) {
            CfgProblem("'=' is missing");
            return CFG_PENDING;
        }
        rc = CfgxReadList(token, in, record, field, form == FORM_TEXT_LIST, &got);
        break;
    case FORM_NONE:
        break;
    }
    CfgxSetState(record, field,
                 static_cast<uint16_t>(CfgxState(record, field) | 0x3 | (got ? 0x4 : 0)));
    return rc;
}

} // namespace

void SaveObject(FILE* out, ObjectRecord* record) {
    DialogTemplate* templ = PCFFindDefByTitle(CfgxChannelTitle);
    if (!templ || !record) return;
    for (const FieldEntry* field = templ->fields; field && field->attribute; field++) {
        uint16_t state = CfgxState(record, field);
        if (!(state & 0x1)) continue;
        const AttributeDef* a = field->attribute;
        switch (CfgxFormOf(a->fieldType)) {
        case FORM_INT:
            if (state & 0x4) {
                int32_t v;
                memcpy(&v, CfgxValue(record, field), sizeof(v));
                fprintf(out, "%5d=%ld\n", static_cast<int>(a->parameterId), static_cast<long>(v));
            }
            break;
        case FORM_TEXT:
            if (state & 0x4) CfgxWriteText(out, record, field);
            break;
        case FORM_TEXT_LIST:
            CfgxWriteTextList(out, record, field);
            break;
        case FORM_INT_LIST:
            CfgxWriteIntList(out, record, field);
            break;
        case FORM_NONE:
            break;
        }
    }
}

int RestoreObject(ConfigToken* token, FILE* in, ObjectRecord* record, DialogTemplate* templ) {
    bool pending = false;
    while (CfgNextInSection(token, in, &pending)) {
        long id = 0;
        const FieldEntry* field = nullptr;
        if (CfgTokenNumber(token, &id))
            for (const FieldEntry* f = templ->fields; f && f->attribute && !field; f++)
                if (f->attribute->parameterId == id) field = f;
        CfgxForm form = field ? CfgxFormOf(field->attribute->fieldType) : FORM_NONE;
        if (form == FORM_NONE) {
            // An attribute the definition does not keep: its value is passed over.
            ReadToken(token, in, 0);
            if (CfgIsPunct(token, '=')) ReadToken(token, in, 0);
            pending = CfgIsTag(token);
            continue;
        }
        char key[16];
        snprintf(key, sizeof(key), "%ld", id);
        CfgSetKey(key);
        pending = CfgxReadField(token, in, record, field, form) == CFG_PENDING;
        CfgSetKey(nullptr);
    }
    return 0;
}
