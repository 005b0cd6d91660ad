#pragma once
// The writer of the word file's members (the reader is platform/text/wordapi.cpp,
// whose top comment draws the layout): a keyed member holds 0xFEFEFEFE, the
// word count, two zero words, the NameHash of every word's name, the byte
// offset of every word's text, then the zero-terminated texts in word order;
// an unkeyed member holds the offsets alone before the texts. Members are
// stored packed.

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct Word {
  std::string name;  // the name whose NameHash finds the word
  std::string text;  // in the game's 8-bit characters
};

// The unpacked members.
std::vector<uint8_t> buildKeyedWords(const std::vector<Word>& words);
std::vector<uint8_t> buildUnkeyedWords(const std::vector<std::string>& texts);
// A block packed as the word file stores it; empty when it cannot be packed.
std::vector<uint8_t> packWords(const std::vector<uint8_t>& block);

}  // namespace tools
