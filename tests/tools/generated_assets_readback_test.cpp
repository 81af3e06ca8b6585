// The generated files read back through the game's own readers, as start-up reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/hdr.h"
#include "app/assets.h"
#include "gfx/glb_loader.h"
#include "gfx/sky_image.h"
#include "platform/files.h"

namespace {

// An unreadable file is recorded as a failure but does not stop the test: the caller still gets
// the string and hands it to its decoder, so a second failure may follow from the same cause.
std::string assetBytes(const char* name) {
    std::string bytes;
    EXPECT_TRUE(plat::readFile(std::string(KV_ASSET_DIR) + "/" + name, bytes)) << name;
    return bytes;
}

// Names must match exactly, case included; a name held by several nodes passes just the same.
bool hasNode(const GModel& m, const std::string& name) {
    for (const GNode& n : m.nodes)
        if (n.name == name) return true;
    return false;
}

// Returns a value, so it has to use EXPECT: gtest's ASSERT macros compile only in functions
// returning void. After a failed load the test goes on with whatever the model holds, and the name
// checks then fail too.
GModel loadModel(const char* name) {
    std::string bytes = assetBytes(name);
    GModel model;
    std::string err;
    EXPECT_TRUE(loadGlbData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), model, err)) << name << err;
    return model;
}

TEST(GeneratedAssets, ModelsLoadWithEveryNameStartUpRequires) {
    GModel summit = loadModel("summit.glb");
    std::vector<std::string> required = {"VectorBase", "VectorShell", "VectorLight", "HelixFrame", "HelixSkin",
                                         "HelixLight", "Sward0", "Sward1", "Sward2", "Fir", "Cedar", "Birch",
                                         "FirTips", "CedarTips", "BirchTips", "Outcrop"};
    // Adds Fan0 to Fan9, one node for each digit.
    for (int i = 0; i < 10; ++i) required.push_back("Fan" + std::to_string(i));
    for (const std::string& name : required) EXPECT_TRUE(hasNode(summit, name)) << name;

    GModel bike = loadModel("dazo-summit.glb");
    for (const char* name : {"Bike", "Steer", "Rider", "DazoTFT"}) EXPECT_TRUE(hasNode(bike, name)) << name;
    EXPECT_FALSE(bike.skins.empty());

    GModel winter = loadModel("winter.glb");
    EXPECT_FALSE(winter.nodes.empty());
}

TEST(GeneratedAssets, SkiesDecodeAndShowTheirSunAndRidge) {
    float sunHeight[3] = {};
    const char* names[3] = {"alps_field_4k.hdr", "spruit_sunrise_4k.hdr", "shanghai_bund_4k.hdr"};
    for (int i = 0; i < 3; ++i) {
        int w = 0, h = 0;
        std::vector<float> rgb;
        ASSERT_TRUE(decodeHdr(assetBytes(names[i]), w, h, rgb)) << names[i];
        EXPECT_EQ(w, 4096);
        EXPECT_EQ(h, 2048);
        SkyImage sky;
        std::string err;
        ASSERT_TRUE(processSky(w, h, rgb, 0.0f, sky, err)) << err;
        // A full mip chain from 4096 wide: twelve halvings reach 1, which makes 13 levels with the
        // first.
        EXPECT_EQ(sky.skyMips, 13);
        sunHeight[i] = sky.sunDir.y;
        // Open sky above the ridge and terrain below it: the mask holds both.
        size_t sky1 = 0, ground0 = 0;
        // Starts at the fourth value of a texel and steps by whole texels (3, 391, 779), so it
        // reads nothing but the mask. Taking one texel in 97 keeps the scan short, and as 97
        // shares no factor with a power-of-two row, the samples shift columns from row to row.
        // Mask values between 0 and 1 count for neither side.
        for (size_t t = 3; t < sky.skyTexels.size(); t += 4 * 97) {
            if (sky.skyTexels[t] == 0x3C00) ++sky1;  // half 1.0
            if (sky.skyTexels[t] == 0) ++ground0;
        }
        EXPECT_GT(sky1, 1000u) << names[i];
        EXPECT_GT(ground0, 1000u) << names[i];
    }
    // Needs both heights from the loop, hence the ASSERTs there: a sky that fails to decode ends
    // the test before this compares a height left at 0.
    EXPECT_GT(sunHeight[0], sunHeight[1]);  // the day's sun stands higher than the sunrise's
}

TEST(GeneratedAssets, PicturesDecodeAtTheirSizes) {
    struct Case {
        const char* name;
        int w, h;
    } cases[] = {{"keyart_day.jpg", 1920, 1080}, {"keyart_night.jpg", 1920, 1080}, {"logo.png", 800, 207}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        // A picture that fails to decode ends the test, while a wrong size is noted and the next
        // picture still checked.
        ASSERT_TRUE(decodeImage(assetBytes(c.name), px, w, h)) << c.name;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

}  // namespace
