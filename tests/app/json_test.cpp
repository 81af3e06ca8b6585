#include "app/json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The text goes into a heap block of exactly its size, with no terminator, so the sanitizer
// build catches any read at or past the end.
struct Parsed {
    JVal value;
    size_t consumed;
};

Parsed parse(const std::string& text) {
    std::unique_ptr<char[]> buf(new char[text.size() ? text.size() : 1]);
    if (!text.empty()) std::memcpy(buf.get(), text.data(), text.size());
    JsonCursor c{buf.get(), buf.get() + text.size()};
    JVal v = parseJson(c);
    return {std::move(v), static_cast<size_t>(c.p - buf.get())};
}

// A compact picture of a tree: strings quoted with bytes outside printable ASCII as \xNN.
std::string show(const JVal& v) {
    char num[64];
    switch (v.type) {
        case JNull: return "null";
        case JBool: return v.boolean ? "true" : "false";
        case JNumber: std::snprintf(num, sizeof num, "%g", v.number); return num;
        case JString: {
            std::string out = "\"";
            for (unsigned char ch : v.text) {
                if (ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\') {
                    out += static_cast<char>(ch);
                } else {
                    std::snprintf(num, sizeof num, "\\x%02X", ch);
                    out += num;
                }
            }
            return out + "\"";
        }
        case JArray: {
            std::string out = "[";
            for (size_t i = 0; i < v.items.size(); ++i) out += (i ? "," : "") + show(v.items[i]);
            return out + "]";
        }
        case JObject: {
            std::string out = "{";
            for (size_t i = 0; i < v.members.size(); ++i)
                out += (i ? "," : "") + show(JVal{JString, 0, 0, v.members[i].key, {}, {}}) + ":" +
                       show(v.members[i].value);
            return out + "}";
        }
    }
    return "?";
}

TEST(Json, ReadsADocumentInOrder) {
    Parsed p = parse(" {\"name\": \"bike\", \"n\": -12.5e1, \"ok\": true, \"off\": false, \"none\": null,\r\n"
                     "\t\"list\": [1, [2, {}], []], \"a\": 1, \"a\": 2} trailing junk");
    const JVal& v = p.value;
    ASSERT_EQ(v.type, JObject);
    EXPECT_EQ(show(v),
              "{\"name\":\"bike\",\"n\":-125,\"ok\":true,\"off\":false,\"none\":null,\"list\":[1,[2,{}],[]],"
              "\"a\":1,\"a\":2}");
    // Duplicate keys are all kept; lookups find the first.
    EXPECT_EQ(v.get("a").num(0), 1.0);
    EXPECT_EQ(v.get("list").at(1).at(0).num(0), 2.0);
    EXPECT_EQ(p.consumed, std::string(" {\"name\": \"bike\", \"n\": -12.5e1, \"ok\": true, \"off\": false, "
                                      "\"none\": null,\r\n\t\"list\": [1, [2, {}], []], \"a\": 1, \"a\": 2}")
                              .size());
}

