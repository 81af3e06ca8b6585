// The sky panorama and the cloud noise volume on the GPU. In GL a texture is its own view, so
// skyView and cloudView name the same objects as skyTexture and cloudVolume.
#include <string>
#include <vector>

#include "gfx/cloud_volume.h"
#include "gfx/gfx.h"
#include "gfx/sky_image.h"
#include "platform/sdl/gl.h"

// Nothing on the GPU is touched until the read has succeeded, so a panorama that cannot be read
// leaves the present sky in place. The error text comes from whichever step failed.
bool Gfx::loadSky(const std::string& path, std::string& error) {
    SkyImage sky;
    return readSky(path, hdriYaw, sky, error) && uploadSky(sky, error);
}

bool Gfx::uploadSky(const SkyImage& sky, std::string& error) {
    if (skyTexture) glDeleteTextures(1, &skyTexture);
    skyTexture = skyView = 0;
    // Drains errors left by earlier GL calls, so that the check below answers only for this
    // texture's creation and storage.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint tex = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &tex);
    glTextureStorage2D(tex, sky.skyMips, GL_RGBA16F, sky.width, sky.height);
    if (!tex || glGetError() != GL_NO_ERROR) {
        if (tex) glDeleteTextures(1, &tex);
        error = "sky texture failed";
        return false;
    }
    // A texel is four halves, 8 bytes, so each row is already a multiple of 8 and the rows follow
    // one another without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTextureSubImage2D(tex, 0, 0, 0, sky.width, sky.height, GL_RGBA, GL_HALF_FLOAT, sky.skyTexels.data());
    glGenerateTextureMipmap(tex);
    skyTexture = skyView = tex;
    skyMips = sky.skyMips;
    sunDir = sky.sunDir;
    sunColor = sky.sunColor;
    for (int i = 0; i < 9; ++i) sh[i] = sky.sh[i];
    envIntensity = sky.envIntensity;
    return true;
}

void Gfx::growClouds() { uploadClouds(growCloudVolume(cloudThreadCount())); }

void Gfx::uploadClouds(const CloudVolume& volume) {
    cloudStats = volume.cloudStats;
    if (cloudVolume) glDeleteTextures(1, &cloudVolume);
    cloudVolume = cloudView = 0;
    GLuint tex = 0;
    glCreateTextures(GL_TEXTURE_3D, 1, &tex);
    // cloudVolume stays 0 here, and cloudPass then skips the clouds.
    if (!tex) return;
    glTextureStorage3D(tex, 1, GL_R8, kCloudN, kCloudN, kCloudN);
    // One byte per voxel and no padding: the unpack state is global and may still hold another
    // upload's layout.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    glTextureSubImage3D(tex, 0, 0, 0, 0, kCloudN, kCloudN, kCloudN, GL_RED, GL_UNSIGNED_BYTE,
                        volume.voxels.data());
    cloudVolume = cloudView = tex;
}
