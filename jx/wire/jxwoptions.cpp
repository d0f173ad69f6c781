// Option checks, in the order the API exerciser names the contradictions; bits that stand for
// no option are contradictions too.
#include "jxwoptions.h"

namespace {

// Decides whether an option word contradicts itself, using bit tests alone and keeping no state.
// Each validator first refuses bits outside its known mask, then looks for pairs that exclude each
// other and options that need another one, and returns false at the first hit. An option added to
// the API must therefore join its mask here before any word carrying it can pass. The read-ahead
// question is separate: it expects a word that the get check has already accepted.
constexpr JXLONG JXW_OO_KNOWN =
    JXW_OO_INPUT | JXOO_BROWSE | JXOO_OUTPUT | JXOO_INQUIRE | JXOO_SET | JXOO_SAVE_ALL_CONTEXT |
    JXW_OO_CONTEXT | JXOO_ALTERNATE_USER_AUTHORITY | JXOO_FAIL_IF_QUIESCING | JXOO_BIND_ON_OPEN |
    JXOO_BIND_NOT_FIXED | JXOO_RESOLVE_NAMES | JXOO_CO_OP | JXOO_RESOLVE_LOCAL_Q |
    JXOO_NO_READ_AHEAD | JXOO_READ_AHEAD | JXOO_NO_MULTICAST;
constexpr JXLONG JXW_OO_ACCESS = JXW_OO_INPUT | JXOO_BROWSE | JXOO_OUTPUT | JXOO_INQUIRE | JXOO_SET;
constexpr JXLONG JXW_CO_KNOWN =
    JXCO_DELETE | JXCO_DELETE_PURGE | JXCO_KEEP_SUB | JXCO_REMOVE_SUB | JXCO_QUIESCE;
constexpr JXLONG JXW_PMO_KNOWN = JXPMO_SYNCPOINT | JXPMO_NO_SYNCPOINT | JXPMO_NEW_MSG_ID |
                                 JXPMO_NEW_CORREL_ID | JXW_PMO_CONTEXT |
                                 JXPMO_ALTERNATE_USER_AUTHORITY | JXPMO_FAIL_IF_QUIESCING |
                                 JXPMO_LOGICAL_ORDER | JXPMO_ASYNC_RESPONSE | JXPMO_SYNC_RESPONSE |
                                 JXPMO_RESOLVE_LOCAL_Q | JXPMO_RETAIN | JXPMO_MD_FOR_OUTPUT_ONLY |
                                 JXPMO_SCOPE_QMGR | JXPMO_SUPPRESS_REPLYTO | JXPMO_NOT_OWN_SUBS;
constexpr JXLONG JXW_GMO_KNOWN =
    JXGMO_WAIT | JXGMO_SYNCPOINT | JXGMO_NO_SYNCPOINT | JXGMO_SET_SIGNAL | JXW_GMO_BROWSE |
    JXGMO_ACCEPT_TRUNCATED_MSG | JXGMO_MARK_SKIP_BACKOUT | JXGMO_MSG_UNDER_CURSOR | JXGMO_LOCK |
    JXGMO_UNLOCK | JXGMO_SYNCPOINT_IF_PERSISTENT | JXGMO_FAIL_IF_QUIESCING | JXGMO_CONVERT |
    JXGMO_LOGICAL_ORDER | JXGMO_COMPLETE_MSG | JXGMO_ALL_MSGS_AVAILABLE |
    JXGMO_PROPERTIES_FORCE_JXRFH2;
constexpr JXLONG JXW_GMO_SYNC =
    JXGMO_SYNCPOINT | JXGMO_NO_SYNCPOINT | JXGMO_SYNCPOINT_IF_PERSISTENT;
constexpr JXLONG JXW_SO_KNOWN =
    JXSO_ALTER | JXSO_CREATE | JXSO_RESUME | JXSO_DURABLE | JXSO_GROUP_SUB | JXSO_MANAGED |
    JXSO_SET_IDENTITY_CONTEXT | JXSO_NO_MULTICAST | JXSO_FIXED_USERID | JXSO_ANY_USERID |
    JXSO_PUBLICATIONS_ON_REQUEST | JXSO_NEW_PUBLICATIONS_ONLY | JXSO_FAIL_IF_QUIESCING |
    JXSO_ALTERNATE_USER_AUTHORITY | JXSO_WILDCARD_CHAR | JXSO_WILDCARD_TOPIC | JXSO_SET_CORREL_ID |
    JXSO_SCOPE_QMGR | JXSO_NO_READ_AHEAD | JXSO_READ_AHEAD;

// Each pass clears the lowest set bit, so 12 (binary 1100) becomes 8, then 0, and the count is 2.
// The unsigned copy keeps the subtraction defined when only the sign bit is set.
int JXWBits(JXLONG v) {
    int n = 0;
    for (uint32_t u = uint32_t(v); u; u &= u - 1)
        ++n;
    return n;
}

} // namespace

