#include "update/manifest.h"

#include <array>
#include <cstring>
#include <string_view>

#include "platform/crypto.h"

namespace {
// The key setting as 128 hexadecimal digits, X then Y; a setting of another form stops the
// build here rather than giving a program that can never update.
constexpr int hexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}
constexpr std::array<uint8_t, kReleaseKeySize> keyBlobFromHex(std::string_view hex) {
    std::array<uint8_t, kReleaseKeySize> blob{0x45, 0x43, 0x53, 0x31, 0x20, 0x00, 0x00, 0x00};  // "ECS1", 32
    if (hex.size() != 128) throw "the release key setting must be 128 hexadecimal digits";
    for (size_t i = 0; i < 64; ++i) {
        int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) throw "the release key setting must be 128 hexadecimal digits";
        blob[8 + i] = uint8_t(hi * 16 + lo);
    }
    return blob;
}
constexpr std::array<uint8_t, kReleaseKeySize> kReleaseKeyBlob = keyBlobFromHex(KV_RELEASE_KEY);
}  // namespace

const uint8_t* const kReleaseKey = kReleaseKeyBlob.data();

namespace {
uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// This build's platform: a Linux program never takes a build made for another system.
constexpr uint8_t kPlatformTag[8] = {'K', 'V', 'L', 'N', 'X', '6', '4', 0};
constexpr uint32_t kPublicP256Magic = 0x31534345;  // "ECS1"

// The blob's coordinates, only when its header names a P-256 public key.
bool importReleaseKey(const uint8_t blob[kReleaseKeySize], const uint8_t*& xy) {
    if (readU32(blob) != kPublicP256Magic || readU32(blob + 4) != 32) return false;
    xy = blob + 8;
    return true;
}
}  // namespace

UpdateManifest decodeManifest(const uint8_t b[kManifestSignedSize]) {
    UpdateManifest m;
    std::memcpy(m.tag, b, 8);
    m.build = readU32(b + 8);
    m.fileSize = readU32(b + 12);
    std::memcpy(m.fileSha256, b + 16, 32);
    m.assetOffset = readU32(b + 48);
    m.assetLength = readU32(b + 52);
    std::memcpy(m.assetSha256, b + 56, 32);
    return m;
}

bool acceptManifest(const uint8_t* bytes, size_t size, const uint8_t keyBlob[kReleaseKeySize]) {
    if (!bytes || size != kManifestSize) return false;
    UpdateManifest m = decodeManifest(bytes);
    if (std::memcmp(m.tag, kPlatformTag, 8) != 0) return false;
    if (m.build == 0) return false;
    if (m.fileSize < kMinProgramSize || m.fileSize > kMaxProgramSize) return false;
    if (m.assetOffset == 0 || m.assetOffset >= m.fileSize) return false;
    if (m.assetLength > m.fileSize - m.assetOffset) return false;  // no overflow: offset < size
    uint8_t digest[32];
    if (!plat::sha256(bytes, kManifestSignedSize, digest)) return false;
    const uint8_t* xy = nullptr;
    if (!importReleaseKey(keyBlob, xy)) return false;
    if (!plat::ecdsaP256Verify(xy, digest, bytes + kManifestSignedSize)) return false;
    return m.build > kThisBuild;
}

bool sha256Matches(const void* data, uint64_t size, const uint8_t digest[32]) {
    if (size > kMaxProgramSize) return false;
    if (!data && size != 0) return false;
    uint8_t got[32];
    static const uint8_t empty = 0;
    if (!plat::sha256(data ? data : &empty, size_t(size), got)) return false;
    return std::memcmp(got, digest, 32) == 0;
}
