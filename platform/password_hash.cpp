/*
 * Thin wrappers turn libcrypto's results into bool; its random and PBKDF2 calls take int lengths,
 * so sizes are checked before they are cast.
 */
#include "platform/password_hash.h"

#include <climits>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace plat {

bool randomBytes(uint8_t* out, size_t n) {
    if (n > static_cast<size_t>(INT_MAX)) return false;
    return RAND_bytes(out, static_cast<int>(n)) == 1;
}

bool pbkdf2Sha256(std::string_view password, const uint8_t* salt, size_t saltLen, uint32_t iterations,
                  uint8_t* key, size_t keyLen) {
    // The && chain stops at the first limit exceeded, so the casts run only on values that fit an
    // int; zero iterations fail here too.
    bool ok = iterations > 0 && iterations <= static_cast<uint32_t>(INT_MAX) &&
              password.size() <= static_cast<size_t>(INT_MAX) && saltLen <= static_cast<size_t>(INT_MAX) &&
              keyLen <= static_cast<size_t>(INT_MAX) &&
              PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltLen),
                                static_cast<int>(iterations), EVP_sha256(), static_cast<int>(keyLen), key) == 1;
    if (!ok) OPENSSL_cleanse(key, keyLen);
    return ok;
}

bool sameBytes(const uint8_t* a, const uint8_t* b, size_t n) { return CRYPTO_memcmp(a, b, n) == 0; }

void wipeBytes(void* p, size_t n) { OPENSSL_cleanse(p, n); }

void wipeText(std::string& text) {
    // Wiping comes first because clear() only sets the length to zero and would leave the old
    // characters in the buffer.
    wipeBytes(text.data(), text.size());
    text.clear();
}

}  // namespace plat
