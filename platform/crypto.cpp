/*
 * Computes SHA-256 digests and checks P-256 signatures through OpenSSL's EVP calls. The verifier
 * hashes nothing itself: it takes a finished digest, builds a key object from the raw coordinates,
 * re-encodes r and s as DER and hands all three to OpenSSL. Deleters pair each smart pointer with
 * its OpenSSL free function, so an early return releases what was built so far.
 */
#include "platform/crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>

namespace plat {
namespace {
struct FreeKey {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct FreeCtx {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct FreeParams {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct FreeBuilder {
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct FreeSig {
    void operator()(ECDSA_SIG* s) const { ECDSA_SIG_free(s); }
};
struct FreeBytes {
    void operator()(unsigned char* p) const { OPENSSL_free(p); }
};

// The public key from its coordinates; OpenSSL refuses a point that is not on the curve.
std::unique_ptr<EVP_PKEY, FreeKey> importP256(const uint8_t publicXY[64]) {
    unsigned char point[65];
    point[0] = 0x04;  // uncompressed form
    for (int i = 0; i < 64; ++i) point[1 + i] = publicXY[i];
    std::unique_ptr<OSSL_PARAM_BLD, FreeBuilder> bld(OSSL_PARAM_BLD_new());
    if (!bld) return nullptr;
    if (!OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) ||
        !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point))
        return nullptr;
    // The builder keeps only pointers to the pushed data until this call copies it, so point must
    // still be alive here.
    std::unique_ptr<OSSL_PARAM, FreeParams> params(OSSL_PARAM_BLD_to_param(bld.get()));
    if (!params) return nullptr;
    std::unique_ptr<EVP_PKEY_CTX, FreeCtx> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) return nullptr;
    return std::unique_ptr<EVP_PKEY, FreeKey>(key);
}
}  // namespace

bool sha256(const void* data, size_t size, uint8_t digest[32]) {
    unsigned int len = 0;
    return EVP_Digest(data, size, digest, &len, EVP_sha256(), nullptr) == 1 && len == 32;
}

bool ecdsaP256Verify(const uint8_t publicXY[64], const uint8_t digest[32], const uint8_t signature[64]) {
    auto key = importP256(publicXY);
    if (!key) return false;

    // OpenSSL verifies the DER form; the raw r and s become it here.
    std::unique_ptr<ECDSA_SIG, FreeSig> sig(ECDSA_SIG_new());
    if (!sig) return false;
    BIGNUM* r = BN_bin2bn(signature, 32, nullptr);
    BIGNUM* s = BN_bin2bn(signature + 32, 32, nullptr);
    // Once this succeeds sig owns r and s and frees them. Until then they belong to this function,
    // hence the two frees, which accept null.
    if (!r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    // A null der makes OpenSSL allocate the buffer. The length varies, as DER drops leading zero
    // bytes and puts one before a set top bit: at most 2 + 2 * (2 + 33) = 72 bytes.
    int derLen = i2d_ECDSA_SIG(sig.get(), &der);
    std::unique_ptr<unsigned char, FreeBytes> derOwner(der);
    if (derLen <= 0) return false;

    std::unique_ptr<EVP_PKEY_CTX, FreeCtx> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1) return false;
    // A mismatch gives 0 and an error can give a negative value, so the test is for exactly 1.
    return EVP_PKEY_verify(ctx.get(), der, size_t(derLen), digest, 32) == 1;
}
}  // namespace plat
