#include "app/settings_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

// A compiler that cannot tell a record's padding skips the coverage test.
#if __has_builtin(__builtin_clear_padding)
#define KV_KNOWS_PADDING 1
#endif

#ifdef KV_KNOWS_PADDING
namespace {

// Which bytes of a record its fields take, told by the compiler: a record filled with ones
// keeps them in its fields and loses them in its padding.
template <class Record>
std::vector<bool> fieldBytes() {
    alignas(Record) unsigned char bytes[sizeof(Record)];
    std::memset(bytes, 0xFF, sizeof bytes);
    __builtin_clear_padding(reinterpret_cast<Record*>(bytes));
    std::vector<bool> field(sizeof(Record));
    for (size_t n = 0; n < sizeof bytes; ++n) field[n] = bytes[n] != 0;
    return field;
}

// Marks the bytes of a field of record as taken by row; a byte taken twice is reported.
template <class Record, class T>
void take(std::vector<int>& takenBy, const Record& record, const T& field, int row) {
    const size_t at =
        size_t(reinterpret_cast<const unsigned char*>(&field) - reinterpret_cast<const unsigned char*>(&record));
    for (size_t n = at; n < at + sizeof(T); ++n) {
        EXPECT_EQ(takenBy[n], -1) << "byte " << n << " of row " << row << " also belongs to row " << takenBy[n];
        takenBy[n] = row;
    }
}

// Every byte of a field is taken, and only those.
void expectTiles(const std::vector<int>& takenBy, const std::vector<bool>& field, const char* record) {
    for (size_t n = 0; n < field.size(); ++n) {
        if (field[n]) {
            EXPECT_NE(takenBy[n], -1) << "byte " << n << " of " << record << " has no settings key";
        } else {
            EXPECT_EQ(takenBy[n], -1) << "byte " << n << " of " << record << " is padding";
        }
    }
}

}  // namespace
#endif

// A field added to the record without its row (or its indexed keys) is never written to the
// settings file: it fails here. So does a field of the renderer's copy that no row fills.
TEST(SettingsKeys, TheRowsAndTheIndexedKeysCoverEveryFieldOfTheRecord) {
#ifndef KV_KNOWS_PADDING
    GTEST_SKIP() << "this compiler cannot tell a record's padding";
#else
    const Settings s;
    const GraphicsSettings g;
    std::vector<int> settingsBytes(sizeof(Settings), -1), graphicsBytes(sizeof(GraphicsSettings), -1);
    std::set<std::string> keys;
    const int count = int(settingKeys().size());
    for (int row = 0; row < count; ++row) {
        const SettingKey& k = settingKeys()[row];
        SCOPED_TRACE(std::string(k.key));
        EXPECT_TRUE(keys.insert(std::string(k.key)).second) << "a second row of the key";
        EXPECT_EQ(int(bool(k.i)) + int(bool(k.f)) + int(bool(k.b)) + int(k.u != nullptr), 1) << "one field a row";
        if (k.i) take(settingsBytes, s, k.i.in(s), row);
        if (k.f) take(settingsBytes, s, k.f.in(s), row);
        if (k.b) take(settingsBytes, s, k.b.in(s), row);
        if (k.u) take(settingsBytes, s, s.*k.u, row);
        // The renderer's field has the settings field's kind, and the device file keeps it.
        EXPECT_TRUE((!k.gi || k.i) && (!k.gf || k.f) && (!k.gb || k.b));
        if (k.gi || k.gf || k.gb) {
            EXPECT_EQ(k.owner, KeyOwner::Device);
        }
        if (k.gi) take(graphicsBytes, g, g.*k.gi, row);
        if (k.gf) take(graphicsBytes, g, g.*k.gf, row);
        if (k.gb) take(graphicsBytes, g, g.*k.gb, row);
        if (k.env) {
            EXPECT_TRUE(k.i || k.f || k.b) << "the environment gives numbers and switches";
        }
    }
    // The indexed keys, and the quick race's laps and rivals, which the file keeps as "laps"
    // and "rivals" of its own.
    const int indexed = count;
    take(settingsBytes, s, s.keys, indexed);
    take(settingsBytes, s, s.upg, indexed + 1);
    take(settingsBytes, s, s.ev, indexed + 2);
    take(settingsBytes, s, s.stunt, indexed + 3);
    take(settingsBytes, s, s.lap, indexed + 4);
    take(settingsBytes, s, s.quick.laps, indexed + 5);
    take(settingsBytes, s, s.quick.rivals, indexed + 6);
    expectTiles(settingsBytes, fieldBytes<Settings>(), "Settings");
    expectTiles(graphicsBytes, fieldBytes<GraphicsSettings>(), "GraphicsSettings");
#endif
}

// The renderer starts from the record's own graphics defaults, and takes each field of the
// block across.
TEST(SettingsKeys, TheRenderersCopyTakesTheGraphicsBlock) {
    const GraphicsSettings defaults;
    EXPECT_EQ(defaults.msaa, 4);
    EXPECT_EQ(defaults.scale, 1.0f);
    EXPECT_EQ(defaults.shadowRes, 2048);
    EXPECT_EQ(defaults.cloudSteps, 48);
    EXPECT_EQ(defaults.dynfps, 0);
    EXPECT_TRUE(defaults.shadows && defaults.clouds && defaults.bloom && defaults.vsync && defaults.hwrt &&
                defaults.fxaa);
    EXPECT_FALSE(defaults.rt || defaults.soft || defaults.wet || defaults.mblur);

    Settings s;
    s.msaa = 2;
    s.scale = 0.75f;
    s.shadowRes = 4096;
    s.cloudSteps = 80;
    s.dynfps = 90;
    s.shadows = s.clouds = s.bloom = s.vsync = s.hwrt = s.fxaa = false;
    s.rt = s.soft = s.wet = s.mblur = true;
    GraphicsSettings g;
    copyGraphicsBlock(g, s);
    EXPECT_EQ(g.msaa, 2);
    EXPECT_EQ(g.scale, 0.75f);
    EXPECT_EQ(g.shadowRes, 4096);
    EXPECT_EQ(g.cloudSteps, 80);
    EXPECT_EQ(g.dynfps, 90);
    EXPECT_FALSE(g.shadows || g.clouds || g.bloom || g.vsync || g.hwrt || g.fxaa);
    EXPECT_EQ(g.rt + g.soft + g.wet + g.mblur, 4);  // each exactly 1
}
