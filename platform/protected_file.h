// Bytes only this user can read back, in place of the Windows data protection: AES-256-GCM
// under a random 256-bit key kept in a key file that only its owner may read (made on first
// use, mode 0600, never replaced). A key file that others can read, or that belongs to
// another user, is refused rather than used. Nothing ever falls back to plain text.
//
// Blob layout: "KVP1", a 12-byte random nonce, the cipher text, the 16-byte tag. The
// description is authenticated with the blob, so a blob made for one use does not open as
// another.
#pragma once
#include <string>
#include <string_view>

namespace plat {
bool protectBytes(const std::string& keyFile, std::string_view plain, std::string_view description,
                  std::string& blob, std::string& err);
// False, plain empty, for a damaged or foreign blob, a missing key or a wrong description.
bool unprotectBytes(const std::string& keyFile, std::string_view blob, std::string_view description,
                    std::string& plain, std::string& err);
}  // namespace plat
