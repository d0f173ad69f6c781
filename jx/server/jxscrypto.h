// SHA-256 for the salted password hashes of the users file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

void JXSSha256(const void* data, size_t size, uint8_t digest[32]);
std::string JXSHex(const void* data, size_t size);
