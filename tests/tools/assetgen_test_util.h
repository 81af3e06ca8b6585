// Readers for the generator's tests: the build outputs, a small JSON tree for the GLB chunk and
// a Radiance HDR decoder that accepts only what the game's reader accepts.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A file that cannot be opened gives an empty vector and no error here; the decoders then refuse
// it at their first check.
inline std::vector<uint8_t> readAsset(const std::string& name) {
    std::ifstream f(std::string(KV_ASSET_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double num = 0;
    std::string str;
    std::vector<Json> items;
    std::map<std::string, Json> fields;
    bool has(const std::string& k) const { return fields.count(k) != 0; }
    // A missing key gives a shared null value, so lookups can be chained through absent objects.
    // The index form below throws when out of range.
    const Json& operator[](const std::string& k) const {
        static const Json none;
        auto it = fields.find(k);
        return it == fields.end() ? none : it->second;
    }
    const Json& operator[](size_t i) const { return items.at(i); }
    size_t size() const { return items.size(); }
    int i() const { return int(num); }
};

// Enough JSON for the generator's own output (no escapes beyond \" and \\).
inline bool parseJsonText(const std::string& s, size_t& p, Json& out) {
    // p is shared with the caller through the recursion and ends just past the value read. After a
    // failure, p and the partly filled output are of no use.
    auto ws = [&] {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\t' || s[p] == '\r')) ++p;
    };
    ws();
    if (p >= s.size()) return false;
    char c = s[p];
    if (c == '{') {
        out.kind = Json::Object;
        ++p;
        ws();
        // At the end of the text s[p] reads as the terminating null, so an object that is cut off
        // here fails the comparisons instead of reading beyond the string.
        if (s[p] == '}') return ++p, true;
        for (;;) {
            Json key;
            if (!parseJsonText(s, p, key) || key.kind != Json::String) return false;
            ws();
            if (s[p++] != ':') return false;
            if (!parseJsonText(s, p, out.fields[key.str])) return false;
            ws();
            // After a comma the loop insists on another key, so a trailing comma before the brace
            // is an error.
            if (s[p] == ',') { ++p; continue; }
            if (s[p] == '}') return ++p, true;
            return false;
        }
    }
    if (c == '[') {
        out.kind = Json::Array;
        ++p;
        ws();
        if (s[p] == ']') return ++p, true;
        for (;;) {
            out.items.emplace_back();
            if (!parseJsonText(s, p, out.items.back())) return false;
            ws();
            if (s[p] == ',') { ++p; continue; }
            if (s[p] == ']') return ++p, true;
            return false;
        }
    }
    if (c == '"') {
        out.kind = Json::String;
        for (++p; p < s.size() && s[p] != '"'; ++p) {
            // The backslash is dropped and the next character taken as it stands, whatever it is.
            if (s[p] == '\\') ++p;
            out.str += s[p];
        }
        return p++ < s.size();
    }
    if (s.compare(p, 4, "true") == 0) return out.kind = Json::Bool, out.num = 1, p += 4, true;
    if (s.compare(p, 5, "false") == 0) return out.kind = Json::Bool, p += 5, true;
    if (s.compare(p, 4, "null") == 0) return p += 4, true;
    char* end = nullptr;
    out.kind = Json::Number;
    // strtod also takes forms that JSON forbids, such as hexadecimal; the text is refused when no
    // character could be read as a number.
    out.num = std::strtod(s.c_str() + p, &end);
    if (end == s.c_str() + p) return false;
    p = size_t(end - s.c_str());
    return true;
}

struct Glb {
    Json json;
    std::vector<uint8_t> bin;
};

inline uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The container as the game's loader reads it: JSON at 20, BIN data at 28 + L.
inline bool splitGlb(const std::vector<uint8_t>& f, Glb& out, std::string& err) {
    // 28 bytes hold the 12-byte file header and two 8-byte chunk headers, which makes the fixed
    // reads up to offset 19 valid.
    if (f.size() < 28 || le32(f.data()) != 0x46546C67u) return err = "not a GLB file", false;
    uint32_t L = le32(&f[12]);
    if (le32(&f[8]) != f.size()) return err = "total length", false;
    // This has to pass before the second chunk header is read at 20 + L. The sum is made in size_t
    // because in 32 bits a length of 0xFFFFFFFC plus 28 would wrap to 24 and pass.
    if (L % 4 || 28 + size_t(L) > f.size() || le32(&f[16]) != 0x4E4F534Au) return err = "json chunk", false;
    uint32_t B = le32(&f[20 + L]);
    if (le32(&f[24 + L]) != 0x004E4942u || 28 + size_t(L) + B != f.size() || B % 4) return err = "bin chunk", false;
    std::string text(f.begin() + 20, f.begin() + 20 + L);
    size_t p = 0;
    if (!parseJsonText(text, p, out.json)) return err = "json", false;
    out.bin.assign(f.begin() + 28 + L, f.end());
    return true;
}

struct Hdr {
    int width = 0, height = 0;
    std::vector<uint8_t> rgbe;  // 4 per pixel
    float value(int x, int y, int c) const {
        const uint8_t* p = &rgbe[(size_t(y) * width + x) * 4];
        // Exponent 0 means black whatever the other bytes hold. Otherwise 136 is the bias 128 plus
        // 8 for the mantissa bits: byte 128 with exponent 129 gives 128 / 128 = 1.
        return p[3] ? float(p[c]) * std::ldexp(1.0f, int(p[3]) - 136) : 0.0f;
    }
};

// Header lines end at LF only; rows must all be new-style run-length encoded.
inline bool decodeHdrStrict(const std::vector<uint8_t>& f, Hdr& out, std::string& err) {
    size_t p = 0;
    auto line = [&](std::string& l) {
        l.clear();
        while (p < f.size() && f[p] != '\n') l += char(f[p++]);
        // False when the data ends before a line feed; otherwise p steps past it to the next line.
        return p++ < f.size();
    };
    std::string l;
    if (!line(l) || l.compare(0, 2, "#?") != 0) return err = "magic", false;
    for (;;) {
        if (!line(l)) return err = "header", false;
        // With CR LF endings the blank line that closes the header would hold a CR and not be
        // empty, and the search would run on into the pixels.
        if (l.find('\r') != std::string::npos) return err = "carriage return in header", false;
        if (l.empty()) break;
    }
    if (!line(l) || std::sscanf(l.c_str(), "-Y %d +X %d", &out.height, &out.width) != 2) return err = "resolution", false;
    out.rgbe.assign(size_t(out.width) * out.height * 4, 0);
    std::vector<uint8_t> plane(size_t(out.width));
    for (int y = 0; y < out.height; ++y) {
        // A row starts with 2, 2 and its width, high byte first: 700 is written as 2, 188. The
        // high byte must stay below 0x80, which limits a row to 32767 pixels.
        if (p + 4 > f.size() || f[p] != 2 || f[p + 1] != 2 || f[p + 2] >= 0x80 || (f[p + 2] << 8 | f[p + 3]) != out.width)
            return err = "row " + std::to_string(y) + " not run-length encoded", false;
        p += 4;
        // The four channels of a row follow one another as separate planes. Each must be filled
        // exactly, so a packet cannot reach from one plane into the next.
        for (int c = 0; c < 4; ++c) {
            int x = 0;
            while (x < out.width) {
                if (p >= f.size()) return err = "early end", false;
                int n = f[p++];
                // Above 128 the count is a run: 228 means the next byte repeated 100 times. From 1
                // to 128 it is the number of literal bytes that follow.
                if (n > 128) {
                    n -= 128;
                    if (x + n > out.width || p >= f.size()) return err = "overrun", false;
                    for (int k = 0; k < n; ++k) out.rgbe[(size_t(y) * out.width + x++) * 4 + c] = f[p];
                    ++p;
                } else {
                    if (n == 0 || x + n > out.width || p + n > f.size()) return err = "bad literal", false;
                    for (int k = 0; k < n; ++k) out.rgbe[(size_t(y) * out.width + x++) * 4 + c] = f[p++];
                }
            }
        }
    }
    if (p != f.size()) return err = "trailing bytes", false;
    return true;
}
