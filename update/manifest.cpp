#include "update/manifest.h"

#include <cstring>

#include "platform/crypto.h"

const uint8_t kReleaseKey[kReleaseKeySize] = {
    0x45, 0x43, 0x53, 0x31, 0x20, 0x00, 0x00, 0x00,  // "ECS1", 32
    0x16, 0xb0, 0xbe, 0xd8, 0x59, 0xdc, 0xcd, 0x39, 0xe0, 0x9f, 0xa6, 0xfc, 0x97, 0xa3, 0x21, 0x38,
    0x07, 0x9b, 0x47, 0x6d, 0x91, 0x3e, 0x7e, 0x3b, 0x1a, 0x8d, 0x87, 0xf4, 0x46, 0x87, 0xf7, 0xbd,
    0xa7, 0x78, 0xb8, 0x24, 0xf6, 0x36, 0x88, 0xae, 0xd0, 0x62, 0xd7, 0x90, 0x98, 0xae, 0xe6, 0x48,
    0x0b, 0x96, 0x17, 0x06, 0x33, 0xd5, 0xb0, 0xf9, 0xa1, 0x59, 0xb5, 0x19, 0xc0, 0x9f, 0x6d, 0x2d,
};

namespace {
uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint8_t kPlatformTag[8] = {'K', 'V', 'W', 'I', 'N', '6', '4', 0};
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
