// The renderer's copy of the settings' graphics block, under the settings record's names: what
// Gfx draws with (Gfx::settings). The renderer holds this much of the settings and no more; the
// settings keys' table (settings_keys.h) says which key fills which field.
#pragma once
#include <cstdint>

struct Settings;

struct GraphicsSettings {
    int msaa;
    float scale;
    int shadowRes;
    uint8_t shadows;
    int cloudSteps;
    uint8_t clouds, bloom, vsync, rt, soft, wet, hwrt, fxaa, mblur;
    int dynfps;

    GraphicsSettings();  // the settings record's defaults
};

// Copies the graphics block of the settings into the renderer's copy: the rows of the settings
// keys that name a field of GraphicsSettings.
void copyGraphicsBlock(GraphicsSettings& to, const Settings& from);
