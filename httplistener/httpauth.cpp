// The web user's password, kept as a salted SHA-256 hash ("sha256:" salt ":" hash, in
// hexadecimal) made and checked with the system's cryptographic provider.
#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string HttpxHex(const unsigned char* bytes, size_t n) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(two, sizeof(two), "%02x", bytes[i]);
        out += two;
    }
    return out;
}

bool HttpxSha256(const std::string& salt, const char* password, std::string* hex) {
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    bool ok = false;
    if (CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
        if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
            unsigned char value[32];
            DWORD size = sizeof(value);
            if (CryptHashData(hash, reinterpret_cast<const BYTE*>(salt.data()),
                              static_cast<DWORD>(salt.size()), 0) &&
                CryptHashData(hash, reinterpret_cast<const BYTE*>(password),
                              static_cast<DWORD>(strlen(password)), 0) &&
                CryptGetHashParam(hash, HP_HASHVAL, value, &size, 0) && size == sizeof(value)) {
                *hex = HttpxHex(value, sizeof(value));
                ok = true;
            }
            CryptDestroyHash(hash);
        }
        CryptReleaseContext(provider, 0);
    }
    return ok;
}

} // namespace

void HttpHashPassword(const char* password, char* stored, size_t size) {
    unsigned char salt[16] = {};
    HCRYPTPROV provider = 0;
    if (CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
        CryptGenRandom(provider, sizeof(salt), salt);
        CryptReleaseContext(provider, 0);
    }
    std::string saltHex = HttpxHex(salt, sizeof(salt)), hash;
    if (!HttpxSha256(saltHex, password, &hash)) {
        if (size) stored[0] = 0;
        return;
    }
    snprintf(stored, size, "sha256:%s:%s", saltHex.c_str(), hash.c_str());
}

bool HttpCheckPassword(const char* password, const char* stored) {
    const char* salt = strncmp(stored, "sha256:", 7) == 0 ? stored + 7 : nullptr;
    const char* colon = salt ? strchr(salt, ':') : nullptr;
    if (!colon) return false;
    std::string hash;
    if (!HttpxSha256(std::string(salt, colon), password, &hash)) return false;
    const char* want = colon + 1;
    if (strlen(want) != hash.size()) return false;
    unsigned char differ = 0; // compared whole, in the same time for any password
    for (size_t i = 0; i < hash.size(); i++)
        differ |= static_cast<unsigned char>(hash[i] ^ want[i]);
    return differ == 0;
}
