// The web user's password, kept as an iterated hash: PBKDF2 with HMAC-SHA256 through the
// system's cryptography (BCrypt), stored as "pbkdf2-sha256:" iterations ":" salt ":" hash (salt
// and hash in hexadecimal). The form kept before, a salted SHA-256 ("sha256:" salt ":" hash),
// is still checked; the next password set replaces it.
#include "httpauth.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "httpserve.h"

namespace {

constexpr char HTTP_PBKDF2_PREFIX[] = "pbkdf2-sha256:";
constexpr char HTTP_SHA256_PREFIX[] = "sha256:";
constexpr size_t HTTP_SALT_BYTES = 16;
constexpr size_t HTTP_HASH_BYTES = 32;
// A check costs a fraction of a second of one client thread, so that guesses cost as much.
constexpr unsigned long HTTP_PBKDF2_MOST = 10000000; // a stored count beyond this is refused

std::string HttpxHex(const unsigned char* bytes, size_t n) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(two, sizeof(two), "%02x", bytes[i]);
        out += two;
    }
    return out;
}

bool HttpxFromHex(const std::string& hex, std::string* bytes) {
    if (hex.size() % 2) return false;
    bytes->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        char two[3] = {hex[i], hex[i + 1], 0};
        char* end = nullptr;
        unsigned long v = strtoul(two, &end, 16);
        if (*end || !isxdigit(static_cast<unsigned char>(two[0]))) return false;
        bytes->push_back(static_cast<char>(v));
    }
    return true;
}

// Equal texts, compared whole, in the same time however early they differ.
bool HttpxSameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    for (size_t i = 0; i < a.size(); i++) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

// The system's SHA-256, plain or keyed (HMAC): opened once for the process, since opening a
// provider is costly and a login is checked on every request. Made by the first call of any
// thread; an algorithm handle may then be used by any number of threads at once. Null when the
// system has none.
BCRYPT_ALG_HANDLE HttpxSha256Provider(bool keyed) {
    auto open = [](ULONG flags) {
        BCRYPT_ALG_HANDLE algorithm = nullptr;
        return BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, flags) == 0
                   ? algorithm
                   : nullptr;
    };
    if (keyed) {
        static const BCRYPT_ALG_HANDLE hmac = open(BCRYPT_ALG_HANDLE_HMAC_FLAG);
        return hmac;
    }
    static const BCRYPT_ALG_HANDLE plain = open(0);
    return plain;
}

// SHA-256 of the pieces, or HMAC-SHA256 with a key.
bool HttpxSha256(const std::string* key, const std::string& first, const std::string& second,
                 std::string* hash) {
    BCRYPT_ALG_HANDLE algorithm = HttpxSha256Provider(key != nullptr);
    if (!algorithm) return false;
    BCRYPT_HASH_HANDLE h = nullptr;
    unsigned char value[HTTP_HASH_BYTES];
    auto bytes = [](const std::string& s) {
        return reinterpret_cast<PUCHAR>(const_cast<char*>(s.data()));
    };
    bool ok = BCryptCreateHash(algorithm, &h, nullptr, 0, key ? bytes(*key) : nullptr,
                               key ? static_cast<ULONG>(key->size()) : 0, 0) == 0 &&
              BCryptHashData(h, bytes(first), static_cast<ULONG>(first.size()), 0) == 0 &&
              BCryptHashData(h, bytes(second), static_cast<ULONG>(second.size()), 0) == 0 &&
              BCryptFinishHash(h, value, sizeof(value), 0) == 0;
    if (h) BCryptDestroyHash(h);
    if (ok) hash->assign(reinterpret_cast<char*>(value), sizeof(value));
    SecureZeroMemory(value, sizeof(value));
    return ok;
}

