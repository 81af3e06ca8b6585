#include "app/settings_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "app/math.h"
#include "app/settings_keys.h"
#include "app/startup_log.h"
#include "platform/files.h"

namespace {

constexpr int kFileVersion = 4;

// ---- writing ----------------------------------------------------------------------------

// Builds key-and-value lines. Numbers go through to_chars, so no locale ever changes them.
struct LineWriter {
    std::string out;
    std::string_view eol;

    void begin(std::string_view key) {
        out += key;
        out += ' ';
    }
    void putInt(std::string_view key, int64_t v) {
        begin(key);
        char buf[24];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        out += eol;
    }
    void putBool(std::string_view key, bool v) { putInt(key, v ? 1 : 0); }
    // printf's "%g": at most six significant digits, trailing zeros dropped (0.8, 62, 1e-05).
    void putFloat(std::string_view key, float v) {
        begin(key);
        char buf[32];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 6).ptr);
        out += eol;
    }
    // printf's "%06x": lower-case hex, at least six digits, no prefix.
    void putColour(std::string_view key, uint32_t v) {
        begin(key);
        char buf[16];
        char* end = std::to_chars(buf, buf + sizeof buf, v, 16).ptr;
        for (auto n = end - buf; n < 6; ++n) out += '0';
        out.append(buf, end);
        out += eol;
    }
    // A key made of a stem and up to two digits: "upg" 4 2 -> "upg42", "key" 14 -> "key14".
    static std::string indexed(std::string_view stem, int a, int b = -1) {
        std::string key(stem);
        key += std::to_string(a);
        if (b >= 0) key += std::to_string(b);
        return key;
    }
};

// A key's line, written as its field's type is.
void putKey(LineWriter& w, const SettingKey& k, const Settings& s) {
    if (k.i) w.putInt(k.key, k.i.in(s));
    else if (k.f) w.putFloat(k.key, k.f.in(s));
    else if (k.b) w.putBool(k.key, k.b.in(s));
    else if (k.rule == KeyRule::Colour) w.putColour(k.key, s.*k.u);
    else w.putInt(k.key, s.*k.u);
}

// The upgrades, career results, stunt scores and lap bests, behind the progress keys.
void putProgressFamilies(LineWriter& w, const Settings& s) {
    for (int b = 0; b < 5; ++b)
        for (int k = 0; k < 3; ++k) w.putInt(LineWriter::indexed("upg", b, k), s.upg[b][k]);
    for (int e = 0; e < 8; ++e) w.putInt(LineWriter::indexed("ev", e), s.ev[e]);
    for (int t = 0; t < 3; ++t) {
        w.putInt(LineWriter::indexed("stunt", t), s.stunt[t]);
        w.putFloat(LineWriter::indexed("lap", t), s.lap[t]);
    }
}

// ---- reading ----------------------------------------------------------------------------

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The next white-space separated token from pos; false at the end of the text.
bool nextToken(std::string_view text, size_t& pos, std::string_view& token) {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    if (pos == text.size()) return false;
    size_t start = pos;
    while (pos < text.size() && !isBlank(text[pos])) ++pos;
    token = text.substr(start, pos - start);
    return true;
}

// A decimal number read as atof reads it: optional sign, digits, fraction, exponent (and
// atof's hex, inf and nan forms); reading stops at the first character that does not fit, no
// number gives 0, overflow gives an infinity. Always in the C locale.
double parseDecimal(std::string_view token) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::string s(token);  // strtod wants a terminated string; an embedded NUL ends the number
    if (cLocale) return strtod_l(s.c_str(), nullptr, cLocale);
    return std::strtod(s.c_str(), nullptr);  // the program never leaves the C locale
}

// A token that is a plain integer (an optional sign, then digits only), read exactly; values
// far beyond 32 bits stop growing, so they still saturate. False for any other token.
bool parsePlainInteger(std::string_view s, int64_t& out) {
    size_t p = 0;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    if (p == s.size()) return false;
    int64_t v = 0;
    for (; p < s.size(); ++p) {
        if (s[p] < '0' || s[p] > '9') return false;
        if (v < (int64_t(1) << 40)) v = v * 10 + (s[p] - '0');
    }
    out = negative ? -v : v;
    return true;
}

