// The dispatch of the messages the online service sends, by their "type".
#pragma once
#include <string>

// One received message of the lobby or race connection.
void onServerMessage(std::string text);
