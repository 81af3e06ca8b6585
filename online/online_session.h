// The online client as the shell drives it. Until the client is built, the session is never
// signed in, no connection opens and the per-frame tick has nothing to drain.
#pragma once
#include <string>

struct OnlineSession {
    bool signedIn = false;
};
extern OnlineSession onlineSession;

// One connection to the online service.
struct WsClient {
    int state = 0;  // 0 idle, 1 connecting, 2 open, 3 failed
    // Queues one text message while the connection is open; otherwise drops it.
    void send(const std::string& text);
};
extern WsClient lobbyConnection;

void onlineTick(float dt);
void resumeSession();
void submitOnlineAccount();
// The player's garage kit as JSON text.
std::string kitJson();
