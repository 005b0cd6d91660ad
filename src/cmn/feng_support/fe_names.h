#pragma once
// Name and text helpers of the front-end host: package names without their
// folder, names folded for file names, wide-text copies, big-endian fields,
// and the localised text of a string object.

#include <cstddef>
#include <cstdint>

class FEString;

// The part after the last '/' or '\\' (the whole name when there is none).
const char* FE_StripFolder(const char* name);
// Rewrites text in place for a file name: blank, '.', '-', '\'', '§' and
// 'œ' become '_', and the accented letters of the 8-bit character set their
// plain letter; nothing for null.
void FE_FoldNameForFile(char* text);
// Copies a zero-terminated 16-bit text into capacity characters, cut and
// terminated; a null source gives an empty text, a null destination or no
// capacity does nothing. The characters copied, without the terminator.
size_t FE_CopyWide(uint16_t* destination, size_t capacity, const uint16_t* source);
// n bytes (0 to 4) folded most significant first; 0, with a debug print,
// for another n or null bytes.
uint32_t BytesToIntBigEndian(const uint8_t* bytes, int n);
// The string's text from the word tables by its word id (its label hash).
void FE_LocaliseString(FEString* string);
