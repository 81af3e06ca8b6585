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
// number reads as 0; infinities and NaN read as def, since every caller turns the value
// into a count, a size or a switch.
float envFloat(const char* name, float def);
// envFloat truncated toward zero and saturated at the int range; def when unset or when the
// text reads as an infinity or NaN.
int envInt(const char* name, int def);
