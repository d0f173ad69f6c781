// The object caches of a location: update, mark, sweep and delete of the queue, channel,
// topic, namelist and process entries, each change told to the location view as a copy.
#include "netcache.h"

#include "cs.h"
#include "location.h"

#include <cstdio>
#include <cstring>

namespace {

// The placeholder view: nothing is shown until the location view exists.
class NcxPlaceholderView : public NetViewSink {
  public:
    // The bodies are empty, so a change told while this view is in place is dropped and is not
    // replayed to a view installed later.
    void ObjectChanged(const NetViewNotice&) override {}
    void BeginUpdate(Location*) override {}
    void EndUpdate(Location*) override {}
    void LocationChanged(Location*) override {}
};
// One static object serves as the default, so NetView has a target from program start and NcxTell
// can call through it without a null check.
NcxPlaceholderView NcxPlaceholder;

// The length of a name or text up to its NUL, at most max.
uint8_t NcxLength(const char* text, int max) {
    // The bound is tested before the character, so text[max] is not read. The callers pass 20, 48
    // or 64, which fit the one-byte result; application ids can reach 256 and are therefore
    // counted separately in NetProcessUpdate.
    int n = 0;
    while (n < max && text[n])
        n++;
    return static_cast<uint8_t>(n);
}

// A key of keyLength bytes from a name: the name up to its NUL, zero-padded.
void NcxKey(char* key, int keyLength, const char* name) {
    // The trees are searched over a fixed number of bytes, so whatever follows the name must be
    // zero or equal names would give different keys. A name of keyLength characters fills the key
    // and leaves no NUL in it.
    memset(key, 0, static_cast<size_t>(keyLength));
    for (int i = 0; i < keyLength && name[i]; i++)
        key[i] = name[i];
}

// Builds the same zero-padded key that NcxInsert stores and searches with it. A longer name is cut
// first: a 25-character channel name is looked up by its first 20 characters. The buffer has
// NET_NAME bytes because 48 is the largest key length in use.
CSTreeNode* NcxFind(CSTreeNode* root, const char* name, int keyLength) {
    char key[NET_NAME];
    NcxKey(key, keyLength, name);
    return CSTreeFind(root, key, keyLength);
}

// Compares and copies a text with its length byte; true when it differed.
bool NcxTakeText(char* to, uint8_t* toLength, const char* from, uint8_t fromLength, size_t room) {
    // The length is compared first, so "ABC" and "ABCD" differ although their first three bytes
    // agree, and the byte comparison then needs no terminator.
    if (*toLength == fromLength && memcmp(to, from, fromLength) == 0) return false;
    // Clearing the whole room first removes the tail of a longer old text: "AB" stored over "ABCD"
    // would otherwise still read "ABCD". The room is one byte larger than the longest text, so a
    // terminator remains.
    memset(to, 0, room);
    memcpy(to, from, fromLength);
    *toLength = fromLength;
    return true;
}

// Fills the fields common to all kinds, lets the caller's fill add those of its kind, and hands
// the notice to the view. The notice lives on this stack frame, so a view that needs it later must
// take its own copy.
void NcxTell(Location* location, int32_t change, uint16_t kind, const char* name, uint16_t flags,
             auto&& fill) {
    NetViewNotice n;
    // Fields that a fill leaves alone reach the view as zero. This also terminates desc, since the
    // fills copy just descLength bytes without a NUL.
    memset(&n, 0, sizeof(n));
    n.location = location;
    n.change = change;
    n.itemKind = kind;
    n.flags = flags;
    snprintf(n.name, sizeof(n.name), "%s", name);
    fill(n);
    NetView->ObjectChanged(n);
}

void NcxTellQueue(const NetQueue* q, int32_t change) {
    NcxTell(q->location, change, NET_QUEUE, q->name, q->flags, [q](NetViewNotice& n) {
        n.type = q->queueType;
        // The depth level lies in the union, so it may be read only for the types that use the
        // local part. For an alias or remote queue those bytes are text, and the notice keeps its
        // 0.
        if (q->queueType == NETQT_LOCAL || q->queueType == NETQT_MODEL)
            n.depthLevel = q->part.local.depthLevel;
        memcpy(n.desc, q->desc, q->descLength);
    });
}
void NcxTellChannel(const NetChannel* c, int32_t change) {
    NcxTell(c->location, change, NET_CHANNEL, c->name, c->flags, [c](NetViewNotice& n) {
        n.type = c->data.channelType;
        n.status = c->data.status;
        // Derived by the same test that picks the tree in NetChannelUpdate, so the view can tell
        // apart two channels that share a name across the two trees.
        n.clientChannel = c->data.channelType == NET_CHANNEL_CLNTCONN;
        memcpy(n.desc, c->data.desc, c->data.descLength);
    });
}
void NcxTellTopic(const NetTopic* t, int32_t change) {
    NcxTell(t->location, change, NET_TOPIC, t->name, t->flags, [t](NetViewNotice& n) {
        n.type = t->topicType;
        memcpy(n.desc, t->desc, t->descLength);
    });
}
void NcxTellNamelist(const NetNamelist* l, int32_t change) {
    NcxTell(l->location, change, NET_NAMELIST, l->name, l->flags, [l](NetViewNotice& n) {
        // A namelist has no type of its own, so this field carries its count of names.
        // NetNamelistDelete must therefore send its notice before the names are freed.
        n.type = l->nameCount;
        memcpy(n.desc, l->desc, l->descLength);
    });
}
void NcxTellProcess(const NetProcess* p, int32_t change) {
    NcxTell(p->location, change, NET_PROCESS, p->name, p->flags,
            [p](NetViewNotice& n) { memcpy(n.desc, p->desc, p->descLength); });
}

// Inserts a copy of the template and tags it with its kind; null when storage ran out.
template <typename Entry>
Entry* NcxInsert(CSTreeNode** tree, Entry* tmpl, int keyLength, uint16_t kind) {
    // The key must be zero-padded: templates are filled by name copies.
    char key[NET_NAME];
    // The key is built in a separate buffer because NcxKey zeroes its target first; using the
    // template's name as both source and target would erase it.
    NcxKey(key, keyLength, tmpl->name);
    memcpy(tmpl->name, key, static_cast<size_t>(keyLength));
    // The cast between node and entry relies on header being the first member of every entry type,
    // with the name directly behind it as the key.
    auto* entry = reinterpret_cast<Entry*>(CSTreeInsert(tree, keyLength, 0, tmpl, sizeof(*tmpl)));
    if (!entry) return nullptr;
    entry->header.useCount = kind;
    // A new entry counts as already refreshed. If the mark came over from the template, the sweep
    // that ends this refresh would delete the entry just added.
    entry->flags &= static_cast<uint16_t>(~NET_MARK);
    return entry;
}

// Walks the tree in order through the next links and sets or clears one bit. The entry type must
// match the tree, because flags lies at a different offset in each type. The bit is a parameter so
// that the refresh mark and the channel status mark share this walk.
template <typename Entry> void NcxMark(CSTreeNode* root, uint16_t bit, bool on) {
    for (CSTreeNode* n = CSTreeFirst(root); n; n = n->next) {
        auto* e = reinterpret_cast<Entry*>(n);
        if (on)
            e->flags |= bit;
        else
            e->flags &= static_cast<uint16_t>(~bit);
    }
}

// Deletes every marked entry (reading the next before the current one goes) for which keep
// answers false.
template <typename Entry, typename Delete, typename Keep>
void NcxSweep(CSTreeNode* root, Delete&& remove, Keep&& keep) {
    CSTreeNode* n = CSTreeFirst(root);
    while (n) {
        CSTreeNode* next = n->next;
        auto* e = reinterpret_cast<Entry*>(n);
        // A mark still set here means no update has named the entry since the marks were set.
        // Unmarked entries stay without keep being asked.
        if ((e->flags & NET_MARK) && !keep(e)) remove(e);
        n = next;
    }
}

// Copies the part of the queue's type; true when it differed.
bool NcxTakeQueuePart(NetQueue* to, const NetQueue* from) {
    // Both queues must have the same type, because the size is taken from one and applied to both;
    // NetQueueUpdate ensures this by deleting an entry whose type changed. The comparison is
    // bytewise, so the texts must have been tidied first, or leftovers behind a NUL would count as
    // a change.
    size_t size = 0;
    switch (from->queueType) {
    case NETQT_LOCAL:
    case NETQT_MODEL:
        size = sizeof(from->part.local);
        break;
    case NETQT_ALIAS:
        size = sizeof(from->part.alias);
        break;
    case NETQT_REMOTE:
        size = sizeof(from->part.remote);
        break;
    default:
        return false;
    }
    if (memcmp(&to->part, &from->part, size) == 0) return false;
    memcpy(&to->part, &from->part, size);
    return true;
}

// Decides which types may enter the cache. These are the types for which NcxTakeQueuePart and
// NcxTidyQueue know a union part, so a new type has to be added in all three places.
bool NcxStoredQueueType(int32_t type) {
    return type == NETQT_LOCAL || type == NETQT_MODEL || type == NETQT_ALIAS ||
           type == NETQT_REMOTE;
}

// Sets the length bytes and clears what lies behind each text, so that the compared bytes are
// the text's alone.
void NcxTidy(char* text, uint8_t* length, size_t room, int max) {
    *length = NcxLength(text, max);
    // Clears through the end of the room, including the byte after the longest text. A
    // 48-character name in a 49-byte field thus gets its NUL at index 48.
    memset(text + *length, 0, room - *length);
}

// queueType must be set before this runs, since it selects the union part to tidy. Tidying another
// part would write zeros and length bytes over the fields of the real one.
void NcxTidyQueue(NetQueue* q) {
    NcxTidy(q->name, &q->nameLength, sizeof(q->name), NET_NAME);
    NcxTidy(q->desc, &q->descLength, sizeof(q->desc), NET_DESC);
    switch (q->queueType) {
    case NETQT_LOCAL:
    case NETQT_MODEL:
        NcxTidy(q->part.local.initQ, &q->part.local.initQLength, NET_NAME + 1, NET_NAME);
        NcxTidy(q->part.local.process, &q->part.local.processLength, NET_NAME + 1, NET_NAME);
        break;
    case NETQT_ALIAS:
        NcxTidy(q->part.alias.baseQ, &q->part.alias.baseQLength, NET_NAME + 1, NET_NAME);
        break;
    case NETQT_REMOTE:
        NcxTidy(q->part.remote.remoteQ, &q->part.remote.remoteQLength, NET_NAME + 1, NET_NAME);
        NcxTidy(q->part.remote.remoteQm, &q->part.remote.remoteQmLength, NET_NAME + 1, NET_NAME);
        NcxTidy(q->part.remote.xmitQ, &q->part.remote.xmitQLength, NET_NAME + 1, NET_NAME);
        break;
    default:
        break;
    }
}

// NetChannelUpdate compares the whole data block at once, so both texts in it need clean tails
// before that comparison.
void NcxTidyChannelData(NetChannelData* d) {
    NcxTidy(d->desc, &d->descLength, sizeof(d->desc), NET_DESC);
    NcxTidy(d->xmitQ, &d->xmitQLength, sizeof(d->xmitQ), NET_NAME);
}

void NcxRemoveNode(CSTreeNode** tree, CSTreeNode* node, int keyLength) {
    CSTreeDelete(node, tree, nullptr, keyLength);
}

// An entry does not record which tree holds it, so the tree is guessed from the channel type and
// checked by looking the name up. The check compares node addresses, not just presence, because a
// server channel and a client connection may have the same name and the wrong one must not be
// removed.
void NcxDeleteChannelNode(NetChannel* c) {
    Location* l = c->location;
    CSTreeNode** tree =
        c->data.channelType == NET_CHANNEL_CLNTCONN ? &l->clientChannelCache : &l->channelCache;
    // An entry of the other tree (its type changed on the way) is looked for there too.
    if (CSTreeFind(*tree, c->name, NET_CHANNEL_NAME) != &c->header)
        tree = tree == &l->channelCache ? &l->clientChannelCache : &l->channelCache;
    NcxRemoveNode(tree, &c->header, NET_CHANNEL_NAME);
}

} // namespace

