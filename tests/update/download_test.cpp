/*
 * Runs the program download against an in-memory site instead of a network. The fetch tests build
 * a patterned program and a manifest whose digests match it, point an Updater's fetch hook at the
 * site, and then check which requests were made, what the byte counters show and whether the file
 * equals the original. They cover reuse of the running asset block, the fall-back to one
 * whole-file request, and refusals that come before any request. The last two tests need no site
 * and check the final verification and the range header's text directly.
 */
#include "update/download.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/crypto.h"
#include "update/updater.h"

namespace {
struct Request {
    uint32_t offset, n;
    bool ranged;
};

// A download site holding one program file, with its asset block at [assetOffset, +assetLength).
struct Site {
    std::vector<uint8_t> program;
    bool ignoresRanges = false;  // answers ranged requests with 200, which the transport refuses
    std::vector<Request> requests;
};

// The hook holds site by reference, so the Site must outlive every fetch made through this
// Updater. A request is recorded before the checks that can refuse it, so tests count attempts and
// not just successes.
void aim(Updater& u, Site& site) {
    u.host = "updates.test";
    u.fetch = [&site](Updater& up, const std::string&, const char* path, uint32_t offset, uint32_t n, bool ranged,
                      uint8_t* dest) {
        EXPECT_STREQ(path, "/downloads/Kestrelvox.exe");
        site.requests.push_back({offset, n, ranged});
        if (ranged && site.ignoresRanges) return false;
        uint32_t from = ranged ? offset : 0;
        if (!ranged && n != site.program.size()) return false;
        // Widened to 64 bits so that offset plus length cannot wrap around the check and let the
        // copy read past the program.
        if (uint64_t(from) + n > site.program.size()) return false;
        std::memcpy(dest, site.program.data() + from, n);
        // The fake advances the progress counter itself, so the totals in the tests count bytes
        // served by the site and leave out reused asset bytes.
        up.bytesReceived.fetch_add(n);
        return true;
    };
}

UpdateManifest manifestFor(const std::vector<uint8_t>& program, uint32_t assetOffset, uint32_t assetLength) {
    UpdateManifest m{};
    std::memcpy(m.tag, "KVLNX64", 8);
    m.build = 11;
    m.fileSize = uint32_t(program.size());
    plat::sha256(program.data(), program.size(), m.fileSha256);
    m.assetOffset = assetOffset;
    m.assetLength = assetLength;
    plat::sha256(program.data() + assetOffset, assetLength, m.assetSha256);
    return m;
}

std::vector<uint8_t> sampleProgram(size_t size) {
    std::vector<uint8_t> p(size);
    // i * 31 alone repeats every 256 bytes; the i >> 8 term adds one per 256-byte page, so byte 0
    // is 0 and byte 256 is 1. Without it, a block placed wrong by a multiple of 256 would still
    // compare equal.
    for (size_t i = 0; i < size; ++i) p[i] = uint8_t(i * 31 + (i >> 8));
    return p;
}
}  // namespace

TEST(Download, MatchingAssetBlockFetchesOnlyTheStretchesAroundIt) {
    Site site;
    site.program = sampleProgram(10000);
    UpdateManifest m = manifestFor(site.program, 3000, 6000);
    // Bytes 3000..8999, the same as the manifest's asset block. What remains to fetch is 0..2999
    // and 9000..9999, so 3000 + 1000 = 4000 bytes are expected and received.
    std::vector<uint8_t> running(site.program.begin() + 3000, site.program.begin() + 9000);
    Updater u;
    aim(u, site);
    std::vector<uint8_t> file;
    ASSERT_TRUE(fetchProgram(u, m, running.data(), running.size(), file));
    ASSERT_EQ(site.requests.size(), 2u);
    EXPECT_EQ(site.requests[0].offset, 0u);
    EXPECT_EQ(site.requests[0].n, 3000u);
    EXPECT_TRUE(site.requests[0].ranged);
    EXPECT_EQ(site.requests[1].offset, 9000u);
    EXPECT_EQ(site.requests[1].n, 1000u);
    EXPECT_EQ(u.bytesExpected.load(), 4000u);
    EXPECT_EQ(u.bytesReceived.load(), 4000u);
    EXPECT_EQ(file, site.program);
    EXPECT_TRUE(verifyProgram(file, m));
}

TEST(Download, AssetBlockAtTheEndNeedsNoTailRequest) {
    Site site;
    site.program = sampleProgram(8192);
    UpdateManifest m = manifestFor(site.program, 4096, 4096);
    std::vector<uint8_t> running(site.program.begin() + 4096, site.program.end());
    DownloadPlan plan = planDownload(m, running.data(), running.size());
    EXPECT_TRUE(plan.reuseAssets);
    // 4096 + 4096 is the whole 8192 bytes, so nothing follows the asset block. A request for zero
    // bytes would show up below as a second entry.
    EXPECT_EQ(plan.tail.length, 0u);
    Updater u;
    aim(u, site);
    std::vector<uint8_t> file;
    ASSERT_TRUE(fetchProgram(u, m, running.data(), running.size(), file));
    EXPECT_EQ(site.requests.size(), 1u);
    EXPECT_EQ(file, site.program);
}

