/*
 * Checks how the command line is stored, how argInt finds a number in it and when envFloat falls
 * back to its default. Both setters replace the one line that argInt reads, so each check sets its
 * own first.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The program name in argv[0] is left out of the joined line.
TEST(CommandLine, JoinsArgumentsWithBlanks) {
    const char* argv[] = {"kestrelvox", "--mode", "3", "--rain"};
    setCommandLine(4, const_cast<char**>(argv));
    EXPECT_EQ(commandLine(), "--mode 3 --rain");
    EXPECT_EQ(argInt("--mode ", -1), 3);
}

// The option is matched as plain text, its closing blank included. Only a missing match returns
// def; a match without digits gives 0, and numbers beyond int stop at its limits.
TEST(CommandLine, ArgIntReadsTheNumberBehindTheOption) {
    struct Case {
        const char* line;
        const char* option;
        int def;
        int expected;
    } cases[] = {
        {"--mode 9", "--mode ", 1, 9},           // the caller clamps
        {"--mode", "--mode ", 1, 1},             // no blank: not found
        {"--trailer ", "--trailer ", -1, 0},     // no number: 0
        {"--trailer", "--trailer ", -1, -1},     // text without its blank at the end
        {"--bike -3x", "--bike ", -1, -3},       // sign, digits up to the first other char
        {"--bike    +7", "--bike ", -1, 7},      // leading white space skipped
        {"--career 99999999999", "--career ", -1, 2147483647},
        {"--career -99999999999", "--career ", -1, -2147483647 - 1},
        {"x--mode 2y", "--mode ", 0, 2},         // found inside other words
    };
    for (const Case& c : cases) {
        setCommandLineText(c.line);
        EXPECT_EQ(argInt(c.option, c.def), c.expected) << c.line;
    }
}

// A leading number is enough, so "4x" reads as 4. Text without a number, non-finite values and
// those beyond float range, such as 1e39, give the default.
TEST(CommandLine, EnvFloat) {
    ::unsetenv("KV_TEST_ENVFLOAT");
    EXPECT_EQ(envFloat("KV_TEST_ENVFLOAT", 2.5f), 2.5f);
    struct Case {
        const char* text;
        float expected;
    } cases[] = {{"  1.5", 1.5f}, {"abc", 7.0f}, {"", 7.0f},      {"4x", 4.0f},   {"nan", 7.0f},
                 {"1e999", 7.0f}, {"-inf", 7.0f}, {"1e39", 7.0f}, {"-1e300", 7.0f}, {"3.4e38", 3.4e38f}};
    for (const Case& c : cases) {
        ::setenv("KV_TEST_ENVFLOAT", c.text, 1);
        EXPECT_EQ(envFloat("KV_TEST_ENVFLOAT", 7.0f), c.expected) << c.text;
    }
    ::unsetenv("KV_TEST_ENVFLOAT");
}

}  // namespace
