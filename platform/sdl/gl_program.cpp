/*
 * Turns GLSL source pieces into a linked one-stage program and driver failures into readable log
 * lines. compileProgram owns the GL objects it makes and deletes them on its failure paths, so the
 * caller gets either a linked program to own or 0. The GL calls here, the renderer query included,
 * need a current context.
 */
#include "platform/sdl/gl_program.h"

#include "platform/sdl/gl.h"

namespace plat {

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

void appendFailure(std::string& log, const char* entry, const std::string& info, const char* emptyLog) {
    log += std::string(entry) + ": " + (info.empty() ? std::string(emptyLog) : info) + "\n";
}

}  // namespace

std::string infoLog(uint32_t obj, bool program) {
    GLint n = 0;
    if (program) glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &n);
    else glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &n);
    // GL counts the closing NUL in the length, so it lands inside the string until trimmed takes
    // it off along with the line ends.
    std::string log(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0 && program) glGetProgramInfoLog(obj, n, nullptr, log.data());
    else if (n > 0) glGetShaderInfoLog(obj, n, nullptr, log.data());
    return trimmed(log);
}

uint32_t compileProgram(uint32_t stage, std::span<const char* const> parts, bool separable, const char* entry,
                        std::string& log, const char* emptyLog) {
    GLuint sh = glCreateShader(stage);
    // Null lengths mean each part must end in NUL.
    glShaderSource(sh, GLsizei(parts.size()), parts.data(), nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log goes with the object, so it is read before the delete.
        std::string info = infoLog(sh, false);
        glDeleteShader(sh);
        appendFailure(log, entry, info, emptyLog);
        return 0;
    }
    GLuint prog = glCreateProgram();
    // Separability only takes effect at the next link, so it has to be set first.
    if (separable) glProgramParameteri(prog, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(prog, sh);
    glLinkProgram(prog);
    // Deleting a shader that is still attached only marks it; detached, it is freed at once.
    glDetachShader(prog, sh);
    glDeleteShader(sh);
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string info = infoLog(prog, true);
        glDeleteProgram(prog);
        appendFailure(log, entry, info, emptyLog);
        return 0;
    }
    return prog;
}

// Mesa's software rasterisers take anisotropic filtering literally: one tile of a surface seen
// at a grazing angle (a tank or road under the helmet camera) can shade for minutes. They get
// plain trilinear filtering.
bool softwareRasteriser() {
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!r) return false;
    std::string name(r);
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
           name.find("swrast") != std::string::npos;
}

}  // namespace plat
