/*
 * Builds a sound-interface module from its text in two steps: ParseTvi collects events, functions
 * and variables in three lists, and WriteTvi lays these out as a binary image. Keys are settled
 * during parsing, so the writer copies them unchanged. The game's own names come from a table
 * compiled in from audio_names.def and join the same lists on request.
 */
#include "sndgen/tvi_writer.h"

#include <cstring>
#include <sstream>

#include "platform/runtime/byte_cursor.h"
#include "platform/text/name_hash.h"
#include "sndgen/text_tokens.h"

namespace sndgen {

namespace {

constexpr uint32_t kHeaderBytes = 40;
constexpr uint32_t kEntryBytes = 12;
constexpr uint32_t kVariableBytes = 16;

}  // namespace

// The cast keeps the low 16 bits of the hash, so two different names can share a key; nothing here
// checks for that.
uint16_t DefaultKey(const std::string& name) { return static_cast<uint16_t>(NameHash(name.c_str())); }

namespace {

// The game's name table: every function and variable the game binds.
struct GameName {
  const char* name;
  uint16_t key;
  bool function;
};
// The definitions file is expanded with both macros producing table rows, so functions and
// variables stay in the file's order and differ only in the flag.
constexpr GameName kGameNames[] = {
#define AUDIO_FUNCTION(name, key, ...) {#name, key, true},
#define AUDIO_VARIABLE(name, key, set) {#name, key, false},
#include "audio/audio_names.def"
#undef AUDIO_FUNCTION
#undef AUDIO_VARIABLE
};

// Compares names only, within one kind: a function and a variable may carry the same name.
bool listed(const std::vector<TviEntry>& table, const std::string& name) {
  for (const TviEntry& entry : table)
    if (entry.name == name) return true;
  return false;
}

// Adds the game's names that the text has not listed yet, in table order.
void addGameNames(TviModuleText* out) {
  // An entry the text has already listed wins, with its own key and value. One listed after "names
  // game" is not compared and is added as a second entry.
  for (const GameName& game : kGameNames) {
    std::vector<TviEntry>& table = game.function ? out->functions : out->variables;
    if (listed(table, game.name)) continue;
    TviEntry entry;
    entry.name = game.name;
    // A key of 0 in the table stands for the default key.
    entry.key = game.key ? game.key : DefaultKey(entry.name);
    table.push_back(entry);
  }
}

}  // namespace

bool ParseTvi(const std::string& text, TviModuleText* out, std::string* error) {
  Tokens tokens(text);
  *out = TviModuleText{};
  bool haveModule = false;
  std::string word;
  while (tokens.Next(&word)) {
    if (word == "module") {
      int64_t id;
      // When the number itself is bad, Number has already set the message and this more general
      // one is dropped.
      if (haveModule || !tokens.Number(&id, 0, 0xFFFF, error)) return tokens.Fail("a second or bad module id", error);
      out->moduleId = static_cast<uint16_t>(id);
      haveModule = true;
      continue;
    }
    if (word == "names") {
      if (!tokens.Next(&word) || word != "game") return tokens.Fail("\"names\" takes \"game\"", error);
      addGameNames(out);
      continue;
    }
    std::vector<TviEntry>* table = word == "event"      ? &out->events
                                   : word == "function" ? &out->functions
                                   : word == "variable" ? &out->variables
                                                        : nullptr;
    if (!table) return tokens.Fail("unknown word \"" + word + "\"", error);
    TviEntry entry;
    if (!tokens.Next(&entry.name)) return tokens.Fail("a name is missing", error);
    entry.key = DefaultKey(entry.name);
    std::string option;
    // Options may come in either order, and a repeated one replaces the earlier. "value" is taken
    // for variables only; after an event or function it goes back to the main loop and fails there
    // as an unknown word.
    while (tokens.Peek(&option) && (option == "key" || (option == "value" && table == &out->variables))) {
      tokens.Next(&option);
      int64_t number;
      if (option == "key") {
        if (!tokens.Number(&number, 0, 0xFFFF, error)) return false;
        entry.key = static_cast<uint16_t>(number);
      } else {
        if (!tokens.Number(&number, INT32_MIN, INT32_MAX, error)) return false;
        entry.value = static_cast<int32_t>(number);
      }
    }
    table->push_back(entry);
  }
  if (!haveModule) return tokens.Fail("no module id", error);
  // The counts are stored in 16-bit header fields.
  if (out->events.size() > 0xFFFF || out->functions.size() > 0xFFFF || out->variables.size() > 0xFFFF)
    return tokens.Fail("more than 65535 entries of one kind", error);
  return true;
}

std::vector<uint8_t> WriteTvi(const TviModuleText& module) {
  const uint32_t entries = static_cast<uint32_t>(module.events.size() + module.functions.size());
  // One event, two functions and one variable give 40 + 3 * 12 + 16 = 92, the offset where the
  // first name starts.
  const uint32_t tablesEnd =
      kHeaderBytes + entries * kEntryBytes + static_cast<uint32_t>(module.variables.size()) * kVariableBytes;
  // The zero fill also supplies the header and entry bytes that are not written below.
  std::vector<uint8_t> out(tablesEnd, 0);
  std::memcpy(out.data(), "TOVI", 4);
  PutLE16(&out[10], static_cast<uint32_t>(module.events.size()));
  PutLE16(&out[12], static_cast<uint32_t>(module.functions.size()));
  PutLE16(&out[14], static_cast<uint32_t>(module.variables.size()));
  PutLE16(&out[16], module.moduleId);
  // Appends a name with its terminating zero and returns the offset where it starts: "go" added at
  // 92 ends at 94, so the next name starts at 95.
  auto addName = [&out](const std::string& name) {
    const auto at = static_cast<uint32_t>(out.size());
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    return at;
  };
  uint32_t at = kHeaderBytes;
  // Events come before functions; both use the 12-byte entry, so one running offset serves the two
  // tables.
  for (const auto* table : {&module.events, &module.functions}) {
    for (const TviEntry& entry : *table) {
      PutLE32(&out[at + 4], addName(entry.name));
      PutLE16(&out[at + 8], entry.key);
      at += kEntryBytes;
    }
  }
  for (const TviEntry& entry : module.variables) {
    PutLE32(&out[at + 4], static_cast<uint32_t>(entry.value));
    PutLE32(&out[at + 8], addName(entry.name));
    PutLE16(&out[at + 12], entry.key);
    at += kVariableBytes;
  }
  while (out.size() % 4) out.push_back(0);
  return out;
}

// The image is replaced only after a successful parse.
bool CompileTvi(const std::string& text, std::vector<uint8_t>* image, std::string* error) {
  TviModuleText module;
  if (!ParseTvi(text, &module, error)) return false;
  *image = WriteTvi(module);
  return true;
}

}  // namespace sndgen
