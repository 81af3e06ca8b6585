// The account side of the online client: the account form's name and password become a
// register or login request, the session saved in online.dat is resumed at start-up, the
// service's "auth" takes the session over (name and token kept, online.dat rewritten, the
// account's own settings file, progress merged or migrated, rewards granted and claimed), and
// sign-out ends it. Passwords, tokens and every request that carries one are overwritten
// with zeros before their strings are released. The submit, the resume, USE ANOTHER ACCOUNT
// and the sign-out each end by publishing what the screens show (publishOnlineStatus).
#pragma once
#include <string>

#include "app/json.h"

// The account form's submit in online mode (only while no first message is pending).
void submitOnlineAccount();
// Holds the message until the lobby connection is open; starts one when it is not.
void sendFirst(const std::string& message);
// At start-up: starts signing in with the saved session, when there is a readable one.
void resumeSession();
void onAuth(const JVal& message);
// USE ANOTHER ACCOUNT: stops the resume, closes the lobby connection, deletes the saved sign-in.
void forgetSavedSignIn();
void signOut();

// profiles folder + "/online.dat"; the key that protects it is "/session.key" beside it.
std::string onlineDatPath();
std::string sessionKeyPath();
// Reads and opens a protected file (below 64 KiB); false when it is missing, too large,
// empty or does not open with this user's key.
bool readProtectedFile(const std::string& path, std::string& plain);
std::string lowerCase(std::string text);

inline constexpr const char* kSessionDescription = "Kestrelvox session";
