// The rider kit other players see: the bike, the paint finish and five colours (0xRRGGBB).
// A plain value copied into the records that hold it; the defaults are a fresh settings
// record's garage kit. The online client reads and writes its JSON form.
#pragma once
#include <cstdint>

struct Kit {
    int32_t bike = 0;    // row of the bike table, 0 to 4
    int32_t finish = 0;  // paint finish, 0 to 4
    uint32_t paint = 0xD8102A;
    uint32_t accent = 0x151216;
    uint32_t wheel = 0x151216;
    uint32_t suit = 0xD8102A;
    uint32_t helmet = 0xF2EFE9;
};
