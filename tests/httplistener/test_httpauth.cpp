// The web user's password hash through the system's cryptography: the iterated form against
// published PBKDF2-HMAC-SHA256 values, its count and salt read back from the stored text, the
// former salted SHA-256 form still checked, and stored texts that are not well formed refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "httpauth.h"
#include "httpserve.h"

namespace {

// EXPECT_TRUE is used because a fatal ASSERT cannot stand in a function that returns a value. The
// buffer starts empty, so a failed call that leaves it alone still gives a terminated string.
std::string Stored(const char* password, const std::string& salt, unsigned long iterations) {
    char stored[160] = "";
    EXPECT_TRUE(HttpHashPasswordWith(password, salt, iterations, stored, sizeof(stored)));
    return stored;
}

TEST(PasswordHash, IsPbkdf2WithHmacSha256) {
    // Published values of PBKDF2-HMAC-SHA256 (the first 32 bytes).
    EXPECT_EQ(Stored("passwd", "salt", 1),
              "pbkdf2-sha256:1:73616c74:55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    // The text holds the count in decimal and the salt's bytes in lower-case hex, so N, a, C, l
    // becomes 4e61436c; the 64 digits after it are the 32-byte result.
    EXPECT_EQ(Stored("Password", "NaCl", 80000),
              "pbkdf2-sha256:80000:4e61436c:4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56");
    // The check gets only the password and the text, so it must take 80000 and the salt from the
    // text to reach the same digest.
    EXPECT_TRUE(HttpCheckPassword("Password", Stored("Password", "NaCl", 80000).c_str()));
    EXPECT_FALSE(HttpCheckPassword("password", Stored("Password", "NaCl", 80000).c_str()));
}

TEST(PasswordHash, ANewHashIsIteratedWithItsOwnSalt) {
    char one[160], two[160];
    HttpHashPassword("s3cret", one, sizeof(one));
    HttpHashPassword("s3cret", two, sizeof(two));
    char prefix[64];
    snprintf(prefix, sizeof(prefix), "pbkdf2-sha256:%lu:", HTTP_PBKDF2_ITERATIONS);
    EXPECT_EQ(std::string(one).compare(0, strlen(prefix), prefix), 0) << one;
    // Password and count are the same in both calls, so only differing salts can make the texts
    // differ.
    EXPECT_NE(std::string(one), std::string(two)) << "each its own salt";
    EXPECT_TRUE(HttpCheckPassword("s3cret", one));
    EXPECT_TRUE(HttpCheckPassword("s3cret", two));
    EXPECT_FALSE(HttpCheckPassword("s3cre", one));
    EXPECT_FALSE(HttpCheckPassword("", one));
    // The buffer starts as "x" so that one left untouched would fail; 40 bytes cannot hold even
    // the 64 digest digits.
    char tiny[40] = "x";
    HttpHashPassword("s3cret", tiny, sizeof(tiny));
    EXPECT_STREQ(tiny, "") << "no room: no password, never a part of one";
}

TEST(PasswordHash, TheFormerFormIsStillChecked) {
    const char* former = "sha256:00112233445566778899aabbccddeeff:"
                         "434ba543056cd50df0deb03cd6d89f896b6043aa628284ec05ae8e15b7a125cd";
    EXPECT_TRUE(HttpCheckPassword("0ld-form", former));
    EXPECT_FALSE(HttpCheckPassword("0ld-forM", former));
}

TEST(PasswordHash, StoredTextsNotWellFormedAreRefused) {
    // The text that rows below spoil in one place. The password is right throughout, so a refusal
    // must come from the form: a count of 0 or beyond 32 bits, a salt with an odd number of
    // digits, a digest of 31 bytes.
    const std::string good = Stored("passwd", "salt", 1);
    const char* bad[] = {
        "",
        "plain",
        "pbkdf2-sha256:",
        "pbkdf2-sha256:0:73616c74:55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc",
        "pbkdf2-sha256:x:73616c74:55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc",
        "pbkdf2-sha256:99999999999:73616c74:55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc",
        "pbkdf2-sha256:1:7361zz74:55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc",
        "pbkdf2-sha256:1:73616c7:55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc",
        "pbkdf2-sha256:1:73616c74:55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dac",
        "pbkdf2-sha256:1:73616c74",
        "sha256:nocolon",
    };
    for (const char* stored : bad) EXPECT_FALSE(HttpCheckPassword("passwd", stored)) << stored;
    EXPECT_TRUE(HttpCheckPassword("passwd", good.c_str()));
}

TEST(KeyedDigest, DependsOnKeyAndText) {
    std::string a, b, c;
    ASSERT_TRUE(HttpKeyedDigest("key1", "Basic d2ViOnMzY3JldA==", &a));
    ASSERT_TRUE(HttpKeyedDigest("key1", "Basic d2ViOnMzY3JldA==", &b));
    ASSERT_TRUE(HttpKeyedDigest("key2", "Basic d2ViOnMzY3JldA==", &c));
    EXPECT_EQ(a.size(), 32u);
    EXPECT_TRUE(HttpSameDigest(a, b));
    EXPECT_FALSE(HttpSameDigest(a, c));
    // One letter changes, in bits that Base64 drops before the padding, so both values decode to
    // the same credentials; the digests must still differ, as they cover the text itself.
    ASSERT_TRUE(HttpKeyedDigest("key1", "Basic d2ViOnMzY3JldB==", &b));
    EXPECT_FALSE(HttpSameDigest(a, b));
}

} // namespace
