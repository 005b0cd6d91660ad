// Feeds director script banks to the bank reader as the director loads it:
// a bank is taken whole or refused whole; a taken bank's cast counts and
// names are walked as the slots bind a cast and the panel shows the names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "scripts/script_bank.h"

volatile int32_t g_Sink = 0;

namespace {

// A name the reader handed out ends within its 32 chars, inside the input.
void CheckName(const char* name, const uint8_t* data, size_t size) {
  const auto* at = reinterpret_cast<const uint8_t*>(name);
  if (!name || at < data || at + SCRIPTBANK_NAME_CHARS > data + size) __builtin_trap();
  if (!std::memchr(name, 0, SCRIPTBANK_NAME_CHARS)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bank is read in place from the loaded block: copy it to an exact-size block.
  std::vector<uint8_t> bytes(data, data + size);
  DirScriptBank bank;
  if (!bank.Parse(bytes.data(), bytes.size())) {
    if (bank.CategoryCount() != 0) __builtin_trap();
    return 0;
  }
  const uint8_t* begin = bytes.data();
  int32_t sum = 0;
  char panel[96];
  for (int c = 0; c < bank.CategoryCount(); ++c) {
    const ScriptBankCategory* category = bank.Category(c);
    CheckName(category->name, begin, size);
    const int cast = bank.CastCount(c) < 271 ? bank.CastCount(c) : 271;
    for (int k = 0; k < cast; ++k) sum += k;
    for (const ScriptBankEntryInfo& entry : category->entries) {
      CheckName(entry.name, begin, size);
      for (const char* variant : entry.variantNames) {
        CheckName(variant, begin, size);
        sum += std::snprintf(panel, sizeof panel, "%.*s (%d/%d)", SCRIPTBANK_NAME_CHARS, variant, 1, 2);
      }
    }
    for (size_t i = 0; i < category->scripts.size(); ++i) {
      const ScriptBankScript* script = bank.Find(c, static_cast<int>(i));
      CheckName(script->name, begin, size);
      if (script->record + script->size > begin + size) __builtin_trap();
      sum += std::snprintf(panel, sizeof panel, "%.*s (%d/%d)", SCRIPTBANK_NAME_CHARS, script->name, c + 1, 97);
    }
    sum += static_cast<int32_t>(bank.Value(c));
  }
  g_Sink = sum;
  return 0;
}
