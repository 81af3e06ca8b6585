// Local rider profiles: a name and password kept on this computer only. Each rider has, in the
// profiles folder, a credential file rider_<name>.kv1 (a 16-byte random salt, then the 32-byte
// PBKDF2-HMAC-SHA-256 key of the password), a settings file rider_<name>.txt and a ghost
// folder rider_<name>. The first profile created after the older product was used receives
// that product's settings once; the empty file "imported" records that the offer was made.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kProfileSaltBytes = 16;
inline constexpr size_t kProfileKeyBytes = 32;
inline constexpr size_t kProfileFileBytes = kProfileSaltBytes + kProfileKeyBytes;  // 48, no header
// Fixed by the file format: every profile on every machine is derived with this count.
inline constexpr uint32_t kProfileIterations = 600000;

// 1 to 16 bytes of 0-9 A-Z a-z _ -: the names that may become part of a file name.
bool validRiderName(const std::string& name);

// Derives the key of accountForm.password with the salt in bytes 0-15 of profile into bytes
// 16-47. False when the derivation fails. Only tests pass another iteration count.
bool hashPassword(uint8_t (&profile)[kProfileFileBytes], uint32_t iterations = kProfileIterations);

// The profiles folder + "/rider_" + accountForm.name, without extension. Empty when the name
// is not a valid rider name or there is no profiles folder, so no path is ever built from a
// name holding separators or dots.
std::string profilePath();

// One press of submit on the local profile form: signs in, or creates the profile when
// accountForm.createMode is set. The outcome is left in the form's shown, createMode, focus,
// message and riderName; the passwords are wiped wherever the flow says so.
void submitLocalProfile(uint32_t iterations = kProfileIterations);

// After a sign-in: points the settings file and the ghost folder at this rider's files and
// loads the rider's settings under this computer's device settings (steps that need no
// renderer, so they can be checked on their own). False, and nothing changed, when the
// rider's settings file is there but cannot be read.
bool loadLocalProfile();
// loadLocalProfile, then puts the rider's name and kit on the player, rebuilds the menu race,
// applies and saves the settings and opens the main menu. When the rider's settings cannot be
// read, the sign-in is undone instead: the form shows again with a message, nobody is signed
// in and the file is left as it is.
void activateLocalProfile();

// Whether any rider profile is stored in the profiles folder (start-up opens the local form in
// create mode when none is).
bool anyLocalProfile();
// The main menu's SIGN OUT: signs out of the online service when signed in there, saves the
// settings once more, then nothing more is saved; the account form shows again, empty, and
// the live settings and the player's look go back to the defaults. The renderer and the audio
// engine keep what they have until the next sign-in.
void signOutRider();
