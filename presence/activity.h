// What the chat client shows about the player: two short lines and a start time.
#pragma once
#include <cstdint>
#include <string>

struct Activity {
    std::string details;  // first line; empty = not sent
    std::string state;    // second line; empty = not sent
    uint64_t start = 0;   // seconds since 1970; 0 = no time sent
};

bool sameActivity(const Activity& a, const Activity& b);
