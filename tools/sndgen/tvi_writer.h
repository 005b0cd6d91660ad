#pragma once
// sndgen's sound-interface modules (".TVI") from a text list. Tokens are
// separated by blanks; '#' starts a comment to the end of the line:
//
//   module ID                       (the module id, 0..65535; once, first)
//   event NAME [key K]
//   function NAME [key K]
//   variable NAME [value V] [key K]
//   names game                      (every name of the game's table not listed
//                                    yet, with the table's keys)
//
// Numbers are decimal or 0x-hexadecimal. A name's key is written as given,
// else it is the low 16 bits of the platform's NameHash of the name (the rule
// the game's descriptors share). Entries keep their order within each kind.

#include <cstdint>
#include <string>
#include <vector>

namespace sndgen {

struct TviEntry {
  std::string name;
  uint16_t key = 0;
  int32_t value = 0;  // variables only
};

struct TviModuleText {
  uint16_t moduleId = 0;
  std::vector<TviEntry> events, functions, variables;
};

// The key of a name that the text gives none for.
uint16_t DefaultKey(const std::string& name);

bool ParseTvi(const std::string& text, TviModuleText* out, std::string* error);
// The image as the store reads it: header, the three tables, then the names.
std::vector<uint8_t> WriteTvi(const TviModuleText& module);
bool CompileTvi(const std::string& text, std::vector<uint8_t>* image, std::string* error);

}  // namespace sndgen
