// Administration of a running queue manager: users and credentials, the authentication
// switch, and the dump of its state.
#include <sstream>

#include "jxscrypto.h"
#include "jxsstate.h"
#include "jxsxstate.h"

namespace {

// Besides limiting the length, the character set keeps out tab, comma and newline, which separate
// columns, groups and records in the users file.
bool JXSValidUserName(const std::string& name) {
    if (name.empty() || name.size() > 12) return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// SHA-256 over the salt's hex text, not its raw bytes, followed by the password. The result is 64
// hex characters, the length JXSLoadUsers insists on. Any change here makes the hashes already
// stored in users files useless.
std::string JXSHashPassword(const std::string& saltHex, const std::string& password) {
    std::string input = saltHex + password;
    uint8_t digest[32];
    JXSSha256(input.data(), input.size(), digest);
    return JXSHex(digest, sizeof digest);
}

// Rewrites the whole file from s.users, so the map must already hold the change. AddUser and
// DeleteUser call it with s.mu held. Without persistence it reports success and the users live in
// memory only.
int JXSSaveUsers(JXSEngineState& s) {
    if (!s.config.persistent) return 0;
    std::string text;
    for (const auto& [name, u] : s.users) {
        // One line per user: name, salt, hash and groups, parted by tabs, with commas between
        // groups. Groups a and b give "a,b" in the fourth column; a user without groups leaves it
        // empty.
        text += u.name + "\t" + u.salt + "\t" + u.hash + "\t";
        for (size_t i = 0; i < u.groups.size(); ++i)
            text += (i ? "," : "") + u.groups[i];
        text += "\n";
    }
    return JXSWriteFileSafely(s.qmDir + "/users", text.data(), text.size(), true);
}

} // namespace

// The password isn't stored, so the candidate is hashed with the user's own salt and the two hex
// strings are compared.
bool JXSCheckPassword(const JXSUser& user, const std::string& password) {
    std::string hash = JXSHashPassword(user.salt, password);
    if (hash.size() != user.hash.size()) return false;
    unsigned diff = 0; // compare every byte, whatever the first difference
    for (size_t i = 0; i < hash.size(); ++i)
        diff |= unsigned(hash[i] ^ user.hash[i]);
    return diff == 0;
}

// Fills s.users from the file JXSSaveUsers writes. It takes no lock itself. A file that doesn't
// exist counts as an empty list; any other read error sets *error and is returned.
int JXSLoadUsers(JXSEngineState& s, std::string* error) {
    std::vector<uint8_t> data;
    int rc = JXSReadFile(s.qmDir + "/users", &data);
    if (rc == ENOENT) return 0;
    if (rc) {
        *error = s.qmDir + "/users: cannot read";
        return rc;
    }
    std::istringstream in(std::string(data.begin(), data.end()));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cols = JXWSplit(line, '\t');
        // A line with too few columns, a bad name or a hash that isn't 64 characters long is
        // passed over, and the rest still load. Such a line isn't in the map, so the next save
        // leaves it out of the file.
        if (cols.size() < 3 || !JXSValidUserName(cols[0]) || cols[2].size() != 64) continue;
        JXSUser u;
        u.name = cols[0];
        u.salt = cols[1];
        u.hash = cols[2];
        // The group column is optional, and empty pieces from the split are dropped, so a user
        // saved without groups comes back without any.
        if (cols.size() > 3)
            for (const std::string& g : JXWSplit(cols[3], ','))
                if (!g.empty()) u.groups.push_back(g);
        // If a name occurs twice, the later line wins.
        s.users[u.name] = u;
    }
    return 0;
}

// Also serves to change a user: an existing entry of the same name is replaced whole, with a new
// salt, hash and group list.
int JXSEngine::AddUser(const std::string& user, const std::string& password,
                       const std::vector<std::string>& groups, std::string* error) {
    JXSEngineState& s = *s_;
    if (!JXSValidUserName(user)) {
        *error = "invalid user name (1 to 12 characters of A-Z a-z 0-9 . _ -)";
        return EINVAL;
    }
    if (password.empty()) {
        *error = "the password is empty";
        return EINVAL;
    }
    // 16 random bytes, stored as 32 hex characters. Each call draws a fresh salt, so two users
    // with the same password get different hashes.
    uint8_t salt[16];
    if (JXSRandomBytes(salt, sizeof salt)) {
        *error = "no random bytes for the salt";
        return EIO;
    }
    JXSUser u;
    u.name = user;
    u.salt = JXSHex(salt, sizeof salt);
    u.hash = JXSHashPassword(u.salt, password);
    u.groups = groups;
    // Taken only now, so the checks, the random bytes and the hashing don't hold up the rest of
    // the engine.
    JXSLock lock(s.mu);
    s.users[user] = u;
    int rc = JXSSaveUsers(s);
    if (rc) *error = "cannot write the users file";
    return rc;
}