TEST(Json, TolerantReadsOfOddText) {
    struct Case {
        const char* text;
        const char* tree;
        size_t consumed;
    };
    const Case cases[] = {
        {"", "null", 0},
        {"  \r\n", "null", 4},
        {"tru", "true", 3},  // the cursor stops at the end, not past it
        {"txyz", "true", 4},
        {"fals", "false", 4},
        {"nul", "null", 3},
        {"-", "0", 0},
        {"+5", "5", 2},
        {"1.5e", "1.5", 3},
        {"0x1p4", "16", 5},
        {"-inf", "-inf", 4},
        {"NaN", "nan", 3},
        {"nan", "null", 3},  // the first letter decides: 'n' is null
        {"\f7", "7", 2},  // form feed is not white space, but the number conversion skips it
        {"[x]", "[0]", 2},
        {"[1 2]", "[1]", 4},
        {"[1,2,]", "[1,2,0]", 6},
        {"[1,2", "[1,2]", 4},
        {"[", "[]", 1},
        {"[ ]", "[]", 3},
        {"{}", "{}", 2},
        {"{abc:1}", "{\"bc:1}\":null}", 7},
        {"{\"a\" 1}", "{\"a\":0}", 7},  // the '1' is taken as the colon
        {"{\"a\":1,}", "{\"a\":1,\"\":null}", 8},
        {"{\"a\":", "{\"a\":null}", 5},
        {"\"abc", "\"abc\"", 4},
        {"\"ab\\", "\"ab\"", 4},
        {"\"x\" \"y\"", "\"x\"", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed p = parse(c.text);
        EXPECT_EQ(show(p.value), c.tree);
        EXPECT_EQ(p.consumed, c.consumed);
    }
}

TEST(Json, StringEscapesAndUnicode) {
    struct Case {
        const char* text;
        const char* tree;
    };
    const Case cases[] = {
        {R"("\b\f\n\r\t\"\\\/\q")", R"("\x08\x0C\x0A\x0D\x09\x22\x5C/q")"},
        {R"("\u0041\u00e9\u20AC")", R"("A\xC3\xA9\xE2\x82\xAC")"},
        // Surrogate halves stay apart: two three-byte sequences.
        {R"("\ud83d\ude00")", R"("\xED\xA0\xBD\xED\xB8\x80")"},
        {R"("\u00zzok")", R"("\x00ok")"},  // hex stops at 'z'; all four characters are used
        {R"("\u12)", R"("\x12")"},         // fewer than four characters at the end
        {"\"caf\xC3\xA9\"", R"("caf\xC3\xA9")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(show(parse(c.text).value), c.tree);
    }
}

TEST(Json, LookupsNeverFail) {
    Parsed p = parse(R"({"n": 3, "s": "12", "b": true, "arr": [10, 20]})");
    const JVal& v = p.value;
    const JVal& arr = v.get("arr");
    EXPECT_EQ(arr.at(1).num(-1), 20.0);
    for (int64_t bad : {int64_t{-1}, int64_t{2}, int64_t{1} << 40}) {
        EXPECT_EQ(arr.at(bad).type, JNull);
        EXPECT_EQ(&arr.at(bad), &v.at(0));  // one shared null for bad indices
    }
    EXPECT_EQ(v.find("missing"), nullptr);
    EXPECT_EQ(&v.get("missing"), &arr.get("n"));  // a non-object has no members
    EXPECT_EQ(v.get("missing").type, JNull);
    EXPECT_EQ(v.get("n").num(7), 3.0);
    EXPECT_EQ(v.get("s").num(7), 7.0);  // a string is not a number
    EXPECT_EQ(v.get("b").num(7), 7.0);
    EXPECT_EQ(v.find("arr"), &arr);
    EXPECT_EQ(v.find("ar"), nullptr);  // same length, same bytes
}

TEST(Json, NestingDeeperThanTheLimitReadsAsNull) {
    auto nested = [](int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); };
    auto depthOf = [](const JVal* v) {
        int d = 0;
        while (v->type == JArray && !v->items.empty()) {
            v = &v->items[0];
            ++d;
        }
        return std::make_pair(d, v->type);
    };
    Parsed full = parse(nested(kJsonMaxDepth));
    EXPECT_EQ(depthOf(&full.value), std::make_pair(kJsonMaxDepth, int32_t{JNumber}));
    Parsed cut = parse(nested(kJsonMaxDepth + 1));
    EXPECT_EQ(depthOf(&cut.value), std::make_pair(kJsonMaxDepth, int32_t{JNull}));

    // Hostile depths of both kinds end without exhausting the stack.
    Parsed deep = parse(std::string(1000000, '['));
    EXPECT_EQ(depthOf(&deep.value).first, kJsonMaxDepth);
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    Parsed deepObj = parse(objects);
    int d = 0;
    for (const JVal* v = &deepObj.value; v->type == JObject; v = &v->members[0].value) ++d;
    EXPECT_EQ(d, kJsonMaxDepth);
}

}  // namespace
