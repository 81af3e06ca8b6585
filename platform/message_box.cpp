/*
 * Tries the registered hook first, unless the run is automatic; whatever no hook has shown is
 * written to stderr and flushed at once.
 */
#include "platform/message_box.h"

#include <cstdio>

namespace plat {

namespace {
MessageBoxHook gHook = nullptr;
bool gAutomatic = false;
}  // namespace

void setMessageBoxHook(MessageBoxHook hook) { gHook = hook; }
void setAutomaticRun(bool automatic) { gAutomatic = automatic; }

void showMessageBox(const char* caption, const char* text, BoxIcon icon) {
    if (gHook && !gAutomatic && gHook(caption, text, icon)) return;
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
}

}  // namespace plat