// A leading decimal integer at pos as "%d" reads it (optional sign, at least one digit),
// saturated to the 32-bit range. False when there are no digits; pos then stays.
bool parseLeadingInt(std::string_view s, size_t& pos, int32_t& out) {
    size_t p = pos;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    size_t digits = p;
    int64_t v = 0;
    for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p) {
        if (v <= std::numeric_limits<int32_t>::max()) v = v * 10 + (s[p] - '0');
    }
    if (p == digits) return false;
    if (negative) v = -v;
    out = static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
    pos = p;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An unsigned hex number with an optional 0x prefix, up to the first non-hex character; no
// digits give 0, more than 32 bits give 0xFFFFFFFF.
uint32_t parseHex(std::string_view s) {
    size_t p = 0;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) p = 2;
    uint64_t v = 0;
    for (; p < s.size(); ++p) {
        int d = hexDigit(s[p]);
        if (d < 0) break;
        v = std::min<uint64_t>(v * 16 + static_cast<uint64_t>(d), 0xFFFFFFFFu);
    }
    return static_cast<uint32_t>(v);
}

bool isDigitIn(char c, char hi) { return c >= '0' && c <= hi; }

// One key and value into the record. Returns nothing: a key without a rule is skipped.
void applyPair(Settings& s, std::string_view key, std::string_view value, int& version) {
    const float f = toSingle(parseDecimal(value));
    // The int and mask keys take a whole number to the last digit: through the float, money or
    // a mask past 2^24 would come back with other low digits. Anything else written in the
    // value keeps the float's reading.
    int64_t whole = 0;
    const bool plain = parsePlainInteger(value, whole);
    const int32_t i = plain ? static_cast<int32_t>(std::clamp<int64_t>(whole, INT32_MIN, INT32_MAX)) : truncToInt(f);
    const uint32_t mask = plain ? static_cast<uint32_t>(std::clamp<int64_t>(whole, INT32_MIN, UINT32_MAX))
                                : static_cast<uint32_t>(i);
    const int32_t nonNegative = std::max(i, 0);

    if (const SettingKey* k = findSettingKey(key)) {
        if (k->i) k->i.in(s) = k->allowed(i);
        else if (k->f) k->f.in(s) = k->allowed(f);
        else if (k->b) k->b.in(s) = i != 0;
        else if (k->rule == KeyRule::Colour) s.*k->u = parseHex(value);
        else s.*k->u = mask | k->bits;
        return;
    }

    if (key == "gfxv") version = i;
    else if (key.size() == 5 && key.starts_with("upg")) {
        if (isDigitIn(key[3], '4') && isDigitIn(key[4], '2')) s.upg[key[3] - '0'][key[4] - '0'] = std::clamp(i, 0, 3);
    } else if (key.size() == 3 && key.starts_with("ev")) {
        if (isDigitIn(key[2], '7')) s.ev[key[2] - '0'] = nonNegative;
    } else if (key.size() == 6 && key.starts_with("stunt")) {
        if (isDigitIn(key[5], '2')) s.stunt[key[5] - '0'] = nonNegative;
    } else if (key.size() == 4 && key.starts_with("lap")) {
        // 1e8 s or more (infinity too) is no time at all: no best, as 0 says.
        if (isDigitIn(key[3], '2')) s.lap[key[3] - '0'] = f > 0 && f < 1e8f ? f : 0;
    } else if (key.starts_with("key")) {
        size_t p = 3;
        int32_t action = 0;  // "key" alone, or no digits behind it, is action 0
        parseLeadingInt(key, p, action);
        if (action < 0 || action >= kActionCount) return;
        size_t q = 0;
        int32_t first = 0, second = 0;
        if (!parseLeadingInt(value, q, first)) return;
        if (q < value.size() && value[q] == ',') {
            ++q;
            parseLeadingInt(value, q, second);
        }
        s.keys[action][0] = static_cast<uint8_t>(std::clamp(first, 0, 255));
        s.keys[action][1] = static_cast<uint8_t>(std::clamp(second, 0, 255));
    }
}

// What belongs to this computer rather than to a profile.
void copyDeviceFields(const Settings& from, Settings& to) {
    std::copy(&from.keys[0][0], &from.keys[0][0] + sizeof from.keys, &to.keys[0][0]);
    for (const SettingKey& k : settingKeys())
        if (k.owner == KeyOwner::Device) k.copy(from, to);
}

