// Compiling and linking a stage: a program when both steps pass, else 0 with the failing
// entry's line appended to the log.
#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/gl.h"
#include "platform/sdl/gl_program.h"
#include "platform/sdl/window.h"

namespace {

// The static local runs the lambda once per process, so every later call returns the first answer.
// The window is not destroyed here, which leaves its context in place for the GL calls that
// follow.
bool haveContext() {
    static bool made = [] {
        std::string err;
        plat::Window* w = plat::createWindow("Kestrelvox", err);
        return w && plat::createGlContext(w, err);
    }();
    return made;
}

}  // namespace

TEST(GlProgram, AProgramOrTheFailingEntrysLineAfterWhatTheLogHeld) {
    ASSERT_TRUE(haveContext());
    // GLSL wants #version ahead of any other code, so this goes in as the first of the two source
    // parts, before the body.
    const char* const head = "#version 450 core\nlayout(local_size_x = 1) in;\n";
    struct Case {
        const char* body;
        bool separable;
        bool builds;
    };
    const Case cases[] = {
        {"void main() {}\n", false, true},
        {"void main() {}\n", true, true},
        {"void main() { this is not a shader; }\n", false, false},        // compile
        {"void missing();\nvoid main() { missing(); }\n", false, false},  // link
    };
    for (const Case& c : cases) {
        const char* parts[2] = {head, c.body};
        // Starting with text in the log tells appending from overwriting: a successful build must
        // leave it exactly as it was.
        std::string log = "before\n";
        uint32_t program = plat::compileProgram(GL_COMPUTE_SHADER, parts, c.separable, "CSProbe", log, "no log");
        if (c.builds) {
            ASSERT_NE(program, 0u) << c.body << log;
            EXPECT_EQ(log, "before\n");
            GLint separable = -1;
            glGetProgramiv(program, GL_PROGRAM_SEPARABLE, &separable);
            EXPECT_EQ(separable != 0, c.separable);
            glDeleteProgram(program);
        } else {
            EXPECT_EQ(program, 0u) << c.body;
            ASSERT_EQ(log.rfind("before\nCSProbe: ", 0), 0u) << log;
            // An entry without driver text would be 17 characters, 7 for "before\n", 9 for
            // "CSProbe: " and 1 for the line end, so at least 18 are needed.
            EXPECT_GT(log.size(), std::string("before\nCSProbe: \n").size()) << "the driver's own words";
            EXPECT_EQ(log.back(), '\n');
            EXPECT_NE(log[log.size() - 2], '\n') << "the log's own line ends trimmed";
        }
    }
}
