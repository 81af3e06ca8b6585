#include "online/json_quote.h"

#include <gtest/gtest.h>

TEST(JsonQuote, EscapesQuotesBackslashesAndControlBytes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", "\"\""},
        {"Nova", "\"Nova\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\n\t\x01\x1f", 4), "\"\\u000a\\u0009\\u0001\\u001f\""},
        {std::string("\0", 1), "\"\\u0000\""},
        {"caf\xc3\xa9 /", "\"caf\xc3\xa9 /\""},  // UTF-8 and slash pass through
        {"\x7f", "\"\x7f\""},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonQuote(c.in), c.out);
}
