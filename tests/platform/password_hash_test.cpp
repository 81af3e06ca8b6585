/*
 * Pins down the key derivation, random bytes, byte comparison and wiping that password storage
 * rests on. Derived keys are turned into hex text and compared with fixed strings, while the other
 * tests look at raw bytes and return values. The tests share no state, so they can run in any
 * order.
 */
#include "platform/password_hash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {
// Two lowercase digits per byte, zero-padded so that 0x0b gives "0b"; the three-byte buffer holds
// both digits and the terminator.
std::string hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}
}  // namespace

// Published PBKDF2-HMAC-SHA-256 vectors: another implementation must read the same keys.
TEST(PasswordHash, Pbkdf2MatchesKnownVectors) {
    struct Case {
        const char* password;
        const char* salt;
        uint32_t iterations;
        const char* key;
    } cases[] = {
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 32> key{};
        std::string salt = c.salt;
        // The salt length comes from the string, so the terminator is not hashed: "salt" is 4
        // bytes.
        ASSERT_TRUE(plat::pbkdf2Sha256(c.password, reinterpret_cast<const uint8_t*>(salt.data()), salt.size(),
                                       c.iterations, key.data(), key.size()));
        EXPECT_EQ(hex(key.data(), key.size()), c.key) << c.iterations;
    }
}

TEST(PasswordHash, ZeroIterationsFailAndLeaveNoKey) {
    std::array<uint8_t, 32> key;
    // Start from non-zero bytes, so that an all-zero key afterwards proves the failed call cleared
    // the buffer.
    key.fill(0xAB);
    uint8_t salt[16] = {};
    EXPECT_FALSE(plat::pbkdf2Sha256("secret", salt, sizeof salt, 0, key.data(), key.size()));
    EXPECT_EQ(key, (std::array<uint8_t, 32>{}));
}

TEST(PasswordHash, RandomBytesDifferEachCall) {
    std::array<uint8_t, 16> a{}, b{};
    ASSERT_TRUE(plat::randomBytes(a.data(), a.size()));
    ASSERT_TRUE(plat::randomBytes(b.data(), b.size()));
    // Two 16-byte draws match by chance once in 2^128, so equality means a broken source.
    EXPECT_NE(a, b);
}

TEST(PasswordHash, SameBytesAndWipe) {
    uint8_t a[32], b[32];
    for (int i = 0; i < 32; ++i) a[i] = b[i] = uint8_t(i);
    EXPECT_TRUE(plat::sameBytes(a, b, 32));
    b[31] ^= 1;  // a difference in the last byte counts as much as one in the first
    EXPECT_FALSE(plat::sameBytes(a, b, 32));
    plat::wipeBytes(a, sizeof a);
    for (uint8_t v : a) EXPECT_EQ(v, 0);
}
