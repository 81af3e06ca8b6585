// The lowest layer of the widget toolkit: the layout unit, the palette, colour mixing, the
// mouse hit test and the flat shapes every widget and screen is built from. Nothing here
// keeps state; each call appends to the renderer's 2-D lists (through race.gfx) at once, and
// does nothing while the race has no renderer.
#pragma once
#include <cstdint>
#include <string>

#include "app/kit.h"
#include "app/math.h"

struct Gfx;

// The palette, packed 0xRRGGBB.
inline constexpr uint32_t kLime = 0xCDFF32;
inline constexpr uint32_t kPaleLime = 0xF4FFC4;
inline constexpr uint32_t kInk = 0x0A111A;
inline constexpr uint32_t kPaper = 0xF3F6F8;
inline constexpr uint32_t kSlate = 0x3A4856;
inline constexpr uint32_t kMist = 0x9CAABA;

// Multiplied into the alpha of every widget colour; screens lower it to fade a group in.
extern float uiAlpha;

// The renderer the toolkit draws through (race.gfx), null without one.
Gfx* uiGfx();
// One 1080th of the client height.
float uiUnit();
// Width of text at a size in pixels; 0 without a renderer.
float uiTextWidth(float size, const std::string& text);
// size, made smaller when the text would be wider than maxWidth at it.
float fitTextSize(float size, const std::string& text, float maxWidth);
// Draws text through the renderer (nothing without one) and returns its width.
float uiText(float x, float y, float size, const Vec4& col, const std::string& text, int align, float shear);
void uiRect(float x, float y, float w, float h, const Vec4& col);
void uiQuad(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy, const Vec4& col);

Vec4 mixRgb(uint32_t c0, uint32_t c1, float t, float alpha);
uint32_t mixPacked(uint32_t c0, uint32_t c1, float t);
Vec4 fadeColour(const Vec4& c);
// rgba(rgb, alpha) with uiAlpha multiplied in.
Vec4 faded(uint32_t rgb, float alpha);

// Half-open on the right and bottom edges.
bool mouseIn(float x, float y, float w, float h);

// A rectangle with its bottom-right corner cut off diagonally by cut.
void cutCornerRect(float x, float y, float w, float h, float cut, const Vec4& col);
// Left-to-right gradient in n strips whose edges are floored to whole pixels.
void gradientRect(float x, float y, float w, float h, const Vec4& c0, const Vec4& c1, int n);
// Top-to-bottom fade of one colour from alpha a0 to a1 in n bands on whole pixels.
void gradientBands(float x, float y, float w, float h, uint32_t rgb, float a0, float a1, int n);
// An ink veil from the top of the screen down to h, fading out to the right.
void fadeBands(float x, float w, float h);
void slantStripes(float x, float y, float h, float sw, float step, const Vec4& col);
void chevron(float x, float y, float h, float t, const Vec4& col);
// Ring segment in n pieces; angles grow clockwise on screen; r0 = 0 gives a pie.
void arc(float cx, float cy, float r0, float r1, float a0, float a1, const Vec4& col, int n);
void sunburst(float cx, float cy, float r, uint32_t rgb, float alpha, float start);
void accentLine(float x, float y, float w);
void panel(float x, float y, float w, float h, float alpha);
// Four squares of side size, 6u apart: the kit's paint, accent, suit and helmet.
void kitSwatches(float x, float y, const Kit& kit, float size);

// The screen position of a world point; false (outputs untouched) behind the camera.
bool worldToScreen(const Vec3& p, float& sx, float& sy);
