// Builds signed fixture manifests: a valid offer of build 11 by default, any field changed
// before signing.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/update/test_signer.h"

struct ManifestFields {
    const char* tag = "KVLNX64";
    uint32_t build = 11;
    uint32_t fileSize = 2000000;
    uint32_t assetOffset = 300000;
    uint32_t assetLength = 1500000;
};

inline void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

inline std::vector<uint8_t> signedManifest(const TestSigner& signer, const ManifestFields& f = {}) {
    std::vector<uint8_t> m(152, 0);
    std::memcpy(m.data(), f.tag, std::strlen(f.tag) < 8 ? std::strlen(f.tag) : 8);
    putU32(&m[8], f.build);
    putU32(&m[12], f.fileSize);
    for (int i = 0; i < 32; ++i) m[16 + i] = uint8_t(0xA0 + i);  // file digest
    putU32(&m[48], f.assetOffset);
    putU32(&m[52], f.assetLength);
    for (int i = 0; i < 32; ++i) m[56 + i] = uint8_t(0x30 + i);  // asset digest
    signer.signManifest(m);
    return m;
}
