// Feeds check-id tables to their reader: a file is taken whole or refused
// whole (no ids then); a taken file holds at most 39 ids, each word read
// back from its place in the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cmn/ai/checks/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size % sizeof(int32_t) != 0) return 0;  // the loader refuses a file of part words
  std::vector<int32_t> words(size / sizeof(int32_t));
  if (size) std::memcpy(words.data(), data, size);
  const bool taken = CHECK_ParseIdData(words);
  const int count = CHECK_IdCount();
  if (count > CHECK_MAX_IDS || (!taken && count != 0) || (taken && count != words[2])) __builtin_trap();
  for (int id = 0; id < count; ++id)
    for (int n = 0; n < CHECK_ID_WORDS; ++n)
      if (CHECK_IdWord(id, n) != words[3 + static_cast<size_t>(id) * CHECK_ID_WORDS + n]) __builtin_trap();
  if (CHECK_IdWord(count, 0) != 0 || CHECK_IdWord(-1, 0) != 0) __builtin_trap();
  return 0;
}
