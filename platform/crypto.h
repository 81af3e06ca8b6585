// Hashing and signature checks on OpenSSL's libcrypto, for the self-update's signed manifest
// and downloaded program file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {
// SHA-256 of size bytes into digest; false when the hash cannot be computed.
bool sha256(const void* data, size_t size, uint8_t digest[32]);

// Checks an ECDSA P-256 signature (r then s, 32 bytes each, big-endian) over a 32-byte digest
// with the public key given by its affine coordinates (X then Y, 32 bytes each, big-endian).
// False for a bad signature, a point that is not on the curve, or any failure on the way.
bool ecdsaP256Verify(const uint8_t publicXY[64], const uint8_t digest[32], const uint8_t signature[64]);
}  // namespace plat
