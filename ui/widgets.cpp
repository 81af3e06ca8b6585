#include "ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/input.h"
#include "race/race.h"
#include "ui/ui_shared.h"
#include "ui/widget_anim.h"
#include "ui/widget_draw.h"

namespace {
Vec4 faded(float r, float g, float b, float a) { return Vec4{r, g, b, a * uiAlpha}; }

// The label size of buttons and label boxes: min(0.58 h, 28u), shrunk to fit w - 9u.
float labelSize(float w, float h, const std::string& label, float u) {
    return fitTextSize(std::min(0.58f * h, 28 * u), label, w - 9 * u);
}
}  // namespace

bool button(float x, float y, float w, float h, const std::string& label, bool primary, bool selected) {
    float u = uiUnit();
    bool hovered = mouseIn(x, y, w, h);
    float cut = std::min(0.12f * w, 12 * u);
    float hv = anim(widgetId(x, y, kSaltButtonHover), hovered ? 1.0f : 0.0f, 16);
    float p = anim(widgetId(x, y, kSaltButtonPress), hovered && input.mouseDown ? 1.0f : 0.0f, 30);
    float fy = y + 2 * u * p;
    uint32_t labelRgb = kInk;
    float offset = 0;
    if (primary || selected) {
        cutCornerRect(x + 3 * u, fy + 4 * u, w, h, cut, faded(0, 0, 0, 0.25f));
        cutCornerRect(x, fy, w, h, cut, faded(0.80392164f + 0.108823523f * hv, 1, 0.196078449f + 0.40882355f * hv, 0.98f));
        uiRect(x, fy, w, 2 * u, faded(1, 1, 1, 0.4f));
        if (w > 150 * u)
            slantStripes(x + w - 52 * u + 6 * u * hv, fy + 0.3f * h, 0.4f * h, 6 * u, 11 * u,
                         faded(kInk, 0.22f + 0.3f * hv));
    } else {
        cutCornerRect(x, fy, w, h, cut,
                      faded(0.0784313753f + 0.054901965f * hv, 0.129411772f + 0.090196088f * hv,
                            0.188235313f + 0.101960778f * hv, 0.94f));
        gradientRect(x, fy, hv * w, h - cut, faded(kLime, 0.17f), faded(kLime, 0), 12);
        uiRect(x, fy, (3 + 3 * hv) * u, h - cut, faded(hv > 0.05f ? kLime : 0x42505Fu, 1));
        uiRect(x, fy, w, u, faded(1, 1, 1, 0.06f));
        labelRgb = kPaper;
        offset = 3 * u * hv;
    }
    float s = labelSize(w, h, label, u);
    uiText(x + w / 2 + offset, fy + (h - s) / 2 - 2 * u, s, faded(labelRgb, 1), label, 1, -0.08f);
    uiSound(x, y, hovered);
    return hovered && input.clicked;
}

bool textButton(float x, float y, float w, float h, const std::string& label, uint32_t rgb) {
    float u = uiUnit();
    bool hovered = mouseIn(x, y, w, h);
    float hv = anim(widgetId(x, y, kSaltTextButtonHover), hovered ? 1.0f : 0.0f, 16);
    uiRect(x, y, w, h, faded(rgb, 0.1f * hv));
    float t = std::max(std::round(u), 1.0f);
    Vec4 border = mixRgb(kSlate, rgb, hv, (0.7f + 0.3f * hv) * uiAlpha);
    uiRect(x, y, w, t, border);
    uiRect(x, y + h - t, w, t, border);
    uiRect(x, y + t, t, h - 2 * t, border);
    uiRect(x + w - t, y + t, t, h - 2 * t, border);
    uiText(x + w / 2, y + (h - 18 * u) / 2 - u, 18 * u, faded(kPaper, 0.65f + 0.35f * hv), label, 1, -0.04f);
    uiSound(x, y, hovered);
    return hovered && input.clicked;
}

