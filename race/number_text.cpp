#include "race/number_text.h"

#include <charconv>
#include <cmath>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Past the blanks and a leading '+' (which from_chars refuses but a stream takes); npos when
// nothing that could be a number is left.
size_t numberStart(std::string_view text, size_t pos) {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    size_t start = pos;
    bool plus = pos < text.size() && text[pos] == '+';
    if (plus) ++start;
    if (start >= text.size() || (plus && text[start] == '-')) return std::string_view::npos;
    return start;
}

}  // namespace

void appendNumber(std::string& out, float v) {
    char buf[32];
    // The general form with 6 significant digits is printf's %g, independent of locale.
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 6);
    out.append(buf, res.ptr);
}

bool readNumber(std::string_view text, size_t& pos, float& value) {
    size_t start = numberStart(text, pos);
    if (start == std::string_view::npos) return false;
    float v = 0;
    auto res = std::from_chars(text.data() + start, text.data() + text.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || !std::isfinite(v)) return false;
    value = v;
    pos = static_cast<size_t>(res.ptr - text.data());
    return true;
}

bool readInteger(std::string_view text, size_t& pos, int64_t& value) {
    size_t start = numberStart(text, pos);
    if (start == std::string_view::npos) return false;
    int64_t v = 0;
    auto res = std::from_chars(text.data() + start, text.data() + text.size(), v, 10);
    if (res.ec != std::errc()) return false;
    value = v;
    pos = static_cast<size_t>(res.ptr - text.data());
    return true;
}