int JXSEngine::DeleteUser(const std::string& user) {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    // An unknown name returns ENOENT before the save, so the file isn't rewritten for nothing.
    if (!s.users.erase(user)) return ENOENT;
    return JXSSaveUsers(s);
}

void JXSEngine::SetAuth(bool on, JXLONG reason) {
    JXSLock lock(s_->mu);
    s_->config.authRequired = on;
    // A reason of 0 means "leave it as it is", so authentication can be switched without losing
    // the code chosen earlier.
    if (reason) s_->config.authReason = reason;
}

// When present is false the entry is removed and available is ignored.
void JXSEngine::SetParticipant(const std::string& name, bool present, bool available) {
    JXSLock lock(s_->mu);
    if (present)
        s_->participants[name] = available;
    else
        s_->participants.erase(name);
}

// Builds the text under one hold of the lock, so that all its lines describe the same moment.
// Although const, it works on the state behind s_ and may change it through the settling step.
std::string JXSEngine::Dump() const {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    // Comes before anything is printed, so that the queue and read-ahead figures below are taken
    // after it.
    JXSAheadSettleAll(s);
    std::ostringstream out;
    out << "queue manager " << s.config.qmName << " platform "
        << JXSQmInt(s, JXIA_PLATFORM, s.config.platform) << " level "
        << JXSQmInt(s, JXIA_COMMAND_LEVEL, s.config.cmdLevel) << (s.quiescing ? " quiescing" : "")
        << (s.stopping ? " stopping" : "") << "\n";
    out << "command server " << (s.cmdRunning ? "running" : "stopped") << " (" << s.cmdMode
        << ") taken " << s.cmdTaken << "\n";
    out << "script server taken " << s.scriptTaken << "\n";
    for (const auto& [name, available] : s.participants)
        out << "participant " << name << (available ? " available" : " unavailable") << "\n";
    // Indexed by the JXSK_ kind, so the names must stay in the order of those constants. A kind
    // added without a name here would leave a null pointer that the loop then prints.
    static const char* kindNames[JXSK_COUNT] = {
        "qmgr",    "queue",    "channel",  "process",  "namelist", "topic",   "sub",    "listener",
        "service", "authinfo", "comminfo", "stgclass", "cfstruct", "chlauth", "authrec"};
    // Starts at 1 because slot 0, the queue manager, already has the first line of the dump.
    for (int k = 1; k < JXSK_COUNT; ++k) {
        for (const auto& [name, obj] : s.objects[k]) {
            out << kindNames[k] << " " << name;
            if (obj->kind == JXSK_QUEUE) {
                out << " type " << JXWConstName(JXFAM_QT, obj->Int(JXIA_Q_TYPE));
                // A queue object may have no queue behind it; then only its type is shown.
                if (obj->queue)
                    out << " depth " << obj->queue->Depth() << " input " << obj->queue->openInput
                        << " output " << obj->queue->openOutput << " waiting "
                        << obj->queue->waitingGets
                        << (obj->queue->sentAhead
                                ? " ahead " + std::to_string(obj->queue->sentAhead)
                                : std::string())
                        << (obj->temporary ? " temporary" : "");
            }
            out << "\n";
        }
    }
    for (JXSConn* c : s.conns) {
        out << "connection " << c->serial << " user '"
            << JXWText(c->userIdentifier, sizeof c->userIdentifier) << "' appl '"
            << JXWText(c->applName, sizeof c->applName) << "'"
            << (c->args.clientBinding ? " channel '" + c->args.channelName + "'" : std::string())
            << " handles " << c->handles.size() << " uncommitted " << c->UowCount()
            << (c->args.internal ? " internal" : "") << (c->broken ? " dropped" : "") << "\n";
        for (const auto& [hobj, h] : c->handles) {
            // Handles with no read-ahead state, or whose epoch is still 0, have no stream to
            // report.
            if (!h->ahead || !h->ahead->epoch) continue;
            const JXSAhead& ah = *h->ahead;
            out << "read ahead connection " << c->serial << " queue " << h->queue->name
                << " stream " << ah.epoch << " window " << ah.window << " sent "
                << ah.sent.size() << " taken " << ah.taken << "\n";
        }
    }
    for (const auto& [id, sub] : s.subs)
        out << "subscription " << id << " '" << sub->name << "' topic '" << sub->topicString
            << "' dest " << sub->destQueue << (sub->durable ? " durable" : "") << "\n";
    out << JXSXDump(s);
    out << "users " << s.users.size() << " auth " << (s.config.authRequired ? "on" : "off") << "\n";
    return out.str();
}
