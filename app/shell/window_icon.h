// The window's icon, drawn from the embedded logo: the mark that opens the logo (everything
// left of its first clear gap of columns), centred in a transparent square and scaled down.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {
struct Window;
}

inline constexpr int kWindowIconSide = 64;

// rgba: width * height * 4 bytes, straight alpha, rows top to bottom. Returns side * side * 4
// bytes in the same form; empty for an empty picture.
std::vector<uint8_t> windowIconFromLogo(const std::vector<uint8_t>& rgba, int width, int height, int side);
// Gives the window that icon; a logo that cannot be read leaves the system's own.
void giveWindowTheLogoIcon(plat::Window* window);
