// The tracer's compute entry points, compiled with the slots' defines, declare every named
// binding where the tracer's tables put it.
#include <gtest/gtest.h>

#include <string>

#include "gfx/dxr/dxr.h"
#include "platform/sdl/gl.h"
#include "tests/gfx/gpu_fixture.h"

namespace {

// Where program has the binding's resource; -1 when it does not declare (or use) it.
GLint bindingIn(GLuint program, const DxrBinding& b) {
    bool block = b.view == RqView::None || b.view == RqView::RawBuffer || b.view == RqView::StructuredBuffer ||
                 b.view == RqView::RawBufferUav;
    GLenum iface = b.view == RqView::None ? GL_UNIFORM_BLOCK : block ? GL_SHADER_STORAGE_BLOCK : GL_UNIFORM;
    GLuint index = glGetProgramResourceIndex(program, iface, b.resource);
    if (index == GL_INVALID_INDEX) return -1;
    const GLenum what = block ? GL_BUFFER_BINDING : GL_LOCATION;
    GLint at = -1;
    glGetProgramResourceiv(program, iface, index, 1, &what, 1, nullptr, &at);
    if (b.view == RqView::Structure || block) return at;
    GLint unit = -1;  // a sampler's or an image's unit is the uniform's value
    glGetUniformiv(program, at, &unit);
    return unit;
}

}  // namespace

TEST(DxrSlotsGpu, EveryNamedBindingIsWhereTheCompiledEntryPointsDeclareIt) {
    Gfx& g = sharedGfx();
    Dxr d;
    std::string error;
    ASSERT_TRUE(d.init(g.context, kShaderSource, error, false)) << error;
    const RqPipeline* pipelines[3] = {&d.tracePipeline, &d.shadowPipeline, &d.skinPipeline};
    for (const DxrBinding& b : dxrBindings()) {
        int declared = 0;
        for (const RqPipeline* p : pipelines) {
            GLint at = bindingIn(p->program, b);
            if (at < 0) continue;
            ++declared;
            EXPECT_EQ(at, b.binding) << b.resource << " (" << b.define << ")";
        }
        EXPECT_GT(declared, 0) << b.resource << " is in none of the entry points";
    }
    d.shutdown();
}
