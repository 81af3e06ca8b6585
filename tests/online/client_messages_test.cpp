// The wire form of what the client writes and the checks on what it reads: the message
// builders, the kit array both ways, the strict JSON check, the number readers, the request
// target encoding and the service address.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/settings.h"
#include "online/client_messages.h"
#include "online/kit.h"
#include "online/online_service.h"
#include "online/server_values.h"
#include "online/tournaments.h"
#include "platform/password_hash.h"

namespace {
// Messages, kits, numbers and dates are checked here against literal texts and values, without a
// connection. Most tests walk a table of cases with one loop, so a new case is usually a new row.
// What the client writes is compared byte for byte, and the kit is also written and read back; for
// what it reads, the tables show which input is refused, which is clamped and which gives a
// default. The tournament test fills the global tournamentList and empties it at its end.
JVal parsed(const std::string& text) {
    JsonCursor c{text.data(), text.data() + text.size()};
    return parseJson(c);
}
}  // namespace

TEST(ClientMessages, EveryTypeInItsWireForm) {
    // Each value is exact in a float and needs at most three decimals, so the fixed three-decimal
    // text in the ride message loses nothing: -0.125 stays -0.125.
    const float pos[kRidePosCount] = {1000000, 230, 130, -1.5f, 0, 0.25f, -0.125f, 1, 0, 0.5f, 1, 13, -0.75f};
    struct Case {
        std::string built, wire;
    } cases[] = {
        {msgRegister("Nova", "pa\"ss", "pa\"ss"),
         R"({"type":"register","name":"Nova","password":"pa\"ss","confirm":"pa\"ss"})"},
        {msgLogin("Nova", "a\\b\n"), R"({"type":"login","name":"Nova","password":"a\\b\u000a"})"},
        {msgResume("Nova", "tok"), R"({"type":"resume","name":"Nova","token":"tok"})"},
        {msgLogout("tok"), R"({"type":"logout","token":"tok"})"},
        {msgRegion("weur"), R"({"type":"region","region":"weur"})"},
        {msgPings(R"({"weur":45})"), R"({"type":"pings","pings":{"weur":45}})"},
        {msgPing(1734567890123), R"({"type":"ping","sent":1734567890123})"},
        {msgKeepalive(), R"({"type":"ping","sent":1})"},
        {msgClaim("ev1"), R"({"type":"claim","event":"ev1"})"},
        {msgSave(R"([0,"d8102a","151216","151216","d8102a","f2efe9",0])", "money 5\n"),
         R"({"type":"save","kit":[0,"d8102a","151216","151216","d8102a","f2efe9",0],"native":"money 5\u000a"})"},
        {msgLoaded("r1"), R"({"type":"loaded","race":"r1"})"},
        {msgShove("r1", "Rook", -1), R"({"type":"shove","race":"r1","name":"Rook","side":-1})"},
        {msgRide("r1", pos),
         R"({"type":"ride","race":"r1","pos":[1000000.000,230.000,130.000,-1.500,0.000,0.250,-0.125,1.000,0.000,0.500,1.000,13.000,-0.750]})"},
        {msgLeave(), R"({"type":"leave"})"},
        {msgAdd("Kite"), R"({"type":"add","name":"Kite"})"},
        {msgRemove("Kite"), R"({"type":"remove","name":"Kite"})"},
        {msgAccept("Kite"), R"({"type":"accept","name":"Kite"})"},
        {msgInvite("Kite"), R"({"type":"invite","name":"Kite"})"},
        {msgJoin("Kite"), R"({"type":"join","name":"Kite"})"},
        {msgDecline("Kite"), R"({"type":"decline","name":"Kite"})"},
        {msgKick("Kite"), R"({"type":"kick","name":"Kite"})"},
        {msgCreate(), R"({"type":"create"})"},
        {msgStart(), R"({"type":"start"})"},
        {msgReady(), R"({"type":"ready"})"},
        {msgCancel(), R"({"type":"cancel"})"},
        {msgEvents(), R"({"type":"events"})"},
        {msgLaps(3), R"({"type":"laps","laps":3})"},
        {msgEnter(""), R"({"type":"enter","id":""})"},
        {msgBoard("cup"), R"({"type":"board","id":"cup"})"},
        {msgFind("cup"), R"({"type":"find","event":"cup"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.built, c.wire);
        // Equality alone would accept a mistake made in both texts, so the built message must also
        // pass the strict check.
        EXPECT_TRUE(jsonWellFormed(c.built)) << c.built;
    }
}