bool JXWOpenOptionsValid(JXLONG o) {
    if (o & ~JXW_OO_KNOWN) return false;
    // An open must ask for some access, so a zero word fails here, as does one holding only
    // modifiers.
    if (!(o & JXW_OO_ACCESS)) return false;
    // Counting covers all three input modes in one test; having none of them is fine when other
    // access is asked for.
    if (JXWBits(o & JXW_OO_INPUT) > 1) return false;
    if ((o & JXOO_BIND_ON_OPEN) && (o & JXOO_BIND_NOT_FIXED)) return false;
    // Browse does not satisfy this, because it is not part of the input mask.
    if ((o & JXOO_SAVE_ALL_CONTEXT) && !(o & JXW_OO_INPUT)) return false;
    if ((o & JXW_OO_CONTEXT) && !(o & JXOO_OUTPUT)) return false;
    if ((o & JXOO_CO_OP) && !(o & JXOO_BROWSE)) return false;
    if ((o & JXOO_READ_AHEAD) && (o & JXOO_NO_READ_AHEAD)) return false;
    return true;
}

// Zero is valid here: a close needs no option.
bool JXWCloseOptionsValid(JXLONG o) {
    if (o & ~JXW_CO_KNOWN) return false;
    if ((o & JXCO_KEEP_SUB) && (o & JXCO_REMOVE_SUB)) return false;
    if ((o & JXCO_DELETE) && (o & JXCO_DELETE_PURGE)) return false;
    return true;
}

bool JXWPutOptionsValid(JXLONG o) {
    if (o & ~JXW_PMO_KNOWN) return false;
    if ((o & JXPMO_SYNCPOINT) && (o & JXPMO_NO_SYNCPOINT)) return false;
    // The mask holds the default and no-context options as well, so even those two together are
    // refused.
    if (JXWBits(o & JXW_PMO_CONTEXT) > 1) return false;
    if ((o & JXPMO_ASYNC_RESPONSE) && (o & JXPMO_SYNC_RESPONSE)) return false;
    return true;
}

bool JXWGetOptionsValid(JXLONG o) {
    if (o & ~JXW_GMO_KNOWN) return false;
    // At most one syncpoint choice; leaving all three out is accepted.
    if (JXWBits(o & JXW_GMO_SYNC) > 1) return false;
    if (JXWBits(o & JXW_GMO_BROWSE) > 1) return false;
    if ((o & JXGMO_MSG_UNDER_CURSOR) && (o & JXW_GMO_BROWSE)) return false;
    if ((o & (JXGMO_SYNCPOINT | JXGMO_SYNCPOINT_IF_PERSISTENT)) && (o & JXW_GMO_BROWSE))
        return false;
    if ((o & JXGMO_SYNCPOINT) && (o & (JXGMO_LOCK | JXGMO_UNLOCK))) return false;
    // Lock needs no mention here: it requires a browse option further down, and browse with this
    // syncpoint form was refused above.
    if ((o & JXGMO_SYNCPOINT_IF_PERSISTENT) && (o & (JXGMO_COMPLETE_MSG | JXGMO_UNLOCK)))
        return false;
    if ((o & JXGMO_MARK_SKIP_BACKOUT) && !(o & JXGMO_SYNCPOINT)) return false;
    if (o & JXGMO_SET_SIGNAL) return false; // no signals here: a get waits or it does not
    if ((o & JXGMO_LOCK) && !(o & JXW_GMO_BROWSE)) return false;
    // Unlock tolerates no companion but the no-syncpoint option; even adding a wait makes the word
    // invalid.
    if ((o & JXGMO_UNLOCK) && (o & ~(JXGMO_UNLOCK | JXGMO_NO_SYNCPOINT))) return false;
    return true;
}

// One listed bit is enough to rule read-ahead out. Options such as wait, convert or
// accept-truncated do not. The signal option is not listed because a valid word cannot contain it.
bool JXWGetMayReadAhead(JXLONG o) {
    const JXLONG alone = JXW_GMO_BROWSE | JXGMO_MSG_UNDER_CURSOR | JXGMO_LOCK | JXGMO_UNLOCK |
                         JXGMO_SYNCPOINT | JXGMO_SYNCPOINT_IF_PERSISTENT | JXGMO_MARK_SKIP_BACKOUT |
                         JXGMO_LOGICAL_ORDER | JXGMO_COMPLETE_MSG | JXGMO_ALL_MSGS_AVAILABLE |
                         JXGMO_PROPERTIES_FORCE_JXRFH2;
    return (o & alone) == 0;
}

bool JXWSubOptionsValid(JXLONG o) {
    if (o & ~JXW_SO_KNOWN) return false;
    // One of the three is required, but they may be combined.
    if (!(o & (JXSO_ALTER | JXSO_CREATE | JXSO_RESUME))) return false;
    if ((o & JXSO_GROUP_SUB) && (o & JXSO_MANAGED)) return false;
    if ((o & JXSO_GROUP_SUB) && !(o & JXSO_SET_CORREL_ID)) return false;
    if ((o & JXSO_ANY_USERID) && (o & JXSO_FIXED_USERID)) return false;
    if ((o & JXSO_NEW_PUBLICATIONS_ONLY) && (o & JXSO_PUBLICATIONS_ON_REQUEST)) return false;
    // Alter or resume alone does not allow this option; create must be present.
    if ((o & JXSO_NEW_PUBLICATIONS_ONLY) && !(o & JXSO_CREATE)) return false;
    if ((o & JXSO_WILDCARD_CHAR) && (o & JXSO_WILDCARD_TOPIC)) return false;
    return true;
}
