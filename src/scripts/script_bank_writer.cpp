// Writes director script banks in the layout script_bank.h draws: native
// order, version 110, separate animation storage with no animation
// categories, no shared slots.
#include <algorithm>

#include "scripts/script_bank.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutName(std::vector<uint8_t>& out, const std::string& name) {
  uint8_t chars[SCRIPTBANK_NAME_CHARS] = {};
  std::copy_n(name.begin(), std::min<size_t>(name.size(), SCRIPTBANK_NAME_CHARS - 1), chars);
  out.insert(out.end(), chars, chars + SCRIPTBANK_NAME_CHARS);
}

// Writes the record's 16-bit size at its start once the record is complete.
void PatchSize(std::vector<uint8_t>& out, size_t start) {
  const size_t size = out.size() - start;
  out[start] = uint8_t(size);
  out[start + 1] = uint8_t(size >> 8);
}

}  // namespace

std::vector<uint8_t> SCRIPTBANK_Write(const std::vector<ScriptBankCategorySpec>& categories) {
  std::vector<uint8_t> out;
  Put32(out, 1);
  Put32(out, SCRIPTBANK_VERSION);
  Put32(out, 1);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(categories.size()));
  for (const ScriptBankCategorySpec& category : categories) {
    Put32(out, static_cast<uint32_t>(category.scripts.size()));
    const size_t start = out.size();
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(category.entries.size()));
    Put16(out, static_cast<uint32_t>(category.castCount));
    PutName(out, category.name);
    for (const ScriptBankEntrySpec& entry : category.entries) {
      const size_t entryStart = out.size();
      Put16(out, 0);
      Put16(out, 1);
      Put32(out, entry.value);
      Put16(out, static_cast<uint32_t>(entry.variants.size()));
      Put16(out, 0xFFFF);
      PutName(out, entry.name);
      for (const std::string& variant : entry.variants) PutName(out, variant);
      PatchSize(out, entryStart);
    }
    PatchSize(out, start);
    for (const std::string& script : category.scripts) {
      const size_t scriptStart = out.size();
      Put16(out, 0);
      Put16(out, 1);
      Put32(out, 0);
      PutName(out, script);
      Put32(out, 0);
      // One empty entry per entry position: size, marker, slot.
      for (size_t e = 0; e < category.entries.size(); ++e) {
        Put16(out, 8);
        Put16(out, 1);
        Put32(out, 0);
      }
      PatchSize(out, scriptStart);
    }
  }
  return out;
}