bool menuTile(float x, float y, float w, float h, int number, const std::string& title, const char* subtitle,
              const char* tag, uint32_t rgb, bool selected) {
    float u = uiUnit();
    bool hovered = mouseIn(x, y, w, h);
    float hv = anim(widgetId(x, y, kSaltTileHover), hovered ? 1.0f : 0.0f, 16);
    Vec4 numberCol, titleCol, subCol;
    if (selected) {
        cutCornerRect(x + 3 * u, y + 4 * u, w, h, 12 * u, faded(0, 0, 0, 0.25f));
        cutCornerRect(x, y, w, h, 12 * u, faded(rgb, 1));
        uiRect(x, y, w, 2 * u, faded(1, 1, 1, 0.4f));
        slantStripes(x + w - 60 * u, y + 0.3f * h, 0.4f * h, 6 * u, 11 * u, faded(kInk, 0.3f));
        numberCol = faded(kInk, 0.55f);
        titleCol = faded(kInk, 1);
        subCol = faded(kInk, 0.7f);
    } else {
        cutCornerRect(x, y, w, h, 12 * u,
                      faded(0.0588235334f + 0.0470588282f * hv, 0.101960793f + 0.0666666627f * hv,
                            0.145098045f + 0.0823529512f * hv, 0.9f));
        gradientRect(x, y, (0.25f + 0.75f * hv) * w, h - 12 * u, faded(rgb, 0.2f * hv), faded(rgb, 0), 12);
        uiRect(x, y, (3 + 4 * hv) * u, h, faded(hv > 0.05f ? rgb : kSlate, 1));
        uiRect(x, y, w, u, faded(1, 1, 1, 0.05f));
        numberCol = faded(rgb, (1 + hv) / 2);
        titleCol = faded(kPaper, 1);
        subCol = faded(kMist, 0.75f + 0.25f * hv);
    }
    if (number > 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d", number);
        uiText(x + 22 * u, y + (h - 21 * u) / 2, 18 * u, numberCol, buf, 0, 0);
    }
    float left = x + (number > 0 ? 66 * u : 24 * u) + (selected ? 0 : 8 * u * hv);
    float ts = std::min(0.44f * h, 29 * u);
    if (subtitle) {
        uiText(left, y + h / 2 - ts - u, ts, titleCol, title, 0, -0.06f);
        uiText(left, y + h / 2 + 5 * u, 16 * u, subCol, subtitle, 0, -0.02f);
    } else {
        uiText(left, y + (h - 1.2f * ts) / 2, ts, titleCol, title, 0, -0.06f);
    }
    if (tag) {
        float tw = 20 * u + uiTextWidth(15 * u, tag);
        float px = x + w - tw - 52 * u, py = y + (h - 26 * u) / 2;
        uiRect(px, py, tw, 26 * u, faded(0xFF4E38u, 0.75f + 0.25f * std::sin(6 * race.now)));
        uiText(px + tw / 2, py + 4 * u, 15 * u, faded(1, 1, 1, 1), tag, 1, 0);
    }
    if (!selected)
        chevron(x + w - 32 * u + 6 * u * hv, y + h / 2 - 11 * u, 22 * u, 5 * u,
                faded(hv > 0.05f ? rgb : kPaper, 0.2f + 0.8f * hv));
    uiSound(x, y, hovered);
    return hovered && input.clicked;
}

float keyChip(float x, float y, float h, const std::string& label, float alpha, int align) {
    float u = uiUnit();
    float s = 0.54f * h;
    float cw = std::max(uiTextWidth(s, label) + 0.62f * h, h);
    float x0 = align == 1 ? x - cw / 2 : align == 2 ? x - cw : x;
    uiRect(x0, y + 3 * u, cw, h - 3 * u, rgba(0x8F9BA5, alpha));
    uiRect(x0, y, cw, h - 5 * u, rgba(kPaper, alpha));
    uiRect(x0, y, cw, 1.5f * u, Vec4{1, 1, 1, alpha});
    uiText(x0 + cw / 2, y + (h - 5 * u - s) / 2 - u, s, rgba(kInk, alpha), label, 1, -0.04f);
    return cw;
}

float chip(float x, float y, const std::string& text, uint32_t background, uint32_t textRgb) {
    float u = uiUnit();
    float cw = uiTextWidth(20 * u, text) + 26 * u;
    uiRect(x, y, cw, 34 * u, rgba(background, 0.95f));
    uiText(x + 13 * u, y + 5 * u, 20 * u, rgba(textRgb, 1), text, 0, -0.06f);
    return cw;
}

float labelBox(float x, float y, float w, float h, const std::string& label) {
    float u = uiUnit();
    uiRect(x, y, w, h, rgba(0x1A2633, 0.6f));
    float s = labelSize(w, h, label, u);
    return uiText(x + w / 2, y + (h - s) / 2 - 2 * u, s, rgba(kPaper, 0.35f), label, 1, -0.08f);
}

bool textField(float x, float y, float w, float h, std::string& text, const std::string& placeholder) {
    float u = uiUnit();
    bool focused = input.textTarget == &text;
    if (input.clicked && mouseIn(x, y, w, h)) {
        input.textTarget = &text;
        input.textMax = 16;
        focused = true;
    }
    if (focused) input.textClaimed = 1;
    uiRect(x, y, w, h, rgba(focused ? 0x203035u : 0x18222Eu, 1));
    uiRect(x, y + h - 2 * u, w, 2 * u, rgba(focused ? kLime : 0x425363u, 1));
    float s = std::min(28 * u, h / 2);
    float ty = y + (h - s) / 2 - 2 * u;
    if (text.empty() && !focused) {
        uiText(x + 16 * u, ty, s, rgba(kMist, 0.8f), placeholder, 0, 0);
    } else {
        bool caret = focused && std::fmod(race.now, 1.0f) < 0.56f;
        uiText(x + 16 * u, ty, s, rgba(kPaper, 1), caret ? text + "|" : text, 0, 0);
    }
    return focused && input.pressed[13];
}

bool rowButton(RowLayout& row, const std::string& label, bool primary) {
    float u = row.unit;
    float bw = 34 * u + uiTextWidth(22 * u, label);
    row.cursorX -= bw;
    bool result = button(row.cursorX, row.rowY + 8 * u, bw, row.rowH - 24 * u, label, primary, false);
    row.cursorX -= 8 * u;
    return result;
}
