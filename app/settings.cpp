/*
 * Supplies the action labels, the quality presets and the key names. A preset overwrites most of
 * the graphics block from a table row and a few threshold tests, and the software renderer's
 * defaults are a preset with changes on top.
 */
#include "app/settings.h"

// Indexed by Action, so the order must follow that enum.
const char* const actionNames[kActionCount] = {
    "Throttle", "Brake", "Steer left", "Steer right", "Nitro",
    "Wheelie / can-can", "Superman", "Shove left / seat grab", "Shove right / no-hander", "Shove",
    "Use item", "Pole whack", "Change camera", "Pause", "Photo mode",
};

namespace {

struct PresetRow {
    int32_t msaa;
    float scale;
    int32_t shadowRes;
    int32_t cloudSteps;
};
constexpr PresetRow kPresets[5] = {
    {1, 0.75f, 1024, 20}, {2, 1, 2048, 32}, {4, 1, 2048, 48}, {4, 1, 4096, 56}, {2, 1, 4096, 80},
};

}  // namespace

void Settings::applyPreset(int p) {
    preset = p;
    // Any p outside 0 to 3 uses the last row, while preset keeps p itself: 5 is stored as 5 with
    // the sizes of row 4.
    int row = (p >= 0 && p <= 3) ? p : 4;
    msaa = kPresets[row].msaa;
    scale = kPresets[row].scale;
    shadowRes = kPresets[row].shadowRes;
    cloudSteps = kPresets[row].cloudSteps;
    // These follow p itself, so a negative p gets the sizes of row 4 but none of its effects.
    rt = p >= 4;
    soft = p >= 3;
    mblur = p >= 4;
    shadows = true;
    clouds = true;
    bloom = true;
    hwrt = false;
    dynfps = 0;
    // vsync, wet and fxaa are the player's own choices and stay as they are.
}

void applySoftwareRendererDefaults(Settings& s) {
    // Has to come first, because applyPreset would reset scale to 0.75 and dynfps to 0.
    s.applyPreset(0);
    s.msaa = 1;
    s.scale = 0.5f;
    s.dynfps = 60;
}

std::string keyName(int code) {
    if (code == 0) return "-";
    // Virtual-key codes for digits and capital letters equal their ASCII values. Lower-case
    // letters do not: 97, ASCII 'a', is the numeric pad's 1 below.
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::string(1, static_cast<char>(code));
    if (code >= 96 && code <= 105) return "NUM " + std::to_string(code - 96);
    // 112 gives F1 and 135 gives F24.
    if (code >= 112 && code <= 135) return "F" + std::to_string(code - 111);
    switch (code) {
        case 1: return "MOUSE 1";
        case 2: return "MOUSE 2";
        case 4: return "MOUSE 3";
        case 8: return "BACKSPACE";
        case 9: return "TAB";
        case 13: return "ENTER";
        case 16: return "SHIFT";
        case 17: return "CTRL";
        case 18: return "ALT";
        case 20: return "CAPS";
        case 27: return "ESC";
        case 32: return "SPACE";
        case 33: return "PG UP";
        case 34: return "PG DN";
        case 35: return "END";
        case 36: return "HOME";
        case 37: return "LEFT";
        case 38: return "UP";
        case 39: return "RIGHT";
        case 40: return "DOWN";
        case 45: return "INS";
        case 46: return "DEL";
        case 106: return "NUM *";
        case 107: return "NUM +";
        case 109: return "NUM -";
        case 111: return "NUM /";
        case 186: return ";";
        case 187: return "=";
        case 188: return ",";
        case 189: return "-";
        case 190: return ".";
        case 191: return "/";
        case 192: return "`";
        case 219: return "[";
        case 220: return "\\";
        case 221: return "]";
        case 222: return "'";
        // Unnamed codes still get distinct text, such as "KEY 200", so a binding to one stays
        // recognisable.
        default: return "KEY " + std::to_string(code);
    }
}
