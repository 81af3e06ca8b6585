#include "ui/screens.h"

int32_t settingsTab = kTabGraphics;
int32_t rebindAction = -1;
int32_t rebindSlot = 0;
