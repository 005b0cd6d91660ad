// The deke tree reader over any bytes as "dekes.atr": counts past the words,
// a start list above ten and left-over words are refused whole; nothing is
// read beyond the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cmn/ai/actions/dekes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size % 4 != 0) return 0;  // the loader refuses a file of part words
  std::vector<int32_t> words(size / 4);
  if (size) std::memcpy(words.data(), data, size);
  DekeTreeTables tree;
  if (DEKETREE_Parse(words, &tree)) {
    const size_t read = 4 + tree.starts.size() + tree.nodes.size() + tree.links.size() + tree.releases.size();
    if (read != words.size() || tree.starts.size() > 2 * DEKETREE_MAX_STARTS) __builtin_trap();
  } else if (!tree.nodes.empty() || !tree.releases.empty() || !tree.links.empty()) {
    __builtin_trap();  // a refused tree is empty
  }
  return 0;
}
