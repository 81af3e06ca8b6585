/*
 * Checks the platform's SHA-256 and P-256 signature check against known answers. The signature
 * test first shows that one key, digest and signature belong together, then changes one of the
 * three at a time, so that a refusal has a single cause.
 */
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/update/test_signer.h"

TEST(Crypto, Sha256MatchesTheStandardVectors) {
    const uint8_t abc[32] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                             0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                             0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    const uint8_t empty[32] = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4,
                               0xc8, 0x99, 0x6f, 0xb9, 0x24, 0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b,
                               0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55};
    uint8_t d[32];
    ASSERT_TRUE(plat::sha256("abc", 3, d));
    EXPECT_EQ(0, std::memcmp(d, abc, 32));
    // The empty message has a digest of its own, so a length of zero must succeed and not count as
    // missing input.
    ASSERT_TRUE(plat::sha256("", 0, d));
    EXPECT_EQ(0, std::memcmp(d, empty, 32));
}

TEST(Crypto, EcdsaVerifiesOnlyTheSignedDigestWithTheRightKey) {
    TestSigner signer, other;
    uint8_t digest[32], sig[64];
    plat::sha256("manifest", 8, digest);
    signer.signDigest(digest, sig);
    // The key passed is the 64 bytes of X and Y that start 8 bytes into the blob.
    EXPECT_TRUE(plat::ecdsaP256Verify(signer.blob + 8, digest, sig));
    EXPECT_FALSE(plat::ecdsaP256Verify(other.blob + 8, digest, sig));

    uint8_t changed[32];
    std::memcpy(changed, digest, 32);
    // One bit flipped in the last byte shows that the comparison reaches the end of the digest.
    changed[31] ^= 1;
    EXPECT_FALSE(plat::ecdsaP256Verify(signer.blob + 8, changed, sig));

    uint8_t zero[64] = {};
    EXPECT_FALSE(plat::ecdsaP256Verify(signer.blob + 8, digest, zero));
    uint8_t allOnes[64];
    std::memset(allOnes, 0xFF, sizeof allOnes);  // r and s above the group order
    EXPECT_FALSE(plat::ecdsaP256Verify(signer.blob + 8, digest, allOnes));

    uint8_t offCurve[64];
    std::memcpy(offCurve, signer.blob + 8, 64);
    offCurve[63] ^= 1;  // Y no longer matches X
    EXPECT_FALSE(plat::ecdsaP256Verify(offCurve, digest, sig));
}
