// Lists of option rows: a label on the left and a control on the right whose kind follows
// from the option texts (on/off switch, 0-10 slider, cycler or segments). The caller builds
// the rows afresh every frame; a choice is applied only through the row's onChange.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/widget_anim.h"

struct OptionRow {
    const char* label = "";  // also the key of the screen's help text
    std::vector<std::string> options;
    int32_t index = 0;  // shown clamped to the options
    std::function<void(int)> onChange;
    bool enabled = true;
};

enum class OptionKind : uint8_t { Switch, Slider, Cycler, Segments };

// The control a row gets; segments need every option to fit its segment at textSize within
// segmentWidth (with 16 units to spare).
OptionKind optionKind(const std::vector<std::string>& options, float textSize, float segmentWidth);

extern uint32_t uiAccent;                // accent of every option control
extern WidgetId optionDrag;              // the slider being dragged, 0 for none
extern const char* hoveredOptionLabel;   // set by optionRows, cleared by the caller
extern float optionClock;                // drives the sheen of a hovered row

// Draws and runs the rows from y downwards, rowHeight units apart; rows fade out towards the
// clip band's edges and slide in during the first half second of t. True when any onChange
// was called this frame.
bool optionRows(std::vector<OptionRow>& rows, float x, float y, float w, float rowHeight, float clipTop,
                float clipBottom, float t);
