// The deke tree's tables; stepping the tree comes with the deke moves.
#include "cmn/ai/actions/dekes.h"

#include "cmn/ai/actions/ai_data_files.h"
#include "platform/runtime/print.h"

namespace {

bool loaded = false;
DekeTreeTables tree;

// One counted table: its count word, then count entries of width words.
bool takeTable(const std::vector<int32_t>& words, size_t* at, int width, int maxCount, std::vector<int32_t>* table) {
  if (*at >= words.size()) return false;
  int32_t count = words[*at];
  size_t left = words.size() - *at - 1;
  // Dividing the words left by the width checks the fit without a product that a huge count could
  // overflow: 20 words left at width 9 hold 2 entries, so a count of 3 is refused and at stays on
  // the count word.
  if (count < 0 || count > maxCount || static_cast<size_t>(count) > left / static_cast<size_t>(width)) return false;
  size_t first = *at + 1;
  table->assign(words.begin() + first, words.begin() + first + static_cast<size_t>(count) * width);
  *at = first + static_cast<size_t>(count) * width;
  return true;
}

}  // namespace

bool DEKETREE_Parse(const std::vector<int32_t>& words, DekeTreeTables* tables) {
  constexpr int kAny = 1 << 24;
  size_t at = 0;
  // The calls follow the file's layout, each starting where the last one stopped. A refusal ends
  // the chain, so at names the refused table's count word, or the first word left over.
  bool ok = takeTable(words, &at, 2, DEKETREE_MAX_STARTS, &tables->starts) &&
            takeTable(words, &at, DEKETREE_NODE_WORDS, kAny, &tables->nodes) &&
            takeTable(words, &at, DEKETREE_LINK_WORDS, kAny, &tables->links) &&
            takeTable(words, &at, DEKETREE_RELEASE_WORDS, kAny, &tables->releases) && at == words.size();
  if (!ok) {
    PRINT_print(PRINT_GENERAL, "DEKETREE_Parse - the deke tree is refused at word %zu of %zu\n", at, words.size());
    *tables = DekeTreeTables{};
  }
  return ok;
}

bool DEKETREE_Load(int) {
  std::vector<int32_t> words;
  tree = DekeTreeTables{};
  // Set before the read, so DEKETREE_IsLoaded also answers true after a failed load, with the tree
  // left empty.
  loaded = true;
  return AIDATA_LoadWords(AIDATA_DEKES, &words) && DEKETREE_Parse(words, &tree);
}

bool DEKETREE_IsLoaded() { return loaded; }

void DEKETREE_Free() {
  tree = DekeTreeTables{};
  loaded = false;
}

const DekeTreeTables& DEKETREE_Tables() { return tree; }