NetViewSink* NetView = &NcxPlaceholder;

NetViewSink* NetViewPlaceholder() {
    return &NcxPlaceholder;
}

// ---------------------------------------------------------------------------------------------
// Queues

NetQueue* NetQueueUpdate(NetQueue* tmpl, Location* location) {
    // The inserted entry takes this pointer over from the template. NetQueueDelete later reaches
    // the tree through it, and the notices name the location by it.
    tmpl->location = location;
    // Must come before the lookup and the comparisons below, which rely on the length bytes and on
    // zeroed tails.
    NcxTidyQueue(tmpl);
    auto* found = reinterpret_cast<NetQueue*>(NcxFind(location->queueCache, tmpl->name, NET_NAME));
    if (found) {
        // The first reply for a name wins: it clears the mark, and a second one with the same name
        // lands here and changes nothing but its own reference. It also means that an existing
        // entry takes new values only after NetQueueMarkAll has marked it.
        if (!(found->flags & NET_MARK)) {
            // Updated already in this refresh.
            CSStrRelease(tmpl->cluster);
            tmpl->cluster = nullptr;
            return found;
        }
        if (found->queueType != tmpl->queueType) {
            // The union of the old entry belongs to another type and cannot be compared or
            // overwritten field by field. The view therefore sees a delete followed by an add
            // instead of an update, and pointers to the old entry become invalid.
            NetQueueDelete(found, 0);
            found = nullptr;
        }
    }
    if (found) {
        // Compared by pointer, which relies on equal texts sharing one pooled string.
        bool changed = found->cluster != tmpl->cluster;
        // The |= form evaluates its right side even when changed is already true. A
        // short-circuiting || would skip the copy and leave the old description in place.
        changed |= NcxTakeText(found->desc, &found->descLength, tmpl->desc, tmpl->descLength,
                               sizeof(found->desc));
        changed |= NcxTakeQueuePart(found, tmpl);
        // The entry's reference goes and the template's takes its place, whether or not the names
        // differ. With the same string on both sides, the template's reference keeps it alive
        // across the release.
        CSStrRelease(found->cluster);
        found->cluster = tmpl->cluster;
        tmpl->cluster = nullptr;
        // Bits below 0x10 do not count. Entry flags 0x11 against template flags 0x10 differ by
        // 0x1, which the mask removes, so nothing is told; 0x11 against 0x50 differ by 0x41, which
        // leaves 0x40 and counts as a change.
        if (changed || ((found->flags ^ tmpl->flags) & NET_ORIGIN_MASK)) {
            found->flags = tmpl->flags;
            NcxTellQueue(found, NET_VIEW_UPDATE);
        }
        // Done for unchanged entries too, since otherwise the sweep would delete a queue that was
        // reported with the same values as before.
        found->flags &= static_cast<uint16_t>(~NET_MARK);
        return found;
    }
    if (!NcxStoredQueueType(tmpl->queueType)) return nullptr;
    NetQueue* entry = NcxInsert(&location->queueCache, tmpl, NET_NAME, NET_QUEUE);
    if (!entry) return nullptr;
    tmpl->cluster = nullptr; // the entry holds the reference now
    NcxTellQueue(entry, NET_VIEW_ADD);
    return entry;
}

