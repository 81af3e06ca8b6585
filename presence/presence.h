// Rich presence for the desktop chat client. The worker that talks to the client's local
// socket is not built yet: starting and updating it do nothing.
#pragma once

struct Presence {
    bool started = false;
};
extern Presence presence;

void startPresence();
void updatePresence();
