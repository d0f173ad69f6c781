// A location's client channel definition: the record a client location connects with, made
// new, copied for a copied location, freed, and edited in an object dialog opened from the
// location settings window.
#include <cstdio>
#include <cstring>

#include "csmem.h"
#include "cstrace.h"
#include "location.h"
#include "accesshooks.h"
#include "pcfdlg.h"
#include "pcfrec.h"
#include "pcftables.h"
#include "shell.h"

namespace {

// The title is the lookup key for the dialog template. If it matches no template, LccTemplate
// returns null and no record can be made, copied or opened for editing.
constexpr const char* LccChannelTitle = "Client Channel Definition";
constexpr int32_t LCC_CHANNEL_NAME = 3501;
constexpr int32_t LCC_CHANNEL_TYPE = 1511;
constexpr int32_t LCC_TRANSPORT = 1501;
constexpr int32_t LCC_CONNECTION = 3506;
constexpr uint32_t LCC_DIALOG_FLAGS = 0x80000; // a record of the caller's, not of a queue manager

// Record sizes are worked out on first need: a recordSize of 0 or less triggers
// PCFInitAllDataSizes and is then tested again. A non-null result therefore has a size that can be
// allocated.
DialogTemplate* LccTemplate() {
    DialogTemplate* templ = PCFFindDefByTitle(LccChannelTitle);
    if (templ && templ->recordSize <= 0) PCFInitAllDataSizes();
    return templ && templ->recordSize > 0 ? templ : nullptr;
}

FieldEntry* LccField(DialogTemplate* templ, int32_t parameter) {
    return PCFFindFieldDef(PCF_MASK_UNKNOWN_LOW, PCF_MASK_UNKNOWN_HIGH, templ->fields, parameter);
}

ObjectRecord* LccEmptyRecord(DialogTemplate* templ) {
    auto* record = static_cast<ObjectRecord*>(CSGetMem(static_cast<size_t>(templ->recordSize)));
    if (record) PCFInitData(templ, record, nullptr, 0, 0, 0);
    return record;
}

// The channel has no name: the operator left the dialog without defining one.
bool LccUnnamed(DialogTemplate* templ, ObjectRecord* record) {
    // A missing or unset field counts as unnamed, and so does a name of blanks alone: for three
    // spaces strspn gives 3, and text[3] is the terminator.
    FieldEntry* name = LccField(templ, LCC_CHANNEL_NAME);
    if (!name || !PCFFieldIsSet(record, name)) return true;
    const auto* text = reinterpret_cast<const char*>(PCFFieldBytes(record, name));
    return !text || text[strspn(text, " ")] == 0;
}

// What the dialog leaves behind: a record without a channel name is no definition.
void LccDropUnnamed(Location* location) {
    // Without a template the name cannot be examined, so the record is kept.
    DialogTemplate* templ = LccTemplate();
    if (location->clientChannel && templ && LccUnnamed(templ, location->clientChannel))
        FreeClientChannel(&location->clientChannel);
}

} // namespace

// The caller owns the result and releases it with FreeClientChannel. A null channel or connection
// skips that field, which stays as PCFInitData left it.
ObjectRecord* NewClientChannel(const char* channel, const char* connection) {
    DialogTemplate* templ = LccTemplate();
    ObjectRecord* record = templ ? LccEmptyRecord(templ) : nullptr;
    if (!record) return nullptr;
    const struct {
        int32_t parameter;
        const char* text;
    } fields[] = {{LCC_CHANNEL_TYPE, "Client Connection"},
                  {LCC_TRANSPORT, "TCP/IP"},
                  {LCC_CHANNEL_NAME, channel},
                  {LCC_CONNECTION, connection}};
    for (const auto& f : fields) {
        FieldEntry* field = f.text ? LccField(templ, f.parameter) : nullptr;
        char error[256];
        if (field) PCFStoreFieldText(field, record, f.text, 0, 0, error);
    }
    return record;
}

// Null comes back for a null source, a missing template or a failed allocation alike.
ObjectRecord* CopyClientChannel(ObjectRecord* source) {
    DialogTemplate* templ = source ? LccTemplate() : nullptr;
    ObjectRecord* copy = templ ? LccEmptyRecord(templ) : nullptr;
    if (copy) PCFCopyData(templ, copy, source);
    return copy;
}

void FreeClientChannel(ObjectRecord** record) {
    if (!*record) return;
    // The template is looked up directly because freeing does not need a valid recordSize. Without
    // one, only the record's own block is released.
    DialogTemplate* templ = PCFFindDefByTitle(LccChannelTitle);
    if (templ)
        PCFFreeData(templ, *record, 1);
    else
        CSFreeMem(*record);
    *record = nullptr;
}

// The unnamed record is dropped before the repaint is posted, so the settings window redraws from
// the final state.
void CfgClient(DialogWords* request) {
    if (CSTraceOn) CSTraceEntry("CfgClient");
    Location* location = request ? request->sideA.location : nullptr;
    if (location) {
        LccDropUnnamed(location);
        if (location->settingsWindow) PostMessageA(location->settingsWindow, UM_REPAINT, 0, 0);
    }
    if (CSTraceOn) CSTraceExit("CfgClient", 0);
}

void OpenClientChannelDialog(Location* location) {
    if (CSTraceOn) CSTrace(0, "IDD_CFGCLIENT\n");
    if (location->clientDialog) {
        if (location->clientDialog->window) SetFocus(location->clientDialog->window);
        return;
    }
    DialogTemplate* templ = LccTemplate();
    if (!templ) return;
    // The request below carries the location's own record, so an empty one must exist first.
    // CfgClient frees it again if the channel is still unnamed.
    if (!location->clientChannel) location->clientChannel = NewClientChannel(nullptr, nullptr);
    if (!location->clientChannel) return;
    static DialogWords request;
    memset(&request, 0, sizeof(request));
    request.flags = LCC_DIALOG_FLAGS;
    request.templ = templ;
    request.sideA.location = location;
    request.record = location->clientChannel;
    // This is an address inside the location, so MoveClientChannelDialog has to redirect it when
    // the dialog changes location.
    request.ownerSlot = &location->clientDialog;
    request.closeHandler = CfgClient;
    DialogWords* dialog = PCFCommandDialog(nullptr, nullptr, &request, nullptr);
    // Getting null or the request itself back counts as no dialog opened.
    if (dialog && dialog != &request) {
        location->clientDialog = dialog;
        return;
    }
    // No dialog opened: nothing will close, so what it would have left is settled here.
    CfgClient(&request);
}

// SendMessageA returns only after the window has processed WM_CLOSE, unlike a posted message.
void CloseClientChannelDialog(Location* location) {
    DialogWords* dialog = location->clientDialog;
    if (dialog && dialog->window) SendMessageA(dialog->window, WM_CLOSE, 0, 0);
}

void MoveClientChannelDialog(Location* from, Location* to) {
    DialogWords* dialog = from->clientDialog;
    from->clientDialog = nullptr;
    to->clientDialog = dialog;
    if (!dialog) return;
    // Both links back to the location must change together, or closing the dialog would still act
    // on the old one. The channel record itself is not moved here.
    dialog->ownerSlot = &to->clientDialog;
    dialog->sideA.location = to;
}