void NetQueueDelete(NetQueue* entry, int treeFree) {
    // The notice is built from the entry's fields, so it has to go out before the references are
    // released and the node is removed.
    NcxTellQueue(entry, NET_VIEW_DELETE);
    CSStrRelease(entry->cluster);
    entry->cluster = nullptr;
    if (!treeFree) NcxRemoveNode(&entry->location->queueCache, &entry->header, NET_NAME);
}

void NetQueueMarkAll(Location* location) {
    NcxMark<NetQueue>(location->queueCache, NET_MARK, true);
}
void NetQueueUnmarkAll(Location* location) {
    NcxMark<NetQueue>(location->queueCache, NET_MARK, false);
}
void NetQueueSweep(Location* location) {
    // The keep test is constantly false, so every marked queue goes. NetQueueDelete gets treeFree
    // 0 because each node has to be taken out of the tree individually.
    NcxSweep<NetQueue>(
        location->queueCache, [](NetQueue* q) { NetQueueDelete(q, 0); },
        [](NetQueue*) { return false; });
}

NetQueue* NetQueueFind(Location* location, const char* name) {
    return reinterpret_cast<NetQueue*>(NcxFind(location->queueCache, name, NET_NAME));
}

// ---------------------------------------------------------------------------------------------
// Channels

