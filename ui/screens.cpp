#include "ui/screens.h"

int32_t settingsTab = 0;
int32_t rebindAction = -1;
int32_t rebindSlot = 0;

// The menus are not built yet: these screens draw nothing for now.
void screenAccount() {}
void screenMain() {}
void screenGarage() {}
void screenSettings() {}
void screenQuick() {}
void screenCareer() {}
void screenEditor() {}
