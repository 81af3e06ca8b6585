#include "presence/presence.h"

Presence presence;

void startPresence() { presence.started = true; }

void updatePresence() {}