TEST(Download, AnyOtherRunningBlockMeansOneWholeRequest) {
    Site site;
    site.program = sampleProgram(10000);
    UpdateManifest m = manifestFor(site.program, 3000, 6000);
    std::vector<uint8_t> changed(site.program.begin() + 3000, site.program.begin() + 9000);
    // One flipped bit at the right length, so only the digest can tell this block apart.
    changed[100] ^= 1;
    // 5999 bytes, all of them correct, so this block differs from the manifest's in its length
    // alone.
    std::vector<uint8_t> shorter(site.program.begin() + 3000, site.program.begin() + 8999);
    struct Case {
        const char* what;
        const uint8_t* data;
        size_t size;
    };
    const Case cases[] = {
        {"changed block", changed.data(), changed.size()},
        {"shorter block", shorter.data(), shorter.size()},
        {"no block found", nullptr, 0},
    };
    for (const Case& c : cases) {
        Updater u;
        aim(u, site);
        // The site is shared by all cases, so the list is emptied to count each case's requests
        // alone.
        site.requests.clear();
        std::vector<uint8_t> file;
        ASSERT_TRUE(fetchProgram(u, m, c.data, c.size, file)) << c.what;
        ASSERT_EQ(site.requests.size(), 1u) << c.what;
        EXPECT_FALSE(site.requests[0].ranged) << c.what;
        EXPECT_EQ(u.bytesExpected.load(), 10000u) << c.what;
        EXPECT_EQ(u.bytesReceived.load(), 10000u) << c.what;
        EXPECT_EQ(file, site.program) << c.what;
    }
}

TEST(Download, ServerIgnoringRangesFallsBackToTheWholeFile) {
    Site site;
    site.program = sampleProgram(10000);
    site.ignoresRanges = true;
    UpdateManifest m = manifestFor(site.program, 3000, 6000);
    std::vector<uint8_t> running(site.program.begin() + 3000, site.program.begin() + 9000);
    Updater u;
    aim(u, site);
    // A nonzero start makes a missing reset visible: without one the count would end at 1234 +
    // 10000 = 11234.
    u.bytesReceived = 1234;  // progress of the failed ranged attempt is dropped
    std::vector<uint8_t> file;
    ASSERT_TRUE(fetchProgram(u, m, running.data(), running.size(), file));
    ASSERT_EQ(site.requests.size(), 2u);  // the head failed, so no tail was asked for
    EXPECT_TRUE(site.requests[0].ranged);
    EXPECT_FALSE(site.requests[1].ranged);
    EXPECT_EQ(u.bytesExpected.load(), 10000u);
    EXPECT_EQ(u.bytesReceived.load(), 10000u);
    EXPECT_TRUE(verifyProgram(file, m));
}

TEST(Download, FailuresAndCancellationGiveFalse) {
    Site site;
    site.program = sampleProgram(10000);
    UpdateManifest m = manifestFor(site.program, 3000, 6000);
    std::vector<uint8_t> file;
    {
        Updater u;  // no host: nothing can be fetched
        EXPECT_FALSE(fetchProgram(u, m, nullptr, 0, file));
    }
    {
        Updater u;
        aim(u, site);
        u.cancel = true;
        EXPECT_FALSE(fetchProgram(u, m, nullptr, 0, file));
        // No recorded request means the cancel flag was seen before the first fetch, not just
        // after it.
        EXPECT_TRUE(site.requests.empty());
    }
    {
        Updater u;
        aim(u, site);
        UpdateManifest huge = m;
        // One byte over the limit. The empty request list below shows that the size in the
        // manifest is enough to refuse it.
        huge.fileSize = kMaxProgramSize + 1;
        EXPECT_FALSE(fetchProgram(u, huge, nullptr, 0, file));
        EXPECT_TRUE(site.requests.empty());
    }
}

TEST(Download, VerificationNeedsTheExactFile) {
    auto program = sampleProgram(5000);
    UpdateManifest m = manifestFor(program, 1000, 1000);
    EXPECT_TRUE(verifyProgram(program, m));
    auto changed = program;
    // The last byte lies outside the asset block at 1000..1999, so only a digest taken over the
    // file right to its end notices the change.
    changed[4999] ^= 0x40;
    EXPECT_FALSE(verifyProgram(changed, m));
    auto longer = program;
    longer.push_back(0);
    EXPECT_FALSE(verifyProgram(longer, m));
}

// HTTP byte ranges include both ends, so the last byte is offset + n - 1: for 9000 and 1 that is
// 9000 again. The third case ends on the largest value 32 bits can hold.
TEST(Download, RangeHeaderNamesFirstAndLastByte) {
    EXPECT_EQ(rangeHeaderValue(0, 3000), "bytes=0-2999");
    EXPECT_EQ(rangeHeaderValue(9000, 1), "bytes=9000-9000");
    EXPECT_EQ(rangeHeaderValue(4294967294u, 2), "bytes=4294967294-4294967295");
}