NetChannel* NetChannelUpdate(NetChannel* tmpl, Location* location) {
    tmpl->location = location;
    NcxTidy(tmpl->name, &tmpl->nameLength, sizeof(tmpl->name), NET_CHANNEL_NAME);
    NcxTidyChannelData(&tmpl->data);
    bool client = tmpl->data.channelType == NET_CHANNEL_CLNTCONN;
    // A channel that turned from a server type into a client connection is looked up in the other
    // tree and added there; its old entry stays marked and goes with the sweep. A change between
    // two types of the same tree is stored below as an ordinary change of data.
    CSTreeNode** tree = client ? &location->clientChannelCache : &location->channelCache;
    auto* found = reinterpret_cast<NetChannel*>(NcxFind(*tree, tmpl->name, NET_CHANNEL_NAME));
    if (found) {
        // As with queues, the first reply of a refresh wins; a later one for the same name just
        // gives up its cluster reference.
        if (!(found->flags & NET_MARK)) {
            CSStrRelease(tmpl->data.cluster);
            tmpl->data.cluster = nullptr;
            return found;
        }
        // The status is the status inquiry's; a list reply does not report it.
        tmpl->data.status = found->data.status;
        // The block includes the cluster pointer, so a different pooled string also counts as a
        // change.
        bool changed = memcmp(&found->data, &tmpl->data, sizeof(found->data)) != 0 ||
                       ((found->flags ^ tmpl->flags) & NET_ORIGIN_MASK);
        if (changed) {
            // Released before the assignment below overwrites the pointer, after which the entry's
            // old reference could no longer be reached.
            CSStrRelease(found->data.cluster);
            found->data = tmpl->data;
            // The status mark belongs to a status inquiry that may be under way, so the entry's
            // own bit survives whatever the template holds. Entry flags 0x103 and template flags
            // 0x500 give 0x502; losing the 0x2 would make NetChannelClearStatus pass over this
            // channel.
            found->flags = static_cast<uint16_t>((tmpl->flags & ~NETC_STATUS_MARK) |
                                                 (found->flags & NETC_STATUS_MARK));
            NcxTellChannel(found, NET_VIEW_UPDATE);
        } else {
            // The entry still holds its own reference to the same string, so the template's is
            // surplus.
            CSStrRelease(tmpl->data.cluster);
        }
        // On both paths the reference is now either moved or released, so the template must not
        // keep a pointer to it.
        tmpl->data.cluster = nullptr;
        found->flags &= static_cast<uint16_t>(~NET_MARK);
        return found;
    }
    NetChannel* entry = NcxInsert(tree, tmpl, NET_CHANNEL_NAME, NET_CHANNEL);
    if (!entry) return nullptr;
    tmpl->data.cluster = nullptr;
    NcxTellChannel(entry, NET_VIEW_ADD);
    return entry;
}

