// Word lookups by the hash of their name, as the front end and the overlay
// make them, in a keyed table of 1500 words: the word tables (found near the
// start, near the end, and missing) beside a std::unordered_map from key to
// text built from the same words. Both sides' answers are checked alike.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "platform/text/name_hash.h"
#include "platform/text/wordapi.h"
#include "word_table.h"

namespace {

constexpr int kWords = 1500;

std::string wordName(int i) { return "FE_WORD_" + std::to_string(i); }
std::string wordText(int i) { return "word number " + std::to_string(i); }

const std::vector<tools::Word>& words() {
  static const std::vector<tools::Word> list = [] {
    std::vector<tools::Word> made;
    for (int i = 0; i < kWords; ++i) made.push_back({wordName(i), wordText(i)});
    return made;
  }();
  return list;
}

// Table 0 of language row 0 holds the words; false when it could not be read.
bool loadTable() {
  static const bool loaded = [] {
    if (!NSMEM_ensureinit()) return false;
    g_Settings.language = 0;
    WORDAPI_selectlanguage(0);
    std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words()));
    return WORDAPI_readmember(0, 0, packed.data(), packed.size());
  }();
  return loaded;
}

// The word asked for by argument: its index, or kWords for a missing one.
struct Asked {
  uint32_t key;
  std::string text;  // empty for a missing word
};

Asked asked(int which) {
  if (which >= kWords) return {NameHash("FE_NO_SUCH_WORD"), ""};
  return {NameHash(wordName(which).c_str()), wordText(which)};
}

void label(benchmark::State& state, int which) {
  state.SetLabel(which < kWords ? "word " + std::to_string(which) + " of 1500" : "missing of 1500");
}

void BM_WordByKey_WordTables(benchmark::State& state) {
  if (!loadTable()) {
    state.SkipWithError("the table did not load");
    return;
  }
  const int which = static_cast<int>(state.range(0));
  const Asked word = asked(which);
  const char* text = nullptr;
  for (auto _ : state) {
    text = WORDAPI_textbykey(0, word.key);
    benchmark::DoNotOptimize(text);
  }
  const bool right = word.text.empty() ? std::strcmp(text, WORDAPI_MISSING) == 0 : word.text == text;
  if (!right) state.SkipWithError("the lookup found the wrong word");
  label(state, which);
}
BENCHMARK(BM_WordByKey_WordTables)->Arg(0)->Arg(kWords - 1)->Arg(kWords);

void BM_WordByKey_unordered_map(benchmark::State& state) {
  std::unordered_map<uint32_t, std::string> table;
  for (const tools::Word& w : words()) table.emplace(NameHash(w.name.c_str()), w.text);
  const int which = static_cast<int>(state.range(0));
  const Asked word = asked(which);
  const std::string* text = nullptr;
  for (auto _ : state) {
    auto found = table.find(word.key);
    text = found == table.end() ? nullptr : &found->second;
    benchmark::DoNotOptimize(text);
  }
  const bool right = word.text.empty() ? text == nullptr : text && *text == word.text;
  if (!right) state.SkipWithError("the lookup found the wrong word");
  label(state, which);
}
BENCHMARK(BM_WordByKey_unordered_map)->Arg(0)->Arg(kWords - 1)->Arg(kWords);

}  // namespace
