/*
 * Turns received text into checked values in two passes: a strict scan that only accepts or
 * rejects, then the parse that builds the JVal tree. readServerMessage joins the two and hands
 * back the tree with its type. The small readers then take single members out of the tree,
 * replacing a wrong kind with a default and holding numbers in range, so callers need no checks of
 * their own. wipeJson is the last step, once the values have been copied out.
 */
#include "online/server_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/startup_log.h"
#include "platform/password_hash.h"
#include "ui/local_profiles.h"

namespace {
// A recursive descent over [p, end) that stores nothing. Each method starts at p and leaves it
// just after what it accepted; after a false, p has no meaning and the scan must stop.
struct Strict {
    const char* p;
    const char* end;
    bool ws() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
        return true;
    }
    bool lit(const char* word) {
        for (; *word; ++word, ++p)
            if (p >= end || *p != *word) return false;
        return true;
    }
    static bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    bool string() {
        ++p;  // the opening quote
        while (p < end) {
            unsigned char c = static_cast<unsigned char>(*p++);
            if (c == '"') return true;
            // Raw control characters are refused inside a string; a line feed has to arrive as the
            // escape \n.
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (p >= end) return false;
            char e = *p++;
            if (e == 'u') {
                for (int i = 0; i < 4; ++i)
                    if (p >= end || !hex(*p++)) return false;
            } else if (!std::strchr("\"\\/bfnrt", e) || e == 0) {
                return false;
            }
        }
        return false;
    }
    bool digits() {
        const char* start = p;
        while (p < end && *p >= '0' && *p <= '9') ++p;
        return p > start;
    }
    bool number() {
        if (p < end && *p == '-') ++p;
        // A leading 0 ends the integer part. For "01" the scan stops before the 1, and the caller
        // then finds a character that is no comma, bracket or end.
        if (p < end && *p == '0') ++p;
        else if (!digits()) return false;
        if (p < end && *p == '.') {
            ++p;
            if (!digits()) return false;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end && (*p == '+' || *p == '-')) ++p;
            if (!digits()) return false;
        }
        return true;
    }
    bool value(int depth) {
        ws();
        if (p >= end) return false;
        switch (*p) {
        case '"': return string();
        case 't': return lit("true");
        case 'f': return lit("false");
        case 'n': return lit("null");
        case '[':
        case '{': {
            // Bounds the recursion here, and with it that of wipeJson. The outermost container has
            // depth 0, so kJsonMaxDepth containers may be nested and one more is refused.
            if (depth >= kJsonMaxDepth) return false;
            bool object = *p++ == '{';
            char close = object ? '}' : ']';
            ws();
            // Empty containers are accepted only here. After a comma the loop demands another
            // member or value, so "[1,]" fails.
            if (p < end && *p == close) return ++p, true;
            for (;;) {
                if (object) {
                    ws();
                    if (p >= end || *p != '"' || !string()) return false;
                    ws();
                    if (p >= end || *p++ != ':') return false;
                }
                if (!value(depth + 1)) return false;
                ws();
                if (p >= end) return false;
                char c = *p++;
                if (c == close) return true;
                if (c != ',') return false;
            }
        }
        default: return number();
        }
    }
};
}  // namespace

bool jsonWellFormed(std::string_view text) {
    Strict s{text.data(), text.data() + text.size()};
    if (!s.value(0)) return false;
    s.ws();
    // Anything left after the value and its white space, such as a second value, makes the text
    // malformed.
    return s.p == s.end;
}

bool readServerMessage(const std::string& text, JVal& out, std::string& type) {
    if (!jsonWellFormed(text)) {
        // The log gets the size only, since the text itself may hold a token.
        startupLog(("online: dropped a message that is not JSON (" + std::to_string(text.size()) + " bytes)").c_str());
        return false;
    }
    JsonCursor c{text.data(), text.data() + text.size()};
    out = parseJson(c);
    const JVal& t = out.get("type");
    if (out.type != JObject || t.type != JString || t.text.empty()) {
        startupLog("online: dropped a message without a type");
        return false;
    }
    type = t.text;
    return true;
}

std::string textOf(const JVal& v) { return v.type == JString ? v.text : std::string(); }

void cutToShownLength(std::string& text) {
    if (text.size() <= kShownTextMax) return;
    // text[end] is the first byte to go. While it is a continuation byte the cut moves back: for a
    // three-byte character at 499 to 501, end goes from 500 to 499 and the whole character is
    // dropped.
    size_t end = kShownTextMax;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // inside a character
    text.resize(end);
}

std::string shownText(const JVal& v) {
    if (v.type != JString) return std::string();
    // One byte more than the limit is copied, so cutToShownLength still sees that the text is too
    // long and can look at the byte behind the cut.
    std::string text = v.text.substr(0, kShownTextMax + 1);
    cutToShownLength(text);
    return text;
}
bool flagOf(const JVal& v) { return v.type == JBool && v.boolean; }

double numberIn(const JVal& v, double def, double lo, double hi) {
    // The default passes through the clamp as well, so a def outside [lo, hi] is not returned as
    // it is.
    double x = v.type == JNumber && std::isfinite(v.number) ? v.number : def;
    return std::clamp(x, lo, hi);
}

int32_t intIn(const JVal& v, int32_t def, int32_t lo, int32_t hi) {
    // The clamp to int32_t bounds comes first, which keeps the cast defined for numbers such as
    // 1e300.
    return static_cast<int32_t>(std::trunc(numberIn(v, def, lo, hi)));
}

double timeMs(const JVal& v, double def) {
    constexpr double kLimit = 1e13;  // about the year 2286
    if (v.type != JNumber || !std::isfinite(v.number) || std::fabs(v.number) > kLimit) return def;
    return v.number;
}

// Needs a tree it may change, and goes through keys as well as values. Strings copied out of the
// tree earlier are not reached.
void wipeJson(JVal& v) {
    plat::wipeBytes(v.text.data(), v.text.size());
    for (JVal& item : v.items) wipeJson(item);
    for (JMember& m : v.members) {
        plat::wipeBytes(m.key.data(), m.key.size());
        wipeJson(m.value);
    }
}

bool usableRiderName(std::string_view name) { return validRiderName(std::string(name)); }

// Works on bytes, not characters: a space becomes %20, and a two-byte UTF-8 letter C3 A9 becomes
// %C3%A9.
std::string percentEncoded(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
