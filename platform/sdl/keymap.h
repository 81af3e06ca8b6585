// Key events become Windows virtual-key codes, because the settings files store bindings as
// those values and the game's key names are written for them.
#pragma once

namespace plat {
// SDL keycode and scancode of one key event -> virtual-key code 1..255, or 0 for a key the
// game has no code for. Letters and digits follow the keycode (so the keyboard layout
// decides, as on Windows); punctuation follows the key's position.
int virtualKeyFromSdl(int keycode, int scancode);
}  // namespace plat
