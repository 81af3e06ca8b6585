// Reading what the online service sends. Every message is checked before it is looked at: it
// must be well-formed JSON holding one object with a text "type"; anything else is dropped
// with a log line. Inside a message a member that is missing or of another kind reads as an
// empty text, false or the default number, and every number is range-checked before it
// becomes an integer, a count, a lap, a time or money: a number that is not finite gives the
// default and one out of range saturates at the range's end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/json.h"

// Strict RFC 8259 JSON: one value, nothing but white space after it, nesting no deeper than
// the reader allows.
bool jsonWellFormed(std::string_view text);

// The message parsed into out with its type; false (and one log line) when it is not a JSON
// object with a non-empty text "type".
bool readServerMessage(const std::string& text, JVal& out, std::string& type);

std::string textOf(const JVal& v);
// A server text that reaches the screen is cut to this many bytes where it is read: the toast,
// the lists and the feed draw every character of what they hold, every frame.
inline constexpr size_t kShownTextMax = 500;
// textOf, cut to kShownTextMax bytes where a UTF-8 character begins.
std::string shownText(const JVal& v);
void cutToShownLength(std::string& text);
bool flagOf(const JVal& v);  // true only for the JSON value true
// The number when it is finite, else def; then held inside [lo, hi].
double numberIn(const JVal& v, double def, double lo, double hi);
// The same, truncated toward zero.
int32_t intIn(const JVal& v, int32_t def, int32_t lo, int32_t hi);
// A server time in ms: finite and within a few centuries of 1970, else def.
double timeMs(const JVal& v, double def);

// Overwrites every text in the tree with zeros (a message that carried a token).
void wipeJson(JVal& v);

// A name the server gave that may become part of a file name: 1 to 16 bytes of 0-9 A-Z a-z
// _ -, as a local rider profile name.
bool usableRiderName(std::string_view name);
// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX, for server texts placed in a request target.
std::string percentEncoded(std::string_view text);
