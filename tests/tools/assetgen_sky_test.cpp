/*
 * Tests the three sky panoramas and the code that makes them from both sides. The files are read
 * by a strict decoder and measured from their pixels, and the findings are held against
 * skyLightPosition and skyRidgeElevation, which say where the light and the skyline should be. The
 * tests on files share one cache of decoded images, so the first to ask for a sky pays for
 * decoding it. The remaining tests compare renders made with different thread counts and send
 * made-up colours through toRgbe and writeHdr.
 */
#include "tests/tools/assetgen_test_util.h"
#include "tools/assetgen/hdr_writer.h"
#include "tools/assetgen/keyart.h"
#include "tools/assetgen/sky.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct SkyCase {
    const char* file;
    SkyKind kind;
    int rowTolerance;  // the night's neon roof lines read as sky for a row or two
};
const SkyCase kSkies[3] = {{"alps_field_4k.hdr", SkyKind::Day, 1},
                           {"spruit_sunrise_4k.hdr", SkyKind::Sunrise, 1},
                           {"shanghai_bund_4k.hdr", SkyKind::Night, 4}};

float lumAt(const Hdr& h, int x, int y) { return luminance(h.value(x, y, 0), h.value(x, y, 1), h.value(x, y, 2)); }

// The renderer's reference brightness: every eighth pixel of the rows 55 to 70 degrees from the zenith.
float referenceZ(const Hdr& h) {
    // At 2048 rows the band runs from row 625 to 795. Taking the median keeps a small, very bright
    // sun or moon from shifting the reference, as it would shift a mean.
    std::vector<float> l;
    for (int r = 55 * h.height / 180; r < 70 * h.height / 180; ++r)
        for (int x = 0; x < h.width; x += 8) l.push_back(lumAt(h, x, r));
    std::nth_element(l.begin(), l.begin() + l.size() / 2, l.end());
    return l[l.size() / 2];
}

const Hdr& decoded(int i) {
    static Hdr skies[3];
    static bool done[3] = {};
    // A failed decode is marked done as well, so it is reported once and not tried again.
    if (!done[i]) {
        std::string err;
        EXPECT_TRUE(decodeHdrStrict(readAsset(kSkies[i].file), skies[i], err)) << kSkies[i].file << ": " << err;
        done[i] = true;
    }
    return skies[i];
}

}  // namespace

TEST(SkyFiles, AreFullSizeRunLengthPanoramasWithinHalfFloatRange) {
    for (int i = 0; i < 3; ++i) {
        const Hdr& h = decoded(i);
        ASSERT_EQ(h.width, 4096) << kSkies[i].file;
        ASSERT_EQ(h.height, 2048) << kSkies[i].file;
        float top = 0;
        for (size_t p = 0; p < h.rgbe.size(); p += 4)
            if (h.rgbe[p + 3]) top = std::max(top, float(std::max({h.rgbe[p], h.rgbe[p + 1], h.rgbe[p + 2]})) * std::ldexp(1.0f, h.rgbe[p + 3] - 136));
        // 65504 is the largest finite half float, so a brighter channel would turn into infinity
        // in a half-float texture.
        EXPECT_LT(top, 65504.0f) << kSkies[i].file;
        EXPECT_GT(top, 50.0f) << kSkies[i].file << ": no sun or moon";
    }
}

TEST(SkyFiles, BrightestUpperBlockIsTheIntendedSunAndRidgeIsFound) {
    for (int i = 0; i < 3; ++i) {
        const Hdr& h = decoded(i);
        ASSERT_EQ(h.width, 4096);
        // Sun: greatest average luminance over the 16 x 16 blocks of the upper hemisphere.
        int bestX = -1, bestY = -1;
        float best = -1;
        for (int by = 0; by < 64; ++by)
            for (int bx = 0; bx < 256; ++bx) {
                float sum = 0;
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) sum += lumAt(h, bx * 16 + x, by * 16 + y);
                // All blocks have the same number of pixels, so comparing sums is comparing
                // averages. On a tie the first block in row order stays.
                if (sum > best) best = sum, bestX = bx, bestY = by;
            }
        float u, v;
        skyLightPosition(kSkies[i].kind, u, v);
        EXPECT_EQ(bestX, int(u * 256)) << kSkies[i].file;
        EXPECT_EQ(bestY, int(v * 128)) << kSkies[i].file;

        // Ridge: from 30 degrees below the zenith to 2 below the horizon, five non-sky pixels in a row.
        float Z = referenceZ(h);
        int matches = 0, above = 0;
        for (int x = 0; x < h.width; ++x) {
            // A column without five non-sky pixels in a row keeps the horizon row, 1024, and so
            // does not count as standing above it.
            int ridge = h.height / 2, run = 0;
            for (int k = h.height / 6; k < 92 * h.height / 180; ++k) {
                float R = h.value(x, k, 0), B = h.value(x, k, 2), L = lumAt(h, x, k);
                // Sky is either clearly blue and not too dark, or simply bright. With Z at 0.5, a
                // blue pixel needs a luminance above 0.15 and any other pixel one above 0.575.
                bool sky = (B > 1.06f * R && L > 0.3f * Z) || L > 1.15f * Z;
                run = sky ? 0 : run + 1;
                if (run == 5) {
                    // The run is noticed at its fifth pixel, but the ridge is its first: a run
                    // completed at row 904 began at 900.
                    ridge = k - 4;
                    break;
                }
            }
            float e = skyRidgeElevation(kSkies[i].kind, (float(x) + 0.5f) / float(h.width));
            // The first row whose centre lies below the elevation. For e = 0 and 2048 rows this is
            // floor(1023.5) + 1 = 1024, the first row under the horizon.
            int expected = int(std::floor((0.5f - e / kPi) * float(h.height) - 0.5f)) + 1;
            if (std::abs(ridge - expected) <= kSkies[i].rowTolerance) ++matches;
            if (ridge < h.height / 2) ++above;
        }
        EXPECT_GT(matches, h.width * 97 / 100) << kSkies[i].file;
        EXPECT_GT(above, h.width * 9 / 10) << kSkies[i].file << ": ridge should stand above the horizon";
    }
}

