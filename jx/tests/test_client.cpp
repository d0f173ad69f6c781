// The client core's copies out of a reply: never more than the caller's lengths, and never into
// a buffer the caller did not give (a null pointer with length 0). Built once plainly and once
// under AddressSanitizer and UBSan, where a copy into a null pointer fails the test.
#include <gtest/gtest.h>

#include "jxtnetqm.h"

namespace {

class Client : public JxtNetQm {};

TEST_F(Client, RepliesAreNeverCopiedIntoANullBufferOfLengthZero) {
    JXHCONN h = Connect();
    JXHOBJ o = Open(h, "Q.A", JXOO_OUTPUT | JXOO_INPUT_SHARED | JXOO_INQUIRE | JXOO_SET);
    JXLONG cc = -1, rc = -1;
    // An inquiry of integers alone: the reply still carries a (empty) character field.
    JXLONG selector = JXIA_CURRENT_Q_DEPTH, depth = -1;
    JXLInq(JXL_SERVER, h, o, 1, &selector, 1, &depth, 0, nullptr, &cc, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(depth, 0);
    // A character inquiry with no room for the characters.
    JXLONG name = JXCA_Q_NAME;
    JXLInq(JXL_SERVER, h, o, 1, &name, 0, nullptr, 0, nullptr, &cc, &rc);
    EXPECT_EQ(rc, JXRC_CHAR_ATTR_LENGTH_ERROR);
    // A set of integers alone, with no characters given.
    JXLONG inhibit = JXIA_INHIBIT_PUT, allowed = JXQA_PUT_ALLOWED;
    JXLSet(JXL_SERVER, h, o, 1, &inhibit, 1, &allowed, 0, nullptr, &cc, &rc);
    EXPECT_EQ(rc, 0);
    // Gets of an empty and of a non-empty message into no buffer at all.
    for (const std::string& text : {std::string(), std::string("data")}) {
        ASSERT_EQ(Put(h, o, text), 0);
        JXMD md = JXMD_DEFAULT_V2;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_NO_SYNCPOINT | JXGMO_ACCEPT_TRUNCATED_MSG;
        JXLONG length = -1;
        JXLGet(JXL_SERVER, h, o, &md, &gmo, 0, nullptr, &length, &cc, &rc);
        EXPECT_EQ(rc, text.empty() ? JXRC_NONE : JXRC_TRUNCATED_MSG_ACCEPTED) << text;
        EXPECT_EQ(length, JXLONG(text.size()));
    }
}

} // namespace
