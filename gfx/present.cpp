// End of frame: the 2-D layer over the back buffer, an optional screenshot, the copy to the
// window and the buffer swap.
#include <algorithm>

#include "app/startup_log.h"
#include "gfx/bmp.h"
#include "gfx/gfx.h"
#include "platform/files.h"
#include "platform/sdl/gl.h"
#include "platform/sdl/window.h"

namespace {

void bindUiTexture(const Gfx& g, int image) {
    bool picture = image >= 0 && image < int(g.uiImages.size());
    glBindTextureUnit(0, picture ? g.uiImages[size_t(image)].view : g.atlasView);
    glUseProgramStages(g.pipeline, GL_FRAGMENT_SHADER_BIT, picture ? g.PSUIImg : g.PSUI);
}

void drawUiLayer(Gfx& g) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.backBufferView);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glViewport(0, 0, g.clientW, g.clientH);
    glDepthRangef(0.0f, 1.0f);
    applyBlend(g.bsPremul);
    applyDepth(g.dsOff);
    applyRaster(g.rsFullscreen);
    glBindVertexArray(g.uiLayout);
    g.bindStages(g.VSUI, g.PSUI);

    g.setPost(1.0f / float(g.clientW), 1.0f / float(g.clientH), 0, 0, 0, 0, 0, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, g.Post);

    // GL samplers belong to texture units: the UI reads only unit 0, with sClamp.
    glBindTextureUnit(0, g.atlasView);
    glBindSampler(0, g.sClamp);

    size_t count = std::min(g.uiVerts.size(), size_t(uiVertexCapacity));
    glInvalidateBufferData(g.uiVertexBuffer);  // last frame's vertices are not needed again
    glNamedBufferSubData(g.uiVertexBuffer, 0, GLsizeiptr(count * sizeof(UiVertex)), g.uiVerts.data());

    size_t drawn = 0;
    int image = -1;
    for (const UiBatch& m : g.uiBatches) {
        size_t end = std::min(size_t(m.start), count);
        if (end > drawn) {
            bindUiTexture(g, image);
            glDrawArrays(GL_TRIANGLES, GLint(drawn), GLsizei(end - drawn));
            drawn = end;
        }
        image = m.image;
    }
    if (count > drawn) {
        bindUiTexture(g, image);
        glDrawArrays(GL_TRIANGLES, GLint(drawn), GLsizei(count - drawn));
    }
    glBindSampler(0, 0);
    glDisable(GL_FRAMEBUFFER_SRGB);
}

// The developer runs name files in folders nobody made yet ("build/", a shot folder): the
// folder is made here, and a file that still cannot be written is said in the log.
bool saveScreenshot(const Gfx& g, const std::string& path) {
    int w = g.swapChain.width, h = g.swapChain.height;
    if (!g.swapChain.rgbaView || w <= 0 || h <= 0) return false;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTextureImage(g.swapChain.rgbaView, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(pixels.size()), pixels.data());
    std::string err;
    size_t slash = path.rfind('/');
    bool written = (slash == std::string::npos || slash == 0 || plat::makeFolders(path.substr(0, slash), err)) &&
                   plat::writeFileAtomic(path, encodeBmp(pixels.data(), w, h, size_t(w) * 4), err);
    if (!written) startupLog(("Screenshot not saved: " + err).c_str());
    return written;
}

}  // namespace

bool Gfx::present(const std::string& path) {
    if (!context) {
        uiVerts.clear();
        uiBatches.clear();
        return path.empty();
    }
    if (!uiVerts.empty()) drawUiLayer(*this);
    uiVerts.clear();
    uiBatches.clear();

    bool saved = path.empty() || saveScreenshot(*this, path);

    // The window shows the image upside down from its memory order: copy it flipped, as raw
    // bytes (no sRGB conversion on the way).
    int ww = 1, wh = 1;
    plat::clientSize(hwnd, ww, wh);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitNamedFramebuffer(swapChain.readFbo, 0, 0, 0, swapChain.width, swapChain.height, 0, wh, ww, 0,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);

    int interval = swapIntervalFor(settings.vsync != 0, tearingAllowed != 0, tearInterval);
    if (interval != swapInterval) {
        plat::setSwapInterval(interval);
        swapInterval = interval;
    }
    plat::swapWindow(hwnd);
    occluded = plat::windowOccluded(hwnd) ? 1 : 0;

    // The next frame waits for this one: the GPU never runs more than a frame behind.
    releaseFrameFence();
    latencyWait = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    return saved;
}

void Gfx::waitFrameLatency(int timeoutMs) {
    if (!latencyWait) return;
    glClientWaitSync(static_cast<GLsync>(latencyWait), GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(timeoutMs) * 1000000u);
    releaseFrameFence();
}

void Gfx::releaseFrameFence() {
    if (latencyWait) glDeleteSync(static_cast<GLsync>(latencyWait));
    latencyWait = nullptr;
}

int swapIntervalFor(bool vsync, bool tearingAllowed, int tearInterval) {
    if (vsync || !tearingAllowed) return 1;
    return tearInterval;
}
