// The one routine that writes a string value into outgoing JSON.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Surrounding quotes; quote and backslash escaped; bytes below 0x20 as \u00XX; all other
// bytes (UTF-8 included) passed through.
std::string jsonQuote(std::string_view text);
// The same, appended to out without a temporary copy (for texts that carry a secret).
void appendJsonQuoted(std::string& out, std::string_view text);
// The length jsonQuote(text) has, quotes included.
size_t jsonQuotedSize(std::string_view text);
