#pragma once
// The case-insensitive name hash by which front-end objects, scripts,
// messages, named values and model sets are compared instead of their texts.

#include <cstdint>

// Starts at -1 (all bits set) and takes, for each byte, hash * 33 + the byte,
// lower-case a-z as their upper-case letters and every other byte unchanged.
// A null or empty name gives -1.
uint32_t NameHash(const char* name);
// The hash of the name with each of its four bytes that is 0 or not one of the
// 64 characters " a-zA-Z0-9_" replaced by that alphabet's entry (byte AND 63),
// so that its bytes in memory order read as four printable characters.
uint32_t NameHashToText(const char* name);
