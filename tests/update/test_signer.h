// A P-256 key pair made fresh for each test run, to sign fixture manifests. Only tests hold a
// private key; the program carries the release public key alone.
#pragma once
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <vector>

struct TestSigner {
    EVP_PKEY* key = nullptr;
    uint8_t blob[72] = {};  // the public half in the program's key-blob form

    TestSigner() {
        key = EVP_EC_gen("prime256v1");
        BIGNUM* x = nullptr;
        BIGNUM* y = nullptr;
        EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_EC_PUB_X, &x);
        EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_EC_PUB_Y, &y);
        const uint8_t head[8] = {0x45, 0x43, 0x53, 0x31, 0x20, 0, 0, 0};
        std::memcpy(blob, head, 8);
        BN_bn2binpad(x, blob + 8, 32);
        BN_bn2binpad(y, blob + 40, 32);
        BN_free(x);
        BN_free(y);
    }
    ~TestSigner() { EVP_PKEY_free(key); }
    TestSigner(const TestSigner&) = delete;
    TestSigner& operator=(const TestSigner&) = delete;

    // The raw r and s signature over a 32-byte digest.
    void signDigest(const uint8_t digest[32], uint8_t out[64]) const {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
        EVP_PKEY_sign_init(ctx);
        unsigned char der[80];
        size_t derLen = sizeof der;
        EVP_PKEY_sign(ctx, der, &derLen, digest, 32);
        EVP_PKEY_CTX_free(ctx);
        const unsigned char* p = der;
        ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, long(derLen));
        BN_bn2binpad(ECDSA_SIG_get0_r(sig), out, 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(sig), out + 32, 32);
        ECDSA_SIG_free(sig);
    }

    // Signs bytes 0..87 of a 152-byte manifest into bytes 88..151.
    void signManifest(std::vector<uint8_t>& m) const {
        uint8_t digest[32];
        unsigned int len = 0;
        EVP_Digest(m.data(), 88, digest, &len, EVP_sha256(), nullptr);
        signDigest(digest, m.data() + 88);
    }
};
