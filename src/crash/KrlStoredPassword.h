#pragma once
// Passwords of the settings are stored scrambled (Base64 of Blowfish in counter
// mode, keyed by the server name and by the account). They are revealed only
// where a route uses them, and the clear text is wiped after use.

#include "crash/KrlStrings.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace krl {

// Counter start values of the two layers; the tool that stores passwords uses
// the same pair.
extern std::atomic<std::uint64_t> PasswordServerCounter;
extern std::atomic<std::uint64_t> PasswordAccountCounter;

// The clear text of a stored password (empty stays empty).
WideString RevealStoredPassword(const WideString& stored, const WideString& account, const AnsiString& server);
// The stored form of a clear password: the exact inverse of RevealStoredPassword.
WideString ScrambleStoredPassword(const WideString& password, const WideString& account, const AnsiString& server);

// Overwrites the characters before the text is released.
void WipeText(WideString& text);
void WipeText(std::string& text);

} // namespace krl
