// The clickable and typed-into widgets. Each is one call per frame: it reads the mouse from
// Input, animates through uiAnim, draws, and says what happened this frame. Buttons act on
// the press of the left button, not on its release.
#pragma once
#include <string>

#include "app/math.h"

bool button(float x, float y, float w, float h, const std::string& label, bool primary, bool selected);
bool textButton(float x, float y, float w, float h, const std::string& label, uint32_t rgb);
// number <= 0 shows none; subtitle and tag may be null.
bool menuTile(float x, float y, float w, float h, int number, const std::string& title, const char* subtitle,
              const char* tag, uint32_t rgb, bool selected);
// align 0 left, 1 centred on x, 2 right-aligned at x; returns the chip's width.
float keyChip(float x, float y, float h, const std::string& label, float alpha, int align);
float chip(float x, float y, const std::string& text, uint32_t background, uint32_t textRgb);
float labelBox(float x, float y, float w, float h, const std::string& label);
// True when the field has the focus and Enter was pressed this frame.
bool textField(float x, float y, float w, float h, std::string& text, const std::string& placeholder);

// A row of buttons laid out from right to left; the screen owns the four values.
struct RowLayout {
    float& unit;
    float& cursorX;
    float& rowY;
    float& rowH;
};
bool rowButton(RowLayout& row, const std::string& label, bool primary);
