// The staged file: the verified new program written beside the running one under a name of
// its own, "Kestrelvox-update-" and a fresh GUID in registry form, until the swap moves it
// into place or the Updater deletes it.
#pragma once
#include <cstdint>
#include <string>

inline constexpr const char* kStagedPrefix = "Kestrelvox-update-";

// A random (version 4) GUID as 38 characters: braces, upper-case hexadecimal digits and
// hyphens, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}. False when no random bytes could be had.
bool newGuid(std::string& guid);
// The same form from 16 given bytes.
std::string guidText(const uint8_t bytes[16]);
