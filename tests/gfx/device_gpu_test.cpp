/*
 * Checks the renderer on a real GPU: what startup leaves ready, how frame fences come and go,
 * which swap interval is chosen, how shader errors are gathered, and whether the compiled shaders
 * and the C++ records agree on memory layout. The tests work on the renderer from sharedGfx(), so
 * whatever one leaves pending is seen by the next. The layout tests query the linked programs
 * through prop() and compare the answers with offsetof and sizeof, so a member moved on one side
 * only fails under its own name.
 */
#include <cstddef>
#include <string>

#include "gfx/gfx.h"
#include "gpu_fixture.h"
#include "platform/sdl/gl.h"

TEST(GfxDevice, StartsAndReportsTheLogLine) {
    Gfx& g = sharedGfx();
    ASSERT_NE(g.context, nullptr);
    EXPECT_STREQ(g.startLogLine(), "gfx ok (paced swap chain)");
    EXPECT_GE(g.clientW, 1);
    EXPECT_GE(g.clientH, 1);
    for (uint32_t prog : {g.VSMain, g.VSFull, g.VSPart, g.VSUI, g.PSMain, g.PSShadow, g.PSSky, g.PSCloud, g.PSFxaa,
                          g.PSPart, g.PSDown, g.PSUp, g.PSTone, g.PSUI, g.PSUIImg, g.PSPre, g.PSRT, g.PSRTBlur,
                          g.PSSSR, g.PSCopyZ})
        EXPECT_NE(prog, 0u);
    EXPECT_NE(g.meshLayout, 0u);
    EXPECT_NE(g.uiLayout, 0u);
    EXPECT_NE(g.atlasView, 0u);
}

TEST(GfxDevice, EachPresentedFrameLeavesAFenceTheNextFrameWaitsFor) {
    Gfx& g = sharedGfx();
    // An earlier test may have presented and left its fence behind; this wait uses it up, so the
    // checks below start from a known state.
    g.waitFrameLatency(1000);
    EXPECT_EQ(g.latencyWait, nullptr) << "nothing presented since: nothing to wait for";
    // With no fence pending the wait has to return without touching GL sync state; the error check
    // at the end would show a wait on a null fence.
    g.waitFrameLatency(1000);
    for (int frame = 0; frame < 3; ++frame) {
        g.drawRect(0, 0, 10, 10, {1, 1, 1, 1});
        g.present();
        ASSERT_NE(g.latencyWait, nullptr);
        // The handle is copied because the wait sets latencyWait to null. Asking glIsSync about
        // the copy tells a deleted sync object from one that was merely forgotten and leaked.
        GLsync fence = static_cast<GLsync>(g.latencyWait);
        EXPECT_TRUE(glIsSync(fence));
        g.waitFrameLatency(1000);
        EXPECT_EQ(g.latencyWait, nullptr);
        EXPECT_FALSE(glIsSync(fence)) << "let go once waited on";
    }
    // Presents without a wait between them (the loading screen's) keep only the newest fence.
    g.present();
    g.present();
    EXPECT_TRUE(glIsSync(static_cast<GLsync>(g.latencyWait)));
    // Drops the last fence, so the shared renderer goes to the next test with nothing pending.
    g.releaseFrameFence();
    EXPECT_EQ(g.latencyWait, nullptr);
    // GL keeps an error until it is read, so this one check covers the calls made above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GfxDevice, VsyncOffTearsWhereTheDriverSwapsWithoutTheDisplay) {
    struct Case {
        bool vsync, tearing;
        int tearInterval, want;
    };
    // With vsync on the interval is 1, even when the tear interval is -1. With it off, an allowed
    // tear interval is passed through as it is, 0 or -1; where tearing is not allowed the result
    // falls back to 1.
    for (const Case& c : {Case{true, true, 0, 1}, Case{false, true, 0, 0}, Case{false, true, -1, -1},
                          Case{true, true, -1, 1}, Case{false, false, 0, 1}})
        EXPECT_EQ(swapIntervalFor(c.vsync, c.tearing, c.tearInterval), c.want)
            << c.vsync << " " << c.tearing << " " << c.tearInterval;
    Gfx& g = sharedGfx();
    // The driver decides whether tearing is possible, so the interval is held to 0 or -1 only
    // where it is.
    if (g.tearingAllowed) {
        EXPECT_TRUE(g.tearInterval == 0 || g.tearInterval == -1);
    }
}

