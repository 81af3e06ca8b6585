// What a player's landing is worth: the trick list of the flight, the multi-trick and combo
// multipliers, "Perfect", or a bail. Pure over the rider's trick state.
#pragma once
#include <cstdint>
#include <string>

struct Rider;

struct TrickLanding {
    bool bail = false;
    bool grabOut = false;   // the bail was a grab still held out
    float bailSide = 1;     // the side the player falls to
    int32_t tricks = 0;     // listed tricks, "Perfect" not counted
    bool perfect = false;
    int32_t points = 0;     // after every multiplier
    std::string text;       // "Big air" without tricks; "Combo xN  " before the list in a combo
};

// Scores the landing of rider r. With tricks the combo advances (combo and comboTimer are
// the race's); a bail clears it; "Big air" leaves it alone.
TrickLanding scoreLanding(const Rider& r, bool assist, int32_t& combo, float& comboTimer);
