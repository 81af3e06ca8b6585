// One GLSL stage compiled and linked into a program: the renderer's entry points and the
// ray-query layer's compute kernels go through the same steps and report failures alike.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace plat {

// The info log of a shader or a program, without its trailing line ends.
std::string infoLog(uint32_t object, bool program);

// Compiles `parts`, in order, as one shader of `stage` (GL_VERTEX_SHADER, GL_COMPUTE_SHADER,
// ...) and links it alone into a program, separable when `separable`. On failure appends
// "<entry>: <info log>\n" to `log` (`emptyLog` in place of a log the driver left empty) and
// returns 0.
uint32_t compileProgram(uint32_t stage, std::span<const char* const> parts, bool separable, const char* entry,
                        std::string& log, const char* emptyLog = "");

// Whether the current context is one of Mesa's software rasterisers (which filter
// anisotropically at any cost).
bool softwareRasteriser();

}  // namespace plat
