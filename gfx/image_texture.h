// An embedded picture (key art, logo) as a 2-D image of the renderer.
#pragma once
#include <string_view>

struct Gfx;

// readAsset, decodeImage, then Gfx::addUiImage: the 2-D image index, or -1 when the asset is
// missing or empty, does not decode, or the renderer refuses it.
int loadImageTexture(Gfx& g, std::string_view name);
