// The online client as the shell drives it. Until the client is built, the session is never
// signed in and the per-frame tick has nothing to drain.
#pragma once

struct OnlineSession {
    bool signedIn = false;
    int lobbyState = 0;  // 0 idle, 1 connecting, 2 open, 3 failed
};
extern OnlineSession onlineSession;

void onlineTick(float dt);
void resumeSession();
void submitOnlineAccount();
