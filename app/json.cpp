#include "app/json.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

bool atEnd(const JsonCursor& c) { return c.p >= c.end; }
// At the end of the text a character reads as 0.
char peek(const JsonCursor& c) { return atEnd(c) ? '\0' : *c.p; }
char take(JsonCursor& c) { return atEnd(c) ? '\0' : *c.p++; }
void advance(JsonCursor& c, size_t n) { c.p += std::min(n, static_cast<size_t>(c.end - c.p)); }

// Form feed and vertical tab are not white space here.
void skipWhite(JsonCursor& c) {
    while (!atEnd(c) && (*c.p == ' ' || *c.p == '\t' || *c.p == '\n' || *c.p == '\r')) ++c.p;
}

void appendUtf8(std::string& out, unsigned long cp) {
    // Surrogate halves are not combined: each becomes its own three-byte sequence.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The cursor is on the opening quote, or on whatever character stands in for it.
std::string readString(JsonCursor& c) {
    std::string out;
    advance(c, 1);
    while (!atEnd(c) && *c.p != '"') {
        char ch = *c.p++;
        if (ch != '\\') {
            out += ch;
            continue;
        }
        if (atEnd(c)) break;
        char e = *c.p++;
        switch (e) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char hex[5] = {};
                size_t n = std::min<size_t>(4, static_cast<size_t>(c.end - c.p));
                std::memcpy(hex, c.p, n);
                advance(c, 4);
                appendUtf8(out, std::strtoul(hex, nullptr, 16));
                break;
            }
            default: out += e; break;
        }
    }
    advance(c, 1);  // the closing quote, when there is one
    return out;
}

// Characters strtod may take: its leading white space, signs, digits, the decimal point,
// exponents, the hexadecimal form and "inf", "infinity", "nan", "nan(chars)".
bool numberChar(char ch) {
    unsigned char u = static_cast<unsigned char>(ch);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || ch == '+' ||
           ch == '-' || ch == '.' || ch == '(' || ch == ')' || ch == '_' || ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// Numbers never depend on the process locale.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c;
}

// strtod needs a terminated text and the input has none, so the candidate characters are
// copied first. When nothing converts the number is 0 and the cursor stays.
double readNumber(JsonCursor& c) {
    const char* runEnd = c.p;
    while (runEnd < c.end && numberChar(*runEnd)) ++runEnd;
    size_t n = static_cast<size_t>(runEnd - c.p);
    char small[64];
    std::string large;
    char* buf = small;
    if (n >= sizeof small) {
        large.assign(c.p, n);
        buf = large.data();
    } else {
        std::memcpy(small, c.p, n);
        small[n] = '\0';
    }
    char* stop = buf;
    double v = cLocale() ? strtod_l(buf, &stop, cLocale()) : std::strtod(buf, &stop);
    if (stop == buf) return 0.0;
    c.p += stop - buf;
    return v;
}

// Steps past the opening bracket; true for an empty container, whose close is stepped past.
bool openEmpty(JsonCursor& c, char close) {
    advance(c, 1);
    skipWhite(c);
    if (peek(c) != close) return false;
    advance(c, 1);
    return true;
}

JVal parseValue(JsonCursor& c, int depth) {
    skipWhite(c);
    JVal v;
    if (atEnd(c)) return v;
    char ch = *c.p;
    if ((ch == '[' || ch == '{') && depth >= kJsonMaxDepth) return v;
    switch (ch) {
        case '"':
            v.type = JString;
            v.text = readString(c);
            break;
        case '[':
            v.type = JArray;
            if (openEmpty(c, ']')) break;
            while (!atEnd(c)) {
                v.items.push_back(parseValue(c, depth + 1));
                skipWhite(c);
                if (take(c) != ',') break;
            }
            break;
        case '{':
            v.type = JObject;
            if (openEmpty(c, '}')) break;
            for (;;) {
                skipWhite(c);
                JMember m;
                m.key = readString(c);
                skipWhite(c);
                advance(c, 1);  // the ':', whatever stands there
                m.value = parseValue(c, depth + 1);
                v.members.push_back(std::move(m));
                skipWhite(c);
                if (take(c) != ',' || atEnd(c)) break;
            }
            break;
        // Only the first letter is looked at.
        case 't':
            v.type = JBool;
            v.boolean = 1;
            advance(c, 4);
            break;
        case 'f':
            v.type = JBool;
            advance(c, 5);
            break;
        case 'n': advance(c, 4); break;
        default:
            v.type = JNumber;
            v.number = readNumber(c);
            break;
    }
    return v;
}

}  // namespace

JVal parseJson(JsonCursor& cursor) { return parseValue(cursor, 0); }

const JVal* JVal::find(const char* key) const {
    size_t n = std::strlen(key);
    for (const JMember& m : members)
        if (m.key.size() == n && std::memcmp(m.key.data(), key, n) == 0) return &m.value;
    return nullptr;
}

const JVal& JVal::get(const char* key) const {
    // Never destroyed, so lookups stay valid in global destructors too.
    static const JVal* const missing = new JVal();
    const JVal* v = find(key);
    return v ? *v : *missing;
}

const JVal& JVal::at(int64_t index) const {
    static const JVal* const outOfRange = new JVal();
    if (index < 0 || static_cast<uint64_t>(index) >= items.size()) return *outOfRange;
    return items[static_cast<size_t>(index)];
}

double JVal::num(double def) const { return type == JNumber ? number : def; }
