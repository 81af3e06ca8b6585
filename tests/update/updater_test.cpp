/*
 * Tests the background check and the ranged fetch with the transport replaced by a function that
 * serves bytes from memory. startCheck() runs the fetch on a worker thread, and the result shows
 * in the state: 1 for no update, 2 for one on offer. Tests therefore join the worker through
 * finished() before they read the state or the manifest. Whatever goes wrong, the check has to end
 * in state 1 with the manifest still all zero.
 */
#include "update/updater.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "tests/update/manifest_fixture.h"

namespace {
// One key pair for the whole run, used to sign the manifests and given to the Updater as the key
// to trust.
const TestSigner& signer() {
    static TestSigner s;
    return s;
}

// An Updater aimed at a test host, its fetch serving one body.
struct Served {
    // offset and ranged start with values the check must not send, so finding 0 and false
    // afterwards proves that the fetch was called with them.
    std::vector<uint8_t> body;
    std::mutex m;
    std::string path;
    uint32_t offset = 99, n = 0;
    bool ranged = true;
    int calls = 0;
};

void serve(Updater& u, Served& s) {
    u.host = "updates.test";
    u.releaseKey = signer().blob;
    // Holds s by reference, so the worker must have ended before s goes away. finished() sees to
    // that.
    u.fetch = [&s](Updater&, const std::string& host, const char* path, uint32_t offset, uint32_t n, bool ranged,
                   uint8_t* dest) {
        std::lock_guard<std::mutex> lock(s.m);
        EXPECT_EQ(host, "updates.test");
        s.path = path;
        s.offset = offset;
        s.n = n;
        s.ranged = ranged;
        ++s.calls;
        if (s.body.size() != n) return false;  // the transport's exact-length rule
        std::memcpy(dest, s.body.data(), n);
        return true;
    };
}

// The check's result once the worker has finished (bounded: the fetch seam never blocks).
uint32_t finished(Updater& u) {
    if (u.worker.joinable()) u.worker.join();
    return u.state.load();
}
}  // namespace

TEST(Updater, StartsWithNoUpdate) {
    Updater u;
    EXPECT_EQ(u.state.load(), 1u);
    EXPECT_EQ(u.bytesReceived.load(), 0u);
    EXPECT_EQ(u.bytesExpected.load(), 0u);
    EXPECT_FALSE(u.cancel.load());
    EXPECT_STREQ(u.message, "Could not download the update.");
    for (uint8_t b : u.manifest) EXPECT_EQ(b, 0);
    EXPECT_TRUE(u.stagedPath.empty());
}

TEST(Updater, NewerSignedBuildIsOfferedWithItsManifest) {
    Updater u;
    Served s;
    s.body = signedManifest(signer());
    serve(u, s);
    u.startCheck();
    ASSERT_EQ(finished(u), 2u);
    EXPECT_EQ(0, std::memcmp(u.manifest.data(), s.body.data(), 88));
    EXPECT_EQ(u.offered().build, 11u);
    EXPECT_EQ(s.path, "/downloads/update-v1.bin");
    EXPECT_EQ(s.offset, 0u);
    EXPECT_EQ(s.n, 152u);
    EXPECT_FALSE(s.ranged);
    // The manifest's own bytes are not counted, so the progress of a later download starts from
    // zero.
    EXPECT_EQ(u.bytesReceived.load(), 0u);
}

TEST(Updater, EveryFailedCheckEndsSilentlyWithNoUpdate) {
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
    };
    // Correctly signed, but its build number is not higher than the running one.
    auto oldBuild = signedManifest(signer(), {.build = 10});
    auto tampered = signedManifest(signer());
    tampered[9] ^= 1;
    // One byte under the 152 asked for, so the fetch itself reports failure.
    auto shortBody = signedManifest(signer());
    shortBody.pop_back();
    const Case cases[] = {
        {"same build", oldBuild},
        {"changed after signing", tampered},
        {"short body", shortBody},
        {"nothing served", {}},
    };
    for (const Case& c : cases) {
        Updater u;
        Served s;
        s.body = c.body;
        serve(u, s);
        u.startCheck();
        EXPECT_EQ(finished(u), 1u) << c.what;
        for (uint8_t b : u.manifest) EXPECT_EQ(b, 0) << c.what;
    }
}

TEST(Updater, NoHostOrNoTransportMeansNoRequestAndNoUpdate) {
    {
        Updater u;
        Served s;
        s.body = signedManifest(signer());
        serve(u, s);
        u.host.clear();
        u.startCheck();
        EXPECT_EQ(finished(u), 1u);
        EXPECT_EQ(s.calls, 0);
    }
    {
        Updater u;  // the build's own setting: no transport wired in
        u.startCheck();
        EXPECT_EQ(finished(u), 1u);
    }
}

TEST(Updater, AnswerAfterCancelIsDiscarded) {
    Updater u;
    Served s;
    s.body = signedManifest(signer());
    serve(u, s);
    // A copy of the serving function, taken before u.fetch is overwritten by the wrapper that
    // calls it.
    auto inner = u.fetch;
    u.fetch = [inner](Updater& up, const std::string& h, const char* p, uint32_t o, uint32_t n, bool r,
                      uint8_t* d) {
        bool ok = inner(up, h, p, o, n, r, d);
        // Raised after the good answer is in but before the fetch returns, so the check has to
        // look at the flag again afterwards.
        up.cancel.store(true);  // the start-up flow stopped waiting while the answer came in
        return ok;
    };
    u.startCheck();
    EXPECT_EQ(finished(u), 1u);
    for (uint8_t b : u.manifest) EXPECT_EQ(b, 0);
}

TEST(Updater, SecondCheckReplacesTheFirst) {
    Updater u;
    Served s;
    s.body = signedManifest(signer(), {.build = 10});
    serve(u, s);
    u.startCheck();
    // The first worker may be reading the body at this moment. Whichever build it gets, the second
    // check sees 12.
    s.m.lock();
    s.body = signedManifest(signer(), {.build = 12});
    s.m.unlock();
    u.startCheck();  // joins the first before its state can land
    ASSERT_EQ(finished(u), 2u);
    EXPECT_EQ(u.offered().build, 12u);
}

TEST(Updater, FetchRangeAsksNothingForAnEmptyRangeAndNothingOnceCancelled) {
    Updater u;
    Served s;
    s.body.assign(4, 7);
    serve(u, s);
    uint8_t buf[8] = {};
    EXPECT_TRUE(fetchRange(u, kProgramPath, buf, 2, 0, true));
    EXPECT_EQ(s.calls, 0);
    // The buffer stands for the whole file, so 4 bytes at offset 2 land in buf[2] to buf[5] and
    // the neighbours stay 0.
    EXPECT_TRUE(fetchRange(u, kProgramPath, buf, 2, 4, true));
    EXPECT_EQ(s.offset, 2u);
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(buf[2], 7);
    EXPECT_EQ(buf[5], 7);
    EXPECT_EQ(buf[6], 0);
    u.cancel = true;
    // Fails without reaching the transport: the call count stays at 1.
    EXPECT_FALSE(fetchRange(u, kProgramPath, buf, 2, 4, true));
    EXPECT_EQ(s.calls, 1);
}