void NetChannelDelete(NetChannel* entry, int treeFree) {
    NcxTellChannel(entry, NET_VIEW_DELETE);
    CSStrRelease(entry->data.cluster);
    entry->data.cluster = nullptr;
    if (!treeFree) NcxDeleteChannelNode(entry);
}

void NetChannelMarkAll(Location* location) {
    NcxMark<NetChannel>(location->channelCache, NET_MARK, true);
    NcxMark<NetChannel>(location->clientChannelCache, NET_MARK, true);
}
void NetChannelUnmarkAll(Location* location) {
    NcxMark<NetChannel>(location->channelCache, NET_MARK, false);
    NcxMark<NetChannel>(location->clientChannelCache, NET_MARK, false);
}
void NetChannelSweepExcept(Location* location, uint16_t keepFlags) {
    auto remove = [](NetChannel* c) { NetChannelDelete(c, 0); };
    // With keepFlags 0x400, a marked channel with flags 0x401 stays and one with 0x101 is deleted.
    // A channel kept this way keeps its refresh mark as well.
    auto keep = [keepFlags](NetChannel* c) { return (c->flags & keepFlags) != 0; };
    NcxSweep<NetChannel>(location->channelCache, remove, keep);
    NcxSweep<NetChannel>(location->clientChannelCache, remove, keep);
}
void NetChannelSweep(Location* location) {
    // No flag can match a mask of 0, so keep answers false for every channel and all marked ones
    // go.
    NetChannelSweepExcept(location, 0);
}

