/*
 * Checks which update manifests are accepted and how an accepted one is decoded. The manifest
 * tests start from a fixture signed with a key pair made for this run. Fields changed before
 * signing leave the signature valid, so those cases test the field rules alone, while bytes
 * changed after signing test the signature. The last test covers the digest comparison by itself.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "tests/update/manifest_fixture.h"

namespace {
const TestSigner& signer() {
    // Made on first use and then kept, so signing and checking share one key pair. A new signer
    // for each call would give a public key that does not fit the signature.
    static TestSigner s;
    return s;
}
bool accepted(const std::vector<uint8_t>& m) { return acceptManifest(m.data(), m.size(), signer().blob); }
}  // namespace

TEST(Manifest, ValidNewerBuildIsAcceptedAndDecoded) {
    auto m = signedManifest(signer());
    EXPECT_TRUE(accepted(m));
    UpdateManifest d = decodeManifest(m.data());
    EXPECT_STREQ(d.tag, "KVLNX64");
    EXPECT_EQ(d.build, 11u);
    EXPECT_EQ(d.fileSize, 2000000u);
    EXPECT_EQ(d.assetOffset, 300000u);
    EXPECT_EQ(d.assetLength, 1500000u);
    EXPECT_EQ(d.fileSha256[0], 0xA0);
    EXPECT_EQ(d.assetSha256[31], 0x30 + 31);
}

TEST(Manifest, FieldsDecideAcceptanceEvenWhenSigned) {
    struct Case {
        const char* what;
        ManifestFields f;
        bool ok;
    };
    const uint32_t max = kMaxProgramSize;
    // Fields not named keep the fixture's defaults, such as a file size of 2000000; 500000 +
    // 1500001 is then one byte past the end. In the wrapping case 1 + 0xFFFFFFFF is 0 in 32 bits,
    // so a plain 32-bit sum would seem to fit.
    const Case cases[] = {
        {"this build", {.build = 10}, false},
        {"build zero", {.build = 0}, false},
        {"much newer build", {.build = 0xFFFFFFFF}, true},
        {"the Windows build", {.tag = "KVWIN64"}, false},
        {"tag without its zero", {.tag = "KVLNX64X"}, false},
        {"file too small", {.fileSize = 4095, .assetOffset = 100, .assetLength = 0}, false},
        {"smallest file", {.fileSize = 4096, .assetOffset = 100, .assetLength = 3996}, true},
        {"largest file", {.fileSize = max, .assetOffset = 100, .assetLength = 0}, true},
        {"file too large", {.fileSize = max + 1, .assetOffset = 100, .assetLength = 0}, false},
        {"asset offset zero", {.assetOffset = 0, .assetLength = 10}, false},
        {"asset offset at the end", {.assetOffset = 2000000, .assetLength = 0}, false},
        {"asset block one byte past the end", {.assetOffset = 500000, .assetLength = 1500001}, false},
        {"asset block up to the end", {.assetOffset = 500000, .assetLength = 1500000}, true},
        {"empty asset block", {.assetOffset = 500000, .assetLength = 0}, true},
        {"asset length that wraps", {.assetOffset = 1, .assetLength = 0xFFFFFFFF}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(accepted(signedManifest(signer(), c.f)), c.ok) << c.what;
}

TEST(Manifest, WrongSizeIsRejected) {
    auto m = signedManifest(signer());
    EXPECT_FALSE(acceptManifest(m.data(), 151, signer().blob));
    // The first 152 bytes are still correctly signed, so the extra byte is the only ground for
    // refusal.
    m.push_back(0);
    EXPECT_FALSE(accepted(m));
    EXPECT_FALSE(acceptManifest(nullptr, 152, signer().blob));
}

TEST(Manifest, AnyChangedByteAfterSigningIsRejected) {
    const auto good = signedManifest(signer());
    // Covers the 88 signed bytes and the 64 signature bytes after them.
    for (size_t i = 0; i < good.size(); ++i) {
        auto m = good;
        m[i] ^= 0x01;
        EXPECT_FALSE(accepted(m)) << "byte " << i;
    }
}

TEST(Manifest, OnlyTheGivenKeyVerifies) {
    auto m = signedManifest(signer());
    TestSigner other;
    EXPECT_FALSE(acceptManifest(m.data(), m.size(), other.blob));
    EXPECT_FALSE(acceptManifest(m.data(), m.size(), kReleaseKey));

    uint8_t blob[72];
    std::memcpy(blob, signer().blob, 72);
    blob[0] = 'X';  // not a P-256 public-key blob
    EXPECT_FALSE(acceptManifest(m.data(), m.size(), blob));
    // Restored first, so that the key length is the only thing wrong in the next check.
    std::memcpy(blob, signer().blob, 72);
    blob[4] = 48;  // key length of another curve
    EXPECT_FALSE(acceptManifest(m.data(), m.size(), blob));
}

TEST(Manifest, Sha256MatchesComparesAndRefusesOversizedData) {
    uint8_t digest[32];
    const char data[] = "program bytes";
    ASSERT_TRUE(plat::sha256(data, sizeof data, digest));
    EXPECT_TRUE(sha256Matches(data, sizeof data, digest));
    EXPECT_FALSE(sha256Matches(data, sizeof data - 1, digest));
    digest[5] ^= 0x80;
    EXPECT_FALSE(sha256Matches(data, sizeof data, digest));
    // Refused on the size alone, before any byte is read.
    EXPECT_FALSE(sha256Matches(data, uint64_t(kMaxProgramSize) + 1, digest));
}