TEST(GfxDevice, CollectsEveryFailingEntryPointByName) {
    Gfx& g = sharedGfx();
    Gfx probe;
    // The broken text is compiled in only under the defines of two entry points, so the others,
    // built from the same source, still succeed.
    std::string source = std::string(kShaderSource) +
                         "\n#if defined(ENTRY_PSSky) || defined(ENTRY_PSTone)\nthis is not a shader;\n#endif\n";
    std::string error;
    EXPECT_FALSE(probe.compileShaders(source, error));
    // rfind from position 0 can match only at the start, so the first failure must open the text.
    // The second is searched for after a newline, which shows that compiling went on past the
    // first error and that each message starts its own line.
    ASSERT_EQ(error.rfind("PSSky: ", 0), 0u) << error;
    size_t second = error.find("\nPSTone: ");
    ASSERT_NE(second, std::string::npos) << error;
    EXPECT_EQ(error.back(), '\n');
    EXPECT_EQ(error.find("PSMain"), std::string::npos);
    EXPECT_EQ(probe.PSSky, 0u);
    EXPECT_EQ(probe.PSTone, 0u);
    // A failure elsewhere must not cost the good entry points their programs.
    EXPECT_NE(probe.PSMain, 0u);
    (void)g;
}

namespace {
// Pairs a member's name, as the shader spells it, with its byte offset in the C++ record.
struct Member {
    const char* name;
    size_t offset;
};

// One property of a named resource of a program; -1 when the program has no such resource.
GLint prop(GLuint prog, GLenum iface, const char* name, GLenum what) {
    GLuint idx = glGetProgramResourceIndex(prog, iface, name);
    // An unknown name gives -1, which no offset, size or binding here equals, so a renamed or
    // dropped member fails the comparison instead of raising a GL error.
    if (idx == GL_INVALID_INDEX) return -1;
    GLint v = -1;
    glGetProgramResourceiv(prog, iface, idx, 1, &what, 1, nullptr, &v);
    return v;
}
GLint uniformOffset(GLuint prog, const char* name) { return prop(prog, GL_UNIFORM, name, GL_OFFSET); }
GLint blockSize(GLuint prog, const char* name) { return prop(prog, GL_UNIFORM_BLOCK, name, GL_BUFFER_DATA_SIZE); }
GLint blockBinding(GLuint prog, GLenum iface, const char* name) { return prop(prog, iface, name, GL_BUFFER_BINDING); }
GLint bufferVariableOffset(GLuint prog, const char* name) { return prop(prog, GL_BUFFER_VARIABLE, name, GL_OFFSET); }
// The name must reach into an element, as in "Bones[0].r0"; the top-level stride is then the
// distance from one whole record to the next, not the size of that member.
GLint bufferStride(GLuint prog, const char* name) {
    return prop(prog, GL_BUFFER_VARIABLE, name, GL_TOP_LEVEL_ARRAY_STRIDE);
}
}  // namespace

// One token gives both the string and the offset, so a field must have the same name in the shader
// and in C++.
#define MEMBER(rec, m) {#m, offsetof(rec, m)}
// GL lists an array under its first element, and that element's offset is the array's own.
#define ARRAY_MEMBER(rec, m) {#m "[0]", offsetof(rec, m)}