// The status functions work on channelCache alone; entries of the client connection tree are not
// marked, set or cleared by them.
void NetChannelMarkStatus(Location* location) {
    NcxMark<NetChannel>(location->channelCache, NETC_STATUS_MARK, true);
}
void NetChannelUnmarkStatus(Location* location) {
    NcxMark<NetChannel>(location->channelCache, NETC_STATUS_MARK, false);
}

void NetChannelSetStatus(Location* location, const char* name, int32_t status) {
    auto* c =
        reinterpret_cast<NetChannel*>(NcxFind(location->channelCache, name, NET_CHANNEL_NAME));
    // A status for a channel that is not in the cache is dropped; no entry is created from a
    // status reply.
    if (!c) return;
    // Cleared before the equality test, because a channel reported with an unchanged status must
    // also escape NetChannelClearStatus.
    c->flags &= static_cast<uint16_t>(~NETC_STATUS_MARK);
    if (c->data.status == status) return;
    c->data.status = status;
    NcxTellChannel(c, NET_VIEW_UPDATE);
}

// Belongs after the last status reply. If channels A and B both had status 3 and the replies named
// just A, B is still marked here, drops to 0 and is told to the view, while A is left alone.
void NetChannelClearStatus(Location* location) {
    for (CSTreeNode* n = CSTreeFirst(location->channelCache); n; n = n->next) {
        auto* c = reinterpret_cast<NetChannel*>(n);
        if (!(c->flags & NETC_STATUS_MARK)) continue;
        c->flags &= static_cast<uint16_t>(~NETC_STATUS_MARK);
        // The mark is already cleared at this point; a channel that had no status before needs no
        // notice.
        if (c->data.status == 0) continue;
        c->data.status = 0;
        NcxTellChannel(c, NET_VIEW_UPDATE);
    }
}

NetChannel* NetChannelFind(Location* location, const char* name, int clientChannel) {
    return reinterpret_cast<NetChannel*>(
        NcxFind(clientChannel ? location->clientChannelCache : location->channelCache, name,
                NET_CHANNEL_NAME));
}

// ---------------------------------------------------------------------------------------------
// Topics

NetTopic* NetTopicUpdate(NetTopic* tmpl, Location* location) {
    tmpl->location = location;
    NcxTidy(tmpl->name, &tmpl->nameLength, sizeof(tmpl->name), NET_NAME);
    NcxTidy(tmpl->desc, &tmpl->descLength, sizeof(tmpl->desc), NET_DESC);
    tmpl->topicStringLength = tmpl->topicString ? CSStrLength(tmpl->topicString) : 0;
    auto* found = reinterpret_cast<NetTopic*>(NcxFind(location->topicCache, tmpl->name, NET_NAME));
    if (found) {
        // Topics, namelists and processes have no early return for an unmarked entry, so a second
        // template of the same name in one refresh is applied too and the last one wins. The topic
        // strings are compared by pointer, and this must happen before the swap below makes them
        // equal.
        bool changed =
            found->topicType != tmpl->topicType || found->topicString != tmpl->topicString;
        changed |= NcxTakeText(found->desc, &found->descLength, tmpl->desc, tmpl->descLength,
                               sizeof(found->desc));
        if (found->topicString != tmpl->topicString) {
            // The old string is given up and the template's reference moves into the entry
            // together with its length, so the two stay in step.
            CSStrRelease(found->topicString);
            found->topicString = tmpl->topicString;
            found->topicStringLength = tmpl->topicStringLength;
        } else {
            CSStrRelease(tmpl->topicString); // the entry keeps its own reference
        }
        tmpl->topicString = nullptr;
        found->topicType = tmpl->topicType;
        if (changed) NcxTellTopic(found, NET_VIEW_UPDATE);
        found->flags &= static_cast<uint16_t>(~NET_MARK);
        return found;
    }
    NetTopic* entry = NcxInsert(&location->topicCache, tmpl, NET_NAME, NET_TOPIC);
    if (!entry) return nullptr;
    // The reference moved into the entry with the copy; clearing it here keeps the template from
    // holding a second claim on it.
    tmpl->topicString = nullptr;
    NcxTellTopic(entry, NET_VIEW_ADD);
    return entry;
}