bool HttpxPbkdf2(const char* password, const std::string& salt, unsigned long iterations,
                 std::string* hash) {
    BCRYPT_ALG_HANDLE prf = HttpxSha256Provider(true);
    if (!prf) return false;
    unsigned char value[HTTP_HASH_BYTES];
    bool ok = BCryptDeriveKeyPBKDF2(prf, reinterpret_cast<PUCHAR>(const_cast<char*>(password)),
                                    static_cast<ULONG>(strlen(password)),
                                    reinterpret_cast<PUCHAR>(const_cast<char*>(salt.data())),
                                    static_cast<ULONG>(salt.size()), iterations, value,
                                    sizeof(value), 0) == 0;
    if (ok) hash->assign(reinterpret_cast<char*>(value), sizeof(value));
    SecureZeroMemory(value, sizeof(value));
    return ok;
}

} // namespace

bool HttpRandomBytes(void* bytes, size_t size) {
    return BCryptGenRandom(nullptr, static_cast<PUCHAR>(bytes), static_cast<ULONG>(size),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

bool HttpHashPasswordWith(const char* password, const std::string& salt,
                          unsigned long iterations, char* stored, size_t size) {
    std::string hash;
    if (!iterations || !HttpxPbkdf2(password, salt, iterations, &hash)) return false;
    std::string saltHex = HttpxHex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size());
    std::string hashHex = HttpxHex(reinterpret_cast<const unsigned char*>(hash.data()), hash.size());
    int n = snprintf(stored, size, "%s%lu:%s:%s", HTTP_PBKDF2_PREFIX, iterations, saltHex.c_str(),
                     hashHex.c_str());
    return n > 0 && static_cast<size_t>(n) < size;
}

void HttpHashPassword(const char* password, char* stored, size_t size) {
    unsigned char salt[HTTP_SALT_BYTES] = {};
    bool ok = HttpRandomBytes(salt, sizeof(salt)) &&
              HttpHashPasswordWith(password, std::string(reinterpret_cast<char*>(salt), sizeof(salt)),
                                   HTTP_PBKDF2_ITERATIONS, stored, size);
    if (!ok && size) stored[0] = 0; // no password rather than a weak one
}

bool HttpCheckPassword(const char* password, const char* stored) {
    if (strncmp(stored, HTTP_PBKDF2_PREFIX, sizeof(HTTP_PBKDF2_PREFIX) - 1) == 0) {
        const char* count = stored + sizeof(HTTP_PBKDF2_PREFIX) - 1;
        char* end = nullptr;
        unsigned long iterations = strtoul(count, &end, 10);
        if (end == count || *end != ':' || !iterations || iterations > HTTP_PBKDF2_MOST) return false;
        const char* saltHex = end + 1;
        const char* colon = strchr(saltHex, ':');
        std::string salt, want, got;
        if (!colon || !HttpxFromHex(std::string(saltHex, colon), &salt) ||
            !HttpxFromHex(colon + 1, &want) || want.size() != HTTP_HASH_BYTES ||
            !HttpxPbkdf2(password, salt, iterations, &got))
            return false;
        return HttpxSameSecret(got, want);
    }
    if (strncmp(stored, HTTP_SHA256_PREFIX, sizeof(HTTP_SHA256_PREFIX) - 1) == 0) {
        // The former form: SHA-256 of the salt's hexadecimal text followed by the password.
        const char* salt = stored + sizeof(HTTP_SHA256_PREFIX) - 1;
        const char* colon = strchr(salt, ':');
        std::string hash;
        if (!colon || !HttpxSha256(nullptr, std::string(salt, colon), password, &hash)) return false;
        return HttpxSameSecret(HttpxHex(reinterpret_cast<const unsigned char*>(hash.data()), hash.size()),
                               colon + 1);
    }
    return false;
}

bool HttpKeyedDigest(const std::string& key, const std::string& text, std::string* digest) {
    return HttpxSha256(&key, text, "", digest);
}

bool HttpSameDigest(const std::string& a, const std::string& b) {
    return HttpxSameSecret(a, b);
}
