// Putting the staged build in place of the running one and starting it. The program path
// changes only by whole renames, so at every moment it holds a whole, runnable program: the
// running build, then the verified new one (or the running build again when the new one
// cannot start).
#pragma once
#include <string>

#include "update/manifest.h"

// The running build kept beside the new one: the program path followed by this.
inline constexpr const char* kPreviousSuffix = ".previous";
inline constexpr const char* kPreviousSavedText = "The previous build is saved beside the game as .previous.";

// Opens path without following a link and checks that it is a regular file of exactly the
// manifest's size and SHA-256. fd always receives what was opened (or -1), for the caller to
// close, also when the answer is false; while it is open, starting the program from it runs
// exactly the bytes that were checked.
bool openVerified(int& fd, const std::string& path, const UpdateManifest& m);

// Whether a file is an earlier build of this program: it carries the product note with the
// name "Kestrelvox".
bool isOurProgram(const std::string& path);
