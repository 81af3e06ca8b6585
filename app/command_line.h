// The command line as one text: options are found by plain substring search anywhere in it,
// so an option text that ends with a blank ("--mode ") takes the number written behind it.
#pragma once
#include <string>

void setCommandLine(int argc, char** argv);  // argv[1..] joined with single blanks
void setCommandLineText(std::string text);
const std::string& commandLine();

bool hasOption(const char* option);
// The integer right behind the option text (leading white space, optional sign, digits);
// def when the option is absent, 0 when no digit follows. Saturates at the int range.
int argInt(const char* option, int def);
// An environment variable read as a decimal float; def when unset. Text that is not a
// number, infinities, NaN and values beyond float's range read as def too: every caller turns
// the value into a count, a size or a switch, and a typing slip must not turn it off.
float envFloat(const char* name, float def);
// envFloat truncated toward zero and saturated at the int range; def where envFloat gives it.
int envInt(const char* name, int def);
