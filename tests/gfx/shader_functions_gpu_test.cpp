// The pure functions of the shader source, evaluated on the GPU in a 4 x 4 full-screen pass and
// checked against the same formulas on the CPU.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/records/shader_interface.h"
#include "gpu_fixture.h"
#include "platform/sdl/gl.h"

namespace {
// Test entries are appended to the renderer's shader source, drawn over a small float texture and
// read back, so each texel carries up to four results to compare with C++ twins of the formulas or
// with values worked out by hand. A failed compile yields an empty vector and an error text, so
// the tests check the size before they index. The sky test also fills the shared Frame buffer
// before it draws and clears it afterwards. The shader text repeats kSize as a literal 4, so the
// two have to change together.
constexpr int kSize = 4;

// Rounds down like the shader's fract, so -0.25 gives 0.75; std::fmod would keep the sign.
float fract(float x) { return x - std::floor(x); }
float mixf(float a, float b, float t) { return a + (b - a) * t; }

float hash12(float px, float py) {
    float qx = fract(px * 0.1031f), qy = fract(py * 0.1031f), qz = fract(px * 0.1031f);
    // The sum needs all three components as they were, so it is finished before any of them is
    // changed.
    float d = qx * (qy + 33.33f) + qy * (qz + 33.33f) + qz * (qx + 33.33f);
    qx += d;
    qy += d;
    qz += d;
    return fract((qx + qy) * qz);
}

float noise2(float px, float py) {
    float ix = std::floor(px), iy = std::floor(py);
    float fx = fract(px), fy = fract(py);
    // The weight 3t^2 - 2t^3 is flat at 0 and 1, so neighbouring cells join without a crease; t =
    // 0.25 gives 0.15625.
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    float a = hash12(ix, iy), b = hash12(ix + 1, iy), c = hash12(ix, iy + 1), d = hash12(ix + 1, iy + 1);
    return mixf(mixf(a, b, fx), mixf(c, d, fx), fy);
}

// Red channel of the fitted ACES curve for the colour (e, 0.5 e, 0.1 e).
float acesRed(float e) {
    // Each row of in, and the red row in out, sums to 1, so greys stay grey through both matrices.
    const float in[3][3] = {{0.59719f, 0.35458f, 0.04823f}, {0.07600f, 0.90834f, 0.01566f}, {0.02840f, 0.13383f, 0.83777f}};
    const float out[3] = {1.60475f, -0.53108f, -0.07367f};
    float c[3] = {e, 0.5f * e, 0.1f * e}, f[3];
    for (int i = 0; i < 3; ++i) {
        float v = in[i][0] * c[0] + in[i][1] * c[1] + in[i][2] * c[2];
        f[i] = (v * (v + 0.0245786f) - 0.000090537f) / (v * (0.983729f * v + 0.4329510f) + 0.238081f);
    }
    // Black comes out of the fraction slightly negative, about -0.0004, and very bright input
    // tends to 1 / 0.983729, just above 1; the clamp handles both ends.
    return std::clamp(out[0] * f[0] + out[1] * f[1] + out[2] * f[2], 0.0f, 1.0f);
}

float envScale(float nv, float r) {
    float rx = -r + 1.0f, ry = -0.0275f * r + 0.0425f, rz = -0.572f * r + 1.04f;
    // For nv = 1 and r = 0 the power is about 0.0016, a004 about 0.044 and the result about 0.994.
    float a004 = std::min(rx * rx, std::exp2(-9.28f * nv)) * rx + ry;
    return -1.04f * a004 + rz;
}

const char* kTestEntry = R"(
#ifdef ENTRY_TestShaderFunctions
void TestShaderFunctions() {
    vec2 px = floor(gl_FragCoord.xy);
    float e = exp2(px.x + 4.0 * px.y - 6.0);
    outColor = vec4(hash12(px * 1.7 + 0.3), noise2(px * 0.37 + 0.11), acesFitted(vec3(e, 0.5 * e, 0.1 * e)).r,
                    envBRDF((px.x + 0.5) / 4.0, (px.y + 0.5) / 4.0).x);
}
#endif

#ifdef ENTRY_TestSkyLight
void TestSkyLight() {
    int x = int(gl_FragCoord.x);
    if (x == 0) outColor = vec4(shSky(vec3(0.0, 1.0, 0.0)), 1.0);
    else if (x == 1) outColor = vec4(foldReflection(vec3(0.3, -0.5, 0.1)), foldReflection(vec3(0.0, -0.04, 1.0)).y);
    else if (x == 2) outColor = vec4(smoothstepAny(1.0, 0.6, 0.8), smoothstepAny(1.0, 0.6, 0.5), smoothstepAny(1.0, 0.6, 1.2), 0.0);
    else outColor = vec4(shIrr(vec3(0.0, -1.0, 0.0)), 1.0);
}
#endif
)";

// Draws the test entry into a small float target and returns its RGBA texels, row by row.
std::vector<float> evaluate(Gfx& g, const std::string& entry, std::string& error) {
    std::vector<float> texels;
    // The entry goes last because GLSL needs functions declared before they are called.
    GLuint prog = compileShader(std::string(kShaderSource) + kTestEntry, entry.c_str(), false, error);
    if (!prog) return texels;
    GLuint tex = 0, fbo = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &tex);
    // Float texels keep negative values such as the -0.04 of the fold check, which a normalised
    // format would clamp.
    glTextureStorage2D(tex, 1, GL_RGBA32F, kSize, kSize);
    glCreateFramebuffers(1, &fbo);
    glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, tex, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kSize, kSize);
    // The renderer is shared, so state left by earlier drawing could drop fragments or blend them
    // with the texture's undefined contents.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    g.bindStages(g.VSFull, prog);
    // A core profile refuses to draw without a bound vertex array, even when no attributes are
    // read.
    glBindVertexArray(g.emptyLayout);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    texels.resize(size_t(kSize) * kSize * 4);
    glGetTextureImage(tex, 0, GL_RGBA, GL_FLOAT, GLsizei(texels.size() * sizeof(float)), texels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    glDeleteProgram(prog);
    return texels;
}
}  // namespace

