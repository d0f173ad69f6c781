// The profile's application sections: print bands, named filters, command usage and the
// lists of texts; the colour completion after the colour keys; the time-zone offset.
#include "prf.h"

#include <cstdlib>
#include <cstring>

#include "filter.h"
#include "shell.h"
#include "colours.h"
#include "csmem.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Print bands

enum PrfxBandKey {
    BAND_LEFT,
    BAND_CENTER,
    BAND_RIGHT,
    BAND_FONT,
    BAND_FONTSIZE,
    BAND_PSIZE,
    BAND_RGB,
    BAND_CHARSET,
    BAND_MARGIN,
    BAND_KEY_COUNT
};
// Indexed by PrfxBandKey, so a new key goes at the same position here and in the enum. The closing
// nullptr ends the search loop in ReadPrintSection.
constexpr const char* PrfxBandKeys[] = {"left",  "center", "right",   "font",   "fontsize",
                                        "psize", "rgb",    "charset", "margin", nullptr};
// This catches a missing or extra name, but not two names in the wrong order.
static_assert(sizeof(PrfxBandKeys) / sizeof(PrfxBandKeys[0]) == BAND_KEY_COUNT + 1,
              "one key per band value");

// Hands back the reader's result. CFG_PENDING tells ReadPrintSection that the token already holds
// the next item and must be looked at again before another is read.
int PrfxReadBandKey(int key, PrintBand* band, ConfigToken* t, FILE* in) {
    switch (key) {
    case BAND_LEFT:
        return ReadNewString(in, t, &band->left);
    case BAND_CENTER:
        return ReadNewString(in, t, &band->center);
    case BAND_RIGHT:
        return ReadNewString(in, t, &band->right);
    case BAND_FONT:
        return ReadFontValue(t, in, &band->font);
    case BAND_FONTSIZE:
        return ReadIntValue(t, in, &band->font.height);
    case BAND_PSIZE:
        return ReadIntValue(t, in, &band->font.pointSize);
    // ReadIntValue fills an int32_t, so the colour passes through a local. It starts as the
    // present colour, which is therefore written back unchanged if the reader stores nothing.
    case BAND_RGB: {
        int32_t rgb = static_cast<int32_t>(band->font.colour);
        int rc = ReadIntValue(t, in, &rgb);
        band->font.colour = static_cast<COLORREF>(rgb);
        return rc;
    }
    case BAND_CHARSET:
        return ReadShortValue(t, in, &band->font.charSet);
    case BAND_MARGIN:
        return ReadShortValue(t, in, &band->margin);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Recent-value lists: list number to section tag.

constexpr const char* PrfxRecentTags[RECENT_VALUE_LISTS + 1] = {
    nullptr, "OBQ:", "OBP:", "OBC:", "OBN:", "OBS:", "OBL:", "OBM:", "OBA:", "OBT:", "OBE:", "OBI:",
    "OBO:",  "OBR:", "OBF:", "OBX:", "OBB:", "OBD:", "OBG:", "OBH:", "OBK:", "OBU:", "OBJ:",
};

// ---------------------------------------------------------------------------------------------
// Colour completion: the colour each one is derived from, or -1.

constexpr int PrfxColourSource[COLOUR_COUNT] = {
    -1, -1, -1, -1, 0, 0, 3, 0, 1, -1, 1, 0, 1,  2,  1, 0,  1, 0, 1, 0, 1,
    9,  1,  0,  3,  1, 1, 0, 1, 0, 2,  1, 0, -1, 33, 2, 33, 2, 2, 3, 2, 3,
};

// An unknown name falls back to the first scheme; the result is null only when there are no
// schemes at all.
const ColourScheme* PrfxScheme(const char* name) {
    for (int i = 0; i < ColourSchemeCount; i++)
        if (strcmp(ColourSchemes[i].name, name) == 0) return &ColourSchemes[i];
    return ColourSchemeCount ? &ColourSchemes[0] : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------

int ReadPrintSection(FILE* in, PrintBand* band, ConfigToken* token) {
    bool pending = false;
    while (CfgNextInSection(token, in, &pending)) {
        // A quoted text is not taken as a key, even if it spells one such as "left".
        if (token->quoted) continue;
        int key = 0;
        while (PrfxBandKeys[key] && strcmp(PrfxBandKeys[key], token->text) != 0)
            key++;
        if (!PrfxBandKeys[key]) continue;
        CfgSetKey(PrfxBandKeys[key]);
        pending = PrfxReadBandKey(key, band, token, in) == CFG_PENDING;
        CfgSetKey(nullptr);
    }
    return 0;
}

// ReadPrintSection leaves a field alone when its key is missing. The values left out here (zeros,
// and a margin of 100) therefore come back only if the band already holds them before it is read.
void WritePrintSection(char letter, FILE* out, const PrintBand* band) {
    fprintf(out, "PR%c:\n", letter);
    WriteStringKey(-1, band->left, out, "  left    =");
    WriteStringKey(-1, band->center, out, "  center  =");
    WriteStringKey(-1, band->right, out, "  right   =");
    WriteFontKey(out, &band->font, "  font    =");
    if (band->font.height) fprintf(out, "  fontsize=%ld\n", static_cast<long>(band->font.height));
    if (band->font.pointSize)
        fprintf(out, "  psize   =%ld\n", static_cast<long>(band->font.pointSize));
    if (band->font.colour) fprintf(out, "  rgb     =%ld\n", static_cast<long>(band->font.colour));
    // The band's own character set is kept whatever the main font's is.
    if (band->font.charSet) fprintf(out, "  charset =%d\n", band->font.charSet);
    if (band->margin != 100) fprintf(out, "  margin  =%d\n", band->margin);
}

int ReadFilterSection(FILE* in, ConfigToken* token) {
    char name[100] = "";
    // Both buffers are kept from one filter to the next and freed once after the loop.
    char* work = nullptr; // a 32-byte node header, then the text
    size_t workSize = 0;
    char* text = nullptr;
    int capacity = 0;
    bool pending = false;
    while (CfgNextInSection(token, in, &pending)) {
        if (CfgIsWord(token, "n")) {
            CfgSetKey("n");
            pending = ReadStringValue(name, sizeof(name), in, token) == CFG_PENDING;
            // Blanks in the name become underscores: "my filter" is stored as "my_filter".
            for (char* p = name; *p; p++)
                if (*p == ' ') *p = '_';
            CfgSetKey(nullptr);
            continue;
        }
        if (!CfgIsWord(token, "v")) continue;
        CfgSetKey("v");
        ReadToken(token, in, 0); // the "="
        int length;
        if (CfgIsPunct(token, '=')) {
            // The length does not count the terminator, hence the + 1 in the sizes and copies
            // below. The token is not passed in, so it still holds the "=" when it is tested again
            // after a failure.
            length = ReadLongString(in, &text, &capacity, 1);
        } else if (token->quoted & CFG_QUOTED) {
            length = token->length; // written without "=": the string came as the token
            if (text) CSFreeMem(text);
            text = static_cast<char*>(CSGetMem(length + 1));
            capacity = length + 1;
            if (text)
                memcpy(text, token->text, length + 1);
            else
                length = -1;
        } else {
            length = -1;
        }
        if (length < 0) {
            // Only this filter is lost; the token after "v", when it was not the "=", is
            // looked at again.
            CfgProblem("the definition is not a quoted string and was passed over");
            CfgSetKey(nullptr);
            pending = !CfgIsPunct(token, '=');
            continue;
        }
        CfgSetKey(nullptr);
        // The definition has already been read in full at this point, so the loop simply goes on
        // with the token after it.
        if (!name[0]) {
            CfgProblem("a filter definition has no name and was passed over");
            continue;
        }
        // With a 32-byte header, a text of 50 characters needs 32 + 50 + 1 = 83 bytes and gets
        // 1083. A later text of up to 1050 characters then fits without a new allocation.
        size_t needed = FILTER_NODE_TEXT + length + 1;
        if (needed > workSize) {
            if (work) CSFreeMem(work);
            workSize = needed + 1000;
            work = static_cast<char*>(CSGetMem(workSize));
            if (!work) {
                CfgProblem("no storage for the filter '%s'", name);
                // A size of zero makes the next definition allocate again instead of writing
                // through the null pointer.
                workSize = 0;
                continue;
            }
        }
        memset(work, 0, FILTER_NODE_TEXT);
        memcpy(work + FILTER_NODE_TEXT, text, length + 1);
        int created = 0;
        // The next filter overwrites work and the end of the function frees it, so FilterAdd must
        // not hold on to this pointer.
        FilterAdd(work, name, &created);
    }
    if (work) CSFreeMem(work);
    if (text) CSFreeMem(text);
    return 0;
}

// An empty tree writes nothing, not even the section tag. In a node the name pointer follows the
// CSTreeNode directly, and the text starts FILTER_NODE_TEXT bytes from the node's beginning, the
// same offset ReadFilterSection uses.
void WriteFilterSection(FILE* out) {
    CSTreeNode* node = CSTreeFirst(NamedFilterTree);
    if (!node) return;
    fputs("FLK:\n", out);
    for (; node; node = node->next) {
        CSString name = *reinterpret_cast<CSString*>(node + 1);
        fputs("  n =", out);
        WriteQuotedString(-1, name ? name : "", out);
        fputs("\n  v =", out);
        WriteQuotedString(-1, reinterpret_cast<const char*>(node) + FILTER_NODE_TEXT, out);
        putc('\n', out);
    }
}

int ReadUsageSection(ConfigToken* token, FILE* in) {
    bool pending = false;
    while (CfgNextInSection(token, in, &pending)) {
        if (!CfgIsPunct(token, '(')) continue;
        int32_t values[3] = {0, 0, 0};
        int n = 0;
        for (;;) {
            ReadToken(token, in, 0);
            long v = 0;
            // The count is tested first, so a fourth token is left for the ")" check. "(5 2 1)"
            // stops at ")" with n at 3, while "(5 2 (" stops at the second "(" with n at 2, and
            // that token then opens the next group.
            if (n == 3 || !CfgTokenNumber(token, &v)) break;
            values[n++] = static_cast<int32_t>(v);
        }
        if (n < 3 || !CfgIsPunct(token, ')')) {
            // The token that ended the group is looked at again: it may begin the next one.
            CfgProblem("a usage group is incomplete and was passed over");
            pending = !CfgIsPunct(token, ')');
            continue;
        }
        // Profile.ver must be set before this section is read. Up to 701 the third number must
        // still be present, but zero is passed in its place.
        UsageRestore(values[0], values[1], Profile.ver > 701 ? values[2] : 0);
    }
    return 0;
}

void MergeColourDefaults(ColourEntry* table, int highest) {
    if (highest >= COLOUR_COUNT - 1) return;
    const ColourScheme* grey = PrfxScheme("Grey");
    if (!grey) return;
    if (highest < 0) {
        for (int i = 0; i < COLOUR_COUNT; i++)
            table[i].colour = grey->colours[i];
        return;
    }
    // A scheme scores one for each table entry that equals its first colour. The highest score
    // wins, a tie keeps the earlier scheme, and Grey stays if none scores.
    const ColourScheme* chosen = grey;
    int best = 0;
    for (int s = 0; s < ColourSchemeCount; s++) {
        int count = 0;
        for (int i = 0; i < COLOUR_COUNT; i++)
            if (table[i].colour == ColourSchemes[s].colours[0]) count++;
        if (count > best) {
            best = count;
            chosen = &ColourSchemes[s];
        }
    }
    for (int i = highest + 1; i < COLOUR_COUNT; i++) {
        // Only entries that were read serve as a source. With highest at 20, entry 21 copies entry
        // 9, entry 33 has no source and takes the scheme's colour, and entry 34 does too because
        // its source, 33, is above 20.
        int source = PrfxColourSource[i];
        table[i].colour =
            source >= 0 && source <= highest ? table[source].colour : chosen->colours[i];
    }
}

int32_t GetTimeZoneOffset() {
    // Set first, so that a failed system call or a switched-off preference leaves both offsets
    // equal to the configured one.
    Profile.currentTz = Profile.tz;
    TIME_ZONE_INFORMATION zone;
    bool daylight;
    switch (GetTimeZoneInformation(&zone)) {
    case TIME_ZONE_ID_UNKNOWN:
    case TIME_ZONE_ID_STANDARD:
        daylight = false;
        break;
    case TIME_ZONE_ID_DAYLIGHT:
        daylight = true;
        break;
    default:
        return Profile.tz;
    }
    if (AppOptions.po2 & PO2_SYSTEM_TIME_ZONE) {
        // Windows defines Bias as UTC minus local time in minutes, so the sign is turned. A Bias
        // of -60 gives tz 60; with a DaylightBias of -60 in summer, currentTz becomes 60 + 60 =
        // 120, while tz stays without daylight time.
        Profile.tz = -zone.Bias;
        Profile.currentTz = Profile.tz - (daylight ? zone.DaylightBias : 0);
    }
    return Profile.tz;
}

// The search starts at 1 because entry 0 is null and must not reach strcmp. The tag has to match
// in full, colon included.
int RecentValueList(const char* tag) {
    for (int list = 1; list <= RECENT_VALUE_LISTS; list++)
        if (strcmp(PrfxRecentTags[list], tag) == 0) return list;
    return 0;
}

const char* RecentValueTag(int list) {
    return list >= 1 && list <= RECENT_VALUE_LISTS ? PrfxRecentTags[list] : nullptr;
}

// Quoted or not, a token becomes one entry. If storage runs out, that text is dropped and reading
// goes on with the next.
void CfgReadTextList(FILE* in, ConfigToken* token, CSList* list) {
    bool pending = false;
    while (CfgNextInSection(token, in, &pending))
        if (!CfgListAppendText(list, token->text, token->length))
            CfgProblem("no storage for a remembered text");
}

void CfgWriteTextList(FILE* out, const CSList* list) {
    for (CSListNode* n = list->first; n; n = n->next) {
        WriteQuotedString(-1, static_cast<const char*>(CSListData(n)), out);
        putc('\n', out);
    }
}

// The length leaves out the terminator, which must follow the text: "abc" with length 3 stores 4
// bytes. The data is copied, so the caller may reuse its token buffer.
bool CfgListAppendText(CSList* list, const char* text, int length) {
    return CSListAppend(list, static_cast<size_t>(length) + 1, CS_LIST_COPY_DATA,
                        const_cast<char*>(text)) != nullptr;
}
