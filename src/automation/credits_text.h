#pragma once
// The credits texts of the front end: members of the tuning archive, stored
// packed (or as they are), whose markup is rewritten for the pages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The credits member of area 0..6, or null for any other area.
const char* CREDITS_membername(int32_t area);

// The member's text: unpacked when its bytes are packed, else copied as they
// are. False (printed) when packed bytes do not unpack.
bool CREDITS_membertext(const uint8_t* bytes, size_t size, std::string* text);

// The page markup, each pattern in turn: "<T>" and "<H>" become "<P>", "<I>"
// three blanks, and "<C>" with the one character after it (if any) "<BR>".
std::string CREDITS_rewrite(std::string_view text);
