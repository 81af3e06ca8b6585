/*
 * Checks how a settings record turns into text and back: the exact bytes written, the clamping and
 * migration done on reading, and what a damaged file leaves behind. Small cases feed text straight
 * to read, while the file tests go through write, load, loadDeviceSettings and saveSettings in
 * temporary folders. Records are often compared through fileText, which covers the stored fields
 * in one step. Tests that meet unusual file forms do their reading in a child process, so a
 * blocked or crashed read is reported as a failure and does not take the whole run with it.
 */
#include "app/settings_file.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>
#include <vector>

#include "app/startup_log.h"
#include "platform/files.h"
#include "tests/platform/damaged_file.h"

namespace {

// Every line of a file saved from the defaults, checked by hand line by line.
const char* const kDefaultFile =
    "gfxv 4\r\n"
    "fpsLimit 0\r\n"
    "detail 1\r\n"
    "grade 1\r\n"
    "names 1\r\n"
    "flames 1\r\n"
    "cinema 1\r\n"
    "quack 1\r\n"
    "laps 3\r\n"
    "rivals 7\r\n"
    "diff 1\r\n"
    "aggr 1\r\n"
    "cam 0\r\n"
    "assist 1\r\n"
    "mph 0\r\n"
    "region 0\r\n"
    "shake 1\r\n"
    "map 1\r\n"
    "fps 0\r\n"
    "fov 62\r\n"
    "vol 0.8\r\n"
    "sfx 1\r\n"
    "eng 1\r\n"
    "preset 2\r\n"
    "msaa 4\r\n"
    "scale 1\r\n"
    "shadowRes 2048\r\n"
    "shadows 1\r\n"
    "clouds 1\r\n"
    "cloudSteps 48\r\n"
    "bloom 1\r\n"
    "vsync 1\r\n"
    "fxaa 1\r\n"
    "mblur 0\r\n"
    "dynfps 0\r\n"
    "rt 0\r\n"
    "soft 0\r\n"
    "wet 0\r\n"
    "hwrt 1\r\n"
    "bike 0\r\n"
    "paint d8102a\r\n"
    "accent 151216\r\n"
    "wheel 151216\r\n"
    "suit d8102a\r\n"
    "helmet f2efe9\r\n"
    "finish 0\r\n"
    "qmode 0\r\n"
    "qtrack 0\r\n"
    "qtod 0\r\n"
    "qrain 0\r\n"
    "qitems 1\r\n"
    "slowmo 1\r\n"
    "rumble 1\r\n"
    "comms 1\r\n"
    "money 0\r\n"
    "owned 1\r\n"
    "finOwned 3\r\n"
    "upg00 0\r\nupg01 0\r\nupg02 0\r\n"
    "upg10 0\r\nupg11 0\r\nupg12 0\r\n"
    "upg20 0\r\nupg21 0\r\nupg22 0\r\n"
    "upg30 0\r\nupg31 0\r\nupg32 0\r\n"
    "upg40 0\r\nupg41 0\r\nupg42 0\r\n"
    "ev0 0\r\nev1 0\r\nev2 0\r\nev3 0\r\nev4 0\r\nev5 0\r\nev6 0\r\nev7 0\r\n"
    "stunt0 0\r\nlap0 0\r\n"
    "stunt1 0\r\nlap1 0\r\n"
    "stunt2 0\r\nlap2 0\r\n"
    "key0 87,38\r\n"
    "key1 83,40\r\n"
    "key2 65,37\r\n"
    "key3 68,39\r\n"
    "key4 16,0\r\n"
    "key5 82,0\r\n"
    "key6 70,0\r\n"
    "key7 81,0\r\n"
    "key8 69,0\r\n"
    "key9 32,0\r\n"
    "key10 88,0\r\n"
    "key11 85,0\r\n"
    "key12 67,0\r\n"
    "key13 80,0\r\n"
    "key14 79,0\r\n";

// A fresh folder per test, removed with its files afterwards.
struct TempFolder {
    // No trailing slash, so file() puts one in before the name.
    std::string path;
    // The destructor deletes what is listed here. A file made in the folder under a name that did
    // not come from file() would stay and keep the folder from being removed.
    std::vector<std::string> files;
    TempFolder() {
        // mkdtemp fills in the X's inside this string, which is why the string itself, and not the
        // returned pointer, becomes the path.
        std::string pattern = ::testing::TempDir() + "kv_settings_XXXXXX";
        char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        path = pattern;
    }
    // The files have to go first, because rmdir refuses a folder that still has something in it.
    // Some listed names are never created, as with missing.txt, and are passed to removeFile all
    // the same.
    ~TempFolder() {
        for (const std::string& f : files) plat::removeFile(f);
        ::rmdir(path.c_str());
    }
    // Gives out a path and notes it for removal; it does not create the file.
    std::string file(const std::string& name) {
        files.push_back(path + "/" + name);
        return files.back();
    }
};

// Bytes are compared as stored, so the carriage returns in a settings file count too.
std::string readBack(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(plat::readFile(path, bytes)) << path;
    return bytes;
}

// Starts from the defaults, so a key missing from the text normally shows its default afterwards.
// Text without a current version line also sets off the migrations, which is why cases about a
// single key begin with "gfxv 4".
Settings readText(const std::string& text) {
    Settings s;
    s.read(text);
    return s;
}

// Compares the whole file, so a change in key order, number form or line ending fails here. The
// file on disk and the text in memory must both match, which shows that write adds nothing of its
// own.
TEST(SettingsFile, DefaultsWriteTheExactFile) {
    TempFolder dir;
    std::string path = dir.file("rider_a.txt");
    std::string err;
    ASSERT_TRUE(Settings().write(path, err)) << err;
    EXPECT_EQ(readBack(path), kDefaultFile);
    EXPECT_EQ(Settings().fileText(), kDefaultFile);
}

TEST(SettingsFile, ProgressTextHoldsOnlyKitAndProgressWithLineFeeds) {
    Settings s;
    s.bike = 3;
    s.paint = 0x0000ff;
    s.finish = 2;
    s.money = 12345;
    s.owned = 0x9;
    s.finOwned = 7;
    s.upg[4][2] = 3;
    s.ev[7] = 1;
    s.stunt[1] = 15000;
    s.lap[2] = 83.45678f;
    std::string expected =
        "bike 3\npaint 0000ff\naccent 151216\nwheel 151216\nsuit d8102a\nhelmet f2efe9\nfinish 2\n"
        "money 12345\nowned 9\nfinOwned 7\n"
        "upg00 0\nupg01 0\nupg02 0\nupg10 0\nupg11 0\nupg12 0\nupg20 0\nupg21 0\nupg22 0\n"
        "upg30 0\nupg31 0\nupg32 0\nupg40 0\nupg41 0\nupg42 3\n"
        "ev0 0\nev1 0\nev2 0\nev3 0\nev4 0\nev5 0\nev6 0\nev7 1\n"
        "stunt0 0\nlap0 0\nstunt1 15000\nlap1 0\nstunt2 0\nlap2 83.4568\n";
    EXPECT_EQ(s.progressText(), expected);
}

// Floats are written as printf's "%g" writes them; compare against it directly.
TEST(SettingsFile, FloatLinesMatchPrintfGeneralForm) {
    // The values sit around the points where "%g" changes form. 0.0001 stays plain but 1e-5
    // becomes 1e-05; 100000 stays plain but 999999.5 rounds up at six digits and becomes 1e+06.
    // Negative zero keeps its sign, and 1e-45 stands for the subnormal range.
    const float values[] = {0.8f, 62, 1, 83.45678f, 1e-5f, 0.0001f, 123456.f, 1234567.f, 999999.5f, 0.5f,
                            -2.5f, 3.4e38f, 1.17549435e-38f, 1e-45f, 0, -0.0f, 100000, 1e6f, 0.1f, 50.0001f};
    for (float v : values) {
        Settings s;
        s.lap[0] = v;
        char expected[64];
        // The key in front and the line feed behind are part of the search text, so a number with
        // extra digits cannot pass as a match.
        std::snprintf(expected, sizeof expected, "lap0 %g\n", static_cast<double>(v));
        std::string text = s.progressText();
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    }
}

// The values lie inside the ranges that read accepts, so clamping cannot hide a lost field, and
// nearly all differ from the defaults. The fractions, such as 73.5 and 0.125, fit in six
// significant digits and so survive the text form exactly.
TEST(SettingsFile, WrittenRecordReadsBackFieldForField) {
    Settings s;
    s.keys[3][0] = 200;
    s.keys[3][1] = 1;
    s.fpsLimit = 8;
    s.detail = 2;
    s.grade = 3;
    s.names = s.flames = s.cinema = s.quack = false;
    s.laps = 9;
    s.rivals = 0;
    s.diff = 2;
    s.aggr = 0;
    s.cam = 3;
    s.assist = false;
    s.mph = s.fps = true;
    s.shake = s.map = false;
    s.region = 9;
    s.fov = 73.5f;
    s.vol = 0.25f;
    s.sfx = 0.125f;
    s.eng = 0;
    s.preset = 5;
    s.msaa = 1;
    s.scale = 1.5f;
    s.shadowRes = 4096;
    s.shadows = s.clouds = s.bloom = s.vsync = s.hwrt = s.fxaa = false;
    s.rt = s.soft = s.wet = s.mblur = true;
    s.cloudSteps = 128;
    s.dynfps = 240;
    s.bike = 4;
    s.paint = 0x123456;
    s.accent = 0xabcdef;
    s.wheel = 0x000001;
    s.suit = 0xffffff;
    s.helmet = 0x0a0b0c;
    s.finish = 4;
    s.quick.mode = 4;
    // Track 2 is used because a stored 1 reads back as 0 and would not survive the trip.
    s.quick.track = 2;
    s.quick.timeOfDay = 2;
    s.quick.weather = true;
    s.quick.items = false;
    s.slowmo = s.rumble = s.comms = false;
    s.money = 987654;
    s.owned = 0x1f;
    // Reading sets bits 0 and 1 and the bit of the chosen finish. 0x1f already has all of them,
    // including bit 4 for finish 4, so the mask comes back unchanged.
    s.finOwned = 0x1f;
    // Stays within the levels 0 to 3 that read allows, and gives neighbouring cells different
    // values so that swapped indices show: upg[1][2] is 3 while upg[2][1] is 3 too, but upg[0][1]
    // is 1 and upg[0][2] is 2.
    for (int b = 0; b < 5; ++b)
        for (int k = 0; k < 3; ++k) s.upg[b][k] = (b + k) % 4;
    for (int e = 0; e < 8; ++e) s.ev[e] = e;
    for (int t = 0; t < 3; ++t) {
        s.stunt[t] = 1000 * (t + 1);
        s.lap[t] = 40.5f + t;
    }

    TempFolder dir;
    std::string path = dir.file("rider_b.txt");
    std::string err;
    ASSERT_TRUE(s.write(path, err)) << err;
    Settings back;
    ASSERT_TRUE(back.load(path));
    // Every field but the quick race's laps and rivals, which the file does not keep.
    back.quick.laps = s.quick.laps;
    back.quick.rivals = s.quick.rivals;
    // Equal text stands in for comparing the fields one by one: a key that is written but not read
    // back would show its default here. The checks below look at a few fields directly, without
    // going through the text.
    EXPECT_EQ(back.fileText(), s.fileText());
    EXPECT_EQ(back.quick.track, 2);
    EXPECT_FALSE(back.quick.items);
    EXPECT_EQ(back.lap[2], 42.5f);
    EXPECT_EQ(back.keys[3][0], 200);
}

// One line read into a default record, and what it must leave there.
struct LineCase {
    // A std::string and not a C string, because some cases carry NUL bytes that must reach read.
    std::string text;
    // Returns true when the record is as expected; it sees the record after the whole text has
    // been read.
    std::function<bool(const Settings&)> holds;
};

// A new record is made for each case, so cases cannot affect one another. The index is printed
// along with the text because the text may be unprintable or very long.
void expectCases(const std::vector<LineCase>& cases) {
    for (size_t n = 0; n < cases.size(); ++n)
        EXPECT_TRUE(cases[n].holds(readText(cases[n].text))) << "case " << n << ", after reading: " << cases[n].text;
}

// Out-of-range values are handled by key and not by one common rule. Plain ranges clamp, so fov
// 120 becomes 90. The camera wraps round its four values: 5 becomes 1 and -1 becomes 3. Values
// from a fixed set fall back when they are not in it, so msaa 3 becomes 4, shadowRes 3072 becomes
// 2048 and qtrack 1 becomes 0. preset is not clamped at all.
TEST(SettingsFile, ReadClampsEachKeyToItsRange) {
    // Some results come from a step after the number is read. finOwned 0 with finish 3 gives 11,
    // which is 3 for the two bits always set plus 8 for bit 3. Fractions are cut towards zero
    // before use, so detail 2.9 is 2 and the flag "names 0.5" is off, while -1 counts as on.
    // Indices outside the tables, such as upg52 or ev8, are ignored and do not touch a
    // neighbouring cell.
    expectCases({
        {"gfxv 4 msaa 3", [](const Settings& s) { return s.msaa == 4; }},
        {"gfxv 4 msaa 2", [](const Settings& s) { return s.msaa == 2; }},
        {"gfxv 4 shadowRes 3072", [](const Settings& s) { return s.shadowRes == 2048; }},
        {"gfxv 4 shadowRes 4096", [](const Settings& s) { return s.shadowRes == 4096; }},
        {"gfxv 4 cam 5", [](const Settings& s) { return s.cam == 1; }},
        {"gfxv 4 cam -1", [](const Settings& s) { return s.cam == 3; }},
        {"gfxv 4 qtrack 1", [](const Settings& s) { return s.quick.track == 0; }},
        {"gfxv 4 qtrack 2", [](const Settings& s) { return s.quick.track == 2; }},
        {"gfxv 4 fov 120", [](const Settings& s) { return s.fov == 90; }},
        {"gfxv 4 fov 10", [](const Settings& s) { return s.fov == 50; }},
        {"gfxv 4 fpsLimit 9", [](const Settings& s) { return s.fpsLimit == 8; }},
        {"gfxv 4 laps 0", [](const Settings& s) { return s.laps == 1; }},
        {"gfxv 4 rivals 12", [](const Settings& s) { return s.rivals == 7; }},
        {"gfxv 4 region 10", [](const Settings& s) { return s.region == 9; }},
        {"gfxv 4 cloudSteps 2", [](const Settings& s) { return s.cloudSteps == 8; }},
        {"gfxv 4 dynfps 500", [](const Settings& s) { return s.dynfps == 240; }},
        {"gfxv 4 scale 0.1", [](const Settings& s) { return s.scale == 0.5f; }},
        {"gfxv 4 vol 1.5 sfx -1", [](const Settings& s) { return s.vol == 1 && s.sfx == 0; }},
        {"gfxv 4 qmode 7 qtod -3", [](const Settings& s) { return s.quick.mode == 4 && s.quick.timeOfDay == 0; }},
        {"gfxv 4 preset 17", [](const Settings& s) { return s.preset == 17; }},
        {"gfxv 4 money -5", [](const Settings& s) { return s.money == 0; }},
        {"gfxv 4 owned 0", [](const Settings& s) { return s.owned == 1; }},
        {"gfxv 4 finish 3 finOwned 0", [](const Settings& s) { return s.finOwned == 11; }},
        {"gfxv 4 upg42 7 upg00 -2", [](const Settings& s) { return s.upg[4][2] == 3 && s.upg[0][0] == 0; }},
        {"gfxv 4 upg52 3 upg03 3 upg4 3", [](const Settings& s) { return s.fileText() == Settings().fileText(); }},
        {"gfxv 4 ev7 2 ev8 5 ev3 -1", [](const Settings& s) { return s.ev[7] == 2 && s.ev[3] == 0; }},
        {"gfxv 4 stunt2 900 stunt3 5", [](const Settings& s) { return s.stunt[2] == 900; }},
        {"gfxv 4 lap1 61.25 lap0 -3", [](const Settings& s) { return s.lap[1] == 61.25f && s.lap[0] == 0; }},
        {"gfxv 4 names 0.5 mph 2 qrain -1", [](const Settings& s) { return !s.names && s.mph && s.quick.weather; }},
        {"gfxv 4 detail 2.9", [](const Settings& s) { return s.detail == 2; }},
        {"gfxv 4 money -0.5", [](const Settings& s) { return s.money == 0; }},
        {"gfxv 4 diff 2 diff 0", [](const Settings& s) { return s.diff == 0; }},  // the last one wins
        {"gfxv 4 paint 0000ff", [](const Settings& s) { return s.paint == 0xff; }},
        {"gfxv 4 paint 0xABCDEF", [](const Settings& s) { return s.paint == 0xabcdef; }},
        {"gfxv 4 paint 1234567", [](const Settings& s) { return s.paint == 0x1234567; }},  // not cut to 24 bits
        {"gfxv 4 paint 12zz", [](const Settings& s) { return s.paint == 0x12; }},
        {"gfxv 4 paint zz", [](const Settings& s) { return s.paint == 0; }},
        {"gfxv 4 paint fffffffff", [](const Settings& s) { return s.paint == 0xffffffffu; }},
        {"gfxv 4 Fov 70 FOV 70", [](const Settings& s) { return s.fov == 62; }},  // keys are case-sensitive
    });
}

// Whole numbers are kept to the last digit for the int and mask keys: money and masks past
// 2^24 lose nothing, and a mask with bit 31 set reads back as it was written. A value written
// any other way still goes through the single-precision reading.
TEST(SettingsFile, WholeNumbersReadExactly) {
    // A float holds whole numbers exactly up to 2^24, or 16777216, and then steps by 2. So
    // 16777217 tells the two ways of reading apart: the exact one keeps the last digit, the other
    // gives 16777216. Numbers too large for the type stop at its maximum and do not wrap.
    expectCases({
        {"gfxv 4 money 16777217", [](const Settings& s) { return s.money == 16777217; }},
        {"gfxv 4 money +2147483646", [](const Settings& s) { return s.money == 2147483646; }},
        {"gfxv 4 money 99999999999", [](const Settings& s) { return s.money == 2147483647; }},
        {"gfxv 4 money 16777217.0", [](const Settings& s) { return s.money == 16777216; }},  // not a plain integer
        {"gfxv 4 money 16777217x", [](const Settings& s) { return s.money == 16777216; }},
        {"gfxv 4 finOwned 16777219", [](const Settings& s) { return s.finOwned == 16777219u; }},
        {"gfxv 4 owned 4294967295 finOwned 2147483651", [](const Settings& s) {
             // 2147483651 is 0x80000003, past the largest int. A mask clamped like the int keys
             // would have come back as 0x7FFFFFFF.
             return s.owned == 0xFFFFFFFFu && s.finOwned == 0x80000003u; }},
        {"gfxv 4 owned -2", [](const Settings& s) { return s.owned == 0xFFFFFFFFu; }},  // -2 OR 1
        {"gfxv 4 owned 99999999999", [](const Settings& s) { return s.owned == 0xFFFFFFFFu; }},
        {"gfxv 4 ev3 123456789 stunt1 987654321", [](const Settings& s) {
             // Read as floats, these would come back as 123456792 and 987654336.
             return s.ev[3] == 123456789 && s.stunt[1] == 987654321; }},
        {"gfxv 4 preset 33554433", [](const Settings& s) { return s.preset == 33554433; }},
        {"gfxv 4 gfxv 1 preset 3", [](const Settings& s) { return s.shadowRes == 4096; }},  // the version still counts
    });
    // What the game writes reads back unchanged, however large the numbers.
    Settings s;
    s.money = 2147483647;
    s.owned = 0xFFFFFFFFu;
    // Has bits 0, 1 and 4 set, the ones reading would add for finish 4, so that bit 31 is tested
    // without the text changing.
    s.finOwned = 0x80000013u;
    s.finish = 4;
    s.ev[0] = 16777217;
    s.stunt[2] = 2000000001;
    // Allowed because preset has no range; it covers exact reading on the negative side past 2^24.
    s.preset = -16777217;
    s.lap[1] = 123.456f;
    std::string text = s.fileText();
    // Comparing text with text finds a digit lost on either the way out or the way in.
    EXPECT_EQ(readText(text).fileText(), text);
    // Progress text has no version line, so the migrations run during this read. They change
    // graphics fields only as far as this comparison can tell, and those are not part of the
    // progress text.
    EXPECT_EQ(readText(s.progressText()).progressText(), s.progressText());
}

TEST(SettingsFile, KeyBindingLines) {
    // Both codes clamp to 0 to 255, and a missing or unreadable second code becomes 0. An
    // unreadable first code leaves the whole binding as it was. The slot number is read from what
    // follows "key": no digits count as slot 0, so "key" and "keyboard" both reach it, while 15,
    // -1 and a number too large for an int are dropped and do not wrap into a valid slot.
    expectCases({
        {"gfxv 4 key3 300,-5", [](const Settings& s) { return s.keys[3][0] == 255 && s.keys[3][1] == 0; }},
        {"gfxv 4 key3 68", [](const Settings& s) { return s.keys[3][0] == 68 && s.keys[3][1] == 0; }},
        {"gfxv 4 key3 70,x", [](const Settings& s) { return s.keys[3][0] == 70 && s.keys[3][1] == 0; }},
        {"gfxv 4 key3 x", [](const Settings& s) { return s.keys[3][0] == 68 && s.keys[3][1] == 39; }},
        {"gfxv 4 key15 1,2", [](const Settings& s) { return s.fileText() == Settings().fileText(); }},
        {"gfxv 4 key-1 1,2", [](const Settings& s) { return s.fileText() == Settings().fileText(); }},
        {"gfxv 4 key 1,2", [](const Settings& s) { return s.keys[0][0] == 1 && s.keys[0][1] == 2; }},
        {"gfxv 4 keyboard 9,9", [](const Settings& s) { return s.keys[0][0] == 9; }},
        {"gfxv 4 key14 99999999999,+7", [](const Settings& s) { return s.keys[14][0] == 255 && s.keys[14][1] == 7; }},
        {"gfxv 4 key99999999999 1,1", [](const Settings& s) { return s.fileText() == Settings().fileText(); }},
    });
}

// A version below 4 makes read apply the stored preset again over the graphics lines, so that old
// files pick up the preset's present values. Presets 3 and 4 are seen to be re-applied, while 5
// marks a custom mix and is left alone.
TEST(SettingsFile, OlderVersionsAreMigrated) {
    Settings v1 = readText("gfxv 1\npreset 3\n");
    EXPECT_EQ(v1.msaa, 4);
    EXPECT_EQ(v1.shadowRes, 4096);
    EXPECT_EQ(v1.cloudSteps, 56);
    EXPECT_TRUE(v1.soft);
    EXPECT_FALSE(v1.hwrt);
    EXPECT_EQ(v1.dynfps, 0);

    // The same lines under versions 3 and 4 give different results: version 3 takes motion blur
    // and 80 cloud steps from preset 4, and version 4 keeps the stored 0 and 30. The frame rate
    // target is separate: 90 survives from version 3 but is reset to 0 from version 2.
    Settings v3 = readText("gfxv 3\npreset 4\nmblur 0\ncloudSteps 30\ndynfps 90\n");
    EXPECT_TRUE(v3.mblur);
    EXPECT_EQ(v3.cloudSteps, 80);
    EXPECT_EQ(v3.dynfps, 90);
    Settings v4 = readText("gfxv 4\npreset 4\nmblur 0\ncloudSteps 30\n");
    EXPECT_FALSE(v4.mblur);
    EXPECT_EQ(v4.cloudSteps, 30);
    EXPECT_EQ(readText("gfxv 2\ndynfps 90\n").dynfps, 0);
    // A custom mix in an old file keeps its values.
    EXPECT_EQ(readText("gfxv 1\npreset 5\nmsaa 1\n").msaa, 1);

    // The progress text has no version line: its keys go in, and the migrations run too.
    Settings player;
    // msaa and dynfps are moved away from what the migration gives, so its effect can be seen. fov
    // is moved away from its default to show that a field the text does not mention stays as it
    // was.
    player.applyPreset(3);
    player.msaa = 2;
    player.dynfps = 60;
    player.fov = 80;
    Settings kit;
    kit.money = 4200;
    kit.bike = 2;
    // read changes the record in place and does not reset it first, which is what lets kit and
    // progress be laid over a player's other settings.
    player.read(kit.progressText());
    EXPECT_EQ(player.money, 4200);
    EXPECT_EQ(player.bike, 2);
    EXPECT_EQ(player.fov, 80);
    EXPECT_EQ(player.msaa, 4);  // preset 3 re-applied
    EXPECT_EQ(player.dynfps, 0);
}

// Outside input: each must read without a crash and leave only defined values behind.
TEST(SettingsFile, DamagedInputFallsBackOrClamps) {
    std::string binary;
    // 7919 is odd, so its multiples run through all 256 byte values before repeating. The 4096
    // bytes hold each value 16 times, in the same order on each run.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
    // The length is given because building from a plain literal would stop at the first NUL. The
    // literal is in two pieces so that the NUL and the digit 0 after it are not read as one octal
    // escape.
    std::string embeddedNul("gfxv 4\nlaps 7\0" "0\nvol\0 0.5\n", 26);
    std::string huge = "gfxv 4\nmoney " + std::string(100000, '9') + "\n";
    // NaN ends at the lower limit of a range, so fov becomes 50, and infinity at the limit on its
    // side. Lap times have no upper limit to stop at, so an infinite one becomes 0. Converting
    // such values to int unchecked would be undefined in C++, which is why money must come back as
    // 2147483647 for 1e30.
    expectCases({
        {"gfxv 4 fov nan vol nan scale -nan", [](const Settings& s) { return s.fov == 50 && s.vol == 0 && s.scale == 0.5f; }},
        {"gfxv 4 fov inf vol -inf lap0 inf", [](const Settings& s) { return s.fov == 90 && s.vol == 0 && s.lap[0] == 0; }},
        {"gfxv 4 money 1e30 laps 1e30 ev0 -1e30", [](const Settings& s) { return s.money == 2147483647 && s.laps == 9 && s.ev[0] == 0; }},
        {"gfxv 4 money 1e999 lap1 1e999", [](const Settings& s) { return s.money == 2147483647 && s.lap[1] == 0; }},
        {"gfxv 4 money 2147483647", [](const Settings& s) { return s.money == 2147483647; }},
        {"gfxv 4 stunt0 nan lap2 nan", [](const Settings& s) { return s.stunt[0] == 0 && s.lap[2] == 0; }},
        {"gfxv 4 money 3.5e38", [](const Settings& s) { return s.money == 2147483647; }},
        {"gfxv 4 money 0x10 laps +5 rivals 1e0 diff .9e1", [](const Settings& s) {
             // Hex, a leading plus and exponents are accepted: .9e1 is 9, which diff then clamps
             // to 2.
             return s.money == 16 && s.laps == 5 && s.rivals == 1 && s.diff == 2; }},
        {"gfxv 4 money 12abc laps - rivals +-3 detail e5", [](const Settings& s) {
             // The number ends at the first character that does not fit, so 12abc is 12. Text with
             // no number in it counts as 0 and is then clamped, which turns "laps -" into 1 lap.
             return s.money == 12 && s.laps == 1 && s.rivals == 0 && s.detail == 0; }},
        {"gfxv 4 fov", [](const Settings& s) { return s.fov == 62; }},  // a key without a value is dropped
        {"gfxv 4 fov 70 vol", [](const Settings& s) { return s.fov == 70 && s.vol == 0.8f; }},
        // No version line at all: the oldest form, so the stored preset is applied again.
        {"", [](const Settings& s) {
             // The default record already stores preset 2, but its graphics fields are not all
             // equal to that preset's, so the preset has to be applied here to get the same
             // result.
             Settings expected;
             expected.applyPreset(2);
             return s.fileText() == expected.fileText();
         }},
        // Whitespace of every kind separates; a line split anywhere still pairs up tokens.
        {"gfxv\t4\r\rfov\v70\fvol   0.5", [](const Settings& s) { return s.fov == 70 && s.vol == 0.5f; }},
        // A stray token shifts the pairs: "laps" becomes a value, "5" a key without a rule.
        {"gfxv 4 junk laps 5 fov 70", [](const Settings& s) { return s.laps == 3 && s.fov == 62; }},
        {"gfxv 4\nfov 71\nvol 0.", [](const Settings& s) { return s.fov == 71 && s.vol == 0; }},  // cut off mid-number
        // A NUL ends a number ("7\0" "0" is 7) and makes a key no rule knows ("vol\0").
        {embeddedNul, [](const Settings& s) { return s.laps == 7 && s.vol == 0.8f; }},
        {huge, [](const Settings& s) { return s.money == 2147483647; }},
        {binary, [](const Settings& s) {
             // Noise has no one right answer, so this checks only limits and forced bits that must
             // hold whatever keys happened to match.
             return s.msaa >= 1 && s.msaa <= 4 && s.fov >= 50 && s.fov <= 90 && (s.finOwned & 3) == 3 && (s.owned & 1);
         }},
    });
}

// The text of the record is taken before the failing loads and compared after them, so a load that
// changed fields and then returned false would be caught.
TEST(SettingsFile, LoadFailsWithoutTouchingTheRecord) {
    TempFolder dir;
    Settings s;
    s.money = 77;
    std::string before = s.fileText();
    EXPECT_FALSE(s.load(dir.file("missing.txt")));
    EXPECT_FALSE(s.load(""));
    EXPECT_FALSE(s.load(dir.path));  // a folder
    std::string big = dir.file("big.txt");
    std::string err;
    // The lines at the front are valid and the padding is only spaces, so the size is the one
    // reason to refuse this file. It is 15 bytes over the limit.
    ASSERT_TRUE(plat::writeFileAtomic(big, "gfxv 4\nmoney 5\n" + std::string(kMaxSettingsFileBytes, ' '), err)) << err;
    EXPECT_FALSE(s.load(big));
    EXPECT_EQ(s.fileText(), before);

    std::string cut = dir.file("cut.txt");
    // The first 300 bytes end right after the key "fxaa", before its value. The load still
    // succeeds: the complete lines are used, the lone key is dropped, and later keys such as money
    // keep what the record had.
    ASSERT_TRUE(plat::writeFileAtomic(cut, std::string(kDefaultFile).substr(0, 300), err)) << err;
    Settings fromCut;
    fromCut.money = 77;
    EXPECT_TRUE(fromCut.load(cut));
    EXPECT_EQ(fromCut.money, 77);  // the lines after the cut were never there
}

// A settings file in a form no reader can trust is not read, never blocks the read and is
// left as it is; the record keeps what it had.
TEST(SettingsFile, DamagedFormsAreRefusedAndLeftAlone) {
    damaged::Folder dir;
    std::string path = dir.path + "/settings_device.txt";
    for (damaged::Form form : damaged::kForms) {
        ASSERT_TRUE(damaged::make(form, path, kMaxSettingsFileBytes, "gfxv 4\nfov 80\n")) << damaged::formName(form);
        // Taken before the child runs, so that a read which repaired, emptied or replaced the file
        // shows up in the comparison further down.
        std::string before = damaged::contents(path);
        // The result comes back as text, and an empty outcome means the child did not finish. The
        // last argument is true only for the unreadable form, since file permissions do not stop
        // root from reading.
        auto outcome = damaged::inChild(
            [&] {
                // Both ways of reading are tried, with two different fov values that also differ
                // from the 80 in the file. A value leaking in from the file, or from a reset to
                // the default 62, would be seen.
                Settings s;
                s.fov = 77;
                bool loaded = s.load(path);
                Settings live;
                live.fov = 66;
                bool device = loadDeviceSettings(live, path);
                return std::to_string(loaded) + std::to_string(device) + " " + std::to_string(int(s.fov)) + " " +
                       std::to_string(int(live.fov));
            },
            form == damaged::Form::Unreadable);
        ASSERT_TRUE(outcome) << damaged::formName(form) << ": the read blocked or crashed";
        // The two zeros are the failed load and the failed device load; 77 and 66 are the fov
        // values the records started with.
        EXPECT_EQ(*outcome, "00 77 66") << damaged::formName(form);
        EXPECT_EQ(damaged::contents(path), before) << damaged::formName(form);
        // The path is used again for the next form, so it must be free by then.
        damaged::remove(path);
    }
}

TEST(SettingsFile, DeviceFileGivesOnlyTheDeviceFields) {
    TempFolder dir;
    Settings device;
    device.keys[0][0] = 0x49;
    device.fov = 80;
    device.vol = 0.3f;
    device.applyPreset(4);
    // Set after the preset, so the file holds true here whatever the preset chose.
    device.wet = true;
    device.region = 4;
    device.rumble = false;
    device.cam = 2;
    // Profile fields in the device file are never read back.
    device.laps = 5;
    device.diff = 2;
    device.money = 999;
    device.bike = 3;
    device.paint = 0x00ff00;
    device.quick.mode = 3;
    device.lap[0] = 50;
    std::string path = dir.file("settings_device.txt");
    std::string err;
    ASSERT_TRUE(device.write(path, err)) << err;

    Settings live;
    // Chosen to differ from both the device file and the defaults: laps is 2 here, 5 in the file
    // and 3 by default. The checks can then tell a kept value from a copied one and from a reset.
    live.money = 100;
    live.laps = 2;
    ASSERT_TRUE(loadDeviceSettings(live, path));
    EXPECT_EQ(live.keys[0][0], 0x49);
    EXPECT_EQ(live.fov, 80);
    EXPECT_EQ(live.vol, 0.3f);
    EXPECT_EQ(live.preset, 4);
    EXPECT_EQ(live.msaa, 2);
    EXPECT_TRUE(live.mblur && live.rt && live.wet);
    EXPECT_EQ(live.region, 4);
    EXPECT_FALSE(live.rumble);
    EXPECT_EQ(live.cam, 2);
    EXPECT_EQ(live.laps, 2);
    EXPECT_EQ(live.diff, 1);
    EXPECT_EQ(live.money, 100);
    EXPECT_EQ(live.bike, 0);
    EXPECT_EQ(live.paint, 0xD8102Au);
    EXPECT_EQ(live.quick.mode, 0);
    EXPECT_EQ(live.lap[0], 0);

    // A device file without graphics lines leaves the preset-2 graphics, not the live ones.
    std::string partial = dir.file("partial.txt");
    ASSERT_TRUE(plat::writeFileAtomic(partial, "gfxv 4\r\nfov 55\r\n", err)) << err;
    // Starts from graphics that preset 2 would not give, so that anything left over from the live
    // record can be seen.
    Settings custom;
    custom.applyPreset(0);
    custom.hwrt = true;
    ASSERT_TRUE(loadDeviceSettings(custom, partial));
    EXPECT_EQ(custom.fov, 55);
    EXPECT_EQ(custom.preset, 2);
    EXPECT_EQ(custom.msaa, 4);
    // False comes from applying preset 2; a plain default record has this field on. The graphics
    // therefore come from the preset and not from the defaults alone.
    EXPECT_FALSE(custom.hwrt);

    Settings untouched;
    untouched.fov = 77;
    EXPECT_FALSE(loadDeviceSettings(untouched, ""));
    EXPECT_FALSE(loadDeviceSettings(untouched, dir.path + "/none.txt"));
    EXPECT_EQ(untouched.fov, 77);
    EXPECT_EQ(untouched.preset, 2);
}

// A device file that cannot be read is not saved over with the defaults read in its place: it
// stays as it is, with a log line saying why, through saves that change only the profile's
// fields, until the player changes a device setting.
TEST(SettingsFile, AnUnreadableDeviceFileIsKeptUntilADeviceSettingChanges) {
    damaged::Folder dir;
    ::chmod(dir.path.c_str(), 0777);  // the child that drops root writes its files here
    const std::string device = dir.path + "/settings_device.txt", profile = dir.path + "/rider_Nova.txt";
    for (damaged::Form form : damaged::kForms) {
        ASSERT_TRUE(damaged::make(form, device, kMaxSettingsFileBytes, "gfxv 4\nvol 0.2\n")) << damaged::formName(form);
        auto outcome = damaged::inChild(
            [&] {
                // Everything from here runs in the child, including the saves. The steps add their
                // results to one string, so a single comparison in the parent shows which step
                // went wrong.
                const std::string before = damaged::contents(device);
                std::vector<std::string> log;
                // Collects log lines in this local vector. The matching call with nullptr must
                // come before the vector goes out of scope, or the log would keep a pointer to a
                // dead object.
                holdStartupLog(&log);
                Settings live;
                live.applyPreset(2);
                std::string out = loadDeviceSettings(live, device) ? "read" : "not read";
                // Asks for exactly one line, which must name the file and say that it is kept, so
                // a repeated or vague message fails as well.
                out += log.size() == 1 && log[0].find(device) != std::string::npos &&
                               log[0].find("kept as it is until a device setting changes") != std::string::npos
                           ? ", logged"
                           : ", log: " + (log.empty() ? std::string("none") : log[0]);
                std::string err;
                // Nothing has changed since the failed read, so this save must leave the device
                // file alone. The return value is not checked here, because what matters is the
                // state of the files.
                saveSettings(live, profile, device, err);
                out += damaged::contents(device) == before ? ", kept" : ", saved over";
                live.money = 500;  // a profile's own field
                saveSettings(live, profile, device, err);
                out += damaged::contents(device) == before ? ", kept" : ", saved over";
                Settings saved;
                // Loading the profile again shows that holding back the device file does not hold
                // back the player's own progress.
                out += saved.load(profile) && saved.money == 500 ? ", profile saved" : ", profile not saved";
                // Differs from both the default 0.8 and the 0.2 given when the damaged file was
                // made, so finding 0.5 proves that this save reached the file.
                live.vol = 0.5f;  // the player's change of a device setting
                saveSettings(live, profile, device, err);
                Settings fromDevice;
                out += fromDevice.load(device) && fromDevice.vol == 0.5f ? ", written" : ", not written";
                holdStartupLog(nullptr);
                return out;
            },
            form == damaged::Form::Unreadable);
        ASSERT_TRUE(outcome) << damaged::formName(form);
        // A folder cannot be replaced by a file: that save fails (and says so) as before.
        const char* last = form == damaged::Form::Folder ? ", not written" : ", written";
        // The two "kept" results are the save with no change and the save after the money change;
        // only the volume change leads to the last step.
        EXPECT_EQ(*outcome, std::string("not read, logged, kept, kept, profile saved") + last)
            << damaged::formName(form);
        damaged::remove(device);
        damaged::remove(profile);
    }
}

TEST(SettingsFile, SaveWritesProfileThenDeviceAndSkipsWithoutAProfile) {
    TempFolder dir;
    std::string profile = dir.file("rider_c.txt");
    std::string device = dir.file("settings_device.txt");
    Settings s;
    s.money = 321;
    std::string err;

    // Without a profile path the call reports success but writes nothing, not even the device file
    // whose path it was given.
    EXPECT_TRUE(saveSettings(s, "", device, err));
    EXPECT_FALSE(plat::fileExists(device));

    ASSERT_TRUE(saveSettings(s, profile, device, err)) << err;
    // Both files get the full text of the record. The split between profile and device fields is
    // made when the device file is read, not when it is written.
    EXPECT_EQ(readBack(profile), s.fileText());
    EXPECT_EQ(readBack(device), s.fileText());

    std::string alone = dir.file("rider_d.txt");
    // An empty device path is no error: the profile alone is written.
    ASSERT_TRUE(saveSettings(s, alone, "", err)) << err;
    EXPECT_EQ(readBack(alone), s.fileText());

    // The same path for both is written once (no temporary left behind either).
    std::string same = dir.file("rider_e.txt");
    ASSERT_TRUE(saveSettings(s, same, same, err)) << err;
    EXPECT_EQ(readBack(same), s.fileText());

    // A device file that cannot be written fails the save but keeps the profile's copy.
    s.money = 654;
    err.clear();
    // The money change above makes the record differ from the profile already on disk. Finding the
    // new text there afterwards shows that the profile was written before the device step failed,
    // so a bad device path does not cost the player progress.
    EXPECT_FALSE(saveSettings(s, profile, dir.path + "/no/such/folder/settings_device.txt", err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(readBack(profile), s.fileText());
}

}  // namespace
