// Protected bytes: they come back for the same user and key only, never through a damaged or
// foreign blob, and the key file is this user's own.
#include "platform/protected_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace {
struct Protected : ::testing::Test {
    std::string folder, key;
    void SetUp() override {
        char tmpl[] = "/tmp/kv_protect_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        folder = tmpl;
        key = folder + "/session.key";
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + folder + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE();
    }
};
}  // namespace

TEST_F(Protected, RoundTripMakesAnOwnerOnlyKeyOnce) {
    std::string blob, plain, err;
    ASSERT_TRUE(plat::protectBytes(key, "Nova\ntoken-123", "Kestrelvox session", blob, err)) << err;
    EXPECT_EQ(blob.find("token-123"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_TRUE(plat::unprotectBytes(key, blob, "Kestrelvox session", plain, err)) << err;
    EXPECT_EQ(plain, "Nova\ntoken-123");
    // The same plain text twice gives two different blobs (a fresh nonce each time).
    std::string again;
    ASSERT_TRUE(plat::protectBytes(key, "Nova\ntoken-123", "Kestrelvox session", again, err));
    EXPECT_NE(again, blob);
}

TEST_F(Protected, DamagedForeignOrMislabelledBlobsDoNotOpen) {
    std::string blob, plain, err;
    ASSERT_TRUE(plat::protectBytes(key, "secret", "Kestrelvox session", blob, err));
    struct Case {
        const char* what;
        std::string blob;
        std::string description;
    } cases[] = {
        {"flipped cipher byte", blob, "Kestrelvox session"},
        {"cut short", blob.substr(0, blob.size() - 1), "Kestrelvox session"},
        {"empty", "", "Kestrelvox session"},
        {"other description", blob, "Something else"},
        {"no header", "KVP0" + blob.substr(4), "Kestrelvox session"},
    };
    cases[0].blob[16] ^= 1;
    for (const Case& c : cases) {
        EXPECT_FALSE(plat::unprotectBytes(key, c.blob, c.description, plain, err)) << c.what;
        EXPECT_TRUE(plain.empty()) << c.what;
    }
    // Another key: another user or machine.
    std::string other = folder + "/other.key";
    std::string otherBlob;
    ASSERT_TRUE(plat::protectBytes(other, "x", "Kestrelvox session", otherBlob, err));
    EXPECT_FALSE(plat::unprotectBytes(key, otherBlob, "Kestrelvox session", plain, err));
    // No key at all: nothing opens, and none is made for reading.
    EXPECT_FALSE(plat::unprotectBytes(folder + "/missing.key", blob, "Kestrelvox session", plain, err));
    EXPECT_FALSE(plat::fileExists(folder + "/missing.key"));
}

TEST_F(Protected, AKeyOthersCanReadIsRefused) {
    std::string blob, plain, err;
    ASSERT_TRUE(plat::protectBytes(key, "secret", "d", blob, err));
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    EXPECT_FALSE(plat::unprotectBytes(key, blob, "d", plain, err));
    EXPECT_FALSE(plat::protectBytes(key, "secret", "d", blob, err));
    EXPECT_TRUE(blob.empty());
    ASSERT_EQ(::chmod(key.c_str(), 0600), 0);
    ASSERT_TRUE(plat::protectBytes(key, "secret", "d", blob, err));
    // A key file that is not 32 bytes is no key.
    std::string bad = folder + "/short.key";
    ASSERT_EQ(plat::writeNewFile(bad, "short", err), plat::NewFile::Written);
    EXPECT_FALSE(plat::protectBytes(bad, "secret", "d", blob, err));
}
