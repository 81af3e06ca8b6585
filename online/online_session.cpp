#include "online/online_session.h"

OnlineSession onlineSession;
WsClient lobbyConnection;

void WsClient::send(const std::string& text) { (void)text; }

void onlineTick(float dt) { (void)dt; }

void resumeSession() {}

void submitOnlineAccount() {}

std::string kitJson() { return "{}"; }
