// A small, tolerant JSON reader for the models' JSON chunks and the online service's
// messages. It reports no errors: what does not parse becomes a null, a zero or a shortened
// string, and lookups on missing members or bad indices give a shared null, so callers test
// kinds and values instead of checking for failure.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum JKind : int32_t { JNull = 0, JBool = 1, JNumber = 2, JString = 3, JArray = 4, JObject = 5 };

struct JMember;

struct JVal {
    int32_t type = JNull;
    double number = 0;
    uint8_t boolean = 0;  // 1 for true
    std::string text;     // UTF-8 as read, escapes resolved
    std::vector<JVal> items;        // array elements in document order
    std::vector<JMember> members;   // object members in document order; duplicate keys all kept

    // The first member whose key has the same length and bytes as key, or null.
    const JVal* find(const char* key) const;
    // find(key), or a shared null when there is none. The shared nulls are never modified.
    const JVal& get(const char* key) const;
    // The element when 0 <= index < items.size(), else a shared null.
    const JVal& at(int64_t index) const;
    // The number when this is a number (a string "12" is not), else def.
    double num(double def) const;
};

struct JMember {
    std::string key;
    JVal value;
};

// The read position and the end of the text. The reader never reads at or beyond end.
struct JsonCursor {
    const char* p;
    const char* end;
};

// Arrays and objects nested deeper than this are read as null, so outside input cannot
// exhaust the stack (the reader and JVal's destructor both recurse).
constexpr int kJsonMaxDepth = 200;

// Parses one value at the cursor and leaves the cursor after it; the text after the value is
// not examined.
JVal parseJson(JsonCursor& cursor);
