#include "ui/screens.h"

int32_t settingsTab = 0;
int32_t rebindAction = -1;
int32_t rebindSlot = 0;

void screenAccount() {}
void screenMain() {}
void screenGarage() {}
void screenSettings() {}
void screenQuick() {}
void screenCareer() {}
void screenEditor() {}
void screenReplay() {}
void screenPhoto() {}
void drawHud() {}
void drawFlash() {}
void screenPause() {}
void screenFinish() {}
void screenResults() {}
void drawPerfOverlay() {}