TEST(SkyFiles, DayIsCalibratedForTheToneCurve) {
    const Hdr& h = decoded(0);
    double sum = 0;
    for (int y = 0; y < h.height; y += 2)
        for (int x = 0; x < h.width; x += 2) sum += lumAt(h, x, y);
    double mean = sum / (double(h.width / 2) * double(h.height / 2));
    EXPECT_GT(mean, 0.3);
    EXPECT_LT(mean, 1.2);
    float Z = referenceZ(h);
    EXPECT_GT(Z, 0.3f);
    EXPECT_LT(Z, 1.0f);
    // The reference band holds open sky only: the terrain never reaches 20 degrees.
    for (int x = 0; x < 4096; x += 7)
        for (int k = 0; k < 3; ++k) EXPECT_LT(skyRidgeElevation(kSkies[k].kind, float(x) / 4096), 20 * kPi / 180);
}

TEST(SkyRender, ResultDoesNotDependOnTheThreadCount) {
    for (SkyKind k : {SkyKind::Day, SkyKind::Sunrise, SkyKind::Night}) {
        SkyPanorama a = renderSky(k, 256, 128, 1), b = renderSky(k, 256, 128, 3);
        EXPECT_EQ(a.rgb, b.rgb);
    }
    Canvas a = paintKeyArt(true, 320, 180, 1), b = paintKeyArt(true, 320, 180, 4);
    EXPECT_EQ(a.px, b.px);
}

TEST(HdrWriter, RowsRoundTripThroughRunsAndLiterals) {
    // Runs longer than a packet, short repeats, literals longer than 128, and black.
    const int W = 700;
    std::vector<float> rgb(W * 2 * 3);
    for (int i = 0; i < W * 2; ++i) {
        // Pixels 0 to 299 are one long run, 300 to 599 a cycle of seven values, and the rest a
        // ramp broken by 2.0 at every third pixel. The second row starts at 700.
        float v = i < 300 ? 0.5f : (i < 600 ? float(i % 7) * 0.13f : (i % 3 == 0 ? 2.0f : float(i) * 0.001f));
        if (i > 1000 && i < 1020) v = 0;
        rgb[i * 3] = v, rgb[i * 3 + 1] = v * 0.8f, rgb[i * 3 + 2] = v * 1.2f;
    }
    std::vector<uint8_t> file = writeHdr(W, 2, rgb);
    Hdr h;
    std::string err;
    ASSERT_TRUE(decodeHdrStrict(file, h, err)) << err;
    ASSERT_EQ(h.width, W);
    for (int i = 0; i < W * 2; ++i) {
        uint8_t e[4];
        toRgbe(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], e);
        ASSERT_EQ(0, std::memcmp(e, &h.rgbe[i * 4], 4)) << "pixel " << i;
    }
}

TEST(HdrWriter, MantissasRoundToNearest) {
    struct Case {
        float in, out;
    };
    // 0.99999 would round to mantissa 256, which does not fit a byte, so it has to carry into the
    // next exponent. For zero and the negative input the tolerance is zero too, so they must come
    // back as exactly 0.
    const Case cases[] = {{1.0f, 1.0f}, {0.99999f, 1.0f}, {0.0f, 0.0f}, {-3.0f, 0.0f}, {3.0f, 3.0f}, {60000.0f, 60000.0f}};
    for (const Case& c : cases) {
        uint8_t e[4];
        toRgbe(c.in, c.in, c.in, e);
        float back = e[3] ? float(e[0]) * std::ldexp(1.0f, e[3] - 136) : 0.0f;
        EXPECT_NEAR(back, c.out, c.out / 256) << c.in;
    }
    // A value between two mantissa steps comes back within half a step.
    for (float v = 0.01f; v < 100; v *= 1.37f) {
        uint8_t e[4];
        toRgbe(v, v, v, e);
        float step = std::ldexp(1.0f, e[3] - 136);
        EXPECT_LE(std::fabs(float(e[0]) * step - v), step * 0.5f + 1e-9f) << v;
    }
}
