/*
 * Quotes text for JSON byte by byte; jsonQuotedSize mirrors the escape cases of appendJsonQuoted,
 * so both must change together or the reserved room no longer matches.
 */
#include "online/json_quote.h"

void appendJsonQuoted(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and wrongly count as
        // below 0x20.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}

size_t jsonQuotedSize(std::string_view text) {
    size_t n = 2;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        n += c == '"' || c == '\\' ? 2 : c < 0x20 ? 6 : 1;
    }
    return n;
}

std::string jsonQuote(std::string_view text) {
    std::string out;
    out.reserve(jsonQuotedSize(text));
    appendJsonQuoted(out, text);
    return out;
}