TEST(ClientMessages, ASecretMessageIsBuiltWithoutMovingItsText) {
    // Room reserved up front: the text is written once, so no unwiped copy is left behind.
    std::string password(96, '"');
    // Each quote is escaped to two characters, so a 96-character password takes 192 in the
    // message, and here it is written twice. Room reckoned from the unescaped length would be too
    // small.
    std::string m = msgRegister("Nova", password, password);
    EXPECT_LE(m.size(), m.capacity());
    MessageWriter w("login", 400);
    // A std::string that outgrows its capacity moves to a new buffer and frees the old one with
    // the password still in it. An unchanged data pointer shows that this did not happen; the
    // login text needs about 236 of the 400 bytes.
    const char* before = w.text.data();
    w.str("name", "Nova").str("password", password);
    EXPECT_EQ(w.text.data(), before);
    plat::wipeText(m);
    EXPECT_TRUE(m.empty());
}

TEST(RiderKit, ReadsTheArrayOrGivesTheWholeDefault) {
    const Kit def;
    struct Case {
        // The array holds a number, five colours and a number, while the wanted kit lists both
        // numbers first. The numbers are cut to integers and held to 0 to 4: 7 gives 4, -2 gives 0
        // and 4.99 gives 4. Any length but seven gives the whole default, not a partly filled kit.
        const char* json;
        Kit want;
    } cases[] = {
        {R"([2,"ff0000","0xff0000","00000a","zz","  12",3])", {2, 3, 0xFF0000, 0xFF0000, 0xA, 0, 0x12}},
        {R"([7,"a","b","c","d","e",-2])", {4, 0, 0xA, 0xB, 0xC, 0xD, 0xE}},
        {R"([2.9,"1","2","3","4","5",4.99])", {2, 4, 1, 2, 3, 4, 5}},
        {R"(["3",1,2,3,4,5,"1"])", {0, 0, 0, 0, 0, 0, 0}},
        {R"([1,"123456789","-1","-5","+7","- 5",1])", {1, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFB, 7, 0}},
        {R"([1,"a","b","c","d","e"])", def},
        {R"([1,"a","b","c","d","e",1,2])", def},
        {R"({"bike":1})", def},
        {R"("kit")", def},
        {"", def},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Colours are read as hexadecimal with optional leading blanks, sign and 0x. Text without
        // digits gives 0, "-5" wraps to 0xFFFFFFFB, and "123456789", too big for 32 bits, gives
        // 0xFFFFFFFF. An element of the wrong type gives 0 without spoiling the rest.
        Kit k = parseKit(parsed(c.json));
        EXPECT_EQ(k.bike, c.want.bike);
        EXPECT_EQ(k.finish, c.want.finish);
        EXPECT_EQ(k.paint, c.want.paint);
        EXPECT_EQ(k.accent, c.want.accent);
        EXPECT_EQ(k.wheel, c.want.wheel);
        EXPECT_EQ(k.suit, c.want.suit);
        EXPECT_EQ(k.helmet, c.want.helmet);
    }
}

TEST(RiderKit, WrittenThenReadGivesTheSameKit) {
    Settings s;
    EXPECT_EQ(kitJson(s), R"([0,"d8102a","151216","151216","d8102a","f2efe9",0])");
    for (int bike = 0; bike <= 4; ++bike) {
        s.bike = bike;
        // Finish runs down while bike runs up, so swapping the two ends of the array would fail in
        // every turn but the middle one, where both are 2.
        s.finish = 4 - bike;
        s.paint = 0x00000A + uint32_t(bike);
        s.accent = 0xFF000000u | 0x123456u;  // bits above the low 24 never reach the text
        s.wheel = 0xABCDEF;
        s.suit = 0;
        s.helmet = 0xFFFFFF;
        Kit k = parseKit(parsed(kitJson(s)));
        EXPECT_EQ(k.bike, s.bike);
        EXPECT_EQ(k.finish, s.finish);
        EXPECT_EQ(k.paint, s.paint);
        EXPECT_EQ(k.accent, 0x123456u);
        EXPECT_EQ(k.wheel, s.wheel);
        EXPECT_EQ(k.suit, s.suit);
        EXPECT_EQ(k.helmet, s.helmet);
    }
    s.paint = 0x00000A;
    // The round trip cannot show missing padding, since "a" and "00000a" both read as 0xA; the
    // text itself has to be checked.
    EXPECT_NE(kitJson(s).find("\"00000a\""), std::string::npos);
}

