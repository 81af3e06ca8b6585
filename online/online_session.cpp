#include "online/online_session.h"

OnlineSession onlineSession;

void onlineTick(float dt) { (void)dt; }

void resumeSession() {}

void submitOnlineAccount() {}
