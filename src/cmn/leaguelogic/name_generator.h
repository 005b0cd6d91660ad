#pragma once
// Prospect names by region from "DraftPlayersFirstName.txt" and
// "DraftPlayersLastName.txt" (each key a region name with a colon, its first
// value one name; a last name's second value, minus 10,000, is its speech
// number), and the general managers' built-in name lists.

#include <cstdint>
#include <string_view>
#include <vector>

constexpr int32_t PROSPECT_REGIONS = 8;
constexpr int32_t PROSPECT_NAME_CHARS = 32;  // a name's field, terminator included
constexpr int32_t PROSPECT_SPEECH_BASE = 10000;

struct ProspectName {
  char text[PROSPECT_NAME_CHARS] = {};
  int32_t number = 0;
  bool used = false;
};

class NameGenerator {
 public:
  // Both name files from "db/tuning.viv"; a missing file leaves its lists empty.
  void Load();
  // The same over texts in memory.
  void LoadTexts(std::string_view firstNames, std::string_view lastNames);
  // A region's name (0..7), any other name region 0.
  static int32_t RegionOf(const char* key);
  // A random region's first and last name and the last name's number; the
  // last name is marked used. Only regions with both lists are drawn; once
  // every last name is used the marks are cleared. False (outputs empty)
  // when no region has both lists.
  bool PickName(char* first, int32_t firstSize, char* last, int32_t lastSize, int32_t* number);

  const std::vector<ProspectName>& FirstNames(int32_t region) const { return firstNames[region]; }
  const std::vector<ProspectName>& LastNames(int32_t region) const { return lastNames[region]; }

 private:
  std::vector<ProspectName> firstNames[PROSPECT_REGIONS];
  std::vector<ProspectName> lastNames[PROSPECT_REGIONS];
};

constexpr int32_t GM_FIRST_NAMES = 49;
constexpr int32_t GM_LAST_NAMES = 54;
// Clears the marks of the general managers' names given so far.
void GMNames_ClearUsed();
// A random name not yet given (a random start, then the next one free); the
// marks are cleared when every name is given.
void GMNames_PickFirst(char* out, size_t size);
void GMNames_PickLast(char* out, size_t size);
