// Password keys and random bytes for the local rider profiles, through OpenSSL's libcrypto.
// The game's folders see only these functions, never OpenSSL itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {
// n bytes from the system's cryptographic random generator; false when it cannot deliver.
bool randomBytes(uint8_t* out, size_t n);
// PBKDF2 with HMAC-SHA-256 of the password bytes as given (no terminator) with the salt,
// keyLen bytes of output. False when the derivation fails; key is then zeroed.
bool pbkdf2Sha256(std::string_view password, const uint8_t* salt, size_t saltLen, uint32_t iterations,
                  uint8_t* key, size_t keyLen);
// Whether a and b hold the same n bytes, in a time that does not depend on where they differ.
bool sameBytes(const uint8_t* a, const uint8_t* b, size_t n);
// Overwrites n bytes with zeros in a way the compiler cannot drop as a dead store.
void wipeBytes(void* p, size_t n);
// Overwrites the text with zeros and empties it (a password, a token, a request that carried
// one).
void wipeText(std::string& text);
}  // namespace plat
