// The in-race HUD. drawHud (hud.cpp) draws the panels, the speedometer, the minimap and the
// camera and item chips, and calls the steps below at their places in its drawing order:
// the prompts (hud_prompts.cpp), the messages (hud_messages.cpp) and the screen effects
// (hud_effects.cpp). Every step reads the race afresh each frame and keeps nothing.
#pragma once
#include <cstdint>

// The unit and client size of this frame, and the speedometer's centre and radius, which
// the EMP line is placed by.
struct HudLayout {
    float u = 0, W = 0, H = 0;
    float dialX = 0, dialY = 0, dialR = 0;
};
// False (nothing to draw) without a renderer.
bool hudLayout(HudLayout& l);

// The game's HUD colours beyond the toolkit's palette, 0xRRGGBB.
inline constexpr uint32_t kHudAmber = 0xFFC653;
inline constexpr uint32_t kHudRed = 0xFF4050;
inline constexpr uint32_t kHudOrangeRed = 0xFF4E38;
inline constexpr uint32_t kHudAlarm = 0xFF2030;
inline constexpr uint32_t kHudWhite = 0xFFFFFF;

// One shove prompt box with its left edge at x, laid out for a target on the left or right.
void shovePrompt(float x, bool left);
void drawShovePrompts(const HudLayout& l);
void drawShoveWarnings(const HudLayout& l);
void drawWheelieMeter(const HudLayout& l);
void drawTrickHelp(const HudLayout& l);

void drawBanner(const HudLayout& l);
void drawScoreLine(const HudLayout& l);
void drawKillFeed(const HudLayout& l);
void drawCombo(const HudLayout& l);
void drawCommentary(const HudLayout& l);

void drawEmpLockout(const HudLayout& l);
void drawSlowMoEdge(const HudLayout& l);
void drawNitroBars(const HudLayout& l);
