/*
 * Holds the settings tab and key-rebinding state that screens share, and maps a menu id to the
 * call that draws its screen.
 */
#include "ui/screens.h"

int32_t settingsTab = kTabGraphics;
int32_t rebindAction = -1;
int32_t rebindSlot = 0;

bool drawMenuScreen(int32_t screen) {
    switch (screen) {
    case kMenuMain: screenMain(); return true;
    case kMenuGarage: screenGarage(); return true;
    case kMenuSettings: screenSettings(); return true;
    case kMenuQuick: screenQuick(); return true;
    case kMenuCareer: screenCareer(); return true;
    case kMenuEditor: screenEditor(); return true;
    default: return false;
    }
}
