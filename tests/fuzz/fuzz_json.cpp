// Feeds arbitrary bytes to the JSON reader, once as given and once behind a deep run of
// opened arrays or objects, and checks that the tree stays within the depth limit and that
// every lookup answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/json.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

void walk(const JVal& v, int depth) {
    require(depth <= kJsonMaxDepth);
    require(v.type >= JNull && v.type <= JObject);
    require(v.type == JArray || v.items.empty());
    require(v.type == JObject || v.members.empty());
    (void)v.num(0);
    require(v.at(-1).type == JNull && v.at(static_cast<int64_t>(v.items.size())).type == JNull);
    for (const JVal& item : v.items) walk(item, depth + 1);
    // Lookups of the first few keys only: asking for every key is quadratic in the members.
    for (size_t i = 0; i < v.members.size() && i < 16; ++i) {
        const std::string& key = v.members[i].key;
        // A key with a zero byte in it cannot be asked for by its zero-terminated form.
        require(v.find(key.c_str()) || key.find('\0') != std::string::npos);
    }
    for (const JMember& m : v.members) walk(m.value, depth + 1);
    require(v.get("").type >= JNull);
}

void parseAndCheck(const char* text, size_t size) {
    // An exactly sized copy, so a read past the end is caught.
    std::unique_ptr<char[]> buf(new char[size ? size : 1]);
    for (size_t i = 0; i < size; ++i) buf[i] = text[i];
    JsonCursor c{buf.get(), buf.get() + size};
    JVal v = parseJson(c);
    require(c.p >= buf.get() && c.p <= buf.get() + size);
    walk(v, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    parseAndCheck(text, size);
    if (size > 0) {
        // The first byte chooses a nesting far past the limit and its kind.
        std::string deep;
        int levels = 100 + data[0] * 8;
        for (int i = 0; i < levels; ++i) deep += (data[0] & 1) ? "{\"k\":" : "[";
        deep.append(text + 1, size - 1);
        parseAndCheck(deep.data(), deep.size());
    }
    return 0;
}
