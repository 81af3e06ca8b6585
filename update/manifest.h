// The signed update manifest: 152 bytes, integers little-endian. Bytes 0..87 describe the
// offered build; bytes 88..151 are the release key's ECDSA P-256 signature (r then s,
// big-endian) over the SHA-256 of bytes 0..87. It comes from outside, so nothing in it is
// trusted until every field and the signature have passed.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kThisBuild = 10;
inline constexpr size_t kManifestSize = 152;
inline constexpr size_t kManifestSignedSize = 88;
inline constexpr uint32_t kMinProgramSize = 4096;
inline constexpr uint32_t kMaxProgramSize = 536870912;  // 512 MiB
inline constexpr size_t kReleaseKeySize = 72;

// The release public key as a 72-byte P-256 public-key blob: magic "ECS1" and key length 32
// (two little-endian u32), then X and Y, 32 bytes each, big-endian. Its coordinates are a
// build setting (KV_RELEASE_KEY); the private half that signs manifests is never here.
extern const uint8_t* const kReleaseKey;

struct UpdateManifest {
    char tag[8];  // the platform: "KVLNX64" and a zero byte for this Linux build
    uint32_t build;
    uint32_t fileSize;
    uint8_t fileSha256[32];
    uint32_t assetOffset;
    uint32_t assetLength;
    uint8_t assetSha256[32];
};

// Reads the fields of bytes 0..87.
UpdateManifest decodeManifest(const uint8_t signedPart[kManifestSignedSize]);

// True when the bytes are a manifest to act on: exactly 152 bytes, this platform's tag, a
// non-zero build, a plausible program size and asset block, a valid signature by the key
// blob, and a build newer than this one. The checks run in that order.
bool acceptManifest(const uint8_t* bytes, size_t size, const uint8_t keyBlob[kReleaseKeySize]);

// True exactly when the SHA-256 of the data equals the digest; false for more than 512 MiB
// or when hashing fails.
bool sha256Matches(const void* data, uint64_t size, const uint8_t digest[32]);
