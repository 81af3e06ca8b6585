// A test certificate authority and the "localhost" server certificate it signs, made once per
// test process. The authority's certificate is written to a file a client can trust, either
// named directly or through OpenSSL's standard SSL_CERT_FILE variable (trustThroughEnvironment),
// so no switch in the game ever turns verification off.
#pragma once
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

struct TestCa {
    EVP_PKEY* caKey = EVP_EC_gen("prime256v1");
    X509* caCert = X509_new();
    EVP_PKEY* serverKey = EVP_EC_gen("prime256v1");
    X509* serverCert = X509_new();
    // One file per process: ctest runs the cases of a binary side by side.
    std::string caFile = std::string(::testing::TempDir()) + "kv_test_ca_" + std::to_string(getpid()) + ".pem";

    TestCa() {
        make(caCert, caKey, "Kestrelvox Test Authority", caCert, caKey, true);
        make(serverCert, serverKey, "localhost", caCert, caKey, false);
        FILE* f = std::fopen(caFile.c_str(), "wb");
        if (f) {
            PEM_write_X509(f, caCert);
            std::fclose(f);
        }
    }
    ~TestCa() {
        X509_free(serverCert);
        EVP_PKEY_free(serverKey);
        X509_free(caCert);
        EVP_PKEY_free(caKey);
        std::remove(caFile.c_str());
    }

    // OpenSSL's default verify paths read this variable: the system store is replaced by the
    // test authority for every connection the process makes from now on.
    void trustThroughEnvironment() const { setenv("SSL_CERT_FILE", caFile.c_str(), 1); }

private:
    static void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    static void make(X509* cert, EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, bool ca) {
        static long serial = 1;
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
        X509_set_issuer_name(cert, X509_get_subject_name(issuer));
        if (ca) {
            addExtension(cert, issuer, NID_basic_constraints, "critical,CA:TRUE");
            addExtension(cert, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
        } else {
            addExtension(cert, issuer, NID_basic_constraints, "critical,CA:FALSE");
            addExtension(cert, issuer, NID_subject_alt_name, "DNS:localhost");
        }
        X509_sign(cert, issuerKey, EVP_sha256());
    }
};

inline const TestCa& testCa() {
    static TestCa ca;
    return ca;
}