TEST(ShaderFunctions, NoiseToneCurveAndEnvironmentTermMatchTheirFormulas) {
    Gfx& g = sharedGfx();
    std::string error;
    std::vector<float> t = evaluate(g, "TestShaderFunctions", error);
    ASSERT_EQ(t.size(), size_t(kSize) * kSize * 4) << error;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Texel (1, 2) starts at float (2 x 4 + 1) x 4 = 36. Readback and gl_FragCoord both
            // count rows from the bottom, so no flip is needed.
            const float* p = &t[(size_t(y) * kSize + x) * 4];
            // The exponent runs from -6 to 9, so e goes from 1/64 to 512.
            float e = std::exp2(float(x + 4 * y - 6));
            // The product inside the hash reaches about 6500, where neighbouring floats lie 0.0005
            // apart, and fract exposes that rounding; hence the wider tolerance.
            EXPECT_NEAR(p[0], hash12(x * 1.7f + 0.3f, y * 1.7f + 0.3f), 2e-3f) << "hash at " << x << "," << y;
            EXPECT_NEAR(p[1], noise2(x * 0.37f + 0.11f, y * 0.37f + 0.11f), 2e-3f) << "noise at " << x << "," << y;
            EXPECT_NEAR(p[2], acesRed(e), 1e-4f) << "tone curve at " << e;
            EXPECT_NEAR(p[3], envScale((x + 0.5f) / 4, (y + 0.5f) / 4), 1e-4f) << "env term at " << x << "," << y;
        }
    // The curve is monotonic, black stays black and bright light saturates to white.
    EXPECT_NEAR(acesRed(0.0f), 0.0f, 2e-3f);
    EXPECT_GT(t[(size_t(3) * kSize + 3) * 4 + 2], 0.99f);
    // The input doubles from one texel to the next in readback order; equality is allowed because
    // the bright end saturates.
    for (int i = 1; i < kSize * kSize; ++i) EXPECT_GE(t[size_t(i) * 4 + 2], t[size_t(i - 1) * 4 + 2]);
}

TEST(ShaderFunctions, SkyIrradianceReflectionFoldAndReversedSmoothstep) {
    Gfx& g = sharedGfx();
    FrameConstants f{};
    f.sh[0] = {0.2f, 0.3f, 0.4f, 0.0f};
    f.sh[1] = {0.1f, 0.1f, 0.1f, 0.0f};
    f.sh[6] = {0.05f, 0.05f, 0.05f, 0.0f};  // 3 n.z^2 - 1 = -1 straight up: subtracts
    // The y component is the environment intensity that doubles the sky terms below.
    f.fog = {0.0f, 2.0f, 0.0f, 0.0f};
    f.sunDir = {0.0f, 1.0f, 0.0f, 0.0f};  // no direct sun: the bounce is the sky's alone
    glNamedBufferSubData(g.Frame, 0, sizeof f, &f);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, g.Frame);
    std::string error;
    std::vector<float> t = evaluate(g, "TestSkyLight", error);
    ASSERT_EQ(t.size(), size_t(kSize) * kSize * 4) << error;
    // The entry picks its case by column, so the first row alone holds all four results, at floats
    // 0, 4, 8 and 12.
    const float* sky = &t[0];
    EXPECT_NEAR(sky[0], 0.5f, 1e-5f);  // (sh0 + sh1 - sh6) times the environment intensity
    EXPECT_NEAR(sky[1], 0.7f, 1e-5f);
    EXPECT_NEAR(sky[2], 0.9f, 1e-5f);
    const float* fold = &t[4];
    EXPECT_NEAR(fold[0], 0.3f, 1e-6f);
    EXPECT_NEAR(fold[1], 0.10f, 1e-6f);  // 30 degrees down looks 0.10 up
    EXPECT_NEAR(fold[2], 0.1f, 1e-6f);
    EXPECT_NEAR(fold[3], -0.04f, 1e-6f);  // just below the horizon stays
    const float* step = &t[8];
    // With edges 1.0 and 0.6, the input 0.8 gives t = (0.8 - 1) / (0.6 - 1) = 0.5; 0.5 and 1.2
    // fall outside and clamp to 1 and 0. GLSL's own smoothstep is undefined for edges in this
    // order.
    EXPECT_NEAR(step[0], 0.5f, 1e-6f);
    EXPECT_NEAR(step[1], 1.0f, 1e-6f);
    EXPECT_NEAR(step[2], 0.0f, 1e-6f);
    // Facing straight down: the meadow bounce of the sky's zenith light lifts the dark underside.
    const float* down = &t[12];
    const float zenith[3] = {0.5f, 0.7f, 0.9f}, meadow[3] = {0.24f, 0.27f, 0.17f};
    for (int c = 0; c < 3; ++c) {
        // Facing down flips the sign of the linear term, leaving 0.1, 0.3 and 0.5. The bounce is
        // 0.12, 0.189 and 0.153, so it wins in red only.
        float own = std::max((c == 0 ? 0.2f : c == 1 ? 0.3f : 0.4f) - 0.1f - 0.05f, 0.0f) * 2.0f;
        EXPECT_NEAR(down[c], std::max(own, meadow[c] * zenith[c]), 1e-5f) << c;
    }
    // Zeroes the shared buffer again, so later users of the renderer do not inherit this sky.
    glNamedBufferSubData(g.Frame, 0, sizeof f, &(f = FrameConstants{}));
}