TEST(GfxShaderInterface, BlockMembersSitWhereTheCppRecordsPutThem) {
    Gfx& g = sharedGfx();
    const Member frame[] = {
        MEMBER(FrameConstants, viewProj),   MEMBER(FrameConstants, view),        MEMBER(FrameConstants, invViewProj),
        ARRAY_MEMBER(FrameConstants, shadowVP), MEMBER(FrameConstants, splits), MEMBER(FrameConstants, camPos),
        MEMBER(FrameConstants, sunDir),     MEMBER(FrameConstants, sunColor),    ARRAY_MEMBER(FrameConstants, sh),
        MEMBER(FrameConstants, fog),        MEMBER(FrameConstants, cloud),       MEMBER(FrameConstants, cloud2),
        MEMBER(FrameConstants, screen),     MEMBER(FrameConstants, misc),        MEMBER(FrameConstants, shadowTexel),
        MEMBER(FrameConstants, rtOpt),      ARRAY_MEMBER(FrameConstants, lightP), ARRAY_MEMBER(FrameConstants, lightC),
        MEMBER(FrameConstants, lightInfo),  MEMBER(FrameConstants, dyn),         ARRAY_MEMBER(FrameConstants, gapA),
        ARRAY_MEMBER(FrameConstants, gapB), MEMBER(FrameConstants, prevViewProj),
    };
    for (const Member& m : frame) EXPECT_EQ(uniformOffset(g.VSMain, m.name), GLint(m.offset)) << m.name;
    // Offsets alone would miss a member added at the end or a difference in trailing padding; the
    // block's size catches both.
    EXPECT_EQ(blockSize(g.VSMain, "Frame"), GLint(sizeof(FrameConstants)));

    const Member draw[] = {MEMBER(DrawConstants, world), MEMBER(DrawConstants, base),  MEMBER(DrawConstants, pbr),
                           MEMBER(DrawConstants, emis),  MEMBER(DrawConstants, flags), MEMBER(DrawConstants, card)};
    for (const Member& m : draw) EXPECT_EQ(uniformOffset(g.VSMain, m.name), GLint(m.offset)) << m.name;
    EXPECT_EQ(blockSize(g.VSMain, "Draw"), GLint(sizeof(DrawConstants)));

    EXPECT_EQ(uniformOffset(g.VSMain, "passVP"), GLint(offsetof(PassConstants, passVP)));
    EXPECT_EQ(uniformOffset(g.VSMain, "passInfo"), GLint(offsetof(PassConstants, passInfo)));
    EXPECT_EQ(blockSize(g.VSMain, "PassCB"), GLint(sizeof(PassConstants)));

    // The post block is looked up in the UI vertex program, the one whose binding is checked
    // below.
    EXPECT_EQ(uniformOffset(g.VSUI, "postA"), GLint(offsetof(PostConstants, postA)));
    EXPECT_EQ(uniformOffset(g.VSUI, "postB"), GLint(offsetof(PostConstants, postB)));
    EXPECT_EQ(blockSize(g.VSUI, "Post"), GLint(sizeof(PostConstants)));

    EXPECT_EQ(blockBinding(g.VSMain, GL_UNIFORM_BLOCK, "Frame"), 0);
    EXPECT_EQ(blockBinding(g.VSMain, GL_UNIFORM_BLOCK, "Draw"), 1);
    EXPECT_EQ(blockBinding(g.VSMain, GL_UNIFORM_BLOCK, "PassCB"), 2);
    EXPECT_EQ(blockBinding(g.VSUI, GL_UNIFORM_BLOCK, "Post"), 3);
}

TEST(GfxShaderInterface, StorageRecordsMatchTheCppRecords) {
    Gfx& g = sharedGfx();
    // Storage blocks have binding points of their own, so 0 and 1 here do not clash with the
    // uniform blocks at 0 and 1.
    EXPECT_EQ(blockBinding(g.VSMain, GL_SHADER_STORAGE_BLOCK, "BonesBuffer"), 0);
    EXPECT_EQ(blockBinding(g.VSMain, GL_SHADER_STORAGE_BLOCK, "InstsBuffer"), 1);
    EXPECT_EQ(blockBinding(g.VSPart, GL_SHADER_STORAGE_BLOCK, "PartsBuffer"), 6);
    // If stride and sizeof differed, record 0 would still read correctly and each later one would
    // drift further off, so the stride is checked beside the offsets.
    EXPECT_EQ(bufferStride(g.VSMain, "Bones[0].r0"), GLint(sizeof(Row3)));
    EXPECT_EQ(bufferVariableOffset(g.VSMain, "Bones[0].r2"), GLint(offsetof(Row3, r2)));
    EXPECT_EQ(bufferStride(g.VSMain, "Insts[0].r0"), GLint(sizeof(Inst)));
    EXPECT_EQ(bufferVariableOffset(g.VSMain, "Insts[0].color"), GLint(offsetof(Inst, color)));
    EXPECT_EQ(bufferStride(g.VSPart, "Parts[0].posSize"), GLint(sizeof(Part)));
    EXPECT_EQ(bufferVariableOffset(g.VSPart, "Parts[0].col"), GLint(offsetof(Part, col)));
    EXPECT_EQ(bufferVariableOffset(g.VSPart, "Parts[0].extra"), GLint(offsetof(Part, extra)));
}
