// Message boxes for the user. Without a display layer, and always in automatic runs (check,
// capture and test modes), the message goes to stderr: a box under a virtual display would
// wait for a click forever.
#pragma once
#include <cstdint>

namespace plat {
enum class BoxIcon : uint8_t { Information, Warning, Error };

// Returns false when it could not show a box (no display), so the caller falls back to stderr.
using MessageBoxHook = bool (*)(const char* caption, const char* text, BoxIcon icon);

void setMessageBoxHook(MessageBoxHook hook);  // the window layer registers its real box here
void setAutomaticRun(bool automatic);         // true: never show a box, always stderr
void showMessageBox(const char* caption, const char* text, BoxIcon icon);
}  // namespace plat
