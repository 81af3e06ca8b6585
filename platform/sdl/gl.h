// The OpenGL 4.5 core entry points, through the epoxy loader. The renderer's backend files
// include this header; nothing outside platform/ and gfx/ sees GL.
#pragma once
#include <epoxy/gl.h>