void NetTopicDelete(NetTopic* entry) {
    NcxTellTopic(entry, NET_VIEW_DELETE);
    CSStrRelease(entry->topicString);
    entry->topicString = nullptr;
    NcxRemoveNode(&entry->location->topicCache, &entry->header, NET_NAME);
}

void NetTopicMarkAll(Location* location) {
    NcxMark<NetTopic>(location->topicCache, NET_MARK, true);
}
void NetTopicUnmarkAll(Location* location) {
    NcxMark<NetTopic>(location->topicCache, NET_MARK, false);
}
void NetTopicSweep(Location* location) {
    NcxSweep<NetTopic>(
        location->topicCache, [](NetTopic* t) { NetTopicDelete(t); },
        [](NetTopic*) { return false; });
}
NetTopic* NetTopicFind(Location* location, const char* name) {
    return reinterpret_cast<NetTopic*>(NcxFind(location->topicCache, name, NET_NAME));
}

// ---------------------------------------------------------------------------------------------
// Namelists

void NetNamelistFreeNames(NetNamelist* entry) {
    // The second bound keeps the loop inside the array if the count exceeds its 270 slots.
    for (int i = 0; i < entry->nameCount && i < NET_NAMELIST_MAX; i++) {
        CSStrRelease(entry->names[i]);
        entry->names[i] = nullptr;
    }
    // With the count at 0 a repeated call releases nothing. A caller that refills the names has to
    // set the count again, as NetNamelistUpdate does.
    entry->nameCount = 0;
}

NetNamelist* NetNamelistUpdate(NetNamelist* tmpl, Location* location) {
    tmpl->location = location;
    NcxTidy(tmpl->name, &tmpl->nameLength, sizeof(tmpl->name), NET_NAME);
    NcxTidy(tmpl->desc, &tmpl->descLength, sizeof(tmpl->desc), NET_DESC);
    // The count sets the number of bytes compared and copied below, so it must fit the array
    // first: a count of 300 becomes 270.
    if (tmpl->nameCount > NET_NAMELIST_MAX) tmpl->nameCount = NET_NAMELIST_MAX;
    auto* found =
        reinterpret_cast<NetNamelist*>(NcxFind(location->namelistCache, tmpl->name, NET_NAME));
    // A namelist whose count changed is replaced, which the view sees as a delete and an add. Past
    // this point both counts are equal, so one byte size is valid for both arrays.
    if (found && found->nameCount != tmpl->nameCount) {
        NetNamelistDelete(found, 0);
        found = nullptr;
    }
    if (found) {
        size_t bytes = sizeof(CSString) * static_cast<size_t>(tmpl->nameCount);
        // Compares the pooled pointers slot by slot, so the same names in another order count as a
        // change.
        bool changed = memcmp(found->names, tmpl->names, bytes) != 0;
        if (changed) {
            // This also sets the entry's count to 0, which is why the count is assigned again
            // after the copy.
            NetNamelistFreeNames(found);
            memcpy(found->names, tmpl->names, bytes);
            found->nameCount = tmpl->nameCount;
        } else {
            NetNamelistFreeNames(tmpl);
        }
        // The references were either moved into the entry or released just above. Emptying the
        // template prevents a later NetNamelistFreeNames on it from releasing them again.
        memset(tmpl->names, 0, bytes);
        tmpl->nameCount = 0;
        changed |= NcxTakeText(found->desc, &found->descLength, tmpl->desc, tmpl->descLength,
                               sizeof(found->desc));
        // Compares all bits except the refresh mark instead of using NET_ORIGIN_MASK, because
        // NETN_TRUNCATED is 0x2 and lies below that mask. Entry flags 0x1 and template flags 0x2
        // differ by 0x3, of which 0x2 remains and counts as a change.
        if ((found->flags ^ tmpl->flags) & ~NET_MARK) {
            found->flags = tmpl->flags;
            changed = true;
        }
        if (changed) NcxTellNamelist(found, NET_VIEW_UPDATE);
        found->flags &= static_cast<uint16_t>(~NET_MARK);
        return found;
    }
    NetNamelist* entry = NcxInsert(&location->namelistCache, tmpl, NET_NAME, NET_NAMELIST);
    if (!entry) return nullptr;
    memset(tmpl->names, 0, sizeof(tmpl->names));
    tmpl->nameCount = 0;
    NcxTellNamelist(entry, NET_VIEW_ADD);
    return entry;
}

