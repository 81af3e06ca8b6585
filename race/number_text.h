// Numbers in the race's text files, written and read the same way in every locale: floats in
// printf's %g form (6 significant digits, whole numbers bare), read back as a stream would.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Appends v in the general form with 6 significant digits.
void appendNumber(std::string& out, float v);
// Reads one number at pos: blanks (CR included) skipped, then the longest number that starts there.
// False, pos unchanged, when no finite float starts there.
bool readNumber(std::string_view text, size_t& pos, float& value);
// The same for a decimal integer that fits in 64 bits, with an optional sign.
bool readInteger(std::string_view text, size_t& pos, int64_t& value);
