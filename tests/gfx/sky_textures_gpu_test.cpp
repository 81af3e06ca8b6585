/*
 * Checks the sky, cloud, picture and model loaders of a Gfx with a live GL context, mainly that a
 * failed load reports its error and leaves the Gfx as it was. The Gfx comes from sharedGfx, so the
 * tests record its values first and compare afterwards instead of assuming a fresh state.
 */
#include <string>

#include "gfx/gfx.h"
#include "gfx/glb_loader.h"
#include "gfx/image_texture.h"
#include "gfx/sky_image.h"
#include "gpu_fixture.h"
#include "platform/sdl/gl.h"

// This binary embeds no assets, so every embedded file reads as absent.
TEST(GfxSkyTextures, AMissingSkyChangesNothing) {
    Gfx& g = sharedGfx();
    Vec3 sun = g.sunDir;
    uint32_t tex = g.skyTexture;
    std::string error;
    EXPECT_FALSE(g.loadSky("/opt/game/assets/alps_field_4k.hdr", error));
    EXPECT_EQ(error, kSkyReadError);
    EXPECT_EQ(g.skyTexture, tex);
    EXPECT_EQ(g.sunDir.y, sun.y);
}

TEST(GfxSkyTextures, TheCloudVolumeIsUploadedWithItsStatistics) {
    Gfx& g = sharedGfx();
    g.growClouds();
    ASSERT_NE(g.cloudVolume, 0u);
    EXPECT_EQ(g.cloudView, g.cloudVolume);
    GLint w = 0, h = 0, d = 0, format = 0;
    glGetTextureLevelParameteriv(g.cloudVolume, 0, GL_TEXTURE_WIDTH, &w);
    glGetTextureLevelParameteriv(g.cloudVolume, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTextureLevelParameteriv(g.cloudVolume, 0, GL_TEXTURE_DEPTH, &d);
    glGetTextureLevelParameteriv(g.cloudVolume, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    EXPECT_EQ(d, 128);
    EXPECT_EQ(format, GL_R8);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with this prefix.
    EXPECT_EQ(g.cloudStats.rfind("noise mean ", 0), 0u) << g.cloudStats;
}

TEST(GfxSkyTextures, MissingPicturesAndModelsFailCleanly) {
    Gfx& g = sharedGfx();
    size_t images = g.uiImages.size();
    // Failure is signalled by the index -1, and no empty entry may be left in uiImages.
    EXPECT_EQ(loadImageTexture(g, "assets/keyart_day.jpg"), -1);
    EXPECT_EQ(g.uiImages.size(), images);
    GModel model;
    std::string err;
    EXPECT_FALSE(loadGlb("assets\\summit.glb", model, err));
    EXPECT_EQ(err, kNotGlbError);
}
