// Renderer start-up: the OpenGL context, the offscreen back buffer, the shaders and the fixed
// pipeline objects every pass uses.
#include <cfloat>
#include <string>

#include "gfx/gfx.h"
#include "platform/sdl/gl.h"
#include "platform/sdl/gl_program.h"
#include "platform/sdl/window.h"

namespace {

// The name serves twice in compileShader: as the ENTRY_ define and as the function that the
// generated main() calls. It must therefore match a function in the shader source. The slot is the
// Gfx member that receives the program, or 0 when compiling fails.
struct EntryPoint {
    const char* name;
    bool vertex;
    uint32_t Gfx::*slot;
};

// Compile order; the vertex layouts are made right after VSMain and VSUI.
const EntryPoint kEntries[20] = {
    {"VSMain", true, &Gfx::VSMain},     {"VSFull", true, &Gfx::VSFull},     {"VSPart", true, &Gfx::VSPart},
    {"VSUI", true, &Gfx::VSUI},         {"PSMain", false, &Gfx::PSMain},    {"PSShadow", false, &Gfx::PSShadow},
    {"PSSky", false, &Gfx::PSSky},      {"PSCloud", false, &Gfx::PSCloud},  {"PSFxaa", false, &Gfx::PSFxaa},
    {"PSPart", false, &Gfx::PSPart},    {"PSDown", false, &Gfx::PSDown},    {"PSUp", false, &Gfx::PSUp},
    {"PSTone", false, &Gfx::PSTone},    {"PSUI", false, &Gfx::PSUI},        {"PSUIImg", false, &Gfx::PSUIImg},
    {"PSPre", false, &Gfx::PSPre},      {"PSRT", false, &Gfx::PSRT},        {"PSRTBlur", false, &Gfx::PSRTBlur},
    {"PSSSR", false, &Gfx::PSSSR},      {"PSCopyZ", false, &Gfx::PSCopyZ},
};

// Here the slot is a function rather than a member pointer, because a member pointer cannot name
// one element of an array such as PSMainFixed[0][1]. The fixes are whole preprocessor lines, each
// ending in a newline, placed ahead of the shader source.
struct FixedCopy {
    const char* name;
    bool vertex;
    const char* fixes;
    uint32_t* (*slot)(Gfx&);
    bool plain = false;  // FIX_PLAIN too: without the procedural surfaces' code
};

// The copies of entry points with a uniform switch fixed at compile time; the plain copies of
// PSMain also leave out the procedural surfaces (FIX_PLAIN).
const FixedCopy kFixedCopies[] = {
    {"VSMain", true, "#define FIX_INST 0\n#define FIX_SKIN 0\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.VSMainFixed[0]; }},
    {"VSMain", true, "#define FIX_INST 1\n#define FIX_SKIN 0\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.VSMainFixed[1]; }},
    {"VSMain", true, "#define FIX_INST 0\n#define FIX_SKIN 1\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.VSMainFixed[2]; }},
    {"VSMain", true, "#define FIX_INST 1\n#define FIX_SKIN 0\n#define FIX_CARD 1\n",
     [](Gfx& g) { return &g.VSMainFixed[3]; }},
    {"VSMain", true, "#define FIX_INST 0\n#define FIX_DEPTH 1\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.VSDepthFixed[0]; }},
    {"VSMain", true, "#define FIX_INST 1\n#define FIX_DEPTH 1\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.VSDepthFixed[1]; }},
    {"PSMain", false, "#define FIX_OVERCAST 0\n#define FIX_SOFT 0\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.PSMainFixed[0][0]; }},
    {"PSMain", false, "#define FIX_OVERCAST 0\n#define FIX_SOFT 1\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.PSMainFixed[0][1]; }},
    {"PSMain", false, "#define FIX_OVERCAST 1\n#define FIX_SOFT 0\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.PSMainFixed[1][0]; }},
    {"PSMain", false, "#define FIX_OVERCAST 1\n#define FIX_SOFT 1\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.PSMainFixed[1][1]; }},
    {"PSMain", false, "#define FIX_OVERCAST 0\n#define FIX_SOFT 0\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.PSMainPlain[0][0]; }, true},
    {"PSMain", false, "#define FIX_OVERCAST 0\n#define FIX_SOFT 1\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.PSMainPlain[0][1]; }, true},
    {"PSMain", false, "#define FIX_OVERCAST 1\n#define FIX_SOFT 0\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.PSMainPlain[1][0]; }, true},
    {"PSMain", false, "#define FIX_OVERCAST 1\n#define FIX_SOFT 1\n#define FIX_CARD 0\n",
     [](Gfx& g) { return &g.PSMainPlain[1][1]; }, true},
    {"PSMain", false, "#define FIX_OVERCAST 0\n#define FIX_SOFT 0\n#define FIX_CARD 1\n",
     [](Gfx& g) { return &g.PSMainCard[0][0]; }},
    {"PSMain", false, "#define FIX_OVERCAST 0\n#define FIX_SOFT 1\n#define FIX_CARD 1\n",
     [](Gfx& g) { return &g.PSMainCard[0][1]; }},
    {"PSMain", false, "#define FIX_OVERCAST 1\n#define FIX_SOFT 0\n#define FIX_CARD 1\n",
     [](Gfx& g) { return &g.PSMainCard[1][0]; }},
    {"PSMain", false, "#define FIX_OVERCAST 1\n#define FIX_SOFT 1\n#define FIX_CARD 1\n",
     [](Gfx& g) { return &g.PSMainCard[1][1]; }},
    {"PSShadow", false, "#define FIX_CARD 0\n", [](Gfx& g) { return &g.PSShadowFixed[0]; }},
    {"PSShadow", false, "#define FIX_CARD 1\n", [](Gfx& g) { return &g.PSShadowFixed[1]; }},
    {"PSCardBake", false, "#define FIX_CARD 0\n", [](Gfx& g) { return &g.PSCardBake; }},
    {"PSSky", false, "#define FIX_OVERCAST 0\n", [](Gfx& g) { return &g.PSSkyFixed[0]; }},
    {"PSSky", false, "#define FIX_OVERCAST 1\n", [](Gfx& g) { return &g.PSSkyFixed[1]; }},
    {"PSCloud", false, "#define FIX_OVERCAST 0\n", [](Gfx& g) { return &g.PSCloudFixed[0]; }},
    {"PSCloud", false, "#define FIX_OVERCAST 1\n", [](Gfx& g) { return &g.PSCloudFixed[1]; }},
    {"PSTone", false, "#define FIX_MBLUR 0\n", [](Gfx& g) { return &g.PSToneFixed[0]; }},
    {"PSTone", false, "#define FIX_MBLUR 1\n", [](Gfx& g) { return &g.PSToneFixed[1]; }},
};

// One interleaved vertex whose attributes cover 52 bytes: floats at 0, 12 and 24, four bytes at
// 32, four floats at 36. All five read from binding 0, so a draw attaches one buffer and gives the
// stride there. Offsets must follow any change to the mesh vertex.
void makeMeshLayout(GLuint& vao) {
    glCreateVertexArrays(1, &vao);
    glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribFormat(vao, 1, 3, GL_FLOAT, GL_FALSE, 12);
    glVertexArrayAttribFormat(vao, 2, 2, GL_FLOAT, GL_FALSE, 24);
    glVertexArrayAttribIFormat(vao, 3, 4, GL_UNSIGNED_BYTE, 32);
    glVertexArrayAttribFormat(vao, 4, 4, GL_FLOAT, GL_FALSE, 36);
    for (GLuint a = 0; a < 5; ++a) {
        glEnableVertexArrayAttrib(vao, a);
        glVertexArrayAttribBinding(vao, a, 0);
    }
}

// The mesh vertex with only its position read, for the position-only depth draws.
void makeDepthLayout(GLuint& vao) {
    glCreateVertexArrays(1, &vao);
    glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
    glEnableVertexArrayAttrib(vao, 0);
    glVertexArrayAttribBinding(vao, 0, 0);
}

// Two, two and four floats, 32 bytes in all, read from binding 0. init attaches the UI vertex
// buffer to that binding once, with the size of UiVertex as its stride.
void makeUiLayout(GLuint& vao) {
    glCreateVertexArrays(1, &vao);
    glVertexArrayAttribFormat(vao, 0, 2, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribFormat(vao, 1, 2, GL_FLOAT, GL_FALSE, 8);
    glVertexArrayAttribFormat(vao, 2, 4, GL_FLOAT, GL_FALSE, 16);
    for (GLuint a = 0; a < 3; ++a) {
        glEnableVertexArrayAttrib(vao, a);
        glVertexArrayAttribBinding(vao, a, 0);
    }
}

void setWrap(GLuint sampler, GLint mode) {
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) glSamplerParameteri(sampler, wrap, mode);
}

// The storage is immutable, so its size is fixed for good. The dynamic flag is what permits later
// glNamedBufferSubData calls such as the one in setPost; the contents are undefined until the
// first one.
GLuint makeBuffer(GLsizeiptr bytes) {
    GLuint b = 0;
    glCreateBuffers(1, &b);
    glNamedBufferStorage(b, bytes, nullptr, GL_DYNAMIC_STORAGE_BIT);
    return b;
}

// The offscreen swap-chain image: sRGB storage with a plain RGBA8 view of the same bytes.
bool createSwapChainImage(SwapChain& sc, int w, int h) {
    sc.width = w;
    sc.height = h;
    glCreateTextures(GL_TEXTURE_2D, 1, &sc.srgb);
    // Immutable storage is required here, because glTextureView accepts nothing else as its
    // source.
    glTextureStorage2D(sc.srgb, 1, GL_SRGB8_ALPHA8, w, h);
    // glGenTextures only reserves a name. glCreateTextures would give it a target at once, and
    // glTextureView rejects a name that already has one.
    glGenTextures(1, &sc.rgbaView);
    glTextureView(sc.rgbaView, GL_TEXTURE_2D, sc.srgb, GL_RGBA8, 0, 1, 0, 1);
    glCreateFramebuffers(1, &sc.readFbo);
    // Reading through the RGBA8 view delivers the stored bytes as they are, with no conversion
    // from sRGB to linear on the way.
    glNamedFramebufferTexture(sc.readFbo, GL_COLOR_ATTACHMENT0, sc.rgbaView, 0);
    glNamedFramebufferReadBuffer(sc.readFbo, GL_COLOR_ATTACHMENT0);
    return glCheckNamedFramebufferStatus(sc.readFbo, GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

// The view and the sRGB texture share one storage, which GL frees only once both are deleted.
// Resetting the struct keeps stale names from being deleted again later.
void releaseSwapChainImage(SwapChain& sc) {
    glDeleteFramebuffers(1, &sc.readFbo);
    glDeleteTextures(1, &sc.rgbaView);
    glDeleteTextures(1, &sc.srgb);
    sc = SwapChain{};
}

// Immutable storage cannot change size, so the image is made anew. Texture and framebuffer names
// copied from sc before the call are no longer valid; the result is false if the new framebuffer
// is incomplete.
bool resizeSwapChainImage(SwapChain& sc, int w, int h) {
    releaseSwapChainImage(sc);
    return createSwapChainImage(sc, w, h);
}

uint32_t compileShader(const std::string& source, const char* entry, bool vertex, std::string& error,
                       const char* fixes) {
    std::string prelude = std::string("#version 450 core\n#define ENTRY_") + entry + " 1\n#define " +
                          (vertex ? "STAGE_VERTEX" : "STAGE_FRAGMENT") + " 1\n" + fixes + "#line 1\n";
    std::string tail = std::string("\nvoid main() { ") + entry + "(); }\n";
    const char* parts[3] = {prelude.c_str(), source.c_str(), tail.c_str()};
    return plat::compileProgram(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, parts, true, entry, error,
                                "compile failed");
}

// Carries on past a failing entry point so that one run gathers every message. Success means that
// error did not grow, so text already in it on entry does not count as a failure.
bool Gfx::compileShaders(const std::string& source, std::string& error) {
    size_t before = error.size();
    for (const EntryPoint& e : kEntries) {
        this->*e.slot = compileShader(source, e.name, e.vertex, error);
        if (this->*e.slot == 0) continue;
        // A layout is made only once its vertex shader has compiled, and only if there is none
        // yet, so compiling again keeps the existing vertex arrays and the buffers attached to
        // them.
        if (e.slot == &Gfx::VSMain && !meshLayout) makeMeshLayout(meshLayout);
        if (e.slot == &Gfx::VSMain && !depthLayout) makeDepthLayout(depthLayout);
        if (e.slot == &Gfx::VSUI && !uiLayout) makeUiLayout(uiLayout);
    }
    // Turns the constant into an unsigned GLSL literal. Only copies marked plain receive this
    // line, added after their own fixes.
    const std::string plain = "#define FIX_PLAIN " + std::to_string(kProceduralSurfaces) + "u\n";
    for (const FixedCopy& c : kFixedCopies)
        *c.slot(*this) =
            compileShader(source, c.name, c.vertex, error, (std::string(c.fixes) + (c.plain ? plain : "")).c_str());
    return error.size() == before;
}

// One pipeline object serves all draws, with its stages swapped here. A program made current with
// glUseProgram would take precedence over it, so none may be active when these stages are to run.
void Gfx::bindStages(uint32_t vs, uint32_t ps) {
    glBindProgramPipeline(pipeline);
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vs);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, ps);
}

// Replaces the whole block, so all eight values must be given each time. The buffer stays on
// uniform binding 3 from init, and GL's command order lets draws already issued keep their earlier
// values.
void Gfx::setPost(float a0, float a1, float a2, float a3, float b0, float b1, float b2, float b3) {
    PostConstants p;
    p.postA = {a0, a1, a2, a3};
    p.postB = {b0, b1, b2, b3};
    glNamedBufferSubData(Post, 0, sizeof p, &p);
}

// Meaningful only after init, whose last step creates latencyWait. If glFenceSync fails it returns
// null, and the second text is chosen.
const char* Gfx::startLogLine() const {
    return latencyWait ? "gfx ok (paced swap chain)" : "gfx ok (no frame latency object)";
}

// The order matters: the context comes before any other GL call, the shaders before the UI buffer
// because compiling them creates uiLayout, and the size-dependent targets near the end. On failure
// it returns false with the reason in error.
bool Gfx::init(plat::Window* window, std::string& error) {
    // Device: the window's GL 4.5 core context.
    hwnd = window;
    std::string why;
    context = plat::createGlContext(window, why);
    if (!context) {
        error = why;
        return false;
    }
    // The version arrives as major times ten plus minor, so 43 is reported as OpenGL 4.3. The
    // glCreate and glNamed calls throughout, and glClipControl, need 4.5.
    if (int version = epoxy_gl_version(); version < 45) {
        context = nullptr;
        error = "the driver offers OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10);
        return false;
    }
    // Clip space, window origin, texture rows and depth as the passes are written for.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CCW);
    // Rows are tightly packed in both directions. With GL's default alignment of 4, a
    // one-byte-per-pixel row of 5 pixels would be taken as 8 bytes long.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // Client size, at least 1 x 1.
    plat::clientSize(window, clientW, clientH);
    // A window can report a zero size, for example while minimised, and glTextureStorage2D refuses
    // a dimension of 0.
    if (clientW < 1) clientW = 1;
    if (clientH < 1) clientH = 1;

    // The swap chain's offscreen image.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The loop above empties the error queue first, so an error seen here was raised while
    // creating the image.
    if (!createSwapChainImage(swapChain, clientW, clientH) || glGetError() != GL_NO_ERROR) {
        error = "swap chain failed";
        return false;
    }
    // Presents without vertical sync tear: at once where the driver swaps so, else adaptive
    // (in step with the display unless a frame is late).
    if (plat::setSwapInterval(0)) {
        tearInterval = swapInterval = 0;
    } else if (plat::setSwapInterval(-1)) {
        tearInterval = swapInterval = -1;
    } else {
        // The driver accepted neither interval, so both interval members keep the values they had.
        tearingAllowed = 0;
    }

    // Shaders; every failing entry point is reported.
    if (!compileShaders(kShaderSource, error)) return false;
    glCreateProgramPipelines(1, &pipeline);
    // Has no attributes. The core profile refuses to draw without a bound vertex array, even when
    // the vertex shader fetches nothing.
    glCreateVertexArrays(1, &emptyLayout);

    // Buffers, samplers, states.
    Frame = makeBuffer(sizeof(FrameConstants));
    Draw = makeBuffer(sizeof(DrawConstants));
    PassCB = makeBuffer(sizeof(PassConstants));
    Post = makeBuffer(sizeof(PostConstants));
    // These indexed bindings belong to the context, not to a program, so they survive each shader
    // switch; afterwards only the buffers' contents need updating.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, Frame);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, Draw);
    glBindBufferBase(GL_UNIFORM_BUFFER, 2, PassCB);
    glBindBufferBase(GL_UNIFORM_BUFFER, 3, Post);
    uiVertexBuffer = makeBuffer(GLsizeiptr(uiVertexCapacity) * GLsizeiptr(sizeof(UiVertex)));
    // Relies on uiLayout, which exists by now because compileShaders returned true only after VSUI
    // compiled.
    glVertexArrayVertexBuffer(uiLayout, 0, uiVertexBuffer, 0, sizeof(UiVertex));

    glCreateSamplers(1, &sLin);
    glSamplerParameteri(sLin, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(sLin, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Must be set before the test below, which leaves anisotropic filtering off on a software
    // rasteriser, where the extra samples cost processor time.
    softwareGL = plat::softwareRasteriser() ? 1 : 0;
    if (!softwareGL && (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                                  epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")))
        glSamplerParameterf(sLin, GL_TEXTURE_MAX_ANISOTROPY_EXT, 8.0f);
    setWrap(sLin, GL_REPEAT);
    glSamplerParameterf(sLin, GL_TEXTURE_MIN_LOD, 0.0f);
    glSamplerParameterf(sLin, GL_TEXTURE_MAX_LOD, FLT_MAX);

    // sLin's filtering without anisotropy, for the units only ever read at an explicit level
    // (sky image, cloud volume). Direct3D ignores anisotropy there; Mesa's llvmpipe does not,
    // and pays for it in proportion to how fast the coordinates change across the screen.
    glCreateSamplers(1, &sLinLod);
    glSamplerParameteri(sLinLod, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(sLinLod, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    setWrap(sLinLod, GL_REPEAT);
    glSamplerParameterf(sLinLod, GL_TEXTURE_MIN_LOD, 0.0f);
    glSamplerParameterf(sLinLod, GL_TEXTURE_MAX_LOD, FLT_MAX);

    glCreateSamplers(1, &sShadow);
    glSamplerParameteri(sShadow, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glSamplerParameteri(sShadow, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    setWrap(sShadow, GL_CLAMP_TO_BORDER);
    // Lookups outside the shadow map read depth 1, the farthest. The comparison below then passes
    // for any reference up to 1, so surfaces beyond the map count as lit.
    const float border[4] = {1, 0, 0, 0};
    glSamplerParameterfv(sShadow, GL_TEXTURE_BORDER_COLOR, border);
    glSamplerParameteri(sShadow, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(sShadow, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

    glCreateSamplers(1, &sClamp);
    glSamplerParameteri(sClamp, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(sClamp, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Keeps filtering at one edge of an image from blending in texels of the opposite edge, as
    // repeating would.
    setWrap(sClamp, GL_CLAMP_TO_EDGE);

    rsSolid = {1, 1, 1, 0, 0, 0};
    rsTwoSided = {0, 1, 1, 0, 0, 0};
    rsShadow = {0, 0, 0, 600.0f, 0.01f, 2.2f};
    rsFullscreen = {0, 1, 0, 0, 0, 0};
    // GL_GEQUAL lets larger depths win, so in these targets nearer means greater and a clear has
    // to start at the low end. dsShadow runs the other way, in line with sShadow's GL_LEQUAL
    // comparison; mixing the two conventions would reject the visible surfaces.
    dsWrite = {1, GL_GEQUAL, 1};
    dsRead = {1, GL_GEQUAL, 0};
    dsReadBlend = {1, GL_GEQUAL, 0};
    dsShadow = {1, GL_LEQUAL, 1};
    dsOff = {0, GL_ALWAYS, 0};
    // Passes only fragments whose depth matches the stored one exactly, so the same geometry must
    // have laid down its depth first, with identical position arithmetic.
    dsEqual = {1, GL_EQUAL, 0};
    bsOpaque = {0, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
    // Colour 0.8 at alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5. Alpha uses GL_ONE for its source,
    // so coverage builds up: 0.25 over 0.5 gives 0.625.
    bsAlpha = {1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    // Expects colour already multiplied by alpha: the same example passes 0.2 instead of 0.8 and
    // also ends at 0.5. Feeding it plain colour would come out too bright.
    bsPremul = {1, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    bsAdd = {1, GL_ONE, GL_ONE, GL_ONE, GL_ONE};

    // GL reads alpha 1 from a missing texture; passes that bind "none" bind this instead.
    const uint8_t zero[4] = {0, 0, 0, 0};
    glCreateTextures(GL_TEXTURE_2D, 1, &noTexture);
    glTextureStorage2D(noTexture, 1, GL_RGBA8, 1, 1);
    glTextureSubImage2D(noTexture, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, zero);

    // Glyph atlas, then the size-dependent targets.
    buildFontAtlas();
    resize();
    // The frame latency is paced by a fence per presented frame; the first marks the start-up.
    latencyWait = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    return true;
}
