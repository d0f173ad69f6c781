// The web user's password as the listener checks it, through the system's cryptography: the
// iterated hash the profile keeps (HttpHashPassword, httpserve.h, makes it), and a keyed digest
// by which a login already checked is known again without the cost of the iterations.
#pragma once

#include <cstddef>
#include <string>

// The iterations of a hash made now (the stored form carries its own count).
constexpr unsigned long HTTP_PBKDF2_ITERATIONS = 200000;

// Whether the password matches a stored hash, of the iterated form or of the former one.
bool HttpCheckPassword(const char* password, const char* stored);
// The stored form of a password with this salt and count; false when it cannot be made or
// does not fit.
bool HttpHashPasswordWith(const char* password, const std::string& salt,
                          unsigned long iterations, char* stored, size_t size);
// Bytes from the system's random number generator.
bool HttpRandomBytes(void* bytes, size_t size);
// HMAC-SHA256 of the text with the key; and two digests compared in constant time.
bool HttpKeyedDigest(const std::string& key, const std::string& text, std::string* digest);
bool HttpSameDigest(const std::string& a, const std::string& b);
