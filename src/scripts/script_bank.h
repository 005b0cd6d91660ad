#pragma once
// The director's view of the script bank "scdata.sbk": its director
// categories (script id = category, script index = the script within it),
// each with its name, its cast (the local entity slots every script of the
// category binds), its entry positions with their names and variant names,
// and its scripts' names and records. The animation scripts are skipped.
//
// Bank file (little-endian):
//   0 native-order flag (0: big-endian, not read yet), 4 version (110, any
//   other: an empty bank), 8 animation storage (0 inline), 12 animation
//   category count A, then A categories (a script count n, and for inline
//   storage n scripts each led by its 32-bit size), the shared entity slot
//   count, the director category count D and D director categories:
//   a script count n, a category record (16-bit size, marker, entry count E,
//   local slot count, 32-char name, E entry infos: 16-bit size, marker,
//   32-bit value, variant count V, current variant, 32-char name, V 32-char
//   variant names), then n script records (16-bit size, marker, 32-bit slot,
//   32-char name, 32-bit slot, the entries).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int SCRIPTBANK_VERSION = 110;
constexpr int SCRIPTBANK_NAME_CHARS = 32;
constexpr size_t SCRIPTBANK_CATEGORY_HEADER = 40;
constexpr size_t SCRIPTBANK_ENTRY_INFO_HEADER = 44;
constexpr size_t SCRIPTBANK_SCRIPT_HEADER = 44;

struct ScriptBankEntryInfo {
  const uint8_t* record = nullptr;  // the entry info inside the bank data
  uint32_t value = 0;
  const char* name = nullptr;
  std::vector<const char*> variantNames;
};

struct ScriptBankScript {
  const uint8_t* record = nullptr;  // the script record inside the bank data
  size_t size = 0;
  const char* name = nullptr;
};

struct ScriptBankCategory {
  const char* name = nullptr;
  int castCount = 0;  // local entity slots, as the file gives them
  std::vector<ScriptBankEntryInfo> entries;
  std::vector<ScriptBankScript> scripts;
};

class DirScriptBank {
 public:
  // Reads the bank over data, which must outlive it; false (and an empty
  // bank) for a file that breaks a bound, with a debug print naming where.
  bool Parse(const void* data, size_t size);
  int CategoryCount() const { return static_cast<int>(categories_.size()); }
  // The category, null outside.
  const ScriptBankCategory* Category(int id) const;
  // The script record of (id, index), null when there is none.
  const ScriptBankScript* Find(int id, int index) const;
  // The cast count of the category (0 outside).
  int CastCount(int id) const;
  // The value the bank keeps for the category: its first entry's value, 0 without one.
  uint32_t Value(int id) const;

 private:
  std::vector<ScriptBankCategory> categories_;
};

// Writer of banks (no animation scripts) for the data tools and the tests.
struct ScriptBankEntrySpec {
  uint32_t value = 0;
  std::string name;
  std::vector<std::string> variants;
};
struct ScriptBankCategorySpec {
  std::string name;
  int castCount = 0;
  std::vector<ScriptBankEntrySpec> entries;
  std::vector<std::string> scripts;
};
std::vector<uint8_t> SCRIPTBANK_Write(const std::vector<ScriptBankCategorySpec>& categories);