TEST(ServerValues, OnlyWellFormedJsonPasses) {
    struct Case {
        // Each refused text breaks a rule that a lenient reader might let pass, such as a leading
        // zero, a raw tab inside a string, a trailing comma or text after the closing brace.
        const char* text;
        bool ok;
    } cases[] = {
        {R"({"type":"hello","now":1.5e3})", true},
        {R"( {"a":[1,-0.5,true,false,null,"\u00e9\n"]} )", true},
        {"[]", true},
        {"{}", true},
        {R"({"type":"hello")", false},
        {R"({"type":"hello"} x)", false},
        {R"({"type":'x'})", false},
        {R"({"a":01})", false},
        {R"({"a":1.})", false},
        {R"({"a":nan})", false},
        {R"({"a":"tab	in"})", false},
        {R"({"a":"\x"})", false},
        {R"({"a" 1})", false},
        {R"({"a":1,})", false},
        {"", false},
        {"not json", false},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonWellFormed(c.text), c.ok) << c.text;
    // The brackets balance, so depth is the only reason to refuse this text.
    std::string deep(300, '[');
    deep += std::string(300, ']');
    EXPECT_FALSE(jsonWellFormed(deep));  // deeper than the reader goes
}

TEST(ServerValues, NumbersAreRangeCheckedBeforeTheyBecomeIntegers) {
    JVal v;
    v.type = JNumber;
    struct Case {
        double in;
        int32_t want;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {1e300, 99},
        {-1e300, -5},
        {std::numeric_limits<double>::quiet_NaN(), 7},
        {std::numeric_limits<double>::infinity(), 7},
    };
    for (const Case& c : cases) {
        v.number = c.in;
        // The arguments after the value are the fallback, the lowest and the highest result. Huge
        // finite numbers are clamped to 99 or -5, but NaN and infinity give the fallback 7. The
        // check must precede the conversion, because turning an out-of-range double into an
        // integer is undefined in C++.
        EXPECT_EQ(intIn(v, 7, -5, 99), c.want) << c.in;
    }
    JVal text;
    text.type = JString;
    text.text = "12";
    EXPECT_EQ(intIn(text, 5, 0, 99), 5);  // a string is not a number
    v.number = 1e300;
    // Unlike intIn, timeMs does not clamp: a time out of range gives the fallback. The time below
    // needs more than 32 bits.
    EXPECT_EQ(timeMs(v, -1), -1);
    v.number = 1734567890123;
    EXPECT_EQ(timeMs(v, -1), 1734567890123);
}

TEST(ServerValues, NamesForFilesAndTextsForRequestTargets) {
    EXPECT_TRUE(usableRiderName("Nova_99-x"));
    // Sixteen characters is the longest name allowed; the last one in the list below has
    // seventeen.
    EXPECT_TRUE(usableRiderName(std::string(16, 'a')));
    for (const char* bad : {"", "../x", "a/b", "a b", "Nov\xc3\xa9", "dot.name", "aaaaaaaaaaaaaaaaa"})
        EXPECT_FALSE(usableRiderName(bad)) << bad;
    EXPECT_EQ(percentEncoded("race-7_x.y~"), "race-7_x.y~");
    // The percent sign is itself encoded, so decoding gives back exactly the original text. A raw
    // CR or LF would end the request line early.
    EXPECT_EQ(percentEncoded("a&b=c /\r\n%"), "a%26b%3Dc%20%2F%0D%0A%25");
}