// A device file that is there but cannot be read (no permission, a folder, a pipe) still holds
// this computer's settings as the player left them: saving the defaults read in its place
// would lose them. It is kept as it is while the device fields stay as they were when it
// could not be read; the player's first change of one of them writes the file anew.
struct HeldDeviceFile {
    std::string path;  // empty: nothing held
    Settings fields;   // the device fields in use since it could not be read
};
HeldDeviceFile heldDevice;

bool sameDeviceFields(const Settings& a, const Settings& b) {
    Settings da, db;
    copyDeviceFields(a, da);
    copyDeviceFields(b, db);
    return da.fileText() == db.fileText();
}

}  // namespace

std::string Settings::fileText() const {
    // Lines end with CR LF on every platform, so a file is the same bytes wherever it was saved.
    LineWriter w{{}, "\r\n"};
    w.out.reserve(1536);
    w.putInt("gfxv", kFileVersion);
    for (const SettingKey& k : settingKeys()) putKey(w, k, *this);
    putProgressFamilies(w, *this);
    for (int a = 0; a < kActionCount; ++a) {
        w.begin(LineWriter::indexed("key", a));
        w.out += std::to_string(keys[a][0]);
        w.out += ',';
        w.out += std::to_string(keys[a][1]);
        w.out += w.eol;
    }
    return std::move(w.out);
}

std::string Settings::progressText() const {
    LineWriter w{{}, "\n"};
    for (const SettingKey& k : settingKeys())
        if (k.owner == KeyOwner::Progress) putKey(w, k, *this);
    putProgressFamilies(w, *this);
    return std::move(w.out);
}

bool Settings::write(const std::string& path, std::string& err) const {
    if (path.empty()) {
        err = "no settings file to write";
        return false;
    }
    return plat::writeFileAtomic(path, fileText(), err);
}

bool Settings::read(std::string_view text) {
    int version = 0;  // no "gfxv" line: the oldest files, and the progress text
    size_t pos = 0;
    std::string_view key, value;
    while (nextToken(text, pos, key) && nextToken(text, pos, value)) applyPair(*this, key, value, version);

    finOwned |= 1u << (static_cast<uint32_t>(finish) & 31u);  // the finish in use is always owned

    if (version < 4 && preset == 4) {
        mblur = true;
        cloudSteps = 80;
    }
    if (version < 3) dynfps = 0;
    if (version < 2 && preset >= 0 && preset <= 4) applyPreset(preset);
    return true;
}

plat::FileRead Settings::loadFrom(const std::string& path) {
    std::string text;
    plat::FileRead r = plat::readStoredFile(path, text, kMaxSettingsFileBytes);
    if (r == plat::FileRead::Read) read(text);
    return r;
}

bool Settings::load(const std::string& path) { return loadFrom(path) == plat::FileRead::Read; }

bool loadDeviceSettings(Settings& live, const std::string& devicePath) {
    if (devicePath.empty()) return false;
    Settings fromFile;
    fromFile.applyPreset(2);  // what a device file without graphics lines leaves in place
    plat::FileRead r = fromFile.loadFrom(devicePath);
    if (r == plat::FileRead::Refused) {
        heldDevice = {devicePath, live};
        startupLog(("cannot read " + devicePath +
                    " (not a readable settings file of 1 MiB or less); it is kept as it is until a device setting "
                    "changes")
                       .c_str());
    } else if (heldDevice.path == devicePath) {
        heldDevice = {};
    }
    if (r != plat::FileRead::Read) return false;
    copyDeviceFields(fromFile, live);
    return true;
}

bool saveSettings(const Settings& record, const std::string& profilePath, const std::string& devicePath,
                  std::string& err) {
    if (profilePath.empty()) return true;  // nobody signed in: nothing is kept
    bool ok = record.write(profilePath, err);
    if (!devicePath.empty() && devicePath == heldDevice.path) {
        if (sameDeviceFields(record, heldDevice.fields)) return ok;
        heldDevice = {};
    }
    if (!devicePath.empty() && devicePath != profilePath) {
        std::string deviceErr;
        if (!record.write(devicePath, deviceErr)) {
            err = ok ? deviceErr : err + "; " + deviceErr;
            ok = false;
        }
    }
    return ok;
}
