// The menu screen the screens show; kMenuRacing while a race runs. Any other value shows the
// main menu.
#pragma once
#include <cstdint>

enum MenuScreenId : int32_t {
    kMenuMain = 0,
    kMenuGarage = 1,
    kMenuSettings = 2,
    kMenuQuick = 3,
    kMenuCareer = 4,
    kMenuEditor = 5,
    kMenuMultiplayer = 6,
    kMenuTournaments = 7,
    kMenuRacing = 8,
};

extern int32_t menuScreen;