TEST(ServiceAddress, HostAndOptionalPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"play.example.net", true, "play.example.net", 443},
        {"localhost:8443", true, "localhost", 8443},
        {"localhost:0", false, "", 0},
        {"localhost:70000", false, "", 0},
        {"localhost:12x", false, "", 0},
        {":443", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        ServiceAddress a;
        EXPECT_EQ(parseServiceAddress(c.text, a), c.ok) << c.text;
        // Host and port are compared only for an accepted address; after a refusal the test
        // expects nothing of them. Without a port the address gets 443.
        if (c.ok) {
            EXPECT_EQ(a.host, c.host);
            EXPECT_EQ(a.port, c.port);
        }
    }
}

TEST(Tournaments, TimesListAndLookup) {
    double z = parseIsoTime("2025-03-01T18:00:00Z");
    // 0 stands for "no date", so a real time must be above it for the checks below to mean
    // anything.
    EXPECT_GT(z, 0);
    // The zone is taken off to reach UTC: 19:00 at +01:00 and 13:00 at -05:00 are both 18:00Z. A
    // time without a zone counts as UTC.
    EXPECT_EQ(parseIsoTime("2025-03-01T19:00:00+01:00"), z);
    EXPECT_EQ(parseIsoTime("2025-03-01T13:00:00-05:00"), z);
    EXPECT_EQ(parseIsoTime("2025-03-01T18:00:00.500Z"), z + 500);
    EXPECT_EQ(parseIsoTime("2025-03-01T18:00Z"), z);
    EXPECT_EQ(parseIsoTime("2025-03-01T18:00:00"), z);
    EXPECT_EQ(parseIsoTime("2025-03-01"), 0);
    EXPECT_EQ(parseIsoTime(""), 0);

    // Fields beyond what the calendar conversion holds are no date; those it holds carry over.
    struct Extreme {
        // The second year is the nearest one that fails: -2147481749 - 1900 is -2147483649, one
        // below the smallest 32-bit int.
        const char* text;
        bool date;
    } extremes[] = {
        {"-2147483648-01-01T00:00:00Z", false},  // year - 1900 does not fit
        {"-2147481749-01-01T00:00:00Z", false},
        {"2025--2147483648-01T00:00:00Z", false},       // month - 1 does not fit
        {"2147483647-2147483647-01T00:00:30Z", false},  // fits, but the carried year overflows
        {"2147483647-12-31T23:59:59Z", true},
        {"2025-2147483647-01T00:00:00Z", true},
        {"2025-03-01T18:00:00-2147483647:2147483647", true},  // the zone shift is done in double
    };
    for (const Extreme& e : extremes) {
        double ms = parseIsoTime(e.text);
        EXPECT_EQ(ms > 0, e.date) << e.text << " gives " << ms;
        EXPECT_TRUE(std::isfinite(ms)) << e.text;
    }
    // Month 15 of 2025 is twelve months and three more, so March 2026.
    EXPECT_EQ(parseIsoTime("2025-15-01T18:00:00Z"), parseIsoTime("2026-03-01T18:00:00Z"));

    parseTournaments(parsed(R"([
        {"id":"late","name":"Late","start":"2025-03-02T00:00:00Z","end":"2025-03-03T00:00:00Z","laps":3},
        {"id":"same","start":"2025-03-01T00:00:00Z","end":"2025-03-01T00:00:00Z"},
        {"id":"bad","start":"2025-03-01","end":"2025-03-03T00:00:00Z"},
        {"id":"early","name":"Early","start":"2025-03-01T00:00:00Z","end":"2025-03-05T00:00:00Z",
         "theme":["1","2"],"laps":1e99}
    ])"));
    // "same" is dropped because it ends when it starts, and "bad" because a start without a time
    // is no date. The rest are sorted by start, so "early" comes first though it was sent last.
    ASSERT_EQ(tournamentList.size(), 2u);
    EXPECT_EQ(tournamentList[0].id, "early");
    EXPECT_EQ(tournamentList[0].laps, 99);
    // A theme of just two colours is not used; the first colour stays at its default instead of
    // becoming 1.
    EXPECT_EQ(tournamentList[0].theme[0], 0xD8102Au);
    EXPECT_EQ(tournamentList[1].laps, 3);
    ASSERT_NE(findTournament("late"), nullptr);
    EXPECT_EQ(findTournament("late")->name, "Late");
    EXPECT_EQ(findTournament("same"), nullptr);
    tournamentList.clear();
}