void NetNamelistDelete(NetNamelist* entry, int treeFree) {
    // Must precede the freeing of the names, which sets the count that this notice reports to 0.
    NcxTellNamelist(entry, NET_VIEW_DELETE);
    NetNamelistFreeNames(entry);
    if (!treeFree) NcxRemoveNode(&entry->location->namelistCache, &entry->header, NET_NAME);
}

void NetNamelistMarkAll(Location* location) {
    NcxMark<NetNamelist>(location->namelistCache, NET_MARK, true);
}
void NetNamelistUnmarkAll(Location* location) {
    NcxMark<NetNamelist>(location->namelistCache, NET_MARK, false);
}
void NetNamelistSweep(Location* location) {
    NcxSweep<NetNamelist>(
        location->namelistCache, [](NetNamelist* l) { NetNamelistDelete(l, 0); },
        [](NetNamelist*) { return false; });
}
NetNamelist* NetNamelistFind(Location* location, const char* name) {
    return reinterpret_cast<NetNamelist*>(NcxFind(location->namelistCache, name, NET_NAME));
}

// ---------------------------------------------------------------------------------------------
// Processes

NetProcess* NetProcessUpdate(NetProcess* tmpl, Location* location) {
    tmpl->location = location;
    NcxTidy(tmpl->name, &tmpl->nameLength, sizeof(tmpl->name), NET_NAME);
    NcxTidy(tmpl->desc, &tmpl->descLength, sizeof(tmpl->desc), NET_DESC);
    // Counted here and kept in 16 bits because an application id may have 256 characters, one more
    // than the length byte of NcxTidy can hold.
    int n = 0;
    while (n < NET_APPL_ID && tmpl->applId[n])
        n++;
    tmpl->applIdLength = static_cast<uint16_t>(n);
    memset(tmpl->applId + n, 0, sizeof(tmpl->applId) - static_cast<size_t>(n));
    auto* found =
        reinterpret_cast<NetProcess*>(NcxFind(location->processCache, tmpl->name, NET_NAME));
    if (found) {
        bool changed = ((found->flags ^ tmpl->flags) & NET_ORIGIN_MASK) != 0;
        changed |= NcxTakeText(found->desc, &found->descLength, tmpl->desc, tmpl->descLength,
                               sizeof(found->desc));
        if (found->applIdLength != tmpl->applIdLength ||
            memcmp(found->applId, tmpl->applId, tmpl->applIdLength) != 0) {
            // Copies the full array, so the zeroed tail of the template also replaces whatever a
            // longer old id left behind.
            memcpy(found->applId, tmpl->applId, sizeof(found->applId));
            found->applIdLength = tmpl->applIdLength;
            changed = true;
        }
        if (changed) {
            found->flags = static_cast<uint16_t>(tmpl->flags | (found->flags & NET_MARK));
            NcxTellProcess(found, NET_VIEW_UPDATE);
        }
        found->flags &= static_cast<uint16_t>(~NET_MARK);
        return found;
    }
    NetProcess* entry = NcxInsert(&location->processCache, tmpl, NET_NAME, NET_PROCESS);
    if (!entry) return nullptr;
    // A process entry holds plain bytes and no pooled strings, so the template has no reference to
    // hand over, and NetProcessDelete has none to release.
    NcxTellProcess(entry, NET_VIEW_ADD);
    return entry;
}

void NetProcessDelete(NetProcess* entry, int treeFree) {
    NcxTellProcess(entry, NET_VIEW_DELETE);
    if (!treeFree) NcxRemoveNode(&entry->location->processCache, &entry->header, NET_NAME);
}

void NetProcessMarkAll(Location* location) {
    NcxMark<NetProcess>(location->processCache, NET_MARK, true);
}
void NetProcessUnmarkAll(Location* location) {
    NcxMark<NetProcess>(location->processCache, NET_MARK, false);
}
void NetProcessSweep(Location* location) {
    NcxSweep<NetProcess>(
        location->processCache, [](NetProcess* p) { NetProcessDelete(p, 0); },
        [](NetProcess*) { return false; });
}
NetProcess* NetProcessFind(Location* location, const char* name) {
    return reinterpret_cast<NetProcess*>(NcxFind(location->processCache, name, NET_NAME));
}
